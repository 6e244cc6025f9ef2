// The list of the EPEC contingency NF-e still to be authorised: the marks, the run that hands the
// marked documents to the manager screen and has it resolve the whole list, the sent counter, the
// documents kept listed by the runs, and the regeneration of an NF-e from its source document.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <QAbstractButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTextCursor>
#include <QWidget>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_dialogs/U_eDocContingenciaEPEC.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/U_Erro.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace erpdb {
// These three functions are declared here by hand, so their signatures have to stay in step with
// the definitions. The log keeps one text per call, such as gerar_nfe(7001|F|1), in the order the
// calls were made.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
// Takes the whole text of a call as the log writes it, arguments included, so a test can fail the
// second item of a document and let the first one through.
void failNfeRegenerationCall(const std::string& chamada);
} // namespace erpdb

namespace {

using U_eDocContingenciaEPEC::F_eDocContingenciaEPEC;
using U_eDocContingenciaEPEC::TF_eDocContingenciaEPEC;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// The manager screen as the list sees it: its selection reads IN-list key 1, its resolve walks
// the list it is given from the current row and writes its own log; what it saw is kept.
class GerenciadorFalso : public QWidget, public U_ControleTipoDocumento::ITelaEDoc {
public:
    GerenciadorFalso()
    {
        // Parented to this widget, so Qt deletes the log together with the screen.
        RichProgresso = new plat::ui::RichLog(this);
        RichProgresso->setObjectName(QStringLiteral("RichProgresso"));
        // The selection is ordered by id and not by the list's order: documents 12 and 11 marked
        // in the list read back here as 11, 12.
        selecao.sql.assign({QStringLiteral("SELECT ID_NOTA_FISCAL FROM KALVO_NFE.NOTA_FISCAL"),
                            QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                            QStringLiteral(" ORDER BY ID_NOTA_FISCAL")});
    }
    // Hands out the address of a member; the screen keeps ownership and the list must not delete
    // it.
    plat::db::DataSet* NFeSelecionada() override { return &selecao; }
    plat::db::DataSet* ParametrosVendas() override { return nullptr; }
    bool abaRomaneioVisivel() const override { return false; }
    void dadosCancelamento(const QString&, const QString&, int, int, int, bool) override {}
    void exibirLog(const QString& texto, unsigned) override { RichProgresso->addLine(texto); }
    // Q_Notas is not rewound before the first walk, so a run that left the cursor past the first
    // row would show up as ids absent from resolvidas.
    void resolverNFeFacade(plat::db::DataSet& Q_Notas) override
    {
        // This class never opens selecao itself; the list reaches the query through
        // NFeSelecionada, and what it holds at this moment is what gets recorded.
        for (selecao.first(); !selecao.eof(); selecao.next()) selecionadas << selecao.field(0).asString();
        // Each resolve starts with an empty log, so the copy the list takes afterwards holds the
        // lines of that resolve alone.
        RichProgresso->clear();
        for (; !Q_Notas.eof(); Q_Notas.next()) {
            resolvidas << Q_Notas.field(QStringLiteral("ID_NOTA_FISCAL")).asString();
            // The counter is read through the global form pointer after the cursor has reached the
            // row, so the form must exist during a resolve. On the first row of three it already
            // reads "1 / 3".
            enviados << F_eDocContingenciaEPEC->lblTransmQTD->text();
            RichProgresso->addLine(QStringLiteral("NFe ") + resolvidas.last() + QStringLiteral(" consultada"));
            // The hook runs with the cursor on the row just recorded. It receives the very data
            // set being walked, so a hook that moves the cursor would change the walk.
            if (aoResolver) aoResolver(Q_Notas);
        }
        // Back over the list once more, as a resolve that puts its selection back does.
        for (Q_Notas.first(); !Q_Notas.eof(); Q_Notas.next()) enviados << F_eDocContingenciaEPEC->lblTransmQTD->text();
        // Blue and written last, which is what the check on the colour of the list's copy relies
        // on.
        RichProgresso->addLine(QStringLiteral("Resolve concluído"), Qt::blue);
    }

    plat::ui::RichLog* RichProgresso;
    plat::db::Query selecao;
    QStringList selecionadas, resolvidas, enviados;
    // Empty unless a test sets it, hence the check before the call.
    std::function<void(plat::db::DataSet&)> aoResolver;
};

// Seeds five invoices with their source documents and gives each test a fresh manager screen.
// Tests work inside abrir, which runs their steps while the list is open, and then compare the ids
// kept by the screen, the IN-list keys in the database and the log of regeneration calls.
class ContingenciaEPECTest : public librarytest::LibraryTest {
protected:
    ContingenciaEPECTest()
    {
        sync();
        // The call log and the chosen failure are shared by the whole program, not held by the
        // fixture, so both are reset before a test starts.
        erpdb::clearNfeSendCalls();
        erpdb::failNfeRegenerationCall({});
        // Parents come before the rows that point to them. Invoices 12 and 11 come from outgoing
        // documents 7001 and 7002, and 13 from incoming document 9001. The return chains are 9001
        // > 61 > 62 > 63 for the customer's return and 7001 > 71 > 72 > 73 for the other one. Ids
        // and numbers are ordered differently on purpose of the checks: 12, 13, 11 carry 501, 502,
        // 503.
        for (const char* s : {
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (31, 310, 'Casa de Carnes Central')",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (32, 320, 'Mercado do Porto')",
                 // Listed: 12 processing, 13 rejected, 11 processing (ordered by number).
                 "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO, FORMA_EMISSAO,"
                 " ID_ENTIDADE_DEST, CODIGO_ENTIDADE_DEST, NOME_DEST, ORIGEM, SEQUENCIAL_NOTA) VALUES (12, 1, 501, '1', 'P', 4, 31, 310, 'Casa de Carnes Central', 'F', 7001)",
                 "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO, FORMA_EMISSAO,"
                 " ID_ENTIDADE_DEST, CODIGO_ENTIDADE_DEST, NOME_DEST, ORIGEM, SEQUENCIAL_NOTA) VALUES (13, 2, 502, '1', 'R', 4, 32, 320, 'Mercado do Porto', 'FE', 9001)",
                 "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO, FORMA_EMISSAO,"
                 " ID_ENTIDADE_DEST, CODIGO_ENTIDADE_DEST, NOME_DEST, ORIGEM, SEQUENCIAL_NOTA) VALUES (11, 1, 503, '1', 'P', 4, 31, 310, 'Casa de Carnes Central', 'F', 7002)",
                 // Not listed: a normal-mode invoice in processing and an EPEC one in typing.
                 "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO, FORMA_EMISSAO,"
                 " ID_ENTIDADE_DEST) VALUES (14, 1, 504, '1', 'P', 1, 31)",
                 "INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO, FORMA_EMISSAO,"
                 " ID_ENTIDADE_DEST) VALUES (15, 1, 505, '1', 'D', 4, 31)",
                 // The items of the source documents, in an order other than their keys'.
                 "INSERT INTO KALVO_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA) VALUES (702, 7001)",
                 "INSERT INTO KALVO_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA) VALUES (701, 7001)",
                 "INSERT INTO KALVO_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA) VALUES (711, 7002)",
                 "INSERT INTO KALVO_MAT.ITEM_NOTA_SERVICO (SEQUENCIAL_ITEM_NOTA_SERVICO, ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA) VALUES (801, 1, 7001)",
                 "INSERT INTO KALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (852, 9001)",
                 "INSERT INTO KALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) VALUES (851, 9001)",
                 "INSERT INTO KALVO_PEC.ITEM_ESPECIE_NOTA (ID_ITEM_ESPECIE_NOTA, SEQUENCIAL_NOTA_ENTRADA) VALUES (901, 9001)",
                 "INSERT INTO KALVO_PEC.ITEM_DESCRICAO_NOTA (ID_ITEM_DESCRICAO_NOTA, SEQUENCIAL_NOTA_ENTRADA) VALUES (951, 9001)",
                 "INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE (ID_DEVOLUCAO_CLIENTE, SEQUENCIAL_NOTA_ENTRADA) VALUES (61, 9001)",
                 "INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA (ID_DEVOLUCAO_CLIENTE_NOTA, ID_DEVOLUCAO_CLIENTE) VALUES (62, 61)",
                 "INSERT INTO KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM (ID_DEVOLUCAO_CLIENTE_ITEM, ID_DEVOLUCAO_CLIENTE_NOTA) VALUES (63, 62)",
                 "INSERT INTO KALVO_MAT.NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO, SEQUENCIAL_NOTA_SAIDA) VALUES (71, 71, 7001)",
                 "INSERT INTO KALVO_MAT.ENTRADA_NOTA_DEVOLUCAO (ID_ENTRADA_NOTA_DEVOLUCAO, ID_NOTA_DEVOLUCAO) VALUES (72, 71)",
                 "INSERT INTO KALVO_PEC.ITEM_NOTA_DEVOLUCAO (ID_ITEM_NOTA_DEVOLUCAO, ID_ENTRADA_NOTA_DEVOLUCAO) VALUES (73, 72)",
             })
            host->execute(s);
    }
    ~ContingenciaEPECTest() override
    {
        // Drops a failure set by the test so that it cannot reach the next one.
        erpdb::failNfeRegenerationCall({});
        // Runs in the destructor's body, while the manager screen and the base fixture still
        // exist, so forms waiting for deletion go before the objects they may refer to.
        processDeferredDeletes();
    }

    // Opens the list from the manager screen as its EPEC button does; `passos` act on it.
    void abrir(const std::function<void(TF_eDocContingenciaEPEC&)>& passos)
    {
        // The factory is looked up by the interface's name, so this also checks that the dialog is
        // registered under it; get gives null when it is not.
        const auto* f = api::DialogRegistry::get<api::ITF_eDocContingenciaEPEC::Fabrica>(
            QString::fromLatin1(api::ITF_eDocContingenciaEPEC::kNome));
        // ASSERT_NE leaves this helper only. The calling test goes on, with its steps never run.
        ASSERT_NE(f, nullptr);
        auto lista = (*f)(tela);
        // The steps have to be queued before ShowModal, which does not return until the form
        // closes. That is also why the lambda can capture the locals by reference.
        modal->then([&](plat::ui::Form& form) {
            auto& t = dynamic_cast<TF_eDocContingenciaEPEC&>(form);
            passos(t);
            // Closes the form so that ShowModal can return. It is clicked even when the steps have
            // already closed the list, as the Esc test does.
            t.SpeedButton2->click();
        });
        lista->ShowModal();
    }
    // "id:mark" of each row in the list's order.
    static QStringList marcas(TF_eDocContingenciaEPEC& t)
    {
        // Walks the query itself, so the order is that of the list's SQL whatever the sorting of
        // the grid. The cursor is left past the last row.
        QStringList r;
        plat::db::Query& q = *t.Q_Nota;
        for (q.first(); !q.eof(); q.next())
            r << q.field(QStringLiteral("ID_NOTA_FISCAL")).asString() + u':' + q.field(QStringLiteral("SEL")).asString();
        return r;
    }
    // The ticking of a row's check box in the grid (view row, from 0).
    static void marcar(TF_eDocContingenciaEPEC& t, int linha, bool marcado)
    {
        // Goes through the model with the check-state role, as a click on the box does. The row is
        // counted in the view, so after a sort the same number means another document; the column
        // is found by field name and does not depend on its position.
        auto& m = t.cxGridNFeTB->model();
        m.setData(m.index(linha, t.cxGridNFeTB->columnOf(QStringLiteral("SEL"))), marcado ? Qt::Checked : Qt::Unchecked,
                  Qt::CheckStateRole);
    }
    // Reads the ids stored under one IN-list key with a query of its own, leaving the list's
    // cursor alone. The result is sorted by number, so it tells which documents were handed over
    // but not in what order.
    QStringList chave(int n)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = :c ORDER BY NUMERO")});
        q.param(QStringLiteral("c")).setAsInteger(n);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next()) r << q.field(0).asString();
        return r;
    }
    // Copies the call log into a QStringList so that it can be compared with a literal list in one
    // expectation.
    static QStringList chamadas()
    {
        QStringList r;
        for (const std::string& c : erpdb::nfeSendCalls()) r << QString::fromStdString(c);
        return r;
    }

    GerenciadorFalso tela;
};

TEST_F(ContingenciaEPECTest, ListsTheEpecDocumentsToAuthoriseWithTheirCounters)
{
    abrir([&](TF_eDocContingenciaEPEC& t) {
        EXPECT_EQ(t.caption(), u("Documentos em Contingência EPEC não Autorizados"));
        // Ordered by document number (501, 502, 503), not by id, and every document starts marked.
        EXPECT_EQ(marcas(t), QStringList({"12:1", "13:1", "11:1"}));
        EXPECT_EQ(t.Q_Nota->field(QStringLiteral("MODELO")).asString(), QStringLiteral("55"));
        // marcas has just moved the cursor over all three rows, yet the counter stays at 0: moves
        // count only during a run.
        EXPECT_EQ(t.lblTransmQTD->text(), QStringLiteral("0 / 3"));
        EXPECT_EQ(t.lblAutorizadosQTD->text(), QStringLiteral("0"));
        // Every listed document that is not authorised counts here, the two in processing as well
        // as the rejected one, which makes 3.
        EXPECT_EQ(t.lblErrosQTD->text(), QStringLiteral("3"));
        EXPECT_FALSE(t.B_Novo->isVisible());
        EXPECT_FALSE(t.B_Sair->isEnabled());
        EXPECT_TRUE(t.cxGridNFeTB->column(t.cxGridNFeTB->columnOf(QStringLiteral("ID_NOTA_FISCAL"))).readOnly);
    });
}

TEST_F(ContingenciaEPECTest, TheSaveShortcutTransmitsAndEscCloses)
{
    abrir([&](TF_eDocContingenciaEPEC& t) {
        // The key is sent to the grid and not to the form, so the shortcut has to work while the
        // grid has the focus.
        plat::ui::pressKey(t.cxGridNFeTB, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(tela.resolvidas, QStringList({"12", "13", "11"}));
        // All three are marked on opening, so all three are handed over. chave sorts them, while
        // the resolve above keeps the list's order.
        EXPECT_EQ(chave(1), QStringList({"11", "12", "13"}));
        plat::ui::pressKey(t.cxGridNFeTB, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_FALSE(t.isVisible());
    });
}

// The steps run on one open list and build on each other: each expected row of marks is the
// previous one changed by a single action, so a step cannot be moved or removed alone.
TEST_F(ContingenciaEPECTest, MarksAreSetClearedAndInvertedRowByRowInTheGrid)
{
    struct Passo {
        const char* acao;   // a button, or "tick N" / "untick N" for the check box of view row N
        QStringList esperado;
    };
    // The sort matters for the step after it: descending by number, view row 0 is document 11
    // (503), so "untick 0" clears 11 and not 12.
    const std::vector<Passo> passos = {
        {"b_DesmarcarTodos", {"12:0", "13:0", "11:0"}},
        {"tick 1", {"12:0", "13:1", "11:0"}},
        {"b_InverterSelecao", {"12:1", "13:0", "11:1"}},
        {"sort", {"12:1", "13:0", "11:1"}},   // the view by number, descending: 11, 13, 12
        {"untick 0", {"12:1", "13:0", "11:0"}},
        {"b_InverterSelecao", {"12:0", "13:1", "11:1"}},
        {"b_SelecionarTodos", {"12:1", "13:1", "11:1"}},
    };
    abrir([&](TF_eDocContingenciaEPEC& t) {
        for (const Passo& p : passos) {
            const QString acao = QString::fromLatin1(p.acao);
            if (acao == u"sort") {
                t.cxGridNFeTB->sortBy(t.cxGridNFeTB->columnOf(QStringLiteral("NUMERO_DOCUMENTO")),
                                      plat::ui::grid::SortState::Descending);
            } else if (acao.startsWith(QStringLiteral("tick ")) || acao.startsWith(QStringLiteral("untick "))) {
                // The word after the space is the view row and the first letter tells the two
                // actions apart: "untick 0" gives row 0 and, not starting with t, clears the mark.
                marcar(t, acao.section(u' ', 1).toInt(), acao.startsWith(u't'));
            } else {
                // Any other action is the object name of a button. findChild gives null for an
                // unknown name, so renaming a button in the form means changing the table too.
                t.findChild<QAbstractButton*>(acao)->click();
            }
            EXPECT_EQ(marcas(t), p.esperado) << p.acao;
        }
        // The marks live in the list's cache only.
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL WHERE FORMA_EMISSAO = 4").asInteger(), 4);
    });
}

TEST_F(ContingenciaEPECTest, ARunWithNoMarksRegeneratesNothingAndStillResolvesTheWholeList)
{
    // Leaves an old number 99 under keys 1 and 10. Both must be empty after the run, so a run
    // clears them even when it has nothing to put in.
    for (int k : {1, 10}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (" + std::to_string(k) + ", 99)");
    QStringList duranteResolve;
    // Takes the list's own log at the first resolved row, before the manager's log is copied over.
    // The emptiness check keeps later rows from replacing that first reading.
    tela.aoResolver = [&](plat::db::DataSet&) {
        if (duranteResolve.isEmpty()) duranteResolve = F_eDocContingenciaEPEC->RichProgresso->lines();
    };
    abrir([&](TF_eDocContingenciaEPEC& t) {
        t.b_DesmarcarTodos->click();
        t.b_Resolver->click();
        EXPECT_EQ(duranteResolve, QStringList({"Aguarde o processamento em vermelho"}));
        EXPECT_EQ(tela.resolvidas, QStringList({"12", "13", "11"}));
        // Key 1 is empty, so the manager's selection has no rows, although the resolve still walks
        // the three listed documents.
        EXPECT_TRUE(tela.selecionadas.isEmpty());
        EXPECT_TRUE(chave(1).isEmpty());
        EXPECT_TRUE(chave(10).isEmpty());
        EXPECT_TRUE(chave(2).isEmpty());
        EXPECT_TRUE(chamadas().isEmpty());
        // The manager's log, copied after the waiting line, then the end of the run.
        EXPECT_EQ(t.RichProgresso->lines(), QStringList({"NFe 12 consultada", "NFe 13 consultada", "NFe 11 consultada",
                                                         u("Resolve concluído"), u("Processo Concluído")}));
        // The copy takes the colour and weight the manager's log has at its insertion point.
        QTextCursor copia(t.RichProgresso->document());
        // charFormat describes the character before the cursor, so position 1 reads the first
        // character of the copied text.
        copia.setPosition(1);
        EXPECT_EQ(copia.charFormat().foreground().color(), QColor(Qt::blue));
        EXPECT_EQ(copia.charFormat().fontWeight(), QFont::Bold);
        // At the end of the document the cursor reads the last character, which belongs to the
        // closing line written by the list itself and not to the copy.
        copia.movePosition(QTextCursor::End);
        EXPECT_EQ(copia.charFormat().foreground().color(), QColor(Qt::black));
        EXPECT_EQ(copia.charFormat().fontWeight(), QFont::Normal);
        EXPECT_TRUE(t.B_Grava->isEnabled());
        EXPECT_TRUE(t.b_Resolver->isEnabled());
        EXPECT_FALSE(t.vEnviandoSefaz);
    });
}

TEST_F(ContingenciaEPECTest, TheMarkedDocumentsAreHandedOverAndTheSentCounterNeverPassesTheTotal)
{
    abrir([&](TF_eDocContingenciaEPEC& t) {
        // The view is not sorted here, so row 1 is document 13.
        marcar(t, 1, false);
        t.B_Grava->click();
        // The manager's selection holds the marked documents only, in id order.
        EXPECT_EQ(tela.selecionadas, QStringList({"11", "12"}));
        EXPECT_EQ(chave(1), QStringList({"11", "12"}));
        // The marked ids go under key 2 as well as key 1.
        EXPECT_EQ(chave(2), QStringList({"11", "12"}));
        EXPECT_TRUE(chamadas().isEmpty()) << "transmitting regenerates nothing";
        // The first walk gives 1, 2, 3. The second walk moves over three more rows, and the
        // counter stops at the total instead of reaching "6 / 3". The unmarked 13 counts too,
        // since the total is that of the rows listed.
        EXPECT_EQ(tela.enviados, QStringList({"1 / 3", "2 / 3", "3 / 3", "3 / 3", "3 / 3", "3 / 3"}));
        EXPECT_EQ(t.lblTransmQTD->text(), QStringLiteral("3 / 3"));
        EXPECT_FALSE(t.vEnviandoSefaz);
        // After the run the list no longer counts moves.
        t.Q_Nota->first();
        EXPECT_EQ(t.lblTransmQTD->text(), QStringLiteral("3 / 3"));
    });
}

TEST_F(ContingenciaEPECTest, TheDocumentsOfTheRunsStayListedUntilTheListIsOpenedAgain)
{
    // The resolve authorises 12; it leaves the processing and rejected ones.
    tela.aoResolver = [&](plat::db::DataSet& q) {
        // The update happens while the cursor is on 12, so the database changes in the middle of
        // the run and the open list does not see it yet.
        if (q.field(QStringLiteral("ID_NOTA_FISCAL")).asInteger() == 12)
            host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 12");
    };
    abrir([&](TF_eDocContingenciaEPEC& t) {
        t.B_Grava->click();
        EXPECT_EQ(t.lblAutorizadosQTD->text(), QStringLiteral("0")) << "the counters change only on reopening";
        // Opens the query again. Document 12 no longer meets the condition of the list, being
        // authorised, and is there only because a run has included it.
        t.b_localiza->click();
        // Reopening sets the marks afresh: off for the authorised document, on for the two still
        // pending.
        EXPECT_EQ(marcas(t), QStringList({"12:0", "13:1", "11:1"}));
        EXPECT_EQ(t.lblAutorizadosQTD->text(), QStringLiteral("1"));
        EXPECT_EQ(t.lblErrosQTD->text(), QStringLiteral("2"));
        EXPECT_EQ(t.lblTransmQTD->text(), QStringLiteral("3 / 3"));
        // Forgets the ids of the first run so that the next comparison covers the second run
        // alone.
        tela.resolvidas.clear();
        t.B_Grava->click();
        EXPECT_EQ(tela.resolvidas, QStringList({"12", "13", "11"})) << "listed only through the runs, and resolved again";
        // Document 12 is resolved again but, being unmarked, is not handed over.
        EXPECT_EQ(chave(1), QStringList({"11", "13"}));
    });
    // A newly opened list does not remember the documents of earlier runs, so 12 is gone.
    abrir([&](TF_eDocContingenciaEPEC& t) { EXPECT_EQ(marcas(t), QStringList({"13:1", "11:1"})); });
}

TEST_F(ContingenciaEPECTest, RegenerationCallsTheStandInsOfEachOriginInOrder)
{
    struct Caso {
        const char* origem;
        int sequencial;
        QStringList itens;
    };
    // Items are expected in key order although 702 and 852 were inserted before 701 and 851. FE
    // takes the items of FEA and then those of FEM, 901 and 951. DS and DE reach theirs through
    // the return chains, 9001 to 63 and 7001 to 73. An unknown origin still generates the header,
    // with no items.
    const Caso casos[] = {
        {"F", 7001, {"701", "702"}},
        {"A", 7001, {"801"}},
        {"ES", 9001, {"851", "852"}},
        {"FEA", 9001, {"901"}},
        {"FEM", 9001, {"951"}},
        {"FE", 9001, {"901", "951"}},
        {"DS", 9001, {"63"}},
        {"DE", 7001, {"73"}},
        {"X", 7001, {}},
    };
    for (const Caso& c : casos) {
        // Document 14 is reused for every case, rewritten with the origin and source under test.
        // It is not in the list, and regerarNFe takes an id and needs no open dialog.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ORIGEM = '" + std::string(c.origem) + "', SEQUENCIAL_NOTA = "
                      + std::to_string(c.sequencial) + " WHERE ID_NOTA_FISCAL = 14");
        erpdb::clearNfeSendCalls();
        U_eDocContingenciaEPEC::regerarNFe(14);
        const QString o = QString::fromLatin1(c.origem);
        // The header call carries the number of the source document, while each item call carries
        // the item's own key. Both sit between the switching on and off of replication mode.
        QStringList esperado{QStringLiteral("enable_replication_mode"),
                             QStringLiteral("gerar_nfe(%1|%2|1)").arg(c.sequencial).arg(o)};
        for (const QString& item : c.itens) esperado << QStringLiteral("gerar_item_nfe(%1|%2|1)").arg(item, o);
        esperado << QStringLiteral("disable_replication_mode");
        EXPECT_EQ(chamadas(), esperado) << c.origem;
    }
}

TEST_F(ContingenciaEPECTest, AFailedRegenerationSwitchesReplicationOffAndIsRaisedWithItsMessage)
{
    struct Caso {
        int id;
        const char* falha;
        QStringList esperado;
        const char* mensagem;
    };
    // In the first case the failing call is logged too, and the switch-off still follows it. In
    // the second no invoice 404 exists, so reading it raises Oracle's "no data found" before any
    // generation call.
    const Caso casos[] = {
        {12, "gerar_item_nfe(702|F|1)",
         {"enable_replication_mode", "gerar_nfe(7001|F|1)", "gerar_item_nfe(701|F|1)", "gerar_item_nfe(702|F|1)",
          "disable_replication_mode"},
         "Falha ao gerar gerar_item_nfe(702|F|1)"},
        {404, "", {"enable_replication_mode", "disable_replication_mode"}, "ORA-01403"},
    };
    for (const Caso& c : casos) {
        erpdb::clearNfeSendCalls();
        // The empty text of the second case also removes the failure set by the first.
        erpdb::failNfeRegenerationCall(c.falha);
        try {
            U_eDocContingenciaEPEC::regerarNFe(c.id);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.id;
        } catch (const std::runtime_error& e) {
            // Looks for a part of the message, since only the error code is fixed for the missing
            // invoice.
            EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
        }
        EXPECT_EQ(chamadas(), c.esperado) << c.id;
    }
}

TEST_F(ContingenciaEPECTest, AFailedRegenerationStopsTheRunAndGivesTheButtonsBack)
{
    // 12 is generated again and handed over; 13 fails; 11 is never reached.
    erpdb::failNfeRegenerationCall("gerar_item_nfe(901|FE|1)");
    QString erro;
    abrir([&](TF_eDocContingenciaEPEC& t) {
        // The error dialog opens inside the click on b_Resolver, so its handler has to be queued
        // first. The name ties the handler to that form, which the static_cast below depends on.
        modal->then([&](plat::ui::Form& f) {
            auto& dlg = static_cast<U_Erro::TF_Erro&>(f);
            erro = dlg.Memo1->toPlainText();
            dlg.SpeedButton1->click();
        }, "F_Erro");
        t.b_Resolver->click();
        EXPECT_EQ(erro, QStringLiteral("Falha ao gerar gerar_item_nfe(901|FE|1)"));
        EXPECT_TRUE(tela.resolvidas.isEmpty());
        // Each document is handed over right after its own regeneration: 12 is already under both
        // keys when 13 fails, and nothing takes it back.
        EXPECT_EQ(chave(1), QStringList({"12"}));
        EXPECT_EQ(chave(2), QStringList({"12"}));
        // Replication mode is switched on and off once per document, not once per run, and the
        // pair of 13 is closed in spite of the failure.
        EXPECT_EQ(chamadas(), QStringList({"enable_replication_mode", "gerar_nfe(7001|F|1)", "gerar_item_nfe(701|F|1)",
                                           "gerar_item_nfe(702|F|1)", "disable_replication_mode", "enable_replication_mode",
                                           "gerar_nfe(9001|FE|1)", "gerar_item_nfe(901|FE|1)", "disable_replication_mode"}));
        EXPECT_TRUE(t.B_Grava->isEnabled());
        EXPECT_TRUE(t.b_Resolver->isEnabled());
        EXPECT_FALSE(t.vEnviandoSefaz);
    });
}

TEST_F(ContingenciaEPECTest, TheComponentScreensButtonOpensTheListOnlyInTheNormalMode)
{
    auto* nativa = plat::ui::createForm(U_eDoc_Nativo::F_eDoc_Nativo);
    // The modes as loaded, without the change of mode that choosing one asks for.
    const QSignalBlocker semTroca(nativa->comboModo);
    nativa->comboModo->clear();
    // The first item added to an empty combo box becomes the current one, so the screen starts in
    // Normal.
    nativa->comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("EPEC")});
    // The expectations inside the handler would not run if the list never opened; the flag makes
    // that case fail.
    bool aberta = false;
    modal->then([&](plat::ui::Form& form) {
        auto& t = dynamic_cast<TF_eDocContingenciaEPEC&>(form);
        aberta = true;
        EXPECT_EQ(marcas(t), QStringList({"12:1", "13:1", "11:1"}));
        t.SpeedButton2->click();
    });
    nativa->btnContingencia->click();
    EXPECT_TRUE(aberta);
    // In contingency the list stays closed.
    nativa->comboModo->setCurrentIndex(nativa->comboModo->findText(QStringLiteral("EPEC")));
    // Queued before the click that raises it. No handler waits for a form this time, as only the
    // message is expected.
    dialogs->expect(plat::ui::MsgType::Warning, u("A forma de emissão deve estar no Modo Normal"));
    nativa->btnContingencia->click();
    delete nativa;
}

} // namespace
