#pragma once
// "Impressão de Documentos" of the manager screen's CT-e (IN-list key 16): the service contract
// of a subcontracted trip and the payer's declaration from document models, one document per
// CT-e and kind, and the freight letter and trip-fuelling report through the opening screen.
#include "fiscal_dialogs/U_ImprimeDocumentoMotor.h"
#include "frame/C_Print_Form5.h"

namespace plat::db { class Query; }
namespace plat::ui { class CheckBox; }
namespace U_ControleTipoDocumento { class ITelaEDoc; }

namespace U_eDocImpressaoDocumentos {

class TF_eDocImpressaoDocumentos : public C_Print_Form5::TF_Print_Form5 {
public:
    explicit TF_eDocImpressaoDocumentos(U_ControleTipoDocumento::ITelaEDoc* tela = nullptr, QWidget* owner = nullptr,
                                        const QString& name = QStringLiteral("F_eDocImpressaoDocumentos"));
    ~TF_eDocImpressaoDocumentos() override;

    plat::ui::CheckBox* chkCartaFrete;
    plat::ui::CheckBox* chkAbastecimento;
    plat::ui::CheckBox* chkContrato;
    plat::ui::CheckBox* chkDeclaracao;
    plat::db::Query* ppQ_Reports;

    QString Software;   // "WORD", "OPENOFFICE" or "NENHUM", found when shown
    U_ImprimeDocumentoMotor::TMotorModelo Motor;

    void FormShow();
    void B_VisualizaClick() override;
    void B_ImprimeClick() override;

private:
    void executa(QObject* botao);
    U_ControleTipoDocumento::ITelaEDoc* tela_;
};

extern TF_eDocImpressaoDocumentos* F_eDocImpressaoDocumentos;

void registrar();

} // namespace U_eDocImpressaoDocumentos
