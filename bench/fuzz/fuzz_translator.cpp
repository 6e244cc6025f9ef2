// Feeds arbitrary text to the tokenizer, the translator and the block parser. Engine errors are
// expected answers; anything else (crash, hang, sanitizer report) is a fault.
#include <cstdint>
#include <string_view>
#include "engine/error.h"
#include "engine/lexer.h"
#include "engine/plsql.h"
#include "engine/translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view sql(reinterpret_cast<const char*>(data), size);
    static engine::Catalog catalog{[](const std::string&) -> std::optional<std::string> { return std::nullopt; }};
    // every schema-qualified table has the same columns, so %TYPE and %ROWTYPE resolve
    static const engine::ColumnLookup columns = [](const std::string&) {
        return std::vector<engine::TableColumn>{{"ID", "NUMBER(10)"}, {"NOME", "VARCHAR2(40)"}, {"DATA", "DATE"}};
    };
    try {
        auto toks = engine::tokenize(sql);
        if (engine::isBlock(toks)) {
            auto block = engine::parseBlock(sql, toks, catalog, columns);
            (void)block->params();
        } else {
            auto tr = engine::translate(sql, catalog);
            (void)tr.sql.size();
        }
    } catch (const engine::Error&) {
    }
    return 0;
}
