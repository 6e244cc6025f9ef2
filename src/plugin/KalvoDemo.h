#pragma once
// Exports for the demo host's script mode only; they are not part of the host contract (a real
// host calls DBSync, Ex_F_NotasEntrada and LibExit and nothing else). Like those, none catches
// exceptions: failures reach the caller as C++ exceptions (std::exception).
#include "plugin/LibraryMain.h"

extern "C" {

// Answers one dialog of the library. type: "Warning", "Error", "Information", "Confirmation",
// "Custom", "Input", "OpenFile", "SaveFile", "Folder" or "Printer"; buttons: the buttons offered,
// in order, separated by commas ("Yes,No"); defaultButton: the one Enter would press. Returns the
// button to press (case-insensitive); null or a button not offered presses the default.
typedef const char* (*KalvoDemo_Resposta)(void* context, const char* type, const char* text,
                                          const char* buttons, const char* defaultButton);

// Opens the screen registered under that name (for example "F_NotasEntrada"). Not modal it stays
// on the host's loop; modal it returns once the screen is closed, and the screen is freed.
KALVO_EXPORT void KalvoDemo_AbreTela(const char* name, bool modal);
// From now on every dialog of the library is answered by answer (null: real dialogs again).
KALVO_EXPORT void KalvoDemo_RespondeDialogos(KalvoDemo_Resposta answer, void* context);
// Acts on a control (a QWidget, or a QAction of a menu) as a user would. action and argument:
//   "click", "dblclick"      (a grid: its current row)
//   "set" TEXT               focuses the control, types TEXT over its contents and leaves it
//   "key" KEY                Enter, Tab, Esc, F3, F9, Ins, Del, Ctrl+S, Shift+F9, ...
//   "row" N                  makes row N (from 1) of a grid current
KALVO_EXPORT void KalvoDemo_Acao(void* control, const char* action, const char* argument);
// The text of a control (part empty or null), or of a part of a screen: "Dataset.FIELD" (the
// current record's field) or "Grid.FIELD" (the column's footer; a check-box column: how many rows
// are ticked; a column without footer: the current row's cell). Null when there is no such part
// or the control shows no text. UTF-8, valid until the next call.
KALVO_EXPORT const char* KalvoDemo_Valor(void* control, const char* part);
// Whether the library waits for the user: no handler of its own is running, but the one a modal
// screen waits in. A step taken while it is false would land in the middle of a screen's work
// (a show that lets pending events through before it opens its data).
KALVO_EXPORT bool KalvoDemo_EmRepouso();

}
