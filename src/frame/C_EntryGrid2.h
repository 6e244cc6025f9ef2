#pragma once
// The older list screen base: a grid over one main query with new, alter, delete, filter, print
// and exit, the user's insert/update/delete permissions, the free-criterion filter rewriting the
// filter query, a listing print of the grid and ordering by a clicked column title.
#include <functional>
#include <vector>
#include <QPointer>
#include <QString>
#include <QStringList>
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

// The user's permissions on the current screen, as the system package answers them: True
// forbids. Every list and editor reads them on a query of its own, freed in every case.
struct Permissoes {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
Permissoes LePermissoes();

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

// Which grid a listing is printed from.
enum class OrigemListagem { Grid, TableView, BandedView };
// Builds the listing of a grid with the given title and opens it in preview.
using ImpressorListagem = std::function<void(plat::ui::grid::DataGrid& grid, OrigemListagem origem,
                                             const QString& titulo)>;
ImpressorListagem DefineImpressorListagem(ImpressorListagem impressor);
// The installed printer (empty until the listing bases install theirs).
const ImpressorListagem& ImpressorAtual();

// The list screen's menu, F being TF_EntryGrid2 or TF_EntryGrid5: new, modify, delete, filter,
// print and exit, into the members of the same names. The items click their buttons, so that the
// descendant's handlers run. The caller adds its own items and attaches the menu to the form.
template <class F>
void MontaMenuLista(F& f)
{
    f.PopupMenu1 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu1"), &f);
    f.Novo1 = f.PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"));
    f.Altera1 = f.PopupMenu1->addItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"), QStringLiteral("Alt+Enter"));
    f.Exclui1 = f.PopupMenu1->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    f.PopupMenu1->addSeparator();
    f.Filtro1 = f.PopupMenu1->addItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"), QStringLiteral("Ctrl+F"));
    f.Imprime1 = f.PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"));
    f.PopupMenu1->addSeparator();
    f.Sair1 = f.PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Alt+F4"));
    f.Novo1->onClick = [&f](plat::ui::MenuItem&) { f.B_Novo->click(); };
    f.Altera1->onClick = [&f](plat::ui::MenuItem&) { f.B_Altera->click(); };
    f.Exclui1->onClick = [&f](plat::ui::MenuItem&) { f.B_Exclui->click(); };
    f.Filtro1->onClick = [&f](plat::ui::MenuItem&) { f.B_Filtro->click(); };
    f.Imprime1->onClick = [&f](plat::ui::MenuItem&) { f.B_Print->click(); };
    f.Sair1->onClick = [&f](plat::ui::MenuItem&) { f.B_Sair->click(); };
}

class TF_EntryGrid2 : public plat::ui::Form {
public:
    explicit TF_EntryGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid2"));
    ~TF_EntryGrid2() override;

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Novo;
    plat::ui::ToolButton* B_Altera;
    plat::ui::ToolButton* B_Exclui;
    plat::ui::ToolButton* B_Filtro;
    plat::ui::ToolButton* B_Print;
    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Novo1;
    plat::ui::MenuItem* Altera1;
    plat::ui::MenuItem* Exclui1;
    plat::ui::MenuItem* Filtro1;
    plat::ui::MenuItem* Imprime1;
    plat::ui::MenuItem* Sair1;
    plat::ui::MenuItem* Permisses1;

    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Guarded: a descendant's own query or grid may go before the base's destructor runs.
    QPointer<plat::db::Query> MainTableFiltro;
    QPointer<plat::ui::grid::DataGrid> Grid;
    QPointer<plat::ui::grid::DataGrid> cxGridTV;
    QPointer<plat::ui::grid::DataGrid> cxGridBandTV;
    QPointer<plat::db::Query> MainTable;
    QString Log_Kalvo;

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
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormKeyPress(QChar& key);
    void B_NovoClick() {}
    void B_AlteraClick() {}
    void B_ExcluiClick() {}
    void B_SairClick();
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
