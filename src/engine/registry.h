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

// Row triggers: a routine of the database run after each row inserted into or deleted from a
// table, inside the statement that changed the row (a failure undoes the whole statement, and
// the routine's own changes belong to the statement's transaction).
enum class RowChange { Insert, Delete };
struct RowEvent {
    RowChange change = RowChange::Insert;
    std::vector<std::string> columns;   // upper case, in the table's order
    std::vector<Value> values;          // the row inserted, or the row deleted
    Value operator[](std::string_view column) const;   // null when the column is unknown
};
using RowTriggerBody = std::function<void(RoutineContext&, const RowEvent&)>;
struct RowTrigger {
    std::string name;                   // normalized, as routines
    std::string storageTable;           // upper-case storage name ("KALVO_FIN__HISTORICO_OCORRENCIA")
    std::vector<RowChange> on;
    RowTriggerBody body;
};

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
    // table: "KALVO_FIN.HISTORICO_OCORRENCIA"; a trigger of the same name is replaced.
    void addRowTrigger(std::string_view name, std::string_view table, std::vector<RowChange> on, RowTriggerBody body);
    // The triggers of a stored table (its storage name, any case) for a change.
    std::vector<const RowTrigger*> rowTriggers(std::string_view storageTable, RowChange change) const;
    bool hasRowTriggers() const { return !triggers_.empty(); }
    const std::deque<RowTrigger>& allRowTriggers() const { return triggers_; }
    const Routine* find(std::string_view name) const;   // nullptr when unknown
    std::vector<const Routine*> all() const;
    // Name under which a function is registered with SQLite: "KALVO__PKG_KALVO__GET_EMPRESA".
    static std::string sqliteName(std::string_view name);
    static std::string normalize(std::string_view name);
    unsigned version() const { return version_; }       // bumped on every change
private:
    std::deque<Routine> routines_;
    std::deque<RowTrigger> triggers_;
    unsigned version_ = 0;
};

} // namespace engine
