// Bank 212 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob212 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco212 final : public TgbRegraAgenciaCinco {
public:
    TgbBanco212() : TgbRegraAgenciaCinco(QStringLiteral("212")) {}
    QString GetNomeBanco() const override { return QStringLiteral(" Banco Original S/A"); }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco212>(); }

} // namespace gbCob212
