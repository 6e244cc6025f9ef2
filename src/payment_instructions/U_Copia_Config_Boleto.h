#pragma once
// The copy of a bar-code type with its layout fields to another bank, from the bank register:
// the destination bank is searched and checked, and the copy runs as one database block in a
// transaction of the shared session.
#include <QString>
#include "frame/C_Filter.h"

namespace plat::ui { class Label; class NumericEdit; class ToolButton; }

namespace U_Copia_Config_Boleto {

// The copy block: a new type of the destination bank with the source's description (never its
// default) and a copy of every layout field of the source type; nothing when the source type
// does not exist. Runs in a transaction of the shared session (started unless one is active);
// an error shows "Problemas ao Copiar Tipo. Processo Cancelado!" with its text and rolls back;
// whatever is still active at the end is committed. False when it failed.
bool CopiaTipoCodBar(double idTipoCodBarOrigem, double codigoBancoDestino);

class TF_Copia_Config_Boleto : public C_Filter::TFilter {
public:
    explicit TF_Copia_Config_Boleto(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Copia_Config_Boleto"));
    ~TF_Copia_Config_Boleto() override;

    double codigoBancoOrigem = 0;
    double idTipoCodBarOrigem = 0;
    plat::ui::Label* L_BancoOrigem;
    plat::ui::Label* L_TipoCodBarOrigem;
    plat::ui::NumericEdit* edtBanco;
    plat::ui::ToolButton* b_banco;
    plat::ui::Label* Label36;

    void edtBancoExit();
    void edtBancoKeyDown(int& key);
    void b_bancoClick();
    void B_OKClick();
    void B_CancelaClick();
};

extern TF_Copia_Config_Boleto* F_Copia_Config_Boleto;

} // namespace U_Copia_Config_Boleto
