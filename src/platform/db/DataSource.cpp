/*
 * Passes dataset events on to the controls attached to a data source, and finds components by
 * dotted path through a table of registered forms. setDataSet and setDataSource keep both ends of
 * each connection in step: the source is listed in the dataset's sources_, the link in the
 * source's links_. dataEvent then fans one event out to the source's own handlers and to the
 * callbacks of its links. The form table is separate from this and holds weak pointers, so a
 * destroyed form reads as not found.
 */
#include "platform/db/DataSource.h"
#include <algorithm>
#include <map>

namespace plat::db {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    // If a dataset is still set, the links are told while they still point here and see a null
    // dataset. Cutting their source_ afterwards runs no further callback.
    setDataSet(nullptr);
    for (DataLink* l : links_) l->source_ = nullptr;
}

void DataSource::setDataSet(DataSet* ds)
{
    if (dataSet_ == ds) return;
    if (dataSet_) {
        auto& v = dataSet_->sources_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    dataSet_ = ds;
    if (ds) ds->sources_.push_back(this);
    // Taken before the callbacks, so the next state event is compared with the new dataset and not
    // with the one just left.
    lastState_ = state();
    for (DataLink* l : links_) {
        if (l->dataSetChanged) l->dataSetChanged();
        if (l->activeChanged) l->activeChanged();
    }
}

void DataSource::edit()
{
    if (autoEdit && dataSet_ && dataSet_->state() == DataSetState::Browse) dataSet_->edit();
}

void DataSource::dataEvent(DataEvent e, Field* f)
{
    // A dropped event leaves lastState_ alone. If the dataset goes from Browse to Edit and back
    // while disabled, the next state event after enabling finds no change to report.
    if (!enabled) return;
    // A handler may unlink (and free) other controls: only links still attached are called.
    auto links = links_;
    auto alive = [this](DataLink* l) { return std::find(links_.begin(), links_.end(), l) != links_.end(); };
    switch (e) {
    case DataEvent::StateChange:
    case DataEvent::Active: {
        const DataSetState s = state();
        const bool changed = s != lastState_;
        // Stored before the handlers run, so an event raised from inside one of them does not
        // report the same change again.
        lastState_ = s;
        if (e == DataEvent::Active)
            for (DataLink* l : links) if (alive(l) && l->activeChanged) l->activeChanged();
        if (changed) {
            if (onStateChange) onStateChange(*this);
            for (DataLink* l : links) if (alive(l) && l->editingChanged) l->editingChanged();
        }
        break;
    }
    case DataEvent::Scroll:
    case DataEvent::DataSetChange:
        if (onDataChange) onDataChange(*this, nullptr);
        for (DataLink* l : links) {
            if (!alive(l)) continue;
            // A link without dataSetChanged gets a whole-record recordChanged instead; a Scroll
            // takes that second branch for each link.
            if (e == DataEvent::DataSetChange && l->dataSetChanged) l->dataSetChanged();
            else if (l->recordChanged) l->recordChanged(nullptr);
        }
        break;
    case DataEvent::RecordChange:
        if (onDataChange) onDataChange(*this, f);
        for (DataLink* l : links) if (alive(l) && l->recordChanged) l->recordChanged(f);
        break;
    case DataEvent::RowsFetched:
        for (DataLink* l : links) if (alive(l) && l->rowsFetched) l->rowsFetched();
        break;
    case DataEvent::UpdateData:
        if (onUpdateData) onUpdateData(*this);
        for (DataLink* l : links) if (alive(l) && l->updateData) l->updateData();
        break;
    }
}

// Leaves the source's list so that no later event reaches a freed link; activeChanged runs once
// more if a source was attached.
DataLink::~DataLink() { setDataSource(nullptr); }

void DataLink::setDataSource(DataSource* s)
{
    if (source_ == s) return;
    if (source_) {
        auto& v = source_->links_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    source_ = s;
    if (s) s->links_.push_back(this);
    if (activeChanged) activeChanged();
}

bool DataLink::editing() const
{
    const DataSet* ds = dataSet();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// ---- registry --------------------------------------------------------------------------------

namespace {
std::map<QString, QPointer<QObject>>& forms()
{
    static std::map<QString, QPointer<QObject>> m;
    return m;
}

// Searches depth first: a child's whole subtree comes before its next sibling, which decides
// between equal names. The root itself is not compared.
QObject* childByName(QObject* root, const QString& name)
{
    for (QObject* c : root->children()) {
        if (c->objectName().compare(name, Qt::CaseInsensitive) == 0) return c;
        if (QObject* d = childByName(c, name)) return d;
    }
    return nullptr;
}
} // namespace

void registerForm(QObject* form, const QString& globalName)
{
    if (!form) return;
    const QString key = (globalName.isEmpty() ? form->objectName() : globalName).toUpper();
    forms()[key] = form;
}

void unregisterForm(QObject* form)
{
    auto& m = forms();
    for (auto it = m.begin(); it != m.end();) {
        // Removes the form under each name it was registered with, and sweeps out entries whose
        // form is already destroyed.
        if (it->second == form || it->second.isNull()) it = m.erase(it);
        else ++it;
    }
}

QObject* findComponent(const QString& path)
{
    const qsizetype dot = path.indexOf(u'.');
    const QString formName = (dot < 0 ? path : path.left(dot)).trimmed().toUpper();
    auto it = forms().find(formName);
    if (it == forms().end() || it->second.isNull()) return nullptr;
    if (dot < 0) return it->second.data();
    QObject* cur = it->second.data();
    // Each part may lie at any depth below the one before. "F_Form.DS_Query" looks up "F_FORM" in
    // the table, then searches that form's tree for "DS_Query".
    for (const QString& part : path.mid(dot + 1).split(u'.')) {
        cur = childByName(cur, part.trimmed());
        if (!cur) return nullptr;
    }
    return cur;
}

DataSource* findDataSource(const QString& path) { return dynamic_cast<DataSource*>(findComponent(path)); }
DataSet* findDataSet(const QString& path) { return dynamic_cast<DataSet*>(findComponent(path)); }

} // namespace plat::db
