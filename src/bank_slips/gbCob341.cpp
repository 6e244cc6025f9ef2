// Bank 341 slips: modulus 10 of agency, account, portfolio and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob341 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 341's rules, which use modulus 10 twice: once over the number with its agency,
// account and portfolio, and once over agency and account alone. The barcode carries both digits,
// the printed number only the first.
class TgbBanco341 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco341() : TgbRegraBanco(QStringLiteral("341")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Itaú S.A."); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The input is 4 + 5 + 3 + 8 = 20 digits, so a change of agency, account or portfolio also
        // changes the number's digit.
        return M10(c.ag(4) + c.conta(5) + c.cart(3) + c.nn(8));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const QString agenciaConta = c.ag(4) + c.conta(5);
        // The positions add up to 3 + 8 + 1 + 4 + 5 + 1 + 3 = 25.
        return c.cart(3) + c.nn(8) + CalcularDigitoNossoNumero(t) + agenciaConta + M10(agenciaConta)
             + QStringLiteral("000");
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        // The printed code is the beneficiary's, whereas the barcode uses the account.
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, 5) + u'-' + t.Cedente.DigitoCodigoCedente;
        N = pN(t.Carteira, 3) + u'/' + pN(t.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 3, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco341>(); }

} // namespace gbCob341
