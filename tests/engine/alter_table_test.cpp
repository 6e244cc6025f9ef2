// ALTER TABLE: adding, resizing, dropping and renaming columns of a table that holds rows, with
// Oracle's results and errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>
#include <string>

#include "engine/connection.h"
#include "engine/error.h"

using engine::Connection;

namespace {

// Runs ALTER TABLE statements against a fresh in-memory database with one table of two rows, then
// checks the outcome from two sides: through the engine's own dialect, and by reading SQLite's
// schema and rows directly. A table of cases covers one statement each, either an expected error
// code or a new column type plus a query result. Two further tests cover what must survive a
// change (row ids, index, view, constraints) and a rollback by the caller. Each test opens its own
// database, so no change leaks into the next one.
std::shared_ptr<Connection> fixture()
{
    auto c = Connection::open(":memory:");
    // The cases depend on these values. VAZIO is in neither INSERT, so it is null in both rows and
    // counts as an empty column. APELIDO, LIMITE and CADASTRO are filled in row 1 only, and 'Rio
    // Claro' is exactly 9 characters long.
    c->executeScript(
        "CREATE TABLE KALVO.PESSOA (\n"
        "  ID        NUMBER(10) NOT NULL,\n"
        "  NOME      VARCHAR2(40) NOT NULL,\n"
        "  APELIDO   VARCHAR2(20),\n"
        "  LIMITE    NUMBER(7,2),\n"
        "  VAZIO     NUMBER(5),\n"
        "  CADASTRO  DATE,\n"
        "  UF        VARCHAR2(2),\n"
        "  REGIAO    VARCHAR2(2),\n"
        "  CONSTRAINT PK_PESSOA PRIMARY KEY (ID),\n"
        "  CONSTRAINT UK_PESSOA_UF UNIQUE (UF, REGIAO)\n"
        ");\n"
        "CREATE INDEX KALVO.IX_PESSOA_NOME ON KALVO.PESSOA (NOME);\n"
        "CREATE VIEW KALVO.V_PESSOA AS SELECT ID, NOME FROM KALVO.PESSOA;\n"
        "INSERT INTO KALVO.PESSOA (ID, NOME, APELIDO, LIMITE, CADASTRO, UF, REGIAO)\n"
        "  VALUES (1, 'Frigorífico Rio Claro', 'Rio Claro', 1234.56, TO_DATE('02/03/2009','DD/MM/YYYY'), 'MS', 'CO');\n"
        "INSERT INTO KALVO.PESSOA (ID, NOME, UF, REGIAO) VALUES (2, 'Granja Norte', 'PA', 'N');\n");
    return c;
}

// A look at the storage itself, past the dialect.
std::string raw(Connection& c, const char* sql)
{
    // Stays null when the prepare fails, and sqlite3_finalize accepts a null statement, so one
    // exit path serves every outcome.
    sqlite3_stmt* st = nullptr;
    std::string out;
    // The order matters: step needs a prepared statement, and the column can be read only once
    // there is a row. The last test keeps a NULL column from reaching std::string, which must not
    // be built from a null pointer. A failed prepare, no row and NULL all give an empty string.
    if (sqlite3_prepare_v2(c.handle(), sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_text(st, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Finalizing frees the column text, so it has to be copied into out first.
    sqlite3_finalize(st);
    return out;
}

// KALVO.PESSOA is stored in SQLite as KALVO__PESSOA. The result is its CREATE TABLE text, so
// comparing two results reveals a change to a column, type or constraint.
std::string storedDefinition(Connection& c) { return raw(c, "SELECT sql FROM sqlite_master WHERE name = 'KALVO__PESSOA'"); }

// One statement and its expected outcome. Error rows give only the first three members; the rest
// become null and are not read. A row with code 0 must also set column, check and value, while a
// null type there means the column must be gone.
struct AlterCase {
    // Becomes part of the test's name, so it must be unique and contain only characters that
    // GoogleTest accepts there.
    const char* name;
    const char* sql;
    int code;             // Oracle's error, 0 when the statement succeeds
    const char* column;   // after success: this column has the declared type below
    const char* type;     // null: the column is gone
    const char* check;    // after success: this query gives `value`
    const char* value;
};

// GoogleTest uses this to print the parameter, which gives the case name instead of a dump of
// bytes.
std::ostream& operator<<(std::ostream& os, const AlterCase& c) { return os << c.name; }

class AlterTable : public ::testing::TestWithParam<AlterCase> {};

TEST_P(AlterTable, GivesOracleResult)
{
    const AlterCase& k = GetParam();
    auto c = fixture();
    // Taken before the statement runs, so that the error branch has something to compare with.
    const std::string before = storedDefinition(*c);
    if (k.code) {
        try {
            c->execute(k.sql);
            // Records the failure without leaving the test, so the checks on the table below still
            // run.
            ADD_FAILURE() << "no error for " << k.sql;
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), k.code) << e.what();
        }
        // A statement that fails partway must leave nothing behind. AddExistingColumn, for
        // example, lists the new OBS before the taken NOME, and OBS must not have been added.
        EXPECT_EQ(storedDefinition(*c), before) << "a failed ALTER changed the table";
        EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.PESSOA").asInteger(), 2);
        return;
    }
    c->execute(k.sql);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.PESSOA").asInteger(), 2);
    if (k.type) {
        // The declared type belongs to the statement, not to a row, so a query that returns no
        // rows is enough to read it.
        auto st = c->prepare(std::string("SELECT ") + k.column + " FROM KALVO.PESSOA WHERE 1 = 0");
        EXPECT_FALSE(st->next());
        EXPECT_EQ(st->columnDeclType(0), k.type);
    } else {
        // Both prepare and next are inside the check, so the unknown column may be reported at
        // either step.
        EXPECT_THROW(c->prepare(std::string("SELECT ") + k.column + " FROM KALVO.PESSOA")->next(), engine::Error);
    }
    EXPECT_EQ(c->scalar(k.check).asText(), k.value) << k.check;
}

// Text length is judged by the data: 'Rio Claro' fits VARCHAR2(9), but VARCHAR2(8) gives 1441.
// Numbers are judged by the declaration: 1234.56 would fit NUMBER(6,2), yet shrinking a filled
// LIMITE gives 1440, while the empty VAZIO may shrink or change type. UF alone cannot be dropped,
// because its unique constraint also covers REGIAO; dropping both together works. In the first
// case the default 1 reaches both rows and OBS stays null, hence "2/0".
INSTANTIATE_TEST_SUITE_P(Cases, AlterTable, ::testing::Values(
    AlterCase{"AddFillsDefaultIntoExistingRows",
              "ALTER TABLE KALVO.PESSOA ADD (ATIVO NUMBER(1) DEFAULT 1 NOT NULL, OBS VARCHAR2(200))", 0,
              "ATIVO", "NUMBER(1)", "SELECT SUM(ATIVO) || '/' || COUNT(OBS) FROM KALVO.PESSOA", "2/0"},
    AlterCase{"AddOneColumnWithoutParentheses", "ALTER TABLE kalvo.pessoa ADD email VARCHAR2(100 BYTE)", 0,
              "EMAIL", "VARCHAR2(100 BYTE)", "SELECT COUNT(EMAIL) FROM KALVO.PESSOA", "0"},
    AlterCase{"AddExistingColumn", "ALTER TABLE KALVO.PESSOA ADD (OBS VARCHAR2(10), NOME VARCHAR2(10))", 1430},
    AlterCase{"AddNotNullWithoutDefaultToTableWithRows", "ALTER TABLE KALVO.PESSOA ADD (CODIGO NUMBER(5) NOT NULL)",
              1758},
    AlterCase{"AddSameColumnTwice", "ALTER TABLE KALVO.PESSOA ADD (A NUMBER, a NUMBER)", 957},
    AlterCase{"AddToMissingTable", "ALTER TABLE KALVO.NAO_EXISTE ADD (A NUMBER)", 942},
    AlterCase{"ModifyLongerKeepsText", "ALTER TABLE KALVO.PESSOA MODIFY (APELIDO VARCHAR2(60))", 0,
              "APELIDO", "VARCHAR2(60)", "SELECT APELIDO FROM KALVO.PESSOA WHERE ID = 1", "Rio Claro"},
    AlterCase{"ModifyShorterWhenValuesFit", "ALTER TABLE KALVO.PESSOA MODIFY APELIDO VARCHAR2(9)", 0,
              "APELIDO", "VARCHAR2(9)", "SELECT APELIDO FROM KALVO.PESSOA WHERE ID = 1", "Rio Claro"},
    AlterCase{"ModifyShorterThanAValue", "ALTER TABLE KALVO.PESSOA MODIFY (APELIDO VARCHAR2(8))", 1441},
    AlterCase{"ModifyWiderNumberKeepsValue", "ALTER TABLE KALVO.PESSOA MODIFY LIMITE NUMBER(15,2)", 0,
              "LIMITE", "NUMBER(15,2)", "SELECT LIMITE FROM KALVO.PESSOA WHERE ID = 1", "1234.56"},
    AlterCase{"ModifySmallerPrecisionWithValues", "ALTER TABLE KALVO.PESSOA MODIFY (LIMITE NUMBER(6,2))", 1440},
    AlterCase{"ModifySmallerScaleWithValues", "ALTER TABLE KALVO.PESSOA MODIFY (LIMITE NUMBER(7,1))", 1440},
    AlterCase{"ModifySmallerPrecisionOfEmptyColumn", "ALTER TABLE KALVO.PESSOA MODIFY (VAZIO NUMBER(2))", 0,
              "VAZIO", "NUMBER(2)", "SELECT COUNT(VAZIO) FROM KALVO.PESSOA", "0"},
    AlterCase{"ModifyTypeOfEmptyColumn", "ALTER TABLE KALVO.PESSOA MODIFY (VAZIO VARCHAR2(5))", 0,
              "VAZIO", "VARCHAR2(5)", "SELECT COUNT(VAZIO) FROM KALVO.PESSOA", "0"},
    AlterCase{"ModifyTypeOfColumnWithValues", "ALTER TABLE KALVO.PESSOA MODIFY (CADASTRO VARCHAR2(10))", 1439},
    AlterCase{"ModifyMissingColumn", "ALTER TABLE KALVO.PESSOA MODIFY (NAO_EXISTE NUMBER(3))", 904},
    AlterCase{"DropColumn", "ALTER TABLE KALVO.PESSOA DROP COLUMN APELIDO", 0,
              "APELIDO", nullptr, "SELECT NOME FROM KALVO.PESSOA WHERE ID = 2", "Granja Norte"},
    AlterCase{"DropSeveralColumns", "ALTER TABLE KALVO.PESSOA DROP (APELIDO, LIMITE)", 0,
              "LIMITE", nullptr, "SELECT TO_CHAR(CADASTRO, 'DD/MM/YYYY') FROM KALVO.PESSOA WHERE ID = 1", "02/03/2009"},
    AlterCase{"DropKeyColumnDropsItsKey", "ALTER TABLE KALVO.PESSOA DROP COLUMN ID", 0,
              "ID", nullptr, "SELECT COUNT(*) FROM KALVO.PESSOA WHERE UF = 'MS'", "1"},
    AlterCase{"DropBothColumnsOfAConstraint", "ALTER TABLE KALVO.PESSOA DROP (UF, REGIAO)", 0,
              "UF", nullptr, "SELECT COUNT(*) FROM KALVO.PESSOA", "2"},
    AlterCase{"DropOneColumnOfAConstraintOverTwo", "ALTER TABLE KALVO.PESSOA DROP COLUMN UF", 12991},
    AlterCase{"DropMissingColumn", "ALTER TABLE KALVO.PESSOA DROP COLUMN NAO_EXISTE", 904},
    AlterCase{"RenameColumnKeepsItsValuesAndType", "ALTER TABLE KALVO.PESSOA RENAME COLUMN apelido TO NOME_CURTO", 0,
              "NOME_CURTO", "VARCHAR2(20)", "SELECT NOME_CURTO FROM KALVO.PESSOA WHERE ID = 1", "Rio Claro"},
    AlterCase{"RenameColumnOfAConstraint", "ALTER TABLE KALVO.PESSOA RENAME COLUMN UF TO ESTADO", 0,
              "ESTADO", "VARCHAR2(2)", "SELECT COUNT(*) FROM KALVO.PESSOA WHERE ESTADO = 'MS' AND REGIAO = 'CO'", "1"},
    AlterCase{"RenameMissingColumn", "ALTER TABLE KALVO.PESSOA RENAME COLUMN NAO_EXISTE TO OUTRO", 904},
    AlterCase{"RenameToATakenName", "ALTER TABLE KALVO.PESSOA RENAME COLUMN APELIDO TO nome", 957},
    AlterCase{"RenameTheTableIsNotRun", "ALTER TABLE KALVO.PESSOA RENAME TO GENTE", 3001},
    AlterCase{"DropEveryColumn",
              "ALTER TABLE KALVO.PESSOA DROP (ID, NOME, APELIDO, LIMITE, VAZIO, CADASTRO, UF, REGIAO)", 12983}),
    [](const ::testing::TestParamInfo<AlterCase>& i) { return std::string(i.param.name); });

TEST(AlterTableRebuild, KeepsRowIdsIndexesViewsAndConstraints)
{
    auto c = fixture();
    // Pairs each rowid with its ID in one string, so rows renumbered by an ALTER would show up as
    // a difference.
    const std::string rowids = raw(*c, "SELECT group_concat(rowid || ':' || ID) FROM KALVO__PESSOA");
    auto prepared = c->prepare("SELECT NOME FROM KALVO.PESSOA ORDER BY ID");
    ASSERT_TRUE(prepared->next());
    // Ends the read, so that no cursor is open on the table while the ALTERs run; the statement
    // itself stays prepared for use afterwards.
    prepared->reset();
    c->execute("ALTER TABLE KALVO.PESSOA ADD (OBS VARCHAR2(200))");
    // NOME is the demanding column to change: it is NOT NULL, indexed and read by the view.
    c->execute("ALTER TABLE KALVO.PESSOA MODIFY (NOME VARCHAR2(60))");
    // A statement prepared before reads the new declared type.
    ASSERT_TRUE(prepared->next());
    EXPECT_EQ(prepared->columnDeclType(0), "VARCHAR2(60)");
    // The INSERTs below each break one rule: ID 1 is taken, NOME is missing, and the pair 'MS',
    // 'CO' already exists. They need NOME, so its column is dropped last.
    prepared->reset();
    EXPECT_EQ(raw(*c, "SELECT group_concat(rowid || ':' || ID) FROM KALVO__PESSOA"), rowids);
    // The leading % allows for a prefix on the stored index name. A count of 1 means the index was
    // neither lost nor doubled.
    EXPECT_EQ(raw(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%IX_PESSOA_NOME'"), "1");
    EXPECT_EQ(c->scalar("SELECT NOME FROM KALVO.V_PESSOA WHERE ID = 2").asText(), "Granja Norte");
    // No helper object with ALTER in its name may remain in the schema.
    EXPECT_EQ(raw(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%ALTER%'"), "0");
    // The key, the NOT NULL and the unique constraint still hold.
    for (const char* bad : {"INSERT INTO KALVO.PESSOA (ID, NOME) VALUES (1, 'Outra')",
                            "INSERT INTO KALVO.PESSOA (ID) VALUES (3)",
                            "INSERT INTO KALVO.PESSOA (ID, NOME, UF, REGIAO) VALUES (3, 'Outra', 'MS', 'CO')"})
        EXPECT_THROW(c->execute(bad), engine::Error) << bad;
    // Dropping an indexed column drops its index, as Oracle does.
    c->execute("ALTER TABLE KALVO.PESSOA DROP COLUMN NOME");
    EXPECT_EQ(raw(*c, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%IX_PESSOA_NOME'"), "0");
}

// Unlike Oracle, where DDL commits implicitly, an ALTER here has to stay inside the transaction
// that the caller opened.
TEST(AlterTableRebuild, RollsBackWithTheCallersTransaction)
{
    auto c = fixture();
    const std::string before = storedDefinition(*c);
    c->begin();
    // The UPDATE uses the column just added, so the rollback has both a schema change and changed
    // rows to undo.
    c->executeScript("ALTER TABLE KALVO.PESSOA ADD (OBS VARCHAR2(200));\n"
                     "UPDATE KALVO.PESSOA SET OBS = 'x';\n");
    // Had the ALTER ended the transaction, the rollback would have nothing left to undo.
    EXPECT_TRUE(c->inTransaction());
    c->rollback();
    EXPECT_EQ(storedDefinition(*c), before);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.PESSOA").asInteger(), 2);
}

} // namespace
