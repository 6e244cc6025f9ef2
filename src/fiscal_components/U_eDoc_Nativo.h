#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include <functional>
#include <memory>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/core/DateTime.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"

namespace fiscal_dialogs::api { class ITF_eDocNFeCancelamento; }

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

    // ---- CT-e through the components ----
    // The reply steps the CT-e operations share: the parsed reply (its status code in
    // situacao) into the screen's result; the result completed by the emission mode; one result
    // line (the shared base's); the screen's current document list and the company parameters of
    // its current row.
    void normalizarRetornoEDoc(const TRetornoManager& parsed, TRetornoManager& result, double id);
    void completarRetornoEDoc(int id, const TRetornoManager& parsed, TRetornoManager& result, const QString& descricaoForma);
    void exibirResultadoEDoc(const TRetornoManager& retorno, const QString& texto) { exibirRetornoDocumento(retorno, texto); }
    plat::db::DataSet* listaDocumentosAtiva() { return datasetPrincipal(); }
    void abrirParametrosEDoc();
    // The CT-e mode chosen in comboModo: Normal 1, FS-DA 5, SVC-RS 7, SVC-SP 8, EPEC 2, NFF 3
    // (none chosen: Normal).
    TFormaEmissao formaEmissaoCTe() const;
    QString motivoContingencia() const { return obterMotivoContingencia(); }
    // The CT-e's TX2 text through the builder the Manager shares (without its e-mail line; the
    // CSRT parameters from Q_Parametros), kept on the CT-e.
    void montarTX2CTe(TCTe& cte);
    void gravarTX2CTe(const TCTe& cte);
    // Send, resolve, status and their steps.
    double FEmitente_CTe = 0;
    void fncSetEmitenteCTe(double pEmitente) override;
    void enviarCTeFacade(plat::db::DataSet& selecao);
    void enviarLoteCTe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    bool validarSelecaoCTe(const QString& operacao);
    void resolverCTeFacade(plat::db::DataSet& selecao);
    void resolverCTe(int id_cte, const QString& chave, TRetornoManager& retorno);
    TRetornoManager consultarCTe(const QString& chave, double id_cte);
    TRetornoManager lerConsultaCTe(const QString& resposta, const QString& chave, double id_cte);
    void setarFormaEmissaoCTe(TCTe& cte);
    void aplicarSituacaoCTe(const TRetornoManager& retorno, bool aplicarDigitacao);
    void gravarXmlCTe(const QStringList& xml, double id_cte);
    void exibirResultadoCTe(const TRetornoManager& retorno) { exibirRetornoCTe(retorno); }
    void marcarCTeSelecionados(plat::db::DataSet& selecao) { restaurarSelecaoCTe(selecao); }
    void setarSituacaoCTeCancelado(const QString& chave_acesso, const QString& tipo, const QString& pDataCancelamento,
                                   const QStringList& pXmlCancelamento, double id_cte);
    void atualizarStatusFacade();
    void atualizarStatusCTe();
    // The steps after a send and a resolve that other operations of the screen own: the e-mail of
    // the authorised CT-e and the cargo-insurance registration (none set: nothing is done).
    std::function<void(plat::db::DataSet& selecao)> emailsAposEnvioCTe;
    std::function<void(plat::db::DataSet& selecao)> averbacaoAposEnvioCTe;
    // Emission mode, the DACTE conference prints and the undo of a trip's CT-e invoicing.
    void alterarModoFacade();
    void alterarModoCTe(const QString& descricao);
    // The reason box and the message of a mode changed (NF-e and CT-e).
    void informarModoAlterado(bool normal, const QString& modo);
    // The conference print of the CT-e under key 5 (manual: the paper ones under key 25) in the
    // preview; its page counter starts again at each print.
    void imprimirConferenciaCTe(bool manual);
    int FPaginaConferencia = 0;
    plat::ui::Button* btnDesfazerFaturamentoCTe;
    void btnDesfazerFaturamentoCTeClick();
    void desfazerFaturamentoCTe(int id_viagem, int id_cte);
    // The pre-send checks and look-ups of the CT-e tabs.
    bool validarTagsCTe(const QString& chaveAcesso, double idCte);
    // Empty, or one of the 28 state codes exactly (any letter case).
    static bool ufValida(const QString& uf);
    double documentoEmitidoForaSistema(double idCte);
    // The CT-e mode at the e-document manager server ("NORMAL" or "CONTINGENCIA"); not called.
    QString retornaModoCTe();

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
    // The consult's reply into the result; a reply the reader refuses but that holds a cStat
    // gives its status code, protocol, key and reason from the raw text.
    TRetornoManager lerConsultaNFe(const QString& resposta, const QString& chave_acesso, double id_nota);
    static TRetornoManager lerRetornoConsultaOuTags(const QString& resposta, const QString& tagChave);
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
    // The CT-e's set-up, the builder's context, the conference prints and retornaModoCTe's session.
    void montarCTe();
    U_eDoc_TX2CTe::TContextoTX2CTe contextoTX2CTe();
    struct TConferenciaCTe;
    std::shared_ptr<TConferenciaCTe> conferencia_;
    std::shared_ptr<U_ClienteManager::TClienteManager> managerModoCTe_;
    plat::db::Query* Q_ParametrosNFe_;
    std::unique_ptr<U_ControleTipoDocumento::TspdNFCe> spdNFCe_;
    plat::db::Query* Q_cancelamento_;
    plat::db::Query* Q_cancelamentoCTe_;
    std::unique_ptr<plat::edoc::NFeComponent> spdNFe_;
    std::unique_ptr<plat::edoc::CTeComponent> spdCTe_;
    std::unique_ptr<plat::edoc::MDFeComponent> spdMDFe_;
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
