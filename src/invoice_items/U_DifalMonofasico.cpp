/*
 * Turns plain input structs into plain results and keeps nothing between calls. CalculaPartilha
 * normalises the percentages, then either works from the database's base and value, cutting with
 * T2 in form "U", or rebuilds the destination base itself and rounds with R2. CalculaMonofasico
 * copies its input and recomputes the fields of the matching situation, base first, because later
 * amounts read earlier ones; an unknown code returns the copy as it came.
 */
#include "invoice_items/U_DifalMonofasico.h"

#include <cmath>
#include "platform/core/Formats.h"

namespace U_DifalMonofasico {

double R2(double v) { return std::nearbyint(v * 100.0) / 100.0; }

double T2(double v) { return plat::roundTo(v, -2); }

ResultadoPartilha CalculaPartilha(const EntradaPartilha& e, const Arredonda& redonda)
{
    ResultadoPartilha r;
    r.percentualPartilha = e.percentualPartilha == 0 ? 100.0 : e.percentualPartilha;
    r.percentualPobreza = e.percentualPobreza > 0 ? e.percentualPobreza : 0.0;
    // The percentages are already normalised here, so a zeroed result still hands them back for
    // storing.
    if (e.aliquotaDestino <= 0 || e.aliquotaInterestadual <= 0 || r.percentualPartilha <= 0) {
        r.zerado = true;
        return r;
    }
    const double base = e.baseIcms;
    const double o = T2(e.aliquotaInterestadual * base / 100);
    double q = 0;
    if (e.forma == u"U") {
        r.baseDestino = e.baseBanco;
        q = e.valorBanco;
        if (e.reducaoDestino > 0) {
            const double reduzida = redonda(r.baseDestino - r.baseDestino * e.reducaoDestino / 100, 2);
            // Destination tax on the reduced base less the interstate tax. With both bases 1000,
            // reduction 10, rates 18 and 12: 18 % of 900 is 162, less 120 leaves 42.
            q = T2(e.aliquotaDestino / 100 * reduzida) - o;
        }
        r.valorDestino = T2(r.percentualPartilha / 100 * q);
        r.valorInicio = T2((100 - r.percentualPartilha) / 100 * q);
        r.valorPobreza = r.percentualPobreza > 0 ? T2(r.percentualPobreza / 100 * r.baseDestino) : 0.0;
        return r;
    }
    if (e.reducaoDestino <= 0 && r.percentualPobreza <= 0) {
        r.baseDestino = e.baseBanco;
        q = e.valorBanco;
    } else {
        double reduzida = R2(base - o);
        if (e.reducaoDestino > 0) reduzida = R2(reduzida - e.reducaoDestino * reduzida / 100);
        double t = (e.aliquotaDestino + r.percentualPobreza) / 100;
        if (t >= 1 && e.aliquotaDestino < 100) t = e.aliquotaDestino / 100;
        // A rate of 100 % or more leaves no divisor: it is held at 99 %.
        if (t >= 1) t = 0.99;
        // The tax is part of its own base. Base 1000, rates 18 and 12, poverty 2: 1000 - 120 =
        // 880, 880 / 0.80 = 1100, and q = 220 - 120 = 100.
        r.baseDestino = R2(reduzida / (1 - t));
        q = R2(r.baseDestino * t) - o;
    }
    r.valorPobreza = r.percentualPobreza > 0 ? R2(r.percentualPobreza / 100 * base) : 0.0;
    r.valorDestino = R2((q - r.valorPobreza) * r.percentualPartilha / 100);
    // Taken as the remainder, so the two shares add up exactly; form "U" rounds each share by
    // itself.
    r.valorInicio = R2((q - r.valorPobreza) - r.valorDestino);
    return r;
}

EntradaMonofasico CalculaMonofasico(const EntradaMonofasico& e, const Arredonda& redonda)
{
    EntradaMonofasico s = e;
    const double q = e.quantidade;
    if (e.codigo == u"02") {
        if (!e.liberaBase) s.baseIcms = q;
        if (!e.liberaValor) s.valorIcms = redonda(s.icms * s.baseIcms, 2);
    } else if (e.codigo == u"15") {
        // A quantity of 1000 with a blend of 14 gives a base of 860, and the retention base below
        // becomes 0.14 x 860 / 0.86 = 140.
        if (!e.liberaBase) s.baseIcms = redonda(q - q * s.indiceMistura / 100, 4);
        if (!e.liberaValor) s.valorIcms = redonda(s.icms * s.baseIcms, 2);
        // The blend's share, carried at the retention rate; a blend of 100 % leaves nothing to carry.
        if (!e.liberaQBCMonoReten)
            s.qBCMonoReten = s.indiceMistura >= 100 ? 0.0
                                                    : redonda(s.indiceMistura / 100 * s.baseIcms / (1 - s.indiceMistura / 100), 2);
        if (!e.liberaVICMSMonoReten) s.vICMSMonoReten = redonda(s.adRemIcmsReten * s.qBCMonoReten, 2);
        const double anp = s.codigoProdutoAnp;
        if (s.percentualDestino > 0 && (anp == 420102004 || anp == 420102005 || anp == 420105001) && !e.liberaVICMSMonoReten) {
            // Up to 2 the figure is used as a factor, above 2 as a percentage: 50 halves the
            // value.
            const double k = s.percentualDestino > 2 ? 100 : 1;
            s.vICMSMonoReten = redonda(s.percentualDestino / k * s.vICMSMonoReten, 2);
        }
    } else if (e.codigo == u"53") {
        if (!e.liberaBase) s.baseIcms = q;
        s.vICMSMonoOp = redonda(s.icms * s.baseIcms, 2);
        s.vICMSMonoDif = s.icmsDiferido <= 0 ? 0.0 : redonda(s.vICMSMonoOp * s.icmsDiferido / 100, 2);
        if (!e.liberaValor) s.valorIcms = redonda(s.vICMSMonoOp - s.vICMSMonoDif, 2);
    } else if (e.codigo == u"61") {
        s.baseIcms = 0;
        s.valorIcms = 0;
        if (!e.liberaQBCMonoRet) s.qBCMonoRet = q;
        if (!e.liberaVICMSMonoRet) s.vICMSMonoRet = redonda(s.qBCMonoRet * s.adRemIcmsRet, 2);
    }
    return s;
}

} // namespace U_DifalMonofasico
