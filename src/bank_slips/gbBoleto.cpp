/*
 * Builds the printed bank slip as a report of four bands: delivery receipt, payer's receipt,
 * registration form and the stub with the bar code. The TBoletoLeiaute constructor places boxes,
 * captions and empty value texts through Construtor, whose section suffix keeps equal names apart,
 * and grade draws the table that receipt, form and stub share. CriarLeiaute picks the class for a
 * layout type, and values are then set by component name through Item or DefineLinhas. Bank
 * pictures and the service note of layout 104 are read from a folder named in the environment,
 * with built-in replacements when a file cannot be used.
 */
#include "bank_slips/gbBoleto.h"

#include <map>
#include <stdexcept>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include "bank_slips/gbBoletoSecoes.h"
#include "platform/core/Formats.h"

namespace gbBoleto {

using gbCobPreparacao::TLeiauteBoleto;
using plat::report::Band;
using plat::report::BandKind;
using plat::report::ItemKind;
using plat::report::Printable;

// Design coordinates are pixels at 96 to the inch and the report works in millimetres: 96 pixels
// give 25.4, and the page width of 794 gives 210.08, about the width of A4.
double mm(double pixels) { return pixels * 25.4 / 96.0; }

namespace {

// ---- Page ----

constexpr double kLarguraPagina = 794;     // design pixels
constexpr double kMargemEsquerda = 27;     // band x 8 is the page's x 35
constexpr double kMargemTopo = 14;
constexpr double kTopoCanhoto = 720;       // the generic stub starts at the page's y 720
// The stub ends at 720 + 378 = 1098 pixels or 290.51 mm, which leaves a bottom margin of 6.49 mm
// on the 297 mm page.
constexpr double kAlturaCanhoto = 378;

// ---- Building a section ----

plat::report::Font fonte(double pontos, bool negrito = false)
{
    plat::report::Font f;
    f.family = QStringLiteral("Arial");
    f.pointSize = pontos;
    f.bold = negrito;
    return f;
}

QRectF caixaMm(double x, double y, double w, double h) { return QRectF(mm(x), mm(y), mm(w), mm(h)); }

constexpr double kRotulo = 6;    // captions
constexpr double kValor = 8;     // values

// Places the components of one section on its band, in design pixels relative to the band.
class Construtor {
public:
    Construtor(Band& b, Secao s) : b_(b), s_(s), sfx_(sufixo(s)) {}

    Secao secao() const { return s_; }
    // Fixed texts without a base name stay unnamed; adding the suffix would give all of them in a
    // section the same name.
    QString nome(const QString& base) const { return base.isEmpty() ? base : base + sfx_; }

    Printable& texto(const QString& base, double x, double y, double w, double h, const QString& t,
                     double pontos = kValor, bool negrito = false, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter)
    {
        Printable p;
        p.name = nome(base);
        p.kind = ItemKind::Label;
        p.rect = caixaMm(x, y, w, h);
        p.text = t;
        p.font = fonte(pontos, negrito);
        p.alignment = a;
        // Returns the item as stored in the band, so a caller can still adjust it, as grade does
        // with the alignment and word wrap of the instructions.
        return b_.add(std::move(p));
    }
    Printable& rotulo(const QString& base, double x, double y, double w, const QString& t)
    {
        return texto(base, x, y, w, 9, t, kRotulo);
    }
    void caixa(double x, double y, double w, double h)
    {
        Printable p;
        p.kind = ItemKind::Rectangle;
        p.rect = caixaMm(x, y, w, h);
        p.penWidth = 0.2;
        b_.add(std::move(p));
    }
    void linha(double x, double y, double w, double h, double espessura = 0.2)
    {
        Printable p;
        p.kind = ItemKind::Line;
        p.rect = caixaMm(x, y, w, h);
        p.penWidth = espessura;
        b_.add(std::move(p));
    }
    Printable& imagem(const QString& nomeCompleto, double x, double y, double w, double h, const QImage& img)
    {
        Printable p;
        // Takes the complete name and adds no suffix: nomeImagem already names the bank pictures
        // by section, and imgCodigoBarras3 is looked up under exactly that name when the stub
        // prints.
        p.name = nomeCompleto;
        p.kind = ItemKind::Image;
        p.rect = caixaMm(x, y, w, h);
        p.image = img;
        p.stretch = true;
        return b_.add(std::move(p));
    }
    // A box of the grid: its caption (lbl + base) at the top and its value (txt + base) below.
    Printable& celula(const QString& base, double x, double y, double w, double h, const QString& legenda,
                      Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, bool negrito = false)
    {
        // In a 24-pixel row the caption takes y + 1 to y + 10 and the value the 13 pixels below,
        // ending one short of the border. The value starts empty and is found later as txt + base
        // + suffix, so renaming a base breaks every lookup by the old name.
        caixa(x, y, w, h);
        rotulo(QStringLiteral("lbl") + base, x + 2, y + 1, w - 4, legenda);
        return texto(QStringLiteral("txt") + base, x + 2, y + 10, w - 4, h - 11, QString(), kValor, negrito, a);
    }

private:
    Band& b_;
    Secao s_;
    QString sfx_;
};

// The captions that differ between the layouts.
struct Legendas {
    QString beneficiario = QString::fromUtf8("Beneficiário");
    QString pagador = QStringLiteral("Pagador");
    // Separate from agencia because the spelling differs: receipt and stub take this one,
    // registration form and delivery receipt the other.
    QString agenciaRecibo = QStringLiteral("Agência/Código Beneficiario");
    QString agencia = QString::fromUtf8("Agência/Código Beneficiário");
    QString cpfPagador = QStringLiteral("CPF/CNPJ do Pagador");
    QString dataDocumento = QStringLiteral("Data do Documento");
    QString especie = QString::fromUtf8("Espécie");
    QString quantidade = QStringLiteral("Quantidade");
    QString valor = QStringLiteral("Valor");
    QString desconto = QStringLiteral("(-) Desconto/Abatimento");
    QString outrasDeducoes = QString::fromUtf8("(-) Outras Deduções");
    QString moraMulta = QStringLiteral("(+) Mora/Multa");
    QString reciboPagador = QStringLiteral("Recibo do Pagador");
    QString bancoPagador = QStringLiteral("banco pagador.");
    QString localPagamento = QStringLiteral("Local de Pagamento");
    QString instrucoes = QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                           "responsabilidade do beneficiário.)");
};

Legendas legendasDe(TLeiauteBoleto tipo)
{
    // Starts from the generic layout's captions and replaces only those that differ.
    Legendas l;
    if (tipo == TLeiauteBoleto::Boleto104) {
        l.especie = QString::fromUtf8("Espécie Moeda");
        l.quantidade = QStringLiteral("Quantidade Moeda ");
        l.valor = QStringLiteral("xValor");
        l.desconto = QStringLiteral("(-) Desconto");
        l.outrasDeducoes = QString::fromUtf8("(-) Outras Deduções/Abatimentos");
        l.moraMulta = QStringLiteral("(+) Mora/Multa/Juros");
    } else if (tipo == TLeiauteBoleto::Boleto021) {
        l.localPagamento = QString::fromUtf8("Local de Pagamento (Pagável preferencialmente em qualquer agência até o "
                                             "vencimento)");
    } else if (tipo == TLeiauteBoleto::BoletoSemRegistro) {
        l.beneficiario = QStringLiteral("Cedente");
        l.pagador = QStringLiteral("Sacado");
        l.agenciaRecibo = l.agencia = QString::fromUtf8("Agência/Código Cedente");
        l.cpfPagador = QStringLiteral("CPF/CNPJ do Sacado");
        l.dataDocumento = QString::fromUtf8("Data de Emissão");
        l.reciboPagador = QStringLiteral("Recibo do Sacado");
        l.bancoPagador = QStringLiteral("banco sacado.");
        l.instrucoes = QString::fromUtf8("Instruções (Todas as informações deste bloqueto são de exclusiva "
                                         "responsabilidade do cedente.)");
    }
    return l;
}

// The bank box, the bank-code box and the vertical rules of the header row at y.
void cabecalho(Construtor& c, TLeiauteBoleto tipo, double y)
{
    // The row is split at x 158 and 228: bank picture and name on the left, bank code in the
    // middle, and the rest up to 735 left free for the txtLinhaDigitavel text that some sections
    // add.
    const double h = 22;
    if (tipo == TLeiauteBoleto::Boleto) {
        // All the bank pictures of the generic layout lie over the same 150 x 22 box, and only
        // their names tell them apart.
        for (const ImagemDoBanco& i : kImagensBancos)
            c.imagem(nomeImagem(QString::fromLatin1(i.parte), c.secao()), 8, y, 150, h,
                     ImagemBanco(QString::fromLatin1(i.codigo)));
    } else {
        const QString codigo = tipo == TLeiauteBoleto::Boleto104 ? QStringLiteral("104")
                             : tipo == TLeiauteBoleto::Boleto021 ? QStringLiteral("021")
                                                                 : QStringLiteral("399");
        c.imagem(nomeImagem(QString(), c.secao()), 8, y, 150, h, ImagemBanco(codigo));
    }
    c.texto(QStringLiteral("txtNomeBanco"), 8, y, 150, h, QString(), 11, true);
    c.linha(158, y, 1, h, 0.5);
    c.texto(QStringLiteral("txtCodigoBanco"), 158, y, 70, h, QString(), 14, true, Qt::AlignCenter);
    c.linha(228, y, 1, h, 0.5);
    c.linha(8, y + h, 727, 1, 0.5);
}

// The grid shared by the payer's receipt, the registration form and the stub, from the place
// of payment (top) down to the payer's box; returns the y under the payer's box.
double grade(Construtor& c, TLeiauteBoleto tipo, const Legendas& l, double topo)
{
    const Secao s = c.secao();
    const bool recibo = s == Secao::Recibo;
    const bool canhoto = s == Secao::Canhoto;
    // The beneficiary's row starts 2 pixels over its caption's top of the placement table.
    const double yBenef = s == Secao::Ficha ? 57 : 59;
    const double yLocal = topo;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;

    // Place of payment | due date.
    c.caixa(8, yLocal, 567, yBenef - yLocal);
    c.rotulo(QStringLiteral("lblLocalPagamento"), 10, yLocal + 1, 563, l.localPagamento);
    c.texto(QStringLiteral("txtLocalPagamento"), 10, yLocal + 10, 563, 12, QString(), 9);
    c.celula(QStringLiteral("DataVencimento"), 575, yLocal, 160, yBenef - yLocal, QStringLiteral("Vencimento"), direita, true);

    // Beneficiary | agency and code.
    c.caixa(8, yBenef, 567, 30);
    c.rotulo(QStringLiteral("lblNomeCedente"), 8 + 2, yBenef + 2, 40, l.beneficiario);
    c.texto(QStringLiteral("txtNomeCedente"), 8, yBenef + 12, 560, 12, QString());
    c.texto(QStringLiteral("txtEnderecoCedente"), 10, yBenef + 15, 560, 12, QString(), 7);
    // Only the receipt of the unregistered layout has these two components; Item throws when
    // another layout is asked for them.
    if (recibo && tipo == TLeiauteBoleto::BoletoSemRegistro) {
        c.texto(QStringLiteral("txtEnderecoCedenteRua"), 330, yBenef + 7, 243, 10, QString(), 7);
        c.texto(QStringLiteral("txtEnderecoCedenteComplemento"), 330, yBenef + 18, 243, 10, QString(), 7);
    }
    c.celula(QStringLiteral("AgenciaCodigoCedente"), 575, yBenef, 160, 30, recibo || canhoto ? l.agenciaRecibo : l.agencia,
             direita);

    // Document row | our number.
    double y = yBenef + 30;
    // The widths of a row have to fill the 727 pixels from x 8 to 735: 110 + 150 + 90 + 60 + 157 +
    // 160 = 727.
    c.celula(QStringLiteral("DataDocumento"), 8, y, 110, 24, l.dataDocumento);
    c.celula(QStringLiteral("NumeroDocumento"), 118, y, 150, 24, QString::fromUtf8("Número do Documento"));
    c.celula(QStringLiteral("EspecieDocumento"), 268, y, 90, 24, QString::fromUtf8("Espécie Doc."));
    c.celula(QStringLiteral("Aceite"), 358, y, 60, 24, QStringLiteral("Aceite"));
    c.celula(QStringLiteral("DataProcessamento"), 418, y, 157, 24, QStringLiteral("Data do Processamento"));
    c.celula(QStringLiteral("NossoNumero"), 575, y, 160, 24, QString::fromUtf8("Nosso Número"), direita);

    // Bank use, CIP (or instalment), portfolio, currency | document value.
    y += 24;
    const bool semCip = tipo == TLeiauteBoleto::Boleto104 || tipo == TLeiauteBoleto::BoletoSemRegistro;
    // Layout 104 has neither CIP nor instalment, so its bank-use cell widens from 100 to 170 and
    // ends at 178, where the portfolio starts. In the other layouts the cell from 108 to 178 holds
    // one or the other.
    c.celula(QStringLiteral("UsoBanco"), 8, y, semCip && tipo == TLeiauteBoleto::Boleto104 ? 170 : 100, 24,
             QStringLiteral("Uso do Banco"));
    if (!semCip) c.celula(QStringLiteral("CIP"), 108, y, 70, 24, QStringLiteral("CIP"));
    if (tipo == TLeiauteBoleto::BoletoSemRegistro) c.celula(QStringLiteral("Parcela"), 108, y, 70, 24, QStringLiteral("Parcela"));
    c.celula(QStringLiteral("Carteira"), 178, y, 80, 24, QStringLiteral("Carteira"));
    c.celula(QStringLiteral("EspecieMoeda"), 258, y, 80, 24, l.especie);
    c.celula(QStringLiteral("QuantidadeMoeda"), 338, y, 120, 24, l.quantidade);
    c.celula(QStringLiteral("ValorMoeda"), 458, y, 117, 24, l.valor);
    c.celula(QStringLiteral("ValorDocumento"), 575, y, 160, 24, QStringLiteral("(=) Valor do Documento"), direita, canhoto);

    // Instructions | deductions and additions.
    y += 24;
    c.caixa(8, y, 567, 120);
    c.rotulo(QStringLiteral("lblInstrucoes"), 10, y + 1, 563, l.instrucoes);
    Printable& memo = c.texto(QStringLiteral("txtInstrucoes"), 12, y + 11, 559, 106, QString(), kRotulo);
    // Several lines are expected here, so the text starts at the top; the vertical centring that
    // texto gives by default would leave a short one floating in the middle.
    memo.alignment = Qt::AlignLeft | Qt::AlignTop;
    memo.wordWrap = true;
    // Five cells of 24 pixels match the 120 of the instructions box beside them.
    c.celula(QStringLiteral("ValorDescontoAbatimento"), 575, y, 160, 24, l.desconto, direita);
    c.celula(QStringLiteral("ValorDescontoAbatimentoB"), 575, y + 24, 160, 24, l.outrasDeducoes, direita);
    c.celula(QStringLiteral("ValorMoraMulta"), 575, y + 48, 160, 24, l.moraMulta, direita);
    c.celula(QStringLiteral("ValorMoraMultaB"), 575, y + 72, 160, 24, QString::fromUtf8("(+) Outros Acréscimos"), direita);
    c.celula(QStringLiteral("ValorCobrado"), 575, y + 96, 160, 24, QStringLiteral("(=) Valor Cobrado"), direita);

    // Payer | code for write-off; the drawer on its last line (receipt and stub).
    y += 120;
    c.caixa(8, y, 727, 50);
    c.rotulo(QStringLiteral("lblSacadoNome"), 10, y + 1, 50, l.pagador);
    c.texto(QStringLiteral("txtSacadoNome"), 60, y + 1, 350, 12, QString(), kValor, true);
    c.rotulo(QStringLiteral("lblSacadoCPFCGC"), 420, y + 1, 150, l.cpfPagador);
    c.texto(QStringLiteral("txtSacadoCPFCGC"), 420, y + 10, 150, 12, QString());
    c.texto(QStringLiteral("txtSacadoRuaNumeroComplemento"), 60, y + 13, 355, 12, QString());
    c.texto(QStringLiteral("txtSacadoCEPBairroCidadeEstado"), 60, y + 25, 355, 12, QString());
    c.rotulo(QStringLiteral("lblCodigoBaixa"), 577, y + 1, 156, QString::fromUtf8("Código de Baixa"));
    c.texto(QStringLiteral("txtCodigoBaixa"), 577, y + 10, 156, 12, QString(), kValor, false, direita);
    // The registration form has no drawer lines, so code that fills all sections alike has to ask
    // Tem before using these names.
    if (!(s == Secao::Ficha)) {
        c.rotulo(QStringLiteral("lblSacadoAvalista"), 10, y + 39, 75, QStringLiteral("Sacador / Avalista "));
        c.texto(QStringLiteral("txtSacadoAvalistaNome"), 85, y + 38, 330, 11, QString(), 7);
        c.texto(QStringLiteral("txtSacadoAvalistaCPFCGC"), 420, y + 38, 155, 11, QString(), 7);
    }
    // The rows under the first add up to 30 + 24 + 24 + 120 + 50 = 248 pixels, so the result is
    // 307 for receipt and stub and 305 for the form. Receipt and stub place what follows relative
    // to it.
    return y + 50;
}

void comprovanteEntrega(Band& b, TLeiauteBoleto tipo, const Legendas& l)
{
    // Does not use grade: its own rows, four of 24 pixels from y 34 and one of 52 from y 130, end
    // at 182 inside the band's 187.
    Construtor c(b, Secao::Entrega);
    c.texto(QString(), 435, 0, 300, 12, QStringLiteral("Comprovante de Entrega"), 9, true, Qt::AlignRight | Qt::AlignVCenter);
    cabecalho(c, tipo, 12);
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    c.caixa(8, 34, 567, 24);
    c.rotulo(QStringLiteral("lblLocalPagamento"), 10, 35, 563, QStringLiteral("Local de Pagamento"));
    c.texto(QStringLiteral("txtLocalPagamento"), 10, 44, 563, 12, QString(), 9);
    c.celula(QStringLiteral("DataVencimento"), 575, 34, 160, 24, QStringLiteral("Vencimento"), direita, true);
    c.celula(QStringLiteral("NomeCedente"), 8, 58, 392, 24, l.beneficiario);
    c.celula(QStringLiteral("AgenciaCodigoCedente"), 400, 58, 175, 24, l.agencia);
    c.celula(QStringLiteral("NossoNumero"), 575, 58, 160, 24, QString::fromUtf8("Nosso Número"), direita);
    c.celula(QStringLiteral("SacadoNome"), 8, 82, 292, 24, l.pagador);
    c.celula(QStringLiteral("NumeroDocumento"), 300, 82, 120, 24, QStringLiteral("N. do Documento"));
    c.celula(QStringLiteral("EspecieMoeda"), 420, 82, 80, 24, QString::fromUtf8("Espécie Moeda"));
    c.celula(QStringLiteral("DataProcessamento"), 500, 82, 75, 24, QStringLiteral("Data Processamento"));
    c.celula(QStringLiteral("ValorDocumento"), 575, 82, 160, 24, QStringLiteral("Valor do Documento"), direita);
    // Each x is the previous x plus its width, from 8 up to 655 + 80 = 735, so widening one box
    // means moving those after it.
    struct { const char* legenda; double x, w; } recebimento[] = {
        {"Recebi(emos) o bloqueto", 8, 222}, {"Data", 230, 100}, {"Assinatura", 330, 245},
        {"Data", 575, 80}, {"Entregador", 655, 80}};
    for (const auto& r : recebimento) {
        c.caixa(r.x, 106, r.w, 24);
        c.rotulo(QString(), r.x + 2, 107, r.w - 4, QString::fromUtf8(r.legenda));
    }
    c.caixa(8, 130, 727, 52);
    c.rotulo(QString(), 10, 131, 723, QString::fromUtf8("Motivos de não entrega(para uso da empresa entregadora)"));
    const char* motivos[] = {"(  ) Mudou-se", "(  ) Recusado", "(  ) Desconhecido", "(  ) Ausente", "(  ) Não Procurado",
                             "(  ) Endereço insuficiente", "(  ) Não existe n. indicado", "(  ) Falecido",
                             "(  ) Outros(anotar no verso)"};
    // Fills three columns from top to bottom: i = 5 falls in column 1, row 2, at x 12 + 240 = 252
    // and y 142 + 24 = 166.
    for (int i = 0; i < 9; ++i)
        c.rotulo(QString(), 12 + (i / 3) * 240, 142 + (i % 3) * 12, 236, QString::fromUtf8(motivos[i]));
}

void reciboPagador(Band& b, TLeiauteBoleto tipo, const Legendas& l)
{
    Construtor c(b, Secao::Recibo);
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    if (tipo == TLeiauteBoleto::Boleto021) c.texto(QStringLiteral("txtChaveASBACE1"), 8, 2, 300, 12, QString(), kValor, true);
    if (tipo == TLeiauteBoleto::BoletoSemRegistro)
        c.texto(QString(), 8, 2, 300, 12, QString::fromUtf8("CNR - COBRANÇA NÃO REGISTRADA"), 9, true);
    c.texto(QStringLiteral("lblReciboSacado"), 435, 2, 300, 12, l.reciboPagador, 9, true, direita);
    cabecalho(c, tipo, 14);
    // The base name of this text depends on the layout: txtLinhaDigitavel in the generic and 021
    // receipts, txtLinhaDigitavel4 in 104, and none in the unregistered receipt, which has the
    // line only in its stub.
    if (tipo == TLeiauteBoleto::Boleto || tipo == TLeiauteBoleto::Boleto021) {
        // Lies exactly over lblReciboSacado and starts empty; giving it text means blanking the
        // other, or both print on the same spot.
        c.texto(QStringLiteral("lblReciboPagador"), 435, 2, 300, 12, QString(), 9, true, direita);
        c.texto(QStringLiteral("txtLinhaDigitavel"), 230, 14, 505, 22, QString(), 10, true, direita);
    } else if (tipo == TLeiauteBoleto::Boleto104) {
        c.texto(QStringLiteral("txtLinhaDigitavel4"), 230, 14, 505, 22, QString(), 10, true, direita);
    }
    const double fim = grade(c, tipo, l, 36);
    c.rotulo(QString(), 575, fim + 2, 160, QString::fromUtf8("Autenticação mecânica")).alignment = direita;
    const QString cheque[] = {QString::fromUtf8("Recebimento através do cheque núm.                             do banco"),
                              QString::fromUtf8("Esta quitação só terá validade após o pagamento do cheque pelo"),
                              l.bancoPagador};
    // With fim at 307 these lines end at 338, clear of the layout 104 note, which runs from 343 to
    // 373.
    for (int i = 0; i < 3; ++i) c.rotulo(QString(), 10, fim + 2 + i * 10, 500, cheque[i]);
    if (tipo == TLeiauteBoleto::Boleto104) {
        Printable& memo = c.texto(QStringLiteral("memoAtendimento104"), 10, fim + 36, 723, 30,
                                  MemoAtendimento104().join(u'\n'), kRotulo);
        memo.alignment = Qt::AlignLeft | Qt::AlignTop;
    }
}

void fichaRegistro(Band& b, TLeiauteBoleto tipo, const Legendas& l)
{
    Construtor c(b, Secao::Ficha);
    if (tipo == TLeiauteBoleto::Boleto021) c.texto(QStringLiteral("txtChaveASBACE"), 8, 0, 300, 12, QString(), kValor, true);
    c.texto(QString(), 435, 0, 300, 12, QStringLiteral("Ficha de Registro"), 9, true, Qt::AlignRight | Qt::AlignVCenter);
    cabecalho(c, tipo, 12);
    grade(c, tipo, l, 34);
}

void canhoto(Band& b, TLeiauteBoleto tipo, const Legendas& l)
{
    Construtor c(b, Secao::Canhoto);
    c.linha(8, 4, 727, 1, 0.1);   // where the stub is cut off
    cabecalho(c, tipo, 14);
    c.texto(QStringLiteral("txtLinhaDigitavel"), 230, 14, 505, 22, QString(), 10, true, Qt::AlignRight | Qt::AlignVCenter);
    const double fim = grade(c, tipo, l, 36);
    c.rotulo(QString(), 435, fim + 2, 300, QString::fromUtf8("Autenticação mecânica - Ficha de Compensação")).alignment =
        Qt::AlignRight | Qt::AlignVCenter;
    // Added without a picture, at y 312 to 361 of the band. The constructor's print hook supplies
    // it, except in the unregistered layout, where it has to be set on this component.
    c.imagem(QStringLiteral("imgCodigoBarras3"), 8, fim + 5, 415, 49, QImage());
    if (tipo == TLeiauteBoleto::Boleto021)
        c.texto(QStringLiteral("txtChaveASBACE"), 435, fim + 14, 300, 12, QString(), kValor, true, Qt::AlignRight | Qt::AlignVCenter);
}

// ---- Resources ----

QString pastaRecursos() { return qEnvironmentVariable("KALVO_BOLETO_RECURSOS"); }

QString arquivoRecurso(const QString& nome)
{
    // Read from the environment on each call, so a changed folder takes effect without a restart.
    const QString pasta = pastaRecursos();
    if (pasta.isEmpty()) return {};
    const QString caminho = QDir(pasta).filePath(nome);
    // The empty result stands for an unset folder as well as for a path that is not an existing
    // file; callers treat both alike.
    return QFileInfo(caminho).isFile() ? caminho : QString();
}

QImage marcadorBanco(const QString& codigo)
{
    // Twice the 150 x 22 of the header box, so the code drawn in the middle keeps its proportions
    // when stretched into it. Drawing text needs a running QGuiApplication.
    QImage img(300, 44, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(1, 1, 297, 41));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, codigo);
    return img;
}

} // namespace

QImage ImagemBanco(const QString& codigo)
{
    // The pictures are asked for by every section of every slip: read each once per folder.
    static std::map<std::pair<QString, QString>, QImage> guardadas;
    const QString nome = QStringLiteral("banco") + codigo + QStringLiteral(".png");
    // The folder is part of the key, so after a change of folder the pictures are read anew. The
    // map has no lock: calls have to come from one thread at a time.
    const auto chave = std::make_pair(pastaRecursos(), codigo);
    auto it = guardadas.find(chave);
    if (it != guardadas.end()) return it->second;
    QImage img;
    const QString arquivo = arquivoRecurso(nome);
    if (!arquivo.isEmpty()) img.load(arquivo);
    // Also covers a file that exists but cannot be decoded. The drawn marker is cached like a
    // picture, so a file added later to the same folder is not seen while the process runs.
    if (img.isNull()) img = marcadorBanco(codigo);
    guardadas.emplace(chave, img);
    return img;
}

QStringList MemoAtendimento104()
{
    const QString arquivo = arquivoRecurso(QStringLiteral("atendimento104.txt"));
    if (!arquivo.isEmpty()) {
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly)) {
            QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
            // Trimming removes the carriage return of CRLF files too, and makes blank lines empty
            // so that the loop below can drop them from the end.
            for (QString& l : linhas) l = l.trimmed();
            while (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
            // A file of five lines gives its first three. An empty file gives an empty list and
            // not the built-in text, which serves only when the file is absent or cannot be
            // opened.
            return linhas.mid(0, 3);
        }
    }
    return {QString::fromUtf8("SAC: (telefone do atendimento ao cliente do banco)"),
            QString::fromUtf8("Deficientes auditivos e de fala: (telefone)   Ouvidoria: (telefone)"),
            QString::fromUtf8("(endereço do sítio do banco)")};
}

// ---- Layouts ----

namespace {
// Counts the layouts in existence, up in the constructor and down in the destructor. It is a plain
// int without a lock, so layouts have to be created and destroyed on one thread at a time.
int& vivos()
{
    static int n = 0;
    return n;
}
} // namespace

// umaLinha_ has no columns and a single empty row, which makes each sub-detail band attached to it
// print once. The bands keep its address and the stub's print hook captures this, so a finished
// layout must stay where it was built and not be copied or moved.
TBoletoLeiaute::TBoletoLeiaute(TLeiauteBoleto tipo) : tipo_(tipo), umaLinha_(QStringList(), {QVariantList()})
{
    ++vivos();
    Relatorio.name = tipo == TLeiauteBoleto::Boleto        ? QStringLiteral("TBoleto")
                   : tipo == TLeiauteBoleto::Boleto104     ? QStringLiteral("TBoleto104")
                   : tipo == TLeiauteBoleto::Boleto021     ? QStringLiteral("TBoleto021")
                                                           : QStringLiteral("TBoletoSemRegistro");
    Relatorio.paperWidth = 210;
    Relatorio.paperHeight = 297;
    Relatorio.orientation = plat::report::Orientation::Portrait;
    // The report itself gets no data set here, only its two sub-details do, so it must be allowed
    // to print without rows of its own.
    Relatorio.emptyData = plat::report::EmptyData::PrintEmptyPage;
    // The right margin is 794 - 27 - 740 = 27 pixels or 7.14 mm, equal to the left one. That
    // leaves 740 pixels for the bands, whose boxes end at 735.
    Relatorio.margins = {mm(kMargemEsquerda), mm(kMargemTopo), mm(kLarguraPagina - kMargemEsquerda - 740),
                         297.0 - mm(kTopoCanhoto + kAlturaCanhoto)};

    struct Alturas { double entrega, recibo, ficha, canhoto; };
    // Heights in design pixels. In the generic layout receipt, form and stub add up to 367 + 339 +
    // 378 = 1084, exactly the space between the margins (1098 - 14), so none of them can grow in a
    // slip that prints all three. The receipt of layout 104 is 23 higher, which makes room for its
    // service note.
    const Alturas a = tipo == TLeiauteBoleto::Boleto104           ? Alturas{187, 390, 339, 380}
                    : tipo == TLeiauteBoleto::BoletoSemRegistro   ? Alturas{187, 388, 339, 378}
                                                                  : Alturas{187, 367, 339, 378};
    const Legendas l = legendasDe(tipo);
    QRBandComprovanteEntrega = &Relatorio.addBand(BandKind::Title, mm(a.entrega), QStringLiteral("QRBandComprovanteEntrega"));
    comprovanteEntrega(*QRBandComprovanteEntrega, tipo, l);
    QRSubDetail1 = &Relatorio.addBand(BandKind::SubDetail, mm(a.recibo), QStringLiteral("QRSubDetail1"));
    QRSubDetail1->data = &umaLinha_;
    reciboPagador(*QRSubDetail1, tipo, l);
    QRFichaRegistro = &Relatorio.addBand(BandKind::SubDetail, mm(a.ficha), QStringLiteral("QRFichaRegistro"));
    QRFichaRegistro->data = &umaLinha_;
    fichaRegistro(*QRFichaRegistro, tipo, l);
    bandDetalhe = &Relatorio.addBand(BandKind::Summary, mm(a.canhoto), QStringLiteral("bandDetalhe"));
    // Anchored to the bottom margin, the stub keeps its place whichever optional bands are shown:
    // at 378 pixels it starts at 1098 - 378 = 720, and the 380 of layout 104 start at 718.
    bandDetalhe->alignToBottom = true;
    canhoto(*bandDetalhe, tipo, l);
    // bandDetalheBeforePrint: the stub repaints its bar code as it prints (not the unregistered
    // layout, whose fill sets the picture itself).
    if (tipo != TLeiauteBoleto::BoletoSemRegistro)
        bandDetalhe->beforePrint = [this](Band& b, const plat::report::PrintContext&) {
            // Replaces any picture set on the component before, so for these layouts the bar code
            // has to be put in ImagemCodigoBarras before printing.
            if (Printable* p = b.find(QStringLiteral("imgCodigoBarras3"))) p->image = ImagemCodigoBarras;
        };
    // Both optional sections start hidden, so an untouched layout prints only receipt and stub.
    // Their components exist all the same and can be filled while hidden.
    QRBandComprovanteEntrega->visible = false;
    QRFichaRegistro->visible = false;
}

TBoletoLeiaute::~TBoletoLeiaute() { --vivos(); }

int TBoletoLeiaute::Vivos() { return vivos(); }

bool TBoletoLeiaute::Tem(const QString& nome) const
{
    return const_cast<plat::report::Report&>(Relatorio).find(nome) != nullptr;
}

Printable& TBoletoLeiaute::Item(const QString& nome)
{
    Printable* p = Relatorio.find(nome);
    // Raising here makes a misspelt name show at its first use and spares callers a null test; for
    // names that only some layouts have, ask Tem first.
    if (!p) throw std::logic_error("slip layout without component " + nome.toStdString());
    return *p;
}

const Printable& TBoletoLeiaute::Item(const QString& nome) const
{
    return const_cast<TBoletoLeiaute*>(this)->Item(nome);
}

QStringList TBoletoLeiaute::Linhas(const QString& nome) const
{
    const QString& t = Item(nome).text;
    // split would turn an empty text into a list of one empty line; this way a text without
    // content counts as 0 lines.
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

// Replaces the whole text. A list of one empty line is stored as an empty text, so Linhas gives it
// back as no lines.
void TBoletoLeiaute::DefineLinhas(const QString& nome, const QStringList& linhas) { Item(nome).text = linhas.join(u'\n'); }

Band& TBoletoLeiaute::BandaDe(const QString& nome)
{
    for (Band& b : Relatorio.bands)
        if (b.find(nome)) return b;
    throw std::logic_error("slip layout without component " + nome.toStdString());
}

void TBoletoLeiaute::Frente(const QString& nome, bool frente)
{
    Band& b = BandaDe(nome);
    for (auto it = b.items.begin(); it != b.items.end(); ++it) {
        if (it->name.compare(nome, Qt::CaseInsensitive) != 0) continue;
        // Moved out before the erase destroys the slot. References to this component obtained
        // earlier from Item are invalid afterwards and have to be fetched again.
        Printable p = std::move(*it);
        b.items.erase(it);
        // The end of the band's list counts as the front and its beginning as the back.
        if (frente) b.items.push_back(std::move(p));
        else b.items.push_front(std::move(p));
        // The loop has to stop here, because the erase has invalidated the iterator.
        return;
    }
}

TBoleto::TBoleto() : TBoletoLeiaute(TLeiauteBoleto::Boleto) {}
TBoleto104::TBoleto104() : TBoletoLeiaute(TLeiauteBoleto::Boleto104) {}
TBoleto021::TBoleto021() : TBoletoLeiaute(TLeiauteBoleto::Boleto021) {}
TBoletoSemRegistro::TBoletoSemRegistro() : TBoletoLeiaute(TLeiauteBoleto::BoletoSemRegistro) {}

std::unique_ptr<TBoletoLeiaute> CriarLeiaute(TLeiauteBoleto tipo)
{
    switch (tipo) {
    case TLeiauteBoleto::Boleto104: return std::make_unique<TBoleto104>();
    case TLeiauteBoleto::Boleto021: return std::make_unique<TBoleto021>();
    case TLeiauteBoleto::BoletoSemRegistro: return std::make_unique<TBoletoSemRegistro>();
    // Leaves the switch instead of returning, so the generic layout is also the result for any
    // value not listed.
    case TLeiauteBoleto::Boleto: break;
    }
    return std::make_unique<TBoleto>();
}

} // namespace gbBoleto
