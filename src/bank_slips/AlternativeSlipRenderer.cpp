// The alternative slip renderer in use and its settings.
#include "bank_slips/AlternativeSlipRenderer.h"

#include "platform/core/Variant.h"
#include "platform/ui/Dialogs.h"

namespace bank_slips {

namespace {
// Sole owner of the renderer in use, returned by reference so that registering can swap it. As a
// function-local static it is built with the default renderer on first use, which makes it
// independent of the start-up order of other static objects.
std::unique_ptr<AlternativeSlipRenderer>& atual()
{
    static std::unique_ptr<AlternativeSlipRenderer> r = std::make_unique<DefaultAlternativeSlipRenderer>();
    return r;
}
} // namespace

void DefaultAlternativeSlipRenderer::ImprimeBoletosSemPreview(const BoletoAlternativo&)
{
    plat::ui::messageDlg(QString::fromUtf8("O renderizador alternativo de boletos não está disponível nesta instalação."),
                         plat::ui::MsgType::Error);
    plat::abortSilently();
}

AlternativeSlipRenderer& alternativeSlipRenderer() { return *atual(); }

std::unique_ptr<AlternativeSlipRenderer> registerAlternativeSlipRenderer(std::unique_ptr<AlternativeSlipRenderer> renderer)
{
    // Null becomes the default before the swap, which keeps the dereference in
    // alternativeSlipRenderer() valid.
    if (!renderer) renderer = std::make_unique<DefaultAlternativeSlipRenderer>();
    // After the swap the parameter holds the previous renderer; dropping the result destroys it
    // and leaves earlier references to it dangling.
    std::swap(renderer, atual());
    return renderer;
}

AlternativeSlipSettings alternativeSlipSettings()
{
    return {qEnvironmentVariable("KALVO_BOLETO_ALT_SMTP_USUARIO"), qEnvironmentVariable("KALVO_BOLETO_ALT_SMTP_SENHA"),
            qEnvironmentVariable("KALVO_BOLETO_ALT_URL_IMAGENS"), qEnvironmentVariable("KALVO_BOLETO_ALT_URL_BANNER")};
}

} // namespace bank_slips
