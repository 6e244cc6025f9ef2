// The incoming-invoice list on the demo database: the filters narrow the grid, the grid and the
// invoice dataset stay on the same invoice, the posting checks and the situation colours.
#include <gtest/gtest.h>
#include <algorithm>

#include <QDate>
#include <QDateEdit>
#include <QSet>
#include "engine/connection.h"
#include "frame/Rotinas.h"
#include "tests/support/LibraryTestSupport.h"
#include "fiscal_documents/U_eDoc.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/ui/DbControls.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/grid/DataGrid.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); }

namespace {

using U_NotasEntrada::TF_NotasEntrada;

// Fixture that opens the incoming-invoice list on the demo database as FISCAL in company 1. The
// list has two datasets over the same statement: qryGrid feeds the grid, and Q_Nota_Entrada is the
// one that is edited and posted. Tests usually call executa, locate a row in qryGrid and then work
// on Q_Nota_Entrada, which follows it.
class NotasEntradaTest : public librarytest::LibraryTest {
protected:
    NotasEntradaTest() : LibraryTest(true)
    {
        erpdb::registerInvoiceRoutines();
    erpdb::registerPermissionsRoutines();
        sync();
        // User and company are set before the form is created, because showing it already selects
        // the current company and opens the invoice dataset.
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        tela = plat::ui::createForm(U_NotasEntrada::F_NotasEntrada);
        tela->show();
    }
    // Deletes the form first and then runs the deletions still queued, before the base fixture is
    // torn down.
    ~NotasEntradaTest() override
    {
        delete tela;
        processDeferredDeletes();
    }

    // Book dates from some months back to today, then execute.
    void executa(double empresa, bool fechadas, bool canceladas, bool denegadas, int diasAtras = 200)
    {
        tela->SelecionaEmpresa(empresa);
        // The default of 200 days is the same window contaNoBanco counts in. Changing one without
        // the other would make the filter tests compare different periods.
        tela->AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(-diasAtras));
        tela->AdrockDateTimeEdit2->setDate(QDate::currentDate());
        tela->CkbFechadas->setChecked(fechadas);
        tela->CkbCanceladas->setChecked(canceladas);
        tela->CkbDenegadas->setChecked(denegadas);
        tela->b_executa->click();
    }

    // Walks the dataset from first to end, so the cursor is moved and the caller must locate again
    // before using a row. Rows that share a sequential collapse into one element; recordCount is
    // the way to see duplicates.
    QSet<int> sequenciais(plat::db::Query& q)
    {
        QSet<int> s;
        for (q.first(); !q.eof(); q.next()) s.insert(q.field("SEQUENCIAL_NOTA_ENTRADA").asInteger());
        return s;
    }

    // Counts straight from the table, as an independent check on the list's SQL. condicao is
    // appended as it stands and must use the alias N. There is no test of category permission
    // here, so the figure agrees with the list just for a user who may see the categories
    // involved.
    int contaNoBanco(const std::string& condicao)
    {
        return int(host->scalar("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA N WHERE N.DATA_LIVRO >= TRUNC(SYSDATE) - 200 AND " + condicao).asInteger());
    }

    TF_NotasEntrada* tela = nullptr;
};

// State before the first execution: the invoice dataset is open while the grid's is still closed.
// The buttons therefore can't rely on a grid row yet, and both datasets must already carry the
// same statement.
TEST_F(NotasEntradaTest, OpensOnTheCurrentCompanyWithSituationCaptionsAndAnEmptyGrid)
{
    EXPECT_DOUBLE_EQ(tela->EmpresaSelecionada(), 1.0);
    EXPECT_TRUE(tela->Q_Nota_Entrada->active());
    EXPECT_FALSE(tela->qryGrid->active());
    EXPECT_EQ(tela->CkbCanceladas->text(), "Canceladas");
    EXPECT_EQ(tela->CkbDenegadas->text(), "Denegadas");
    EXPECT_EQ(tela->CkbFechadas->text(), "Fechadas");
    // "<Todas>" is expected as the last entry, after the companies the user may choose.
    EXPECT_EQ(tela->Combo_Empresa->itemText(tela->Combo_Empresa->count() - 1), "<Todas>");
    EXPECT_EQ(tela->qryGrid->sql.text(), tela->Q_Nota_Entrada->sql.text());
    EXPECT_TRUE(tela->qryGrid->sql.text().contains("/*PRG# 6773*/"));
    EXPECT_TRUE(tela->BtneDoc->isEnabled());
    // The correction letters are offered once their screens are registered (the library's own).
    EXPECT_TRUE(tela->btnCartaCorrecao->isEnabled());
    for (auto* b : {tela->btnEventos, tela->btnExportar, tela->btnVisualizar}) {
        EXPECT_TRUE(b->isVisibleTo(tela)) << b->objectName().toStdString();
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_NE(b->hint(), QString::fromUtf8("Indisponível"));
    }
    // The history button follows the invoice dataset's row, which is open behind the empty grid.
    EXPECT_EQ(tela->btnHistorico->isEnabled(), tela->Q_Nota_Entrada->field("HISTORICO").asInteger() == 1);
    EXPECT_FALSE(tela->B_Novo->isVisibleTo(tela));
    EXPECT_FALSE(tela->B_Exclui->isVisibleTo(tela));
}

// The current company remains 1 in the session, but the user loses the right to it. The form must
// fall back to "<Todas>" in the combo and in the query parameter alike, or the screen would name
// one company and list another.
TEST_F(NotasEntradaTest, CurrentCompanyOutsideThePermittedOnesShowsAllInTheComboAndTheQuery)
{
    host->execute("DELETE FROM KALVO.USUARIO_EMPRESA WHERE UPPER(USUARIO) = 'FISCAL' AND CODIGO_EMPRESA = 1");
    // The fixture has already shown the form with the right in place, so the dataset is closed and
    // the show logic run a second time against the changed table.
    tela->Q_Nota_Entrada->close();
    tela->FormShow();
    ASSERT_GE(tela->Combo_Empresa->currentIndex(), 0);
    EXPECT_EQ(tela->Combo_Empresa->currentText(), "<Todas>");
    EXPECT_DOUBLE_EQ(tela->Combo_Empresa->currentData().toDouble(), tela->EmpresaSelecionada());
    // Company 0 stands for all companies in the list's statement.
    EXPECT_DOUBLE_EQ(tela->Q_Nota_Entrada->param("CODIGO_EMPRESA").asFloat(), 0.0);
}

// Runs the list's SQL on the engine without the form, which separates a fault in the statement
// from one in the screen. Dates are bound as day numbers, and the window of 200 days matches
// contaNoBanco.
TEST_F(NotasEntradaTest, ListQueryRunsOnTheEngineWithBoundParameters)
{
    auto st = host->prepare(U_NotasEntrada::SqlNotasEntrada().join("\n").toStdString());
    st->bind("CODIGO_EMPRESA", engine::Value(std::int64_t(2)));
    st->bind("DATA_INICIAL", engine::Value(plat::DateTime::today().days() - 200));
    st->bind("DATA_FINAL", engine::Value(plat::DateTime::today().days()));
    st->bind("CHAVE", engine::Value(std::int64_t(0)));
    for (const char* p : {"FECHADA", "CANCELADA", "DENEGADA"}) st->bind(p, engine::Value(std::string("S")));
    int linhas = 0;
    while (st->next()) ++linhas;
    EXPECT_EQ(linhas, contaNoBanco("N.CODIGO_EMPRESA = 2 AND N.SITUACAO IN ('F', 'C', 'R')"));
    // Without this, an empty list and a count of 0 would agree and the comparison above would
    // prove nothing.
    EXPECT_GT(linhas, 0);
}

// The key statement gives the list's rows (identity and situation) and no others, company by
// company, with each situation box off in turn and for a user without the permitted category;
// an invoice with two returns, and a purchase with one, among them.
TEST_F(NotasEntradaTest, KeyStatementGivesTheListsRowsAndSituations)
{
    // Gives invoice 4 another return next to the one in the demo data, and the second insert gives
    // purchase 1 its first. MAX + 1 avoids a clash with the existing ids. These are the joins
    // where one of the two statements could lose or repeat a row.
    host->execute("INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE) "
                  "SELECT MAX(ID_DEVOLUCAO_CLIENTE) + 1, 4, 1001 FROM KALVO_VEN.DEVOLUCAO_CLIENTE");
    host->execute("INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA, CODIGO_CLIENTE) "
                  "SELECT MAX(ID_DEVOLUCAO_CLIENTE) + 1, 1, 1001 FROM KALVO_VEN.DEVOLUCAO_CLIENTE");
    const std::string lista = U_NotasEntrada::SqlNotasEntrada().join("\n").toStdString();
    const std::string chaves = U_NotasEntrada::SqlChavesNotasEntrada().join("\n").toStdString();
    // Three companies, with 0 for all, times five variants make fifteen comparisons of the two
    // statements.
    for (int empresa : {0, 1, 2}) {
        for (const char* desligada : {"", "FECHADA", "CANCELADA", "DENEGADA", "COMPRAS"}) {
            SCOPED_TRACE(std::to_string(empresa) + " " + desligada);
            // "COMPRAS" in the list of variants is not a situation box but a user. In that round
            // the three flags stay at "S" and the session user changes, so what is compared is the
            // permission filter.
            host->session().user = std::string(desligada) == "COMPRAS" ? "COMPRAS" : "FISCAL";
            auto linhas = [&](const std::string& sql) {
                // Both statements are wrapped as a subquery and read through the same three
                // columns, since their full column lists need not be equal.
                auto st = host->prepare("SELECT SEQUENCIAL_NOTA_ENTRADA, ID_DEVOLUCAO_CLIENTE, DESC_SITUACAO FROM (\n" + sql + "\n) Q_");
                st->bind("CODIGO_EMPRESA", engine::Value(std::int64_t(empresa)));
                st->bind("DATA_INICIAL", engine::Value(plat::DateTime::today().days() - 400));
                st->bind("DATA_FINAL", engine::Value(plat::DateTime::today().days()));
                st->bind("CHAVE", engine::Value(std::int64_t(0)));
                for (const char* p : {"FECHADA", "CANCELADA", "DENEGADA"})
                    st->bind(p, engine::Value(std::string(std::string(p) == desligada ? "N" : "S")));
                std::vector<std::string> v;
                while (st->next()) v.push_back(st->column(0).asText() + "/" + st->column(1).asText() + "/" + st->column(2).asText());
                // Sorting takes the row order out of the comparison but keeps repeats, so an
                // invoice listed twice by one statement must be listed twice by the other.
                std::sort(v.begin(), v.end());
                return v;
            };
            const auto esperadas = linhas(lista);
            EXPECT_EQ(linhas(chaves), esperadas);
            // Checked for the widest variant alone: the lists must not be trivially small, and
            // invoice 4 must appear twice because of its two returns. rfind at position 0 is a
            // starts-with test, so "4/..." counts while "14/..." does not.
            if (empresa == 0 && !*desligada) {
                EXPECT_GT(esperadas.size(), 3u);
                EXPECT_EQ(std::count_if(esperadas.begin(), esperadas.end(), [](const std::string& l) { return l.rfind("4/", 0) == 0; }), 2);
            }
        }
    }
}

// Account 1 has accounts below it and account 2 has none. A NULL account is expected to read as 0
// and not to raise an error.
TEST_F(NotasEntradaTest, AccountWithChildAccountsHasChildren)
{
    EXPECT_EQ(host->scalar("SELECT KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1) FROM DUAL").asInteger(), 1);
    EXPECT_EQ(host->scalar("SELECT KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(2) FROM DUAL").asInteger(), 0);
    EXPECT_EQ(host->scalar("SELECT KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(NULL) FROM DUAL").asInteger(), 0);
}

TEST_F(NotasEntradaTest, TodayShowsTheDemoInvoicesOfTheCurrentCompany)
{
    // Clicks without going through executa, so the dates and boxes keep the values the form opened
    // with.
    tela->b_executa->click();
    // Today's closed, cancelled and returned invoices of company 1; the open one never shows.
    EXPECT_EQ(sequenciais(*tela->qryGrid), (QSet<int>{1, 2, 3, 4}));
}

// Sets tax attributes on the supplier, customer and entity rows and expects them in the list.
// Supplier 2001 is tied to its entity first, because the flag for ENQUADRAMENTO sits on the entity
// and would not reach the invoice without that link.
TEST_F(NotasEntradaTest, FiscalColumnsComeFromTheCompanyCustomerAndEntityTables)
{
    host->execute("UPDATE KALVO_MAT.FORNECEDOR SET ID_ENTIDADE = 2001 WHERE CODIGO_FORNECEDOR = 2001");
    host->execute("UPDATE KALVO_VEN.ENTIDADE SET SIMPLES_NACIONAL = 1 WHERE ID_ENTIDADE IN (1001, 2001)");
    host->execute("UPDATE KALVO_FIN.CLIENTE SET ID_ENTIDADE = 1001, SUFRAMA = '200145', ORGAO_PUBLICO = 1, "
                  "BENEFICIO_PIS_COFINS = 1 WHERE CODIGO_CLIENTE = 1001");
    tela->b_executa->click();
    // Invoice 1 is a purchase from supplier 2001, invoice 4 a return of customer 1001.
    struct { int nota; const char* coluna; const char* valor; } casos[] = {
        {1, "INCIDE_IPI", "1"}, {1, "DEDUZ_ICMS_PIS", "1"}, {1, "DEDUZ_FECP_BASE_PIS", "0"},
        {1, "ENQUADRAMENTO", "2"}, {4, "SUFRAMA", "200145"}, {4, "ORGAO_PUBLICO", "1"},
        {4, "BENEFICIO_PIS_COFINS", "1"}, {4, "ENQUADRAMENTO", "2"}};
    for (const auto& c : casos) {
        // The cursor must stand on the right invoice before the field is read; ASSERT ends the
        // test rather than letting it compare another invoice's value.
        ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", c.nota)) << c.nota;
        EXPECT_EQ(tela->qryGrid->field(c.coluna).asString(), QString::fromUtf8(c.valor)) << c.nota << " " << c.coluna;
    }
}

// One setting of the company and the three boxes. condicaoEsperada is SQL for contaNoBanco and
// therefore names its columns through the alias N; "1 = 0" expresses that nothing may be listed.
struct CasoFiltro {
    const char* nome;
    double empresa;
    bool fechadas, canceladas, denegadas;
    std::string condicaoEsperada;   // the invoices that must be listed
};

// Adds the parameter to the list fixture, so each case starts from a freshly opened form.
class FiltroTest : public NotasEntradaTest, public ::testing::WithParamInterface<CasoFiltro> {};

TEST_P(FiltroTest, NarrowsTheGridAsTheDatabaseSays)
{
    const CasoFiltro& c = GetParam();
    executa(c.empresa, c.fechadas, c.canceladas, c.denegadas);
    EXPECT_EQ(tela->qryGrid->recordCount(), contaNoBanco(c.condicaoEsperada));
    // Both datasets must be narrowed alike, otherwise the invoice dataset could lack the row the
    // grid stands on.
    EXPECT_EQ(tela->Q_Nota_Entrada->recordCount(), tela->qryGrid->recordCount());
}

// The permitted category (90) is visible to FISCAL; A, D and V never appear.
INSTANTIATE_TEST_SUITE_P(Filtros, FiltroTest, ::testing::Values(
    CasoFiltro{"TodasEmpresasTodasSituacoes", 0, true, true, true,
               "N.SITUACAO IN ('F', 'C', 'R')"},
    CasoFiltro{"Empresa2", 2, true, true, true, "N.CODIGO_EMPRESA = 2 AND N.SITUACAO IN ('F', 'C', 'R')"},
    CasoFiltro{"SoCanceladas", 0, false, true, false, "N.SITUACAO = 'C'"},
    CasoFiltro{"SoDenegadas", 1, false, false, true, "N.CODIGO_EMPRESA = 1 AND N.SITUACAO = 'R'"},
    CasoFiltro{"SoFechadasIncluiCanceladaBaixada", 1, true, false, false,
               "N.CODIGO_EMPRESA = 1 AND (N.SITUACAO = 'F' OR (N.SITUACAO = 'C' AND N.DATA_BAIXA_DIVERGENCIA IS NOT NULL))"},
    CasoFiltro{"NenhumaCaixa", 0, false, false, false, "1 = 0"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Invoice 16 is cancelled but has a write-off date, so it is listed with just the closed box
// ticked. The stored letter stays "C" while the description reads "FECHADA", the same result
// DescricaoSituacao gives for "C" with a date.
TEST_F(NotasEntradaTest, CancelledInvoiceWithDivergenceWriteOffShowsUnderClosedAlone)
{
    executa(1, true, false, false);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 16));
    EXPECT_EQ(tela->qryGrid->field("SITUACAO").asString(), "C");
    EXPECT_EQ(tela->qryGrid->field("DESCRICAO_SITUACAO").asString(), "FECHADA");
}

// For a return the sender's columns are filled from the customer and not from a supplier: invoice
// 4 must show customer 1001 under the shared column names.
TEST_F(NotasEntradaTest, CustomerReturnIsListedAsDevolucaoWithTheCustomerAsSender)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 4));
    EXPECT_EQ(tela->qryGrid->field("DESC_ORIGEM").asString(), "DEVOLUCAO");
    EXPECT_GT(tela->qryGrid->field("ID_DEVOLUCAO_CLIENTE").asInteger(), 0);
    EXPECT_EQ(tela->qryGrid->field("CODIGO_CLIENTE_FORNECEDOR").asInteger(), 1001);
    EXPECT_EQ(tela->qryGrid->field("NOME_CLIENTE_FORNECEDOR").asString(), "Supermercados Pantanal Ltda");
    // Issued by the company itself: the NF-e's situation and emission mode, one correction letter.
    EXPECT_EQ(tela->qryGrid->field("EMITENTE").asInteger(), 0);
    EXPECT_EQ(tela->qryGrid->field("DESC_SITUACAO").asString(), "AUTORIZADA");
    EXPECT_EQ(tela->qryGrid->field("DESC_FORMA_EMISSAO").asString(), "NORMAL");
    EXPECT_EQ(tela->qryGrid->field("CCE").asInteger(), 1);
    // A purchase from a rural producer takes the state of the property's city.
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 8));
    EXPECT_EQ(tela->qryGrid->field("DESC_ORIGEM").asString(), "");
    EXPECT_EQ(tela->qryGrid->field("UF_CLIENTE_FORNECEDOR").asString(), "MT");
    EXPECT_EQ(tela->qryGrid->field("AUTOMATICA").asInteger(), 1);
}

// The user changes after the form has been created, so the permission has to be applied on each
// execution. Invoice 23 disappears for COMPRAS and returns for FISCAL on the same open form.
TEST_F(NotasEntradaTest, CategoryWithUserPermissionIsHiddenFromOtherUsers)
{
    host->session().user = "COMPRAS";
    executa(1, true, true, true);
    EXPECT_FALSE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 23));
    host->session().user = "FISCAL";
    tela->b_executa->click();
    EXPECT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 23));
}

// Nothing moves Q_Nota_Entrada here directly; each locate in the grid must bring it along. The
// sequentials are neither ascending nor adjacent, so following by a step in one direction would
// not pass.
TEST_F(NotasEntradaTest, InvoiceDatasetFollowsTheGridRow)
{
    executa(0, true, true, true);
    for (int seq : {9, 27, 2}) {
        ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", seq));
        EXPECT_EQ(tela->Q_Nota_Entrada->field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), seq);
    }
}

// The history row is inserted after the list was read, so the loaded HISTORICO value is out of
// date. Arriving on the invoice must look again and raise the flag.
TEST_F(NotasEntradaTest, HistoryFlagIsRaisedInTheCacheWhenAHistoryRowAppears)
{
    executa(1, true, true, true);
    host->execute("INSERT INTO KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO, SEQUENCIAL_NOTA_ENTRADA) VALUES (900, 9)");
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 9));
    EXPECT_EQ(tela->Q_Nota_Entrada->field("HISTORICO").asInteger(), 1);
    // The flag is raised in the dataset's cached updates and is not written to the database, which
    // is why an update is left pending.
    EXPECT_TRUE(tela->Q_Nota_Entrada->updatesPending());
}

TEST_F(NotasEntradaTest, OpeningAnInvoiceShowsTheDetailOnTheGridsRowAndComesBackToIt)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    // Alter, Ctrl+Enter and a double click on the grid open the same invoice.
    for (int vez = 0; vez < 3; ++vez) {
        // Reset in each round, so an action that opens nothing leaves 0 and fails the comparison
        // with 2 instead of passing on the previous round's value.
        int aberta = 0;
        modal->then([&](plat::ui::Form&) {
            aberta = tela->Q_Nota_Entrada->field("SEQUENCIAL_NOTA_ENTRADA").asInteger();
            // The invoice is put into edit before the detail is shown. Leaving without changes has
            // to bring it back to browse on the same row, or the next round would begin in the
            // wrong state.
            EXPECT_EQ(tela->Q_Nota_Entrada->state(), plat::db::DataSetState::Edit);
            tela->Detalhe()->B_Sair->click();
        }, "F_NotasEntradaDetalhe");
        if (vez == 0) tela->B_Altera->click();
        else if (vez == 1) tela->Altera1->trigger();
        else tela->gridNotas->onDoubleClick(*tela->gridNotas);
        EXPECT_EQ(aberta, 2) << vez;
        EXPECT_EQ(tela->Q_Nota_Entrada->state(), plat::db::DataSetState::Browse);
        EXPECT_EQ(tela->Q_Nota_Entrada->field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), 2);
    }
    EXPECT_EQ(tela->Altera1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(tela->Imprime1->text(), "&Imprimir");
}

// Invoice 2's category leaves the company editable in the detail and invoice 12's does not. Both
// controls, the edit and its button, must follow the row in either direction.
TEST_F(NotasEntradaTest, CompanyEditOfTheDetailFollowsTheCategorysStockFlag)
{
    executa(1, true, true, true);
    for (auto [nota, habilitada] : {std::pair{2, true}, std::pair{12, false}}) {
        ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", nota));
        // The flag is captured by an explicit copy because a structured binding can't be captured
        // implicitly by a lambda before C++20.
        modal->then([&, habilitada = habilitada](plat::ui::Form&) {
            EXPECT_EQ(tela->Detalhe()->DBEdit5->isEnabled(), habilitada);
            EXPECT_EQ(tela->Detalhe()->b_empresa->isEnabled(), habilitada);
            tela->Detalhe()->B_Sair->click();
        });
        tela->B_Altera->click();
    }
}

// After a filter the grid still lists everything while the invoice dataset holds one row, so the
// two can be on different invoices. Opening has to detect this instead of editing whichever row
// the dataset stands on.
TEST_F(NotasEntradaTest, FilterNarrowsOnlyTheInvoiceDatasetAndOpeningThenRefusesOtherRows)
{
    executa(1, true, true, true);
    const QString sqlGrid = tela->qryGrid->sql.text();
    // Replaces the filter dialog by a function that appends a condition to the dataset's SQL,
    // using the list's alias V. The call returns the former executor, which is put back right
    // after the click because the setting is shared beyond this form.
    auto anterior = C_EntryGrid2::DefineExecutorFiltro([](plat::db::Query& q, const C_EntryGrid2::PedidoFiltro&) {
        C_EntryGrid2::ResultadoFiltro r;
        r.sql = q.sql.text() + " AND V.SEQUENCIAL_NOTA_ENTRADA = 1";
        r.criterio = "SEQUENCIAL_NOTA_ENTRADA = 1";
        return r;
    });
    tela->B_Filtro->click();
    C_EntryGrid2::DefineExecutorFiltro(anterior);
    EXPECT_EQ(tela->qryGrid->sql.text(), sqlGrid);
    EXPECT_EQ(sequenciais(*tela->Q_Nota_Entrada), QSet<int>{1});
    EXPECT_GT(tela->qryGrid->recordCount(), 1);

    // The grid's invoice is not in the narrowed dataset: refused, not acted on another row.
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    dialogs->answer(plat::ui::Result::Ok, QString::fromUtf8("A nota selecionada na lista não foi encontrada no conjunto filtrado. Execute a consulta novamente."));
    tela->B_Altera->click();
    // Exactly one message: the refusal itself, with no detail screen or further question behind
    // it.
    EXPECT_EQ(dialogs->texts().size(), 1);
    // The filtered invoice itself opens.
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 1));
    modal->then([&](plat::ui::Form&) {
        // Its category keeps no carrier data on the header: the show cleared it.
        dialogs->expect(plat::ui::MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", plat::ui::Result::No);
        tela->Detalhe()->B_Sair->click();
    }, "F_NotasEntradaDetalhe");
    tela->B_Altera->click();
}

// Follows a changed invoice through both stages, post and applyUpdates, and checks after each what
// has reached the database.
TEST_F(NotasEntradaTest, PostingRunsTheUpdateAndThePackageThroughTheUpdateStatement)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("OBSERVACOES").setValue("Conferido com o pedido.");
    // A freight left null is expected to read back as 0.0 once the updates have been applied.
    n.field("FRETE").setValue(plat::Variant::null());
    n.post();
    // Read before applyUpdates on purpose: post alone must already have stamped the update date.
    // The demo rows start without one, as the selection test confirms with a count of 0.
    EXPECT_FALSE(host->scalar("SELECT DATA_ATUALIZACAO FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2").isNull());
    n.applyUpdates();
    EXPECT_EQ(host->scalar("SELECT OBSERVACOES FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2").asText(),
              "Conferido com o pedido.");
    EXPECT_EQ(host->scalar("SELECT FRETE FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 2").asReal(), 0.0);
}

// Invoice 2 is number 88431 in the demo data; the edit moves it to 88432 while the series stays as
// it is. The message is followed by SilentAbort, which ends the post without a second error
// dialog.
TEST_F(NotasEntradaTest, RenumberingAnInvoiceOfAnAuthorisedNfeIsRefusedOnPost)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("NOTA_ENTRADA").setValue(88432);
    dialogs->answer(plat::ui::Result::Ok, QString::fromUtf8("Esta nota já foi transmitida, impossível alterar sua numeração!"));
    EXPECT_THROW(n.post(), plat::SilentAbort);
    // The refused post leaves the row in edit with the wrong number, so the change is thrown away
    // before the form is deleted.
    n.cancel();
}

// Supplier 2004 is typed, but the tax number on the invoice belongs to 2003. The post replaces the
// code without asking, so the tax number wins over the code.
TEST_F(NotasEntradaTest, PostingTakesTheSupplierCodeFromItsTaxNumber)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 10));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("CODIGO_FORNECEDOR").setValue(2004);
    n.post();
    EXPECT_EQ(n.field("CODIGO_FORNECEDOR").asInteger(), 2003);
}

TEST_F(NotasEntradaTest, OnlyTheFirstReturnedOrderIsComparedWithTheEmission)
{
    // Order 45120 was invoiced before the return; a later order 45200 would fail, but only the
    // first row counts.
    host->execute("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, DATA_FATURAMENTO) VALUES (2, 45200, TRUNC(SYSDATE) + 5)");
    // The second bulletin has no order on its header; order 45200 hangs on its item. The invoice
    // thus has two returned orders, found by different routes, and the later one is dated five
    // days ahead.
    host->execute("INSERT INTO KALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO) VALUES (2, 4, NULL)");
    host->execute("INSERT INTO KALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM (ID_BOLETIM_ITEM, ID_BOLETIM, SEQUENCIAL_PEDIDO) VALUES (1, 2, 2)");
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 4));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("OBSERVACOES").setValue("Devolução conferida.");
    n.post();
    // With the first order invoiced after the emission the post is refused.
    host->execute("UPDATE KALVO_VEN.PEDIDO SET DATA_FATURAMENTO = TRUNC(SYSDATE) + 1 WHERE SEQUENCIAL_PEDIDO = 1");
    n.edit();
    n.field("OBSERVACOES").setValue("Outra.");
    // The date is left out of the expected text because it depends on the day the test runs.
    dialogs->answer(plat::ui::Result::Ok, "Pedido: 45120 Data Faturamento: ");
    EXPECT_THROW(n.post(), plat::SilentAbort);
    n.cancel();
}

TEST_F(NotasEntradaTest, EmissionBeforeADeliveredPurchaseOrderIsRefusedWhenTheCategoryValidatesIt)
{
    // Invoice 10 (packaging, a category that validates) delivered an order issued 16 days ago.
    host->execute("INSERT INTO KALVO_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA, SEQUENCIAL_NOTA_ENTRADA, DATA_EMISSAO) VALUES (1, 10, TRUNC(SYSDATE) - 16)");
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 10));
    auto& n = *tela->Q_Nota_Entrada;
    // The stored emission is the base for both attempts. Five days earlier falls before the
    // order's issue date and is refused.
    const double emissao = n.field("DATA_EMISSAO").asFloat();
    n.edit();
    n.field("DATA_EMISSAO").setValue(plat::DateTime(emissao - 5));
    dialogs->answer(plat::ui::Result::Ok, QString::fromUtf8("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"));
    EXPECT_THROW(n.post(), plat::SilentAbort);
    // A changed date not before the order passes.
    n.field("DATA_EMISSAO").setValue(plat::DateTime(emissao + 0.5));
    EXPECT_NO_THROW(n.post());
}

// Category 20 does not print an invoice and 60 does. The check on post compares the two flags, not
// the codes, and the message names both categories in the order old, new.
TEST_F(NotasEntradaTest, ChangingToACategoryThatPrintsIsRefused)
{
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 10));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("SEQUENCIAL_CATEGORIA_ENTRADA").setValue(60);
    dialogs->answer(plat::ui::Result::Ok, QString::fromUtf8("Não é possível alterar a categoria 20 que não imprime nota, para a 60 que imprime!"));
    EXPECT_THROW(n.post(), plat::SilentAbort);
    n.cancel();
}

TEST_F(NotasEntradaTest, SelectionButtonsMarkClearAndInvertEveryRow)
{
    EXPECT_EQ(tela->ContaNotasSelecionadas(), 0);   // before any execution: nothing to mark
    // Clicked while the grid's dataset is still closed: the button must do nothing instead of
    // trying to edit a row.
    tela->btnSelecionarTodos->click();
    executa(0, true, true, true);
    const int total = tela->qryGrid->recordCount();
    ASSERT_GT(total, 2);
    tela->btnSelecionarTodos->click();
    EXPECT_EQ(tela->ContaNotasSelecionadas(), total);
    tela->btnDesmarcarTodos->click();
    EXPECT_EQ(tela->ContaNotasSelecionadas(), 0);
    // Marks row 2 alone and inverts, so with ten rows nine end up marked. The cursor must come
    // back to row 2 although the inversion visits each row.
    tela->qryGrid->setRecNo(2);
    tela->qryGrid->edit();
    tela->qryGrid->field("SELECAO").setValue(1);
    tela->qryGrid->post();
    tela->btnInverterSelecao->click();
    EXPECT_EQ(tela->ContaNotasSelecionadas(), total - 1);
    EXPECT_EQ(tela->qryGrid->recNo(), 2);
    // The marks never reach the database.
    tela->qryGrid->applyUpdates();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA WHERE DATA_ATUALIZACAO IS NOT NULL").asInteger(), 0);
}

// A key for the invoice as typed: the supplier's state, the emission month, its tax number.
QString chavePara(plat::db::Query& n, const QString& serie, const QString& numero)
{
    // Taken from the current row, so the month in the key agrees with the emission whatever day
    // the demo data is built on. The caller must already stand on the invoice.
    const QString aamm = plat::DateTime(n.field("DATA_EMISSAO").asFloat()).toQDate().toString("yyMM");
    // Builds the first 43 digits: state, year and month, tax number, model, series, number,
    // emission type and code. Series "1" becomes "001" and number "88431" becomes "000088431";
    // without the padding the later fields would shift and be read from the wrong positions.
    const QString base = "52" + aamm + "04512778000130" + "55" + serie.rightJustified(3, '0') +
                         numero.rightJustified(9, '0') + "1" + "12345678";
    // The 44th digit is the modulo 11 check digit over the other 43, so the key is well formed and
    // a refusal must come from its contents.
    return base + Rotinas::DigitoModulo11(base, 9, false);
}

// One key to post on invoice 2. numeroNaChave goes into the key alone and not into the invoice,
// which is how a disagreement is made; grava tells whether the post succeeds in spite of any
// warnings.
struct CasoChave {
    const char* nome;
    const char* serie;
    const char* numeroNaChave;
    bool grava;
    const char* aviso;   // warnings in order, separated by '|'
};

class ChaveTest : public NotasEntradaTest, public ::testing::WithParamInterface<CasoChave> {};

TEST_P(ChaveTest, KeyChecksRunWhileTheKeyEditIsEnabled)
{
    const CasoChave& c = GetParam();
    // The checks on the key depend on this edit of the detail form being enabled, even though the
    // detail is never shown here. It is enabled before the post that reads it.
    tela->Detalhe()->DBEdit_ChaveAcessoNFe->setEnabled(true);
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("SERIE").setValue(QString(c.serie));
    // A series that is not a number can't be written into the key, so "U" goes in as "0", which is
    // padded to "000"; series "1" is used as it is.
    n.field("CHAVE_ACESSO_NFE").setValue(chavePara(n, bool(QString(c.serie).toInt()) ? c.serie : "0", c.numeroNaChave));
    // Queues one answer per expected warning, in order. SkipEmptyParts makes a case without
    // warnings queue none.
    for (const QString& a : QString::fromUtf8(c.aviso).split('|', Qt::SkipEmptyParts)) dialogs->answer(plat::ui::Result::Ok, a);
    if (c.grava) {
        EXPECT_NO_THROW(n.post());
        EXPECT_EQ(n.state(), plat::db::DataSetState::Browse);
    } else {
        EXPECT_THROW(n.post(), plat::SilentAbort);
        n.cancel();
    }
}

// A series that is not numeric produces a warning and still saves, while a key with number 88432
// on invoice 88431 stops the post. The pair separates warnings from refusals.
INSTANTIATE_TEST_SUITE_P(Chaves, ChaveTest, ::testing::Values(
    CasoChave{"AgreeingKeySaves", "1", "88431", true, ""},
    CasoChave{"NonNumericSeriesWarnsAndStillSaves", "U", "88431", true,
              "Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"},
    CasoChave{"KeyOfAnotherNumberIsRefused", "1", "88432", false, "   Número inválido"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The key is built to agree with the invoice, so the cleared authority code of GO, the supplier's
// state, is what makes the post fail. The check can't compare the first two digits without that
// code.
TEST_F(NotasEntradaTest, KeyCheckNeedsTheStateTaxAuthorityCode)
{
    host->execute("UPDATE KALVO_MAT.ESTADO SET CODIGO_ORGAO_SEFAZ = NULL WHERE UF = 'GO'");
    tela->Detalhe()->DBEdit_ChaveAcessoNFe->setEnabled(true);
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", 2));
    auto& n = *tela->Q_Nota_Entrada;
    n.edit();
    n.field("CHAVE_ACESSO_NFE").setValue(chavePara(n, "1", "88431"));
    dialogs->answer(plat::ui::Result::Ok, QString::fromUtf8("É Necessário informar o Código do Orgão Sefaz para o Estado GO"));
    EXPECT_THROW(n.post(), plat::SilentAbort);
    n.cancel();
}

// ---------------------------------------------------------------------------------------------
// The posting checks over the row's values.

U_NotasEntrada::NotaEmEdicao notaAutorizada(int imprime = 0)
{
    // Builds an invoice that passes all checks: the stored values equal the typed ones, entry is a
    // day after emission, and the key carries series 001 and number 1201. Each case then changes
    // as little as it can, so the message it gets belongs to that change.
    U_NotasEntrada::NotaEmEdicao n;
    n.modeloDocumento = "55";
    n.notaEntrada = "1201";
    n.serie = "1";
    n.especie = "NFE";
    n.codigoEmpresa = 1;
    n.codigoFornecedor = 2001;
    n.dataEmissao = 46000;
    n.dataEntrada = 46001;
    // The second value, "A", is the situation of the NF-e as authorised; the renumbering check
    // depends on it. The last one tells whether the stored category prints the return invoice.
    U_NotasEntrada::ValoresGravados g{"1201", "A", "1", "NFE", 1, 2001, imprime};
    n.gravado = g;
    n.chaveAcesso = "50261147318625000160550010000012011100000010";
    return n;
}

// One change to the valid invoice and the message it must lead to. altera is a plain function
// pointer, so the lambdas in the table can't capture anything.
struct CasoValidacao {
    const char* nome;
    void (*altera)(U_NotasEntrada::NotaEmEdicao&);
    const char* mensagem;    // empty: passes
};

// Needs neither database nor form, because ValidaNota works on the values in the structure alone.
class ValidacaoTest : public ::testing::TestWithParam<CasoValidacao> {};

TEST_P(ValidacaoTest, ChecksInOrder)
{
    const CasoValidacao& c = GetParam();
    U_NotasEntrada::NotaEmEdicao n = notaAutorizada();
    c.altera(n);
    const auto falha = U_NotasEntrada::ValidaNota(n);
    // A leading null character means an empty message, so no failure is expected. The failure's
    // text is streamed just when the expectation fails, which is when the optional holds a value.
    if (!*c.mensagem) {
        EXPECT_FALSE(falha.has_value()) << falha->mensagem.toStdString();
    } else {
        ASSERT_TRUE(falha.has_value());
        EXPECT_EQ(falha->mensagem, QString::fromUtf8(c.mensagem));
    }
}

// ModelMissingComesFirst also changes the number, and CategoryToOneThatPrints also differs in the
// asset flag; both fix which message wins. trocaCategoria holds old code, new code, old and new
// printing flag, then old and new asset flag. Order dates are compared with their time: against
// emission 46000, an order at 46000.5 is refused and one at 46000 passes.
INSTANTIATE_TEST_SUITE_P(Checks, ValidacaoTest, ::testing::Values(
    CasoValidacao{"Unchanged", [](U_NotasEntrada::NotaEmEdicao&) {}, ""},
    CasoValidacao{"ModelMissingComesFirst", [](U_NotasEntrada::NotaEmEdicao& n) { n.modeloDocumento = " "; n.notaEntrada = "9"; },
                  "É necessário informar o Modelo do Documento na Aba Dados! "},
    CasoValidacao{"RenumberingAuthorised", [](U_NotasEntrada::NotaEmEdicao& n) { n.notaEntrada = "1202"; },
                  "Esta nota já foi transmitida, impossível alterar sua numeração!"},
    CasoValidacao{"RenumberingWithSeriesChangePasses", [](U_NotasEntrada::NotaEmEdicao& n) { n.notaEntrada = "1202"; n.serie = "2"; }, ""},
    CasoValidacao{"RenumberingNotAuthorisedPasses", [](U_NotasEntrada::NotaEmEdicao& n) { n.notaEntrada = "1202"; n.gravado->situacaoNfe = "C"; }, ""},
    CasoValidacao{"SeriesChangeOnPrintingCategory", [](U_NotasEntrada::NotaEmEdicao& n) { n.serie = "2"; n.gravado->imprimeNotaDevolucao = 1; },
                  "Não é permitido alterar série, espécie ou numeração de notas quando Categoria Imprime Nota Devolução! Pois notas com esta opção são transmitidas!"},
    CasoValidacao{"NoNfeRowNoStoredChecks", [](U_NotasEntrada::NotaEmEdicao& n) { n.notaEntrada = "1202"; n.gravado.reset(); }, ""},
    CasoValidacao{"EmissionAfterEntry", [](U_NotasEntrada::NotaEmEdicao& n) { n.dataEmissao = 46002; },
                  "ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"},
    CasoValidacao{"KeyMissingWhenKeyEditEnabled", [](U_NotasEntrada::NotaEmEdicao& n) { n.chaveAcessoHabilitada = true; n.chaveAcesso.clear(); },
                  "Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"},
    CasoValidacao{"KeyMissingIgnoredWhenKeyEditDisabled", [](U_NotasEntrada::NotaEmEdicao& n) { n.chaveAcesso.clear(); }, ""},
    CasoValidacao{"ReturnedOrderInvoicedAfterEmission", [](U_NotasEntrada::NotaEmEdicao& n) { n.pedidoDevolvido = {{"45120", 46000.5}}; },
                  "ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data faturamento do pedido devolvido! Pedido: 45120 Data Faturamento: 09/12/2025"},
    CasoValidacao{"ReturnedOrderInvoicedSameDayPasses", [](U_NotasEntrada::NotaEmEdicao& n) { n.pedidoDevolvido = {{"45120", 46000}}; }, ""},
    CasoValidacao{"CategoryToOneThatDoesNotPrint", [](U_NotasEntrada::NotaEmEdicao& n) { n.trocaCategoria = {{"60", "20", 1, 0, 0, 0}}; },
                  "Não é possível alterar a categoria 60 que imprime nota, para a 20 que não imprime!"},
    CasoValidacao{"CategoryToOneThatPrints", [](U_NotasEntrada::NotaEmEdicao& n) { n.trocaCategoria = {{"20", "60", 0, 1, 0, 1}}; },
                  "Não é possível alterar a categoria 20 que não imprime nota, para a 60 que imprime!"},
    CasoValidacao{"CategoryToOneWithoutAssets", [](U_NotasEntrada::NotaEmEdicao& n) { n.trocaCategoria = {{"90", "20", 0, 0, 1, 0}}; },
                  "Não é possível alterar a categoria 90 que Gera Patrimonio/Bem, para a 20 que Não Gera Patrimonio/Bem!"},
    CasoValidacao{"CategoryToOneWithAssets", [](U_NotasEntrada::NotaEmEdicao& n) { n.trocaCategoria = {{"20", "90", 0, 0, 0, 1}}; },
                  "Não é possível alterar a categoria 20 que Não Gera Patrimonio/Bem, para a 90 que Gera Patrimonio/Bem!"},
    CasoValidacao{"CategoryWithSameFlagsPasses", [](U_NotasEntrada::NotaEmEdicao& n) { n.trocaCategoria = {{"20", "30", 0, 0, 0, 0}}; }, ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// With a list passed in, warnings are collected there and the return value stays empty, as that is
// reserved for what stops the post. Removing the stored values keeps the comparison with the saved
// series out of this case.
TEST(ValidacaoSerie, NonNumericSeriesOfAnElectronicDocumentWarnsAndGoesOn)
{
    U_NotasEntrada::NotaEmEdicao n = notaAutorizada();
    n.gravado.reset();
    n.serie = "U";
    n.chaveAcessoHabilitada = true;
    std::vector<U_NotasEntrada::FalhaValidacao> avisos;
    EXPECT_FALSE(U_NotasEntrada::ValidaNota(n, &avisos).has_value());
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].mensagem, QString::fromUtf8("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"));
    EXPECT_FALSE(avisos[0].aborta);
    // The warning also names the control that should receive the focus, so the screen can lead the
    // user to the field concerned.
    EXPECT_EQ(avisos[0].controleFoco, "DBEdit44");
}

// A situation text as shown in the grid and the filter box whose colour its row takes.
struct CasoCor {
    const char* texto;
    U_NotasEntrada::CaixaSituacao caixa;
};

// A pure function of the text is tested, so no form or database is opened.
class CorTest : public ::testing::TestWithParam<CasoCor> {};

TEST_P(CorTest, SituationTextPicksItsBox)
{
    EXPECT_EQ(U_NotasEntrada::CaixaDaSituacao(QString::fromUtf8(GetParam().texto)), GetParam().caixa);
}

// An authorised invoice shares the box of the closed ones. A text without a box of its own, such
// as "DIGITADA", and an empty one both give Nenhuma, so those rows have no box to take a colour
// from.
INSTANTIATE_TEST_SUITE_P(Cores, CorTest, ::testing::Values(
    CasoCor{"FECHADA", U_NotasEntrada::CaixaSituacao::Fechadas},
    CasoCor{"Autorizada", U_NotasEntrada::CaixaSituacao::Fechadas},
    CasoCor{"CANCELADA", U_NotasEntrada::CaixaSituacao::Canceladas},
    CasoCor{"Denegada", U_NotasEntrada::CaixaSituacao::Denegadas},
    CasoCor{"DIGITADA", U_NotasEntrada::CaixaSituacao::Nenhuma},
    CasoCor{"", U_NotasEntrada::CaixaSituacao::Nenhuma}));

// A cancelled invoice with a write-off date and a letter outside the known set both end in
// "FECHADA", so an unexpected letter never gives an empty description. "D" shows that known
// letters keep their own text.
TEST(DescricaoSituacao, WriteOffDateAndUnknownLettersReadClosed)
{
    EXPECT_EQ(U_NotasEntrada::DescricaoSituacao("C", true), "FECHADA");
    EXPECT_EQ(U_NotasEntrada::DescricaoSituacao("X", false), "FECHADA");
    EXPECT_EQ(U_NotasEntrada::DescricaoSituacao("D", false), QString::fromUtf8("DIVERGÊNCIAS"));
    EXPECT_EQ(U_NotasEntrada::CorLinhaSelecionada(), QColor(10, 36, 106));
}

// Compares the style of the cancelled rows with the colour of the box on the form and not with a
// fixed value, so the box is the one place where the colour is decided.
TEST_F(NotasEntradaTest, GridColoursRowsWithTheBoxColourAndShowsTheFooter)
{
    executa(1, true, true, true);
    EXPECT_TRUE(tela->gridNotas->footerVisible());
    EXPECT_FALSE(tela->gridNotas->groupByBoxVisible());
    const int colSit = tela->gridNotas->columnOf("DESC_SITUACAO");
    ASSERT_GE(colSit, 0);
    bool viuCancelada = false;
    // View rows follow the grid's sort, not the dataset's order.
    auto& modelo = tela->gridNotas->model();
    for (int r = 0; r < modelo.rowCount(); ++r) {
        const QString t = modelo.index(r, colSit).data().toString();
        if (t != "CANCELADA") continue;
        viuCancelada = true;
        const auto estilo = tela->gridNotas->cellStyle(r, colSit, false);
        // The text colour is optional, so its presence is asserted before it is dereferenced.
        ASSERT_TRUE(estilo.text.has_value());
        EXPECT_EQ(*estilo.text, tela->CkbCanceladas->palette().color(QPalette::WindowText));
        // The same cell asked for as selected: the highlight of CorLinhaSelecionada with white
        // text takes over from the situation colour.
        const auto sel = tela->gridNotas->cellStyle(r, colSit, true);
        EXPECT_EQ(sel.selectedBackground, QColor(10, 36, 106));
        EXPECT_EQ(sel.selectedText, QColor(Qt::white));
    }
    // Guards the loop: without a cancelled row in view its checks would never run and the test
    // would pass empty.
    EXPECT_TRUE(viuCancelada);
}

TEST_F(NotasEntradaTest, EDocButtonOpensTheCompanysManagerOnTheInvoicesNfeAndReopensTheList)
{
    // The manager screen asks the Manager for its modes and certificate: a simulator answers.
    edocsim::Options opcoes;
    // Must equal the EDOC_ columns written below. The manager screen reads these, while the event
    // search in the list uses the XML_ columns of the same table.
    opcoes.account = {"GRUPO1", "OPERADOR", "teste"};
    edocsim::ManagerSimulator sim(opcoes);
    sim.start();
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = 'GRUPO1', "
                  "EDOC_USUARIO = 'OPERADOR', EDOC_SENHA = 'teste' WHERE CODIGO_EMPRESA = 1",
                  {sim.port()});
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(1)));
    int mostrada = 0;
    modal->then([&](plat::ui::Form& f) {
        auto& edoc = dynamic_cast<U_eDoc::TF_eDoc&>(f);
        EXPECT_EQ(edoc.vIdentificador, u"Ex_F_Nota_Entrada_Novo");
        EXPECT_EQ(edoc.Q_NFe->field(QStringLiteral("ID_NOTA_FISCAL")).asInteger(), 1);
        // Counted inside the callback, so the later check for 1 proves that the screen was shown,
        // and shown once.
        ++mostrada;
        f.close();
    }, QStringLiteral("F_eDoc"));
    tela->BtneDoc->click();
    EXPECT_EQ(mostrada, 1);
    // The list's dataset has to be open again when the manager screen returns, because it may have
    // changed the invoice's situation.
    EXPECT_TRUE(tela->Q_Nota_Entrada->active());
    // Deleted by hand so that the null check at the end can only mean that the second click
    // created no screen, not that the first one is still around.
    delete U_eDoc::F_eDoc;

    // An invoice without its NF-e row says so and opens nothing.
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET ID_NOTA_FISCAL = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 2");
    // The link to the NF-e was removed directly in the table, so the list is run again to read the
    // change before the row is used.
    executa(1, true, true, true);
    ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(2)));
    dialogs->expect(plat::ui::MsgType::Information,
                    QString::fromUtf8("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe Correspondente!"));
    tela->BtneDoc->click();
    EXPECT_EQ(U_eDoc::F_eDoc, nullptr);
}

} // namespace
