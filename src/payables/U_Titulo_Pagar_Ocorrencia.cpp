/*
 * Lays out a window around one read-only memo and empties the memo when the form's create handler
 * runs, so text has to be put into it after that.
 */
#include "payables/U_Titulo_Pagar_Ocorrencia.h"

#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"

namespace U_Titulo_Pagar_Ocorrencia {

TF_Titulo_Pagar_Ocorrencia* F_Titulo_Pagar_Ocorrencia = nullptr;

TF_Titulo_Pagar_Ocorrencia::TF_Titulo_Pagar_Ocorrencia(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setCaption(QString::fromUtf8("Observação"));
    mObservacao = new plat::ui::Memo(this);
    mObservacao->setObjectName(QStringLiteral("mObservacao"));
    mObservacao->setReadOnly(true);
    C_Global_Form::LayoutTela(*this)->addWidget(mObservacao, 1);
    resize(520, 300);
    onCreate = [this](plat::ui::Form&) { FormCreate(); };
}

TF_Titulo_Pagar_Ocorrencia::~TF_Titulo_Pagar_Ocorrencia()
{
    // The global is cleared only when it points at this instance; destroying another instance
    // leaves it alone.
    if (F_Titulo_Pagar_Ocorrencia == this) F_Titulo_Pagar_Ocorrencia = nullptr;
}

void TF_Titulo_Pagar_Ocorrencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    mObservacao->clear();
}

} // namespace U_Titulo_Pagar_Ocorrencia
