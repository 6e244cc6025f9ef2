// The MDF-e events and follow-ups of the component screen on the branch's demo manifests: the
// cancellation through the MDF-e component against the tax-authority simulator, the further
// driver through the manager simulator, the XML export, the e-mail to the mail server simulator,
// the observations, the DAMDFE preview, the look-ups and the hand-over to trip monitoring.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Query.h"
#include "tests/fiscal_components/CTeNativoFixture.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

namespace {

using namespace ctenativo;
namespace reg = fiscal_dialogs::api::DialogRegistry;
using fiscal_dialogs::api::ITF_eDocNFeCancelamento;

// The branch's demo manifests: 91 and 92 authorised, 93 closed, 94 in typing, 95 cancelled, 96
// in typing in contingency.
constexpr int k91 = 631, k92 = 632, k93 = 633, k94 = 634, k95 = 635, k96 = 636;

// The cancellation dialog as the user answers it.
struct DialogoCancelamento : ITF_eDocNFeCancelamento {
    // Filled by the factory before the dialog is handed out. ShowModal calls it with the dialog
    // itself, so the screen reads the answers below through the getters while the modal call is
    // still running.
    Resposta resposta;
    bool confirma = true;
    int ShowModal() override
    {
        resposta(*this);
        // The result is Ok even when the user declines. A refusal is told through vCancelar()
        // returning 0, so a screen that looked at the modal result alone would take it for a
        // confirmation.
        return Result::Ok;
    }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    // The "&" is deliberate: the text has to reach the manifest's JUSTIFICATIVA_CANCELAMENTO
    // column with a plain "&", neither escaped nor cut, which the cancellation test compares
    // literally.
    QString justificativa() const override { return texto("Carga devolvida & viagem desfeita pelo cliente"); }
    int vReimprime() const override { return 0; }
    int vCancelar() const override { return confirma ? 1 : 0; }
    QString vMotivoCancelamento() const override { return QStringLiteral("1"); }
    int vRecepcaoFisica() const override { return 0; }
    int vPedidoDestino() const override { return 0; }
    void setImprime(int) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

// Delimiter and account must equal the EDOC_* values the fixture's constructor writes for company
// 2. Change one side without the other and the component no longer speaks to the simulator with
// matching settings.
edocsim::Options opcoesManager()
{
    edocsim::Options o;
    o.delimiter = "|";
    o.account = {"GRUPO1", "filial", "Senha-Manager-Teste"};
    return o;
}

// Base of the tests here: points the branch's parameters at a local manager simulator and replaces
// three process-wide hooks (cancellation dialog, PDF merger, program launcher) with recorders. The
// hooks capture this fixture, so they must not outlive it.
class EventosMDFeNativo : public CTeNativo {
protected:
    EventosMDFeNativo() : manager(opcoesManager())
    {
        // Started before the UPDATE below, because that statement stores manager.port() in
        // EDOC_PORTA.
        manager.start();
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = 'GRUPO1', "
                      "EDOC_USUARIO = 'filial', EDOC_SENHA = 'Senha-Manager-Teste', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 2",
                      {manager.port()});
        reg::add(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome),
                 ITF_eDocNFeCancelamento::Fabrica([this](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet&, plat::db::DataSet&,
                                                         bool, ITF_eDocNFeCancelamento::Resposta r) {
                     auto d = std::make_unique<DialogoCancelamento>();
                     d->resposta = std::move(r);
                     // Read when the dialog is created, not when the factory is registered, so a
                     // test may still set the fixture's confirma after construction as long as it
                     // does so before the click.
                     d->confirma = confirma;
                     return std::unique_ptr<ITF_eDocNFeCancelamento>(std::move(d));
                 }));
        // Stands in for the PDF merger. The sources arrive as one string joined by "|" and are
        // recorded one by one; the target is created empty, so a file exists at that path although
        // nothing is really merged.
        U_KALVO::setMesclador([this](const QString& arquivos, const QString& destino) {
            mesclados << arquivos.split(u'|');
            QFile f(destino);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            destinos << QFileInfo(destino).fileName();
        });
        // Keeps the command line and reports success, so no viewer opens during the tests and the
        // screen carries on as if one had.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            abertos << programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' '));
            return true;
        });
    }
    ~EventosMDFeNativo() override
    {
        // All three hooks are undone in the destructor body, while the members their lambdas use
        // are still alive. A hook left behind would write into a destroyed fixture from a later
        // test.
        reg::remove(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome));
        U_KALVO::setMesclador({});
        plat::files::setLauncher({});
        manager.stop();
    }
    // The simulator and the MDF-e component's file beside the host.
    bool iniciar()
    {
        // False means the tax-authority simulator could not be set up; callers then skip the test
        // and show cert.error instead of failing.
        if (!iniciarSefaz()) return false;
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("mdfeConfig.ini")),
                             "[MDFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\n"
                             "TempoEsperaServico=5\n"));
        return true;
    }
    // The MDF-e tab on the listed manifests, the checks run while it shows.
    void naAbaMDFe(std::initializer_list<int> listados, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // The list under key 16 decides which manifests the tab shows. It is emptied first because
        // a test may open the tab several times, and rows from the earlier call would otherwise
        // stay listed.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16");
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {id});
        naTela(checar, [](TF_eDoc_Nativo& t) { t.gerenciarMDFe(); });
    }
    // Makes the ticks equal to alvo: rows outside it are cleared, so a second call replaces the
    // first selection. After {91, 94}, calling with {91, 95} clears 94, ticks 95 and leaves 91
    // unposted because it already holds 1. The walk follows the dataset, so the order inside alvo
    // has no effect.
    static void marcar(TF_eDoc_Nativo& t, const std::vector<int>& alvo)
    {
        plat::db::DataSet& ds = *t.Q_MDFe;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int valor = std::find(alvo.begin(), alvo.end(), ds.field(QStringLiteral("ID_MDFE")).asInteger()) != alvo.end() ? 1 : 0;
            if (ds.field(QStringLiteral("SEL")).asInteger() == valor) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(valor);
            ds.post();
        }
    }
    std::string mdfe(const char* coluna, int id)
    {
        // The column name is concatenated into the SQL, since a bind variable cannot name a
        // column; pass literals only. The id is bound. NULL comes back as an empty string, which
        // is why the tests check "not recorded" with empty().
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.MDFE WHERE ID_MDFE = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    // The manifest authorised at the manager server too.
    void noManager(int id)
    {
        // Key, number and protocol are copied from the manifest's own row, so the simulator's
        // document matches what the screen will send. Without it the server would not hold the
        // manifest the driver is meant for.
        edocsim::Document d;
        d.kind = "mdfe";
        d.key = mdfe("CHAVE_ACESSO", id);
        d.numero = mdfe("NUMERO_MDFE", id);
        d.serie = "1";
        d.situacao = "AUTORIZADA";
        d.cstat = "100";
        d.protocolo = mdfe("NUMERO_PROTOCOLO", id);
        manager.putDocument(d);
    }
    // Chooses the employee in the driver search as the user does.
    void escolherCondutor(int codigo)
    {
        // Queue this before the click that opens the search: the click does not return until the
        // modal form is closed, so an answer registered afterwards would come too late. The form
        // pointer is read inside the callback, when the search is open.
        modal->then([codigo](plat::ui::Form&) {
            auto* dlg = C_PesquisaGlobal5::F_PesquisaGlobal5;
            if (!dlg->Query->locate(QString::fromUtf8("Código"), plat::Variant(codigo))) {
                // An employee the list does not hold: the code typed as the choice.
                dlg->Query->first();
            }
            dlg->B_OK->click();
        }, QStringLiteral("F_PesquisaGlobal5"));
    }
    int motoristas(int id)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :id", {id}).asInteger();
    }

    edocsim::ManagerSimulator manager;
    bool confirma = true;
    // What the hooks recorded: the source files given to the merger, the target's file name
    // without its folder, and the launched command lines.
    QStringList mesclados, destinos, abertos;
};

// ---- cancellation ----

struct Cancelamento {
    // Doubles as the test's name suffix in the instantiation, so it must be unique within the
    // suite and hold just letters and digits.
    const char* nome;
    std::vector<int> marcadas;
    const char* evento91;               // the tax authority's answer for 91 ("" registers it)
    bool confirma;
    bool pergunta;                      // the question is asked (the selection passed its check)
    std::vector<const char*> avisos;    // warnings in order (after the question)
    const char* situacao91;
    const char* situacao92;
    const char* linha;                  // a line the log must hold ("" none)
};
// GoogleTest finds this by argument-dependent lookup. Without it a failing case would be printed
// as the raw bytes of the struct, pointers included.
void PrintTo(const Cancelamento& c, std::ostream* os) { *os << c.nome; }

class CancelamentoMDFe : public EventosMDFeNativo, public ::testing::WithParamInterface<Cancelamento> {};

TEST_P(CancelamentoMDFe, RecordsOnlyARegisteredEvent)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    const Cancelamento& c = GetParam();
    // The scripted answer is tied to 91's access key, so 92 would still be registered if the loop
    // got that far. That makes a "92 stays A" result mean the loop stopped.
    if (*c.evento91) sim->setEventResult(mdfe("CHAVE_ACESSO", k91), c.evento91);
    confirma = c.confirma;
    naAbaMDFe({k91, k92, k93, k94}, [&](TF_eDoc_Nativo& t) {
        marcar(t, c.marcadas);
        // Expectations are queued in the order the boxes should appear, and before the click,
        // because the boxes come up while the click runs. A selection refused by the prior check
        // gets its warning without the question.
        if (c.pergunta) dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) MDFe(s)?"), Result::Yes);
        for (const char* a : c.avisos) dialogs->expect(MsgType::Warning, texto(a));
        t.btnCancela->click();
    });
    // Read from the database after the screen has closed, so these are the stored situations and
    // not what the grid shows.
    EXPECT_EQ(mdfe("SITUACAO", k91), c.situacao91) << log();
    EXPECT_EQ(mdfe("SITUACAO", k92), c.situacao92) << log();
    // Protocol, reason, date and user are checked just where 91 ends cancelled; the other cases
    // are judged by situation and log line.
    if (std::string(c.situacao91) == "C") {
        EXPECT_FALSE(mdfe("NUMERO_PROTOCOLO_CANCELAMENTO", k91).empty());
        EXPECT_EQ(mdfe("JUSTIFICATIVA_CANCELAMENTO", k91), "Carga devolvida & viagem desfeita pelo cliente");
        EXPECT_FALSE(mdfe("DATA_CANCELAMENTO", k91).empty());
        EXPECT_FALSE(mdfe("USUARIO_CANCELAMENTO", k91).empty());
    }
    if (*c.linha) EXPECT_TRUE(linhas().contains(texto(c.linha))) << log();
}

// How the cases differ: a refusal (573) leaves 91 in "P" and ends the loop, so 92 stays "A". A
// closed manifest, by contrast, passes the selection check, is warned about inside the loop and
// skipped, so 92 becomes "C". One in typing fails the selection check itself: with 91 and 94
// ticked, neither is touched and no question is asked.
INSTANTIATE_TEST_SUITE_P(
    Casos, CancelamentoMDFe,
    ::testing::Values(
        Cancelamento{"RegisteredIsCancelledWithItsProtocol", {k91}, "", true, true, {}, "C", "A",
                     "green|Evento registrado e vinculado a MDF-e"},
        Cancelamento{"RefusedStaysInProcessingAndStopsTheRest", {k91, k92}, "573", true, true, {}, "P", "A",
                     "red|Rejeicao: Duplicidade de evento"},
        Cancelamento{"ClosedOneIsWarnedAndTheNextFollows", {k93, k92}, "", true, true,
                     {"Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"}, "A", "C", ""},
        Cancelamento{"DialogNotConfirmedCancelsNothing", {k91}, "", false, true, {}, "A", "A", ""},
        Cancelamento{"TypingOneBlocksTheSelection", {k91, k94}, "", true, false,
                     {"Não é permitido o cancelamento da(s) MDFe(s) 94 pois somente é permitido o cancelamento de MDFe "
                      "Autorizadas! "},
                     "A", "A", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- closing ----

struct Encerramento {
    const char* nome;
    const char* evento;     // "" registers it; "EXCEPTION": a reply holding it; else the event's scripted cStat
    const char* situacao;
    bool protocolo;         // the closing protocol recorded
    bool erro;              // the error box
    const char* linha;      // a line the log must hold
};
void PrintTo(const Encerramento& e, std::ostream* os) { *os << e.nome; }

class EncerramentoMDFe : public EventosMDFeNativo, public ::testing::WithParamInterface<Encerramento> {};

// The event's own answer does not decide the closing; the consult that follows does. The simulator
// therefore needs both the event script and a document to consult.
TEST_P(EncerramentoMDFe, RecordsTheClosingOnlyWhenTheConsultSaysClosed)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    const Encerramento& c = GetParam();
    const std::string chave = mdfe("CHAVE_ACESSO", k91);
    // Registers 91 at the simulator under its stored key and protocol, so the consult finds an
    // authorised manifest. With the event registered it then answers 132, with the event refused
    // it still answers 100.
    sefazsim::Document d;
    d.kind = "MDFe";
    d.key = chave;
    d.protocol = mdfe("NUMERO_PROTOCOLO", k91);
    d.authorizedAt = "2026-12-17T14:05:31-04:00";
    sim->putDocument(d);
    // Two different ways to fail: here the event service itself answers with a text holding
    // EXCEPTION, which leads to the error box; in the other branch the service works and refuses
    // the event with the given cStat, which does not.
    if (std::string(c.evento) == "EXCEPTION") {
        sefazsim::ServiceFailure f;
        f.failure = sefazsim::Failure::Reject;
        f.text = "EXCEPTION|EspdManMDFeException|Falha interna do autorizador";
        sim->failService("MDFeRecepcaoEvento", f);
    } else if (*c.evento) {
        sim->setEventResult(chave, c.evento);
    }
    naAbaMDFe({k91, k92}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {k91});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Encerrar esta(s) MDFe(s)?"), Result::Yes);
        if (c.erro)
            dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em "
                                                  "vermelho no campo \"Progresso\" !"));
        t.btnEncerra->click();
    });
    EXPECT_EQ(mdfe("SITUACAO", k91), c.situacao) << log();
    EXPECT_EQ(!mdfe("NUMERO_PROTOCOLO_ENCERRAMENTO", k91).empty(), c.protocolo) << log();
    EXPECT_EQ(mdfe("SITUACAO", k92), "A") << "an MDF-e not ticked";
    // The expected text is escaped and anchored at the start, so it is matched as a literal
    // prefix. That lets the exception case give just "red|<retEventoMDFe" and ignore the rest of
    // the reply.
    EXPECT_FALSE(linhas().filter(QRegularExpression(u'^' + QRegularExpression::escape(texto(c.linha)))).isEmpty()) << log();
}

// In the second case the event is refused with 573, yet the line is green and no box appears: the
// consult succeeded and said 100, so 91 simply stays "A" without a protocol. In the third the
// situation is also "A", but with a red line and the error box.
INSTANTIATE_TEST_SUITE_P(
    Casos, EncerramentoMDFe,
    ::testing::Values(Encerramento{"ConsultSaysClosed", "", "E", true, false, "green|MDFe: 91 : Resultado: 132  Encerramento de MDF-e homologado"},
                      Encerramento{"ConsultSaysAuthorised", "573", "A", false, false,
                                   "green|MDFe: 91 : Resultado: 100  Autorizado o uso da NF-e"},
                      Encerramento{"ExceptionRollsBack", "EXCEPTION", "A", false, true,
                                   "red|<retEventoMDFe"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EventosMDFeNativo, OnlyTheMDFeTabCloses)
{
    naAbaMDFe({k91}, [&](TF_eDoc_Nativo& t) {
        // The tab is made visible before it is activated. The closing is then called directly, not
        // through the button, so the check on the active page inside encerrarFacade() is what is
        // tested.
        t.PageControl1->setTabVisible(t.TabSheetNFe, true);
        t.PageControl1->setActivePage(t.TabSheetNFe);
        t.encerrarFacade();   // no question on another tab
    });
    EXPECT_EQ(mdfe("SITUACAO", k91), "A");
}

// ---- a further driver ----

TEST_F(EventosMDFeNativo, DriverIsPostedEncodedAndRecordedPerAuthorisedManifest)
{
    // One round of the loop below. The rounds share the database and the manager simulator, so
    // each has to start by clearing both.
    struct Caso {
        const char* nome;
        std::vector<int> marcadas;
        int condutor;
        const char* falha;              // a failure of the server's inccond ("" none)
        std::vector<int> comCondutor;   // the manifests that got the driver
        bool aviso, erro;
    };
    const Caso casos[] = {
        {"TwoAuthorised", {k91, k92}, 7712, "", {k91, k92}, false, false},
        // By number: 91, 92, then the closed 93 ends the loop.
        {"StopsAtTheClosedOne", {k91, k93, k92}, 7712, "", {k91, k92}, true, false},
        {"ServerExceptionRollsBack", {k91}, 7712, "exception", {}, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Drivers from the previous round would break the counts below, which expect exactly one
        // row for a manifest that got the driver. The server is reset for the same reason: one
        // event per manifest is asserted.
        host->execute("DELETE FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE IN (631, 632, 633)");
        manager.reset();
        manager.clearFailures();
        // 93 is not put at the server: it is closed, so the screen has to stop at it before
        // anything is posted for it.
        for (int id : {k91, k92}) noManager(id);
        if (*c.falha) {
            edocsim::PathFailure f;
            f.failure = edocsim::Failure::Exception;
            f.exceptionClass = "EspdManMDFeEventoException";
            f.text = "Evento rejeitado";
            manager.failPath("/ManagerAPIWeb/mdfe/inccond", f);
        }
        naAbaMDFe({k91, k92, k93}, [&](TF_eDoc_Nativo& t) {
            marcar(t, c.marcadas);
            // The same choice serves all ticked manifests: one search answer is queued, although
            // the first case records the driver on two of them.
            escolherCondutor(c.condutor);
            if (c.aviso)
                dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na "
                                                        "situação \"Autorizada\"!"));
            if (c.erro) dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante a Inserção do Condutor na MDFe.\rVerifique a "
                                                              "mensagem destacada em vermelho no campo \"Progresso\" !"));
            t.btnInserirCondutor->click();
        });
        SCOPED_TRACE(log());
        for (int id : {k91, k92, k93}) {
            const bool com = std::find(c.comCondutor.begin(), c.comCondutor.end(), id) != c.comCondutor.end();
            EXPECT_EQ(motoristas(id), com ? 1 : 0) << id;
            const std::vector<edocsim::Event> ev = manager.events(mdfe("CHAVE_ACESSO", id));
            // Manifests without the driver are checked for the missing row alone. Events are
            // compared just for those that got one, and the ASSERT on the size protects the access
            // to ev[0].
            if (!com) continue;
            ASSERT_EQ(ev.size(), 1u);
            // The server decoded exactly the name with its "&" and the CPF: no field was added.
            EXPECT_EQ(ev[0].xml, "<condutor><xNome>Ademir Rocha &amp; Filhos Transportes</xNome><CPF>86225794007</CPF></condutor>");
            // Employee code 7712, typed in the search, is stored as entity 6322. The name is kept
            // with a plain "&" here, while the XML above carries "&amp;": the escaping belongs to
            // the message and must not leak into the table.
            EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :id AND ID_ENTIDADE = 6322 "
                                   "AND NOME = 'Ademir Rocha & Filhos Transportes' AND CPF = '86225794007'",
                                   {id}).asInteger(),
                      1);
        }
        // Either form passes: the exact red line with class and text joined by "|", or the
        // server's text anywhere in the log.
        if (c.erro) EXPECT_TRUE(linhas().contains(QStringLiteral("red|EspdManMDFeEventoException|Evento rejeitado"))
                                || log().find("Evento rejeitado") != std::string::npos)
                        << log();
    }
}

TEST_F(EventosMDFeNativo, DriverNotFoundIsLoggedInRedAndNothingIsPosted)
{
    noManager(k91);
    naAbaMDFe({k91}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {k91});
        // The employee leaves the entities while the search is open.
        modal->then([this](plat::ui::Form&) {
            auto* dlg = C_PesquisaGlobal5::F_PesquisaGlobal5;
            // The order matters: the row is located while the employee exists, then the entity is
            // deleted, then OK is pressed. The search thus returns code 7711, but the look-up that
            // follows finds nobody.
            ASSERT_TRUE(dlg->Query->locate(QString::fromUtf8("Código"), plat::Variant(7711)));
            host->execute("DELETE FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = 6321");
            dlg->B_OK->click();
        }, QStringLiteral("F_PesquisaGlobal5"));
        t.btnInserirCondutor->click();
    });
    // Compared letter by letter, so the message must keep this exact spacing.
    EXPECT_TRUE(linhas().contains(texto("red|Condutor 7711não localizado..."))) << log();
    EXPECT_EQ(motoristas(k91), 0);
    // Other requests to the manager are allowed; the test just demands that none went to the
    // driver path.
    for (const edocsim::LoggedRequest& r : manager.log()) EXPECT_NE(r.path, "/ManagerAPIWeb/mdfe/inccond");
}

// ---- export ----

TEST_F(EventosMDFeNativo, ExportWritesTheStoredXmlNamedByTheKey)
{
    QTemporaryDir destino;
    naAbaMDFe({k91, k94, k95}, [&](TF_eDoc_Nativo& t) {
        // First click: 94 is in typing, so the whole selection is refused with a warning and
        // neither the question nor the folder prompt follows, although 91 could have been exported
        // alone.
        marcar(t, {k91, k94});
        dialogs->expect(MsgType::Warning, texto("O(s) MDFe(s) 94 selecionado(s) não podem ser exportados! Somente é permitido "
                                                "exportar XML de MDFes Autorizados ou Cancelados! "));
        t.btnExporta->click();
        marcar(t, {k91, k95});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Exportar o XML?"), Result::Yes);
        // Answers the folder prompt that comes after the confirmation; the files are looked for in
        // this folder below.
        dialogs->answerValue(destino.path());
        t.btnExporta->click();
    });
    for (int id : {k91, k95}) {
        QFile f(QDir(destino.path()).filePath(QString::fromStdString(mdfe("CHAVE_ACESSO", id)) + QStringLiteral(".xml")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << id;
        // The file must equal the stored column byte for byte, so re-formatting or re-encoding the
        // XML on export would fail here.
        EXPECT_EQ(f.readAll().toStdString(), mdfe("ARQUIVO_MDFE", id));
    }
    // Exactly the two files of the second click: this also shows that nothing was written for 94.
    EXPECT_EQ(QDir(destino.path()).entryList(QDir::Files).size(), 2);
}

// ---- e-mail ----

class EmailMDFe : public EventosMDFeNativo {
protected:
    EmailMDFe()
    {
        // Plain SMTP without TLS, matched by a NULL user name in the parameters below. The port is
        // known after start(), so the UPDATE has to follow it.
        smtpsim::Options o;
        o.tls = smtpsim::Tls::None;
        smtp = std::make_unique<smtpsim::SmtpSimulator>(o);
        smtp->start();
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :p, EMAIL_REMETENTE = "
                      "'mdfe.filial@rioclarete.com.br', USUARIO_AUT_SMTP = NULL, SENHA_EMAIL = 'Senha-Smtp-Nunca-No-Log' "
                      "WHERE CODIGO_EMPRESA = 2",
                      {smtp->port()});
    }
    std::unique_ptr<smtpsim::SmtpSimulator> smtp;
};

TEST_F(EmailMDFe, ResendMailsTheXmlAndTheDamdfeToEachInvoicingAddress)
{
    naAbaMDFe({k91, k92}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {k91, k92});
        dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da MDFe?"), Result::Yes);
        t.btnReenvia->click();
    });
    // Both messages belong to 91, one per invoicing address. 92 was ticked as well but has no
    // address, so it yields neither a message nor a log line.
    const std::vector<smtpsim::Message> got = smtp->messages();
    ASSERT_EQ(got.size(), 2u) << log();
    std::vector<std::string> para;
    for (const smtpsim::Message& m : got) {
        para.push_back(m.recipients.at(0));
        ASSERT_EQ(m.attachments.size(), 2u);
        EXPECT_EQ(m.attachments[0].name, mdfe("CHAVE_ACESSO", k91) + ".xml");
        EXPECT_EQ(m.attachments[1].name, mdfe("CHAVE_ACESSO", k91) + ".pdf");
        // rfind with position 0 can match at the very start alone, so this asks whether the
        // attachment begins with the PDF signature.
        EXPECT_EQ(m.attachments[1].content.rfind("%PDF", 0), 0u);
        EXPECT_EQ(QString::fromStdString(m.subject), texto("Envio de Manifesto Eletrônico de Documentos Fiscais"));
    }
    // Sorted before comparing, so the test does not depend on the order in which the recipients
    // are served.
    std::sort(para.begin(), para.end());
    EXPECT_EQ(para, (std::vector<std::string>{"fiscal@cuiabanacarnes.com.br", "nfe@cuiabanacarnes.com.br"}));
    EXPECT_TRUE(linhas().contains(texto("green|! MDFe: 91 ! Destinatário :nfe@cuiabanacarnes.com.br"))) << log();
    EXPECT_EQ(log().find("MDFe: 92"), std::string::npos) << "no address, no line";
    // The password is a distinctive text so that this search is meaningful: it must not turn up in
    // the progress log.
    EXPECT_EQ(log().find("Senha-Smtp-Nunca-No-Log"), std::string::npos);
}

TEST_F(EmailMDFe, AfterASendOnlyTheAuthorisedAreMailedWithoutProgressLines)
{
    host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P' WHERE ID_MDFE = 632");
    // Gives 92 a recipient. Without this row it would be left out for lack of an address, and the
    // test would not show that its situation "P" is what excludes it.
    host->execute("INSERT INTO KALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, DESTINATARIO_ID_ENTIDADE) VALUES (6392, 632, 6331)");
    naAbaMDFe({k91, k92, k94}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {k91, k92, k94});
        // Cleared first so that the emptiness check below sees just what the mailing itself
        // writes. The routine is called directly with true, the mode used after a send: no
        // question, no warning for 92 and 94, no lines.
        t.RichProgresso->clear();
        t.gerenciaReenvioEmailsMDFe(*t.selecionarMDFe(), true);
        EXPECT_TRUE(linhasDaTela().isEmpty()) << linhasDaTela().join(u'\n').toStdString();
    });
    ASSERT_EQ(smtp->messages().size(), 2u);
    for (const smtpsim::Message& m : smtp->messages()) EXPECT_EQ(m.attachments.at(0).name, mdfe("CHAVE_ACESSO", k91) + ".xml");
}

TEST_F(EmailMDFe, ResendOfANonAuthorisedOneIsRefused)
{
    // One cancelled manifest is enough to refuse the selection: 91 is authorised and could be
    // mailed, yet no message may leave.
    naAbaMDFe({k91, k95}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {k91, k95});
        dialogs->expect(MsgType::Warning, texto("Para a(s) mdfe(s) 95 selecionada(s) não é permitido envio de email! Somente é "
                                                "permitido enviar e-mail de MDFes Autorizadas! "));
        t.btnReenvia->click();
    });
    EXPECT_TRUE(smtp->messages().empty());
}

// ---- observations ----

TEST_F(EventosMDFeNativo, ObservationsAreOnlyForManifestsInTyping)
{
    // Both cases end in a warning: nothing ticked, and a mix where 94 is in typing but 91 is
    // authorised. The second shows that a single unsuitable manifest blocks the rest.
    const std::pair<std::vector<int>, const char*> casos[] = {
        {{}, "Selecione um mdfe para prosseguir!"},
        {{k94, k91}, "Somente é permitido alterar observações de MDFe em digitaçao!"},
    };
    naAbaMDFe({k91, k94}, [&](TF_eDoc_Nativo& t) {
        for (const auto& [marcadas, aviso] : casos) {
            plat::db::DataSet& ds = *t.Q_MDFe;
            for (ds.first(); !ds.eof(); ds.next()) {
                const int id = ds.field(QStringLiteral("ID_MDFE")).asInteger();
                ds.edit();
                // The comparison gives 1 for a listed row and 0 otherwise, so ticks left by the
                // previous case are cleared; the empty list unticks all rows.
                ds.field(QStringLiteral("SEL")).setAsInteger(std::find(marcadas.begin(), marcadas.end(), id) != marcadas.end());
                ds.post();
            }
            dialogs->expect(MsgType::Warning, texto(aviso));
            t.btnObservacoesMDFe->click();
        }
    });
}

// ---- DAMDFE preview ----

struct Previa {
    const char* nome;
    std::vector<int> marcadas;
    const char* aviso;     // "" none
    // Counts the merger's sources, not the resulting documents: however many sources there are,
    // one target is written and opened.
    size_t arquivos;       // files merged; 0: nothing merged or opened
};
void PrintTo(const Previa& p, std::ostream* os) { *os << p.nome; }

class PreviaMDFe : public EventosMDFeNativo, public ::testing::WithParamInterface<Previa> {};

TEST_P(PreviaMDFe, SkipsTypingInNormalModeAndMergesTheOthers)
{
    const Previa& c = GetParam();
    naAbaMDFe({k91, k93, k94, k95, k96}, [&](TF_eDoc_Nativo& t) {
        marcar(t, c.marcadas);
        if (*c.aviso) dialogs->expect(MsgType::Warning, texto(c.aviso));
        t.btnPreview->click();
    });
    // The recorder splits its input at "|", and even an empty string would split into one entry. A
    // count of 0 therefore shows that the merger was not called at all.
    EXPECT_EQ(size_t(mesclados.size()), c.arquivos) << log();
    if (c.arquivos == 0) {
        EXPECT_TRUE(destinos.isEmpty());
        EXPECT_TRUE(abertos.isEmpty());
        return;
    }
    ASSERT_EQ(destinos.size(), 1);
    // The target name is "MDFe", fourteen digits and ".pdf". The digits change from run to run, so
    // just their number is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^MDFe\\d{14}\\.pdf$")).match(destinos[0]).hasMatch()) << destinos[0].toStdString();
    EXPECT_EQ(abertos.size(), 1);
    for (const QString& f : mesclados) EXPECT_TRUE(f.endsWith(QStringLiteral(".pdf"))) << f.toStdString();
}

// 94 and 96 are both in typing, but 96 is in contingency and is therefore merged, while 94 is
// skipped with a warning. With 91 and 94 ticked one file remains and the warning adds that the
// others were printed; with 94 alone that second sentence is missing and nothing is merged.
INSTANTIATE_TEST_SUITE_P(
    Casos, PreviaMDFe,
    ::testing::Values(Previa{"AuthorisedClosedCancelled", {k91, k93, k95}, "", 3},
                      Previa{"TypingNormalSkippedOthersMerged", {k91, k94}, "Os Documentos 94 não serão impressos pois não se encontram "
                                                                           "Autorizados, Cancelados ou Denegados!\rOS outros "
                                                                           "Documentos Selecionados foram impressos!", 1},
                      Previa{"ContingencyIsExportedWhateverItsSituation", {k96}, "", 1},
                      Previa{"AllSkippedMergesNothing", {k94}, "Os Documentos 94 não serão impressos pois não se encontram "
                                                               "Autorizados, Cancelados ou Denegados!", 0},
                      Previa{"NoneTicked", {}, "Nenhum Documento Selecionado para ser Impresso!", 0}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- look-ups ----

TEST_F(EventosMDFeNativo, DocumentInAnActiveManifestAndTheCollectionGuide)
{
    // Links CT-e 9390 to manifest 631. From here on the manifest's situation alone decides the
    // answer: "D" and "C" free the document, "A" and "E" keep it bound.
    host->execute("INSERT INTO KALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_CTE) VALUES (6390, 631, 9390)");
    struct Caso {
        const char* situacao;
        bool ativo;
    };
    naAbaMDFe({k91}, [&](TF_eDoc_Nativo& t) {
        for (const Caso& c : {Caso{"D", false}, Caso{"C", false}, Caso{"A", true}, Caso{"E", true}}) {
            SCOPED_TRACE(c.situacao);
            // Changed while the screen is open, so the look-up has to query the table on each call
            // instead of relying on the rows already loaded.
            host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = :s WHERE ID_MDFE = 631", {std::string(c.situacao)});
            EXPECT_EQ(t.mdfeAtivoDocumento(9390, 0), c.ativo);
        }
        EXPECT_FALSE(t.mdfeAtivoDocumento(9391, 0)) << "a CT-e in no manifest";
        // The parameter row is removed first so that the look-up can be followed through its
        // steps: guide present but no parameter, parameter 0, parameter 1. The answer turns true
        // at the last one; order 9702 then shows that the parameter without a guide is not enough.
        host->execute("DELETE FROM KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO WHERE CODIGO_EMPRESA = 2");
        host->execute("INSERT INTO KALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS (ID_ORDEM_COMPRA_GADO, NUMERO_GUIA) VALUES (9701, '2026000123')");
        EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(9701, 2)) << "no parameter row";
        host->execute("INSERT INTO KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO (CODIGO_EMPRESA, INFORMAR_GUIA_RECOLHIMENTO) VALUES (2, 0)");
        EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(9701, 2)) << "parameter off";
        host->execute("UPDATE KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO SET INFORMAR_GUIA_RECOLHIMENTO = 1 WHERE CODIGO_EMPRESA = 2");
        EXPECT_TRUE(t.existeGuiaRecolhimentoICMS(9701, 2));
        EXPECT_FALSE(t.existeGuiaRecolhimentoICMS(9702, 2)) << "an order without a guide";
        EXPECT_EQ(t.empresaNotaFiscal(4602), 2);
        // An invoice that does not exist gives company 0 and no error, so callers can tell it from
        // a real company such as 2.
        EXPECT_EQ(t.empresaNotaFiscal(-1), 0);
    });
}

// ---- hand-over to trip monitoring ----

struct TelaViagemFalsa : trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens {
    std::function<bool(double)> aceita;
    // Not owned: points to the test's vector and has to be set before the button is clicked, since
    // btn_EnviaClick() writes through it unchecked.
    std::vector<double>* enviados = nullptr;
    bool faturada = false;
    QString memo;
    void FormShow() override {}
    void btn_EnviaClick() override
    {
        // Recorded before the verdict, so a refused trip counts as sent too. The memo then
        // supplies the reason the screen shows in its red line.
        enviados->push_back(vSequencialRomaneio);
        faturada = aceita(vSequencialRomaneio);
        memo = faturada ? QStringLiteral("Viagem aceita") : QStringLiteral("Viagem recusada pelo provedor");
    }
    bool vViagemFaturada() const override { return faturada; }
    QString memoRetorno() const override { return memo; }
};

TEST_F(EventosMDFeNativo, HandOverSendsTheReadyShippingListsToTheTripScreen)
{
    using trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens;
    const QString nome = QString::fromLatin1(ITF_IntegracaoMonitoramentoViagens::kNome);
    // The installation's screen comes back at the end.
    using Fabrica = ITF_IntegracaoMonitoramentoViagens::Fabrica;
    const Fabrica* instalada = GlobalRegistry::get<Fabrica>(nome);
    // Copied, because the pointer from the registry refers to the entry that is replaced further
    // down.
    const std::optional<Fabrica> anterior = instalada ? std::optional<Fabrica>(*instalada) : std::nullopt;
    // Puts the registry back on leaving the test, early returns from a failed ASSERT included. It
    // holds anterior by reference, so anterior has to be declared first and thereby destroyed
    // later.
    struct Volta {
        QString nome;
        const std::optional<Fabrica>& anterior;
        ~Volta()
        {
            if (anterior) GlobalRegistry::add(nome, *anterior);
            else GlobalRegistry::remove(nome);
        }
    } volta{nome, anterior};
    std::vector<double> enviados;
    GlobalRegistry::add(nome, ITF_IntegracaoMonitoramentoViagens::Fabrica([&](QObject*) {
                            auto t = std::make_unique<TelaViagemFalsa>();
                            t->enviados = &enviados;
                            // Refuses 96303 alone, so one run produces both the green and the red
                            // line.
                            t->aceita = [](double r) { return r != 96303; };
                            return std::unique_ptr<ITF_IntegracaoMonitoramentoViagens>(std::move(t));
                        }));
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'T' WHERE CODIGO_EMPRESA = 2");
    struct Lista {
        int romaneio;
        const char* status;   // null: none
        bool pendente;        // an outgoing invoice still in "G"
    };
    // 96305 has the same status "P" as 96303 and differs just in its open invoice, so its absence
    // from the sent lists can be put down to that invoice.
    const Lista listas[] = {{96301, nullptr, false}, {96302, "0", false}, {96303, "P", false}, {96304, "X", false},
                            {96305, "P", true}, {96306, "A", false}};
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
    for (const Lista& l : listas) {
        // A null status pointer becomes a database NULL, which is a case of its own here and not
        // the same as the text "0".
        host->execute("INSERT INTO KALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, STATUS_MONITORAMENTO) VALUES (:r, 2, :s)",
                      {l.romaneio, l.status ? engine::Value(std::string(l.status)) : engine::Value()});
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, :r)", {l.romaneio});
        if (l.pendente)
            host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, SITUACAO) "
                          "VALUES (:n, :m, :r, 2, 'G')",
                          {l.romaneio + 100000, l.romaneio + 100000, l.romaneio});
    }
    naAbaMDFe({k91}, [&](TF_eDoc_Nativo& t) {
        EXPECT_TRUE(t.monitoraViagemPelaTela());
        t.RichProgresso->clear();
        t.integrarMonitoramentoViagem();
    });
    // Removes the fake for the second half, which needs an installation without the trip screen.
    // The guard above still restores the original factory at the end.
    GlobalRegistry::remove(nome);
    // Null and "P" count as pending, the number 0 too; "X" (no number) and "A" are skipped, and a
    // list with an invoice still to be issued waits.
    EXPECT_EQ(enviados, (std::vector<double>{96301, 96302, 96303}));
    EXPECT_TRUE(linhas().contains(texto("green|Envio da Integração Concluída!"))) << log();
    EXPECT_TRUE(linhas().contains(texto("red|Erro: Viagem recusada pelo provedor"))) << log();

    // Without the screen in this installation: a red line per list, the others go on.
    enviados.clear();
    naAbaMDFe({k91}, [&](TF_eDoc_Nativo& t) {
        t.RichProgresso->clear();
        t.integrarMonitoramentoViagem();
    });
    // "red|" is four characters long, so equality means the message for 96301 directly follows the
    // colour mark and is the first such failure. If neither text is found the check still fails:
    // npos + 4 wraps round to 3, which differs from npos.
    EXPECT_EQ(log().find("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: 96301. Erro: "), log().find("red|Falha") + 4)
        << log();
    // 96303 is the last pending list, so its line shows that the failures for the earlier ones did
    // not end the loop.
    EXPECT_NE(log().find("Romaneio: 96303. Erro: "), std::string::npos) << log();
}

} // namespace
