/*
 * Turns name and value texts into assignments on a title. A table maps each property name to a
 * setter, and small factories build most setters from pointers to members. DefineTexto splits
 * "name=value" and passes both halves to Define, which looks the name up and runs the setter. A
 * setter that cannot read its value throws Invalido, and Define turns that into an EBoleto with
 * the name and the value. Conversion comes before assignment, so a refused value leaves the
 * property as it was.
 */
#include "bank_slips/gbCobPropriedades.h"

#include <functional>
#include <map>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"

namespace gbCobPropriedades {

using gbCobranca::EBoleto;
using gbCobranca::TgbTitulo;

namespace {

using Setter = std::function<void(TgbTitulo&, const QString&)>;

// A value that cannot be read; Define names the property.
struct Invalido {};
// Setters are not told the name they are stored under, so the message has to wait for Define.
[[noreturn]] void invalido() { throw Invalido{}; }

Setter texto(QString TgbTitulo::*campo)
{
    // The closure holds the pointer to the member and no title, so one setter serves any title.
    // The text is stored as given, without trimming or a digit check.
    return [campo](TgbTitulo& t, const QString& v) { t.*campo = v; };
}

Setter conta(QString gbCobranca::TgbContaBancaria::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) { t.Cedente.ContaBancaria.*campo = v; };
}

Setter cedente(QString gbCobranca::TgbCedente::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) { t.Cedente.*campo = v; };
}

int inteiro(const QString& v)
{
    bool ok = false;
    const int n = v.toInt(&ok);
    // Empty text, letters and an int overflow are caught through ok, since toInt then returns 0,
    // which is also a valid value.
    if (!ok) invalido();
    return n;
}

Setter numero(int TgbTitulo::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) { t.*campo = inteiro(v); };
}

Setter numeroConta(int gbCobranca::TgbContaBancaria::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) { t.Cedente.ContaBancaria.*campo = inteiro(v); };
}

Setter data(plat::DateTime TgbTitulo::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) {
        plat::DateTime d;
        if (!plat::DateTime::tryParse(v, QStringLiteral("dd/mm/yyyy"), d)) invalido();
        t.*campo = d;
    };
}

Setter valor(plat::Currency TgbTitulo::*campo)
{
    return [campo](TgbTitulo& t, const QString& v) {
        try {
            t.*campo = plat::Currency::parse(v);
        } catch (const plat::ConversionError&) {
            invalido();
        }
    };
}

const std::map<QString, Setter>& tabela()
{
    using C = gbCobranca::TgbContaBancaria;
    using Ced = gbCobranca::TgbCedente;
    // Built on the first call and kept. Keys are ordered by character code, capitals before small
    // letters, so Nomes lists "CIP" before "Carteira", and lookup is case-sensitive.
    static const std::map<QString, Setter> t = {
        {"Banco", [](TgbTitulo& t, const QString& v) { t.Cedente.ContaBancaria.Banco.SetCodigo(v); }},
        {"CodigoAgencia", conta(&C::CodigoAgencia)},
        {"DigitoAgencia", conta(&C::DigitoAgencia)},
        {"PostoAgencia", conta(&C::PostoAgencia)},
        {"NumeroConta", conta(&C::NumeroConta)},
        {"DigitoConta", conta(&C::DigitoConta)},
        {"BancoCorrespondente", conta(&C::BancoCorrespondente)},
        {"CodigoAgenciaCorrespondente", conta(&C::CodigoAgenciaCorrespondente)},
        {"CIP", conta(&C::CIP)},
        {"TipoConta", conta(&C::TipoConta)},
        {"UsoBanco", conta(&C::UsoBanco)},
        {"TipoContrato", conta(&C::TipoContrato)},
        {"NumeroContrato", conta(&C::NumeroContrato)},
        {"DigitoContrato", conta(&C::DigitoContrato)},
        {"ImprimirDigitoBoleto", numeroConta(&C::ImprimirDigitoBoleto)},
        {"NossoNumeroRegraPadrao", numeroConta(&C::NossoNumeroRegraPadrao)},
        {"CodigoConvenio", cedente(&Ced::CodigoConvenio)},
        {"CodigoEmpresaBanco", cedente(&Ced::CodigoEmpresaBanco)},
        {"CodigoCedente", cedente(&Ced::CodigoCedente)},
        {"DigitoCodigoCedente", cedente(&Ced::DigitoCodigoCedente)},
        {"Cedente7posicoes", [](TgbTitulo& t, const QString& v) { t.Cedente.Cedente7posicoes = inteiro(v) != 0; }},
        {"Cedente", [](TgbTitulo& t, const QString& v) { t.Cedente.Nome = v; }},
        {"Sacado", [](TgbTitulo& t, const QString& v) { t.Sacado.Nome = v; }},
        {"NossoNumero", texto(&TgbTitulo::NossoNumero)},
        {"NumeroDocumento", texto(&TgbTitulo::NumeroDocumento)},
        {"Carteira", texto(&TgbTitulo::Carteira)},
        {"Parcela", texto(&TgbTitulo::Parcela)},
        {"DataJuliana", texto(&TgbTitulo::DataJuliana)},
        {"CobrancaRegistrada", numero(&TgbTitulo::CobrancaRegistrada)},
        {"DataVencimento", data(&TgbTitulo::DataVencimento)},
        {"DataDocumento", data(&TgbTitulo::DataDocumento)},
        {"DataProcessamento", data(&TgbTitulo::DataProcessamento)},
        {"ValorDocumento", valor(&TgbTitulo::ValorDocumento)},
        {"ValorAbatimento", valor(&TgbTitulo::ValorAbatimento)},
        {"ValorDesconto", valor(&TgbTitulo::ValorDesconto)},
        {"ValorMoraJuros", valor(&TgbTitulo::ValorMoraJuros)},
        {"DataAbatimento", data(&TgbTitulo::DataAbatimento)},
        {"DataDesconto", data(&TgbTitulo::DataDesconto)},
        {"DataMoraJuros", data(&TgbTitulo::DataMoraJuros)},
        {"DataProtesto", data(&TgbTitulo::DataProtesto)},
        {"GeraObsevacaoPadraoVariaveis", numero(&TgbTitulo::GeraObsevacaoPadraoVariaveis)},
        {"EspecieDocumento", [](TgbTitulo& t, const QString& v) {
             // The position in the list is used as the enum value, so the list and the enumeration
             // must keep the same order: "edDuplicataMercantil" is at index 9 and becomes value 9.
             const qsizetype i = gbCobranca::NomesEspecieDocumento().indexOf(v);
             if (i < 0) invalido();
             t.EspecieDocumento = gbCobranca::TEspecieDocumento(i);
         }},
    };
    return t;
}

} // namespace

void Define(TgbTitulo& ATitulo, const QString& nome, const QString& valor)
{
    const auto it = tabela().find(nome);
    if (it == tabela().end()) throw EBoleto(QStringLiteral("Propriedade desconhecida: %1").arg(nome));
    try {
        it->second(ATitulo, valor);
    } catch (const Invalido&) {
        // The two-argument arg fills both markers in one pass, so a "%2" inside the name is not
        // replaced in turn.
        throw EBoleto(QStringLiteral("Valor inválido para %1: \"%2\"").arg(nome, valor));
    }
}

void DefineTexto(TgbTitulo& ATitulo, const QString& atribuicao)
{
    // The split is at the first "=", so "Sacado=A=B" stores "A=B". Nothing is trimmed: "Sacado =A"
    // fails as an unknown name, while "Sacado=" stores an empty text.
    const qsizetype igual = atribuicao.indexOf(u'=');
    if (igual < 0) throw EBoleto(QStringLiteral("Esperado nome=valor: %1").arg(atribuicao));
    Define(ATitulo, atribuicao.left(igual), atribuicao.mid(igual + 1));
}

QStringList Nomes()
{
    QStringList nomes;
    for (const auto& [nome, setter] : tabela()) nomes << nome;
    return nomes;
}

} // namespace gbCobPropriedades
