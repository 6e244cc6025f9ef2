#pragma once
// The field tables of the public XML layouts: which element each TX2 field id becomes and in
// which group, in the layout's order. One table per document kind and layout version.

#include <QHash>
#include <QSet>
#include <QStringList>
#include "platform/edoc/Components.h"

namespace plat::edoc {

struct LayoutField {
    QString id;        // canonical spelling, "natOp_B04"
    QString name;      // element or attribute name, "natOp" (the id before its last "_", or as
                       // the table names it: "cnpj_95=CNPJ")
    QString group;     // path below the inner element, "ide", "det*/imposto/ICMS/{ICMS}"
    int order = 0;     // position in the layout
    bool attribute = false;
    bool omitZero = false;   // an optional amount that is left out when zero
    bool repeats = false;    // an element that repeats in its group (one per field line)
};

struct LayoutTable {
    QString version;
    QString root, inner, keyPrefix, ns;         // "NFe", "infNFe", "NFe", the namespace
    QStringList required;                       // groups every document has
    QHash<QString, QString> blocks;             // TX2 block name → the group it opens
    QSet<QString> sameInstance;                 // blocks that go on in the group's current instance
    QHash<QString, LayoutField> fields;         // lower-cased id → field
    QHash<QString, int> groupOrder;             // group path → position in the layout
    // Chosen groups whose order differs: element → the element it follows.
    QHash<QString, QList<std::pair<QString, QString>>> after;
    QSet<QString> outside;                      // lower-cased ids that are no part of the XML
    // The fields and paths of the access key's parts: the layout version's and the Id's field
    // ids, the document number's and the numeric code's paths, the check digit's field id.
    QString versionField = QStringLiteral("versao_a02");
    QString idField = QStringLiteral("id_a03");
    QString numberPath = QStringLiteral("ide/nNF");
    QString codePath = QStringLiteral("ide/cNF");
    QString checkDigitField = QStringLiteral("cdv_b23");
    // Fixed elements of a group, written when the group is: group path → (element, value).
    QHash<QString, QList<std::pair<QString, QString>>> constants;
    // Fixed attributes of a group, written when the group is: group path → (attribute, value).
    QHash<QString, QList<std::pair<QString, QString>>> fixedAttributes;
    // The element of a "{rule}" group from its fields' values (element name → value); empty
    // when the values choose none.
    using Choice = QString (*)(const QString& rule, const QHash<QString, QString>& values);
    Choice choose = nullptr;
};

// The table of a kind and layout version; nullptr when there is none.
const LayoutTable* layoutTable(DocumentKind kind, const QString& version);
// The field id that carries the layout version in the kind's TX2 text (lower case).
QString versionFieldOf(DocumentKind kind);

} // namespace plat::edoc
