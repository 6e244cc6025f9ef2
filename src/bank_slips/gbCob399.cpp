// Bank 399 slips: registered collection, and the unregistered one with its Julian date.
#include <algorithm>
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob399 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Switches bank 399 between two kinds of collection by CobrancaRegistrada, which changes the check
// digit, the free field and whether texts are printed. For registered slips, contaLarga sets the
// split between account and account digit and must serve barcode and print alike.
class TgbBanco399 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco399() : TgbRegraBanco(QStringLiteral("399")) {}
    QString GetNomeBanco() const override { return QStringLiteral("HSBC"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        if (t.CobrancaRegistrada != 0) return M11(7, c.nn(10));
        // The unregistered number enters at its own length, with no fixed width.
        return M11(9, c.digitos(t.NossoNumero, "Nosso Número"));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        if (t.CobrancaRegistrada != 0) {
            // The account takes 6 + 1 or 5 + 2 positions with its digit, so either way the field
            // is 10 + 1 + 4 + 7 + 3 = 25.
            const QString nn = c.nn(10);
            return nn + M11(7, nn) + c.ag(4) + c.conta(contaLarga(t) ? 6 : 5)
                 + c.digitos(c.cb().DigitoConta, "Dígito da Conta") + QStringLiteral("001");
        }
        const QString& nn = t.NossoNumero;
        // The last three characters are dropped: 16 become 13. Without the floor at 0, a number of
        // two characters would give left(-1), which returns the whole string. The positions are 7
        // + 13 + 4 + 1 = 25.
        return c.ced(7) + c.p(nn.left(std::max<qsizetype>(0, nn.size() - 3)), 13, "Nosso Número")
             + c.p(t.DataJuliana, 4, "Data Juliana") + u'2';
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        E.clear();
        // With a value other than 1, E is blanked and the other texts stay as the caller passed
        // them.
        if (t.CobrancaRegistrada != 1) return;
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/'
          + (contaLarga(t) ? pN(cb.NumeroConta, 6) + u'-' + cb.DigitoConta
                           : pN(cb.NumeroConta, 5) + u'-' + pN(cb.DigitoConta, 2));
        N = pN(t.NossoNumero, 10) + u'-' + CalcularDigitoNossoNumero(t);
        U = UsoAparado(t);
    }

private:
    // A correspondent "637" with a one-character account digit takes a 6-digit account.
    static bool contaLarga(const TgbTitulo& t)
    {
        const auto& cb = t.Cedente.ContaBancaria;
        return cb.BancoCorrespondente == u"637" && cb.DigitoConta.size() == 1;
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco399>(); }

} // namespace gbCob399
