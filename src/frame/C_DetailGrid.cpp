/*
 * Runs a modal record editor over a query owned by the caller. An entry method stores the query in
 * MainTable, usually puts it in insert or edit, and shows the form modally; saving and deleting go
 * through transaction functions that keep the database and the query's cached changes in step. For
 * a user without update permission, SaveObjectsNow requests a read-only lock that is applied when
 * the form becomes active. The states from before the lock stay in SavedObjects until a new record
 * or another lock puts them back.
 */
#include "frame/C_DetailGrid.h"
#include "platform/db/DataSource.h"

#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <vector>
#include <QApplication>
#include <QKeyEvent>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Translation.h"

namespace C_DetailGrid {

using namespace plat::ui;
using plat::db::DataSetState;

namespace {

void semCommit(bool) {}
void semCancel() {}

// These tags are written by TravaControles and compared by RestauraControles, which picks its
// static_cast by them. A tag must therefore match the class that was tested when the state was
// saved.
const QString kSpeedButton = QStringLiteral("TSpeedButton");
const QString kMenuItem = QStringLiteral("TMenuItem");
const QString kDbGrid = QStringLiteral("TDBGrid");

// Called before any transaction starts, so a query without a database fails with its data
// untouched.
plat::db::Database& bancoDe(plat::db::Query& tabela)
{
    plat::db::Database* db = tabela.database();
    if (!db) throw std::runtime_error(("Banco de dados não encontrado para " + tabela.objectName()).toStdString());
    return *db;
}

bool editando(const plat::db::DataSet& ds)
{
    return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert;
}

Translation* montaTraducao(Form& form, const QString& nome)
{
    auto* t = new Translation(&form);
    t->setObjectName(nome);
    t->setTexts(QStringLiteral("IDS_0"), {QStringLiteral("Deseja excluir registro?"),
                                          QStringLiteral("Desea borrar el registro?"),
                                          QStringLiteral("Do you delete record?")});
    t->setTexts(QStringLiteral("IDS_1"), {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                          QStringLiteral("Desea gravar el registro?"),
                                          QStringLiteral("Do you save record?")});
    return t;
}

} // namespace

// The steps depend on their order: the post moves the open edit into the cache, applyUpdates sends
// the cache to the database, and the callback runs while its own work can still be rolled back
// with the record.
void GravaNaTransacao(plat::db::Query& tabela, TOnCommit onCommit, const std::function<void()>& voltaEdicao)
{
    plat::db::Database& db = bancoDe(tabela);
    if (!db.inTransaction()) db.startTransaction();
    try {
        if (editando(tabela)) tabela.post();
        tabela.applyUpdates();
        if (onCommit) onCommit(false);
        // A transaction the caller had started is committed too.
        if (db.inTransaction()) db.commit();
    } catch (...) {
        // The test covers a failure that comes when the transaction has already ended. The
        // rollback precedes VoltaAEdicao so that a row read again there is not one from the failed
        // save.
        if (db.inTransaction()) db.rollback();
        // The cached changes stay: the user goes on editing and a later save applies them again.
        VoltaAEdicao(tabela, voltaEdicao);
        throw;
    }
    // Reached only when the commit went through. Forgetting the changes any earlier would leave
    // nothing to apply again after a failed commit.
    tabela.commitUpdates();
}

// Copies the record's values, runs voltaEdicao, then writes back those that differ. If the user
// typed 12 over a stored 10 and the edit step reads 10 again, 12 is set once more. A closed or
// empty dataset has nothing to copy, but voltaEdicao still runs.
void VoltaAEdicao(plat::db::DataSet& tabela, const std::function<void()>& voltaEdicao)
{
    if (!voltaEdicao) return;
    std::vector<std::pair<int, plat::Variant>> digitados;
    // The values are kept by field index, so they are valid only for this set of fields. If
    // voltaEdicao rebuilds the fields, the generation differs and nothing is written back.
    const std::uint64_t campos = tabela.fieldsGeneration();
    if (tabela.active() && !tabela.isEmpty())
        for (int i = 0; i < tabela.fieldCount(); ++i)
            if (!tabela.field(i).isCalculated()) digitados.emplace_back(i, tabela.field(i).value());
    try {
        voltaEdicao();
        if (!editando(tabela) || tabela.fieldsGeneration() != campos) return;
        for (const auto& [i, valor] : digitados) {
            plat::db::Field& f = tabela.field(i);
            if (!f.readOnly && !(f.value() == valor)) f.setValue(valor);
        }
    } catch (const std::exception&) {
        // The original error is the one the user must see.
    }
}

// Unlike a save, a failed delete is not kept for another try, so the record returns to the query
// instead of staying removed in its cache.
void ExcluiNaTransacao(plat::db::Query& tabela, TOnCommit onCommit)
{
    plat::db::Database& db = bancoDe(tabela);
    if (!db.inTransaction()) db.startTransaction();
    try {
        tabela.remove();
        tabela.applyUpdates();
        if (onCommit) onCommit(true);
        if (db.inTransaction()) db.commit();
    } catch (...) {
        if (db.inTransaction()) db.rollback();
        // The cancel has its own try block so that an error in it cannot replace the one that
        // stopped the delete, which is raised again below.
        try {
            CancelaTabela(tabela);
        } catch (const std::exception&) {
        }
        throw;
    }
    tabela.commitUpdates();
}

// With exato false, a focused control that is not a data-aware edit only loses the focus and gets
// it back; no handler runs. With exato true, nothing happens to it at all.
void ExecutaSaidaDoFoco(Form& form, bool exato)
{
    QWidget* ativo = form.activeControl();
    DbEdit* edit = dynamic_cast<DbEdit*>(ativo);
    if (edit && exato && typeid(*edit) != typeid(DbEdit)) edit = nullptr;
    if (exato && !edit) return;
    ControlEvents::Notify saida;
    if (edit) {
        ControlEvents& ev = events(edit);
        // The handler is taken off before the focus moves, otherwise the focus change could run it
        // in addition to the direct call at the end. Moving from it need not leave it empty, hence
        // the explicit clearing.
        saida = std::move(ev.onExit);
        ev.onExit = {};
    }
    // Its destructor undoes the changes on a normal return and on an exception alike. The raw edit
    // pointer is used only while the guarded one is set, since the handler may destroy the
    // control. An error from giving back the focus is swallowed because an exception leaving a
    // destructor ends the program.
    struct Reata {
        Form& form;
        QPointer<QWidget> ativo;
        DbEdit* edit;
        ControlEvents::Notify& saida;
        ~Reata()
        {
            if (edit && ativo) events(edit).onExit = std::move(saida);
            if (ativo && form.canFocus(ativo)) {
                try {
                    form.setActiveControl(ativo);
                } catch (const std::exception&) {
                }
            }
        }
    } reata{form, ativo, edit, saida};
    // Losing the focus writes the edit's text into its field.
    form.setActiveControl(nullptr);
    if (edit && saida) saida(edit);
}

// On return the form has no show handler, as entry 0 holds it. A form with two lockable buttons
// and one grid gives four entries, the form's included.
void TravaControles(Form& form, TSavedObjects& salvos, int& count, const QObject* sair, const QObject* sairItem)
{
    // Locked again before a new record undid the last lock: undo it first, or the disabled
    // states would be saved as the ones to return to.
    if (count > 0) RestauraControles(form, salvos, count);
    salvos.clear();
    TSavedObject zero;
    zero.SavedObject = &form;
    zero.SavedClass = QString::fromLatin1(form.metaObject()->className());
    zero.OnShow = std::move(form.onShow);
    form.onShow = {};
    salvos.push_back(std::move(zero));
    // Exact classes only, as the lock always handled: tool-bar buttons, menu items, grids.
    for (QObject* o : form.findChildren<QObject*>()) {
        // The exit button and exit menu item match no branch below, so they stay enabled and get
        // no entry; the user can still leave a locked form.
        TSavedObject s;
        s.SavedObject = o;
        if (typeid(*o) == typeid(ToolButton) && o != sair) {
            auto* b = static_cast<ToolButton*>(o);
            s.SavedClass = kSpeedButton;
            s.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (typeid(*o) == typeid(MenuItem) && o != sairItem) {
            auto* m = static_cast<MenuItem*>(o);
            s.SavedClass = kMenuItem;
            s.Enabled = m->isEnabled();
            m->setEnabled(false);
        } else if (typeid(*o) == typeid(grid::DataGrid)) {
            auto* g = static_cast<grid::DataGrid*>(o);
            s.SavedClass = kDbGrid;
            s.ReadOnly = g->isReadOnly();
            g->setReadOnly(true);
        } else {
            continue;
        }
        salvos.push_back(std::move(s));
    }
    count = int(salvos.size());
}

// Does nothing when count is 0, so it may be called without a lock. The entries themselves are not
// erased, and the handler is copied, not moved, because AlteraRegistro may still take it from
// entry 0.
void RestauraControles(Form& form, TSavedObjects& salvos, int& count)
{
    for (int i = 0; i < count && i < int(salvos.size()); ++i) {
        TSavedObject& s = salvos[size_t(i)];
        if (i == 0) {
            form.onShow = s.OnShow;
            continue;
        }
        // The pointer is null when the control was destroyed after the lock.
        if (!s.SavedObject) continue;
        if (s.SavedClass == kSpeedButton) static_cast<ToolButton*>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == kMenuItem) static_cast<MenuItem*>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == kDbGrid) static_cast<grid::DataGrid*>(s.SavedObject.data())->setReadOnly(s.ReadOnly);
    }
    count = 0;
}

void CancelaTabela(plat::db::Query& tabela)
{
    if (editando(tabela)) tabela.cancel();
    tabela.cancelUpdates();
}

// B_Novo and B_Grava get no click handler here. Their menu items press the buttons, so a handler
// attached to a button serves the menu and its shortcut as well.
TF_DetailGrid::TF_DetailGrid(QWidget* owner, const QString& name, const Textos& textos)
    : Form(owner, name), saidaSoDeEdit_(textos.saidaSoDeEdit)
{
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, textos.estilo);
    Panel_ToolBar = b.Panel_ToolBar;
    ToolBar1 = b.ToolBar1;
    auto botao = [&](const char* nome, const QString& caption, const QString& hint) {
        return C_Global_Form::AdicionaBotao(*ToolBar1, textos.estilo, QString::fromLatin1(nome), caption, hint);
    };
    B_Novo = botao("B_Novo", QStringLiteral("&Novo"), textos.hintNovo);
    B_Grava = botao("B_Grava", QStringLiteral("&Grava"), textos.hintGrava);
    B_Sair = botao("B_Sair", QStringLiteral("&Sair"), textos.hintSair);

    PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), this);
    Novo1 = PopupMenu1->addItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"), QStringLiteral("Ins"));
    Grava1 = PopupMenu1->addItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"), QStringLiteral("Ctrl+S"));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
    PopupMenu1->attachTo(this);

    PopupMenu2 = new PopupMenu(QStringLiteral("PopupMenu2"), this);
    Adiciona1 = PopupMenu2->addItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QStringLiteral("Ins"));
    Modifica1 = PopupMenu2->addItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), textos.atalhoModifica);
    Exclui1 = PopupMenu2->addItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"), QStringLiteral("Ctrl+Del"));
    // Not the window's: these keys belong to the linked grids (see eventFilter).
    for (MenuItem* m : {Adiciona1, Modifica1, Exclui1}) removeAction(m);

    traducao_ = montaTraducao(*this, textos.nomeTraducao);
    keyPreview = true;
    setPosition(FormPosition::ScreenCenter);

    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    Novo1->onClick = [this](MenuItem&) { B_Novo->click(); };
    Grava1->onClick = [this](MenuItem&) { B_Grava->click(); };
    Sair1->onClick = [this](MenuItem&) { B_Sair->click(); };
    onActivate = [this](Form&) { FormActivate(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

TF_DetailGrid::~TF_DetailGrid() = default;

plat::db::DataSet* TF_DetailGrid::linha() const
{
    if (MainTable) return MainTable.data();
    return FonteDaLinha ? FonteDaLinha->dataSet() : nullptr;
}

// The grid is kept through a guarded pointer, so one destroyed before the form is simply skipped
// in itemDaGrade.
void TF_DetailGrid::AnexaMenuGrade(QWidget* grade)
{
    if (!grade) return;
    PopupMenu2->attachTo(grade);
    grades_.emplace_back(grade);
}

// Finds the PopupMenu2 item for a key event inside a linked grid, or null to let the event take
// its normal way. A disabled item counts as no match: with Exclui1 disabled, Ctrl+Del is passed on
// to the form.
MenuItem* TF_DetailGrid::itemDaGrade(QObject* obj, QEvent* e) const
{
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return nullptr;
    if (grades_.empty() || !obj->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(obj);
    // Keys typed in another top-level window are left alone.
    if (w->window() != this) return nullptr;
    bool naGrade = false;
    // The key may arrive at a child of the grid, such as an edit placed in a cell, so descendants
    // count too.
    for (const QPointer<QWidget>& g : grades_)
        if (g && (g == w || g->isAncestorOf(w))) naGrade = true;
    if (!naGrade) return nullptr;
    const QKeySequence tecla(static_cast<QKeyEvent*>(e)->keyCombination());
    for (MenuItem* m : {Adiciona1, Modifica1, Exclui1})
        if (m->isEnabled() && !m->shortcut().isEmpty() && m->shortcut() == tecla) return m;
    return nullptr;
}

bool TF_DetailGrid::eventFilter(QObject* obj, QEvent* e)
{
    // Inside a linked grid its menu's keys come first: the override keeps the form's own
    // shortcuts (New on Ins) from firing, and the key press runs the item.
    if (MenuItem* m = itemDaGrade(obj, e)) {
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        // Only the first delivery of the key, to the control that has the focus.
        if (obj == QApplication::focusWidget()) {
            m->click();
            return true;
        }
    }
    return Form::eventFilter(obj, e);
}

void TF_DetailGrid::lePermissoes()
{
    const C_EntryGrid::Permissoes p = C_EntryGrid::LePermissoes();
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
}

// Ends only the edit left open when the window closed. Changes already posted to the cache stay
// for the owner.
void TF_DetailGrid::cancelaEdicaoAberta()
{
    if (MainTable && editando(*MainTable)) MainTable->cancel();
}

void TF_DetailGrid::instalaCallbacksVazios()
{
    OnCommit = semCommit;
    OnCancel = semCancel;
}

// MainTable has to be set before novo runs, as insereNaTabela does nothing without it.
void TF_DetailGrid::entraNovoRegistro(plat::db::Query& MTable, bool tabelaAntes, const std::function<void()>& novo)
{
    if (tabelaAntes) MainTable = &MTable;
    lePermissoes();
    // The form can be reused after a locked edit. Without this step the new record would be shown
    // with disabled buttons and read-only grids.
    RestauraControles(*this, SavedObjects, SavedObjectsCount);
    SavedObjectsCount = 0;
    MainTable = &MTable;
    SaveObjectsNow = false;
    novo();
    showModal();
    cancelaEdicaoAberta();
}

void TF_DetailGrid::AlteraRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    lePermissoes();
    // A lock from an earlier showing left the form without its show handler, so it is fetched back
    // before showModal.
    if (!onShow && !SavedObjects.empty()) onShow = SavedObjects.front().OnShow;
    // This only requests the lock. NO_Update must have been read by then, and FormActivate does
    // the locking once the window is active.
    SaveObjectsNow = NO_Update;
    Altera();
    showModal();
    cancelaEdicaoAberta();
}

// The query is left in the state it came in: no insert or edit is started here.
void TF_DetailGrid::entraConsulta(plat::db::Query& MTable, bool reativa)
{
    MainTable = &MTable;
    // The states are read before the buttons are disabled and put back by the destructor, even if
    // showModal throws. A B_Novo that was disabled before stays so with reativa false and ends up
    // enabled with reativa true.
    struct Estado {
        TF_DetailGrid& f;
        bool grava, novo, grava1, novo1;
        ~Estado()
        {
            f.B_Grava->setEnabled(grava);
            f.B_Novo->setEnabled(novo);
            f.Grava1->setEnabled(grava1);
            f.Novo1->setEnabled(novo1);
        }
    } estado{*this, reativa || B_Grava->isEnabled(), reativa || B_Novo->isEnabled(),
             reativa || Grava1->isEnabled(), reativa || Novo1->isEnabled()};
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    showModal();
}

void TF_DetailGrid::excluiDaTabela(plat::db::Query& MTable)
{
    MainTable = &MTable;
    ExcluiNaTransacao(*MainTable, OnCommit);
}

void TF_DetailGrid::insereNaTabela()
{
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid::Altera()
{
    if (MainTable) MainTable->edit();
}

// Altera is passed as the way back to edit, so after a failed save the user is on the same record
// with the typed values.
void TF_DetailGrid::gravaTabela()
{
    if (!MainTable) return;
    GravaNaTransacao(*MainTable, OnCommit, [this] { Altera(); });
}

void TF_DetailGrid::Cancela()
{
    if (MainTable) CancelaTabela(*MainTable);
}

void TF_DetailGrid::ExecutaOnExit() { ExecutaSaidaDoFoco(*this, saidaSoDeEdit_); }

// Needs MainTable to be set. A query without cached updates closes without a question.
void TF_DetailGrid::perguntaAoFechar(CloseAction& action, const QString& pergunta, const std::function<void()>& grava)
{
    if (!MainTable->cachedUpdates) return;
    // Both tests are needed to close silently: no changes waiting in the cache and no alteration
    // reported for the current record.
    if (!MainTable->updatesPending() && !U_KALVO::RegistroAlterado(MainTable)) return;
    const int r = messageDlg(pergunta, MsgType::Confirmation, Btn::YesNoCancel);
    if (r == Result::Yes) {
        // A failed save reports its error and keeps the editor open in edit.
        if (!runHandler(this, grava)) action = CloseAction::None;
    } else if (r == Result::No) {
        // The action is left as it was, so the close goes on after the changes are dropped. Any
        // answer other than Yes or No ends in the branch below and keeps the editor open.
        Cancela();
    } else {
        action = CloseAction::None;
    }
}

void TF_DetailGrid::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    // When the window is not active yet, the lock waits for its activation. FormActivate clears
    // the flag, so the two paths cannot both lock in one showing.
    if (SaveObjectsNow && isActiveWindow()) runHandler(this, [this] { FormActivate(); });
}

// Activation also happens when the user comes back from another window. The flag limits the lock
// to the first one after AlteraRegistro asked for it.
void TF_DetailGrid::FormActivate()
{
    if (!SaveObjectsNow) return;
    TravaControles(*this, SavedObjects, SavedObjectsCount, B_Sair, Sair1);
    SaveObjectsNow = false;
}

void TF_DetailGrid::FormKeyPress(QChar& key)
{
    using C_Global_Form::AcaoEnter;
    // Built at the first key press and shared by all editors of this base.
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::Passa, AcaoEnter::ProximaColuna,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

// Leaving through close() lets a close handler still refuse, as perguntaAoFechar does with
// CloseAction::None.
void TF_DetailGrid::B_SairClick() { close(); }

} // namespace C_DetailGrid
