#pragma once
// What the two list screen bases share: the tool bar with new, alter, delete, filter, print and
// exit, the popup menu whose items click those buttons, the user's permissions, the grids a
// listing is printed from and the audit buffer.
#include <functional>
#include <QPointer>
#include <QString>
#include <QStringList>
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::db { class DataSet; class DataSource; class Query; }

namespace C_EntryGrid {

// A screen's query named after its component, holding its SQL lines; and the data source of a
// dataset, named the same way.
plat::db::Query* NovaQuery(QObject* dono, const char* nome, const QStringList& sql);
plat::db::DataSource* NovaFonte(QObject* dono, const char* nome, plat::db::DataSet* dados);

// The user's permissions on the current screen, as the system package answers them: True
// forbids. Every list and editor reads them on a query of its own, freed in every case.
struct Permissoes {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};
Permissoes LePermissoes();

// Which grid a listing is printed from.
enum class OrigemListagem { Grid, TableView, BandedView };
// Builds the listing of a grid with the given title and opens it in preview.
using ImpressorListagem = std::function<void(plat::ui::grid::DataGrid& grid, OrigemListagem origem,
                                             const QString& titulo)>;
ImpressorListagem DefineImpressorListagem(ImpressorListagem impressor);
// The installed printer (empty until the listing bases install theirs).
const ImpressorListagem& ImpressorAtual();

// One column of a screen's grid, as screens declare them in tables.
struct ColunaGrade {
    const char* caption;
    const char* campo;
    int largura = 0;               // pixels; 0: from the field
    const char* formato = "";      // mask of the footer summary
    plat::ui::grid::Summary rodape = plat::ui::grid::Summary::None;
    plat::ui::grid::SortState ordem = plat::ui::grid::SortState::None;   // initial sort
    bool visivel = true;
};
// Appends the columns, read-only, in the order of the table.
template <size_t N>
void DeclaraColunas(plat::ui::grid::DataGrid& grade, const ColunaGrade (&colunas)[N])
{
    for (const ColunaGrade& c : colunas) {
        plat::ui::grid::Column k;
        k.caption = QString::fromUtf8(c.caption);
        k.fieldName = QString::fromUtf8(c.campo);
        k.width = c.largura;
        k.footer = c.rodape;
        k.footerFormat = QString::fromUtf8(c.formato);
        k.sort = c.ordem;
        k.visible = c.visivel;
        k.readOnly = true;
        grade.addColumn(k);
    }
}

// The common base of TF_EntryGrid2 and TF_EntryGrid5.
class TF_EntryGrid : public plat::ui::Form {
public:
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

    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Guarded: a descendant's own grid may go before the base's destructor runs.
    QPointer<plat::ui::grid::DataGrid> Grid;
    QPointer<plat::ui::grid::DataGrid> cxGridTV;
    QPointer<plat::ui::grid::DataGrid> cxGridBandTV;
    QString Log_Kalvo;

    // Handlers; a descendant binding the same event calls these first.
    void FormCreate();
    void B_NovoClick() {}
    void B_AlteraClick() {}
    void B_ExcluiClick() {}
    void B_SairClick();

protected:
    TF_EntryGrid(QWidget* owner, const QString& name, C_Global_Form::EstiloBarra estilo, const QString& hintSair);

    plat::ui::Panel* barra() const { return barra_; }
    plat::ui::ToolButton* botao(const char* nome, const QString& caption, const QString& hint);
    void lePermissoes();
    // The listing of the first of Grid, cxGridTV and cxGridBandTV that is set; nothing without
    // one. sempreSuite: a data-aware grid is printed as a view of the grid suite too.
    void imprimeListagem(const QString& titulo, bool sempreSuite);

private:
    plat::ui::Panel* barra_;
    C_Global_Form::EstiloBarra estilo_;
};

} // namespace C_EntryGrid
