#pragma once
// The payable-title detail: the record editor of one payable title. It edits the current row of
// the payable-title list's dataset ("F_Titulo_Pagar.DS_TituloPagar"), locks its controls by
// editing mode, origin, approval state and company parameters, keeps the origin radio group,
// the header and document fields with their searches and checks, the payee tab and the
// read-only tabs of the title's invoices, advances, cancelled electronic payments and approvals.
#include <QString>
#include <QStringList>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui {
class Button; class DbComboBox; class DbEdit; class DbMemo; class DbRadioGroup; class DbText; class GroupBox;
class Label; class PageControl; class Panel; class TabSheet; class ToolButton;
}
namespace plat::ui::grid { class DataGrid; }
namespace U_Titulo_Pagar_Detalhe_Valores { class TValoresTitulo; }
namespace U_Titulo_Pagar_Detalhe_Custo { class TDistribuicaoTitulo; }
namespace U_Titulo_Pagar_Detalhe_Instrucoes { class TInstrucoesTitulo; }

namespace U_Titulo_Pagar_Detalhe {

// The title number as stored: the marks "$", "@", "^", "`", "~", "ª", "´", "º" become "." and
// the accented vowels (grave, acute, circumflex, tilde, diaeresis) their plain letter; every
// other character (the cedilla and "Ñ" included) stays as typed.
QString NormalizaNumeroTitulo(const QString& texto);

// The origin items in the order of the radio group, with "Acadêmico" only when the company
// works with the academic system.
struct ItemOrigem {
    QString caption;
    QString letra;
};
QList<ItemOrigem> ItensOrigem(bool academico);

class TF_Titulo_Pagar_Detalhe : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe(QWidget* owner = nullptr,
                                     const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe"));
    ~TF_Titulo_Pagar_Detalhe() override;

    // Screen state set by the opener and read by the set-up, the close and the installments.
    bool AtivaOuDesativa = true;
    bool AdiantamentoFornecedorDetalhe = false;
    int oldOrigem = -1;
    int gerou_parcela = 0;
    bool altera_distribuicao = false;
    int plano_contas_unificado = 0;
    // The list is the system's own screen (its single-expense origin rule and the edit lock of
    // the showing list apply). This library never shows the list as its screen: the demo host's
    // opening of it edits titles as the invoice detail's uses do.
    bool ListaComoTela = false;

    // Header
    plat::ui::Panel* Panel1;
    plat::ui::DbText* DBText1;
    plat::ui::DbEdit* DBEdit13;
    plat::ui::ToolButton* B_Local;
    plat::ui::DbText* lblRazaoLocal;
    plat::ui::DbEdit* DBEdit20;
    plat::ui::ToolButton* b_Empresa;
    plat::ui::DbText* lblRazaoEmpresa;
    plat::ui::DbEdit* DBEdit15;
    plat::ui::ToolButton* B_Especie;
    plat::ui::DbText* lblDescricaoEspecie;
    plat::ui::DbEdit* DBEdit1;
    plat::ui::DbEdit* DBEdit2;
    plat::ui::ToolButton* b_Fornecedor;
    plat::ui::DbText* lblRazaoFornecedor;
    plat::ui::DbText* lblCgcFornecedor;
    plat::ui::Label* Label40;
    plat::ui::DbEdit* DBEdit18;
    plat::ui::ToolButton* B_Contrato;
    plat::ui::Label* lblDocumento;
    plat::ui::DbEdit* dbdtDocumento;
    plat::ui::ToolButton* b_Matricula;
    plat::ui::Label* Label32;
    plat::ui::DbRadioGroup* RG_Origem;
    QWidget* ToolButton1;   // the divider before the installments button
    plat::ui::ToolButton* b_parcela;

    plat::ui::PageControl* PageControl1;
    // "Documento"
    plat::ui::TabSheet* TabSheet1;
    plat::ui::Label* Label6;
    plat::ui::DbEdit* DBDateEdit1;
    plat::ui::DbEdit* DBDateEdit2;
    plat::ui::DbEdit* DBDateEdit3;
    plat::ui::DbEdit* DBEdit4;
    plat::ui::ToolButton* b_indice;
    plat::ui::DbText* lblDescricaoIndice;
    plat::ui::DbEdit* DBEdit7;
    plat::ui::DbEdit* dbMultaPerc;
    plat::ui::DbEdit* DBEdit8;
    plat::ui::DbEdit* dbMoraPerc;
    plat::ui::DbEdit* DBEdit9;
    plat::ui::DbEdit* DBEdit12;
    plat::ui::DbEdit* dbEdtTaxaBoleto;
    plat::ui::DbEdit* AdrockDBCalcEdit4;
    plat::ui::DbComboBox* DBComboBox1;
    plat::ui::DbEdit* DBDateEdit4;
    plat::ui::DbEdit* DBEdit16;
    plat::ui::DbEdit* DBEdit10;
    plat::ui::ToolButton* b_Banco;
    plat::ui::DbText* lblNomeBanco;
    plat::ui::DbEdit* DBEdit11;
    plat::ui::DbEdit* DBEdit14;
    plat::ui::DbText* DBText26;
    plat::ui::DbText* DBText7;
    plat::ui::Label* Label45;
    plat::ui::DbText* DBText28;
    plat::ui::Panel* pnlFechamentoCambio;
    plat::ui::DbEdit* cxDBDateEdit1;
    plat::ui::DbEdit* DBEdit3;
    plat::ui::PageControl* pcObservacao;
    plat::ui::TabSheet* tsObservacao;
    plat::ui::TabSheet* tsObservacaoPagEletronico;
    plat::ui::DbMemo* edmObservacao;
    plat::ui::DbMemo* edmObservacaoPagEletronico;
    plat::ui::GroupBox* gbUsuarios;
    plat::ui::Panel* pnlOrdemVenda;
    plat::ui::DbEdit* edtOrdemExp;
    plat::ui::ToolButton* btnOrdemVenda;
    plat::ui::Label* lblOrdemVenda;
    // "Distribuição Financeira"
    plat::ui::TabSheet* TabSheet2;
    plat::ui::Panel* Panel12;
    plat::ui::grid::DataGrid* gridCusto;   // "DBGrid2"
    plat::ui::ToolButton* b_adiciona;
    plat::ui::ToolButton* b_modifica;
    plat::ui::ToolButton* b_exclui;
    // "Favorecido"
    plat::ui::TabSheet* tbFavorecido;
    plat::ui::DbEdit* edtFavorecido;
    plat::ui::ToolButton* btnFavorecido;
    plat::ui::DbText* lblRazaoFavorecido;
    plat::ui::Label* lblCNPJ;
    plat::ui::DbEdit* edtCgcFavorecido;
    plat::ui::DbText* lblBancoFavorecido;
    plat::ui::DbText* lblAgenciaFavorecido;
    plat::ui::DbText* lblContaFavorecido;
    // "Modalidade Pagamento"
    plat::ui::TabSheet* TabSheet4;
    plat::ui::grid::DataGrid* gridModalidade;
    plat::ui::ToolButton* SpeedButton1;
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::ToolButton* SpeedButton3;
    // "Histórico Pagamento"
    plat::ui::TabSheet* TabSheet3;
    plat::ui::grid::DataGrid* gridBaixa;
    plat::ui::ToolButton* b_imprimir;
    plat::ui::Label* lbMoedaNacional;
    plat::ui::Label* lbMoedaEstrangeira;
    plat::ui::Label* LbEstrangeira1;
    plat::ui::Label* LbEstrangeira2;
    plat::ui::DbText* DBText27;
    plat::ui::DbText* DBText41;
    plat::ui::DbText* DBText15;
    plat::ui::DbText* DBText43;
    // "Ocorrências"
    plat::ui::TabSheet* TabSheet5;
    plat::ui::grid::DataGrid* gridOcorrencia;
    plat::ui::ToolButton* b_add_ocorrencia;
    plat::ui::ToolButton* b_del_ocorrencia;
    // "Anexos"
    plat::ui::TabSheet* tabAnexos;
    plat::ui::grid::DataGrid* gridAnexos;
    // "Nota Entrada" / "Compensação"
    plat::ui::TabSheet* TabSheet6;
    plat::ui::GroupBox* gbNotaEntrada;
    plat::ui::grid::DataGrid* gridNotaEntrada;
    plat::ui::ToolButton* B_AnexosNotaEntrada;
    plat::ui::ToolButton* B_Vencimentos;
    plat::ui::Panel* p_Total;
    plat::ui::GroupBox* gbTipoBaixa;
    plat::ui::grid::DataGrid* gridTipoBaixa;
    // Further read-only tabs
    plat::ui::TabSheet* TabSheet7;
    plat::ui::grid::DataGrid* gridCancelamentoPagFor;
    plat::ui::TabSheet* tbs_Conversao;
    plat::ui::grid::DataGrid* gridConversao;
    plat::ui::TabSheet* tabTitulosAdiantamento;
    plat::ui::grid::DataGrid* gridTitulosAdiantamento;
    plat::ui::Label* lblTotalPago;
    plat::ui::TabSheet* tbHistoricoCancelamentoBaixa;
    plat::ui::grid::DataGrid* gridCancelamentoBaixa;
    plat::ui::TabSheet* tbsHistoricoAprovacao;
    plat::ui::grid::DataGrid* gridHistoricoAprovacao;

    // Datasets of the screen (all on "Data_Base", parameter: the title's key).
    plat::db::Query* Q_Baixa;
    plat::db::Query* Q_Custo_Titulo_Pagar;
    plat::db::Query* Q_Titulo_Modalidade;
    plat::db::Query* Q_HistoricoOcorrencia;
    plat::db::Query* Q_TituloPagarAnexos;
    plat::db::Query* Q_ConversaoOrigem;
    plat::db::Query* Q_ConversaoDestino;
    plat::db::Query* Q_Conversao;
    plat::db::Query* Q_NotaEntrada;
    plat::db::Query* Q_Total;
    plat::db::Query* Q_TipoBaixa;
    plat::db::Query* Q_TitulosAdiantamento;
    plat::db::Query* Q_HistoricoCancelamentoPagFor;
    plat::db::Query* Q_HistoricoAprovacao;
    plat::db::Query* Q_Parametros;
    plat::db::Query* Q_Aux;
    plat::db::DataSource* DS_Baixa;
    plat::db::DataSource* DS_Custo_Titulo_Pagar;
    plat::db::DataSource* DS_Titulo_Modalidade;
    plat::db::DataSource* DS_HistoricoOcorrencia;
    plat::db::DataSource* DS_TituloPagarAnexos;
    plat::db::DataSource* DS_ConversaoDestino;
    plat::db::DataSource* DS_NotaEntrada;
    plat::db::DataSource* DS_Total;
    plat::db::DataSource* DS_TipoBaixa;
    plat::db::DataSource* DS_TitulosAdiantamento;
    plat::db::DataSource* DS_HistoricoCancelamentoPagFor;
    plat::db::DataSource* DS_HistoricoAprovacao;

    // The title's values, payment history, rates and conversions (created with the screen).
    U_Titulo_Pagar_Detalhe_Valores::TValoresTitulo* Valores = nullptr;
    // The payment instructions of the "Modalidade Pagamento" tab (created with the screen).
    U_Titulo_Pagar_Detalhe_Instrucoes::TInstrucoesTitulo* Instrucoes = nullptr;
    QString sql_baixa;   // the full text of Q_Baixa, given back after a filtered use
    double ApuraValorLiquido() const;
    void Calcula_Valor_Liquido();
    double TotalBrutoBaixado();
    void RecarregaTitulo();

    // Posts MainTable and applies its cached updates in the caller's transaction (no transaction
    // of its own); on failure the row goes back to edit and the error is raised again.
    void Gravar(plat::db::Query& tabela);
    // Saves the title (the base's save with this detail's commit step).
    void GravaTitulo();
    // The cost distribution (its tab, row dialog, rights and checks; created with the screen).
    U_Titulo_Pagar_Detalhe_Custo::TDistribuicaoTitulo* Distribuicao = nullptr;
    // Refuses a title whose stored distribution does not total its current value, for species
    // that demand a distribution (editing mode and a value other than 0 only).
    void Verifica_Rateio();
    // The user's right to add (0), alter (1) or delete (2) cost rows (refusals abort).
    bool VerificaPermissaoDistribuicao(int acao);
    // The cost rows taken from the title's incoming invoice, when they are due.
    void GeraCustoTituloPagar();
    // Editing-mode rules (AtivaOuDesativa).
    void AtivaDesativaControle();
    // An approved or visa-given forecast may still become "Outras Despesas".
    void habilita_origem_previsao();
    // Single-expense origins while the list screen is showing.
    void desabilita_origem_avulso();
    void SugereLocalCobranca();
    void AjustaDataEmissao();
    void AjustaPainelOrdemVenda();
    // The minimum term from issue to due date (collecting company's parameters, or the least of
    // the commitments of the cost rows): false when the title keeps it; otherwise the message,
    // the original due date focused and true.
    bool PrazoMinimoRecusado();
    // Whether the invoice link of the stored title is to be dropped by the next save.
    bool DesvinculoNotaPendente() const { return desvinculaNota_; }

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void FormDestroy();
    void B_GravaClick();
    void B_NovoClick();
    void b_parcelaClick();
    void PageControl1Change();
    void RG_OrigemEnter();
    void RG_OrigemClick();
    void RG_OrigemChange();
    void RG_OrigemExit();

    // Field handlers
    void B_LocalClick();
    void b_EmpresaClick();
    void DBEdit20Exit();
    void DBEdit13Exit();
    void B_EspecieClick();
    void DBEdit15Exit();
    void DBEdit1Exit();
    void b_FornecedorClick();
    void DBEdit2Exit();
    void B_ContratoClick();
    void DBEdit18Exit();
    void b_MatriculaClick();
    void DBDateEdit2Exit();
    void DBDateEdit3Exit();
    void b_indiceClick();
    void DBEdit4Exit();
    void b_BancoClick();
    void DBEdit10Exit();
    void btnOrdemVendaClick();
    void edtOrdemExpExit();
    void btnFavorecidoClick();
    void edtFavorecidoExit();

private:
    void criaComponentes();
    void setUp();
    bool editando() const;        // MainTable in edit or insert
    bool emEdicao() const;        // MainTable in edit
    bool emInsercao() const;      // MainTable in insert
    QString origem() const;
    double chave() const;
    int indiceDe(const QString& letra) const;
    void aplicaReplicacao();
    void pintaPorEstado(const QList<QWidget*>& edits);
    void reabre(plat::db::Query* q, const QString& parametro, const plat::Variant& valor);
    void mostraTabNotaEntrada(bool on);
    void aplicaMascaraFavorecido(const QString& tipoPessoa);
    void desvinculaNotaNaGravacao();
    void bindCampos();
    bool listaVisivel() const;
    static void aoGravar(bool excluindo);

    bool desvinculaNota_ = false;
    bool academico_ = false;
};

extern TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe;

} // namespace U_Titulo_Pagar_Detalhe
