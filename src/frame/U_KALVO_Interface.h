#pragma once
// The screen and operating-system half of the global routines: switching the controls of a
// screen between editing and viewing, the ICMS deferral field, focusing a control inside tabs,
// closing a screen's queries, the workstation name, opening and printing files with the
// desktop's programs, system folders, the grid export to a spreadsheet, the PDF merge and safe
// file names.
//
// Control classes as the routines see them: Edit and DbEdit are the single-line edits, Memo and
// DbMemo the memos, DbLookupCombo and DbComboBox the data-aware lists; every other QLineEdit,
// QPlainTextEdit and QTextEdit counts as a further edit. Buttons are any QAbstractButton
// (tool buttons and check boxes included), RadioGroup the framed radio group, DataGrid the grid.
#include <functional>
#include <QString>
#include <QStringList>

class QWidget;

namespace plat::ui { class DbEdit; }
namespace plat::ui::grid { class DataGrid; }

namespace U_KALVO {

// ---- Control state ----

// Enables (or disables) every input control of the container, recursively: single-line edits
// stay enabled and only become read-only; other edits, date edits, spin edits, buttons, check
// boxes, radio groups, look-up lists and grids are enabled or disabled; labels, panels, calc
// edits and data-aware combo boxes are left as they are.
void HabilitaControles(QWidget* container, bool habilitar);
// Switches every control of the container between edit (modo 1) and view mode. A container
// with more than one control is entered; one that holds a single control is not. Edits, date
// edits, calc edits and lists go through HabilitaEdicaoControle; buttons are enabled in mode 1.
void HabilitaEdicao(QWidget* container, int modo);
// Switches one edit control (only the exact classes Edit, DbEdit, Memo, DbMemo, DbLookupCombo,
// DbComboBox, the date edits QDateEdit and QDateTimeEdit and the calc edit QDoubleSpinBox;
// anything else is left alone). Editable (flag non-zero): enabled, writable, tab
// stop, white. View (0): read-only, menu colour, out of the tab order except memos (which keep
// their tab stop so the text can still be scrolled).
void HabilitaEdicaoControle(QWidget* controle, int flag);
void HabilitaEdicaoCampo(QWidget* controle, bool habilitar);
// Enables the control painted white, or disables it painted in the menu colour.
void HabilitaComCor(QWidget* controle, bool habilitar);
// Enables the deferral edit (flag 1) or disables it, writing 0 into its field (any other flag).
// Flag -1 with a code reads the situation's "diferimento" flag; an unknown situation reads 0.
// Writing the field needs the dataset in edit or insert; otherwise its error reaches the caller.
void HabilitaDiferimento(const QString& codigoSituacao, plat::ui::DbEdit* edit, int flag);
// Makes the control visible through every tab sheet it lies on and focuses it.
void FocaControle(QWidget* controle);
// Closes every open query the form owns.
void FechaQueriesForm(QWidget* form);

// Whether the control is read-only as these routines set it (also for the list controls).
bool SomenteLeitura(const QWidget* controle);

// ---- Workstation, folders and files ----

// The terminal-session client name when it is a real one, else this computer's name; in
// upper case.
QString NomeComputador();
// False when the file does not exist; otherwise hands it to the desktop's program (open or
// print) and returns true.
bool AbreArquivo(const QString& arquivo);
bool ImprimeArquivo(const QString& arquivo);
// The folder of the system's programs.
QString PastaSistema();
// The folder of a special-folder number (the numbering the screens use: 0 desktop, 5
// documents, 20 fonts, 26 user configuration, 28 user data, 35 shared data, 37 system, 38
// programs, 40 home ...); empty text for a number with no folder here.
QString PastaEspecial(int pasta);
QString PastaDadosComuns();
// True when the shared library can be loaded (it is loaded and released at once).
bool DLLCarregavel(const QString& biblioteca);
// The PDF merge is part of the library here, so there is nothing to install or register;
// kept so that callers read as before.
void InstalaMescladorPDF(bool avisa);
// Merges the PDFs, in the list's order, into the temporary folder under nomeDestino (made a safe
// single name); arquivoResultado receives the merged file's full path. Failures are raised and
// leave arquivoResultado unchanged.
void MesclaPDFs(const QStringList& arquivos, const QString& nomeDestino, QString& arquivoResultado);
// The merge call: the input paths joined by "|" and the target. Tests replace it to see the
// call; an empty function restores the real merge. Returns the previous one.
using Mesclador = std::function<void(const QString& arquivos, const QString& destino)>;
Mesclador setMesclador(Mesclador mesclador);
// Each of " * / : < > ? \ | becomes "-"; a name of only "." or ".." becomes dashes, so the
// result always names a file inside its folder. Everything else stays.
QString NormalizaNomeArquivo(const QString& nome);

// ---- Export and permissions ----

// The file chosen for a grid export (asking before replacing an existing one), or empty text.
QString EscolheArquivoExportacao();
// Exports the grid's rows to the chosen spreadsheet file and says so.
void ExportaGridExcel(plat::ui::grid::DataGrid& grid);
// The permission hook of the print dialogs: every action is permitted.
bool VerificaPermissao(const QString& acao, const QString& nomeForm);

} // namespace U_KALVO
