#pragma once
// The bank editor: the bank's header and electronic-payment settings, its cheque form with the
// position dialogs, its bar-code types (through the bar-code type dialog), its statement
// reconciliation histories and its financial products. It edits the list's row
// ("F_Banco.DS_Banco"); each grid of its own saves apart from the bank, after the bank is stored.
#include <QPointer>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui {
class DbCheckBox; class DbComboBox; class DbEdit; class GroupBox; class Label; class MenuItem; class PageControl;
class PopupMenu; class TabSheet; class ToolButton; class Button;
}
namespace U_Banco_Detalhe_Extrato_Bancario { class TF_Banco_Detalhe_Extrato_Bancario; }

namespace U_Banco_Detalhe {

// True when an account of an agency of the bank has a homologated bank-slip account row, itself
// or as the correspondent account of an account that has one.
bool BancoComBoletoHomologado(const plat::Variant& codigoBanco);
// True when the bank has a default bar-code type other than `idTipoCodBar`.
bool ExisteOutroTipoPadrao(const plat::Variant& codigoBanco, const plat::Variant& idTipoCodBar);
// The layout fields of a bar-code type (0 when none).
int CamposDoTipoCodBar(const plat::Variant& idTipoCodBar);

class TF_Banco_Detalhe : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Banco_Detalhe(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Banco_Detalhe"));
    ~TF_Banco_Detalhe() override;

    plat::db::DataSource* DataSource;   // the list's DS_Banco

    plat::ui::DbEdit* DBEdit1;          // CODIGO_BANCO
    plat::ui::DbEdit* DBEdit2;          // NOME
    plat::ui::DbEdit* DBEdit3;          // HOME_PAGE
    plat::ui::DbCheckBox* DBCheckBox1;  // BANCO_CORRESPONDENTE (hidden)
    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet1;      // "Pagamento Eletrônico"
    plat::ui::TabSheet* TabSheet2;      // "Cheque"
    plat::ui::TabSheet* TabSheet3;      // "Tipos de Códigos de Barra"
    plat::ui::TabSheet* TabSheet4;      // "Extrato Bancário"
    plat::ui::TabSheet* TabSheet5;      // "Produtos Financeiros"

    // Electronic payment.
    plat::ui::DbEdit* DBEdit4;          // REMESSA_PAGAMENTO_ELETRONICO
    plat::ui::DbEdit* DBEdit5;          // RETORNO_PAGAMENTO_ELETRONICO
    plat::ui::DbComboBox* DBComboBox1;  // LEIAUTE_PAGFOR
    plat::ui::DbEdit* edtCodigoISPB;    // CODIGO_ISPB
    plat::ui::DbEdit* DBEdit6;          // VERSAO_LEIAUTE_ARQUIVO_PAGFOR
    plat::ui::DbEdit* DBEdit7;          // DENSIDADE_GRAVACAO_PAGFOR
    plat::ui::DbEdit* DBEdit8;          // NUMERO_INICIAL_REMESSA_PAGFOR

    // Cheque.
    plat::ui::GroupBox* GroupBoxCheque;
    plat::ui::Button* b_valor;
    plat::ui::Button* b_extenso1;
    plat::ui::Button* b_extenso2;
    plat::ui::Button* b_nominal;
    plat::ui::Button* b_cidade;
    plat::ui::Button* b_ano;
    plat::ui::Button* btVencimento;
    plat::ui::DbEdit* DBEdit9;          // QUANTIDADE_LINHAS
    plat::ui::DbEdit* DBEdit10;         // LARGURA
    plat::ui::DbEdit* DBEdit11;         // DIGITO_IMPRESSORA_CHEQUE
    plat::ui::DbEdit* DBEdit12;         // QUANTIDADE_CHEQUES

    // Bar-code types.
    plat::db::Query* Q_TipoCodBar;
    plat::db::UpdateSql* Upd_TipoCodBar;
    plat::db::DataSource* DS_TipoCodBar;
    plat::ui::grid::DataGrid* DBGrid1;
    plat::ui::ToolButton* bt_AdicionaTpCodBar;
    plat::ui::ToolButton* bt_ModificaTpCodBar;
    plat::ui::ToolButton* bt_ExcluirTpCodBar;
    plat::ui::ToolButton* b_copiaTpCodBar;
    plat::ui::Label* LabelPadrao;
    plat::ui::PopupMenu* PopupMenu3;

    // Statement histories.
    plat::db::Query* Q_HistConcBanco;
    plat::db::UpdateSql* Upd_HistConcBanco;
    plat::db::DataSource* DS_HistConcBanco;
    plat::ui::grid::DataGrid* DBGrid3;
    plat::ui::ToolButton* b_adiciona;
    plat::ui::ToolButton* b_modifica;
    plat::ui::ToolButton* b_exclui;
    plat::ui::PopupMenu* PopupMenu4;

    // Financial products.
    plat::db::Query* Q_ProdutoFinanceiro;
    plat::db::UpdateSql* Upd_BancoProdutoFinanceiro;
    plat::db::DataSource* DS_ProdutoFinanceiro;
    plat::ui::grid::DataGrid* DBGrid2;
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::ToolButton* SpeedButton4;

    // The bar-code type dialog (its own screen) and the statement-history editor, created once.
    QPointer<plat::ui::Form> F_TipoCodBar;
    QPointer<U_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario> F_Banco_Detalhe_Extrato_Bancario;

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void PermiteEditarBanco(bool permite);
    void DBEdit1Exit();
    void edtCodigoISPBKeyPress(QChar& key);
    void edtCodigoISPBChange();

    void b_valorClick();
    void b_extenso1Click();
    void b_extenso2Click();
    void b_nominalClick();
    void b_cidadeClick();
    void b_anoClick();
    void btVencimentoClick();

    void bt_AdicionaTpCodBarClick();
    void bt_ModificaTpCodBarClick();
    void bt_ExcluirTpCodBarClick();
    void b_copiaTpCodBarClick();
    void Q_TipoCodBarAfterInsert();
    void Q_TipoCodBarBeforePost();

    void b_adicionaClick();
    void b_modificaClick();
    void b_excluiClick();
    void Q_HistConcBancoAfterInsert();
    void Q_HistConcBancoBeforePost();

    void SpeedButton2Click();
    void SpeedButton4Click();
    void Q_ProdutoFinanceiroAfterInsert();
    void Q_ProdutoFinanceiroAfterPost();
    void Q_ProdutoFinanceiroAfterDelete();

    // Saves the bank when it is being edited or inserted, and puts it back into edit.
    void GravaBancoEmEdicao();

private:
    plat::Variant codigoBanco() const;
    void reabreGrades();
    C_DetailGrid2::TF_DetailGrid2* dialogoTipoCodBar();
    template <class T> void posicao();
};

extern TF_Banco_Detalhe* F_Banco_Detalhe;

} // namespace U_Banco_Detalhe
