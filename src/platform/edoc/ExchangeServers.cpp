/*
 * Finds the address of a tax-authority web service in an INI file of servers, and separately maps
 * a state's abbreviation to its numeric code. A lookup reads and checks the whole file, then tries
 * the section of the kind and authorizer before that of the kind alone. Names are lower-cased both
 * when stored and when sought, so case never decides a match. No result is kept here between
 * calls, and a missing or bad address ends in a ConfigError.
 */
#include "platform/edoc/ExchangeServers.h"

#include <QHash>
#include <QStringList>
#include <QUrl>

namespace plat::edoc {

QString serviceKey(WebService service)
{
    switch (service) {
    case WebService::Autorizacao: return QStringLiteral("Autorizacao");
    case WebService::RetAutorizacao: return QStringLiteral("RetAutorizacao");
    case WebService::ConsultaProtocolo: return QStringLiteral("ConsultaProtocolo");
    case WebService::RecepcaoEvento: return QStringLiteral("RecepcaoEvento");
    case WebService::Inutilizacao: return QStringLiteral("Inutilizacao");
    case WebService::StatusServico: return QStringLiteral("StatusServico");
    }
    return {};
}

namespace {

QString kindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::NFe: return QStringLiteral("NFe");
    case DocumentKind::NFCe: return QStringLiteral("NFCe");
    case DocumentKind::CTe: return QStringLiteral("CTe");
    case DocumentKind::MDFe: return QStringLiteral("MDFe");
    }
    return {};
}

// section (lower case) → key (lower case) → address
using Sections = QHash<QString, QHash<QString, QString>>;

// Checks every entry before any is used, so one bad address makes the lookup fail even when it
// stands in a section for another kind.
Sections readFile(const QString& path)
{
    if (path.isEmpty())
        throw ConfigError(QStringLiteral("Arquivo de servidores não configurado para o ambiente"));
    Sections sections;
    for (const IniEntry& e : readIni(path, QStringLiteral("de servidores"))) {
        if (e.section.isEmpty())
            throw ConfigError(QStringLiteral("Linha %1 de %2: endereço fora de uma seção").arg(e.line).arg(path));
        const QUrl url(e.value, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
            throw ConfigError(QStringLiteral("Linha %1 de %2: endereço inválido (só http e https)").arg(e.line).arg(path));
        // A section that appears twice is merged, since both parts fill the same inner hash.
        sections[e.section.toLower()][e.key.toLower()] = e.value;
    }
    return sections;
}

} // namespace

QString serviceAddress(const QString& serverFile, DocumentKind kind, const QString& authorizer, WebService service)
{
    const Sections sections = readFile(serverFile);
    const QString key = serviceKey(service).toLower();
    const QString kindSection = kindName(kind).toLower();
    // The fallback works per key, not per section: when [NFe.SP] exists but lacks StatusServico,
    // the loop goes on to [NFe] for that one address.
    for (const QString& section : {kindSection + u'.' + authorizer.toLower(), kindSection}) {
        const auto it = sections.constFind(section);
        if (it != sections.constEnd() && it->contains(key))
            return it->value(key);
    }
    throw ConfigError(QStringLiteral("O arquivo de servidores %1 não tem o endereço do serviço %2 de %3 para %4")
                          .arg(serverFile, serviceKey(service), kindName(kind), authorizer));
}

QString ufCode(const QString& uf)
{
    // Keys are upper case and the input is trimmed and upper-cased, so " sp " gives "35".
    static const QHash<QString, QString> codes{
        {"RO", "11"}, {"AC", "12"}, {"AM", "13"}, {"RR", "14"}, {"PA", "15"}, {"AP", "16"}, {"TO", "17"},
        {"MA", "21"}, {"PI", "22"}, {"CE", "23"}, {"RN", "24"}, {"PB", "25"}, {"PE", "26"}, {"AL", "27"},
        {"SE", "28"}, {"BA", "29"}, {"MG", "31"}, {"ES", "32"}, {"RJ", "33"}, {"SP", "35"}, {"PR", "41"},
        {"SC", "42"}, {"RS", "43"}, {"MS", "50"}, {"MT", "51"}, {"GO", "52"}, {"DF", "53"}};
    return codes.value(uf.trimmed().toUpper());
}

} // namespace plat::edoc
