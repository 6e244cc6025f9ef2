#pragma once
// Cargo-insurance registration of a CT-e as the e-document screens call it: the CT-e's XML and
// its insurer's web-service account are read from the database and sent to the insurer's
// registration service; the reply comes back parsed. Nothing is written to the database.
//
// The routine is registered as "averbarCTe" (DialogRegistry).
#include <cstdint>
#include <functional>
#include <QString>

namespace fiscal_dialogs::api {

enum class TTipoRetorno { trAverbado, trErroAverbacao, trTeste, trNaoUtilizaWebService, trNaoPossuiSeguradora };

struct TXMLAverbacao {
    QString XML;  // the whole reply
    QString NumDoc;
    QString SerieDoc;
    QString FilialDoc;
    QString CNPJEmissor;
    QString DataAverbacao;
    QString HoraAverbacao;
    QString ProtocoloAverbacao;
    QString CodigoErro;
    QString ValorEnviado;
    QString ValorEsperado;
    QString Limite;
    QString DescCompletaErro;
    TTipoRetorno tipoRetorno = TTipoRetorno::trAverbado;
};

// operacao 0 registers the CT-e, 1 its cancellation; any other value calls nothing and leaves
// an empty result. A database, transport, SOAP Fault or reply failure raises; a refusal by the
// service comes back as trErroAverbacao.
using TAverbarCTe = std::function<void(std::uint8_t operacao, TXMLAverbacao& retorno, double idCte)>;

} // namespace fiscal_dialogs::api
