#pragma once
// What the search dialogs share: the form's set-up (caption "Pesquisa ", centred, key preview),
// the tool bar with OK, Cancela and the hidden Tabela, the result grid over the dialog's own
// query with its menu, the keys that accept and search, and the modal showing that closes the
// query whatever the outcome.
#include <functional>
#include <QString>
#include "platform/ui/Form.h"

class QVBoxLayout;

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class MenuItem; class PopupMenu; class ToolBar; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace C_PesquisaBase {

// The start of a search dialog: object name, caption "Pesquisa ", centred on the screen, the size
// given and key preview; returns the form's vertical layout, with no margins nor spacing.
QVBoxLayout* IniciaDialogoPesquisa(plat::ui::Form& form, const QString& name, int largura, int altura);

class TF_PesquisaBase : public plat::ui::Form {
public:
    ~TF_PesquisaBase() override;

    plat::ui::grid::DataGrid* DBGrid1;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Pesquisar1;
    plat::ui::MenuItem* OK1;
    plat::ui::MenuItem* Cancela1;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_OK;
    plat::ui::ToolButton* B_Cancela;
    plat::ui::ToolButton* B_Tabela;
    plat::db::Query* Query;
    plat::db::DataSource* DataSource1;

    int ResultField = 1;   // 1-based column Open returns
    bool WordSearch = false;
    plat::ui::Form* TableForm = nullptr;

    void B_OKClick();
    void B_CancelaClick();

protected:
    TF_PesquisaBase(QWidget* owner, const QString& name, int largura, int altura, const QString& captionPesquisar);

    // Puts the dialog's search panel between the tool bar and the grid.
    void colocaPainel(QWidget* painel);
    // Enter in the grid accepts; Enter while the focus is in `origem` (when it is shown) runs
    // `busca`. Elsewhere Enter goes on as usual.
    void defineBuscaComEnter(QWidget* origem, plat::ui::MenuItem* busca);
    // Shows the dialog modally; on OK with a row `aceito` reads what the caller returns. The
    // query is closed afterwards, also on failure.
    void mostraModal(const std::function<void()>& aceito);

private:
    void keyDown(int& key);

    QVBoxLayout* layout_;
    QWidget* origemBusca_ = nullptr;
    plat::ui::MenuItem* busca_ = nullptr;
};

} // namespace C_PesquisaBase
