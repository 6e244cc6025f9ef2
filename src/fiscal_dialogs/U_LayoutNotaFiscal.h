#pragma once
// The invoice print layouts: the list of the report layouts kept in the database for invoices
// printed on pre-printed forms, with the editor that names and designs them, and the printer
// operations that define a custom paper form and make the application's printer use it.
#include <QPointer>
#include <QString>
#include "frame/C_EntryGrid5.h"

namespace plat::ui::grid { class DataGrid; }
namespace U_LayoutNotaFiscalDetalhe { class TF_LayoutNotaFiscalDetalhe; }

namespace U_LayoutNotaFiscal {

class TF_LayoutNotaFiscal : public C_EntryGrid5::TF_EntryGrid5 {
public:
    explicit TF_LayoutNotaFiscal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_LayoutNotaFiscal"));
    ~TF_LayoutNotaFiscal() override;

    plat::ui::grid::DataGrid* cxGrid1;
    QPointer<U_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe> F_LayoutNotaFiscalDetalhe;

    // Replaces the printer's paper form of that name by one of ax by ay centimetres and makes
    // the application's printer use it: nothing without a printer, a device mode or an open
    // printer; raises the spooler's message when the forms cannot be read or the form added.
    void SetCustomForm(const QString& FormName, int ax, int ay);
    // Makes the form the current printer's default form (nothing in the system calls it).
    void SetFormToPrinter(const QString& FormName);

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void MainTableAfterInsert();
    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();
};

extern TF_LayoutNotaFiscal* F_LayoutNotaFiscal;

// The screen by name and the custom-form routine the manager screens call.
void registrar();

} // namespace U_LayoutNotaFiscal
