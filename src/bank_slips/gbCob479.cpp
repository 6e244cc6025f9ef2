// Bank 479 slips: modulus 11 of an 8-digit our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob479 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco479 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco479() : TgbRegraBanco(QStringLiteral("479")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Bank Boston"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        // Only the 8-position form enters the digit, although the free field and the slip show our
        // number in 14 positions.
        return M11(9, Campos(t, Codigo()).nn(8));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 9 + 14 + 1 + 1 = 25 positions, closed by a fixed "8".
        return c.ced(9) + c.nn(14) + CalcularDigitoNossoNumero(t) + u'8';
    }

    // The agency-and-code text stays as prepared.
    void FormatarBoleto(const TgbTitulo& t, QString&, QString& N, QString& C, QString& E, QString& U) const override
    {
        // Replaces the text prepared by the caller, including any digit already appended there, so
        // the digit is added once and whatever the account's print setting is.
        N = sN(t.NossoNumero, 14) + u'-' + CalcularDigitoNossoNumero(t);
        C = lN(t.Carteira, 3, u' ');
        E = QStringLiteral("DM");
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco479>(); }

} // namespace gbCob479
