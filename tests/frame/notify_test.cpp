// The e-mail notification queue (requests, tags, attachments, one transaction per request) and
// the composer screen (recipients, address checks, storing new addresses), offscreen.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "tests/support/LibraryTestSupport.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/U_Notify.h"
#include "platform/core/Files.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/core/Utf8.h"

using namespace U_Notify;
using plat::Variant;
using plat::ui::MsgType;

namespace {

using plat::u;

// A company database in a file, adopted as "Data_Base"; a second connection on the same file
// sees only what was committed.
class Fila : public ::testing::Test {
protected:
    // The application object comes first because the tests create widgets. The folder is checked
    // before its path is used, since a database opened in an invalid one would only fail later and
    // less clearly.
    void SetUp() override
    {
        librarytest::app();
        ASSERT_TRUE(dir.isValid());
        caminho = dir.filePath(QStringLiteral("empresa.db")).toStdString();
        db = std::make_unique<plat::db::Database>(QStringLiteral("Data_Base"));
        db->adopt(kalvotest::companyDatabase(false, caminho));
    }

    // The library's own connection. Statements run here outside a transaction are visible to
    // outra() without an explicit commit; the composer tests rely on that when they count the
    // addresses inserted during set-up.
    engine::Connection& conn() { return db->connection(); }
    // What another session sees.
    std::shared_ptr<engine::Connection> outra()
    {
        // Opened at the first use and then kept, so all counts of one test come from the same
        // second session.
        if (!leitor) leitor = engine::Connection::open(caminho);
        return leitor;
    }
    // Because it reads through the second session, a row that notificar() left uncommitted would
    // count as missing.
    long long conta(const std::string& sql) { return outra()->scalar(sql).asInteger(); }

    // Creates the subfolder if one is given and returns the full path. The file is closed when the
    // function returns, so its content is complete before anybody measures or reads it.
    QString arquivo(const QString& nome, const QByteArray& conteudo, const QString& sub = {})
    {
        QDir(dir.path()).mkpath(sub.isEmpty() ? QStringLiteral(".") : sub);
        const QString p = dir.filePath(sub.isEmpty() ? nome : sub + u'/' + nome);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return p;
    }
    // Describes an attachment without needing the file to exist, which the unreadable file test
    // uses. An entity id of 0 stands for all recipients; another value limits the attachment to
    // that entity.
    static TAnexo anexo(const QString& caminhoArquivo, const Variant& idEntidade)
    {
        TAnexo a;
        a.nomeArquivo = QFileInfo(caminhoArquivo).fileName();
        a.caminhoArquivo = caminhoArquivo;
        a.tamanhoArquivo = TF_Notify::getTamanhoArquivoFormatado(caminhoArquivo);
        a.idEntidade = idEntidade;
        return a;
    }
    // Builds a request whose texts still contain tags. For entity 5 the subject must end as
    // "Boleto T-5". The subject writes its tag in lower case while the list has it in upper case,
    // so each queued request also exercises the replacement without regard to case.
    static TNotificacoes pedido(int entidade, const QString& para)
    {
        TNotificacoes n;
        n.chave = entidade;
        n.tabela = QStringLiteral("KALVO_FIN.TITULO_RECEBER");
        n.remetente = QStringLiteral("financeiro@frigorifico.com.br");
        n.destinatario = para;
        n.assunto = QStringLiteral("Boleto <titulo_numero>");
        n.mensagem = QStringLiteral("Prezado <CLIENTE_NOME>, anexos: <LISTA_ANEXO>.");
        n.nome = QStringLiteral("Cliente ") + QString::number(entidade);
        n.idProcesso = 1;
        n.codigoEmpresa = 1;
        n.Entidade.idEntidade = entidade;
        n.Entidade.adicionarTag(QStringLiteral("<TITULO_NUMERO>"), QStringLiteral("T-") + QString::number(entidade));
        n.Entidade.adicionarTag(QStringLiteral("<CLIENTE_NOME>"), QStringLiteral("Cliente ") + QString::number(entidade));
        // Added without a value: queueing has to fill in the names of the attachments that this
        // recipient really gets. It is the third tag, at index 2, and a test below looks it up by
        // that index.
        n.Entidade.adicionarTag(TagListaAnexo, Variant());
        return n;
    }
    // The file name is the key, so two files of the same name from different folders would share
    // one.
    static void junta(TNotificacoes& n, const TAnexo& a) { n.ListaAnexos.add(a.nomeArquivo.toString(), a); }

    std::vector<const plat::ui::DialogRecord*> erros()
    {
        std::vector<const plat::ui::DialogRecord*> r;
        // The loop variable must stay a reference, because its address is stored; the address of a
        // copy would dangle after each round.
        for (const auto& d : dialogos->records())
            if (d.request.type == MsgType::Error) r.push_back(&d);
        return r;
    }

    // Members are destroyed in reverse order, so both connections are closed before the temporary
    // folder with the database file is removed. Keep the folder declared first.
    QTemporaryDir dir;
    std::string caminho;
    std::unique_ptr<plat::db::Database> db;
    std::shared_ptr<engine::Connection> leitor;
    plat::ui::ScopedScriptedDialogs dialogos;
};

// ---------------------------------------------------------------- sizes, tags, addresses

struct CasoTamanho {
    long long bytes;
    const char* texto;
};

class TamanhoFormatado : public ::testing::TestWithParam<CasoTamanho> {};

TEST_P(TamanhoFormatado, UsesTheUnitOfItsRangeWithUpToTwoDecimals)
{
    EXPECT_EQ(FormataTamanhoArquivo(GetParam().bytes), u(GetParam().texto));
}

// The upper limit belongs to the smaller unit: 1024 is still bytes, and 1025 is the first value in
// Kb. 1025 / 1024 is about 1.001, which two decimals reduce to "1"; 1536 / 1024 gives "1,5" with a
// decimal comma.
INSTANTIATE_TEST_SUITE_P(Limites, TamanhoFormatado,
                         ::testing::Values(CasoTamanho{1024, "1024 bytes"}, CasoTamanho{1025, "1 Kb"},
                                           CasoTamanho{1536, "1,5 Kb"}, CasoTamanho{1048576, "1024 Kb"},
                                           CasoTamanho{1048577, "1 Mb"}, CasoTamanho{1073741824, "1024 Mb"},
                                           CasoTamanho{1610612736, "1,5 Gb"},
                                           // beyond 32 bits: no overflow into a negative size
                                           CasoTamanho{5368709120LL, "5 Gb"}));

TEST(TamanhoArquivo, MissingFileIsMinusOneAndAnExistingOneItsBytes)
{
    QTemporaryDir d;
    // The result -1 keeps a missing file apart from an existing empty one, whose size is 0.
    EXPECT_EQ(TF_Notify::TamanhoArquivoBytes(d.filePath(QStringLiteral("nao-existe.pdf"))), -1);
    QFile f(d.filePath(QStringLiteral("x.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1536, 'x'));
    // Closing writes out the buffered bytes; the size on disk could still be smaller without it.
    f.close();
    EXPECT_EQ(TF_Notify::TamanhoArquivoBytes(f.fileName()), 1536);
    EXPECT_EQ(TF_Notify::getTamanhoArquivoFormatado(f.fileName()), u("1,5 Kb"));
}

TEST(Tags, ReplacedWithoutRegardToCaseInListOrderAndNullAsEmpty)
{
    TEntidade e;
    // This value contains the next tag on purpose. "<nome>" first becomes "Ana <CIDADE>", and the
    // second tag then turns that into "Ana Campo Grande". With the two tags in the other order,
    // "<CIDADE>" would remain in the text.
    e.adicionarTag(QStringLiteral("<NOME>"), QStringLiteral("Ana <CIDADE>"));
    e.adicionarTag(QStringLiteral("<CIDADE>"), QStringLiteral("Campo Grande"));
    e.adicionarTag(QStringLiteral("<VAZIO>"), Variant::null());
    e.adicionarTag(TTag{QStringLiteral("<VALOR>"), 12.5});
    // Each replacement works on the result of the previous one.
    EXPECT_EQ(TF_Notify::SubstituiVariavelMensagem(e.ListaTags, QStringLiteral("<nome>|<Nome>|<VAZIO>|<valor>")),
              u("Ana Campo Grande|Ana Campo Grande||12,5"));
    // With an empty list, unknown tags stay in the text as they are and are not blanked.
    EXPECT_EQ(TF_Notify::SubstituiVariavelMensagem({}, QStringLiteral("<NOME>")), u("<NOME>"));
}

struct CasoEmail {
    const char* email;
    bool valido;
};

class Endereco : public ::testing::TestWithParam<CasoEmail> {};

TEST_P(Endereco, EmailValidoFollowsEveryRule) { EXPECT_EQ(TF_Notify::EmailValido(u(GetParam().email)), GetParam().valido); }

// Most refused addresses are long enough, so the length is not what rejects them: "abcd@efcom" has
// ten characters and one @, but no dot. The rules are stricter than common mail syntax, as a plus
// sign, parentheses and accented letters are refused.
INSTANTIATE_TEST_SUITE_P(
    Regras, Endereco,
    ::testing::Values(CasoEmail{"a@b.com", false},          // 7 characters
                      CasoEmail{"ab@cd.com", true}, CasoEmail{"ab@.cd.com", false}, CasoEmail{"ab.@cd.com", false},
                      CasoEmail{".ab@cd.com", false}, CasoEmail{"ab@cd.com.", false}, CasoEmail{"@abcd.com", false},
                      CasoEmail{"abcd.com@", false}, CasoEmail{"ab@@cd.com", false}, CasoEmail{"ab@cd@ef.com", false},
                      CasoEmail{"abcd@efcom", false}, CasoEmail{"joão@cd.com", false}, CasoEmail{"ab@cd.com;", false},
                      CasoEmail{"ab(1)@cd.com", false}, CasoEmail{"ab+x@cd.com", false}, CasoEmail{"", false},
                      CasoEmail{"contas.receber@cliente.com.br", true}));

// ---------------------------------------------------------------- queue

TEST_F(Fila, TwoRecipientsTwoAttachmentsAreQueuedWithTagsAndTheirOwnAttachmentList)
{
    // The length is given because the text contains a zero byte, where a plain C string would end.
    // The 19 bytes are 15 characters of text, three binary bytes and the literal's closing zero.
    const QByteArray pdf("%PDF-1.4 boleto\0\x01\xff", 19);
    const QString a = arquivo(QStringLiteral("boleto.pdf"), pdf);
    const QString b = arquivo(QStringLiteral("nota.xml"), QByteArray("<nfe/>"));
    TListaNotificacoes lista;
    TNotificacoes p5 = pedido(5, QStringLiteral("um@cliente5.com.br;dois@cliente5.com.br"));
    TNotificacoes p7 = pedido(7, QStringLiteral("contato@cliente7.com.br"));
    // Both requests carry both files. The one for entity 7 must drop nota.xml by itself, since
    // that file belongs to entity 5.
    for (TNotificacoes* p : {&p5, &p7}) {
        junta(*p, anexo(a, 0));       // every recipient
        junta(*p, anexo(b, 5));       // entity 5 only
    }
    lista.add(QStringLiteral("5"), p5);
    lista.add(QStringLiteral("7"), p7);

    std::unique_ptr<TF_Notify> tela(plat::ui::createForm<TF_Notify>());
    EXPECT_TRUE(tela->notificar(lista));
    EXPECT_TRUE(dialogos->records().empty());
    // Each request ends its own transaction, so none may be open once the call returns.
    EXPECT_FALSE(db->inTransaction());

    // Read from another session: everything is committed.
    auto q = outra();
    const std::string usuario = conn().scalar("SELECT TRIM(USER) FROM DUAL").asText();
    // One row per request and not per address: the two addresses of entity 5 stay together in one
    // DESTINATARIO, separated by a semicolon.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 2);
    struct Esperado {
        const char* chave;
        const char* para;
        const char* assunto;
        const char* mensagem;
        int anexos;
    };
    // The attachment tag lists only what that recipient gets: "boleto.pdf; nota.xml" for 5, and
    // just "boleto.pdf" for 7. The number of stored attachments has to agree with that text.
    for (const Esperado& e : {Esperado{"5", "um@cliente5.com.br;dois@cliente5.com.br", "Boleto T-5",
                                       "Prezado Cliente 5, anexos: boleto.pdf; nota.xml.", 2},
                              Esperado{"7", "contato@cliente7.com.br", "Boleto T-7",
                                       "Prezado Cliente 7, anexos: boleto.pdf.", 1}}) {
        SCOPED_TRACE(e.chave);
        const std::string w = std::string(" FROM KALVO.NOTIFICACAO WHERE CHAVE = '") + e.chave + "'";
        EXPECT_EQ(q->scalar("SELECT DESTINATARIO" + w).asText(), e.para);
        EXPECT_EQ(QString::fromStdString(q->scalar("SELECT ASSUNTO" + w).asText()), u(e.assunto));
        EXPECT_EQ(QString::fromStdString(q->scalar("SELECT MENSAGEM" + w).asText()), u(e.mensagem));
        // Joins five columns so that one comparison covers them: type E, not yet sent (0), process
        // 1, company 1 and the source table.
        EXPECT_EQ(q->scalar("SELECT TIPO || '/' || ENVIADO || '/' || ID_PROCESSO_NOTIFICACAO || '/' || CODIGO_EMPRESA || "
                            "'/' || TABELA" + w).asText(),
                  "E/0/1/1/KALVO_FIN.TITULO_RECEBER");
        EXPECT_EQ(q->scalar("SELECT USUARIO_CRIACAO" + w).asText(), usuario);
        EXPECT_EQ(q->scalar("SELECT REMETENTE" + w).asText(), "financeiro@frigorifico.com.br");
        EXPECT_FALSE(q->scalar("SELECT DATA_CRIACAO" + w).isNull());
        EXPECT_EQ(q->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A, KALVO.NOTIFICACAO N "
                            "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '" + std::string(e.chave) + "'")
                      .asInteger(),
                  e.anexos);
    }
    // The file's bytes, binary and whole.
    const engine::Value conteudo = q->scalar("SELECT A.ANEXO FROM KALVO.NOTIFICACAO_ANEXO A, KALVO.NOTIFICACAO N "
                                             "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '7'");
    ASSERT_TRUE(conteudo.isBlob());
    // Compares by size and not as a C string, since the content has a zero byte in the middle.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(conteudo.asBlob().bytes.data()), qsizetype(conteudo.asBlob().bytes.size())),
              pdf);
    // The caller's requests are left as they were.
    EXPECT_TRUE(lista.objeto(0).Entidade.ListaTags.objeto(2).valor.isEmpty());
}

TEST_F(Fila, AFailureAfterTheRowLeavesNothingOfThatRequestAndIsReported)
{
    const QString a = arquivo(QStringLiteral("boleto.pdf"), QByteArray("pdf"));
    TListaNotificacoes lista;
    TNotificacoes p5 = pedido(5, QStringLiteral("um@cliente5.com.br"));
    junta(p5, anexo(a, 0));
    lista.add(QStringLiteral("5"), p5);
    // Without an attachment this request does not need the table dropped below, so it can succeed
    // after the first one has failed.
    lista.add(QStringLiteral("7"), pedido(7, QStringLiteral("contato@cliente7.com.br")));   // no attachment
    // The attachment insert fails once the notification row is in.
    conn().execute("DROP TABLE KALVO.NOTIFICACAO_ANEXO");

    std::unique_ptr<TF_Notify> tela(plat::ui::createForm<TF_Notify>());
    dialogos->expect(MsgType::Error, u("Erro ao gerar Anexo Notificação. Erro: "));
    // The result is false as soon as one request fails, even though the other one is queued. It
    // does not mean that nothing was stored.
    EXPECT_FALSE(tela->notificar(lista));
    EXPECT_FALSE(db->inTransaction());
    const auto e = erros();
    ASSERT_EQ(e.size(), 1u);
    // Only the beginning is compared, because the error's own text follows it.
    EXPECT_TRUE(e[0]->request.text.startsWith(u("Erro ao gerar Anexo Notificação. Erro: "))) << e[0]->request.text.toStdString();
    EXPECT_EQ(e[0]->request.buttons, plat::ui::Btn::Ok);
    // The first request left nothing; the second was queued all the same.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '5'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '7'"), 1);
}

TEST_F(Fila, AnUnreadableFileStoresNothingOfItsRequest)
{
    TListaNotificacoes lista;
    TNotificacoes p5 = pedido(5, QStringLiteral("um@cliente5.com.br"));
    // The readable file comes first, so the failure happens on the second attachment. The first
    // must not survive on its own, nor may the notification row.
    junta(p5, anexo(arquivo(QStringLiteral("ok.pdf"), "ok"), 0));
    junta(p5, anexo(dir.filePath(QStringLiteral("sumiu.pdf")), 0));
    lista.add(QStringLiteral("5"), p5);

    std::unique_ptr<TF_Notify> tela(plat::ui::createForm<TF_Notify>());
    // An unreadable file is reported with the notification's message, not with the attachment
    // message that the failed insert in the test above produces.
    dialogos->expect(MsgType::Error, u("Erro ao gerar Notificação. Erro: "));
    EXPECT_FALSE(tela->notificar(lista));
    const auto e = erros();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e[0]->request.text.startsWith(u("Erro ao gerar Notificação. Erro: ")));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO"), 0);
}

TEST_F(Fila, ARowThatCannotBeStoredIsReportedAndTheRestGoesOn)
{
    TListaNotificacoes lista;
    TNotificacoes ruim = pedido(5, QStringLiteral("um@cliente5.com.br"));
    // The field is a Variant and accepts any text; the failure appears only when the value is
    // bound to the numeric column. The loop must then continue with the request for entity 7.
    ruim.idProcesso = QStringLiteral("não é número");   // the row cannot be bound
    lista.add(QStringLiteral("5"), ruim);
    lista.add(QStringLiteral("7"), pedido(7, QStringLiteral("contato@cliente7.com.br")));

    std::unique_ptr<TF_Notify> tela(plat::ui::createForm<TF_Notify>());
    dialogos->expect(MsgType::Error, u("Erro ao gerar Notificação. Erro: "));
    EXPECT_FALSE(tela->notificar(lista));
    const auto e = erros();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e[0]->request.text.startsWith(u("Erro ao gerar Notificação. Erro: ")));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '7'"), 1);
}

TEST_F(Fila, EmptyListQueuesNothingAndIsFalse)
{
    std::unique_ptr<TF_Notify> tela(plat::ui::createForm<TF_Notify>());
    // False here means that nothing was queued; an empty list is not counted as success.
    EXPECT_FALSE(tela->notificar({}));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

// ---------------------------------------------------------------- composer

// The composer on a database whose entities carry their code and address and whose employees
// their entity.
class Compositor : public Fila {
protected:
    // The base set-up has to come first, since conn() needs the adopted database. The screen is
    // created last, when its tables and data exist.
    void SetUp() override
    {
        Fila::SetUp();
        kalvotest::failOnSurprises(*modal);
        conn().execute("DROP TABLE KALVO_VEN.ENTIDADE");
        conn().execute("CREATE TABLE KALVO_VEN.ENTIDADE (ID_ENTIDADE NUMBER(10) NOT NULL, CODIGO_ENTIDADE NUMBER(10), "
                       "NOME VARCHAR2(100) NOT NULL, CNPJ_CPF VARCHAR2(18), TIPO VARCHAR2(1), ATIVA NUMBER(1), "
                       "E_MAIL VARCHAR2(200), CONSTRAINT PK_ENTIDADE PRIMARY KEY (ID_ENTIDADE))");
        conn().execute("DROP TABLE KALVO_RH.FUNCIONARIO");
        conn().execute("CREATE TABLE KALVO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO NUMBER(8) NOT NULL, NOME VARCHAR2(100), "
                       "USERNAME VARCHAR2(30), ID_ENTIDADE NUMBER(10))");
        // Entities 5 and 7 are the recipients of the tests. Entity 9 is the logged-in user,
        // reached through the employee row below.
        conn().execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (5, 105, 'Alfa Carnes')");
        conn().execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (7, 107, 'Beta Frios')");
        conn().execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME) VALUES (9, 109, 'Usuário')");
        // "FI" is the address type that belongs to process 1. Entity 5 therefore starts with two
        // addresses, leaving its "PE" one to be picked, and entity 7, which has only a "CP"
        // address, starts with none.
        for (const char* r : {"1, 5, 'FI', 'fi1@alfa.com.br'", "2, 5, 'PE', 'pessoal@alfa.com.br'",
                              "3, 5, 'FI', 'fi2@alfa.com.br'", "4, 7, 'CP', 'compras@beta.com.br'",
                              "5, 9, 'PE', 'eu@frigorifico.com.br'"})
            conn().execute(std::string("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, "
                                       "EMAIL) VALUES (") + r + ")");
        // USERNAME is read from the connection itself, so the chain from session user to employee
        // to entity 9 works under whatever name the test connects.
        conn().execute("INSERT INTO KALVO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ID_ENTIDADE) "
                       "VALUES (1, 'Eu', (SELECT USER FROM DUAL), 9)");
        conn().execute("INSERT INTO KALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) "
                       "VALUES (1, 'financeiro@frigorifico.com.br')");
        // A process without a default sender, for the test that falls back to the user's own
        // address.
        conn().execute("INSERT INTO KALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, REMETENTE_DEFAULT) VALUES (3, NULL)");

        // The insertion order matters: tests reach these by position, objeto(0) being entity 5 and
        // objeto(1) entity 7.
        for (int id : {5, 7}) {
            TEntidade e;
            e.idEntidade = id;
            e.adicionarTag(QStringLiteral("<CLIENTE_NOME>"), id == 5 ? QStringLiteral("Alfa") : QStringLiteral("Beta"));
            entidades.add(QString::number(id), e);
        }
        tela = plat::ui::createForm<TF_Notify>(F_Notify);
    }
    void TearDown() override
    {
        // The screen is freed here and not by a smart pointer. A test may already have deleted it
        // and set the pointer to null, which delete accepts.
        delete tela;
        // An action still waiting means that an expected modal screen was not opened. The checks
        // inside its callback would then have been skipped without notice.
        EXPECT_EQ(modal->pending(), 0u) << "queued modal actions left unused";
        Fila::TearDown();
    }
    // Prepares and shows the screen; writes subject and message.
    void prepara(double processo = 1)
    {
        // The list is passed by address, not copied: tags that a test adds to it after this call
        // still reach the messages when they are sent. The last argument decides whether the
        // attachment panel is shown.
        tela->gerenciarNotificacoes(processo, QStringLiteral("KALVO_VEN.ENTIDADE"), &entidades, 1, true);
        tela->show();
        tela->edtAssunto->setText(QStringLiteral("Aviso"));
        tela->meMensagens->setPlainText(QStringLiteral("Olá <CLIENTE_NOME>"));
    }
    plat::db::Query& grid() { return *tela->qryDestinatario; }
    // Record numbers start at 1. The change is posted at once, so the grid is back out of edit
    // mode before the test goes on.
    void emailDaLinha(int linha, const QString& email)
    {
        grid().setRecNo(linha);
        grid().edit();
        grid().field(QStringLiteral("EMAIL")).setAsString(email);
        grid().post();
    }
    // Needs one entry for each grid row, because the index follows the record count. Entry i goes
    // to record i + 1.
    void selecionados(std::vector<int> marcados)
    {
        for (int i = 0; i < grid().recordCount(); ++i) {
            grid().setRecNo(i + 1);
            grid().edit();
            grid().field(QStringLiteral("SELECIONADO")).setAsInteger(marcados[size_t(i)]);
            grid().post();
        }
    }
    // Walks through the whole grid and leaves it at the end, so a test that reads a row afterwards
    // has to position it again.
    std::vector<int> marcas()
    {
        std::vector<int> r;
        for (grid().first(); !grid().eof(); grid().next()) r.push_back(grid().field(QStringLiteral("SELECIONADO")).asInteger());
        return r;
    }
    void envia()
    {
        dialogos->answer(plat::ui::Result::Yes, u("Deseja Enviar as Notificações?"));
        tela->btnEnviar->click();
    }
    // Sends, expecting the message that follows the confirmation.
    void envia(MsgType tipo, const QString& mensagem)
    {
        // Both the answer and the expected message are queued before the click, since the click
        // runs the whole sending, dialogs included, before it returns.
        dialogos->answer(plat::ui::Result::Yes, u("Deseja Enviar as Notificações?")).expect(tipo, mensagem);
        tela->btnEnviar->click();
    }
    QStringList avisos()
    {
        QStringList r;
        for (const auto& d : dialogos->records())
            if (d.request.type == MsgType::Warning) r << d.request.text;
        return r;
    }

    TListaEntidades entidades;
    TF_Notify* tela = nullptr;
    plat::ui::ScopedModalRunner modal;
};

// The search dialog picks the row whose first column holds the value.
void escolhe(const Variant& valor)
{
    // Meant to be called from inside a modal action, while the search dialog is open and its
    // global is set. It searches the first column, which is the template's id in one test and the
    // address itself in the other.
    auto* dlg = C_PesquisaGlobal2::F_PesquisaGlobal2;
    ASSERT_TRUE(dlg->Query->locate(dlg->Query->field(0).fieldName(), valor));
    dlg->B_OK->click();
}

TEST_F(Compositor, PickedTemplateReplacesTheSubjectAndAddsItsTextToTheMessage)
{
    conn().execute("INSERT INTO KALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) "
                   "VALUES (1, 'Boleto', 'Segue o boleto', 1)");
    conn().execute("INSERT INTO KALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) "
                   "VALUES (2, 'Lembrete <TITULO_NUMERO>', 'Vence amanhã', 1)");
    conn().execute("INSERT INTO KALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO) "
                   "VALUES (3, 'Pedido', 'Compra', 2)");
    prepara(1);
    modal->then([&](plat::ui::Form&) {
        EXPECT_EQ(C_PesquisaGlobal2::F_PesquisaGlobal2->Query->recordCount(), 2);   // the process's only
        escolhe(2);
    });
    // The click returns only after the dialog is closed, so the queued action above has already
    // made its choice when the texts are checked.
    tela->btnLocalizarAssunto->click();
    // The tag stays in the subject as written. Tags are replaced for each recipient when sending,
    // not while composing.
    EXPECT_EQ(tela->edtAssunto->text(), u("Lembrete <TITULO_NUMERO>"));
    EXPECT_EQ(tela->meMensagens->toPlainText(), u("Olá <CLIENTE_NOME>\nVence amanhã"));
}

TEST_F(Compositor, PickedAddressOfAnotherTypeIsAppendedToTheRecipient)
{
    prepara(1);
    grid().first();
    modal->then([&](plat::ui::Form&) {
        auto* q = C_PesquisaGlobal2::F_PesquisaGlobal2->Query;
        ASSERT_EQ(q->recordCount(), 1);   // the "FI" addresses are already there
        EXPECT_EQ(q->field(1).asString(), u("Pessoal"));
        escolhe(QStringLiteral("pessoal@alfa.com.br"));
    });
    tela->btnEmailDestinatario->click();
    // Back in browse state means that the picked address was posted; a row left in edit mode could
    // still lose it.
    EXPECT_EQ(grid().state(), plat::db::DataSetState::Browse);
    EXPECT_EQ(grid().field(QStringLiteral("EMAIL")).asString(), u("fi1@alfa.com.br;fi2@alfa.com.br;pessoal@alfa.com.br"));
}

TEST_F(Compositor, RecipientsStartWithTheAddressesOfTheProcessTypeAndTheDefaultSender)
{
    prepara(1);
    ASSERT_EQ(grid().recordCount(), 2);
    grid().first();
    EXPECT_EQ(grid().field(QStringLiteral("EMAIL")).asString(), u("fi1@alfa.com.br;fi2@alfa.com.br"));
    EXPECT_EQ(grid().field(QStringLiteral("CODIGO_CLIENTE")).asInteger(), 105);
    EXPECT_EQ(grid().field(QStringLiteral("RAZAO_SOCIAL")).asString(), u("Alfa Carnes"));
    EXPECT_EQ(grid().field(QStringLiteral("SELECIONADO")).asInteger(), 1);
    grid().next();
    EXPECT_TRUE(grid().field(QStringLiteral("EMAIL")).asString().isEmpty());   // only "CP" addresses
    EXPECT_EQ(tela->cmbRemetente->currentText(), u("financeiro@frigorifico.com.br"));
    // The height depends on the attachment panel: 248 with the panel shown, and 378 when it is
    // hidden, as the next test checks.
    EXPECT_EQ(tela->meMensagens->height(), 248);
}

TEST_F(Compositor, WithoutADefaultSenderTheUsersOwnAddressIsChosen)
{
    tela->gerenciarNotificacoes(3, QStringLiteral("X"), &entidades, 1, false);
    // Process 3 has no default sender, so the address comes from the employee record of the
    // session user: entity 9 and its only address.
    EXPECT_EQ(tela->cmbRemetente->currentText(), u("eu@frigorifico.com.br"));
    EXPECT_TRUE(tela->pnlAnexo->isHidden());
    EXPECT_EQ(tela->meMensagens->height(), 378);
}

// The message holds only its fixed beginning. The test adds "5 - Alfa Carnes!", the id and name of
// the entity in the first row.
struct CasoRecusa {
    const char* nome;
    const char* email;
    const char* assunto;
    const char* mensagem;
};

class RecusaNoCompositor : public Compositor, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(RecusaNoCompositor, RefusesWithItsMessageAndKeepsTheComposedMessage)
{
    const CasoRecusa& c = GetParam();
    prepara(1);
    tela->edtAssunto->setText(u(c.assunto));
    emailDaLinha(1, u(c.email));
    // Only the first row stays selected. The second has no address of its own and would bring up a
    // refusal unrelated to the case.
    selecionados({1, 0});
    envia(MsgType::Warning, u(c.mensagem) + u("5 - Alfa Carnes!"));
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_EQ(avisos()[0], u(c.mensagem) + u("5 - Alfa Carnes!"));
    // Nothing queued or stored, and the screen still holds what was composed.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
    // Still the five addresses of the set-up. In the case with a valid first and an invalid second
    // address, the valid one must not be stored either, so checking comes before storing.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_VEN.ENTIDADE_EMAIL"), 5);
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(tela->edtAssunto->text(), u(c.assunto));
    EXPECT_EQ(tela->meMensagens->toPlainText(), u("Olá <CLIENTE_NOME>"));
    grid().first();
    EXPECT_EQ(grid().field(QStringLiteral("EMAIL")).asString(), u(c.email));
    EXPECT_FALSE(tela->listaNotificacoes);
}

// Blanks count as missing, both for the address and for the subject. With several addresses one
// bad part refuses the whole field, and a trailing semicolon is refused too.
INSTANTIATE_TEST_SUITE_P(
    Validacao, RecusaNoCompositor,
    ::testing::Values(CasoRecusa{"SeteCaracteres", "a@b.com", "Aviso", "Email Inválido para a Entidade: "},
                      CasoRecusa{"TerminaEmPontoEVirgula", "ab@cd.com.br;", "Aviso", "Email Inválido para a Entidade: "},
                      CasoRecusa{"SegundoEnderecoInvalido", "ab@cd.com.br;x@.com.br", "Aviso",
                                 "Email Inválido para a Entidade: "},
                      CasoRecusa{"SemEndereco", "  ", "Aviso", "É Necessário informar o Email para a Entidade: "},
                      CasoRecusa{"SemAssunto", "ab@cd.com.br", "  ", "É Necessário Informar o Assunto para a Entidade: "}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Compositor, ANewAddressIsStoredOnceInLowerCaseUnderTheProcessType)
{
    // The first pass mixes a known address with a new one, and the second repeats the new one in
    // other letter case. Afterwards there must be a single new row, in lower case.
    for (const char* digitado : {"fi1@alfa.com.br;Novo.Contato@Alfa.com.br", "NOVO.contato@alfa.COM.br"}) {
        SCOPED_TRACE(digitado);
        // Clears the recorded dialogs, so that the list of warnings below holds only those of the
        // current pass.
        dialogos->clear();
        if (!tela) tela = plat::ui::createForm<TF_Notify>(F_Notify);
        prepara(1);
        selecionados({1, 0});
        emailDaLinha(1, u(digitado));
        envia(MsgType::Warning, u("Notificações Geradas com Sucesso!"));
        EXPECT_EQ(avisos(), QStringList{u("Notificações Geradas com Sucesso!")});
        EXPECT_FALSE(tela->isVisible());   // closed through its exit button
        // Sending closed the screen, so the next pass needs a fresh one. Setting the pointer to
        // null makes the loop create it and keeps TearDown() from deleting the old one twice.
        delete tela;
        tela = nullptr;
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_VEN.ENTIDADE_EMAIL WHERE LOWER(EMAIL) = 'novo.contato@alfa.com.br'"), 1);
    // Shows all three parts at once: the address in lower case, the type of process 1 ("FI") and
    // the entity it was typed for.
    EXPECT_EQ(outra()->scalar("SELECT EMAIL || '/' || TIPO_MAIL || '/' || ID_ENTIDADE FROM KALVO_VEN.ENTIDADE_EMAIL "
                              "WHERE LOWER(EMAIL) = 'novo.contato@alfa.com.br'").asText(),
              "novo.contato@alfa.com.br/FI/5");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_VEN.ENTIDADE_EMAIL WHERE LOWER(EMAIL) = 'fi1@alfa.com.br'"), 1);
    // Both sends were queued, with the recipient's tags replaced.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '5' AND MENSAGEM = 'Olá Alfa'"), 2);
}

TEST_F(Compositor, NoSelectedRecipientWarnsAndQueuesNothing)
{
    prepara(1);
    selecionados({0, 0});
    envia(MsgType::Warning, u("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s)."));
    EXPECT_EQ(avisos(), QStringList{u("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.")});
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

TEST_F(Compositor, ARecipientMissingFromTheEntityListIsAnErrorAndNothingIsQueued)
{
    TListaEntidades soUm;
    soUm.add(QStringLiteral("7"), entidades.objeto(1));
    tela->gerenciarNotificacoes(1, QStringLiteral("X"), &entidades, 1, true);
    // The grid was filled from both entities, and then the list is exchanged for one that holds
    // only entity 7. The row of entity 5 thus points to an entity that cannot be found when
    // sending.
    tela->ListaEntidades = &soUm;
    tela->show();
    tela->edtAssunto->setText(QStringLiteral("Aviso"));
    tela->meMensagens->setPlainText(QStringLiteral("Texto"));
    envia(MsgType::Warning, u("Erro: "));
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_TRUE(avisos()[0].startsWith(u("Erro: "))) << avisos()[0].toStdString();
    EXPECT_TRUE(tela->isVisible());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

// The button's object name and the marks of the two grid rows before and after the click.
struct CasoMarca {
    const char* botao;
    std::vector<int> antes, depois;
};

class MarcacaoNoCompositor : public Compositor, public ::testing::WithParamInterface<CasoMarca> {};

TEST_P(MarcacaoNoCompositor, ButtonsSetEveryRow)
{
    prepara(1);
    selecionados(GetParam().antes);
    auto* b = tela->findChild<QPushButton*>(QString::fromLatin1(GetParam().botao));
    ASSERT_TRUE(b);
    b->click();
    EXPECT_EQ(marcas(), GetParam().depois);
}

// The starting marks are mixed, so a button that changed only the current row would fail.
// Inverting turns {1, 0} into {0, 1}, which neither of the other buttons could produce.
INSTANTIATE_TEST_SUITE_P(Botoes, MarcacaoNoCompositor,
                         ::testing::Values(CasoMarca{"b_SelecionarTodos", {0, 1}, {1, 1}},
                                           CasoMarca{"b_DesmarcarTodos", {1, 0}, {0, 0}},
                                           CasoMarca{"b_InverterSelecao", {1, 0}, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.botao); });

TEST_F(Compositor, AttachmentOfTheSameNameFromAnotherFolderIsRefused)
{
    const QString a = arquivo(QStringLiteral("boleto.pdf"), "1");
    const QString b = arquivo(QStringLiteral("boleto.pdf"), "22", QStringLiteral("outra"));
    EXPECT_TRUE(tela->adicionarAnexo(anexo(a, 0), 0));
    dialogos->expect(MsgType::Warning, u("ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado."));
    // The duplicate check goes by file name alone. The second file lies in another folder and has
    // two bytes instead of one, yet it is refused, and the first entry keeps its path.
    EXPECT_FALSE(tela->adicionarAnexo(anexo(b, 0), 0));
    EXPECT_EQ(avisos(), QStringList{u("ATENÇÃO: O Arquivo \" boleto.pdf\" já foi anexado. Por favor verifique.")});
    ASSERT_EQ(tela->listaAnexos->count(), 1);
    EXPECT_EQ(tela->listaAnexos->objeto(0).caminhoArquivo.toString(), a);
    // A caller's attachments show when the screen is shown; removing one drops it from the list.
    prepara(1);
    ASSERT_EQ(tela->lvAnexos->topLevelItemCount(), 1);
    EXPECT_EQ(tela->lvAnexos->topLevelItem(0)->text(1), u("1 bytes"));
    // Double click opens the file with the desktop; without a selection nothing happens.
    QStringList aberto;
    // Takes the place of the desktop's launcher, so the test opens no program and can record the
    // path that would have been opened.
    plat::files::setLauncher([&](const QString&, const QStringList& args) {
        aberto << args;
        return true;
    });
    tela->lvAnexosDblClick();
    EXPECT_TRUE(aberto.isEmpty());
    tela->lvAnexos->setCurrentItem(tela->lvAnexos->topLevelItem(0));
    tela->lvAnexosDblClick();
    // The replacement refers to the local list aberto, so it has to be removed before the test
    // ends.
    plat::files::setLauncher({});
    EXPECT_EQ(aberto, QStringList{a});
    // Removing the selected row drops it from the screen's list.
    tela->btnRemoverAnexo->click();
    EXPECT_EQ(tela->lvAnexos->topLevelItemCount(), 0);
    EXPECT_EQ(tela->listaAnexos->count(), 0);
    tela->btnRemoverAnexo->click();   // nothing selected: nothing happens
}

TEST_F(Compositor, AttachmentsFollowTheirRecipientIntoTheQueue)
{
    prepara(1);
    // Both rows start selected and entity 7 begins without an address, which would refuse the
    // whole sending.
    emailDaLinha(2, QStringLiteral("compras@beta.com.br"));
    tela->adicionarAnexo(anexo(arquivo(QStringLiteral("geral.pdf"), "g"), 0), 0);
    // The second argument decides who receives the file: the attachment itself is built with
    // entity 0, yet it must reach only entity 7.
    tela->adicionarAnexo(anexo(arquivo(QStringLiteral("so7.pdf"), "7"), 0), 7);
    tela->meMensagens->setPlainText(QStringLiteral("Anexos: <LISTA_ANEXO>"));
    entidades.objeto(0).adicionarTag(TagListaAnexo, Variant());
    entidades.objeto(1).adicionarTag(TagListaAnexo, Variant());
    envia(MsgType::Warning, u("Notificações Geradas com Sucesso!"));
    EXPECT_EQ(avisos(), QStringList{u("Notificações Geradas com Sucesso!")});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '5' AND MENSAGEM = 'Anexos: geral.pdf'"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '7' AND MENSAGEM = 'Anexos: geral.pdf; so7.pdf'"), 1);
    // Three rows for two files: geral.pdf is stored once for each of the two recipients, and
    // so7.pdf once for entity 7.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO"), 3);
    EXPECT_EQ(outra()->scalar("SELECT REMETENTE FROM KALVO.NOTIFICACAO WHERE CHAVE = '7'").asText(),
              "financeiro@frigorifico.com.br");
}

} // namespace
