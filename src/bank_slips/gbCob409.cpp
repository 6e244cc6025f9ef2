// Bank 409 slips: modulus 11 of our number, the due date in the free field.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob409 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Adds no fields of its own, so the one instance the registry keeps can serve any title.
class TgbBanco409 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco409() : TgbRegraBanco(QStringLiteral("409")) {}
    QString GetNomeBanco() const override { return QStringLiteral("UNIBANCO"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        // The free field and the printed slip both take their digit from here, so a change of
        // width or modulus reaches both.
        return M11(9, Campos(t, Codigo()).nn(10));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const QString nn = c.nn(10) + CalcularDigitoNossoNumero(t);
        // The parts fill 2 + 6 + 4 + 1 + 11 + 1 = 25 positions, the size of a barcode's free
        // field. The last one is a second modulus 11, taken over "1", the 10-position our number
        // and its own digit.
        return QStringLiteral("04") + t.DataVencimento.format(QStringLiteral("yymmdd")) + c.ag(4) + c.agD(1) + nn
             + M11(9, u'1' + nn);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        const QString nn = Campos(t, Codigo()).corte(t.NossoNumero, 10, "Nosso Número") + CalcularDigitoNossoNumero(t);
        A = sN(cb.CodigoAgencia, 4) + u'-' + cb.DigitoAgencia + u'/' + pN(t.Cedente.CodigoCedente, 6) + u'-'
          + t.Cedente.DigitoCodigoCedente;
        // The closing digit is worked out just as in the free field; change one and the other must
        // follow, or paper and barcode disagree.
        N = QStringLiteral("1/") + nn + u'/' + M11(9, u'1' + nn);
        C = lN(t.Carteira, 3, u' ');
        E = QStringLiteral("DM");
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco409>(); }

} // namespace gbCob409
