#pragma once
// The one QApplication of a test program: widgets, fonts and painting need it.
#include <QApplication>

namespace kalvotest {

// Created by whoever asks first; an application made elsewhere in the program is used as it is.
QApplication& app();

} // namespace kalvotest
