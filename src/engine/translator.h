#pragma once
// Oracle dialect -> SQLite text. One translation per distinct SQL text (cached by the connection).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "lexer.h"

namespace engine {

enum class StatementKind { Select, Insert, Update, Delete, CreateTable, CreateView, CreateIndex,
                           CreateSequence, Drop, AlterTable, Block, SetRole, Commit, Rollback, Other };

struct SequenceDef { std::string name; long long startWith = 1; long long incrementBy = 1; };

struct Translation {
    StatementKind kind = StatementKind::Other;
    std::string sql;                      // SQLite text (empty for Block, SetRole, CreateSequence)
    // Distinct parameter names in order of first appearance (case of the first use; matched
    // case-insensitively). Parameter i is bound as "?<i+1>" in `sql`; names seen only inside
    // comments are listed too and simply do not occur in `sql`.
    std::vector<std::string> params;
    std::vector<std::string> quotedAliases;  // select-list aliases written in double quotes
    std::vector<int> dateParams;          // parameters used only as dates: a bound text converts at bind
    // One entry per result column of the first SELECT branch ("DATE", "NUMBER", "VARCHAR2" or ""
    // when unknown), stars expanded from the catalog's column types; empty when a star's are unknown.
    std::vector<std::string> columnHints;
    SequenceDef sequence;                 // CreateSequence
    std::string role, rolePassword;       // SetRole ("SET ROLE X IDENTIFIED BY pw")
    bool changesCatalog = false;          // DDL: the connection drops its translation cache
    std::string alterText;                // AlterTable: the statement as written (run by alterTable)
};

struct ColumnDef {
    std::string name;   // upper case
    std::string type;   // declared type ("VARCHAR2(40)", "DATE"), "" when none
};

struct IntegerKey {
    std::string column;        // upper case
    bool hasDefault = false;
};

// What the translator may ask the database about.
struct Catalog {
    // Storage name of a bare table name ("CONFIG_KALVO" -> "KALVO__CONFIG_KALVO"), if any.
    std::function<std::optional<std::string>(const std::string& upperName)> resolveBareTable;
    // Declared type of a column of a stored table or view ("NUMBER(10)", "VARCHAR2(40)"); empty
    // when the table or the column is unknown.
    std::function<std::string(const std::string& storageTable, const std::string& upperColumn)> columnType;
    // Columns of a stored table or view in order; empty when unknown. Optional: without it the
    // translator knows no column types (dates compared with texts are then not converted).
    std::function<std::vector<ColumnDef>(const std::string& storageName)> tableColumns;
    // The integer key of a stored table (a single-column primary key kept as SQLite's row id);
    // nullopt when the table has none. Optional.
    std::function<std::optional<IntegerKey>(const std::string& storageTable)> integerKey;
    // Whether a column of a stored table is its integer key or the first column of one of its
    // indexes (not a partial one): a value is then looked up in it by the index. Optional.
    std::function<bool(const std::string& storageTable, const std::string& upperColumn)> indexedColumn;
    // The link every schema-qualified name is read at (the statements of a routine called at a
    // link, `pkg.proc@LINK`); empty for the connection's own file. A table at a link is known to
    // the functions above as "LINK.STORAGE".
    std::string link;
    // Attaches the file of a link (upper case) before its tables are looked up; throws ORA-02019
    // when the link is not configured. Without it "@" is refused.
    std::function<void(const std::string& upperLink)> attachLink;
};

// The declared type of a table's integer key, kept in its CREATE TABLE text ("NUMBER(10)");
// empty when the text holds none.
std::string declaredKeyType(const std::string& createSql);

// A name as a quoted identifier of the storage ("A\"B" -> "\"A\"\"B\"").
std::string quoteIdent(const std::string& name);
// Storage name of SCHEMA.NAME: "KALVO.LOG_KALVO" -> "KALVO__LOG_KALVO" (upper case).
std::string storageName(std::string_view schema, std::string_view name);
// The ERP's schemas (KALVO, KALVO_MAT, ...) plus those added at run time; case-insensitive.
bool isSchema(std::string_view name);
void addSchema(std::string_view name);

// Throws engine::Error (unsupported construct, syntax) when the text cannot be translated.
Translation translate(std::string_view oracleSql, const Catalog& catalog);
// Same, on tokens already split (used for the statements inside blocks).
Translation translateTokens(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                            std::string_view source, const Catalog& catalog);

} // namespace engine
