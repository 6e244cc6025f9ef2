// Bank 604 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob604 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Overrides only the name and the printed texts; the check digit and the free field come from the
// base class, shared with banks 643 and 707.
class TgbBanco604 final : public TgbRegraAgenciaConvenio {
public:
    TgbBanco604() : TgbRegraAgenciaConvenio(QStringLiteral("604")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BANCO INDUSTRIAL DO BRASIL"); }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        // Four positions of agency and one of its digit, built once because both the agency text
        // and the our number helper need the same value.
        const QString agencia = pN(cb.CodigoAgencia, 4) + pN(cb.DigitoAgencia, 1);
        A = agencia + u'/' + pN(t.Cedente.CodigoCedente, 8) + pN(t.Cedente.DigitoCodigoCedente, 1);
        // N, C and E are handed over together, so this method sets none of them itself.
        FormataCarteira(t, agencia, QStringLiteral("-"), N, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco604>(); }

} // namespace gbCob604
