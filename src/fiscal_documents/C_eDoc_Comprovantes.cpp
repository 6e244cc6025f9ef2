// The delivery receipts of the selected outgoing invoices and the list of their stubs to be
// signed, shared by both e-document manager screens: the check of the selection, the
// receipt-options dialog, the receipt in pieces of a fixed number of item lines (page x/y of the
// invoice, its receivable titles, the totals on its last piece, the slaughter traceability on
// pages of its own) and the stub list.
#include "fiscal_documents/C_eDoc.h"

#include <algorithm>
#include <iterator>
#include <QStringList>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_RelatorioItens.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/U_KALVO.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

namespace C_eDoc {

namespace rep = plat::report;
using namespace relatorio;
using namespace plat::ui;
using plat::u;
using plat::Variant;

// Holds everything the receipts and the stub list need between calls. The report callbacks keep a
// reference to this object and the pipelines point at its queries, so it must not be moved or
// copied once built. Members are destroyed in reverse order, so the reports go before the
// pipelines and the pipelines before the queries.
struct TF_eDocBase::TComprovantes {
    plat::db::Query Q_ComprovanteQuebra, Q_Comprovante, Q_ComprovanteTotal, Q_ComprovanteTitulos;
    plat::db::Query Q_ComprovanteRastreabilidade, Q_Canhotos;
    U_Relatorio_Default::TDataSetPipeline ppDBQuebra, ppDBComprovante, ppDBTitulos, ppDBCanhotos;
    rep::Report ppComprovante, ppCanhotos;
    // The receipt run: the detail band printed already (the copy label); the piece being printed
    // is the last of its invoice; the company prints the payment receipt at the foot.
    bool detalheImpresso = false;
    // Set by the detail band of each piece and read by that piece's group foot, so it is valid
    // only between those two bands.
    bool ultimaPeca = false;
    bool imprimeRecibo = false;
    // The page footer with the receiver's lines is shown; the traceability logo was loaded.
    bool rodapeVisivel = true;
    // Zero until the logo has been asked for once, then 1 for the life of this object, whether or
    // not an image came back.
    int tagRastreabilidade = 0;
    QImage logoRastreabilidade;
    std::vector<QStringList> rastreabilidade;   // the summary's rows as printed
};

namespace {

using fiscal_documents::campos::chave;

using fiscal_documents::campos::preparar;

// Closes before binding, so the next open runs with the new values and not with the rows of the
// previous piece. The parameter names must match the placeholders of the query text, and every
// value is bound as a float, line limits included.
void reabrir(plat::db::Query& q, std::initializer_list<std::pair<const char*, double>> params)
{
    q.close();
    for (const auto& [nome, valor] : params) q.param(QString::fromLatin1(nome)).setAsFloat(valor);
    q.open();
}

// Gives an empty string when the query is closed or has no row, so the foot of a receipt can still
// be composed when the totals view returns nothing for the invoice.
QString textoSeAberta(plat::db::Query& q, const char* nome)
{
    return q.active() && !q.isEmpty() ? q.field(QString::fromLatin1(nome)).asString() : QString();
}
// The numeric counterpart of textoSeAberta: a closed or empty query counts as 0.0, which then
// prints as a formatted zero.
double valor(plat::db::Query& q, const char* nome)
{
    return q.active() && !q.isEmpty() ? q.field(QString::fromLatin1(nome)).asFloat() : 0.0;
}

void prepararConsultas(TF_eDocBase::TComprovantes& d)
{
    // The pieces of each selected invoice that has an outgoing invoice (its item lines numbered
    // from 1 in item order).
    const QString linha = QStringLiteral("(SELECT COUNT(*) FROM KALVO_NFE.ITEM_NOTA I2 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL"
                                         " AND I2.NUMERO_ITEM <= I.NUMERO_ITEM)");
    preparar(d.Q_ComprovanteQuebra, "Q_ComprovanteQuebra", {
        QStringLiteral("SELECT P.ID_NOTA_FISCAL, P.QUEBRA, P.ID_NOTA_FISCAL * 10000 + P.QUEBRA CHAVE_QUEBRA,"),
        QStringLiteral("       (SELECT CEIL(COUNT(*) / :linhas) FROM KALVO_NFE.ITEM_NOTA I3 WHERE I3.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL)"),
        QStringLiteral("         QUEBRA_FINAL,"),
        QStringLiteral("       P.QUEBRA * :linhas - (:linhas - 1) INICIO_SELECAO, P.QUEBRA * :linhas FIM_SELECAO,"),
        QStringLiteral("       NF.NOTA_FISCAL, NF.SERIE, NF.NOME_DEST, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,"),
        // the receipt's head: issuer, customer, order and its terms
        QStringLiteral("       E.RAZAO_SOCIAL EMITENTE, C.CGC_CPF CNPJ_CLIENTE, C.NOME_FANTASIA FANTASIA_CLIENTE,"),
        QStringLiteral("       C.ENDERECO || ', ' || C.NUMERO || ' - ' || C.BAIRRO ENDERECO_CLIENTE,"),
        QStringLiteral("       C.CIDADE || ' - ' || C.UF || '  ' || C.CEP CIDADE_CLIENTE, C.FONE FONE_CLIENTE,"),
        QStringLiteral("       PE.NUMERO_PEDIDO, RP.NOME REPRESENTANTE, CPG.DESCRICAO CONDICAO_PAGAMENTO,"),
        QStringLiteral("       (SELECT CAT.DESCRICAO FROM KALVO_VEN.CATEGORIA_PEDIDO CAT"),
        QStringLiteral("         WHERE CAT.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(NS.SEQUENCIAL_CATEGORIA_PEDIDO, PE.SEQUENCIAL_CATEGORIA_PEDIDO))"),
        QStringLiteral("         CATEGORIA_PEDIDO,"),
        QStringLiteral("       (SELECT EC.DESCRICAO FROM KALVO_FIN.ESPECIE_COBRANCA EC"),
        QStringLiteral("         WHERE EC.ID_ESPECIE_COBRANCA = NVL(NS.ID_ESPECIE_COBRANCA, PE.ID_ESPECIE_COBRANCA)) ESPECIE_COBRANCA"),
        QStringLiteral("  FROM (SELECT DISTINCT I.ID_NOTA_FISCAL, CEIL(") + linha + QStringLiteral(" / :linhas) QUEBRA"),
        QStringLiteral("          FROM KALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL IN ") + chave(1) + QStringLiteral(") P,"),
        QStringLiteral("       KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_FIS.EMPRESA E, KALVO_FIN.CLIENTE C,"),
        QStringLiteral("       KALVO_VEN.PEDIDO PE, KALVO_FIN.REPRESENTANTE RP, KALVO_VEN.CONDICAO_PAGAMENTO CPG"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL"),
        // the invoice's (first) outgoing invoice: one without is not a receipt
        QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = (SELECT MIN(N2.SEQUENCIAL_NOTA_SAIDA) FROM KALVO_MAT.NOTA_SAIDA N2"),
        QStringLiteral("                                    WHERE N2.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL)"),
        QStringLiteral("   AND E.CODIGO_EMPRESA (+) = NF.CODIGO_EMPRESA"),
        QStringLiteral("   AND C.CODIGO_CLIENTE (+) = NS.CODIGO_CLIENTE"),
        QStringLiteral("   AND PE.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND RP.CODIGO_REPRESENTANTE (+) = PE.CODIGO_REPRESENTANTE"),
        QStringLiteral("   AND CPG.SEQUENCIAL_CONDICAO_PAGAMENTO (+) = PE.SEQUENCIAL_CONDICAO_PAGAMENTO"),
        QStringLiteral(" ORDER BY P.ID_NOTA_FISCAL, P.QUEBRA")});
    // The line number is computed in an inner select because its alias cannot be used in the WHERE
    // of the same level. The value includes the ICMS ST and takes nulls as zero: 10 units at 5.25
    // with 3.10 of ST give 55.60.
    preparar(d.Q_Comprovante, "Q_Comprovante", {
        QStringLiteral("SELECT L.* FROM (SELECT ") + linha + QStringLiteral(" LINHA, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_MEDIDA,"),
        QStringLiteral("       I.QUANTIDADE, I.VALOR_UNITARIO,"),
        QStringLiteral("       ROUND(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0) + NVL(I.VALOR_ICMS_ST, 0), 2) VALOR,"),
        QStringLiteral("       NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal AND NS.ID_NOTA_FISCAL (+) = I.ID_NOTA_FISCAL) L"),
        QStringLiteral(" WHERE L.LINHA BETWEEN :inicio AND :fim"),
        QStringLiteral(" ORDER BY L.LINHA")});
    // These figures belong to the whole invoice, not to the piece: the item count ignores the line
    // limits, which is why the foot shows them only once, on the last piece.
    preparar(d.Q_ComprovanteTotal, "Q_ComprovanteTotal", {
        QStringLiteral("SELECT (SELECT COUNT(*) FROM KALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) QUANTIDADE_ITENS,"),
        QStringLiteral("       V.QUANTIDADE_VOLUMES, V.PESO_BRUTO, V.VALOR_TOTAL, V.NOME_DEST, V.CNPJ_CPF_DEST"),
        QStringLiteral("  FROM KALVO_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = :id_nota_fiscal")});
    // The titles are reached through the outgoing invoice, so an invoice without linked
    // receivables gives no rows and no title lines. The placeholder is in upper case here, unlike
    // in the other receipt queries, and the call that binds it uses the same spelling.
    preparar(d.Q_ComprovanteTitulos, "Q_ComprovanteTitulos", {
        QStringLiteral("SELECT TR.NUMERO_TITULO, TO_CHAR(TR.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO, TR.VALOR"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER TR, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
        QStringLiteral("   AND RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"),
        QStringLiteral("   AND TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral(" ORDER BY TR.DATA_VENCIMENTO, TR.NUMERO_TITULO")});
    // The slaughter traceability of the receipt's orders (key 13), for the companies that print it.
    preparar(d.Q_ComprovanteRastreabilidade, "Q_ComprovanteRastreabilidade", {
        QStringLiteral("SELECT C.RAZAO_SOCIAL CLIENTE, LA.ESPECIE, LA.SEQUENCIA_ABATE, TO_CHAR(LA.DATA, 'DD/MM/YYYY') DATA_ABATE,"),
        QStringLiteral("       PR.DESCRICAO PRODUTO, IPL.PESO, IPL.VALOR_UNITARIO,"),
        QStringLiteral("       ROUND(NVL(IPL.PESO, 0) * NVL(IPL.VALOR_UNITARIO, 0), 2) VALOR"),
        QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.ITEM_PEDIDO_LOTE IPL, KALVO_PEC.LOTE_ABATE LA, KALVO_VEN.PRODUTO PR,"),
        QStringLiteral("       KALVO_MAT.NOTA_SAIDA NS, KALVO_FIN.CLIENTE C, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO IN ") + chave(13),
        QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral("   AND LA.ID_LOTE_ABATE = IPL.ID_LOTE_ABATE"),
        QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = NVL(IPL.SEQUENCIAL_PRODUTO, IP.SEQUENCIAL_PRODUTO)"),
        QStringLiteral("   AND NS.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA = NS.CODIGO_EMPRESA AND PV.IMP_RASTREAB_COMPROV_ENTREGA = 1"),
        QStringLiteral(" ORDER BY C.RAZAO_SOCIAL, LA.SEQUENCIA_ABATE, IPL.ID_ITEM_PEDIDO_LOTE")});
    // The stubs of the invoices under key 13 (the Manager screen's list).
    preparar(d.Q_Canhotos, "Q_Canhotos", {
        QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL, NF.SERIE, NF.NOME_DEST, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,"),
        QStringLiteral("       NF.VALOR_TOTAL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + chave(13),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral(" ORDER BY NF.NOTA_FISCAL")});
    // The report bands read through these pipelines and not from the queries directly. Each query
    // can therefore be closed and reopened during printing without touching the layout.
    d.ppDBQuebra.setDataSet(&d.Q_ComprovanteQuebra);
    d.ppDBComprovante.setDataSet(&d.Q_Comprovante);
    d.ppDBTitulos.setDataSet(&d.Q_ComprovanteTitulos);
    d.ppDBCanhotos.setDataSet(&d.Q_Canhotos);
}

// Only lays out the report, once, when the receipts object is built. The rows come later, when
// imprimirRelacaoCanhotos has filled key 13 and reopened the query behind ppDBCanhotos.
void montarCanhotos(TF_eDocBase::TComprovantes& d)
{
    rep::Report& r = d.ppCanhotos;
    r.name = QStringLiteral("ppCanhotos");
    r.title = u("Relação de Canhotos");
    r.data = &d.ppDBCanhotos;
    rep::Band& t = r.addBand(rep::BandKind::Title, 12, QStringLiteral("ppTitleBandCanhotos"));
    t.add(rotulo(60, 2, 100, "Relação de Canhotos", 14, true));
    rep::Band& det = r.addBand(rep::BandKind::Detail, 20, QStringLiteral("ppDetailBandCanhotos"));
    det.add(rotulo(0, 0, 12, "NF-e:"));
    det.add(dado(13, 0, 25, "NOTA_FISCAL"));
    det.add(rotulo(40, 0, 12, "Série:"));
    det.add(dado(53, 0, 10, "SERIE"));
    det.add(dado(65, 0, 90, "NOME_DEST"));
    det.add(dado(0, 6, 25, "DATA_EMISSAO"));
    // The helper returns a plain field, so the number format and the right alignment are set on
    // this local item before it is added to the band.
    rep::Printable valorTotal = dado(160, 0, 30, "VALOR_TOTAL");
    valorTotal.format = QStringLiteral("#,0.00");
    valorTotal.alignment = Qt::AlignRight | Qt::AlignVCenter;
    det.add(valorTotal);
    det.add(rotulo(0, 12, 50, "DATA DE RECEBIMENTO", 6));
    det.add(rotulo(55, 12, 130, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 6));
}

// The traceability summary (ppSummaryBand5 and the bands that continue it): its rows under the
// logo and the column titles, a page's worth per band. The page footer's receiver lines follow
// the summary: after an empty one the last page shows them when the company prints the payment
// receipt; the traceability pages never show them.
constexpr int kLinhasRastreabilidadePorPagina = 45;
// The bands have to exist before the number of rows is known, so a fixed count is added when the
// report is built and the ones without rows hide themselves. Twenty bands of 45 rows hold up to
// 900 rows.
constexpr int kPaginasRastreabilidade = 20;

// Part 0 reads the query and stores the formatted rows; the later parts only take their slice from
// that store. The parts must therefore run in order, with part 0 first in every run.
void montarRastreabilidade(TF_eDocBase::TComprovantes& d, rep::Band& b, int parte)
{
    const std::pair<const char*, double> campos[] = {{"CLIENTE", 0},   {"ESPECIE", 50}, {"SEQUENCIA_ABATE", 72}, {"DATA_ABATE", 90},
                                                     {"PRODUTO", 110}, {"PESO", 145},   {"VALOR_UNITARIO", 160}, {"VALOR", 175}};
    if (parte == 0) {
        plat::db::Query& q = d.Q_ComprovanteRastreabilidade;
        // The query is reopened only now because the detail bands put the order of each piece
        // under key 13 while printing. Opened before the pieces had printed, it would miss those
        // orders.
        q.close();
        q.open();
        d.rastreabilidade.clear();
        for (q.first(); !q.eof(); q.next()) {
            QStringList linha;
            for (const auto& [c, x] : campos) {
                const plat::db::Field& f = q.field(QString::fromLatin1(c));
                // The horizontal position decides the type: fields from 145 on (weight, unit
                // price, value) are formatted as numbers and the rest are taken as text. The
                // drawing loop below uses the same limit, so moving a column across 145 changes
                // how it is read as well as how it is aligned.
                linha << (x >= 145 ? plat::formatFloat(QStringLiteral("#,##0.00"), f.asFloat()) : f.asString());
            }
            d.rastreabilidade.push_back(linha);
        }
        // ppSummaryBand5AfterPrint
        if (d.rastreabilidade.empty()) d.rodapeVisivel = d.imprimeRecibo;
    }
    // With 100 rows, part 0 takes rows 0 to 44, part 1 takes 45 to 89 and part 2 takes 90 to 99.
    // Part 3 would start at 135, past the end, so it hides its band and adds nothing. An empty
    // result hides every part in the same way.
    const int inicio = parte * kLinhasRastreabilidadePorPagina;
    const int fim = std::min(int(d.rastreabilidade.size()), inicio + kLinhasRastreabilidadePorPagina);
    if (inicio >= fim) {
        b.visible = false;
        return;
    }
    // ppGroupHeaderBand7BeforePrint: the logo, the first time it prints.
    rep::Printable imagem = logo("ppImage1SbrCompRast");
    if (d.tagRastreabilidade == 0) {
        // The mark is set before the attempt, so a logo that fails to load is not asked for again
        // by later parts or later runs. The traceability then prints with an empty image, since a
        // missing logo must not stop the receipts.
        d.tagRastreabilidade = 1;
        try {
            if (auto img = U_KALVO::LogotipoEmpresa()) d.logoRastreabilidade = *img;
        } catch (const std::exception&) {
        }
    }
    imagem.image = d.logoRastreabilidade;
    b.add(imagem);
    rep::Printable titulo = rotulo(30, 2, 160, "Rastreabilidade do Abate", 12, true);
    titulo.name = QStringLiteral("lblRastreabilidade");
    // Runs once the summary's page has begun: the pages before it keep their footer.
    titulo.beforePrint = [&d](rep::Printable&, const rep::PrintContext&) { d.rodapeVisivel = false; };
    b.add(titulo);
    const std::pair<const char*, double> colunas[] = {{"Cliente", 0},   {"Espécie", 50}, {"Seq. Abate", 72}, {"Data Abate", 90},
                                                      {"Produto", 110}, {"Peso", 145},   {"Unitário", 160},  {"Valor", 175}};
    for (const auto& [t, x] : colunas) b.add(rotulo(x, 16, 20, t, 7, true));
    double y = 21;
    // Rows start at 21, below the titles at 16, and advance 4.5 each. A full band of 45 rows
    // therefore ends at 21 + 202.5 = 223.5.
    for (int l = inicio; l < fim; ++l, y += 4.5)
        for (size_t c = 0; c < std::size(campos); ++c) {
            const double x = campos[c].second;
            const bool numerico = x >= 145;
            // The widths follow the column starts: 48 for the customer at 0, 34 for the product at
            // 110, 15 for the numeric columns and 20 for the others. The stored row is indexed by
            // column, so its order must stay that of campos.
            rep::Printable p = item(QString(), x, y, numerico ? 15 : (x == 0 ? 48 : x == 110 ? 34 : 20),
                                    d.rastreabilidade[size_t(l)][qsizetype(c)], false, 7);
            if (numerico) p.alignment = Qt::AlignRight | Qt::AlignVCenter;
            b.add(p);
        }
    // The summary bands are created with height 0, so the height has to be set from the rows just
    // drawn: 10 rows give 21 + 45 + 2 = 68.
    b.height = y + 2;
}

// The delivery receipt: one page per piece of an invoice's item lines; the totals on its last piece.
void montarComprovante(TF_eDocBase::TComprovantes& d)
{
    rep::Report& r = d.ppComprovante;
    r.name = QStringLiteral("ppComprovante");
    r.title = u("Comprovante de Entrega");
    // The report walks the pieces, one detail band per row of Q_ComprovanteQuebra. Item lines and
    // titles hang below each piece as sub-details whose queries the detail band reopens.
    r.data = &d.ppDBQuebra;

    // One group per piece: its foot closes the piece's page.
    rep::Band& grupo = r.addBand(rep::BandKind::GroupHeader, 0.1, QStringLiteral("ppGroupHeaderBand4"));
    // The key changes with every piece and not only with every invoice, and the group foot uses
    // the same field. The two must stay equal for the foot to close the piece it belongs to.
    grupo.groupField = QStringLiteral("CHAVE_QUEBRA");
    rep::Band& det = r.addBand(rep::BandKind::Detail, 44, QStringLiteral("ppDetailBand8"));
    det.add(rotulo(0, 0, 100, "Comprovante de Entrega", 13, true));
    // This label and the next are left empty here and filled before printing. They are looked up
    // by name, so the names must stay equal to those used in the callback.
    det.add(item(QStringLiteral("ppLabel387"), 110, 0, 25, QString(), false, 9, true));
    det.add(item(QStringLiteral("ppLabel368"), 150, 0, 40, QString(), false, 9));
    det.add(dado(0, 6, 190, "EMITENTE", 8));
    det.add(rotulo(0, 12, 12, "Nota:"));
    det.add(dado(13, 12, 25, "NOTA_FISCAL"));
    det.add(rotulo(40, 12, 12, "Série:"));
    det.add(dado(53, 12, 10, "SERIE"));
    det.add(rotulo(65, 12, 15, "Emissão:"));
    det.add(dado(81, 12, 25, "DATA_EMISSAO"));
    det.add(rotulo(110, 12, 14, "Pedido:"));
    det.add(dado(125, 12, 25, "NUMERO_PEDIDO"));
    det.add(dado(0, 17, 120, "NOME_DEST"));
    det.add(dado(122, 17, 68, "FANTASIA_CLIENTE", 7));
    det.add(dado(0, 21, 40, "CNPJ_CLIENTE", 7));
    det.add(dado(42, 21, 110, "ENDERECO_CLIENTE", 7));
    det.add(dado(154, 21, 36, "FONE_CLIENTE", 7));
    det.add(dado(0, 25, 120, "CIDADE_CLIENTE", 7));
    det.add(rotulo(0, 29, 18, "Categoria:", 7));
    det.add(dado(18, 29, 45, "CATEGORIA_PEDIDO", 7));
    det.add(rotulo(65, 29, 22, "Representante:", 7));
    det.add(dado(87, 29, 50, "REPRESENTANTE", 7));
    det.add(rotulo(0, 33, 18, "Cobrança:", 7));
    det.add(dado(18, 33, 45, "ESPECIE_COBRANCA", 7));
    det.add(rotulo(65, 33, 22, "Pagamento:", 7));
    det.add(dado(87, 33, 60, "CONDICAO_PAGAMENTO", 7));
    det.add(rotulo(0, 39, 15, "Item", 7, true));
    det.add(rotulo(15, 39, 25, "Produto", 7, true));
    det.add(rotulo(40, 39, 80, "Descrição", 7, true));
    det.add(rotulo(120, 39, 10, "Un.", 7, true));
    det.add(rotulo(130, 39, 20, "Quantidade", 7, true));
    det.add(rotulo(150, 39, 20, "Unitário", 7, true));
    det.add(rotulo(170, 39, 20, "Valor", 7, true));
    // ppDetailBand8BeforePrint and ppTitleBand4BeforePrint: the piece's lines and titles, its
    // order under key 13, the copy and the piece of the invoice ("1/3").
    det.beforePrint = [&d](rep::Band& b, const rep::PrintContext& c) {
        if (!c.data) return;
        const double nota = c.data->value(QStringLiteral("ID_NOTA_FISCAL")).toDouble();
        const int quebra = c.data->value(QStringLiteral("QUEBRA")).toInt();
        const int final = c.data->value(QStringLiteral("QUEBRA_FINAL")).toInt();
        // The items are reopened here, before the sub-detail band below prints, with the line
        // limits already worked out by the piece query. Without this the band would show the lines
        // of the previous piece.
        reabrir(d.Q_Comprovante, {{"id_nota_fiscal", nota},
                                  {"inicio", c.data->value(QStringLiteral("INICIO_SELECAO")).toDouble()},
                                  {"fim", c.data->value(QStringLiteral("FIM_SELECAO")).toDouble()}});
        if (!d.Q_Comprovante.isEmpty()) {
            d.Q_Comprovante.first();
            const plat::db::Field& pedido = d.Q_Comprovante.field(QStringLiteral("SEQUENCIAL_PEDIDO"));
            // Collects the orders that the traceability summary reads at the end of the run. An
            // invoice whose outgoing invoice has no order adds nothing.
            if (!pedido.isNull()) U_KALVO::InsereClausulaIn(13, plat::Variant(pedido.asFloat()));
        }
        // Titles are fetched by invoice and not by piece, so every piece of an invoice lists all
        // of its titles.
        reabrir(d.Q_ComprovanteTitulos, {{"ID_NOTA_FISCAL", nota}});
        d.ultimaPeca = quebra == final;
        // The traceability part may have switched the footer off at the end of an earlier run on
        // this same object, so each piece switches it on again.
        d.rodapeVisivel = true;
        b.find(QStringLiteral("ppLabel387"))->text = d.detalheImpresso ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via");
        d.detalheImpresso = true;
        b.find(QStringLiteral("ppLabel368"))->text = QStringLiteral("%1/%2").arg(quebra).arg(final);
        reabrir(d.Q_ComprovanteTotal, {{"id_nota_fiscal", nota}});
    };

    // Prints one row per item of the current piece. Its data source is separate from the report's
    // own, which stays on the piece while the items are walked.
    rep::Band& itens = r.addBand(rep::BandKind::SubDetail, 4.5, QStringLiteral("ppSubDetailItens"));
    itens.data = &d.ppDBComprovante;
    itens.add(dado(0, 0, 15, "LINHA", 7));
    itens.add(dado(15, 0, 25, "CODIGO_PRODUTO", 7));
    itens.add(dado(40, 0, 80, "DESCRICAO", 7));
    itens.add(dado(120, 0, 10, "UNIDADE_MEDIDA", 7));
    const std::pair<const char*, double> numericos[] = {{"QUANTIDADE", 130.0}, {"VALOR_UNITARIO", 150.0}, {"VALOR", 170.0}};
    for (const auto& [campoNumero, x] : numericos) {
        rep::Printable p = dado(x, 0, 20, campoNumero, 7);
        p.format = QStringLiteral("#,0.00");
        p.alignment = Qt::AlignRight | Qt::AlignVCenter;
        itens.add(p);
    }

    rep::Band& titulos = r.addBand(rep::BandKind::SubDetail, 4.5, QStringLiteral("ppDetailBand10"));
    // An invoice without titles leaves this source empty, and the piece then goes straight from
    // its items to its foot.
    titulos.data = &d.ppDBTitulos;
    titulos.add(rotulo(0, 0, 15, "Título:", 7));
    titulos.add(dado(15, 0, 30, "NUMERO_TITULO", 7));
    titulos.add(rotulo(50, 0, 20, "Vencimento:", 7));
    titulos.add(dado(70, 0, 25, "DATA_VENCIMENTO", 7));
    rep::Printable vt = dado(100, 0, 25, "VALOR", 7);
    vt.format = QStringLiteral("#,0.00");
    titulos.add(vt);

    // The piece's foot (ppGroupFooterBand4): a row of dots on every piece but the last, the
    // totals on the last.
    rep::Band& rodape = r.addBand(rep::BandKind::GroupFooter, 22, QStringLiteral("ppGroupFooterBand4"));
    rodape.groupField = QStringLiteral("CHAVE_QUEBRA");
    // The page break after the foot is what gives each piece a page of its own, whether the next
    // piece belongs to the same invoice or to another one.
    rodape.newPageAfter = true;
    // The row of dots, 190 / 2 = 95 of them, takes the same position as the totals. The callback
    // below shows one or the other, never both.
    rodape.add(item(QStringLiteral("ppLabel366"), 0, 0, 190, QString(190 / 2, u'.'), false, 7));
    rodape.add(item(QStringLiteral("ppLabel369"), 0, 0, 50, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("ppDBText327"), 55, 0, 40, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("ppDBText245"), 100, 0, 40, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("ppDBText241"), 145, 0, 45, QString(), false, 8, true));
    rep::Printable frase = item(QStringLiteral("ppDBText304"), 0, 7, 190, QString(), false, 8);
    // The receipt sentence carries the customer's name, document and amount, so it gets a taller
    // box and word wrap instead of a single line.
    frase.rect.setHeight(9);
    frase.wordWrap = true;
    rodape.add(frase);
    // Relies on the detail band of the same piece having run first, since that band sets
    // ultimaPeca and opens the totals query. On a piece that is not the last it returns after
    // setting the visibility and leaves the texts alone.
    rodape.beforePrint = [&d](rep::Band& b, const rep::PrintContext&) {
        const bool ultima = d.ultimaPeca;
        b.find(QStringLiteral("ppLabel366"))->visible = !ultima;
        for (const char* nome : {"ppLabel369", "ppDBText327", "ppDBText245", "ppDBText241", "ppDBText304"})
            b.find(QString::fromLatin1(nome))->visible = ultima;
        if (!ultima) return;
        plat::db::Query& t = d.Q_ComprovanteTotal;
        // Formatted once and used twice, so the total and the amount in the receipt sentence
        // cannot differ.
        const QString total = plat::formatFloat(QStringLiteral("#,##0.00"), valor(t, "VALOR_TOTAL"));
        b.find(QStringLiteral("ppLabel369"))->text = u("Itens: ") + textoSeAberta(t, "QUANTIDADE_ITENS");
        b.find(QStringLiteral("ppDBText327"))->text = u("Volumes: ") + textoSeAberta(t, "QUANTIDADE_VOLUMES");
        b.find(QStringLiteral("ppDBText245"))->text = u("Peso: ") + plat::formatFloat(QStringLiteral("#,##0.000"), valor(t, "PESO_BRUTO"));
        b.find(QStringLiteral("ppDBText241"))->text = u("Total: ") + total;
        b.find(QStringLiteral("ppDBText304"))->text = u("Recebemos de ") + textoSeAberta(t, "NOME_DEST") + u(" (")
                                                      + textoSeAberta(t, "CNPJ_CPF_DEST") + u(") a importância de ") + u("R$ ") + total;
    };

    // The slaughter traceability of the receipt's orders, on pages of its own when it has rows.
    for (int parte = 0; parte < kPaginasRastreabilidade; ++parte) {
        // The bands start with height 0 and no content, and montarRastreabilidade fills each one
        // just before it prints. The first keeps the plain name and the others are numbered _1 to
        // _19.
        rep::Band& resumo = r.addBand(rep::BandKind::Summary, 0,
                                      parte == 0 ? QStringLiteral("ppSummaryBand5") : QStringLiteral("ppSummaryBand5_%1").arg(parte));
        resumo.newPageAfter = true;
        // The part number is captured by value because the loop variable is gone by the time the
        // report prints. The data is captured by reference, since the owning screen keeps it alive
        // longer than the report.
        resumo.beforePrint = [&d, parte](rep::Band& b, const rep::PrintContext&) { montarRastreabilidade(d, b, parte); };
    }

    rep::Band& pe = r.addBand(rep::BandKind::PageFooter, 12, QStringLiteral("ppFooterBand4"));
    pe.add(rotulo(0, 0, 60, "DATA DE RECEBIMENTO", 6));
    pe.add(rotulo(65, 0, 125, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 6));
    // The flag is read when the footer itself is printed, so the band that set it last on that
    // page decides. This is how the pages of the pieces keep the receiver's lines while the
    // traceability pages lose them.
    pe.beforePrint = [&d](rep::Band& b, const rep::PrintContext&) { b.visible = d.rodapeVisivel; };
}

// TComprovantes is defined in this source file, so the pointer in the class is given this function
// as its deleter. Code that sees only the declaration can then destroy the screen without knowing
// the full type.
void liberarComprovantes(TF_eDocBase::TComprovantes* d) { delete d; }

} // namespace

TF_eDocBase::TComprovantes& TF_eDocBase::comprovantes()
{
    // Built on first use and then kept, so a screen that prints no receipt never prepares the
    // queries or lays out the reports. Later calls return the same object, with the state left by
    // the previous run.
    if (!comprovantes_) {
        comprovantes_ = std::unique_ptr<TComprovantes, void (*)(TComprovantes*)>(new TComprovantes, &liberarComprovantes);
        prepararConsultas(*comprovantes_);
        montarComprovante(*comprovantes_);
        montarCanhotos(*comprovantes_);
    }
    return *comprovantes_;
}

// An exact comparison with two letters, so an empty situation gives false. A false result alone
// does not refuse an invoice, as btnComprovanteClick still looks at the emission mode and the
// category.
bool TF_eDocBase::situacaoImprimeComprovante(const QString& situacao) const { return situacao == u"A" || situacao == u"C"; }

plat::db::Query& TF_eDocBase::consultaCanhotos() { return comprovantes().Q_Canhotos; }
plat::report::Report& TF_eDocBase::relatorioCanhotos() { return comprovantes().ppCanhotos; }

// Returns 0 when there is no outgoing invoice, no category or a null flag, and the caller takes 0
// as a document with fiscal validity. The category is that of the outgoing invoice alone, without
// the fallback to the order's category that the receipt query uses.
int TF_eDocBase::geraDocSemValidadeFiscal(double idNota)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(CP.GERA_DOC_SEM_VALIDADE_FISCAL, 0)"),
                  QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.CATEGORIA_PEDIDO CP"),
                  QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :id_nota_fiscal"),
                  QStringLiteral("   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = NS.SEQUENCIAL_CATEGORIA_PEDIDO")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNota);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

void TF_eDocBase::btnComprovanteClick()
{
    try {
        plat::db::DataSet& sel = *selecionarNFe();
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para Impressão do Comprovante!"), MsgType::Warning);
            return;
        }
        // A typed invoice in normal mode of a category with fiscal validity is refused; a
        // contingency invoice and one without fiscal validity print whatever their situation.
        QStringList recusados;
        // The accepted ids are gathered in full before key 1 is cleared, because the selection
        // itself may have to be rebuilt from them afterwards.
        QList<double> aceitos;
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString situacao = sel.field(QStringLiteral("SITUACAO")).asString();
            const plat::db::Field& forma = sel.field(QStringLiteral("FORMA_EMISSAO"));
            const double id = sel.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat();
            // All four conditions must hold for a refusal: a situation other than A or C, a known
            // emission mode, that mode being 1, and a category flag of 0. A null FORMA_EMISSAO is
            // therefore accepted. The category test stands last because it runs a query, which the
            // cheaper tests often avoid.
            if (!situacaoImprimeComprovante(situacao) && !forma.isNull() && forma.asInteger() == 1 && geraDocSemValidadeFiscal(id) == 0)
                recusados << sel.field(QStringLiteral("NUMERO_DOCUMENTO")).asString();
            else
                aceitos << id;
        }
        const QString recusa = u("Os Documentos ") + recusados.join(QStringLiteral(", "))
                               + u(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
        if (aceitos.isEmpty()) {
            messageDlg(recusa, MsgType::Warning);
            return;
        }
        if (!recusados.isEmpty()) {
            // The refused invoices leave the selection; the others are printed, as the warning says.
            U_KALVO::LimpaClausulaIn(1);
            for (double id : aceitos) U_KALVO::InsereClausulaIn(1, Variant(id));
            // The selection is reopened after key 1 has been refilled, because
            // imprimirRelacaoCanhotos walks this dataset. Left open on the old rows, it would
            // still list the refused invoices among the stubs.
            Q_NFeSelecionada->close();
            Q_NFeSelecionada->open();
        }
        // Key 13 gathers order numbers during the receipts, so it must start empty, or the
        // traceability would include orders left by an earlier use.
        U_KALVO::LimpaClausulaIn(13);
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        using fiscal_dialogs::api::ITF_eDoc_Impressao_Comprovantes;
        const QString nome = QString::fromLatin1(ITF_eDoc_Impressao_Comprovantes::kNome);
        const auto* f = reg::callable<ITF_eDoc_Impressao_Comprovantes::Fabrica>(nome);
        // Without a registered dialog there are no options to print with, so the action ends here
        // with a warning. By now the selection may already be reduced to the accepted invoices.
        if (!f) {
            messageDlg(reg::unavailableText(nome), MsgType::Warning);
            return;
        }
        auto dialogo = (*f)(*this);
        if (dialogo && dialogo->ShowModal() == int(Result::Ok)) {
            // The 13 here is the number of item lines per piece and has nothing to do with key 13.
            // The receipts must run before the stub list, because that list clears key 13 and
            // fills it with invoice ids, while the traceability needs order numbers there.
            if (dialogo->cbxComprovanteEntrega()) imprimeComprovante(13, dialogo->vVisualiza());
            if (dialogo->cbxRelacaoCanhotos()) imprimirRelacaoCanhotos(dialogo->vVisualiza());
        }
        // The dialog is destroyed before the closing message is shown, so the two are not on
        // screen together.
        dialogo.reset();
        if (!recusados.isEmpty())
            messageDlg(recusa + "\r" + u("OS outros Documentos Selecionados foram impressos!"), MsgType::Warning);
    } catch (const std::exception&) {
        // Every failure of the receipts ends the action quietly.
    }
}

// Linhas is a divisor in the piece query and must be greater than zero. The pieces come from the
// invoices under key 1, and key 13 is expected to be empty on entry, as the caller leaves it.
void TF_eDocBase::imprimeComprovante(int linhas, bool Visualiza)
{
    TComprovantes& d = comprovantes();
    d.Q_ComprovanteQuebra.close();
    d.Q_ComprovanteQuebra.param(QStringLiteral("linhas")).setAsInteger(linhas);
    d.Q_ComprovanteQuebra.open();
    // The receipts object is reused between runs, so the mark is cleared here for the first detail
    // band of this run to be labelled as the first copy.
    d.detalheImpresso = false;
    plat::db::Query p;
    p.sql.assign({QStringLiteral("SELECT NVL(PV.IMPRIME_RECIBO_PGTO_ENTREGA, 0) FROM KALVO_VEN.PARAMETROS PV"),
                  QStringLiteral(" WHERE PV.CODIGO_EMPRESA = :codigo_empresa")});
    p.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    p.open();
    // A company without a parameter row counts as not printing the payment receipt. The value must
    // be set before the report starts, since the summary uses it to decide on the footer when
    // there is no traceability.
    d.imprimeRecibo = !p.isEmpty() && p.field(0).asInteger() == 1;
    relatorio::imprimir(d.ppComprovante, Visualiza);
}

void TF_eDocBase::imprimirRelacaoCanhotos(bool Visualiza)
{
    // Key 13 may still hold the order numbers of the receipts printed just before. They are
    // cleared first because the stub query compares this key with invoice ids.
    U_KALVO::LimpaClausulaIn(13);
    plat::db::DataSet& sel = *Q_NFeSelecionada;
    for (sel.first(); !sel.eof(); sel.next())
        U_KALVO::InsereClausulaIn(13, Variant(sel.field(QStringLiteral("ID_NOTA_FISCAL")).asFloat()));
    plat::db::Query& q = consultaCanhotos();
    q.close();
    q.open();
    // An invoice without an outgoing invoice has no stub, so the list can be empty even with
    // invoices selected. In that case no report is opened.
    if (!q.isEmpty()) relatorio::imprimir(relatorioCanhotos(), Visualiza);
}

} // namespace C_eDoc
