// The slip generation screen on the demo company: the title selection in both variants, the
// assembly of the slip title, the observation placeholders and stored lines, the stored slip,
// the slip number, the slip-number range warning and the alternative renderer's record.
#include <gtest/gtest.h>

#include <functional>
#include <QFile>
#include <QTemporaryDir>
#include "bank_slips/AlternativeSlipRenderer.h"
#include "bank_slips/U_EdocImpressaoBoleto.h"
#include "bank_slips/U_MensagemNossoNumero.h"
#include "erpdb/routines_bank_slips.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/Text.h"

namespace {

using plat::Variant;
using plat::db::Query;
using plat::ui::MsgType;
using U_EdocImpressaoBoleto::TF_eDocImpressaoBoleto;

using kalvotest::u8;

// Shared fixture of the slip tests. It owns one screen form and drives its queries by hand in the
// order a printing run needs: select the titles, move to a row, open the parameter queries,
// prepare the title, set the slip number, assemble. The aliases further down (SlipSelection,
// SlipAssembly, SlipRange) are this same class under other suite names.
class SlipTest : public librarytest::LibraryTest {
protected:
    SlipTest() : LibraryTest(true)
    {
        sync();
        // An exception that reaches this handler would otherwise leave no trace in the test
        // result, so it is turned into a test failure carrying its text.
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        // The form comes from the screen registry by name, as a plain form pointer, and the cast
        // gives access to the slip screen's own queries and fields. The fixture owns the result
        // and deletes it in the destructor.
        form = dynamic_cast<TF_eDocImpressaoBoleto*>(ScreenRegistry::create(QStringLiteral("F_eDocImpressaoBoleto")));
        // The list of number requests and the failure switch live outside the fixture, so they
        // outlast a test. Both are put back here so that a test starts with an empty list and a
        // working number routine.
        erpdb::bank_slips::limpaChamadasGeraNossoNumero();
        erpdb::bank_slips::falhaGeraNossoNumero(false);
    }
    ~SlipTest() override
    {
        // A test that switched the failure on leaves it on, so it is switched off before anything
        // else is torn down.
        erpdb::bank_slips::falhaGeraNossoNumero(false);
        delete form;
        // Runs the deletions that were put off, while the base fixture still exists. The exception
        // handler is a member and is destroyed after this body, so errors reported during the
        // clean-up still fail the test.
        processDeferredDeletes();
    }

    void sql(const std::string& s) { host->execute(s); }
    plat::DateTime hoje() const { return plat::DateTime::today(); }
    // Gives the day of the year in three places followed by the last digit of the year. For 1
    // February 2025 the distance from 1 January is 31, plus 1 makes 32, so the result is "0325".
    static QString juliano(plat::DateTime d)
    {
        int a = 0, m = 0, dia = 0;
        d.decode(a, m, dia);
        return QString::number(int(d - plat::DateTime::encode(a, 1, 1)) + 1).rightJustified(3, u'0') + QString::number(a % 10);
    }

    // Opens the run query on the chosen variant: titles (key 10) or, for avulsa, invoices (key 9).
    Query& seleciona(const std::vector<double>& chaves, bool porNota = false, bool avulsa = false, int opcao = 0,
                     plat::DateTime base = {})
    {
        // The key lists 9 and 10 are kept in U_KALVO, not in the query. Both are emptied,
        // whichever one is filled next, so that keys of an earlier selection cannot widen this
        // one.
        U_KALVO::LimpaClausulaIn(9);
        U_KALVO::LimpaClausulaIn(10);
        for (double c : chaves) U_KALVO::InsereClausulaIn(porNota ? 9 : 10, Variant(c));
        Query& q = *form->Q_Impressao_Boleto_Laser;
        q.close();
        // Starts from the form's untouched copy of the text each time. The steps below switch
        // parts of the SQL and append an ORDER BY, and on a text that was already used the ORDER
        // BY would appear twice.
        q.sql.setText(avulsa ? form->sql_boleto_avulso : form->sql_boleto_laser);
        // Both criteria are switched off first and then exactly one is switched on: 00 filters by
        // title and 01 by invoice. With both active a row would have to satisfy the title list and
        // the invoice list at once.
        U_KALVO::AtivaTrechosSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
        U_KALVO::AtivaTrechosSQL(q, {porNota ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
        q.sql.add(porNota ? QStringLiteral(" ORDER BY t.nota_saida, t.sequencial_titulo_receber ")
                          : QStringLiteral(" ORDER BY t.sequencial_titulo_receber "));
        q.param(QStringLiteral("OPCAO_VALOR")).setAsInteger(opcao);
        // A default DateTime has zero days and stands for "no base date given", in which case
        // today is used.
        q.param(QStringLiteral("DATA_BASE")).setAsDate(base.days() == 0 ? hoje() : base);
        q.open();
        // The form keeps the value option in a field of its own besides the query parameter. Both
        // get the same number, so that the assembly treats the amounts the way the query
        // calculated them.
        form->OpcaoValor = opcao;
        return q;
    }
    // Moves the run query to a row of the title and returns false when the selection does not hold
    // it, which the tests also use to prove that a title was left out. The column checks and the
    // assembly read whichever row is current.
    bool vaiPara(double titulo)
    {
        return form->Q_Impressao_Boleto_Laser->locate(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), Variant(titulo));
    }
    // Text of a column in the current row. Null becomes "<null>", so an expected null cannot be
    // mistaken for an empty text. Numbers come out with a decimal comma and without trailing
    // zeros, as in "1530,4".
    QString col(const char* c) const
    {
        const plat::db::Field& f = form->Q_Impressao_Boleto_Laser->field(QLatin1String(c));
        return f.isNull() ? QStringLiteral("<null>") : f.asString();
    }
    // The parameter queries as the run opens them for the first row.
    void abreParametros()
    {
        // Takes its keys from the current row, so a selection must be open and positioned before
        // this is called.
        const Query& q = *form->Q_Impressao_Boleto_Laser;
        for (Query* p : {form->Q_Parametros, form->Q_ParametrosFinanceiro}) {
            p->close();
            // The two queries spell the company parameter differently, hence the choice of name by
            // query.
            p->params.byName(p == form->Q_Parametros ? QStringLiteral("codigo_empresa") : QStringLiteral("CODIGO_EMPRESA"))
                .setValue(q.field(QStringLiteral("CODIGO_EMPRESA")).value());
            p->open();
        }
        form->Q_DadosCedente->close();
        // The issuer is looked up by EMPRESA_LOCAL, while the two parameter queries above use
        // CODIGO_EMPRESA of the same row. The two keys are separate columns and must not be
        // swapped.
        form->Q_DadosCedente->param(QStringLiteral("EMPRESA")).setValue(q.field(QStringLiteral("EMPRESA_LOCAL")).value());
        form->Q_DadosCedente->open();
    }
    // Assembles the slip of one title, as the run does for a rebuilt title.
    gbCobranca::TgbTitulo& monta(double titulo, int opcao = 0)
    {
        // The order matters: the row must be current before the parameters are opened from it, and
        // the title must be prepared and numbered before montarBoleto builds the slip. The
        // returned reference is the form's single slip object, so the next assembly overwrites
        // what an earlier caller still refers to.
        seleciona({titulo}, false, false, opcao);
        EXPECT_TRUE(vaiPara(titulo));
        abreParametros();
        form->preparaTituloAtual();
        // A fixed number replaces gerarNossoNumero, so assembling does not draw from the numbering
        // counters. The checks find it again as NossoNumero "123".
        form->NumeroBoletoTitulo = QStringLiteral("123");
        form->montarBoleto();
        return form->gbBoleto;
    }

    // Owned by the fixture and deleted in its destructor.
    TF_eDocImpressaoBoleto* form = nullptr;
    // Optional so that the handler can be installed inside the constructor body, after sync(),
    // instead of during member initialisation.
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

// ---- Selection ----

using SlipSelection = SlipTest;

// Table-driven check of the title variant: the data is extended, four titles are selected once,
// and each entry names a title, a column and the text expected there.
TEST_F(SlipSelection, ColumnsOfTheStandardVariantFollowTheirRules)
{
    // Marks instruction 9001 as not sent for bank 341. The 12,50 stored for title 9105 below must
    // therefore stay out of its abatement, while the same instruction still counts for 9101, which
    // belongs to bank 237.
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, ID_INSTRUCAO_COBRANCA, NAO_ENVIAR) VALUES (341, 9001, 1)");
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_TITULO (ID_INSTRUCAO_TITULO, SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, COMPLEMENTO) "
        "VALUES (9002, 9105, 9001, ' 12,50 ')");
    // Instruction 9002 lowers the abatement instead of raising it, and its complement is written
    // with a point. Together with the demo's 30.60 and the lone comma below this gives 30.60 -
    // 10.10 + 0 = 20.50 for title 9101.
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_TITULO (ID_INSTRUCAO_TITULO, SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, COMPLEMENTO) "
        "VALUES (9003, 9101, 9002, '10.10')");
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_TITULO (ID_INSTRUCAO_TITULO, SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, COMPLEMENTO) "
        "VALUES (9004, 9101, 9001, ',')");
    seleciona({9101, 9102, 9105, 9106});
    const plat::DateTime h = hoje();
    struct Caso { double titulo; const char* coluna; QString esperado; };
    // Dates are counted from today because the demo titles fall due relative to the current day.
    // Some values follow from others: the fine is 2% of 1530.40 = 30.608, rounded to 30,61; the
    // interest rate is 0.51 / 1530.40 = 0,00033; the protest date is due day 27 plus 5 days = 32.
    const Caso casos[] = {
        // the account: own account, else the bank's default one
        {9101, "SEQ_CONTA_CORRENTE_DEFAULT", "9001"}, {9102, "SEQ_CONTA_CORRENTE_DEFAULT", "9002"},
        {9102, "CODIGO_CONVENIO_PAGAMENTO", "<null>"}, {9102, "OPERACAO_DAYCOVAL", "<null>"},
        {9102, "CONTA_CORRENTE_DEFAULT", "104220"}, {9102, "ACEITE_COBRANCA", "S"},
        // due date: the original one when the collection type prints it, the current one otherwise
        {9101, "DATA_VENCIMENTO", h.addDays(27).format("dd/mm/yyyy")}, {9102, "DATA_VENCIMENTO", h.addDays(30).format("dd/mm/yyyy")},
        {9102, "DATA_VENCIMENTO_HSBC", h.addDays(30).format("ddmmyy")},
        // the billing address when it has one, the main address otherwise
        {9101, "ENDERECO", "Avenida Paulista 1000"}, {9101, "BAIRRO", "Bela Vista"}, {9101, "CEP", "01310100"},
        {9101, "CIDADE", u8("São Paulo")}, {9101, "UF", "SP"},
        {9101, "CEP_CIDADE_CLIENTE", u8("CEP: 01310-100 - São Paulo")},
        {9102, "ENDERECO", u8("Rua das Garças 45")}, {9102, "CEP", "79002100"}, {9102, "CIDADE", "Campo Grande"},
        {9101, "ENDERECO_BAIRRO_CLIENTE", "Avenida Afonso Pena 3200 - Centro"},
        {9101, "CNPJ_CLIENTE", "21345678000190"}, {9102, "TIPO_INSCRICAO", "F"},
        // document number by the bank's rule: invoice, order, title
        {9101, "NUMERO_TITULO", "88001"}, {9105, "NUMERO_TITULO", "77001"}, {9102, "NUMERO_TITULO", "88002/1"},
        {9105, "NUMERO_DOCUMENTO", "77001"}, {9101, "NUMERO_DOCUMENTO", "88001"},
        // beneficiary code: the bank's when it numbers per bank
        {9101, "CODIGO_CEDENTE", "0012345"}, {9101, "DIGITO_CEDENTE", "6"}, {9101, "CODIGO_CEDENTE_FORMATADO", "0012345-6"},
        {9105, "CODIGO_CEDENTE", "55018"},
        // amounts, interest, dates of the outer selection
        {9101, "VALOR", "1530,4"}, {9101, "VALOR_MULTA", "30,61"}, {9101, "VALOR_DESCONTO", "30,61"},
        {9101, "MORA", "0,00033"}, {9102, "MORA", "0,0005"},
        {9101, "DATA_PROTESTO", h.addDays(32).format("dd/mm/yyyy")}, {9102, "DATA_PROTESTO", "<null>"},
        {9101, "VENCIMENTO_JULIANO", juliano(h.addDays(27))},
        // abatement: 30.60 less 10.10, the lone comma read as 0; an instruction not sent to the bank left out
        {9101, "DESCONTO_ABATIMENTO", "20,5"}, {9105, "DESCONTO_ABATIMENTO", "0"}, {9102, "DESCONTO_ABATIMENTO", "0"},
        {9101, "TIPO_IDENTIFICADOR_BOLETO", "4"}, {9101, "COBRANCA_REGISTRADA", "1"}, {9106, "COBRANCA_REGISTRADA", "0"},
        {9101, "CIP", "000"}, {9101, "BOLETO_RESPONSABILIDADE", "B"}, {9101, "SITUACAO_APROVACAO", "A"},
        {9101, "PARCELA", "001"}, {9102, "NOTA_SAIDA", "88002"}, {9101, "CODIGO_CLIENTE_REPRESENTANTE", "9001/45"},
        {9101, "LOCAL_PAGAMENTO", u8("PAGÁVEL PREFERENCIALMENTE NA REDE BRADESCO")}, {9101, "CARTEIRA_IMPRESSAO", "09"},
        {9101, "TIPO_IMPRESSAO_PLUGBOLETO", "0"}, {9101, "NAO_EMITE_BOLETO_FATURAMENTO", "0"},
        {9101, "EMAIL_FINANCEIRO", "financeiro@rioclarete.com.br"}, {9101, "INSTRUCAO", " "},
        {9106, "ENDERECO_CEDENTE", "Rua 14 de Julho,1500 - Centro - Campo Grande - MS - CEP: 79002-100"},
        {9101, "SACADOR_AVALISTA_CNPJ", "47.318.625/0001-60"},
    };
    for (const Caso& c : casos) {
        // Stops the test when the title is missing, since the column would otherwise be read from
        // whatever row is current. The column comparison itself only records a failure, so the
        // remaining entries are still checked.
        ASSERT_TRUE(vaiPara(c.titulo)) << c.titulo;
        EXPECT_EQ(col(c.coluna), c.esperado) << c.titulo << " " << c.coluna;
    }
}

// The value option decides which amount is charged and which due date is printed, and DATA_BASE
// matters for option 2.
TEST_F(SlipSelection, ValueOptionChoosesAmountAndDueDate)
{
    // A partial payment of 500 separates option 0, the full 1530.40, from option 1, the open
    // balance of 1530.40 - 500 = 1030.40.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET VALOR_RECEBIDO = 500 WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    const plat::DateTime h = hoje();
    struct Caso { int opcao; plat::DateTime base; QString valor, vencimento; };
    // Option 2 starts from the open balance: 1030.40 plus 2% fine, 20.61, plus 10 days of interest
    // at 0.51, 5.10, gives 1056.11. The 10 days run from the due date, day 27, to the base date,
    // day 37. The daily 0.51 is not lowered by the partial payment.
    const Caso casos[] = {
        {0, h, "1530,4", h.addDays(27).format("dd/mm/yyyy")},
        {1, h, "1030,4", h.addDays(27).format("dd/mm/yyyy")},
        // updated to the base date: 2% fine and 10 days of 0.51, due on the base date
        {2, h.addDays(37), "1056,11", h.addDays(37).format("dd/mm/yyyy")},
    };
    for (const Caso& c : casos) {
        seleciona({9101}, false, false, c.opcao, c.base);
        ASSERT_TRUE(vaiPara(9101));
        EXPECT_EQ(col("VALOR"), c.valor) << c.opcao;
        EXPECT_EQ(col("DATA_VENCIMENTO"), c.vencimento) << c.opcao;
    }
}

// A title is repeated once for each instruction row of its customer, so the number of rows is not
// the number of titles. Code that walks the selection has to allow for such repeats.
TEST_F(SlipSelection, TwoInstructionRowsOfTheCustomerGiveTwoRows)
{
    Query& q = seleciona({9103});
    QStringList complementos;
    for (q.first(); !q.eof(); q.next()) complementos << col("COMPLEMENTO");
    // The query orders by title alone, which leaves the order of two rows of the same title open.
    // Sorting makes the comparison independent of it.
    complementos.sort();
    EXPECT_EQ(complementos, (QStringList{QStringLiteral("Entregar boleto ao setor de compras"), u8("Não aceitar depósito em conta")}));
}

// A title whose bank is null stays in the standard variant with a null bank column, but drops out
// of the invoice-bound variant altogether.
TEST_F(SlipSelection, TitleWithoutBankOnlyInTheStandardVariant)
{
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9103");
    seleciona({9103, 9104});
    ASSERT_TRUE(vaiPara(9103));
    EXPECT_EQ(col("CODIGO_BANCO"), "<null>");
    // the invoice-bound variant by the invoice both titles came from
    Query& q = seleciona({9003}, true, true);
    EXPECT_FALSE(vaiPara(9103));
    EXPECT_TRUE(vaiPara(9104));
    EXPECT_EQ(q.recordCount(), 2);   // 9104 once per instruction row of its customer
}

// Sets up data on which the two variants must give different answers for the same title 9101, then
// reads it through both. A change to one SQL text should not be copied to the other without
// looking at these differences.
TEST_F(SlipSelection, InvoiceBoundVariantDiffersWhereItsRulesSay)
{
    // With 9001 marked as not sent for the title's bank, the standard variant drops the 30.60 and
    // shows 0. The invoice-bound one does not apply the mark and shows 30,6.
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_BANCO (CODIGO_BANCO, ID_INSTRUCAO_COBRANCA, NAO_ENVIAR) VALUES (237, 9001, 1)");
    sql("INSERT INTO KALVO_FIN.PARAMETROS_COBRANCA (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, CODIGO_OPERACAO, CODIGO_CEDENTE, DIGITO_CEDENTE) "
        "VALUES (9001, 9001, 'OP7', '777', '7')");
    // Gives the title a representative of its own. The standard variant still shows 45, the
    // invoice-bound variant shows the title's 51, also inside the combined customer/representative
    // column.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_REPRESENTANTE = 51 WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    seleciona({9101});
    ASSERT_TRUE(vaiPara(9101));
    EXPECT_EQ(col("DESCONTO_ABATIMENTO"), "0");
    EXPECT_EQ(col("CODIGO_REPRESENTANTE"), "45");
    seleciona({9001}, true, true);
    ASSERT_TRUE(vaiPara(9101));
    EXPECT_EQ(col("DESCONTO_ABATIMENTO"), "30,6");
    EXPECT_EQ(col("CNPJ_CLIENTE"), "21.345.678/0001-90");
    EXPECT_EQ(col("CODIGO_REPRESENTANTE"), "51");
    EXPECT_EQ(col("CODIGO_CLIENTE_REPRESENTANTE"), "9001/51");
    // These two values come from the collection parameter row inserted above for account 9001 and
    // collection kind 9001.
    EXPECT_EQ(col("OPERACAO_DAYCOVAL"), "OP7");
    EXPECT_EQ(col("CODIGO_CEDENTE_DAYCOVAL"), "777");
    // This column does not exist in the invoice-bound text. Code that handles both variants must
    // therefore ask with findField, which gives a null pointer here.
    EXPECT_EQ(form->Q_Impressao_Boleto_Laser->findField(QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO")), nullptr);
}

TEST_F(SlipSelection, ColumnsOfTheInvoiceBoundVariant)
{
    // a blank billing address: the standard variant keeps the main address, the invoice-bound
    // one takes the billing address because it is there
    sql("UPDATE KALVO_FIN.CLIENTE SET ENDERECO_COBRANCA = ' ', BAIRRO_COBRANCA = 'Cobrança', CEP_COBRANCA = '01310-100' "
        "WHERE CODIGO_CLIENTE = 9002");
    // The billing street is a single blank, and that decides the whole address: here the district
    // too comes from the main address, although a billing district is filled in.
    seleciona({9102});
    ASSERT_TRUE(vaiPara(9102));
    EXPECT_EQ(col("BAIRRO"), "Jardim dos Estados");
    const plat::DateTime h = hoje();
    // Two invoices are selected together so that the rows of both customers, and the order across
    // invoices, can be checked in one result.
    seleciona({9001, 9002}, true, true);
    struct Caso { double titulo; const char* coluna; QString esperado; };
    const Caso casos[] = {
        {9102, "BAIRRO", u8("Cobrança")}, {9102, "CEP", "01310100"}, {9102, "CIDADE", u8("São Paulo")},
        {9102, "CNPJ_CLIENTE", "123.456.789-09"}, {9102, "SEQ_CONTA_CORRENTE_DEFAULT", "9002"},
        {9102, "DATA_VENCIMENTO", h.addDays(30).format("dd/mm/yyyy")}, {9102, "NOTA_SAIDA", "88002"},
        {9101, "NUMERO_TITULO", "88001"}, {9105, "NUMERO_TITULO", "77001"}, {9107, "SEQ_CONTA_CORRENTE_DEFAULT", "9007"},
        {9107, "UTILIZA_COBREBEMX", "1"}, {9101, "VALOR_MULTA", "30,61"}, {9101, "CODIGO_CEDENTE_FORMATADO", "0012345-6"},
        {9101, "PARCELA", "001"}, {9105, "PARCELA", "002"}, {9101, "DATA_PROTESTO", h.addDays(32).format("dd/mm/yyyy")},
    };
    for (const Caso& c : casos) {
        ASSERT_TRUE(vaiPara(c.titulo)) << c.titulo;
        EXPECT_EQ(col(c.coluna), c.esperado) << c.titulo << " " << c.coluna;
    }
    // ordered by invoice, then title
    Query& q = *form->Q_Impressao_Boleto_Laser;
    QStringList ordem;
    for (q.first(); !q.eof(); q.next()) ordem << col("SEQUENCIAL_TITULO_RECEBER");
    // The order shows that the invoice comes first: 9107 belongs to invoice 9001 and stands before
    // 9102, which belongs to invoice 9002, although its title number is higher.
    EXPECT_EQ(ordem, (QStringList{"9101", "9105", "9107", "9102", "9106"}));
}

// The installment is normally the part after the slash of the title number, padded to three
// places. The standard variant makes an exception for bank 756, and the invoice-bound variant does
// not.
TEST_F(SlipSelection, BankSevenFiveSixIsAlwaysInstallmentOne)
{
    sql("INSERT INTO KALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (9756, 756, '3001')");
    // Both titles get the same "/7" ending, so the bank set in the next statement is the only
    // difference between them that can explain 007 against 001.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO = '88003/7' WHERE SEQUENCIAL_TITULO_RECEBER IN (9103, 9104)");
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756 WHERE SEQUENCIAL_TITULO_RECEBER = 9104");
    seleciona({9103, 9104});
    ASSERT_TRUE(vaiPara(9103));
    EXPECT_EQ(col("PARCELA"), "007");
    ASSERT_TRUE(vaiPara(9104));
    EXPECT_EQ(col("PARCELA"), "001");
    // The invoice-bound variant still reads the ending for bank 756 and gives 007.
    seleciona({9003}, true, true);
    ASSERT_TRUE(vaiPara(9104));
    EXPECT_EQ(col("PARCELA"), "007");
}

// When a title's relationship row has no invoice sequence, both variants fall back to an invoice
// whose number equals its own sequence.
TEST_F(SlipSelection, RelationshipWithoutInvoiceMatchesInvoicesNumberedAsTheirSequence)
{
    // Only the fixture's invoice is numbered as its sequence.
    sql("UPDATE KALVO_MAT.NOTA_SAIDA SET NOTA_SAIDA = NOTA_SAIDA + 1000000 WHERE NOTA_SAIDA = SEQUENCIAL_NOTA_SAIDA");
    // Sequence and number are both 9500, which makes this the one row the fallback can match after
    // the statement above moved the others away by 1000000.
    sql("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, CODIGO_CLIENTE) VALUES (9500, 1, 9500, 'A', 9002)");
    sql("UPDATE KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_NOTA_SAIDA = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9102");
    seleciona({9102});
    ASSERT_TRUE(vaiPara(9102));
    EXPECT_EQ(col("SEQUENCIAL_NOTA_SAIDA"), "9500");
    seleciona({9500}, true, true);
    EXPECT_TRUE(vaiPara(9102));
}

// Checks the three smaller queries that feed the slip besides the run query: the issuer, the
// observation and the agency data.
TEST_F(SlipSelection, AuxiliaryQueries)
{
    // issuer swap of the "METODO_E" billing
    sql("UPDATE KALVO_FIS.EMPRESA SET RAZAO_SOCIAL = 'Rio Clarete Comercial Ltda' WHERE CODIGO_EMPRESA = 3");
    Query& c = *form->Q_DadosCedente;
    // Company 1 is asked for in both rounds. Under METODO_E the answer carries the name of company
    // 3, which was renamed above so that the two can be told apart.
    for (const auto& [metodo, esperado] : {std::pair{"METODO_A", u8("Frigorífico Rio Clarete Ltda")}, {"METODO_E", u8("Rio Clarete Comercial Ltda")}}) {
        sql(std::string("UPDATE KALVO.CONFIG_KALVO SET CALCULO_FATURAMENTO = '") + metodo + "'");
        // The query is closed before the next round, because an open result would still show the
        // issuer found under the previous method.
        c.close();
        c.param(QStringLiteral("EMPRESA")).setAsInteger(1);
        c.open();
        EXPECT_EQ(c.field(QStringLiteral("CEDENTE")).asString(), esperado) << metodo;
    }
    // the account's own observation, else the bank's
    Query& o = *form->Q_Observacao_Banco;
    // The same bank is asked with two accounts: 9001 brings its own observation and a flag of 1,
    // and 9002 a flag of 0.
    for (const auto& [conta, flag, inicio] : {std::tuple{9001, 1, u8("Título referente")}, {9002, 0, QString()}}) {
        o.close();
        o.param(QStringLiteral("BANCO")).setAsInteger(237);
        o.param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsInteger(conta);
        o.open();
        EXPECT_EQ(o.field(QStringLiteral("GERAR_OBS_PADRAO_VARIAVEIS")).asInteger(), flag);
        EXPECT_TRUE(o.field(QStringLiteral("OBSERVACAO_BOLETO")).asString().startsWith(inicio)) << conta;
    }
    // agency data: column-wise maximum of the account and its correspondent
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET POSTO_AGENCIA = '07' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002");
    Query& a = *form->Q_AgenciaBoleto;
    a.param(QStringLiteral("seq_conta_corrente_default")).setAsInteger(9001);
    a.param(QStringLiteral("seq_conta_correspondente")).setAsInteger(9002);
    a.open();
    // Two accounts are asked for but a single row must come back, holding the agency of 9001 and
    // the agency, account number and "07" of 9002 side by side.
    EXPECT_EQ(a.recordCount(), 1);
    EXPECT_EQ(a.field(QStringLiteral("CODIGO_AGENCIA_DEFAULT")).asString(), "1234");
    EXPECT_EQ(a.field(QStringLiteral("DIGITO_AGENCIA_DEFAULT")).asString(), "5");
    EXPECT_EQ(a.field(QStringLiteral("CODIGO_AGENCIA_CORRESPONDENTE")).asString(), "3281");
    EXPECT_EQ(a.field(QStringLiteral("NUMERO_CONTA_CORRESPONDENTE")).asString(), "104220");
    EXPECT_EQ(a.field(QStringLiteral("POSTO_AGENCIA")).asString(), "07");
}

// Creating the form alone must load the calculation methods and keep a copy of both SQL texts,
// since the fixture does neither.
TEST_F(SlipSelection, FormCreateReadsTheMethodsAndCopiesBothTexts)
{
    EXPECT_EQ(form->Metodo_Faturamento, "METODO_A");
    EXPECT_EQ(form->Calculo_Mora, "METODO_A");
    EXPECT_EQ(form->Calculo_Multa, "METODO_B");
    // The copies must still contain the criterion marks, because seleciona switches the filters on
    // and off by these names.
    EXPECT_TRUE(form->sql_boleto_laser.contains("/*CRITERIO-00(I)*/"));
    EXPECT_TRUE(form->sql_boleto_avulso.contains("/*CRITERIO-01(I)*/"));
    EXPECT_NE(form->sql_boleto_laser, form->sql_boleto_avulso);
    EXPECT_EQ(form->caption(), "Detalhe Nota Faturada");
}

// ---- Assembly ----

using SlipAssembly = SlipTest;

// Checks how the selected columns become properties of the slip, mostly rules tied to a bank code.
// Each case changes the data, assembles one title and inspects the resulting slip object.
TEST_F(SlipAssembly, SelectionRowsBecomeTitleProperties)
{
    // The added banks point to account 9001, so a title moved to one of them has an account to
    // draw its data from.
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (107, 'BBM', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (741, 'RIBEIRAO PRETO', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (453, 'RURAL', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (707, 'DAYCOVAL', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (320, 'CCB', 9001)");
    // "SEM" has no printing portfolio, which makes the bank rules fall back to their built-in
    // values. "R0" has one, with collection kind 0, for the registered case of bank 399.
    sql("INSERT INTO KALVO_FIN.CARTEIRA (CODIGO_CARTEIRA, CARTEIRA_IMPRESSAO, TIPO_COBRANCA) VALUES ('SEM', NULL, 0)");
    sql("INSERT INTO KALVO_FIN.CARTEIRA (CODIGO_CARTEIRA, CARTEIRA_IMPRESSAO, TIPO_COBRANCA) VALUES ('R0', '22', 0)");
    // ajustes holds the statements run before the assembly, and confere receives the finished slip
    // while those changes are still in force.
    struct Caso {
        const char* nome;
        std::vector<std::string> ajustes;
        double titulo;
        std::function<void(const gbCobranca::TgbTitulo&)> confere;
    };
    // Leading blank included, because this is appended directly to the UPDATE texts of the cases.
    const std::string t = " WHERE SEQUENCIAL_TITULO_RECEBER = 9101";
    const std::string semCarteira = "UPDATE KALVO_FIN.ESPECIE_COBRANCA SET CODIGO_CARTEIRA = 'SEM' WHERE ID_ESPECIE_COBRANCA = 9001";
    const Caso casos[] = {
        {"107 prints 237 and keeps its portfolio", {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 107" + t}, 9101,
         [](const auto& b) { EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "237"); EXPECT_EQ(b.Carteira, "09"); }},
        {"741 prints 237 with portfolio 19", {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 741" + t}, 9101,
         [](const auto& b) { EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "237"); EXPECT_EQ(b.Carteira, "19"); }},
        {"741 without printing portfolio", {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 741" + t, semCarteira}, 9101,
         [](const auto& b) { EXPECT_EQ(b.Carteira, "19"); }},
        {"453 without printing portfolio, contract fields",
         {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 453" + t, semCarteira,
          "UPDATE KALVO_FIN.CONTA_CORRENTE SET IDENTIFICACAO_EMPRESA_COBRANCA = '12345678901234' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001"}, 9101,
         [](const auto& b) {
             EXPECT_EQ(b.Carteira, "CS-46");
             // The contract fields are cut out of the 14-character identification 12345678901234:
             // characters 5 and 6 give the type "56", 7 to 13 the number "7890123" and the last
             // one the digit "4".
             EXPECT_EQ(b.Cedente.ContaBancaria.TipoContrato, "56");
             EXPECT_EQ(b.Cedente.ContaBancaria.NumeroContrato, "7890123");
             EXPECT_EQ(b.Cedente.ContaBancaria.DigitoContrato, "4");
         }},
        {"422 with METODO_H without printing portfolio",
         {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 422" + t, semCarteira,
          "UPDATE KALVO.CONFIG_KALVO SET CALCULO_FATURAMENTO = 'METODO_H'"}, 9101,
         [](const auto& b) { EXPECT_EQ(b.Carteira, "02"); }},
        {"399 registered, portfolio of collection kind 0", {"UPDATE KALVO_FIN.ESPECIE_COBRANCA SET CODIGO_CARTEIRA = 'R0', COBRANCA_REGISTRADA = 1 WHERE ID_ESPECIE_COBRANCA = 9006"}, 9106,
         [](const auto& b) { EXPECT_EQ(b.Carteira, "CSB"); }},
        {"399 unregistered: portfolio and the recipient address", {}, 9106,
         [](const auto& b) {
             EXPECT_EQ(b.Carteira, "CNR");
             EXPECT_EQ(b.Cedente.Endereco.Rua, "Rua 14 de Julho,1500 - Centro - Campo Grande - MS - CEP: 79002-100");
             EXPECT_EQ(b.Cedente.EnderecoCedente, "Rua 14 de Julho,1500 - Centro - Campo Grande - MS - CEP: 79002-100");
             // The complement is built from the issuer's own postcode, city and state, whereas the
             // street line above comes from the ENDERECO_CEDENTE column. That is why the two show
             // different postcodes.
             EXPECT_EQ(b.Cedente.Endereco.Complemento, u8("79114-000 Campo Grande MS"));
         }},
        {"other bank: 9-digit code, agreement from the bank code", {}, 9101,
         [](const auto& b) {
             // The selected code 0012345 is padded with zeros to nine places and its check digit
             // is kept in a field of its own. Banks 33 and 104 use seven places instead.
             EXPECT_EQ(b.Cedente.CodigoCedente, "000012345");
             EXPECT_EQ(b.Cedente.DigitoCodigoCedente, "6");
             EXPECT_EQ(b.Cedente.CodigoConvenio, "4567890");
             EXPECT_EQ(b.Cedente.ContaBancaria.CodigoAgencia, "1234");
             EXPECT_EQ(b.Cedente.ContaBancaria.DigitoAgencia, "5");
             EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "0012345");
             EXPECT_EQ(b.NumeroDocumento, "88001");
             EXPECT_EQ(b.NossoNumero, "123");
             // A company's 14 digits are padded to 15 with a leading zero, while a person's CPF,
             // in the case for bank 33, stays at 11 digits.
             EXPECT_EQ(b.Sacado.NumeroCPFCGC, "021345678000190");
             EXPECT_EQ(b.Sacado.TipoInscricao, gbCobranca::TTipoInscricao::tiPessoaJuridica);
             EXPECT_EQ(b.Sacado.Endereco.CEP, "01310100");
             EXPECT_EQ(b.EspecieDocumento, gbCobranca::TEspecieDocumento::edDuplicataMercantil);
             // the account's observation names the abatement, so the slip does not carry it again
             EXPECT_EQ(b.DescontoAbatimento, plat::Currency());
         }},
        {"33 with a 7-character code", {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 33 WHERE SEQUENCIAL_TITULO_RECEBER = 9102",
                                        "UPDATE KALVO_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '765' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002",
                                        "UPDATE KALVO_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = 9002 WHERE CODIGO_BANCO = 33"}, 9102,
         [](const auto& b) {
             EXPECT_EQ(b.Cedente.CodigoCedente, "0000765");
             EXPECT_EQ(b.Sacado.NumeroCPFCGC, "12345678909");
             EXPECT_EQ(b.Sacado.TipoInscricao, gbCobranca::TTipoInscricao::tiPessoaFisica);
             EXPECT_EQ(b.AceiteDocumento, gbCobranca::TAceiteDocumento::adSim);
         }},
        {"707 from its own columns",
         {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = 707" + t,
          "UPDATE KALVO_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '4321', DIGITO_CEDENTE = '9', CODIGO_OPERACAO = '0051' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001"}, 9101,
         [](const auto& b) {
             // For bank 707 the code and its digit come from the account's own columns, padded to
             // nine places, and the agreement is the account's operation code.
             EXPECT_EQ(b.Cedente.CodigoCedente, "000004321");
             EXPECT_EQ(b.Cedente.DigitoCodigoCedente, "9");
             EXPECT_EQ(b.Cedente.CodigoConvenio, "0051");
         }},
        {"104 with a 7-character code", {}, 9103, [](const auto& b) { EXPECT_TRUE(b.Cedente.Cedente7posicoes); }},
        {"341 default payment place",
         {"UPDATE KALVO_FIN.BANCO SET LOCAL_PAGAMENTO = NULL WHERE CODIGO_BANCO = 341"}, 9105,
         [](const auto& b) { EXPECT_EQ(b.LocalPagamento, u8("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ")); }},
        {"correspondent 320: issuer's data, no blank before the observation",
         {"UPDATE KALVO_FIN.TITULO_RECEBER SET BANCO_CORRESPONDENTE = 320, SEQ_CONTA_CORRESPONDENTE = 9002" + t,
          "UPDATE KALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, OBSERVACAO_BOLETO = 'Cedido.' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001"}, 9101,
         [](const auto& b) {
             // With correspondent 320 the beneficiary shown is the issuing company, and the
             // company's document also appears as guarantor, there in 14 places instead of 15.
             EXPECT_EQ(b.Cedente.RazaoSocial, u8("Frigorífico Rio Clarete Ltda"));
             EXPECT_EQ(b.Cedente.NumeroCPFCGC, "047318625000160");
             EXPECT_EQ(b.Cedente.Endereco.CEP, "79114-00");
             EXPECT_EQ(b.Cedente.Endereco.Estado, "MS");
             EXPECT_EQ(b.Cedente.ContaBancaria.BancoCorrespondente, "320");
             EXPECT_EQ(b.Cedente.ContaBancaria.CodigoAgenciaCorrespondente, "3281");
             EXPECT_EQ(b.SacadoAvalista.NumeroCPFCGC, "47318625000160");
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The changes of a case live inside this transaction and are rolled back at the end of the
        // round, so cases cannot influence each other. The form and its slip object are reused,
        // however, and must be rebuilt fully by each assembly.
        host->begin();
        for (const auto& s : c.ajustes) sql(s);
        // The form reads the billing method once, when it is created. A case that changes the
        // configuration would go unnoticed without this second read, which also brings back the
        // normal method after a rollback.
        form->Metodo_Faturamento = U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento")).toString();
        c.confere(monta(c.titulo));
        host->rollback();
    }
}

// Checks the fixed instruction lines that belong to a billing method, the document kind and the
// place the agreement code is taken from.
TEST_F(SlipAssembly, MethodLinesAndAgreementsByBank)
{
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (107, 'BBM', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (224, 'FIBRA', 9001)");
    sql("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME, SEQUENCIAL_CONTA_CORRENTE) VALUES (246, 'ABC', 9001)");
    // The account's observation is switched off and the banks' texts are removed below, so that
    // what remains in Instrucoes are the lines of the method. Distinct agreement and operation
    // codes show the source: bank 246 uses CV9, bank 224 uses OP2.
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 0, CODIGO_CONVENIO_PAGAMENTO = 'CV9', CODIGO_OPERACAO = 'OP2' "
        "WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    sql("UPDATE KALVO_FIN.BANCO SET OBSERVACAO_BOLETO = NULL");
    struct Caso {
        const char* metodo;
        int banco;
        QStringList linhas;
        gbCobranca::TEspecieDocumento especie;
        QString convenio;
    };
    using E = gbCobranca::TEspecieDocumento;
    const Caso casos[] = {
        {"METODO_E", 237,
         {u8("Apos o vencimento cobrar 2%"), QStringLiteral("***Ordem de pagamento nao quita o boleto***"),
          QStringLiteral("Sujeito a protesto apos 03 dias do vencimento")},
         E::edFatura, QStringLiteral("4567890")},
        {"METODO_H", 107,
         {u8("Após o vencimento cobrar R$3.060,80 diários, referentes a mora."),
          u8("Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.")},
         E::edFatura, QStringLiteral("4567890")},
        {"METODO_B", 224,
         {QStringLiteral("  "), QStringLiteral("PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO"), QStringLiteral("  "),
          QStringLiteral("C.N.P.J./CEDENTE - 47.318.625/0001-60"), QStringLiteral("  "), QStringLiteral("  "), QStringLiteral("  "),
          QStringLiteral("(9001/45) (NF: 88001)")},
         E::edDuplicataMercantil, QStringLiteral("OP2")},
        {"METODO_A", 246, {}, E::edDuplicataMercantil, QStringLiteral("CV9")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.metodo);
        sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = " + std::to_string(c.banco) + " WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
        // Set directly on the form, because the assembly uses this field and not the configuration
        // table. The bank is updated anew in each round, since nothing is rolled back here.
        form->Metodo_Faturamento = QLatin1String(c.metodo);
        const auto& b = monta(9101);
        EXPECT_EQ(b.Instrucoes, c.linhas);
        EXPECT_EQ(b.EspecieDocumento, c.especie);
        EXPECT_EQ(b.Cedente.CodigoConvenio, c.convenio);
        // The form stores eight lines of at most 70 characters. value(i) gives an empty text
        // beyond the end of the list, so unused places must be empty, and METODO_B with its eight
        // lines fills every place.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(form->LinhasInstrucao[size_t(i)], c.linhas.value(i).left(70)) << i;
    }
}

// Follows one placeholder from the account's text into the stored lines. The flag chooses between
// a full sentence and the bare number of days.
TEST_F(SlipAssembly, ObservationPlaceholdersAndStoredLines)
{
    // The statement ends right after the equals sign and is completed in the loop with the flag
    // and the WHERE clause.
    const std::string obs = "UPDATE KALVO_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = 'Pague em dia. <dias protesto>.', GERAR_OBS_PADRAO_VARIAVEIS = ";
    struct Caso { int flag; QString segunda; };
    for (const Caso& c : {Caso{1, u8("Sujeito a Protesto após 5 dias do Vencimento.")}, Caso{0, QStringLiteral("5.")}}) {
        sql(obs + std::to_string(c.flag) + " WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
        const auto& b = monta(9101);
        EXPECT_EQ(b.GeraObsevacaoPadraoVariaveis, c.flag);
        // The observation is split into sentences, one for each stored line, and keeps the full
        // stops. "Pague em dia. <dias protesto>." therefore fills two places and leaves six empty.
        EXPECT_EQ(form->LinhasInstrucao[0], "Pague em dia.");
        EXPECT_EQ(form->LinhasInstrucao[1], c.segunda);
        for (int i = 2; i < 8; ++i) EXPECT_EQ(form->LinhasInstrucao[size_t(i)], QString()) << i;
        // Records that the text itself already mentions the protest days.
        EXPECT_EQ(form->ObservacaoDiasProtesto, 1);
        // In the printed instructions a blank line goes before the observation. The stored lines
        // start with the text itself, so the two lists are not aligned.
        EXPECT_EQ(b.Instrucoes.first(), "  ");
    }
}

// Uses the demo account's own observation, which mentions nearly everything a text can refer to,
// and compares the complete result under both flag values.
TEST_F(SlipAssembly, EveryPlaceholderOfTheDemoObservation)
{
    const plat::DateTime h = hoje();
    for (int flag : {1, 0}) {
        sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET GERAR_OBS_PADRAO_VARIAVEIS = " + std::to_string(flag) + " WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
        monta(9101);
        // The flag changes just two places, the abatement and the protest days. Under flag 1 the
        // abatement sentence brings its own leading blank, so two blanks follow "9001/45.". The
        // figures agree with the selection: 2% of 1530.40 is 30,61, and 0.51 a day is 0,03%.
        const QString esperado =
            u8("Título referente à nota 88001, pedido 77001, cliente 9001/45. ")
            + (flag == 1 ? u8(" Conceder Abatimento de R$30,60 sobre o Valor do Título") : QStringLiteral("30,60"))
            + u8(". Multa de R$ 30,61 (30,61, 2,00% / 2,00%). Mora diária de R$ 0,51 (0,03%). Desconto de R$ 30,61 (2,00%) até ")
            + h.addDays(20).format("dd/mm/yyyy") + QStringLiteral(". ")
            + (flag == 1 ? u8("Sujeito a Protesto após 5 dias do Vencimento") : QStringLiteral("5"))
            + QStringLiteral(". Protesto em ") + h.addDays(32).format("dd/mm/yyyy") + QStringLiteral(".");
        EXPECT_EQ(form->ObservacaoTitulo, esperado) << flag;
        // This mark tells the assembly that the abatement was written into the text, and it is
        // what keeps the abatement off the slip below.
        EXPECT_EQ(form->ObservacaoValorAbatimento, 1);
        // the abatement is in the text, so not on the slip again
        EXPECT_EQ(form->gbBoleto.DescontoAbatimento, plat::Currency());
        // The first stored line ends with the first sentence, without the blanks that follow it in
        // the text.
        EXPECT_EQ(form->LinhasInstrucao[0], u8("Título referente à nota 88001, pedido 77001, cliente 9001/45."));
    }
}

// With option 2 the amount already contains fine, interest and deductions. Printing them again as
// conditions would apply them twice, so they must be zero and two closing lines say that the value
// is updated.
TEST_F(SlipAssembly, UpdatedValueOptionSetsNoDiscountAndClosesTheInstructions)
{
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    const auto& b = monta(9101, 2);
    EXPECT_EQ(b.ValorDesconto, plat::Currency());
    EXPECT_EQ(b.ValorAbatimento, plat::Currency());
    EXPECT_EQ(b.ValorMoraJuros, plat::Currency());
    // Zero days is the state of a date that was not set.
    EXPECT_EQ(b.DataDesconto.days(), 0);
    // Stops here if there are fewer than two lines, because the index size() - 2 below would then
    // be out of range.
    ASSERT_GE(b.Instrucoes.size(), 2);
    EXPECT_EQ(b.Instrucoes.last(), u8("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."));
    EXPECT_EQ(b.Instrucoes[b.Instrucoes.size() - 2], u8("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO."));
    // without observation the stored lines are the instruction lines
    EXPECT_EQ(form->LinhasInstrucao[0], b.Instrucoes[0].left(70));
    // The stored copy is cut at 70 characters. The line about the due date is longer than that, so
    // the comparison has to cut it as well.
    EXPECT_EQ(form->LinhasInstrucao[1], b.Instrucoes[1].left(70));
    EXPECT_EQ(form->LinhasInstrucao[2], QString());
    // with value option 0 the discount is there
    const auto& c = monta(9101, 0);
    // The discount is money rounded to two places: 2% of 1530.40 is 30.608, which becomes 30.61.
    EXPECT_EQ(c.ValorDesconto, plat::Currency::fromDouble(30.61));
    EXPECT_EQ(c.ValorMoraJuros, plat::Currency::fromDouble(0.51));
}

// Two titles go through the same slip object in one run. What the first one sets and the second
// one lacks has to be cleared in between, or it would be printed on another customer's slip.
TEST_F(SlipAssembly, NothingCarriesOverToTheNextTitle)
{
    // the first title: guarantor, recipient address, document kind and the protest mark set
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET IMPRIME_SACADOR_AVALISTA = 1, SACADOR_AVALISTA = 'Fomento Garantidor S.A.', "
        "CPF_CNPJ_AVALISTA = '12.345.678/0001-95', IMPRIME_ENDERECO_CEDENTE = 1, ENDERECO = 'Rua A', NUMERO = '1' "
        "WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    sql("UPDATE KALVO_FIN.CARTEIRA SET ESPECIE_BOLETO = 'DMI' WHERE CODIGO_CARTEIRA = '09'");
    sql("UPDATE KALVO_FIN.BANCO SET OBSERVACAO_BOLETO = NULL WHERE CODIGO_BANCO = 21");
    seleciona({9101, 9104});
    // Opened once, from the first row, and not again for the second title, as in a run over
    // several titles.
    abreParametros();
    for (double titulo : {9101.0, 9104.0}) {
        ASSERT_TRUE(vaiPara(titulo));
        form->preparaTituloAtual();
        form->NumeroBoletoTitulo = QStringLiteral("7");
        form->montarBoleto();
        // Proves that the first title really filled these fields. Without this the empty values
        // checked after the loop could just mean that they had never been set.
        if (titulo == 9101) {
            EXPECT_EQ(form->gbBoleto.SacadoAvalista.Nome, "Fomento Garantidor S.A.");
            EXPECT_EQ(form->gbBoleto.SacadoAvalista.NumeroCPFCGC, "12345678000195");
            EXPECT_FALSE(form->gbBoleto.Cedente.EnderecoCedente.isEmpty());
            EXPECT_EQ(form->gbBoleto.EspecieDocumento, gbCobranca::TEspecieDocumento::edDuplicataMercantialIndicacao);
            EXPECT_EQ(form->ObservacaoDiasProtesto, 1);
        }
    }
    const auto& b = form->gbBoleto;
    EXPECT_EQ(b.SacadoAvalista.Nome, QString());
    EXPECT_EQ(b.SacadoAvalista.NumeroCPFCGC, QString());
    EXPECT_EQ(b.Cedente.EnderecoCedente, QString());
    EXPECT_EQ(b.EspecieDocumento, gbCobranca::TEspecieDocumento::edDuplicataMercantil);
    EXPECT_EQ(form->ObservacaoDiasProtesto, 0);
    EXPECT_EQ(form->ObservacaoValorAbatimento, 0);
    // Confirms that the slip now belongs to the second title, so the empty fields above are its
    // own result.
    EXPECT_EQ(b.Cedente.ContaBancaria.Banco.Codigo(), "021");
    // the second title has no observation: its stored lines are its own instruction lines
    EXPECT_EQ(form->LinhasInstrucao[0], QString());
}

// gravarBoletoGerado writes to two tables: the slip row with the file, and the typeable line on
// the title. The test checks that both arrive together and that a failure leaves neither.
TEST_F(SlipAssembly, StoredSlipAndTypeableLineGoTogether)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Boleto_9101.pdf"));
    {
        // The inner block closes the file at its end, so its content is on disk before it is read
        // back for storing.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 boleto");
    }
    // The remaining six places are null texts and must be stored as null, which is checked on line
    // three.
    const std::array<QString, 8> linhas{QStringLiteral("L1"), QStringLiteral("L2")};
    const QString linha = QStringLiteral("23791.23405 90000.001231 45001.234504 5 10160000123450");
    EXPECT_FALSE(form->existeBoletoGerado(9101));
    EXPECT_TRUE(form->gravarBoletoGerado(arquivo, QStringLiteral("A"), 9101, 1530.40, QStringLiteral("reemissão"), linha, linhas,
                                         {QStringLiteral("linha um"), QStringLiteral("linha dois")}));
    EXPECT_TRUE(form->existeBoletoGerado(9101));
    Query q;
    q.sql.add(QStringLiteral("SELECT NOME_ARQUIVO, BOLETO_IMPRESSO, ORIGEM, VALOR_BOLETO, LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, "
                             "LINHA_INSTRUCAO_3, MENSAGEM_COMPLETA, JUSTIFICATIVA, USUARIO_CRIACAO, DATA_CRIACAO "
                             "FROM KALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 9101"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // Just the file name is stored, without the folder it was read from.
    EXPECT_EQ(q.field(QStringLiteral("NOME_ARQUIVO")).asString(), "Boleto_9101.pdf");
    EXPECT_EQ(q.field(QStringLiteral("BOLETO_IMPRESSO")).asBytes(), QByteArray("%PDF-1.4 boleto"));
    EXPECT_EQ(q.field(QStringLiteral("ORIGEM")).asString(), "A");
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("VALOR_BOLETO")).asFloat(), 1530.40);
    EXPECT_EQ(q.field(QStringLiteral("LINHA_INSTRUCAO_2")).asString(), "L2");
    EXPECT_TRUE(q.field(QStringLiteral("LINHA_INSTRUCAO_3")).isNull());
    // The message lines are joined with carriage return and line feed into one text.
    EXPECT_EQ(q.field(QStringLiteral("MENSAGEM_COMPLETA")).asString(), "linha um\r\nlinha dois");
    EXPECT_EQ(q.field(QStringLiteral("JUSTIFICATIVA")).asString(), u8("reemissão"));
    EXPECT_FALSE(q.field(QStringLiteral("USUARIO_CRIACAO")).isNull());
    EXPECT_FALSE(q.field(QStringLiteral("DATA_CRIACAO")).isNull());
    EXPECT_EQ(host->scalar("SELECT LINHA_DIGITAVEL_BOLETO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9101").asText(),
              linha.toStdString());

    // an update that fails (a line longer than the column) leaves neither the row nor the line
    EXPECT_ANY_THROW(form->gravarBoletoGerado(arquivo, QStringLiteral("A"), 9102, 820, QString(), QString(61, u'9'), linhas, {}));
    EXPECT_FALSE(form->existeBoletoGerado(9102));
    EXPECT_TRUE(host->scalar("SELECT LINHA_DIGITAVEL_BOLETO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9102").isNull());
    // The failed call must end its own transaction. One left open would take in the work of
    // whoever uses the connection next.
    EXPECT_FALSE(plat::db::Database::find(QStringLiteral("Data_Base"))->inTransaction());
    // a missing file stores nothing
    EXPECT_ANY_THROW(form->gravarBoletoGerado(dir.filePath(QStringLiteral("nao_existe.pdf")), QStringLiteral("M"), 9102, 820, QString(),
                                              linha, linhas, {}));
    EXPECT_FALSE(form->existeBoletoGerado(9102));
}

// Runs the whole chain for six demo titles: select, prepare, draw a number, assemble, render,
// store. It covers how the steps fit together, not the details of the slip.
TEST_F(SlipAssembly, DemoTitlesRenderTheirPdfAndAreStored)
{
    seleciona({9101, 9102, 9103, 9104, 9105, 9106});
    abreParametros();
    Query& q = *form->Q_Impressao_Boleto_Laser;
    for (double titulo : {9101.0, 9102.0, 9103.0, 9104.0, 9105.0, 9106.0}) {
        SCOPED_TRACE(titulo);
        ASSERT_TRUE(vaiPara(titulo));
        form->preparaTituloAtual();
        // Real numbers are drawn here, unlike in monta, and the number must be set before
        // montarBoleto because the slip takes it from this field.
        form->NumeroBoletoTitulo = form->gerarNossoNumero();
        form->montarBoleto();
        QStringList mensagem;
        const QString arquivo = form->gbBoleto.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), mensagem);
        ASSERT_TRUE(QFile::exists(arquivo));
        const QString linha = form->gbBoleto.CodigoBarra().LinhaDigitavel();
        // Without blanks and points a typeable line has 47 digits, in groups of 10, 11, 11, 1 and
        // 14.
        EXPECT_EQ(QString(linha).remove(u' ').remove(u'.').size(), 47);
        form->gravarBoletoGerado(arquivo, QStringLiteral("A"), titulo, q.field(QStringLiteral("VALOR")).asFloat(), QString(), linha,
                                 form->LinhasInstrucao, mensagem);
        EXPECT_TRUE(form->existeBoletoGerado(titulo));
        // The PDF may go now, because its content has been stored in the database.
        QFile::remove(arquivo);
    }
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER WHERE LINHA_DIGITAVEL_BOLETO IS NOT NULL "
                           "AND SEQUENCIAL_TITULO_RECEBER BETWEEN 9101 AND 9106").asInteger(), 6);
}

// gerarNossoNumero runs in a transaction of its own: it is committed on success and rolled back
// when the routine fails, and in both cases nothing stays open.
TEST_F(SlipAssembly, SlipNumberIsDrawnAndCommittedOrRolledBack)
{
    seleciona({9101, 9103});
    ASSERT_TRUE(vaiPara(9101));
    EXPECT_EQ(form->gerarNossoNumero(), "5121");   // the bank numbers its slips
    ASSERT_TRUE(vaiPara(9103));
    EXPECT_EQ(form->gerarNossoNumero(), "996");    // the account numbers its slips
    // One request for each title, in the order in which they were made. The fixture emptied this
    // list at the start.
    EXPECT_EQ(erpdb::bank_slips::chamadasGeraNossoNumero(), (std::vector<double>{9101, 9103}));
    // The account's counter holds the number just handed out, not the next free one.
    EXPECT_EQ(host->scalar("SELECT NUMERO_BOLETO FROM KALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 9003").asInteger(), 996);
    plat::db::Database* db = plat::db::Database::find(QStringLiteral("Data_Base"));
    EXPECT_FALSE(db->inTransaction());

    erpdb::bank_slips::falhaGeraNossoNumero(true);
    EXPECT_ANY_THROW(form->gerarNossoNumero());
    EXPECT_FALSE(db->inTransaction());
    // The title keeps 996 from the successful call, so the failed attempt neither cleared nor
    // replaced it.
    EXPECT_EQ(host->scalar("SELECT NUMERO_TITULO_BANCO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9103").asText(), "996");
}

// Needs no form, because the function works on text alone. Punctuation is dropped and the digits
// are filled with zeros from the left: the 11 digits of 123.456.789-09 get three zeros. A text
// without digits, such as "sem documento", gives zeros only.
TEST(SlipGuarantorDocument, FormatsDigitsToFourteenPlaces)
{
    struct Caso { const char* entrada; const char* saida; };
    for (const Caso& c : {Caso{"12.345.678/0001-95", "12345678000195"}, Caso{"123.456.789-09", "00012345678909"},
                          Caso{"", "000000000000000"}, Caso{"sem documento", "000000000000000"}})
        EXPECT_EQ(U_EdocImpressaoBoleto::FormataDocumentoAvalista(QString::fromUtf8(c.entrada)), c.saida) << c.entrada;
}

// ---- Range ----

using SlipRange = SlipTest;

// Decides between no message, "running out" and "used up" from the last number handed out and the
// end of the range. The message names the account when numbers are counted by account, and leaves
// it out when they are counted by bank.
TEST_F(SlipRange, WarnsWhenTheRangeIsUsedUpOrEnding)
{
    // fim -1 stands for a null range end, and an empty primeira means that no dialog may be
    // expected.
    struct Caso { const char* nome; int ultimo, fim; int qtd, flag; const char* tipo; QString primeira; };
    const QString conta = u8("da conta corrente 00000448-6(COBRANÇA CAIXA) ");
    // The next number is ultimo + 1. After 999 it is 1000, still within the range, so that is
    // "ending" and needs the flag. After 1000 it is 1001, past the end, so "used up" appears even
    // with flag 0. At 990 ten numbers are left, which reaches the limit of 10; at 980 there are
    // twenty, which does not.
    const Caso casos[] = {
        {"999/1000, one number left: ending, not used up", 999, 1000, 10, 1, "C", u8("A faixa de nosso-número atual ") + conta + u8("está acabando!!")},
        {"999/1000 without early warning", 999, 1000, 10, 0, "C", QString()},
        {"1000/1000", 1000, 1000, 10, 0, "C", QStringLiteral("A faixa de nosso-número ") + conta + QStringLiteral("acabou!")},
        {"990/1000 flag 1", 990, 1000, 10, 1, "C", u8("A faixa de nosso-número atual ") + conta + u8("está acabando!!")},
        {"990/1000 flag 0", 990, 1000, 10, 0, "C", QString()},
        {"980/1000", 980, 1000, 10, 1, "C", QString()},
        {"no range end", 5000, -1, 10, 1, "C", QString()},
        {"per bank", 1001, 1000, 10, 1, "B", QStringLiteral("A faixa de nosso-número acabou!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string fim = c.fim < 0 ? "NULL" : std::to_string(c.fim);
        // The last number is written to the account here and to the bank below, so a case finds
        // the same counter whichever of the two its numbering type uses.
        sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET NUMERO_BOLETO = " + std::to_string(c.ultimo) + ", NOSSO_NUMERO_FIM = " + fim
            + ", QUANTIDADE_RESTA_MSG = " + std::to_string(c.qtd) + ", FLAG_MENSAGEM = " + std::to_string(c.flag)
            + " WHERE SEQUENCIAL_CONTA_CORRENTE = 9003");
        sql(std::string("UPDATE KALVO_FIN.BANCO SET TIPO_NUMERACAO_BOLETO = '") + c.tipo + "', NUMERO_BOLETO = " + std::to_string(c.ultimo)
            + " WHERE CODIGO_BANCO = 104");
        QString mostrada;
        // Hides the outer text of the same name within the loop and holds the account number that
        // the dialog was given.
        Variant conta;
        if (!c.primeira.isEmpty())
            modal->then([&](plat::ui::Form& f) {
                auto& m = dynamic_cast<U_MensagemNossoNumero::TF_MensagemNossoNumero&>(f);
                // Text and account are copied out while the dialog is open, because it is gone by
                // the time the function under test returns.
                mostrada = m.lblMensagem->text();
                conta = m.SeqNumeroConta;
                EXPECT_EQ(f.caption(), u8("Limite da Faixa de Nosso Número atingido ..."));
                // Closes the dialog. verificarFaixaNossoNumero is waiting for that and would not
                // return otherwise.
                m.B_Sair->click();
            }, QStringLiteral("F_MensagemNossoNumero"));
        U_EdocImpressaoBoleto::verificarFaixaNossoNumero(Variant(104), Variant(9003));
        if (c.primeira.isEmpty()) continue;
        // The message is one text with carriage returns between its lines, six in total with the
        // blank one before the last.
        const QStringList linhas = mostrada.split(u'\r');
        ASSERT_EQ(linhas.size(), 6);
        EXPECT_EQ(linhas[0], c.primeira);
        EXPECT_EQ(linhas[1], u8("Nosso-Número: "));
        // "Atual" shows the number that would be handed out next, one above the stored counter.
        EXPECT_EQ(linhas[2], QStringLiteral(" Atual  -> ") + QString::number(c.ultimo + 1));
        EXPECT_EQ(linhas[3], QStringLiteral(" Limite -> ") + QString::number(c.fim));
        EXPECT_EQ(linhas[4], QString());
        EXPECT_EQ(linhas[5], u8("Entre em contato com o Banco CAIXA ECONÔMICA FEDERAL, para obter uma nova faixa."));
        EXPECT_EQ(conta.toInt(), 9003);
        // Closing the dialog must also clear the global pointer, so that nothing refers to a
        // deleted form.
        EXPECT_EQ(U_MensagemNossoNumero::F_MensagemNossoNumero, nullptr);
    }
    // an unknown account is no failure
    U_EdocImpressaoBoleto::verificarFaixaNossoNumero(Variant(104), Variant(424242));
}

// ---- Alternative renderer ----

class Gravador : public bank_slips::AlternativeSlipRenderer {
public:
    // Keeps a reference to the caller's list, since the renderer itself is handed over to the
    // registry and the test could not reach it afterwards. The list must outlive the renderer.
    explicit Gravador(std::vector<bank_slips::BoletoAlternativo>& recebidos) : recebidos_(recebidos) {}
    int MascaraNossoNumero() const override { return 10; }
    // Stores a copy, so the record can still be examined after the printing call has ended.
    void ImprimeBoletosSemPreview(const bank_slips::BoletoAlternativo& b) override { recebidos_.push_back(b); }

private:
    std::vector<bank_slips::BoletoAlternativo>& recebidos_;
};

// Replaces the registered renderer with the recording one for the length of a test, so that what
// the form would print ends up in recebidos.
class SlipRenderer : public SlipTest {
protected:
    // The list is a member and therefore already exists when this body hands a reference to it to
    // the new renderer. The renderer that was registered before is kept for the destructor.
    SlipRenderer() { anterior = bank_slips::registerAlternativeSlipRenderer(std::make_unique<Gravador>(recebidos)); }
    // Puts the earlier renderer back before the members are destroyed, so the recorder does not
    // stay registered with a reference to a list that no longer exists.
    ~SlipRenderer() override { bank_slips::registerAlternativeSlipRenderer(std::move(anterior)); }
    // Same steps as monta up to the prepared title, but without a slip number and without
    // montarBoleto. The tests set the number and then call imprimirCobreBemX themselves.
    void prepara(double titulo)
    {
        seleciona({titulo});
        ASSERT_TRUE(vaiPara(titulo));
        abreParametros();
        form->preparaTituloAtual();
    }
    std::vector<bank_slips::BoletoAlternativo> recebidos;
    std::unique_ptr<bank_slips::AlternativeSlipRenderer> anterior;
};

// Checks the full record handed to the renderer: account and mail data at the top, and one
// collection document with payer, number, amounts and instructions.
TEST_F(SlipRenderer, RecordingRendererGetsTheAccountAndTheDocument)
{
    // User and image address are taken from the environment. Server and port are not set here and
    // show their defaults, localhost and 25.
    kalvotest::EnvVar usuario("KALVO_BOLETO_ALT_SMTP_USUARIO", "boletos");
    kalvotest::EnvVar imagens("KALVO_BOLETO_ALT_URL_IMAGENS", "http://127.0.0.1:8089/");
    sql("UPDATE KALVO_FIN.BANCO SET HTML_BOLETO_COBREBEMX = '<html>recibo</html>' WHERE CODIGO_BANCO = 237");
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET UTILIZA_OBSERVACAO_BOLETO = 1, OBSERVACAO_BOLETO = 'Pedido <numero pedido>, abatimento <valor abatimento>.' "
        "WHERE SEQUENCIAL_CONTA_CORRENTE = 9007");
    sql("INSERT INTO KALVO_FIN.INSTRUCAO_TITULO (ID_INSTRUCAO_TITULO, SEQUENCIAL_TITULO_RECEBER, ID_INSTRUCAO_COBRANCA, COMPLEMENTO) "
        "VALUES (9107, 9107, 9001, '30.60')");
    // Called after the inserts and updates, because the selection and the parameter queries read
    // the changed rows when they are opened.
    prepara(9107);
    form->NumeroBoletoTitulo = QStringLiteral("5121");
    form->imprimirCobreBemX();
    // Stops when nothing was recorded, since the record is accessed by index right after this.
    ASSERT_EQ(recebidos.size(), 1u);
    const auto& b = recebidos[0];
    EXPECT_EQ(b.CodigoAgencia, "1234-5");
    EXPECT_EQ(b.NumeroContaCorrente, "0098765-1");
    EXPECT_EQ(b.CodigoCedente, "0012345-6");
    EXPECT_EQ(b.InicioNossoNumero + b.FimNossoNumero + b.ProximoNossoNumero, "142");
    EXPECT_EQ(b.SmtpServidor, "localhost");
    EXPECT_EQ(b.SmtpPorta, 25);
    EXPECT_EQ(b.SmtpUsuario, "boletos");
    // The folder for the bar code images is appended to the configured address.
    EXPECT_EQ(b.URLImagensCodigoBarras, "http://127.0.0.1:8089/imagenscbe/");
    EXPECT_EQ(b.EmailAssunto, u8("Boleto de Cobrança"));
    EXPECT_EQ(b.EmailFromEndereco, "financeiro@rioclarete.com.br");
    EXPECT_EQ(b.LayoutBoleto, "PadraoReciboPersonalizado");
    EXPECT_EQ(b.HTMLReciboPersonalizado, "<html>recibo</html>");
    EXPECT_EQ(b.CaminhoImagensCodigoBarras, "C:\\Boletos\\Imagens\\");
    EXPECT_EQ(b.ArquivoLogotipo, "C:\\Boletos\\Imagens\\BannerCBX.gif");
    EXPECT_EQ(b.MargemSuperior, 3);
    ASSERT_EQ(b.DocumentosCobranca.size(), 1);
    const auto& d = b.DocumentosCobranca[0];
    EXPECT_EQ(d.NumeroDocumento, "88001");
    // A 14-digit document goes into the company field and the person field stays empty. The next
    // test shows the reverse for an 11-digit one.
    EXPECT_EQ(d.CNPJSacado, "21345678000190");
    EXPECT_EQ(d.CPFSacado, QString());
    EXPECT_EQ(d.CepSacado, "01310100");
    EXPECT_EQ(d.NossoNumero, "5121");
    EXPECT_TRUE(d.CalculaDacNossoNumero);
    EXPECT_FALSE(d.Imprime || d.EnviaEmail || d.GravaRemessa);
    EXPECT_EQ(d.PercentualJurosDiaAtraso, 0);
    EXPECT_EQ(d.valorMultaAtraso, 2);   // fine method B: the value
    ASSERT_EQ(d.EnderecosEmailSacado.size(), 1);
    EXPECT_EQ(d.EnderecosEmailSacado[0].Nome, d.NomeSacado);
    EXPECT_EQ(d.InstrucoesCaixa, "Pedido 77001, abatimento 30,60.");
    // the abatement went into the instructions before the discount was read
    EXPECT_EQ(d.ValorDesconto, 30.6);
}

TEST_F(SlipRenderer, PersonPayerAsCpfStandardLayoutAndTheCurrentTitlesBank)
{
    // an earlier title of the run had a correspondent bank: the current title's own bank counts
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 9002 WHERE SEQUENCIAL_TITULO_RECEBER = 9106");
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 9006");
    form->gbBoleto.Cedente.ContaBancaria.BancoCorrespondente = QStringLiteral("237");
    prepara(9106);
    // Set a second time after the title was prepared, so that the leftover of an earlier title is
    // surely present when the slip is printed.
    form->gbBoleto.Cedente.ContaBancaria.BancoCorrespondente = QStringLiteral("237");
    form->NumeroBoletoTitulo = QStringLiteral("00000000001234");
    form->imprimirCobreBemX();
    ASSERT_EQ(recebidos.size(), 1u);
    const auto& d = recebidos[0].DocumentosCobranca[0];
    EXPECT_EQ(recebidos[0].LayoutBoleto, "CarnetReciboTopo");
    EXPECT_EQ(d.CPFSacado, "12345678909");
    EXPECT_EQ(d.CNPJSacado, QString());
    // This number has 14 characters, more than the recorder's mask of 10, and arrives with the
    // digit calculation off. The four-character 5121 in the test above arrived with it on.
    EXPECT_FALSE(d.CalculaDacNossoNumero);
    EXPECT_EQ(d.InstrucoesCaixa, u8("Não receber após 30 dias do vencimento."));
}

// Both refusals follow one pattern: an error message is shown, then SilentAbort ends the operation
// before the renderer is called.
TEST_F(SlipRenderer, SlipNumberZeroAndMissingImageFolderAreRefused)
{
    prepara(9107);
    form->NumeroBoletoTitulo = QStringLiteral("0");
    // The expected message has to be announced before the call that shows it.
    dialogs->expect(MsgType::Error, u8("Nosso Número em branco ou Inválido (0)"));
    EXPECT_THROW(form->imprimirCobreBemX(), plat::SilentAbort);
    sql("UPDATE KALVO_FIN.PARAMETROS SET CAMINHO_IMAGENS_COBREBEMX = NULL");
    // The parameter queries still hold the image folder they read in prepara, so they must be
    // opened again to see that it is now null.
    abreParametros();
    // A valid number, so that the call gets past the first check and reaches the one for the image
    // folder.
    form->NumeroBoletoTitulo = QStringLiteral("7");
    dialogs->expect(MsgType::Error, u8("É necessário informar o caminho das imagens nos Parâmetros Financeiro! "));
    EXPECT_THROW(form->imprimirCobreBemX(), plat::SilentAbort);
    EXPECT_TRUE(recebidos.empty());
}

// Without an installed renderer the user gets a clear message, and the operation ends as it does
// for the other refusals.
TEST_F(SlipRenderer, DefaultRendererSaysThereIsNone)
{
    // Registering null removes the recorder and brings back the default behaviour. The destructor
    // of the fixture still restores the renderer that was there before the test.
    bank_slips::registerAlternativeSlipRenderer(nullptr);
    prepara(9107);
    form->NumeroBoletoTitulo = QStringLiteral("7");
    dialogs->expect(MsgType::Error, u8("O renderizador alternativo de boletos não está disponível nesta instalação."));
    EXPECT_THROW(form->imprimirCobreBemX(), plat::SilentAbort);
}

} // namespace
