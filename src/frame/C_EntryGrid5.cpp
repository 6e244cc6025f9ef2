/*
 * Builds the list screen on top of the base form's bar: one main query with cached updates, button
 * states that follow its rows, a filter dialog, a listing print and ordering by title click.
 * FormShow opens the criteria query, reads the permissions, then opens the main query, whose hooks
 * call Ativa_Desativa_Botoes after an open, a post or a delete. Saved criteria rows travel between
 * Q_Criterio_Filtro2 and the dialog through CopiaCriterios, and last from one FormShow until
 * FormClose. Title clicks do not sort in memory: they rewrite the ORDER BY of the SQL and run it
 * again.
 */
#include "frame/C_EntryGrid5.h"

#include <memory>
#include <QApplication>
#include <QBoxLayout>
#include <QStringList>
#include "frame/C_Consult_Form5.h"
#include "frame/C_EntryGrid2.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_EntryGrid5 {

using namespace plat::ui;
using plat::db::FieldType;

namespace {

// Drops the last ordering block and what follows, adds the WHERE marker when the SQL has none
// (an existing one stays where it is), then the new ordering; reopens the query.
void ordena(plat::db::Query& query, const QString& linhaOrderBy)
{
    // With the lines "SELECT * FROM T", the ORDER BY marker and "ORDER BY A", bloco becomes 1, the
    // last two lines go, and the WHERE marker, the ORDER BY marker and the new line follow the
    // SELECT. When no marker is found bloco stays -1 and nothing is cut.
    QStringList linhas = query.sql.lines();
    const bool temWhere = query.sql.text().contains(QStringLiteral("/* Clausula WHERE */"));
    int bloco = -1;
    for (int i = int(linhas.size()) - 1; i >= 0 && bloco < 0; --i)
        if (linhas[i].contains(QStringLiteral("/* Clausula ORDER BY */"))) bloco = i;
    if (bloco >= 0) linhas.erase(linhas.begin() + bloco, linhas.end());
    if (!temWhere) linhas << QStringLiteral("/* Clausula WHERE */");
    linhas << QStringLiteral("/* Clausula ORDER BY */") << linhaOrderBy;
    query.close();
    query.sql.assign(linhas);
    query.open();
}

} // namespace

// Fields are paired by position, not by name, so both datasets must list them in the same order.
// The source cursor is left past its last row.
void CopiaCriterios(plat::db::DataSet& target, plat::db::DataSet& source)
{
    // A query's SQL returns no row: reopened, it is empty; a client dataset reopens empty.
    target.close();
    if (dynamic_cast<plat::db::Query*>(&target)) target.open();
    else target.openClientOnly();
    if (!source.active()) return;
    source.checkBrowseMode();
    // The shorter field list sets the limit: with 5 target and 4 source fields, indexes 0 to 3 are
    // copied and the fifth target field gets no value here.
    const int n = std::min(target.fieldCount(), source.fieldCount());
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (int i = 0; i < n; ++i) target.field(i).setValue(source.field(i).value());
        target.post();
    }
}

TF_EntryGrid5::TF_EntryGrid5(QWidget* owner, const QString& name)
    : TF_EntryGrid(owner, name, C_Global_Form::EstiloBarra::Novo, QStringLiteral("Fechar a janela"))
{
    Template_Panel1 = barra();
    Template_Panel1->setObjectName(QStringLiteral("Template_Panel1"));
    // Locate and the main search stand between delete and filter.
    B_Localiza = botao("B_Localiza", QStringLiteral("&Localiza"), QStringLiteral("Localiza um registro"));
    B_Pesquisa_Principal = botao("B_Pesquisa_Principal", QStringLiteral("&Pesquisa"), QString());
    B_Pesquisa_Principal->hide();
    // insertWidget shifts the filter button along, so its index is looked up again for the second
    // insertion. Localiza goes in first and the search after it, which gives the order Localiza,
    // Pesquisa, Filtro.
    if (auto* linha = qobject_cast<QBoxLayout*>(ToolBar1->layout())) {
        linha->removeWidget(B_Localiza);
        linha->removeWidget(B_Pesquisa_Principal);
        linha->insertWidget(linha->indexOf(B_Filtro), B_Localiza);
        linha->insertWidget(linha->indexOf(B_Filtro), B_Pesquisa_Principal);
    }

    MainTable = new plat::db::Query(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->databaseName = QStringLiteral("Data_Base");
    MainTable->cachedUpdates = true;
    UPD_MainTable = new plat::db::UpdateSql(this);
    UPD_MainTable->setObjectName(QStringLiteral("UPD_MainTable"));
    MainTable->setUpdateObject(UPD_MainTable);
    MainTable->afterOpen = [this](plat::db::DataSet&) { Ativa_Desativa_Botoes(); };
    MainTable->afterPost = [this](plat::db::DataSet&) { Ativa_Desativa_Botoes(); };
    MainTable->afterDelete = [this](plat::db::DataSet&) { Ativa_Desativa_Botoes(); };
    DS_MainTable = new plat::db::DataSource(this);
    DS_MainTable->setObjectName(QStringLiteral("DS_MainTable"));
    DS_MainTable->setDataSet(MainTable);

    // The saved criteria live only in the cache: the update statements are comments.
    Q_Criterio_Filtro2 = new plat::db::Query(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    Q_Criterio_Filtro2->databaseName = QStringLiteral("Data_Base");
    // WHERE 1 = 0 yields the five columns without a row. The NULL literals say nothing useful
    // about type or length, so the fields are declared by hand below.
    Q_Criterio_Filtro2->sql.setText(QStringLiteral(
        "SELECT NULL CONECTOR, NULL CAMPO, NULL OPERADOR, NULL VALOR1, NULL VALOR2 FROM DUAL WHERE 1 = 0"));
    Q_Criterio_Filtro2->addField(QStringLiteral("CONECTOR"), FieldType::String, 2);
    Q_Criterio_Filtro2->addField(QStringLiteral("CAMPO"), FieldType::String, 30);
    Q_Criterio_Filtro2->addField(QStringLiteral("OPERADOR"), FieldType::String, 15);
    Q_Criterio_Filtro2->addField(QStringLiteral("VALOR1"), FieldType::String, 40);
    Q_Criterio_Filtro2->addField(QStringLiteral("VALOR2"), FieldType::String, 40);
    Q_Criterio_Filtro2->cachedUpdates = true;
    Upd_Criterio = new plat::db::UpdateSql(this);
    Upd_Criterio->setObjectName(QStringLiteral("Upd_Criterio"));
    Upd_Criterio->insertSql.setText(QStringLiteral("/* inserido para permitir inserir */"));
    Upd_Criterio->modifySql.setText(QStringLiteral("/* inserido para permitir alterar */"));
    Upd_Criterio->deleteSql.setText(QStringLiteral("/* inserido para permitir excluir */"));
    Q_Criterio_Filtro2->setUpdateObject(Upd_Criterio);

    siLang_F_EntryGrid5 = new Translation(this);
    siLang_F_EntryGrid5->setObjectName(QStringLiteral("siLang_F_EntryGrid5"));
    siLang_F_EntryGrid5->setTexts(QStringLiteral("IDS_0"),
                                  {QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report")});

    keyPreview = false;

    events(B_Localiza).onClick = [this](QWidget*) { B_LocalizaClick(); };
    events(B_Filtro).onClick = [this](QWidget*) { B_FiltroClick(); };
    events(B_Print).onClick = [this](QWidget*) { B_PrintClick(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction&) { FormClose(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

TF_EntryGrid5::~TF_EntryGrid5()
{
    // The buttons go before the query: its close must not reach them.
    MainTable->afterOpen = {};
    MainTable->afterPost = {};
    MainTable->afterDelete = {};
    FormDestroy();
}

// Permissions are read before the main query opens, because its afterOpen hook already sets the
// buttons from NO_Insert and NO_Delete. Closing and reopening the criteria query drops rows left
// from an earlier showing.
void TF_EntryGrid5::FormShow()
{
    Q_Criterio_Filtro2->close();
    Q_Criterio_Filtro2->open();
    // Lets Qt handle pending events, such as painting the new window, before the main query below
    // keeps the thread busy.
    QApplication::processEvents();
    lePermissoes();
    MainTable->open();
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormDestroy() { MainTable->close(); }

void TF_EntryGrid5::FormClose() { Q_Criterio_Filtro2->close(); }

void TF_EntryGrid5::FormKeyPress(QChar& key)
{
    using C_Global_Form::AcaoEnter;
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    // Inserting depends on the right alone, since an empty list must still accept its first row.
    B_Novo->setEnabled(!NO_Insert);
    const bool temLinhas = MainTable->active() && !MainTable->isEmpty();
    // Only visible buttons are touched: a descendant that hid one keeps its state.
    if (B_Altera->isVisibleTo(this)) B_Altera->setEnabled(temLinhas);
    if (B_Print->isVisibleTo(this)) B_Print->setEnabled(temLinhas);
    // Without the delete right the button stays disabled, also while a descendant hides it.
    if (NO_Delete) B_Exclui->setEnabled(false);
    else if (B_Exclui->isVisibleTo(this)) B_Exclui->setEnabled(temLinhas);
    // The menu items copy the buttons, so these lines must stay after the button states are
    // settled.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::B_LocalizaClick() { setActiveControl(nullptr); }

void TF_EntryGrid5::B_FiltroClick()
{
    std::unique_ptr<C_FiltroGlobal2::TF_FiltroGlobal2> dialogo(
        createForm<C_FiltroGlobal2::TF_FiltroGlobal2>(this, QStringLiteral("F_FiltroGlobal2")));
    F_FiltroGlobal2 = dialogo.get();
    // Declared after dialogo, limpa is destroyed before it, so F_FiltroGlobal2 is null again
    // before the dialog is deleted, also when an exception leaves this method.
    struct Limpa {
        C_FiltroGlobal2::TF_FiltroGlobal2*& f;
        ~Limpa() { f = nullptr; }
    } limpa{F_FiltroGlobal2};
    // The dialog starts from the criteria kept last time, and they are copied back only after OK,
    // so a cancelled dialog leaves the kept rows as they were.
    CopiaCriterios(*dialogo->Q_Criterio, *Q_Criterio_Filtro2);
    dialogo->Filtro(*MainTable);
    if (dialogo->OK) CopiaCriterios(*Q_Criterio_Filtro2, *dialogo->Q_Criterio);
}

void TF_EntryGrid5::B_PrintClick()
{
    // Always the listing of the grid suite, a data-aware grid included.
    imprimeListagem(siLang_F_EntryGrid5->text(QStringLiteral("IDS_0")) + caption(), true);
}

void TF_EntryGrid5::CliqueTitulo(grid::DataGrid& grid, int column)
{
    HourglassCursor ampulheta;
    QString campo;
    // A column that leads to no query gives null and the click is ignored; otherwise campo holds
    // the field to order by.
    plat::db::Query* query = C_Consult_Form5::ConsultaDoTitulo(grid, column, campo);
    if (!query) return;
    ordena(*query, QStringLiteral("ORDER BY ") + C_EntryGrid2::CampoEntreAspas(campo));
}

void TF_EntryGrid5::CliqueTituloCxGrid(grid::DataGrid& pGrid, int column)
{
    HourglassCursor ampulheta;
    QString campo;
    plat::db::Query* query = C_Consult_Form5::ConsultaDoTitulo(pGrid, column, campo);
    if (!query) return;
    // The sort state at the click decides: ascending turns to DESC, any other state gives ASC.
    const QString direcao =
        pGrid.sortState(column) == grid::SortState::Ascending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    ordena(*query, QStringLiteral("ORDER BY ") + C_EntryGrid2::CampoEntreAspas(campo) + u' ' + direcao);
}

} // namespace C_EntryGrid5
