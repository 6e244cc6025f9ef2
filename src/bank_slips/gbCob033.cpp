// Bank 033 slips: our number of 7 digits, or of 12 when it is longer.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob033 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 033's rules, choosing the number's width from its length. The check digit, the free
// field and the printed text all ask largura for that width, which keeps the three consistent.
class TgbBanco033 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco033() : TgbRegraBanco(QStringLiteral("033")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Santander"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        return M11(9, Campos(t, Codigo()).nn(largura(t)));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The slot is 12 wide either way; a 7-digit number gets five zeros in front.
        const QString nn = largura(t) == 12 ? c.nn(12) : QStringLiteral("00000") + c.nn(7);
        // The total is 1 + 7 + 12 + 1 + 1 + 3 = 25 positions.
        return u'9' + c.ced(7) + nn + CalcularDigitoNossoNumero(t) + u'0' + c.cart(3);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const QString& ced = t.Cedente.CodigoCedente;
        // A beneficiary code longer than 7 characters is printed at width 9, though the barcode
        // asks for 7.
        A = pN(t.Cedente.ContaBancaria.CodigoAgencia, 4) + u'/' + pN(ced, ced.size() > 7 ? 9 : 7);
        N = pN(t.NossoNumero, largura(t)) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 3, C, E);
        U = UsoAparado(t);
    }

private:
    // Characters are counted, leading zeros included: "0000001" gives 7, but "00000001" gives 12.
    static int largura(const TgbTitulo& t) { return t.NossoNumero.size() > 7 ? 12 : 7; }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco033>(); }

} // namespace gbCob033
