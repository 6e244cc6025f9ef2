// The other retail-coupon operations of the point of sale through the Manager screen's public
// operations: the cancellation against the manager simulator, the Manager's mode, the emission
// mode of the points of sale and its log, the reasons, e-mail, voiding and status; and the CF-e
// SAT send, resend and cancellation through a scripted SAT client.
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/core/Files.h"
#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

using namespace U_eDoc;
using plat::ui::MsgType;
using U_ControleTipoDocumento::TTipoConexao;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

using kalvotest::texto;

// The key that goes with coupon 5103. The tests register the simulator's document under it and
// pass it to the screen, so both sides speak of the same coupon.
const std::string kChave5103 = "50261147318625000160650010000002031000051035";

// Joins the Manager screen, the simulator and a point-of-sale database handle. A test calls an
// operation of tela and then looks at up to three places: the coupon's row, the requests the
// simulator logged and the text in fita.
class Operacoes : public edoctest::EDocTest {
protected:
    Operacoes()
    {
        // pdv works on the fixture's own connection, so what the screen does through it can be
        // read back through host. The destructor releases it before the member itself is
        // destroyed.
        pdv.adopt(host);
        // These parameters must be in the row before setarParametrosEDocNFCe runs, because that
        // call reads them. A test that changes one later has to make the call again.
        host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port(), edoctest::kGrupo, edoctest::kUsuario, edoctest::kSenha});
        tela = dynamic_cast<TF_eDoc*>(cria(1));
        tela->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV, &pdv);
    }
    ~Operacoes() override { pdv.release(); }

    // The column is pasted into the statement, so a caller may pass a whole expression such as
    // NVL(CANCELAMENTO_MOTIVO, '-'); only the id is bound.
    std::string cupom(const char* coluna, int id)
    {
        return host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :id", {id}).asText();
    }
    // Counts the logged requests whose path contains the fragment, each comparison adding 0 or 1.
    // "/cancela" thus matches "/nfce/cancela".
    int pedidos(const std::string& trecho)
    {
        int n = 0;
        for (const edocsim::LoggedRequest& r : sim.log()) n += r.path.find(trecho) != std::string::npos;
        return n;
    }
    // Each match overwrites the one before, so the latest request wins, and the result is empty
    // when none matched. A caller that uses -> at once needs the request to have been sent.
    std::optional<edocsim::LoggedRequest> ultimo(const std::string& trecho)
    {
        std::optional<edocsim::LoggedRequest> achado;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path.find(trecho) != std::string::npos) achado = r;
        return achado;
    }
    // Registers an authorized document in the simulator only; the coupon's row in the database is
    // not touched. The two sides can therefore be made to disagree on purpose.
    void autorizado(const std::string& chave)
    {
        edocsim::Document d;
        d.kind = "nfce";
        d.key = chave;
        d.situacao = "AUTORIZADA";
        d.cstat = "100";
        d.protocolo = "150260000004471";
        d.dtAutorizacao = "09/11/2026 17:02:31";
        sim.putDocument(d);
    }
    // The colour of the log line whose text is the given one (black when there is none).
    QColor cor(const QString& linha)
    {
        // Compares whole lines without their outer blanks, so indentation does not matter but a
        // part of a line does not match. The first matching line decides, and its colour is that
        // of its first fragment. A missing line also fails the test.
        for (QTextBlock b = fita.document()->begin(); b.isValid(); b = b.next())
            if (b.text().trimmed() == linha.trimmed()) return b.begin().fragment().charFormat().foreground().color();
        ADD_FAILURE() << "no log line " << linha.toStdString();
        return {};
    }
    // Unlike cor, this looks for a piece of text anywhere in the log and keeps blanks, so the
    // leading spaces in an expected text count.
    bool registrou(const QString& linha) { return fita.toPlainText().contains(linha); }

    plat::db::Database pdv{QStringLiteral("PDV")};
    TF_eDoc* tela = nullptr;
    plat::ui::RichLog fita;
};

// ---------------------------------------------------------------- cancellation

TEST_F(Operacoes, CancelRefusedAfterTheCashClosingIsRolledBack)
{
    // The Manager knows the coupon as authorized and would take the cancellation, so the refusal
    // can only come from the cash closing.
    autorizado(kChave5103);
    // The closing is dated 23:00 on the same day as the 17:02:31 authorization, that is, after it.
    host->execute("INSERT INTO KALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
                  "VALUES (9, 1, TO_DATE('09/11/2026 23:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
    dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento do Cupom! Fechamento de caixa já realizado."));
    // The user has already seen the error dialog when SilentAbort leaves the operation; it stops
    // the caller without a second message. The dialog has to be announced before the call.
    EXPECT_THROW(tela->CancelarNFCe(5103, QString::fromStdString(kChave5103), texto("Cliente desistiu da compra"), &fita,
                                    QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE),
                 plat::SilentAbort);
    EXPECT_EQ(cupom("SITUACAO", 5103), "A");
    // NVL turns a null into '-', so an untouched reason can be compared as plain text.
    EXPECT_EQ(cupom("NVL(CANCELAMENTO_MOTIVO, '-')", 5103), "-");
    // No cancellation may have reached the Manager: the closing is checked before the request is
    // made, otherwise the document would be cancelled there and still authorized here.
    EXPECT_EQ(pedidos("/cancela"), 0);
    EXPECT_EQ(cor(texto("Fechamento de caixa já realizado.")), QColor(Qt::red));
    EXPECT_FALSE(pdv.inTransaction());
}

TEST_F(Operacoes, CancelFollowsTheManagersConsult)
{
    struct Caso {
        const char* nome;
        const char* justificativa;
        bool recusado;
    };
    // Both cases use coupon 5103, so each pass puts the simulator, the row and the log back first.
    // Otherwise the scripted rejection or the line of one case could be seen in the other.
    for (const Caso& c : {Caso{"refused", "Cliente desistiu da compra", true},
                          Caso{"confirmed", "Troca de produto & estorno 100%", false}}) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_MOTIVO = NULL, CANCELAMENTO_PROTOCOLO = NULL "
                      "WHERE ID_CUPOM = 5103");
        fita.clear();
        autorizado(kChave5103);
        if (c.recusado) {
            // The outcome is tied to the cancel operation and to this key. It makes the Manager
            // answer with a rejection although the document itself is authorized.
            edocsim::Outcome o;
            o.op = "cancel";
            o.key = kChave5103;
            o.situacao = "REJEITADA";
            o.cstat = "501";
            o.motivo = "Rejeicao: Prazo de cancelamento superior ao previsto";
            sim.scriptOutcome(o);
        }
        // A rejection by the Manager is no exception, unlike the cash closing: the call returns
        // normally in both cases, and only the row and the log tell them apart.
        tela->CancelarNFCe(5103, QString::fromStdString(kChave5103), texto(c.justificativa), &fita, QStringLiteral("CAIXA01"),
                           TTipoEnvioNFCe::teNFCE);
        // Read before the two cases part, because the justification must reach the Manager even
        // when it then rejects the cancellation.
        const std::optional<edocsim::Document> d = sim.document(kChave5103, "nfce");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->justificativa, c.justificativa) << "the justification arrives whole";
        if (c.recusado) {
            // After a rejection the coupon stays authorized and gets no reason; the Manager's text
            // appears in red.
            EXPECT_EQ(cupom("SITUACAO", 5103), "A");
            EXPECT_EQ(cupom("NVL(CANCELAMENTO_MOTIVO, '-')", 5103), "-");
            EXPECT_EQ(cor(QStringLiteral("Rejeicao: Prazo de cancelamento superior ao previsto")), QColor(Qt::red));
        } else {
            EXPECT_EQ(cupom("SITUACAO", 5103), "C");
            EXPECT_EQ(cupom("CANCELAMENTO_MOTIVO", 5103), c.justificativa);
            EXPECT_EQ(cupom("CANCELAMENTO_USER", 5103), "CAIXA01");
            EXPECT_EQ(cupom("SITUACAO_WS_OFFLINE", 5103), "P");
            // The stored protocol must be the one the simulator issued. The next check rules out
            // that the two are equal only because both are empty.
            EXPECT_EQ(cupom("CANCELAMENTO_PROTOCOLO", 5103), d->nprotcanc);
            EXPECT_FALSE(d->nprotcanc.empty());
            EXPECT_EQ(cor(QStringLiteral("Evento Registrado e Vinculado a NFCe!")), QColor(Qt::darkGreen));
            // In the form body a blank becomes +, & becomes %26 and % becomes %25. A bare & would
            // end the field, and the reason would arrive as "Troca de produto ".
            EXPECT_NE(ultimo("/nfce/cancela")->body.find("Justificativa=Troca+de+produto+%26+estorno+100%25"), std::string::npos);
        }
        EXPECT_FALSE(pdv.inTransaction());
    }
}

TEST_F(Operacoes, CancelOfACouponNotAuthorizedOnlyWarns)
{
    // Coupon 5101 has situation D, so the operation stops at a warning: no exception, no request
    // and no change to the row.
    dialogs->expect(MsgType::Warning, texto("Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!"));
    tela->CancelarNFCe(5101, QStringLiteral("50261147318625000160650010000002011000051014"), texto("Cliente desistiu da compra"),
                       &fita, QStringLiteral("CAIXA01"), TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(cupom("SITUACAO", 5101), "D");
    EXPECT_EQ(pedidos("/cancela"), 0);
}

// ---------------------------------------------------------------- the Manager's mode

TEST_F(Operacoes, ModeCodeSentForEachChoiceAndAFailedRequestOnlyShowsTheDialog)
{
    // Pairs of the mode asked for and the query expected. "1" goes out unchanged, "5" becomes
    // FSDA, "9" becomes 10, and "4" has no code of its own and is sent blank.
    for (const auto& [modo, enviado] : std::vector<std::pair<const char*, const char*>>{
             {"1", "modo=1"}, {"5", "modo=FSDA"}, {"9", "modo=10"}, {"4", "modo="}}) {
        SCOPED_TRACE(modo);
        tela->SetarModoManagerNFCe(QString::fromLatin1(modo));
        const std::optional<edocsim::LoggedRequest> r = ultimo("/nfce/modo");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->query, enviado);
    }
    EXPECT_TRUE(tela->verificarManagerAtivoNFCe());
    EXPECT_TRUE(tela->ConsultaFormaEmissaoNFCE().contains(QStringLiteral("ModoOperacao=Offline")));

    // With the same path refused, the two operations differ: setting the mode catches the error
    // and shows a dialog, while the check of the Manager lets it through.
    edocsim::PathFailure recusa;
    recusa.failure = edocsim::Failure::Refuse;
    sim.failPath("/ManagerAPIWeb/nfce/modo", recusa);
    dialogs->expect(MsgType::Error, texto("Problemas ao alterar Modo!\n"));
    EXPECT_NO_THROW(tela->SetarModoManagerNFCe(QStringLiteral("1")));
    EXPECT_THROW(tela->verificarManagerAtivoNFCe(), std::exception) << "a failed request reaches the caller";

    edocsim::PathFailure excecao;
    // The refusal is cleared first, so that the next call meets the default kind of failure. That
    // one counts as an answer, and the check returns false instead of throwing.
    sim.clearFailures();
    sim.failPath("/ManagerAPIWeb/nfce/modo", excecao);
    EXPECT_FALSE(tela->verificarManagerAtivoNFCe());
}

// ---------------------------------------------------------------- points of sale

TEST_F(Operacoes, EmissionModeOfTheActivePointsOfSale)
{
    // One point of sale is made inactive, so the update can be seen to skip it.
    host->execute("UPDATE KALVO_PDV.PDV SET ATIVO = 0 WHERE SEQUENCIAL_PDV = 3");
    // The apostrophe and the semicolon must be stored as typed; pasted into an SQL text, the
    // apostrophe would end the literal.
    const QString motivo = texto("Queda d'água na rede; sem internet");
    tela->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), TTipoConexao::tcDBE, 1, motivo, plat::DateTime::encode(2026, 11, 10, 14, 30));
    auto pdvColuna = [&](const char* coluna, int seq) {
        return host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_PDV.PDV WHERE SEQUENCIAL_PDV = :s", {seq}).asText();
    };
    EXPECT_EQ(pdvColuna("TIPO_EMISSAO", 1), "9");
    EXPECT_EQ(pdvColuna("CONTINGENCIA_MOTIVO", 2), motivo.toStdString());
    EXPECT_EQ(pdvColuna("TO_CHAR(CONTINGENCIA_DATA, 'DD/MM/YYYY HH24:MI')", 1), "10/11/2026 14:30");
    EXPECT_EQ(pdvColuna("TIPO_EMISSAO", 3), "1") << "an inactive point of sale keeps its mode";

    // Going back to mode 1 with an empty DateTime must leave a null date, not some zero date; NVL
    // makes that null visible as '-'.
    tela->AtualizarTipoEmissaoPDVs(QStringLiteral("1"), TTipoConexao::tcDBE, 1, QString(), plat::DateTime());
    EXPECT_EQ(pdvColuna("NVL(TO_CHAR(CONTINGENCIA_DATA), '-')", 1), "-");
    EXPECT_EQ(pdvColuna("TIPO_EMISSAO", 2), "1");
}

TEST_F(Operacoes, EmissionModeLogHasOneRowPerActiveOnlinePointOfSale)
{
    const QString longo = QString(300, u'x');
    // The text put before the reason in the rows of the other points of sale; it names the one
    // that made the change, here 1.
    const QString prefixo = texto("Tipo Emissão Alterado pelo PDV:  1 Motivo: ");
    for (const QString& motivo : {texto("Queda d'água"), longo}) {
        SCOPED_TRACE(motivo.left(12).toStdString());
        // Emptied on each pass, so that the count of two rows covers this call alone.
        host->execute("DELETE FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO");
        tela->InserirLogTipoEmissao(1, 9, 7, 1, motivo, QStringLiteral("CAIXA02"), QStringLiteral("OFFLINE"), TTipoConexao::tcDBE);
        auto motivoDe = [&](int seq) {
            return QString::fromStdString(
                host->scalar("SELECT MOTIVO FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = :s", {seq}).asText());
        };
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO").asInteger(), 2) << "the offline one has none";
        EXPECT_EQ(host->scalar("SELECT COUNT(DISTINCT ID_PDV_LOG_TIPO_EMISSAO) FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO").asInteger(), 2);
        EXPECT_EQ(motivoDe(1), motivo);
        // The prefix has 43 characters. With the 12 of "Queda d'água" the text has 55 and stays
        // whole; with 300 times x it is cut to 256, which leaves 213 of them. The row of the point
        // of sale that made the change has no prefix and keeps all 300.
        EXPECT_EQ(motivoDe(2), (prefixo + motivo).left(256));
        // MAX folds the two rows into one text, so a single comparison covers the mode, the user's
        // id, the user's name and the form of contingency.
        EXPECT_EQ(host->scalar("SELECT MAX(TIPO_EMISSAO) || '/' || MAX(ID_USUARIO) || '/' || MAX(USUARIO) || '/' || "
                               "MAX(CONTINGENCIA_FORMA) FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO").asText(),
                  "9/7/CAIXA02/OFFLINE");
    }
}

// ---------------------------------------------------------------- reasons, e-mail, voiding, status

TEST_F(Operacoes, ReasonsAreTheNonBlankPiecesTrimmedAndNoneIsSelected)
{
    // Split at the semicolons this gives " A", " ", "B" and "". Trimming leaves A and B, and the
    // two blank pieces are dropped.
    host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_MOTIVOS_CONTINGENCIA = ' A; ;B;' WHERE CODIGO_EMPRESA = 1");
    // The reasons come from the parameters already loaded, so they have to be loaded again after
    // the change.
    tela->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV, &pdv);
    QComboBox combo;
    tela->CarregarMotivosContingenciaNFCe(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("A"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("B"));
    // Qt makes the first item current when it is added to an empty combo box, so the operation has
    // to undo the selection for the user to choose a reason deliberately.
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(Operacoes, EmailSendsBothLinesAsOneEncodedBodyAndLogsItsLineEvenOnFailure)
{
    autorizado(kChave5103);
    const QString chave = QString::fromStdString(kChave5103);
    // Without an address the operation does nothing at all: no request and no log line.
    tela->EnviarEmailNFCe(5103, QString(), chave, &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(pedidos("/email"), 0);
    EXPECT_TRUE(fita.toPlainText().isEmpty());

    tela->EnviarEmailNFCe(5103, QStringLiteral("joao@exemplo.com.br"), chave, &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(sim.document(kChave5103, "nfce")->email, "joao@exemplo.com.br");
    EXPECT_TRUE(registrou(QStringLiteral("   E-mail enviado para: joao@exemplo.com.br")));

    // The log is emptied and the second address is a different one, so the line found below can
    // only come from the call that failed.
    fita.clear();
    edocsim::PathFailure recusa;
    recusa.failure = edocsim::Failure::Refuse;
    sim.failPath("/ManagerAPIWeb/nfce/email", recusa);
    // The error reaches the caller, yet the line is in the log. That line therefore records the
    // attempt and does not prove delivery.
    EXPECT_THROW(tela->EnviarEmailNFCe(5103, QStringLiteral("ana@exemplo.com.br"), chave, &fita, TTipoEnvioNFCe::teNFCE),
                 std::exception);
    EXPECT_TRUE(registrou(QStringLiteral("   E-mail enviado para: ana@exemplo.com.br")));
}

TEST_F(Operacoes, VoidingReplyOfCode102RaisesOnlyWhenAsked)
{
    const QString motivo = texto("Falha na sequência de numeração");
    // The false asks for the reply as a plain record. The parts of the reply are then checked
    // against retorno_completo, which joins protocol, code and description with the delimiter "|".
    const TRetornoManager r = tela->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("210"), QStringLiteral("212"), motivo, false,
                                                   TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("102"));
    EXPECT_TRUE(r.protocolo.startsWith(QStringLiteral("135")));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Inutilizacao de numero homologado"));
    EXPECT_EQ(r.retorno_completo, r.protocolo + QStringLiteral("|102|") + r.descricaoRetorno);
    const std::string corpo = ultimo("/nfce/inutiliza")->body;
    EXPECT_NE(corpo.find("NFIni=210&NFFin=212&CNPJ=47318625000160"), std::string::npos) << corpo;
    // The year goes out with two digits: 2026 % 100 gives 26.
    EXPECT_NE(corpo.find("Ano=" + std::to_string(QDate::currentDate().year() % 100)), std::string::npos) << corpo;

    // With the flag set, even the accepted voiding of code 102 raises. The exception's text is the
    // reply's description, so the caller has to read the text to tell acceptance from rejection.
    for (const auto& [justificativa, esperado] : std::vector<std::pair<QString, const char*>>{
             {motivo, "Inutilizacao de numero homologado"}, {QStringLiteral("curta"), "Rejeicao: Justificativa invalida"}}) {
        try {
            tela->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("210"), QStringLiteral("212"), justificativa, true,
                                 TTipoEnvioNFCe::teNFCE);
            ADD_FAILURE() << "no error for " << esperado;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), esperado);
        }
    }
    // The last argument chooses the kind of document, and with it the path of the request, here
    // /nfe/ instead of /nfce/.
    EXPECT_EQ(tela->InutilizarNFCe(QStringLiteral("1"), QStringLiteral("210"), QStringLiteral("212"), QStringLiteral("curta"), false,
                                   TTipoEnvioNFCe::TeNFE)
                  .codigoRetorno,
              QStringLiteral("252"))
        << "without the check the rejection is only returned";
    EXPECT_TRUE(ultimo("/nfe/inutiliza").has_value()) << "the NF-e form of the request";
}

TEST_F(Operacoes, ConsultsReadTheManagerAndLeaveTheCouponAsItIs)
{
    const std::string chave = "50261147318625000160650010000002011000051014";
    // The Manager holds this coupon as authorized while its row still says D. The consult must
    // report A and yet leave the D, since updating the row is not its job.
    autorizado(chave);
    const TRetornoManager r = tela->ConsultarNFCe(5101, QString::fromStdString(chave), &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(cupom("SITUACAO", 5101), "D");
    EXPECT_TRUE(registrou(texto("Término da Consulta.")));
    const TStatusNFCe s = tela->ConsultarStatusNFCe(&fita);
    EXPECT_TRUE(s.Ambiente.startsWith(texto("Homologação"))) << s.Ambiente.toStdString();
    EXPECT_TRUE(registrou(texto("Consultando Status do Serviço...")));
}

TEST_F(Operacoes, StatusOfTheNFeWithAnExpiredCertificateParsesAndRaisesNothing)
{
    // A first consult with a valid certificate fills Ambiente, so the empty value after the second
    // one shows that the record was really replaced.
    TStatusNFCe s = tela->ConsultarStatusNFe(&fita);
    EXPECT_TRUE(s.Ambiente.startsWith(texto("Homologação"))) << s.Ambiente.toStdString();
    sim.setCertificateExpiry("nfe", "01/01/2020 00:00:00");
    fita.clear();
    // An expired certificate is reported only through the log and a blank record, so a caller has
    // to look at Ambiente and cannot wait for an exception.
    EXPECT_NO_THROW(s = tela->ConsultarStatusNFe(&fita));
    EXPECT_TRUE(s.Ambiente.isEmpty());
    EXPECT_TRUE(registrou(QStringLiteral("Certificado vencido em 01/01/2020")));
}

TEST_F(Operacoes, XmlRecoveryStoresOnlyTheAuthorizedXmlAndABlankKeyAsksNothing)
{
    // A key of blanks counts as no key. The empty request log also shows that neither creating the
    // screen nor loading its parameters contacts the Manager.
    tela->RecuperarXMLNFCe(QStringLiteral("  "), &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(sim.log().empty());
    EXPECT_TRUE(fita.toPlainText().isEmpty());

    const QString chave = QString::fromStdString(kChave5103);
    const QString arquivo = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(), chave + ".xml");
    // A file left by an earlier run would make the check for "no file written" fail, so it is
    // removed first.
    QFile::remove(arquivo);
    // The Manager knows the key but the document was rejected, so there is no XML worth storing:
    // the operation logs a message and writes no file.
    edocsim::Document rejeitado;
    rejeitado.kind = "nfce";
    rejeitado.key = kChave5103;
    rejeitado.situacao = "REJEITADA";
    sim.putDocument(rejeitado);
    tela->RecuperarXMLNFCe(chave, &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(registrou(texto("Não foi possível recuperar o xml.")));
    EXPECT_FALSE(QFile::exists(arquivo));

    // The same key is now registered as authorized and takes the place of the rejected document.
    // The question about viewing the file is answered with No, so the test stops at the stored
    // file.
    autorizado(kChave5103);
    dialogs->expect(MsgType::Confirmation, texto("Deseja visualizar o arquivo XML referente ao cupom nº 5103?"), plat::ui::Result::No);
    tela->RecuperarXMLNFCe(chave, &fita, 5103, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(registrou(QStringLiteral("   Arquivo xml gerado em: ") + arquivo));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    // The stored text must be the bare XML: it begins with the first tag and has no CDATA wrapper
    // left around it.
    EXPECT_TRUE(xml.startsWith(u'<')) << xml.left(40).toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("CDATA")));
    EXPECT_TRUE(xml.contains(chave));
}

// ---------------------------------------------------------------- CF-e SAT

// A SAT client whose answers the test scripts; it writes the coupon row as the real client does.
struct SatRoteiro {
    // A case fills in only the answers it expects to be used. An empty std::function throws
    // std::bad_function_call when called, so an answer that was not scripted cannot pass for a
    // real one.
    std::function<TRetornoManager()> consulta;
    std::function<TRetornoManager()> envio;
    std::function<TRetornoManager()> cancelamento;
    std::vector<std::string> situacaoAoCriar;  // the coupon's situation when each client is made
    std::vector<QString> justificativas;
    int envios = 0;
};

// Keeps a reference to the fixture's script, because each operation creates and destroys its own
// client. Counts and recorded texts thus outlive the client, and the script must outlive every
// client made from it.
class SatRoteirizado : public fiscal_dialogs::api::TSAT {
public:
    explicit SatRoteirizado(SatRoteiro& r) : r_(r) {}
    TRetornoManager enviarCFESat(int, TNFCe&, plat::db::DataSet*, QObject*) override
    {
        // Counted before the answer is fetched, so that a send that throws is counted too.
        ++r_.envios;
        return r_.envio();
    }
    TRetornoManager ConsultarCFeSAT() override { return r_.consulta(); }
    TRetornoManager CancelarCFESAT(const QString&, const QString& justificativa) override
    {
        // The text is recorded before the answer, so the test can see what the SAT was told even
        // if the cancellation is refused.
        r_.justificativas.push_back(justificativa);
        return r_.cancelamento();
    }
    QString ImprimirCFE(const QString&) override { return {}; }
    void GerarTX2Sat(int, TNFCe&, plat::db::DataSet*, QObject*) override {}
    QString descricao() const override { return {}; }
    QString chave() const override { return {}; }
    QString numeroCupom() const override { return {}; }
    QString protocolo() const override { return {}; }
    QString delimitador() const override { return QStringLiteral("|"); }
    QString Stat() const override { return {}; }
    QString NomeImpressora() const override { return {}; }
    QString Serie() const override { return {}; }

private:
    SatRoteiro& r_;
};

// Puts the scripted client in the registry under "TSAT", the name by which the screen finds its
// SAT client, and restores the former entry at the end.
class CFeSAT : public Operacoes {
protected:
    CFeSAT()
    {
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        // The former factory is copied, not kept as a pointer, because the next statement replaces
        // the registry's entry.
        if (const auto* f = reg::get<fiscal_dialogs::api::TSATFactory>(QStringLiteral("TSAT"))) anterior = *f;
        // The lambda notes the coupon's situation at the moment a client is made, which lets a
        // test check what the screen did to the row before turning to the SAT.
        reg::add(QStringLiteral("TSAT"), fiscal_dialogs::api::TSATFactory([this](double id, TTipoConexao, plat::db::Database*) {
                     roteiro.situacaoAoCriar.push_back(cupom("SITUACAO", int(id)));
                     return std::make_unique<SatRoteirizado>(roteiro);
                 }));
    }
    ~CFeSAT() override
    {
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        // The registered lambda holds this fixture's address, so it must not stay in the registry
        // after the fixture is gone. With no former factory the entry is removed altogether.
        if (anterior) reg::add(QStringLiteral("TSAT"), anterior);
        else reg::remove(QStringLiteral("TSAT"));
    }
    // The SAT's answer with the row written as the client writes it.
    std::function<TRetornoManager()> responde(int id, const char* situacao, const char* status, const char* descricao)
    {
        // The arguments are copied, since the function runs long after responde has returned. The
        // row is written only for "A"; with "C" or an empty situation it is left alone, so a later
        // C in the row must come from the screen.
        return [=, this] {
            if (std::string(situacao) == "A")
                host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = :id", {id});
            TRetornoManager r;
            r.situacao = QString::fromLatin1(situacao);
            r.codigoRetorno = QString::fromLatin1(status);
            r.descricaoRetorno = texto(descricao);
            return r;
        };
    }
    static std::function<TRetornoManager()> falha(const char* texto)
    {
        // The return type has to be written out: a body that only throws would be deduced as void
        // and would not fit the std::function.
        return [=]() -> TRetornoManager { throw std::runtime_error(texto); };
    }
    static TFormaEmissao normal()
    {
        TFormaEmissao f;
        f.codigo = 1;
        f.descricao = QStringLiteral("Normal");
        return f;
    }

    SatRoteiro roteiro;
    fiscal_dialogs::api::TSATFactory anterior;
};

TEST_F(CFeSAT, SendAndResendTable)
{
    // One case of the table: the row's situation at the start, the scripted answers, and then the
    // number of sends, the final situation and the log line expected. A null linha skips the
    // colour check.
    struct Caso {
        const char* nome;
        const char* situacaoInicial;
        bool reenvio;
        std::function<TRetornoManager()> consulta;
        std::function<TRetornoManager()> envio;
        int envios;
        const char* situacaoFinal;
        const char* linha;   // a log line and its colour
        QColor cor;
    };
    // A send that fails or is rejected leaves the coupon in P. A resend asks the SAT first: if the
    // SAT knows the coupon as authorized, nothing is sent; if it throws TRegistroNaoEncontrado,
    // the coupon is sent after all and goes from P to A.
    const std::vector<Caso> casos{
        {"send authorized", "D", false, nullptr, responde(5101, "A", "06000", "Emitido com sucesso"), 1, "A",
         "Autorizado o uso da CFe", Qt::darkGreen},
        {"send failing", "D", false, nullptr, falha("SAT sem resposta"), 1, "P", "SAT sem resposta", Qt::red},
        {"send rejected", "D", false, nullptr, responde(5101, "", "06010", "Erro de validação do conteúdo"), 1, "P",
         "Erro de validação do conteúdo", Qt::red},
        {"resend of an authorized one", "A", true, responde(5101, "A", "06000", "Emitido com sucesso"), nullptr, 0, "A",
         nullptr, {}},
        {"resend of an unknown one", "P", true,
         []() -> TRetornoManager { throw fiscal_dialogs::api::TRegistroNaoEncontrado("Cupom não encontrado"); },
         responde(5101, "A", "06000", "Emitido com sucesso"), 1, "A", "Autorizado o uso da CFe", Qt::darkGreen},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = :s WHERE ID_CUPOM = 5101", {std::string(c.situacaoInicial)});
        fita.clear();
        // A fresh script per case sets the send count and the recorded situations back to zero.
        // The clients' reference stays valid, because the object is assigned and not replaced.
        roteiro = SatRoteiro();
        roteiro.consulta = c.consulta;
        roteiro.envio = c.envio;
        if (c.reenvio) {
            // The resend reports by its result whether the coupon ended up authorized.
            const bool ok = tela->ReenviarCFe(5101, &fita, normal(), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::TeCFE);
            EXPECT_EQ(ok, std::string(c.situacaoFinal) == "A");
        } else {
            TRetornoManager r;
            // Even when the client throws, the send itself does not: the error's text comes back
            // in descricaoRetorno and in the red log line.
            ASSERT_NO_THROW(r = tela->EnviarCFeSAT(5101, &fita, normal(), TTipoEnvioNFCe::TeCFE));
            if (c.cor == QColor(Qt::red)) {
                EXPECT_EQ(r.descricaoRetorno, texto(c.linha));
            }
        }
        EXPECT_EQ(roteiro.envios, c.envios);
        EXPECT_EQ(cupom("SITUACAO", 5101), c.situacaoFinal);
        if (c.linha) {
            EXPECT_EQ(cor(texto(c.linha)), c.cor);
        }
        if (c.reenvio && c.envios) {
            // back() is the last client made, the one that sends. By then the row had gone from P
            // to D, since the send starts from a typed coupon.
            EXPECT_EQ(roteiro.situacaoAoCriar.back(), "D") << "the row in processing is typed again first";
        }
        if (c.reenvio && !c.envios) {
            EXPECT_TRUE(registrou(texto("Atualização realizada!")));
        }
        // The closing line belongs to the send, so it is expected wherever a send took place and
        // not asked of a resend that ended with the consult.
        if (!c.reenvio || c.envios) {
            EXPECT_TRUE(registrou(texto("Término do Envio da CFe ao SAT")));
        }
    }
}

TEST_F(CFeSAT, CancelTable)
{
    struct Caso {
        const char* nome;
        const char* situacao;
        const char* status;
        bool fechado;
        const char* situacaoFinal;
    };
    // Only the first case may end in C. The second is refused by the SAT, the third by a cash
    // closing.
    for (const Caso& c : {Caso{"07000", "C", "07000", false, "C"}, Caso{"refused", "", "07001", false, "A"},
                          Caso{"cash closed", "C", "07000", true, "A"}}) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A', CANCELAMENTO_MOTIVO = NULL WHERE ID_CUPOM = 5201");
        // Each pass starts without the closing, so only the case that inserts it is blocked by it,
        // and a row with the same id is never inserted twice.
        host->execute("DELETE FROM KALVO_PDV.FECHAMENTO WHERE ID_FECHAMENTO = 9");
        if (c.fechado)
            host->execute("INSERT INTO KALVO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_FECHAMENTO) "
                          "VALUES (9, 1, TO_DATE('10/11/2026 22:00:00', 'DD/MM/YYYY HH24:MI:SS'))");
        fita.clear();
        roteiro = SatRoteiro();
        // The script would grant the cancellation in the closed case as well, so the A that
        // remains there is due to the closing alone.
        roteiro.cancelamento = responde(5201, c.situacao, c.status, "Cancelamento recusado pelo SAT");
        const QString chave = QStringLiteral("CFe50261147318625000160599000040190000210014127");
        if (c.fechado) {
            dialogs->expect(MsgType::Error, texto("Fechamento de caixa já realizado."));
            EXPECT_THROW(tela->CancelarCFe(5201, chave, texto("Cliente desistiu"), &fita, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::TeCFE),
                         plat::SilentAbort);
            // The closing stops the operation before the SAT is asked; a coupon cancelled in the
            // SAT could not be rolled back with the database.
            EXPECT_TRUE(roteiro.justificativas.empty());
        } else {
            tela->CancelarCFe(5201, chave, texto("Cliente desistiu"), &fita, QStringLiteral("CAIXA02"), TTipoEnvioNFCe::TeCFE);
            ASSERT_EQ(roteiro.justificativas.size(), 1u);
            // The SAT receives a fixed text, while the reason the user typed goes into the
            // coupon's row, as the check of CANCELAMENTO_MOTIVO shows.
            EXPECT_EQ(roteiro.justificativas[0], QStringLiteral("Cancelamento da CFe."));
        }
        EXPECT_EQ(cupom("SITUACAO", 5201), c.situacaoFinal);
        EXPECT_EQ(cupom("NVL(CANCELAMENTO_MOTIVO, '-')", 5201), std::string(c.situacaoFinal) == "C" ? "Cliente desistiu" : "-");
        if (std::string(c.nome) == "refused") {
            EXPECT_EQ(cor(QStringLiteral("Cancelamento recusado pelo SAT")), QColor(Qt::red));
        }
        // The transaction must be closed on each of the three ways out: success, refusal and
        // abort.
        EXPECT_FALSE(pdv.inTransaction());
    }
}

TEST_F(Operacoes, WithoutASatClientTheOperationsFailWithAClearMessage)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    // This test uses the plain fixture, so it takes out whatever factory is registered and keeps a
    // copy to put back.
    fiscal_dialogs::api::TSATFactory anterior;
    if (const auto* f = reg::get<fiscal_dialogs::api::TSATFactory>(QStringLiteral("TSAT"))) anterior = *f;
    reg::remove(QStringLiteral("TSAT"));
    TFormaEmissao f;
    f.codigo = 1;
    try {
        // A missing client is raised to the caller, unlike a client that fails, whose error is
        // returned in the record. The message has to name "TSAT" so the missing entry can be
        // found.
        tela->EnviarCFeSAT(5101, &fita, f, TTipoEnvioNFCe::TeCFE);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("TSAT"), std::string::npos) << e.what();
    }
    // The coupon is still D, not P: the missing client is noticed before any lasting change to the
    // row.
    EXPECT_EQ(cupom("SITUACAO", 5101), "D");
    // The checks above are EXPECTs, which let the test go on; an ASSERT there would return early
    // and leave the registry without its entry.
    if (anterior) reg::add(QStringLiteral("TSAT"), anterior);
}

} // namespace
