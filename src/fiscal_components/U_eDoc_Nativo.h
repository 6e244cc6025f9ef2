#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include <functional>
#include <memory>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/U_eDoc_NFCe.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/core/DateTime.h"

namespace fiscal_dialogs::api { class ITF_eDocNFeCancelamento; }
namespace U_ClienteManager { class TClienteManager; }
namespace U_eDoc_ManagerNFCe { class TManagerNFCe; }
namespace U_eDoc_CupomNFCe { class TCupomNFCe; }
class QComboBox;

namespace U_eDoc_Nativo {

using namespace U_ControleTipoDocumento;

class TF_eDoc_Nativo : public C_eDoc::TF_eDocBase, public IComponentesEDoc {
public:
    explicit TF_eDoc_Nativo(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc_Nativo"));
    ~TF_eDoc_Nativo() override;

    // The screen's components, with their own defaults until configured.
    plat::edoc::NFeComponent& spdNFe() override { return *spdNFe_; }
    plat::edoc::CTeComponent& spdCTe() override { return *spdCTe_; }
    plat::edoc::MDFeComponent& spdMDFe() override { return *spdMDFe_; }

    // The observations of the documents (kinds "ne", "ns", "ct", "mdf") and their data source.
    plat::db::Query* Q_Observacoes;
    plat::db::DataSource* DS_Observacoes;

    // The cancellation dialog's answer event: keeps its answers for the running cancellation,
    // with whether the answers per document are in the selection's rows.
    void InformacoesDoCancelamento(fiscal_dialogs::api::ITF_eDocNFeCancelamento& sender);
    bool vVariosDocumentosComLeitor = false;
    // Records an NF-e's or a CT-e's cancellation through the fiscal packages (no commit).
    void gravarCancelamentoNFe(int id_nota_fiscal, const plat::DateTime& data_cancelamento);
    void gravarCancelamentoCTe(int id_cte, const QString& data_cancelamento);
    // The invoice's order has a return incident.
    static bool VerificaBO(int AID_NFe);
    // The observations of the first selected CT-e of the trip tab (CT-e in typing only).
    void btnObservacoesViagemClick();
    bool validarSelecaoObservacaoCTe(plat::db::DataSet* selecao);
    // After a send: the invoice's number, series and key into its row of the document list and
    // of the selection.
    void atualizarNumeracaoNFe(plat::db::DataSet& selecao);
    // Keeps the NF-e's TX2 text on the invoice (a failure is ignored).
    void gravarTX2NFe(const TNFe& nfe);
    // The company's ENVIA_GRUPO_CRED_PRESUMIDO_XML (0 when none).
    static int enviaGrupoCredPresumido(double codigo_empresa);

    // ---- shell and entry points ----
    plat::ui::Label* lblImpressoras;
    plat::ui::ComboBox* cmbImpressoras;   // the printer the component prints the DANFE on
    plat::ui::Label* Label22;             // the caption of the contingency service's status
    // The system's printers as the box lists them (tests replace it).
    static std::function<QStringList()>& listaImpressoras();
    bool FIs_NFCe = false;                // opened for a retail coupon
    int FIntervaloConsultaSefaz = 5000;   // ms between receipt consults
    int FNumeroTentativas = 2;            // further receipt consults
    QString FNomeImpressora;
    QString Caminho_RTM;                  // the DANFE template of the e-mail attachment
    // The coupon component, made when the screen opens for a coupon.
    U_ControleTipoDocumento::TspdNFCe* spdNFCe() { return spdNFCe_.get(); }
    // Waits ms on the screen's clock: a stepped clock (tests) is moved on, else the event loop
    // runs for that time.
    std::function<void(int ms)> esperar;
    void FormCreateNativo();
    void selecionarImpressoraDanfe();
    void gravarImpressoraDanfe();
    U_ControleTipoDocumento::TNFe gerenciarNFe(int id_nota_fiscal) override;
    void btnEnviaClick();
    void btnResolveClick();
    void btnCancelaClick();

    // ---- NF-e through the components ----
    U_ControleTipoDocumento::TFormaEmissao obterFormaEmissaoNFe() const override;
    void validaException(const QString& retorno) const;
    void enviarNFeFacade(plat::db::DataSet& selecao);
    void enviarLoteNFe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    void enviarNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno);
    TRetornoManager lerRetornoManager(double id_nota, const TRetornoManager& elemento, const QString& descricaoForma);
    TRetornoManager converterSituacaoManager(const TRetornoManager& elemento, double id_nota);
    void aplicarRetornoNFe(TRetornoManager& retorno, bool reenviar);
    void setarReciboNFe(double id_nota, const QString& recibo);
    void gravarXMLNFe(double id_nota, const QStringList& xml);
    void setarNFeAutorizada(const QString& protocolo, const QString& dataAutorizacao, const QString& situacao, double id_nota);
    void setarContingenciaNFe(TNFe& nfe);
    void resolverNFeFacade(plat::db::DataSet& Q_Notas) override;
    TRetornoManager resolverNFe(double id_nota, const QString& chave_acesso, const TRetornoManager& consultado);
    TRetornoManager consultarNFeManager(const QString& chave_acesso, double id_nota);
    void descartarNFe(const QString&) {}
    // The component's XML file of the key ("-nfe.xml", "-caneve.xml"); empty when it is not there.
    QStringList lerArquivoXml(const QString& chave, const QString& sufixo) const;
    // The shipment has a buyer-remittance order still lacking the buyer's key or the closing.
    bool verificarRemessaContaOrdem(int sequencial_romaneio);

    // ---- cancellation and e-mail ----
    bool verificaSelecaoCancelamento(plat::db::DataSet& selecao);
    void gerenciaCancelamento(plat::db::DataSet& selecao);
    void cancelarNFeManager(double id_nota_fiscal);
    void cancelarNFeBanco(double id_nota_fiscal, const plat::DateTime& data_cancelamento);
    void registrarCancelamentoCupom(const QString& data, const QString& justificativa, const QString& usuario, double id_cupom);
    void setarSituacaoNFeCancelada(const QString& protocolo, const QString& data, const QString& xml, double id_nota_fiscal);
    bool verificaSelecaoReenviarEmail(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void gerenciaReenvioemails(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void enviarEmailNFe(const QString& chave_acesso, bool comLog, const QStringList& xml, int codigo_empresa,
                        const QString& nome_dest, const QString& numero_documento, double id_entidade_dest);
    plat::db::Query* Q_email;

    // ---- service status and modes ----
    void consultarStatusAbaAtiva();
    void consultarStatusNFe();
    void alterarModoSelecionado() override;
    void alterarModoNFe(const QString& modo);
    void carregarModosNFe() override;
    void carregarModosCTe() override;
    void carregarModoNormal();
    void consultarStatusNFeComponente();
    void consultarStatusNFCeComponente();
    void consultarStatusCTeComponente();
    void consultarStatusMDFeComponente();
    void consultarStatusCTe() override { consultarStatusCTeComponente(); }
    void consultarStatusMDFe() override { consultarStatusMDFeComponente(); }
    void VerificaVencimentoCertificado(const QString& tipo) override;
    void HabilitarControleContingenciaEPEC(bool Habilitar);
    // The EPEC list of documents still to be authorised, which this screen's resolve transmits.
    void btnContingenciaClick() override { abrirContingenciaEPEC(); }

protected:
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Free; }
    void abrirParametros(int codigoEmpresa) override;
    void btnAtualizaStatusClick() override { consultarStatusAbaAtiva(); }
    bool modoNormal() override { return obterFormaEmissaoNFe().codigo == 1; }
    void prepararComponentesAoGerenciar() override;

private:
    void montarRegistros();
    void montarTelaNativa();
    // Reads the [NFe] key of nfeConfig.ini; a missing or empty value is the default, written back.
    int lerConfiguracao(const QString& chave, int padrao);
    void mostrarAmbiente(int ambiente);
    // One status query of a component into a label ("Serviço em operação", the reason, or the
    // failure text); its status code.
    QString consultarStatusEm(plat::edoc::Component& componente, plat::ui::Label* rotulo);
    U_eDoc_TX2NFe::TContextoTX2NFe contextoTX2();
    plat::db::Query* Q_ParametrosNFe_;
    std::unique_ptr<U_ControleTipoDocumento::TspdNFCe> spdNFCe_;
    plat::db::Query* Q_cancelamento_;
    plat::db::Query* Q_cancelamentoCTe_;
    std::unique_ptr<plat::edoc::NFeComponent> spdNFe_;
    std::unique_ptr<plat::edoc::CTeComponent> spdCTe_;
    std::unique_ptr<plat::edoc::MDFeComponent> spdMDFe_;

    // ---- retail coupons of a point of sale: NFC-e and the NF-e of a coupon through the
    // e-document manager server, CF-e through the point of sale's SAT ----
    // The published operations of a point-of-sale caller (nothing in this library calls them),
    // after the set-up; mmFita is the caller's coupon tape. They are the Manager screen's
    // (U_eDoc_CupomNFCe) with this back-end's differences: ALELO cards test "%ELO%" first (06),
    // line breaks in the messages are carriage returns, every failing send check warns, the
    // consult, e-mail and XML recovery lines are not stored with the coupon, the discard's
    // Manager error carries the discard's message, the resend's cancellation mark runs on the
    // shared connection, a failed cancellation writes its closing separator, and a CF-e prints
    // by the point of sale's print form.
public:
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 U_eDoc::TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV = nullptr);
    void RegistrarLogNFCe(const QString& Ocorrencia, plat::ui::RichLog* mmFita, double idCupom);
    // Set after an NFC-e send or a resolve that failed while the Manager was in stand-by.
    bool exceptionStandBy() const;
    // TX2 text.
    double GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio);
    void montarTX2NFCe(TNFCe& nfce, plat::ui::RichLog* mmFita);
    void gravarTX2NFCe(const TNFCe& nfce);
    // Replies, situations and the stored XML.
    void consultarNFCeManager(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom);
    void lerRetornoConsultaNFCe(const QString& resposta, TRetornoManager& retorno, double idCupom);
    void lerRetornoEnvioNFCe(const QString& chave, const QString& resposta, TRetornoManager& retorno,
                             const QString& descricaoForma, TTipoEnvioNFCe TipoEnvio, double idCupom);
    QString descricaoSituacaoNFCe(const QString& situacao);
    void aplicarRetornoNFCe(const TRetornoManager& retorno, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void setarSituacaoNFCeAutorizada(const TRetornoManager& retorno);
    void setarSituacaoNFCeDenegada(double idCupom);
    void setarSituacaoNFCeProcessamento(double idCupom);
    void setarSituacaoNFCeDigitacao(double idCupom);
    void GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom);
    static QString limparXMLRetorno(const QString& texto);
    // Sends.
    bool EnviarNFCe(double idCupom, plat::ui::RichLog* mmFita, TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio);
    void enviarLoteNFCe(plat::ui::RichLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno, TTipoEnvioNFCe TipoEnvio,
                        double idCupom);
    void enviarLoteNFeCupom(plat::ui::RichLog* mmFita, const TFormaEmissao& forma, TRetornoManager& retorno,
                            TTipoEnvioNFCe TipoEnvio, double idCupom);
    bool validarEnvioNFCe(plat::db::DataSet& query, const QString& operacao, const TFormaEmissao& forma);
    void atualizarDataEmissaoCupom(double idCupom);
    QString ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                        const QString& TipoImpressao);
    // Follow-ups.
    QString ResolverNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    bool ReenviarNFCe(double idCupom, plat::ui::RichLog* mmFita, TFormaEmissao& FormaEmissaoSelecionada, const QString& UserName,
                      TTipoEnvioNFCe TipoEnvio, int docPendente);
    void TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom);
    TRetornoManager ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void DescartarNFCe(double id_cupom, const QString& chave_Acesso, plat::ui::RichLog* mmFita, TTipoEnvioNFCe TipoEnvio);
    void CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                      const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    // The coupon's cancellation mark without a commit, on the connection of the caller's
    // transaction (the coupon connection when none is given).
    void setarSituacaoNFCeCancelada(const QString& dataHora, const QString& motivo, const QString& usuario, double id,
                                    plat::db::Database* conexao = nullptr);
    bool existeFechamentoCaixa(double id_Cupom);
    TRetornoManager cancelarNFCeManager(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager lerRetornoCancelamentoNFCe(const QString& retorno);
    void gravarProtocoloCancelamentoNFCe(const QString& protocolo, double id_Cupom);
    TRetornoManager InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                   bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio);
    TRetornoManager lerRetornoInutilizacaoManager(const QString& retorno);
    void validarRetornoInutilizacao(const QString& retorno);
    void EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, plat::ui::RichLog* mmFita,
                         TTipoEnvioNFCe TipoEnvio);
    void ImprimirNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void PreviewNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita);
    void RecuperarXMLNFCe(const QString& chave_acesso, plat::ui::RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio);
    void CarregarMotivosContingenciaNFCe(QComboBox* Combo);
    plat::DateTime fDataServidor();
    plat::DateTime ServerDate();
    // CF-e: the send goes through the SAT client as the Manager screen's does.
    TRetornoManager EnviarCFeSAT(double id_Cupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                 TTipoEnvioNFCe TipoEnvio);
    bool ReenviarCFe(double idCupom, plat::ui::RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);
    void CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, plat::ui::RichLog* mmFita,
                     const QString& UserName, TTipoEnvioNFCe TipoEnvio);

private:
    // The Manager client, the coupon state, the set-up with the tape and the coupon operations,
    // made when first used.
    U_eDoc_CupomNFCe::TCupomNFCe& cupomNFCe();
    U_eDoc_ManagerNFCe::TManagerNFCe& managerNFCe();
    std::unique_ptr<U_ClienteManager::TClienteManager, void (*)(U_ClienteManager::TClienteManager*)> manager_{nullptr, nullptr};
    U_eDoc::TEstadoNFCe nfce_;
    std::unique_ptr<U_eDoc_ManagerNFCe::TManagerNFCe, void (*)(U_eDoc_ManagerNFCe::TManagerNFCe*)> managerNFCe_{nullptr, nullptr};
    std::unique_ptr<U_eDoc_CupomNFCe::TCupomNFCe, void (*)(U_eDoc_CupomNFCe::TCupomNFCe*)> cupomNFCe_{nullptr, nullptr};
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
