/*
 * Turns a column description into a caption and a value that share one left edge and width, and
 * puts both into their bands only once the value is known to fit.
 */
#include "platform/report/Listing.h"

namespace plat::report {

bool addListingColumn(Report& report, ListingLayout& l, const ListingColumn& c)
{
    if (!l.header || !l.detail) return false;
    Printable caption;
    caption.name = QStringLiteral("Titulo_") + c.field;
    caption.kind = ItemKind::Label;
    caption.text = c.caption;
    caption.rect = QRectF(0, 0, c.width, l.header->height);
    caption.font = l.captionFont;
    caption.alignment = c.captionAlignment;
    // The header alone decides the position, and the value reuses it. With the default spacing a
    // 20 mm first column spans 0.25 to 20.25, so the next one starts at 22.75.
    const double left = l.header->items.empty() ? l.first : l.header->rightEdge() + l.gap;
    caption.rect.moveLeft(left);

    Printable value;
    value.name = QStringLiteral("Campo_") + c.field;
    value.kind = ItemKind::DataText;
    value.field = c.field;
    value.format = c.format;
    value.rect = QRectF(left, 0, c.width, l.detail->height);
    value.font = l.valueFont;
    value.alignment = c.valueAlignment;

    if (value.right() > report.bandWidth() && report.orientation == Orientation::Portrait) {
        report.orientation = Orientation::Landscape;
        if (l.onLandscape) l.onLandscape(report);
    }
    if (value.right() > report.bandWidth()) return false;
    l.header->add(std::move(caption));
    l.detail->add(std::move(value));
    return true;
}

} // namespace plat::report
