// The retail coupons of the point of sale through the Manager screen's public operations: the
// set-up, the coupon log, the reading of the Manager's replies and their effect on the coupon,
// the TX2 text against golden files, and the sends and resends against the manager simulator.
// The point of sale's connection is a second session on the same database.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include <QFile>
#include <QTextDocument>
#include "fiscal_documents/U_eDoc.h"
#include "platform/core/Files.h"
#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/Text.h"

namespace {

using namespace U_eDoc;
using plat::ui::MsgType;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

using kalvotest::texto;

// Access keys of the seeded coupons, 44 digits in the standard layout, with the model at positions
// 21-22, the emission type at position 35 and a check digit at the end. In the key of 5101
// position 35 is 1 and the last digit is 4, which NFCeLeitura expects back as digitoChaveAcesso.
// In the key of 5104 position 35 is 9, the offline contingency, and the test on ignoring the mode
// depends on that digit.
const std::string kChave5101 = "50261147318625000160650010000002011000051014";
const std::string kChave5104 = "50261147318625000160650010000002049000051046";
const std::string kChave5102 = "50261147318625000160650010000002021000051020";
const std::string kChave5103Nfce = "50261147318625000160650010000002031000051035";

// Shared fixture for the tests below. The constructor stores the Manager's connection data and
// creates the screen, but leaves the set-up to the test. A test that needs other parameter rows
// changes them first and then calls configurar(), as the golden cases do with VERSAO_XML.
class NFCe : public edoctest::EDocTest {
protected:
    NFCe()
    {
        // The connection parameters must be in PARAMETROS before configurar() runs. The delimiter
        // '|' stored here is the one that separates the fields of the reply line built in
        // NFCeLeitura.
        pdv.adopt(host);
        host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port(), edoctest::kGrupo, edoctest::kUsuario, edoctest::kSenha});
        // The dynamic_cast gives null if cria(1) returns another screen type, and the next line
        // would then crash. The environment label is filled here so that building a text does not
        // have to ask the Manager for it; the test that empties the label counts those status
        // requests.
        tela = dynamic_cast<TF_eDoc*>(cria(1));
        tela->lblAmbiente->setText(texto("Homologação"));
    }
    // This body runs before the members and the base fixture are destroyed, so pdv lets go of the
    // adopted session while host still exists.
    ~NFCe() override { pdv.release(); }

    // Sets up company 1 with pdv as the point of sale's connection. The origin decides when
    // RegistrarLogNFCe writes to the coupon row: with oePDV at each call, with oeGerenciadoreDOC
    // at "Gravar".
    void configurar(TOrigemEnvio_Log origem = TOrigemEnvio_Log::oePDV)
    {
        tela->setarParametrosEDocNFCe(1, U_ControleTipoDocumento::TTipoConexao::tcDBE, 1, origem, &pdv);
    }
    // Runs several statements from one literal. They must be separated by a semicolon directly
    // followed by a line feed; a semicolon alone stays inside its statement. Empty parts are
    // skipped, so a golden case with an empty preparo runs nothing.
    void sql(const char* comandos)
    {
        for (const QString& s : texto(comandos).split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
            host->execute(s.toStdString());
    }
    // The column name is pasted into the SQL, since a name cannot be a bound parameter, so pass
    // literals here. Tests compare with "" where they expect the column to be unfilled.
    std::string coluna(const char* nome, int id)
    {
        return host->scalar(std::string("SELECT ") + nome + " FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :id", {id}).asText();
    }
    std::string situacao(int id) { return coluna("SITUACAO", id); }
    // Builds the text without sending it and returns its lines. A new TNFCe is used per call, so
    // two calls in one test do not mix their lines, while the log lines of both go to fita.
    QStringList tx2(int id, TTipoEnvioNFCe tipo)
    {
        TNFCe n;
        n.id_NFCe = id;
        n.TipoEnvio = tipo;
        tela->montarTX2NFCe(n, &fita);
        return n.NFCe;
    }
    // Counts the logged requests whose path contains the fragment, from the start of the test.
    // "/envia" therefore counts NFC-e and NF-e sends together, and a test that looks at one step
    // in the middle has to take the count beforehand and compare.
    int pedidos(const std::string& trecho)
    {
        int n = 0;
        for (const edocsim::LoggedRequest& r : sim.log()) n += r.path.find(trecho) != std::string::npos;
        return n;
    }
    // The log columns hold HTML. Passing it through a text document leaves the visible text, so
    // the comparisons do not depend on markup or styles.
    static QString plano(const std::string& html)
    {
        QTextDocument d;
        d.setHtml(QString::fromStdString(html));
        return d.toPlainText();
    }
    // The reason may be left out for the normal mode 1. A send in mode 9 is refused when the
    // reason is blank.
    TFormaEmissao modo(short codigo, const char* descricao, const char* motivo = "")
    {
        TFormaEmissao f;
        f.codigo = codigo;
        f.descricao = texto(descricao);
        f.MotivoContingencia = texto(motivo);
        return f;
    }
    // Puts an NFC-e straight into the simulator, as if it had been sent earlier, without touching
    // the coupon row. A test can so make the Manager and the row disagree.
    void documento(const std::string& chave, const char* situacao, const char* motivo = "")
    {
        edocsim::Document d;
        d.kind = "nfce";
        d.key = chave;
        d.situacao = situacao;
        d.motivo = motivo;
        d.protocolo = "150260000009999";
        d.dtAutorizacao = "10/11/2026 09:16:02";
        // Wrapped in a std::string because == on two char pointers would compare addresses. A
        // cancellation date goes just with the cancelled situation.
        if (std::string(situacao) == "CANCELADA") d.dtCancelamento = "10/11/2026 11:20:00";
        sim.putDocument(d);
    }

    plat::db::Database pdv{QStringLiteral("PDV")};
    TF_eDoc* tela = nullptr;
    // Log buffer handed to the screen's operations. It keeps its lines across the calls of one
    // test, so a test that counts lines of a single step must clear it first.
    plat::ui::RichLog fita;
};

// ---------------------------------------------------------------- TX2 text

struct Golden {
    const char* nome;   // tests/golden/nfce_tx2/<nome>.tx2
    TTipoEnvioNFCe tipo;
    // SQL run before the set-up, so that configurar() already sees the changed parameters; empty
    // when the seeded coupon is used as it is.
    const char* preparo;
};
// GoogleTest finds this by argument lookup and prints the case name. Without it a failure would
// show the raw bytes of the struct, which are pointers that differ from run to run.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.nome; }

class NFCeGolden : public NFCe, public ::testing::WithParamInterface<Golden> {};

// Builds the text of coupon 5101, joins it with CR LF and compares it with the stored file. Both
// sides end in CR LF, so both splits give an empty last element and the sizes stay comparable. The
// files are opened without text mode, which keeps the CR on reading and writing.
TEST_P(NFCeGolden, TextIsTheGoldenFileLineByLine)
{
    sql(GetParam().preparo);
    configurar();
    const QString texto = tx2(5101, GetParam().tipo).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QString arquivo = QStringLiteral(KALVO_NFCE_TX2_GOLDEN_DIR "/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
    // With the variable set to a non-empty value the file is rewritten first and the comparison
    // then reads back what was just written, so such a run cannot detect a change in the text. The
    // writing QFile is closed at the end of this block, before the file is opened again for
    // reading.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList obtido = texto.split(QStringLiteral("\r\n"));
    // Stops at the first different line and reports it counted from 1. The loop covers the shorter
    // list; the size check after it catches lines missing or added at the end.
    for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
        ASSERT_EQ(obtido[i], esperado[i]) << GetParam().nome << " line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
}

// The case name serves as golden file name and as test name, so it may contain letters, digits and
// underscores only and must be unique. The NF-e case changes the coupon's note type and model as
// well as the XML version, since the send type alone would leave the row an NFC-e.
INSTANTIATE_TEST_SUITE_P(
    Cupom, NFCeGolden,
    ::testing::Values(Golden{"nfce_v400", TTipoEnvioNFCe::teNFCE, ""},
                      Golden{"nfe_v310", TTipoEnvioNFCe::TeNFE,
                             "UPDATE KALVO_PDV.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1;\n"
                             "UPDATE KALVO_PDV.CUPOM SET TIPO_NOTA = 'NFE', CODIGO_MODELO_DOCUMENTO = '55', "
                             "ID_MODELO_DOCUMENTO_EFD = 55 WHERE ID_CUPOM = 5101"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NFCe, VersionThreeTenEndsWithTheChangeAfterSalvarAndHasNoPayments)
{
    sql("UPDATE KALVO_PDV.PARAMETROS SET VERSAO_XML = '3.10' WHERE CODIGO_EMPRESA = 1");
    configurar();
    // The row of 5101 stays as seeded here; the send type passed in is what makes this an NF-e
    // text. The last expectation builds the NFC-e with the same 3.10 parameters and finds the
    // payments again, so their absence needs both the version and the NF-e type.
    const QStringList l = tx2(5101, TTipoEnvioNFCe::TeNFE);
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[l.size() - 2], QStringLiteral("SALVAR"));
    EXPECT_EQ(l.last(), QStringLiteral("VALORTROCO=2.50"));
    EXPECT_FALSE(l.contains(QStringLiteral("INCLUIRPARTE=YA")));
    EXPECT_TRUE(tx2(5101, TTipoEnvioNFCe::teNFCE).contains(QStringLiteral("INCLUIRPARTE=YA")))
        << "the NFC-e always has its payments";
}

TEST_F(NFCe, ItemsAreNumberedInItemSequenceWhateverOrderTheRowsComeIn)
{
    configurar();
    QStringList numeros, produtos;
    for (const QString& l : tx2(5101, TTipoEnvioNFCe::teNFCE)) {
        // Both prefixes are 10 characters long, so mid(10) leaves the value: "NITEM_H02=1" gives
        // "1".
        if (l.startsWith(QLatin1String("NITEM_H02="))) numeros << l.mid(10);
        if (l.startsWith(QLatin1String("CPROD_I02="))) produtos << l.mid(10);
    }
    EXPECT_EQ(numeros, QStringList({"1", "2", "3"}));
    EXPECT_EQ(produtos, QStringList({"10231", "20877", "30410"})) << "sequences 1, 2, 3 (entered as 2, 3, 1)";
}

TEST_F(NFCe, CouponWithoutItemsOrEmailHasNeitherBlocks)
{
    configurar();
    // Coupon 5106 has neither items nor an e-mail. Its text still closes with SALVAR, unlike the
    // 3.10 NF-e, where the change follows that line.
    const QStringList l = tx2(5106, TTipoEnvioNFCe::teNFCE);
    EXPECT_FALSE(l.contains(QStringLiteral("INCLUIRITEM")));
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const QString& x) { return x.startsWith(QLatin1String("VBC_W03=")); }))
        << "no totals without items";
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const QString& x) { return x.startsWith(QLatin1String("EmailDestinatario")); }));
    EXPECT_EQ(l.last(), QStringLiteral("SALVAR"));
}

TEST_F(NFCe, IntermediaryGroupOnlyWhileTheTechnicalNoteIsInForce)
{
    sql("INSERT INTO KALVO_PDV.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, UTILIZA_INTERMEDIADOR, "
        "CNPJ_INTERMEDIADOR, IDENTIFICACAO_PERFIL) VALUES (7, 'Marketplace', 1, '03007331000141', 'LOJA-RIOCLARETE');\n"
        "UPDATE KALVO_PDV.CUPOM SET SEQUENCIAL_CATEGORIA_PEDIDO = 7 WHERE ID_CUPOM = 5101");
    configurar();
    // The intermediary shows up in three places that must change together: the indicator in the
    // header, the document in the card payment group and the YB group of its own.
    QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(l.contains(QStringLiteral("INDINTERMED_B25C=1")));
    EXPECT_TRUE(l.contains(QStringLiteral("CNPJ_YA05=03007331000141"))) << "the card receipts name the intermediary";
    // indexOf gives -1 when the group is missing; the ASSERT ends the test before that value is
    // used as a position. The four lines are compared as one run, so an extra line inside the
    // group fails too.
    qsizetype yb = l.indexOf(QStringLiteral("INCLUIRPARTE=YB"));
    ASSERT_GE(yb, 0);
    EXPECT_EQ(l.mid(yb, 4), QStringList({"INCLUIRPARTE=YB", "CNPJ_YB02=03007331000141", "IDCADINTTRAN_YB03=LOJA-RIOCLARETE",
                                         "SALVARPARTE=YB"}));

    // Started on 01/01/2021 at the latest: the note counts as not in force.
    sql("UPDATE KALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2021', 'DD/MM/YYYY') "
        "WHERE NOTA_TECNICA = '2020.006' AND VERSAO = 1 AND MODELO = '65'");
    // No new configurar() after the date was changed: the validity of the technical note is read
    // when the text is built, not kept from the set-up.
    l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const QString& x) { return x.startsWith(QLatin1String("INDINTERMED_B25C")); }));
    EXPECT_FALSE(l.contains(QStringLiteral("INCLUIRPARTE=YB")));
    EXPECT_TRUE(l.contains(QStringLiteral("CNPJ_YA05=60777661000150"))) << "the card operator's document again";
}

struct Bandeira {
    // Description given to the card operator, from which the builder derives the brand.
    const char* nome;
    // Brand code expected in TBAND_YA06.
    const char* codigo;
};
class NFCeBandeira : public NFCe, public ::testing::WithParamInterface<Bandeira> {};

// Renames the card operator and reads the brand code from the payment group of the coupon's text.
TEST_P(NFCeBandeira, FirstMatchingPatternGivesTheCode)
{
    host->execute("UPDATE KALVO_PDV.CARTAO_OPERADORA SET DESCRICAO = :d WHERE ID_CARTAO_OPERADORA = 1",
                  {std::string(GetParam().nome)});
    configurar();
    const QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    const qsizetype ya = l.indexOf(QStringLiteral("INCLUIRPARTE=YA"));
    ASSERT_GE(ya, 0);
    QString codigo;
    // Looks at the first payment group alone, up to its closing line. The prefix has 11
    // characters, so "TBAND_YA06=06" gives "06". Without such a line codigo stays empty and the
    // comparison fails.
    for (qsizetype i = ya; i < l.size() && l[i] != u"SALVARPARTE=YA"; ++i)
        if (l[i].startsWith(QLatin1String("TBAND_YA06="))) codigo = l[i].mid(11);
    EXPECT_EQ(codigo, QLatin1String(GetParam().codigo));
}

// The order of the patterns matters: "ALELO VOUCHER" also contains ELO, yet must give 10 and not
// the 06 of "ELO DEBITO". "mais visa" shows that a brand is found in lower case and away from the
// start of the name, and "CARTAO DA CASA" that a name without a known brand falls to 99.
INSTANTIATE_TEST_SUITE_P(Nomes, NFCeBandeira,
                         ::testing::Values(Bandeira{"ALELO VOUCHER", "10"}, Bandeira{"ELO DEBITO", "06"},
                                           Bandeira{"CARTAO DA CASA", "99"}, Bandeira{"HIPERCARD", "07"},
                                           Bandeira{"SODEXO VR", "23"}, Bandeira{"mais visa", "01"}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so the spaces of the descriptions are replaced.
                             std::string n = info.param.nome;
                             for (char& c : n) if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(NFCe, StatusReplyGivesEnvironmentModeAndSituations)
{
    // The parser cuts the reply between marker words. In this reply the mode runs from MODOATUAL=
    // to NORMAL= and takes in the SCAN fields, "FSDA|SCAN=NAO|Sem SCAN|", which matches no mode
    // and gives 0. In the second reply just FSDA stands between the markers and gives 1. The SEFAZ
    // text ends at [Estatística], so the second reply leaves it empty.
    const TStatusNFCe s = tela->ValidarStatusNFCe(
        texto("AMBIENTE=Homologação|MODOATUAL=FSDA|SCAN=NAO|Sem SCAN|NORMAL=SIM|107 - Serviço em Operação|\r\n"
              "[Estatística]\r\nDocumentos=3"));
    EXPECT_EQ(s.Ambiente, texto("Homologação"));
    EXPECT_EQ(s.Modo, 0) << "the mode text runs up to NORMAL= and so names no known mode";
    EXPECT_EQ(s.SitScan, texto("Sem SCAN"));
    EXPECT_EQ(s.SitSefaz, texto("107 - Serviço em Operação"));
    const TStatusNFCe n = tela->ValidarStatusNFCe(texto("AMBIENTE=Produção|MODOATUAL=FSDA|NORMAL=SIM|107 - Em Operação|"));
    EXPECT_EQ(n.Modo, 1);
    EXPECT_TRUE(n.SitScan.isEmpty());
    EXPECT_TRUE(n.SitSefaz.isEmpty()) << "a reply without [Estatística] gives the text no end";
    EXPECT_TRUE(tela->ValidarStatusNFCe(QString()).Ambiente.isEmpty());
}

TEST_F(NFCe, EmptyEnvironmentLabelTakesTheManagersStatus)
{
    configurar();
    tela->lblAmbiente->setText(QString());
    tx2(5105, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(pedidos("/nfce/status"), 2) << "the builder and its payment groups each read the environment";
}

// ---------------------------------------------------------------- replies

struct Leitura {
    const char* situacao;
    const char* motivo;
    // Letter expected in situacao of the result; for a situation that is not translated, the
    // Manager's own word.
    const char* letra;
};
class NFCeLeitura : public NFCe, public ::testing::WithParamInterface<Leitura> {};

// Feeds one reply line to the reader and checks the letter, the key, its check digit and the
// coupon id. The set-up comes first because it supplies the field delimiter.
TEST_P(NFCeLeitura, ManagerSituationAndReasonGiveTheLetter)
{
    configurar();
    TRetornoManager r;
    // The key is the second field, the reason the fourth and the situation the fifth. The third
    // field stays 100 in all cases, also in the rejected ones, so the expected letter comes from
    // the two texts and not from that number.
    const QString linha = QStringLiteral("150260000001|") + QString::fromStdString(kChave5101) + QStringLiteral("|100|")
                        + texto(GetParam().motivo) + u'|' + texto(GetParam().situacao) + QStringLiteral("|0||||201|1|");
    tela->lerRetornoManagerNFCe(linha, r, 5101);
    EXPECT_EQ(r.situacao, texto(GetParam().letra));
    EXPECT_EQ(r.chaveAcesso, QString::fromStdString(kChave5101));
    EXPECT_EQ(r.digitoChaveAcesso, QStringLiteral("4"));
    EXPECT_EQ(r.id_documento, 5101);
}

// For a rejection the reason decides: "CNPJ invalido" gives D, but duplicate, improper use,
// timeout and "nao consta" give P, because the document's real state is still open. A reason with
// "null" gives P when the situation is empty but leaves AUTORIZADA as A. REGISTRADA becomes P with
// "Documento enviado" and keeps its own word with the contingency text. Cases are named by index,
// so inserting one in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Tabela, NFCeLeitura,
    ::testing::Values(Leitura{"AUTORIZADA", "Autorizado o uso da NFC-e", "A"}, Leitura{"cancelada", "Cancelamento homologado", "C"},
                      Leitura{"DENEGADA", "Uso denegado", "G"}, Leitura{"REJEITADA", "Rejeicao: CNPJ invalido", "D"},
                      Leitura{"INUTILIZADA", "Inutilizada", "D"},
                      Leitura{"REJEITADA", "Rejeicao: duplicidade de NFC-e", "P"},
                      Leitura{"REJEITADA", "Rejeicao: uso indevido", "P"},
                      Leitura{"RECEBIDA", "Lote em processamento", "P"},
                      Leitura{"REJEITADA", "Operation timed out", "P"},
                      Leitura{"REJEITADA", "NFC-e nao consta na base de dados da SEFAZ", "P"},
                      Leitura{"REGISTRADA", "Documento enviado", "P"},
                      Leitura{"", "erro null", "P"}, Leitura{"AUTORIZADA", "campo null", "A"},
                      Leitura{"REGISTRADA", "Registrada em contingencia", "REGISTRADA"},
                      Leitura{"", "", ""}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

TEST_F(NFCe, ConsultByKeyReplacesTheAuthorizedTexts)
{
    configurar();
    documento(kChave5101, "AUTORIZADA", "Autorizado o uso da NF-e");
    // The script gives the same key the status 150 and the reason "x". The expected description
    // contains nothing of that reason, so the consult supplies its own text for a 150.
    sim.applyScript(R"({"documents": [{"kind": "nfce", "key": ")" + kChave5101
                    + R"(", "situacao": "AUTORIZADA", "cstat": "150", "motivo": "x", "protocolo": "1"}]})");
    TRetornoManager r;
    tela->consultarNFCePorChave(QString::fromStdString(kChave5101), TTipoEnvioNFCe::teNFCE, r, 5101);
    EXPECT_EQ(r.descricaoRetorno, texto("Autorizado o uso da NFCe, Autorização Fora Do Prazo"));
    EXPECT_EQ(r.situacao, QStringLiteral("A"));
    EXPECT_EQ(r.descricaoSituacao, QStringLiteral("Autorizada"));
}

struct Efeito {
    const char* situacao;   // of the reply
    const char* linha;      // the row's letter afterwards
    bool descarta;          // the document is discarded at the Manager
};
class NFCeEfeito : public NFCe, public ::testing::WithParamInterface<Efeito> {};

// Hands a finished reply to the method that updates the coupon, without a request or the reply
// reader in between. The simulator holds the document so that a discard has something to act on.
TEST_P(NFCeEfeito, ReplyMovesTheCoupon)
{
    configurar();
    documento(kChave5101, "REJEITADA");
    TRetornoManager r;
    r.id_documento = 5101;
    r.situacao = texto(GetParam().situacao);
    r.chaveAcesso = QString::fromStdString(kChave5101);
    r.protocolo = QStringLiteral("150260000004242");
    r.dataAutorizacao = QStringLiteral("10/11/2026 09:16:02");
    tela->tratarSituacaoNFCe(r, &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(situacao(5101), GetParam().linha);
    EXPECT_EQ(pedidos("/nfce/descarta"), GetParam().descarta ? 1 : 0);
    // The reply carries a protocol in all cases, but it reaches the row just for A and G; for the
    // other letters the column must stay empty.
    const bool autorizada = r.situacao == u"A" || r.situacao == u"G";
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO", 5101), autorizada ? "150260000004242" : "");
}

// Anything other than A, G and P puts the row on D, including an empty or unknown situation. Only
// a real D also discards the document at the Manager: R, REGISTRADA and XYZ end on the same letter
// without that request.
INSTANTIATE_TEST_SUITE_P(Tabela, NFCeEfeito,
                         ::testing::Values(Efeito{"A", "A", false}, Efeito{"G", "G", false}, Efeito{"P", "P", false},
                                           Efeito{"D", "D", true}, Efeito{"R", "D", false}, Efeito{"ENVIADA", "D", false},
                                           Efeito{"REGISTRADA", "D", false}, Efeito{"", "D", false},
                                           Efeito{"XYZ", "D", false}),
                         [](const auto& info) { return "caso" + std::to_string(info.index); });

// ---------------------------------------------------------------- coupon log

TEST_F(NFCe, PointOfSaleLogCopyLagsOneLineAndGravarStoresAll)
{
    // With this origin each call first copies the buffer to the row and then adds its own line.
    // After "primeira" the row is still empty, and after the second line it holds the first.
    // "Gravar" is a command and not a text: it adds no line and stores the whole buffer, so an
    // operation has to end with it or its last line is missing from the row.
    configurar(TOrigemEnvio_Log::oePDV);
    tela->RegistrarLogNFCe(QStringLiteral("primeira"), &fita, 5101);
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), QString()) << "the copy is taken before the line";
    // The password value is masked before the line enters the buffer, so neither the log on the
    // screen nor the stored copy shows it.
    tela->RegistrarLogNFCe(QStringLiteral("segunda senha=Oculta;"), &fita, 5101);
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), QStringLiteral("   primeira"));
    tela->RegistrarLogNFCe(QStringLiteral("Gravar"), &fita, 5101);
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), QStringLiteral("   primeira\n   segunda senha=***;"));
    EXPECT_EQ(fita.toPlainText(), QStringLiteral("   primeira\n   segunda senha=***;"));

    // Without a buffer the text goes to another column, LOG_OPERACAO_ENVIO, and without the three
    // leading spaces.
    tela->RegistrarLogNFCe(QStringLiteral("sem fita"), nullptr, 5101);
    EXPECT_EQ(coluna("LOG_OPERACAO_ENVIO", 5101), "sem fita");
}

TEST_F(NFCe, ManagerOriginWritesOnlyOnGravarAndAppendsToTheStoredLog)
{
    host->execute("UPDATE KALVO_PDV.CUPOM SET LOG_OPERACAO_VENDA = '<p>venda no caixa</p>' WHERE ID_CUPOM = 5101");
    // With this origin the buffer starts empty while the row already holds the log of the sale.
    // "Gravar" must therefore append to the stored text; replacing it would lose what the till
    // wrote.
    configurar(TOrigemEnvio_Log::oeGerenciadoreDOC);
    tela->RegistrarLogNFCe(QStringLiteral("reenvio"), &fita, 5101);
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), QStringLiteral("venda no caixa"));
    tela->RegistrarLogNFCe(QStringLiteral("Gravar"), &fita, 5101);
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), QStringLiteral("venda no caixa\n   reenvio"));
}

// ---------------------------------------------------------------- resolve

TEST_F(NFCe, ResolveAuthorizesADocumentLeftInProcessing)
{
    // Coupon 5102 is in processing and the Manager holds it as RECEBIDA. The method sends one
    // resolve request, moves the row to A and returns a reply text that contains the key.
    configurar();
    documento(kChave5102, "RECEBIDA");
    const QString retorno =
        tela->ResolverNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_TRUE(retorno.contains(QString::fromStdString(kChave5102))) << retorno.toStdString();
    EXPECT_EQ(situacao(5102), "A");
    EXPECT_EQ(pedidos("/nfce/resolve"), 1);
    EXPECT_EQ(coluna("LOG_OPERACAO_VENDA", 5102), "") << "the resolve writes to the buffer only";
}

TEST_F(NFCe, ResolveOfAFinishedDocumentOnlyLogs)
{
    // For a document already authorized the result is empty, no resolve request goes out and the
    // log explains which coupons qualify.
    configurar();
    documento(kChave5103Nfce, "AUTORIZADA");
    EXPECT_TRUE(tela->ResolverNFCe(5103, QString::fromStdString(kChave5103Nfce), &fita, TTipoEnvioNFCe::teNFCE).isEmpty());
    EXPECT_EQ(pedidos("/nfce/resolve"), 0);
    EXPECT_NE(fita.toPlainText().indexOf(texto("Somente os Cupons com a situação em: Processamento")), -1);
}

struct FalhaResolve {
    // Exception class the simulator reports for the resolve request.
    const char* classe;
    bool descarta;
};
class NFCeFalhaResolve : public NFCe, public ::testing::WithParamInterface<FalhaResolve> {};

// The exception must not leave ResolverNFCe: its text goes to the log and the row goes to D for
// all three classes. They differ in the discard, which the stand-by and handle-not-found classes
// must not trigger.
TEST_P(NFCeFalhaResolve, FailedResolveSetsTypingAndDiscardsUnlessTheManagerWaits)
{
    configurar();
    documento(kChave5102, "RECEBIDA");
    // The raw literals are cut around the class name, so the JSON quotes belong to the literals
    // and the class is given without any.
    sim.applyScript(std::string(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/resolve", "failure": "exception", "class": ")")
                    + GetParam().classe + R"(", "text": "Falha no resolve"}]})");
    EXPECT_NO_THROW(tela->ResolverNFCe(5102, QString::fromStdString(kChave5102), &fita, TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(situacao(5102), "D");
    EXPECT_EQ(pedidos("/nfce/descarta"), GetParam().descarta ? 1 : 0);
    EXPECT_NE(fita.toPlainText().indexOf(QStringLiteral("Falha no resolve")), -1);
}

INSTANTIATE_TEST_SUITE_P(Classes, NFCeFalhaResolve,
                         ::testing::Values(FalhaResolve{"EspdManNFCeException", true},
                                           FalhaResolve{"EspdManNFCeStandByException", false},
                                           FalhaResolve{"EspdManNFCeHandleNotFoundException", false}),
                         [](const auto& info) { return std::string(info.param.classe); });

// ---------------------------------------------------------------- print

struct Impressao {
    const char* nome;
    const char* forma;          // FORMA_IMPRESSAO of the point of sale
    TTipoEnvioNFCe tipo;
    const char* tipoImpressao;  // I after the authorization, R a reprint
    const char* caminho;        // the request sent ("" none)
    const char* consulta;       // a part of its query or body
    const char* lancado;        // the program started for the PDF ("" none)
};
void PrintTo(const Impressao& i, std::ostream* os) { *os << i.nome; }
class NFCeImpressao : public NFCe, public ::testing::WithParamInterface<Impressao> {};

// Prints the same authorized coupon under different print forms and checks two effects: the
// request sent to the Manager and the program started locally.
TEST_P(NFCeImpressao, PrintFormDecidesTheRequest)
{
    kalvotest::ScratchDir pasta;
    // Temporary files of the print go to this test's own directory. The variable is declared after
    // the directory and so is destroyed before it.
    kalvotest::EnvVar tmp("TMPDIR", pasta.path().string());
    QStringList lancados;
    // Records the program instead of starting a printer command or a viewer, and reports success.
    // The function refers to the local list, so it must be replaced again before the test returns;
    // that is why the reset stands ahead of the ASSERT below.
    plat::files::setLauncher([&](const QString& programa, const QStringList&) {
        lancados << programa;
        return true;
    });
    host->execute("UPDATE KALVO_PDV.PDV SET FORMA_IMPRESSAO = :f WHERE SEQUENCIAL_PDV = 1", {std::string(GetParam().forma)});
    configurar();
    documento(kChave5103Nfce, "AUTORIZADA");
    // The same key is stored a second time with the default kind, for the case that prints through
    // the /nfe/ path.
    edocsim::Document nfe;
    nfe.key = kChave5103Nfce;
    nfe.situacao = "AUTORIZADA";
    sim.putDocument(nfe);
    tela->ImprimirNFe_NFCeManagerEdoc(QStringLiteral("5103"), QString::fromStdString(kChave5103Nfce), GetParam().tipo,
                                      texto(GetParam().tipoImpressao));
    plat::files::setLauncher({});
    std::vector<edocsim::LoggedRequest> feitos;
    // Keeps the print requests only, so other calls made on the way do not disturb the count of
    // one.
    for (const edocsim::LoggedRequest& r : sim.log())
        if (r.path.find("imprime") != std::string::npos || r.path.find("printmanager") != std::string::npos) feitos.push_back(r);
    if (*GetParam().caminho == 0) {
        EXPECT_TRUE(feitos.empty());
    } else {
        ASSERT_EQ(feitos.size(), 1u);
        EXPECT_EQ(feitos[0].path, GetParam().caminho);
        // The parameters may travel in the query or in the body, depending on the request, so both
        // are searched as one text.
        EXPECT_NE((feitos[0].query + feitos[0].body).find(GetParam().consulta), std::string::npos) << feitos[0].query << feitos[0].body;
    }
    // Joining the list checks number and name at once: no start gives "", and a second start would
    // give "lp lp".
    EXPECT_EQ(lancados.join(u' '), texto(GetParam().lancado));
}

// Forms E and P send nothing after an NFC-e authorization and print on a reprint, while form L
// fetches the PDF and prints it locally already the first time. An NF-e under form E does send a
// request at the first print and opens the PDF instead of using the printer.
INSTANTIATE_TEST_SUITE_P(
    Formas, NFCeImpressao,
    ::testing::Values(
        Impressao{"ManagerPrinterFirstPrint", "E", TTipoEnvioNFCe::teNFCE, "I", "", "", ""},
        Impressao{"ManagerPrinterReprint", "E", TTipoEnvioNFCe::teNFCE, "R", "/ManagerAPIWeb/nfce/imprime",
                  "Impressora=BALCAO-01&quantidade=1&TextoLivre=SEGUNDA%20VIA", ""},
        Impressao{"PrintManagerReprint", "P", TTipoEnvioNFCe::teNFCE, "R", "/ManagerAPIWeb/printmanager", "Visao=TspdNFCe", ""},
        Impressao{"PrintManagerFirstPrint", "P", TTipoEnvioNFCe::teNFCE, "I", "", "", ""},
        Impressao{"LocalPdfPrinted", "L", TTipoEnvioNFCe::teNFCE, "I", "/ManagerAPIWeb/nfce/imprime", "url=1", "lp"},
        Impressao{"NFeFormOpensThePdf", "E", TTipoEnvioNFCe::TeNFE, "I", "/ManagerAPIWeb/nfe/imprime", "ModoImpressao=PDF",
                  "xdg-open"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- set-up, sends and resends

TEST_F(NFCe, CompanyWithoutParametersChangesNothingAndOperationsRefuse)
{
    // Company 2 has no parameter row. The set-up accepts this silently and the refusal comes as an
    // exception at the first send, before any NFC-e request and with the row unchanged. A blank
    // password, tested further down, is refused by the set-up itself.
    tela->setarParametrosEDocNFCe(2, U_ControleTipoDocumento::TTipoConexao::tcDBE, 0, TOrigemEnvio_Log::oePDV, &pdv);
    try {
        tela->EnviarNFCe(5105, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE);
        ADD_FAILURE() << "a send without set-up must refuse";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(texto("não foram configurados")), -1) << e.what();
    }
    EXPECT_EQ(pedidos("/nfce/"), 0);
    EXPECT_EQ(situacao(5105), "D");

    host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_SENHA = ' ' WHERE CODIGO_EMPRESA = 1");
    try {
        configurar();
        ADD_FAILURE() << "a blank password must be refused";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), texto("Atenção! Senha não configurada!"));
    }
}

TEST_F(NFCe, SendChecksRefuseWithoutARequest)
{
    configurar();
    // Each expected warning is registered before the call that raises it. Coupon 5102 is refused
    // for being in processing; 5105 is in typing but selects contingency with a reason of two
    // spaces, which counts as none.
    dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido enviar NFCe em Digitação!"));
    EXPECT_FALSE(tela->EnviarNFCe(5102, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE));
    dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
    EXPECT_FALSE(tela->EnviarNFCe(5105, &fita, modo(9, "OFFLINE", "  "), TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(pedidos("/envia"), 0);
    EXPECT_EQ(situacao(5102), "P");
    EXPECT_EQ(situacao(5105), "D");
    EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 5105), "1") << "a refused send leaves the emission mode";
}

TEST_F(NFCe, OfflineKeySentInNormalModeAsksToIgnoreTheMode)
{
    configurar();
    // The key of 5104 carries emission type 9 while the send asks for mode 1. This mismatch adds
    // ignorarmodo=true as the last line of the text. In the second send, with mode 9, key and mode
    // agree and the line must be absent.
    ASSERT_TRUE(tela->EnviarNFCe(5104, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE)) << fita.toPlainText().toStdString();
    // TXT2 keeps the text as sent, with its header lines. value() returns an empty string for a
    // missing line, so a short text fails the comparison instead of crashing.
    QStringList enviado = QString::fromStdString(coluna("TXT2", 5104)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(enviado.value(0), QStringLiteral("Formato=tx2"));
    EXPECT_TRUE(enviado.value(1).startsWith(QLatin1String("NumLote=")));
    EXPECT_EQ(enviado.last(), QStringLiteral("ignorarmodo=true"));
    EXPECT_EQ(situacao(5104), "A");

    // The first send left the coupon on A, and only a coupon in typing may be sent, so the row is
    // set back by hand.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'D', DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 5104");
    sim.applyScript(R"({"next": [{"op": "send", "key": ")" + kChave5104 + R"(", "situacao": "REGISTRADA", "cstat": "999"}]})");
    EXPECT_TRUE(tela->EnviarNFCe(5104, &fita, modo(9, "OFFLINE", "Sem internet"), TTipoEnvioNFCe::teNFCE))
        << "a contingency send succeeds once the Manager registers it";
    enviado = QString::fromStdString(coluna("TXT2", 5104)).split(QStringLiteral("\r\n"));
    EXPECT_NE(enviado.last(), QStringLiteral("ignorarmodo=true"));
    EXPECT_EQ(situacao(5104), "D") << "registered offline, it waits at the Manager for a later resend";
}

TEST_F(NFCe, SendAndResendTable)
{
    // The steps run in this order on one database, simulator and log. Request counts accumulate
    // from step to step, and the two resends of 5103 use the same cancelled document, so moving a
    // step can change the results of later ones.
    configurar();
    // An NFC-e authorized: the row follows the Manager and no print request goes for form E.
    EXPECT_TRUE(tela->EnviarNFCe(5105, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(situacao(5105), "A");
    EXPECT_EQ(pedidos("/imprime"), 0);
    EXPECT_NE(fita.toPlainText().indexOf(QStringLiteral("Autorizado o uso da NFCe")), -1);

    // The NF-e form: the stored situation decides, since its result carries no reply.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'D', DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 5101");
    // The script decides the answer to the next send of this key. Its reason contains none of the
    // words that NFCeLeitura maps to P, so the rejection counts as final and the row ends on D.
    sim.applyScript(R"({"next": [{"op": "send", "key": ")" + kChave5101 + R"(", "situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeicao: CFOP invalido"}]})");
    EXPECT_FALSE(tela->EnviarNFCe(5101, &fita, modo(1, "Normal"), TTipoEnvioNFCe::TeNFE));
    EXPECT_EQ(situacao(5101), "D");
    EXPECT_EQ(pedidos("/nfe/descarta"), 1) << "a rejected document is discarded at the Manager";

    // An unknown coupon set aside (I with N) is marked not transmitted and nothing is sent.
    const int envios = pedidos("/envia");
    EXPECT_FALSE(tela->ReenviarNFCe(5106, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(situacao(5106), "B");
    EXPECT_EQ(pedidos("/envia"), envios);

    // Cancelled at the Manager and already C on the row: one line, false, the row untouched.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'C' WHERE ID_CUPOM = 5103");
    documento("50261147318625000160650010000002031000051035", "CANCELADA");
    // The message is counted below, so lines of the earlier steps must not be in the buffer.
    fita.clear();
    EXPECT_FALSE(tela->ReenviarNFCe(5103, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(fita.toPlainText().count(texto("O Cupom está CANCELADO na SEFAZ")), 1);
    EXPECT_EQ(fita.toPlainText().indexOf(texto("Atualização realizada!")), -1);
    EXPECT_EQ(coluna("CANCELAMENTO_USER", 5103), "");

    // Cancelled at the Manager while A on the row: the database cancellation.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'A' WHERE ID_CUPOM = 5103");
    // Same Manager document as in the step before; only the row differs. The result is false
    // again, although this time the row changes to C and records the user passed in.
    EXPECT_FALSE(tela->ReenviarNFCe(5103, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(situacao(5103), "C");
    EXPECT_EQ(coluna("CANCELAMENTO_USER", 5103), "CAIXA02");

    // A coupon left in processing that the Manager does not know goes back to typing and is sent.
    host->execute("UPDATE KALVO_PDV.CUPOM SET CHAVE_ACESSO = :c WHERE ID_CUPOM = 5102",
                  {std::string("50261147318625000160650010000002021000051020")});
    // The key is written to the row but no document is put in the simulator, which is what makes
    // the coupon unknown to the Manager.
    EXPECT_TRUE(tela->ReenviarNFCe(5102, &fita, modo(1, "Normal"), QStringLiteral("CAIXA02"), TTipoEnvioNFCe::teNFCE, 0));
    EXPECT_EQ(situacao(5102), "A");
}

TEST_F(NFCe, ManagerExceptionOnSendIsLoggedAndLeavesTheCouponToBeSentAgain)
{
    configurar();
    // The failure hits the send request itself, so the Manager has stored nothing. The row stays
    // on D, and the closing line of the send is logged even though an exception interrupted it.
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/envia", "failure": "exception", "class": "EspdManNFCeException", "text": "Falha simulada"}]})");
    EXPECT_FALSE(tela->EnviarNFCe(5105, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(situacao(5105), "D") << "the Manager holds nothing: the coupon may be sent again";
    EXPECT_NE(fita.toPlainText().indexOf(QStringLiteral("Falha simulada")), -1);
    EXPECT_NE(fita.toPlainText().indexOf(texto("Término do Envio da NFCe a SEFAZ")), -1);
}

TEST_F(NFCe, UnreadableConsultAfterTheSendKeepsTheCouponInProcessingAndLogsTheText)
{
    configurar();
    // Here the send goes through and the consult after it returns text that is not a valid reply.
    // The outcome is unknown, so the row must be P and not D: in typing, the coupon could be sent
    // a second time.
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/consulta", "failure": "reply", "text": "Servico indisponivel"}]})");
    EXPECT_FALSE(tela->EnviarNFCe(5105, &fita, modo(1, "Normal"), TTipoEnvioNFCe::teNFCE));
    EXPECT_EQ(situacao(5105), "P") << "the resolve brings it in line later";
    EXPECT_NE(fita.toPlainText().indexOf(QStringLiteral("Servico indisponivel")), -1);
}

TEST_F(NFCe, CFeSendSendsNothingAndFollowsTheStoredSituationAndMode)
{
    configurar();
    // This type transmits nothing, so the result comes from the stored situation and the mode:
    // coupon 5105 in typing gives false in mode 1 and true in mode 9.
    EXPECT_FALSE(tela->EnviarNFCe(5105, &fita, modo(1, "Normal"), TTipoEnvioNFCe::TeCFE));
    EXPECT_TRUE(tela->EnviarNFCe(5105, &fita, modo(9, "OFFLINE", "Sem internet"), TTipoEnvioNFCe::TeCFE));
    EXPECT_EQ(pedidos("/envia"), 0);
    EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 5105), "9") << "the selected mode is kept while nothing was transmitted";
}

TEST_F(NFCe, RejectionThatMeansLateOrStandByClearsTheOfflineFlag)
{
    configurar();
    // The wording of the reason decides: the late emission sets the flag of 5104 to 0, while an
    // unrelated rejection leaves 5101 at 1.
    tela->TratarRejeicaoManagerNFCe(QStringLiteral("Rejeicao: data-hora de emissao atrasada"), 5104);
    EXPECT_EQ(coluna("RESOLVER_CONTINGENCIA_OFFLINE", 5104), "0");
    tela->TratarRejeicaoManagerNFCe(QStringLiteral("Rejeicao: outra"), 5101);
    EXPECT_EQ(coluna("RESOLVER_CONTINGENCIA_OFFLINE", 5101), "1");
    const double primeiro = tela->GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE);
    // The batch number is a double, but whole numbers of this kind are exact in it, so comparing
    // with == is sound. Two calls in a row must differ by exactly 1.
    EXPECT_EQ(tela->GerarNFCeNumeroLote(TTipoEnvioNFCe::TeNFE), primeiro + 1) << "selected by name, the next number each time";
}

} // namespace
