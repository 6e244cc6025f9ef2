// The replies of the tax-authority simulator to the components, read by the reply readers the
// component back-end uses: what each operation hands the screen.
#include <gtest/gtest.h>
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"
#include "tests/support/Printers.h"

namespace ctd = U_ControleTipoDocumento;
using ctd::TRetornoManager;
using ctd::TRetornoRecibo;

namespace {

// Each test feeds the raw reply of a component call straight into a reader, so it checks the
// calls, the simulator's replies and the readers together. Batches are signed, sent, then fetched
// by receipt; consults and cancellations build on the key and protocol obtained that way.
class SefazReplies : public edoc_test::SefazSession {
protected:
    void SetUp() override
    {
        SefazSession::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // simulator would be started for a skipped test.
        if (!IsSkipped())
            startSimulator();
    }
    // Sends the sales as one batch and reads its result by the receipt.
    TRetornoRecibo sendAndFetch(const QString& signedXml, int documents)
    {
        const TRetornoManager sent = ctd::lerRetornoRecibo(nfe.enviarNF("1", signedXml));
        // 103 means the batch was received, which says nothing yet about its documents.
        EXPECT_EQ(sent.situacao, "103");
        EXPECT_EQ(sent.recibo.size(), 15);
        return ctd::lerRetornoAutorizacao(nfe.consultarRecibo(sent.recibo), documents);
    }
};

TEST_F(SefazReplies, BatchOfTwoAuthorizedAndDuplicateThenConsultOfTheAuthorized)
{
    const QString batch = signedSales({4701, 4702});
    // The second key is searched for after the 44 characters of the first, otherwise keyOf would
    // find the first again.
    const QString first = edoc_test::keyOf(batch), second = edoc_test::keyOf(batch.mid(batch.indexOf(first) + 44));
    // Set before the batch goes out, and for the second key only, so one batch brings both an
    // authorized and a refused document.
    sim->setDocumentResult(second.toStdString(), "204");

    const TRetornoRecibo result = sendAndFetch(batch, 2);
    EXPECT_EQ(result.cStat, "104");
    ASSERT_EQ(result.protNFe.size(), 2);
    EXPECT_EQ(result.protNFe[0].chaveAcesso, first);
    EXPECT_EQ(result.protNFe[0].situacao, "100");
    EXPECT_EQ(ctd::converterSituacaoSefaz(result.protNFe[0].situacao.toInt()), "A");
    EXPECT_EQ(result.protNFe[0].protocolo.size(), 15);
    // The test does not fix the time of authorization, so only the format of the date is checked.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(result.protNFe[0].dataAutorizacao).hasMatch())
        << result.protNFe[0].dataAutorizacao.toStdString();
    EXPECT_EQ(result.protNFe[1].chaveAcesso, second);
    EXPECT_EQ(result.protNFe[1].situacao, "204");
    EXPECT_EQ(ctd::converterSituacaoSefaz(204), "P");
    EXPECT_TRUE(result.protNFe[1].protocolo.isEmpty());

    const TRetornoManager consult = ctd::lerRetornoConsulta(nfe.consultarNF(first));
    EXPECT_EQ(consult.situacao, "100");
    EXPECT_EQ(consult.chaveAcesso, first);
    // The consult must show the same protocol that the batch result gave.
    EXPECT_EQ(consult.protocolo, result.protNFe[0].protocolo);
}

TEST_F(SefazReplies, CancellationRegisteredThenRefusedAsDuplicateAndSeenByTheConsult)
{
    const QString batch = signedSales({4711});
    const QString key = edoc_test::keyOf(batch);
    // The cancellation has to quote the authorization protocol, so the sale is sent first.
    const QString protocol = sendAndFetch(batch, 1).protNFe[0].protocolo;
    // Both calls send the same event with the same sequence number 1, which is why the second is
    // refused as a duplicate.
    const auto cancel = [&] {
        return ctd::lerRetornoEvento(nfe.cancelarNFeEvento(key, protocol, "Cancelamento por erro de digitacao do pedido",
                                                           "2026-03-10T15:00:00", 1, "-04:00", "1"));
    };
    const TRetornoManager registered = cancel();
    EXPECT_EQ(registered.situacao, "135");
    EXPECT_EQ(registered.chaveAcesso, key);
    EXPECT_EQ(registered.protocoloCancelamento.size(), 15);
    EXPECT_FALSE(registered.dataCancelamento.isEmpty());
    EXPECT_EQ(registered.descricaoRetorno, registered.descricaoSituacao + ". Cancelamento");   // with the event's name

    const TRetornoManager duplicate = cancel();
    EXPECT_EQ(duplicate.situacao, "573");
    EXPECT_TRUE(duplicate.descricaoRetorno.contains("Duplicidade de evento")) << duplicate.descricaoRetorno.toStdString();
    // The refused attempt brings no protocol, so it must not be stored over the registered one.
    EXPECT_TRUE(duplicate.protocoloCancelamento.isEmpty());

    const TRetornoManager consult = ctd::lerRetornoConsulta(nfe.consultarNF(key));
    EXPECT_EQ(consult.situacao, "101");
    EXPECT_EQ(ctd::converterSituacaoSefaz(101), "C");
    // The consult reports the first, registered cancellation and keeps the authorization protocol
    // apart from it.
    EXPECT_EQ(consult.protocoloCancelamento, registered.protocoloCancelamento);
    EXPECT_EQ(consult.protocolo, protocol);
}

TEST_F(SefazReplies, VoidingStatusAndABadSignature)
{
    const TRetornoManager voided = ctd::lerRetornoInutilizacao(
        nfe.inutilizarNF(QString(), "26", "47318625000160", "55", "1", "4800", "4801", "Numeracao pulada por falha do faturamento"));
    EXPECT_EQ(voided.codigoRetorno, "102");
    EXPECT_EQ(voided.protocolo.size(), 15);
    EXPECT_FALSE(voided.dataAutorizacao.isEmpty());

    // The status is forced for NF-e in MS only; the CT-e component still gets 107 below.
    sim->setStatus("NFe", "MS", "108");
    const TRetornoManager status = ctd::lerRetornoStatus(nfe.statusDoServico());
    EXPECT_EQ(status.situacao, "108");
    EXPECT_TRUE(status.descricaoRetorno.toUpper().contains("PARALISADO")) << status.descricaoRetorno.toStdString();
    EXPECT_EQ(ctd::lerRetornoStatus(cte.statusDoServico()).situacao, "107");

    QString tampered = signedSales({4721});
    // The total is changed after signing, so the signed digest no longer matches. The replacement
    // does nothing if the sale's total is not 5361.50, and the batch would then be accepted.
    tampered.replace("<vNF>5361.50</vNF>", "<vNF>5361.49</vNF>");
    // The batch itself is still received with 103; the refusal appears only in the document's own
    // entry.
    const TRetornoRecibo result = sendAndFetch(tampered, 1);
    EXPECT_EQ(result.protNFe[0].situacao, "297");
    EXPECT_TRUE(result.protNFe[0].descricaoSituacao.contains("Assinatura")) << result.protNFe[0].descricaoSituacao.toStdString();
}

TEST_F(SefazReplies, CteCancellationReadAsAnEventWhoseRootIsTheReply)
{
    // No CT-e is sent beforehand in this test; the key and protocol are fixed texts.
    const QString key = "50260347318625000160570010000001241000001241";
    const TRetornoManager reply = ctd::lerRetornoEvento(
        cte.cancelarCTEvento(key, "150260000001241", "1", "2026-03-10T15:00:00-04:00", "Cancelamento por erro no valor do frete"));
    EXPECT_EQ(reply.situacao, "135");
    EXPECT_EQ(reply.chaveAcesso, key);
    EXPECT_EQ(reply.protocoloCancelamento.size(), 15);
    EXPECT_TRUE(reply.codigoRetorno.isEmpty());   // this shape fills situacao, not codigoRetorno
}

} // namespace
