// Row triggers of the database's stand-ins: run after each row inserted or deleted, with the
// row's values, inside the statement (its savepoint and the caller's transaction).
#include <gtest/gtest.h>
#include "engine/connection.h"
#include "engine/registry.h"

using engine::Connection;
using engine::RowChange;
using engine::RowEvent;
using engine::RoutineContext;
using engine::Value;

namespace {

// Each movement of stock adds or takes its quantity from the product's balance; a negative
// balance is refused, as a database trigger that raises would.
std::shared_ptr<Connection> movimentoFixture()
{
    static const bool registered = [] {
        engine::Registry::instance().addRowTrigger(
            "KALVO_MAT.TG_MOVIMENTO_SALDO", "KALVO_MAT.MOVIMENTO_TESTE", {RowChange::Insert, RowChange::Delete},
            [](RoutineContext& rc, const RowEvent& ev) {
                const double q = ev["QUANTIDADE"].asReal() * (ev.change == RowChange::Insert ? 1 : -1);
                rc.connection.execute("UPDATE KALVO_MAT.SALDO_TESTE SET SALDO = SALDO + :q WHERE PRODUTO = :p",
                                      {Value(q), ev["PRODUTO"]});
                if (rc.connection.scalar("SELECT SALDO FROM KALVO_MAT.SALDO_TESTE WHERE PRODUTO = :p", {ev["PRODUTO"]}).asReal() < 0)
                    throw engine::Error(20001, "saldo negativo");
            });
        return true;
    }();
    (void)registered;
    auto c = Connection::open(":memory:");
    c->execute("CREATE TABLE KALVO_MAT.SALDO_TESTE (PRODUTO NUMBER(10) PRIMARY KEY, SALDO NUMBER(15,3))");
    c->execute("CREATE TABLE KALVO_MAT.MOVIMENTO_TESTE (ID NUMBER(10) PRIMARY KEY, PRODUTO NUMBER(10), QUANTIDADE NUMBER(15,3))");
    c->execute("INSERT INTO KALVO_MAT.SALDO_TESTE VALUES (7, 0)");
    return c;
}

double saldo(Connection& c) { return c.scalar("SELECT SALDO FROM KALVO_MAT.SALDO_TESTE WHERE PRODUTO = 7").asReal(); }

} // namespace

TEST(RowTriggers, RunWithTheInsertedAndTheDeletedRow)
{
    auto c = movimentoFixture();
    c->execute("INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (1, 7, 10)");
    c->execute("INSERT INTO KALVO_MAT.MOVIMENTO_TESTE SELECT 2, 7, 2.5 FROM DUAL UNION ALL SELECT 3, 7, 4 FROM DUAL");
    EXPECT_DOUBLE_EQ(saldo(*c), 16.5);
    // A delete without a condition still runs the trigger for every row.
    EXPECT_EQ(c->execute("DELETE KALVO_MAT.MOVIMENTO_TESTE WHERE ID = 3"), 1);
    EXPECT_DOUBLE_EQ(saldo(*c), 12.5);
    c->execute("DELETE FROM KALVO_MAT.MOVIMENTO_TESTE");
    EXPECT_DOUBLE_EQ(saldo(*c), 0);
    // Other tables and updates run nothing.
    c->execute("UPDATE KALVO_MAT.SALDO_TESTE SET SALDO = 1");
    EXPECT_DOUBLE_EQ(saldo(*c), 1);
}

TEST(RowTriggers, AFailingTriggerUndoesItsStatementOnly)
{
    auto c = movimentoFixture();
    // Out of a transaction: neither the row nor the trigger's change stays.
    EXPECT_THROW(c->execute("INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (1, 7, -5)"), engine::Error);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_MAT.MOVIMENTO_TESTE").asInteger(), 0);
    EXPECT_DOUBLE_EQ(saldo(*c), 0);
    EXPECT_FALSE(c->inTransaction());
    // In a transaction: the earlier statement stays, the failed one goes, and the caller's
    // rollback takes the trigger's work with it.
    c->begin();
    c->execute("INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (1, 7, 3)");
    EXPECT_THROW(c->execute("INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (2, 7, -4)"), engine::Error);
    EXPECT_TRUE(c->inTransaction());
    EXPECT_DOUBLE_EQ(saldo(*c), 3);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_MAT.MOVIMENTO_TESTE").asInteger(), 1);
    c->rollback();
    EXPECT_DOUBLE_EQ(saldo(*c), 0);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_MAT.MOVIMENTO_TESTE").asInteger(), 0);
}

TEST(RowTriggers, RunForStatementsOfBlocks)
{
    auto c = movimentoFixture();
    c->execute("BEGIN INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (1, 7, 8); "
               "DELETE KALVO_MAT.MOVIMENTO_TESTE WHERE ID = 1; INSERT INTO KALVO_MAT.MOVIMENTO_TESTE VALUES (2, 7, 1); END;");
    EXPECT_DOUBLE_EQ(saldo(*c), 1);
}
