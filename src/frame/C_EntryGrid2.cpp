/*
 * Runs a list screen whose queries are filtered and ordered by rewriting their SQL text. FormShow
 * captures the starting SQL, reads the permissions and opens MainTable, so it has to run before
 * any filtering or refresh. Filters start again from the captured text through a replaceable
 * executor and keep their criterion and ordering in fields for the next one, whereas a title click
 * edits the query's current text.
 */
#include "frame/C_EntryGrid2.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <QApplication>
#include <QRegularExpression>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_EntryGrid2 {

using namespace plat::ui;

namespace {

// These comments are written into the SQL and searched for later, so writer and search must share
// the exact text.
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");
const QString kAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString kDesc = QStringLiteral(" DESC /* ORDER DESC */");

ResultadoFiltro filtroPadrao(plat::db::Query& query, const PedidoFiltro& pedido)
{
    std::unique_ptr<C_FiltroGlobal::TF_FiltroGlobal> f(
        createForm<C_FiltroGlobal::TF_FiltroGlobal>(nullptr, QStringLiteral("F_FiltroGlobal")));
    f->SQL_MAINTABLE = pedido.sqlInicial;
    f->SetCriterio(pedido.criterio);
    f->CONDICAO_EXTRA = pedido.condicaoExtra;
    f->SetOrdenacao(pedido.ordenacao);
    ResultadoFiltro r;
    r.sql = f->Filtro(query, pedido.oculto);
    r.parametros = f->ParametersValues;
    r.criterio = f->Criterio();
    r.ordenacao = f->Ordenacao();
    r.condicaoExtra = f->CONDICAO_EXTRA;
    return r;
}

ExecutorFiltro& executorFiltro()
{
    static ExecutorFiltro e = filtroPadrao;
    return e;
}

plat::db::Query* queryDaColuna(grid::DataGrid& grid, int column, QString& campo)
{
    // A click outside the columns or on a column without a field gives null, which callers ignore;
    // a grid over something other than a Query throws.
    if (column < 0 || column >= grid.columnCount()) return nullptr;
    campo = grid.column(column).fieldName;
    if (campo.isEmpty()) return nullptr;
    auto* query = dynamic_cast<plat::db::Query*>(grid.dataSet());
    if (!query) throw std::runtime_error("O grid não está ligado a uma consulta.");
    return query;
}

// Replaces the ordering block (or wraps the SQL as a sub-select when it has none) and reopens
// with the same parameter values.
void reordena(plat::db::Query& query, const QString& campoQuoted, const QString& direcao)
{
    const QString t = query.sql.text();
    const int marca = t.indexOf(kOrderBy);
    // On the first click SELECT * FROM T becomes, line breaks aside, SELECT * FROM (SELECT * FROM
    // T) X, followed by the marker and the new ORDER BY. The next click cuts the text at the
    // marker, so the wrap is not repeated.
    QString base = marca >= 0 ? t.left(marca) : QStringLiteral("SELECT * FROM (") + t + QStringLiteral(") X");
    while (base.endsWith(u'\n')) base.chop(1);
    query.close();
    query.sql.beginUpdate();
    query.sql.setText(base);
    query.sql.add(kOrderBy);
    query.sql.add(QStringLiteral("ORDER BY ") + campoQuoted + direcao);
    query.sql.endUpdate();
    query.open();
}

} // namespace

ExecutorFiltro DefineExecutorFiltro(ExecutorFiltro executor)
{
    ExecutorFiltro anterior = std::move(executorFiltro());
    // An empty executor brings back the default, so filtra can call the stored function without
    // testing it.
    executorFiltro() = executor ? std::move(executor) : ExecutorFiltro(filtroPadrao);
    return anterior;
}

QString CampoEntreAspas(const QString& campo)
{
    QString nome = campo;
    nome.replace(u'"', QStringLiteral("\"\""));
    return u'"' + nome + u'"';
}

TF_EntryGrid2::TF_EntryGrid2(QWidget* owner, const QString& name)
    : TF_EntryGrid(owner, name, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("Fechar a tela"))
{
    Panel_ToolBar = barra();
    B_Print->setEnabled(false);
    PopupMenu1->addSeparator();
    Permisses1 = PopupMenu1->addItem(QStringLiteral("Permisses1"), QString::fromUtf8("Permissões"));
    keyPreview = true;

    events(B_Filtro).onClick = [this](QWidget*) { B_FiltroClick(); };
    events(B_Print).onClick = [this](QWidget*) { B_PrintClick(); };
    onShow = [this](Form&) { FormShow(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

TF_EntryGrid2::~TF_EntryGrid2() { FormDestroy(); }

void TF_EntryGrid2::FormShow()
{
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    // Whatever text the query holds at this moment becomes the base for filters and refreshes, so
    // its SQL must be set by now.
    if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->sql.text();
    QApplication::processEvents();
    lePermissoes();
    B_Novo->setEnabled(!NO_Insert);
    // Without update rights the editor still opens, read-only.
    B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    B_Exclui->setEnabled(!NO_Delete);
    // The items copy the buttons' state, so this has to follow the permission checks.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    if (MainTable) MainTable->open();
}

void TF_EntryGrid2::FormDestroy()
{
    if (MainTable) MainTable->close();
}

void TF_EntryGrid2::FormKeyPress(QChar& key)
{
    // Enter moves to the next control wherever the focus is, grids included.
    static const C_Global_Form::RegrasEnter regras{C_Global_Form::AcaoEnter::ProximoControle,
                                                   C_Global_Form::AcaoEnter::ProximoControle,
                                                   C_Global_Form::AcaoEnter::ProximoControle,
                                                   C_Global_Form::AcaoEnter::ProximoControle,
                                                   C_Global_Form::AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_EntryGrid2::filtra(const PedidoFiltro& pedido, bool guardaCondicao)
{
    if (!MainTableFiltro) return;
    const QString anterior = MainTableFiltro->sql.text();
    const ResultadoFiltro r = executorFiltro()(*MainTableFiltro, pedido);
    // The same SQL (also what a cancelled builder gives back) changes nothing.
    if (r.sql.trimmed().compare(anterior.trimmed(), Qt::CaseInsensitive) == 0) return;
    // Stored after the comparison above, so a cancelled dialog leaves the last criterion and
    // ordering in place.
    ULTIMO_CRITERIO_Filtro = r.criterio;
    ULTIMO_ORDER_BY_Filtro = r.ordenacao;
    if (guardaCondicao) ULTIMA_CONDICAO_EXTRA = r.condicaoExtra;
    HourglassCursor ampulheta;
    MainTableFiltro->close();
    QString uma = r.sql;
    uma.replace(u'\n', u' ');
    MainTableFiltro->sql.setText(uma);
    for (const C_FiltroGlobal::ParametroFiltro& p : r.parametros) {
        if (plat::db::Param* q = MainTableFiltro->params.find(p.nome)) {
            q->setDataType(p.tipo);
            q->setValue(p.valor);
        }
    }
    MainTableFiltro->open();
}

void TF_EntryGrid2::B_FiltroClick()
{
    // The last argument keeps ULTIMA_CONDICAO_EXTRA as AplicaFiltro left it, while the condition
    // itself still goes into the request.
    filtra({SQL_INICIAL_Filtro, ULTIMO_CRITERIO_Filtro, ULTIMA_CONDICAO_EXTRA, ULTIMO_ORDER_BY_Filtro, false}, false);
}

void TF_EntryGrid2::AplicaFiltro(const QString& condicao)
{
    filtra({SQL_INICIAL_Filtro, ULTIMO_CRITERIO_Filtro, condicao, ULTIMO_ORDER_BY_Filtro, true}, true);
}

void TF_EntryGrid2::OnCliqueTitulo(grid::DataGrid& grid, int column)
{
    HourglassCursor ampulheta;
    QString campo;
    plat::db::Query* query = queryDaColuna(grid, column, campo);
    if (!query) return;
    const QString f = CampoEntreAspas(campo);
    const QString t = query->sql.text();
    // The first click on NOME finds no ascending block for it and writes ASC; the second finds
    // that exact text and writes DESC; the third is back to ASC. Another column starts at ASC.
    const QString direcao = t.contains(QStringLiteral("ORDER BY ") + f + kAsc) ? kDesc : kAsc;
    reordena(*query, f, direcao);
    // Just the quoted field is remembered, without direction, and only when the grid shows the
    // query that filters act on.
    if (query == MainTableFiltro) ULTIMO_ORDER_BY_Filtro = f;
}

void OrdenaConsultaPorColuna(grid::DataGrid& grid, int column)
{
    HourglassCursor ampulheta;
    QString campo;
    plat::db::Query* query = queryDaColuna(grid, column, campo);
    if (!query) return;
    // With no direction text SQL sorts ascending by default, and a later OnCliqueTitulo on the
    // column finds no ASC marker and starts at ASC.
    reordena(*query, CampoEntreAspas(campo), QString());
}

void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica)
{
    if (!MainTable) return;
    // The key column is the calling code's name; it must be a plain identifier.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (!ident.match(pChaveUnica).hasMatch())
        throw std::invalid_argument(("Nome de coluna inválido: " + pChaveUnica).toStdString());
    plat::db::Query q;
    // Wrapping the captured SQL finds the row even if the current filter would leave it out.
    q.sql.add(QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" )"));
    q.sql.add(QStringLiteral(" WHERE ") + pChaveUnica + QStringLiteral(" = :pChaveUnica"));
    // The key parameter takes its type and value from the current record; the others are copied by
    // position. With two parameters in the captured SQL, indexes 0 and 1 come from MainTable's 0
    // and 1, and index 2 is the key.
    for (int i = 0; i < q.paramCount(); ++i) {
        plat::db::Param& p = q.params[i];
        if (p.name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            const plat::db::Field& k = MainTable->field(pChaveUnica);
            p.setDataType(k.dataType());
            p.setValue(k.value());
        } else if (i < MainTable->paramCount()) {
            p.setDataType(MainTable->params[i].dataType());
            p.setValue(MainTable->params[i].value());
        }
    }
    q.open();
    // A row that is no longer found leaves the displayed record as it was.
    if (q.isEmpty()) return;
    plat::db::UpdateSql* upd = MainTable->updateObject();
    const QStringList guardado = upd ? upd->modifySql.lines() : QStringList();
    // Puts the real update statement back on leaving the method, also when an exception is thrown.
    // It refers to guardado, which is declared earlier and so outlives it.
    struct Restaura {
        plat::db::UpdateSql* upd;
        const QStringList& linhas;
        ~Restaura() { if (upd) upd->modifySql.assign(linhas); }
    } restaura{upd, guardado};
    // The edit goes through the cache without a database write.
    if (upd) upd->modifySql.setText(QStringLiteral("/* atualiza somente o registro em memoria */"));
    MainTable->edit();
    const int n = std::min(q.fieldCount(), MainTable->fieldCount());
    // Fields are paired by position, so both queries need the same column order; with 12 against
    // 10 fields, indexes 0 to 9 are copied.
    for (int i = 0; i < n; ++i) MainTable->field(i).setValue(q.field(i).value());
    MainTable->post();
    // Must run while modifySql still holds the bare comment, that is, before restaura goes out of
    // scope.
    if (upd) MainTable->applyUpdates();
    MainTable->commitUpdates();
}

void TF_EntryGrid2::B_PrintClick() { imprimeListagem(QStringLiteral("Listagem ") + caption(), false); }

} // namespace C_EntryGrid2
