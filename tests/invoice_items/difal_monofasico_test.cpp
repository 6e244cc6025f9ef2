// The arithmetic of the DIFAL split between the states and of the single-phase fuel ICMS, on the
// figures of the tax department's worked examples.
#include <gtest/gtest.h>

#include <cmath>
#include "invoice_items/U_DifalMonofasico.h"

namespace {

namespace D = U_DifalMonofasico;

// The database's ROUND: halves away from zero.
double redonda(double v, int casas)
{
    const double e = std::pow(10.0, casas);
    return std::round(v * e) / e;
}

struct CasoPartilha {
    const char* nome;
    D::EntradaPartilha e;
    double base, destino, inicio, pobreza;
    bool zerado;
};

class Partilha : public ::testing::TestWithParam<CasoPartilha> {};

TEST_P(Partilha, SplitsTheChargeBetweenTheStates)
{
    const CasoPartilha& c = GetParam();
    const D::ResultadoPartilha r = D::CalculaPartilha(c.e, redonda);
    EXPECT_EQ(r.zerado, c.zerado);
    EXPECT_TRUE(std::isfinite(r.baseDestino));
    EXPECT_DOUBLE_EQ(r.baseDestino, c.base);
    EXPECT_DOUBLE_EQ(r.valorDestino, c.destino);
    EXPECT_DOUBLE_EQ(r.valorInicio, c.inicio);
    EXPECT_DOUBLE_EQ(r.valorPobreza, c.pobreza);
}

// forma, base ICMS, destination, interstate, reduction, partilha, poverty, database base, value.
INSTANTIATE_TEST_SUITE_P(
    Difal, Partilha,
    ::testing::Values(
        // The single base: the database's base and value, the poverty share on that base.
        CasoPartilha{"SingleBaseTakesTheDatabaseValue", {"U", 1000, 18, 12, 0, 100, 2, 1000, 60}, 1000, 60, 0, 20, false},
        CasoPartilha{"SingleBaseSplitsSixtyForty", {"U", 1000, 18, 12, 0, 60, 0, 1000, 60}, 1000, 36, 24, 0, false},
        // Reduced destination base: O2(1000 - 10 %) = 900, 18 % of it less the origin's 120.
        CasoPartilha{"SingleBaseWithReduction", {"U", 1000, 18, 12, 10, 100, 0, 1000, 60}, 1000, 42, 0, 0, false},
        // Double base: r = 880, t = 0.20, base 1100, q = 220 - 120, poverty 20 of the ICMS base.
        CasoPartilha{"DoubleBaseWithPoverty", {"D", 1000, 18, 12, 0, 100, 2, 0, 0}, 1100, 80, 0, 20, false},
        CasoPartilha{"DoubleBaseSplitsSixtyForty", {"D", 1000, 18, 12, 0, 60, 2, 0, 0}, 1100, 48, 32, 20, false},
        CasoPartilha{"EmptySplitGoesToTheDestination", {"D", 1000, 18, 12, 0, 0, 2, 0, 0}, 1100, 80, 0, 20, false},
        // Without reduction and poverty the database's figures stand.
        CasoPartilha{"DoubleBaseWithoutReductionOrPoverty", {"D", 1000, 18, 12, 0, 100, 0, 1097.56, 77.56}, 1097.56, 77.56, 0, 0, false},
        // t = 1.01 falls back to the destination rate alone: 880 / 0.01.
        CasoPartilha{"RateOverOneFallsBackToTheDestinationRate", {"D", 1000, 99, 12, 0, 100, 2, 0, 0}, 88000, 86980, 0, 20, false},
        // A destination rate of 100 % with poverty leaves no divisor: t is held at 0.99.
        CasoPartilha{"HundredPercentDestinationIsHeldAtNinetyNine", {"D", 1000, 100, 12, 0, 100, 2, 0, 0}, 88000, 86980, 0, 20, false},
        CasoPartilha{"ZeroInterstateRateZeroesTheValues", {"D", 1000, 18, 0, 0, 100, 2, 0, 0}, 0, 0, 0, 0, true},
        CasoPartilha{"ZeroDestinationRateZeroesTheValues", {"U", 1000, 0, 12, 0, 100, 2, 0, 0}, 0, 0, 0, 0, true}),
    [](const ::testing::TestParamInfo<CasoPartilha>& i) { return std::string(i.param.nome); });

TEST(PartilhaDifal, StoresTheSplitAndPovertyAsTheyAreKept)
{
    D::EntradaPartilha e{"D", 1000, 18, 12, 0, 0, -3, 0, 0};
    const D::ResultadoPartilha r = D::CalculaPartilha(e, redonda);
    EXPECT_DOUBLE_EQ(r.percentualPartilha, 100);
    EXPECT_DOUBLE_EQ(r.percentualPobreza, 0);
}

TEST(PartilhaDifal, RoundingsAreHalvesToEven)
{
    EXPECT_DOUBLE_EQ(D::R2(0.125), 0.12);
    EXPECT_DOUBLE_EQ(D::R2(0.135), 0.14);
    EXPECT_DOUBLE_EQ(D::T2(2.5), 2.5);
    EXPECT_DOUBLE_EQ(D::T2(1.005), 1.0);
}

// ---- Single-phase fuel ----

D::EntradaMonofasico combustivel(const char* codigo, double quantidade, double adRem)
{
    D::EntradaMonofasico e;
    e.codigo = QString::fromLatin1(codigo);
    e.quantidade = quantidade;
    e.icms = adRem;
    return e;
}

// 1000 L under "015" at 1.4 per litre with a blend of 27 % retained at 1.0.
D::EntradaMonofasico mistura015()
{
    D::EntradaMonofasico e = combustivel("15", 1000, 1.4);
    e.indiceMistura = 27;
    e.adRemIcmsReten = 1.0;
    return e;
}

TEST(Monofasico, Code015TakesTheBlendOutOfTheBaseAndRetainsIt)
{
    const D::EntradaMonofasico s = D::CalculaMonofasico(mistura015(), redonda);
    EXPECT_DOUBLE_EQ(s.baseIcms, 730);
    EXPECT_DOUBLE_EQ(s.valorIcms, 1022.00);
    EXPECT_DOUBLE_EQ(s.qBCMonoReten, 270);
    EXPECT_DOUBLE_EQ(s.vICMSMonoReten, 270);
}

TEST(Monofasico, Code015DestinationShareOfTheBiodieselProducts)
{
    struct Caso {
        double anp, destino, retido;
    };
    // 1.5 multiplies (k = 1), 40 takes 40 % (k = 100); any other product is not adjusted.
    for (const Caso& c : {Caso{420105001, 1.5, 405}, Caso{420102004, 40, 108}, Caso{820101034, 40, 270}, Caso{420105001, 0, 270}}) {
        D::EntradaMonofasico e = mistura015();
        e.codigoProdutoAnp = c.anp;
        e.percentualDestino = c.destino;
        EXPECT_DOUBLE_EQ(D::CalculaMonofasico(e, redonda).vICMSMonoReten, c.retido) << c.anp << " " << c.destino;
    }
}

TEST(Monofasico, Code015WholeBlendRetainsNothingInsteadOfDividingByZero)
{
    D::EntradaMonofasico e = mistura015();
    e.indiceMistura = 100;
    const D::EntradaMonofasico s = D::CalculaMonofasico(e, redonda);
    EXPECT_DOUBLE_EQ(s.baseIcms, 0);
    EXPECT_DOUBLE_EQ(s.qBCMonoReten, 0);
    EXPECT_DOUBLE_EQ(s.vICMSMonoReten, 0);
}

TEST(Monofasico, Code053DefersPartOfTheOperationsIcms)
{
    D::EntradaMonofasico e = combustivel("53", 100, 1.0);
    e.icmsDiferido = 40;
    const D::EntradaMonofasico s = D::CalculaMonofasico(e, redonda);
    EXPECT_DOUBLE_EQ(s.baseIcms, 100);
    EXPECT_DOUBLE_EQ(s.vICMSMonoOp, 100);
    EXPECT_DOUBLE_EQ(s.vICMSMonoDif, 40);
    EXPECT_DOUBLE_EQ(s.valorIcms, 60);
}

TEST(Monofasico, Code061HasNoIcmsOfItsOwnAndCarriesTheRetainedBase)
{
    D::EntradaMonofasico e = combustivel("61", 2000, 0);
    e.baseIcms = 5;
    e.valorIcms = 7;
    e.adRemIcmsRet = 1.47;
    const D::EntradaMonofasico s = D::CalculaMonofasico(e, redonda);
    EXPECT_DOUBLE_EQ(s.baseIcms, 0);
    EXPECT_DOUBLE_EQ(s.valorIcms, 0);
    EXPECT_DOUBLE_EQ(s.qBCMonoRet, 2000);
    EXPECT_DOUBLE_EQ(s.vICMSMonoRet, 2940);
}

TEST(Monofasico, ReleasedValuesAreKept)
{
    D::EntradaMonofasico e = combustivel("02", 1000, 1.12);
    e.liberaBase = true;
    e.baseIcms = 800;
    e.valorIcms = 1;
    D::EntradaMonofasico s = D::CalculaMonofasico(e, redonda);
    EXPECT_DOUBLE_EQ(s.baseIcms, 800);
    EXPECT_DOUBLE_EQ(s.valorIcms, 896);
    e.liberaValor = true;
    s = D::CalculaMonofasico(e, redonda);
    EXPECT_DOUBLE_EQ(s.valorIcms, 1);
    // 061 with both release boxes: the typed base and value stay.
    D::EntradaMonofasico r = combustivel("61", 2000, 0);
    r.liberaQBCMonoRet = r.liberaVICMSMonoRet = true;
    r.qBCMonoRet = 10;
    r.vICMSMonoRet = 11;
    r.adRemIcmsRet = 1.47;
    s = D::CalculaMonofasico(r, redonda);
    EXPECT_DOUBLE_EQ(s.qBCMonoRet, 10);
    EXPECT_DOUBLE_EQ(s.vICMSMonoRet, 11);
}

} // namespace
