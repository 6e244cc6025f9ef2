// The item tax engine's arithmetic on a row of its own: the switch sets of the start points, the
// shares of the invoice's amounts, the ICMS/IPI/ST/PIS/COFINS/ISS steps, the PIS/COFINS base
// deduction and the relief by billing method.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include "invoice_items/U_MotorImposto.h"

namespace {

namespace M = U_MotorImposto;
using plat::Currency;
using plat::Variant;

// Shorthand that keeps the expected amounts in the engine's own Currency type, so they are
// compared as decimals.
Currency dinheiro(double v) { return M::Dinheiro(v); }

// A row held in memory that stands in for the record the engine works on, so the arithmetic runs
// without a database. It keeps the current values and, apart from them, a log of the writes, which
// lets a test prove that a run wrote nothing.
class Linha : public M::Registro {
public:
    Linha(std::initializer_list<std::pair<const char*, Variant>> v)
    {
        // Filled directly and not through define, so the starting values do not count as writes.
        // Tests that change campos later rely on the same.
        for (const auto& [k, x] : v) campos[k] = x;
    }
    Variant valor(const char* c) const override
    {
        // The key is a std::string, so names are compared by their text and not by their address.
        // A field that was not given reads as null, which lets a test list just the fields it
        // needs.
        auto it = campos.find(c);
        return it == campos.end() ? Variant::null() : it->second;
    }
    void define(const char* c, const Variant& v) override
    {
        campos[c] = v;
        // Logged even when the new value equals the old one: an empty log means that define was
        // not called at all.
        escritos.push_back(c);
    }
    // Reads through the engine's own M::Num, so a test sees a number just as the engine does.
    double n(const char* c) const { return M::Num(*this, c).toDouble(); }
    std::map<std::string, Variant> campos;
    std::vector<std::string> escritos;
};

// ---- Start points ----

struct CasoInicio {
    const char* nome;
    M::Inicio inicio;
    // Which bases and values the user has released, given by position. An empty list releases
    // nothing.
    M::Liberacoes lib;
    // Whether the field that started the computation really got another value.
    bool mudou;
    M::Chaves esperado;
};

// Builds a switch set from pointers to members. The named switches are turned on and the others
// keep the default of a new Chaves, so a row of the table lists only what must be on.
M::Chaves chaves(std::initializer_list<bool M::Chaves::*> ligadas)
{
    M::Chaves c;
    for (auto m : ligadas) c.*m = true;
    return c;
}

// All seven releases on, for the start points where typed values must be left alone.
M::Liberacoes todas()
{
    return {true, true, true, true, true, true, true};
}

class InicioTest : public ::testing::TestWithParam<CasoInicio> {};

TEST_P(InicioTest, SwitchSetOfTheStartPoint)
{
    const CasoInicio& c = GetParam();
    EXPECT_TRUE(M::ChavesDoInicio(c.inicio, c.lib, c.mudou) == c.esperado) << c.nome;
}

using K = M::Chaves;
// The rows vary the start point, the releases and the change flag. A release takes its own switch
// away: with {false, true} the ICMS value is not recomputed, and with just the sixth flag set the
// COFINS value drops out while the PIS value stays. Several start points need a change to rebuild
// a base, as the ICMS situation does; the boxes set their base switches even without one.
INSTANTIATE_TEST_SUITE_P(Tabela, InicioTest, ::testing::Values(
    CasoInicio{"opening", M::Inicio::Abertura, {}, true, {}},
    CasoInicio{"ICMS situation changed", M::Inicio::SituacaoIcms, {}, true, chaves({&K::atualiza_base, &K::atualiza_valor_imposto})},
    CasoInicio{"ICMS situation kept, value released", M::Inicio::SituacaoIcms, {false, true}, false, {}},
    CasoInicio{"ICMS situation second run", M::Inicio::SituacaoIcmsPisCofins, {}, false,
               chaves({&K::atualiza_base_pis_cofins, &K::atualiza_valor_pis, &K::atualiza_valor_cofins})},
    CasoInicio{"ICMS base, rate, deferral", M::Inicio::BaseIcms, {}, true, chaves({&K::atualiza_valor_imposto})},
    CasoInicio{"reduction, base released", M::Inicio::ReducaoIcms, {true}, true, chaves({&K::atualiza_valor_imposto})},
    CasoInicio{"relief rate", M::Inicio::AliquotaDesoneracao, {}, false, chaves({&K::atualiza_valor_desoneracao})},
    CasoInicio{"relief rate, value released", M::Inicio::AliquotaDesoneracao, todas(), true, {}},
    CasoInicio{"goods value changed", M::Inicio::ValorMercadoria, {}, true,
               chaves({&K::pergunta, &K::atualiza_base_ipi, &K::atualiza_base_pis_cofins, &K::atualiza_base_iss, &K::atualiza_base,
                       &K::atualiza_valor_imposto, &K::atualiza_valor_ipi, &K::atualiza_valor_pis, &K::atualiza_valor_cofins,
                       &K::atualiza_valor_iss})},
    CasoInicio{"goods value unchanged, all released", M::Inicio::ValorMercadoria, todas(), false, {}},
    CasoInicio{"boxes: change switches always on", M::Inicio::QuantidadeCaixas, todas(), false,
               chaves({&K::pergunta, &K::atualiza_base_ipi, &K::atualiza_base_pis_cofins, &K::atualiza_base_iss})},
    CasoInicio{"IPI situation changed", M::Inicio::SituacaoIpi, {}, true, chaves({&K::atualiza_base_ipi, &K::atualiza_valor_ipi})},
    CasoInicio{"IPI rate, released", M::Inicio::AliquotaIpi, todas(), true, {}},
    CasoInicio{"PIS/COFINS situation kept", M::Inicio::SituacaoPisCofins, {}, false,
               chaves({&K::atualiza_valor_pis, &K::atualiza_valor_cofins})},
    CasoInicio{"PIS base, COFINS released", M::Inicio::BasePisCofins, {false, false, false, false, false, true}, false,
               chaves({&K::atualiza_valor_pis})},
    CasoInicio{"PIS rate", M::Inicio::AliquotaPis, {}, false, chaves({&K::atualiza_valor_pis})},
    CasoInicio{"COFINS rate", M::Inicio::AliquotaCofins, {}, false, chaves({&K::atualiza_valor_cofins})},
    CasoInicio{"ISS", M::Inicio::Iss, {}, false, chaves({&K::atualiza_valor_iss})}));

// ---- Shares and rounding ----

TEST(Rateio, SharesByProductsAndServicesFreightByProductsAlone)
{
    // An invoice with 8000 of products and 2000 of services. The 50 is shared over both, 10000
    // together, while the 200 is shared over the products alone.
    M::Nota n{dinheiro(100), dinheiro(8000), dinheiro(2000), dinheiro(50), dinheiro(200)};
    const M::Rateio r = M::RateiaNota(dinheiro(4000), n);
    EXPECT_EQ(r.desconto, dinheiro(40));            // 100 x 4000 / 10000
    EXPECT_EQ(r.despesas, dinheiro(20 + 100));      // 50 x 4000 / 10000 + 200 x 4000 / 8000
    // No products total: nothing shared, no division by zero.
    n.totalProdutos = n.valorServico = Currency();
    const M::Rateio z = M::RateiaNota(dinheiro(4000), n);
    EXPECT_EQ(z.desconto, Currency());
    EXPECT_EQ(z.despesas, Currency());
}

TEST(Arredondamento, CentsAwayFromZeroOrToEven)
{
    EXPECT_EQ(M::Centavos(dinheiro(271.656)), dinheiro(271.66));
    EXPECT_EQ(M::Centavos(dinheiro(0.125)), dinheiro(0.13));
    // The negative half tells this rounding from a plain round-up, which would give -0.12.
    EXPECT_EQ(M::Centavos(dinheiro(-0.125)), dinheiro(-0.13));
    // On a half the even cent wins: 0.125 goes down to 0.12 and 0.135 goes up to 0.14.
    EXPECT_EQ(M::CentavosPar(dinheiro(0.125)), dinheiro(0.12));
    EXPECT_EQ(M::CentavosPar(dinheiro(0.135)), dinheiro(0.14));
    // Exact decimal: 0.1 + 0.2 of a rate on 3 is 0.9, not a binary neighbour.
    EXPECT_EQ(M::Percentual(dinheiro(3), dinheiro(30)), dinheiro(0.9));
}

// ---- Bases and values ----

M::Contexto contexto(int icms, int ipi, int pis, M::Chaves k)
{
    // The given kinds of taxation and switches on an invoice with 10000 of products. An item worth
    // 1000 therefore carries a tenth of each shared amount, and amounts that a test does not set
    // take no part.
    M::Contexto c;
    c.tipos.icms = icms;
    c.tipos.ipi = ipi;
    c.tipos.pisCofins = pis;
    c.tipos.reducao = 1;
    c.chaves = k;
    c.nota.totalProdutos = dinheiro(10000);
    return c;
}

Linha item()
{
    // All bases start empty. VALOR_IPI is a field apart from the VALOR_IPI_NFE that the engine
    // computes, and it matters when the IPI is not taxed.
    return {{"VALOR_MERCADORIA", 1000.0}, {"VALOR_TOTAL", 1000.0}, {"ICMS", 12.0}, {"REDUCAO_ICMS", 0.0},
            {"BASE_CALCULO_ICMS", 0.0}, {"VALOR_ICMS_NFE", 0.0}, {"IPI", 5.0}, {"VALOR_IPI", 50.0},
            {"ALIQUOTA_PERCENTUAL_PIS", 1.65}, {"ALIQUOTA_PERCENTUAL_COFINS", 7.6}, {"ALIQUOTA_ISS", 2.0}};
}

TEST(CalculaValores, GoodsChangeRecomputesEveryBaseAndValueRoundedToTheCent)
{
    Linha l = item();
    l.campos["REDUCAO_ICMS"] = 33.33;
    M::Contexto c = contexto(1, 1, 1, M::ChavesDoInicio(M::Inicio::ValorMercadoria, {}, true));
    // The discount lowers every base below: 100 x 1000 / 10000 = 10.
    c.nota.descontos = dinheiro(100);   // 10 on this item
    M::CalculaValores(l, c);
    // (1000 - 10) - 33.33 % of (1000 - 10) = 660.033 -> 660.03
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_ICMS"), 660.03);
    // The rate is applied to the base already rounded, so the stored base and value agree with
    // each other.
    EXPECT_DOUBLE_EQ(l.n("VALOR_ICMS_NFE"), 79.20);      // 12 % of 660.03 = 79.2036
    // The reduction of 33.33 % belongs to the ICMS alone; the IPI, PIS, COFINS and ISS bases take
    // just the discount, 1000 - 10.
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_IPI"), 990);
    EXPECT_DOUBLE_EQ(l.n("VALOR_IPI_NFE"), 49.5);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_PIS"), 990);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_COFINS"), 990);
    EXPECT_DOUBLE_EQ(l.n("VALOR_PIS_NFE"), 16.34);       // 16.335 away from zero
    EXPECT_DOUBLE_EQ(l.n("VALOR_COFINS_NFE"), 75.24);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_ISS"), 990);
    EXPECT_DOUBLE_EQ(l.n("VALOR_ISS"), 19.8);
}

TEST(CalculaValores, ListPriceBaseDeferralAndTheQuestionBeforeAFilledBase)
{
    Linha l = item();
    l.campos["MODALIDADE_ICMS"] = 1.0;
    l.campos["ICMS_DIFERIDO"] = 50.0;
    // This start point does not ask for a new base. The base is still filled in the first run
    // because it is 0 and the value cannot be computed without it.
    M::Contexto c = contexto(1, 1, 1, M::ChavesDoInicio(M::Inicio::BaseIcms, {}, false));
    c.pauta = dinheiro(24.69);
    M::CalculaValores(l, c);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_ICMS"), 24.69);   // the empty base is needed
    // The deferral is taken off before rounding: 2.9628 x 50 % = 1.4814, stored as 1.48.
    EXPECT_DOUBLE_EQ(l.n("VALOR_ICMS_NFE"), 1.48);       // 12 % of 24.69 = 2.9628, half deferred
    // A filled base: rebuilt from the goods value only when the user says Yes.
    int perguntas = 0;
    c.chaves = chaves({&K::pergunta, &K::atualiza_valor_imposto});
    // Answers No to the first question and Yes to the second, and counts them. The run above had
    // no callback because an empty base is filled without asking.
    c.confirmaBase = [&] { return ++perguntas == 2; };
    M::CalculaValores(l, c);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_ICMS"), 24.69);
    M::CalculaValores(l, c);
    // After the Yes the base comes from the goods value, although the list price and its modality
    // are still set.
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_ICMS"), 1000);
    // 12 % of 1000 is 120, and half of that is deferred.
    EXPECT_DOUBLE_EQ(l.n("VALOR_ICMS_NFE"), 60);
    // One question for each run with a filled base, not one for each tax.
    EXPECT_EQ(perguntas, 2);
}

TEST(CalculaValores, NotTaxedSituations)
{
    // Transfer note, "090": the rate last typed, the value kept or recomputed from it.
    Linha l = item();
    l.campos["BASE_CALCULO_ICMS"] = 1000.0;
    l.campos["VALOR_ICMS_NFE"] = 70.0;
    M::Contexto c = contexto(3, 2, 2, {});
    c.nota.transferenciaOuRegime = true;
    c.situacaoIcms = QStringLiteral("090");
    // The typed 7 has to replace the 12 that the row holds.
    c.aliquotaDigitada = dinheiro(7);
    M::CalculaValores(l, c);
    EXPECT_DOUBLE_EQ(l.n("ICMS"), 7);
    // No switch is on, so the value stands: the 70 entered with the row is kept even though the
    // rate was rewritten.
    EXPECT_DOUBLE_EQ(l.n("VALOR_ICMS_NFE"), 70);
    c.chaves = chaves({&K::atualiza_valor_imposto});
    // The base is changed so that a recomputed value, 7 % of 500 = 35, cannot be mistaken for the
    // kept 70.
    l.campos["BASE_CALCULO_ICMS"] = 500.0;
    M::CalculaValores(l, c);
    EXPECT_DOUBLE_EQ(l.n("VALOR_ICMS_NFE"), 35);
    // Another code on the same invoice: rate and value 0; IPI not taxed: its base counts VALOR_IPI;
    // PIS/COFINS type 2: bases recomputed, values untouched.
    Linha o = item();
    // A mark that no rate would give on this item, to show that the PIS value is not written.
    o.campos["VALOR_PIS_NFE"] = 9.99;
    c.situacaoIcms = QStringLiteral("040");
    c.chaves = chaves({&K::atualiza_base_ipi, &K::atualiza_valor_ipi, &K::atualiza_base_pis_cofins, &K::atualiza_valor_pis});
    M::CalculaValores(o, c);
    // No ICMS switch is on in this run. For this code the rate is cleared by the situation itself,
    // whatever the switches say.
    EXPECT_DOUBLE_EQ(o.n("ICMS"), 0);
    EXPECT_DOUBLE_EQ(o.n("VALOR_ICMS_NFE"), 0);
    EXPECT_DOUBLE_EQ(o.n("IPI"), 0);
    // 1000 of goods plus the 50 in VALOR_IPI.
    EXPECT_DOUBLE_EQ(o.n("BASE_CALCULO_IPI"), 1050);
    EXPECT_DOUBLE_EQ(o.n("BASE_CALCULO_PIS"), 1000);
    // The switch for the PIS value is on, but for type 2 it has no effect; the base is still
    // rebuilt.
    EXPECT_DOUBLE_EQ(o.n("VALOR_PIS_NFE"), 9.99);
}

TEST(CalculaValores, SingleRunWithNothingToChangeWritesNothing)
{
    // The stored values are already right: 12 % of 16464 is 1975.68, and 1.65 % is 271.656,
    // rounded to 271.66. Recomputing them gives the same cents, so the engine must not touch the
    // row.
    Linha l{{"VALOR_MERCADORIA", 16464.0}, {"ICMS", 12.0}, {"BASE_CALCULO_ICMS", 16464.0}, {"VALOR_ICMS_NFE", 1975.68},
            {"BASE_CALCULO_PIS", 16464.0}, {"ALIQUOTA_PERCENTUAL_PIS", 1.65}, {"VALOR_PIS_NFE", 271.66}};
    M::Contexto c = contexto(1, 2, 1, chaves({&K::atualiza_valor_imposto, &K::atualiza_valor_pis}));
    c.tipos.reducao = 0;
    M::CalculaValores(l, c);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(l.escritos.empty()) << l.escritos.front();
}

TEST(CalculaBasePisCofins, DeductsTheHighlightedIcmsAndThePovertyFundByFlag)
{
    Linha l{{"VALOR_ICMS_DESTACADO_NFE", 120.0}, {"DIFAL_VALOR_COMBATE_POBREZA", 20.0}};
    // Before the deductions both bases are 1000 + 50 - 10 = 1040. The first flag takes the ICMS of
    // 120 off the PIS base, giving 920, and the last takes the poverty fund's 20 off the COFINS
    // base, giving 1020. Mixed flags show that the two bases are decided apart.
    M::CalculaBasePisCofins(l, dinheiro(1000), dinheiro(50), dinheiro(10), Currency(), {true, false, false, true});
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_PIS"), 920);
    EXPECT_DOUBLE_EQ(l.n("BASE_CALCULO_COFINS"), 1020);
}

// ---- Relief ----

struct CasoDesoneracao {
    const char* nome;
    M::CondicoesDesoneracao c;
    // The relief rate, the ICMS base and the goods value of the row, then the relief it already
    // holds. A relief above 0 brings an old reason and code along.
    double A, B, V, valorAntes;
    double valor;
    int motivo;            // 0: none written
    const char* codigo;    // nullptr: none written
};

// Starts from a customer with benefit, resolution 1 and taxation type 2, and lets f change what
// the case is about. Without f the std::function is empty and must not be called, hence the test
// before the call.
M::CondicoesDesoneracao cond(const char* metodo, std::function<void(M::CondicoesDesoneracao&)> f = {})
{
    M::CondicoesDesoneracao c;
    c.metodo = QString::fromLatin1(metodo);
    c.beneficio = true;
    c.resolucao = 1;
    c.tipoTributacao = 2;
    if (f) f(c);
    return c;
}

class DesoneracaoTest : public ::testing::TestWithParam<CasoDesoneracao> {};

TEST_P(DesoneracaoTest, ReliefByBillingMethod)
{
    const CasoDesoneracao& k = GetParam();
    Linha l{{"ALIQUOTA_DESONERACAO", k.A}, {"BASE_CALCULO_ICMS", k.B}, {"VALOR_MERCADORIA", k.V},
            {"REDUCAO_ICMS", k.c.reducao.toDouble()}, {"VALOR_DESONERACAO", k.valorAntes}};
    // The old reason and code make the outcomes distinguishable: a kept relief still shows 9 and
    // "ANTIGO", a cleared one an empty code.
    if (k.valorAntes > 0) {
        l.campos["MOTIVO_DESONERACAO_ICMS"] = 9;
        l.campos["COD_AJUSTE_ICMS_DESONERADO"] = "ANTIGO";
    }
    // Applying succeeds even when the decision is to keep or to clear; it fails when the chosen
    // formula has no result.
    ASSERT_TRUE(M::AplicaDesoneracao(l, M::DecideDesoneracao(k.c), QStringLiteral("MS10000020"))) << k.nome;
    EXPECT_NEAR(l.n("VALOR_DESONERACAO"), k.valor, 1e-9) << k.nome;
    if (k.motivo) EXPECT_EQ(l.valor("MOTIVO_DESONERACAO_ICMS").toInt(), k.motivo) << k.nome;
    else if (k.valorAntes == 0) EXPECT_TRUE(l.valor("MOTIVO_DESONERACAO_ICMS").isEmptyOrNull()) << k.nome;
    // An empty string demands that the code was cleared, while a null pointer leaves the code
    // unchecked.
    if (k.codigo) EXPECT_EQ(M::Texto(l, "COD_AJUSTE_ICMS_DESONERADO"), QString::fromLatin1(k.codigo)) << k.nome;
}

// F1 is the rate on the ICMS base: 7 % of 1000 = 70. F2 first puts the tax back into the goods
// value: 880 / (1 - 0.12) = 1000, and 12 % of it is 120. F3 works like F2 and then applies the
// reduction: 1000 / 0.82 x 18 % = 219.51, of which R = 50 leaves 109.76.
INSTANTIATE_TEST_SUITE_P(Metodos, DesoneracaoTest, ::testing::Values(
    CasoDesoneracao{"M SUFRAMA valid: F1 reason 7", cond("METODO_M", [](auto& c) { c.suframa = c.suframaValida = true; }),
                    7, 1000, 1000, 0, 70, 7, nullptr},
    CasoDesoneracao{"M public body without SUFRAMA: reason 8", cond("METODO_M", [](auto& c) { c.orgaoPublico = true; }),
                    7, 1000, 1000, 0, 70, 8, nullptr},
    CasoDesoneracao{"M public body, SUFRAMA expired: reason 7", cond("METODO_M", [](auto& c) { c.orgaoPublico = c.suframa = true; }),
                    7, 1000, 1000, 0, 70, 7, nullptr},
    CasoDesoneracao{"M benefit, no resolution: F1 reason 9", cond("METODO_M", [](auto& c) { c.resolucao = 0; }),
                    12, 500, 880, 0, 60, 9, nullptr},
    CasoDesoneracao{"M no benefit: cleared", cond("METODO_M", [](auto& c) { c.beneficio = false; }),
                    12, 500, 880, 33, 0, 0, ""},
    CasoDesoneracao{"E T=2, P=1: F2 reason 9 with code", cond("METODO_E"), 12, 0, 880, 0, 120, 9, "MS10000020"},
    CasoDesoneracao{"E T=1 D=0 TR>=1 R=50: F3", cond("METODO_E", [](auto& c) { c.tipoTributacao = 1; c.tipoReducao = 1; c.reducao = dinheiro(50); }),
                    18, 0, 1000, 0, 109.76, 9, "MS10000020"},
    CasoDesoneracao{"E T=1 D=1: F2", cond("METODO_E", [](auto& c) { c.tipoTributacao = 1; c.diferimento = 1; }),
                    12, 0, 880, 0, 120, 9, "MS10000020"},
    CasoDesoneracao{"E T=1 D=0 TR>=1 R=0: cleared", cond("METODO_E", [](auto& c) { c.tipoTributacao = 1; c.tipoReducao = 1; }),
                    18, 0, 1000, 44, 0, 0, ""},
    CasoDesoneracao{"E benefit, P=0: kept", cond("METODO_E", [](auto& c) { c.resolucao = 0; }), 12, 0, 880, 55, 55, 9, "ANTIGO"},
    CasoDesoneracao{"H T other, P=1: as E", cond("METODO_H", [](auto& c) { c.tipoTributacao = 3; }), 12, 0, 880, 0, 120, 9, "MS10000020"},
    CasoDesoneracao{"H with SUFRAMA: F1 reason 7", cond("METODO_H", [](auto& c) { c.suframa = c.suframaValida = true; }),
                    7, 1000, 1000, 0, 70, 7, nullptr},
    CasoDesoneracao{"O with SUFRAMA: kept", cond("METODO_O", [](auto& c) { c.suframa = true; }), 12, 0, 880, 55, 55, 9, "ANTIGO"},
    CasoDesoneracao{"P without SUFRAMA: E table", cond("METODO_P"), 12, 0, 880, 0, 120, 9, "MS10000020"},
    CasoDesoneracao{"rate 0, no S: cleared", cond("METODO_E", [](auto& c) { c.beneficio = false; }), 0, 0, 880, 55, 0, 0, ""},
    CasoDesoneracao{"unknown method: kept", cond("METODO_A"), 12, 0, 880, 55, 55, 9, "ANTIGO"}));

TEST(Desoneracao, FullRateHasNoReliefByDivisionAndStoresNothing)
{
    // At 100 % the divisor 1 - 1 is 0, so the two formulas that divide return no value. F1
    // multiplies and still gives 880.
    EXPECT_FALSE(M::ValorDesoneracao(M::Formula::F2, dinheiro(100), dinheiro(0), dinheiro(880), dinheiro(0)));
    EXPECT_FALSE(M::ValorDesoneracao(M::Formula::F3, dinheiro(100), dinheiro(0), dinheiro(880), dinheiro(50)));
    EXPECT_EQ(*M::ValorDesoneracao(M::Formula::F1, dinheiro(100), dinheiro(880), dinheiro(0), dinheiro(0)), dinheiro(880));
    Linha l{{"ALIQUOTA_DESONERACAO", 100.0}, {"VALOR_MERCADORIA", 880.0}, {"VALOR_DESONERACAO", 12.0}};
    // With these conditions METODO_E uses F2, so the row gets no relief and the call reports
    // false. The old 12 stays, because nothing is written before the formula has a result.
    EXPECT_FALSE(M::AplicaDesoneracao(l, M::DecideDesoneracao(cond("METODO_E")), QStringLiteral("K")));
    EXPECT_TRUE(l.escritos.empty());
}

} // namespace
