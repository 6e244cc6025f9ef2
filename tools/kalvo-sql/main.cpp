// kalvo-sql: runs Oracle-dialect statements and blocks on a company database and prints the rows.
//   kalvo-sql [--bind NAME=VALUE]... DB [SQL ...]
// With no SQL arguments the statements are read from standard input (';' or '/' ends one).
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/dates.h"
#include "engine/lexer.h"
#include "erpdb/erpdb.h"

namespace {

// Turns one column of the current row into text for printing. A null gives an empty string, so in
// the output it looks the same as empty text.
std::string show(const engine::Statement& st, int i)
{
    engine::Value v = st.column(i);
    if (v.isNull()) return "";
    std::string type = engine::toUpper(st.columnDeclType(i));
    // The value alone can't tell a date from a plain number, so the declared column type decides.
    // Matching on the prefix also accepts forms such as TIMESTAMP(6). A non-numeric value in such
    // a column falls through to the cases below.
    if (v.isNumber() && (type.rfind("DATE", 0) == 0 || type.rfind("TIMESTAMP", 0) == 0)) {
        double d = v.asReal();
        // The fraction holds the time of day: 45000.5 differs from its whole part 45000 and prints
        // with hours, while 45000.0 prints as a date only, so an exact midnight shows no time.
        bool hasTime = d != double(static_cast<long long>(d));
        return engine::dates::format(d, hasTime ? "DD/MM/YYYY HH24:MI:SS" : "DD/MM/YYYY");
    }
    if (v.isBlob()) return "<blob " + std::to_string(v.asBlob().bytes.size()) + " bytes>";
    return v.asText();
}

// Errors leave here as exceptions, which main catches and counts; the return value is 0 on every
// normal path.
int run(engine::Connection& conn, const std::string& sql, const std::map<std::string, std::string>& binds)
{
    auto st = conn.prepare(sql);
    for (int i = 0; i < st->paramCount(); ++i) {
        // Names are upper-cased here and in main, so --bind id=7 reaches a parameter written Id.
        // Parameters without a match are skipped.
        auto it = binds.find(engine::toUpper(st->paramName(i)));
        if (it != binds.end()) st->bindSmart(i, engine::Value(it->second));
    }
    if (st->isQuery()) {
        int n = st->columnCount();
        for (int i = 0; i < n; ++i) std::cout << (i ? " | " : "") << st->columnName(i);
        std::cout << "\n";
        long long rows = 0;
        // Rows print as they are fetched, so an error midway leaves the earlier rows on screen
        // without the closing count.
        while (st->next()) {
            for (int i = 0; i < n; ++i) std::cout << (i ? " | " : "") << show(*st, i);
            std::cout << "\n";
            ++rows;
        }
        std::cout << "(" << rows << (rows == 1 ? " row)\n" : " rows)\n");
        return 0;
    }
    long long changed = st->execute();
    switch (st->kind()) {
    case engine::StatementKind::Insert:
    case engine::StatementKind::Update:
    case engine::StatementKind::Delete:
        std::cout << changed << (changed == 1 ? " row" : " rows") << " changed.\n";
        break;
    case engine::StatementKind::Block:
        // Values are read back after execute(), so whatever the block assigned to its parameters
        // can be shown.
        for (int i = 0; i < st->paramCount(); ++i)
            std::cout << ":" << st->paramName(i) << " = " << st->boundValue(i).asText() << "\n";
        std::cout << "Block completed.\n";
        break;
    default: std::cout << "Done.\n"; break;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> binds;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--bind" || a == "-b") && i + 1 < argc) {
            std::string kv = argv[++i];
            // Only the first '=' splits, so W=a=b binds "a=b" to W, and W= binds empty text. A
            // repeated name keeps its last value.
            auto eq = kv.find('=');
            if (eq == std::string::npos) {
                std::cerr << "kalvo-sql: --bind wants NAME=VALUE\n";
                return 2;
            }
            binds[engine::toUpper(kv.substr(0, eq))] = kv.substr(eq + 1);
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: kalvo-sql [--bind NAME=VALUE]... DB [SQL ...]\n";
            return 0;
        } else {
            args.push_back(a);
        }
    }
    if (args.empty()) {
        std::cerr << "usage: kalvo-sql [--bind NAME=VALUE]... DB [SQL ...]\n";
        return 2;
    }
    // Each argument after the database is run as one statement; only standard input goes through
    // splitScript.
    std::vector<std::string> statements(args.begin() + 1, args.end());
    if (statements.empty()) {
        std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        try {
            statements = engine::splitScript(input);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
    }
    erpdb::registerRoutines();
    std::shared_ptr<engine::Connection> conn;
    try {
        conn = engine::Connection::open(args[0]);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    int failures = 0;
    // A failed statement doesn't stop the later ones, which share the same connection. One failure
    // among three still makes the exit code 1.
    for (const auto& sql : statements) {
        try {
            run(*conn, sql, binds);
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
