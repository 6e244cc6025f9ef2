#pragma once
// The arithmetic of two tax tabs of the material item editor, free of screens and datasets: the
// split of the ICMS rate difference (DIFAL) between the states of origin and destination with the
// poverty-fund share, and the single-phase fuel ICMS by the last two digits of the situation.
//
// Three roundings meet here and are not interchangeable: R2 is round(x * 100) / 100 with halves
// to even, T2 the platform's round-to-digits (halves to even as well) and the database's ROUND
// (halves away from zero), which the caller hands in so that the figures are the database's own.
#include <functional>
#include <QString>

namespace U_DifalMonofasico {

// The database's ROUND(valor, casas).
using Arredonda = std::function<double(double valor, int casas)>;

struct EntradaPartilha {
    QString forma;                 // the DIFAL calculation form ("U" single base)
    double baseIcms = 0;           // BASE_CALCULO_ICMS
    double aliquotaDestino = 0;    // DIFAL_ALIQUOTA_ICMS_DESTINO
    double aliquotaInterestadual = 0;
    double reducaoDestino = 0;     // DIFAL_ALIQUOTA_REDUCAO_DESTINO
    double percentualPartilha = 0; // null or 0 counts as 100
    double percentualPobreza = 0;  // null or negative counts as 0
    double baseBanco = 0;          // the DIFAL base the database gave for the form
    double valorBanco = 0;         // the DIFAL value the database gave on that base
};

struct ResultadoPartilha {
    double percentualPartilha = 0, percentualPobreza = 0;
    double baseDestino = 0, valorInicio = 0, valorDestino = 0, valorPobreza = 0;
    bool zerado = false;           // a rate or the split was not positive: the three values are 0
    bool mantemBase = false;       // the destination base is not touched
};

// The split; the percentages come back as they are stored (partilha 100 when empty, poverty 0
// when not positive). A destination rate plus poverty of 100 % or more would put the base "por
// dentro" over a zero or negative divisor: that rate is held at 99 %.
ResultadoPartilha CalculaPartilha(const EntradaPartilha& e, const Arredonda& redonda);

// R2: round(x * 100) / 100, halves to even.
double R2(double v);
// T2: the platform's round to two digits, halves to even.
double T2(double v);

struct EntradaMonofasico {
    QString codigo;                     // the last two digits of the ICMS situation
    double quantidade = 0;              // the item's quantity in the taxable unit
    bool liberaBase = false, liberaValor = false;
    bool liberaQBCMonoReten = false, liberaVICMSMonoReten = false, liberaQBCMonoRet = false, liberaVICMSMonoRet = false;
    double icms = 0;                    // the ad rem amount per unit
    double baseIcms = 0, valorIcms = 0; // BASE_CALCULO_ICMS, VALOR_ICMS_NFE as they stand
    double indiceMistura = 0, adRemIcmsReten = 0, percentualDestino = 0, icmsDiferido = 0, adRemIcmsRet = 0;
    double codigoProdutoAnp = 0;
    double qBCMonoReten = 0, vICMSMonoReten = 0, qBCMonoRet = 0, vICMSMonoRet = 0, vICMSMonoOp = 0, vICMSMonoDif = 0;
};

// The same fields computed: what a released box keeps comes back unchanged.
EntradaMonofasico CalculaMonofasico(const EntradaMonofasico& e, const Arredonda& redonda);

} // namespace U_DifalMonofasico
