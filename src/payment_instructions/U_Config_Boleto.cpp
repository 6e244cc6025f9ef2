// The layout-field editor of a bar-code type.
#include "payment_instructions/U_Config_Boleto.h"

#include <QGridLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_Config_Boleto {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;

// Edits one layout field of a bar-code type and checks its column name against the database
// catalogue. LigaDados binds every data control to one source, and the constructor calls it once
// the controls exist. The column name can be typed, and is then checked on leaving the field, or
// picked from a list with the button or F3. On a new row, a valid name also serves as the default
// description.
TF_Config_Boleto* F_Config_Boleto = nullptr;

namespace {
using plat::u;
} // namespace

// Trims and upper-cases the name before comparing, because Oracle keeps ordinary unquoted names in
// upper case: " valor " is looked up as VALOR. The name is bound, but tag becomes part of the
// statement text, so callers must pass a fixed SQL comment, as DBEdit2Exit does. The view lists
// only tables the session may access, so a missing grant also gives false.
bool CampoDaModalidade(const QString& nome, const QString& tag)
{
    if (nome.trimmed().isEmpty()) return false;
    try {
        Query q;
        q.sql.assign({QStringLiteral("SELECT ") + tag + QStringLiteral(" COLUMN_NAME FROM ALL_TAB_COLUMNS"),
                      QStringLiteral(" WHERE OWNER = 'KALVO_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'"),
                      QStringLiteral("   AND COLUMN_NAME = :COLUMN_NAME")});
        q.param(QStringLiteral("COLUMN_NAME")).setAsString(nome.trimmed().toUpper());
        q.open();
        return !q.isEmpty();
    } catch (const std::exception&) {
        // A failed look-up counts as an unknown column, so the caller shows its usual message
        // instead of an exception reaching the form.
        return false;
    }
}

TF_Config_Boleto::TF_Config_Boleto(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(u("Detalhes Pagamento Eletrônico"));
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    auto edit = [&](const char* nome, const char* campo, const char* rotulo, int linha) {
        auto* e = new DbEdit(corpo);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataField(QString::fromLatin1(campo));
        g->addWidget(new Label(u(rotulo), corpo), linha, 0);
        g->addWidget(e, linha, 1);
        return e;
    };
    DBEdit1 = edit("DBEdit1", "ORDEM", "Ordem", 0);
    DBEdit2 = edit("DBEdit2", "NOME_CAMPO", "Campo", 1);
    B_Campo = new ToolButton(QStringLiteral("..."), corpo);
    B_Campo->setObjectName(QStringLiteral("B_Campo"));
    B_Campo->setToolTip(u("Pesquisa Proprietário"));
    // The button takes no focus, so clicking it does not by itself make DBEdit2 lose focus and
    // check a half-typed name before the list opens.
    B_Campo->setFocusPolicy(Qt::NoFocus);
    g->addWidget(B_Campo, 1, 2);
    DBEdit3 = edit("DBEdit3", "DESCRICAO", "Descrição", 2);
    DBEdit4 = edit("DBEdit4", "POSICAO", "Posição", 3);
    DBEdit5 = edit("DBEdit5", "TAMANHO", "Tamanho", 4);
    RG_Tipo = new DbRadioGroup(QStringLiteral(" Tipo "), corpo);
    RG_Tipo->setObjectName(QStringLiteral("RG_Tipo"));
    // The second list holds the values stored in TIPO, matched by position: "0" for the bar code
    // and "1" for the typeable line.
    RG_Tipo->setItems({u("Código Barra"), u("Linha Digitável")}, {QStringLiteral("0"), QStringLiteral("1")});
    RG_Tipo->setDataField(QStringLiteral("TIPO"));
    g->addWidget(RG_Tipo, 5, 0, 1, 3);
    g->setColumnStretch(1, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(460, 280);

    // Must come after all the edits and RG_Tipo are created, since LigaDados dereferences each of
    // them.
    LigaDados(plat::db::findDataSource(QStringLiteral("F_TipoCodBar.DS_Config_Boleto")));
    onShow = [this](Form&) { FormShow(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    events(B_Campo).onClick = [this](QWidget*) { B_CampoClick(); };
}

TF_Config_Boleto::~TF_Config_Boleto()
{
    if (F_Config_Boleto == this) F_Config_Boleto = nullptr;
}

// Points the base class's row source and the data controls at the same source. A new data control
// has to be added here too, or it will stay unbound.
void TF_Config_Boleto::LigaDados(plat::db::DataSource* ds)
{
    DataSource = ds;
    FonteDaLinha = DataSource;
    for (DbEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5}) e->setDataSource(ds);
    RG_Tipo->setDataSource(ds);
}


void TF_Config_Boleto::FormShow()
{
    FirstTabField = DBEdit2;
    TF_DetailGrid2::FormShow();
}

// Works on the value held by the row, not on the control's text. An empty name is accepted without
// a look-up, and an unknown one only brings up the message.
void TF_Config_Boleto::DBEdit2Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds) return;
    const QString nome = ds->field(QStringLiteral("NOME_CAMPO")).asString().trimmed();
    if (nome.isEmpty()) return;
    if (!CampoDaModalidade(nome, QStringLiteral("/*PRG# 3496*/"))) {
        messageDlg(u("Nome de Campo Inválido!"), MsgType::Error);
        return;
    }
    // The name is copied only into a blank description of a row being inserted: a new row with
    // NOME_CAMPO VALOR and no DESCRICAO gets VALOR, while text already entered or an existing row
    // is kept. No switch to edit state is needed, as the row is already in insert state.
    if (ds->state() == DataSetState::Insert && ds->field(QStringLiteral("DESCRICAO")).asString().trimmed().isEmpty())
        ds->field(QStringLiteral("DESCRICAO")).setAsString(nome);
}

void TF_Config_Boleto::DBEdit2KeyDown(int& key)
{
    if (key == Qt::Key_F3) B_CampoClick();
}

// Lists the columns of the same table that CampoDaModalidade consults, so a picked name is one
// that passes its check. Nothing happens without a row or while the shared search form has not
// been created.
void TF_Config_Boleto::B_CampoClick()
{
    plat::db::DataSet* ds = linha();
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!ds || !dlg) return;
    dlg->Query->close();
    dlg->Query->sql.assign({QStringLiteral("SELECT /*PRG# 3496*/ COLUMN_NAME \"Nome do Campo\" FROM ALL_TAB_COLUMNS"),
                            QStringLiteral(" WHERE OWNER = 'KALVO_FIN' AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'"),
                            QStringLiteral(" ORDER BY COLUMN_NAME")});
    dlg->ResultField = 1;
    // This query has no search-word parameter, so word search must be turned off; the shared form
    // may still have it on from another dialog.
    dlg->WordSearch = false;
    const Variant escolha = dlg->Open();
    if (escolha.isEmptyOrNull()) return;
    // The row enters edit state only after a choice was made, so cancelling the list leaves it
    // untouched.
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    ds->field(QStringLiteral("NOME_CAMPO")).setAsString(escolha.toString());
}

} // namespace U_Config_Boleto
