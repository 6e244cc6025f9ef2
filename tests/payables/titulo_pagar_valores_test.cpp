// The payable title's net value, its payment history and summary, the advance balance, the
// currency panels and conversions, and the re-read of a title, on the demo database.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <QApplication>
#include <QDate>
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Valores.h"
#include "platform/core/DateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace {

using plat::Currency;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using namespace U_Titulo_Pagar_Detalhe_Valores;

// Day numbers count from 30 December 1899, so 8 June 2024 gives 45451 and the Monday after it
// 45453. DATA_VENCIMENTO is compared on the same whole-day scale further down.
int dia(int a, int m, int d) { return int(QDate(1899, 12, 30).daysTo(QDate(a, m, d))); }
Currency c(double v) { return Currency::fromDouble(v); }
using kalvotest::dois;

// ---- the net value ----

// Saturday 8 June 2024, Sunday 9, Monday 10, Tuesday 11.
struct CasoLiquido {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* nome;
    DadosValorLiquido dados;
    // The day the value is asked for, passed in rather than read from the clock, so the weekend
    // cases give the same result on whatever day they run.
    int hoje;
    double esperado;
};

// Base case of 1000 with no charges or discounts set; a case adds only what it tests. The due date
// is optional because a title may lack one.
DadosValorLiquido dadosTitulo(std::optional<int> vencimento)
{
    DadosValorLiquido d;
    d.valor = c(1000);
    d.vencimentoOriginal = vencimento;
    return d;
}
DadosValorLiquido comEncargos(int vencimento)
{
    DadosValorLiquido d = dadosTitulo(vencimento);
    d.multa = c(20);
    d.moraDiaria = c(1.5);
    return d;
}
// Takes the data by value, so f changes a copy and the result can be used directly inside the list
// of cases. The changes are applied after the base is built and can therefore also undo part of
// it, as when a due date is reset.
template <class F>
DadosValorLiquido com(DadosValorLiquido d, F f)
{
    f(d);
    return d;
}

class ValorLiquidoTest : public ::testing::TestWithParam<CasoLiquido> {};

TEST_P(ValorLiquidoTest, ComputesTheNetValueOfTheDay)
{
    const CasoLiquido& k = GetParam();
    // Both sides are compared as text with two decimals, so binary rounding in sums such as 1024.5
    // + 3.9 cannot fail a case.
    EXPECT_EQ(dois(ValorLiquido(k.dados, k.hoje).toDouble()), dois(k.esperado));
}

const int sab = dia(2024, 6, 8), dom = dia(2024, 6, 9), seg = dia(2024, 6, 10), ter = dia(2024, 6, 11), qua = dia(2024, 6, 12);

// A weekend due date is not overdue on the following Monday, but once it is overdue the days run
// from the original date, not from that Monday. Saturday seen on Tuesday is three days, 1000 + 20
// + 4.50 = 1024.50, and Sunday seen on Tuesday is two, 1023. The grace covers Monday only:
// Saturday seen on Sunday already owes one day, 1021.50.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValorLiquidoTest,
    ::testing::Values(
        CasoLiquido{"SettledIsWorthNothing", com(comEncargos(sab), [](auto& d) { d.baixado = true; }), ter, 0},
        CasoLiquido{"SaturdayDueSeenOnMondayHasNoCharges", comEncargos(sab), seg, 1000},
        CasoLiquido{"SaturdayDueSeenOnSundayHasOneDay", comEncargos(sab), dom, 1021.5},
        CasoLiquido{"SaturdayDueSeenOnTuesdayHasThreeDays", comEncargos(sab), ter, 1024.5},
        CasoLiquido{"SundayDueSeenOnMondayHasNoCharges", comEncargos(dom), seg, 1000},
        CasoLiquido{"SundayDueSeenOnTuesdayHasTwoDays", comEncargos(dom), ter, 1023},
        CasoLiquido{"OnTheDueDateNoCharges", comEncargos(ter), ter, 1000},
        CasoLiquido{"WeekdayDueOverdueCountsWholeDays", comEncargos(seg), qua, 1023},
        // An empty original due date is not overdue.
        CasoLiquido{"NoOriginalDueDateIsNotOverdue", com(comEncargos(sab), [](auto& d) { d.vencimentoOriginal.reset(); }), qua, 1000},
        CasoLiquido{"InterestIsAddedBeforeTheDueDate", com(dadosTitulo(qua), [](auto& d) { d.valorJuros = c(7.25); }), seg, 1007.25},
        CasoLiquido{"FixedDiscountUpToItsDate",
                    com(dadosTitulo(qua), [](auto& d) { d.desconto = c(30); d.dataDesconto = ter; }), ter, 970},
        CasoLiquido{"FixedDiscountGoneAfterItsDate",
                    com(dadosTitulo(qua), [](auto& d) { d.desconto = c(30); d.dataDesconto = seg; }), ter, 1000},
        CasoLiquido{"PercentDiscountIsOfTheValueEvenWithARebate",
                    com(dadosTitulo(qua), [](auto& d) {
                        // The rebate is here to fix the base of the percentage: 10% of the full
                        // 1000 is 100, so 1000 - 100 - 100 = 800. Taken from the 900 left after
                        // the rebate, it would give 810.
                        d.abatimento = c(100);
                        d.desconto = c(10);
                        // Turns the 10 in desconto from an amount into a percentage; as an amount
                        // the result would be 890.
                        d.descontoPercentual = true;
                        d.dataDesconto = qua;
                    }),
                    seg, 800},
        CasoLiquido{"DailyDiscountCountsTheDaysLeft", com(dadosTitulo(qua), [](auto& d) { d.descontoDiario = c(2); }), seg, 996},
        CasoLiquido{"DailyDiscountIsNothingOnTheDueDate", com(dadosTitulo(qua), [](auto& d) { d.descontoDiario = c(2); }), qua, 1000},
        CasoLiquido{"WithARebateOnlyTheFixedDiscount",
                    com(dadosTitulo(qua), [](auto& d) {
                        // With a rebate the two discounts do not add up: 1000 - 50 - 30 = 920. The
                        // two days left at 2 a day would have made it 916.
                        d.abatimento = c(50);
                        d.desconto = c(30);
                        d.dataDesconto = qua;
                        d.descontoDiario = c(2);
                    }),
                    seg, 920},
        CasoLiquido{"WithARebateTheDailyDiscountWhenNoFixedOne",
                    com(dadosTitulo(qua), [](auto& d) { d.abatimento = c(50); d.descontoDiario = c(2); }), seg, 946},
        CasoLiquido{"WithoutARebateBothDiscounts",
                    com(dadosTitulo(qua), [](auto& d) {
                        // The same discounts as in the case with a rebate, now both taken: 1000 -
                        // 30 - 2 x 2 = 966, with two days left from Monday to Wednesday.
                        d.desconto = c(30);
                        d.dataDesconto = qua;
                        d.descontoDiario = c(2);
                    }),
                    seg, 966},
        CasoLiquido{"SlipFeeAddedAsItIs", com(comEncargos(sab), [](auto& d) { d.taxaBoleto = c(3.9); }), ter, 1028.4},
        CasoLiquido{"NegativeSlipFeeLowersTheValue", com(dadosTitulo(qua), [](auto& d) { d.taxaBoleto = c(-4.1); }), seg, 995.9}),
    [](const ::testing::TestParamInfo<CasoLiquido>& i) { return std::string(i.param.nome); });

// ---- the detail on the demo titles ----

class ValoresDetalheTest : public librarytest::LibraryTest {
protected:
    ValoresDetalheTest() : LibraryTest(true)
    {
        sync();
        host->session().user = "FISCAL";
        // An exception that reaches this handler becomes a test failure with its message. The
        // optional lets the handler be installed at this point of the constructor; it is removed
        // with the fixture's members, after the destructor body has run.
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
    }
    ~ValoresDetalheTest() override
    {
        // The list goes first and the deferred deletes are run next, while the base fixture still
        // exists. Deleting is harmless for a test that never opened the list, since the pointer is
        // then null.
        delete lista;
        processDeferredDeletes();
    }

    // Opens the title in the detail for editing through the list and runs acao on the shown
    // screen; the screen is then left without saving.
    void abre(int chave, const std::function<void(TF_Titulo_Pagar_Detalhe&)>& acao)
    {
        // Kept in the member so that the destructor frees it after the test; each test calls abre
        // once.
        lista = plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar);
        lista->AbrePorChave(chave);
        // Must be registered before B_AlteraClick, which opens the detail as a modal form: the
        // callback runs while that form is shown. It holds acao by reference, which is valid
        // because the form closes before abre returns.
        modal->then([&](plat::ui::Form& f) {
            auto& d = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
            // An ASSERT that fails inside acao leaves only acao, so the edit is still cancelled
            // and the form still closed.
            acao(d);
            if (d.MainTable) d.MainTable->cancel();
            // Skipped when the action has already closed the screen.
            if (d.isVisible()) d.B_Sair->click();
        });
        lista->B_AlteraClick();
    }
    // Imitates a user typing and moving on. Qt's setText does not emit textEdited, so it is
    // emitted by hand; making proximo the active control then leaves the field, which runs its
    // exit code. The text uses a decimal comma, as on the screen.
    static void digita(TF_Titulo_Pagar_Detalhe& d, plat::ui::DbEdit* edit, const QString& texto, QWidget* proximo)
    {
        d.setActiveControl(edit);
        edit->setText(texto);
        edit->textEdited(texto);
        plat::ui::runHandler([&] { d.setActiveControl(proximo); });
    }
    // Reads the stored number with a decimal point, "2650.00", whereas texto reads what the label
    // shows, "2.650,00".
    static QString valor(plat::db::Query& q, const char* campo) { return dois(q.field(QString::fromLatin1(campo)).asFloat()); }
    static QString texto(TF_Titulo_Pagar_Detalhe& d, const char* nome)
    {
        auto* t = d.findChild<plat::ui::DbText*>(QString::fromLatin1(nome));
        // A missing label yields a text that matches no expected value, so the comparison fails
        // instead of a null pointer being used.
        return t ? t->text() : QStringLiteral("<none>");
    }

    std::optional<plat::ui::ScopedExceptionHandler> erros;
    U_Titulo_Pagar::TF_Titulo_Pagar* lista = nullptr;
};

TEST_F(ValoresDetalheTest, HistoryShowsEverySourceReversalsInRedAndTheSummary)
{
    abre(1301, [&](TF_Titulo_Pagar_Detalhe& d) {
        plat::db::Query& b = *d.Q_Baixa;
        ASSERT_TRUE(b.active());
        QStringList documentos, situacoes;
        QList<bool> vermelhas;
        const int colDoc = d.gridBaixa->columnOf(QStringLiteral("DOCUMENTO"));
        int linha = 0;
        // linha moves in step with the dataset, so each grid row is checked against the record it
        // draws.
        for (b.first(); !b.eof(); b.next(), ++linha) {
            documentos << b.field("DOCUMENTO").asString();
            situacoes << b.field("SITUACAO").asString();
            const auto estilo = d.gridBaixa->cellStyle(linha, colDoc);
            // The style's text colour is optional; a row without one counts as not red.
            vermelhas << (estilo.text && *estilo.text == QColor(Qt::red));
        }
        // By date: the transfer, the reversed PIX and its reversal, the return note, the
        // receivable settlement, the settlement awaiting approval.
        EXPECT_EQ(documentos, (QStringList{"(TED) 200301", "(PIX) E1500231", "(EST) E1500231", "(DEV-NF: 5521)", "(DUP) BZ-0091",
                                           "(DUP) BZ-0091"}));
        // Only the reversal is red. The PIX it reverses, one row above, keeps the normal colour.
        EXPECT_EQ(vermelhas, (QList<bool>{false, false, true, false, false, false}));
        EXPECT_EQ(situacoes.last(), QString::fromUtf8("Aguardando Aprovação"));
        // The loop ended past the last record, so the dataset goes back to the transfer before its
        // reconciliation mark is read.
        b.first();
        EXPECT_EQ(b.field("CONCILIADO").asString(), "*");
        // The reversal takes back its payment; the one awaiting approval is not liquidated.
        EXPECT_EQ(valor(b, "VALOR_LIQUIDADO"), "1562.50");
        EXPECT_EQ(valor(b, "VALOR_ABERTO"), "2650.00");
        EXPECT_EQ(texto(d, "DBText11"), "2.650,00");
        // Per currency: all in reais.
        EXPECT_EQ(valor(*d.Valores->Q_Resumo, "VALOR_LIQUIDADO_N"), "1562.50");
        EXPECT_EQ(valor(*d.Valores->Q_Resumo, "VALOR_LIQUIDADO1_E"), "0.00");
        // Gross amount paid outside payment instructions: each payment once, the reversal taken off.
        EXPECT_EQ(dois(d.TotalBrutoBaixado()), "1750.00");
        // The restriction is in the SQL the history query holds, while the text kept in sql_baixa
        // stays without it.
        EXPECT_TRUE(d.Q_Baixa->sql.text().contains("id_titulo_pagar_modalidade is null"));
        EXPECT_FALSE(d.sql_baixa.contains("id_titulo_pagar_modalidade is null"));
        // National title: no rate or foreign panels, no exchange closing.
        EXPECT_TRUE(d.pnlFechamentoCambio->isHidden());
        EXPECT_TRUE(d.Valores->pCotacao->isHidden());
        EXPECT_TRUE(d.Valores->pMoedaEstrangeira->isHidden());
        // The national panel takes the wider limit here; beside the foreign panel it is held to
        // 409.
        EXPECT_EQ(d.Valores->pMoedaNacional->maximumWidth(), 608);
    });
}

TEST_F(ValoresDetalheTest, ValueExitsWriteChargesAndTheNetValueOfToday)
{
    // The steps build on each other: the slip fee and then the new fine stay in the title, so
    // every net value below includes what was typed before it.
    abre(1301, [&](TF_Titulo_Pagar_Detalhe& d) {
        plat::db::Query& t = *d.MainTable;
        // Six days overdue: 4,200 + fine 84 + 6 x 1.39 + slip fee 2.90.
        digita(d, d.dbEdtTaxaBoleto, QStringLiteral("2,90"), d.DBEdit9);
        // The demo fine of 84 is 2% of 4,200, so 4,200 + 84 + 8.34 + 2.90 = 4,295.24. The field
        // and the function called next must agree.
        EXPECT_EQ(valor(t, "VALOR_LIQUIDO"), "4295.24");
        EXPECT_EQ(dois(d.ApuraValorLiquido()), "4295.24");
        // A fine of 2.5% of the value.
        digita(d, d.dbMultaPerc, QStringLiteral("2,5"), d.DBEdit9);
        EXPECT_EQ(valor(t, "MULTA"), "105.00");
        // An interest amount clears the daily interest; a daily percentage clears the amount.
        digita(d, d.DBEdit12, QStringLiteral("15"), d.DBEdit9);
        EXPECT_EQ(valor(t, "MORA_DIARIA"), "0.00");
        EXPECT_EQ(valor(t, "JUROS_MORA"), "0.00");
        // 4,200 + fine 105 + interest 15 + slip fee 2.90. The daily interest no longer counts,
        // though the title is still six days overdue.
        EXPECT_EQ(valor(t, "VALOR_LIQUIDO"), "4322.90");
        digita(d, d.dbMoraPerc, QStringLiteral("0,1"), d.DBEdit9);
        // 0.1% of 4,200 is 4.20 a day, 25.20 for six days, so the net value becomes 4,200 + 105 +
        // 25.20 + 2.90 = 4,333.10.
        EXPECT_EQ(valor(t, "MORA_DIARIA"), "4.20");
        EXPECT_EQ(valor(t, "VALOR_JUROS"), "0.00");
        EXPECT_EQ(valor(t, "VALOR_LIQUIDO"), "4333.10");
    });
}

// Leaving the discount or its kind sends the focus on, as a user's Tab would leave them: the
// kind and then the discount date for a discount, the daily discount without one.
struct CasoDesconto {
    const char* nome;
    const char* desconto;   // typed over the discount, which is then left
    bool saiDoTipo;         // the discount kind is left next
    const char* foco;       // where the focus is afterwards
    bool dataHabilitada;    // the discount date can be typed
};
// The database fixture already derives from the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second test base.
class DescontoTest : public ValoresDetalheTest, public ::testing::WithParamInterface<CasoDesconto> {};

TEST_P(DescontoTest, LeavingTheDiscountOrItsKindMovesTheFocusOn)
{
    const CasoDesconto& k = GetParam();
    abre(1301, [&](TF_Titulo_Pagar_Detalhe& d) {
        ASSERT_EQ(d.PageControl1->activePage(), d.TabSheet1);
        plat::ui::focus(d.AdrockDBCalcEdit4);
        // Selects the old discount so that the typed text replaces it instead of being added to
        // it.
        d.AdrockDBCalcEdit4->selectAll();
        plat::ui::typeText(d.AdrockDBCalcEdit4, QString::fromLatin1(k.desconto));
        plat::ui::leave(d.AdrockDBCalcEdit4);
        if (k.saiDoTipo) {
            // The second exit is only meaningful if the first one landed on the kind, so the test
            // stops here otherwise.
            ASSERT_EQ(d.activeControl(), d.DBComboBox1);
            plat::ui::leave(d.DBComboBox1);
        }
        QWidget* foco = d.findChild<QWidget*>(QString::fromLatin1(k.foco));
        EXPECT_EQ(d.activeControl(), foco);
        // Checks Qt's real keyboard focus as well as the form's own record of the active control.
        // The focus widget is mapped to its control first, as it may be an inner part of one.
        EXPECT_EQ(d.controlOf(QApplication::focusWidget()), foco);
        EXPECT_EQ(valor(*d.MainTable, "DESCONTO"), dois(QString::fromLatin1(k.desconto).toDouble()));
        // The date and the kind follow the discount together: both enabled with 50, both disabled
        // with 0.
        EXPECT_EQ(d.DBDateEdit4->isEnabled(), k.dataHabilitada);
        EXPECT_EQ(d.DBComboBox1->isEnabled(), k.dataHabilitada);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Saidas, DescontoTest,
    ::testing::Values(CasoDesconto{"DiscountGoesToItsKind", "50", false, "DBComboBox1", true},
                      CasoDesconto{"KindGoesToTheDiscountDate", "50", true, "DBDateEdit4", true},
                      CasoDesconto{"NoDiscountGoesToTheDailyDiscount", "0", false, "DBEdit16", false}),
    [](const ::testing::TestParamInfo<CasoDesconto>& i) { return std::string(i.param.nome); });

TEST_F(ValoresDetalheTest, ForeignTitleShowsItsPanelsTheExchangeClosingAndTheForeignSummary)
{
    abre(1302, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_FALSE(d.pnlFechamentoCambio->isHidden());
        EXPECT_FALSE(d.MainTable->field("DATA_FECHAMENTO_CAMBIO").isNull());
        EXPECT_EQ(valor(*d.MainTable, "VALOR_FECHAMENTO_CAMBIO"), "5.50");
        d.PageControl1->setActivePage(d.TabSheet3);
        EXPECT_FALSE(d.Valores->pCotacao->isHidden());
        EXPECT_FALSE(d.Valores->pMoedaEstrangeira->isHidden());
        EXPECT_EQ(d.Valores->pMoedaNacional->maximumWidth(), 409);
        EXPECT_EQ(d.lbMoedaEstrangeira->text(), "US$");
        // 2,000 dollars paid in dollars, 1,000 dollars paid as 5,472 reais.
        EXPECT_EQ(valor(*d.Valores->Q_Resumo, "VALOR_LIQUIDADO_N"), "5472.00");
        EXPECT_EQ(valor(*d.Valores->Q_Resumo, "VALOR_LIQUIDADO1_E"), "2000.00");
        // Open: (8,000 - 3,000) dollars at today's rate.
        EXPECT_EQ(valor(*d.Q_Baixa, "VALOR_ABERTO"), "27360.00");
    });
}

TEST_F(ValoresDetalheTest, NationalTitleLosesAStoredExchangeClosing)
{
    // Stored before the detail opens, so the title is loaded with a closing that a national title
    // does not keep.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET DATA_FECHAMENTO_CAMBIO = TRUNC(SYSDATE), VALOR_FECHAMENTO_CAMBIO = 5.1 "
                  "WHERE SEQUENCIAL_TITULO_PAGAR = 1305");
    abre(1305, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_TRUE(d.pnlFechamentoCambio->isHidden());
        EXPECT_TRUE(d.MainTable->field("DATA_FECHAMENTO_CAMBIO").isNull());
        EXPECT_EQ(valor(*d.MainTable, "VALOR_FECHAMENTO_CAMBIO"), "0.00");
        // The title is still being edited, so the clearing belongs to the open edit and is dropped
        // by the cancel in abre.
        EXPECT_EQ(d.MainTable->state(), plat::db::DataSetState::Edit);
    });
}

TEST_F(ValoresDetalheTest, AdvanceBalanceCountsCompensationsAndRefunds)
{
    abre(1303, [&](TF_Titulo_Pagar_Detalhe& d) {
        plat::db::Query& t = *d.Q_Total;
        ASSERT_FALSE(t.isEmpty());
        EXPECT_EQ(valor(t, "VALOR_ADIANTAMENTO"), "20000.00");
        EXPECT_EQ(valor(t, "T_COMPENSADO"), "6000.00");
        // The refund receivable of 3,000 has 1,000 received.
        EXPECT_EQ(valor(t, "T_RESARCIDO"), "1000.00");
        // 20,000 - 6,000 - 1,000 = 13,000. Only the refund actually received lowers the balance;
        // the 2,000 still to be received remain in it.
        EXPECT_EQ(valor(t, "SALDO"), "13000.00");
        EXPECT_EQ(t.field("SALDO").displayFormat, "##,###,##0.00");
    });
}

TEST_F(ValoresDetalheTest, ConversionGridsDrawTheOpenTitleNavyAndBold)
{
    abre(1306, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_TRUE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.tbs_Conversao)));
        auto* origem = d.Valores->dbg_Origem;
        auto* destino = d.Valores->dbg_Destino;
        ASSERT_EQ(origem->rowCount(), 1);
        ASSERT_EQ(destino->rowCount(), 1);
        // The open title is the origin and 1307 the title it was converted into, so the
        // highlighted row is in the first grid.
        EXPECT_EQ(d.Q_ConversaoOrigem->field("Chave").asInteger(), 1306);
        EXPECT_EQ(d.Q_ConversaoDestino->field("Chave").asInteger(), 1307);
        const auto atual = origem->cellStyle(0, 0);
        // Colour and font are optional in a cell style, so both must be present before they are
        // read.
        ASSERT_TRUE(atual.text && atual.font);
        EXPECT_EQ(*atual.text, QColor(0, 0, 128));
        EXPECT_TRUE(atual.font->bold());
        const auto outro = destino->cellStyle(0, 0);
        ASSERT_TRUE(outro.text && outro.font);
        // The other title gets an explicit black and a font that is not bold, rather than no style
        // at all.
        EXPECT_EQ(*outro.text, QColor(Qt::black));
        EXPECT_FALSE(outro.font->bold());
        EXPECT_EQ(d.Q_ConversaoDestino->field("Valor").displayFormat, ",0.00;-,0.00");
    });
}

TEST_F(ValoresDetalheTest, RereadTakesTheStoredTitleWritesNothingAndLocksTheHeader)
{
    // Counted before the detail opens, so the comparison at the end covers the opening of the
    // title as well as the re-read.
    const auto clausulas = host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN").asInteger();
    abre(1305, [&](TF_Titulo_Pagar_Detalhe& d) {
        // What an occurrence's update does in the database.
        host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET NUMERO_TITULO_BANCO = '23790001', DATA_VENCIMENTO = TRUNC(SYSDATE) + 40 "
                      "WHERE SEQUENCIAL_TITULO_PAGAR = 1305");
        // The detail was opened before the update, so its dataset still holds the old number and
        // due date until this call.
        d.RecarregaTitulo();
        plat::db::Query& t = *d.MainTable;
        EXPECT_EQ(t.field("NUMERO_TITULO_BANCO").asString(), "23790001");
        // The cast drops any time of day, so only whole days are compared.
        EXPECT_EQ(int(t.field("DATA_VENCIMENTO").asFloat()), int(plat::DateTime::today().days()) + 40);
        // The values taken from the database must not count as edits of the user, or a later save
        // would write them back.
        EXPECT_FALSE(t.updatesPending());
        EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN").asInteger(), clausulas);
        EXPECT_FALSE(d.DBEdit7->isEnabled());
        EXPECT_FALSE(d.DBEdit2->isEnabled());
        EXPECT_FALSE(d.PageControl1->isTabVisible(d.PageControl1->indexOf(d.TabSheet6)));
    });
}

} // namespace

namespace {

// "Valor" left on a new title: index 1 keeps the value as the title's and converts the total;
// any other index keeps the total and converts the title's value.
struct CasoNovo {
    const char* nome;
    int indice;
    double taxa;       // today's rate of the index in the demo
    // Tells which side receives the converted amount: the total when true, the title's value when
    // false.
    bool indiceUm;
};
class NovoTituloTest : public ValoresDetalheTest, public ::testing::WithParamInterface<CasoNovo> {};

TEST_P(NovoTituloTest, ValueExitConvertsByTheLiteralIndexOne)
{
    const CasoNovo& k = GetParam();
    abre(1305, [&](TF_Titulo_Pagar_Detalhe& d) {
        plat::db::Query& t = *d.MainTable;
        // In browse state the fine percentage writes nothing.
        t.cancel();
        // The fine as stored, read after the cancel has ended the edit in which abre opened the
        // title.
        const QString multa = valor(t, "MULTA");
        t.edit();
        // Gives the exit a percentage to work with. If it wrote in browse state, the fine would
        // follow the 3 and differ from the one saved above.
        t.field("JUROS_MULTA").setAsFloat(3);
        t.post();
        d.Valores->dbMultaPercExit();
        EXPECT_EQ(valor(t, "MULTA"), multa);
        // Drops the posted percentage, which was held as a pending update, before the new title is
        // inserted.
        t.cancelUpdates();

        // The exit handler is called directly on a new record that holds only the index, the value
        // and the issue date.
        t.insert();
        t.field("CODIGO_INDICE").setAsInteger(k.indice);
        t.field("VALOR").setAsFloat(1000);
        t.field("DATA_EMISSAO").setAsDateTime(plat::DateTime::today());
        d.Valores->DBEdit7Exit();
        const QString convertido = dois(1000 * k.taxa);
        EXPECT_EQ(valor(t, "VALOR_TOTAL"), k.indiceUm ? convertido : "1000.00");
        // For index 3 the total stays 1000.00 and the title's value becomes 1000 x 5.472 =
        // 5472.00. For index 1 the rate is 1, so both are 1000.00.
        EXPECT_EQ(valor(t, "VALOR_TITULO"), k.indiceUm ? "1000.00" : convertido);
        EXPECT_EQ(valor(t, "VALOR_ATUALIZADO"), convertido);
        // The open value stays as typed, while the updated value above is the converted one for
        // either index.
        EXPECT_EQ(valor(t, "VALOR_ABERTO"), "1000.00");
        // Compared with two decimals, so 5.472 is checked as 5.47.
        EXPECT_EQ(valor(t, "COTACAO_HOJE"), dois(k.taxa));
        t.cancel();
    });
}

INSTANTIATE_TEST_SUITE_P(Indices, NovoTituloTest,
                         ::testing::Values(CasoNovo{"Reais", 1, 1.0, true}, CasoNovo{"Dolar", 3, 5.472, false}),
                         [](const ::testing::TestParamInfo<CasoNovo>& i) { return std::string(i.param.nome); });

} // namespace
