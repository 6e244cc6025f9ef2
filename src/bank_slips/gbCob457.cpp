// Bank 457 slips: the P-digit of portfolio and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob457 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco457 final : public TgbRegraCarteiraConta {
public:
    TgbBanco457() : TgbRegraCarteiraConta(QStringLiteral("457")) {}
    QString GetNomeBanco() const override { return QStringLiteral("UY3"); }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco457>(); }

} // namespace gbCob457
