#include "frame/C_DetailGrid5.h"

#include "frame/C_Consult_Form5.h"
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Translation.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_DetailGrid5 {

using namespace plat::ui;
using plat::db::DataSetState;

namespace {

void semCommit(bool) {}
void semCancel() {}

bool editando(const plat::db::DataSet& ds)
{
    return ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner, const QString& name) : Form(owner, name)
{
    using C_Global_Form::EstiloBarra;
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, EstiloBarra::Novo);
    Panel_ToolBar = b.Panel_ToolBar;
    ToolBar1 = b.ToolBar1;
    B_Novo = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                                          QStringLiteral("Gravar e inserir um registro"));
    B_Grava = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("B_Grava"),
                                           QStringLiteral("&Grava"), QStringLiteral("Gravar e fechar a tela"));
    B_Sair = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                          QStringLiteral("Fechar a janela"));
    C_DetailGrid2::MontaMenusETraducao(*this, QStringLiteral("Enter"), QStringLiteral("siLang_F_DetailGrid5"),
                                       siLang_F_DetailGrid5);
    keyPreview = true;
    setBorderStyle(BorderStyle::Single);
    setPosition(FormPosition::ScreenCenter);

    C_DetailGrid2::LigaEventos(*this);
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::lePermissoes()
{
    const C_EntryGrid2::Permissoes p = C_EntryGrid2::LePermissoes();
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
}

void TF_DetailGrid5::cancelaEdicaoAberta()
{
    if (MainTable && editando(*MainTable)) MainTable->cancel();
}

void TF_DetailGrid5::NovoRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    lePermissoes();
    C_DetailGrid2::RestauraControles(*this, SavedObjects, SavedObjectsCount);
    SavedObjectsCount = 0;
    SaveObjectsNow = false;
    Novo();
    showModal();
    cancelaEdicaoAberta();
}

void TF_DetailGrid5::AlteraRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    lePermissoes();
    if (!onShow && !SavedObjects.empty()) onShow = SavedObjects.front().OnShow;
    SaveObjectsNow = NO_Update;
    Altera();
    showModal();
    cancelaEdicaoAberta();
}

void TF_DetailGrid5::ExcluiRegistro(plat::db::Query& MTable, bool Pergunta, int Retorno)
{
    const int resposta = Pergunta ? messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")),
                                               MsgType::Confirmation, Btn::YesNo)
                                  : Retorno;
    if (resposta != Result::Yes) return;
    MainTable = &MTable;
    C_DetailGrid2::ExcluiNaTransacao(*MainTable, OnCommit);
}

void TF_DetailGrid5::ConsultaRegistro(plat::db::Query& MTable)
{
    MainTable = &MTable;
    struct Estado {
        TF_DetailGrid5& f;
        bool grava, novo, grava1, novo1;
        ~Estado()
        {
            f.B_Grava->setEnabled(grava);
            f.B_Novo->setEnabled(novo);
            f.Grava1->setEnabled(grava1);
            f.Novo1->setEnabled(novo1);
        }
    } estado{*this, B_Grava->isEnabled(), B_Novo->isEnabled(), Grava1->isEnabled(), Novo1->isEnabled()};
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    showModal();
}

void TF_DetailGrid5::Novo()
{
    if (MainTable) MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    if (MainTable) MainTable->edit();
}

void TF_DetailGrid5::Grava()
{
    if (!MainTable) return;
    C_DetailGrid2::GravaNaTransacao(*MainTable, OnCommit, [this] { Altera(); });
}

void TF_DetailGrid5::Cancela()
{
    if (MainTable) C_DetailGrid2::CancelaTabela(*MainTable);
}

void TF_DetailGrid5::ExecutaOnExit() { C_DetailGrid2::ExecutaSaidaDoFoco(*this, false); }

void TF_DetailGrid5::FormCreate()
{
    OnCommit = semCommit;
    OnCancel = semCancel;
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && canFocus(FirstTabField)) setActiveControl(FirstTabField);
}

void TF_DetailGrid5::showEvent(QShowEvent* e)
{
    Form::showEvent(e);
    if (SaveObjectsNow && isActiveWindow()) runHandler(this, [this] { FormActivate(); });
}

void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow) return;
    C_DetailGrid2::TravaControles(*this, SavedObjects, SavedObjectsCount, B_Sair, Sair1);
    SaveObjectsNow = false;
}

void TF_DetailGrid5::FormClose(CloseAction& action)
{
    if (!MainTable || NO_Update) return;
    if (editando(*MainTable)) ExecutaOnExit();
    if (!MainTable->cachedUpdates) return;
    if (!MainTable->updatesPending() && !U_KALVO::RegistroAlterado(MainTable)) return;
    const int r = messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")), MsgType::Confirmation, Btn::YesNoCancel);
    if (r == Result::Yes) {
        if (!runHandler(this, [this] { Grava(); })) action = CloseAction::None;
    } else if (r == Result::No) {
        Cancela();
    } else {
        action = CloseAction::None;
    }
}

void TF_DetailGrid5::FormKeyPress(QChar& key) { C_DetailGrid2::EnterDoEditor(*this, key); }

void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    if (onShow) onShow(*this);
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    close();
}

void TF_DetailGrid5::B_SairClick() { close(); }

void TF_DetailGrid5::CliqueTitulo(grid::DataGrid& grid, int column)
{
    // The same ordering as the consultation screens.
    HourglassCursor ampulheta;
    if (column < 0 || column >= grid.columnCount()) return;
    const QString campo = grid.column(column).fieldName;
    auto* query = dynamic_cast<plat::db::Query*>(grid.dataSet());
    if (!query || campo.isEmpty()) return;
    QStringList linhas = query->sql.lines();
    C_Consult_Form5::OrdenaPorCampo(linhas, campo);
    query->sql.assign(linhas);
    query->open();
}

} // namespace C_DetailGrid5
