/*
 * Holds the session, the active language and the grid texts shared by the screens, and prepares
 * connections that Database1 opens. The constructor sets the driver parameters and the connect
 * handler, creates the dispatcher and the localizer, and then loads the translation file, which
 * needs the localizer to exist. After a connect, the handler fetches the role password from the
 * environment or a file, enables the role, sets the NLS parameters and selects the company named
 * by the DEFAULT COMPANY parameter. A language change goes to the platform first and then to the
 * registered followers.
 */
#include "frame/U_Datamodule_Library.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Translation.h"

namespace U_Datamodule_Library {

TDataModule_Library* DataModule_Library = nullptr;

// ---- LangDispatcher ----

LangDispatcher::LangDispatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("siLangDispatcher_Main"));
    for (int l : plat::ui::languages()) languages << plat::ui::languageName(l);
    // Language 1 until the hand-over chooses one.
    plat::ui::setActiveLanguage(plat::ui::Portuguese);
}

int LangDispatcher::activeLanguage() const { return plat::ui::activeLanguage(); }

void LangDispatcher::setActiveLanguage(int language)
{
    // With three languages, 0 and 4 are ignored. Choosing the language that is already active also
    // returns here, so followers are not called without a change.
    if (language < 1 || language > languages.size() || language == activeLanguage()) return;
    plat::ui::setActiveLanguage(language);
    // The loop runs over a copy because a follower may call follow() or unfollow(), which would
    // change the map being walked. One removed during the loop is still called for this change.
    auto copy = followers_;
    for (auto& [id, fn] : copy)
        if (fn) fn(language);
}

QString LangDispatcher::activeLanguageName() const
{
    const int active = activeLanguage();
    return active >= 1 && active <= languages.size() ? languages[active - 1] : QString();
}

int LangDispatcher::follow(std::function<void(int)> onChange)
{
    const int id = nextId_++;
    followers_[id] = std::move(onChange);
    return id;
}

void LangDispatcher::unfollow(int id) { followers_.erase(id); }

// ---- GridLocalizer ----

GridLocalizer::GridLocalizer(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("cxLocalizer"));
}

bool GridLocalizer::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&f);
    // Parsed into a local list that replaces sections_ at the end, so a file that cannot be opened
    // leaves the earlier texts in place.
    std::vector<Section> sections;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back(Section{line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // An eq of -1 means no equals sign and 0 means an empty key; both lines are skipped.
        if (eq <= 0 || sections.empty()) continue;   // lines before the first section mean nothing
        // The first equals sign divides the line: "a=b=c" stores "b=c" under "a". Blanks right
        // after the sign stay in the text, and a key repeated in its section keeps the last text.
        sections.back().texts[line.left(eq).trimmed()] = line.mid(eq + 1);
    }
    sections_ = std::move(sections);
    return true;
}

QStringList GridLocalizer::languages() const
{
    QStringList out;
    for (const auto& s : sections_) out << s.name;
    return out;
}

void GridLocalizer::setLanguageIndex(int index) { index_ = index; }

QString GridLocalizer::translate(const QString& key, const QString& text) const
{
    if (!active || index_ < 0 || index_ >= int(sections_.size())) return text;
    const auto& texts = sections_[size_t(index_)].texts;
    auto it = texts.find(key);
    return it == texts.end() ? text : it->second;
}

// ---- settings of the installation ----

namespace {

QString& pastaDefinida()
{
    static QString p;
    return p;
}

// First line of a file without its line end; false when it cannot be read.
bool primeiraLinha(const QString& path, QString& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray line = f.readLine();
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) line.chop(1);
    out = QString::fromUtf8(line);
    line.fill('\0');
    return true;
}

// A number from a parameter text, the default when it is missing or not a number.
double numeroOuPadrao(const QString& texto, double padrao)
{
    double v = 0;
    const QString t = texto.trimmed();
    // An empty parameter gives the default at once. Otherwise the library's own number format is
    // tried first, and the C format with a decimal point only when that fails.
    if (t.isEmpty()) return padrao;
    if (plat::tryStrToFloat(t, v)) return v;
    bool ok = false;
    v = t.toDouble(&ok);   // a host that writes a decimal point
    return ok ? v : padrao;
}

} // namespace

QString pastaExecutavel()
{
    if (!pastaDefinida().isEmpty()) return pastaDefinida();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

void DefinePastaExecutavel(const QString& pasta) { pastaDefinida() = pasta; }

QString SenhaPapelAplicacao()
{
    // A variable that is set but empty counts as not set, and the next source is tried.
    if (const char* v = std::getenv("KALVO_ROLE_PASSWORD"); v && *v) return QString::fromUtf8(v);
    QString senha;
    if (const char* f = std::getenv("KALVO_ROLE_PASSWORD_FILE"); f && *f) {
        // A file named explicitly must be readable, otherwise the error says so. The file in the
        // home folder is optional: when it cannot be read, senha stays empty and the check below
        // raises the general error, as it does for an empty first line.
        if (!primeiraLinha(QString::fromLocal8Bit(f), senha))
            throw std::runtime_error("Não foi possível ler o arquivo da senha do papel KALVO_USER "
                                     "(KALVO_ROLE_PASSWORD_FILE).");
    } else {
        const QString home = QDir::homePath();
        primeiraLinha(home + QStringLiteral("/.config/kalvo/role-password"), senha);
    }
    if (senha.isEmpty())
        throw std::runtime_error("A senha do papel KALVO_USER não está configurada (KALVO_ROLE_PASSWORD, "
                                 "KALVO_ROLE_PASSWORD_FILE ou ~/.config/kalvo/role-password).");
    return senha;
}

// ---- TDataModule_Library ----

QStringList TDataModule_Library::parametrosIniciais()
{
    return {
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

TDataModule_Library::TDataModule_Library(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1 = new plat::db::Database(QStringLiteral("Data_Base"), this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->params = parametrosIniciais();
    Database1->onAfterConnect = &TDataModule_Library::Database1AfterConnect;
    siLangDispatcher_Main = new LangDispatcher(this);
    cxLocalizer = new GridLocalizer(this);
    // Comes last because it loads the texts into cxLocalizer.
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    // The global is cleared only when it points to this module, so destroying a second instance
    // leaves the registered one reachable.
    if (DataModule_Library == this) DataModule_Library = nullptr;
    // The datasets of the screens may outlive the module; they must not keep a dead session.
    if (Database1) Database1->release();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    plat::db::Query q(Database1);
    q.sql.add(QStringLiteral("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;"));
    q.param(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.execSql();
}

void TDataModule_Library::DataModuleCreate()
{
    const QString arquivo = QDir(pastaExecutavel()).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(arquivo)) return;   // the grids keep their own texts
    if (!cxLocalizer->loadFromFile(arquivo)) return;
    // The index is 0-based, so 1 selects the second section of the file. With fewer than two
    // sections, translate() returns its texts unchanged.
    cxLocalizer->setLanguageIndex(1);
    cxLocalizer->active = true;
}

void TDataModule_Library::Database1AfterConnect(plat::db::Database& database)
{
    {
        // The password goes quoted, so no character of it can change the statement; the text
        // is wiped once the statement ran.
        QString senha = SenhaPapelAplicacao();
        // An embedded quote is doubled, as Oracle expects inside a quoted password: ab"c is sent
        // as "ab""c".
        QString sql = QStringLiteral("SET ROLE KALVO_USER IDENTIFIED BY \"") +
                      QString(senha).replace(u'"', QStringLiteral("\"\"")) + u'"';
        senha.fill(u'\0');
        plat::db::Query q(&database);
        q.sql.add(sql);
        sql.fill(u'\0');
        try {
            q.execSql();
        } catch (...) {
            // The query text holds the password too, so it is cleared on the failure path as well
            // as after success, before the exception goes on to the caller. The NLS and company
            // statements below then do not run.
            q.sql.clear();
            throw;
        }
        q.sql.clear();
    }
    {
        plat::db::Query q(&database);
        q.sql.add(QStringLiteral("BEGIN KALVO.SET_NLS_PARAMETERS; END;"));
        q.execSql();
    }
    {
        plat::db::Query q(&database);
        q.sql.add(QStringLiteral("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;"));
        // A DEFAULT COMPANY that is missing or not a number selects company 1.
        q.param(QStringLiteral("empresa"))
            .setAsFloat(numeroOuPadrao(database.param(QStringLiteral("DEFAULT COMPANY")), 1));
        q.execSql();
    }
}

} // namespace U_Datamodule_Library
