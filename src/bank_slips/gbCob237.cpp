// Bank 237 slips: the P-digit, and the correspondent banks' variants.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob237 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// Adapts the shared portfolio-and-account rule to bank 237, where the correspondent bank set on
// the account selects the variant. Each method tests that code itself and falls back to the base
// class, so a new correspondent has to be considered in the digit, the free field and the printed
// texts alike.
class TgbBanco237 final : public TgbRegraCarteiraConta {
public:
    TgbBanco237() : TgbRegraCarteiraConta(QStringLiteral("237")) {}
    QString GetNomeBanco() const override { return QStringLiteral("BRADESCO S.A."); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const QString& corr = t.Cedente.ContaBancaria.BancoCorrespondente;
        // Two digits of the correspondent's agency plus 9 of the number fill the 11 places that a
        // full number takes.
        if (corr == u"320")
            return RegraP(c.cart(2) + c.p(c.cb().CodigoAgenciaCorrespondente, 2, "Agência Correspondente") + c.nn(9));
        // The P-digit is taken over a number that already contains its year and S-digit, so the
        // two check digits are nested.
        if (corr == u"422") return RegraP(c.cart(2) + nossoNumeroAno(c.nn(8)));
        return TgbRegraCarteiraConta::CalcularDigitoNossoNumero(t);
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const QString& corr = t.Cedente.ContaBancaria.BancoCorrespondente;
        // These two correspondents put the beneficiary code where "422" puts the account: 4 + 2 +
        // 11 + 7 + 1 = 25 positions.
        if (corr == u"229" || corr == u"707") return c.ag(4) + c.cart(2) + c.nn(11) + c.ced(7) + u'0';
        if (corr == u"422") return c.ag(4) + c.cart(2) + nossoNumeroAno(c.nn(8)) + c.conta(7) + u'0';
        return TgbRegraCarteiraConta::GetCampoLivreCodigoBarra(t);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        const auto& cb = t.Cedente.ContaBancaria;
        // The split print form needs both a blank correspondent and the setting at 1. A blank
        // correspondent with another setting goes to the base class.
        if (Apara(cb.BancoCorrespondente).isEmpty() && cb.NossoNumeroRegraPadrao == 1) {
            A = AgenciaCedente(t, LarguraCedente(t));
            // The first four characters of the number are printed as a group of their own, before
            // the 7-wide part.
            N = pN(t.Carteira, 3) + u'/' + pN(t.NossoNumero.left(4), 4) + u'/' + pN(t.NossoNumero, 7) + u'-'
              + CalcularDigitoNossoNumero(t);
            CarteiraDuplicata(t, 3, C, E);
            UsoBancoSete(t, U);
        } else if (cb.BancoCorrespondente == u"422") {
            A = AgenciaCedente(t, LarguraCedente(t));
            // The same helper builds the number for the digit, the barcode and this text, so the
            // year has to enter through it in all three.
            N = pN(t.Carteira, 2) + u'/' + nossoNumeroAno(Campos(t, Codigo()).corte(t.NossoNumero, 8, "Nosso Número"))
              + u'-' + CalcularDigitoNossoNumero(t);
            CarteiraDuplicata(t, 2, C, E);
            // A blank bank-use text is replaced by the fixed "CIP130"; otherwise the trimmed
            // account text is printed.
            U = Apara(cb.UsoBanco).isEmpty() ? QStringLiteral("CIP130") : Apara(cb.UsoBanco);
        } else {
            TgbRegraCarteiraConta::FormatarBoleto(t, A, N, C, E, U);
        }
    }

private:
    // The printing year, the 8 digits and their S-digit: the number follows the year it is printed in.
    static QString nossoNumeroAno(const QString& nn8) { return AnoImpressao() + nn8 + RegraS(nn8); }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco237>(); }

} // namespace gbCob237
