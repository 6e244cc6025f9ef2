/*
 * Lists a form's named descendants depth first, parents before children; unnamed objects are left
 * out but still searched, and null gives an empty list.
 */
#include "platform/ui/Components.h"

namespace plat::ui {

namespace {
void collect(const QObject* parent, QList<QObject*>& out)
{
    for (QObject* c : parent->children()) {
        if (!c->objectName().isEmpty()) out << c;
        collect(c, out);
    }
}
} // namespace

QList<QObject*> components(const QObject* form)
{
    QList<QObject*> out;
    if (form) collect(form, out);
    return out;
}

} // namespace plat::ui
