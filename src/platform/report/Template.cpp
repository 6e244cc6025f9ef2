/*
 * Reads a report from a line-based text template and writes one back. parseTemplate() goes through
 * the text line by line: parseLine() splits a line into a keyword and attributes, and a Reader
 * converts the values and throws TemplateError with the line number when one is wrong. The order
 * of lines is the structure, since a printable goes into the band line read last. writeTemplate()
 * walks the report the same way and shares the keyword tables with the parser. A template only
 * names its data sources and outside images, so bindData() and bindImage() attach them after
 * parsing.
 */
#include "platform/report/Template.h"

#include <map>
#include <QBuffer>
#include <QStringList>

namespace plat::report {

TemplateError::TemplateError(int line, const QString& message)
    : std::runtime_error(QStringLiteral("Modelo de relatório, linha %1: %2").arg(line).arg(message).toStdString()),
      line_(line)
{
}

namespace {

// Keeps one attribute value in two views, since the splitter does not know which of them the key
// needs. font="DejaVu Sans",9,bold has the text DejaVu Sans,9,bold and three parts; name="a,b" has
// a single part, as its comma is quoted.
struct Value {
    QString text;        // quotes removed, escapes applied
    QStringList parts;   // split at commas outside quotes
};

struct Statement {
    QString keyword;
    std::vector<std::pair<QString, Value>> attrs;
};

// Keyword and keys are lower-cased, so they may be written in any case; values keep theirs.
// Whether a key exists and what its value may be is left to Reader and parseTemplate().
Statement parseLine(const QString& line, int no)
{
    Statement st;
    qsizetype i = 0;
    const qsizetype n = line.size();
    auto skipBlanks = [&] { while (i < n && line[i].isSpace()) ++i; };
    skipBlanks();
    while (i < n && !line[i].isSpace()) st.keyword += line[i++];
    st.keyword = st.keyword.toLower();
    for (;;) {
        skipBlanks();
        if (i >= n) break;
        QString key;
        while (i < n && line[i] != u'=' && !line[i].isSpace()) key += line[i++];
        // The key ends at a blank or at '=', so the two must touch: "name =x" is an error and not
        // a key without a value.
        if (i >= n || line[i] != u'=') throw TemplateError(no, QStringLiteral("falta '=' depois de \"%1\"").arg(key));
        ++i;
        Value v;
        QString part;
        // Tells name="" from a bare name=: the first has one empty part, the second has none.
        bool any = false;
        // A value runs to the next blank outside quotes, and quoted and bare pieces join: a"b c"d
        // reads as ab cd.
        while (i < n && !line[i].isSpace()) {
            const QChar c = line[i];
            if (c == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    QChar q = line[i++];
                    // After a backslash, n gives a line break and other characters stand for
                    // themselves, which is how a quote or a backslash gets into a text. Outside
                    // quotes a backslash is an ordinary character.
                    if (q == u'\\' && i < n) {
                        const QChar e = line[i++];
                        q = e == u'n' ? QChar(u'\n') : e;
                    } else if (q == u'"') {
                        closed = true;
                        break;
                    }
                    part += q;
                    v.text += q;
                }
                if (!closed) throw TemplateError(no, QStringLiteral("texto sem aspas de fechamento em %1=").arg(key));
            } else if (c == u',') {
                // A comma outside quotes closes a part but stays in the text. 1,,2 gives three
                // parts with an empty one in the middle, and a trailing comma leaves an empty last
                // part.
                v.parts << part;
                part.clear();
                v.text += c;
                ++i;
            } else {
                part += c;
                v.text += c;
                ++i;
            }
            any = true;
        }
        if (any) v.parts << part;
        st.attrs.emplace_back(key.toLower(), std::move(v));
    }
    return st;
}

// Converts the values of one statement and ties errors to its line. It holds a reference to the
// statement, which must outlive it.
class Reader {
public:
    Reader(const Statement& s, int line) : s_(s), line_(line) {}

    [[noreturn]] void error(const QString& m) const { throw TemplateError(line_, m); }

    // Hands the attributes to f in the order written, so a repeated key takes its later value. f
    // returns false for a key it does not know, which turns a misspelt attribute into an error
    // instead of ignoring it.
    template <class F>
    void each(F&& f) const
    {
        for (const auto& [k, v] : s_.attrs) {
            if (!f(k, v)) error(QStringLiteral("atributo desconhecido em %1: %2").arg(s_.keyword, k));
        }
    }

    double number(const QString& key, const QString& t) const
    {
        bool ok = false;
        // QString reads numbers in the C locale, so the decimal sign is a point whatever the
        // system's language; a decimal comma ends in an error.
        const double d = t.trimmed().toDouble(&ok);
        if (!ok) error(QStringLiteral("número inválido em %1=: \"%2\"").arg(key, t));
        return d;
    }
    std::vector<double> numbers(const QString& key, const Value& v, size_t count) const
    {
        if (size_t(v.parts.size()) != count)
            error(QStringLiteral("%1= pede %2 números").arg(key).arg(count));
        std::vector<double> out;
        for (const QString& p : v.parts) out.push_back(number(key, p));
        return out;
    }
    bool yesNo(const QString& key, const Value& v) const
    {
        const QString t = v.text.toLower();
        if (t == u"yes") return true;
        if (t == u"no") return false;
        error(QStringLiteral("%1= pede yes ou no: \"%2\"").arg(key, v.text));
    }
    QColor color(const QString& key, const Value& v) const
    {
        const QColor c = QColor::fromString(v.text);
        // fromString() also knows colour names, so the check for # limits templates to the
        // hexadecimal form.
        if (!v.text.startsWith(u'#') || !c.isValid()) error(QStringLiteral("cor inválida em %1=: \"%2\"").arg(key, v.text));
        return c;
    }
    // The value is lower-cased before the lookup, so table keys must be written in lower case or
    // they can never match.
    template <class E>
    E choice(const QString& key, const Value& v, const std::map<QString, E>& table) const
    {
        auto it = table.find(v.text.toLower());
        if (it == table.end()) error(QStringLiteral("valor inválido em %1=: \"%2\"").arg(key, v.text));
        return it->second;
    }

private:
    const Statement& s_;
    int line_;
};

// This table and the three after it serve both directions: choice() or a direct lookup reads
// through them, and writeTemplate() goes back with nameOf(). A new enum value needs an entry, or
// it is written with an empty name that cannot be read again.
const std::map<QString, BandKind>& bandKinds()
{
    static const std::map<QString, BandKind> t = {
        {"title", BandKind::Title}, {"pageheader", BandKind::PageHeader},
        {"columnheader", BandKind::ColumnHeader}, {"groupheader", BandKind::GroupHeader},
        {"detail", BandKind::Detail}, {"subdetail", BandKind::SubDetail},
        {"groupfooter", BandKind::GroupFooter}, {"summary", BandKind::Summary},
        {"pagefooter", BandKind::PageFooter}};
    return t;
}

const std::map<QString, ItemKind>& itemKinds()
{
    static const std::map<QString, ItemKind> t = {
        {"label", ItemKind::Label}, {"text", ItemKind::DataText}, {"image", ItemKind::Image},
        {"line", ItemKind::Line}, {"rect", ItemKind::Rectangle}, {"ellipse", ItemKind::Ellipse},
        {"sysdata", ItemKind::SystemData}, {"check", ItemKind::CheckBox}};
    return t;
}

const std::map<QString, SystemValue>& systemValues()
{
    static const std::map<QString, SystemValue> t = {
        {"page", SystemValue::PageNumber}, {"pagecount", SystemValue::PageCount},
        {"pageof", SystemValue::PageOfCount}, {"date", SystemValue::Date}, {"time", SystemValue::Time},
        {"datetime", SystemValue::DateTime}, {"record", SystemValue::RecordNumber},
        {"title", SystemValue::Title}, {"copy", SystemValue::CopyNumber}};
    return t;
}

const std::map<QString, Aggregate>& aggregates()
{
    static const std::map<QString, Aggregate> t = {
        {"none", Aggregate::None}, {"sum", Aggregate::Sum}, {"count", Aggregate::Count},
        {"avg", Aggregate::Average}, {"min", Aggregate::Min}, {"max", Aggregate::Max}};
    return t;
}

template <class E>
QString nameOf(const std::map<QString, E>& table, E e)
{
    for (const auto& [k, v] : table)
        if (v == e) return k;
    return {};
}

Qt::Alignment parseAlign(const Reader& r, const Value& v)
{
    static const std::map<QString, Qt::Alignment> h = {
        {"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter}, {"right", Qt::AlignRight}, {"justify", Qt::AlignJustify}};
    static const std::map<QString, Qt::Alignment> vt = {
        {"top", Qt::AlignTop}, {"vcenter", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};
    if (v.parts.isEmpty() || v.parts.size() > 2) r.error(QStringLiteral("align= inválido: \"%1\"").arg(v.text));
    // Each part is wrapped in a Value of its own so that choice() can look it up and name just
    // that part in an error. The vertical part is optional: "right" means right and vcenter.
    Qt::Alignment a = r.choice(QStringLiteral("align"), Value{v.parts[0], {v.parts[0]}}, h);
    a |= v.parts.size() == 2 ? r.choice(QStringLiteral("align"), Value{v.parts[1], {v.parts[1]}}, vt) : Qt::AlignVCenter;
    return a;
}

Font parseFont(const Reader& r, const Value& v)
{
    Font f;
    if (v.parts.size() < 2) r.error(QStringLiteral("font= pede família e tamanho: \"%1\"").arg(v.text));
    f.family = v.parts[0];
    f.pointSize = r.number(QStringLiteral("font"), v.parts[1]);
    // Styles may follow the size in any order. Family and size are required, and a family with a
    // comma needs quotes to stay one part.
    for (qsizetype i = 2; i < v.parts.size(); ++i) {
        const QString s = v.parts[i].toLower();
        if (s == u"bold") f.bold = true;
        else if (s == u"italic") f.italic = true;
        else if (s == u"underline") f.underline = true;
        else r.error(QStringLiteral("estilo de fonte desconhecido: \"%1\"").arg(v.parts[i]));
    }
    return f;
}

} // namespace

// Throws TemplateError at the first problem, so no half-read report is returned. Attributes left
// out keep the defaults of Report, Band and Printable, and data pointers stay null until
// bindData() is called.
Report parseTemplate(const QString& text)
{
    Report rep;
    bool seenReport = false;
    const QStringList lines = text.split(u'\n');
    // Blank and comment lines are counted too, so the number in an error is the line's place in
    // the text, from 1.
    for (int no = 1; no <= lines.size(); ++no) {
        QString line = lines[no - 1];
        // Removes what a Windows line end leaves after the split at the line break.
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        // A # opens a comment only as the first character that is not blank; later in a line it is
        // data, as in color=#ff0000.
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
        const Statement st = parseLine(line, no);
        const Reader r(st, no);
        if (!seenReport && st.keyword != u"report") r.error(QStringLiteral("a primeira linha deve ser report"));
        if (st.keyword == u"report") {
            if (seenReport) r.error(QStringLiteral("mais de uma linha report"));
            seenReport = true;
            r.each([&](const QString& k, const Value& v) {
                if (k == u"name") rep.name = v.text;
                else if (k == u"title") rep.title = v.text;
                else if (k == u"source") rep.source = v.text;
                else if (k == u"paper") {
                    const QStringList wh = v.text.split(u'x');
                    if (wh.size() != 2) r.error(QStringLiteral("paper= pede LARGURAxALTURA"));
                    rep.paperWidth = r.number(k, wh[0]);
                    rep.paperHeight = r.number(k, wh[1]);
                    if (rep.paperWidth <= 0 || rep.paperHeight <= 0) r.error(QStringLiteral("papel sem tamanho"));
                } else if (k == u"orientation")
                    rep.orientation = r.choice(k, v, std::map<QString, Orientation>{
                                                         {"portrait", Orientation::Portrait},
                                                         {"landscape", Orientation::Landscape}});
                else if (k == u"margins") {
                    const auto m = r.numbers(k, v, 4);
                    rep.margins = Margins{m[0], m[1], m[2], m[3]};
                } else if (k == u"empty")
                    rep.emptyData = r.choice(k, v, std::map<QString, EmptyData>{
                                                       {"nothing", EmptyData::PrintNothing},
                                                       {"page", EmptyData::PrintEmptyPage}});
                else if (k == u"firstpageheader") rep.firstPageHeader = r.yesNo(k, v);
                else if (k == u"lastpagefooter") rep.lastPageFooter = r.yesNo(k, v);
                else if (k == u"copies") {
                    // Read as a decimal number and then checked to be whole: 2.0 passes, while 2.5
                    // differs from int(2.5), which is 2, and is refused.
                    const double c = r.number(k, v.text);
                    if (c < 1 || c != int(c)) r.error(QStringLiteral("copies= pede um inteiro positivo"));
                    rep.copies = int(c);
                } else return false;
                return true;
            });
        } else if (st.keyword == u"band") {
            Band b;
            // Band starts out as a detail band, so without this flag a forgotten kind= would go
            // unnoticed and the band would print with the detail.
            bool kind = false;
            r.each([&](const QString& k, const Value& v) {
                if (k == u"kind") { b.kind = r.choice(k, v, bandKinds()); kind = true; }
                else if (k == u"name") b.name = v.text;
                else if (k == u"height") b.height = r.number(k, v.text);
                else if (k == u"background") b.background = r.color(k, v);
                else if (k == u"group") b.groupField = v.text;
                else if (k == u"source") b.source = v.text;
                else if (k == u"newpage") b.newPageAfter = r.yesNo(k, v);
                else if (k == u"visible") b.visible = r.yesNo(k, v);
                else return false;
                return true;
            });
            if (!kind) r.error(QStringLiteral("band sem kind="));
            if (b.height < 0) r.error(QStringLiteral("altura negativa"));
            rep.bands.push_back(std::move(b));
        } else if (auto it = itemKinds().find(st.keyword); it != itemKinds().end()) {
            if (rep.bands.empty()) r.error(QStringLiteral("%1 antes de qualquer band").arg(st.keyword));
            Printable p;
            p.kind = it->second;
            bool at = false;
            r.each([&](const QString& k, const Value& v) {
                if (k == u"name") p.name = v.text;
                else if (k == u"at") {
                    const auto a = r.numbers(k, v, 4);
                    p.rect = QRectF(a[0], a[1], a[2], a[3]);
                    at = true;
                } else if (k == u"text") p.text = v.text;
                else if (k == u"field") p.field = v.text;
                else if (k == u"format") p.format = v.text;
                else if (k == u"align") p.alignment = parseAlign(r, v);
                else if (k == u"font") p.font = parseFont(r, v);
                else if (k == u"color") p.color = r.color(k, v);
                else if (k == u"background") p.background = r.color(k, v);
                else if (k == u"wrap") p.wordWrap = r.yesNo(k, v);
                else if (k == u"stretch") p.stretch = r.yesNo(k, v);
                else if (k == u"pen") p.penWidth = r.number(k, v.text);
                else if (k == u"value") p.system = r.choice(k, v, systemValues());
                else if (k == u"aggregate") p.aggregate = r.choice(k, v, aggregates());
                else if (k == u"resource") p.resource = v.text;
                else if (k == u"data") {
                    p.image = QImage::fromData(QByteArray::fromBase64(v.text.toLatin1()));
                    if (p.image.isNull()) r.error(QStringLiteral("data= não é uma imagem em base64"));
                }
                else if (k == u"visible") p.visible = r.yesNo(k, v);
                else return false;
                return true;
            });
            if (!at) r.error(QStringLiteral("%1 sem at=").arg(st.keyword));
            // A text or check needs a field to read. A text with aggregate=count is the one
            // exception, as it can count rows without looking at a value.
            if ((p.kind == ItemKind::DataText || p.kind == ItemKind::CheckBox) && p.field.isEmpty()
                && !(p.kind == ItemKind::DataText && p.aggregate == Aggregate::Count))
                r.error(QStringLiteral("%1 sem field=").arg(st.keyword));
            rep.bands.back().items.push_back(std::move(p));
        } else {
            r.error(QStringLiteral("comando desconhecido: %1").arg(st.keyword));
        }
    }
    if (!seenReport) throw TemplateError(1, QStringLiteral("falta a linha report"));
    return rep;
}

namespace {

// Mirrors the escapes parseLine() applies inside quotes: a"b is written as "a\"b". A line break
// must become \n, because the parser splits the text into lines before it looks at quotes.
QString quote(const QString& s)
{
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        if (c == u'\n') { out += QStringLiteral("\\n"); continue; }
        out += c;
    }
    return out + u'"';
}

// Twelve significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3. The decimal sign
// is a point, as Reader::number() expects.
QString num(double d)
{
    return QString::number(d, 'g', 12);
}

QString yn(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

QString colorText(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

QString alignText(Qt::Alignment a)
{
    QString h = (a & Qt::AlignRight) ? QStringLiteral("right")
                : (a & Qt::AlignHCenter) ? QStringLiteral("center")
                : (a & Qt::AlignJustify) ? QStringLiteral("justify") : QStringLiteral("left");
    QString v = (a & Qt::AlignTop) ? QStringLiteral("top") : (a & Qt::AlignBottom) ? QStringLiteral("bottom")
                                                                                  : QStringLiteral("vcenter");
    return h + u',' + v;
}

} // namespace

// Writes the report line first, then one line per band followed by its printables. On bands and
// printables many attributes are left out at their default value, because the parser starts from
// the same defaults.
QString writeTemplate(const Report& r)
{
    const Report defaults;
    QStringList out;
    // All nine values go into a single arg() call, which fills the markers in one pass; a title
    // that contains %3 is therefore not taken for a marker.
    QString head = QStringLiteral("report name=%1 title=%2 paper=%3x%4 orientation=%5 margins=%6,%7,%8,%9")
                       .arg(quote(r.name), quote(r.title), num(r.paperWidth), num(r.paperHeight),
                            r.orientation == Orientation::Portrait ? QStringLiteral("portrait") : QStringLiteral("landscape"),
                            num(r.margins.left), num(r.margins.top), num(r.margins.right), num(r.margins.bottom));
    head += QStringLiteral(" empty=%1 firstpageheader=%2 lastpagefooter=%3 copies=%4")
                .arg(r.emptyData == EmptyData::PrintNothing ? QStringLiteral("nothing") : QStringLiteral("page"),
                     yn(r.firstPageHeader), yn(r.lastPageFooter), QString::number(r.copies));
    if (!r.source.isEmpty()) head += QStringLiteral(" source=") + quote(r.source);
    out << head;
    for (const Band& b : r.bands) {
        QString l = QStringLiteral("band kind=%1 height=%2").arg(nameOf(bandKinds(), b.kind), num(b.height));
        if (!b.name.isEmpty()) l += QStringLiteral(" name=") + quote(b.name);
        if (b.background.isValid()) l += QStringLiteral(" background=") + colorText(b.background);
        if (!b.groupField.isEmpty()) l += QStringLiteral(" group=") + quote(b.groupField);
        if (!b.source.isEmpty()) l += QStringLiteral(" source=") + quote(b.source);
        if (b.newPageAfter) l += QStringLiteral(" newpage=yes");
        if (!b.visible) l += QStringLiteral(" visible=no");
        out << l;
        for (const Printable& p : b.items) {
            QString s = nameOf(itemKinds(), p.kind);
            if (!p.name.isEmpty()) s += QStringLiteral(" name=") + quote(p.name);
            s += QStringLiteral(" at=%1,%2,%3,%4").arg(num(p.rect.x()), num(p.rect.y()), num(p.rect.width()),
                                                      num(p.rect.height()));
            if (!p.text.isEmpty()) s += QStringLiteral(" text=") + quote(p.text);
            if (!p.field.isEmpty()) s += QStringLiteral(" field=") + quote(p.field);
            if (!p.format.isEmpty()) s += QStringLiteral(" format=") + quote(p.format);
            if (p.alignment != Printable().alignment) s += QStringLiteral(" align=") + alignText(p.alignment);
            // The font is written whole or not at all. Unset styles add an empty string, so no
            // stray comma appears: "DejaVu Sans",9,bold.
            if (!(p.font == Font()))
                s += QStringLiteral(" font=%1,%2%3%4%5")
                         .arg(quote(p.font.family), num(p.font.pointSize), p.font.bold ? QStringLiteral(",bold") : QString(),
                              p.font.italic ? QStringLiteral(",italic") : QString(),
                              p.font.underline ? QStringLiteral(",underline") : QString());
            if (p.color != QColor(Qt::black)) s += QStringLiteral(" color=") + colorText(p.color);
            if (p.background.isValid()) s += QStringLiteral(" background=") + colorText(p.background);
            if (p.wordWrap) s += QStringLiteral(" wrap=yes");
            if (!p.stretch) s += QStringLiteral(" stretch=no");
            if (p.penWidth != Printable().penWidth) s += QStringLiteral(" pen=") + num(p.penWidth);
            if (p.kind == ItemKind::SystemData) s += QStringLiteral(" value=") + nameOf(systemValues(), p.system);
            if (p.aggregate != Aggregate::None) s += QStringLiteral(" aggregate=") + nameOf(aggregates(), p.aggregate);
            // An image with a resource name is not embedded, as the caller supplies it again
            // through bindImage().
            if (!p.resource.isEmpty()) s += QStringLiteral(" resource=") + quote(p.resource);
            else if (p.kind == ItemKind::Image && !p.image.isNull()) {
                // PNG keeps the pixels without loss. Base64 has no blanks, commas or quotes, so
                // the value needs no quoting, and a trailing = is plain text to parseLine().
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                p.image.save(&buffer, "PNG");
                s += QStringLiteral(" data=") + QString::fromLatin1(png.toBase64());
            }
            if (!p.visible) s += QStringLiteral(" visible=no");
            out << s;
        }
    }
    return out.join(u'\n') + u'\n';
}

// Returns how many places took the source, counting the report and its bands, so 0 means the
// template does not use that name. Only the pointer is stored: the source must stay alive for as
// long as the report is rendered from it.
int bindData(Report& report, const QString& source, DataSource* data)
{
    int n = 0;
    // Without this, an empty name would match a report that names no source and replace its data.
    if (source.isEmpty()) return 0;
    if (report.source.compare(source, Qt::CaseInsensitive) == 0) { report.data = data; ++n; }
    for (Band& b : report.bands)
        if (!b.source.isEmpty() && b.source.compare(source, Qt::CaseInsensitive) == 0) { b.data = data; ++n; }
    return n;
}

// Returns the number of images set. A field that yields a picture still takes precedence when the
// report is laid out.
int bindImage(Report& report, const QString& resource, const QImage& image)
{
    int n = 0;
    for (Band& b : report.bands)
        for (Printable& p : b.items)
            if (p.kind == ItemKind::Image && p.resource.compare(resource, Qt::CaseInsensitive) == 0) {
                p.image = image;
                ++n;
            }
    return n;
}

} // namespace plat::report
