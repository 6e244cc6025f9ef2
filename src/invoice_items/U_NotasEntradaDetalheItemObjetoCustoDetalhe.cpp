// One distribution row of a material item: the commitment (or ledger account), the cost object
// and the asset of the share, with their exit checks and searches, and the fleet's odometer.
#include "invoice_items/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/U_KALVO.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheItemObjetoCustoDetalhe {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;

// Edits the row that the item form exposes through its data source, and turns each code typed or
// picked into a checked code with its description. FormShow reads the chart mode and sets up the
// panels, so it has to run before the exits. A search writes its pick into the row and then calls
// the same exit method that leaving the edit calls, so both paths meet the same checks. The
// account query loaded by verifica_conta_contabil is shared state: it decides whether the cost
// object is fixed, free or barred, and the exits and the object search read it again later.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe* F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;

namespace {

// Text made of spaces alone counts as blank too, so the commitment and cost object exits skip it
// just as they skip a null.
bool vazio(const Variant& v) { return v.isEmptyOrNull() || v.toString().trimmed().isEmpty(); }

// Null and blank become 0, so a flag that is missing from a row or from the configuration reads as
// off.
int inteiro(const Variant& v) { return vazio(v) ? 0 : int(U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem::numero(v)); }

// The commitment is a text code (in the unified chart, the account's code).
Variant codigoTexto(const Variant& v) { return vazio(v) ? Variant::null() : Variant(v.toString().trimmed()); }

// A query on the shared session with its values bound by name, open; empty() when no row.
struct Consulta {
    // Held by value, so the query lives as long as the Consulta, including one built as a
    // temporary inside a condition.
    Query q;
    // The text goes in before the values because the parameters are looked up by name. The query
    // is already open when the constructor returns, so callers can test vazia() at once.
    Consulta(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> valores)
    {
        q.sql.assign(sql);
        for (const auto& [nome, v] : valores) q.param(QString::fromLatin1(nome)).setValue(v);
        q.open();
    }
    bool vazia() const { return q.isEmpty(); }
    // Reads the row the query stands on after opening, so callers must rule out an empty result
    // first.
    Variant operator[](const char* campo) const { return q.field(QString::fromLatin1(campo)).value(); }
};

// An SQL comment that fills the %1 of the select texts below. It lacks the plus sign of an
// optimizer hint, so it has no effect on the rows returned.
const QString kTag = QStringLiteral("/*PRG# 6776*/");

// The cost object (expression) is allowed for the account C: linked to it, or any when the
// account has no links.
QString objetoPermitidoNaConta(const QString& objeto)
{
    // The argument is pasted into the text as an SQL expression, so callers pass a column or a
    // bind name and not a value. The enclosing select must call its account table C. With links to
    // objects 10 and 20, object 30 fails both halves; with no links at all, the NOT EXISTS half
    // accepts 30.
    return QStringLiteral("(%1 IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                          " WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL)"
                          " OR NOT EXISTS (SELECT 1 FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                          " WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL))")
        .arg(objeto);
}

// The childless account C of the invoice's company whose code is the commitment's.
QString contaSemFilhos()
{
    // The fragment starts with a condition, so the caller supplies the WHERE or AND before it,
    // names the account table C, and binds :codigo_empenho and :empresa.
    return QStringLiteral(" C.CONTA = :codigo_empenho AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C"), QStringLiteral(":empresa")) +
           QStringLiteral(" AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0");
}

// The commitment linked for the invoice's company to a cost object of the user.
QString empenhoDoUsuario(const QString& objeto)
{
    // Without an object expression, a link to whichever object the user may use is enough. With
    // one, the link must be to that very object, which also has to be among the user's. The caller
    // binds :codigo_empenho and :empresa, plus the object when it is a bind name.
    return QStringLiteral("SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :codigo_empenho"
                          " AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO IN (") +
           U_KALVO::ObjetosDoUsuario() + QStringLiteral(")") +
           (objeto.isEmpty() ? QString() : QStringLiteral(" AND EC.CODIGO_OBJETO_CUSTO = ") + objeto);
}

// When true, the commitment and cost object exits first ask just whether the code exists, and skip
// the links between account, company and user. The checks for inactive records still follow.
bool metodoC() { return U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString().trimmed() == u"METODO_C"; }

} // namespace

// Finds the data sources, prepares the closed queries, builds the panels and then wires the
// events. The order matters: the helper lambdas bind controls to DataSource, so it has to be set
// before the first edit is made.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe(QWidget* owner, const QString& name)
    : TF_DetailGrid2(owner, name)
{
    setCaption(QString::fromUtf8("Detalhes da Distribuição Financeira"));
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalheItem.DS_Objeto_Custo_Empenho"));
    FonteDaLinha = DataSource;
    DS_Total_Custo = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalheItem.DS_Total_Custo"));
    // Both sources belong to the item form and are looked up by name, so creating this form
    // without that one stops here with an exception instead of leaving unbound controls.
    if (!DataSource || !DS_Total_Custo)
        throw std::runtime_error("A tela F_NotasEntradaDetalheItem precisa existir antes de F_NotasEntradaDetalheItemObjetoCustoDetalhe.");

    // HAVING COUNT(*) = 1 gives the object and its description only when the account has a single
    // link: linked to 10 alone it yields 10, linked to 10 and 20 it yields null. The inner join
    // also demands a commitment with the account's code, so an account without one returns no row.
    Q_ContaContabil = C_EntryGrid::NovaQuery(this, "Q_ContaContabil", {
        QStringLiteral("SELECT /*PRG# 6776*/ E.CODIGO_EMPENHO, NVL(C.POSSUI_CENTRO_CUSTO, 0) POSSUI_CENTRO_CUSTO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) POSSUI_OBJETO_CUSTO,"),
        QStringLiteral("       (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL"),
        QStringLiteral("         HAVING COUNT(*) = 1) CODIGO_OBJETO_CUSTO,"),
        QStringLiteral("       C.CODIGO_CONTA_CONTABIL, C.CONTA,"),
        QStringLiteral("       (SELECT O.DESCRICAO FROM KALVO_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO ="),
        QStringLiteral("         (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL"),
        QStringLiteral("           HAVING COUNT(*) = 1)) DESCRICAO"),
        QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL C"),
        QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CONTA"),
        QStringLiteral(" WHERE C.CONTA = :codigo_empenho"),
        QStringLiteral("   AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C"), QStringLiteral(":codigo_empresa"))});
    Q_ObjCusto = C_EntryGrid::NovaQuery(this, "Q_ObjCusto", {
        QStringLiteral("SELECT /*PRG# 5049*/ CODIGO_OBJETO_CUSTO FROM KALVO_FIS.BEM WHERE ID_BEM = :ID_BEM")});
    // The flag comes from the category of the invoice, and FormShow uses it to show or hide the
    // asset panel. A null flag counts as 0.
    Q_INFORMAR_EQUIPAMENTO = C_EntryGrid::NovaQuery(this, "Q_INFORMAR_EQUIPAMENTO", {
        QStringLiteral("SELECT /*PRG# 5049*/ NVL(C.INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA N"),
        QStringLiteral(" INNER JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")});

    // The highlight is on by default; the fleet quantity is the one text that turns it off.
    auto texto = [](QWidget* pai, const char* nome, plat::db::DataSource* fonte, const char* campo, bool destaque = true) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(fonte);
        t->setDataField(QString::fromLatin1(campo));
        if (destaque) {
            setFontColor(t, colorFromName(QStringLiteral("clNavy")));
            QFont f = t->font();
            f.setBold(true);
            t->setFont(f);
        }
        return t;
    };
    // Binds to the row's source, so values typed here land in the same dataset that campo and
    // define work on.
    auto edit = [this](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto busca = [](QWidget* pai, const char* nome) {
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        // A button that takes no focus leaves it in the code edit when clicked, so the click
        // itself does not set off that edit's exit check on a half-typed code.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    // A panel of the destination: label, code edit, search button and description.
    auto painel = [&](const char* nome, Label*& rotulo, const char* caption, DbEdit*& e, const char* nomeEdit, const char* campo,
                      ToolButton*& b, const char* nomeBotao, DbText*& t, const char* nomeTexto, const char* campoTexto) {
        // GroupBox1 is the parent, so it must exist before the first call. The label, edit, button
        // and text are handed back through the reference arguments, which is how the members get
        // their values.
        auto* p = new Panel(GroupBox1);
        p->setObjectName(QString::fromLatin1(nome));
        auto* h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        rotulo = new Label(QString::fromUtf8(caption), p);
        rotulo->setMinimumWidth(90);
        e = edit(p, nomeEdit, campo);
        b = busca(p, nomeBotao);
        t = texto(p, nomeTexto, DataSource, campoTexto);
        h->addWidget(rotulo);
        h->addWidget(e);
        h->addWidget(b);
        h->addWidget(t, 1);
        return p;
    };

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* v = new QVBoxLayout(corpo);
    auto* topo = new QHBoxLayout;
    topo->addWidget(new Label(QStringLiteral("Valor"), corpo));
    DBEdit3 = edit(corpo, "DBEdit3", "VALOR");
    topo->addWidget(DBEdit3);
    Label3 = new Label(QString::fromUtf8("Distribuído R$ "), corpo);
    Label3->setObjectName(QStringLiteral("Label3"));
    // This text and the next read the totals source and not the row, so they change when
    // Atualiza_Valores reopens it.
    DBText3 = texto(corpo, "DBText3", DS_Total_Custo, "VALOR_DISTRIBUIDO");
    Label4 = new Label(QString::fromUtf8("A Distribuir R$ "), corpo);
    Label4->setObjectName(QStringLiteral("Label4"));
    DBText4 = texto(corpo, "DBText4", DS_Total_Custo, "A_DISTRIBUIR");
    // Replaces the navy colour that the helper has just set; the bold font stays.
    setFontColor(DBText4, QColor(Qt::red));
    topo->addWidget(Label3);
    topo->addWidget(DBText3);
    topo->addWidget(Label4);
    topo->addWidget(DBText4);
    topo->addStretch(1);
    v->addLayout(topo);

    GroupBox1 = new GroupBox(QStringLiteral("Destino"), corpo);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gd = new QVBoxLayout(GroupBox1);
    // These two captions stay fixed, so locals are enough. The commitment's label is a member
    // because FormShow rewrites it according to the chart mode.
    Label* rotuloBem = nullptr;
    Label* rotuloObjeto = nullptr;
    pnlEmpenho = painel("pnlEmpenho", Label2, "Empenho", DBEdit2, "DBEdit2", "CODIGO_EMPENHO", b_empenho, "b_empenho", DBText2,
                        "DBText2", "DESCRICAO_EMPENHO");
    Label2->setObjectName(QStringLiteral("Label2"));
    pnlbem = painel("pnlbem", rotuloBem, "Bem", DBEdit4, "DBEdit4", "CODIGO_BEM", b_equipamento, "b_equipamento", DBText6, "DBText6",
                    "DESCRICAO_BEM");
    pnlObjetoCusto = painel("pnlObjetoCusto", rotuloObjeto, "Objeto Custo", DBEdit1, "DBEdit1", "CODIGO_OBJETO_CUSTO", b_objeto_custo,
                            "b_objeto_custo", DBText1, "DBText1", "DESCRICAO_OBJETO_CUSTO");
    for (Panel* p : {pnlEmpenho, pnlbem, pnlObjetoCusto}) gd->addWidget(p);
    v->addWidget(GroupBox1);

    gpbFrotas = new GroupBox(QStringLiteral("Frotas"), corpo);
    gpbFrotas->setObjectName(QStringLiteral("gpbFrotas"));
    // FormShow subtracts this height from the form's when the group is hidden, so the fixed value
    // keeps that sum exact.
    gpbFrotas->setFixedHeight(60);
    auto* gf = new QHBoxLayout(gpbFrotas);
    gf->addWidget(new Label(QStringLiteral("Quantidade"), gpbFrotas));
    DBText5 = texto(gpbFrotas, "DBText5", DataSource, "QUANTIDADE_COMBUSTIVEL", false);
    gf->addWidget(DBText5);
    gf->addWidget(new Label(QStringLiteral("KM Atual"), gpbFrotas));
    edtKMAtual = edit(gpbFrotas, "edtKMAtual", "KM_ATUAL");
    gf->addWidget(edtKMAtual);
    gf->addStretch(1);
    v->addWidget(gpbFrotas);
    v->addStretch(1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(560, 358);

    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // FormShow calls the base version itself, so the base's own steps still run at the point where
    // this form needs them.
    onShow = [this](Form&) { FormShow(); };
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit3).onExit = [this](QWidget*) { DBEdit3Exit(); };
    // Shares the handler of the value edit, so leaving the odometer reading also refreshes the
    // totals.
    events(edtKMAtual).onExit = [this](QWidget*) { DBEdit3Exit(); };
    events(DBEdit4).onExit = [this](QWidget*) { DBEdit4Exit(); };
    events(DBEdit1).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit1KeyDown(key); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    events(DBEdit4).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit4KeyDown(key); };
    events(b_objeto_custo).onClick = [this](QWidget*) { b_objeto_custoClick(); };
    events(b_empenho).onClick = [this](QWidget*) { b_empenhoClick(); };
    events(b_equipamento).onClick = [this](QWidget*) { b_equipamentoClick(); };
}

// Clears the global pointer only when it refers to this instance, so destroying a second instance
// leaves the registered one reachable.
TF_NotasEntradaDetalheItemObjetoCustoDetalhe::~TF_NotasEntradaDetalheItemObjetoCustoDetalhe()
{
    if (F_NotasEntradaDetalheItemObjetoCustoDetalhe == this) F_NotasEntradaDetalheItemObjetoCustoDetalhe = nullptr;
}


// Yields null when there is no dataset, when it is closed or when it lacks the field. Callers
// cannot tell these cases from a null value and treat them all as nothing entered.
Variant TF_NotasEntradaDetalheItemObjetoCustoDetalhe::campo(const char* nome) const
{
    plat::db::DataSet* ds = linha();
    plat::db::Field* f = ds && ds->active() ? ds->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->value() : Variant::null();
}

// Puts the dataset into edit state when needed, so a call may turn a row that was merely being
// browsed into one with pending changes. Unlike campo it does not test for a missing dataset, so
// callers make sure that linha() returns one.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::define(const char* nome, const Variant& v)
{
    plat::db::DataSet* ds = linha();
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    ds->field(QString::fromLatin1(nome)).setValue(v);
}

// Shows the message, returns the focus to the refused edit and aborts. Callers write no return
// after it and go on as if the check had passed, so they depend on abortSilently not coming back.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::recusa(const char* texto, QWidget* edit, bool erro)
{
    messageDlg(QString::fromUtf8(texto), erro ? MsgType::Error : MsgType::Warning, Btn::Ok);
    // Focus moves only if the form is showing and the edit can take it, and is left alone when the
    // edit already has it.
    if (edit && isVisible() && canFocus(edit) && activeControl() != edit) focusControl(edit);
    plat::abortSilently();
}

// Answers from the last account loaded by verifica_conta_contabil. With the query closed or empty
// it gives 0, the same as an account that admits no cost object, so the caller must have loaded
// the right commitment beforehand.
int TF_NotasEntradaDetalheItemObjetoCustoDetalhe::contaAdmite(const char* coluna) const
{
    if (!Q_ContaContabil->active() || Q_ContaContabil->isEmpty()) return 0;
    return inteiro(Q_ContaContabil->field(QString::fromLatin1(coluna)).value());
}

// Closing before opening makes the totals query run again, which is what brings new figures to the
// distributed and remaining texts. Nothing happens if the totals source or its dataset is gone.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::Atualiza_Valores()
{
    plat::db::DataSet* totais = DS_Total_Custo ? DS_Total_Custo->dataSet() : nullptr;
    if (!totais) return;
    totais->close();
    totais->open();
}

// The material counts as fuel when both its group and its family match the fleet parameters of the
// invoice's company. With parameters 3 and 7, a material of group 3 and family 8 is not fuel. A
// company without parameters gives no row, hence false.
bool TF_NotasEntradaDetalheItemObjetoCustoDetalhe::MaterialCombustivel()
{
    Consulta c({QStringLiteral("SELECT /*PRG #1757 */ M.CODIGO_MATERIAL FROM KALVO_MAT.MATERIAL M"),
                QStringLiteral(" INNER JOIN KALVO_FRO.PARAMETRO_EMPRESA P ON P.CODIGO_GRUPO_COMBUSTIVEL = M.CODIGO_GRUPO"),
                QStringLiteral("   AND P.CODIGO_FAMILIA_COMBUSTIVEL = M.CODIGO_FAMILIA"),
                QStringLiteral(" WHERE M.CODIGO_MATERIAL = :codigo_material AND P.CODIGO_EMPRESA = :codigo_empresa")},
               {{"codigo_material", campo("CODIGO_MATERIAL")}, {"codigo_empresa", U_KALVO::EmpresaNotaEntrada()}});
    return !c.vazia();
}

// The numbered steps depend on their order: the chart mode has to be read before the account check
// and the label that use it, and the exit methods rely on it afterwards as well. The value stored
// on the item form is the one the row has before the user changes it here, with blank stored as 0.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::FormShow()
{
    using U_NotasEntradaDetalheItem::F_NotasEntradaDetalheItem;
    // 1.
    if (F_NotasEntradaDetalheItem)
        F_NotasEntradaDetalheItem->ValorAntigo = vazio(campo("VALOR")) ? 0.0 : campo("VALOR").toDouble();
    // 2.
    FirstTabField = DBEdit3;
    TF_DetailGrid2::FormShow();
    // 3.
    Atualiza_Valores();
    // 4.
    plano_contas_unificado = inteiro(U_KALVO::LeConfiguracao(QStringLiteral("plano_contas_unificado")));
    // 5.
    plat::db::DataSet* ds = linha();
    // Only a row in edit state is checked on opening, which restores the lock on the cost object
    // for the commitment it already has. This can also change the row, since the check may fill or
    // clear the object.
    if (ds && ds->state() == DataSetState::Edit && plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    // 6.
    Label2->setText(plano_contas_unificado == 1 ? QString::fromUtf8("Conta Contábil") : QStringLiteral("Empenho"));
    // 7.
    Q_INFORMAR_EQUIPAMENTO->close();
    // The invoice number is taken from the parameter of the row's own query, and the cast is there
    // because a plain DataSet is not known to have parameters. If it cannot be found, null is
    // bound, the comparison matches no invoice and the asset panel stays hidden.
    auto* q = dynamic_cast<Query*>(ds);
    const plat::db::Param* nota = q ? q->params.find(QStringLiteral("sequencial_nota_entrada")) : nullptr;
    Q_INFORMAR_EQUIPAMENTO->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(nota ? nota->value() : Variant::null());
    Q_INFORMAR_EQUIPAMENTO->open();
    // Hiding the panel also turns off the asset check, because DBEdit4Exit returns at once when
    // the panel is not visible.
    pnlbem->setVisible(!Q_INFORMAR_EQUIPAMENTO->isEmpty() &&
                       inteiro(Q_INFORMAR_EQUIPAMENTO->field(QStringLiteral("INFORMAR_EQUIPAMENTO")).value()) == 1);
    // 8.
    const bool combustivel = MaterialCombustivel();
    gpbFrotas->setVisible(combustivel);
    // With the fleet group shown the form is 358 high; without it, 358 - 60 = 298.
    resize(width(), combustivel ? 358 : 358 - gpbFrotas->height());
}

// Button, read-only state and colour change together because other methods read them:
// DBEdit1KeyDown looks at the button before it searches, and DBEdit4Exit looks at the read-only
// state before it overwrites the object.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::bloqueiaObjeto(bool bloqueia)
{
    b_objeto_custo->setEnabled(!bloqueia);
    DBEdit1->setReadOnly(bloqueia);
    setColor(DBEdit1, bloqueia ? colorFromName(QStringLiteral("clMenu")) : colors::window());
}

// Loads the account of the commitment and settles what may be done with the cost object. An
// account with cost centre 1 and one link gets that object filled in and locked; with cost centre
// 1 and three links, or none, the edit is opened and its present content kept; with cost centre 0
// the object is cleared and locked.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::verifica_conta_contabil(const Variant& codigo_empenho)
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    // 1.
    Q_ContaContabil->close();
    // A blank commitment is bound as null and matches no account. Both figures below then read 0,
    // so the row ends up in the last branch with no object and a locked edit.
    Q_ContaContabil->param(QStringLiteral("codigo_empenho")).setValue(codigoTexto(codigo_empenho));
    Q_ContaContabil->param(QStringLiteral("codigo_empresa")).setValue(U_KALVO::EmpresaNotaEntrada());
    Q_ContaContabil->open();
    // 2.
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    const int centro = contaAdmite("POSSUI_CENTRO_CUSTO");
    const int objetos = contaAdmite("POSSUI_OBJETO_CUSTO");
    if (centro == 1 && objetos == 1) {
        // 3.
        define("CODIGO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value());
        define("DESCRICAO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("DESCRICAO")).value());
        bloqueiaObjeto(true);
    } else if (centro != 0) {
        // 4.
        bloqueiaObjeto(false);
    } else {
        // 5.
        define("CODIGO_OBJETO_CUSTO", Variant::null());
        define("DESCRICAO_OBJETO_CUSTO", Variant::null());
        bloqueiaObjeto(true);
    }
}

// Checks the commitment in stages: allowed for company and user, then description, then active and
// financial. A blank code passes unchecked. In the unified chart the account is loaded first,
// because the refusal further down depends on its number of links and the object edit has to
// follow the new account.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2Exit()
{
    if (vazio(campo("CODIGO_EMPENHO"))) return;
    const bool unificado = plano_contas_unificado == 1;
    const Variant empenho = codigoTexto(campo("CODIGO_EMPENHO"));
    const char* recusado = "Empenho não cadastrado ou não permitido para o usuário!";
    // 1.
    if (unificado) verifica_conta_contabil(empenho);
    // Mode 0 looks for a link between commitment, company and the user's objects. Other modes look
    // for a childless account of the company for which the user has at least one permitted object.
    if (!metodoC()) {
        // 2.
        const QString sql = plano_contas_unificado != 0
                                ? QStringLiteral("SELECT %1 1 FROM KALVO_FIS.CONTA_CONTABIL C WHERE").arg(kTag) + contaSemFilhos() +
                                      QStringLiteral(" AND EXISTS (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(" AND ") +
                                      objetoPermitidoNaConta(QStringLiteral("OCF.CODIGO_OBJETO_CUSTO")) + QStringLiteral(")")
                                : QStringLiteral("SELECT %1 1 FROM DUAL WHERE EXISTS (").arg(kTag) + empenhoDoUsuario({}) + QStringLiteral(")");
        Consulta c({sql}, {{"codigo_empenho", empenho}, {"empresa", U_KALVO::EmpresaNotaEntrada()}});
        // In mode 1 an empty result refuses the code only if the account has more than one linked
        // object. With two links it is refused; with one or none it goes on to the checks below.
        // In the other modes an empty result is enough to refuse.
        if (c.vazia() && (!unificado || contaAdmite("POSSUI_OBJETO_CUSTO") > 1)) recusa(recusado, DBEdit2);
    } else {
        // 3.
        Consulta c({QStringLiteral("SELECT %1 1 FROM KALVO_GER.EMPENHO WHERE CODIGO_EMPENHO = :codigo_empenho").arg(kTag)},
                   {{"codigo_empenho", empenho}});
        if (c.vazia()) recusa(recusado, DBEdit2);
    }
    // 4.
    define("DESCRICAO_EMPENHO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.EMPENHO"), QStringLiteral("DESCRICAO"),
                                                    QStringLiteral("CODIGO_EMPENHO"), {}, empenho));
    // 5.
    Consulta e({QStringLiteral("SELECT %1 NVL(ATIVO, 0) ATIVO, NVL(TIPO_EMPENHO_FINANCEIRO, 0) FINANCEIRO").arg(kTag),
                QStringLiteral("  FROM KALVO_GER.EMPENHO WHERE CODIGO_EMPENHO = :codigo_empenho")},
               {{"codigo_empenho", empenho}});
    // A code that got this far without a commitment record ends here, since there are no flags to
    // test.
    if (e.vazia()) return;
    // The description is already in the row by now, so a commitment refused here or on the next
    // line leaves its description showing beside the code.
    if (inteiro(e["ATIVO"]) == 0) recusa("Empenho Desativado!!", DBEdit2);
    if (inteiro(e["FINANCEIRO"]) == 0) recusa("Empenho não ativado para Financeiro!!", DBEdit2);
}

// Checks the cost object against the commitment in the row, so the result depends on the
// commitment entered before it. The asset exit and the object search also call it after writing a
// code, which gives those codes the same checks and their description.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1Exit()
{
    if (vazio(campo("CODIGO_OBJETO_CUSTO"))) return;
    const bool unificado = plano_contas_unificado == 1;
    const Variant objeto = campo("CODIGO_OBJETO_CUSTO");
    const char* recusado = "Objeto Custo não cadastrado ou não permitido para o usuário!";
    // One list serves both selects, so a change to either text has to keep these three bind names.
    const std::initializer_list<std::pair<const char*, Variant>> valores{
        {"codigo_empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", U_KALVO::EmpresaNotaEntrada()}, {"objeto", objeto}};
    if (!metodoC()) {
        // 1. The first select, then the second.
        QString primeira, segunda;
        if (plano_contas_unificado != 0) {
            // The first select wants an active object that is explicitly linked to the account.
            // The second also accepts an account without links, where whichever object the user
            // may use will do.
            primeira = QStringLiteral("SELECT %1 1 FROM KALVO_GER.OBJETO_CUSTO O").arg(kTag) +
                       QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                                      " INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL"
                                      " WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO IN (") +
                       U_KALVO::ObjetosDoUsuario() + QStringLiteral(") AND") + contaSemFilhos();
            segunda = QStringLiteral("SELECT /*PRG# 7093*/ 1 FROM KALVO_FIS.CONTA_CONTABIL C WHERE") + contaSemFilhos() +
                      QStringLiteral(" AND :objeto IN (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(") AND ") +
                      objetoPermitidoNaConta(QStringLiteral(":objeto"));
        } else {
            // Built before the first select, which is this text with one more condition on the
            // account found for the commitment, company and object.
            segunda = QStringLiteral("SELECT %1 1 FROM DUAL WHERE EXISTS (").arg(kTag) + empenhoDoUsuario(QStringLiteral(":objeto")) +
                      QStringLiteral(")");
            primeira = segunda + QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_FIS.CONTA_CONTABIL CC"
                                                " WHERE CC.CONTA = KALVO_FIN.PROCURA_CONTA_EMPENHO(:codigo_empenho, :empresa, :objeto))");
        }
        // The second select runs only when the first finds nothing, and one row from either is
        // enough. In mode 1 a refusal also needs more than one link: for an account linked to 10
        // and 20, object 30 finds no row in either select, the count is 2, and it is refused.
        if (Consulta({primeira}, valores).vazia() && Consulta({segunda}, valores).vazia() &&
            (!unificado || contaAdmite("POSSUI_OBJETO_CUSTO") > 1))
            recusa(recusado, DBEdit1);
    } else if (Consulta({QStringLiteral("SELECT %1 1 FROM KALVO_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :objeto").arg(kTag)},
                        {{"objeto", objeto}})
                   .vazia()) {
        // 2.
        recusa(recusado, DBEdit1);
    }
    // 3.
    define("DESCRICAO_OBJETO_CUSTO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.OBJETO_CUSTO"), QStringLiteral("DESCRICAO"),
                                                         QStringLiteral("CODIGO_OBJETO_CUSTO"), {}, objeto));
    // 4.
    Consulta a({QStringLiteral("SELECT %1 NVL(ATIVO, 0) ATIVO FROM KALVO_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :objeto").arg(kTag)},
               {{"objeto", objeto}});
    // Stricter than the last check on a commitment: here a missing record is refused as well as an
    // inactive one.
    if (a.vazia() || inteiro(a["ATIVO"]) == 0) recusa("Objeto de Custo não esta Ativo!!", DBEdit1);
}

// Checks the asset, then proposes the cost object registered for it. It does nothing while the
// panel is hidden, the edit is disabled or the code is null. A code of 0 skips the lookup and goes
// on with asset id 0.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit4Exit()
{
    if (!pnlbem->isVisible() || !DBEdit4->isEnabled() || campo("CODIGO_BEM").isNull()) return;
    // 1.
    Variant idBem(0);
    // 2.
    if (inteiro(campo("CODIGO_BEM")) != 0) {
        // Assets of the invoice's company, its branches, the company it is a branch of and that
        // company's other branches.
        const QString empresas = QStringLiteral(
            "(B.CODIGO_EMPRESA = :empresa"
            " OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_FILIAL FROM KALVO_FIS.FILIAL F WHERE F.CODIGO_EMPRESA = :empresa)"
            " OR B.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM KALVO_FIS.FILIAL F WHERE F.CODIGO_FILIAL = :empresa)"
            " OR B.CODIGO_EMPRESA IN (SELECT F2.CODIGO_FILIAL FROM KALVO_FIS.FILIAL F1"
            " INNER JOIN KALVO_FIS.FILIAL F2 ON F2.CODIGO_EMPRESA = F1.CODIGO_EMPRESA WHERE F1.CODIGO_FILIAL = :empresa))");
        // If company 1 has branches 2 and 3, an invoice of branch 2 accepts assets of 2 itself, of
        // 1 as its parent and of 3 as a sibling. The second half of the union gives a constant
        // 'A', so the inactive test can refuse only assets found through the equipment table.
        Consulta b({QStringLiteral("SELECT %1 E.DESCRICAO, B.ID_BEM, E.PLACA, E.ATIVO_INATIVO ESTADO").arg(kTag),
                    QStringLiteral("  FROM KALVO_FIS.BEM B INNER JOIN KALVO_FRO.EQUIPAMENTO E ON E.ID_BEM = B.ID_BEM"),
                    QStringLiteral(" WHERE B.CODIGO_BEM = :codigo_bem AND ") + empresas,
                    QStringLiteral("UNION ALL"),
                    QStringLiteral("SELECT O.DESCRICAO, B.ID_BEM, NULL PLACA, 'A' ESTADO"),
                    QStringLiteral("  FROM KALVO_FIS.BEM B INNER JOIN KALVO_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM = B.ID_BEM"),
                    QStringLiteral(" WHERE B.CODIGO_BEM = :codigo_bem AND ") + empresas},
                   {{"codigo_bem", campo("CODIGO_BEM")}, {"empresa", U_KALVO::EmpresaNotaEntrada()}});
        if (b.vazia()) recusa("ATENÇÃO: O Bem não foi localizado !", DBEdit4, true);
        if (b["ESTADO"].toString() != u"A") recusa("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!", DBEdit4, true);
        idBem = b["ID_BEM"];
        define("DESCRICAO_BEM", b["DESCRICAO"]);
    }
    // 3.
    Q_ObjCusto->close();
    Q_ObjCusto->param(QStringLiteral("ID_BEM")).setValue(idBem);
    Q_ObjCusto->open();
    // 4.
    if (!DBEdit1->isReadOnly()) {
        // A locked edit means that the account has fixed or barred the object, so the asset must
        // not replace it. Otherwise the asset's object is written, or 0 when none is found, and
        // checked at once because the user has not left that edit.
        const Variant objeto = Q_ObjCusto->isEmpty() ? Variant::null() : Q_ObjCusto->field(0).value();
        define("CODIGO_OBJETO_CUSTO", objeto.isNull() ? Variant(0) : objeto);
        DBEdit1Exit();
    }
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit3Exit() { Atualiza_Valores(); }

// Testing the button keeps F3 from opening the search while the object is locked. The commitment
// and asset keys need no such test, as nothing here locks them.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit1KeyDown(int& key)
{
    if (key == Qt::Key_F3 && b_objeto_custo->isEnabled()) b_objeto_custoClick();
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit2KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_empenhoClick();
}

void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::DBEdit4KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_equipamentoClick();
}

// Runs a select in the shared search dialog and returns the chosen code, or null when the dialog
// does not exist, which callers treat as no choice. The select must put the code in its second
// column, as ResultField is 2, and must contain :WordSearch, which is not bound here because the
// dialog's word search is switched on.
Variant TF_NotasEntradaDetalheItemObjetoCustoDetalhe::pesquisa(const QStringList& sql,
                                                               std::initializer_list<std::pair<const char*, Variant>> valores)
{
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!dlg) return Variant::null();
    dlg->Query->close();
    dlg->Query->sql.clear();
    dlg->Query->sql.assign(sql);
    for (const auto& [nome, v] : valores) dlg->Query->param(QString::fromLatin1(nome)).setValue(v);
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    return dlg->Open();
}

// Offers the user's active cost objects, narrowed by the commitment or the account. In mode 1 the
// account is loaded again first, so the filter follows the commitment now in the row and not an
// earlier one.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_objeto_custoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    if (plano_contas_unificado == 1) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    QStringList sql{QStringLiteral("SELECT /*PRG# 6776*/ O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\""),
                    QStringLiteral("  FROM KALVO_GER.OBJETO_CUSTO O"),
                    QStringLiteral(" WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO IN (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(")"),
                    QStringLiteral("   AND UPPER(O.DESCRICAO) LIKE :WordSearch")};
    // Stays null unless mode 1 finds more than one link, and so records whether the account filter
    // was added. With three links the list is limited to those three; with one or none it shows
    // all active objects the user may use.
    Variant conta;
    if (plano_contas_unificado == 0) {
        sql << QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                              " AND EC.CODIGO_EMPENHO = :codigo_empenho AND EC.CODIGO_EMPRESA = :empresa)");
    } else if (plano_contas_unificado == 1 && contaAdmite("POSSUI_OBJETO_CUSTO") > 1) {
        conta = Q_ContaContabil->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value();
        sql << QStringLiteral("   AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                              " WHERE X.CODIGO_CONTA_CONTABIL = :codigo_conta_contabil)");
    }
    sql << QStringLiteral(" ORDER BY O.DESCRICAO");
    Variant escolha;
    // Each branch binds just the names that its version of the text contains, so these conditions
    // have to stay in step with those that built it.
    if (plano_contas_unificado == 0)
        escolha = pesquisa(sql, {{"codigo_empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", U_KALVO::EmpresaNotaEntrada()}});
    else if (!conta.isNull())
        escolha = pesquisa(sql, {{"codigo_conta_contabil", conta}});
    else
        escolha = pesquisa(sql, {});
    if (escolha.isNull()) return;
    define("CODIGO_OBJETO_CUSTO", escolha);
    // The code was set by program and not typed, so the exit is called directly to check it and
    // fetch its description.
    DBEdit1Exit();
}

// Lists the commitments the invoice's company can use. With an account chart the list does not
// filter on the active and financial flags, so it is the exit called after the pick that refuses
// such a commitment.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_empenhoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
    QStringList sql;
    if (plano_contas_unificado != 0) {
        sql << QStringLiteral("SELECT /*PRG# 6776*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"")
            << QStringLiteral("  FROM KALVO_GER.EMPENHO E")
            << QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO")
            << QStringLiteral(" INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO")
            << QStringLiteral(" WHERE UPPER(E.DESCRICAO) LIKE :WordSearch AND G.TIPO IN ('D', 'I')")
            << QStringLiteral("   AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C"), QStringLiteral(":empresa"))
            << QStringLiteral("   AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0");
    } else {
        // The link table can have several rows per commitment, one for each cost object for
        // instance. DISTINCT keeps a commitment linked to three of the user's objects from
        // appearing three times.
        sql << QString::fromUtf8("SELECT /*PRG# 6776*/ DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"")
            << QStringLiteral("  FROM KALVO_GER.EMPENHO E")
            << QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO_CONTA EC ON EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO")
            << QStringLiteral(" INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO")
            << QStringLiteral(" WHERE EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO IN (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(")")
            << QStringLiteral("   AND G.TIPO IN ('D', 'I') AND UPPER(E.DESCRICAO) LIKE :WordSearch")
            << QStringLiteral("   AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1");
    }
    sql << QStringLiteral(" ORDER BY 1");
    const Variant escolha = pesquisa(sql, {{"empresa", U_KALVO::EmpresaNotaEntrada()}});
    if (escolha.isNull()) return;
    define("CODIGO_EMPENHO", escolha);
    DBEdit2Exit();
}

// The list is not limited to the invoice's company, so an asset of an unrelated company can be
// picked. The exit called at the end applies the company rule and refuses it.
void TF_NotasEntradaDetalheItemObjetoCustoDetalhe::b_equipamentoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
    // ORDER BY 1 sorts the whole union by description, mixing equipment and industrial objects.
    // The null in the second half keeps the column count equal, as those objects have no plate.
    const Variant escolha = pesquisa(
        {QStringLiteral("SELECT /*PRG# 5049*/ SUBSTR(E.DESCRICAO, 1, 40) \"Descrição\", B.CODIGO_BEM \"Código\", E.PLACA \"Placa\""),
         QStringLiteral("  FROM KALVO_FIS.BEM B INNER JOIN KALVO_FRO.EQUIPAMENTO E ON E.ID_BEM = B.ID_BEM"),
         QStringLiteral(" WHERE E.ATIVO_INATIVO = 'A' AND UPPER(E.DESCRICAO) LIKE :WordSearch"),
         QStringLiteral("UNION ALL"),
         QStringLiteral("SELECT SUBSTR(O.DESCRICAO, 1, 40), B.CODIGO_BEM, NULL"),
         QStringLiteral("  FROM KALVO_FIS.BEM B INNER JOIN KALVO_MAN.OBJETO_INDUSTRIA O ON O.ID_BEM = B.ID_BEM"),
         QStringLiteral(" WHERE UPPER(O.DESCRICAO) LIKE :WordSearch"),
         QStringLiteral(" ORDER BY 1")},
        {});
    if (escolha.isNull()) return;
    define("CODIGO_BEM", escolha);
    DBEdit4Exit();
}

} // namespace U_NotasEntradaDetalheItemObjetoCustoDetalhe
