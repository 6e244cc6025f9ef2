#pragma once
// The record editor of one incoming invoice: the header of the list's invoice row (bound to
// "F_NotasEntrada.DS_Nota_Entrada"), what each category and origin shows, the header look-ups
// and their exit rules, the item tabs, saving with the renumbering audit and the close checks.
// The tax and freight tabs are a component of their own (U_NotasEntradaDetalhe_Impostos), and
// so is the tab "Financeiro" (U_NotasEntradaDetalhe_Financeiro).
#include <memory>
#include <QString>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui {
class CheckBox;
class DbComboBox;
class DbEdit;
class DbLookupCombo;
class DbMemo;
class DbText;
class GroupBox;
class Label;
class PageControl;
class Panel;
class TabSheet;
class ToolButton;
}
namespace plat::ui::grid { class DataGrid; }

namespace U_NotasEntradaDetalhe {

class AbaImpostos;
class AbaFinanceiro;

class TF_NotasEntradaDetalhe : public C_DetailGrid2::TF_DetailGrid2 {
public:
    // The list F_NotasEntrada must exist: the header binds to its invoice data source.
    explicit TF_NotasEntradaDetalhe(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_NotasEntradaDetalhe"));
    ~TF_NotasEntradaDetalhe() override;

    // The list's invoice data source and dataset.
    plat::db::DataSource* DS_Nota_Entrada = nullptr;
    plat::db::Query* notaEntrada() const;

    // Datasets of the screen.
    plat::db::Query* Q_Parametros;
    plat::db::Query* Q_ModalidadeFrete;
    plat::db::Query* Q_Vencimentos_Nota;
    plat::db::Query* Q_Titulo_Pagar;
    plat::db::Query* Q_UF;
    plat::db::Query* Q_UF_Destino;
    plat::db::Query* Q_ContaContabil;
    plat::db::Query* Q_TipoLigacao;
    plat::db::Query* Q_GrupoTensao;
    plat::db::Query* Q_Item_Entrada;
    plat::db::Query* Q_ItemNotaServico;
    plat::db::Query* Q_ItemEspecieNota;
    plat::db::Query* Q_Item_Devolucao;
    plat::db::DataSource* DS_Item_Entrada;
    plat::db::DataSource* DS_ItemNotaServico;
    plat::db::DataSource* DS_ItemEspecieNota;
    plat::db::DataSource* DS_Item_Devolucao;

    // Header.
    plat::ui::Panel* PanelCabecalho;
    plat::ui::DbEdit* DBEdit5;
    plat::ui::ToolButton* b_empresa;
    plat::ui::DbEdit* DBEdit28;
    plat::ui::ToolButton* b_categoria;
    plat::ui::DbEdit* DBEdit4;
    plat::ui::DbEdit* DBEdit25;
    plat::ui::Label* LabelComplemento;
    plat::ui::DbEdit* DBEdit30;
    plat::ui::Label* LabelParte;
    plat::ui::DbEdit* DBEdit1;
    plat::ui::ToolButton* b_fornecedor;
    plat::ui::DbEdit* DBEditRazaoSocial;
    plat::ui::DbEdit* DBEdit32;
    plat::ui::ToolButton* SpeedButton5;
    plat::ui::DbEdit* DBEdit_ChaveAcessoNFe;
    plat::ui::GroupBox* GroupBoxSituacao;
    plat::ui::Panel* PnlControleTimbrado;
    plat::ui::DbEdit* DBETimbrado;
    plat::ui::DbComboBox* DBCBFormaPagamento;

    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet1;           // "Dados"
    plat::ui::TabSheet* TabSheetItens;       // material items
    plat::ui::TabSheet* TabSheetServicos;    // services (material items, first column "Serviço")
    plat::ui::TabSheet* TabSheetItensNota;   // free-description items
    plat::ui::TabSheet* TabSheetEspecie;     // livestock species
    plat::ui::TabSheet* TabSheetDevolucao;   // customer-return items
    plat::ui::TabSheet* TabSheetImpostos;    // "Impostos" (the tax component's page)
    plat::ui::TabSheet* TabSheetRateioFrete; // "Rateio de Frete" (the tax component's page)
    plat::ui::TabSheet* TabSheetFinanceiro;  // "Financeiro"

    // Tab "Dados".
    plat::ui::Panel* Panel3;
    plat::ui::DbEdit* DBEdit37;              // TOTAL_PRODUTOS
    plat::ui::DbEdit* DBEdit39;              // DESCONTOS
    plat::ui::DbEdit* DBEdit42;              // VALOR_TOTAL
    plat::ui::DbEdit* DBEditSubstituicao;    // SUBSTITUICAO_ICMS
    plat::ui::DbEdit* DBDateEdit3;           // DATA_ENTRADA
    plat::ui::DbEdit* DBDateEdit5;           // DATA_EMISSAO
    plat::ui::DbEdit* DBEdit44;              // SERIE
    plat::ui::DbEdit* DBEdit50;
    plat::ui::ToolButton* SpeedButton8;
    plat::ui::DbLookupCombo* DBLookupUF;
    plat::ui::DbEdit* DBEdtModeloDocumento;
    plat::ui::ToolButton* B_ModeloDocumento;
    plat::ui::Label* LabelUFDestino;
    plat::ui::DbLookupCombo* DBLookupUFDestino;
    plat::ui::Panel* pnlEmpenho;
    plat::ui::Label* LabelEmpenho;
    plat::ui::DbEdit* DBEdit46;
    plat::ui::ToolButton* SpeedButton6;
    plat::ui::DbEdit* DBEdit47;
    plat::ui::ToolButton* SpeedButton7;
    plat::ui::Panel* pnlNotaEnergiaEletrica;
    plat::ui::DbLookupCombo* DBLookupTipoLigacao;
    plat::ui::DbLookupCombo* DBLookupGrupoTensao;
    plat::ui::GroupBox* GroupBoxComplemento;
    plat::ui::Panel* PnlTransportadora;
    plat::ui::DbLookupCombo* DBLookupModalidadeFrete;
    plat::ui::Label* LabelTransportadora;
    plat::ui::DbEdit* DBEdit52;
    plat::ui::ToolButton* SpeedButton10;
    plat::ui::DbEdit* DBEditRazaoTransportadora;
    plat::ui::Label* LabelPlaca;
    plat::ui::DbEdit* DBEditPlaca;
    plat::ui::DbEdit* DBEditUFPlaca;
    plat::ui::Label* LabelModalidadeTransporte;
    plat::ui::DbEdit* DBEdit17;
    plat::ui::ToolButton* b_modalidade;
    plat::ui::DbEdit* DBEditDescricaoModalidade;
    plat::ui::DbEdit* DBEdit19;
    plat::ui::ToolButton* btnCidadeOrigem;
    plat::ui::DbEdit* DBEdit22;
    plat::ui::ToolButton* btnCidadeDestino;
    plat::ui::Panel* PnlComplemento;
    plat::ui::Label* LabelOrdemCompra;
    plat::ui::DbEdit* DBEdit51;
    plat::ui::ToolButton* SpeedButton9;
    plat::ui::DbMemo* DBMemoObservacao;
    plat::ui::DbMemo* DBMemoObservacaoLivro;

    // Item tabs.
    plat::ui::grid::DataGrid* DBGrid3;
    plat::ui::grid::DataGrid* DBGrid10;
    plat::ui::grid::DataGrid* DBGrid1;
    plat::ui::grid::DataGrid* DBGrid2;
    plat::ui::grid::DataGrid* DBGrid8;
    plat::ui::ToolButton* b_modifica_item;
    plat::ui::ToolButton* SpeedButton1;
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::ToolButton* SpeedButton3;
    plat::ui::ToolButton* b_modifica_item_devolucao;
    plat::db::UpdateSql* Upd_Item_Entrada;
    plat::db::UpdateSql* Upd_ItemNotaServico;
    plat::db::UpdateSql* Upd_ItemEspecieNota;
    plat::db::UpdateSql* Upd_Item_Devolucao;

    // The item editor's controls the before-post checks read, zero and focus. An open editor
    // puts its own here; until then they are the screen's hidden edits on the item row.
    struct ControlesItem {
        plat::ui::DbEdit* aliquotaIcms = nullptr;     // ICMS
        plat::ui::DbEdit* valorIcms = nullptr;        // VALOR_ICMS_NFE
        plat::ui::DbEdit* aliquotaIpi = nullptr;      // IPI
        plat::ui::DbEdit* valorIpi = nullptr;         // VALOR_IPI_NFE
        plat::ui::DbEdit* aliquotaPis = nullptr;
        plat::ui::DbEdit* valorPis = nullptr;
        plat::ui::DbEdit* aliquotaCofins = nullptr;
        plat::ui::DbEdit* valorCofins = nullptr;
        plat::ui::DbText* descricaoBaseCredito = nullptr;
        plat::ui::DbText* descricaoTipoCredito = nullptr;
        plat::ui::CheckBox* aplicacaoDireta = nullptr;   // none: the row's value stays
        QWidget* baseSt = nullptr;
        QWidget* aliquotaSt = nullptr;
        QWidget* valorSt = nullptr;
        QWidget* formatoStRetido = nullptr;
        QWidget* notaRemessa = nullptr;
        QWidget* reducaoIcms = nullptr;
        QWidget* aliquotaInterna = nullptr;
        QWidget* cfop = nullptr;
    };
    ControlesItem controlesItem, controlesDevolucao;

    // Screen state.
    int numero_antigo = 0;
    QString Usuario;
    double new_descontos = 0, old_descontos = 0;
    double dif_mercadoria = 0;
    bool alterou_tributacao = false;
    int GERAR_ITEM_ENTRADA = 0;
    int plano_contas_unificado = 0;
    double vnotaTransferenciaICMS = 0, V_PossuiRegimeEspecial = 0;
    int vRealizaApontamentoRetornoNotaRemessa = 0;
    bool v_AlterouQuery = false, v_ConfirmaAlteracao = false;
    plat::Variant Result;

    // The tax and freight tabs ("Impostos", "Rateio de Frete").
    AbaImpostos* abaImpostos() const { return abaImpostos_.get(); }
    // The tab "Financeiro" (the invoice's financial distribution).
    AbaFinanceiro* abaFinanceiro() const { return abaFinanceiro_.get(); }

    void MostraFolders();
    void Valida_UF_Destino();
    void ExibeChaveAcesso();
    // The ledger account of a commitment (commitment codes are the accounts' codes).
    void verifica_conta_contabil(const plat::Variant& codigo_empenho);
    bool usuario_autorizado_alterar_notas();
    bool validar_emissao_compra();
    void SetarNotaSuprimento(int v_nota_suprimento);
    void ConfiguraNotaEnergiaEletrica();
    void MostraPlacaVeiculo(bool visible);
    // The close-time check of the cost distribution: with the tab "Financeiro" on display, the
    // distributed value must match the invoice's. False keeps the screen open.
    bool VerificaDistribuicaoCusto();
    // Reopens the distribution datasets and, on the tax tab, the tax grid; re-attaches the
    // material grid.
    void PageControl1Change();
    // The discount apportionment over the items (saves first).
    void rateioValor();
    // Shows the "Dados" page and focuses the named control (the list's failed checks).
    void FocaControle(const QString& nome, bool mudaParaDados);

    void Grava() override;

    // Items.
    // An NCM registered as a fiscal classification (compared by its digits); "99..." passes
    // unchecked. Aborts after the error otherwise (an empty NCM too).
    void validaNcm(const QString& NCM);
    // The tax generation of a loose-cattle invoice from its free-description items (the commit
    // callback of their editor; the editor's save commits), then the tax grid again.
    void GeraTributacaoGadoAvulsa();
    // After the material editor closed: a posted row with real changes saves the invoice and
    // generates its taxes per item.
    void FinalizaAlteracaoItem();
    // Return invoices: saves the invoice, recomputes the return's freight and insurance and the
    // invoice's values and taxes. Only on a return row in browse state (never a half-edited row).
    void CalculaValores();
    void AtualizaValorNota();

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void FormDestroy();

private:
    void montaCabecalho();
    void montaDados();
    void montaItens();
    void ligaEventos();
    bool editando() const;
    void garanteEdicao();
    plat::Variant valor(const char* campo) const;
    QString texto(const char* campo) const;
    double numero(const char* campo) const;
    void define(const char* campo, const plat::Variant& v);
    void reabre(plat::db::Query& q, const char* parametro, const plat::Variant& v);
    void aposVencimentos();
    void modificaItem(plat::ui::ToolButton* botao, plat::db::Query& q, const char* editor);
    void montaDatasetsItens();
    void montaControlesItem();
    void validaItemEntrada();
    void aposGravarItemEntrada();
    void validaItemNotaServico();
    void validaItemEspecieNota();
    void aposGravarItemEspecieNota();
    void validaItemDevolucao();
    void validaDiferimento(plat::db::DataSet& q);
    void aplicaImediato(plat::db::Query& q);
    void executaBloco(const QStringList& sql, std::initializer_list<std::pair<const char*, plat::Variant>> binds);
    void reabreTributacao();
    // Exit rules.
    void saidaEmpresa();
    void saidaCategoria();
    void saidaParte();
    void saidaPropriedade();
    void saidaTransportadora();
    void saidaIndice();
    void saidaEmpenho();
    void saidaObjetoCusto();
    void saidaModalidadeTransporte();
    void saidaModeloDocumento();
    void saidaCidade(bool origem);
    void saidaTimbrado();
    void saidaDescontos();
    bool modoCliente() const;
    // Searches.
    void pesquisa(plat::ui::DbEdit* edit, const QStringList& sql, int coluna, bool cinco, bool palavras);
    void ligaPesquisa(plat::ui::DbEdit* edit, plat::ui::ToolButton* botao, const std::function<void()>& busca,
                      bool f3, bool semTeste = false);

    // The tax and freight tabs' component.
    void impostosCria();
    void impostosReabre();
    void impostosIncluirExcluir(bool habilita);
    void impostosBloqueiaDevolucao();
    void impostosPais(bool pais5860);
    void impostosGrupos(bool icms, bool icmsAlto, bool outros);
    void impostosTrocaAba();
    plat::Variant paisDaEmpresa() const;
    std::unique_ptr<AbaImpostos> abaImpostos_;

    // The tab "Financeiro" and the freight-row dialog.
    void financeiroCria();
    std::unique_ptr<AbaFinanceiro> abaFinanceiro_;

    void ativaPagina(plat::ui::TabSheet* pagina);
    bool modoClienteAtivo_ = false;
    bool trocandoAba_ = false;
    // Set while the discount's exit runs: the save inside the apportionment leaves the field
    // again, and that second exit must neither ask nor apportion.
    bool saindoDescontos_ = false;
};

extern TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe;

} // namespace U_NotasEntradaDetalhe
