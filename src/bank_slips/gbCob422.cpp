// Bank 422 slips: the S-digit of an 8-digit our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob422 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco422 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco422() : TgbRegraBanco(QStringLiteral("422")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Safra"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        return RegraS(Campos(t, Codigo()).nn(8));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The widths 1 + 5 + 8 + 1 + 8 + 1 + 1 add up to the 25 positions of a free field, with
        // "7" and "2" as fixed ends. Changing one width shifts every part after it.
        return u'7' + c.ag(5) + c.conta(8) + c.cedD(1) + c.nn(8) + CalcularDigitoNossoNumero(t) + u'2';
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 5) + u'/' + pN(t.Cedente.CodigoCedente, 8) + u'-'
          + pN(t.Cedente.DigitoCodigoCedente, 1);
        // Uses the same width of 8 as the digit and the free field, so the printed number matches
        // the one in the barcode.
        N = pN(t.NossoNumero, 8) + u'-' + CalcularDigitoNossoNumero(t);
        // C and E are left to the shared helper; 2 is this bank's own argument, where banks 653
        // and 748 pass 3.
        CarteiraDuplicata(t, 2, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco422>(); }

} // namespace gbCob422
