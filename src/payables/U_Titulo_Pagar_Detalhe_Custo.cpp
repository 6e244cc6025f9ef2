// The cost distribution of a payable title: the tab's datasets, controls and commands, the
// user's rights, the checks before a row is stored, the rows from the invoice and from a
// distribution table, the total check, and the row dialog with its exits and searches.
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include <cmath>
#include <memory>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_KALVO.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Custo {

using plat::Currency;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Field;
using plat::db::Query;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using namespace plat::ui;

// The one row dialog shared by the tab and the free helpers. The tab's constructor creates it when
// the pointer is null and the tab's destructor deletes it, so code that may run without a tab
// tests it first, as recusaLinha and the row checks do.
TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

// Marks put after the first word of the statements. They are plain SQL comments, without the "+"
// that makes Oracle read a hint, so they do not change what a statement returns.
const char* const Tag = "/*PRG #4044*/";
const char* const TagConta = "/*PRG #4046*/";

using plat::u;
QString tag() { return QString::fromLatin1(Tag); }

// Null, empty text and blanks count alike as no value: "  " is empty, "0" is not. The helpers
// below rest on it, so a blank field reads as zero instead of being converted.
bool vazio(const Variant& v) { return v.isEmptyOrNull() || v.toString().trimmed().isEmpty(); }
// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3. Null and blank give 0,
// so a flag that was never set reads as off.
int inteiro(const Variant& v) { return vazio(v) ? 0 : int(std::lround(v.toDouble())); }
int inteiro(const Field& f) { return f.isNull() ? 0 : inteiro(f.value()); }
// A commitment as the register keeps it: its code as text.
Variant codigoTexto(const Variant& v) { return vazio(v) ? Variant::null() : Variant(v.toString().trimmed()); }
Currency moeda(const Variant& v) { return vazio(v) ? Currency() : v.toCurrency(); }

// A query on the shared session, its values bound by name; empty when it returns nothing.
struct Consulta {
    Query q;
    // Opens at once, so the result is ready when the constructor ends. A name that the SQL does
    // not contain is skipped, which lets a caller pass one list for several forms of a statement:
    // DBEdit2Exit passes "conta" even when the clause that uses it was not added. A misspelled
    // name is skipped just as silently.
    Consulta(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> valores)
    {
        q.sql.assign(sql);
        for (const auto& [nome, valor] : valores)
            if (plat::db::Param* p = q.params.find(QString::fromLatin1(nome))) p->setValue(valor);
        q.open();
    }
    bool vazia() const { return q.isEmpty(); }
    // Reads the current row, the first one after the constructor. Test vazia before it, except for
    // aggregates without GROUP BY, which return one row even when nothing matches.
    Variant operator[](const char* campo) const { return q.field(QString::fromLatin1(campo)).value(); }
};

// The commitments valid for the commitment exit and its search: active financial commitments
// of an expense or non-operating group; under the unified chart the code of a childless
// account of the company, otherwise linked in the company to a cost object of the user.
QString FiltroEmpenho(bool unificado)
{
    // The text starts at FROM so that the caller puts its own select list in front and may add
    // conditions behind. DBEdit3Exit narrows it to one code and b_empenhoClick lists the whole
    // set; sharing it keeps the search from offering a commitment that the exit would refuse.
    const QString s = QStringLiteral(
        " FROM KALVO_GER.EMPENHO E INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO"
        " WHERE G.TIPO IN ('D', 'I') AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1");
    // Under the unified chart a commitment carries the number of its account, hence the comparison
    // of CONTA with CODIGO_EMPENHO.
    if (unificado)
        return s + QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = E.CODIGO_EMPENHO AND ") +
               U_KALVO::ContaDaEmpresa(QStringLiteral("C")) +
               QStringLiteral(" AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0)");
    return s + QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO"
                              " AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO IN (") +
           U_KALVO::ObjetosDoUsuario() + QStringLiteral("))");
}

// Search dialog 2 over SQL whose parameters are bound before each open of its query.
Variant Pesquisa2(const QString& sql, int resultado, std::initializer_list<std::pair<const char*, Variant>> valores)
{
    if (!C_PesquisaGlobal2::F_PesquisaGlobal2) createForm(C_PesquisaGlobal2::F_PesquisaGlobal2);
    auto* dlg = C_PesquisaGlobal2::F_PesquisaGlobal2;
    // Copied because the handler below keeps its own names and values; an initializer list does
    // not own elements that could outlive the call.
    std::vector<std::pair<QString, Variant>> binds;
    for (const auto& [nome, valor] : valores) binds.emplace_back(QString::fromLatin1(nome), valor);
    auto antes = dlg->Query->beforeOpen;
    dlg->Query->beforeOpen = [binds](plat::db::DataSet& ds) {
        for (const auto& [nome, valor] : binds)
            if (plat::db::Param* p = static_cast<Query&>(ds).params.find(nome)) p->setValue(valor);
    };
    // Puts the previous beforeOpen back on every way out, an exception included. The dialog is
    // shared, so a handler left behind would bind these values in somebody else's search.
    struct Restaura {
        Query* q;
        plat::db::DataSet::Event antes;
        ~Restaura() { q->beforeOpen = std::move(antes); }
    } restaura{dlg->Query, std::move(antes)};
    // resultado is the column whose value comes back, counted from 1: the commitment search
    // selects description and code and passes 2, the history search selects code and description
    // and passes 1. Both get the code.
    return dlg->Open(sql, resultado, 1, 1, C_PesquisaGlobal2::pgWordSearch);
}

// The title the detail edits.
Query* tituloAtual()
{
    // The detail's MainTable comes first because it holds the values being edited. Without a
    // detail the title list's query is looked up by name, and the result is null when it is not
    // found.
    if (auto* d = U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe; d && d->MainTable) return d->MainTable.data();
    return dynamic_cast<Query*>(plat::db::findDataSet(QStringLiteral("F_Titulo_Pagar.Q_TituloPagar")));
}

Variant valorDoTitulo(const char* campo)
{
    // No title, a closed query and an unknown field all give null, so callers handle them as an
    // empty value.
    Query* t = tituloAtual();
    Field* f = t && t->active() ? t->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

// A refusal of the row checks: the message, the focus back in the dialog's edit, and abort.
[[noreturn]] void recusaLinha(const QString& texto, MsgType tipo, QWidget* foco = nullptr)
{
    // Does not return, so the checks need no else after it. The focus moves only while the dialog
    // is on screen and the edit can take it, as a row may also be posted without the dialog
    // showing; the abort then keeps the row from being posted.
    messageDlg(texto, tipo);
    auto* dlg = F_Titulo_Pagar_Detalhe_Custo;
    if (foco && dlg && dlg->isVisible() && dlg->canFocus(foco)) dlg->focusControl(foco);
    plat::abortSilently();
}

} // namespace

QStringList SqlCustoTituloPagar()
{
    // The descriptions are built as "(code) text" and stay null without a code, instead of showing
    // empty brackets. The inner join leaves out a row whose commitment is not in the register,
    // while the left joins keep rows without a cost object or a history.
    return {
        QStringLiteral("SELECT ") + tag() + QStringLiteral(" C.ID_CUSTO_TITULO_PAGAR, C.SEQUENCIAL_TITULO_PAGAR, C.CODIGO_EMPENHO,"),
        QStringLiteral("       C.CODIGO_OBJETO_CUSTO, C.VALOR, C.OBSERVACAO, C.ID_HISTORICO, C.ORIGEM,"),
        QStringLiteral("       DECODE(C.CODIGO_OBJETO_CUSTO, NULL, NULL, '(' || TRIM(C.CODIGO_OBJETO_CUSTO) || ') ' || TRIM(O.DESCRICAO)) DESCRICAO_OBJETO_CUSTO,"),
        QStringLiteral("       DECODE(C.CODIGO_EMPENHO, NULL, NULL, '(' || TRIM(C.CODIGO_EMPENHO) || ') ' || TRIM(E.DESCRICAO)) DESCRICAO_EMPENHO,"),
        QStringLiteral("       H.CODIGO_HISTORICO, H.DESCRICAO DESCRICAO_HISTORICO"),
        QStringLiteral("  FROM KALVO_FIN.CUSTO_TITULO_PAGAR C"),
        QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO"),
        QStringLiteral("  LEFT JOIN KALVO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.HISTORICO H ON H.ID_HISTORICO = C.ID_HISTORICO"),
        QStringLiteral(" WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" ORDER BY C.CODIGO_OBJETO_CUSTO")};
}

QString TextoCentavos(Currency valor)
{
    // Rounded on the exact amount, so that the text never depends on a binary fraction.
    const std::int64_t raw = valor.raw();
    // raw counts ten-thousandths, so adding 50 and dividing by 100 rounds to cents: 12.345 is
    // 123450, becomes 1235 and prints as 12.35. Integer division cuts towards zero, hence the
    // negative side is rounded as a positive number and its sign put back: -12.345 gives -12.35.
    const std::int64_t centavos = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    return plat::formatFloat(QStringLiteral("##,###,###,##0.00"), double(centavos) / 100.0);
}

Variant EmpresaTitulo() { return valorDoTitulo("CODIGO_EMPRESA"); }

// ==== the tab ====

TDistribuicaoTitulo::TDistribuicaoTitulo(TF_Titulo_Pagar_Detalhe& detalhe) : QObject(&detalhe), d_(detalhe)
{
    setObjectName(QStringLiteral("Distribuicao"));
    // The order matters: the controls bind to DS_Total_Custo, which criaDatasets creates, and the
    // dialog is linked last, when both sources exist.
    criaDatasets();
    criaControles();
    if (!F_Titulo_Pagar_Detalhe_Custo) createForm(F_Titulo_Pagar_Detalhe_Custo);
    F_Titulo_Pagar_Detalhe_Custo->Liga(d_.DS_Custo_Titulo_Pagar, DS_Total_Custo);
    // The dialog calls back through these two: after a save, for a generation left waiting, and
    // after closing, for the totals. Both capture this tab.
    F_Titulo_Pagar_Detalhe_Custo->AposGravar = [this] { depoisDeGravar(); };
    F_Titulo_Pagar_Detalhe_Custo->AoFechar = [this] { ReabreTotal(); };
}

TDistribuicaoTitulo::~TDistribuicaoTitulo()
{
    // The dialog's callbacks hold a pointer to this tab, so the dialog must not outlive it.
    delete F_Titulo_Pagar_Detalhe_Custo;
    F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

void TDistribuicaoTitulo::criaDatasets()
{
    Query& q = *d_.Q_Custo_Titulo_Pagar;
    // With cached updates a post changes the local rows first, and the statements below write them
    // when the updates are applied. They name the columns of CUSTO_TITULO_PAGAR alone, because the
    // select also brings descriptions from joined tables.
    q.cachedUpdates = true;
    Upd_Custo_Titulo_Pagar = new plat::db::UpdateSql(&d_);
    Upd_Custo_Titulo_Pagar->setObjectName(QStringLiteral("Upd_Custo_Titulo_Pagar"));
    // A new row posted without a value is stored as 0: Oracle's DECODE treats two nulls as equal,
    // so a null :VALOR matches the second argument and yields the third.
    Upd_Custo_Titulo_Pagar->insertSql.assign({
        QStringLiteral("INSERT ") + tag() + QStringLiteral(" INTO KALVO_FIN.CUSTO_TITULO_PAGAR"),
        QStringLiteral("  (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ID_CUSTO_TITULO_PAGAR, OBSERVACAO, ID_HISTORICO)"),
        QStringLiteral("VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, DECODE(:VALOR, NULL, 0, :VALOR),"),
        QStringLiteral("        :ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)")});
    Upd_Custo_Titulo_Pagar->modifySql.assign({
        QStringLiteral("UPDATE ") + tag() + QStringLiteral(" KALVO_FIN.CUSTO_TITULO_PAGAR SET"),
        QStringLiteral("  SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,"),
        QStringLiteral("  CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR, OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO"),
        QStringLiteral(" WHERE ID_CUSTO_TITULO_PAGAR = :ID_CUSTO_TITULO_PAGAR")});
    Upd_Custo_Titulo_Pagar->deleteSql.assign({
        QStringLiteral("DELETE ") + tag() + QStringLiteral(" FROM KALVO_FIN.CUSTO_TITULO_PAGAR"),
        QStringLiteral(" WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR")});
    q.setUpdateObject(Upd_Custo_Titulo_Pagar);

    Q_Total_Custo = new Query(&d_);
    Q_Total_Custo->setObjectName(QStringLiteral("Q_Total_Custo"));
    // For a title of 1000 with rows of 300 and 450 this gives 750 distributed and 250 to
    // distribute. Because of GROUP BY a title without cost rows gives no row at all, not a row of
    // zeros, and totalAberto and novaLinha read that emptiness as "nothing distributed". T.VALOR
    // is the stored value, not the one still being edited.
    Q_Total_Custo->sql.assign({
        QStringLiteral("SELECT ") + tag() + QStringLiteral(" SUM(C.VALOR) VALOR_DISTRIBUIDO, T.VALOR - SUM(C.VALOR) A_DISTRIBUIR"),
        QStringLiteral("  FROM KALVO_FIN.CUSTO_TITULO_PAGAR C"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" GROUP BY T.VALOR")});
    DS_Total_Custo = new plat::db::DataSource(&d_);
    DS_Total_Custo->setObjectName(QStringLiteral("DS_Total_Custo"));
    DS_Total_Custo->setDataSet(Q_Total_Custo);

    q.afterOpen = [this](plat::db::DataSet& ds) {
        if (Field* f = ds.findField(QStringLiteral("VALOR"))) f->displayFormat = QStringLiteral("##,###,##0.00");
        ReabreTotal();
    };
    // The rules hang on the dataset and not on the dialog, so a row posted or deleted from
    // elsewhere passes through them too.
    q.afterInsert = [this](plat::db::DataSet&) { novaLinha(); };
    q.beforePost = [this](plat::db::DataSet&) { Q_Custo_Titulo_PagarBeforePost(); };
    q.beforeDelete = [this](plat::db::DataSet&) { Q_Custo_Titulo_PagarBeforeDelete(); };
    q.afterPost = [this](plat::db::DataSet&) { GeraCustoTituloPagar(); };
    // Reopens only while browsing; during an insert novaLinha reopens the totals itself, at the
    // point where it needs them.
    q.afterScroll = [this](plat::db::DataSet& ds) {
        if (ds.state() == DataSetState::Browse) ReabreTotal();
    };
    Q_Total_Custo->afterOpen = [this](plat::db::DataSet&) { totalAberto(); };
}

void TDistribuicaoTitulo::criaControles()
{
    // Builds the page and then binds its events. Panel12, the three buttons and the grid are
    // members of the detail, so its other code can reach them; the remaining controls belong to
    // this tab.
    QWidget* aba = d_.TabSheet2;
    auto* v = new QVBoxLayout(aba);
    auto botao = [aba](QWidget* pai, const char* nome, const char* caption) {
        auto* b = new ToolButton(u(caption), pai ? pai : aba);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    auto texto = [](QWidget* pai, const char* nome, plat::db::DataSource* s, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(s);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };

    // The distribution table (unified chart).
    d_.Panel12 = new Panel(aba);
    d_.Panel12->setObjectName(QStringLiteral("Panel12"));
    auto* lt = new QHBoxLayout(d_.Panel12);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(new Label(QStringLiteral("Tabela"), d_.Panel12));
    Edit2 = new Edit(d_.Panel12);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    lt->addWidget(Edit2);
    SpeedButton4 = botao(d_.Panel12, "SpeedButton4", "...");
    lt->addWidget(SpeedButton4);
    SpeedButton5 = botao(d_.Panel12, "SpeedButton5", "Importar");
    lt->addWidget(SpeedButton5);
    Label44 = new Label(QString(), d_.Panel12);
    Label44->setObjectName(QStringLiteral("Label44"));
    lt->addWidget(Label44, 1);

    auto* barra = new QHBoxLayout;
    d_.b_adiciona = botao(nullptr, "b_adiciona", "A&diciona");
    d_.b_modifica = botao(nullptr, "b_modifica", "M&odifica");
    d_.b_exclui = botao(nullptr, "b_exclui", "E&xclui");
    for (QWidget* b : std::initializer_list<QWidget*>{d_.b_adiciona, d_.b_modifica, d_.b_exclui}) barra->addWidget(b);
    barra->addStretch(1);

    d_.gridCusto = new grid::DataGrid(aba);
    d_.gridCusto->setObjectName(QStringLiteral("DBGrid2"));
    d_.gridCusto->setDataSource(d_.DS_Custo_Titulo_Pagar);
    // The grid only displays. Changes go through the buttons, whose commands check the user's
    // rights before they open the dialog or delete.
    d_.gridCusto->allowInsert = false;
    d_.gridCusto->allowDelete = false;
    d_.gridCusto->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    d_.gridCusto->addColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"));
    d_.gridCusto->addColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Empenho"));
    d_.gridCusto->setReadOnly(true);

    auto* totais = new Panel(aba);
    totais->setObjectName(QStringLiteral("PanelTotalCusto"));
    auto* lo = new QHBoxLayout(totais);
    plat::db::DataSource* lista = plat::db::findDataSource(QStringLiteral("F_Titulo_Pagar.DS_TituloPagar"));
    lo->addWidget(new Label(u("Valor Título"), totais));
    DBTextValorTitulo = texto(totais, "DBTextValorTitulo", lista, "VALOR");
    lo->addWidget(DBTextValorTitulo);
    lo->addWidget(new Label(u("Distribuído"), totais));
    DBText13 = texto(totais, "DBText13", DS_Total_Custo, "VALOR_DISTRIBUIDO");
    lo->addWidget(DBText13);
    lo->addWidget(new Label(u("A Distribuir"), totais));
    DBText12 = texto(totais, "DBText12", DS_Total_Custo, "A_DISTRIBUIR");
    lo->addWidget(DBText12);
    lo->addStretch(1);

    v->addWidget(d_.Panel12);
    v->addLayout(barra);
    v->addWidget(d_.gridCusto, 1);
    v->addWidget(totais);

    events(d_.b_adiciona).onClick = [this](QWidget*) { b_adicionaClick(); };
    events(d_.b_modifica).onClick = [this](QWidget*) { b_modificaClick(); };
    events(d_.b_exclui).onClick = [this](QWidget*) { b_excluiClick(); };
    // A double click does not pass through the button, so b_modificaClick tests by itself whether
    // the button is enabled.
    d_.gridCusto->onDoubleClick = [this](grid::DataGrid&) { runHandler(&d_, [this] { b_modificaClick(); }); };
    events(SpeedButton4).onClick = [this](QWidget*) { SpeedButton4Click(); };
    events(SpeedButton5).onClick = [this](QWidget*) { SpeedButton5Click(); };
    events(Edit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) SpeedButton4->click();
    };
    // The grid menu's items act on this tab's rows while it is the page on display; on the
    // other pages they keep what those pages gave them.
    d_.AnexaMenuGrade(d_.gridCusto);
    struct Item { MenuItem* item; ToolButton* botao; };
    for (const Item& i : {Item{d_.Adiciona1, d_.b_adiciona}, Item{d_.Modifica1, d_.b_modifica}, Item{d_.Exclui1, d_.b_exclui}}) {
        // The earlier handler is copied before it is replaced, because the new one still calls it
        // when another page is on display. The button is copied to b for the same lasting use, as
        // i ends with the loop.
        auto antes = i.item->onClick;
        ToolButton* b = i.botao;
        i.item->onClick = [this, antes, b](MenuItem& m) {
            if (d_.PageControl1->activePage() == d_.TabSheet2) {
                // A disabled button blocks its menu item too; otherwise the menu would be a way
                // around the state set on the page.
                if (b->isEnabled()) b->click();
            } else if (antes) {
                antes(m);
            }
        };
    }
}

// ---- helpers ----

Query& TDistribuicaoTitulo::titulo() const { return *d_.MainTable; }

Variant TDistribuicaoTitulo::valorTitulo(const char* campo) const
{
    // Gives null when there is no title, its query is closed or the field is missing, so callers
    // need no checks of their own before reading.
    Field* f = d_.MainTable && d_.MainTable->active() ? d_.MainTable->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

Variant TDistribuicaoTitulo::chave() const { return valorTitulo("SEQUENCIAL_TITULO_PAGAR"); }

bool TDistribuicaoTitulo::editando() const
{
    return d_.MainTable && (d_.MainTable->state() == DataSetState::Edit || d_.MainTable->state() == DataSetState::Insert);
}

// Tells whether the title must be saved before something reads it from the database. A title
// without a key, or whose stored value is missing, counts as different. With 150.00 on screen and
// 100.00 stored the answer is true; the amounts are compared as Currency, not as floating numbers.
bool TDistribuicaoTitulo::valorDifereDoGuardado() const
{
    const Variant k = chave();
    const Variant guardado = vazio(k) ? Variant::null()
                                      : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                                                            QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), k);
    if (guardado.isEmptyOrNull()) return true;
    return moeda(valorTitulo("VALOR")) != moeda(guardado);
}

void TDistribuicaoTitulo::ReabreTotal()
{
    // The query is closed first so that the new key takes effect on opening. With a null key the
    // comparison in SQL matches nothing, the result is empty and the display falls back to the
    // title's value.
    Q_Total_Custo->close();
    Q_Total_Custo->params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    Q_Total_Custo->open();
}

void TDistribuicaoTitulo::totalAberto()
{
    // The amounts use the title's own mask when it has one, otherwise ",0.00".
    Field* mascara = d_.MainTable && d_.MainTable->active() ? d_.MainTable->findField(QStringLiteral("MASCARA")) : nullptr;
    const QString formato = mascara && !mascara->asString().isEmpty() ? mascara->asString() : QStringLiteral(",0.00");
    for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
        if (Field* f = Q_Total_Custo->findField(QString::fromLatin1(c))) f->displayFormat = formato;
    // "A Distribuir": the totals' amount, or the title's whole value when nothing is stored.
    plat::db::DataSource* lista = plat::db::findDataSource(QStringLiteral("F_Titulo_Pagar.DS_TituloPagar"));
    const bool temLinha = !Q_Total_Custo->isEmpty();
    // The dialog has its own DBText12, which must switch together with the page's. It is left out
    // while the dialog does not exist yet.
    QList<DbText*> textos{DBText12};
    if (F_Titulo_Pagar_Detalhe_Custo) textos << F_Titulo_Pagar_Detalhe_Custo->DBText12;
    for (DbText* t : textos) {
        // Source and field change as a pair: A_DISTRIBUIR exists in the totals and VALOR in the
        // title list. A title of 1000 without rows thus shows 1000, after a row of 300 it shows
        // 700.
        t->setDataSource(temLinha ? DS_Total_Custo : lista);
        t->setDataField(temLinha ? QStringLiteral("A_DISTRIBUIR") : QStringLiteral("VALOR"));
    }
    DBTextValorTitulo->setDataSource(lista);
}

// ---- rights ----

bool TDistribuicaoTitulo::VerificaPermissaoDistribuicao(int acao)
{
    // Returns true or does not return at all: a refusal shows its message and aborts the command.
    // acao only chooses the word in the message, 0 to add, 1 to change and 2 to delete; a number
    // outside that range falls back to the first word.
    static const char* const palavras[] = {"adicionar", "alterar", "excluir"};
    const QString palavra = QString::fromLatin1(palavras[acao < 0 || acao > 2 ? 0 : acao]);
    Consulta f({QStringLiteral("SELECT /*PRG #4050*/ PERMITE_EXCLUIR_DISTRIB_FIN FROM KALVO_RH.FUNCIONARIO"),
                QStringLiteral(" WHERE USERNAME = USER")},
               {});
    // One flag governs adding, changing and deleting alike. A user without an employee row, or
    // with the flag null or 0, is refused.
    if (f.vazia() || inteiro(f["PERMITE_EXCLUIR_DISTRIB_FIN"]) == 0) {
        messageDlg(u("Usuário não possui permissão para ") + palavra + u(" a Distribuição Financeira !"), MsgType::Information);
        plat::abortSilently();
    }
    // The second check applies only when the payment approval setting is 1.
    if (inteiro(U_KALVO::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) != 1) return true;
    const QString situacao = valorTitulo("SITUACAO_APROVACAO").toString();
    // Concerns titles with approval state "A" or "V" whose origin is not "P"; the others pass with
    // the first check alone.
    if ((situacao == u"A" || situacao == u"V") && valorTitulo("ORIGEM").toString() != u"P") {
        Consulta a({QStringLiteral("SELECT ") + tag() + QStringLiteral(" ALTERAR_DISTRIBUICAO FROM KALVO_RH.FUNCIONARIO WHERE USERNAME = USER")}, {});
        if (!a.vazia() && inteiro(a["ALTERAR_DISTRIBUICAO"]) == 0) {
            messageDlg(u("Usuário não possui permissão para ") + palavra +
                           u(" a Distribuição Financeira de Títulos Aprovados ou Vistados !"),
                       MsgType::Information);
            plat::abortSilently();
        }
    }
    return true;
}

// ---- commands ----

void TDistribuicaoTitulo::b_adicionaClick()
{
    // Rights come first, so a refused user causes no save of the title.
    VerificaPermissaoDistribuicao(0);
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = titulo();
    // Both states are noted before Gravar, which may leave the title in browse.
    const bool inserindo = t.state() == DataSetState::Insert;
    const bool emEdicao = t.state() == DataSetState::Edit;
    // Runs on every way out from here, early return and abort included: a title left in browse
    // goes back to edit and the detail's fields are set again. Its exceptions are swallowed
    // because a destructor that throws while another exception is under way ends the program.
    struct Fim {
        TDistribuicaoTitulo& a;
        ~Fim()
        {
            try {
                Query* t = a.d_.MainTable.data();
                if (t && t->active() && !t->isEmpty() && t->state() == DataSetState::Browse) t->edit();
                a.d_.desabilita_origem_avulso();
            } catch (const std::exception&) {
                // What stopped the command is what the user must see.
            }
        }
    } fim{*this};
    // A title being viewed is not saved and gets no row.
    if (!inserindo && !emEdicao) return;
    // The title is stored before its row: the row carries the title's key, and the totals that
    // propose the row's value read the title from the database.
    d_.Gravar(t);
    if (t.state() == DataSetState::Browse) t.edit();
    F_Titulo_Pagar_Detalhe_Custo->NovoRegistro(*d_.Q_Custo_Titulo_Pagar);
}

// Opens the current row in the dialog, saving the title first only when the database does not hold
// its present value.
void TDistribuicaoTitulo::b_modificaClick()
{
    VerificaPermissaoDistribuicao(1);
    if (!d_.b_modifica->isEnabled() || !d_.MainTable) return;
    Query& c = *d_.Q_Custo_Titulo_Pagar;
    if (!c.active() || c.isEmpty()) return;
    Query& t = titulo();
    // The totals subtract from the stored value. If a title went from 1000 to 1200 unsaved, with
    // 1000 distributed, the dialog would show 0 left instead of 200.
    if (t.state() == DataSetState::Insert || valorDifereDoGuardado()) {
        d_.Gravar(t);
        if (t.state() == DataSetState::Browse) t.edit();
    }
    F_Titulo_Pagar_Detalhe_Custo->AlteraRegistro(c);
}

// Deletes the current row and then warns about what is missing. The deletion itself can still be
// refused by the dataset's beforeDelete.
void TDistribuicaoTitulo::b_excluiClick()
{
    VerificaPermissaoDistribuicao(2);
    Query& c = *d_.Q_Custo_Titulo_Pagar;
    if (c.active() && !c.isEmpty()) F_Titulo_Pagar_Detalhe_Custo->ExcluiRegistro(c);
    ReabreTotal();
    const bool temLinha = !Q_Total_Custo->isEmpty();
    // Without any row left the whole value is missing. Example: a title of 1000 with 600 and 400
    // loses the second row, the totals give 400 and the warning names it. A sum above the title's
    // value gives a negative remainder and no warning here.
    const Currency falta = temLinha ? moeda(Q_Total_Custo->field(QStringLiteral("A_DISTRIBUIR")).value()) : moeda(valorTitulo("VALOR"));
    if (!temLinha || falta > Currency())
        messageDlg(QStringLiteral("Atenção! Faltam ") + falta.toString() + u(" a serem distribuídos na apuração dos custos!!!"),
                   MsgType::Warning);
}

// Runs after each insert and fills the key from the sequence, the title's key and a proposed
// value, so the dialog opens on a row that can already be saved once its destination is chosen.
void TDistribuicaoTitulo::novaLinha()
{
    Query& q = *d_.Q_Custo_Titulo_Pagar;
    q.field(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_CUSTO_TITULO_PAGAR")));
    q.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    // The totals are read again because rows may have been stored since the last opening. With
    // 1000 in the title and 750 stored the new row proposes 250; with nothing stored it proposes
    // 1000.
    ReabreTotal();
    // What is still to distribute, or the whole value when nothing is distributed yet.
    const Variant proposto = Q_Total_Custo->isEmpty() ? valorTitulo("VALOR") : Q_Total_Custo->field(QStringLiteral("A_DISTRIBUIR")).value();
    q.field(QStringLiteral("VALOR")).setValue(vazio(proposto) ? Variant::null() : Variant(moeda(proposto)));
}

// ---- the invoice's distribution ----

bool TDistribuicaoTitulo::distribuicaoDaNota() const
{
    const Variant nota = valorTitulo("SEQUENCIAL_NOTA_ENTRADA");
    // Both the title and, further down, its invoice must have origin "M"; an invoice key alone is
    // not enough.
    if (vazio(nota) || valorTitulo("ORIGEM").toString() != u"M") return false;
    const Variant inicio = U_KALVO::LeConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    // Without a configured start date the invoice's distribution does not apply to any title.
    if (vazio(inicio)) return false;
    Consulta n({QStringLiteral("SELECT ") + tag() + QStringLiteral(" ORIGEM, DATA_ENTRADA FROM KALVO_MAT.NOTA_ENTRADA"),
                QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :nota")},
               {{"nota", nota}});
    if (n.vazia() || n["ORIGEM"].toString() != u"M" || vazio(n["DATA_ENTRADA"])) return false;
    // Both dates are cut to whole days, so an entry at any hour of the start day already counts:
    // 45000 against 45000.6 compares 45000 with 45000.
    return std::floor(inicio.toDouble()) <= std::floor(n["DATA_ENTRADA"].toDouble());
}

// Called after each post of a cost row. gerando_ stops a second call from entering while the first
// is still saving and reopening.
void TDistribuicaoTitulo::GeraCustoTituloPagar()
{
    if (gerando_ || !d_.MainTable || !d_.MainTable->active() || d_.MainTable->isEmpty()) return;
    // The block commits whatever the session holds: never inside a save still under way.
    plat::db::Database* db = d_.Q_Custo_Titulo_Pagar->database();
    if (db && db->inTransaction()) {
        // The flag keeps several posts of one save from queuing several generations; one run
        // serves them all.
        if (!geracaoPendente_) {
            geracaoPendente_ = true;
            QPointer<TF_Titulo_Pagar_Detalhe> detalhe(&d_);
            // A delay of zero runs the work when control is back in the event loop. The call is
            // dropped if the detail is gone by then or if depoisDeGravar has already taken it
            // over. If a transaction is still open at that time, the call queues itself again.
            QTimer::singleShot(0, &d_, [this, detalhe] {
                if (!detalhe || !geracaoPendente_) return;
                geracaoPendente_ = false;
                runHandler(detalhe, [this] { GeraCustoTituloPagar(); });
            });
        }
        return;
    }
    gerando_ = true;
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{gerando_};
    executaGeracao();
}

// Rebuilds the rows from the invoice in fixed steps: settle the focus, decide whether it applies,
// store the title, run the package, reload the rows. The package works on stored data, so the save
// cannot move behind it.
void TDistribuicaoTitulo::executaGeracao()
{
    // 1.
    if (d_.activeControl() == d_.DBEdit7 && d_.canFocus(d_.dbMultaPerc)) d_.setActiveControl(d_.dbMultaPerc);
    // 2.
    const Variant nota = valorTitulo("SEQUENCIAL_NOTA_ENTRADA");
    // Titles without an invoice leave here and keep the rows typed by the user.
    if (vazio(nota)) return;
    Query& c = *d_.Q_Custo_Titulo_Pagar;
    // Goes on in two cases: the open list has no rows, or the title's value differs from the
    // stored one, so that the rows no longer fit. A closed list does not count as empty. This must
    // be tested before the save in step 3, after which the values would be equal.
    if (!(c.active() && c.isEmpty()) && !valorDifereDoGuardado()) return;
    const Variant inicio = U_KALVO::LeConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    const Variant emissao = valorTitulo("DATA_EMISSAO");
    // The start date is compared with the title's issue date, in whole days; the issue day may be
    // the start day itself. Either date missing ends the generation.
    if (vazio(inicio) || vazio(emissao) || std::floor(inicio.toDouble()) > std::floor(emissao.toDouble())) return;
    Query& t = titulo();
    // 3.
    if (t.state() == DataSetState::Edit) {
        // The value on screen is written straight to the table and Gravar then saves the title as
        // a whole, so both are in place when the package reads them.
        Query u;
        u.sql.assign({QStringLiteral("UPDATE KALVO_FIN.TITULO_PAGAR"), QStringLiteral("   SET VALOR                   = :VALOR"),
                      QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR ")});
        u.params.byName(QStringLiteral("VALOR")).setValue(valorTitulo("VALOR"));
        u.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
        u.execSql();
        d_.Gravar(t);
    }
    // 4.
    Query bloco;
    // The block ends with its own COMMIT, which closes the session's whole transaction and not
    // just the package's work. That is why GeraCustoTituloPagar waits while a save is under way.
    bloco.sql.assign({QStringLiteral("BEGIN "),
                      QStringLiteral("  KALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,:SEQUENCIAL_TITULO_PAGAR,:DATA_VENCIMENTO); "),
                      QStringLiteral("  COMMIT; "), QStringLiteral("END; ")});
    bloco.params.byName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(nota);
    bloco.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    // The due date is passed without its time of day, or as null when the title has none.
    const Variant vencimento = valorTitulo("DATA_VENCIMENTO");
    bloco.params.byName(QStringLiteral("DATA_VENCIMENTO"))
        .setValue(vazio(vencimento) ? Variant::null() : Variant(plat::DateTime(std::floor(vencimento.toDouble()))));
    bloco.execSql();
    // 5.
    c.close();
    c.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    c.open();
}

// Called by the dialog once its save has ended, which is sooner than the queued timer.
void TDistribuicaoTitulo::depoisDeGravar()
{
    // The row's own post asked for the invoice's rows while its save was under way.
    if (geracaoPendente_) {
        // Cleared before the call, so the timer still waiting finds the flag off and does nothing.
        // If a transaction is open even now, the call sets the flag again and queues a new timer.
        geracaoPendente_ = false;
        GeraCustoTituloPagar();
    }
}

// ---- the distribution table ----

void TDistribuicaoTitulo::SpeedButton4Click()
{
    if (d_.canFocus(Edit2)) d_.setActiveControl(Edit2);
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    const Variant v = C_PesquisaGlobal5::F_PesquisaGlobal5->Open(
        u("SELECT /*PRG #4044*/ t.id_tabela_rateio \"Tabela\", t.descricao \"Descrição\" FROM kalvo_ger.tabela_rateio t"), 1, 2, 3,
        C_PesquisaGlobal5::pgWordSearch, QString());
    // A search closed without a choice keeps the text that was there.
    if (!vazio(v)) Edit2->setText(v.toString());
}

void TDistribuicaoTitulo::SpeedButton5Click()
{
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = titulo();
    const bool aberto = vazio(valorTitulo("DATA_BAIXA"));
    // Saved in three cases: a new title, an edited title without a settlement date, or an edit
    // that changed the value. An edited title that is already settled and keeps its value is not
    // saved. The database procedure below works by the title's key and sees only what is stored.
    if (t.state() == DataSetState::Insert || (t.state() == DataSetState::Edit && aberto) || (editando() && valorDifereDoGuardado())) {
        d_.GravaTitulo();
        if (t.active() && !t.isEmpty() && t.state() == DataSetState::Browse) t.edit();
    }
    const QString texto = Edit2->text().trimmed();
    // Tested after the save, so clicking with no table given still stores the title and does
    // nothing more.
    if (texto.isEmpty()) return;
    bool ok = false;
    // QString's conversion expects a period as decimal separator whatever the system's locale;
    // text it cannot read in full is refused before the question is asked.
    const double tabela = texto.toDouble(&ok);
    if (!ok) {
        messageDlg(u("Tabela de rateio inválida!"), MsgType::Warning);
        plat::abortSilently();
    }
    if (messageDlg(u("Deseja incluir a Distribuição Financeira com base na Tabela ") + Label44->text() + QStringLiteral("?"),
                   MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    Query bloco;
    // Like the invoice's block, this one commits by itself, so there is no undoing the included
    // rows by leaving the title without saving.
    bloco.sql.assign({QStringLiteral(" begin     "),
                      QStringLiteral("   kalvo_ger.pkg_tabela_rateio_item.incluir_custo_titulo_pagar(:p_id_tabela_rateio, :p_sequencial_titulo_pagar); "),
                      QStringLiteral("   commit; "), QStringLiteral(" end;      ")});
    bloco.params.byName(QStringLiteral("p_id_tabela_rateio")).setValue(tabela);
    bloco.params.byName(QStringLiteral("p_sequencial_titulo_pagar")).setValue(chave());
    bloco.execSql();
    Query& c = *d_.Q_Custo_Titulo_Pagar;
    // The procedure inserted the rows in the database, outside the dataset; without reopening, the
    // grid and the totals would stay as they were.
    c.close();
    c.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    c.open();
}

// ---- the total check ----

void TDistribuicaoTitulo::Verifica_Rateio()
{
    // Leaves quietly when the detail's check is switched off, there is no title, or its value is
    // zero. After that only the title's kind decides: the sum must match where the kind has
    // OBRIGATORIO_RATEIO_CUSTO_PAGAR set to 1.
    if (!d_.AtivaOuDesativa || !d_.MainTable || !d_.MainTable->active() || d_.MainTable->isEmpty()) return;
    const Currency valor = moeda(valorTitulo("VALOR"));
    if (valor == Currency()) return;
    Consulta e({QStringLiteral("SELECT ") + tag() + QStringLiteral(" NVL(MAX(OBRIGATORIO_RATEIO_CUSTO_PAGAR), 0) OBRIGATORIO"),
                QStringLiteral("  FROM KALVO_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :codigo_especie")},
               {{"codigo_especie", valorTitulo("CODIGO_ESPECIE")}});
    if (inteiro(e["OBRIGATORIO"]) != 1) return;
    // Sums the rows in the table, not those in the grid, so rows must have been applied before
    // this check can count them.
    Consulta s({QStringLiteral("SELECT /*PRG #4044*/ SUM(VALOR) TOTAL FROM KALVO_FIN.CUSTO_TITULO_PAGAR "),
                QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo ")},
               {{"sequencial_titulo", chave()}});
    // Both amounts are compared as text in cents, the same text the message shows, so the user
    // never sees two equal numbers refused. Three rows of 33.33 give 99.99 against a title of
    // 100.00 and are refused; no rows give 0.00.
    const QString total = TextoCentavos(s.vazia() ? Currency() : moeda(s["TOTAL"]));
    const QString texto = TextoCentavos(valor);
    if (total == texto) return;
    if (auto* p = U_GerarParcelasContasPagar::F_GerarParcelasContasPagar) p->v_new_sequencial = 0;
    Query& t = titulo();
    // The title returns to edit before the message, so the user can correct it at once after the
    // abort.
    if (t.state() != DataSetState::Edit && t.state() != DataSetState::Insert) t.edit();
    messageDlg(QStringLiteral("O total do rateio custo ( ") + total + u(" ) não confere com o ") + QStringLiteral("\r\n") +
                   u("valor do título ( ") + texto + QStringLiteral(" ) !"),
               MsgType::Error);
    plat::abortSilently();
}

// ---- the checks before a row is stored ----

void TDistribuicaoTitulo::Q_Custo_Titulo_PagarBeforePost()
{
    // The gate for each cost row, whether it comes from the dialog or not. Steps A to H run in
    // order and the first refusal aborts the post. Most steps have two forms: the classic one
    // looks up links between commitment, company and cost object, the unified one looks up
    // accounts. Step F may still change the row's cost object, so a check on its final value
    // belongs after it.
    Query& q = *d_.Q_Custo_Titulo_Pagar;
    auto* dlg = F_Titulo_Pagar_Detalhe_Custo;
    const Variant empresa = valorTitulo("CODIGO_EMPRESA");
    const Variant empenho = codigoTexto(q.field(QStringLiteral("CODIGO_EMPENHO")).value());
    // A function rather than a stored value, because step F can fill or clear the field while the
    // checks run.
    auto objeto = [&q] { return q.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value(); };
    const bool unificado = d_.plano_contas_unificado != 0;
    Query* conta = dlg ? dlg->Q_ContaContabil : nullptr;
    // True when the account last looked up by the dialog has two or more linked cost objects.
    // Without a dialog, or with its query closed or empty, it is false, and the unified forms of
    // steps A to C then refuse nothing.
    auto variosObjetos = [conta] {
        return conta && conta->active() && !conta->isEmpty() && inteiro(conta->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) > 1;
    };
    QWidget* focoEmpenho = dlg ? dlg->DBEdit3 : nullptr;
    QWidget* focoObjeto = dlg ? dlg->DBEdit2 : nullptr;
    const QString usuario = QStringLiteral(" IN (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(")");

    // A. The user's rights (not under billing method C).
    if (U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString() != u"METODO_C") {
        if (!unificado) {
            Consulta a({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.EMPENHO_CONTA EC"),
                        QStringLiteral(" WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa"),
                        QStringLiteral("   AND EC.CODIGO_OBJETO_CUSTO") + usuario},
                       {{"empenho", empenho}, {"empresa", empresa}});
            if (a.vazia()) recusaLinha(u("Empenho Inexistente ou não permitido para o usuário!"), MsgType::Warning, focoEmpenho);
        } else {
            Consulta a({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                        QStringLiteral("  LEFT JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO,"),
                        QStringLiteral("       KALVO_FIS.CONTA_CONTABIL C, KALVO_GER.EMPENHO E"),
                        QStringLiteral(" WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO") + usuario,
                        QStringLiteral("   AND (X.CODIGO_CONTA_CONTABIL IS NULL OR X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL)"),
                        QStringLiteral("   AND E.CODIGO_EMPENHO = C.CONTA AND E.CODIGO_EMPENHO = :empenho")},
                       {{"empenho", empenho}});
            if (a.vazia() && variosObjetos())
                recusaLinha(u("Conta Contábil Inexistente ou não permitida para o usuário!"), MsgType::Warning, focoEmpenho);
        }
        // A row without a cost object skips this pair of checks; whether it may stay without one
        // is decided in steps B and F.
        if (!vazio(objeto())) {
            if (!unificado) {
                Consulta a({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.EMPENHO_CONTA EC"),
                            QStringLiteral(" WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa"),
                            QStringLiteral("   AND EC.CODIGO_OBJETO_CUSTO = :objeto AND EC.CODIGO_OBJETO_CUSTO") + usuario},
                           {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objeto()}});
                if (a.vazia()) recusaLinha(u("Objeto Custo Inexistente ou não permitido para o usuário!"), MsgType::Warning, focoObjeto);
            } else {
                Consulta a({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                            QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                            QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL"),
                            QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO") + usuario,
                            QStringLiteral("   AND C.CONTA = :empenho")},
                           {{"empenho", empenho}, {"objeto", objeto()}});
                if (a.vazia() && variosObjetos())
                    recusaLinha(u("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, "
                                  "verifique no Plano de Contas Unificado, aba Objeto Custo!"),
                                MsgType::Warning, focoObjeto);
            }
        }
    }
    // B. The commitment and the cost object go together.
    if (!unificado) {
        // A missing cost object is looked up as 0, so in the classic form a row without one passes
        // only if the commitment is linked to object 0 in the company.
        Consulta b({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.EMPENHO_CONTA EC"),
                    QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO E ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO"),
                    QStringLiteral(" WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa"),
                    QStringLiteral("   AND EC.CODIGO_OBJETO_CUSTO = NVL(:objeto, 0) AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1")},
                   {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objeto()}});
        if (b.vazia()) recusaLinha(u("Empenho não cadastrado ou não permitido para o objeto de custo!"), MsgType::Warning, focoEmpenho);
    } else {
        Consulta b({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"),
                    QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL"),
                    QStringLiteral(" WHERE X.CODIGO_OBJETO_CUSTO = :objeto AND C.CONTA = :empenho")},
                   {{"empenho", empenho}, {"objeto", objeto()}});
        if (b.vazia() && variosObjetos())
            recusaLinha(u("Conta Contábil não cadastrada ou não permitida para o objeto de custo!"), MsgType::Warning, focoEmpenho);
    }
    // C. The cost object belongs to the user.
    if (!vazio(objeto())) {
        if (!unificado) {
            Consulta c({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                        QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO_CONTA EC ON EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                        QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.CODIGO_OBJETO_CUSTO") + usuario,
                        QStringLiteral("   AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa")},
                       {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objeto()}});
            if (c.vazia()) recusaLinha(u("Objeto Custo não cadastrado ou não permitido para o usuário!"), MsgType::Warning, focoObjeto);
        } else {
            Consulta c({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                        QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO") + usuario},
                       {{"objeto", objeto()}});
            if (c.vazia() && variosObjetos())
                recusaLinha(u("Objeto Custo não cadastrado ou não permitido para o usuário!"), MsgType::Warning, focoObjeto);
        }
    }
    // D. An expense or non-operating commitment.
    {
        // A commitment that is not found leaves the type empty and is refused with the same
        // message.
        Consulta g({QStringLiteral("select /*PRG #4044*/ g.tipo from kalvo_ger.empenho e, kalvo_ger.grupo_empenho g"),
                    QStringLiteral(" where e.codigo_empenho = :empenho and g.codigo_grupo_empenho = e.codigo_grupo_empenho")},
                   {{"empenho", empenho}});
        const QString tipo = g.vazia() ? QString() : g["TIPO"].toString();
        if (tipo != u"D" && tipo != u"I")
            recusaLinha(u("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"), MsgType::Error,
                        focoEmpenho);
    }
    // E. The minimum term from issue to due date.
    {
        // MAX and COUNT without GROUP BY return a row even when the company has no parameters;
        // LINHAS tells that case apart from a stored minimum of 0.
        Consulta p({QStringLiteral("SELECT ") + tag() + QStringLiteral(" NVL(MAX(P.DIAS_MINIMO_VENCIMENTO), 0) MINIMO,"),
                    QStringLiteral("       NVL(trunc(:data_vencimento) - trunc(:data_emissao), 0) DIAS, COUNT(*) LINHAS"),
                    QStringLiteral("  FROM KALVO_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :codigo_empresa_local")},
                   {{"data_vencimento", valorTitulo("DATA_VENCIMENTO")},
                    {"data_emissao", valorTitulo("DATA_EMISSAO")},
                    {"codigo_empresa_local", valorTitulo("CODIGO_EMPRESA_LOCAL")}});
        const bool temParametro = inteiro(p["LINHAS"]) > 0;
        const int minimo = temParametro ? inteiro(p["MINIMO"]) : 0;
        const int dias = temParametro ? inteiro(p["DIAS"]) : 0;
        // A title with a settlement date is free of the company's minimum term.
        int prazo = vazio(valorTitulo("DATA_BAIXA")) ? minimo : 0;
        Consulta pe({QStringLiteral("SELECT ") + tag() + QStringLiteral(" NVL(MIN(PE.DIAS_MINIMO_VENCIMENTO), -1) MINIMO"),
                     QStringLiteral("  FROM KALVO_FIN.PARAMETROS_EMPENHO PE"),
                     QStringLiteral(" WHERE PE.CODIGO_EMPENHO = :empenho AND PE.CODIGO_EMPRESA = :empresa")},
                    {{"empenho", empenho}, {"empresa", empresa}});
        const int doEmpenho = inteiro(pe["MINIMO"]);
        // The query gives -1 when the commitment has no term of its own. Any other value replaces
        // the company's, and 0 lifts the term: with 5 days for the company and 10 for the
        // commitment, 10 holds; with 0 for the commitment, none does.
        if (!vazio(pe["MINIMO"]) && pe["MINIMO"].toDouble() >= 0) prazo = doEmpenho;
        // Issued on the 1st and due on the 8th makes 7 days: enough for a term of 5 or 7, too
        // short for 10. A short term is not refused yet, it first needs the release looked up
        // below.
        if (prazo > 0 && dias < prazo) {
            const Variant vencimento = valorTitulo("DATA_VENCIMENTO");
            const int liberado = U_KALVO::LiberacaoVencimentoPagar(
                valorTitulo("NUMERO_TITULO").toString(), U_KALVO::UsuarioAtual().trimmed().toUpper(), valorTitulo("CODIGO_EMPRESA").toDouble(),
                valorTitulo("CODIGO_FORNECEDOR").toDouble(), vazio(vencimento) ? plat::DateTime() : vencimento.toDateTime());
            // Any result other than 0 lets the row pass in spite of the short term.
            if (liberado == 0)
                recusaLinha(QStringLiteral("O prazo de vencimento deve ser maior que ") + QString::number(prazo) + QStringLiteral(" dias!"),
                            MsgType::Information);
        }
    }
    // F. The unified chart: the account and its cost objects.
    if (dlg && dlg->plano_contas_unificado == 1) {
        // The account is looked up again for the commitment being posted, since the dialog's query
        // may still hold another one. This call can also fill in the account's single cost object
        // or clear the field, and the checks below work on that result.
        dlg->verifica_conta_contabil(empenho);
        const bool temConta = conta && conta->active() && !conta->isEmpty();
        if (temConta && inteiro(conta->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) >= 1) {
            Consulta f({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                        QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                        QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1 AND X.CODIGO_CONTA_CONTABIL = :conta")},
                       {{"objeto", objeto()}, {"conta", conta->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value()}});
            if (f.vazia())
                recusaLinha(u("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "), MsgType::Error,
                            focoObjeto);
        }
        // An account that is not found or keeps no cost centre takes no cost object, so a code
        // left in the row is removed rather than refused.
        if ((!temConta || inteiro(conta->field(QStringLiteral("POSSUI_CENTRO_CUSTO"))) == 0) && !vazio(objeto()))
            q.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).clear();
        if (!vazio(empenho)) {
            // Asks for a commitment that is active, financial, of group type "D" or "I", and whose
            // account in the company has no accounts below it; the message sends the user to the
            // chart of accounts.
            Consulta f({QStringLiteral("SELECT ") + tag() + QStringLiteral(" 1 FROM KALVO_GER.EMPENHO E"),
                        QStringLiteral(" INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO"),
                        QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C")),
                        QStringLiteral(" WHERE E.CODIGO_EMPENHO = :empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                        QStringLiteral("   AND G.TIPO IN ('D', 'I') AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0")},
                       {{"empenho", empenho}, {"empresa", empresa}});
            if (f.vazia())
                recusaLinha(u("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de "
                              "Plano de Contas! "),
                            MsgType::Error, focoEmpenho);
        }
    }
    // G. An invoice's title takes its distribution from the invoice: no new row, and a row
    // keeps its commitment and cost object.
    if (distribuicaoDaNota()) {
        // Compared as trimmed text against the value the row was read with, so "10 " and "10"
        // count as unchanged.
        auto mudou = [&q](const char* nome) {
            const Field& f = q.field(QString::fromLatin1(nome));
            return f.value().toString().trimmed() != f.oldValue().toString().trimmed();
        };
        // Value, remark and history stay open to change on such a title; only a new row or a
        // different destination is refused.
        if (q.state() == DataSetState::Insert || mudou("CODIGO_EMPENHO") || mudou("CODIGO_OBJETO_CUSTO"))
            recusaLinha(u("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de "
                          "Entrada, é necessário ajustar a Distribuição Financeira da Nota!"),
                        MsgType::Error);
    }
    // H. The history's key.
    {
        const Variant codigo = q.field(QStringLiteral("CODIGO_HISTORICO")).value();
        // The user types the history's code but the row stores its key. An empty or unknown code
        // stores null, so a history removed in the dialog is removed from the row as well.
        const Variant id = vazio(codigo) ? Variant::null()
                                         : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                                               QStringLiteral("CODIGO_HISTORICO"), QString(), codigo);
        q.field(QStringLiteral("ID_HISTORICO")).setValue(id.isEmptyOrNull() ? Variant::null() : id);
    }
}

void TDistribuicaoTitulo::Q_Custo_Titulo_PagarBeforeDelete()
{
    // The counterpart of step G: rows that come from the invoice cannot be deleted one by one
    // either.
    if (distribuicaoDaNota())
        recusaLinha(u("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de "
                      "Entrada, é necessário ajustar a Distribuição Financeira da Nota!"),
                    MsgType::Error);
}

// ==== the row dialog ====

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(u("Distribuição Financeira"));
    Q_ContaContabil = new Query(this);
    Q_ContaContabil->setObjectName(QStringLiteral("Q_ContaContabil"));
    // Looks up the account of a commitment and how its cost objects are set. HAVING COUNT(*) = 1
    // makes the inner selects return a code and a description only for exactly one linked object;
    // with none or several they give null, and possui_objeto_custo tells which. The company
    // matches directly or through the branch whose code it is.
    Q_ContaContabil->sql.assign({
        QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" C.CONTA codigo_empenho, NVL(C.POSSUI_CENTRO_CUSTO, 0) possui_centro_custo,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL) possui_objeto_custo,"),
        QStringLiteral("       (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"),
        QStringLiteral("         WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL HAVING COUNT(*) = 1) codigo_objeto_custo,"),
        QStringLiteral("       C.CODIGO_CONTA_CONTABIL codigo_conta_contabil, C.CONTA conta,"),
        QStringLiteral("       (SELECT O.DESCRICAO FROM KALVO_GER.OBJETO_CUSTO O WHERE O.CODIGO_OBJETO_CUSTO ="),
        QStringLiteral("         (SELECT MIN(X.CODIGO_OBJETO_CUSTO) FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"),
        QStringLiteral("           WHERE X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL HAVING COUNT(*) = 1)) descricao"),
        QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL C"),
        QStringLiteral(" WHERE C.CONTA = :codigo_empenho"),
        QStringLiteral("   AND (C.CODIGO_EMPRESA = :codigo_empresa OR C.CODIGO_EMPRESA IN"),
        QStringLiteral("        (SELECT FI.CODIGO_EMPRESA FROM KALVO_FIS.FILIAL FI WHERE FI.CODIGO_FILIAL = :codigo_empresa))")});

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    // These helpers set the field but no data source; Liga supplies the sources once the tab has
    // created them.
    auto texto = [](QWidget* pai, const char* nome, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    auto edit = [](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto busca = [](QWidget* pai, const char* nome) {
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        // Without focus of their own, the search buttons do not take it from the edit, so clicking
        // one does not set off the edit's exit check before the search has begun.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };

    auto* totais = new QHBoxLayout;
    totais->addWidget(new Label(u("Distribuído"), corpo));
    DBText13 = texto(corpo, "DBText13", "VALOR_DISTRIBUIDO");
    totais->addWidget(DBText13);
    totais->addWidget(new Label(u("A Distribuir"), corpo));
    DBText12 = texto(corpo, "DBText12", "A_DISTRIBUIR");
    totais->addWidget(DBText12);
    totais->addStretch(1);
    g->addLayout(totais, 0, 0, 1, 4);

    g->addWidget(new Label(QStringLiteral("Valor"), corpo), 1, 0);
    DBEdit1 = edit(corpo, "DBEdit1", "VALOR");
    g->addWidget(DBEdit1, 1, 1);

    GroupBox1 = new GroupBox(QStringLiteral("Destino"), corpo);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gd = new QGridLayout(GroupBox1);
    Label3 = new Label(QStringLiteral("Empenho"), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    gd->addWidget(Label3, 0, 0);
    DBEdit3 = edit(GroupBox1, "DBEdit3", "CODIGO_EMPENHO");
    b_empenho = busca(GroupBox1, "b_empenho");
    DBText2 = texto(GroupBox1, "DBText2", "DESCRICAO_EMPENHO");
    gd->addWidget(DBEdit3, 0, 1);
    gd->addWidget(b_empenho, 0, 2);
    gd->addWidget(DBText2, 0, 3);
    gd->addWidget(new Label(QStringLiteral("Objeto Custo"), GroupBox1), 1, 0);
    DBEdit2 = edit(GroupBox1, "DBEdit2", "CODIGO_OBJETO_CUSTO");
    b_objeto = busca(GroupBox1, "b_objeto");
    DBText1 = texto(GroupBox1, "DBText1", "DESCRICAO_OBJETO_CUSTO");
    gd->addWidget(DBEdit2, 1, 1);
    gd->addWidget(b_objeto, 1, 2);
    gd->addWidget(DBText1, 1, 3);
    L_Conta_Contabil = new Label(QString(), GroupBox1);
    L_Conta_Contabil->setObjectName(QStringLiteral("L_Conta_Contabil"));
    gd->addWidget(L_Conta_Contabil, 2, 1, 1, 3);
    gd->setColumnStretch(3, 1);
    g->addWidget(GroupBox1, 2, 0, 1, 4);

    g->addWidget(new Label(u("Observaçâo"), corpo), 3, 0);
    DBMemo1 = new DbMemo(corpo);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataField(QStringLiteral("OBSERVACAO"));
    g->addWidget(DBMemo1, 3, 1, 1, 3);

    Panelhistorico = new Panel(corpo);
    Panelhistorico->setObjectName(QStringLiteral("Panelhistorico"));
    auto* ph = new QHBoxLayout(Panelhistorico);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->addWidget(new Label(u("Histórico Contábil"), Panelhistorico));
    DBEdit4 = edit(Panelhistorico, "DBEdit4", "CODIGO_HISTORICO");
    btn_historico = busca(Panelhistorico, "btn_historico");
    DBText4 = texto(Panelhistorico, "DBText4", "DESCRICAO_HISTORICO");
    ph->addWidget(DBEdit4);
    ph->addWidget(btn_historico);
    ph->addWidget(DBText4, 1);
    g->addWidget(Panelhistorico, 4, 0, 1, 4);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(620, 330);

    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& a) { FormClose(a); };
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    // The menu item follows the same path as the button and respects its enabled state.
    Grava1->onClick = [this](MenuItem&) { if (B_Grava->isEnabled()) B_GravaClick(); };
    events(DBEdit3).onExit = [this](QWidget*) { DBEdit3Exit(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit4).onExit = [this](QWidget*) { DBEdit4Exit(); };
    events(DBEdit3).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit3KeyDown(key); };
    events(DBEdit2).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit2KeyDown(key); };
    events(DBEdit4).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit4KeyDown(key); };
    events(b_empenho).onClick = [this](QWidget*) { b_empenhoClick(); };
    events(b_objeto).onClick = [this](QWidget*) { b_objetoClick(); };
    events(btn_historico).onClick = [this](QWidget*) { btn_historicoClick(); };
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo()
{
    // Only the registered instance clears the global; destroying another one must leave it alone.
    if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

// Joins the dialog to the tab's sources. DBText12 starts on the totals, but totalAberto moves it
// to the title list while nothing is distributed.
void TF_Titulo_Pagar_Detalhe_Custo::Liga(plat::db::DataSource* custo, plat::db::DataSource* total)
{
    DS_Custo = custo;
    FonteDaLinha = DS_Custo;
    DS_Total = total;
    for (DbEdit* e : {DBEdit1, DBEdit3, DBEdit2, DBEdit4}) e->setDataSource(custo);
    for (DbText* t : {DBText2, DBText1, DBText4}) t->setDataSource(custo);
    DBMemo1->setDataSource(custo);
    DBText13->setDataSource(total);
    DBText12->setDataSource(total);
}


Variant TF_Titulo_Pagar_Detalhe_Custo::campo(const char* nome) const
{
    // Null stands for no row, a closed dataset and an unknown field alike.
    plat::db::DataSet* ds = linha();
    Field* f = ds && ds->active() ? ds->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? f->value() : Variant::null();
}

// Fields can be set only in edit or insert, so a browsed row is put in edit first. Checks that
// call define or verifica_conta_contabil can therefore open an edit on a row the user has not
// touched.
void TF_Titulo_Pagar_Detalhe_Custo::garanteEdicao()
{
    plat::db::DataSet* ds = linha();
    if (ds && ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
}

void TF_Titulo_Pagar_Detalhe_Custo::define(const char* nome, const Variant& v)
{
    garanteEdicao();
    linha()->field(QString::fromLatin1(nome)).setValue(v);
}

void TF_Titulo_Pagar_Detalhe_Custo::recusa(const char* texto, QWidget* edit)
{
    messageDlg(u(texto), MsgType::Warning);
    // The focus is set only when it is elsewhere, so an edit that still holds it is not entered a
    // second time. The abort then ends the handler, and code after a call to recusa does not run.
    if (edit && activeControl() != edit && isVisible() && canFocus(edit)) focusControl(edit);
    plat::abortSilently();
}

bool TF_Titulo_Pagar_Detalhe_Custo::origemAutomatica() const { return campo("ORIGEM").toString() == u"A"; }

// Locks the edit, its search button and its colour together, so that they never disagree.
// DBEdit2Exit reads the lock as "do not check, only show the account".
void TF_Titulo_Pagar_Detalhe_Custo::travaObjeto(bool trava)
{
    b_objeto->setEnabled(!trava);
    DBEdit2->setReadOnly(trava);
    setColor(DBEdit2, trava ? colors::btnFace() : colors::window());
}

// The dialog is kept between uses, so each showing resets what the last row left: buttons, locks,
// captions and the chart setting, which step F of the row checks also reads from here.
void TF_Titulo_Pagar_Detalhe_Custo::FormShow()
{
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow();
    for (QWidget* w : std::initializer_list<QWidget*>{B_Grava, B_Novo}) w->setEnabled(true);
    Grava1->setEnabled(true);
    plano_contas_unificado = inteiro(U_KALVO::LeConfiguracao(QStringLiteral("plano_contas_unificado")));
    // The destination of a row with origin "A" is fixed: commitment, cost object and their
    // searches are disabled.
    const bool livre = !origemAutomatica();
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit3, b_empenho, DBEdit2, b_objeto}) w->setEnabled(livre);
    // Lifts the lock that travaObjeto may have left from the previous row. It has to happen before
    // DBEdit2Exit runs, which would otherwise take the path for a locked edit.
    DBEdit2->setReadOnly(false);
    plat::db::DataSet* ds = linha();
    // A new row has no account to name yet. For a stored row the exit is run by hand to fill the
    // account label.
    if (ds && ds->state() == DataSetState::Insert) L_Conta_Contabil->setText(QString());
    else runHandler(this, [this] { DBEdit2Exit(); });
    // Limited to a row already in edit, because verifica_conta_contabil would put a browsed row in
    // edit just by being shown.
    if (ds && ds->state() == DataSetState::Edit && plano_contas_unificado == 1)
        runHandler(this, [this] { verifica_conta_contabil(campo("CODIGO_EMPENHO")); });
    const bool unificado = plano_contas_unificado == 1;
    Label3->setText(unificado ? u("Conta Contábil") : QStringLiteral("Empenho"));
    L_Conta_Contabil->setVisible(!unificado);
    Consulta h({QStringLiteral("SELECT /*PRG #6101*/ VALOR_N FROM KALVO_FIS.PARAMETRO_CONTABIL WHERE NOME = 'p$_visualiza_historico_titulo_pagar'")},
               {});
    // The accounting history is hidden unless the parameter exists with the value 1.
    Panelhistorico->setVisible(!h.vazia() && inteiro(h["VALOR_N"]) == 1);
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(CloseAction& action)
{
    TF_DetailGrid2::FormClose(action);
    // The totals are refreshed only if the dialog really closes; with CloseAction::None the base
    // class has kept it open.
    if (action != CloseAction::None && AoFechar) AoFechar();
}

// Refuses only when both the edit's text and the field are empty. Text that was typed but has not
// reached the field yet passes here and is judged by the row checks at the post.
void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick()
{
    if (DBEdit3->text().trimmed().isEmpty() && vazio(campo("CODIGO_EMPENHO"))) {
        messageDlg(u("Cadastre um empenho válido!"), MsgType::Information);
        if (canFocus(DBEdit3)) setActiveControl(DBEdit3);
        plat::abortSilently();
    }
    TF_DetailGrid2::B_GravaClick();
}

void TF_Titulo_Pagar_Detalhe_Custo::Grava()
{
    // The callback runs after the base class has finished the save, and not at all if that save
    // fails. It starts the generation from the invoice that the post had to put off.
    TF_DetailGrid2::Grava();
    if (AposGravar) AposGravar();
}

// Reads the account of the commitment and adapts the cost object to it. With a cost centre and
// exactly one linked object, that object is filled in and locked. With a cost centre and none or
// several, say 3, the user chooses. Without a cost centre, or when no account is found, code and
// description are cleared and locked. The result stays open in Q_ContaContabil for the checks and
// searches that follow.
void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(const Variant& codigo_empenho)
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    Q_ContaContabil->close();
    Q_ContaContabil->params.byName(QStringLiteral("codigo_empenho")).setValue(codigoTexto(codigo_empenho));
    Q_ContaContabil->params.byName(QStringLiteral("codigo_empresa")).setValue(EmpresaTitulo());
    Q_ContaContabil->open();
    garanteEdicao();
    const bool tem = !Q_ContaContabil->isEmpty();
    const int centro = tem ? inteiro(Q_ContaContabil->field(QStringLiteral("possui_centro_custo"))) : 0;
    const int objetos = tem ? inteiro(Q_ContaContabil->field(QStringLiteral("possui_objeto_custo"))) : 0;
    if (centro == 1 && objetos == 1) {
        define("CODIGO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("codigo_objeto_custo")).value());
        define("DESCRICAO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("descricao")).value());
        travaObjeto(true);
    } else if (centro != 0) {
        // A row of automatic origin keeps the state it has, so this does not reopen a destination
        // that FormShow disabled.
        if (!origemAutomatica()) travaObjeto(false);
    } else {
        define("CODIGO_OBJETO_CUSTO", Variant::null());
        define("DESCRICAO_OBJETO_CUSTO", Variant::null());
        travaObjeto(true);
    }
}

// Checks the typed commitment and shows its description. A disabled edit or an empty field is not
// checked, so the user can leave the edit blank and move on; B_GravaClick catches the blank later.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit()
{
    if (!DBEdit3->isEnabled() || vazio(campo("CODIGO_EMPENHO"))) return;
    const bool unificado = plano_contas_unificado == 1;
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    // Uses the same conditions as the search of b_empenhoClick, narrowed to one code. :empresa is
    // bound only where the chosen form of the filter has it.
    Consulta e({QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" E.CODIGO_EMPENHO") + FiltroEmpenho(unificado),
                QStringLiteral("   AND E.CODIGO_EMPENHO = :empenho")},
               {{"empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", EmpresaTitulo()}});
    if (e.vazia())
        recusa(unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como visível para "
                           "o módulo financeiro! Verifique o cadastro de Conta Contábil!"
                         : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo ou não "
                           "ser um empenho financeiro! Verifique no cadastro de empenho!",
               DBEdit3);
    define("DESCRICAO_EMPENHO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.Empenho"),
                                                    QStringLiteral("  '('||trim(Codigo_Empenho)||') '||trim(Descricao) "),
                                                    QStringLiteral("Codigo_Empenho"), QString(), codigoTexto(campo("CODIGO_EMPENHO"))));
}

// Shows the account that the database function finds for commitment, company and cost object, as
// "number - description". The label is emptied when none is found, so that it does not keep the
// account of another row.
void TF_Titulo_Pagar_Detalhe_Custo::rotuloConta(const Variant& objeto)
{
    Consulta c({QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" CC.Conta || ' - ' ||CC.Descricao CONTA"),
                QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL CC"),
                QStringLiteral(" WHERE CC.Conta = KALVO_FIN.PROCURA_CONTA_EMPENHO(:empenho, :empresa, :objeto)"),
                QStringLiteral("   AND (CC.CODIGO_EMPRESA = :empresa OR CC.CODIGO_EMPRESA IN"),
                QStringLiteral("        (SELECT FI.CODIGO_EMPRESA FROM KALVO_FIS.FILIAL FI WHERE FI.CODIGO_FILIAL = :empresa))")},
               {{"empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", EmpresaTitulo()}, {"objeto", objeto}});
    L_Conta_Contabil->setText(c.vazia() ? QString() : c["CONTA"].toString());
}

// Has two paths. A locked or disabled edit is not checked and only refreshes the account label; an
// open one is checked against the user's objects and the commitment or account, then gets its
// description and the label.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit()
{
    const bool unificado = plano_contas_unificado == 1;
    if (!DBEdit2->isEnabled() || DBEdit2->isReadOnly()) {
        // Only the account label: from the cost object linked to the commitment in the company.
        Consulta o({QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" MIN(EC.CODIGO_OBJETO_CUSTO) OBJETO"),
                    QStringLiteral("  FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa")},
                   {{"empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", EmpresaTitulo()}});
        // MIN settles on one code when several objects are linked: with 10 and 25 the label uses
        // 10. It also returns a row when nothing is linked, with a null object.
        rotuloConta(o["OBJETO"]);
        return;
    }
    if (vazio(campo("CODIGO_OBJETO_CUSTO"))) return;
    // May replace the cost object by the account's single one, so the field is read again for the
    // query below instead of being kept from before.
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    QStringList sql{QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" O.DESCRICAO FROM KALVO_GER.OBJETO_CUSTO O"),
                    QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.Ativo = 1 AND O.CODIGO_OBJETO_CUSTO IN (") +
                        U_KALVO::ObjetosDoUsuario() + QStringLiteral(")")};
    Variant conta;
    if (unificado) {
        // The link to the account is required only when several objects are linked to it. In the
        // other cases conta stays null and, as the SQL has no :conta then, Consulta skips it.
        if (Q_ContaContabil->active() && !Q_ContaContabil->isEmpty() &&
            inteiro(Q_ContaContabil->field(QStringLiteral("possui_objeto_custo"))) > 1) {
            conta = Q_ContaContabil->field(QStringLiteral("codigo_conta_contabil")).value();
            sql << QStringLiteral("   AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                                  " INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CODIGO_CONTA_CONTABIL = X.CODIGO_CONTA_CONTABIL"
                                  " WHERE X.CODIGO_CONTA_CONTABIL = :conta AND C.CONTA = :empenho)");
        }
    } else {
        sql << QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                              " AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa)");
    }
    Consulta o(sql, {{"objeto", campo("CODIGO_OBJETO_CUSTO")},
                     {"empenho", codigoTexto(campo("CODIGO_EMPENHO"))},
                     {"empresa", EmpresaTitulo()},
                     {"conta", conta}});
    if (o.vazia())
        recusa(unificado ? "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo "
                           "ou não pertencer a esta conta contábil! Verifique no cadastro de Conta Contábil!"
                         : "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não estar ativo "
                           "ou não pertencer a este empenho! Verifique no cadastro de empenho!",
               DBEdit2);
    plat::db::DataSet* ds = linha();
    // The description is written only into a row already being edited; showing a stored row must
    // not turn into a change.
    if (ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert))
        ds->field(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).setValue(o["DESCRICAO"]);
    rotuloConta(campo("CODIGO_OBJETO_CUSTO"));
}

// Only refreshes the description; an unknown code clears it without a refusal. The key that gets
// stored is worked out in step H of the row checks.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds || (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert)) return;
    const Variant codigo = campo("CODIGO_HISTORICO");
    const Variant descricao = vazio(codigo) ? Variant::null()
                                            : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.HISTORICO"), QStringLiteral("DESCRICAO"),
                                                                  QStringLiteral("CODIGO_HISTORICO"), QString(), codigo);
    ds->field(QStringLiteral("DESCRICAO_HISTORICO")).setValue(descricao.isEmptyOrNull() ? Variant::null() : descricao);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_empenho->click();
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2KeyDown(int& key)
{
    // F3 opens the search only while it is allowed, so the key does not get around the lock set by
    // travaObjeto.
    if (key == Qt::Key_F3 && b_objeto->isEnabled()) b_objeto->click();
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4KeyDown(int& key)
{
    if (key == Qt::Key_F3 && btn_historico->isEnabled()) btn_historico->click();
}

// The chosen code goes into the row and then through DBEdit3Exit, called directly because setting
// the field in code does not leave the edit. Choosing and typing are thus checked in the same way.
void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit3)) setActiveControl(DBEdit3);
    const bool unificado = plano_contas_unificado != 0;
    const QString sql = QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" DISTINCT E.DESCRICAO \"") + u("Descrição") +
                        QStringLiteral("\", E.CODIGO_EMPENHO \"") + (unificado ? u("Conta Contábil") : u("Código Empenho")) +
                        QStringLiteral("\"") + FiltroEmpenho(unificado);
    // The 2 asks for the second column, the code; the first one shows the description.
    const Variant escolha = Pesquisa2(sql, 2, {{"empresa", EmpresaTitulo()}});
    if (vazio(escolha)) return;
    define("CODIGO_EMPENHO", escolha);
    DBEdit3Exit();
}

// Follows the pattern of b_empenhoClick. Under the unified chart the account is looked up first,
// as it decides whether the list is limited to the objects linked to it.
void TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
    const bool unificado = plano_contas_unificado == 1;
    if (unificado) verifica_conta_contabil(campo("CODIGO_EMPENHO"));
    QString sql = QStringLiteral("SELECT ") + QString::fromLatin1(TagConta) + QStringLiteral(" O.DESCRICAO \"") + u("Descrição") +
                  QStringLiteral("\", O.CODIGO_OBJETO_CUSTO \"") + u("Código") +
                  QStringLiteral("\" FROM KALVO_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO IN (") + U_KALVO::ObjetosDoUsuario() +
                  QStringLiteral(")");
    Variant conta;
    if (!unificado) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM KALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
                              " AND EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa)");
    } else if (Q_ContaContabil->active() && !Q_ContaContabil->isEmpty() &&
               inteiro(Q_ContaContabil->field(QStringLiteral("possui_objeto_custo"))) > 1) {
        // Limits the list only for an account with several objects, the same condition DBEdit2Exit
        // applies, so that an object chosen here is not refused there for its account.
        conta = Q_ContaContabil->field(QStringLiteral("codigo_conta_contabil")).value();
        sql += QStringLiteral(" AND O.CODIGO_OBJETO_CUSTO IN (SELECT X.CODIGO_OBJETO_CUSTO FROM KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"
                              " WHERE X.CODIGO_CONTA_CONTABIL = :conta)");
    }
    const Variant escolha =
        Pesquisa2(sql, 2, {{"empenho", codigoTexto(campo("CODIGO_EMPENHO"))}, {"empresa", EmpresaTitulo()}, {"conta", conta}});
    // A search closed without a choice leaves the row as it was.
    if (vazio(escolha)) return;
    define("CODIGO_OBJETO_CUSTO", escolha);
    DBEdit2Exit();
}

void TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick()
{
    if (!linha()) return;
    if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
    const QString sql = u("SELECT /*PRG #6101*/ h.codigo_historico \"Código\", h.descricao \"Descrição\" FROM KALVO_FIS.historico h"
                          " ORDER BY h.descricao");
    const Variant escolha = Pesquisa2(sql, 1, {});
    if (vazio(escolha)) return;
    define("CODIGO_HISTORICO", escolha);
    // The key is set together with the code, so the row is consistent at once; step H derives it
    // again from the code at the post.
    define("ID_HISTORICO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                               QStringLiteral("CODIGO_HISTORICO"), QString(), escolha));
    DBEdit4Exit();
}

} // namespace U_Titulo_Pagar_Detalhe_Custo
