// The occurrences of a payable title: the detail's tab and the occurrence dialog.
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"

#include <cmath>
#include <QGridLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/U_KALVO.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Ocorrencia.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Ocorrencia {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

// Null until dialogo() first needs the dialog, and null again once the destructor has run. Code
// reached from the dataset events, such as focaTipo, must test it before use.
TF_Titulo_Pagar_Detalhe_Ocorrencia* F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;

namespace {

using plat::u;
QString aspas(const QString& s) { return QStringLiteral("\"") + s + QStringLiteral("\""); }

// Null, empty and zero-length text all count as blank. A "." does not, which is why the dialog can
// write "." as the complement of types that ask for none and still pass beforePost.
bool vazio(const Variant& v) { return v.isEmptyOrNull() || v.toString().isEmpty(); }

// Reads a column without requiring that it be there: a closed dataset or an absent column gives
// null, so a caller that tests the result with vazio treats both as a missing value.
Variant valor(plat::db::DataSet& ds, const char* campo)
{
    Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

// The type of an occurrence with the user's right on it; empty when the type does not exist.
struct TipoOcorrencia {
    bool existe = false;
    QString tipoComplemento, descricao, campoModificacao;
    int complemento = 0;
    int permissao = 0;
};
// Queries the database on each call, so the flags and the right are those stored now. A blank id
// or an id without a row returns the defaults. Since permissao is then 0, the same as a refused
// right, callers test existe before they read it.
TipoOcorrencia leTipo(const Variant& id)
{
    TipoOcorrencia t;
    if (vazio(id)) return t;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ TIPO_COMPLEMENTO, DESCRICAO, CAMPO_MODIFICACAO, COMPLEMENTO,"),
                  QStringLiteral("       KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(ID_OCORRENCIA_PAGAR) PERMISSAO"),
                  QStringLiteral("  FROM KALVO_FIN.OCORRENCIA_PAGAR WHERE ID_OCORRENCIA_PAGAR = :id_ocorrencia_pagar")});
    q.param(QStringLiteral("id_ocorrencia_pagar")).setValue(id);
    q.open();
    if (q.isEmpty()) return t;
    t.existe = true;
    t.tipoComplemento = q.field(QStringLiteral("TIPO_COMPLEMENTO")).asString();
    t.descricao = q.field(QStringLiteral("DESCRICAO")).asString();
    t.campoModificacao = q.field(QStringLiteral("CAMPO_MODIFICACAO")).asString();
    // A null flag reads as 0, the value for which DBEdit1Exit fills in "." and locks the
    // complement. A null PERMISSAO likewise reads as 0 and refuses the user.
    t.complemento = q.field(QStringLiteral("COMPLEMENTO")).isNull() ? 0 : q.field(QStringLiteral("COMPLEMENTO")).asInteger();
    t.permissao = q.field(QStringLiteral("PERMISSAO")).isNull() ? 0 : q.field(QStringLiteral("PERMISSAO")).asInteger();
    return t;
}

// Trimmed because b_del_ocorrenciaClick compares the name for equality with FUNCIONARIO.USERNAME.
// With stray blanks no row would match, and the deletion would be refused for lack of rights.
QString usuario() { return U_KALVO::UsuarioAtual().trimmed(); }

// Creates the dialog on first use and links it to the detail before anyone can show it. Later
// calls return the same instance with its links in place.
TF_Titulo_Pagar_Detalhe_Ocorrencia& dialogo(TF_Titulo_Pagar_Detalhe& d)
{
    if (!F_Titulo_Pagar_Detalhe_Ocorrencia) {
        createForm(F_Titulo_Pagar_Detalhe_Ocorrencia);
        F_Titulo_Pagar_Detalhe_Ocorrencia->LigaDetalhe(d);
    }
    return *F_Titulo_Pagar_Detalhe_Ocorrencia;
}

// The focus back on the dialog's type code, when the dialog can give it.
void focaTipo()
{
    auto* f = F_Titulo_Pagar_Detalhe_Ocorrencia;
    if (f && f->isVisible() && f->canFocus(f->DBEdit1)) f->focusControl(f->DBEdit1);
}

bool editandoTitulo(TF_Titulo_Pagar_Detalhe& d, DataSetState s) { return d.MainTable && d.MainTable->state() == s; }

// A missing table or a missing DATA_BAIXA column counts as "not set", the same as a null date.
bool semBaixa(TF_Titulo_Pagar_Detalhe& d)
{
    Field* baixa = d.MainTable ? d.MainTable->findField(QStringLiteral("DATA_BAIXA")) : nullptr;
    return !baixa || baixa->isNull();
}

// Stores the title and puts it back in edit, so the user goes on typing where they were. The state
// is tested first because edit is wanted only when the save ended in browse.
void gravaTitulo(TF_Titulo_Pagar_Detalhe& d)
{
    d.GravaTitulo();
    if (d.MainTable && d.MainTable->state() == DataSetState::Browse) d.MainTable->edit();
}

// The close makes open run the SELECT again. That refreshes the columns joined from other tables,
// which the row's own insert statement does not store.
void reabre(Query& q)
{
    q.close();
    q.open();
}

// A command of the tab's popup menu: it clicks its button when the button is enabled.
MenuItem* comando(PopupMenu& menu, const char* nome, const char* caption, const char* atalho, ToolButton* botao)
{
    MenuItem* item = menu.addItem(QString::fromLatin1(nome), u(caption), QString::fromLatin1(atalho));
    // The item goes through the button instead of calling the handler, so disabling the button
    // also disables the menu entry and its shortcut. It keeps a plain pointer, so the button must
    // live as long as the item.
    item->onClick = [botao](MenuItem&) {
        if (botao->isEnabled()) botao->click();
    };
    return item;
}

// Dataset events of the occurrences.
void afterInsert(TF_Titulo_Pagar_Detalhe& d, plat::db::DataSet& q)
{
    // Read once so that both dates agree even around midnight. DATA gets the whole day and
    // DATA_CRIACAO keeps the time: 45000.75 days gives 45000 for DATA and stays 45000.75 for
    // DATA_CRIACAO, which orders the list and decides which row is the newest on deletion.
    const plat::DateTime agora = U_KALVO::DataHoraServidor();
    // The key is drawn when the row is created, not when it is stored, so a row that is then
    // cancelled leaves its number unused.
    q.field(QStringLiteral("ID_HISTORICO_OCORRENCIA")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("kalvo_fin.sq_historico_ocorrencia")));
    q.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(valor(*d.MainTable, "SEQUENCIAL_TITULO_PAGAR"));
    q.field(QStringLiteral("USUARIO")).setAsString(U_KALVO::UsuarioAtual());
    q.field(QStringLiteral("DATA")).setValue(Variant(plat::DateTime(std::floor(agora.days()))));
    q.field(QStringLiteral("DATA_CRIACAO")).setValue(Variant(agora));
}

// Last check before a row is stored. The right is read again here because DBEdit1Exit checks it
// only when the type code loses the focus. An abort gives up the post and leaves the row open for
// correction.
void beforePost(plat::db::DataSet& q)
{
    const TipoOcorrencia t = leTipo(valor(q, "ID_OCORRENCIA_PAGAR"));
    if (t.existe && t.permissao == 0) {
        messageDlg(MensagemSemPermissao(usuario(), t.descricao), MsgType::Error);
        focaTipo();
        plat::abortSilently();
    }
    // Types that ask for no complement pass because DBEdit1Exit has already written "." to the
    // field.
    if (vazio(valor(q, "COMPLEMENTO"))) {
        messageDlg(u("Por Favor informe o Complemento!"), MsgType::Warning);
        focaTipo();
        plat::abortSilently();
    }
}

void beforeDelete(plat::db::DataSet& q)
{
    const QString observacao = valor(q, "OBSERVACAO").toString();
    // All three marks must be present: an entry note, origin "A" and a text that starts with
    // exactly "(CVF)". The insert statement in Instala sets neither ORIGEM nor
    // SEQUENCIAL_NOTA_ENTRADA, so this rule is aimed at rows created elsewhere.
    if (!vazio(valor(q, "SEQUENCIAL_NOTA_ENTRADA")) && valor(q, "ORIGEM").toString() == u"A" && observacao.startsWith(u"(CVF)")) {
        messageDlg(u("Operação não Permitida. A Ocorrência foi gerada automaticamente conforme Regra de Vencimento em dias Fixo. "
                     "Por favor verifique."),
                   MsgType::Error);
        plat::abortSilently();
    }
    // Title-updating occurrences go newest first, as stored now (the same second: by key).
    Query r;
    // POSTERIORES counts the later title-updating rows of the same title. Take A at 10:00 and C at
    // 10:10, which update the title, and B at 10:05, which does not. Deleting A finds 1 (C) and is
    // refused; B goes at any time because its own flag is 0; C finds 0 and goes, and after it A
    // can go too.
    r.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ NVL(O.ATUALIZA_TITULO, 0) ATUALIZA_TITULO,"),
                  QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_OCORRENCIA H2, KALVO_FIN.OCORRENCIA_PAGAR O2"),
                  QStringLiteral("         WHERE H2.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR"),
                  QStringLiteral("           AND O2.ID_OCORRENCIA_PAGAR = H2.ID_OCORRENCIA_PAGAR AND O2.ATUALIZA_TITULO = 1"),
                  QStringLiteral("           AND (H2.DATA_CRIACAO > H.DATA_CRIACAO"),
                  QStringLiteral("                OR (H2.DATA_CRIACAO = H.DATA_CRIACAO AND H2.ID_HISTORICO_OCORRENCIA > H.ID_HISTORICO_OCORRENCIA))) POSTERIORES"),
                  QStringLiteral("  FROM KALVO_FIN.HISTORICO_OCORRENCIA H, KALVO_FIN.OCORRENCIA_PAGAR O"),
                  QStringLiteral(" WHERE H.ID_HISTORICO_OCORRENCIA = :id_historico_ocorrencia AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR")});
    r.param(QStringLiteral("id_historico_ocorrencia")).setValue(valor(q, "ID_HISTORICO_OCORRENCIA"));
    r.open();
    // A row that is not in the database yet returns nothing here and is not held back by the order
    // rule.
    if (!r.isEmpty() && r.field(QStringLiteral("ATUALIZA_TITULO")).asInteger() == 1 && r.field(QStringLiteral("POSTERIORES")).asInteger() > 0) {
        messageDlg(u("Exclusão Não Permitida! As instruções que estão configuradas para atualizar dados do titulo devem ser excluídas "
                     "de acordo com a ordem de criação das mesmas, a última criada deverá ser a primeira a ser excluída."),
                   MsgType::Error);
        plat::abortSilently();
    }
}

} // namespace

QString MensagemSemPermissao(const QString& usuario, const QString& descricao)
{
    return u("Operação não permitida! Usuário: ") + aspas(usuario) + u(", não tem permissão na oocorrencia a pagar: ") +
           aspas(descricao) + u(".  Por favor, verifique!");
}

// ---- the dialog ----

TF_Titulo_Pagar_Detalhe_Ocorrencia::TF_Titulo_Pagar_Detalhe_Ocorrencia(QWidget* owner, const QString& name)
    : TF_DetailGrid2(owner, name)
{
    setCaption(u("Detalhes Ocorrências"));
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    auto edit = [corpo](const char* nome, const char* campo) {
        auto* e = new DbEdit(corpo);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    AdrockDBDateTimeEdit1 = edit("AdrockDBDateTimeEdit1", "DATA");
    DBEdit1 = edit("DBEdit1", "ID_OCORRENCIA_PAGAR");
    b_ocorrencia = new ToolButton(QStringLiteral("..."), corpo);
    b_ocorrencia->setObjectName(QStringLiteral("b_ocorrencia"));
    // Without focus on click, pressing the button does not leave DBEdit1, so DBEdit1Exit does not
    // check a half-typed code before the search opens.
    b_ocorrencia->setFocusPolicy(Qt::NoFocus);
    DBText1 = new DbText(corpo);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setDataField(QStringLiteral("DESCRICAO_OCORRENCIA"));
    // Unlike the other inputs, this one has no data field. Its text reaches COMPLEMENTO through
    // AdrockMaskEdit1Change, so setting the text from code also writes to the row.
    AdrockMaskEdit1 = new MaskEdit(corpo);
    AdrockMaskEdit1->setObjectName(QStringLiteral("AdrockMaskEdit1"));
    DBMemo1 = new DbMemo(corpo);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataField(QStringLiteral("OBSERVACAO"));
    g->addWidget(new Label(QStringLiteral("Data"), corpo), 0, 0);
    g->addWidget(AdrockDBDateTimeEdit1, 0, 1);
    g->addWidget(new Label(u("Ocorrência"), corpo), 1, 0);
    g->addWidget(DBEdit1, 1, 1);
    g->addWidget(b_ocorrencia, 1, 2);
    g->addWidget(DBText1, 1, 3);
    g->addWidget(new Label(QStringLiteral("Complemento"), corpo), 2, 0);
    g->addWidget(AdrockMaskEdit1, 2, 1, 1, 3);
    g->addWidget(new Label(u("Observação"), corpo), 3, 0, Qt::AlignTop);
    g->addWidget(DBMemo1, 3, 1, 1, 3);
    g->setColumnStretch(3, 1);
    g->setRowStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(560, 300);

    onShow = [this](Form&) { FormShow(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(DBEdit1).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit1KeyDown(key); };
    events(b_ocorrencia).onClick = [this](QWidget*) { b_ocorrenciaClick(); };
    QObject::connect(AdrockMaskEdit1, &QLineEdit::textChanged, this, [this] { runHandler(this, [this] { AdrockMaskEdit1Change(); }); });
    // At most 1024 characters of observation are typed.
    QObject::connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = DBMemo1->toPlainText();
        // setPlainText raises textChanged again, and the second pass finds 1024 characters and
        // stops. The cut is at the end of the whole text: a paste in the middle that brings it to
        // 1030 drops the last 6 characters of the memo, not of the paste.
        if (t.size() > 1024) DBMemo1->setPlainText(t.left(1024));
    });
}

TF_Titulo_Pagar_Detalhe_Ocorrencia::~TF_Titulo_Pagar_Detalhe_Ocorrencia()
{
    // The pointer is cleared only when it names this instance, so destroying another instance does
    // not lose the one in use.
    if (F_Titulo_Pagar_Detalhe_Ocorrencia == this) F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;
}

// The constructor builds the controls without a source, so this must run before the dialog is
// shown. The detail is kept as a plain pointer and must outlive its use here.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::LigaDetalhe(TF_Titulo_Pagar_Detalhe& detalhe)
{
    detalhe_ = &detalhe;
    DataSource = detalhe.DS_HistoricoOcorrencia;
    FonteDaLinha = DataSource;
    AdrockDBDateTimeEdit1->setDataSource(DataSource);
    DBEdit1->setDataSource(DataSource);
    DBText1->setDataSource(DataSource);
    DBMemo1->setDataSource(DataSource);
}


Variant TF_Titulo_Pagar_Detalhe_Ocorrencia::campoTitulo(const char* nome) const
{
    if (!detalhe_ || !detalhe_->MainTable) return Variant::null();
    return valor(*detalhe_->MainTable, nome);
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::FormShow()
{
    // Set ahead of the base FormShow so that the base already finds it.
    FirstTabField = AdrockDBDateTimeEdit1;
    TF_DetailGrid2::FormShow();
    // An edited row gets the current day just as a new one does. The date control is disabled
    // below, so the user cannot choose another day.
    if (Query* q = dynamic_cast<Query*>(linha()); q && (q->state() == DataSetState::Insert || q->state() == DataSetState::Edit))
        q->field(QStringLiteral("DATA")).setValue(Variant(plat::DateTime(std::floor(U_KALVO::DataHoraServidor().days()))));
    AdrockDBDateTimeEdit1->setEnabled(false);
    // The dialog is reused between rows, so the mask and text of the last type would still be
    // there. DBEdit1Exit sets the mask again when the type code is left.
    AdrockMaskEdit1->setEditMask(QString());
    AdrockMaskEdit1->clear();
}

// Turns the chosen type into the way the complement is filled in. It runs when the focus leaves
// the code and again, called directly, after a search. An unknown code leaves the complement alone
// and only blanks the description.
void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1Exit()
{
    Query* q = dynamic_cast<Query*>(linha());
    // Leaving the code of a saved or dropped row (the dialog closing) changes nothing.
    if (!q || !q->active() || (q->state() != DataSetState::Insert && q->state() != DataSetState::Edit)) return;
    const TipoOcorrencia t = leTipo(valor(*q, "ID_OCORRENCIA_PAGAR"));
    auto define = [q](const char* campo, const Variant& v) { q->field(QString::fromLatin1(campo)).setValue(v); };
    if (t.existe) {
        if (t.permissao == 0) {
            messageDlg(MensagemSemPermissao(usuario(), t.descricao), MsgType::Error);
            if (canFocus(DBEdit1)) focusControl(DBEdit1);
            // The abort also skips the lines below, so a refused type changes neither the
            // complement nor the description.
            plat::abortSilently();
        }
        // With flag 1 the type's letter decides: "D" puts a date mask on the box, "C" takes free
        // text, which some types prefill from the title, and "V" stores "." and locks the box.
        // With any other flag the complement is "." and the box is locked.
        if (t.complemento == 1) {
            AdrockMaskEdit1->setEnabled(true);
            setColor(AdrockMaskEdit1, colors::window());
            if (t.tipoComplemento == u"D") {
                AdrockMaskEdit1->setEditMask(QString::fromLatin1(MascaraData));
            } else if (t.tipoComplemento == u"C") {
                AdrockMaskEdit1->setEditMask(QString());
                if (t.campoModificacao == u"U") {
                    // No define is needed here: the new text fires AdrockMaskEdit1Change, which
                    // copies it to COMPLEMENTO. A title numbered 1234 thus offers 1234, which the
                    // user may still overwrite.
                    AdrockMaskEdit1->setText(campoTitulo("NUMERO_TITULO").toString());
                } else if (t.campoModificacao == u"R") {
                    AdrockMaskEdit1->setText(campoTitulo("NUMERO_TITULO_BANCO").toString());
                } else if (t.campoModificacao == u"G") {
                    AdrockMaskEdit1->setText(QStringLiteral("."));
                    AdrockMaskEdit1->setEnabled(false);
                    setColor(AdrockMaskEdit1, colors::btnFace());
                }
            } else if (t.tipoComplemento == u"V") {
                // Written straight to the field because the box itself is not given a text in this
                // case.
                define("COMPLEMENTO", QStringLiteral("."));
                AdrockMaskEdit1->setEnabled(false);
            }
        } else {
            define("COMPLEMENTO", QStringLiteral("."));
            AdrockMaskEdit1->setEnabled(false);
            setColor(AdrockMaskEdit1, colorFromName(QStringLiteral("clMenu")));
        }
    }
    // For display only: this column comes from the join and is in neither the insert nor the
    // update statement.
    define("DESCRICAO_OCORRENCIA", t.existe ? Variant(t.descricao) : Variant(QString()));
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::DBEdit1KeyDown(int& key)
{
    if (key == Qt::Key_F3 && b_ocorrencia->isEnabled()) b_ocorrencia->click();
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::b_ocorrenciaClick()
{
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    if (!C_PesquisaGlobal::F_PesquisaGlobal) createForm(C_PesquisaGlobal::F_PesquisaGlobal);
    C_PesquisaGlobal::TF_PesquisaGlobal& p = *C_PesquisaGlobal::F_PesquisaGlobal;
    // The search form is shared with other screens, so its query is closed before it gets new SQL.
    p.Query->close();
    // Lists only the types the user has the right to use, so the refusal in DBEdit1Exit mainly
    // concerns codes typed by hand.
    p.Query->sql.assign({QStringLiteral("SELECT /*PRG #4044*/ descricao \"Descrição\", id_ocorrencia_pagar \"Código\""),
                         QStringLiteral("  FROM kalvo_fin.ocorrencia_pagar"),
                         QStringLiteral(" WHERE descricao LIKE :wordsearch"),
                         QStringLiteral("   AND kalvo_fin.pkg_ocorrencia_pagar.permissao_usuario(id_ocorrencia_pagar) = 1"),
                         QStringLiteral(" ORDER BY descricao")});
    // The second column of the SELECT, the code, is what Open returns; the description is there to
    // search by.
    p.ResultField = 2;
    p.WordSearch = true;
    const Variant v = p.Open();
    if (vazio(v)) return;
    Query* q = dynamic_cast<Query*>(linha());
    if (!q || !q->active()) return;
    // The fields can be written only in insert or edit, so a row that is merely being viewed is
    // put in edit first.
    if (q->state() != DataSetState::Insert && q->state() != DataSetState::Edit) q->edit();
    q->field(QStringLiteral("ID_OCORRENCIA_PAGAR")).setValue(v);
    // Setting the field from code does not move the focus, so the exit handler would not run by
    // itself and the complement would keep the rules of the previous type.
    DBEdit1Exit();
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::AdrockMaskEdit1Change()
{
    Query* q = dynamic_cast<Query*>(linha());
    // Text changes while the row is only being viewed, such as the clearing in FormShow, must not
    // reach the data.
    if (!q || !q->active() || (q->state() != DataSetState::Insert && q->state() != DataSetState::Edit)) return;
    q->field(QStringLiteral("COMPLEMENTO")).setAsString(AdrockMaskEdit1->value());
}

void TF_Titulo_Pagar_Detalhe_Ocorrencia::B_NovoClick()
{
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    TF_DetailGrid2::B_NovoClick();
}

// ---- the tab ----

void b_add_ocorrenciaClick(TF_Titulo_Pagar_Detalhe& d)
{
    if (!d.MainTable || !d.MainTable->active()) return;
    // The pending title is stored before the dialog opens: a new title must exist before an
    // occurrence can refer to it, and the reload below would otherwise discard what was typed.
    if (semBaixa(d) && editandoTitulo(d, DataSetState::Edit)) gravaTitulo(d);
    else if (editandoTitulo(d, DataSetState::Insert)) gravaTitulo(d);
    dialogo(d).NovoRegistro(*d.Q_HistoricoOcorrencia);
    // The database carried the occurrence into the title: the title is read again.
    d.RecarregaTitulo();
    // The reload can leave the title in browse; it goes back to edit so the user can continue.
    if (d.MainTable->state() == DataSetState::Browse) d.MainTable->edit();
    reabre(*d.Q_HistoricoOcorrencia);
}

void b_del_ocorrenciaClick(TF_Titulo_Pagar_Detalhe& d)
{
    Query& h = *d.Q_HistoricoOcorrencia;
    if (!d.MainTable || !d.MainTable->active() || !h.active() || h.isEmpty()) return;
    // 1. The user's rights.
    Query p;
    // Two separate rights in one row: the employee's general right to delete occurrences and the
    // right on this occurrence's type. A user without an employee row gets no row at all, which
    // counts as a refusal.
    p.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ NVL(F.PERMITE_EXCLUIR_OCORRENCIA, 0) PERMITE_EXCLUIR_OCORRENCIA,"),
                  QStringLiteral("       KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO(:id_ocorrencia_pagar) PERMISSAO_USUARIO"),
                  QStringLiteral("  FROM KALVO_RH.FUNCIONARIO F WHERE F.USERNAME = :username")});
    p.param(QStringLiteral("id_ocorrencia_pagar")).setValue(valor(h, "ID_OCORRENCIA_PAGAR"));
    p.param(QStringLiteral("username")).setAsString(usuario());
    p.open();
    if (p.isEmpty() || p.field(QStringLiteral("PERMITE_EXCLUIR_OCORRENCIA")).asInteger() == 0) {
        messageDlg(u("Usuário não possui permissão para excluir a Ocorrência !"), MsgType::Information);
        plat::abortSilently();
    }
    if (p.field(QStringLiteral("PERMISSAO_USUARIO")).asInteger() == 0) {
        messageDlg(u("Operação não permitida! Usuário: ") + aspas(usuario()) +
                       u(", não tem permissão na Ocorrência à pagar.  Por favor, verifique!"),
                   MsgType::Error);
        plat::abortSilently();
    }
    // 2.
    if (semBaixa(d) && editandoTitulo(d, DataSetState::Edit)) gravaTitulo(d);
    // 3.
    const Variant logistica = valor(h, "ID_OCORRENCIA_LOGISTICA");
    // The column comes from an outer join and is null when no logistics occurrence points to this
    // row, so ordinary occurrences pass.
    if (!vazio(logistica) && logistica.toDouble() > 0) {
        messageDlg(u("Operação não permitida! A Ocorrência pertence a Ocorrência de Logística (") + logistica.toString() +
                       u("). Por favor, efetue a exclusão pela tela de Ocorrência de Logística."),
                   MsgType::Information);
        plat::abortSilently();
    }
    // 4. The base confirmation and delete (the delete rules run before the row goes).
    dialogo(d).ExcluiRegistro(h);
    // As after an addition, the stored title may differ from the one on the screen once the row is
    // gone.
    d.RecarregaTitulo();
    if (d.MainTable->state() == DataSetState::Browse) d.MainTable->edit();
}

void DBGrid4CellClick(TF_Titulo_Pagar_Detalhe& d, int coluna)
{
    // The fifth column, Descrição.
    if (coluna != 4) return;
    const Variant texto = valor(*d.Q_HistoricoOcorrencia, "OBSERVACAO_MOSTRAR");
    if (vazio(texto)) return;
    using U_Titulo_Pagar_Ocorrencia::F_Titulo_Pagar_Ocorrencia;
    createForm(F_Titulo_Pagar_Ocorrencia);
    // Deletes the form on every way out of the function, including an exception from showModal.
    struct Libera {
        ~Libera() { delete F_Titulo_Pagar_Ocorrencia; }
    } libera;
    F_Titulo_Pagar_Ocorrencia->mObservacao->addLine(texto.toString());
    F_Titulo_Pagar_Ocorrencia->showModal();
}

// Prepares the query, its events, the grid and the commands. Run it once per detail, since a
// second run would add the columns and the menu again. The handlers hold a reference to the
// detail, which must outlive them.
void Instala(TF_Titulo_Pagar_Detalhe& d)
{
    Query& h = *d.Q_HistoricoOcorrencia;
    h.sql.assign({
        QStringLiteral("SELECT /*PRG #4044*/ H.ID_HISTORICO_OCORRENCIA, H.ID_OCORRENCIA_PAGAR, H.SEQUENCIAL_TITULO_PAGAR, H.DATA,"),
        QStringLiteral("       H.USUARIO, H.COMPLEMENTO, H.OBSERVACAO, H.DATA_CRIACAO, H.SEQUENCIAL_NOTA_ENTRADA, H.ORIGEM,"),
        QStringLiteral("       O.DESCRICAO DESCRICAO_OCORRENCIA, O.CAMPO_MODIFICACAO,"),
        QStringLiteral("       SUBSTR(H.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRAR, L.ID_OCORRENCIA_LOGISTICA"),
        QStringLiteral("  FROM KALVO_FIN.HISTORICO_OCORRENCIA H"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.OCORRENCIA_LOGISTICA L ON L.ID_HISTORICO_OCORRENCIA = H.ID_HISTORICO_OCORRENCIA"),
        QStringLiteral(" WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar"),
        QStringLiteral(" ORDER BY H.DATA_CRIACAO, H.SEQUENCIAL_TITULO_PAGAR")});
    // The SELECT joins three tables, so changes are held in the cache and written by the three
    // statements below, which touch only HISTORICO_OCORRENCIA.
    h.cachedUpdates = true;
    auto* upd = new plat::db::UpdateSql(&d);
    upd->setObjectName(QStringLiteral("Upd_HistoricoOcorrencia"));
    upd->insertSql.assign({
        QStringLiteral("INSERT /*PRG #4044*/ INTO KALVO_FIN.HISTORICO_OCORRENCIA"),
        QStringLiteral("  (ID_HISTORICO_OCORRENCIA, ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR, DATA, USUARIO, COMPLEMENTO, OBSERVACAO, DATA_CRIACAO)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (:ID_HISTORICO_OCORRENCIA, :ID_OCORRENCIA_PAGAR, :SEQUENCIAL_TITULO_PAGAR, :DATA, :USUARIO, :COMPLEMENTO, :OBSERVACAO, :DATA_CRIACAO)")});
    // DATA_CRIACAO is left out on purpose of the order rule: an edited row keeps its place in the
    // creation order that beforeDelete relies on. The OLD_ parameter finds the row by the key it
    // had before the edit.
    upd->modifySql.assign({
        QStringLiteral("UPDATE /*PRG #4044*/ KALVO_FIN.HISTORICO_OCORRENCIA SET"),
        QStringLiteral("  ID_OCORRENCIA_PAGAR = :ID_OCORRENCIA_PAGAR, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DATA = :DATA,"),
        QStringLiteral("  USUARIO = :USUARIO, COMPLEMENTO = :COMPLEMENTO, OBSERVACAO = :OBSERVACAO"),
        QStringLiteral(" WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA")});
    upd->deleteSql.assign({
        QStringLiteral("DELETE /*PRG #4044*/ FROM KALVO_FIN.HISTORICO_OCORRENCIA"),
        QStringLiteral(" WHERE ID_HISTORICO_OCORRENCIA = :OLD_ID_HISTORICO_OCORRENCIA")});
    h.setUpdateObject(upd);
    h.afterInsert = [&d](plat::db::DataSet& q) { afterInsert(d, q); };
    h.beforePost = [](plat::db::DataSet& q) { beforePost(q); };
    h.beforeDelete = [](plat::db::DataSet& q) { beforeDelete(q); };

    grid::DataGrid* g = d.gridOcorrencia;
    // The order matters: DBGrid4CellClick knows Descrição by its position, 4 counting from 0, so a
    // column added before it must be matched there.
    static const struct { const char* campo; const char* caption; } colunas[] = {
        {"ID_HISTORICO_OCORRENCIA", "Id"}, {"DATA", "Data"}, {"USUARIO", "Usuário"}, {"ID_OCORRENCIA_PAGAR", "Ocorrência"},
        {"DESCRICAO_OCORRENCIA", "Descrição"}, {"COMPLEMENTO", "Complemento"}, {"OBSERVACAO_MOSTRAR", "Observação"}};
    for (const auto& c : colunas) g->addColumn(QString::fromLatin1(c.campo), u(c.caption));
    // Rows are entered through the dialog and not in the cells, so its type and complement
    // handling takes part.
    g->setReadOnly(true);
    g->onCellClick = [&d](grid::DataGrid&, int coluna) { DBGrid4CellClick(d, coluna); };

    events(d.b_add_ocorrencia).onClick = [&d](QWidget*) { b_add_ocorrenciaClick(d); };
    events(d.b_del_ocorrencia).onClick = [&d](QWidget*) { b_del_ocorrenciaClick(d); };
    auto* menu = new PopupMenu(QStringLiteral("PopupMenu4"), g);
    MenuItem* adiciona = comando(*menu, "Adiciona2", "Adiciona", "Ins", d.b_add_ocorrencia);
    MenuItem* exclui = comando(*menu, "Exclui2", "Exclui", "Ctrl+Del", d.b_del_ocorrencia);
    menu->attachTo(g);
    // Inside the grid its keys come before the screen's (Ins adds an occurrence, not a title).
    new plat::ui::GridMenuKeys(g, {adiciona, exclui});
}

} // namespace U_Titulo_Pagar_Detalhe_Ocorrencia
