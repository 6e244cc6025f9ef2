#pragma once
// How GoogleTest prints Qt values in failure messages (found by argument-dependent lookup).
#include <ostream>
#include <QByteArray>
#include <QString>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
