// The invoice print layouts: the custom paper form on the application's printer (replaced by
// name, silent without a printer, refused by the spooler before any change), the default form
// of the printer, the list's numbering, and the layout editor's designer (the new row saved
// first, the save question, the Manager screen's queries borrowed from a temporary screen).
#include <QListWidget>
#include <QPrinterInfo>
#include <QTextCursor>
#include "fiscal_dialogs/U_LayoutNotaFiscal.h"
#include "fiscal_dialogs/U_LayoutNotaFiscalDetalhe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "frame/ScreenRegistry.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/PaperForms.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_LayoutNotaFiscal::TF_LayoutNotaFiscal;
using U_LayoutNotaFiscalDetalhe::TF_DesignerLayout;
using U_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe;
namespace rep = plat::report;

using kalvotest::u;

// The spooler and the application's printer are simulated objects shared by the process. The
// fixture therefore empties both before and after each test, and begins with one printer,
// "Matricial", that has no forms.
class LayoutNotaFiscal : public librarytest::LibraryTest {
protected:
    LayoutNotaFiscal()
    {
        sync();
        rep::printSpooler().reset();
        rep::applicationPrinter().reset();
        // The printer must be known to the spooler before the application selects it. The fresh
        // device mode has no field marked, which lets the tests read dmFields 0 as "not touched".
        rep::printSpooler().addPrinter(QStringLiteral("Matricial"));
        rep::applicationPrinter().setPrinter(QStringLiteral("Matricial"), QString(), QString(),
                                             std::make_shared<rep::DeviceMode>());
    }
    ~LayoutNotaFiscal() override
    {
        rep::printSpooler().reset();
        rep::applicationPrinter().reset();
        processDeferredDeletes();
    }
    // The manager screens' call: the list made for it and freed at once.
    static void setCustomForm(const char* nome, int x, int y)
    {
        const auto* f = fiscal_dialogs::api::DialogRegistry::get<fiscal_dialogs::api::TSetCustomForm>(
            QString::fromLatin1(fiscal_dialogs::api::kSetCustomForm));
        // Both the pointer and the function it points to are checked, since a registered entry
        // could still hold an empty function.
        ASSERT_TRUE(f && *f);
        (*f)(QString::fromLatin1(nome), x, y);
    }
    // Keeps the spooler's order, which matters because the paper number is the position in this
    // list.
    static std::vector<rep::PaperForm> formas()
    {
        std::vector<rep::PaperForm> f;
        EXPECT_TRUE(rep::printSpooler().enumForms(QStringLiteral("Matricial"), f));
        return f;
    }
    // Gives a copy, so a test compares a snapshot. The application's printer must have a device
    // mode when this is called, because the pointer is not checked.
    static rep::DeviceMode modo() { return *rep::applicationPrinter().deviceMode(); }
    // A NULL column comes back as "<null>", so a layout that was never written can be told from
    // one stored empty.
    std::string layout(int id)
    {
        const engine::Value v = host->scalar("SELECT LAYOUT FROM KALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = :1", {id});
        return v.isNull() ? std::string("<null>") : v.asText();
    }
    std::unique_ptr<TF_LayoutNotaFiscal> lista()
    {
        std::unique_ptr<TF_LayoutNotaFiscal> l(plat::ui::createForm(U_LayoutNotaFiscal::F_LayoutNotaFiscal));
        l->show();
        return l;
    }
};

TEST_F(LayoutNotaFiscal, TheCustomFormReplacesItsNamesakeAndThePaperNumberPointsToIt)
{
    struct Caso {
        const char* nome;
        std::vector<const char*> antes;
        int papel;   // the position of the form after the call, counted from 1
        size_t depois;
    };
    // In the last case Custom stands first and Carta second. The namesake is removed and the new
    // form added at the end, giving Carta, Custom: position 2 and still two forms. Had the old
    // form been changed in place, it would have stayed at position 1.
    const Caso casos[] = {{"no forms", {}, 1, 1}, {"another form", {"Carta"}, 2, 2}, {"its namesake first", {"Custom", "Carta"}, 2, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Forms stay in the spooler from one case to the next, so it is emptied here, and the
        // printer, lost with the reset, is added again.
        rep::printSpooler().reset();
        rep::printSpooler().addPrinter(QStringLiteral("Matricial"));
        for (const char* f : c.antes)
            rep::printSpooler().addForm(QStringLiteral("Matricial"), {0, QString::fromLatin1(f), QSize(100000, 100000), {}});
        // The second call meets the form made by the first, so it shows that repeating the call
        // leaves the same count, position and size.
        for (int vez = 0; vez < 2; ++vez) {
            setCustomForm("Custom", 18, 18);
            const auto f = formas();
            ASSERT_EQ(f.size(), c.depois);
            const auto custom = std::find_if(f.begin(), f.end(), [](const rep::PaperForm& p) { return p.name == u"Custom"; });
            ASSERT_NE(custom, f.end());
            EXPECT_EQ(std::count_if(f.begin(), f.end(), [](const rep::PaperForm& p) { return p.name == u"Custom"; }), 1);
            // The size 18 is in centimetres and the spooler counts in thousandths of a millimetre:
            // 18 x 10000 = 180000. The forms added beforehand measure 100000, so an old namesake
            // left in place would fail here.
            EXPECT_EQ(custom->size, QSize(180000, 180000));
            EXPECT_EQ(custom->imageableArea, QRect(0, 0, 180000, 180000));
            EXPECT_EQ(custom->flags, 0u);
            // The iterator's distance counts from 0 and paper numbers from 1, hence the added 1.
            EXPECT_EQ(int(custom - f.begin()) + 1, c.papel);
            EXPECT_EQ(modo().dmPaperSize, c.papel);
            EXPECT_EQ(modo().dmFormName, QStringLiteral("Custom"));
            // Compared for equality, so no other field may be marked: the form is chosen by its
            // name and number, not by a width or length.
            EXPECT_EQ(modo().dmFields, rep::DM_FORMNAME | rep::DM_PAPERSIZE);
        }
    }
    // The next job of the application prints on it.
    ASSERT_TRUE(rep::applicationPrinter().formPageSize());
    EXPECT_NEAR(rep::applicationPrinter().formPageSize()->size(QPageSize::Millimeter).width(), 180, 0.01);
}

TEST_F(LayoutNotaFiscal, TheSpoolersRefusalRaisesItsMessageAndAFailedReadingChangesNothing)
{
    // The existing Custom is deliberately tiny, so that the size tells later whether it was
    // replaced.
    rep::printSpooler().addForm(QStringLiteral("Matricial"), {0, QStringLiteral("Custom"), QSize(1000, 1000), {}});
    rep::printSpooler().setFailure(rep::SpoolerOperation::Enumerate, QStringLiteral("O servidor RPC não está disponível."));
    try {
        setCustomForm("Custom", 18, 18);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("O servidor RPC não está disponível."));
    }
    // An empty text removes the failure. This has to happen before formas(), which enumerates the
    // forms itself and would fail as well.
    rep::printSpooler().setFailure(rep::SpoolerOperation::Enumerate, {});
    ASSERT_EQ(formas().size(), 1u);
    // The list is read before the old form is deleted, so an error at that step leaves both the
    // form and the device mode as they were.
    EXPECT_EQ(formas()[0].size, QSize(1000, 1000)) << "the old form stays";
    EXPECT_EQ(modo().dmFields, 0u) << "the device mode is untouched";

    rep::printSpooler().setFailure(rep::SpoolerOperation::Add, QStringLiteral("Acesso negado."));
    // Here the reading works and the adding fails. The device mode must still be unmarked, as it
    // may not point to a form that was never created.
    EXPECT_THROW(setCustomForm("Custom", 18, 18), std::runtime_error);
    EXPECT_EQ(modo().dmFields, 0u);
}

TEST_F(LayoutNotaFiscal, WithoutDeviceModeOrAnOpenPrinterTheFormIsLeftAlone)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
    };
    // In both situations the call has to return quietly, with no exception and no form added,
    // unlike the refusals of the previous test.
    const Caso casos[] = {
        {"no device mode", [] { rep::applicationPrinter().setWithoutDeviceMode(true); }},
        {"the printer does not open", [] { rep::printSpooler().setFailure(rep::SpoolerOperation::Open, QStringLiteral("x")); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        setCustomForm("Custom", 18, 18);
        EXPECT_TRUE(formas().empty());
        EXPECT_EQ(rep::applicationPrinter().device(), QStringLiteral("Matricial")) << "the printer is set again";
        // Both settings are put back whichever case ran, so that the second case meets just its
        // own obstacle.
        rep::applicationPrinter().setWithoutDeviceMode(false);
        rep::printSpooler().setFailure(rep::SpoolerOperation::Open, {});
    }
    // This part needs a machine without any installed printer, because emptying the simulated
    // spooler removes just the simulated one.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        rep::printSpooler().reset();
        setCustomForm("Custom", 18, 18);   // no printer at all: nothing, no error
    }
}

TEST_F(LayoutNotaFiscal, TheDefaultFormOfThePrinterIsWrittenOrEachStepsErrorRaised)
{
    // The form is never shown; SetFormToPrinter is called on it directly.
    std::unique_ptr<TF_LayoutNotaFiscal> t(plat::ui::createForm<TF_LayoutNotaFiscal>(nullptr));
    struct Caso {
        rep::SpoolerOperation op;
        const char* erro;
    };
    // Follows the steps of the writing: open the printer, ask for the size of its data, read the
    // data, write them back. The spooler's own text "x" must not appear, because each step raises
    // its own fixed message.
    const Caso casos[] = {{rep::SpoolerOperation::Open, "OpenPrinter() failed."},
                          {rep::SpoolerOperation::InfoSize, "Falha no GetPrinter!"},
                          {rep::SpoolerOperation::Info, "Falha no segundo GetPrinter()."},
                          {rep::SpoolerOperation::SetInfo, "Falha no WinSpool.SetPrinter()."}};
    for (const Caso& c : casos) {
        rep::printSpooler().setFailure(c.op, QStringLiteral("x"));
        try {
            t->SetFormToPrinter(QStringLiteral("Custom"));
            ADD_FAILURE() << c.erro;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.erro);
        }
        rep::printSpooler().setFailure(c.op, {});
    }
    rep::PrinterInfo info;
    // Three other fields are marked beforehand to show that the call replaces the marks:
    // afterwards just DM_FORMNAME is left, so an old paper size no longer competes with the form.
    info.defaultDeviceMode.dmFields = rep::DM_PAPERSIZE | rep::DM_PAPERWIDTH | rep::DM_PAPERLENGTH;
    rep::printSpooler().setPrinterInfo(QStringLiteral("Matricial"), info);
    t->SetFormToPrinter(QStringLiteral("Custom"));
    // Reads the stored data back into the same variable, so the checks below see what the spooler
    // kept and not what the test prepared.
    ASSERT_TRUE(rep::printSpooler().getPrinterInfo(QStringLiteral("Matricial"), info));
    EXPECT_EQ(info.defaultDeviceMode.dmFormName, QStringLiteral("Custom"));
    EXPECT_EQ(info.defaultDeviceMode.dmFields, rep::DM_FORMNAME);
    EXPECT_FALSE(rep::applicationPrinter().deviceMode()) << "the printer has no device mode of its own";
}

// ---- list and editor ----

TEST_F(LayoutNotaFiscal, ANewLayoutIsNumberedFromTheSequenceBeforeTheEditorOpens)
{
    // The search and print buttons are hidden in this list, which is checked before the editor is
    // opened.
    auto l = lista();
    EXPECT_FALSE(l->B_Localiza->isVisible());
    EXPECT_FALSE(l->B_Print->isVisible());
    EXPECT_EQ(l->cxGrid1->column(0).caption, u("Código"));
    // Queued before the click on B_Novo, because that click does not return until the editor is
    // closed.
    modal->then([](plat::ui::Form& f) {
        auto& e = dynamic_cast<TF_LayoutNotaFiscalDetalhe&>(f);
        // The number is already visible before anything is saved, so it comes from the sequence at
        // the insert and not from the saving.
        EXPECT_EQ(e.DBText1->text(), QStringLiteral("101"));
        plat::ui::typeText(e.DBEditDescricao, QStringLiteral("nota py"));
        e.B_Grava->click();
    }, QStringLiteral("F_LayoutNotaFiscalDetalhe"));
    l->B_Novo->click();
    EXPECT_EQ(host->scalar("SELECT DESCRICAO FROM KALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 101").asText(),
              "NOTA PY") << "typed in upper case";
    EXPECT_EQ(layout(101), "<null>") << "the list writes no layout";
}

// Adds a stored layout with the number 7, which does not collide with 101, the number a new layout
// gets from the sequence in these tests.
class Designer : public LayoutNotaFiscal {
protected:
    Designer()
    {
        host->execute("INSERT INTO KALVO_FIS.LAYOUT_NOTA_FISCAL (ID_LAYOUT_NOTA_FISCAL, DESCRICAO, LAYOUT) "
                      "VALUES (7, 'BALCAO', 'report name=BALCAO source=RBpp_NotaFiscal')");
    }
    // Opens the editor on the row (new when id is 0), types the description, opens the designer
    // and hands it to designer().
    void desenhar(int id, const char* descricao, const std::function<void(TF_DesignerLayout&)>& designer)
    {
        auto l = lista();
        // Two windows are nested: the click in the list opens the editor, and the click on
        // B_AbrirArquivo inside it opens the designer. Both callbacks are therefore queued before
        // the first click, each with the name of its form, and the editor is closed once the
        // designer has returned.
        modal->then([&](plat::ui::Form& f) {
            auto& e = dynamic_cast<TF_LayoutNotaFiscalDetalhe&>(f);
            if (*descricao) plat::ui::typeText(e.DBEditDescricao, QString::fromUtf8(descricao));
            e.B_AbrirArquivo->click();
            e.close();
        }, QStringLiteral("F_LayoutNotaFiscalDetalhe"));
        modal->then([&](plat::ui::Form& f) { designer(dynamic_cast<TF_DesignerLayout&>(f)); }, QStringLiteral("RB_Designer"));
        if (id) {
            // The list must stand on the wanted row, since B_Altera opens the editor on the
            // current one.
            ASSERT_TRUE(l->MainTable->locate(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"), id));
            l->B_Altera->click();
        } else {
            l->B_Novo->click();
        }
    }
    static void digita(TF_DesignerLayout& d, const QString& texto)
    {
        d.mmModelo->setPlainText(texto);
        // setPlainText clears the modified mark of the document. Without setting it again the
        // designer would see no change and close without the save question.
        d.mmModelo->document()->setModified(true);
    }
};

TEST_F(Designer, ANewLayoutIsSavedFirstAndDesignedFromAnEmptyReportNamedAfterIt)
{
    desenhar(0, "NOTA PY", [&](TF_DesignerLayout& d) {
        // Asked while the designer is still open, so the row can only come from the save made
        // before the design.
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.LAYOUT_NOTA_FISCAL WHERE ID_LAYOUT_NOTA_FISCAL = 101 "
                               "AND DESCRICAO = 'NOTA PY'").asInteger(), 1) << "saved before the design";
        EXPECT_TRUE(d.mmModelo->toPlainText().isEmpty());
        EXPECT_EQ(d.relatorio().templateName, QStringLiteral("NOTA PY"));
        EXPECT_EQ(d.relatorio().printerName, QStringLiteral("Epson LX-300"));
        // The fields of the three pipelines are offered, the Manager screen's invoice columns among them.
        EXPECT_FALSE(d.lstCampos->findItems(QStringLiteral("RBpp_NotaFiscal.VALOR_TOTAL_EXTENSO"), Qt::MatchExactly).isEmpty());
        EXPECT_FALSE(d.lstCampos->findItems(QStringLiteral("RBpp_ItemNota.DESC_ITEM"), Qt::MatchExactly).isEmpty());
        EXPECT_FALSE(d.lstCampos->findItems(QStringLiteral("RBpp_Imprime_Comprovante_Retencao.NUMERO_TITULOS"), Qt::MatchExactly)
                         .isEmpty());
        digita(d, QStringLiteral("report title=\"Nota\" source=RBpp_NotaFiscal\nband kind=detail height=5"));
        // The field is inserted at the cursor, so it is moved to the end to place the field after
        // the detail band. Row 0 is whichever field is listed first, and the comparison below
        // therefore stops at "field=".
        d.mmModelo->moveCursor(QTextCursor::End);
        d.lstCampos->setCurrentRow(0);
        d.btnInserirCampo->click();
        dialogs->expect(MsgType::Confirmation, u("Deseja salvar as alterações?"), Result::Yes);
        d.B_Sair->click();
    });
    EXPECT_EQ(dialogs->pending(), 0u);
    const QString gravado = QString::fromStdString(layout(101));
    // The typed first line has no name, and the saved one has name="NOTA PY" put in before the
    // title. The inserted field starts on a line of its own, although the typed text did not end
    // with a line break.
    EXPECT_TRUE(gravado.startsWith(QStringLiteral("report name=\"NOTA PY\" title=\"Nota\" source=RBpp_NotaFiscal\n"
                                                  "band kind=detail height=5\ntext at=0,0,40,5 field=")))
        << gravado.toStdString();
}

TEST_F(Designer, TheCloseAsksOnlyAfterAChangeAndSavesOnlyOnYes)
{
    const std::string antes = layout(7);
    struct Caso {
        const char* nome;
        bool altera;
        // One click on B_Sair is made for each answer, so Cancel followed by No means two attempts
        // to close.
        std::vector<int> respostas;   // to the save question, in order
        bool grava;
    };
    const Caso casos[] = {{"unchanged", false, {}, false},
                          {"no", true, {Result::No}, false},
                          {"cancel stays, then no", true, {Result::Cancel, Result::No}, false},
                          {"yes", true, {Result::Yes}, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int fechamentos = 0;
        desenhar(7, "", [&](TF_DesignerLayout& d) {
            // The text must equal the stored one in every round, which depends on the row being
            // put back at the end of the loop.
            EXPECT_EQ(d.mmModelo->toPlainText(), QString::fromStdString(antes)) << "the stored template is loaded";
            if (c.altera) digita(d, QStringLiteral("report name=BALCAO title=\"Alterado\" source=RBpp_NotaFiscal"));
            for (int r : c.respostas) {
                dialogs->expect(MsgType::Confirmation, u("Deseja salvar as alterações?"), r);
                d.B_Sair->click();
                ++fechamentos;
                if (r == Result::Cancel) {
                    EXPECT_TRUE(d.isVisible()) << "Cancel keeps the designer open";
                    EXPECT_TRUE(d.modificado()) << "with the changes";
                }
            }
            // Nothing is queued for the unchanged layout, because closing it must not bring up the
            // question.
            if (c.respostas.empty()) d.B_Sair->click();
        });
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_EQ(layout(7), c.grava ? "report name=BALCAO title=\"Alterado\" source=RBpp_NotaFiscal" : antes);
        // Needed after the Yes case, which overwrites the layout; the other rounds merely write
        // the same text again.
        host->execute("UPDATE KALVO_FIS.LAYOUT_NOTA_FISCAL SET LAYOUT = :1 WHERE ID_LAYOUT_NOTA_FISCAL = 7", {antes});
    }
}

TEST_F(Designer, ATemplateTheReportLayerCannotReadIsNotStored)
{
    const std::string antes = layout(7);
    desenhar(7, "", [&](TF_DesignerLayout& d) {
        // The report line has "nome" where the other templates have "name", which the report layer
        // cannot read.
        digita(d, QStringLiteral("report nome=errado"));
        dialogs->expect(MsgType::Confirmation, u("Deseja salvar as alterações?"), Result::Yes);
        dialogs->expect(MsgType::Error, u("O layout não foi gravado"));
        d.B_Sair->click();
        // After the failed save the designer stays open with its changes, so the text is not lost.
        // The next close asks again, and No leaves without storing.
        EXPECT_TRUE(d.isVisible());
        dialogs->expect(MsgType::Confirmation, u("Deseja salvar as alterações?"), Result::No);
        d.B_Sair->click();
    });
    EXPECT_EQ(layout(7), antes);
}

TEST_F(Designer, AnEmptyDescriptionIsRefusedBeforeAnything)
{
    auto l = lista();
    modal->then([&](plat::ui::Form& f) {
        auto& e = dynamic_cast<TF_LayoutNotaFiscalDetalhe&>(f);
        dialogs->expect(MsgType::Error, u("É necessário preencher o campo Descrição! Por favor, verifique!"));
        e.B_AbrirArquivo->click();
        // Checked before the editor closes: the error has been shown by now, and no callback is
        // queued for a designer because none may open.
        EXPECT_EQ(dialogs->pending(), 0u);
        // The new row is still being edited, so it is cancelled before the close. The count of 1
        // at the end is the layout 7 of the fixture, which shows that nothing was inserted.
        e.Cancela();
        e.close();
    }, QStringLiteral("F_LayoutNotaFiscalDetalhe"));
    l->B_Novo->click();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIS.LAYOUT_NOTA_FISCAL").asInteger(), 1);
}

TEST_F(Designer, TheManagerScreenOpenBeforeIsTheGlobalInstanceAgainAfterTheDesign)
{
    // Creating the screen also sets the global F_eDoc. The designer makes a temporary screen of
    // the same kind to borrow its queries, which could leave the global pointing at the wrong
    // instance.
    std::unique_ptr<plat::ui::Form> aberta(ScreenRegistry::create(QStringLiteral("F_eDoc")));
    ASSERT_EQ(U_eDoc::F_eDoc, aberta.get());
    // The cast is needed because the function returns the interface, while the test holds the
    // screen as a plain form.
    ASSERT_EQ(U_ControleTipoDocumento::telaManagerAberta(), dynamic_cast<U_ControleTipoDocumento::ITelaEDoc*>(aberta.get()));
    desenhar(7, "", [&](TF_DesignerLayout& d) {
        // The global must be back before the designer is shown, not just after it closes, since
        // the open screen remains in use meanwhile.
        EXPECT_EQ(U_eDoc::F_eDoc, aberta.get()) << "already while designing";
        d.B_Sair->click();
    });
    EXPECT_EQ(U_eDoc::F_eDoc, aberta.get());
    EXPECT_EQ(U_ControleTipoDocumento::telaManagerAberta(), dynamic_cast<U_ControleTipoDocumento::ITelaEDoc*>(aberta.get()));
}

} // namespace
