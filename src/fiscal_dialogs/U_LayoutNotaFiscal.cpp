/*
 * Lists the stored invoice print layouts, passes new, change and delete requests to an editor, and
 * defines paper forms on the printer. The list creates the editor in FormCreate and links it back
 * through Lista; both work on the current row of MainTable, so in the click handlers the inherited
 * step runs first and the editor receives the table afterwards. The paper-form methods use only
 * the spooler and the application's printer, not the table, which lets registrar run one of them
 * on a short-lived instance of the screen.
 */
#include "fiscal_dialogs/U_LayoutNotaFiscal.h"

#include <stdexcept>
#include <QVBoxLayout>
#include "fiscal_dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/PaperForms.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_LayoutNotaFiscal {

using namespace plat::ui;
namespace rep = plat::report;

TF_LayoutNotaFiscal* F_LayoutNotaFiscal = nullptr;

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

} // namespace

TF_LayoutNotaFiscal::TF_LayoutNotaFiscal(QWidget* owner, const QString& name) : TF_EntryGrid5(owner, name)
{
    setCaption(QStringLiteral("Layout Nota Fiscal"));
    MainTable->sql.assign({QStringLiteral("SELECT /*PRG# 6830*/ l.*"), QStringLiteral("  FROM kalvo_fis.layout_nota_fiscal l")});
    // The layout itself is written by the editor's designer only.
    UPD_MainTable->modifySql.assign({QStringLiteral("UPDATE KALVO_FIS.LAYOUT_NOTA_FISCAL SET DESCRICAO = :DESCRICAO"),
                                     QStringLiteral(" WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    // A new row is inserted without a LAYOUT; the editor's LoadReport treats a null there as an
    // empty template.
    UPD_MainTable->insertSql.assign({QStringLiteral("INSERT INTO KALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO)"),
                                     QStringLiteral(" VALUES (:ID_LAYOUT_NOTA_FISCAL, :DESCRICAO)")});
    UPD_MainTable->deleteSql.assign({QStringLiteral("DELETE FROM KALVO_FIS.LAYOUT_NOTA_FISCAL"),
                                     QStringLiteral(" WHERE ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    MainTable->afterInsert = [this](plat::db::DataSet&) { MainTableAfterInsert(); };

    cxGrid1 = new grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(DS_MainTable);
    static const C_EntryGrid::ColunaGrade colunas[] = {{.caption = "Código", .campo = "ID_LAYOUT_NOTA_FISCAL", .largura = 80},
                                                       {.caption = "Descrição", .campo = "DESCRICAO", .largura = 360}};
    C_EntryGrid::DeclaraColunas(*cxGrid1, colunas);
    for (int i = 0; i < cxGrid1->columnCount(); ++i) cxGrid1->column(i).headerAlignment = plat::db::Alignment::Center;
    // Rows are changed through the editor, so typing, inserting and deleting directly in the grid
    // are all switched off.
    cxGrid1->setReadOnly(true);
    cxGrid1->allowInsert = false;
    cxGrid1->allowDelete = false;
    cxGridTV = cxGrid1;
    C_Global_Form::LayoutTela(*this)->addWidget(cxGrid1, 1);

    // Locate and print are not offered on this list.
    B_Localiza->setVisible(false);
    B_Print->setVisible(false);
    Imprime1->setVisible(false);

    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Altera).onClick = [this](QWidget*) { B_AlteraClick(); };
    events(B_Exclui).onClick = [this](QWidget*) { B_ExcluiClick(); };
    events(cxGrid1).onDblClick = [this](QWidget*) { B_AlteraClick(); };
    onShow = [this](Form&) { FormShow(); };
    onCreate = [this](Form&) { FormCreate(); };
    resize(560, 420);
}

TF_LayoutNotaFiscal::~TF_LayoutNotaFiscal()
{
    // The handler captures this, so it is removed before the teardown; an insert event arriving
    // later would call into a half-destroyed screen.
    MainTable->afterInsert = {};
    FormDestroy();
}

void TF_LayoutNotaFiscal::FormCreate()
{
    TF_EntryGrid::FormCreate();
    F_LayoutNotaFiscalDetalhe = createForm(U_LayoutNotaFiscalDetalhe::F_LayoutNotaFiscalDetalhe, this);
    // The editor binds its controls to the list's row when shown and reads the description through
    // this pointer; while it is null, its open button does nothing.
    F_LayoutNotaFiscalDetalhe->Lista = this;
}

void TF_LayoutNotaFiscal::FormShow()
{
    TF_EntryGrid5::FormShow();
    // Closing first makes the open run the query again, so each show lists the rows as they are
    // now in the database.
    MainTable->close();
    MainTable->open();
}

void TF_LayoutNotaFiscal::FormDestroy()
{
    TF_EntryGrid5::FormDestroy();
    // The QPointer turns null once the editor is destroyed, whoever destroys it, so a second pass
    // through here deletes nothing.
    if (F_LayoutNotaFiscalDetalhe) delete F_LayoutNotaFiscalDetalhe.data();
}

void TF_LayoutNotaFiscal::MainTableAfterInsert()
{
    // The key is drawn from the sequence as soon as the row is inserted, so the editor can show
    // the code before the row is saved.
    MainTable->field(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIS.SQ_LAYOUT_NOTA_FISCAL")));
}

void TF_LayoutNotaFiscal::B_NovoClick()
{
    TF_EntryGrid5::B_NovoClick();
    if (F_LayoutNotaFiscalDetalhe) F_LayoutNotaFiscalDetalhe->NovoRegistro(*MainTable);
}

void TF_LayoutNotaFiscal::B_AlteraClick()
{
    TF_EntryGrid5::B_AlteraClick();
    // A closed or empty table has no row to edit. The grid's double click also arrives here, so it
    // is covered by the same test.
    if (!MainTable->active() || MainTable->isEmpty()) return;
    if (F_LayoutNotaFiscalDetalhe) F_LayoutNotaFiscalDetalhe->AlteraRegistro(*MainTable);
}

void TF_LayoutNotaFiscal::B_ExcluiClick()
{
    TF_EntryGrid5::B_ExcluiClick();
    if (!MainTable->active() || MainTable->isEmpty()) return;
    if (F_LayoutNotaFiscalDetalhe) F_LayoutNotaFiscalDetalhe->ExcluiRegistro(*MainTable, true, 0);
}

// ---- paper forms ----

void TF_LayoutNotaFiscal::SetCustomForm(const QString& FormName, int ax, int ay)
{
    rep::ApplicationPrinter& impressora = rep::applicationPrinter();
    if (!impressora.hasPrinters()) return;
    QString device, driver, port;
    rep::DeviceModeHandle modo;
    impressora.getPrinter(device, driver, port, modo);
    // Without a device mode there is nowhere to select the form, so the spooler is left alone and
    // the printer settings are simply handed back below.
    if (modo) {
        rep::PrintSpooler& spooler = rep::printSpooler();
        if (spooler.openPrinter(device)) {
            std::vector<rep::PaperForm> formularios;
            if (!spooler.enumForms(device, formularios)) erro(spooler.lastError());
            int quantidade = int(formularios.size());
            // A form of the same name is removed first, and the count follows only if one was
            // there. With 120 forms including this one, the count drops to 119 and the paper size
            // below becomes 120; with 120 forms and none of this name it becomes 121.
            if (spooler.deleteForm(device, FormName)) --quantidade;
            rep::PaperForm novo;
            novo.flags = 0;
            novo.name = FormName;
            // The spooler measures forms in thousandths of a millimetre, and one centimetre is
            // 10000 of them: 21 by 28 becomes 210000 by 280000.
            novo.size = QSize(ax * 10000, ay * 10000);
            novo.imageableArea = QRect(0, 0, novo.size.width(), novo.size.height());
            if (!spooler.addForm(device, novo)) erro(spooler.lastError());
            // A device mode member counts only when its bit is set in dmFields, so the name and
            // the paper size are each written together with their flag.
            modo->dmFields |= rep::DM_FORMNAME;
            modo->dmFormName = FormName;
            modo->dmFields |= rep::DM_PAPERSIZE;
            modo->dmPaperSize = quantidade + 1;
        }
    }
    impressora.setPrinter(device, driver, port, modo);
}

void TF_LayoutNotaFiscal::SetFormToPrinter(const QString& FormName)
{
    rep::ApplicationPrinter& impressora = rep::applicationPrinter();
    rep::PrintSpooler& spooler = rep::printSpooler();
    QString device, driver, port;
    rep::DeviceModeHandle modo;
    impressora.getPrinter(device, driver, port, modo);
    if (!spooler.openPrinter(device)) erro(QStringLiteral("OpenPrinter() failed."));
    if (spooler.printerInfoSize(device) == 0) erro(QStringLiteral("Falha no GetPrinter!"));
    rep::PrinterInfo info;
    if (!spooler.getPrinterInfo(device, info)) erro(QStringLiteral("Falha no segundo GetPrinter()."));
    info.defaultDeviceMode.dmFormName = FormName;
    info.defaultDeviceMode.dmFields |= rep::DM_FORMNAME;
    // The flags for explicit paper measures are cleared so that they do not compete with the form
    // name, which alone is to decide the paper.
    info.defaultDeviceMode.dmFields &= ~(rep::DM_PAPERSIZE | rep::DM_PAPERLENGTH | rep::DM_PAPERWIDTH);
    if (!spooler.setPrinterInfo(device, info)) erro(QStringLiteral("Falha no WinSpool.SetPrinter()."));
    // The mode read at the top predates the change and does not carry the form, so an empty handle
    // is passed instead of it.
    impressora.setPrinter(device, driver, port, rep::DeviceModeHandle());
}

void registrar()
{
    ScreenRegistry::add(QStringLiteral("F_LayoutNotaFiscal"), [] { return createForm(F_LayoutNotaFiscal); });
    // The manager screens create the list for the call only, have it set the form, and free it.
    namespace api = fiscal_dialogs::api;
    api::DialogRegistry::add(QString::fromLatin1(api::kSetCustomForm),
                             api::TSetCustomForm([](const QString& nome, double largura, double altura) {
                                 // The unique_ptr frees the temporary screen even when
                                 // SetCustomForm raises an error. The measures are cut to whole
                                 // centimetres on the way in: 24.5 arrives as 24.
                                 std::unique_ptr<TF_LayoutNotaFiscal> tela(createForm<TF_LayoutNotaFiscal>(nullptr));
                                 tela->SetCustomForm(nome, int(largura), int(altura));
                             }));
}

} // namespace U_LayoutNotaFiscal
