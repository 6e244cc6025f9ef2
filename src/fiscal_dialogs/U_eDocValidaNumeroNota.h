#pragma once
// The number confirmation before invoices are printed on pre-printed forms: the typed number
// must be the first selected document's number, so the paper matches the numbering.
#include "frame/C_Filter5.h"

namespace plat::ui { class Edit; class GroupBox; class Label; }

namespace U_eDocValidaNumeroNota {

class TF_eDocValidaNumeroNota : public C_Filter5::TFilter5 {
public:
    explicit TF_eDocValidaNumeroNota(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDocValidaNumeroNota"));

    plat::ui::GroupBox* GroupBox1;
    plat::ui::Label* Label1;
    plat::ui::Edit* Edit1;

    double v_numero_nota = 0;

    // OK: refuses an empty or different number (the dialog stays open), else the base OK.
    void SpeedButton2Click();
};

extern TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota;

void registrar();

} // namespace U_eDocValidaNumeroNota
