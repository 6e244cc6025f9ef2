#pragma once
// The tab "Financeiro" of the invoice detail: the split of the invoice's value over commitments
// (with the unified chart of accounts, ledger accounts), cost objects and accounts, its totals,
// the row commands with their rights, the checks before a row is posted and the fill from a
// distribution table.
//
// The detail builds one AbaFinanceiro in its creation handler (before the row dialog, which
// binds to "F_NotasEntradaDetalhe.DS_DistribuicaoCusto" and "F_NotasEntradaDetalhe.DS_Total_Custo")
// and keeps it for its life. What the detail does with it:
// - creation: construct it, set the hooks, then CriaEditores() (the row dialog);
// - show: ConfiguraGrade(plan, material tab visible), then Abre() with the invoice;
// - tab change: Reabre();
// - close: VerificaDistribuicao(...) — false keeps the screen open.
#include <functional>
#include <QString>
#include "platform/core/Variant.h"

class QWidget;
namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class Edit; class Form; class Label; class MenuItem; class Panel; class PopupMenu; class ToolButton; }
namespace plat::ui { class DbText; }
namespace plat::ui::grid { class DataGrid; }

namespace U_NotasEntradaDetalhe {

class AbaFinanceiro {
public:
    // detalhe: the detail form; aba: its page "Financeiro", which the component fills.
    AbaFinanceiro(plat::ui::Form& detalhe, QWidget& aba);
    ~AbaFinanceiro();   // releases the row dialog
    AbaFinanceiro(const AbaFinanceiro&) = delete;
    AbaFinanceiro& operator=(const AbaFinanceiro&) = delete;

    // Creates F_NotasEntradaDetalheCusto (owned by the application), once.
    void CriaEditores();

    // Hooks of the detail.
    std::function<plat::db::Query*()> Nota;   // the invoice row (the list's dataset)
    std::function<void()> GravaNota;         // saves the invoice and puts it back into edit
    std::function<int()> PlanoContas;        // the detail's plano_contas_unificado

    // Show: the grid and table panel by the chart of accounts.
    void ConfiguraGrade(int plano_contas_unificado, bool abaItensVisivel);
    // Opens the rows and totals of the invoice; Reabre with the last key.
    void Abre(const plat::Variant& sequencialNota);
    void Reabre();
    void ReabreTotal();
    // The close check: true when the distributed value matches the invoice's (valorNota, the
    // total plus the goods-value difference) or the tab is not on display. Otherwise the error
    // "O total do rateio custo ( ... ) não confere com o ..." and false.
    bool VerificaDistribuicao(double valorNota, bool abaVisivel);

    // Datasets (children of the detail form).
    plat::db::Query* Q_DistribuicaoCusto;
    plat::db::UpdateSql* Upd_DistribuicaoCusto;
    plat::db::DataSource* DS_DistribuicaoCusto;
    plat::db::Query* Q_Total_Custo;
    plat::db::DataSource* DS_Total_Custo;
    plat::db::Query* Q_validaAlteracaoDistribuicao;

    // Controls of the page.
    plat::ui::grid::DataGrid* DBGrid9;
    plat::ui::ToolButton* b_AdicionaCusto;
    plat::ui::ToolButton* b_ModificaCusto;
    plat::ui::ToolButton* b_ExcluiCusto;
    plat::ui::PopupMenu* PopupCusto;
    plat::ui::MenuItem* AdicionaCusto1;   // "A&diciona", Ins
    plat::ui::MenuItem* ModificaCusto1;   // "&Modifica", Enter
    plat::ui::MenuItem* ExcluiCusto1;     // "&Exclui", Ctrl+Del
    plat::ui::DbText* DBTextValorNota;    // the invoice's VALOR_TOTAL
    plat::ui::DbText* DBTextDistribuido;  // VALOR_DISTRIBUIDO
    plat::ui::DbText* DBTextADistribuir;  // A_DISTRIBUIR
    plat::ui::Panel* Panel19;             // "Tabela"
    plat::ui::Edit* Edit2;
    plat::ui::ToolButton* SpeedButton11;
    plat::ui::ToolButton* SpeedButton12;
    plat::ui::Label* Label39;
    plat::Variant Result;                 // the last distribution table chosen

    void b_AdicionaCustoClick();
    void b_ModificaCustoClick();
    void b_ExcluiCustoClick();
    void SpeedButton11Click();
    void SpeedButton12Click();

private:
    void criaDatasets();
    void criaControles(QWidget& aba);
    void novaDistribuicao();
    void antesDeGravarDistribuicao();
    void aposRolar();
    // Aborts after the warning when the invoice entered before the cost system's start date.
    void verificaDataEntrada();
    void gravaNotaSeEditando();
    // Aborts after the information when the user may not change (excluir false) or delete the
    // distribution, or may not touch that of approved or endorsed titles.
    void verificaPermissao(bool excluir);
    plat::Variant valorNota(const char* campo) const;
    double numeroTotal(const char* campo) const;

    plat::ui::Form& detalhe_;
    plat::Variant sequencialNota_;
    int plano_ = 0;
};

} // namespace U_NotasEntradaDetalhe
