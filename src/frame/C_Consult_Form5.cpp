/*
 * Adds the consultation buttons to a single-purpose screen and reorders the SQL behind a grid when
 * a column title is clicked. CliqueTitulo gets the query and field from ConsultaDoTitulo, lets
 * OrdenaPorCampo rewrite a copy of the SQL lines, then stores them and opens the query. Nothing is
 * remembered between clicks except the marker lines in the SQL itself.
 */
#include "frame/C_Consult_Form5.h"

#include <stdexcept>
#include <QStringList>
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_Consult_Form5 {

using namespace plat::ui;

namespace {
const QString kOrderBy = QStringLiteral("/* Clausula ORDER BY */");
const QString kWhere = QStringLiteral("/* Clausula WHERE */");
} // namespace

// A cancelled choice leaves printerName with the printer picked before.
bool TPrintDialog::execute()
{
    const QString p = choosePrinter(title);
    if (p.isEmpty()) return false;
    printerName = p;
    return true;
}

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    using C_Global_Form::EstiloBarra;
    B_Sair->setHint(QStringLiteral("Fechar a janela"));
    B_Localiza = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("B_Localiza"),
                                              QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"));
    b_detalhe = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("b_detalhe"),
                                             QStringLiteral("&Detalhes"),
                                             QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("b_imprime"),
                                             QStringLiteral("&Imprime"), QStringLiteral("Imprimir os dados da consulta"));
    b_grafico = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Novo, QStringLiteral("b_grafico"),
                                             QString::fromUtf8("&Gráfico"), QString::fromUtf8("Exibir o gráfico da consulta"));
    b_grafico->hide();
    ToolButton1 = C_Global_Form::AdicionaDivisor(*ToolBar1);
    // B_Sair already exists before the buttons above are added, so it has to be moved behind them
    // and the divider.
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);

    events(B_Localiza).onClick = [this](QWidget*) { B_LocalizaClick(); };
}

void TF_Consult_Form5::B_LocalizaClick() { setActiveControl(nullptr); }

// With two lines of SQL and no marker, a click on NOME appends three lines, the last being ORDER
// BY "NOME". A later click on DATA finds the marker at index 3, cuts from there and appends the
// marker with ORDER BY "DATA".
void OrdenaPorCampo(QStringList& linhas, const QString& campo)
{
    int bloco = -1;
    for (int i = int(linhas.size()) - 1; i >= 0 && bloco < 0; --i)
        if (linhas[i].contains(kOrderBy)) bloco = i;
    if (bloco >= 0) linhas.erase(linhas.begin() + bloco, linhas.end());
    else linhas << kWhere;
    QString nome = campo;
    // A quote inside the name is doubled so that it cannot end the quoted identifier: a"b becomes
    // "a""b".
    nome.replace(u'"', QStringLiteral("\"\""));
    linhas << kOrderBy << QStringLiteral("ORDER BY \"") + nome + u'"';
}

plat::db::Query* ConsultaDoTitulo(grid::DataGrid& grid, int column, QString& campo)
{
    if (column < 0 || column >= grid.columnCount()) return nullptr;
    campo = grid.column(column).fieldName;
    // The cast gives null both for a grid without a dataset and for a dataset of another type, so
    // both throw.
    auto* query = dynamic_cast<plat::db::Query*>(grid.dataSet());
    if (!query) throw std::runtime_error("O grid não está ligado a uma consulta.");
    return campo.isEmpty() ? nullptr : query;
}

void TF_Consult_Form5::CliqueTitulo(grid::DataGrid& grid, int column)
{
    HourglassCursor ampulheta;
    QString campo;
    plat::db::Query* query = ConsultaDoTitulo(grid, column, campo);
    if (!query) return;
    QStringList linhas = query->sql.lines();
    OrdenaPorCampo(linhas, campo);
    query->sql.assign(linhas);
    query->open();
}

} // namespace C_Consult_Form5
