// The reports of the papers after invoicing and their queries (U_eDoc_Documentos.h).
#include "fiscal_documents/U_eDoc_Documentos.h"

#include "fiscal_documents/C_eDoc_RelatorioItens.h"

#include <algorithm>
#include <iterator>

#include "frame/U_KALVO.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

namespace U_eDoc {

namespace rep = plat::report;
using namespace C_eDoc::relatorio;
using plat::u;

namespace {

const QString kChave = QStringLiteral("(SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = %1)");
QString chave(int n) { return kChave.arg(n); }

void preparar(plat::db::Query& q, const char* nome, const QStringList& sql)
{
    q.setObjectName(QString::fromLatin1(nome));
    q.sql.assign(sql);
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
    preparar(d.Q_VerificaMarchant, "Q_VerificaMarchant", {
        QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO P, KALVO_FIN.REPRESENTANTE R"),
        QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND R.CODIGO_REPRESENTANTE = P.CODIGO_REPRESENTANTE AND R.TIPO_COMISSAO = 3")});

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

void liberar(TF_eDoc::TDocumentos* d) { delete d; }

} // namespace

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos()
{
    std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> d(new TF_eDoc::TDocumentos, &liberar);
    prepararConsultas(*d);
    montarVoucher(*d);
    montarRelatorio(*d);
    montarValePallet(*d);
    return d;
}

} // namespace U_eDoc
