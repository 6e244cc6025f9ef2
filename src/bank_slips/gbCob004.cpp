// Bank 004 slips: modulus 11 of a 7-digit our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob004 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 004's rules, where a 7-digit number and its modulus 11 digit appear in both the
// barcode and the printed text. CalcularDigitoNossoNumero supplies that digit to the two other
// methods, so a change there moves both outputs at once.
class TgbBanco004 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco004() : TgbRegraBanco(QStringLiteral("004")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BANCO DO NORDESTE"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        return M11(9, Campos(t, Codigo()).nn(7));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The parts add up to 25 positions: 4 + 7 + 1 + 7 + 1 + 2, then three closing zeros.
        return c.ag(4) + c.conta(7) + c.contaD(1) + c.nn(7) + CalcularDigitoNossoNumero(t) + c.cart(2)
             + QStringLiteral("000");
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        A = AgenciaCedente(t, 7);
        // The width of 7 must match the one used for the digit and the free field.
        N = pN(t.NossoNumero, 7) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 2, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco004>(); }

} // namespace gbCob004
