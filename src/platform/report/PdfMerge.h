#pragma once
// Joins PDF files into one, the pages of each input in order.
#include <QString>
#include <QStringList>

namespace plat::report {

// Writes the pages of `inputs`, in the given order, to `output`. Every input is read before
// anything is written: a missing, unreadable or damaged input (or one without pages) fails with
// a message naming it, and no output file is left behind.
bool mergePdfs(const QStringList& inputs, const QString& output, QString* error = nullptr);

// The number of pages of a PDF file; -1 when it cannot be read.
int pdfPageCount(const QString& path);

} // namespace plat::report
