/*
 * Looks up one member's value in a JSON reply and gives it as text. getCamposJsonString parses the
 * reply and hands the root object to procurar, which recurses in document order and stops at the
 * first match. Anything thrown on the way, by the parser or the search, ends as an empty result.
 */
#include "platform/net/JsonCampos.h"

#include <nlohmann/json.hpp>

namespace plat::net {

namespace {

using Json = nlohmann::ordered_json;

// Thrown, not returned as false, because false lets the callers go on to the next member:
// {"a":[1],"b":2} searched for b gives nothing, while {"a":[],"b":2} gives 2.
struct FimDaBusca {};

// Depth-first through the members; throws FimDaBusca when an array's first element is no object.
bool procurar(const Json& objeto, const QString& nome, QString& achado)
{
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        const Json& v = it.value();
        if (v.is_object()) {
            if (procurar(v, nome, achado)) return true;
        } else if (v.is_array()) {
            if (v.empty()) continue;
            if (!v.front().is_object()) throw FimDaBusca{};
            if (procurar(v.front(), nome, achado)) return true;
        } else if (QString::fromStdString(it.key()).trimmed().compare(nome, Qt::CaseInsensitive) == 0) {
            // Strings come without quotes, other leaves as JSON text (true, 12.5); a null looks
            // the same as no match.
            achado = v.is_string() ? QString::fromStdString(v.get<std::string>())
                   : v.is_null()   ? QString()
                                   : QString::fromStdString(v.dump());
            return true;
        }
    }
    return false;
}

} // namespace

QString getCamposJsonString(const QString& json, const QString& value)
{
    std::string ascii;
    ascii.reserve(size_t(json.size()));
    for (const QChar c : json) ascii.push_back(c.unicode() < 128 ? char(c.unicode()) : '?');
    try {
        const Json j = Json::parse(ascii);
        if (!j.is_object()) return {};
        QString achado;
        return procurar(j, value.trimmed(), achado) ? achado : QString();
    } catch (...) {
        return {};
    }
}

} // namespace plat::net
