#include "frame/C_DetailGrid2.h"

#include <stdexcept>
#include <typeinfo>
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_DetailGrid2 {

using namespace plat::ui;
using plat::db::DataSetState;

namespace {

void semCommit(bool) {}
void semCancel() {}

const QString kSpeedButton = QStringLiteral("TSpeedButton");
const QString kMenuItem = QStringLiteral("TMenuItem");
const QString kDbGrid = QStringLiteral("TDBGrid");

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

} // namespace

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
        if (db.inTransaction()) db.rollback();
        // The cached changes stay: the user goes on editing and a later save applies them again.
        if (voltaEdicao) {
            try {
                voltaEdicao();
            } catch (const std::exception&) {
                // The original error is the one the user must see.
            }
        }
        throw;
    }
    tabela.commitUpdates();
}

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
        try {
            if (editando(tabela)) tabela.cancel();
            tabela.cancelUpdates();
        } catch (const std::exception&) {
        }
        throw;
    }
    tabela.commitUpdates();
}

void ExecutaSaidaDoFoco(Form& form, bool exato)
{
    QWidget* ativo = form.activeControl();
    DbEdit* edit = dynamic_cast<DbEdit*>(ativo);
    if (edit && exato && typeid(*edit) != typeid(DbEdit)) edit = nullptr;
    if (exato && !edit) return;
    ControlEvents::Notify saida;
    if (edit) {
        ControlEvents& ev = events(edit);
        saida = std::move(ev.onExit);
        ev.onExit = {};
    }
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

void RestauraControles(Form& form, TSavedObjects& salvos, int& count)
{
    for (int i = 0; i < count && i < int(salvos.size()); ++i) {
        TSavedObject& s = salvos[size_t(i)];
        if (i == 0) {
            form.onShow = s.OnShow;
            continue;
        }
        if (!s.SavedObject) continue;
        if (s.SavedClass == kSpeedButton) static_cast<ToolButton*>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == kMenuItem) static_cast<MenuItem*>(s.SavedObject.data())->setEnabled(s.Enabled);
        else if (s.SavedClass == kDbGrid) static_cast<grid::DataGrid*>(s.SavedObject.data())->setReadOnly(s.ReadOnly);
    }
    count = 0;
}

Translation* MontaTraducao(Form& form, const QString& nome)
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

void EnterDoEditor(Form& form, QChar& key)
{
    using C_Global_Form::AcaoEnter;
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::Passa, AcaoEnter::ProximaColuna,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(form, key, regras);
}

void CancelaTabela(plat::db::Query& tabela)
{
    if (editando(tabela)) tabela.cancel();
    tabela.cancelUpdates();
}

TF_DetailGrid2::TF_DetailGrid2(QWidget* owner, const QString& name) : Form(owner, name)
{
    using C_Global_Form::EstiloBarra;
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, EstiloBarra::Antigo);
    Panel_ToolBar = b.Panel_ToolBar;
    ToolBar1 = b.ToolBar1;
    B_Novo = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Novo"),
                                          QStringLiteral("&Novo"), QStringLiteral("Grava e insere um novo registro"));
    B_Grava = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Grava"),
                                           QStringLiteral("&Grava"), QStringLiteral("Grava e fecha a tela"));
    B_Sair = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Sair"),
                                          QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    MontaMenusETraducao(*this, QStringLiteral("Alt+Enter"), QStringLiteral("siLang_F_DetailGrid2"),
                        siLang_F_DetailGrid2);
    keyPreview = true;
    setPosition(FormPosition::ScreenCenter);

    LigaEventos(*this);
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

void TF_DetailGrid2::lePermissoes()
{
    const C_EntryGrid2::Permissoes p = C_EntryGrid2::LePermissoes();
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
}

void TF_DetailGrid2::cancelaEdicaoAberta()
{
    if (MainTable && editando(*MainTable)) MainTable->cancel();
}

void TF_DetailGrid2::NovoRegistro(plat::db::Query& MTable)
{
    lePermissoes();
    RestauraControles(*this, SavedObjects, SavedObjectsCount);
    SavedObjectsCount = 0;
    MainTable = &MTable;
    SaveObjectsNow = false;
    Novo();
    showModal();
    cancelaEdicaoAberta();
}

void TF_DetailGrid2::AlteraRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    lePermissoes();
    if (!onShow && !SavedObjects.empty()) onShow = SavedObjects.front().OnShow;
    SaveObjectsNow = NO_Update;
    Altera();
    showModal();
    cancelaEdicaoAberta();
}

void TF_DetailGrid2::ExcluiRegistro(plat::db::Query& MTable)
{
    if (messageDlg(QStringLiteral("Deseja excluir registro?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    MainTable = &MTable;
    ExcluiNaTransacao(*MainTable, OnCommit);
}

void TF_DetailGrid2::ConsultaRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    struct Reativa {
        TF_DetailGrid2& f;
        ~Reativa()
        {
            f.B_Grava->setEnabled(true);
            f.B_Novo->setEnabled(true);
            f.Grava1->setEnabled(true);
            f.Novo1->setEnabled(true);
        }
    } reativa{*this};
    showModal();
}

void TF_DetailGrid2::Novo()
{
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid2::Altera()
{
    if (MainTable) MainTable->edit();
}

void TF_DetailGrid2::Grava()
{
    ExecutaOnExit();
    if (!MainTable) return;
    GravaNaTransacao(*MainTable, OnCommit, [this] { Altera(); });
}

void TF_DetailGrid2::Cancela()
{
    if (MainTable) CancelaTabela(*MainTable);
}

void TF_DetailGrid2::ExecutaOnExit() { ExecutaSaidaDoFoco(*this, true); }

void TF_DetailGrid2::FormCreate()
{
    OnCommit = semCommit;
    OnCancel = semCancel;
    SavedObjectsCount = 0;
}

void TF_DetailGrid2::FormShow()
{
    if (!FirstTabField || !FirstTabField->isEnabled()) return;
    try {
        if (canFocus(FirstTabField)) setActiveControl(FirstTabField);
    } catch (const std::exception&) {
        // A control that refuses the focus is no reason to keep the editor closed.
    }
}

void TF_DetailGrid2::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    if (SaveObjectsNow && isActiveWindow()) runHandler(this, [this] { FormActivate(); });
}

void TF_DetailGrid2::FormActivate()
{
    if (!SaveObjectsNow) return;
    TravaControles(*this, SavedObjects, SavedObjectsCount, B_Sair, Sair1);
    SaveObjectsNow = false;
}

void TF_DetailGrid2::FormClose(CloseAction& action)
{
    if (!MainTable || NO_Update || !MainTable->cachedUpdates) return;
    if (!MainTable->updatesPending() && !U_KALVO::RegistroAlterado(MainTable)) return;
    const int r = messageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), MsgType::Confirmation,
                             Btn::YesNoCancel);
    if (r == Result::Yes) {
        // A failed save reports its error and keeps the editor open in edit.
        if (!runHandler(this, [this] { Grava(); })) action = CloseAction::None;
    } else if (r == Result::No) {
        Cancela();
    } else {
        action = CloseAction::None;
    }
}

void TF_DetailGrid2::FormKeyPress(QChar& key) { EnterDoEditor(*this, key); }

void TF_DetailGrid2::B_NovoClick()
{
    Grava();
    Novo();
    if (onShow) onShow(*this);
}

void TF_DetailGrid2::B_GravaClick()
{
    Grava();
    close();
}

void TF_DetailGrid2::B_SairClick() { close(); }

} // namespace C_DetailGrid2
