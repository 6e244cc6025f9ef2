/*
 * Runs a search dialog over SQL set by the caller and supplies the text edits that put conditions
 * and orderings into a query. Open binds the word if there is one, opens the query, shows the
 * dialog and copies the accepted row into Results, where GetResults reads it later. The marker
 * functions work on whole lines of a query's SQL and leave it to their caller to close and reopen
 * it. A title click takes another way: TextoOrdenado rewrites the text as one string, and
 * OrdenaGridPorTitulo reopens the query with it or goes back to the old one.
 */
#include "frame/C_PesquisaGlobal.h"

#include <stdexcept>
#include <QApplication>
#include <QHBoxLayout>
#include <QTableView>
#include <QVBoxLayout>
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_PesquisaGlobal {

// These objects are initialised at run time, in no fixed order relative to other source files, so
// another file's static initialisers must not read them.
const QString SubSelectInicio = QStringLiteral("SELECT * FROM (");
const QString SubSelectFim = QStringLiteral(")");
const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
// The direction texts double as state: TextoOrdenado finds the ascending one in the SQL to know
// that the next click has to turn the order round.
const QString OrdemAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString OrdemDesc = QStringLiteral(" DESC /* ORDER DESC */");
const QString ParametroPalavra = QStringLiteral("PALAVRA_PESQUISA");

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

// Doubling keeps an inner quote from ending the identifier early: a"b becomes "a""b".
QString CampoEntreAspas(const QString& campo)
{
    QString c = campo;
    c.replace(u'"', QStringLiteral("\"\""));
    return u'"' + c + u'"';
}

QString LinhaOrderBy(const QString& campo) { return QStringLiteral("ORDER BY ") + CampoEntreAspas(campo); }

// Works in three steps: value and column from the case mode, comparison from the operator, then
// the line edit and the binding. For NOME, Contendo, Maiusculas and the word " ana " the line is
// WHERE Upper("NOME") LIKE :PALAVRA_PESQUISA and the bound value is %ANA%. The query should be
// closed before the call and reopened after it, as pesquisa does.
int SubstituiClausulaWhere(plat::db::Query& query, const QString& campo, const QString& operador,
                           ModoCaixa caixa, const QString& palavra)
{
    const QString w = palavra.trimmed();
    QString valor, coluna;
    switch (caixa) {
    case ModoCaixa::Maiusculas:
        valor = w.toUpper();
        // Word and column are folded the same way; folding just one of them would lose matches
        // that differ in case.
        coluna = QStringLiteral("Upper(") + CampoEntreAspas(campo) + u')';
        break;
    case ModoCaixa::Minusculas:
        valor = w.toLower();
        coluna = QStringLiteral("Lower(") + CampoEntreAspas(campo) + u')';
        break;
    case ModoCaixa::Identico:
        valor = w;
        coluna = CampoEntreAspas(campo);
        break;
    }
    QString comparacao;
    if (operador == QLatin1String("Contendo")) {
        comparacao = QStringLiteral("LIKE");
        valor = u'%' + valor + u'%';
    } else if (operador == QLatin1String("Iniciado")) {
        comparacao = QStringLiteral("LIKE");
        valor += u'%';
    } else if (operador == QLatin1String("Finalizado")) {
        comparacao = QStringLiteral("LIKE");
        valor = u'%' + valor;
    } else {
        static const QStringList simples = {QStringLiteral("="),  QStringLiteral("<"),  QStringLiteral("<="),
                                            QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("<>")};
        // The operator goes into the SQL as text, so just the listed ones pass. The throw comes
        // before the first edit and leaves the SQL as it was.
        if (!simples.contains(operador))
            throw std::runtime_error(("Operador de pesquisa desconhecido: " + operador).toStdString());
        comparacao = operador;
    }

    plat::db::SqlLines& sql = query.sql;
    sql.beginUpdate();
    // The last occurrence counts, so a marker inside the caller's own SELECT, which stands
    // earlier, is passed over.
    const int iw = sql.lastIndexOf(MarcadorWhere);
    const int io = sql.lastIndexOf(MarcadorOrderBy);
    // The block to replace is [inicio, fim), with fim excluded. With no marker both stay at the
    // count, so nothing is removed and the new lines go at the end.
    int inicio = sql.count();
    int fim = sql.count();
    if (iw >= 0 && io >= 0) {
        inicio = std::min(iw, io);
        fim = std::max(iw, io);
    } else if (iw >= 0) {
        inicio = iw;             // no ordering marker: the old condition runs to the end
    } else if (io >= 0) {
        // Nothing to remove: the condition is inserted just before the ordering marker.
        inicio = fim = io;
    }
    // Going from the end keeps the indexes still to be removed valid.
    for (int i = fim - 1; i >= inicio; --i) sql.removeAt(i);
    sql.insert(inicio, MarcadorWhere);
    sql.insert(inicio + 1, QStringLiteral("WHERE ") + coluna + u' ' + comparacao + QStringLiteral(" :") + ParametroPalavra);
    sql.endUpdate();

    plat::db::Param& p = query.param(ParametroPalavra);
    p.setDataType(plat::db::FieldType::String);
    p.setAsString(valor);
    return inicio + 1;
}

// Cuts the text at the marker before adding the new ordering, so repeated calls leave a single
// one. A condition placed before the marker survives. Without a marker nothing is cut and both
// lines go at the end.
void SubstituiOrderBy(plat::db::Query& query, const QString& campo)
{
    plat::db::SqlLines& sql = query.sql;
    sql.beginUpdate();
    const int io = sql.lastIndexOf(MarcadorOrderBy);
    if (io >= 0)
        while (sql.count() > io) sql.removeAt(sql.count() - 1);
    sql.add(MarcadorOrderBy);
    sql.add(LinhaOrderBy(campo));
    sql.endUpdate();
}

QString TextoOrdenado(const QString& sql, const QString& campo)
{
    const QString t = sql;
    const QString baixo = t.toLower();
    const auto semQuebraFinal = [](QString s) {
        if (s.endsWith(u'\n')) s.chop(1);
        return s;
    };
    // The main clauses are the first "where" and the first "order by" of the text.
    const int w = baixo.indexOf(QLatin1String("where"));
    const int o = baixo.indexOf(QLatin1String("order by"));
    QString cabeca, condicao, ordem;
    if (w >= 0 && o >= 0 && w < o) {
        cabeca = t.left(w);
        // 5 is the length of "where"; the 9 below is "order by" plus one separator. In SELECT *
        // FROM T where A=1 order by B, w is 16 and o is 26, so the condition is the 5 characters
        // from 21 and the ordering starts at 35.
        condicao = t.mid(w + 5, o - w - 5);
        ordem = semQuebraFinal(t.mid(o + 9));
    } else if (w >= 0 && o >= 0) {
        // The ordering stands before the condition (inside a sub-select): the condition runs
        // to the end, so that it is kept.
        cabeca = t.left(w);
        condicao = semQuebraFinal(t.mid(w + 6));
        ordem = t.mid(o + 9, w - o - 9);
    } else if (w >= 0) {
        cabeca = t.left(w);
        condicao = semQuebraFinal(t.mid(w + 6));
    } else if (o >= 0) {
        cabeca = t.left(o);
        ordem = semQuebraFinal(t.mid(o + 9));
    } else {
        cabeca = semQuebraFinal(t);
    }
    QString novo = cabeca;
    if (!condicao.trimmed().isEmpty()) novo += QStringLiteral(" where ") + condicao.trimmed();
    const QString f = CampoEntreAspas(campo);
    // Already ordered by exactly that field: nothing is appended.
    if (ordem == f) return novo;
    // Looks for exactly what the next line writes, so spacing and letter case must stay equal in
    // both or the direction stops toggling.
    const bool descendente = t.contains(QStringLiteral(" order by ") + f + OrdemAsc);
    novo += QStringLiteral(" order by ") + f + (descendente ? OrdemDesc : OrdemAsc);
    return novo;
}

void OrdenaGridPorTitulo(plat::ui::grid::DataGrid& grid, int column)
{
    plat::ui::HourglassCursor cursor;
    // A grid over another kind of data set, or a column out of range, is left alone.
    auto* query = dynamic_cast<plat::db::Query*>(grid.dataSet());
    if (!query || column < 0 || column >= grid.columnCount()) return;
    const QString campo = grid.column(column).fieldName;
    const QString antigo = query->sql.text();
    // Copies, not references, as the query's parameters may change with its SQL text. They are put
    // back by name, and a name the new text lacks is skipped.
    struct Guardado { QString nome; plat::db::FieldType tipo; plat::Variant valor; };
    std::vector<Guardado> params;
    for (int i = 0; i < query->params.count(); ++i) {
        const plat::db::Param& p = query->params[i];
        params.push_back({p.name(), p.dataType(), p.value()});
    }
    const auto devolveParametros = [&] {
        for (const Guardado& g : params)
            if (plat::db::Param* p = query->params.find(g.nome)) {
                p->setDataType(g.tipo);
                p->setValue(g.valor);
            }
    };
    query->close();
    query->sql.setText(TextoOrdenado(antigo, campo));
    devolveParametros();
    try {
        query->open();
    } catch (const std::exception&) {
        // After the message the old SQL and its parameter values return and the query is reopened,
        // so the grid shows its former rows. The final abort still stops the caller's flow. An
        // error in this second open goes straight out.
        plat::ui::messageDlg(QStringLiteral("Erro no filtro!"), plat::ui::MsgType::Error, plat::ui::Btn::Ok);
        query->close();
        query->sql.setText(antigo);
        devolveParametros();
        query->open();
        plat::abortSilently();
    }
}

// ---- the dialog ---------------------------------------------------------------------------------

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner, const QString& name)
    : TF_PesquisaBase(owner, name, 560, 400, QStringLiteral("&Pesquisar"))
{
    setBorderStyle(plat::ui::BorderStyle::Sizeable);

    Panel1 = new plat::ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new plat::ui::RadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    // Checked from the start, in line with DefineParametro, which falls back to this mode.
    RadioButton1->setChecked(true);
    RadioButton2 = new plat::ui::RadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new plat::ui::RadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    Word_Search = new plat::ui::Edit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new plat::ui::Button(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    painel->addWidget(Label1);
    painel->addWidget(RadioButton1);
    painel->addWidget(RadioButton2);
    painel->addWidget(RadioButton3);
    painel->addWidget(Word_Search, 1);
    painel->addWidget(B_Pesquisa);
    colocaPainel(Panel1);

    // Enter is handled by the key handler (search in the panel, OK in the grid): a window-wide
    // Enter shortcut would take the key from both.
    PopupMenu2 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Pesquisar2 = PopupMenu2->addItem(QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar\tEnter"));
    PopupMenu2->attachTo(Panel1);

    plat::ui::events(B_Pesquisa).onClick = [this](QWidget*) { B_PesquisaClick(); };
    // This one moves on to the grid after searching, so a second Enter accepts the row; the button
    // and F3 leave the focus where it is.
    Pesquisar2->onClick = [this](plat::ui::MenuItem&) {
        B_PesquisaClick();
        focusControl(DBGrid1->view());
    };
    Pesquisar1->onClick = [this](plat::ui::MenuItem&) { B_PesquisaClick(); };
    DBGrid1->onTitleClick = [this](plat::ui::grid::DataGrid& g, int column) { OrdenaGridPorTitulo(g, column); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
    defineBuscaComEnter(Panel1, Pesquisar2);
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

// For "ana" the value is %ANA%, ANA% or %ANA by mode. The word is always upper-cased, so in a
// case-sensitive comparison the caller's SQL has to upper-case its column as well.
void TF_PesquisaGlobal::DefineParametro()
{
    const QString w = Word_Search->text().trimmed().toUpper();
    QString valor;
    if (RadioButton2->isChecked()) valor = w + u'%';
    else if (RadioButton3->isChecked()) valor = u'%' + w;
    else valor = u'%' + w + u'%';
    plat::db::Param& p = Query->param(QStringLiteral("WordSearch"));
    p.setDataType(plat::db::FieldType::String);
    p.setAsString(valor);
}

void TF_PesquisaGlobal::FormShow()
{
    if (WordSearch && Word_Search->isVisible()) focusControl(Word_Search);
    else if (DBGrid1->view()->isVisible()) focusControl(DBGrid1->view());
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    // Without a word search the SQL need not have the parameter, so it is neither set nor
    // reopened.
    if (!WordSearch) return;
    plat::ui::HourglassCursor cursor;
    Query->close();
    DefineParametro();
    Query->open();
}

plat::Variant TF_PesquisaGlobal::Open()
{
    // What the showing prepares is done before the dialog appears, so that an error of the
    // caller's SQL reaches the caller and no empty dialog is shown.
    Pesquisar1->setEnabled(WordSearch);
    // Each showing starts without a word, while the chosen mode stays from the last one.
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    Query->close();
    // Bound before the open, which would otherwise run without a value for the parameter.
    if (WordSearch) DefineParametro();
    Query->open();

    plat::Variant resultado = plat::Variant::null();
    mostraModal([&] {
        // Runs just for an accepted row: after Cancel Open returns Null, yet Results still holds
        // the row accepted before.
        Results.clear();
        for (int i = 0; i < Query->fieldCount(); ++i) Results.push_back(Query->field(i).value());
        // ResultField counts from 1: in a row of 3 columns, 2 reads Results[1], while 0 or 4 gives
        // Null although Results is filled.
        if (ResultField >= 1 && ResultField <= int(Results.size())) resultado = Results[size_t(ResultField - 1)];
    });
    return resultado;
}

plat::Variant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > int(Results.size())) return plat::Variant::null();
    return Results[size_t(index - 1)];
}

} // namespace C_PesquisaGlobal
