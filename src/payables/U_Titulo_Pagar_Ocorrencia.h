#pragma once
// The observation of an occurrence of a payable title, read only ("Observação").
#include <QString>
#include "frame/C_Form5.h"

namespace plat::ui { class Memo; }

namespace U_Titulo_Pagar_Ocorrencia {

class TF_Titulo_Pagar_Ocorrencia : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_Titulo_Pagar_Ocorrencia(QWidget* owner = nullptr,
                                        const QString& name = QStringLiteral("F_Titulo_Pagar_Ocorrencia"));
    ~TF_Titulo_Pagar_Ocorrencia() override;

    plat::ui::Memo* mObservacao;

    void FormCreate();
};

extern TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia;

} // namespace U_Titulo_Pagar_Ocorrencia
