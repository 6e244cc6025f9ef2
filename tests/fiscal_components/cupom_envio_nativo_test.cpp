// The component screen's retail-coupon replies, tape and sends as the point of sale calls them:
// the consult parser, the contingency adjustments after a send, the coupon tape, the send's
// outcomes against the manager simulator, the print forms with a recording print service and
// the checks on the PDF a print reply names.
#include <gtest/gtest.h>
#include <QFile>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/core/Files.h"
#include "tests/fiscal_components/CupomNativoFixture.h"

namespace {

using namespace cupomtest;
using plat::ui::MsgType;

// ---------------------------------------------------------------- the consult parser

struct Leitura {
    const char* situacao;   // the Manager's word
    const char* motivo;     // the reason
    const char* letra;      // the situation read
};
class CupomLeitura : public CupomNativo, public ::testing::WithParamInterface<Leitura> {};

// Feeds the parser a complete consult reply and checks the letter together with the fields that
// don't depend on the case.
TEST_P(CupomLeitura, SituationWordAndReasonGiveTheLetter)
{
    configurar();
    TRetornoManager r;
    // The fields are separated by "|", with the reason ahead of the situation word, the reverse of
    // their order in Leitura. The two empty fields after the e-mail keep the later ones in place:
    // protocol, key, code, reason, word, a flag, e-mail, two blanks, two numbers, cancellation
    // protocol and XML.
    const QString resposta = QStringLiteral("150260000001|") + QString::fromStdString(kChave5101) + QStringLiteral("|100|")
                           + texto(GetParam().motivo) + u'|' + texto(GetParam().situacao)
                           + QStringLiteral("|1|joao@exemplo.com|||201|1|135260000000001|<nfeProc/>");
    tela->lerRetornoConsultaNFCe(resposta, r, 5101);
    EXPECT_EQ(r.situacao, texto(GetParam().letra));
    EXPECT_EQ(r.protocolo, QStringLiteral("150260000001"));
    // The reply has no field of its own for this digit; it has to be taken from the access key.
    EXPECT_EQ(r.digitoChaveAcesso, QStringLiteral("4"));
    EXPECT_EQ(r.destinatariosEmail, QStringLiteral("joao@exemplo.com"));
    EXPECT_EQ(r.protocoloCancelamento, QStringLiteral("135260000000001"));
    EXPECT_EQ(r.xmlDestinatario, QStringLiteral("<nfeProc/>"));
    // Comes from the argument and not from the reply, which doesn't carry the coupon's id.
    EXPECT_EQ(r.id_documento, 5101);
}

// The reason can overrule the word. AUTORIZADA with a reason about duplicity gives P and not A,
// and REJEITADA gives P instead of D when the coupon isn't in the SEFAZ base. Upper and lower case
// make no difference. A reason that is exactly "null" gives P, while "campo null" leaves the word
// in charge. RECEBIDA becomes P when the reason speaks of processing; with "Aguardando" the word
// itself is passed on, and an empty word with an empty reason stays empty.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomLeitura,
    ::testing::Values(Leitura{"AUTORIZADA", "Autorizado o uso da NFC-e", "A"},
                      Leitura{"AUTORIZADA", "Rejeicao: Duplicidade de NFC-e", "P"},
                      Leitura{"autorizada", "rejeicao: duplicidade", "P"}, Leitura{"Cancelada", "Cancelamento homologado", "C"},
                      Leitura{"DENEGADA", "Uso denegado", "G"}, Leitura{"REJEITADA", "Rejeicao: CFOP invalido", "D"},
                      Leitura{"INUTILIZADA", "Numero inutilizado", "D"}, Leitura{"", "null", "P"},
                      Leitura{"AUTORIZADA", "campo null", "A"}, Leitura{"RECEBIDA", "Lote em processamento", "P"},
                      Leitura{"RECEBIDA", "Aguardando", "RECEBIDA"}, Leitura{"ENVIADA", "Documento enviado", "P"},
                      Leitura{"REJEITADA", "NFC-e não consta na base de dados da SEFAZ", "P"},
                      Leitura{"", "", ""}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

struct Contingencia {
    const char* modo;        // the emission mode's description
    const char* resposta;    // situation word and reason of the consult after the send
    const char* codigo;      // the reply code read
    const char* letra;       // the situation read
    const char* linha;       // the coupon row afterwards
    bool ajustado;           // the reason becomes "NFCe emitida em Contingência " + mode
};
class CupomContingencia : public CupomNativo, public ::testing::WithParamInterface<Contingencia> {};

// Runs the two steps that follow a send: lerRetornoEnvioNFCe reads the reply and adjusts it for
// the emission mode, then aplicarRetornoNFCe writes the outcome to the coupon's row.
TEST_P(CupomContingencia, ModeDescriptionAdjustsTheReplyAfterTheSend)
{
    configurar();
    documento(kChave5104, "AUTORIZADA");   // what a discard would reach
    // "REGISTRADA;Registrada 999" gives the word as item 0 and the reason as item 1; they go into
    // the reply in the opposite order.
    const QStringList campos = texto(GetParam().resposta).split(u';');
    // The code field is 100 in every case. Where 999 or 124 is expected, that number stands in the
    // reason: "Registrada 999" is read as code 999 and "DPEC 124 recebido" as 124.
    const QString resposta = QStringLiteral("150260000007|") + QString::fromStdString(kChave5104) + QStringLiteral("|100|")
                           + campos.value(1) + u'|' + campos.value(0) + QStringLiteral("|0||||204|1||");
    TRetornoManager r;
    tela->lerRetornoEnvioNFCe(QString::fromStdString(kChave5104), resposta, r, texto(GetParam().modo), TTipoEnvioNFCe::teNFCE, 5104);
    EXPECT_EQ(r.codigoRetorno, texto(GetParam().codigo));
    EXPECT_EQ(r.situacao, texto(GetParam().letra));
    // An adjusted reply loses the Manager's reason and also carries the mode's description;
    // otherwise the reason must come through unchanged.
    if (GetParam().ajustado) {
        EXPECT_EQ(r.descricaoRetorno, texto("NFCe emitida em Contingência ") + texto(GetParam().modo));
        EXPECT_EQ(r.descricaoFormaEmissao, texto(GetParam().modo));
    } else {
        EXPECT_EQ(r.descricaoRetorno, campos.value(1));
    }
    // The row doesn't simply take the letter read. With R, REGISTRADA or RECEBIDA the coupon ends
    // in D, while A and P are written as they are.
    tela->aplicarRetornoNFCe(r, &fita, TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(situacao(5104), GetParam().linha);
}

// The exact description matters. OFFLINE turns REGISTRADA into R, whereas "Contingencia Offline"
// rewrites the reason but keeps the word. An AUTORIZADA reply stays A and unadjusted under OFFLINE
// but becomes P under FSDA. Normal changes nothing, even for the same REGISTRADA reply.
INSTANTIATE_TEST_SUITE_P(
    Modos, CupomContingencia,
    ::testing::Values(Contingencia{"OFFLINE", "REGISTRADA;Registrada em contingencia", "100", "R", "D", true},
                      Contingencia{"OFFLINE", "AUTORIZADA;Autorizado", "100", "A", "A", false},
                      Contingencia{"FS-DA", "REGISTRADA;Registrada 999", "999", "REGISTRADA", "D", true},
                      Contingencia{"DPEC", "RECEBIDA;DPEC 124 recebido", "124", "RECEBIDA", "D", true},
                      Contingencia{"FSDA", "AUTORIZADA;Autorizado", "100", "P", "P", true},
                      Contingencia{"Contingencia Offline", "REGISTRADA;Registrada", "100", "REGISTRADA", "D", true},
                      Contingencia{"Normal", "REGISTRADA;Registrada", "100", "REGISTRADA", "D", false}),
    [](const auto& info) { return "caso" + std::to_string(info.index); });

// A reply without any "|" can't be split into fields, so it has to surface as an exception and not
// as an empty result.
TEST_F(CupomNativo, UnreadableReplyAfterTheSendRaisesTheManagersProblemWithACarriageReturn)
{
    configurar();
    TRetornoManager r;
    try {
        tela->lerRetornoEnvioNFCe(QString(), QStringLiteral("Servico indisponivel"), r, QStringLiteral("Normal"), TTipoEnvioNFCe::teNFCE,
                                  5105);
        // ADD_FAILURE only records the failure and goes on, so the catch below doesn't mistake it
        // for the expected exception.
        ADD_FAILURE() << "an unreadable reply must raise";
    } catch (const std::exception& e) {
        // Only the beginning is compared. The carriage return at its end belongs to the check,
        // since this screen breaks its message lines with CR.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(texto("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! \r")))
            << e.what();
    }
}

TEST_F(CupomNativo, XmlOfTheReplyIsStoredWithoutItsWrapper)
{
    configurar();
    // The CDATA wrapper and the line break before its end go away, while the raw reply is stored
    // in its own column exactly as given.
    tela->GravarXMLRetornoSefaz(QStringLiteral("<![CDATA[<nfeProc><NFe/></nfeProc>\r\n]]>"), QStringLiteral("resposta|crua"), 5101);
    EXPECT_EQ(coluna("XML_SEFAZ", 5101), "<nfeProc><NFe/></nfeProc>");
    EXPECT_EQ(coluna("RETORNO_SEFAZ", 5101), "resposta|crua");
    // Text without a wrapper comes back unchanged, so cleaning an already clean XML does no harm.
    EXPECT_EQ(TF_eDoc_Nativo::limparXMLRetorno(QStringLiteral("<a/>")), QStringLiteral("<a/>"));
}

// ---------------------------------------------------------------- the coupon tape

struct Fita {
    const char* nome;
    TOrigemEnvio_Log origem;
    bool comFita;
    int cupom;
    const char* linhas;          // occurrences written in turn, separated by ";"
    const char* exibido;         // the tape's text afterwards
    const char* guardado;        // LOG_OPERACAO_VENDA as plain text ("-": left as it was)
    const char* envio;           // LOG_OPERACAO_ENVIO
};
void PrintTo(const Fita& f, std::ostream* os) { *os << f.nome; }
class CupomFita : public CupomNativo, public ::testing::WithParamInterface<Fita> {};

// Writes the case's occurrences one after another and then compares three places: the tape on
// screen, the sale log and the send log of the coupon.
TEST_P(CupomFita, OriginAndCouponDecideWhatIsStored)
{
    // Gives the sale log a known content, so that "left as it was" can be told from "stored empty"
    // and from "stored after the old text".
    host->execute("UPDATE KALVO_PDV.CUPOM SET LOG_OPERACAO_VENDA = '<p>venda no caixa</p>' WHERE ID_CUPOM = 5101");
    configurar(GetParam().origem);
    // Without a tape the screen gets a null pointer, as from a caller that has no window to write
    // to.
    for (const QString& l : texto(GetParam().linhas).split(u';'))
        tela->RegistrarLogNFCe(l, GetParam().comFita ? &fita : nullptr, GetParam().cupom);
    EXPECT_EQ(fita.toPlainText(), texto(GetParam().exibido));
    const std::string guardado = GetParam().guardado;
    // Row 5101 is read even when the case writes for coupon 0, which proves that a call without a
    // coupon left it alone. For "-" the text expected is the one put there at the start.
    EXPECT_EQ(plano(coluna("LOG_OPERACAO_VENDA", 5101)), guardado == "-" ? QStringLiteral("venda no caixa") : texto(GetParam().guardado));
    EXPECT_EQ(coluna("LOG_OPERACAO_ENVIO", 5101), GetParam().envio);
}

// With the point of sale's origin each call stores the tape and then adds its line: in "um;dois"
// the second call stores "   um" and then shows "dois", so the stored text is one line behind.
// Gravar is a command that stores the tape without showing a line of its own, which is how the
// last line gets saved. With the Manager's origin only Gravar stores, and the tape goes after the
// sale's text instead of replacing it. Lines are indented by three spaces, and a password is
// masked both on screen and in the row.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomFita,
    ::testing::Values(
        // The stored tape is the one before the call's own line.
        Fita{"PointOfSaleLags", TOrigemEnvio_Log::oePDV, true, 5101, "um;dois", "   um\n   dois", "   um", ""},
        Fita{"GravarStoresAndIsNotShown", TOrigemEnvio_Log::oePDV, true, 5101, "um;Gravar", "   um", "   um", ""},
        Fita{"SendingThreadAsThePointOfSale", TOrigemEnvio_Log::oeThreadEnvio, true, 5101, "um;dois", "   um\n   dois", "   um", ""},
        Fita{"CouponZeroIsShownOnly", TOrigemEnvio_Log::oePDV, true, 0, "um;Gravar", "   um", "-", ""},
        Fita{"ManagerOriginStoresOnGravarAfterTheStoredTape", TOrigemEnvio_Log::oeGerenciadoreDOC, true, 5101, "um;dois;Gravar",
             "   um\n   dois", "venda no caixa\n   um\n   dois", ""},
        Fita{"ManagerOriginWithoutGravarStoresNothing", TOrigemEnvio_Log::oeGerenciadoreDOC, true, 5101, "um", "   um", "-", ""},
        Fita{"WithoutTapeTheOccurrenceGoesToTheSendLog", TOrigemEnvio_Log::oePDV, false, 5101, "sem fita", "", "-", "sem fita"},
        Fita{"WithoutTapeAndCouponNothingHappens", TOrigemEnvio_Log::oePDV, false, 0, "nada", "", "-", ""},
        Fita{"PasswordOfAQuotedCookieIsMasked", TOrigemEnvio_Log::oePDV, true, 5101, "senha=S3nh@Secreta;Gravar",
             "   senha=***", "   senha=***", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- sends

struct EnvioCupom {
    const char* nome;
    int cupom;
    short codigo;            // the emission mode chosen
    const char* descricao;
    const char* roteiro;     // the simulator's script before the send ("" none)
    bool resultado;
    const char* linha;       // the coupon's situation afterwards
    const char* fitaTem;     // a line the tape shows
};
void PrintTo(const EnvioCupom& e, std::ostream* os) { *os << e.nome; }
class CupomEnvio : public CupomNativo, public ::testing::WithParamInterface<EnvioCupom> {};

// Sends one coupon and checks the returned value, the row and the tape separately, because they
// can disagree: a send may return true while the coupon stays in P or goes back to D.
TEST_P(CupomEnvio, OutcomeOfTheSend)
{
    configurar();
    // Looks at the first character, so "" means that the simulator answers in its usual way.
    if (*GetParam().roteiro) sim.applyScript(GetParam().roteiro);
    // Any mode but 1 needs a reason, or the checks before the send would refuse it with a warning
    // and the case would not reach the Manager.
    TFormaEmissao forma = modo(GetParam().codigo, GetParam().descricao, GetParam().codigo == 1 ? "" : "Sem internet");
    EXPECT_EQ(tela->EnviarNFCe(GetParam().cupom, &fita, forma, TTipoEnvioNFCe::teNFCE), GetParam().resultado)
        << fita.toPlainText().toStdString();
    EXPECT_EQ(situacao(GetParam().cupom), GetParam().linha);
    EXPECT_TRUE(registrou(texto(GetParam().fitaTem))) << fita.toPlainText().toStdString();
    // The closing line is expected in every case, including the refused send and the Manager's
    // exception, so the failing paths have to write it too.
    EXPECT_TRUE(registrou(texto("Término do Envio da NFCe a SEFAZ")));
}

// Makes the next send of 5105 answer that the batch is still being processed. The string lives as
// long as the program, so the c_str() pointers kept in the table stay valid.
const std::string kSemResposta = R"({"next": [{"op": "send", "key": ")" + kChave5105
                               + R"(", "situacao": "RECEBIDA", "cstat": "105", "motivo": "Lote em processamento"}]})";

// The two processing cases get the same reply and both leave the row in P, but the result is false
// in Normal mode and true in FSDA, where the coupon counts as issued in contingency. Refused
// numbering and a Manager exception return false and leave the coupon in D, so it can be sent
// again.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomEnvio,
    ::testing::Values(
        EnvioCupom{"AuthorisedIsTrue", 5105, 1, "Normal", "", true, "A", "   Autorizado o uso da NFCe"},
        EnvioCupom{"ProcessingInNormalModeIsFalse", 5105, 1, "Normal", kSemResposta.c_str(), false, "P", "   Lote em processamento"},
        EnvioCupom{"ProcessingInContingencyIsTrue", 5105, 9, "FSDA", kSemResposta.c_str(), true, "P",
                   "   NFCe emitida em Contingência FSDA"},
        EnvioCupom{"OfflineRegisteredGoesBackToTyping", 5104, 9, "OFFLINE",
                   R"({"next": [{"op": "send", "key": "50261147318625000160650010000002049000051046", "situacao": "REGISTRADA", "cstat": "999"}]})",
                   true, "D", "   NFCe emitida em Contingência OFFLINE"},
        EnvioCupom{"AutomaticNumberingRefusesBeforeProcessing", 5105, 1, "Normal", R"({"config": {"nfce": {"NumeroAutomatico": "1"}}})",
                   false, "D", "automática ativa no ManagerEdoc."},
        EnvioCupom{"ManagerExceptionIsFalse", 5105, 1, "Normal",
                   R"({"failures": [{"path": "/ManagerAPIWeb/nfce/envia", "failure": "exception", "class": "EspdManNFCeException", "text": "Falha simulada"}]})",
                   false, "D", "Falha simulada"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CupomNativo, AutomaticNumberingMessageBreaksItsLinesWithCarriageReturns)
{
    configurar();
    sim.applyScript(R"({"config": {"nfce": {"NumeroAutomatico": "1"}}})");
    TRetornoManager r;
    // Calls the batch send directly, because EnviarNFCe returns just a bool and the message is
    // needed whole.
    tela->enviarLoteNFCe(&fita, modo(1, "Normal"), r, TTipoEnvioNFCe::teNFCE, 5105);
    // Compared as a whole, so the carriage returns, the spelling and the spaces that indent the
    // second and third lines are all fixed by this test.
    EXPECT_EQ(r.descricaoRetorno, texto("Atenção! Operação não permitida!\r    O ducumento NFC-e está com numeração\r"
                                        "      automática ativa no ManagerEdoc."));
    // The refusal comes before the send: no request to the send address may have left.
    EXPECT_EQ(pedidos("/nfce/envia"), 0);
    EXPECT_EQ(cor(texto("Atenção! Operação não permitida!")), QColor(Qt::red));
}

// The return value is false as for any failed send, so exceptionStandBy is what lets a caller
// recognise a Manager in stand-by.
TEST_F(CupomNativo, StandByFailureOfTheSendIsRemembered)
{
    configurar();
    EXPECT_FALSE(tela->exceptionStandBy());
    // The class name in the reply is what differs from the plain EspdManNFCeException used in the
    // table of sends.
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/envia", "failure": "exception", "class": "EspdManNFCeStandByException", "text": "Manager em espera"}]})");
    TFormaEmissao forma = modo(1, "Normal");
    EXPECT_FALSE(tela->EnviarNFCe(5105, &fita, forma, TTipoEnvioNFCe::teNFCE));
    EXPECT_TRUE(tela->exceptionStandBy());
}

TEST_F(CupomNativo, EveryFailingCheckWarnsAndNothingIsTouched)
{
    configurar();
    // In processing and in contingency without a reason: both warnings, in order.
    dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido enviar NFCe em Digitação!\rUtilize o botão resolver"));
    // The second warning has to appear although the first check has already failed: the checks run
    // to the end instead of stopping early.
    dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
    // A reason made of blanks counts as no reason.
    TFormaEmissao forma = modo(9, "OFFLINE", "  ");
    EXPECT_FALSE(tela->EnviarNFCe(5102, &fita, forma, TTipoEnvioNFCe::teNFCE));
    // Checks on the coupon come before any traffic, so a refused send leaves no request behind.
    EXPECT_EQ(pedidos("/envia"), 0);
    EXPECT_EQ(situacao(5102), "P");
    EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 5102), "1") << "a refused send leaves the emission mode";

    // The resolve check of a coupon in typing.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 5102");
    // validarEnvioNFCe judges the row of an open query, so the query is opened after the update
    // that puts the coupon in typing.
    plat::db::Query q(&pdv);
    q.sql.setText(QStringLiteral("SELECT SITUACAO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5102"));
    q.open();
    dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido resolver NFCe em Processamento!\rUtilize o botão enviar"));
    // "R" asks for the resolve check, which wants a coupon in processing, so the D row is refused
    // with a warning.
    EXPECT_FALSE(tela->validarEnvioNFCe(q, QStringLiteral("R"), modo(1, "Normal")));
    // "E" asks for the send check; the same row passes it without a dialog.
    EXPECT_TRUE(tela->validarEnvioNFCe(q, QStringLiteral("E"), modo(1, "Normal")));
}

// The key of 5104, 50261147318625000160650010000002049000051046, carries emission mode 9 right
// after the number 000000204. Sending it in mode 1 contradicts the key, and the extra last line
// tells the Manager to ignore that.
TEST_F(CupomNativo, OfflineKeyInNormalModeEndsTheSentTextWithIgnorarmodo)
{
    configurar();
    TFormaEmissao normal = modo(1, "Normal");
    // ASSERT and not EXPECT, since the lines below read the text that a successful send stored.
    ASSERT_TRUE(tela->EnviarNFCe(5104, &fita, normal, TTipoEnvioNFCe::teNFCE)) << fita.toPlainText().toStdString();
    // TXT2 holds the text as it was sent, with its lines separated by CR LF.
    QStringList enviado = QString::fromStdString(coluna("TXT2", 5104)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(enviado.value(0), QStringLiteral("Formato=tx2"));
    EXPECT_TRUE(enviado.value(1).startsWith(QLatin1String("NumLote=")));
    EXPECT_EQ(enviado.last(), QStringLiteral("ignorarmodo=true"));

    // The first send has authorised the coupon, so it goes back to typing without an authorisation
    // date; otherwise the second send would be refused.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'D', DATA_AUTORIZACAO = NULL WHERE ID_CUPOM = 5104");
    TFormaEmissao offline = modo(9, "OFFLINE", "Sem internet");
    EXPECT_TRUE(tela->EnviarNFCe(5104, &fita, offline, TTipoEnvioNFCe::teNFCE));
    enviado = QString::fromStdString(coluna("TXT2", 5104)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(enviado.last(), QStringLiteral("SALVAR")) << "sent in mode 9 the key's mode stands";
    EXPECT_EQ(coluna("TIPO_EMISSAO_NFCE", 5104), "9");
}

TEST_F(CupomNativo, EmissionDateFollowsTodayOnlyInTheCurrentMonthBeforeTheAuthorisation)
{
    configurar();
    // Going back two months puts 5101 in an earlier month whatever the day the test runs.
    sql("UPDATE KALVO_PDV.CUPOM SET DATA_EMISSAO = TRUNC(SYSDATE) - 1/24 WHERE ID_CUPOM = 5105;\n"
        "UPDATE KALVO_PDV.CUPOM SET DATA_EMISSAO = ADD_MONTHS(TRUNC(SYSDATE), -2) WHERE ID_CUPOM = 5101");
    // Taken before the calls, so the later comparison shows whether the method touched the date.
    const std::string antes = coluna("TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY')", 5101);
    tela->atualizarDataEmissaoCupom(5105);
    tela->atualizarDataEmissaoCupom(5101);
    EXPECT_EQ(coluna("CASE WHEN TRUNC(DATA_EMISSAO) = TRUNC(SYSDATE) THEN 'hoje' END", 5105), "hoje");
    EXPECT_EQ(coluna("TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY')", 5101), antes) << "a coupon of an earlier month keeps its date";
}

TEST_F(CupomNativo, NFeOfACouponGoesToTheNFeForm)
{
    configurar();
    TRetornoManager r;
    // The type TeNFE sends the coupon as an NF-e, so the request must go to the nfe address and
    // not to the nfce one.
    tela->enviarLoteNFeCupom(&fita, modo(1, "Normal"), r, TTipoEnvioNFCe::TeNFE, 5101);
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/envia"), 1);
    // The row has to be checked here, because the result r stays empty when the NF-e is
    // authorised.
    EXPECT_EQ(situacao(5101), "A");
    EXPECT_TRUE(registrou(QStringLiteral("   Autorizado o uso da NFe")));
    EXPECT_TRUE(r.situacao.isEmpty()) << "the NF-e send's result carries only a failure";
    // The test makes no print call of its own: the PDF is requested by the send once the NF-e is
    // authorised.
    EXPECT_EQ(pedidos("/nfe/imprime"), 1) << "the authorised NF-e's PDF";
}

// ---------------------------------------------------------------- print

struct Impressao {
    const char* nome;
    const char* forma;          // FORMA_IMPRESSAO of the point of sale
    TTipoEnvioNFCe tipo;
    const char* tipoImpressao;  // I after the authorisation, R a reprint
    const char* caminho;        // the request sent ("" none)
    const char* consulta;       // a part of its query or body
    const char* lancado;        // the program started for the PDF ("" none)
};
void PrintTo(const Impressao& i, std::ostream* os) { *os << i.nome; }
class CupomImpressao : public CupomNativo, public ::testing::WithParamInterface<Impressao> {};

// Sets the print form of the point of sale, prints a coupon and checks the one request sent, or
// that none was, and the program started for the PDF.
TEST_P(CupomImpressao, PrintFormDecidesTheRequest)
{
    QStringList lancados;
    // Notes the program's name and reports success, so nothing is really printed or opened.
    plat::files::setLauncher([&](const QString& programa, const QStringList&) {
        lancados << programa;
        return true;
    });
    // Written before configurar, because the screen takes the form from the point of sale's
    // parameters when it is configured.
    host->execute("UPDATE KALVO_PDV.PDV SET FORMA_IMPRESSAO = :f WHERE SEQUENCIAL_PDV = 1", {std::string(GetParam().forma)});
    configurar();
    documento(kChave5103, "AUTORIZADA");
    edocsim::Document nfe;
    nfe.key = kChave5103;
    nfe.situacao = "AUTORIZADA";
    sim.putDocument(nfe);
    tela->ImprimirNFe_NFCeManagerEdoc(QString(), QString::fromStdString(kChave5103), GetParam().tipo, texto(GetParam().tipoImpressao));
    // Done before the assertions: the launcher refers to the local lancados, and a failing ASSERT
    // leaves the test at once.
    plat::files::setLauncher({});
    std::vector<edocsim::LoggedRequest> impressos = feitos("imprime");
    // The print service has an address without "imprime" in it, so its requests are collected by a
    // second search.
    for (const edocsim::LoggedRequest& r : feitos("printmanager")) impressos.push_back(r);
    if (*GetParam().caminho == 0) {
        EXPECT_TRUE(impressos.empty());
    } else {
        ASSERT_EQ(impressos.size(), 1u);
        EXPECT_EQ(impressos[0].path, GetParam().caminho);
        // Parameters may travel in the query or in the body, so both are searched as one text.
        EXPECT_NE((impressos[0].query + impressos[0].body).find(GetParam().consulta), std::string::npos)
            << impressos[0].query << impressos[0].body;
    }
    EXPECT_EQ(lancados.join(u' '), texto(GetParam().lancado));
    if (*GetParam().lancado) {
        // The file is named after the access key and lies in the client's temporary folder.
        // Starting with "%PDF" shows that the PDF itself was saved and not an address or an error
        // page.
        QFile pdf(plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(), QString::fromStdString(kChave5103) + ".pdf"));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << pdf.fileName().toStdString();
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    }
}

// With forms E and P this call sends nothing after the authorisation (I); only a reprint (R) makes
// a request, and the Manager printer's reprint is marked SEGUNDA VIA. Form L fetches the PDF in
// both cases and passes it to lp. An NF-e is opened with xdg-open even though the point of sale
// has form E.
INSTANTIATE_TEST_SUITE_P(
    Formas, CupomImpressao,
    ::testing::Values(
        Impressao{"ManagerPrinterFirstPrint", "E", TTipoEnvioNFCe::teNFCE, "I", "", "", ""},
        Impressao{"ManagerPrinterReprint", "E", TTipoEnvioNFCe::teNFCE, "R", "/ManagerAPIWeb/nfce/imprime",
                  "Impressora=BALCAO-01&quantidade=1&TextoLivre=SEGUNDA%20VIA", ""},
        Impressao{"PrintServiceReprint", "P", TTipoEnvioNFCe::teNFCE, "R", "/ManagerAPIWeb/printmanager", "Visao=TspdNFCe", ""},
        Impressao{"PrintServiceFirstPrint", "P", TTipoEnvioNFCe::teNFCE, "I", "", "", ""},
        Impressao{"LocalPdfPrinted", "L", TTipoEnvioNFCe::teNFCE, "I", "/ManagerAPIWeb/nfce/imprime", "url=1", "lp"},
        Impressao{"LocalPdfReprint", "L", TTipoEnvioNFCe::teNFCE, "R", "/ManagerAPIWeb/nfce/imprime", "TextoLivre=SEGUNDA%20VIA", "lp"},
        Impressao{"NFeFormOpensThePdf", "E", TTipoEnvioNFCe::TeNFE, "I", "/ManagerAPIWeb/nfe/imprime", "ModoImpressao=PDF", "xdg-open"},
        // This back-end prints a CF-e by the point of sale's form, not as an NF-e.
        Impressao{"CFeByThePrintForm", "L", TTipoEnvioNFCe::TeCFE, "I", "/ManagerAPIWeb/nfce/imprime", "url=1", "lp"}),
    [](const auto& info) { return std::string(info.param.nome); });

// chave is the key asked for, endereco the address the Manager's reply gives for the PDF, and erro
// a part of the message that must come out.
struct PdfRecusado {
    const char* nome;
    const char* chave;
    const char* endereco;   // the print reply ("" the simulator's own)
    const char* erro;
};
void PrintTo(const PdfRecusado& p, std::ostream* os) { *os << p.nome; }
class CupomPdfRecusado : public CupomNativo, public ::testing::WithParamInterface<PdfRecusado> {};

// The exception alone is not enough: no program may have been started and no file may remain under
// the key's name.
TEST_P(CupomPdfRecusado, NothingIsKeptOrPrinted)
{
    QStringList lancados;
    plat::files::setLauncher([&](const QString& programa, const QStringList&) {
        lancados << programa;
        return true;
    });
    host->execute("UPDATE KALVO_PDV.PDV SET FORMA_IMPRESSAO = 'L' WHERE SEQUENCIAL_PDV = 1");
    configurar();
    // The short key gets no document, since its case is meant to fail on the key itself.
    if (std::string(GetParam().chave).size() == 44) documento(GetParam().chave, "AUTORIZADA");
    std::string endereco = GetParam().endereco;
    const std::string porta = std::to_string(sim.port());
    // The simulator's port is known only at run time, so "{porta}", seven characters, is replaced
    // here. Addresses without it stay as they are.
    if (const auto p = endereco.find("{porta}"); p != std::string::npos) endereco.replace(p, 7, porta);
    // Replaces the simulator's reply to the print request with the bare address, the form in which
    // the Manager names the PDF.
    if (!endereco.empty())
        sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfce/imprime", "failure": "reply", "text": ")" + endereco + R"("}]})");
    try {
        tela->ImprimirNFe_NFCeManagerEdoc(QString(), QString::fromStdString(GetParam().chave), TTipoEnvioNFCe::teNFCE, QStringLiteral("I"));
        ADD_FAILURE() << "the PDF must be refused";
    } catch (const std::exception& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(texto(GetParam().erro)), -1) << e.what();
    }
    // Reached in every case, as the expected exception has been caught above; the launcher must
    // not outlive the local list it writes to.
    plat::files::setLauncher({});
    EXPECT_TRUE(lancados.isEmpty());
    EXPECT_FALSE(QFile::exists(plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(), QString::fromStdString(GetParam().chave) + ".pdf")));
}

// The messages tell which check refused the PDF. Another host or a scheme other than http is
// refused by the address. The health page is on the simulator itself, so its address passes and
// the content is refused for not being a PDF. In the last case the address is on the simulator
// too, so the refusal has to come from the key "../12345", which would otherwise become part of
// the file's name.
INSTANTIATE_TEST_SUITE_P(
    Casos, CupomPdfRecusado,
    ::testing::Values(
        PdfRecusado{"AnotherHost", "50261147318625000160650010000002031000051035", "http://outro.exemplo.invalid/nota.pdf",
                    "Endereço do PDF recusado"},
        PdfRecusado{"NotHttp", "50261147318625000160650010000002031000051035", "file:///etc/passwd", "Endereço do PDF recusado"},
        PdfRecusado{"NotAPdf", "50261147318625000160650010000002031000051035", "http://127.0.0.1:{porta}/_sim/health",
                    "não devolveu um PDF"},
        PdfRecusado{"KeyThatIsNotFortyFourDigits", "../12345", "http://127.0.0.1:{porta}/_sim/pdf/12345.pdf",
                    "Chave de acesso inválida para o PDF"}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
