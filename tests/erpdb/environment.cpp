// Every test runs with a role password set, so that creating a database does not warn; the
// role tests set and clear the setting themselves.
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class RolePasswordSet : public ::testing::Environment {
public:
    void SetUp() override { setenv("KALVO_ROLE_PASSWORD", "erpdb-tests", 1); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RolePasswordSet);

} // namespace
