// Retail coupons of a point of sale through the e-document manager server: the Manager screen's
// public coupon operations, over the set-up and tape (U_eDoc_ManagerNFCe) and the coupon
// operations both manager screens share (U_eDoc_CupomNFCe) with the Manager back-end's defaults.
#include "fiscal_documents/U_eDoc.h"

#include "fiscal_documents/U_eDoc_CupomNFCe.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"

namespace U_eDoc {

using plat::ui::RichLog;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

// ---------------------------------------------------------------- set-up and helpers

void TF_eDoc::montarCupomNFCe()
{
    // manager_ and managerNFCe_ are dereferenced here, so both must be set before this runs, and
    // most coupon methods below go through cupomNFCe_ and need this call first. The helper works
    // on the screen's own nfce_ state and parameter query. A second call builds a new helper and
    // destroys the previous one.
    cupomNFCe_ = std::make_unique<U_eDoc_CupomNFCe::TCupomNFCe>(*this, *manager_, nfce_, *managerNFCe_, manager_->Q_Parametros);
}

plat::db::Database* TF_eDoc::conexaoNFCe() const { return managerNFCe_->conexao(); }

void TF_eDoc::exigirParametrosNFCe() const { managerNFCe_->exigirParametros(); }

QString TF_eDoc::parametroNFCe(const char* coluna) const { return managerNFCe_->parametro(coluna); }

// Run this before the methods that read the parameter row or the coupon connection, since both
// follow the last set-up. A blank setting leaves the earlier values in place, so a raised message
// does not mean that the session was cleared.
void TF_eDoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                      TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV)
{
    managerNFCe_->setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log, conexaoPDV);
}

void TF_eDoc::RegistrarLogNFCe(const QString& Ocorrencia, RichLog* mmFita, double idCupom)
{
    managerNFCe_->RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

// ---------------------------------------------------------------- replies and situations

void TF_eDoc::lerRetornoManagerNFCe(const QString& linha, TRetornoManager& retorno, double idCupom)
{
    // Reads one line of a consult reply into the caller's retorno. The reply to a send goes
    // through lerRetornoEnvioNFCe instead, which also needs the emission mode and returns a new
    // object.
    cupomNFCe_->lerRetornoConsulta(linha, retorno, idCupom);
}

QString TF_eDoc::descricaoSituacaoNFCe(const QString& situacao) { return cupomNFCe_->descricaoSituacao(situacao); }

void TF_eDoc::consultarNFCePorChave(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom)
{
    cupomNFCe_->consultarPorChave(chave, TipoEnvio, retorno, idCupom);
}

void TF_eDoc::tratarSituacaoNFCe(const TRetornoManager& retorno, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    // No coupon id is passed here, so retorno must already carry it. Read or consult the reply
    // first, then apply it.
    cupomNFCe_->aplicarRetorno(retorno, mmFita, TipoEnvio);
}

// The authorization takes the whole reply, while the other situations below need just the coupon
// id.
void TF_eDoc::setarSituacaoNFCeAutorizada(const TRetornoManager& retorno) { cupomNFCe_->setarAutorizada(retorno); }
void TF_eDoc::setarSituacaoNFCeDenegada(double id) { cupomNFCe_->setarDenegada(id); }
void TF_eDoc::setarSituacaoNFCeDigitacao(double id) { cupomNFCe_->setarDigitacao(id); }
void TF_eDoc::setarSituacaoNFCeProcessamento(double id) { cupomNFCe_->setarProcessamento(id); }
// This one situation is written by managerNFCe_ and not by the coupon helper, so it does not
// depend on montarCupomNFCe.
void TF_eDoc::setarSituacaoNFCeNaoTransmitida(double id) { managerNFCe_->setarSituacaoNaoTransmitida(id); }

void TF_eDoc::cancelarCupomBanco(const QString& data, const QString& motivo, const QString& usuario, double id)
{
    // The date, the reason and the user are three strings in a row, so the compiler does not catch
    // a swap. Keep the order data, motivo, usuario.
    cupomNFCe_->setarCancelada(data, motivo, usuario, id);
}

void TF_eDoc::DescartarNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe_->DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

// A static call: it needs neither the helper object nor a set-up.
QString TF_eDoc::semCDATANFCe(const QString& texto) { return U_eDoc_CupomNFCe::TCupomNFCe::limparXMLRetorno(texto); }

void TF_eDoc::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom)
{
    // The XML comes first and the reply text second. Both are strings, so exchanging them would
    // compile and store each in the other's place.
    cupomNFCe_->GravarXMLRetornoSefaz(XMLEnvio_RetornadoSEFAZ, RetornoSEFAZ, id_cupom);
}

// ---------------------------------------------------------------- TX2 text, status and sends

TStatusNFCe TF_eDoc::ValidarStatusNFCe(const QString& retorno) { return U_eDoc_TX2NFCe::ValidarStatusNFCe(retorno); }

void TF_eDoc::montarTX2NFCe(TNFCe& nfce, RichLog* mmFita)
{
    (void)mmFita;
    // The text is built into the caller's nfce, which gravarTX2Cupom then takes as const. The tape
    // parameter is not passed on, so this step takes no tape from the caller.
    cupomNFCe_->montarTX2(nfce);
}

double TF_eDoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) { return cupomNFCe_->GerarNFCeNumeroLote(TipoEnvio); }

void TF_eDoc::ajustarDataEmissaoCupom(double idCupom) { cupomNFCe_->atualizarDataEmissao(idCupom); }

void TF_eDoc::gravarTX2Cupom(const TNFCe& nfce) { cupomNFCe_->gravarTX2(nfce); }

TRetornoManager TF_eDoc::lerRetornoEnvioNFCe(const QString& retorno, const QString& modo, TTipoEnvioNFCe TipoEnvio,
                                             double idCupom)
{
    return cupomNFCe_->lerRetornoEnvio(retorno, modo, TipoEnvio, idCupom);
}

TRetornoManager TF_eDoc::enviarLoteNFCe(RichLog* mmFita, const TFormaEmissao& modo, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    return cupomNFCe_->enviarLote(mmFita, modo, TipoEnvio, idCupom);
}

TRetornoManager TF_eDoc::enviarLoteNFeCupom(RichLog* mmFita, const TFormaEmissao& modo, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    // This is the same call as in enviarLoteNFCe. The method's name selects nothing: the kind of
    // document comes from TipoEnvio alone, so the caller must pass the type that matches.
    return cupomNFCe_->enviarLote(mmFita, modo, TipoEnvio, idCupom);
}

bool TF_eDoc::EnviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

QString TF_eDoc::ResolverNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->ResolverNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

bool TF_eDoc::ReenviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    // UserName comes before TipoEnvio and docPendente comes last, unlike in EnviarNFCe, which
    // takes neither a user nor a pending-document value.
    return cupomNFCe_->ReenviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio, docPendente);
}

void TF_eDoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    cupomNFCe_->TratarRejeicaoManagerNFCe(retorno, idCupom);
}

QString TF_eDoc::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                             const QString& TipoImpressao)
{
    // The coupon id is a string here, while the other coupon methods take it as a double. It
    // stands next to the access key and the print type, also strings, so the argument order
    // matters.
    return cupomNFCe_->ImprimirNFe_NFCeManagerEdoc(ID_CUPOM, chave_acesso, TipoEnvio, TipoImpressao);
}

} // namespace U_eDoc
