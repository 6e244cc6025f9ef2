#pragma once
// What the two modal record editors share: the tool bar with new, save and exit, the form's
// menu and the menu of the descendants' detail grids, the fields of the editing protocol, the
// save and delete transaction steps, the read-only lock and the Enter handling.
#include <functional>
#include <vector>
#include <QPointer>
#include <QString>
#include "frame/C_Global_Form.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::ui { class Translation; }

namespace C_DetailGrid {

// Plain procedure references, not bound to an object: an owner assigns a global routine.
using TOnCommit = void (*)(bool excluindo);
using TOnCancel = void (*)();

// One saved control state of the read-only lock. Entry 0 keeps the form's show handler.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;               // "TSpeedButton", "TMenuItem" or "TDBGrid"
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void(plat::ui::Form&)> OnShow;
};
// Grows with the form: the lock has no bound on the number of controls.
using TSavedObjects = std::vector<TSavedObject>;

// Save: a transaction unless one is active; post, apply the cached updates, onCommit(false),
// commit. A failure rolls back, runs voltaEdicao (the record back in edit) and re-raises; the
// cached changes stay for the next save. After the commit the cache forgets the applied changes.
void GravaNaTransacao(plat::db::Query& tabela, TOnCommit onCommit, const std::function<void()>& voltaEdicao);
// After a failed save: runs voltaEdicao to put the record back in edit and keeps every value the
// record held (what the user typed), which the dataset's edit steps may have read again from the
// stored row. A failure here is not raised: the save's own error is the one to report.
void VoltaAEdicao(plat::db::DataSet& tabela, const std::function<void()>& voltaEdicao);
// Delete of the current record the same way, with onCommit(true); a failure rolls back and
// cancels every cached change of the query.
void ExcluiNaTransacao(plat::db::Query& tabela, TOnCommit onCommit);
// Runs the exit handler of the focused data-aware edit once, with the focus cleared so that
// the edit writes its text into the field first; the handler is re-attached and the focus
// given back also on error. exato: only an edit of exactly that class (not a derived one).
void ExecutaSaidaDoFoco(plat::ui::Form& form, bool exato);
// The read-only lock of the form's tool-bar buttons (except `sair`), menu items (except
// `sairItem`) and data-aware grids; and its undoing.
void TravaControles(plat::ui::Form& form, TSavedObjects& salvos, int& count, const QObject* sair,
                    const QObject* sairItem);
void RestauraControles(plat::ui::Form& form, TSavedObjects& salvos, int& count);
// Cancels the open edit of the query and every cached change.
void CancelaTabela(plat::db::Query& tabela);

// The common base of TF_DetailGrid2 and TF_DetailGrid5.
class TF_DetailGrid : public plat::ui::Form {
public:
    ~TF_DetailGrid() override;

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Novo;
    plat::ui::ToolButton* B_Grava;
    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Novo1;
    plat::ui::MenuItem* Grava1;
    plat::ui::MenuItem* Sair1;
    // The menu of the descendants' detail grids: its shortcuts act only inside a grid that
    // AnexaMenuGrade linked to it, and there before the form's own.
    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Adiciona1;
    plat::ui::MenuItem* Modifica1;
    plat::ui::MenuItem* Exclui1;

    QString LogKalvo;
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    QPointer<plat::db::Query> MainTable;   // the owner's query (guarded: it may go first)
    // The editor's data source on the owner's rows, for linha() before the owner hands over its
    // query.
    plat::db::DataSource* FonteDaLinha = nullptr;
    int ButtonResult = 0;
    QWidget* FirstTabField = nullptr;
    TOnCommit OnCommit = nullptr;
    TOnCancel OnCancel = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // Edit the current record of the owner's query (the query is only read).
    void AlteraRegistro(plat::db::Query& MTable);
    // The record the editor edits: the owner's query once handed over, else the dataset of
    // FonteDaLinha; null without both.
    plat::db::DataSet* linha() const;

    void Altera();
    void Cancela();
    void ExecutaOnExit();

    void FormActivate();
    void FormKeyPress(QChar& key);
    void B_SairClick();

    // Makes PopupMenu2 the context menu of a descendant's detail grid, with its shortcuts.
    void AnexaMenuGrade(QWidget* grade);

protected:
    struct Textos {
        QString hintNovo, hintGrava, hintSair;
        QString atalhoModifica;
        QString nomeTraducao;
        C_Global_Form::EstiloBarra estilo;
        bool saidaSoDeEdit;   // ExecutaOnExit only for an edit of exactly the data-aware class
    };
    TF_DetailGrid(QWidget* owner, const QString& name, const Textos& textos);

    plat::ui::Translation* traducao() const { return traducao_; }
    void lePermissoes();
    void cancelaEdicaoAberta();
    void instalaCallbacksVazios();
    // New record: permissions, the saved states back, insert (novo), shown modally, an edit left
    // open cancelled. tabelaAntes: MainTable is set before the permissions are read.
    void entraNovoRegistro(plat::db::Query& MTable, bool tabelaAntes, const std::function<void()>& novo);
    // Shown with save and new disabled; afterwards each gets back the state it had, or, with
    // reativa, all four are enabled.
    void entraConsulta(plat::db::Query& MTable, bool reativa);
    void insereNaTabela();
    void gravaTabela();
    void excluiDaTabela(plat::db::Query& MTable);
    // The close question when the owner's query has changes: Yes runs grava, No cancels, Cancel
    // keeps the editor open; a failed save keeps it open too.
    void perguntaAoFechar(plat::ui::CloseAction& action, const QString& pergunta, const std::function<void()>& grava);

    // A window that is still the active one when shown again gets no new activation: the
    // read-only lock then runs here.
    void showEvent(QShowEvent* e) override;

    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    plat::ui::MenuItem* itemDaGrade(QObject* obj, QEvent* e) const;

    plat::ui::Translation* traducao_ = nullptr;
    bool saidaSoDeEdit_ = false;
    std::vector<QPointer<QWidget>> grades_;
};

} // namespace C_DetailGrid
