#pragma once
// The attached files of an incoming invoice, read only: the invoice's own, those of its titles
// (directly, through its due-date rows, or paying a livestock settlement that holds it).
#include <QString>
#include "frame/C_Form5.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui::grid { class DataGrid; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada {

class TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(
        QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"));
    ~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() override;

    plat::db::Query* Q_NotaEntradaAnexos;   // parameter SEQUENCIAL_NOTA_ENTRADA
    plat::db::DataSource* DS_NotaEntradaAnexos;
    plat::ui::grid::DataGrid* cxGridAnexos;

    // Opens the current attachment.
    void cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick();
};

extern TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada* F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada;

// The view of the invoice current in the detail's invoice list, or the warning that it has no
// attachments; the view is released in every case.
void B_AnexosNotaEntradaClick(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);
// Binds the button and its enabling on the detail (called by the detail's constructor).
void Instala(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d);

} // namespace U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada
