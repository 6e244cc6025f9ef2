#pragma once
// Stored routines of the database (functions callable in SQL, procedures callable in blocks),
// registered once per process by whoever plays the database (erpdb), applied to every connection.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "value.h"

namespace engine {

class Connection;

enum class ParamMode { In, Out, InOut };

struct RoutineContext {
    Connection& connection;
};

using FunctionBody = std::function<Value(RoutineContext&, const std::vector<Value>& args)>;
// Procedures get their arguments in order; Out and InOut arguments are written back.
using ProcedureBody = std::function<void(RoutineContext&, std::vector<Value>& args)>;

struct Routine {
    std::string name;               // normalized: upper case, schema.package.name
    bool isFunction = false;
    int minArgs = 0, maxArgs = -1;  // -1: any
    std::vector<ParamMode> modes;   // procedures: mode of each argument (missing = In)
    FunctionBody function;
    ProcedureBody procedure;
    bool deterministic = false;
};

class Registry {
public:
    static Registry& instance();
    // name: "KALVO.PKG_KALVO.GET_EMPRESA", case-insensitive.
    void addFunction(std::string_view name, FunctionBody body, int minArgs = 0, int maxArgs = -1,
                     bool deterministic = false);
    void addProcedure(std::string_view name, ProcedureBody body, std::vector<ParamMode> modes = {});
    const Routine* find(std::string_view name) const;   // nullptr when unknown
    std::vector<const Routine*> all() const;
    // Name under which a function is registered with SQLite: "KALVO__PKG_KALVO__GET_EMPRESA".
    static std::string sqliteName(std::string_view name);
    static std::string normalize(std::string_view name);
    unsigned version() const { return version_; }       // bumped on every change
private:
    std::deque<Routine> routines_;
    unsigned version_ = 0;
};

} // namespace engine
