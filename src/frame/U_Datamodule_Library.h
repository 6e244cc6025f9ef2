#pragma once
// The library's single data module: the shared session "Data_Base" every screen queries, the
// translation dispatcher the translating screens follow, and the grid localizer.
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <QObject>
#include <QString>
#include <QStringList>
#include "platform/db/Database.h"

namespace U_Datamodule_Library {

// Languages numbered from 1 (1 Portuguese, 2 Spanish, 3 English). The active one is the
// platform's, which the translation components of the screens follow; followers registered here
// hear of every change too.
class LangDispatcher : public QObject {
public:
    explicit LangDispatcher(QObject* parent = nullptr);

    QStringList languages;                 // index 0 is language 1
    int activeLanguage() const;
    // A number outside 1..count leaves the active language unchanged.
    void setActiveLanguage(int language);
    QString activeLanguageName() const;

    // Followers are told of every change; the returned id removes one again.
    int follow(std::function<void(int language)> onChange);
    void unfollow(int id);

private:
    int nextId_ = 1;
    std::map<int, std::function<void(int)>> followers_;
};

// Translations of the grid and editor texts, read from an INI file: one section per language,
// "key=translated text" lines. Inactive (every text as is) until a file is loaded.
class GridLocalizer : public QObject {
public:
    explicit GridLocalizer(QObject* parent = nullptr);

    // Reads the file; false (and nothing changes) when it cannot be read.
    bool loadFromFile(const QString& path);
    QStringList languages() const;          // section names in file order
    int languageIndex() const { return index_; }
    void setLanguageIndex(int index);       // 0-based; an index without a section translates nothing
    bool active = false;

    // The translation of a text in the selected language; the text itself when inactive or unknown.
    QString translate(const QString& key, const QString& text) const;

private:
    struct Section { QString name; std::map<QString, QString> texts; };
    std::vector<Section> sections_;
    int index_ = 0;
};

// The folder of the host's executable, where the localizer file lives. Tests point it elsewhere.
QString pastaExecutavel();
void DefinePastaExecutavel(const QString& pasta);   // empty: the executable's folder again

// The password of the application role, from the first of: KALVO_ROLE_PASSWORD, the first line
// of the file named by KALVO_ROLE_PASSWORD_FILE, ~/.config/kalvo/role-password. Raises a clear
// error (naming the settings, never a value) when none is set.
QString SenhaPapelAplicacao();

class TDataModule_Library : public QObject {
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    plat::db::Database* Database1;
    LangDispatcher* siLangDispatcher_Main;
    GridLocalizer* cxLocalizer;

    // The driver options Database1 holds before the hand-over.
    static QStringList parametrosIniciais();

    // Makes the company the session's current company.
    void SetEmpresa(double codigo_empresa);

    // Creation handler: loads "traducaodevexpress.ini" from the executable's folder when present.
    void DataModuleCreate();
    // After-connect handler of Database1 (connections the library opens itself): role, NLS,
    // current company.
    static void Database1AfterConnect(plat::db::Database& database);
};

extern TDataModule_Library* DataModule_Library;

} // namespace U_Datamodule_Library
