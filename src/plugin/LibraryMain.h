#pragma once
// The library's edge towards the host: load, the three exported functions and unload.
//
// The host calls, on its user-interface thread:
//   DBSync(ignored, databaseHandle, ignored)   hands over its database connection (sqlite3*)
//   Ex_F_NotasEntrada(ignored, modal)          opens the incoming-invoice list ("F_NotasEntrada" in
//                                              the screen registry), any number of times
//   LibExit()                                  frees the long-lived objects before unloading
// No export catches exceptions: failures reach the host as C++ exceptions (std::exception).
#include <cstdint>
#include <QString>

#define KALVO_EXPORT __attribute__((visibility("default")))

extern "C" {
KALVO_EXPORT void DBSync(std::uintptr_t ignored1, std::uintptr_t databaseHandle, std::uintptr_t ignored3);
KALVO_EXPORT void Ex_F_NotasEntrada(std::uintptr_t ignored, bool modal);
KALVO_EXPORT void LibExit(void);
}

namespace plat::ui { class Form; }
class QWidget;

namespace LibraryMain {

// Load: creates the long-lived objects, owned by the library's application object, sets the
// short date format and registers the screens of every system library. Runs once; the shared library runs it when it is loaded into a process
// that already has its Qt application, otherwise on the first export called.
void CarregaBiblioteca();
bool Carregada();
// Unload: the application object frees what it still owns (the search dialog with multiple
// selection, the invoice lists still open) and the screen registrations go. The shared library runs it when it is unloaded.
void DescarregaBiblioteca();

// The library's own hidden application window, created by DBSync.
QWidget* JanelaAplicacao();

// The session rows meant for the library ("*BDE*" names) as name=value lines, each ended by
// CR LF; the rows are deleted afterwards (no commit of its own).
QString LeParametrosSessao();

// Shows an invoice list that has just been created: not modal it stays on the host's loop;
// modal it is shown only when the server clock lies within 0.125 day of the local one, and is
// freed afterwards in both cases.
void ExibeNotasEntrada(plat::ui::Form* screen, bool modal);

// The text of the warning shown instead of a modal list when the clocks differ too much.
extern const char* const AvisoRelogio;

} // namespace LibraryMain
