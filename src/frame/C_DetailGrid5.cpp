/*
 * Lets the owner add, delete or consult a record through the base editor, with message texts taken
 * from the translation component. Grava saves and nothing more, so the two buttons, and the close
 * handler for a record in edit or insert state, call ExecutaOnExit themselves beforehand.
 * CliqueTitulo stands apart: it rewrites the SQL of a grid's query to order by the clicked column.
 */
#include "frame/C_DetailGrid5.h"

#include "frame/C_Consult_Form5.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Translation.h"

namespace C_DetailGrid5 {

using namespace plat::ui;
using plat::db::DataSetState;

TF_DetailGrid5::TF_DetailGrid5(QWidget* owner, const QString& name)
    : TF_DetailGrid(owner, name,
                    {QStringLiteral("Gravar e inserir um registro"), QStringLiteral("Gravar e fechar a tela"),
                     QStringLiteral("Fechar a janela"), QStringLiteral("Enter"), QStringLiteral("siLang_F_DetailGrid5"),
                     C_Global_Form::EstiloBarra::Novo, false})
{
    siLang_F_DetailGrid5 = traducao();
    setBorderStyle(BorderStyle::Single);
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

void TF_DetailGrid5::NovoRegistro(plat::db::Query& MTable)
{
    entraNovoRegistro(MTable, true, [this] { Novo(); });
}

void TF_DetailGrid5::ExcluiRegistro(plat::db::Query& MTable, bool Pergunta, int Retorno)
{
    // Without Pergunta no dialog appears and Retorno is compared in its place: 6 goes on to the
    // delete, 7 or 0 returns with the table untouched.
    const int resposta = Pergunta ? messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")),
                                               MsgType::Confirmation, Btn::YesNo)
                                  : Retorno;
    if (resposta != Result::Yes) return;
    excluiDaTabela(MTable);
}

void TF_DetailGrid5::ConsultaRegistro(plat::db::Query& MTable) { entraConsulta(MTable, false); }

void TF_DetailGrid5::Novo() { insereNaTabela(); }

void TF_DetailGrid5::Grava() { gravaTabela(); }

void TF_DetailGrid5::FormCreate()
{
    instalaCallbacksVazios();
    // Overwrites FirstTabField with the control that is active at creation; FormShow brings the
    // focus back to it for each new record.
    FirstTabField = activeControl();
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && canFocus(FirstTabField)) setActiveControl(FirstTabField);
}

void TF_DetailGrid5::FormClose(CloseAction& action)
{
    if (!MainTable || NO_Update) return;
    const DataSetState estado = MainTable->state();
    // Has to come before the question, because the Grava passed to it does not run the exit step;
    // in other states it is skipped.
    if (estado == DataSetState::Edit || estado == DataSetState::Insert) ExecutaOnExit();
    perguntaAoFechar(action, siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")), [this] { Grava(); });
}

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

void TF_DetailGrid5::CliqueTitulo(grid::DataGrid& grid, int column)
{
    // The same ordering as the consultation screens.
    HourglassCursor ampulheta;
    // Rejects -1 as well as an index equal to columnCount before column() is asked for it.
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
