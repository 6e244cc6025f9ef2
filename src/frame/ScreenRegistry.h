#pragma once
// The screens of the library by their global names: each system library registers the factory of
// each of its screens, and whoever opens a screen (the exports, another screen) creates it here by
// name, so the frame never depends on the folder that builds it.
#include <functional>
#include <QString>
#include <QStringList>

namespace plat::ui { class Form; }

namespace ScreenRegistry {

// Creates the screen and stores it in its global instance; the screen is owned by the library's
// application object.
using Factory = std::function<plat::ui::Form*()>;

// Registers (or replaces) the factory of a screen; an empty factory removes it. Returns the
// previous one. Names are not case-sensitive.
Factory add(const QString& name, Factory factory);
bool contains(const QString& name);
// The registered names, in the order they were first registered.
QStringList names();
// Creates the screen registered by that name; a name that is not registered raises the
// "not available" error (unavailableText).
plat::ui::Form* create(const QString& name);
QString unavailableText(const QString& name);
// Forgets every registration (the library is unloading).
void clear();

} // namespace ScreenRegistry
