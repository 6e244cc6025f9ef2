#pragma once
// The tax and freight tabs of the invoice detail: the invoice's tax summary (main taxes, read
// only but for their observations), its other taxes and withholdings (added, changed and
// deleted through their own dialog) and the invoices whose freight it carries.
//
// The detail builds one AbaImpostos in its creation handler and keeps it for its life (a plain
// member, e.g. std::unique_ptr, released in the detail's destructor). Everything the component
// creates is a child of the detail form or of the two tab pages it receives, named as the
// detail's own components: "F_NotasEntradaDetalhe.Q_Grid_Tributacao",
// "F_NotasEntradaDetalhe.ds_grid_tributacao", "F_NotasEntradaDetalhe.DS_Outra_Tributacao", ...
//
// What the detail does with it:
// - creation: construct it, then CriaEditores() (the tax-row and other-tax dialogs);
// - show: Abre(key, EH_FRETE, company country) where the invoice's datasets are reopened (it
//   also clears alterou_tributacao); afterwards the detail enables or disables
//   b_adiciona_outros_impostos, b_del_tributacao, b_modifica_outros_impostos and their menu
//   items for return invoices, captions GrpTributacao ("IVA" in Paraguay) and enables or
//   disables b_update_tributacao / ModificaTributacao1 by the company's country;
// - category flags: MostraGrupos(...) shows and sizes the two groups; the tab "Rateio de
//   Frete" is the detail's own page;
// - tab change: the detail's own routine, which calls ReabreTributacao() on the tax tab; set it
//   as MudaAba, which the component runs after the tax-row dialog;
// - close: reads alterou_tributacao.
#include <functional>
#include <QString>
#include "platform/core/Variant.h"

class QWidget;
namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class Form; class GroupBox; class MenuItem; class PopupMenu; class TabSheet; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_NotasEntradaDetalhe {

class AbaImpostos {
public:
    // detalhe: the detail form (global name "F_NotasEntradaDetalhe"); abaImpostos and abaFrete:
    // its pages "Impostos" and "Rateio de Frete", which the component fills.
    AbaImpostos(plat::ui::Form& detalhe, QWidget& abaImpostos, QWidget& abaFrete);
    ~AbaImpostos();   // releases the dialogs CriaEditores made
    AbaImpostos(const AbaImpostos&) = delete;
    AbaImpostos& operator=(const AbaImpostos&) = delete;

    // Creates F_NotasEntradaDetalheOutraTributacao (owned by the application) and
    // F_NotasEntradaDetalheTributacao (owned by the detail), once; they bind to the data
    // sources of this component by name.
    void CriaEditores();

    // Show: opens the three datasets for the invoice. ehFrete: the invoice's EH_FRETE (0/1);
    // codigoPais: the country code of the invoice's company (55 Brazil). Clears
    // alterou_tributacao and applies the enabling of the buttons after each open.
    void Abre(const plat::Variant& sequencialNota, int ehFrete, int codigoPais);
    // Reopen with the values of the last Abre (tab change, tax generation, CalculaValores...).
    void ReabreTributacao();
    void ReabreOutraTributacao();
    void ReabreFrete();

    // The groups' visibility by the category; alturaTributacao > 0 fixes the height of the
    // ICMS group (253 when it shares the page), 0 lets it take its natural height. The
    // other-tax group fills the rest of the page.
    void MostraGrupos(bool tributacaoVisivel, int alturaTributacao, bool outrosVisivel);

    // Set when a tax-grid row was posted; the detail's close runs the tax validation block.
    bool alterou_tributacao = false;
    // The detail's tab-change step; run after the tax-row dialog (also when none opened).
    std::function<void()> MudaAba;
    // Whether the customer-return item tab is visible (gives the dialog's nota_devolucao).
    std::function<bool()> AbaDevolucaoVisivel;
    // Edits the current freight row (the freight dialog, when it exists); unset: the Modify
    // button says the editor is not available yet. Q_Frete_Nota is reopened afterwards.
    std::function<void(plat::db::Query&)> EditaFrete;

    // Datasets (children of the detail form).
    plat::db::Query* Q_Grid_Tributacao;
    plat::db::UpdateSql* Upd_Grid_Tributacao;
    plat::db::DataSource* ds_grid_tributacao;
    plat::db::Query* Q_Outra_Tributacao;
    plat::db::UpdateSql* Upd_Outra_Tributacao;
    plat::db::DataSource* DS_Outra_Tributacao;
    plat::db::Query* Q_Frete_Nota;
    plat::db::UpdateSql* Upd_Frete_Nota;
    plat::db::DataSource* DS_Frete_Nota;

    // Controls of the pages.
    plat::ui::GroupBox* GrpTributacao;       // "ICMS/IPI/PIS/COFINS/ISS" (the detail captions it "IVA" for 5860)
    plat::ui::GroupBox* GrpOutrosImpostos;   // "Outros Impostos"
    plat::ui::grid::DataGrid* DBGrid4;       // tax rows
    plat::ui::grid::DataGrid* DBGrid5;       // other taxes
    plat::ui::grid::DataGrid* DBGrid6;       // freight rows
    plat::ui::ToolButton* b_update_tributacao;
    plat::ui::ToolButton* b_adiciona_outros_impostos;
    plat::ui::ToolButton* b_modifica_outros_impostos;
    plat::ui::ToolButton* b_del_tributacao;
    plat::ui::ToolButton* b_modifica_frete;
    // Grid menus; their keys act inside their grid only.
    plat::ui::PopupMenu* PopupTributacao;
    plat::ui::MenuItem* ModificaTributacao1;   // "Modifica", Enter
    plat::ui::PopupMenu* PopupOutrosImpostos;
    plat::ui::MenuItem* AdicionaOutros1;       // "Adiciona", Ins
    plat::ui::MenuItem* ModificaOutros1;       // "Modifica", Enter
    plat::ui::MenuItem* ExcluiOutros1;         // "Exclui", Ctrl+Del

    // The button handlers (also reached by the menu items and double clicks).
    void b_update_tributacaoClick();
    void b_adiciona_outros_impostosClick();
    void b_modifica_outros_impostosClick();
    void b_del_tributacaoClick();
    void b_modifica_freteClick();

    // Values of the last Abre.
    const plat::Variant& SequencialNota() const { return sequencialNota_; }
    int EhFrete() const { return ehFrete_; }
    int CodigoPais() const { return codigoPais_; }

private:
    void criaDatasets();
    void criaControles(QWidget& abaImpostos, QWidget& abaFrete);
    void aposAbrirTributacao();
    void aposAbrirOutraTributacao();
    void aposAbrirFrete();
    void novaTributacao();
    void antesDeGravarTributacao();
    void novaOutraTributacao();
    void antesDeGravarOutraTributacao();
    void atualizaModificaOutros();

    plat::ui::Form& detalhe_;
    plat::Variant sequencialNota_;
    int ehFrete_ = 0;
    int codigoPais_ = 0;
};

} // namespace U_NotasEntradaDetalhe
