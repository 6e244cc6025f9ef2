// The error dialog: translated text, the technical text for copying, Enter closes it, and the
// online-accounting errors that list the inconsistencies instead.
#include "tests/support/LibraryTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include "engine/error.h"
#include "frame/U_Erro.h"
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/grid/DataGrid.h"

namespace {

using U_Erro::F_Erro;
using U_Erro::TF_Erro;
using U_ProcessarContabilizacaoInconsistencia::F_ProcessarContabilizacaoInconsistencia;
using U_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia;

// The tests work through three helpers from the base: host runs SQL, modal holds callbacks that
// act on a form while it is open, and dialogs scripts and records plain message boxes. A modal
// call blocks until its form closes, so a callback has to be queued before the call that opens the
// form, and whatever it captures is compared after that call returns.
class ErrorDialog : public librarytest::LibraryTest {
protected:
    ErrorDialog() : librarytest::LibraryTest(true) { sync(); }

    // The database error a stored routine raises.
    std::string databaseError(const std::string& block)
    {
        try {
            host->execute(block);
        } catch (const engine::Error& e) {
            return e.what();
        }
        // ADD_FAILURE does not stop the test, so the caller gets an empty string here and must
        // check the text itself before relying on it.
        ADD_FAILURE() << "no error from " << block;
        return {};
    }
    // The table name is pasted into the statement as it stands, so pass a literal with its schema.
    int count(const char* table)
    {
        return int(host->scalar(std::string("SELECT COUNT(*) FROM ") + table).asInteger());
    }
};

// The label becomes the last part of the test name, so it must be unique and made of letters and
// digits only.
struct TranslationCase {
    const char* label;
    std::string technical;
    QString shown;
};

// GoogleTest finds this function by the type of its argument and prints the label when a case
// fails, instead of a dump of the bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one ErrorDialog already has.
class Translation : public ErrorDialog, public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(Translation, ShowsWhatTheErrorPackageMakesOfTheMessage)
{
    const auto& c = GetParam();
    QString memo, technical;
    // This runs while Translate is still on the stack, which makes capturing the locals by
    // reference valid. The texts are copied out here, while the dialog is showing them.
    modal->then([&](plat::ui::Form& f) {
        auto& dlg = static_cast<TF_Erro&>(f);
        memo = dlg.Memo1->toPlainText();
        technical = dlg.sMensagemTecnica;
        EXPECT_TRUE(dlg.Memo1->isReadOnly());
        dlg.SpeedButton1->click();
    }, "F_Erro");
    const std::runtime_error e(c.technical);
    // A fatal check, because the next line dereferences the global form.
    ASSERT_NE(F_Erro, nullptr);
    F_Erro->Translate(nullptr, e);
    EXPECT_EQ(memo, c.shown);
    // The technical text must stay whole: in the first case the ORA-06512 stack line is missing
    // from the memo but still present here.
    EXPECT_EQ(technical, QString::fromStdString(c.technical));
    EXPECT_EQ(F_Erro->modalResult(), plat::ui::Result::Ok);
}

// The cases fix what is cut away. ORA-20001 is in the application range, so its prefix and the
// stack line after it go. "ORA-20000: ORA-20014: ..." loses both prefixes. ORA-00942 is Oracle's
// own error and keeps its code, and text without a code passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Messages, Translation, ::testing::Values(
    TranslationCase{"ApplicationErrorOfARoutine",
                    "ORA-20001: Empresa não informada.\nORA-06512: at \"KALVO.PKG_KALVO\", line 12",
                    QStringLiteral("Empresa não informada.")},
    TranslationCase{"ReRaisedApplicationError", "ORA-20000: ORA-20014: Nota já contabilizada.",
                    QStringLiteral("Nota já contabilizada.")},
    TranslationCase{"PlainErrorShownAsIs", "ORA-00942: table or view does not exist",
                    QStringLiteral("ORA-00942: table or view does not exist")},
    TranslationCase{"NotADatabaseError", "List index out of bounds (3)", QStringLiteral("List index out of bounds (3)")}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ErrorDialog, AnotherErrorWhileTheDialogIsOpenIsShownOnItsOwn)
{
    modal->then([&](plat::ui::Form& f) {
        // The expectation has to be in place before the inner handler fails, since the message box
        // opens inside that call.
        auto& dlg = static_cast<TF_Erro&>(f);
        // A handler that runs meanwhile fails too: its error is told in a message of its own.
        dialogs->expect(plat::ui::MsgType::Error, "Empresa não informada.", plat::ui::Result::Ok);
        EXPECT_FALSE(plat::ui::runHandler([&] { host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(NULL); END;"); }));
        // The second error must leave the open dialog alone: both the memo and the technical text
        // still belong to the first one.
        EXPECT_EQ(dlg.Memo1->toPlainText(), QStringLiteral("primeiro erro"));
        EXPECT_EQ(dlg.sMensagemTecnica, QStringLiteral("primeiro erro"));
        dlg.SpeedButton1->click();
    }, "F_Erro");
    // runHandler returns false when the handler threw. The outer call returns only after the
    // dialog closes, so the inner failure happens entirely within it.
    EXPECT_FALSE(plat::ui::runHandler([] { throw std::runtime_error("primeiro erro"); }));
    EXPECT_EQ(F_Erro->modalResult(), plat::ui::Result::Ok);
}

TEST_F(ErrorDialog, ADatabaseErrorOfAHandlerIsTranslatedAndBothTextsCanBeCopied)
{
    // The raw text is fetched first by running the same failing block that the handler runs later,
    // so the clipboard can be compared with the exact server message, stack lines included.
    const std::string technical = databaseError("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(NULL); END;");
    ASSERT_NE(technical.find("ORA-20001"), std::string::npos) << technical;
    QString clip;
    modal->then([&](plat::ui::Form& f) {
        auto& dlg = static_cast<TF_Erro&>(f);
        EXPECT_EQ(dlg.Memo1->toPlainText(), QStringLiteral("Empresa não informada."));
        EXPECT_TRUE(dlg.isVisible());
        // Copying comes before the key press, because Enter ends the modal run and with it this
        // callback's use of the dialog.
        dlg.Copiarinformaestcnicas1->trigger();
        clip = QGuiApplication::clipboard()->text();
        plat::ui::pressKey(dlg.Memo1, Qt::Key_Return);   // Enter: the shortcut of "Fechar"
    }, "F_Erro");
    // The error leaves a screen's handler; the handler wrapper hands it to the dialog.
    EXPECT_FALSE(plat::ui::runHandler([&] {
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(NULL); END;");
    }));
    EXPECT_EQ(F_Erro->modalResult(), plat::ui::Result::Ok) << "Enter did not close the dialog";
    // The copied layout is a heading, the shown text, an empty line, a second heading and the
    // technical text, with CRLF closing each part.
    const QString expected = QStringLiteral("****** Mensagem Exibida ******\r\n") +
                             QStringLiteral("Empresa não informada.\r\n") + QStringLiteral("\r\n") +
                             QStringLiteral("****** Mensagem Técnica ******\r\n") +
                             QString::fromStdString(technical) + QStringLiteral("\r\n");
    EXPECT_EQ(clip, expected);
}

TEST_F(ErrorDialog, WhenTheTranslationFailsTheMessageIsShownAsItCame)
{
    const QString message = QStringLiteral("ORA-03113: end-of-file on communication channel");
    // The answer is queued for this exact text, because the fallback is a plain message box and
    // not the F_Erro form.
    dialogs->answer(plat::ui::Result::Ok, message);
    plat::db::Database* session = plat::db::Database::find(QStringLiteral("Data_Base"));
    ASSERT_NE(session, nullptr);
    session->close();   // the connection is gone: nothing can be translated
    F_Erro->Translate(nullptr, std::runtime_error(message.toStdString()));
    // Fatal, because the checks below index the first record.
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.type, plat::ui::MsgType::Error);
    EXPECT_EQ(dialogs->records()[0].request.text, message);
    // The technical text is stored even when the translation fails.
    EXPECT_EQ(F_Erro->sMensagemTecnica, message);
}

TEST_F(ErrorDialog, AMessageOfSeveralLinesIsCopiedLineByLine)
{
    const std::runtime_error e("ORA-20001: primeira linha\nsegunda linha");
    modal->then([](plat::ui::Form& f) {
        auto& dlg = static_cast<TF_Erro&>(f);
        dlg.Copiarinformaestcnicas1->trigger();
        dlg.Fechar1->trigger();
    }, "F_Erro");
    F_Erro->Translate(nullptr, e);
    // The two parts treat the line break differently. The shown text is written line by line, so
    // its break becomes CRLF, while the technical text is copied in one piece and keeps the bare
    // line feed between "primeira linha" and "segunda linha".
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\r\nprimeira linha\r\nsegunda linha\r\n\r\n"
                             "****** Mensagem Técnica ******\r\nORA-20001: primeira linha\nsegunda linha\r\n"));
}

TEST_F(ErrorDialog, TheDialogKeepsItsLayout)
{
    EXPECT_EQ(F_Erro->caption(), QStringLiteral("Mensagem"));
    EXPECT_EQ(F_Erro->borderStyle(), plat::ui::BorderStyle::None);
    EXPECT_EQ(F_Erro->size(), QSize(479, 208));
    EXPECT_EQ(F_Erro->Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_EQ(F_Erro->SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    // In Qt the ampersand marks the shortcut letter and is part of the text returned.
    EXPECT_EQ(F_Erro->SpeedButton1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(F_Erro->Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(F_Erro->Fechar1->text(), QStringLiteral("Fechar"));
}

// ---- online accounting ----

TEST_F(ErrorDialog, AnOnlineAccountingErrorWithNothingRecordedShowsNoWindowAndEmptiesTheTable)
{
    // With no pending entries the accounting branch has nothing to list, which is the condition
    // for showing no window.
    host->execute("DELETE FROM KALVO_FIS.CONTABILIZACAO_PENDENCIA");
    host->execute("INSERT INTO KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE) VALUES (1, 5)");
    host->execute("DELETE FROM KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO");
    const std::runtime_error e("ORA-20900: CTB_ONLINE: lançamento sem conta");
    F_Erro->Translate(nullptr, e);
    EXPECT_TRUE(modal->shown().isEmpty());
    EXPECT_TRUE(dialogs->records().empty());
    EXPECT_EQ(count("KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    // Deletions that were put off must run before the global pointer is checked.
    processDeferredDeletes();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

TEST_F(ErrorDialog, AnOnlineAccountingErrorListsTheInconsistenciesThenEmptiesTheTable)
{
    // The expected row count and footer below rest on these two pending entries.
    ASSERT_EQ(count("KALVO_FIS.CONTABILIZACAO_PENDENCIA"), 2);
    // Starts at -1 so that a callback that never ran cannot pass for an empty grid.
    int rows = -1;
    QStringList captions, firstRow;
    // Keeps the text from before the error, to prove later that this branch leaves it untouched.
    QString footer, technical = F_Erro->sMensagemTecnica;
    modal->then([&](plat::ui::Form& f) {
        auto& list = static_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
        EXPECT_EQ(&list, F_ProcessarContabilizacaoInconsistencia);
        EXPECT_EQ(list.caption(), QStringLiteral("Inconsistências Contábeis"));
        auto* grid = list.cxGrid1;
        rows = grid->rowCount();
        for (int c = 0; c < grid->columnCount(); ++c) {
            captions << grid->model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            firstRow << grid->displayText(0, c);
        }
        footer = grid->footerText(0);
        // Escape goes to the grid's view and must still close the form, otherwise the modal run
        // would not end.
        plat::ui::pressKey(grid->view(), Qt::Key_Escape);
    }, "F_ProcessarContabilizacaoInconsistencia");
    plat::ui::runHandler([] { throw std::runtime_error("ORA-20900: CTB_ONLINE: lote 77 inconsistente"); });
    EXPECT_EQ(modal->shown(), QStringList{"F_ProcessarContabilizacaoInconsistencia"});
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(captions, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    // Ordered by date: the invoice of the 14th first.
    ASSERT_EQ(firstRow.size(), 6);
    EXPECT_EQ(firstRow[3], QStringLiteral("NOTA ENTRADA"));
    EXPECT_EQ(firstRow[4], QStringLiteral("000018734"));
    EXPECT_EQ(footer, QStringLiteral("Total:2"));
    // The message itself is not shown in this branch, nor kept.
    EXPECT_TRUE(dialogs->records().empty());
    EXPECT_EQ(F_Erro->sMensagemTecnica, technical);
    EXPECT_EQ(count("KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    // The pending entries are used up as well: two before the error, none after it.
    EXPECT_EQ(count("KALVO_FIS.CONTABILIZACAO_PENDENCIA"), 0);
    processDeferredDeletes();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr) << "the list was not released";
}

TEST_F(ErrorDialog, TheMarkerIsCaseSensitive)
{
    modal->then([](plat::ui::Form& f) { f.setModalResult(plat::ui::Result::Ok); }, "F_Erro");
    F_Erro->Translate(nullptr, std::runtime_error("ctb_online: não é da contabilidade"));
    // The accounting branch would have brought this count down to 0, so an unchanged 2 shows that
    // the lower-case text took the ordinary path.
    EXPECT_EQ(count("KALVO_FIS.CONTABILIZACAO_PENDENCIA"), 2) << "the accounting branch ran";
}

// A modal showing that fails (a window the platform cannot show).
class FailingModal : public plat::ui::ModalService {
public:
    int run(plat::ui::Form&) override { throw std::runtime_error("cannot show"); }
};

TEST_F(ErrorDialog, WhenTheListFailsTheTableIsStillEmptiedAndTheErrorGoesOn)
{
    // The setter hands back the service it replaces, which is kept so that it can be put back
    // below.
    auto previous = plat::ui::setModalService(std::make_unique<FailingModal>());
    try {
        // The bare marker is enough to select the accounting branch; neither an ORA code nor a
        // colon is needed.
        F_Erro->Translate(nullptr, std::runtime_error("CTB_ONLINE"));
        ADD_FAILURE() << "the error did not go on";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "cannot show");
    }
    // Restored before the remaining checks. ADD_FAILURE does not leave the test, so this line is
    // also reached when no error came out.
    plat::ui::setModalService(std::move(previous));
    EXPECT_EQ(count("KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
    processDeferredDeletes();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

TEST_F(ErrorDialog, PrintingTheListGoesStraightToThePrinterWithCompanyAndPeriod)
{
    // The list is opened directly here, without Translate, so the test fills the table itself.
    host->execute("BEGIN KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;");
    std::vector<plat::report::Document> printed;
    // The replacement stores a copy of each document, so the pages can be read after the form is
    // deleted. It refers to a local vector and must be taken out again before the test ends.
    auto previous = TF_ProcessarContabilizacaoInconsistencia::setImpressora(
        [&](const plat::report::Document& d) { printed.push_back(d); });
    {
        QPointer<TF_ProcessarContabilizacaoInconsistencia> list =
            plat::ui::createForm<TF_ProcessarContabilizacaoInconsistencia>(F_ProcessarContabilizacaoInconsistencia);
        ASSERT_TRUE(list);
        const QString today = plat::DateTime::now().format(QStringLiteral("dd/mm/yyyy"));
        // Without any input the period runs from today to today.
        EXPECT_EQ(list->sPeriodoContabil, today + QStringLiteral(" a ") + today);
        plat::ui::click(list->B_Imprime);
        delete list.data();
    }
    TF_ProcessarContabilizacaoInconsistencia::setImpressora(std::move(previous));
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_GE(printed[0].pageCount(), 1);
    // The separator keeps neighbouring texts apart, so a part is found only if it lies within a
    // single printed text.
    const QString page = printed[0].texts(0).join(u'|');
    for (const QString& part : {QStringLiteral("Relação Inconsistências Contabilização"), QStringLiteral("Empresa:"),
                                QStringLiteral("FRIGORÍFICO RIO CLARETE LTDA"), QStringLiteral("Período:"),
                                QStringLiteral("Descrição"), QStringLiteral("000018740/1"),
                                QStringLiteral("Centro de custo inativo no lançamento do título."),
                                QStringLiteral("Kalvo - Sistemas Corporativos - RB"), QStringLiteral("Pag.: 1")})
        EXPECT_NE(page.indexOf(part), -1) << part.toStdString() << "\n in: " << page.toStdString();
}

} // namespace
