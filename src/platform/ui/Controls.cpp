/*
 * Builds the form controls on Qt widgets and carries their signals to the handlers set on them.
 * Signals of the basic controls go through fire(), which finds the control's ControlEvents and
 * runs the handler by way of runHandler(); controls that hold a handler as a member copy it and
 * run it the same way. Page changes made from code raise a flag that keeps the change handler
 * quiet. The last part converts edit masks to Qt's notation, strips mask literals from entered
 * text, and reads and writes numbers in Brazilian format.
 */
#include "platform/ui/Controls.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QTabBar>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QVBoxLayout>
#include "platform/core/Formats.h"
#include "platform/ui/Handlers.h"

namespace plat::ui {

namespace {
// Runs one of a control's handlers (a copy: the handler may rebind itself).
void fire(QWidget* w, ControlEvents::Notify ControlEvents::*which)
{
    ControlEvents* e = findEvents(w);
    if (!e || !(e->*which)) return;
    const ControlEvents::Notify fn = e->*which;
    runHandler(w, [&] { fn(w); });
}
} // namespace

void setBounds(QWidget* w, int left, int top, int width, int height) { w->setGeometry(left, top, width, height); }

// Only the tab bit changes, so a control taken out of the tab order can still get the focus by a
// click.
void setTabStop(QWidget* w, bool on)
{
    Qt::FocusPolicy p = w->focusPolicy();
    if (on) p = Qt::FocusPolicy(p | Qt::TabFocus);
    else p = Qt::FocusPolicy(p & ~Qt::TabFocus);
    w->setFocusPolicy(p);
}

bool tabStop(const QWidget* w) { return w->focusPolicy() & Qt::TabFocus; }

// Widgets paint their background from different palette roles: plain ones from Window, edits from
// Base, buttons from Button. Setting all three makes one call fit them all, and the auto-fill is
// needed by widgets that otherwise paint no background.
void setColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setFontColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void setFontStyle(QWidget* w, bool bold, bool italic, bool underline)
{
    QFont f = w->font();
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    w->setFont(f);
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

Edit::Edit(QWidget* parent) : QLineEdit(parent)
{
    // textChanged also comes from setText(), so onChange runs for changes made by code as well as
    // by typing.
    connect(this, &QLineEdit::textChanged, this, [this] { fire(this, &ControlEvents::onChange); });
}

Memo::Memo(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of being typed into the text.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fire(this, &ControlEvents::onChange); });
}

QStringList Memo::lines() const
{
    const QString t = toPlainText();
    // Splitting an empty string would give one empty line instead of none.
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

void Memo::addLine(const QString& line) { appendPlainText(line); }

Button::Button(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    events(this);   // wires the click
}

ToolButton::ToolButton(const QString& caption, QWidget* parent) : QToolButton(parent)
{
    setText(caption);
    setAutoRaise(true);
    // Clicking a tool button leaves the focus in the field being edited.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFontColor(this, QColor(0x00, 0x00, 0x80));
    events(this);
}

ToolBar::ToolBar(QWidget* parent) : QFrame(parent), layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The stretch keeps the buttons to the left. It must stay the last item, as buttons and
    // separators are inserted just before it.
    layout_->addStretch(1);
    setFixedHeight(30);
}

ToolButton* ToolBar::addButton(const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new ToolButton(caption, this);
    b->setObjectName(name);
    b->setHint(hint);
    b->setFixedSize(buttonSize_);
    // With two buttons and the stretch the count is 3, so the new button goes in at index 2.
    layout_->insertWidget(layout_->count() - 1, b);
    return b;
}

void ToolBar::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    layout_->insertWidget(layout_->count() - 1, line);
}

void ToolBar::setButtonSize(int width, int height)
{
    // Remembered for buttons added later; those already on the bar are resized now.
    buttonSize_ = QSize(width, height);
    for (ToolButton* b : findChildren<ToolButton*>(Qt::FindDirectChildrenOnly)) b->setFixedSize(buttonSize_);
}

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // toggled also comes from setChecked(), so onClick runs when code changes the state, but not
    // when it sets the same state again.
    connect(this, &QCheckBox::toggled, this, [this] { fire(this, &ControlEvents::onClick); });
}

RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing one button unchecks another; without this test the unchecked one would run its
        // handler too.
        if (on) fire(this, &ControlEvents::onClick);
    });
}

RadioGroup::RadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), layout_(new QVBoxLayout(this))
{
}

// Replaces the buttons and leaves none checked, without running onClick.
void RadioGroup::setItems(const QStringList& items)
{
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        b->setAutoExclusive(true);
        layout_->addWidget(b);
        buttons_ << b;
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            updateTabStops();
            // The position is looked up when the choice is made, not stored when the button is
            // created.
            if (on && !setting_) itemChosen(int(buttons_.indexOf(b)));
        });
    }
    updateTabStops();
}

// The group is a single stop for the Tab key: the checked item, or the first enabled one when none
// is checked. With nothing checked and item 0 disabled, item 1 takes the stop; with all disabled
// there is none.
void RadioGroup::updateTabStops()
{
    int stop = itemIndex();
    for (int i = 0; stop < 0 && i < buttons_.size(); ++i)
        if (buttons_[i]->isEnabled()) stop = i;
    for (int i = 0; i < buttons_.size(); ++i) buttons_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void RadioGroup::itemChosen(int) { fire(this, &ControlEvents::onClick); }

QStringList RadioGroup::items() const
{
    QStringList out;
    for (QRadioButton* b : buttons_) out << b->text();
    return out;
}

int RadioGroup::itemIndex() const
{
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return i;
    return -1;
}

// Any index out of range clears the choice and runs onClick once. A valid one runs it through the
// button's toggled signal, and the present index does nothing, so -1 with nothing checked is
// silent.
void RadioGroup::setItemIndex(int i)
{
    if (i == itemIndex()) return;
    if (i < 0 || i >= buttons_.size()) {
        // Unchecking an exclusive button needs the exclusivity off for a moment.
        setting_ = true;
        for (QRadioButton* b : buttons_) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        setting_ = false;
        fire(this, &ControlEvents::onClick);
        return;
    }
    buttons_[i]->setChecked(true);
}

void RadioGroup::setItemEnabled(int i, bool on)
{
    if (i >= 0 && i < buttons_.size()) buttons_[i]->setEnabled(on);
    // Disabling the item that held the tab stop may have to pass it on to another.
    updateTabStops();
}

bool RadioGroup::itemEnabled(int i) const { return i >= 0 && i < buttons_.size() && buttons_[i]->isEnabled(); }

QRadioButton* RadioGroup::item(int i) const { return i >= 0 && i < buttons_.size() ? buttons_[i] : nullptr; }

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    // Runs also when code sets the index or adds the first item to an empty box, which makes that
    // item current. Typing in an editable box does not by itself change the index.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { fire(this, &ControlEvents::onChange); });
}

void ComboBox::hidePopup()
{
    // The list is closed first, so a handler that opens a dialog does not find it still in the
    // way.
    QComboBox::hidePopup();
    if (onCloseUp) {
        const auto fn = onCloseUp;
        runHandler(this, [&] { fn(this); });
    }
}

Panel::Panel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

// The caption is a label created on first use. It lets mouse events through to the panel and lies
// beneath the panel's other children, so it neither takes clicks nor covers controls.
void Panel::setCaption(const QString& c)
{
    if (!caption_) {
        caption_ = new QLabel(this);
        caption_->setAlignment(Qt::AlignCenter);
        caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
        caption_->lower();
    }
    caption_->setText(c);
    caption_->setGeometry(rect());
}

void Panel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // The label is in no layout, so it has to be stretched over the panel by hand.
    if (caption_) caption_->setGeometry(rect());
}

GroupBox::GroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

Bevel::Bevel(Shape shape, QWidget* parent) : QFrame(parent)
{
    // Top and bottom give the same horizontal line, left and right the same vertical one; where it
    // appears depends on the widget's geometry.
    switch (shape) {
    case Shape::Box: setFrameShape(QFrame::Box); break;
    case Shape::TopLine:
    case Shape::BottomLine: setFrameShape(QFrame::HLine); break;
    case Shape::LeftLine:
    case Shape::RightLine: setFrameShape(QFrame::VLine); break;
    }
    setFrameShadow(QFrame::Sunken);
}

TabSheet::TabSheet(const QString& c, QWidget* parent) : QWidget(parent), caption(c) {}

// Comes whenever the sheet becomes visible, so also when its window is shown, not just on a change
// of tab.
void TabSheet::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (onShow) {
        const auto fn = onShow;
        runHandler(this, [&] { fn(*this); });
    }
}

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (switching_ || !onChange) return;
        const auto fn = onChange;
        runHandler(this, [&] { fn(*this); });
    });
}

TabSheet* PageControl::addSheet(const QString& name, const QString& caption)
{
    auto* s = new TabSheet(caption, this);
    s->setObjectName(name);
    sheets_ << s;
    // The former value is put back rather than false, so that a call made while the flag is
    // already up does not lower it early.
    const bool was = switching_;
    switching_ = true;   // the first sheet becoming current is no user change
    addTab(s, caption);
    switching_ = was;
    return s;
}

TabSheet* PageControl::activePage() const { return dynamic_cast<TabSheet*>(currentWidget()); }

// A sheet that is hidden or not in this control is ignored. The sheet's own onShow does not depend
// on the flag and still runs when it appears.
void PageControl::setActivePage(TabSheet* sheet)
{
    const int i = indexOf(sheet);
    if (i < 0 || !isTabVisible(i)) return;
    // Setting the page from code changes it without the change handler.
    const bool was = switching_;
    switching_ = true;
    setCurrentIndex(i);
    switching_ = was;
}

void PageControl::setTabVisible(TabSheet* sheet, bool on)
{
    const int i = indexOf(sheet);
    if (i < 0) return;
    QTabWidget::setTabVisible(i, on);
    // When the hidden sheet is still current, the first visible one takes over. The flag is not
    // raised here, so this change reaches onChange.
    if (!on && currentIndex() == i) {
        for (int j = 0; j < count(); ++j)
            if (isTabVisible(j)) { setCurrentIndex(j); break; }
    }
}

bool PageControl::tabVisible(TabSheet* sheet) const
{
    const int i = indexOf(sheet);
    return i >= 0 && isTabVisible(i);
}

void PageControl::setSheetEnabled(TabSheet* sheet, bool on)
{
    const int i = indexOf(sheet);
    if (i >= 0) setTabEnabled(i, on);
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {}

RichLog::RichLog(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
}

// Black text is written in normal weight and other colours in bold.
void RichLog::addLine(const QString& text, const QColor& color)
{
    QTextCharFormat fmt;
    fmt.setForeground(color);
    fmt.setFontWeight(color == QColor(Qt::black) ? QFont::Normal : QFont::Bold);
    // A separate cursor at the end is used, so a selection made by the user is not overwritten.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    // Skipped for the first line, which would otherwise leave an empty one above it.
    if (!document()->isEmpty()) c.insertBlock();
    c.insertText(text, fmt);
    setTextCursor(c);
    ensureCursorVisible();
    // Lets the log repaint during a long operation. Other waiting events run as well, so handlers
    // and timers may fire before this call returns.
    QCoreApplication::processEvents();
}

QStringList RichLog::lines() const
{
    const QString t = toPlainText();
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    // Spares measuring each row, which holds only while the rows have the same height.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { fire(this, &ControlEvents::onDblClick); });
}

void ListView::setColumns(const QStringList& captions, const QList<int>& widths)
{
    setColumnCount(int(captions.size()));
    setHeaderLabels(captions);
    // Surplus widths are ignored, and columns without one keep their default.
    for (int i = 0; i < widths.size() && i < captions.size(); ++i) header()->resizeSection(i, widths[i]);
}

QTreeWidgetItem* ListView::addItem(const QStringList& texts) { return new QTreeWidgetItem(this, texts); }

Image::Image(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

bool Image::loadFromFile(const QString& path)
{
    QPixmap p;
    // When loading fails, the picture shown before stays.
    if (!p.load(path)) return false;
    setPicture(p);
    return true;
}

void Image::setPicture(const QPixmap& p)
{
    picture_ = p;
    setPixmap(p);
}

void Image::setStretch(bool on) { setScaledContents(on); }

// The mask has three sections: the pattern, whether literals are saved, and the blank character.
// "00/00/0000;1;_" becomes "99/99/9999;_".
QString qtInputMask(const QString& full)
{
    const QString mask = full.section(u';', 0, 0);
    const QString blank = full.section(u';', 2, 2);
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        // The two notations use the digits the other way round: in Qt, 9 demands a digit and 0
        // merely permits one.
        case '0': out += u'9'; break;          // required digit
        case '9': out += u'0'; break;          // optional digit
        case 'C': out += u'X'; break;
        case 'c': out += u'x'; break;
        case '#': out += u'#'; break;
        case 'L': case 'l': case 'A': case 'a': case '>': case '<': out += c; break;
        case '!': break;                          // blanks trimmed: no position of its own
        // The character after a backslash is copied along with it, so an escaped "0" stays a
        // literal and is not translated.
        case '\\':
            out += c;
            if (i + 1 < mask.size()) out += mask[++i];
            break;
        default:
            // Literals that are mask characters in Qt's notation need escaping.
            if (QStringLiteral("XxNnHhBbDd09#!{}[]").contains(c)) out += u'\\';
            out += c;
        }
    }
    if (!blank.isEmpty() && !out.isEmpty()) out += u';' + blank.left(1);
    return out;
}

// Literals are stripped only when the second section is "0": with "000.000;0;_" the text "123.456"
// gives "123456". Otherwise the text comes back as it is.
QString maskedValue(const QString& full, const QString& text)
{
    const QString mask = full.section(u';', 0, 0);
    const QString save = full.section(u';', 1, 1);
    if (mask.isEmpty() || save != QStringLiteral("0")) return text;
    // Keep only the positions the user fills in.
    QString out;
    // Runs through the text while i runs through the mask. The two drift apart, as case marks and
    // "!" take no place in the text and an escaped literal takes two in the mask but one in the
    // text.
    qsizetype t = 0;
    for (qsizetype i = 0; i < mask.size() && t < text.size(); ++i) {
        const QChar m = mask[i];
        if (m == u'>' || m == u'<' || m == u'!') continue;
        if (m == u'\\') {
            ++i;
            ++t;
            continue;
        }
        if (QStringLiteral("09#LlAaCc").contains(m)) {
            // A space in a position to be filled in counts as not entered.
            if (text[t] != u' ') out += text[t];
        }
        ++t;
    }
    return out;
}

MaskEdit::MaskEdit(QWidget* parent) : Edit(parent) {}

void MaskEdit::setEditMask(const QString& mask)
{
    // The mask is kept as given, because the converted one no longer has the section on saving
    // literals.
    mask_ = mask;
    setInputMask(qtInputMask(mask));
}

NumericEdit::NumericEdit(QWidget* parent, int decimals, bool currency)
    : Edit(parent), decimals_(decimals), currency_(currency)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* v = new QDoubleValidator(this);
    v->setDecimals(decimals);
    v->setNotation(QDoubleValidator::StandardNotation);
    v->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // A currency field gets no validator, so its typing is not restricted; value() deals with
    // whatever was entered.
    setValidator(currency ? nullptr : v);
}

// Points are dropped as thousands separators before the comma becomes the decimal point:
// "1.234,56" is read as 1234.56. Empty or unreadable text gives 0.
double NumericEdit::value() const
{
    QString t = text().trimmed();
    t.remove(u'.');
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

// With two decimals, 1234.5 is written "1.234,50" in a currency field and "1234,50" in others.
void NumericEdit::setValue(double v)
{
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QString t = br.toString(v, 'f', decimals_);
    if (!currency_) t.remove(br.groupSeparator());
    setText(t);
}

Timer::Timer(QObject* parent, int intervalMs) : QTimer(parent)
{
    // Setting the interval does not start the timer; setEnabled() does.
    setInterval(intervalMs);
    connect(this, &QTimer::timeout, this, [this] {
        if (!onTimer) return;
        // Copied, so that the handler may replace or clear onTimer while it runs.
        const auto fn = onTimer;
        runHandler(this, [&] { fn(*this); });
    });
}

// Enabling a timer that is already running starts its interval afresh.
void Timer::setEnabled(bool on)
{
    if (on) start();
    else stop();
}

} // namespace plat::ui
