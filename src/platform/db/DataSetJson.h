#pragma once
// Rows of a dataset as JSON objects, for the REST clients that post what a query reads: keys are
// the column names in lower case in column order; numbers as JSON numbers (whole ones
// without a fraction; null: 0), texts as
// strings (null: ""), dates and times as "yyyy-mm-dd hh:nn:ss" (null: null).
#include <nlohmann/json.hpp>

namespace plat::db {

class DataSet;

// The current row.
nlohmann::ordered_json rowToJson(const DataSet& ds);
// Every row from the first; the dataset is left on its first row.
nlohmann::ordered_json rowsToJson(DataSet& ds);

} // namespace plat::db
