// The NFS-e tab of the component screen, opened by its entry point on the branch's service
// invoices, against the manager simulator: the batch text of both layouts (golden files), the
// reading of the reply line by line, the resolve by integration id and by RPS number and series
// (values encoded in the filter), the e-mail per recipient, the preview (the server's PDFs and the
// conference report) and the tab's status display.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/db/Field.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/ChaveNFSeFixture.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Tools.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

// A form body's value as the server reads it ("+" a blank, "%XX" a byte).
std::string decodificar(std::string s)
{
    // Blanks are restored before the percent-decoding. In the other order an encoded plus would be
    // decoded first and then turned into a blank; this way "a%2Bb+c" gives "a+b c".
    for (char& c : s)
        if (c == '+') c = ' ';
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

// Fixture of the NFS-e tests. naTela opens the screen, runs the test's steps while it shows and
// keeps its log in progresso; after it has closed, the tests compare the invoices' SITUACAO, the
// requests the simulator received (pedidos) and that log.
class NFSeNativo : public edoctest::EDocTest {
protected:
    NFSeNativo()
    {
        // The executable's folder becomes a temporary one and the next line gives a fixed list of
        // printers, so the tests do not depend on the machine they run on.
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        TF_eDoc_Nativo::listaImpressoras() = [] { return QStringList{QStringLiteral("Laser Fiscal")}; };
        // Points company 2 at the simulator on this machine, with the port it listens on and the
        // login the tests later look for in the session cookie.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 2",
                      {sim.port(), edoctest::kGrupo, edoctest::kUsuario, edoctest::kSenha});
    }
    // Both settings outlast the fixture, so they are undone here. A destructor's body runs before
    // the members are destroyed, so the temporary folder still exists when it is given up.
    ~NFSeNativo() override
    {
        TF_eDoc_Nativo::listaImpressoras() = nullptr;
        U_Datamodule_Library::DefinePastaExecutavel({});
    }

    // The branch stands in Birigui: its RPS take the municipal layout.
    void birigui() { host->execute("UPDATE KALVO_FIS.EMPRESA SET CIDADE = 'Birigui', CEP = '16200-000' WHERE CODIGO_EMPRESA = 2"); }
    // The component screen opened by its entry point on the invoices; the checks run while it shows.
    void naTela(const std::vector<int>& ids, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // Key 17 is emptied because several tests call naTela in a loop, and the ids of the last
        // call must not stay in the list.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 17");
        for (int id : ids) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, :id)", {id});
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(cria(2));
        ASSERT_TRUE(t) << "the branch is on the component back-end";
        tela_ = t;
        bool mostrada = false;
        // Registered before gerenciarNFSe, which shows the screen; the handler is where the test's
        // steps run on the open form, and it closes the form at the end.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            // Copied before the close, because the tests read the log after naTela has returned.
            progresso = t->RichProgresso->lines().join(u'\n');
            f.close();
        }, QStringLiteral("F_eDoc_Nativo"));
        t->gerenciarNFSe(17);
        // Without this, a screen that never showed would skip the checks inside the callback
        // without a failure.
        EXPECT_TRUE(mostrada);
    }
    std::string situacao(int id)
    {
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    // An RPS the server already holds, with its integration id.
    void rps(const std::string& numero, const std::string& serie, const std::string& idIntegracao,
             const std::string& situacao = "AUTORIZADA")
    {
        edocsim::Document d;
        d.kind = "nfse";
        d.numero = numero;
        d.serie = serie;
        // Left empty by a test, it keeps the document from being found by integration id, so that
        // only its number and series lead to it.
        d.idIntegracao = idIntegracao;
        d.situacao = situacao;
        d.motivo = "RPS convertido em NFS-e";
        d.protocolo = "NFSE2026" + numero;
        d.dtAutorizacao = "17/12/2026 10:00:00";
        // numero must begin with digits, since std::stoi throws otherwise. "61" gives handle 761,
        // which the e-mail test looks for in its requests.
        d.handle = 700 + std::stoi(numero);
        sim.putDocument(d);
    }
    // These invoices ticked on the tab.
    static void marcar(TF_eDoc_Nativo& t, std::initializer_list<int> ids)
    {
        // Adds ticks and takes none away. The ASSERT stops at the first id that is not on the tab,
        // before another row could be edited in its place.
        for (int id : ids) {
            ASSERT_TRUE(t.Q_NFSe->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id))) << id;
            t.Q_NFSe->edit();
            t.Q_NFSe->field(QStringLiteral("SEL")).setAsInteger(1);
            t.Q_NFSe->post();
        }
    }
    // True when the text appears anywhere in the log of the last screen shown; a part of a line is
    // enough.
    bool noLog(const char* linha) const { return progresso.contains(texto(linha)); }

    QTemporaryDir pasta;
    edoctest::ChaveNFSeRegistrada chave;
    // A reference into chave, so it must be declared after it: members are built in the order of
    // their declaration.
    QStringList& chaves = chave.numeros;
    QString progresso;
    TF_eDoc_Nativo* tela_ = nullptr;
};

// ---- the batch text ----

TEST_F(NFSeNativo, BatchTextOfEachLayoutIsItsGoldenFileEncodedOnce)
{
    struct Caso {
        const char* nome;   // tests/golden/nfse_lote_nativo/<nome>.txt
        bool municipal;
        std::vector<int> ids;
        // The expected number of INCLUIRFATURA lines: invoice 164 yields two in the municipal
        // layout and none in the generic one.
        int faturas;
    };
    // The generic case must stay first: birigui() changes the company's city, and nothing in the
    // loop changes it back.
    const Caso casos[] = {
        {"generico", false, {163, 164}, 0},
        {"municipal_sem_fatura", true, {163}, 0},
        {"municipal_com_fatura", true, {164}, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        // A send takes the invoices out of typing, so they are put back for each case.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (163, 164)");
        if (c.municipal) birigui();
        naTela(c.ids, [&](TF_eDoc_Nativo& t) { t.btnEnvia->click(); });
        const auto envios = pedidos("/ManagerAPIWeb/nfse/envia");
        // Two invoices still make one request, since the batch goes out whole.
        ASSERT_EQ(envios.size(), 1u) << progresso.toStdString();
        const std::string& corpo = envios[0].body;
        // Encoding twice would turn "%3D" into "%253D", so the raw start of the body is checked
        // before it is decoded.
        ASSERT_EQ(corpo.rfind("arquivo=formato%3Dtx2%0D%0A", 0), 0u) << "one field, encoded once: " << corpo;
        // Drops the 8 characters of "arquivo=" and decodes the rest.
        const QString lote = QString::fromStdString(decodificar(corpo.substr(8)));
        const QString arquivo = QStringLiteral(KALVO_NFSE_LOTE_GOLDEN_DIR "/") + QLatin1String(c.nome) + QStringLiteral(".txt");
        // With the variable set, the file is written from this very result and then read back, so
        // the comparison below holds by itself in such a run; the counts after it are still a
        // check.
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            // Its destructor closes the file at the end of this block, so the text is written out
            // before the same file is opened for reading.
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(lote.toUtf8());
        }
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QStringList obtido = lote.split(QStringLiteral("\r\n"));
        // Stops at the first line that differs and names it, counted from 1. The loop ends with
        // the shorter text; missing or extra lines are caught by the size check after it.
        for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i) ASSERT_EQ(obtido[i], esperado[i]) << "line " << i + 1;
        EXPECT_EQ(obtido.size(), esperado.size());
        EXPECT_EQ(obtido.contains(QStringLiteral("padrao=TecnoNFSe")), !c.municipal);
        EXPECT_EQ(obtido.count(QStringLiteral("INCLUIRFATURA")), c.faturas);
        EXPECT_EQ(obtido.count(QStringLiteral("INCLUIRRPS")), int(c.ids.size()));
    }
}

TEST_F(NFSeNativo, PrinterLineOnlyWhenThePreferenceIsNeitherZeroNorOne)
{
    struct Caso {
        int uso;                 // the user's utiliza_impressao_edoc
        const char* linha;       // the RPS's printer line ("" none)
    };
    // The demo's preference row is the session user's.
    host->execute("UPDATE KALVO_RH.FUNCIONARIO SET ID_ENTIDADE = 9501 WHERE UPPER(USERNAME) = UPPER(TRIM(USER))");
    for (const Caso& c : {Caso{0, ""}, Caso{1, ""}, Caso{2, "IMPRESSORA=Expedicao 2"}}) {
        SCOPED_TRACE(c.uso);
        sim.reset();
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 163");
        // The printer's name is set in all three cases, so a missing line can only come from the
        // preference. Without a WHERE the update reaches the session user's row whichever it is.
        host->execute("UPDATE KALVO.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :u, IMPRESSORA = 'Expedicao 2'", {c.uso});
        naTela({163}, [&](TF_eDoc_Nativo& t) { t.btnEnvia->click(); });
        const auto envios = pedidos("/ManagerAPIWeb/nfse/envia");
        ASSERT_EQ(envios.size(), 1u) << progresso.toStdString();
        const QStringList lote = QString::fromStdString(decodificar(envios[0].body.substr(8))).split(QStringLiteral("\r\n"));
        const QStringList impressora = lote.filter(QStringLiteral("IMPRESSORA="));
        // value(0) gives an empty string when no line matched, which equals the "" expected for 0
        // and 1. The next check rules out a second printer line.
        EXPECT_EQ(impressora.value(0), QString::fromLatin1(c.linha));
        EXPECT_LE(impressora.size(), 1);
    }
}

// ---- the reply ----

TEST_F(NFSeNativo, EachReplyLineDecidesItsInvoiceAndAFailingLineCostsOnlyItself)
{
    struct Caso {
        const char* nome;
        std::function<void()> servidor;      // what the simulator holds or answers
        std::vector<std::pair<int, const char*>> situacoes;
        QStringList chaves;                  // the RPS numbers the key dialog showed
        std::vector<const char*> noLog;
        size_t descartes;
        int espera = 0;                      // the client's timeout in ms (0: its own)
    };
    // Invoice 163 has number 61 and 164 has 62. An exception line leaves 163 in P while 164 still
    // reaches A. When the reply as a whole is unusable or never comes, both stay in P and no key
    // is asked for.
    const Caso casos[] = {
        {"both authorised after the key dialog", [] {}, {{163, "A"}, {164, "A"}}, {"61", "62"}, {"NFS-e: 61 : ", "NFS-e: 62 : "}, 0},
        {"already held: consulted by number and series, no dialog", [&] { rps("61", "1", "163"); },
         {{163, "A"}, {164, "A"}}, {"62"}, {"NFS-e: 61 : "}, 0},
        {"registered: discarded and back to typing",
         [&] { sim.applyScript(R"({"next": [{"op": "send", "number": "62", "situacao": "REGISTRADA"}]})"); },
         {{163, "A"}, {164, "D"}}, {"61", "62"}, {}, 1},
        {"an exception line among good ones",
         [&] { sim.applyScript(R"({"next": [{"op": "send", "number": "61", "situacao": "EXCEPTION", "motivo": "Servico nao cadastrado"}]})"); },
         {{163, "P"}, {164, "A"}}, {"62"}, {"Servico nao cadastrado", "NFS-e: 62 : "}, 0},
        {"a garbage reply: no dialog, no situation",
         [&] { sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfse/envia", "failure": "garbage"}]})"); },
         {{163, "P"}, {164, "P"}}, {}, {"Retorno inválido do Manager e-Doc"}, 0},
        {"the whole batch refused with EXCEPTION",
         [&] { sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfse/envia", "failure": "exception", "text": "Lote recusado"}]})"); },
         {{163, "P"}, {164, "P"}}, {}, {"Lote recusado"}, 0},
        {"no connection: the send ends in red",
         [&] { sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfse/envia", "failure": "refuse"}]})"); },
         {{163, "P"}, {164, "P"}}, {}, {"/ManagerAPIWeb/nfse/envia"}, 0},
        {"no answer in time: the send ends in red",
         [&] { sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfse/envia", "failure": "hang", "ms": 3000}]})"); },
         {{163, "P"}, {164, "P"}}, {}, {"/ManagerAPIWeb/nfse/envia"}, 0, 200},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        // The numbers add up over the dialogs of a test and the list is compared whole, so each
        // case starts with an empty one.
        chaves.clear();
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (163, 164)");
        // Runs after the reset, so that its documents and scripted answers are the only ones the
        // simulator has.
        c.servidor();
        naTela({163, 164}, [&](TF_eDoc_Nativo& t) {
            // Used by the last case: the client gives up after 200 ms while the server holds the
            // answer for 3000, so the time-out is reached without a long wait.
            if (c.espera) t.manager().IdHTTP1.setTimeout(c.espera);
            t.btnEnvia->click();
        });
        for (const auto& [id, s] : c.situacoes) EXPECT_EQ(situacao(id), s) << id << "\n" << progresso.toStdString();
        // The order counts too: where both keys are asked for, 61 comes before 62.
        EXPECT_EQ(chaves, c.chaves);
        for (const char* l : c.noLog) EXPECT_TRUE(noLog(l)) << l << "\n" << progresso.toStdString();
        EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/descarta").size(), c.descartes);
    }
}

TEST_F(NFSeNativo, TheResolveAndTheDiscardNameTheLinesHandleAndTheFixedCity)
{
    // Number 61 gets the usual answer and 62 is held as pending, so one batch shows both an
    // authorisation and a discard.
    sim.applyScript(R"({"next": [{"op": "send", "number": "62", "situacao": "PENDENTE"}]})");
    naTela({163, 164}, [&](TF_eDoc_Nativo& t) { t.btnEnvia->click(); });
    const auto r = pedidos("/ManagerAPIWeb/nfse/resolve");
    ASSERT_EQ(r.size(), 2u);
    // Whole bodies are compared, so the spelling counts: the resolve sends BiriguiSP with
    // "Handle", the discard below Birigui with "handle". The handles 1 and 2 follow the order of
    // the batch.
    EXPECT_EQ(r[0].body, "NomeCidade=BiriguiSP&Handle=1");
    EXPECT_EQ(r[1].body, "NomeCidade=BiriguiSP&Handle=2");
    const auto d = pedidos("/ManagerAPIWeb/nfse/descarta");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].body, "NomeCidade=Birigui&handle=2") << "kept as the server expects for every company";
    EXPECT_EQ(situacao(164), "D");
    EXPECT_FALSE(sim.document("RPS62-1", "nfse")) << "the pending RPS is discarded at the server";
    // The protocol in the row must be the very one the simulator gave to RPS 61, not merely some
    // text.
    EXPECT_EQ(host->scalar("SELECT NUMERO_PROTOCOLO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 163").asText(),
              sim.document("RPS61-1", "nfse")->protocolo);
    // The login travels in the cookie. It is compared whole, against the constants the fixture
    // stored in PARAMETROS for company 2, so another branch's CNPJ or login would fail.
    for (const auto& e : pedidos("/ManagerAPIWeb/nfse/envia"))
        EXPECT_EQ(e.cookie, "ManagerAPIWeb=cnpj=47318625000240&grupo=" + edoctest::kGrupo + "&usuario=" + edoctest::kUsuario
                                + "&senha=" + edoctest::kSenha + ";")
            << "the branch's own session";
}

TEST_F(NFSeNativo, AMissingSessionSettingStopsTheSendBeforeAnyInvoiceChanges)
{
    // Takes one setting out of a session the fixture had made complete, so the message can only be
    // about the host.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = NULL WHERE CODIGO_EMPRESA = 2");
    naTela({163, 164}, [&](TF_eDoc_Nativo& t) { t.btnEnvia->click(); });
    EXPECT_TRUE(noLog("Atenção! Host não configurado!")) << progresso.toStdString();
    // D and not P: the settings must be looked at before the first invoice is marked as in
    // processing.
    EXPECT_EQ(situacao(163), "D");
    EXPECT_EQ(situacao(164), "D");
    EXPECT_TRUE(sim.log().empty());
    EXPECT_FALSE(progresso.contains(QString::fromStdString(edoctest::kSenha))) << "no password in the log";
}

// ---- resolve ----

TEST_F(NFSeNativo, ResolveConsultsByIntegrationIdThenByRpsWithEncodedValues)
{
    struct Caso {
        const char* nome;
        const char* serie;                   // the invoice's series
        std::function<void()> servidor;
        const char* situacao;
        std::vector<const char*> noLog;
        const char* filtro;                  // in the second consult's query ("" none made)
    };
    // The second and third cases store no integration id, so the first consult misses. A raw "&"
    // in the series would end the Filtro parameter; as %26 it stays part of the value. A pending
    // document is found at the first attempt and discarded, without a second consult.
    const Caso casos[] = {
        {"found by integration id", "1", [&] { rps("61", "1", "163"); }, "A", {"Consultando primeira tentativa...", "NFS-e: 61 : "}, ""},
        {"found by number and series", "1", [&] { rps("61", "1", ""); }, "A",
         {"  NFSe não localizada...", "Consultando segunda tentativa......"}, "Filtro=cnpj=47318625000240+and+nrps=61+and+serie=1"},
        {"a series holding \"&\"", "A&B", [&] { rps("61", "A&B", ""); }, "A", {"NFS-e: 61 : "},
         "Filtro=cnpj=47318625000240+and+nrps=61+and+serie=A%26B"},
        {"pending: discarded", "1", [&] { rps("61", "1", "163", "PENDENTE"); }, "D", {}, ""},
        {"not found: back to typing", "1", [] {}, "D", {"  NFSe não localizada, envie-a novamente..."},
         "Filtro=cnpj=47318625000240+and+nrps=61+and+serie=1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        // The series is written in each case, so the "A&B" of one does not reach the next.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', SERIE = :s WHERE ID_NOTA_FISCAL = 163", {std::string(c.serie)});
        c.servidor();
        naTela({163}, [&](TF_eDoc_Nativo& t) { t.btnResolve->click(); });
        EXPECT_EQ(situacao(163), c.situacao) << progresso.toStdString();
        for (const char* l : c.noLog) EXPECT_TRUE(noLog(l)) << l << "\n" << progresso.toStdString();
        std::vector<std::string> consultas;
        for (const auto& r : pedidos("/ManagerAPIWeb/nfse/consulta"))
            if (r.query.find("nprotocolo") != std::string::npos) consultas.push_back(r.query);
        ASSERT_FALSE(consultas.empty());
        EXPECT_NE(consultas[0].find("Filtro=idintegracao=163"), std::string::npos) << consultas[0];
        if (*c.filtro) {
            // The second consult is made only when the one by integration id finds nothing: two
            // requests here, exactly one in the other branch.
            ASSERT_EQ(consultas.size(), 2u);
            EXPECT_NE(consultas[1].find(c.filtro), std::string::npos) << consultas[1];
        } else {
            EXPECT_EQ(consultas.size(), 1u);
        }
    }
}

// ---- e-mail ----

TEST_F(NFSeNativo, EmailIsOnePostPerRecipientWithOnlyItsFields)
{
    struct Caso {
        const char* nome;
        std::function<void()> servidor;
        size_t pedidos;
        std::vector<const char*> noLog;
    };
    // Number 61 has three addresses and gives three posts; 62 has none and gives only a log line.
    // In the second case the failure is set for one post ("times": 1), so a total of one shows
    // that the other two addresses were not tried.
    const Caso casos[] = {
        {"three addresses, one without", [] {}, 3,
         {"E-mail enviado para gerencia@serraazul.com.br! Nota: 61 ! Destinatário :Hotel Serra Azul Ltda",
          "Não existe email cadastrado para destinatário: Marcos Tadeu Ribeiro, nota :62"}},
        {"an exception ends that NFS-e's recipients",
         [&] { sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfse/email", "failure": "exception", "times": 1}]})"); }, 1,
         {"Erro simulado"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        // Both invoices are held by the server, so the missing post for 62 comes from its missing
        // address and not from an unknown document.
        rps("61", "1", "163");
        rps("62", "1", "164");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (163, 164)");
        c.servidor();
        naTela({163, 164}, [&](TF_eDoc_Nativo& t) {
            marcar(t, {163, 164});
            // The answer is prepared before the click, which asks the question.
            dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da NFS-e?"), Result::Yes);
            t.btnReenvia->click();
        });
        const auto emails = pedidos("/ManagerAPIWeb/nfse/email");
        ASSERT_EQ(emails.size(), c.pedidos) << progresso.toStdString();
        for (const char* l : c.noLog) EXPECT_TRUE(noLog(l)) << l << "\n" << progresso.toStdString();
        const char* enderecos[] = {"contas@serraazul.com.br", "fiscal@serraazul.com.br", "gerencia@serraazul.com.br"};
        for (size_t i = 0; i < emails.size(); ++i) {
            const std::string campos = decodificar(emails[i].body);
            EXPECT_EQ(campos.rfind("EmailTomador=", 0), 0u) << campos;
            int proprios = 0;
            // Adds 1 for each of the three addresses found in this post; the sum must be 1, so a
            // post that lists all the recipients fails.
            for (const char* e : enderecos) proprios += campos.find(e) != std::string::npos;
            EXPECT_EQ(proprios, 1) << "only its own address: " << campos;
            // 761 is the handle that rps gives to number 61. Comparing the run from Handle to
            // Texto= as one text fixes the order of the fields as well.
            EXPECT_NE(campos.find("\r\nHandle=761\r\nCNPJ=47318625000240\r\nNomeCidade=Rondonópolis\r\nAssunto=Envio de Nota de "
                                  "Serviço Eletronica - 61\r\nTexto="),
                      std::string::npos)
                << campos;
        }
    }
}

TEST_F(NFSeNativo, EmailOfAnInvoiceInTypingIsRefusedWithItsNumber)
{
    // Only 163 becomes authorised. The warning below names 62, the number of 164, and the e-mail
    // of 163 is held back along with it.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 163");
    naTela({163, 164}, [&](TF_eDoc_Nativo& t) {
        ASSERT_TRUE(t.Q_NFSe->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(163)));
        t.Q_NFSe->edit();
        t.Q_NFSe->field(QStringLiteral("SEL")).setAsInteger(1);
        t.Q_NFSe->post();
        dialogs->expect(MsgType::Warning, texto("Para a(s) NFSe(s) 62 selecionada(s) não é permitido envio de email!"));
        t.btnReenvia->click();
    });
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfse/email").empty());
}

// ---- preview ----

// The preview button on the tab: the authorised NFS-e come from the manager server as their PDFs,
// merged into one file; the others print in the NFS-e conference report, each with its items and
// instalments (the report's band events), unless the last is cancelled.
TEST_F(NFSeNativo, PreviewMergesTheServersPdfsAndPrintsTheConferenceOfTheOthers)
{
    struct Caso {
        const char* nome;
        const char* s163;
        const char* s164;
        QStringList baixados;   // the merged files' names
        bool conferencia;       // the report of 62 is shown
        bool aviso = false;     // the cancelled warning instead
        int tarja = 0;          // the company shows cancelled invoices stamped
    };
    // Only authorised invoices are downloaded. When 164 is cancelled, NFE_TARJA_CANCELADA decides
    // about the report: at 0 the warning comes instead, at 1 the report is shown.
    const Caso casos[] = {
        {"one authorised, one in typing", "A", "D", {QStringLiteral("61.pdf")}, true},
        {"both authorised: no conference", "A", "A", {QStringLiteral("61.pdf"), QStringLiteral("62.pdf")}, false},
        {"both in typing: nothing downloaded", "D", "D", {}, true},
        {"the last one cancelled: the warning, no report", "A", "C", {QStringLiteral("61.pdf")}, false, true},
        {"the last one cancelled, the company stamps it: the report", "A", "C", {QStringLiteral("61.pdf")}, true, false, 1},
    };
    QStringList mesclados;
    // Stands in for the merge and only notes the files, whose names arrive as one text parted by
    // "|".
    U_KALVO::setMesclador([&](const QString& arquivos, const QString&) { mesclados << arquivos.split(u'|'); });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        mesclados.clear();
        // Both are put on the server in each case, even when the row is in typing, so a download
        // of the wrong invoice would succeed and show up in mesclados.
        rps("61", "1", "163");
        rps("62", "1", "164");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = :s WHERE ID_NOTA_FISCAL = 163", {c.s163});
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = :s WHERE ID_NOTA_FISCAL = 164", {c.s164});
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = :t WHERE CODIGO_EMPRESA = 2", {c.tarja});
        // Lives to the end of this pass of the loop, because the report's PDF is read back after
        // the screen has closed.
        QTemporaryDir saida;
        const QString pdf = saida.filePath(QStringLiteral("conferencia.pdf"));
        int paginas = 0;
        naTela({163, 164}, [&](TF_eDoc_Nativo& t) {
            marcar(t, {163, 164});
            // The preview is announced only where the report must show, and before the click that
            // opens it.
            if (c.conferencia)
                modal->then([&](plat::ui::Form& f) {
                    // A cast to a reference throws std::bad_cast when the form is of another type,
                    // so the lines below run on a preview only.
                    auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
                    paginas = p.ppViewer1->pageCount();
                    // Written while the preview is open, since the document is reached through its
                    // viewer.
                    EXPECT_TRUE(plat::report::writePdf(p.ppViewer1->document(), pdf));
                    f.close();
                }, QStringLiteral("F_Preview"));
            if (c.aviso) dialogs->expect(MsgType::Warning, texto("Somente é permitido visualizar uma nota que não esteja cancelada!"));
            ASSERT_TRUE(t.btnPreview->isEnabled() && t.btnPreview->isVisible()) << "the tab offers the preview";
            t.btnPreview->click();
            EXPECT_TRUE(t.btnPreview->isEnabled()) << "the buttons come back";
        });
        EXPECT_FALSE(progresso.contains(texto("Indisponível"))) << progresso.toStdString();
        QStringList nomes;
        // Only the file names are compared, because the folder they are saved in is not part of
        // what this test fixes.
        for (const QString& m : mesclados) nomes << QFileInfo(m).fileName();
        EXPECT_EQ(nomes, c.baixados) << progresso.toStdString();
        // One print request for each authorised invoice, and none for the others.
        EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/imprime").size(), size_t(c.baixados.size()));
        if (!c.conferencia) continue;
        // With both invoices in typing both are printed, which gives two pages; in the other cases
        // that reach this line only 62 is, which gives one.
        ASSERT_EQ(paginas, c.s163 == std::string("D") ? 2 : 1) << "one page per invoice of the report";
        QString texto1;
        // The pages are joined into one text, so it does not matter which of them a value stands
        // on.
        for (int p = 1; p <= paginas; ++p) texto1 += kalvotest::pdfText(pdf, p);
        ASSERT_FALSE(texto1.isEmpty()) << "pdftotext (poppler-utils) is needed";
        for (const char* v : {"Documento", "Conferência", "Marcos Tadeu Ribeiro", "Desossa terceirizada", "Embalagem a vacuo",
                              "12/01/2027", "11/02/2027"})
            EXPECT_TRUE(texto1.contains(texto(v))) << v << "\n" << texto1.toStdString();
        // This customer belongs to invoice 163, so the name must appear exactly when 163 is itself
        // in the report.
        EXPECT_EQ(texto1.contains(texto("Hotel Serra Azul")), c.s163 == std::string("D"));
    }
    // The function set above holds a reference to mesclados, a local of this test, so it is
    // removed before the test returns.
    U_KALVO::setMesclador({});
}

// ---- status ----

TEST_F(NFSeNativo, StatusShowsProductionWithoutAnyRequestAndStaysDisabled)
{
    naTela({163}, [&](TF_eDoc_Nativo& t) {
        // A disabled button ignores a click, so it is enabled first; that it is disabled again
        // afterwards is then the work of the click.
        t.btnAtualizaStatus->setEnabled(true);
        t.btnAtualizaStatus->click();
        EXPECT_EQ(t.lblAmbiente->text(), texto("Produção"));
        EXPECT_EQ(t.lblSefaz->text(), QStringLiteral("-"));
        EXPECT_EQ(t.lblScan->text(), QStringLiteral("-"));
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
        EXPECT_FALSE(t.comboModo->isEnabled());
    });
    // The labels must come without asking the server, so neither the opening nor the click may
    // leave a request to an NFS-e address in the log.
    for (const edocsim::LoggedRequest& r : sim.log()) EXPECT_EQ(r.path.find("/nfse/"), std::string::npos) << r.path;
}

} // namespace
