#pragma once
// The older modal record editor: it edits the current record of its owner's query (cached
// updates, update statements keyed by the old values) and saves or deletes it in one transaction
// of the shared session, calling the owner's OnCommit inside it. Without update rights the
// editor opens read-only: its buttons and items but exit are disabled and its grids read-only
// until the next new record.
#include <functional>
#include <vector>
#include <QPointer>
#include <QString>
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::db { class Query; }
namespace plat::ui { class MenuItem; class Panel; class PopupMenu; class ToolBar; class ToolButton; class Translation; }

namespace C_DetailGrid2 {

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

// The save and delete steps every editor shares.
// Save: a transaction unless one is active; post, apply the cached updates, onCommit(false),
// commit. A failure rolls back, runs voltaEdicao (the record back in edit) and re-raises; the
// cached changes stay for the next save. After the commit the cache forgets the applied changes.
void GravaNaTransacao(plat::db::Query& tabela, TOnCommit onCommit, const std::function<void()>& voltaEdicao);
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

// The editor's translation, named `nome`: the delete question (IDS_0) and the save question (IDS_1).
plat::ui::Translation* MontaTraducao(plat::ui::Form& form, const QString& nome);
// Enter as Tab with the editors' rules.
void EnterDoEditor(plat::ui::Form& form, QChar& key);
// Cancels the open edit of the query and every cached change.
void CancelaTabela(plat::db::Query& tabela);

// The menus and the translation of an editor, F being TF_DetailGrid2 or TF_DetailGrid5, into the
// members of the same names: the form's own menu (new, save, exit; attached to the form), the one
// of its grids (add, modify with the shortcut given, delete), and the translation into `traducao`.
template <class F>
void MontaMenusETraducao(F& f, const QString& atalhoModifica, const QString& nomeTraducao,
                         plat::ui::Translation*& traducao)
{
    using plat::ui::PopupMenu;
    f.PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), &f);
    f.Novo1 = f.PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"));
    f.Grava1 = f.PopupMenu1->addItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"), QStringLiteral("Ctrl+S"));
    f.PopupMenu1->addSeparator();
    f.Sair1 = f.PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
    f.PopupMenu1->attachTo(&f);
    f.PopupMenu2 = new PopupMenu(QStringLiteral("PopupMenu2"), &f);
    f.Adiciona1 = f.PopupMenu2->addItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"));
    f.Modifica1 = f.PopupMenu2->addItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), atalhoModifica);
    f.Exclui1 = f.PopupMenu2->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    traducao = MontaTraducao(f, nomeTraducao);
}

// The handlers of an editor: its buttons, the items that click them, and the form's events.
template <class F>
void LigaEventos(F& f)
{
    plat::ui::events(f.B_Novo).onClick = [&f](QWidget*) { f.B_NovoClick(); };
    plat::ui::events(f.B_Grava).onClick = [&f](QWidget*) { f.B_GravaClick(); };
    plat::ui::events(f.B_Sair).onClick = [&f](QWidget*) { f.B_SairClick(); };
    f.Novo1->onClick = [&f](plat::ui::MenuItem&) { f.B_Novo->click(); };
    f.Grava1->onClick = [&f](plat::ui::MenuItem&) { f.B_Grava->click(); };
    f.Sair1->onClick = [&f](plat::ui::MenuItem&) { f.B_Sair->click(); };
    f.onCreate = [&f](plat::ui::Form&) { f.FormCreate(); };
    f.onShow = [&f](plat::ui::Form&) { f.FormShow(); };
    f.onActivate = [&f](plat::ui::Form&) { f.FormActivate(); };
    f.onClose = [&f](plat::ui::Form&, plat::ui::CloseAction& action) { f.FormClose(action); };
    f.onKeyPress = [&f](plat::ui::Form&, QChar& key) { f.FormKeyPress(key); };
}

class TF_DetailGrid2 : public plat::ui::Form {
public:
    explicit TF_DetailGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid2"));
    ~TF_DetailGrid2() override;

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Novo;
    plat::ui::ToolButton* B_Grava;
    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Novo1;
    plat::ui::MenuItem* Grava1;
    plat::ui::MenuItem* Sair1;
    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Adiciona1;
    plat::ui::MenuItem* Modifica1;
    plat::ui::MenuItem* Exclui1;
    plat::ui::Translation* siLang_F_DetailGrid2;

    QString LogKalvo;
    QWidget* CurrentComponent = nullptr;
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    QPointer<plat::db::Query> MainTable;   // the owner's query (guarded: it may go first)
    int ButtonResult = 0;
    QWidget* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    TOnCommit OnCommit = nullptr;
    TOnCancel OnCancel = nullptr;

    // Entry operations of the owner (the query is only read).
    void NovoRegistro(plat::db::Query& MTable);
    void AlteraRegistro(plat::db::Query& MTable);
    void ExcluiRegistro(plat::db::Query& MTable);
    void ConsultaRegistro(plat::db::Query& MTable);

    virtual void Novo();
    virtual void Grava();
    void Altera();
    void Cancela();
    void ExecutaOnExit();

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose(plat::ui::CloseAction& action);
    void FormKeyPress(QChar& key);
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();

protected:
    // A window that is still the active one when shown again gets no new activation: the
    // read-only lock then runs here.
    void showEvent(QShowEvent* e) override;

private:
    void lePermissoes();
    void cancelaEdicaoAberta();
};

} // namespace C_DetailGrid2
