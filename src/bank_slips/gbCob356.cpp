// Bank 356 slips: modulus 10 of our number, agency and account.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob356 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 356's rules, in which modulus 10 is taken over number, agency and account in that
// order, but with the number at a different width in each method: 15 for its own digit, 13 in the
// barcode and 7 in the printed text.
class TgbBanco356 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco356() : TgbRegraBanco(QStringLiteral("356")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Real ABN AMRO"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        return M10(c.nn(15) + c.ag(4) + c.conta(7));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The digit stands between account and number, giving 4 + 7 + 1 + 13 = 25 positions.
        return c.ag(4) + c.conta(7) + M10(c.nn(13) + c.ag(4) + c.conta(7)) + c.nn(13);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const Campos c(t, Codigo());
        const auto& cb = t.Cedente.ContaBancaria;
        // What follows the hyphen is the modulus 10 of number, agency and account, not the
        // account's own digit.
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(cb.NumeroConta, 7) + u'-'
          + M10(c.corte(t.NossoNumero, 7, "Nosso Número") + c.corte(cb.CodigoAgencia, 4, "Agência")
                + c.corte(cb.NumeroConta, 7, "Conta"));
        // The number stands without a digit, at the 7 positions used in the sum above.
        N = pN(t.NossoNumero, 7);
        CarteiraDuplicata(t, 2, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco356>(); }

} // namespace gbCob356
