/*
 * Prints selected invoices on report layouts stored in the database. One query reads the invoice
 * with its related records, a second reads its items, and a third fetches the layout that the
 * invoice's category points to. For each invoice the data sources, pipelines and report are built
 * anew, the layout text is parsed into the report, and the result goes to a replaceable printer
 * function before the invoice's situation is updated. The queries outlast the single invoice and
 * are reopened with new parameters. A failure that ends the loop leaves the invoices already
 * handled printed and marked.
 */
#include "fiscal_documents/C_eDoc_Formulario.h"

#include <stdexcept>
#include <QObject>
#include <QSet>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/TelaEDoc.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/report/Template.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc_Formulario {

using plat::u;
using namespace plat::ui;
namespace reg = fiscal_dialogs::api::DialogRegistry;
namespace rep = plat::report;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;

// The invoice's columns the query gives in the layouts' own form instead of the stored one.
const QSet<QString>& colunasDerivadas()
{
    // Names are in upper case because SqlNotaFiscal compares them with toUpper(). A column listed
    // here is left out of the plain NF columns, so SqlNotaFiscal must supply it itself under the
    // same alias. Listing one without adding its expression takes it away from the layouts; adding
    // an expression without listing it selects the name twice.
    static const QSet<QString> c = {
        QStringLiteral("CNPJ_CPF_DEST"), QStringLiteral("TOTAL_PRODUTOS"), QStringLiteral("BASE_CALCULO_ICMS"),
        QStringLiteral("VALOR_ICMS"), QStringLiteral("VALOR_FRETE"), QStringLiteral("DESPESAS_ACESSORIAS"),
        QStringLiteral("VALOR_SEGURO"), QStringLiteral("TRANSP_BASE_ICMS_RETENCAO"), QStringLiteral("TRANSP_VALOR_ICMS_RETENCAO"),
        QStringLiteral("TRANSP_ALIQUOTA_ICMS_RETENCAO"), QStringLiteral("PESO_BRUTO"), QStringLiteral("PESO_LIQUIDO"),
        QStringLiteral("PROTOCOLO"), QStringLiteral("PROTOCOLO_CANCELAMENTO")};
    return c;
}

// The stored columns of the invoice table in their order, from the table itself (so a column a
// later schema adds reaches the layouts too).
QStringList colunasNotaFiscal()
{
    // The false condition fetches no rows, yet the open cursor still describes the columns. The
    // names are copied before the close. A failure to open passes to SqlNotaFiscal, which has a
    // fallback for it.
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT * FROM KALVO_NFE.NOTA_FISCAL WHERE 1 = 0"));
    q.open();
    QStringList nomes = q.fieldNames();
    q.close();
    return nomes;
}

// Both %1 marks take the same name, so the expression keeps the column's own alias. The result is
// text, not a number: a null VALOR_FRETE becomes 0.00 and 1234.5 becomes 1234.50, with FM dropping
// the padding blanks.
QString doisDecimais(const char* coluna)
{
    return QStringLiteral("TO_CHAR(NVL(NF.%1, 0), 'FM999999999990.00') %1").arg(QString::fromLatin1(coluna));
}

} // namespace

// Builds the statement one text line at a time: stored columns first, then the derived ones, then
// the joins. It queries the database for the stored columns when called, so the text reflects the
// table as it stood at that moment.
QStringList SqlNotaFiscal()
{
    QStringList armazenadas;
    try {
        for (const QString& c : colunasNotaFiscal())
            if (!colunasDerivadas().contains(c.toUpper())) armazenadas << QStringLiteral("NF.") + c;
    } catch (const std::exception&) {
        // No connection yet: the key and number are enough to borrow the text from.
        armazenadas = {QStringLiteral("NF.ID_NOTA_FISCAL"), QStringLiteral("NF.NOTA_FISCAL")};
    }
    QStringList sql = {QStringLiteral("SELECT /*PRG# 6822*/")};
    // Six columns go on each line; 14 columns give lines of 6, 6 and 2. The trailing comma is
    // right even on the last line because the SEL column follows in every case.
    for (int i = 0; i < armazenadas.size(); i += 6) sql << QStringLiteral("       ") + armazenadas.mid(i, 6).join(QStringLiteral(", ")) + u',';
    // The document number gets a dash before its last character, so 800123456 reads 80012345-6.
    sql << QStringLiteral("       1 SEL,")
        << QStringLiteral("       SUBSTR(NF.CNPJ_CPF_DEST, 1, LENGTH(NF.CNPJ_CPF_DEST) - 1) || '-' || SUBSTR(NF.CNPJ_CPF_DEST, -1) CNPJ_CPF_DEST,")
        << QStringLiteral("       NF.LOGRADOURO_DEST || ', ' || NF.NUMERO_DEST ENDERECO_DEST,");
    for (const char* c : {"TOTAL_PRODUTOS", "BASE_CALCULO_ICMS", "VALOR_ICMS", "VALOR_FRETE", "DESPESAS_ACESSORIAS", "VALOR_SEGURO",
                          "TRANSP_BASE_ICMS_RETENCAO", "TRANSP_VALOR_ICMS_RETENCAO", "TRANSP_ALIQUOTA_ICMS_RETENCAO", "PESO_BRUTO",
                          "PESO_LIQUIDO"})
        sql << QStringLiteral("       ") + doisDecimais(c) + u',';
    // TIPO_DOCUMENTO 1 takes category, layout and currency index from the outgoing side; other
    // values use the incoming category and index 1. A missing layout becomes 0, which
    // imprimirNotas treats as not registered. The NULL tests on the protocols avoid printing a
    // bare " - ". NVL on the advance keeps VALOR_LIQUIDO filled without a sales order: 1000 less
    // 250 gives 750, and 1000 with no order stays 1000. Apart from the invoice itself every table
    // is outer joined, so an invoice lacking an order, shipment or carrier still returns its row.
    sql << QStringLiteral("       EM.CGC CNPJ_EMIT, DECODE(NF.TIPO_DOCUMENTO, 1, 'Saída', 'Entrada') TIPO,")
        << QStringLiteral("       SUBSTR(KALVO_NFE.DESCRICAO_SITUACAO(NF.SITUACAO), 1, 100) SITUACAO_NOTA,")
        << QStringLiteral("       KALVO_NFE.DESCRICAO_FORMA_EMISSAO(NF.FORMA_EMISSAO) MODO,")
        << QStringLiteral("       DECODE(NF.PROTOCOLO, NULL, NULL, NF.PROTOCOLO || ' - ' || TO_CHAR(NF.DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')) PROTOCOLO,")
        << QStringLiteral("       DECODE(NF.PROTOCOLO_CANCELAMENTO, NULL, NULL,")
        << QStringLiteral("              NF.PROTOCOLO_CANCELAMENTO || ' - ' || TO_CHAR(NF.DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')) PROTOCOLO_CANCELAMENTO,")
        << QStringLiteral("       NVL(DECODE(NF.TIPO_DOCUMENTO, 1, CP.ID_LAYOUT_NOTA_FISCAL, CE.ID_LAYOUT_NOTA_FISCAL), 0) ID_LAYOUT_NOTA_FISCAL,")
        << QStringLiteral("       DECODE(NF.TIPO_DOCUMENTO, 1, CP.DESCRICAO, CE.DESCRICAO) DESC_CATEGORIA,")
        << QStringLiteral("       DECODE(CPG.TIPO, NULL, NULL, 0, 'CONTADO', 'CREDITO') CONDICAO_VENDA, PD.SEQUENCIAL_CONDICAO_PAGAMENTO,")
        << QStringLiteral("       (SELECT MAX(IC.DIAS) FROM KALVO_VEN.ITEM_CONDICAO_PAGAMENTO IC")
        << QStringLiteral("         WHERE IC.SEQUENCIAL_CONDICAO_PAGAMENTO = PD.SEQUENCIAL_CONDICAO_PAGAMENTO) PRAZO,")
        << QStringLiteral("       KALVO.EXTENSO_ESPANHOL(NF.VALOR_TOTAL, DECODE(NF.TIPO_DOCUMENTO, 1, NVL(PD.CODIGO_INDICE, 1), 1)) VALOR_TOTAL_EXTENSO,")
        << QStringLiteral("       (SELECT NVL(SUM(I.VALOR_ICMS), 0) FROM KALVO_NFE.ITEM_NOTA I")
        << QStringLiteral("         WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL AND I.ALIQUOTA_ICMS = 5) VALOR_IVA_5,")
        << QStringLiteral("       (SELECT NVL(SUM(I.VALOR_ICMS), 0) FROM KALVO_NFE.ITEM_NOTA I")
        << QStringLiteral("         WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL AND I.ALIQUOTA_ICMS = 10) VALOR_IVA_10,")
        << QStringLiteral("       (SELECT NVL(SUM(I.VALOR_ICMS), 0) FROM KALVO_NFE.ITEM_NOTA I")
        << QStringLiteral("         WHERE I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL AND I.ALIQUOTA_ICMS IN (5, 10)) VALOR_IVA,")
        << QStringLiteral("       RO.DATA_ROMANEIO DATA_SAIDA_ROMANEIO, EQ.MARCA DESC_MARCA_VEICULO, TR.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSP,")
        << QStringLiteral("       TR.CGC CNPJ_TRANSP, FU.NOME NOME_MOTORISTA, FU.RG RG_MOTORISTA, FU.ENDERECO ENDERECO_MOTORISTA,")
        << QStringLiteral("       EM.ENDERECO || ', ' || EM.NUMERO || ' - ' || EM.CIDADE PONTO_PARTIDA,")
        << QStringLiteral("       NF.LOGRADOURO_DEST || ', ' || NF.NUMERO_DEST || ' - ' || NF.MUNICIPIO_DEST PONTO_CHEGADA,")
        << QStringLiteral("       'EMBARQUE No.: ' || NS.SEQUENCIAL_ROMANEIO || ' Pedido: ' || PD.NUMERO_PEDIDO || ' NF: ' || NF.NOTA_FISCAL RODAPE,")
        << QStringLiteral("       KALVO.EXTENSO_INGLES(NF.VALOR_TOTAL, DECODE(NF.TIPO_DOCUMENTO, 1, NVL(PD.CODIGO_INDICE, 1), 1)) VALOR_TOTAL_EXTENSO_INGLES,")
        << QStringLiteral("       NF.VALOR_TOTAL - NVL(OV.VALOR_ADIANTAMENTO, 0) VALOR_LIQUIDO,")
        << QStringLiteral("       OV.NUMERO_REFERENCIA_FRIGORIFICO, OV.DESCRICAO DESC_ORDEM_VENDA, OV.VALOR_ADIANTAMENTO, OV.NOME_NAVIO,")
        << QStringLiteral("       OV.CODIGO_INCOTERMS, OV.DESCRICAO_INCOTERMS DESC_INCOTERMS,")
        << QStringLiteral("       (SELECT MAX(CT.NUMERO_CONTAINER) FROM KALVO_VEN.CONTAINER CT WHERE CT.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO) NUMERO_CONTAINER,")
        << QStringLiteral("       (SELECT MAX(IV.NUMERO_INVOICE) FROM KALVO_VEN.INVOICE IV WHERE IV.ID_ORDEM_VENDA = PD.ID_ORDEM_VENDA) NUMERO_INVOICE,")
        << QStringLiteral("       DECODE(NF.TIPO_DOCUMENTO, 1, NS.OBSERVACOES_CORPO) OBSERVACOES_CORPO,")
        << QStringLiteral("       SUBSTR(NF.NATUREZA_OPERACAO, 1, 4) CODIGO_NATUREZA_OPERACAO, SUBSTR(NF.NATUREZA_OPERACAO, 5) DESC_NATUREZA_OPERACAO,")
        << QStringLiteral("       TO_CHAR(SYSDATE, 'HH24:MI:SS') HORA_EMISSAO,")
        << QStringLiteral("       DECODE(NF.TIPO_DOCUMENTO, 0, 'X', '') ENTRADA, DECODE(NF.TIPO_DOCUMENTO, 1, 'X', '') SAIDA")
        << QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA EM, KALVO_MAT.NOTA_SAIDA NS, KALVO_MAT.NOTA_ENTRADA NE,")
        << QStringLiteral("       KALVO_VEN.CATEGORIA_PEDIDO CP, KALVO_MAT.CATEGORIA_NOTA_ENTRADA CE, KALVO_VEN.PEDIDO PD,")
        << QStringLiteral("       KALVO_VEN.CONDICAO_PAGAMENTO CPG, KALVO_VEN.ORDEM_VENDA OV, KALVO_VEN.ROMANEIO RO,")
        << QStringLiteral("       KALVO_VEN.TRANSPORTADORA TR, KALVO_FRO.EQUIPAMENTO EQ, KALVO_RH.FUNCIONARIO FU")
        << QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal")
        << QStringLiteral("   AND EM.CODIGO_EMPRESA (+) = NF.CODIGO_EMPRESA")
        << QStringLiteral("   AND NS.ID_NOTA_FISCAL (+) = NF.ID_NOTA_FISCAL")
        << QStringLiteral("   AND NE.ID_NOTA_FISCAL (+) = NF.ID_NOTA_FISCAL")
        << QStringLiteral("   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO (+) = NS.SEQUENCIAL_CATEGORIA_PEDIDO")
        << QStringLiteral("   AND CE.SEQUENCIAL_CATEGORIA_ENTRADA (+) = NE.SEQUENCIAL_CATEGORIA_ENTRADA")
        << QStringLiteral("   AND PD.SEQUENCIAL_PEDIDO (+) = NS.SEQUENCIAL_PEDIDO")
        << QStringLiteral("   AND CPG.SEQUENCIAL_CONDICAO_PAGAMENTO (+) = PD.SEQUENCIAL_CONDICAO_PAGAMENTO")
        << QStringLiteral("   AND OV.ID_ORDEM_VENDA (+) = PD.ID_ORDEM_VENDA")
        << QStringLiteral("   AND RO.SEQUENCIAL_ROMANEIO (+) = NS.SEQUENCIAL_ROMANEIO")
        << QStringLiteral("   AND TR.SEQUENCIAL_TRANSPORTADORA (+) = NF.SEQUENCIAL_TRANSPORTADORA")
        << QStringLiteral("   AND EQ.ID_EQUIPAMENTO (+) = RO.CODIGO_VEICULO")
        << QStringLiteral("   AND FU.CODIGO_FUNCIONARIO (+) = RO.CODIGO_MOTORISTA");
    return sql;
}

// The inner select works out each item's figures and the outer one adds totals with OVER (), which
// repeats them on each row without collapsing the items. Shipped quantities are summed per product
// before the join, so several shipment rows for one product do not multiply the item. The
// parameter name occurs twice in the text and stands for the same invoice in both places.
QStringList SqlItemNota()
{
    // For items measured in KG the invoiced quantity is the weight and the shipped quantity is the
    // unit count; for other units the roles swap. An item of 250.5 KG with 10 shipped yields
    // QUANTIDADE 10, PESO 250.5 and a description starting "10 UNID." and ending "250,50 KG.". A
    // null or zero rate counts as exempt, while a rate other than 0, 5 or 10 enters none of the
    // three bases. TOTAL_ITEM is formatted text; VALOR_TOTAL_ITEM keeps the number for
    // calculations.
    return {QStringLiteral("SELECT /*PRG# 6823*/ X.*,"),
            QStringLiteral("       X.QUANTIDADE || ' UNID. ' || X.DESCRICAO || ' ' || REPLACE(TO_CHAR(X.PESO, 'FM999999990.00'), '.', ',') || ' KG.' DESC_ITEM,"),
            QStringLiteral("       SUM(X.BASE_IVA_ISENTAS) OVER () TOTAL_IVA_ISENTAS, SUM(X.BASE_IVA_5) OVER () TOTAL_IVA_5,"),
            QStringLiteral("       SUM(X.BASE_IVA_10) OVER () TOTAL_IVA_10, SUM(X.QUANTIDADE) OVER () QUANTIDADE_TOTAL,"),
            QStringLiteral("       SUM(X.PESO) OVER () PESO_TOTAL"),
            QStringLiteral("  FROM (SELECT I.NUMERO_ITEM, I.CODIGO_PRODUTO,"),
            QStringLiteral("               CASE WHEN I.UNIDADE_MEDIDA = 'KG' THEN NVL(SP.QUANTIDADE, 0) ELSE NVL(I.QUANTIDADE, 0) END QUANTIDADE,"),
            QStringLiteral("               CASE WHEN I.UNIDADE_MEDIDA = 'KG' THEN NVL(I.QUANTIDADE, 0) ELSE NVL(SP.QUANTIDADE, 0) END PESO,"),
            QStringLiteral("               I.QUANTIDADE_COMERCIAL QUANTIDADECOMERCIAL, I.DESCRICAO,"),
            QStringLiteral("               TO_CHAR(NVL(I.VALOR_UNITARIO, 0), 'FM999999999990.00') VALOR_UNITARIO,"),
            QStringLiteral("               CASE WHEN NVL(I.ALIQUOTA_ICMS, 0) = 0 THEN NVL(I.TOTAL_ITEM, 0) ELSE 0 END BASE_IVA_ISENTAS,"),
            QStringLiteral("               CASE WHEN I.ALIQUOTA_ICMS = 5 THEN NVL(I.TOTAL_ITEM, 0) ELSE 0 END BASE_IVA_5,"),
            QStringLiteral("               CASE WHEN I.ALIQUOTA_ICMS = 10 THEN NVL(I.TOTAL_ITEM, 0) ELSE 0 END BASE_IVA_10,"),
            QStringLiteral("               I.UNIDADE_MEDIDA, TO_CHAR(NVL(I.TOTAL_ITEM, 0), 'FM999999999990.00000') TOTAL_ITEM,"),
            QStringLiteral("               I.TOTAL_ITEM VALOR_TOTAL_ITEM, I.NCM CLASSIFICACAO_FISCAL, LPAD(NVL(I.CST_ICMS, '0'), 3, '0') SITUACAO_TRIBUTARIA"),
            QStringLiteral("          FROM KALVO_NFE.ITEM_NOTA I,"),
            QStringLiteral("               (SELECT NS.ID_NOTA_FISCAL, SP.SEQUENCIAL_PRODUTO, SUM(SP.QUANTIDADE) QUANTIDADE"),
            QStringLiteral("                  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ITEM_SAIDA_PRODUTO SP"),
            QStringLiteral("                 WHERE NS.ID_NOTA_FISCAL = :id_nota_fiscal AND SP.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"),
            QStringLiteral("                 GROUP BY NS.ID_NOTA_FISCAL, SP.SEQUENCIAL_PRODUTO) SP"),
            QStringLiteral("         WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal"),
            QStringLiteral("           AND SP.ID_NOTA_FISCAL (+) = I.ID_NOTA_FISCAL AND SP.SEQUENCIAL_PRODUTO (+) = I.SEQUENCIAL_PRODUTO) X"),
            QStringLiteral(" ORDER BY X.NUMERO_ITEM")};
}

// Goes through the whole selection before complaining, so one message names all the refused
// documents. The cursor is left past the last row, and a caller that needs a current row must
// reposition it.
void verificaSelecaoAutorizada(plat::db::DataSet& selecao)
{
    QStringList recusadas;
    int linhas = 0;
    for (selecao.first(); selecao.active() && !selecao.eof(); selecao.next()) {
        ++linhas;
        const QString s = campo(selecao, "SITUACAO");
        // Situations D and P pass only when FORMA_EMISSAO differs from 1: D with 2 is accepted, D
        // with 1 is refused. Situation A passes whatever the form of emission.
        const bool contingencia = (s == u"D" || s == u"P") && selecao.field(QStringLiteral("FORMA_EMISSAO")).asInteger() != 1;
        if (s != u"A" && !contingencia) recusadas << campo(selecao, "NUMERO_DOCUMENTO");
    }
    if (!recusadas.isEmpty()) {
        messageDlg(u("Não é permitido a impressão dos Documentos da(s) nota(s) ") + recusadas.join(u',')
                       + u(" pois somente é permitido a impressão de Documentos de notas fiscais Autorizadas ou Emitidas em "
                           "Contingência! "),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // An empty selection also leaves recusadas empty, so the row count is what tells it apart from
    // a fully accepted one.
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        plat::abortSilently();
    }
}

// Returns a reference to the one printer function shared by the whole program. An empty function
// is replaced by the default on each call, so callers can invoke the result without testing it. A
// replacement must throw when printing fails, since imprimirNotas marks the invoice as soon as the
// call returns.
TImpressoraNota& impressoraNota()
{
    static TImpressoraNota i;
    if (!i)
        i = [](const rep::Document& doc, const QString& impressora) {
            QString falha;
            if (!rep::printDocument(doc, impressora, &falha)) erro(falha);
        };
    return i;
}

// Swaps the shared printer function and returns the former one, so a caller can put it back
// afterwards. The former value is read through impressoraNota() and is therefore never empty.
TImpressoraNota setImpressoraNota(TImpressoraNota impressora)
{
    TImpressoraNota anterior = impressoraNota();
    impressoraNota() = std::move(impressora);
    (void)impressoraNota();   // an empty one is the real printer again
    return anterior;
}

// Creates the three queries with tela as their parent and gives them their text without opening
// them; criarPipelinesNotaFiscal and imprimirNotas do that later. The scroll handler captures this
// object, so Q_NotaFiscal must not scroll once the object is gone.
TImpressaoFormulario::TImpressaoFormulario(QObject* tela) : tela_(tela)
{
    auto consulta = [tela](const char* nome, const QStringList& sql) {
        auto* q = new plat::db::Query(tela);
        q->setObjectName(QString::fromLatin1(nome));
        q->sql.assign(sql);
        return q;
    };
    Q_NotaFiscal = consulta("Q_NotaFiscal", SqlNotaFiscal());
    Q_ItemNota = consulta("Q_ItemNota", SqlItemNota());
    ppQ_Reports = consulta("ppQ_Reports", {QStringLiteral("SELECT /*PRG# 6821*/ L.* FROM KALVO_FIS.LAYOUT_NOTA_FISCAL L"),
                                           QStringLiteral(" WHERE L.ID_LAYOUT_NOTA_FISCAL = :id_layout_nota_fiscal")});
    // A new current invoice reads its items again.
    Q_NotaFiscal->afterScroll = [this](plat::db::DataSet&) {
        // Without a current invoice there is no key to read, so the items query stays as it is.
        // criarPipelinesNotaFiscal counts on this and opens the items itself in that case.
        if (!Q_NotaFiscal->active() || Q_NotaFiscal->isEmpty()) return;
        Q_ItemNota->close();
        Q_ItemNota->param(QStringLiteral("id_nota_fiscal")).setAsFloat(numero(*Q_NotaFiscal, "ID_NOTA_FISCAL"));
        Q_ItemNota->open();
    };
}

// Defined here because the report, data source and pipeline types are complete in this place, as
// unique_ptr needs in order to destroy them.
TImpressaoFormulario::~TImpressaoFormulario() = default;

// Reports a refusal by message and returns false instead of aborting, so the caller decides how to
// leave. It accepts only invoices in situation D, a different rule from verificaSelecaoAutorizada.
bool TImpressaoFormulario::validarSelecaoImpressao(plat::db::DataSet& sel)
{
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    // Fifty rows pass and the fifty-first is refused.
    if (sel.recordCount() >= 51) {
        messageDlg(u("Atenção! Envio não permitido, selecione no máximo 50 Notas"), MsgType::Warning);
        return false;
    }
    // The situations are checked through the keys stored in CLAUSULA_IN under CHAVE 1, not through
    // sel, so that table must hold the same selection before the call. NVL matters: a null
    // compared with 'D' is neither true nor false, and without it such an invoice would escape the
    // count. A single invoice outside D blocks the whole batch.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NVL(SITUACAO, ' ') <> 'D'")});
    q.open();
    if (q.field(0).asInteger() > 0) {
        messageDlg(u("Atenção! Somente é permitido imprimir Notas em Digitação!"), MsgType::Warning);
        return false;
    }
    return true;
}

// Looks the form setter up in the registry at run time. Its absence is not fatal: the text goes to
// log, if one was given, and printing continues.
void TImpressaoFormulario::AtribuiPropriedadesImpressora(const std::function<void(const QString&)>& log)
{
    const QString nome = QString::fromLatin1(fiscal_dialogs::api::kSetCustomForm);
    const auto* f = reg::get<fiscal_dialogs::api::TSetCustomForm>(nome);
    // Both the pointer and the function it points to are tested, since a registered entry may
    // itself be empty.
    if (!f || !*f) {
        if (log) log(reg::unavailableText(nome));
        return;
    }
    (*f)(QStringLiteral("Custom"), 18, 18);
}

// Replacing the report also destroys the former one. imprimirNotas does this before removing the
// pipelines, because the old report was bound to them by raw pointer.
void TImpressaoFormulario::CriaNovoReport() { CurrentReport = std::make_unique<rep::Report>(); }

// Pipelines go before the data sources, the reverse of the order in which they were built. The
// queries stay open, and calling this with nothing built yet does no harm.
void TImpressaoFormulario::removerPipelinesNotaFiscal()
{
    RBpp_NotaFiscal.reset();
    RBpp_ItemNota.reset();
    DS_NotaFiscal.reset();
    DS_ItemNota.reset();
}

// Rebuilds the data side for one invoice. Both queries are closed and given the key before either
// opens, so the items never belong to the previous invoice. The former pipelines are expected to
// be gone already, through removerPipelinesNotaFiscal.
void TImpressaoFormulario::criarPipelinesNotaFiscal(double idNotaFiscal)
{
    Q_NotaFiscal->close();
    Q_NotaFiscal->param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    Q_ItemNota->close();
    Q_ItemNota->param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    Q_NotaFiscal->open();
    // Opening the invoice may already have opened the items through the scroll handler. This
    // covers the case where it did not, such as a key that finds no invoice, so the items pipeline
    // still gets an open data set.
    if (!Q_ItemNota->active()) Q_ItemNota->open();
    DS_NotaFiscal = std::make_unique<plat::db::DataSource>();
    DS_NotaFiscal->setObjectName(QStringLiteral("DS_NotaFiscal"));
    DS_NotaFiscal->setDataSet(Q_NotaFiscal);
    DS_ItemNota = std::make_unique<plat::db::DataSource>();
    DS_ItemNota->setObjectName(QStringLiteral("DS_ItemNota"));
    DS_ItemNota->setDataSet(Q_ItemNota);
    // The pipelines take their data sets from the data sources, so setDataSet has to come first.
    RBpp_NotaFiscal = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(DS_NotaFiscal->dataSet());
    RBpp_ItemNota = std::make_unique<U_Relatorio_Default::TDataSetPipeline>(DS_ItemNota->dataSet());
}

// Update and commit travel in one block, so each invoice is made permanent on its own and a later
// failure in the batch does not undo it. The commit also closes whatever else is pending in the
// same session. With situation A the invoice no longer passes validarSelecaoImpressao, which asks
// for D.
void TImpressaoFormulario::setarNotaImpressa(double idNotaFiscal)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'A' where ID_NOTA_FISCAL = :id_nota;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_nota")).setAsFloat(idNotaFiscal);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a situação da Nota para Impressa! ") + "\r" + plat::ui::errorText(e));
    }
}

// Prints the rows in the selection's order and stops at the first problem. With three invoices and
// no layout for the second, the first is printed and marked while the other two stay untouched.
// The selection must have at least one row, and falha must be callable because it is invoked
// without a test; log may be empty.
void TImpressaoFormulario::imprimirNotas(plat::db::DataSet& selecao, U_ControleTipoDocumento::ITelaEDoc& tela, Form& form,
                                         const QString& impressora, const std::function<void(const QString&)>& log,
                                         const std::function<void(const QString&)>& falha)
{
    using fiscal_dialogs::api::ITF_eDocValidaNumeroNota;
    AtribuiPropriedadesImpressora(log);
    const QString nome = QString::fromLatin1(ITF_eDocValidaNumeroNota::kNome);
    const auto* f = reg::get<ITF_eDocValidaNumeroNota::Fabrica>(nome);
    // Unlike the form setter, the confirmation dialog is required: without it nothing is printed.
    if (!f || !*f) {
        messageDlg(reg::unavailableText(nome), MsgType::Warning);
        return;
    }
    std::unique_ptr<ITF_eDocValidaNumeroNota> confirmacao = (*f)(tela);
    selecao.first();
    // The user confirms once for the whole batch, with the first document's number. Any result but
    // Ok leaves before an invoice has been touched.
    confirmacao->setNumeroNota(selecao.field(QStringLiteral("NUMERO_DOCUMENTO")).asInteger());
    if (confirmacao->ShowModal() != Result::Ok) return;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const double id = numero(selecao, "ID_NOTA_FISCAL");
        CriaNovoReport();
        removerPipelinesNotaFiscal();
        criarPipelinesNotaFiscal(id);
        // Zero stands both for an invoice the query did not find and for a category without a
        // layout, so one test below handles the two.
        const double layout = Q_NotaFiscal->isEmpty() ? 0 : numero(*Q_NotaFiscal, "ID_LAYOUT_NOTA_FISCAL");
        if (layout <= 0) {
            messageBox(u("Layout não cadastrado na Categoria ") + campo(*Q_NotaFiscal, "DESC_CATEGORIA") + u("! Por favor, verifique!"),
                       form.caption(), Btn::Ok, MsgType::Error);
            return;
        }
        ppQ_Reports->close();
        ppQ_Reports->param(QStringLiteral("id_layout_nota_fiscal")).setAsFloat(layout);
        ppQ_Reports->open();
        // Read before parsing so that the failure message can name the layout.
        const QString descricao = ppQ_Reports->isEmpty() ? QString() : campo(*ppQ_Reports, "DESCRICAO");
        try {
            // A missing layout row is thrown as the same error type as a bad template, so both
            // reach the one handler that reports them.
            if (ppQ_Reports->isEmpty()) throw rep::TemplateError(0, u("layout não encontrado"));
            *CurrentReport = rep::parseTemplate(campo(*ppQ_Reports, "LAYOUT"));
        } catch (const rep::TemplateError& e) {
            falha(u("O layout \"") + descricao + u("\" da Categoria ") + campo(*Q_NotaFiscal, "DESC_CATEGORIA")
                  + u(" não é um modelo de relatório desta instalação e nada foi impresso.") + "\r" + plat::ui::errorText(e));
            return;
        }
        // Name and pipelines are set after parsing because the assignment of the parsed template
        // replaces the whole report, including anything set on it earlier.
        CurrentReport->name = descricao;
        rep::bindData(*CurrentReport, QStringLiteral("RBpp_NotaFiscal"), RBpp_NotaFiscal.get());
        rep::bindData(*CurrentReport, QStringLiteral("RBpp_ItemNota"), RBpp_ItemNota.get());
        try {
            // The mark comes after the printer call, so an exception from the printer leaves the
            // invoice's situation unchanged.
            impressoraNota()(CurrentReport->render(), impressora);
            setarNotaImpressa(id);
        } catch (const plat::SilentAbort&) {
            // Passed on untouched, and caught ahead of the general handler, so that a silent abort
            // does not end up as a failure message.
            throw;
        } catch (const std::exception& e) {
            falha(plat::ui::errorText(e));
            return;
        }
    }
}

// Entry point for a screen's selection. The checks run on the screen's Q_NFeSelecionada, while the
// rows printed come from selecao, so both must describe the same invoices. The screen is passed on
// twice, once as the dialog's host and once as the form whose caption titles messages.
void TImpressaoFormulario::imprimirSelecao(C_eDoc::TF_eDocBase& tela, plat::db::DataSet& selecao,
                                           const std::function<void(const QString&)>& log,
                                           const std::function<void(const QString&)>& falha)
{
    if (!validarSelecaoImpressao(*tela.Q_NFeSelecionada)) return;
    // Restores the selection on each way out from here on, including exceptions. A selection
    // refused above returns before this object exists and is not restored.
    struct Volta {
        C_eDoc::TF_eDocBase& t;
        plat::db::DataSet& s;
        ~Volta()
        {
            // An exception leaving a destructor would end the program, so a failed restore is
            // swallowed.
            try {
                t.restaurarSelecaoNFe(s);
            } catch (const std::exception&) {
            }
        }
    } volta{tela, selecao};
    plat::db::DataSet& preferencias = *tela.Q_UsuarioPreferencias;
    // Without an open preferences row the printer name stays empty, and it is handed to the
    // printer function in that form.
    const QString impressora =
        preferencias.active() && !preferencias.isEmpty() ? campo(preferencias, "IMPRESSORA").trimmed() : QString();
    imprimirNotas(selecao, tela, tela, impressora, log, falha);
}

} // namespace C_eDoc_Formulario
