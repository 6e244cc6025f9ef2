#pragma once
// The tests' sources are UTF-8: their literals become QString through these. Each test file names
// the one it uses in its own namespace (a using-declaration), so the files of one unity unit share
// one definition.
#include <QString>

namespace kalvotest {
inline QString texto(const char* s) { return QString::fromUtf8(s); }
inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString u8(const char* s) { return QString::fromUtf8(s); }
}  // namespace kalvotest
