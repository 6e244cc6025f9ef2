#pragma once
// The tax-row dialog of the invoice detail: one row of the invoice's tax summary (ICMS, IPI, PIS,
// COFINS, ISS) in "F_NotasEntradaDetalhe.ds_grid_tributacao". The amounts come from the tax
// generation and stay read-only; only the observations are stored. The detail opens it through
// AlteraRegistro only; no New is offered, since a tax row added here could not be stored.
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSource; }
namespace plat::ui { class DbEdit; class DbRadioGroup; class Panel; }

namespace U_NotasEntradaDetalheTributacao {

class TF_NotasEntradaDetalheTributacao : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_NotasEntradaDetalheTributacao(QWidget* owner = nullptr,
                                              const QString& name = QStringLiteral("F_NotasEntradaDetalheTributacao"));
    ~TF_NotasEntradaDetalheTributacao() override;

    // 1 when the detail shows the items tab of a customer-return invoice, else 0.
    double nota_devolucao = 0;

    plat::db::DataSource* DataSource;   // the detail's ds_grid_tributacao
    plat::ui::Panel* PnlTributacao;
    plat::ui::DbEdit* DBEdit6;          // BASE_CALCULO
    plat::ui::DbRadioGroup* cxDBRadioGroup1;   // CODIGO_TIPO_IMPOSTO: ICMS 1, IPI 2, PIS 3, COFINS 4, ISS 11
    plat::ui::DbRadioGroup* cx;                // CODIGO_TIPO_TRIBUTACAO 1 to 5
    plat::ui::DbEdit* DBEdit7;          // ALIQUOTA
    plat::ui::DbEdit* DBEdit8;          // IMPOSTO_CREDITADO
    plat::ui::DbEdit* DBEdit5;          // ALIQUOTA_ICMS_CORRESP
    plat::ui::DbEdit* DBEdit9;          // OBSERVACOES

    void FormShow();
    void cxDBRadioGroup1Click();
    void cxClick();
    void DBEdit7Exit();
    void B_NovoClick();
};

extern TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao;

} // namespace U_NotasEntradaDetalheTributacao
