#pragma once
// Listings built at run time: each column adds a caption to the column-header band and a data
// text to the detail band, side by side; a column that does not fit turns the page to landscape
// once, and a column that still does not fit is left out.
#include <functional>
#include <QString>

#include "platform/report/Report.h"

namespace plat::report {

struct ListingColumn {
    QString caption;
    QString field;
    double width = 20;        // millimetres
    Qt::Alignment captionAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment valueAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString format;
};

struct ListingLayout {
    Band* header = nullptr;   // column captions (bold)
    Band* detail = nullptr;   // values
    double gap = 2.5;         // between columns, millimetres
    double first = 0.25;      // left of the first column
    Font captionFont { QStringLiteral("DejaVu Sans"), 8, true };
    Font valueFont { QStringLiteral("DejaVu Sans"), 8 };
    // Called once when a column turns the page to landscape (move footer items, ...).
    std::function<void(Report&)> onLandscape;
};

// Adds one column; false when it was left out.
bool addListingColumn(Report& report, ListingLayout& layout, const ListingColumn& column);

} // namespace plat::report
