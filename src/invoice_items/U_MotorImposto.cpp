/*
 * Runs the item's tax arithmetic on a row reached through the Registro interface. A field exit
 * becomes a set of switches in ChavesDoInicio; CalculaValores takes them with the invoice's
 * amounts and the tax types, shares the invoice's extras to the item and writes ICMS, IPI, ST,
 * PIS/COFINS and ISS in that order, with later steps rereading what earlier ones left in the row.
 * Relief is a separate path: DecideDesoneracao picks an action and a formula, ValorDesoneracao
 * computes the amount and AplicaDesoneracao writes it.
 */
#include "invoice_items/U_MotorImposto.h"

#include <cmath>

namespace U_MotorImposto {

namespace {

using i128 = __int128;

constexpr std::int64_t kEscala = 10000;   // Currency's raw units per unit

// Integer division cuts towards zero and the remainder takes the sign of n, so a half or more
// moves the quotient one step away from zero: -25 / 10 gives -2 with remainder -5, hence -3. The
// divisor is made positive first because the half test compares against it; it must not be 0.
std::int64_t divideArredondando(i128 n, i128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const i128 q = n / d, resto = n % d;
    if (2 * (resto < 0 ? -resto : resto) >= d) return std::int64_t(n < 0 ? q - 1 : q + 1);
    return std::int64_t(q);
}

// With par a half goes to the even cent: 1.2250 stays at 1.22 and 1.2350 becomes 1.24. Without it
// both go up, to 1.23 and 1.24. A negative amount mirrors this through sinal.
Currency arredonda(Currency v, bool par)
{
    const std::int64_t raw = v.raw(), passo = 100;   // a cent in raw units
    std::int64_t q = raw / passo, resto = raw % passo;
    const std::int64_t r = resto < 0 ? -resto : resto;
    const int sinal = raw < 0 ? -1 : 1;
    if (2 * r > passo || (2 * r == passo && (!par || (q % 2) != 0))) q += sinal;
    return Currency::fromRaw(q * passo);
}

const Currency kCem = Currency::fromRaw(100 * kEscala);

// An empty value equals only another empty one; two filled ones are compared as four-decimal
// money, so differences beyond the fourth decimal do not count as a change.
bool mesmoValor(const Variant& atual, const Variant& novo)
{
    if (atual.isEmptyOrNull() || novo.isEmptyOrNull()) return atual.isEmptyOrNull() == novo.isEmptyOrNull();
    return Dinheiro(atual) == Dinheiro(novo);
}

// The zero-over-empty test has to come before mesmoValor, which would see an empty column and a 0
// as different and mark the row as changed.
void escreve(Registro& r, const char* campo, const Variant& v)
{
    const Variant atual = r.valor(campo);
    // A zero over an empty column changes nothing the engine or the save would see.
    if (atual.isEmptyOrNull() && !v.isEmptyOrNull() && Dinheiro(v) == Currency()) return;
    if (mesmoValor(atual, v)) return;
    r.define(campo, v);
}

} // namespace

// ---- Exact money ----

Currency Dinheiro(double v) { return std::isfinite(v) ? Currency::fromDouble(v) : Currency(); }

Currency Dinheiro(const Variant& v)
{
    if (v.isEmptyOrNull()) return {};
    try {
        return v.toCurrency();
    } catch (const std::exception&) {
        return {};
    }
}

Currency MulDiv(Currency a, Currency b, Currency c)
{
    // Two raw amounts multiplied can exceed 64 bits, hence the 128-bit product. The scales cancel:
    // 200 x 18 / 100 is 2000000 x 180000 / 1000000 = 360000 raw, that is 36.00.
    return Currency::fromRaw(divideArredondando(i128(a.raw()) * b.raw(), c.raw()));
}

Currency Percentual(Currency valor, Currency taxa) { return MulDiv(valor, taxa, kCem); }
Currency Centavos(Currency v) { return arredonda(v, false); }
Currency CentavosPar(Currency v) { return arredonda(v, true); }

// ---- Switches ----

Chaves ChavesDoInicio(Inicio inicio, const Liberacoes& lib, bool mudou)
{
    // Every switch starts off and a case turns on what its field affects. A value switch is the
    // negation of its release box, so an amount the user has released is not recomputed.
    Chaves c;
    switch (inicio) {
    case Inicio::Abertura:
        break;
    case Inicio::SituacaoIcms:
        c.atualiza_base = mudou;
        c.atualiza_valor_imposto = !lib.icms;
        break;
    case Inicio::SituacaoIcmsPisCofins:
    case Inicio::BasePisCofins:
        // The two starts share the value switches; only the second run of the ICMS situation also
        // rebuilds the PIS/COFINS bases. Leaving a base field must not rebuild the base just
        // typed.
        c.atualiza_base_pis_cofins = inicio == Inicio::SituacaoIcmsPisCofins;
        c.atualiza_valor_pis = !lib.pis;
        c.atualiza_valor_cofins = !lib.cofins;
        break;
    case Inicio::BaseIcms:
        c.atualiza_valor_imposto = !lib.icms;
        break;
    case Inicio::ReducaoIcms:
        c.atualiza_base = !lib.baseIcms;
        c.atualiza_valor_imposto = !lib.icms;
        break;
    case Inicio::AliquotaDesoneracao:
        c.atualiza_valor_desoneracao = !lib.desoneracao;
        break;
    case Inicio::ValorMercadoria:
    case Inicio::QuantidadeCaixas: {
        // One flag drives the question and the IPI, PIS/COFINS and ISS bases. The ICMS base
        // follows its release box instead, whether or not the field changed.
        const bool m = inicio == Inicio::QuantidadeCaixas || mudou;
        c.pergunta = c.atualiza_base_ipi = c.atualiza_base_pis_cofins = c.atualiza_base_iss = m;
        c.atualiza_base = !lib.baseIcms;
        c.atualiza_valor_imposto = !lib.icms;
        c.atualiza_valor_ipi = !lib.ipi;
        c.atualiza_valor_pis = !lib.pis;
        c.atualiza_valor_cofins = !lib.cofins;
        c.atualiza_valor_iss = !lib.iss;
        break;
    }
    case Inicio::SituacaoIpi:
        c.atualiza_base_ipi = mudou;
        c.atualiza_valor_ipi = !lib.ipi;
        break;
    case Inicio::AliquotaIpi:
        c.atualiza_valor_ipi = !lib.ipi;
        break;
    case Inicio::SituacaoPisCofins:
        c.atualiza_base_pis_cofins = mudou;
        c.atualiza_valor_pis = !lib.pis;
        c.atualiza_valor_cofins = !lib.cofins;
        break;
    case Inicio::AliquotaPis:
        c.atualiza_valor_pis = !lib.pis;
        break;
    case Inicio::AliquotaCofins:
        c.atualiza_valor_cofins = !lib.cofins;
        break;
    case Inicio::Iss:
        c.atualiza_valor_iss = !lib.iss;
        break;
    }
    return c;
}

// ---- The item row ----

Currency Num(const Registro& r, const char* campo) { return Dinheiro(r.valor(campo)); }

QString Texto(const Registro& r, const char* campo)
{
    const Variant v = r.valor(campo);
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// Rounding happens before the comparison in escreve, so a result such as 10.004 does not touch a
// row that already holds 10.00.
void DefineValor(Registro& r, const char* campo, Currency v) { escreve(r, campo, Variant(Centavos(v).toDouble())); }
void DefineTaxa(Registro& r, const char* campo, Currency v) { escreve(r, campo, Variant(v.toDouble())); }

// ---- Sharing ----

Rateio RateiaNota(Currency vm, const Nota& n)
{
    Rateio r;
    const Currency total = n.totalProdutos + n.valorServico;
    // An invoice without a products total has nothing to share its amounts by.
    if (total != Currency()) {
        // With a discount of 10, goods of 200 and a total of 1000, the item takes 2. Zero or
        // negative invoice amounts are not shared.
        if (n.descontos > Currency()) r.desconto = MulDiv(n.descontos, vm, total);
        if (n.despesas > Currency()) r.despesas = MulDiv(n.despesas, vm, total);
    }
    // Freight has its own divisor and needs its own zero test: an invoice of services alone has a
    // total above 0 but no products to carry freight.
    if (n.frete > Currency() && n.totalProdutos != Currency()) r.despesas += MulDiv(n.frete, vm, n.totalProdutos);
    return r;
}

// ---- Bases and values ----

void CalculaValores(Registro& r, const Contexto& c)
{
    const Chaves& k = c.chaves;
    // Read once, before anything is written; the lambdas below read rates and bases from the row
    // at each call, so they see what earlier steps stored.
    const Currency vm = Num(r, "VALOR_MERCADORIA"), vt = Num(r, "VALOR_TOTAL");
    const Rateio rt = RateiaNota(vm, c.nota);
    const Currency e = rt.despesas, d = rt.desconto;
    const Currency liquido = vm + e - d;

    auto reduz = [&](Currency x) { return x - Percentual(x, Num(r, "REDUCAO_ICMS")); };
    auto padrao = [&] {
        // Modality 1 with a list price replaces the goods value by that price; the item's shares
        // of expenses and discount still apply to it.
        if (Num(r, "MODALIDADE_ICMS") == Dinheiro(1.0) && c.pauta > Currency()) return reduz(c.pauta + e - d);
        return liquido - Percentual(vt + e - d, Num(r, "REDUCAO_ICMS"));
    };
    // Settled before any write, so the base stored further down cannot change the decision. An
    // empty or zero base is built even when its switch is off.
    const bool precisaBase = r.valor("BASE_CALCULO_ICMS").isEmptyOrNull() || Num(r, "BASE_CALCULO_ICMS") == Currency() ||
                             k.atualiza_base;
    auto valorIcms = [&] { return Percentual(Num(r, "BASE_CALCULO_ICMS"), Num(r, "ICMS")); };
    auto valorDiferido = [&] {
        // The full tax keeps four decimals and only the final result is cut to cents. Base 1000 at
        // 18 with a deferral of 33.33: 180 - 59.994 = 120.006, stored as 120.01.
        const Currency cheio = MulDiv(Num(r, "BASE_CALCULO_ICMS"), Num(r, "ICMS"), kCem);
        return cheio - Percentual(cheio, Num(r, "ICMS_DIFERIDO"));
    };

    // ICMS.
    if (c.tipos.icms == 1) {
        // Cleared before the base is computed, because padrao and reduz read this column and would
        // otherwise apply a reduction that the tax type does not allow.
        if (c.tipos.reducao == 0) DefineTaxa(r, "REDUCAO_ICMS", {});
        if (!c.monofasico) {
            if (precisaBase) {
                DefineValor(r, "BASE_CALCULO_ICMS", padrao());
                if (k.atualiza_valor_imposto) DefineValor(r, "VALOR_ICMS_NFE", valorIcms());
            } else if (k.pergunta && c.confirmaBase && c.confirmaBase()) {
                DefineValor(r, "BASE_CALCULO_ICMS", reduz(liquido));
                if (k.atualiza_valor_imposto) DefineValor(r, "VALOR_ICMS_NFE", valorIcms());
            }
        }
        // Runs last under the same switch, so the stored value is the one net of deferral. It also
        // covers single-phase items, whose base is left alone, and the case where the user
        // declines to rebuild the base.
        if (k.atualiza_valor_imposto) DefineValor(r, "VALOR_ICMS_NFE", valorDiferido());
    } else {
        // Situation 090 on a transfer or special-regime invoice is the one case outside type 1
        // that keeps a rate, the one last typed.
        const bool outras = c.nota.transferenciaOuRegime && c.situacaoIcms == u"090";
        DefineTaxa(r, "ICMS", outras ? c.aliquotaDigitada : Currency());
        DefineTaxa(r, "REDUCAO_ICMS", {});
        if (!c.monofasico) {
            if (precisaBase) DefineValor(r, "BASE_CALCULO_ICMS", padrao());
            if (!outras) DefineValor(r, "VALOR_ICMS_NFE", {});
            if (k.atualiza_valor_imposto && c.nota.transferenciaOuRegime) DefineValor(r, "VALOR_ICMS_NFE", valorDiferido());
        }
    }
    // Called once the ICMS columns are final and before IPI, so the hook reads this run's base and
    // value.
    if (c.aposIcms) c.aposIcms();

    // IPI.
    if (c.tipos.ipi == 1) {
        if (k.atualiza_base_ipi) DefineValor(r, "BASE_CALCULO_IPI", liquido);
        if (k.atualiza_valor_ipi) DefineValor(r, "VALOR_IPI_NFE", Percentual(Num(r, "BASE_CALCULO_IPI"), Num(r, "IPI")));
    } else {
        DefineTaxa(r, "IPI", {});
        // Here the VALOR_IPI amount goes into the base, while the rate and the computed tax are
        // zeroed.
        if (k.atualiza_base_ipi) DefineValor(r, "BASE_CALCULO_IPI", Num(r, "VALOR_IPI") + liquido);
        if (k.atualiza_valor_ipi) DefineValor(r, "VALOR_IPI_NFE", {});
    }

    // ICMS ST: the group that the situation excludes is emptied.
    if (c.tipos.st == 1) {
        // Needs a real null, which DefineTaxa cannot write; the test first keeps an already empty
        // column from being assigned again.
        if (!r.valor("FORMATO_ICMS_ST_RETIDO").isEmptyOrNull()) r.define("FORMATO_ICMS_ST_RETIDO", Variant::null());
        DefineValor(r, "BASE_CALCULO_ICMS_ST_RETIDO", {});
        DefineTaxa(r, "ALIQUOTA_ICMS_ST_RETIDO", {});
        DefineTaxa(r, "ALIQUOTA_RED_ICMS_ST_RETIDO", {});
    } else {
        DefineValor(r, "BASE_CALCULO_ICMS_ST", {});
        DefineTaxa(r, "ALIQUOTA_ICMS_ST", {});
        DefineTaxa(r, "ALIQUOTA_REDUCAO_ICMS_ST", {});
        DefineTaxa(r, "ANULACAO_PROPORCIONAL", {});
        if (Num(r, "FORMATO_ICMS_ST_RETIDO") == Dinheiro(1.0) && !r.valor("FORMATO_ICMS_ST_RETIDO").isEmptyOrNull() &&
            Num(r, "VALOR_ICMS_ST_RETIDO") == Currency())
            DefineValor(r, "VALOR_ICMS_ST", {});
    }

    // PIS/COFINS bases and values.
    if (k.atualiza_base_pis_cofins) {
        DefineValor(r, "BASE_CALCULO_PIS", liquido);
        // Copied from the stored PIS base, so both start from the same rounded amount.
        DefineValor(r, "BASE_CALCULO_COFINS", Num(r, "BASE_CALCULO_PIS"));
    }
    // Placed between the plain bases and the values: the hook may replace the bases, and the taxes
    // below must be taken on what it leaves. It does not depend on the base switch.
    if (Num(r, "VALOR_ICMS_DESTACADO_NFE") > Currency() && c.basePisCofins) c.basePisCofins(rt);
    if (c.tipos.pisCofins == 1 || c.tipos.pisCofins == 3) {
        if (k.atualiza_valor_pis)
            DefineValor(r, "VALOR_PIS_NFE", Percentual(Num(r, "BASE_CALCULO_PIS"), Num(r, "ALIQUOTA_PERCENTUAL_PIS")));
        if (k.atualiza_valor_cofins)
            DefineValor(r, "VALOR_COFINS_NFE", Percentual(Num(r, "BASE_CALCULO_COFINS"), Num(r, "ALIQUOTA_PERCENTUAL_COFINS")));
    }

    // ISS, whatever the situations.
    if (k.atualiza_base_iss) DefineValor(r, "BASE_CALCULO_ISS", liquido);
    if (k.atualiza_valor_iss) DefineValor(r, "VALOR_ISS", Percentual(Num(r, "BASE_CALCULO_ISS"), Num(r, "ALIQUOTA_ISS")));
}

// Both bases start from one total and each deducts by its own flags. Goods 1000, expenses 50,
// discounts 20 and ICMS 180 give 850 for a tax that deducts the ICMS and 1030 for one that does
// not.
void CalculaBasePisCofins(Registro& r, Currency vm, Currency despesas, Currency descontos, Currency acrescimo,
                          const Deducoes& d)
{
    const Currency t = vm + despesas - descontos + acrescimo;
    const Currency icms = Num(r, "VALOR_ICMS_DESTACADO_NFE"), fecp = Num(r, "DIFAL_VALOR_COMBATE_POBREZA");
    DefineValor(r, "BASE_CALCULO_PIS", t - (d.icmsPis ? icms : Currency()) - (d.fecpPis ? fecp : Currency()));
    DefineValor(r, "BASE_CALCULO_COFINS", t - (d.icmsCofins ? icms : Currency()) - (d.fecpCofins ? fecp : Currency()));
}

// ---- Relief ----

namespace {

Desoneracao limpa() { return {Desoneracao::Limpar, Formula::F1, 0, false}; }
Desoneracao desonera(Formula f, int motivo, bool codigo) { return {Desoneracao::Desonera, f, motivo, codigo}; }

// The tax-type rows of the M and E tables once the benefit holds and the resolution column applies.
Desoneracao comResolucao(const CondicoesDesoneracao& c)
{
    // A type other than 1 takes F2. Type 1 takes F2 under deferral 1, or F3 when there is no
    // deferral, a reduction type of at least 1 and a positive reduction; the other combinations
    // clear the relief.
    if (c.tipoTributacao != 1) return desonera(Formula::F2, 9, true);
    if (c.diferimento != 0 || c.tipoReducao < 1) return c.diferimento == 1 ? desonera(Formula::F2, 9, true) : limpa();
    return c.reducao > Currency() ? desonera(Formula::F3, 9, true) : limpa();
}

Desoneracao tabelaM(const CondicoesDesoneracao& c)
{
    if (!c.beneficio) return limpa();
    if (c.resolucao == 0) return desonera(Formula::F1, 9, false);
    return comResolucao(c);
}

Desoneracao tabelaE(const CondicoesDesoneracao& c)
{
    if (!c.beneficio) return limpa();
    // Returns the default action, Manter: the row keeps the relief it has, unlike a missing
    // benefit, which clears it.
    if (c.resolucao != 1) return {};
    return comResolucao(c);
}

Desoneracao suframaOuOrgao(const CondicoesDesoneracao& c)
{
    // Reason 8 is given to a public body only when the SUFRAMA field is empty; a filled one gives
    // 7 even when its validity has passed.
    return desonera(Formula::F1, c.orgaoPublico && !c.suframa ? 8 : 7, false);
}

} // namespace

// M and H let SUFRAMA or a public body win over their table, E goes straight to its table, and O
// and P leave the row alone when SUFRAMA is filled. An unknown method also keeps the row as it is.
Desoneracao DecideDesoneracao(const CondicoesDesoneracao& c)
{
    const bool s = c.suframaValida || c.orgaoPublico;
    if (c.metodo == u"METODO_M") return s ? suframaOuOrgao(c) : tabelaM(c);
    if (c.metodo == u"METODO_E") return tabelaE(c);
    if (c.metodo == u"METODO_H") return s ? suframaOuOrgao(c) : tabelaE(c);
    if (c.metodo == u"METODO_O" || c.metodo == u"METODO_P") return c.suframa ? Desoneracao{} : tabelaE(c);
    return {};
}

// F1 is the rate on the ICMS base. For F2, a goods value of 800 at rate 20 gives 800 x 20 / 80 =
// 200.
std::optional<Currency> ValorDesoneracao(Formula f, Currency A, Currency B, Currency V, Currency R)
{
    const i128 a = A.raw(), cem = kCem.raw();
    switch (f) {
    case Formula::F1:
        return Percentual(B, A);
    case Formula::F2:
        if (a == cem) return std::nullopt;
        // V / (1 - A/100) x A/100 = V x A / (100 - A)
        return Currency::fromRaw(divideArredondando(i128(V.raw()) * a, cem - a));
    case Formula::F3: {
        if (a == cem) return std::nullopt;
        // (1 - A/100 x (1 - R/100)) x V / (1 - A/100) - V, all in raw units of 10^-4
        const i128 fator = cem * cem - a * (cem - i128(R.raw()));
        // One division for the whole expression, so there is one rounding. A 20, R 50 and V 800:
        // 0.9 x 800 / 0.8 = 900, less 800 leaves 100.
        return Currency::fromRaw(divideArredondando(i128(V.raw()) * fator, cem * (cem - a)) - V.raw());
    }
    }
    return std::nullopt;
}

bool AplicaDesoneracao(Registro& r, const Desoneracao& d, const QString& codigoAjuste)
{
    switch (d.acao) {
    case Desoneracao::Manter:
        return true;
    case Desoneracao::Limpar:
        // The reason and the code are cleared together with a positive value; a row without relief
        // is not touched.
        if (Num(r, "VALOR_DESONERACAO") > Currency()) {
            DefineValor(r, "VALOR_DESONERACAO", {});
            r.define("MOTIVO_DESONERACAO_ICMS", Variant::null());
            r.define("COD_AJUSTE_ICMS_DESONERADO", Variant::null());
        }
        return true;
    case Desoneracao::Desonera: {
        const std::optional<Currency> v = ValorDesoneracao(d.formula, Num(r, "ALIQUOTA_DESONERACAO"), Num(r, "BASE_CALCULO_ICMS"),
                                                           Num(r, "VALOR_MERCADORIA"), Num(r, "REDUCAO_ICMS"));
        if (!v) return false;
        r.define("VALOR_DESONERACAO", Variant(Centavos(*v).toDouble()));
        // A relief of 0 is stored without a reason or code, and the columns keep what they had.
        if (*v > Currency()) {
            r.define("MOTIVO_DESONERACAO_ICMS", Variant(d.motivo));
            if (d.comCodigo) r.define("COD_AJUSTE_ICMS_DESONERADO", codigoAjuste.isEmpty() ? Variant::null() : Variant(codigoAjuste));
        }
        return true;
    }
    }
    return true;
}

} // namespace U_MotorImposto
