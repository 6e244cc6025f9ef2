/*
 * Registers a CT-e, or its cancellation, with the insurer's service and turns the XML reply into a
 * result record. averbarCTe drives the work: it loads the documents and the account from the
 * database, stops early when there is no insurer or no service to call, sends the XML through the
 * ATM proxy and has the reply parsed. Expected outcomes come back in tipoRetorno, while an
 * unreadable reply raises.
 */
#include "fiscal_dialogs/U_AverbacaoSeguro.h"

#include <stdexcept>
#include <QDomDocument>
#include <QDomElement>
#include "fiscal_dialogs/U_AverbacaoSeguroATM.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace U_AverbacaoSeguro {

TEnvioAverbacao carregarEnvioAverbacao(double idCte)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT C.ARQUIVO_CTE, C.XML_CANCELAMENTO,"),
                  QStringLiteral("       S.UTILIZA_WEB_SERVICE, S.CODIGO_ATM, S.USUARIO_WEB_SERVICE, S.SENHA_WEB_SERVICE"),
                  QStringLiteral("  FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_SEGURO CS, KALVO_FIS.SEGURADORA S"),
                  QStringLiteral(" WHERE CS.ID_CTE = C.ID_CTE"),
                  QStringLiteral("   AND S.CODIGO_SEGURADORA = CS.CODIGO_SEGURADORA"),
                  QStringLiteral("   AND C.ID_CTE = :ID_CTE"),
                  QStringLiteral("   AND C.TIPO_CTE = 0"),
                  QStringLiteral("   AND CS.RESPONSAVEL_SEGURO = 4"),
                  QStringLiteral("   AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C'")});
    q.param(QStringLiteral("ID_CTE")).setAsFloat(idCte);
    q.open();
    TEnvioAverbacao e;
    // With no row the record keeps its defaults, so retorno stays -1 and averbarCTe reports that
    // there is no insurer. When rows exist, the values of the first one are taken.
    if (q.isEmpty()) return e;
    // A null flag counts as not using the service, as does any value other than "1".
    e.utilizaWebService = !q.field(QStringLiteral("UTILIZA_WEB_SERVICE")).isNull()
                          && q.field(QStringLiteral("UTILIZA_WEB_SERVICE")).asString() == QLatin1String("1");
    e.usuario = q.field(QStringLiteral("USUARIO_WEB_SERVICE")).asString();
    e.senha = q.field(QStringLiteral("SENHA_WEB_SERVICE")).asString();
    e.codAtm = q.field(QStringLiteral("CODIGO_ATM")).asString();
    e.xmlCte = q.field(QStringLiteral("ARQUIVO_CTE")).asString();
    e.xmlCteCancel = q.field(QStringLiteral("XML_CANCELAMENTO")).asString();
    e.retorno = e.utilizaWebService ? 1 : 0;
    q.close();
    return e;
}

namespace {

QDomElement filho(const QDomElement& pai, const char* nome)
{
    // A null parent gives a null element, whose text is empty, so a chain of lookups through a
    // missing element leaves empty fields instead of failing.
    return pai.isNull() ? QDomElement() : pai.firstChildElement(QLatin1String(nome));
}
QString texto(const QDomElement& pai, const char* nome) { return filho(pai, nome).text(); }

} // namespace

TXMLAverbacao lerRetornoAverbacao(const QString& resposta)
{
    TXMLAverbacao r;
    const QString maiusculas = resposta.toUpper();
    // The kind is first judged from the raw text, in any letter case. A reply with neither tag
    // counts as an error reply and must then hold an ERRO element, or the lookup below raises.
    if (maiusculas.contains(QLatin1String("<AVERBADO>"))) r.tipoRetorno = TTipoRetorno::trAverbado;
    else if (maiusculas.contains(QLatin1String("<TESTE>"))) r.tipoRetorno = TTipoRetorno::trTeste;
    else r.tipoRetorno = TTipoRetorno::trErroAverbacao;
    r.XML = resposta;

    QDomDocument doc;
    QString erro;
    int linha = 0, coluna = 0;
    if (!doc.setContent(resposta, &erro, &linha, &coluna))
        throw std::runtime_error(QStringLiteral("A resposta do serviço de averbação não pôde ser lida: %1 (linha %2, coluna %3)")
                                     .arg(erro).arg(linha).arg(coluna).toStdString());
    const char* nome = r.tipoRetorno == TTipoRetorno::trAverbado ? "AVERBADO"
                       : r.tipoRetorno == TTipoRetorno::trTeste  ? "TESTE"
                                                                 : "ERRO";
    // The element has to be a direct child of the root and bear the upper-case name.
    const QDomElement e = filho(doc.documentElement(), nome);
    if (e.isNull())
        throw std::runtime_error(QStringLiteral("A resposta do serviço de averbação não traz o elemento %1.")
                                     .arg(QLatin1String(nome)).toStdString());
    r.NumDoc = texto(e, "NUMDOC");
    r.SerieDoc = texto(e, "SERIEDOC");
    r.FilialDoc = texto(e, "FILIALDOC");
    r.CNPJEmissor = texto(e, "CNPJEMISSOR");
    if (r.tipoRetorno != TTipoRetorno::trErroAverbacao) {
        const QDomElement p = filho(e, "PROTOCOLO");
        r.DataAverbacao = texto(p, "DATA");
        r.HoraAverbacao = texto(p, "HORA");
        r.ProtocoloAverbacao = texto(p, "PROTOCOLONUMERO");
    } else {
        const QDomElement d = filho(e, "ERRODETALHE");
        r.CodigoErro = texto(d, "CODIGO");
        r.ValorEnviado = texto(d, "VALORENVIADO");
        r.ValorEsperado = texto(d, "VALORESPERADO");
        r.Limite = texto(d, "LIMITE");
        r.DescCompletaErro = texto(d, "DESCCOMPLETA");
        // "001": the CT-e was registered already; the protocol comes under the error detail.
        if (r.CodigoErro == QLatin1String("001")) {
            const QDomElement p = filho(d, "PROTOCOLO");
            r.DataAverbacao = texto(p, "DATA");
            r.HoraAverbacao = texto(p, "HORA");
            r.ProtocoloAverbacao = texto(p, "PROTOCOLONUMERO");
            // The error fields stay filled: a reply with CODIGO 001 ends as trAverbado, with
            // CodigoErro "001" and the protocol of the earlier registration. Callers should judge
            // success by tipoRetorno, not by an empty CodigoErro.
            r.tipoRetorno = TTipoRetorno::trAverbado;
        }
    }
    return r;
}

void averbarCTe(std::uint8_t operacao, TXMLAverbacao& retorno, double idCte)
{
    // Operation 0 sends the CT-e and 1 its cancellation; any higher number clears the result and
    // touches neither the database nor the service.
    if (operacao > 1) {
        retorno = TXMLAverbacao{};
        return;
    }
    const TEnvioAverbacao envio = carregarEnvioAverbacao(idCte);
    // Two cases meet here: no qualifying row (retorno -1) gives trNaoPossuiSeguradora, and a row
    // whose flag is not "1" (retorno 0) gives trNaoUtilizaWebService.
    if (!envio.utilizaWebService) {
        retorno = TXMLAverbacao{};
        retorno.tipoRetorno =
            envio.retorno == -1 ? TTipoRetorno::trNaoPossuiSeguradora : TTipoRetorno::trNaoUtilizaWebService;
        return;
    }
    // False and an empty address select the endpoint from the settings, so a missing setting
    // raises here, before anything is sent.
    auto servico = U_AverbacaoSeguroATM::obterServicoAverbacao(false, QString());
    const QString resposta = servico->averbaCTe20(envio.usuario, envio.senha, envio.codAtm,
                                                  operacao == 0 ? envio.xmlCte : envio.xmlCteCancel);
    retorno = lerRetornoAverbacao(resposta);
}

} // namespace U_AverbacaoSeguro
