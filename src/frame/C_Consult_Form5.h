#pragma once
// The base of consultation screens: a single-purpose screen with locate, detail, print and chart
// buttons, and ordering of a query-backed grid by a clicked column title.
#include <QStringList>
#include "frame/C_Form5.h"

namespace plat::db { class Query; }
namespace plat::ui { class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace C_Consult_Form5 {

// The printer choice of the descendants' print buttons.
class TPrintDialog {
public:
    QString title;
    QString printerName;      // the printer chosen by the last execute
    int copies = 1;           // the copy count the print takes
    bool execute();           // false when cancelled
};

class TF_Consult_Form5 : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Consult_Form5"));

    QWidget* ToolButton1;     // divider before the exit button
    plat::ui::ToolButton* B_Localiza;
    plat::ui::ToolButton* b_detalhe;
    plat::ui::ToolButton* b_imprime;
    plat::ui::ToolButton* b_grafico;
    TPrintDialog PrintDialog1;

    // Clears the active control, so that the focused edit's exit handler runs before the
    // descendant's locate code (an exit that refuses ends the click).
    void B_LocalizaClick();
    // Orders the query behind the grid by the clicked column: the block after the last
    // "/* Clausula ORDER BY */" line is replaced (or the markers appended when there is none),
    // then the query opens again. For binding to a grid's title click.
    void CliqueTitulo(plat::ui::grid::DataGrid& grid, int column);
};

// The query behind a grid and the field of its clicked column, for the title-click orderings:
// null for a column out of range or one without a field; throws when the grid is over no query.
plat::db::Query* ConsultaDoTitulo(plat::ui::grid::DataGrid& grid, int column, QString& campo);
// The ordering step on its own, for any query's SQL lines.
void OrdenaPorCampo(QStringList& linhas, const QString& campo);

} // namespace C_Consult_Form5
