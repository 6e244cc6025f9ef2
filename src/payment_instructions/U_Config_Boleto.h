#pragma once
// The layout-field editor of a bar-code type: one row of the type editor's Q_Config_Boleto
// ("F_TipoCodBar.DS_Config_Boleto"), whose column name must be a column of the payment
// instruction in the database catalogue.
#include "frame/C_DetailGrid2.h"

namespace plat::db { class DataSource; class DataSet; }
namespace plat::ui { class DbEdit; class DbRadioGroup; class ToolButton; }

namespace U_Config_Boleto {

// True when the name is a column of KALVO_FIN.TITULO_PAGAR_MODALIDADE in ALL_TAB_COLUMNS (the
// name bound); false also when the look-up fails. tag: the statement's program tag.
bool CampoDaModalidade(const QString& nome, const QString& tag);

class TF_Config_Boleto : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Config_Boleto(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Config_Boleto"));
    ~TF_Config_Boleto() override;

    plat::db::DataSource* DataSource = nullptr;   // F_TipoCodBar.DS_Config_Boleto
    plat::ui::DbEdit* DBEdit1;                    // ORDEM
    plat::ui::DbEdit* DBEdit2;                    // NOME_CAMPO
    plat::ui::ToolButton* B_Campo;
    plat::ui::DbEdit* DBEdit3;                    // DESCRICAO
    plat::ui::DbEdit* DBEdit4;                    // POSICAO
    plat::ui::DbEdit* DBEdit5;                    // TAMANHO
    plat::ui::DbRadioGroup* RG_Tipo;              // TIPO

    void LigaDados(plat::db::DataSource* ds);
    void FormShow();
    void DBEdit2Exit();
    void DBEdit2KeyDown(int& key);
    void B_CampoClick();

private:
};

extern TF_Config_Boleto* F_Config_Boleto;

} // namespace U_Config_Boleto
