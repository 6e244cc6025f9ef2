/*
 * Derives from a title its 44-digit bar code, and from that code the digit line and the picture.
 * What differs between banks sits in rule objects based on TgbRegraBanco; TgbTitulo::Regra finds
 * the one for the title's bank code or raises EBoleto. CodigoBarra takes the 25-digit free field
 * from the rule, puts bank, due-date factor and amount before it and inserts the general digit.
 * LinhaDigitavel and Imagem work on the code it returns, so it has to run first.
 */
#include "bank_slips/gbCobranca.h"

#include <algorithm>
#include <zint.h>
#include <QPainter>
#include "bank_slips/gbCobRegras.h"
#include "platform/core/Formats.h"

namespace gbCobranca {

using plat::DateTime;

namespace {

QString tresDigitos(const QString& codigo) { return codigo.rightJustified(3, u'0'); }

// While this holder is empty, Agora reads the system clock.
std::function<DateTime()>& relogio()
{
    static std::function<DateTime()> r;
    return r;
}

// Unlike the helper of the same name in gbCobRegras, this one fails an empty text, so an empty
// code gives an empty digit line and the "Erro" picture.
bool soDigitos(const QString& v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

const QStringList& NomesEspecieDocumento()
{
    static const QStringList nomes = {
        "edAluguel", "edApoliceSeguro", "edCheque", "edContrato", "edContribuicaoConfederativa",
        "edCosseguros", "edDividaAtivaEstado", "edDividaAtivaMunicipio", "edDividaAtivaUniao",
        "edDuplicataMercantil", "edDuplicataMercantialIndicacao", "edDuplicataRural",
        "edDuplicataServico", "edDuplicataServicoIndicacao", "edFatura", "edLetraCambio",
        "edMensalidadeEscolar", "edNotaCreditoComercial", "edNotaCreditoExportacao",
        "edNotaCreditoIndustrial", "edNotaCreditoRural", "edNotaDebito", "edNotaPromissoria",
        "edNotaPromissoriaRural", "edNotaSeguro", "edOutros", "edParcelaConsorcio", "edRecibo",
        "edTriplicataMercantil", "edTriplicataServico", "edWarrant"};
    return nomes;
}

EBoleto::EBoleto(const QString& mensagem) : std::runtime_error(mensagem.toStdString()) {}

// ---- Messages ----

QString MensagemSemBoletos(const QString& codigo)
{
    // Padding also turns the empty code, which SetCodigo stores for "000", back into "000" for the
    // message.
    QString c = tresDigitos(codigo);
    if (c == u"229") c = QStringLiteral("237");
    return QStringLiteral("Os boletos para o banco %1 não estão disponíveis").arg(c);
}

QString MensagemBancoIndisponivel(const QString& codigo)
{
    return QStringLiteral("O banco %1 não está disponível").arg(tresDigitos(codigo));
}

namespace {

// The check-digit and bar-code messages show a code "229" as "237".
QString codigoMensagem(const QString& codigo)
{
    return codigo == u"229" ? QStringLiteral("237") : codigo;
}

} // namespace

// ---- Bank ----

void TgbBanco::SetCodigo(const QString& codigo)
{
    // "1" is stored as "001", while "", "0" and "000" become the empty code. A code longer than
    // three characters is not cut.
    const QString c = tresDigitos(codigo.toUpper());
    codigo_ = c == u"000" ? QString() : c;
}

QString TgbBanco::Digito() const
{
    gbCobRegras::ExigeDigitos(codigo_, codigo_, "Código do Banco");
    // For "237" the weights 2, 3 and 4 from the right give 14 + 9 + 8 = 31, remainder 9, so the
    // digit is "2".
    return gbCobRegras::M11(9, codigo_);
}

QString TgbBanco::Nome() const
{
    const TgbRegraBanco* regra = RegraBanco(codigo_);
    if (!regra) throw EBoleto(MensagemBancoIndisponivel(codigo_));
    return regra->GetNomeBanco();
}

// ---- Rule defaults ----

QString TgbRegraBanco::GetNomeBanco() const
{
    throw EBoleto(QStringLiteral("O nome do banco %1 não está disponível").arg(codigo_));
}

QString TgbRegraBanco::GetCampoLivreCodigoBarra(const TgbTitulo&) const
{
    throw EBoleto(QStringLiteral("A geração de código de barras para títulos do banco %1 não está disponível")
                      .arg(codigoMensagem(codigo_)));
}

QString TgbRegraBanco::CalcularDigitoNossoNumero(const TgbTitulo&) const
{
    throw EBoleto(QStringLiteral("O cálculo do dígito do nosso número para o banco %1 não está disponível")
                      .arg(codigoMensagem(codigo_)));
}

// Unlike the defaults around it, this one does not raise: a rule without its own formatting leaves
// the caller's texts as they came in.
void TgbRegraBanco::FormatarBoleto(const TgbTitulo&, QString&, QString&, QString&, QString&, QString&) const {}

bool TgbRegraBanco::LerRetorno(QList<TgbTitulo>&, const QStringList&) const
{
    throw EBoleto(QStringLiteral("A leitura de arquivos de retorno do banco %1 não está disponível").arg(codigo_));
}

bool TgbRegraBanco::GerarRemessa(const QList<TgbTitulo>&, QStringList&) const
{
    throw EBoleto(QStringLiteral("A geração de arquivos de remessa do banco %1 não está disponível").arg(codigo_));
}

// ---- Bar code ----

int FatorVencimento(DateTime vencimento)
{
    // A due date with day number 0 gets factor 0, which CodigoBarra writes as "0000".
    if (vencimento.days() == 0) return 0;
    const int dias = int(vencimento.datePart() - DateTime::encode(1997, 10, 7));
    if (dias < 0)
        throw EBoleto(QStringLiteral("A data de vencimento %1 é anterior a 07/10/1997 e não tem fator de vencimento.")
                          .arg(vencimento.format(QStringLiteral("dd/mm/yyyy"))));
    // 9999 on 21/02/2025, 1000 again on 22/02/2025, and so on every 9000 days.
    return dias < 1000 ? dias : 1000 + (dias - 1000) % 9000;
}

int DigitoGeralCodigoBarra(const QString& codigo43)
{
    // The remainder is 0 to 10. Remainders 0 and 1 give 11 and 10, which both become 1; remainder
    // 4 gives 7. RegraS differs for remainder 1, where it gives 0.
    const int digito = 11 - gbCobRegras::M11Resto(9, codigo43);
    return digito == 0 || digito == 10 || digito == 11 ? 1 : digito;
}

const TgbRegraBanco& TgbTitulo::Regra() const
{
    const QString& codigo = Cedente.ContaBancaria.Banco.Codigo();
    const TgbRegraBanco* regra = RegraBanco(codigo);
    if (!regra) throw EBoleto(MensagemSemBoletos(codigo));
    return *regra;
}

QString TgbTitulo::DigitoNossoNumero() const { return Regra().CalcularDigitoNossoNumero(*this); }

TgbCobCodBar TgbTitulo::CodigoBarra()
{
    const TgbRegraBanco& regra = Regra();
    const QString banco = regra.Codigo();
    const QString livre = gbCobRegras::Campos(*this, banco).campoLivre(regra.GetCampoLivreCodigoBarra(*this));

    // raw() counts ten-thousandths, so adding 50 rounds half a cent up: 1234.50 is 12345000 and
    // gives 123450 cents. The sign is tested on raw() because a value such as -1 would round to 0
    // cents and pass.
    const std::int64_t centavos = (ValorDocumento.raw() + 50) / 100;
    if (ValorDocumento.raw() < 0 || centavos > 9999999999LL)
        throw EBoleto(QStringLiteral("Boleto do banco %1: o valor do documento (%2) não cabe no código de barras.")
                          .arg(banco, plat::formatFloat(QStringLiteral("#,##0.00"), ValorDocumento.toDouble())));
    const QString fator = QString::number(FatorVencimento(DataVencimento)).rightJustified(4, u'0');
    // 3 + 1 + 4 + 10 + 25 digits make 43. The general digit is worked out over these and then
    // inserted as the fifth of 44.
    const QString semDigito = banco + u'9' + fator + QString::number(centavos).rightJustified(10, u'0') + livre;

    // Cleared for other banks, so no key stays behind after a change of bank. It is set after the
    // checks, so a refused title keeps its old value.
    ChaveASBACE = banco == u"021" ? livre : QString();
    TgbCobCodBar codigo;
    codigo.Codigo = semDigito.left(4) + QString::number(DigitoGeralCodigoBarra(semDigito)) + semDigito.mid(4);
    return codigo;
}

QString TgbCobCodBar::LinhaDigitavel() const
{
    if (Codigo.size() != 44 || !soDigitos(Codigo)) return {};
    // Each of the first three fields followed by its modulus-10 digit, written 5 "." the rest.
    auto campo = [](const QString& digitos) {
        const QString c = digitos + gbCobRegras::M10(digitos);
        return c.left(5) + u'.' + c.mid(5);
    };
    // Positions 0 to 3 hold the bank and "9", 4 the general digit, 5 to 18 factor and amount, 19
    // to 43 the free field. The free field moves forward in pieces of 5, 10 and 10 digits, and the
    // three added check digits bring the line to 47 digits.
    return campo(Codigo.left(4) + Codigo.mid(19, 5)) + u' ' + campo(Codigo.mid(24, 10)) + u' '
         + campo(Codigo.mid(34, 10)) + u' ' + Codigo[4] + u' ' + Codigo.mid(5, 14);
}

namespace {

constexpr int kAltura = 50;
// A slip's 44 digits: start (4), 22 pairs of two wide and three narrow bars and spaces each, stop (5).
constexpr int kLargura = 4 + 22 * 2 * (2 * 3 + 3) + 5;

// The picture of a code that cannot be drawn: the text "Erro", as large as a slip's bar code.
QImage imagemErro()
{
    // The width works out as 4 + 396 + 5 = 405 pixels.
    QImage imagem(kLargura, kAltura, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    pintor.setPen(Qt::black);
    pintor.drawText(imagem.rect(), Qt::AlignCenter, QStringLiteral("Erro"));
    return imagem;
}

} // namespace

QImage TgbCobCodBar::Imagem() const
{
    if (!soDigitos(Codigo)) return imagemErro();
    zint_symbol* simbolo = ZBarcode_Create();
    simbolo->symbology = BARCODE_C25INTER;   // no check digit unless asked for (option_2)
    simbolo->show_hrt = 0;
    simbolo->whitespace_width = 0;
    simbolo->whitespace_height = 0;
    simbolo->scale = 0.5f;                   // one pixel per module: narrow 1, wide 3
    simbolo->height = kAltura;
    const QByteArray dados = Codigo.toLatin1();
    QImage imagem;
    // Codes below ZINT_ERROR include warnings, which still come with a bitmap.
    if (ZBarcode_Encode_and_Buffer(simbolo, reinterpret_cast<const unsigned char*>(dados.constData()),
                                   int(dados.size()), 0) < ZINT_ERROR) {
        // The bitmap belongs to the symbol and its rows have no padding, hence the explicit row
        // length. Converting to a different format makes the copy that must exist before
        // ZBarcode_Delete frees the bitmap; without it the image would point at freed memory.
        imagem = QImage(simbolo->bitmap, simbolo->bitmap_width, simbolo->bitmap_height,
                        simbolo->bitmap_width * 3, QImage::Format_RGB888)
                     .convertToFormat(QImage::Format_RGB32);
    }
    ZBarcode_Delete(simbolo);
    return imagem.isNull() ? imagemErro() : imagem;
}

// ---- Title ----

QString TgbTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3)
{
    // This is a plain sum written back as text; no remainder is taken here.
    return plat::floatToStr(plat::strToFloat(Valor1) + plat::strToFloat(Valor2) + plat::strToFloat(Valor3));
}

// ---- Clock ----

DateTime Agora() { return relogio() ? relogio()() : DateTime::now(); }

// An empty function brings the system clock back. The clock set here also decides the year that
// AnoImpressao returns.
void DefineRelogio(std::function<DateTime()> r) { relogio() = std::move(r); }

} // namespace gbCobranca
