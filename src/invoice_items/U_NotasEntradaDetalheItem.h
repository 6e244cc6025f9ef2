#pragma once
// The record editor of one material (supply) item of an incoming invoice: the current row of the
// invoice detail's item query "F_NotasEntradaDetalhe.Q_Item_Entrada", reviewed and corrected.
// Material, warehouse, units and quantities are shown read-only; the stock-cost discount and
// surcharge, the credit flags, CFOP and NCM stay editable. The item values are kept consistent
// and the unit cost for stock follows the chain of complementary invoices of the invoice.
//
// The invoice detail and the invoice list are reached by their global names only (the detail
// under "F_NotasEntradaDetalhe", the list's invoice row "F_NotasEntrada.Q_Nota_Entrada").
#include <functional>
#include <QString>
#include "frame/C_DetailGrid2.h"
#include "invoice_items/U_CustoItemNota.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; }
namespace plat::ui {
class CheckBox;
class DbCheckBox;
class DbEdit;
class DbLookupCombo;
class DbText;
class Edit;
class GroupBox;
class Label;
class PageControl;
class Panel;
class TabSheet;
class ToolButton;
namespace grid { class DataGrid; }
} // namespace plat::ui

namespace U_NotasEntradaDetalheItem {

// Rounds through the database ("round(:valor,:casas_decimais)": halves away from zero).
double Redonda(double VR, int casasDecimais);
// Rounds the binary product Vr x 10^Casas with halves to even and divides it back by 10^Casas.
double RedondaValores(double Vr, unsigned char Casas);
// SEQUENCIAL_PRODUTO of the material's product; 0 without one.
double SequencialProdutoMaterial(double codigoMaterial);
// The stock quantity in the taxable unit of the product: *tax* the product's taxable unit,
// *unit* the item's purchase unit (upper case).
double QuantidadeNaUnidadeTributavel(const QString& tributavel, const QString& unidadeCompra, double quantidadeUnd);

// A value and the one it had when the editor opened (the tax engine compares them).
struct ValorEntrada {
    plat::Variant Old, New;
    void define(const plat::Variant& v) { Old = New = v; }
};

class TF_NotasEntradaDetalheItem : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_NotasEntradaDetalheItem(QWidget* owner = nullptr,
                                        const QString& name = QStringLiteral("F_NotasEntradaDetalheItem"));
    ~TF_NotasEntradaDetalheItem() override;

    plat::db::DataSource* DS_Item;   // "F_NotasEntradaDetalhe.DS_Item_Entrada"

    // Top panel and material group.
    plat::ui::Panel* Panel1;
    plat::ui::DbEdit* DBEdit11;      // CODIGO_ALMOXARIFADO
    plat::ui::ToolButton* b_almoxarifado;
    plat::ui::DbText* DBText3;       // NOME_ALMOXARIFADO
    plat::ui::GroupBox* GroupBox3;
    plat::ui::Panel* pnlCodigoMaterial;
    plat::ui::DbEdit* DBEdit1;       // CODIGO_MATERIAL
    plat::ui::ToolButton* b_fornecedor;
    plat::ui::DbText* DBText1;       // NOME_MATERIAL
    plat::ui::Panel* pnlFabricante;
    plat::ui::Edit* Edit1;           // the supplier's code (plain edit)
    plat::ui::Panel* pnlNotaSaida;
    plat::ui::DbEdit* edtNotaRemessa;
    plat::ui::ToolButton* btnNotaRemessa;
    plat::ui::CheckBox* CheckBox1;   // "Aplicação Direta"

    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet1;   // "Entrada"
    plat::ui::TabSheet* TabSheet2;   // "Distribuição Financeira"
    plat::ui::TabSheet* TabLoteValidade;

    // Quantities and values.
    plat::ui::Panel* Panel5;
    plat::ui::DbLookupCombo* DBLookupComboBox1;   // CODIGO_UNIDADE_MEDIDA (purchase unit)
    plat::ui::DbLookupCombo* DBLookupComboBox2;   // UNIDADE_ENTRADA (stock unit)
    plat::ui::DbEdit* DBEdit13;      // QUANTIDADE_CONVERSAO
    plat::ui::DbEdit* DBEdit2;       // QUANTIDADE_UND
    plat::ui::Label* Label23;
    plat::ui::DbEdit* DBEdit19;      // QUANTIDADE_CAIXA
    plat::ui::DbEdit* DBEdit3;       // VALOR_UNITARIO_ITEM
    plat::ui::DbEdit* DBEdit12;      // PERCENTUAL_DESCONTO_ITEM
    plat::ui::DbEdit* DBEdit17;      // VALOR_DESCONTO_ITEM
    plat::ui::DbEdit* DBEdit14;      // VALOR_MERCADORIA
    plat::ui::DbEdit* DBEdit15;      // VALOR_IPI
    plat::ui::DbEdit* DBEdit16;      // VALOR_FRETE

    // Stock group.
    plat::ui::GroupBox* GroupBox2;
    plat::ui::Label *Label6, *Label9, *Label8, *Label7, *Label10;
    plat::ui::DbEdit* DBEdit6;       // PERCENTUAL_DESCONTO
    plat::ui::DbEdit* DBEdit7;       // VALOR_DESCONTO
    plat::ui::DbEdit* DBEdit8;       // PERCENTUAL_ACRESCIMO
    plat::ui::DbEdit* DBEdit9;       // VALOR_ACRESCIMO
    plat::ui::DbEdit* DBEdit10;      // VALOR_UNITARIO ("Custo Médio Unitário")
    plat::ui::DbCheckBox *cbIcms, *cbIpi, *cbPis, *cbCofins, *CBICMSST;

    // Taxation group.
    plat::ui::GroupBox* GroupBox4;
    plat::ui::DbEdit* DBEdit22;      // CODIGO_NATUREZA_OPERACAO
    plat::ui::DbEdit* DBEdit24;      // NCM
    plat::ui::PageControl* PageControl2;
    plat::ui::TabSheet *TabSheet3, *TbS_TributacaoMonofasica, *TabSheet4, *TabSheet5, *TabSheet6, *TabSheet7, *TabIVA, *tbDifal;
    plat::ui::DbEdit* DBEdit23;      // CODIGO_SITUACAO_TRIBUTARIA
    plat::ui::DbEdit* DBEdit25;      // ALIQUOTA_DESONERACAO
    plat::ui::DbEdit* DBEdit26;      // VALOR_DESONERACAO
    plat::ui::DbEdit* DBEdit38;      // SITUACAO_TRIBUTARIA_IPI
    plat::ui::DbEdit* DBEdit51;      // SITUACAO_TRIBUTARIA_PIS
    plat::ui::DbCheckBox *chkLiberadaBaseICMS, *chkLiberadoICMS, *chkLiberadoIPI, *chkLiberadoPIS, *chkLiberadoCOFINS,
        *chkLiberadoISS, *chkliberadifaliq, *chkLiberadaValorDesoneracao;
    plat::ui::CheckBox *ckbBaseICMSPauta, *ckbBaseICMSSTPauta;

    // Cost distribution and batches.
    plat::ui::grid::DataGrid* DBGrid1;
    plat::ui::ToolButton* b_modify_obj_custo_empenho;
    plat::ui::DbText* DBText2;       // the batches' total
    plat::ui::grid::DataGrid* DBGrid2;
    plat::ui::ToolButton* b_ModificaLote;

    // Own datasets.
    plat::db::Query *Q_Unidade, *Q_UndEquivalente, *Q_NF_Item, *Q_NF_Origem, *Q_NF_Complementar, *Q_LoteValidade,
        *Q_TotalLote;
    plat::db::DataSource *DS_Unidade, *DS_UndEquivalente, *DS_LoteValidade, *DS_TotalLote;

    // State.
    bool V_TributacaoMonofasica = false;
    bool Old_SituacaoTributariaIcms_015 = false;
    int V_CodigoTipoTributacao = -1;
    int plano_contas_unificado = 0;
    int LoteValidadeCompra = 0;
    double ValorAntigo = 0;
    double Qtde_Old = 0, Qtde_Conv = 0;
    bool ClickAdiciona = false;
    ValorEntrada valor_total, desconto, qtde_caixas, base, aliq, aliq_red, sit_trib, sitTribIPI, sit_trib_pis_cofins,
        aliq_Desoneracao, aliq_estado_origem, aliq_icms_interno;
    ValorEntrada qBCMonoReten, adRemICMSReten, vICMSMonoReten, qBCMonoRet, adRemICMSRet, vICMSMonoRet, PercentualDestino;

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void B_GravaClick();

    // Material, units and quantities.
    void DBEdit1Exit();
    void Edit1Exit();
    void DBEdit2Enter();   // the exit of the purchase quantity DBEdit13
    void DBEdit2Exit();
    double QuantidadeUnidadeTributavel(double codigoMaterial);

    // Item values and stock unit cost.
    void Valor_Unitario_Item();
    void Valor_Total_Item();
    void Valor_Total();
    void Valor_Unitario();
    void DBEdit12Exit();
    void DBEdit14Exit();

    // The tax engine's steps that value exits and the opening run (none until it lands).
    std::function<void(const char* origem)> verificaSituacao;

private:
    plat::db::DataSet* linha() const;
    plat::db::DataSet* notaEntrada() const;
    plat::db::DataSet* itensDoDetalhe() const;
    plat::db::DataSet* notaDoDetalhe() const;
    bool editando() const;
    double num(const char* campo) const;
    plat::Variant valor(const char* campo) const;
    void define(const char* campo, const plat::Variant& v);
    plat::Variant daNota(const char* campo) const;
    plat::Variant daCategoria(const char* coluna) const;
    void reabreUnidades();
    void unidadeDeCompra();
    void focoQuantidade();
    void layoutDoPais();
    // The New member of the pair from the column; the tax engine's step when it moved.
    void passoImposto(ValorEntrada& par, const char* coluna, const char* origem);
    bool conferenciaDoLote(bool gravou);
    U_CustoItemNota::LinhaCusto linhaDe(const plat::db::DataSet& ds) const;

    bool fechandoAposGravar_ = false;
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;

} // namespace U_NotasEntradaDetalheItem
