/*
 * Decides which layout a title is printed on and builds the texts that go into it. PrepararBoleto
 * first sets general texts, then lets the bank's rule overwrite them, and last collects the
 * instruction lines and the report title. An our number that is blank or zero ends the work with
 * an EBoleto before the rule is asked. The title is only read; the results are returned in a new
 * TTextosBoleto.
 */
#include "bank_slips/gbCobPreparacao.h"

#include "bank_slips/gbCobRegras.h"
#include "platform/core/Formats.h"

namespace gbCobPreparacao {

using gbCobranca::EBoleto;
using gbCobranca::TgbTitulo;
using plat::Currency;
using plat::DateTime;

namespace {

QString dinheiro(Currency valor) { return plat::formatFloat(QStringLiteral("R$ #,##0.00"), valor.toDouble()); }
QString data(DateTime d) { return d.format(QStringLiteral("dd/mm/yyyy")); }
// A day count of 0 stands for a date that was not set.
bool definida(DateTime d) { return d.days() != 0; }

// The lines of protest, rebate, discount and late interest, for those the title sets.
void linhasPadrao(const TgbTitulo& t, QStringList& linhas)
{
    if (definida(t.DataProtesto)) linhas << QStringLiteral("Protestar em ") + data(t.DataProtesto);
    // The raw value is compared, so the test for zero involves no floating point. Without a rebate
    // date the due date is printed, so this line always names a day.
    if (t.ValorAbatimento.raw() != 0)
        linhas << QStringLiteral("Conceder abatimento de ") + dinheiro(t.ValorAbatimento) + QStringLiteral(" para pagamento até ")
                      + data(definida(t.DataAbatimento) ? t.DataAbatimento : t.DataVencimento);
    // Unlike the rebate, a discount without a date has no fallback: the line just ends after the
    // amount.
    if (t.ValorDesconto.raw() != 0) {
        QString linha = QStringLiteral("Conceder desconto de ") + dinheiro(t.ValorDesconto);
        if (definida(t.DataDesconto)) linha += QStringLiteral(" para pagamento até ") + data(t.DataDesconto);
        linhas << linha;
    }
    if (t.ValorMoraJuros.raw() != 0) {
        QString linha = QStringLiteral("Cobrar juros de ") + dinheiro(t.ValorMoraJuros) + QStringLiteral(" por dia de atraso");
        if (definida(t.DataMoraJuros)) linha += QStringLiteral(" para pagamento a partir de ") + data(t.DataMoraJuros);
        linhas << linha;
    }
}

// The lines of a title assigned in trust to bank "320".
void linhasCessaoFiduciaria(const TgbTitulo& t, TLeiauteBoleto leiaute, QStringList& linhas)
{
    const auto& ced = t.Cedente;
    const auto& e = ced.Endereco;
    // The separators are fixed, so an empty part of the address still leaves its comma, dash or
    // space in the line.
    const QString endereco = e.Rua + QStringLiteral(", ") + e.Numero + QStringLiteral(" - ") + e.CEP + u' ' + e.Bairro
                           + u' ' + e.Cidade + u' ' + e.Estado;
    switch (leiaute) {
    case TLeiauteBoleto::Boleto:
    case TLeiauteBoleto::Boleto104:
        // Each << adds one line, and + binds tighter, so this makes three: the warning, the
        // company with its number, and the address.
        linhas << QStringLiteral("Titulo cedido fiduciariamente, não pagar diretamente a ") + ced.RazaoSocial
               << ced.RazaoSocial + QStringLiteral(" CNPJ: ") + ced.NumeroCPFCGC << endereco;
        break;
    // This layout gets two lines, without the warning not to pay the company directly.
    case TLeiauteBoleto::BoletoSemRegistro:
        linhas << ced.RazaoSocial + QStringLiteral("CNPJ: ") + ced.NumeroCPFCGC << endereco;
        break;
    // No lines are added for this layout; the empty case states that on purpose in the switch.
    case TLeiauteBoleto::Boleto021:
        break;
    }
}

// Our number must be a number other than zero.
void validaNossoNumero(const TgbTitulo& t)
{
    const QString& nn = t.NossoNumero;
    double valor = 0;
    // Text that does not parse as a number goes to ExigeDigitos, with the bank code padded to
    // three positions ("21" becomes "021"). An empty number skips this and is caught below.
    if (!nn.isEmpty() && !plat::tryStrToFloat(nn, valor))
        gbCobRegras::ExigeDigitos(t.Cedente.ContaBancaria.Banco.Codigo().rightJustified(3, u'0'), nn, "Nosso Número");
    // "0000" parses well but has the value 0, so it is refused like a blank one, and the message
    // shows the text as it was entered.
    if (nn.isEmpty() || valor == 0)
        throw EBoleto(QStringLiteral("Nosso Número em branco ou Inválido (") + nn + QStringLiteral(")!"));
}

} // namespace

TLeiauteBoleto EscolherLeiaute(const TgbTitulo& ATitulo)
{
    const QString& banco = ATitulo.Cedente.ContaBancaria.Banco.Codigo();
    // Bank 399 leaves the common layout only for unregistered titles; its registered ones fall
    // through to the last line. The codes are compared as they are, without the padding RegraBanco
    // applies.
    if (banco == u"399" && ATitulo.CobrancaRegistrada == 0) return TLeiauteBoleto::BoletoSemRegistro;
    if (banco == u"104") return TLeiauteBoleto::Boleto104;
    if (banco == u"021") return TLeiauteBoleto::Boleto021;
    return TLeiauteBoleto::Boleto;
}

TTextosBoleto PrepararBoleto(const TgbTitulo& ATitulo, TLeiauteBoleto ALeiaute)
{
    const TgbTitulo& t = ATitulo;
    const auto& cb = t.Cedente.ContaBancaria;
    const QString& banco = cb.Banco.Codigo();
    const bool hsbcSemRegistro =
        ALeiaute == TLeiauteBoleto::BoletoSemRegistro && banco == u"399" && t.CobrancaRegistrada == 0;
    TTextosBoleto x;

    // For bank 399 on these layouts the beneficiary code stands alone; otherwise the agency and
    // "/" come before it.
    if ((ALeiaute == TLeiauteBoleto::Boleto && banco == u"399") || hsbcSemRegistro)
        x.AgenciaCodigoCedente = t.Cedente.CodigoCedente;
    else
        x.AgenciaCodigoCedente = cb.CodigoAgencia + u'/' + t.Cedente.CodigoCedente;

    // Must come before the digit and the bank's rule, which both work on our number.
    validaNossoNumero(t);
    x.NossoNumero = t.NossoNumero;
    if (cb.ImprimirDigitoBoleto == 1 && !hsbcSemRegistro) x.NossoNumero += u'-' + t.DigitoNossoNumero();

    x.Carteira = t.Carteira;
    x.CIP = cb.CIP;
    // The rule gets the texts by reference, so they must be set before this call: what it does not
    // assign stays as prepared, such as the agency text for bank 479 or the portfolio for bank
    // 745. Without a rule for the bank all the general texts stand.
    if (const gbCobranca::TgbRegraBanco* regra = gbCobranca::RegraBanco(banco))
        regra->FormatarBoleto(t, x.AgenciaCodigoCedente, x.NossoNumero, x.Carteira, x.EspecieDocumento, x.UsoBanco);

    // Bank 329 on the common layout prints the title's own instructions ahead of the standard
    // lines; everywhere else they follow them.
    const bool instrucoesPrimeiro = ALeiaute == TLeiauteBoleto::Boleto && banco == u"329";
    if (instrucoesPrimeiro) x.Instrucoes << t.Instrucoes;
    if (t.GeraObsevacaoPadraoVariaveis == 1) linhasPadrao(t, x.Instrucoes);
    if (!instrucoesPrimeiro) x.Instrucoes << t.Instrucoes;
    // Added last, so the trust lines stand below all other instructions.
    if (cb.BancoCorrespondente == u"320") linhasCessaoFiduciaria(t, ALeiaute, x.Instrucoes);

    const QString nome = cb.Banco.Nome();
    if (ALeiaute == TLeiauteBoleto::BoletoSemRegistro)
        x.TituloRelatorio = QStringLiteral("Cobrança - ") + t.NumeroDocumento + QStringLiteral(" - ") + nome
                          + QStringLiteral(" - Sacado: ") + t.Sacado.Nome;
    else
        x.TituloRelatorio = QStringLiteral(" Cobrança - ") + t.NumeroDocumento + QStringLiteral("  ") + nome
                          + QStringLiteral(" - Sacado: ") + t.Sacado.Nome;
    return x;
}

} // namespace gbCobPreparacao
