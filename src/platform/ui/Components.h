#pragma once
// Enumerating a form's components by name, with class identity: an exact class as opposed to a
// class or any of its descendants.
#include <typeinfo>
#include <QList>
#include <QObject>

namespace plat::ui {

// Every named descendant of the form (controls, datasets, data sources, timers ...), in creation
// order.
QList<QObject*> components(const QObject* form);

template <class T>
bool isExactly(const QObject* o)
{
    return o && typeid(*o) == typeid(T);
}

template <class T>
bool isKindOf(const QObject* o)
{
    return dynamic_cast<const T*>(o) != nullptr;
}

template <class T>
QList<T*> componentsOf(const QObject* form)
{
    QList<T*> out;
    for (QObject* o : components(form))
        if (T* t = dynamic_cast<T*>(o)) out << t;
    return out;
}

} // namespace plat::ui
