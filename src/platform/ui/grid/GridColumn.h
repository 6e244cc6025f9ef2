#pragma once
// Columns of a grid over a dataset, and the style a custom-draw handler gives a cell.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>
#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace plat::ui::grid {

enum class Summary { None, Sum, Count, Min, Max, Average };
enum class SortState { None, Ascending, Descending };

struct Column {
    QString fieldName;
    QString caption;                              // the field's label when empty
    int width = 0;                                // pixels; 0: from the field's display width
    std::optional<db::Alignment> alignment;       // the field's alignment when unset
    std::optional<db::Alignment> headerAlignment; // the title's; the header's default when unset
    bool visible = true;
    bool readOnly = false;
    // Check-box column: ticking writes checkedValue (else uncheckedValue) and posts at once.
    bool checkBox = false;
    Variant checkedValue = 1;
    Variant uncheckedValue = 0;
    bool popupMemo = false;                       // edited in a larger popup text box
    int band = -1;                                // header group (DataGrid::addBand), -1: none
    Summary footer = Summary::None;
    QString footerFormat;                         // number mask, e.g. "Total:,0"
    SortState sort = SortState::None;
};

// What a custom-draw handler may change; unset members keep the grid's defaults.
struct CellStyle {
    std::optional<QColor> background;
    std::optional<QColor> text;
    std::optional<QFont> font;
    std::optional<QColor> selectedBackground;     // used instead of the highlight when selected
    std::optional<QColor> selectedText;
    // A small picture drawn over the cell (the text is then not drawn), at iconOffset pixels
    // from the cell's top-left corner.
    std::optional<QImage> icon;
    QPoint iconOffset;
};

} // namespace plat::ui::grid
