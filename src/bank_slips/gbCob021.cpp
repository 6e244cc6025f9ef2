// Bank 021 slips: two check digits and the two-digit key that closes the free field.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob021 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 021's rules: an 8-digit number gets two chained check digits for the printed slip,
// while the barcode carries that number without them and ends in a separate key computed over the
// rest of the free field.
class TgbBanco021 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco021() : TgbRegraBanco(QStringLiteral("021")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BANESTES"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const QString nn = Campos(t, Codigo()).nn(8);
        const QString d1 = M11(9, nn);
        // The second digit covers the first one too, so d1 must be computed and appended before
        // this step.
        return d1 + M11(10, nn + d1);
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const auto& cb = t.Cedente.ContaBancaria;
        // Account and account digit are joined before the cut to 11 characters, so "1234567" with
        // digit "8" enters as "12345678". The block is 8 + 11 + 4 = 23 long.
        const QString k = c.nn(8) + c.p((cb.NumeroConta + cb.DigitoConta).left(11), 11, "Conta")
                        + QStringLiteral("4021");
        // The key is taken over the whole block, so it comes last and brings the field to 25.
        return k + ChaveAsbace(k);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        A = pN(t.Cedente.ContaBancaria.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, 11) + u'-'
          + t.Cedente.DigitoCodigoCedente;
        N = pN(t.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 2, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco021>(); }

} // namespace gbCob021
