// Bank 643 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob643 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Differs from banks 604 and 707 only in its name and printed texts; digit and free field are
// those of the common base.
class TgbBanco643 final : public TgbRegraAgenciaConvenio {
public:
    TgbBanco643() : TgbRegraAgenciaConvenio(QStringLiteral("643")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Pine S/A"); }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, 7);
        // The agency goes in without its digit and with an empty string where banks 604 and 707
        // pass "-".
        FormataCarteira(t, pN(cb.CodigoAgencia, 4), QString(), N, C, E);
        // Printed exactly as stored, without the UsoAparado step that bank 604 applies.
        U = cb.UsoBanco;
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco643>(); }

} // namespace gbCob643
