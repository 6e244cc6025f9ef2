#pragma once
// The customer-return item editor of the invoice detail: one row of
// "F_NotasEntradaDetalhe.DS_Item_Devolucao" (KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM) with its product,
// CFOP with the PIS/COFINS credits it implies, the ICMS, ST, IPI and PIS/COFINS situations and
// the tax values recomputed as the item's values change. Rows are not added here.
#include <QPointer>
#include <QString>
#include "frame/C_DetailGrid5.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui {
class DbEdit; class DbText; class GroupBox; class PageControl; class Panel; class TabSheet; class ToolButton;
}

namespace U_NotasEntradaDetalheItemDevolucao {

class TF_NotasEntradaDetalheItemDevolucao : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_NotasEntradaDetalheItemDevolucao(QWidget* owner = nullptr,
                                                 const QString& name = QStringLiteral("F_NotasEntradaDetalheItemDevolucao"));
    ~TF_NotasEntradaDetalheItemDevolucao() override;

    QPointer<plat::db::DataSource> DataSource;   // the detail's DS_Item_Devolucao
    plat::ui::Panel* Panel1;
    plat::ui::Panel* Panel2;
    plat::ui::GroupBox* GroupBox4;
    plat::ui::DbEdit* DBEdit1;        // CODIGO_PRODUTO
    plat::ui::ToolButton* b_produto;
    plat::ui::DbText* DBText2;        // the product's description
    plat::ui::DbEdit* DBEdit3;        // QUANTIDADE
    plat::ui::DbEdit* DBEdit2;        // PESO
    plat::ui::DbEdit* DBEdit7;        // the product's unit
    plat::ui::DbEdit* DBEdit4;        // VALOR_UNITARIO
    plat::ui::DbText* DBText1;        // VALOR_TOTAL
    plat::ui::DbEdit* DBEditCFOP;
    plat::ui::ToolButton* btn_cfop;
    plat::ui::DbText* DBText5;
    plat::ui::DbEdit* DBEdit5;        // NCM
    plat::ui::DbEdit* DBEditSeguro;
    plat::ui::DbEdit* DBEditFrete;
    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet3;    // ICMS
    plat::ui::TabSheet* TabSheet4;    // ICMS ST
    plat::ui::TabSheet* TabSheet5;    // IPI
    plat::ui::TabSheet* TabSheet6;    // PIS/COFINS
    plat::ui::DbEdit* DBEdtSTributariaICMS;
    plat::ui::ToolButton* btn_STributaria;
    plat::ui::DbText* DBText6;
    plat::ui::DbEdit* DBEdtAliquotaICMS;
    plat::ui::DbEdit* DBEdtBCICMS;
    plat::ui::DbEdit* DBEdtReducaoICMS;
    plat::ui::DbEdit* edtIcmsDiferido;
    plat::ui::DbEdit* DBEdtValorICMS;
    plat::ui::DbEdit* DBEdtBCICMSST;
    plat::ui::DbEdit* DBEdtAliquotaICMSST;
    plat::ui::DbEdit* DBEdtReducaoICMSST;
    plat::ui::DbEdit* DBEdtValorICMSST;
    plat::ui::DbEdit* DBEditSTributariaIPI;
    plat::ui::ToolButton* Btn_STributariaIPI;
    plat::ui::DbText* DBText13;
    plat::ui::DbEdit* DBEdtAliquotaIPI;
    plat::ui::DbEdit* DBEdtBCIPI;
    plat::ui::DbEdit* DBEdtValorImpostoIPI;
    plat::ui::DbEdit* DBEdit49;       // credit base
    plat::ui::ToolButton* b_base_credito;
    plat::ui::DbText* DBText14;
    plat::ui::DbEdit* DBEdit50;       // credit type
    plat::ui::ToolButton* b_tipo_credito;
    plat::ui::DbText* DBText15;
    plat::ui::DbEdit* DBEdit51;       // PIS/COFINS situation
    plat::ui::ToolButton* b_sit_pis_cofins;
    plat::ui::DbText* DBText16;
    plat::ui::DbEdit* DBEdit52;       // PIS base
    plat::ui::DbEdit* DBEdit53;       // PIS rate
    plat::ui::DbEdit* DBEdit56;       // PIS value
    plat::ui::DbEdit* DBEdit54;       // COFINS rate
    plat::ui::DbEdit* DBEdit57;       // COFINS value

    void FormShow();
    void b_produtoClick();
    void DBEdit1Exit();
    void DBEdit3Enter();
    void DBEdit3Exit();
    void DBEdit2Enter();
    void DBEdit2Exit();
    void DBEdit4Exit();
    void DBEditCFOPEnter();
    void DBEditCFOPExit();
    void btn_cfopClick();
    void DBEdtSTributariaICMSEnter();
    void DBEdtSTributariaICMSExit();
    void btn_STributariaClick();
    void DBEditSTributariaIPIEnter();
    void DBEditSTributariaIPIExit();
    void Btn_STributariaIPIClick();
    void DBEdit49Exit();
    void b_base_creditoClick();
    void DBEdit50Exit();
    void b_tipo_creditoClick();
    void DBEdit51Exit();
    void b_sit_pis_cofinsClick();

    // The row's total: unit price times the weight (a "FRIG" company, unit KG, weight above 0)
    // or the quantity, in cents. Only while the row is being modified.
    void Valor_Total();
    // Enabling by the situations' taxation types and the simple IPI and PIS/COFINS values.
    void HabilitaTributacao(const QString& icms, const QString& ipi, const QString& pis);
    // The tax computation; each flag says whether that tax's fields are written.
    void CalculaImpostos(bool icms, bool st, bool ipi, bool pis, bool cofins);

private:
    plat::db::DataSet& row() const;
    // A value of the return item that this editor does not show (read from the stored item when
    // the detail's row does not carry it).
    double extra(const char* campo) const;
    void leExtras();
    // HabilitaTributacao with the row's three situations.
    void habilitaDaLinha();
    void lembraValores();
    // An edit whose value is remembered on enter and compared on exit (as text).
    void lembra(plat::ui::DbEdit* edit, const char* campo, QString& antes, QString& depois,
                const std::function<void()>& mudou);

    double CFOP_Old = 0;
    QString sit_trib_Old, sit_trib_New;
    double aliq_Old = 0, aliq_New = 0, aliq_red_Old = 0, aliq_red_New = 0;
    QString qtde_Old, qtde_New, peso_Old, peso_New;
    QString sit_trib_IPI_Old, sit_trib_IPI_New, aliq_IPI_Old, aliq_IPI_New;
    QString aliq_icms_st_Old, aliq_icms_st_New, aliq_red_icms_st_Old, aliq_red_icms_st_New;
    QString valor_seguro_Old, valor_seguro_New, valor_frete_Old, valor_frete_New;
    QString ramoAtividade;

    plat::Variant idExtras_;
    struct Extras {
        double vendaOrgaoPublico = 0, descontoPromocional = 0, descontoConcedido = 0, valorUnitarioPauta = 0,
               agregarIpiIcms = 0, margemLucro = 0, anulacaoProporcional = 0;
    } extras_;

public:
    // The stored item's ICMS base modality and reduction amount as the last computation left
    // them (written by the save; they are not columns of the detail's row).
    struct Pendente {
        plat::Variant id;
        plat::Variant modalidade;
        plat::Variant baseReducao;
    } pendente;
};

extern TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao;

} // namespace U_NotasEntradaDetalheItemDevolucao
