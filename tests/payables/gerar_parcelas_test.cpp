// Installment generation: the numbering and due-date tables, and the dialog driven from the
// detail's button on the demo database (rows written, invoice remainder, duplicate refusal,
// distribution copied and checked, a count that creates nothing).
#include <gtest/gtest.h>

#include "TituloPagarDetalheFixture.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"
#include "platform/ui/Controls.h"

namespace {

using plat::DateTime;
using plat::ui::MsgType;
using plat::ui::Result;
using namespace U_GerarParcelasContasPagar;
using payablestest::TituloPagarDetalheTest;

// Checks how further installments of a payable title get their number, due date and value, first
// on plain functions fed from tables of cases, then through the dialog on the demo database. Each
// dialog test prepares a source title with SQL, registers the message boxes it expects, drives the
// dialog and reads the created rows back. The order matters: messages and dialog actions have to
// be registered before the click that brings them up, because the dialog runs and closes inside
// that click.
struct Numeracao {
    const char* origem;
    int parcela;
    const char* esperado;
};

class NumeroDaParcela : public ::testing::TestWithParam<Numeracao> {};

// The text goes through UTF-8 both ways, so a table row may hold accented letters.
TEST_P(NumeroDaParcela, ContinuesTheSourceNumber)
{
    const Numeracao c = GetParam();
    EXPECT_EQ(NumeroParcela(QString::fromUtf8(c.origem), c.parcela), QString::fromUtf8(c.esperado));
}

// In "123-1/3" the prefix is 123, the installment 1 and the suffix 3; adding the count 1 gives
// "123-2/3". The result is written with "-" before the installment and "/" before the suffix,
// whichever separators the source had: "123/1" becomes "123-2" and "12- 7 -X" becomes "12-8/X". An
// empty installment, as in "123-", counts as 1 and yields 2, while a non-numeric one, as in
// "NF-A/B", yields 1 for the first new title.
INSTANTIATE_TEST_SUITE_P(Numeros, NumeroDaParcela,
                         ::testing::Values(Numeracao{"123-1/3", 1, "123-2/3"}, Numeracao{"123-1/3", 2, "123-3/3"},
                                           Numeracao{"NF 55-2/4", 1, "NF 55-3/4"}, Numeracao{"NF 55-2/4", 2, "NF 55-4/4"},
                                           Numeracao{"123/1", 1, "123-2"}, Numeracao{"123-", 1, "123-2"},
                                           // Without "-" the number is installment 1 of itself.
                                           Numeracao{"55", 1, "55-2"}, Numeracao{"55", 2, "55-3"},
                                           // An installment that is not a whole number starts at 1.
                                           Numeracao{"NF-A/B", 1, "NF-1/B"}, Numeracao{"NF-A/B", 2, "NF-2/B"},
                                           Numeracao{"12- 7 -X", 1, "12-8/X"}));

// The last installment's value: the remainder to the cent, half away from zero, when positive;
// sums that a binary double carries a hair off (0.1 + 0.2, 1000 - 3 x 333.33) come out exact.
struct Restos {
    // Value of the source title, which is also the result when nothing is left of the invoice.
    const char* parcela;
    // What is left of the invoice total, possibly with more than two decimals or negative.
    const char* restante;
    const char* esperado;
};

class UltimaParcela : public ::testing::TestWithParam<Restos> {};

// Both sides are compared as raw values with no tolerance, so a difference smaller than a cent
// also fails.
TEST_P(UltimaParcela, TakesTheRemainderToTheCent)
{
    const Restos c = GetParam();
    // The table uses the decimal comma, so the values are parsed as text and do not pass through a
    // double.
    const auto moeda = [](const char* t) { return plat::Currency::parse(QString::fromLatin1(t)); };
    EXPECT_EQ(ValorUltimaParcela(moeda(c.parcela), moeda(c.restante)).raw(), moeda(c.esperado).raw())
        << c.parcela << " " << c.restante;
}

// Rounding comes before the test for a positive remainder: 0,005 becomes 0,01 and is used, whereas
// 0,0049 becomes 0,00 and the source's 100 stays. The remainder may also exceed the source value,
// as 2999,9999 does when it replaces 1500 with 3000.
INSTANTIATE_TEST_SUITE_P(
    Restos, UltimaParcela,
    ::testing::Values(Restos{"333,33", "333,34", "333,34"}, Restos{"333,33", "333,335", "333,34"},
                      Restos{"333,33", "333,3349", "333,33"}, Restos{"100", "0,005", "0,01"},
                      Restos{"100", "0,0049", "100"},   // nothing left to the cent
                      Restos{"100", "0", "100"}, Restos{"100", "-0,01", "100"}, Restos{"100", "-50", "100"},
                      Restos{"1500", "2999,9999", "3000"}, Restos{"0,01", "12345678,905", "12345678,91"}));

TEST(RestoDaNota, ExactOnSumsADoubleCarriesOff)
{
    using plat::Currency;
    // 1000 - 3 x 333.33 read from a double sum, and 0.1 + 0.2.
    EXPECT_EQ(ValorUltimaParcela(Currency::fromDouble(333.33), Currency::fromDouble(1000.0 - (333.33 + 333.33 + 333.33))).raw(),
              Currency::fromDouble(0.01).raw());
    // In binary 0.1 + 0.2 is slightly more than 0.3, and that excess must not reach the result.
    EXPECT_EQ(ValorUltimaParcela(Currency::fromDouble(1), Currency::fromDouble(0.1 + 0.2)).raw(), Currency::fromDouble(0.3).raw());
}

// Either separator may come first: here "/" ends the prefix and "-" ends the installment, the
// reverse of the usual order.
TEST(DivisaoDoNumero, SplitsPrefixInstallmentAndSuffix)
{
    const NumeroDividido d = DivideNumero(QStringLiteral("NF 55/2-4"));
    EXPECT_EQ(d.prefixo, "NF 55");
    EXPECT_EQ(d.parcela, "2");
    EXPECT_EQ(d.sufixo, "4");
    // With no separator at all the whole number is the prefix.
    EXPECT_EQ(DivideNumero(QStringLiteral("77")).prefixo, "77");
}

// One due-date case. The number of days matters to ProjecaoDias and the fixed day to DiaFixo; rows
// of the other schemes leave them at 0.
struct Prazos {
    Prazo prazo;
    const char* primeiro;
    // Counted from 1 for the first title after the source, so 1 is already one step past the first
    // due date.
    int parcela;
    int dias;
    // 0 means that no day was typed, and the day then comes from the first due date.
    int diaFixo;
    const char* esperado;
};

// LibraryTest already brings in the googletest base class, so the parameter comes from
// WithParamInterface; TestWithParam would add that base a second time.
class VencimentoDaParcela : public librarytest::LibraryTest, public ::testing::WithParamInterface<Prazos> {
protected:
    VencimentoDaParcela() { sync(); }
};

TEST_P(VencimentoDaParcela, FollowsItsScheme)
{
    const Prazos c = GetParam();
    EXPECT_EQ(Vencimento(c.prazo, DateTime::fromString(QString::fromLatin1(c.primeiro)), c.parcela, c.dias, c.diaFixo).toString(),
              QString::fromLatin1(c.esperado));
}

// DataFixa returns the given date for installment 4 as for 1. ProjecaoDias counts from the first
// due date: 31/01/2027 plus 2 x 30 days is 01/04/2027. DiaFixo steps by months and clamps each one
// separately, so 31/01 gives 28/02 and then 31/03 again. A first date of 28/02/2027 is a month's
// end and therefore gives 31/03, not 28/03.
INSTANTIATE_TEST_SUITE_P(
    Esquemas, VencimentoDaParcela,
    ::testing::Values(
        Prazos{DataFixa, "15/03/2027", 1, 0, 0, "15/03/2027"}, Prazos{DataFixa, "15/03/2027", 4, 0, 0, "15/03/2027"},
        Prazos{ProjecaoDias, "31/01/2027", 1, 30, 0, "02/03/2027"}, Prazos{ProjecaoDias, "31/01/2027", 2, 30, 0, "01/04/2027"},
        Prazos{ProjecaoDias, "20/12/2027", 1, 15, 0, "04/01/2028"},
        // Months: the same day, or the month's last day when it is shorter or the first due
        // date is the last day of its month.
        Prazos{DiaFixo, "31/01/2027", 1, 0, 0, "28/02/2027"}, Prazos{DiaFixo, "31/01/2027", 2, 0, 0, "31/03/2027"},
        Prazos{DiaFixo, "31/01/2028", 1, 0, 0, "29/02/2028"}, Prazos{DiaFixo, "28/02/2027", 1, 0, 0, "31/03/2027"},
        Prazos{DiaFixo, "15/12/2027", 1, 0, 0, "15/01/2028"},
        // The day typed replaces the day of the first due date, clamped to the month's end.
        Prazos{DiaFixo, "31/01/2027", 1, 0, 31, "28/02/2027"}, Prazos{DiaFixo, "31/01/2027", 3, 0, 31, "30/04/2027"},
        Prazos{DiaFixo, "31/01/2027", 1, 0, 10, "10/02/2027"}, Prazos{DiaFixo, "05/01/2027", 2, 0, 20, "20/03/2027"}));

// The detail opened on a title, its installments button clicked and the dialog driven.
class GerarParcelasTest : public TituloPagarDetalheTest {
protected:
    // Runs the dialog from the detail's button on title `chave`; `acao` fills the dialog and
    // clicks OK; the dialog is then left. Returns the key the detail shows afterwards.
    double gera(int chave, const std::function<void(TF_GerarParcelasContasPagar&)>& acao)
    {
        // Filled inside the callback and returned after the detail has been left.
        double mostrado = 0;
        abre(chave, true, [&](payablestest::TF_Titulo_Pagar_Detalhe& d) {
            // Queued before the click below, since that click does not return until the dialog is
            // closed.
            modal->then([&](plat::ui::Form& f) {
                auto& g = dynamic_cast<TF_GerarParcelasContasPagar&>(f);
                acao(g);
                g.B_Sair->click();
            });
            d.b_parcela->click();
            // Read after the dialog has closed, when the detail has either moved to a new title or
            // stayed on the source.
            mostrado = campo("SEQUENCIAL_TITULO_PAGAR").asFloat();
            // An edit still pending here would get in the way of leaving the detail.
            if (d.MainTable->state() != plat::db::DataSetState::Browse) d.MainTable->cancel();
        });
        return mostrado;
    }
    // Registers the two messages of a successful run in the order they appear. Runs that are
    // refused register their own messages instead.
    void confirmaESucesso()
    {
        dialogs->expect(MsgType::Confirmation, "Confirma a criação das parcelas?", Result::Yes);
        dialogs->expect(MsgType::Information, "Parcelas geradas com sucesso !");
    }
    // Title `chave` of the demo invoice 2, its only title, the invoice totalling `total`.
    void tituloDaNota(int chave, double total)
    {
        // Detaching comes first, or the title created below would lose its invoice too. Other
        // titles left on the invoice would reduce the remainder the tests calculate.
        host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 2");
        host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = :1 WHERE SEQUENCIAL_NOTA_ENTRADA = 2", {total});
        titulo(chave, "M", "N", 2);
    }
    // The radio items stand in the order of the Prazo values, so the scheme serves directly as the
    // item index.
    static void prazo(TF_GerarParcelasContasPagar& g, Prazo p) { g.AdrockRadioGroup1->item(p)->click(); }
    // The condition is pasted into the statement as it stands, so callers pass complete SQL with
    // quoted literals.
    long long conta(const std::string& onde) { return host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR WHERE " + onde).asInteger(); }
    std::string texto(const std::string& sql) { return host->scalar(sql).asText(); }
    // The species of the fixture's titles demands a complete distribution.
    void rateioObrigatorio()
    {
        // With this flag set, a title whose cost rows do not add up to its value is refused, so
        // tests calling this give the source a matching distribution unless the refusal is what
        // they check.
        host->execute("UPDATE KALVO_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 1"
                      " WHERE SEQUENCIAL_ESPECIE_TITULO = (SELECT MIN(SEQUENCIAL_ESPECIE_TITULO) FROM KALVO_FIN.ESPECIE_TITULO)");
    }
    // The argument order differs from the column order: the value comes before the object here but
    // is bound after it. ORIGEM, ID_HISTORICO and OBSERVACAO get fixed marks so that a test can
    // tell which of them reach the copy.
    void custo(int id, int chave, double valor, int objeto)
    {
        host->execute("INSERT INTO KALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO,"
                      " CODIGO_EMPENHO, VALOR, ORIGEM, ID_HISTORICO, OBSERVACAO) VALUES (:1, :2, :3, 301, :4, 'M', 7, 'nao copiada')",
                      {id, chave, objeto, valor});
    }
    // The cost rows of a title in key order, as "objeto:valor" texts.
    std::string custos(double chave)
    {
        // Ordering by the row key also checks that the copies were created in the order of the
        // source rows. The key is cast to an integer because to_string on a double would append
        // decimals.
        return texto("SELECT LISTAGG(CODIGO_OBJETO_CUSTO || ':' || TO_CHAR(VALOR, 'FM9990.00'), ' ') WITHIN GROUP"
                     " (ORDER BY ID_CUSTO_TITULO_PAGAR) FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = " +
                     std::to_string(static_cast<long long>(chave)));
    }
};

// Accepts the dialog as it opens, which covers its initial state and the columns a new title takes
// from its source.
TEST_F(GerarParcelasTest, DefaultsCreateOneTitleThirtyDaysOnCopyingTheSource)
{
    titulo(9101, "D");
    // Gives the copied columns recognizable values. DATA_BAIXA_PAGFOR is filled as well, to show
    // that it stays empty in the new title.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = '123-1/3', MULTA = 2.5, OBSERVACAO = 'obs',"
                  " CODIGO_BANCO_FORNECEDOR = 341, NOSSO_NUMERO = '999', DATA_BAIXA_PAGFOR = SYSDATE WHERE SEQUENCIAL_TITULO_PAGAR = 9101");
    confirmaESucesso();
    const double novo = gera(9101, [&](TF_GerarParcelasContasPagar& g) {
        // These checks run before OK: one installment, projection by days with its day count
        // shown, the date edit hidden and the forecast panel hidden.
        EXPECT_EQ(g.Edit1->text(), "1");
        EXPECT_EQ(g.AdrockRadioGroup1->itemIndex(), ProjecaoDias);
        EXPECT_TRUE(g.Edit2->isVisibleTo(&g));
        EXPECT_FALSE(g.cxDateEdit1->isVisibleTo(&g));
        EXPECT_EQ(g.Label7->text(), "1.500,00");
        EXPECT_FALSE(g.Panel2->isVisibleTo(&g));
        g.B_OK->click();
        // The dialog is still open at this point, so the new key can be read from it directly.
        EXPECT_GT(g.v_new_sequencial, 0);
    });
    // The detail must have moved to the new title; otherwise the queries below would read the
    // source, so the test stops here.
    ASSERT_NE(novo, 9101);
    const std::string k = std::to_string(static_cast<long long>(novo));
    // The installment went from 1 to 2 and the suffix stayed. The creating user is compared with
    // the database user of this connection instead of a fixed name.
    EXPECT_EQ(texto("SELECT NUMERO_TITULO || '|' || TO_CHAR(VALOR, 'FM9990.00') || '|' || ORIGEM || '|' || CODIGO_FORNECEDOR || '|'"
                    " || CODIGO_EMPRESA || '|' || CODIGO_EMPRESA_LOCAL || '|' || TO_CHAR(MULTA, 'FM90.0') || '|' || OBSERVACAO || '|'"
                    " || CODIGO_BANCO_FORNECEDOR || '|' || NOSSO_NUMERO || '|' || NVL(TO_CHAR(DATA_BAIXA_PAGFOR), 'nulo') || '|'"
                    " || USUARIO_CRIACAO FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = " + k),
              "123-2/3|1500.00|D|2001|1|1|2.5|obs|341|999|nulo|" + texto("SELECT USER FROM DUAL"));
    // The due date and the original due date are written alike, and the issue date is today.
    EXPECT_EQ(conta("SEQUENCIAL_TITULO_PAGAR = " + k + " AND DATA_VENCIMENTO = TRUNC(SYSDATE) + 60"
                    " AND DATA_VENCIMENTO_ORIGINAL = TRUNC(SYSDATE) + 60 AND DATA_EMISSAO = TRUNC(SYSDATE)"),
              1);
}

TEST_F(GerarParcelasTest, FixedDateAndFixedDaySchemesOnSeveralTitles)
{
    titulo(9102, "D");
    // DATA_VENCIMENTO is left alone: the schedule and the proposed day 31 both follow
    // DATA_VENCIMENTO_ORIGINAL.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'NF 55-2/5', DATA_VENCIMENTO_ORIGINAL = TO_DATE('31/01/2027', 'DD/MM/YYYY')"
                  " WHERE SEQUENCIAL_TITULO_PAGAR = 9102");
    confirmaESucesso();
    gera(9102, [&](TF_GerarParcelasContasPagar& g) {
        prazo(g, DiaFixo);
        EXPECT_TRUE(g.edtDiaFixo->isVisibleTo(&g));
        EXPECT_EQ(g.edtDiaFixo->value(), 31);
        g.Edit1->setText(QStringLiteral("3"));
        g.B_OK->click();
    });
    // The underscore in LIKE stands for one character, which picks 3/5 to 5/5, and the source is
    // excluded by key. February's clamp to 28 does not carry over: March is back on 31 and April
    // ends on 30.
    EXPECT_EQ(texto("SELECT LISTAGG(NUMERO_TITULO || '=' || TO_CHAR(DATA_VENCIMENTO, 'DD/MM/YYYY'), ' ') WITHIN GROUP (ORDER BY NUMERO_TITULO)"
                    " FROM KALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO LIKE 'NF 55-_/5' AND SEQUENCIAL_TITULO_PAGAR <> 9102"),
              "NF 55-3/5=28/02/2027 NF 55-4/5=31/03/2027 NF 55-5/5=30/04/2027");

    // The title's number is T-9103, so the part after the dash is read as installment 9103 and the
    // two new titles become T-9104 and T-9105.
    titulo(9103, "D");
    confirmaESucesso();
    gera(9103, [&](TF_GerarParcelasContasPagar& g) {
        prazo(g, DataFixa);
        EXPECT_TRUE(g.cxDateEdit1->isVisibleTo(&g));
        g.cxDateEdit1->setText(QStringLiteral("10/10/2027"));
        g.Edit1->setText(QStringLiteral("2"));
        g.B_OK->click();
    });
    EXPECT_EQ(conta("NUMERO_TITULO IN ('T-9104', 'T-9105') AND DATA_VENCIMENTO = TO_DATE('10/10/2027', 'DD/MM/YYYY')"), 2);
}

// The invoice of 1000 already has 333.33 on the source. The first new title repeats 333.33 and the
// last takes 1000 - 666.66 = 333.34.
TEST_F(GerarParcelasTest, LastTitleOfAnInvoiceTakesItsRemainderUnlessForecast)
{
    tituloDaNota(9110, 1000);
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET VALOR = 333.33, NUMERO_TITULO = 'R-1/3' WHERE SEQUENCIAL_TITULO_PAGAR = 9110");
    confirmaESucesso();
    gera(9110, [&](TF_GerarParcelasContasPagar& g) {
        g.Edit1->setText(QStringLiteral("2"));
        g.B_OK->click();
        // After the run the label shows the value of the last title instead of the source's.
        EXPECT_EQ(g.Label7->text(), "333,34");
    });
    EXPECT_EQ(texto("SELECT LISTAGG(NUMERO_TITULO || '=' || TO_CHAR(VALOR, 'FM9990.00') || ORIGEM, ' ') WITHIN GROUP (ORDER BY NUMERO_TITULO)"
                    " FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2"),
              "R-1/3=333.33M R-2/3=333.33M R-3/3=333.34M");

    // Forecasts keep the source's value and take the collecting company and issue date typed.
    host->execute("DELETE KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND SEQUENCIAL_TITULO_PAGAR <> 9110");
    // With the rows of the first run gone, R-2/3 and R-3/3 are free again and the duplicate check
    // lets them through.
    confirmaESucesso();
    gera(9110, [&](TF_GerarParcelasContasPagar& g) {
        // The second item turns the new titles into forecasts, which get ORIGEM P, and reveals the
        // panel with the company and the issue date.
        g.cxRadioGroup1->item(1)->click();
        EXPECT_TRUE(g.Panel2->isVisibleTo(&g));
        EXPECT_EQ(g.EditEmpresaLocal->text(), "1");
        g.cxDateEdit2->setText(QStringLiteral("01/02/2027"));
        g.Edit1->setText(QStringLiteral("2"));
        g.B_OK->click();
    });
    // The last forecast stays at 333.33 where the earlier run gave 333.34, since the remainder is
    // not applied to forecasts.
    EXPECT_EQ(texto("SELECT LISTAGG(NUMERO_TITULO || '=' || TO_CHAR(VALOR, 'FM9990.00') || ORIGEM || TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY'), ' ')"
                    " WITHIN GROUP (ORDER BY NUMERO_TITULO) FROM KALVO_FIN.TITULO_PAGAR"
                    " WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND SEQUENCIAL_TITULO_PAGAR <> 9110"),
              "R-2/3=333.33P01/02/2027 R-3/3=333.33P01/02/2027");
}

// The source alone is worth 1500 on an invoice of 1000, so the remainder is -500 and the new title
// repeats 1500.
TEST_F(GerarParcelasTest, RemainderNotAboveZeroKeepsTheSourceValue)
{
    tituloDaNota(9111, 1000);
    confirmaESucesso();
    gera(9111, [&](TF_GerarParcelasContasPagar& g) { g.B_OK->click(); });
    EXPECT_EQ(conta("SEQUENCIAL_NOTA_ENTRADA = 2 AND VALOR = 1500"), 2);
}

// Three titles from D-1 would be D-2, D-3 and D-4. D-3 already exists, so D-2 stays, the run stops
// and D-4 is not tried.
TEST_F(GerarParcelasTest, RepeatedNumberStopsAtThatTitleKeepingTheEarlierOnes)
{
    titulo(9120, "D");
    titulo(9121, "D");
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'D-1' WHERE SEQUENCIAL_TITULO_PAGAR = 9120");
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO = 'D-3' WHERE SEQUENCIAL_TITULO_PAGAR = 9121");
    dialogs->expect(MsgType::Confirmation, "Confirma a criação das parcelas?", Result::Yes);
    dialogs->expect(MsgType::Warning,
                    "Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!");
    const double mostrado = gera(9120, [&](TF_GerarParcelasContasPagar& g) {
        g.Edit1->setText(QStringLiteral("3"));
        g.B_OK->click();
        // The key stays 0 even though D-2 was created, so the detail remains on the source.
        EXPECT_EQ(g.v_new_sequencial, 0);
    });
    EXPECT_EQ(mostrado, 9120);
    EXPECT_EQ(conta("NUMERO_TITULO = 'D-2'"), 1);
    // The single match is title 9121, prepared above.
    EXPECT_EQ(conta("NUMERO_TITULO IN ('D-3', 'D-4')"), 1);
}

TEST_F(GerarParcelasTest, DistributionIsCopiedAndAdjustedToEachValueNeverNegative)
{
    rateioObrigatorio();
    tituloDaNota(9130, 1550);
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET VALOR = 1000 WHERE SEQUENCIAL_TITULO_PAGAR = 9130");
    custo(9001, 9130, 900, 11);
    custo(9002, 9130, 100, 12);
    // One installment taking the invoice's remaining 550: the excess of 450 is taken from the
    // last row and, below zero, from the one before.
    confirmaESucesso();
    gera(9130, [&](TF_GerarParcelasContasPagar& g) { g.B_OK->click(); });
    // The new title is found by its value, which no other title of this invoice has.
    const double novo = host->scalar("SELECT SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND VALOR = 550").asReal();
    // The 450 in excess turns the last row from 100 to -350; it is set to 0 and the 350 still
    // missing comes off the first row, 900 - 350 = 550.
    EXPECT_EQ(custos(novo), "11:550.00 12:0.00");
    // Origin and history are carried over to the copied rows, the remark is not.
    EXPECT_EQ(texto("SELECT COUNT(*) || '|' || MIN(ORIGEM) || MIN(ID_HISTORICO) || '|' || NVL(MAX(OBSERVACAO), 'sem') FROM KALVO_FIN.CUSTO_TITULO_PAGAR"
                    " WHERE SEQUENCIAL_TITULO_PAGAR = " + std::to_string(static_cast<long long>(novo))),
              "2|M7|sem");
    // The source keeps its rows.
    EXPECT_EQ(custos(9130), "11:900.00 12:100.00");
}

// Without an invoice there is no remainder: both new titles are worth 1500, which the rows of 1000
// and 500 already add up to.
TEST_F(GerarParcelasTest, SeveralInstallmentsCopyTheRowsAsTheyAre)
{
    rateioObrigatorio();
    titulo(9132, "D");
    custo(9031, 9132, 1000, 11);
    custo(9032, 9132, 500, 12);
    confirmaESucesso();
    gera(9132, [&](TF_GerarParcelasContasPagar& g) {
        g.Edit1->setText(QStringLiteral("2"));
        g.B_OK->click();
    });
    for (const char* numero : {"T-9133", "T-9134"})
        EXPECT_EQ(custos(host->scalar("SELECT SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR WHERE NUMERO_TITULO = :1",
                                      {std::string(numero)}).asReal()),
                  "11:1000.00 12:500.00") << numero;
}

// The last title is worth 333.34 but the copied rows add up to 333.33, so the missing cent goes to
// the last row, 33.33 + 0.01 = 33.34.
TEST_F(GerarParcelasTest, ShortfallGoesToTheLastRow)
{
    tituloDaNota(9131, 1000);
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET VALOR = 333.33 WHERE SEQUENCIAL_TITULO_PAGAR = 9131");
    custo(9011, 9131, 300, 11);
    custo(9012, 9131, 33.33, 12);
    confirmaESucesso();
    gera(9131, [&](TF_GerarParcelasContasPagar& g) {
        g.Edit1->setText(QStringLiteral("2"));
        g.B_OK->click();
    });
    const double ultimo = host->scalar("SELECT SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND VALOR = 333.34").asReal();
    EXPECT_EQ(custos(ultimo), "11:300.00 12:33.34");
}

// The rows add up to 1000 against a value of 1500. The refusal comes after the confirmation and
// before a title is written.
TEST_F(GerarParcelasTest, DistributionNotMatchingTheValueCreatesNothing)
{
    rateioObrigatorio();
    titulo(9140, "D");
    custo(9021, 9140, 1000, 11);
    dialogs->expect(MsgType::Confirmation, "Confirma a criação das parcelas?", Result::Yes);
    dialogs->expect(MsgType::Error, "O total do rateio custo ( 1.000,00 ) não confere com o \r\nvalor do título ( 1.500,00 ) !");
    // The helper gera does not fit here, because the detail itself refuses to close while the
    // distribution is wrong.
    abre(9140, true, [&](payablestest::TF_Titulo_Pagar_Detalhe& d) {
        modal->then([&](plat::ui::Form& f) {
            auto& g = dynamic_cast<TF_GerarParcelasContasPagar&>(f);
            g.B_OK->click();
            EXPECT_EQ(g.v_new_sequencial, 0);
            g.B_Sair->click();
        });
        d.b_parcela->click();
        // Leaving the detail checks the distribution once more and keeps it open.
        dialogs->expect(MsgType::Error, "O total do rateio custo ( 1.000,00 ) não confere com o \r\nvalor do título ( 1.500,00 ) !");
        d.B_Sair->click();
        EXPECT_TRUE(d.isVisible());
        // Lifts the demand from every species so that the detail can be left once this callback
        // returns.
        host->execute("UPDATE KALVO_FIN.ESPECIE_TITULO SET OBRIGATORIO_RATEIO_CUSTO_PAGAR = 0");
    });
    EXPECT_EQ(conta("NUMERO_TITULO = 'T-9141'"), 0);
}

// No confirmation is expected: zero is refused on OK, before the question is asked.
TEST_F(GerarParcelasTest, CountThatCreatesNothingIsRefused)
{
    titulo(9150, "D");
    dialogs->expect(MsgType::Error, "A quantidade de parcelas deve ser maior que zero !");
    dialogs->expect(MsgType::Error, "Digite a quantidade de parcelas !");
    gera(9150, [&](TF_GerarParcelasContasPagar& g) {
        g.Edit1->setText(QStringLiteral("0"));
        g.B_OK->click();
        g.Edit1->setText(QString());
        // The exit handler is called directly. Its refusal shows the message and makes runHandler
        // return false.
        EXPECT_FALSE(plat::ui::runHandler([&] { g.Edit1Exit(); }));
    });
    EXPECT_EQ(conta("CODIGO_FORNECEDOR = 2001 AND NUMERO_TITULO = 'T-9151'"), 0);
}

// The company is checked after the confirmation, so both messages are expected, in that order.
TEST_F(GerarParcelasTest, ForecastWithoutCollectingCompanyIsRefused)
{
    titulo(9160, "D");
    dialogs->expect(MsgType::Confirmation, "Confirma a criação das parcelas?", Result::Yes);
    dialogs->expect(MsgType::Error, "É necessário informar a Empresa Local!  ");
    gera(9160, [&](TF_GerarParcelasContasPagar& g) {
        g.cxRadioGroup1->item(1)->click();
        // The dialog proposes a company by itself, so it has to be cleared to reach the refusal.
        g.EditEmpresaLocal->clear();
        g.B_OK->click();
    });
    EXPECT_EQ(conta("NUMERO_TITULO = 'T-9161'"), 0);
}

// Uses abre directly, since the number has to be changed between opening the detail and clicking
// the button.
TEST_F(GerarParcelasTest, ButtonSavesTheEditedTitleBeforeTheDialog)
{
    titulo(9170, "D");
    abre(9170, true, [&](payablestest::TF_Titulo_Pagar_Detalhe& d) {
        campo("NUMERO_TITULO").setAsString("PARCELA-1");
        modal->then([&](plat::ui::Form& f) {
            // Checked while the dialog is open, which shows that the save comes before it and does
            // not depend on installments being generated.
            EXPECT_EQ(guardado("NUMERO_TITULO", 9170).asText(), "PARCELA-1");
            dynamic_cast<TF_GerarParcelasContasPagar&>(f).B_Sair->click();
        });
        d.b_parcela->click();
        // Leaving the dialog without OK keeps the detail on the same title.
        EXPECT_EQ(campo("SEQUENCIAL_TITULO_PAGAR").asFloat(), 9170);
        d.MainTable->cancel();
    });
}

} // namespace
