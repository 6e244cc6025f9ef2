#pragma once
// Helpers of the erpdb tests: a scratch folder and environment variables set for one test.
#include <gtest/gtest.h>
#include "tests/support/Environment.h"

namespace erpdb_test {

using kalvotest::EnvGuard;
using kalvotest::ScratchDir;

} // namespace erpdb_test
