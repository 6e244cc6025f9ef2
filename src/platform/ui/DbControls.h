#pragma once
// Data-aware controls: bound to a data source and a field name (both changeable at run time).
// Typing puts the dataset in edit; the text goes into the field when the focus leaves (before the
// control's exit handler) or when the dataset posts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"

namespace plat::ui {

// The link of one control to one field.
class FieldLink : public plat::db::DataLink {
public:
    QString fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    plat::db::Field* field() const;            // nullptr when inactive or unknown
    bool editing() const;                      // dataset in edit or insert
    bool canModify() const;
    // Puts the dataset in edit (auto-edit); false when the field cannot be changed now.
    bool startEdit();
    // Drops the control's callbacks and the data source (a control's destructor calls it, so
    // that unlinking does not call back into a half-destroyed control).
    void detach();

private:
    QString fieldName_;
    // The field last found, for as long as the dataset keeps the same fields.
    mutable const plat::db::DataSet* cachedSet_ = nullptr;
    mutable std::uint64_t cachedGeneration_ = 0;
    mutable plat::db::Field* cached_ = nullptr;
};

class DbEdit : public QLineEdit, public DataControl {
public:
    explicit DbEdit(QWidget* parent = nullptr);
    ~DbEdit() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    plat::db::DataSource* dataSource() const { return link_.dataSource(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    QString dataField() const { return link_.fieldName(); }
    plat::db::Field* field() const { return link_.field(); }
    void updateRecord() override;
    bool modified() const { return modified_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void refresh();
    FieldLink link_;
    bool modified_ = false;
    bool loading_ = false;
};

class DbMemo : public QPlainTextEdit, public DataControl {
public:
    explicit DbMemo(QWidget* parent = nullptr);
    ~DbMemo() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    QString dataField() const { return link_.fieldName(); }
    plat::db::Field* field() const { return link_.field(); }
    void updateRecord() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void refresh();
    FieldLink link_;
    bool modified_ = false;
    bool loading_ = false;
};

// Checked when the field's value is one of ValueChecked (";"-separated, any case); a user click
// edits the dataset. The click handler runs on every change of state, and only then.
class DbCheckBox : public QCheckBox, public DataControl {
public:
    explicit DbCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
    ~DbCheckBox() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    QString dataField() const { return link_.fieldName(); }
    QString valueChecked = QStringLiteral("True");
    QString valueUnchecked = QStringLiteral("False");
    plat::db::Field* field() const { return link_.field(); }
    void updateRecord() override;

protected:
    void nextCheckState() override;

private:
    void refresh();
    FieldLink link_;
    bool modified_ = false;
};

// The field's display text, read-only.
class DbText : public QLabel {
public:
    explicit DbText(QWidget* parent = nullptr);
    ~DbText() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    plat::db::Field* field() const { return link_.field(); }

private:
    void refresh();
    FieldLink link_;
};

// A list of texts whose choice (or typed text, when editable) goes into the field.
class DbComboBox : public QComboBox, public DataControl {
public:
    explicit DbComboBox(QWidget* parent = nullptr);
    ~DbComboBox() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    void updateRecord() override;

private:
    void refresh();
    FieldLink link_;
    bool modified_ = false;
    bool loading_ = false;
};

// Look-up combo: shows the list field of the list source's rows and keeps the key field's value
// in the bound field. onCloseUp runs when the list closes.
class DbLookupCombo : public QComboBox, public DataControl {
public:
    explicit DbLookupCombo(QWidget* parent = nullptr);
    ~DbLookupCombo() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    void setListSource(plat::db::DataSource* s);
    QString keyField, listField;
    void reloadList();
    Variant keyValue() const;
    void updateRecord() override;
    std::function<void(QWidget*)> onCloseUp;

protected:
    void hidePopup() override;

private:
    void refresh();
    FieldLink link_;
    plat::db::DataLink list_;
    std::vector<Variant> keys_;
    bool modified_ = false;
    bool loading_ = false;
};

// A radio group whose item i stands for values[i] of the field. A user's choice puts the dataset
// in edit and writes the value at once (then the click handler runs); onChange runs on every
// change of the shown value, whether the user or the record changed it. A value that is no
// item's shows no item. Read-only: a choice is given back.
class DbRadioGroup : public RadioGroup {
public:
    explicit DbRadioGroup(const QString& caption = {}, QWidget* parent = nullptr);
    ~DbRadioGroup() override;
    void setDataSource(plat::db::DataSource* s) { link_.setDataSource(s); refresh(); }
    void setDataField(const QString& name) { link_.setFieldName(name); refresh(); }
    QString dataField() const { return link_.fieldName(); }
    plat::db::Field* field() const { return link_.field(); }
    void setValues(const QStringList& values) { values_ = values; refresh(); }
    // The items' captions and the values they stand for.
    using RadioGroup::setItems;
    void setItems(const QStringList& items, const QStringList& values) { RadioGroup::setItems(items); setValues(values); }
    QStringList values() const { return values_; }
    // The value of the chosen item ("" when none).
    QString value() const;
    // Chooses the item without the click handler (the field is left alone).
    void setItemIndexQuietly(int i);
    bool readOnly = false;

protected:
    void itemChosen(int i) override;

private:
    void refresh();
    FieldLink link_;
    QStringList values_;
    QString shown_;
    bool hasShown_ = false;
};

} // namespace plat::ui
