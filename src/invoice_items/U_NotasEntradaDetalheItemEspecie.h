#pragma once
// The livestock-species item editor of the invoice detail: one row of
// "F_NotasEntradaDetalhe.DS_ItemEspecieNota" (KALVO_PEC.ITEM_ESPECIE_NOTA), its species, unit,
// CFOP and situation codes; verifica_situacao recomputes every tax of the row from its total.
#include <QPointer>
#include <QString>
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui {
class DbEdit; class DbText; class GroupBox; class Label; class PageControl; class Panel; class TabSheet; class ToolButton;
}

namespace U_NotasEntradaDetalheItemEspecie {

class TF_NotasEntradaDetalheItemEspecie : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_NotasEntradaDetalheItemEspecie(QWidget* owner = nullptr,
                                               const QString& name = QStringLiteral("F_NotasEntradaDetalheItemEspecie"));
    ~TF_NotasEntradaDetalheItemEspecie() override;

    QPointer<plat::db::DataSource> DataSource;   // the detail's DS_ItemEspecieNota
    plat::ui::Panel* Panel1;
    plat::ui::DbEdit* DBEdit1;        // ID_ESPECIE_GADO
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::DbText* DBText3;        // the species
    plat::ui::DbEdit* DBEdit5;        // unit
    plat::ui::ToolButton* SpeedButton3;
    plat::ui::DbText* DBText2;        // DESC_UNIDADE_MEDIDA
    plat::ui::DbEdit* DBEdit2;        // QUANTIDADE
    plat::ui::DbEdit* DBEdit3;        // VALOR_UNITARIO
    plat::ui::DbEdit* DBEdit7;        // VALOR_TOTAL
    plat::ui::GroupBox* GroupBox1;
    plat::ui::DbEdit* DBEdit18;       // CFOP
    plat::ui::ToolButton* b_cfop;
    plat::ui::DbText* DBText1;
    plat::ui::DbEdit* DBEdit4;        // NCM
    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet10;   // ICMS
    plat::ui::TabSheet* TabSheet12;   // IPI
    plat::ui::TabSheet* TabSheet13;   // PIS/COFINS
    plat::ui::DbEdit* DBEdit20;       // ICMS situation
    plat::ui::ToolButton* b_STributaria;
    plat::ui::DbText* DBText6;
    plat::ui::DbEdit* DBEdit6;        // ICMS rate
    plat::ui::DbEdit* DBEdit16;       // ICMS base reduction
    plat::ui::DbEdit* DBEdit43;       // ICMS base
    plat::ui::DbEdit* DBEdit44;       // ICMS value
    plat::ui::DbEdit* Edt_IcmsDiferido;
    plat::ui::DbEdit* DBEdit38;       // IPI situation
    plat::ui::ToolButton* b_pesquisa_st_ipi;
    plat::ui::DbText* DBText13;
    plat::ui::DbEdit* DBEdit8;        // IPI rate
    plat::ui::DbEdit* DBEdit47;       // IPI base
    plat::ui::DbEdit* DBEdit48;       // IPI value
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
    plat::ui::DbEdit* DBEdit55;       // presumed credit

    void FormShow();
    void SpeedButton2Click();
    void DBEdit1Exit();
    void SpeedButton3Click();
    void DBEdit5Exit();
    void DBEdit2Exit();   // also the unit-price exit
    void b_cfopClick();
    void DBEdit18Exit();
    void b_STributariaClick();
    void DBEdit20Exit();
    void DBEdit6Exit();
    void DBEdit16Exit();
    void Edt_IcmsDiferidoExit();
    void b_pesquisa_st_ipiClick();
    void DBEdit38Exit();
    void b_base_creditoClick();
    void DBEdit49Exit();
    void b_tipo_creditoClick();
    void DBEdit50Exit();
    void b_sit_pis_cofinsClick();
    void DBEdit51Exit();
    void DBEdit52Exit();
    void DBEdit53Exit();   // also the COFINS rate exit

    // Enabling and recomputation of every tax of the row from its total and the situations'
    // taxation types; pergunta asks before replacing a filled ICMS base and value.
    void verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi, const QString& situacao_pis_cofins,
                           bool pergunta, bool atualiza, bool atualiza_base_ipi, bool atualiza_valor_ipi,
                           bool atualiza_pis_cofins);

private:
    plat::db::DataSet& row() const;
    void recalculaTudo();

    QString codigo_situacao_tributaria_old, codigo_situacao_tributaria_new;
    QString sit_trib_pis_cofins_old, sit_trib_pis_cofins_new;
};

extern TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie;

} // namespace U_NotasEntradaDetalheItemEspecie
