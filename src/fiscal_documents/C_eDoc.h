#pragma once
// The screen both e-document manager back-ends share: the eight document tabs with their
// datasets and grids, the selection bar, the operation buttons, the paper-printing panel, the
// progress log and the manager box, the certificate and EPEC notices, the user's printing
// preferences, the caller's settings and entry points (IImplementsEdoc), the selection of the
// documents, and the invoicing-date and purchase-order checks. The Manager back-end (TF_eDoc)
// and the component back-end (TF_eDoc_Nativo) add their transport, modes and status through the
// virtual steps below.
#include <functional>
#include <memory>
#include <vector>
#include <QList>
#include <QString>
#include "fiscal_documents/C_eDocTemporizador.h"
#include "bank_slips/api/GeracaoBoletos.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "fiscal_documents/api/TelaEDocBoletos.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "frame/C_Form5.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/ui/Controls.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

class QMenu;
namespace fiscal_dialogs::api { struct TXMLAverbacao; }
namespace plat::db { class Database; class DataSource; class Query; class UpdateSql; }
namespace plat::report { class Report; }
namespace plat::ui {
class Button; class CheckBox; class ComboBox; class DbText; class GroupBox; class Label; class Memo; class PageControl;
class Panel; class RichLog; class TabSheet; class PopupMenu; class MenuItem;
namespace grid { class DataGrid; }
}

namespace C_eDoc {

using U_ControleTipoDocumento::TRespostaCancelamento;

// The answers of the running cancellation (filled by dadosCancelamento).
extern TRespostaCancelamento respostaCancelamento;

// The hint of a button whose operation this installation does not offer yet.
inline constexpr const char* kIndisponivel = "Indisponível";

class TF_eDocBase;

// The screen as the bank-slip run and the slip registration client see it (published by each
// back-end screen under its global instance).
class TTelaEDocBoletos : public U_ControleTipoDocumento::ITelaEDocBoletos {
public:
    explicit TTelaEDocBoletos(TF_eDocBase& tela) : tela_(tela) {}
    bool exibindo() const override;
    bool paginaNFeVisivel() const override;
    bool paginaNFSeVisivel() const override;
    void exibirLog(const QString& texto, unsigned cor) override;
    plat::db::DataSet* Q_ParametrosPlugBoleto() override;
    plat::db::DataSet* Q_Obs_Bancos() override;
    plat::db::DataSet* Q_SolicitaPlugBoleto() override;
    QObject* RichProgresso() override;

private:
    TF_eDocBase& tela_;
};

// The mode combo: with FS-DA not permitted it draws its own entries (FS-DA in grey) and refuses
// an entry marked disabled. A choice from the drop-down list runs the close-up rule, a choice
// by keyboard only the change rule.
class TComboModo : public plat::ui::ComboBox {
public:
    TComboModo(TF_eDocBase& tela, QWidget* parent);
    int tag = 0;   // the previous choice (-1 when the chosen entry was marked disabled)
    // Owner-drawn entries while FS-DA is not permitted.
    void setDesenhoProprio(bool on);
    bool desenhoProprio() const { return desenhoProprio_; }
    // The text colour the combo draws an entry in.
    QColor corTexto(int posicao, bool selecionado) const;
    QColor corFundo(int posicao, bool selecionado) const;

protected:
    void hidePopup() override;

private:
    TF_eDocBase& tela_;
    bool desenhoProprio_ = false;
    bool pelaLista_ = false;
};

class TF_eDocBase : public C_Form5::TF_Single_Form5,
                    public U_ControleTipoDocumento::IImplementsEdoc,
                    public U_ControleTipoDocumento::ITelaEDoc {
public:
    TF_eDocBase(QWidget* owner, const QString& name);
    ~TF_eDocBase() override;

    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheetNFe;
    plat::ui::TabSheet* TabSheetCTe;
    plat::ui::TabSheet* TabSheetNFSe;
    plat::ui::TabSheet* TabSheetRomaneio;
    plat::ui::TabSheet* TabSheetOrdemCompra;
    plat::ui::TabSheet* TabSheetViagem;
    plat::ui::TabSheet* TabSheetMDFe;
    plat::ui::TabSheet* TabSheetDFe;

    // Datasets of the tabs (cached updates: marking a row writes nothing).
    plat::db::Query* Q_NFe;
    plat::db::Query* Q_Cte;
    plat::db::Query* Q_NFSe;
    plat::db::Query* Q_Romaneio;
    plat::db::Query* Q_OrdemCompra;
    plat::db::Query* Q_Viagem;
    plat::db::Query* Q_ViagemCteNfe;   // the SQL the trip tab takes for a shipment's CT-e
    plat::db::Query* Q_MDFe;
    plat::db::Query* Q_MDFeRomaneioViagem;   // the SQL the MDF-e tab takes for a shipment or trip
    plat::db::Query* Q_NotasDestinadas;
    plat::db::DataSource* DS_NFE;
    plat::db::DataSource* DS_CTe;
    plat::db::DataSource* DS_NFSe;
    plat::db::DataSource* DS_Romaneio;
    plat::db::DataSource* DS_Ordemcompra;
    plat::db::DataSource* DS_Viagem;
    plat::db::DataSource* DS_MDFe;
    plat::db::DataSource* DS_NotasDestinadas;
    // Selections and look-ups.
    plat::db::Query* Q_NFeSelecionada;
    plat::db::Query* Q_CTeSelecionado;
    plat::db::Query* Q_ParametrosVendas;
    plat::db::Query* Q_VerificaFat_NFe_CTe;
    plat::db::Query* Q_VerificaFatVia_MDFe;
    plat::db::Query* Q_MDFeDocumentos;
    plat::db::Query* Q_UsuarioPreferencias;
    plat::db::UpdateSql* UpdUsuarioPreferencias;

    plat::ui::grid::DataGrid* cxGridDBTCTeAvulso;
    plat::ui::grid::DataGrid* cxGridNFSeDBTb;
    plat::ui::grid::DataGrid* DBTVRomaneio;
    plat::ui::grid::DataGrid* DBTVOrdemCompra;
    plat::ui::grid::DataGrid* cxGridDBTViagem;
    plat::ui::grid::DataGrid* cxGridDBTVMDFe;
    plat::ui::GroupBox* GroupCancelamento;
    plat::ui::DbText* DBText4;    // the NF-e's access key
    plat::ui::DbText* DBText18;   // the imported document's access key
    plat::ui::PopupMenu* ppChaveAcesso;
    plat::ui::MenuItem* CopiarChaveAcesso1;
    // The tabs' own buttons.
    plat::ui::Button* btnAverbarSeguroCTe;
    plat::ui::Button* btnObservacoesRomaneio;
    plat::ui::Button* btnDesfazerFaturamento;
    plat::ui::Button* btnObservacoesOrdemCompra;
    plat::ui::Button* btnDesfazerManifestacao;
    plat::ui::Button* btnObservacoesViagem;
    plat::ui::Button* btnAverbarSeguroViagem;
    plat::ui::Button* btnObservacoesMDFe;
    plat::ui::Button* btnInserirCondutor;

    plat::ui::Panel* Panel4;
    plat::ui::Button* b_InverterSelecao;
    plat::ui::Button* b_DesmarcarTodos;
    plat::ui::Button* b_SelecionarTodos;
    plat::ui::Button* btnExportaRomaneioExcel;

    plat::ui::Panel* Panel1;
    plat::ui::Label* lblOperacoes;
    plat::ui::Label* LblDanfeDacte;
    plat::ui::Label* lblExtras;
    plat::ui::Button* btnEnvia;
    plat::ui::Button* btnResolve;
    plat::ui::Button* btnCancela;
    plat::ui::Button* btnImprime;
    plat::ui::Button* btnPreview;
    plat::ui::Button* btnReenvia;
    plat::ui::Button* btnExporta;
    plat::ui::Button* btnInutiliza;
    plat::ui::Button* btnDocumentos;
    plat::ui::Button* BtnCertificados;
    plat::ui::Button* btnComprovante;
    plat::ui::Button* btnEncerra;
    plat::ui::Button* BtnMonitoramento;
    plat::ui::Button* btnTermoCompromisso;
    plat::ui::Panel* pnlGerenciador;
    plat::ui::Panel* pnlStatusComunicacaoManager;
    plat::ui::Memo* MemoMensagemFalhaComunicacao;
    plat::ui::GroupBox* GroupBoxProgresso;
    plat::ui::RichLog* RichProgresso;
    plat::ui::GroupBox* GroupBoxEdoc;
    plat::ui::Label* lblAmbiente;
    plat::ui::Label* lblModo;
    plat::ui::Label* lblSefaz;
    plat::ui::Label* lblScan;
    TComboModo* comboModo;
    plat::ui::Button* btnAtualizaStatus;
    plat::ui::GroupBox* GroupBoxMotivoContingencia;
    plat::ui::ComboBox* ComboBoxMotivoContingencia;
    plat::ui::CheckBox* CheckUtilizaImpressaoEdoc;
    plat::ui::ComboBox* ComboBoxImpressoras;

    plat::ui::Panel* Pnl_Impressao;
    plat::ui::Button* btnImprimeNota;
    plat::ui::Button* BtnCancelaIntegral;
    plat::ui::Button* BtnCancelaFormulario;
    plat::ui::Button* btnComprovantePy;
    plat::ui::Button* btnDocumentosPy;

    plat::ui::Panel* pnlVerificaCertificado;
    plat::ui::Label* lblInfoCertificado;
    plat::ui::Label* lblInfoDataCertificado;
    plat::ui::Panel* pnlAlerta;
    plat::ui::Label* lblTextoDocumentosPendentes;
    plat::ui::Button* btnContingencia;

    TTemporizador* TimerAtualizaStatus;   // 180000 ms, on from creation
    TTemporizador* TimerStandBy;          // the EPEC indicator, off until switched on

    // Screen state.
    QString vIdentificador;
    QString vTipo;
    int vParametroDataFaturamento = 0;
    QString vDataFaturamento;
    int vCodigoEmpresa = 0;
    double vEmitenteCTe = 0;
    bool FSemControle = false;
    bool utilizaSistemaMonitoramento = false;
    bool utilizaIntegracaoSafeTrace = false;
    bool V_ExistGuiaRecolhimento = false;
    bool V_ValidaSigSifApuracaoFechamentoAbate = false;
    bool vPermiteContigenciaFSDA = true;
    int v_id_viagem_romaneio = 0;
    int v_sequencial_romaneio_viagem = 0;
    int v_sequencial_romaneio_selecionado = 0;
    int v_sequencial_viagem_selecionada = 0;
    int V_QtdeReentradaSelecionado = 0;
    QString FSQLPlugBoleto;

    // Helpers of the document operations.
    U_ControleTipoDocumento::TAbaDocumento abaAtiva() const;
    bool abaCTeAtiva() const;
    bool abaNFSeAtiva() const;
    bool abaMDFeAtiva() const;
    // The first of the tab datasets that has rows (the imported document only for the invoice
    // list); null when every one is empty.
    virtual plat::db::DataSet* datasetPrincipal();
    void habilitarBotoes(bool habilitar, bool extras);
    // Whether the operation asked a button to be enabled (an unavailable button stays disabled).
    static bool habilitacaoPedida(const QWidget* botao);
    void exibirFalhaComunicacao(bool visivel, const QString& texto);
    // A status reply announcing the certificate's expiry ("CERTIFICADO VENCIDO EM" in any case)
    // shows the failure panel with "Atenção! " and the 43 characters from there (true); any
    // other text hides the panel (false).
    bool verificarCertificadoVencido(const QString& texto);
    // The certificate banner for an expiry date ("dd/mm/yyyy", optionally with the time): the
    // days left by the database; below diasNotificacao, on the day and after it a warning, and
    // the date in red.
    void exibirAvisoCertificado(const QString& vencimento, int diasNotificacao);
    // An MDF-e's company and model ("58" when empty); false, company 0 and no model when it
    // does not exist.
    static bool dadosMDFe(int idMdfe, int& codigoEmpresa, QString& modelo);
    // The technical notes in force: the date a note applies from (KALVO_PDV.DATAVIGENCIANOTATECNICA;
    // for an MDF-e by its company, model and the environment label, 01/01/2021 for an unknown
    // MDF-e), in force when after 01/01/2021 and not after the server's date.
    // `conexao`: the connection it is read on (none: the shared session).
    static plat::DateTime dataVigenciaNotaTecnica(const QString& nota, const QString& modelo, const QString& ambiente,
                                                  double versao, int codigoEmpresa, plat::db::Database* conexao = nullptr);
    plat::DateTime dataVigenciaNotaTecnicaMDFe(const QString& nota, double versao, int idMdfe);
    bool notaTecnicaVigente(const QString& nota, double versao, int idMdfe);
    bool notaTecnica2021001Vigente(int idMdfe);
    void carregarMotivosContingencia(const QString& motivos);
    void carregarImpressorasEdoc(const QString& lista, const QString& salva);
    QString impressoraEdocSelecionada() const;
    // A line of the progress log, bold unless black (BGR colour).
    void escreverLog(const QString& texto, unsigned corBgr);
    // The company of the main dataset (0 when none).
    int codigoEmpresaPrincipal();
    // What a Manager client of this screen is told: the active tab, the company, the log and the
    // error and warning boxes.
    U_ClienteManager::TTelaManager telaManager();
    // The trip tab's list re-opened for the shipping list whose trip it shows (when one is);
    // whether it has rows.
    bool reabrirViagemRomaneio();

    // The invoice list opened the screen on an imported incoming document (its preview, print
    // and export are the imported document's actions).
    bool modoDocumentoImportado();
    // The mark buttons on the active tab's grid (purchase order, shipment, trip, CT-e; any other
    // tab: nothing): select all and none reopen the list first; invert keeps it open.
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    // The dataset rows of a grid in the order it shows them (grouped rows expanded).
    static std::vector<int> linhasExibidas(plat::ui::grid::DataGrid& grade);
    // The ids of the grid's marked rows under the IN-list key, in display order; their number.
    int inserirMarcadosGrade(plat::ui::grid::DataGrid& grade, int chave, const char* campoId);
    // The selections of the grids under key 1 (the shipment's also counts the marked re-deliveries).
    void selecionarOrdemCompra();
    void selecionarRomaneio();
    void selecionarCTeAvulso();
    void selecionarCTeViagem();

    // Tabs and look-ups. The component back-end sets its tabs up its own way.
    virtual void configurarAbaAtiva();
    void verificarViagemRomaneio(int sequencialRomaneio);
    void verificarMDFeRomaneioViagem(int sequencialRomaneio, int idViagem);
    void habilitaEdoc_Nfe_Cte(int sequencialRomaneio);
    void habilitaEdocViagem(int sequencialRomaneio, int idViagem);
    void atualizarBotoesCTe(bool gradeViagem);

    // Printing preferences.
    void carregarPreferenciasUsuario();
    void CheckUtilizaImpressaoEdocClick();
    void gravarPreferenciasUsuario();

    // Invoicing-date and purchase-order checks.
    void verificarDataFaturamento();
    void validarDataFaturamento(const QString& dataFaturamento, const QString& dataMovimento, int codigoEmpresa);
    bool existeGuiaRecolhimentoICMS(int idOrdemCompra, int codigoEmpresa);
    bool apuracaoAbateFechada(int idOrdemCompra);
    bool mdfeAtivoDocumento(int idCte, int idNotaFiscal);

    // The mode combo (the mode change belongs to the back-end).
    void comboModoChange(int escolhido);
    void comboModoCloseUp(int escolhido);
    // Marks an entry of the mode combo disabled (only while FS-DA is not permitted, once per fill).
    void marcarModoDesabilitado(int posicao, bool marcar);
    bool modoDesabilitado(int posicao) const;

    // IImplementsEdoc
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override;
    void gerenciarViagem() override;
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    U_ControleTipoDocumento::TNFe gerenciarNFe(int id_nota_fiscal) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    plat::db::DataSet* selecionarNFe() override;
    plat::db::DataSet* selecionarCTe() override;

    // ITelaEDoc
    plat::db::DataSet* NFeSelecionada() override;
    plat::db::DataSet* ParametrosVendas() override;
    bool abaRomaneioVisivel() const override;
    void dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                           int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota) override;
    void exibirLog(const QString& texto, unsigned cor) override { escreverLog(texto, cor); }
    void resolverNFeFacade(plat::db::DataSet& Q_Notas) override;

    // The NF-e steps both back-ends share: the send ("E") and resolve ("R") selection check, the
    // invoice's situation writers (each its own commit), the emission form with the chosen
    // contingency reason, a document's result line, and the selection marked again in the list.
    virtual U_ControleTipoDocumento::TFormaEmissao obterFormaEmissaoNFe() const = 0;
    QString obterMotivoContingencia() const;
    bool verificaSelecaoEnvioNFe(const QString& operacao);
    void setarNFeProcessamento(double id_nota);
    void setarNFeDigitacao(double id_nota);
    void setarNFeDenegada(double id_nota);
    void setarFormaEmissaoNFe(double id_nota, int forma);
    void exibirRetornoDocumento(const U_ControleTipoDocumento::TRetornoManager& retorno, const QString& prefixo);
    void restaurarSelecaoNFe(plat::db::DataSet& selecao);

    // NFS-e through the e-document manager server, shared by both back-ends (C_eDoc_NFSe.cpp):
    // the tab's selection, the batch send of RPS texts with the reading of each reply line (an
    // RPS the server already holds is consulted by number and series; any other line goes
    // through the key dialog, the resolve and the consult by handle), the consults, the resolve,
    // the discard, the e-mail and the tab's status display. Where the back-ends differ they
    // answer the hooks below.
    plat::db::DataSet* selecionarNFSe();
    void enviarNFSeFacade(plat::db::DataSet& selecao);
    void enviarLoteNFSe(plat::db::DataSet& selecao);
    void consultarStatusNFSe();
    // A reply line read by the NFS-e consult's own field list (integration id as the key).
    U_ControleTipoDocumento::TRetornoManager lerRetornoNFSe(const QString& linha);
    void aplicarRetornoNFSe(const U_ControleTipoDocumento::TRetornoManager& retorno);
    // The consults; every value of Filtro is URL-encoded (the "+and+" joiners are the server's).
    QString consultarNFSePorHandle(const QString& handle);
    QString consultarNFSePorIntegracao(double id_nota);
    QString consultarNFSePorRPS(const QString& cnpj, const QString& numero, const QString& serie);
    // The consult by number and series of a reply line saying the RPS already exists.
    QString consultarNFSeExistente(const QString& linha);
    static bool nfseEncontrada(const QString& retorno);
    QString buscarHandleNFSe(double id_nota);
    void descartarNFSe(double id_nota);
    void resolverNFSeFacade(plat::db::DataSet& selecao);
    void resolverNFSe(plat::db::DataSet& selecao);
    void gerenciaReenvioemailsNFSe(plat::db::DataSet& selecao);
    bool verificaSelecaoReenviarEmailNFSe(plat::db::DataSet& selecao);
    void gerenciaEnvioemailsNFSe(plat::db::DataSet& selecao);
    void enviarEmailNFSe(double id_nota, const QString& nome_dest, const QString& numero, double id_entidade_dest,
                         int codigo_empresa = 0);
    // The NFS-e key dialog of a reply line (unavailable: logged).
    void informarChaveNFSe(const QString& numero);
    // POST of field lines as one URL-encoded text.
    QString postarCampos(const QString& caminho, const QStringList& campos);
    // The back-end's client of the e-document manager server and its check of a reply.
    virtual U_ClienteManager::TClienteManager& manager() = 0;
    virtual void validaException(const QString& retorno) const = 0;

protected:
    // The NFS-e hooks: the session of the company's manager parameters before an operation;
    // the status display before a send or resolve (the Manager back-end's); the company's CNPJ
    // digits and city; the builder's context; the numbering refresh after an RPS; the
    // authorised and cancelled writers; the "FA" addresses of the addressee; the colour of the
    // resolve's "not found" line.
    virtual void prepararSessaoNFSe() {}
    virtual bool statusAntesOperacaoNFSe() const { return false; }
    virtual QString cnpjNFSe() = 0;
    virtual QString cidadeNFSe() = 0;
    virtual U_eDoc_TX2NFe::TContextoTX2NFe contextoTX2NFSe() = 0;
    virtual void atualizarNumeracaoNFSe(plat::db::DataSet& selecao) = 0;
    virtual void gravarNFSeAutorizada(const U_ControleTipoDocumento::TRetornoManager& retorno) = 0;
    virtual void gravarNFSeCancelada(const U_ControleTipoDocumento::TRetornoManager& retorno) = 0;
    virtual QStringList emailsNFSe(double id_entidade, int codigo_empresa) = 0;
    virtual unsigned corNFSeNaoLocalizada() const { return U_ClienteManager::clRed; }
    // Before the NFS-e preview's downloads (the Manager back-end sends its DANFE option).
    virtual void antesVisualizarNFSe() {}

public:
    // The CT-e steps both back-ends share: the situation writers (each its own committed block;
    // a failure raises its text, a carriage return and the database's message), a CT-e's result
    // line (green for an authorised or cancelled one and one in FS-DA processing, red for P, D, G)
    // and the selection marked again (sel 1) in the main list (a failure is logged in black).
    void setarSituacaoCTeProcessamento(double id_cte);
    void setarSituacaoCTeAutorizado(const U_ControleTipoDocumento::TRetornoManager& retorno);
    void setarSituacaoCTeDenegado(double id_cte);
    void setarSituacaoCTeDigitacao(double id_cte);
    void exibirRetornoCTe(const U_ControleTipoDocumento::TRetornoManager& retorno);
    void restaurarSelecaoCTe(plat::db::DataSet& selecao);
    // The MDF-e steps both back-ends share: the emission form of the mode box (its second entry
    // 2 "CONTINGENCIA", else 1 "NORMAL", with the chosen reason); the send ("E") and resolve ("R")
    // selection check (every failure warned, false when any: none selected, one not in D or P,
    // contingency without a reason); the check of the first selected manifest's shipment
    // invoices before a send (false with its warning when one is not authorised, cancelled or in
    // contingency); the situation writers (each its own committed block; a failure raises its
    // text, a carriage return and the database's message; the denied and cancelled ones inside
    // the replication bracket); a manifest's result line and the selection marked again (sel 1)
    // in the main list after the session's open transaction is rolled back.
    U_ControleTipoDocumento::TFormaEmissao obterFormaEmissaoMDFe() const;
    bool verificaSelecaoEnvioMDFe(plat::db::DataSet* selecao, const QString& operacao);
    bool notasRomaneioMDFeLiberadas(plat::db::DataSet& selecao);
    void restaurarSelecaoMDFe(plat::db::DataSet& selecao);
    void setarMDFeAutorizada(const U_ControleTipoDocumento::TRetornoManager& retorno);
    void setarMDFeEncerrada(const U_ControleTipoDocumento::TRetornoManager& retorno);
    void setarSituacaoMDFeDigitacao(double id_mdfe);
    // `falha` empty: the database's message alone; `commitDepois`: one more commit after the bracket.
    void gravarMDFeDenegado(double id_mdfe, const QString& falha, bool commitDepois);
    // `manterXmlGravado`: an empty XML keeps the one stored.
    void gravarMDFeCancelado(double id_mdfe, const QString& xml, const QString& dataCancelamento, bool manterXmlGravado);
    void exibirRetornoMDFe(const U_ControleTipoDocumento::TRetornoManager& retorno);
    // One update of a manifest (:id_mdfe bound) committed in its own block, failing as the writers.
    static void executarUpdateMDFe(const char* update, double id_mdfe,
                                   const std::function<void(plat::db::Query&)>& parametros, const QString& falha);
    // The documents whose invoicing is undone: at least one, each in typing (a note invoiced by
    // its order, a CT-e of another issuer and a re-delivery excepted); a warning and a silent
    // abort otherwise, named by the tab (MDF-e, CT-e or trip, notes).
    void verificaSelecaoFaturamento(plat::db::DataSet& documentos);
    // The CT-e selection before a send ("E") or a resolve ("R"): every failure warned, false when
    // any: none selected, one not closed or not in D ("E") or P ("R"), an NF-e of the shipment's
    // trip order not authorised (a trip order without NF-e counts as not authorised when asked),
    // FS-DA without a reason.
    bool validarSelecaoEnvioCTe(const QString& operacao, const U_ControleTipoDocumento::TFormaEmissao& forma,
                                bool semNotaNaoAutorizada);
    // The undo of a CT-e's invoicing through the CT-e package: by the shipment when its trip CT-e
    // are listed, else by the trip (its own commit; database errors propagate).
    void desfazerFaturamentoCTe(double id_viagem, double id_cte);
    // One anonymous block of a CT-e; an empty text raises the database's message alone.
    static void executarBlocoCTe(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros,
                                 const QString& falha);
    // The card sales of the selection at the checkout service: the payment check before a send
    // and the capture after it (and on a resolve).
    void consultarPagamentosCartao();
    void capturarVendasCartao();

    // The CT-e steps both back-ends share: the cancellation selection check (the mode read by the
    // back-end's NF-e mode), the selection marked again in the list, and the cargo-insurance
    // endorsement after a send, resolve or cancellation: the selection, then the cancelled CT-e
    // whose endorsement cancellation is still pending at an insurer that retries, each
    // insurer's answer written to the CT-e's insurance rows, the trip order's and the MDF-e's.
    void verificaSelecaoCancelamentoCTe(plat::db::DataSet& selecao);
    // "Cancela" on the CT-e and trip tabs: the check, the question, the back-end's run of the
    // selection (gerenciaCancelamentoCTe) and the endorsement after it, also after a failed run.
    void btnCancelaCTe();
    // One CT-e's checks before its cancellation, each with its warning (the CT-e is then skipped):
    // authorized, on no MDF-e in use, no receivable title paid.
    bool podeCancelarCTe(const QString& situacao, double id_cte);
    static bool tituloReceberBaixadoCTe(double id_cte);
    virtual void gerenciaCancelamentoCTe(plat::db::DataSet& selecao) = 0;
    // Before a confirmed cancellation: the company's sales parameters read again, the log cleared,
    // the dialog's answer reset and the buttons held.
    void prepararCancelamento();
    void marcarCTe(const std::vector<double>& ids);   // exactly these CT-e ticked in the list
    void averbarCTeSelecionados(plat::db::DataSet& selecao, bool consultarStatus);
    void averbarListaCTe(plat::db::DataSet& lista);
    void gravarRetornoAverbacao(const fiscal_dialogs::api::TXMLAverbacao& retorno, bool cancelando, double id_cte);
    plat::db::DataSet* selecionarCTeAverbacaoPendente();
    // The endorsement run after a send, resolve or cancellation (none until the back-end sets it).
    std::function<void(plat::db::DataSet& selecao)> averbarSeguroCTe;
    // The CT-e service status the endorsement may ask before it runs.
    virtual void consultarStatusServicoCTe() {}

    // Freight letters of the selected CT-e (printer or preview) with their print log, the reprint
    // question and the letters' incoming invoices; the fuelling orders of the selected CT-e's
    // trips; the conference prints of the CT-e without an authorized DACTE (key 5 electronic, key
    // 25 manual). Both back-ends print them; the CT-e documents dialog calls the first two.
    // Queries and reports in C_eDoc_CartaFrete.cpp and C_eDoc_Abastecimento.cpp.
    void imprimeCartaFrete(bool p_imprimir) override;
    void reimprimirCartaFrete(bool p_imprimir);
    void imprimirCartaFreteImpressa(bool p_imprimir);
    void registrarImpressaoCartaFrete(double letter);
    void geraNotaEntradaCartaFrete();
    void previewAbastecimentoViagem(bool p_imprimir) override;
    void imprimirConferenciaCTe(bool manual);
    void reiniciarContadorConferencia();   // once per preview: the two reports count on
    struct TCartaFrete;
    TCartaFrete& cartaFrete();

    // The delivery receipts of the selected outgoing invoices (pieces of `linhas` item lines, page
    // x/y of the invoice, titles, totals on the last piece, the slaughter traceability on pages of
    // its own) and the list of their stubs to be signed, from the receipt-options dialog. Invoices
    // the check refuses are left out and named in a warning after the others printed. Queries
    // and reports in C_eDoc_Comprovantes.cpp.
    void btnComprovanteClick();
    void imprimeComprovante(int linhas, bool Visualiza);
    void imprimirRelacaoCanhotos(bool Visualiza);
    // The invoice's order category makes documents without fiscal validity (1; 0 otherwise).
    static int geraDocSemValidadeFiscal(double idNota);
    struct TComprovantes;
    TComprovantes& comprovantes();

    // The screen's papers after invoicing (customer-return voucher, pending-stubs list, pallet
    // voucher) and conference reports of the NF-e and NFS-e not yet authorized, each with the
    // company logo loaded on its first print in the screen's life (C_eDoc_Relatorios.h).
    struct TDocumentosNota;
    TDocumentosNota& documentosNota();
    struct TConferencia;
    TConferencia& conferencia();
    // The conference report of the invoices under IN-list key 5 after a preview of the selection
    // (refused for a cancelled last invoice without the cancelled stamp; nothing when key 5 is
    // empty): Relatorio with its titles, or the NFS-e's RelatorioNFSe.
    void visualizarConferencia(plat::db::DataSet& selecao, bool nfse);
    // The NFS-e preview: the authorized NFS-e and those in contingency downloaded from the
    // manager server and merged into one PDF, the others in the conference report.
    void visualizarNFSe();
    // The previews' downloads: a selected row neither authorized nor in contingency goes under
    // IN-list key 5 (the conference report), any other is fetched by `baixar` (the file's path);
    // a failed download ends the downloads. What came is merged into "Danfe" + date-time +
    // ".pdf" and opened, after the green line `aviso` when there is one.
    void baixarPdfsSelecao(plat::db::DataSet& selecao, const QString& aviso,
                           const std::function<QString(plat::db::DataSet&)>& baixar);
    // A download address the manager server answered (http or https only) saved to the file.
    void baixarArquivo(const QString& endereco, const QString& arquivo);

    // Bank slips after invoicing: the route by the slip account's remittance type (the bank-slip
    // screen for "SM", the registration service for "PM", "PA", "PG"), the generation and
    // e-mail through the bank-slip screen, the checks before it and the registration path.
    plat::db::Query* Q_Documentos_Financeiros;
    plat::db::Query* Q_NotasPlugBoleto;
    plat::db::Query* Q_NotaSaidaPlugBoleto;
    plat::db::Query* qParametrosPlugBoleto;   // "Q_ParametrosPlugBoleto": the slip data
    plat::db::Query* qObsBancos;              // "Q_Obs_Bancos"
    plat::db::Query* qSolicitaPlugBoleto;     // "Q_SolicitaPlugBoleto"
    void processarBoletosFaturamento(plat::db::DataSet& notas);
    void gerarEnviarBoletos(plat::db::DataSet& notas, bank_slips::TOperacaoBoleto operacao);
    QString obterTipoRemessa();
    bool verificarContasBoleto();
    static bool devolucaoEntradaGeraBoleto(int codigoEmpresa);
    static bool titulosReceberBaixados();
    void incluirBoletosPlugBoleto();
    void imprimirBoletosRegistrados();
    void gerarNossoNumero(double sequencialTitulo);
    void reabrirNotasPlugBoleto();
    void restaurarSQLPlugBoleto();
    void fecharConsultasPlugBoleto();
    // The screen as the slip run sees it.
    U_ControleTipoDocumento::ITelaEDocBoletos& telaBoletos() { return telaBoletos_; }

    // After invoicing, shared by both back-ends: the supplier-payment package (pre-authorization
    // before the send, which stops it on a failure; billing and slip request after it, each note
    // on its own; the withdrawal of a cancelled note, which raises), the trip XML send and cancel
    // per shipment, the traceability export per distinct shipment and the withdrawal of a
    // shipment's reclassification at the webhook service. Each step logs its own lines; a
    // service missing from this installation is logged in red and counts as a failed call.
    void revalidarPreAutorizacoesSupplierPay();
    void enviarFaturamentoSupplierPay();
    void solicitarBoletosSupplierPay();
    void cancelarFaturamentoSupplierPay(double idNotaFiscal);
    // After an NF-e resolve, the retry of what failed after the authorization: the billing, the
    // slip request and the card capture, then the withdrawal of each resolved note found
    // cancelled. Errors propagate (the resolve logs them in red).
    void servicosAposResolverNFe(const QList<double>& resolvidas);
    void enviarXMLViagemMonitoramento();
    void cancelarXMLViagemMonitoramento();
    void BtnMonitoramentoClick();
    void enviarRomaneiosSafeTrace();
    void enviarReclassificacaoWebhook(const QString& idReclassificacao, const QString& operacao);
    // The shipment's orders have batch items (their reclassification was sent to the webhook).
    static bool romaneioPossuiReclassificacao(double romaneio);
    // Deletes the retained ICMS-ST control of an outgoing note (no commit: the caller's).
    static void excluirControleICMSSTRetido(double notaSaida);
    // The carrier's e-mail of the shipments of the selection's authorized invoices, in groups of
    // at most 10 invoices of one shipment, one notification per carrier address.
    void EnviarEmailTransportadora(plat::db::DataSet& notas);
    // The commitment term of the shipments of the notes marked in the shipment grid, printed once
    // from the document model with their numbers one per line (shown first, or printed straight
    // to the printer); nothing when none is marked.
    void imprimirTermoCompromisso(const plat::Variant& documento, bool visualizar);

    // The MDF-e follow-ups both back-ends share (C_eDoc_MDFeEventos.cpp). The selection checks,
    // from the selection's current row, end in a silent abort after their warning: the
    // cancellation (authorised or closed), the XML export (authorised or cancelled), the
    // observations (in typing only, from the first row).
    void verificaSelecaoCancelamentoMDFe(plat::db::DataSet& selecao);
    void verificaSelecaoExportaXMLMDFe(plat::db::DataSet& selecao);
    void verificaSelecaoObservacaoMDFe(plat::db::DataSet& selecao);
    // "Cancela" on the MDF-e tab: the check, the question, the preparation and the back-end's
    // run over the selection; a failure ticks the selection again and is written in red.
    void btnCancelaMDFe();
    virtual void gerenciaCancelamentoMDFe(plat::db::DataSet& selecao) = 0;
    // "Encerra" on the MDF-e tab (any other tab: nothing): the question, the log cleared, the
    // buttons held around the back-end's run over the selection; a failure ticks the selection
    // again and is written in red.
    void btnEncerraClick() { encerrarFacade(); }
    void encerrarFacade();
    virtual void gerenciaEncerramentoMDFe(plat::db::DataSet& selecao) = 0;
    // One authorised MDF-e closed: the back-end's event inside a transaction (its reply checked
    // only for "EXCEPTION"), committed, then the consult that follows it records E when it says
    // so, and its result line. A failure shows the error box, rolls back and raises again.
    void encerrarMDFe(double id_mdfe);
    virtual void enviarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) = 0;
    virtual U_ControleTipoDocumento::TRetornoManager consultarEncerramentoMDFe(plat::db::Query& Q_EncerramentoMDFe) = 0;
    // "Inserir Condutor": the driver chosen among the employees of the drivers' function, then
    // posted to the e-document manager server for each selected authorised MDF-e in turn (the
    // loop stops at the first one that is not) and recorded among its drivers, each MDF-e in
    // its own transaction; a failure shows an error box, rolls back and ends the loop.
    void btnInserirCondutorClick();
    void incluirCondutorMDFe();
    // The chosen driver's employee code; null when none was chosen.
    plat::Variant pesquisarCondutor();
    void gravarCondutorMDFe(plat::db::DataSet& condutor, double id_mdfe);
    // The manager client of the driver request, its session set for the screen's company; the
    // search's default field; whether a failed request shows an error box before it raises.
    virtual U_ClienteManager::TClienteManager& managerCondutorMDFe() = 0;
    virtual int campoPadraoPesquisaCondutor() const { return 2; }
    virtual bool dialogoFalhaCondutor() const { return false; }
    // The DAMDFE preview of the ticked MDF-e: those in typing in normal mode skipped and named
    // in a warning, the others' PDFs (the back-end's export into the temporary folder; an empty
    // name: not obtained) merged into "MDFe" + ddmmyyyyhhmmss + ".pdf" and opened; nothing is
    // merged when no file was obtained.
    void previewMDFe();
    virtual QString exportarDamdfeTemporario(plat::db::DataSet& selecao, const QString& pasta) = 0;
    // The shipping lists under key 14 whose company monitors trips with the provider screen
    // ("T", "A"), each without pending invoices and with its monitoring status still "P" (or the
    // number 0; another text is skipped), handed to the trip-monitoring screen; each outcome
    // logged, a failure in red and the next list follows.
    void integrarMonitoramentoViagem();
    // The event data of an MDF-e: "Q_CancelamentoMDFe" (justification, cancellation date, the
    // state's time zone FUSO, the authorisation protocol) or "Q_EncerramentoMDFe" (closing date,
    // protocol, closing state and municipality, FUSO_HORARIO), both with the situation as
    // SITUACAO and SITUACAO_MDFE, the key, the issuer's CNPJ and the event time.
    static void abrirCancelamentoMDFe(plat::db::Query& q, double id_mdfe);
    static void abrirEncerramentoMDFe(plat::db::Query& q, double id_mdfe);
    // The invoicing addresses (EMAIL, kind "FA") of an MDF-e's parties (parameter id_mdfe).
    static QStringList sqlEmailsMDFe();
    // Ends the action silently after its warning when a selected MDF-e, from the selection's
    // current row, fails the test of its situation (their numbers between the two texts) or when
    // none is selected.
    static void exigirSelecaoMDFe(plat::db::DataSet& selecao, const std::function<bool(const QString&)>& aceita,
                                  const QString& antes, const QString& depois);

    // The expedition layout file of the invoices whose customer asked for it, queued as an
    // attachment for each of the customer's invoicing addresses.
    void enviarLayoutExpedicaoEmail(plat::db::DataSet& notas);
    void enviarArquivoExpedicaoEmail(plat::db::DataSet& campos, const QString& numeroDocumento, double empresa,
                                     const QString& nomeDestinatario, double layout, double idNota, double entidade);
    void gerarArquivoLayoutExpedicao(plat::db::DataSet& dados, const QString& formato, double layout, const QString& caminho);
    void gerarNotificacaoArquivoExpedicao(const QString& caminho, const QString& email, double empresa,
                                          const QString& numeroDocumento, const QString& chave);
    static QString formatoLayoutArquivo(double layout);
    static QString formatarNumeroMascara(const QString& mascara, const plat::Variant& valor);
    static QString formatarDataMascara(const QString& valor, const QString& mascara);
    static QString completarDireita(const QString& mascara, const QString& valor);
    int FcontrolaExibicaoMSGExpedicao = 0;   // 1 while the last invoice handled gave its file
    bool vExisteAutoTexto = false;           // the company's template was found by the last notification

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);

protected:
    // The database's cancellation of an invoice with the cancellation dialog's answers: the
    // reception and destination order come from the selected row when the dialog cancelled
    // several documents with reader items, else the dialog's own; none when neither has one.
    void cancelarNFeNoBanco(double id_nota, const plat::DateTime& data_cancelamento, const QString& justificativa,
                            bool variosComLeitor);
    // Back-end steps. The company's manager parameters (a null cnpj: the company's own).
    virtual void setarParametrosEDoc(const plat::Variant& cnpj) { (void)cnpj; }
    virtual void VerificaVencimentoCertificado(const QString& tipo) { (void)tipo; }
    // The company's e-document parameters opened for the company.
    virtual void abrirParametros(int codigoEmpresa) { (void)codigoEmpresa; }
    // The mode lists of the combo and the Manager's current mode.
    virtual void carregarModosNFe();
    virtual void carregarModosCTe();
    virtual void carregarModosMDFe();
    virtual void carregarModosNFSe();
    virtual void carregarModoManager() {}
    virtual void consultarStatusCTe() {}
    virtual void consultarStatusMDFe() {}
    virtual void alterarModoSelecionado() {}
    // Step 5 of the show: EPEC control, the current mode and its indicators.
    virtual void prepararModosAoMostrar() {}
    // Right before an entry point shows the screen (the component back-end's modes and status).
    virtual void prepararComponentesAoGerenciar() {}
    virtual void TimerStandByTimer() {}
    virtual void btnAtualizaStatusClick() {}
    virtual void btnContingenciaClick() {}
    // The EPEC list of documents still to be authorised, shown modally for this screen to resolve
    // them; only while the NF-e emission mode is normal.
    void abrirContingenciaEPEC();
    virtual bool modoNormal() { return true; }
    // Hide (the Manager screen) or free (the component screen) when closed.
    virtual plat::ui::CloseAction acaoAoFechar() const = 0;
    // The print label's text and its column's left edge (the component screen places the
    // column; the Manager's panel lays it out itself).
    virtual void posicionarImpressao(const char* rotulo, int esquerda);
    // Where the back-ends' slip runs differ: whether a return note follows the materials
    // parameter (the bank-slip screen previews it), and the pause after the registration.
    virtual bool boletosSeguemDevolucao() const { return true; }
    virtual void aguardarRegistroBoletos(int ms);
    // The attachments of one carrier notification for the group's access keys, inside its
    // transaction (the Manager back-end queues none).
    virtual void anexarNotasTransportadora(double idNotificacao, const QStringList& chaves, plat::db::DataSet& notas)
    {
        (void)idNotificacao, (void)chaves, (void)notas;
    }

    // Where the back-ends' receipts differ: the situations that print in normal mode (the Manager
    // screen: authorised and cancelled), and the stub list's query and report.
    virtual bool situacaoImprimeComprovante(const QString& situacao) const;
    virtual plat::db::Query& consultaCanhotos();
    virtual plat::report::Report& relatorioCanhotos();

    // The FS-DA permission of a company (KALVO_VEN.PARAMETROS, 1 when Null; no row: none).
    static bool permiteContingenciaFSDA(int codigoEmpresa);
    // The company's e-document parameter text (KALVO_NFE.PARAMETROS), empty when none.
    static QString parametroEDoc(const char* coluna, int codigoEmpresa);

private:
    static QString formatoCampoExpedicao(double layout, int valor);
    QString valorCampoExpedicao(plat::db::DataSet& dados, int coluna, double layout, char regra, QChar separador);
    void gerarArquivoJsonCsvExpedicao(plat::db::DataSet& dados, const QString& formato, double layout, const QString& caminho);
    QString posicaoCampoExpedicao_;   // position and name of the column being written
    // The dataset, grid and id column the mark buttons act on (none on the other tabs).
    struct GradeMarcacao {
        plat::db::DataSet* ds = nullptr;
        plat::ui::grid::DataGrid* grade = nullptr;
        QString campoId;
    };
    GradeMarcacao gradeMarcacao();
    void marcarTodos(int valor);
    void ligarMarcacao();
    void montarBoletos();
    TTelaEDocBoletos telaBoletos_{*this};
    void montarTela();
    void montarAbas();
    void montarPaineis();
    void ligarEventos();
    void mostrarSomente(std::initializer_list<plat::ui::TabSheet*> abas);
    // The one transport tab (trip or CT-e) with the CT-e buttons and the DACTE label.
    void mostrarAbaTransporte(plat::ui::TabSheet* aba);
    void reabrir(plat::db::Query& q);
    void abrirParametrosVendas(int codigoEmpresa);
    void configuracaoManager(const QString& tipo, const plat::Variant& cnpj);
    bool verificarEmissorNFe(bool comCertificado);
    void aoMarcarSelecao(plat::db::DataSet& ds, bool gradeViagem);

    int idEntidadeUsuario_ = 0;
    std::unique_ptr<plat::db::Query> Q_CtePendenteAverbacaoSeguro_;
    std::unique_ptr<TCartaFrete, void (*)(TCartaFrete*)> cartaFrete_{nullptr, nullptr};
    std::unique_ptr<TComprovantes, void (*)(TComprovantes*)> comprovantes_{nullptr, nullptr};
    std::unique_ptr<TDocumentosNota, void (*)(TDocumentosNota*)> documentosNota_{nullptr, nullptr};
    std::unique_ptr<TConferencia, void (*)(TConferencia*)> conferencia_{nullptr, nullptr};
    int logoAbastecimento_ = 0;   // the logo of the fuelling orders was loaded
    // The trip-monitoring screens made for the shipping lists, kept while this screen lives.
    std::vector<std::unique_ptr<trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens>> telasMonitoramento_;
};

} // namespace C_eDoc
