// Freight letters of the CT-e tab on the demo database: which CT-e print, the print log, the
// reprint question with its draft box and the "Sem Valor" watermarks, the notices by CIOT, and
// the conference prints of the CT-e without an authorized DACTE.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <QDate>
#include <QRegularExpression>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_Preview.h"
#include "platform/db/Field.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/AbaCTeFixture.h"
#include "tests/support/Text.h"

namespace erpdb {
// Filled while the documents button runs. An entry reads like
// "gerar_nota_entrada_carta_frete(4101)", with the CT-e's id and not the letter's.
std::vector<std::string> freightCalls();
void clearFreightCalls();
}

namespace {

using plat::ui::MsgType;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// Collects the printed freight letters in memory and reads the print log back from the database.
// Three numbers belong together in the cases: CT-e 4101 has letter row 4401, and that letter
// prints as 0000000019101, its number 19101 padded to 13 digits.
class CartaFrete : public edoctest::AbaCTeTest {
protected:
    CartaFrete() : AbaCTeTest({4101, 4102, 4103, 4104, 4105})
    {
        // The demo user's second-copy row: each case says whether it has one.
        host->execute("DELETE FROM KALVO_FIS.PARAMETROS_USUARIO_2VIA");
        // The setter hands back the printer that was installed before, which the destructor needs.
        // Each document is copied into impressos, so it can still be read after the screen has
        // gone.
        anterior_ = TF_eDoc::setImpressoraNota([this](const plat::report::Document& d, const QString&) { impressos.push_back(d); });
    }
    // The installed lambda holds this fixture's address, so it must not outlive the fixture.
    ~CartaFrete() override { TF_eDoc::setImpressoraNota(anterior_); }

    // Counts the print rows of one letter. It takes the letter's id (4401), not the CT-e's (4101);
    // a CT-e id would simply count other rows.
    long long impressoes(int carta)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = :c", {carta}).asInteger();
    }
    // All texts of the printed documents, page by page.
    QStringList textos() const
    {
        // One flat list over all documents and pages, so filter() on it counts a text wherever it
        // was printed.
        QStringList out;
        for (const plat::report::Document& d : impressos)
            for (int p = 0; p < int(d.pages.size()); ++p) out << d.texts(p);
        return out;
    }
    // The row is written for the connected database user. Without it an already printed letter
    // comes out watermarked and no question is asked.
    void segundaVia() { host->execute("INSERT INTO KALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) SELECT USER FROM DUAL"); }
    // Answers the reprint question: the box as given, then Yes or No; the question text kept.
    void responder(bool sim, bool rascunho, QString* pergunta = nullptr)
    {
        // Only queues the answer, so it has to be called before the print that opens the form. The
        // lambda runs later and therefore copies its captures; the string behind pergunta must
        // still exist by then.
        modal->then([=](plat::ui::Form& f) {
            EXPECT_EQ(f.caption(), texto("Reimpressão de Carta frete"));
            auto* caixa = f.findChild<plat::ui::CheckBox*>(QStringLiteral("chkModoRascunho"));
            ASSERT_NE(caixa, nullptr);
            EXPECT_TRUE(caixa->isChecked()) << "the draft box starts ticked";
            EXPECT_EQ(caixa->text(), texto("Modo Rascunho."));
            if (pergunta) *pergunta = f.findChild<plat::ui::Label*>(QStringLiteral("lblMensagem"))->text();
            // The box starts ticked, so a single click clears it; for a draft it is left alone.
            if (!rascunho) caixa->click();
            f.findChild<plat::ui::Button*>(sim ? QStringLiteral("btnSim") : QStringLiteral("btnNao"))->click();
        }, QStringLiteral("F_ReimpressaoCartaFrete"));
    }

    // Documents in the order they were printed. Cases that loop must clear it, or the counts of
    // one round run into the next.
    std::vector<plat::report::Document> impressos;

private:
    TF_eDoc::TImpressoraNota anterior_;
};

// CT-e 4104 is left out of the marking on purpose: its letter already has a print row and would
// take the reprint path instead of the one for new letters.
TEST_F(CartaFrete, TypingNormalFormIsSkippedContingencyAndAuthorizedPrintOwnFleetNever)
{
    naAba([&](TF_eDoc& t) {
        marcar(t, {4101, 4102, 4103, 4105});
        // The expected warning is registered before the print that raises it. It names the CT-e by
        // its number, 9102, while the marking uses the id, 4102.
        dialogs->expect(MsgType::Warning, texto("O CT-e 9102 Não esta com situação Autorizada! Por favor Verifique."));
        t.imprimeCartaFrete(true);
    });
    // An assertion that stops the case, because the lines below index the first document and its
    // two pages.
    ASSERT_EQ(impressos.size(), 1u) << "the new letters print together, without the question";
    ASSERT_EQ(impressos[0].pages.size(), 2u);
    const QStringList p1 = impressos[0].texts(0), p2 = impressos[0].texts(1);
    EXPECT_TRUE(p1.contains(QStringLiteral("0000000019101")));
    EXPECT_TRUE(p2.contains(QStringLiteral("0000000019103"))) << "an FS-DA CT-e in typing prints its letter";
    EXPECT_EQ(textos().filter(QStringLiteral("0000000019105")).size(), 0) << "a letter of the company's own fleet never prints";
    EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), 0);
    // The notices follow the letter's CIOT; the balance deducts what the letter lists.
    EXPECT_TRUE(p1.contains(texto("CONTRATO DE TRANSPORTES")));
    EXPECT_TRUE(p1.join(u'\n').contains(texto("REGISTRO NO CIOT: 123456789012")));
    // The balance of 1447.50 has to stand three times on the page. The pattern takes either
    // separator, so 1.447,50 and 1,447.50 both count, and the anchors keep a longer text
    // containing the amount from matching.
    EXPECT_EQ(p1.filter(QRegularExpression(QStringLiteral("^1[.,]?447[,.]50$"))).size(), 3) << p1.join(u'|').toStdString();
    EXPECT_TRUE(p2.contains(texto("CARTA FRETE")));
    EXPECT_TRUE(p2.join(u'\n').contains(texto("NÃO VALE PARA RECEBIMENTO DE FRETE")));
    // Each letter that printed gets exactly one log row; the refused one and the own-fleet one get
    // none.
    EXPECT_EQ(impressoes(4401), 1);
    EXPECT_EQ(impressoes(4403), 1);
    EXPECT_EQ(impressoes(4402), 0);
    EXPECT_EQ(impressoes(4405), 0);
}

TEST_F(CartaFrete, PrintedLettersGoThroughTheReprintPath)
{
    // One round of the reprint path: whether the user has a second-copy row, whether the question
    // is due, how it is answered, and what must come out. The answers sim and rascunho are not
    // used when pergunta is false.
    struct Caso {
        const char* nome;
        bool segundaVia, pergunta, sim, rascunho;
        size_t impressos;
        bool marcas;
        long long linhas;   // print rows of the letter afterwards (one before)
    };
    const Caso casos[] = {
        {"no second-copy row: watermarks, no question, no log", false, false, false, false, 1, true, 1},
        {"draft box ticked: watermarks, no log", true, true, true, true, 1, true, 1},
        {"draft box cleared: a real copy, logged", true, true, true, false, 1, false, 2},
        {"No: nothing", true, true, false, true, 0, false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("DELETE FROM KALVO_FIS.PARAMETROS_USUARIO_2VIA");
        // Leaves just the row of user EXPEDICAO, so each round starts from one print. Otherwise
        // the row logged by the cleared-box round would raise the count to 2 for the "No" round,
        // which expects 1.
        host->execute("DELETE FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE = 4404 AND USUARIO <> 'EXPEDICAO'");
        if (c.segundaVia) segundaVia();
        impressos.clear();
        QString pergunta;
        naAba([&](TF_eDoc& t) {
            marcar(t, {4104});
            // An answer is queued only where the question is due; the first case has to print
            // without opening the form.
            if (c.pergunta) responder(c.sim, c.rascunho, &pergunta);
            t.imprimeCartaFrete(true);
        });
        if (c.pergunta) {
            // The question shows the bare letter number, 19104, while the printed page carries it
            // padded with zeros.
            EXPECT_EQ(pergunta, texto("Carta Frete  Nº [19104] já impressa.\rDeseja reimprimir?"));
        }
        ASSERT_EQ(impressos.size(), c.impressos);
        if (c.impressos) {
            EXPECT_TRUE(textos().contains(QStringLiteral("0000000019104")));
            // A draft letter bears the watermark text three times, a real copy not at all.
            EXPECT_EQ(textos().filter(texto("Sem Valor")).size(), c.marcas ? 3 : 0);
        }
        EXPECT_EQ(impressoes(4404), c.linhas);
    }
}

// The first print writes the log rows that make the second one ask, so both calls run on the same
// screen with the same CT-e marked.
TEST_F(CartaFrete, TwoNewLettersPrintOnceThenAskWithBothNumbers)
{
    segundaVia();
    naAba([&](TF_eDoc& t) {
        marcar(t, {4101, 4103});
        t.imprimeCartaFrete(true);
        QString pergunta;
        // Queued only now, since the first print must go through without a question. The handler
        // fills pergunta during the next call, which is why it can be compared right after it.
        responder(true, true, &pergunta);
        t.imprimeCartaFrete(true);
        EXPECT_EQ(pergunta, texto("Carta Frete  Nº [19101, 19103] já impressa.\rDeseja reimprimir?"));
    });
    ASSERT_EQ(impressos.size(), 2u);
    EXPECT_EQ(impressoes(4401), 1) << "the draft reprint writes no row";
    EXPECT_EQ(impressoes(4403), 1);
}

// A carrier whose letters go without the issuer's header keeps it only on the letters with a
// CIOT and never shows the title; other carriers' letters print as designed.
TEST_F(CartaFrete, CarrierWithoutHeaderKeepsItOnlyOnLettersWithACiot)
{
    // Both CT-e get issuer 7701, the same entity the loop sets as SEQUENCIAL_TRANSPORTADORA. The
    // issuer thus matches the carrier in both rounds and only the flag changes the result.
    host->execute("UPDATE KALVO_FIS.CTE SET EMITENTE_ID_ENTIDADE = 7701 WHERE ID_CTE IN (4101, 4103)");
    struct Caso {
        const char* nome;
        int retirar;
        bool cabecalhoComCiot, cabecalhoSemCiot, titulo;
    };
    const Caso casos[] = {
        {"parameter set", 1, true, false, false},
        {"parameter cleared", 0, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET SEQUENCIAL_TRANSPORTADORA = 7701, RETIRAR_CABECALHO_CARTA_FRETE = :r "
                      "WHERE CODIGO_EMPRESA = 1",
                      {c.retirar});
        // Makes both letters new again. With the rows of the previous round they would count as
        // printed and come out as watermarked reprints.
        host->execute("DELETE FROM KALVO_FIS.CTE_CARTA_FRETE_EMISSAO WHERE ID_CTE_CARTA_FRETE IN (4401, 4403)");
        impressos.clear();
        naAba([&](TF_eDoc& t) {
            marcar(t, {4101, 4103});
            t.imprimeCartaFrete(true);
        });
        ASSERT_EQ(impressos.size(), 1u);
        ASSERT_EQ(impressos[0].pages.size(), 2u);
        const QStringList comCiot = impressos[0].texts(0), semCiot = impressos[0].texts(1);
        ASSERT_TRUE(comCiot.contains(QStringLiteral("0000000019101")));
        const QString emitente = texto("Frigorífico Rio Clarete Ltda");
        // count() looks for texts equal to the issuer's name, which stands three times on a page
        // that keeps its header and is absent from one that does not.
        EXPECT_EQ(comCiot.count(emitente), c.cabecalhoComCiot ? 3 : 0);
        EXPECT_EQ(semCiot.count(emitente), c.cabecalhoSemCiot ? 3 : 0);
        // These captions go with the header: the letter without a CIOT loses them together with
        // the issuer's name.
        EXPECT_EQ(semCiot.contains(texto("ADIANTAMENTO DE FRETE")), c.cabecalhoSemCiot);
        EXPECT_EQ(semCiot.contains(texto("MOTORISTA")), c.cabecalhoSemCiot);
        EXPECT_EQ(comCiot.contains(texto("RODOVIÁRIO DE BENS")), c.cabecalhoComCiot);
        // The title follows the flag alone. With the flag set even the CIOT letter, which keeps
        // its header, goes without it.
        EXPECT_EQ(comCiot.contains(texto("CONTRATO DE TRANSPORTES")), c.titulo);
        EXPECT_EQ(semCiot.contains(texto("CARTA FRETE")), c.titulo);
    }
}

// The letter names the driver's documents, the cargo with its invoices, the parties, the
// subcontracted carrier and at most four vehicles of the CT-e.
TEST_F(CartaFrete, LetterCarriesTheDriverCargoPartiesAndUpToFourVehicles)
{
    host->execute("UPDATE KALVO_FIS.CTE_CARTA_FRETE SET MOTORISTA_RG = '1234567 SSP/MS', MOTORISTA_CNH = '04512345678', "
                  "MOTORISTA_PIS = '12345678919', MOTORISTA_CIDADE = 'Dourados', MOTORISTA_VALIDADE_CNH = DATE '2028-05-31',  VALOR_ACORDADO = 2600, QUANTIDADE_ENTREGUE = 24780 "
                  "WHERE SEQUENCIAL_CARTA_FRETE = 4401");
    host->execute("UPDATE KALVO_FIS.CTE SET PRODUTO_PREDOMINANTE = 'CARNE BOVINA RESFRIADA', REMETENTE_RAZAO_SOCIAL = 'Frigorífico Origem', "
                  "TOMADOR_RAZAO_SOCIAL = 'Atacado Tomador Ltda' WHERE ID_CTE = 4101");
    host->execute("UPDATE KALVO_VEN.ENTIDADE SET ENDERECO = 'Rua do Porto, 55', TELEFONE = '(67) 3411-2200', "
                  "INSCRICAO_ESTADUAL = '28.111.222-3' WHERE ID_ENTIDADE = 4190");
    // This row has no NUMERO, so the number must come out of the 44-digit key: after state, month,
    // CNPJ, model and series (25 digits) the next nine are 000088021.
    host->execute("INSERT INTO KALVO_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, NFE_CHAVE_ACESSO) "
                  "VALUES (77001, 4101, 55, '50261247318625000160550010000880211462100211')");
    // A document without a key; its NUMERO is printed as stored, giving the joined text
    // "000088021,4455".
    host->execute("INSERT INTO KALVO_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO) VALUES (77002, 4101, 1, '1', '4455')");
    // Five vehicles, one more than fits. The check compares the whole joined text, so a printed V5
    // would make it fail.
    for (int i = 1; i <= 5; ++i)
        host->execute("INSERT INTO KALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, CODIGO_EQUIPAMENTO, PLACA, UF) VALUES (:id, 4101, :c, :p, 'MS')",
                      {77100 + i, "V" + std::to_string(i), "ABC1D0" + std::to_string(i)});
    naAba([&](TF_eDoc& t) {
        marcar(t, {4101});
        t.imprimeCartaFrete(true);
    });
    ASSERT_EQ(impressos.size(), 1u);
    const QStringList p = impressos[0].texts(0);
    // Returns how many texts of the page equal v; the expected three is stated at each call.
    const auto tres = [&p](const QString& v) { return p.count(v); };
    EXPECT_EQ(tres(QStringLiteral("000088021,4455")), 3) << "the NF-e's number from its key, else the document's number";
    EXPECT_EQ(tres(QStringLiteral("V1 ABC1D01/MS - V2 ABC1D02/MS - V3 ABC1D03/MS - V4 ABC1D04/MS")), 3) << p.join(u'|').toStdString();
    for (const char* v : {"1234567 SSP/MS", "04512345678", "12345678919", "Dourados", "CARNE BOVINA RESFRIADA", "Atacado Tomador Ltda",
                          "Rua do Porto, 55", "(67) 3411-2200", "28.111.222-3"})
        EXPECT_EQ(tres(texto(v)), 3) << v;
    EXPECT_EQ(p.filter(QRegularExpression(QStringLiteral("^2[.,]?600[,.]00$"))).size(), 3) << "the agreed freight";
    EXPECT_EQ(tres(QStringLiteral("31/05/2028")), 3) << "the licence's validity as a date";
    EXPECT_EQ(tres(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))), 3) << "the issue date";
}

// The CT-e documents dialog prints the letters; the documents button then has the incoming
// invoice generated of each new letter and of each printed one that has none yet.
TEST_F(CartaFrete, DocumentsButtonGeneratesTheLettersIncomingInvoices)
{
    namespace api = fiscal_dialogs::api;
    // Test dialog that prints from inside ShowModal, so the letters are already printed when the
    // button goes on to the incoming invoices. The field tela has to be set before it is shown.
    struct Dialogo : api::ITF_eDocImpressaoDocumentos {
        TF_eDoc* tela = nullptr;
        int ShowModal() override
        {
            tela->imprimeCartaFrete(true);
            return plat::ui::Result::Ok;
        }
    };
    const QString nome = QString::fromLatin1(api::ITF_eDocImpressaoDocumentos::kNome);
    // The order of the rounds matters. The first logs a print for the letter of 4101 but only
    // records the invoice call, so in the second round that letter is printed and still without an
    // invoice. The row inserted for letter 4404 takes 4104 off the expected list.
    for (bool comNota : {false, true}) {
        SCOPED_TRACE(comNota);
        if (comNota)
            host->execute("INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, "
                          "SEQUENCIAL_CARTA_FRETE) VALUES (77301, 1, 9104, '1', 4404)");
        // Drops the calls of the previous round, as the list is compared whole, order and
        // duplicates included.
        erpdb::clearFreightCalls();
        naAba([&](TF_eDoc& t) {
            // The factory refers to the screen of the current round, so it is registered anew
            // inside each one.
            api::DialogRegistry::add(nome, api::ITF_eDocImpressaoDocumentos::Fabrica([&t](U_ControleTipoDocumento::ITelaEDoc&) {
                auto d = std::make_unique<Dialogo>();
                d->tela = &t;
                return std::unique_ptr<api::ITF_eDocImpressaoDocumentos>(std::move(d));
            }));
            // No second-copy row exists here, so the printed letter of 4104 comes out as a draft
            // and no question needs an answer.
            marcar(t, {4101, 4102, 4104});
            dialogs->expect(MsgType::Warning, texto("O CT-e 9102 Não esta com situação Autorizada! Por favor Verifique."));
            t.btnDocumentos->click();
        });
        // The second time the letter of 4101 is a printed one without its invoice.
        const std::vector<std::string> esperadas =
            comNota ? std::vector<std::string>{"gerar_nota_entrada_carta_frete(4101)"}
                    : std::vector<std::string>{"gerar_nota_entrada_carta_frete(4101)", "gerar_nota_entrada_carta_frete(4104)"};
        EXPECT_EQ(erpdb::freightCalls(), esperadas);
    }
    // The last factory still refers to a screen that is gone and must not stay registered for
    // later tests.
    api::DialogRegistry::remove(nome);
}

} // namespace

namespace {

// The preview sends the CT-e without an authorized DACTE to the conference prints: the
// electronic one to the DACTE, the manual one to the CT report; the page counter runs on over
// both and starts again at the next preview.
TEST_F(CartaFrete, ConferencePrintsOfTheElectronicAndTheManualCteCountOnOverBoth)
{
    // CT-e 205 is not among the five given to the fixture, so it is added before the screen marks
    // it.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, 205)");
    std::vector<QStringList> relatorios;
    // Queues the handler for one preview window: it collects the text of its pages and closes it
    // so that the click can carry on. One call serves one window.
    const auto esperar = [&] {
        modal->then([&](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            QStringList textos;
            for (int i = 0; i < p.ppViewer1->pageCount(); ++i) textos << p.ppViewer1->document().texts(i);
            relatorios.push_back(textos);
            f.close();
        }, QStringLiteral("F_Preview"));
    };
    naAba([&](TF_eDoc& t) {
        marcar(t, {4102, 205});
        // Two clicks on the same screen, each opening two windows, hence two handlers per round.
        // The second click is what shows the counter starting again.
        for (int vez = 0; vez < 2; ++vez) {
            esperar();
            esperar();
            t.btnPreview->click();
        }
    });
    ASSERT_EQ(relatorios.size(), 4u);
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        // The windows come as DACTE, CT, DACTE, CT, so round 1 reads entries 2 and 3.
        const QStringList& dacte = relatorios[size_t(2 * vez)];
        const QStringList& ct = relatorios[size_t(2 * vez + 1)];
        EXPECT_TRUE(dacte.contains(QStringLiteral("DACTE"))) << dacte.join(u'|').toStdString();
        EXPECT_TRUE(dacte.contains(QStringLiteral("9102")));
        EXPECT_TRUE(dacte.contains(QStringLiteral("1/1")));
        EXPECT_TRUE(ct.contains(QStringLiteral("CT"))) << ct.join(u'|').toStdString();
        EXPECT_TRUE(ct.contains(QStringLiteral("805")));
        EXPECT_FALSE(ct.contains(QStringLiteral("9102")));
        // Checked in both rounds: a counter carried over from the first preview would not give 1/1
        // and 1/2 a second time.
        EXPECT_TRUE(ct.contains(QStringLiteral("1/2"))) << "the manual CT-e is the second of the preview";
    }
}

} // namespace
