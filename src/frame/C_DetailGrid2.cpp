/*
 * Turns the owner's requests to add, delete or consult a record into calls to the base editor, and
 * wires the buttons and form events to them. Saving goes through Grava, whether a button or the
 * close question asks for it. Novo and Grava are handed on as lambdas, so a descendant's override
 * is the one that runs.
 */
#include "frame/C_DetailGrid2.h"

#include <stdexcept>
#include "platform/ui/Dialogs.h"

namespace C_DetailGrid2 {

using namespace plat::ui;

TF_DetailGrid2::TF_DetailGrid2(QWidget* owner, const QString& name)
    : TF_DetailGrid(owner, name,
                    {QStringLiteral("Grava e insere um novo registro"), QStringLiteral("Grava e fecha a tela"),
                     QStringLiteral("Fechar a tela"), QStringLiteral("Alt+Enter"),
                     QStringLiteral("siLang_F_DetailGrid2"), C_Global_Form::EstiloBarra::Antigo, true})
{
    siLang_F_DetailGrid2 = traducao();
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

void TF_DetailGrid2::NovoRegistro(plat::db::Query& MTable)
{
    entraNovoRegistro(MTable, false, [this] { Novo(); });
}

void TF_DetailGrid2::ExcluiRegistro(plat::db::Query& MTable)
{
    if (messageDlg(QStringLiteral("Deseja excluir registro?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    excluiDaTabela(MTable);
}

void TF_DetailGrid2::ConsultaRegistro(plat::db::Query& MTable) { entraConsulta(MTable, true); }

void TF_DetailGrid2::Novo() { insereNaTabela(); }

void TF_DetailGrid2::Grava()
{
    // ExecutaOnExit sits here, ahead of gravaTabela, so that both buttons and the close question
    // get it without calling it themselves.
    ExecutaOnExit();
    gravaTabela();
}

void TF_DetailGrid2::FormCreate()
{
    instalaCallbacksVazios();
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

void TF_DetailGrid2::FormClose(CloseAction& action)
{
    // Without a table, or with NO_Update set, no question is asked and action keeps the value it
    // came with.
    if (!MainTable || NO_Update) return;
    perguntaAoFechar(action, QStringLiteral("Dados alterados. Deseja gravar o registro?"), [this] { Grava(); });
}

void TF_DetailGrid2::B_NovoClick()
{
    Grava();
    Novo();
    // The form stays open for the next record, so the show event is raised by hand to bring the
    // focus back to the first field.
    if (onShow) onShow(*this);
}

void TF_DetailGrid2::B_GravaClick()
{
    Grava();
    close();
}

} // namespace C_DetailGrid2
