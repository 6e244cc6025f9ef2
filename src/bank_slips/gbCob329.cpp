// Bank 329 slips: the P-digit of portfolio and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob329 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Takes the check digit and free field for bank 329 from the shared portfolio-and-account rule and
// replaces only the printed texts.
class TgbBanco329 final : public TgbRegraCarteiraConta {
public:
    TgbBanco329() : TgbRegraCarteiraConta(QStringLiteral("329")) {}
    QString GetNomeBanco() const override { return QStringLiteral("QI SCD"); }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        // The agency is fixed at 4 digits, while the beneficiary's width depends on the slip
        // through LarguraCedente.
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, LarguraCedente(t)) + u'-'
          + t.Cedente.DigitoCodigoCedente;
        // A longer number is cut to its first 11 characters; the digit comes from the inherited
        // method.
        N = pN(t.NossoNumero.left(11), 11) + u'-' + CalcularDigitoNossoNumero(t);
        CarteiraDuplicata(t, 3, C, E);
        UsoBancoSete(t, U);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco329>(); }

} // namespace gbCob329
