#pragma once
// The statement-reconciliation history dialog of the bank editor: the text as the bank prints it
// on its statements and the credit and debit bank histories it is reconciled with, on the
// editor's row ("F_Banco_Detalhe.DS_HistConcBanco").
#include "frame/C_DetailGrid2.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui { class DbCheckBox; class DbEdit; class DbRadioGroup; class DbText; class ToolButton; }

namespace U_Banco_Detalhe_Extrato_Bancario {

class TF_Banco_Detalhe_Extrato_Bancario : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Banco_Detalhe_Extrato_Bancario(QWidget* owner = nullptr,
                                               const QString& name = QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"));
    ~TF_Banco_Detalhe_Extrato_Bancario() override;

    plat::db::DataSource* DataSource;     // the editor's DS_HistConcBanco
    plat::ui::DbEdit* DBEdit1;            // HISTORICO_CORRESPONDENTE
    plat::ui::DbEdit* DBEdit2;            // CODIGO_HISTORICO_BANCARIO (credit)
    plat::ui::ToolButton* b_banco;
    plat::ui::DbText* DBText1;            // DESC_HIST_CRE
    plat::ui::DbEdit* DBEdit3;            // CODIGO_HISTORICO_BANCARIO_DEB (debit)
    plat::ui::ToolButton* b_bancoDeb;
    plat::ui::DbText* DBText2;            // DESC_HIST_DEB
    plat::ui::DbCheckBox* DBCheckBox1;    // ATUALIZA_EXTRATO
    plat::ui::DbRadioGroup* DBRadioGroup1;  // FORMA_BUSCA_HIST_BANCARIO

    void FormShow();
    void B_NovoClick();
    void b_bancoClick();
    void b_bancoDebClick();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void DBEdit2KeyDown(int& key);
    void DBEdit3KeyDown(int& key);

private:
    // The credit ('C') or debit ('D') side: its search and its check.
    void pesquisaHistorico(bool credito);
    void confereHistorico(bool credito);
};

extern TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario;

} // namespace U_Banco_Detalhe_Extrato_Bancario
