#pragma once
// Values at the screen's edge: plat::Variant <-> QVariant (grids, editors, item models).
#include <QVariant>
#include "platform/core/Variant.h"

namespace plat {

// Null and empty give an invalid QVariant; dates become QDateTime, currency a double.
QVariant toQVariant(const Variant& v);
Variant fromQVariant(const QVariant& v);

} // namespace plat
