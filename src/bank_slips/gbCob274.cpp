// Bank 274 slips: the P-digit of portfolio and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob274 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco274 final : public TgbRegraCarteiraConta {
public:
    TgbBanco274() : TgbRegraCarteiraConta(QStringLiteral("274")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco BMP"); }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco274>(); }

} // namespace gbCob274
