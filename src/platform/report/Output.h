#pragma once
// Sends a laid-out document to a PDF file or a printer.
#include <QString>

#include "platform/report/Report.h"

class QPrinter;

namespace plat::report {

// Writes the pages to a PDF file (one sheet per page, the document's page size). The file is
// written whole or not at all; a document without pages writes nothing. Returns false and the
// reason in `error` on failure.
bool writePdf(const Document& doc, const QString& path, QString* error = nullptr);

// Prints on a prepared printer (its page size and orientation are set from the document).
bool printDocument(const Document& doc, QPrinter& printer, QString* error = nullptr);
// Prints on the printer with that name, or on the application's printer when the name is empty
// (the system's default one until chosen); on the application's printer a paper form its device
// mode selects is the page size. With the setting KALVO_PRINT_FILE the job is written as a PDF to
// that file instead ("%1" in the name: the job's number in the process, from 1).
bool printDocument(const Document& doc, const QString& printerName, QString* error = nullptr);
// The file the setting names for the next job (empty without the setting).
QString printToFilePath();
// Whether the setting sends the print jobs to files (no job is counted).
bool printsToFile();

} // namespace plat::report
