// The CT-e TX2 text of the demo CT-e: whole documents and a batch against their golden files, the
// field ids of the 4.00 text against the published CT-e schema, the batch header, the emission
// mode written before a build, and the pre-send checks.
#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe_SQL.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace {

using namespace U_eDoc_TX2CTe;

// Fixture of the CT-e tests. A test prepares rows with sql, builds through montar and then looks
// at both the returned lines and the stored columns. The hooks handed out by contexto work on the
// fixture's own forma and log, so a test changes the emission mode by assigning forma before the
// call and reads the messages from log after it.
class CTeTX2 : public kalvotest::CompanyTest {
protected:
    TContextoTX2CTe contexto()
    {
        // The hooks capture the fixture by pointer, so a context must not outlive its test. They
        // read forma when they are called, not when the context is made.
        TContextoTX2CTe c;
        // Colour and text go into one string, "colour|text", so one comparison covers both. The
        // text is put in last, which keeps a "%1" inside a message from being taken for a
        // placeholder.
        c.log = [this](const QString& t, TColor cor) { log << QStringLiteral("%1|%2").arg(cor).arg(t); };
        c.formaEmissao = [this] { return forma; };
        c.motivoContingencia = [] { return QStringLiteral("Falha de comunicação com a SEFAZ"); };
        return c;
    }
    TCTe montar(int id)
    {
        // Only the id is given; the lines and the access key are filled in by the build. The build
        // also writes ARQUIVO_TX2 of that CT-e, so calling this changes the database.
        TCTe te;
        te.id_cte = id;
        TTX2CTe(contexto()).montarTX2CTe(te);
        return te;
    }
    void sql(const QString& texto)
    {
        plat::db::Query q;
        q.sql.setText(texto);
        q.execSql();
    }
    QString valor(const QString& select)
    {
        plat::db::Query q;
        q.sql.setText(select);
        q.open();
        // The row is checked before its field is read. No row and a null column give the same
        // "<null>", so a test that expects it must know that the row exists.
        return q.isEmpty() || q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString();
    }
    static QString golden(const char* nome)
    {
        return QStringLiteral(KALVO_CTE_TX2_GOLDEN_DIR "/") + QLatin1String(nome) + QStringLiteral(".tx2");
    }
    // The text against its golden file, line by line (KALVO_UPDATE_GOLDEN writes the file).
    static void comparar(const char* nome, const QStringList& linhas)
    {
        // The last line is closed with CRLF as well, the same form in which the text is stored.
        // Lines a and b become "a\r\nb\r\n", which splits into three parts, the last one empty, on
        // both sides of the comparison.
        const QString texto = linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            // This handle lives only inside the block: leaving it closes the file and flushes the
            // text before the file is opened again below. An updating run therefore compares the
            // text with what it has just written.
            QFile f(golden(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto.toUtf8());
        }
        QFile f(golden(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QStringList obtido = texto.split(QStringLiteral("\r\n"));
        // Only the common length is walked, and the first different line ends the helper, so one
        // shifted line does not report all that follow. The size check after the loop catches a
        // text that merely stops early or runs on.
        for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
            ASSERT_EQ(obtido[i], esperado[i]) << nome << " line " << i + 1;
        EXPECT_EQ(obtido.size(), esperado.size()) << nome;
    }
    // Mode 1 is the starting point of each test, because googletest makes a new fixture object per
    // test.
    TFormaEmissao forma{1, QStringLiteral("Normal"), {}};
    QStringList log;
};

// ---------------------------------------------------------------- golden documents

struct Documento {
    const char* nome;   // tests/golden/cte_tx2/<nome>.tx2
    int id;
};
// googletest finds this by argument lookup and shows the document's name in its messages instead
// of the bytes of the struct.
void PrintTo(const Documento& d, std::ostream* os) { *os << d.nome; }

class DocumentoCTe : public CTeTX2, public ::testing::WithParamInterface<Documento> {};

TEST_P(DocumentoCTe, TextIsTheGoldenFileAndIsStored)
{
    const TCTe te = montar(GetParam().id);
    comparar(GetParam().nome, te.CTe);
    // The third line is "id_3=CTe" followed by the key, so cutting the 8 characters of the prefix
    // must leave exactly chave_acesso. value(2) gives an empty string for a shorter list instead
    // of reading past its end.
    EXPECT_EQ(te.chave_acesso, te.CTe.value(2).mid(QStringLiteral("id_3=CTe").size()));
    // The column must hold the lines joined with CRLF plus a closing CRLF, the form comparar
    // builds too.
    EXPECT_EQ(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.CTE WHERE ID_CTE = %1").arg(GetParam().id)),
              te.CTe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// The lambda turns nome into the test's name, so each nome must be unique and made of letters,
// digits and underscores; it is the golden file's name as well.
INSTANTIATE_TEST_SUITE_P(Demo, DocumentoCTe,
                         ::testing::Values(Documento{"rodoviario_200_veiculos_motoristas", 211},
                                           Documento{"rodoviario_400_obscont", 212}, Documento{"complemento_400", 213},
                                           Documento{"substituto_troca_tomador", 214}, Documento{"anulacao_400", 217}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CTeTX2, BatchOfTwoIn300HasItsHeaderBeforeTheDocuments)
{
    // montar takes no version, so the layout is set in the company's parameters before 215 and 216
    // are built.
    sql(QStringLiteral("UPDATE KALVO_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '3.00' WHERE CODIGO_EMPRESA = 1"));
    QStringList lote;
    const double numero = TTX2CTe::gerarNumeroLoteCTe(lote, QStringLiteral("3.00"));
    // The number comes as a double and is cast to an integer, so that a large one is not printed
    // with an exponent.
    EXPECT_EQ(lote, (QStringList{QStringLiteral("incluirenviCTe"), QStringLiteral("idLote=%1").arg(qint64(numero)),
                                 QStringLiteral("versao=3.00"), QStringLiteral("salvarenviCTe")}));
    // The golden holds the batch under number 1.
    lote[1] = QStringLiteral("idLote=1");
    // This line is not among the four that gerarNumeroLoteCTe writes. The test adds it because the
    // golden file has it between the header and the first document.
    lote << QStringLiteral("Formato=tx2");
    for (int id : {215, 216}) lote << montar(id).CTe;
    comparar("lote_300_dois", lote);
}

TEST_F(CTeTX2, A400CompanyGetsNoHeaderButABatchNumberIsTaken)
{
    QStringList lote;
    // The blanks around the version are part of the case: " 4.00 " must still count as 4.00 and
    // leave the list empty.
    const double primeiro = TTX2CTe::gerarNumeroLoteCTe(lote, QStringLiteral(" 4.00 "));
    EXPECT_TRUE(lote.isEmpty());
    // The 4.00 call used up a number although it wrote nothing, so the next call gets the
    // following one. This holds as long as nobody else takes a number between the two calls.
    EXPECT_EQ(TTX2CTe::gerarNumeroLoteCTe(lote, QStringLiteral("3.00")), primeiro + 1);
}

TEST_F(CTeTX2, MainBlockHasTheSameColumnsInEveryLayout)
{
    plat::db::Query q;
    q.sql.assign(U_eDoc_TX2CTe_SQL::sqlTagsCTe());
    // The hash parameter is bound once for all rounds, while id_cte changes in the loop. The query
    // is closed before each new value so that open runs it again.
    q.param(QStringLiteral("hashCSRT")).setAsString(QString());
    for (int id : {211, 215, 212}) {
        q.close();
        q.param(QStringLiteral("id_cte")).setAsFloat(id);
        q.open();
        ASSERT_EQ(q.recordCount(), 1) << id;
        // The count and the last column pin the shape of the query for all three documents.
        // Whoever adds or drops a column must change this number and keep ID_CTE at the end.
        EXPECT_EQ(q.fieldCount(), 221) << id;
        EXPECT_EQ(q.field(q.fieldCount() - 1).fieldName().toUpper(), QStringLiteral("ID_CTE"));
    }
}

// Every field id of the 4.00 texts names an element of the published CT-e layout.
TEST_F(CTeTX2, FieldIdsOf400NameElementsOfThePublishedSchema)
{
    // KALVO_SCHEMAS_DIR wins over the path derived from KALVO_SOURCE_DIR. A missing directory
    // skips the test, but a directory without one of the two files fails it.
    QString base = qEnvironmentVariable("KALVO_SCHEMAS_DIR");
    if (base.isEmpty()) base = qEnvironmentVariable("KALVO_SOURCE_DIR") + QStringLiteral("/../shared/schemas");
    const QDir dir(base + QStringLiteral("/cte-4.00"));
    if (!dir.exists()) GTEST_SKIP() << "no CT-e schemas at " << dir.path().toStdString();
    QSet<QString> nomes;
    // The pattern takes a name only where it is the first attribute of the element or attribute
    // tag. Names are kept in lower case, so the later lookup ignores case.
    const QRegularExpression nome(QStringLiteral("<xs:(?:element|attribute) name=\"([A-Za-z0-9]+)\""));
    for (const QString& arquivo : {QStringLiteral("cteTiposBasico_v4.00.xsd"), QStringLiteral("cteModalRodoviario_v4.00.xsd")}) {
        QFile f(dir.filePath(arquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        for (const auto& m : nome.globalMatch(QString::fromUtf8(f.readAll()))) nomes.insert(m.captured(1).toLower());
    }
    // Too few names mean that the pattern no longer fits the files; stopping here gives one clear
    // failure instead of one for each line.
    ASSERT_GT(nomes.size(), 100);
    for (int id : {212, 213, 214, 217}) {
        for (const QString& linha : montar(id).CTe) {
            const qsizetype igual = linha.indexOf(u'=');
            // Lines without "=" open or close a group, like "incluirveic", and carry no field id.
            // The e-mail line is no CT-e field either.
            if (igual < 0 || linha.startsWith(QLatin1String("emaildestinatario="))) continue;
            const QString campo = linha.left(igual);
            // The number after the last underscore is dropped: "placa_334" is looked up as
            // "placa".
            const QString elemento = campo.left(campo.lastIndexOf(u'_'));
            // versao and Id are attributes of infCte.
            if (campo == u"versao_2" || campo == u"id_3") continue;
            EXPECT_TRUE(nomes.contains(elemento.toLower())) << id << ": " << campo.toStdString();
        }
    }
}

// ---------------------------------------------------------------- emission mode

TEST_F(CTeTX2, EmissionModeFsdaWritesItsDateAndReasonAndNormalClearsThem)
{
    TCTe te;
    te.id_cte = 211;
    // The mode must be set before the call, since the hook reads it while the row is being
    // written.
    forma = {5, QStringLiteral("FS-DA"), {}};
    TTX2CTe(contexto()).setarFormaEmissaoCTe(te);
    EXPECT_EQ(te.descricaoFormaEmissao, QStringLiteral("FS-DA"));
    // The contingency date changes with each run, so NVL2 reduces it to whether there is one.
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO || '|' || CONTINGENCIA_JUSTIFICATIVA || '|' || "
                                   "NVL2(CONTINGENCIA_DATA, 'data', 'sem') FROM KALVO_FIS.CTE WHERE ID_CTE = 211")),
              QStringLiteral("5|Falha de comunicação com a SEFAZ|data"));
    // The reason given by the hook must also arrive in the text built afterwards, not just in the
    // column.
    EXPECT_TRUE(montar(211).CTe.contains(QStringLiteral("xJust_603=Falha de comunicação com a SEFAZ")));
    forma = {1, QStringLiteral("Normal"), {}};
    TTX2CTe(contexto()).setarFormaEmissaoCTe(te);
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO || '|' || NVL(CONTINGENCIA_JUSTIFICATIVA, '-') || '|' || "
                                   "NVL2(CONTINGENCIA_DATA, 'data', 'sem') FROM KALVO_FIS.CTE WHERE ID_CTE = 211")),
              QStringLiteral("1|-|sem"));
}

TEST_F(CTeTX2, MissingKeyRaisesAndStoresNothing)
{
    sql(QStringLiteral("UPDATE KALVO_FIS.CTE SET CHAVE_ACESSO = NULL WHERE ID_CTE = 212"));
    try {
        montar(212);
        // ADD_FAILURE does not throw, so a build that wrongly succeeds is reported here and does
        // not end in the catch below.
        ADD_FAILURE() << "built without a key";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.CTE WHERE ID_CTE = 212")), QStringLiteral("<null>"));
}

TEST_F(CTeTX2, AFifthVehicleIsNeverWrittenAndABlankAddressIsLoggedInRed)
{
    // Together with the demo's 2111 and 2112 this makes five vehicles. Both placeholders take the
    // same i: for 5 the row is 2115 with plate QXX0005, the one that must be missing from the
    // text.
    for (int i = 3; i <= 5; ++i)
        sql(QStringLiteral("INSERT INTO KALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, TIPO_PROPRIEDADE_VEICULO, TIPO_RODADO, UF) "
                           "VALUES (211%1, 211, 'QXX000%1', 'P', '01', 'MS')").arg(i));
    sql(QStringLiteral("UPDATE KALVO_FIS.CTE SET TOMADOR_PAPEL = 3 WHERE ID_CTE = 211"));
    // The recipient's only invoicing address is blank.
    sql(QStringLiteral("DELETE FROM KALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 1002 AND TIPO_MAIL = 'FA'"));
    // The address is one blank and not '', because Oracle stores an empty string as null and the
    // case would then be a different one.
    sql(QStringLiteral("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (5299, 1002, 'FA', ' ')"));
    const QStringList linhas = montar(211).CTe;
    EXPECT_EQ(linhas.count(QStringLiteral("incluirveic")), 4);
    EXPECT_FALSE(linhas.contains(QStringLiteral("placa_334=QXX0005")));
    // The line is still written, with nothing after "=", and stays the last of the text.
    EXPECT_EQ(linhas.last(), QStringLiteral("emaildestinatario="));
    const QString r = QString::number(U_ClienteManager::clRed) + u'|';
    EXPECT_EQ(log, (QStringList{r + QStringLiteral("Email não enviado ao Destinatario"),
                                r + QStringLiteral("Informe o email do tipo Faturamento no cadastro de Entidade - Aba \"Email\""),
                                r + QStringLiteral("Destinatario: 1002 - Rede Paulista de Açougues S.A.")}));
}

// ---------------------------------------------------------------- checks

TEST(CTeUF, OnlyWholeCodesOfTheListAreValid)
{
    EXPECT_TRUE(ufValida(QStringLiteral("SP")));
    EXPECT_TRUE(ufValida(QStringLiteral("ro")));
    // An empty code passes, which is why the case PlateUfEmpty below expects no finding.
    EXPECT_TRUE(ufValida(QString()));
    EXPECT_FALSE(ufValida(QStringLiteral("PM")));   // inside "SPMG", at an even place
    EXPECT_FALSE(ufValida(QStringLiteral("EX")));
}

struct Verificacao {
    const char* nome;
    const char* preparo;   // statements separated by ";\n"
    bool passa;
    const char* linhas;    // the log lines, "#" between them, each "B:" black or "R:" red and its text
};
void PrintTo(const Verificacao& v, std::ostream* os) { *os << v.nome; }

class VerificacaoCTe : public CTeTX2, public ::testing::WithParamInterface<Verificacao> {};

TEST_P(VerificacaoCTe, LogsEachFindingAfterOneEmptyRedLine)
{
    // Skipping empty parts matters for a case without preparation: "" would otherwise give one
    // empty statement to run.
    for (const QString& s : QString::fromUtf8(GetParam().preparo).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) sql(s);
    // 811 is the number shown in the messages, 211 the id of the row that is checked.
    EXPECT_EQ(TTX2CTe(contexto()).validarTagsCTe(QStringLiteral("811"), 211), GetParam().passa);
    // No expected message may contain "#". "R:#R:text" stands for the empty red line followed by
    // one finding, and "" for an empty log.
    const QStringList esperado = QString::fromUtf8(GetParam().linhas).split(u'#', Qt::SkipEmptyParts);
    QStringList obtido;
    // Rewrites "colour|text" as "R:text" or "B:text". Only the first "|" separates; section from 1
    // on keeps any others that belong to the message.
    for (const QString& l : log) obtido << l.section(u'|', 0, 0).replace(QString::number(U_ClienteManager::clRed), QStringLiteral("R"))
                                                .replace(QString::number(U_ClienteManager::clBlack), QStringLiteral("B")) +
                                               u':' + l.section(u'|', 1);
    EXPECT_EQ(obtido, esperado);
}

// Several cases stand on both sides of a limit: a capacity of 999999 has six characters and
// passes, 1000000 has seven and fails. For CST 20 a reduction of 0 counts as not filled in. Two
// findings still share a single empty red line at the top. The missing vehicle is different: it
// logs one black line without the empty one, and the check returns true.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoCTe,
    ::testing::Values(
        Verificacao{"AllGood", "", true, ""},
        Verificacao{"PlateUfSP", "UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'SP' WHERE ID_CTE_VEICULO = 2111", true, ""},
        Verificacao{"PlateUfPM", "UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'PM' WHERE ID_CTE_VEICULO = 2111", false,
                    "R:#R:ERRO TAG CTe 811.O campo UF Placa do Veículo QAA1B23 está incorreto."},
        Verificacao{"OwnerUfEX", "UPDATE KALVO_FIS.CTE_VEICULO SET PROPRIETARIO_UF = 'EX' WHERE ID_CTE_VEICULO = 2112", false,
                    "R:#R:ERRO TAG CTe 811.O campo UF do Proprietário do Veículo QAB1C23 está incorreto."},
        Verificacao{"PlateUfEmpty", "UPDATE KALVO_FIS.CTE_VEICULO SET UF = NULL WHERE ID_CTE_VEICULO = 2111", true, ""},
        Verificacao{"CapacityOfSevenCharacters", "UPDATE KALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1000000 WHERE ID_CTE_VEICULO = 2112", false,
                    "R:#R:ERRO TAG CTe 811.O campo Capacidade (KG) do Veículo QAB1C23 ultrapassou 6 caracteres."},
        Verificacao{"CapacityOfSixCharacters", "UPDATE KALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 999999 WHERE ID_CTE_VEICULO = 2112", true, ""},
        Verificacao{"Cst20ReductionZero",
                    "UPDATE KALVO_FIS.CTE SET ICMS_CST = '20', ICMS_ALIQUOTA_REDUCAO = 0, ICMS_VALOR = NULL WHERE ID_CTE = 211", false,
                    "R:#R:ERRO TAG CTe 811.O campo Alíquota Redução ICMS deverá ser preenchido."
                    "#R:ERRO TAG CTe 811.O campo Valor Imposto ICMS deverá ser preenchido."},
        Verificacao{"Cst00WithoutBase", "UPDATE KALVO_FIS.CTE SET ICMS_BASE_CALCULO = NULL, ICMS_ALIQUOTA = NULL WHERE ID_CTE = 211", false,
                    "R:#R:ERRO TAG CTe 811.O campo Base de Cálculo ICMS deverá ser preenchido."
                    "#R:ERRO TAG CTe 811.O campo Alíquota ICMS deverá ser preenchido."},
        Verificacao{"Cst60WithoutRate", "UPDATE KALVO_FIS.CTE SET ICMS_CST = '60', ICMS_ALIQUOTA = NULL WHERE ID_CTE = 211", false,
                    "R:#R:ERRO TAG CTe 811.O campo Alíquota ICMS deverá ser preenchido."},
        Verificacao{"SimplesNacionalSkipsIcms",
                    "UPDATE KALVO_FIS.CTE SET ICMS_SIMPLES_NACIONAL = 1, ICMS_BASE_CALCULO = NULL WHERE ID_CTE = 211", true, ""},
        Verificacao{"NoVehicleIsABlackLineAndStillPasses", "DELETE FROM KALVO_FIS.CTE_VEICULO WHERE ID_CTE = 211", true,
                    "B:ERRO CTE: 811. É necessário informar um veículo."}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
