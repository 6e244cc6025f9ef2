// The incoming-invoice list: the two queries over the same SQL (grid and invoice dataset) kept
// on the same invoice, the company/date/situation filters, the posting checks of the invoice
// dataset and the situation colours of the grid.
#include "invoices/U_NotasEntrada.h"

#include <QDateEdit>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace U_NotasEntrada {

using plat::Variant;
using plat::db::Query;

// The destructor sets this back to null, but only when it points to the screen being destroyed.
TF_NotasEntrada* F_NotasEntrada = nullptr;

namespace {

// The situation the list shows and sorts by: the NF-e's own for an invoice the company issued.
QString SituacaoDaLista()
{
    // Both SqlNotasEntrada and SqlChavesNotasEntrada take this text, so sorting by the keys gives
    // the same order as the column shown. It needs the aliases NFE and V in the outer select. A
    // row without an NF-e has a null EMITENTE, which NVL turns into 1, so its own V.SITUACAO is
    // described with 'NE'.
    return QStringLiteral("       SUBSTR(CASE WHEN NVL(NFE.EMITENTE, 1) = 0 THEN KALVO_NFE.DESCRICAO_SITUACAO(NFE.SITUACAO, 'NF') ELSE KALVO_NFE.DESCRICAO_SITUACAO(V.SITUACAO, 'NE') END, 1, 255) DESC_SITUACAO");
}

// The filters both branches apply: company, book dates, permitted companies, one invoice, categories of the user.
QStringList FiltroComum()
{
    // The value 0 switches a filter off: company 0 lists all the permitted companies and CHAVE 0
    // lists all the invoices. BETWEEN includes both end dates. The text starts with WHERE, so it
    // must come after the last join and before the other filters, which start with AND. A category
    // with UTILIZA_PERMISSAO_USUARIO = 1 is listed only when the database user has a row for it.
    return {
        QStringLiteral(" WHERE (N.CODIGO_EMPRESA = :CODIGO_EMPRESA OR :CODIGO_EMPRESA = 0)"),
        QStringLiteral("   AND N.DATA_LIVRO BETWEEN :DATA_INICIAL AND :DATA_FINAL"),
        QStringLiteral("   AND N.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)"),
        QStringLiteral("   AND (N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE OR :CHAVE = 0)"),
        QStringLiteral("   AND (C.UTILIZA_PERMISSAO_USUARIO = 0 OR (C.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS (SELECT 1 FROM KALVO_MAT.CATEGORIA_ENTRADA_USUARIO CU"),
        QStringLiteral("        WHERE CU.SEQUENCIAL_CATEGORIA_ENTRADA = C.SEQUENCIAL_CATEGORIA_ENTRADA AND UPPER(CU.USUARIO) = USER)))"),
    };
}

// The category, company and index every listed invoice has.
QStringList JuncoesDoRamo()
{
    // These are inner joins, so an invoice lacking its category, company or index drops out of the
    // list. SqlNotasEntrada cuts the branch lists by position and counts on exactly three entries
    // here; adding or removing one means changing the mid() positions there.
    return {
        QStringLiteral(" INNER JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" INNER JOIN KALVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
        QStringLiteral(" INNER JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = N.CODIGO_INDICE"),
    };
}

// The origins and situations of the invoices that are not customer returns.
QStringList FiltroNotas()
{
    // Only the branch without returns applies these two lines. The return branch has its own
    // shorter list of origins and no situation test of its own.
    return {
        QStringLiteral("   AND N.ORIGEM IN ('M', 'D', 'R', 'F', 'E', 'A')"),
        QStringLiteral("   AND N.SITUACAO IN ('F', 'D', 'C', 'R')"),
    };
}

// Compared with FiltroNotas, a return may not have origin 'E' or 'A'.
const QString kOrigemDevolucoes = QStringLiteral("   AND N.ORIGEM IN ('M', 'D', 'R', 'F')");

// Invoices that are not customer returns, with the joins and filters that decide which are listed.
QStringList NotasDoRamo()
{
    // The order is fixed: one FROM line, three joins, then the filters. The first four entries are
    // therefore the FROM part, and SqlNotasEntrada puts its further joins between them and the
    // WHERE. NOT EXISTS keeps an invoice that has a return out of this branch, so that UNION ALL
    // does not list it twice.
    return QStringList{QStringLiteral("  FROM KALVO_MAT.V_NOTA_ENTRADA N")} + JuncoesDoRamo() + FiltroComum() + FiltroNotas() +
           QStringList{
               QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_VEN.DEVOLUCAO_CLIENTE DV WHERE DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA)"),
           };
}

// Customer returns, one row per return, with the joins and filters that decide which are listed.
// The returns, a few of the invoices, are read from the return rows, each joined to its invoice
// (the embedded database keeps a cross join's written order; walking every invoice of the dates
// to look for its return cost a tenth of reading the list).
QStringList DevolucoesDoRamo()
{
    // Two FROM lines and three joins make the first five entries, where SqlNotasEntrada cuts the
    // list. The CROSS JOIN has no condition of its own: the last filter line ties each return to
    // its invoice, and without it every return would be paired with every invoice the filters let
    // through.
    return QStringList{
        QStringLiteral("  FROM KALVO_VEN.DEVOLUCAO_CLIENTE DV"),
        QStringLiteral(" CROSS JOIN KALVO_MAT.V_NOTA_ENTRADA N"),
    } + JuncoesDoRamo() + FiltroComum() + QStringList{kOrigemDevolucoes, QStringLiteral("   AND DV.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA")};
}

// The NF-e of each row and the situations asked for.
QStringList FiltroExterno()
{
    // Closes the union that the callers open with "FROM (" and names it V. Each of the three flags
    // is 'S' or 'N' from its check box, and with all three at 'N' no row passes. A row with a
    // DATA_BAIXA_DIVERGENCIA counts as closed too: a cancelled one with that date is listed under
    // CANCELADA or FECHADA. The branches must supply SITUACAO, DATA_BAIXA_DIVERGENCIA and
    // ID_NOTA_FISCAL for these lines.
    return {
        QStringLiteral("       ) V"),
        QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL NFE ON NFE.ID_NOTA_FISCAL = V.ID_NOTA_FISCAL"),
        QStringLiteral(" WHERE ((:CANCELADA = 'S' AND V.SITUACAO = 'C') OR (:DENEGADA = 'S' AND V.SITUACAO = 'R')"),
        QStringLiteral("        OR (:FECHADA = 'S' AND (V.SITUACAO = 'F' OR V.DATA_BAIXA_DIVERGENCIA IS NOT NULL)))"),
        QStringLiteral("   AND V.SITUACAO NOT IN ('A', 'D', 'V')"),
    };
}

} // namespace

// Builds the list's SQL as an outer select over a UNION ALL of two branches, invoices without a
// return and customer returns. The outer select adds what comes from the NF-e, and the branches
// supply the invoice's own columns. UNION ALL matches columns by position, so a column added to
// one branch must be added at the same place in the other.
QStringList SqlNotasEntrada()
{
    // SELECAO is the constant 0, so each opening of the query starts with no row marked.
    // ENQUADRAMENTO depends on the category: with DEVOLUCAO = 1 it follows the customer (2 for
    // SIMPLES_NACIONAL, else 1 for a final consumer, else 0), and otherwise the supplier (2 or 0).
    // The NULL tests on CGC_FORNECEDOR choose the customer's data when the invoice has no supplier
    // tax number.
    QStringList sql{
        QStringLiteral("SELECT /*PRG# 6773*/ V.*,"),
        QStringLiteral("       NVL((SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL_CCE CC WHERE CC.ID_NOTA_FISCAL = NFE.ID_NOTA_FISCAL), 0) CCE,"),
        QStringLiteral("       NVL(NFE.EMITENTE, 1) EMITENTE,"),
        SituacaoDaLista() + QStringLiteral(","),
        QStringLiteral("       CASE WHEN NVL(NFE.EMITENTE, 1) = 0 THEN SUBSTR(KALVO_NFE.DESCRICAO_FORMA_EMISSAO(NVL(NFE.FORMA_EMISSAO, 1)), 1, 255) ELSE '' END DESC_FORMA_EMISSAO,"),
        QStringLiteral("       NFE.USUARIO_CRIACAO || ' ' || TO_CHAR(NFE.DATA_CRIACAO, 'DD/MM/YYYY HH:MI') CRIACAO,"),
        QStringLiteral("       0 SELECAO"),
        QStringLiteral("  FROM ("),
        QStringLiteral("SELECT N.*,"),
        QStringLiteral("       CASE WHEN N.DATA_BAIXA_DIVERGENCIA IS NOT NULL THEN 'FECHADA' ELSE DECODE(N.SITUACAO, 'A', 'ABERTA', 'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', 'F', 'FECHADA', 'C', 'CANCELADA', 'R', 'DENEGADA', 'FECHADA') END DESCRICAO_SITUACAO,"),
        QStringLiteral("       CL.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, CL.CGC_CPF CGC_CLIENTE,"),
        QStringLiteral("       CASE WHEN EXISTS (SELECT 1 FROM KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H WHERE H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) THEN 1 ELSE 0 END HISTORICO,"),
        QStringLiteral("       NVL(CIP.UF, DECODE(N.CGC_FORNECEDOR, NULL, CL.UF, N.UF_FORNECEDOR)) UF_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       DECODE(N.CGC_FORNECEDOR, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       DECODE(N.CGC_FORNECEDOR, NULL, CL.RAZAO_SOCIAL, N.RAZAO_SOCIAL_FORNECEDOR) NOME_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_MAT.ENTRADA_TRANSFERENCIA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) TRANSFERENCIA,"),
        QStringLiteral("       CASE WHEN EXISTS (SELECT 1 FROM KALVO_PEC.ITEM_ESPECIE_NOTA IE WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) THEN 1 ELSE 0 END AUTOMATICA,"),
        QStringLiteral("       I.DESCRICAO DESCRICAO_INDICE,"),
        QStringLiteral("       F.ID_ENTIDADE, NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL, NVL(F.LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR_EXCLUIR_ICMS_BASE_PIS, NVL(F.NATUREZA_ESTABELECIMENTO, 0) NATUREZA_ESTABELECIMENTO,"),
        QStringLiteral("       PR.DESCRICAO PROPRIEDADE_RURAL, TR.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA, ES.NOME DESCRICAO_UF,"),
        QStringLiteral("       N.USUARIO_BAIXA_AJUSTE || ' - ' || TO_CHAR(N.DATA_BAIXA_AJUSTE, 'DD/MM/YYYY') AJUSTE,"),
        QStringLiteral("       '' DESC_ORIGEM, 0 ID_DEVOLUCAO_CLIENTE,"),
        QStringLiteral("       NVL(CL.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS, CL.SUFRAMA, CL.DATA_VALIDADE_SUFRAMA, CL.ORGAO_PUBLICO,"),
        QStringLiteral("       EM.INCIDE_IPI, NVL(EM.DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS, NVL(EM.DEDUZ_ICMS_COFINS, 0) DEDUZ_ICMS_COFINS, NVL(EM.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS,"),
        QStringLiteral("       NVL(EM.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS, NVL(EM.EXIGE_BENEFICIO_FISCAL_ICMS, 0) EXIGE_BENEFICIO_FISCAL_ICMS,"),
        QStringLiteral("       NF.SITUACAO SITUACAO_NFE,"),
        QStringLiteral("       MT.CODIGO_MODALIDADE_TRANSPORTE, MT.DESCRICAO DESCRICAO_MODALIDADE_TRANSP, MT.UTILIZA_PLACA,"),
        QStringLiteral("       C.IMPRIME_NOTA_DEVOLUCAO IMPRIME_NOTA,"),
        QStringLiteral("       NVL(MD.CODIGO, C.CODIGO_MODELO_DOCUMENTO) CODIGO_MODELO_DOCUMENTO, MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO,"),
        QStringLiteral("       CT.NUMERO_TIMBRADO, CT.DATA_VALIDADE,"),
        QStringLiteral("       TL.DESCRICAO DESC_TIPO_LIGACAO, GT.DESCRICAO DESC_GRUPO_TENSAO,"),
        QStringLiteral("       CO.NOME CID_ORIG_DESC, CD.NOME CID_DEST_DESC,"),
        QStringLiteral("       NVL(C.SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,"),
        QStringLiteral("       CASE WHEN C.DEVOLUCAO = 1 THEN (CASE WHEN EFC.SIMPLES_NACIONAL = 1 THEN 2 WHEN CL.CONSUMIDOR_FINAL = 1 THEN 1 ELSE 0 END)"),
        QStringLiteral("            ELSE (CASE WHEN EFF.SIMPLES_NACIONAL = 1 THEN 2 ELSE 0 END) END ENQUADRAMENTO"),
    };
    // The branch texts are taken whole and cut below, so the outer joins can stand between the
    // inner joins and the WHERE.
    const QStringList notas = NotasDoRamo(), devolucoes = DevolucoesDoRamo();
    // mid(0, 4) is the FROM line with its three joins, and mid(4) starts at the WHERE. For the
    // returns the cut is at 5, because their FROM takes two lines. Only the first branch joins
    // CEPP and CIP: there UF_CLIENTE_FORNECEDOR prefers the state of the rural property's city,
    // while a return uses the customer's or the supplier's state directly.
    sql << notas.mid(0, 4) << QStringList{
        QStringLiteral("  LEFT JOIN KALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.ENTIDADE EFC ON EFC.ID_ENTIDADE = CL.ID_ENTIDADE"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.ENTIDADE EFF ON EFF.ID_ENTIDADE = F.ID_ENTIDADE"),
        QStringLiteral("  LEFT JOIN KALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CEP CEPP ON CEPP.CEP = PR.CEP"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CIDADE CIP ON CIP.CODIGO_CIDADE = CEPP.CODIGO_CIDADE"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = N.UF"),
        QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.MODALIDADE_TRANSPORTE MT ON MT.ID_MODALIDADE_TRANSPORTE = N.ID_MODALIDADE_TRANSPORTE"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.V_TIPO_LIGACAO TL ON TL.CODIGO = N.CODIGO_TIPO_LIGACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.V_GRUPO_TENSAO GT ON GT.CODIGO = N.CODIGO_GRUPO_TENSAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CIDADE CO ON CO.CODIGO_CIDADE = N.ORIGEM_FRETE"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CIDADE CD ON CD.CODIGO_CIDADE = N.DESTINO_FRETE"),
    } << notas.mid(4) << QStringList{
        QStringLiteral(" UNION ALL"),
        QStringLiteral("SELECT N.*,"),
        QStringLiteral("       CASE WHEN N.DATA_BAIXA_DIVERGENCIA IS NOT NULL THEN 'FECHADA' ELSE DECODE(N.SITUACAO, 'A', 'ABERTA', 'D', 'DIVERGÊNCIAS', 'V', 'ADVERTÊNCIAS', 'F', 'FECHADA', 'C', 'CANCELADA', 'R', 'DENEGADA', 'FECHADA') END DESCRICAO_SITUACAO,"),
        QStringLiteral("       CL.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE, CL.CGC_CPF CGC_CLIENTE,"),
        QStringLiteral("       CASE WHEN EXISTS (SELECT 1 FROM KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA H WHERE H.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) THEN 1 ELSE 0 END HISTORICO,"),
        QStringLiteral("       DECODE(N.CGC_FORNECEDOR, NULL, CL.UF, N.UF_FORNECEDOR) UF_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       DECODE(N.CGC_FORNECEDOR, NULL, N.CODIGO_CLIENTE, N.CODIGO_FORNECEDOR) CODIGO_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       DECODE(N.CGC_FORNECEDOR, NULL, CL.RAZAO_SOCIAL, N.RAZAO_SOCIAL_FORNECEDOR) NOME_CLIENTE_FORNECEDOR,"),
        QStringLiteral("       (SELECT COUNT(*) FROM KALVO_MAT.ENTRADA_TRANSFERENCIA T WHERE T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) TRANSFERENCIA,"),
        QStringLiteral("       CASE WHEN EXISTS (SELECT 1 FROM KALVO_PEC.ITEM_ESPECIE_NOTA IE WHERE IE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) THEN 1 ELSE 0 END AUTOMATICA,"),
        QStringLiteral("       I.DESCRICAO DESCRICAO_INDICE,"),
        QStringLiteral("       F.ID_ENTIDADE, NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL, NVL(F.LIMINAR_EXCLUIR_ICMS_BASE_PIS, 0) LIMINAR_EXCLUIR_ICMS_BASE_PIS, NVL(F.NATUREZA_ESTABELECIMENTO, 0) NATUREZA_ESTABELECIMENTO,"),
        QStringLiteral("       PR.DESCRICAO PROPRIEDADE_RURAL, TR.RAZAO_SOCIAL RAZAO_SOCIAL_TRANSPORTADORA, ES.NOME DESCRICAO_UF,"),
        QStringLiteral("       N.USUARIO_BAIXA_AJUSTE || ' - ' || TO_CHAR(N.DATA_BAIXA_AJUSTE, 'DD/MM/YYYY') AJUSTE,"),
        QStringLiteral("       'DEVOLUCAO' DESC_ORIGEM, DV.ID_DEVOLUCAO_CLIENTE,"),
        QStringLiteral("       NVL(CL.BENEFICIO_PIS_COFINS, 0) BENEFICIO_PIS_COFINS, CL.SUFRAMA, CL.DATA_VALIDADE_SUFRAMA, CL.ORGAO_PUBLICO,"),
        QStringLiteral("       EM.INCIDE_IPI, NVL(EM.DEDUZ_ICMS_PIS, 0) DEDUZ_ICMS_PIS, NVL(EM.DEDUZ_ICMS_COFINS, 0) DEDUZ_ICMS_COFINS, NVL(EM.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS,"),
        QStringLiteral("       NVL(EM.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS, NVL(EM.EXIGE_BENEFICIO_FISCAL_ICMS, 0) EXIGE_BENEFICIO_FISCAL_ICMS,"),
        QStringLiteral("       NF.SITUACAO SITUACAO_NFE,"),
        QStringLiteral("       MT.CODIGO_MODALIDADE_TRANSPORTE, MT.DESCRICAO DESCRICAO_MODALIDADE_TRANSP, MT.UTILIZA_PLACA,"),
        QStringLiteral("       C.IMPRIME_NOTA_DEVOLUCAO IMPRIME_NOTA,"),
        QStringLiteral("       NVL(MD.CODIGO, C.CODIGO_MODELO_DOCUMENTO) CODIGO_MODELO_DOCUMENTO, MD.DESCRICAO DESCRICAO_MODELO_DOCUMENTO,"),
        QStringLiteral("       CT.NUMERO_TIMBRADO, CT.DATA_VALIDADE,"),
        QStringLiteral("       TL.DESCRICAO DESC_TIPO_LIGACAO, GT.DESCRICAO DESC_GRUPO_TENSAO,"),
        QStringLiteral("       CO.NOME CID_ORIG_DESC, CD.NOME CID_DEST_DESC,"),
        QStringLiteral("       NVL(C.SOLICITAR_BOLETIM_OCORRENCIA, 0) SOLICITAR_BOLETIM_OCORRENCIA,"),
        QStringLiteral("       CASE WHEN C.DEVOLUCAO = 1 THEN (CASE WHEN EFC.SIMPLES_NACIONAL = 1 THEN 2 WHEN CL.CONSUMIDOR_FINAL = 1 THEN 1 ELSE 0 END)"),
        QStringLiteral("            ELSE (CASE WHEN EFF.SIMPLES_NACIONAL = 1 THEN 2 ELSE 0 END) END ENQUADRAMENTO"),
    } << devolucoes.mid(0, 5) << QStringList{
        QStringLiteral("  LEFT JOIN KALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.ENTIDADE EFC ON EFC.ID_ENTIDADE = CL.ID_ENTIDADE"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.ENTIDADE EFF ON EFF.ID_ENTIDADE = F.ID_ENTIDADE"),
        QStringLiteral("  LEFT JOIN KALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.TRANSPORTADORA TR ON TR.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = N.UF"),
        QStringLiteral("  LEFT JOIN KALVO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.MODALIDADE_TRANSPORTE MT ON MT.ID_MODALIDADE_TRANSPORTE = N.ID_MODALIDADE_TRANSPORTE"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.MODELO_DOCUMENTO_EFD MD ON MD.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.V_TIPO_LIGACAO TL ON TL.CODIGO = N.CODIGO_TIPO_LIGACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.V_GRUPO_TENSAO GT ON GT.CODIGO = N.CODIGO_GRUPO_TENSAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CIDADE CO ON CO.CODIGO_CIDADE = N.ORIGEM_FRETE"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.CIDADE CD ON CD.CODIGO_CIDADE = N.DESTINO_FRETE"),
    } << devolucoes.mid(5) << FiltroExterno();
    return sql;
}

// Selects just the identity and the situation of each row the list would show, for sorting without
// reading the wide rows. It must give the same rows as SqlNotasEntrada, which is why the joins,
// the filters and the situation text come from the same functions. The two identity columns are
// those named in keyIdentity, and invoices without a return carry 0 as ID_DEVOLUCAO_CLIENTE in
// both queries.
QStringList SqlChavesNotasEntrada()
{
    // The outer joins of the list's query join on primary keys: they never add or remove a row.
    // The branches' own joins and filters, written for reading every listed invoice: an invoice
    // without a return is one that no return row joins (the return's key is never null).
    QStringList sql{
        QStringLiteral("SELECT V.SEQUENCIAL_NOTA_ENTRADA, V.ID_DEVOLUCAO_CLIENTE,"),
        SituacaoDaLista(),
        QStringLiteral("  FROM ("),
        QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.ID_NOTA_FISCAL, N.SITUACAO, N.DATA_BAIXA_DIVERGENCIA, 0 ID_DEVOLUCAO_CLIENTE"),
        QStringLiteral("  FROM KALVO_MAT.V_NOTA_ENTRADA N"),
    };
    // The left join with DN and the IS NULL test replace the NOT EXISTS of NotasDoRamo and keep
    // the same invoices. The join has to come before FiltroComum, which opens the WHERE. A filter
    // added to NotasDoRamo alone would make the keys and the list differ.
    sql << JuncoesDoRamo()
        << QStringLiteral("  LEFT JOIN KALVO_VEN.DEVOLUCAO_CLIENTE DN ON DN.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA")
        << FiltroComum() << FiltroNotas() << QStringLiteral("   AND DN.ID_DEVOLUCAO_CLIENTE IS NULL")
        << QStringLiteral(" UNION ALL")
        << QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.ID_NOTA_FISCAL, N.SITUACAO, N.DATA_BAIXA_DIVERGENCIA, DV.ID_DEVOLUCAO_CLIENTE")
        << DevolucoesDoRamo() << FiltroExterno();
    return sql;
}

// Builds the UPDATE from lists of column names, each name serving as both the column and its
// parameter. Only the columns named here are written; the many joined and computed columns of the
// query never reach the table.
QStringList SqlAtualizaNotaEntrada()
{
    // Amounts and the checked flag are never stored null; a customer code 0 means none; a
    // return (stored origin D) keeps its carrier.
    static const char* const direto[] = {
        "CODIGO_EMPRESA", "NOTA_ENTRADA", "SERIE", "ESPECIE", "DATA_EMISSAO", "DATA_ENTRADA",
        "USUARIO_BAIXA_DIVERGENCIA", "DATA_BAIXA_DIVERGENCIA", "JUSTIFICATIVA_BAIXA_DIVERGEN"};
    static const char* const resto[] = {
        "NOTA_SAIDA", "ORIGEM", "OBSERVACOES", "SITUACAO", "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO",
        "SEQUENCIAL_CATEGORIA_ENTRADA", "DOCUMENTO", "CODIGO_FORNECEDOR", "NUMERO_COMPLEMENTO",
        "CODIGO_INDICE", "ID_PROPRIEDADE_RURAL", "ID_ORDEM_COMPRA_GADO", "ESPECIE_VOLUMES",
        "PLACA_VEICULO", "PESO_BRUTO", "PESO_LIQUIDO", "UF", "DATA_BAIXA_AJUSTE", "USUARIO_BAIXA_AJUSTE",
        "TIPO_FRETE", "CHAVE_ACESSO_NFE", "UF_DESTINO", "UF_PLACA", "ID_MODALIDADE_TRANSPORTE",
        "ID_MODELO_DOCUMENTO_EFD", "OBSERVACAO_MANUAL_LIVRO", "ID_CONTROLE_TIMBRADO", "FORMA_PAGAMENTO",
        "CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO", "ORIGEM_FRETE", "DESTINO_FRETE"};
    static const char* const valores[] = {
        "DESPESAS_ACESSORIAS", "VALOR_TOTAL", "DESCONTOS", "TOTAL_PRODUTOS", "VALOR_IPI", "FRETE",
        "SUBSTITUICAO_ICMS", "VALOR_SERVICO"};
    // Each entry is one assignment without its comma. arg() replaces both %1 marks with the same
    // name, so FRETE gives "FRETE = NVL(:FRETE, 0)" and SERIE gives "SERIE = :SERIE".
    QStringList sets;
    for (const char* c : direto) sets << QStringLiteral("  %1 = :%1").arg(QLatin1String(c));
    for (const char* c : valores) sets << QStringLiteral("  %1 = NVL(:%1, 0)").arg(QLatin1String(c));
    sets << QStringLiteral("  CONFERIDA = NVL(:CONFERIDA, 'N')");
    // antesDeGravar sets the customer code to 0 when no customer has the typed tax number, and
    // this DECODE stores that as null. A null parameter stays null.
    sets << QStringLiteral("  CODIGO_CLIENTE = DECODE(:CODIGO_CLIENTE, 0, NULL, :CODIGO_CLIENTE)");
    // In an UPDATE the right-hand side reads the row as it was before the statement, so ORIGEM
    // here is the stored origin even though the same statement may assign a new one.
    sets << QStringLiteral("  SEQUENCIAL_TRANSPORTADORA = DECODE(ORIGEM, 'D', SEQUENCIAL_TRANSPORTADORA, :SEQUENCIAL_TRANSPORTADORA)");
    for (const char* c : resto) sets << QStringLiteral("  %1 = :%1").arg(QLatin1String(c));
    QStringList linhas{QStringLiteral("UPDATE KALVO_MAT.NOTA_ENTRADA SET")};
    // Every assignment but the last gets a comma: with three entries, the first two end in one and
    // the third does not, so the WHERE can follow.
    for (int i = 0; i < sets.size(); ++i) linhas << sets[i] + (i + 1 < sets.size() ? QStringLiteral(",") : QString());
    // The row is found by its key alone, not by the old values of its other columns.
    linhas << QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :OLD_SEQUENCIAL_NOTA_ENTRADA");
    return linhas;
}

// Gives the same words as the DESCRICAO_SITUACAO column of the SQL, in the same order of
// precedence: a divergence closing date gives "FECHADA" whatever the letter, so ("C", true) is
// "FECHADA" and ("C", false) is "CANCELADA". F and any unknown or empty letter also end as
// "FECHADA". A change to these words belongs in both branches of the SQL as well.
QString DescricaoSituacao(const QString& letra, bool possuiBaixaDivergencia)
{
    if (possuiBaixaDivergencia) return QStringLiteral("FECHADA");
    if (letra == u"A") return QStringLiteral("ABERTA");
    if (letra == u"D") return QString::fromUtf8("DIVERGÊNCIAS");
    if (letra == u"V") return QString::fromUtf8("ADVERTÊNCIAS");
    if (letra == u"C") return QStringLiteral("CANCELADA");
    if (letra == u"R") return QStringLiteral("DENEGADA");
    return QStringLiteral("FECHADA");
}

// Maps a situation text to the filter check box whose colour its row takes. "AUTORIZADA" shares
// the box of the closed ones, since an NF-e issued by the company describes itself with that word.
// Other texts, the empty one included, give Nenhuma and leave the row its normal colour.
CaixaSituacao CaixaDaSituacao(const QString& texto)
{
    // The situation functions answer in capitals: compare without case.
    const QString t = texto.trimmed();
    auto igual = [&](const char* s) { return t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (igual("Fechada") || igual("Autorizada")) return CaixaSituacao::Fechadas;
    if (igual("Cancelada")) return CaixaSituacao::Canceladas;
    if (igual("Denegada")) return CaixaSituacao::Denegadas;
    return CaixaSituacao::Nenhuma;
}

// The constant is in blue-green-red order: blue 0x6A, green 0x24 and red 0x0A, a dark blue on
// which the grid writes in white.
QColor CorLinhaSelecionada() { return plat::ui::colorFromBgr(0x6A240A); }

namespace {

// True only for a whole number that fits in 64 bits, with blanks around it ignored: " 12 " passes,
// while "1A", "1.5" and an empty text do not.
bool numerico(const QString& s)
{
    bool ok = false;
    s.trimmed().toLongLong(&ok);
    return ok;
}

// Builds a failure shown as an error rather than a warning. An empty foco names no control to
// focus, and dados asks the detail to change to its data tab as well.
FalhaValidacao erro(const QString& m, const QString& foco = {}, bool dados = false)
{
    return FalhaValidacao{m, false, foco, dados, true};
}

} // namespace

// Checks the document model first and then the numbering against the stored values. Without
// n.gravado, which is the case for an invoice with no NF-e, the numbering checks are skipped. The
// first failure found is returned, and nullopt means that all checks passed.
std::optional<FalhaValidacao> ValidaModeloENumeracao(const NotaEmEdicao& n)
{
    if (n.modeloDocumento.trimmed().isEmpty())
        return erro(QString::fromUtf8("É necessário informar o Modelo do Documento na Aba Dados! "),
                    QStringLiteral("DBEdtModeloDocumento"), true);
    if (n.gravado) {
        const ValoresGravados& g = *n.gravado;
        // Refuses a new number when the NF-e situation is 'A' and species, series, company and
        // supplier are as stored. With stored number 100 and series 1, typing 101 and leaving the
        // rest alone is refused here.
        if (n.notaEntrada != g.notaEntrada && g.situacaoNfe == u"A" && n.especie == g.especie &&
            n.serie == g.serie && n.codigoEmpresa == g.codigoEmpresa && n.codigoFornecedor == g.codigoFornecedor)
            return erro(QString::fromUtf8("Esta nota já foi transmitida, impossível alterar sua numeração!"),
                        QStringLiteral("DBEdit4"));
        // When the stored category prints the return invoice, number, species and series are all
        // frozen, whatever the NF-e's situation. Series 1 changed to 2 is refused here although
        // the number stayed the same.
        if ((n.notaEntrada != g.notaEntrada || n.especie != g.especie || n.serie != g.serie) &&
            g.imprimeNotaDevolucao == 1)
            return erro(QString::fromUtf8("Não é permitido alterar série, espécie ou numeração de notas quando "
                                          "Categoria Imprime Nota Devolução! Pois notas com esta opção são transmitidas!"),
                        QStringLiteral("DBEdit4"));
    }
    return std::nullopt;
}

// Works only on the values in n, without reading the database, so the caller must have filled in
// the purchase-order, returned-order and category data beforehand. The checks run in a fixed order
// and the first failure is returned. Warnings that do not stop the post go to avisos, which may be
// null when the caller does not want them.
std::optional<FalhaValidacao> ValidaDatasCategoriaEChave(const NotaEmEdicao& n, std::vector<FalhaValidacao>* avisos)
{
    if (n.ordemCompraPosterior)
        return erro(QString::fromUtf8("ATENÇÃO: Há orden(s) de compra(s) com a emissão maior que a emissão da nota !"));
    // Either date missing skips the check, and equal dates pass. As numbers of days, an emission
    // of 101 against an entry of 100 fails.
    if (n.dataEmissao && n.dataEntrada && *n.dataEmissao > *n.dataEntrada)
        return erro(QString::fromUtf8("ATENÇÃO: A data emissão da nota não pode ser maior que a data entrada!"));
    // The returned order must have been invoiced on or before the emission of the return: invoiced
    // on day 50 and returned on day 50 passes, returned on day 49 fails. An unset pedidoDevolvido
    // skips the check.
    if (n.pedidoDevolvido && n.dataEmissao && n.pedidoDevolvido->dataFaturamento > *n.dataEmissao)
        return erro(QString::fromUtf8("ATENÇÃO: A data emissão da nota de devolução não pode ser menor que a data "
                                      "faturamento do pedido devolvido! Pedido: ") +
                    n.pedidoDevolvido->numero + QStringLiteral(" Data Faturamento: ") +
                    plat::DateTime(n.pedidoDevolvido->dataFaturamento).toQDate().toString(QStringLiteral("dd/MM/yyyy")));
    // trocaCategoria is set only when the category really changed. The new category must have the
    // same print flag and the same asset flag as the old one, and the print flag is tested first.
    // Going from print 1 to print 0 gives the message "que imprime nota ... que não imprime", and
    // the other direction gives the reverse.
    if (n.trocaCategoria) {
        const NotaEmEdicao::TrocaCategoria& t = *n.trocaCategoria;
        const QString de = QStringLiteral("Não é possível alterar a categoria ") + t.antiga;
        if (t.imprimeAntiga != t.imprimeNova) {
            if (t.imprimeNova == 0)
                return erro(de + QStringLiteral(" que imprime nota, para a ") + t.nova + QString::fromUtf8(" que não imprime!"));
            return erro(de + QString::fromUtf8(" que não imprime nota, para a ") + t.nova + QStringLiteral(" que imprime!"));
        }
        if (t.patrimonioAntiga != t.patrimonioNova) {
            if (t.patrimonioNova == 0)
                return erro(de + QStringLiteral(" que Gera Patrimonio/Bem, para a ") + t.nova +
                            QString::fromUtf8(" que Não Gera Patrimonio/Bem!"));
            return erro(de + QString::fromUtf8(" que Não Gera Patrimonio/Bem, para a ") + t.nova +
                        QStringLiteral(" que Gera Patrimonio/Bem!"));
        }
    }
    // The key is asked for only while its edit in the detail is enabled, which antesDeGravar
    // passes on in this flag.
    if (n.chaveAcessoHabilitada) {
        if (n.chaveAcesso.trimmed().isEmpty()) {
            FalhaValidacao f = erro(QString::fromUtf8("Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!"),
                                    QStringLiteral("DBEdit_ChaveAcessoNFe"), true);
            // The failure is shown as a warning but still returned, so it stops the post like the
            // others.
            f.advertencia = true;
            return f;
        }
        // A series that is not a number only adds a warning and the function goes on to succeed.
        // With avisos null the check is left out altogether.
        if (!numerico(n.serie) && avisos) {
            FalhaValidacao f{QString::fromUtf8("Para Documento Eletrônico é Permitido Apenas Série Numérica, Por Favor Verifique!"),
                             true, QStringLiteral("DBEdit44"), true, false};
            avisos->push_back(f);
        }
    }
    return std::nullopt;
}

// Runs both groups of checks in the order antesDeGravar uses, for a caller that has the whole
// NotaEmEdicao ready. antesDeGravar calls the two parts separately because it looks up more data
// between them.
std::optional<FalhaValidacao> ValidaNota(const NotaEmEdicao& n, std::vector<FalhaValidacao>* avisos)
{
    if (auto f = ValidaModeloENumeracao(n)) return f;
    return ValidaDatasCategoriaEChave(n, avisos);
}

// ---------------------------------------------------------------------------------------------
// The screen.

namespace {

// Shown by exigeNotaDoGrid when the grid's invoice is not among the rows of the invoice dataset.
// It is stored as UTF-8 and needs fromUtf8 when used.
const char* const NotaNaoEncontrada =
    "A nota selecionada na lista não foi encontrada no conjunto filtrado. Execute a consulta novamente.";

// A column the dataset does not have reads as null instead of raising an error. texto and numero
// treat a missing column the same way, so a misspelt name goes unnoticed and looks like an empty
// value.
Variant valor(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f ? f->value() : Variant::null();
}

// Null and a missing column both become the empty text, so callers that must tell null from empty
// use valor instead.
QString texto(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asString() : QString();
}

// Null becomes 0. Where 0 would be taken for a real value, as with the dates in antesDeGravar, the
// caller tests valor(...).isNull() first.
double numero(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

} // namespace

// Builds the queries, the toolbar, the menu, the filters and the grid, and then binds the
// handlers. No query is opened here; FormShow opens the company list, and b_executaClick the two
// invoice queries.
TF_NotasEntrada::TF_NotasEntrada(QWidget* owner, const QString& name) : TF_EntryGrid2(owner, name)
{
    using namespace plat::ui;
    setCaption(QStringLiteral("Notas Entrada"));
    resize(1100, 640);

    // One text serves both queries, so the invoice dataset holds the grid's rows as long as both
    // are opened with the same filters.
    const QStringList sql = SqlNotasEntrada();
    qryGrid = C_EntryGrid::NovaQuery(this, "qryGrid", sql);
    // With cached updates the SELECAO marks can be posted to the grid's rows, although the columns
    // come from a query with joins and a union.
    qryGrid->cachedUpdates = true;
    // A sort on the situation reads every row's identity and situation alone.
    qryGrid->keySql.assign(SqlChavesNotasEntrada());
    // The invoice key alone does not identify a row, because an invoice with several returns is
    // listed once for each. The return's id completes the identity.
    qryGrid->keyIdentity = QStringLiteral("SEQUENCIAL_NOTA_ENTRADA;ID_DEVOLUCAO_CLIENTE");
    updGrid = new plat::db::UpdateSql(this);
    updGrid->setObjectName(QStringLiteral("updGrid"));
    qryGrid->setUpdateObject(updGrid);
    dsGrid = C_EntryGrid::NovaFonte(this, "dsGrid", qryGrid);

    Q_Nota_Entrada = C_EntryGrid::NovaQuery(this, "Q_Nota_Entrada", sql);
    Q_Nota_Entrada->cachedUpdates = true;
    // It follows the grid's row: the invoice is found by its key, without reading the rows
    // before it in this query's own order.
    Q_Nota_Entrada->keyedLocate = true;
    Upd_Nota_Entrada = new plat::db::UpdateSql(this);
    Upd_Nota_Entrada->setObjectName(QStringLiteral("Upd_Nota_Entrada"));
    // Only the invoice dataset gets an UPDATE statement. No insert or delete statement is set, in
    // keeping with a list that offers neither.
    Upd_Nota_Entrada->modifySql.assign(SqlAtualizaNotaEntrada());
    Q_Nota_Entrada->setUpdateObject(Upd_Nota_Entrada);
    DS_Nota_Entrada = C_EntryGrid::NovaFonte(this, "DS_Nota_Entrada", Q_Nota_Entrada);

    // Adds company 0, "<Todas>", to the companies the user may work on. The filter in FiltroComum
    // takes that 0 as "all companies".
    Q_Empresa = C_EntryGrid::NovaQuery(this, "Q_Empresa", {
        QStringLiteral("SELECT CODIGO_EMPRESA, '(' || TO_CHAR(CODIGO_EMPRESA, '09') || ') ' || RAZAO_SOCIAL RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_FIS.EMPRESA WHERE KALVO.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1"),
        QStringLiteral("UNION SELECT 0, '<Todas>' FROM DUAL"),
        QStringLiteral("ORDER BY 2")});
    DSEmpresa = C_EntryGrid::NovaFonte(this, "DSEmpresa", Q_Empresa);
    Q_ConfigKalvo = C_EntryGrid::NovaQuery(this, "Q_ConfigKalvo", {QStringLiteral("SELECT CODIGO_PAIS_EMPRESA FROM KALVO.CONFIG_KALVO")});
    Q_NotaEntradaParametro = C_EntryGrid::NovaQuery(this, "Q_NotaEntradaParametro", {
        QStringLiteral("SELECT mascara_numero_documento FROM KALVO_MAT.NOTA_ENTRADA_PARAMETROS WHERE codigo_empresa = :codigo_empresa")});
    Q_Categoria = C_EntryGrid::NovaQuery(this, "Q_Categoria", {
        QStringLiteral("SELECT atualiza_estoque_entrada FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE sequencial_categoria_entrada = :sequencial_categoria_entrada")});
    Q_Historico = C_EntryGrid::NovaQuery(this, "Q_Historico", {
        QStringLiteral("SELECT COUNT(*) QTDE FROM KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")});
    SP_DESCRICAO_SITUACAO_TELAS = new plat::db::StoredProc(this);
    SP_DESCRICAO_SITUACAO_TELAS->setObjectName(QStringLiteral("SP_DESCRICAO_SITUACAO_TELAS"));
    SP_DESCRICAO_SITUACAO_TELAS->storedProcName = QStringLiteral("KALVO_NFE.DESCRICAO_SITUACAO_TELAS");
    // SITUACAO goes in as a letter and comes back as the description, so FormShow has to set it
    // again before each call.
    SP_DESCRICAO_SITUACAO_TELAS->params.add(QStringLiteral("SITUACAO"), plat::db::FieldType::String, plat::db::ParamType::InputOutput);
    SP_DESCRICAO_SITUACAO_TELAS->params.add(QStringLiteral("COR_LABEL"), plat::db::FieldType::String, plat::db::ParamType::Output);

    // The list never inserts nor deletes; the permissions item is not offered.
    for (QWidget* w : std::initializer_list<QWidget*>{B_Novo, B_Exclui}) w->setVisible(false);
    for (MenuItem* m : {Novo1, Exclui1, Permisses1}) m->setVisible(false);
    B_Print->setText(QStringLiteral("&Imprimir"));
    Imprime1->setText(QStringLiteral("&Imprimir"));
    Altera1->setShortcutText(QStringLiteral("Ctrl+Enter"));

    // Every button added here goes through this helper, which gives it the older toolbar style and
    // no hint; the hints are set afterwards where wanted.
    auto botao = [&](const char* nome, const QString& caption) {
        return C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo,
                                            QString::fromLatin1(nome), caption, QString());
    };
    ToolBar1->addSeparator();
    b_executa = botao("b_executa", QStringLiteral("Executa"));
    b_executa->setHint(QStringLiteral("Executa Consulta (F9)"));
    BtneDoc = botao("BtneDoc", QStringLiteral("e&Doc"));
    btnCartaCorrecao = botao("btnCartaCorrecao", QString::fromUtf8("&Carta Correção"));
    btnHistorico = botao("btnHistorico", QString::fromUtf8("&Histórico"));
    btnEventos = botao("btnEventos", QStringLiteral("E&ventos"));
    btnExportar = botao("btnExportar", QStringLiteral("E&xportar"));
    btnVisualizar = botao("btnVisualizar", QStringLiteral("Vi&sualizar"));
    // The correction letters' screens come with the fiscal document dialogs.
    btnCartaCorrecao->setEnabled(false);
    btnCartaCorrecao->setHint(QString::fromUtf8("Indisponível"));
    // Starts disabled, like its menu item below; aposRolarNota enables both when the current
    // invoice has recorded changes.
    btnHistorico->setEnabled(false);
    ToolBar1->addSeparator();
    btnSelecionarTodos = botao("btnSelecionarTodos", QStringLiteral("Todos"));
    btnSelecionarTodos->setHint(QStringLiteral("Selecionar todas as notas"));
    btnDesmarcarTodos = botao("btnDesmarcarTodos", QStringLiteral("Nenhum"));
    btnDesmarcarTodos->setHint(QStringLiteral("Desmarcar todas as notas"));
    btnInverterSelecao = botao("btnInverterSelecao", QStringLiteral("Inverter"));
    btnInverterSelecao->setHint(QString::fromUtf8("Inverter a seleção"));

    PopupMenu1->addSeparator();
    ExecutaConsulta1 = PopupMenu1->addItem(QStringLiteral("ExecutaConsulta1"), QStringLiteral("Executa Consulta"), QStringLiteral("F9"));
    eDoc1 = PopupMenu1->addItem(QStringLiteral("eDoc1"), QStringLiteral("e&Doc"), QStringLiteral("Ctrl+E"));
    CartaCorreo1 = PopupMenu1->addItem(QStringLiteral("CartaCorreo1"), QString::fromUtf8("Carta Correção"), QStringLiteral("Ctrl+R"));
    Histrico1 = PopupMenu1->addItem(QStringLiteral("Histrico1"), QString::fromUtf8("Histórico"), QStringLiteral("Ctrl+H"));
    for (MenuItem* m : {CartaCorreo1, Histrico1}) m->setEnabled(false);
    eDoc1->onClick = [this](MenuItem&) { BtneDoc->click(); };
    habilitaCartaCorrecao();
    habilitaDocumentos();
    // F9 runs the query only while its button is enabled.
    ExecutaConsulta1->onClick = [this](MenuItem&) { if (b_executa->isEnabled()) b_executa->click(); };

    auto* filtros = new Panel(this);
    filtros->setObjectName(QStringLiteral("PanelFiltros"));
    auto* linha = new QHBoxLayout(filtros);
    linha->addWidget(new Label(QStringLiteral("Empresa"), filtros));
    Combo_Empresa = new ComboBox(filtros);
    Combo_Empresa->setObjectName(QStringLiteral("Combo_Empresa"));
    Combo_Empresa->setMinimumWidth(320);
    linha->addWidget(Combo_Empresa);
    linha->addWidget(new Label(QStringLiteral("Data Livro"), filtros));
    AdrockDateTimeEdit1 = new QDateEdit(filtros);
    AdrockDateTimeEdit1->setObjectName(QStringLiteral("AdrockDateTimeEdit1"));
    AdrockDateTimeEdit2 = new QDateEdit(filtros);
    AdrockDateTimeEdit2->setObjectName(QStringLiteral("AdrockDateTimeEdit2"));
    // Both edits show the date as day, month and year with a calendar; their values are set on
    // each showing by FormShow.
    for (QDateEdit* d : {AdrockDateTimeEdit1, AdrockDateTimeEdit2}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    linha->addWidget(AdrockDateTimeEdit1);
    linha->addWidget(new Label(QStringLiteral("a"), filtros));
    linha->addWidget(AdrockDateTimeEdit2);
    CkbFechadas = new CheckBox(QStringLiteral("Fechadas"), filtros);
    CkbFechadas->setObjectName(QStringLiteral("CkbFechadas"));
    CkbCanceladas = new CheckBox(QStringLiteral("Canceladas"), filtros);
    CkbCanceladas->setObjectName(QStringLiteral("CkbCanceladas"));
    CkbDenegadas = new CheckBox(QStringLiteral("Denegadas"), filtros);
    CkbDenegadas->setObjectName(QStringLiteral("CkbDenegadas"));
    // All three situations start ticked. The captions are provisional: FormShow replaces them, and
    // sets the colours, from the database procedure.
    for (CheckBox* c : {CkbFechadas, CkbCanceladas, CkbDenegadas}) {
        c->setChecked(true);
        linha->addWidget(c);
    }
    linha->addStretch(1);

    gridNotas = new plat::ui::grid::DataGrid(this);
    gridNotas->setObjectName(QStringLiteral("gridNotas"));
    gridNotas->setDataSource(dsGrid);
    using plat::ui::grid::Column;
    // The mark column writes 1 and 0 into SELECAO, the same values MarcaNotas writes and
    // ContaNotasSelecionadas counts.
    Column sel;
    sel.fieldName = QStringLiteral("SELECAO");
    sel.caption = QStringLiteral(" ");
    sel.checkBox = true;
    sel.checkedValue = 1;
    sel.uncheckedValue = 0;
    sel.width = 24;
    gridNotas->addColumn(sel);
    using plat::ui::grid::Summary;
    // DESC_SITUACAO is declared with an ascending sort, which is the case keySql was set up for.
    // ID_NOTA_FISCAL is declared but hidden, and the Documento column shows the number of rows in
    // the footer.
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Modelo", .campo = "CODIGO_MODELO_DOCUMENTO"},
        {.caption = "Espécie", .campo = "ESPECIE"},
        {.caption = "Série", .campo = "SERIE"},
        {.caption = "Documento", .campo = "NOTA_ENTRADA", .formato = "0", .rodape = Summary::Count},
        {.caption = "Situação", .campo = "DESC_SITUACAO", .ordem = plat::ui::grid::SortState::Ascending},
        {.caption = "Modo", .campo = "DESC_FORMA_EMISSAO"},
        {.caption = "Categoria", .campo = "SEQUENCIAL_CATEGORIA_ENTRADA"},
        {.caption = "Remetente", .campo = "CODIGO_CLIENTE_FORNECEDOR"},
        {.caption = "Razão Social", .campo = "NOME_CLIENTE_FORNECEDOR"},
        {.caption = "Emissão", .campo = "DATA_EMISSAO"},
        {.caption = "Entrada", .campo = "DATA_ENTRADA"},
        {.caption = "CCE", .campo = "CCE"},
        {.caption = "Criação", .campo = "CRIACAO"},
        {.caption = "ID_NOTA_FISCAL", .campo = "ID_NOTA_FISCAL", .visivel = false}};
    C_EntryGrid::DeclaraColunas(*gridNotas, colunas);
    gridNotas->setFooterVisible(true);
    gridNotas->setGroupByBoxVisible(false);
    gridNotas->allowInsert = false;
    gridNotas->allowDelete = false;
    // The colour is read from the check boxes each time a cell is styled, so the grid follows the
    // colours FormShow gives them without keeping a copy. An invalid colour leaves the text as it
    // is, and a selected row is white on dark blue whatever its situation.
    gridNotas->model().onCellStyle = [this](const plat::ui::grid::CellInfo& c, plat::ui::grid::CellStyle& s) {
        const QColor cor = CorDaSituacao(c.value(QStringLiteral("DESC_SITUACAO")).toString());
        if (cor.isValid()) s.text = cor;
        s.selectedBackground = CorLinhaSelecionada();
        s.selectedText = QColor(Qt::white);
    };
    // No grid is named for the inherited listing print: it does nothing on this screen.

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(filtros);
    tela->addWidget(gridNotas, 1);

    // Both queries take the same parameters; the grid's invoice leads the invoice dataset.
    qryGrid->beforeOpen = [this](plat::db::DataSet&) { defineParametros(*qryGrid); };
    Q_Nota_Entrada->beforeOpen = [this](plat::db::DataSet&) { defineParametros(*Q_Nota_Entrada); };
    Q_Nota_Entrada->afterOpen = [this](plat::db::DataSet&) { aposAbrirNota(); };
    Q_Nota_Entrada->afterScroll = [this](plat::db::DataSet&) { aposRolarNota(); };
    Q_Nota_Entrada->beforePost = [this](plat::db::DataSet&) { antesDeGravar(); };
    Q_Nota_Entrada->afterPost = [this](plat::db::DataSet&) { aposGravar(); };
    // Each move in the grid moves the invoice dataset along. Both conditions are needed: while
    // b_executaClick has one of the two closed or empty there is nothing to locate.
    qryGrid->afterScroll = [this](plat::db::DataSet&) {
        if (Q_Nota_Entrada->active() && !qryGrid->isEmpty()) LocalizaNotaDoGrid();
    };
    // EmpresaSelecionada reads the company from the current row of Q_Empresa, not from the combo,
    // so that row has to follow the choice. Index -1, which an emptied combo reports, is ignored.
    Combo_Empresa->connect(Combo_Empresa, qOverload<int>(&QComboBox::currentIndexChanged), Combo_Empresa, [this](int i) {
        if (i >= 0 && Q_Empresa->active()) Q_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"), Combo_Empresa->itemData(i).toDouble());
    });

    // The base's handlers are not virtual: bind this screen's own.
    onCreate = [this](plat::ui::Form&) { FormCreate(); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
    events(B_Altera).onClick = [this](QWidget*) { B_AlteraClick(); };
    events(b_executa).onClick = [this](QWidget*) { b_executaClick(); };
    events(BtneDoc).onClick = [this](QWidget*) { BtneDocClick(); };
    events(btnSelecionarTodos).onClick = [this](QWidget*) { MarcaNotas(1); };
    events(btnDesmarcarTodos).onClick = [this](QWidget*) { MarcaNotas(0); };
    events(btnInverterSelecao).onClick = [this](QWidget*) { MarcaNotas(-1); };
    // A double click does what the change button does, and nothing while that button is disabled.
    gridNotas->onDoubleClick = [this](plat::ui::grid::DataGrid&) { if (B_Altera->isEnabled()) B_Altera->click(); };
    MainTable = Q_Nota_Entrada;
}

// Deleting a null pointer does nothing, so a list whose detail was never created is destroyed the
// same way.
TF_NotasEntrada::~TF_NotasEntrada()
{
    // The detail lives as long as the list.
    delete detalhe_.data();
    if (F_NotasEntrada == this) F_NotasEntrada = nullptr;
}

// The base's creation runs first, and MainTable is set again after it, so whatever the base leaves
// there does not matter.
void TF_NotasEntrada::FormCreate()
{
    TF_EntryGrid2::FormCreate();
    MainTable = Q_Nota_Entrada;
    // Created once through the registry; it binds to this screen's invoice data source.
    detalhe();
}

// Returns the detail screen and creates it on first use. Use it where the detail is needed;
// Detalhe(), with a capital D, never creates it and may return null.
U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe& TF_NotasEntrada::detalhe()
{
    if (!detalhe_) detalhe_ = ScreenRegistry::create(QStringLiteral("F_NotasEntradaDetalhe"));
    auto* d = dynamic_cast<U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe*>(detalhe_.data());
    // The cast also gives null when the registry returned no screen, so both a missing and a wrong
    // registration end here.
    if (!d) throw std::runtime_error("F_NotasEntradaDetalhe não é a tela de detalhe da nota de entrada.");
    return *d;
}

// For code that should react to the detail only if it exists, such as the checks before a post.
// The caller must test for null.
U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe* TF_NotasEntrada::Detalhe() const
{
    return dynamic_cast<U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe*>(detalhe_.data());
}

// Returns 0 both for the "<Todas>" row and while the company list is closed or empty; a caller
// that needs one real company has to find another source for 0, as aposAbrirNota does.
double TF_NotasEntrada::EmpresaSelecionada() const
{
    if (!Q_Empresa->active() || Q_Empresa->isEmpty()) return 0;
    return Q_Empresa->field(QStringLiteral("CODIGO_EMPRESA")).asFloat();
}

// Returns false and changes nothing when the company is not in the combo, which lets FormShow fall
// back to 0.
bool TF_NotasEntrada::SelecionaEmpresa(double codigo)
{
    for (int i = 0; i < Combo_Empresa->count(); ++i) {
        if (Combo_Empresa->itemData(i).toDouble() == codigo) {
            Combo_Empresa->setCurrentIndex(i);
            // The combo reports a change only when its index really changes. After FormShow
            // refills it the first item may already be current, and then this call alone puts
            // Q_Empresa on the right row.
            Q_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"), codigo);
            return true;
        }
    }
    return false;
}

// Rereads the configuration and the companies on every showing and resets company and dates, so
// filters from an earlier showing do not survive, except for the ticks of the situation boxes.
void TF_NotasEntrada::FormShow()
{
    Q_ConfigKalvo->close();
    Q_ConfigKalvo->open();
    Q_Empresa->close();
    Q_Empresa->open();
    {
        // Without the blocker, clearing the combo and adding its first item would fire the change
        // handler, which moves Q_Empresa by locate while the loop below is walking through it.
        const QSignalBlocker bloqueio(Combo_Empresa);
        Combo_Empresa->clear();
        for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
            Combo_Empresa->addItem(Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString(),
                                   Q_Empresa->field(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    }
    const Variant atual = U_KALVO::EmpresaAtual();
    // A current company the user may not work on is not in the list: the combo and the query
    // both go to "<Todas>", rather than showing one company while the query reads another.
    if (!SelecionaEmpresa(atual.isNull() ? 0.0 : atual.toDouble())) SelecionaEmpresa(0);
    // Both dates start at today, so the first search covers a single book date.
    const QDate hoje = plat::DateTime::today().toQDate();
    AdrockDateTimeEdit1->setDate(hoje);
    AdrockDateTimeEdit2->setDate(hoje);

    // The base's showing runs once company and dates are set, so a query opened from there would
    // already take the right filters.
    TF_EntryGrid2::FormShow();

    struct Caixa { const char* letra; plat::ui::CheckBox* caixa; };
    // Each box takes its caption and colour from the database, by the letters C, R and F. These
    // colours are more than decoration: CorDaSituacao reads them back to paint the grid rows.
    for (const Caixa& c : {Caixa{"C", CkbCanceladas}, Caixa{"R", CkbDenegadas}, Caixa{"F", CkbFechadas}}) {
        SP_DESCRICAO_SITUACAO_TELAS->param(QStringLiteral("SITUACAO")).setValue(QString::fromLatin1(c.letra));
        SP_DESCRICAO_SITUACAO_TELAS->param(QStringLiteral("COR_LABEL")).setValue(Variant::null());
        SP_DESCRICAO_SITUACAO_TELAS->execProc();
        c.caixa->setText(SP_DESCRICAO_SITUACAO_TELAS->param(QStringLiteral("SITUACAO")).asString());
        // A colour name that cannot be read gives an invalid colour, and the box keeps the text
        // colour of its palette.
        const QColor cor = plat::ui::colorFromName(SP_DESCRICAO_SITUACAO_TELAS->param(QStringLiteral("COR_LABEL")).asString());
        QPalette p = c.caixa->palette();
        if (cor.isValid()) p.setColor(QPalette::WindowText, cor);
        c.caixa->setPalette(p);
    }
}

// Copies the screen's filters into the parameters of either query. A name the query does not have
// is passed over, so the function can serve queries that use only some of them.
void TF_NotasEntrada::defineParametros(Query& q)
{
    auto define = [&](const char* nome, const Variant& v) {
        if (plat::db::Param* p = q.params.find(QString::fromLatin1(nome))) p->setValue(v);
    };
    auto marca = [](plat::ui::CheckBox* c) { return Variant(c->isChecked() ? "S" : "N"); };
    define("CODIGO_EMPRESA", EmpresaSelecionada());
    // Both dates go as the start of their day, the same day in both edits giving equal bounds. No
    // check is made that the first is not after the second; then BETWEEN matches no row.
    define("DATA_INICIAL", plat::DateTime::fromQt(AdrockDateTimeEdit1->date().startOfDay()));
    define("DATA_FINAL", plat::DateTime::fromQt(AdrockDateTimeEdit2->date().startOfDay()));
    define("FECHADA", marca(CkbFechadas));
    define("CANCELADA", marca(CkbCanceladas));
    define("DENEGADA", marca(CkbDenegadas));
    // The screen never narrows the list to one invoice, so the key filter is always switched off
    // with 0.
    define("CHAVE", 0);
}

// Runs after each opening of the invoice dataset and sets the formats and masks of its fields for
// the edits bound to it.
void TF_NotasEntrada::aposAbrirNota()
{
    // With "<Todas>" chosen there is no single company whose parameters could be read, so those of
    // the current company are taken instead, or company 0 when there is none.
    double empresa = EmpresaSelecionada();
    if (empresa <= 0) {
        const Variant atual = U_KALVO::EmpresaAtual();
        empresa = atual.isNull() ? 0.0 : atual.toDouble();
    }
    Q_NotaEntradaParametro->close();
    Q_NotaEntradaParametro->params.byName(QStringLiteral("codigo_empresa")).setValue(empresa);
    Q_NotaEntradaParametro->open();

    // A column that is not in the dataset is skipped, so the list may name more fields than the
    // SQL returns.
    for (const char* c : {"TOTAL_PRODUTOS", "DESCONTOS", "FRETE", "DESPESAS_ACESSORIAS", "VALOR_TOTAL",
                          "VALOR_IPI", "VALOR_SERVICO", "PESO_BRUTO", "PESO_LIQUIDO"})
        if (plat::db::Field* f = Q_Nota_Entrada->findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral("###,###,##0.00");
    if (plat::db::Field* f = Q_Nota_Entrada->findField(QStringLiteral("SUBSTITUICAO_ICMS"))) f->displayFormat = QStringLiteral(",0.00");
    // The mask has 2 + 4 + 14 + 2 + 3 + 9 + 9 + 1 = 44 digit places, the length of an NF-e access
    // key.
    if (plat::db::Field* f = Q_Nota_Entrada->findField(QStringLiteral("CHAVE_ACESSO_NFE")))
        f->editMask = QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_");
    // The company's own document-number mask applies only when the configuration holds this
    // country code. Elsewhere, or without a parameter row, the invoice number keeps its default
    // format.
    const bool pais5860 = Q_ConfigKalvo->active() && !Q_ConfigKalvo->isEmpty() &&
                          Q_ConfigKalvo->field(QStringLiteral("CODIGO_PAIS_EMPRESA")).asInteger() == 5860;
    if (pais5860 && !Q_NotaEntradaParametro->isEmpty()) {
        const QString mascara = Q_NotaEntradaParametro->field(QStringLiteral("mascara_numero_documento")).asString();
        if (plat::db::Field* f = Q_Nota_Entrada->findField(QStringLiteral("NOTA_ENTRADA"))) {
            f->displayFormat = mascara;
            f->editMask = mascara;
        }
    }
}

// HISTORICO was computed when the query was opened, so a 0 may be out of date while a 1 stays
// true. Only a 0 is therefore checked again in the database. B_AlteraClick calls this after the
// detail closes, so changes recorded during the edit enable the history button at once.
void TF_NotasEntrada::aposRolarNota()
{
    if (Q_Nota_Entrada->isEmpty()) return;
    plat::db::Field* historico = Q_Nota_Entrada->findField(QStringLiteral("HISTORICO"));
    if (!historico) return;
    if (historico->asInteger() == 0) {
        Q_Historico->close();
        Q_Historico->params.byName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
            .setValue(valor(*Q_Nota_Entrada, "SEQUENCIAL_NOTA_ENTRADA"));
        Q_Historico->open();
        // A COUNT without GROUP BY gives exactly one row, so QTDE can be read without testing for
        // an empty result.
        const bool possui = Q_Historico->field(QStringLiteral("QTDE")).asInteger() > 0;
        Q_Historico->close();
        // The 1 is written into the row, so the next visit to it needs no further count.
        if (possui) {
            Q_Nota_Entrada->edit();
            historico->setValue(1);
            Q_Nota_Entrada->post();
        }
    }
    const bool possuiHistorico = historico->asInteger() == 1;
    btnHistorico->setEnabled(possuiHistorico);
    Histrico1->setEnabled(possuiHistorico);
}

// modo 1 marks all rows, 0 clears all and -1 inverts each. The walk covers the rows of the grid's
// query, and the user's row is restored at the end.
void TF_NotasEntrada::MarcaNotas(int modo)
{
    if (!qryGrid->active() || qryGrid->isEmpty()) return;
    Q_Nota_Entrada->first();
    // The marks stay in the grid's cache (its update object has no statements).
    qryGrid->disableControls();
    const plat::db::Bookmark marca = qryGrid->bookmark();
    for (qryGrid->first(); !qryGrid->eof(); qryGrid->next()) {
        plat::db::Field& f = qryGrid->field(QStringLiteral("SELECAO"));
        const int atual = f.isNull() ? 0 : f.asInteger();
        // Inverting turns 1 into 0 and anything else, null included, into 1: marks 1, 0, 1 become
        // 0, 1, 0. Otherwise the new mark is modo itself.
        const int novo = modo < 0 ? (atual == 1 ? 0 : 1) : modo;
        // Rows that already have the wanted mark are not edited. A null counts as 0 for the
        // calculation but is still written, so that it becomes a real 0.
        if (novo == atual && !f.isNull()) continue;
        qryGrid->edit();
        f.setValue(novo);
        qryGrid->post();
    }
    qryGrid->gotoBookmark(marca);
    qryGrid->enableControls();
}

// Counts by walking the whole query and then returns to the record the user was on. The mark is
// compared as the text "1", so a null counts as not selected.
int TF_NotasEntrada::ContaNotasSelecionadas()
{
    if (!qryGrid->active() || qryGrid->isEmpty()) return 0;
    const int registro = qryGrid->recNo();
    int conta = 0;
    for (qryGrid->first(); !qryGrid->eof(); qryGrid->next())
        if (qryGrid->field(QStringLiteral("SELECAO")).asString() == u"1") ++conta;
    qryGrid->setRecNo(registro);
    return conta;
}

// Puts the invoice dataset on the grid's current invoice. False means that one of the two is
// closed, that the grid is empty, or that the invoice is not among the dataset's rows, for
// instance when its situation or date changed between the two openings.
bool TF_NotasEntrada::LocalizaNotaDoGrid()
{
    if (!qryGrid->active() || qryGrid->isEmpty() || !Q_Nota_Entrada->active()) return false;
    return Q_Nota_Entrada->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"),
                                  valor(*qryGrid, "SEQUENCIAL_NOTA_ENTRADA"));
}

// When this returns, Q_Nota_Entrada stands on the grid's invoice. Otherwise the user has been
// warned and the running action is abandoned, so callers need no test of their own.
void TF_NotasEntrada::exigeNotaDoGrid()
{
    if (LocalizaNotaDoGrid()) return;
    plat::ui::messageDlg(QString::fromUtf8(NotaNaoEncontrada), plat::ui::MsgType::Warning);
    plat::abortSilently();
}

// Opens the detail on the grid's invoice. The invoice is located again here, because the dataset
// may have been moved or reopened since the last move in the grid.
void TF_NotasEntrada::B_AlteraClick()
{
    TF_EntryGrid2::B_AlteraClick();
    exigeNotaDoGrid();
    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe& d = detalhe();
    Q_Categoria->close();
    Q_Categoria->params.byName(QStringLiteral("sequencial_categoria_entrada")).setValue(valor(*Q_Nota_Entrada, "SEQUENCIAL_CATEGORIA_ENTRADA"));
    Q_Categoria->open();
    // The company can be changed unless the category's atualiza_estoque_entrada is "N". A category
    // that is not found leaves it open to change.
    const bool empresa = Q_Categoria->isEmpty() || Q_Categoria->field(0).asString() != u"N";
    d.DBEdit5->setEnabled(empresa);
    d.b_empresa->setEnabled(empresa);
    // Taken before the edit, so the dataset returns to this invoice wherever the detail leaves it.
    const plat::db::Bookmark marca = Q_Nota_Entrada->bookmark();
    d.AlteraRegistro(*Q_Nota_Entrada);
    aposRolarNota();
    Q_Nota_Entrada->gotoBookmark(marca);
}

// Opens the e-document manager for the NF-e of the grid's invoice. An invoice that is not found
// and one without an NF-e are treated alike: the user gets the message and the action ends, so id
// holds a value below this test.
void TF_NotasEntrada::BtneDocClick()
{
    const bool localizada = LocalizaNotaDoGrid();
    const Variant id = localizada ? valor(*Q_Nota_Entrada, "ID_NOTA_FISCAL") : Variant::null();
    if (id.isEmptyOrNull()) {
        plat::ui::messageDlg(QString::fromUtf8("Nenhum Documento Selecionado ou Documento Não Possui Uma NFe "
                                               "Correspondente!"),
                             plat::ui::MsgType::Information);
        plat::abortSilently();
    }
    // The manager screen is the factory's: a Manager one stays hidden, a component one frees itself.
    U_ControleTipoDocumento::IImplementsEdoc* edoc = nullptr;
    // The factory hands the screen back through edoc, so the pointer is used only after this call.
    U_ControleTipoDocumento::criarGerenciadorEDoc(false, edoc, EmpresaSelecionada());
    edoc->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
    edoc->gerenciarNFe(id.toInt());
    // The manager may have changed the NF-e, so the invoice dataset is read again. The grid's
    // query is not reopened: its rows show the earlier situation until the search is run again.
    Q_Nota_Entrada->close();
    Q_Nota_Entrada->open();
}

// Only shows the message and moves the focus; stopping the post is left to the caller, which lets
// the same method serve for warnings that stop nothing. The focus is moved only while the detail
// is visible, since the control named belongs to that screen.
void TF_NotasEntrada::mostraFalha(const FalhaValidacao& falha)
{
    plat::ui::messageDlg(falha.mensagem, falha.advertencia ? plat::ui::MsgType::Warning : plat::ui::MsgType::Error);
    if (auto* d = Detalhe(); d && d->isVisible()) d->FocaControle(falha.controleFoco, falha.mudaParaDados);
}

// Checks account and cost object when the unified chart of accounts is in use, a setting the
// detail screen holds. Without the detail, or with the setting other than 1, nothing is checked.
// It can also change the row being posted, so it must run before the post is completed.
void TF_NotasEntrada::validaPlanoUnificado()
{
    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe* detalhe = Detalhe();
    if (!detalhe || detalhe->plano_contas_unificado != 1) return;
    Query& n = *Q_Nota_Entrada;
    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe& d = *detalhe;
    // The detail looks up the account for this code, and its Q_ContaContabil is read right
    // afterwards for the answer.
    d.verifica_conta_contabil(valor(n, "CODIGO_EMPENHO"));
    Query& conta = *d.Q_ContaContabil;
    const bool temConta = conta.active() && !conta.isEmpty();
    // Shows the message and then aborts, so the code after a call to erro runs only when the check
    // passed.
    auto erro = [this](const char* m) {
        mostraFalha(FalhaValidacao{QString::fromUtf8(m), false, QString(), false, true});
        plat::abortSilently();
    };
    // An account that has cost objects accepts only an active one linked to it. A row without a
    // cost object also counts 0, because a comparison with null matches nothing, and is refused
    // the same way.
    if (temConta && conta.field(QStringLiteral("POSSUI_OBJETO_CUSTO")).asInteger() >= 1) {
        Query q(this);
        q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_GER.OBJETO_CUSTO O, KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X"),
                      QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1"),
                      QStringLiteral("   AND X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND X.CODIGO_CONTA_CONTABIL = :conta")});
        q.params.byName(QStringLiteral("objeto")).setValue(valor(n, "CODIGO_OBJETO_CUSTO"));
        q.params.byName(QStringLiteral("conta")).setValue(conta.field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value());
        q.open();
        if (q.field(0).asInteger() == 0) erro("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ");
    }
    const int centro = temConta ? conta.field(QStringLiteral("POSSUI_CENTRO_CUSTO")).asInteger() : 0;
    // An account without a cost centre, or no account at all, clears the cost object. The null
    // test avoids touching a field that is already empty.
    if (centro == 0 && !valor(n, "CODIGO_OBJETO_CUSTO").isNull()) n.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).setValue(Variant::null());
    // The code must be active, of financial type 1, and match an account with no accounts below
    // it. The account may belong to the invoice's company or to the company that has it as a
    // branch, which is why :empresa is tested in two ways. A blank code skips the check.
    if (!texto(n, "CODIGO_EMPENHO").trimmed().isEmpty()) {
        Query q(this);
        q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_GER.EMPENHO E, KALVO_FIS.CONTA_CONTABIL C"),
                      QStringLiteral(" WHERE E.CODIGO_EMPENHO = :empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                      QStringLiteral("   AND C.CONTA = E.CODIGO_EMPENHO"),
                      QStringLiteral("   AND (C.CODIGO_EMPRESA = :empresa OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA FROM KALVO_FIS.FILIAL F WHERE F.CODIGO_FILIAL = :empresa))"),
                      QStringLiteral("   AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0")});
        q.params.byName(QStringLiteral("empenho")).setValue(texto(n, "CODIGO_EMPENHO"));
        q.params.byName(QStringLiteral("empresa")).setValue(valor(n, "CODIGO_EMPRESA"));
        q.open();
        if (q.field(0).asInteger() == 0)
            erro("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de Plano de Contas! ");
    }
}

// The invoice dataset is opened before the grid's query on purpose: when the grid then reaches its
// first row, afterScroll finds the dataset open and can locate the same invoice. In the opposite
// order that first row would not be followed.
void TF_NotasEntrada::b_executaClick()
{
    Q_Nota_Entrada->close();
    Q_Nota_Entrada->open();
    qryGrid->close();
    qryGrid->open();
}

// The colour comes from the matching check box's palette, as FormShow set it. For a situation
// without a box an invalid colour is returned, which the cell style takes as "leave it alone".
QColor TF_NotasEntrada::CorDaSituacao(const QString& textoSituacao) const
{
    auto cor = [](plat::ui::CheckBox* c) { return c->palette().color(QPalette::WindowText); };
    switch (CaixaDaSituacao(textoSituacao)) {
    case CaixaSituacao::Fechadas: return cor(CkbFechadas);
    case CaixaSituacao::Canceladas: return cor(CkbCanceladas);
    case CaixaSituacao::Denegadas: return cor(CkbDenegadas);
    case CaixaSituacao::Nenhuma: break;
    }
    return QColor();
}

// Runs before every post of the invoice dataset. It gathers the typed and stored values in nota,
// calls the checks, and fills in the supplier and customer codes on the way. A failed check shows
// its message and aborts, which leaves the post undone. The order matters, since later checks use
// data that the steps before them looked up.
void TF_NotasEntrada::antesDeGravar()
{
    Query& n = *Q_Nota_Entrada;
    NotaEmEdicao nota;
    nota.modeloDocumento = texto(n, "CODIGO_MODELO_DOCUMENTO");
    nota.notaEntrada = texto(n, "NOTA_ENTRADA");
    nota.serie = texto(n, "SERIE");
    nota.especie = texto(n, "ESPECIE");
    nota.codigoEmpresa = numero(n, "CODIGO_EMPRESA");
    nota.codigoFornecedor = numero(n, "CODIGO_FORNECEDOR");
    // Dates are set only when present: numero would turn a null into 0, and the date checks would
    // then compare with a day that nobody typed.
    if (!valor(n, "DATA_EMISSAO").isNull()) nota.dataEmissao = numero(n, "DATA_EMISSAO");
    if (!valor(n, "DATA_ENTRADA").isNull()) nota.dataEntrada = numero(n, "DATA_ENTRADA");
    nota.chaveAcesso = texto(n, "CHAVE_ACESSO_NFE");
    // The detail's access-key edit decides the key checks; without the detail it is not enabled.
    nota.chaveAcessoHabilitada = Detalhe() && Detalhe()->DBEdit_ChaveAcessoNFe->isEnabled();

    // Reads the values as the database has them, to compare with the typed ones. The inner join
    // with the NF-e means that an invoice without one gives no row, so nota.gravado stays unset
    // and the numbering checks do not apply. Series, species and company come from the NF-e, the
    // number and the supplier from the invoice.
    Query gravado(this);
    gravado.sql.assign({
        QStringLiteral("SELECT e.nota_entrada, n.situacao, n.serie, n.especie, n.codigo_empresa, e.codigo_fornecedor,"),
        QStringLiteral("       c.imprime_nota_devolucao"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA e"),
        QStringLiteral(" INNER JOIN KALVO_NFE.NOTA_FISCAL n ON n.id_nota_fiscal = e.id_nota_fiscal"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA c ON c.sequencial_categoria_entrada = e.sequencial_categoria_entrada"),
        QStringLiteral(" WHERE e.sequencial_nota_entrada = :sequencial")});
    gravado.params.byName(QStringLiteral("sequencial")).setValue(valor(n, "SEQUENCIAL_NOTA_ENTRADA"));
    gravado.open();
    if (!gravado.isEmpty()) {
        ValoresGravados g;
        g.notaEntrada = texto(gravado, "NOTA_ENTRADA");
        g.situacaoNfe = texto(gravado, "SITUACAO");
        g.serie = texto(gravado, "SERIE");
        g.especie = texto(gravado, "ESPECIE");
        g.codigoEmpresa = numero(gravado, "CODIGO_EMPRESA");
        g.codigoFornecedor = numero(gravado, "CODIGO_FORNECEDOR");
        g.imprimeNotaDevolucao = int(numero(gravado, "IMPRIME_NOTA_DEVOLUCAO"));
        nota.gravado = g;
    }
    gravado.close();

    // Does nothing when there is no failure; otherwise it shows the failure and abandons the post.
    auto falhou = [this](const std::optional<FalhaValidacao>& falha) {
        if (!falha) return;
        mostraFalha(*falha);
        plat::abortSilently();
    };
    // Model and numbering are checked before any further query, so a refusal here changes no field
    // of the row.
    falhou(ValidaModeloENumeracao(nota));

    // The supplier and the customer follow their tax numbers.
    auto codigoPorCgc = [this](const QString& sql, const QString& cgc) {
        Query q(this);
        q.sql.setText(sql);
        q.params.byName(QStringLiteral("cgc")).setValue(cgc);
        q.open();
        return q.isEmpty() ? Variant(0) : q.field(0).value();
    };
    const QString cgcFornecedor = texto(n, "CGC_FORNECEDOR");
    if (!cgcFornecedor.trimmed().isEmpty())
        n.field(QStringLiteral("CODIGO_FORNECEDOR")).setValue(codigoPorCgc(
            QStringLiteral("SELECT codigo_fornecedor FROM KALVO_MAT.Fornecedor WHERE cgc = :cgc ORDER BY codigo_fornecedor"), cgcFornecedor));
    if (!valor(n, "CGC_CLIENTE").isNull())
        n.field(QStringLiteral("CODIGO_CLIENTE")).setValue(codigoPorCgc(
            QStringLiteral("SELECT codigo_cliente FROM KALVO_FIN.cliente WHERE cgc_cpf = :cgc ORDER BY codigo_cliente"), texto(n, "CGC_CLIENTE")));

    // A changed emission date may not precede a delivered purchase order, when the category says so.
    plat::db::Field& emissao = n.field(QStringLiteral("DATA_EMISSAO"));
    // The purchase orders are looked up only when the emission date was changed and is not null;
    // otherwise ordemCompraPosterior keeps its default.
    if (!(emissao.oldValue() == emissao.value()) && !emissao.isNull()) {
        // Counts delivered orders issued after the new emission date. The category is part of the
        // same query, so one that does not ask for this check (validar_emissao_ordem_compra other
        // than 1) gives a count of 0.
        Query q(this);
        q.sql.assign({
            QStringLiteral("SELECT COUNT(*) QTDE FROM KALVO_MAT.v_ordem_compra_entregue o, KALVO_MAT.CATEGORIA_NOTA_ENTRADA c"),
            QStringLiteral(" WHERE o.sequencial_nota_entrada = :seq AND o.data_emissao > :emissao"),
            QStringLiteral("   AND c.sequencial_categoria_entrada = :categoria AND c.validar_emissao_ordem_compra = 1")});
        q.params.byName(QStringLiteral("seq")).setValue(valor(n, "SEQUENCIAL_NOTA_ENTRADA"));
        q.params.byName(QStringLiteral("emissao")).setValue(plat::DateTime(emissao.asFloat()));
        q.params.byName(QStringLiteral("categoria")).setValue(valor(n, "SEQUENCIAL_CATEGORIA_ENTRADA"));
        q.open();
        nota.ordemCompraPosterior = q.field(QStringLiteral("QTDE")).asInteger() > 0;
    }

    // The returned sales orders: the earliest invoicing date of each order number.
    {
        // The orders come from the occurrence reports of this invoice: from the report itself when
        // it names an order, and from its items when it does not. UNION removes an order found
        // twice.
        Query q(this);
        q.sql.assign({
            QStringLiteral("SELECT P.NUMERO_PEDIDO, MIN(P.DATA_FATURAMENTO) DATA_FATURAMENTO FROM KALVO_VEN.PEDIDO P"),
            QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO IN (SELECT B.SEQUENCIAL_PEDIDO FROM KALVO_VEN.BOLETIM_OCORRENCIA_DEV B"),
            QStringLiteral("        WHERE B.SEQUENCIAL_NOTA_ENTRADA = :seq AND B.SEQUENCIAL_PEDIDO IS NOT NULL"),
            QStringLiteral("       UNION SELECT I.SEQUENCIAL_PEDIDO FROM KALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM I, KALVO_VEN.BOLETIM_OCORRENCIA_DEV B"),
            QStringLiteral("        WHERE I.ID_BOLETIM = B.ID_BOLETIM AND B.SEQUENCIAL_NOTA_ENTRADA = :seq AND B.SEQUENCIAL_PEDIDO IS NULL)"),
            QStringLiteral(" GROUP BY P.NUMERO_PEDIDO ORDER BY P.NUMERO_PEDIDO")});
        q.params.byName(QStringLiteral("seq")).setValue(valor(n, "SEQUENCIAL_NOTA_ENTRADA"));
        q.open();
        // The rows come in order of order number and the first one is carried to the check. With
        // no row, or no invoicing date in it, pedidoDevolvido stays unset and the check is
        // skipped.
        if (!q.isEmpty() && !q.field(QStringLiteral("DATA_FATURAMENTO")).isNull())
            nota.pedidoDevolvido = NotaEmEdicao::PedidoDevolvido{q.field(QStringLiteral("NUMERO_PEDIDO")).asString(),
                                                                 q.field(QStringLiteral("DATA_FATURAMENTO")).asFloat()};
    }

    validaPlanoUnificado();

    // A changed category must keep its print and asset-control flags.
    plat::db::Field& categoria = n.field(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"));
    const Variant antiga = categoria.oldValue();
    // An unchanged category needs no lookup and leaves trocaCategoria unset, which skips the
    // comparison of the flags.
    if (!(antiga == categoria.value())) {
        auto flags = [this](const Variant& cat) {
            Query q(this);
            q.sql.setText(QStringLiteral("SELECT NVL(imprime_nota_devolucao, 0) IMPRIME, NVL(controle_patrimonial, 0) PATRIMONIO "
                                         "FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE sequencial_categoria_entrada = :cat"));
            q.params.byName(QStringLiteral("cat")).setValue(cat);
            q.open();
            // A category that is not found, such as a null old value, counts as neither printing
            // nor controlling assets.
            if (q.isEmpty()) return std::pair<int, int>{0, 0};
            return std::pair<int, int>{q.field(QStringLiteral("IMPRIME")).asInteger(), q.field(QStringLiteral("PATRIMONIO")).asInteger()};
        };
        const auto a = flags(antiga);
        const auto b = flags(categoria.value());
        // The values go in pairs, old before new: the codes, then the print flags, then the asset
        // flags. Old flags (1, 0) and new flags (0, 0) give 1, 0, 0, 0, and the change is refused
        // because of the print flag.
        nota.trocaCategoria = NotaEmEdicao::TrocaCategoria{antiga.toString(), categoria.value().toString(),
                                                           a.first, b.first, a.second, b.second};
    }

    std::vector<FalhaValidacao> avisos;
    const std::optional<FalhaValidacao> falha = ValidaDatasCategoriaEChave(nota, &avisos);
    // The warnings are shown first and do not stop the post; only falha does.
    for (const FalhaValidacao& a : avisos) mostraFalha(a);
    falhou(falha);
    // Everything below concerns the access key, so a document whose key edit is not enabled is
    // finished here.
    if (!nota.chaveAcessoHabilitada) return;

    // The state of the sender must be registered with its tax-authority code.
    auto advertencia = [this](const QString& m, const char* foco = "") {
        mostraFalha(FalhaValidacao{m, true, QString::fromLatin1(foco), true, true});
        plat::abortSilently();
    };
    // The state comes from the query's computed column, so it is the one read when the dataset was
    // opened.
    const QString uf = texto(n, "UF_CLIENTE_FORNECEDOR");
    Query estado(this);
    estado.sql.assign({QStringLiteral("SELECT /*PRG #1754*/ E.UF, E.CODIGO_ORGAO_SEFAZ"),
                       QStringLiteral("  FROM KALVO_MAT.ESTADO E"),
                       QStringLiteral(" WHERE E.UF = :uf")});
    estado.params.byName(QStringLiteral("uf")).setValue(uf);
    estado.open();
    if (estado.isEmpty())
        advertencia(QStringLiteral("Estado (") + uf + QString::fromUtf8(") Informado no Cadastro do fornecedor, Não Informado no "
                                                                     "Cadastro de Estado, Por Favor Verifique o Cadastro!"));
    // A null code and a stored 0 both count as not filled in, and the test below refuses both.
    const int orgao = estado.field(QStringLiteral("CODIGO_ORGAO_SEFAZ")).isNull()
                          ? 0 : estado.field(QStringLiteral("CODIGO_ORGAO_SEFAZ")).asInteger();
    if (orgao == 0)
        advertencia(QString::fromUtf8("É Necessário informar o Código do Orgão Sefaz para o Estado ") + uf +
                    QStringLiteral(", Essa Código deve ser informado no Cadastro de estado!"));

    // The key must agree with what was typed; the tax number is compared by its digits.
    QString cnpj = texto(n, "CGC_FORNECEDOR");
    // Leaves only the digits: "11.222.333/0001-81" becomes "11222333000181", the form in which the
    // number stands inside the key.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // Turns typed text into a number: "001" gives 1, while "1A", an empty text or a value too
    // large for int gives 0.
    auto inteiro = [](const QString& t) { bool ok = false; const int v = t.trimmed().toInt(&ok); return ok ? v : 0; };
    QString divergencias;
    // The differences between the key and the typed values come back as text in divergencias, and
    // an empty text means that they agree. A missing emission date is passed as 0.
    U_KALVO::ValidaChaveAcesso(nota.chaveAcesso, orgao, cnpj,
                               plat::DateTime(nota.dataEmissao.value_or(0)), inteiro(nota.modeloDocumento),
                               inteiro(nota.serie), inteiro(nota.notaEntrada), QString(), divergencias);
    if (!divergencias.isEmpty()) advertencia(divergencias, "DBEdit_ChaveAcessoNFe");
}

// Calls the database procedure for the invoice just posted. A row whose key is null or 0 has no
// invoice to pass to it and is left alone.
void TF_NotasEntrada::aposGravar()
{
    const Variant seq = valor(*Q_Nota_Entrada, "SEQUENCIAL_NOTA_ENTRADA");
    if (seq.isNull() || seq.toDouble() == 0) return;
    Query bloco(this);
    bloco.sql.assign({QStringLiteral("BEGIN"), QStringLiteral("  KALVO_MAT.ATUALIZA_NOTA_ENTRADA(:SEQUENCIAL_NOTA);"),
                      QStringLiteral("END;")});
    bloco.params.byName(QStringLiteral("SEQUENCIAL_NOTA")).setValue(seq);
    bloco.execSql();
}


} // namespace U_NotasEntrada
