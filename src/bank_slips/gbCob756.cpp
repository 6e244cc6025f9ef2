// Bank 756 slips: the 3-1-9-7 weights over agency, beneficiary and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob756 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco756 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco756() : TgbRegraBanco(QStringLiteral("756")) {}
    QString GetNomeBanco() const override { return QStringLiteral("SICOOB"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 4 + 10 + 7 = 21 positions. The beneficiary code and its digit are joined first and then
        // fitted to 10 as one field.
        const QString digitos = c.ag(4) + c.p(c.ced(9) + t.Cedente.DigitoCodigoCedente, 10, "Código do Cedente")
                              + c.nn(7);
        static constexpr int kPesos[4] = {3, 1, 9, 7};
        int soma = 0;
        // The four weights repeat from the first agency digit on, so a change in the width of one
        // part moves the weights of all that follow.
        for (qsizetype i = 0; i < digitos.size(); ++i) soma += digitos[i].digitValue() * kPesos[i % 4];
        const int r = soma % 11;
        // Remainders 0 and 1 give 0, as 11 - r would be 11 or 10, not a single digit. With agency
        // 0001, a beneficiary of zeros and our number 0000001 the sum is 7 + 3 = 10, so the digit
        // is 11 - 10 = 1.
        return QString::number(r <= 1 ? 0 : 11 - r);
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 = 25 positions; the portfolio appears twice, in one
        // position and in two.
        return c.cart(1) + c.ag(4) + c.cart(2) + c.p(cliente(t), 6, "Código do Cedente") + c.cedD(1) + c.nn(7)
             + CalcularDigitoNossoNumero(t) + c.digitos(lN(t.Parcela, 3), "Parcela");
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(cliente(t), 6) + t.Cedente.DigitoCodigoCedente;
        N = pN(t.NossoNumero, 7);
        // N was assigned anew just above, which dropped any digit from the caller, so the
        // account's setting is tested again here.
        if (cb.ImprimirDigitoBoleto == 1) N += u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 1, C, E);
        U = UsoAparado(t);
    }

private:
    // The beneficiary code from its first character "1" to "9" or "-" on.
    static QString cliente(const TgbTitulo& t)
    {
        const QString& ced = t.Cedente.CodigoCedente;
        // Letters and zeros are skipped alike: "0012345" gives "12345" and "A0123" gives "123". A
        // code without a stopping character gives an empty text.
        qsizetype i = 0;
        while (i < ced.size() && !(ced[i] >= u'1' && ced[i] <= u'9') && ced[i] != u'-') ++i;
        return ced.mid(i);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco756>(); }

} // namespace gbCob756
