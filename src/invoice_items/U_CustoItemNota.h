#pragma once
// The stock cost of an invoice item and the chain of complementary invoices it is summed over.
// The cost of one item row: goods value with IPI, ICMS ST and DIFAL, less the credited taxes and
// the stock discount, plus the surcharge and the item's share of the invoice's expenses and
// freight, less its share of the invoice's discounts. Nothing is rounded.
#include <functional>
#include <optional>
#include <vector>

namespace U_CustoItemNota {

struct LinhaCusto {
    double valorMercadoria = 0, quantidadeUnd = 0;
    double totalProdutosNota = 0, descontosNota = 0, despesasNota = 0, freteNota = 0;
    double percentualDesconto = 0, valorDesconto = 0, percentualAcrescimo = 0, valorAcrescimo = 0;
    double valorIpi = 0, ipi = 0, icms = 0, reducaoIcms = 0, valorPis = 0, valorCofins = 0, valorIcmsSt = 0;
    bool creditaIpi = false, creditaIcms = false, creditaPis = false, creditaCofins = false, creditaDifal = false;
    double valorDifal = 0;   // taken only when creditaDifal
};

double CustoItemNota(const LinhaCusto& l);

// One invoice of a chain: its key, company, supplier (or customer) and return flag.
struct NotaCadeia {
    double sequencial = 0, empresa = 0, cliFor = 0, devolucao = 0;
};
// The invoice that complements (or that is complemented by) the given one, if any.
using Vizinha = std::function<std::optional<NotaCadeia>(const NotaCadeia&)>;

struct Cadeia {
    std::vector<NotaCadeia> notas;   // from the last complementary invoice back to the first
    std::optional<double> ciclo;     // the key met twice, when the chain loops
};
// Walks forward to the last complementary invoice, then back through the complemented ones.
// A key met again in either direction ends that direction there.
Cadeia PercorreCadeia(const NotaCadeia& inicio, const Vizinha& complementar, const Vizinha& origem);

} // namespace U_CustoItemNota
