// The traceability export of a manifest over the library's stand-in
// (tools/libkalvo_rastreabilidade_sim.so): parameters, the store per manifest and per order, the
// send on a private session, the situations, the failure notification and its template, the
// group-only customer's order, and the password, which reaches only the library.
#include <gtest/gtest.h>

#include <cstring>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include "frame/GlobalRegistry.h"
#include "integrations/U_IntegracaoSafeTrace.h"
#include "integrations/api/Integracoes.h"
#include "platform/db/Database.h"
#include "platform/net/HttpClient.h"
#include "tests/integrations/Rastreabilidade.h"

namespace {

namespace st = U_IntegracaoSafeTrace;
using plat::ui::MsgType;
using rastreabilidadetest::Rastreabilidade;

// EachOrderIsStoredSentAndTheManifestMarked compares this text's length with the one the library
// logged, so it has to agree with the password the export reads from the parameters.
const char* const kSenha = "s3nha-rastreio-91";

// Every Qt message of the test, to look for the password in them.
QStringList& mensagensQt()
{
    // Qt takes a plain function as message handler, which cannot reach a fixture, so the list
    // lives in static storage. It outlasts each test, and the constructor therefore empties it.
    static QStringList m;
    return m;
}
void guardaMensagem(QtMsgType, const QMessageLogContext&, const QString& m) { mensagensQt() << m; }

class SafeTrace : public Rastreabilidade {
protected:
    SafeTrace()
    {
        abate();
        log = dir.filePath(QStringLiteral("biblioteca.log"));
        roteiro = dir.filePath(QStringLiteral("biblioteca.txt"));
        env.set("KALVO_SAFETRACE_LIBRARY", KALVO_RASTREABILIDADE_SIM);
        env.set("KALVO_RASTREABILIDADE_SIM_LOG", log.toStdString());
        env.set("KALVO_RASTREABILIDADE_SIM_SCRIPT", roteiro.toStdString());
        // One line is enough for the usual export, although that sends two orders.
        responder({"reply OK"});
        mensagensQt().clear();
        // The library's path is looked for among these messages, so the category's info level has
        // to be on before an export runs.
        QLoggingCategory::setFilterRules(QStringLiteral("kalvo.rastreabilidade.info=true"));
        anterior = qInstallMessageHandler(&guardaMensagem);
    }
    // The handler is global to the process, so the previous one has to be put back or later tests
    // would go on writing into this list.
    ~SafeTrace() override { qInstallMessageHandler(anterior); }

    // Replaces the whole script, one action per line. The file is closed when the function
    // returns, so its text is on disk before the next export loads it.
    void responder(const QStringList& linhas)
    {
        QFile f(roteiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(linhas.join(u'\n').toUtf8() + '\n');
    }
    // The calls the library heard: address, XML, user, password length.
    std::vector<QStringList> chamadas() const
    {
        std::vector<QStringList> r;
        QFile f(log);
        // No log file means the library was not called, so an empty list is the right answer and
        // not an error. Tests that expect no send rely on this.
        if (!f.open(QIODevice::ReadOnly)) return r;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty()) r.push_back(plat::net::decodeText(l, "windows-1252").split(u'\t'));
        return r;
    }
    // The export as the manager screens call it; the failure's text, empty when none.
    QString exportar(QString* texto = nullptr)
    {
        // The export fills this text with the orders of which nothing was sent, such as 64002. It
        // is handed to the caller on both paths, so it can be looked at after a failure too.
        QString t;
        try {
            st::integrarSafeTrace(t, true, 64000, 1);
        } catch (const std::exception& e) {
            if (texto) *texto = t;
            return QString::fromUtf8(e.what());
        }
        if (texto) *texto = t;
        return {};
    }

    // Several tests have a local QString named texto, which hides the inherited function of that
    // name. This second name keeps the query within reach there.
    std::string valor(const std::string& sql) { return Empresa::texto(sql); }

    QString log, roteiro;
    QtMessageHandler anterior = nullptr;
};

TEST_F(SafeTrace, MissingParameterRefusesBeforeAnythingIsWritten)
{
    struct Caso {
        const char* coluna;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"URL_SAFE_TRACE", "URL do webservice não está parametrizado!"},
        {"USUARIO_SAFE_TRACE", "O Usuário do webservice não está parametrizado!"},
        {"SENHA_SAFE_TRACE", "A Senha do webservice não está parametrizado!"},
        {"DESTINATARIO_SAFE_TRACE", "O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        const std::string antes = texto(std::string("SELECT ") + c.coluna + " FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1");
        // Two blanks instead of NULL show that a value made only of spaces counts as missing. The
        // old value is put back at the end of the round, so only one parameter is missing at a
        // time and each message belongs to its own column.
        exec(std::string("UPDATE KALVO_VEN.PARAMETROS SET ") + c.coluna + " = '  ' WHERE CODIGO_EMPRESA = 1");
        EXPECT_EQ(exportar(), QString::fromUtf8(c.mensagem));
        exec(std::string("UPDATE KALVO_VEN.PARAMETROS SET ") + c.coluna + " = '" + antes + "' WHERE CODIGO_EMPRESA = 1");
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE_PEDIDO"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"), 0);
    EXPECT_TRUE(chamadas().empty());
}

TEST_F(SafeTrace, ExportSwitchedOffDoesNothing)
{
    // The address is removed together with the switch. If the parameters were checked before the
    // switch, this export would fail with the missing URL message instead of ending quietly.
    exec("UPDATE KALVO_VEN.PARAMETROS SET INTEGRA_SAFE_TRACE = 0, URL_SAFE_TRACE = NULL WHERE CODIGO_EMPRESA = 1");
    EXPECT_EQ(exportar(), QString());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE"), 0);
    EXPECT_TRUE(chamadas().empty());
}

TEST_F(SafeTrace, EachOrderIsStoredSentAndTheManifestMarked)
{
    // Through the global name, as the manager screens reach it.
    const auto* integrar = GlobalRegistry::callable<integrations::api::TIntegrarSafeTrace>(
        QString::fromLatin1(integrations::api::kIntegrarSafeTrace));
    // The pointer is called just below, so the test has to stop here if the name is not
    // registered.
    ASSERT_NE(integrar, nullptr);
    QString texto;
    (*integrar)(texto, true, 64000, 1);
    // 64001 and 64004 went; 64002's own customer is not flagged, so nothing of it went.
    const auto c = chamadas();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0], QStringLiteral("https://rastreio.invalid/ws"));
    EXPECT_EQ(c[0][2], QStringLiteral("frigorifico.rc"));
    EXPECT_EQ(c[0][3], QString::number(int(std::strlen(kSenha))));
    // The stored XML as one text, its characters in Windows-1252.
    EXPECT_TRUE(c[0][1].startsWith(QStringLiteral("<?xml version=\"1.0\"?><pedido><tipoProteina>BOVINO</tipoProteina><numeroPedido>64001<")))
        << c[0][1].toStdString();
    EXPECT_TRUE(c[0][1].contains(QStringLiteral("<razaoSocialPropriedade>João Pecuarista</razaoSocialPropriedade>")));
    EXPECT_TRUE(c[1][1].contains(QStringLiteral("<numeroPedido>64004</numeroPedido>")));
    EXPECT_EQ(texto, QStringLiteral("64002"));
    EXPECT_EQ(valor("SELECT SITUACAO || '/' || ENVIADO_MANUAL || '/' || NVL2(DATA_ENVIO, 'D', '-') || '/' || USUARIO_ENVIO FROM KALVO_VEN.SAFETRACE"),
              "E/0/D/KALVO");
    // All three orders end up as E although the library heard only two calls: 64002 is stored and
    // marked with the others while nothing of it is sent.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE_PEDIDO WHERE SITUACAO = 'E' AND ENVIADO_MANUAL = 0"), 3);
    // The manifest's row holds the message of the order stored last.
    EXPECT_NE(valor("SELECT XML_REMESSA FROM KALVO_VEN.SAFETRACE").find("<numeroPedido>64004</numeroPedido>"), std::string::npos);
    EXPECT_NE(valor("SELECT XML_REMESSA FROM KALVO_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 64002").find("<pedido>"), std::string::npos);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"), 0);
}

TEST_F(SafeTrace, GroupOnlyCustomersOrderIsNotMarkedSent)
{
    // Moving the other two orders to manifest 64009 leaves 64002 alone on 64000, so the export has
    // an order to store but none to send.
    exec("UPDATE KALVO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = 64009 WHERE SEQUENCIAL_PEDIDO IN (64001, 64004)");
    QString texto;
    EXPECT_EQ(exportar(&texto), QString());
    EXPECT_EQ(texto, QStringLiteral("64002"));
    EXPECT_TRUE(chamadas().empty());
    // The situation is E here as well, so it does not prove a send. The empty DATA_ENVIO is what
    // tells this manifest from one that really went out.
    EXPECT_EQ(valor("SELECT SITUACAO || '/' || NVL2(DATA_ENVIO, 'D', '-') FROM KALVO_VEN.SAFETRACE"), "E/-");
}

TEST_F(SafeTrace, RepliesOfTheLibrary)
{
    struct Caso {
        const char* nome;
        QStringList roteiro;
        const char* situacao;
        const char* falha;   // the export's failure, "" when none
    };
    // A reply is a refusal when it contains "falha" in either case, and a null reply counts as
    // accepted. In the fourth case the first reply answers 64001 and the second 64004, so the
    // failure names 64004. In the last one, the byte without a Windows-1252 character becomes
    // U+FFFD, written here as its three UTF-8 bytes.
    const std::vector<Caso> casos = {
        {"accepted", {"reply Recebido com sucesso"}, "E", ""},
        {"a null reply", {"null"}, "E", ""},
        {"a slow reply", {"delay 300 OK"}, "E", ""},
        {"refused in small letters", {"reply Registro aceito", "reply Estrutura inválida: falha na caixa 2"}, "P",
         "Falha no envio do XML. Erro: Estrutura inválida: falha na caixa 2 Pedido: 64004"},
        {"bytes Windows-1252 does not use", {"bytes 46414c4841208d21"}, "P", "Falha no envio do XML. Erro: FALHA \xef\xbf\xbd! Pedido: 64001"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM KALVO_VEN.SAFETRACE");
        exec("DELETE FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'");
        QFile::remove(log);
        responder(c.roteiro);
        EXPECT_EQ(exportar(), QString::fromUtf8(c.falha));
        EXPECT_EQ(valor("SELECT SITUACAO FROM KALVO_VEN.SAFETRACE"), c.situacao);
        // A failure text that is not empty means exactly one notification, and an accepted export
        // means none.
        EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"), *c.falha ? 1 : 0);
        // Checked after accepted and refused sends alike, since the private session has to be
        // closed on both paths.
        EXPECT_EQ(plat::db::Database::find(QStringLiteral("SafeTrace")), nullptr) << "the private session outlived the send";
    }
    // The refusal's notification ends with the reply, and its key is the manifest's row.
    const std::string id = valor("SELECT ID_SAFETRACE FROM KALVO_VEN.SAFETRACE");
    // Each round deletes the earlier rows, so what is read here belongs to the last case, the one
    // with the undecodable byte.
    EXPECT_EQ(valor("SELECT MENSAGEM FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"),
              "Falha ao enviar o XML de Integração Safe Trace para o romanenio 64000.FALHA \xef\xbf\xbd!");
    EXPECT_EQ(valor("SELECT ASSUNTO || '|' || DESTINATARIO || '|' || CHAVE || '|' || TIPO || '|' || ENVIADO || '|' || CODIGO_EMPRESA "
                     "FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"),
              "Falha envio/estrutura Integração Safe Trace|qualidade@rioclarete.com.br|" + id + "|E|0|1");
}

TEST_F(SafeTrace, MissingLibraryStoresTheFirstOrderAndQueuesAnEmptyReply)
{
    for (const char* caminho : {"/nao/existe/libsafetrace.so", "libkalvo_rastreabilidade_sim.so", ""}) {
        SCOPED_TRACE(caminho);
        exec("DELETE FROM KALVO_VEN.SAFETRACE");
        exec("DELETE FROM KALVO_VEN.SAFETRACE_PEDIDO");
        exec("DELETE FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'");
        env.set("KALVO_SAFETRACE_LIBRARY", std::string(caminho));
        // Unlike a refusal, this failure has no order number at its end, because no reply to an
        // order was received.
        EXPECT_EQ(exportar(), QString::fromUtf8("Falha no envio do XML. Erro: DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."));
        // Orders are stored and sent one at a time, so the failed send of 64001 ends the export
        // before 64002 and 64004 are stored. The row of 64001 stays in spite of the failure.
        EXPECT_EQ(valor("SELECT LISTAGG(SEQUENCIAL_PEDIDO, ',') WITHIN GROUP (ORDER BY SEQUENCIAL_PEDIDO) FROM KALVO_VEN.SAFETRACE_PEDIDO"), "64001");
        EXPECT_EQ(valor("SELECT SITUACAO FROM KALVO_VEN.SAFETRACE"), "P");
        EXPECT_EQ(valor("SELECT MENSAGEM FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"),
                  "Falha ao enviar o XML de Integração Safe Trace para o romanenio 64000.");
        EXPECT_EQ(plat::db::Database::find(QStringLiteral("SafeTrace")), nullptr);
    }
    // A file that is not a library: the system's own text.
    env.set("KALVO_SAFETRACE_LIBRARY", roteiro.toStdString());
    // The script file exists but cannot be loaded as a library. The rest of the message is the
    // system's own and may differ between machines, so only the start is compared.
    EXPECT_TRUE(exportar().startsWith(QStringLiteral("Falha no envio do XML. Erro: ")));
    EXPECT_EQ(valor("SELECT SITUACAO FROM KALVO_VEN.SAFETRACE"), "P");
    // The library's path, never the password, is in the log.
    EXPECT_TRUE(mensagensQt().join(u'\n').contains(QStringLiteral("/nao/existe/libsafetrace.so")));
}

TEST_F(SafeTrace, ExportedTwiceKeepsOneRowPerManifestAndOrder)
{
    EXPECT_EQ(exportar(), QString());
    // Dates the row one day back, so the later check for today's date passes only if the second
    // export renewed it. Without this, the date of the first export would be enough.
    exec("UPDATE KALVO_VEN.SAFETRACE SET DATA_GERACAO = DATA_GERACAO - 1");
    // The new box number makes the second XML differ from the first, which shows that the order's
    // existing row was rewritten and not just left in place.
    exec("UPDATE KALVO_PCP.LOTE_ENTRADA SET NUMERO_CAIXA = 'CX-NOVA' WHERE ID_LOTE_ENTRADA = 641002");
    exec("UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE SET NUMERO_CAIXA = 'CX-NOVA' WHERE ID_ITEM_PEDIDO_LOTE = 6400112");
    EXPECT_EQ(exportar(), QString());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = 64000"), 1);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE_PEDIDO"), 3);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE WHERE TRUNC(DATA_GERACAO) = TRUNC(SYSDATE)"), 1);
    EXPECT_NE(valor("SELECT XML_REMESSA FROM KALVO_VEN.SAFETRACE_PEDIDO WHERE SEQUENCIAL_PEDIDO = 64001").find("CX-NOVA"), std::string::npos);
    // The library's log is not emptied between the two exports: two orders sent twice make four
    // calls.
    EXPECT_EQ(chamadas().size(), 4u);
}

TEST_F(SafeTrace, TemplateGivesSubjectMessageAndSenderWithTheManifestInAnyCase)
{
    exec("INSERT INTO KALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) VALUES (64, 'Rastreabilidade', 'erp@rioclarete.com.br')");
    exec("INSERT INTO KALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) VALUES (64, 'Rastreio do romaneio', "
         "'Romaneio <sequencial_romaneio> (<Sequencial_Romaneio>) não foi aceito: ', 64)");
    // The company's parameters choose the template by this id. Without it the notification carries
    // the fixed subject and message the other tests expect.
    exec("UPDATE KALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_SAFE_TRACE = 64 WHERE CODIGO_EMPRESA = 1");
    responder({"reply falha geral"});
    // The first order is refused, so the export stops at 64001. The reply is then added to the end
    // of the template's message, after both spellings of the placeholder have become 64000.
    EXPECT_EQ(exportar(), QString::fromUtf8("Falha no envio do XML. Erro: falha geral Pedido: 64001"));
    EXPECT_EQ(valor("SELECT ASSUNTO || '|' || MENSAGEM || '|' || REMETENTE || '|' || ID_PROCESSO_NOTIFICACAO FROM KALVO.NOTIFICACAO "
                     "WHERE TABELA = 'KALVO_VEN.SAFETRACE'"),
              "Rastreio do romaneio|Romaneio 64000 (64000) não foi aceito: falha geral|erp@rioclarete.com.br|64");
}

TEST_F(SafeTrace, NotificationThatCannotBeStoredIsShownAndTheFailureStillReachesTheCaller)
{
    // A reply too long for the notification's message.
    responder({"reply FALHA " + QString(4100, u'x')});
    // Has to be registered before the export, which shows the dialog while it runs. ORA-12899 is
    // Oracle's error for a value too long for its column, caused here by a reply of 4106
    // characters.
    dialogs->expect(MsgType::Error, QString::fromUtf8("Erro ao gerar Notificação. Erro: ORA-12899"));
    // The caller gets the library's refusal and not the storage error, which was only shown. The
    // manifest still goes back to P, so a lost notification does not make it look sent.
    EXPECT_TRUE(exportar().startsWith(QStringLiteral("Falha no envio do XML. Erro: FALHA xxx")));
    EXPECT_EQ(valor("SELECT SITUACAO FROM KALVO_VEN.SAFETRACE"), "P");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_VEN.SAFETRACE'"), 0);
}

TEST_F(SafeTrace, PasswordReachesOnlyTheLibrary)
{
    // The second reply is a refusal on purpose: it makes the export write a notification too, so
    // the search below covers that table with a row in it.
    responder({"reply OK", "reply FALHA de teste"});
    exportar();
    for (const char* sql : {"SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE INSTR(MENSAGEM || ASSUNTO || DESTINATARIO, :1) > 0",
                            "SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE WHERE INSTR(XML_REMESSA, :1) > 0",
                            "SELECT COUNT(*) FROM KALVO_VEN.SAFETRACE_PEDIDO WHERE INSTR(XML_REMESSA, :1) > 0",
                            "SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE INSTR(OBSERVACAO, :1) > 0"}) {
        SCOPED_TRACE(sql);
        // The password is bound as a parameter, so it does not become part of the statement's own
        // text.
        EXPECT_EQ(host->scalar(sql, {engine::Value(std::string(kSenha))}).asInteger(), 0);
    }
    EXPECT_FALSE(mensagensQt().join(u'\n').contains(QString::fromLatin1(kSenha)));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(kSenha));
    // Two calls show that the library was really reached, so the zero counts above do not come
    // from an export that stopped early.
    EXPECT_EQ(chamadas().size(), 2u);
}

} // namespace
