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

const QString SubSelectInicio = QStringLiteral("SELECT * FROM (");
const QString SubSelectFim = QStringLiteral(")");
const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
const QString OrdemAsc = QStringLiteral(" ASC /* ORDER ASC */");
const QString OrdemDesc = QStringLiteral(" DESC /* ORDER DESC */");
const QString ParametroPalavra = QStringLiteral("PALAVRA_PESQUISA");

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

QString CampoEntreAspas(const QString& campo)
{
    QString c = campo;
    c.replace(u'"', QStringLiteral("\"\""));
    return u'"' + c + u'"';
}

QString LinhaOrderBy(const QString& campo) { return QStringLiteral("ORDER BY ") + CampoEntreAspas(campo); }

int SubstituiClausulaWhere(plat::db::Query& query, const QString& campo, const QString& operador,
                           ModoCaixa caixa, const QString& palavra)
{
    const QString w = palavra.trimmed();
    QString valor, coluna;
    switch (caixa) {
    case ModoCaixa::Maiusculas:
        valor = w.toUpper();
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
        if (!simples.contains(operador))
            throw std::runtime_error(("Operador de pesquisa desconhecido: " + operador).toStdString());
        comparacao = operador;
    }

    plat::db::SqlLines& sql = query.sql;
    sql.beginUpdate();
    const int iw = sql.lastIndexOf(MarcadorWhere);
    const int io = sql.lastIndexOf(MarcadorOrderBy);
    int inicio = sql.count();
    int fim = sql.count();
    if (iw >= 0 && io >= 0) {
        inicio = std::min(iw, io);
        fim = std::max(iw, io);
    } else if (iw >= 0) {
        inicio = iw;             // no ordering marker: the old condition runs to the end
    } else if (io >= 0) {
        inicio = fim = io;
    }
    for (int i = fim - 1; i >= inicio; --i) sql.removeAt(i);
    sql.insert(inicio, MarcadorWhere);
    sql.insert(inicio + 1, QStringLiteral("WHERE ") + coluna + u' ' + comparacao + QStringLiteral(" :") + ParametroPalavra);
    sql.endUpdate();

    plat::db::Param& p = query.param(ParametroPalavra);
    p.setDataType(plat::db::FieldType::String);
    p.setAsString(valor);
    return inicio + 1;
}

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
    int w = baixo.indexOf(QLatin1String("where"));
    const int o = baixo.indexOf(QLatin1String("order by"));
    if (w >= 0 && o >= 0 && w > o) w = -1;   // a "where" after the ordering is not the main clause
    QString cabeca, condicao, ordem;
    if (w >= 0 && o >= 0) {
        cabeca = t.left(w);
        condicao = t.mid(w + 5, o - w - 5);
        ordem = semQuebraFinal(t.mid(o + 9));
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
    const QString asc = QStringLiteral(" order by ") + f + OrdemAsc;
    // Already ordered by the bare field (ascending): the click turns it round instead of dropping
    // the ordering.
    const bool descendente = t.contains(asc) || ordem.trimmed() == f;
    novo += QStringLiteral(" order by ") + f + (descendente ? OrdemDesc : OrdemAsc);
    return novo;
}

void OrdenaGridPorTitulo(plat::ui::grid::DataGrid& grid, int column)
{
    plat::ui::HourglassCursor cursor;
    auto* query = dynamic_cast<plat::db::Query*>(grid.dataSet());
    if (!query || column < 0 || column >= grid.columnCount()) return;
    const QString campo = grid.column(column).fieldName;
    const QString antigo = query->sql.text();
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
        plat::ui::messageDlg(QStringLiteral("Erro no filtro!"), plat::ui::MsgType::Error, plat::ui::Btn::Ok);
        query->close();
        query->sql.setText(antigo);
        devolveParametros();
        query->open();
        plat::abortSilently();
    }
}

// ---- the dialog ---------------------------------------------------------------------------------

QVBoxLayout* IniciaDialogoPesquisa(plat::ui::Form& form, const QString& name, int largura, int altura)
{
    form.setObjectName(name);
    form.setCaption(QStringLiteral("Pesquisa "));
    form.setPosition(plat::ui::FormPosition::ScreenCenter);
    form.resize(largura, altura);
    form.keyPreview = true;

    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

plat::ui::ToolBar* MontaBarraPesquisa(plat::ui::Form& form, QVBoxLayout& layout, plat::ui::ToolButton*& ok,
                                      plat::ui::ToolButton*& cancela, plat::ui::ToolButton*& tabela)
{
    auto* barra = new plat::ui::ToolBar(&form);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    ok = barra->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    cancela = barra->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    tabela = barra->addButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    tabela->setVisible(false);
    layout.addWidget(barra);
    return barra;
}

GradePesquisa MontaGradePesquisa(plat::ui::Form& form, QVBoxLayout& layout)
{
    GradePesquisa g;
    g.Query = new plat::db::Query(&form);
    g.Query->setObjectName(QStringLiteral("Query"));
    g.Query->databaseName = QStringLiteral("Data_Base");
    g.DataSource1 = new plat::db::DataSource(&form);
    g.DataSource1->setObjectName(QStringLiteral("DataSource1"));
    g.DataSource1->setDataSet(g.Query);

    g.DBGrid1 = new plat::ui::grid::DataGrid(&form);
    g.DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    g.DBGrid1->setReadOnly(true);
    g.DBGrid1->allowInsert = false;
    g.DBGrid1->allowDelete = false;
    g.DBGrid1->setDataSource(g.DataSource1);
    layout.addWidget(g.DBGrid1, 1);

    g.PopupMenu1 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu1"), &form);
    g.Pesquisar1 = g.PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), QStringLiteral("F3"));
    g.OK1 = g.PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK\tEnter"));
    g.Cancela1 = g.PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"));
    g.PopupMenu1->attachTo(g.DBGrid1->view());
    return g;
}

void EnterNaPesquisa(int& key, plat::ui::grid::DataGrid& grid, plat::ui::Panel& painel, plat::ui::ToolButton& ok,
                     plat::ui::MenuItem& pesquisar)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    QWidget* f = QApplication::focusWidget();
    if (!f) return;
    if (f == &grid || grid.isAncestorOf(f)) {
        key = 0;
        ok.click();
    } else if (painel.isVisible() && (f == &painel || painel.isAncestorOf(f))) {
        key = 0;
        pesquisar.click();
    }
}

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* owner, const QString& name) : plat::ui::Form(owner, name)
{
    setBorderStyle(plat::ui::BorderStyle::Sizeable);
    QVBoxLayout* layout = IniciaDialogoPesquisa(*this, name, 560, 400);

    ToolBar1 = MontaBarraPesquisa(*this, *layout, B_OK, B_Cancela, B_Tabela);

    Panel1 = new plat::ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(6, 4, 6, 4);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new plat::ui::RadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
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
    layout->addWidget(Panel1);

    // Enter is handled by the key handler (search in the panel, OK in the grid): a window-wide
    // Enter shortcut would take the key from both.
    PopupMenu2 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Pesquisar2 = PopupMenu2->addItem(QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar\tEnter"));
    PopupMenu2->attachTo(Panel1);

    const GradePesquisa grade = MontaGradePesquisa(*this, *layout);
    Query = grade.Query;
    DataSource1 = grade.DataSource1;
    DBGrid1 = grade.DBGrid1;
    PopupMenu1 = grade.PopupMenu1;
    Pesquisar1 = grade.Pesquisar1;
    OK1 = grade.OK1;
    Cancela1 = grade.Cancela1;

    plat::ui::events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    plat::ui::events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
    plat::ui::events(B_Pesquisa).onClick = [this](QWidget*) { B_PesquisaClick(); };
    Pesquisar2->onClick = [this](plat::ui::MenuItem&) {
        B_PesquisaClick();
        focusControl(DBGrid1->view());
    };
    Pesquisar1->onClick = [this](plat::ui::MenuItem&) { B_PesquisaClick(); };
    OK1->onClick = [this](plat::ui::MenuItem&) { B_OK->click(); };
    Cancela1->onClick = [this](plat::ui::MenuItem&) { B_Cancela->click(); };
    DBGrid1->onDoubleClick = [this](plat::ui::grid::DataGrid&) { B_OK->click(); };
    DBGrid1->onTitleClick = [this](plat::ui::grid::DataGrid& g, int column) { OrdenaGridPorTitulo(g, column); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
    onKeyDown = [this](plat::ui::Form&, int& key, Qt::KeyboardModifiers) { keyDown(key); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

void TF_PesquisaGlobal::keyDown(int& key) { EnterNaPesquisa(key, *DBGrid1, *Panel1, *B_OK, *Pesquisar2); }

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
    if (!WordSearch) return;
    plat::ui::HourglassCursor cursor;
    Query->close();
    DefineParametro();
    Query->open();
}

void TF_PesquisaGlobal::B_OKClick() { setModalResult(plat::ui::Result::Ok); }
void TF_PesquisaGlobal::B_CancelaClick() { setModalResult(plat::ui::Result::Cancel); }

plat::Variant TF_PesquisaGlobal::Open()
{
    // What the showing prepares is done before the dialog appears, so that an error of the
    // caller's SQL reaches the caller and no empty dialog is shown.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    Query->close();
    if (WordSearch) DefineParametro();
    Query->open();

    plat::Variant resultado = plat::Variant::null();
    try {
        const int r = showModal();
        if (r == plat::ui::Result::Ok && Query->active() && !Query->isEmpty()) {
            Results.clear();
            for (int i = 0; i < Query->fieldCount(); ++i) Results.push_back(Query->field(i).value());
            if (ResultField >= 1 && ResultField <= int(Results.size())) resultado = Results[size_t(ResultField - 1)];
        }
    } catch (...) {
        Query->close();
        throw;
    }
    Query->close();
    return resultado;
}

plat::Variant TF_PesquisaGlobal::GetResults(int index) const
{
    if (index < 1 || index > int(Results.size())) return plat::Variant::null();
    return Results[size_t(index - 1)];
}

} // namespace C_PesquisaGlobal
