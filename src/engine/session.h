#pragma once
// Session state held per connection: what Oracle keeps per session.
#include <set>
#include <string>
#include <map>
#include "value.h"

namespace engine {

struct Session {
    std::string user = "KALVO";          // USER; the schema owner by default
    std::int64_t uid = 1;                // UID
    double company = 1;                  // current company (KALVO.PKG_KALVO)
    std::set<std::string> roles;         // enabled roles (upper case)
    std::string dateFormat = "DD/MM/YYYY";  // NLS_DATE_FORMAT
    double clockOffsetDays = 0;          // added to SYSDATE; tests move the server clock with it
    std::map<std::string, std::int64_t> currval;   // CURRVAL per sequence (upper case name)
    std::map<std::string, Value> vars;   // free per-session variables for stored routines

    double sysdate() const;              // local now as day number + clockOffsetDays
};

} // namespace engine
