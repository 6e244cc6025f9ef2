#pragma once
// The older list screen base: a grid over one main query with new, alter, delete, filter, print
// and exit, the user's insert/update/delete permissions, the free-criterion filter rewriting the
// filter query, a listing print of the grid and ordering by a clicked column title.
#include <functional>
#include <vector>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "frame/C_EntryGrid.h"
#include "frame/C_FiltroGlobal.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::db { class Query; }
namespace plat::ui { class MenuItem; class Panel; class PopupMenu; class ToolBar; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace C_EntryGrid2 {

using C_EntryGrid::DefineImpressorListagem;
using C_EntryGrid::ImpressorAtual;
using C_EntryGrid::ImpressorListagem;
using C_EntryGrid::LePermissoes;
using C_EntryGrid::OrigemListagem;
using C_EntryGrid::Permissoes;

// What the free-criterion builder is given and what it hands back. The builder of the filter
// dialog is reached through an executor so that the list does not depend on how it is shown.
struct PedidoFiltro {
    QString sqlInicial;       // the unfiltered SQL
    QString criterio;         // the last criterion text
    QString condicaoExtra;    // extra condition (programmatic filter)
    QString ordenacao;        // comma text of the ordering
    bool oculto = false;      // run the OK step without showing the dialog
};
struct ResultadoFiltro {
    QString sql;              // the SQL to use; the query's current SQL when cancelled
    std::vector<C_FiltroGlobal::ParametroFiltro> parametros;
    QString criterio;
    QString ordenacao;
    QString condicaoExtra;
};
using ExecutorFiltro = std::function<ResultadoFiltro(plat::db::Query& mainTableFiltro, const PedidoFiltro&)>;
// Installs the executor; returns the previous one. The default runs TF_FiltroGlobal.
ExecutorFiltro DefineExecutorFiltro(ExecutorFiltro executor);

class TF_EntryGrid2 : public C_EntryGrid::TF_EntryGrid {
public:
    explicit TF_EntryGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid2"));
    ~TF_EntryGrid2() override;

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::MenuItem* Permisses1;

    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    // Guarded: a descendant's own query may go before the base's destructor runs.
    QPointer<plat::db::Query> MainTableFiltro;
    QPointer<plat::db::Query> MainTable;

    void SetMaintableFiltro(plat::db::Query* query) { MainTableFiltro = query; }
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    // Filters with the saved criterion and ordering plus the condition, without the dialog.
    void AplicaFiltro(const QString& condicao);
    // Reloads the current record of MainTable from the database by its key column (no write).
    void AtualizaValueFields(const QString& pChaveUnica);
    // Title-click ordering that toggles ascending/descending.
    void OnCliqueTitulo(plat::ui::grid::DataGrid& grid, int column);

    // Handlers; a descendant binding the same event calls these first.
    void FormShow();
    void FormDestroy();
    void FormKeyPress(QChar& key);
    void B_FiltroClick();
    void B_PrintClick();

private:
    void filtra(const PedidoFiltro& pedido, bool guardaCondicao);
};

// Title-click ordering of any query-backed grid, always ascending.
void OrdenaConsultaPorColuna(plat::ui::grid::DataGrid& grid, int column);

// The query's field name as a quoted identifier (inner quotes doubled).
QString CampoEntreAspas(const QString& campo);

} // namespace C_EntryGrid2
