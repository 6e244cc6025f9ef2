/*
 * Builds a printable column listing from a data grid and opens it in the preview.
 * InstalaImpressorListagem hands the entry grids a callback that turns their origin into a grid
 * kind and calls ImprimeListagem. That function picks the report class: TF_Listagem takes just the
 * grid, while TF_Listagem5 walks the columns and offers each one to U_Listagem with its caption,
 * width and alignment.
 */
#include "frame/U_Listagem5.h"

#include <memory>
#include "frame/C_EntryGrid2.h"
#include "frame/U_Listagem.h"
#include "frame/U_Preview.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Listagem5 {

using namespace plat::report;
namespace grid = plat::ui::grid;
using plat::db::FieldType;

TF_Listagem5* F_Listagem5 = nullptr;

namespace {

bool alinhaADireita(FieldType t, TipoGrid tipo)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::LargeInt: return true;
    // The grid suite's views right-align texts and date-times as well.
    case FieldType::String:
    case FieldType::DateTime: return tipo != TipoGrid::DBGrid;
    default: return false;
    }
}

} // namespace

TF_Listagem5::TF_Listagem5(const QString& name) : TF_Relatorio_Default5(name)
{
    U_Listagem::PreparaListagem(*this, ColumnHeaderBand1, DetailBand1);
}

void TF_Listagem5::CriaRelatorio(grid::DataGrid& g, TipoGrid tipo)
{
    // Emptied before the data set check, so a grid without a data set does not show the columns of
    // an earlier run.
    impressas_.clear();
    omitidas_.clear();
    plat::db::DataSet* ds = g.dataSet();
    setDataSet(ds);
    if (!ds) return;
    ListingLayout layout = U_Listagem::LayoutListagem(*this, *ColumnHeaderBand1, *DetailBand1);
    for (int i = 0; i < g.columnCount(); ++i) {
        const grid::Column& c = g.column(i);
        // Only a banded view drops hidden columns; the other kinds offer them too.
        if (tipo == TipoGrid::BandedTableView && !c.visible) continue;
        plat::db::Field* f = g.model().field(i);
        // The caption falls back to the field's label and, with no field at column i, to the field
        // name.
        const QString caption = !c.caption.isEmpty() ? c.caption : f ? f->label() : c.fieldName;
        const Qt::Alignment a = f && alinhaADireita(f->dataType(), tipo) ? Qt::AlignRight | Qt::AlignVCenter
                                                                          : Qt::AlignLeft | Qt::AlignVCenter;
        // A refused column lands in omitidas_, so the two lists together hold every column
        // offered.
        const bool ok = U_Listagem::AdicionaColuna(Report, layout, caption, c.fieldName,
                                                   U_Listagem::LarguraColuna(g, i), a, a);
        (ok ? impressas_ : omitidas_) << c.fieldName;
    }
}

void ImprimeListagem(grid::DataGrid& g, TipoGrid tipo, bool listagemAntiga, const QString& titulo)
{
    std::unique_ptr<U_Relatorio_Default::TF_Relatorio_Default> relatorio;
    if (listagemAntiga) {
        auto r = std::make_unique<U_Listagem::TF_Listagem>();
        r->CriaRelatorio(g);
        relatorio = std::move(r);
    } else {
        auto r = std::make_unique<TF_Listagem5>();
        r->CriaRelatorio(g, tipo);
        relatorio = std::move(r);
    }
    relatorio->setTitulo(titulo);
    // The report is destroyed when this function returns, so Visualiza must be done with it by
    // then.
    U_Preview::Visualiza(*relatorio);
}

void InstalaImpressorListagem()
{
    C_EntryGrid2::DefineImpressorListagem(
        [](grid::DataGrid& g, C_EntryGrid2::OrigemListagem origem, const QString& titulo) {
            switch (origem) {
            case C_EntryGrid2::OrigemListagem::Grid: ImprimeListagem(g, TipoGrid::DBGrid, true, titulo); break;
            case C_EntryGrid2::OrigemListagem::TableView: ImprimeListagem(g, TipoGrid::TableView, false, titulo); break;
            case C_EntryGrid2::OrigemListagem::BandedView:
                ImprimeListagem(g, TipoGrid::BandedTableView, false, titulo);
                break;
            }
        });
}

} // namespace U_Listagem5
