#pragma once
// The occurrences of a payable title: the detail's tab "Ocorrências" (its dataset with the
// update statements, the add and delete commands and their permission and order rules, the
// observation view on a click) and the occurrence dialog "Detalhes Ocorrências" with the
// complement each occurrence type asks for.
#include <QString>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class DbEdit; class DbMemo; class DbText; class MaskEdit; class ToolButton; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Ocorrencia {

// The mask of a date complement: typed as dd/mm/yyyy, kept without the separators.
inline constexpr const char* MascaraData = "!99/99/0000;0;";

// The refusal of an occurrence type the user may not record (M1).
QString MensagemSemPermissao(const QString& usuario, const QString& descricao);

class TF_Titulo_Pagar_Detalhe_Ocorrencia : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget* owner = nullptr,
                                                const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe_Ocorrencia"));
    ~TF_Titulo_Pagar_Detalhe_Ocorrencia() override;

    // Binds the controls to the detail's occurrences and keeps the detail for the title's columns.
    void LigaDetalhe(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

    plat::db::DataSource* DataSource = nullptr;      // the detail's DS_HistoricoOcorrencia
    plat::ui::DbEdit* AdrockDBDateTimeEdit1;         // DATA
    plat::ui::DbEdit* DBEdit1;                       // ID_OCORRENCIA_PAGAR
    plat::ui::ToolButton* b_ocorrencia;
    plat::ui::DbText* DBText1;                       // DESCRICAO_OCORRENCIA
    plat::ui::MaskEdit* AdrockMaskEdit1;             // the complement, copied into COMPLEMENTO
    plat::ui::DbMemo* DBMemo1;                       // OBSERVACAO

    void FormShow();
    void DBEdit1Exit();
    void DBEdit1KeyDown(int& key);
    void b_ocorrenciaClick();
    void AdrockMaskEdit1Change();
    void B_NovoClick();

private:
    plat::Variant campoTitulo(const char* nome) const;
    U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe* detalhe_ = nullptr;
};

extern TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia;

// The tab's handlers on the detail.
void b_add_ocorrenciaClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
void b_del_ocorrenciaClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
void DBGrid4CellClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d, int coluna);

// Sets up the tab on the detail: the dataset's statements and events, the grid's columns, the
// buttons and the popup menu (called by the detail's constructor).
void Instala(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);

} // namespace U_Titulo_Pagar_Detalhe_Ocorrencia
