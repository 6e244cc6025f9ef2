// The component screen's freight follow-ups on the demo database: the freight letters and the
// fuelling orders the CT-e documents dialog asks of the screen (the base's shared printouts, new
// letters first, then the reprint question), and the "Averbar Seguro" button with the insurer's
// answers through the registered endorsement routine (replaced by a scripted one).
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "platform/report/Report.h"
#include "platform/ui/Form.h"
#include "fiscal_dialogs/U_AverbacaoSeguro.h"
#include "tests/fiscal_components/TelaNativaFixture.h"
#include "tests/support/Environment.h"
#include "tools/kalvo-insurer-sim/InsurerSimulator.h"

namespace erpdb {
// Log of the freight routine calls as text, such as gerar_nota_entrada_carta_frete(4101). It is
// cleared with clearFreightCalls right before the screen runs, so that the comparison sees that
// run alone.
std::vector<std::string> freightCalls();
void clearFreightCalls();
}

namespace {

using namespace nativotest;
namespace api = fiscal_dialogs::api;
using api::TTipoRetorno;
using api::TXMLAverbacao;

// Fixture that swaps two shared hooks, the note printer and the averbarCTe routine, for recording
// ones and puts the former ones back at the end. A case scripts respostas, drives the screen
// through naAbaCTe, then reads impressos, chamadas and linhas. The first two pile up over a whole
// case; linhas is replaced on each screen run.
class FreteNativo : public TelaNativa {
protected:
    FreteNativo()
    {
        // The demo user's second-copy row: each case says whether it has one.
        host->execute("DELETE FROM KALVO_FIS.PARAMETROS_USUARIO_2VIA");
        // The setter hands back the printer it replaces, which the destructor needs. The new one
        // captures this, so it must not stay installed after the fixture is gone.
        anterior_ = C_eDoc_Formulario::setImpressoraNota([this](const plat::report::Document& d, const QString&) { impressos.push_back(d); });
        // The registered routine is copied before add replaces it. With none registered
        // averbarAnterior_ stays empty, which tells the destructor to remove the entry instead of
        // restoring it.
        if (const auto* f = api::DialogRegistry::get<api::TAverbarCTe>(QStringLiteral("averbarCTe"))) averbarAnterior_ = *f;
        api::DialogRegistry::add(QStringLiteral("averbarCTe"), api::TAverbarCTe([this](std::uint8_t op, TXMLAverbacao& r, double id) {
            chamadas.emplace_back(int(op), int(id));
            // Answers are looked up by operation and CT-e id, where 0 is the registration and 1
            // the cancellation. A pair without a script gets the no-insurer answer, so a case
            // scripts just the calls it cares about.
            const auto it = respostas.find({int(op), int(id)});
            if (it != respostas.end()) r = it->second;
            else r.tipoRetorno = TTipoRetorno::trNaoPossuiSeguradora;
        }));
    }
    ~FreteNativo() override
    {
        C_eDoc_Formulario::setImpressoraNota(anterior_);
        if (averbarAnterior_) api::DialogRegistry::add(QStringLiteral("averbarCTe"), averbarAnterior_);
        else api::DialogRegistry::remove(QStringLiteral("averbarCTe"));
    }
    // The listed CT-e of the demo on the component screen's CT-e tab, these ticked; the checks run
    // while it shows.
    void naAbaCTe(std::initializer_list<int> listados, std::initializer_list<int> ticados, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // Rows left by an earlier run would add their CT-e to the list, and some cases open the
        // screen several times.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 15");
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {id});
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
        // A fatal assertion leaves this helper but not the test that called it, so the caller's
        // checks still run after a failure here.
        ASSERT_NE(t, nullptr);
        telas << t;
        t->onCreate(*t);
        bool mostrada = false;
        const std::vector<int> alvo(ticados);
        // The handler is queued before gerenciarCTe, which shows the form and runs it. It captures
        // locals by reference, so it has to run before this method returns; mostrada proves that
        // it did.
        modal->then(
            [&](plat::ui::Form& f) {
                mostrada = true;
                plat::db::DataSet& ds = *t->Q_Cte;
                for (ds.first(); !ds.eof(); ds.next()) {
                    // Both directions are written: with 4111 and 4112 listed and 4111 ticked, SEL
                    // becomes 1 and 0. Rows that already hold the wanted value are skipped without
                    // an edit and post.
                    const int v = std::count(alvo.begin(), alvo.end(), ds.field(QStringLiteral("ID_CTE")).asInteger()) ? 1 : 0;
                    if (ds.field(QStringLiteral("SEL")).asInteger() == v) continue;
                    ds.edit();
                    ds.field(QStringLiteral("SEL")).setAsInteger(v);
                    ds.post();
                }
                checar(*t);
                // The progress lines are copied while the form is still open, after the checks
                // have produced them.
                linhas = t->RichProgresso->lines();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        t->gerenciarCTe();
        EXPECT_TRUE(mostrada);
        processDeferredDeletes();
    }
    // Counts by the letter's own id, such as 4401, which is neither the CT-e id 4101 nor the
    // printed number 19101.
    long long emissoes(int carta)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :c", {carta}).asInteger();
    }
    // Flattens the pages of all printed documents into one list, so a filtered size counts text
    // items and not documents or copies.
    QStringList textos() const
    {
        QStringList out;
        for (const plat::report::Document& d : impressos)
            for (int p = 0; p < int(d.pages.size()); ++p) out << d.texts(p);
        return out;
    }
    // The column name is joined into the SQL because a bind variable can't stand for a column;
    // callers pass literals. NULL comes back as "<null>", so an untouched column can be compared
    // like a text.
    std::string seguro(int id, const char* coluna)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = :id", {id});
        return v.isNull() ? "<null>" : v.asText();
    }

    std::vector<plat::report::Document> impressos;
    std::map<std::pair<int, int>, TXMLAverbacao> respostas;
    // Pairs of operation and CT-e id in the order the screen asked for them.
    std::vector<std::pair<int, int>> chamadas;
    QStringList linhas;

private:
    C_eDoc_Formulario::TImpressoraNota anterior_;
    api::TAverbarCTe averbarAnterior_;
};

TEST_F(FreteNativo, DocumentsDialogContractPrintsNewLettersThenAsksForThePrintedOnes)
{
    // With this row the screen asks before it reprints a letter. Without it, as the constructor
    // leaves things, the reprint comes as a void copy and no question is shown.
    host->execute("INSERT INTO KALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) SELECT USER FROM DUAL");
    // Letter 4404 may have emissions in the demo data, so its check is on the increase, while 4401
    // must end with exactly one.
    const long long antes = emissoes(4404);
    QString pergunta;
    naAbaCTe({4101, 4102, 4104, 4105}, {4101, 4102, 4104, 4105}, [&](TF_eDoc_Nativo& t) {
        // Queued from inside the screen's own handler, since the question appears while
        // imprimeCartaFrete is running.
        modal->then(
            [&](plat::ui::Form& f) {
                pergunta = f.findChild<plat::ui::Label*>(QStringLiteral("lblMensagem"))->text();
                // The click toggles the box, which starts ticked for a draft.
                f.findChild<plat::ui::CheckBox*>(QStringLiteral("chkModoRascunho"))->click();   // a valid copy
                f.findChild<plat::ui::Button*>(QStringLiteral("btnSim"))->click();
            },
            QStringLiteral("F_ReimpressaoCartaFrete"));
        // CT-e 4102, number 9102, is ticked on purpose: it is refused with this warning and its
        // letter 4402 gets no emission, yet the others still print.
        dialogs->expect(MsgType::Warning, texto("O CT-e 9102 Não esta com situação Autorizada! Por favor Verifique."));
        // As the CT-e documents dialog calls it: through the screen contract.
        static_cast<U_ControleTipoDocumento::ITelaEDoc&>(t).imprimeCartaFrete(true);
    });
    ASSERT_EQ(impressos.size(), 2u) << "the new letters, then the reprinted one";
    // The paper shows number 19101 filled with zeros to thirteen digits, while the question shows
    // it bare, as in [19104].
    EXPECT_TRUE(impressos[0].texts(0).contains(QStringLiteral("0000000019101")));
    EXPECT_TRUE(impressos[1].texts(0).contains(QStringLiteral("0000000019104")));
    EXPECT_EQ(textos().filter(QStringLiteral("0000000019105")).size(), 0) << "own-fleet letters never print";
    EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), 0) << "box cleared: a valid copy";
    EXPECT_EQ(pergunta, texto("Carta Frete  Nº [19104] já impressa.\rDeseja reimprimir?"));
    EXPECT_EQ(emissoes(4401), 1);
    EXPECT_EQ(emissoes(4404), antes + 1);
    EXPECT_EQ(emissoes(4402), 0);
}

// The documents button: the CT-e documents dialog (here one that prints the letters as the real
// one does, through the screen contract), then the incoming invoice of each letter without one.
TEST_F(FreteNativo, DocumentsButtonPrintsTheLettersThenGeneratesTheirIncomingInvoicesOnce)
{
    struct Dialogo : api::ITF_eDocImpressaoDocumentos {
        // Set by the factory before ShowModal, which uses it without a check.
        U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
        int ShowModal() override
        {
            tela->imprimeCartaFrete(true);
            return Result::Ok;
        }
    };
    const QString nome = QString::fromLatin1(api::ITF_eDocImpressaoDocumentos::kNome);
    api::DialogRegistry::add(nome, api::ITF_eDocImpressaoDocumentos::Fabrica([](U_ControleTipoDocumento::ITelaEDoc& t) {
        auto d = std::make_unique<Dialogo>();
        d->tela = &t;
        return std::unique_ptr<api::ITF_eDocImpressaoDocumentos>(std::move(d));
    }));
    // Ties an incoming invoice to letter 4404, the one of CT-e 4104, so the generation has only
    // 4101 left to do.
    host->execute("INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
                  "SEQUENCIAL_CARTA_FRETE) VALUES (77301, 1, 9104, '1', 4404)");
    erpdb::clearFreightCalls();
    naAbaCTe({4101, 4104}, {4101, 4104}, [&](TF_eDoc_Nativo& t) { t.btnDocumentos->click(); });
    // The factory builds a type local to this case, so its entry is taken out of the shared
    // registry.
    api::DialogRegistry::remove(nome);
    // No second-copy row: the printed letter comes again as a void copy, without a question.
    ASSERT_EQ(impressos.size(), 2u);
    EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), 3);
    EXPECT_EQ(emissoes(4401), 1);
    EXPECT_EQ(erpdb::freightCalls(), std::vector<std::string>{"gerar_nota_entrada_carta_frete(4101)"})
        << "4104's letter has its incoming invoice already";
}

TEST_F(FreteNativo, FuellingWithoutOpenOrdersWarnsAndPrintsNothing)
{
    // A CT-e is ticked, so the warning comes from the missing fuelling orders and not from an
    // empty selection.
    naAbaCTe({4101}, {4101}, [&](TF_eDoc_Nativo& t) {
        dialogs->expect(MsgType::Warning, texto("Não foi Encontrado Dados para a Impressão!"));
        static_cast<U_ControleTipoDocumento::ITelaEDoc&>(t).previewAbastecimentoViagem(true);
    });
    EXPECT_TRUE(impressos.empty());
}

TEST_F(FreteNativo, InsuranceButtonAndSendHookRecordTheInsurersAnswers)
{
    struct Caso {
        const char* nome;
        bool botao;   // the button, else the hook the CT-e send calls
        TTipoRetorno tipo;
        const char* codigo;
        const char* situacao;
        // Text to find within some progress line; when empty, no "Averbação Seguro." line may
        // appear at all.
        const char* linha;
    };
    const Caso casos[] = {
        {"button, registered", true, TTipoRetorno::trAverbado, "", "A", "Averbado com Sucesso! Protocolo Averbação: 0650532009111"},
        {"button, test reply stored as registered", true, TTipoRetorno::trTeste, "", "A", "Averbado com Sucesso!"},
        {"hook, insurer error: pending and red", false, TTipoRetorno::trErroAverbacao, "905", "P", "Erro: 905 | Recusado"},
        {"button, no insurer: untouched", true, TTipoRetorno::trNaoPossuiSeguradora, "", "<null>", ""},
    };
    std::vector<int> marcados;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share CT-e 4111. Without the reset, the A stored by the first would still be
        // there when the last expects NULL.
        host->execute("UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL, "
                      "XML_RETORNO_AVERBACAO = NULL WHERE ID_CTE_SEGURO = 4111");
        TXMLAverbacao r;
        r.tipoRetorno = c.tipo;
        r.NumDoc = QStringLiteral("99111");
        // The no-insurer case also carries a protocol and a date, so its untouched status shows
        // that the answer's type decides, not the filled fields.
        r.ProtocoloAverbacao = c.tipo == TTipoRetorno::trErroAverbacao ? QString() : QStringLiteral("0650532009111");
        r.CodigoErro = QString::fromLatin1(c.codigo);
        r.DescCompletaErro = QStringLiteral("Recusado pela seguradora");
        r.DataAverbacao = QStringLiteral("17/12/2026");
        r.HoraAverbacao = QStringLiteral("10:15:00");
        r.XML = QStringLiteral("<Response/>");
        // Replaces the whole map, so the cancellation of 4112 falls to the no-insurer answer.
        respostas = {{{0, 4111}, r}};
        chamadas.clear();
        naAbaCTe({4111, 4112}, {4111}, [&](TF_eDoc_Nativo& t) {
            if (c.botao) {
                t.btnAverbarSeguroCTe->click();
            } else {
                ASSERT_TRUE(bool(t.averbarSeguroCTe));
                t.averbarSeguroCTe(*t.selecionarCTe());
            }
            // Read after the run and before the form closes, so it holds the ticks as the process
            // left them.
            marcados.clear();
            plat::db::DataSet& ds = *t.Q_Cte;
            for (ds.first(); !ds.eof(); ds.next())
                if (ds.field(QStringLiteral("SEL")).asInteger() == 1) marcados.push_back(ds.field(QStringLiteral("ID_CTE")).asInteger());
        });
        // The pending cancellation of 4112 ran too; the user's selection is ticked again, not it.
        EXPECT_NE(std::find(chamadas.begin(), chamadas.end(), std::make_pair(1, 4112)), chamadas.end());
        EXPECT_EQ(marcados, std::vector<int>{4111});
        // front() on an empty vector is undefined, hence the fatal check first. The ticked CT-e
        // must be registered before the pending cancellation of 4112 is sent.
        ASSERT_FALSE(chamadas.empty());
        EXPECT_EQ(chamadas.front(), std::make_pair(0, 4111));
        EXPECT_EQ(seguro(4111, "SITUACAO_AVERBACAO"), c.situacao);
        if (*c.linha) EXPECT_GE(linhas.filter(texto(c.linha)).size(), 1) << linhas.join(u'|').toStdString();
        else EXPECT_EQ(linhas.filter(texto("Averbação Seguro.")).size(), 0);
        if (c.botao) EXPECT_TRUE(linhas.contains(texto("Iniciando processo de Averbação Seguro CTe...")));
    }
}

// The same button against the insurer's simulator through the real endorsement client: a
// registration writes A with the protocol and the insurer's date on the CT-e and the MDF-e
// registration once, however often it runs; an error leaves the CT-e pending and its red line.
TEST_F(FreteNativo, InsuranceButtonAgainstTheInsurersSimulator)
{
    insurersim::Options o;
    o.user = "RIOCLARETE";
    o.password = "Seg-Senha-Teste-7";
    insurersim::InsurerSimulator sim(o);
    sim.start();
    // The address is asked for after start(), and both settings are in place before the button
    // makes the client call.
    kalvotest::EnvVar url("KALVO_AVERBACAO_URL", sim.endpoint()), prazo("KALVO_AVERBACAO_TIMEOUT_MS", std::string("3000"));
    // The insurer's row gets the same user and password as the simulator, so that the login
    // matches.
    host->execute("UPDATE KALVO_FIS.SEGURADORA SET USUARIO_WEB_SERVICE = :u, SENHA_WEB_SERVICE = :s WHERE CODIGO_SEGURADORA = 3",
                  {o.user, o.password});
    host->execute("UPDATE KALVO_FIS.CTE SET ARQUIVO_CTE = '<cteProc/>' WHERE ID_CTE = 4111");
    // Takes the place of the fixture's scripted routine, so respostas and chamadas play no part
    // here. The destructor still restores the routine saved in the constructor.
    api::DialogRegistry::add(QStringLiteral("averbarCTe"), api::TAverbarCTe(&U_AverbacaoSeguro::averbarCTe));
    // Joins on the number now stored for 4111. While that number is NULL the equality matches
    // nothing and the count is 0.
    const auto averbacoesMDFe = [this] {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO A, KALVO_FIS.CTE_SEGURO S "
                            "WHERE S.ID_CTE_SEGURO = 4111 AND A.NUMERO_AVERBACAO = S.NUMERO_AVERBACAO").asInteger();
    };
    // Nothing is reset between the two runs: the second finds the CT-e at A and must leave the
    // same status, date and single MDF-e registration.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        naAbaCTe({4111}, {4111}, [&](TF_eDoc_Nativo& t) { t.btnAverbarSeguroCTe->click(); });
        EXPECT_EQ(seguro(4111, "SITUACAO_AVERBACAO"), "A") << linhas.join(u'|').toStdString();
        EXPECT_NE(seguro(4111, "NUMERO_AVERBACAO"), "<null>");
        EXPECT_EQ(host->scalar("SELECT TO_CHAR(DATA_AVERBACAO, 'DD/MM/YYYY HH24:MI:SS') FROM KALVO_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = 4111")
                      .asText(),
                  "17/12/2026 10:15:00")
            << "the insurer's date (YYYY-MM-DD) is stored";
        EXPECT_EQ(averbacoesMDFe(), 1) << "the MDF-e registration once";
    }
    sim.script({insurersim::Outcome::Erro, "905", "", -1});
    // The A from the runs above is cleared so that the P can come only from the error answer.
    host->execute("UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL WHERE ID_CTE_SEGURO = 4111");
    naAbaCTe({4111}, {4111}, [&](TF_eDoc_Nativo& t) { t.btnAverbarSeguroCTe->click(); });
    EXPECT_EQ(seguro(4111, "SITUACAO_AVERBACAO"), "P");
    // The line names the CT-e by its number 9111, not by the id 4111 used in the queries.
    EXPECT_GE(linhas.filter(texto("Averbação Seguro. CTe 9111. Erro: 905")).size(), 1) << linhas.join(u'|').toStdString();
    sim.stop();
}

} // namespace
