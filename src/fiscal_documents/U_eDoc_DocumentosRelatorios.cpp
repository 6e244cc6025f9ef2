// The reports of the papers after invoicing and their queries (U_eDoc_Documentos.h).
#include "fiscal_documents/U_eDoc_Documentos.h"

#include <algorithm>
#include <iterator>

#include "frame/U_KALVO.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

namespace U_eDoc {

namespace rep = plat::report;
using plat::u;

namespace {

const QString kChave = QStringLiteral("(SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = %1)");
QString chave(int n) { return kChave.arg(n); }

void preparar(plat::db::Query& q, const char* nome, const QStringList& sql)
{
    q.setObjectName(QString::fromLatin1(nome));
    q.sql.assign(sql);
}

rep::Printable item(const QString& nome, double x, double y, double w, const QString& campoOuTexto, bool dado,
                    double tamanho = 8, bool negrito = false)
{
    rep::Printable p;
    p.name = nome;
    p.kind = dado ? rep::ItemKind::DataText : rep::ItemKind::Label;
    p.rect = QRectF(x, y, w, 5);
    (dado ? p.field : p.text) = campoOuTexto;
    p.font.pointSize = tamanho;
    p.font.bold = negrito;
    return p;
}

rep::Printable rotulo(double x, double y, double w, const char* texto, double tamanho = 8, bool negrito = false)
{
    return item(QString(), x, y, w, u(texto), false, tamanho, negrito);
}

rep::Printable dado(double x, double y, double w, const char* nomeCampo, double tamanho = 8)
{
    return item(QString(), x, y, w, QString::fromLatin1(nomeCampo), true, tamanho);
}

rep::Printable logo(const char* nome)
{
    rep::Printable p;
    p.name = QString::fromLatin1(nome);
    p.kind = rep::ItemKind::Image;
    p.rect = QRectF(0, 0, 25, 14);
    p.stretch = false;
    return p;
}

// The current company's logo, loaded the first time the image prints; a failure is ignored.
std::function<void(rep::Report&)> carregarLogo(const char* imagem, int& tag)
{
    const QString nome = QString::fromLatin1(imagem);
    return [nome, &tag](rep::Report& r) {
        rep::Printable* p = r.find(nome);
        if (!p || !p->visible || tag != 0) return;
        tag = 1;
        try {
            if (auto img = U_KALVO::LogotipoEmpresa()) p->image = *img;
        } catch (const std::exception&) {
        }
    };
}

void reabrir(plat::db::Query& q, std::initializer_list<std::pair<const char*, double>> params)
{
    q.close();
    for (const auto& [nome, valor] : params) q.param(QString::fromLatin1(nome)).setAsFloat(valor);
    q.open();
}

QString texto(plat::db::Query& q, const char* nome)
{
    return q.active() && !q.isEmpty() ? q.field(QString::fromLatin1(nome)).asString() : QString();
}
double valor(plat::db::Query& q, const char* nome)
{
    return q.active() && !q.isEmpty() ? q.field(QString::fromLatin1(nome)).asFloat() : 0.0;
}

// ---- queries ----

void prepararConsultas(TF_eDoc::TDocumentos& d)
{
    preparar(d.QVoucher, "QVoucher", {
        QStringLiteral("SELECT NE.NOTA_ENTRADA, NE.SERIE SERIE_ENTRADA, NS.NOTA_SAIDA, NFS.SERIE SERIE_SAIDA, NE.VALOR_TOTAL VALOR"),
        QStringLiteral("  FROM KALVO_VEN.BOLETIM_OCORRENCIA_DEV BO, KALVO_MAT.NOTA_ENTRADA NE, KALVO_MAT.NOTA_SAIDA NS,"),
        QStringLiteral("       KALVO_NFE.NOTA_FISCAL NFS"),
        QStringLiteral(" WHERE NE.SEQUENCIAL_NOTA_ENTRADA = BO.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND NE.ID_NOTA_FISCAL = :ID_NOTAFISCAL"),
        QStringLiteral("   AND BO.OPCAO_DEVOLUCAO = 'C' AND NVL(NE.VOUCHER_UTILIZADO, 0) = 0"),
        QStringLiteral("   AND NS.SEQUENCIAL_PEDIDO (+) = BO.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND NFS.ID_NOTA_FISCAL (+) = NS.ID_NOTA_FISCAL"),
        QStringLiteral(" ORDER BY NE.NOTA_ENTRADA")});
    preparar(d.Q_Relatorio, "Q_Relatorio", {
        QStringLiteral("SELECT NS.CODIGO_CLIENTE, C.RAZAO_SOCIAL CLIENTE, NS.NOTA_SAIDA, NF.SERIE,"),
        QStringLiteral("       TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO, NF.DATA_EMISSAO DATA_ORDEM"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_FIN.CLIENTE C, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE NS.CODIGO_CLIENTE IN (SELECT N2.CODIGO_CLIENTE FROM KALVO_MAT.NOTA_SAIDA N2"),
        QStringLiteral("                              WHERE N2.SEQUENCIAL_ROMANEIO IN ") + chave(14) + QStringLiteral(")"),
        QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND NVL(NF.SITUACAO, ' ') <> 'C'"),
        QStringLiteral("   AND NVL(NS.SITUACAO, ' ') <> 'C'"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.NOTA_SAIDA_CANHOTO NC"),
        QStringLiteral("                    WHERE NC.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA AND NC.NUMERO_CANHOTO IS NOT NULL)"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA = NS.CODIGO_EMPRESA AND PV.IMPRIME_CANHOTO_PENDENTE_FAT = 1"),
        QStringLiteral("   AND NF.DATA_EMISSAO <= TRUNC(SYSDATE) - NVL(PV.CANHOTO_PENDENTE_DIAS, 0)"),
        QStringLiteral(" ORDER BY C.RAZAO_SOCIAL, NF.DATA_EMISSAO, NS.NOTA_SAIDA")});
    // Four copies of the pallet voucher of a note whose order has a pallet control row.
    preparar(d.Q_ValePallet, "Q_ValePallet", {
        QStringLiteral("SELECT V.ORDEM, V.VIA, C.RAZAO_SOCIAL CLIENTE, EM.RAZAO_SOCIAL EMPRESA,"),
        QStringLiteral("       SUBSTR(EM.RAZAO_SOCIAL, 1, INSTR(EM.RAZAO_SOCIAL || ' ', ' ') - 1) FORNECEDOR,"),
        QStringLiteral("       TR.RAZAO_SOCIAL TRANSPORTADORA, NS.SEQUENCIAL_ROMANEIO, TO_CHAR(CP.DATA_EMBARQUE, 'DD/MM/YYYY') DATA_EMBARQUE,"),
        QStringLiteral("       NF.NOTA_FISCAL, CP.QUANTIDADE_PALLET, '123' CODIGO_BARRAS"),
        QStringLiteral("  FROM (SELECT 1 ORDEM, '1º Via: Cliente' VIA FROM DUAL UNION ALL SELECT 2, '2º Via: Cliente' FROM DUAL"),
        QStringLiteral("        UNION ALL SELECT 3, '1º Via: Transportadora' FROM DUAL UNION ALL SELECT 4, '2º Via: Transportadora' FROM DUAL) V,"),
        QStringLiteral("       KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.CONTROLE_PALLET CP, KALVO_FIN.CLIENTE C,"),
        QStringLiteral("       KALVO_FIS.EMPRESA EM, KALVO_VEN.TRANSPORTADORA TR"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :P_ID_NOTA_FISCAL AND NVL(NF.SITUACAO, ' ') <> 'C'"),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral("   AND CP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND NVL(CP.QUANTIDADE_PALLET, 0) > 0"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = NF.CODIGO_EMPRESA"),
        QStringLiteral("   AND TR.SEQUENCIAL_TRANSPORTADORA (+) = NS.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral(" ORDER BY V.ORDEM")});
    preparar(d.Q_Canhotos, "Q_Canhotos", {
        QStringLiteral("SELECT NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL, NF.SERIE, NF.NOME_DEST, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO,"),
        QStringLiteral("       NF.VALOR_TOTAL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + chave(13),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral(" ORDER BY NF.NOTA_FISCAL")});
    preparar(d.Q_VerificaMarchant, "Q_VerificaMarchant", {
        QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO P, KALVO_FIN.REPRESENTANTE R"),
        QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE AND R.TIPO_COMISSAO = 3")});

    // The receipt: the pieces of each note (its item lines numbered from 1 in item order).
    const QString linha = QStringLiteral("(SELECT COUNT(*) FROM KALVO_NFE.ITEM_NOTA I2 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL"
                                         " AND I2.NUMERO_ITEM <= I.NUMERO_ITEM)");
    preparar(d.Q_ComprovanteQuebra, "Q_ComprovanteQuebra", {
        QStringLiteral("SELECT P.ID_NOTA_FISCAL, P.QUEBRA, P.ID_NOTA_FISCAL * 10000 + P.QUEBRA CHAVE_QUEBRA,"),
        QStringLiteral("       (SELECT CEIL(COUNT(*) / :linhas) FROM KALVO_NFE.ITEM_NOTA I3 WHERE I3.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL)"),
        QStringLiteral("         QUEBRA_FINAL,"),
        QStringLiteral("       P.QUEBRA * :linhas - (:linhas - 1) INICIO_SELECAO, P.QUEBRA * :linhas FIM_SELECAO,"),
        QStringLiteral("       NF.NOTA_FISCAL, NF.SERIE, NF.NOME_DEST, TO_CHAR(NF.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO"),
        QStringLiteral("  FROM (SELECT DISTINCT I.ID_NOTA_FISCAL, CEIL(") + linha + QStringLiteral(" / :linhas) QUEBRA"),
        QStringLiteral("          FROM KALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL IN ") + chave(1) + QStringLiteral(") P,"),
        QStringLiteral("       KALVO_NFE.NOTA_FISCAL NF"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = P.ID_NOTA_FISCAL"),
        QStringLiteral(" ORDER BY P.ID_NOTA_FISCAL, P.QUEBRA")});
    preparar(d.Q_Comprovante, "Q_Comprovante", {
        QStringLiteral("SELECT L.* FROM (SELECT ") + linha + QStringLiteral(" LINHA, I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_MEDIDA,"),
        QStringLiteral("       I.QUANTIDADE, I.VALOR_UNITARIO,"),
        QStringLiteral("       ROUND(NVL(I.QUANTIDADE, 0) * NVL(I.VALOR_UNITARIO, 0) + NVL(I.VALOR_ICMS_ST, 0), 2) VALOR,"),
        QStringLiteral("       NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("  FROM KALVO_NFE.ITEM_NOTA I, KALVO_MAT.NOTA_SAIDA NS"),
        QStringLiteral(" WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal AND NS.ID_NOTA_FISCAL (+) = I.ID_NOTA_FISCAL) L"),
        QStringLiteral(" WHERE L.LINHA BETWEEN :inicio AND :fim"),
        QStringLiteral(" ORDER BY L.LINHA")});
    preparar(d.Q_ComprovanteTotal, "Q_ComprovanteTotal", {
        QStringLiteral("SELECT (SELECT COUNT(*) FROM KALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL) QUANTIDADE_ITENS,"),
        QStringLiteral("       V.QUANTIDADE_VOLUMES, V.PESO_BRUTO, V.VALOR_TOTAL, V.NOME_DEST, V.CNPJ_CPF_DEST"),
        QStringLiteral("  FROM KALVO_NFE.VW_NFE2 V WHERE V.ID_NOTA_FISCAL = :id_nota_fiscal")});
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

    // The duplicata candidates a configured print routine reads (no note filter: the routine
    // adds its own).
    d.Q_Impressao_Duplicata = QStringLiteral(
        "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO, TR.VALOR,"
        " NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO, C.BAIRRO, C.CIDADE,"
        " C.UF, C.CEP"
        " FROM KALVO_FIN.TITULO_RECEBER TR, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_MAT.NOTA_SAIDA NS,"
        " KALVO_FIN.CLIENTE C, KALVO_FIN.ESPECIE_COBRANCA EC"
        " WHERE RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER AND NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"
        " AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND EC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA AND EC.TIPO = 'CA'");
    d.Q_Impressao_Duplicata_MetodoC = QStringLiteral(
        "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO, TR.VALOR,"
        " NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO, C.BAIRRO, C.CIDADE,"
        " C.UF, C.CEP"
        " FROM KALVO_FIN.TITULO_RECEBER TR, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_MAT.NOTA_SAIDA NS,"
        " KALVO_FIN.CLIENTE C"
        " WHERE RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER AND NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"
        " AND C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE");
    d.Q_Duplicata_Marchant = QStringLiteral(
        "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, TO_CHAR(NS.NOTA_SAIDA) || '-1' NUMERO_TITULO, NF.DATA_EMISSAO,"
        " NF.DATA_EMISSAO DATA_VENCIMENTO, V.VALOR_TOTAL VALOR, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO,"
        " C.BAIRRO, C.CIDADE, C.UF, C.CEP"
        " FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_NFE.VW_NFE2 V, KALVO_FIN.CLIENTE C"
        " WHERE NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"
        " AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE");
    d.Q_DuplicataSemTitulo = QStringLiteral(
        "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, TO_CHAR(NS.NOTA_SAIDA) NUMERO_TITULO, NF.DATA_EMISSAO,"
        " NF.DATA_EMISSAO + NVL((SELECT MAX(CP.DIAS) FROM KALVO_VEN.CONDICAO_PAGAMENTO CP"
        " WHERE CP.CODIGO_CONDICAO_PAGAMENTO = NS.CODIGO_CONDICAO_PAGAMENTO), 0) DATA_VENCIMENTO,"
        " V.VALOR_TOTAL VALOR, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO, C.BAIRRO, C.CIDADE, C.UF, C.CEP"
        " FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_NFE.VW_NFE2 V, KALVO_FIN.CLIENTE C"
        " WHERE NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"
        " AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE"
        " AND NOT EXISTS (SELECT 1 FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT"
        " WHERE RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA)");

    d.ppDBVoucher.setDataSet(&d.QVoucher);
    d.ppDBRelatorio.setDataSet(&d.Q_Relatorio);
    d.ppDBValePallet.setDataSet(&d.Q_ValePallet);
    d.ppDBCanhotos.setDataSet(&d.Q_Canhotos);
    d.ppDBQuebra.setDataSet(&d.Q_ComprovanteQuebra);
    d.ppDBComprovante.setDataSet(&d.Q_Comprovante);
    d.ppDBTitulos.setDataSet(&d.Q_ComprovanteTitulos);
}

// ---- reports ----

void montarVoucher(TF_eDoc::TDocumentos& d)
{
    rep::Report& r = d.ppVoucher;
    r.name = QStringLiteral("ppVoucher");
    r.title = QStringLiteral("VOUCHER");
    r.data = &d.ppDBVoucher;
    r.beforePrint = carregarLogo("ppImage7", d.tagVoucher);
    rep::Band& t = r.addBand(rep::BandKind::Title, 18, QStringLiteral("ppTitleBandVoucher"));
    t.add(logo("ppImage7"));
    t.add(rotulo(80, 4, 60, "VOUCHER", 14, true));
    rep::Band& det = r.addBand(rep::BandKind::Detail, 12, QStringLiteral("ppDetailBandVoucher"));
    det.add(rotulo(0, 0, 35, "Nota de Entrada:"));
    det.add(dado(36, 0, 25, "NOTA_ENTRADA"));
    det.add(rotulo(62, 0, 12, "Série:"));
    det.add(dado(75, 0, 12, "SERIE_ENTRADA"));
    det.add(rotulo(0, 6, 35, "Nota de Saída:"));
    det.add(dado(36, 6, 25, "NOTA_SAIDA"));
    det.add(rotulo(62, 6, 12, "Série:"));
    det.add(dado(75, 6, 12, "SERIE_SAIDA"));
    det.add(rotulo(100, 0, 15, "Valor:"));
    rep::Printable v = dado(116, 0, 30, "VALOR");
    v.format = QStringLiteral("#,0.00");
    det.add(v);
}

void montarRelatorio(TF_eDoc::TDocumentos& d)
{
    rep::Report& r = d.ppRelatorio;
    r.name = QStringLiteral("ppRelatorio");
    r.title = u("Relação de Canhotos");
    r.data = &d.ppDBRelatorio;
    r.beforePrint = carregarLogo("ppImage3", d.tagRelatorio);
    rep::Band& t = r.addBand(rep::BandKind::Title, 18, QStringLiteral("ppTitleBandRelatorio"));
    t.add(logo("ppImage3"));
    t.add(rotulo(60, 2, 100, "Relação de Canhotos", 14, true));
    t.add(rotulo(60, 9, 120, "Notas de saída sem o canhoto devolvido", 8));
    rep::Band& g = r.addBand(rep::BandKind::GroupHeader, 6, QStringLiteral("ppGroupHeaderCliente"));
    g.groupField = QStringLiteral("CODIGO_CLIENTE");
    g.add(dado(0, 0, 20, "CODIGO_CLIENTE", 8));
    g.add(dado(22, 0, 150, "CLIENTE", 8));
    rep::Band& det = r.addBand(rep::BandKind::Detail, 5, QStringLiteral("ppDetailBandRelatorio"));
    det.add(dado(10, 0, 25, "NOTA_SAIDA"));
    det.add(dado(36, 0, 12, "SERIE"));
    det.add(dado(50, 0, 25, "DATA_EMISSAO"));
}

void montarValePallet(TF_eDoc::TDocumentos& d)
{
    rep::Report& r = d.ValePallet;
    r.name = QStringLiteral("ValePallet");
    r.title = QStringLiteral("Vale Palete PBR");
    r.data = &d.ppDBValePallet;
    r.beforePrint = carregarLogo("ppImage9", d.tagValePallet);
    rep::Band& det = r.addBand(rep::BandKind::Detail, 68, QStringLiteral("ppDetailBandValePallet"));
    det.add(logo("ppImage9"));
    det.add(rotulo(40, 0, 80, "Vale Palete PBR", 14, true));
    det.add(dado(130, 0, 60, "VIA", 9));
    det.add(rotulo(0, 16, 25, "Cliente:"));
    det.add(dado(26, 16, 160, "CLIENTE"));
    det.add(rotulo(0, 22, 25, "Empresa:"));
    det.add(dado(26, 22, 160, "EMPRESA"));
    det.add(rotulo(0, 28, 25, "Transportadora:"));
    det.add(dado(26, 28, 160, "TRANSPORTADORA"));
    det.add(rotulo(0, 34, 25, "Romaneio:"));
    det.add(dado(26, 34, 30, "SEQUENCIAL_ROMANEIO"));
    det.add(rotulo(60, 34, 25, "Embarque:"));
    det.add(dado(86, 34, 30, "DATA_EMBARQUE"));
    det.add(rotulo(120, 34, 20, "Nota:"));
    det.add(dado(141, 34, 30, "NOTA_FISCAL"));
    det.add(rotulo(0, 40, 25, "Paletes:"));
    det.add(dado(26, 40, 20, "QUANTIDADE_PALLET"));
    rep::Printable declaracao = item(QStringLiteral("lblDeclaracao"), 0, 46, 190, QString(), false, 7);
    declaracao.rect.setHeight(9);
    declaracao.wordWrap = true;
    declaracao.beforePrint = [](rep::Printable& p, const rep::PrintContext& c) {
        const QString fornecedor = c.data ? c.data->value(QStringLiteral("FORNECEDOR")).toString() : QString();
        p.text = u("Declaramos ter recebido de ") + fornecedor
                 + u(" os paletes PBR acima, em bom estado de conservação.");
    };
    det.add(declaracao);
    rep::Printable dever = rotulo(0, 55, 190,
                                  "A transportadora se obriga a devolver este vale assinado pelo cliente em até 35 dias da "
                                  "data do embarque, ou a pagar os paletes como novos.",
                                  7);
    dever.rect.setHeight(9);
    dever.wordWrap = true;
    det.add(dever);
    det.add(dado(150, 62, 40, "CODIGO_BARRAS", 7));
}

void montarCanhotos(TF_eDoc::TDocumentos& d)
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
    rep::Printable valorTotal = dado(160, 0, 30, "VALOR_TOTAL");
    valorTotal.format = QStringLiteral("#,0.00");
    valorTotal.alignment = Qt::AlignRight | Qt::AlignVCenter;
    det.add(valorTotal);
    det.add(rotulo(0, 12, 50, "DATA DE RECEBIMENTO", 6));
    det.add(rotulo(55, 12, 130, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 6));
}

// The traceability summary (ppSummaryBand5 and the bands that continue it): its rows under the
// logo and the column titles, a page's worth per band. The page footer's receipt lines follow the
// summary: after an empty one the last page shows them when the company prints the payment
// receipt; the traceability pages never show them.
constexpr int kLinhasRastreabilidadePorPagina = 45;
constexpr int kPaginasRastreabilidade = 20;

void montarRastreabilidade(TF_eDoc::TDocumentos& d, rep::Band& b, int parte)
{
    const std::pair<const char*, double> campos[] = {{"CLIENTE", 0},   {"ESPECIE", 50}, {"SEQUENCIA_ABATE", 72}, {"DATA_ABATE", 90},
                                                     {"PRODUTO", 110}, {"PESO", 145},   {"VALOR_UNITARIO", 160}, {"VALOR", 175}};
    if (parte == 0) {
        plat::db::Query& q = d.Q_ComprovanteRastreabilidade;
        q.close();
        q.open();
        d.rastreabilidade.clear();
        for (q.first(); !q.eof(); q.next()) {
            QStringList linha;
            for (const auto& [c, x] : campos) {
                const plat::db::Field& f = q.field(QString::fromLatin1(c));
                linha << (x >= 145 ? plat::formatFloat(QStringLiteral("#,##0.00"), f.asFloat()) : f.asString());
            }
            d.rastreabilidade.push_back(linha);
        }
        if (d.rastreabilidade.empty()) d.rodapeVisivel = d.imprimeRecibo;
    }
    const int inicio = parte * kLinhasRastreabilidadePorPagina;
    const int fim = std::min(int(d.rastreabilidade.size()), inicio + kLinhasRastreabilidadePorPagina);
    if (inicio >= fim) {
        b.visible = false;
        return;
    }
    // ppGroupHeaderBand7BeforePrint: the logo, the first time it prints.
    rep::Printable imagem = logo("ppImage1SbrCompRast");
    if (d.tagRastreabilidade == 0) {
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
    for (int l = inicio; l < fim; ++l, y += 4.5)
        for (size_t c = 0; c < std::size(campos); ++c) {
            const double x = campos[c].second;
            const bool numerico = x >= 145;
            rep::Printable p = item(QString(), x, y, numerico ? 15 : (x == 0 ? 48 : x == 110 ? 34 : 20),
                                    d.rastreabilidade[size_t(l)][qsizetype(c)], false, 7);
            if (numerico) p.alignment = Qt::AlignRight | Qt::AlignVCenter;
            b.add(p);
        }
    b.height = y + 2;
}

// The delivery receipt: one page per piece of a note's item lines; the totals on its last piece.
void montarComprovante(TF_eDoc::TDocumentos& d)
{
    rep::Report& r = d.ppComprovante;
    r.name = QStringLiteral("ppComprovante");
    r.title = u("Comprovante de Entrega");
    r.data = &d.ppDBQuebra;

    // One group per piece: its foot closes the piece's page.
    rep::Band& grupo = r.addBand(rep::BandKind::GroupHeader, 0.1, QStringLiteral("ppGroupHeaderBand4"));
    grupo.groupField = QStringLiteral("CHAVE_QUEBRA");
    rep::Band& det = r.addBand(rep::BandKind::Detail, 24, QStringLiteral("ppDetailBand8"));
    det.add(rotulo(0, 0, 100, "Comprovante de Entrega", 13, true));
    det.add(item(QStringLiteral("lblVia"), 110, 0, 25, QString(), false, 9, true));
    det.add(item(QStringLiteral("lblPagina"), 150, 0, 40, QString(), false, 9));
    det.add(rotulo(0, 8, 12, "Nota:"));
    det.add(dado(13, 8, 25, "NOTA_FISCAL"));
    det.add(rotulo(40, 8, 12, "Série:"));
    det.add(dado(53, 8, 10, "SERIE"));
    det.add(rotulo(65, 8, 15, "Emissão:"));
    det.add(dado(81, 8, 25, "DATA_EMISSAO"));
    det.add(dado(0, 14, 190, "NOME_DEST"));
    det.add(rotulo(0, 19, 15, "Item", 7, true));
    det.add(rotulo(15, 19, 25, "Produto", 7, true));
    det.add(rotulo(40, 19, 80, "Descrição", 7, true));
    det.add(rotulo(120, 19, 10, "Un.", 7, true));
    det.add(rotulo(130, 19, 20, "Quantidade", 7, true));
    det.add(rotulo(150, 19, 20, "Unitário", 7, true));
    det.add(rotulo(170, 19, 20, "Valor", 7, true));
    det.beforePrint = [&d](rep::Band& b, const rep::PrintContext& c) {
        if (!c.data) return;
        const double nota = c.data->value(QStringLiteral("ID_NOTA_FISCAL")).toDouble();
        const int quebra = c.data->value(QStringLiteral("QUEBRA")).toInt();
        const int final = c.data->value(QStringLiteral("QUEBRA_FINAL")).toInt();
        reabrir(d.Q_Comprovante, {{"id_nota_fiscal", nota},
                                  {"inicio", c.data->value(QStringLiteral("INICIO_SELECAO")).toDouble()},
                                  {"fim", c.data->value(QStringLiteral("FIM_SELECAO")).toDouble()}});
        if (!d.Q_Comprovante.isEmpty()) {
            d.Q_Comprovante.first();
            const plat::db::Field& pedido = d.Q_Comprovante.field(QStringLiteral("SEQUENCIAL_PEDIDO"));
            if (!pedido.isNull()) U_KALVO::InsereClausulaIn(13, plat::Variant(pedido.asFloat()));
        }
        reabrir(d.Q_ComprovanteTitulos, {{"ID_NOTA_FISCAL", nota}});
        d.ultimaPeca = quebra == final;
        d.rodapeVisivel = true;
        b.find(QStringLiteral("lblVia"))->text = d.detalheImpresso ? QStringLiteral("2a. Via") : QStringLiteral("1a. Via");
        d.detalheImpresso = true;
        b.find(QStringLiteral("lblPagina"))->text = QStringLiteral("%1 of %2").arg(quebra).arg(final);
        reabrir(d.Q_ComprovanteTotal, {{"id_nota_fiscal", nota}});
    };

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
    titulos.data = &d.ppDBTitulos;
    titulos.add(rotulo(0, 0, 15, "Título:", 7));
    titulos.add(dado(15, 0, 30, "NUMERO_TITULO", 7));
    titulos.add(rotulo(50, 0, 20, "Vencimento:", 7));
    titulos.add(dado(70, 0, 25, "DATA_VENCIMENTO", 7));
    rep::Printable vt = dado(100, 0, 25, "VALOR", 7);
    vt.format = QStringLiteral("#,0.00");
    titulos.add(vt);

    // The piece's foot: a row of dots on every piece but the last, the totals on the last.
    rep::Band& rodape = r.addBand(rep::BandKind::GroupFooter, 22, QStringLiteral("ppGroupFooterBand4"));
    rodape.groupField = QStringLiteral("CHAVE_QUEBRA");
    rodape.newPageAfter = true;
    rodape.add(item(QStringLiteral("lblPontilhado"), 0, 0, 190, QString(190 / 2, u'.'), false, 7));
    rodape.add(item(QStringLiteral("lblQtdeItens"), 0, 0, 50, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("lblVolumes"), 55, 0, 40, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("lblPeso"), 100, 0, 40, QString(), false, 8, true));
    rodape.add(item(QStringLiteral("lblTotalValor"), 145, 0, 45, QString(), false, 8, true));
    rep::Printable frase = item(QStringLiteral("lblTextoTotal"), 0, 7, 190, QString(), false, 8);
    frase.rect.setHeight(9);
    frase.wordWrap = true;
    rodape.add(frase);
    rodape.beforePrint = [&d](rep::Band& b, const rep::PrintContext&) {
        const bool ultima = d.ultimaPeca;
        b.find(QStringLiteral("lblPontilhado"))->visible = !ultima;
        for (const char* nome : {"lblQtdeItens", "lblVolumes", "lblPeso", "lblTotalValor", "lblTextoTotal"})
            b.find(QString::fromLatin1(nome))->visible = ultima;
        if (!ultima) return;
        plat::db::Query& t = d.Q_ComprovanteTotal;
        const QString total = plat::formatFloat(QStringLiteral("#,##0.00"), valor(t, "VALOR_TOTAL"));
        b.find(QStringLiteral("lblQtdeItens"))->text = u("Itens: ") + texto(t, "QUANTIDADE_ITENS");
        b.find(QStringLiteral("lblVolumes"))->text = u("Volumes: ") + texto(t, "QUANTIDADE_VOLUMES");
        b.find(QStringLiteral("lblPeso"))->text = u("Peso: ") + plat::formatFloat(QStringLiteral("#,##0.000"), valor(t, "PESO_BRUTO"));
        b.find(QStringLiteral("lblTotalValor"))->text = u("Total: ") + total;
        b.find(QStringLiteral("lblTextoTotal"))->text = u("Recebemos de ") + texto(t, "NOME_DEST") + u(" (")
                                                        + texto(t, "CNPJ_CPF_DEST") + u(") a importância de ") + u("R$ ")
                                                        + total;
    };

    // The slaughter traceability of the receipt's orders, on pages of its own when it has rows.
    for (int parte = 0; parte < kPaginasRastreabilidade; ++parte) {
        rep::Band& resumo = r.addBand(rep::BandKind::Summary, 0,
                                      parte == 0 ? QStringLiteral("ppSummaryBand5") : QStringLiteral("ppSummaryBand5_%1").arg(parte));
        resumo.newPageAfter = true;
        resumo.beforePrint = [&d, parte](rep::Band& b, const rep::PrintContext&) { montarRastreabilidade(d, b, parte); };
    }

    rep::Band& pe = r.addBand(rep::BandKind::PageFooter, 12, QStringLiteral("ppFooterBand4"));
    pe.add(rotulo(0, 0, 60, "DATA DE RECEBIMENTO", 6));
    pe.add(rotulo(65, 0, 125, "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 6));
    pe.beforePrint = [&d](rep::Band& b, const rep::PrintContext&) { b.visible = d.rodapeVisivel; };
}

void liberar(TF_eDoc::TDocumentos* d) { delete d; }

} // namespace

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos()
{
    std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> d(new TF_eDoc::TDocumentos, &liberar);
    prepararConsultas(*d);
    montarVoucher(*d);
    montarRelatorio(*d);
    montarValePallet(*d);
    montarCanhotos(*d);
    montarComprovante(*d);
    return d;
}

} // namespace U_eDoc
