#pragma once
// Dialogs, routines and services by their global names. The folder that builds one registers its
// factory at load under the global name its callers know ("TF_eDocCancelamento", "TSAT",
// "TCieloCheckout", "enviarViagemMonitoramento", ...); the callers look it up here and never
// include the folder that builds it. A name with no factory means the dialog or service is not
// part of this installation: the caller says so (unavailableText) and goes on as its own rules
// for a failed call say.
//
// Each name has one factory type, declared next to the interface it creates; add and get must use
// that same type (get returns null on a name that is not registered or holds another type).
#include <any>
#include <map>
#include <QString>

namespace GlobalRegistry {

namespace detail {
inline std::map<QString, std::any>& factories()
{
    static std::map<QString, std::any> registered;
    return registered;
}
inline QString key(const QString& name) { return name.toUpper(); }
} // namespace detail

// Registers (or replaces) the factory under that name; names are not case-sensitive.
template <class Factory>
void add(const QString& name, Factory factory)
{
    detail::factories()[detail::key(name)] = std::move(factory);
}

inline void remove(const QString& name) { detail::factories().erase(detail::key(name)); }

inline bool contains(const QString& name)
{
    return detail::factories().count(detail::key(name)) != 0;
}

// The factory registered under that name, or null.
template <class Factory>
const Factory* get(const QString& name)
{
    auto& all = detail::factories();
    auto it = all.find(detail::key(name));
    return it == all.end() ? nullptr : std::any_cast<Factory>(&it->second);
}

// The factory registered under that name when it holds a callable one, else null.
template <class Factory>
const Factory* callable(const QString& name)
{
    const Factory* f = get<Factory>(name);
    return f && *f ? f : nullptr;
}

inline QString unavailableText(const QString& name)
{
    return QStringLiteral("O recurso \"%1\" não está disponível nesta instalação.").arg(name);
}

// Forgets every registration (the library is unloading; tests between cases).
inline void clear() { detail::factories().clear(); }

} // namespace GlobalRegistry
