/*
 * Lays a report's bands out into pages of positioned items and paints those pages.
 * Report::render() runs one Layout once per copy, and each run appends its pages to the same
 * Document. Bands reach the page through place(), which handles events and page breaks and then
 * has emitBand() turn the printables into items with their final text. The position on the page,
 * the print context and the running totals are shared by these steps, so their order matters.
 * Painting works from the finished Document alone: paintPage() converts its millimetres to device
 * units and reads no data source.
 */
#include "platform/report/Report.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <QBuffer>
#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace plat::report {

Printable& Band::add(Printable p)
{
    items.push_back(std::move(p));
    return items.back();
}

// Moves the rectangle without changing its width or top. With a right edge at 40 and a gap of 2
// the printable starts at 42; in an empty band the gap is not used.
Printable& Band::addRight(Printable p, double gap, double first)
{
    const double left = items.empty() ? first : rightEdge() + gap;
    p.rect.moveLeft(left);
    return add(std::move(p));
}

Printable* Band::find(const QString& n)
{
    for (Printable& p : items)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

double Band::rightEdge() const
{
    double r = 0;
    for (const Printable& p : items) r = std::max(r, p.right());
    return r;
}

Band& Report::addBand(BandKind kind, double height, const QString& n)
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.name = n;
    bands.push_back(std::move(b));
    return bands.back();
}

Band* Report::band(const QString& n)
{
    for (Band& b : bands)
        if (b.name.compare(n, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

Band* Report::firstBand(BandKind kind)
{
    for (Band& b : bands)
        if (b.kind == kind) return &b;
    return nullptr;
}

Printable* Report::find(const QString& n)
{
    for (Band& b : bands)
        if (Printable* p = b.find(n)) return p;
    return nullptr;
}

// The sides are sorted first, so a sheet entered as 297 x 210 gives the same page as 210 x 297 and
// the orientation alone decides the width.
QSizeF Report::pageSize() const
{
    const double shortSide = std::min(paperWidth, paperHeight);
    const double longSide = std::max(paperWidth, paperHeight);
    return orientation == Orientation::Portrait ? QSizeF(shortSide, longSide) : QSizeF(longSide, shortSide);
}

double Report::bandWidth() const
{
    return pageSize().width() - margins.left - margins.right;
}

QStringList Document::texts(int page) const
{
    QStringList out;
    if (page < 0 || page >= pageCount()) return out;
    std::vector<const PageItem*> items;
    for (const PageItem& i : pages[size_t(page)].items)
        if (!i.text.isEmpty()) items.push_back(&i);
    // Tops no more than 0.01 mm apart count as one line and are ordered by their left edge. The
    // stable sort keeps items at the same place in printing order.
    std::stable_sort(items.begin(), items.end(), [](const PageItem* a, const PageItem* b) {
        if (qAbs(a->rect.top() - b->rect.top()) > 0.01) return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    for (const PageItem* i : items) out << i->text;
    return out;
}

namespace {

// The values a group footer shows are those of the group's last row; the source has moved on
// when the break is seen, so the footer prints from a copy taken at that row.
class RowSnapshot : public DataSource {
public:
    // Replaces the previous row's copy. Both raw value and displayed text are kept for the fields
    // the footers name; the text is keyed by format too, since one field may be shown in two
    // formats. Upper-case keys make the lookup ignore case.
    void capture(const DataSource& src, const std::vector<const Band*>& bands)
    {
        values_.clear();
        texts_.clear();
        for (const Band* b : bands)
            for (const Printable& p : b->items) {
                if (p.field.isEmpty()) continue;
                values_[p.field.toUpper()] = src.value(p.field);
                texts_[{p.field.toUpper(), p.format}] = src.displayText(p.field, p.format);
            }
    }
    void first() override {}
    void next() override {}
    bool eof() const override { return false; }
    bool isEmpty() const override { return false; }
    QVariant value(const QString& f) const override
    {
        auto it = values_.find(f.toUpper());
        return it == values_.end() ? QVariant() : it->second;
    }
    QString displayText(const QString& f, const QString& format) const override
    {
        auto it = texts_.find({f.toUpper(), format});
        return it == texts_.end() ? formatValue(value(f), format) : it->second;
    }

private:
    std::map<QString, QVariant> values_;
    std::map<std::pair<QString, QString>, QString> texts_;
};

// Holds the place of the page total while a copy is laid out, because the total is known only
// afterwards. The control characters keep it apart from ordinary text.
constexpr const char* kPageCountMark = "\x01PAGECOUNT\x01";

class Layout {
public:
    Layout(Report& r, Document& d, const QDateTime& t) : r_(r), doc_(d), time_(t)
    {
        // The room for page footers is summed once, from the bands as they stand here. A footer
        // event that changes its height does not change the space kept free.
        footerHeight_ = 0;
        for (const Band& b : r_.bands)
            if (b.kind == BandKind::PageFooter && b.visible) footerHeight_ += b.height;
    }

    // Context, totals and a pending break are reset first, so page and record numbers begin again
    // and nothing carries over from the copy before.
    void run(int copy)
    {
        ctx_ = PrintContext();
        ctx_.copy = copy;
        ctx_.printTime = time_;
        ctx_.title = r_.title;
        ctx_.page = 0;
        breakPending_ = false;
        totals_.clear();
        firstPageIndex_ = doc_.pageCount();
        startPage();

        std::vector<const Band*> headers, footers;
        for (const Band& b : r_.bands) {
            // Hidden group headers take no part in break detection. The others keep the report's
            // order, so index 0 is the outermost group.
            if (b.kind == BandKind::GroupHeader && b.visible) headers.push_back(&b);
            if (b.kind == BandKind::GroupFooter && b.visible) footers.push_back(&b);
        }
        DataSource* data = r_.data;
        const bool hasRows = data && !data->isEmpty();
        // Without a source the detail prints once, as record 1 with nothing to read. A source that
        // has no rows prints no detail at all, only the title, the page bands and the summary.
        if (!data) {
            ctx_.record = 1;
            printKind(BandKind::Detail, nullptr);
            printSubDetails();
        } else if (hasRows) {
            std::vector<QVariant> last(headers.size());
            std::vector<const Band*> footerOrder = footers;
            RowSnapshot snap;
            bool firstRow = true;
            for (data->first(); !data->eof(); data->next()) {
                ++ctx_.record;
                // The outermost group whose break value changed, or none.
                size_t changed = headers.size();
                // The search stops at the outermost change, because the groups inside it restart
                // as well even if their own value is the same. With headers for city and street, a
                // new city gives 0, and both groups close and reopen.
                for (size_t g = 0; g < headers.size(); ++g) {
                    const QVariant v = data->value(headers[g]->groupField);
                    if (firstRow || v != last[g]) { changed = g; break; }
                }
                // The source already stands on the new row here, so the closing footers read the
                // snapshot. They must print before accumulate() runs, or the new row would be
                // counted in the old group.
                if (!firstRow && changed < headers.size()) printGroupFooters(headers, footers, changed, snap);
                for (size_t g = (firstRow ? 0 : changed); g < headers.size(); ++g) {
                    last[g] = data->value(headers[g]->groupField);
                    place(*headers[g], data);
                }
                firstRow = false;
                printKind(BandKind::Detail, data);
                printSubDetails();
                accumulate(*data);
                // Taken on every row, since only the next row or the end of the data shows whether
                // this one was the last of its group.
                snap.capture(*data, footers);
            }
            printGroupFooters(headers, footers, 0, snap);
        }
        printKind(BandKind::Summary, nullptr);
        finishPage(true);

        // Counts this copy's pages only: with a first index of 3 and 6 pages in the document the
        // total is 3. The mark is replaced inside longer texts too, giving for example "1 de 3".
        const int total = doc_.pageCount() - firstPageIndex_;
        for (int p = firstPageIndex_; p < doc_.pageCount(); ++p)
            for (PageItem& i : doc_.pages[size_t(p)].items)
                i.text.replace(QLatin1String(kPageCountMark), QString::number(total));
    }

private:
    // Closes the groups from the last header down to downTo, inclusive: with three headers and
    // downTo 1 the loop visits 2 and then 1. A footer belongs to the header with the same break
    // field; without headers the footers print once, after the last row.
    void printGroupFooters(const std::vector<const Band*>& headers, const std::vector<const Band*>& footers,
                           size_t downTo, RowSnapshot& snap)
    {
        // Innermost group first.
        for (size_t g = headers.size(); g-- > downTo;)
            for (const Band* f : footers)
                if (f->groupField.compare(headers[g]->groupField, Qt::CaseInsensitive) == 0) place(*f, &snap);
        if (headers.empty())
            for (const Band* f : footers) place(*f, &snap);
    }

    void printKind(BandKind kind, const DataSource* src)
    {
        for (const Band& b : r_.bands)
            if (b.kind == kind) place(b, src);
    }

    void printSubDetails()
    {
        for (const Band& b : r_.bands) {
            if (b.kind != BandKind::SubDetail || !b.data) continue;
            for (b.data->first(); !b.data->eof(); b.data->next()) place(b, b.data);
        }
    }

    void startPage()
    {
        doc_.pages.emplace_back();
        ++ctx_.page;
        y_ = r_.margins.top;
        // While this is set, place() skips its page-break check. Otherwise headers too tall for
        // the page could start another page from inside this one, without end.
        inHeaders_ = true;
        for (const Band& b : r_.bands)
            if (b.kind == BandKind::PageHeader && (ctx_.page > 1 || r_.firstPageHeader)) place(b, nullptr);
        if (ctx_.page == 1)
            for (const Band& b : r_.bands)
                if (b.kind == BandKind::Title) place(b, nullptr);
        for (const Band& b : r_.bands)
            if (b.kind == BandKind::ColumnHeader) place(b, nullptr);
        inHeaders_ = false;
        fresh_ = true;
    }

    void finishPage(bool last)
    {
        // The space for the footer stays reserved even when it is left out, because bands are
        // placed before it is known which page is the last.
        if (last && !r_.lastPageFooter) return;
        const double saved = y_;
        y_ = footerTop();
        inHeaders_ = true;
        for (const Band& b : r_.bands)
            if (b.kind == BandKind::PageFooter) place(b, nullptr);
        inHeaders_ = false;
        y_ = saved;
    }

    double footerTop() const { return r_.pageSize().height() - r_.margins.bottom - footerHeight_; }

    // Prints one band and advances y_. The event works on a copy, while the original stays at hand
    // because totals_ is keyed by the addresses of its printables. The context's data is put back
    // on each way out, since a page break calls place() again for footers and headers in the
    // middle of this call.
    void place(const Band& source, const DataSource* src)
    {
        if (!source.visible) return;
        Band band = source;   // events change this print only
        const DataSource* saved = ctx_.data;
        ctx_.data = src;
        if (band.beforePrint) band.beforePrint(band, ctx_);
        if (!band.visible) { ctx_.data = saved; return; }
        // With the footer at 279, a 9 mm band at 270 still fits; the 1e-6 absorbs rounding so that
        // an exact fit does not break. On a fresh page a band that is too tall prints where it is,
        // since breaking would only leave an empty page before it.
        if (!inHeaders_ && (breakPending_ || (!fresh_ && y_ + band.height > footerTop() + 1e-6))) {
            breakPending_ = false;
            finishPage(false);
            startPage();
        }
        if (band.alignToBottom && !inHeaders_) y_ = std::max(y_, footerTop() - band.height);
        emitBand(source, band, src);
        // The group is closed, so its totals start afresh with the next row. Summary totals are
        // left alone and run through the whole copy.
        if (source.kind == BandKind::GroupFooter)
            for (const Printable& p : source.items) totals_.erase(&p);
        y_ += band.height;
        if (!inHeaders_) fresh_ = false;
        ctx_.data = saved;
        // The break waits for the next band, so the report never ends on an empty page.
        if (band.newPageAfter && !inHeaders_) breakPending_ = true;
    }

    struct Totals {
        double sum = 0, min = 0, max = 0;
        int count = 0;
        int rows = 0;
    };

    // Adds one row of the report's data to every aggregate at once, so nested footers and the
    // summary each keep their own total. Sub-detail rows are not counted.
    void accumulate(const DataSource& data)
    {
        for (const Band& b : r_.bands) {
            if (b.kind != BandKind::GroupFooter && b.kind != BandKind::Summary) continue;
            for (const Printable& p : b.items) {
                if (p.aggregate == Aggregate::None) continue;
                Totals& t = totals_[&p];
                ++t.rows;
                if (p.field.isEmpty()) continue;
                const QVariant v = data.value(p.field);
                if (!v.isValid() || v.isNull()) continue;
                const double d = v.toDouble();
                // The first value seeds both limits; for 7 and 4 a minimum that started from the
                // initial 0 would stay 0.
                if (t.count == 0 || d < t.min) t.min = d;
                if (t.count == 0 || d > t.max) t.max = d;
                t.sum += d;
                ++t.count;
            }
        }
    }

    QString aggregateText(const Printable& original, const Printable& p)
    {
        auto it = totals_.find(&original);
        // With nothing accumulated, Count and Sum give 0 and the others pass an empty value to the
        // formatter. Of five rows with two nulls and a sum of 12, Average gives 12 / 3 = 4.
        const Totals t = it == totals_.end() ? Totals() : it->second;
        QVariant v;
        switch (p.aggregate) {
        case Aggregate::Count: v = p.field.isEmpty() ? t.rows : t.count; break;
        case Aggregate::Sum: v = t.sum; break;
        case Aggregate::Average: if (t.count) v = t.sum / t.count; break;
        case Aggregate::Min: if (t.count) v = t.min; break;
        case Aggregate::Max: if (t.count) v = t.max; break;
        case Aggregate::None: break;
        }
        return DataSource::formatValue(v, p.format);
    }

    void emitBand(const Band& source, const Band& band, const DataSource* src)
    {
        Page& page = doc_.pages.back();
        const double x0 = r_.margins.left;
        if (band.background.isValid()) {
            PageItem bg;
            bg.kind = ItemKind::Rectangle;
            bg.rect = QRectF(x0, y_, r_.bandWidth(), band.height);
            bg.background = band.background;
            bg.name = band.name;
            page.items.push_back(bg);
        }
        for (size_t idx = 0; idx < band.items.size(); ++idx) {
            const Printable& orig = band.items[idx];
            Printable p = orig;
            if (p.beforePrint) p.beforePrint(p, ctx_);
            if (!p.visible) continue;
            PageItem it;
            it.kind = p.kind;
            it.name = p.name;
            it.rect = p.rect.translated(x0, y_);
            it.alignment = p.alignment;
            it.font = p.font;
            it.color = p.color;
            it.background = p.background;
            it.wordWrap = p.wordWrap;
            it.stretch = p.stretch;
            it.penWidth = p.penWidth;
            switch (p.kind) {
            case ItemKind::Label: it.text = p.text; break;
            case ItemKind::DataText:
                // Items of the band's copy are matched to the originals by index. An event may
                // append printables, which then show their plain field, but inserting one earlier
                // would shift the match and pick up another printable's totals.
                if (p.aggregate != Aggregate::None && idx < source.items.size())
                    it.text = aggregateText(source.items[idx], p);
                else
                    it.text = src ? src->displayText(p.field, p.format) : QString();
                break;
            case ItemKind::SystemData: it.text = systemText(p); it.kind = ItemKind::Label; break;
            case ItemKind::CheckBox: {
                // Without a field the check shows the state its text holds.
                const QVariant v = p.field.isEmpty() ? QVariant(p.text) : src ? src->value(p.field) : QVariant();
                // Values that are not boolean count as checked when their trimmed, upper-cased
                // text is one of those listed: " sim" and the number 1 are checked, 0 and 2 are
                // not.
                const QString s = v.toString().trimmed().toUpper();
                it.checked = v.typeId() == QMetaType::Bool ? v.toBool()
                                                           : (s == u"S" || s == u"T" || s == u"Y" || s == u"1"
                                                              || s == u"TRUE" || s == u"SIM");
                break;
            }
            case ItemKind::Image:
                it.image = p.image;
                if (!p.field.isEmpty() && src) {
                    const QVariant v = src->value(p.field);
                    if (v.typeId() == QMetaType::QImage) it.image = v.value<QImage>();
                    else if (v.typeId() == QMetaType::QByteArray) it.image = QImage::fromData(v.toByteArray());
                }
                break;
            default: break;
            }
            page.items.push_back(std::move(it));
        }
    }

    QString systemText(const Printable& p) const
    {
        QString v;
        switch (p.system) {
        case SystemValue::PageNumber: v = QString::number(ctx_.page); break;
        case SystemValue::PageCount: v = QLatin1String(kPageCountMark); break;
        case SystemValue::PageOfCount:
            v = QStringLiteral("%1 de %2").arg(ctx_.page).arg(QLatin1String(kPageCountMark));
            break;
        case SystemValue::Date: v = time_.toString(p.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : p.format); break;
        case SystemValue::Time: v = time_.toString(p.format.isEmpty() ? QStringLiteral("HH:mm:ss") : p.format); break;
        case SystemValue::DateTime:
            v = time_.toString(p.format.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : p.format);
            break;
        case SystemValue::RecordNumber: v = QString::number(ctx_.record); break;
        case SystemValue::Title: v = ctx_.title; break;
        case SystemValue::CopyNumber: v = QString::number(ctx_.copy); break;
        }
        if (p.text.contains(QLatin1String("%1"))) {
            QString out = p.text;
            return out.replace(QLatin1String("%1"), v);
        }
        return p.text.isEmpty() ? v : p.text + v;
    }

    Report& r_;
    Document& doc_;
    QDateTime time_;
    PrintContext ctx_;
    double y_ = 0;
    double footerHeight_ = 0;
    int firstPageIndex_ = 0;
    bool inHeaders_ = false;
    bool fresh_ = true;
    bool breakPending_ = false;
    // Keyed by address, so the report's printables must stay in place while a copy is laid out.
    std::map<const Printable*, Totals> totals_;
};

} // namespace

Document Report::render(const QDateTime& printTime)
{
    if (beforePrint) beforePrint(*this);
    Document doc;
    doc.title = title;
    doc.pageSize = pageSize();
    const bool empty = data && data->isEmpty();
    // The document keeps its title and page size but has no pages. A null data pointer does not
    // count as empty.
    if (empty && emptyData == EmptyData::PrintNothing) return doc;
    Layout layout(*this, doc, printTime);
    for (int c = 1; c <= std::max(1, copies); ++c) layout.run(c);
    return doc;
}

namespace {

// Fonts resolve their points against the device's resolution; the size is corrected so that the
// text keeps its size on the page whatever scale the page is painted at.
QFont qtFont(const Font& f, QPaintDevice* device, double pixelsPerMm)
{
    QFont q(f.family);
    // Resolution the text must appear at. At 4 pixels per mm that is 101.6 dpi; on a device that
    // reports 96, 9 points are set as 9.525. A device without a resolution gets no correction.
    const double wanted = pixelsPerMm * 25.4;
    const double dpi = device->logicalDpiY() > 0 ? device->logicalDpiY() : wanted;
    q.setPointSizeF((f.pointSize > 0 ? f.pointSize : 9) * wanted / dpi);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    return QFont(q, device);
}

} // namespace

void paintPage(QPainter& painter, const Document& doc, int pageIndex, double pixelsPerMm)
{
    if (pageIndex < 0 || pageIndex >= doc.pageCount()) return;
    QPaintDevice* device = painter.device();
    // Each axis has its own scale, because a device's horizontal and vertical resolution may
    // differ. At 300 dpi one millimetre is about 11.8 units.
    const double k = pixelsPerMm > 0 ? pixelsPerMm : device->logicalDpiX() / 25.4;
    const double ky = pixelsPerMm > 0 ? pixelsPerMm : device->logicalDpiY() / 25.4;
    auto px = [&](const QRectF& r) { return QRectF(r.x() * k, r.y() * ky, r.width() * k, r.height() * ky); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Pictures go into PDF files as they are (no JPEG): a bar code keeps its bars exact.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    for (const PageItem& it : doc.pages[size_t(pageIndex)].items) {
        const QRectF r = px(it.rect);
        QPen pen(it.color.isValid() ? it.color : QColor(Qt::black));
        pen.setWidthF(std::max(1.0, it.penWidth * k));
        switch (it.kind) {
        case ItemKind::Label:
        case ItemKind::DataText:
        case ItemKind::SystemData: {
            if (it.background.isValid()) painter.fillRect(r, it.background);
            painter.setPen(it.color.isValid() ? it.color : QColor(Qt::black));
            painter.setFont(qtFont(it.font, device, ky));
            int flags = int(it.alignment);
            if (it.wordWrap) flags |= Qt::TextWordWrap;
            painter.drawText(r, flags, it.text);
            break;
        }
        case ItemKind::Line:
            painter.setPen(pen);
            if (it.rect.width() >= it.rect.height())
                painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
            else
                painter.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            break;
        case ItemKind::Rectangle:
        case ItemKind::Ellipse:
            painter.setBrush(it.background.isValid() ? QBrush(it.background) : QBrush(Qt::NoBrush));
            // A pen width of 0 drops the outline here, which band backgrounds rely on; lines and
            // check boxes still get one pixel.
            if (it.penWidth > 0) painter.setPen(pen);
            else painter.setPen(Qt::NoPen);
            if (it.kind == ItemKind::Rectangle) painter.drawRect(r);
            else painter.drawEllipse(r);
            painter.setBrush(Qt::NoBrush);
            break;
        case ItemKind::CheckBox: {
            // The largest square that fits, centred: a box of 10 x 4 gives side 4, moved 3 to the
            // right.
            const double s = std::min(r.width(), r.height());
            const QRectF box(r.x() + (r.width() - s) / 2, r.y() + (r.height() - s) / 2, s, s);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box);
            if (it.checked) {
                const QRectF in = box.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2);
                painter.drawLine(in.topLeft(), in.bottomRight());
                painter.drawLine(in.topRight(), in.bottomLeft());
            }
            break;
        }
        case ItemKind::Image: {
            if (it.image.isNull()) break;
            if (it.stretch) {
                painter.drawImage(r, it.image);
            } else {
                QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                painter.drawImage(QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2,
                                         s.width(), s.height()),
                                  it.image);
            }
            break;
        }
        }
    }
    painter.restore();
}

QImage pageImage(const Document& doc, int pageIndex, double pixelsPerMm)
{
    const QSize size(std::max(1, int(doc.pageSize.width() * pixelsPerMm + 0.5)),
                     std::max(1, int(doc.pageSize.height() * pixelsPerMm + 0.5)));
    QImage img(size, QImage::Format_RGB32);
    // Set before painting starts, because qtFont() reads the resolution back from the image to
    // correct the text size.
    img.setDotsPerMeterX(int(pixelsPerMm * 1000 + 0.5));
    img.setDotsPerMeterY(int(pixelsPerMm * 1000 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, doc, pageIndex, pixelsPerMm);
    return img;
}

} // namespace plat::report
