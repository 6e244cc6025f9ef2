// The NF-e TX2 text of the demo invoices: whole documents against their golden files, the checks
// that stop a build, and the rules that decide which lines a document gets.
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QStringList>
#include <functional>
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace erpdb {
// Test controls of the carrier rule, declared by hand, so their signatures must be kept in step
// with the definitions. Their state lasts beyond a single call: callers should compare the counter
// as a difference and switch a forced failure off again.
long long carrierRuleCalls();
double lastCarrierRuleInvoice();
void failCarrierRule(bool fail);
}

namespace {

using namespace U_eDoc_TX2NFe;

// What the build reported through its hooks: the messages as "colour|text", and the ids of the
// invoices it asked to set back to typing.
struct Registro {
    QStringList log;
    QList<double> digitacao;
};

class NFeTX2 : public kalvotest::CompanyTest {
protected:
    // Runs anew for each test. The code directory is pointed at a name under the temporary path
    // that is not meant to exist, so that a CSRT code kept on the machine cannot change a result.
    // The script then loads the invoices that the tests refer to by id.
    NFeTX2()
    {
        qputenv("KALVO_CSRT_DIR", QByteArray(QDir::tempPath().toUtf8() + "/kalvo-csrt-none"));
        QFile f(QStringLiteral(KALVO_NFE_TX2_DATA));
        if (f.open(QIODevice::ReadOnly)) conn().executeScript(f.readAll().toStdString());
    }

    // The hooks write into reg of the fixture, so the context must be used within the test that
    // made it. Default options stand for the manager screen; the tests of the component back-end
    // pass their own.
    TContextoTX2NFe contexto(TOpcoesTX2NFe opcoes = {})
    {
        TContextoTX2NFe c;
        // The environment's name is quoted in the message about the payment codes, so changing it
        // changes an expected text.
        c.ambiente = QStringLiteral("Produção");
        c.log = [this](const QString& t, TColor cor) { reg.log << QStringLiteral("%1|%2").arg(cor).arg(t); };
        c.setarNFeDigitacao = [this](double id) { reg.digitacao << id; };
        c.opcoes = opcoes;
        return c;
    }
    // Besides returning the lines, the build stores them in ARQUIVO_TX2. An error leaves through
    // an exception, so there is no half-filled result to look at.
    TNFe montar(int id, TOpcoesTX2NFe opcoes = {})
    {
        TNFe nfe;
        nfe.id_nota = id;
        TTX2NFe(contexto(opcoes)).montarTX2NFe(nfe);
        return nfe;
    }
    // Turns the outcome of a build into one string: empty for success, "<silent>" for a silent
    // abort, otherwise the message. That lets a table of cases describe all three with a single
    // field.
    QString erroDe(int id)
    {
        try {
            // The silent abort has its own handler, placed first, so that it yields the marker and
            // never reaches the general one below.
            montar(id);
        } catch (const plat::SilentAbort&) {
            return QStringLiteral("<silent>");
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    void sql(const QString& texto)
    {
        plat::db::Query q;
        q.sql.setText(texto);
        q.execSql();
    }
    // The invoice row must exist, as the field is read without checking for a row. A column with
    // no text comes out empty, which is what the tests of stopped builds look for.
    QString tx2Gravado(int id)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
        q.param(QStringLiteral("id")).setAsFloat(id);
        q.open();
        return q.field(0).asString();
    }
    Registro reg;
};

// ---------------------------------------------------------------- golden documents

struct DocumentoNfe {
    const char* nome;   // tests/golden/nfe_tx2/<nome>.tx2
    int id;
};
// Lets googletest print the document's name when a case fails.
void PrintTo(const DocumentoNfe& d, std::ostream* os) { *os << d.nome; }

class DocumentoTX2 : public NFeTX2, public ::testing::WithParamInterface<DocumentoNfe> {};

TEST_P(DocumentoTX2, TextIsTheGoldenFileLineByLine)
{
    const TNFe nfe = montar(GetParam().id);
    const QString arquivo = QStringLiteral(KALVO_NFE_TX2_GOLDEN_DIR "/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
    // Built once and used twice: for the golden file and for the comparison with the stored
    // column, both of which end with CRLF.
    const QString texto = nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        // The inner handle is closed at the end of the block, so the text is on disk before the
        // same path is opened for reading.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList obtido = texto.split(QStringLiteral("\r\n"));
    // Walks only the length both have in common and stops at the first difference; the size check
    // after it reports missing or extra lines at the end.
    for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
        ASSERT_EQ(obtido[i], esperado[i]) << GetParam().nome << " line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
    // The third line is "ID_A03=NFe" plus the key; without those 10 characters it must equal
    // chave_acesso.
    EXPECT_EQ(nfe.chave_acesso, nfe.NFe[2].mid(QStringLiteral("ID_A03=NFe").size()));
    EXPECT_EQ(tx2Gravado(GetParam().id), texto) << "the stored text is the one built";
}

// Each name is both a golden file and a test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Demo, DocumentoTX2,
                         ::testing::Values(DocumentoNfe{"saida_v4_cartao", 4601}, DocumentoNfe{"empresa_v3", 4602},
                                           DocumentoNfe{"devolucao_referencias", 4603}, DocumentoNfe{"exportacao_indireta", 4604},
                                           DocumentoNfe{"entrada_di", 4605}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- checks that stop a build

struct VerificacaoNfe {
    const char* nome;
    int id;
    const char* preparo;   // SQL run first (statements separated by ";\n")
    const char* erro;      // the message raised, "<silent>" for a silent abort, "" for none
};
void PrintTo(const VerificacaoNfe& v, std::ostream* os) { *os << v.nome; }

class VerificacaoTX2 : public NFeTX2, public ::testing::WithParamInterface<VerificacaoNfe> {};

TEST_P(VerificacaoTX2, StopsWithItsMessageAndStoresNothing)
{
    // Empty parts are skipped, so a case with no preparation runs no statement at all.
    for (const QString& s : QString::fromUtf8(GetParam().preparo).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) sql(s);
    const QString esperado = QString::fromUtf8(GetParam().erro);
    // A case that should pass has "" here, which equals the empty string erroDe returns on
    // success.
    EXPECT_EQ(erroDe(GetParam().id), esperado);
    // Checked only for the cases that stop; a successful build is supposed to store its text.
    if (!esperado.isEmpty()) EXPECT_TRUE(tx2Gravado(GetParam().id).isEmpty()) << "nothing half-built is stored";
}

// The series limits are tried at both ends for a natural person: 919 and 970 are refused, 920 and
// 969 pass, while a company may use 919. A missing header row and missing company parameters end
// in the same message as a missing key. The entry category that does not update stock is refused
// until it has a reversal movement type. The last case relies on the fixture's empty code
// directory.
INSTANTIATE_TEST_SUITE_P(
    Casos, VerificacaoTX2,
    ::testing::Values(
        VerificacaoNfe{"NoHeaderRow", 4601, "UPDATE KALVO_NFE.NOTA_FISCAL SET VISUALIZAR = 0 WHERE ID_NOTA_FISCAL = 4601",
                    "Atenção! A Chave de acesso não foi gerada corretamente!"},
        VerificacaoNfe{"NoCompanyParameters", 4602, "DELETE FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 2",
                    "Atenção! A Chave de acesso não foi gerada corretamente!"},
        VerificacaoNfe{"NoAccessKey", 4601, "UPDATE KALVO_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 4601",
                    "Atenção! A Chave de acesso não foi gerada corretamente!"},
        VerificacaoNfe{"NaturalPersonSeries919", 4606, "UPDATE KALVO_NFE.NOTA_FISCAL SET SERIE = '919' WHERE ID_NOTA_FISCAL = 4606",
                    "Atenção! Série 919 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
        VerificacaoNfe{"NaturalPersonSeries920", 4606, "", ""},
        VerificacaoNfe{"NaturalPersonSeries969", 4606, "UPDATE KALVO_NFE.NOTA_FISCAL SET SERIE = '969' WHERE ID_NOTA_FISCAL = 4606", ""},
        VerificacaoNfe{"NaturalPersonSeries970", 4606, "UPDATE KALVO_NFE.NOTA_FISCAL SET SERIE = '970' WHERE ID_NOTA_FISCAL = 4606",
                    "Atenção! Série 970 não permitida para emitente Pessoa Física. Para este tipo de emitente utilize série entre 920 e 969"},
        VerificacaoNfe{"CompanySeries919", 4601, "UPDATE KALVO_NFE.NOTA_FISCAL SET SERIE = '919' WHERE ID_NOTA_FISCAL = 4601", ""},
        VerificacaoNfe{"EntryCategoryWithoutReversal", 4605,
                    "INSERT INTO KALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATUALIZA_ESTOQUE_ENTRADA) "
                    "VALUES (4605, 'IMPORTAÇÃO SEM ESTOQUE', 'N');\n"
                    "UPDATE KALVO_NFE.NOTA_FISCAL SET CATEGORIA = 4605 WHERE ID_NOTA_FISCAL = 4605",
                    "Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de Estorno(Saída) na Categoria da "
                    "Nota!\rCategoria de Entrada: 4605-IMPORTAÇÃO SEM ESTOQUE"},
        VerificacaoNfe{"EntryCategoryWithReversal", 4605,
                    "INSERT INTO KALVO_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATUALIZA_ESTOQUE_ENTRADA, "
                    "TIPO_MOVIMENTACAO_CANCELAMENTO) VALUES (4605, 'IMPORTAÇÃO SEM ESTOQUE', 'N', 12);\n"
                    "UPDATE KALVO_NFE.NOTA_FISCAL SET CATEGORIA = 4605 WHERE ID_NOTA_FISCAL = 4605",
                    ""},
        VerificacaoNfe{"CsrtOnWithoutCode", 4601, "UPDATE KALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 7 WHERE CODIGO_EMPRESA = 1",
                    "Atenção! O código CSRT do responsável técnico (id 7) não está configurado nesta estação. Verifique."}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NFeTX2, EntryCategoryCheckIsLogged)
{
    montar(4605);
    // The whole log is compared, so an entry invoice that passes its check must write these two
    // lines and no others.
    EXPECT_EQ(reg.log, (QStringList{QStringLiteral("0|Validando Categoria da Nota de Entrada"),
                                    QStringLiteral("0|Categoria da Nota de Entrada Validada!!")}));
}

TEST_F(NFeTX2, PaymentCode17BeforeItsDateLogsRedSetsTypingAndAbortsSilently)
{
    // Puts the card payment on code 17, one of the four that the note's start date controls.
    sql(QStringLiteral("UPDATE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET FORMA_PGTO_SEFAZ = '17' WHERE ID_HISTORICO_TRANSACAO_CARTAO = 4601"));
    // The date lies so far ahead that the note counts as not yet in force on any day the test is
    // likely to run. It also comes back in the message, in the same day-first format.
    sql(QStringLiteral("UPDATE KALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/02/2099 08:00:00', 'DD/MM/YYYY HH24:MI:SS') "
                       "WHERE NOTA_TECNICA = '2020.006' AND VERSAO = 1"));
    EXPECT_EQ(erroDe(4601), QStringLiteral("<silent>"));
    // Only the last entry is compared, as other lines may precede it. The red message is the
    // explanation the user gets, since the abort itself carries none.
    EXPECT_EQ(reg.log.last(), QStringLiteral("%1|Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia "
                                             "01/02/2099 08:00:00 para o ambiente de Produção.").arg(U_ClienteManager::clRed));
    // The list must hold the invoice exactly once: the hook is called before the abort, and not
    // repeated.
    EXPECT_EQ(reg.digitacao, QList<double>{4601});
    EXPECT_TRUE(tx2Gravado(4601).isEmpty());
}

TEST_F(NFeTX2, CsrtHashOfTheKnownCodeAndKeyFromTheEnvironmentOrAnOwnerOnlyFile)
{
    sql(QStringLiteral("UPDATE KALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 7 WHERE CODIGO_EMPRESA = 1"));
    const QString codigo = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    const QString hash = QStringLiteral("0C0wvNezmuHPSi5NPFbaDzHwuE8=");
    // The function is first checked alone, with a fixed code, key and result. The builds of 4601
    // below must give the same hash, which ties the text to this known value.
    EXPECT_EQ(hashCSRT(codigo, QStringLiteral("50260347318625000160550010000046011460100010")), hash);
    EXPECT_EQ(hash.size(), 28);

    // First source of the code: a variable whose name ends with the id set in the parameters
    // above.
    qputenv("KALVO_CSRT_7", codigo.toUtf8());
    TNFe nfe = montar(4601);
    // Removed at once, so that the second half of the test can get the code only from the file.
    qunsetenv("KALVO_CSRT_7");
    // The id is padded to two digits in this text: 7 is written as 07.
    EXPECT_TRUE(nfe.NFe.contains(QStringLiteral("idCSRT_ZD08=07")));
    EXPECT_TRUE(nfe.NFe.contains(QStringLiteral("hashCSRT_ZD09=") + hash));
    // Only the hash may leave the station. Both the returned lines and the stored text are
    // searched for the plain code.
    EXPECT_FALSE(nfe.NFe.join(u'\n').contains(codigo)) << "the code itself never reaches the text";
    EXPECT_FALSE(tx2Gravado(4601).contains(codigo));

    // Second source: a directory with one file per id, named after the id. The temporary directory
    // and its content vanish when the test ends, and the next fixture sets the variable anew.
    QTemporaryDir pasta;
    qputenv("KALVO_CSRT_DIR", pasta.path().toUtf8());
    QFile f(pasta.filePath(QStringLiteral("7")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The line feed is there on purpose: the comparison below expects the code without it, so the
    // reader must trim it or the hash would differ.
    f.write(codigo.toUtf8() + "\n");
    // Closing flushes the content, which codigoCSRT reads through a handle of its own.
    f.close();
    // Read and write for the owner alone is the state in which the file is accepted. Adding read
    // permission for others, as done below, makes codigoCSRT return an empty string.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(codigoCSRT(QStringLiteral("7")), codigo);
    EXPECT_TRUE(montar(4601).NFe.contains(QStringLiteral("hashCSRT_ZD09=") + hash));
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_EQ(codigoCSRT(QStringLiteral("7")), QString()) << "a code others may read is not used";
    // A refused file ends like a missing code: the build stops with the message and does not go on
    // without the hash.
    EXPECT_EQ(erroDe(4601), QStringLiteral("Atenção! O código CSRT do responsável técnico (id 7) não está configurado nesta estação. Verifique."));
}

// ---------------------------------------------------------------- rules of the lines

struct Regra {
    const char* nome;
    int id;
    const char* preparo;
    QStringList presentes;   // consecutive lines the text holds, in this order
    QStringList ausentes;    // lines (or "name=" prefixes) the text does not hold
};
// Shows the rule's name in googletest's messages.
void PrintTo(const Regra& r, std::ostream* os) { *os << r.nome; }

class RegraTX2 : public NFeTX2, public ::testing::WithParamInterface<Regra> {};

TEST_P(RegraTX2, WritesTheLinesOfTheRule)
{
    for (const QString& s : QString::fromUtf8(GetParam().preparo).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) sql(s);
    // The lines are taken from the returned list, so a build that throws fails the case before any
    // rule is looked at.
    const QStringList linhas = montar(GetParam().id).NFe;
    const QStringList& p = GetParam().presentes;
    if (!p.isEmpty()) {
        // Only the first occurrence of the first line is examined. A case must therefore begin
        // with a line whose first appearance is the place it means, since a later match is not
        // tried.
        const int i = linhas.indexOf(p.first());
        ASSERT_GE(i, 0) << p.first().toStdString() << "\n" << linhas.join(u'\n').toStdString();
        // mid compares a run of lines, so an extra line between two expected ones fails the case
        // as much as a missing one does.
        EXPECT_EQ(linhas.mid(i, p.size()), p) << linhas.join(u'\n').toStdString();
    }
    // Compared as prefixes: "CNPJ_YB02=" rules out the field with any value, while "orig_N11=4"
    // rules out that value only.
    for (const QString& a : GetParam().ausentes)
        for (const QString& l : linhas) EXPECT_FALSE(l.startsWith(a)) << a.toStdString();
}

// The deferral case writes stored columns that fit together: 33.3333% of 58.50 is 19.50, which
// leaves 39.00 of tax. The item total shows the difference between a discount of 0, which
// recomputes it to 205.70, and a null one, which keeps 206.00. Brands are matched without regard
// to case and outer blanks, so ' alelo ' gives 10, and an unlisted one gives 99. Without recipient
// addresses the carrier's move up to the recipient line and no copy line is written.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegraTX2,
    ::testing::Values(
        Regra{"IntermediaryIndicator1WritesTheIntermediaryCnpj", 4601, "",
              {"INCLUIRPARTE=YA", "TPAG_YA02=03", "VPAG_YA03=5361.50", "TPINTEGRA_YA04A=1", "CNPJ_YA05=08123456000177", "TBAND_YA06=02"}, {}},
        Regra{"IntermediaryIndicator0WritesTheAcquirerCnpj", 4601,
              "UPDATE KALVO_NFE.NOTA_FISCAL SET UTILIZA_INTERMEDIADOR = 0 WHERE ID_NOTA_FISCAL = 4601",
              {"TPINTEGRA_YA04A=1", "CNPJ_YA05=01425787000104"}, {"INCLUIRPARTE=YB", "CNPJ_YB02="}},
        Regra{"RecipientAndCarrierEmails", 4601, "",
              {"EmailDestinatario=nfe@pantanal.com.br,fiscal@pantanal.com.br",
               "EmailCCo=faturamento@friosul.com.br,fiscal@friosul.com.br,cte@boiadeiro.com.br",
               QString::fromUtf8("Assunto=NOTA FISCAL ELETRÔNICA : 4601"), QString::fromUtf8("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica "),
               "AnexaPDF=1", "SALVAR"}, {}},
        Regra{"CarrierEmailsOnlyGoToTheRecipientLine", 4601, "DELETE FROM KALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 1001",
              {"EmailDestinatario=faturamento@friosul.com.br,fiscal@friosul.com.br,cte@boiadeiro.com.br",
               QString::fromUtf8("Assunto=NOTA FISCAL ELETRÔNICA : 4601")}, {"EmailCCo="}},
        Regra{"NoAddressNoEmailLine", 4601, "DELETE FROM KALVO_VEN.ENTIDADE_EMAIL", {}, {"EmailDestinatario=", "Assunto=", "AnexaPDF="}},
        Regra{"NoInstallmentAboveZeroNoBilling", 4601, "UPDATE KALVO_FIN.TITULO_RECEBER SET VALOR = 0 WHERE ID_NOTA_FISCAL = 4601",
              {}, {"INCLUIRCOBRANCA", "nFat_Y03=", "nDup_Y08="}},
        Regra{"BrandAlelo10", 4601, "UPDATE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET BANDEIRA = ' alelo ' WHERE ID_HISTORICO_TRANSACAO_CARTAO = 4601",
              {"TBAND_YA06=10", "CAUT_YA07=784512"}, {}},
        Regra{"UnknownBrand99", 4601, "UPDATE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET BANDEIRA = 'BANCO X' WHERE ID_HISTORICO_TRANSACAO_CARTAO = 4601",
              {"TBAND_YA06=99"}, {}},
        Regra{"FuelOriginAfterTheImportDeclaration", 4601,
              "INSERT INTO KALVO_NFE.ITEM_NOTA_DI (ID_ITEM_NOTA_DI, ID_ITEM_NOTA, NUMERO_DI, DATA_DI, TIPO_INTERMEDIO) "
              "VALUES (4699, 460103, '2609999999', TO_DATE('01/03/2026', 'DD/MM/YYYY'), 1)",
              {"INCLUIRPARTE=DI", "nDI_I19=2609999999", "dDI_I20=2026-03-01", "tpIntermedio_I23c=1", "SALVARPARTE=DI",
               "INCLUIRPARTE=LA18", "indImport_LA19=0", "cUFOrig_LA20=35", "pOrig_LA21=70.0000", "SALVARPARTE=LA18",
               "INCLUIRPARTE=LA18", "indImport_LA19=1", "cUFOrig_LA20=41", "pOrig_LA21=30.0000", "SALVARPARTE=LA18", "SALVARITEM"}, {}},
        Regra{"AdditionsWithoutDeclarationWriteNothing", 4605, "DELETE FROM KALVO_NFE.ITEM_NOTA_DI", {}, {"INCLUIRPARTE=ADI", "nAdicao_I26="}},
        Regra{"Cst51DeferralWritesItsOwnValues", 4601,
              "UPDATE KALVO_NFE.ITEM_NOTA SET TAG_ICMS = '051', CST_ICMS = '051', ICMS_DIFERIDO = 33.3333, VALOR_ICMS_OPERACAO = 58.50, "
              "PDIF_N16B = 33.3333, VALOR_ICMS_DIFERIDO = 19.50, VALOR_ICMS = 39.00 WHERE ID_ITEM_NOTA = 460102",
              {"VICMSOP_N16A=58.50", "PDIF_N16B=33.3333", "VICMSDIF_N16C=19.50"}, {}},
        Regra{"OwnInvoiceRecomputesTheItemTotalWithADiscountOf0", 4601, "",
              {"vProd_I11=205.70", "cEANTrib_I12=SEM GTIN"}, {}},
        Regra{"WithoutADiscountTheItemTotalStays", 4601, "UPDATE KALVO_NFE.ITEM_NOTA SET VALOR_DESCONTO = NULL WHERE ID_ITEM_NOTA = 460103",
              {"vProd_I11=206.00"}, {"vProd_I11=205.70"}},
        Regra{"SimplesNacionalWritesCsosnAndOrigin0", 4606, "",
              {"CSOSN_N12a=400"}, {"CST_N12=", "orig_N11=4"}},
        Regra{"SimplesNacionalOriginIs0", 4606, "", {"orig_N11=0"}, {}},
        Regra{"DrawbackWithoutDetailRow", 4601,
              "INSERT INTO KALVO_MAT.ITEM_NOTA_EXPORTACAO (ID_ITEM_NOTA_EXPORTACAO, ID_ITEM_NOTA, NUMERO_DRAWBACK) VALUES (4699, 460101, '20260012345')",
              {"INCLUIRPARTE=detExport", "nDraw_I51=20260012345", "SALVARPARTE=detExport"}, {"INCLUIRPARTE=ExportInd"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- the component back-end's options

TEST_F(NFeTX2, ComponentOptionsWriteEachReferenceOnceAndThePresumedCreditByTheBooks)
{
    // The returned note's key also stands among the outgoing note's documents.
    sql(QStringLiteral("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, ID_NOTA_FISCAL) VALUES (4603, 1, 4603, 4603)"));
    // The key is copied from the row of the returned note, so the two sources are sure to hold the
    // same one.
    sql(QStringLiteral("INSERT INTO KALVO_MAT.NOTA_SAIDA_DOCUMENTOS (ID_NOTA_SAIDA_DOCUMENTOS, SEQUENCIAL_NOTA_SAIDA, CHAVE_ACESSO) "
                       "SELECT 4603, 4603, CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL_DEVOLUCAO WHERE ID_NOTA_FISCAL_DEVOLUCAO = 4601"));
    // Counts the lines with a reference key by substring, whatever the key is.
    auto chaves = [](const QStringList& l) { return l.filter(QStringLiteral("refNFe_BA02=")).size(); };
    EXPECT_EQ(chaves(montar(4603).NFe), 2) << "the manager screen writes what each query gives";
    // All three options are switched on together, as the component back-end has them.
    TOpcoesTX2NFe componentes{true, true, true};
    EXPECT_EQ(chaves(montar(4603, componentes).NFe), 1);

    sql(QStringLiteral("UPDATE KALVO_NFE.ITEM_NOTA SET CODIGO_CREDITO_PRESUMIDO = 'MS000001', PERC_CREDITO_PRESUMIDO = 3, "
                       "VALOR_CREDITO_PRESUMIDO = 140.04 WHERE ID_ITEM_NOTA = 460101"));
    // The five lines must be consecutive. The rate of 3 is written with four decimals, the value
    // with two.
    const QStringList grupo{"INCLUIRPARTE=I05G", "cCredPresumido_I05h=MS000001", "pCredPresumido_I05i=3.0000",
                            "vCredPresumido_I05j=140.04", "SALVARPARTE=I05G"};
    QStringList l = montar(4601).NFe;
    EXPECT_EQ(l.mid(l.indexOf(grupo.first()), grupo.size()), grupo);
    // At this point the presumed credit is on the item but not switched on in the books. With the
    // component options the item alone is not enough, whereas the manager screen above wrote the
    // group without asking.
    EXPECT_FALSE(montar(4601, componentes).NFe.contains(grupo.first())) << "the books do not ask for the group";
    // The flag is the only thing changed between the two builds, so it alone accounts for the
    // group appearing.
    sql(QStringLiteral("INSERT INTO KALVO_FIS.PARAMETRO_LIVROS (CODIGO_EMPRESA, ENVIA_GRUPO_CRED_PRESUMIDO_XML) VALUES (1, 1)"));
    EXPECT_TRUE(montar(4601, componentes).NFe.contains(grupo.first()));
}

TEST_F(NFeTX2, ComponentCardBrandTableKeepsItsAmericanExpressSpelling)
{
    struct Caso {
        const char* nome;
        bool componente;
        const char* bandeira;
        const char* linha;
    };
    // The same name gives different codes on the two screens: "American Express" is 03 for the
    // manager and 99, the code for other brands, with the component's table, which knows only the
    // spelling "Amereican Express". A correction of that spelling would change the code sent, so
    // the cases hold it fast.
    for (const Caso& c : {Caso{"ManagerAmex", false, "American Express", "TBAND_YA06=03"},
                          Caso{"ComponentAmexIsOther", true, "American Express", "TBAND_YA06=99"},
                          Caso{"ComponentMisspeltName", true, "Amereican Express", "TBAND_YA06=03"},
                          Caso{"ComponentVisa", true, " visa ", "TBAND_YA06=01"}}) {
        // All cases run in one test on the same invoice; the trace adds the case's name to a
        // failure that would otherwise look the same for each.
        SCOPED_TRACE(c.nome);
        sql(QStringLiteral("UPDATE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET BANDEIRA = '%1' WHERE ID_HISTORICO_TRANSACAO_CARTAO = 4601")
                .arg(QString::fromUtf8(c.bandeira)));
        // Only the brand option is set; the others keep their defaults and cannot influence the
        // result.
        TOpcoesTX2NFe o;
        o.bandeiraAmexComoNoComponente = c.componente;
        EXPECT_TRUE(montar(4601, o).NFe.contains(QString::fromUtf8(c.linha)));
    }
}

TEST_F(NFeTX2, PrinterOfTheUsersPreferenceByEachScreensRule)
{
    // Other preferences are removed first so that the row inserted below is the only one that can
    // be found.
    sql(QStringLiteral("DELETE FROM KALVO.USUARIO_PREFERENCIAS"));
    // The preference hangs on an entity, and the entity on the employee whose user name is that of
    // the database session. Without this link the printer would not be found for the user running
    // the test.
    sql(QStringLiteral("UPDATE KALVO_RH.FUNCIONARIO SET ID_ENTIDADE = 9601 WHERE UPPER(USERNAME) = UPPER(TRIM(USER))"));
    sql(QStringLiteral("INSERT INTO KALVO.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC, IMPRESSORA, ID_ENTIDADE) "
                       "VALUES (9601, 1, 'EXPEDICAO-01', 9601)"));
    // Builds 4601 with the two inputs of the rule: whether the default printer entry is chosen,
    // and whether the screen has no printer list. An empty result means that no printer line was
    // written.
    auto impressora = [&](bool padrao, bool semLista) {
        TContextoTX2NFe c = contexto(TOpcoesTX2NFe{semLista, false, false});
        c.impressoraPadraoEscolhida = padrao;
        TNFe nfe;
        nfe.id_nota = 4601;
        TTX2NFe(c).montarTX2NFe(nfe);
        const QStringList l = nfe.NFe.filter(QStringLiteral("impressora="));
        return l.isEmpty() ? QString() : l.first();
    };
    // With the preference at 1 the printer is written only on the screen with a list, and only if
    // the default entry is not chosen.
    EXPECT_EQ(impressora(false, false), QStringLiteral("impressora=EXPEDICAO-01"));
    EXPECT_EQ(impressora(true, false), QString()) << "the default entry of the list is chosen";
    EXPECT_EQ(impressora(false, true), QString()) << "the component screen sends it only for a value other than 0 and 1";
    // A value other than 0 and 1 overrides both conditions, so the same two calls that gave
    // nothing above now give the printer.
    sql(QStringLiteral("UPDATE KALVO.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = 2"));
    EXPECT_EQ(impressora(true, false), QStringLiteral("impressora=EXPEDICAO-01"));
    EXPECT_EQ(impressora(false, true), QStringLiteral("impressora=EXPEDICAO-01"));
}

TEST_F(NFeTX2, BatchNumberCarrierRuleAndStorage)
{
    QStringList lote;
    const double n = TTX2NFe::gerarNumeroLoteNFe(lote);
    // The cast to an integer keeps a large number from being written with an exponent.
    EXPECT_EQ(lote, QStringList{QStringLiteral("NumLote=") + QString::number(qint64(n))});
    EXPECT_EQ(TTX2NFe::gerarNumeroLoteNFe(lote), n + 1);

    // The counter may already have moved in earlier tests of the process, so only the difference
    // is checked.
    const long long antes = erpdb::carrierRuleCalls();
    TTX2NFe::validarRegraTransportadora(4601);
    EXPECT_EQ(erpdb::carrierRuleCalls(), antes + 1);
    EXPECT_EQ(erpdb::lastCarrierRuleInvoice(), 4601);
    // Makes the rule itself fail from here on, to see how its error reaches the caller.
    erpdb::failCarrierRule(true);
    try {
        TTX2NFe::validarRegraTransportadora(4601);
        ADD_FAILURE() << "the rule's failure is raised";
    } catch (const std::exception& e) {
        // The caller gets a heading, a carriage return and then the rule's own text, so the reason
        // is kept in the message that is raised.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Problemas na Validação\r"))) << e.what();
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Transportadora não permitida"))) << e.what();
    }
    // Must be reached, or the failure would stay switched on for whatever calls the rule next.
    // That is why the checks above are of the kind that lets the test go on.
    erpdb::failCarrierRule(false);

    EXPECT_EQ(TTX2NFe::modeloDocumentoNFe(4601), QStringLiteral("55"));
    // An id without an invoice raises no error: the model falls back to 55.
    EXPECT_EQ(TTX2NFe::modeloDocumentoNFe(999999), QStringLiteral("55"));
    // 4605 is the entry invoice of the demo, and entries have type 0.
    EXPECT_EQ(TTX2NFe::tipoDocumentoNFe(4605), 0);
    EXPECT_EQ(TTX2NFe::perfilIntermediadorNFe(4601), QStringLiteral("LOJA-RIOCLARETE"));
}

} // namespace
