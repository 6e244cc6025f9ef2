#pragma once
// The cost distribution of a payable title: the detail's tab "Distribuição Financeira" with its
// rows over commitments (under the unified chart of accounts, ledger accounts) and cost
// objects, their totals, the row commands and the user's rights over them, the checks before a
// row is stored, the rows taken from the incoming invoice's distribution or from a distribution
// table, and the check that a title's distribution totals its value; and the row dialog
// TF_Titulo_Pagar_Detalhe_Custo.
//
// The detail builds one TDistribuicaoTitulo while it lays out its tabs (after its datasets
// Q_Custo_Titulo_Pagar and DS_Custo_Titulo_Pagar exist and the page TabSheet2 is added); the
// component fills the page, sets the detail's members of the tab (Panel12, gridCusto,
// b_adiciona, b_modifica, b_exclui) and creates the row dialog, which it releases with itself.
#include <functional>
#include <QString>
#include <QStringList>
#include "frame/C_DetailGrid2.h"
#include "platform/core/Currency.h"
#include "platform/core/Variant.h"

namespace plat::db { class DataSet; class DataSource; class Query; class UpdateSql; }
namespace plat::ui {
class DbEdit; class DbMemo; class DbText; class Edit; class GroupBox; class Label; class Panel; class ToolButton;
}
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Custo {

// The text of Q_Custo_Titulo_Pagar: the title's rows (parameter SEQUENCIAL_TITULO_PAGAR) with
// their commitment (a row whose commitment does not exist is not listed), cost object and
// history, ordered by cost object.
QStringList SqlCustoTituloPagar();

// An amount as the total check compares it: rounded half away from zero to the cent and written
// with "##,###,###,##0.00".
QString TextoCentavos(plat::Currency valor);

class TF_Titulo_Pagar_Detalhe_Custo;

class TDistribuicaoTitulo : public QObject {
public:
    explicit TDistribuicaoTitulo(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);
    ~TDistribuicaoTitulo() override;   // releases the row dialog

    plat::db::UpdateSql* Upd_Custo_Titulo_Pagar;
    plat::db::Query* Q_Total_Custo;
    plat::db::DataSource* DS_Total_Custo;

    plat::ui::DbText* DBTextValorTitulo;   // "Valor Título"
    plat::ui::DbText* DBText13;            // "Distribuído"
    plat::ui::DbText* DBText12;            // "A Distribuir"
    plat::ui::Edit* Edit2;                 // the distribution table
    plat::ui::ToolButton* SpeedButton4;    // its search
    plat::ui::ToolButton* SpeedButton5;    // its import
    plat::ui::Label* Label44;

    // The user's right to add (0), alter (1) or delete (2) rows; a refusal shows its message
    // and aborts, so it returns true when it returns.
    bool VerificaPermissaoDistribuicao(int acao);
    // The rows taken from the incoming invoice's distribution, when the title has an invoice of
    // the cost system's time and no rows or a value other than the stored one. While a save of
    // the session is under way the run waits for the event loop: the database block commits.
    void GeraCustoTituloPagar();
    // Refuses (error and abort) a title whose stored distribution does not total its current
    // value, for species that demand a distribution; only while the detail edits.
    void Verifica_Rateio();
    // Reopens the totals of the title.
    void ReabreTotal();

    void b_adicionaClick();
    void b_modificaClick();
    void b_excluiClick();
    void SpeedButton4Click();
    void SpeedButton5Click();

    // The checks before a row is posted (in their order; each refusal aborts the post).
    void Q_Custo_Titulo_PagarBeforePost();
    void Q_Custo_Titulo_PagarBeforeDelete();

private:
    void criaDatasets();
    void criaControles();
    void novaLinha();
    void depoisDeGravar();
    void totalAberto();
    plat::db::Query& titulo() const;
    plat::Variant chave() const;
    plat::Variant valorTitulo(const char* campo) const;
    bool editando() const;
    bool valorDifereDoGuardado() const;
    // The invoice conditions under which an invoice's title keeps its distribution.
    bool distribuicaoDaNota() const;
    void executaGeracao();

    U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d_;
    bool gerando_ = false;
    bool geracaoPendente_ = false;
};

class TF_Titulo_Pagar_Detalhe_Custo : public C_DetailGrid2::TF_DetailGrid2 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Custo(QWidget* owner = nullptr,
                                           const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe_Custo"));
    ~TF_Titulo_Pagar_Detalhe_Custo() override;

    // Binds the controls to the detail's rows and totals.
    void Liga(plat::db::DataSource* custo, plat::db::DataSource* total);

    plat::db::Query* Q_ContaContabil;
    plat::db::DataSource* DS_Custo = nullptr;
    plat::db::DataSource* DS_Total = nullptr;

    plat::ui::DbText* DBText13;          // "Distribuído"
    plat::ui::DbText* DBText12;          // "A Distribuir"
    plat::ui::DbEdit* DBEdit1;           // VALOR
    plat::ui::GroupBox* GroupBox1;       // "Destino"
    plat::ui::Label* Label3;             // "Empenho" or "Conta Contábil"
    plat::ui::DbEdit* DBEdit3;           // CODIGO_EMPENHO
    plat::ui::ToolButton* b_empenho;
    plat::ui::DbText* DBText2;           // DESCRICAO_EMPENHO
    plat::ui::DbEdit* DBEdit2;           // CODIGO_OBJETO_CUSTO
    plat::ui::ToolButton* b_objeto;
    plat::ui::DbText* DBText1;           // DESCRICAO_OBJETO_CUSTO
    plat::ui::Label* L_Conta_Contabil;
    plat::ui::DbMemo* DBMemo1;           // OBSERVACAO
    plat::ui::Panel* Panelhistorico;
    plat::ui::DbEdit* DBEdit4;           // CODIGO_HISTORICO
    plat::ui::ToolButton* btn_historico;
    plat::ui::DbText* DBText4;           // DESCRICAO_HISTORICO

    // "plano_contas_unificado" of the configuration, read at each showing (1: unified chart).
    int plano_contas_unificado = 0;

    // Reopens Q_ContaContabil for the commitment and the title's company, puts the row into
    // edit, and fills and locks, unlocks or clears and locks the cost object by the account.
    void verifica_conta_contabil(const plat::Variant& codigo_empenho);

    // Runs after each successful save of a row (the save's transaction has ended).
    std::function<void()> AposGravar;
    // Runs when the dialog has closed.
    std::function<void()> AoFechar;

    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void B_GravaClick();
    void b_empenhoClick();
    void b_objetoClick();
    void btn_historicoClick();
    void DBEdit3Exit();
    void DBEdit2Exit();
    void DBEdit4Exit();
    void DBEdit3KeyDown(int& key);
    void DBEdit2KeyDown(int& key);
    void DBEdit4KeyDown(int& key);

    void Grava() override;

private:
    plat::Variant campo(const char* nome) const;
    void define(const char* nome, const plat::Variant& v);
    void garanteEdicao();
    [[noreturn]] void recusa(const char* texto, QWidget* edit);
    void travaObjeto(bool trava);
    void rotuloConta(const plat::Variant& objeto);
    bool origemAutomatica() const;
};

extern TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo;

// The title's company, from "F_Titulo_Pagar.Q_TituloPagar" (null without it).
plat::Variant EmpresaTitulo();

} // namespace U_Titulo_Pagar_Detalhe_Custo
