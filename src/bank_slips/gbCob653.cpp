// Bank 653 slips: modulus 10 of an 8-digit our number and the company's code at the bank.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob653 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco653 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco653() : TgbRegraBanco(QStringLiteral("653")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Banco Indusval S. A. - Voiter"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        // The digit depends on our number alone, in its 8-position form; agency and account play
        // no part.
        return M10(Campos(t, Codigo()).nn(8));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 5 + 8 + 8 + 4 = 25 positions. Neither the check digit nor the agency is among them: our
        // number is followed directly by the company's code, and the rest is fixed text.
        return QStringLiteral("30000") + c.nn(8) + c.p(t.Cedente.CodigoEmpresaBanco, 8, "Código da Empresa no Banco")
             + QStringLiteral("0000");
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u'/' + pN(t.Cedente.CodigoCedente, 9) + u'-' + t.Cedente.DigitoCodigoCedente;
        // Printed without a digit. The assignment also drops the one the caller may have appended
        // because of the account's print setting.
        N = pN(t.NossoNumero, 8);
        CarteiraDuplicata(t, 3, C, E);
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco653>(); }

} // namespace gbCob653
