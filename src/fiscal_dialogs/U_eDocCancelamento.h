#pragma once
// The cancellation dialog of the Manager back-end: the component back-end's dialog reading its
// inputs from the open Manager screen (its selection, sales parameters and whether its shipment
// tab shows) and handing its answers to that screen's dadosCancelamento: on "&OK" with the
// cancellation flag set, on "&Sair" with it cleared; closing it in any other way hands over
// nothing. The selection's filter goes with every way of closing.
#include "fiscal_dialogs/U_eDocNFeCancelamento.h"
#include "fiscal_documents/api/TelaEDoc.h"

namespace U_eDocCancelamento {

class TF_eDocCancelamento : public U_eDocNFeCancelamento::TF_eDocNFeCancelamento {
public:
    TF_eDocCancelamento(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc& tela,
                        const QString& name = QStringLiteral("F_eDocCancelamento"));

protected:
    plat::db::DataSet* selecionadas() const override { return tela_.NFeSelecionada(); }
    plat::db::DataSet* parametrosVendas() const override { return tela_.ParametrosVendas(); }
    bool tabRomaneioVisivel() const override { return tela_.abaRomaneioVisivel(); }
    void entregarConfirmacao() override;
    void sair() override;
    void fechou() override { removerFiltro(); }

private:
    U_ControleTipoDocumento::ITelaEDoc& tela_;
};

// Registers both cancellation dialogs by their global names (TF_eDocCancelamento and
// TF_eDocNFeCancelamento).
void registrar();

} // namespace U_eDocCancelamento
