// The duplicata candidates and their check (U_eDoc_Documentos.h).
#include "fiscal_documents/U_eDoc_Documentos.h"
#include "fiscal_documents/internal/Campos.h"

#include "frame/U_KALVO.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"

namespace U_eDoc {

using plat::u;

namespace {

using fiscal_documents::campos::preparar;

// ---- queries ----

void prepararConsultas(TF_eDoc::TDocumentos& d)
{
    // Counts the shipment's orders whose representative has commission type 3.
    // escolherSqlDuplicata only tests whether the count is above zero, so one such order decides
    // for the whole shipment.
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
    // Returns the same columns as Q_Impressao_Duplicata but differs in two ways: it does not
    // restrict the titles to collection type CA, and it takes the customer from the title instead
    // of from the note. Both statements give one row per link between a title and a note, so a
    // note with three linked titles can yield three rows.
    d.Q_Impressao_Duplicata_MetodoC = QStringLiteral(
        "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO, TR.DATA_EMISSAO, TR.DATA_VENCIMENTO, TR.VALOR,"
        " NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO, C.BAIRRO, C.CIDADE,"
        " C.UF, C.CEP"
        " FROM KALVO_FIN.TITULO_RECEBER TR, KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_MAT.NOTA_SAIDA NS,"
        " KALVO_FIN.CLIENTE C"
        " WHERE RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER AND NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA"
        " AND C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE");
    // Reads no receivable titles; the duplicata is made up from the invoice. Note 1234 gets number
    // 1234-1, falls due on its issue date and carries the invoice total. The aliases repeat the
    // names of the title statements, so a routine can read number, dates and value alike, but
    // SEQUENCIAL_TITULO_RECEBER is absent.
    d.Q_Duplicata_Marchant = QStringLiteral(
        "SELECT NS.SEQUENCIAL_NOTA_SAIDA, NS.NOTA_SAIDA, TO_CHAR(NS.NOTA_SAIDA) || '-1' NUMERO_TITULO, NF.DATA_EMISSAO,"
        " NF.DATA_EMISSAO DATA_VENCIMENTO, V.VALOR_TOTAL VALOR, C.CODIGO_CLIENTE, C.RAZAO_SOCIAL, C.CGC, C.ENDERECO,"
        " C.BAIRRO, C.CIDADE, C.UF, C.CEP"
        " FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_NFE.VW_NFE2 V, KALVO_FIN.CLIENTE C"
        " WHERE NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND V.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"
        " AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE");
    // Covers notes without any linked title, which the NOT EXISTS ensures. The due date is the
    // issue date plus the longest term of the payment condition: rows of 30 and 60 days give 60,
    // and a note without a matching condition gets 0 through NVL. Like the other candidates it
    // ends inside its WHERE clause, so an added filter must begin with AND.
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

}

// The deleter is a function of this unit, where TDocumentos is complete, so code that only holds
// the pointer does not need the definition to destroy it.
void liberar(TF_eDoc::TDocumentos* d) { delete d; }

} // namespace

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos()
{
    // Owned from the start, so the structure is freed if preparing the queries throws.
    std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> d(new TF_eDoc::TDocumentos, &liberar);
    prepararConsultas(*d);
    return d;
}

} // namespace U_eDoc
