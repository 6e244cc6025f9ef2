#pragma once
// The newer listing: every column of a data-aware grid or a table view (a banded view: the
// visible ones), numbers right-aligned; printed also without rows.
#include <QStringList>
#include "frame/U_Relatorio_Default5.h"

namespace plat::ui::grid { class DataGrid; }

namespace U_Listagem5 {

// What kind of grid the listing is built from; the kinds align and choose their columns apart.
enum class TipoGrid { DBGrid, TableView, BandedTableView };

class TF_Listagem5 : public U_Relatorio_Default5::TF_Relatorio_Default5 {
public:
    explicit TF_Listagem5(const QString& name = QStringLiteral("F_Listagem5"));

    plat::report::Band* ColumnHeaderBand1;
    plat::report::Band* DetailBand1;

    void CriaRelatorio(plat::ui::grid::DataGrid& grid, TipoGrid tipo = TipoGrid::DBGrid);

    QStringList ColunasImpressas() const { return impressas_; }
    QStringList ColunasOmitidas() const { return omitidas_; }

private:
    QStringList impressas_, omitidas_;
};

extern TF_Listagem5* F_Listagem5;

// Builds a grid's listing with a title and opens it in the preview; the list screens' listing
// print (a data-aware grid of the older lists goes through TF_Listagem, the rest through
// TF_Listagem5).
void ImprimeListagem(plat::ui::grid::DataGrid& grid, TipoGrid tipo, bool listagemAntiga, const QString& titulo);
// Installs ImprimeListagem as the list bases' listing printer.
void InstalaImpressorListagem();

} // namespace U_Listagem5
