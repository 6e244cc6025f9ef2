// The papers after invoicing on the Manager screen's shipment tab: the duplicata layout of the
// installation before the bank slips and the customer-return voucher, the authorization check of
// the financial documents, the delivery receipt in pieces of 13 item lines and the receipt
// refusals that leave the refused notes out of what is printed.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "bank_slips/api/GeracaoBoletos.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace {

namespace api = fiscal_dialogs::api;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// The bank-slip screen, recording the slip runs it was asked for.
class TelaBoletos : public plat::ui::Form, public bank_slips::IGeracaoBoletos {
public:
    // Static because the program creates the screen through the registry factory, so a test has no
    // instance to ask. The list outlives the screens and therefore has to be cleared before each
    // run that is compared.
    static inline std::vector<std::string> pedidos;
    TelaBoletos() : plat::ui::Form(nullptr, QStringLiteral("F_eDocImpressaoBoleto")) {}
    void setEnviaBoletoApenasSeNaoExistir(int v) override { pedidos.push_back("apenasSeNaoExistir=" + std::to_string(v)); }
    bool GerenciarGeracaoBoleto(bank_slips::TOperacaoBoleto op, bool enviar, bool somenteLinha) override
    {
        // The enum and the two flags are written as plain numbers, so a call with operation value
        // 2, enviar true and somenteLinha false is recorded as "gerar(2,1,0)".
        pedidos.push_back("gerar(" + std::to_string(int(op)) + "," + std::to_string(enviar) + "," + std::to_string(somenteLinha)
                          + ")");
        // Reports success, so the caller goes on to the step after the slips.
        return true;
    }
    bool ImprimeBoletoGerado(double, bool) override { return false; }
    // The standard duplicata: one line per outgoing note under key 8.
    plat::db::DataSet* Q_Duplicata() override
    {
        // The empty SQL doubles as the "not built yet" flag. Without this test a second call on
        // the same screen would add the two bands again and print the rows twice.
        if (consulta.sql.lines().isEmpty()) {
            // The rows come from the work table, so the printed page shows exactly which notes the
            // caller put under key 8 before opening the query.
            consulta.sql.assign({QStringLiteral("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 8 ORDER BY NUMERO")});
            // The report points to the pipeline and the pipeline to the query. All three are
            // members of this screen, so the screen has to live as long as the report is in use.
            dados.setDataSet(&consulta);
            duplicata.data = &dados;
            plat::report::Printable p;
            p.kind = plat::report::ItemKind::DataText;
            p.field = QStringLiteral("NUMERO");
            p.rect = QRectF(10, 0, 40, 5);
            duplicata.addBand(plat::report::BandKind::Detail, 6, QStringLiteral("Detalhe")).add(p);
            plat::report::Printable t;
            t.text = QStringLiteral("DUPLICATA PADRAO");
            t.rect = QRectF(10, 0, 60, 5);
            duplicata.addBand(plat::report::BandKind::Title, 6, QStringLiteral("Titulo")).add(t);
        }
        // The query is handed over unopened; opening it is left to the caller, after the key rows
        // are in place.
        return &consulta;
    }
    // The bands are added in Q_Duplicata, so that method has to be called first; before it this
    // report is empty.
    plat::report::Report& ppRpDuplicata() override { return duplicata; }
    // Declaration order matters: members are destroyed in reverse, so the report goes before the
    // pipeline it points to, and the pipeline before the query.
    plat::db::Query consulta;
    U_Relatorio_Default::TDataSetPipeline dados;
    plat::report::Report duplicata;
};

// The receipt options dialog with the options the test chose.
struct OpcoesComprovante : api::ITF_eDoc_Impressao_Comprovantes {
    bool entrega = false, canhotos = false;
    // Answers Ok at once without showing anything, as if the user had confirmed the options set
    // below by the factory.
    int ShowModal() override { return Result::Ok; }
    bool cbxComprovanteEntrega() const override { return entrega; }
    bool cbxRelacaoCanhotos() const override { return canhotos; }
    // Asks for the preview, which is where the tests read the printed pages.
    bool vVisualiza() const override { return true; }
};

// Prepares two authorized notes on shipment 4001 that differ in how they are collected. The same
// note has several ids: fiscal note 101 has number 3101 and outgoing-note id 6101, and 102 has
// 3102 and 6102. The helpers queue their handlers first and then let the program open its modal
// forms.
class Documentos : public edoctest::EDocTest {
protected:
    // Runs before each test, so the tests change single columns from this common state instead of
    // building notes themselves.
    Documentos()
    {
        TelaBoletos::pedidos.clear();
        // Registering returns the factory that was there before; it is kept so that the destructor
        // can put it back.
        anterior_ = ScreenRegistry::add(QStringLiteral("F_eDocImpressaoBoleto"), [] { return new TelaBoletos; });
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        // Both notes start authorized in normal mode, so a refusal in a test comes from what that
        // test changes.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (101, 102)");
        // The note 3101 is collected by duplicata, the note 3102 by an open slip title.
        host->execute("INSERT INTO KALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES (9009, 'DUPLICATA', 'CA')");
        // The new collection kind of type CA is what makes note 6101 the one listed on the
        // duplicata page.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 9009 WHERE SEQUENCIAL_NOTA_SAIDA = 6101");
        // Ties title 9101 to note 6102 and its order 5102; this link makes the note one that is
        // collected by slip.
        host->execute("INSERT INTO KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, SEQUENCIAL_TITULO_RECEBER, "
                      "SEQUENCIAL_NOTA_SAIDA, NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (99102, 9101, 6102, 3102, 5102)");
        // Kind and account are copied from the title itself, so the approval matches it whatever
        // the demo data hold. For title 9101 the new id is 990000 + 9101 = 999101.
        host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "DATA_HOMOLOGACAO, HOMOLOGADO) SELECT 990000 + SEQUENCIAL_TITULO_RECEBER, ID_ESPECIE_COBRANCA, "
                      "SEQUENCIAL_CONTA_CORRENTE, SYSDATE, 1 FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
        // A customer-return voucher for each of the two notes.
        for (int nf : {101, 102}) {
            // Ids are offset from the note's: 101 gives entry 90101 with number 7101, 102 gives
            // 90102 with number 7102. The unused voucher of 150.75 is the amount later looked for
            // as "150,75".
            host->execute("INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, VALOR_TOTAL, "
                          "ID_NOTA_FISCAL, VOUCHER_UTILIZADO) VALUES (:s, 1, :n, '1', 150.75, :nf, 0)",
                          {90000 + nf, 7000 + nf, nf});
            // The bulletin points back to the entry inserted just above through the same 90000 +
            // nf, so the two inserts have to keep the same offset. Both bulletins name order 5101.
            host->execute("INSERT INTO KALVO_VEN.BOLETIM_OCORRENCIA_DEV (ID_BOLETIM, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_PEDIDO, "
                          "OPCAO_DEVOLUCAO) VALUES (:b, :s, 5101, 'C')",
                          {80000 + nf, 90000 + nf});
        }
    }
    // The registries are shared by the whole process, so what a test registered has to be undone
    // here or it would reach the tests that follow.
    ~Documentos() override
    {
        ScreenRegistry::add(QStringLiteral("F_eDocImpressaoBoleto"), anterior_);
        // Runs for every test of the fixture, also for those that did not call opcoes.
        fiscal_dialogs::api::DialogRegistry::remove(QString::fromLatin1(api::ITF_eDoc_Impressao_Comprovantes::kNome));
    }

    // The shipment tab shown by its entry point with these notes ticked, the checks run on it.
    void naTela(std::initializer_list<int> notas, const std::function<void(TF_eDoc&)>& checar)
    {
        // Key 14 tells the screen which shipments to load. The old rows go first because tests
        // call this helper several times in a loop, and the shipment would otherwise be listed
        // repeatedly.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4001)");
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        // Set inside the handler; without it a screen that did not open would let the test pass
        // with its checks never run.
        bool mostrada = false;
        // The handler has to be queued before gerenciarRomaneio, because that call shows the
        // screen modally and returns after the handler has closed it. Capturing locals by
        // reference works for the same reason.
        modal->then([&](plat::ui::Form& f) {
            mostrada = true;
            // Clears the ticks the grid may start with, so that the marked notes are exactly those
            // passed in.
            t->b_DesmarcarTodos->click();
            for (int id : notas) {
                // The grid row is found by the fiscal note id (101, 102), not by the printed
                // number (3101, 3102).
                ASSERT_TRUE(t->Q_Romaneio->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id)));
                t->Q_Romaneio->edit();
                t->Q_Romaneio->field(QStringLiteral("SEL")).setAsInteger(1);
                t->Q_Romaneio->post();
            }
            // The checks run while the screen is still open, since they click its buttons.
            checar(*t);
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarRomaneio();
        EXPECT_TRUE(mostrada);
    }
    // The pages' texts of the next preview.
    void esperarPreview(std::vector<QStringList>& paginas)
    {
        // Queues a handler and returns at once. The vector is filled later, when the preview
        // opens, so it has to outlive the click that opens it. A test that waits for a preview
        // which does not come finds it empty.
        modal->then([&paginas](plat::ui::Form& f) {
            // The cast is to a reference, so a form of another type under this name throws instead
            // of being read wrongly.
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            // One list of texts per page, in page order; paginas[0] is the first page and size()
            // the page count.
            for (int i = 0; i < p.ppViewer1->pageCount(); ++i) paginas.push_back(p.ppViewer1->document().texts(i));
            f.close();
        }, QStringLiteral("F_Preview"));
    }
    // Makes the receipt dialog answer with these two options. It has to be called before the
    // receipt button is clicked; the registration then serves repeated clicks until the fixture's
    // destructor removes it.
    void opcoes(bool entrega, bool canhotos)
    {
        // The options are captured by value because the factory is stored and runs after this
        // method has returned.
        fiscal_dialogs::api::DialogRegistry::add(
            QString::fromLatin1(api::ITF_eDoc_Impressao_Comprovantes::kNome),
            api::ITF_eDoc_Impressao_Comprovantes::Fabrica([entrega, canhotos](U_ControleTipoDocumento::ITelaEDoc&) {
                auto d = std::make_unique<OpcoesComprovante>();
                d->entrega = entrega;
                d->canhotos = canhotos;
                return std::unique_ptr<api::ITF_eDoc_Impressao_Comprovantes>(std::move(d));
            }));
    }
    // Looks for t inside the texts. QStringList::contains compares whole entries, so it would miss
    // an amount printed together with other words, such as "150,75" after a label.
    static bool contem(const QStringList& textos, const QString& t)
    {
        for (const QString& s : textos)
            if (s.contains(t)) return true;
        return false;
    }
    // Rows left under the three work keys of the printing. The tests expect 0 afterwards, also
    // when the printing was refused, because leftovers would join the next run's selection.
    long long chaves() { return host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (7, 8, 9)").asInteger(); }
    ScreenRegistry::Factory anterior_;
};

// Whatever the duplicata layout, a known one goes on with the slips and the voucher; an unknown
// one is refused before anything prints.
TEST_F(Documentos, DuplicataLayoutThenSlipsAndVoucher)
{
    struct Caso {
        const char* layout;
        MsgType tipo;
        const char* mensagem;   // none: no dialog at all
        // True when the slips and the voucher still follow, even if an error about the duplicata
        // came first.
        bool segue;
        bool padrao = false;    // the standard duplicata is previewed first
    };
    const char* naoExecutada = "Não foi possível executar a impressão da(s) duplicata(s)!";
    // The four ways a layout can go: empty prints no duplicata and shows no message, "padrao"
    // previews the standard one, the three EX names report an error and go on, and an unlisted
    // name stops the printing. The lower-case name and the one with spaces around it show that
    // case and outer blanks do not turn a known layout into an unknown one.
    const Caso casos[] = {
        {"", MsgType::Information, nullptr, true},
        {"padrao", MsgType::Information, nullptr, true, true},
        {"EX_EDOC_IMPRESSAO_DUPLICATA_TRELDOVANE", MsgType::Error, naoExecutada, true},
        {"ex_edoc_impressao_duplicata_murtescal", MsgType::Error, naoExecutada, true},
        {" EX_IMPRESSAO_DUPLICATA_TRELDOVANE ", MsgType::Error, naoExecutada, true},
        {"OUTRA", MsgType::Warning,
         "Layout de Duplicata (OUTRA) não homologado para o eDoc! Verifique os parametros de configuração do sistema.", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.layout);
        host->execute("UPDATE KALVO.CONFIG_KALVO SET IMPRIME_DUPLICATA = :l", {std::string(c.layout)});
        // The cases share one fixture, so the requests of the previous case have to be dropped
        // before the comparison below.
        TelaBoletos::pedidos.clear();
        std::vector<QStringList> duplicata, voucher;
        naTela({101, 102}, [&](TF_eDoc& t) {
            // Dialogs appear during the click, so the expected one is announced before it.
            if (c.mensagem) dialogs->expect(c.tipo, texto(c.mensagem));
            // Both previews are forms of the same name, and the order of these two lines decides
            // which pages land in which vector: the duplicata comes first, the voucher after the
            // slips.
            if (c.padrao) esperarPreview(duplicata);
            if (c.segue) esperarPreview(voucher);
            t.btnDocumentos->click();
            EXPECT_TRUE(t.btnDocumentos->isEnabled());
        });
        if (c.padrao) {
            // the note collected by duplicata only
            ASSERT_EQ(duplicata.size(), 1u);
            // Here contains compares whole texts, so the title and the id must each be printed as
            // an entry of their own.
            EXPECT_TRUE(duplicata[0].contains(QStringLiteral("DUPLICATA PADRAO"))) << duplicata[0].join(u'|').toStdString();
            EXPECT_TRUE(duplicata[0].contains(QStringLiteral("6101"))) << duplicata[0].join(u'|').toStdString();
            // Note 6102 is collected by slip, so it must not be among the rows under key 8.
            EXPECT_FALSE(duplicata[0].contains(QStringLiteral("6102")));
        }
        // The slip screen is told apenasSeNaoExistir=0 even when the layout is refused, so that
        // entry is expected in both cases; the run itself, "gerar(2,1,0)", appears only when the
        // printing goes on.
        const std::vector<std::string> esperado =
            c.segue ? std::vector<std::string>{"apenasSeNaoExistir=0", "gerar(2,1,0)"} : std::vector<std::string>{"apenasSeNaoExistir=0"};
        EXPECT_EQ(TelaBoletos::pedidos, esperado);
        if (c.segue) {
            ASSERT_EQ(voucher.size(), 1u);
            EXPECT_TRUE(contem(voucher[0], QStringLiteral("VOUCHER"))) << voucher[0].join(u'|').toStdString();
            EXPECT_TRUE(contem(voucher[0], QStringLiteral("150,75"))) << voucher[0].join(u'|').toStdString();
        }
        EXPECT_EQ(chaves(), 0);
    }
}

// Typing and in-processing notes print only under a contingency mode.
TEST_F(Documentos, AuthorizationCheckOfTheFinancialDocuments)
{
    struct Caso {
        const char* nome;
        const char* situacao;
        int forma;
        bool recusada;
    };
    // The same two states appear under both emission modes, 5 and 1, so the difference in the
    // outcome comes from the mode alone.
    const Caso casos[] = {
        {"typing under FS-DA", "D", 5, false},
        {"processing under FS-DA", "P", 5, false},
        {"typing in normal mode", "D", 1, true},
        {"processing in normal mode", "P", 1, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Changes note 102 only; 101 stays authorized and is not ticked.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = :s, FORMA_EMISSAO = :f WHERE ID_NOTA_FISCAL = 102",
                      {std::string(c.situacao), c.forma});
        TelaBoletos::pedidos.clear();
        std::vector<QStringList> voucher;
        naTela({102}, [&](TF_eDoc& t) {
            // A refused case queues no preview, so the voucher vector stays empty and is checked
            // for that below.
            if (c.recusada)
                dialogs->expect(MsgType::Warning,
                                texto("Não é permitido a impressão dos Documentos da(s) nota(s) 3102 pois somente é permitido "
                                      "a impressão de Documentos de notas fiscais Autorizadas ou Emitidas em Contingência! "));
            else
                esperarPreview(voucher);
            t.btnDocumentos->click();
        });
        // One entry is the apenasSeNaoExistir setting, made before the check refuses the note; an
        // accepted note adds the slip run as the second.
        EXPECT_EQ(TelaBoletos::pedidos.size(), c.recusada ? 1u : 2u);
        EXPECT_EQ(voucher.size(), c.recusada ? 0u : 1u);
        EXPECT_EQ(chaves(), 0);
    }
}

// 27 item lines make three pieces of 13, 13 and 1 lines; only the last shows the totals.
TEST_F(Documentos, DeliveryReceiptOfTwentySevenItemsInThreePieces)
{
    // Removes the demo lines so that the number of pieces depends on the lines inserted here
    // alone.
    host->execute("DELETE FROM KALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 102");
    // Descriptions carry the line number, which lets the checks below tell on which page a line
    // was printed: 1 to 13, 14 to 26, then 27.
    for (int i = 1; i <= 27; ++i)
        host->execute("INSERT INTO KALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, DESCRICAO, CODIGO_PRODUTO, "
                      "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO) VALUES (:id, 102, :n, :d, :c, 'KG', 2, 10)",
                      {990000 + i, i, "CORTE " + std::to_string(i), "P" + std::to_string(i)});
    opcoes(true, false);
    // the previewed receipt written as a PDF, read back page by page
    QTemporaryDir pasta;
    // The folder is deleted when pasta goes out of scope, so the file has to be read back within
    // this test.
    const QString pdf = pasta.filePath(QStringLiteral("comprovante.pdf"));
    int contagem = 0;
    naTela({102}, [&](TF_eDoc& t) {
        // A handler of its own instead of esperarPreview, because the document must be written out
        // while the preview still holds it.
        modal->then([&](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            contagem = p.ppViewer1->pageCount();
            EXPECT_TRUE(plat::report::writePdf(p.ppViewer1->document(), pdf));
            f.close();
        }, QStringLiteral("F_Preview"));
        t.btnComprovante->click();
    });
    // Stops here on another count, since the loops below read three pages.
    ASSERT_EQ(contagem, 3);
    std::vector<QString> paginas;
    // Pages are counted from 1 in the PDF but from 0 in the vector.
    for (int p = 1; p <= 3; ++p) paginas.push_back(kalvotest::pdfText(pdf, p));
    ASSERT_FALSE(paginas[0].isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& textos = paginas[size_t(p)];
        // The page index 0, 1, 2 gives the marks 1/3, 2/3 and 3/3.
        EXPECT_TRUE(textos.contains(QStringLiteral("%1/3").arg(p + 1))) << textos.toStdString();
        // Comparing with p == 2 checks both directions: the text is on the last page and missing
        // from the two before it.
        EXPECT_EQ(textos.contains(texto("Recebemos de ")), p == 2) << textos.toStdString();
        EXPECT_EQ(textos.contains(QStringLiteral("Itens: 27")), p == 2);
        // The row of dots is expected in the opposite place, on the pages that another piece
        // follows.
        EXPECT_EQ(textos.contains(QStringLiteral("..........")), p != 2);
    }
    // The search is by part of the text, where "CORTE 1" would also match "CORTE 10". The
    // two-digit lines at the edges of the pieces avoid this.
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("CORTE 13")));
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("CORTE 14")));
    EXPECT_TRUE(paginas[1].contains(QStringLiteral("CORTE 26")));
    EXPECT_TRUE(paginas[2].contains(QStringLiteral("CORTE 27")));
}

// The receipt of a two-piece note ends with the slaughter traceability of its order on a page
// of its own, without the receiver's lines; without traceability the last page shows those lines
// when the company prints the payment receipt.
TEST_F(Documentos, ReceiptEndsWithTheSlaughterTraceabilityOfItsOrder)
{
    host->execute("DELETE FROM KALVO_NFE.ITEM_NOTA WHERE ID_NOTA_FISCAL = 102");
    // 14 lines at 13 a piece give 13 + 1, so the receipt itself takes two pages before any
    // traceability.
    for (int i = 1; i <= 14; ++i)
        host->execute("INSERT INTO KALVO_NFE.ITEM_NOTA (ID_ITEM_NOTA, ID_NOTA_FISCAL, NUMERO_ITEM, DESCRICAO, CODIGO_PRODUTO, "
                      "UNIDADE_MEDIDA, QUANTIDADE, VALOR_UNITARIO) VALUES (:id, 102, :n, 'CORTE', 'P1', 'KG', 2, 10)",
                      {990000 + i, i});
    // Order 5102 is the order of note 102; the lots inserted in the loop below hang on this item.
    host->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO) VALUES (77501, 5102, 1)");
    host->execute("INSERT INTO KALVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, DATA, SEQUENCIA_ABATE, ESPECIE) "
                  "VALUES (77601, DATE '2026-12-10', 14, 'BOVINO')");
    struct Caso {
        const char* nome;
        int rastreabilidade, recibo, lotes;
        size_t paginas;
        bool rodapeUltima;
    };
    // The two pieces give two pages. One lot adds a page, making 3. With 46 lots, 45 rows fill
    // that page and the last row goes to another, making 4.
    const Caso casos[] = {
        {"traceability: a page of its own without the receiver's lines", 1, 1, 1, 3, false},
        {"a longer traceability goes on over the next page", 1, 1, 46, 4, false},
        {"no traceability, payment receipt: the lines on the last page", 0, 1, 1, 2, true},
        {"no traceability, no payment receipt: none on the last page", 0, 0, 1, 2, false},
    };
    opcoes(true, false);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The lots of the previous case have to go first, or their ids would clash and the row
        // counts add up.
        host->execute("DELETE FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE SEQUENCIAL_ITEM_PEDIDO = 77501");
        // The rows share the lot and the weight, so they print the same amount and can be counted
        // by it.
        for (int l = 0; l < c.lotes; ++l)
            host->execute("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, ID_LOTE_ABATE, PESO, "
                          "VALOR_UNITARIO) VALUES (:id, 77501, 77601, 245.5, 18.9)",
                          {77701 + l});
        // Both switches are written in each case, so none is inherited from the case before.
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET IMP_RASTREAB_COMPROV_ENTREGA = :r, IMPRIME_RECIBO_PGTO_ENTREGA = :p "
                      "WHERE CODIGO_EMPRESA = 1",
                      {c.rastreabilidade, c.recibo});
        std::vector<QStringList> paginas;
        naTela({102}, [&](TF_eDoc& t) {
            esperarPreview(paginas);
            t.btnComprovante->click();
        });
        // Ends the test on a wrong count, because the checks index up to paginas[2].
        ASSERT_EQ(paginas.size(), c.paginas);
        const QString recebedor = texto("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR");
        // Holds in the four cases: the first page is a piece of the receipt, and the switches
        // affect the last page only.
        EXPECT_TRUE(paginas[0].contains(recebedor)) << "a piece's page";
        EXPECT_EQ(paginas.back().contains(recebedor), c.rodapeUltima);
        const QStringList& ultima = paginas.back();
        EXPECT_EQ(ultima.contains(texto("Rastreabilidade do Abate")), c.rastreabilidade == 1);
        if (c.lotes > 1) {
            // 245.5 x 18.9 = 4639.95. The pattern takes either separator style, and its anchors
            // count a text only when it is the amount and nothing more, so a larger total is left
            // out.
            EXPECT_EQ(paginas[2].filter(QRegularExpression(QStringLiteral("^4[.,]639[,.]95$"))).size(), 45);
            EXPECT_FALSE(paginas[2].contains(recebedor));
            EXPECT_EQ(ultima.filter(QRegularExpression(QStringLiteral("^4[.,]639[,.]95$"))).size(), 1);
        } else if (c.rastreabilidade == 1) {
            for (const char* v : {"BOVINO", "14", "10/12/2026"})
                EXPECT_TRUE(ultima.contains(texto(v))) << v << " in " << ultima.join(u'|').toStdString();
            // weight x unit value, rounded to cents
            EXPECT_EQ(ultima.filter(QRegularExpression(QStringLiteral("^4[.,]639[,.]95$"))).size(), 1)
                << ultima.join(u'|').toStdString();
        }
    }
}

// After the refusal warning the accepted notes were really printed, the refused one left out.
TEST_F(Documentos, ReceiptRefusalPrintsTheAcceptedNotesOnly)
{
    // Back to typing in normal mode, which makes 101 the refused note while 102 stays authorized.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 101");
    // The stub list alone, without the delivery receipt, so one preview is expected.
    opcoes(false, true);
    std::vector<QStringList> canhotos;
    naTela({101, 102}, [&](TF_eDoc& t) {
        esperarPreview(canhotos);
        dialogs->expect(MsgType::Warning, texto("Os Documentos 3101 não serão impressos pois não se encontram Autorizados, "
                                                "Cancelados ou Denegados!\rOS outros Documentos Selecionados foram impressos!"));
        t.btnComprovante->click();
    });
    ASSERT_EQ(canhotos.size(), 1u);
    // The page's texts are joined into one string, so the searches below also find a number
    // printed within a longer text.
    const QString tudo = canhotos[0].join(u'|');
    EXPECT_TRUE(tudo.contains(QStringLiteral("3102"))) << tudo.toStdString();
    EXPECT_FALSE(tudo.contains(QStringLiteral("3101"))) << tudo.toStdString();
    EXPECT_TRUE(tudo.contains(texto("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR")));
}

} // namespace

namespace {

// The commitment term goes to the document-model printer with the marked notes' shipments; a
// company without the term's document is told so.
TEST_F(Documentos, CommitmentTermOfTheMarkedShipments)
{
    // One call of the printer as it was received: document id, name and value pairs, and the
    // preview flag.
    struct Chamada {
        int documento;
        QList<QPair<QString, QString>> parametros;
        bool visualizar;
    };
    std::vector<Chamada> chamadas;
    const QString nome = QString::fromLatin1(api::kImprimeDocumentoSemTela);
    // The function keeps a reference to the local chamadas, so it has to be removed from the
    // registry before this test ends.
    fiscal_dialogs::api::DialogRegistry::add(
        nome, api::TImprimeDocumentoSemTela([&](int id, const QList<QPair<QString, QString>>& p, bool v) {
            chamadas.push_back({id, p, v});
        }));
    // First run with no document configured: the warning comes and the printer must not be called.
    naTela({101, 102}, [&](TF_eDoc& t) {
        dialogs->expect(MsgType::Warning, texto("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                                "Parâmetros Comerciais aba Faturamento. Verifique!"));
        t.btnTermoCompromisso->click();
    });
    EXPECT_TRUE(chamadas.empty());
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 31 WHERE CODIGO_EMPRESA = 1");
    // Second run with document 31 set. No dialog is announced, since none is expected.
    naTela({101, 102}, [&](TF_eDoc& t) { t.btnTermoCompromisso->click(); });
    fiscal_dialogs::api::DialogRegistry::remove(nome);
    // Two notes are marked but both belong to shipment 4001, so the term is printed once, with
    // that shipment as the single parameter.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].documento, 31);
    ASSERT_EQ(chamadas[0].parametros.size(), 1);
    EXPECT_EQ(chamadas[0].parametros[0].first, QStringLiteral("SEQUENCIAL_ROMANEIO"));
    EXPECT_EQ(chamadas[0].parametros[0].second, QStringLiteral("4001"));
    EXPECT_TRUE(chamadas[0].visualizar);
}

} // namespace

namespace {

// The CT-e documents dialog, recording the CT-e it was given under key 16.
struct DocumentosCTe : api::ITF_eDocImpressaoDocumentos {
    // Points to the test's own vector, because the dialog object belongs to the program and is
    // gone by the time the result is compared.
    std::vector<long long>* recebidos;
    int ShowModal() override
    {
        // Key 16 is read while the dialog is "shown", the moment at which a dialog needs its
        // selection to be in place.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16 ORDER BY NUMERO")});
        q.open();
        for (q.first(); !q.eof(); q.next()) recebidos->push_back(q.field(0).asInteger());
        return Result::Ok;
    }
};

// On the CT-e tab the documents go to the CT-e documents dialog; without it the log says so.
TEST_F(Documentos, CteTabOpensTheCteDocumentsDialog)
{
    const QString nome = QString::fromLatin1(api::ITF_eDocImpressaoDocumentos::kNome);
    // The second pass takes the registration away, so the same click goes through the branch for a
    // missing dialog.
    for (bool registrado : {true, false}) {
        SCOPED_TRACE(registrado);
        std::vector<long long> recebidos;
        if (registrado)
            fiscal_dialogs::api::DialogRegistry::add(
                nome, api::ITF_eDocImpressaoDocumentos::Fabrica([&recebidos](U_ControleTipoDocumento::ITelaEDoc&) {
                    // The factory refers to the vector of its own pass; the second pass removes it
                    // before clicking, so the old reference is not used again.
                    auto d = std::make_unique<DocumentosCTe>();
                    d->recebidos = &recebidos;
                    return std::unique_ptr<api::ITF_eDocImpressaoDocumentos>(std::move(d));
                }));
        else
            fiscal_dialogs::api::DialogRegistry::remove(nome);
        // Each pass starts key 15 afresh, so the second does not list the two CT-e twice.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 15");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, 211)");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, 212)");
        auto* t = dynamic_cast<TF_eDoc*>(cria(1));
        QString log;
        modal->then([&](plat::ui::Form& f) {
            plat::db::DataSet& ds = *t->Q_Cte;
            for (ds.first(); !ds.eof(); ds.next()) {
                ds.edit();
                // Writes the tick on both listed rows, 1 for 211 and 0 for the other, so the
                // result does not depend on how the grid starts.
                ds.field(QStringLiteral("SEL")).setAsInteger(ds.field(QStringLiteral("ID_CTE")).asInteger() == 211 ? 1 : 0);
                ds.post();
            }
            t->btnDocumentos->click();
            // The log is copied before the screen closes, for the check after gerenciarCTe
            // returns.
            log = t->RichProgresso->lines().join(u'\n');
            f.close();
        }, QStringLiteral("F_eDoc"));
        t->gerenciarCTe();
        // Only the ticked 211 arrives although 212 is listed too; without the dialog nothing is
        // received.
        EXPECT_EQ(recebidos, registrado ? std::vector<long long>{211} : std::vector<long long>{});
        EXPECT_EQ(log.contains(fiscal_dialogs::api::DialogRegistry::unavailableText(nome)), !registrado) << log.toStdString();
    }
    fiscal_dialogs::api::DialogRegistry::remove(nome);
}

} // namespace
