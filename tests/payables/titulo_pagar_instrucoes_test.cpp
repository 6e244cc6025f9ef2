// The payment instructions of a payable title on its detail: the rows with the account data that
// stands in for empty ones, the totals, the portfolio value stored when the rows are read, the
// defaults of a new row, each bank's checks before a row is stored and the grid commands.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "tests/support/LibraryTestSupport.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Instrucoes.h"
#include "tests/payables/TituloPagarListaFixture.h"
#include "tests/support/Text.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include <QTableView>
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

namespace {

using plat::Currency;
using plat::db::Query;
using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using namespace U_Titulo_Pagar_Detalhe_Instrucoes;

using kalvotest::dois;
using plat::u;

// ---- pure rules ----

TEST(ArredondaValor, RoundsToTheCentTiesToEven)
{
    // Raw amounts are in ten-thousandths, so a cent is 100 raw units and every expected value ends
    // in 00. The exact halves decide the rule: 12350 is 123.5 cents and goes up to the even 124,
    // while 12250 is 122.5 cents and goes down to the even 122. One unit past the half, 12251,
    // goes up to 123 as usual.
    struct Caso { std::int64_t bruto; std::int64_t esperado; };
    // The negative cases mirror the positive ones, so a tie goes to the even cent on both sides of
    // zero: -12250 gives -12200, not -12300.
    for (const Caso& k : {Caso{12345, 12300}, Caso{12350, 12400}, Caso{12250, 12200}, Caso{12251, 12300}, Caso{12349, 12300},
                          Caso{-12350, -12400}, Caso{-12250, -12200}, Caso{-12351, -12400}, Caso{0, 0}})
        EXPECT_EQ(ArredondaValor(Currency::fromRaw(k.bruto)).raw(), k.esperado) << k.bruto;
}

// Both functions take the document with or without its punctuation, and answer false rather than
// fail on empty, short or non-numeric text.
TEST(Documentos, CpfAndCnpjCheckDigits)
{
    // Worked digits: the weights 10 down to 2 over 123456789 sum to 210, remainder 1 by 11, so the
    // first digit is 0. The weights 11 down to 2 over 1234567890 sum to 255, remainder 2, so the
    // second is 11 - 2 = 9.
    EXPECT_TRUE(CPFValido("123.456.789-09"));
    EXPECT_TRUE(CPFValido("98765432100"));
    EXPECT_FALSE(CPFValido("123.456.789-08"));
    // Eleven equal digits satisfy the check-digit sums (54 and 65 both leave remainder 10, which
    // gives 1), so they are refused by a rule of their own and not by the arithmetic.
    EXPECT_FALSE(CPFValido("111.111.111-11"));
    EXPECT_FALSE(CPFValido("1234567890"));
    EXPECT_FALSE(CPFValido("123.456.789-0X"));
    EXPECT_FALSE(CPFValido(""));
    // Worked digits: the weights 5 to 2 then 9 to 2 over 112223330001 sum to 102, remainder 3,
    // giving 8. The second pass, with that 8 included, sums to 120, remainder 10, giving 1.
    EXPECT_TRUE(CNPJValido("11.222.333/0001-81"));
    EXPECT_TRUE(CNPJValido("11222333000181"));
    EXPECT_FALSE(CNPJValido("11.222.333/0001-80"));
    // All zeros also satisfies the sums, since 0 leaves remainder 0 and gives digit 0, so it needs
    // the same separate refusal as the repeated CPF.
    EXPECT_FALSE(CNPJValido("00.000.000/0000-00"));
    // A valid CPF is still not a CNPJ: the length counts as well as the digits.
    EXPECT_FALSE(CNPJValido("123.456.789-09"));
}

TEST(Documentos, AmountsAgreeByTheirTwoDecimalTexts)
{
    // 1500.004 and 1500.0 both print as 1500.00 and so agree, while 1500.01 prints differently.
    // Comparing the texts keeps fractions below the cent from counting as a difference.
    EXPECT_TRUE(MesmoValor(1500.004, 1500.0));
    EXPECT_FALSE(MesmoValor(1500.01, 1500.0));
}

// ---- the detail on the demo titles ----

class InstrucoesTest : public payablestest::TituloPelaListaTest {
protected:
    // Amounts are compared as text with two decimals and a point, such as "4500.00", so the
    // expectations don't depend on the exact binary value of a double.
    static QString valor(const Query& q, const char* campo) { return dois(q.field(QString::fromLatin1(campo)).asFloat()); }
    static QString texto(const Query& q, const char* campo) { return q.field(QString::fromLatin1(campo)).asString(); }
    QString carteiraGuardada(int chave)
    {
        // Reads the table itself and not the screen's dataset, so a value that was only computed
        // in memory doesn't show here. A null comes back as "null", which keeps a title never
        // valued apart from one valued at 0.00.
        const engine::Value v = host->scalar("SELECT VALOR_CARTEIRA FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave});
        return v.isNull() ? QStringLiteral("null") : dois(v.asReal());
    }
    int linhasGuardadas(int chave)
    {
        // Counts the rows in the table, so rows that are posted but still waiting in the dataset's
        // cache are not included.
        return int(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = :1", {chave}).asInteger());
    }

    // A new row of the paying bank and modality (the defaults of a new row already in it).
    static Query& novaLinha(TF_Titulo_Pagar_Detalhe& d, int banco, const char* modalidade, double valor = 100)
    {
        Query& l = *d.Q_Titulo_Modalidade;
        // The insert comes first because it fills in the defaults, modality and value among them.
        // Values set after it replace those defaults. The row is left in Insert, so the caller has
        // to post it with grava and drop it with descarta.
        l.insert();
        l.field("CODIGO_BANCO_MODALIDADE").setAsInteger(banco);
        l.field("MODALIDADE_PAGAMENTO").setAsString(QString::fromLatin1(modalidade));
        l.field("VALOR").setAsFloat(valor);
        return l;
    }
    // Posts the row: true when stored in the cache, false when a check refused it (the row stays
    // in insert or edit with what was typed).
    static bool grava(Query& l)
    {
        // The handler's answer is checked against the dataset state: an accepted post ends in
        // Browse, a refused one leaves the row open. Tests rely on the second case to correct a
        // field and post the same row again.
        const bool ok = plat::ui::runHandler([&] { l.post(); });
        EXPECT_EQ(ok, l.state() == plat::db::DataSetState::Browse);
        return ok;
    }
    static void descarta(Query& l)
    {
        // Two steps because a row can be in two places: a refused one is still being edited and
        // needs cancel, while an accepted one is already in the cache and goes only with
        // cancelUpdates. Cancel is skipped in Browse, where no row is being edited.
        if (l.state() != plat::db::DataSetState::Browse) l.cancel();
        l.cancelUpdates();
    }

};

// Title 1752 has one row of each kind: a credit already paid, a rejected PIX and a slip still
// open. The later tests on this title take their figures from these same rows.
TEST_F(InstrucoesTest, RowsTakeTheSuppliersAccountAndCarryTheTotals)
{
    abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = *d.Q_Titulo_Modalidade;
        ASSERT_TRUE(l.active());
        ASSERT_EQ(l.recordCount(), 3);
        // The Bradesco credit with its own account.
        l.first();
        // The branch reads "412" here and "0412" on the next row. The first is the row's own
        // account data and the second comes from the supplier's record, so the difference shows
        // which source was used.
        EXPECT_EQ(texto(l, "CODIGO_AGENCIA_FORNECEDOR"), "412");
        EXPECT_EQ(texto(l, "BANCO_MODALIDADE"), "BANCO BRADESCO S.A.");
        EXPECT_EQ(texto(l, "LEIAUTE_PAGFOR"), "CNAB 240");
        EXPECT_EQ(texto(l, "BANCO_CREDITO"), "BANCO BRADESCO S.A.");
        EXPECT_EQ(l.field("VALOR").displayFormat, "##,###,##0.00");
        // The PIX without account: the supplier's account and person type; its own key.
        l.next();
        EXPECT_EQ(texto(l, "CODIGO_BANCO_FORNECEDOR"), "237");
        EXPECT_EQ(texto(l, "CODIGO_AGENCIA_FORNECEDOR"), "0412");
        EXPECT_EQ(texto(l, "DIGITO_AGENCIA_FORNECEDOR"), "1");
        EXPECT_EQ(texto(l, "CONTA_CORRENTE_FORNECEDOR"), "77310");
        EXPECT_EQ(texto(l, "DIGITO_CONTA_FORNECEDOR"), "0");
        EXPECT_EQ(texto(l, "TIPO_PESSOA_FAVORECIDO"), "J");
        // Only the account fields are filled from the supplier. The key type and the key are the
        // row's own.
        EXPECT_EQ(texto(l, "TIPO_CHAVE"), "03");
        EXPECT_EQ(texto(l, "CHAVE_PIX"), "04512778000130");
        // The SICOOB slip: its INSS parameter and the typeable line in blocks.
        l.next();
        EXPECT_EQ(texto(l, "CODIGO_PARAMETRO_PAG_INSS"), "2100");
        EXPECT_EQ(texto(l, "DESCRICAO_PARAMETRO_PAG_INSS"), "Empresas em Geral - CNPJ");
        EXPECT_EQ(texto(l, "LINHA_DIGITAVEL_BLOCO1"), "756912345678");
        EXPECT_EQ(texto(l, "LINHA_DIGITAVEL_BLOCO4"), "345678901234");
        // Per title on every row: 4,500 launched, the rejected PIX, the credit paid.
        EXPECT_EQ(valor(l, "VALOR_TOTAL_LANCADO"), "4500.00");
        // The three rows add up as 2,000 paid, 1,000 rejected and 1,500 for the slip, which makes
        // the 4,500 launched.
        EXPECT_EQ(valor(l, "VALOR_TOTAL_REJEITADO"), "1000.00");
        EXPECT_EQ(valor(l, "VALOR_TOTAL_LIQUIDADO"), "2000.00");
        // The live instructions (launched less rejected) and those already paid.
        Query& t = *d.Instrucoes->Q_Total_Modalidade;
        // The query has to be closed and opened again around the new parameter value, since an
        // open result still shows the rows of the earlier one.
        t.close();
        t.params.byName("SEQUENCIAL_TITULO_PAGAR").setValue(plat::Variant(1752));
        t.open();
        EXPECT_EQ(valor(t, "VALOR_TOTAL"), "3500.00");
        EXPECT_EQ(valor(t, "VALOR_MODALIDADE_BAIXADA"), "2000.00");
        // 5,000 less the live 3,500: 1,500 still in the portfolio, stored at once.
        EXPECT_EQ(valor(*d.MainTable, "VALOR_CARTEIRA"), "1500.00");
        EXPECT_EQ(carteiraGuardada(1752), "1500.00");
        // Storing the portfolio value doesn't end the editing of the title: it is still in Edit
        // afterwards.
        EXPECT_EQ(d.MainTable->state(), plat::db::DataSetState::Edit);
        EXPECT_TRUE(d.SpeedButton1->isEnabled());
        // The payee controls are off while the title has instructions. The delete test below sees
        // the payee edit come on again once the last row is gone.
        EXPECT_FALSE(d.edtFavorecido->isEnabled());
        EXPECT_FALSE(d.btnFavorecido->isEnabled());
        EXPECT_EQ(d.gridModalidade->columnCount(), 9);
        // The label shows the Brazilian format, with a point for thousands and a comma for
        // decimals, unlike the plain text that valor gives for the same amount.
        EXPECT_EQ(d.Instrucoes->DBTextValorCarteira->text(), "1.500,00");
        // The history is given back its full text.
        EXPECT_FALSE(d.Q_Baixa->sql.text().contains("id_titulo_pagar_modalidade is null"));
    });
}

// Title 1753 is worth 1,000 and its single instruction covers all of it, so the portfolio is at
// zero and Add is disabled. Its row has account data to show only because the supplier's account
// stands in.
TEST_F(InstrucoesTest, FullyInstructedTitleShowsTheEntitysFirstActiveAccount)
{
    abre(1753, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = *d.Q_Titulo_Modalidade;
        ASSERT_EQ(l.recordCount(), 1);
        EXPECT_EQ(texto(l, "CODIGO_BANCO_FORNECEDOR"), "1");
        EXPECT_EQ(texto(l, "CODIGO_AGENCIA_FORNECEDOR"), "3318");
        EXPECT_EQ(texto(l, "DIGITO_AGENCIA_FORNECEDOR"), "2");
        EXPECT_EQ(texto(l, "CONTA_CORRENTE_FORNECEDOR"), "55120");
        EXPECT_EQ(texto(l, "DIGITO_CONTA_FORNECEDOR"), "4");
        EXPECT_EQ(texto(l, "BANCO_CREDITO"), "BANCO DO BRASIL S.A.");
        EXPECT_EQ(texto(l, "TIPO_PESSOA_FAVORECIDO"), "F");
        EXPECT_EQ(valor(*d.MainTable, "VALOR_CARTEIRA"), "0.00");
        EXPECT_EQ(carteiraGuardada(1753), "0.00");
        EXPECT_FALSE(d.SpeedButton1->isEnabled());
        // A second instruction of the covered title starts at nothing, the supplier's savings
        // account type with it.
        Query& n = *d.Q_Titulo_Modalidade;
        // The insert goes straight to the dataset because the Add button is disabled for a covered
        // title. The new row is still allowed, but it starts at 0.00 as nothing is left to
        // instruct.
        n.insert();
        EXPECT_EQ(valor(n, "VALOR"), "0.00");
        EXPECT_EQ(texto(n, "TIPO_CONTA"), "2");
        descarta(n);
    });
}

TEST_F(InstrucoesTest, RowsOfATitleWhoseSupplierIsGoneAreNotShown)
{
    // The supplier code is changed before the detail opens, because the rows are read and the
    // portfolio value is computed during the opening.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET CODIGO_FORNECEDOR = 9999 WHERE SEQUENCIAL_TITULO_PAGAR = 1753");
    // The portfolio value is not stored: the title's own save refuses it, and the screen opens.
    dialogs->expect(MsgType::Error, "Fornecedor inexistente ou inativo!");
    abre(1753, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_TRUE(d.Q_Titulo_Modalidade->isEmpty());
        // With no rows visible the whole 1,000 counts as portfolio on the screen, while the table
        // keeps its earlier 0.00 because the save was refused. This is a case where the two values
        // differ on purpose.
        EXPECT_EQ(valor(*d.MainTable, "VALOR_CARTEIRA"), "1000.00");
        EXPECT_EQ(carteiraGuardada(1753), "0.00");
    });
}

// One title, an optional change to the data before it is opened, and the portfolio value expected
// afterwards.
struct CasoCarteira {
    // Used as the test's name suffix, so it must be unique in the suite and hold only letters,
    // digits and underscores.
    const char* nome;
    int titulo;
    const char* preparo;     // SQL run first (may be empty)
    const char* carteira;    // expected in the title and stored
    bool adiciona;           // Add enabled
};
class CarteiraTest : public InstrucoesTest, public ::testing::WithParamInterface<CasoCarteira> {};

TEST_P(CarteiraTest, PortfolioValueIsRecomputedAndStoredWhenTheRowsAreRead)
{
    const CasoCarteira& k = GetParam();
    // The change has to be made before the detail opens, since reading the rows is what triggers
    // the computation.
    if (*k.preparo) host->execute(k.preparo);
    abre(k.titulo, [&](TF_Titulo_Pagar_Detalhe& d) {
        // The value is checked twice, in the open title and in the table, because either could be
        // right without the other.
        EXPECT_EQ(valor(*d.MainTable, "VALOR_CARTEIRA"), k.carteira);
        EXPECT_EQ(carteiraGuardada(k.titulo), k.carteira);
        EXPECT_EQ(d.SpeedButton1->isEnabled(), k.adiciona);
    });
}

// The portfolio is the title's value less the live instructions and less payments made outside
// them, never below zero. For title 1751 that is 3,000 - 1,200 = 1,800, and 3,000 - 3,200 gives
// 0.00. For title 1753, 1,000 - 1,200 also gives 0.00. The settled title is left out of the
// computation, and its Add is off even with 123.45 remaining.
INSTANTIATE_TEST_SUITE_P(
    Casos, CarteiraTest,
    ::testing::Values(
        CasoCarteira{"NoRowsTheWholeValue", 1751, "", "3000.00", true},
        // A payment outside the instructions is taken off.
        CasoCarteira{"NoRowsLessThePaymentsOutsideTheInstructions", 1751,
                     "INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, DATA, VALOR, "
                     "VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO1, ACRESCIMO2, DESCONTO1, DESCONTO2, MOEDA_PAGAMENTO, VALOR_COTACAO, CODIGO_INDICE) "
                     "VALUES (1761, 1751, 1, TRUNC(SYSDATE) - 1, 1200, 1200, 1200, 0, 0, 0, 0, 1, 1, 1)",
                     "1800.00", true},
        CasoCarteira{"PaymentsAboveTheValueLeaveNothing", 1751,
                     "INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, DATA, VALOR, "
                     "VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO1, ACRESCIMO2, DESCONTO1, DESCONTO2, MOEDA_PAGAMENTO, VALOR_COTACAO, CODIGO_INDICE) "
                     "VALUES (1761, 1751, 1, TRUNC(SYSDATE) - 1, 3200, 3200, 3200, 0, 0, 0, 0, 1, 1, 1)",
                     "0.00", false},
        // The rows launched beyond the value: nothing left, and Add is off.
        CasoCarteira{"RowsBeyondTheValueLeaveNothing", 1753,
                     "UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET VALOR = 1200 WHERE ID_TITULO_PAGAR_MODALIDADE = 1754", "0.00", false},
        // A settled title keeps what it had.
        CasoCarteira{"SettledTitleKeepsItsValue", 1754, "", "123.45", false}),
    [](const ::testing::TestParamInfo<CasoCarteira>& i) { return std::string(i.param.nome); });

TEST_F(InstrucoesTest, PortfolioIsNotStoredWhileTheSessionHoldsAnOpenTransaction)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(carteiraGuardada(1751), "3000.00");
        // The payment is added after the detail has opened, so the stored 3,000 is out of date
        // until the rows are read again.
        host->execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, CODIGO_TIPO_BAIXA, DATA, VALOR, "
                      "VALOR_BRUTO, VALOR_LIQUIDO, ACRESCIMO1, ACRESCIMO2, DESCONTO1, DESCONTO2, MOEDA_PAGAMENTO, VALOR_COTACAO, CODIGO_INDICE) "
                      "VALUES (1761, 1751, 1, TRUNC(SYSDATE) - 1, 1000, 1000, 1000, 0, 0, 0, 0, 1, 1, 1)");
        // The transaction must be started on the same database object the rows use, as that is the
        // session whose state matters here.
        plat::db::Database& db = *d.Q_Titulo_Modalidade->database();
        db.startTransaction();
        // Closing and opening the rows sets off the computation again, this time inside the
        // transaction: 3,000 - 1,000 = 2,000 in the title on the screen.
        d.Q_Titulo_Modalidade->close();
        d.Q_Titulo_Modalidade->open();
        EXPECT_EQ(valor(*d.MainTable, "VALOR_CARTEIRA"), "2000.00");
        // Reading the rows must neither commit nor roll back a transaction that someone else
        // began.
        EXPECT_TRUE(db.inTransaction());
        db.rollback();
        // After the rollback the table still has the 3,000 of the first opening. A computation
        // that had committed its result would show 2000.00 here.
        EXPECT_EQ(carteiraGuardada(1751), "3000.00");
    });
}

TEST_F(InstrucoesTest, NewRowTakesTheUncoveredUpdatedValueAndTheDefaults)
{
    abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = *d.Q_Titulo_Modalidade;
        l.insert();
        // The key is already assigned at the insert, before any post, and lies above the keys of
        // the demo rows.
        EXPECT_GE(l.field("ID_TITULO_PAGAR_MODALIDADE").asFloat(), 5000);
        EXPECT_EQ(l.field("SEQUENCIAL_TITULO_PAGAR").asInteger(), 1752);
        // The description follows from the default modality without the user choosing anything.
        EXPECT_EQ(texto(l, "MODALIDADE_PAGAMENTO"), "01");
        EXPECT_EQ(texto(l, "DESCRICAO_MODALIDADE"), u("Crédito Conta Corrente"));
        EXPECT_EQ(valor(l, "VALOR_RECEITA_BRUTA_ACUMULADA"), "0.00");
        EXPECT_EQ(valor(l, "PAGAMENTO_FGTS"), "0.00");
        EXPECT_EQ(valor(l, "VALOR_OUTRAS_ENTIDADES"), "0.00");
        EXPECT_EQ(l.field("CODIGO_INDICE").asInteger(), 1);
        // Updated value 3,000 less the live instructions not yet paid (3,500 - 2,000).
        EXPECT_EQ(valor(*d.MainTable, "VALOR_ATUALIZADO"), "3000.00");
        // 3,000 - (3,500 - 2,000) = 1,500. The portfolio of this title is also 1,500, but by
        // another route: 5,000 less the live 3,500. The paid 2,000 is left out of the subtraction
        // because the updated value is already without it.
        EXPECT_EQ(valor(l, "VALOR"), "1500.00");
        EXPECT_EQ(texto(l, "TIPO_CONTA"), "1");
        descarta(l);
    });
}

TEST_F(InstrucoesTest, ValueLimitRefusesOneCentAboveTheNetValue)
{
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Checked first because the limit tested below is this net value: if the demo data
        // changed, 3,000.01 would no longer be one cent above it.
        ASSERT_EQ(valor(*d.MainTable, "VALOR_LIQUIDO"), "3000.00");
        Query& l = novaLinha(d, 1, "11", 3000.01);
        dialogs->expect(MsgType::Warning, u("O valor a pagar não pode ser maior que o valor do título!"));
        EXPECT_FALSE(grava(l));
        // A refusal keeps the typed amount in the row. The same row is then corrected and posted,
        // without a new insert.
        EXPECT_EQ(valor(l, "VALOR"), "3000.01");
        l.field("VALOR").setAsFloat(3000);
        EXPECT_TRUE(grava(l));
        descarta(l);
    });
    abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Modifying the SICOOB slip: the live 1,500 counts its old value out and the new one in.
        Query& l = *d.Q_Titulo_Modalidade;
        ASSERT_TRUE(l.locate("ID_TITULO_PAGAR_MODALIDADE", plat::Variant(1753)));
        l.edit();
        // The unpaid live instructions are 3,500 - 2,000 = 1,500, and all of that is this slip.
        // Taking the old value out and the new one in gives 1,500 - 1,500 + 5,000.01, one cent
        // above the limit, while 5,000 just fits.
        l.field("VALOR").setAsFloat(5000.01);
        dialogs->expect(MsgType::Warning, u("O valor a pagar não pode ser maior que o valor do título!"));
        EXPECT_FALSE(grava(l));
        l.field("VALOR").setAsFloat(5000);
        EXPECT_TRUE(grava(l));
        descarta(l);
    });
}

// The post of one row on title 1301 (value 4,200, open 2,650, updated with its charges).
struct CasoRegra {
    // A case fills a new row, says which message should refuse it, or none, and may look at the
    // row afterwards.
    const char* nome;
    // Receives the title as well, so that a case can take amounts from it instead of repeating
    // figures that depend on the charges of the day.
    std::function<void(Query& linha, Query& titulo)> preenche;
    // Matters only when there is a message, since no dialog is expected for an accepted row.
    MsgType tipo;
    const char* mensagem;   // empty: accepted
    // Empty by default, so cases that only care about acceptance can leave it out.
    std::function<void(Query& linha)> confere = {};
};
class RegrasTest : public InstrucoesTest, public ::testing::WithParamInterface<CasoRegra> {};

TEST_P(RegrasTest, RowIsCheckedBeforeItIsStored)
{
    const CasoRegra& k = GetParam();
    abre(1301, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = *d.Q_Titulo_Modalidade;
        l.insert();
        // 100 is well inside the title's value, so the value limit doesn't refuse the row before
        // the rule under test is reached.
        l.field("VALOR").setAsFloat(100);
        // Runs after the insert so that the case's values replace the defaults of a new row.
        k.preenche(l, *d.MainTable);
        // The dialog has to be announced before the post, which is where the checks show it.
        if (*k.mensagem) dialogs->expect(k.tipo, u(k.mensagem));
        EXPECT_EQ(grava(l), !*k.mensagem);
        // Has to look at the row before descarta throws it away. Changes the checks made to the
        // fields are still visible here, after the post.
        if (k.confere) k.confere(l);
        descarta(l);
    });
}

// Nearly every rule is chosen by this pair, the paying bank and the modality, so most cases begin
// with it.
void banco(Query& l, int b, const char* modalidade)
{
    l.field("CODIGO_BANCO_MODALIDADE").setAsInteger(b);
    l.field("MODALIDADE_PAGAMENTO").setAsString(QString::fromLatin1(modalidade));
}
void campo(Query& l, const char* nome, const QString& v) { l.field(QString::fromLatin1(nome)).setAsString(v); }

// The amount read from a slip may match the title's open value, its full value or its updated
// value. 1,234.56 matches none of the three and is refused, unless the supplier's bank is 33. An
// amount of zero means the slip states none, so there is nothing to compare.
INSTANTIATE_TEST_SUITE_P(
    Boleto, RegrasTest,
    ::testing::Values(
        CasoRegra{"SlipOfTheOpenValuePasses", [](Query& l, Query& t) {
                      banco(l, 1, "11");
                      l.field("VALOR_DOCUMENTO").setAsFloat(t.field("VALOR_ABERTO").asFloat());
                  }, MsgType::Warning, ""},
        CasoRegra{"SlipOfTheValuePasses", [](Query& l, Query& t) {
                      banco(l, 1, "11");
                      l.field("VALOR_DOCUMENTO").setAsFloat(t.field("VALOR").asFloat());
                  }, MsgType::Warning, ""},
        CasoRegra{"SlipOfTheUpdatedValuePasses", [](Query& l, Query& t) {
                      banco(l, 1, "11");
                      l.field("VALOR_DOCUMENTO").setAsFloat(t.field("VALOR_ATUALIZADO").asFloat());
                  }, MsgType::Warning, ""},
        CasoRegra{"SlipOfAnotherAmountIsRefused", [](Query& l, Query&) {
                      banco(l, 1, "11");
                      l.field("VALOR_DOCUMENTO").setAsFloat(1234.56);
                  }, MsgType::Warning, "Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!"},
        CasoRegra{"SlipWithoutAmountPasses", [](Query& l, Query&) {
                      banco(l, 1, "11");
                      l.field("VALOR_DOCUMENTO").setAsFloat(0);
                  }, MsgType::Warning, ""},
        CasoRegra{"SlipOfASantanderSupplierPassesAlways", [](Query& l, Query&) {
                      banco(l, 1, "11");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(33);
                      l.field("VALOR_DOCUMENTO").setAsFloat(1234.56);
                  }, MsgType::Warning, ""},
        CasoRegra{"NoPayingBankIsRefused", [](Query& l, Query&) { l.field("MODALIDADE_PAGAMENTO").setAsString("01"); },
                  MsgType::Error, "É necessário informar o Banco! "},
        CasoRegra{"SantanderTransferLosesItsBarCode", [](Query& l, Query&) {
                      // For bank 33 a bar code belongs only to the slip modality. On a transfer
                      // the post clears it without a message and accepts the row. The next case,
                      // modality 11, keeps the same code.
                      banco(l, 33, "02");
                      campo(l, "CODIGO_BARRA_BOLETO", "23791883200001500001234567890123456789012345");
                  }, MsgType::Warning, "", [](Query& l) { EXPECT_TRUE(l.field("CODIGO_BARRA_BOLETO").isNull()); }},
        CasoRegra{"SantanderSlipKeepsItsBarCode", [](Query& l, Query&) {
                      banco(l, 33, "11");
                      campo(l, "CODIGO_BARRA_BOLETO", "23791883200001500001234567890123456789012345");
                  }, MsgType::Warning, "", [](Query& l) { EXPECT_FALSE(l.field("CODIGO_BARRA_BOLETO").isNull()); }},
        CasoRegra{"SicoobTransferLosesTheInssData", [](Query& l, Query&) {
                      // With modality 01 the tax reference and the INSS parameter, both its id and
                      // its code, are cleared at the post. With modality 16 they stay. The row
                      // also receives its paying bank in CODIGO_BANCO.
                      banco(l, 756, "01");
                      campo(l, "NUMERO_REFERENCIA_TRIBUTO", "2024-11");
                      l.field("ID_PARAMETRO_PAGAMENTO_INSS").setAsInteger(1751);
                      campo(l, "CODIGO_PARAMETRO_PAG_INSS", "2100");
                  }, MsgType::Warning, "", [](Query& l) {
                      EXPECT_TRUE(l.field("NUMERO_REFERENCIA_TRIBUTO").isNull());
                      EXPECT_TRUE(l.field("ID_PARAMETRO_PAGAMENTO_INSS").isNull());
                      EXPECT_TRUE(l.field("CODIGO_PARAMETRO_PAG_INSS").isNull());
                      EXPECT_EQ(l.field("CODIGO_BANCO").asInteger(), 756);
                  }},
        CasoRegra{"SicoobTaxKeepsTheInssData", [](Query& l, Query&) {
                      banco(l, 756, "16");
                      campo(l, "NUMERO_REFERENCIA_TRIBUTO", "2024-11");
                      l.field("ID_PARAMETRO_PAGAMENTO_INSS").setAsInteger(1751);
                  }, MsgType::Warning, "", [](Query& l) {
                      EXPECT_EQ(l.field("NUMERO_REFERENCIA_TRIBUTO").asString(), "2024-11");
                      EXPECT_EQ(l.field("ID_PARAMETRO_PAGAMENTO_INSS").asInteger(), 1751);
                  }},
        CasoRegra{"SicoobSlipNeedsItsBarCode", [](Query& l, Query&) { banco(l, 756, "11"); },
                  MsgType::Error, "Atenção! É obrigatório o preenchimento do código de barras. Por favor verique."},
        CasoRegra{"BradescoCnab240SlipNeedsItsDueDate", [](Query& l, Query&) {
                      // The bar code is given and the due date left empty, so the refusal is about
                      // the date. The next case fills the due date in, and the refusal moves on to
                      // the payment date.
                      banco(l, 237, "11");
                      campo(l, "CODIGO_BARRA_BOLETO", "23791883200001500001234567890123456789012345");
                  }, MsgType::Error, "Atenção! É obrigatório o preenchimento da data vencimento Por favor verique."},
        CasoRegra{"BradescoCnab240SlipNeedsItsPaymentDate", [](Query& l, Query&) {
                      banco(l, 237, "11");
                      campo(l, "CODIGO_BARRA_BOLETO", "23791883200001500001234567890123456789012345");
                      l.field("DATA_VENCIMENTO_BOLETO").setAsFloat(46000);
                  }, MsgType::Error, "Atenção! É obrigatório o preenchimento da data pagamento Por favor verique."},
        CasoRegra{"BradescoAccountGetsItsCheckDigits", [](Query& l, Query&) {
                      // The sums below pad each number to seven digits and weigh it from the right
                      // with 2, 3, 4 and so on, and the digit is 11 less the remainder by 11. For
                      // the branch that is 10, which doesn't fit one digit and becomes 0. For the
                      // account it is 11 - 4 = 7.
                      banco(l, 237, "31");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                      campo(l, "CODIGO_AGENCIA_FORNECEDOR", "412");
                      campo(l, "CONTA_CORRENTE_FORNECEDOR", "77310");
                  }, MsgType::Warning, "", [](Query& l) {
                      // 0000412: 4x4 + 1x3 + 2x2 = 23, remainder 1 -> 0.
                      EXPECT_EQ(l.field("DIGITO_AGENCIA_FORNECEDOR").asString(), "0");
                      // 0077310: 7x6 + 7x5 + 3x4 + 1x3 = 92, remainder 4 -> 7.
                      EXPECT_EQ(l.field("DIGITO_CONTA_FORNECEDOR").asString(), "7");
                  }},
        CasoRegra{"BradescoAccountWithMarksIsRefused", [](Query& l, Query&) {
                      banco(l, 237, "31");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                      campo(l, "CODIGO_AGENCIA_FORNECEDOR", "412");
                      // The hyphen is not stripped to make the number usable: the row is refused
                      // and the message quotes the account exactly as it was typed.
                      campo(l, "CONTA_CORRENTE_FORNECEDOR", "7731-0");
                  }, MsgType::Warning,
                  "Atenção! A Conta Corrente informada(7731-0) possui caracteres especiais. Verifique o cadastro de Entidades!"}),
    [](const ::testing::TestParamInfo<CasoRegra>& i) { return std::string(i.param.nome); });

// These rules compare the paying bank with the supplier's bank. For bank 399, modality 03 needs
// two different banks and modality 01 needs the same one, while modality 02 of bank 409 needs the
// supplier to be at 409 too. Each refusal is paired with the neighbouring case that passes.
INSTANTIATE_TEST_SUITE_P(
    MesmoBanco, RegrasTest,
    ::testing::Values(
        CasoRegra{"HsbcTedToHsbcIsRefused", [](Query& l, Query&) {
                      banco(l, 399, "03");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(399);
                  }, MsgType::Warning, "Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes"},
        CasoRegra{"HsbcTedToAnotherBankPasses", [](Query& l, Query&) {
                      banco(l, 399, "03");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                  }, MsgType::Warning, ""},
        CasoRegra{"HsbcCreditToAnotherBankIsRefused", [](Query& l, Query&) {
                      banco(l, 399, "01");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                  }, MsgType::Warning, "Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco"},
        CasoRegra{"HsbcCreditToHsbcPasses", [](Query& l, Query&) {
                      banco(l, 399, "01");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(399);
                  }, MsgType::Warning, ""},
        CasoRegra{"UnibancoTransferOutsideUnibancoIsRefused", [](Query& l, Query&) {
                      banco(l, 409, "02");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                  }, MsgType::Warning, "Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!."},
        CasoRegra{"UnibancoTransferInsideUnibancoPasses", [](Query& l, Query&) {
                      banco(l, 409, "02");
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(409);
                  }, MsgType::Warning, ""}),
    [](const ::testing::TestParamInfo<CasoRegra>& i) { return std::string(i.param.nome); });

// An empty argument leaves its field untouched instead of storing an empty text, so any default of
// the new row stays. The service type is kept in FINALIDADE_DOC, the same field that holds the
// purpose of a transfer.
void pix(Query& l, int b, const char* modalidade, const char* tipo, const char* chave, const char* servico)
{
    banco(l, b, modalidade);
    if (*tipo) campo(l, "TIPO_CHAVE", QString::fromLatin1(tipo));
    if (*chave) campo(l, "CHAVE_PIX", QString::fromLatin1(chave));
    if (*servico) campo(l, "FINALIDADE_DOC", QString::fromLatin1(servico));
}

// Modality 45 pays to a key and modality 47 by QR code, and each has its own required fields. Bank
// 237 asks for the account type as well, bank 341 doesn't, and the message names the fields
// accordingly.
INSTANTIATE_TEST_SUITE_P(
    Pix, RegrasTest,
    ::testing::Values(
        CasoRegra{"BradescoEmailKeyWithoutAtIsRefused", [](Query& l, Query&) { pix(l, 237, "45", "02", "financeiro.cerrado", "01"); },
                  MsgType::Error, "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar."},
        CasoRegra{"BradescoDocumentKeyOfTwelveDigitsIsRefused", [](Query& l, Query&) { pix(l, 237, "45", "03", "045127780001", "01"); },
                  MsgType::Error, "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar."},
        CasoRegra{"KeyTypeWithoutKeyIsRefused", [](Query& l, Query&) { pix(l, 341, "45", "04", "", "01"); },
                  MsgType::Warning, "O tipo de chave está marcado, necessário informar a chave pix."},
        CasoRegra{"BradescoPixStoresTheSavingsAccountAsTwoDigits", [](Query& l, Query&) {
                      pix(l, 237, "45", "03", "04512778000130", "01");
                      // Typed as one digit and stored as two: for this bank the post rewrites "2"
                      // as "02".
                      campo(l, "TIPO_CONTA", "2");
                  }, MsgType::Warning, "", [](Query& l) { EXPECT_EQ(l.field("TIPO_CONTA").asString(), "02"); }},
        CasoRegra{"BradescoPixNeedsTheAccountType", [](Query& l, Query&) {
                      pix(l, 237, "45", "01", "67998124410", "01");
                      // The field has to be cleared explicitly, because a new row already gets an
                      // account type as a default and would pass without this line.
                      l.field("TIPO_CONTA").clear();
                  }, MsgType::Warning,
                  "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 45.\r\nFavor Verificar!"},
        CasoRegra{"ItauPixNeedsNoAccountType", [](Query& l, Query&) {
                      pix(l, 341, "45", "01", "67998124410", "01");
                      l.field("TIPO_CONTA").clear();
                  }, MsgType::Warning, ""},
        CasoRegra{"ItauPixNeedsTheServiceType", [](Query& l, Query&) { pix(l, 341, "45", "01", "67998124410", ""); },
                  MsgType::Warning, "Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade 45.\r\nFavor Verificar!"},
        CasoRegra{"BradescoQrCodeNeedsItsCode", [](Query& l, Query&) { pix(l, 237, "47", "", "", "01"); },
                  MsgType::Warning, "Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"},
        CasoRegra{"ItauQrCodeNeedsTheServiceType", [](Query& l, Query&) {
                      pix(l, 341, "47", "", "", "");
                      campo(l, "PIX_QRCODE", "00020126580014br.gov.bcb.pix");
                  }, MsgType::Warning, "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor Verificar!"},
        CasoRegra{"ItauQrCodePasses", [](Query& l, Query&) {
                      // The key type and the key are left empty on purpose: with modality 47 the
                      // code alone identifies the destination.
                      pix(l, 341, "47", "", "", "01");
                      campo(l, "PIX_QRCODE", "00020126580014br.gov.bcb.pix");
                  }, MsgType::Warning, ""}),
    [](const ::testing::TestParamInfo<CasoRegra>& i) { return std::string(i.param.nome); });

// The person type decides which document is checked, F for the CPF and J for the CNPJ. The name is
// decoded as UTF-8 because it has accents, which Latin-1 decoding would garble.
void favorecido(Query& l, int b, const char* modalidade, const char* tipo, const char* nome, const char* documento)
{
    banco(l, b, modalidade);
    campo(l, "TIPO_PESSOA_FAVORECIDO", QString::fromLatin1(tipo));
    campo(l, "RAZAO_SOCIAL_FAVORECIDO", QString::fromUtf8(nome));
    campo(l, "CNPJ_CPF_FAVORECIDO", QString::fromLatin1(documento));
}

// A payee's name with an empty document counts as an invalid document, not as one still to be
// filled in. Whether the check runs depends on the bank and the modality: the empty CPF refused
// for bank 1 with modality 01 passes with modality 11.
INSTANTIATE_TEST_SUITE_P(
    Favorecido, RegrasTest,
    ::testing::Values(
        CasoRegra{"NameWithoutDocumentIsRefused", [](Query& l, Query&) { favorecido(l, 1, "01", "F", "JOSÉ MORAES", ""); },
                  MsgType::Error, "CPF do Favorecido inválido !"},
        CasoRegra{"ValidCpfPasses", [](Query& l, Query&) { favorecido(l, 1, "01", "F", "JOSÉ MORAES", "123.456.789-09"); },
                  MsgType::Error, ""},
        CasoRegra{"WrongCnpjIsRefused", [](Query& l, Query&) { favorecido(l, 756, "01", "J", "SALINAS", "11.222.333/0001-80"); },
                  MsgType::Error, "CNPJ do Favorecido inválido !"},
        CasoRegra{"ValidCnpjPasses", [](Query& l, Query&) { favorecido(l, 341, "01", "J", "SALINAS", "11.222.333/0001-81"); },
                  MsgType::Error, ""},
        CasoRegra{"BradescoChecksThePayee", [](Query& l, Query&) {
                      favorecido(l, 237, "01", "J", "SALINAS", "11.222.333/0001-80");
                  }, MsgType::Error, "CNPJ do Favorecido inválido !"},
        // Modalities of a bank whose payee is not checked, and a bank with no check.
        CasoRegra{"BancoDoBrasilSlipIsNotChecked", [](Query& l, Query&) { favorecido(l, 1, "11", "F", "JOSÉ MORAES", ""); },
                  MsgType::Error, ""},
        CasoRegra{"HsbcPurpose22IsNotChecked", [](Query& l, Query&) {
                      favorecido(l, 399, "03", "F", "JOSÉ MORAES", "");
                      // A different supplier bank is needed here, because modality 03 of bank 399
                      // is refused between accounts of the same bank and the purpose exemption
                      // would not be what is tested.
                      l.field("CODIGO_BANCO_FORNECEDOR").setAsInteger(237);
                      campo(l, "FINALIDADE_DOC", "22");
                  }, MsgType::Error, ""},
        CasoRegra{"SantanderIsNotChecked", [](Query& l, Query&) { favorecido(l, 33, "01", "F", "JOSÉ MORAES", ""); },
                  MsgType::Error, ""},
        CasoRegra{"SantanderIsNotCheckedEither", [](Query& l, Query&) { favorecido(l, 33, "03", "J", "SALINAS", "1"); },
                  MsgType::Error, ""}),
    [](const ::testing::TestParamInfo<CasoRegra>& i) { return std::string(i.param.nome); });

TEST_F(InstrucoesTest, PayeeDocumentIsNotCheckedWithTheSettingOff)
{
    // The setting is changed before the detail opens, so it is in force whether it is read at the
    // opening or at the post.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET VALIDAR_CNPJ_CPF = 0");
    abre(1751, [&](TF_Titulo_Pagar_Detalhe& d) {
        Query& l = novaLinha(d, 1, "01");
        // The same row that NameWithoutDocumentIsRefused sees refused, so the setting is the only
        // thing that can explain its acceptance.
        favorecido(l, 1, "01", "F", "JOSÉ MORAES", "");
        EXPECT_TRUE(grava(l));
        descarta(l);
    });
}

TEST_F(InstrucoesTest, AddAndModifyOpenTheEditorAndLeavingItWritesNothing)
{
    abre(1752, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Counted before any command, to be compared at the end after three openings of the
        // editor.
        const int linhas = linhasGuardadas(1752);
        d.PageControl1->setActivePage(d.TabSheet4);
        // Each command shows the editor on a row; leaving it without saving keeps the rows.
        auto sai = [&](const char* estado) {
            // The reaction has to be registered before the click, because the editor is modal and
            // the click doesn't return until it closes. The state name is captured by copy since
            // this function has already returned by the time the reaction runs; a reference to its
            // parameter would dangle.
            modal->then(
                [&, estado](plat::ui::Form& f) {
                    Query& l = *d.Q_Titulo_Modalidade;
                    EXPECT_EQ(l.state() == plat::db::DataSetState::Insert ? "insert" : "edit", std::string(estado));
                    // The row is cancelled before the exit button is clicked, so the editor closes
                    // with nothing being edited and no row to store.
                    l.cancel();
                    // The button is looked up by its object name and then cast without a check, so
                    // the widget of that name must really be a ToolButton.
                    if (auto* b = f.findChild<QWidget*>(QStringLiteral("B_Sair"))) static_cast<plat::ui::ToolButton*>(b)->click();
                },
                QString::fromLatin1(NomeEditor));
        };
        sai("insert");
        d.SpeedButton1->click();
        sai("edit");
        d.Instrucoes->Modifica3->click();
        // Ins inside the grid is the grid's Add, not the screen's New.
        d.activateWindow();
        sai("insert");
        plat::ui::pressKey(d.gridModalidade->view(), Qt::Key_Insert);
        // The screen's New would have moved the main table to another title, so the unchanged key
        // shows that the grid handled Ins.
        EXPECT_EQ(d.MainTable->field("SEQUENCIAL_TITULO_PAGAR").asInteger(), 1752);
        EXPECT_EQ(linhasGuardadas(1752), linhas);
        // The table alone would not show a row left in the cache, so the pending updates are
        // checked too.
        EXPECT_FALSE(d.Q_Titulo_Modalidade->updatesPending());
        EXPECT_EQ(d.Q_Titulo_Modalidade->state(), plat::db::DataSetState::Browse);
    });
}

TEST_F(InstrucoesTest, DeleteRemovesTheRowAndTheTitleGetsItsValueBack)
{
    abre(1753, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Starting point: the only instruction covers the whole 1,000.
        EXPECT_EQ(carteiraGuardada(1753), "0.00");
        // Ctrl+Del inside the grid asks first.
        d.activateWindow();
        // Answering No must leave the row in the table. The button further down asks the same
        // question, this time answered Yes.
        dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::No);
        plat::ui::pressKey(d.gridModalidade->view(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(linhasGuardadas(1753), 1);
        dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
        d.SpeedButton3->click();
        // The deletion reaches the table as soon as it is confirmed, without waiting for the title
        // to be saved.
        EXPECT_EQ(linhasGuardadas(1753), 0);
        EXPECT_TRUE(d.Q_Titulo_Modalidade->isEmpty());
        // The totals query is refreshed by the deletion as well. Left as it was, it would still
        // count the removed 1,000 as instructed.
        EXPECT_EQ(valor(*d.Instrucoes->Q_Total_Modalidade, "VALOR_TOTAL"), "0.00");
        // The rows are read again: the whole value is back in the portfolio, Add and the payee on.
        EXPECT_EQ(carteiraGuardada(1753), "1000.00");
        EXPECT_TRUE(d.SpeedButton1->isEnabled());
        EXPECT_TRUE(d.edtFavorecido->isEnabled());
    });
}

} // namespace
