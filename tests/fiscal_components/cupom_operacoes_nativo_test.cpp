// The component screen's retail-coupon follow-ups as the point of sale calls them, against the
// manager simulator: the resolve's error kinds, the resend's reconciliation with the Manager,
// the cancellation with its cash-closing check, the voiding reply, the e-mail, the consult, the
// discard, the XML recovery and the reasons; and the CF-e resend and cancellation through the
// SAT client against the SAT simulator.
#include <gtest/gtest.h>
#include <optional>
#include <QComboBox>
#include <QFile>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/core/Files.h"
#include "tests/fiscal_components/CupomNativoFixture.h"
#include "tools/kalvo-sat-sim/SatSimulator.h"

namespace {

using namespace cupomtest;
using plat::ui::MsgType;

// ---------------------------------------------------------------- resolve

struct FalhaResolve {
    // Goes into the scripted failure and also becomes the test's name suffix, so it must keep to
    // letters, digits and underscores and be unique in the table.
    const char* classe;
    bool descarta;
    // The expected value of exceptionStandBy() after the call; it is checked separately because a
    // row can skip the discard without being a stand-by case.
    bool standBy;
};
// GoogleTest finds this by argument-dependent lookup and prints the class name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const FalhaResolve& f, std::ostream* os) { *os << f.classe; }
class CupomFalhaResolve : public CupomNativo, public ::testing::WithParamInterface<FalhaResolve> {};

// The resolve catches the Manager's exception itself: nothing escapes to the caller, the row goes
// back to 'D' (typing) whatever the exception class, and the class decides whether a discard
// request follows and whether the stand-by flag is raised.
TEST_P(CupomFalhaResolve, FailedResolveSetsTypingAndDiscardsUnlessTheManagerWaits)
{
    configurar();
    documento(kChave5102, "RECEBIDA");
    // The class name is spliced between two raw literals to form the JSON. The failure is tied to
    // the resolve path, so a discard that follows still gets the simulator's normal reply and can
    // be counted.
    sim.applyScript(std::string(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/resolve", "failure": "exception", "class": ")")
                    + GetParam().classe + R"(", "text": "Falha no resolve"}]})");
    EXPECT_NO_THROW(tela->ResolverNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(situacao(5102), "D");
    EXPECT_EQ(pedidos("/nfce/descarta"), GetParam().descarta ? 1 : 0);
    EXPECT_EQ(tela->exceptionStandBy(), GetParam().standBy);
    EXPECT_TRUE(registrou(QStringLiteral("Falha no resolve")));
    // The resolve's own lines are not stored; a discard stores the tape with its lines.
    if (!GetParam().descarta) EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 5102), "");
}

// The handle-not-found row sets both flags to false, which shows that skipping the discard and
// raising stand-by are separate decisions: EspdManNFCeStandByException skips it and raises the
// flag, this one skips it and does not.
INSTANTIATE_TEST_SUITE_P(Classes, CupomFalhaResolve,
                         ::testing::Values(FalhaResolve{"EspdManNFCeException", true, false},
                                           FalhaResolve{"EspdManNFCeStandByException", false, true},
                                           FalhaResolve{"EspdManNFCeHandleNotFoundException", false, false}),
                         [](const auto& info) { return std::string(info.param.classe); });

// Coupon 5102 is in processing ('P') and the Manager holds it as received, so the resolve finishes
// it and writes 'A'. For the finished coupon 5103 the return is empty and the explanation goes to
// the tape, with no exception.
TEST_F(CupomNativo, ResolveAuthorisesADocumentLeftInProcessingAndOnlyLogsAFinishedOne)
{
    configurar();
    documento(kChave5102, "RECEBIDA");
    const QString retorno = tela->ResolverNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(retorno.contains(QString::fromStdString(kChave5102))) << retorno.toStdString();
    EXPECT_EQ(situacao(5102), "A");

    documento(kChave5103, "AUTORIZADA");
    EXPECT_TRUE(tela->ResolverNFCe(5103, QString::fromStdString(kChave5103), &fita, TTipoEnvioNFCe::teNFCE).isEmpty());
    // The count covers the whole test: the one request belongs to 5102, so coupon 5103 was turned
    // away before anything was sent to the Manager.
    EXPECT_EQ(pedidos("/nfce/resolve"), 1);
    EXPECT_TRUE(registrou(texto("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser resolvidos!")));
}

// ---------------------------------------------------------------- resend (reconciliation)

struct Reenvio {
    // Used as the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* nome;
    int cupom;
    const char* linhaAntes;      // the row's situation before ("" as in the demo)
    const char* manager;         // the Manager's document ("" unknown)
    // What ReenviarNFCe returns. It is not the same as "the row is now authorised": the denied
    // case returns true while the row stays 'P'.
    bool resultado;
    const char* linhaDepois;
    int envios;                  // sends the resend made
    const char* fitaTem;         // a line the tape shows ("" none checked)
};
void PrintTo(const Reenvio& r, std::ostream* os) { *os << r.nome; }
class CupomReenvio : public CupomNativo, public ::testing::WithParamInterface<Reenvio> {};

// Each row sets up a disagreement between the coupon's row and the Manager's document, runs one
// resend and checks four things: the return value, the row's final situation, the number of sends
// and, where given, a line on the tape.
TEST_P(CupomReenvio, TheRowIsBroughtInLineWithTheManager)
{
    configurar();
    const Reenvio& c = GetParam();
    // An empty string leaves the demo data's situation untouched; it is not written to the row.
    if (*c.linhaAntes) host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = :s WHERE ID_CUPOM = :id", {std::string(c.linhaAntes), c.cupom});
    // The key is read from the row, so the document registered with the Manager is sure to be the
    // one the resend asks about, whichever coupon the case uses.
    const std::string chave = coluna("CHAVE_ACESSO", c.cupom);
    // Without this call the Manager has no document for the key, which is how the two "Unknown"
    // cases are produced.
    if (*c.manager) documento(chave, c.manager);
    TFormaEmissao forma = modo(1, "Normal");
    EXPECT_EQ(tela->ReenviarNFCe(c.cupom, &fita, forma, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0), c.resultado)
        << fita.toPlainText().toStdString();
    EXPECT_EQ(situacao(c.cupom), c.linhaDepois);
    EXPECT_EQ(pedidos("/nfce/envia"), c.envios);
    if (*c.fitaTem) EXPECT_TRUE(registrou(texto(c.fitaTem))) << fita.toPlainText().toStdString();
}

// The same starting row 'P' takes different paths by the Manager's answer: AUTORIZADA just updates
// the row to 'A', RECEBIDA goes through a resolve to 'A', DENEGADA leaves it at 'P', and no
// document at all leads to one real send. A send in any of the first three would risk issuing a
// coupon the Manager already holds.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomReenvio,
    ::testing::Values(
        Reenvio{"AuthorisedAtTheManagerWithoutASend", 5102, "P", "AUTORIZADA", true, "A", 0,
                "O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."},
        Reenvio{"CancelledAtTheManager", 5103, "A", "CANCELADA", false, "C", 0, "Atualização realizada!"},
        Reenvio{"InProcessingIsResolved", 5102, "P", "RECEBIDA", true, "A", 0, "Resolvendo..."},
        Reenvio{"DeniedIsOnlyConsulted", 5102, "P", "DENEGADA", true, "P", 0, ""},
        Reenvio{"UnknownAndSetAsideBecomesNotTransmitted", 5106, "", "", false, "B", 0, "Documento Não encontrado. Cupom foi ANULADA"},
        Reenvio{"UnknownInProcessingIsTypedAndSent", 5102, "P", "", true, "A", 1, "   Autorizado o uso da NFCe"}),
    [](const auto& info) { return std::string(info.param.nome); });

// Finding the coupon cancelled at the Manager makes the resend fill in the cancellation columns as
// well as the situation. The reason is a fixed text and the user is the one passed to the resend,
// here CAIXA02, because no operator typed a cancellation on this screen.
TEST_F(CupomNativo, ResendOfACouponCancelledAtTheManagerMarksTheCancellationAndWithoutAKeyDoesNothing)
{
    configurar();
    documento(kChave5103, "CANCELADA");
    TFormaEmissao forma = modo(1, "Normal");
    EXPECT_FALSE(tela->ReenviarNFCe(5103, &fita, forma, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(coluna("CANCELAMENTO_MOTIVO", 5103), "Cancelamento da NFCe");
    EXPECT_EQ(coluna("CANCELAMENTO_USER", 5103), "CAIXA02");
    EXPECT_EQ(coluna("TO_CHAR(CANCELAMENTO_DATA, 'DD/MM/YYYY HH24:MI:SS')", 5103), "10/11/2026 11:20:00");
    EXPECT_EQ(coluna("SITUACAO_WS_OFFLINE", 5103), "P");

    // With a null key there is nothing to ask the Manager about, so the resend returns false
    // early. The consult count below stays at the 1 made for coupon 5103.
    host->execute("UPDATE KALVO_PDV.CUPOM SET CHAVE_ACESSO = NULL WHERE ID_CUPOM = 5105");
    EXPECT_FALSE(tela->ReenviarNFCe(5105, &fita, forma, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(pedidos("/nfce/consulta"), 1) << "no consult without a key";
}

TEST_F(CupomNativo, PendingDocumentWhoseResolveSaysLateClearsTheOfflineFlag)
{
    configurar();
    // The flag starts at 1 so that the 0 expected later can only come from the resend's handling
    // of the rejection.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'P', RESOLVER_CONTINGENCIA_OFFLINE = 1 WHERE ID_CUPOM = 5104");
    documento(kChave5104, "RECEBIDA");
    // The outcome is queued for the next resolve of this key. The document is registered as
    // received first, because that is the state which makes the resend resolve it and so meet the
    // rejection.
    sim.applyScript(R"({"next": [{"op": "resolve", "key": ")" + kChave5104
                    + R"(", "situacao": "REJEITADA", "cstat": "704", "motivo": "Rejeicao: Data-Hora de Emissao atrasada"}]})");
    TFormaEmissao forma = modo(1, "Normal");
    EXPECT_FALSE(tela->ReenviarNFCe(5104, &fita, forma, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 1));
    EXPECT_EQ(coluna("RESOLVER_CONTINGENCIA_OFFLINE", 5104), "0");
    // The counterpart, called directly: a rejection with a different text must leave the flag at 1
    // for coupon 5101, so the clearing above is tied to the late-issue rejection and not to
    // rejections in general.
    tela->TratarRejeicaoManagerNFCe(QStringLiteral("Rejeicao: outra"), 5101);
    EXPECT_EQ(coluna("RESOLVER_CONTINGENCIA_OFFLINE", 5101), "1");
}

// ---------------------------------------------------------------- cancellation

TEST_F(CupomNativo, CancelAfterTheCashClosingIsRolledBackWithTheErrorDialog)
{
    configurar();
    documento(kChave5103, "AUTORIZADA");
    // The closing belongs to till 1, the coupon's till, and its date must count as closing the
    // period of coupon 5103. The existeFechamentoCaixa check that follows confirms this set-up
    // before the cancellation relies on it.
    host->execute("INSERT INTO KALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
                  "VALUES (9, 1, TO_DATE('09/11/2026 23:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
    EXPECT_TRUE(tela->existeFechamentoCaixa(5103));
    // The expectation has to be registered before the call, since the dialog is raised inside
    // CancelarNFCe.
    dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    // The user has already been told by the dialog, so the error leaves as SilentAbort. Callers
    // must be ready for this exception here, whereas a refusal by the Manager returns normally.
    EXPECT_THROW(tela->CancelarNFCe(5103, QString::fromStdString(kChave5103), texto("Cliente desistiu da compra"), &fita,
                                    QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE),
                 plat::SilentAbort);
    EXPECT_EQ(situacao(5103), "A");
    // NVL turns a null into '-', so the check is on the column being null and does not depend on
    // how coluna renders a null.
    EXPECT_EQ(coluna("NVL(CANCELAMENTO_MOTIVO, '-')", 5103), "-");
    EXPECT_EQ(pedidos("/cancela"), 0);
    EXPECT_EQ(cor(texto("Fechamento de caixa já realizado.")), QColor(Qt::red));
    EXPECT_TRUE(fita.toPlainText().endsWith(QStringLiteral("----------------------------------------")))
        << "the separator also after the abort";
    // The abort passes through CancelarNFCe while it is working on the database, so this checks
    // that the exception path does not leave the till's connection inside an open transaction.
    EXPECT_FALSE(pdv.inTransaction());
}

// Runs the same cancellation against a refusal and a confirmation. The reason reaches the Manager
// in both, but the row keeps the change only when the Manager accepts the event.
TEST_F(CupomNativo, CancelCommitsOnlyWhenTheManagerConfirms)
{
    configurar();
    struct Caso {
        const char* nome;
        bool recusado;
    };
    for (const Caso& c : {Caso{"refused", true}, Caso{"confirmed", false}}) {
        SCOPED_TRACE(c.nome);
        // Both passes use coupon 5103, so the simulator, the row and the tape go back to their
        // starting state; otherwise a line or reason left by the first pass could satisfy or spoil
        // the checks of the second.
        sim.reset();
        host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_MOTIVO = NULL WHERE ID_CUPOM = 5103");
        fita.clear();
        documento(kChave5103, "AUTORIZADA");
        if (c.recusado) {
            // Bound to the cancel operation and this key, the outcome replaces the acceptance the
            // simulator gives by default, which is what the confirmed pass relies on.
            edocsim::Outcome o;
            o.op = "cancel";
            o.key = kChave5103;
            o.situacao = "REJEITADA";
            o.cstat = "501";
            o.motivo = "Rejeicao: Prazo de cancelamento superior ao previsto";
            sim.scriptOutcome(o);
        }
        tela->CancelarNFCe(5103, QString::fromStdString(kChave5103), texto("Troca de produto & estorno"), &fita,
                           QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE);
        // The '&' would cut the value short if the request were not encoded, so the exact text at
        // the simulator proves the round trip. It holds for the refused pass too, as the Manager
        // receives the reason before it decides.
        EXPECT_EQ(sim.document(kChave5103, "nfce")->justificativa, "Troca de produto & estorno");
        EXPECT_EQ(situacao(5103), c.recusado ? "A" : "C");
        if (c.recusado) {
            EXPECT_EQ(cor(QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto")), QColor(Qt::red));
        } else {
            EXPECT_EQ(coluna("CANCELAMENTO_MOTIVO", 5103), "Troca de produto & estorno");
            // The expected protocol is read from the simulator's own document, as it is generated
            // there and not known in advance.
            EXPECT_EQ(coluna("CANCELAMENTO_PROTOCOLO", 5103), sim.document(kChave5103, "nfce")->nprotcanc);
            EXPECT_EQ(cor(QStringLiteral("Evento Registrado e Vinculado a NFCe!")), QColor(Qt::darkGreen));
        }
        EXPECT_FALSE(pdv.inTransaction());
    }
    // Coupon 5101 is at 'D', not authorised, so the call stops at a warning. Unlike the
    // cash-closing case it returns without throwing.
    dialogs->expect(MsgType::Warning, texto("Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!"));
    tela->CancelarNFCe(5101, QString::fromStdString(kChave5101), texto("Cliente desistiu"), &fita, QStringLiteral("CAIXA01"),
                       TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(situacao(5101), "D");
}

// The reply is cut at its first two bars and the remainder is kept whole. Here the third part is
// "Evento registrado|e vinculado"; cutting at every bar would lose "e vinculado" from the
// description.
TEST_F(CupomNativo, CancellationReplyIsProtocolCodeAndTheRest)
{
    configurar();
    const TRetornoManager r = tela->lerRetornoCancelamentoNFCe(QStringLiteral("135260000000001|135|Evento registrado|e vinculado"));
    EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("135260000000001"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("135"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Evento registrado|e vinculado"));
}

// ---------------------------------------------------------------- voiding, e-mail, consult, discard, XML

struct Inutilizacao {
    // The reply body as the Manager would send it, either protocol|code|text or
    // EXCEPTION|class|text. It is pasted into JSON unescaped, so it must contain no quotes or
    // backslashes.
    const char* resposta;
    bool mostrarExcecao;
    const char* erro;   // "" none
};
class CupomInutilizacao : public CupomNativo, public ::testing::WithParamInterface<Inutilizacao> {};

// With mostrarExcecao, code 102, a rejection text and an EXCEPTION reply all raise their third
// field. "150260000000777|102|Inutilizacao de numero homologado" raises "Inutilizacao de numero
// homologado", while the same reply without the flag is returned. Code 135 with an ordinary text
// is returned even with the flag set. The rejection is recognised both as "Rejeicao:" and as
// "rejeição:".
TEST_P(CupomInutilizacao, ReplyRaisesItsDescriptionOnlyWhenAsked)
{
    configurar();
    sim.applyScript(std::string(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/inutiliza", "failure": "reply", "text": ")")
                    + GetParam().resposta + R"("}]})");
    // Stays empty when nothing is thrown, so one comparison below covers both the raising and the
    // quiet cases.
    std::string erro;
    TRetornoManager r;
    try {
        r = tela->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("210"), QStringLiteral("212"), texto("Falha na sequência de numeração"),
                                 GetParam().mostrarExcecao, TTipoEnvioNFCe::teNFCE);
    } catch (const std::exception& e) {
        erro = e.what();
    }
    EXPECT_EQ(erro, GetParam().erro);
    // Checked just for the quiet cases, because r is never assigned when the call throws.
    if (erro.empty()) EXPECT_EQ(r.retorno_completo, texto(GetParam().resposta));
}

// An accepted voiding's code 102 raises with MostrarExcecao, as point-of-sale callers expect.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomInutilizacao,
    ::testing::Values(Inutilizacao{"150260000000777|102|Inutilizacao de numero homologado", true, "Inutilizacao de numero homologado"},
                      Inutilizacao{"150260000000777|102|Inutilizacao de numero homologado", false, ""},
                      Inutilizacao{"|241|Rejeicao: Justificativa curta", true, "Rejeicao: Justificativa curta"},
                      Inutilizacao{"|241|rejeição: Faixa já inutilizada", true, "rejeição: Faixa já inutilizada"},
                      Inutilizacao{"EXCEPTION|EspdManException|Sem CNPJ", true, "Sem CNPJ"},
                      Inutilizacao{"150260000000778|135|Outro texto", true, ""}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

TEST_F(CupomNativo, VoidingSendsEachValueEncodedWithTheServersYear)
{
    configurar();
    tela->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("210"), QStringLiteral("212"), texto("Falha & salto na numeração"), false,
                         TTipoEnvioNFCe::teNFCE);
    const std::vector<edocsim::LoggedRequest> v = feitos("/nfce/inutiliza");
    ASSERT_EQ(v.size(), 1u);
    // Two digits of the year, for example 2026 % 100 = 26, taken from the same server date the
    // screen uses and not from the local clock, so a machine with a different date does not break
    // the test.
    const std::string ano = std::to_string(tela->ServerDate().toQt().date().year() % 100);
    // The '&' inside the reason must arrive as %26 and the space as '+', or the reason would split
    // into a second field. The comparison stops at "salto", before the accented letters, so it
    // does not fix how those are encoded.
    EXPECT_NE(v[0].body.find("Ano=" + ano + "&Serie=1&NFIni=210&NFFin=212&CNPJ=47318625000160&Justificativa=Falha+%26+salto"),
              std::string::npos)
        << v[0].body;
}

TEST_F(CupomNativo, EmailIsOneEncodedBodyAndItsLinesStayOnTheTapeOnly)
{
    configurar();
    documento(kChave5103, "AUTORIZADA");
    const QString chave = QString::fromStdString(kChave5103);
    // An empty recipient ends the call before any request is made, which the zero count confirms.
    tela->EnviarEmailNFCe(5103, QString(), chave, &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(pedidos("/email"), 0);
    tela->EnviarEmailNFCe(5103, QStringLiteral("joao@exemplo.com.br"), chave, &fita, TTipoEnvioNFCe::teNFCE);
    const std::vector<edocsim::LoggedRequest> v = feitos("/nfce/email");
    ASSERT_EQ(v.size(), 1u);
    // The two pairs travel as one encoded string and not as form fields: '=' becomes %3D and the
    // line break between them %0D%0A, while '@' stays as it is. The comparison is exact because
    // the receiver depends on this odd shape.
    EXPECT_EQ(v[0].body, "EmailDestinatario%3Djoao@exemplo.com.br%0D%0AChaveNota%3D" + kChave5103);
    EXPECT_TRUE(registrou(QStringLiteral("   E-mail enviado para: joao@exemplo.com.br")));
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 5103), "") << "the e-mail's lines are not stored with the coupon";
}

// The Manager says authorised while the row says 'P', and the consult must report the difference
// without repairing it. Bringing the row in line is the job of ReenviarNFCe.
TEST_F(CupomNativo, ConsultLeavesTheCouponAndItsStoredTapeAsTheyAre)
{
    configurar();
    documento(kChave5102, "AUTORIZADA", "Autorizado", "100");
    const TRetornoManager r = tela->ConsultarNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizado o uso da NFCe"));
    EXPECT_EQ(situacao(5102), "P");
    EXPECT_TRUE(registrou(texto("Término da Consulta.")));
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 5102), "");
}

TEST_F(CupomNativo, DiscardRaisesTheManagersErrorAfterItsOwnMessage)
{
    configurar();
    documento(kChave5102, "REJEITADA");
    tela->DescartarNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(registrou(QStringLiteral("   Descartando NFCe...")));
    // The simulator no longer returns a document for the key, so the discard took effect there and
    // was not merely logged on the tape.
    EXPECT_FALSE(sim.document(kChave5102, "nfce")) << "forgotten by the Manager";
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/descarta", "failure": "exception", "class": "EspdManNFCeException", "text": "Documento em uso"}]})");
    // A try block is used because the message itself matters: it must start with the screen's own
    // text and still contain the Manager's. ADD_FAILURE covers the case where the call returns
    // without raising.
    try {
        tela->DescartarNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE);
        ADD_FAILURE() << "the Manager's error must be raised";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(texto("Problemas ao descartar no Manager e-Doc! "))) << e.what();
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("Documento em uso")), -1);
    }
}

TEST_F(CupomNativo, XmlRecoveryKeepsOnlyTheAuthorisedXmlAndABlankKeyAsksNothing)
{
    configurar();
    // Two spaces count as no key: the call ends before consulting, so the count below is zero.
    tela->RecuperarXMLNFCe(QStringLiteral("  "), &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(pedidos("/consulta"), 0);
    const QString chave = QString::fromStdString(kChave5103);
    // Rebuilt from the same temporary folder and the key, this is where the recovery is expected
    // to write its file.
    const QString arquivo = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(), chave + ".xml");
    // The Manager knows the document but it is not authorised, so the recovery must explain itself
    // on the tape and write no file.
    documento(kChave5103, "REJEITADA");
    tela->RecuperarXMLNFCe(chave, &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(registrou(texto("Não foi possível recuperar o xml.")));
    EXPECT_FALSE(QFile::exists(arquivo));

    documento(kChave5103, "AUTORIZADA");
    // The question comes after the file is written. Answering No declines the viewing and the file
    // must still be there to be read below.
    dialogs->expect(MsgType::Confirmation, texto("Deseja visualizar o arquivo XML referente ao cupom nº 5103?"), plat::ui::Result::No);
    tela->RecuperarXMLNFCe(chave, &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(registrou(QStringLiteral("   Arquivo xml gerado em: ") + arquivo));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    // The file must be bare XML that starts with its first tag, with no CDATA wrapper left around
    // it.
    EXPECT_TRUE(xml.startsWith(u'<')) << xml.left(40).toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("CDATA")));
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 5103), "") << "the recovery's lines stay on the tape";
}

TEST_F(CupomNativo, ReasonsAreTheNonBlankPiecesAndTheServerDateComesFromTheCouponConnection)
{
    // Set before configurar so that the parameter is in place however early the screen reads it.
    host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_MOTIVOS_CONTINGENCIA = ' Sem internet; ;SEFAZ fora;' WHERE CODIGO_EMPRESA = 1");
    configurar();
    QComboBox combo;
    // An entry already in the box, to show that loading adds to the list and does not clear it.
    combo.addItem(QStringLiteral("Outro"));
    tela->CarregarMotivosContingenciaNFCe(&combo);
    // ' Sem internet; ;SEFAZ fora;' splits into four pieces, of which the second and the last are
    // blank and dropped. The two that remain, trimmed, follow the existing entry, which gives 3.
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Sem internet"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("SEFAZ fora"));
    // Nothing is preselected, so the user has to choose a reason and cannot accept the first one
    // by accident.
    EXPECT_EQ(combo.currentIndex(), -1);
    // The values are in days, so a tolerance of one day absorbs clock and time zone differences
    // between the database and this machine.
    EXPECT_NEAR(tela->fDataServidor().days(), plat::DateTime::now().days(), 1.0);
}

// ---------------------------------------------------------------- CF-e through the SAT

inline const std::string kSenhaSat = "Sat#Senha-Teste9";
const std::string kChaveCFe = "CFe35261211111111111111599000040190000420000420";

// Runs the real SAT client against a local simulator. The registered TSAT factory is wrapped so
// that the coupon's situation is noted each time a client is made, which lets tests see the row
// between the steps of one operation. The wrapper and the launcher are process-wide and capture
// this object, so the destructor must undo both.
class CupomSAT : public CupomNativo {
protected:
    CupomSAT()
        : cnpj("KALVO_SAT_CNPJ", "11222333000181"), grupo("KALVO_SAT_GRUPO", "PDV"), usuario("KALVO_SAT_USUARIO", "CAIXA"),
          senha("KALVO_SAT_SENHA", kSenhaSat), timeout("KALVO_SAT_TIMEOUT_MS", "3000"), sat(opcoesSat())
    {
        // The simulator has to be running before its port is read, since that port is written to
        // the till's row for the client to connect to.
        sat.start();
        host->execute("UPDATE KALVO_PDV.PDV SET SAT_PORTA = :p WHERE SEQUENCIAL_PDV = 1", {sat.port()});
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        const auto* f = reg::get<fiscal_dialogs::api::TSATFactory>(QStringLiteral("TSAT"));
        EXPECT_TRUE(f) << "the library registers its SAT client";
        // Copied, because registering the wrapper under the same name replaces the entry; the
        // wrapper and the destructor both need the original.
        if (f) real = *f;
        // The real client, and the coupon's situation each time one is made.
        reg::add(QStringLiteral("TSAT"),
                 fiscal_dialogs::api::TSATFactory([this](double id, TTipoConexao tipo, plat::db::Database* conexao) {
                     // Read before the client is built, so the entry shows the row as the caller
                     // left it and not after the client has worked on it.
                     situacaoAoCriar.push_back(situacao(int(id)));
                     return real(id, tipo, conexao);
                 }));
        // The SAT client prints the CF-e's PDF through the print system: recorded here.
        plat::files::setLauncher([this](const QString& programa, const QStringList&) {
            // The program name is recorded and true is returned, so the client believes the launch
            // worked while nothing is started on the test machine.
            lancados << programa;
            return true;
        });
        // Comes last, once the port, the factory wrapper and the launcher are in place for the
        // screen to use.
        configurar();
    }
    ~CupomSAT() override
    {
        // Both hooks hold a pointer to this fixture and would outlive it; leaving either one in
        // place would make a later test call into a destroyed object.
        plat::files::setLauncher({});
        // Skipped when no factory was found in the constructor, as there is then no original to
        // put back.
        if (real) fiscal_dialogs::api::DialogRegistry::add(QStringLiteral("TSAT"), real);
        sat.stop();
    }
    static satsim::Options opcoesSat()
    {
        satsim::Options o;
        // These values must match the KALVO_SAT_ variables set in the constructor, or the
        // simulator and the client would not agree on the credentials.
        o.cnpj = "11222333000181";
        o.group = "PDV";
        o.user = "CAIXA";
        o.password = kSenhaSat;
        return o;
    }
    int pedidosSat(const std::string& trecho)
    {
        // Counts by substring, so "/nfce/envia" matches "/ManagerAPIWeb/nfce/envia"; each
        // comparison adds 0 or 1.
        int n = 0;
        for (const satsim::LoggedRequest& r : sat.log()) n += r.path.find(trecho) != std::string::npos;
        return n;
    }

    // Members are built in the order they are declared, whatever the initialiser list says, so the
    // variables are set before the simulator exists and are destroyed after it.
    kalvotest::EnvVar cnpj, grupo, usuario, senha, timeout;
    satsim::SatSimulator sat;
    fiscal_dialogs::api::TSATFactory real;
    std::vector<std::string> situacaoAoCriar;
    QStringList lancados;
};

TEST_F(CupomSAT, ResendOfACouponTheSatAuthorisedSendsNothing)
{
    // The SAT already holds coupon 5001 under this key, so the resend's consult settles it; a
    // second send could issue the same sale twice.
    sat.putCoupon({"5001", kChaveCFe, "000042", "06000", ""});
    EXPECT_TRUE(tela->ReenviarCFe(5001, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::TeCFE));
    EXPECT_EQ(pedidosSat("/nfce/envia"), 0);
    EXPECT_EQ(situacao(5001), "A") << "written by the SAT client's consult";
    EXPECT_TRUE(registrou(texto("Atualização realizada!")));
}

// The resend makes two SAT clients, one to consult and one to send. The recorded situations show
// the order: 'P' at the first, then 'D' at the second, then 'A' once the SAT has authorised.
TEST_F(CupomSAT, ResendOfACouponUnknownToTheSatAndInProcessingTypesItAndSendsIt)
{
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = 5001");
    EXPECT_TRUE(tela->ReenviarCFe(5001, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::TeCFE))
        << fita.toPlainText().toStdString();
    EXPECT_EQ(pedidosSat("/nfce/envia"), 1);
    EXPECT_EQ(situacao(5001), "A");
    ASSERT_EQ(situacaoAoCriar.size(), 2u);
    EXPECT_EQ(situacaoAoCriar[0], "P") << "the consult's client";
    EXPECT_EQ(situacaoAoCriar[1], "D") << "set back to typing before the send";
    EXPECT_TRUE(registrou(QStringLiteral("   Autorizado o uso da CFe")));
    EXPECT_TRUE(registrou(texto("Término do Envio da CFe ao SAT")));
}

// A refusal comes back in the result and is not thrown. The row stays at 'P', unlike a failed
// NFC-e resolve, which puts it back to 'D'.
TEST_F(CupomSAT, SendRefusedByTheSatIsOnTheTapeAndInTheResult)
{
    sat.setSendStatus("06098", "SAT em processamento");
    const TRetornoManager r = tela->EnviarCFeSAT(5001, &fita, modo(1, "Normal"), TTipoEnvioNFCe::TeCFE);
    EXPECT_NE(r.descricaoRetorno.indexOf(QStringLiteral("SAT em processamento")), -1) << r.descricaoRetorno.toStdString();
    // The description may span several lines, and the tape is searched for one line, so just the
    // first is compared, with the tape's three-space indent.
    EXPECT_EQ(cor(QStringLiteral("   ") + r.descricaoRetorno.split(u'\n').first()), QColor(Qt::red));
    EXPECT_EQ(situacao(5001), "P") << "left for a later resend";
}

TEST_F(CupomSAT, CancelCommitsOnlyWhenTheSatCancels)
{
    struct Caso {
        const char* nome;
        const char* status;
        const char* linha;
    };
    for (const Caso& c : {Caso{"refused", "07007", "A"}, Caso{"confirmed", "07000", "C"}}) {
        SCOPED_TRACE(c.nome);
        // Puts the coupon back to authorised, with its key and no reason, so that each pass starts
        // from the same row.
        host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', CHAVE_ACESSO = :k, CANCELAMENTO_MOTIVO = NULL WHERE ID_CUPOM = 5001",
                      {kChaveCFe});
        sat.putCoupon({"5001", kChaveCFe, "000042", "06000", ""});
        sat.setCancelStatus(c.status, std::string(c.status) == "07000" ? "Cupom cancelado com sucesso" : "Prazo de cancelamento esgotado");
        fita.clear();
        // In the refused pass this returns normally and undoes its own changes; the row still at
        // 'A', the null reason and the closed transaction below show it.
        tela->CancelarCFe(5001, QString::fromStdString(kChaveCFe), texto("Cliente desistiu da compra"), &fita, QStringLiteral("CAIXA02"),
                          TTipoEnvioNFCe::TeCFE);
        EXPECT_EQ(situacao(5001), c.linha);
        if (std::string(c.linha) == "C") {
            EXPECT_EQ(coluna("CANCELAMENTO_MOTIVO", 5001), "Cliente desistiu da compra");
            EXPECT_EQ(cor(QStringLiteral("   Evento Registrado e Vinculado a CFe!")), QColor(Qt::darkGreen));
        } else {
            EXPECT_EQ(coluna("NVL(CANCELAMENTO_MOTIVO, '-')", 5001), "-");
            EXPECT_TRUE(registrou(QStringLiteral("Prazo de cancelamento esgotado")));
        }
        EXPECT_FALSE(pdv.inTransaction());
    }
    // The log still holds the requests of both passes, and each cancel body must be exactly the
    // encoded key pair.
    for (const satsim::LoggedRequest& r : sat.log())
        if (r.path == "/ManagerAPIWeb/nfce/cancela") EXPECT_EQ(r.body, "chavenota%3D" + kChaveCFe) << "the typed justification stays home";
}

TEST_F(CupomSAT, CancelAfterTheCashClosingTouchesNothing)
{
    // The coupon is dated one day back and the closing now, both by the database clock, so the
    // closing falls after the coupon on whatever day the test runs.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', CHAVE_ACESSO = :k, CRIACAO_DATA = SYSDATE - 1 WHERE ID_CUPOM = 5001",
                  {kChaveCFe});
    host->execute("INSERT INTO KALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) VALUES (19, 1, SYSDATE)");
    dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    EXPECT_THROW(tela->CancelarCFe(5001, QString::fromStdString(kChaveCFe), texto("Cliente desistiu"), &fita, QStringLiteral("CAIXA02"),
                                   TTipoEnvioNFCe::TeCFE),
                 plat::SilentAbort);
    EXPECT_EQ(situacao(5001), "A");
    // The closing is checked before the SAT is contacted. This order matters, because a coupon
    // cancelled at the SAT could not be restored by rolling back the database.
    EXPECT_EQ(pedidosSat("/nfce/cancela"), 0);
}

} // namespace
