#pragma once
// The bar-code type editor of the bank register: one row of the register's Q_TipoCodBar
// ("F_Banco_Detalhe.DS_TipoCodBar") with the grid of the type's layout fields, which the
// layout-field editor F_Config_Boleto adds, alters and deletes, each field saved on its own.
#include "frame/C_DetailGrid2.h"

namespace plat::db { class DataSource; class DataSet; class Query; class UpdateSql; }
namespace plat::ui { class Button; class DbCheckBox; class DbEdit; namespace grid { class DataGrid; } }

namespace U_TipoCodBar {

class TF_TipoCodBar : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_TipoCodBar(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_TipoCodBar"));
    ~TF_TipoCodBar() override;

    plat::db::DataSource* DS_TipoCodBar = nullptr;   // the bank register's types
    plat::ui::DbEdit* DBEdit1;                       // ID_TIPO_CODBAR
    plat::ui::DbEdit* DBEdit2;                       // DESCRICAO
    plat::ui::DbCheckBox* Chk_Padrao;                // CODIGO_BARRA_PADRAO
    plat::db::Query* Q_Config_Boleto;
    plat::db::UpdateSql* Upd_Config_Boleto;
    plat::db::DataSource* DS_Config_Boleto;
    plat::ui::grid::DataGrid* grdCfgBoleto;
    plat::ui::Button* bt_Adiciona;
    plat::ui::Button* bt_Modifica;
    plat::ui::Button* bt_Exclui;

    // Binds the type controls to the register's data source of types.
    void LigaTipos(plat::db::DataSource* ds);

    void FormShow();
    void bt_AdicionaClick();
    void bt_ModificaClick();
    void bt_ExcluiClick();
    void Q_Config_BoletoAfterInsert();
    void Q_Config_BoletoBeforePost();

private:
    plat::db::DataSet* tipo() const;
    void abreCampos();
    void editaCampo(bool novo);
};

extern TF_TipoCodBar* F_TipoCodBar;

} // namespace U_TipoCodBar
