// The NFS-e tab of the Manager screen on the demo database with the manager simulator: the batch
// of RPS and the reading of its reply (authorized, rejected and discarded, already held at the
// server, a failed line among good ones), the key dialog per line, the resolve by integration id
// and by RPS, and the NFS-e e-mail.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/ChaveNFSeFixture.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace api = fiscal_dialogs::api;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Fixture that opens the Manager screen on chosen invoices through naTela and runs the checks
// while it shows. Three things carry the results: the database (situacao), the simulator's request
// log (pedidos) and the screen's progress text (log). In the demo data invoice 161 goes out as RPS
// 51 and invoice 162 as RPS 52, which is why tests pass ids but look for 51 and 52 in messages.
class EnvioNFSe : public edoctest::EDocTest {
protected:
    // A test starts with the key dialog taken out; one that needs it calls registrarChave before
    // opening the screen.
    EnvioNFSe() { chave.remover(); }

    void registrarChave() { chave.registrar(); }
    // The screen opened by its entry point on the service invoices; the checks run while it shows.
    void naTela(const std::vector<int>& ids, const std::function<void(TF_eDoc&)>& checar)
    {
        // Key 17 is the list that gerenciarNFSe(17) is opened with below. It is emptied first
        // because a test may call naTela several times, and ids left from the previous call would
        // join the new selection.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 17");
        for (int id : ids) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (17, :id)", {id});
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        // Set before the screen opens, because log() reads through this pointer from inside
        // checar.
        tela_ = t;
        bool mostrada = false;
        // Queued before gerenciarNFSe, since the screen is modal and the checks have to run while
        // it is up. A failed ASSERT inside checar returns from that lambda alone, so the close
        // below still runs and the modal call can return.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarNFSe(17);
        // Without this, a screen that never opened would skip all the checks in checar and the
        // test could still pass.
        EXPECT_TRUE(mostrada);
    }
    std::string situacao(int id)
    {
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    // An RPS the server already holds.
    void rps(const std::string& numero, const std::string& idIntegracao, const std::string& situacao = "AUTORIZADA")
    {
        edocsim::Document d;
        d.kind = "nfse";
        // Same key form the tests look up later: number 52 gives "RPS52-U".
        d.key = "RPS" + numero + "-U";
        d.numero = numero;
        d.serie = "U";
        d.idIntegracao = idIntegracao;
        d.situacao = situacao;
        d.motivo = "RPS convertido em NFS-e";
        d.protocolo = "NFSE2026" + numero;
        d.dtAutorizacao = "17/12/2026 10:00:00";
        // A predictable handle: RPS 51 gets 951, the value the e-mail test looks for in the
        // request body. numero must be numeric, or stoi throws.
        d.handle = 900 + std::stoi(numero);
        sim.putDocument(d);
    }
    // Needs a screen opened by naTela; the tests copy the text inside the callback and use it
    // after the screen has closed.
    QString log() const { return tela_->RichProgresso->lines().join(u'\n'); }
    edoctest::ChaveNFSeRegistrada chave;
    // Alias of the numbers the key dialog recorded. It must stay declared after chave, because
    // members are initialized in declaration order.
    QStringList& chaves = chave.numeros;
    TF_eDoc* tela_ = nullptr;
};

// Runs one send per case and checks that a line's outcome stays its own: in the exception case 162
// ends in "P" while 111 and 161 are still authorized by the same reply.
TEST_F(EnvioNFSe, BatchReplyLinesEachDecideTheirInvoice)
{
    struct Caso {
        const char* nome;
        std::vector<int> ids;
        const char* script;                 // the simulator's script before the send
        bool dialogo;                        // the key dialog is registered
        std::vector<std::pair<int, const char*>> situacoes;
        int chaves;                          // key dialogs shown
        std::vector<const char*> noLog;
        size_t descartes;
    };
    // The dialog count follows the lines that got a normal reply: authorized plus rejected gives
    // 2, three lines with one exception also give 2, and an RPS already held gives 0. A missing
    // dialog is logged and the invoice is still authorized. A rejected line is the one that costs
    // a discard request.
    const Caso casos[] = {
        {"authorized and rejected", {161, 162},
         R"({"next": [{"op": "send", "number": "52", "situacao": "REJEITADA", "motivo": "Tomador sem inscricao"}]})", true,
         {{161, "A"}, {162, "D"}}, 2, {"NFS-e: 51 : ", "NFS-e: 52 : "}, 1},
        {"already held: consulted by number and series", {162}, "", true, {{162, "A"}}, 0, {"NFS-e: 52 : "}, 0},
        {"an exception line among good ones", {111, 162, 161},
         R"({"next": [{"op": "send", "number": "52", "situacao": "EXCEPTION", "motivo": "Servico nao cadastrado no municipio"}]})",
         true, {{111, "A"}, {161, "A"}, {162, "P"}}, 2, {"EspdManNFSeException Servico nao cadastrado no municipio"}, 0},
        {"no key dialog installed", {161}, "", false, {{161, "A"}},
         0, {"\"TF_eDocSetaChaveNFSe\" não está disponível"}, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Server state, recorded dialogs and invoice situations are all put back, so that no case
        // passes on what the previous one left.
        sim.reset();
        chaves.clear();
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL IN (111, 161, 162)");
        // The case is recognized by the start of its name, so renaming it would drop this setup
        // and the RPS would be sent as new.
        if (std::string(c.nome).rfind("already", 0) == 0) rps("52", "162");
        if (*c.script) sim.applyScript(c.script);
        if (c.dialogo) registrarChave();
        else reg::remove(QString::fromLatin1(api::ITF_eDocSetaChaveNFSe::kNome));
        QString progresso;
        naTela(c.ids, [&](TF_eDoc& t) {
            t.btnEnvia->click();
            progresso = log();
        });
        for (const auto& [id, s] : c.situacoes) EXPECT_EQ(situacao(id), s) << id << "\n" << progresso.toStdString();
        EXPECT_EQ(chaves.size(), c.chaves) << chaves.join(u',').toStdString();
        for (const char* l : c.noLog) EXPECT_TRUE(progresso.contains(texto(l))) << l << "\n" << progresso.toStdString();
        EXPECT_EQ(pedidos("/ManagerAPIWeb/nfse/descarta").size(), c.descartes);
        const auto envios = pedidos("/ManagerAPIWeb/nfse/envia");
        // The whole selection travels in one request, even with three invoices.
        ASSERT_EQ(envios.size(), 1u);
        // The body is form-encoded: %3D is "=", %0D%0A a line break and "+" a space, so this is
        // the header of the text file up to its first INCLUIRRPS.
        for (const char* parte : {"arquivo=formato%3Dtx2%0D%0Apadrao%3DTecnoNFSe%0D%0Anomecidade%3DCampo+Grande%0D%0AINCLUIRRPS"})
            EXPECT_NE(envios[0].body.find(parte), std::string::npos) << envios[0].body;
    }
}

TEST_F(EnvioNFSe, TheKeyDialogShowsTheNumberOfEachLinesRpsAndTheDiscardNamesItsHandle)
{
    registrarChave();
    sim.applyScript(R"({"next": [{"op": "send", "number": "52", "situacao": "REJEITADA"}]})");
    naTela({161, 162}, [&](TF_eDoc& t) { t.btnEnvia->click(); });
    // The rejected RPS shows the dialog too, and the order is that of the selection.
    EXPECT_EQ(chaves, (QStringList{QStringLiteral("51"), QStringLiteral("52")}));
    const auto d = pedidos("/ManagerAPIWeb/nfse/descarta");
    ASSERT_EQ(d.size(), 1u);
    // The discard and resolve requests spell the city and the handle parameter differently, so
    // both bodies are compared whole.
    EXPECT_EQ(d[0].body, "NomeCidade=Birigui&handle=2") << "the handle of the second RPS";
    const auto r = pedidos("/ManagerAPIWeb/nfse/resolve");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].body, "NomeCidade=BiriguiSP&Handle=1");
    EXPECT_FALSE(sim.document("RPS52-U", "nfse")) << "the rejected RPS is discarded at the server";
    EXPECT_EQ(host->scalar("SELECT NUMERO_PROTOCOLO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 161").asText(),
              sim.document("RPS51-U", "nfse")->protocolo);
}

// The RPS is first looked up by the invoice's own id, 161, as integration id, and a second consult
// by RPS follows when that finds nothing. Hence one consult for a direct hit and two otherwise,
// including when nothing is found at all.
TEST_F(EnvioNFSe, ResolveConsultsByIntegrationIdThenByRps)
{
    struct Caso {
        const char* nome;
        std::function<void()> servidor;
        const char* situacao;
        std::vector<const char*> noLog;
        size_t consultas;
    };
    const Caso casos[] = {
        {"found by integration id", [&] { rps("51", "161"); }, "A", {"Consultando primeira tentativa...", "NFS-e: 51 : "}, 1},
        {"found on the second consult", [&] { rps("51", ""); }, "A", {"  NFSe não localizada...", "Consultando segunda tentativa......"}, 2},
        {"rejected: discarded", [&] { rps("51", "161", "REJEITADA"); }, "D", {"NFS-e: 51 : "}, 1},
        {"not found", [] {}, "D", {"  NFSe não localizada, envie-a novamente..."}, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim.reset();
        // Starting from "P" means that an "A" or "D" afterwards must come from the resolve. The
        // server's document is added after sim.reset(), which would otherwise wipe it.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 161");
        c.servidor();
        QString progresso;
        naTela({161}, [&](TF_eDoc& t) {
            t.btnResolve->click();
            progresso = log();
        });
        EXPECT_EQ(situacao(161), c.situacao) << progresso.toStdString();
        for (const char* l : c.noLog) EXPECT_TRUE(progresso.contains(texto(l))) << l << "\n" << progresso.toStdString();
        size_t consultas = 0;
        // Counts the consults whose query carries nprotocolo; other requests to the same path are
        // left out.
        for (const auto& r : pedidos("/ManagerAPIWeb/nfse/consulta")) consultas += r.query.find("nprotocolo") != std::string::npos;
        EXPECT_EQ(consultas, c.consultas);
    }
}

// One row that may not be mailed stops the whole selection; then a cancelled invoice alone is
// mailed with one request per address.
TEST_F(EnvioNFSe, EmailOnlyOfAuthorizedOrCancelledOnePerAddress)
{
    rps("51", "161");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'C' WHERE ID_NOTA_FISCAL = 161");
    naTela({161, 162}, [&](TF_eDoc& t) {
        // The cancelled 161 is marked by hand, while 162 is already marked when the tab opens, as
        // the warning naming 52 shows.
        ASSERT_TRUE(t.Q_NFSe->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(161)));
        t.Q_NFSe->edit();
        t.Q_NFSe->field(QStringLiteral("SEL")).setAsInteger(1);
        t.Q_NFSe->post();
        dialogs->expect(MsgType::Warning, texto("Para a(s) NFSe(s) 52 selecionada(s) não é permitido envio de email!"));
        t.btnReenvia->click();
        EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfse/email").empty());
    });
    QString progresso;
    naTela({161}, [&](TF_eDoc& t) {
        // A cancelled row is not marked when the tab opens.
        ASSERT_TRUE(t.Q_NFSe->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(161)));
        t.Q_NFSe->edit();
        t.Q_NFSe->field(QStringLiteral("SEL")).setAsInteger(1);
        t.Q_NFSe->post();
        dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da NFS-e?"), Result::Yes);
        t.btnReenvia->click();
        progresso = log();
    });
    const auto emails = pedidos("/ManagerAPIWeb/nfse/email");
    ASSERT_EQ(emails.size(), 3u) << "three invoice addresses of the recipient";
    // Handle 951 is the one rps("51", ...) gave the document, 900 + 51.
    for (const char* parte : {"EmailTomador%3Dcontas@serraazul.com.br%0D%0AHandle%3D951%0D%0ACNPJ%3D47318625000160",
                              "NomeCidade%3DCampo+Grande"})
        EXPECT_NE(emails[1].body.find(parte), std::string::npos) << emails[1].body;
    EXPECT_TRUE(progresso.contains(texto("E-mail enviado para gerencia@serraazul.com.br! Nota: 51 ! Destinatário :Hotel Serra Azul Ltda")))
        << progresso.toStdString();
}

} // namespace
