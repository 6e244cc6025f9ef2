// The readers of the tax authority's replies, on small reply files and inline replies.
#include <gtest/gtest.h>
#include <QFile>
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "tests/support/Printers.h"

namespace ctd = U_ControleTipoDocumento;

namespace {

// Reads a reply file from the test data folder as UTF-8, the folder being a string literal defined
// by the build. EXPECT is used because ASSERT cannot return from a function with a value, so a
// file that fails to open marks the test failed and hands the reader an empty text.
QString resposta(const char* arquivo)
{
    QFile f(QStringLiteral(KALVO_TEST_DATA_DIR "/") + QLatin1String(arquivo));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo;
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST(LerRetornoConsulta, NFeTakesTheCancellationAndSkipsTheCorrectionLetter)
{
    const QString xml = resposta("consulta_nfe_cce_cancelamento.xml");
    const ctd::TRetornoManager r = ctd::lerRetornoConsulta(xml);
    // The root status, not the status of any event, is what the record reports.
    EXPECT_EQ(r.situacao, u"101");
    EXPECT_EQ(r.descricaoSituacao, u"Cancelamento de NF-e homologado");
    EXPECT_EQ(r.chaveAcesso, u"35260912345678000195550010000012341000012345");
    EXPECT_EQ(r.protocolo, u"135260000111111");
    EXPECT_EQ(r.dataAutorizacao, u"14/09/2026 10:23:45");
    // Each event has its own protocol number. The reader chooses by event type, so the correction
    // letter's number must not end up here, nor the cancellation's in the authorization protocol
    // above.
    EXPECT_EQ(r.protocoloCancelamento, u"135260000333333");
    EXPECT_EQ(r.dataCancelamento, u"14/09/2026 16:45:10");
    // Cancellation and closing have separate pairs of fields; a cancelled document leaves the
    // closing pair empty.
    EXPECT_TRUE(r.protocoloEncerramento.isEmpty());
    EXPECT_TRUE(r.dataEncerramento.isEmpty());
    // This reader puts the status in situacao, so callers must not look for it in the return code.
    EXPECT_TRUE(r.codigoRetorno.isEmpty());
    // The reply is kept as lines without the final line break, so joining them and adding one
    // break must give back the whole file.
    EXPECT_EQ(r.XML.join(u'\n') + u'\n', xml);
}

TEST(LerRetornoConsulta, MDFeClosingFillsTheClosingFields)
{
    const ctd::TRetornoManager r = ctd::lerRetornoConsulta(resposta("consulta_mdfe_encerramento.xml"));
    // Checks the letter derived from the status, E for closed, as the situation and the closing
    // fields have to agree.
    EXPECT_EQ(ctd::converterSituacaoSefaz(r.situacao.toInt()), u"E");
    EXPECT_EQ(r.chaveAcesso, u"43260912345678000195580010000004561000004567");
    EXPECT_EQ(r.protocolo, u"943260000444444");
    EXPECT_EQ(r.dataAutorizacao, u"10/09/2026 07:30:00");
    EXPECT_EQ(r.protocoloEncerramento, u"943260000555555");
    EXPECT_EQ(r.dataEncerramento, u"12/09/2026 18:05:30");
    // The closing event goes through the same event reading as a cancellation, so this guards
    // against its protocol and date landing in the wrong pair.
    EXPECT_TRUE(r.protocoloCancelamento.isEmpty());
    EXPECT_TRUE(r.dataCancelamento.isEmpty());
}

TEST(LerRetornoConsulta, CTeCancellationAndAnEventBatchReply)
{
    // Two events follow the protocol: a 110110 with another key, then the 110111 cancellation. The
    // second puts its key before its type, so the reader cannot depend on the type coming first.
    const ctd::TRetornoManager cte = ctd::lerRetornoConsulta(QStringLiteral(
        "<retConsSitCTe><cStat>101</cStat><protCTe><infProt><chCTe>K1</chCTe><nProt>P1</nProt>"
        "</infProt></protCTe><procEventoCTe><retEventoCTe><infEvento><tpEvento>110110</tpEvento>"
        "<chCTe>OUTRA</chCTe><nProt>CCE</nProt></infEvento></retEventoCTe><retEventoCTe><infEvento>"
        "<chCTe>K1</chCTe><tpEvento>110111</tpEvento><nProt>CANC</nProt>"
        "<dhRegEvento>2026-01-02T03:04:05-03:00</dhRegEvento></infEvento></retEventoCTe>"
        "</procEventoCTe></retConsSitCTe>"));
    // The key is still K1 and not OUTRA: an event that is skipped must not leave its key behind.
    EXPECT_EQ(cte.chaveAcesso, u"K1");
    EXPECT_EQ(cte.protocolo, u"P1");
    EXPECT_EQ(cte.protocoloCancelamento, u"CANC");
    // The time is not shifted by the -03:00 offset, and day 02 against month 01 would reveal a
    // swapped date.
    EXPECT_EQ(cte.dataCancelamento, u"02/01/2026 03:04:05");

    // An event batch reply and the old cancellation reply: their status overwrites the root's.
    const ctd::TRetornoManager lote = ctd::lerRetornoConsulta(QStringLiteral(
        "<r><cStat>128</cStat><retEnvEvento><retEvento><infEvento><cStat>135</cStat>"
        "<xMotivo>Evento registrado</xMotivo><chNFe>K2</chNFe><nProt>P2</nProt>"
        "<dhRegEvento>2026-05-06T07:08:09</dhRegEvento></infEvento></retEvento></retEnvEvento>"
        "<retCancNFe><infCanc><nProt>P3</nProt></infCanc></retCancNFe></r>"));
    // The root says 128 and the event inside says 135; the event's outcome is the one kept.
    EXPECT_EQ(lote.situacao, u"135");
    EXPECT_EQ(lote.descricaoSituacao, u"Evento registrado");
    EXPECT_EQ(lote.chaveAcesso, u"K2");
    // The protocol is the P3 of the infCanc block, not the event's P2. That block has no date, so
    // the date below is still the event's.
    EXPECT_EQ(lote.protocoloCancelamento, u"P3");
    EXPECT_EQ(lote.dataCancelamento, u"06/05/2026 07:08:09");
}

TEST(LerRetornoAutorizacao, FillsOneEntryPerDocumentAndIgnoresTheRest)
{
    const QString xml = resposta("autorizacao_lote.xml");
    // The count is the number of documents expected and sets the size of the list; protocols fill
    // the entries in the order of the reply. This file has three protocols, so with a count of 2
    // the third is dropped.
    const ctd::TRetornoRecibo r = ctd::lerRetornoAutorizacao(xml, 2);
    EXPECT_EQ(r.nRec, u"351000012345678");
    // The batch status 104 must not be overwritten by the 100 and 539 of the documents inside it.
    EXPECT_EQ(r.cStat, u"104");
    EXPECT_EQ(r.xMotivo, u"Lote processado");
    EXPECT_EQ(r.dhRecbto, u"14/09/2026 10:23:40");
    EXPECT_TRUE(r.cUF.isEmpty());
    ASSERT_EQ(r.protNFe.size(), 2);
    EXPECT_EQ(r.protNFe[0].chaveAcesso, u"35260912345678000195550010000012341000012345");
    EXPECT_EQ(r.protNFe[0].situacao, u"100");
    EXPECT_EQ(r.protNFe[0].protocolo, u"135260000111111");
    EXPECT_EQ(r.protNFe[0].dataAutorizacao, u"14/09/2026 10:23:45");
    EXPECT_EQ(r.protNFe[0].descricaoSituacao, u"Autorizado o uso da NF-e");
    EXPECT_EQ(r.protNFe[1].situacao, u"539");
    // A refused document has a status but no protocol number, so an empty protocol is normal here.
    EXPECT_TRUE(r.protNFe[1].protocolo.isEmpty());
    // Each entry carries the whole batch reply, not just the part about its own document.
    for (const auto& p : r.protNFe)
        EXPECT_EQ(p.XML.join(u'\n') + u'\n', xml);

    // More documents than protocols: the entries left over stay empty.
    const ctd::TRetornoRecibo quatro = ctd::lerRetornoAutorizacao(xml, 4);
    // Three protocols for four entries: index 2 takes the one dropped above and index 3 stays
    // blank, so callers must expect entries without a key.
    ASSERT_EQ(quatro.protNFe.size(), 4);
    EXPECT_EQ(quatro.protNFe[2].protocolo, u"135260000999999");
    EXPECT_TRUE(quatro.protNFe[3].chaveAcesso.isEmpty());
    // A count of zero gives an empty list even though the reply has protocols, so nothing may be
    // written past the end.
    EXPECT_TRUE(ctd::lerRetornoAutorizacao(xml, 0).protNFe.isEmpty());
}

TEST(LerRetornoEventoConsulta, ReadsEveryEventAndGrowsForALoneOne)
{
    const QString xml = resposta("eventos_nfe.xml");
    const ctd::TRetEventos r = ctd::lerRetornoEventoConsulta(xml);
    ASSERT_EQ(r.Eventos.size(), 3);
    EXPECT_EQ(r.Eventos[0].codigoEvento, u"110110");
    // The name is derived from the event code and carries accents, so it is compared as UTF-16
    // text.
    EXPECT_EQ(r.Eventos[0].evento, QStringLiteral(u"Carta de Correção"));
    EXPECT_EQ(r.Eventos[0].protocolo, u"135260000222222");
    EXPECT_EQ(r.Eventos[0].data, u"14/09/2026 11:00:00");
    EXPECT_EQ(r.Eventos[0].situacao, u"135");
    EXPECT_EQ(r.Eventos[0].retorno, u"Evento registrado e vinculado a NF-e");
    EXPECT_EQ(r.Eventos[1].evento, u"Cancelamento");
    EXPECT_EQ(r.Eventos[1].protocolo, u"135260000333333");
    EXPECT_EQ(r.Eventos[2].codigoEvento, u"210200");
    // A code without a known name keeps its entry and its number; only the name is blank.
    EXPECT_TRUE(r.Eventos[2].evento.isEmpty());
    EXPECT_EQ(r.Eventos[2].situacao, u"573");
    // Status 573 is a refusal, so this event has no protocol, yet it is still listed.
    EXPECT_TRUE(r.Eventos[2].protocolo.isEmpty());
    EXPECT_EQ(r.Xml.join(u'\n') + u'\n', xml);

    const ctd::TRetEventos cte = ctd::lerRetornoEventoConsulta(QStringLiteral(
        "<retConsSitCTe><procEventoCTe><retEventoCTe><infEvento><tpEvento>110111</tpEvento>"
        "<cStat>135</cStat></infEvento></retEventoCTe></procEventoCTe></retConsSitCTe>"));
    // A single event in the CT-e shape, with no protocol or date, must still add an entry to the
    // list.
    ASSERT_EQ(cte.Eventos.size(), 1);
    EXPECT_EQ(cte.Eventos[0].evento, u"Cancelamento");
}

TEST(LerRetornoEventoConsulta, ConsumoIndevidoStopsBeforeTheEvents)
{
    try {
        // Status 656 is reported by exception, so the caller gets no partial list of events.
        ctd::lerRetornoEventoConsulta(resposta("eventos_consumo_indevido.xml"));
        // FAIL returns from the test without throwing, so the handler below runs only for an
        // exception from the reader.
        FAIL() << "656 should stop the reading";
    } catch (const std::runtime_error& e) {
        // The message is the code, a dash and the reason from the reply, and nothing else.
        EXPECT_STREQ(e.what(), "656 - Consumo Indevido");
    }
    // A 656 after the events stops there too; any other status is no error.
    EXPECT_THROW(ctd::lerRetornoEventoConsulta(QStringLiteral(
                     "<r><procEventoNFe/><cStat>656</cStat></r>")),
                 std::runtime_error);
    // 6560 begins with 656, so the status has to be compared whole and not by its first digits.
    EXPECT_NO_THROW(ctd::lerRetornoEventoConsulta(QStringLiteral("<r><cStat>6560</cStat></r>")));
}

TEST(LerRetornoEvento, EachReplyShapeWritesItsOwnFields)
{
    // The NF-e batch reply: return code and text, the event's name after the reason.
    const ctd::TRetornoManager lote = ctd::lerRetornoEvento(QStringLiteral(
        "<envEventoResp><retEnvEvento><cStat>128</cStat><retEvento><infEvento><chNFe>K</chNFe>"
        "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><xEvento>Cancelamento</xEvento>"
        "<dhRegEvento>2026-09-14T16:45:10-03:00</dhRegEvento><nProt>P</nProt></infEvento>"
        "</retEvento></retEnvEvento></envEventoResp>"));
    EXPECT_EQ(lote.chaveAcesso, u"K");
    // Two statuses are in this reply, 128 for the batch and 135 for the event; the return code
    // takes the event's.
    EXPECT_EQ(lote.codigoRetorno, u"135");
    // The reason and the event's name are joined with a full stop and a space.
    EXPECT_EQ(lote.descricaoRetorno, u"Evento registrado. Cancelamento");
    // The reply has no event type, yet its protocol and date go to the cancellation fields.
    EXPECT_EQ(lote.protocoloCancelamento, u"P");
    EXPECT_EQ(lote.dataCancelamento, u"14/09/2026 16:45:10");
    // In this shape situacao stays empty, so a caller that reads only that field would miss the
    // outcome.
    EXPECT_TRUE(lote.situacao.isEmpty());

    // A CT-e or MDF-e event reply, whose root is the retEvento.
    const ctd::TRetornoManager mdfe = ctd::lerRetornoEvento(QStringLiteral(
        "<retEventoMDFe><infEvento><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
        "<chMDFe>M</chMDFe><nProt>PM</nProt><dhRegEvento>2026-09-12T18:05:30-03:00</dhRegEvento>"
        "</infEvento></retEventoMDFe>"));
    EXPECT_EQ(mdfe.chaveAcesso, u"M");
    // With the event as root the outcome goes to situacao and its description, and both return
    // fields stay empty, the reverse of the batch shape.
    EXPECT_EQ(mdfe.situacao, u"135");
    EXPECT_EQ(mdfe.descricaoSituacao, u"Evento registrado");
    EXPECT_EQ(mdfe.protocoloCancelamento, u"PM");
    EXPECT_EQ(mdfe.dataCancelamento, u"12/09/2026 18:05:30");
    EXPECT_TRUE(mdfe.codigoRetorno.isEmpty());
    EXPECT_TRUE(mdfe.descricaoRetorno.isEmpty());

    // A lone retEvento: the reason doubles as the return text, with the event's name when given.
    const ctd::TRetornoManager comNome = ctd::lerRetornoEvento(QStringLiteral(
        "<r><retEvento><infEvento><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
        "<xEvento>Cancelamento</xEvento><chNFe>K</chNFe></infEvento></retEvento></r>"));
    // This shape fills both sides: the status in situacao and a text in descricaoRetorno.
    EXPECT_EQ(comNome.situacao, u"135");
    EXPECT_EQ(comNome.descricaoRetorno, u"Evento registrado. Cancelamento");
    const ctd::TRetornoManager semNome = ctd::lerRetornoEvento(QStringLiteral(
        "<r><retEvento><infEvento><cStat>573</cStat><xMotivo>Duplicidade de evento</xMotivo>"
        "</infEvento></retEvento></r>"));
    // Without an event name the reason stands alone, with no trailing separator.
    EXPECT_EQ(semNome.descricaoRetorno, u"Duplicidade de evento");
}

TEST(LerRetornoEventoCTe, RootEventAndBatchReply)
{
    const ctd::TRetornoManager raiz = ctd::lerRetornoEventoCTe(QStringLiteral(
        "<retEventoCTe versao=\"4.00\"><infEvento><cStat>135</cStat><xMotivo>Evento registrado"
        "</xMotivo><chCTe>C</chCTe><nProt>PC</nProt><dhRegEvento>2026-02-03T04:05:06-03:00"
        "</dhRegEvento></infEvento></retEventoCTe>"));
    EXPECT_EQ(raiz.chaveAcesso, u"C");
    // Unlike lerRetornoEvento, this reader puts the event's protocol and date in protocolo and
    // dataAutorizacao, not in the cancellation fields.
    EXPECT_EQ(raiz.protocolo, u"PC");
    EXPECT_EQ(raiz.dataAutorizacao, u"03/02/2026 04:05:06");
    EXPECT_EQ(raiz.situacao, u"135");
    EXPECT_EQ(raiz.descricaoSituacao, u"Evento registrado");

    const ctd::TRetornoManager lote = ctd::lerRetornoEventoCTe(QStringLiteral(
        "<r><infEvento><chCTe>NAO</chCTe></infEvento><retEnvEvento><retEvento><infEvento>"
        "<cStat>135</cStat><xMotivo>Evento registrado</xMotivo><nProt>PL</nProt></infEvento>"
        "</retEvento></retEnvEvento></r>"));
    // The infEvento directly under the root lies outside any retEvento, so its key NAO must be
    // ignored.
    EXPECT_TRUE(lote.chaveAcesso.isEmpty());
    EXPECT_EQ(lote.situacao, u"135");
    // The batch shape puts the reason in the return text, while the root shape above puts it in
    // descricaoSituacao.
    EXPECT_EQ(lote.descricaoRetorno, u"Evento registrado");
    EXPECT_EQ(lote.protocolo, u"PL");
}

TEST(LerRetornos, StatusReceiptAndVoidingReplies)
{
    const ctd::TRetornoManager status = ctd::lerRetornoStatus(QStringLiteral(
        "<retConsStatServ><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>"));
    // The service status code goes to situacao, but its text goes to descricaoRetorno, not
    // descricaoSituacao.
    EXPECT_EQ(status.situacao, u"107");
    EXPECT_EQ(status.descricaoRetorno, u"Servico em Operacao");

    const ctd::TRetornoManager recibo = ctd::lerRetornoRecibo(QStringLiteral(
        "<retConsReciCTe><cStat>104</cStat><xMotivo>Lote processado</xMotivo><infRec><nRec>R1"
        "</nRec><nRec>R2</nRec></infRec><protCTe><infProt><chCTe>C</chCTe><nProt>P</nProt>"
        "<dhRecbto>2026-07-08T09:10:11-04:00</dhRecbto><cStat>100</cStat></infProt></protCTe>"
        "</retConsReciCTe>"));
    // The protocol has its own cStat of 100; the batch's 104 must survive it.
    EXPECT_EQ(recibo.situacao, u"104");
    EXPECT_EQ(recibo.descricaoSituacao, u"Lote processado");
    // When the receipt number is repeated the first one is kept.
    EXPECT_EQ(recibo.recibo, u"R1");
    EXPECT_EQ(recibo.chaveAcesso, u"C");
    EXPECT_EQ(recibo.protocolo, u"P");
    // The -04:00 offset is dropped like any other, leaving the local time of the reply.
    EXPECT_EQ(recibo.dataAutorizacao, u"08/07/2026 09:10:11");

    const ctd::TRetornoManager inut = ctd::lerRetornoInutilizacao(QStringLiteral(
        "<retInutNFe><infInut><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado"
        "</xMotivo><dhRecbto>2026-09-01T12:00:00-03:00</dhRecbto><nProt>PI</nProt></infInut>"
        "</retInutNFe>"));
    // Voiding reports through the return code and text, and its receipt time is stored in
    // dataAutorizacao.
    EXPECT_EQ(inut.codigoRetorno, u"102");
    EXPECT_EQ(inut.descricaoRetorno, u"Inutilizacao de numero homologado");
    EXPECT_EQ(inut.dataAutorizacao, u"01/09/2026 12:00:00");
    EXPECT_EQ(inut.protocolo, u"PI");
}

TEST(LerRetornos, MalformedReplyRaisesAndBlankReplyKeepsTheRecord)
{
    // The cStat element is never closed, so the text is not well-formed XML.
    const QString quebrado = QStringLiteral("<retConsSitNFe><cStat>100</retConsSitNFe>");
    EXPECT_THROW(ctd::lerRetornoConsulta(quebrado), ctd::EXmlRetorno);
    EXPECT_THROW(ctd::lerRetornoAutorizacao(quebrado, 1), ctd::EXmlRetorno);
    EXPECT_THROW(ctd::lerRetornoEventoConsulta(quebrado), ctd::EXmlRetorno);
    // Text without any element is malformed too; only a blank reply is let through.
    EXPECT_THROW(ctd::lerRetornoStatus(QStringLiteral("texto sem XML")), ctd::EXmlRetorno);

    ctd::TRetornoManager anterior;
    anterior.situacao = QStringLiteral("100");
    anterior.protocolo = QStringLiteral("P");
    // A reply of nothing but white space is no error: the record passed as second argument comes
    // back with its values.
    const ctd::TRetornoManager mantido = ctd::lerRetornoConsulta(QStringLiteral("  \n"), anterior);
    EXPECT_EQ(mantido.situacao, u"100");
    EXPECT_EQ(mantido.protocolo, u"P");
    // A reply that is read starts from an empty record.
    EXPECT_TRUE(ctd::lerRetornoStatus(QStringLiteral("<r/>"), anterior).protocolo.isEmpty());
}
