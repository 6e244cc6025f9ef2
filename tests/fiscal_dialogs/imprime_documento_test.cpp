// The document model screen and its engine: office models filled per row of their top-level
// queries, previewed and printed; report models previewed with their parameters; the parameter
// panel, the model lookup through the user's folders, the calls without the screen, the
// parameter searches, and the refusal of unsafe stored names and statements.
#include <QDateEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include "fiscal_dialogs/U_ImprimeDocumento.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/U_Preview.h"
#include "platform/db/Query.h"
#include "platform/office/OfficeDocument.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "tests/fiscal_dialogs/ModeloDocumentoFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_ImprimeDocumento::TF_ImprimeDocumento;

using kalvotest::u;

// The message that ends an office run. Report models do not show it, as the print-to-file test
// confirms by finding no dialog at all.
const char* const kConcluido = "Processo Concluído!";

// Four stored models and three entities shared by the tests. A test that needs another model adds
// it under an id from 5 up, clear of those made here.
class ImprimeDocumentoTest : public modelotest::ModeloDocumentoTest {
protected:
    ImprimeDocumentoTest()
    {
        // Two entities of type C and one of type T, so the type parameter alone changes the number
        // of copies. The null CNPJ checks that a tag becomes empty text, and the apostrophe in
        // D'Ávila checks values that contain a quote.
        for (const char* s : {
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (1, 'Ana Carnes', '11.111.111/0001-11', 'C')",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (2, 'Bruno Frios', NULL, 'C')",
                 "INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO) VALUES (3, 'D''Ávila Transportes', '33.333.333/0001-33', 'T')",
             })
            host->execute(s);
        // 1: a letter per customer of the typed kind, its header tagged too; a detail field.
        modelo(1, "D", QStringLiteral("carta"),
               officetest::docx({u("Cliente <<NOME>> CNPJ <<CNPJ_CPF>>."), u("Item <<ITEM>>")}, u("Ref. <<ID_ENTIDADE>>")));
        // The order by id ties the copy number to a customer: 0 is Ana, 1 is Bruno.
        consulta(11, 1, "CLI", QStringLiteral("SELECT ID_ENTIDADE, NOME, CNPJ_CPF FROM KALVO_VEN.ENTIDADE WHERE TIPO = :TIPO ORDER BY ID_ENTIDADE"));
        // Hangs under query 11 as a detail. Copies are filled from top-level queries, so the tag
        // <<ITEM>> is expected to stay in the text as it is.
        consulta(12, 1, "ITENS", QStringLiteral("SELECT 'caixa' ITEM FROM DUAL"), 0, 11);
        // The default C selects the two customers; typing T leaves the carrier alone.
        parametro(101, 1, "TIPO", "Tipo", "Caracter", "C", 1);
        // 2: no data query at all.
        modelo(2, "D", QStringLiteral("fixo"), officetest::docx({u("Sem dados <<NOME>>")}));
        // 3: a report with a text, a date and a list parameter; the list is searched.
        modelo(3, "R", QString(),
               QByteArrayLiteral("report name=R title=\"Clientes\" source=CLI\n"
                                 "band kind=detail height=6\n"
                                 "text at=0,0,60,5 field=NOME\n"
                                 "text at=70,0,60,5 field=TITULO\n"),
               11, QStringLiteral("Clientes por nome"));
        // TITULO is selected as a column so that the typed value can be seen in the printed
        // report. Key 5 must equal the order number of the parameter NOMES, under which the list
        // is stored. Rows also need ATE to hold a date from 2000 onwards.
        consulta(31, 3, "CLI", QStringLiteral("SELECT NOME, :TITULO TITULO FROM KALVO_VEN.ENTIDADE WHERE NOME IN (SELECT CARACTER FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5) AND :ATE >= TO_DATE('01/01/2000', 'DD/MM/YYYY') ORDER BY NOME"));
        // The first column is the value that is searched and the second its description: for
        // D'Ávila Transportes the label shows 33.333.333/0001-33.
        consulta(32, 3, "PSQ_NOMES", QStringLiteral("SELECT NOME \"Nome\", CNPJ_CPF \"CNPJ\" FROM KALVO_VEN.ENTIDADE ORDER BY NOME"), 1);
        // Search query 32 together with the description flag gives this parameter a description
        // label. NOMES uses the same query without the flag and gets a search control but no
        // label.
        parametro(301, 3, "TITULO", "Título", "Caracter", "Lista", 1, 32, 1);
        parametro(302, 3, "ATE", "Até", "Data", "", 2);
        // Order 5 is more than a position in the panel: it is also the key of the list's rows in
        // CLAUSULA_IN, so changing it means changing query 31 as well.
        parametro(303, 3, "NOMES", "Nomes", "Lista de Valores", "", 5, 32, 1);
        // 4: in a folder of another group.
        modelo(4, "D", QStringLiteral("reservado"), officetest::docx({u("x")}), 21);
    }

    // Adds one parameter to a model. The three trailing arguments default to 0: no search query,
    // no description label, not internal.
    void parametro(int id, int modelo, const char* nome, const char* label, const char* tipo, const char* padrao, int ordem,
                   int pesquisa = 0, int descricao = 0, int interno = 0)
    {
        // Bound values instead of composed text, so accents and quotes in names, labels and
        // defaults need no escaping.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("INSERT INTO KALVO.MODELO_DOCUMENTO_PARAMETRO (ID_MODELO_DOCUMENTO_PARAMETRO, ID_MODELO_DOCUMENTO,"),
                      QStringLiteral(" ID_MODELO_DOCUMENTO_QUERY, NOME, LABEL, TIPO, VALOR_DEFAULT, TAMANHO, ORDEM, PESQUISA_DESCRICAO, PARAMETRO_INTERNO)"),
                      QStringLiteral(" VALUES (:ID, :MODELO, :PSQ, :NOME, :LABEL, :TIPO, :PADRAO, 120, :ORDEM, :DESCRICAO, :INTERNO)")});
        q.param(QStringLiteral("ID")).setAsInteger(id);
        q.param(QStringLiteral("MODELO")).setAsInteger(modelo);
        // 0 stands for no search query. An empty text is bound in that case, so the row does not
        // refer to a query numbered 0.
        if (pesquisa) q.param(QStringLiteral("PSQ")).setAsInteger(pesquisa);
        else q.param(QStringLiteral("PSQ")).setAsString(QString());
        q.param(QStringLiteral("NOME")).setAsString(u(nome));
        q.param(QStringLiteral("LABEL")).setAsString(u(label));
        q.param(QStringLiteral("TIPO")).setAsString(u(tipo));
        q.param(QStringLiteral("PADRAO")).setAsString(u(padrao));
        q.param(QStringLiteral("ORDEM")).setAsInteger(ordem);
        q.param(QStringLiteral("DESCRICAO")).setAsInteger(descricao);
        q.param(QStringLiteral("INTERNO")).setAsInteger(interno);
        q.execSql();
    }

    // The caller owns the form. Tests that call this inside a loop get a new form and a new engine
    // each turn, so no typed value or loaded model carries over.
    std::unique_ptr<TF_ImprimeDocumento> tela()
    {
        return std::unique_ptr<TF_ImprimeDocumento>(plat::ui::createForm(U_ImprimeDocumento::F_ImprimeDocumento));
    }
    // Types the code and leaves the field, as the user does.
    static void escolhe(TF_ImprimeDocumento& t, const QString& codigo)
    {
        // Setting the text does not move the focus, so the exit handler, which looks up the model
        // and builds the parameter panel, is called directly.
        t.edtDocumento->setText(codigo);
        t.edtDocumentoExit();
    }
    template <class W>
    static W* controle(TF_ImprimeDocumento& t, const char* nome)
    {
        // Controls are found by object name: the parameter's own name for the input, "psq" before
        // it for the search and "lblPsq" before it for the description. The result is null when
        // the name is absent or the control is of another type, and tests use that null to prove
        // absence.
        return t.gbParametros->findChild<W*>(QString::fromLatin1(nome));
    }
    static QString texto(const QString& arquivo) { return plat::office::Document::open(arquivo)->plainText(); }
};

TEST_F(ImprimeDocumentoTest, OfficeModelGivesOneFilledCopyPerRowAndShowsThem)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("1"));
    // The caption shows that the lookup succeeded; a failed one leaves "<Nenhum>".
    EXPECT_EQ(t->lblDocumento->text(), u("Modelo"));
    dialogs->expect(MsgType::Information, u(kConcluido));
    t->B_Visualiza->click();
    EXPECT_EQ(dialogs->pending(), 0u);
    // The first copy is saved under the stored file's path + "0.doc" before the second opens.
    const QString base = pasta() + QStringLiteral("carta");
    ASSERT_EQ(abertos, (QStringList{base + QStringLiteral("0.doc"), base + QStringLiteral("1.doc")}));
    // The header text comes after the body and has no line break at its end. Its tag is filled
    // from the same row as the body, hence Ref. 1 here and Ref. 2 in the next copy.
    EXPECT_EQ(texto(abertos[0]), u("Cliente Ana Carnes CNPJ 11.111.111/0001-11.\nItem <<ITEM>>\nRef. 1"));
    EXPECT_EQ(texto(abertos[1]), u("Cliente Bruno Frios CNPJ .\nItem <<ITEM>>\nRef. 2"));
    // The stored file itself is written as it is kept.
    EXPECT_EQ(texto(base), u("Cliente <<NOME>> CNPJ <<CNPJ_CPF>>.\nItem <<ITEM>>\nRef. <<ID_ENTIDADE>>"));
    EXPECT_TRUE(impressos.isEmpty());
}

TEST_F(ImprimeDocumentoTest, ModelWithoutDataQueriesGivesOneUntouchedCopy)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("2"));
    dialogs->expect(MsgType::Information, u(kConcluido));
    t->B_Visualiza->click();
    // Without a query there is no row to count, yet the run still makes copy 0; its tag stays
    // because nothing supplies a value.
    ASSERT_EQ(abertos, QStringList{pasta() + QStringLiteral("fixo0.doc")});
    EXPECT_EQ(texto(abertos[0]), u("Sem dados <<NOME>>\n"));
}

TEST_F(ImprimeDocumentoTest, PrintingWaitsForTheQueueAndABoundEndsAQueueThatNeverEmpties)
{
    struct Caso {
        int trabalhos;          // jobs the fake queue holds after each print; -1 never empties
        qint64 esperaMaxima;    // the waits of both copies together, at most
    };
    // The limit (2 s here) ends each wait on a queue that never empties.
    const Caso casos[] = {{0, 2 * 500}, {2, 2 * 1500}, {-1, 2 * 2500}};
    // Each case prints two copies. With an empty queue the bounds below meet: at least 1000 and at
    // most 1000, so exactly 500 per copy. Two jobs allow up to 1500 per copy, and the queue that
    // never empties up to 2500, a little over the limit of 2 s.
    for (const Caso& c : casos) {
        impressos.clear();
        // The waits are read from this clock, so it goes back to zero for each case, as does the
        // list of print jobs.
        relogio->agora = 0;
        fila->trabalhos = c.trabalhos;
        auto t = tela();
        escolhe(*t, QStringLiteral("1"));
        // The click meets two dialogs in this order: the printer choice, answered with a name, and
        // the closing message.
        dialogs->answerValue(QStringLiteral("Laser"));
        dialogs->expect(MsgType::Information, u(kConcluido));
        t->B_Imprime->click();
        EXPECT_EQ(dialogs->pending(), 0u);
        EXPECT_EQ(impressos, (QStringList{QStringLiteral("carta0.doc Laser 1"), QStringLiteral("carta1.doc Laser 1")})) << c.trabalhos;
        // Even an empty queue costs 500 per copy. This lower bound catches a run that goes on to
        // the next copy without waiting.
        EXPECT_GE(relogio->agora, 2 * 500) << c.trabalhos;
        EXPECT_LE(relogio->agora, c.esperaMaxima) << c.trabalhos;
        // The run ends with the office application closed.
        EXPECT_EQ(t->Motor.MSWord, nullptr);
    }
}

TEST_F(ImprimeDocumentoTest, CancelledPrintDialogPrintsNothingAndSaysNothing)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("1"));
    dialogs->answer(Result::Cancel);
    t->B_Imprime->click();
    EXPECT_EQ(dialogs->pending(), 0u);
    // One record in total means the printer dialog was the whole conversation: after a cancel not
    // even the closing message may appear.
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.kind, plat::ui::DialogKind::Printer);
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(t->Motor.MSWord, nullptr);
}

TEST_F(ImprimeDocumentoTest, ParametersAreTypedByTheExactNameOfTheirType)
{
    modelo(5, "D", QStringLiteral("tipos"), officetest::docx({u("x")}));
    // One placeholder per parameter, so each one's type and value can be read back from the query
    // by name.
    consulta(51, 5, "P", QStringLiteral("SELECT :P_CAR A, :P_NUM_MAIUSCULO B, :P_NUM C, :P_DAT D, :P_INT E FROM DUAL"));
    parametro(501, 5, "P_CAR", "a", "Caracter", "x", 1);
    // Two spellings are tested at once. The name is in lower case and still reaches the upper-case
    // placeholder, while the type in capitals matches no known type, so the value 7 stays text.
    parametro(502, 5, "p_num_maiusculo", "b", "NUMÉRICO", "7", 2);
    parametro(503, 5, "P_NUM", "c", "Numérico", "12", 3);
    parametro(504, 5, "P_DAT", "d", "Data", "", 4);
    // Carries the default z on purpose: an internal parameter must not receive it, so the table
    // expects empty text.
    parametro(505, 5, "P_INT", "e", "Caracter", "z", 5, 0, 0, 1);
    auto t = tela();
    // The engine is called directly, without choosing the model on the screen, so the values come
    // from the stored defaults and not from the panel.
    t->Motor.CriaQuerys(QStringLiteral("D"), 5);
    plat::db::Query* q = t->Motor.consulta(QStringLiteral("RBqry_P"));
    ASSERT_NE(q, nullptr);
    using plat::db::FieldType;
    struct Caso {
        const char* nome;
        FieldType tipo;
        const char* valor;
    };
    // P_DAT has no default but must still be typed as a date. P_NUM and the parameter before it
    // both hold digits, and the type name alone makes one a number and the other text.
    const Caso casos[] = {{"P_CAR", FieldType::String, "x"},
                          {"P_NUM_MAIUSCULO", FieldType::String, "7"},   // "NUMÉRICO" types nothing: its default's text
                          {"P_NUM", FieldType::Float, "12"},
                          {"P_DAT", FieldType::DateTime, ""},
                          {"P_INT", FieldType::String, ""}};    // internal: no default given
    for (const Caso& c : casos) {
        const plat::db::Param& p = q->param(QString::fromLatin1(c.nome));
        EXPECT_EQ(p.dataType(), c.tipo) << c.nome;
        EXPECT_EQ(p.asString(), u(c.valor)) << c.nome;
    }
    // Removes what CriaQuerys built for the model: the query and the data source that goes with
    // it, both named after the query P.
    t->Motor.DestroiQuerys(5);
    EXPECT_EQ(t->Motor.consulta(QStringLiteral("RBqry_P")), nullptr);
    EXPECT_EQ(t->findChild<QObject*>(QStringLiteral("RBds_P")), nullptr);
}

TEST_F(ImprimeDocumentoTest, ReportModelPreviewsWithThePanelsValuesAndTheListUnderItsOrder)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("3"));
    auto* lista = controle<QPlainTextEdit>(*t, "NOMES");
    ASSERT_NE(lista, nullptr);
    // The control carries the parameter's order number, the key under which its lines are then
    // stored.
    EXPECT_EQ(lista->property("kalvo_tag").toInt(), 5);
    EXPECT_NE(controle<QDateEdit>(*t, "ATE"), nullptr);
    EXPECT_NE(controle<QWidget>(*t, "psqNOMES"), nullptr);
    EXPECT_NE(controle<QWidget>(*t, "lblPsqTITULO"), nullptr);
    EXPECT_EQ(controle<QWidget>(*t, "lblPsqNOMES"), nullptr);
    controle<QLineEdit>(*t, "TITULO")->setText(QStringLiteral("Semana"));
    // The third name belongs to no entity. It has to be stored like the others and simply match no
    // row in the report.
    lista->setPlainText(u("Ana Carnes\nD'Ávila Transportes\nNinguém"));
    QTemporaryDir d;
    const QString pdf = d.filePath(QStringLiteral("r.pdf"));
    // Queued before the click, because the preview is modal and the click does not return until it
    // is closed. The PDF is written inside, while the viewer still holds its document.
    modal->then([&](plat::ui::Form& f) {
        auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
        QString erro;
        ASSERT_TRUE(plat::report::writePdf(p.ppViewer1->document(), pdf, &erro)) << erro.toStdString();
        p.B_Sair->click();
    });
    t->B_Visualiza->click();
    // Three lines of the list: three text rows under its key, before the queries ran.
    plat::db::Query in;
    // The rows are still there after the preview closes, so they can be read back. Three rows
    // prove one per line, with the apostrophe kept and nothing split or joined.
    in.sql.setText(QStringLiteral("SELECT CARACTER FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5 ORDER BY CARACTER"));
    in.open();
    QStringList valores;
    for (in.first(); !in.eof(); in.next()) valores << in.field(0).asString();
    EXPECT_EQ(valores, (QStringList{u("Ana Carnes"), u("D'Ávila Transportes"), u("Ninguém")}));
    QProcess texto;
    // Needs the pdftotext program on the path; the final dash sends the text to standard output.
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // False both when the program does not start and when it takes longer than 30 seconds.
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(lido.contains(u("Ana Carnes"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(u("D'Ávila Transportes"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(u("Semana"))) << lido.toStdString();
    // Bruno exists in the table but not in the typed list, so his absence shows that the list
    // really restricts the query.
    EXPECT_FALSE(lido.contains(u("Bruno"))) << lido.toStdString();
    // The model's components are gone after the preview.
    EXPECT_EQ(t->Motor.consulta(QStringLiteral("RBqry_CLI")), nullptr);
}

TEST_F(ImprimeDocumentoTest, LeavingTheCodeKeepsTheValuesUntilTheCodeChanges)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("1"));
    // Differs from the default C, so that keeping the typed value and rebuilding the panel give
    // different results.
    controle<QLineEdit>(*t, "TIPO")->setText(QStringLiteral("T"));
    escolhe(*t, QStringLiteral("1"));
    EXPECT_EQ(controle<QLineEdit>(*t, "TIPO")->text(), QStringLiteral("T"));
    // Model 2 has no parameters, so the panel is emptied and shrinks to 25. Returning to model 1
    // adds one row, for 50, and brings back the default C instead of the T typed earlier.
    escolhe(*t, QStringLiteral("2"));
    EXPECT_EQ(controle<QLineEdit>(*t, "TIPO"), nullptr);
    EXPECT_EQ(t->gbParametros->height(), 25);
    escolhe(*t, QStringLiteral("1"));
    EXPECT_EQ(controle<QLineEdit>(*t, "TIPO")->text(), QStringLiteral("C"));
    EXPECT_EQ(t->gbParametros->height(), 50);
}

TEST_F(ImprimeDocumentoTest, ModelsOutsideTheUsersFoldersAreNotFound)
{
    // Three ways to miss: a model in a folder the user does not have, a number without a model,
    // and text that is no number. All get the same warning, so the message does not tell whether a
    // model exists elsewhere.
    for (const char* codigo : {"4", "99", "abc"}) {
        auto t = tela();
        dialogs->expect(MsgType::Warning, u("Atenção! Documento não localizado. Por favor verifique."));
        escolhe(*t, QString::fromLatin1(codigo));
        EXPECT_EQ(dialogs->pending(), 0u) << codigo;
        EXPECT_EQ(t->lblDocumento->text(), u("<Nenhum>")) << codigo;
    }
    auto t = tela();
    // After a failed lookup or with no lookup at all there is no current model, and viewing has to
    // ask for one before doing anything.
    dialogs->expect(MsgType::Warning, u("Informe um modelo antes !!!"));
    t->B_Visualiza->click();
    EXPECT_EQ(dialogs->pending(), 0u);
}

TEST_F(ImprimeDocumentoTest, CallWithoutTheScreenPutsKnownValuesIntoThePanel)
{
    // A plain function is registered here and not a form factory. Its arguments are the model, the
    // parameter values by name and a flag, true to view and false to print.
    const auto* chamada = fiscal_dialogs::api::DialogRegistry::get<fiscal_dialogs::api::TImprimeDocumentoSemTela>(
        QString::fromLatin1(fiscal_dialogs::api::kImprimeDocumentoSemTela));
    ASSERT_TRUE(chamada && *chamada);
    // An unknown name is ignored; TIPO 'T' leaves one row, one copy, shown.
    dialogs->expect(MsgType::Information, u(kConcluido));
    (*chamada)(1, {{QStringLiteral("SEM_CONTROLE"), QStringLiteral("9")}, {QStringLiteral("tipo"), QStringLiteral("T")}}, true);
    EXPECT_EQ(dialogs->pending(), 0u);
    // The name was given as "tipo" and still reached TIPO. Had it been ignored, the default C
    // would have given two copies.
    ASSERT_EQ(abertos, QStringList{pasta() + QStringLiteral("carta0.doc")});
    EXPECT_TRUE(texto(abertos[0]).startsWith(u("Cliente D'Ávila Transportes")));
    // A model outside the user's folders stops at the lookup.
    abertos.clear();
    // Just the lookup warning is announced. The closing message must not follow it, since no run
    // takes place.
    dialogs->expect(MsgType::Warning, u("Atenção! Documento não localizado. Por favor verifique."));
    (*chamada)(4, {}, true);
    EXPECT_TRUE(abertos.isEmpty());
}

// A report model printed without the screen (the commitment term's call): with the print-to-file
// setting the job is written to its file and no printer is asked; without it the printer dialog
// decides (cancelled here: nothing printed).
TEST_F(ImprimeDocumentoTest, ReportModelPrintedWithoutTheScreenGoesToThePrintFileWithoutAPrinterDialog)
{
    const auto* chamada = fiscal_dialogs::api::DialogRegistry::get<fiscal_dialogs::api::TImprimeDocumentoSemTela>(
        QString::fromLatin1(fiscal_dialogs::api::kImprimeDocumentoSemTela));
    ASSERT_TRUE(chamada && *chamada);
    QTemporaryDir d;
    const QString pdf = d.filePath(QStringLiteral("termo.pdf"));
    // Kept so that the setting of the surrounding process can be put back afterwards. qgetenv
    // gives a null array for an unset variable and an empty one for a variable set to nothing.
    const QByteArray antes = qgetenv("KALVO_PRINT_FILE");
    // Restores the variable in its destructor, so it also happens when an assertion leaves the
    // test early. A null value means it was unset and must be unset again.
    struct Volta {
        QByteArray v;
        ~Volta() { v.isNull() ? qunsetenv("KALVO_PRINT_FILE") : qputenv("KALVO_PRINT_FILE", v); }
    } volta{antes};
    for (bool arquivo : {true, false}) {
        SCOPED_TRACE(arquivo);
        // The first turn writes this file, so without the removal the second turn could not show
        // that a cancelled print wrote nothing.
        QFile::remove(pdf);
        if (arquivo) qputenv("KALVO_PRINT_FILE", pdf.toUtf8());
        else qunsetenv("KALVO_PRINT_FILE");
        // An answer is queued just for the turn that should ask. With the print file set, a
        // printer dialog would show up in the record count below.
        if (!arquivo) dialogs->answer(Result::Cancel);
        (*chamada)(3, {{QStringLiteral("NOMES"), u("Ana Carnes\r\nD'Ávila Transportes")}, {QStringLiteral("TITULO"), QStringLiteral("Termo")}},
                   false);
        EXPECT_EQ(dialogs->pending(), 0u);
        // The records add up over both turns: none from the first, then the one cancelled printer
        // dialog.
        EXPECT_EQ(dialogs->records().size(), arquivo ? 0u : 1u);
        if (!arquivo) {
            EXPECT_FALSE(QFile::exists(pdf));
            continue;
        }
        QProcess texto;
        texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(texto.waitForFinished(30000));
        const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
        // The list was passed with \r\n between the names. Both are found only if the carriage
        // return is dropped when the lines are split, as "Ana Carnes\r" would match no entity.
        EXPECT_TRUE(lido.contains(u("Ana Carnes")) && lido.contains(u("D'Ávila Transportes"))) << lido.toStdString();
        EXPECT_FALSE(lido.contains(u("Bruno"))) << lido.toStdString();
    }
}

TEST_F(ImprimeDocumentoTest, DescriptionSearchBindsTheTypedCode)
{
    auto t = tela();
    escolhe(*t, QStringLiteral("3"));
    auto* e = controle<QLineEdit>(*t, "TITULO");
    auto* rotulo = controle<QLabel>(*t, "lblPsqTITULO");
    ASSERT_TRUE(e && rotulo);
    struct Caso {
        const char* digitado;
        const char* descricao;
    };
    // The second text would turn the condition into one that is true for each row if it were
    // joined into the statement. Bound as a value it is just a name that no entity has, so the
    // description is empty.
    const Caso casos[] = {{"D'Ávila Transportes", "33.333.333/0001-33"},
                          {"x') OR ('1' = '1", ""},
                          {"Bruno Frios", ""},          // found, its description is null
                          {"", ""}};
    for (const Caso& c : casos) {
        // A known text is put in first, so an empty label afterwards shows that the search cleared
        // it and not that it was empty all along.
        rotulo->setText(QStringLiteral("antes"));
        e->setText(u(c.digitado));
        t->DescricaoParametro(e);
        EXPECT_EQ(rotulo->text(), u(c.descricao)) << c.digitado;
    }
}

TEST_F(ImprimeDocumentoTest, UnsafeFileNamesAndStatementsAreRefused)
{
    struct Caso {
        const char* nome;
        const char* sql;
    };
    // The first three cases vary the name and keep a plain query; the last two keep a plain name
    // and vary the statement. Each row thus tests one refusal.
    const Caso casos[] = {{"../fora", "SELECT 1 N FROM DUAL"},
                          {"a/b", "SELECT 1 N FROM DUAL"},
                          {"..", "SELECT 1 N FROM DUAL"},
                          {"bom", "SELECT 1 N FROM DUAL; DELETE FROM KALVO_VEN.ENTIDADE"},
                          {"bom", "DELETE FROM KALVO_VEN.ENTIDADE"}};
    // Incremented before use, so the models are 61 to 65 and their queries 610 to 650, clear of
    // the ids used by the fixture and the other tests.
    int id = 60;
    for (const Caso& c : casos) {
        ++id;
        modelo(id, "D", u(c.nome), officetest::docx({u("<<N>>")}));
        consulta(id * 10, id, "Q", u(c.sql));
        auto t = tela();
        escolhe(*t, QString::number(id));
        // A refused model gives the warning first and then still the closing message, so both have
        // to be queued, in this order.
        dialogs->expect(MsgType::Warning, u("Não foi possível acessar o modelo do Microsoft Word."));
        dialogs->expect(MsgType::Information, u(kConcluido));
        t->B_Visualiza->click();
        EXPECT_EQ(dialogs->pending(), 0u) << c.nome;
        EXPECT_TRUE(abertos.isEmpty()) << c.nome;
        // The name "../fora" would climb one level up from the folder of the models, so that is
        // where a stray file is looked for.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.path().parent_path().string()) + QStringLiteral("/fora"))) << c.nome;
    }
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.ENTIDADE"));
    q.open();
    // The fixture inserts three entities; the same three remaining proves that neither DELETE was
    // executed.
    EXPECT_EQ(q.field(0).asInteger(), 3);
}

} // namespace
