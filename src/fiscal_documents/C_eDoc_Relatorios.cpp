// The reports both e-document manager screens hold (C_eDoc_Relatorios.h): the papers after
// invoicing with the company logo loaded once per screen, the conference reports of the NF-e and
// NFS-e not yet authorized, and the NFS-e preview (the manager server's PDFs merged into one file
// and the conference report of the others).
#include "fiscal_documents/C_eDoc_Relatorios.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QUrl>
#include "fiscal_documents/C_eDoc_RelatorioItens.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

namespace rep = plat::report;
using namespace relatorio;
using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;

namespace {

using fiscal_documents::campos::chave;

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;

using fiscal_documents::campos::preparar;

// The current company's logo, loaded the first time the image prints; a failure is ignored.
std::function<void(rep::Report&)> carregarLogo(const char* imagem, int& tag)
{
    // The name is copied into a QString here because the returned function runs much later, at
    // print time.
    const QString nome = QString::fromLatin1(imagem);
    // tag is captured by reference, so it must live as long as the report. The callers pass a
    // field of the same structure that holds the report, which keeps both alive together.
    return [nome, &tag](rep::Report& r) {
        rep::Printable* p = r.find(nome);
        // A report without the image, or with the image hidden, leaves tag at 0, so a later print
        // tries again.
        if (!p || !p->visible || tag != 0) return;
        // Set before the load and not after it, so a load that fails is not repeated at each
        // print.
        tag = 1;
        try {
            // Without a logo the image stays empty and the report prints all the same.
            if (auto img = U_KALVO::LogotipoEmpresa()) p->image = *img;
        } catch (const std::exception&) {
        }
    };
}

// A detail query reopened for the invoice of the report's current row.
void reabrirDaNota(plat::db::Query& q, const rep::PrintContext& c)
{
    // Closing first forces a fresh read for the new invoice. The parameter name must match the one
    // in the item and instalment queries; without data the id is 0.
    q.close();
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(c.data ? c.data->value(QStringLiteral("ID_NOTA_FISCAL")).toDouble() : 0);
    q.open();
}

// ---- papers after invoicing ----

void prepararConsultasDocumentos(TF_eDocBase::TDocumentosNota& d)
{
    // The bind is ID_NOTAFISCAL, spelled unlike in the other queries, and it takes the id of the
    // entry note. A null VOUCHER_UTILIZADO counts as not used. The outer joins keep the voucher
    // when the order has no outbound note, leaving those columns blank.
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
    // Key 14 must hold the shipments before this is opened. They only select the customers: the
    // rows are all of those customers' uncancelled notes that have no stub number, from other
    // shipments too. The company must have IMPRIME_CANHOTO_PENDENTE_FAT at 1. With 10 waiting
    // days, a run on 15 May lists notes issued up to 5 May; null days count as 0.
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
    // The reports read through these pipelines and not from the queries directly. The functions
    // below store the pipelines' addresses, so the structure must stay in place while its reports
    // exist.
    d.ppDBVoucher.setDataSet(&d.QVoucher);
    d.ppDBRelatorio.setDataSet(&d.Q_Relatorio);
    d.ppDBValePallet.setDataSet(&d.Q_ValePallet);
}

// Lays the report out once; later prints only reopen the data. The field names given to dado must
// be the column aliases of QVoucher.
void montarVoucher(TF_eDocBase::TDocumentosNota& d)
{
    rep::Report& r = d.ppVoucher;
    r.name = QStringLiteral("ppVoucher");
    r.title = QStringLiteral("VOUCHER");
    r.data = &d.ppDBVoucher;
    // The name has to equal the one given to logo() below, otherwise the image is not found at
    // print time and stays empty.
    r.beforePrint = carregarLogo("ppImage7", d.tagVoucher);
    rep::Band& t = r.addBand(rep::BandKind::Title, 18, QStringLiteral("ppTitleBandVoucher"));
    t.add(logo("ppImage7"));
    t.add(rotulo(80, 4, 60, "VOUCHER", 14, true));
    // Two lines, at 0 and 6 mm, with items 5 mm high end at 11 mm, which fits the band's 12.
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
    // Built as a variable because the number format has to be set before the item is added to the
    // band.
    rep::Printable v = dado(116, 0, 30, "VALOR");
    v.format = QStringLiteral("#,0.00");
    det.add(v);
}

// Lists the notes under one heading per customer. The customer's code and name are printed in the
// group header, so the detail carries only the note's number, series and date.
void montarRelatorio(TF_eDocBase::TDocumentosNota& d)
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
    // A group ends when the code changes from one row to the next, so the query has to deliver a
    // customer's notes together; it sorts by customer name first.
    g.groupField = QStringLiteral("CODIGO_CLIENTE");
    g.add(dado(0, 0, 20, "CODIGO_CLIENTE", 8));
    g.add(dado(22, 0, 150, "CLIENTE", 8));
    rep::Band& det = r.addBand(rep::BandKind::Detail, 5, QStringLiteral("ppDetailBandRelatorio"));
    det.add(dado(10, 0, 25, "NOTA_SAIDA"));
    det.add(dado(36, 0, 12, "SERIE"));
    det.add(dado(50, 0, 25, "DATA_EMISSAO"));
}

// There is no title band: each row is a complete voucher. The query returns four rows for a pallet
// control row, one per copy, so the 68 mm band takes 272 mm for a full set.
void montarValePallet(TF_eDocBase::TDocumentosNota& d)
{
    rep::Report& r = d.ValePallet;
    r.name = QStringLiteral("ValePallet");
    r.title = QStringLiteral("Vale Palete PBR");
    r.data = &d.ppDBValePallet;
    r.beforePrint = carregarLogo("ppImage9", d.tagValePallet);
    rep::Band& det = r.addBand(rep::BandKind::Detail, 68, QStringLiteral("ppDetailBandValePallet"));
    // The logo sits in the detail band, so it is printed on each copy although it is loaded only
    // once.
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
    // Created without text because the sentence contains the supplier's name, which is known only
    // when the row prints.
    rep::Printable declaracao = item(QStringLiteral("lblDeclaracao"), 0, 46, 190, QString(), false, 7);
    // Raised from the standard 5 mm to 9 to give the wrapped text room; it ends at 46 + 9 = 55,
    // where the next paragraph begins.
    declaracao.rect.setHeight(9);
    declaracao.wordWrap = true;
    declaracao.beforePrint = [](rep::Printable& p, const rep::PrintContext& c) {
        // FORNECEDOR is the company name up to its first space, as cut by the query: for "ALFA
        // BETA LTDA" the space is at position 5, so four characters remain, "ALFA". The query adds
        // a space at the end, so a name of one word comes through whole.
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


// ---- conference reports ----


// Caption above, value below.
void caixa(rep::Band& b, double x, double y, double w, const char* rotulo, const char* nomeCampo)
{
    // The value starts 3 mm below the caption and is 4 mm high, so a box takes 7 mm. That is why
    // the rows of the invoice header follow each other at 23, 30, 37 and 44.
    b.add(texto(QString(), x, y, w, u(rotulo), false, 5.5));
    b.add(texto(QString(), x, y + 3, w, QString::fromLatin1(nomeCampo), true, 7));
}

// One conference report over its invoice pipeline; its logo, group-header and detail band names
// are the report's own (the group header reopens the instalments, the detail the items of the
// current invoice).
struct NomesConferencia {
    // Plain pointers: the literals passed by conferencia() are turned into QString while the
    // report is being built, so nothing keeps them afterwards.
    const char* relatorio;
    // Used twice, to name the image item and to find it when the logo is loaded, so the two cannot
    // drift apart.
    const char* imagem;
    const char* cabecalho;
    const char* detalhe;
};

// Builds the same layout for both kinds of document; only the pipeline, the logo flag and the
// names differ. The print handlers keep a reference to d, which also owns the report, so neither
// may outlive the other.
void montarConferencia(rep::Report& r, TF_eDocBase::TConferencia& d, U_Relatorio_Default::TDataSetPipeline& dados,
                       int& tag, const NomesConferencia& nomes)
{
    // Starts from an empty report, so that bands are not added on top of existing ones.
    r = rep::Report();
    r.name = QString::fromLatin1(nomes.relatorio);
    r.title = u("Documento para Conferência");
    r.margins = {8, 8, 8, 8};
    r.data = &dados;
    r.beforePrint = carregarLogo(nomes.imagem, tag);
    rep::Band& cab = r.addBand(rep::BandKind::GroupHeader, 86, QString::fromLatin1(nomes.cabecalho));
    // The query returns one row per invoice, ordered by id, so this header opens each invoice. The
    // footer must name the same field.
    cab.groupField = QStringLiteral("ID_NOTA_FISCAL");
    cab.newPageAfter = false;
    // Built by hand instead of with logo(), because this one is 16 mm high and not 14. The local
    // variable hides the function of that name for the rest of this function.
    rep::Printable logo;
    logo.name = QString::fromLatin1(nomes.imagem);
    logo.kind = rep::ItemKind::Image;
    logo.rect = QRectF(0, 0, 25, 16);
    logo.stretch = false;
    cab.add(logo);
    cab.add(texto(QStringLiteral("FANTASIA_EMIT"), 28, 0, 100, QStringLiteral("FANTASIA_EMIT"), true, 9, true));
    cab.add(texto(QString(), 28, 5, 100, QStringLiteral("ENDERECO_REMETENTE"), true));
    cab.add(texto(QString(), 28, 9, 70, QStringLiteral("MUNICIPIO_EMIT"), true));
    cab.add(texto(QString(), 100, 9, 40, QStringLiteral("FONE_EMITENTE"), true));
    // The three title labels have names because visualizarConferencia finds them by name and
    // rewrites their text; renaming them here means renaming them there.
    cab.add(texto(QStringLiteral("lblTitulo1"), 140, 0, 50, u("Documento"), false, 11, true));
    cab.add(texto(QStringLiteral("lblTitulo2"), 140, 5, 50, u("para"), false, 11, true));
    cab.add(texto(QStringLiteral("lblTitulo3"), 140, 10, 50, u("Conferência"), false, 11, true));
    cab.add(texto(QString(), 28, 13, 12, u("No."), false, 8, true));
    cab.add(texto(QStringLiteral("NUMERO_DOCUMENTO"), 40, 13, 30, QStringLiteral("NUMERO_DOCUMENTO"), true, 8, true));
    cab.add(texto(QString(), 72, 13, 12, u("Série:"), false, 8));
    cab.add(texto(QString(), 84, 13, 15, QStringLiteral("SERIE"), true, 8));
    cab.add(texto(QString(), 100, 13, 15, QStringLiteral("TIPO_NOTA"), true, 8));
    cab.add(texto(QString(), 112, 13, 28, u("Saída: 1 / Entrada: 2"), false, 6));
    cab.add(texto(QString(), 0, 19, 100, u("Destinatário/Remetente"), false, 7, true));
    caixa(cab, 0, 23, 95, "Nome / Razão Social", "NOME_DEST");
    caixa(cab, 97, 23, 45, "CNPJ / CPF", "CNPJ_CPF_DESTINATARIO");
    caixa(cab, 144, 23, 40, "Data da Emissão", "DATA_EMISSAO_NOTA");
    caixa(cab, 0, 30, 95, "Endereço", "ENDERECO_DESTINATARIO");
    caixa(cab, 97, 30, 45, "Bairro", "BAIRRO_DEST");
    caixa(cab, 144, 30, 40, "Data Saída/Entrada", "DATA_SAIDA_ENTRADA_NOTA");
    caixa(cab, 0, 37, 30, "CEP", "CEP_DEST");
    caixa(cab, 32, 37, 63, "Município", "MUNICIPIO_DEST");
    caixa(cab, 97, 37, 30, "Fone", "TELEFONE_DEST");
    caixa(cab, 129, 37, 13, "UF", "UF_DEST");
    caixa(cab, 144, 37, 20, "Hora Saída", "HORA_SAIDA");
    caixa(cab, 166, 37, 28, "Inscrição Estadual", "INSCRICAO_ESTADUAL_DEST");
    caixa(cab, 0, 44, 40, "IE Subst. Tributário", "IEST");
    cab.add(texto(QString(), 0, 51, 100, u("Cálculo do Imposto"), false, 7, true));
    caixa(cab, 0, 55, 30, "Base ICMS", "BASE_CALCULO_ICMS");
    caixa(cab, 32, 55, 30, "Valor ICMS", "VALOR_ICMS");
    caixa(cab, 64, 55, 30, "Base ICMS ST", "BASE_CALCULO_ICMS_ST");
    caixa(cab, 96, 55, 30, "Valor ICMS ST", "VALOR_ICMS_ST");
    caixa(cab, 128, 55, 30, "Total Produtos", "TOTAL_PRODUTOS");
    caixa(cab, 0, 62, 25, "Frete", "VALOR_FRETE");
    caixa(cab, 27, 62, 25, "Seguro", "VALOR_SEGURO");
    caixa(cab, 54, 62, 25, "Desconto", "VALOR_DESCONTO");
    caixa(cab, 81, 62, 25, "Outras Despesas", "DESPESAS_ACESSORIAS");
    caixa(cab, 108, 62, 25, "Valor IPI", "VALOR_IPI");
    caixa(cab, 135, 62, 30, "Total da Nota", "VALOR_TOTAL");
    cab.add(texto(QString(), 0, 69, 120, u("Transportador / Volumes Transportados"), false, 7, true));
    caixa(cab, 0, 73, 60, "Nome / Razão Social", "XNOME_TRANS");
    caixa(cab, 62, 73, 18, "Frete", "MODALIDADE_FRETE");
    caixa(cab, 82, 73, 20, "Placa", "PLACA");
    caixa(cab, 104, 73, 10, "UF", "UF_PLACA");
    caixa(cab, 116, 73, 35, "CNPJ / CPF", "CPF_CNPJ_TRANS");
    caixa(cab, 153, 73, 35, "Inscrição Estadual", "IE_TRANS");
    caixa(cab, 0, 80, 60, "Endereço", "XENDER_TRANS");
    caixa(cab, 62, 80, 40, "Município", "XMUN_TRANS");
    caixa(cab, 104, 80, 10, "UF", "UF_TRANS");
    caixa(cab, 116, 80, 15, "Quantidade", "QUANTIDADE_VOLUMES");
    caixa(cab, 133, 80, 20, "Espécie", "ESPECIE_VOLUMES");
    caixa(cab, 155, 80, 15, "Marca", "MARCA");
    caixa(cab, 172, 80, 12, "Peso Bruto", "PESO_BRUTO");
    caixa(cab, 186, 80, 12, "Peso Líquido", "PESO_LIQUIDO");

    // The instalments are reopened as the header prints, which is early enough for the sub-detail
    // band that lists them further down.
    cab.beforePrint = [&d](rep::Band&, const rep::PrintContext& c) { reabrirDaNota(d.Q_DanfeConferenciaFatura, c); };
    rep::Band& det = r.addBand(rep::BandKind::Detail, 5, QString::fromLatin1(nomes.detalhe));
    det.add(texto(QString(), 0, 0, 100, u("Fatura / Duplicata"), false, 7, true));
    // The same for the items: the detail band comes ahead of the items' sub-detail, so their query
    // already stands on the current invoice when the first line is printed.
    det.beforePrint = [&d](rep::Band&, const rep::PrintContext& c) { reabrirDaNota(d.Q_DanfeConferenciaItem, c); };
    rep::Band& fat = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubDetailFatura"));
    // The sub-detail bands run over their own pipelines, one line per instalment or item, while
    // the main pipeline stays on the invoice.
    fat.data = &d.ppFaturas;
    fat.add(texto(QString(), 0, 0, 40, QStringLiteral("NDUP"), true));
    fat.add(texto(QString(), 42, 0, 30, QStringLiteral("DATA_VENCIMENTO"), true));
    fat.add(texto(QString(), 74, 0, 30, QStringLiteral("VDUP"), true));
    rep::Band& itens = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubDetailItens"));
    itens.data = &d.ppItens;
    // Column names with their widths in millimetres. Each column starts where the one before it
    // ends: the code at 0, the description at 14, the NCM at 58. The widths add up to 180.
    const std::pair<const char*, double> colunas[] = {
        {"CODIGO_PRODUTO", 14}, {"DESCRICAO", 44}, {"NCM", 12}, {"CST_ICMS", 8}, {"CFOP", 8}, {"UNIDADE_MEDIDA", 8},
        {"QUANTIDADE", 12}, {"VALOR_UNITARIO", 14}, {"TOTAL_ITEM", 14}, {"BASE_CALCULO_ICMS", 12}, {"VALOR_ICMS", 10},
        {"VALOR_IPI", 10}, {"ALIQUOTA_ICMS", 7}, {"ALIQUOTA_IPI", 7}};
    double x = 0;
    for (const auto& [nomeCampo, largura] : colunas) {
        itens.add(texto(QString(), x, 0, largura, QString::fromLatin1(nomeCampo), true, 6));
        x += largura;
    }
    rep::Band& rodape = r.addBand(rep::BandKind::GroupFooter, 22, QStringLiteral("ppGroupFooterBand2"));
    rodape.groupField = QStringLiteral("ID_NOTA_FISCAL");
    // The page break is here and not after the header, so each invoice, with all its items, starts
    // on a new page.
    rodape.newPageAfter = true;
    rodape.add(texto(QString(), 0, 0, 100, u("Dados Adicionais"), false, 7, true));
    rep::Printable complementares = texto(QString(), 0, 4, 120, QStringLiteral("INFORMACOES_COMPLEMENTARES"), true, 6);
    // Sixteen millimetres from 4 end at 20, inside the band's 22. This text takes the width from 0
    // to 120 and the tax office's box begins at 125, so the two stand side by side.
    complementares.rect.setHeight(16);
    complementares.wordWrap = true;
    rodape.add(complementares);
    rodape.add(texto(QString(), 125, 0, 60, u("RESERVADO AO FISCO"), false, 7, true));
    rep::Printable fisco = texto(QString(), 125, 4, 60, QStringLiteral("INFORMACOES_ADICIONAIS_FISCO"), true, 6);
    fisco.rect.setHeight(16);
    fisco.wordWrap = true;
    rodape.add(fisco);
}

// The aliases chosen here are the field names that montarConferencia prints, so renaming a column
// needs a change in both functions.
void prepararConsultasConferencia(TF_eDocBase::TConferencia& d)
{
    d.Q_DanfeConferencia.setObjectName(QStringLiteral("Q_DanfeConferencia"));
    // The invoices are those under key 5, which must be filled before the open. SITUACAO is not
    // printed; visualizarConferencia reads it to recognise a cancelled NFS-e.
    d.Q_DanfeConferencia.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6811*/ V.ID_NOTA_FISCAL, V.FANTASIA_EMIT,"),
         QStringLiteral("       V.LOGRADOURO_EMIT || ', ' || V.NUMERO_EMIT || ' - ' || V.BAIRRO_EMIT ENDERECO_REMETENTE,"),
         QStringLiteral("       V.MUNICIPIO_EMIT || ' - ' || V.UF_EMIT MUNICIPIO_EMIT, V.FONE_EMIT FONE_EMITENTE,"),
         QStringLiteral("       TO_CHAR(V.NOTA_FISCAL) NUMERO_DOCUMENTO, V.SERIE, V.TIPO_DOCUMENTO TIPO_NOTA, V.SITUACAO,"),
         QStringLiteral("       V.NOME_DEST, V.CNPJ_CPF_DEST CNPJ_CPF_DESTINATARIO, TO_CHAR(V.DATA_EMISSAO, 'DD/MM/YYYY') DATA_EMISSAO_NOTA,"),
         QStringLiteral("       V.LOGRADOURO_DEST || ', ' || V.NUMERO_DEST ENDERECO_DESTINATARIO, V.BAIRRO_DEST,"),
         QStringLiteral("       TO_CHAR(V.DATA_SAIDA_ENTRADA, 'DD/MM/YYYY') DATA_SAIDA_ENTRADA_NOTA, V.CEP_DEST, V.MUNICIPIO_DEST,"),
         QStringLiteral("       V.TELEFONE_DEST, TO_CHAR(V.DATA_SAIDA_ENTRADA, 'HH24:MI:SS') HORA_SAIDA, V.INSCRICAO_ESTADUAL_DEST,"),
         QStringLiteral("       V.UF_DEST, V.IEST, V.BASE_CALCULO_ICMS, V.VALOR_ICMS, V.BASE_CALCULO_ICMS_ST, V.VALOR_ICMS_ST,"),
         QStringLiteral("       V.TOTAL_PRODUTOS, V.VALOR_FRETE, V.VALOR_SEGURO, V.VALOR_DESCONTO, V.DESPESAS_ACESSORIAS, V.VALOR_IPI,"),
         QStringLiteral("       V.VALOR_TOTAL, V.XNOME_TRANS, V.MODALIDADE_FRETE, V.XENDER_TRANS, V.PLACA, V.UF_PLACA, V.CPF_CNPJ_TRANS,"),
         QStringLiteral("       V.XMUN_TRANS, V.UF_TRANS, V.IE_TRANS, V.QUANTIDADE_VOLUMES, V.ESPECIE_VOLUMES, V.MARCA, V.PESO_BRUTO,"),
         QStringLiteral("       V.PESO_LIQUIDO, V.INFORMACOES_COMPLEMENTARES, V.INFORMACOES_ADICIONAIS_FISCO"),
         QStringLiteral("  FROM KALVO_NFE.VW_NFE2 V"),
         QStringLiteral(" WHERE V.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5)"),
         QStringLiteral(" ORDER BY V.ID_NOTA_FISCAL")});
    d.Q_DanfeConferenciaItem.setObjectName(QStringLiteral("Q_DanfeConferenciaItem"));
    // The bind gets its value from reabrirDaNota as each invoice is printed, so this query is not
    // opened by hand.
    d.Q_DanfeConferenciaItem.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6812*/ I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CST_ICMS, I.CFOP, I.UNIDADE_MEDIDA, I.QUANTIDADE,"),
         QStringLiteral("       I.VALOR_UNITARIO, I.TOTAL_ITEM, I.BASE_CALCULO_ICMS, I.VALOR_ICMS, I.VALOR_IPI, I.ALIQUOTA_ICMS,"),
         QStringLiteral("       I.ALIQUOTA_IPI"),
         QStringLiteral("  FROM KALVO_NFE.VW_ITEM_NFE2 I WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal ORDER BY I.NUMERO_ITEM")});
    d.Q_DanfeConferenciaFatura.setObjectName(QStringLiteral("Q_DanfeConferenciaFatura"));
    // Instalments with a zero or null value are left out. The sort uses the date column itself,
    // since the formatted day-first text would put 01/12 ahead of 02/01.
    d.Q_DanfeConferenciaFatura.sql.assign(
        {QStringLiteral("SELECT /*PRG# 6813*/ F.NDUP, TO_CHAR(F.DVENC, 'DD/MM/YYYY') DATA_VENCIMENTO, F.VDUP"),
         QStringLiteral("  FROM KALVO_NFE.VW_FATURA2 F WHERE F.ID_NOTA_FISCAL = :id_nota_fiscal AND F.VDUP > 0"),
         QStringLiteral(" ORDER BY F.DVENC")});
    // The NFS-e's conference reads the same view for its invoices under key 5.
    d.Q_DanfeConferenciaNFSe.setObjectName(QStringLiteral("Q_DanfeConferenciaNFSe"));
    // Copies the text, so it must come after the first query has received its SQL. A change to the
    // NF-e statement therefore applies to both.
    d.Q_DanfeConferenciaNFSe.sql.setText(d.Q_DanfeConferencia.sql.text());
    // Each report has its own invoice pipeline, but the item and instalment pipelines are shared
    // by both. That works because those two are reopened for each invoice printed.
    d.ppConferencia.setDataSet(&d.Q_DanfeConferencia);
    d.ppConferenciaNFSe.setDataSet(&d.Q_DanfeConferenciaNFSe);
    d.ppItens.setDataSet(&d.Q_DanfeConferenciaItem);
    d.ppFaturas.setDataSet(&d.Q_DanfeConferenciaFatura);
}


// The two deletes are compiled here, where the structures are fully defined. The smart pointers
// hold only a function pointer, so code that destroys them does not need the definitions.
void liberarDocumentos(TF_eDocBase::TDocumentosNota* d) { delete d; }
void liberarConferencia(TF_eDocBase::TConferencia* d) { delete d; }

} // namespace

// Builds the queries and the three reports on the first call and returns the same object from then
// on. This is what lets the logo flags last, so that each report loads its image once.
TF_eDocBase::TDocumentosNota& TF_eDocBase::documentosNota()
{
    if (!documentosNota_) {
        // The deleter has to be given along with the object, because the pointer type stores it as
        // a function pointer and has no usable default.
        documentosNota_ = std::unique_ptr<TDocumentosNota, void (*)(TDocumentosNota*)>(new TDocumentosNota, &liberarDocumentos);
        TDocumentosNota& d = *documentosNota_;
        prepararConsultasDocumentos(d);
        montarVoucher(d);
        montarRelatorio(d);
        montarValePallet(d);
    }
    return *documentosNota_;
}

// Created on first use like documentosNota(), so a screen that shows no conference report does not
// build one.
TF_eDocBase::TConferencia& TF_eDocBase::conferencia()
{
    if (!conferencia_) {
        conferencia_ = std::unique_ptr<TConferencia, void (*)(TConferencia*)>(new TConferencia, &liberarConferencia);
        TConferencia& d = *conferencia_;
        prepararConsultasConferencia(d);
        // The order of the names in braces is that of the fields of NomesConferencia. The two
        // reports get different flags, so each loads its own logo image.
        montarConferencia(d.Relatorio, d, d.ppConferencia, d.tagRelatorio,
                          {"Relatorio", "ppImage1", "ppGroupHeaderBand2", "ppDetailBand2"});
        montarConferencia(d.RelatorioNFSe, d, d.ppConferenciaNFSe, d.tagRelatorioNFSe,
                          {"RelatorioNFSe", "ppImage5", "ppGroupHeaderBand9", "ppDetailBand19"});
    }
    return *conferencia_;
}

// Expects the notes to print under key 5 already. sel supplies the company's setting and, for the
// NF-e, the state; it is left on its last row.
void TF_eDocBase::visualizarConferencia(plat::db::DataSet& sel, bool nfse)
{
    TConferencia& r = conferencia();
    plat::db::Query& conf = nfse ? r.Q_DanfeConferenciaNFSe : r.Q_DanfeConferencia;
    // Closing first makes the open read the list as it is now and not as it was at the previous
    // preview.
    conf.close();
    conf.open();
    // An empty list is normal, for instance when all selected documents were downloaded as PDF, so
    // there is no message.
    if (conf.isEmpty()) return;
    sel.last();
    const bool tarja = inteiro(sel, "NFE_TARJA_CANCELADA") == 1;
    conf.last();
    // The state is judged by one row, the last: of the report's own query for the NFS-e, of the
    // selection for the NF-e.
    const bool cancelada = nfse ? campo(conf, "SITUACAO") == u"C" : campo(sel, "SITUACAO") == u"C";
    // A cancelled note is refused unless NFE_TARJA_CANCELADA is 1. With the setting at 1, a
    // cancelled NF-e is shown and its title reads "Documento", a blank line and "Cancelado".
    if (!tarja && cancelada) {
        messageDlg(u("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!"), MsgType::Warning);
        return;
    }
    // Back to the first row, because last() above left the query at its end.
    conf.first();
    rep::Report& relatorio = nfse ? r.RelatorioNFSe : r.Relatorio;
    // The report object is reused, so the titles are set on each preview in both directions;
    // otherwise "Cancelado" would remain for the next valid note. The NFS-e report keeps the
    // titles it was built with.
    if (!nfse) {
        relatorio.find(QStringLiteral("lblTitulo1"))->text = u("Documento");
        relatorio.find(QStringLiteral("lblTitulo2"))->text = cancelada ? QStringLiteral(" ") : u("para");
        relatorio.find(QStringLiteral("lblTitulo3"))->text = cancelada ? u("Cancelado") : u("Conferência");
    }
    U_Preview::Visualiza(relatorio);
}

// Stores the document behind an address in a local file. It raises on a bad address, which ends
// the download loop of baixarPdfsSelecao.
void TF_eDocBase::baixarArquivo(const QString& endereco, const QString& arquivo)
{
    // The address is the server's answer, which may come with blanks or a line break around it.
    const QUrl url(endereco.trimmed());
    const QString esquema = url.scheme().toLower();
    // Only http and https are accepted. A server answer that is an error sentence and not an
    // address has no such scheme, so it stops here and its first 200 characters go into the
    // exception's text.
    if (!url.isValid() || (esquema != u"http" && esquema != u"https"))
        throw std::runtime_error(u("Endereço de download recusado: ").append(endereco.trimmed().left(200)).toStdString());
    manager().IdHTTP1.downloadToFile(url.toString(), arquivo);
}

// Splits the selection in two: rows that have a PDF are fetched through baixar, merged and opened,
// and the others are put under key 5 for the conference report. The caller clears key 5 beforehand
// and calls visualizarConferencia afterwards.
void TF_eDocBase::baixarPdfsSelecao(plat::db::DataSet& sel, const QString& aviso,
                                    const std::function<QString(plat::db::DataSet&)>& baixar)
{
    QStringList arquivos;
    try {
        // The first failed download leaves this loop, so the rows after it are neither fetched nor
        // put under key 5.
        for (sel.first(); !sel.eof(); sel.next()) {
            // Only a note that is not in 'A' and has emission form 1 goes to the conference
            // report. A note in 'P' with form 1 is listed there; a note in 'A', or one in 'P' with
            // form 5, is downloaded.
            if (campo(sel, "SITUACAO") != u"A" && inteiro(sel, "FORMA_EMISSAO") == 1)
                U_KALVO::InsereClausulaIn(5, plat::Variant(numero(sel, "ID_NOTA_FISCAL")));
            else
                arquivos << baixar(sel);
            // Keeps the window alive during a long series of downloads. User events are handled in
            // the middle of the loop, which is why visualizarNFSe disables the buttons before
            // calling this.
            QCoreApplication::processEvents();
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        // A failed download ends the downloads; what came so far is shown.
    }
    // With no file there is nothing to merge or open, and the notice is not logged either.
    if (arquivos.isEmpty()) return;
    if (!aviso.isEmpty()) exibirLog(aviso, U_ClienteManager::clGreen);
    QString mesclado;
    // The time in the name keeps the results of successive previews apart: on 5 March 2024 at
    // 14:07:09 the file is Danfe05032024140709.pdf.
    U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Danfe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"))
                                      + QStringLiteral(".pdf"),
                        mesclado);
    // mesclado is filled by the merge above, so the file can only be opened after it.
    U_KALVO::AbreArquivo(mesclado);
}

// Shows the selected NFS-e in two parts: the PDFs from the manager server first, then the
// conference report for the rows that have none.
void TF_eDocBase::visualizarNFSe()
{
    // The destructor enables the buttons again on each way out: the early return, the normal end
    // and an exception. It is declared before they are disabled, so no path can leave them off.
    struct Volta { TF_eDocBase* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    // Cleared before the rows are sorted out, so that notes of an earlier preview do not turn up
    // in the conference report.
    U_KALVO::LimpaClausulaIn(5);
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = *selecionarNFSe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        return;
    }
    // This hook and the session setup both come before the first request, and they are skipped
    // when nothing is selected.
    antesVisualizarNFSe();
    prepararSessaoNFSe();
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    // The empty notice means that no log line is written for the downloads. The function captures
    // local variables by reference, which is fine because it is used only during this call.
    baixarPdfsSelecao(sel, QString(), [&](plat::db::DataSet& linha) {
        const QString numeroNota = campo(linha, "NUMERO_DOCUMENTO");
        // The values are encoded one by one, since a city name with spaces or accents, or a sign
        // such as &, would break the query string. The answer is then used as the address from
        // which the PDF is fetched.
        const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfse/imprime?NomeCidade=") + CodificaURL(cidadeNFSe())
                                        + QStringLiteral("&NumRPS=") + CodificaURL(numeroNota) + QStringLiteral("&SerieRPS=")
                                        + CodificaURL(campo(linha, "SERIE")) + QStringLiteral("&ChaveNota=")
                                        + CodificaURL(campo(linha, "CHAVE_ACESSO")) + QStringLiteral("&url=1"));
        const QString arquivo = plat::files::pathInFolder(pasta, numeroNota + QStringLiteral(".pdf"));
        baixarArquivo(r, arquivo);
        return arquivo;
    });
    // Comes after the downloads because that step decides which notes are under key 5. If it put
    // none there, this returns without showing a report.
    visualizarConferencia(sel, true);
}

} // namespace C_eDoc
