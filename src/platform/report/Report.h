#pragma once
// Band reports: a page in millimetres, bands that print in a fixed order and printables placed on
// them. A report is built in code or loaded from a stored template (Template.h), laid out into a
// Document (pages of positioned items) and then painted to a PDF, a printer or the preview.
#include <deque>
#include <functional>
#include <vector>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "platform/report/DataSource.h"

class QPainter;

namespace plat::report {

enum class Orientation { Portrait, Landscape };

// Order of printing on a page: page header (skipped on page 1 unless firstPageHeader), title
// (page 1 only), column header, then per row group headers, detail and sub-details, group
// footers when a break field changes, summary at the end; page footer at the bottom of each page.
enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Detail, SubDetail, GroupFooter,
                      Summary, PageFooter };

enum class ItemKind { Label, DataText, Image, Line, Rectangle, Ellipse, SystemData, CheckBox };

enum class SystemValue { PageNumber, PageCount, PageOfCount, Date, Time, DateTime, RecordNumber,
                         Title, CopyNumber };

enum class EmptyData { PrintNothing, PrintEmptyPage };

// A data text in a group footer or the summary can show an aggregate of its field over the rows
// printed since the group began (the summary: the whole report). Count counts the rows whose
// field is not null (every row when the field is empty); the others skip null values.
enum class Aggregate { None, Sum, Count, Average, Min, Max };

struct Font {
    QString family = QStringLiteral("DejaVu Sans");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const Font&) const = default;
};

struct Margins {
    double left = 10, top = 10, right = 10, bottom = 10;
    bool operator==(const Margins&) const = default;
};

struct Band;
struct Printable;

// What an event sees while a band prints.
struct PrintContext {
    int page = 1;            // page within the current copy
    int copy = 1;
    int record = 0;          // 1-based row of the report's data (0 before the first)
    const DataSource* data = nullptr;   // the row being printed (a sub-detail's own source)
    QDateTime printTime;
    QString title;
};

struct Printable {
    QString name;
    ItemKind kind = ItemKind::Label;
    QRectF rect;              // millimetres, relative to the band's top-left corner
    QString text;             // a label's caption; for system data a pattern where %1 is the value
    QString field;            // data text, check box (none: `text` holds its state), or an image taken from a blob field
    QString format;           // display format handed to DataSource::displayText
    Aggregate aggregate = Aggregate::None;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Font font;
    QColor color = Qt::black;
    QColor background;        // invalid = transparent
    bool wordWrap = false;
    QImage image;             // a fixed image (logo); a blob field takes precedence
    bool stretch = true;      // fill the box; otherwise keep the aspect ratio, centred
    QString resource;         // a template's name for an image the caller supplies (bindImage)
    double penWidth = 0.2;    // lines and shapes, millimetres
    SystemValue system = SystemValue::PageNumber;
    bool visible = true;
    // Runs on a copy of the printable just before it prints: hide it, move it, change its text.
    std::function<void(Printable&, const PrintContext&)> beforePrint;

    double right() const { return rect.x() + rect.width(); }
};

struct Band {
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 5;        // millimetres
    QColor background;
    bool visible = true;
    QString groupField;       // group header and footer: the break field
    DataSource* data = nullptr;   // sub-detail: its rows print under every detail row
    QString source;           // a template's name for `data` (bindData)
    bool newPageAfter = false;
    // Prints at the foot of the page (over the page footer) instead of under the band before it;
    // a band that no longer fits there goes to the foot of the next page.
    bool alignToBottom = false;
    std::deque<Printable> items;   // a deque: references from add() stay valid
    // Runs on a copy of the band before it prints; clearing visible skips this print. It runs
    // before the page-break check, so a band that moves to the next page saw the previous page's
    // number (its printables' events and system data see the right one).
    std::function<void(Band&, const PrintContext&)> beforePrint;

    Printable& add(Printable p);
    // Adds the printable `gap` millimetres to the right of the rightmost printable (at `first`
    // when the band is empty) and returns it.
    Printable& addRight(Printable p, double gap, double first = 0);
    Printable* find(const QString& name);
    double rightEdge() const;
};

// One positioned thing on a laid-out page (millimetres from the page's top-left corner).
struct PageItem {
    ItemKind kind = ItemKind::Label;
    QRectF rect;
    QString text;
    Qt::Alignment alignment;
    Font font;
    QColor color;
    QColor background;
    bool wordWrap = false;
    QImage image;
    bool stretch = true;
    double penWidth = 0;
    bool checked = false;
    QString name;
    bool operator==(const PageItem&) const = default;
};

struct Page {
    std::vector<PageItem> items;
    bool operator==(const Page&) const = default;
};

struct Document {
    QString title;
    QSizeF pageSize { 210, 297 };    // millimetres, in the report's orientation
    std::vector<Page> pages;

    int pageCount() const { return int(pages.size()); }
    // The texts of a page in reading order (top to bottom, left to right).
    QStringList texts(int page) const;
};

class Report {
public:
    QString name;
    QString title;
    double paperWidth = 210, paperHeight = 297;   // the sheet in portrait
    Orientation orientation = Orientation::Portrait;
    Margins margins;
    EmptyData emptyData = EmptyData::PrintNothing;
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    int copies = 1;               // the whole report again (second copy), page numbers restart
    DataSource* data = nullptr;   // none: the detail prints once
    QString source;               // a template's name for `data` (bindData)
    std::deque<Band> bands;       // a deque: references from addBand() stay valid
    // Runs once on the report before it is laid out (load a logo, switch a band off, ...).
    std::function<void(Report&)> beforePrint;

    Band& addBand(BandKind kind, double height, const QString& name = {});
    Band* band(const QString& name);
    Band* firstBand(BandKind kind);
    Printable* find(const QString& printableName);

    QSizeF pageSize() const;        // in the current orientation
    double bandWidth() const;       // page width less the side margins

    // Lays the report out; empty when there is no row and emptyData says PrintNothing.
    Document render(const QDateTime& printTime = QDateTime::currentDateTime());
};

// Paints one page with its corner at the painter's origin, at `pixelsPerMm` (0: the device's
// resolution, for printers and PDF files).
void paintPage(QPainter& painter, const Document& doc, int pageIndex, double pixelsPerMm = 0);
// One page as a picture: `pixelsPerMm` sets the scale (and the font resolution).
QImage pageImage(const Document& doc, int pageIndex, double pixelsPerMm);

} // namespace plat::report
