// The other operations of a point of sale on its retail coupons: through the e-document manager
// server the service status and the Manager's NFC-e mode, the emission mode of the company's
// points of sale with its log; and the Manager screen's forms of the shared follow-ups (consult,
// cancellation, reprint and preview, e-mail, contingency reasons, XML recovery, number voiding,
// server date) and of the CF-e send, resend and cancellation through the point of sale's SAT.
#include "fiscal_documents/U_eDoc.h"

#include <stdexcept>
#include <QComboBox>
#include <QDateTime>
#include "fiscal_documents/U_eDoc_CupomNFCe.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "frame/Rotinas.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

// ---------------------------------------------------------------- service status, the Manager's mode, points of sale

TStatusNFCe TF_eDoc::ConsultarStatusNFCe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFCe(mmFita); }

// The NF-e status is asked apart from the NFC-e status above, so one answer says nothing about the
// other service.
TStatusNFCe TF_eDoc::ConsultarStatusNFe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFe(mmFita); }

bool TF_eDoc::verificarManagerAtivoNFCe() { return managerNFCe_->verificarManagerAtivoNFCe(); }

QString TF_eDoc::ConsultaFormaEmissaoNFCE() { return managerNFCe_->ConsultaFormaEmissaoNFCE(); }

QString TF_eDoc::ConsultaFormaEmissaoNFE() { return managerNFCe_->ConsultaFormaEmissaoNFE(); }

// No outcome comes back and failures are just shown, so a caller that depends on the new mode has
// to ask for it afterwards with ConsultaFormaEmissaoNFCE.
void TF_eDoc::SetarModoManagerNFCe(const QString& modo) { managerNFCe_->SetarModoManagerNFCe(modo); }

plat::db::Database* TF_eDoc::conexaoPorTipoNFCe(TTipoConexao tipoConexao) const
{
    // The caller names the kind of connection here, whereas conexaoNFCe follows the last set-up.
    // With tcDBE the set-up must have run, because it hands over the point of sale's connection.
    return managerNFCe_->conexaoPorTipo(tipoConexao);
}

void TF_eDoc::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                       const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia)
{
    // The emission type travels as text here, while InserirLogTipoEmissao below takes it as a
    // number. A caller that does both has to convert it.
    managerNFCe_->AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

void TF_eDoc::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                    TTipoConexao TipoConexao)
{
    // The first four arguments are all doubles (point of sale, emission type, user, company), and
    // three strings follow. The compiler accepts them in a wrong order, so keep this sequence when
    // changing either signature.
    managerNFCe_->InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario,
                                        ContingenciaForma, TipoConexao);
}

// ---------------------------------------------------------------- the shared follow-ups

TRetornoManager TF_eDoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    // The reply is returned to the caller as well as handled with the tape and the coupon id, so a
    // caller can go on from the situation found.
    return cupomNFCe_->ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

// True means that a cash closing exists for the coupon, not that a check was passed.
bool TF_eDoc::verificarFechamentoCaixa(double id_Cupom) { return cupomNFCe_->existeFechamentoCaixa(id_Cupom); }

void TF_eDoc::gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom)
{
    cupomNFCe_->gravarProtocoloCancelamento(protocolo, id_Cupom);
}

TRetornoManager TF_eDoc::cancelarManagerNFCe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio)
{
    // Takes the access key and the reason but no coupon id, tape or user, and hands the server's
    // reply back. CancelarNFCe below is the form that receives the coupon and the user too.
    return cupomNFCe_->cancelarManager(chave_Acesso, Justificativa, TipoEnvio);
}

void TF_eDoc::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe_->CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

// Print and preview are found by access key alone: they take neither a coupon id nor a TipoEnvio,
// unlike ImprimirNFe_NFCeManagerEdoc.
void TF_eDoc::ImprimirNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe_->ImprimirNFCe(chave_acesso, mmFita); }

void TF_eDoc::PreviewNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe_->PreviewNFCe(chave_acesso, mmFita); }

void TF_eDoc::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, RichLog* mmFita,
                              TTipoEnvioNFCe TipoEnvio)
{
    // Emails comes before Chave_Acesso. Both are strings, so a swap would not be noticed at
    // compile time.
    cupomNFCe_->EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc::CarregarMotivosContingenciaNFCe(QComboBox* Combo) { cupomNFCe_->CarregarMotivosContingenciaNFCe(Combo); }

void TF_eDoc::RecuperarXMLNFCe(const QString& chave_acesso, RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio)
{
    // Here the access key and the tape come before the coupon id, the reverse of ConsultarNFCe,
    // where the id is first.
    cupomNFCe_->RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

TRetornoManager TF_eDoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                        bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    // Serie, NotaIni, NotaFin and motivo are four strings in a row, the range running from NotaIni
    // to NotaFin. MostrarExcecao goes through unchanged, so the caller decides how a failure is
    // shown.
    return cupomNFCe_->InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

// Both date methods go through the coupon helper, so they also need montarCupomNFCe to have run.
plat::DateTime TF_eDoc::ServerDate() { return cupomNFCe_->ServerDate(); }

plat::DateTime TF_eDoc::fDataServidor() { return cupomNFCe_->fDataServidor(); }

// ---------------------------------------------------------------- CF-e SAT

TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio)
{
    // The first send returns the full reply, while the resend below returns just a success flag
    // and also takes the user's name.
    return cupomNFCe_->EnviarCFeSAT(id_Cupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

bool TF_eDoc::ReenviarCFe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                          TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->ReenviarCFe(idCupom, mmFita, FormaEmissaoSelecionada, UserName, TipoEnvio);
}

void TF_eDoc::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                          const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    // The access key and the justification are adjacent strings, in the same order as in
    // CancelarNFCe.
    cupomNFCe_->CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

} // namespace U_eDoc
