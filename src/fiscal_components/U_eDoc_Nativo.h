#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include <memory>
#include "fiscal_documents/C_eDoc.h"
#include "platform/core/DateTime.h"

namespace fiscal_dialogs::api { class ITF_eDocNFeCancelamento; }

namespace U_eDoc_Nativo {

using namespace U_ControleTipoDocumento;

class TF_eDoc_Nativo : public C_eDoc::TF_eDocBase, public IComponentesEDoc {
public:
    explicit TF_eDoc_Nativo(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc_Nativo"));
    ~TF_eDoc_Nativo() override;

    // The screen's components, with their own defaults until configured.
    plat::edoc::NFeComponent& spdNFe() override { return *spdNFe_; }
    plat::edoc::CTeComponent& spdCTe() override { return *spdCTe_; }
    plat::edoc::MDFeComponent& spdMDFe() override { return *spdMDFe_; }

    // The observations of the documents (kinds "ne", "ns", "ct", "mdf") and their data source.
    plat::db::Query* Q_Observacoes;
    plat::db::DataSource* DS_Observacoes;

    // The cancellation dialog's answer event: keeps its answers for the running cancellation,
    // with whether the answers per document are in the selection's rows.
    void InformacoesDoCancelamento(fiscal_dialogs::api::ITF_eDocNFeCancelamento& sender);
    bool vVariosDocumentosComLeitor = false;
    // Records an NF-e's or a CT-e's cancellation through the fiscal packages (no commit).
    void gravarCancelamentoNFe(int id_nota_fiscal, const plat::DateTime& data_cancelamento);
    void gravarCancelamentoCTe(int id_cte, const QString& data_cancelamento);
    // The invoice's order has a return incident.
    static bool VerificaBO(int AID_NFe);
    // The observations of the first selected CT-e of the trip tab (CT-e in typing only).
    void btnObservacoesViagemClick();
    bool validarSelecaoObservacaoCTe(plat::db::DataSet* selecao);
    // After a send: the invoice's number, series and key into its row of the document list and
    // of the selection.
    void atualizarNumeracaoNFe(plat::db::DataSet& selecao);
    // Keeps the NF-e's TX2 text on the invoice (a failure is ignored).
    void gravarTX2NFe(const TNFe& nfe);
    // The company's ENVIA_GRUPO_CRED_PRESUMIDO_XML (0 when none).
    static int enviaGrupoCredPresumido(double codigo_empresa);

protected:
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Free; }

private:
    void montarRegistros();
    plat::db::Query* Q_cancelamento_;
    plat::db::Query* Q_cancelamentoCTe_;
    std::unique_ptr<plat::edoc::NFeComponent> spdNFe_;
    std::unique_ptr<plat::edoc::CTeComponent> spdCTe_;
    std::unique_ptr<plat::edoc::MDFeComponent> spdMDFe_;
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
