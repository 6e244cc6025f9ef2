/*
 * Keeps name and factory pairs in one vector and finds them by a linear scan that ignores case, so
 * the spelling of the first registration is the one names() lists.
 */
#include "frame/ScreenRegistry.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace ScreenRegistry {

namespace {

struct Entry {
    QString name;
    Factory factory;
};

std::vector<Entry>& entries()
{
    // Built on the first call, so code that registers during static initialisation already finds a
    // usable list.
    static std::vector<Entry> e;
    return e;
}

Entry* find(const QString& name)
{
    for (Entry& e : entries())
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

} // namespace

Factory add(const QString& name, Factory factory)
{
    Entry* e = find(name);
    if (!e) {
        if (!factory) return {};
        entries().push_back({name, std::move(factory)});
        return {};
    }
    Factory previous = std::move(e->factory);
    if (factory) {
        e->factory = std::move(factory);
    } else {
        // e points into the vector, so its distance from data() is its index; erasing there keeps
        // the order of the remaining entries.
        const auto at = entries().begin() + (e - entries().data());
        entries().erase(at);
    }
    return previous;
}

bool contains(const QString& name) { return find(name) != nullptr; }

QStringList names()
{
    QStringList out;
    for (const Entry& e : entries()) out << e.name;
    return out;
}

QString unavailableText(const QString& name)
{
    return QStringLiteral("A tela %1 ainda não está disponível.").arg(name);
}

plat::ui::Form* create(const QString& name)
{
    const Entry* e = find(name);
    if (!e) throw std::runtime_error(unavailableText(name).toStdString());
    // A copy: the factory may register screens itself.
    const Factory factory = e->factory;
    return factory();
}

void clear() { entries().clear(); }

} // namespace ScreenRegistry
