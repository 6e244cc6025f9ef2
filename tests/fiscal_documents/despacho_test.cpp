// The manager screen's dispatch on the demo database with the manager simulator: the mark
// buttons over the grid rows as shown, the selections in display order, printing on the printer
// and as merged PDFs, the imported document's actions, the NFS-e cancellation, and the dialogs
// reached by their global names.
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace erpdb {
// Declared here by hand, so the names and parameters must match the definitions linked into the
// test. nfeSendCalls returns the recorded calls as text and clearNfeSendCalls empties the record,
// which the NFS-e cancellation test needs to count only its own calls.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
}

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace api = fiscal_dialogs::api;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Fixture for the dispatch tests. A test first prepares rows and simulator documents, then hands
// naTela an entry point and a set of checks, and reads the simulator's log, the database and
// lancados once the screen has closed. The screen is created on first use, so whatever the
// constructors and the test write beforehand is already in place when it appears.
class Despacho : public edoctest::EDocTest {
protected:
    Despacho()
    {
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        // Replaces the process-wide launcher, so nothing is started on the test machine. Each call
        // becomes one string, the program followed by its arguments, and true tells the caller
        // that the launch succeeded.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            lancados << programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' '));
            return true;
        });
    }
    ~Despacho() override
    {
        // The launcher captures this fixture and would dangle after it, so it is reset here. The
        // dialog registry is global too: factories left in it by one test would be found by the
        // next, and some of them hold references to that test's locals.
        plat::files::setLauncher({});
        for (const char* n : {api::ITF_eDocCancelamento::kNome, api::ITF_Inutilizacao_eDoc::kNome, api::ITF_eDocObservacao::kNome})
            reg::remove(QString::fromLatin1(n));
    }

    using ctd_t = U_ControleTipoDocumento::IImplementsEdoc;

    // Creates the screen at the first call and returns the same one afterwards. Importado relies
    // on this: it sets the identifier on the screen before naTela opens it.
    TF_eDoc& tela()
    {
        if (!tela_) tela_ = dynamic_cast<TF_eDoc*>(cria(1));
        return *tela_;
    }
    // Runs the checks on the screen shown by the entry point, then closes it.
    void naTela(const std::function<void(ctd_t&)>& entrada, const std::function<void(TF_eDoc&)>& checar)
    {
        // The handler has to be registered before entrada runs, because the form is shown and
        // closed inside that call. An ASSERT that fails in checar returns only from checar, so
        // f.close() still runs and the entry point can return.
        TF_eDoc& t = tela();
        bool mostrada = false;
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        entrada(t);
        // Without this check a screen that was not shown would let the test pass with none of its
        // checks run.
        EXPECT_TRUE(mostrada);
    }

    // Matches the path exactly and leaves the query and body for the caller to inspect. The result
    // is a copy, in the order of the log, so index 0 is the first request to that path.
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho)
    {
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    // Reads the access key from the database instead of repeating it, so the simulator document
    // and the expected request text agree with the row the screen works on.
    std::string chave(int id)
    {
        return host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    // Gives the simulator a document under this key. The protocol is a fixed prefix plus the
    // number, so numero "3102" gives "1502600007773102". It does not touch the database: a test
    // that needs the invoice authorized there as well updates SITUACAO itself.
    void documento(const std::string& key, const std::string& numero, const std::string& situacao = "AUTORIZADA")
    {
        edocsim::Document d;
        d.key = key;
        d.numero = numero;
        d.serie = "1";
        d.situacao = situacao;
        d.cstat = "100";
        d.protocolo = "150260000777" + numero;
        d.dtAutorizacao = "17/12/2026 10:00:00";
        sim.putDocument(d);
    }
    // The ids under an IN-list key in the order they were written.
    std::vector<long long> chaveIn(int k)
    {
        std::vector<long long> out;
        // There is deliberately no sort: the tests compare the order of insertion with the order
        // of the grid, and an ORDER BY would make a wrong selection order look right.
        auto st = host->prepare("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(k));
        while (st->next()) out.push_back(st->columnInteger(0));
        return out;
    }
    // The marks of the dataset by its id column.
    static std::map<long long, int> marcas(plat::db::DataSet& ds, const char* id)
    {
        // Walks every record of the dataset by row index, including those a grid filter hides,
        // which is how the filter test sees the hidden marks. Rows sharing an id would collapse
        // into one entry, so the column passed must identify the row.
        std::map<long long, int> out;
        const int sel = ds.field(QStringLiteral("SEL")).index();
        const int i = ds.field(QString::fromLatin1(id)).index();
        for (int r = 0; r < ds.recordCount(); ++r) out[ds.valueAt(r, i).toInt64()] = ds.valueAt(r, sel).toInt();
        return out;
    }
    static int marcadas(plat::db::DataSet& ds, const char* id)
    {
        // Adds up the marks, which equals the number of marked rows as long as each mark is 0 or
        // 1.
        int n = 0;
        for (const auto& [k, v] : marcas(ds, id)) n += v;
        return n;
    }
    // Uses tela_ directly, so it may be called only after tela() has created the screen.
    QStringList log() const { return tela_->RichProgresso->lines(); }
    static void marcar(plat::db::DataSet& ds, const QString& campoId, int id, int valor = 1)
    {
        // The ASSERT leaves only this helper: a missing id fails the test, but the caller carries
        // on with its next line. On success the dataset stays positioned on the changed row.
        ASSERT_TRUE(ds.locate(campoId, plat::Variant(id)));
        ds.edit();
        ds.field(QStringLiteral("SEL")).setAsInteger(valor);
        ds.post();
    }
    // Marks exactly these invoices of the shipment list, as the user ticks them.
    static void marcarRomaneio(TF_eDoc& t, std::initializer_list<int> ids)
    {
        // Opening the list marks the typing invoices by default, so those marks are cleared first.
        // The button clears only the rows shown, hence the result is exact only while the grid is
        // unfiltered. An empty list of ids leaves nothing marked.
        t.b_DesmarcarTodos->click();
        for (int id : ids) marcar(*t.Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), id);
    }

    // Filled by tela() and null until then. The fixture does not delete it.
    TF_eDoc* tela_ = nullptr;
    // One entry per launch, as "program arguments". The tests check the count and the leading
    // program name.
    QStringList lancados;
};

// ---- marks ----

// The shipment 4001 grows to 51 invoices: 47 in typing numbered 7001 to 7047 besides its four.
class MarcasRomaneio : public Despacho {
protected:
    MarcasRomaneio()
    {
        // For i = 1 this gives invoice 7001 with number 7001, tied to shipment 4001 by outgoing
        // note 17001 and order 17001. With the shipment's own four that makes 51, one more than
        // the 50 at which the screen asks its question.
        for (int i = 1; i <= 47; ++i) {
            host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
                          "FORMA_EMISSAO, TIPO_DOCUMENTO, MODELO_DOCUMENTO_FISCAL, DATA_CRIACAO) "
                          "VALUES (:id, 1, :n, '1', 'NFE', 'D', 1, 1, '55', SYSDATE)",
                          {7000 + i, 7000 + i});
            host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, "
                          "SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO, REENTREGA) VALUES (:s, 1, :n, 'A', :id, 4001, :p, 0)",
                          {17000 + i, 7000 + i, 7000 + i, 17000 + i});
        }
        // Key 14 carries the shipment that gerenciarRomaneio opens, so it has to be written before
        // the entry point is called.
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
    }
    void abrir(const std::function<void(TF_eDoc&)>& checar)
    {
        // The ASSERT on 51 rows guards the counts used by the tests: if it fails, checar is
        // skipped and the screen still closes.
        naTela([](ctd_t& e) { e.gerenciarRomaneio(); }, [&](TF_eDoc& t) {
            ASSERT_EQ(t.Q_Romaneio->recordCount(), 51);
            // Shown from the highest number down: the lowest, 3101 (id 101), is the last row.
            t.DBTVRomaneio->sortBy(t.DBTVRomaneio->columnOf(QStringLiteral("NUMERO_DOCUMENTO")),
                                   plat::ui::grid::SortState::Descending);
            checar(t);
        });
    }
};

TEST_F(MarcasRomaneio, SelectAllOf51AsksForTheFirst50Shown)
{
    abrir([&](TF_eDoc& t) {
        dialogs->expect(MsgType::Confirmation, texto("Deseja selecionar apenas as 50 primeiras NFe´s ?"), Result::Yes);
        t.b_SelecionarTodos->click();
        // Answering Yes marks 50 of the 51. In descending order the row left over is number 3101,
        // which is id 101.
        EXPECT_EQ(marcadas(*t.Q_Romaneio, "ID_NOTA_FISCAL"), 50);
        EXPECT_EQ(marcas(*t.Q_Romaneio, "ID_NOTA_FISCAL")[101], 0) << "the last row shown stays unmarked";
        // Marking must leave the dataset's controls enabled again, or the grid would stop
        // following it.
        EXPECT_FALSE(t.Q_Romaneio->controlsDisabled());

        // The selection follows the rows as shown.
        t.selecionarNFe();
        // Key 1 receives the ids of the selection. Descending by number they are 7047 down to
        // 7001, which is 47 rows, then 104, 103 and 102, which makes 50. That is why the first is
        // 7047 and the last 102.
        const std::vector<long long> ids = chaveIn(1);
        ASSERT_EQ(ids.size(), 50u);
        EXPECT_EQ(ids.front(), 7047);
        EXPECT_EQ(ids.back(), 102);

        // Answering No does not cancel the command: it marks all 51 rows.
        dialogs->expect(MsgType::Confirmation, texto("50 primeiras"), Result::No);
        t.b_SelecionarTodos->click();
        EXPECT_EQ(marcadas(*t.Q_Romaneio, "ID_NOTA_FISCAL"), 51);
    });
}

TEST_F(MarcasRomaneio, InvertKeepsTheListAndUnmarkReopensIt)
{
    abrir([&](TF_eDoc& t) {
        // The list opens with its typing invoices marked (the 47 new ones and 3101, 3102); a tick
        // of the user's on the cancelled 3104 is kept by the inversion, which does not reopen.
        const int abertas = marcadas(*t.Q_Romaneio, "ID_NOTA_FISCAL");
        // The list opens with 49 marks, and this tick makes 50. Inverting 51 rows then leaves 51 -
        // 49 - 1 = 1 mark, on 103. Had the inversion reopened the list, the tick on 104 would have
        // been lost before it was inverted.
        marcar(*t.Q_Romaneio, QStringLiteral("ID_NOTA_FISCAL"), 104);
        t.b_InverterSelecao->click();
        auto m = marcas(*t.Q_Romaneio, "ID_NOTA_FISCAL");
        EXPECT_EQ(marcadas(*t.Q_Romaneio, "ID_NOTA_FISCAL"), 51 - abertas - 1);
        EXPECT_EQ(m.at(7001), 0);
        EXPECT_EQ(m.at(104), 0);
        EXPECT_EQ(m.at(103), 1);
        EXPECT_FALSE(t.Q_Romaneio->controlsDisabled());
        // The list is reopened with its default marks and then the shown rows are cleared. No
        // filter is set here, so that means all of them and the count is 0.
        t.b_DesmarcarTodos->click();
        EXPECT_EQ(marcadas(*t.Q_Romaneio, "ID_NOTA_FISCAL"), 0);
    });
}

TEST_F(Despacho, TwoCteOfOneNumberInTwoSeriesAreBothMarked)
{
    // Adds CT-e 206 with number 803 in series 2. A screen that looked up the row to mark by number
    // alone could hit the same record twice and leave the other unmarked, so the checks below go
    // by ID_CTE.
    host->execute("INSERT INTO KALVO_FIS.CTE (ID_CTE, CODIGO_EMPRESA, ID_CATEGORIA_CTE, MODELO_DOCUMENTO_FISCAL, ESPECIE, SERIE, "
                  "NUMERO_DOCUMENTO, SITUACAO, FORMA_EMISSAO, TIPO_CTE, FECHADO, EMITENTE_CNPJ) "
                  "VALUES (206, 1, 1, '57', 'CTe', '2', 803, 'A', 1, 0, 1, '47318625000160')");
    for (int id : {203, 206}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {id});
    naTela([](ctd_t& e) { e.gerenciarCTe(); }, [&](TF_eDoc& t) {
        ASSERT_EQ(t.Q_Cte->recordCount(), 2);
        t.b_SelecionarTodos->click();
        EXPECT_EQ(marcas(*t.Q_Cte, "ID_CTE"), (std::map<long long, int>{{203, 1}, {206, 1}}));
        t.b_InverterSelecao->click();
        EXPECT_EQ(marcadas(*t.Q_Cte, "ID_CTE"), 0);
    });
}

// The shipment's grid filtered by the user to two of its four invoices: unmarking reopens the
// list, so the shown rows are cleared and the hidden ones get their default mark back (typing
// marked); marking and the selection reach only the rows shown, inverting keeps the hidden ones.
TEST_F(Despacho, FilteredGridUnmarksOnlyItsShownRowsAndTheHiddenOnesGetTheirDefault)
{
    // The expected maps below always list all four invoices, hidden ones included, so each step
    // shows both what changed and what had to stay.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
    naTela([](ctd_t& e) { e.gerenciarRomaneio(); }, [&](TF_eDoc& t) {
        plat::db::DataSet& ds = *t.Q_Romaneio;
        const QString id = QStringLiteral("ID_NOTA_FISCAL");
        using M = std::map<long long, int>;
        ASSERT_EQ(marcas(ds, "ID_NOTA_FISCAL"), (M{{101, 1}, {102, 1}, {103, 0}, {104, 0}}));
        // The user's own ticks before filtering: the typing 3102 unticked, the cancelled 3104 ticked.
        marcar(ds, id, 102, 0);
        marcar(ds, id, 104, 1);
        plat::ui::grid::DataGrid& g = *t.DBTVRomaneio;
        // The filter works on the grid only: it shows 101 and 103, while the dataset still holds
        // four records.
        g.setColumnFilter(g.columnOf(QStringLiteral("NUMERO_DOCUMENTO")), {QStringLiteral("3101"), QStringLiteral("3103")});
        ASSERT_EQ(g.rowCount(), 2);

        t.b_DesmarcarTodos->click();
        // Reopening sets the marks to 1, 1, 0, 0, which discards the user's changes to 102 and
        // 104, and then the shown 101 and 103 are cleared. Only the hidden 102 ends up marked.
        EXPECT_EQ(marcas(ds, "ID_NOTA_FISCAL"), (M{{101, 0}, {102, 1}, {103, 0}, {104, 0}}));
        EXPECT_EQ(g.rowCount(), 2) << "the reopened list is still filtered";

        t.b_SelecionarTodos->click();
        // Only the shown 101 and 103 are set. The hidden 102 keeps its default mark and 104 stays
        // unmarked.
        EXPECT_EQ(marcas(ds, "ID_NOTA_FISCAL"), (M{{101, 1}, {102, 1}, {103, 1}, {104, 0}}));
        t.selecionarNFe();
        EXPECT_EQ(chaveIn(1), (std::vector<long long>{101, 103})) << "the marked 3102 is not shown";

        // With this tick all four are marked. Inverting clears the shown 101 and 103 and leaves
        // 102 and 104 alone. The tick on 104 proves that the list was not reopened, since its
        // default is 0.
        marcar(ds, id, 104, 1);
        t.b_InverterSelecao->click();
        EXPECT_EQ(marcas(ds, "ID_NOTA_FISCAL"), (M{{101, 0}, {102, 1}, {103, 0}, {104, 1}}));
    });
}

// The NFS-e selection starts from an empty key 1 and takes the marked rows of the NFS-e grid
// in the order it shows them.
TEST_F(Despacho, NfseSelectionTakesTheMarkedRowsAsTheGridShowsThem)
{
    // The argument of gerenciarNFSe is the key under which the ids are listed, so the 17 here and
    // the 17 in the call must agree.
    for (int id : {111, 161, 162}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, :id)", {id});
    naTela([](ctd_t& e) { e.gerenciarNFSe(17); }, [&](TF_eDoc& t) {
        plat::db::DataSet& ds = *t.Q_NFSe;
        // All three marks are set explicitly, so the result does not depend on how the list marks
        // its rows on opening. 161 is the one to be left out.
        for (const auto& [id, valor] : {std::pair{111, 1}, std::pair{161, 0}, std::pair{162, 1}})
            marcar(ds, QStringLiteral("ID_NOTA_FISCAL"), id, valor);
        t.cxGridNFSeDBTb->sortBy(t.cxGridNFSeDBTb->columnOf(QStringLiteral("NUMERO_DOCUMENTO")),
                                 plat::ui::grid::SortState::Descending);
        // A leftover in key 1 from an earlier selection. The exact comparison below fails if it is
        // not removed before the new ids are written.
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 4601)");
        plat::db::DataSet* sel = t.selecionarNFSe();
        EXPECT_EQ(sel, static_cast<plat::db::DataSet*>(t.Q_NFeSelecionada));
        EXPECT_EQ(chaveIn(1), (std::vector<long long>{162, 111}));
        EXPECT_EQ(sel->recordCount(), 2);
    });
}

// Without the Manager's control the three transmitting buttons only warn.
TEST_F(Despacho, WithoutTheManagersControlSendResolveAndCancelOnlyWarn)
{
    // Puts the invoice in typing, so that a send that went through despite the missing control
    // would show in the status checked at the end.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    naTela([](ctd_t& e) { e.gerenciarNFe(4601); }, [&](TF_eDoc& t) {
        t.FSemControle = true;
        // The handlers are called directly rather than through the buttons, so that the
        // SilentAbort raised after the warning reaches EXPECT_THROW.
        const std::pair<std::function<void()>, const char*> casos[] = {
            {[&] { t.btnEnviaClick(); }, "Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."},
            {[&] { t.btnResolveClick(); }, "Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."},
            {[&] { t.btnCancelaClick(); },
             "Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle."},
        };
        for (const auto& [clique, aviso] : casos) {
            SCOPED_TRACE(aviso);
            dialogs->expect(MsgType::Warning, texto(aviso));
            EXPECT_THROW(clique(), plat::SilentAbort);
        }
    });
    // The warning alone would not prove that the action stopped, so the simulator's log must hold
    // no request for any of the three.
    for (const char* p : {"/ManagerAPIWeb/nfe/envia", "/ManagerAPIWeb/nfe/resolve", "/ManagerAPIWeb/nfe/cancela"})
        EXPECT_TRUE(pedidos(p).empty()) << p;
    EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601").asText(), "D");
}

// ---- print ----

TEST_F(Despacho, PrinterModePrintsTheAuthorizedAndNamesTheTypingInvoice)
{
    // Invoice 102 is made authorized both at the simulator and in the database, while 101 stays in
    // typing. One selection therefore holds a printable and an unprintable document: 102 is sent
    // and 101 is named in the warning by its number, 3101.
    documento(chave(102), "3102");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 102");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
    naTela([](ctd_t& e) { e.gerenciarRomaneio(); }, [&](TF_eDoc& t) {
        marcarRomaneio(t, {101, 102});
        dialogs->expect(MsgType::Warning, texto("Os Documentos 3101 não serão impressos pois não se encontram Autorizados, "
                                                "Cancelados ou Denegados!\rOS outros Documentos Selecionados foram impressos!"));
        t.btnImprime->click();
        EXPECT_TRUE(t.btnImprime->isEnabled());
    });
    const auto impressos = pedidos("/ManagerAPIWeb/nfe/imprime");
    ASSERT_EQ(impressos.size(), 1u);
    // The access key in the query shows that the single request belongs to 102 and not to the
    // invoice that was refused.
    EXPECT_NE(impressos[0].query.find("ChaveNota=" + chave(102) + "&Impressora="), std::string::npos) << impressos[0].query;
    EXPECT_NE(impressos[0].query.find("&ModoImpressao=Impressora&quantidade=1&Url=0"), std::string::npos);
    ASSERT_EQ(pedidos("/ManagerAPIWeb/nfe/modo").size() >= 1, true);
}

TEST_F(Despacho, PdfModeMergesTheDownloadsAndCollectsTheOthersUnderKeyFive)
{
    QString destino, arquivos;
    int mesclas = 0;
    // Stands in for the PDF merge and records its arguments: the source files in one string,
    // separated by '|', and the target. It writes a small file at the target so that the steps
    // after the merge find one.
    U_KALVO::setMesclador([&](const QString& a, const QString& d) {
        ++mesclas;
        arquivos = a;
        destino = d;
        QFile f(d);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
    });
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 1, NFE_TARJA_CANCELADA = 1 WHERE CODIGO_EMPRESA = 1");
    documento(chave(102), "3102");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 102");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
    naTela([](ctd_t& e) { e.gerenciarRomaneio(); }, [&](TF_eDoc& t) {
        // An authorized invoice and, last, a cancelled one.
        marcarRomaneio(t, {102, 104});
        // Expected once only: the second click below must end without any message.
        dialogs->expect(MsgType::Information, texto("Documentos impressos na impressora padrão!"));
        t.btnImprime->click();
        EXPECT_TRUE(log().join(u'\n').contains(texto("Relatório de conferência (Cancelado)"))) << log().join(u'\n').toStdString();

        // The cancelled 104 is not downloaded with the others. Its id is collected under key 5 and
        // it goes to the conference report, whose title is checked in the progress log.
        EXPECT_EQ(chaveIn(5), (std::vector<long long>{104}));

        // A reply that is no http(s) address is not followed: the print ends without a word.
        sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfe/imprime", "failure": "reply", "text": "file:///etc/passwd"}]})");
        t.btnImprime->click();
        EXPECT_TRUE(t.btnImprime->isEnabled());
    });
    // The merge function is global and refers to this test's locals, so it is removed before they
    // go out of scope.
    U_KALVO::setMesclador({});
    const QString pdf = QString::fromStdString(chave(102)) + QStringLiteral(".pdf");
    EXPECT_TRUE(arquivos.endsWith(pdf)) << arquivos.toStdString();
    // With two downloads the string would contain the separator, so its absence proves there was a
    // single file.
    EXPECT_FALSE(arquivos.contains(u'|')) << "only the authorized invoice was downloaded";
    EXPECT_TRUE(QFileInfo(destino).fileName().startsWith(QStringLiteral("Danfe"))) << destino.toStdString();
    // Counted over both clicks: one merge and one launch in total mean that the second click, with
    // the refused address, added neither.
    EXPECT_EQ(mesclas, 1);
    ASSERT_EQ(lancados.size(), 1) << "the refused address printed nothing";
    EXPECT_TRUE(lancados[0].startsWith(QStringLiteral("lp "))) << lancados[0].toStdString();
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/imprime")[0].query.find("&url=1&ModoImpressao=PDF") != std::string::npos, true);
}

// ---- imported documents ----

class Importado : public Despacho {
protected:
    void abrir(int id, const std::function<void(TF_eDoc&)>& checar)
    {
        // The identifier puts the screen into imported-document mode and must be set before the
        // entry point opens it. The naTela call below uses the same screen, because tela() keeps
        // it.
        tela().fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
        naTela([id](ctd_t& e) { e.gerenciarNFe(id); }, checar);
    }
};

TEST_F(Importado, ExportWithoutTheXmlSaysSoAndOpensNoDialog)
{
    abrir(133, [&](TF_eDoc& t) {
        ASSERT_TRUE(t.modoDocumentoImportado());
        t.btnExporta->click();
        // Compares the whole log and not just its last line, so any further step written after the
        // message would fail the test.
        EXPECT_EQ(log(), QStringList{texto("Documento eletrônico ainda não disponibilizado pela Sefaz...")});
    });
}

TEST_F(Importado, ExportWritesTheDeliveredXmlWhereTheUserChose)
{
    // The folder and its contents are deleted when this object goes out of scope, so the exported
    // file has to be read before the test ends.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nota.xml"));
    abrir(131, [&](TF_eDoc& t) {
        // Cancelled dialog: nothing written.
        dialogs->answer(Result::Cancel);
        t.btnExporta->click();
        EXPECT_FALSE(QFile::exists(arquivo));
        // Checks the proposed file name, the access key followed by "-procNFe.xml", and then
        // answers with a different path. The file must turn up at the answered path, which shows
        // that the user's choice is used.
        dialogs->answerWith([&](const plat::ui::DialogRequest& r) {
            EXPECT_EQ(r.value, QStringLiteral("35260904512778000130550010000551201100551200-procNFe.xml"));
            plat::ui::DialogAnswer a;
            a.result = Result::Ok;
            a.value = arquivo;
            return a;
        });
        t.btnExporta->click();
        EXPECT_EQ(log().last(), texto("Documento eletrônico salvo na pasta selecionada..."));
    });
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<nfeProc versao=\"4.00\""));
}

TEST_F(Importado, PrintAndPreviewOfTheImportedNfe)
{
    const std::string key = "35260904512778000130550010000551201100551200";
    documento(key, "55120");
    abrir(131, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Information, texto("Documento impresso na impressora padrão!"));
        t.btnImprime->click();
        QString aberto;
        // The single source path is copied to the target, so the preview has a real file to open.
        // It is set only after printing, which in printer mode needs no merge.
        U_KALVO::setMesclador([&](const QString& a, const QString& d) {
            aberto = a;
            QFile::copy(a, d);
        });
        t.btnPreview->click();
        U_KALVO::setMesclador({});
        EXPECT_EQ(QFileInfo(aberto).fileName(), QString::fromStdString(key) + QStringLiteral(".pdf"));
        // The downloaded file must still exist after the preview has handed it on.
        EXPECT_TRUE(QFile(aberto).open(QIODevice::ReadOnly));
        EXPECT_TRUE(log().contains(texto("Donwload realizado com sucesso, abrindo arquivo ..."))) << log().join(u'\n').toStdString();
    });
    // Printing went through the Manager and started no program here. The only launch comes from
    // the preview.
    ASSERT_EQ(lancados.size(), 1);
    EXPECT_TRUE(lancados[0].startsWith(QStringLiteral("xdg-open "))) << lancados[0].toStdString();
    const auto r = pedidos("/ManagerAPIWeb/nfe/imprime");
    // The log keeps the order of the clicks: the first request is the print, sent to the printer,
    // and the second is the preview, which asks for a PDF address.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_NE(r[0].query.find("&ModoImpressao=Impressora&quantidade=1&Url=0"), std::string::npos);
    EXPECT_NE(r[1].query.find("&url=1&ModoImpressao=PDF"), std::string::npos);
}

// ---- NFS-e cancellation ----

struct DialogoCancelamento : api::ITF_eDocCancelamento {
    // Set by the factory before the dialog is shown, since ShowModal dereferences it. It points to
    // the screen and is not owned.
    U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
    int ShowModal() override
    {
        // Plays the user filling in the dialog: the data goes back to the screen through this call
        // before Ok is returned. The justification reappears in the recorded database call checked
        // by the test.
        tela->dadosCancelamento(QStringLiteral("Servico nao prestado"), QStringLiteral("1"), 0, 0, 0, true);
        return Result::Ok;
    }
    void setImprime(int) override {}
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

TEST_F(Despacho, NfseCancelGoesToTheCityHallPathAndCommits)
{
    reg::add(QString::fromLatin1(api::ITF_eDocCancelamento::kNome),
             api::ITF_eDocCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& t) {
                 // Built as the concrete type so that tela can be set, and only then handed over
                 // as a pointer to the interface.
                 auto d = std::make_unique<DialogoCancelamento>();
                 d->tela = &t;
                 return std::unique_ptr<api::ITF_eDocCancelamento>(std::move(d));
             }));
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, 112)");
    erpdb::clearNfeSendCalls();
    naTela([](ctd_t& e) { e.gerenciarNFSe(17); }, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) NFe(s)?"), Result::Yes);
        t.btnCancela->click();
        EXPECT_TRUE(log().contains(texto("Cancelamento de NFSe feito com sucesso!"))) << log().join(u'\n').toStdString();
    });
    const auto c = pedidos("/ManagerAPIWeb/nfse/cancela");
    ASSERT_EQ(c.size(), 1u);
    for (const char* parte : {"NomeCidade=", "&SerieRPS=U&NumRPS=40&IDIntegracao=112&CNPJ=47318625000160&Grupo=GRUPO1"})
        EXPECT_NE(c[0].body.find(parte), std::string::npos) << c[0].body;
    // The NFS-e must go only through the city hall path, so a request on the NF-e path would mean
    // that the document type was mistaken.
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/cancela").empty());
    EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 112").asText(), "C");
    const auto chamadas = erpdb::nfeSendCalls();
    ASSERT_EQ(chamadas.size(), 1u) << "the NF-e's second recording is not made for an NFS-e";
    // rfind with position 0 tests for a prefix. The fields are separated by '|', so this pins the
    // id 112 and the justification and leaves the rest of the call open.
    EXPECT_EQ(chamadas[0].rfind("cancelar_nfe(112|0|Servico nao prestado|", 0), 0u) << chamadas[0];
}

// ---- dialogs by global name ----

struct Inutilizacao : api::ITF_Inutilizacao_eDoc {
    // Both pointers refer to locals of the test, because the screen owns the dialog and the test
    // cannot look into it afterwards. The factory must set them before any method is called.
    int* tipo;
    int* mostrado;
    // The comma operator first counts the showing and then returns Ok.
    int ShowModal() override { return ++*mostrado, Result::Ok; }
    void setarTipoInutilizacao(int t) override { *tipo = t; }
};

struct Observacao : api::ITF_eDocObservacao {
    // These two receive what the screen passes in. An empty situacao after a click therefore means
    // that the editor was not prepared at all.
    QString* situacao;
    QString* tipo;
    int ShowModal() override { return Result::Ok; }
    void prc_set_situacaoDocumento(const QString& s) override { *situacao = s; }
    void prc_set_tipoObservacao(const QString& t) override { *tipo = t; }
    void prc_set_database(plat::db::Database*) override {}
    void prc_set_dsObservacoes(plat::db::DataSource* ds) override { EXPECT_NE(ds, nullptr); }
    void prc_set_telaEdoc(U_ControleTipoDocumento::IImplementsEdoc* t) override { EXPECT_NE(t, nullptr); }
};

TEST_F(Despacho, VoidingAndObservationDialogsByTheirGlobalNames)
{
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
    int tipo = -1, mostrado = 0;
    QString situacao, tipoObs;
    // The installed dialog is put back at the end.
    const QString nomeInutilizacao = QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome);
    // Returns a pointer to the registered factory, or null if there is none. It is copied into
    // devolve before the registration below replaces it.
    const auto* instalada = reg::get<api::ITF_Inutilizacao_eDoc::Fabrica>(nomeInutilizacao);
    struct Devolve {
        QString nome;
        api::ITF_Inutilizacao_eDoc::Fabrica f;
        // Runs however the test body is left, including by a failed ASSERT, and so replaces the
        // factory that refers to this test's locals.
        ~Devolve() { reg::add(nome, f); }
    } devolve{nomeInutilizacao, instalada ? *instalada : api::ITF_Inutilizacao_eDoc::Fabrica{}};
    // An empty factory under the name counts as a dialog that is not installed, which produces the
    // warning expected on the first click.
    reg::add(nomeInutilizacao, api::ITF_Inutilizacao_eDoc::Fabrica{});
    naTela([](ctd_t& e) { e.gerenciarRomaneio(); }, [&](TF_eDoc& t) {
        // Not installed: said, nothing else.
        dialogs->expect(MsgType::Warning, texto("\"TF_Inutilizacao_eDoc\" não está disponível"));
        t.btnInutiliza->click();
        // Registered while the screen is already open. The next click finds it, so the screen
        // looks the name up at each click and does not keep an earlier result.
        reg::add(QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome),
                 api::ITF_Inutilizacao_eDoc::Fabrica([&](U_ControleTipoDocumento::ITelaEDoc&) {
                     auto d = std::make_unique<Inutilizacao>();
                     d->tipo = &tipo;
                     d->mostrado = &mostrado;
                     return std::unique_ptr<api::ITF_Inutilizacao_eDoc>(std::move(d));
                 }));
        t.btnInutiliza->click();
        // tipo starts at -1, so 0 proves that the screen set the type and that it is not just an
        // initial value.
        EXPECT_EQ(tipo, 0);
        EXPECT_EQ(mostrado, 1);

        reg::add(QString::fromLatin1(api::ITF_eDocObservacao::kNome),
                 api::ITF_eDocObservacao::Fabrica([&](U_ControleTipoDocumento::ITelaEDoc&) {
                     auto d = std::make_unique<Observacao>();
                     d->situacao = &situacao;
                     d->tipo = &tipoObs;
                     return std::unique_ptr<api::ITF_eDocObservacao>(std::move(d));
                 }));
        // Only authorized notes: refused.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 102");
        // Invoice 102 was opened in typing, so the database is updated just before: without that
        // the selection would hold a note whose observations may be changed.
        marcarRomaneio(t, {102, 103});
        dialogs->expect(MsgType::Warning, texto("Somente é permitido alterar observações de notas fiscais em digitaçao!"));
        t.btnObservacoesRomaneio->click();
        EXPECT_TRUE(situacao.isEmpty());
        // A cancelled and an authorized note: the editor opens on the first of the selection.
        marcarRomaneio(t, {104, 103});
        t.btnObservacoesRomaneio->click();
        EXPECT_FALSE(situacao.isEmpty());
        EXPECT_EQ(tipoObs, QStringLiteral("ns"));
        // No mark at all.
        marcarRomaneio(t, {});
        dialogs->expect(MsgType::Warning, texto("Selecione uma nota para prosseguir!"));
        t.btnObservacoesRomaneio->click();
    });
}

TEST_F(Despacho, VoidingOnTheManifestTabIsNotDevelopedYet)
{
    // Key 16 lists the manifests that gerenciarMDFe opens.
    for (int id : {501}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {id});
    naTela([](ctd_t& e) { e.gerenciarMDFe(); }, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Warning, texto("Falta Desenvolver!"));
        // On this tab the command ends at the warning, so no voiding dialog needs to be
        // registered.
        t.inutilizarFacade();
    });
}

} // namespace
