/*
 * Builds the skeleton of a modal search dialog and turns its ways of accepting or cancelling into
 * one modal result. A derived constructor adds its panel with colocaPainel, names the Enter search
 * with defineBuscaComEnter and gives Pesquisar1 its handler. To run, the dialog opens Query and
 * calls mostraModal, which lets a callback read the current row after OK and closes Query on the
 * way out.
 */
#include "frame/C_PesquisaBase.h"

#include <QApplication>
#include <QTableView>
#include <QVBoxLayout>
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_PesquisaBase {

using namespace plat::ui;

QVBoxLayout* IniciaDialogoPesquisa(Form& form, const QString& name, int largura, int altura)
{
    form.setObjectName(name);
    form.setCaption(QStringLiteral("Pesquisa "));
    form.setPosition(FormPosition::ScreenCenter);
    form.resize(largura, altura);
    form.keyPreview = true;
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// layout_ is set in the initializer list because the body adds widgets to it in order: tool bar
// first, grid last.
TF_PesquisaBase::TF_PesquisaBase(QWidget* owner, const QString& name, int largura, int altura,
                                 const QString& captionPesquisar)
    : Form(owner, name), layout_(IniciaDialogoPesquisa(*this, name, largura, altura))
{

    ToolBar1 = new ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = ToolBar1->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    B_Tabela = ToolBar1->addButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);
    layout_->addWidget(ToolBar1);

    Query = new plat::db::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->databaseName = QStringLiteral("Data_Base");
    DataSource1 = new plat::db::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query);

    DBGrid1 = new grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    DBGrid1->setDataSource(DataSource1);
    layout_->addWidget(DBGrid1, 1);

    PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), captionPesquisar, QStringLiteral("F3"));
    // Enter is the key handler's (OK in the grid): a window-wide shortcut would take it everywhere.
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK\tEnter"));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"));
    PopupMenu1->attachTo(DBGrid1->view());

    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
    // The menu, the double click and Enter go through the buttons, so B_OKClick and B_CancelaClick
    // stay the one place where the result is set.
    OK1->onClick = [this](MenuItem&) { B_OK->click(); };
    Cancela1->onClick = [this](MenuItem&) { B_Cancela->click(); };
    DBGrid1->onDoubleClick = [this](grid::DataGrid&) { B_OK->click(); };
    onKeyDown = [this](Form&, int& key, Qt::KeyboardModifiers) { keyDown(key); };
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

void TF_PesquisaBase::colocaPainel(QWidget* painel)
{
    // Index 0 is the tool bar, so 1 puts the panel right above the grid.
    layout_->insertWidget(1, painel);
    // The grid was made first: made a child again, it follows the panel in the tab order, as
    // it does on the screen.
    DBGrid1->setParent(nullptr);
    DBGrid1->setParent(this);
    layout_->addWidget(DBGrid1, 1);
    // Qt hides a widget whose parent changes, so it has to be shown again.
    DBGrid1->show();
}

void TF_PesquisaBase::defineBuscaComEnter(QWidget* origem, MenuItem* busca)
{
    origemBusca_ = origem;
    busca_ = busca;
}

void TF_PesquisaBase::keyDown(int& key)
{
    // Qt has two codes, one for the main key and one for the keypad's.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    QWidget* f = QApplication::focusWidget();
    if (!f) return;
    if (f == DBGrid1 || DBGrid1->isAncestorOf(f)) {
        // Zero marks the key as handled, so that Enter does not go on to the focused control.
        key = 0;
        B_OK->click();
    } else if (origemBusca_ && busca_ && origemBusca_->isVisible() &&
               (f == origemBusca_ || origemBusca_->isAncestorOf(f))) {
        key = 0;
        busca_->click();
    }
}

void TF_PesquisaBase::B_OKClick() { setModalResult(Result::Ok); }
void TF_PesquisaBase::B_CancelaClick() { setModalResult(Result::Cancel); }

void TF_PesquisaBase::mostraModal(const std::function<void()>& aceito)
{
    try {
        // OK over an empty or closed query skips aceito, so it ends like Cancel. aceito has to run
        // before the close, since it reads the current row.
        if (showModal() == Result::Ok && Query->active() && !Query->isEmpty()) aceito();
    } catch (...) {
        // A failure in the showing or in aceito also closes the query, then goes on to the caller
        // unchanged.
        Query->close();
        throw;
    }
    Query->close();
}

} // namespace C_PesquisaBase
