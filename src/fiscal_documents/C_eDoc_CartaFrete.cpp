// Freight letters and DACTE conference prints of the CT-e tabs of both manager screens. A freight
// letter is the payment voucher of the subcontracted carrier of a CT-e: three copies on a page,
// every print logged; a printed letter is printed again only through the reprint path (the
// question for users with a second-copy row, "Sem Valor" watermarks for a draft). The conference
// prints show the CT-e that have no authorized DACTE yet: electronic ones under key 5, manual
// ones under key 25.
#include "fiscal_documents/C_eDoc.h"

#include "fiscal_documents/C_eDoc_RelatorioItens.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/C_eDoc_Sql.h"
#include "fiscal_documents/internal/Campos.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
namespace rep = plat::report;

// The reports, their bands and the print callbacks keep pointers and references to members of this
// object, so it must stay at one address for as long as they are used. cartaFrete() ensures that
// by holding it on the heap.
struct TF_eDocBase::TCartaFrete {
    plat::db::Query Q_CartaFrete;           // letters of the CT-e under key 6 (never printed)
    plat::db::Query Q_CartaFreteImpressa;   // letters of the CT-e under key 5 (printed before)
    // One pipeline serves both letter queries. The print methods point it at the query they need,
    // so the layout is built once.
    U_Relatorio_Default::TDataSetPipeline ppDBCartaFrete;
    rep::Report ppCartaFrete;
    // 0 until the logos have been tried once, then 1.
    int logoTag = 0;
    // Conference prints.
    plat::db::Query Q_DacteConferencia, Q_DocDacte, Q_ServicoDacte, Q_DacteTransportador;
    U_Relatorio_Default::TDataSetPipeline ppDacte, ppDocDacte, ppServicoDacte, ppTransportador;
    rep::Report DacteConferencia, ppRCT;
    int logoDacteTag = 0, logoRCTTag = 0;
    // Counts on across separate prints until reiniciarContadorConferencia sets it back to 0.
    int pagina = 0;   // the screen-wide counter of printed CT-e
};

namespace {

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
QString valorDe(const rep::PrintContext& c, const char* nome)
{
    // A context without data gives an empty string, which the callers treat like an empty field.
    return c.data ? c.data->value(QString::fromLatin1(nome)).toString() : QString();
}

using relatorio::texto;

void caixaCarta(rep::Band& b, double x, double y, double w, const char* rotulo, const char* nomeCampo, const QString& formato = {},
                const QString& nome = {})
{
    // The label sits at y and the value 3 units below it. With the name "Cnpj1" the pair becomes
    // ppLblCnpj1 and ppDBCnpj1, the names itensCabecalho searches for. Boxes that nobody has to
    // find later stay unnamed.
    b.add(texto(nome.isEmpty() ? QString() : QStringLiteral("ppLbl") + nome, x, y, w, u(rotulo), false, 5.5));
    rep::Printable v = texto(nome.isEmpty() ? QString() : QStringLiteral("ppDB") + nome, x, y + 3, w, QString::fromLatin1(nomeCampo), true, 7);
    v.format = formato;
    b.add(v);
}

rep::Printable imagem(const QString& nome, double x, double y)
{
    // The image is only a named, empty frame at this point; carregarLogosCarta finds it by name
    // and fills it when the report first prints.
    rep::Printable logo;
    logo.name = nome;
    logo.kind = rep::ItemKind::Image;
    logo.rect = QRectF(x, y, 25, 14);
    logo.stretch = false;
    return logo;
}

// The company logo into the named images once per screen (tag); a hidden image is left alone
// and a logo that cannot be loaded leaves them empty.
void carregarLogosCarta(rep::Report& r, int& tag, std::initializer_list<const char*> nomes)
{
    if (tag != 0) return;
    // The tag is set before the attempt, so a logo that fails to load is not tried again on later
    // prints.
    tag = 1;
    try {
        const auto img = U_KALVO::LogotipoEmpresa();
        if (!img) return;
        // Names that the report does not contain are passed over.
        for (const char* n : nomes)
            if (rep::Printable* p = r.find(QString::fromLatin1(n)); p && p->visible) p->image = *img;
    } catch (const std::exception&) {
    }
}

// ---- freight letter ----

const char* const kSqlCartaFrete[] = {
    "SELECT CF.SEQUENCIAL_CARTA_FRETE, C.ID_CTE, C.SERIE, C.NUMERO_DOCUMENTO, C.CHAVE_ACESSO,",
    "       LPAD(TO_CHAR(TO_NUMBER(C.SERIE || TO_CHAR(C.NUMERO_DOCUMENTO))), 13, '0') NUMERO_CARTA_FRETE,",
    "       C.DATA_EMISSAO, C.ID_CTE_VIAGEM, CF.REGISTRO_CIOT,",
    "       NVL(CF.TOTAL_SUBCONTRATACAO, 0) TOTAL_SUBCONTRATACAO, NVL(CF.VALOR_SEGURO, 0) VALOR_SEGURO,",
    "       NVL(CF.VALOR_PEDAGIO, 0) VALOR_PEDAGIO, NVL(CF.VALOR_INSS, 0) VALOR_INSS, NVL(CF.VALOR_SISTSENAT, 0) VALOR_SISTSENAT,",
    "       NVL(CF.VALOR_IRRF, 0) VALOR_IRRF, NVL(CF.OUTROS_DESCONTOS, 0) OUTROS_DESCONTOS,",
    "       NVL(CF.SUBCONTRATADO_ADIANTAMENTO, 0) SUBCONTRATADO_ADIANTAMENTO,",
    "       NVL(CF.TOTAL_SUBCONTRATACAO, 0) - NVL(CF.VALOR_INSS, 0) - NVL(CF.VALOR_SISTSENAT, 0)",
    "         - NVL(CF.SUBCONTRATADO_ADIANTAMENTO, 0) - NVL(CF.VALOR_PEDAGIO, 0) - NVL(CF.VALOR_IRRF, 0)",
    "         - NVL(CF.VALOR_SEGURO, 0) SALDO_RECEBER,",
    "       (SELECT MAX(F.NOME) FROM KALVO_RH.FUNCIONARIO F WHERE F.USERNAME = USER) FUNCINARIO,",
    "       E.RAZAO_SOCIAL EMITENTE_NOME, E.NOME_FANTASIA EMITENTE_FANTASIA, E.CGC EMITENTE_CNPJ,",
    "       E.INSCRICAO_ESTADUAL EMITENTE_IE, E.ENDERECO || ', ' || E.NUMERO EMITENTE_ENDERECO, E.CEP EMITENTE_CEP,",
    "       E.CIDADE EMITENTE_CIDADE, E.UF EMITENTE_UF,",
    "       E.ENDERECO || ', ' || E.NUMERO || ' - ' || E.BAIRRO EMITENTE_ENDERECO_COMPLETO,",
    "       E.CEP || ' - ' || E.CIDADE || '/' || E.UF EMITENTE_CEP_COMPLETO,",
    "       C.TOMADOR_RAZAO_SOCIAL TOMADOR_NOME, C.REMETENTE_RAZAO_SOCIAL REMETENTE_NOME,",
    "       C.DESTINATARIO_RAZAO_SOCIAL, C.DESTINATARIO_RAZAO_SOCIAL DESTINATARIO_NOME,",
    "       CF.MOTORISTA_NOME, CF.MOTORISTA_CPF, CF.MOTORISTA_RG, CF.MOTORISTA_FONE, CF.MOTORISTA_CIDADE, CF.MOTORISTA_UF,",
    "       CF.MOTORISTA_CNH, CF.MOTORISTA_VALIDADE_CNH, CF.MOTORISTA_PIS,",
    "       T.ID_ENTIDADE SUBCONTRATADO_ID_ENTIDADE, T.NOME SUBCONTRATADO_NOME, T.ENDERECO SUBCONTRATADO_ENDERECO,",
    "       T.CIDADE SUBCONTRATADO_CIDADE, T.UF SUBCONTRATADO_UF, T.TELEFONE SUBCONTRATADO_FONE,",
    "       T.CNPJ_CPF SUBCONTRATADO_CPF_CNPJ, T.INSCRICAO_ESTADUAL SUBCONTRATADO_IE,",
    "       C.PRODUTO_PREDOMINANTE, C.VALOR_TOTAL_CARGA,",
    "       (SELECT MAX(TO_CHAR(G.QUANTIDADE) || ' ' || G.TIPO_MEDIDA) FROM KALVO_FIS.CTE_CARGA G",
    "         WHERE G.ID_CTE = C.ID_CTE",
    "           AND G.ID_CTE_CARGA = (SELECT MIN(G2.ID_CTE_CARGA) FROM KALVO_FIS.CTE_CARGA G2 WHERE G2.ID_CTE = C.ID_CTE)) QUANTIDADE_CARGA,",
    "       (SELECT LISTAGG(NVL(SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9), D.NUMERO), ',') WITHIN GROUP (ORDER BY D.ID_CTE_DOCUMENTO)",
    "          FROM KALVO_FIS.CTE_DOCUMENTO D WHERE D.ID_CTE = C.ID_CTE) NOTAS_FISCAIS,",
    "       C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_SERVICO, CF.VALOR_ACORDADO, CF.QUANTIDADE_ENTREGUE,",
    "       CF.PERCENTUAL_TOLERANCIA, CF.TIPO_TOLERANCIA,",
    "       (SELECT LISTAGG(V.CODIGO_EQUIPAMENTO || ' ' || V.PLACA || '/' || V.UF, ' - ') WITHIN GROUP (ORDER BY V.ID_CTE_VEICULO)",
    "          FROM KALVO_FIS.CTE_VEICULO V WHERE V.ID_CTE = C.ID_CTE",
    "           AND (SELECT COUNT(*) FROM KALVO_FIS.CTE_VEICULO V2",
    "                 WHERE V2.ID_CTE = V.ID_CTE AND V2.ID_CTE_VEICULO < V.ID_CTE_VEICULO) < 4) VEICULOS,",
    "       (SELECT MAX(NVL(PV.RETIRAR_CABECALHO_CARTA_FRETE, 0)) FROM KALVO_VEN.PARAMETROS PV",
    "         WHERE PV.SEQUENCIAL_TRANSPORTADORA = C.EMITENTE_ID_ENTIDADE) RETIRAR_CABECALHO",
    "  FROM KALVO_FIS.CTE_CARTA_FRETE CF, KALVO_FIS.CTE C, KALVO_FIS.EMPRESA E, KALVO_VEN.ENTIDADE T",
    " WHERE C.ID_CTE = CF.ID_CTE",
    "   AND C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)",
    "   AND C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = :chave)",
    "   AND E.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA",
    "   AND T.ID_ENTIDADE (+) = CF.SUBCONTRATADO_ID_ENTIDADE",
    "   AND NVL(REPLACE(REPLACE(REPLACE(T.CNPJ_CPF, '.', ''), '/', ''), '-', ''), ' ') <> NVL(C.EMITENTE_CNPJ, ' ')",
    " ORDER BY C.NUMERO_DOCUMENTO",
    nullptr};

QStringList linhasSql(const char* const* sql)
{
    // The loop runs until the null pointer, so each SQL array passed here has to end with nullptr.
    QStringList out;
    for (; *sql; ++sql) out << QString::fromUtf8(*sql);
    return out;
}

// The notices and the title of a letter by its CIOT.
void avisosCarta(rep::Band& b, const QString& ciot)
{
    const QString atencao = u("A T E N Ç Ã O");
    const QString semNegociar = u("NÃO NEGOGIAVEL EM POSTOS DE COMBUSTÍVEIS");
    const QString registro = u("REGISTRO NO CIOT: ") + ciot;
    // A CIOT made of blanks counts as missing. With one the document is a transport contract,
    // without one a freight letter.
    const bool comCiot = !ciot.trimmed().isEmpty();
    // Both variants write their text each time because the same band prints letter after letter.
    // If only one variant set it, a letter would show the notice of the one before.
    auto memo = [&b](const char* nome, const QStringList& linhas) {
        if (rep::Printable* p = b.find(QString::fromLatin1(nome))) p->text = linhas.join(u'\n');
    };
    memo("ppMemo3", comCiot ? QStringList{atencao, semNegociar, registro}
                            : QStringList{atencao, u("VALIDO PARA TROCA EM POSTOS DE COMBUSTÍVEIS"), u("EM ATÉ 10 DIAS DA EMISSÃO")});
    memo("ppMemo1", comCiot ? QStringList{atencao, semNegociar, registro}
                            : QStringList{atencao, u("NO PAGAMENTO DE ADIANTAMENTO CHECAR NOTA FISCAL,"), u("PLACA E DADOS DO MOTORISTA")});
    memo("ppMemo2", comCiot ? QStringList{atencao, semNegociar, registro} : QStringList{atencao, u("NÃO VALE PARA RECEBIMENTO DE FRETE")});
    if (rep::Printable* p = b.find(QStringLiteral("pplblcontrato"))) p->text = comCiot ? u("CONTRATO DE TRANSPORTES") : u("CARTA FRETE");
    if (rep::Printable* p = b.find(QStringLiteral("ppLabel278"))) p->text = comCiot ? u("RODOVIÁRIO DE BENS") : QString();
}

// The issuer's header of the three copies: logo, name, CNPJ, registration, address and CEP, and
// the labels "ADIANTAMENTO DE FRETE", "MOTORISTA" and "RODOVIARIO DE BENS".
QStringList itensCabecalho()
{
    // The logos are numbered from none to 2 and the other items from 1 to 3. These names must
    // match those given in montarCartaFrete, since cabecalhoCarta silently skips a name it cannot
    // find.
    QStringList nomes{QStringLiteral("ppLabel278"), QStringLiteral("ppLogoEmpresa"), QStringLiteral("ppLogoEmpresa1"),
                      QStringLiteral("ppLogoEmpresa2")};
    for (int via = 1; via <= 3; ++via)
        for (const char* base : {"ppNomeEmitente", "ppLblCnpj", "ppDBCnpj", "ppLblIe", "ppDBIe", "ppLblEndereco",
                                 "ppDBEndereco", "ppLblCep", "ppDBCep", "ppLblAdiantamento", "ppLblMotorista"})
            nomes << QString::fromLatin1(base) + QString::number(via);
    return nomes;
}

// A carrier whose letters go without the issuer's header shows it only on the letters with a
// CIOT, and never the title; any other letter keeps the header as designed.
void cabecalhoCarta(rep::Band& b, bool retirar, bool comCiot)
{
    // Visibility is set again for each letter, so one letter's state does not carry over to the
    // next. With RETIRAR_CABECALHO 1 and no CIOT the header and the title are hidden; with 1 and a
    // CIOT the header shows and the title does not; otherwise both show.
    for (const QString& n : itensCabecalho())
        if (rep::Printable* p = b.find(n)) p->visible = !retirar || comCiot;
    if (rep::Printable* p = b.find(QStringLiteral("pplblcontrato"))) p->visible = !retirar;
}

void montarCartaFrete(TF_eDocBase::TCartaFrete& d)
{
    rep::Report& r = d.ppCartaFrete;
    // Assigning a fresh report drops earlier bands, so building again would not double the items.
    r = rep::Report();
    r.name = QStringLiteral("ppCartaFrete");
    r.title = u("Carta Frete");
    r.margins = {6, 6, 6, 6};
    // The report reads through the pipeline and not from a query, so changing the pipeline's
    // dataset changes what is printed without touching the layout.
    r.data = &d.ppDBCartaFrete;
    // The callback keeps a reference to d. That holds because the report is itself a member of d
    // and ends with it.
    r.beforePrint = [&d](rep::Report& rel) { carregarLogosCarta(rel, d.logoTag, {"ppLogoEmpresa", "ppLogoEmpresa1", "ppLogoEmpresa2"}); };
    // The band is three copies high: 3 x 94 = 282. A change in the height of one copy has to be
    // made here and in the offset of the loop.
    rep::Band& det = r.addBand(rep::BandKind::Detail, 282, QStringLiteral("ppDetailBand7"));
    // One row of the query is one letter, so the break gives each letter its own page.
    det.newPageAfter = true;
    const char* const memos[] = {"ppMemo1", "ppMemo2", "ppMemo3"};
    const QString moeda = QStringLiteral("#,0.00");
    for (int via = 0; via < 3; ++via) {
        // The copies start at 0, 94 and 188; the positions below are relative to that.
        const double y = via * 94.0;
        const QString n = QString::number(via + 1);
        det.add(imagem(via == 0 ? QStringLiteral("ppLogoEmpresa") : QStringLiteral("ppLogoEmpresa%1").arg(via), 0, y));
        det.add(texto(QStringLiteral("ppNomeEmitente") + n, 28, y, 110, QStringLiteral("EMITENTE_NOME"), true, 9, true));
        caixaCarta(det, 28, y + 5, 32, "CNPJ", "EMITENTE_CNPJ", {}, QStringLiteral("Cnpj") + n);
        caixaCarta(det, 62, y + 5, 28, "Inscrição Estadual", "EMITENTE_IE", {}, QStringLiteral("Ie") + n);
        caixaCarta(det, 92, y + 5, 60, "Endereço", "EMITENTE_ENDERECO_COMPLETO", {}, QStringLiteral("Endereco") + n);
        caixaCarta(det, 154, y + 5, 44, "CEP", "EMITENTE_CEP_COMPLETO", {}, QStringLiteral("Cep") + n);
        // The title and the line under it exist on the first copy only, which is why their names
        // carry no copy number.
        if (via == 0) {
            rep::Printable titulo = texto(QStringLiteral("pplblcontrato"), 118, y, 80, u("CARTA FRETE"), false, 11, true);
            titulo.alignment = Qt::AlignRight | Qt::AlignVCenter;
            det.add(titulo);
        }
        // Added without text; avisosCarta fills it for letters with a CIOT and empties it for the
        // others.
        if (via == 0) det.add(texto(QStringLiteral("ppLabel278"), 110, y + 12, 58, QString(), false, 7, true));
        caixaCarta(det, 0, y + 16, 40, "Nº Carta Frete", "NUMERO_CARTA_FRETE");
        caixaCarta(det, 42, y + 16, 30, "Emissão", "DATA_EMISSAO", QStringLiteral("dd/MM/yyyy"));
        caixaCarta(det, 74, y + 16, 118, "Chave de Acesso do CT-e", "CHAVE_ACESSO");
        caixaCarta(det, 0, y + 24, 95, "Cliente Pagador", "DESTINATARIO_RAZAO_SOCIAL");
        // The name is given so that cabecalhoCarta can hide the label ppLblMotorista. The value
        // beside it is not in its list and stays visible, and the same goes for the advance box
        // further down.
        caixaCarta(det, 97, y + 24, 70, "MOTORISTA", "MOTORISTA_NOME", {}, QStringLiteral("Motorista") + n);
        caixaCarta(det, 169, y + 24, 28, "CPF", "MOTORISTA_CPF");
        caixaCarta(det, 0, y + 32, 60, "Proprietário do Veículo", "SUBCONTRATADO_NOME");
        caixaCarta(det, 62, y + 32, 30, "CPF / CNPJ", "SUBCONTRATADO_CPF_CNPJ");
        caixaCarta(det, 94, y + 32, 22, "Inscrição", "SUBCONTRATADO_IE");
        caixaCarta(det, 118, y + 32, 50, "Endereço", "SUBCONTRATADO_ENDERECO");
        caixaCarta(det, 170, y + 32, 28, "Fone", "SUBCONTRATADO_FONE");
        caixaCarta(det, 0, y + 40, 30, "Frete Ajustado", "TOTAL_SUBCONTRATACAO", moeda);
        caixaCarta(det, 32, y + 40, 30, "ADIANTAMENTO DE FRETE", "SUBCONTRATADO_ADIANTAMENTO", moeda, QStringLiteral("Adiantamento") + n);
        caixaCarta(det, 64, y + 40, 22, "Seguro", "VALOR_SEGURO", moeda);
        caixaCarta(det, 88, y + 40, 22, "INSS", "VALOR_INSS", moeda);
        caixaCarta(det, 112, y + 40, 22, "SEST/SENAT", "VALOR_SISTSENAT", moeda);
        caixaCarta(det, 136, y + 40, 20, "Pedágio", "VALOR_PEDAGIO", moeda);
        caixaCarta(det, 158, y + 40, 18, "IRRF", "VALOR_IRRF", moeda);
        caixaCarta(det, 178, y + 40, 20, "Outros", "OUTROS_DESCONTOS", moeda);
        // The balance comes ready from the SQL. A total of 1,000.00 less INSS 110.00, SEST/SENAT
        // 25.00, advance 400.00, toll 50.00, IRRF 0.00 and insurance 15.00 prints 400.00. Missing
        // amounts count as 0 there.
        caixaCarta(det, 0, y + 48, 40, "Saldo a Receber", "SALDO_RECEBER", moeda);
        // The three memos hold different notices, so each copy has its own name. The text depends
        // on the CIOT and is set per letter by avisosCarta; the height and word wrap make room for
        // its lines.
        rep::Printable memo = texto(QString::fromLatin1(memos[via]), 44, y + 48, 100, QString(), false, 7, true);
        memo.rect.setHeight(14);
        memo.wordWrap = true;
        det.add(memo);
        caixaCarta(det, 146, y + 48, 52, "CIOT", "REGISTRO_CIOT");
        caixaCarta(det, 0, y + 62, 40, "Natureza da Carga", "PRODUTO_PREDOMINANTE");
        caixaCarta(det, 42, y + 62, 26, "Valor da Carga", "VALOR_TOTAL_CARGA", moeda);
        // Taken from the CT-e's cargo row with the lowest id; further cargo rows are not added to
        // it.
        caixaCarta(det, 70, y + 62, 30, "Quantidade", "QUANTIDADE_CARGA");
        // For documents with an access key the number is cut from the key, 9 digits from position
        // 26; the others show their own number. The list follows the order of the document ids.
        caixaCarta(det, 102, y + 62, 96, "Notas Fiscais", "NOTAS_FISCAIS");
        caixaCarta(det, 0, y + 70, 64, "Remetente (Coleta)", "REMETENTE_NOME");
        caixaCarta(det, 66, y + 70, 64, "Destinatário (Entrega)", "DESTINATARIO_NOME");
        caixaCarta(det, 132, y + 70, 66, "Tomador", "TOMADOR_NOME");
        // The SQL keeps a vehicle when fewer than four of the same CT-e have a lower id, so at
        // most the first four are listed.
        caixaCarta(det, 0, y + 78, 80, "Veículos", "VEICULOS");
        caixaCarta(det, 82, y + 78, 26, "Valor do Serviço", "VALOR_SERVICO", moeda);
        caixaCarta(det, 110, y + 78, 26, "Valor Acordado", "VALOR_ACORDADO", moeda);
        caixaCarta(det, 138, y + 78, 26, "Peso Chegada", "QUANTIDADE_ENTREGUE", QStringLiteral("#,0.000"));
        caixaCarta(det, 166, y + 78, 16, "Tolerância %", "PERCENTUAL_TOLERANCIA", QStringLiteral("#,0.00"));
        caixaCarta(det, 184, y + 78, 14, "Tipo", "TIPO_TOLERANCIA");
        caixaCarta(det, 0, y + 86, 22, "RG", "MOTORISTA_RG");
        caixaCarta(det, 24, y + 86, 26, "CNH", "MOTORISTA_CNH");
        caixaCarta(det, 52, y + 86, 20, "Validade CNH", "MOTORISTA_VALIDADE_CNH", QStringLiteral("dd/MM/yyyy"));
        caixaCarta(det, 74, y + 86, 24, "PIS", "MOTORISTA_PIS");
        caixaCarta(det, 100, y + 86, 24, "Fone", "MOTORISTA_FONE");
        caixaCarta(det, 126, y + 86, 36, "Cidade", "MOTORISTA_CIDADE");
        caixaCarta(det, 164, y + 86, 34, "Emitido por", "FUNCINARIO");
        // The watermark is part of the layout on each copy, and marcasSemValor turns it on or off
        // before a print.
        rep::Printable marca = texto(QStringLiteral("ppLblSemValor%1").arg(via + 1), 60, y + 64, 80, u("Sem Valor"), false, 28, true);
        marca.rect.setHeight(14);
        marca.color = QColor(190, 190, 190);
        det.add(marca);
    }
    // Runs for each letter, as both the notices and the header depend on the CIOT and the issuer
    // of the current row.
    det.beforePrint = [](rep::Band& b, const rep::PrintContext& c) {
        const QString ciot = valorDe(c, "REGISTRO_CIOT");
        avisosCarta(b, ciot);
        cabecalhoCarta(b, valorDe(c, "RETIRAR_CABECALHO").toInt() == 1, !ciot.trimmed().isEmpty());
    };
}

void marcasSemValor(TF_eDocBase::TCartaFrete& d, bool visiveis)
{
    // The report is kept between prints and so are these flags. Each print has to set them first,
    // or a letter would inherit the marks of the last draft.
    for (int i = 1; i <= 3; ++i)
        if (rep::Printable* p = d.ppCartaFrete.find(QStringLiteral("ppLblSemValor%1").arg(i))) p->visible = visiveis;
}

void imprimirNaImpressora(const rep::Document& doc)
{
    // The screen's printer (the default one), the same the paper invoices go to.
    C_eDoc_Formulario::impressoraNota()(doc, QString());
}

void imprimirOuVisualizar(rep::Report& r, bool imprimir)
{
    // The printer path renders the document here, while the preview receives the report itself.
    // Nothing else differs between printing and viewing.
    if (imprimir) imprimirNaImpressora(r.render());
    else U_Preview::Visualiza(r);
}

// ---- reprint question ----

class TF_ReimpressaoCartaFrete : public Form {
public:
    // Takes the letter numbers already joined into one text. The form only collects the answer;
    // logging and printing are left to reimprimirCartaFrete.
    TF_ReimpressaoCartaFrete(const QString& numeros) : Form(nullptr, QStringLiteral("F_ReimpressaoCartaFrete"))
    {
        setCaption(u("Reimpressão de Carta frete"));
        setBorderStyle(BorderStyle::Dialog);
        setPosition(FormPosition::ScreenCenter);
        setBounds(0, 0, 420, 150);
        lblMensagem = new Label(u("Carta Frete  Nº [") + numeros + u("] já impressa.") + u("\r") + u("Deseja reimprimir?"), this);
        lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
        lblMensagem->setGeometry(8, 8, 400, 60);
        chkModoRascunho = new CheckBox(u("Modo Rascunho."), this);
        chkModoRascunho->setObjectName(QStringLiteral("chkModoRascunho"));
        chkModoRascunho->setGeometry(8, 100, 300, 20);
        // Draft is the default, so a plain Yes gives a watermarked copy that is not logged. A
        // valid second copy takes the deliberate step of clearing the box.
        chkModoRascunho->setChecked(true);
        btnSim = new Button(buttonCaption(Btn::Yes), this);
        btnSim->setObjectName(QStringLiteral("btnSim"));
        btnSim->setGeometry(250, 70, 75, 25);
        btnNao = new Button(buttonCaption(Btn::No), this);
        btnNao->setObjectName(QStringLiteral("btnNao"));
        btnNao->setGeometry(335, 70, 75, 25);
        // Setting the modal result ends showModal with that value. The caller can still read the
        // draft box afterwards, because the form lives until the caller's scope ends.
        events(btnSim).onClick = [this](QWidget*) { setModalResult(Result::Yes); };
        events(btnNao).onClick = [this](QWidget*) { setModalResult(Result::No); };
        finishCreate();
    }
    Label* lblMensagem;
    // Read by reimprimirCartaFrete once the question has been answered with Yes.
    CheckBox* chkModoRascunho;
    Button* btnSim;
    Button* btnNao;
};

// ---- conference prints ----

const char* const kSqlDacteConferencia[] = {
    "SELECT C.ID_CTE, C.MODELO_DOCUMENTO_FISCAL MODELO, C.SERIE, C.NUMERO_DOCUMENTO, C.DATA_EMISSAO, C.CHAVE_ACESSO,",
    "       C.CFOP, C.CFOP_DESCRICAO, C.CIDADE_INI_XMUN || ' - ' || C.CIDADE_INI_UF ORIGEM,",
    "       C.CIDADE_FIM_XMUN || ' - ' || C.CIDADE_FIM_UF DESTINO,",
    "       C.REMETENTE_RAZAO_SOCIAL, C.REMETENTE_CNPJ, C.DESTINATARIO_RAZAO_SOCIAL, C.DESTINATARIO_CNPJ,",
    "       C.TOMADOR_RAZAO_SOCIAL, C.TOMADOR_CNPJ, C.PRODUTO_PREDOMINANTE, C.MRODO_RNTRC,",
    "       C.ICMS_BASE_CALCULO, C.ICMS_ALIQUOTA, C.ICMS_ALIQUOTA_REDUCAO, C.ICMS_VALOR, C.VALOR_TOTAL_CARGA,",
    "       C.VALOR_PRESTACAO_SERV_RECEBER, C.VALOR_PRESTACAO_SERVICO_TOTAL VALOR_PREST_SERVICO_TOTAL,",
    "       C.OBSERVACOES_GERAIS",
    "  FROM KALVO_FIS.CTE C",
    " WHERE C.ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = DECODE(:manual, 1, 25, 5))",
    " ORDER BY C.NUMERO_DOCUMENTO",
    nullptr};

// The rows of one CT-e, with both descriptions side by side. DESC_DOC_NFE is null for a document
// without an access key, and the documents band chooses between the two by NFE_CHAVE_ACESSO.
const char* const kSqlDocDacte[] = {
    "SELECT D.ID_CTE_DOCUMENTO,",
    "       CASE WHEN D.NFE_CHAVE_ACESSO IS NOT NULL",
    "            THEN 'CHAVE: ' || D.NFE_CHAVE_ACESSO || ' NF ' || SUBSTR(D.NFE_CHAVE_ACESSO, 26, 9) END DESC_DOC_NFE,",
    "       CASE WHEN D.NFE_CHAVE_ACESSO IS NOT NULL THEN 'NFe' ELSE 'NF' END TP_DOC,",
    "       C.REMETENTE_CNPJ RETIRADA_CNPJ, D.SERIE || '/' || D.NUMERO DESC_NF, D.NFE_CHAVE_ACESSO",
    "  FROM KALVO_FIS.CTE_DOCUMENTO D, KALVO_FIS.CTE C",
    " WHERE D.ID_CTE = :id_cte AND C.ID_CTE = D.ID_CTE",
    " ORDER BY D.ID_CTE_DOCUMENTO",
    nullptr};

// The components, then the tariff: the cargo's service value per unit (tonnes for unit "01").
const char* const kSqlServicoDacte[] = {
    "SELECT 'COMPONENTE ' || TO_CHAR(S.CODIGO_MATERIAL) NOME, S.VALOR",
    "  FROM KALVO_FIS.CTE_SERVICO_COMPONENTE S WHERE S.ID_CTE = :id_cte",
    "UNION ALL",
    "SELECT 'TARIFA' NOME, SUM(C.VALOR_PRESTACAO_SERVICO_TOTAL / DECODE(G.CODIGO_UNIDADE_MEDIDA, '01', G.QUANTIDADE / 1000,",
    "                                                              G.QUANTIDADE)) VALOR",
    "  FROM KALVO_FIS.CTE_CARGA G, KALVO_FIS.CTE C",
    " WHERE G.ID_CTE = :id_cte AND C.ID_CTE = G.ID_CTE AND NVL(G.QUANTIDADE, 0) <> 0",
    nullptr};


void reabrirCTe(plat::db::Query& q, double id)
{
    // The query is closed before the parameter changes, so the open that follows fetches the new
    // CT-e's rows and not those still held from the previous one.
    q.close();
    q.param(QStringLiteral("id_cte")).setAsFloat(id);
    q.open();
}

void montarConferenciaCTe(TF_eDocBase::TCartaFrete& d, rep::Report& r, bool manual)
{
    // One builder makes both layouts, which keeps their boxes aligned. The manual one differs in
    // its names and titles and has no access key.
    r = rep::Report();
    r.name = manual ? QStringLiteral("ppRCT") : QStringLiteral("DacteConferencia");
    r.title = manual ? u("CT") : u("DACTE");
    r.margins = {8, 8, 8, 8};
    r.data = &d.ppDacte;
    const char* logo = manual ? "ppImage4" : "ppImage2";
    // Each report has images of its own, so each needs its own tag. With a shared one, the report
    // printed second would stay without logos.
    int& tag = manual ? d.logoRCTTag : d.logoDacteTag;
    // tag is a reference to a member of d, so capturing it by reference stays valid after this
    // function returns. logo is copied and points at a string literal.
    r.beforePrint = [&tag, logo](rep::Report& rel) { carregarLogosCarta(rel, tag, {logo, "ppImageDacte"}); };
    // Grouping by ID_CTE prints this header once for each CT-e, and its callback prepares the data
    // of the bands below. The queries must therefore be reopened here and not in the bands that
    // read them.
    rep::Band& cab = r.addBand(rep::BandKind::GroupHeader, 70, QStringLiteral("ppHeaderBand1"));
    cab.groupField = QStringLiteral("ID_CTE");
    cab.add(imagem(QString::fromLatin1(logo), 0, 0));
    cab.add(imagem(QStringLiteral("ppImageDacte"), 170, 0));
    cab.add(texto(QStringLiteral("lblTitulo"), 28, 0, 60, manual ? u("CT") : u("DACTE"), false, 12, true));
    cab.add(texto(QStringLiteral("lblSubtitulo"), 28, 6, 120,
                  manual ? u("Conhecimento Transporte ") : u("Documento Auxiliar de Conhecimento Transporte Eletrônico"), false, 8));
    // Placeholder text; the header callback replaces it with the running count.
    cab.add(texto(QStringLiteral("ppLabelPagina"), 150, 6, 20, QStringLiteral("1/1"), false, 7));
    cab.add(texto(QStringLiteral("lblSemValor"), 100, 0, 70, u("sem Valor Fiscal"), false, 9, true));
    caixaCarta(cab, 0, 16, 20, "Modelo", "MODELO");
    caixaCarta(cab, 22, 16, 15, "Série", "SERIE");
    caixaCarta(cab, 39, 16, 25, "Número", "NUMERO_DOCUMENTO");
    caixaCarta(cab, 66, 16, 35, "Emissão", "DATA_EMISSAO", QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // A manual CT-e is printed without the access key and without the line about checking it on
    // the portal.
    if (!manual) {
        caixaCarta(cab, 103, 16, 95, "Chave de Acesso", "CHAVE_ACESSO");
        cab.add(texto(QString(), 103, 23, 95, u("Consulta de autenticidade no portal nacional do CT-e"), false, 5.5));
    }
    caixaCarta(cab, 0, 28, 30, "CFOP", "CFOP");
    caixaCarta(cab, 32, 28, 80, "Natureza da Prestação", "CFOP_DESCRICAO");
    caixaCarta(cab, 114, 28, 40, "Origem", "ORIGEM");
    caixaCarta(cab, 156, 28, 40, "Destino", "DESTINO");
    caixaCarta(cab, 0, 36, 95, "Remetente", "REMETENTE_RAZAO_SOCIAL");
    caixaCarta(cab, 97, 36, 40, "CNPJ", "REMETENTE_CNPJ");
    caixaCarta(cab, 0, 43, 95, "Destinatário", "DESTINATARIO_RAZAO_SOCIAL");
    caixaCarta(cab, 97, 43, 40, "CNPJ", "DESTINATARIO_CNPJ");
    caixaCarta(cab, 0, 50, 95, "Tomador do Serviço", "TOMADOR_RAZAO_SOCIAL");
    caixaCarta(cab, 97, 50, 40, "CNPJ", "TOMADOR_CNPJ");
    caixaCarta(cab, 0, 57, 60, "Produto Predominante", "PRODUTO_PREDOMINANTE");
    caixaCarta(cab, 62, 57, 30, "Valor da Carga", "VALOR_TOTAL_CARGA", QStringLiteral("#,0.00"));
    caixaCarta(cab, 94, 57, 25, "Base ICMS", "ICMS_BASE_CALCULO", QStringLiteral("#,0.00"));
    caixaCarta(cab, 121, 57, 18, "Alíquota", "ICMS_ALIQUOTA", QStringLiteral("#,0.00"));
    caixaCarta(cab, 141, 57, 25, "Valor ICMS", "ICMS_VALOR", QStringLiteral("#,0.00"));
    caixaCarta(cab, 168, 57, 30, "Valor Total", "VALOR_PREST_SERVICO_TOTAL", QStringLiteral("#,0.00"));
    cab.beforePrint = [&d](rep::Band& b, const rep::PrintContext& c) {
        const double id = c.data ? c.data->value(QStringLiteral("ID_CTE")).toDouble() : 0;
        // The documents and the service lines follow the CT-e whose header is about to print, so
        // the bands fed by ppDocDacte and ppServicoDacte find its rows already open.
        reabrirCTe(d.Q_DocDacte, id);
        reabrirCTe(d.Q_ServicoDacte, id);
        ++d.pagina;
        // The second number is the running count of headers printed since the last reset, not a
        // page total: the third CT-e shows "1/3", even when it is the first one of a new print.
        if (rep::Printable* p = b.find(QStringLiteral("ppLabelPagina"))) p->text = QStringLiteral("1/") + QString::number(d.pagina);
    };
    rep::Band& det = r.addBand(rep::BandKind::Detail, 8, QStringLiteral("ppDetailBand4"));
    caixaCarta(det, 0, 0, 30, "RNTRC", "MRODO_RNTRC");
    caixaCarta(det, 32, 0, 160, "Observações", "OBSERVACOES_GERAIS");
    // The vehicles are fetched when the detail row prints, which is ahead of the band that lists
    // them.
    det.beforePrint = [&d](rep::Band&, const rep::PrintContext& c) {
        reabrirCTe(d.Q_DacteTransportador, c.data ? c.data->value(QStringLiteral("ID_CTE")).toDouble() : 0);
    };
    rep::Band& serv = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubServico"));
    // The last line is the tariff: a service value of 3,000.00 over 30,000 of unit '01' is
    // 3,000.00 / (30,000 / 1,000) = 100.00. Cargo rows with no quantity are left out, which avoids
    // a division by zero.
    serv.data = &d.ppServicoDacte;
    serv.add(texto(QString(), 0, 0, 60, QStringLiteral("NOME"), true));
    rep::Printable valor = texto(QString(), 62, 0, 30, QStringLiteral("VALOR"), true);
    valor.format = QStringLiteral("#,0.00");
    serv.add(valor);
    rep::Band& docs = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppDetailBand6"));
    docs.data = &d.ppDocDacte;
    docs.add(texto(QString(), 0, 0, 12, QStringLiteral("TP_DOC"), true));
    docs.add(texto(QStringLiteral("ppDBDocumentoDescricao"), 14, 0, 40, QStringLiteral("DESC_NF"), true));
    docs.add(texto(QStringLiteral("ppDBcpfEmitente"), 56, 0, 40, QStringLiteral("RETIRADA_CNPJ"), true));
    // This field starts at the same place as DESC_NF and runs across the CNPJ beside it, so the
    // callback below must never leave both forms visible.
    docs.add(texto(QStringLiteral("ppDBChave"), 14, 0, 150, QStringLiteral("DESC_DOC_NFE"), true));
    docs.beforePrint = [](rep::Band& b, const rep::PrintContext& c) {
        const bool comChave = !valorDe(c, "NFE_CHAVE_ACESSO").isEmpty();
        // The three lookups are used without a null test, so these names have to stay the same as
        // in the add calls above.
        b.find(QStringLiteral("ppDBDocumentoDescricao"))->visible = !comChave;
        b.find(QStringLiteral("ppDBcpfEmitente"))->visible = !comChave;
        b.find(QStringLiteral("ppDBChave"))->visible = comChave;
    };
    rep::Band& veic = r.addBand(rep::BandKind::SubDetail, 4, QStringLiteral("ppSubTransportador"));
    veic.data = &d.ppTransportador;
    veic.add(texto(QString(), 0, 0, 20, QStringLiteral("TIPO"), true));
    veic.add(texto(QString(), 22, 0, 35, QStringLiteral("RODADO"), true));
    veic.add(texto(QString(), 59, 0, 20, QStringLiteral("PLACA"), true));
    veic.add(texto(QString(), 81, 0, 10, QStringLiteral("UF"), true));
    veic.add(texto(QString(), 93, 0, 25, QStringLiteral("PROPRIETARIO_RNTRC"), true));
    rep::Band& fim = r.addBand(rep::BandKind::GroupFooter, 2, QStringLiteral("ppGroupFooterCTe"));
    // Has to name the same field as the header's group, so that the page break falls after each
    // CT-e.
    fim.groupField = QStringLiteral("ID_CTE");
    fim.newPageAfter = true;
}

// TCartaFrete is completed in this .cpp, so code that knows only its declaration could not delete
// it. The owning pointer therefore carries this function as its deleter.
void liberarCartaFrete(TF_eDocBase::TCartaFrete* d) { delete d; }

} // namespace

TF_eDocBase::TCartaFrete& TF_eDocBase::cartaFrete()
{
    // Created on first use and then shared by letters, conference prints and invoice generation,
    // so queries left open by one call are still there for the next.
    if (!cartaFrete_) {
        cartaFrete_ = std::unique_ptr<TCartaFrete, void (*)(TCartaFrete*)>(new TCartaFrete, &liberarCartaFrete);
        TCartaFrete& d = *cartaFrete_;
        d.Q_CartaFrete.setObjectName(QStringLiteral("Q_CartaFrete"));
        d.Q_CartaFrete.sql.assign(linhasSql(kSqlCartaFrete));
        // The two letter queries share one SQL and differ only in this key. The SQL also demands
        // key 1, so a letter appears only if its CT-e is in the current selection as well.
        d.Q_CartaFrete.param(QStringLiteral("chave")).setAsInteger(6);
        d.Q_CartaFreteImpressa.setObjectName(QStringLiteral("Q_CartaFreteImpressa"));
        d.Q_CartaFreteImpressa.sql.assign(linhasSql(kSqlCartaFrete));
        d.Q_CartaFreteImpressa.param(QStringLiteral("chave")).setAsInteger(5);
        d.ppDBCartaFrete.setDataSet(&d.Q_CartaFrete);
        // The builder only stores the address of the pipeline, so the query behind it can be
        // changed at any later time.
        montarCartaFrete(d);
        d.Q_DacteConferencia.setObjectName(QStringLiteral("Q_DacteConferencia"));
        d.Q_DacteConferencia.sql.assign(linhasSql(kSqlDacteConferencia));
        d.Q_DocDacte.setObjectName(QStringLiteral("Q_DocDacte"));
        d.Q_DocDacte.sql.assign(linhasSql(kSqlDocDacte));
        d.Q_ServicoDacte.setObjectName(QStringLiteral("Q_ServicoDacte"));
        d.Q_ServicoDacte.sql.assign(linhasSql(kSqlServicoDacte));
        d.Q_DacteTransportador.setObjectName(QStringLiteral("Q_DacteTransportador"));
        d.Q_DacteTransportador.sql.assign(sqlDe(kSqlDacteTransportador));
        d.ppDacte.setDataSet(&d.Q_DacteConferencia);
        d.ppDocDacte.setDataSet(&d.Q_DocDacte);
        d.ppServicoDacte.setDataSet(&d.Q_ServicoDacte);
        d.ppTransportador.setDataSet(&d.Q_DacteTransportador);
        montarConferenciaCTe(d, d.DacteConferencia, false);
        montarConferenciaCTe(d, d.ppRCT, true);
    }
    return *cartaFrete_;
}

// ---- freight letters ----

void TF_eDocBase::imprimeCartaFrete(bool p_imprimir)
{
    // Both keys are emptied so that ids of an earlier call do not print again. Key 5 is also what
    // the electronic conference print reads, so a list prepared there for it does not survive this
    // call.
    U_KALVO::LimpaClausulaIn(5);
    U_KALVO::LimpaClausulaIn(6);
    habilitarBotoes(false, false);
    // The destructor turns the buttons back on however the method ends, be it the early return, an
    // exception or the normal end.
    struct Volta { TF_eDocBase* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    plat::db::DataSet& sel = *selecionarCTe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        return;
    }
    for (sel.first(); !sel.eof(); sel.next()) {
        // The situation is only tested for emission form 1; CT-e of other forms pass without being
        // authorized. A refused one is named and skipped, and the rest of the selection goes on.
        if (campo(sel, "SITUACAO") != u"A" && sel.field(QStringLiteral("FORMA_EMISSAO")).asInteger() == 1) {
            messageDlg(u("O CT-e ") + campo(sel, "NUMERO_DOCUMENTO") + u(" Não esta com situação Autorizada! Por favor Verifique."),
                       MsgType::Warning);
            continue;
        }
        // A letter with a print row goes through the reprint path.
        plat::db::Query impressa;
        impressa.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_FIS.CTE_CARTA_FRETE CF, KALVO_FIS.CTE_CARTA_FRETE_EMISSAO E"),
                             QStringLiteral(" WHERE CF.ID_CTE = :id_cte AND E.ID_CTE_CARTA_FRETE = CF.SEQUENCIAL_CARTA_FRETE")});
        impressa.param(QStringLiteral("id_cte")).setAsFloat(numero(sel, "ID_CTE"));
        impressa.open();
        // A CT-e with at least one print row goes under key 5, one with none under key 6, so none
        // is in both. A CT-e without a freight letter also lands under 6, but the letter query
        // returns no row for it.
        U_KALVO::InsereClausulaIn(impressa.field(0).asInteger() > 0 ? 5 : 6, plat::Variant(numero(sel, "ID_CTE")));
    }
    TCartaFrete& d = cartaFrete();
    // The queries can only be opened now, since they read the keys the loop has just filled.
    for (plat::db::Query* q : {&d.Q_CartaFreteImpressa, &d.Q_CartaFrete}) {
        q->close();
        q->open();
    }
    if (!d.Q_CartaFrete.isEmpty()) {
        // The print rows are written before the output, and for a preview too, because p_imprimir
        // only chooses where the letters go. From then on these letters take the reprint path.
        for (d.Q_CartaFrete.first(); !d.Q_CartaFrete.eof(); d.Q_CartaFrete.next())
            registrarImpressaoCartaFrete(numero(d.Q_CartaFrete, "SEQUENCIAL_CARTA_FRETE"));
        // The logging loop has left the cursor at the end. The pipeline is set again because an
        // earlier reprint may have left it on the other query.
        d.Q_CartaFrete.first();
        d.ppDBCartaFrete.setDataSet(&d.Q_CartaFrete);
        marcasSemValor(d, false);
        imprimirOuVisualizar(d.ppCartaFrete, p_imprimir);
    }
    if (!d.Q_CartaFreteImpressa.isEmpty()) reimprimirCartaFrete(p_imprimir);
}

void TF_eDocBase::reimprimirCartaFrete(bool p_imprimir)
{
    TCartaFrete& d = cartaFrete();
    const plat::Variant segundaVia = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.PARAMETROS_USUARIO_2VIA"), QStringLiteral("USUARIO"),
                                                    QStringLiteral("USUARIO"), QString(),
                                                    plat::Variant(U_KALVO::UsuarioAtual().trimmed()));
    // A user without a row in the second-copy table is not asked: the letters come out with the
    // watermark and no print is logged.
    if (segundaVia.isNull()) {
        marcasSemValor(d, true);
        imprimirCartaFreteImpressa(p_imprimir);
        return;
    }
    QStringList numeros;
    for (d.Q_CartaFreteImpressa.first(); !d.Q_CartaFreteImpressa.eof(); d.Q_CartaFreteImpressa.next())
        numeros << QString::number(campo(d.Q_CartaFreteImpressa, "NUMERO_CARTA_FRETE").toLongLong());
    TF_ReimpressaoCartaFrete pergunta(numeros.join(QStringLiteral(", ")));
    // Any answer other than Yes, including closing the window, prints nothing and logs nothing.
    if (pergunta.showModal() != Result::Yes) return;
    if (pergunta.chkModoRascunho->isChecked()) {
        marcasSemValor(d, true);
    } else {
        // Only a copy that is not a draft loses the watermark, and only then is each letter logged
        // again.
        marcasSemValor(d, false);
        for (d.Q_CartaFreteImpressa.first(); !d.Q_CartaFreteImpressa.eof(); d.Q_CartaFreteImpressa.next())
            registrarImpressaoCartaFrete(numero(d.Q_CartaFreteImpressa, "SEQUENCIAL_CARTA_FRETE"));
    }
    imprimirCartaFreteImpressa(p_imprimir);
}

void TF_eDocBase::imprimirCartaFreteImpressa(bool p_imprimir)
{
    TCartaFrete& d = cartaFrete();
    // The caller may have walked the query to its end, so it is rewound here. The watermarks are
    // not touched: the caller must have set them.
    d.Q_CartaFreteImpressa.first();
    d.ppDBCartaFrete.setDataSet(&d.Q_CartaFreteImpressa);
    imprimirOuVisualizar(d.ppCartaFrete, p_imprimir);
}

void TF_eDocBase::registrarImpressaoCartaFrete(double letter)
{
    // The rows written here are the ones imprimeCartaFrete counts to tell a printed letter from a
    // new one, so this insert is what moves a letter to the reprint path.
    plat::db::Query q;
    q.setObjectName(QStringLiteral("qryImpressaocartaFrete"));
    q.sql.assign({QStringLiteral("INSERT INTO KALVO_FIS.CTE_CARTA_FRETE_EMISSAO (ID_CTE_CARTA_FRETE_EMISSAO, ID_CTE_CARTA_FRETE, USUARIO, DATA)"),
                  QStringLiteral("VALUES (KALVO_FIS.SQ_CTE_CARTA_FRETE_EMISSAO.NEXTVAL, :id_cte_carta_frete, :usuario,"),
                  QStringLiteral("        TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'))")});
    q.param(QStringLiteral("id_cte_carta_frete")).setAsFloat(letter);
    q.param(QStringLiteral("usuario")).setAsString(U_KALVO::UsuarioAtual());
    // The time is the server's, sent as text. The pattern has to match the TO_DATE mask in the
    // statement, day first and with a 24-hour clock.
    q.param(QStringLiteral("data")).setAsString(U_KALVO::DataHoraServidor().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")));
    q.execSql();
}

// ---- conference prints ----

void TF_eDocBase::imprimirConferenciaCTe(bool manual)
{
    TCartaFrete& d = cartaFrete();
    d.Q_DacteConferencia.close();
    // The SQL turns this into the key: 1 reads the ids under 25, 0 those under 5. They must have
    // been inserted before this call.
    d.Q_DacteConferencia.param(QStringLiteral("manual")).setAsInteger(manual ? 1 : 0);
    d.Q_DacteConferencia.open();
    // With no ids under the key there is no preview and no message.
    if (d.Q_DacteConferencia.isEmpty()) return;
    U_Preview::Visualiza(manual ? d.ppRCT : d.DacteConferencia);
}

// Needed before a new series of prints, since the header callback only ever adds to the counter.
void TF_eDocBase::reiniciarContadorConferencia() { cartaFrete().pagina = 0; }

// ---- incoming invoices of the freight letters ----

void TF_eDocBase::geraNotaEntradaCartaFrete()
{
    // Works on the rows the last imprimeCartaFrete left in the two queries, so it has to follow
    // that call. If neither query has been opened, nothing happens.
    TCartaFrete& d = cartaFrete();
    auto gerar = [](double id_cte) {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("begin"), QStringLiteral("  KALVO_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE(:id_cte);"),
                      QStringLiteral("end;")});
        q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
        // An error is not caught here, so it ends the run and the letters after it get no invoice
        // in this call.
        q.execSql();
    };
    // Letters printed for the first time are passed on without looking for an existing invoice.
    if (d.Q_CartaFrete.active())
        for (d.Q_CartaFrete.first(); !d.Q_CartaFrete.eof(); d.Q_CartaFrete.next()) gerar(numero(d.Q_CartaFrete, "ID_CTE"));
    if (d.Q_CartaFreteImpressa.active())
        for (d.Q_CartaFreteImpressa.first(); !d.Q_CartaFreteImpressa.eof(); d.Q_CartaFreteImpressa.next()) {
            const plat::Variant nota = U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.NOTA_ENTRADA"), QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"),
                                                           QStringLiteral("SEQUENCIAL_CARTA_FRETE"), QString(),
                                                           plat::Variant(numero(d.Q_CartaFreteImpressa, "SEQUENCIAL_CARTA_FRETE")));
            // A reprinted letter may already have its invoice from the earlier print. The lookup
            // goes by the letter's own sequence, while the procedure takes the CT-e, and only a
            // letter without an invoice is passed on.
            if (nota.isNull()) gerar(numero(d.Q_CartaFreteImpressa, "ID_CTE"));
        }
}

} // namespace C_eDoc
