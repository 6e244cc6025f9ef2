#pragma once
// Helpers shared by the report tests: a widget application, scratch folders, and the poppler
// command-line tools to look into the PDFs we write.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include "tests/support/Support.h"

namespace report_test {

// Widgets and fonts need an application object; one is created for the whole test run.
using kalvotest::app;

using kalvotest::pdfText;
using kalvotest::run;

// Where reference pictures go when KALVO_UPDATE_REFERENCE is set (the lead commits them).
inline QString referencePath(const QString& file)
{
    const QString src = qEnvironmentVariable("KALVO_SOURCE_DIR");
    if (src.isEmpty() || qEnvironmentVariableIsEmpty("KALVO_UPDATE_REFERENCE")) return {};
    return src + QStringLiteral("/tests/platform_report/reference/") + file;
}

// A small company logo: a blue square with a white diagonal.
inline QImage logo()
{
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(20, 60, 140));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 6));
    p.drawLine(0, 60, 120, 0);
    return img;
}

// A test-name suffix made of the letters and digits of a text, numbered to stay unique.
inline std::string caseName(const QString& text, size_t index)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber()) out += c;
    }
    return out.toStdString() + "_" + std::to_string(index);
}

} // namespace report_test
