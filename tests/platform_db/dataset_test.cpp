/*
 * Exercises the dataset layer on rows held in memory, with no database opened: cursor movement,
 * edit states and events, cached changes, searches, display texts and the notices a DataSource
 * hands to its links. Most tests start from the rows of threeRows(), so expected values such as
 * 10.5, 30 or "beta" come from there. The parameterised suites run one short body over a table of
 * cases, and PrintTo gives a case a readable form in failure output. A stored field is written
 * between edit(), insert() or append() and the post() or cancel() that ends the change, and the
 * tests follow that order.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

using namespace plat;
using namespace plat::db;

namespace {

// A client-only dataset (criteria rows, selection marks): declared fields, rows in memory.
std::unique_ptr<DataSet> memRows(std::initializer_list<std::tuple<int, const char*, double>> rows)
{
    // The fields are declared before openClientOnly(), as there is no query to take them from.
    // DATA is given no value here and stays null in all rows; the Locating case that searches for
    // null depends on that.
    auto ds = std::make_unique<DataSet>();
    ds->setObjectName("Q_Mem");
    ds->addField("ID", FieldType::LargeInt);
    ds->addField("NOME", FieldType::String, 20);
    ds->addField("VALOR", FieldType::Float);
    ds->addField("DATA", FieldType::DateTime);
    ds->openClientOnly();
    for (const auto& [id, nome, valor] : rows) {
        ds->append();
        ds->field("ID").setAsInteger(id);
        ds->field("NOME").setAsString(nome);
        ds->field("VALOR").setAsFloat(valor);
        ds->post();
    }
    // Appending leaves the cursor on the newest row, so it is moved back to give the tests a
    // common start. With an empty list this does nothing harmful: bof and eof are simply both
    // true.
    ds->first();
    return ds;
}

std::unique_ptr<DataSet> threeRows()
{
    // The IDs equal the row positions, which lets tests compare either one. "beta" is in lower
    // case so that the Locating cases can tell an exact match from one that ignores case.
    return memRows({{1, "Alfa", 10.5}, {2, "beta", 20}, {3, "Gama", 30}});
}

// steps is a string of one-letter moves run from left to right; the other members are the position
// and flags expected after the last move.
struct MoveCase { const char* steps; int recNo; bool bof, eof; };
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.steps; }

class Navigation : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Navigation, KeepsEofBofAndRecNo)
{
    auto ds = threeRows();
    // A letter without a case below is skipped silently, so a new kind of step needs its own case.
    for (const char* s = GetParam().steps; *s; ++s) {
        switch (*s) {
        case 'F': ds->first(); break;
        case 'L': ds->last(); break;
        case 'N': ds->next(); break;
        case 'P': ds->prior(); break;
        // Five is more than the number of rows, so the move is cut at the edge: "F+" stops on row
        // 3 with eof set, and "L-" stops on row 1 with bof set.
        case '+': ds->moveBy(5); break;
        case '-': ds->moveBy(-5); break;
        }
    }
    EXPECT_EQ(ds->recNo(), GetParam().recNo) << GetParam().steps;
    EXPECT_EQ(ds->bof(), GetParam().bof) << GetParam().steps;
    EXPECT_EQ(ds->eof(), GetParam().eof) << GetParam().steps;
}

// Standing on the last row does not by itself mean eof when it was reached by next(): "FNN" is on
// row 3 with eof false, and one more N stays on row 3 and sets it. last() sets eof at once, as
// first() sets bof. In "FNNNP" the failed step did not move the cursor, so prior() goes from 3 to
// 2 and clears eof.
INSTANTIATE_TEST_SUITE_P(Steps, Navigation, ::testing::Values(
    MoveCase{"F", 1, true, false}, MoveCase{"FN", 2, false, false}, MoveCase{"FNN", 3, false, false},
    MoveCase{"FNNN", 3, false, true}, MoveCase{"L", 3, false, true}, MoveCase{"LP", 2, false, false},
    MoveCase{"FP", 1, true, false}, MoveCase{"F+", 3, false, true}, MoveCase{"L-", 1, true, false},
    MoveCase{"FNNNP", 2, false, false}));

// With no current row, recNo is 0, fields read as null and next() is harmless, but remove() throws
// because there is nothing to delete.
TEST(DataSetWalk, EmptyDataSetIsBothEofAndBof)
{
    auto ds = memRows({});
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->eof());
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->recNo(), 0);
    ds->next();
    EXPECT_TRUE(ds->eof());
    EXPECT_TRUE(ds->field("NOME").isNull());
    EXPECT_THROW(ds->remove(), DatabaseError);
    int n = 0;
    // The usual walk over a dataset: eof turns true on the next() that fails from row 3, after the
    // body has run for that row too, which gives 3.
    for (auto r = threeRows(); !r->eof(); r->next()) ++n;
    EXPECT_EQ(n, 3);
}

TEST(DataSetEditing, StatesAndEventsInOrder)
{
    auto ds = threeRows();
    std::vector<std::string> log;
    // The returned handler keeps the name by value, since it runs long after this call has ended,
    // and the log by reference, so that all events land in one list in the order they fire.
    auto rec = [&](const char* n) { return [&log, n](DataSet&) { log.push_back(n); }; };
    ds->beforeEdit = rec("beforeEdit");
    ds->beforePost = rec("beforePost");
    ds->afterPost = rec("afterPost");
    ds->beforeInsert = rec("beforeInsert");
    // Fills in a default for a new row. No edit() is needed, as the dataset is already inserting
    // when this runs; the 1 is read back after insert() below.
    ds->onNewRecord = [&](DataSet& d) { log.push_back("onNewRecord"); d.field("VALOR").setAsFloat(1); };
    ds->beforeCancel = rec("beforeCancel");
    ds->afterCancel = rec("afterCancel");
    ds->beforeDelete = rec("beforeDelete");
    ds->afterDelete = rec("afterDelete");

    ds->edit();
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    ds->field("NOME").setAsString("Alfa 2");
    EXPECT_TRUE(ds->field("NOME").modified());
    // oldValue() still gives the text from before the edit, while asString() would already give
    // the new one.
    EXPECT_EQ(ds->field("NOME").oldValue(), Variant("Alfa"));
    ds->post();
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    EXPECT_EQ(ds->field("NOME").asString(), "Alfa 2");

    ds->last();
    ds->insert();   // before the current row
    EXPECT_EQ(ds->field("VALOR").asFloat(), 1);
    ds->field("ID").setAsInteger(9);
    ds->post();
    // The new row took position 3 and pushed "Gama" to 4; insert() puts it before the current row,
    // where append() would put it at the end.
    EXPECT_EQ(ds->recNo(), 3);
    EXPECT_EQ(ds->recordCount(), 4);

    // append() raises the same events as insert(). cancel() then drops the unposted row, so the
    // count stays at 4 and no post event is logged.
    ds->append();
    ds->cancel();
    EXPECT_EQ(ds->recordCount(), 4);

    ds->first();
    ds->remove();
    EXPECT_EQ(ds->field("ID").asInteger(), 2);   // the next row becomes current
    EXPECT_EQ(ds->recordCount(), 3);
    // Four operations in a row: edit and post, insert and post, append and cancel, remove. An
    // event added to the dataset and recorded above has to be placed in this list too.
    const std::vector<std::string> want = {"beforeEdit", "beforePost", "afterPost", "beforeInsert",
                                           "onNewRecord", "beforePost", "afterPost", "beforeInsert",
                                           "onNewRecord", "beforeCancel", "afterCancel",
                                           "beforeDelete", "afterDelete"};
    EXPECT_EQ(log, want);
}

// A before event that throws stops the operation before it takes effect, and the exception reaches
// the caller. The dataset stays in the state it had: Browse for edit(), remove() and append(),
// Edit for post().
TEST(DataSetEditing, SilentAbortInBeforeEventsKeepsTheState)
{
    auto ds = threeRows();
    auto abort = [](DataSet&) { abortSilently(); };
    ds->beforeEdit = abort;
    EXPECT_THROW(ds->edit(), SilentAbort);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
    // Cleared so that the edit() needed for the post() check can go through.
    ds->beforeEdit = nullptr;

    ds->beforePost = abort;
    ds->edit();
    ds->field("NOME").setAsString("x");
    EXPECT_THROW(ds->post(), SilentAbort);
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    // The aborted post() keeps the typed value as well as the state, so a user could correct the
    // row and post again.
    EXPECT_EQ(ds->field("NOME").asString(), "x");
    ds->beforePost = nullptr;
    // Leaves Edit, so that the delete and insert checks start from Browse.
    ds->cancel();

    ds->beforeDelete = abort;
    EXPECT_THROW(ds->remove(), SilentAbort);
    EXPECT_EQ(ds->recordCount(), 3);
    ds->beforeInsert = abort;
    EXPECT_THROW(ds->append(), SilentAbort);
    EXPECT_EQ(ds->state(), DataSetState::Browse);
}

TEST(DataSetEditing, FieldRulesRefuseBadValues)
{
    auto ds = threeRows();
    EXPECT_THROW(ds->field("NOME").setAsString("x"), DatabaseError);   // not in edit mode
    ds->field("NOME").required = true;
    ds->field("ID").readOnly = true;
    // The handler reads the proposed value through the field itself. Throwing puts the former
    // value back: -1 is refused and the field reads 10.5 again.
    ds->field("VALOR").onValidate = [](Field& f) {
        if (f.asFloat() < 0) throw DatabaseError("Valor negativo");
    };
    ds->edit();
    EXPECT_THROW(ds->field("ID").setAsInteger(5), DatabaseError);
    EXPECT_THROW(ds->field("VALOR").setAsFloat(-1), DatabaseError);
    EXPECT_EQ(ds->field("VALOR").asFloat(), 10.5);                    // refused value not kept
    EXPECT_THROW(ds->field("VALOR").setAsString("abc"), ConversionError);
    // Emptying a required field is allowed while editing; the rule is checked by post(), which
    // throws and leaves the row in Edit.
    ds->field("NOME").clear();
    EXPECT_THROW(ds->post(), DatabaseError);                            // required
    EXPECT_EQ(ds->state(), DataSetState::Edit);
    // The text has 33 characters and the field was declared with 20, so what remains is "Um nome
    // longo demais". Too long a text is cut without an exception.
    ds->field("NOME").setAsString("Um nome longo demais para o campo");
    EXPECT_EQ(ds->field("NOME").asString().size(), 20);               // cut to the size
    ds->field("NOME").setAsString("");
    EXPECT_TRUE(ds->field("NOME").isNull());                           // empty text is null
}

TEST(DataSetEditing, OnChangeFiresAfterTheValueIsStored)
{
    auto ds = threeRows();
    QString seen;
    // The handler takes the value from the field, not from an argument, so it would see "Alfa" if
    // it ran before the new text was stored.
    ds->field("NOME").onChange = [&](Field& f) { seen = f.asString(); };
    ds->edit();
    ds->field("NOME").setAsString("Novo");
    EXPECT_EQ(seen, "Novo");
}

TEST(CachedChanges, StatusPerRowAndCancelRestoresEverything)
{
    auto ds = threeRows();
    ds->cachedUpdates = true;
    ds->commitUpdates();   // rows appended while building the fixture are the baseline
    EXPECT_FALSE(ds->updatesPending());
    ds->edit();
    ds->field("VALOR").setAsFloat(99);
    ds->post();
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Modified);
    // The baseline value outlives post() while the change is cached; a later commit or cancel
    // settles it.
    EXPECT_EQ(ds->field("VALOR").oldValue(), Variant(10.5));
    ds->next();
    ds->remove();   // "beta"
    ds->append();
    ds->field("ID").setAsInteger(4);
    ds->post();
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Inserted);
    // A row added in the cache has no baseline, so its old values are null.
    EXPECT_TRUE(ds->field("ID").oldValue().isNull());
    ds->edit();                           // an inserted row edited again stays inserted
    ds->field("NOME").setAsString("Delta");
    ds->post();
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Inserted);
    EXPECT_TRUE(ds->updatesPending());
    // One row deleted and one appended leave the count at 3, so the count alone does not tell
    // whether changes are pending.
    EXPECT_EQ(ds->recordCount(), 3);

    // Undoes all three kinds of change at once: the edit of row 1, the deletion of "beta" and the
    // appended row 4.
    ds->cancelUpdates();
    EXPECT_FALSE(ds->updatesPending());
    ASSERT_EQ(ds->recordCount(), 3);
    std::vector<int> ids;
    for (ds->first(); !ds->eof(); ds->next()) ids.push_back(ds->field("ID").asInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));   // the deleted row is back in its place
    ds->first();
    EXPECT_EQ(ds->field("VALOR").asFloat(), 10.5);
}

TEST(CachedChanges, CommitKeepsValuesAsTheNewBaseline)
{
    auto ds = threeRows();
    ds->cachedUpdates = true;
    ds->commitUpdates();
    ds->edit();
    ds->field("NOME").setAsString("Alfa 2");
    ds->post();
    // Unlike cancelUpdates(), this keeps the current values and makes them the old values too, so
    // oldValue() moves from "Alfa" to "Alfa 2".
    ds->commitUpdates();
    EXPECT_EQ(ds->updateStatus(), UpdateStatus::Unmodified);
    EXPECT_EQ(ds->field("NOME").asString(), "Alfa 2");
    EXPECT_EQ(ds->field("NOME").oldValue(), Variant("Alfa 2"));
    ds->append();
    ds->post();
    ds->remove();                         // inserted and deleted in the cache: nothing pending
    EXPECT_FALSE(ds->updatesPending());
    // Removing the appended last row made "Gama" current, so this edit changes its VALOR from 30
    // to 1, and revertRecord() brings back 30 for that row.
    ds->edit();
    ds->field("VALOR").setAsFloat(1);
    ds->post();
    ds->revertRecord();
    EXPECT_FALSE(ds->updatesPending());
    EXPECT_EQ(ds->field("VALOR").asFloat(), 30);
}

// found is the ID of the row expected, or 0 for a miss, which works because no fixture row has ID
// 0.
struct LocateCase { const char* fields; std::vector<Variant> values; bool ci, partial; int found; };
void PrintTo(const LocateCase& c, std::ostream* os) { *os << c.fields << (c.ci ? " ci" : "") << (c.partial ? " partial" : ""); }

class Locating : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locating, FindsByOneOrSeveralFields)
{
    const auto& c = GetParam();
    auto ds = threeRows();
    // Starting on the last row shows that the search also finds rows before the cursor, and gives
    // a miss a known place to stay: ID 3.
    ds->last();
    const bool ok = ds->locate(c.fields, c.values, {c.ci, c.partial});
    EXPECT_EQ(ok, c.found > 0) << c.fields;
    EXPECT_EQ(ds->field("ID").asInteger(), c.found > 0 ? c.found : 3) << "a miss does not move";
}

// The text "2" matches the number 2, so keys are compared by value across types. Several fields
// are separated by semicolons, their names ignore case, and all values must match in one row: 1
// with "beta" fails because they belong to different rows. A null key matches a null field, and
// the first such row wins.
INSTANTIATE_TEST_SUITE_P(Keys, Locating, ::testing::Values(
    LocateCase{"ID", {Variant(2)}, false, false, 2},
    LocateCase{"ID", {Variant("2")}, false, false, 2},
    LocateCase{"NOME", {Variant("BETA")}, false, false, 0},
    LocateCase{"NOME", {Variant("BETA")}, true, false, 2},
    LocateCase{"NOME", {Variant("Ga")}, false, true, 3},
    LocateCase{"NOME", {Variant("ga")}, true, true, 3},
    LocateCase{"NOME", {Variant("Ga")}, false, false, 0},
    LocateCase{"ID;NOME", {Variant(1), Variant("Alfa")}, false, false, 1},
    LocateCase{"id;nome", {Variant(1), Variant("beta")}, false, false, 0},
    LocateCase{"DATA", {Variant::null()}, false, false, 1}));

TEST(Locating, LookupReadsWithoutMovingAndBookmarksReturn)
{
    auto ds = threeRows();
    ds->next();
    EXPECT_EQ(ds->lookup("ID", {Variant(3)}, "NOME"), Variant("Gama"));
    // A lookup that finds nothing gives null and does not throw; the cursor is still on row 2
    // after both calls.
    EXPECT_TRUE(ds->lookup("ID", {Variant(7)}, "NOME").isNull());
    EXPECT_EQ(ds->recNo(), 2);
    const Bookmark b = ds->bookmark();
    ds->last();
    ds->gotoBookmark(b);
    EXPECT_EQ(ds->field("NOME").asString(), "beta");
    // A bookmark stands for a row, not a position: once that row is deleted it is invalid,
    // although another row has taken its place.
    ds->remove();
    EXPECT_FALSE(ds->bookmarkValid(b));
    EXPECT_THROW(ds->gotoBookmark(b), DatabaseError);
    // An unknown field name is an error, not a miss, so it throws where a missing key would return
    // false.
    EXPECT_THROW(ds->locate("NAO_EXISTE", Variant(1)), DatabaseError);
}

TEST(CalculatedFields, ComputedOnEveryRowAndChange)
{
    DataSet ds;
    ds.addField("QTD", FieldType::Float);
    ds.addField("PRECO", FieldType::Float);
    ds.addField("TOTAL", FieldType::Float, 0, FieldKind::Calculated);
    // Calculated from the current row: 2 * 3.5 gives 7 even before post(), so the handler's result
    // follows changes to the inputs. After moving, the rows give 7 and 1, each from its own QTD
    // and PRECO.
    ds.onCalcFields = [](DataSet& d) {
        d.field("TOTAL").setAsFloat(d.field("QTD").asFloat() * d.field("PRECO").asFloat());
    };
    ds.openClientOnly();
    ds.append();
    ds.field("QTD").setAsFloat(2);
    ds.field("PRECO").setAsFloat(3.5);
    EXPECT_EQ(ds.field("TOTAL").asFloat(), 7);
    ds.post();
    ds.append();
    ds.field("QTD").setAsFloat(1);
    ds.field("PRECO").setAsFloat(1);
    ds.post();
    ds.first();
    EXPECT_EQ(ds.field("TOTAL").asFloat(), 7);
    ds.next();
    EXPECT_EQ(ds.field("TOTAL").asFloat(), 1);
}

// displayFormat and editMask are empty where the type's default text is to be tested.
struct TextCase { FieldType type; const char* displayFormat; const char* editMask; Variant value;
                  const char* display; };
void PrintTo(const TextCase& c, std::ostream* os) { *os << fieldTypeName(c.type) << " " << c.displayFormat << c.editMask; }

class DisplayTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DisplayTexts, FollowFormatsAndMasks)
{
    const auto& c = GetParam();
    DataSet ds;
    Field& f = ds.addField("F", c.type, 40);
    f.displayFormat = c.displayFormat;
    f.editMask = c.editMask;
    ds.openClientOnly();
    // A row must be open for writing before setValue() is accepted.
    ds.append();
    f.setValue(c.value);
    EXPECT_EQ(f.displayText().toStdString(), c.display);
}

// In a format the comma stands for grouping and the dot for decimals, while the output uses the
// local marks: 1234.5 becomes "1.234,50". Without a format nothing is grouped or padded for Float,
// but Currency adds "R$" and two decimals; its own format drops the symbol. A mask adds the
// punctuation to stored bare digits, and null gives an empty text even with a format.
INSTANTIATE_TEST_SUITE_P(Fields, DisplayTexts, ::testing::Values(
    TextCase{FieldType::Float, "###,###,##0.00", "", Variant(1234.5), "1.234,50"},
    TextCase{FieldType::Float, "", "", Variant(1234.5), "1234,5"},
    TextCase{FieldType::Float, ",0.00", "", Variant::null(), ""},
    TextCase{FieldType::DateTime, "dd/mm/yyyy", "", Variant(DateTime::encode(2024, 3, 5, 10)), "05/03/2024"},
    TextCase{FieldType::DateTime, "", "", Variant(DateTime::encode(2024, 3, 5, 10)), "05/03/2024 10:00:00"},
    TextCase{FieldType::String, "", "99.999.999/9999-99;0;_", Variant("12345678000190"), "12.345.678/0001-90"},
    TextCase{FieldType::Integer, "000000", "", Variant(42), "000042"},
    TextCase{FieldType::Memo, "", "", Variant("texto"), "(MEMO)"},
    TextCase{FieldType::Currency, "", "", Variant(-1234.5), "-R$ 1.234,50"},
    TextCase{FieldType::Currency, ",0.0000", "", Variant(2.5), "2,5000"}));

TEST(FieldTexts, GetAndSetTextHandlersAndBlobFiles)
{
    DataSet ds;
    Field& sit = ds.addField("SITUACAO", FieldType::String, 1);
    Field& doc = ds.addField("DOC", FieldType::Blob);
    // Changes what displayText() shows, not what is stored: asString() still gives "A" while the
    // display reads "Aberta".
    sit.onGetText = [](Field& f, QString& t, bool) { t = f.asString() == "A" ? "Aberta" : "Fechada"; };
    // Turns typed text into the stored code: "aberta" is reduced to its first letter in upper
    // case, which fits the field size of 1.
    sit.onSetText = [](Field& f, const QString& t) { f.setAsString(t.left(1).toUpper()); };
    ds.openClientOnly();
    ds.append();
    sit.setText("aberta");
    EXPECT_EQ(sit.asString(), "A");
    EXPECT_EQ(sit.displayText(), "Aberta");
    QTemporaryDir dir;
    const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
    // The length is passed explicitly because the data starts with a zero byte, at which a plain C
    // string would end.
    const QByteArray bytes("\x00\x10\xfe\xff", 4);
    {
        // The inner scope closes the file, so its bytes are on disk before loadFromFile() reads
        // them.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    doc.loadFromFile(in);
    EXPECT_TRUE(doc.modified());
    ds.post();
    EXPECT_EQ(doc.asBytes(), bytes);
    doc.saveToFile(out);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_THROW(doc.loadFromFile(dir.filePath("nao_existe")), DatabaseError);
}

TEST(DataSources, ReportStateAndDataChangesUnlessControlsAreDisabled)
{
    auto ds = threeRows();
    DataSource src;
    src.setDataSet(ds.get());
    std::vector<DataSetState> states;
    int dataChanges = 0, fieldChanges = 0, updates = 0;
    src.onStateChange = [&](DataSource& s) { states.push_back(s.state()); };
    // A null field means that the row as a whole changed; otherwise the notice names the one field
    // that did.
    src.onDataChange = [&](DataSource&, Field* f) { f ? ++fieldChanges : ++dataChanges; };
    DataLink link;
    link.setDataSource(&src);
    // Plays a control holding unsaved input: post() asks the links for their data first, so what
    // is written here becomes part of the posted row.
    link.updateData = [&] { ++updates; ds->field("NOME").setAsString("do controle"); };
    ds->edit();
    ds->field("VALOR").setAsFloat(5);
    ds->post();
    EXPECT_EQ(ds->field("NOME").asString(), "do controle");   // the control wrote before post
    EXPECT_GE(updates, 1);
    EXPECT_EQ(states, (std::vector<DataSetState>{DataSetState::Edit, DataSetState::Browse}));
    EXPECT_GE(fieldChanges, 1);
    const int before = dataChanges;
    // Two moves pass without a notice, and enableControls() then sends a single one, so listeners
    // refresh once for the whole block.
    ds->disableControls();
    ds->next();
    ds->next();
    EXPECT_EQ(dataChanges, before);
    ds->enableControls();
    EXPECT_EQ(dataChanges, before + 1);
    // The dataset goes away before the source that points to it. The source must drop the pointer
    // and report Inactive, or it would be left holding a freed object.
    ds.reset();
    EXPECT_EQ(src.dataSet(), nullptr);
    EXPECT_EQ(src.state(), DataSetState::Inactive);
}

TEST(ComponentRegistry, FindsByFormAndComponentName)
{
    QObject form;
    form.setObjectName("F_NotasEntrada");
    // The form is the parent and frees both components. They are found as "form.component" by
    // their object names, ignoring case, so the names must be set.
    auto* q = new Query(&form);
    q->setObjectName("Q_Nota_Entrada");
    auto* s = new DataSource(&form);
    s->setObjectName("DS_Nota_Entrada");
    registerForm(&form);
    EXPECT_EQ(findDataSource("F_NotasEntrada.DS_Nota_Entrada"), s);
    EXPECT_EQ(findDataSet("f_notasentrada.q_nota_entrada"), q);
    EXPECT_EQ(findDataSource("F_NotasEntrada.Q_Nota_Entrada"), nullptr);   // wrong kind
    EXPECT_EQ(findDataSet("F_Outro.Q_Nota_Entrada"), nullptr);
    // The form is still alive here; it is the registration that makes it findable.
    unregisterForm(&form);
    EXPECT_EQ(findComponent("F_NotasEntrada"), nullptr);
}

} // namespace

// Links are told of a change in the order they were attached, so the first handler runs while the
// source still has the second to visit. The source must notice that the second has gone: calling
// it would use freed memory.
TEST(DataSources, AHandlerThatFreesAnotherControlDoesNotReachIt)
{
    auto ds = threeRows();
    DataSource src;
    src.setDataSet(ds.get());
    auto second = std::make_unique<DataLink>();
    int secondCalls = 0;
    DataLink first;
    first.setDataSource(&src);
    first.recordChanged = [&](Field*) { second.reset(); };   // unlinks and frees the next control
    second->setDataSource(&src);
    second->recordChanged = [&](Field*) { ++secondCalls; };
    ds->next();
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondCalls, 0);
}
