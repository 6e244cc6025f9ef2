#pragma once
// The newer list screen base: its own main query (cached updates, update statements supplied by
// the descendant), the user's permissions, buttons enabled by the list's rows, the criteria-row
// filter whose rows are kept for the next filter, a listing print and title-click ordering.
#include <QPointer>
#include <QString>
#include "frame/C_EntryGrid.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class MenuItem; class Panel; class PopupMenu; class ToolBar; class ToolButton; class Translation; }
namespace plat::ui::grid { class DataGrid; }
namespace C_FiltroGlobal2 { class TF_FiltroGlobal2; }

namespace C_EntryGrid5 {

// Empties the target and appends a copy of every row of the source (fields in order).
void CopiaCriterios(plat::db::DataSet& target, plat::db::DataSet& source);

class TF_EntryGrid5 : public C_EntryGrid::TF_EntryGrid {
public:
    explicit TF_EntryGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid5"));
    ~TF_EntryGrid5() override;

    plat::ui::Panel* Template_Panel1;
    plat::ui::ToolButton* B_Localiza;
    plat::ui::ToolButton* B_Pesquisa_Principal;

    plat::db::Query* MainTable;
    plat::db::DataSource* DS_MainTable;
    plat::db::UpdateSql* UPD_MainTable;
    plat::db::Query* Q_Criterio_Filtro2;   // CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2 (cache only)
    plat::db::UpdateSql* Upd_Criterio;
    plat::ui::Translation* siLang_F_EntryGrid5;

    C_FiltroGlobal2::TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;

    void Ativa_Desativa_Botoes();
    // Orders the query behind the grid by the clicked column, always ascending.
    void CliqueTitulo(plat::ui::grid::DataGrid& grid, int column);
    // Same for a view of the grid suite, descending when the column is sorted ascending there.
    void CliqueTituloCxGrid(plat::ui::grid::DataGrid& pGrid, int column);

    // Handlers; a descendant binding the same event calls these first.
    void FormShow();
    void FormDestroy();
    void FormClose();
    void FormKeyPress(QChar& key);
    void B_FiltroClick();
    void B_PrintClick();
    void B_LocalizaClick();
};

} // namespace C_EntryGrid5
