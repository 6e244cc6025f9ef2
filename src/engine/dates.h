#pragma once
// Day numbers: days since 1899-12-30, fraction = time of day.
#include <optional>
#include <string>
#include <string_view>

namespace engine::dates {

struct Parts { int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0; };

double encode(const Parts& p);
Parts decode(double dayNumber);            // rounded to the second
double now();                              // local time
bool isLeap(int year);
int daysInMonth(int year, int month);

// Oracle date format models: DD, MM, YYYY, YY, HH, HH24, MI, SS, and literals (/ - : . , blank).
std::string format(double dayNumber, std::string_view oracleModel);
std::optional<double> parse(std::string_view text, std::string_view oracleModel);
// As parse; on failure `error` (when given) receives the Oracle text ("ORA-01843: not a valid month").
std::optional<double> parse(std::string_view text, std::string_view oracleModel, std::string* error);
// Session date format text ("dd/mm/yyyy" with an optional time "hh24:mi[:ss]").
std::optional<double> parseSessionDate(std::string_view text);
// Text in the session's date format `model`, with an optional time when the model has none;
// on failure `error` (when given) receives the Oracle text.
std::optional<double> parseInSessionFormat(std::string_view text, std::string_view model, std::string* error);

} // namespace engine::dates
