/*
 * Runs queries, stored procedures and named databases against an in-memory engine and checks what
 * reaches the tables, what stays in a dataset's cache and what state is left after a failure.
 * Edits take three steps: post moves the edited record into the cache, applyUpdates writes the
 * cached changes through the update object's statements, and commitUpdates empties the cache once
 * the database has committed. Most checks of stored data go through the connection rather than the
 * query, so they show the tables and not the dataset's own copy of the rows.
 */
#include <gtest/gtest.h>
#include <functional>
#include "engine/connection.h"
#include "engine/registry.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using namespace plat;
using namespace plat::db;

namespace {

// googletest builds a new fixture for each test, so each starts with its own in-memory database
// holding rows 1 to 3. The update object is a member so that it outlives the queries declared
// inside the tests.
class QueryOnEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.adopt(engine::Connection::open(":memory:"));
        // Failures are provoked through these constraints: the primary key refuses duplicate IDs
        // and NOT NULL refuses a cleared NOME.
        conn().execute("CREATE TABLE KALVO.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40) NOT NULL, "
                       "VALOR NUMBER(15,2), DATA DATE, OBS CLOB, ARQ BLOB)");
        // DATA is stored as a day number: 45356 is 5 March 2024, and 45357.5 in the next row is
        // noon on 6 March.
        conn().execute("INSERT INTO KALVO.T (ID, NOME, VALOR, DATA) VALUES (1, 'Alfa', 10.5, 45356)");
        conn().execute("INSERT INTO KALVO.T (ID, NOME, VALOR, DATA) VALUES (2, 'Beta', 20, 45357.5)");
        conn().execute("INSERT INTO KALVO.T (ID, NOME, VALOR) VALUES (3, 'Gama', NULL)");
    }
    engine::Connection& conn() { return db.connection(); }
    long long count(const char* where = "1 = 1")
    {
        return conn().scalar(std::string("SELECT COUNT(*) FROM KALVO.T WHERE ") + where).asInteger();
    }
    // Reads on the same session as the writes, so it also sees changes of a transaction that is
    // still open.
    std::string nome(int id)
    {
        return conn().scalar("SELECT NOME FROM KALVO.T WHERE ID = :ID", {id}).asText();
    }
    // The main query of a list screen, with its update object keyed by the old key.
    void cached(Query& q)
    {
        // Call this once per test: add appends lines, so a second call would double the statements
        // in the shared update object. The query is left open on row 1, which is why tests can
        // edit at once.
        q.setDatabase(&db);
        q.sql.add("SELECT ID, NOME, VALOR, DATA FROM KALVO.T");
        q.sql.add("ORDER BY ID");
        q.cachedUpdates = true;
        upd.modifySql.add("UPDATE KALVO.T SET ID = :ID, NOME = :NOME, VALOR = :VALOR, DATA = :DATA");
        // OLD_ID carries the key as it was before the edit, so the row is still found when ID
        // itself is changed.
        upd.modifySql.add("WHERE ID = :OLD_ID");
        upd.insertSql.add("INSERT INTO KALVO.T (ID, NOME, VALOR, DATA) VALUES (:ID, :NOME, :VALOR, :DATA)");
        upd.deleteSql.add("DELETE FROM KALVO.T WHERE ID = :OLD_ID");
        q.setUpdateObject(&upd);
        q.open();
    }
    // The record editors' save: transaction unless one is active, post, apply, callback, commit;
    // on failure roll back and go back to edit with the cache intact.
    void save(Query& q, const std::function<void()>& onCommit = {})
    {
        if (!db.inTransaction()) db.startTransaction();
        try {
            // The edit has to be in the cache before applyUpdates, which works from the cache.
            q.post();
            q.applyUpdates();
            // The callback runs after the writes but before the commit, so an exception from it
            // undoes them. The test for an empty function is needed because calling one throws.
            if (onCommit) onCommit();
            if (db.inTransaction()) db.commit();
        } catch (...) {
            if (db.inTransaction()) db.rollback();
            // The post has already ended the edit, so it is opened again on the same record;
            // commitUpdates was not reached and the changes are still cached.
            q.edit();
            throw;
        }
        // Comes last because it gives up the pending changes: done before the commit, a failure
        // there would leave nothing to save again.
        q.commitUpdates();
    }
    Database db{"Data_Base"};
    UpdateSql upd;
};

TEST_F(QueryOnEngine, SaveWritesAndEmptiesTheCache)
{
    Query q;
    cached(q);
    q.edit();
    q.field("NOME").setAsString("Alfa Nova");
    save(q);
    EXPECT_EQ(nome(1), "Alfa Nova");
    EXPECT_FALSE(q.updatesPending());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(q.state(), DataSetState::Browse);
}

// Three cached changes must go in together or not at all. The insert collides with key 2, so the
// whole save is rolled back, while the dataset keeps all three changes for another attempt.
TEST_F(QueryOnEngine, FailureInTheMiddleOfThreeChangesLeavesTheDatabaseAndTheCache)
{
    Query q;
    cached(q);
    q.edit();
    q.field("NOME").setAsString("Alfa Nova");   // 1: modify
    q.post();
    q.append();
    q.field("ID").setAsInteger(2);              // 2: insert with a key that exists
    q.field("NOME").setAsString("Duplicada");
    q.post();
    q.locate("ID", Variant(3));
    q.remove();                                 // 3: delete
    // Back to row 1, so the record being saved is not the one that makes the save fail.
    q.first();
    q.edit();
    q.field("VALOR").setAsFloat(11);            // the user's edit being saved
    EXPECT_THROW(save(q), engine::Error);
    EXPECT_EQ(nome(1), "Alfa");
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(db.inTransaction());
    // The dataset is again editing row 1, with both the name posted earlier and the new VALOR,
    // neither of which is in the table.
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.field("VALOR").asFloat(), 11);
    EXPECT_EQ(q.field("NOME").asString(), "Alfa Nova");
    EXPECT_TRUE(q.updatesPending());

    // The user corrects the key and saves again: all three changes go in.
    q.post();
    // The refused insert is still a cached row, so it can be found by its name and given the free
    // key 4.
    ASSERT_TRUE(q.locate("NOME", Variant("Duplicada")));
    q.edit();
    q.field("ID").setAsInteger(4);
    save(q);
    EXPECT_EQ(nome(1), "Alfa Nova");
    EXPECT_EQ(nome(4), "Duplicada");
    EXPECT_EQ(count("ID = 3"), 0);
    EXPECT_EQ(conn().scalar("SELECT VALOR FROM KALVO.T WHERE ID = 1").asReal(), 11);
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(QueryOnEngine, CallbackThatRaisesRollsBackAndKeepsTheEdit)
{
    Query q;
    cached(q);
    q.edit();
    q.field("NOME").setAsString("Alfa Nova");
    // By the time the callback throws, the update has already run, so only the rollback brings
    // "Alfa" back.
    EXPECT_THROW(save(q, [] { throw std::runtime_error("falha no callback"); }), std::runtime_error);
    EXPECT_EQ(nome(1), "Alfa");
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.field("NOME").asString(), "Alfa Nova");
    EXPECT_TRUE(q.updatesPending());
    save(q);
    EXPECT_EQ(nome(1), "Alfa Nova");
}

// save starts no transaction when one is active, yet it commits the active one, so row 10 inserted
// by the caller becomes permanent along with the edit.
TEST_F(QueryOnEngine, SaveInsideTheCallersTransactionCommitsItToo)
{
    Query q;
    cached(q);
    db.startTransaction();
    conn().execute("INSERT INTO KALVO.T (ID, NOME) VALUES (10, 'Do chamador')");
    q.edit();
    q.field("NOME").setAsString("Alfa Nova");
    save(q);
    EXPECT_FALSE(db.inTransaction());
    db.rollback();   // nothing left to undo
    EXPECT_EQ(nome(10), "Do chamador");
    EXPECT_EQ(nome(1), "Alfa Nova");
}

// applyUpdates is called directly here, without the rollback in save. On failure it takes back its
// own writes and leaves the caller's transaction open with row 10 in it, so the caller still
// decides what happens to that row.
TEST_F(QueryOnEngine, FailedApplyInsideTheCallersTransactionUndoesOnlyItself)
{
    Query q;
    cached(q);
    db.startTransaction();
    conn().execute("INSERT INTO KALVO.T (ID, NOME) VALUES (10, 'Do chamador')");
    q.edit();
    q.field("NOME").setAsString("Alfa Nova");
    q.post();
    q.append();
    q.field("ID").setAsInteger(10);   // collides with the caller's row
    q.field("NOME").setAsString("Colide");
    q.post();
    EXPECT_THROW(q.applyUpdates(), engine::Error);
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(nome(1), "Alfa");       // the first change of the apply was undone
    EXPECT_EQ(nome(10), "Do chamador");
    db.rollback();
    EXPECT_EQ(count("ID = 10"), 0);
}

// Statements that hold only comments, or nothing, count as applied without writing. After
// commitUpdates the dataset therefore shows values that the table does not have.
TEST_F(QueryOnEngine, CommentOnlyStatementsWriteNothingAndCanBeReplaced)
{
    Query q;
    cached(q);
    // The statements are read when the changes are applied, so they can be replaced while the
    // query is open.
    upd.modifySql.clear();
    upd.modifySql.add("/* nada a gravar */");
    upd.deleteSql.clear();
    q.edit();
    q.field("NOME").setAsString("Só no cache");
    q.post();
    q.last();
    q.remove();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(nome(1), "Alfa");
    EXPECT_EQ(count(), 3);
    q.first();
    EXPECT_EQ(q.field("NOME").asString(), "Só no cache");

    // A statement that touches no row fails the apply.
    upd.modifySql.clear();
    // For row 1 this looks for ID 101, which does not exist, so no row is updated.
    upd.modifySql.add("UPDATE KALVO.T SET NOME = :NOME WHERE ID = :OLD_ID + 100");
    q.edit();
    q.field("NOME").setAsString("x");
    q.post();
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    // The change stays pending after the failure, so the next applyUpdates can apply it with
    // another statement.
    EXPECT_TRUE(q.updatesPending());
    // The refresh trick: a harmless statement that touches one row.
    upd.modifySql.clear();
    upd.modifySql.add("UPDATE DUAL SET DUMMY = DUMMY");
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(nome(1), "Alfa");
}

// With cachedUpdates left off, post and remove run the update object's statements themselves and
// nothing is ever pending.
TEST_F(QueryOnEngine, WithoutCacheAPostWritesAtOnce)
{
    Query q(&db);
    q.sql.add("SELECT ID, NOME FROM KALVO.T ORDER BY ID");
    upd.modifySql.add("UPDATE KALVO.T SET NOME = :NOME WHERE ID = :OLD_ID");
    upd.deleteSql.add("DELETE FROM KALVO.T WHERE ID = :OLD_ID");
    q.setUpdateObject(&upd);
    q.open();
    q.edit();
    q.field("NOME").setAsString("Direto");
    q.post();
    EXPECT_EQ(nome(1), "Direto");
    EXPECT_FALSE(q.updatesPending());
    q.last();
    q.remove();
    EXPECT_EQ(count(), 2);
    q.first();
    q.edit();
    q.field("NOME").clear();   // NOT NULL in the table: the post fails and the edit stays
    EXPECT_THROW(q.post(), engine::Error);
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(nome(1), "Direto");
}

// Cached updates alone are enough to edit and post; a way to write is needed only when the changes
// are applied.
TEST_F(QueryOnEngine, ApplyNeedsAnUpdateObjectOrAHandler)
{
    Query q(&db);
    q.sql.add("SELECT ID, NOME FROM KALVO.T ORDER BY ID");
    q.cachedUpdates = true;
    q.open();
    q.edit();
    q.field("NOME").setAsString("x");
    q.post();
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    EXPECT_FALSE(db.inTransaction());
    std::vector<UpdateKind> kinds;
    // Returning true marks the record as handled. The handler is called with Modify for the one
    // changed row and writes nothing, so the table keeps "Alfa".
    q.onUpdateRecord = [&](DataSet&, UpdateKind k) { kinds.push_back(k); return true; };
    q.applyUpdates();
    EXPECT_EQ(kinds, std::vector<UpdateKind>{UpdateKind::Modify});
    EXPECT_EQ(nome(1), "Alfa");
}

TEST_F(QueryOnEngine, RefreshRecordRereadsTheRowWithoutWriting)
{
    Query q;
    cached(q);
    q.next();
    conn().execute("UPDATE KALVO.T SET NOME = 'Mudou' WHERE ID = 2");
    // The dataset holds the rows as read, so a change made on the connection stays unseen until
    // the refresh.
    EXPECT_EQ(q.field("NOME").asString(), "Beta");
    q.refreshRecord();
    EXPECT_EQ(q.field("NOME").asString(), "Mudou");
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recNo(), 2);
    // valueAt counts rows from 0 while recNo counts from 1, so both refer to the second row.
    EXPECT_EQ(q.valueAt(1, q.field("NOME").index()), Variant("Mudou"));   // grids see it too
    conn().execute("DELETE FROM KALVO.T WHERE ID = 2");
    // The row is gone from the table: the refresh throws and the values read earlier stay in
    // place.
    EXPECT_THROW(q.refreshRecord(), DatabaseError);
    EXPECT_EQ(q.field("NOME").asString(), "Mudou");
}

TEST_F(QueryOnEngine, AdoptedHandleIsSharedAndReleasedUnclosed)
{
    Database host("Host_Base");
    host.adopt(conn().handle());
    EXPECT_EQ(&host.connection(), &conn());   // one session per handle
    Query q(&host);
    q.sql.add("SELECT COUNT(*) N FROM KALVO.T");
    q.open();
    EXPECT_EQ(q.field("N").asInteger(), 3);
    // Releasing closes the datasets opened through host but not the underlying handle, which db
    // goes on using.
    host.release();
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(host.connected());
    EXPECT_EQ(count(), 3);                    // the handle still works for its owner
}

struct TypeCaseQuery { const char* select; FieldType type; int size; };
void PrintTo(const TypeCaseQuery& c, std::ostream* os) { *os << c.select; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class QueryFieldTypes : public QueryOnEngine, public ::testing::WithParamInterface<TypeCaseQuery> {};

TEST_P(QueryFieldTypes, ComeFromColumnsAndTypedExpressions)
{
    const auto& c = GetParam();
    // The second condition returns no rows, so the types must be known without looking at a value.
    for (const char* where : {"", " WHERE 1 = 2"}) {   // also on structure-only queries
        Query q(&db);
        q.sql.add(QString::fromUtf8("SELECT ") + c.select + " FROM KALVO.T" + where);
        q.open();
        ASSERT_EQ(q.fieldCount(), 1);
        EXPECT_EQ(fieldTypeName(q.field(0).dataType()), std::string(fieldTypeName(c.type))) << c.select << where;
        if (c.size > 0) {
            EXPECT_EQ(q.field(0).size(), c.size) << c.select;
        }
    }
}

// A size of 0 is not checked. Columns take their declared type, as with ID NUMBER(10) giving
// LargeInt, and expressions take the type of their result.
INSTANTIATE_TEST_SUITE_P(Selects, QueryFieldTypes, ::testing::Values(
    TypeCaseQuery{"ID", FieldType::LargeInt, 0}, TypeCaseQuery{"NOME", FieldType::String, 40},
    TypeCaseQuery{"VALOR", FieldType::Float, 0}, TypeCaseQuery{"DATA", FieldType::DateTime, 0},
    TypeCaseQuery{"OBS", FieldType::Memo, 0}, TypeCaseQuery{"ARQ", FieldType::Blob, 0},
    TypeCaseQuery{"T.VALOR * 2 DOBRO", FieldType::Float, 0}, TypeCaseQuery{"SYSDATE AGORA", FieldType::DateTime, 0},
    TypeCaseQuery{"TRUNC(SYSDATE) DIA", FieldType::DateTime, 0},
    TypeCaseQuery{"TO_DATE('01/02/2024', 'DD/MM/YYYY') D", FieldType::DateTime, 0}, TypeCaseQuery{"NVL(NOME, 'x') N", FieldType::String, 0},
    TypeCaseQuery{"TO_CHAR(DATA, 'DD/MM/YYYY') D", FieldType::String, 0}));

TEST_F(QueryOnEngine, FieldNamesAndValuesAsTheScreensReadThem)
{
    Query q(&db);
    // Unquoted names come back in upper case, while the quoted alias keeps its spelling; lookups
    // by name ignore case for both.
    q.sql.add("SELECT id, nome \"Nome Exato\", valor, data FROM KALVO.T WHERE ID >= :DE ORDER BY id");
    q.param("de").setAsInteger(2);
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{"ID", "Nome Exato", "VALOR", "DATA"}));
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field("id").asInteger(), 2);
    EXPECT_EQ(q.field("nome exato").asString(), "Beta");
    EXPECT_EQ(q.field("DATA").asDateTime(), DateTime::encode(2024, 3, 6, 12));
    EXPECT_EQ(q.field("DATA").asString(), "06/03/2024 12:00:00");
    EXPECT_EQ(q.field("VALOR").asString(), "20");
    q.next();
    // Row 3 has no VALOR. asFloat turns null into 0, so only isNull can tell it from a stored
    // zero.
    EXPECT_TRUE(q.field("VALOR").isNull());
    EXPECT_EQ(q.field("VALOR").asFloat(), 0);
    EXPECT_TRUE(q.field("VALOR").value().isNull());
    // findField returns null for an unknown name where field throws.
    EXPECT_EQ(q.findField("NAO_EXISTE"), nullptr);
    EXPECT_THROW(q.field("NAO_EXISTE"), DatabaseError);
    EXPECT_THROW(q.edit(), DatabaseError);   // neither cached nor with an update object
    // New parameter values take effect on the next open.
    q.close();
    q.param("DE").setAsInteger(3);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(QueryOnEngine, JoinedAndComputedColumnsAreHeldAndEditableInTheCache)
{
    conn().execute("CREATE TABLE KALVO.U (ID NUMBER(10), T_ID NUMBER(10), DESCR VARCHAR2(20))");
    conn().execute("INSERT INTO KALVO.U VALUES (7, 1, 'Filho')");
    Query q(&db);
    q.sql.add("SELECT T.ID, U.ID, U.DESCR, T.VALOR * 2 DOBRO FROM KALVO.T T, KALVO.U U WHERE U.T_ID = T.ID");
    q.cachedUpdates = true;
    q.open();
    // Both tables supply an ID, so the second gets the suffix _1 to keep the names distinct.
    EXPECT_EQ(q.fieldNames(), (QStringList{"ID", "ID_1", "DESCR", "DOBRO"}));
    EXPECT_EQ(q.field("ID_1").asInteger(), 7);
    EXPECT_EQ(q.field("DOBRO").asFloat(), 21);
    q.edit();
    q.field("DOBRO").setAsFloat(5);
    q.field("DESCR").setAsString("Editado");
    q.post();
    EXPECT_EQ(q.field("DOBRO").asFloat(), 5);
    // The value as read, 10.5 * 2 = 21, is kept next to the edited 5 while the change is pending.
    EXPECT_EQ(q.field("DOBRO").oldValue(), Variant(21.0));
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(QueryOnEngine, DeclaredFieldsBindByNameAndSurviveClose)
{
    Query q(&db);
    q.sql.add("SELECT ID, NOME, VALOR FROM KALVO.T ORDER BY ID");
    // Declared fields replace the automatic ones: three columns are selected, but only the two
    // declared are created, matched by name although their order differs.
    q.addField("VALOR", FieldType::Currency);
    q.addField("NOME", FieldType::String, 40).displayLabel = "Nome";
    q.open();
    EXPECT_EQ(q.fieldCount(), 2);
    // The raw currency value counts ten-thousandths, so 10.5 is 105000.
    EXPECT_EQ(q.field("VALOR").asCurrency(), Currency::fromRaw(105000));
    q.close();
    EXPECT_EQ(q.fieldCount(), 2);
    q.addField("NAO_HA", FieldType::Float);
    // A declared field with no matching column makes the open fail and leaves the query closed.
    EXPECT_THROW(q.open(), DatabaseError);
    EXPECT_FALSE(q.active());
}

// The condition 1 = 2 supplies the columns but no rows. The two appended rows live only in the
// dataset, since applying them runs comment-only statements and table T stays at three rows.
TEST_F(QueryOnEngine, ClientOnlyRowsFromAStructureQueryAreNeverWritten)
{
    Query q(&db);
    q.sql.add("SELECT NOME CAMPO, VALOR VALOR1, DATA VALOR2 FROM KALVO.T WHERE 1 = 2");
    q.cachedUpdates = true;
    UpdateSql comments;
    comments.modifySql.add("-- só no cliente");
    comments.insertSql.add("-- só no cliente");
    comments.deleteSql.add("-- só no cliente");
    q.setUpdateObject(&comments);
    q.open();
    EXPECT_TRUE(q.isEmpty());
    q.append();
    q.field("CAMPO").setAsString("NOME");
    q.field("VALOR1").setAsFloat(1);
    q.post();
    q.append();
    q.field("CAMPO").setAsString("ID");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(count(), 3);
}

TEST_F(QueryOnEngine, ExecSqlRunsDmlAndBlocksWithOutValues)
{
    Query q(&db);
    q.sql.add("UPDATE KALVO.T SET VALOR = :V WHERE ID <= :ATE");
    q.param("V").setAsFloat(1.25);
    q.param("ATE").setAsInteger(2);
    // Returns the number of rows changed, here IDs 1 and 2. The sum is then 1.25 + 1.25, as row
    // 3's null is left out.
    EXPECT_EQ(q.execSql(), 2);
    EXPECT_EQ(conn().scalar("SELECT SUM(VALOR) FROM KALVO.T").asReal(), 2.5);
    Query b(&db);
    b.sql.add("BEGIN");
    b.sql.add("  SELECT COUNT(*) INTO :N FROM KALVO.T;");
    b.sql.add("END;");
    // An output parameter has no input value to take a type from, so its type and direction are
    // set before the block runs.
    b.param("N").setDataType(FieldType::Integer);
    b.param("N").paramType = ParamType::Output;
    b.execSql();
    EXPECT_EQ(b.param("N").asInteger(), 3);
}

// A COMMIT inside a block ends the transaction that startTransaction began. Row 20 was inserted
// before the block and is committed too, and the later rollback cannot remove it.
TEST_F(QueryOnEngine, BlockCommitCommitsTheWholeSession)
{
    db.startTransaction();
    conn().execute("INSERT INTO KALVO.T (ID, NOME) VALUES (20, 'Antes do bloco')");
    Query b(&db);
    b.sql.add("BEGIN UPDATE KALVO.T SET VALOR = 1 WHERE ID = 1; COMMIT; END;");
    b.execSql();
    EXPECT_FALSE(db.inTransaction());
    db.rollback();
    EXPECT_EQ(nome(20), "Antes do bloco");
}

TEST_F(QueryOnEngine, StoredProcReadsBackOutAndResultValues)
{
    auto& reg = engine::Registry::instance();
    // The routine reads and writes its arguments by position: a[0] is the input, a[1] receives
    // double that, and a[2] is raised by one in place.
    reg.addProcedure("KALVO.PKG_TESTE_DS.DOBRA",
                     [](engine::RoutineContext&, std::vector<engine::Value>& a) {
                         a[1] = engine::Value(a[0].asReal() * 2);
                         a[2] = engine::Value(a[2].asInteger() + 1);
                     },
                     {engine::ParamMode::In, engine::ParamMode::Out, engine::ParamMode::InOut});
    reg.addFunction("KALVO.PKG_TESTE_DS.NOME_DE",
                    [](engine::RoutineContext& ctx, const std::vector<engine::Value>& a) {
                        return ctx.connection.scalar("SELECT NOME FROM KALVO.T WHERE ID = :ID", {a[0]});
                    }, 1, 1);
    // The connection was opened in SetUp, before these routines were registered, so it is
    // synchronized before they are called.
    conn().syncRoutines();
    StoredProc p(&db);
    p.storedProcName = "KALVO.PKG_TESTE_DS.DOBRA";
    // Parameters are added in the order of the routine's arguments: 2.5 comes back doubled as 5,
    // and 41 as 42.
    p.params.add("P_VALOR", FieldType::Float, ParamType::Input).setAsFloat(2.5);
    p.params.add("P_DOBRO#", FieldType::Float, ParamType::Output);
    p.params.add("P_CONTA", FieldType::Integer, ParamType::InputOutput).setAsInteger(41);
    p.execProc();
    EXPECT_EQ(p.param("P_DOBRO#").asFloat(), 5);
    EXPECT_EQ(p.param("P_CONTA").asInteger(), 42);
    StoredProc f(&db);
    f.storedProcName = "KALVO.PKG_TESTE_DS.NOME_DE";
    // The Result parameter goes to the left of := in the call text and is left out of the argument
    // list.
    f.params.add("RESULT", FieldType::String, ParamType::Result);
    f.params.add("P_ID", FieldType::Integer, ParamType::Input).setAsInteger(2);
    EXPECT_EQ(f.callText(), "BEGIN :RESULT := KALVO.PKG_TESTE_DS.NOME_DE(:P_ID); END;");
    f.execProc();
    EXPECT_EQ(f.param("RESULT").asString(), "Beta");
}

TEST_F(QueryOnEngine, DatabaseByNameClosesItsDataSetsAndOpensFromParams)
{
    EXPECT_EQ(Database::find("DATA_BASE"), &db);
    EXPECT_EQ(Database::find("outra"), nullptr);
    // No database is set, so the query depends on db being registered under that name.
    Query q;   // found through the name "Data_Base"
    q.sql.add("SELECT * FROM KALVO.T");
    q.open();
    EXPECT_TRUE(q.active());
    // Closes the datasets but leaves the database connected, as the transaction started next
    // shows.
    db.closeDataSets();
    EXPECT_FALSE(q.active());
    db.startTransaction();
    // Transactions do not nest: starting a second one throws and the first stays open for the
    // rollback.
    EXPECT_THROW(db.startTransaction(), DatabaseError);
    db.rollback();

    Database own("Outra_Base");
    own.params << "PATH=:memory:";
    int connected = 0;
    // Runs once the connection is usable, so it can create the table that the query below reads.
    own.onAfterConnect = [&](Database& d) {
        ++connected;
        d.connection().execute("CREATE TABLE KALVO.X (A NUMBER)");
    };
    own.open();
    EXPECT_EQ(connected, 1);
    Query x(&own);
    x.sql.add("SELECT A FROM KALVO.X");
    x.open();
    own.close();
    EXPECT_FALSE(x.active());
    EXPECT_FALSE(own.connected());
    Database none("Sem_Parametros");
    EXPECT_THROW(none.open(), DatabaseError);
}

} // namespace
