#pragma once
// The arithmetic of the material item's tax engine, apart from any screen: the switch sets that
// each field exit starts the engine with, the invoice's discounts, expenses and freight shared to
// the item, the ICMS, IPI, ICMS ST, PIS/COFINS and ISS bases and values, the PIS/COFINS base less
// the highlighted ICMS and the poverty fund, and the ICMS relief by the company's billing method.
//
// Amounts are computed in the exact money type (four decimals, no binary sums) and every amount
// written into the item is rounded to the cent (halves away from zero), the scale of its column;
// rates are written as they are. A value is written only when it differs from the row's (a zero
// over an empty column is no change), so a run that changes nothing leaves the row unmodified.
#include <functional>
#include <optional>
#include <QString>
#include "platform/core/Currency.h"
#include "platform/core/Variant.h"

namespace U_MotorImposto {

using plat::Currency;
using plat::Variant;

// ---- Exact money ----

Currency Dinheiro(double v);
Currency Dinheiro(const Variant& v);              // empty, null or not a number: 0
// a x b / c, halves away from zero; c must not be 0.
Currency MulDiv(Currency a, Currency b, Currency c);
// valor x taxa / 100.
Currency Percentual(Currency valor, Currency taxa);
Currency Centavos(Currency v);                    // halves away from zero
Currency CentavosPar(Currency v);                 // halves to even

// ---- Switches ----

struct Chaves {
    bool pergunta = false, atualiza_base = false, atualiza_valor_imposto = false, atualiza_base_ipi = false,
         atualiza_valor_ipi = false, atualiza_base_pis_cofins = false, atualiza_base_iss = false,
         atualiza_valor_pis = false, atualiza_valor_cofins = false, atualiza_valor_iss = false,
         atualiza_valor_desoneracao = false;
    bool operator==(const Chaves&) const = default;
};

// The release boxes ticked at the moment of the start.
struct Liberacoes {
    bool baseIcms = false, icms = false, desoneracao = false, ipi = false, pis = false, cofins = false, iss = false;
};

// Where the engine is started from.
enum class Inicio {
    Abertura,             // the editor's opening, the ST format's close-up: controls only
    SituacaoIcms,         // the ICMS situation's exit, first run
    SituacaoIcmsPisCofins,// its second run (the PIS/COFINS bases under an injunction)
    BaseIcms,             // ICMS base, rate and deferral
    ReducaoIcms,
    AliquotaDesoneracao,
    ValorMercadoria,      // goods value and item discount
    QuantidadeCaixas,     // number of boxes (its change-dependent switches always on)
    SituacaoIpi,
    AliquotaIpi,          // IPI rate and base
    SituacaoPisCofins,
    BasePisCofins,        // PIS base, COFINS base, highlighted ICMS, poverty fund, DIFAL button
    AliquotaPis,
    AliquotaCofins,
    Iss,                  // ISS base and rate
};

// The switch set of a start; mudou: the field's value on exit differs from the one on entry.
Chaves ChavesDoInicio(Inicio inicio, const Liberacoes& lib, bool mudou);

// ---- The item row ----

class Registro {
public:
    virtual ~Registro() = default;
    virtual Variant valor(const char* campo) const = 0;     // null when the row has no such column
    virtual void define(const char* campo, const Variant& v) = 0;
};

Currency Num(const Registro& r, const char* campo);
QString Texto(const Registro& r, const char* campo);
// An amount rounded to the cent, written when it differs from the row's.
void DefineValor(Registro& r, const char* campo, Currency v);
// A rate or flag, written as it is when it differs from the row's.
void DefineTaxa(Registro& r, const char* campo, Currency v);

// ---- Sharing the invoice's amounts ----

struct Nota {
    Currency descontos, totalProdutos, valorServico, despesas, frete;
    bool transferenciaOuRegime = false;   // an ICMS transfer note, or the company's special regime
};

struct Rateio {
    Currency desconto, despesas;   // despesas includes the freight share
};

// Discounts and expenses over the products and services, freight over the products alone; a
// total of 0 shares nothing.
Rateio RateiaNota(Currency valorMercadoria, const Nota& nota);

// ---- Bases and values ----

struct Tipos {
    int icms = 0, st = 0, reducao = 0, diferimento = 0, ipi = 0, pisCofins = 0;
};

struct Contexto {
    Nota nota;
    Tipos tipos;
    Chaves chaves;
    QString situacaoIcms;
    Currency pauta;                    // the list-price amount (already rounded), 0 without one
    Currency aliquotaDigitada;         // the rate last left in the ICMS rate field
    bool monofasico = false;
    std::function<bool()> confirmaBase;                 // the question before rebuilding a filled base
    std::function<void()> aposIcms;                     // the DIFAL trigger
    std::function<void(const Rateio&)> basePisCofins;   // the base deduction, when ICMS is highlighted
};

// The ICMS, IPI, ICMS ST, PIS/COFINS and ISS steps; the rate, reduction and ST columns that the
// situations exclude are zeroed.
void CalculaValores(Registro& r, const Contexto& c);

struct Deducoes {
    bool icmsPis = false, icmsCofins = false, fecpPis = false, fecpCofins = false;
};
// Both PIS/COFINS bases: the goods, expenses, discounts and surcharge given, less the highlighted
// ICMS and the poverty fund where the flags say so.
void CalculaBasePisCofins(Registro& r, Currency valorMercadoria, Currency despesas, Currency descontos, Currency acrescimo,
                          const Deducoes& d);

// ---- Relief ----

enum class Formula { F1, F2, F3 };

struct Desoneracao {
    enum Acao { Manter, Limpar, Desonera } acao = Manter;
    Formula formula = Formula::F1;
    int motivo = 0;
    bool comCodigo = false;
    bool operator==(const Desoneracao&) const = default;
};

struct CondicoesDesoneracao {
    QString metodo;               // CONFIG_KALVO.calculo_faturamento
    bool suframa = false;         // the invoice's SUFRAMA is filled
    bool suframaValida = false;   // ... and the entry date is not later than its validity
    bool orgaoPublico = false;
    bool beneficio = false;       // G
    int tipoTributacao = 0;       // T
    int diferimento = 0;          // D
    int tipoReducao = 0;          // TR
    double resolucao = 0;         // P
    Currency reducao;             // R
};
Desoneracao DecideDesoneracao(const CondicoesDesoneracao& c);
// The relieved value; none for F2 and F3 at a rate of 100 (their divisor is 0).
std::optional<Currency> ValorDesoneracao(Formula f, Currency A, Currency B, Currency V, Currency R);
// Writes the decision into the row (VALOR_DESONERACAO, MOTIVO_DESONERACAO_ICMS and
// COD_AJUSTE_ICMS_DESONERADO) with A, B, V and R read from it and the adjustment code given;
// false, with nothing written, when the formula has no value.
bool AplicaDesoneracao(Registro& r, const Desoneracao& d, const QString& codigoAjuste);

} // namespace U_MotorImposto
