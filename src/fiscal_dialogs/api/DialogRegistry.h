#pragma once
// The fiscal document dialogs and routines by their global names: the library's one registry of
// global names (frame/GlobalRegistry.h), under the name the dialog callers know it by.
#include "frame/GlobalRegistry.h"

namespace fiscal_dialogs::api {
namespace DialogRegistry = ::GlobalRegistry;
} // namespace fiscal_dialogs::api
