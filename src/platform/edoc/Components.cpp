#include "platform/edoc/Components.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace plat::edoc {

namespace {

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

void Component::loadConfig(const QString& iniPath)
{
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: %2")
                              .arg(iniPath, file.errorString()));
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);

    const QDir folder = QFileInfo(iniPath).absoluteDir();
    auto path = [&](const QString& value) {
        return value.isEmpty() || QDir::isAbsolutePath(value) ? value
                                                              : QDir::cleanPath(folder.filePath(value));
    };

    // Read into a copy, so a refused file leaves the settings as they were.
    struct Values {
        QString cnpj, uf, certificatePath, serverFileHomologation, serverFileProduction,
            schemaFolder, templateFolder, logFolder, recipientXmlFolder, issuerLogo;
        Environment environment;
    } v{cnpj_, uf_, certificatePath_, serverFileHomologation_, serverFileProduction_,
        schemaFolder_, templateFolder_, logFolder_, recipientXmlFolder_, print_.issuerLogo,
        environment_};

    const QStringList lines = content.split(u'\n');
    enum class In { Other, Config, Print } in = In::Other;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw ConfigError(QStringLiteral("Linha %1 de %2: seção sem o \"]\" final")
                                      .arg(i + 1).arg(iniPath));
            const QString section = line.mid(1, line.size() - 2).trimmed();
            in = section.compare(configSection(), Qt::CaseInsensitive) == 0  ? In::Config
                 : section.compare(printSection(), Qt::CaseInsensitive) == 0 ? In::Print
                                                                              : In::Other;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw ConfigError(QStringLiteral("Linha %1 de %2: esperava chave=valor")
                                  .arg(i + 1).arg(iniPath));
        if (in == In::Other)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = unquoted(line.mid(eq + 1));
        if (in == In::Print) {
            if (key == u"logotipoemitente")
                v.issuerLogo = path(value);
            continue;
        }
        if (key == u"cnpj") {
            v.cnpj = value;
        } else if (key == u"uf") {
            v.uf = value.toUpper();
        } else if (key == u"caminhocertificado") {
            v.certificatePath = value;
        } else if (key == u"ambiente") {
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
        }
    }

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
    print_.issuerLogo = v.issuerLogo;
}

} // namespace plat::edoc
