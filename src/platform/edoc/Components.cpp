/*
 * Holds the part of the e-document components that does not talk to a service: settings,
 * conversion and signing, the schema check and the XML files on disk. Settings flow from readIni
 * through loadConfig into the members, which the other methods read when called, so a component
 * must be configured before it signs, checks or writes. The document kind picks the INI sections,
 * the allowed modes and the element to sign. Refused settings and file errors raise ConfigError.
 */
#include "platform/edoc/Components.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include "platform/edoc/SchemaValidation.h"
#include "platform/edoc/Signing.h"
#include "platform/edoc/XmlConverter.h"

namespace plat::edoc {

namespace {

// Gives both the INI section names and the kind's name in error messages, so a changed string here
// also changes which sections loadConfig accepts.
QString text(DocumentKind kind, bool print)
{
    switch (kind) {
    case DocumentKind::NFe: return print ? QStringLiteral("DANFE") : QStringLiteral("NFe");
    case DocumentKind::CTe: return print ? QStringLiteral("DACTE") : QStringLiteral("CTe");
    case DocumentKind::MDFe: return print ? QStringLiteral("DAMDFE") : QStringLiteral("MDFe");
    case DocumentKind::NFCe: return print ? QStringLiteral("DANFCE") : QStringLiteral("NFCe");
    }
    return {};
}

// Removes one pair of quotes after trimming, so blanks inside the quotes survive: "  a  " in
// quotes keeps its spaces. A lone quote character is shorter than two and stays as it is.
QString unquoted(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString Component::configSection() const { return text(kind_, false); }
QString Component::printSection() const { return text(kind_, true); }

// Entries keep the file's order and repeated keys are not merged; keys before the first section
// header get an empty section name.
QList<IniEntry> readIni(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("Não foi possível ler o arquivo %1 %2: %3").arg(what, path, file.errorString()));
    QString content = QString::fromUtf8(file.readAll());
    // A byte order mark left in the text would stick to the first line, and a header such as
    // "[NFe]" there would no longer start with a bracket.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    QList<IniEntry> entries;
    QString section;
    // Empty lines stay in the list, so index plus one is the line number in the file. Trimming
    // each line also drops the carriage return of Windows line ends.
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        // Comments count only at the start of a line; a semicolon after a value is part of that
        // value.
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw ConfigError(QStringLiteral("Linha %1 de %2: seção sem o \"]\" final")
                                      .arg(i + 1).arg(path));
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // The first equals sign separates, so a value may hold more of them. The test below
        // refuses both a line without one (-1) and an empty key (0).
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw ConfigError(QStringLiteral("Linha %1 de %2: esperava chave=valor")
                                  .arg(i + 1).arg(path));
        entries.append({int(i + 1), section, line.left(eq).trimmed(), unquoted(line.mid(eq + 1))});
    }
    return entries;
}

void Component::loadConfig(const QString& iniPath)
{
    const QList<IniEntry> entries = readIni(iniPath, QStringLiteral("de configuração"));
    const QDir folder = QFileInfo(iniPath).absoluteDir();
    // An empty value stays empty and so clears the setting; joined to the folder it would turn
    // into the INI file's own folder.
    auto path = [&](const QString& value) {
        return value.isEmpty() || QDir::isAbsolutePath(value) ? value
                                                              : QDir::cleanPath(folder.filePath(value));
    };

    // Read into a copy, so a refused file leaves the settings as they were.
    struct Values {
        // The initializer below is positional. Most members are strings, so a member added or
        // moved here without the same change there would still compile and swap settings silently.
        QString cnpj, uf, certificatePath, serverFileHomologation, serverFileProduction,
            schemaFolder, templateFolder, logFolder, recipientXmlFolder, issuerLogo, caFile, takerXmlFolder;
        Environment environment;
        bool validateSchema;
        int timeoutMs;
    } v{cnpj_, uf_, certificatePath_, serverFileHomologation_, serverFileProduction_,
        schemaFolder_, templateFolder_, logFolder_, recipientXmlFolder_, print_.issuerLogo,
        caCertificatesFile_, takerXmlFolder_, environment_, validateSchemaBeforeSend_, serviceTimeoutMs_};

    for (const IniEntry& e : entries) {
        // Zero-based again, because the messages below add one to name the line in the file.
        const qsizetype i = e.line - 1;
        const bool print = e.section.compare(printSection(), Qt::CaseInsensitive) == 0;
        if (!print && e.section.compare(configSection(), Qt::CaseInsensitive) != 0)
            continue;
        const QString key = e.key.toLower();
        const QString& value = e.value;
        // The print section is handled apart and always ends the turn, so a key such as UF written
        // there cannot change the main settings.
        if (print) {
            if (key == u"logotipoemitente")
                v.issuerLogo = path(value);
            continue;
        }
        if (key == u"cnpj") {
            v.cnpj = value;
        } else if (key == u"uf") {
            v.uf = value.toUpper();
        } else if (key == u"caminhocertificado") {
            // Kept as written, not resolved against the folder, since it may be a certificate's
            // identification instead of a file name.
            v.certificatePath = value;
        } else if (key == u"ambiente") {
            // The file's numbering is not that of setAmbiente: 1 is production here but
            // homologation there.
            if (value == u"1")
                v.environment = Environment::Production;
            else if (value == u"2")
                v.environment = Environment::Homologation;
            else
                throw ConfigError(QStringLiteral("Linha %1 de %2: Ambiente deve ser 1 (produção) "
                                                 "ou 2 (homologação)")
                                      .arg(i + 1).arg(iniPath));
        } else if (key == u"arquivoservidoreshom") {
            v.serverFileHomologation = path(value);
        } else if (key == u"arquivoservidoresprod") {
            v.serverFileProduction = path(value);
        } else if (key == u"diretorioesquemas") {
            v.schemaFolder = path(value);
        } else if (key == u"diretoriotemplates") {
            v.templateFolder = path(value);
        } else if (key == u"diretoriolog") {
            v.logFolder = path(value);
        } else if (key == u"diretorioxmldestinatario") {
            v.recipientXmlFolder = path(value);
        } else if (key == u"diretorioxmltomadorservico") {
            v.takerXmlFolder = path(value);
        } else if (key == u"arquivocertificadosca") {
            v.caFile = path(value);
        } else if (key == u"tempoesperaservico") {
            // toInt refuses text such as "60s" through ok. The upper limit also keeps the product
            // within an int: 3600 seconds become 3600000 ms.
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok || seconds < 1 || seconds > 3600)
                throw ConfigError(QStringLiteral("Linha %1 de %2: TempoEsperaServico deve ser de 1 a 3600 segundos")
                                      .arg(i + 1).arg(iniPath));
            v.timeoutMs = seconds * 1000;
        } else if (key == u"validaresquemaantesenvio") {
            if (value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0)
                v.validateSchema = true;
            else if (value == u"0" || value.compare(u"false", Qt::CaseInsensitive) == 0)
                v.validateSchema = false;
            else
                throw ConfigError(QStringLiteral("Linha %1 de %2: ValidarEsquemaAntesEnvio deve ser 0 ou 1")
                                      .arg(i + 1).arg(iniPath));
        }
    }

    // From here on nothing throws for a bad value. The password, the emission mode and the mail
    // settings are not in the copy, so loading a file again leaves them alone.
    cnpj_ = v.cnpj;
    uf_ = v.uf;
    certificatePath_ = v.certificatePath;
    environment_ = v.environment;
    serverFileHomologation_ = v.serverFileHomologation;
    serverFileProduction_ = v.serverFileProduction;
    schemaFolder_ = v.schemaFolder;
    templateFolder_ = v.templateFolder;
    logFolder_ = v.logFolder;
    recipientXmlFolder_ = v.recipientXmlFolder;
    takerXmlFolder_ = v.takerXmlFolder;
    print_.issuerLogo = v.issuerLogo;
    validateSchemaBeforeSend_ = v.validateSchema;
    caCertificatesFile_ = v.caFile;
    serviceTimeoutMs_ = v.timeoutMs;
}

// Takes the numbering that ambiente() returns, so a value read there can be given back here
// unchanged.
void Component::setAmbiente(int ambiente)
{
    if (ambiente != 0 && ambiente != 1)
        throw ConfigError(QStringLiteral("Ambiente deve ser 0 (produção) ou 1 (homologação)"));
    environment_ = ambiente == 0 ? Environment::Production : Environment::Homologation;
}

void Component::setModoOperacao(ModoOperacao modo)
{
    using M = ModoOperacao;
    // Normal is valid for every kind, and the switch only adds the kind's own modes. A refused
    // mode throws before the assignment, so the current one stays.
    bool known = modo == M::Normal;
    switch (kind_) {
    case DocumentKind::NFe: known = known || modo == M::SVCAN || modo == M::SVCRS || modo == M::EPEC; break;
    case DocumentKind::CTe:
        known = known || modo == M::FSDA || modo == M::SVCRS || modo == M::SVCSP || modo == M::EPEC || modo == M::NFF;
        break;
    case DocumentKind::MDFe: known = known || modo == M::Contingencia; break;
    case DocumentKind::NFCe: break;
    }
    if (!known)
        throw ConfigError(QStringLiteral("Modo de operação não disponível para %1").arg(configSection()));
    modo_ = modo;
}

namespace {

// The documents' inner element, which the signature's reference names.
QString signedElement(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::NFe:
    case DocumentKind::NFCe: return QStringLiteral("infNFe");
    case DocumentKind::CTe: return QStringLiteral("infCte");
    case DocumentKind::MDFe: return QStringLiteral("infMDFe");
    }
    return {};
}

} // namespace

// Cuts by text search, without parsing. For "<a>1</a><b>2</b>" the name ends at index 2, "</a>" is
// found at 4, the first slice covers 0 to 8 and the search goes on at 8.
QList<QByteArray> rootElements(const QByteArray& xml)
{
    QByteArray body = xml.trimmed();
    if (body.startsWith("<?xml"))
        body = body.mid(body.indexOf("?>") + 2).trimmed();
    QList<QByteArray> out;
    // Each document is a root element; find where each closes by its own name.
    qsizetype at = 0;
    while (at < body.size()) {
        const qsizetype open = body.indexOf('<', at);
        if (open < 0)
            break;
        // The name ends at a blank, ">" or "/", so attributes and namespaces do not get into the
        // closing tag searched for.
        qsizetype nameEnd = open + 1;
        while (nameEnd < body.size() && !QChar::isSpace(uchar(body[nameEnd])) && body[nameEnd] != '>' && body[nameEnd] != '/')
            ++nameEnd;
        const QByteArray close = "</" + body.mid(open + 1, nameEnd - open - 1) + ">";
        const qsizetype end = body.indexOf(close, nameEnd);
        // With no closing tag the rest of the text becomes the last entry, so a cut-off document
        // still reaches the caller instead of vanishing.
        if (end < 0) {
            out.append(body.mid(open));
            break;
        }
        out.append(body.mid(open, end + close.size() - open));
        at = end + close.size();
    }
    return out;
}


// Joins the documents without a separator, a form that rootElements can split again.
QString Component::converterLoteParaXml(const QString& tx2) const
{
    QByteArray xml;
    for (const ConvertedDocument& d : convertTx2(kind_, tx2))
        xml += d.xml;
    return QString::fromUtf8(xml);
}

// The element name depends on the component's kind, so XML of another kind must go to the
// component of that kind.
QString Component::assinarNota(const QString& xml) const
{
    return QString::fromUtf8(signXml(xml.toUtf8(), signedElement(kind_), certificatePath_, certificatePassword_));
}

QDateTime Component::vencimentoCertificado() const
{
    return certificateExpiry(certificatePath_, certificatePassword_);
}

void Component::validateBeforeSend(const QString& xml) const
{
    // Tested before the folder, so a check that is switched off writes no progress line either.
    if (!validateSchemaBeforeSend_)
        return;
    if (schemaFolder_.isEmpty()) {
        progress(QStringLiteral("Validação de schema não realizada: DiretorioEsquemas não configurado."));
        return;
    }
    // A batch has a single root and is checked as a whole, while documents placed side by side are
    // checked one by one. The first one refused ends the loop by its exception.
    for (const QByteArray& doc : rootElements(xml.toUtf8()))
        validateAgainstSchema(doc, schemaFolder_);
}

QString Component::xmlFilePath(const QString& key, const QString& suffix) const
{
    return xmlFilePathIn(recipientXmlFolder_, key, suffix);
}

// Builds the path from checked parts: a key of 44 digits and a suffix like "-nfe.xml". Neither
// pattern admits a slash or "..", so the name cannot add a folder level.
QString Component::xmlFilePathIn(const QString& xmlFolder, const QString& key, const QString& suffix) const
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{44}$"));
    static const QRegularExpression plainSuffix(QStringLiteral("^-[A-Za-z0-9]+\\.xml$"));
    if (!digits.match(key).hasMatch() || !plainSuffix.match(suffix).hasMatch())
        throw ConfigError(QStringLiteral("Nome de arquivo XML inválido para a chave %1").arg(key));
    QString folder = QString(xmlFolder).replace(u'\\', u'/');
    // Must come before the slash is added, or an empty setting would become "/", the root of the
    // file system.
    if (folder.isEmpty())
        throw ConfigError(QStringLiteral("DiretorioXmlDestinatario não configurado"));
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString file = QDir::cleanPath(folder + key + suffix);
    // Compares the file's parent with the configured folder. Both sides go through cleanPath,
    // which resolves ".." and drops the trailing slash, so a folder written as "xml/../out/" still
    // matches.
    if (QFileInfo(file).absolutePath() != QFileInfo(QDir::cleanPath(folder)).absoluteFilePath())
        throw ConfigError(QStringLiteral("O arquivo XML da chave %1 sairia da pasta %2").arg(key, folder));
    return file;
}

void Component::writeXmlFile(const QString& key, const QString& suffix, const QByteArray& xml) const
{
    writeXmlFileIn(recipientXmlFolder_, key, suffix, xml);
}

void Component::writeXmlFileIn(const QString& xmlFolder, const QString& key, const QString& suffix, const QByteArray& xml) const
{
    const QString file = xmlFilePathIn(xmlFolder, key, suffix);
    // The result is not looked at here: if the folder could not be made, opening the file below
    // fails and raises the error.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier XML of the same key intact.
    QSaveFile out(file);
    // The order matters: commit runs only after every byte was written, and a short write leaves
    // the file uncommitted, so it is discarded.
    if (!out.open(QIODevice::WriteOnly) || out.write(xml) != xml.size() || !out.commit())
        throw ConfigError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(file, out.errorString()));
}

} // namespace plat::edoc
