#pragma once
// Data sources link a dataset to the data-aware controls of a screen; the registry finds a data
// source or dataset by "FormGlobalName.ComponentName".
#include <functional>
#include <vector>
#include <QObject>
#include <QPointer>
#include <QString>
#include "platform/db/DataSet.h"

namespace plat::db {

class DataLink;

class DataSource : public QObject {
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* ds);
    DataSetState state() const { return dataSet_ ? dataSet_->state() : DataSetState::Inactive; }
    bool enabled = true;
    bool autoEdit = true;                     // controls put the dataset in edit when typing
    void edit();                              // edit when autoEdit and browsing

    std::function<void(DataSource&)> onStateChange;
    std::function<void(DataSource&, Field*)> onDataChange;   // field nullptr: whole record
    std::function<void(DataSource&)> onUpdateData;           // before a post

private:
    friend class DataSet;
    friend class DataLink;
    void dataEvent(DataEvent e, Field* f);
    QPointer<DataSet> dataSet_;
    std::vector<DataLink*> links_;
    DataSetState lastState_ = DataSetState::Inactive;
};

// The link a data-aware control keeps to its data source.
class DataLink {
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    DataSource* dataSource() const { return source_; }
    void setDataSource(DataSource* s);
    DataSet* dataSet() const { return source_ ? source_->dataSet() : nullptr; }
    bool active() const { return dataSet() && dataSet()->active(); }
    bool editing() const;
    // Callbacks of the control.
    std::function<void()> activeChanged, dataSetChanged, editingChanged, updateData;
    std::function<void(Field*)> recordChanged;   // nullptr: the whole record (scroll)
    std::function<void()> rowsFetched;           // rows read on demand came after the others

private:
    friend class DataSource;
    QPointer<DataSource> source_;
};

// Forms register under their global name; components are found by their objectName.
void registerForm(QObject* form, const QString& globalName = {});
void unregisterForm(QObject* form);
QObject* findComponent(const QString& path);     // "F_Form.DS_Query", case-insensitive
DataSource* findDataSource(const QString& path);
DataSet* findDataSet(const QString& path);

} // namespace plat::db
