/*
 * Works out an item's net cost from its own and the invoice's amounts, and separately walks linked
 * invoices through callbacks the caller supplies. Neither function keeps state between calls, and
 * the two do not call each other.
 */
#include "invoice_items/U_CustoItemNota.h"

#include <set>

namespace U_CustoItemNota {

double CustoItemNota(const LinhaCusto& l)
{
    const double vm = l.valorMercadoria;
    // The item's share of the products in percent, 200 of 1000 giving 20, so a freight of 50 adds
    // 10; a zero total gives no share.
    const double s = l.totalProdutosNota != 0 ? vm * 100 / l.totalProdutosNota : 0;
    const double dn = l.descontosNota * s / 100;
    const double en = l.despesasNota * s / 100;
    const double fn = l.freteNota * s / 100;
    // A nonzero percentage wins over the fixed value.
    const double d = l.percentualDesconto != 0 ? l.percentualDesconto * vm / 100 : l.valorDesconto;
    const double a = l.percentualAcrescimo != 0 ? l.percentualAcrescimo * vm / 100 : l.valorAcrescimo;
    const double ci = l.creditaIpi ? l.ipi * vm / 100 : 0;
    double cm = 0;
    if (l.creditaIcms) {
        const double x = vm - dn - d + a;
        const double b = x - x * l.reducaoIcms / 100;
        // A base reduced to nothing gives no credit.
        cm = l.icms * b / 100;
    }
    const double cp = l.creditaPis ? l.valorPis : 0;
    const double cc = l.creditaCofins ? l.valorCofins : 0;
    const double df = l.creditaDifal ? l.valorDifal : 0;
    return vm + l.valorIpi - ci - cm - cp - cc + a - d - dn + en + fn + l.valorIcmsSt + df;
}

Cadeia PercorreCadeia(const NotaCadeia& inicio, const Vizinha& complementar, const Vizinha& origem)
{
    Cadeia c;
    NotaCadeia atual = inicio;
    std::set<double> vistas{atual.sequencial};
    while (std::optional<NotaCadeia> n = complementar(atual)) {
        if (!vistas.insert(n->sequencial).second) {
            c.ciclo = n->sequencial;
            break;
        }
        atual = *n;
    }
    // The second walk starts a fresh set, since origin links may lead back through notes the first
    // walk passed; ciclo keeps the first repeat found.
    vistas = {atual.sequencial};
    c.notas.push_back(atual);
    while (std::optional<NotaCadeia> o = origem(atual)) {
        if (!vistas.insert(o->sequencial).second) {
            if (!c.ciclo) c.ciclo = o->sequencial;
            break;
        }
        atual = *o;
        c.notas.push_back(atual);
    }
    return c;
}

} // namespace U_CustoItemNota
