// Cargo-insurance endorsement from the Manager screen's CT-e tab on the demo database: the
// insurer's answers (through the registered endorsement routine, replaced by a scripted one)
// written to the CT-e's, the trip order's and the MDF-e's insurance rows, the pending
// cancellations retried, and each answer committed at once.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/AbaCTeFixture.h"
#include "tests/support/Text.h"

namespace erpdb {
// Replaces the insurer with scripted answers, drives the Manager screen's buttons and compares the
// rows, log lines and calls that result. The fixture's routine looks up respostas by operation and
// id and notes each request in chamadas, so a test fills respostas before it clicks. The last test
// leaves the insurer aside: it ticks rows of the trip grid and compares the freight package calls
// recorded behind these two functions. That record lives outside the fixture and has to be cleared
// before each comparison.
std::vector<std::string> freightCalls();
void clearFreightCalls();
}

namespace {

namespace api = fiscal_dialogs::api;
using api::TTipoRetorno;
using api::TXMLAverbacao;
using plat::ui::MsgType;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// NumDoc is fixed at 99111 while the CT-e's own number is 9111, so a log line reveals which of the
// two it printed. The protocol goes both in its field and inside the XML.
TXMLAverbacao resposta(TTipoRetorno tipo, const char* protocolo = "", const char* codigo = "")
{
    TXMLAverbacao r;
    r.tipoRetorno = tipo;
    r.NumDoc = QStringLiteral("99111");
    r.ProtocoloAverbacao = QString::fromLatin1(protocolo);
    r.CodigoErro = QString::fromLatin1(codigo);
    r.DescCompletaErro = QStringLiteral("Recusado pela seguradora");
    r.DataAverbacao = QStringLiteral("17/12/2026");
    r.HoraAverbacao = QStringLiteral("10:15:00");
    r.XML = QStringLiteral("<Response><Protocolo>") + r.ProtocoloAverbacao + QStringLiteral("</Protocolo></Response>");
    return r;
}

// Operation 0 is an endorsement and 1 a cancellation. The registry is shared beyond the fixture,
// so the routine found there is kept and put back at the end.
class AverbacaoManager : public edoctest::AbaCTeTest {
protected:
    AverbacaoManager() : AbaCTeTest({4111, 4112, 4113})
    {
        // Copied before add replaces the entry; get may return null, and then anterior_ stays
        // empty.
        if (const auto* f = api::DialogRegistry::get<api::TAverbarCTe>(QStringLiteral("averbarCTe"))) anterior_ = *f;
        api::DialogRegistry::add(QStringLiteral("averbarCTe"), api::TAverbarCTe([this](std::uint8_t op, TXMLAverbacao& r, double id) {
            // Noted before the lookup, so a request without a scripted answer shows up in chamadas
            // too.
            chamadas.emplace_back(int(op), int(id));
            const auto it = respostas.find({int(op), int(id)});
            // A pair without a script answers that there is no insurer, which leaves the row and
            // the log untouched.
            r = it != respostas.end() ? it->second : resposta(TTipoRetorno::trNaoPossuiSeguradora);
        }));
        erpdb::clearFreightCalls();
    }
    ~AverbacaoManager() override
    {
        // With nothing to restore, the entry is removed, because the registered lambda holds a
        // pointer to this fixture.
        if (anterior_) api::DialogRegistry::add(QStringLiteral("averbarCTe"), anterior_);
        else api::DialogRegistry::remove(QStringLiteral("averbarCTe"));
    }
    // Looks up by the insurance row's id; the tests pass the CT-e's number because the two are
    // equal in this data. NULL comes back as the text <null>, distinct from an empty value.
    std::string seguro(int id, const char* coluna)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = :id", {id});
        return v.isNull() ? "<null>" : v.asText();
    }
    long long averbacoesMDFe(const char* numero)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO WHERE NUMERO_AVERBACAO = :n", {std::string(numero)})
            .asInteger();
    }
    // Reads the log of the screen naAba opened last, so call it inside the checks, while that
    // screen is showing.
    QStringList linhasAverbacao() const { return tela_->RichProgresso->lines().filter(texto("Averbação Seguro.")); }

    std::map<std::pair<int, int>, TXMLAverbacao> respostas;
    std::vector<std::pair<int, int>> chamadas;

private:
    api::TAverbarCTe anterior_;
};

TEST_F(AverbacaoManager, AnswerTableOfAnEndorsement)
{
    struct Caso {
        const char* nome;
        TXMLAverbacao resposta;
        const char* situacao;   // of the CT-e's insurance row afterwards (null before)
        const char* log;        // the endorsement's log line, empty: none
    };
    const Caso casos[] = {
        {"no insurer: untouched, silent", resposta(TTipoRetorno::trNaoPossuiSeguradora), "<null>", ""},
        {"no web service: untouched, silent", resposta(TTipoRetorno::trNaoUtilizaWebService), "<null>", ""},
        {"error 001: logged with the insurer's number, not recorded", resposta(TTipoRetorno::trErroAverbacao, "", "001"), "<null>",
         "Averbação Seguro. CTe 99111. Erro: 001 | Recusado pela seguradora"},
        {"other error: pending, logged with the CT-e's number", resposta(TTipoRetorno::trErroAverbacao, "", "905"), "P",
         "Averbação Seguro. CTe 9111. Erro: 905 | Recusado pela seguradora"},
        {"test answer: endorsed", resposta(TTipoRetorno::trTeste, "0650532009111"), "A",
         "Averbação Seguro. CTe 99111 Averbado com Sucesso! Protocolo Averbação: 0650532009111"},
        {"endorsed", resposta(TTipoRetorno::trAverbado, "0650532009111"), "A",
         "Averbação Seguro. CTe 99111 Averbado com Sucesso! Protocolo Averbação: 0650532009111"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from an unendorsed row; without the reset, an earlier answer would pass
        // for this one's.
        host->execute("UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL, "
                      "XML_RETORNO_AVERBACAO = NULL WHERE ID_CTE_SEGURO = 4111");
        // Only 4111 is scripted. The click also retries the pending cancellation of 4112, which
        // gets the silent default and so adds no line to the ones counted.
        respostas = {{{0, 4111}, c.resposta}};
        QStringList linhas;
        naAba([&](TF_eDoc& t) {
            marcar(t, {4111});
            t.btnAverbarSeguroCTe->click();
            linhas = linhasAverbacao();
        });
        EXPECT_EQ(seguro(4111, "SITUACAO_AVERBACAO"), c.situacao);
        if (*c.log) {
            ASSERT_EQ(linhas.size(), 1) << linhas.join(u'\n').toStdString();
            EXPECT_EQ(linhas[0], texto(c.log));
        } else {
            // A null situation alone would not prove the row untouched, as error 001 leaves it
            // null too; the silent answers must also store no XML.
            EXPECT_TRUE(linhas.isEmpty()) << linhas.join(u'\n').toStdString();
            EXPECT_EQ(seguro(4111, "XML_RETORNO_AVERBACAO"), "<null>");
        }
    }
    // The endorsed row carries the insurer's answer.
    EXPECT_EQ(seguro(4111, "NUMERO_AVERBACAO"), "0650532009111");
    EXPECT_EQ(seguro(4111, "ORIGEM_AVERBACAO"), "A");
    EXPECT_NE(seguro(4111, "USUARIO_AVERBACAO"), "<null>");
    // The answer's separate date and time texts end up in one column; the explicit format keeps
    // the comparison independent of the session's date format.
    EXPECT_EQ(host->scalar("SELECT TO_CHAR(DATA_AVERBACAO, 'DD/MM/YYYY HH24:MI:SS') FROM KALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = 4111")
                  .asText(),
              "17/12/2026 10:15:00");
}

TEST_F(AverbacaoManager, EndorsementAddsTheMdfeNumberOnceCancellationRemovesItInsurerWithoutRetryIsLeft)
{
    // 4113 is scripted to succeed, so its absence from chamadas shows that it was never asked, not
    // that it was refused.
    respostas = {{{0, 4111}, resposta(TTipoRetorno::trAverbado, "0650532009111")},
                 {{1, 4112}, resposta(TTipoRetorno::trAverbado, "0650532004112")},
                 {{1, 4113}, resposta(TTipoRetorno::trAverbado, "0650532004113")}};
    naAba([&](TF_eDoc& t) {
        marcar(t, {4111});
        t.btnAverbarSeguroCTe->click();
        // The run leaves the pending CT-e it retried marked; the user ticks 4111 again.
        marcar(t, {4111});
        t.btnAverbarSeguroCTe->click();
    });
    EXPECT_EQ(averbacoesMDFe("0650532009111"), 1) << "endorsing twice adds the MDF-e's number once";
    // The trip order's insurance of the CT-e's insurer takes the number; another insurer's not.
    EXPECT_EQ(host->scalar("SELECT NUMERO_AVERBACAO FROM KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO WHERE ID_CTE_VIAGEM_PEDIDO_SEGURO = 4211").asText(),
              "0650532009111");
    EXPECT_TRUE(host->scalar("SELECT NUMERO_AVERBACAO FROM KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO WHERE ID_CTE_VIAGEM_PEDIDO_SEGURO = 4212").isNull());
    // The pending cancellation of 4112 (an insurer that retries) ran on the first click and
    // removed the MDF-e's number; 4113's insurer does not retry.
    const std::vector<std::pair<int, int>> esperadas = {{0, 4111}, {1, 4112}, {0, 4111}};
    // Comparing the whole list checks the order as well: the endorsement precedes the retry, and
    // the second click brings no {1, 4112} because that row is no longer pending.
    EXPECT_EQ(chamadas, esperadas);
    EXPECT_EQ(seguro(4112, "SITUACAO_AVERBACAO"), "C");
    EXPECT_NE(seguro(4112, "XML_RETORNO_CANCELAMENTO"), "<null>");
    EXPECT_EQ(averbacoesMDFe("0650532004112"), 0);
    EXPECT_EQ(seguro(4113, "SITUACAO_AVERBACAO"), "P");
}

TEST_F(AverbacaoManager, TheAnswerIsCommittedAtOnce)
{
    respostas = {{{0, 4111}, resposta(TTipoRetorno::trAverbado, "0650532009111")}};
    naAba([&](TF_eDoc& t) {
        marcar(t, {4111});
        plat::db::Query q;
        plat::db::Database* db = q.database();
        // Inside the lambda a failed ASSERT leaves only the lambda; naAba still closes the screen
        // and the checks after it still run.
        ASSERT_NE(db, nullptr);
        // Plays a caller with its own open transaction, which is why the list routine is called
        // directly instead of through the button.
        db->startTransaction();
        // The selection is taken after the ticks are posted, so it holds just 4111.
        t.averbarListaCTe(*t.selecionarCTe());
        // A later failure of the caller rolls its own work back, not the insurer's answer.
        if (db->inTransaction()) db->rollback();
    });
    EXPECT_EQ(seguro(4111, "SITUACAO_AVERBACAO"), "A");
    EXPECT_EQ(averbacoesMDFe("0650532009111"), 1);
}

// "Desfazer Manifestação" on the trip tab: the shipment undo's selection check, then the package
// per ticked CT-e with its own trip, or the shipment's routine when the trip is a shipment's.
TEST_F(AverbacaoManager, UndoOfTheTripInvoicingChecksTheSelectionAndCallsThePackagePerTickedCte)
{
    struct Caso {
        const char* nome;
        std::vector<int> chave14;   // trips, or the shipment
        bool romaneio;
        std::vector<int> marcados;
        const char* aviso;          // none: asked and done
        std::vector<std::string> chamadas;
    };
    // 4102 is in typing in the first case, so in the second it is 4101 that blocks, and the empty
    // call list shows that one such CT-e stops the whole selection. A trip's call carries the trip
    // and the CT-e, as in 301|201; the shipment's carries 0 in place of the trip.
    const Caso casos[] = {
        {"two trips' CT-e in typing, each with its trip", {301, 4301}, false, {201, 4102}, nullptr,
         {"desfaturar_cte(301|201)", "desfaturar_cte(4301|4102)"}},
        {"an authorized CT-e stops the undo", {4301}, false, {4102, 4101},
         "Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!", {}},
        {"nothing ticked", {4301}, false, {}, "Selecione um CTe para prosseguir!", {}},
        {"the trip of a shipment", {4001}, true, {201}, nullptr, {"desfaturar_cte_romaneio(0|201)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Trips listed by the previous case would otherwise still be shown under key 14.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        for (int n : c.chave14) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, :n)", {n});
        erpdb::clearFreightCalls();
        // Built here rather than through naAba, which would open the CT-e tab; tela_ is therefore
        // not set.
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        bool mostrada = false;
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            t->PageControl1->setActivePage(t->TabSheetViagem);
            plat::db::DataSet& ds = *t->Q_Viagem;
            for (ds.first(); !ds.eof(); ds.next()) {
                const int id = ds.field(QStringLiteral("ID_CTE")).asInteger();
                ds.edit();
                // Writes 0 or 1 to each row, so the result does not depend on the ticks the grid
                // starts with.
                ds.field(QStringLiteral("SEL")).setAsInteger(std::count(c.marcados.begin(), c.marcados.end(), id) ? 1 : 0);
                ds.post();
            }
            if (c.aviso) {
                dialogs->expect(MsgType::Warning, texto(c.aviso));
            } else {
                // Two dialogs are expected in this order; the Yes to the first is what lets the
                // undo go on to the second.
                dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"),
                                plat::ui::Result::Yes);
                dialogs->expect(MsgType::Information, texto("Processamento Concluído!"));
            }
            t->btnDesfazerManifestacao->click();
            f.close();
        }, QStringLiteral("F_eDoc"));
        // Shows the screen modally, so the handler queued above has ticked, clicked and closed by
        // the time this returns.
        if (c.romaneio) t->gerenciarRomaneio();
        else t->gerenciarViagem();
        EXPECT_TRUE(mostrada);
        EXPECT_EQ(erpdb::freightCalls(), c.chamadas);
    }
}

} // namespace
