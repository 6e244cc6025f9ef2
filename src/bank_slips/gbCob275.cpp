// Bank 275 slips: modulus 10 of our number, agency and account.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob275 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 275's rules, using the account rather than the beneficiary code throughout. The
// number is 15 digits wide for the check digit and the printed text but 13 in the barcode, so its
// width cannot be changed in one place for all.
class TgbBanco275 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco275() : TgbRegraBanco(QStringLiteral("275")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Real S.A."); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The modulus 10 runs over 15 + 4 + 7 = 26 digits, number first.
        return M10(c.nn(15) + c.ag(4) + c.conta(7));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The 25 positions are 4 + 7 + 1 + 13; the digit here is the account's, not the number's.
        return c.ag(4) + c.conta(7) + c.contaD(1) + c.nn(13);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(cb.NumeroConta, 7) + u'-' + cb.DigitoConta;
        N = pN(t.NossoNumero, 15) + u'-' + CalcularDigitoNossoNumero(t);
        C = pN(t.Carteira, 1);
        // The document kind is blanked, so a text passed in by the caller does not survive.
        E.clear();
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco275>(); }

} // namespace gbCob275
