// Bank 094 slips: the P-digit of portfolio and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob094 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 094's rules: a P-digit over portfolio and a 10-digit number goes on the printed
// slip, while the barcode carries the number and portfolio without it.
class TgbBanco094 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco094() : TgbRegraBanco(QStringLiteral("094")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco FINAXIS"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // Portfolio comes first here but after the number in the free field; the order is part of
        // the calculation.
        return RegraP(c.cart(2) + c.nn(10));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The widths 12 + 10 + 2 and the closing "3" make 25 positions.
        return c.ced(12) + c.nn(10) + c.cart(2) + u'3';
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        A = AgenciaCedente(t, LarguraCedente(t));
        // The cut to the first 10 characters bounds the printed number to the width used in the
        // barcode.
        N = pN(t.NossoNumero.left(10), 10) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 2, C, E);
        UsoBancoSete(t, U);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco094>(); }

} // namespace gbCob094
