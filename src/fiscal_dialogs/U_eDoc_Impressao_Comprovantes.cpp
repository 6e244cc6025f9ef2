/*
 * Lets the user choose which receipts to produce and whether to print or preview them; nothing is
 * printed here. Both buttons end in confirmar, which records the choice and closes with OK. The
 * caller then reads the two boxes and the preview flag through the adapter, which keeps the form
 * alive after it closes.
 */
#include "fiscal_dialogs/U_eDoc_Impressao_Comprovantes.h"

#include <memory>
#include <QVBoxLayout>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/ScreenRegistry.h"
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace U_eDoc_Impressao_Comprovantes {

using namespace plat::ui;

TF_eDoc_Impressao_Comprovantes* F_eDoc_Impressao_Comprovantes = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(QWidget* owner, const QString& name)
    : TF_Print_Form5(owner, name)
{
    setCaption(u("Impressão Comprovantes"));
    B_Imprime->setText(QStringLiteral("Im&prime"));
    cbxComprovanteEntrega = new CheckBox(QStringLiteral("Comprovante de Entrega"), this);
    cbxComprovanteEntrega->setObjectName(QStringLiteral("cbxComprovanteEntrega"));
    cbxComprovanteEntrega->setChecked(true);
    cbxRelacaoCanhotos = new CheckBox(u("Relação de Canhotos"), this);
    cbxRelacaoCanhotos->setObjectName(QStringLiteral("cbxRelacaoCanhotos"));
    cbxRelacaoCanhotos->setChecked(true);
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(cbxComprovanteEntrega);
    tela->addWidget(cbxRelacaoCanhotos);
    // The handler already set on the form is copied first and called from the new one, so its work
    // on showing is kept. Resetting the flag at each show stops an earlier preview from being
    // reported when the form is shown again and then cancelled. The boxes are not reset and keep
    // their last state.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        vVisualiza = false;
    };
    resize(320, 140);
}

void TF_eDoc_Impressao_Comprovantes::confirmar(bool visualiza)
{
    if (!cbxComprovanteEntrega->isChecked() && !cbxRelacaoCanhotos->isChecked()) {
        messageDlg(u("Não foi selecionado uma opção para impressão!"), MsgType::Warning);
        return;
    }
    // The flag is stored before the modal result ends the dialog, so it is already right when
    // ShowModal returns: false from the print button, true from the preview button.
    vVisualiza = visualiza;
    setModalResult(Result::Ok);
}

namespace {

namespace api = fiscal_dialogs::api;

class ImpressaoComprovantes : public api::ITF_eDoc_Impressao_Comprovantes {
public:
    ImpressaoComprovantes() : form_(plat::ui::createForm(F_eDoc_Impressao_Comprovantes)) {}
    int ShowModal() override { return form_->showModal(); }
    bool cbxComprovanteEntrega() const override { return form_->cbxComprovanteEntrega->isChecked(); }
    bool cbxRelacaoCanhotos() const override { return form_->cbxRelacaoCanhotos->isChecked(); }
    bool vVisualiza() const override { return form_->vVisualiza; }

private:
    // Owned here, so the answers can be read until the caller releases the adapter, and the form
    // is destroyed with it.
    std::unique_ptr<TF_eDoc_Impressao_Comprovantes> form_;
};

} // namespace

void registrar()
{
    // Also by its own name, so the demo host opens it by itself.
    ScreenRegistry::add(QStringLiteral("F_eDoc_Impressao_Comprovantes"), [] { return plat::ui::createForm(F_eDoc_Impressao_Comprovantes); });
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDoc_Impressao_Comprovantes::kNome),
                             api::ITF_eDoc_Impressao_Comprovantes::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&) {
                                 return std::unique_ptr<api::ITF_eDoc_Impressao_Comprovantes>(
                                     std::make_unique<ImpressaoComprovantes>());
                             }));
}

} // namespace U_eDoc_Impressao_Comprovantes
