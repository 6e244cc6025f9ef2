#include "tests/support/CompanyDatabase.h"
#include "erpdb/erpdb.h"

namespace kalvotest {

std::shared_ptr<engine::Connection> companyDatabase(bool demo, const std::string& path)
{
    erpdb::registerRoutines();
    return erpdb::createDatabase(path, demo);
}

CompanyTest::CompanyTest(bool demo) { db.adopt(companyDatabase(demo)); }

} // namespace kalvotest
