// Bank 347 slips: modulus 11 of portfolio and our number, modulus 10 of the beneficiary block.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob347 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Applies bank 347's rules, which keep two check digits apart: a modulus 11 over portfolio and a
// 6-digit number, and a modulus 10 over the 13-digit number, agency and beneficiary. The second
// one goes into both the barcode and the printed agency text.
class TgbBanco347 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco347() : TgbRegraBanco(QStringLiteral("347")) {}
    QString GetNomeBanco() const override { return QStringLiteral("SUDAMERIS"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        return M11(9, c.cart(2) + c.nn(6));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // The digit is computed with the number first, although the field itself puts the number
        // last. The positions are 4 + 7 + 1 + 13 = 25.
        return c.ag(4) + c.ced(7) + M10(c.nn(13) + c.ag(4) + c.ced(7)) + c.nn(13);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const Campos c(t, Codigo());
        const auto& cb = t.Cedente.ContaBancaria;
        const QString& ced = t.Cedente.CodigoCedente;
        // The printed digit covers the same fields in the same order and widths as the one in the
        // free field; keep the two in step.
        A = pN(cb.CodigoAgencia, 4) + u'.' + pN(ced, 7) + u'.'
          + M10(c.corte(t.NossoNumero, 13, "Nosso Número") + c.corte(cb.CodigoAgencia, 4, "Agência")
                + c.corte(ced, 7, "Código do Cedente"));
        // The number is printed without a check digit.
        N = pN(t.NossoNumero, 13);
        C = lN(t.Carteira, 2, u' ');
        using enum gbCobranca::TEspecieDocumento;
        // Mercantile and service kinds share a code with their "Indicacao" form. Kinds not listed
        // leave E as the caller passed it.
        switch (t.EspecieDocumento) {
        case edDuplicataMercantil: case edDuplicataMercantialIndicacao: E = QStringLiteral("01"); break;
        case edDuplicataServico: case edDuplicataServicoIndicacao: E = QStringLiteral("08"); break;
        case edNotaSeguro: E = QStringLiteral("03"); break;
        case edRecibo: E = QStringLiteral("05"); break;
        default: break;
        }
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco347>(); }

} // namespace gbCob347
