#pragma once
// The small text helpers of the components' messages to the tax authority: escaped elements,
// the environment element, elements and values found by name in a reply, the issuer's CNPJ and
// date-times with their zone.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include "platform/edoc/Components.h"

namespace plat::edoc::exchange_text {

inline const QByteArray kNfeNs = "http://www.portalfiscal.inf.br/nfe";
inline const QByteArray kCteNs = "http://www.portalfiscal.inf.br/cte";
inline const QByteArray kMdfeNs = "http://www.portalfiscal.inf.br/mdfe";

inline QByteArray esc(const QString& text)
{
    QString t = text;
    t.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
    return t.toUtf8();
}

inline QByteArray tag(const char* name, const QString& value)
{
    return QByteArray("<") + name + ">" + esc(value) + "</" + name + ">";
}

inline QByteArray tpAmb(const Component& c) { return tag("tpAmb", c.environment() == Environment::Production ? "1" : "2"); }

// Every element of the name in the text, whole ("<protNFe ...>...</protNFe>").
inline QList<QString> elements(const QString& xml, const QString& name)
{
    QList<QString> out;
    const QRegularExpression open(QStringLiteral("<%1[\\s>]").arg(QRegularExpression::escape(name)));
    const QString close = QStringLiteral("</%1>").arg(name);
    qsizetype at = 0;
    while (true) {
        const auto m = open.match(xml, at);
        if (!m.hasMatch())
            break;
        const qsizetype end = xml.indexOf(close, m.capturedStart());
        if (end < 0)
            break;
        out.append(xml.mid(m.capturedStart(), end + close.size() - m.capturedStart()));
        at = end + close.size();
    }
    return out;
}

// The text of the first element of the name in the text.
inline QString valueOf(const QString& xml, const QString& name)
{
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(QRegularExpression::escape(name)));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline QString digits(const QString& text) { return QString(text).remove(QRegularExpression(QStringLiteral("\\D"))); }

// The issuer's CNPJ of the component, else the one inside the access key.
inline QString issuerCnpj(const Component& c, const QString& key)
{
    const QString own = digits(c.cnpj());
    return own.isEmpty() ? key.mid(6, 14) : own;
}

// A date-time without a zone gets the zone suffix given.
inline QString withZone(const QString& dateTime, const QString& zone)
{
    static const QRegularExpression hasZone(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"));
    const QString dt = dateTime.trimmed();
    return hasZone.match(dt).hasMatch() ? dt : dt + zone.trimmed();
}

} // namespace plat::edoc::exchange_text
