#pragma once
// Command-line tools the tests look into their output with: a program's standard output, and
// one page of a PDF as poppler's pdftotext lays it out.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kalvotest {

// Output of a program run with an argument list; empty when it failed.
inline QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page of a PDF (1-based), in layout order.
inline QString pdfText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

} // namespace kalvotest
