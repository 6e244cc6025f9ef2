#pragma once
// The ERP database as this library sees it: DDL of each schema, stand-in stored routines, demo rows.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine { class Connection; }

namespace erpdb {

// Registers the stand-in stored routines with the engine (once per process; repeat calls do nothing).
void registerRoutines();
// Runs every DDL script (tables, views, sequences) on an empty database.
void createSchema(engine::Connection& conn);
// Inserts the demo rows (a meat-processing company, its suppliers and invoices), then applies
// the installation's demo settings.
void loadDemo(engine::Connection& conn);
// The demo's settings of the installation, read from the environment and the user's
// configuration folder: the simulators' ports, the accounts' passwords, the signing certificate.
// A setting left out changes nothing.
void applyDemoSettings(engine::Connection& conn);
// Creates a company database file (":memory:" allowed): routines, schema and, when asked, demo rows.
std::shared_ptr<engine::Connection> createDatabase(const std::string& path, bool demo);
// Inserts the rows of the demo's master database (the group's slaughter unit and the branch's
// orders that live only there), which the demo reaches at the database link MASTER.
void loadMaster(engine::Connection& conn);
// Creates the demo's master database: schema and the master's rows.
std::shared_ptr<engine::Connection> createMasterDatabase(const std::string& path);
// Opens `path` (":memory:" allowed) as a copy of the company database file `source` (one made by
// createDatabase), with the routines registered and the application role's password taken from
// the environment now, as createDatabase would.
std::shared_ptr<engine::Connection> openCopy(const std::string& source, const std::string& path = ":memory:");
// The program kalvo-erpdb ("create FILE", "demo FILE" or "--master FILE", "--force" to replace an
// existing file), given its arguments without the program name. Returns the exit code: 0 done, 1 failed,
// 2 wrong usage, 3 the file exists and --force was not given.
// Makes the demo company database `path` as a copy of the demo file `source` (one made by
// createDatabase without the installation's settings, as the build makes it) with the role's
// password and the installation's demo settings applied now: what createDatabase(path, true)
// makes, without running the schema and the demo rows again.
std::shared_ptr<engine::Connection> createDemoFromFile(const std::string& source, const std::string& path);
// The demo file was written today (a minute's margin: the rows take their dates while the file
// is written); the demo rows' dates follow the day the file was made.
bool demoFileMadeToday(const std::string& file);
int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace erpdb
