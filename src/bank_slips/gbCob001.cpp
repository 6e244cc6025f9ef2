// Bank 001 slips: our number of 11 digits, or of 17 with a 7-character agreement.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob001 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Builds the free field and the printed texts for bank 001 from one decision: whether the
// agreement code has exactly 7 characters. The check digit and the printed number take their width
// from that decision through largura, and the free field tests the same condition, so the three
// must change together. Cria hands the rule out through its base type.
class TgbBanco001 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco001() : TgbRegraBanco(QStringLiteral("001")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco do Brasil SA"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        return M11(9, Campos(t, Codigo()).nn(largura(t)));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // Both layouts fill 25 positions: 6 zeros + 17 + 2 here, 11 + 4 + 8 + 2 below. The longer
        // number leaves no room for agency and beneficiary.
        if (convenio7(t)) return QStringLiteral("000000") + c.nn(17) + c.cart(2);
        return c.nn(11) + c.ag(4) + c.ced(8) + c.cart(2);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = AgenciaCedente(t, 8);
        N = pN(t.NossoNumero, largura(t));
        // Any setting other than 1 prints the number without its digit.
        if (cb.ImprimirDigitoBoleto == 1) N += u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 2, C, E);
        U = UsoAparado(t);
    }

private:
    static bool convenio7(const TgbTitulo& t) { return t.Cedente.CodigoConvenio.size() == 7; }
    static int largura(const TgbTitulo& t) { return convenio7(t) ? 17 : 11; }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco001>(); }

} // namespace gbCob001
