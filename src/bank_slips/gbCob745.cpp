// Bank 745 slips: modulus 11 of an 11-digit our number and the agreement.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob745 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco745 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco745() : TgbRegraBanco(QStringLiteral("745")) {}
    QString GetNomeBanco() const override { return QStringLiteral("CITIBANK"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        // All 11 positions count for the digit, the same width the free field carries.
        return M11(9, Campos(t, Codigo()).nn(11));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 1 + 3 + 9 + 11 + 1 = 25 positions. The agreement passes through Apara before it is
        // fitted to its 9 positions, and the check digit comes last, right after the number it
        // belongs to.
        return u'3' + c.cart(3) + c.p(Apara(t.Cedente.CodigoConvenio), 9, "Convênio") + c.nn(11)
             + CalcularDigitoNossoNumero(t);
    }

    // The portfolio text stays as prepared.
    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString&, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoConvenio, 9);
        N = pN(t.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(t);
        // Only these two kinds of document set the text; for any other kind E keeps what the
        // caller passed in. The kinds exclude each other, so the order of the two tests does not
        // matter.
        if (t.EspecieDocumento == gbCobranca::TEspecieDocumento::edDuplicataMercantil) E = QStringLiteral("DM");
        if (t.EspecieDocumento == gbCobranca::TEspecieDocumento::edDuplicataMercantialIndicacao) E = QStringLiteral("DMI");
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco745>(); }

} // namespace gbCob745
