#pragma once
// Small text helpers of the slip registration client: hexadecimal codes, the "\u" escapes of the
// service's JSON texts, quotes out of a list text, and letters without their accents.
#include <QString>

namespace FMXUtils {

class TFMXUtils {
public:
    TFMXUtils() = delete;
    // Each character as its code in upper-case hexadecimal, at least two digits.
    static QString StringToHex(const QString& s);
    // The text read as pairs of hexadecimal digits (an odd last digit ignored), each pair the
    // character of that code; the first character of the result is dropped and at most the next
    // 100 are kept.
    static QString HexToString(const QString& H);
    // Every "\u" escape of four hexadecimal digits becomes the character of that code point
    // (each escape once for all its occurrences); an escape whose four characters are not
    // hexadecimal digits stays as it is.
    static QString ReplaceHexToString(const QString& H);
    // The text without double quotes.
    static QString ReplaceCommaText(const QString& ALista);
    // The text in plain ASCII: accented letters become their base letters, any other character
    // without an ASCII form becomes "?".
    static QString RemoveAcento(const QString& AInputString);
};

} // namespace FMXUtils
