// The cost-distribution row dialog of the invoice detail: commitment (or ledger account),
// cost object and account of a distribution row, with their exit checks and searches.
#include "invoices/U_NotasEntradaDetalheCusto.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "invoices/ConsultaVinculada.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheCusto {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;
using invoices::Consulta;

// Edits one row of a distribution held by another form: the controls bind straight to that form's
// data sources, so typed values land in the shared row. Leaving an edit checks its code against
// the database and writes the matching description, or refuses the code and aborts. The searches
// store the chosen code and then run the same exit check, so typed and picked codes pass the same
// rules. plano_contas_unificado, read by FormShow before the dialog is used, decides which path
// runs. With value 1 the commitment code is itself the account code and the account governs the
// cost object; with 0 the account is looked up from commitment, company and cost object.
TF_NotasEntradaDetalheCusto* F_NotasEntradaDetalheCusto = nullptr;

namespace {

// Text made only of blanks counts as empty, so an edit holding "  " skips its exit check just as a
// null one does.
bool vazio(const Variant& v) { return v.isEmptyOrNull() || v.toString().trimmed().isEmpty(); }

// Null reads as 0, so the flag and count tests below need no null case of their own.
int inteiro(const plat::db::Field& f) { return f.isNull() ? 0 : f.asInteger(); }

// The commitment as text (its code is the account's code in the unified chart).
Variant codigoTexto(const Variant& v) { return vazio(v) ? Variant::null() : Variant(v.toString().trimmed()); }

// Active financial commitments of an expense or non-operating group; with the unified chart
// also the code of a childless account of the company, otherwise linked for the company to a
// cost object of the user.
QString filtroEmpenho(bool unificado)
{
    // The text begins at FROM and ends inside the WHERE clause: callers put their own SELECT list
    // in front and may append further AND conditions. They also bind :empresa. The exit check and
    // the search of the commitment both use it, so what the search offers is what the exit
    // accepts.
    QString s = QStringLiteral(
        " FROM KALVO_GER.EMPENHO E INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO"
        " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 AND G.TIPO IN ('D', 'I')");
    if (unificado)
        return s + QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = E.CODIGO_EMPENHO AND ") +
               U_KALVO::ContaDaEmpresa(QStringLiteral("C")) +
               QStringLiteral(" AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0)");
    // An EXISTS rather than a join, so a commitment linked to several cost objects of the user
    // still gives one row.
    return s + QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO"
                              " AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO IN (") +
           U_KALVO::ObjetosDoUsuario() + QStringLiteral("))");
}

// Active accounts of the company without children.
QString filtroConta()
{
    // A null ATIVA counts as inactive. Only accounts without children pass, so a grouping account
    // cannot be put on a distribution row. Both the exit check of CONTA and its search build on
    // this text, and callers bind :empresa.
    return QStringLiteral(" FROM KALVO_FIS.CONTA_CONTABIL C WHERE NVL(C.ATIVA, 0) = 1 AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C")) +
           QStringLiteral(" AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0");
}

} // namespace

QStringList SqlContaContabil()
{
    // The single linked cost object is returned only when the link count is exactly 1. MIN just
    // turns that one row into a scalar. With links to 7 alone the result is count 1, code 7 and
    // its description; with 7 and 9 it is count 2 and both null, because the CASE has no other
    // branch and HAVING removes the aggregate row. verifica_conta_contabil relies on the count and
    // the code agreeing.
    return {
        QStringLiteral("SELECT /*PRG# 8781*/ C.CODIGO_CONTA_CONTABIL, C.CONTA, NVL(C.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,"),
        QStringLiteral("       CASE WHEN (SELECT COUNT(*) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) = 1"),
        QStringLiteral("            THEN (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) END CODIGO_OBJETO_CUSTO,"),
        QStringLiteral("       (SELECT O.DESCRICAO FROM KALVO_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO ="),
        QStringLiteral("         (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL"),
        QStringLiteral("           HAVING COUNT(*) = 1)) DESCRICAO"),
        QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL C"),
        QStringLiteral(" WHERE C.CONTA = :CODIGO_EMPENHO"),
        QStringLiteral("   AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C"), QStringLiteral(":CODIGO_EMPRESA")),
    };
}

TF_NotasEntradaDetalheCusto::TF_NotasEntradaDetalheCusto(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QString::fromUtf8("Detalhes Distribuição Financeira"));
    // Both sources are looked up before any control is built, because the helpers below bind each
    // control to them at creation.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_DistribuicaoCusto"));
    FonteDaLinha = DataSource;
    DS_Total_Custo = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_Total_Custo"));

    // The SQL of both queries is set once here; later calls only close them, set the parameters
    // and reopen.
    Q_ContaContabil = new Query(this);
    Q_ContaContabil->setObjectName(QStringLiteral("Q_ContaContabil"));
    Q_ContaContabil->sql.assign(SqlContaContabil());
    // The first two branches exclude each other through the IS NULL test, but the third can find
    // the same account again. UNION keeps both rows since ORDEM differs, so the GROUP BY merges
    // them: an account found with ORDEM 1 and 3 becomes one row with MIN 1 and stays first. Only
    // the first row is read by consultaConta, so the final ordering decides which account wins.
    Q_ConsultaConta = new Query(this);
    Q_ConsultaConta->setObjectName(QStringLiteral("Q_ConsultaConta"));
    // The commitment's own account, else its account for the company and cost object, and the
    // account whose code is the commitment's: the first of them.
    Q_ConsultaConta->sql.assign({
        QStringLiteral("SELECT /*PRG# 8781*/ CONTA, CODIGO_CONTA_CONTABIL, DESCRICAO FROM ("),
        QStringLiteral("SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 1 ORDEM"),
        QStringLiteral("  FROM KALVO_GER.EMPENHO E INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL"),
        QStringLiteral(" WHERE E.CODIGO_EMPENHO = :codigo_empenho"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 2 ORDEM"),
        QStringLiteral("  FROM KALVO_GER.EMPENHO E"),
        QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO"),
        QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL"),
        QStringLiteral(" WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.CODIGO_CONTA_CONTABIL IS NULL"),
        QStringLiteral("   AND EC.CODIGO_EMPRESA = :codigo_empresa AND EC.CODIGO_OBJETO_CUSTO = :codigo_objeto_custo"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT C.CONTA, C.CODIGO_CONTA_CONTABIL, C.DESCRICAO, 3 ORDEM"),
        QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = :codigo_empenho"),
        QStringLiteral(") GROUP BY CONTA, CODIGO_CONTA_CONTABIL, DESCRICAO ORDER BY MIN(ORDEM)"),
    });

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    auto texto = [&](QWidget* pai, const char* nome, plat::db::DataSource* fonte, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(fonte);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    // Unlike the text helper, which takes its source as an argument, this one binds to the row's
    // DataSource, as all four edits write to the distribution row.
    auto edit = [&](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto busca = [&](QWidget* pai, const char* nome) {
        // Without a focus policy a mouse click does not itself take the focus from the current
        // edit; the click handlers move it to the edit they belong to.
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    auto* totais = new QHBoxLayout;
    totais->addWidget(new Label(QString::fromUtf8("Distribuído R$ "), corpo));
    DBTextDistribuido = texto(corpo, "DBTextDistribuido", DS_Total_Custo, "VALOR_DISTRIBUIDO");
    totais->addWidget(DBTextDistribuido);
    totais->addWidget(new Label(QString::fromUtf8("A Distribuir R$ "), corpo));
    DBTextADistribuir = texto(corpo, "DBTextADistribuir", DS_Total_Custo, "A_DISTRIBUIR");
    totais->addWidget(DBTextADistribuir);
    totais->addStretch(1);
    g->addLayout(totais, 0, 0, 1, 4);

    g->addWidget(new Label(QStringLiteral("Valor"), corpo), 1, 0);
    DBEdit4 = edit(corpo, "DBEdit4", "VALOR");
    g->addWidget(DBEdit4, 1, 1);

    Label2 = new Label(QStringLiteral("Empenho"), corpo);
    Label2->setObjectName(QStringLiteral("Label2"));
    g->addWidget(Label2, 2, 0);
    DBEdit2 = edit(corpo, "DBEdit2", "CODIGO_EMPENHO");
    b_empenho = busca(corpo, "b_empenho");
    DBText2 = texto(corpo, "DBText2", DataSource, "DESCRICAO_EMPENHO");
    g->addWidget(DBEdit2, 2, 1);
    g->addWidget(b_empenho, 2, 2);
    g->addWidget(DBText2, 2, 3);

    g->addWidget(new Label(QStringLiteral("Objeto Custo"), corpo), 3, 0);
    DBEdit1 = edit(corpo, "DBEdit1", "CODIGO_OBJETO_CUSTO");
    b_ObjetoCusto = busca(corpo, "b_ObjetoCusto");
    DBText1 = texto(corpo, "DBText1", DataSource, "DESCRICAO_OBJETO_CUSTO");
    g->addWidget(DBEdit1, 3, 1);
    g->addWidget(b_ObjetoCusto, 3, 2);
    g->addWidget(DBText1, 3, 3);

    // The account's label, edit, button and description share one panel so that FormShow can hide
    // or show them together.
    Panel1 = new Panel(corpo);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p = new QGridLayout(Panel1);
    p->setContentsMargins(0, 0, 0, 0);
    p->addWidget(new Label(QString::fromUtf8("Conta Contábil"), Panel1), 0, 0);
    DBEdit3 = edit(Panel1, "DBEdit3", "CONTA");
    b_ContaContabil = busca(Panel1, "b_ContaContabil");
    DBText3 = texto(Panel1, "DBText3", DataSource, "DESCRICAO_CONTA_CONTABIL");
    p->addWidget(DBEdit3, 0, 1);
    p->addWidget(b_ContaContabil, 0, 2);
    p->addWidget(DBText3, 0, 3);
    p->setColumnStretch(3, 1);
    g->addWidget(Panel1, 4, 0, 1, 4);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(600, 260);

    onShow = [this](Form&) { FormShow(); };
    // The exit handlers are public methods rather than lambda bodies because the searches and
    // consultaConta also call them directly after storing a code.
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit3).onExit = [this](QWidget*) { DBEdit3Exit(); };
    events(DBEdit1).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit1KeyDown(key); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    events(DBEdit3).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit3KeyDown(key); };
    events(b_empenho).onClick = [this](QWidget*) { b_empenhoClick(); };
    events(b_ObjetoCusto).onClick = [this](QWidget*) { b_ObjetoCustoClick(); };
    events(b_ContaContabil).onClick = [this](QWidget*) { b_ContaContabilClick(); };
}

TF_NotasEntradaDetalheCusto::~TF_NotasEntradaDetalheCusto()
{
    // The global is cleared only when it points to this instance, so destroying another instance
    // does not drop a pointer still in use.
    if (F_NotasEntradaDetalheCusto == this) F_NotasEntradaDetalheCusto = nullptr;
}


// Puts the row into edit state on demand. A row already being edited or inserted is left alone, so
// several define calls in a row work on the same pending change.
void TF_NotasEntradaDetalheCusto::garanteEdicao()
{
    plat::db::DataSet* ds = linha();
    if (ds && ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
}

// No row, a closed data set, an unknown field name and a null value all come back as null, which
// lets callers test one condition with vazio.
Variant TF_NotasEntradaDetalheCusto::campo(const char* nome) const
{
    plat::db::DataSet* ds = linha();
    plat::db::Field* f = ds && ds->active() ? ds->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->value() : Variant::null();
}

// Needs an existing row: garanteEdicao tolerates a null linha(), the write does not. Callers
// therefore check linha() first or have already read a non-empty value through campo.
void TF_NotasEntradaDetalheCusto::define(const char* nome, const Variant& v)
{
    garanteEdicao();
    linha()->field(QString::fromLatin1(nome)).setValue(v);
}

// Never returns, so code after a call runs only for accepted input; DBEdit1Exit reads its result's
// fields right after the empty check on that strength. The focus is moved only when the edit does
// not already have it, the form is visible and the edit can take it.
void TF_NotasEntradaDetalheCusto::recusa(const char* texto, QWidget* edit)
{
    messageDlg(QString::fromUtf8(texto), MsgType::Warning, Btn::Ok);
    if (edit && activeControl() != edit && isVisible() && canFocus(edit)) focusControl(edit);
    plat::abortSilently();
}

void TF_NotasEntradaDetalheCusto::FormShow()
{
    // 1. On the very first show the focus goes to the value without any exit check.
    FirstTabField = DBEdit4;
    // vchecaFormShow is still false while the focus moves, so an exit event raised by the move
    // does nothing. Setting the flag first would let that event query and write the row before the
    // chart setting is known.
    if (!vchecaFormShow) {
        if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
        vchecaFormShow = true;
    }
    // 2.
    TF_DetailGrid2::FormShow();
    // 3.
    const Variant plano = U_KALVO::LeConfiguracao(QStringLiteral("plano_contas_unificado"));
    // A missing or blank setting gives 0, which selects the separate commitment and account.
    plano_contas_unificado = vazio(plano) ? 0 : int(plano.toDouble());
    // 4.
    plat::db::DataSet* ds = linha();
    // The lock on the cost object lives in the controls, not in the row, so it has to be worked
    // out again for the row being edited. This also rewrites CONTA and possibly the cost object,
    // so showing the dialog can already change the row. It must come after the setting has been
    // read.
    if (ds && ds->state() == DataSetState::Edit && plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    // 5.
    const bool unificado = plano_contas_unificado == 1;
    Label2->setText(unificado ? QString::fromUtf8("Conta Contábil") : QStringLiteral("Empenho"));
    Panel1->setVisible(!unificado);
}

// Button, edit and colour change together. The F3 handler looks at the button's enabled state, so
// disabling the button also closes the keyboard route to the search.
void TF_NotasEntradaDetalheCusto::bloqueiaObjeto(bool bloqueia)
{
    b_ObjetoCusto->setEnabled(!bloqueia);
    DBEdit1->setEnabled(!bloqueia);
    setColor(DBEdit1, bloqueia ? colorFromName(QStringLiteral("clMenu")) : colors::window());
}

// Leaves Q_ContaContabil open on purpose: DBEdit1Exit and b_ObjetoCustoClick read the link count
// and the account key from it afterwards.
void TF_NotasEntradaDetalheCusto::verifica_conta_contabil(const Variant& codigo_empenho)
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    Q_ContaContabil->close();
    Q_ContaContabil->param(QStringLiteral("CODIGO_EMPENHO")).setValue(codigoTexto(codigo_empenho));
    Q_ContaContabil->param(QStringLiteral("CODIGO_EMPRESA")).setValue(U_KALVO::EmpresaNotaEntrada());
    Q_ContaContabil->open();
    // Written whether or not an account was found, since with the unified chart the commitment
    // code is the account code. The value comes from the row, not from the argument, so callers
    // pass the row's own code.
    define("CONTA", campo("CODIGO_EMPENHO"));
    const bool tem = !Q_ContaContabil->isEmpty();
    const int centro = tem ? inteiro(Q_ContaContabil->field(QStringLiteral("POSSUI_CENTRO_CUSTO"))) : 0;
    const int objetos = tem ? inteiro(Q_ContaContabil->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) : 0;
    // The account decides the cost object. Flag 1 with one link fills in that object and locks it.
    // Flag 1 with no link or with three links leaves the row's object as it is and unlocks the
    // edit. Flag 0, or no account found, clears object and description and locks the edit, so no
    // stale object stays behind on an account that takes none.
    if (centro == 1 && objetos == 1) {
        define("CODIGO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value());
        define("DESCRICAO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("DESCRICAO")).value());
        bloqueiaObjeto(true);
    } else if (centro != 0) {
        bloqueiaObjeto(false);
    } else {
        define("CODIGO_OBJETO_CUSTO", Variant::null());
        define("DESCRICAO_OBJETO_CUSTO", Variant::null());
        bloqueiaObjeto(true);
    }
}

void TF_NotasEntradaDetalheCusto::consultaConta()
{
    Q_ConsultaConta->close();
    Q_ConsultaConta->param(QStringLiteral("codigo_empenho")).setValue(codigoTexto(campo("CODIGO_EMPENHO")));
    Q_ConsultaConta->param(QStringLiteral("codigo_empresa")).setValue(U_KALVO::EmpresaNotaEntrada());
    // While the cost object is still null, the comparison in the second branch is never true, so
    // only the commitment's own account or the one with the same code can be found. That is why
    // DBEdit1Exit runs this lookup again once an object has been accepted.
    Q_ConsultaConta->param(QStringLiteral("codigo_objeto_custo")).setValue(campo("CODIGO_OBJETO_CUSTO"));
    Q_ConsultaConta->open();
    // Without a match the row keeps the CONTA it had, and no message is shown.
    if (Q_ConsultaConta->isEmpty()) return;
    define("CONTA", Q_ConsultaConta->field(QStringLiteral("CONTA")).value());
    // Turns the code into the account's key and description, and applies the active and childless
    // rules to an account that was looked up rather than typed. A refusal there aborts the calling
    // exit check as well.
    DBEdit3Exit();
}

void TF_NotasEntradaDetalheCusto::DBEdit2Exit()
{
    // An empty code is not refused here; the check simply does not apply, so the user can move
    // through the fields freely.
    if (!vchecaFormShow || vazio(campo("CODIGO_EMPENHO"))) return;
    const bool unificado = plano_contas_unificado == 1;
    // 1.
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    else consultaConta();
    // 2.-3.
    Consulta e({QStringLiteral("SELECT /*PRG# 8781*/ E.DESCRICAO") + filtroEmpenho(plano_contas_unificado != 0),
                QStringLiteral("   AND E.CODIGO_EMPENHO = :empenho")},
               {{"empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", U_KALVO::EmpresaNotaEntrada()}});
    // The query joins several conditions, so an empty result cannot tell which one failed; the
    // message lists the possible causes for the chart in use.
    if (e.vazia()) {
        recusa(unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como visível "
                           "para o módulo financeiro! Verifique o cadastro de Conta Contábil!"
                         : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou "
                           "não ser um empenho financeiro! Verifique no cadastro de empenho!",
               DBEdit2);
    }
    // 4.
    define("DESCRICAO_EMPENHO", e["DESCRICAO"]);
}

void TF_NotasEntradaDetalheCusto::DBEdit1Exit()
{
    if (!vchecaFormShow || vazio(campo("CODIGO_OBJETO_CUSTO"))) return;
    const bool unificado = plano_contas_unificado == 1;
    // 1.
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    // 2.
    QStringList sql{QStringLiteral("SELECT /*PRG# 8781*/ O.DESCRICAO, NVL(O.ATIVO, 0) ATIVO FROM KALVO_GER.OBJETO_CUSTO O"),
                    QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto_custo AND O.CODIGO_OBJETO_CUSTO IN (") + U_KALVO::ObjetosDoUsuario() +
                        QStringLiteral(")")};
    // Stays null unless the account restriction is added to the SQL, and so also tells below
    // whether :codigo_conta exists and must be bound.
    Variant conta;
    if (plano_contas_unificado != 0) {
        // The list of linked objects restricts the choice only when it holds more than one. For an
        // account linked to 3 and 8, typing 5 finds no row and is refused. With no links, any
        // object permitted to the user is accepted.
        if (unificado && Q_ContaContabil->active() && !Q_ContaContabil->isEmpty() &&
            inteiro(Q_ContaContabil->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) > 1) {
            conta = Q_ContaContabil->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value();
            sql << QStringLiteral("   AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                                  " WHERE X.CODIGO_CONTA_CONTABIL = :codigo_conta)");
        }
    } else {
        // With the separate chart the object must be linked to the row's commitment for the
        // invoice's company, the same pair consultaConta uses to find the account.
        sql << QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                              " AND EC.CODIGO_EMPENHO = :codigo_empenho AND EC.CODIGO_EMPRESA = :empresa)");
    }
    Query q;
    q.sql.assign(sql);
    q.param(QStringLiteral("objeto_custo")).setValue(campo("CODIGO_OBJETO_CUSTO"));
    if (!conta.isEmptyOrNull()) q.param(QStringLiteral("codigo_conta")).setValue(conta);
    // Bound under the same condition that added these placeholders to the SQL; the two tests have
    // to change together.
    if (plano_contas_unificado == 0) {
        q.param(QStringLiteral("codigo_empenho")).setValue(codigoTexto(campo("CODIGO_EMPENHO")));
        q.param(QStringLiteral("empresa")).setValue(U_KALVO::EmpresaNotaEntrada());
    }
    q.open();
    // 3.
    if (q.isEmpty()) recusa("Objeto Custo não cadastrado ou não permitido para o usuário!", DBEdit1);
    // ATIVO is selected instead of filtered, so an inactive object gets its own message rather
    // than the one for an unknown object. A null flag was turned into 0 by the NVL and counts as
    // inactive.
    if (inteiro(q.field(QStringLiteral("ATIVO"))) == 0) recusa("Objeto de Custo não esta Ativo!!", DBEdit1);
    // 4.
    define("DESCRICAO_OBJETO_CUSTO", q.field(QStringLiteral("DESCRICAO")).value());
    // 5.
    if (plano_contas_unificado == 0) consultaConta();
}

// The user types CONTA, while the row also stores the account's key. Key and description are
// written together after the check, so they describe the same account.
void TF_NotasEntradaDetalheCusto::DBEdit3Exit()
{
    if (!vchecaFormShow || vazio(campo("CONTA"))) return;
    Consulta c({QStringLiteral("SELECT /*PRG# 8781*/ C.CODIGO_CONTA_CONTABIL, C.DESCRICAO") + filtroConta(),
                QStringLiteral("   AND C.CONTA = :conta")},
               {{"conta", Variant(campo("CONTA").toString().trimmed())}, {"empresa", U_KALVO::EmpresaNotaEntrada()}});
    if (c.vazia()) recusa("Conta contábil não cadastrada ou inativa!", DBEdit3);
    define("CODIGO_CONTA_CONTABIL", c["CODIGO_CONTA_CONTABIL"]);
    define("DESCRICAO_CONTA_CONTABIL", c["DESCRICAO"]);
}

void TF_NotasEntradaDetalheCusto::DBEdit1KeyDown(int& key)
{
    // The button's state stands for whether the search is allowed, so F3 does nothing while
    // verifica_conta_contabil keeps the cost object locked.
    if (key == Qt::Key_F3 && b_ObjetoCusto->isEnabled()) b_ObjetoCustoClick();
}

void TF_NotasEntradaDetalheCusto::DBEdit2KeyDown(int& key)
{
    if (key == Qt::Key_F3 && b_empenho->isEnabled()) b_empenhoClick();
}

void TF_NotasEntradaDetalheCusto::DBEdit3KeyDown(int& key)
{
    if (key == Qt::Key_F3 && b_ContaContabil->isEnabled()) b_ContaContabilClick();
}

void TF_NotasEntradaDetalheCusto::b_empenhoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
    const bool unificado = plano_contas_unificado != 0;
    const QString sql = QStringLiteral("SELECT /*PRG# 8781*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"") +
                        (unificado ? QString::fromUtf8("Conta Contábil") : QString::fromUtf8("Código Empenho")) +
                        QStringLiteral("\"") + filtroEmpenho(unificado);
    // The 2 matches the position of E.CODIGO_EMPENHO in the SELECT list, the value stored below;
    // in the account search it is 1, for C.CONTA. Reordering the columns means changing this
    // number too.
    const Variant escolha = invoices::PesquisaVinculada(sql, 2, 1, {{"empresa", U_KALVO::EmpresaNotaEntrada()}});
    // Leaving without a choice returns before define, so the row is not even put into edit state.
    if (escolha.isNull()) return;
    define("CODIGO_EMPENHO", escolha);
    // Storing the value from code is not an exit of the edit, so the check is run directly; it
    // fills the description and the dependent fields at once.
    DBEdit2Exit();
}

void TF_NotasEntradaDetalheCusto::b_ObjetoCustoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    const bool unificado = plano_contas_unificado == 1;
    // Brings the account's link count up to date before the SQL is built from it. It may also
    // fill, clear or lock the cost object before the search opens.
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    QString sql = QStringLiteral("SELECT /*PRG# 8781*/ O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\""
                                 " FROM KALVO_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO IN (") +
                  U_KALVO::ObjetosDoUsuario() + QStringLiteral(")");
    Variant conta;
    // These restrictions mirror those of DBEdit1Exit, so an object picked here passes the check
    // that follows. A change to one must be made in the other, or the search would offer objects
    // that are then refused.
    if (plano_contas_unificado == 0) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                              " AND EC.CODIGO_EMPENHO = :codigo_empenho AND EC.CODIGO_EMPRESA = :empresa)");
    } else if (unificado && Q_ContaContabil->active() && !Q_ContaContabil->isEmpty() &&
               inteiro(Q_ContaContabil->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) > 1) {
        // Set only for an account with more than one linked object; in the other cases conta stays
        // null and the SQL has no :codigo_conta.
        conta = Q_ContaContabil->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value();
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                              " WHERE X.CODIGO_CONTA_CONTABIL = :codigo_conta)");
    }
    const Variant escolha = invoices::PesquisaVinculada(sql, 2, 1,
                                     {{"codigo_empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", U_KALVO::EmpresaNotaEntrada()}, {"codigo_conta", conta}});
    if (escolha.isNull()) return;
    define("CODIGO_OBJETO_CUSTO", escolha);
    DBEdit1Exit();
}

void TF_NotasEntradaDetalheCusto::b_ContaContabilClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit3)) setActiveControl(DBEdit3);
    // Ordered by classification so that the accounts appear in chart order. Sharing filtroConta
    // with DBEdit3Exit keeps inactive and parent accounts out of the list.
    const QString sql = QString::fromUtf8("SELECT /*PRG# 8781*/ C.CONTA \"Conta\", C.CLASSIFICACAO \"Classificação\", C.DESCRICAO \"Descrição\"") +
                        filtroConta() + QStringLiteral(" ORDER BY C.CLASSIFICACAO");
    const Variant escolha = invoices::PesquisaVinculada(sql, 1, 3, {{"empresa", U_KALVO::EmpresaNotaEntrada()}});
    if (escolha.isNull()) return;
    define("CONTA", escolha);
    DBEdit3Exit();
}

} // namespace U_NotasEntradaDetalheCusto
