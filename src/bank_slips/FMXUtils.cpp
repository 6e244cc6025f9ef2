/*
 * Rewrites texts for the slip registration client: characters to and from hexadecimal codes,
 * escapes into characters, and quotes or accents taken out. The functions are static, work on
 * copies and share no state, so they can be called in any order. Input that does not fit is not
 * reported as an error; depending on the function it becomes a null character or a question mark,
 * or stays as it was.
 */
#include "bank_slips/FMXUtils.h"

#include <cctype>

namespace FMXUtils {

QString TFMXUtils::StringToHex(const QString& s)
{
    QString out;
    // "A" gives 41 and a line feed gives 0A, the zero coming from the padding.
    for (const QChar c : s) out += QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    return out;
}

QString TFMXUtils::HexToString(const QString& H)
{
    QString out;
    for (qsizetype i = 0; i + 1 < H.size(); i += 2) {
        bool ok = false;
        const int code = H.mid(i, 2).toInt(&ok, 16);
        out += QChar(ok ? code : 0);
    }
    // For example "00414243" gives "ABC": the first pair is decoded and then dropped here.
    return out.mid(1, 100);
}

QString TFMXUtils::ReplaceHexToString(const QString& H)
{
    QString text = H;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("\\u"), from);
        if (at < 0 || at + 6 > text.size()) return text;
        const QString digits = text.mid(at + 2, 4);
        bool ok = true;
        // In base 16 toUInt would also accept text such as "0x1F", so the four characters are
        // checked one by one first.
        for (const QChar d : digits) ok = ok && d.unicode() < 0x80 && std::isxdigit(d.unicode());
        const uint code = ok ? digits.toUInt(&ok, 16) : 0;
        if (!ok) {
            from = at + 2;
            continue;
        }
        // The whole code point: the older form kept only the last two digits, which turned
        // a right quotation mark into a control character.
        text.replace(text.mid(at, 6), QString(QChar(char16_t(code))));
        from = at;
    }
}

QString TFMXUtils::ReplaceCommaText(const QString& ALista)
{
    QString t = ALista;
    return t.remove(u'"');
}

QString TFMXUtils::RemoveAcento(const QString& AInputString)
{
    // The decomposition splits "ç" into "c" and a combining cedilla; the loop keeps the letter and
    // skips the mark.
    const QString decomposed = AInputString.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        // A pair of surrogates is one character.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) ++i;
        out += u'?';
    }
    return out;
}

} // namespace FMXUtils
