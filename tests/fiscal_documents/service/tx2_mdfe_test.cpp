// The MDF-e TX2 text of the demo manifests: whole manifests against their golden files (before and
// after the technical notes), the field ids against the published MDF-e 3.00 schema, the batch
// number, the emission mode and the processing situation written before a send, and the
// missing key.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "tests/support/Support.h"

namespace {

using namespace U_eDoc_TX2MDFe;

// Fixture of the MDF-e tests. The hooks of contexto answer from forma and vigentes, so a test
// chooses the emission mode and the technical notes in force by changing these two before it
// builds. montar then returns the lines and leaves the same text in the database.
class MDFeTX2 : public kalvotest::CompanyTest {
protected:
    TContextoTX2MDFe contexto()
    {
        TContextoTX2MDFe c;
        c.formaEmissao = [this] { return forma; };
        c.motivoContingencia = [] { return QStringLiteral("Falha de comunicação com a SEFAZ"); };
        // Only the note's name counts here; the other two arguments are ignored. Whether a note is
        // in force thus depends on the set and not on the day the test runs.
        c.notaTecnicaVigente = [this](const QString& nota, double, int) { return vigentes.contains(nota); };
        return c;
    }
    // The batch number is part of the text, so the fixed default of 1 keeps the golden files
    // stable.
    TMDFe montar(int id, double lote = 1)
    {
        TMDFe m;
        m.id_mdfe = id;
        TTX2MDFe(contexto()).montarTX2MDFe(m, lote);
        return m;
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
        // Short-circuit order: field(0) is read only when there is a row. A missing row and a null
        // column both come out as "<null>".
        return q.isEmpty() || q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString();
    }
    static QString golden(const char* nome)
    {
        return QStringLiteral(KALVO_MDFE_TX2_GOLDEN_DIR "/") + QLatin1String(nome) + QStringLiteral(".tx2");
    }
    // The text against its golden file, line by line (KALVO_UPDATE_GOLDEN writes the file).
    static void comparar(const char* nome, const QStringList& linhas)
    {
        // With the closing CRLF both sides split into one more, empty, last part, so a missing
        // line end in the golden file shows up as a difference in size.
        const QString texto = linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            // The block ends the life of this handle, which closes and flushes the file before it
            // is read again below.
            QFile f(golden(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto.toUtf8());
        }
        QFile f(golden(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QStringList obtido = texto.split(QStringLiteral("\r\n"));
        // Stops at the first different line within the common length; the size check below covers
        // lines missing or left over at the end.
        for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
            ASSERT_EQ(obtido[i], esperado[i]) << nome << " line " << i + 1;
        EXPECT_EQ(obtido.size(), esperado.size()) << nome;
    }
    TFormaEmissao forma{1, QStringLiteral("NORMAL"), {}};
    // All three notes are in force unless a test clears the set.
    QSet<QString> vigentes{QStringLiteral("2021.001"), QStringLiteral("2021.002"), QStringLiteral("2022.001")};
};

// ---------------------------------------------------------------- golden manifests

struct Manifesto {
    const char* nome;   // tests/golden/mdfe_tx2/<nome>.tx2
    int id;
    bool notas;         // the three technical notes in force
};
// Gives googletest the manifest's name for its messages in place of raw bytes.
void PrintTo(const Manifesto& m, std::ostream* os) { *os << m.nome; }

class ManifestoMDFe : public MDFeTX2, public ::testing::WithParamInterface<Manifesto> {};

TEST_P(ManifestoMDFe, TextIsTheGoldenFileAndIsStored)
{
    // Must come before montar, because the hook looks into the set during the build.
    if (!GetParam().notas) vigentes.clear();
    const TMDFe m = montar(GetParam().id);
    comparar(GetParam().nome, m.MDFe);
    // The key stands on the fifth line here, since the batch's header comes first in each
    // manifest's text.
    EXPECT_EQ(QStringLiteral("id_3=MDFe") + m.chave_acesso, m.MDFe.value(4));
    EXPECT_EQ(m.chave_acesso.size(), 44);
    // The stored text includes the batch header, exactly as in the returned list.
    EXPECT_EQ(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.MDFE WHERE ID_MDFE = %1").arg(GetParam().id)),
              m.MDFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// 611: nothing optional and no weight; 612: two unloading municipalities, trailer, insurance,
// instalments; 613: CIOT without responsible CNPJ and a contracting party; 614: toll voucher,
// complete CIOT and a PIX payment, before and after note 2021.001.
INSTANTIATE_TEST_SUITE_P(Demo, ManifestoMDFe,
                         ::testing::Values(Manifesto{"sem_opcionais_peso_zero", 611, true},
                                           Manifesto{"dois_municipios_descarga", 612, true},
                                           Manifesto{"ciot_sem_cnpj_contratante", 613, true},
                                           Manifesto{"vale_pedagio_antes_nt2021001", 614, false},
                                           Manifesto{"vale_pedagio_depois_nt2021001", 614, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The rules the golden files hold, stated on their own lines.
TEST_F(MDFeTX2, GroupRulesOfTheLayout)
{
    const QStringList vazio = montar(611).MDFe;
    // A manifest without weight does not write zero: the field gets 0.0001, the smallest value its
    // four decimals can show.
    EXPECT_TRUE(vazio.contains(QStringLiteral("qCarga_75=0.0001")));
    // The names are searched in the joined text and not as whole lines, so "idCSRT_183" is found
    // whatever value would follow it.
    for (const char* ausente : {"incluirlacres", "INCLUIRINFCIOT", "incluirveicReboque", "incluirseg", "incluirinfPag", "idCSRT_183"})
        EXPECT_FALSE(vazio.join(u'\n').contains(QLatin1String(ausente))) << ausente;

    const QStringList dois = montar(612).MDFe;
    EXPECT_EQ(dois.count(QStringLiteral("incluirinfMunDescarga")), 2);
    // Joining with a line feed lets the order be checked by position. The search for
    // "incluirinfCT\n" needs its line feed, because "incluirinfCT" alone would also match the
    // start of "incluirinfCTe"; the same goes for NF and NFe.
    const QString texto = dois.join(u'\n');
    // Campo Grande holds the CT-e before the CT; Rondonópolis the NF-e before the NF.
    EXPECT_LT(texto.indexOf(QStringLiteral("incluirinfCTe")), texto.indexOf(QStringLiteral("incluirinfCT\n")));
    EXPECT_LT(texto.indexOf(QStringLiteral("incluirinfCT\n")), texto.indexOf(QStringLiteral("cMunDescarga_46=5107602")));
    EXPECT_LT(texto.indexOf(QStringLiteral("cMunDescarga_46=5107602")), texto.indexOf(QStringLiteral("incluirinfNFe")));
    EXPECT_LT(texto.indexOf(QStringLiteral("incluirinfNFe")), texto.indexOf(QStringLiteral("incluirinfNF\n")));
    EXPECT_TRUE(dois.contains(QStringLiteral("qCarga_75=12400.5001")));
    EXPECT_EQ(dois.count(QStringLiteral("INCLUIRNAVER")), 1);           // the blank endorsement is left out
    EXPECT_EQ(dois.count(QStringLiteral("incluirComp")), 1);            // a type outside the table is left out
    // The instalment number is padded to three digits and the due date is written as
    // year-month-day.
    EXPECT_TRUE(dois.contains(QStringLiteral("nParcela_197=001")) && dois.contains(QStringLiteral("dVenc_198=2027-01-15")));

    // 613 and 614 are the two sides of the CIOT rule. Without the responsible CNPJ the CIOT group
    // is left out while the contracting party is written; with a complete CIOT, 614 has that group
    // and no contracting party.
    const QStringList ciot = montar(613).MDFe;
    EXPECT_FALSE(ciot.contains(QStringLiteral("INCLUIRINFCIOT")));
    EXPECT_TRUE(ciot.contains(QStringLiteral("INCLUIRINFCONTRATANTE")));

    const QStringList vale = montar(614).MDFe;
    EXPECT_TRUE(vale.contains(QStringLiteral("INCLUIRINFCIOT")));
    EXPECT_TRUE(vale.contains(QStringLiteral("incluirdisp")));
    EXPECT_FALSE(vale.contains(QStringLiteral("INCLUIRINFCONTRATANTE")));
}

// Every field id of the texts names an element of the published MDF-e 3.00 layout.
TEST_F(MDFeTX2, FieldIdsNameElementsOfThePublishedSchema)
{
    // The directory from KALVO_SCHEMAS_DIR is preferred. Without any schema directory the test is
    // skipped, whereas a missing file inside it is a failure.
    QString base = qEnvironmentVariable("KALVO_SCHEMAS_DIR");
    if (base.isEmpty()) base = qEnvironmentVariable("KALVO_SOURCE_DIR") + QStringLiteral("/../shared/schemas");
    const QDir dir(base + QStringLiteral("/mdfe-3.00"));
    if (!dir.exists()) GTEST_SKIP() << "no MDF-e schemas at " << dir.path().toStdString();
    QSet<QString> nomes;
    const QRegularExpression nome(QStringLiteral("<xs:(?:element|attribute) name=\"([A-Za-z0-9]+)\""));
    for (const QString& arquivo : {QStringLiteral("mdfeTiposBasico_v3.00.xsd"), QStringLiteral("mdfeModalRodoviario_v3.00.xsd")}) {
        QFile f(dir.filePath(arquivo));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        for (const auto& m : nome.globalMatch(QString::fromUtf8(f.readAll()))) nomes.insert(m.captured(1).toLower());
    }
    // Guards the reading itself: a pattern that no longer matches the schema ends the test here
    // and not with a failure per field.
    ASSERT_GT(nomes.size(), 100);
    // With the hash switched off the texts carry neither idCSRT_183 nor hashCSRT_184, and no code
    // has to be configured for the builds.
    sql(QStringLiteral("UPDATE KALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 0 WHERE CODIGO_EMPRESA = 1"));
    // The paper documents (CT and NF, with their counts) are carried by the text of the older
    // layouts only; the 3.00 schema has no element for them.
    const QSet<QString> papel{QStringLiteral("qCT_70"), QStringLiteral("qNF_72")};
    for (int id : {611, 612, 613, 614}) {
        // True between the opening and closing lines of a paper document, so the fields inside are
        // passed over. The two counts stand outside these groups and therefore need the separate
        // set.
        bool emPapel = false;
        for (const QString& linha : montar(id).MDFe) {
            if (linha == u"incluirinfCT" || linha == u"incluirinfNF") emPapel = true;
            if (linha == u"salvarinfCT" || linha == u"salvarinfNF") emPapel = false;
            const qsizetype igual = linha.indexOf(u'=');
            if (igual < 0 || emPapel) continue;
            const QString campo = linha.left(igual);
            // The batch's own lines and the manifest's id attribute.
            if (campo == u"idLote" || campo == u"versao" || campo == u"id_3" || papel.contains(campo)) continue;
            // First the number is cut off, then a "_rodo" ending of five characters, which belongs
            // to the TX2 name and not to the schema. An id of the form "x_rodo_9" is thus looked
            // up as "x".
            QString elemento = campo.left(campo.lastIndexOf(u'_'));
            if (elemento.endsWith(QLatin1String("_rodo"), Qt::CaseInsensitive)) elemento.chop(5);
            EXPECT_TRUE(nomes.contains(elemento.toLower())) << id << ": " << campo.toStdString();
        }
    }
}

TEST_F(MDFeTX2, HashIsWrittenOnlyWhenTheCompanySendsIt)
{
    // The variable's name ends with the id that ID_CSRT_RESP_TECNICO gets in the next statement;
    // both must change together.
    qputenv("KALVO_CSRT_7", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    sql(QStringLiteral("UPDATE KALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 1, ID_CSRT_RESP_TECNICO = 7 WHERE CODIGO_EMPRESA = 1"));
    const QStringList com = montar(611).MDFe;
    EXPECT_TRUE(com.contains(QStringLiteral("idCSRT_183=7")));
    // Only the form is checked: 28 characters is the base64 length of a 20-byte digest.
    const auto hash = com.filter(QRegularExpression(QStringLiteral("^hashCSRT_184=.{28}$")));
    EXPECT_EQ(hash.size(), 1);
    sql(QStringLiteral("UPDATE KALVO_NFE.PARAMETROS SET ENVIA_HASH_RESP_TECNICO = 0 WHERE CODIGO_EMPRESA = 1"));
    EXPECT_TRUE(montar(611).MDFe.filter(QRegularExpression(QStringLiteral("^(idCSRT_183|hashCSRT_184)="))).isEmpty());
    // The environment belongs to the whole process, so the variable is removed to keep later tests
    // from finding the code.
    qunsetenv("KALVO_CSRT_7");
}

// ---------------------------------------------------------------- batch, mode, situation

TEST_F(MDFeTX2, BatchNumbersFollowTheSequenceAndHeadTheText)
{
    // Consecutive numbers are expected, so nothing else may draw from the same source between the
    // two calls.
    const double primeiro = TTX2MDFe::gerarNumeroLoteMDFe();
    EXPECT_EQ(TTX2MDFe::gerarNumeroLoteMDFe(), primeiro + 1);
    // The number passed to montar, not a newly drawn one, appears in the header, printed without
    // decimals.
    const QStringList linhas = montar(611, 4417).MDFe;
    EXPECT_EQ(linhas.mid(0, 3), (QStringList{QStringLiteral("incluirenviMDFe"), QStringLiteral("idLote=4417"), QStringLiteral("versao=3.00")}));
}

TEST_F(MDFeTX2, ContingencyWritesItsDateAndReasonAndNormalClearsThem)
{
    TMDFe m;
    m.id_mdfe = 611;
    forma = {2, QStringLiteral("CONTINGENCIA"), {}};
    TTX2MDFe(contexto()).setarFormaEmissaoMDFe(m);
    EXPECT_EQ(m.descricaoFormaEmissao, QStringLiteral("CONTINGENCIA"));
    // NVL2 turns the date into a fixed word because its value differs from run to run.
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO || '|' || CONTINGENCIA_JUSTIFICATIVA || '|' || "
                                   "NVL2(CONTINGENCIA_DATA, 'data', 'sem') FROM KALVO_FIS.MDFE WHERE ID_MDFE = 611")),
              QStringLiteral("2|Falha de comunicação com a SEFAZ|data"));
    // Built while mode 2 is still set; after the switch back to normal below, this line could not
    // be expected.
    EXPECT_TRUE(montar(611).MDFe.contains(QStringLiteral("tpEmis_15=2")));
    forma = {1, QStringLiteral("NORMAL"), {}};
    TTX2MDFe(contexto()).setarFormaEmissaoMDFe(m);
    EXPECT_EQ(valor(QStringLiteral("SELECT FORMA_EMISSAO || '|' || NVL(CONTINGENCIA_JUSTIFICATIVA, '-') || '|' || "
                                   "NVL2(CONTINGENCIA_DATA, 'data', 'sem') FROM KALVO_FIS.MDFE WHERE ID_MDFE = 611")),
              QStringLiteral("1|-|sem"));
}

TEST_F(MDFeTX2, ProcessingSetsPAndTheDatabaseUser)
{
    TTX2MDFe::setarMDFeProcessamento(611);
    // The user depends on the connection the tests run with, so just its presence is checked.
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO || '|' || NVL2(USUARIO_TRANSMISSAO, 'usuario', '-') FROM KALVO_FIS.MDFE WHERE ID_MDFE = 611")),
              QStringLiteral("P|usuario"));
}

TEST_F(MDFeTX2, MissingKeyRaisesAndStoresNothing)
{
    sql(QStringLiteral("UPDATE KALVO_FIS.MDFE SET CHAVE_ACESSO = NULL WHERE ID_MDFE = 612"));
    try {
        montar(612);
        // Expected to throw. If it returns, ADD_FAILURE records that without throwing, and the
        // stored text is still checked at the end.
        ADD_FAILURE() << "built without a key";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Atenção! A Chave de acesso não foi gerada corretamente!"));
    }
    EXPECT_EQ(valor(QStringLiteral("SELECT ARQUIVO_TX2 FROM KALVO_FIS.MDFE WHERE ID_MDFE = 612")), QStringLiteral("<null>"));
}

} // namespace
