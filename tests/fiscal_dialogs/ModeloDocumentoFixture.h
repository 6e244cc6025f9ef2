/*
 * Gives tests of document models a seeded database and replaces the printing, opening, queue and
 * clock services of the office layer with recorders. The constructor installs the replacements and
 * keeps the earlier ones, and the destructor puts those back, so the two must stay paired service
 * by service. Tests store models and their queries through modelo and consulta, run the code, and
 * then read impressos, abertos and the two fakes. The environment variables set here choose the
 * office format, the temporary folder and the limit for waiting on the print queue.
 */
#pragma once
// The document models' tests: a fresh company database with the user's document group and
// folder (and one folder of another group), models stored with their files, the office setting,
// the temporary folder of the test, and the print, open, queue and clock services replaced so
// that nothing leaves the test and no wait sleeps.
#include <memory>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include "platform/db/Query.h"
#include "platform/office/Office.h"
#include "tests/platform_office/OfficeFixtures.h"
#include "tests/support/Environment.h"
#include "tests/support/LibraryTestSupport.h"

namespace modelotest {

// Time moves by the amount slept and not by itself, so a loop that sleeps until 2000 ms have
// passed ends at once in real time, and agora shows how long it would have waited.
class RelogioFalso : public plat::office::Clock {
public:
    qint64 agora = 0;
    qint64 elapsedMs() override { return agora; }
    void sleepMs(int ms) override { agora += ms; }
};

// Counts down by one job at each query, so a waiting loop sees the queue drain without a printer.
class FilaFalsa : public plat::office::PrintQueue {
public:
    // With 2, successive queries answer 2, 1, 0 and then 0 again.
    int trabalhos = 0;   // -1: a queue that never empties
    // Also counts the queries answered with 0, so it shows how often the queue was polled in
    // total.
    int consultas = 0;
    int jobs(const QString&) override
    {
        ++consultas;
        if (trabalhos < 0) return 1;
        // The post-decrement returns the count before lowering it, and the test for a positive
        // value keeps it from falling below 0, where it would mean a queue that stays busy.
        return trabalhos > 0 ? trabalhos-- : 0;
    }
};

class ModeloDocumentoTest : public librarytest::LibraryTest {
protected:
    ModeloDocumentoTest()
        : office_("KALVO_OFFICE_SOFTWARE", std::string("DOCX")), tmp_("TMPDIR", dir_.path().string()),
          limite_("KALVO_OFFICE_SPOOL_LIMIT_MS", std::string("2000"))
    {
        sync();
        // These raw pointers let the test steer the fakes after ownership has moved to the office
        // layer. They stay valid until the destructor installs the earlier services.
        relogio = new RelogioFalso;
        fila = new FilaFalsa;
        relogioAnterior_ = plat::office::setClock(std::unique_ptr<plat::office::Clock>(relogio));
        filaAnterior_ = plat::office::setPrintQueue(std::unique_ptr<plat::office::PrintQueue>(fila));
        // Records file name, printer and copies without the folder, for example "carta.docx Fiscal
        // 2", and reports success. The lambda holds this, so it must be removed before the fixture
        // dies.
        imprimeAnterior_ = plat::office::setPrintFile([this](const QString& f, const QString& imp, int c) {
            impressos << QStringLiteral("%1 %2 %3").arg(QFileInfo(f).fileName(), imp).arg(c);
            return true;
        });
        // Keeps the path as it was passed, unlike the print record, so a test can check the folder
        // too.
        abreAnterior_ = plat::office::setOpenFile([this](const QString& f) {
            abertos << f;
            return true;
        });
        // The user KALVO belongs to group 1 and not to group 2, so folder 11 is within his groups
        // and folder 21 is outside them.
        for (const char* s : {
                 "INSERT INTO KALVO.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (1, 'Expedição')",
                 "INSERT INTO KALVO.GRUPO_DOCUMENTO (ID_GRUPO_DOCUMENTO, DESCRICAO) VALUES (2, 'Diretoria')",
                 "INSERT INTO KALVO.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (11, 1)",
                 "INSERT INTO KALVO.GRUPO_DOCUMENTO_PASTA (ID_GRUPO_DOCUMENTO_PASTA, ID_GRUPO_DOCUMENTO) VALUES (21, 2)",
                 "INSERT INTO KALVO.GRUPO_DOCUMENTO_USUARIO (ID_GRUPO_DOCUMENTO, USUARIO) VALUES (1, 'KALVO')",
             })
            host->execute(s);
    }
    ~ModeloDocumentoTest() override
    {
        // Each setter returns the service it replaces. The result is dropped here, which destroys
        // the fake clock and queue, so relogio and fila must not be used after this point.
        plat::office::setClock(std::move(relogioAnterior_));
        plat::office::setPrintQueue(std::move(filaAnterior_));
        plat::office::setPrintFile(std::move(imprimeAnterior_));
        plat::office::setOpenFile(std::move(abreAnterior_));
        processDeferredDeletes();
    }

    // A model row with its stored file (a document or a template text).
    void modelo(int id, const char* tipo, const QString& nomeArquivo, const QByteArray& arquivo, int pasta = 11,
                const QString& descricao = QStringLiteral("Modelo"))
    {
        // The file goes in as a bound blob, so binary documents and texts with quotes are stored
        // unchanged. A test that wants a model outside the user's groups passes folder 21.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("INSERT INTO KALVO.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, ID_GRUPO_DOCUMENTO_PASTA)"),
                      QStringLiteral(" VALUES (:ID, :DESCRICAO, :TIPO, :NOME, :MODELO, :PASTA)")});
        q.param(QStringLiteral("ID")).setAsInteger(id);
        q.param(QStringLiteral("DESCRICAO")).setAsString(descricao);
        q.param(QStringLiteral("TIPO")).setAsString(QString::fromUtf8(tipo));
        q.param(QStringLiteral("NOME")).setAsString(nomeArquivo);
        q.param(QStringLiteral("MODELO")).setAsBlob(arquivo);
        q.param(QStringLiteral("PASTA")).setAsInteger(pasta);
        q.execSql();
    }
    void consulta(int id, int modelo, const char* nome, const QString& sql, int pesquisa = 0, int master = 0)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("INSERT INTO KALVO.MODELO_DOCUMENTO_QUERY (ID_MODELO_DOCUMENTO_QUERY, ID_MODELO_DOCUMENTO, NOME, COMANDO_SQL, PESQUISA, ID_QUERY_MASTER)"),
                      QStringLiteral(" VALUES (:ID, :MODELO, :NOME, :SQL, :PESQUISA, :MASTER)")});
        q.param(QStringLiteral("ID")).setAsInteger(id);
        q.param(QStringLiteral("MODELO")).setAsInteger(modelo);
        q.param(QStringLiteral("NOME")).setAsString(QString::fromUtf8(nome));
        q.param(QStringLiteral("SQL")).setAsString(sql);
        q.param(QStringLiteral("PESQUISA")).setAsInteger(pesquisa);
        // Zero means that the query has no master, and the number 0 itself is not written to the
        // column.
        if (master) q.param(QStringLiteral("MASTER")).setAsInteger(master);
        else q.param(QStringLiteral("MASTER")).setAsString(QString());
        q.execSql();
    }
    // Ends in a slash so that a test can append a file name directly.
    QString pasta() const { return QString::fromStdString(dir_.path().string()) + u'/'; }

    // Must stay declared before tmp_, which takes its path: members are initialised in declaration
    // order, whatever the order in the constructor's list.
    kalvotest::ScratchDir dir_;
    RelogioFalso* relogio;
    FilaFalsa* fila;
    QStringList impressos, abertos;

private:
    kalvotest::EnvVar office_, tmp_, limite_;
    std::unique_ptr<plat::office::Clock> relogioAnterior_;
    std::unique_ptr<plat::office::PrintQueue> filaAnterior_;
    plat::office::PrintFile imprimeAnterior_;
    plat::office::OpenFile abreAnterior_;
};

} // namespace modelotest
