// The CT-e through the Manager on the demo database with the manager simulator, from the CT-e tab:
// the selection checks, the batch send of a 3.00 company and the one-by-one send of 4.00, the
// resolve paths, the cancellation, the e-mail resend and the preview.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <QFile>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace erpdb {
// Calls to the database's CT-e cancellation routine, kept as text such as
// "cancelar_cte(216|...|G)", in the order of the calls.
std::vector<std::string> cteCancellationCalls();
void clearCteCancellationCalls();
std::vector<std::string> nfeSendCalls();
}

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
using fiscal_dialogs::api::ITF_eDocCancelamento;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Stands for the user filling in the cancellation dialog: it hands the justification to the screen
// and confirms. The order matters, as the screen has to hold the data before ShowModal returns Ok.
struct DialogoCancelamentoCte : ITF_eDocCancelamento {
    // Not owned. The factory sets it to the screen that asked for the dialog, and ShowModal uses
    // it without a test for null.
    U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
    QString justificativa;
    int ShowModal() override
    {
        tela->dadosCancelamento(justificativa, QStringLiteral("1"), 0, 0, 0, true);
        return Result::Ok;
    }
    void setImprime(int) override {}
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

// Lists nine CT-e, 211 to 219, on the tab and talks to the simulated server in sim. A test sets
// the database and the server first, acts inside naAba, and then compares the columns and the
// logged requests. The document number is the id plus 600, so 211 prints as 811.
class EnvioCTe : public edoctest::EDocTest {
protected:
    EnvioCTe()
    {
        // The record is global to the process, so calls from an earlier test would otherwise be
        // counted in this one.
        erpdb::clearCteCancellationCalls();
        // Key 15 is the selection the CT-e tab loads; a CT-e not inserted here could not be ticked
        // by marcar.
        for (int id : {211, 212, 213, 214, 215, 216, 217, 218, 219})
            host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {id});
        // Takes the place of starting an outside program: the command is kept as one line and
        // reported as launched, so no viewer opens while the tests run.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            lancados << programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' '));
            return true;
        });
    }
    ~EnvioCTe() override
    {
        // The launcher refers to this fixture object, so it has to be replaced before the object
        // is gone.
        plat::files::setLauncher({});
        reg::remove(QString::fromLatin1(ITF_eDocCancelamento::kNome));
    }

    // Runs the checks on the CT-e tab of the screen, then closes it.
    void naAba(const std::function<void(TF_eDoc&)>& checar)
    {
        TF_eDoc* t = dynamic_cast<TF_eDoc*>(cria(1));
        // Kept for log(), which reads the screen through this pointer and so may be used only from
        // within the checks.
        tela_ = t;
        bool mostrada = false;
        // Queued before gerenciarCTe, which shows the tab modally; the checks run inside that
        // call.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarCTe();
        // Fails the test when the tab did not open and the checks therefore did not run.
        EXPECT_TRUE(mostrada);
    }
    // Marks exactly these CT-e of the grid, as the user ticks and unticks them.
    static void marcar(TF_eDoc& t, std::initializer_list<int> ids)
    {
        // The list is the complete wanted selection: ids outside it are unticked, and an empty
        // list clears the grid. Successive calls in one test therefore replace the selection
        // instead of adding to it.
        const std::vector<int> alvo(ids);
        plat::db::DataSet& ds = *t.Q_Cte;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int id = ds.field(QStringLiteral("ID_CTE")).asInteger();
            const int valor = std::find(alvo.begin(), alvo.end(), id) != alvo.end() ? 1 : 0;
            // Rows already in the wanted state are not edited, as a user would not click them.
            if (ds.field(QStringLiteral("SEL")).asInteger() == valor) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(valor);
            ds.post();
        }
        // An id the grid does not hold would otherwise be passed over silently, and the test would
        // act on fewer CT-e than it names.
        for (int id : ids) ASSERT_TRUE(ds.locate(QStringLiteral("ID_CTE"), plat::Variant(id))) << id;
    }
    std::string coluna(int id, const char* c)
    {
        // A column name cannot be bound as a parameter, so it is pasted into the statement; the id
        // is bound.
        const engine::Value v = host->scalar(std::string("SELECT ") + c + " FROM KALVO_FIS.CTE WHERE ID_CTE = :id", {id});
        // NULL becomes the text "<null>", which keeps it apart from an empty string in the
        // comparisons.
        return v.isNull() ? "<null>" : v.asText();
    }
    std::string situacao(int id) { return coluna(id, "SITUACAO"); }
    std::string chave(int id) { return coluna(id, "CHAVE_ACESSO"); }
    // Requests to exactly this path, in the order the simulator received them. The tests use the
    // count as well as the bodies, so an unexpected extra request is noticed too.
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho)
    {
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    // The CT-e as the server holds it.
    void documento(int id, const std::string& situacaoManager, long lote = 0)
    {
        edocsim::Document d;
        d.kind = "cte";
        // Key and number are read from the database, so a change a test makes to them has to come
        // before this call.
        d.key = chave(id);
        d.numero = coluna(id, "NUMERO_DOCUMENTO");
        d.serie = "1";
        d.situacao = situacaoManager;
        // Only AUTORIZADA gets code 100 and the authorization text; another state, such as
        // REGISTRADA, gets 999.
        d.cstat = situacaoManager == "AUTORIZADA" ? "100" : "999";
        d.motivo = situacaoManager == "AUTORIZADA" ? "Autorizado o uso do CT-e" : "CT-e registrado";
        // The id ends the protocol, so 212 gets 15026000099212 and two documents do not share one.
        d.protocolo = "15026000099" + std::to_string(id);
        d.dtAutorizacao = "17/12/2026 10:00:00";
        // The batch number, 0 unless given; it lets a test place a document in the batch that a
        // send will use.
        d.lote = lote;
        sim.putDocument(d);
    }
    void script(const std::string& json) { sim.applyScript(json); }
    void set(const std::string& sql) { host->execute(sql); }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    void registrarDialogo(const QString& justificativa)
    {
        reg::add(QString::fromLatin1(ITF_eDocCancelamento::kNome),
                 ITF_eDocCancelamento::Fabrica([justificativa](U_ControleTipoDocumento::ITelaEDoc& t) {
                     auto d = std::make_unique<DialogoCancelamentoCte>();
                     d->tela = &t;
                     d->justificativa = justificativa;
                     return std::unique_ptr<ITF_eDocCancelamento>(std::move(d));
                 }));
    }
    TF_eDoc* tela_ = nullptr;
    QStringList lancados;
};

// ---- send ----

TEST_F(EnvioCTe, SelectionChecksOfTheSendRunAllAndRefuseTogether)
{
    naAba([&](TF_eDoc& t) {
        set("UPDATE KALVO_FIS.CTE SET FECHADO = 0 WHERE ID_CTE = 212");
        // Nothing ticked leaves the send button off; the check itself still says so.
        marcar(t, {});
        // The button is off with nothing ticked, so the check is called directly to reach its own
        // message.
        EXPECT_FALSE(t.btnEnvia->isEnabled());
        t.selecionarCTe();
        dialogs->expect(MsgType::Warning, texto("Atenção! Selecione um CTe para prosseguir! "));
        EXPECT_FALSE(t.verificaSelecaoEnvioCTe(QStringLiteral("E")));
        // 212 was reopened above with FECHADO = 0, and that one is enough to refuse the send of
        // both.
        marcar(t, {211, 212});
        dialogs->expect(MsgType::Warning, texto("Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão resolver"));
        t.btnEnvia->click();
        // Second entry of the mode box, FS-DA, which asks for a contingency reason; the next line
        // leaves the reason blank.
        t.comboModo->setCurrentIndex(1);
        t.ComboBoxMotivoContingencia->setCurrentText(QString());
        marcar(t, {218});
        // Two warnings from one click: the state check fails and the reason check still runs after
        // it. A send that stopped at the first would leave the second expected dialog unanswered.
        dialogs->expect(MsgType::Warning, texto("Somente é permitido enviar CTe fechado e em Digitação!"));
        dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
        t.btnEnvia->click();
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/cte/envia").empty());
    EXPECT_EQ(situacao(211), "D");
}

TEST_F(EnvioCTe, BatchOf300SendsThePassedCteAndSkipsLinesOfOthers)
{
    set("UPDATE KALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    // 211 fails its checks; a CT-e of the same batch number the selection does not hold.
    set("UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'PM' WHERE ID_CTE_VEICULO = 2111");
    // 212 is placed in batch 1 at the server, the number this send also uses, so the reply brings
    // a line for a CT-e that was not ticked.
    documento(212, "AUTORIZADA", 1);
    naAba([&](TF_eDoc& t) {
        marcar(t, {211, 215, 216});
        t.btnEnvia->click();
        const QStringList l = log();
        // 811 is the number of CT-e 211, which the changed vehicle state makes fail; the other two
        // still go.
        EXPECT_TRUE(l.contains(texto("ERRO TAG CTe 811.O campo UF Placa do Veículo QAA1B23 está incorreto."))) << l.join(u'\n').toStdString();
        EXPECT_TRUE(l.contains(texto("CTe 815 adicionado ao lote.")));
        EXPECT_TRUE(l.contains(texto("CTe: 816 : Resultado: 100  Autorizado o uso do CT-e")));
    });
    EXPECT_EQ(situacao(211), "D") << "a CT-e that failed its checks is neither P nor built";
    // No file text was stored either, so the check comes before the CT-e is built.
    EXPECT_EQ(coluna(211, "ARQUIVO_TX2"), "<null>");
    for (int id : {215, 216}) {
        EXPECT_EQ(situacao(id), "A") << id;
        EXPECT_NE(coluna(id, "NUMERO_PROTOCOLO"), "<null>");
        EXPECT_NE(coluna(id, "ARQUIVO_CTE").find("<cteProc"), std::string::npos);
    }
    EXPECT_EQ(situacao(212), "D") << "a line of a CT-e outside the selection is skipped";
    const auto envios = pedidos("/ManagerAPIWeb/cte/envia");
    // Two CT-e, one request: this is the batch form of the 3.00 layout.
    ASSERT_EQ(envios.size(), 1u);
    // The body arrives percent-encoded and has to be decoded before its line breaks and equals
    // signs can be matched.
    const std::string lote = QUrl::fromPercentEncoding(QByteArray::fromStdString(envios[0].body)).toStdString();
    // The batch header comes once, ahead of the first CT-e, and carries the number and version of
    // the batch.
    EXPECT_NE(lote.find("incluirenviCTe\r\nidLote=1\r\nversao=3.00\r\nsalvarenviCTe\r\nFormato=tx2\r\nincluirCTe"), std::string::npos);
    EXPECT_EQ(lote.find("nCT_12=811"), std::string::npos);
}

TEST_F(EnvioCTe, NothingIsSentWhenNoCtePassedItsChecks)
{
    set("UPDATE KALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    // The plate checks read the vehicle fields of the first layout.
    set("UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'EX' WHERE ID_CTE_VEICULO = 2111");
    naAba([&](TF_eDoc& t) {
        marcar(t, {211});
        t.btnEnvia->click();
        // With the single CT-e refused the batch would be empty, so the log says so and no request
        // is made.
        EXPECT_TRUE(log().contains(texto("Nenhum CTe passou pelas validações: nada foi enviado.")));
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/cte/envia").empty());
    EXPECT_EQ(situacao(211), "D");
}

TEST_F(EnvioCTe, ADeniedOrRejectedReplyOfTheBatch)
{
    set("UPDATE KALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1");
    // The replies are prepared per document number: 815 is rejected and 816 denied within the same
    // batch.
    script(R"({"next": [{"op": "send", "number": "815", "situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeição: Duplicidade"},
                        {"op": "send", "number": "816", "situacao": "DENEGADA"}]})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {215, 216});
        t.btnEnvia->click();
    });
    // The state stays at the P written for the send, and the emission form checked next stays at
    // 1.
    EXPECT_EQ(situacao(215), "P") << "a D reply during a send changes nothing";
    EXPECT_EQ(coluna(215, "FORMA_EMISSAO"), "1");
    EXPECT_EQ(situacao(216), "G");
    // One call for two bad replies: the denied 216 goes through the cancellation routine with G as
    // its new state, the rejected 215 does not.
    const auto chamadas = erpdb::cteCancellationCalls();
    ASSERT_EQ(chamadas.size(), 1u);
    // rfind with position 0 matches at the start only, so a result of 0 means the text begins this
    // way.
    EXPECT_EQ(chamadas[0].rfind("cancelar_cte(216|", 0), 0u);
    EXPECT_NE(chamadas[0].find("|G)"), std::string::npos);
}

TEST_F(EnvioCTe, Layout400SendsOneByOneMatchingRowsByTheirId)
{
    // 214 takes 212's number in another series: only the marked one goes.
    set("UPDATE KALVO_FIS.CTE SET NUMERO_DOCUMENTO = 812, SERIE = '2' WHERE ID_CTE = 214");
    // The replies are chosen by access key here, because 212 and 214 now share the number 812 and
    // a number could not tell them apart.
    script(R"({"next": [{"op": "send", "key": ")" + chave(213) + R"(", "situacao": "REGISTRADA"},
                        {"op": "send", "key": ")" + chave(214) + R"(", "situacao": "REGISTRADA"}]})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {214, 213});
        t.btnEnvia->click();
    });
    const auto envios = pedidos("/ManagerAPIWeb/cte/envia");
    // One request for each ticked CT-e, where the 3.00 layout sends them together.
    ASSERT_EQ(envios.size(), 2u);
    for (const auto& e : envios) {
        const std::string texto = QUrl::fromPercentEncoding(QByteArray::fromStdString(e.body)).toStdString();
        // The body starts directly with the CT-e, and the next check makes sure no batch header is
        // in it.
        EXPECT_EQ(texto.rfind("arquivo=Formato=tx2\r\nincluirCTe", 0), 0u) << texto.substr(0, 60);
        EXPECT_EQ(texto.find("incluirenviCTe"), std::string::npos);
    }
    // Has the same number as the sent 214 but was not ticked; a match by number would have changed
    // it.
    EXPECT_EQ(situacao(212), "D");
    // Registered in contingency by the server: the immediate consult is not A, so both stay P.
    EXPECT_EQ(situacao(213), "P");
    EXPECT_EQ(situacao(214), "P");
}

TEST_F(EnvioCTe, Layout400AuthorizedAtOnceIsApplied)
{
    naAba([&](TF_eDoc& t) {
        marcar(t, {212});
        t.btnEnvia->click();
        // The waiting line is logged even though the answer follows at once and sets the state to
        // A.
        EXPECT_TRUE(log().contains(texto("CTe 812 aguardando retorno da SEFAZ")));
    });
    EXPECT_EQ(situacao(212), "A");
    EXPECT_NE(coluna(212, "NUMERO_PROTOCOLO"), "<null>");
}

TEST_F(EnvioCTe, AutomaticNumberingRefusesTheSend)
{
    // Changes the server's own setting, not the database; the program has to find it out before it
    // sends.
    script(R"({"config": {"cte": {"NumeroAutomatico": "1"}}})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {212});
        t.btnEnvia->click();
        EXPECT_TRUE(log().join(u'\n').contains(texto("O ducumento CT-e está com numeração")));
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/cte/envia").empty());
    EXPECT_EQ(situacao(212), "D");
}

// ---- resolve ----

struct CasoResolve {
    const char* nome;
    // Non-empty values are passed to documento as the state the server holds.
    const char* servidor;    // the CT-e at the server ("" none)
    // The inner members of a JSON object, without braces; the test puts them after the key to
    // complete the reply. Empty leaves the simulator's normal answer.
    const char* roteiro;     // a script for its resolve
    bool posta;              // a resolve request goes
    const char* situacao;    // afterwards
    // Whether the document must also be discarded at the server, which a CT-e unknown there does
    // not need.
    bool descarta;
};
// Found by GoogleTest through the argument's type; a failing case is reported by its name instead
// of its raw bytes.
void PrintTo(const CasoResolve& c, std::ostream* os) { *os << c.nome; }

class ResolveCTe : public EnvioCTe, public ::testing::WithParamInterface<CasoResolve> {};

TEST_P(ResolveCTe, ConsultsThenResolvesOrApplies)
{
    const CasoResolve& c = GetParam();
    set("UPDATE KALVO_FIS.CTE SET SITUACAO = 'P', FORMA_EMISSAO = 5 WHERE ID_CTE = 212");
    // An empty state puts nothing at the server, which gives the not-found case.
    if (*c.servidor) documento(212, c.servidor);
    if (*c.roteiro)
        script(std::string(R"({"next": [{"op": "resolve", "key": ")") + chave(212) + "\", " + c.roteiro + "}]}");
    naAba([&](TF_eDoc& t) {
        marcar(t, {212});
        t.btnResolve->click();
    });
    // The consult comes first: a CT-e it finds authorized is applied without a resolve request.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/cte/resolve").size(), c.posta ? 1u : 0u);
    EXPECT_EQ(situacao(212), c.situacao);
    EXPECT_EQ(pedidos("/ManagerAPIWeb/cte/descarta").size(), c.descarta ? 1u : 0u);
    // The test starts with form 5, so 1 shows that going back to typing also resets the emission
    // form to normal.
    if (std::string(c.situacao) == "D") EXPECT_EQ(coluna(212, "FORMA_EMISSAO"), "1");
}

// A registered CT-e is resolved to A, and an authorized one is applied with no request. A
// rejection, with code 539 or 108, discards it at the server and returns it to D; a CT-e the
// server does not know returns to D with nothing to discard. The names become parts of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, ResolveCTe,
    ::testing::Values(
        CasoResolve{"RegisteredIsResolvedAndAuthorized", "REGISTRADA", "", true, "A", false},
        CasoResolve{"AuthorizedIsOnlyApplied", "AUTORIZADA", "", false, "A", false},
        CasoResolve{"RejectedReplyDiscardsAndTypes", "REGISTRADA", R"("situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeição")",
                    true, "D", true},
        CasoResolve{"PausedServiceDiscardsAndTypes", "REGISTRADA",
                    R"("situacao": "REJEITADA", "cstat": "108", "motivo": "Servico Paralisado Momentaneamente")", true, "D", true},
        CasoResolve{"HandleNotFoundTypesWithoutDiscard", "", "", true, "D", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EnvioCTe, ResolveInFsdaIsRefusedBeforeAnyRequest)
{
    set("UPDATE KALVO_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 212");
    naAba([&](TF_eDoc& t) {
        t.comboModo->setCurrentIndex(1);
        // Compared with the count after the click, because opening the tab may already have made
        // requests of its own.
        const size_t antes = sim.log().size();
        marcar(t, {212});
        dialogs->expect(MsgType::Warning, texto("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        t.btnResolve->click();
        EXPECT_EQ(sim.log().size(), antes);
    });
    EXPECT_EQ(situacao(212), "P");
}

// ---- cancellation ----

TEST_F(EnvioCTe, CancellationCases)
{
    set("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE IN (212, 213)");
    // 212 gets no scripted reply, so its cancellation takes the simulator's normal course; 213 is
    // refused by the script below.
    documento(212, "AUTORIZADA");
    documento(213, "AUTORIZADA");
    // The accents and the "&" are chosen on purpose; they show in the stored column and in the
    // request body further down.
    registrarDialogo(texto("Frete lançado em duplicidade & valor errado"));
    script(R"({"next": [{"op": "cancel", "key": ")" + chave(213) + R"(", "situacao": "REJEITADA", "cstat": "220",
                         "motivo": "Rejeição: Prazo de cancelamento superior"}]})");
    naAba([&](TF_eDoc& t) {
        // A typing CT-e in the selection refuses it whole, naming it.
        marcar(t, {212, 211});
        // Refused before the question, so no confirmation is expected here, unlike the four
        // attempts that follow.
        dialogs->expect(MsgType::Warning, texto("Não é permitido o cancelamento da(s) CTe(s) 811 pois somente"));
        t.btnCancela->click();
        // A paid receivable title refuses the CT-e before any change.
        marcar(t, {219});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) CTe(s)?"), Result::Yes);
        // This refusal comes after the user has said yes, yet 219 must still be A at the end.
        dialogs->expect(MsgType::Warning, texto("pois existe titulo receber baixado"));
        t.btnCancela->click();
        // Issued outside the system: the database alone.
        marcar(t, {218});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) CTe(s)?"), Result::Yes);
        t.btnCancela->click();
        // Accepted by the tax authority.
        marcar(t, {212});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) CTe(s)?"), Result::Yes);
        t.btnCancela->click();
        EXPECT_TRUE(log().contains(texto("Evento registrado e vinculado a CT-e")));
        // Refused: the database cancellation rolls back.
        marcar(t, {213});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) CTe(s)?"), Result::Yes);
        // The error dialog is the general message; the server's own reason goes to the log, which
        // is checked after the click.
        dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento da CTe."));
        t.btnCancela->click();
        EXPECT_TRUE(log().contains(texto("Rejeição: Prazo de cancelamento superior")));
    });
    EXPECT_EQ(situacao(219), "A");
    EXPECT_EQ(situacao(211), "D");

    // No protocol and no XML, since the server was not asked; the cancellation date alone shows
    // that the database part was done.
    EXPECT_EQ(coluna(218, "NUMERO_PROTOCOLO_CANCELAMENTO"), "<null>");
    EXPECT_EQ(coluna(218, "XML_CANCELAMENTO"), "<null>");
    EXPECT_NE(coluna(218, "DATA_CANCELAMENTO"), "<null>") << "the database cancellation was committed";

    // An accepted cancellation fills the protocol, the user, the justification and the XML
    // together with state C.
    EXPECT_EQ(situacao(212), "C");
    EXPECT_NE(coluna(212, "NUMERO_PROTOCOLO_CANCELAMENTO"), "<null>");
    EXPECT_NE(coluna(212, "USUARIO_CANCELAMENTO"), "<null>");
    EXPECT_EQ(coluna(212, "JUSTIFICATIVA_CANCELAMENTO"), "Frete lançado em duplicidade & valor errado");
    const std::string xml = coluna(212, "XML_CANCELAMENTO");
    EXPECT_EQ(xml.rfind("<procEventoCTe", 0), 0u) << xml.substr(0, 40);
    // "</procEventoCTe>" has 16 characters, so this compares the very end of the stored XML.
    EXPECT_EQ(xml.substr(xml.size() - 16), "</procEventoCTe>");

    EXPECT_EQ(situacao(213), "P") << "the processing state written before the request stays";
    // P and the empty date belong together: P was saved before the request and survives, while the
    // cancellation written afterwards is undone.
    EXPECT_EQ(coluna(213, "DATA_CANCELAMENTO"), "<null>") << "rolled back";
    EXPECT_EQ(coluna(213, "NUMERO_PROTOCOLO_CANCELAMENTO"), "<null>");

    const auto cancelamentos = pedidos("/ManagerAPIWeb/cte/cancela");
    // The two are 212 and 213, in the order they were clicked; the refused 211 and 219 made no
    // request either.
    ASSERT_EQ(cancelamentos.size(), 2u) << "none for the outside-system CT-e";
    // Each value is encoded: the "&" of the justification does not cut the line.
    EXPECT_NE(cancelamentos[0].body.find("&Justificativa=Frete+lan%C3%A7ado+em+duplicidade+%26+valor+errado&fuso=-04%3A00&CNPJ="),
              std::string::npos)
        << cancelamentos[0].body;
}

// ---- e-mail and preview ----

TEST_F(EnvioCTe, EmailGoesOncePerBillingAddressOfTheTaker)
{
    set("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 212");
    documento(212, "AUTORIZADA");
    naAba([&](TF_eDoc& t) {
        marcar(t, {212});
        dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da CTe?"), Result::Yes);
        t.btnReenvia->click();
        EXPECT_TRUE(log().contains(texto("E-mail enviado para financeiro@coopvaletaquari.com.br! CTe: 812 ! Destinatário :Cooperativa Pecuária Vale do Taquari")))
            << log().join(u'\n').toStdString();
    });
    const auto emails = pedidos("/ManagerAPIWeb/cte/email");
    // One click and one CT-e, but two requests, as the taker has two billing addresses.
    ASSERT_EQ(emails.size(), 2u);
    // Form encoding writes a space as "+", which fromPercentEncoding leaves as it is. The
    // replacement has to come before the decoding, or a real plus sent as %2B would be turned into
    // a space as well.
    const QString corpo = QUrl::fromPercentEncoding(QByteArray::fromStdString(emails[0].body).replace('+', ' '));
    // The whole body is compared, so the order of the lines, the two empty copy fields and the PDF
    // flag are part of what is checked.
    EXPECT_EQ(corpo, texto("EmailDestinatario=cte@coopvaletaquari.com.br\r\nChaveNota=") + QString::fromStdString(chave(212))
                         + texto("\r\nEmailCCo=\r\nEmailCC=\r\nAssunto=Envio de Conhecimento Transporte Eletrônico CT-e: 812\r\n"
                                 "Texto=Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico\r\nAnexaPDF=1"));
}

TEST_F(EnvioCTe, PreviewMergesTheAuthorizedDactesAndSendsTheTypingOneToTheConference)
{
    set("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE IN (212, 213)");
    documento(212, "AUTORIZADA");
    documento(213, "AUTORIZADA");
    QString arquivos;
    int mesclas = 0;
    // Replaces the PDF merger: it keeps the list of inputs, counts the calls and writes a small
    // file at the target path, so that the program finds a result to open.
    U_KALVO::setMesclador([&](const QString& a, const QString& d) {
        ++mesclas;
        arquivos = a;
        QFile f(d);
        f.open(QIODevice::WriteOnly);
        f.write("%PDF-1.4\n");
    });
    naAba([&](TF_eDoc& t) {
        // A mixed selection in one click: 211 is still typing and goes to the conference preview,
        // the two authorized ones go to the merged PDF.
        marcar(t, {211, 212, 213});
        // The typing CT-e shows in the DACTE conference print, numbered on its page.
        QStringList conferencia;
        modal->then([&conferencia](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            // The texts of the pages go into one flat list, so the checks below do not tell on
            // which page a text stood.
            for (int i = 0; i < p.ppViewer1->pageCount(); ++i) conferencia << p.ppViewer1->document().texts(i);
            f.close();
        }, QStringLiteral("F_Preview"));
        t.btnPreview->click();
        EXPECT_TRUE(conferencia.contains(texto("DACTE"))) << conferencia.join(u'|').toStdString();
        EXPECT_TRUE(conferencia.contains(QStringLiteral("811")));
        EXPECT_TRUE(conferencia.contains(QStringLiteral("1/1")));
        EXPECT_TRUE(t.btnPreview->isEnabled());
    });
    // The function refers to locals of this test, so it is taken out before they go out of scope.
    U_KALVO::setMesclador({});
    // One print request for each authorized CT-e; 211 is not asked of the server.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/cte/imprime").size(), 2u);
    EXPECT_EQ(mesclas, 1);
    // Both files reach the merger in a single call, which is why one merge and one launch are
    // expected.
    EXPECT_EQ(arquivos.count(texto(".pdf")), 2) << arquivos.toStdString();
    ASSERT_EQ(lancados.size(), 1);
    EXPECT_TRUE(lancados[0].contains(texto("Dactes")));
    // The typing CT-e stands exactly once under key 5 after the preview, so it was handed over
    // there without duplicates.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = 211").asInteger(), 1);
}

} // namespace
