// Bank 453 slips: the weighted digit of agency, contract and our number.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob453 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

class TgbBanco453 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco453() : TgbRegraBanco(QStringLiteral("453")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BANCO RURAL"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // One weight per position: 4 of agency, 10 of contract and 7 of our number make 21. The
        // leading 0 keeps the first agency digit out of the sum, and the free field carries only
        // three agency positions.
        static const QString pesos = QStringLiteral("019731973197319731973");
        const QString digitos = c.ag(4) + contrato(c) + c.nn(7);
        int soma = 0;
        // Both strings are read by the same index, so a wider part needs more weights or the loop
        // runs past the end of pesos.
        for (qsizetype i = 0; i < digitos.size(); ++i) soma += digitos[i].digitValue() * pesos[i].digitValue();
        // The outer modulus turns a 10 into 0. With agency 0001, a contract of zeros and our
        // number 0000001 the sum is 7 + 3 = 10, so 10 - 0 = 10 gives digit 0.
        return QString::number((10 - soma % 10) % 10);
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        // 1 + 3 + 10 + 7 + 1 + 3 = 25 positions; the contract must be the same text the digit was
        // summed over, hence the shared contrato().
        return u'0' + c.ag(3) + contrato(c) + c.nn(7) + CalcularDigitoNossoNumero(t) + QStringLiteral("000");
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        A = pN(cb.CodigoAgencia, 4) + u' ' + pN(cb.TipoConta, 2) + u'.' + pN(cb.NumeroConta, 7) + u'-' + cb.DigitoConta;
        N = pN(t.NossoNumero, 7) + u'-' + CalcularDigitoNossoNumero(t);
        C = QStringLiteral("CV");
        E = QStringLiteral("DM");
        U = pN(cb.UsoBanco, 10);
    }

private:
    // Contract type (2), number (7) and digit (1).
    static QString contrato(const Campos& c)
    {
        return c.p(c.cb().TipoContrato, 2, "Tipo do Contrato") + c.p(c.cb().NumeroContrato, 7, "Número do Contrato")
             + c.p(c.cb().DigitoContrato, 1, "Dígito do Contrato");
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco453>(); }

} // namespace gbCob453
