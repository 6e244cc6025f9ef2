#pragma once
// The receipt options of the selected documents: the delivery receipt and the list of invoice
// stubs, printed or previewed by the caller after the OK result.
#include "frame/C_Print_Form5.h"

namespace plat::ui { class CheckBox; }

namespace U_eDoc_Impressao_Comprovantes {

class TF_eDoc_Impressao_Comprovantes : public C_Print_Form5::TF_Print_Form5 {
public:
    explicit TF_eDoc_Impressao_Comprovantes(QWidget* owner = nullptr,
                                            const QString& name = QStringLiteral("F_eDoc_Impressao_Comprovantes"));

    plat::ui::CheckBox* cbxComprovanteEntrega;
    plat::ui::CheckBox* cbxRelacaoCanhotos;
    bool vVisualiza = false;   // preview instead of print

    void B_ImprimeClick() override { confirmar(false); }
    void B_VisualizaClick() override { confirmar(true); }

private:
    // With at least one box checked, closes with OK; otherwise warns and stays open.
    void confirmar(bool visualiza);
};

extern TF_eDoc_Impressao_Comprovantes* F_eDoc_Impressao_Comprovantes;

void registrar();

} // namespace U_eDoc_Impressao_Comprovantes
