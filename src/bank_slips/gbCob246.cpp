// Bank 246 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob246 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco246 final : public TgbRegraAgenciaCinco {
public:
    TgbBanco246() : TgbRegraAgenciaCinco(QStringLiteral("246")) {}
    QString GetNomeBanco() const override { return QStringLiteral("ABC do Brasil"); }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco246>(); }

} // namespace gbCob246
