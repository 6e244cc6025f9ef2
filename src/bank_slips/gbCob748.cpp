// Bank 748 slips: modulus 11 of agency, post, beneficiary and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob748 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco748 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco748() : TgbRegraBanco(QStringLiteral("748")) {}
    QString GetNomeBanco() const override { return QStringLiteral("SICREDI"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The sum runs over 4 + 2 + 5 + 8 = 19 positions, so the same our number gets another
        // digit when agency, post or beneficiary changes.
        return M11(9, c.ag(4) + c.posto(2) + beneficiario(c) + c.nn(8));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // Starts with "1" for a registered title and "3" for any other. The parts make 1 + 1 + 9 +
        // 4 + 2 + 5 + 2 = 24 positions; the 9 are meant for an 8-digit our number with its digit.
        const QString campo = QString(t.CobrancaRegistrada == 1 ? u'1' : u'3') + c.cart(1)
                            + c.p(t.NossoNumero + CalcularDigitoNossoNumero(t), 9, "Nosso Número") + c.ag(4)
                            + c.posto(2) + beneficiario(c) + QStringLiteral("10");
        // The 25th position is a modulus 11 over the 24 before it, so it has to be computed after
        // all of them are in place.
        return campo + M11(9, campo);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'.' + cb.PostoAgencia + u'.' + pN(t.Cedente.CodigoCedente, 5);
        // Splits our number after its second character: "12345678" prints as "12/345678-" and the
        // digit.
        N = pN(t.NossoNumero.left(2), 2) + u'/' + pN(t.NossoNumero.mid(2, 6), 6) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 3, C, E);
        UsoBancoSete(t, U);
    }

private:
    // The beneficiary code, or the account when the code is all zeros.
    static QString beneficiario(const Campos& c)
    {
        // The test is made on the 5-position form, so a code stored as "0" is meant to count as
        // zeros too. Digit and free field both come through here and must use the same choice.
        const QString ced = c.ced(5);
        return ced == u"00000" ? c.conta(5) : ced;
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco748>(); }

} // namespace gbCob748
