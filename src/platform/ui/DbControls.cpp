/*
 * Binds Qt controls to a field of a dataset through a FieldLink. Data arrives when the link's
 * callbacks run refresh(), which loads the field into the control. User input first asks
 * startEdit() to put the dataset in edit, then sets modified_, and updateRecord() later writes the
 * value to the field; the radio group writes at once and the label only shows. loading_ keeps a
 * control from taking its own refresh for user input. The destructors detach the links before the
 * widgets go.
 */
#include "platform/ui/DbControls.h"
#include <QKeyEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Handlers.h"

namespace plat::ui {

using plat::db::DataSetState;
using plat::db::Field;

// ---- FieldLink ----

void FieldLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    // Forces a new look-up, since the dataset and its generation may be unchanged while the name
    // differs.
    cachedSet_ = nullptr;
}

Field* FieldLink::field() const
{
    if (!active() || fieldName_.isEmpty()) return nullptr;
    const plat::db::DataSet* ds = dataSet();
    // A failed look-up is kept too: an unknown name gives nullptr without a new search until the
    // dataset, its generation or the name changes.
    if (ds != cachedSet_ || ds->fieldsGeneration() != cachedGeneration_) {
        cached_ = ds->findField(fieldName_);
        cachedSet_ = ds;
        cachedGeneration_ = ds->fieldsGeneration();
    }
    return cached_;
}

bool FieldLink::editing() const
{
    const DataSetState s = dataSet() ? dataSet()->state() : DataSetState::Inactive;
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

bool FieldLink::canModify() const
{
    Field* f = field();
    return f && !f->readOnly && !f->isCalculated() && dataSet()->canModify();
}

bool FieldLink::startEdit()
{
    if (!canModify()) return false;
    if (!editing()) dataSource()->edit();
    // The answer is read back from the dataset's state, so an edit() that returns without entering
    // edit or insert counts as refused.
    return editing();
}

void FieldLink::detach()
{
    activeChanged = dataSetChanged = editingChanged = updateData = {};
    recordChanged = {};
    setDataSource(nullptr);
}

namespace {
// Keys that change the text of an edit (and so need the dataset in edit first).
bool changesText(const QKeyEvent* e)
{
    // These shortcuts usually carry Ctrl, so they must be recognised before the modifier test
    // below turns such keys away.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return true;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString t = e->text();
    // Arrow keys have no text and Enter gives a control character, so neither counts as a change
    // here; the memo tests Enter itself.
    return !t.isEmpty() && t.at(0).isPrint();
}

// Runs startEdit through the wrapper: a refused edit (read-only query, failed lock) swallows the key.
bool startEditFor(QWidget* w, FieldLink& link)
{
    bool ok = false;
    runHandler(w, [&] { ok = link.startEdit(); });
    return ok;
}

// The callbacks hold the link by reference, so it must live as long as they do; here it is a
// member of the control it serves. An empty update means that the control has nothing pending to
// write.
void wire(FieldLink& link, std::function<void()> refresh, std::function<void()> update)
{
    link.activeChanged = refresh;
    link.dataSetChanged = refresh;
    // A null field refreshes regardless, while a change to another field leaves the control alone.
    // The field is looked up at call time, so a new field name is followed.
    link.recordChanged = [refresh, &link](Field* f) {
        if (!f || f == link.field()) refresh();
    };
    link.updateData = std::move(update);
    link.editingChanged = {};
}
} // namespace

// ---- DbEdit ----

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent)
{
    wire(link_, [this] { refresh(); }, [this] { updateRecord(); });
    // textEdited comes from user edits and not from setText, so text loaded by refresh() does not
    // count as modified.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!loading_) modified_ = true;
    });
}

DbEdit::~DbEdit() { link_.detach(); }

// Replaces whatever is in the editor and clears modified_, so callers that must keep typed text
// test modified_ first.
void DbEdit::refresh()
{
    loading_ = true;
    Field* f = link_.field();
    if (f) {
        // The field decides the mask and the alignment of its editor.
        const QString mask = f->editMask.isEmpty() ? QString() : qtInputMask(f->editMask);
        if (inputMask() != mask) setInputMask(mask);
        setAlignment(plat::db::isNumericType(f->dataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter);
        // An input mask sets its own length, so the field's size limits unmasked text only.
        if (f->size() > 0 && plat::db::isTextType(f->dataType()) && mask.isEmpty()) setMaxLength(f->size());
        // The raw text is shown while the user can edit it, and whenever there is a mask, because
        // the mask expects it. Otherwise the formatted display text is shown.
        const bool editText = !mask.isEmpty() || (hasFocus() && link_.canModify());
        setText(editText ? f->text() : f->displayText());
    } else {
        setText({});
    }
    modified_ = false;
    loading_ = false;
}

void DbEdit::updateRecord()
{
    // Leaving an untouched control neither writes the field nor puts the dataset in edit.
    if (!modified_) return;
    Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.startEdit()) return;
    f->setText(text());   // may throw (validation): the caller keeps the focus here
    // Reached only when the write succeeded; after an exception the text still counts as modified
    // and can be written later.
    modified_ = false;
}

void DbEdit::keyPressEvent(QKeyEvent* e)
{
    // Only the typed text is taken back; the dataset stays in edit. With nothing typed, Esc goes
    // on to the base class.
    if (e->key() == Qt::Key_Escape && modified_ && link_.field()) {
        refresh();   // Esc gives back the field's value
        selectAll();
        return;
    }
    // Without a data source this is a plain edit. With a source but no usable field, keys that
    // change text are swallowed.
    if (changesText(e) && link_.dataSource()) {
        if (!link_.field() || !startEditFor(this, link_)) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void DbEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Swaps the display text for the editable one, but leaves text not yet written as it is.
    if (!modified_ && link_.field()) refresh();
}

void DbEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // The focus is gone by now, so refresh() picks the display text again.
    if (!modified_ && link_.field()) refresh();
}

// ---- DbMemo ----

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    wire(link_, [this] { refresh(); }, [this] { updateRecord(); });
    // Unlike textEdited, textChanged is also emitted by setPlainText, so loading_ is what tells a
    // refresh from typing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) modified_ = true;
    });
}

DbMemo::~DbMemo() { link_.detach(); }

void DbMemo::refresh()
{
    loading_ = true;
    Field* f = link_.field();
    setPlainText(f ? f->asString() : QString());
    modified_ = false;
    loading_ = false;
}

void DbMemo::updateRecord()
{
    if (!modified_) return;
    Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.startEdit()) return;
    f->setAsString(toPlainText());
    modified_ = false;
}

void DbMemo::keyPressEvent(QKeyEvent* e)
{
    // Tab moves on, never into the text (also when there is no other control to move to).
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && tabChangesFocus()
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        e->ignore();
        return;
    }
    // Enter inserts a line but has no printable text, so changesText() does not report it.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if ((changesText(e) || enter) && link_.dataSource()) {
        if (!link_.field() || !startEditFor(this, link_)) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- DbCheckBox ----

namespace {
// Spaces around the entries and case are ignored: "yes" is found in "Y; Yes".
bool inList(const QString& value, const QString& list)
{
    for (const QString& v : list.split(u';'))
        if (v.trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0) return true;
    return false;
}
// Several values may read as checked, but one is written: "Y; Yes" gives "Y".
QString firstOf(const QString& list) { return list.section(u';', 0, 0).trimmed(); }

void clickHandler(QWidget* w)
{
    ControlEvents* e = findEvents(w);
    if (!e || !e->onClick) return;
    // Runs a copy, so a handler that replaces onClick does not destroy the function being
    // executed.
    const ControlEvents::Notify fn = e->onClick;
    runHandler(w, [&] { fn(w); });
}
} // namespace

DbCheckBox::DbCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    wire(link_, [this] { refresh(); }, [this] { updateRecord(); });
    connect(this, &QCheckBox::toggled, this, [this] { clickHandler(this); });
}

DbCheckBox::~DbCheckBox() { link_.detach(); }

void DbCheckBox::refresh()
{
    Field* f = link_.field();
    const bool on = f && !f->isNull() && inList(f->asString(), valueChecked);
    // Cleared first, because setChecked may run the click handler before it returns. No loading_
    // flag is needed: modified_ is set in nextCheckState(), which setChecked does not call.
    modified_ = false;
    setChecked(on);   // the click handler runs when this changes the state
}

// Qt calls this for a click before the state changes, so returning early leaves the box as it was.
void DbCheckBox::nextCheckState()
{
    if (link_.dataSource()) {
        if (!link_.field() || !startEditFor(this, link_)) return;
        // Set after startEdit, as a refresh during it would clear the flag, and before the state
        // changes, so the click handler already sees it.
        modified_ = true;
    }
    QCheckBox::nextCheckState();
}

void DbCheckBox::updateRecord()
{
    if (!modified_) return;
    Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.startEdit()) return;
    f->setAsString(isChecked() ? firstOf(valueChecked) : firstOf(valueUnchecked));
    modified_ = false;
}

// ---- DbText ----

DbText::DbText(QWidget* parent) : QLabel(parent)
{
    wire(link_, [this] { refresh(); }, {});
}

DbText::~DbText() { link_.detach(); }

void DbText::refresh()
{
    Field* f = link_.field();
    setText(f ? f->displayText() : QString());
}

// ---- DbComboBox ----

DbComboBox::DbComboBox(QWidget* parent) : QComboBox(parent)
{
    wire(link_, [this] { refresh(); }, [this] { updateRecord(); });
    connect(this, &QComboBox::currentTextChanged, this, [this] {
        if (loading_) return;
        // The text has already changed when this signal arrives, so a refused edit has to be
        // undone by reloading the field.
        if (link_.dataSource() && !link_.editing() && !startEditFor(this, link_)) {
            refresh();
            return;
        }
        modified_ = true;
        if (ControlEvents* e = findEvents(this); e && e->onChange) {
            const ControlEvents::Notify fn = e->onChange;
            runHandler(this, [&] { fn(this); });
        }
    });
}

DbComboBox::~DbComboBox() { link_.detach(); }

void DbComboBox::refresh()
{
    loading_ = true;
    Field* f = link_.field();
    const QString v = f ? f->asString() : QString();
    // A value missing from the list is still shown when the combo is editable; otherwise no item
    // is chosen.
    const int i = findText(v);
    if (i >= 0) setCurrentIndex(i);
    else if (isEditable()) setEditText(v);
    else setCurrentIndex(-1);
    modified_ = false;
    loading_ = false;
}

void DbComboBox::updateRecord()
{
    if (!modified_) return;
    Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.startEdit()) return;
    f->setAsString(currentText());
    modified_ = false;
}

// ---- DbLookupCombo ----

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent)
{
    wire(link_, [this] { refresh(); }, [this] { updateRecord(); });
    // A change in the list's dataset rebuilds the items, while a change in the bound record only
    // selects another one.
    list_.activeChanged = [this] { reloadList(); };
    list_.dataSetChanged = [this] { reloadList(); };
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        if (loading_) return;
        if (link_.dataSource() && !link_.editing() && !startEditFor(this, link_)) {
            refresh();
            return;
        }
        modified_ = true;
    });
}

DbLookupCombo::~DbLookupCombo()
{
    link_.detach();
    // list_ is a plain DataLink without detach(), so the same order is kept by hand: callbacks
    // first, then the source.
    list_.activeChanged = list_.dataSetChanged = {};
    list_.setDataSource(nullptr);
}

// keyField and listField are read during the reload, so set them before this call or call
// reloadList() afterwards.
void DbLookupCombo::setListSource(plat::db::DataSource* s)
{
    list_.setDataSource(s);
    reloadList();
}

// Fills items and keys_ in one loop, so that keys_[i] always belongs to item i. If the dataset is
// inactive or a field is not found, the list stays empty. A choice not yet written is dropped by
// the closing refresh().
void DbLookupCombo::reloadList()
{
    // Clearing and filling move the current index, which would otherwise look like a user's
    // choice.
    loading_ = true;
    clear();
    keys_.clear();
    plat::db::DataSet* ds = list_.dataSet();
    Field* key = ds && ds->active() ? ds->findField(keyField) : nullptr;
    Field* shown = ds && ds->active() ? ds->findField(listField.isEmpty() ? keyField : listField) : nullptr;
    if (key && shown) {
        for (int row = 0; row < ds->recordCount(); ++row) {
            keys_.push_back(ds->valueAt(row, key->index()));
            addItem(ds->valueAt(row, shown->index()).toString());
        }
    }
    loading_ = false;
    // Qt selects the first item added to an empty combo; this puts the selection back on the
    // field's key, or on none.
    refresh();
}

Variant DbLookupCombo::keyValue() const
{
    const int i = currentIndex();
    return i >= 0 && size_t(i) < keys_.size() ? keys_[size_t(i)] : Variant::null();
}

void DbLookupCombo::refresh()
{
    loading_ = true;
    Field* f = link_.field();
    int found = -1;
    if (f && !f->isNull()) {
        const QString v = f->asString();
        // Keys are compared as text, so a number 7 matches "7". With duplicate keys the first row
        // wins.
        for (size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i].toString() == v) { found = int(i); break; }
    }
    setCurrentIndex(found);
    modified_ = false;
    loading_ = false;
}

void DbLookupCombo::updateRecord()
{
    if (!modified_) return;
    Field* f = link_.field();
    if (!f) return;
    if (!link_.editing() && !link_.startEdit()) return;
    // With no item chosen, keyValue() is null and the field is set to null.
    f->setValue(keyValue());
    modified_ = false;
}

void DbLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (onCloseUp) {
        const auto fn = onCloseUp;
        runHandler(this, [&] { fn(this); });
    }
}

// ---- DbRadioGroup ----

DbRadioGroup::DbRadioGroup(const QString& caption, QWidget* parent) : RadioGroup(caption, parent)
{
    // No update callback: itemChosen() writes at once, so nothing is pending when the dataset
    // posts.
    wire(link_, [this] { refresh(); }, {});
}

DbRadioGroup::~DbRadioGroup() { link_.detach(); }

QString DbRadioGroup::value() const
{
    const int i = itemIndex();
    // There may be fewer values than items; an item without one gives an empty string.
    return i >= 0 && i < values_.size() ? values_[i] : QString();
}

void DbRadioGroup::setItemIndexQuietly(int i)
{
    // The former flag is restored instead of false, so a call made while the index is already
    // being set does not turn clicks on early.
    const bool was = setting_;
    setting_ = true;
    setItemIndex(i);
    setting_ = was;
}

void DbRadioGroup::refresh()
{
    Field* f = link_.field();
    const QString v = f && !f->isNull() ? f->asString() : QString();
    const bool was = setting_;
    setting_ = true;
    // With values A and B, a field holding B gives 1 and selects the second item; X gives -1 and
    // clears the group.
    if (int i = int(values_.indexOf(v)); i != itemIndex()) {
        if (i >= 0) setItemIndex(i);
        else {
            for (QRadioButton* b : buttons_) {
                // Qt does not let the checked button of an exclusive group be unchecked, so
                // exclusivity is lifted for the moment.
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
        }
    }
    setting_ = was;
    // Compares values, not indexes, so a move from one unlisted value to another still counts.
    // hasShown_ lets the first refresh run the handler even for an empty value.
    if (!hasShown_ || v != shown_) {
        hasShown_ = true;
        // Stored before the handler runs, so a nested refresh with the same value does not run it
        // again.
        shown_ = v;
        if (ControlEvents* e = findEvents(this); e && e->onChange) {
            const ControlEvents::Notify fn = e->onChange;
            runHandler(this, [&] { fn(this); });
        }
    }
}

void DbRadioGroup::itemChosen(int i)
{
    if (link_.dataSource()) {
        Field* f = link_.field();
        // startEditFor comes last, so the dataset enters edit only when the choice can be written.
        const bool ok = !readOnly && f && i >= 0 && i < values_.size() && startEditFor(this, link_);
        if (!ok) {
            refresh();   // the choice is given back
            return;
        }
        runHandler(this, [&] { f->setAsString(values_[i]); });
        // Shows what the field holds after the write, and runs onChange for a new value before the
        // click handler below.
        refresh();
    } else if (readOnly) {
        return;
    }
    RadioGroup::itemChosen(i);
}

} // namespace plat::ui
