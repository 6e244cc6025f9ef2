#pragma once
// The warning that an account's slip-number range is used up or ending.
#include "frame/C_Form5.h"
#include "platform/core/Variant.h"

namespace plat::ui { class Label; }

namespace U_MensagemNossoNumero {

class TF_MensagemNossoNumero : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_MensagemNossoNumero(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_MensagemNossoNumero"));
    ~TF_MensagemNossoNumero() override;

    plat::ui::Label* lblMensagem;
    plat::ui::Label* Label1;
    plat::Variant SeqNumeroConta;
};

extern TF_MensagemNossoNumero* F_MensagemNossoNumero;

} // namespace U_MensagemNossoNumero
