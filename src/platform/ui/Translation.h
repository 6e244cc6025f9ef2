#pragma once
// The translation dispatcher: one active language for the whole library (1 Portuguese until
// another is chosen), and per screen a translation component holding its captions and messages
// per language, applied again whenever the active language changes.
#include <map>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace plat::ui {

enum Language : int { Portuguese = 1, Spanish = 2, English = 3 };

int activeLanguage();
void setActiveLanguage(int language);         // unknown numbers are refused (std::invalid_argument)
QString languageName(int language);           // "Portuguese", "Spanish", "English"
QList<int> languages();

class Translation : public QObject {
public:
    explicit Translation(QObject* owner = nullptr);
    ~Translation() override;

    // A message ("IDS_0") in each language; a missing language falls back to Portuguese.
    void setText(const QString& id, int language, const QString& text);
    void setTexts(const QString& id, const QStringList& byLanguage);   // Portuguese, Spanish, English
    QString text(const QString& id) const;                              // in the active language
    QString text(const QString& id, int language) const;

    // A control's caption (window title, label, button, group box, tab sheet) per language.
    void setCaptions(QWidget* control, const QStringList& byLanguage);
    void apply();   // shows the captions of the active language

private:
    std::map<QString, std::map<int, QString>> texts_;
    std::vector<std::pair<QPointer<QWidget>, QStringList>> captions_;
};

} // namespace plat::ui
