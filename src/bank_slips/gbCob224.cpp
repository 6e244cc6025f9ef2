// Bank 224 slips: agency, portfolio, agreement and our number with its modulus 10.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob224 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Takes the check digit and free field for bank 224 from the shared agency-and-agreement rule and
// replaces only the printed texts.
class TgbBanco224 final : public TgbRegraAgenciaConvenio {
public:
    TgbBanco224() : TgbRegraAgenciaConvenio(QStringLiteral("224")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BANCO FIBRA"); }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        // The beneficiary's check digit follows the code directly, with no hyphen between them.
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, 9) + t.Cedente.DigitoCodigoCedente;
        // This call fills N, C and E together; the agency is passed in at the same 4-digit width
        // as in A.
        FormataCarteira(t, pN(cb.CodigoAgencia, 4), QStringLiteral("-"), N, C, E);
        // The account's text is taken as it stands, without the UsoAparado helper.
        U = cb.UsoBanco;
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco224>(); }

} // namespace gbCob224
