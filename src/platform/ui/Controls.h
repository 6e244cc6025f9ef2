#pragma once
// Plain controls with the behaviour the screens take for granted: handlers in ControlEvents
// (events(w)), flat tool buttons that never take the focus, memos that keep Enter, check boxes
// whose click handler runs on every change of state (also when set from code).
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include "platform/ui/Events.h"

class QHBoxLayout;
class QVBoxLayout;

namespace plat::ui {

// Common state setters, so that screens and the gallery read alike.
void setBounds(QWidget* w, int left, int top, int width, int height);
void setTabStop(QWidget* w, bool on);
bool tabStop(const QWidget* w);
void setColor(QWidget* w, const QColor& background);
void setFontColor(QWidget* w, const QColor& color);
void setFontStyle(QWidget* w, bool bold, bool italic = false, bool underline = false);

class Label : public QLabel {
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
};

class Edit : public QLineEdit {
public:
    explicit Edit(QWidget* parent = nullptr);
};

class Memo : public QPlainTextEdit {
public:
    explicit Memo(QWidget* parent = nullptr);
    QStringList lines() const;
    void addLine(const QString& line);
};

class Button : public QPushButton {
public:
    explicit Button(const QString& caption = {}, QWidget* parent = nullptr);
};

// The speed button of tool bars: flat, never focused (a click leaves the focused edit alone, so
// its exit does not run), glyph above the caption, hint as tool tip.
class ToolButton : public QToolButton {
public:
    explicit ToolButton(const QString& caption = {}, QWidget* parent = nullptr);
    void setHint(const QString& hint) { setToolTip(hint); }
    QString hint() const { return toolTip(); }
    void setGlyph(const QIcon& icon) { setIcon(icon); }
};

// The tool-bar strip: buttons side by side, left aligned.
class ToolBar : public QFrame {
public:
    explicit ToolBar(QWidget* parent = nullptr);
    ToolButton* addButton(const QString& name, const QString& caption, const QString& hint = {});
    void addSeparator();
    void setButtonSize(int width, int height);

private:
    QHBoxLayout* layout_;
    QSize buttonSize_{70, 26};
};

// Checked from code or by the user: the click handler runs only when the state changes.
class CheckBox : public QCheckBox {
public:
    explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);
};

class RadioButton : public QRadioButton {
public:
    explicit RadioButton(const QString& caption = {}, QWidget* parent = nullptr);
};

// A framed group of exclusive items; ItemIndex -1 when none is chosen.
class RadioGroup : public QGroupBox {
public:
    explicit RadioGroup(const QString& caption = {}, QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    QStringList items() const;
    int itemIndex() const;
    void setItemIndex(int i);
    void setItemEnabled(int i, bool on);
    bool itemEnabled(int i) const;
    QRadioButton* item(int i) const;

protected:
    // A user's choice of item i: runs the click handler (a data-aware group writes its field first).
    virtual void itemChosen(int i);
    // Tab enters the group on its chosen item (the first one that can take the focus when none
    // is chosen) and leaves it from there; the other items take the focus by a click.
    void updateTabStops();
    QVBoxLayout* layout_;
    QList<QRadioButton*> buttons_;
    bool setting_ = false;   // the index is being set by code: no click
};

class ComboBox : public QComboBox {
public:
    explicit ComboBox(QWidget* parent = nullptr);
    std::function<void(QWidget*)> onCloseUp;

protected:
    void hidePopup() override;
};

class Panel : public QFrame {
public:
    explicit Panel(QWidget* parent = nullptr);
    void setCaption(const QString& c);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QLabel* caption_ = nullptr;
};

class GroupBox : public QGroupBox {
public:
    explicit GroupBox(const QString& caption = {}, QWidget* parent = nullptr);
};

// A line or a box, drawn in the frame's colours.
class Bevel : public QFrame {
public:
    enum class Shape { Box, TopLine, BottomLine, LeftLine, RightLine };
    explicit Bevel(Shape shape = Shape::BottomLine, QWidget* parent = nullptr);
};

class TabSheet : public QWidget {
public:
    TabSheet(const QString& caption, QWidget* parent = nullptr);
    QString caption;
    std::function<void(TabSheet&)> onShow;

protected:
    void showEvent(QShowEvent* e) override;
};

// Page control: sheets keep their place when hidden (TabVisible) and come back where they were.
class PageControl : public QTabWidget {
public:
    explicit PageControl(QWidget* parent = nullptr);
    TabSheet* addSheet(const QString& name, const QString& caption);
    QList<TabSheet*> sheets() const { return sheets_; }
    TabSheet* activePage() const;
    void setActivePage(TabSheet* sheet);
    void setTabVisible(TabSheet* sheet, bool on);
    bool tabVisible(TabSheet* sheet) const;
    void setSheetEnabled(TabSheet* sheet, bool on);
    std::function<void(PageControl&)> onChange;

private:
    QList<TabSheet*> sheets_;
    bool switching_ = false;
};

class StatusBar : public QStatusBar {
public:
    explicit StatusBar(QWidget* parent = nullptr);
    void setSimpleText(const QString& text) { showMessage(text); }
};

// The log of long work: coloured lines, bold when not black; each line processes pending events
// so the window keeps painting.
class RichLog : public QTextEdit {
public:
    explicit RichLog(QWidget* parent = nullptr);
    void addLine(const QString& text, const QColor& color = Qt::black);
    QStringList lines() const;
};

// List view in report style: column headers, one row of texts per item, whole-row selection.
class ListView : public QTreeWidget {
public:
    explicit ListView(QWidget* parent = nullptr);
    void setColumns(const QStringList& captions, const QList<int>& widths = {});
    QTreeWidgetItem* addItem(const QStringList& texts);
};

// A picture, optionally stretched to the control.
class Image : public QLabel {
public:
    explicit Image(QWidget* parent = nullptr);
    bool loadFromFile(const QString& path);
    void setPicture(const QPixmap& p);
    void setStretch(bool on);

private:
    QPixmap picture_;
};

// Masks as the screens write them: "mask;saveLiterals;blank", where 0 is a required digit, 9 an
// optional one, L/l letters, A/a letters or digits, C/c any character, > < case, \ a literal.
QString qtInputMask(const QString& mask);
// The value a masked text keeps: with the literals, or only what was typed.
QString maskedValue(const QString& mask, const QString& text);

class MaskEdit : public Edit {
public:
    explicit MaskEdit(QWidget* parent = nullptr);
    void setEditMask(const QString& mask);
    QString editMask() const { return mask_; }
    QString value() const { return maskedValue(mask_, text()); }

private:
    QString mask_;
};

// A right-aligned number; currency edits show two decimals and thousands.
class NumericEdit : public Edit {
public:
    explicit NumericEdit(QWidget* parent = nullptr, int decimals = 2, bool currency = false);
    double value() const;
    void setValue(double v);
    int decimals() const { return decimals_; }

private:
    int decimals_;
    bool currency_;
};

// A timer whose handler runs through the wrapper; Enabled starts and stops it.
class Timer : public QTimer {
public:
    explicit Timer(QObject* parent = nullptr, int intervalMs = 1000);
    void setEnabled(bool on);
    bool enabled() const { return isActive(); }
    std::function<void(Timer&)> onTimer;
};

} // namespace plat::ui
