// Bank 707 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob707 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Supplies only the name and the printed texts; a change to the base class's digit or free field
// also reaches banks 604 and 643.
class TgbBanco707 final : public TgbRegraAgenciaConvenio {
public:
    TgbBanco707() : TgbRegraAgenciaConvenio(QStringLiteral("707")) {}
    QString GetNomeBanco() const override { return QStringLiteral("DAYCOVAL"); }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = AgenciaCedente(t, 7);
        // The agency digit is joined as stored, not padded to one position as bank 604 does, so an
        // empty digit leaves just the four agency positions.
        FormataCarteira(t, pN(cb.CodigoAgencia, 4) + cb.DigitoAgencia, QStringLiteral("-"), N, C, E);
        U = cb.UsoBanco;
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco707>(); }

} // namespace gbCob707
