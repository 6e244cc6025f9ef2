/*
 * Lets an action go ahead only after the user retypes the number the caller expects. The caller
 * creates the dialog through DialogRegistry, hands over the expected number and shows it modally;
 * the OK button then compares the typed text with that number. A match goes on to the base OK,
 * while an empty or different entry shows an error and leaves the dialog open.
 */
#include "fiscal_dialogs/U_eDocValidaNumeroNota.h"

#include <memory>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/ScreenRegistry.h"
#include "frame/C_Global_Form.h"
#include "platform/core/Formats.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

namespace U_eDocValidaNumeroNota {

using namespace plat::ui;

TF_eDocValidaNumeroNota* F_eDocValidaNumeroNota = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(QWidget* owner, const QString& name) : TFilter5(owner, name)
{
    setCaption(u("Formulário de Confirmação"));
    setPosition(FormPosition::ScreenCenter);
    GroupBox1 = new GroupBox(u("Informe o Número da Nota"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label1 = new Label(u("Número"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new Edit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto* linhas = new QVBoxLayout(GroupBox1);
    linhas->addWidget(Label1);
    linhas->addWidget(Edit1);
    C_Global_Form::LayoutTela(*this)->addWidget(GroupBox1);
    // The OK button is wired to this class's check, which calls the base handler itself once the
    // number matches.
    events(SpeedButton2).onClick = [this](QWidget*) { SpeedButton2Click(); };
    resize(320, 140);
}

void TF_eDocValidaNumeroNota::SpeedButton2Click()
{
    const QString digitado = Edit1->text();
    if (digitado.isEmpty()) {
        messageDlg(u("É necessário informar o número da Nota!"), MsgType::Error);
        Edit1->setFocus();
        return;
    }
    // Text that is not a number fails here and reaches the general handler; the dialog stays.
    if (plat::strToFloat(digitado) != v_numero_nota) {
        messageDlg(u("O Número de Documento informado (") + digitado
                       + u(") não corresponde com a Sequencia correta de Numeração das Notas (")
                       + plat::floatToStr(v_numero_nota) + u("). Por favor, verifique!"),
                   MsgType::Error);
        return;
    }
    TFilter5::SpeedButton2Click();
}

namespace {

namespace api = fiscal_dialogs::api;

class ValidaNumeroNota : public api::ITF_eDocValidaNumeroNota {
public:
    ValidaNumeroNota() : form_(plat::ui::createForm(F_eDocValidaNumeroNota)) {}
    int ShowModal() override { return form_->showModal(); }
    // Must be called before ShowModal: the form's expected number starts at 0, and a dialog shown
    // without this call would accept only zero.
    void setNumeroNota(int v_numero_nota) override { form_->v_numero_nota = v_numero_nota; }

private:
    std::unique_ptr<TF_eDocValidaNumeroNota> form_;
};

} // namespace

void registrar()
{
    // Also by its own name, so the demo host opens it by itself.
    ScreenRegistry::add(QStringLiteral("F_eDocValidaNumeroNota"), [] { return plat::ui::createForm(F_eDocValidaNumeroNota); });
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocValidaNumeroNota::kNome),
                             api::ITF_eDocValidaNumeroNota::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&) {
                                 return std::unique_ptr<api::ITF_eDocValidaNumeroNota>(std::make_unique<ValidaNumeroNota>());
                             }));
}

} // namespace U_eDocValidaNumeroNota
