/*
 * Builds the four printed forms, each as a band report laid out from the XML of one document.
 * Every form function creates a Layout, adds its bands from top to bottom and places framed fields
 * in them with a running y, which the row and section helpers return moved down, so the order of
 * the code is the order on paper. A band is added with a provisional height, and those filled with
 * a running y get the real one afterwards. The detail lines go into a memory data source that the
 * Layout owns and the report only points to, so a Layout must stay alive until its report has been
 * rendered. The three A4 forms share their page header and column code, while the consumer receipt
 * computes the length of its own roll.
 */
#include "platform/edoc/RenderLayouts.h"

#include <cmath>
#include <QHash>

namespace plat::edoc::render {

using plat::report::Band;
using plat::report::BandKind;
using plat::report::Font;
using plat::report::ItemKind;
using plat::report::MemoryDataSource;
using plat::report::Printable;
using plat::report::PrintContext;
using plat::report::Report;

namespace {

constexpr double kWidth = 196;   // A4 less margins of 7 mm
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCenter = Qt::AlignHCenter | Qt::AlignVCenter;

Font font(double points, bool bold = false)
{
    Font f;
    f.pointSize = points;
    f.bold = bold;
    return f;
}

// Returns the item as stored in the band, so that a caller can still change it. marks uses this to
// set the colour, and does so at once, before it adds the next item.
Printable& label(Band& b, const QRectF& r, const QString& text, double points, bool bold = false,
                 Qt::Alignment align = kLeft, bool wrap = false, const QString& name = {})
{
    Printable p;
    p.kind = ItemKind::Label;
    p.rect = r;
    p.text = text;
    p.font = font(points, bold);
    p.alignment = align;
    p.wordWrap = wrap;
    p.name = name;
    return b.add(std::move(p));
}

void frame(Band& b, const QRectF& r)
{
    Printable p;
    p.kind = ItemKind::Rectangle;
    p.rect = r;
    p.penWidth = 0.2;
    b.add(std::move(p));
}

// The logos and the QR code pass false for stretch. Only the linear bar code passes true, because
// it reads the same when it is pulled to the size of its box.
void picture(Band& b, const QRectF& r, const QImage& image, const QString& name, bool stretch)
{
    Printable p;
    p.kind = ItemKind::Image;
    p.rect = r;
    p.image = image;
    p.stretch = stretch;
    p.name = name;
    b.add(std::move(p));
}

// A framed field: its caption small at the top, the value under it.
void box(Band& b, double x, double y, double w, double h, const QString& caption, const QString& value,
         Qt::Alignment align = kLeft, double points = 7.5, const QString& name = {})
{
    frame(b, {x, y, w, h});
    label(b, {x + 0.7, y + 0.2, w - 1.4, 2.4}, caption, 4.5);
    // Boxes taller than 9 wrap their value and start it at the top; lower ones keep it on one line
    // with the given alignment. The usual 7.5 row therefore stays on a single line, while a box of
    // 10, 17 or 30 can show text with line breaks.
    const bool wrap = h > 9;
    // The value starts below the caption and stops 0.2 above the frame: in a box 7.5 high it gets
    // 7.5 - 2.7 = 4.8.
    label(b, {x + 0.7, y + 2.5, w - 1.4, h - 2.7}, value, points, false,
          wrap ? ((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop) : align, wrap, name);
}

// One field of a row. Only the caption, the value and the width are usually given, and the
// defaults fill in the rest.
struct Cell {
    QString caption;
    QString value;
    double width = 0;   // 0: the rest of the line
    Qt::Alignment align = kLeft;
    // Comes before the size, so a cell that sets only the size must pass an empty name first, as
    // in {caption, value, 0, kCenter, {}, 6}.
    QString name = {};
    double points = 7.5;
};

// Places the cells side by side and returns the y just below them, ready for the next row. A width
// of 0 takes what is left: after cells of 65 and 66 the third gets 196 - 131 = 65. Only the last
// cell may use 0, since a cell after it would start at the right edge.
double row(Band& b, double y, double h, std::initializer_list<Cell> cells, double x0 = 0, double width = kWidth)
{
    double x = x0;
    for (const Cell& c : cells) {
        const double w = c.width > 0 ? c.width : x0 + width - x;
        box(b, x, y, w, h, c.caption, c.value, c.align, c.points, c.name);
        x += w;
    }
    return y + h;
}

// Prints a group's title and returns the y where its first row starts, 3.4 further down. Callers
// usually pass y + 0.5 to leave a small gap after the rows above.
double section(Band& b, double y, const QString& title)
{
    label(b, {0, y, kWidth, 3.2}, title, 5.5, true);
    return y + 3.4;
}

QString money(const QDomElement& e, const QString& path) { return number(text(e, path), 2); }

// The issuer's box: logo, name, address and telephone.
void issuerBox(Band& b, const QRectF& r, const QDomElement& issuer, const RenderOptions& o)
{
    frame(b, r);
    // The text column starts to the right of the logo, if there is one. In the 82 wide box of the
    // A4 header the text is 80 wide without a logo (x = 1) and 57 wide with one (x = 24).
    double x = r.x() + 1;
    if (!o.issuerLogo.isNull()) {
        picture(b, {x, r.y() + 2, 22, r.height() - 4}, o.issuerLogo, QStringLiteral("LOGOTIPO"), false);
        x += 23;
    }
    const double w = r.right() - x - 1;
    label(b, {x, r.y() + 1, w, 9}, text(issuer, QStringLiteral("xNome")), 8.5, true, kCenter, true, QStringLiteral("EMITENTE"));
    const QDomElement a = at(issuer, QStringLiteral("enderEmit"));
    QStringList lines;
    QString street = text(a, QStringLiteral("xLgr"));
    if (!text(a, QStringLiteral("nro")).isEmpty()) street += QStringLiteral(", ") + text(a, QStringLiteral("nro"));
    if (!text(a, QStringLiteral("xCpl")).isEmpty()) street += QStringLiteral(" - ") + text(a, QStringLiteral("xCpl"));
    lines << street << text(a, QStringLiteral("xBairro")) + QStringLiteral(" - CEP ") + cep(text(a, QStringLiteral("CEP")))
          << text(a, QStringLiteral("xMun")) + QStringLiteral(" - ") + text(a, QStringLiteral("UF"));
    // The telephone is the last line and is added only when the XML has one, so no bare caption is
    // printed.
    if (!text(a, QStringLiteral("fone")).isEmpty()) lines << QStringLiteral("Fone: ") + text(a, QStringLiteral("fone"));
    label(b, {x, r.y() + 10.5, w, r.height() - 11}, lines.join(u'\n'), 6.5, false, Qt::AlignHCenter | Qt::AlignTop, true);
}

// The bar code of the key and the key printed under it.
void keyBoxes(Band& b, double x, double y, double w, const Printed& p)
{
    // The two frames are 13 and 7 high, 20 in all. a4Header places the protocol box at exactly
    // that offset, so a change here must be made there too.
    frame(b, {x, y, w, 13});
    picture(b, {x + 3, y + 1.2, w - 6, 10.6}, accessKeyBarcode(p.key), QStringLiteral("CODIGO_BARRAS"), true);
    box(b, x, y + 13, w, 7, QStringLiteral("CHAVE DE ACESSO"), keyGroups(p.key), kCenter, 6.5, QStringLiteral("CHAVE_ACESSO"));
}

QString protocolText(const Printed& p)
{
    // Without a protocol the box stays empty, instead of showing a lone dash and a date.
    if (p.protocol.isEmpty()) return {};
    return p.protocol + QStringLiteral(" - ") + dateTimeOf(p.protocolDate);
}

// The cancelled and homologation marks over the body of the page.
void marks(Band& b, double y, const Printed& p, const QString& cancelledText, double width = kWidth)
{
    // The space needed is fixed: 14 for the mark, 5 for the line with its protocol, and the
    // homologation text starts 20 down when both are printed. danfce reserves the same 20 and 10
    // in its flow, so these numbers must change together. A width above 100 selects the A4 type
    // sizes, a smaller one those of the roll.
    if (p.cancelled) {
        Printable& m = label(b, {0, y, width, 14}, cancelledText, width > 100 ? 34 : 16, true, kCenter, false,
                             QStringLiteral("MARCA_CANCELAMENTO"));
        m.color = QColor(200, 0, 0);
        QString detail;
        // The cancellation may be known without its protocol. The mark is then printed alone,
        // without the detail line.
        if (!p.cancelProtocol.isEmpty())
            detail = QStringLiteral("Protocolo de cancelamento: ") + p.cancelProtocol + QStringLiteral(" - ")
                     + dateTimeOf(p.cancelDate);
        if (!detail.isEmpty()) {
            Printable& d = label(b, {0, y + 14, width, 5}, detail, width > 100 ? 9 : 6, true, kCenter);
            d.color = QColor(200, 0, 0);
        }
    }
    // Independent of the cancellation: a document that is both cancelled and issued in
    // homologation carries both marks, this one below the other.
    if (p.homologation) {
        Printable& h = label(b, {0, y + (p.cancelled ? 20 : 0), width, 10},
                             QStringLiteral("SEM VALOR FISCAL\nEMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"),
                             width > 100 ? 14 : 7, true, kCenter, true, QStringLiteral("MARCA_HOMOLOGACAO"));
        h.color = QColor(150, 150, 150);
    }
}

// The first child of an element (the group of a tax: ICMS00, ICMS20, ...).
QDomElement firstChild(const QDomElement& e) { return e.firstChildElement(); }

QString modFrete(const QString& m)
{
    static const QHash<QString, QString> t = {
        {QStringLiteral("0"), QStringLiteral("0-Emitente")}, {QStringLiteral("1"), QStringLiteral("1-Destinatário")}, {QStringLiteral("2"), QStringLiteral("2-Terceiros")},
        {QStringLiteral("3"), QStringLiteral("3-Próprio Rem.")}, {QStringLiteral("4"), QStringLiteral("4-Próprio Dest.")}, {QStringLiteral("9"), QStringLiteral("9-Sem Frete")}};
    // A code that is not in the table is printed as it stands, so a new code still shows on the
    // form.
    return t.value(m, m);
}

// Detail rows grow with the lines of their longest text.
void growWithText(Band& band, const PrintContext& ctx, const QString& field, int charsPerLine, double lineHeight,
                  double minHeight)
{
    // With no data source there is no row to measure, and the band keeps its height.
    if (!ctx.data) return;
    // An estimate from the number of characters, not from measured text. With 34 characters a
    // line, a text of 80 needs ceil(80 / 34) = 3 lines, and the band becomes 0.8 + 3 * 2.5 = 8.3
    // high. An empty text counts as one line.
    const int lines = std::max(1, int(std::ceil(double(ctx.data->value(field).toString().size()) / charsPerLine)));
    // Set anew for every row, since the same band object serves them all: a row with a short text
    // shrinks it back to the minimum after a long one.
    band.height = std::max(minHeight, 0.8 + lines * lineHeight);
    for (Printable& p : band.items) p.rect.setHeight(band.height);
}

// The field must be one of the names in the report's data source. The widths of a table should add
// up to kWidth, as they do in all three A4 forms (20 + 136 + 40 = 196 in the DACTE).
struct Column {
    QString caption;
    QString field;
    double width;
    Qt::Alignment align;
};

// A column header of framed captions and the detail band of those columns.
void columns(Report& r, const QList<Column>& cols, const QString& wrapField, int charsPerLine)
{
    // head is still being filled after det has been added, so this code relies on addBand leaving
    // references to earlier bands valid.
    Band& head = r.addBand(BandKind::ColumnHeader, 6, QStringLiteral("colunas"));
    Band& det = r.addBand(BandKind::Detail, 4, QStringLiteral("itens"));
    double x = 0;
    for (const Column& c : cols) {
        frame(head, {x, 0, c.width, 6});
        label(head, {x + 0.3, 0, c.width - 0.6, 6}, c.caption, 4.5, false, kCenter, true);
        Printable p;
        p.kind = ItemKind::DataText;
        p.rect = {x + 0.5, 0, c.width - 1, 4};
        p.field = c.field;
        p.font = font(6);
        // The wrapping field is aligned left whatever its column says, and the others keep their
        // horizontal alignment. All of them start at the top, so in a tall row the numbers stand
        // level with the first line of the description.
        p.alignment = (c.field == wrapField ? Qt::AlignLeft : (c.align & Qt::AlignHorizontal_Mask)) | Qt::AlignTop;
        p.wordWrap = c.field == wrapField;
        det.add(std::move(p));
        x += c.width;
    }
    // The thin grey rule lies at the top of the row, so it separates each item from what is above
    // it and does not depend on how far the row grows.
    Printable line;
    line.kind = ItemKind::Line;
    line.rect = {0, 0, kWidth, 0};
    line.penWidth = 0.1;
    line.color = QColor(160, 160, 160);
    det.add(line);
    // Runs while the report is rendered, long after this function has returned, so the field name
    // and the line length are captured by value.
    det.beforePrint = [wrapField, charsPerLine](Band& b, const PrintContext& ctx) {
        growWithText(b, ctx, wrapField, charsPerLine, 2.5, 4);
        // growWithText gives every item the height of the band, the rule included. Without this
        // reset the flat line would become a diagonal across the row.
        for (Printable& p : b.items)
            if (p.kind == ItemKind::Line) p.rect.setHeight(0);
    };
}

// Common start of the A4 forms. It leaves the paper size of the report as it is, and the margins
// of 7 on each side give the width that kWidth assumes.
std::unique_ptr<Layout> a4(const QString& title)
{
    auto l = std::make_unique<Layout>();
    l->report.name = title;
    l->report.title = title;
    l->report.margins = {7, 7, 7, 7};
    return l;
}

// The page header of the A4 forms: issuer, the document's own box, bar code, key and protocol.
// Returns the band and its height so far.
Band& a4Header(Layout& l, const Printed& p, const RenderOptions& o, const QString& formName, const QString& formText,
               const QStringList& numberLines, double& y)
{
    // The height of 30 is provisional: the caller adds its own rows under the boxes and then sets
    // the final one through finishHeader. The three boxes side by side are 82, 34 and 80 wide and
    // fill the 196.
    Band& h = l.report.addBand(BandKind::PageHeader, 30, QStringLiteral("cabecalho"));
    issuerBox(h, {0, 0, 82, 32}, at(p.inf, QStringLiteral("emit")), o);
    frame(h, {82, 0, 34, 32});
    label(h, {82, 0.5, 34, 5}, formName, 12, true, kCenter, false, QStringLiteral("NOME_DOCUMENTO"));
    label(h, {83, 5.5, 32, 7}, formText, 5, false, kCenter, true);
    // The lines start at 13 and step by 3.6. Four of them end at 27.4, just above the page number
    // at 28; a fifth would print over it.
    double ny = 13;
    for (const QString& line : numberLines) {
        label(h, {83, ny, 32, 3.6}, line, 7, true, kCenter);
        ny += 3.6;
    }
    Printable page;
    page.kind = ItemKind::SystemData;
    page.system = plat::report::SystemValue::PageOfCount;
    page.text = QStringLiteral("FOLHA %1");
    page.rect = {83, 28, 32, 3.6};
    page.font = font(7, true);
    page.alignment = kCenter;
    h.add(page);
    keyBoxes(h, 116, 0, 80, p);
    box(h, 116, 20, 80, 12, QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO"), protocolText(p), kCenter, 8,
        QStringLiteral("PROTOCOLO"));
    // All three header boxes end at 32, and the caller's first row starts there.
    y = 32;
    return h;
}

// Must come after the last row of the header. The extra 1 leaves a gap between the header and the
// band under it.
void finishHeader(Band& h, double y) { h.height = y + 1; }

} // namespace

// ---------------------------------------------------------------- DANFE

std::unique_ptr<Layout> danfe(const Printed& p, const RenderOptions& o)
{
    // Adds the bands in printing order: stub, page header, the first-page data, the item table and
    // the additional information. y is used again from 0 in each band, since positions are
    // relative to the band.
    auto l = a4(QStringLiteral("DANFE ") + p.key);
    const QDomElement& inf = p.inf;
    const QDomElement ide = at(inf, QStringLiteral("ide")), issuer = at(inf, QStringLiteral("emit")), dest = at(inf, QStringLiteral("dest"));
    const QDomElement tot = at(inf, QStringLiteral("total/ICMSTot"));
    const QString numero = documentNumber(text(ide, QStringLiteral("nNF")));
    // Pads to three digits, so series 1 prints as 001 and a missing one as 000. A longer text is
    // not cut.
    const QString serie = text(ide, QStringLiteral("serie")).rightJustified(3, u'0');

    // The receipt stub, on the first page only.
    Band& stub = l->report.addBand(BandKind::PageHeader, 19, QStringLiteral("canhoto"));
    // A page header band comes back on every page, so the stub switches itself off after the
    // first. Both values are assigned because the same band object is asked again for each page.
    stub.beforePrint = [](Band& b, const PrintContext& ctx) { b.visible = ctx.page == 1; };
    frame(stub, {0, 0, 160, 8});
    label(stub, {1, 0, 158, 8},
          QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA AO LADO. "
                         "EMISSÃO: %2 VALOR TOTAL: R$ %3 DESTINATÁRIO: %4")
              .arg(text(issuer, QStringLiteral("xNome")), dateOf(text(ide, QStringLiteral("dhEmi"))), money(tot, QStringLiteral("vNF")), text(dest, QStringLiteral("xNome"))),
          5.5, false, kLeft, true);
    // The values are left blank for handwriting. The widths are explicit, 40 + 120 = 160, because
    // a width of 0 would run on under the NF-e box at the right.
    row(stub, 8, 8, {{QStringLiteral("DATA DE RECEBIMENTO"), {}, 40},
                     {QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {}, 120}});
    frame(stub, {160, 0, 36, 16});
    label(stub, {160, 0.5, 36, 5}, QStringLiteral("NF-e"), 11, true, kCenter);
    label(stub, {160, 6, 36, 4.5}, QStringLiteral("Nº ") + numero, 8, true, kCenter);
    label(stub, {160, 10.5, 36, 4.5}, QStringLiteral("SÉRIE ") + serie, 8, true, kCenter);
    Printable cut;
    cut.kind = ItemKind::Line;
    cut.rect = {0, 17.5, kWidth, 0};
    cut.penWidth = 0.1;
    stub.add(cut);

    double y = 0;
    // No number lines are passed: the labels below use the middle of the box for entry or exit,
    // number and series. They end at 27.8, clear of the page number at 28.
    Band& h = a4Header(*l, p, o, QStringLiteral("DANFE"),
                       QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL ELETRÔNICA"), {}, y);
    // Entry or exit, number and series inside the DANFE box.
    label(h, {84, 13, 20, 3}, QStringLiteral("0 - ENTRADA"), 6);
    label(h, {84, 16, 20, 3}, QStringLiteral("1 - SAÍDA"), 6);
    frame(h, {106, 13.5, 6, 5});
    label(h, {106, 13.5, 6, 5}, text(ide, QStringLiteral("tpNF")), 9, true, kCenter, false, QStringLiteral("TIPO_NF"));
    label(h, {83, 20, 32, 3.8}, QStringLiteral("Nº ") + numero, 8, true, kCenter, false, QStringLiteral("NUMERO"));
    label(h, {83, 24, 32, 3.8}, QStringLiteral("SÉRIE ") + serie, 8, true, kCenter);
    y = row(h, y, 7.5, {{QStringLiteral("NATUREZA DA OPERAÇÃO"), text(ide, QStringLiteral("natOp")), 116},
                        {QStringLiteral("CONSULTA DE AUTENTICIDADE NO PORTAL NACIONAL DA NF-e"),
                         QStringLiteral("www.nfe.fazenda.gov.br/portal ou no site da Sefaz Autorizadora"), 0, kCenter, {}, 6}});
    // CNPJ and CPF are simply joined because an issuer has one or the other: the missing one adds
    // nothing, and cnpjCpf receives the one that is there. The same is done for the recipient and
    // the carrier.
    y = row(h, y, 7.5, {{QStringLiteral("INSCRIÇÃO ESTADUAL"), text(issuer, QStringLiteral("IE")), 65},
                        {QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIB."), text(issuer, QStringLiteral("IEST")), 66},
                        {QStringLiteral("CNPJ / CPF"), cnpjCpf(text(issuer, QStringLiteral("CNPJ")) + text(issuer, QStringLiteral("CPF"))), 0}});
    // Placed relative to y but not counted in the height of the band. y is 32 + 7.5 + 7.5 = 47
    // here, so the marks start at 107 while finishHeader sets the header to 48, and they lie over
    // the body. As part of the page header they are repeated on every page.
    marks(h, y + 60, p, QStringLiteral("NF-e CANCELADA"));
    finishHeader(h, y);

    // Recipient, bills, taxes and transport on the first page.
    Band& t = l->report.addBand(BandKind::Title, 10, QStringLiteral("destinatario"));
    // This band is printed once, ahead of the items, so the recipient, taxes and carrier do not
    // return on later pages.
    y = section(t, 0, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    const QDomElement da = at(dest, QStringLiteral("enderDest"));
    const QString dhEmi = text(ide, QStringLiteral("dhEmi")), dhSai = text(ide, QStringLiteral("dhSaiEnt"));
    y = row(t, y, 7.5, {{QStringLiteral("NOME / RAZÃO SOCIAL"), text(dest, QStringLiteral("xNome")), 120, kLeft, QStringLiteral("DESTINATARIO")},
                        {QStringLiteral("CNPJ / CPF"), cnpjCpf(text(dest, QStringLiteral("CNPJ")) + text(dest, QStringLiteral("CPF")) + text(dest, QStringLiteral("idEstrangeiro"))), 44},
                        {QStringLiteral("DATA DA EMISSÃO"), dateOf(dhEmi), 0, kCenter}});
    QString street = text(da, QStringLiteral("xLgr"));
    if (!text(da, QStringLiteral("nro")).isEmpty()) street += QStringLiteral(", ") + text(da, QStringLiteral("nro"));
    if (!text(da, QStringLiteral("xCpl")).isEmpty()) street += QStringLiteral(" - ") + text(da, QStringLiteral("xCpl"));
    y = row(t, y, 7.5, {{QStringLiteral("ENDEREÇO"), street, 90},
                        {QStringLiteral("BAIRRO / DISTRITO"), text(da, QStringLiteral("xBairro")), 50},
                        {QStringLiteral("CEP"), cep(text(da, QStringLiteral("CEP"))), 24},
                        {QStringLiteral("DATA DA SAÍDA / ENTRADA"), dateOf(dhSai), 0, kCenter}});
    y = row(t, y, 7.5, {{QStringLiteral("MUNICÍPIO"), text(da, QStringLiteral("xMun")), 80},
                        {QStringLiteral("FONE / FAX"), text(da, QStringLiteral("fone")), 40},
                        {QStringLiteral("UF"), text(da, QStringLiteral("UF")), 10, kCenter},
                        {QStringLiteral("INSCRIÇÃO ESTADUAL"), text(dest, QStringLiteral("IE")), 34},
                        {QStringLiteral("HORA DA SAÍDA / ENTRADA"), timeOf(dhSai), 0, kCenter}});

    // Without instalments the whole section is left out and the tax block moves up, which is one
    // reason why the height of this band is known only at the end.
    const QList<QDomElement> dups = children(at(inf, QStringLiteral("cobr")), QStringLiteral("dup"));
    if (!dups.isEmpty()) {
        y = section(t, y + 0.5, QStringLiteral("FATURA / DUPLICATAS"));
        const double w = kWidth / 6;
        for (int i = 0; i < dups.size(); ++i) {
            // Six instalments a line: number 7 (i = 6) goes to column 0 of the second line, 8
            // further down.
            const double x = (i % 6) * w, yy = y + (i / 6) * 8;
            frame(t, {x, yy, w, 8});
            label(t, {x + 0.7, yy + 0.2, w - 1.4, 2.6},
                  QStringLiteral("Nº ") + text(dups[i], QStringLiteral("nDup")) + QStringLiteral("  Venc. ")
                      + dateOf(text(dups[i], QStringLiteral("dVenc"))), 5.5);
            label(t, {x + 0.7, yy + 3, w - 1.4, 4.6}, QStringLiteral("R$ ") + money(dups[i], QStringLiteral("vDup")), 7.5, true, kRight);
        }
        // Rounds up to whole lines: seven instalments give (7 + 5) / 6 = 2 lines, so y moves 16.
        y += ((dups.size() + 5) / 6) * 8;
    }

    y = section(t, y + 0.5, QStringLiteral("CÁLCULO DO IMPOSTO"));
    // Both tax rows use six equal columns. The last cell passes 0 and takes the remainder, so the
    // right edge meets the frame exactly.
    const double c = kWidth / 6;
    y = row(t, y, 7.5, {{QStringLiteral("BASE DE CÁLC. DO ICMS"), money(tot, QStringLiteral("vBC")), c, kRight},
                        {QStringLiteral("VALOR DO ICMS"), money(tot, QStringLiteral("vICMS")), c, kRight},
                        {QStringLiteral("BASE DE CÁLC. ICMS S.T."), money(tot, QStringLiteral("vBCST")), c, kRight},
                        {QStringLiteral("VALOR DO ICMS SUBST."), money(tot, QStringLiteral("vST")), c, kRight},
                        {QStringLiteral("V. TOTAL TRIBUTOS"), money(tot, QStringLiteral("vTotTrib")), c, kRight},
                        {QStringLiteral("V. TOTAL PRODUTOS"), money(tot, QStringLiteral("vProd")), 0, kRight, QStringLiteral("VALOR_PRODUTOS")}});
    y = row(t, y, 7.5, {{QStringLiteral("VALOR DO FRETE"), money(tot, QStringLiteral("vFrete")), c, kRight},
                        {QStringLiteral("VALOR DO SEGURO"), money(tot, QStringLiteral("vSeg")), c, kRight},
                        {QStringLiteral("DESCONTO"), money(tot, QStringLiteral("vDesc")), c, kRight},
                        {QStringLiteral("OUTRAS DESPESAS"), money(tot, QStringLiteral("vOutro")), c, kRight},
                        {QStringLiteral("VALOR TOTAL DO IPI"), money(tot, QStringLiteral("vIPI")), c, kRight},
                        {QStringLiteral("V. TOTAL DA NOTA"), money(tot, QStringLiteral("vNF")), 0, kRight, QStringLiteral("VALOR_NOTA")}});

    const QDomElement transp = at(inf, QStringLiteral("transp")), carrier = at(transp, QStringLiteral("transporta"));
    const QDomElement vehicle = at(transp, QStringLiteral("veicTransp"));
    y = section(t, y + 0.5, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    y = row(t, y, 7.5, {{QStringLiteral("NOME / RAZÃO SOCIAL"), text(carrier, QStringLiteral("xNome")), 70},
                        {QStringLiteral("FRETE POR CONTA"), modFrete(text(transp, QStringLiteral("modFrete"))), 30},
                        {QStringLiteral("CÓDIGO ANTT"), text(vehicle, QStringLiteral("RNTC")), 24},
                        {QStringLiteral("PLACA DO VEÍCULO"), text(vehicle, QStringLiteral("placa")), 24},
                        {QStringLiteral("UF"), text(vehicle, QStringLiteral("UF")), 10, kCenter},
                        {QStringLiteral("CNPJ / CPF"), cnpjCpf(text(carrier, QStringLiteral("CNPJ")) + text(carrier, QStringLiteral("CPF"))), 0}});
    y = row(t, y, 7.5, {{QStringLiteral("ENDEREÇO"), text(carrier, QStringLiteral("xEnder")), 100},
                        {QStringLiteral("MUNICÍPIO"), text(carrier, QStringLiteral("xMun")), 48},
                        {QStringLiteral("UF"), text(carrier, QStringLiteral("UF")), 10, kCenter},
                        {QStringLiteral("INSCRIÇÃO ESTADUAL"), text(carrier, QStringLiteral("IE")), 0}});
    const QDomElement vol = at(transp, QStringLiteral("vol"));
    y = row(t, y, 7.5, {{QStringLiteral("QUANTIDADE"), text(vol, QStringLiteral("qVol")), 30, kRight},
                        {QStringLiteral("ESPÉCIE"), text(vol, QStringLiteral("esp")), 34},
                        {QStringLiteral("MARCA"), text(vol, QStringLiteral("marca")), 34},
                        {QStringLiteral("NUMERAÇÃO"), text(vol, QStringLiteral("nVol")), 30},
                        {QStringLiteral("PESO BRUTO"), number(text(vol, QStringLiteral("pesoB")), 3), 34, kRight},
                        {QStringLiteral("PESO LÍQUIDO"), number(text(vol, QStringLiteral("pesoL")), 3), 0, kRight}});
    // The title of the item table closes this band and so stands directly above the column
    // captions on the first page. Later pages repeat the captions without it.
    y = section(t, y + 0.5, QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
    // Replaces the provisional 10. Without instalments the sections and rows add up to 75.1; seven
    // instalments add 0.5 + 3.4 + 16 and make it 95.
    t.height = y;

    // Items.
    l->rows = std::make_unique<MemoryDataSource>(
        QStringList{QStringLiteral("CPROD"), QStringLiteral("XPROD"), QStringLiteral("NCM"), QStringLiteral("CST"), QStringLiteral("CFOP"), QStringLiteral("UCOM"), QStringLiteral("QCOM"), QStringLiteral("VUNCOM"),
                    QStringLiteral("VPROD"), QStringLiteral("VBC"), QStringLiteral("VICMS"), QStringLiteral("VIPI"), QStringLiteral("PICMS"), QStringLiteral("PIPI")},
        QList<QVariantList>{});
    for (const QDomElement& det : children(inf, QStringLiteral("det"))) {
        const QDomElement prod = at(det, QStringLiteral("prod"));
        // The tax group has a different tag for each tax situation (ICMS00, ICMSSN102 and so on),
        // so the code takes whichever child is there and reads the common fields from it.
        const QDomElement icms = firstChild(at(det, QStringLiteral("imposto/ICMS")));
        const QDomElement ipi = at(det, QStringLiteral("imposto/IPI/IPITrib"));
        QString description = text(prod, QStringLiteral("xProd"));
        if (!text(det, QStringLiteral("infAdProd")).isEmpty()) description += u'\n' + text(det, QStringLiteral("infAdProd"));
        // The origin digit is followed by either CST or CSOSN, as a group carries only one of
        // them: origin 0 with CST 00 prints 000, and with CSOSN 102 it prints 0102.
        const QString cst = text(icms, QStringLiteral("orig")) + text(icms, QStringLiteral("CST")) + text(icms, QStringLiteral("CSOSN"));
        // The values are matched to the field names by position, so this list and the list of
        // names above must keep the same order. Amounts are stored already formatted, as the
        // detail band only prints text.
        l->rows->addRow({text(prod, QStringLiteral("cProd")), description, text(prod, QStringLiteral("NCM")), cst, text(prod, QStringLiteral("CFOP")),
                         text(prod, QStringLiteral("uCom")), number(text(prod, QStringLiteral("qCom")), 4), number(text(prod, QStringLiteral("vUnCom")), 4),
                         money(prod, QStringLiteral("vProd")), money(icms, QStringLiteral("vBC")), money(icms, QStringLiteral("vICMS")),
                         money(ipi, QStringLiteral("vIPI")), number(text(icms, QStringLiteral("pICMS")), 2), number(text(ipi, QStringLiteral("pIPI")), 2)});
    }
    // The report holds a plain pointer; the Layout keeps the ownership. Replacing l->rows after
    // this line would leave the report pointing at a deleted source.
    l->report.data = l->rows.get();
    // The field names must match those of the data source. The description is the only column that
    // wraps, at an estimated 34 characters for its width of 50, and it decides the height of the
    // row.
    columns(l->report,
            {{QStringLiteral("CÓDIGO PRODUTO"), QStringLiteral("CPROD"), 16, kLeft}, {QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"), QStringLiteral("XPROD"), 50, kLeft},
             {QStringLiteral("NCM/SH"), QStringLiteral("NCM"), 13, kCenter}, {QStringLiteral("O/CST"), QStringLiteral("CST"), 8, kCenter}, {QStringLiteral("CFOP"), QStringLiteral("CFOP"), 9, kCenter},
             {QStringLiteral("UN"), QStringLiteral("UCOM"), 8, kCenter}, {QStringLiteral("QUANT."), QStringLiteral("QCOM"), 14, kRight},
             {QStringLiteral("VALOR UNIT."), QStringLiteral("VUNCOM"), 14, kRight}, {QStringLiteral("VALOR TOTAL"), QStringLiteral("VPROD"), 14, kRight},
             {QStringLiteral("B. CÁLC. ICMS"), QStringLiteral("VBC"), 13, kRight}, {QStringLiteral("VALOR ICMS"), QStringLiteral("VICMS"), 12, kRight},
             {QStringLiteral("VALOR IPI"), QStringLiteral("VIPI"), 11, kRight}, {QStringLiteral("ALÍQ. ICMS"), QStringLiteral("PICMS"), 7, kRight},
             {QStringLiteral("ALÍQ. IPI"), QStringLiteral("PIPI"), 7, kRight}},
            QStringLiteral("XPROD"), 34);

    // Additional information at the foot of the last page.
    Band& s = l->report.addBand(BandKind::Summary, 34, QStringLiteral("dados_adicionais"));
    // Keeps the block at the foot of the page however few items there are. Its 34 holds the title
    // (3.4) and the boxes (30).
    s.alignToBottom = true;
    y = section(s, 0, QStringLiteral("DADOS ADICIONAIS"));
    QString extra = text(inf, QStringLiteral("infAdic/infCpl"));
    if (!text(inf, QStringLiteral("infAdic/infAdFisco")).isEmpty()) extra += u'\n' + text(inf, QStringLiteral("infAdic/infAdFisco"));
    box(s, 0, y, 130, 30, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), extra, kLeft, 6, QStringLiteral("INFORMACOES_COMPLEMENTARES"));
    box(s, 130, y, 66, 30, QStringLiteral("RESERVADO AO FISCO"), {});
    return l;
}

// ---------------------------------------------------------------- DANFCE

std::unique_ptr<Layout> danfce(const Printed& p, const RenderOptions& o)
{
    // Does not use a4: the receipt goes to a roll, with its own margins, one column of 74 and a
    // sheet length worked out at the end.
    auto l = std::make_unique<Layout>();
    Report& r = l->report;
    r.name = r.title = QStringLiteral("DANFCE ") + p.key;
    r.margins = {3, 3, 3, 3};
    // The printable width: 80 of paper less a margin of 3 on each side. It must change together
    // with r.margins and r.paperWidth.
    const double w = 74;
    const QDomElement& inf = p.inf;
    const QDomElement ide = at(inf, QStringLiteral("ide")), issuer = at(inf, QStringLiteral("emit")), dest = at(inf, QStringLiteral("dest"));
    const QDomElement tot = at(inf, QStringLiteral("total/ICMSTot"));
    // Read from the document element, not from inf, because the supplement with the QR code stands
    // beside infNFe and not inside it.
    const QString qr = text(p.doc, QStringLiteral("infNFeSupl/qrCode"));
    // The receipt is not printed without its QR code. The exception also ends a batch, since
    // renderDocuments lets it pass.
    if (qr.isEmpty()) throw RenderError(QStringLiteral("A NFC-e %1 não traz o QR Code (infNFeSupl/qrCode).").arg(p.key));

    Band& t = r.addBand(BandKind::Title, 10, QStringLiteral("cabecalho"));
    double y = 0;
    if (!o.issuerLogo.isNull()) {
        picture(t, {0, 0, 16, 14}, o.issuerLogo, QStringLiteral("LOGOTIPO"), false);
    }
    // With a logo the issuer's text moves right to 17 and narrows to 57; without one it uses the
    // full 74.
    const double x0 = o.issuerLogo.isNull() ? 0 : 17;
    const QDomElement a = at(issuer, QStringLiteral("enderEmit"));
    label(t, {x0, y, w - x0, 5}, text(issuer, QStringLiteral("xNome")), 7.5, true, kCenter, true, QStringLiteral("EMITENTE"));
    label(t, {x0, y + 5, w - x0, 9},
          QStringLiteral("CNPJ: %1  IE: %2\n%3, %4 - %5 - %6/%7")
              .arg(cnpjCpf(text(issuer, QStringLiteral("CNPJ"))), text(issuer, QStringLiteral("IE")), text(a, QStringLiteral("xLgr")), text(a, QStringLiteral("nro")),
                   text(a, QStringLiteral("xBairro")), text(a, QStringLiteral("xMun")), text(a, QStringLiteral("UF"))),
          5.5, false, Qt::AlignHCenter | Qt::AlignTop, true);
    y += 15;
    label(t, {0, y, w, 6}, QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
          6, true, kCenter, true, QStringLiteral("NOME_DOCUMENTO"));
    y += 6.5;
    // Unlike on the A4 forms, the marks get their own space in the flow here. The two steps below
    // move y past them, 30 in all when both are printed, so they never cover the items.
    marks(t, y, p, QStringLiteral("NFC-e CANCELADA"), w);
    if (p.cancelled) y += 20;
    if (p.homologation) y += 10;
    label(t, {0, y, 12, 3}, QStringLiteral("CÓDIGO"), 5, true);
    label(t, {12, y, 30, 3}, QStringLiteral("DESCRIÇÃO"), 5, true);
    label(t, {34, y, 40, 3}, QStringLiteral("QTDE UN x VL UNIT = VL TOTAL"), 5, true, kRight);
    y += 3.5;
    t.height = y;

    l->rows = std::make_unique<MemoryDataSource>(QStringList{QStringLiteral("CPROD"), QStringLiteral("XPROD"), QStringLiteral("VALORES")}, QList<QVariantList>{});
    for (const QDomElement& det : children(inf, QStringLiteral("det"))) {
        const QDomElement prod = at(det, QStringLiteral("prod"));
        // The whole calculation goes into one text field: the quantity with three decimals, the
        // unit, then the unit price and the total with two. It is printed on the second line of
        // the item.
        l->rows->addRow({text(prod, QStringLiteral("cProd")), text(prod, QStringLiteral("xProd")),
                         number(text(prod, QStringLiteral("qCom")), 3) + u' ' + text(prod, QStringLiteral("uCom")) + QStringLiteral(" x ")
                             + number(text(prod, QStringLiteral("vUnCom")), 2) + QStringLiteral(" = ") + number(text(prod, QStringLiteral("vProd")), 2)});
    }
    r.data = l->rows.get();
    // The height is the same for every item (two lines of 3 and a small gap), and the roll length
    // below depends on that. If the band were to grow with its text, the sheet would come out too
    // short.
    Band& d = r.addBand(BandKind::Detail, 6.5, QStringLiteral("itens"));
    auto field = [&d](const QRectF& rect, const QString& f, Qt::Alignment al) {
        Printable pr;
        pr.kind = ItemKind::DataText;
        pr.rect = rect;
        pr.field = f;
        pr.font = font(5.5);
        pr.alignment = al;
        d.add(std::move(pr));
    };
    field({0, 0, 12, 3}, QStringLiteral("CPROD"), kLeft);
    field({12, 0, 62, 3}, QStringLiteral("XPROD"), kLeft);
    field({0, 3, 74, 3}, QStringLiteral("VALORES"), kRight);

    Band& s = r.addBand(BandKind::Summary, 10, QStringLiteral("totais"));
    y = 0.5;
    // Prints one caption and value and moves y down by 3.5, as it captures y by reference.
    // Optional lines therefore close up without leaving gaps.
    auto pair = [&](const QString& caption, const QString& value, bool bold = false, const QString& name = {}) {
        label(s, {0, y, 50, 3.4}, caption, 6, bold);
        label(s, {50, y, 24, 3.4}, value, 6, bold, kRight, false, name);
        y += 3.5;
    };
    // Counts the item lines, not the units sold: one line with a quantity of 12 counts as 1.
    pair(QStringLiteral("QTD. TOTAL DE ITENS"), QString::number(l->rows->rowCount()));
    pair(QStringLiteral("VALOR TOTAL R$"), money(tot, QStringLiteral("vProd")));
    if (text(tot, QStringLiteral("vDesc")).toDouble() != 0) pair(QStringLiteral("DESCONTO R$"), money(tot, QStringLiteral("vDesc")));
    pair(QStringLiteral("VALOR A PAGAR R$"), money(tot, QStringLiteral("vNF")), true, QStringLiteral("VALOR_NOTA"));
    label(s, {0, y, 50, 3.4}, QStringLiteral("FORMA DE PAGAMENTO"), 5.5, true);
    label(s, {50, y, 24, 3.4}, QStringLiteral("VALOR PAGO R$"), 5.5, true, kRight);
    y += 3.5;
    // A payment code that is not listed is printed as the bare code, through the fallback in the
    // loop below.
    static const QHash<QString, QString> forms = {
        {QStringLiteral("01"), QStringLiteral("Dinheiro")}, {QStringLiteral("02"), QStringLiteral("Cheque")}, {QStringLiteral("03"), QStringLiteral("Cartão de Crédito")},
        {QStringLiteral("04"), QStringLiteral("Cartão de Débito")}, {QStringLiteral("05"), QStringLiteral("Crédito Loja")}, {QStringLiteral("10"), QStringLiteral("Vale Alimentação")},
        {QStringLiteral("11"), QStringLiteral("Vale Refeição")}, {QStringLiteral("15"), QStringLiteral("Boleto Bancário")}, {QStringLiteral("17"), QStringLiteral("PIX")}, {QStringLiteral("99"), QStringLiteral("Outros")}};
    const QDomElement pag = at(inf, QStringLiteral("pag"));
    for (const QDomElement& dp : children(pag, QStringLiteral("detPag")))
        pair(forms.value(text(dp, QStringLiteral("tPag")), text(dp, QStringLiteral("tPag"))), money(dp, QStringLiteral("vPag")));
    // Here the presence of the tag decides, not its value: a change of 0.00 written in the XML
    // still gets its line.
    if (!text(pag, QStringLiteral("vTroco")).isEmpty()) pair(QStringLiteral("TROCO R$"), money(pag, QStringLiteral("vTroco")));
    y += 1;
    label(s, {0, y, w, 3}, QStringLiteral("Consulte pela Chave de Acesso em"), 5.5, true, kCenter);
    label(s, {0, y + 3, w, 3}, text(p.doc, QStringLiteral("infNFeSupl/urlChave")), 5.5, false, kCenter);
    label(s, {0, y + 6, w, 3.5}, keyGroups(p.key), 6, false, kCenter, false, QStringLiteral("CHAVE_ACESSO"));
    y += 10;
    // At most one of the three identifiers is expected, so joining them gives the one present. If
    // all are missing, the receipt says that the consumer is not identified.
    const QString consumer = text(dest, QStringLiteral("CNPJ")) + text(dest, QStringLiteral("CPF")) + text(dest, QStringLiteral("idEstrangeiro"));
    label(s, {0, y, w, 6},
          consumer.isEmpty() ? QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO")
                             : QStringLiteral("CONSUMIDOR - CPF/CNPJ: %1 %2").arg(cnpjCpf(consumer), text(dest, QStringLiteral("xNome"))),
          5.5, true, kCenter, true, QStringLiteral("CONSUMIDOR"));
    y += 6.5;
    label(s, {0, y, w, 3.4},
          QStringLiteral("NFC-e nº %1 Série %2 %3").arg(text(ide, QStringLiteral("nNF")), text(ide, QStringLiteral("serie")),
                                                        dateTimeOf(text(ide, QStringLiteral("dhEmi")))),
          6, true, kCenter, false, QStringLiteral("NUMERO"));
    y += 3.6;
    label(s, {0, y, w, 3.4}, QStringLiteral("Protocolo de autorização: ") + p.protocol, 5.5, false, kCenter, false,
          QStringLiteral("PROTOCOLO"));
    label(s, {0, y + 3.4, w, 3.4}, QStringLiteral("Data de autorização: ") + dateTimeOf(p.protocolDate), 5.5, false, kCenter);
    y += 7.5;
    // Centred on the roll: (74 - 34) / 2 = 20 from the left edge of the printable area.
    picture(s, {(w - 34) / 2, y, 34, 34}, qrCodeImage(qr), QStringLiteral("QRCODE"), false);
    y += 35;
    label(s, {0, y, w, 6},
          QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ ") + money(tot, QStringLiteral("vTotTrib")), 5.5,
          false, kCenter, true);
    y += 6;
    const QString extra = text(inf, QStringLiteral("infAdic/infCpl"));
    if (!extra.isEmpty()) {
        // Reserves 2.4 for each 60 characters begun, plus 3: a text of 150 characters takes 3
        // lines and 10.2. The amount goes into y and so into the length of the roll.
        const double hh = 3 + 2.4 * std::ceil(extra.size() / 60.0);
        label(s, {0, y, w, hh}, extra, 5, false, Qt::AlignLeft | Qt::AlignTop, true, QStringLiteral("INFORMACOES_COMPLEMENTARES"));
        y += hh;
    }
    // Has to be set before the roll length is computed, since that sum reads the final heights of
    // all three bands.
    s.height = y;
    // One roll: the sheet as long as its bands.
    const double height = r.margins.top + r.margins.bottom + t.height + l->rows->rowCount() * d.height + s.height + 1;
    r.paperWidth = 80;
    // A receipt with three items, one payment and no discount, change, marks or extra text needs 6
    // (margins) + 25 + 3 * 6.5 + 87.6 + 1 = 139.1. The lower limit of 81 keeps the sheet longer
    // than it is wide.
    r.paperHeight = std::max(81.0, height);
    return l;
}

// ---------------------------------------------------------------- DACTE

std::unique_ptr<Layout> dacte(const Printed& p, const RenderOptions& o)
{
    // Follows the same plan as danfe without the stub: page header, the parties and values once,
    // the table of carried documents, and the remarks at the foot.
    auto l = a4(QStringLiteral("DACTE ") + p.key);
    const QDomElement& inf = p.inf;
    const QDomElement ide = at(inf, QStringLiteral("ide"));
    // An unknown modal prints its code, as the lookup falls back to the text itself. The tables
    // for the kind of CT-e and of service have no such fallback, so an unknown code leaves those
    // fields blank.
    static const QHash<QString, QString> modals = {{QStringLiteral("01"), QStringLiteral("RODOVIÁRIO")}, {QStringLiteral("02"), QStringLiteral("AÉREO")},
                                                   {QStringLiteral("03"), QStringLiteral("AQUAVIÁRIO")}, {QStringLiteral("04"), QStringLiteral("FERROVIÁRIO")},
                                                   {QStringLiteral("05"), QStringLiteral("DUTOVIÁRIO")}, {QStringLiteral("06"), QStringLiteral("MULTIMODAL")}};
    double y = 0;
    Band& h = a4Header(*l, p, o, QStringLiteral("DACTE"),
                       QStringLiteral("DOCUMENTO AUXILIAR DO CONHECIMENTO DE TRANSPORTE ELETRÔNICO"),
                       {QStringLiteral("MODAL"), modals.value(text(ide, QStringLiteral("modal")), text(ide, QStringLiteral("modal")))}, y);
    static const QHash<QString, QString> kinds = {{QStringLiteral("0"), QStringLiteral("Normal")}, {QStringLiteral("1"), QStringLiteral("Complemento")},
                                                  {QStringLiteral("2"), QStringLiteral("Anulação")}, {QStringLiteral("3"), QStringLiteral("Substituto")}};
    static const QHash<QString, QString> services = {{QStringLiteral("0"), QStringLiteral("Normal")}, {QStringLiteral("1"), QStringLiteral("Subcontratação")},
                                                     {QStringLiteral("2"), QStringLiteral("Redespacho")}, {QStringLiteral("3"), QStringLiteral("Redespacho Intermediário")},
                                                     {QStringLiteral("4"), QStringLiteral("Serviço Vinculado a Multimodal")}};
    y = row(h, y, 7.5, {{QStringLiteral("MODELO"), text(ide, QStringLiteral("mod")), 14, kCenter},
                        {QStringLiteral("SÉRIE"), text(ide, QStringLiteral("serie")), 12, kCenter},
                        {QStringLiteral("NÚMERO"), text(ide, QStringLiteral("nCT")), 22, kCenter, QStringLiteral("NUMERO")},
                        {QStringLiteral("DATA E HORA DE EMISSÃO"), dateTimeOf(text(ide, QStringLiteral("dhEmi"))), 34, kCenter},
                        {QStringLiteral("TIPO DO CT-E"), kinds.value(text(ide, QStringLiteral("tpCTe"))), 26},
                        {QStringLiteral("TIPO DO SERVIÇO"), services.value(text(ide, QStringLiteral("tpServ"))), 36},
                        {QStringLiteral("CFOP - NATUREZA DA OPERAÇÃO"), text(ide, QStringLiteral("CFOP")) + QStringLiteral(" - ") + text(ide, QStringLiteral("natOp")), 0, kLeft, {}, 6}});
    y = row(h, y, 7.5, {{QStringLiteral("INÍCIO DA PRESTAÇÃO"), text(ide, QStringLiteral("xMunIni")) + QStringLiteral(" - ") + text(ide, QStringLiteral("UFIni")), 98},
                        {QStringLiteral("TÉRMINO DA PRESTAÇÃO"), text(ide, QStringLiteral("xMunFim")) + QStringLiteral(" - ") + text(ide, QStringLiteral("UFFim")), 0}});
    // y is 47 here, so the marks start at 127, in the body of the page and outside the header
    // height of 48 set next.
    marks(h, y + 80, p, QStringLiteral("CT-e CANCELADO"));
    finishHeader(h, y);

    Band& t = l->report.addBand(BandKind::Title, 10, QStringLiteral("partes"));
    y = 0;
    // The parties two by two, each box with name, address, document and state registration.
    auto party = [&t](double x, double yy, const QString& caption, const QDomElement& e, const QString& addressTag,
                      const QString& name) {
        // The tag of the address differs from party to party (enderReme, enderDest and so on), so
        // the caller passes it in.
        const QDomElement a = at(e, addressTag);
        // A party that is missing from the XML gets an empty box with only its caption, not the
        // bare labels of the template. The nine values are filled in by one call, so a percent
        // sign inside a name is not taken for a placeholder.
        const QString shown = e.isNull() ? QString()
            : QStringLiteral("%1\n%2, %3 - %4\n%5 - %6  CEP %7\nCNPJ/CPF: %8  IE: %9")
                  .arg(text(e, QStringLiteral("xNome")), text(a, QStringLiteral("xLgr")), text(a, QStringLiteral("nro")),
                       text(a, QStringLiteral("xBairro")), text(a, QStringLiteral("xMun")), text(a, QStringLiteral("UF")),
                       cep(text(a, QStringLiteral("CEP"))), cnpjCpf(text(e, QStringLiteral("CNPJ")) + text(e, QStringLiteral("CPF"))),
                       text(e, QStringLiteral("IE")));
        box(t, x, yy, 98, 17, caption, shown, kLeft, 6.5, name);
    };
    // Four boxes of 98 by 17 in two lines fill the width of 196 and move y by 34. The height of 17
    // also makes box wrap the text and start it at the top.
    party(0, y, QStringLiteral("REMETENTE"), at(inf, QStringLiteral("rem")), QStringLiteral("enderReme"), QStringLiteral("REMETENTE"));
    party(98, y, QStringLiteral("DESTINATÁRIO"), at(inf, QStringLiteral("dest")), QStringLiteral("enderDest"), QStringLiteral("DESTINATARIO"));
    y += 17;
    party(0, y, QStringLiteral("EXPEDIDOR"), at(inf, QStringLiteral("exped")), QStringLiteral("enderExped"), {});
    party(98, y, QStringLiteral("RECEBEDOR"), at(inf, QStringLiteral("receb")), QStringLiteral("enderReceb"), {});
    y += 17;
    // The payer: one of the parties by its role, or the other payer.
    static const QStringList roles = {QStringLiteral("rem"), QStringLiteral("exped"), QStringLiteral("receb"), QStringLiteral("dest")};
    // toma4 carries the payer's own data. If it is absent this element is null, and the role code
    // below picks one of the parties.
    QDomElement payer = at(ide, QStringLiteral("toma4"));
    const QString role = text(ide, QStringLiteral("toma3/toma")) + text(ide, QStringLiteral("toma4/toma"));
    // The code is an index into roles: 0 the sender, 1 the dispatcher, 2 the receiver, 3 the
    // recipient, so that list must keep its order. The test for empty text matters because an
    // empty string converts to 0 and would name the sender as payer. A code outside the list
    // leaves the payer null and the fields blank.
    if (at(ide, QStringLiteral("toma4")).isNull() && role.toInt() >= 0 && role.toInt() < roles.size() && !role.isEmpty())
        payer = at(inf, roles[role.toInt()]);
    y = row(t, y, 7.5, {{QStringLiteral("TOMADOR DO SERVIÇO"), text(payer, QStringLiteral("xNome")), 120, kLeft, QStringLiteral("TOMADOR")},
                        {QStringLiteral("CNPJ / CPF"), cnpjCpf(text(payer, QStringLiteral("CNPJ")) + text(payer, QStringLiteral("CPF"))), 40},
                        {QStringLiteral("INSCRIÇÃO ESTADUAL"), text(payer, QStringLiteral("IE")), 0}});
    const QDomElement carga = at(inf, QStringLiteral("infCTeNorm/infCarga"));
    y = row(t, y, 7.5, {{QStringLiteral("PRODUTO PREDOMINANTE"), text(carga, QStringLiteral("proPred")), 80},
                        {QStringLiteral("OUTRAS CARACTERÍSTICAS DA CARGA"), text(carga, QStringLiteral("xOutCat")), 70},
                        {QStringLiteral("VALOR TOTAL DA MERCADORIA"), money(carga, QStringLiteral("vCarga")), 0, kRight}});
    QStringList quantities;
    // However many measures the cargo has, they share one line of the form, each with its unit of
    // measure before the amount.
    for (const QDomElement& q : children(carga, QStringLiteral("infQ")))
        quantities << text(q, QStringLiteral("tpMed")) + QStringLiteral(": ") + number(text(q, QStringLiteral("qCarga")), 4);
    y = row(t, y, 7.5, {{QStringLiteral("QUANTIDADES DA CARGA"), quantities.join(QStringLiteral("   ")), 0}});

    const QDomElement prest = at(inf, QStringLiteral("vPrest"));
    y = section(t, y + 0.5, QStringLiteral("COMPONENTES DO VALOR DA PRESTAÇÃO DO SERVIÇO"));
    const QList<QDomElement> comps = children(prest, QStringLiteral("Comp"));
    const int perRow = 4;
    const double cw = 130.0 / perRow;
    // Rounds up to whole lines of four and keeps at least one: five components give (5 + 3) / 4 =
    // 2 lines, and none still gives the one that the empty frame below fills.
    const int compRows = std::max(1, int((comps.size() + perRow - 1) / perRow));
    for (int i = 0; i < comps.size(); ++i)
        box(t, (i % perRow) * cw, y + (i / perRow) * 7.5, cw, 7.5, text(comps[i], QStringLiteral("xNome")), money(comps[i], QStringLiteral("vComp")), kRight);
    if (comps.isEmpty()) frame(t, {0, y, 130, 7.5});
    // The two totals share the right side, each 7.5 * lines / 2 + 3.75 high. One line of
    // components gives two boxes of 7.5, and two lines give two of 11.25.
    box(t, 130, y, 66, 7.5 * compRows / 2.0 + 3.75, QStringLiteral("VALOR TOTAL DO SERVIÇO"), money(prest, QStringLiteral("vTPrest")), kRight, 8,
        QStringLiteral("VALOR_PRESTACAO"));
    box(t, 130, y + 7.5 * compRows / 2.0 + 3.75, 66, 7.5 * compRows / 2.0 + 3.75, QStringLiteral("VALOR A RECEBER"),
        money(prest, QStringLiteral("vRec")), kRight, 8);
    // The second value is the larger one, so y moves by the height of the two totals, one line
    // more than the components: 15 for one line, 22.5 for two.
    y += std::max(7.5 * compRows, 7.5 * compRows + 7.5);

    const QDomElement icms = firstChild(at(inf, QStringLiteral("imp/ICMS")));
    y = section(t, y + 0.5, QStringLiteral("INFORMAÇÕES RELATIVAS AO IMPOSTO"));
    y = row(t, y, 7.5, {{QStringLiteral("SITUAÇÃO TRIBUTÁRIA"), text(icms, QStringLiteral("CST")), 60},
                        {QStringLiteral("BASE DE CÁLCULO"), money(icms, QStringLiteral("vBC")), 34, kRight},
                        {QStringLiteral("ALÍQ. ICMS"), number(text(icms, QStringLiteral("pICMS")), 2), 30, kRight},
                        {QStringLiteral("VALOR ICMS"), money(icms, QStringLiteral("vICMS")), 36, kRight},
                        {QStringLiteral("% RED. BC"), number(text(icms, QStringLiteral("pRedBC")), 2), 0, kRight}});
    y = section(t, y + 0.5, QStringLiteral("DOCUMENTOS ORIGINÁRIOS"));
    t.height = y;

    l->rows = std::make_unique<MemoryDataSource>(QStringList{QStringLiteral("TIPO"), QStringLiteral("DOCUMENTO"), QStringLiteral("SERIE_NUMERO")}, QList<QVariantList>{});
    const QDomElement docs = at(inf, QStringLiteral("infCTeNorm/infDoc"));
    for (const QDomElement& n : children(docs, QStringLiteral("infNFe"))) {
        const QString k = text(n, QStringLiteral("chave"));
        // The series and number come out of the access key itself, whose positions are fixed:
        // three digits from index 22 and nine from index 25, counted from 0. Leading zeros stay,
        // as in 001/000001234.
        l->rows->addRow({QStringLiteral("NF-e"), keyGroups(k), k.mid(22, 3) + u'/' + k.mid(25, 9)});
    }
    // These documents have no access key, so the middle column shows their date of issue instead.
    for (const QDomElement& n : children(docs, QStringLiteral("infNF")))
        l->rows->addRow({QStringLiteral("NF"), dateOf(text(n, QStringLiteral("dEmi"))), text(n, QStringLiteral("serie")) + u'/' + text(n, QStringLiteral("nDoc"))});
    for (const QDomElement& n : children(docs, QStringLiteral("infOutros")))
        l->rows->addRow({QStringLiteral("OUTROS"), text(n, QStringLiteral("descOutros")), text(n, QStringLiteral("nDoc"))});
    l->report.data = l->rows.get();
    // The middle column wraps at an estimated 120 characters, which matters for the free
    // descriptions of other documents; the 44 digits of a key stay well below that.
    columns(l->report, {{QStringLiteral("TIPO DOC"), QStringLiteral("TIPO"), 20, kCenter}, {QStringLiteral("CHAVE / DOCUMENTO"), QStringLiteral("DOCUMENTO"), 136, kLeft},
                        {QStringLiteral("SÉRIE / NÚMERO"), QStringLiteral("SERIE_NUMERO"), 40, kCenter}},
            QStringLiteral("DOCUMENTO"), 120);

    Band& s = l->report.addBand(BandKind::Summary, 30, QStringLiteral("observacoes"));
    // Holds the remarks at the foot of the page; the title and the boxes use 27.4 of the 30
    // reserved.
    s.alignToBottom = true;
    y = section(s, 0, QStringLiteral("OBSERVAÇÕES"));
    box(s, 0, y, 150, 24, QStringLiteral("OBSERVAÇÕES GERAIS"), text(inf, QStringLiteral("compl/xObs")), kLeft, 6,
        QStringLiteral("INFORMACOES_COMPLEMENTARES"));
    box(s, 150, y, 46, 24, QStringLiteral("RNTRC DA EMPRESA"), text(inf, QStringLiteral("infCTeNorm/infModal/rodo/RNTRC")), kCenter);
    return l;
}

// ---------------------------------------------------------------- DAMDFE

std::unique_ptr<Layout> damdfe(const Printed& p, const RenderOptions& o)
{
    // The same plan as the other A4 forms, with the road transport data in the first-page band and
    // one table row for each document carried. The modal is a fixed text, and the vehicle data is
    // read from the road group only.
    auto l = a4(QStringLiteral("DAMDFE ") + p.key);
    const QDomElement& inf = p.inf;
    const QDomElement ide = at(inf, QStringLiteral("ide"));
    double y = 0;
    Band& h = a4Header(*l, p, o, QStringLiteral("DAMDFE"),
                       QStringLiteral("DOCUMENTO AUXILIAR DE MANIFESTO ELETRÔNICO DE DOCUMENTOS FISCAIS"),
                       {QStringLiteral("MODAL"), QStringLiteral("RODOVIÁRIO")}, y);
    QStringList route;
    // The states on the way are printed in the order of the XML, joined by dashes in the last
    // cell, which has 196 - 136 = 60 left.
    for (const QDomElement& u : children(ide, QStringLiteral("infPercurso"))) route << text(u, QStringLiteral("UFPer"));
    y = row(h, y, 7.5, {{QStringLiteral("MODELO"), text(ide, QStringLiteral("mod")), 14, kCenter},
                        {QStringLiteral("SÉRIE"), text(ide, QStringLiteral("serie")), 12, kCenter},
                        {QStringLiteral("NÚMERO"), text(ide, QStringLiteral("nMDF")), 22, kCenter, QStringLiteral("NUMERO")},
                        {QStringLiteral("DATA E HORA DE EMISSÃO"), dateTimeOf(text(ide, QStringLiteral("dhEmi"))), 36, kCenter},
                        {QStringLiteral("UF CARREGAMENTO"), text(ide, QStringLiteral("UFIni")), 26, kCenter},
                        {QStringLiteral("UF DESCARREGAMENTO"), text(ide, QStringLiteral("UFFim")), 26, kCenter},
                        {QStringLiteral("PERCURSO"), route.join(QStringLiteral(" - ")), 0}});
    // This header has one row only, so y is 39.5: the marks start at 119.5 and the band ends at
    // 40.5.
    marks(h, y + 80, p, QStringLiteral("MDF-e CANCELADO"));
    finishHeader(h, y);

    Band& t = l->report.addBand(BandKind::Title, 10, QStringLiteral("modal"));
    const QDomElement tot = at(inf, QStringLiteral("tot"));
    // Only code 02 prints as tonnes; any other value, a missing one included, is labelled as
    // kilograms.
    const QString unit = text(tot, QStringLiteral("cUnid")) == u"02" ? QStringLiteral("TON") : QStringLiteral("KG");
    y = section(t, 0, QStringLiteral("MODAL RODOVIÁRIO DE CARGA"));
    y = row(t, y, 7.5, {{QStringLiteral("QTDE. CT-e"), text(tot, QStringLiteral("qCTe")), 30, kCenter},
                        {QStringLiteral("QTDE. NF-e"), text(tot, QStringLiteral("qNFe")), 30, kCenter},
                        {QStringLiteral("QTDE. MDF-e"), text(tot, QStringLiteral("qMDFe")), 30, kCenter},
                        {QStringLiteral("PESO TOTAL (") + unit + u')', number(text(tot, QStringLiteral("qCarga")), 4), 50, kRight},
                        {QStringLiteral("VALOR TOTAL DA CARGA"), money(tot, QStringLiteral("vCarga")), 0, kRight, QStringLiteral("VALOR_CARGA")}});
    const QDomElement rodo = at(inf, QStringLiteral("infModal/rodo")), vehicle = at(rodo, QStringLiteral("veicTracao"));
    // One line for each driver. The lines are joined with line breaks, which the taller row below
    // is able to show.
    QStringList drivers;
    for (const QDomElement& c : children(vehicle, QStringLiteral("condutor")))
        drivers << cnpjCpf(text(c, QStringLiteral("CPF"))) + QStringLiteral(" - ") + text(c, QStringLiteral("xNome"));
    QStringList trailers;
    for (const QDomElement& r : children(rodo, QStringLiteral("veicReboque"))) trailers << text(r, QStringLiteral("placa"));
    // The height of 10 instead of 7.5 is needed: above 9, box wraps its value and starts it at the
    // top, so the trailers and the second driver get lines of their own. At 7.5 the value would be
    // set as a single line.
    y = row(t, y, 10, {{QStringLiteral("VEÍCULO - PLACA / UF"),
                        text(vehicle, QStringLiteral("placa")) + QStringLiteral(" / ") + text(vehicle, QStringLiteral("UF"))
                            + (trailers.isEmpty() ? QString() : QStringLiteral("\nReboques: ") + trailers.join(QStringLiteral(", "))),
                        60, kLeft, QStringLiteral("PLACA")},
                       {QStringLiteral("RNTRC"), text(rodo, QStringLiteral("infANTT/RNTRC")), 36, kCenter},
                       {QStringLiteral("CONDUTORES (CPF - NOME)"), drivers.join(u'\n'), 0, kLeft, QStringLiteral("CONDUTORES")}});
    y = section(t, y + 0.5, QStringLiteral("DOCUMENTOS VINCULADOS"));
    t.height = y;

    l->rows = std::make_unique<MemoryDataSource>(QStringList{QStringLiteral("TIPO"), QStringLiteral("CHAVE"), QStringLiteral("MUNICIPIO")}, QList<QVariantList>{});
    // The rows follow the cities of unloading and, within a city, run through CT-e, NF-e and
    // MDF-e. The city is repeated on every row, so a row can still be read by itself after a page
    // break.
    for (const QDomElement& m : children(at(inf, QStringLiteral("infDoc")), QStringLiteral("infMunDescarga"))) {
        const QString city = text(m, QStringLiteral("xMunDescarga"));
        for (const QDomElement& c : children(m, QStringLiteral("infCTe")))
            l->rows->addRow({QStringLiteral("CT-e"), keyGroups(text(c, QStringLiteral("chCTe"))), city});
        for (const QDomElement& n : children(m, QStringLiteral("infNFe")))
            l->rows->addRow({QStringLiteral("NF-e"), keyGroups(text(n, QStringLiteral("chNFe"))), city});
        for (const QDomElement& n : children(m, QStringLiteral("infMDFeTransp")))
            l->rows->addRow({QStringLiteral("MDF-e"), keyGroups(text(n, QStringLiteral("chMDFe"))), city});
    }
    l->report.data = l->rows.get();
    // The key is the wrapping field here. It fits in one line at 100 characters, so the rows keep
    // the minimum height of 4.
    columns(l->report, {{QStringLiteral("TIPO"), QStringLiteral("TIPO"), 20, kCenter}, {QStringLiteral("CHAVE DE ACESSO"), QStringLiteral("CHAVE"), 116, kLeft},
                        {QStringLiteral("MUNICÍPIO DE DESCARREGAMENTO"), QStringLiteral("MUNICIPIO"), 60, kLeft}},
            QStringLiteral("CHAVE"), 100);

    Band& s = l->report.addBand(BandKind::Summary, 30, QStringLiteral("observacoes"));
    s.alignToBottom = true;
    y = section(s, 0, QStringLiteral("OBSERVAÇÕES"));
    // The text for the tax authority follows the general one on a new line in the same box; this
    // form has no separate field for it.
    QString extra = text(inf, QStringLiteral("infAdic/infCpl"));
    if (!text(inf, QStringLiteral("infAdic/infAdFisco")).isEmpty()) extra += u'\n' + text(inf, QStringLiteral("infAdic/infAdFisco"));
    box(s, 0, y, kWidth, 24, QStringLiteral("INFORMAÇÕES COMPLEMENTARES"), extra, kLeft, 6, QStringLiteral("INFORMACOES_COMPLEMENTARES"));
    return l;
}

} // namespace plat::edoc::render
