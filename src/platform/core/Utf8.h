#pragma once
// A text written in the source, which is UTF-8, as a QString: u("Atenção!").
#include <QString>

namespace plat {

inline QString u(const char* s) { return QString::fromUtf8(s); }

} // namespace plat
