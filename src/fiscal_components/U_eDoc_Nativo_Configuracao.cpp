// The component screen's set-up and its small routines: the Manager client and the coupon
// settings through the e-document manager server, the company parameters' DANFE template, the
// disabled FS-DA entry, the certificate banner of each document kind, the shipping-list and
// MDF-e look-ups, the retained-ST control after an undone invoicing, the automatic numbering,
// the coupon reset and the complete EPEC batch.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QDateTime>
#include <QStringList>
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;

namespace {

using U_eDoc_Nativo::campos::textoDe;
using U_eDoc_Nativo::campos::erro;

} // namespace

// Fills in the members that the rest of this unit relies on. The order matters: the coupon manager
// is built from the Manager client, so manager_ has to exist first. Q_ParametrosNFe_ must already
// have been created by then, since it is dereferenced here and gets its hook here.
void TF_eDoc_Nativo::montarConfiguracao()
{
    manager_ = std::make_unique<U_ClienteManager::TClienteManager>(telaManager());
    // This screen's notices end their lines with a carriage return and name the mode as asked.
    U_eDoc_ManagerNFCe::TEstiloNFCe estilo;
    estilo.quebra = QStringLiteral("\r");
    estilo.avisoComModoPedido = true;
    managerNFCe_ = std::make_unique<U_eDoc_ManagerNFCe::TManagerNFCe>(*this, *manager_, nfce_, *Q_ParametrosNFe_, estilo);
    // Hooked so that each opening works out Caminho_RTM again: parameters reopened for another
    // company replace the template path. An opening made before this line would leave the path as
    // it was.
    Q_ParametrosNFe_->afterOpen = [this](plat::db::DataSet& ds) { Q_ParametrosAfterOpen(ds); };

    Q_VerificaControle = new plat::db::Query(this);
    Q_VerificaControle->setObjectName(QStringLiteral("Q_VerificaControle"));
    Q_VerificaControle->sql.assign({QStringLiteral("SELECT ID_CONTROLE_ICMSST_RETIDO FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO"),
                                    QStringLiteral(" WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
    // The parameter is bound at each opening, so whoever opens the query sets nothing. The value
    // comes from the row Q_Romaneio stands on at that moment; after moving to another row the
    // query has to be closed and opened again. With no row a null is bound, and as an SQL
    // comparison with null matches nothing, the query opens empty.
    Q_VerificaControle->beforeOpen = [this](plat::db::DataSet& ds) {
        auto& q = static_cast<plat::db::Query&>(ds);
        const bool temLinha = Q_Romaneio->active() && !Q_Romaneio->isEmpty();
        q.param(QStringLiteral("P_NOTA_SAIDA"))
            .setValue(temLinha ? Q_Romaneio->field(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).value() : plat::Variant::null());
    };
    montarColunasBotoes();
    // The user's printing preferences are read here, never written: the Manager screen keeps them.
    onCloseQuery = [](Form&, bool& podeFechar) { podeFechar = true; };
}

// ---- company parameters and the emission-mode combo ----

void TF_eDoc_Nativo::Q_ParametrosAfterOpen(plat::db::DataSet& DataSet)
{
    // No row, no such column, a null and an empty text all end the same way: the default template
    // is taken. The folder is joined as it stands, so it must bring its own final separator; a
    // folder "T\" gives "T\Danfe\retrato.rtm".
    const plat::db::Field* f = DataSet.isEmpty() ? nullptr : DataSet.findField(QStringLiteral("ARQUIVO_RTM"));
    Caminho_RTM = f && !f->isNull() ? f->asString() : QString();
    if (Caminho_RTM.isEmpty()) Caminho_RTM = spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm");
}

// A null combo, or one other than comboModo, is passed over without any sign to the caller.
void TF_eDoc_Nativo::desabilitarItemCombo(C_eDoc::TComboModo* combo, int index, bool apply)
{
    // The mark belongs to the screen's mode combo, whose change handler refuses marked entries.
    if (!combo || combo != comboModo) return;
    marcarModoDesabilitado(index, apply);
}

// ---- helpers ----

QString TF_eDoc_Nativo::GetNomeDiretorioTemp() { return U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(); }

// The answer is the Manager screen's reclassification check for the shipping list; no rule of its
// own is added here.
bool TF_eDoc_Nativo::romaneioPossuiItensLote(double sequencial_romaneio)
{
    return U_eDoc::TF_eDoc::romaneioPossuiReclassificacao(sequencial_romaneio);
}

// The return value has to be looked at before the outputs: empresa is overwritten even when no
// MDF-e is found, with 0 unless the look-up set a code. The id is cut down to an int on the way,
// so it must fit in one.
bool TF_eDoc_Nativo::empresaModeloMDFe(double& empresa, QString& modelo, double id_mdfe)
{
    int codigo = 0;
    const bool existe = dadosMDFe(int(id_mdfe), codigo, modelo);
    empresa = codigo;
    return existe;
}

void TF_eDoc_Nativo::recalcularControleICMSSTRetido(const QString& sequencialNotaSaida)
{
    // Inside the undo's transaction when it holds one (its commit keeps the units); on its own
    // each write stands by itself.
    U_eDoc::TF_eDoc::restaurarControleICMSSTRetido(sequencialNotaSaida);
}

plat::DateTime TF_eDoc_Nativo::dataVigenciaNotaTecnicaFD(const QString& nota, const QString& modelo, const QString& ambiente,
                                                         double versao, int codigoEmpresa)
{
    // Unlike the coupon forwards further down, this one may run before montarConfiguracao():
    // without a coupon manager a null connection is handed on instead of being dereferenced.
    return dataVigenciaNotaTecnica(nota, modelo, ambiente, versao, codigoEmpresa, managerNFCe_ ? managerNFCe_->conexao() : nullptr);
}

// ---- certificate ----

void TF_eDoc_Nativo::VerificaVencimentoCertificado(const QString& tipo)
{
    // Emptied first, so that a failure further down does not leave the date of the document kind
    // looked at before.
    lblInfoCertificado->clear();
    try {
        if (!Q_ParametrosNFe_->active()) abrirParametros(codigoEmpresaPrincipal());
        const plat::db::Field* f =
            Q_ParametrosNFe_->isEmpty() ? nullptr : Q_ParametrosNFe_->findField(QStringLiteral("QTD_DIAS_NOTIFICACAO"));
        // Number of days ahead for the notice; 50 stands in when there is no row, no column or a
        // null.
        const int notificacao = f && !f->isNull() ? f->asInteger() : 50;
        plat::edoc::Component* c = nullptr;
        // The kind is compared in lower case exactly as written. Any other text leaves the
        // component null and ends in the "not found" text below.
        if (tipo == u"nfe") c = &spdNFe();
        else if (tipo == u"cte") c = &spdCTe();
        else if (tipo == u"mdfe") c = &spdMDFe();
        // NFS-e and a component without a certificate have no date to show.
        if (!c || c->certificatePath().trimmed().isEmpty()) {
            lblInfoCertificado->setText(u("Data de Validade do Certificado não encontrada!"));
            return;
        }
        const QDateTime vencimento = c->vencimentoCertificado();
        if (!vencimento.isValid()) {
            lblInfoCertificado->setText(u("Data de Validade do Certificado não encontrada!"));
            return;
        }
        // The date goes on as text, day first: 5 March 2025 becomes "05/03/2025". What is shown
        // for the given number of days is decided in exibirAvisoCertificado().
        exibirAvisoCertificado(vencimento.toString(QStringLiteral("dd/MM/yyyy")), notificacao);
    } catch (const plat::SilentAbort&) {
        // Passed on ahead of the general handler, so a silent abort reaches the caller without the
        // certificate message.
        throw;
    } catch (const std::exception& e) {
        // Also reached when opening the parameters fails, not just for the certificate file; the
        // exception's own text after the line break tells which it was.
        messageDlg(u("Não foi possível localizar o certificado digital. Favor verifique o parâmetro \"caminho do certificado\"!")
                       + QStringLiteral("\r") + textoDe(e),
                   MsgType::Error);
    }
}

// ---- retail coupons through the e-document manager server ----

void TF_eDoc_Nativo::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                             U_eDoc::TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV)
{
    // This forward and the ones below that use managerNFCe_ dereference it without a test, so
    // montarConfiguracao() has to have run before the point of sale calls them.
    managerNFCe_->setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log, conexaoPDV);
}

void TF_eDoc_Nativo::RegistrarLogNFCe(const QString& Ocorrencia, RichLog* mmFita, double idCupom)
{
    managerNFCe_->RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFCe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFCe(mmFita); }
TStatusNFCe TF_eDoc_Nativo::ConsultarStatusNFe(RichLog* mmFita) { return managerNFCe_->ConsultarStatusNFe(mmFita); }
QString TF_eDoc_Nativo::ConsultarStatusNFeParametros() { return managerNFCe_->ConsultarStatusNFeParametros(); }

// Works on the reply text alone, as does the parameters' variant below, and so needs neither the
// coupon manager nor a connection.
TStatusNFCe TF_eDoc_Nativo::ValidarStatusNFCe(const QString& retorno) { return U_eDoc_TX2NFCe::ValidarStatusNFCe(retorno); }

TStatusNFCe TF_eDoc_Nativo::ValidarStatusNFeParametros(const QString& retorno)
{
    return U_eDoc_TX2NFCe::ValidarStatusNFeParametros(retorno);
}

bool TF_eDoc_Nativo::verificarManagerAtivoNFCe() { return managerNFCe_->verificarManagerAtivoNFCe(); }
QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFCE() { return managerNFCe_->ConsultaFormaEmissaoNFCE(); }
QString TF_eDoc_Nativo::ConsultaFormaEmissaoNFE() { return managerNFCe_->ConsultaFormaEmissaoNFE(); }
void TF_eDoc_Nativo::SetarModoManagerNFCe(const QString& modo) { managerNFCe_->SetarModoManagerNFCe(modo); }
void TF_eDoc_Nativo::AlterarModoNFeParametros(const QString& modo) { managerNFCe_->AlterarModoNFeParametros(modo); }

void TF_eDoc_Nativo::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                              const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia)
{
    managerNFCe_->AtualizarTipoEmissaoPDVs(TipoEmissao, TipoConexao, Codigo_Empresa, Motivo_Contingencia, Data_Contingencia);
}

void TF_eDoc_Nativo::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                           const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                           TTipoConexao TipoConexao)
{
    managerNFCe_->InserirLogTipoEmissao(SequencialPDV, TipoEmissao, IdUsuario, CodigoEmpresa, Motivo, Usuario, ContingenciaForma,
                                        TipoConexao);
}

// This situation is set through managerNFCe_, whereas the authorized, denied, processing and
// typing situations of a coupon go through cupomNFCe().
void TF_eDoc_Nativo::setarSituacaoCupomNaoTransmitido(double id_cupom) { managerNFCe_->setarSituacaoNaoTransmitida(id_cupom); }

// ---- checks and small operations ----

void TF_eDoc_Nativo::obterNumeracaoAutomatica(const QString& tipo, QString& valor)
{
    // The number comes back in valor, replacing whatever the caller had there; manager_ must
    // already be built.
    valor = manager_->numeracaoAutomatica(tipo);
}

void TF_eDoc_Nativo::Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs)
{
    U_ClienteManager::TClienteManager::Registra_Log_Retorno(form, action, obs);
}

// Sends the rows as one batch, asks for the result by the receipt number and gives each invoice
// its own protocol. Reading starts at the dataset's current row and not at the first: of three
// rows with the cursor on the second, two are sent. The caller positions the dataset beforehand
// and finds it at its end afterwards.
void TF_eDoc_Nativo::enviar_nfeEpec_completo(plat::db::DataSet& q_notas)
{
    try {
        // The stored XML of the rows from the current one on, as one batch.
        QString lote;
        QList<std::pair<QString, double>> notas;   // key, invoice
        for (; !q_notas.eof(); q_notas.next()) {
            lote += q_notas.field(QStringLiteral("ARQUIVO_NFE")).asString();
            notas.append({q_notas.field(QStringLiteral("CHAVE_ACESSO")).asString(),
                          q_notas.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()});
        }
        // A dataset already at its end gives no rows, and nothing is sent.
        if (notas.isEmpty()) return;
        plat::edoc::NFeComponent& c = spdNFe();
        const QString resposta = c.enviarNF(QStringLiteral("1"), lote, false);
        validaException(resposta);
        const TRetornoManager envio = U_ControleTipoDocumento::lerRetornoRecibo(resposta);
        // Any situation other than 103 stops here without a message: the receipt is not consulted
        // and no invoice is changed.
        if (envio.situacao != u"103") return;
        const TRetornoRecibo recibo =
            U_ControleTipoDocumento::lerRetornoAutorizacao(c.consultarRecibo(envio.recibo), int(notas.size()));
        // Protocols are matched by access key and not by position, so replies in the order B, A
        // still reach invoices A and B correctly. The test for an empty key keeps a row without a
        // key from matching a protocol without one. A row whose key is not in the reply stays as
        // it was.
        for (const TRetornoManager& elemento : recibo.protNFe)
            for (const auto& [chave, id] : notas)
                if (!chave.isEmpty() && chave == elemento.chaveAcesso) aplicarProtocoloNFe(id, envio.recibo, elemento);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

} // namespace U_eDoc_Nativo
