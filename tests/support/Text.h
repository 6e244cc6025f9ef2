#pragma once
// The tests' sources are UTF-8: their literals become QString through these (and a QString text
// back, and a number with two decimals). Each test file names
// the one it uses in its own namespace (a using-declaration), so the files of one unity unit share
// one definition.
#include <string>
#include <QString>

namespace kalvotest {
inline QString texto(const char* s) { return QString::fromUtf8(s); }
inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString u8(const char* s) { return QString::fromUtf8(s); }
// Back to std::string, for the assertions' messages.
inline std::string s(const QString& q) { return q.toStdString(); }
// A number with two decimals.
inline QString dois(double v) { return QString::number(v, 'f', 2); }
}  // namespace kalvotest
