// The component screen's retail coupons: the NFC-e and the NF-e of a coupon through the
// e-document manager server and the CF-e through the point of sale's SAT, as the point of sale
// calls them, over the coupon operations both manager screens share with this back-end's
// settings.
#include "fiscal_components/U_eDoc_Nativo.h"

#include "fiscal_documents/U_eDoc_CupomNFCe.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::ui::RichLog;
using U_eDoc_CupomNFCe::TCupomNFCe;

namespace {

// Where this back-end's coupon operations differ from the Manager screen's.
U_eDoc_CupomNFCe::TBackEndCupom backEndComponentes()
{
    // The switches are handed over once, when cupomNFCe() builds the operations; changing them has
    // no effect on operations already built.
    U_eDoc_CupomNFCe::TBackEndCupom b;
    // The same line break that montarConfiguracao() gives the server settings, so that notices
    // from both sides look alike.
    b.quebra = QStringLiteral("\r");
    b.eloAntesDeAlelo = true;
    b.todasVerificacoesEnvio = true;
    b.fitaSomenteConsultas = true;
    b.descarteComPrefixo = true;
    b.reenvioCancelaNaConexaoCompartilhada = true;
    b.separadorAposFalhaCancelamento = true;
    // The one switch turned off here; the others are turned on.
    b.cfeImprimeComoNFe = false;
    return b;
}

} // namespace

// Each coupon routine below that needs the shared operations gets them here. They are built at the
// first call and kept, so state held in them, such as exceptionStandBy, lasts from one call to the
// next. montarConfiguracao() must have run before that first call, because *manager_ is
// dereferenced.
TCupomNFCe& TF_eDoc_Nativo::cupomNFCe()
{
    if (!cupomNFCe_) {
        U_eDoc_ManagerNFCe::TManagerNFCe& configuracao = managerNFCe();
        cupomNFCe_ = std::make_unique<TCupomNFCe>(*this, *manager_, nfce_, configuracao, *Q_ParametrosNFe_, backEndComponentes());
    }
    return *cupomNFCe_;
}

// Looks at the member directly instead of calling cupomNFCe(), so asking does not build the
// operations. Before the first coupon operation the answer is false.
bool TF_eDoc_Nativo::exceptionStandBy() const { return cupomNFCe_ && cupomNFCe_->exceptionStandBy; }

// ---- TX2 text ----

double TF_eDoc_Nativo::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio) { return cupomNFCe().GerarNFCeNumeroLote(TipoEnvio); }

void TF_eDoc_Nativo::montarTX2NFCe(TNFCe& nfce, RichLog* mmFita)
{
    (void)mmFita;
    // Just the coupon goes on; the log control is part of the signature but gets no line from
    // here.
    cupomNFCe().montarTX2(nfce);
}

void TF_eDoc_Nativo::gravarTX2NFCe(const TNFCe& nfce) { cupomNFCe().gravarTX2(nfce); }

// ---- replies, situations and the stored XML ----

void TF_eDoc_Nativo::consultarNFCeManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom)
{
    // The reply is filled in through the caller's retorno. The key comes first and the coupon id
    // last, the reverse of ConsultarNFCe() below.
    cupomNFCe().consultarPorChave(chave, TipoEnvio, retorno, idCupom);
}

void TF_eDoc_Nativo::lerRetornoConsultaNFCe(const QString& resposta, TRetornoManager& retorno, double idCupom)
{
    // For a reply text already in hand; the result lands in the caller's retorno, as in the
    // consult above.
    cupomNFCe().lerRetornoConsulta(resposta, retorno, idCupom);
}

void TF_eDoc_Nativo::lerRetornoEnvioNFCe(const QString& chave, const QString& resposta, TRetornoManager& retorno,
                                         const QString& descricaoForma, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    // The key is the consult's own second field; the reply is read whole.
    (void)chave;
    // Here retorno is replaced as a whole by the returned value, so anything the caller had stored
    // in it beforehand is gone.
    retorno = cupomNFCe().lerRetornoEnvio(resposta, descricaoForma, TipoEnvio, idCupom);
}

QString TF_eDoc_Nativo::descricaoSituacaoNFCe(const QString& situacao) { return cupomNFCe().descricaoSituacao(situacao); }

void TF_eDoc_Nativo::aplicarRetornoNFCe(const TRetornoManager& retorno, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe().aplicarRetorno(retorno, mmFita, TipoEnvio);
}

// Of these four situations the authorized one takes the whole reply, while the other three need no
// more than the coupon id.
void TF_eDoc_Nativo::setarSituacaoNFCeAutorizada(const TRetornoManager& retorno) { cupomNFCe().setarAutorizada(retorno); }
void TF_eDoc_Nativo::setarSituacaoNFCeDenegada(double idCupom) { cupomNFCe().setarDenegada(idCupom); }
void TF_eDoc_Nativo::setarSituacaoNFCeProcessamento(double idCupom) { cupomNFCe().setarProcessamento(idCupom); }
void TF_eDoc_Nativo::setarSituacaoNFCeDigitacao(double idCupom) { cupomNFCe().setarDigitacao(idCupom); }

void TF_eDoc_Nativo::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom)
{
    // Both texts have the same type, so swapping them would still compile: the sent XML goes first
    // and the authority's reply second.
    cupomNFCe().GravarXMLRetornoSefaz(XMLEnvio_RetornadoSEFAZ, RetornoSEFAZ, id_cupom);
}

// A static call, so this works without building the coupon operations.
QString TF_eDoc_Nativo::limparXMLRetorno(const QString& texto) { return TCupomNFCe::limparXMLRetorno(texto); }

// ---- sends ----

bool TF_eDoc_Nativo::EnviarNFCe(double idCupom, RichLog* mmFita, TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio)
{
    // The emission form is a changeable reference here, unlike in the CF-e sends, so the caller
    // should not assume it still holds the value passed in.
    return cupomNFCe().EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

void TF_eDoc_Nativo::enviarLoteNFCe(RichLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno, TTipoEnvioNFCe TipoEnvio,
                                    double idCupom)
{
    (void)TipoEnvio;  // the kind is the operation's own
    // A caller passing TeNFE still gets an NFC-e batch; the NF-e of a coupon has to go through
    // enviarLoteNFeCupom().
    retorno = cupomNFCe().enviarLote(mmFita, forma, TTipoEnvioNFCe::teNFCE, idCupom);
}

void TF_eDoc_Nativo::enviarLoteNFeCupom(RichLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno,
                                        TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    (void)TipoEnvio;  // the kind is the operation's own
    // The mirror of enviarLoteNFCe(): teNFCE passed here is still sent as TeNFE. In both, retorno
    // is overwritten with the result of the send.
    retorno = cupomNFCe().enviarLote(mmFita, forma, TTipoEnvioNFCe::TeNFE, idCupom);
}

bool TF_eDoc_Nativo::validarEnvioNFCe(plat::db::DataSet& query, const QString& operacao, const TFormaEmissao& forma)
{
    return cupomNFCe().validarEnvio(query, operacao, forma);
}

void TF_eDoc_Nativo::atualizarDataEmissaoCupom(double idCupom) { cupomNFCe().atualizarDataEmissao(idCupom); }

QString TF_eDoc_Nativo::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                                    const QString& TipoImpressao)
{
    // The coupon id travels as text here, next to the key, where the other routines take it as a
    // number. Exchanging the two arguments would compile.
    return cupomNFCe().ImprimirNFe_NFCeManagerEdoc(ID_CUPOM, chave_acesso, TipoEnvio, TipoImpressao);
}

// ---- follow-ups ----

QString TF_eDoc_Nativo::ResolverNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe().ResolverNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

bool TF_eDoc_Nativo::ReenviarNFCe(double idCupom, RichLog* mmFita, TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                                  TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    // A resend carries the user's name and the pending-document number as well, which EnviarNFCe()
    // does not take.
    return cupomNFCe().ReenviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio, docPendente);
}

void TF_eDoc_Nativo::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    cupomNFCe().TratarRejeicaoManagerNFCe(retorno, idCupom);
}

TRetornoManager TF_eDoc_Nativo::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    // The reply is the return value, so the caller has no structure to prepare as it does for
    // consultarNFCeManager().
    return cupomNFCe().ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::DescartarNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe().DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc_Nativo::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                                  const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    // Justification and user name are both texts, separated by the log control; keep that order
    // when adding a parameter.
    cupomNFCe().CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

void TF_eDoc_Nativo::setarSituacaoNFCeCancelada(const QString& dataHora, const QString& motivo, const QString& usuario, double id,
                                                plat::db::Database* conexao)
{
    // The date and time are text and go on unconverted, in the caller's format. The connection is
    // handed on untested, so a null reaches the operation as a null.
    cupomNFCe().setarCancelada(dataHora, motivo, usuario, id, conexao);
}

bool TF_eDoc_Nativo::existeFechamentoCaixa(double id_Cupom) { return cupomNFCe().existeFechamentoCaixa(id_Cupom); }

TRetornoManager TF_eDoc_Nativo::cancelarNFCeManager(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio)
{
    // Takes no coupon id, user or log, unlike CancelarNFCe(); the document is identified by its
    // key and the outcome is returned.
    return cupomNFCe().cancelarManager(chave_Acesso, Justificativa, TipoEnvio);
}

TRetornoManager TF_eDoc_Nativo::lerRetornoCancelamentoNFCe(const QString& retorno) { return cupomNFCe().lerRetornoCancelamento(retorno); }

void TF_eDoc_Nativo::gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom)
{
    cupomNFCe().gravarProtocoloCancelamento(protocolo, id_Cupom);
}

TRetornoManager TF_eDoc_Nativo::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin,
                                               const QString& motivo, bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    // Series and numbers stay text all the way, so a series typed as "001" arrives with its zeros.
    return cupomNFCe().InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

TRetornoManager TF_eDoc_Nativo::lerRetornoInutilizacaoManager(const QString& retorno)
{
    return cupomNFCe().lerRetornoInutilizacao(retorno);
}

// Returns nothing, whereas lerRetornoInutilizacaoManager() gives back the parsed reply; use that
// one when the values are needed.
void TF_eDoc_Nativo::validarRetornoInutilizacao(const QString& retorno) { cupomNFCe().validarRetornoInutilizacao(retorno); }

void TF_eDoc_Nativo::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, RichLog* mmFita,
                                     TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe().EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

// Printing and preview by key alone, with no document kind; ImprimirNFe_NFCeManagerEdoc() is the
// one that takes the kind.
void TF_eDoc_Nativo::ImprimirNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe().ImprimirNFCe(chave_acesso, mmFita); }

void TF_eDoc_Nativo::PreviewNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe().PreviewNFCe(chave_acesso, mmFita); }

void TF_eDoc_Nativo::RecuperarXMLNFCe(const QString& chave_acesso, RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe().RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

// The combo is the caller's and is handed on as a bare pointer, without a test for null here.
void TF_eDoc_Nativo::CarregarMotivosContingenciaNFCe(QComboBox* Combo) { cupomNFCe().CarregarMotivosContingenciaNFCe(Combo); }

plat::DateTime TF_eDoc_Nativo::fDataServidor() { return cupomNFCe().fDataServidor(); }

// Kept apart from fDataServidor(): each goes to its own operation, so one should not be replaced
// by the other without comparing them.
plat::DateTime TF_eDoc_Nativo::ServerDate() { return cupomNFCe().ServerDate(); }

// ---- CF-e ----

TRetornoManager TF_eDoc_Nativo::EnviarCFeSAT(double id_Cupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                             TTipoEnvioNFCe TipoEnvio)
{
    // The emission form is read-only here, and the outcome is the returned reply instead of the
    // yes or no of EnviarNFCe().
    return cupomNFCe().EnviarCFeSAT(id_Cupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

bool TF_eDoc_Nativo::ReenviarCFe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    // Has no pending-document number, unlike the NFC-e resend.
    return cupomNFCe().ReenviarCFe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio);
}

void TF_eDoc_Nativo::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                                 const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe().CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

} // namespace U_eDoc_Nativo
