#pragma once
// Everything the test programs share (see each header).
#include "tests/support/Application.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Environment.h"
#include "tests/support/Printers.h"
#include "tests/support/Tools.h"
