// The host contract: load, hand-over of the connection and the session rows, showing the invoice
// list (clock check, modal and not), shut-down; the screen registry; the data module's own
// connections.
#include "tests/support/LibraryTestSupport.h"

#include <filesystem>
#include <fstream>
#include <vector>
#include <QFile>
#include <QPointer>
#include <QTextStream>
#include "frame/ScreenRegistry.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_Erro.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/Translation.h"

namespace {

using U_Datamodule_Library::DataModule_Library;

// One row for KALVO_SESSION. The order goes into N_VALUE, and that column, not the insertion
// order, decides where the row's parameter ends up: the duplicated-names case inserts 2 before 1
// and gets them back as 1, 2.
struct SessionRow {
    const char* name;
    const char* value;
    double order;
};

// Rows put in before the hand-over and the state wanted after it. For example {"*BDE*LANGUAGE",
// "3", 1} must give the parameter "LANGUAGE=3" and language 3, and disappear from the table, so
// rowsLeft is 0.
struct HandOverCase {
    const char* label;
    std::vector<SessionRow> rows;
    QStringList params;            // Database1's parameters afterwards, in order
    // Counts from 1. The test indexes the three translated texts with language - 1, so a value
    // outside 1 to 3 would read past the list.
    int language;
    QString userName;              // what a name look-up of "USER NAME" finds
    int rowsLeft;                  // rows of the session table afterwards
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.label; }

// Serves the TEST_P cases and the TEST_F ones below. The latter must not call GetParam(), which
// has a value only inside a parameterised test.
class HandOver : public librarytest::LibraryTest, public ::testing::WithParamInterface<HandOverCase> {
protected:
    // Starts and ends no transaction itself, so a test can wrap the insert in the host's own
    // begin() and decide whether it is committed.
    void insertRows(const std::vector<SessionRow>& rows)
    {
        for (const auto& r : rows)
            host->execute("INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:1, :2, :3)",
                          {engine::Value(std::string(r.name)), engine::Value(std::string(r.value)),
                           engine::Value(r.order)});
    }
    // Counts on the host's connection, so a delete that is still uncommitted already shows here.
    int rowsLeft() { return int(host->scalar("SELECT COUNT(*) FROM KALVO.KALVO_SESSION").asInteger()); }
};

TEST_P(HandOver, InstallsTheSessionRowsAndSelectsTheLanguage)
{
    const auto& c = GetParam();
    // Created before sync(), so the test covers a translation that already exists when the
    // language changes.
    plat::ui::Translation translated;
    translated.setTexts(QStringLiteral("IDS_0"), {QStringLiteral("Sim"), QStringLiteral("Sí"), QStringLiteral("Yes")});
    insertRows(c.rows);
    sync();
    ASSERT_NE(DataModule_Library, nullptr);
    auto& db = *DataModule_Library->Database1;
    EXPECT_EQ(db.params, c.params);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), c.language);
    // With language 3 the index is 2 and the text must be "Yes"; a fallback to language 1 gives
    // "Sim".
    EXPECT_EQ(translated.text(QStringLiteral("IDS_0")), QStringList({"Sim", "Sí", "Yes"})[c.language - 1])
        << "the screens' translations do not follow the dispatcher";
    // With duplicated names the look-up returns the first line, "primeiro", which is the one with
    // the lower N_VALUE.
    EXPECT_EQ(db.param(QStringLiteral("USER NAME")), c.userName);
    EXPECT_EQ(rowsLeft(), c.rowsLeft);
    // The library works on the adopted handle: the same session as the host's.
    ASSERT_TRUE(db.connected());
    EXPECT_EQ(db.connectionPtr(), host);
    // No database is named here, so a correct count also shows that a plain query finds the
    // adopted connection by itself.
    plat::db::Query q;
    q.sql.add(QStringLiteral("SELECT COUNT(*) N FROM KALVO.KALVO_SESSION"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), c.rowsLeft);
}

// An unusable language still stays among the parameters: "en" and "9" are kept as text while the
// dispatcher falls back to 1. The prefix is removed wherever it occurs in a matching name, so
// "*BDE*DEFAULT *BDE*COMPANY" becomes "DEFAULT COMPANY". The labels become test names and must be
// unique.
INSTANTIATE_TEST_SUITE_P(SessionRows, HandOver, ::testing::Values(
    HandOverCase{"NoRows", {}, {}, 1, {}, 0},
    HandOverCase{"LanguageThreeSelectsEnglish", {{"*BDE*LANGUAGE", "3", 1}}, {"LANGUAGE=3"}, 3, {}, 0},
    HandOverCase{"DuplicatedNamesInNValueOrder",
                 {{"*BDE*USER NAME", "segundo", 2}, {"*BDE*USER NAME", "primeiro", 1}},
                 {"USER NAME=primeiro", "USER NAME=segundo"}, 1, "primeiro", 0},
    HandOverCase{"PrefixTwiceInANameLosesBoth", {{"*BDE*DEFAULT *BDE*COMPANY", "7", 1}},
                 {"DEFAULT COMPANY=7"}, 1, {}, 0},
    HandOverCase{"TheWholeHostSet",
                 {{"*BDE*LANGUAGE", "2", 1}, {"*BDE*DEFAULT COMPANY", "1", 2}, {"*BDE*SERVER NAME", "erp.db", 3},
                  {"*BDE*USER NAME", "MARIA", 4}, {"*BDE*PASSWORD", "x", 5}},
                 {"LANGUAGE=2", "DEFAULT COMPANY=1", "SERVER NAME=erp.db", "USER NAME=MARIA", "PASSWORD=x"}, 2,
                 "MARIA", 0},
    HandOverCase{"LanguageNotANumberGivesOne", {{"*BDE*LANGUAGE", "en", 1}}, {"LANGUAGE=en"}, 1, {}, 0},
    HandOverCase{"LanguageOutOfRangeGivesOne", {{"*BDE*LANGUAGE", "9", 1}}, {"LANGUAGE=9"}, 1, {}, 0},
    // Rows not meant for the library are neither read nor deleted; the prefix is case-sensitive.
    HandOverCase{"OtherRowsStay", {{"LANGUAGE", "3", 1}, {"*bde*LANGUAGE", "3", 2}, {"X*BDE*LANGUAGE", "3", 3}},
                 {}, 1, {}, 3},
    HandOverCase{"EmptyValueKept", {{"*BDE*PASSWORD", "", 1}}, {"PASSWORD="}, 1, {}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HandOver, DeletesTheRowsInTheHostsTransactionWithoutCommitting)
{
    host->begin();
    insertRows({{"*BDE*LANGUAGE", "3", 1}});
    sync();
    EXPECT_EQ(rowsLeft(), 0);
    ASSERT_TRUE(host->inTransaction()) << "the library committed the host's transaction";
    host->rollback();
    EXPECT_EQ(rowsLeft(), 0) << "rolled back insert and delete together";
    // The first half undid insert and delete together, which leaves 0 rows either way. Here the
    // insert is committed first, so the rollback can only undo the delete, and the row must come
    // back.
    host->begin();
    insertRows({{"*BDE*LANGUAGE", "3", 1}});
    host->commit();
    host->begin();
    sync();
    host->rollback();
    EXPECT_EQ(rowsLeft(), 1) << "the delete belonged to the host's transaction";
}

TEST_F(HandOver, AdoptingRunsNoAfterConnectStep)
{
    // The host's own session settings stay as the host made them.
    host->session().company = 2;
    // Company 2 and this format both differ from what opening a connection through the data module
    // sets (company 1 by default, DD/MM/YYYY), so a run of that step would be visible.
    host->session().dateFormat = "YYYY-MM-DD";
    insertRows({{"*BDE*DEFAULT COMPANY", "1", 1}});
    // With no role password in this variable, sync() still has to succeed, since adopting a
    // connection enables no role.
    librarytest::EnvVar pw("KALVO_ROLE_PASSWORD", std::nullopt);
    sync();
    EXPECT_EQ(host->session().company, 2);
    EXPECT_EQ(host->session().dateFormat, "YYYY-MM-DD");
    EXPECT_TRUE(host->session().roles.empty());
}

TEST_F(HandOver, ASecondHandOverClosesTheDataSetsAndReplacesTheParameters)
{
    insertRows({{"*BDE*LANGUAGE", "3", 1}, {"*BDE*USER NAME", "ANA", 2}});
    sync();
    plat::db::Query q;
    q.sql.add(QStringLiteral("SELECT 1 X FROM DUAL"));
    q.open();
    // Only the language is handed over this time. ANA's USER NAME line must be gone afterwards,
    // because the parameter list is replaced and not merged.
    insertRows({{"*BDE*LANGUAGE", "2", 1}});
    sync();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(DataModule_Library->Database1->params, QStringList{"LANGUAGE=2"});
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    sync();   // no rows this time: everything goes, the language falls back to 1
    EXPECT_TRUE(DataModule_Library->Database1->params.isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_F(HandOver, ANullHandleIsRefusedAndReachesTheHost)
{
    // Calls the export directly, because a zero handle has to be passed. The exception must leave
    // the export and arrive at the caller.
    EXPECT_THROW(DBSync(0, 0, 0), std::exception);
}

TEST_F(HandOver, BeforeTheHandOverTheDatabaseHoldsOnlyDriverOptions)
{
    // There is no sync() in this test: it looks at the state that loading alone leaves behind.
    auto& db = *DataModule_Library->Database1;
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(db.databaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(plat::db::Database::find(QStringLiteral("data_base")), &db);
    EXPECT_EQ(db.params.size(), 18);
    EXPECT_EQ(db.params.back(), QStringLiteral("DEFAULT COMPANY=1"));
    // isEmpty() does not tell a missing line from one without a value; both are accepted here.
    for (const char* name : {"SERVER NAME", "USER NAME", "PASSWORD", "PATH"})
        EXPECT_TRUE(db.param(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

// ---- showing the invoice list ----

// Stands in for the invoice list: a plain form created as the list is.
class FixtureList : public plat::ui::Form {
public:
    // The object name is what the scripted modal actions are matched against, so it has to equal
    // the real list's name.
    FixtureList() : plat::ui::Form(nullptr, QStringLiteral("F_NotasEntrada")) { resize(300, 200); }
};
// Set by createForm() to the newest fixture and back to null when that form is freed, in the way
// the real screen's global works.
FixtureList* F_Fixture = nullptr;

FixtureList* createFixture() { return plat::ui::createForm<FixtureList>(F_Fixture); }

// Session clock offsets are in days, and a day has 86400 seconds.
constexpr double kSecond = 1.0 / 86400.0;

struct ClockCase {
    const char* label;
    double offset;        // server clock minus local clock, days
    bool shown;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.label; }

class ClockCheck : public librarytest::LibraryTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockCheck, ModalListOpensOnlyWithinAnEighthOfADay)
{
    const auto& c = GetParam();
    sync();
    // Set on the host's session after the hand-over. The library works on that same session, so
    // its clock check reads this value.
    host->session().clockOffsetDays = c.offset;
    // A QPointer becomes null when its object is deleted, which lets the test ask afterwards
    // whether the list was freed without touching a dead pointer.
    QPointer<FixtureList> list = createFixture();
    // Only the outcome that the case expects is scripted: either an action for the modal list or
    // the warning dialog.
    if (c.shown) modal->then([](plat::ui::Form& f) { f.setModalResult(plat::ui::Result::Ok); }, "F_NotasEntrada");
    else dialogs->expect(plat::ui::MsgType::Warning, QString::fromUtf8(LibraryMain::AvisoRelogio));
    LibraryMain::ExibeNotasEntrada(list, true);
    if (c.shown) {
        EXPECT_EQ(modal->shown(), QStringList{"F_NotasEntrada"});
        EXPECT_TRUE(dialogs->records().empty());
    } else {
        EXPECT_TRUE(modal->shown().isEmpty()) << "the list was shown";
        ASSERT_EQ(dialogs->records().size(), 1u);
        const auto& r = dialogs->records()[0].request;
        EXPECT_EQ(r.text, QString::fromUtf8(LibraryMain::AvisoRelogio));
        EXPECT_EQ(r.type, plat::ui::MsgType::Warning);
        EXPECT_EQ(r.buttons, plat::ui::Buttons(plat::ui::Btn::Ok));
    }
    // Freed in both cases, and the global no longer refers to it.
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(F_Fixture, nullptr);
}

// An eighth of a day is 3 hours, 10800 seconds. Exactly 10800 ahead still opens and 10801 does
// not; behind, 10799 opens and 10801 does not. The sign of the offset therefore makes no
// difference to the limit.
INSTANTIATE_TEST_SUITE_P(Offsets, ClockCheck, ::testing::Values(
    ClockCase{"SameClock", 0, true},
    ClockCase{"ExactlyAnEighthAhead", 0.125, true},
    ClockCase{"OneSecondMoreAhead", 0.125 + kSecond, false},
    ClockCase{"AnEighthLessASecondBehind", -0.125 + kSecond, true},
    ClockCase{"OneSecondMoreBehind", -0.125 - kSecond, false},
    ClockCase{"DaysApart", 3, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ClockCheck, NotModalShowsEvenWithADistantClockAndKeepsTheList)
{
    sync();
    // Two days is far beyond the eighth of a day allowed for a modal list, so this shows that the
    // check applies to modal calls only.
    host->session().clockOffsetDays = 2;
    QPointer<FixtureList> list = createFixture();
    LibraryMain::ExibeNotasEntrada(list, false);
    ASSERT_FALSE(list.isNull());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(dialogs->records().empty());
    list->close();   // closing hides it; it stays owned until the library goes
    // Runs pending deleteLater() calls. Without it a list that close() had scheduled for deletion
    // would still look alive in the next check.
    processDeferredDeletes();
    EXPECT_FALSE(list.isNull());
}

class Request : public librarytest::LibraryTest {};

TEST_F(Request, TwoNotModalCallsLeaveTwoListsAndLibExitFreesNeither)
{
    sync();
    // Replaces the factory registered at loading, so that the export builds the plain fixture
    // instead of the real invoice screen.
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"), [] { return createFixture(); });
    Ex_F_NotasEntrada(0, false);
    QPointer<FixtureList> first = F_Fixture;
    Ex_F_NotasEntrada(0, false);
    QPointer<FixtureList> second = F_Fixture;
    ASSERT_TRUE(first && second);
    // Each call builds a new form, and the global moves on to the newest. The first list is then
    // reachable only through the pointer kept here.
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(F_Fixture, second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());

    // Taken before LibExit(), because the global is null afterwards and could not show whether the
    // form itself was freed.
    QPointer<U_Erro::TF_Erro> erro = U_Erro::F_Erro;
    LibExit();
    processDeferredDeletes();
    EXPECT_EQ(U_Erro::F_Erro, nullptr);
    EXPECT_TRUE(erro.isNull());
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_FALSE(first.isNull()) << "LibExit freed a list";
    EXPECT_FALSE(second.isNull()) << "LibExit freed a list";
    // Unloading: the application object frees the lists.
    LibraryMain::DescarregaBiblioteca();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(Request, ModalCallFreesTheList)
{
    sync();
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"), [] { return createFixture(); });
    // Cancel here and Ok in the clock cases: the list has to be freed after either result.
    modal->then([](plat::ui::Form& f) {
        EXPECT_EQ(&f, F_Fixture) << "the global refers to the list while it is shown";
        f.setModalResult(plat::ui::Result::Cancel);
    }, "F_NotasEntrada");
    Ex_F_NotasEntrada(0, true);
    EXPECT_EQ(F_Fixture, nullptr);
}

TEST_F(Request, TheExportCreatesTheInvoiceListUnderItsGlobalName)
{
    sync();
    Ex_F_NotasEntrada(0, false);
    ASSERT_NE(U_NotasEntrada::F_NotasEntrada, nullptr);
    EXPECT_EQ(U_NotasEntrada::F_NotasEntrada->objectName(), QStringLiteral("F_NotasEntrada"));
    EXPECT_TRUE(U_NotasEntrada::F_NotasEntrada->isVisible());
    EXPECT_TRUE(dialogs->records().empty());
    // A list that is not modal stays alive after the call, so the test frees it. The destruction
    // must also clear the global, or it would keep pointing at a dead form.
    delete U_NotasEntrada::F_NotasEntrada;
    EXPECT_EQ(U_NotasEntrada::F_NotasEntrada, nullptr);
}

TEST_F(Request, AnUnregisteredScreenRaisesTheNotAvailableError)
{
    sync();
    // Adding an empty factory removes the registration. The loop then tries a removed name through
    // the export and a name that was not registered through the registry, and wants the same error
    // text.
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"), {});
    for (const QString& name : {QStringLiteral("F_NotasEntrada"), QStringLiteral("F_NaoCadastrada")}) {
        try {
            if (name == u"F_NotasEntrada") Ex_F_NotasEntrada(0, false);
            else ScreenRegistry::create(name);
            // Reached only when no exception was raised.
            ADD_FAILURE() << "opened " << name.toStdString();
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("A tela %1 ainda não está disponível.").arg(name));
        }
    }
    EXPECT_TRUE(dialogs->records().empty());
}

TEST(ScreenRegistryTest, FindsByNameWithoutCaseReplacesAndRemoves)
{
    int made = 0;
    // Each factory writes its id into made, so the tests can tell which one ran; the null form it
    // returns is enough for that. The factories refer to a local variable, which is one reason to
    // clear the registry at the end.
    const auto counting = [&made](int id) {
        return ScreenRegistry::Factory([&made, id]() -> plat::ui::Form* { made = id; return nullptr; });
    };
    // add() hands back the factory it replaced, so an empty result means the name was free. This
    // and the exact list of names below need a registry that starts empty.
    EXPECT_FALSE(ScreenRegistry::add(QStringLiteral("F_Um"), counting(1)));
    ScreenRegistry::add(QStringLiteral("F_Dois"), counting(2));
    EXPECT_TRUE(ScreenRegistry::contains(QStringLiteral("f_um")));
    ScreenRegistry::create(QStringLiteral("F_UM"));
    EXPECT_EQ(made, 1);
    // Replacing keeps the first registration's place and hands back the old factory.
    ScreenRegistry::Factory old = ScreenRegistry::add(QStringLiteral("F_Um"), counting(3));
    ASSERT_TRUE(old);
    old();
    EXPECT_EQ(made, 1);
    ScreenRegistry::create(QStringLiteral("F_Um"));
    EXPECT_EQ(made, 3);
    EXPECT_EQ(ScreenRegistry::names(), QStringList({"F_Um", "F_Dois"}));
    ScreenRegistry::add(QStringLiteral("F_Um"), {});
    EXPECT_FALSE(ScreenRegistry::contains(QStringLiteral("F_Um")));
    EXPECT_EQ(ScreenRegistry::names(), QStringList{"F_Dois"});
    ScreenRegistry::clear();
    EXPECT_TRUE(ScreenRegistry::names().isEmpty());
}

TEST_F(Request, LoadingRegistersTheInvoiceList)
{
    EXPECT_TRUE(ScreenRegistry::contains(QStringLiteral("F_NotasEntrada")));
    LibraryMain::DescarregaBiblioteca();
    EXPECT_FALSE(ScreenRegistry::contains(QStringLiteral("F_NotasEntrada"))) << "registrations outlived the library";
    // Loading a second time in the same process has to work and register the screen again.
    LibraryMain::CarregaBiblioteca();
    EXPECT_TRUE(ScreenRegistry::contains(QStringLiteral("F_NotasEntrada")));
}

TEST_F(Request, UnhandledErrorsOfScreensReachTheErrorDialogAfterTheHandOver)
{
    sync();
    // The cast is valid because the action is tied to the name "F_Erro". The text of the exception
    // must arrive in sMensagemTecnica.
    modal->then([](plat::ui::Form& f) {
        EXPECT_EQ(static_cast<U_Erro::TF_Erro&>(f).sMensagemTecnica, QStringLiteral("falhou"));
        f.setModalResult(plat::ui::Result::Ok);
    }, "F_Erro");
    EXPECT_FALSE(plat::ui::runHandler([] { throw std::runtime_error("falhou"); }));
    EXPECT_EQ(modal->shown(), QStringList{"F_Erro"});
}

// ---- connections the library opens itself ----

struct AfterConnectCase {
    const char* label;
    std::optional<std::string> company;   // DEFAULT COMPANY line, none when missing
    double expected;
};

void PrintTo(const AfterConnectCase& c, std::ostream* os) { *os << c.label; }

class AfterConnect : public ::testing::TestWithParam<AfterConnectCase> {
protected:
    // The members are initialised before this body runs, so the role password is already in the
    // environment when the company database is created and takes it over.
    AfterConnect()
    {
        librarytest::app();
        erpdb::registerRoutines();
        path = QDir(dir.path()).filePath(QStringLiteral("empresa.db")).toStdString();
        kalvotest::companyDatabase(false, path);   // the role gets the password set now
    }
    QTemporaryDir dir;
    // HOME points to a folder that does not exist and the password file variable is unset, which
    // leaves the variable below as the password's source.
    librarytest::EnvVar home{"HOME", QDir::tempPath().toStdString() + "/no-such-home"};
    librarytest::EnvVar file{"KALVO_ROLE_PASSWORD_FILE", std::nullopt};
    librarytest::EnvVar pw{"KALVO_ROLE_PASSWORD", std::string("papel-secreto")};
    std::string path;
};

TEST_P(AfterConnect, EnablesTheRoleSetsNlsAndTheCompany)
{
    const auto& c = GetParam();
    U_Datamodule_Library::TDataModule_Library dm;
    // Assigns the whole list instead of adding to it. That removes the default "DEFAULT COMPANY=1"
    // line too, so the case Missing really has none.
    dm.Database1->params = {QStringLiteral("PATH=") + QString::fromStdString(path)};
    if (c.company) dm.Database1->params << QStringLiteral("DEFAULT COMPANY=") + QString::fromStdString(*c.company);
    dm.Database1->open();
    auto& s = dm.Database1->connection().session();
    EXPECT_EQ(s.roles.count("KALVO_USER"), 1u);
    EXPECT_EQ(s.dateFormat, "DD/MM/YYYY");
    EXPECT_EQ(s.company, c.expected);
}

// "3,5" is read with a decimal comma and gives 3.5. A missing line and one that is no number both
// fall back to company 1.
INSTANTIATE_TEST_SUITE_P(DefaultCompany, AfterConnect, ::testing::Values(
    AfterConnectCase{"Given", "2", 2},
    AfterConnectCase{"Missing", std::nullopt, 1},
    AfterConnectCase{"NotANumber", "abc", 1},
    AfterConnectCase{"Fraction", "3,5", 3.5}),
    [](const auto& info) { return std::string(info.param.label); });

struct RoleFailureCase {
    const char* label;
    std::optional<std::string> password;
};

class AfterConnectRole : public AfterConnect {};

TEST_F(AfterConnectRole, AWrongOrMissingPasswordFailsTheOpenWithoutShowingIt)
{
    // The database was created with the fixture's password, so all three must fail. The quotes in
    // the third must be taken as part of the password and not as the end of a quoted one.
    for (const auto& c : {RoleFailureCase{"Wrong", std::string("outra-senha-qualquer")},
                          RoleFailureCase{"Missing", std::nullopt},
                          RoleFailureCase{"QuotesCannotEscape", std::string("x\" OR \"1")}}) {
        SCOPED_TRACE(c.label);
        librarytest::EnvVar wrong("KALVO_ROLE_PASSWORD", c.password);
        U_Datamodule_Library::TDataModule_Library dm;
        dm.Database1->params = {QStringLiteral("PATH=") + QString::fromStdString(path)};
        try {
            dm.Database1->open();
            ADD_FAILURE() << "opened";
        } catch (const std::exception& e) {
            const std::string text = e.what();
            // The message has to name the role, so that the cause can be found, while containing
            // neither the right password nor the one tried.
            EXPECT_NE(text.find("KALVO_USER"), std::string::npos) << text;
            EXPECT_EQ(text.find("papel-secreto"), std::string::npos);
            if (c.password) { EXPECT_EQ(text.find(*c.password), std::string::npos) << text; }
        }
        // A failure in the step after connecting must not leave a connection open without its
        // role.
        EXPECT_FALSE(dm.Database1->connected());
    }
}

TEST_F(AfterConnectRole, SetEmpresaChangesTheSessionsCompany)
{
    U_Datamodule_Library::TDataModule_Library dm;
    dm.Database1->params = {QStringLiteral("PATH=") + QString::fromStdString(path)};
    dm.Database1->open();
    dm.SetEmpresa(2);
    EXPECT_EQ(dm.Database1->connection().session().company, 2);
}

// ---- the grid localizer file ----

class Localizer : public ::testing::Test {
protected:
    // The folder is a global setting and has to be in place before a data module is constructed,
    // because the tests expect the module to have its localizer ready right after construction.
    Localizer() { librarytest::app(); U_Datamodule_Library::DefinePastaExecutavel(dir.path()); }
    // Resets the global setting, which would otherwise still name the temporary folder after it is
    // removed.
    ~Localizer() override { U_Datamodule_Library::DefinePastaExecutavel({}); }
    void write(const QString& text)
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("traducaodevexpress.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        // The temporary stream writes its buffer out at the end of this statement, and the file
        // closes when the function returns, so a module created next reads the complete text.
        QTextStream(&f) << text;
    }
    QTemporaryDir dir;
};

TEST_F(Localizer, AMissingFileLeavesTheGridTextsAlone)
{
    U_Datamodule_Library::TDataModule_Library dm;
    EXPECT_FALSE(dm.cxLocalizer->active);
    // The second argument is the text to fall back on, and it comes back unchanged when there is
    // no translation.
    EXPECT_EQ(dm.cxLocalizer->translate(QStringLiteral("sGridFilter"), QStringLiteral("Filter")),
              QStringLiteral("Filter"));
}

TEST_F(Localizer, ThePresentFileSelectsItsSecondLanguage)
{
    write(QStringLiteral("[English]\nsGridFilter=Filter\n[Portuguese (Brazil)]\nsGridFilter=Filtro\n"
                         "sGridNoData=Sem dados\n[Spanish]\nsGridFilter=Filtrar\n"));
    U_Datamodule_Library::TDataModule_Library dm;
    EXPECT_TRUE(dm.cxLocalizer->active);
    // The index counts from 0: [English] is 0 and [Portuguese (Brazil)] is 1. The choice goes by
    // position in the file, so reordering the sections changes the language.
    EXPECT_EQ(dm.cxLocalizer->languageIndex(), 1);
    EXPECT_EQ(dm.cxLocalizer->translate(QStringLiteral("sGridFilter"), QStringLiteral("Filter")),
              QStringLiteral("Filtro"));
    EXPECT_EQ(dm.cxLocalizer->translate(QStringLiteral("sUnknown"), QStringLiteral("Text")), QStringLiteral("Text"));
}

TEST_F(Localizer, AFileWithOneLanguageTranslatesNothing)
{
    write(QStringLiteral("[English]\nsGridFilter=Filter\n"));
    U_Datamodule_Library::TDataModule_Library dm;
    EXPECT_TRUE(dm.cxLocalizer->active);
    // The fallback is "x" and not "Filter", so a translation wrongly taken from the English
    // section would show.
    EXPECT_EQ(dm.cxLocalizer->translate(QStringLiteral("sGridFilter"), QStringLiteral("x")), QStringLiteral("x"));
}

} // namespace
