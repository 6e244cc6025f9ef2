#pragma once
// A listing of a grid's dataset built at run time: the grid's visible columns side by side, each
// with its caption over its values. A column that does not fit turns the page to landscape once;
// one that still does not fit is left out.
#include <QStringList>
#include "frame/U_Relatorio_Default.h"
#include "platform/report/Listing.h"

namespace plat::ui::grid { class DataGrid; }

namespace U_Listagem {

class TF_Listagem : public U_Relatorio_Default::TF_Relatorio_Default {
public:
    explicit TF_Listagem(const QString& name = QStringLiteral("F_Listagem"));

    plat::report::Band* ColumnHeaderBand1;
    plat::report::Band* DetailBand1;

    // Builds the listing from the grid's visible columns, with their own alignments.
    void CriaRelatorio(plat::ui::grid::DataGrid& grid);

    // Fields of the columns placed, and of the columns left out, in the grid's order.
    QStringList ColunasImpressas() const { return impressas_; }
    QStringList ColunasOmitidas() const { return omitidas_; }

protected:
    QStringList impressas_, omitidas_;
};

// The listing's layout on a report page with the default bands: the column header and detail
// bands after the page header, gaps of 10 designer pixels, and the footer's date and page items
// moved right by the width the landscape page gains.
plat::report::ListingLayout LayoutListagem(U_Relatorio_Default::TF_Relatorio_Default& r,
                                           plat::report::Band& cabecalho, plat::report::Band& detalhe);
// Adds the two listing bands and switches the default page's lines off.
void PreparaListagem(U_Relatorio_Default::TF_Relatorio_Default& r, plat::report::Band*& cabecalho,
                     plat::report::Band*& detalhe);
// The column's width in designer pixels (the grid's own when the column declares none).
int LarguraColuna(plat::ui::grid::DataGrid& grid, int column);
// One grid column onto the listing; false when it was left out.
bool AdicionaColuna(plat::report::Report& report, plat::report::ListingLayout& layout, const QString& caption,
                    const QString& field, int larguraPixels, Qt::Alignment titulo, Qt::Alignment valor);

extern TF_Listagem* F_Listagem;

} // namespace U_Listagem
