#pragma once
// Helpers of the printed-form and e-mail tests: the fixtures, the text of a PDF (pdftotext), the
// bar and QR codes of its first page read back (pdftoppm and zxing), and the authorized XML of the
// builder's golden NF-e.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/edoc/XmlConverter.h"
#include "tests/platform_edoc/EdocTestSupport.h"

namespace edoc_test {

inline QString fixture(const QString& name)
{
    QFile f(QStringLiteral(KALVO_TEST_DATA_DIR "/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What a program prints; empty when it is missing or fails.
inline QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF, ligatures ("ﬁ") read as their letters.
inline QString pdfText(const QString& pdf)
{
    return output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).normalized(QString::NormalizationForm_KC);
}

inline int pdfPages(const QString& pdf)
{
    const QString info = output(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& l : info.split(u'\n'))
        if (l.startsWith(QStringLiteral("Pages:"))) return l.mid(6).trimmed().toInt();
    return 0;
}

// The codes of that format found on a page of the PDF, drawn at 300 dpi.
inline QStringList pdfCodes(const QString& pdf, ZXing::BarcodeFormat format, int page = 1)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    output(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-png"),
                                        QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                        QStringLiteral("-singlefile"), pdf, base});
    const QImage img = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
    QStringList out;
    if (img.isNull()) return out;
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum, int(img.bytesPerLine()));
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid()) out << QString::fromStdString(r.text());
    return out;
}

// The golden card sale as an authorized NF-e (nfeProc with its protNFe), and its key.
inline QString authorizedNFe(QString* key = nullptr, const QString& status = QStringLiteral("100"))
{
    const QList<plat::edoc::ConvertedDocument> docs =
        plat::edoc::convertTx2(plat::edoc::DocumentKind::NFe, readGolden(QStringLiteral("saida_v4_cartao.tx2")));
    if (docs.isEmpty()) return {};
    if (key) *key = docs[0].key;
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + QString::fromUtf8(docs[0].xml)
           + QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><chNFe>") + docs[0].key
           + QStringLiteral("</chNFe><dhRecbto>2026-03-10T10:15:30-04:00</dhRecbto><nProt>150260000046011</nProt><cStat>")
           + status + QStringLiteral("</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
}

// A cancellation event of the key as the authority answers it (procEventoNFe).
inline QString cancellationEvent(const QString& key, const QString& status = QStringLiteral("135"))
{
    return QStringLiteral("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"
                          "<infEvento Id=\"ID110111%1_01\"><chNFe>%1</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                          "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>150260000046011</nProt>"
                          "<xJust>Erro na digitacao do pedido</xJust></detEvento></infEvento></evento>"
                          "<retEvento versao=\"1.00\"><infEvento><cStat>%2</cStat><xMotivo>Evento registrado</xMotivo>"
                          "<chNFe>%1</chNFe><tpEvento>110111</tpEvento><dhRegEvento>2026-03-12T16:20:00-04:00</dhRegEvento>"
                          "<nProt>150260000099999</nProt></infEvento></retEvento></procEventoNFe>")
        .arg(key, status);
}

} // namespace edoc_test
