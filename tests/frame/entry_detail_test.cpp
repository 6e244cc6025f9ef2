// The list screen bases and the record editors over a small register table: permissions, the
// save and delete transaction protocol with the owner's OnCommit, the close question, the
// read-only lock, title-click ordering, the filter, the one-row refresh and the listing print.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>
#include <gtest/gtest.h>
#include <QApplication>
#include <QBoxLayout>
#include <QTableView>
#include "tests/support/LibraryTestSupport.h"
#include "frame/C_DetailGrid2.h"
#include "frame/C_DetailGrid5.h"
#include "frame/C_EntryGrid2.h"
#include "frame/C_EntryGrid5.h"
#include "frame/C_FiltroGlobal.h"
#include "frame/C_FiltroGlobal2.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace erpdb { void registerPermissionsRoutines(); }

using namespace plat::ui;
using plat::db::DataSetState;
using plat::db::Query;

namespace {

// The permission functions exist before any connection is made.
const bool permissoesRegistradas = (erpdb::registerPermissionsRoutines(), true);

// What the owner's OnCommit saw.
struct Commits {
    // One entry per call with the argument received: false for a save, true for a delete.
    std::vector<bool> excluindo;
    // Same index as excluindo: whether the owner's database had a transaction open during that
    // call.
    std::vector<bool> emTransacao;
    // Makes the next calls throw until it is cleared.
    bool falha = false;
};
// Global because onCommitDeTeste is a free function with no fixture to reach. EntryDetail resets
// it before and after each test.
Commits commits;
// Set by tabelaDono and cleared by the fixture's destructor. While it is null, a call is recorded
// as outside a transaction.
plat::db::Database* bancoDoTeste = nullptr;

void onCommitDeTeste(bool excluindo)
{
    // Both facts are recorded before the possible throw, so refused calls count as well.
    commits.excluindo.push_back(excluindo);
    commits.emTransacao.push_back(bancoDoTeste && bancoDoTeste->inTransaction());
    if (commits.falha) throw std::runtime_error("OnCommit recusou");
}

class EntryDetail : public librarytest::LibraryTest {
protected:
    // The hand-over comes first, then the table with its three known rows, and the error capture
    // last. Tests count on the codes 1 to 3, whose names sort in the same order as the codes.
    EntryDetail()
    {
        EXPECT_TRUE(permissoesRegistradas);
        sync();
        host->execute("CREATE TABLE KALVO.TESTE_CADASTRO (CODIGO NUMBER(6) PRIMARY KEY, NOME VARCHAR2(40))");
        host->execute("INSERT INTO KALVO.TESTE_CADASTRO (CODIGO, NOME) VALUES (1, 'ALFA')");
        host->execute("INSERT INTO KALVO.TESTE_CADASTRO (CODIGO, NOME) VALUES (2, 'BETA')");
        host->execute("INSERT INTO KALVO.TESTE_CADASTRO (CODIGO, NOME) VALUES (3, 'GAMA')");
        // The permission row is looked up by user, so the tests need the name that the session
        // itself reports.
        usuario = QString::fromStdString(host->scalar("SELECT KALVO.PKG_KALVO.GET_USUARIO FROM DUAL").asText());
        commits = {};
        // After the hand-over, which installs the error dialog.
        capturaErros.emplace([this](const std::exception& e, QObject*) { erros << errorText(e); });
    }
    // Puts back the process-wide state that a test may have changed, so the next test starts from
    // the same point.
    ~EntryDetail() override
    {
        U_KALVO::ExisteTelaLista = existiaTelaLista;
        bancoDoTeste = nullptr;
        commits = {};
    }

    // Each argument is a denial: 1 takes the right away and 0 leaves it. It adds a row and
    // replaces none, so a test calls it at most once before deleting the row.
    void permissoes(int noInsert, int noUpdate, int noDelete)
    {
        host->execute("INSERT INTO KALVO.USUARIO_PERMISSAO_TELA (USUARIO, NO_INSERT, NO_UPDATE, NO_DELETE) "
                      "VALUES (:u, :i, :a, :e)",
                      {engine::Value(usuario.toStdString()), engine::Value(std::int64_t(noInsert)),
                       engine::Value(std::int64_t(noUpdate)), engine::Value(std::int64_t(noDelete))});
    }

    // The owner's query: cached updates written by statements keyed by the old key.
    std::unique_ptr<Query> tabelaDono()
    {
        auto q = std::make_unique<Query>();
        q->setObjectName("Q_Dono");
        q->sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO ORDER BY CODIGO");
        // Edits stay in the query's cache until a save applies them through the update object,
        // which is what lets a test tell "cached" from "written".
        q->cachedUpdates = true;
        upd = std::make_unique<plat::db::UpdateSql>();
        upd->insertSql.setText("INSERT INTO KALVO.TESTE_CADASTRO (CODIGO, NOME) VALUES (:CODIGO, :NOME)");
        // OLD_CODIGO is the key as it was before the edit, so a record whose CODIGO itself changed
        // is still found.
        upd->modifySql.setText("UPDATE KALVO.TESTE_CADASTRO SET CODIGO = :CODIGO, NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
        upd->deleteSql.setText("DELETE FROM KALVO.TESTE_CADASTRO WHERE CODIGO = :OLD_CODIGO");
        // The query gets only a raw pointer; the fixture's upd owns the object and has to outlive
        // the query.
        q->setUpdateObject(upd.get());
        q->open();
        // From here onCommitDeTeste can ask the right database about its transaction.
        bancoDoTeste = q->database();
        return q;
    }

    // Asks the table through the host connection and not through the query, so an edit that is
    // only cached doesn't show. A deleted row comes back as "<nenhum>", and so would a null NOME.
    std::string nomeNoBanco(int codigo)
    {
        engine::Value v = host->scalar("SELECT NOME FROM KALVO.TESTE_CADASTRO WHERE CODIGO = :c",
                                       {engine::Value(std::int64_t(codigo))});
        return v.isNull() ? std::string("<nenhum>") : v.asText();
    }
    long long linhasNoBanco() { return host->scalar("SELECT COUNT(*) FROM KALVO.TESTE_CADASTRO").asInteger(); }

    QString usuario;
    // A member initializer runs before the constructor body, so this holds the flag as it was
    // before the test created any list.
    bool existiaTelaLista = U_KALVO::ExisteTelaLista;
    std::unique_ptr<plat::db::UpdateSql> upd;
    // Declared before capturaErros, so the list still exists when the handler that writes to it is
    // removed.
    QStringList erros;
    // Optional so that it can be installed late, once sync() has put its own handler in place.
    std::optional<ScopedExceptionHandler> capturaErros;
};

// ---- permissions on the list screens ----

struct CasoPermissao {
    // The same meaning as in permissoes: 1 denies.
    int noInsert, noUpdate, noDelete;
    bool semLinha;   // no row for the user at all
};

class PermissoesLista : public EntryDetail, public ::testing::WithParamInterface<CasoPermissao> {};

// In the older list each button follows its own right. Without the update right the alter button
// stays enabled and only changes its caption to "&Visualiza", because the record may still be
// opened for reading.
TEST_P(PermissoesLista, OlderListEnablesButtonsAndCaptionsAlterAsView)
{
    const CasoPermissao c = GetParam();
    if (!c.semLinha) permissoes(c.noInsert, c.noUpdate, c.noDelete);
    Query tabela;
    tabela.sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");
    // Lowered by hand so that the next check proves that creating the list raises it.
    U_KALVO::ExisteTelaLista = false;
    std::unique_ptr<C_EntryGrid2::TF_EntryGrid2> lista(createForm<C_EntryGrid2::TF_EntryGrid2>(nullptr, "F_Lista"));
    EXPECT_TRUE(U_KALVO::ExisteTelaLista);
    // The older base works on a query given from outside, set before showing, because showing is
    // what opens it. The query is declared before the list and so outlives it.
    lista->MainTable = &tabela;
    ASSERT_TRUE(showAndActivate(lista.get()));
    EXPECT_TRUE(tabela.active());
    EXPECT_EQ(lista->MainTableFiltro, &tabela);
    EXPECT_EQ(lista->NO_Insert, c.noInsert == 1);
    EXPECT_EQ(lista->B_Novo->isEnabled(), c.noInsert != 1);
    EXPECT_EQ(lista->Novo1->isEnabled(), c.noInsert != 1);
    EXPECT_EQ(lista->B_Altera->text(), c.noUpdate == 1 ? "&Visualiza" : "&Altera");
    EXPECT_TRUE(lista->B_Altera->isEnabled()) << "a user without update rights still opens the record";
    EXPECT_EQ(lista->B_Exclui->isEnabled(), c.noDelete != 1);
    EXPECT_EQ(lista->Exclui1->isEnabled(), c.noDelete != 1);
    EXPECT_FALSE(lista->B_Print->isEnabled());
    lista->hide();
}

TEST_P(PermissoesLista, NewerListEnablesByRowsAndDeleteRight)
{
    const CasoPermissao c = GetParam();
    if (!c.semLinha) permissoes(c.noInsert, c.noUpdate, c.noDelete);
    // Four lists per permission case: with and without rows, each with delete visible and hidden.
    for (bool vazia : {false, true}) for (bool excluiOculto : {false, true}) {
        std::unique_ptr<C_EntryGrid5::TF_EntryGrid5> lista(createForm<C_EntryGrid5::TF_EntryGrid5>(nullptr, "F_Lista5"));
        lista->MainTable->sql.setText(QString("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO") +
                                      (vazia ? " WHERE 1 = 0" : ""));
        // A descendant that hides delete leaves its state alone, but not against the right.
        if (excluiOculto) lista->B_Exclui->hide();
        ASSERT_TRUE(showAndActivate(lista.get()));
        SCOPED_TRACE(std::string(vazia ? "empty list" : "list with rows") + (excluiOculto ? ", delete hidden" : ""));
        EXPECT_EQ(lista->B_Novo->isEnabled(), c.noInsert != 1);
        EXPECT_EQ(lista->B_Altera->isEnabled(), !vazia);
        EXPECT_EQ(lista->B_Print->isEnabled(), !vazia);
        // A visible delete button needs rows and the right. A hidden one keeps its enabled state
        // even when the list is empty, but the denied right still disables it: empty, hidden and
        // noDelete 0 gives enabled, while noDelete 1 gives disabled.
        EXPECT_EQ(lista->B_Exclui->isEnabled(), (!vazia || excluiOculto) && c.noDelete != 1);
        // The menu items must agree with their buttons, or a shortcut would offer what the button
        // refuses.
        EXPECT_EQ(lista->Exclui1->isEnabled(), lista->B_Exclui->isEnabled());
        EXPECT_EQ(lista->Imprime1->isEnabled(), lista->B_Print->isEnabled());
        EXPECT_EQ(lista->B_Altera->text(), "&Altera") << "the newer base keeps its caption";
        lista->hide();
    }
}

// The first two cases must behave alike: no row for the user means the same as a row that denies
// nothing. Then each denial is tried alone, so a mix-up of two rights shows, and finally all three
// together.
INSTANTIATE_TEST_SUITE_P(Casos, PermissoesLista,
                         ::testing::Values(CasoPermissao{0, 0, 0, true}, CasoPermissao{0, 0, 0, false},
                                           CasoPermissao{1, 0, 0, false}, CasoPermissao{0, 1, 0, false},
                                           CasoPermissao{0, 0, 1, false}, CasoPermissao{1, 1, 1, false}));

// The list menu's shortcuts click the buttons, so that a descendant's handlers run.
TEST_F(EntryDetail, ListMenuShortcutsClickTheButtonsOnBothBases)
{
    Query tabela;
    tabela.sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");
    std::unique_ptr<C_EntryGrid2::TF_EntryGrid2> lista2(createForm<C_EntryGrid2::TF_EntryGrid2>(nullptr, "F_Lista"));
    lista2->MainTable = &tabela;
    std::unique_ptr<C_EntryGrid5::TF_EntryGrid5> lista5(createForm<C_EntryGrid5::TF_EntryGrid5>(nullptr, "F_Lista5"));
    lista5->MainTable->sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");
    struct Caso {
        int tecla;
        Qt::KeyboardModifiers mods;
        const char* botao;
    };
    // Each shortcut with the button that it must click; both bases share this table.
    const Caso casos[] = {{Qt::Key_Insert, Qt::NoModifier, "B_Novo"},   {Qt::Key_Return, Qt::AltModifier, "B_Altera"},
                          {Qt::Key_Delete, Qt::ControlModifier, "B_Exclui"}, {Qt::Key_F, Qt::ControlModifier, "B_Filtro"},
                          {Qt::Key_P, Qt::ControlModifier, "B_Print"},  {Qt::Key_F4, Qt::AltModifier, "B_Sair"}};
    for (C_EntryGrid::TF_EntryGrid* lista : {static_cast<C_EntryGrid::TF_EntryGrid*>(lista2.get()),
                                             static_cast<C_EntryGrid::TF_EntryGrid*>(lista5.get())}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        // Gives the keys a focused control outside the toolbar and the menu, so the shortcuts have
        // to work from anywhere in the form.
        auto* campo = new Edit(lista);
        campo->setObjectName("E_Campo");
        C_Global_Form::LayoutTela(*lista)->addWidget(campo);
        ASSERT_TRUE(showAndActivate(lista));
        std::vector<std::string> cliques;
        for (ToolButton* b : {lista->B_Novo, lista->B_Altera, lista->B_Exclui, lista->B_Filtro, lista->B_Print, lista->B_Sair}) {
            // Permissions and rows may have disabled some of them; the older list, for one, shows
            // with B_Print disabled. Here only the link from key to button is tested.
            b->setEnabled(true);
            // Replaces the real action with a record of the click, so no editor, filter or print
            // starts and B_Sair leaves the list open for the next key.
            events(b).onClick = [&cliques, b](QWidget*) { cliques.push_back(b->objectName().toStdString()); };
        }
        for (MenuItem* m : {lista->Novo1, lista->Altera1, lista->Exclui1, lista->Filtro1, lista->Imprime1, lista->Sair1})
            m->setEnabled(true);
        for (const Caso& c : casos) {
            cliques.clear();
            pressKey(campo, c.tecla, c.mods);
            // Compares the whole list, so a key that clicked twice or reached a second button
            // fails too.
            EXPECT_EQ(cliques, std::vector<std::string>{c.botao});
        }
        lista->hide();
    }
}

// ---- the record editors, both bases ----

// A descendant editor: an edit on NOME, a detail grid and a button of its own.
template <class Base>
struct Editor : Base {
    Editor() : Base(nullptr, "F_Editor")
    {
        ds = new plat::db::DataSource(this);
        edNome = new DbEdit(this);
        edNome->setObjectName("E_Nome");
        edNome->setDataSource(ds);
        edNome->setDataField("NOME");
        C_Global_Form::LayoutTela(*this)->addWidget(edNome);
        grade = new grid::DataGrid(this);
        grade->setObjectName("G_Itens");
        C_Global_Form::LayoutTela(*this)->addWidget(grade);
        // A button that the base knows nothing about, used to see whether the read-only lock gives
        // back a descendant's own state.
        B_Extra = C_Global_Form::AdicionaBotao(*this->ToolBar1, C_Global_Form::EstiloBarra::Novo, "B_Extra", "E&xtra");
        events(edNome).onExit = [this](QWidget*) { ++saidas; };
    }
    // Links the bound edit to the owner's query, which the editor uses but doesn't own.
    void liga(Query& q) { ds->setDataSet(&q); }
    plat::db::DataSource* ds;
    DbEdit* edNome;
    grid::DataGrid* grade;
    ToolButton* B_Extra;
    int saidas = 0;
};

// The two overloads give the typed tests one call for both bases. The newer one asks the question
// (true), so its third argument, the answer to use without a question, plays no part.
void exclui(C_DetailGrid2::TF_DetailGrid2& f, Query& q) { f.ExcluiRegistro(q); }
void exclui(C_DetailGrid5::TF_DetailGrid5& f, Query& q) { f.ExcluiRegistro(q, true, 0); }

template <class Base>
class Editores : public EntryDetail {
protected:
    // The query is declared before the editor, so it is open by the time liga connects the two.
    Editores() : tabela(tabelaDono()), editor(createForm<Editor<Base>>())
    {
        editor->liga(*tabela);
        editor->OnCommit = onCommitDeTeste;
    }
    // Destroys the editor while the query that its data source points to is still alive.
    ~Editores() override { editor.reset(); }

    // Clicks a button of the editor the way the user does.
    static void clica(ToolButton* b) { b->click(); }

    std::unique_ptr<Query> tabela;
    std::unique_ptr<Editor<Base>> editor;
};

using Bases = ::testing::Types<C_DetailGrid2::TF_DetailGrid2, C_DetailGrid5::TF_DetailGrid5>;
// Each TYPED_TEST below runs once per base, so an expectation there is a rule that both must keep;
// the differences have tests of their own.
TYPED_TEST_SUITE(Editores, Bases);

// The successful path: the focused edit's text goes to the field, the cache is applied, OnCommit
// runs while the transaction is open, and then comes the commit. Afterwards neither cached changes
// nor a transaction may remain.
TYPED_TEST(Editores, SaveRunsOnCommitInsideTheTransactionAndCommits)
{
    auto& ed = *this->editor;
    this->tabela->locate("CODIGO", plat::Variant(2));
    // AlteraRegistro blocks while the editor is up, so what the user does is registered beforehand
    // and runs inside that call.
    this->modal->then([&](Form&) {
        EXPECT_EQ(this->tabela->state(), DataSetState::Edit);
        // Typed into the focused edit: the save writes it into the field first.
        ed.setActiveControl(ed.edNome);
        ed.edNome->setText("BETA NOVA");
        // Qt's setText does not emit textEdited, so the signal is sent by hand to make the change
        // count as typing.
        emit ed.edNome->textEdited("BETA NOVA");
        this->clica(ed.B_Grava);
    });
    ed.AlteraRegistro(*this->tabela);
    EXPECT_TRUE(this->erros.isEmpty()) << this->erros.join("; ").toStdString();
    EXPECT_EQ(this->nomeNoBanco(2), "BETA NOVA");
    // At least one, because the exit may also run again as the editor closes.
    EXPECT_GE(ed.saidas, 1) << "the edit's exit handler ran";
    EXPECT_EQ(commits.excluindo, std::vector<bool>{false});
    EXPECT_EQ(commits.emTransacao, std::vector<bool>{true});
    EXPECT_FALSE(this->tabela->updatesPending());
    EXPECT_FALSE(this->tabela->database()->inTransaction());
    EXPECT_EQ(this->tabela->state(), DataSetState::Browse);
}

// With a transaction already open, the save must use it and not start a second one. Its commit
// then ends the caller's transaction as well, so a caller can't roll back afterwards.
TYPED_TEST(Editores, SaveInsideACallersTransactionCommitsItWithoutStartingAnother)
{
    auto& ed = *this->editor;
    plat::db::Database& db = *this->tabela->database();
    db.startTransaction();
    this->modal->then([&](Form&) {
        this->tabela->field("CODIGO").setAsInteger(9);
        this->tabela->field("NOME").setAsString("NOVO");
        this->clica(ed.B_Grava);
    });
    ed.NovoRegistro(*this->tabela);
    EXPECT_TRUE(this->erros.isEmpty()) << this->erros.join("; ").toStdString();
    EXPECT_FALSE(db.inTransaction()) << "the caller's transaction is committed too";
    EXPECT_EQ(this->nomeNoBanco(9), "NOVO");
    EXPECT_EQ(commits.emTransacao, std::vector<bool>{true});
}

// The save fails after the update was applied, when OnCommit throws. The database goes back, but
// the record stays in edit with its cached change, so the user can correct the cause and save
// again without retyping.
TYPED_TEST(Editores, FailingOnCommitRollsBackKeepsTheEditAndTheCache)
{
    auto& ed = *this->editor;
    this->tabela->locate("CODIGO", plat::Variant(1));
    commits.falha = true;
    this->modal->then([&](Form& f) {
        this->tabela->field("NOME").setAsString("ALFA ALTERADA");
        this->clica(ed.B_Grava);
        // The error arrives at the exception handler because it is thrown from a button click, not
        // from a call made by the test.
        ASSERT_EQ(this->erros.size(), 1);
        EXPECT_TRUE(this->erros[0].contains("OnCommit recusou")) << this->erros[0].toStdString();
        EXPECT_TRUE(f.isVisible()) << "the editor stays open";
        EXPECT_FALSE(this->tabela->database()->inTransaction());
        EXPECT_EQ(this->nomeNoBanco(1), "ALFA") << "the applied update was rolled back";
        EXPECT_EQ(this->tabela->state(), DataSetState::Edit);
        EXPECT_TRUE(this->tabela->updatesPending());
        EXPECT_EQ(this->tabela->field("NOME").asString(), "ALFA ALTERADA");
        // Nothing was lost: the next save applies the same change.
        commits.falha = false;
        this->clica(ed.B_Grava);
    });
    ed.AlteraRegistro(*this->tabela);
    EXPECT_EQ(this->nomeNoBanco(1), "ALFA ALTERADA");
    EXPECT_FALSE(this->tabela->updatesPending());
    // Two calls, the refused one and the repeated one; neither was a delete.
    EXPECT_EQ(commits.excluindo, (std::vector<bool>{false, false}));
}

// B_Novo on a changed record is a save followed by an insert. If the save fails, the insert must
// not happen, or the user would be moved off the unsaved record.
TYPED_TEST(Editores, NewSavesFirstAndInsertsNothingWhenTheSaveFails)
{
    auto& ed = *this->editor;
    this->tabela->locate("CODIGO", plat::Variant(3));
    this->modal->then([&](Form&) {
        this->tabela->field("NOME").setAsString("GAMA 2");
        commits.falha = true;
        // Taken before the click, so a row appended despite the failure would show as one more.
        const int antes = this->tabela->recordCount();
        this->clica(ed.B_Novo);
        EXPECT_EQ(this->erros.size(), 1);
        EXPECT_EQ(this->tabela->recordCount(), antes);
        EXPECT_EQ(this->tabela->state(), DataSetState::Edit);
        EXPECT_EQ(this->tabela->field("CODIGO").asInteger(), 3) << "still on the record being saved";
        commits.falha = false;
        this->clica(ed.B_Novo);
        EXPECT_EQ(this->tabela->state(), DataSetState::Insert) << "saved, then a new record";
        // No answer is prepared for the dialogs: leaving an untouched new record must ask nothing.
        this->clica(ed.B_Sair);
    });
    ed.AlteraRegistro(*this->tabela);
    EXPECT_EQ(this->nomeNoBanco(3), "GAMA 2");
    EXPECT_EQ(this->tabela->state(), DataSetState::Browse) << "the empty new record is cancelled";
    EXPECT_EQ(this->linhasNoBanco(), 3);
}

// Runs the delete twice on the same record, first refused and then confirmed. The refusal leaves
// commits empty, so the later single entry belongs to the second call.
TYPED_TEST(Editores, DeleteRunsOnCommitTrueInsideTheTransaction)
{
    auto& ed = *this->editor;
    this->tabela->locate("CODIGO", plat::Variant(2));
    // The answer is queued before the call, since the question appears inside it.
    this->dialogs->answer(Result::No, "Deseja excluir registro?");
    exclui(ed, *this->tabela);
    EXPECT_EQ(this->linhasNoBanco(), 3) << "answered No: nothing";
    EXPECT_TRUE(commits.excluindo.empty());

    this->dialogs->answer(Result::Yes, "Deseja excluir registro?");
    exclui(ed, *this->tabela);
    EXPECT_EQ(this->nomeNoBanco(2), "<nenhum>");
    EXPECT_EQ(commits.excluindo, std::vector<bool>{true});
    EXPECT_EQ(commits.emTransacao, std::vector<bool>{true});
    EXPECT_FALSE(this->tabela->updatesPending());
    EXPECT_EQ(this->tabela->recordCount(), 2);
}

// Unlike a failed save, a failed delete gives up its cached change: keeping it would hide a row
// that still exists in the table. The error goes straight to the caller, because no button click
// stands between them.
TYPED_TEST(Editores, FailingDeleteRollsBackAndCancelsTheCache)
{
    auto& ed = *this->editor;
    this->tabela->locate("CODIGO", plat::Variant(1));
    commits.falha = true;
    this->dialogs->answer(Result::Yes, "Deseja excluir registro?");
    EXPECT_THROW(exclui(ed, *this->tabela), std::runtime_error);
    EXPECT_EQ(this->nomeNoBanco(1), "ALFA");
    EXPECT_FALSE(this->tabela->database()->inTransaction());
    EXPECT_FALSE(this->tabela->updatesPending());
    EXPECT_EQ(this->tabela->recordCount(), 3) << "the deleted row is back";
}

// The close question with pending changes, per answer.
struct CasoFechar {
    int resposta;
    const char* noBanco;       // NOME of record 1 afterwards
    // True only for Cancel, which must leave both the editor and the edit as they were.
    bool ficaAberto;
};

// Yes saves and closes, No drops the change and closes, Cancel does neither. The three cases run
// on the same record and the same editor.
TYPED_TEST(Editores, ClosingWithChangesAsksYesNoCancel)
{
    const CasoFechar casos[] = {{Result::Yes, "ALFA SIM", false}, {Result::No, "ALFA", false}, {Result::Cancel, "ALFA", true}};
    for (const CasoFechar& c : casos) {
        SCOPED_TRACE(c.resposta);
        this->tabela->locate("CODIGO", plat::Variant(1));
        auto& ed = *this->editor;
        this->modal->then([&](Form& f) {
            this->tabela->field("NOME").setAsString("ALFA SIM");
            this->dialogs->answer(c.resposta, "Dados alterados. Deseja gravar o registro?");
            this->clica(ed.B_Sair);
            EXPECT_EQ(f.isVisible(), c.ficaAberto);
            // After Cancel the modal call is still running, so the edit is checked and then
            // discarded with No to let AlteraRegistro return.
            if (c.ficaAberto) {
                EXPECT_EQ(this->tabela->state(), DataSetState::Edit);
                EXPECT_EQ(this->tabela->field("NOME").asString(), "ALFA SIM") << "the edit is intact";
                this->dialogs->answer(Result::No, "Dados alterados");
                this->clica(ed.B_Sair);
            }
        });
        ed.AlteraRegistro(*this->tabela);
        EXPECT_EQ(this->nomeNoBanco(1), c.noBanco);
        EXPECT_FALSE(this->tabela->updatesPending()) << "No discards every cached change";
        EXPECT_EQ(this->tabela->field("NOME").asString(), QString::fromLatin1(c.noBanco));
        // Only Yes has written to the table. The name is put back and the query reopened because
        // the next cases expect to start from ALFA.
        if (c.resposta == Result::Yes) {
            this->host->execute("UPDATE KALVO.TESTE_CADASTRO SET NOME = 'ALFA' WHERE CODIGO = 1");
            this->tabela->close();
            this->tabela->open();
        }
    }
}

// Three entries into one editor: locked, locked again, then a new record with the rights back. The
// lock has to remember each control's state from before the first entry and return it only at the
// third.
TYPED_TEST(Editores, WithoutUpdateRightsOpensLockedUntilTheNextNewRecord)
{
    auto& ed = *this->editor;
    // Disabled by the descendant and not by the lock, so unlocking must not enable it.
    ed.B_Extra->setEnabled(false);   // a descendant's own state survives the lock
    this->permissoes(0, 1, 0);
    this->tabela->locate("CODIGO", plat::Variant(1));
    this->modal->then([&](Form&) {
        EXPECT_FALSE(ed.B_Novo->isEnabled());
        EXPECT_FALSE(ed.B_Grava->isEnabled());
        EXPECT_FALSE(ed.Novo1->isEnabled());
        EXPECT_FALSE(ed.Grava1->isEnabled());
        EXPECT_FALSE(ed.Adiciona1->isEnabled());
        EXPECT_TRUE(ed.B_Sair->isEnabled());
        EXPECT_TRUE(ed.Sair1->isEnabled());
        EXPECT_TRUE(ed.grade->isReadOnly());
        // No question on close, whatever changed.
        this->tabela->field("NOME").setAsString("MUDOU");
        this->clica(ed.B_Sair);
    });
    ed.AlteraRegistro(*this->tabela);
    EXPECT_EQ(this->nomeNoBanco(1), "ALFA");
    EXPECT_EQ(this->tabela->state(), DataSetState::Browse);
    // Still filled after closing: the remembered states are kept for the next unlocked entry and
    // not released with the dialog.
    EXPECT_GT(ed.SavedObjectsCount, 1);

    // A second locked entry must not save the locked states as the ones to return to.
    this->modal->then([&](Form&) {
        EXPECT_FALSE(ed.SaveObjectsNow) << "locked again on activation";
        EXPECT_FALSE(ed.B_Grava->isEnabled());
        this->clica(ed.B_Sair);
    });
    ed.AlteraRegistro(*this->tabela);

    // With no row the user has all rights again, so the next entry finds no reason to lock.
    this->host->execute("DELETE FROM KALVO.USUARIO_PERMISSAO_TELA");
    this->modal->then([&](Form&) {
        EXPECT_TRUE(ed.B_Novo->isEnabled());
        EXPECT_TRUE(ed.B_Grava->isEnabled());
        EXPECT_TRUE(ed.Grava1->isEnabled());
        EXPECT_FALSE(ed.B_Extra->isEnabled());
        EXPECT_FALSE(ed.grade->isReadOnly());
        this->clica(ed.B_Sair);
    });
    ed.NovoRegistro(*this->tabela);
    // The remembered states were used up; a later lock records fresh ones.
    EXPECT_EQ(ed.SavedObjectsCount, 0);
    EXPECT_EQ(this->linhasNoBanco(), 3);
}

// The consultation lock lasts only while the editor is shown, unlike the one for denied rights:
// both buttons and menu items are enabled again once ConsultaRegistro returns.
TYPED_TEST(Editores, ConsultationDisablesSaveAndNewWhileShown)
{
    auto& ed = *this->editor;
    this->modal->then([&](Form&) {
        EXPECT_FALSE(ed.B_Grava->isEnabled());
        EXPECT_FALSE(ed.B_Novo->isEnabled());
        EXPECT_FALSE(ed.Grava1->isEnabled());
        EXPECT_FALSE(ed.Novo1->isEnabled());
        // The record is shown without being put into edit, so closing has nothing to ask about.
        EXPECT_EQ(this->tabela->state(), DataSetState::Browse);
        this->clica(ed.B_Sair);
    });
    ed.ConsultaRegistro(*this->tabela);
    EXPECT_TRUE(ed.B_Grava->isEnabled());
    EXPECT_TRUE(ed.Novo1->isEnabled());
}

// The form's menu acts window-wide; the detail-grid menu only inside the grid linked to it,
// where its keys come before the form's (Ins adds to the grid instead of a new record).
TYPED_TEST(Editores, DetailGridMenuKeysActOnlyInsideTheLinkedGrid)
{
    auto& ed = *this->editor;
    // Ties the detail menu to this grid; without the link its keys would have no place to act.
    ed.AnexaMenuGrade(ed.grade);
    std::vector<std::string> cliques;
    for (MenuItem* m : {ed.Adiciona1, ed.Modifica1, ed.Exclui1})
        m->onClick = [&cliques](MenuItem& item) { cliques.push_back(item.objectName().toStdString()); };
    events(ed.B_Novo).onClick = [&cliques](QWidget*) { cliques.push_back("B_Novo"); };
    ASSERT_TRUE(showAndActivate(&ed));
    const bool antigo = std::is_same_v<TypeParam, C_DetailGrid2::TF_DetailGrid2>;
    // The bases differ here: the older one modifies a detail row with Alt+Enter, the newer one
    // with Enter alone.
    const Qt::KeyboardModifiers modifica = antigo ? Qt::AltModifier : Qt::NoModifier;
    struct Caso {
        QWidget* alvo;
        int tecla;
        Qt::KeyboardModifiers mods;
        std::vector<std::string> esperado;
    };
    // The same keys are sent to the grid and to the edit. Ins gives Adiciona1 in the grid and
    // B_Novo in the edit; Ctrl+Del and the modify key do nothing outside the grid, which the empty
    // lists state.
    const Caso casos[] = {
        {ed.grade->view(), Qt::Key_Insert, Qt::NoModifier, {"Adiciona1"}},
        {ed.grade->view(), Qt::Key_Return, modifica, {"Modifica1"}},
        {ed.grade->view(), Qt::Key_Delete, Qt::ControlModifier, {"Exclui1"}},
        {ed.edNome, Qt::Key_Insert, Qt::NoModifier, {"B_Novo"}},
        {ed.edNome, Qt::Key_Delete, Qt::ControlModifier, {}},
        {ed.edNome, Qt::Key_Return, modifica, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.alvo->objectName().toStdString() + " key " + std::to_string(c.tecla));
        cliques.clear();
        pressKey(c.alvo, c.tecla, c.mods);
        EXPECT_EQ(cliques, c.esperado);
    }
    // Enter in a field moves to the next one.
    cliques.clear();
    focus(ed.edNome);
    pressEnter(ed.edNome);
    // Checked apart from the table because here the focus matters: in the newer base plain Enter
    // is also the grid's modify key, and in a field it must still work as Tab.
    EXPECT_NE(QApplication::focusWidget(), ed.edNome);
    EXPECT_TRUE(cliques.empty());
    ed.hide();
}

// ---- newer editor only ----

class Editor5 : public EntryDetail {};

// With the question switched off, the third argument decides: No leaves the row, Yes deletes it
// and runs OnCommit. No dialog answer is prepared.
TEST_F(Editor5, DeleteWithoutQuestionTakesTheGivenAnswer)
{
    auto tabela = tabelaDono();
    std::unique_ptr<C_DetailGrid5::TF_DetailGrid5> ed(createForm<C_DetailGrid5::TF_DetailGrid5>(nullptr, "F_Ed5"));
    ed->OnCommit = onCommitDeTeste;
    tabela->locate("CODIGO", plat::Variant(3));
    ed->ExcluiRegistro(*tabela, false, Result::No);
    EXPECT_EQ(linhasNoBanco(), 3);
    ed->ExcluiRegistro(*tabela, false, Result::Yes);
    EXPECT_EQ(nomeNoBanco(3), "<nenhum>");
    EXPECT_EQ(commits.excluindo, std::vector<bool>{true});
}

// B_Novo was disabled before the consultation, so it has to stay disabled afterwards. Simply
// enabling both buttons at the end would pass the typed test above but fail here.
TEST_F(Editor5, ConsultationGivesEachButtonItsEarlierState)
{
    auto tabela = tabelaDono();
    std::unique_ptr<C_DetailGrid5::TF_DetailGrid5> ed(createForm<C_DetailGrid5::TF_DetailGrid5>(nullptr, "F_Ed5"));
    ed->B_Novo->setEnabled(false);
    modal->then([&](Form&) { ed->B_Sair->click(); });
    ed->ConsultaRegistro(*tabela);
    EXPECT_FALSE(ed->B_Novo->isEnabled());
    EXPECT_TRUE(ed->B_Grava->isEnabled());
}

// ---- the older list: ordering, filter, refresh, print ----

class Lista2 : public EntryDetail {
protected:
    // Query, update object and data source are members declared before the list, so they exist
    // before it and the list can use them. The query and the grid are set before showing, which
    // opens the query.
    Lista2() : lista(createForm<C_EntryGrid2::TF_EntryGrid2>(nullptr, "F_Lista2"))
    {
        tabela.sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");
        tabela.cachedUpdates = true;
        tabela.setUpdateObject(&updLista);
        updLista.modifySql.setText("UPDATE KALVO.TESTE_CADASTRO SET NOME = :NOME WHERE CODIGO = :OLD_CODIGO");
        lista->MainTable = &tabela;
        fonte.setDataSet(&tabela);
        grade = new grid::DataGrid(lista.get());
        grade->setDataSource(&fonte);
        grade->addColumn("CODIGO");
        grade->addColumn("NOME");
        lista->Grid = grade;
        lista->setCaption("Cadastro");
        EXPECT_TRUE(showAndActivate(lista.get()));
    }
    // The list goes first, while its query and source still exist. Then the filter executor is
    // cleared: it is shared by all lists, and one left by a test would hold references to that
    // test's locals.
    ~Lista2() override
    {
        lista.reset();
        C_EntryGrid2::DefineExecutorFiltro({});
    }
    QString ultimaLinha() const { return tabela.sql.lines().last(); }

    Query tabela;
    plat::db::UpdateSql updLista;
    plat::db::DataSource fonte;
    std::unique_ptr<C_EntryGrid2::TF_EntryGrid2> lista;
    grid::DataGrid* grade;
};

// A click on the column already sorted flips the direction; another column starts ascending again.
// The direction is kept as a comment at the end of the SQL's last line.
TEST_F(Lista2, TitleClicksToggleTheDirectionAndWrapOnce)
{
    const int nome = grade->columnOf("NOME");
    const int codigo = grade->columnOf("CODIGO");
    // One list through four clicks in a row: NOME ascending, descending, ascending, then CODIGO.
    // Each expected line depends on the clicks before it.
    const struct {
        int coluna;
        const char* ultima;
        const char* primeiro;
    } cliques[] = {
        {nome, "ORDER BY \"NOME\" ASC /* ORDER ASC */", "ALFA"},
        {nome, "ORDER BY \"NOME\" DESC /* ORDER DESC */", "GAMA"},
        {nome, "ORDER BY \"NOME\" ASC /* ORDER ASC */", "ALFA"},
        {codigo, "ORDER BY \"CODIGO\" ASC /* ORDER ASC */", "ALFA"},
    };
    for (const auto& c : cliques) {
        lista->OnCliqueTitulo(*grade, c.coluna);
        EXPECT_EQ(ultimaLinha(), c.ultima);
        EXPECT_EQ(tabela.field("NOME").asString(), c.primeiro);
        // The first click wraps the statement in SELECT * FROM ( ... ) X. Later clicks must find
        // that wrapper and only replace the ordering, or the SQL would grow with each click.
        EXPECT_EQ(tabela.sql.text().count("SELECT * FROM ("), 1) << "wrapped as a sub-select only once";
        EXPECT_EQ(tabela.sql.text().count("/* Clausula ORDER BY */"), 1);
    }
    EXPECT_EQ(lista->ULTIMO_ORDER_BY_Filtro, "\"CODIGO\"") << "the builder starts from the clicked field";
    EXPECT_TRUE(tabela.sql.text().contains(") X"));

    // This free function writes neither a direction nor the comment, so the last line is the bare
    // field.
    C_EntryGrid2::OrdenaConsultaPorColuna(*grade, nome);
    EXPECT_EQ(ultimaLinha(), "ORDER BY \"NOME\"");
}

// If the executor hands back the SQL unchanged, the list counts that as "no filter": the criterion
// and the ordering returned with it are ignored too.
TEST_F(Lista2, FilterThatGivesBackTheSameSqlChangesNothing)
{
    const QString antes = tabela.sql.text();
    lista->ULTIMO_CRITERIO_Filtro = "CODIGO = 1";
    // The lower-case copy has to count as the same text, so the comparison ignores case.
    for (const QString& devolvido : {antes, antes.toLower()}) {
        // Takes the place of the filter builder, so no dialog opens. The capture by reference is
        // why the fixture clears the executor at the end.
        C_EntryGrid2::DefineExecutorFiltro([&](Query&, const C_EntryGrid2::PedidoFiltro&) {
            C_EntryGrid2::ResultadoFiltro r;
            r.sql = devolvido;
            r.criterio = "NOME = 'X'";
            r.ordenacao = "NOME";
            return r;
        });
        lista->B_FiltroClick();
        EXPECT_EQ(tabela.sql.text(), antes);
        EXPECT_EQ(lista->ULTIMO_CRITERIO_Filtro, "CODIGO = 1");
        EXPECT_EQ(lista->ULTIMO_ORDER_BY_Filtro, "");
    }
}

TEST_F(Lista2, FilterBuilderRewritesTheListWithBoundValuesAndRefusesInjection)
{
    // Confirmed criterion: bound, the list shows only the match.
    modal->then([](Form& f) {
        // The cast relies on the form name given to then(), which ties this function to the filter
        // builder.
        auto& b = static_cast<C_FiltroGlobal::TF_FiltroGlobal&>(f);
        b.SetCriterio("NOME = 'BETA'");
        b.B_OK->click();
    }, "F_FiltroGlobal");
    lista->B_FiltroClick();
    EXPECT_EQ(tabela.recordCount(), 1);
    EXPECT_EQ(tabela.field("CODIGO").asInteger(), 2);
    EXPECT_FALSE(tabela.sql.text().contains("'BETA'")) << "the literal is a parameter";
    EXPECT_EQ(lista->GetCriterioFiltro(), "NOME = 'BETA'");
    // The list's own statement must come back without the filter, or a second filter would be laid
    // over the first.
    EXPECT_EQ(lista->GetSQLPrincipal().trimmed(), "SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");

    // A criterion with a sub-select is refused: the message shows and nothing changes.
    const QString filtrada = tabela.sql.text();
    modal->then([](Form& f) {
        auto& b = static_cast<C_FiltroGlobal::TF_FiltroGlobal&>(f);
        b.SetCriterio("CODIGO IN (SELECT CODIGO FROM KALVO.TESTE_CADASTRO); DELETE FROM KALVO.TESTE_CADASTRO");
        b.B_OK->click();
        // The refused criterion leaves the builder open for correction, so the test has to cancel
        // it to let B_FiltroClick return.
        EXPECT_TRUE(f.isVisible());
        b.B_Cancela->click();
    }, "F_FiltroGlobal");
    dialogs->expect(plat::ui::MsgType::Error, QString::fromUtf8("Sub-consultas e comandos não são permitidos no critério"));
    lista->B_FiltroClick();
    EXPECT_EQ(tabela.sql.text(), filtrada);
    EXPECT_EQ(lista->GetCriterioFiltro(), "NOME = 'BETA'");
    EXPECT_EQ(linhasNoBanco(), 3);

    // The programmatic filter: the condition goes with the saved criterion, hidden.
    lista->ULTIMO_CRITERIO_Filtro.clear();
    lista->AplicaFiltro("CODIGO >= 2");
    EXPECT_EQ(tabela.recordCount(), 2);
    EXPECT_EQ(lista->ULTIMA_CONDICAO_EXTRA, "CODIGO >= 2");

    // A hidden run whose test fails shows the builder's message and ends quietly.
    const QString aplicada = tabela.sql.text();
    // Taken before the failing run, so the later check proves that exactly one message was shown.
    const size_t mensagens = dialogs->records().size();
    dialogs->expect(plat::ui::MsgType::Error, "Erro no filtro!");
    // SilentAbort stops the caller after the builder has shown its message. The SQL and the
    // remembered condition stay those of the last filter that worked.
    EXPECT_THROW(lista->AplicaFiltro("COLUNA_QUE_NAO_EXISTE = 1"), plat::SilentAbort);
    EXPECT_EQ(dialogs->records().size(), mensagens + 1);
    EXPECT_EQ(tabela.sql.text(), aplicada);
    EXPECT_EQ(lista->ULTIMA_CONDICAO_EXTRA, "CODIGO >= 2");
}

// The row is changed behind the query's back, and the refresh has to bring in the new name while
// leaving the record current, nothing pending and the query in browse.
TEST_F(Lista2, RefreshReloadsTheCurrentRowWithoutWriting)
{
    tabela.locate("CODIGO", plat::Variant(2));
    host->execute("UPDATE KALVO.TESTE_CADASTRO SET NOME = 'BETA DE FORA' WHERE CODIGO = 2");
    // Kept to compare afterwards, because the refresh must leave the update object as it found it;
    // otherwise the next real save would run the wrong statement.
    const QStringList modifica = updLista.modifySql.lines();
    lista->AtualizaValueFields("CODIGO");
    EXPECT_EQ(tabela.field("NOME").asString(), "BETA DE FORA");
    EXPECT_EQ(tabela.state(), DataSetState::Browse);
    EXPECT_FALSE(tabela.updatesPending());
    EXPECT_EQ(updLista.modifySql.lines(), modifica) << "the modify statement is back";
    EXPECT_EQ(tabela.field("CODIGO").asInteger(), 2);
    // The argument must be a plain field name. Text that holds a condition is refused with an
    // exception and does not get into the statement.
    EXPECT_THROW(lista->AtualizaValueFields("CODIGO = 1 OR 1"), std::invalid_argument);
}

TEST_F(Lista2, PrintBuildsTheListingOfTheSetGridOnly)
{
    std::vector<std::pair<grid::DataGrid*, QString>> impressos;
    // Catches the print request and keeps the printer that was set before, which
    // DefineImpressorListagem returns.
    auto anterior = C_EntryGrid2::DefineImpressorListagem(
        [&](grid::DataGrid& g, C_EntryGrid2::OrigemListagem, const QString& titulo) { impressos.push_back({&g, titulo}); });
    lista->B_PrintClick();
    lista->Grid = nullptr;
    lista->B_PrintClick();
    // Put back before the assertions, because a failing ASSERT leaves the test at once and the
    // printer would keep a reference to the local impressos.
    C_EntryGrid2::DefineImpressorListagem(std::move(anterior));
    ASSERT_EQ(impressos.size(), 1u) << "with no grid set nothing is printed";
    EXPECT_EQ(impressos[0].first, grade);
    EXPECT_EQ(impressos[0].second, "Listagem Cadastro");
}

// ---- the newer list: criteria rows ----

TEST_F(EntryDetail, CopyCriteriaReplacesTheTargetRows)
{
    // Builds a criteria set in memory, one posted row per field name, with no table behind it.
    auto linhas = [](plat::db::DataSet& q, std::initializer_list<const char*> campos) {
        q.addField("CONECTOR", plat::db::FieldType::String, 2);
        q.addField("CAMPO", plat::db::FieldType::String, 30);
        q.openClientOnly();
        for (const char* c : campos) {
            q.append();
            q.field("CONECTOR").setAsString("E");
            q.field("CAMPO").setAsString(c);
            q.post();
        }
    };
    plat::db::DataSet origem, destino;
    linhas(origem, {"NOME", "CODIGO"});
    linhas(destino, {"VELHO"});
    // Target first, source second. The old row VELHO has to go and the source's order has to stay.
    C_EntryGrid5::CopiaCriterios(destino, origem);
    ASSERT_EQ(destino.recordCount(), 2);
    destino.first();
    EXPECT_EQ(destino.field("CAMPO").asString(), "NOME");
    destino.next();
    EXPECT_EQ(destino.field("CAMPO").asString(), "CODIGO");
}

TEST_F(EntryDetail, NewerListKeepsConfirmedCriteriaForTheNextFilter)
{
    std::unique_ptr<C_EntryGrid5::TF_EntryGrid5> lista(createForm<C_EntryGrid5::TF_EntryGrid5>(nullptr, "F_Lista5"));
    // The SQL already carries the WHERE marker on a line of its own when the filter is applied.
    lista->MainTable->sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO\n/* Clausula WHERE */");
    ASSERT_TRUE(showAndActivate(lista.get()));
    modal->then([](Form& f) {
        auto& d = static_cast<C_FiltroGlobal2::TF_FiltroGlobal2&>(f);
        // One row of the dialog's criteria set stands for one condition, here NOME equal to BETA,
        // which matches one of the three records.
        d.Q_Criterio->append();
        d.Q_Criterio->field("CAMPO").setAsString("NOME");
        d.Q_Criterio->field("OPERADOR").setAsString("IGUAL");
        d.Q_Criterio->field("VALOR1").setAsString("BETA");
        d.Q_Criterio->post();
        d.B_OK->click();
    }, "F_FiltroGlobal2");
    lista->B_FiltroClick();
    EXPECT_EQ(lista->F_FiltroGlobal2, nullptr) << "the dialog is released";
    EXPECT_EQ(lista->MainTable->recordCount(), 1);
    EXPECT_FALSE(lista->MainTable->sql.text().contains("'BETA'"));
    ASSERT_EQ(lista->Q_Criterio_Filtro2->recordCount(), 1);

    // The next filter starts from the kept row; cancelling keeps list and rows as they are.
    modal->then([](Form& f) {
        auto& d = static_cast<C_FiltroGlobal2::TF_FiltroGlobal2&>(f);
        EXPECT_EQ(d.Q_Criterio->recordCount(), 1);
        d.Q_Criterio->first();
        EXPECT_EQ(d.Q_Criterio->field("VALOR1").asString(), "BETA");
        // Removes the row only in the dialog, which is then cancelled. The list's own set must
        // still hold it, so the dialog has to work on a copy.
        d.Q_Criterio->remove();
        d.B_Cancela->click();
    }, "F_FiltroGlobal2");
    lista->B_FiltroClick();
    EXPECT_EQ(lista->MainTable->recordCount(), 1);
    EXPECT_EQ(lista->Q_Criterio_Filtro2->recordCount(), 1);

    // Emptied criteria confirmed: the full list again.
    modal->then([](Form& f) {
        auto& d = static_cast<C_FiltroGlobal2::TF_FiltroGlobal2&>(f);
        // The same removal, this time confirmed: an empty set of criteria means no filter, so all
        // three rows return and the list keeps no row for the next time.
        d.Q_Criterio->first();
        d.Q_Criterio->remove();
        d.B_OK->click();
    }, "F_FiltroGlobal2");
    lista->B_FiltroClick();
    EXPECT_EQ(lista->MainTable->recordCount(), 3);
    EXPECT_EQ(lista->Q_Criterio_Filtro2->recordCount(), 0);
    lista->hide();
}

TEST_F(EntryDetail, NewerListTitleClickAddsTheWhereMarkerOnce)
{
    std::unique_ptr<C_EntryGrid5::TF_EntryGrid5> lista(createForm<C_EntryGrid5::TF_EntryGrid5>(nullptr, "F_Lista5"));
    lista->MainTable->sql.setText("SELECT CODIGO, NOME FROM KALVO.TESTE_CADASTRO");
    ASSERT_TRUE(showAndActivate(lista.get()));
    // Not placed on the form. It is declared after the list and so is destroyed before the data
    // source that it uses.
    grid::DataGrid grade;
    grade.setDataSource(lista->DS_MainTable);
    grade.addColumn("CODIGO");
    grade.addColumn("NOME");
    // Column 1 is NOME and column 0 is CODIGO. The second click must replace the first one's
    // ordering block and find the WHERE marker already there.
    lista->CliqueTitulo(grade, 1);
    lista->CliqueTitulo(grade, 0);
    const QString sql = lista->MainTable->sql.text();
    EXPECT_EQ(sql.count("/* Clausula WHERE */"), 1);
    EXPECT_EQ(sql.count("/* Clausula ORDER BY */"), 1);
    EXPECT_EQ(lista->MainTable->sql.lines().last(), "ORDER BY \"CODIGO\"");
    // CliqueTituloCxGrid goes by the grid's sort state, unlike CliqueTitulo: a column shown as
    // ascending turns descending, so GAMA comes first.
    grade.sortBy(1, grid::SortState::Ascending);
    lista->CliqueTituloCxGrid(grade, 1);
    EXPECT_EQ(lista->MainTable->sql.lines().last(), "ORDER BY \"NOME\" DESC");
    EXPECT_EQ(lista->MainTable->field("NOME").asString(), "GAMA");
    lista->hide();
}

} // namespace
