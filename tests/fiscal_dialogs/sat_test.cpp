// The CF-e SAT client: settings checks, the TX2 text and its tags, the exchanges with the SAT
// service (simulator) and the coupon row they write, printing, and the character replacement.
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include "SatFixture.h"
#include "fiscal_dialogs/U_SAT.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace sattest {
namespace {

using engine::Value;

// ---- settings checks ----

struct Verificacao {
    // One refused configuration. The name also becomes the test's name, and four of the names are
    // compared in the test body, so renaming a case can switch off its extra check.
    const char* nome;
    const char* sql;   // makes one setting missing
    const char* mensagem;
};

// Port and address share one message. The customer's address is set to blanks instead of null, so
// text made only of spaces must count as missing too. The last case pins the order of the checks:
// with both the version and the signature gone, the message about the version wins.
const Verificacao kVerificacoes[] = {
    {"porta", "UPDATE KALVO_PDV.PDV SET SAT_PORTA = NULL", "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
    {"endereco", "UPDATE KALVO_PDV.PDV SET SAT_IP = NULL", "Os parâmetros de comunicação do SAT não estão informados na Tela Parametros de PDV, aba SAT."},
    {"delimitador", "UPDATE KALVO_PDV.PARAMETROS SET SAT_DELIMITADOR = NULL",
     "O delimitador de campo utilizado na leitura do arquivo de retorno não está configurado na kalvo_pdv.parametros campo sat_delimitador."},
    {"cnpj", "UPDATE KALVO_PDV.PDV SET CNPJ_SOFTWARE_HOUSE = NULL", "O CNPJ da Software House não está parametrizado."},
    {"versao", "UPDATE KALVO_PDV.PDV SET SAT_VERSAO = NULL", "A versão do SAT utilizado não está parametrizada."},
    {"modelo", "UPDATE KALVO_PDV.PDV SET SAT_ID_MODELO_DOCUMENTO = NULL", "O modelo de documento utilizado para o SAT não está parametrizado."},
    {"assinatura", "UPDATE KALVO_PDV.PDV SET SAT_SIGN_AC = NULL", "A assinatura do SAT não está parametrizada."},
    {"uf", "UPDATE KALVO_PDV.CIDADE SET UF = NULL", "A UF do cliente não foi informada. Por favor verifique se o CEP do cliente está cadastrado."},
    {"municipio", "UPDATE KALVO_PDV.CIDADE SET NOME = NULL",
     "O município do cliente não foi informado. Por favor verifique se o município está informado no cadastro do cliente."},
    {"bairro", "UPDATE KALVO_PDV.CLIENTE SET BAIRRO = NULL",
     "O bairro do cliente não foi informado. Por favor verifique se o bairro está informado no cadastro do cliente."},
    {"endereco_cliente", "UPDATE KALVO_PDV.CLIENTE SET ENDERECO = '   '",
     "O endereço do cliente não foi informado. Por favor verifique se o endereço está informado no cadastro do cliente."},
    // Two settings missing: the first check in order speaks.
    {"ordem", "UPDATE KALVO_PDV.PDV SET SAT_VERSAO = NULL, SAT_SIGN_AC = NULL", "A versão do SAT utilizado não está parametrizada."},
};

class VerificacaoTest : public SatTest, public ::testing::WithParamInterface<Verificacao> {};

TEST_P(VerificacaoTest, AMissingSettingRefusesTheClientWithItsMessage)
{
    const Verificacao& v = GetParam();
    // The setting is removed before a client is made, because the refusal is expected from the
    // creation itself.
    conn->execute(v.sql);
    // Both connection kinds must refuse with the same text. The second pass also shows that the
    // first failure left nothing behind that lets a client through.
    for (TTipoConexao tipo : {TTipoConexao::tcDBE, TTipoConexao::tcBDE}) {
        try {
            cria(5001, tipo);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(v.mensagem));
        }
        EXPECT_EQ(U_SAT::F_SAT, nullptr) << "a refused client leaves no holder";
    }
    // The anonymous consumer's coupon needs no customer address.
    const std::string nome = v.nome;
    // The customer data is still missing at this point, so coupon 5002 is accepted because of its
    // anonymous consumer and not because the setting came back.
    if (nome == "uf" || nome == "municipio" || nome == "bairro" || nome == "endereco_cliente") {
        EXPECT_NO_THROW(cria(5002));
    }
}

INSTANTIATE_TEST_SUITE_P(Configuracoes, VerificacaoTest, ::testing::ValuesIn(kVerificacoes),
                         [](const auto& info) { return std::string(info.param.nome); });

// Follows the lifetime of the shared holder F_SAT. Two clients of different connection kinds exist
// at once; releasing the first must leave the holder in place, and the end of the block releases
// the second and with it the holder.
TEST_F(SatTest, ACompleteSetAcceptsTheClientOnEitherConnectionAndTheHolderGoesWithTheLastClient)
{
    {
        auto a = cria(5001, TTipoConexao::tcBDE);
        EXPECT_EQ(a->delimitador(), QStringLiteral("|"));
        EXPECT_EQ(a->Serie(), QStringLiteral("900004019"));
        EXPECT_EQ(a->numeroCupom(), QStringLiteral("101"));
        auto b = cria(5002, TTipoConexao::tcDBE);
        a.reset();
        EXPECT_NE(U_SAT::F_SAT, nullptr);
    }
    EXPECT_EQ(U_SAT::F_SAT, nullptr);
}

// ---- the TX2 text ----

QStringList golden(const QString& nome, const QStringList& atual)
{
    // The directory is a string literal supplied by the build and joined to the "/" at compile
    // time, so the macro must expand to a quoted string.
    const QString caminho = QStringLiteral(KALVO_TEST_DATA_DIR "/") + nome;
    QFile f(caminho);
    // The variable only has to exist; its value is not looked at. In this mode the current text is
    // written and returned, so the comparison passes whatever it holds. Read the changes in the
    // golden files before keeping them.
    if (std::getenv("KALVO_UPDATE_GOLDEN")) {
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write((atual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return atual;
    }
    // A missing golden file yields a single line naming the path, so the comparison fails and
    // shows which file was expected.
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("(no golden file ") + caminho + QLatin1Char(')')};
    QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The file is written with a final line break, which split turns into an extra empty element:
    // "a\nb\n" gives a, b and an empty string. Just that one is dropped, so an empty line at the
    // end of the coupon text would still be compared.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

QStringList tx2(SatTest& t, std::unique_ptr<api::TSAT>& sat, double id, const char* forma = "P", const char* impressora = "")
{
    // Builds the print parameters as one row from DUAL, so a test can try a print mode and printer
    // name without touching the parameters table. The casts give both columns a fixed character
    // type and size.
    plat::db::Query parametros(&t.pdv);
    parametros.sql.assign({QStringLiteral("SELECT CAST(:F AS VARCHAR2(1)) FORMA_IMPRESSAO, CAST(:I AS VARCHAR2(100)) NFCE_IMPRESSORA FROM DUAL")});
    parametros.param(QStringLiteral("F")).setAsString(QString::fromUtf8(forma));
    parametros.param(QStringLiteral("I")).setAsString(QString::fromUtf8(impressora));
    parametros.open();
    api::TNFCe cfe;
    // Each caller passes the id of the coupon its client was created for. GerarTX2Sat leaves the
    // text in cfe.NFCe, one list element per line.
    cfe.id_NFCe = id;
    sat->GerarTX2Sat(0, cfe, &parametros, nullptr);
    return cfe.NFCe;
}

TEST_F(SatTest, TheCouponsTx2TextIsTheGoldenOneForAnIdentifiedAndAnAnonymousCustomerAndBothEnvironments)
{
    auto identificado = cria(5001);
    const QStringList a = tx2(*this, identificado, 5001);
    EXPECT_EQ(a, golden(QStringLiteral("cfe_5001_homologacao.tx2"), a));
    // Releasing the last client also releases the holder, so each text is built from a fresh one.
    // The same reset before the production case lets its client be made after the environment
    // setting has changed.
    identificado.reset();
    auto anonimo = cria(5002);
    const QStringList b = tx2(*this, anonimo, 5002, "E", "Térmica do balcão");
    EXPECT_EQ(b, golden(QStringLiteral("cfe_5002_homologacao.tx2"), b));
    anonimo.reset();
    conn->execute("UPDATE KALVO_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 1");
    auto producao = cria(5001);
    const QStringList c = tx2(*this, producao, 5001);
    EXPECT_EQ(c, golden(QStringLiteral("cfe_5001_producao.tx2"), c));
    // The holder can be inspected here because the production client is still alive.
    EXPECT_EQ(U_SAT::F_SAT->Q_TagsSAT.active(), false) << "the header's tag query is closed at the end";
}

// One item of coupon 5002 with the given ICMS and PIS/COFINS codes; the tags of its item block.
QMap<QString, QString> tagsDoItem(SatTest& t, const char* cst, const char* cstPis, int origem = 0)
{
    // The values are picked so that formatting shows: 1.234 and 5.678 must be rounded, and 2.5
    // tells a decimal comma from a point. Placeholder :p is used twice, so PIS and COFINS get the
    // same code in every call. All items of the coupon are changed alike.
    t.conn->execute("UPDATE KALVO_PDV.CUPOM_ITEM SET CODIGO_SITUACAO_TRIBUTARIA = :c, CST_PIS = :p, CST_COFINS = :p, "
                    "ORIGEM = :o, ALIQUOTA_ICMS = 18, QUANTIDADE = 2.5, VALOR_PIS = 1.234, VALOR_COFINS = 5.678, "
                    "BASE_PIS = 100, ALIQUOTA_PIS = 1.65, BASE_COFINS = 100, ALIQUOTA_COFINS = 7.6 WHERE ID_CUPOM = 5002",
                    {Value(std::string(cst)), Value(std::string(cstPis)), Value(origem)});
    // Made after the update, so the client and its text see the new codes. It is local, so each
    // call works with its own.
    auto sat = t.cria(5002);
    const QStringList linhas = tx2(t, sat, 5002);
    QMap<QString, QString> tags;
    // True between INCLUIRITEM and SALVARITEM, so header, total and payment tags stay out of the
    // map. A tag that appears in several item blocks keeps its last value.
    bool noItem = false;
    for (const QString& l : linhas) {
        if (l == QLatin1String("INCLUIRITEM")) noItem = true;
        else if (l == QLatin1String("SALVARITEM")) noItem = false;
        else if (noItem) tags.insert(l.section(QLatin1Char('='), 0, 0), l.section(QLatin1Char('='), 1));
    }
    return tags;
}

// Expected ICMS tags for one situation code and origin. A null pointer means that the tag must be
// absent, which is different from being present and empty.
struct CasoIcms {
    const char* cst;
    int origem;
    const char* orig;  // nullptr: no tag
    const char* cstN07;
    const char* pICMS;
    const char* csosn;
};

TEST_F(SatTest, TheItemsIcmsTagsFollowTheSituationCodeLists)
{
    // The tag carries the last two digits of the code, so 251 gives CST 51 and 102 gives CSOSN 02.
    // Codes 102, 500 and 900 go to the CSOSN tag and have no CST tag. Origin 9 is written as 0,
    // while 1 and 2 are kept. The rate appears for 000, 251 and 900. Code 061 gives none of the
    // four tags.
    const CasoIcms casos[] = {
        {"000", 0, "0", "00", "18.00", nullptr}, {"060", 9, "0", "60", nullptr, nullptr}, {"041", 2, "2", "41", nullptr, nullptr},
        {"102", 1, "1", nullptr, nullptr, "02"}, {"500", 0, "0", nullptr, nullptr, "00"}, {"900", 0, "0", nullptr, "18.00", "00"},
        {"251", 0, "0", "51", "18.00", nullptr}, {"061", 0, nullptr, nullptr, nullptr, nullptr},
    };
    for (const CasoIcms& c : casos) {
        const auto tags = tagsDoItem(*this, c.cst, "01", c.origem);
        // The "(none)" default keeps a missing tag from looking like an empty value in the failure
        // message.
        auto confere = [&](const char* tag, const char* esperado) {
            if (esperado) EXPECT_EQ(tags.value(QLatin1String(tag), QStringLiteral("(none)")), QLatin1String(esperado)) << c.cst << ' ' << tag;
            else EXPECT_FALSE(tags.contains(QLatin1String(tag))) << c.cst << ' ' << tag;
        };
        confere("Orig_N06", c.orig);
        confere("CST_N07", c.cstN07);
        confere("pICMS_N08", c.pICMS);
        confere("CSOSN_N10", c.csosn);
    }
}

// Says which group of tags a contribution code brings. In the table below no code brings both
// groups, and 04, 06 and 09 bring neither.
struct CasoContribuicao {
    const char* cst;
    bool base;        // vBC and rate tags
    bool quantidade;  // code 03: quantity and value tags
};

// The Q tags are for PIS and the S tags for COFINS. The item gets one code for both, so each row
// of the table checks the two groups at once.
TEST_F(SatTest, ThePisAndCofinsTagsFollowTheirCode)
{
    const CasoContribuicao casos[] = {{"01", true, false}, {"02", true, false}, {"03", false, true}, {"04", false, false},
                                      {"06", false, false}, {"09", false, false}, {"49", true, false}, {"99", true, false}};
    for (const CasoContribuicao& c : casos) {
        const auto tags = tagsDoItem(*this, "000", c.cst);
        EXPECT_EQ(tags.value(QStringLiteral("CST_Q07")), QLatin1String(c.cst));
        EXPECT_EQ(tags.value(QStringLiteral("CST_S07")), QLatin1String(c.cst));
        EXPECT_EQ(tags.contains(QStringLiteral("vBC_Q08")), c.base) << c.cst;
        EXPECT_EQ(tags.contains(QStringLiteral("vBC_S08")), c.base) << c.cst;
        if (c.base) {
            EXPECT_EQ(tags.value(QStringLiteral("vBC_Q08")), QStringLiteral("100.00"));
            // The rates are stored as percentages and written as fractions with four decimals:
            // 1.65 becomes 0.0165 and 7.6 becomes 0.0760.
            EXPECT_EQ(tags.value(QStringLiteral("pPIS_Q09")), QStringLiteral("0.0165"));
            EXPECT_EQ(tags.value(QStringLiteral("pCOFINS_S09")), QStringLiteral("0.0760"));
        }
        EXPECT_EQ(tags.contains(QStringLiteral("qBCProd_Q11")), c.quantidade) << c.cst;
        if (c.quantidade) {
            // The PIS quantity is the database's own text of the number (the session's decimal comma).
            EXPECT_EQ(tags.value(QStringLiteral("qBCProd_Q11")), QStringLiteral("2,5"));
            // The stored 1.234 comes out rounded to two decimals, and the 5.678 of COFINS as 5.68.
            EXPECT_EQ(tags.value(QStringLiteral("vAliqProd_Q12")), QStringLiteral("1.23"));
            EXPECT_EQ(tags.value(QStringLiteral("qBCProd_S11")), QStringLiteral("2.50"));
            EXPECT_EQ(tags.value(QStringLiteral("vAliqProd_S12")), QStringLiteral("5.68"));
        }
    }
}

TEST_F(SatTest, TheReceiptSetsComeCardThenTypedThenCashWithTheChange)
{
    // Removes the coupon's own receipts so that the eight inserted below are the complete set.
    conn->execute("DELETE FROM KALVO_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = 5001");
    conn->execute("DELETE FROM KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO WHERE ID_CUPOM = 5001");
    // seq, form (1 cash "01", 3 card "03", 17 PIX "17"), amount, origin
    conn->executeScript(
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 1, 1, 20, 'M');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 2, 3, 50, 'T');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO VALUES (5001, 2, 1, 'CRT');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 3, 3, 30, 'T');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO VALUES (5001, 3, 1, 'CRT');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO VALUES (5001, 3, 2, 'CNC');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 4, 3, 40, 'T');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 5, 17, 60, 'M');"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 6, 3, 70, NULL);"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 7, 1, 10, NULL);"
        "INSERT INTO KALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM, SEQUENCIAL, CODIGO_FORMA_PAGAMENTO, VALOR, ORIGEM) VALUES (5001, 8, 1, 15, 'T');");
    // Receipt 2 is the card sale that stands. Receipt 3 has a CNC row as well, and receipt 4 has
    // origin T but no card row, so both are left out. Receipts 5 and 6 follow as typed ones, a
    // null origin counting as typed. Cash comes last: 20 and 10 are each raised by the change of
    // 2.60, to 22.60 and 12.60, while cash receipt 8 with origin T is dropped.
    auto sat = cria(5001);
    QStringList pagamentos;
    QString atual;
    for (const QString& l : tx2(*this, sat, 5001)) {
        // Both prefixes are nine characters long, hence mid(9). The payment code is remembered
        // until its amount arrives, so the pairing depends on the code being written before the
        // amount.
        if (l.startsWith(QLatin1String("cMP_WA03="))) atual = l.mid(9);
        else if (l.startsWith(QLatin1String("vMP_WA04="))) pagamentos << atual + QLatin1Char(' ') + l.mid(9);
        else EXPECT_FALSE(l.startsWith(QLatin1String("cAdmC_WA05"))) << "a null tag is not written";
    }
    // The card sale still standing; the typed receipts other than cash; cash plus the change (2.60).
    EXPECT_EQ(pagamentos, (QStringList{QStringLiteral("03 50.00"), QStringLiteral("17 60.00"), QStringLiteral("03 70.00"),
                                       QStringLiteral("01 22.60"), QStringLiteral("01 12.60")}));
}

// Calls the static function, so neither a client nor the simulator is needed. The cases also pin
// what stays as it is: Ñ and the long dash are not replaced, and an empty text stays empty. An
// ordinal becomes a dot in place, so "nº 1" turns into "n. 1".
TEST(SatCaracteres, ReplaceCaracteresKeepsTheLetterCaseAndTurnsOrdinalsIntoDots)
{
    const std::pair<const char*, const char*> casos[] = {
        {"Ë", "E"}, {"Ü", "U"}, {"ë", "e"}, {"ü", "u"}, {"º", "."}, {"ª", "."},
        {"AÇÃO Ñ ção", "ACAO Ñ cao"}, {"Lingüiça nº 1 – Müller", "Linguica n. 1 – Muller"}, {"", ""},
        {"áàâã éèêë íìî óòôõ úùûü", "aaaa eeee iii oooo uuuu"}, {"ÁÀÂÃ ÉÈÊË ÍÌÎ ÓÒÔÕ ÚÙÛÜ Ç", "AAAA EEEE III OOOO UUUU C"},
    };
    for (const auto& [de, para] : casos)
        EXPECT_EQ(U_SAT::TF_SAT::ReplaceCaracteres(QString::fromUtf8(de)), QString::fromUtf8(para)) << de;
}

// ---- exchanges with the SAT service ----

api::TRetornoManager envia(SatTest& t, api::TSAT& sat, double id, api::TNFCe& cfe)
{
    // Unlike the tx2 helper, this reads the real parameters row, so a test that sends a coupon
    // gets the print mode and printer stored in the table. The caller's cfe receives the text that
    // was sent.
    plat::db::Query parametros(&t.pdv);
    parametros.sql.assign({QStringLiteral("SELECT FORMA_IMPRESSAO, NFCE_IMPRESSORA FROM KALVO_PDV.PARAMETROS WHERE CODIGO_EMPRESA = 1")});
    parametros.open();
    cfe.id_NFCe = id;
    return sat.enviarCFESat(0, cfe, &parametros, nullptr);
}

QString erroDe(const std::function<void()>& f)
{
    // Turns an exception into its text so that it can be compared directly. The marker returned
    // without one is what tests look for when they only need to know that a call failed.
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

// Follows a complete send: the text goes out, a consult brings back key and number, the coupon row
// is updated, and the PDF is fetched and printed. One send must cause all four requests, in the
// order the log checks below.
TEST_F(SatTest, AnAuthorisedSendConsultsWritesTheCouponRowKeepsTheTx2AndPrintsThePdf)
{
    auto sat = cria(5001);
    api::TNFCe cfe;
    const api::TRetornoManager r = envia(*this, *sat, 5001, cfe);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(sim.coupons().size(), 1u);
    const satsim::Coupon c = sim.coupons().front();
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("100"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Autorizado o uso da CFe pelo SAT."));
    EXPECT_EQ(r.chaveAcesso, QString::fromStdString(c.key));
    EXPECT_EQ(r.numero_documento, QString::fromStdString(c.number));
    EXPECT_EQ(sat->chave(), QString::fromStdString(c.key));
    EXPECT_EQ(sat->numeroCupom(), QString::fromStdString(c.number));
    EXPECT_EQ(sat->Stat(), QStringLiteral("06000"));
    // The number goes through toInt because the column's text has no leading zeros, while the
    // reply and numeroCupom keep the service's form of it.
    EXPECT_EQ(texto("SELECT SITUACAO || '/' || CHAVE_ACESSO || '/' || NUMERO_DOCUMENTO || '/' || SERIE_NFE || '/' || "
                    "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"),
              QStringLiteral("A/%1/%2/900004019/17/12/2026 10:15:30").arg(QString::fromStdString(c.key)).arg(QString::fromStdString(c.number).toInt()));
    // The stored text is the list of lines joined by CR LF, with one more line break after the
    // last.
    EXPECT_EQ(texto("SELECT TXT2 FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"), cfe.NFCe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The body is the URL-encoded text with no field name, sent as text/html with the settings' cookie.
    const auto log = sim.log();
    // Guards the indexes 0 to 3 used below: send, consult, print request and PDF download.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0].path, "/ManagerAPIWeb/nfce/envia");
    // Finding the text at position 0 makes this a prefix test. The whole text is encoded as one
    // piece, so even the equals signs and line breaks appear as %3D and %0D%0A.
    EXPECT_EQ(log[0].body.rfind("Formato%3Dtx2%0D%0AIdIntegracao%3D5001%0D%0AINCLUIR%0D%0A", 0), 0u) << log[0].body;
    EXPECT_EQ(log[0].contentType, "text/html");
    EXPECT_EQ(log[0].cookie, "ManagerAPIWeb=cnpj=11222333000181&grupo=PDV&usuario=CAIXA&senha=" + kSenha + ";");
    EXPECT_EQ(log[1].path, "/ManagerAPIWeb/nfce/consultaoffline");
    EXPECT_EQ(log[1].query, "consulta=sat&filtro=idintegracao=5001");
    EXPECT_EQ(log[2].query, "ChaveNota=" + c.key + "&Url=1&ModoImpressao=PDF");
    EXPECT_EQ(log[3].path, "/_sim/pdf/" + c.key + ".pdf");
    const QString pdf = QString::fromStdString(scratch.file(c.key + ".pdf"));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(lancados, QStringList{QStringLiteral("lp ") + pdf});
    // A second consult finds the row in its situation and leaves the authorisation date.
    conn->execute("UPDATE KALVO_PDV.CUPOM SET DATA_AUTORIZACAO = TO_DATE('01/12/2026', 'DD/MM/YYYY'), SITUACAO = 'P' WHERE ID_CUPOM = 5001");
    EXPECT_EQ(sat->ConsultarCFeSAT().situacao, QStringLiteral("A"));
    EXPECT_EQ(texto("SELECT TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY') FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"), QStringLiteral("01/12/2026"));
}

TEST_F(SatTest, ASendThatIsNotAuthorisedIsRefusedWithTheWholeReplyAndTheTx2IsStillStored)
{
    // The simulator accepts the request but answers with a status other than the authorised 06000.
    // This refusal arrives as a normal reply, not as a transport error.
    sim.setSendStatus("06098", "SAT em processamento");
    auto sat = cria(5002);
    api::TNFCe cfe;
    const QString erro = erroDe([&] { envia(*this, *sat, 5002, cfe); });
    // The message is nested: the general send failure comes first, then the specific problem, and
    // at the end the service's reply with its delimiters, which the next check looks at.
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\n"
                                               "Problema ao Enviar CFe ao SAT: "))) << erro.toStdString();
    EXPECT_TRUE(erro.endsWith(QStringLiteral("|06098|SAT em processamento"))) << erro.toStdString();
    // The text is stored although the send failed, while the situation stays D, so a failed coupon
    // can be told apart from an authorised one and its text can still be examined.
    EXPECT_FALSE(texto("SELECT TXT2 FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5002").isEmpty());
    EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5002"), QStringLiteral("D"));
    EXPECT_TRUE(lancados.isEmpty());
    // A send the service does not answer keeps the text sent, too.
    conn->execute("UPDATE KALVO_PDV.CUPOM SET TXT2 = NULL WHERE ID_CUPOM = 5002");
    // The service now takes the request and never answers. The short timeout below ends the wait.
    sim.failPath("/ManagerAPIWeb/nfce/envia", {satsim::Failure::Hang, "", -1});
    qputenv("KALVO_SAT_TIMEOUT_MS", "300");
    // The comma operator releases the old client before the new one is created. Client and holder
    // are therefore both made after the timeout has been set.
    auto lento = (sat.reset(), cria(5002));
    EXPECT_TRUE(erroDe([&] { envia(*this, *lento, 5002, cfe); }).startsWith(QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT.")));
    EXPECT_FALSE(texto("SELECT TXT2 FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5002").isEmpty());
}

// One reply of the consult service and the error text that the client must make of it. The text
// field is what the service puts in its reply, for the kinds of failure that carry one.
struct CasoResposta {
    const char* nome;
    const char* caminho;
    satsim::Failure falha;
    const char* texto;
    const char* consulta;  // the consult's error
};

TEST_F(SatTest, ConsultRepliesOfEveryShapeGiveTheirErrors)
{
    const char* delimitador = "O Delimitador de arquivo, para documentos do tipo CFE, configurado no sitema está diferente do "
                              "Delimitador configurado no NeverStop, por favor verifique.";
    // The coupon exists and is authorised, so each error in the table comes from the altered reply
    // and not from a coupon that is missing.
    sim.putCoupon({"5001", "CFe35261211111111111111599000040190000420000420", "000042", "06000", ""});
    // Not-found is recognised whatever the letter case, as the mixed capitals here and the
    // lower-case reply further down show. An exception's text is passed on after a leading space.
    // A wrong delimiter and a reply that cannot be read both lead to the delimiter message.
    const CasoResposta casos[] = {
        {"nao encontrado", nullptr, satsim::Failure::Reply, "ERRO|NENHUM Registro Foi ENCONTRADO para o filtro", "O Cupom Consultado não foi encontrado no SAT."},
        {"vazio", nullptr, satsim::Failure::Empty, "", "Problema ao Consultar CFe no SAT: O retorno não foi preenchido pelo SAT"},
        {"excecao", nullptr, satsim::Failure::Exception, "SAT bloqueado pelo fisco", " SAT bloqueado pelo fisco"},
        {"delimitador", nullptr, satsim::Failure::Delimiter, "", delimitador},
        {"lixo", nullptr, satsim::Failure::Garbage, "", delimitador},
    };
    for (const CasoResposta& c : casos) {
        sim.clearFailures();
        sim.failPath("/ManagerAPIWeb/nfce/consultaoffline", {c.falha, c.texto, -1});
        auto sat = cria(5001);
        // Not-found has an exception type of its own, so the test records the type as well as the
        // text. Only the first case may raise it.
        bool naoEncontrado = false;
        QString erro = QStringLiteral("(no error)");
        try {
            sat->ConsultarCFeSAT();
        } catch (const api::TRegistroNaoEncontrado& e) {
            naoEncontrado = true;
            erro = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(erro, QString::fromUtf8(c.consulta)) << c.nome;
        EXPECT_EQ(naoEncontrado, std::string(c.nome) == "nao encontrado") << c.nome;
        // The password travels in the cookie of each request, so this makes sure that it does not
        // end up in a message shown to the user.
        EXPECT_FALSE(erro.contains(QString::fromStdString(kSenha)));
        // A consult that fails must leave the coupon in its situation.
        EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"), QStringLiteral("D")) << c.nome;
    }
    // From a send the not-found consult arrives as the send failure.
    sim.clearFailures();
    sim.setNotFoundText("Nenhum registro foi encontrado");
    sim.failPath("/ManagerAPIWeb/nfce/consultaoffline", {satsim::Failure::Reply, "nenhum registro foi encontrado", -1});
    auto sat = cria(5001);
    api::TNFCe cfe;
    // A caller of the send cannot catch not-found by its type: the same error is wrapped, keeps
    // its text after the general sentence and arrives as an ordinary exception.
    bool tipoNaoEncontrado = false;
    QString erro;
    try {
        envia(*this, *sat, 5001, cfe);
    } catch (const api::TRegistroNaoEncontrado&) {
        tipoNaoEncontrado = true;
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    EXPECT_FALSE(tipoNaoEncontrado);
    EXPECT_EQ(erro, QStringLiteral("Ocorreu um erro ao enviar o CF-e ao SAT. Segue abaixo o erro retornado.\n"
                                   "O Cupom Consultado não foi encontrado no SAT."));
}

// A status that is neither authorised nor cancelled still returns the key, but situation and code
// stay empty, and those are what a caller has to test. The row keeps both its situation and its
// null key.
TEST_F(SatTest, AConsultWithAnotherStatusChangesNoRow)
{
    sim.putCoupon({"5001", "CFe35261211111111111111599000040190000420000420", "000042", "08000", ""});
    auto sat = cria(5001);
    const api::TRetornoManager r = sat->ConsultarCFeSAT();
    EXPECT_EQ(r.situacao, QString());
    EXPECT_EQ(r.codigoRetorno, QString());
    EXPECT_EQ(r.chaveAcesso, QStringLiteral("CFe35261211111111111111599000040190000420000420"));
    EXPECT_EQ(texto("SELECT SITUACAO || '/' || NVL(CHAVE_ACESSO, '-') FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"), QStringLiteral("D/-"));
    // A cancelled CF-e is written as cancelled, without an authorisation date.
    sim.putCoupon({"5001", "CFe35261211111111111111599000040190000420000420", "000042", "07000", ""});
    // The same client consults again, so a result must come from the new reply and not from what
    // the first consult left in the client.
    EXPECT_EQ(sat->ConsultarCFeSAT().codigoRetorno, QStringLiteral("101"));
    EXPECT_EQ(texto("SELECT SITUACAO || '/' || NVL(TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY'), '-') FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"),
              QStringLiteral("C/-"));
}

// Covers the three outcomes of a cancellation: accepted, refused by the service with a status, and
// answered with an exception. Only the last one raises; a refusal comes back as a normal result.
TEST_F(SatTest, CancelGivesCancelledOrTheProblemAndNeverWritesTheRow)
{
    const std::string chave = "CFe35261211111111111111599000040190000420000420";
    sim.putCoupon({"5001", chave, "000042", "06000", ""});
    auto sat = cria(5001);
    api::TRetornoManager r = sat->CancelarCFESAT(QString::fromStdString(chave), QStringLiteral("Cliente desistiu da compra"));
    EXPECT_EQ(r.situacao, QStringLiteral("C"));
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("Cupom cancelado com sucesso"));
    const auto log = sim.log();
    EXPECT_EQ(log.back().body, "chavenota%3D" + chave) << "the justification is not sent";
    sim.setCancelStatus("07007", "Prazo de cancelamento esgotado");
    r = sat->CancelarCFESAT(QString::fromStdString(chave), QString());
    // A refusal shows in the empty situation, with the service's status and reason in the
    // description. A caller that only waits for an exception would miss it.
    EXPECT_EQ(r.situacao, QString());
    EXPECT_EQ(r.descricaoRetorno, QStringLiteral("\n Problema ao Cancelar CFe pelo SAT. \n07007: Prazo de cancelamento esgotado"));
    // One cancellation has succeeded by now and the row is still D: recording the new situation is
    // left to the caller or to a later consult.
    EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5001"), QStringLiteral("D"));
    sim.failPath("/ManagerAPIWeb/nfce/cancela", {satsim::Failure::Exception, "Chave inexistente", -1});
    EXPECT_EQ(erroDe([&] { sat->CancelarCFESAT(QString::fromStdString(chave), QString()); }), QStringLiteral(" Chave inexistente"));
}

TEST_F(SatTest, PrintingOnTheServicesPrinterOrThroughAPdfFromTheServiceOnly)
{
    const QString chave = QStringLiteral("CFe35261211111111111111599000040190000420000420");
    // The printer name holds an accent, spaces and an ampersand on purpose. Unencoded, the
    // ampersand would end the Impressora value early and start another parameter in the query.
    conn->execute("UPDATE KALVO_PDV.PARAMETROS SET FORMA_IMPRESSAO = 'E', NFCE_IMPRESSORA = 'Balcão 1 & 2'");
    {
        auto sat = cria(5001);
        EXPECT_EQ(sat->ImprimirCFE(chave), QStringLiteral("Impressao enviada"));
        ASSERT_EQ(sim.printed().size(), 1u);
        // With form E the service prints by itself: Url is 0 and the printer is named. Nothing is
        // launched locally, as the next check confirms. With form P the request asks for the
        // address of a PDF instead.
        EXPECT_EQ(sim.printed()[0], "ChaveNota=" + chave.toStdString() + "&Url=0&ModoImpressao=impressora&Impressora=Balc%C3%A3o+1+%26+2&quantidade=1");
        EXPECT_TRUE(lancados.isEmpty());
    }
    conn->execute("UPDATE KALVO_PDV.PARAMETROS SET FORMA_IMPRESSAO = 'P'");
    // Created after the switch to form P; the client of the block above is already gone.
    auto sat = cria(5001);
    EXPECT_TRUE(sat->ImprimirCFE(chave).endsWith(QStringLiteral("/_sim/pdf/") + chave + QStringLiteral(".pdf")));
    EXPECT_EQ(lancados.size(), 1);
    // One print that must be refused. A null answer or body leaves the simulator's normal
    // behaviour in place, so each case changes a single thing.
    struct Caso {
        const char* nome;
        QString chave;
        const char* resposta;  // the address the service gives (nullptr: its own)
        const char* pdf;       // what it serves there (nullptr: a PDF)
    };
    // The PDF is accepted only from the service's own host and port. Another host, the same host
    // on another port and a file address are all refused, and so are a body that is not a PDF and
    // a key containing path parts, since the key becomes the name of the saved file.
    const Caso casos[] = {
        {"outro servidor", chave, "http://192.0.2.7/cfe.pdf", nullptr},
        {"outra porta", chave, "http://127.0.0.1:1/cfe.pdf", nullptr},
        {"arquivo", chave, "file:///etc/passwd", nullptr},
        {"nao e pdf", chave, nullptr, "<html>erro</html>"},
        {"chave com caminho", QStringLiteral("../../etc/x"), nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        sim.clearFailures();
        sim.setPdfBody(c.pdf ? c.pdf : "");
        // Replaces the address in the print reply only where a case gives one. The other cases get
        // the simulator's own address.
        if (c.resposta) sim.failPath("/ManagerAPIWeb/nfce/imprime", {satsim::Failure::Reply, c.resposta, -1});
        EXPECT_NE(erroDe([&] { sat->ImprimirCFE(c.chave); }), QStringLiteral("(no error)")) << c.nome;
        // The single launch is the successful print before the loop, so the count must not grow.
        EXPECT_EQ(lancados.size(), 1) << c.nome << ": nothing printed";
    }
    // The folder still holds just the PDF of that successful print: no refused case has added a
    // file under another name.
    EXPECT_EQ(QDir(QString::fromStdString(scratch.path().string())).entryList({QStringLiteral("*.pdf")}),
              QStringList{chave + QStringLiteral(".pdf")});
}

// Goes through a refused connection, a service that does not answer and a password that cannot be
// found. Each client is released before the next setup, so the following one is made under the
// changed settings.
TEST_F(SatTest, TransportFailuresAndAMissingPasswordRaiseWithoutTheCookie)
{
    sim.putCoupon({"5001", "CFe35261211111111111111599000040190000420000420", "000042", "06000", ""});
    conn->execute("UPDATE KALVO_PDV.PDV SET SAT_PORTA = 1");   // nothing listens there
    auto recusado = cria(5001);
    const QString e1 = erroDe([&] { recusado->ConsultarCFeSAT(); });
    EXPECT_NE(e1, QStringLiteral("(no error)"));
    EXPECT_FALSE(e1.contains(QString::fromStdString(kSenha)));
    recusado.reset();
    // Points the settings back at the simulator, so the next error comes from the hanging reply
    // and no longer from the port.
    conn->execute("UPDATE KALVO_PDV.PDV SET SAT_PORTA = :p", {sim.port()});
    sim.failPath("/ManagerAPIWeb/nfce/consultaoffline", {satsim::Failure::Hang, "", -1});
    qputenv("KALVO_SAT_TIMEOUT_MS", "300");
    auto lento = cria(5001);
    const QString e2 = erroDe([&] { lento->ConsultarCFeSAT(); });
    EXPECT_NE(e2, QStringLiteral("(no error)"));
    EXPECT_FALSE(e2.contains(QString::fromStdString(kSenha)));
    lento.reset();
    sim.clearFailures();
    qunsetenv("KALVO_SAT_SENHA");
    // Both sources of the password are now missing: the variable is gone and the file it may be
    // read from does not exist.
    qputenv("KALVO_SAT_SENHA_FILE", QByteArray::fromStdString(scratch.file("nenhum")));
    auto semSenha = cria(5001);
    // The client itself is still created, because the password is only needed when a request is
    // made. The consult is what reports the problem.
    EXPECT_TRUE(erroDe([&] { semSenha->ConsultarCFeSAT(); }).startsWith(QStringLiteral("A senha do serviço SAT não está configurada")));
    qunsetenv("KALVO_SAT_SENHA_FILE");
    // Reaches the character replacement through the registry, by name and function type, the way a
    // user of the library without TF_SAT's header would.
    const auto* troca = api::DialogRegistry::get<api::TReplaceCaracteres>(QStringLiteral("TF_SAT.ReplaceCaracteres"));
    ASSERT_NE(troca, nullptr);
    EXPECT_EQ((*troca)(QStringLiteral("Açúcar")), QStringLiteral("Acucar"));
}

} // namespace
} // namespace sattest
