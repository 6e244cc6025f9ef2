// An NF-e of 500 items from its TX2 text to the signed XML (conversion by the layout's table and
// the enveloped signature), against the xmlsec1 command signing the same XML alone, in the same
// run. The text is the builder's golden card sale with its first item repeated. A throwaway
// certificate is made with OpenSSL. Prints the milliseconds per document of 100 items and
// "bench_edoc_sign ratio X.XX" (ours / xmlsec1) last.
#include <algorithm>
#include <cstdio>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "bench/BenchSupport.h"
#include "platform/edoc/Components.h"

namespace {

using bench::Clock;
using bench::seconds;

// Empty when the file can't be opened, which main takes as a missing golden text. Carriage returns
// are removed because withItems searches for markers ending in a bare line feed.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).remove(u'\r') : QString();
}

// The golden text with its first item repeated to the given count.
QString withItems(const QString& golden, int items)
{
    const qsizetype from = golden.indexOf(QStringLiteral("INCLUIRITEM\n"));
    // 11 is the length of the closing marker with its line feed, so the slice from..to holds the
    // whole first item with both its markers.
    const qsizetype to = golden.indexOf(QStringLiteral("SALVARITEM\n"), from) + 11;
    // End of the last item. Everything between the first opening marker and this point is
    // replaced, so the golden text's other items don't remain among the copies.
    const qsizetype lastItem = golden.lastIndexOf(QStringLiteral("SALVARITEM\n")) + 11;
    const QString item = golden.mid(from, to - from);
    QString body;
    for (int i = 1; i <= items; ++i) {
        QString copy = item;
        // Only the item number changes, running from 1 to items. The other fields of the copy, and
        // the text before and after the items, stay as they are in the golden text.
        copy.replace(QRegularExpression(QStringLiteral("nItem_H02=\\d+")), QStringLiteral("nItem_H02=%1").arg(i));
        body += copy;
    }
    return golden.left(from) + body + golden.mid(lastItem);
}

// True only when the program started, ended by itself within 120 seconds and returned 0. The exit
// status is tested before the code, which means nothing after a crash.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The environment variable, when set, takes precedence over the source path compiled in.
    const QString source = qEnvironmentVariableIsSet("KALVO_SOURCE_DIR") ? qEnvironmentVariable("KALVO_SOURCE_DIR")
                                                                        : QStringLiteral(KALVO_SOURCE_ROOT);
    const QString golden = readAll(source + QStringLiteral("/tests/golden/nfe_tx2/saida_v4_cartao.tx2"));
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const QString xmlsec = QStandardPaths::findExecutable(QStringLiteral("xmlsec1"));
    // A missing tool or text ends the benchmark with code 0 and no ratio line, so a skipped run
    // doesn't count as a failure.
    if (golden.isEmpty() || openssl.isEmpty() || xmlsec.isEmpty()) {
        std::printf("bench_edoc_sign skipped: needs the golden TX2, openssl and xmlsec1\n");
        return 0;
    }
    // Removed with its contents when main returns, and with it the key, the certificate and the
    // XML files.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem")), pem = dir.filePath(QStringLiteral("cert.pem")),
                  pfx = dir.filePath(QStringLiteral("cert.pfx")), password = QStringLiteral("bench-pw");
    // The first command makes a self-signed certificate and its key, left unencrypted by -nodes so
    // that nothing prompts for a password. The second packs both into the PKCS#12 file that the
    // component and xmlsec1 load, and runs only if the first succeeded.
    if (!run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), pem,
                       QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=BENCH")})
        || !run(openssl, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), pem, QStringLiteral("-inkey"),
                          key, QStringLiteral("-out"), pfx, QStringLiteral("-passout"), QStringLiteral("pass:") + password})) {
        std::printf("bench_edoc_sign skipped: the test certificate could not be made\n");
        return 0;
    }
    plat::edoc::NFeComponent nfe;
    nfe.setCertificatePath(pfx);
    nfe.setCertificatePassword(password);

    // Best of five conversions with signature, in seconds. The signed XML of the last one stays in
    // out.
    auto ours = [&](const QString& tx2, QString* out) {
        double best = 1e9;
        for (int r = 0; r < 5; ++r) {
            const auto t0 = Clock::now();
            *out = nfe.assinarNota(nfe.converterLoteParaXml(tx2));
            best = std::min(best, seconds(t0, Clock::now()));
        }
        return best;
    };
    QString signed100, signed500;
    const double t100 = ours(withItems(golden, 100), &signed100);
    const double t500 = ours(withItems(golden, 500), &signed500);

    // The same XML with an empty signature template, signed by the xmlsec1 command.
    QString tmpl = signed500;
    // Emptying the digest, signature value and certificate turns our signed XML into a template:
    // the Signature element keeps its algorithms and reference, and xmlsec1 fills in the three
    // values. Both sides therefore sign the same document content.
    tmpl.replace(QRegularExpression(QStringLiteral("<DigestValue>[^<]*</DigestValue>")), QStringLiteral("<DigestValue/>"));
    tmpl.replace(QRegularExpression(QStringLiteral("<SignatureValue>[^<]*</SignatureValue>")), QStringLiteral("<SignatureValue/>"));
    tmpl.replace(QRegularExpression(QStringLiteral("<X509Certificate>[^<]*</X509Certificate>")), QStringLiteral("<X509Certificate/>"));
    const QString in = dir.filePath(QStringLiteral("template.xml")), out = dir.filePath(QStringLiteral("signed.xml"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(tmpl.toUtf8());
    // Closed before the command runs, so that the whole template is on disk when xmlsec1 reads it.
    f.close();
    double raw = 1e9;
    for (int r = 0; r < 5; ++r) {
        // This time covers the whole command: starting the process, loading the certificate, and
        // reading and writing the files, besides the signature.
        const auto t0 = Clock::now();
        // The --id-attr option declares Id of infNFe as an XML ID. Without a DTD the parser
        // doesn't know that it is one, and the signature's reference to that element would not
        // resolve.
        if (!run(xmlsec, {QStringLiteral("--sign"), QStringLiteral("--pkcs12"), pfx, QStringLiteral("--pwd"), password,
                          QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"),
                          QStringLiteral("--output"), out, in})) {
            std::printf("bench_edoc_sign skipped: xmlsec1 could not sign the template\n");
            return 0;
        }
        raw = std::min(raw, seconds(t0, Clock::now()));
    }
    std::printf("bench_edoc_sign 100 items: %.2f ms per document (TX2 to signed XML)\n", t100 * 1000);
    std::printf("bench_edoc_sign 500 items: %.2f ms ours, %.2f ms xmlsec1 signing alone (%lld bytes)\n", t500 * 1000,
                raw * 1000, static_cast<long long>(signed500.toUtf8().size()));
    // Compares only the 500-item document; the 100-item time is printed for itself.
    std::printf("bench_edoc_sign ratio %.2f\n", t500 / raw);
    return 0;
}
