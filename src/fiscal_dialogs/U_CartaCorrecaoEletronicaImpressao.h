#pragma once
// The print dialog of the correction letter open on the manager back-end's correction-letter
// screen: on one of the company's printers at the e-document manager server, or the letter's
// PDF on the workstation's default printer. Only NF-e letters (v_cte 0) are offered.
#include <QString>
#include "frame/C_Form5.h"

namespace plat::ui { class CheckBox; class ComboBox; class GroupBox; class Label; class ToolButton; }

namespace U_CartaCorrecaoEletronicaImpressao {

class TF_CartaCorrecaoEletronicaImpressao : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_CartaCorrecaoEletronicaImpressao(QWidget* owner = nullptr,
                                                 const QString& name = QStringLiteral("F_CartaCorrecaoEletronicaImpressao"));

    plat::ui::ToolButton* B_Print;
    plat::ui::GroupBox* GroupBox1;
    plat::ui::Label* Label1;
    plat::ui::CheckBox* CheckUtilizaImpressaoEdoc;
    plat::ui::ComboBox* ComboBoxImpressoras;

    int v_cte = 0;
    int vEmpresa = 0;

    // The printer sent to the server: the selected entry's name, empty for the list's first
    // entry or when the box is not checked.
    QString impressoraSelecionada() const;

    void FormShow();
    void CheckUtilizaImpressaoEdocClick();
    void B_PrintClick();
};

extern TF_CartaCorrecaoEletronicaImpressao* F_CartaCorrecaoEletronicaImpressao;

} // namespace U_CartaCorrecaoEletronicaImpressao
