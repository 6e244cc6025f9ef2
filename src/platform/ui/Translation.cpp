/*
 * Holds the active language of the process and pushes it to the captions on screen. Each
 * Translation enters a shared list when built and leaves it when destroyed; a language change
 * walks that list and calls apply() on its entries. Messages are not pushed: text() looks them up
 * at the moment of the call.
 */
#include "platform/ui/Translation.h"
#include <stdexcept>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>

namespace plat::ui {

namespace {
int& currentLanguage()
{
    static int language = Portuguese;
    return language;
}
QList<Translation*>& allTranslations()
{
    // Never destroyed: forms still alive when the library unloads go after the statics, and
    // their translations leave this list then.
    static auto* list = new QList<Translation*>;
    return *list;
}
} // namespace

int activeLanguage() { return currentLanguage(); }

QList<int> languages() { return {Portuguese, Spanish, English}; }

QString languageName(int language)
{
    switch (language) {
    case Portuguese: return QStringLiteral("Portuguese");
    case Spanish: return QStringLiteral("Spanish");
    case English: return QStringLiteral("English");
    }
    return {};
}

void setActiveLanguage(int language)
{
    // languageName() doubles as the check, so an unknown number throws before the active language
    // is touched.
    if (languageName(language).isEmpty())
        throw std::invalid_argument("Unknown language " + std::to_string(language));
    if (currentLanguage() == language) return;
    // Stored before the loop, because apply() reads it back through activeLanguage().
    currentLanguage() = language;
    const QList<Translation*> list = allTranslations();
    for (Translation* t : list) t->apply();
}

Translation::Translation(QObject* owner) : QObject(owner) { allTranslations().append(this); }
Translation::~Translation() { allTranslations().removeAll(this); }

void Translation::setText(const QString& id, int language, const QString& text)
{
    // Upper-cased here and in text(), so ids match whatever their case.
    texts_[id.toUpper()][language] = text;
}

void Translation::setTexts(const QString& id, const QStringList& byLanguage)
{
    for (int i = 0; i < byLanguage.size(); ++i) setText(id, i + 1, byLanguage[i]);
}

QString Translation::text(const QString& id, int language) const
{
    auto it = texts_.find(id.toUpper());
    if (it == texts_.end()) return {};
    auto lt = it->second.find(language);
    // A stored empty text is returned as it is; only a language without an entry falls back.
    if (lt != it->second.end()) return lt->second;
    lt = it->second.find(Portuguese);
    return lt != it->second.end() ? lt->second : QString();
}

QString Translation::text(const QString& id) const { return text(id, activeLanguage()); }

namespace {
// A tab page sits in the stack inside its tab widget, which is therefore the page's grandparent.
void setCaption(QWidget* w, const QString& c)
{
    if (w->isWindow()) w->setWindowTitle(c);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(c);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(c);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(c);
    else if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
        const int i = tabs->indexOf(w);
        if (i >= 0) tabs->setTabText(i, c);
    } else {
        w->setWindowTitle(c);
    }
}
} // namespace

void Translation::setCaptions(QWidget* control, const QStringList& byLanguage)
{
    captions_.emplace_back(control, byLanguage);
    apply();
}

void Translation::apply()
{
    const int lang = activeLanguage();
    for (auto& [w, texts] : captions_) {
        // The pointer turns null when its control is deleted; the entry stays and is skipped.
        if (!w || texts.isEmpty()) continue;
        // With two captions and English (3) active, 2 < 2 fails and the first caption is used, as
        // it is for an empty one.
        const QString c = lang - 1 < texts.size() && !texts[lang - 1].isEmpty() ? texts[lang - 1] : texts[0];
        setCaption(w, c);
    }
}

} // namespace plat::ui
