// The payable prints: the amount in words, the payment receipt in its six layouts (what each
// prints, two reference pictures), the list's receipt flow, row colours, PagFor marks and cheque
// request, and the detail's payment-history print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTableView>
#include <QItemSelectionModel>
#include <map>
#include <cstdlib>
#include "TituloPagarDetalheFixture.h"
#include "engine/connection.h"
#include "tests/support/LibraryTestSupport.h"
#include "frame/U_Preview.h"
#include "payables/U_Extenso.h"
#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Historico.h"
#include "payables/U_Titulo_Pagar_Recibo.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar::TF_Titulo_Pagar;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

using plat::u;

// ---------------------------------------------------------------- amount in words

struct ExtensoCaso {
    // Cents as a whole number, so no rounding takes part in these cases: 123456 stands for
    // 1.234,56.
    qint64 centavos;
    const char* texto;
};

class ExtensoTest : public ::testing::TestWithParam<ExtensoCaso> {};

TEST_P(ExtensoTest, WritesTheAmountInPortugueseWords)
{
    // The qint64 argument is read as cents, while the double passed in the rounding test below is
    // read as reais: 200 here is "dois reais", and 10.005 there is ten reais and a cent.
    EXPECT_EQ(U_Extenso::Extenso(GetParam().centavos), u(GetParam().texto));
}

INSTANTIATE_TEST_SUITE_P(
    Valores, ExtensoTest,
    ::testing::Values(
        ExtensoCaso{0, "zero reais"}, ExtensoCaso{1, "um centavo"}, ExtensoCaso{50, "cinquenta centavos"},
        ExtensoCaso{100, "um real"}, ExtensoCaso{101, "um real e um centavo"}, ExtensoCaso{200, "dois reais"},
        ExtensoCaso{1500, "quinze reais"}, ExtensoCaso{2199, "vinte e um reais e noventa e nove centavos"},
        ExtensoCaso{10000, "cem reais"}, ExtensoCaso{10100, "cento e um reais"},
        ExtensoCaso{99900, "novecentos e noventa e nove reais"}, ExtensoCaso{100000, "mil reais"},
        ExtensoCaso{100100, "mil e um reais"}, ExtensoCaso{110000, "mil e cem reais"},
        ExtensoCaso{123456, "mil duzentos e trinta e quatro reais e cinquenta e seis centavos"},
        ExtensoCaso{200000000, "dois milhões de reais"}, ExtensoCaso{100000000, "um milhão de reais"},
        ExtensoCaso{100000100, "um milhão e um reais"},
        ExtensoCaso{1864200000, "dezoito milhões, seiscentos e quarenta e dois mil reais"},
        ExtensoCaso{18642000, "cento e oitenta e seis mil quatrocentos e vinte reais"},
        ExtensoCaso{100000000000, "um bilhão de reais"},
        ExtensoCaso{234567890123, "dois bilhões, trezentos e quarenta e cinco milhões, seiscentos e setenta e oito mil "
                                  "novecentos e um reais e vinte e três centavos"},
        ExtensoCaso{99999999999999, "novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, "
                                    "novecentos e noventa e nove mil novecentos e noventa e nove reais e noventa e "
                                    "nove centavos"},
        ExtensoCaso{-250, "menos dois reais e cinquenta centavos"}));

// A half cent goes up, so 10.005 is written as 10,01. The receipts use the same words inside
// parentheses.
TEST(Extenso, RoundsToCentsAndWritesParenthesesForTheReceipts)
{
    EXPECT_EQ(U_Extenso::Extenso(10.005), u("dez reais e um centavo"));
    EXPECT_EQ(U_Extenso::ExtensoEntreParenteses(1.1), u("(um real e dez centavos)"));
}

// The first argument is a count and the other two are dates. Equal dates give "total" for a count
// of 1 and "final" for a higher one; dates that differ give "parcial".
TEST(Recibo, ReferenceTextFollowsThePaymentsOfTheTitle)
{
    using U_Titulo_Pagar_DataPagamento::TextoReferencia;
    // Two consecutive days, enough for the dates to differ.
    const plat::Variant dia(plat::DateTime(46000)), outro(plat::DateTime(46001));
    EXPECT_EQ(TextoReferencia(1, dia, dia), "referente ao pagamento total do(s):");
    EXPECT_EQ(TextoReferencia(2, dia, dia), "referente ao pagamento final do(s):");
    EXPECT_EQ(TextoReferencia(1, outro, dia), "referente ao pagamento parcial do(s):");
    // A null date counts as different from a real one, so the text is "parcial" whatever the
    // count.
    EXPECT_EQ(TextoReferencia(3, plat::Variant::null(), dia), "referente ao pagamento parcial do(s):");
    // A count of zero wins over the equal dates, which would otherwise give "total" or "final",
    // and leaves the text empty.
    EXPECT_EQ(TextoReferencia(0, dia, dia), "");
}

// ---------------------------------------------------------------- the list and its receipts

// Titles of fixed dates (so the printed pages never change): supplier 2004 with a settled title
// paid on 10/03/2026 and an open one paid in part that day; supplier 2003 with a settled title
// paid the same day; one title without payments.
const char* const kFixture[] = {
    "UPDATE KALVO_MAT.FORNECEDOR SET ENDERECO = 'Rua do Sal', NUMERO = '77', CIDADE = 'Mossoró', FONE = '(84) 3312-0001',"
    " CODIGO_BANCO = 104, CODIGO_AGENCIA = '0031', DIGITO_AGENCIA = '2', CONTA_CORRENTE_FORNECEDOR = '9911', DIGITO_CONTA_CORRENTE = '5'"
    " WHERE CODIGO_FORNECEDOR = 2004",
    "INSERT INTO KALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, DATA, ESPECIE, DOCUMENTO, VALOR)"
    " VALUES (501, 3, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'TED', '880011', 12345.67)",
    "INSERT INTO KALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, DATA, ESPECIE, DOCUMENTO, VALOR)"
    " VALUES (502, 3, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'PIX', 'E77', 1000)",
    "INSERT INTO KALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, DATA, ESPECIE, DOCUMENTO, VALOR)"
    " VALUES (503, 3, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'TED', '880012', 700)",
};

// Stores a title of company 1 due on 10/03/2026. The flag liquidado drives two columns together: a
// settled title has its whole value in VALOR_PAGO and a date in DATA_BAIXA, an open one has zero
// and null. Changing one without the other would give a title that is neither open nor settled.
void titulo(engine::Connection& c, int chave, int fornecedor, const char* numero, double valor, bool liquidado)
{
    // Literals stand between the placeholders, so the bound values follow the numbers :1 to :7 and
    // not the positions of the columns. The day number 46091 bound to :6 is 10/03/2026, the same
    // day as the due date and the payments.
    c.execute("INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, SEQUENCIAL_ESPECIE_TITULO,"
              " ORIGEM, NUMERO_TITULO, CODIGO_FORNECEDOR, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, VALOR_PAGO,"
              " MULTA, MORA_DIARIA, DESCONTO, ABATIMENTO, DESCONTO_DIARIO, VALOR_JUROS, CODIGO_INDICE, SITUACAO_APROVACAO, DATA_BAIXA,"
              " USUARIO_CRIACAO, OBSERVACAO)"
              " VALUES (:1, 1, 1, 2, 'D', :2, :3, TO_DATE('01/03/2026', 'DD/MM/YYYY'), TO_DATE('10/03/2026', 'DD/MM/YYYY'),"
              " TO_DATE('10/03/2026', 'DD/MM/YYYY'), :4, :5, 0, 0, 0, 0, 0, 0, 1, 'A', :6, 'FISCAL', :7)",
              {chave, std::string(numero), fornecedor, valor, liquidado ? valor : 0.0,
               liquidado ? engine::Value(46091.0) : engine::Value(), std::string("Nota ") + numero});
}

// Links a title to a bank movement through a payment of 10/03/2026 with no interest, fine or
// discount. Both rows must be stored before the call, as the payment names their keys.
void pagamento(engine::Connection& c, int chave, int titulo, int movimento, double valor, const char* obs)
{
    c.execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_MOVIMENTO_BANCARIO,"
              " CODIGO_TIPO_BAIXA, DATA, VALOR, VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO, CODIGO_INDICE, USUARIO, OBSERVACAO)"
              " VALUES (:1, :2, :3, 1, TO_DATE('10/03/2026', 'DD/MM/YYYY'), :4, 0, 0, 0, 1, 'FISCAL', :5)",
              {chave, titulo, movimento, valor, std::string(obs)});
}

// Gives the receipt tests the list form over a database with known titles. A test usually sets the
// layout, selects titles with seleciona and takes the previewed pages from recibo.
class ReciboTest : public librarytest::LibraryTest {
protected:
    ReciboTest() : LibraryTest(true)
    {
        sync();
        // An exception that reaches this handler fails the test unless esperaErro is set. Its text
        // is kept in erro in both cases, so a test that expects a failure can look at the message
        // afterwards.
        erros.emplace([this](const std::exception& e, QObject*) {
            if (!esperaErro) ADD_FAILURE() << e.what();
            erro = QString::fromUtf8(e.what());
        });
        // The listing prints this name, and its test looks for "Usuário: FISCAL".
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        // The bank movements in kFixture go in before the payments that refer to them, and so do
        // the titles below.
        for (const char* s : kFixture) host->execute(s);
        // Title 5001 is paid in full. Title 5002 has 1.000 paid out of 3.000 and stays open, so
        // supplier 2004 has one title in each state. Its payments add up to 13.345,67 and its
        // titles to 15.345,67, two figures the layout cases tell apart.
        titulo(*host, 5001, 2004, "SAL-01", 12345.67, true);
        titulo(*host, 5002, 2004, "SAL-02", 3000, false);
        titulo(*host, 5003, 2003, "EMB-09", 700, true);
        pagamento(*host, 501, 5001, 501, 12345.67, "Quitação do lote de sal");
        pagamento(*host, 502, 5002, 502, 1000, "");
        pagamento(*host, 503, 5003, 503, 700, "Caixas reforçadas");
        // The form is created and shown after the data is in place, so whatever it reads on
        // opening already includes the fixture.
        lista = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
        lista->show();
    }
    ~ReciboTest() override
    {
        // The form goes while the exception handler is still installed, since members are
        // destroyed after this body. Deletions the form has queued are then carried out before the
        // base fixture is torn down.
        delete lista;
        processDeferredDeletes();
    }

    // Has no WHERE, so all the rows of the settings table take the value. Call it before the
    // receipt button is clicked; the form need not be created again, and tests switch layouts on
    // the same list.
    void layout(const char* l) { host->execute("UPDATE KALVO.CONFIG_KALVO SET IMPRIME_RECIBO_PAGAR = :1", {std::string(l)}); }

    // Lists the fixture's titles (every status) and selects the given keys, the last current.
    void seleciona(std::initializer_list<int> chaves)
    {
        // These three are the "Abertos", "Liquidados" and "Vencidos" boxes of the printed listing.
        // With all of them ticked, the search returns settled and open titles alike.
        lista->CheckBox1->setChecked(true);
        lista->CheckBox2->setChecked(true);
        lista->CheckBox3->setChecked(true);
        lista->ComboBox1->setCurrentIndex(0);
        lista->B_Pesquisa->click();
        auto* g = lista->DBGrid1;
        // Drops what an earlier call or the search left selected, so the selection ends up holding
        // just the given keys. With an empty list this leaves a fresh listing with nothing
        // selected.
        g->clearSelection();
        QItemSelectionModel* sel = g->view()->selectionModel();
        // The keys are the outer loop, so rows are selected in the order of the argument and not
        // in the order of the grid. A key that is not listed selects nothing and raises no error
        // here.
        for (int chave : chaves) {
            for (int r = 0; r < g->rowCount(); ++r) {
                if (g->value(r, QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toDouble() != chave) continue;
                const QModelIndex i = g->model().index(r, 0);
                // Select without Clear adds the whole row to those already selected, while the
                // current index moves to it. After {5003, 5002, 5001} three rows are selected and
                // 5001 is current.
                sel->setCurrentIndex(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    // Clicks the receipt button and returns what the preview showed (nothing when none opened).
    plat::report::Document recibo(bool pedeData = false)
    {
        // Stays empty when no preview opens, so a test that then checks pageCount fails there.
        plat::report::Document doc;
        // The answers are queued in the order the forms open: the date dialog, when the layout has
        // one, comes before the preview. OK is clicked without typing a date, so the date the
        // dialog already holds is used.
        if (pedeData)
            modal->then([](plat::ui::Form& f) {
                static_cast<U_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento&>(f).B_OK->click();
            }, "F_Titulo_Pagar_DataPagamento");
        // Queued before the click below, because the click does not return until the modal preview
        // has been closed. The document is taken first and B_Sair clicked after, while the viewer
        // still exists.
        modal->then([&doc](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            doc = p.ppViewer1->document();
            p.B_Sair->click();
        }, "F_Preview");
        U_Titulo_Pagar_Recibo::Impressao(*lista)->B_Recibo->click();
        return doc;
    }

    // Joins the texts page by page in printing order, which lets a search check order across
    // pages. The bar between items keeps a phrase from matching the end of one item and the start
    // of the next.
    static QString todos(const plat::report::Document& d)
    {
        QStringList t;
        for (int p = 0; p < d.pageCount(); ++p) t << d.texts(p);
        return t.join(u'|');
    }

    // Created in the constructor and owned by this fixture, which deletes it.
    TF_Titulo_Pagar* lista = nullptr;
    // Optional so that the handler can be installed in the constructor's body, after sync().
    std::optional<plat::ui::ScopedExceptionHandler> erros;
    // Set just around the click that is meant to fail; left on, it would let later exceptions pass
    // unnoticed.
    bool esperaErro = false;
    // The text of the last exception handled, expected or not.
    QString erro;
};

struct LayoutCaso {
    const char* layout;
    // Whether the receipt button asks for the payment date before the preview, as in layouts C and
    // D. recibo needs it to queue an answer for that dialog.
    bool pedeData;
    // The exact number of pages for the three selected titles 5001, 5002 and 5003.
    int paginas;
    std::vector<const char*> textos;     // printed, in this order, somewhere in the pages
    std::vector<const char*> ausentes;   // never printed
};

class LayoutTest : public ReciboTest, public ::testing::WithParamInterface<LayoutCaso> {};

TEST_P(LayoutTest, PrintsOneReceiptPerPayeeAndStateWithItsTextsAndWritesAPdf)
{
    const LayoutCaso& c = GetParam();
    layout(c.layout);
    // Two titles of supplier 2004, one settled and one open, and one settled title of supplier
    // 2003: three receipts, whether counted by title or by payee and state.
    seleciona({5003, 5002, 5001});
    const plat::report::Document doc = recibo(c.pedeData);
    // Stops here on a wrong page count and shows the whole text, as the searches below would only
    // add noise.
    ASSERT_EQ(doc.pageCount(), c.paginas) << todos(doc).toStdString();
    const QString texto = todos(doc);
    qsizetype em = 0;
    for (const char* t : c.textos) {
        // Each search starts where the last text was found, which is what checks the order. In
        // layout A the second "R E C I B O" is looked for from "EMB-09" onwards, so the heading of
        // the first receipt cannot satisfy it.
        const qsizetype achou = texto.indexOf(u(t), em);
        EXPECT_GE(achou, 0) << t << "\n" << texto.toStdString();
        // A text that is not found leaves the position alone, so the remaining texts are still
        // checked from the last good match.
        if (achou >= 0) em = achou;
    }
    for (const char* t : c.ausentes) EXPECT_FALSE(texto.contains(u(t))) << t;
    // The selection went to key 0 in the order it was made.
    auto st = host->prepare("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 0 ORDER BY ROWID");
    std::vector<int> chaves;
    while (st->next()) chaves.push_back(int(st->column(0).asReal()));
    // Sorting makes this a comparison of content: the three keys, each once. A duplicate or
    // leftover key under 0 would change the size and fail.
    std::sort(chaves.begin(), chaves.end());
    EXPECT_EQ(chaves, (std::vector<int>{5001, 5002, 5003}));

    // The directory and the PDF in it are removed when the test ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("recibo.pdf"));
    // The PDF writer's message. It hides the fixture's field of the same name for the rest of this
    // test.
    QString erro;
    ASSERT_TRUE(plat::report::writePdf(doc, pdf, &erro)) << erro.toStdString();
    // A rough floor that tells a written document from an empty or cut-off file, without tying the
    // test to an exact size.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

// Three receipts give three pages in all layouts but F, where each of the two copies takes its own
// page: 3 x 2 = 6. For supplier 2004, layout B shows 13.345,67 paid (12.345,67 + 1.000,00) but
// writes out the titles' value, 15.345,67 (12.345,67 + 3.000,00). Layout C writes out the paid
// 13.345,67, so its figures and words agree.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(
        // A: one receipt per title, with the words of its value.
        LayoutCaso{"LAYOUT_A", false, 3,
                   {"R E C I B O", "Recebemos de FRIGORÍFICO", "A Importância de :", "(setecentos reais)", "Referente a:", "EMB-09",
                    "R E C I B O", "12.345,67",
                    "(doze mil trezentos e quarenta e cinco reais e sessenta e sete centavos)", "SAL-01", "CAMPO GRANDE, 10 de Março     de 2026",
                    "BANCO", "104",
                    "0031-2", "9911-5", "CNPJ/CPF:", "FONE:", "(84) 3312-0001", "R E C I B O", "(três mil reais)", "SAL-02"},
                   {"1ª Via"}},
        // B: per payee and settled state; the paid amount of its own payee, the words of the titles' value.
        LayoutCaso{"LAYOUT_B", false, 3,
                   {"  Recibo", "Valor Recebido", "700,00", "DECLARO, para os devidos fins de direito, ter recebido da firma",
                    "a importância líquida de R$", "(setecentos reais)", "referente ao pagamento do(s):", "Título(s):", "EMB-09",
                    "Emissão(ões):", "01/03/2026", "Por ser verdade, firmo o presente recibo, dando ampla",
                    "Assinatura", "Nome", "Embalagens Cerrado", "1ª Via", "2ª Via",
                    "13.345,67", "(quinze mil trezentos e quarenta e cinco reais e sessenta e sete centavos)", "SAL-02"},
                   {"Vencimento(s):", "Através das formas"}},
        // C: the payment history of the date, with its wording and the first payments.
        LayoutCaso{"LAYOUT_C", true, 3,
                   {"700,00", "(setecentos reais)", "referente ao pagamento total do(s):", "Através das formas de pagamento:",
                    "PAGAMENTO Nº 880012 do Banco 1 - BANCO DO BRASIL S.A.", "Observações:", "Caixas reforçadas",
                    "10 de Março de 2026", "1ª Via", "2ª Via", "13.345,67",
                    "(treze mil trezentos e quarenta e cinco reais e sessenta e sete centavos)", "SAL-01, SAL-02",
                    "Quitação do lote de sal", "Título No. SAL-01: "},
                   {"referente ao pagamento do(s):"}},
        // D: one copy per receipt, every payment of the date.
        LayoutCaso{"LAYOUT_D", true, 3,
                   {"700,00", "referente ao pagamento total do(s):", "Através das formas de pagamento:", "880012", "1ª Via"},
                   {"2ª Via"}},
        // E: as B with the due dates.
        LayoutCaso{"LAYOUT_E", false, 3, {"Emissão(ões):", "Vencimento(s):", "10/03/2026", "1ª Via", "2ª Via"}, {}},
        // F: the payment forms and the closing sentence of the settled state; each copy on its page.
        LayoutCaso{"LAYOUT_F", false, 6,
                   {"DECLARO, para os devidos fins de direito, ter recebido da empresa ", "Data de Emissão:", "Observação:",
                    "Através das formas de Pagamento:", "Tipo: PAGAMENTO", "Documento: (TED) 880012", "Data: 10/03/2026",
                    "Valor : 700,00", "Por ser verdade, firmo o presente recibo, dando ampla", "1ª Via", "2ª Via",
                    "Por ser verdade, firmo o presente recibo. "},
                   {}}),
    [](const ::testing::TestParamInfo<LayoutCaso>& i) { return std::string(i.param.layout); });

// The first page of layouts A and C against their reference pictures (a few pixels may differ
// with the fonts' rendering; KALVO_UPDATE_REFERENCES=1 writes them anew).
class ReferenciaTest : public ReciboTest, public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(ReferenciaTest, FirstPageMatchesItsReferencePicture)
{
    layout(GetParam().first);
    seleciona({5003, 5002, 5001});
    const plat::report::Document doc = recibo(GetParam().second);
    ASSERT_GE(doc.pageCount(), 1);
    // Both pictures are turned into 8-bit grey, so a pixel is one byte and the column indexes the
    // scan line directly in the loop below.
    const QImage atual = plat::report::pageImage(doc, 0, 2.0).convertToFormat(QImage::Format_Grayscale8);
    const QString arquivo = QStringLiteral(KALVO_TEST_DATA_DIR "/recibo_%1.png").arg(QLatin1String(GetParam().first));
    // In update mode the new picture is saved and then read back and compared like any other, so
    // the run also proves that the file can be loaded.
    if (qEnvironmentVariableIntValue("KALVO_UPDATE_REFERENCES") == 1) ASSERT_TRUE(atual.save(arquivo));
    const QImage ref = QImage(arquivo).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(ref.isNull()) << arquivo.toStdString();
    // The loop walks both pictures with the reference's width and height, so different sizes must
    // stop the test before it reads past a line.
    ASSERT_EQ(ref.size(), atual.size());
    qint64 diferentes = 0;
    for (int y = 0; y < ref.height(); ++y) {
        const uchar* a = atual.constScanLine(y);
        const uchar* b = ref.constScanLine(y);
        // A pixel counts as different when its grey moves by more than 64 out of 255, which lets
        // the soft edges of letters vary a little.
        for (int x = 0; x < ref.width(); ++x) diferentes += std::abs(int(a[x]) - int(b[x])) > 64;
    }
    // Fewer than one pixel in 200 may differ: a picture of 1000 x 1000 passes with 4,999 and fails
    // with 5,000.
    EXPECT_LT(double(diferentes) / (ref.width() * ref.height()), 0.005) << diferentes << " pixels differ";
}

// The flag is the one recibo takes: layout C asks for the date first, layout A does not.
INSTANTIATE_TEST_SUITE_P(Layouts, ReferenciaTest,
                         ::testing::Values(std::pair{"LAYOUT_A", false}, std::pair{"LAYOUT_C", true}),
                         [](const auto& i) { return std::string(i.param.first); });

TEST_F(ReciboTest, LayoutCListsTheFirstFourPaymentsOfTheDateAndLayoutDEveryOne)
{
    // Five more payments of the packaging title on the same day: six in all.
    for (int i = 0; i < 5; ++i) {
        // The movement and its payment share the key, 600 to 604, clear of the fixture's 501 to
        // 503.
        host->execute("INSERT INTO KALVO_FIN.MOVIMENTO_BANCARIO (SEQUENCIAL_MOVIMENTO_BANCARIO, SEQUENCIAL_CONTA_CORRENTE, DATA, ESPECIE,"
                      " DOCUMENTO, VALOR) VALUES (:1, 3, TO_DATE('10/03/2026', 'DD/MM/YYYY'), 'CHQ', :2, 10)",
                      {600 + i, "CH-" + std::to_string(i)});
        pagamento(*host, 600 + i, 5003, 600 + i, 10, "");
    }
    // The six payments are the fixture's 503 and the five added above. The fixture also has
    // payments of other titles on that day, so six lines also show that they stay out.
    for (auto [l, linhas] : {std::pair{"LAYOUT_C", 4}, std::pair{"LAYOUT_D", 6}}) {
        layout(l);
        seleciona({5003});
        // The pages are not needed here. The call runs the whole flow, which leaves the receipt's
        // data source filled for the next line.
        recibo(true);
        // PAGAMENTOS holds one line per payment, so the number of lines is the number of payments
        // listed.
        const QString memo = U_Titulo_Pagar_Recibo::Impressao(*lista)->F_DataPagamento->FonteDoRecibo().var(QStringLiteral("PAGAMENTOS"));
        EXPECT_EQ(memo.split(u'\n').size(), linhas) << l << memo.toStdString();
        // Six payments of a paying type: each description carries its amount.
        EXPECT_TRUE(memo.contains(QStringLiteral(" no valor de R$10,00"))) << memo.toStdString();
    }
}

TEST_F(ReciboTest, AnEmptyOrUnknownLayoutSettingPrintsLayoutA)
{
    auto& d = *U_Titulo_Pagar_Recibo::Impressao(*lista)->F_DataPagamento;
    // Compares addresses: the setting must lead to the very report object of layout A. "layout_b"
    // falls back too, so the names are matched with their case.
    for (const char* l : {"", "LAYOUT_Z", "layout_b"}) EXPECT_EQ(&d.Relatorio(QString::fromLatin1(l)), &d.ppReport4) << l;
    layout("");
    seleciona({5001});
    // recibo() queues no answer for the date dialog, which fits layout A.
    EXPECT_EQ(recibo().pageCount(), 1);
}

TEST_F(ReciboTest, LayoutsCAndDWithoutAPaymentOfTheTitleSayThereIsNone)
{
    for (const char* l : {"LAYOUT_C", "LAYOUT_D"}) {
        layout(l);
        // Title 1001 has no payments at all, so no date could find one.
        seleciona({1001});
        dialogs->expect(MsgType::Warning, u("Não existe Pagamento nesta data!"));
        // Clicked directly and not through recibo, which would queue an answer for a preview that
        // does not open. The warning must be expected before the click, because the click is what
        // shows it.
        U_Titulo_Pagar_Recibo::Impressao(*lista)->B_Recibo->click();
    }
}

TEST_F(ReciboTest, SelectionMustHoldTheCurrentRow)
{
    layout("LAYOUT_B");
    // Leaves 5001 and 5002 selected, with 5002 current.
    seleciona({5001, 5002});
    // Moves the dataset and not the grid's selection, which puts the current record on 5003,
    // outside the two selected rows.
    lista->Q_TituloPagar->first();
    while (!lista->Q_TituloPagar->eof() && lista->Q_TituloPagar->field("SEQUENCIAL_TITULO_PAGAR").asInteger() != 5003)
        lista->Q_TituloPagar->next();
    // The message asks for a selection although two rows are selected: what counts is that the
    // current record is among them.
    dialogs->expect(MsgType::Information, u("ATENÇÃO: É necessário selecionar o(s) Título(s) !"));
    U_Titulo_Pagar_Recibo::Impressao(*lista)->B_Recibo->click();
}

TEST_F(ReciboTest, ReceiptDateIsRequiredAndMustLieInItsPeriod)
{
    auto& d = *U_Titulo_Pagar_Recibo::Impressao(*lista)->F_DataPagamento;
    struct Caso { QString texto; const char* mensagem; };
    // The last accepted day is 3650 days from today. It is worked out at run time because the
    // limit moves with the calendar.
    const QString limite = plat::DateTime::today().addDays(3650).format("dd/mm/yyyy");
    const QString alem = plat::DateTime::today().addDays(3651).format("dd/mm/yyyy");
    // An empty text, a day that does not exist, the day before the first accepted one and the day
    // after the last. For the period message just the fixed beginning is given, since the end of
    // the period changes from day to day.
    for (const Caso& c : {Caso{"", "Informe uma data válida !"}, Caso{"31/02/2026", "Informe uma data válida !"},
                          Caso{"31/12/1969", "A data do recibo deve estar entre 01/01/1970 e"},
                          Caso{alem, "A data do recibo deve estar entre 01/01/1970 e"}}) {
        d.data_pagamento->setText(c.texto);
        dialogs->expect(MsgType::Error, u(c.mensagem));
        // The handler is called directly, without showing the dialog. A refusal shows up as a
        // modalResult other than Ok, which is what would keep the dialog open.
        d.B_OKClick();
        EXPECT_NE(d.modalResult(), Result::Ok) << c.texto.toStdString();
    }
    // Both ends belong to the period: today plus 3650 days and 01/01/1970 are accepted, while
    // their outer neighbours were refused above.
    d.data_pagamento->setText(limite);
    EXPECT_TRUE(d.DataDigitada().has_value());
    d.data_pagamento->setText(QStringLiteral("01/01/1970"));
    EXPECT_TRUE(d.DataDigitada().has_value());
}

TEST_F(ReciboTest, OpenRowsAreRedWhenOverdueAndBlueOtherwiseAndPagForShowsItsMark)
{
    // Lists the titles of all states and selects none, so the styles read below are those of
    // unselected rows.
    seleciona({});
    auto* g = lista->DBGrid1;
    auto* imp = U_Titulo_Pagar_Recibo::Impressao(*lista);
    // Counts the four known titles as they turn up. Without it, a title dropping out of the list
    // would skip its checks and the test would still pass.
    int vistos = 0;
    for (int r = 0; r < g->rowCount(); ++r) {
        const int chave = g->value(r, QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).toInt();
        const plat::ui::grid::CellStyle s = g->cellStyle(r, 3);
        const plat::ui::grid::CellStyle pagfor = g->cellStyle(r, U_Titulo_Pagar_Recibo::kColunaPagFor);
        // The PagFor column carries an icon on all rows, whatever their state; which image it is
        // depends on the title. The ASSERT also guards the dereferences below.
        ASSERT_TRUE(pagfor.icon.has_value());
        EXPECT_EQ(pagfor.iconOffset, QPoint(14, 2));
        if (chave == 1002) {   // open, due three days ago
            EXPECT_EQ(s.text, QColor(Qt::red));
            ++vistos;
        } else if (chave == 1001) {   // open, due in thirty days
            EXPECT_EQ(s.text, QColor(Qt::blue));
            EXPECT_EQ(*pagfor.icon, imp->Image1);
            ++vistos;
        } else if (chave == 1004) {   // settled: the grid's own colours
            // No colour of its own means the grid's default is drawn, so a settled title is
            // neither red nor blue.
            EXPECT_FALSE(s.text.has_value());
            ++vistos;
        } else if (chave == 1005) {   // its electronic payment awaits the bank's return
            EXPECT_EQ(*pagfor.icon, imp->Image2);
            ++vistos;
        }
    }
    EXPECT_EQ(vistos, 4);
    // The third argument asks for the style of a selected row, where the text is white instead of
    // the red or blue of its state.
    EXPECT_EQ(g->cellStyle(0, 3, true).selectedText, QColor(Qt::white));
}

TEST_F(ReciboTest, ReceiptButtonFollowsTheSettingAndTheChequeRequestStaysHidden)
{
    auto* imp = U_Titulo_Pagar_Recibo::Impressao(*lista);
    EXPECT_TRUE(imp->B_Recibo->isVisible());
    EXPECT_FALSE(imp->b_solicitacao->isVisible());
    host->execute("UPDATE KALVO.CONFIG_KALVO SET RECIBO_TITULO_PAGAR = 0");
    // The form is hidden and shown again because the changed setting takes effect when it is
    // shown, not at the moment of the update.
    lista->hide();
    lista->show();
    EXPECT_FALSE(imp->B_Recibo->isVisible());
}

TEST_F(ReciboTest, ChequeRequestMarksTheTitlesOnlyOnceItPrinted)
{
    seleciona({1001, 1003});
    auto* imp = U_Titulo_Pagar_Recibo::Impressao(*lista);
    // Read by the printer below at each call, so the same replacement first fails and later
    // succeeds.
    bool falha = true;
    std::vector<int> impressos;
    auto anterior = U_Relatorio_Solicitacao_Cheque::DefineImpressor(
        [&](U_Relatorio_Solicitacao_Cheque::TF_Relatorio_Solicitacao_Cheque& r, const QString&, QString* erro) {
            for (r.Q_Relatorio->first(); !r.Q_Relatorio->eof(); r.Q_Relatorio->next())
                impressos.push_back(r.Q_Relatorio->field("SEQUENCIAL_TITULO_PAGAR").asInteger());
            if (falha) *erro = QStringLiteral("impressora desligada");
            return !falha;
        });
    // Puts the former printer back on any way out, including a failed ASSERT. The replacement
    // holds references to falha and impressos, which are gone once the test returns. The struct
    // refers to anterior, so anterior must be declared before it.
    struct Restaura {
        U_Relatorio_Solicitacao_Cheque::Impressor& i;
        ~Restaura() { U_Relatorio_Solicitacao_Cheque::DefineImpressor(std::move(i)); }
    } restaura{anterior};
    // Counts over the whole table, so a mark on a title that was not selected would show as well.
    auto marcados = [&] {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE PEDIDO_CHEQUE = 1").asReal();
    };
    (*dialogs).answerValue(QStringLiteral("PDF"));
    // The printer's failure comes back as an exception handled by the fixture, so it is allowed
    // for this one click.
    esperaErro = true;
    imp->b_solicitacao->click();
    esperaErro = false;
    EXPECT_TRUE(erro.contains(QStringLiteral("impressora desligada"))) << erro.toStdString();
    // The titles had already been gone through when the printer failed, yet none is marked: the
    // mark waits for the printer's success.
    EXPECT_EQ(marcados(), 0);
    // Sorted because the test is about which titles were printed, not in what order.
    std::sort(impressos.begin(), impressos.end());
    EXPECT_EQ(impressos, (std::vector<int>{1001, 1003}));

    falha = false;
    (*dialogs).answerValue(QStringLiteral("PDF"));
    imp->b_solicitacao->click();
    EXPECT_EQ(marcados(), 2);
    // Together with the count above this pins the result: two titles are marked in all, and both
    // are the selected ones.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE PEDIDO_CHEQUE = 1 AND SEQUENCIAL_TITULO_PAGAR IN (1001, 1003)").asReal(), 2);

    // A cancelled printer choice prints and marks nothing.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = NULL");
    (*dialogs).answer(Result::Cancel);
    // The printer would still succeed at this point and the marks were cleared just before, so the
    // zero below comes from the cancelled choice.
    imp->b_solicitacao->click();
    EXPECT_EQ(marcados(), 0);
}

TEST_F(ReciboTest, ListingPrintsTheBoxesTheCompanyAndTheTotals)
{
    seleciona({});
    // seleciona leaves this box as it was. Turning it off makes the number of ticked boxes in the
    // print a known three.
    lista->CheckBox4->setChecked(false);
    // The checks sit inside the preview's callback. This flag proves that the callback ran, since
    // otherwise they would be skipped in silence.
    bool viu = false;
    modal->then([&](plat::ui::Form& f) {
        auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
        const plat::report::Document& d = p.ppViewer1->document();
        const QStringList t = d.texts(0);
        EXPECT_TRUE(t.contains(u("Listagem de Títulos a Pagar")));
        EXPECT_TRUE(t.contains(u("Vr. Atualizado")));
        EXPECT_TRUE(t.contains(u("<Todas>")));
        EXPECT_TRUE(t.contains(u("Total")));
        EXPECT_TRUE(t.contains(u("Usuário: FISCAL")));
        int marcadas = 0;
        // Adds one for each page item that is a ticked check box; unticked boxes and other items
        // add zero.
        for (const plat::report::PageItem& i : d.pages[0].items) marcadas += i.kind == plat::report::ItemKind::CheckBox && i.checked;
        EXPECT_EQ(marcadas, 3);   // "Abertos", "Liquidados", "Vencidos"
        viu = true;
        p.B_Sair->click();
    }, "F_Preview");
    // A disabled button ignores click(), so the print is enabled here whatever state the form left
    // it in.
    lista->B_Print->setEnabled(true);
    lista->B_Print->click();
    EXPECT_TRUE(viu);
}

// ---------------------------------------------------------------- the detail's history print

class HistoricoTest : public payablestest::TituloPagarDetalheTest {};

TEST_F(HistoricoTest, TitleWithoutPaymentsHasNothingToPrint)
{
    // Title 1001 has no payments, so the click must end in the message, with no preview to answer.
    abre(1001, false, [&](TF_Titulo_Pagar_Detalhe& d) {
        dialogs->expect(MsgType::Information, u("Não há Dados para Imprimir! "));
        d.b_imprimir->click();
    });
}

TEST_F(HistoricoTest, PaidTitlePrintsItsPaymentsAndTheNationalLineWithOpenRightBelow)
{
    // Without a foreign currency the detail shows the national line only.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET MOEDA_ESTRANGEIRA1 = NULL");
    bool viu = false;
    abre(1004, false, [&](TF_Titulo_Pagar_Detalhe& d) {
        modal->then([&](plat::ui::Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            const plat::report::Document& doc = p.ppViewer1->document();
            const QStringList t = doc.texts(0);
            EXPECT_TRUE(t.contains(u("Histórico Pagamento")));
            EXPECT_TRUE(t.contains(u("1099-NF")));
            EXPECT_TRUE(t.contains(u("(TED) 470112")));
            // The list compares whole texts, so a caption such as "Liquidado (US$)" would not be
            // counted here.
            EXPECT_EQ(t.count(QStringLiteral("Liquidado")), 1);
            // Positions start at -1, outside the page. If neither caption were printed the
            // difference would be 0 and the check below would fail.
            double aberto = -1, liquidado = -1;
            for (const plat::report::PageItem& i : doc.pages[0].items) {
                if (i.text == u"Em Aberto") aberto = i.rect.top();
                if (i.text == u"Liquidado") liquidado = i.rect.top();
            }
            // Compares the distance between the two lines, 4.233, and not their absolute places,
            // which also depend on where the block falls on the page.
            EXPECT_NEAR(aberto - liquidado, 21.960 - 17.727, 0.01);
            viu = true;
            p.B_Sair->click();
        }, "F_Preview");
        d.b_imprimir->click();
    });
    EXPECT_TRUE(viu);
}

TEST_F(ReciboTest, HistoryPrintPutsTheForeignLineInTheNationalPlaceWhenTheNationalIsHidden)
{
    // The choice of lines is filled in by hand and the report built directly for title 1004, so
    // neither the detail form nor the preview takes part.
    U_Titulo_Pagar_Historico::LinhasLiquidado linhas;
    linhas.nacionalOculto = true;
    linhas.legendaEstrangeira = QStringLiteral("Liquidado (US$)");
    U_Titulo_Pagar_Historico::RB_Relatorio r(1004, linhas);
    ASSERT_FALSE(r.semPagamentos());
    const plat::report::Document doc = r.Report.render();
    double aberto = -1, estrangeiro = -1, original = -1;
    bool nacional = false;
    for (const plat::report::PageItem& i : doc.pages[0].items) {
        if (i.text == u"Em Aberto") aberto = i.rect.top();
        if (i.text == u"Liquidado (US$)") estrangeiro = i.rect.top();
        if (i.text == u"Original") original = i.rect.top();
        // True as soon as one item is exactly "Liquidado"; the foreign caption differs and does
        // not count.
        nacional = nacional || i.text == u"Liquidado";
    }
    EXPECT_FALSE(nacional);
    // 17.727 is the place of the national line and 9.260 that of "Original", so a distance of
    // 8.467 means the foreign line has moved up into the hidden one's place.
    EXPECT_NEAR(estrangeiro - original, 17.727 - 9.260, 0.01);
    // "Em Aberto" keeps its place at 21.960, that is 12.700 below "Original", so the hidden line
    // leaves no gap.
    EXPECT_NEAR(aberto - original, 21.960 - 9.260, 0.01);
}

TEST_F(HistoricoTest, ReversedPaymentIsRedUnlessSelectedAndCancelledSettlementsAreListed)
{
    abre(1004, false, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(d.gridCancelamentoBaixa->rowCount(), 1);
        EXPECT_EQ(d.gridCancelamentoBaixa->displayText(0, 3), u("188.450,00"));
        // The settlement query is closed, given two made-up rows and opened again: a reversal
        // first (ESTORNO 1) and a normal payment second (ESTORNO 0). The colours then depend on
        // that column alone and not on stored data.
        d.Q_Baixa->close();
        d.Q_Baixa->sql.assign({QStringLiteral("SELECT 1 ESTORNO, 10 VALOR FROM DUAL UNION ALL SELECT 0, 20 FROM DUAL")});
        d.Q_Baixa->open();
        EXPECT_EQ(d.gridBaixa->cellStyle(0, 0).text, QColor(Qt::red));
        EXPECT_EQ(d.gridBaixa->cellStyle(1, 0).text, QColor(Qt::black));
        // Row 0 is the reversal that was red a moment ago; asked for as selected, it has white
        // text.
        EXPECT_EQ(d.gridBaixa->cellStyle(0, 0, true).selectedText, QColor(Qt::white));
    });
}

TEST_F(HistoricoTest, DueDatesOfTheInvoiceListTheLinkedTitlesAndTheOthersWithoutARow)
{
    // Invoice 9 (cattle 1176): its two installments through due-date rows, plus a title of the
    // invoice without one, of an origin outside the list.
    titulo(6001, "X", "N", 9);
    bool viu = false;
    abre(1002, false, [&](TF_Titulo_Pagar_Detalhe& d) {
        // The button must be enabled for a title that comes from an invoice; otherwise the click
        // below would do nothing.
        ASSERT_TRUE(d.B_Vencimentos->isEnabled());
        modal->then([&](plat::ui::Form& f) {
            auto& v = dynamic_cast<U_Titulo_Pagar_Historico::TF_Titulo_Pagar_Vencimentos_Notas_Entrada&>(f);
            // The window receives the invoice's key from the title on the screen, not the title's
            // own key.
            EXPECT_EQ(v.pb_Sequencial_Nota_Entrada, 9);
            plat::db::Query& q = *v.Q_VencimentosNotaEntrada;
            // Keyed by title, so the comparison does not depend on the order of the rows. Title
            // 6001 must be there too, with an empty origin, although no due-date row leads to it.
            std::map<int, QString> origens;
            for (q.first(); !q.eof(); q.next())
                origens[q.field("SEQUENCIAL_TITULO_PAGAR").asInteger()] = q.field("ORIGEM").asString();
            EXPECT_EQ(origens, (std::map<int, QString>{{1002, "Notas de Entradas"}, {1003, "Notas de Entradas"}, {6001, ""}}));
            EXPECT_EQ(q.field("VALOR").displayText().isEmpty(), false);
            viu = true;
            // Closes the modal window so that the click that opened it can return.
            v.close();
        }, "F_Titulo_Pagar_Vencimentos_Notas_Entrada");
        d.B_Vencimentos->click();
    });
    EXPECT_TRUE(viu);
}

} // namespace
