#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include <functional>
#include <memory>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/U_eDoc_NFCe.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/core/DateTime.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"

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
    void atualizarStatusFacade();
    void atualizarStatusCTe();
    // The status button's step of a component: the button disabled, the query, the timer that
    // enables it again only while the component's certificate has not expired.
    void atualizarStatusComponente(plat::edoc::Component& componente, void (TF_eDoc_Nativo::*consultar)());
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
    // The technical note's validity date read on the point of sale's connection (the shared
    // session when the screen has none), as the coupon's text needs it.
    plat::DateTime dataVigenciaNotaTecnicaFD(const QString& nota, const QString& modelo, const QString& ambiente, double versao,
                                             int codigoEmpresa);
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
    void validaException(const QString& retorno) const override;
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
    // The shipment has a buyer-remittance order whose acquirer's sales note still lacks its key,
    // or the shipment its remittance closing; a database error is logged in red and gives false.
    bool romaneioPendenteChaveAdquirente(int sequencial_romaneio);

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

    // ---- NFS-e through the e-document manager server (the shared base's operations; their
    // names as this screen's callers know them) ----
    void aplicarSituacaoNFSe(const TRetornoManager& retorno) { aplicarRetornoNFSe(retorno); }
    QString obterHandleNFSe(double id_nota_fiscal) { return buscarHandleNFSe(id_nota_fiscal); }
    static bool nfseLocalizada(const QString& resposta) { return nfseEncontrada(resposta); }
    QString consultarNFSePorRps(const QString& cnpj, const QString& numero, const QString& serie)
    {
        return consultarNFSePorRPS(cnpj, numero, serie);
    }
    QString consultarNFSeJaExiste(const QString& linha) { return consultarNFSeExistente(linha); }
    void atualizarStatusNFSe() { consultarStatusNFSe(); }

    // ---- set-up, tabs and state, coupon manager settings and small checks ----
    // Creation and the company parameters: Caminho_RTM after Q_Parametros opens (the company's
    // arquivo_rtm, else the NF-e component's DANFE template); the FS-DA mark of an emission-mode
    // entry (the combo's, only while FS-DA is not permitted, once); the CT-e issuer of the caller.
    void Q_ParametrosAfterOpen(plat::db::DataSet& DataSet);
    using TF_eDocBase::permiteContingenciaFSDA;
    void desabilitarItemCombo(C_eDoc::TComboModo* combo, int index, bool apply);
    void parametroControleCTe(double vEmitente_CTe) { vEmitenteCTe = vEmitente_CTe; }
    plat::db::Query& Q_Parametros() { return *Q_ParametrosNFe_; }
    // Helpers: the system's temporary folder (with its separator); the billing-date check of the
    // shipping list's normal-mode invoices; whether its orders have batch items; an MDF-e's
    // company and model ("58" when empty); the print dispatch's preparation, which does nothing.
    static QString GetNomeDiretorioTemp();
    void validarDataFaturamentoRomaneio() { verificarDataFaturamento(); }
    static bool romaneioPossuiItensLote(double sequencial_romaneio);
    static bool empresaModeloMDFe(double& empresa, QString& modelo, double id_mdfe);
    void prepararImpressao() {}
    // The retail-coupon set-up and the e-document manager server's status and modes (the
    // published operations of a point-of-sale caller; conexaoPDV: the point of sale's connection
    // for tcDBE). Through the screen's Manager client (ServerURL, IdHTTP1's cookie, delimiter).
    U_ClienteManager::TClienteManager& manager() override { return *manager_; }
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 U_eDoc::TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV = nullptr);
    TTipoConexao FtipoConexao() const { return nfce_.FtipoConexao; }
    U_eDoc::TOrigemEnvio_Log fOrigemEnvioNota() const { return nfce_.fOrigemEnvioNota; }
    void RegistrarLogNFCe(const QString& Ocorrencia, plat::ui::RichLog* mmFita, double idCupom);
    TStatusNFCe ConsultarStatusNFCe(plat::ui::RichLog* mmFita);
    TStatusNFCe ConsultarStatusNFe(plat::ui::RichLog* mmFita);
    QString ConsultarStatusNFeParametros();
    static TStatusNFCe ValidarStatusNFCe(const QString& retorno);
    static TStatusNFCe ValidarStatusNFeParametros(const QString& retorno);
    bool verificarManagerAtivoNFCe();
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    void SetarModoManagerNFCe(const QString& modo);
    void AlterarModoNFeParametros(const QString& modo);
    void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                               TTipoConexao TipoConexao);
    // The tabs: the buttons, the print label and its column by the active page (the trip and
    // shipping-list pages here; the MDF-e page's documents come with its own operations).
    void configurarAbaAtiva() override;
    // The print column: the label and the preview button at its left edge, the print button 5
    // pixels right of a visible preview, else in its place.
    void posicionarImpressao(const char* rotulo, int esquerda) override;
    // The MDF-e page's part of configurarAbaAtiva: its list opened again, its buttons and the
    // DAMDFE label; with manifests, the parameters, the reasons, the two modes (the first chosen)
    // and the reason box by the MDF-e component's mode.
    void configurarAbaMDFe();
    plat::db::Query* Q_VerificaControle;   // the retained-ST rows of the current shipping list's invoice
    // Checks of the document operations: the retained-ST control after an undone invoicing; the
    // server's automatic numbering per kind ("NFCE", "NFE", "MDFE", "CTE"; any other: empty, no
    // request); the closed slaughter of a cattle purchase order; the coupon back to not
    // transmitted (point-of-sale connection); the audit row of a reply; the stored XML of the
    // query's rows from the current one on as one NF-e batch.
    void recalcularControleICMSSTRetido(const QString& sequencialNotaSaida);
    void obterNumeracaoAutomatica(const QString& tipo, QString& valor);
    bool possuiApuracaoAbateFechada(int id_ordem_compra) { return apuracaoAbateFechada(id_ordem_compra); }
    void setarSituacaoCupomNaoTransmitido(double id_cupom);
    static void Registra_Log_Retorno(const QString& form, const QString& action, const QString& obs);
    void enviar_nfeEpec_completo(plat::db::DataSet& q_notas);
    // One protocol of a batch's receipt on its invoice: the receipt, the XML file, the situation
    // and the result line.
    TRetornoManager aplicarProtocoloNFe(double id_nota, const QString& recibo, TRetornoManager elemento);

    // ---- cross-document operations through the components (U_eDoc_Nativo_Documentos.cpp) and the
    // CT-e cancellation and entry points (U_eDoc_Nativo_CTeCancelamento.cpp) ----
    // The voiding dialog's contract: an NF-e number range voided through the NF-e component.
    TRetornoManager InutilizarNFe(const QString& aAno, const QString& aCNPJCPF, const QString& aModelo, const QString& aSerie,
                                  const QString& aNFIni, const QString& aNFFin, const QString& aJustificativa) override;
    // The dispatchers of the operation buttons ("Inutiliza", "Exporta XML", "Reenvia Email",
    // "Imprime", "Preview") and the actions on an imported incoming document (vTipo).
    void inutilizarFacade();
    void exportarXmlFacade();
    void reenviarEmailFacade();
    void imprimeFacade();
    void previewFacade();
    void acoesDocumentoImportado();
    // The XML export of the selection from the stored XML (nothing is fetched from a server).
    void gerenciaExportacao(plat::db::DataSet& selecao, const QString& pasta);
    void exportarXMLNFe(const QString& chave_acesso, const QString& pasta, double id_nota);
    void exportarXMLCTe(const QString& chave_acesso, const QString& pasta, const QString& xml);
    // The XML the reader gives (refused when it holds "EXCEPTION") as folder + key + ".xml".
    void gravarXmlExportado(const QString& chave_acesso, const QString& pasta, const std::function<QString()>& xml);
    // The CT-e e-mail with the XML and the DACTE the CT-e component exports; with the flag the
    // mail after a send (only authorized CT-e, nothing checked, nothing logged).
    void verificaSelecaoReenviarEmailCTe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void gerenciaReenvioEmailsCte(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void enviarEmailCTe(const QString& chave_acesso, bool comLog, const QStringList& xml, int codigo_empresa,
                        const QString& nome, const QString& numero_documento, double id_entidade);
    // The previews: the NF-e's DANFE exported from its stored XML (or the component's file, then
    // stored), the CT-e's DACTE exported from its XML.
    void visualizarNFe();
    void previewCTe();
    // The DANFE of an NF-e (a coupon's DANFCE on a coupon screen) as temporary folder + key +
    // ".pdf"; a failure as " Falha ao obter a DANFE da NFe!" and the component's message.
    QString exportarDanfeTemporaria(const QString& chave_acesso, const QString& xml);
    // The NF-e's stored XML (the coupon's when the invoice has none).
    static QString xmlNFe(double id_nota);
    // The MDF-e ticked on the MDF-e tab with their stored XML (IN-list key 1).
    plat::db::DataSet* selecionarMDFe() override;
    plat::db::Query* Q_MDFeSelecionado = nullptr;
    // The CT-e cancellation through the CT-e component's event (the cancel button's CT-e branch is
    // the base's): the dialog and the run over the selection, one CT-e, the reply's check and record, and the
    // cancelled state recorded without a consult.
    void gerenciaCancelamentoCTe(plat::db::DataSet& selecao) override;
    void cancelarCTe(double id_cte);
    QString validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                         const QString& pDataCancelamento, double id_cte,
                                         const QString& p_justificativa_cancelamento, const QString& p_mensagem_cancelamento);
    void setarSituacaoCTeCancelado(const QString& chave_acesso, const QString& tipo, const QString& pDataCancelamento,
                                   const QStringList& pXmlCancelamento, double id_cte);
    // The component cancellation dialog shown for the selection; null when it is not installed.
    // It is kept for the run: its release answers again, with nothing to cancel.
    std::unique_ptr<fiscal_dialogs::api::ITF_eDocNFeCancelamento> mostrarDialogoCancelamento();

    // ---- paper forms, documents and certificates ----
    // A company without NF-e prints the selected typing invoices on pre-printed forms with their
    // category's layout and cancels printed ones entirely (0) or as a form only (1).
    void btnImprimeNotaClick();
    void imprimirNotasFormulario(plat::db::DataSet& selecao);
    bool validarSelecaoImpressao();
    void setarNotaImpressa(double idNotaFiscal);
    void BtnCancelaIntegralClick() { cancelarImpressao(0); }
    void BtnCancelaFormularioClick() { cancelarImpressao(1); }
    void cancelarImpressao(int pImprime);
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException);
    // Called by gerenciaCancelamento for each invoice of a company without NF-e.
    void cancelarNotaImpressa(double idNotaFiscal);
    // The CT-e documents of the transport tabs (IN-list key 16), or the slips' registration.
    void btnDocumentosClick();
    // The sanitary certificate and transit guide dialog once per selected authorised NF-e.
    void BtnCertificadosClick();
    // The paper invoices' queries, pipelines and report (its queries are the screen's own).
    std::unique_ptr<C_eDoc_Formulario::TImpressaoFormulario> formulario_;
    int imprimeCancelamento_ = 0;   // the form-only flag the cancellation dialog gets
    void ligarFormulario();

    // ---- MDF-e through the components (U_eDoc_Nativo_MDFe*.cpp) ----
    // The shared MDF-e builder as this back-end uses it (its options on, the screen's mode and
    // technical notes).
    U_eDoc_TX2MDFe::TContextoTX2MDFe contextoTX2MDFe();
    // The manifest's TX2 text into mdfe.MDFe with the batch number, stored on the manifest.
    void montarTX2MDFe(TMDFe& mdfe, double lote);
    // Send and resolve (U_eDoc_Nativo_MDFeEnvio.cpp): the selection check ("E", "R"), one batch
    // number per Send, the manifests sent in the grid's order (found by id), the mode written
    // before each text, the reply recorded by its situation (the denied and cancelled ones in the
    // replication bracket) and its result line; the resolve by the consult (normal mode only).
    bool validarSelecaoMDFe(const QString& operacao);
    void enviarMDFeFacade(plat::db::DataSet& selecao);
    void enviarLoteMDFe(plat::db::DataSet& selecao, TRetornoManager& retorno);
    static double proximoLoteMDFe();
    TFormaEmissao formaEmissaoMDFe() const { return obterFormaEmissaoMDFe(); }
    void setarFormaEmissaoMDFe(TMDFe& mdfe);
    static void setarSituacaoMDFeProcessamento(double id_mdfe);
    void gravarXmlMDFe(int id_mdfe, const QStringList& xml);
    void aplicarSituacaoMDFe(const TRetornoManager& retorno, bool aplicarDigitacao);
    void setarSituacaoMDFeAutorizado(const TRetornoManager& retorno) { setarMDFeAutorizada(retorno); }
    void setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso, const QStringList& pXmlCancelamento,
                                    const QString& dataCancelamento);
    void setarSituacaoMDFeDenegado(double id_mdfe);
    void setarSituacaoMDFeEncerrado(const TRetornoManager& retorno) { setarMDFeEncerrada(retorno); }
    void exibirResultadoMDFe(const TRetornoManager& retorno) { exibirRetornoMDFe(retorno); }
    // Re-opens the list and ticks the selection again after rolling back the session's open
    // transaction (as the Manager screen does).
    void marcarMDFeSelecionados(plat::db::DataSet& selecao) { restaurarSelecaoMDFe(selecao); }
    void resolverMDFeFacade(plat::db::DataSet& selecao);
    void resolverMDFe(int id_mdfe, const QString& chave, TRetornoManager& retorno);
    void consultarMDFe(const QString& chave, TRetornoManager& retorno, double id_mdfe);
    // After a send: the e-mail of the authorised manifests (none set: nothing is done).
    std::function<void(plat::db::DataSet& selecao)> emailsAposEnvioMDFe;
    // The tab's entry point (after the shared steps: parameters, status, reason box, environment),
    // the status button's MDF-e branch (its timer only before the certificate's expiry) and the
    // mode change ("NORMAL", "CONTINGENCIA").
    void prepararMDFeAoGerenciar();
    void atualizarStatusMDFe();
    void alterarModoMDFe(const QString& modo);
    // ---- freight follow-ups (U_eDoc_Nativo_CartaFrete.cpp) ----
    // The "Averbar Seguro" buttons of the CT-e and trip tabs, and the endorsement run the CT-e
    // send, resolve and cancellation call (through averbarSeguroCTe) after their own work.
    void btnAverbarSeguroClick();
    void averbarCTeAposEnvio(plat::db::DataSet& selecao);
    void ligarCartaFrete();

    // ---- delivery receipts (U_eDoc_Nativo_Comprovante.cpp) ----
    // The receipts and the stub list are the shared base's (btnComprovanteClick); here the
    // check lets denied invoices print too, and the stub list is this back-end's own.
    static int geraDocumentoSemValidadeFiscal(double id_nota_fiscal) { return geraDocSemValidadeFiscal(id_nota_fiscal); }
    void imprimeRelacaoCanhotos(bool Visualiza) { imprimirRelacaoCanhotos(Visualiza); }
    struct TCanhotos;
    TCanhotos& canhotos();

    // ---- after invoicing (U_eDoc_Nativo_PosFaturamento.cpp) ----
    // The steps are the shared base's; this back-end's slip run takes every authorized invoice
    // (no return-note preview) and waits on the screen's clock, its
    // carrier notifications carry each selected invoice's XML and DANFE, and its commitment
    // term's model is the sales parameters' ID_DOCUMENTO_TERMO_COMPROMISSO.
    void btnTermoCompromissoClick();

    // ---- MDF-e events and follow-ups (U_eDoc_Nativo_MDFeEventos.cpp) ----
    // The buttons "Encerra", "Inserir Condutor" and the MDF-e tab's "Observações".
    void ligarMDFeEventos();
    // Cancellation through the MDF-e component's event: the run over the selection after the
    // cancellation dialog, one MDF-e (P committed first, the event and its record in one
    // transaction), and the reply's check and record (only "135" records C; no commit of its own).
    void gerenciaCancelamentoMDFe(plat::db::DataSet& selecao) override;
    void cancelarMDFe(double id_mdfe);
    QString validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                          const QString& p_mensagem_cancelamento, const QString& p_justificativa_cancelamento,
                                          double id_mdfe, const QString& pDataCancelamento);
    // Closing: each selected MDF-e through the component's event (its reply checked only for
    // "EXCEPTION"), then consulted; E only when the consult says so.
    void gerenciaEncerramentoMDFe(plat::db::DataSet& selecao) override;
    void enviarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) override;
    TRetornoManager consultarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) override;
    // The driver request through the screen's manager client, set from the company's parameters.
    U_ClienteManager::TClienteManager& managerCondutorMDFe() override;
    bool dialogoFalhaCondutor() const override { return true; }
    // The stored XML of an MDF-e as folder + key + ".xml" (the key checked as 44 digits).
    void exportarXmlMDFe(const QString& chave, const QString& pasta, const QString& xml);
    // The e-mail of the XML and the DAMDFE to the invoicing addresses of the MDF-e's parties;
    // after a send (flag) nothing is checked, only the authorised are mailed, without progress
    // lines. A failure of the mail is logged (with progress lines) and swallowed; a DAMDFE that
    // cannot be made reaches the caller.
    void verificaSelecaoReenviarEmailMDFe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void gerenciaReenvioEmailsMDFe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao);
    void enviarEmailMDFe(const QString& chave, int id_mdfe, bool comProgresso, const QStringList& xml, int codigo_empresa,
                         const QString& numero);
    // The observations editor (kind "mdf") of the first selected MDF-e in typing.
    void btnObservacaoMDFeClick();
    // The DAMDFE of the stored XML as temporary folder + key + ".pdf".
    QString exportarDamdfeTemporario(plat::db::DataSet& selecao, const QString& pasta) override;
    // The company of a coupon (point-of-sale connection) and of an invoice (shared session).
    double empresaCupom(double id_cupom);
    static double empresaNotaFiscal(double id_nota_fiscal);
    // The company of the document list hands its shipping lists to the trip-monitoring screen
    // after an NF-e send (UTILIZA_MONITORAMENTO_VIAGEM 1 and layout "T").
    bool monitoraViagemPelaTela();

protected:
    bool situacaoImprimeComprovante(const QString& situacao) const override;
    plat::db::Query& consultaCanhotos() override;
    plat::report::Report& relatorioCanhotos() override;
    // The NFS-e hooks: the session set from the company's parameter row before each operation,
    // its CNPJ and city, this back-end's builder context and invoice writers, Q_email's
    // addresses; the resolve's "not found" line is black.
    void prepararSessaoNFSe() override;
    QString cnpjNFSe() override;
    QString cidadeNFSe() override;
    U_eDoc_TX2NFe::TContextoTX2NFe contextoTX2NFSe() override;
    void atualizarNumeracaoNFSe(plat::db::DataSet& selecao) override;
    void gravarNFSeAutorizada(const TRetornoManager& retorno) override;
    void gravarNFSeCancelada(const TRetornoManager& retorno) override;
    QStringList emailsNFSe(double id_entidade, int codigo_empresa) override;
    unsigned corNFSeNaoLocalizada() const override { return U_ClienteManager::clBlack; }

    bool boletosSeguemDevolucao() const override { return false; }
    void aguardarRegistroBoletos(int ms) override;
    void anexarNotasTransportadora(double idNotificacao, const QStringList& chaves, plat::db::DataSet& notas) override;

protected:
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Free; }
    void abrirParametros(int codigoEmpresa) override;
    void btnAtualizaStatusClick() override { consultarStatusAbaAtiva(); }
    bool modoNormal() override { return obterFormaEmissaoNFe().codigo == 1; }
    void prepararComponentesAoGerenciar() override;
    // The show's EPEC control (an abort ends the show).
    void prepararModosAoMostrar() override { HabilitarControleContingenciaEPEC(true); }

private:
    // The observations editor over Q_Observacoes for one CT-e or MDF-e (the other id 0).
    void editarObservacao(double id_cte, double id_mdfe, const QString& situacao);
    void montarPosFaturamento();
    void montarRegistros();
    void montarTelaNativa();
    void montarDocumentos();
    // An imported document's action (vTipo), its failure in the log.
    void acaoImportada(const char* tipo);
    // The log line of an operation this installation does not offer on this screen yet.
    void indisponivel(const QString& operacao);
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
    std::shared_ptr<TCanhotos> canhotos_;
    std::shared_ptr<U_ClienteManager::TClienteManager> managerModoCTe_;
    plat::db::Query* Q_ParametrosNFe_;
    std::unique_ptr<U_ControleTipoDocumento::TspdNFCe> spdNFCe_;
    plat::db::Query* Q_cancelamento_;
    plat::db::Query* Q_cancelamentoCTe_;
    std::unique_ptr<plat::edoc::NFeComponent> spdNFe_;
    std::unique_ptr<plat::edoc::CTeComponent> spdCTe_;
    std::unique_ptr<plat::edoc::MDFeComponent> spdMDFe_;
    // Set-up, tabs and coupon manager settings.
    void montarConfiguracao();
    void montarColunasBotoes();
    std::unique_ptr<U_ClienteManager::TClienteManager> manager_;
    U_eDoc::TEstadoNFCe nfce_;
    std::unique_ptr<U_eDoc_ManagerNFCe::TManagerNFCe> managerNFCe_;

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
    // The coupon operations, made when first used on the set-up's Manager client and coupon settings.
    U_eDoc_CupomNFCe::TCupomNFCe& cupomNFCe();
    U_eDoc_ManagerNFCe::TManagerNFCe& managerNFCe() { return *managerNFCe_; }
    std::unique_ptr<U_eDoc_CupomNFCe::TCupomNFCe> cupomNFCe_;
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
