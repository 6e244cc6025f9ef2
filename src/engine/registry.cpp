#include "registry.h"
#include "lexer.h"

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
