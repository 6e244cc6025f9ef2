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
// Prints on the printer with that name, or on the system's default printer when the name is empty.
bool printDocument(const Document& doc, const QString& printerName, QString* error = nullptr);

} // namespace plat::report
