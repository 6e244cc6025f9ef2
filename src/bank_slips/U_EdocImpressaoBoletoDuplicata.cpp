// The duplicata (trade bill) of the generation screen: its query over the invoices of IN-list key
// 8 and its report, one page per title with two identical copies.
#include "bank_slips/U_EdocImpressaoBoleto.h"

#include "bank_slips/ItensRelatorio.h"
#include "bank_slips/U_EdocImpressaoBoletoConsultas.h"
#include "bank_slips/internal/CamposBoleto.h"
#include "platform/db/Query.h"

namespace U_EdocImpressaoBoleto {

using plat::report::BandKind;
using plat::report::ItemKind;
using plat::report::Printable;

namespace {

using campos::u8;

// One selection of the union: the titles of the invoice itself (por nota) or of its order with
// no invoice in the relationship.
QStringList selecaoDuplicata(bool porNota)
{
    // An invoice-linked title is billed at its own amount, an order-linked one at the invoice
    // total. The same expression feeds both the figure and the amount in words, so the two cannot
    // disagree.
    const QString valor = porNota ? QStringLiteral("T.VALOR") : QStringLiteral("NS.VALOR_TOTAL");
    // Both selections share this one column list, which UNION ALL needs because it matches columns
    // by position. The relationship conditions exclude each other, one needing an invoice key and
    // the other a null one, so a relationship row cannot appear in both halves.
    return {
        QStringLiteral("SELECT EM.RAZAO_SOCIAL EMPRESA, EM.ENDERECO || ' ' || EM.NUMERO ENDERECO_EMPRESA, EM.BAIRRO BAIRRO_EMPRESA,"),
        QStringLiteral("       EM.CIDADE || '-' || EM.UF || '             ' || 'Fone ' || EM.TELEFONE CIDADE_FONE_EMPRESA,"),
        QStringLiteral("       'Insc. CNPJ: ' || EM.CGC || '             ' || 'Insc. Est.: ' || EM.INSCRICAO_ESTADUAL CNPJ_INSC_EMPRESA,"),
        QStringLiteral("       NS.NOTA_SAIDA NUMERO_FATURA, NS.VALOR_TOTAL VALOR_FATURA, T.NUMERO_TITULO NUMERO_DUPLICATA,"),
        QStringLiteral("       ") + valor + QStringLiteral(" VALOR_DUPLICATA, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.DESCONTO, T.DATA_DESCONTO,"),
        QStringLiteral("       C.RAZAO_SOCIAL SACADO, C.ENDERECO || ' ' || C.NUMERO ENDERECO, C.CIDADE, C.UF, C.CEP,"),
        QStringLiteral("       KALVO.FORMATA_CNPJ(C.CGC) CNPJ, C.INSCRICAO_ESTADUAL,"),
        QStringLiteral("       '**' || KALVO.EXTENSO(") + valor + QStringLiteral(") || '**' VALOR_EXTENSO,"),
        QStringLiteral("       NS.SEQUENCIAL_NOTA_SAIDA, EM.LOGOTIPO,"),
        u8("       'Reconheço (cemos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei à ' ||"),
        u8("       EM.RAZAO_SOCIAL || '., ou à sua ordem na praça e vencimento acima indicados.' MENSAGEM,"),
        QStringLiteral("       T.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER T, KALVO_FIN.ESPECIE_COBRANCA E, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R,"),
        QStringLiteral("       KALVO_MAT.NOTA_SAIDA NS, KALVO_FIN.CLIENTE C, KALVO_FIS.EMPRESA EM"),
        QStringLiteral(" WHERE E.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA"),
        QStringLiteral("   AND R.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"),
        porNota ? QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA")
                : QStringLiteral("   AND NS.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_NOTA_SAIDA IS NULL"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
        QStringLiteral("   AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)"),
        QStringLiteral("   AND NS.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 8)"),
    };
}

using bank_slips::relatorio::caixa;
using bank_slips::relatorio::campo;
namespace rel = bank_slips::relatorio;

// One copy of the bill from the top y of the band.
void adicionaVia(plat::report::Band& b, double y, const QString& via, int n)
{
    // The copy number ends each item name, so the two copies in one band do not clash: imgLogo1
    // and imgLogo2.
    const QString s = QString::number(n);
    Printable logo;
    logo.name = QStringLiteral("imgLogo") + s;
    logo.kind = ItemKind::Image;
    logo.rect = QRectF(0, y, 35, 20);
    logo.field = QStringLiteral("LOGOTIPO");
    logo.stretch = false;
    b.add(logo);
    // Items are tied to the query by column alias, here EMPRESA, so renaming an alias in
    // selecaoDuplicata means changing it here too.
    Printable empresa = campo(QStringLiteral("dbEmpresa") + s, 40, y, 150, 6, QStringLiteral("EMPRESA"), {}, 11);
    empresa.font.bold = true;
    empresa.font.italic = true;
    b.add(empresa);
    b.add(campo(QStringLiteral("dbEnderecoEmpresa") + s, 40, y + 6, 150, 4.5, QStringLiteral("ENDERECO_EMPRESA")));
    b.add(campo(QStringLiteral("dbCidadeFone") + s, 40, y + 10.5, 150, 4.5, QStringLiteral("CIDADE_FONE_EMPRESA")));
    b.add(campo(QStringLiteral("dbCnpjInsc") + s, 40, y + 15, 150, 4.5, QStringLiteral("CNPJ_INSC_EMPRESA")));
    b.add(rel::texto(QStringLiteral("lblEmissao") + s, 120, y + 21, 38, 4.5, u8("DATA DE EMISSÃO:"), 8, true));
    b.add(campo(QStringLiteral("dbEmissao") + s, 158, y + 21, 30, 4.5, QStringLiteral("DATA_EMISSAO")));

    // the grid: bill, trade bill, due date and the bank's box
    const double g = y + 27;
    // Positions in this block are offsets from g, 27 mm below the top of the copy. Each later
    // block starts from the one before it, so moving g shifts everything underneath.
    b.add(caixa(0, g, 197, 16));
    b.add(rel::texto(QStringLiteral("lblFatura") + s, 2, g + 0.5, 50, 4, QStringLiteral("F A T U R A"), 8, true));
    b.add(rel::texto(QStringLiteral("lblFaturaValor") + s, 2, g + 5, 24, 4, QStringLiteral("Valor R$")));
    b.add(rel::texto(QStringLiteral("lblFaturaNumero") + s, 28, g + 5, 24, 4, QStringLiteral("Número")));
    b.add(campo(QStringLiteral("dbValorFatura") + s, 2, g + 10, 24, 4.5, QStringLiteral("VALOR_FATURA"), QStringLiteral("#,##0.00")));
    b.add(campo(QStringLiteral("dbNumeroFatura") + s, 28, g + 10, 24, 4.5, QStringLiteral("NUMERO_FATURA")));
    b.add(rel::texto(QStringLiteral("lblDuplicata") + s, 56, g + 0.5, 50, 4, QStringLiteral("D U P L I C A T A"), 8, true));
    b.add(rel::texto(QStringLiteral("lblDuplicataValor") + s, 56, g + 5, 24, 4, QStringLiteral("Valor R$")));
    b.add(rel::texto(QStringLiteral("lblDuplicataOrdem") + s, 82, g + 5, 24, 4, u8("N° Ordem")));
    b.add(campo(QStringLiteral("dbValorDuplicata") + s, 56, g + 10, 24, 4.5, QStringLiteral("VALOR_DUPLICATA"), QStringLiteral("#,##0.00")));
    b.add(campo(QStringLiteral("dbNumeroDuplicata") + s, 82, g + 10, 24, 4.5, QStringLiteral("NUMERO_DUPLICATA")));
    b.add(rel::texto(QStringLiteral("lblVencimento") + s, 110, g + 0.5, 30, 4, QStringLiteral("VENCIMENTO"), 8, true));
    b.add(campo(QStringLiteral("dbVencimento") + s, 110, g + 10, 30, 4.5, QStringLiteral("DATA_VENCIMENTO")));
    // Starts at 145 and is 52 wide, so it ends at 197, on the right edge of the outer frame.
    b.add(caixa(145, g, 52, 16));
    Printable banco = rel::texto(QStringLiteral("lblInstituicao") + s, 147, g + 0.5, 48, 8, u8("Para uso da Instituição Financeira"), 7);
    // The caption needs wrapping to fit the 48 mm left inside the bank's box.
    banco.wordWrap = true;
    b.add(banco);

    // Two millimetres below the 16 mm grid, which puts it at y + 45.
    const double d = g + 18;
    b.add(rel::texto(QStringLiteral("lblDesconto") + s, 0, d, 22, 4.5, QStringLiteral("Desconto de ")));
    b.add(campo(QStringLiteral("dbDesconto") + s, 22, d, 25, 4.5, QStringLiteral("DESCONTO"), QStringLiteral("#,##0.00")));
    b.add(rel::texto(QStringLiteral("lblAte") + s, 48, d, 8, 4.5, QStringLiteral("até")));
    b.add(campo(QStringLiteral("dbDataDesconto") + s, 56, d, 30, 4.5, QStringLiteral("DATA_DESCONTO")));

    // the payer
    const double p = d + 6;
    // The 24 mm height just holds the lowest row of the table below, which starts at 20 and is 4
    // high.
    b.add(caixa(0, p, 197, 24));
    // x and y are measured from the box corner, wl is the caption width and wc the field width.
    // The field starts where the caption ends: "Estado:" at 100 with 14 puts UF at 114 to 126,
    // clear of "Cep:" at 130. CIDADE is listed twice because it also serves as the place of
    // payment.
    const struct { const char* legenda; const char* field; double x, y, wl, wc; } sacado[] = {
        {"Nome Sacado:", "SACADO", 2, 1, 24, 160},        {"Endereço:", "ENDERECO", 2, 6, 24, 160},
        {"Município:", "CIDADE", 2, 11, 24, 70},          {"Estado:", "UF", 100, 11, 14, 12},
        {"Cep:", "CEP", 130, 11, 10, 25},                 {"Praça Pagto.:", "CIDADE", 2, 16, 24, 70},
        {"Insc. CNPJ N°:", "CNPJ", 100, 16, 26, 40},      {"Inscr. Est. N°:", "INSCRICAO_ESTADUAL", 100, 20, 26, 40},
    };
    int i = 0;
    for (const auto& c : sacado) {
        // Row number and copy number together make the name unique: the first row gives 1_1 in the
        // first copy and 1_2 in the second.
        const QString k = QString::number(++i) + u'_' + s;
        // The captions contain accented letters and go through u8, while the field names are plain
        // ASCII and need only fromLatin1.
        b.add(rel::texto(QStringLiteral("lblSacado") + k, c.x, p + c.y, c.wl, 4, u8(c.legenda)));
        b.add(campo(QStringLiteral("dbSacado") + k, c.x + c.wl, p + c.y, c.wc, 4, QString::fromLatin1(c.field)));
    }

    const double e = p + 26;
    b.add(caixa(0, e, 197, 12));
    b.add(rel::texto(QStringLiteral("lblValorPor") + s, 2, e + 1, 20, 4, QStringLiteral("VALOR POR"), 8, true));
    b.add(rel::texto(QStringLiteral("lblExtenso") + s, 2, e + 6, 20, 4, QStringLiteral("EXTENSO"), 8, true));
    Printable extenso = campo(QStringLiteral("dbExtenso") + s, 24, e + 1, 171, 10, QStringLiteral("VALOR_EXTENSO"));
    // A long amount in words may run over one line, so it wraps within the 10 mm reserved inside
    // the 12 mm box.
    extenso.wordWrap = true;
    b.add(extenso);
    // Placed below the box, from e + 13 to e + 22, which leaves 4 mm before the signature area at
    // e + 26.
    Printable mensagem = campo(QStringLiteral("dbMensagem") + s, 0, e + 13, 197, 9, QStringLiteral("MENSAGEM"));
    mensagem.wordWrap = true;
    b.add(mensagem);

    const double a = e + 26;
    b.add(rel::texto(QStringLiteral("lblEm") + s, 0, a, 60, 4.5, QStringLiteral("Em ______/_______/_______")));
    b.add(rel::texto(QStringLiteral("lblAceite") + s, 8, a + 5, 40, 4, QStringLiteral("Data do Aceite")));
    b.add(rel::texto(QStringLiteral("lblLinhaSacado") + s, 80, a, 100, 4.5, QStringLiteral("____________________________________________")));
    b.add(rel::texto(QStringLiteral("lblAssinaturaSacado") + s, 100, a + 5, 60, 4, QStringLiteral("Assinatura do Sacado")));
    // The issuer's name comes from the same EMPRESA field as the heading and stands beside the
    // issuer's signature line.
    Printable emitente = campo(QStringLiteral("dbEmitente") + s, 0, a + 14, 80, 4.5, QStringLiteral("EMPRESA"));
    emitente.font.bold = true;
    b.add(emitente);
    b.add(rel::texto(QStringLiteral("lblLinhaEmitente") + s, 80, a + 14, 100, 4.5, QStringLiteral("____________________________________________")));
    b.add(rel::texto(QStringLiteral("lblAssinaturaEmitente") + s, 100, a + 19, 60, 4, QStringLiteral("Assinatura do emitente")));
    // The copy caption is the only printed content that differs between the two copies. It ends at
    // y + 131.5, the lowest point of a copy.
    b.add(rel::texto(QStringLiteral("lblVia") + s, 170, a + 24, 25, 4.5, via, 8, true));
}

} // namespace

// Hands out the member dataset itself; its SQL is the text assigned in montarDuplicata.
plat::db::DataSet* TF_eDocImpressaoBoleto::Q_Duplicata() { return qDuplicata_; }

// Prepares the query text and the report layout but does not open the dataset. qDuplicata_ must
// already exist, since it is used at once.
void TF_eDocImpressaoBoleto::montarDuplicata()
{
    qDuplicata_->setObjectName(QStringLiteral("Q_Duplicata"));
    // The pieces carry no separating blanks at the joints, such as between UNION ALL and the next
    // SELECT, so the lines have to stay separate entries. The outer SELECT allows one ORDER BY
    // over both halves, by payer, invoice and due date.
    QStringList sql{QStringLiteral("SELECT /*PRG #5106*/ * FROM (")};
    sql << selecaoDuplicata(true) << QStringLiteral("UNION ALL") << selecaoDuplicata(false)
        << QStringLiteral(") ORDER BY SACADO, NUMERO_FATURA, DATA_VENCIMENTO");
    qDuplicata_->sql.assign(sql);

    plat::report::Report& r = rpDuplicata_;
    r.name = QStringLiteral("ppRpDuplicata");
    r.title = QStringLiteral("Duplicata");
    // An A4 page in millimetres. The 6.35 margins on each side leave 197.3 by 284.3, which is why
    // the frames are 197 wide and the band is 284.3 high.
    r.paperWidth = 210;
    r.paperHeight = 297;
    r.margins = {6.35, 6.35, 6.35, 6.35};
    // The report reads its rows through this pipeline and keeps a pointer to it, so the pipeline
    // must outlive any use of the report.
    ppBDEPpDuplicata.setDataSet(qDuplicata_);
    r.data = &ppBDEPpDuplicata;
    // each title fills the page: the first copy at the top, the second 140.229 mm lower
    plat::report::Band& b = r.addBand(BandKind::Detail, 284.3, QStringLiteral("Detalhe"));
    // A copy needs 131.5 mm, so the first ends before the second starts at 140.229. The second
    // then ends at 271.729, inside the 284.3 mm band. A copy that grows past 140.229 mm would
    // overlap the next one.
    adicionaVia(b, 0, u8("1ª Via"), 1);
    adicionaVia(b, 140.229, u8("2ª Via"), 2);
}

} // namespace U_EdocImpressaoBoleto
