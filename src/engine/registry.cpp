/*
 * Holds the routines and row triggers of the process in two lists, which callers fill through the
 * add methods and read back by name or by table. Names are folded to upper case on the way in and
 * again on lookup, so their case does not matter. Adding a name that is already there overwrites
 * the old entry, and each addition raises version_, by which a reader can tell that the lists have
 * changed.
 */
#include "registry.h"
#include "lexer.h"
#include "translator.h"

namespace engine {

Registry& Registry::instance()
{
    static Registry r;
    return r;
}

std::string Registry::normalize(std::string_view name) { return toUpper(name); }

std::string Registry::sqliteName(std::string_view name)
{
    std::string n = toUpper(name), r;
    for (char c : n) {
        if (c == '.') r += "__";
        else r += c;
    }
    return r;
}

// The old entry is overwritten in its own slot, and push_back on a deque moves no element, so
// pointers handed out by find and all stay valid; after a replacement they show the new routine.
static void upsert(std::deque<Routine>& v, Routine r)
{
    for (auto& x : v)
        if (x.name == r.name) { x = std::move(r); return; }
    v.push_back(std::move(r));
}

void Registry::addFunction(std::string_view name, FunctionBody body, int minArgs, int maxArgs,
                           bool deterministic)
{
    Routine r;
    r.name = normalize(name);
    r.isFunction = true;
    r.minArgs = minArgs;
    r.maxArgs = maxArgs;
    r.function = std::move(body);
    r.deterministic = deterministic;
    upsert(routines_, std::move(r));
    ++version_;
}

void Registry::addProcedure(std::string_view name, ProcedureBody body, std::vector<ParamMode> modes)
{
    Routine r;
    r.name = normalize(name);
    r.procedure = std::move(body);
    r.modes = std::move(modes);
    upsert(routines_, std::move(r));
    ++version_;
}

Value RowEvent::operator[](std::string_view column) const
{
    // Stops at the shorter of the two lists, so a column without a value reads as null.
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i)
        if (iequals(columns[i], column)) return values[i];
    return Value();
}

void Registry::addRowTrigger(std::string_view name, std::string_view table, std::vector<RowChange> on, RowTriggerBody body)
{
    RowTrigger t;
    t.name = normalize(name);
    const auto dot = table.find('.');
    t.storageTable = toUpper(dot == std::string_view::npos ? std::string(table)
                                                           : storageName(table.substr(0, dot), table.substr(dot + 1)));
    t.on = std::move(on);
    t.body = std::move(body);
    for (auto& x : triggers_)
        if (x.name == t.name) { x = std::move(t); ++version_; return; }
    triggers_.push_back(std::move(t));
    ++version_;
}

std::vector<const RowTrigger*> Registry::rowTriggers(std::string_view storageTable, RowChange change) const
{
    std::vector<const RowTrigger*> v;
    for (auto& t : triggers_) {
        if (!iequals(t.storageTable, storageTable)) continue;
        // The break keeps a trigger that lists the same change twice from being returned twice.
        for (RowChange c : t.on)
            if (c == change) { v.push_back(&t); break; }
    }
    return v;
}

const Routine* Registry::find(std::string_view name) const
{
    std::string n = normalize(name);
    for (auto& r : routines_)
        if (r.name == n) return &r;
    return nullptr;
}

std::vector<const Routine*> Registry::all() const
{
    std::vector<const Routine*> v;
    for (auto& r : routines_) v.push_back(&r);
    return v;
}

} // namespace engine
