#pragma once
// The member search of JSON replies that the REST clients share: the text as 7-bit ASCII, parsed
// as an object, searched depth-first (objects recursively, arrays through their first element
// only); the first leaf whose trimmed name equals `value` (any case) gives its value as text.
// Empty when nothing matches, the text is no JSON object, or an array's first element is no
// object.
#include <QString>

namespace plat::net {

QString getCamposJsonString(const QString& json, const QString& value);

} // namespace plat::net
