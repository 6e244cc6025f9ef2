#pragma once
// Anonymous PL/SQL blocks: [DECLARE variables, cursors, records] BEGIN statements, IF, loops,
// cursors [EXCEPTION WHEN ... THEN ...] END;
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "lexer.h"
#include "translator.h"
#include "value.h"

struct sqlite3;

namespace engine {

class Connection;
struct Catalog;

class Block {
public:
    virtual ~Block() = default;
    // Parameter names of the block (":x" anywhere in it), in order of first appearance.
    virtual const std::vector<std::string>& params() const = 0;
    // Runs the block with values for params(); Out/InOut binds and ":x := expr" targets are
    // written back into `values`.
    virtual void execute(Connection& conn, std::vector<Value>& values) = 0;
};

// True when the text is a block (first word BEGIN or DECLARE).
bool isBlock(const std::vector<Token>& tokens);
struct TableColumn {
    std::string name, type;   // type as declared ("VARCHAR2(40)")
};
// Columns of a stored table (by storage name) in order; empty when there is no such table.
// %TYPE and %ROWTYPE ask it; without one, %TYPE takes any value and %ROWTYPE fails.
using ColumnLookup = std::function<std::vector<TableColumn>(const std::string& storageName)>;
// The lookup on a database handle.
ColumnLookup columnsIn(sqlite3* db);
// The declared type of a table's integer key column ("NUMBER(10)"); empty for any other column.
std::string keyColumnType(sqlite3* db, const std::string& storageTable, const std::string& column);
// The integer key of a stored table, kept as SQLite's row id; nullopt when it has none.
std::optional<IntegerKey> integerKeyOf(sqlite3* db, const std::string& storageTable);

// Parses a block; throws engine::Error naming the construct it does not support.
std::unique_ptr<Block> parseBlock(std::string_view source, const std::vector<Token>& tokens,
                                  const Catalog& catalog, const ColumnLookup& columns = {});

} // namespace engine
