// Database links: statements that name `table@LINK`, `seq.NEXTVAL@LINK` and `pkg.proc@LINK`
// run those parts on the file configured for the link, attached to the connection, in the same
// transaction as the rest.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/links.h"
#include "engine/registry.h"
#include "tests/support/Environment.h"

using engine::Connection;
using engine::Value;

namespace {

// Created in both files, so a statement sent to the wrong one still runs and only the data shows
// it. NUMERO_CAIXA holds 8 characters, the limit that the refused update in the first test goes
// over.
const char* const kTabela =
    "CREATE TABLE KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE NUMBER(10) PRIMARY KEY, SEQUENCIAL_ITEM_PEDIDO NUMBER(10), "
    "NUMERO_CAIXA VARCHAR2(8), PESO NUMBER(15,3))";

// Two file databases with the same schema but different rows. Tests write through local, naming
// the link, and read back through master, a separate connection that sees what really reached the
// linked file.
class DbLink : public ::testing::Test {
protected:
    DbLink()
    {
        // Real files are needed because the link finds its database by path. An in-memory database
        // would be private to its own connection.
        local = Connection::open(dir.file("local.db"));
        master = Connection::open(dir.file("master.db"));
        for (auto* c : {local.get(), master.get()}) {
            c->execute(kTabela);
            c->execute("CREATE SEQUENCE KALVO_VEN.SQ_ITEM_PEDIDO_LOTE START WITH 1");
            c->execute("CREATE TABLE KALVO.LOG_KALVO (ACTION VARCHAR2(60), OBSERVACAO VARCHAR2(200))");
        }
        master->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE VALUES (700, 70, 'CX-0700', 12.5)");
        master->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE VALUES (701, 70, 'CX-0701', 11)");
        // With the last value at 900, the link's next id is 901, which cannot be mistaken for the
        // local sequence that starts at 1.
        master->execute("UPDATE ORA_SEQUENCES SET LAST_VALUE = 900 WHERE NAME = 'KALVO_VEN.SQ_ITEM_PEDIDO_LOTE'");
        local->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE VALUES (1, 10, 'CX-0001', 20.25)");
        // Two links separated by a semicolon, with blanks allowed around the names and paths. The
        // lower-case master is reached as MASTER in the statements.
        env.set("KALVO_DBLINKS", "ORIGEM=" + dir.file("nenhum.db") + "; master = " + dir.file("master.db"));
        // A recording stand-in: where it writes is where it ran.
        engine::Registry::instance().addProcedure(
            "KALVO.PKG_TESTE_LINK.REGISTRA", [](engine::RoutineContext& ctx, std::vector<Value>& args) {
                // The body names its tables without a link. The connection in its context decides
                // which file they belong to, so the same code can run at either end.
                ctx.connection.execute("INSERT INTO KALVO.LOG_KALVO (ACTION, OBSERVACAO) VALUES ('REGISTRA', :1)", {args[0]});
                ctx.connection.execute("UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE SET PESO = PESO + 1 WHERE ID_ITEM_PEDIDO_LOTE = :1",
                                       {args[0]});
            });
    }

    long long contar(Connection& c, const std::string& sql) { return c.scalar(sql).asInteger(); }

    // Members are destroyed in reverse order, so the connections are released before the scratch
    // directory that holds their files.
    kalvotest::ScratchDir dir;
    kalvotest::EnvGuard env;
    std::shared_ptr<Connection> local, master;
};

TEST_F(DbLink, StatementsAtTheLinkRunOnItsFile)
{
    // A query joining both files, the link named in any case.
    EXPECT_EQ(local->scalar("SELECT L.NUMERO_CAIXA || '/' || M.NUMERO_CAIXA FROM KALVO_VEN.ITEM_PEDIDO_LOTE L, "
                            "KALVO_VEN.ITEM_PEDIDO_LOTE@master M WHERE M.ID_ITEM_PEDIDO_LOTE = 700")
                  .asText(),
              "CX-0001/CX-0700");
    // Two rows are at the link and one is local, so the count alone tells which file was read.
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER"), 2);
    // An insert at the link with an id from the link's own sequence, from a local row.
    local->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PESO) "
                   "SELECT KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER, 71, NUMERO_CAIXA, PESO FROM KALVO_VEN.ITEM_PEDIDO_LOTE "
                   "WHERE ID_ITEM_PEDIDO_LOTE = 1");
    // 900 + 1 = 901. Reading it through master shows that the id came from the link's sequence and
    // the row landed in the link's file.
    EXPECT_EQ(contar(*master, "SELECT ID_ITEM_PEDIDO_LOTE FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX-0001'"), 901);
    // CURRVAL at the link repeats the value the insert took and does not advance the sequence.
    EXPECT_EQ(contar(*local, "SELECT KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.CURRVAL@MASTER FROM DUAL"), 901);
    // The local sequence is another one.
    EXPECT_EQ(contar(*local, "SELECT KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL FROM DUAL"), 1);
    // Update and delete at the link; the column checks are the link's table's.
    local->execute("UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER SET SEQUENCIAL_ITEM_PEDIDO = 72 WHERE ID_ITEM_PEDIDO_LOTE = 701");
    // The new value has 12 characters and the column at the link takes 8, so the length rule has
    // to be enforced across the link as well.
    EXPECT_THROW(local->execute("UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER SET NUMERO_CAIXA = 'CX-000000701' WHERE ID_ITEM_PEDIDO_LOTE = 701"),
                 engine::Error);
    local->execute("DELETE KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE ID_ITEM_PEDIDO_LOTE = 700");
    // The rows were 700 and 701, 901 was added and 700 deleted, which leaves two.
    EXPECT_EQ(contar(*master, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 2);
    EXPECT_EQ(contar(*master, "SELECT SEQUENCIAL_ITEM_PEDIDO FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 701"), 72);
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 1);
}

TEST_F(DbLink, StoredRoutineCalledAtTheLinkWorksOnItsFile)
{
    // One block calls the same routine at both ends. Row 700 goes from 12.5 to 13.5 in master and
    // row 1 from 20.25 to 21.25 in local, so each call must get the connection state of its own
    // file.
    local->execute("BEGIN KALVO.PKG_TESTE_LINK.REGISTRA@MASTER(700); KALVO.PKG_TESTE_LINK.REGISTRA(1); END;");
    EXPECT_EQ(master->scalar("SELECT OBSERVACAO FROM KALVO.LOG_KALVO").asText(), "700");
    EXPECT_EQ(master->scalar("SELECT PESO FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 700").asReal(), 13.5);
    EXPECT_EQ(local->scalar("SELECT OBSERVACAO FROM KALVO.LOG_KALVO").asText(), "1");
    EXPECT_EQ(local->scalar("SELECT PESO FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 1").asReal(), 21.25);
    // One local log row proves that the call at the link left no copy here.
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO.LOG_KALVO"), 1);
}

TEST_F(DbLink, UnknownLinkIsRefusedWithItsOracleError)
{
    const std::vector<std::string> casos = {
        "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE@FILIAL",
        "SELECT KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@FILIAL FROM DUAL",
        "BEGIN KALVO.PKG_TESTE_LINK.REGISTRA@FILIAL(1); END;",
        // Configured, but its file cannot be opened.
        "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE@ORIGEM",
    };
    // A directory now sits at the path configured for ORIGEM. SQLite cannot open a directory as a
    // database, so this link is known but fails on opening.
    std::filesystem::create_directory(dir.file("nenhum.db"));
    for (const std::string& sql : casos) {
        SCOPED_TRACE(sql);
        try {
            local->execute(sql);
            // ADD_FAILURE records the miss and lets the loop go on to the other statements.
            ADD_FAILURE() << "no error";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), 2019);
            // rfind with position 0 is a starts-with test, so the message may go on after the
            // standard text.
            EXPECT_EQ(std::string(e.what()).rfind("ORA-02019: connection description for remote database not found", 0), 0u)
                << e.what();
        }
    }
    // The refused call to REGISTRA did not fall back to running on the local file.
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO.LOG_KALVO"), 0);
    EXPECT_FALSE(engine::linkConfigured("FILIAL"));
    EXPECT_TRUE(engine::linkConfigured("Master"));
}

TEST_F(DbLink, RollbackInJournalModeUndoesBothFiles)
{
    std::string modo;
    sqlite3_exec(local->handle(), "PRAGMA journal_mode", [](void* m, int, char** v, char**) {
        *static_cast<std::string*>(m) = v[0] ? v[0] : "";
        return 0;
    }, &modo, nullptr);
    // SQLite commits several attached files as one atomic unit with a rollback journal but not in
    // WAL mode, so the rest of the test rests on this mode.
    ASSERT_EQ(modo, "delete");
    local->begin();
    local->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER (ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA) "
                   "VALUES (KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL@MASTER, 'CX-0002')");
    local->execute("DELETE FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 1");
    // The routine joins the transaction already open, so its log row and its update at the link
    // have to vanish with the other changes.
    local->execute("BEGIN KALVO.PKG_TESTE_LINK.REGISTRA@MASTER(701); END;");
    local->rollback();
    EXPECT_EQ(contar(*master, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 2);
    EXPECT_EQ(contar(*master, "SELECT COUNT(*) FROM KALVO.LOG_KALVO"), 0);
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 1);
    // And a commit keeps both.
    local->begin();
    local->execute("DELETE FROM KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER WHERE ID_ITEM_PEDIDO_LOTE = 700");
    local->execute("DELETE FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE = 1");
    local->commit();
    // One of the two master rows was deleted and the delete is visible from the other connection,
    // so the commit reached the linked file.
    EXPECT_EQ(contar(*master, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 1);
    EXPECT_EQ(contar(*local, "SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE"), 0);
}

// A name starts with a letter and goes on with letters, digits, underscore, dollar, hash or dot.
// Quotes, blanks and semicolons are refused, so a name cannot carry more SQL with it.
TEST(DbLinkNames, AsTheSystemWritesThem)
{
    for (const char* n : {"MASTER", "master.world", "UNID_02", "A$B#C"}) EXPECT_TRUE(engine::isLinkName(n)) << n;
    for (const char* n : {"", "1MASTER", "MASTER;DROP", "MASTER WORLD", "\"MASTER\"", "_X"}) EXPECT_FALSE(engine::isLinkName(n)) << n;
    kalvotest::EnvVar semAjuste("KALVO_DBLINKS", std::nullopt);
    engine::setDatabaseLink("Unidade2", "/tmp/unidade2.db");
    EXPECT_EQ(engine::linkFile("UNIDADE2"), "/tmp/unidade2.db");
    // An empty path removes the link, found here under another letter case than the one it was set
    // with.
    engine::setDatabaseLink("unidade2", "");
    EXPECT_FALSE(engine::linkConfigured("UNIDADE2"));
}

} // namespace
