#pragma once
// Validation of the XML the components write against the official schema of its kind and
// version, found in the component's schema folder. Parsed schemas are kept per folder.

#include <stdexcept>
#include <QByteArray>
#include <QString>

namespace plat::edoc {

// A document the schema refuses, or a schema that cannot be read. The text starts with
// "Falha no Schema XML: " and names the element and its path.
class SchemaError : public std::runtime_error {
public:
    explicit SchemaError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The entry schema's file name for a document's root element ("NFe" → "nfe_v4.00.xsd");
// for an event, the event's type decides. Empty when there is none.
QString entrySchemaFor(const QByteArray& xml);

// Validates the XML against its entry schema in the folder, and a generic event's detail
// against its own; throws SchemaError. A folder that lacks the schema is an error.
void validateAgainstSchema(const QByteArray& xml, const QString& schemaFolder);

} // namespace plat::edoc
