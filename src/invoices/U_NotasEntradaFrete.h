#pragma once
// The freight-row dialog of the invoice detail: on a freight invoice, the goods invoice one row
// of its freight apportionment points to ("F_NotasEntradaDetalhe.DS_Frete_Nota"), given by the
// goods invoice's supplier and number. The detail alters rows only: New is hidden.
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui { class DbEdit; class DbText; class ToolButton; }

namespace U_NotasEntradaFrete {

// The key of the company's invoice of that number from that supplier; null when none.
plat::Variant SequencialNota(const plat::Variant& empresa, const plat::Variant& fornecedor, int numero);

class TF_NotasEntradaFrete : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_NotasEntradaFrete(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_NotasEntradaFrete"));
    ~TF_NotasEntradaFrete() override;

    plat::db::DataSource* DataSource;   // the detail's DS_Frete_Nota
    plat::ui::DbEdit* DBEdit1;          // CODIGO_FORNECEDOR
    plat::ui::ToolButton* b_fornecedor;
    plat::ui::DbText* DBText1;          // RAZAO_SOCIAL
    plat::ui::DbEdit* DBEdit2;          // NOTA_ENTRADA

    void FormShow();
    void b_fornecedorClick();
    void DBEdit1Exit();
    void DBEdit1KeyDown(int& key);
    // Resolves the goods invoice and then saves as the base does. An empty or non-numeric number
    // stops with the conversion error, an invoice not found with a message; nothing is posted.
    void B_GravaClick();
    void Grava() override;
    void ObtemSequencialNota();

private:
};

extern TF_NotasEntradaFrete* F_NotasEntradaFrete;

} // namespace U_NotasEntradaFrete
