/*
 * Connects two cancellation forms to the dialog registry. The Manager variant derives from the
 * component form and replaces its two outcomes, so that confirming or leaving pushes the values
 * straight into the screen given to the constructor. The component variant instead calls an answer
 * function with itself as argument, and the receiver pulls the values through the getters. Each
 * wrapper owns its form through a unique_ptr, so the form lives as long as the wrapper that the
 * factory returned.
 */
#include "fiscal_dialogs/U_eDocCancelamento.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

namespace U_eDocCancelamento {

// The base gets its inputs as arguments because the overridden accessors read tela_, which is not
// bound until the base has been constructed. The answer event stays empty, since this form reports
// through dadosCancelamento. tela is kept by reference and must outlive the form.
TF_eDocCancelamento::TF_eDocCancelamento(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc& tela, const QString& name)
    : TF_eDocNFeCancelamento(owner, tela.NFeSelecionada(), tela.ParametrosVendas(), tela.abaRomaneioVisivel(), {}, name),
      tela_(tela)
{
}

void TF_eDocCancelamento::entregarConfirmacao()
{
    carregarInformacoesCancelamento();
    tela_.dadosCancelamento(justificativa(), vMotivoCancelamento, imprime, vRecepcaoFisica, vPedidoDestino, true);
}

void TF_eDocCancelamento::sair()
{
    carregarInformacoesCancelamento();
    // Leaving passes 0 in place of imprime, so a print choice made through setImprime does not
    // travel with a cancellation that was not confirmed.
    tela_.dadosCancelamento(justificativa(), vMotivoCancelamento, 0, vRecepcaoFisica, vPedidoDestino, false);
    removerFiltro();
    close();
}

namespace {

namespace api = fiscal_dialogs::api;
using U_eDocNFeCancelamento::TF_eDocNFeCancelamento;

U_eDocNFeCancelamento::TF_eDocNFeCancelamento* F_eDocNFeCancelamento = nullptr;
TF_eDocCancelamento* F_eDocCancelamento = nullptr;

// The Manager screen's dialog for one cancellation; freeing it hands over nothing.
class Cancelamento : public api::ITF_eDocCancelamento {
public:
    explicit Cancelamento(U_ControleTipoDocumento::ITelaEDoc& tela)
        : form_(plat::ui::createForm(F_eDocCancelamento, nullptr, tela))
    {
    }
    int ShowModal() override { return form_->showModal(); }
    void setImprime(int imprime) override { form_->imprime = imprime; }
    void limparJustificativa() override { form_->MemoJustificativaCancelamento->clear(); }
    void validaReimpressao(const QString& tipo) override { form_->validaReimpressao(tipo); }
    bool vVariosDocumentosComLeitor() const override { return form_->vVariosDocumentosComLeitor; }

private:
    std::unique_ptr<TF_eDocCancelamento> form_;
};

// The component screen's dialog for one cancellation: the answer event hears of the
// confirmation and, when the dialog is freed, once more with the cancellation flag cleared.
class NFeCancelamento : public api::ITF_eDocNFeCancelamento {
public:
    NFeCancelamento(plat::db::DataSet& selecao, plat::db::DataSet& parametros, bool abaRomaneio, Resposta resposta)
        : resposta_(std::move(resposta))
    {
        form_.reset(plat::ui::createForm(F_eDocNFeCancelamento, nullptr, &selecao, &parametros, abaRomaneio,
                                         [this](TF_eDocNFeCancelamento&) {
                                             // The lambda holds this, so the wrapper must stay at
                                             // one address. The getters the receiver calls go
                                             // through form_, which is set only once createForm
                                             // has returned.
                                             if (resposta_) resposta_(*this);
                                         }));
    }
    ~NFeCancelamento() override
    {
        // Called by hand while form_ still points to the form, because a receiver called from here
        // reads its values through the getters. With reset() alone form_ would be null before the
        // form is deleted, and those getters would dereference null.
        form_->FormDestroy();
        form_.reset();
    }
    int ShowModal() override { return form_->showModal(); }
    void limparJustificativa() override { form_->MemoJustificativaCancelamento->clear(); }
    void validaReimpressao(const QString& tipo) override { form_->validaReimpressao(tipo); }
    QString justificativa() const override { return form_->justificativa(); }
    int vReimprime() const override { return form_->vReimprime; }
    int vCancelar() const override { return form_->vCancelar ? 1 : 0; }
    QString vMotivoCancelamento() const override { return form_->vMotivoCancelamento; }
    int vRecepcaoFisica() const override { return form_->vRecepcaoFisica; }
    int vPedidoDestino() const override { return form_->vPedidoDestino; }
    void setImprime(int imprime) override { form_->imprime = imprime; }
    bool vVariosDocumentosComLeitor() const override { return form_->vVariosDocumentosComLeitor; }

private:
    Resposta resposta_;
    std::unique_ptr<TF_eDocNFeCancelamento> form_;
};

} // namespace

void registrar()
{
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_eDocCancelamento::kNome),
                             api::ITF_eDocCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& tela) {
                                 return std::unique_ptr<api::ITF_eDocCancelamento>(std::make_unique<Cancelamento>(tela));
                             }));
    // The screen argument of this factory is ignored: the component dialog works from the two data
    // sets, the tab flag and the answer function.
    api::DialogRegistry::add(
        QString::fromLatin1(api::ITF_eDocNFeCancelamento::kNome),
        api::ITF_eDocNFeCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet& selecao,
                                                 plat::db::DataSet& parametros, bool abaRomaneio,
                                                 api::ITF_eDocNFeCancelamento::Resposta resposta) {
            return std::unique_ptr<api::ITF_eDocNFeCancelamento>(
                std::make_unique<NFeCancelamento>(selecao, parametros, abaRomaneio, std::move(resposta)));
        }));
}

} // namespace U_eDocCancelamento
