// The statement-reconciliation history dialog: its controls, the history searches and checks.
#include "payment_instructions/U_Banco_Detalhe_Extrato_Bancario.h"

#include <QGridLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_Banco_Detalhe_Extrato_Bancario {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;

// Edits one reconciliation row of the bank editor and keeps its credit and debit history codes in
// step with their descriptions. The controls are bound to the editor's data source, so the dialog
// keeps no row of its own. Both sides share two routines steered by a credito flag:
// pesquisaHistorico lets the user pick a code, confereHistorico validates it and fills in the
// description. A picked code goes through the same check as a typed one, which is checked when its
// field is left. A refused code ends the current action with a silent abort.
TF_Banco_Detalhe_Extrato_Bancario* F_Banco_Detalhe_Extrato_Bancario = nullptr;

namespace {

using plat::u;

// The credito flag picks the side in these three helpers: true gives CODIGO_HISTORICO_BANCARIO,
// DESC_HIST_CRE and 'C', false gives CODIGO_HISTORICO_BANCARIO_DEB, DESC_HIST_DEB and 'D'. The
// field names must stay the same as those bound in the constructor, or the check would write a
// field that its controls do not show.
const char* campoCodigo(bool credito) { return credito ? "CODIGO_HISTORICO_BANCARIO" : "CODIGO_HISTORICO_BANCARIO_DEB"; }
const char* campoDescricao(bool credito) { return credito ? "DESC_HIST_CRE" : "DESC_HIST_DEB"; }
QString tipo(bool credito) { return credito ? QStringLiteral("C") : QStringLiteral("D"); }

// Must run before a field of the row is written. A row already in edit or insert state is left
// alone, so a new row remains an insert.
void emEdicao(plat::db::DataSet& ds)
{
    if (ds.state() != DataSetState::Edit && ds.state() != DataSetState::Insert) ds.edit();
}

} // namespace

TF_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(u("Banco Extrato Bancário"));
    // The source is looked up by form and component name, so renaming either in the bank editor
    // breaks this binding.
    DataSource = plat::db::findDataSource(QStringLiteral("F_Banco_Detalhe.DS_HistConcBanco"));
    FonteDaLinha = DataSource;

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    auto edit = [&](const char* nome, const char* campo, int linha, int larguraMax) {
        auto* e = new DbEdit(corpo);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(campo));
        if (larguraMax) e->setMaximumWidth(larguraMax);
        g->addWidget(e, linha, 1);
        return e;
    };
    auto texto = [&](const char* nome, const char* campo, int linha) {
        auto* t = new DbText(corpo);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(DataSource);
        t->setDataField(QString::fromLatin1(campo));
        g->addWidget(t, linha, 3);
        return t;
    };
    auto pesquisa = [&](const char* nome, int linha) {
        auto* b = new ToolButton(QStringLiteral("..."), corpo);
        b->setObjectName(QString::fromLatin1(nome));
        // A button that takes no focus leaves it where it was when clicked, so the click alone
        // does not make a code field lose focus and start its exit check.
        b->setFocusPolicy(Qt::NoFocus);
        g->addWidget(b, linha, 2);
        return b;
    };
    g->addWidget(new Label(u("Descrição"), corpo), 0, 0);
    DBEdit1 = edit("DBEdit1", "HISTORICO_CORRESPONDENTE", 0, 0);
    DBEdit1->setMaxLength(100);
    // The helper put the edit in column 1 only; adding it again makes it span columns 1 to 3,
    // since this row has neither a search button nor a description text.
    g->addWidget(DBEdit1, 0, 1, 1, 3);
    g->addWidget(new Label(u("Histórico Bancário Crédito"), corpo), 1, 0);
    DBEdit2 = edit("DBEdit2", "CODIGO_HISTORICO_BANCARIO", 1, 90);
    b_banco = pesquisa("b_banco", 1);
    DBText1 = texto("DBText1", "DESC_HIST_CRE", 1);
    g->addWidget(new Label(u("Histórico Bancário Débito"), corpo), 2, 0);
    DBEdit3 = edit("DBEdit3", "CODIGO_HISTORICO_BANCARIO_DEB", 2, 90);
    b_bancoDeb = pesquisa("b_bancoDeb", 2);
    DBText2 = texto("DBText2", "DESC_HIST_DEB", 2);
    DBCheckBox1 = new DbCheckBox(QStringLiteral("Atualiza Extrato"), corpo);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->valueChecked = QStringLiteral("1");
    DBCheckBox1->valueUnchecked = QStringLiteral("0");
    DBCheckBox1->setDataSource(DataSource);
    DBCheckBox1->setDataField(QStringLiteral("ATUALIZA_EXTRATO"));
    g->addWidget(DBCheckBox1, 3, 1);
    DBRadioGroup1 = new DbRadioGroup(QStringLiteral("Forma Busca"), corpo);
    DBRadioGroup1->setObjectName(QStringLiteral("DBRadioGroup1"));
    // Labels and stored values pair up by position: "Texto Iniciado Por" is stored as "1".
    DBRadioGroup1->setItems({QStringLiteral("Texto Exato"), QStringLiteral("Texto Iniciado Por")}, {QStringLiteral("0"), QStringLiteral("1")});
    DBRadioGroup1->setDataSource(DataSource);
    DBRadioGroup1->setDataField(QStringLiteral("FORMA_BUSCA_HIST_BANCARIO"));
    g->addWidget(DBRadioGroup1, 4, 1, 1, 3);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(620, 260);

    onShow = [this](Form&) { FormShow(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(b_banco).onClick = [this](QWidget*) { b_bancoClick(); };
    events(b_bancoDeb).onClick = [this](QWidget*) { b_bancoDebClick(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit3).onExit = [this](QWidget*) { DBEdit3Exit(); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    events(DBEdit3).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit3KeyDown(key); };
}

TF_Banco_Detalhe_Extrato_Bancario::~TF_Banco_Detalhe_Extrato_Bancario()
{
    // The global is cleared only when it points to this object, so destroying a second instance
    // does not lose the one still in use.
    if (F_Banco_Detalhe_Extrato_Bancario == this) F_Banco_Detalhe_Extrato_Bancario = nullptr;
}


void TF_Banco_Detalhe_Extrato_Bancario::FormShow()
{
    // Set before the base FormShow runs, so that the base class already finds the first field in
    // place.
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow();
}

void TF_Banco_Detalhe_Extrato_Bancario::B_NovoClick()
{
    TF_DetailGrid2::B_NovoClick();
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
}

// Runs the shared search form for one side, stores the chosen code in the row and then has
// confereHistorico validate it and write the description. Without an active row it does nothing.
void TF_Banco_Detalhe_Extrato_Bancario::pesquisaHistorico(bool credito)
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    DbEdit* codigo = credito ? DBEdit2 : DBEdit3;
    if (canFocus(codigo)) setActiveControl(codigo);
    // The search form is shared by several dialogs and created on first use, so each caller must
    // set its query, result column and word search again before opening it.
    if (!C_PesquisaGlobal::F_PesquisaGlobal) createForm(C_PesquisaGlobal::F_PesquisaGlobal);
    C_PesquisaGlobal::TF_PesquisaGlobal& p = *C_PesquisaGlobal::F_PesquisaGlobal;
    p.Query->close();
    // The join limits the list to histories whose movement type fits the side, for example E.TIPO
    // = 'C' for credit. The type can be written into the text because tipo yields only C or D; the
    // user's search words go in through the :WordSearch parameter.
    p.Query->sql.assign({u("SELECT /*PRG# 3467*/ H.DESCRICAO \"Descrição\", H.CODIGO_HISTORICO_BANCARIO \"Código\""),
                         QStringLiteral("  FROM KALVO_FIN.HISTORICO_BANCARIO H"),
                         QStringLiteral("  JOIN KALVO_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO"),
                         QStringLiteral(" WHERE H.DESCRICAO LIKE :WordSearch"),
                         QStringLiteral("   AND E.TIPO = '") + tipo(credito) + QStringLiteral("'"),
                         QStringLiteral(" ORDER BY H.DESCRICAO")});
    // Columns count from 1, so 2 returns the code rather than the description shown first.
    p.ResultField = 2;
    p.WordSearch = true;
    const Variant escolha = p.Open();
    // An empty result means nothing was chosen, and the row is left without being put in edit
    // state.
    if (escolha.isEmptyOrNull()) return;
    emEdicao(*ds);
    ds->field(QString::fromLatin1(campoCodigo(credito))).setValue(escolha);
    // The check reads the text of the code control, not the field, so the value has to be set in
    // the field first for the control to show it.
    confereHistorico(credito);
}

// Validates the code of one side in two steps, existence and then movement type, and writes the
// description only when both pass. For example, code 12 of a 'D' movement typed on the credit side
// is found by the first look-up, but the count for 'C' is 0, so it is refused and the description
// stays as it was.
void TF_Banco_Detalhe_Extrato_Bancario::confereHistorico(bool credito)
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    DbEdit* codigo = credito ? DBEdit2 : DBEdit3;
    plat::db::Field& descricao = ds->field(QString::fromLatin1(campoDescricao(credito)));
    const QString texto = codigo->text().trimmed();
    if (texto.isEmpty()) {
        // An empty code is allowed and clears the description. The null test keeps the row out of
        // edit state when the user merely tabs through an empty field.
        if (!descricao.isNull()) {
            emEdicao(*ds);
            descricao.setValue(Variant::null());
        }
        return;
    }
    // Shows the message, returns focus to the code and aborts. The lines after each call rely on
    // the abort not returning; otherwise a refused code would go on to the description write.
    auto recusa = [&](const QString& mensagem) {
        messageDlg(mensagem, MsgType::Information);
        if (canFocus(codigo)) focusControl(codigo);
        plat::abortSilently();
    };
    const Variant achada = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.HISTORICO_BANCARIO"), QStringLiteral("DESCRICAO"),
                                               QStringLiteral("CODIGO_HISTORICO_BANCARIO"), QString(), Variant(texto));
    if (achada.isEmptyOrNull()) recusa(u("Histórico Bancário Inexistente."));
    // Existence is already settled here, so a count of 0 can be reported as a wrong type instead
    // of an unknown code.
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 3467*/ COUNT(*) FROM KALVO_FIN.HISTORICO_BANCARIO H"),
                  QStringLiteral("  JOIN KALVO_FIN.ESPECIE_MOVIMENTO E ON E.CODIGO_ESPECIE_MOVIMENTO = H.CODIGO_ESPECIE_MOVIMENTO"),
                  QStringLiteral(" WHERE H.CODIGO_HISTORICO_BANCARIO = :CODIGO AND E.TIPO = :TIPO")});
    q.param(QStringLiteral("CODIGO")).setValue(Variant(texto));
    q.param(QStringLiteral("TIPO")).setValue(tipo(credito));
    q.open();
    if (q.field(0).asInteger() == 0)
        recusa(credito ? u("Histórico Bancário não é do tipo 'Crédito'.") : u("Histórico Bancário não é do tipo 'Débito'."));
    emEdicao(*ds);
    descricao.setValue(achada);
}

void TF_Banco_Detalhe_Extrato_Bancario::b_bancoClick() { pesquisaHistorico(true); }
void TF_Banco_Detalhe_Extrato_Bancario::b_bancoDebClick() { pesquisaHistorico(false); }
void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2Exit() { confereHistorico(true); }
void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3Exit() { confereHistorico(false); }

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit2KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_banco->click();
}

void TF_Banco_Detalhe_Extrato_Bancario::DBEdit3KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_bancoDeb->click();
}

} // namespace U_Banco_Detalhe_Extrato_Bancario
