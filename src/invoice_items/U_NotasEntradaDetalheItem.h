#pragma once
// The record editor of one material (supply) item of an incoming invoice: the current row of the
// invoice detail's item query "F_NotasEntradaDetalhe.Q_Item_Entrada", reviewed and corrected.
// Material, warehouse, units and quantities are shown read-only; the stock-cost discount and
// surcharge, the credit flags, CFOP and NCM stay editable. The item values are kept consistent
// and the unit cost for stock follows the chain of complementary invoices of the invoice.
//
// The invoice detail and the invoice list are reached by their global names only (the detail
// under "F_NotasEntradaDetalhe", the list's invoice row "F_NotasEntrada.Q_Nota_Entrada").
//
// The units of the editor (this header declares the class they all define):
//   U_NotasEntradaDetalheItem.cpp            the screen, opening steps, save, close checks, rounding
//   U_NotasEntradaDetalheItemValores.cpp     material, units, quantities, item values, stock cost
//   U_NotasEntradaDetalheItemCfop.cpp        the CFOP search and checks, PIS/COFINS credit, DIEF
//   U_NotasEntradaDetalheItemImpostos.cpp    the tax tabs, the tax engine's recalculation, relief
//   U_NotasEntradaDetalheItemTributos.cpp    the IPI, PIS/COFINS, ISS, ICMS ST and IVA tabs
//   U_NotasEntradaDetalheItemDifal.cpp       the ICMS rate difference (DIFAL) and its split
//   U_NotasEntradaDetalheItemMonofasico.cpp  the single-phase fuel ICMS
//   U_NotasEntradaDetalheItemLiberacao.cpp   the release boxes of the computed values
//   U_NotasEntradaDetalheItemLote.cpp        batches and validity
//   U_NotasEntradaDetalheItemRateio.cpp      the cost-object apportionment and its closing check
//   U_NotasEntradaDetalheItemRemessa.cpp     the storage-remittance note the item returns
#include <functional>
#include <QString>
#include "frame/C_DetailGrid2.h"
#include "invoice_items/U_CustoItemNota.h"
#include "invoice_items/U_MotorImposto.h"
#include "platform/core/Variant.h"

class QGridLayout;

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui {
class Button;
class CheckBox;
class DbCheckBox;
class DbEdit;
class DbLookupCombo;
class DbRadioGroup;
class DbText;
class Edit;
class GroupBox;
class Label;
class PageControl;
class Panel;
class PopupMenu;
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
    // ICMS.
    plat::ui::DbEdit* DBEdit23;      // CODIGO_SITUACAO_TRIBUTARIA
    plat::ui::ToolButton* b_STributaria;
    plat::ui::DbText* DBText6;       // DESCRICAO_SITUACAO_TRIBUTARIA
    plat::ui::DbEdit* DBEdit4;       // BASE_CALCULO_ICMS
    plat::ui::DbEdit* DBEdit18;      // ICMS
    plat::ui::DbEdit* DBEdit20;      // REDUCAO_ICMS
    plat::ui::DbEdit* DBEdit5;       // VALOR_ICMS_NFE
    plat::ui::DbEdit* edtIcmsDiferido;             // ICMS_DIFERIDO
    plat::ui::DbEdit* DBEdit25;      // ALIQUOTA_DESONERACAO
    plat::ui::DbEdit* DBEdit26;      // VALOR_DESONERACAO
    plat::ui::DbEdit* Edt_ValorIcmsDestacadoNfe;   // VALOR_ICMS_DESTACADO_NFE
    // Single-phase fuel ICMS.
    plat::ui::DbEdit *BEdt_qBCMonoReten, *BEdt_adRemICMSReten, *Edt_vICMSMonoReten, *Edt_qBCMonoRet, *Edt_adRemICMSRet,
        *Edt_vICMSMonoRet, *Edt_PercentualDestino;
    // ICMS ST: with credit, and without credit (retained before).
    plat::ui::GroupBox *GBAproveitamentoCreditoICMSST, *GBSemAproveitamentoCreditoICMSST;
    plat::ui::DbEdit *DbEdtBaseCalculoAproveitamentoICMSST, *DbEdtAliquotaAproveitamentoICMSST,
        *DbEdtAliquotaRedAproveitamentoICMSST, *DbEdtValorAproveitamentoICMSST, *DBEdtANULACAO_PROPORCIONAL;
    plat::ui::DbEdit *DbEdtBaseCalculoSAproveitamentoICMSST, *DbEdtAliquotaSAproveitamentoICMSST,
        *DbEdtAliquotaRedSAproveitamentoICMSST, *DbEdtValorSAproveitamentoICMSST;
    // IPI, PIS/COFINS, ISS.
    plat::ui::DbEdit* DBEdit38;      // SITUACAO_TRIBUTARIA_IPI
    plat::ui::DbEdit* DBEdit47;      // BASE_CALCULO_IPI
    plat::ui::DbEdit* DBEdit21;      // IPI
    plat::ui::DbEdit* DBEdit48;      // VALOR_IPI_NFE
    plat::ui::DbEdit* DBEdit51;      // SITUACAO_TRIBUTARIA_PIS
    plat::ui::DbEdit* DBEdit52;      // BASE_CALCULO_PIS
    plat::ui::DbEdit* Edt_BaseCalculoCofins;       // BASE_CALCULO_COFINS
    plat::ui::DbEdit* DBEdit53;      // ALIQUOTA_PERCENTUAL_PIS
    plat::ui::DbEdit* DBEdit56;      // VALOR_PIS_NFE
    plat::ui::DbEdit* DBEdit54;      // ALIQUOTA_PERCENTUAL_COFINS
    plat::ui::DbEdit* DBEdit57;      // VALOR_COFINS_NFE
    plat::ui::DbEdit* DBEdit58;      // BASE_CALCULO_ISS
    plat::ui::DbEdit* DBEdit59;      // ALIQUOTA_ISS
    plat::ui::DbEdit* DBEdit60;      // VALOR_ISS
    // DIFAL.
    plat::ui::DbEdit* DBEdit45;      // DIFERENCIAL_ALIQUOTA
    plat::ui::DbEdit* DBEdit37;      // ALIQUOTA_ICMS_INTERNO
    plat::ui::DbEdit* Edt_AliquotaEstadoOrigem;    // ALIQUOTA_ESTADO_ORIGEM
    plat::ui::DbEdit* DBEditbasedif; // BASE_DIFERENCIAL_ALIQUOTA
    plat::ui::DbEdit* edtDifaValorCombatePobreza;  // DIFAL_VALOR_COMBATE_POBREZA
    // Release boxes.
    plat::ui::DbCheckBox *chkLiberadaBaseICMS, *chkLiberadoICMS, *chkLiberadoIPI, *chkLiberadoPIS, *chkLiberadoCOFINS,
        *chkLiberadoISS, *chkliberadifaliq, *chkLiberadaValorDesoneracao;
    plat::ui::DbCheckBox *CkB_Libera_qBCMonoReten, *CkB_LiberavICMSMonoReten, *CkB_LiberaqBCMonoRet, *CkB_LiberavICMSMonoRet;
    plat::ui::DbCheckBox *ckbBaseICMSPauta, *ckbBaseICMSSTPauta;

    // Cost distribution and batches.
    plat::ui::grid::DataGrid* DBGrid1;
    plat::ui::ToolButton* b_modify_obj_custo_empenho;
    plat::ui::DbText* DBText2;       // the batches' total
    plat::ui::grid::DataGrid* DBGrid2;
    plat::ui::ToolButton* b_ModificaLote;

    // ---- Cost-object apportionment, batches and the remittance note ----
    // The item's apportionment rows (cached updates, saved row by row by the cost-object
    // dialog) and their totals; the batches' update statements (the modify statement follows
    // the invoice's origin).
    plat::db::Query *Q_Objeto_Custo_Empenho = nullptr, *Q_Total_Custo = nullptr;
    plat::db::DataSource *DS_Objeto_Custo_Empenho = nullptr, *DS_Total_Custo = nullptr;
    plat::db::UpdateSql *UPD_Objeto_Custo_Empenho = nullptr, *Upd_LoteValidade = nullptr;
    plat::ui::PopupMenu* PopupMenu3 = nullptr;
    void b_modify_obj_custo_empenhoClick();
    void Q_Objeto_Custo_EmpenhoAfterOpen();
    void Q_Objeto_Custo_EmpenhoBeforePost();
    void Q_Total_CustoAfterOpen();
    // The closing check: false (after its message, the row back in edit) when the apportioned
    // total differs from the item's value to the cent.
    bool Verifica_Rateio();
    void PageControl1Change();
    void b_ModificaLoteClick();
    void Q_LoteValidadeAfterOpen();
    void Q_LoteValidadeBeforePost();
    void Q_LoteValidadeAfterPost();
    void Q_TotalLoteAfterOpen();
    void DBGrid2ColExit(int column);
    void edtNotaRemessaExit();
    void PosicionaPainelNotaSaida();
    // Built by the constructor; run by the opening, the creation and the close.
    void montaRateio();
    void montaLotes();
    void abreRateio();
    void abreLotes();
    bool rateioNoFechamento();
    // A value as a number: 0 when empty, null or not a number.
    static double numero(const plat::Variant& v);
    // The batch tab applies to the item (batch-controlled, not a transfer, not C or R).
    bool usaLotes() const;
    // ---- end of the apportionment, batches and remittance note ----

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
    ValorEntrada base_pis_cofins, aliq_pis, aliq_cofins, base_iss, aliq_iss, aliq_IPI, base_ipi, Base_Calculo_Cofins,
        Valor_Icms_Destacado_Nfe;
    double Cfop_Old = 0;
    // Written by verifica_situacao for the relief.
    int V_Codigo_TipoTributacao = 0, V_Diferimento = 0, V_CodigoTipoReducao = 0;
    QString V_CodigoSituacaoTributaria;
    double V_Valor_ICMS = 0, V_Valor_Desonerado = 0;
    // The invoice category's flags (1 = an ICMS transfer note / the company's special regime).
    double vnotaTransferenciaICMS = 0, V_PossuiRegimeEspecial = 0;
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

    void DBEdit19Exit();

    // The tax engine: the situations' taxation types, the tax controls and the bases and values
    // the switches ask for, the credit boxes, the relief and the single-phase step.
    void verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi, const QString& situacao_pis_cofins,
                           const U_MotorImposto::Chaves& chaves);
    // The same with the row's three situation codes.
    void verifica_situacao(const U_MotorImposto::Chaves& chaves);
    void verificaDoInicio(U_MotorImposto::Inicio inicio, bool mudou = false);
    U_MotorImposto::Liberacoes liberacoes() const;
    void AtualizaIcmsDestacado();
    void CalculaBasePisCofins(double valorMercadoria, double despesas, double descontos, double acrescimo);
    void VerificaCalculoDifal();
    // The DIFAL computation, the single-phase fuel ICMS and its labels and group; their rules
    // come with their own units and leave the values as they are until then.
    void AtualizaDiferencialAliquota();
    void CalculaIcmsMonofasico();
    void BuscaGrupoIcmsMonofasico();
    void RotulosMonofasico(bool monofasico);
    void RecalculaDiferencialAliquota();

    // ICMS situation, credit boxes and the tax-field exits.
    void DBEdit23Exit();
    void b_STributariaClick();
    void VerificaSituacaoMonofasica();
    void cbIcmsClick();
    void cbIpiClick();
    void cbPisClick();
    void cbCofinsClick();
    void CBICMSSTClick();
    void DBEdit4Exit();
    void DBEdit5Exit();
    void DBEdit18Exit();
    void DBEdit20Exit();
    void edtIcmsDiferidoExit();
    void DBEdit25Exit();
    void Edt_BaseCalculoCofinsExit();
    void Edt_ValorIcmsDestacadoNfeExit();
    void edtDifaValorCombatePobrezaExit();
    void Edt_AliquotaEstadoOrigemExit();
    bool PossuiBeneficioIcms(const QString& situacao, double empresa);
    void CodigoAjusteDesonerado(const QString& uf, QString& codigo, double categoria);

    // ICMS fields and relief.
    void HabilitaIcmsDestacado(int tipoTributacao);
    void HabilitaDesoneracao(plat::ui::DbEdit* rateEdit, plat::ui::DbEdit* valueEdit, double regimeEspecial);
    void CalculaDesoneracao();

    // Release boxes.
    void chkLiberadoICMSClick(QWidget* Sender);
    void chkliberadifaliqClick(QWidget* Sender);
    void CkB_Libera_qBCMonoRetenClick(QWidget* Sender);
    // A ticked box is unticked (its handler runs), an unticked one has its handler run directly.
    void reseta(plat::ui::DbCheckBox* caixa);

private:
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
    // The New member of the pair from the column (0 when null); true when it differs from Old.
    void verificaSituacao(const QString& icms, const QString& ipi, const QString& pis, const U_MotorImposto::Chaves& chaves);
    bool saiu(ValorEntrada& par, const char* coluna);
    bool saiuTexto(ValorEntrada& par, const char* coluna);
    void entra(ValorEntrada& par, const char* coluna);
    void montaAbasImpostos(QGridLayout* g4);
    void ligaImpostos();
    void aberturaImpostos();
    void reseta(std::initializer_list<plat::ui::DbCheckBox*> caixas);
    void passoValores(ValorEntrada& par, const char* coluna, bool desoneracao);
    bool itemEditando() const;
    bool ativo(const QWidget* caixa) const;
    void focaSePuder(QWidget* w);
    bool conferenciaDoLote(bool gravou);
    U_CustoItemNota::LinhaCusto linhaDe(const plat::db::DataSet& ds) const;

    bool fechandoAposGravar_ = false;
    int emVerificacao_ = 0;             // nesting of verifica_situacao
    int adiaCusto_ = 0;                 // the unit cost waits for the end of the step
    bool custoPendente_ = false;
    struct AdiaCusto {
        explicit AdiaCusto(TF_NotasEntradaDetalheItem& f);
        ~AdiaCusto();
        TF_NotasEntradaDetalheItem& f_;
    };
    void custoUnitario();
    bool destacadoPendente_ = false;    // the ICMS value changed inside it
    bool saidaConfere_ = false;         // a situation exit resets the release boxes and checks the code itself

    // ---- Tax tabs: DIFAL and its split, single-phase fuel, IPI, PIS/COFINS and ISS, ICMS ST and
    // IVA, CFOP with the PIS/COFINS credit base and type and the DIEF operation ----
public:
    // ICMS tab: the labels the single-phase layout renames and the rate-difference group.
    plat::ui::Label *Label5, *Label12, *Label24, *Label25;
    plat::ui::GroupBox* GBDiferencialAliquota;
    plat::ui::DbEdit* Edt_ValorDiferencialAliquota;   // VALOR_DIFERENCIAL_ALIQUOTA
    plat::ui::DbCheckBox* cbxDifAliquota;             // CREDITA_DIFERENCIAL_ALIQUOTA "DIF(+)"
    // DIFAL tab: the split between the states and the poverty fund.
    plat::ui::DbEdit *edtDifaBaseCalcUFTermino, *edtDifaAliquotaUFDestino, *edtAliquotaReducaoUfDest,
        *edtDifaPercentualPartilha, *edtDifaAliquotaInterEstadual, *edtDifaValorICMSInicio, *edtDifaValorICMSDestino,
        *edtDifaPercentualPobreza;
    plat::ui::Button* btnCalculoDifal;
    // Single-phase tab.
    plat::ui::GroupBox *GBIcmsSujeitoRetencao, *GBIcmsRetidoAnteriormente;
    plat::ui::DbRadioGroup* RdG_MotivoReducaoAdRem;   // MOTREDADREM
    // IPI and PIS/COFINS searches and descriptions, credit base and type.
    plat::ui::ToolButton *SpeedButton11, *b_base_credito, *b_tipo_credito, *b_sit_pis_cofins;
    plat::ui::DbText *DBText13, *DBText14, *DBText15, *DBText16;
    plat::ui::DbEdit* DBEdit49;      // CODIGO_BASE_CREDITO
    plat::ui::DbEdit* DBEdit50;      // CODIGO_TIPO_CREDITO
    plat::ui::DbEdit* DBEdit55;      // CREDITO_PRESUMIDO_PIS_COFINS
    // IVA tab.
    plat::ui::DbEdit *DBEditRubro, *DBEditAliquotaIVA, *DBEditBaseIVA, *DBEditImpostoIVA, *DBEditInciso, *DBEditCasilla;
    plat::ui::ToolButton* B_Rubro;
    plat::ui::DbText* DBText20;
    // ICMS ST format choices; CFOP search and description; DIEF operation.
    plat::ui::DbLookupCombo* DBLCBFormatoICMSST;   // FORMATO_ICMS_ST_RETIDO
    plat::ui::ToolButton* b_cfop;
    plat::ui::DbText* DBText5;       // DESCRICAO_NATUREZA_OPERACAO
    plat::ui::DbLookupCombo* lkpcb_Dief;   // OPERACAO_ST_DIEF
    plat::db::Query *Q_BaseCreditoCFOP, *qryDief, *Q_FormatoICMSSTRetido;
    plat::db::DataSource *dsDief, *DS_FormatoICMSSTRetido;

    // DIFAL.
    void HabilitaAbaDifal();
    void CalculaDifalPartilha();
    void tbDifalShow();
    void btnCalculoDifalClick();
    void cbxDifAliquotaClick();
    void DBEdit37Exit();
    void DBEditbasedifExit();
    void DBEdit45Exit();
    // Single-phase fuel ICMS.
    void ConfiguraTributacaoMonofasica(bool tabVisible);
    void HabilitaCamposMonofasico(const QString& twoDigitCode);
    bool ProdutoMonofasico();
    void BEdt_qBCMonoRetenExit();
    void BEdt_adRemICMSRetenExit();
    // IPI, PIS/COFINS and ISS.
    void DBEdit38Exit();
    void SpeedButton11Click();
    void DBEdit21Exit();
    void DBEdit47Exit();
    void b_base_creditoClick();
    void DBEdit49Exit();
    void b_tipo_creditoClick();
    void DBEdit50Exit();
    void b_sit_pis_cofinsClick();
    void DBEdit51Exit();
    void DBEdit52Exit();
    void DBEdit53Exit();
    void DBEdit54Exit();
    void DBEdit58Exit();
    void DBEdit59Exit();
    // ICMS ST and IVA.
    void DbEdtValorAproveitamentoICMSSTExit(QWidget* Sender);
    void DBLCBFormatoICMSSTCloseUp();
    void B_RubroClick();
    void DBEditRubroExit();
    void DBEditAliquotaIVAExit();
    void DBEditBaseIVAExit();
    void DBEditImpostoIVAExit();
    // CFOP, credit base and type, DIEF operation.
    void configurarDief(const QString& p_operacao, const QString& p_localOperacao, double p_valorImposto);
    void configurarDiefDaLinha();   // with the row's OPERACAO, TIPO_NATUREZA and VALOR_ICMS_ST
    void b_cfopClick();
    void DBEdit22Exit(QWidget* Sender = nullptr);
    bool ObservacaoImpostoCfop(int tipoImposto, double natureza, double empresa);
    void OperacaoDiefCfop(QString& operacao);

private:
    plat::ui::DbEdit* editImposto(QWidget* pai, const char* nome, const char* campo);
    plat::ui::DbCheckBox* caixaLibera(QWidget* pai, const char* nome, const char* campo, const char* dica);
    plat::ui::DbCheckBox* caixaModalidade(QWidget* pai, const char* titulo, const char* nome, const char* campo);
    plat::ui::DbLookupCombo* comboImposto(QWidget* pai, const char* nome, plat::db::DataSource* lista, const char* mostra,
                                          const char* campo);
    void montaDifal(QGridLayout* icms, int linha);
    void montaAbaMonofasica();
    void montaAbaIva();
    void montaCfop(QGridLayout* g4);
    void ligaTributos();
    void ligaCfop();
    // The credit-box rule from a situation row's taxation type and average-cost incidence.
    void regraCaixasCredito(const plat::Variant& tipoTributacao, const plat::Variant& incideCusto, bool desabilita);
    // The PIS/COFINS situation row of the item's code taken as a number; false without one.
    bool situacaoPisCofins(plat::Variant& tipoTributacao, plat::Variant& incideCusto);
    void creditoDaSituacao(bool desabilita);
    bool defaultsPisCofins(bool mudou);
};

extern TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem;

} // namespace U_NotasEntradaDetalheItem
