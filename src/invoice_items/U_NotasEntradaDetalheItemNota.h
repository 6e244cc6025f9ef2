#pragma once
// The free-description item editor of the invoice detail: one row of
// "F_NotasEntradaDetalhe.DS_ItemNotaServico" (KALVO_PEC.ITEM_DESCRICAO_NOTA), its unit, fiscal
// classification and situation codes, with every tax value its rate times the row's total. The
// detail sets the commit callback that regenerates the invoice's taxes of these items.
#include <QPointer>
#include <QString>
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui {
class DbEdit; class DbText; class GroupBox; class Label; class PageControl; class TabSheet; class ToolButton;
}

namespace U_NotasEntradaDetalheItemNota {

class TF_NotasEntradaDetalheItemNota : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_NotasEntradaDetalheItemNota(QWidget* owner = nullptr,
                                            const QString& name = QStringLiteral("F_NotasEntradaDetalheItemNota"));
    ~TF_NotasEntradaDetalheItemNota() override;

    QPointer<plat::db::DataSource> DataSource;   // the detail's DS_ItemNotaServico
    plat::ui::DbEdit* DBEdit1;        // DESCRICAO
    plat::ui::DbEdit* DBEdit2;        // unit
    plat::ui::ToolButton* SpeedButton1;
    plat::ui::DbText* DBText2;        // DESCRICAO_UNIDADE_MEDIDA
    plat::ui::DbEdit* DBEdit3;        // QUANTIDADE
    plat::ui::DbEdit* DBEdit4;        // PESO
    plat::ui::DbEdit* DBEdit5;        // VALOR_UNITARIO
    plat::ui::DbText* DBText1;        // "Valor Total"
    plat::ui::DbEdit* DBEdit11;       // fiscal classification
    plat::ui::ToolButton* b_classificacao_fiscal;
    plat::ui::DbText* DBText13;
    plat::ui::DbText* txtCfop;
    plat::ui::DbEdit* DBEdit12;       // NCM
    plat::ui::GroupBox* gbTributacao;
    plat::ui::PageControl* pcTrbutacao;
    plat::ui::TabSheet* tbsIcms;
    plat::ui::TabSheet* tbsIpi;
    plat::ui::TabSheet* tbsPisCofins;
    plat::ui::DbEdit* DBEdit9;        // ICMS situation
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::DbText* DBText3;
    plat::ui::DbEdit* DBEdit6;        // ICMS rate
    plat::ui::DbEdit* DBEdit7;        // ICMS reduction
    plat::ui::DbEdit* dbeValorIcms;
    plat::ui::DbEdit* Edt_IcmsDiferido;
    plat::ui::DbEdit* DBEdit10;       // IPI situation
    plat::ui::ToolButton* SpeedButton3;
    plat::ui::DbText* DBText4;
    plat::ui::DbEdit* DBEdit8;        // IPI rate
    plat::ui::DbEdit* dbeValorIpi;
    plat::ui::DbEdit* dbeBaseCreditoPisCofins;
    plat::ui::ToolButton* btnBaseCreditoPisCofins;
    plat::ui::DbText* txtDescBaseCreditoPisCofins;
    plat::ui::DbEdit* dbeTipoCreditoPisCofins;
    plat::ui::ToolButton* btnTipoCreditoPisCofins;
    plat::ui::DbText* txtDescTipoCreditoPisCofins;
    plat::ui::DbEdit* dbeSituacaoTributariaPisCofins;
    plat::ui::ToolButton* btnSituacaoTributariaPisCofins;
    plat::ui::DbText* txtDescSituacaoTributariaPisCofins;
    plat::ui::DbEdit* dbeBaseCalculoPisCofins;
    plat::ui::DbEdit* dbeAliquotaPis;
    plat::ui::DbEdit* dbeValorPis;
    plat::ui::DbEdit* dbeAliquotaCofins;
    plat::ui::DbEdit* dbeValorCofins;
    plat::ui::DbEdit* dbeCreditoPresumidoPisCofins;

    void FormShow();
    void SpeedButton1Click();
    void DBEdit2Exit();
    void DBEdit3Exit();   // also the weight and unit-price exits
    void DBEdit6Exit();   // also the deferral exit
    void DBEdit8Exit();
    void SpeedButton2Click();
    void DBEdit9Exit();
    void SpeedButton3Click();
    void DBEdit10Exit();
    void b_classificacao_fiscalClick();
    void DBEdit11Exit();
    void btnBaseCreditoPisCofinsClick();
    void dbeBaseCreditoPisCofinsExit();
    void btnTipoCreditoPisCofinsClick();
    void dbeTipoCreditoPisCofinsExit();
    void btnSituacaoTributariaPisCofinsClick();
    void dbeSituacaoTributariaPisCofinsExit();
    void pcTrbutacaoChange();
    void dbeAliquotaPisExit();
    void dbeAliquotaCofinsExit();

private:
    plat::db::DataSet& row() const;
    void HabilitaPisCofins(const QString& situacao);
};

extern TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota;

} // namespace U_NotasEntradaDetalheItemNota
