#pragma once
// Colours as the screens and the database name them: the platform's named colours ("clWindow",
// "clRed", ...) and BGR integer literals (0xAEFFFF is light yellow).
#include <QColor>
#include <QString>

namespace plat::ui {

// A BGR literal (low byte red) as a colour.
QColor colorFromBgr(unsigned bgr);
unsigned bgrOf(const QColor& c);

// A colour from its name: a named colour (any case, with or without the "cl" prefix), a decimal
// or "$"/"0x" hexadecimal BGR number; invalid when unknown.
QColor colorFromName(const QString& name);
// The name of a colour when it is one of the named ones, else its "$00BBGGRR" literal.
QString colorName(const QColor& c);

namespace colors {
QColor window();       // clWindow
QColor btnFace();      // clBtnFace
QColor windowText();   // clWindowText
} // namespace colors

} // namespace plat::ui
