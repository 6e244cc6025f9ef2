/*
 * Makes test certificates by running the openssl program: two authorities, then two server
 * certificates signed by the first. The steps pass their results on as files in one scratch
 * folder, so an authority must exist before it signs. The paths are kept for the rest of the
 * process.
 */
#include "tests/support/TestTls.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <QProcess>
#include <QStringList>
#include "tests/support/Environment.h"

namespace kalvotest {

namespace {

void openssl(const QStringList& arguments, const std::string& step)
{
    QProcess p;
    // openssl explains its failures on standard error; merging the channels puts that text in the
    // exception.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when the program could not be started or runs past 60 seconds.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + step + " failed: " + p.readAll().toStdString());
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// A key and a certificate for the subject-alternative name, signed by the authority.
void serverCertificate(const std::string& dir, const std::string& name, const std::string& san,
                       const std::string& ca, const std::string& caKey)
{
    const std::string key = dir + "/" + name + ".key", csr = dir + "/" + name + ".csr",
                      pem = dir + "/" + name + ".pem", ext = dir + "/" + name + ".ext";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(ext) << "subjectAltName=" << san << "\nbasicConstraints=CA:FALSE\n"
                       << "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n";
    // -nodes leaves the key unencrypted, so nothing asks for a passphrase.
    openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", q(key),
             "-out", q(csr), "-subj", "/CN=" + q(name)}, name + " request");
    // The host name or address comes from the extension file; the request carries only the common
    // name.
    openssl({"x509", "-req", "-in", q(csr), "-CA", q(ca), "-CAkey", q(caKey), "-CAcreateserial", "-out", q(pem),
             "-days", "3", "-extfile", q(ext)}, name + " signature");
}

void authority(const std::string& dir, const std::string& name)
{
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             q(dir + "/" + name + ".key"), "-out", q(dir + "/" + name + ".pem"), "-days", "3", "-subj",
             "/CN=Autoridade de teste " + q(name), "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign"}, name + " authority");
}

} // namespace

const TestTls& testTls()
{
    static std::unique_ptr<ScratchDir> dir;
    static std::unique_ptr<TestTls> tls;
    if (tls) return *tls;
    dir = std::make_unique<ScratchDir>();
    const std::string d = dir->path().string();
    authority(d, "ca");
    authority(d, "outra-ca");
    serverCertificate(d, "servidor", "IP:127.0.0.1", d + "/ca.pem", d + "/ca.key");
    serverCertificate(d, "outro-nome", "DNS:outro.invalid", d + "/ca.pem", d + "/ca.key");
    // tls is set only after every step has succeeded. If one throws, the next call starts again in
    // a new folder, and replacing dir removes the old one.
    auto made = std::make_unique<TestTls>();
    made->caFile = d + "/ca.pem";
    made->otherCaFile = d + "/outra-ca.pem";
    made->certFile = d + "/servidor.pem";
    made->keyFile = d + "/servidor.key";
    made->wrongHostCertFile = d + "/outro-nome.pem";
    made->wrongHostKeyFile = d + "/outro-nome.key";
    tls = std::move(made);
    return *tls;
}

} // namespace kalvotest
