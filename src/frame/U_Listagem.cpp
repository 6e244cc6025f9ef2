/*
 * Turns a grid's visible columns into a banded report. The TF_Listagem constructor adds the header
 * and detail bands through PreparaListagem; CriaRelatorio then builds one ListingLayout around
 * them and passes that same layout to AdicionaColuna for column after column, in the grid's order.
 * The result of each call decides whether the field is listed as printed or as left out.
 */
#include "frame/U_Listagem.h"

#include <QHeaderView>
#include <QTableView>
#include "platform/ui/grid/DataGrid.h"

namespace U_Listagem {

using namespace plat::report;
namespace grid = plat::ui::grid;

TF_Listagem* F_Listagem = nullptr;

namespace {

Qt::Alignment alinhamento(plat::db::Alignment a)
{
    switch (a) {
    case plat::db::Alignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case plat::db::Alignment::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case plat::db::Alignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

void PreparaListagem(U_Relatorio_Default::TF_Relatorio_Default& r, Band*& cabecalho, Band*& detalhe)
{
    r.LinhaCabecalho->visible = false;
    r.LinhaRodape->visible = false;
    cabecalho = &r.Report.addBand(BandKind::ColumnHeader, 6, QStringLiteral("ColumnHeaderBand1"));
    cabecalho->background = QColor(192, 192, 192);   // silver
    detalhe = &r.Report.addBand(BandKind::Detail, 5, QStringLiteral("DetailBand1"));
}

ListingLayout LayoutListagem(U_Relatorio_Default::TF_Relatorio_Default& r, Band& cabecalho, Band& detalhe)
{
    ListingLayout l;
    l.header = &cabecalho;
    l.detail = &detalhe;
    l.gap = U_Relatorio_Default::PixelsParaMm(10);
    l.first = U_Relatorio_Default::PixelsParaMm(1);
    // retrato is fixed when the layout is built, so LayoutListagem has to run before the page
    // turns. If the band width grows from 190 to 277, the four items move right by 87. r is held
    // by reference and must outlive the layout.
    l.onLandscape = [&r, retrato = r.Report.bandWidth()](Report& report) {
        // The date and page items keep their distance from the right edge.
        const double ganho = report.bandWidth() - retrato;
        for (Printable* p : {r.QRLabel5, r.QRSysData1, r.QRLabel6, r.QRSysData2}) p->rect.translate(ganho, 0);
    };
    return l;
}

int LarguraColuna(grid::DataGrid& g, int column)
{
    const grid::Column& c = g.column(column);
    if (c.width > 0) return c.width;
    if (g.view() && g.view()->columnWidth(column) > 0) return g.view()->columnWidth(column);
    // Reached when neither the column nor the view gives a positive width. A displayWidth of 10
    // characters yields 10 * 7 + 8 = 78 pixels; without a usable field the result is 64.
    if (plat::db::Field* f = g.model().field(column); f && f->displayWidth > 0) return f->displayWidth * 7 + 8;
    return 64;
}

bool AdicionaColuna(Report& report, ListingLayout& layout, const QString& caption, const QString& field,
                    int larguraPixels, Qt::Alignment titulo, Qt::Alignment valor)
{
    ListingColumn c;
    c.caption = caption;
    c.field = field;
    c.width = U_Relatorio_Default::PixelsParaMm(larguraPixels);
    c.captionAlignment = titulo;
    c.valueAlignment = valor;
    return addListingColumn(report, layout, c);
}

TF_Listagem::TF_Listagem(const QString& name) : TF_Relatorio_Default(name)
{
    PreparaListagem(*this, ColumnHeaderBand1, DetailBand1);
}

void TF_Listagem::CriaRelatorio(grid::DataGrid& g)
{
    // Always this instance's report: the caller need not go through the global first.
    impressas_.clear();
    omitidas_.clear();
    plat::db::DataSet* ds = g.dataSet();
    setDataSet(ds);
    // With no dataset the listing ends here, with both field lists already emptied and the
    // report's dataset set to null.
    if (!ds) return;
    ListingLayout layout = LayoutListagem(*this, *ColumnHeaderBand1, *DetailBand1);
    for (int i = 0; i < g.columnCount(); ++i) {
        const grid::Column& c = g.column(i);
        if (!c.visible) continue;
        plat::db::Field* f = g.model().field(i);
        const QString caption = !c.caption.isEmpty() ? c.caption : f ? f->label() : c.fieldName;
        const Qt::Alignment valor = alinhamento(c.alignment ? *c.alignment : f ? f->alignment : plat::db::Alignment::Left);
        // The caption does not follow the values: a right-aligned column without its own
        // headerAlignment gets a left-aligned caption.
        const Qt::Alignment titulo = alinhamento(c.headerAlignment ? *c.headerAlignment : plat::db::Alignment::Left);
        const bool ok = AdicionaColuna(Report, layout, caption, c.fieldName, LarguraColuna(g, i), titulo, valor);
        (ok ? impressas_ : omitidas_) << c.fieldName;
    }
}

} // namespace U_Listagem
