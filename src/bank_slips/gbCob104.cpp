// Bank 104 slips: the 17-digit our number spread over the free field, closed by its modulus 11.
#include "bank_slips/gbCobBancos.h"
#include "bank_slips/gbCobRegras.h"

namespace gbCob104 {

using namespace gbCobRegras;
using gbCobranca::TgbTitulo;

// The abbreviation of each document kind the bank prints.
QString especie(gbCobranca::TEspecieDocumento especie)
{
    using enum gbCobranca::TEspecieDocumento;
    // Kinds without an entry give an empty string, which FormatarBoleto reads as "keep the text
    // already in E". A new kind therefore needs its own case here to be printed by its
    // abbreviation.
    switch (especie) {
    case edApoliceSeguro: return QStringLiteral("AP");
    case edCheque: return QStringLiteral("CH");
    case edDuplicataMercantil: return QStringLiteral("DM");
    case edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case edDuplicataRural: return QStringLiteral("DR");
    case edDuplicataServico: return QStringLiteral("DS");
    case edDuplicataServicoIndicacao: return QStringLiteral("DSI");
    case edFatura: return QStringLiteral("FAT");
    case edLetraCambio: return QStringLiteral("LC");
    case edMensalidadeEscolar: return QStringLiteral("ME");
    case edNotaCreditoComercial: return QStringLiteral("NCC");
    case edNotaCreditoExportacao: return QStringLiteral("NCE");
    case edNotaCreditoIndustrial: return QStringLiteral("NCI");
    case edNotaCreditoRural: return QStringLiteral("NCR");
    case edNotaDebito: return QStringLiteral("ND");
    case edNotaPromissoria: return QStringLiteral("NP");
    case edNotaPromissoriaRural: return QStringLiteral("NPR");
    case edNotaSeguro: return QStringLiteral("NS");
    case edParcelaConsorcio: return QStringLiteral("PC");
    case edRecibo: return QStringLiteral("RC");
    case edTriplicataMercantil: return QStringLiteral("TM");
    case edTriplicataServico: return QStringLiteral("TS");
    default: return {};
    }
}

// Applies bank 104's rules to a 17-digit number that takes two forms: printed whole with its own
// check digit, and cut into pieces between which single digits are placed in the barcode. The flag
// Cedente7posicoes decides how the beneficiary code is read, and both the free field and the
// printed text must follow it.
class TgbBanco104 final : public gbCobranca::TgbRegraBanco {
public:
    TgbBanco104() : TgbRegraBanco(QStringLiteral("104")) {}
    QString GetNomeBanco() const override { return QStringLiteral("Caixa Econ. Federal"); }

    QString CalcularDigitoNossoNumero(const TgbTitulo& t) const override
    {
        // This digit covers the 17 digits in their plain order and goes on the printed slip; the
        // free field closes with a different one.
        return M11(9, Campos(t, Codigo()).nn(17));
    }

    QString GetCampoLivreCodigoBarra(const TgbTitulo& t) const override
    {
        const Campos c(t, Codigo());
        const QString n = c.nn(17);
        // Both forms fill the same 7 positions: a 7-digit code, or 6 digits followed by the code's
        // check digit.
        const QString cedente = t.Cedente.Cedente7posicoes ? c.ced(7) : c.ced(6) + c.cedD(1);
        // The first two digits move behind the two groups of three. For 12345678901234567 the
        // pieces are 345, 1, 678, 2 and 901234567. All 17 digits are used once, so the block is 7
        // + 17 = 24 long.
        const QString campo = cedente + n.mid(2, 3) + n.mid(0, 1) + n.mid(5, 3) + n.mid(1, 1) + n.mid(8, 9);
        // The closing digit covers the beneficiary as well as the rearranged number and takes
        // position 25, so it must be computed after the block is complete.
        return campo + M11(9, campo);
    }

    void FormatarBoleto(const TgbTitulo& t, QString& A, QString& N, QString& C, QString& E, QString& U) const override
    {
        A = pN(t.Cedente.ContaBancaria.CodigoAgencia, 4) + u'/'
          + pN(t.Cedente.CodigoCedente, t.Cedente.Cedente7posicoes ? 7 : 6) + u'-' + t.Cedente.DigitoCodigoCedente;
        N = pN(t.NossoNumero, 17) + u'-' + CalcularDigitoNossoNumero(t);
        C = lN(t.Carteira, 2, u' ');
        // E is overwritten only when the kind has an abbreviation; otherwise the caller's text
        // stays.
        if (const QString e = especie(t.EspecieDocumento); !e.isEmpty()) E = e;
        U = UsoAparado(t);
    }
};

std::unique_ptr<gbCobranca::TgbRegraBanco> Cria() { return std::make_unique<TgbBanco104>(); }

} // namespace gbCob104
