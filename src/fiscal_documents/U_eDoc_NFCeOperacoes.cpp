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

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString mensagem(const std::exception& e) { return QString::fromUtf8(e.what()); }

QString numero(double v) { return QString::number(v, 'f', 0); }
// The application's date and time, as the point-of-sale routines read it.
QString dataHora(plat::DateTime d) { return d.toQt().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// The status queries raise any failure again as an error of the same message.
template <class F>
TStatusNFCe mesmaMensagem(F consulta)
{
    try {
        return consulta();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(mensagem(e));
    }
}

} // namespace

// ---------------------------------------------------------------- service status

TStatusNFCe TF_eDoc::ConsultarStatusNFCe(RichLog* mmFita)
{
    exigirParametrosNFCe();
    return mesmaMensagem([&] {
        RegistrarLogNFCe(u("Consultando Status do Serviço..."), mmFita, 0);
        const QString retorno = manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/status"));
        const TStatusNFCe status = ValidarStatusNFCe(retorno);
        RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, 0);
        return status;
    });
}

TStatusNFCe TF_eDoc::ConsultarStatusNFe(RichLog* mmFita)
{
    exigirParametrosNFCe();
    return mesmaMensagem([&] {
        TStatusNFCe status;
        const QString retorno = manager_->get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        // An expired certificate shows its own warning; nothing is read from the reply.
        if (!certificadoVencidoManager(retorno)) {
            validaException(retorno);
            status = ValidarStatusNFeParametros(retorno);
        }
        RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, 0);
        return status;
    });
}

// ---------------------------------------------------------------- the Manager's mode

bool TF_eDoc::verificarManagerAtivoNFCe()
{
    exigirParametrosNFCe();
    return !U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/modo")));
}

QString TF_eDoc::ConsultaFormaEmissaoNFCE()
{
    exigirParametrosNFCe();
    return manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1"));
}

QString TF_eDoc::ConsultaFormaEmissaoNFE()
{
    exigirParametrosNFCe();
    return manager_->get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GetConfig=1"));
}

void TF_eDoc::SetarModoManagerNFCe(const QString& modo)
{
    QString codigo;
    if (modo == u"1") codigo = QStringLiteral("1");
    else if (modo == u"5") codigo = QStringLiteral("FSDA");
    else if (modo == u"9") codigo = QStringLiteral("10");
    try {
        exigirParametrosNFCe();
        manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/modo?modo=") + CodificaURL(codigo));
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Problemas ao alterar Modo!") + u'\n' + mensagem(e), MsgType::Error);
    }
}

// ---------------------------------------------------------------- points of sale

plat::db::Database* TF_eDoc::conexaoPorTipoNFCe(TTipoConexao tipoConexao) const
{
    if (tipoConexao == TTipoConexao::tcDBE) {
        if (!nfce_.conexaoPDV) erro(u("A conexão do PDV não foi informada."));
        return nfce_.conexaoPDV;
    }
    return plat::db::Database::find(QStringLiteral("Data_Base"));
}

void TF_eDoc::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                       const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia)
{
    // The values are bound, never written into the statement.
    const bool semData = Data_Contingencia.days() <= 0;
    plat::db::Query q(conexaoPorTipoNFCe(TipoConexao));
    q.sql.setText(QStringLiteral("BEGIN                     UPDATE KALVO_PDV.PDV       SET TIPO_EMISSAO = :TIPO_EMISSAO,")
                  + (semData ? QStringLiteral(" CONTINGENCIA_DATA   = NULL, ")
                             : QStringLiteral(" CONTINGENCIA_DATA   = KALVO_PDV.FORMAT_DATE_PDV(:CONTINGENCIA_DATA),"))
                  + QStringLiteral("   CONTINGENCIA_MOTIVO = :CONTINGENCIA_MOTIVO WHERE CODIGO_EMPRESA  = :CODIGO_EMPRESA"
                                   "   AND ATIVO = 1;   COMMIT; END; "));
    q.param(QStringLiteral("TIPO_EMISSAO")).setAsString(TipoEmissao);
    if (!semData) q.param(QStringLiteral("CONTINGENCIA_DATA")).setAsString(dataHora(Data_Contingencia));
    q.param(QStringLiteral("CONTINGENCIA_MOTIVO")).setAsString(Motivo_Contingencia);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Codigo_Empresa);
    q.execSql();
}

void TF_eDoc::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                    const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                    TTipoConexao TipoConexao)
{
    plat::db::Query q(conexaoPorTipoNFCe(TipoConexao));
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  INSERT INTO KALVO_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO,"),
                  QStringLiteral("         TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA)"),
                  QStringLiteral("  SELECT KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, CURRENT_TIMESTAMP),"),
                  QStringLiteral("         CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV THEN :MOTIVO"),
                  u("              ELSE SUBSTR('Tipo Emissão Alterado pelo PDV:  ' || :PDV_ALTERACAO || ' Motivo: ' || :MOTIVO, 1, 256) END,"),
                  QStringLiteral("         :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA"),
                  QStringLiteral("    FROM KALVO_PDV.PDV P"),
                  QStringLiteral("   WHERE P.ATIVO = 1"),
                  QStringLiteral("     AND P.MODO_INTEGRACAO = 'ONLINE'"),
                  QStringLiteral("     AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA;"),
                  QStringLiteral("  COMMIT;"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("SEQUENCIAL_PDV")).setAsFloat(SequencialPDV);
    q.param(QStringLiteral("PDV_ALTERACAO")).setAsString(numero(SequencialPDV));
    q.param(QStringLiteral("MOTIVO")).setAsString(Motivo);
    q.param(QStringLiteral("TIPO_EMISSAO")).setAsFloat(TipoEmissao);
    q.param(QStringLiteral("USUARIO")).setAsString(Usuario);
    q.param(QStringLiteral("ID_USUARIO")).setAsFloat(IdUsuario);
    q.param(QStringLiteral("CONTINGENCIA_FORMA")).setAsString(ContingenciaForma);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(CodigoEmpresa);
    q.execSql();
}

// ---------------------------------------------------------------- the shared follow-ups

TRetornoManager TF_eDoc::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->ConsultarNFCe(id_Cupom, chave_Acesso, mmFita, TipoEnvio);
}

bool TF_eDoc::verificarFechamentoCaixa(double id_Cupom) { return cupomNFCe_->existeFechamentoCaixa(id_Cupom); }

void TF_eDoc::gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom)
{
    cupomNFCe_->gravarProtocoloCancelamento(protocolo, id_Cupom);
}

TRetornoManager TF_eDoc::cancelarManagerNFCe(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->cancelarManager(chave_Acesso, Justificativa, TipoEnvio);
}

void TF_eDoc::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe_->CancelarNFCe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

void TF_eDoc::ImprimirNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe_->ImprimirNFCe(chave_acesso, mmFita); }

void TF_eDoc::PreviewNFCe(const QString& chave_acesso, RichLog* mmFita) { cupomNFCe_->PreviewNFCe(chave_acesso, mmFita); }

void TF_eDoc::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, RichLog* mmFita,
                              TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe_->EnviarEmailNFCe(idCupom, Emails, Chave_Acesso, mmFita, TipoEnvio);
}

void TF_eDoc::CarregarMotivosContingenciaNFCe(QComboBox* Combo) { cupomNFCe_->CarregarMotivosContingenciaNFCe(Combo); }

void TF_eDoc::RecuperarXMLNFCe(const QString& chave_acesso, RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio)
{
    cupomNFCe_->RecuperarXMLNFCe(chave_acesso, mmFita, id_Cupom, TipoEnvio);
}

TRetornoManager TF_eDoc::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                        bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    return cupomNFCe_->InutilizarNFCe(Serie, NotaIni, NotaFin, motivo, MostrarExcecao, TipoEnvio);
}

plat::DateTime TF_eDoc::ServerDate() { return cupomNFCe_->ServerDate(); }

plat::DateTime TF_eDoc::fDataServidor() { return cupomNFCe_->fDataServidor(); }

// ---------------------------------------------------------------- CF-e SAT

TRetornoManager TF_eDoc::EnviarCFeSAT(double id_Cupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                      TTipoEnvioNFCe TipoEnvio)
{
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
    cupomNFCe_->CancelarCFe(id_Cupom, chave_Acesso, Justificativa, mmFita, UserName, TipoEnvio);
}

} // namespace U_eDoc
