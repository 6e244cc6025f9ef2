// The payable-title list: its query with the criteria blocks and the field/operator search, the
// defaults, checks and after-steps of its dataset, the alter and delete rules, the invoice
// detail's uses, and a grid to pick a title and open it.
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Recibo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <QDate>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QRadioButton>
#include <QVBoxLayout>
#include "frame/C_DetailGrid2.h"
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace U_Titulo_Pagar {

using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;
using plat::ui::MsgType;

// The destructor clears this pointer only when it still points to the screen being destroyed, so
// another instance does not lose its entry.
TF_Titulo_Pagar* F_Titulo_Pagar = nullptr;

// Hooks into the detail screen, shared by the whole process and created on first use. The list
// reaches the detail through these functions, its object names and its base classes; each hook is
// tested before it is called, so one that is not set is skipped.
AcoesDetalhe& Detalhe()
{
    static AcoesDetalhe acoes;
    return acoes;
}

namespace {

// One criteria block on its own line.
QString bloco(const char* nome, const QString& condicao)
{
    // The two marks carry the block's name, by which U_KALVO::AtivaTrechosSQL switches it on or
    // off. AplicaOperadorPesquisa looks for that name line by line, so a block has to stay whole
    // on one line. For CRITERIO-E on alias T the result is the condition AND T.CODIGO_EMPRESA =
    // :EMPRESA between its marks.
    return QStringLiteral("   /*%1(I)*/ AND %2 /*%1(F)*/").arg(QLatin1String(nome), condicao);
}

// The blocks that stand in both parts of the sales-order sub-select and in the main condition,
// on the aliases of the title, its species and its supplier.
QStringList blocosComuns(const QString& t, const QString& e, const QString& f)
{
    // A comparison with NULL is not true in SQL, so this condition leaves out the titles that have
    // no settlement date.
    const QString liquidado = QStringLiteral("%1.DATA_BAIXA > TO_DATE('01/01/1500', 'DD/MM/YYYY')").arg(t);
    // The same names and parameters stand in three places of the statement: both halves of the
    // sales-order sub-select and the main condition. Switching a name therefore narrows all three
    // alike. The numbers 00 to 10 follow the positions of CamposPesquisa, because antesDeAbrir
    // builds the block name from the chosen position. CRITERIO-01 has a second use: it is also the
    // block that opens a single title by its key.
    return {
        bloco("CRITERIO-A", t + QStringLiteral(".DATA_BAIXA IS NULL")),
        bloco("CRITERIO-B", t + QStringLiteral(".DATA_VENCIMENTO >= :HOJE")),
        bloco("CRITERIO-C", t + QStringLiteral(".DATA_VENCIMENTO < :HOJE")),
        bloco("CRITERIO-D", liquidado),
        bloco("CRITERIO-F", QStringLiteral("(%1.DATA_VENCIMENTO >= :HOJE OR %2)").arg(t, liquidado)),
        bloco("CRITERIO-U", t + QStringLiteral(".USUARIO_CRIACAO = :USUARIO")),
        bloco("CRITERIO-U2", QStringLiteral("EXISTS (SELECT 1 FROM KALVO_FIN.ESPECIE_TITULO_USUARIO EU WHERE EU.ID_ESPECIE_TITULO = "
                                            "%1.SEQUENCIAL_ESPECIE_TITULO AND EU.USUARIO = :USUARIO)").arg(t)),
        bloco("CRITERIO-E", t + QStringLiteral(".CODIGO_EMPRESA = :EMPRESA")),
        bloco("CRITERIO-R", QStringLiteral("%1.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO IP "
                                           "WHERE IP.SEQUENCIAL_TITULO_PAGAR = %1.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL)").arg(t)),
        bloco("CRITERIO-01", t + QStringLiteral(".SEQUENCIAL_TITULO_PAGAR = :CHAVE")),
        bloco("CRITERIO-00", t + QStringLiteral(".NUMERO_TITULO = :NUMERO_TITULO")),
        bloco("CRITERIO-02", e + QStringLiteral(".CODIGO_ESPECIE = :CODIGO_ESPECIE")),
        bloco("CRITERIO-03", t + QStringLiteral(".NUMERO_TITULO_BANCO = :NUMERO_TITULO_BANCO")),
        bloco("CRITERIO-04", f + QStringLiteral(".RAZAO_SOCIAL = :FAVORECIDO")),
        bloco("CRITERIO-05", f + QStringLiteral(".NOME_FANTASIA = :NOME_FANTASIA")),
        bloco("CRITERIO-06", t + QStringLiteral(".DATA_EMISSAO = :DATA_EMISSAO")),
        bloco("CRITERIO-07", t + QStringLiteral(".DATA_VENCIMENTO = :DATA_VENCIMENTO")),
        bloco("CRITERIO-08", t + QStringLiteral(".DATA_BAIXA = :DATA_BAIXA")),
        bloco("CRITERIO-09", t + QStringLiteral(".VALOR = :VALOR")),
        bloco("CRITERIO-10", t + QStringLiteral(".CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR")),
    };
}

// The title's own columns, in the order the list returns them.
const char* const kColunasTitulo[] = {
    "SEQUENCIAL_TITULO_PAGAR", "CODIGO_OBJETO_CUSTO", "CODIGO_EMPENHO", "CODIGO_FORNECEDOR", "DATA_EMISSAO",
    "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "VALOR", "NUMERO_TITULO", "MULTA", "MORA_DIARIA", "DESCONTO",
    "DATA_DESCONTO", "DATA_BAIXA", "VALOR_PAGO", "SEQUENCIAL_ESPECIE_TITULO", "ORIGEM", "JUSTIFICATIVA",
    "USUARIO_BAIXA", "ABATIMENTO", "DESPESAS", "CODIGO_EMPRESA", "CODIGO_INDICE", "NUMERO_TITULO_BANCO",
    "CODIGO_TIPO_BAIXA", "NUMERO_RECNO_DATAFLEX", "CODIGO_USUARIO", "CODIGO_BANCO", "DESCONTO_DIARIO",
    "SEQUENCIAL_NOTA_ENTRADA", "JUROS_MULTA", "JUROS_MORA", "FINALIDADE_CHEQUE", "*OBSERVACAO",
    "FINALIDADE_TITULO", "CODIGO_REPRESENTANTE", "CODIGO_CLIENTE", "PEDIDO_CHEQUE", "CODIGO_BANCO_FORNECEDOR",
    "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
    "NOSSO_NUMERO", "ANO_NOSSO_NUMERO", "STATUS_PAGFOR", "DATA_BAIXA_PAGFOR", "CARTEIRA", "VALOR_DOCUMENTO",
    "FATOR_VENCIMENTO", "MODALIDADE_PAGAMENTO", "CAMPO_LIVRE", "FINALIDADE_DOC", "DIGITO_CODIGO_BARRA",
    "TIPO_DOCUMENTO", "USUARIO_APROVACAO_PAGTO", "DATA_APROVACAO_PAGTO", "INSTRUCAO", "ID_CONTRATO", "VALOR_JUROS",
    "SITUACAO_APROVACAO", "DOCUMENTO", "USUARIO_CRIACAO", "CODIGO_EMPRESA_LOCAL", "TIPO_CONTA",
    "USUARIO_REDIRECIONAMENTO", "DATA_INTEGRACAO", "DATA_ENVIO", "DATA_CRIACAO", "RAZAO_SOCIAL_FAVORECIDO",
    "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "VALOR_CARTEIRA", "EXCLUIR_FLUXO_CAIXA", "DATA_REDIRECIONAMENTO",
    "TAXA_BOLETO", "TIPO_DESCONTO", "DATA_FECHAMENTO_CAMBIO", "VALOR_FECHAMENTO_CAMBIO", "COMPRA_GADO_APROVADA",
    "ID_INTEGRACAO_CONTABIL", "ID_BOLETIM_OCORRENCIA_DEV", "ID_BOLETIM_OCORRENCIA_GNRE",
    "SEQUENCIAL_TRIBUTACAO_ENTRADA", "CODIGO_FAVORECIDO", "ID_CTE_VIAGEM", "TITULO_ICMS_FRETE",
    "ID_ADIANTAMENTO_FORNECEDOR", "PAGAMENTO_ANTECIPADO_LIBERADO", "SEQUENCIAL_ROMANEIO", "OBSERVACAO_PAGFOR",
    "ID_CONTA_CORRENTE_ENTIDADE", "ID_CONTRATO_CAMBIO", "ID_ORDEM_VENDA"};

// The parameters returned on every row.
struct Devolvido { const char* parametro; const char* coluna; };
// Pairs a parameter with the column that returns it. The prefix keeps the returned VALOR or
// DATA_BAIXA apart from the title's own column of that name. P_NUMERO_REF_FRIGORIFICO is
// shortened: the full name would have 31 characters, one more than older Oracle releases accept in
// an identifier.
const Devolvido kParametrosDevolvidos[] = {
    {"ABERTO", "P_ABERTO"}, {"VENCIDO", "P_VENCIDO"}, {"LIQUIDADO", "P_LIQUIDADO"}, {"CHAVE", "P_CHAVE"},
    {"HOJE", "P_HOJE"}, {"USUARIO", "USUARIO"}, {"EMPRESA", "P_EMPRESA"}, {"NUMERO_TITULO", "P_NUMERO_TITULO"},
    {"CODIGO_ESPECIE", "P_CODIGO_ESPECIE"}, {"NUMERO_TITULO_BANCO", "P_NUMERO_TITULO_BANCO"},
    {"FAVORECIDO", "P_FAVORECIDO"}, {"NOME_FANTASIA", "P_NOME_FANTASIA"}, {"DATA_EMISSAO", "P_DATA_EMISSAO"},
    {"DATA_VENCIMENTO", "P_DATA_VENCIMENTO"}, {"DATA_BAIXA", "P_DATA_BAIXA"}, {"VALOR", "P_VALOR"},
    {"RETORNO_PAGFOR", "P_RETORNO_PAGFOR"}, {"NUMERO_ORDEM_VENDA", "P_NUMERO_ORDEM_VENDA"},
    {"NUMERO_REFERENCIA_FRIGORIFICO", "P_NUMERO_REF_FRIGORIFICO"},
    {"NUMERO_REFERENCIA_CLIENTE", "P_NUMERO_REFERENCIA_CLIENTE"}};

// One part of the sales-order sub-select (grouped by title).
QStringList parteOrdemVenda(bool parcelas)
{
    // A title can touch several orders through its invoices, so the distinct numbers are joined
    // into one text and cut at 100 characters. The grouping by title at the end leaves one row for
    // each title in this part.
    QStringList l{
        QStringLiteral("SELECT TP.SEQUENCIAL_TITULO_PAGAR,"),
        QStringLiteral("       SUBSTR(WM_CONCAT(DISTINCT ORV.ID_ORDEM_VENDA), 1, 100) NUMERO_ORDEM_VENDA,"),
        QStringLiteral("       SUBSTR(WM_CONCAT(DISTINCT ORV.NUMERO_REFERENCIA_FRIGORIFICO), 1, 100) NUMERO_REFERENCIA_FRIGORIFICO,"),
        QStringLiteral("       SUBSTR(WM_CONCAT(DISTINCT ORV.NUMERO_REFERENCIA_CLIENTE), 1, 100) NUMERO_REFERENCIA_CLIENTE")};
    // This half reaches the invoice through the due-date rows of the entry note; the other half
    // goes by the entry note written on the title itself.
    if (parcelas) {
        l << QStringLiteral("  FROM KALVO_MAT.VENCIMENTOS_NOTA VN")
          << QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR")
          << QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = VN.SEQUENCIAL_NOTA_ENTRADA");
    } else {
        l << QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR TP")
          << QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA_INVOICE NI ON NI.SEQUENCIAL_NOTA_ENTRADA = TP.SEQUENCIAL_NOTA_ENTRADA");
    }
    // The species is an inner join and the supplier a left one, so a title without a supplier
    // still finds its order. Both have to be joined here because the criteria blocks below use the
    // ET and FR aliases.
    l << QStringLiteral(" INNER JOIN KALVO_VEN.INVOICE IV ON IV.ID_INVOICE = NI.ID_INVOICE")
      << QStringLiteral(" INNER JOIN KALVO_VEN.ORDEM_VENDA ORV ON ORV.ID_ORDEM_VENDA = IV.ID_ORDEM_VENDA")
      << QStringLiteral(" INNER JOIN KALVO_FIN.ESPECIE_TITULO ET ON ET.SEQUENCIAL_ESPECIE_TITULO = TP.SEQUENCIAL_ESPECIE_TITULO")
      << QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR FR ON FR.CODIGO_FORNECEDOR = TP.CODIGO_FORNECEDOR");
    // Keeps the two halves apart. A title that has a due-date row belongs to the half that starts
    // from those rows and is refused here, so UNION ALL yields at most one row for a title.
    // Without this test a title reachable both ways would appear twice in the list, because the
    // outer query joins this result by title.
    l << (parcelas ? QStringLiteral(" WHERE 1 = 1")
                   : QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA VX WHERE VX.SEQUENCIAL_TITULO_PAGAR = TP.SEQUENCIAL_TITULO_PAGAR)"));
    // The criteria are repeated inside the sub-select so that the text joining and grouping run
    // over the titles being listed instead of the whole table.
    l << blocosComuns(QStringLiteral("TP"), QStringLiteral("ET"), QStringLiteral("FR"));
    l << QStringLiteral(" GROUP BY TP.SEQUENCIAL_TITULO_PAGAR");
    return l;
}

} // namespace

// Builds the list's statement from SQL fragments that are reused in several columns, then the
// joins, the sales-order sub-select and the criteria blocks. The text built here is a template:
// FormCreate keeps a copy of it, and antesDeAbrir switches the blocks on for each opening. The
// columns returned have to keep their names, since the grid, the detail and the checks before
// saving find them by name.
QStringList SqlTituloPagar()
{
    // The rate of the title's currency on the day of :HOJE, the date that antesDeAbrir takes from
    // the server.
    const QString taxa = QStringLiteral("KALVO_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)");
    // True when the title's currency is not the national one of the configuration. Both sides turn
    // NULL into 0, since a plain comparison with NULL would be neither true nor false.
    const QString estrangeiro = QStringLiteral("NVL(T.CODIGO_INDICE, 0) <> NVL((SELECT CK.MOEDA_NACIONAL FROM KALVO.CONFIG_KALVO CK), 0)");
    const QString liquidado = QStringLiteral("ROUND(KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2)");
    const QString atualizado = QStringLiteral("KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE)");
    // A title of origin T takes the rate agreed in its exchange contract when there is one. Other
    // titles, and those without a contract rate, take the rate of the day.
    const QString cambio = QStringLiteral("(CASE WHEN T.ORIGEM = 'T' THEN NVL(CC.VALOR_CAMBIO, %1) ELSE %1 END)").arg(taxa);
    // Builds the column with the user or the time of the latest approval row of one type, V or A.
    // The latest is the row with the highest key, so the user and the date of one type come from
    // the same row.
    auto ultima = [](const char* tipo, const char* coluna, bool data) {
        const QString valor = data ? QStringLiteral("TO_CHAR(A.DATA, 'DD/MM/YYYY HH24:MI:SS')") : QStringLiteral("A.USUARIO");
        return QStringLiteral("       (SELECT %1 FROM KALVO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.ID_TITULO_PAGAR_APROVACAO = "
                              "(SELECT MAX(A2.ID_TITULO_PAGAR_APROVACAO) FROM KALVO_FIN.TITULO_PAGAR_APROVACAO A2 "
                              "WHERE A2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A2.TIPO = '%2')) %3,")
            .arg(valor, QLatin1String(tipo), QLatin1String(coluna));
    };

    QStringList l{QStringLiteral("SELECT /*PRG #4043*/")};
    for (const char* c : kColunasTitulo) {
        // A name that starts with an asterisk is returned cut to its first 255 characters.
        // OBSERVACAO is the one marked so, and valorGravado has to allow for the cut when the
        // title is saved.
        if (*c == '*') l << QStringLiteral("       SUBSTR(T.%1, 1, 255) %1,").arg(QLatin1String(c + 1));
        else l << QStringLiteral("       T.%1,").arg(QLatin1String(c));
    }
    // Worked case for the value columns: a foreign title of 1000 with 400 settled, at a rate of 5,
    // shows VALOR_ATUALIZADO (1000 - 400) * 5 = 3000 and VALOR_ATUALIZADO_DOLAR 600. A national
    // title takes the database's updated value, and its second column is that value divided by the
    // rate. The payment columns show a bank, branch, account or document when the title's payments
    // agree on one, and DIVERSOS or DIVERSAS when more than one is found.
    l << QStringLiteral("       CASE WHEN %1 THEN T.VALOR * %2 ELSE T.VALOR END VALOR_TITULO,").arg(estrangeiro, cambio)
      << QStringLiteral("       E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE_TITULO,")
      << QStringLiteral("       F.RAZAO_SOCIAL FAVORECIDO, F.NOME_FANTASIA NOME_FANTASIA_FORNECEDOR, F.CODIGO_BANCO CODIGO_BANCO_F,")
      << QStringLiteral("       F.CODIGO_AGENCIA CODIGO_AGENCIA_F, F.DIGITO_AGENCIA DIGITO_AGENCIA_F,")
      << QStringLiteral("       F.CONTA_CORRENTE_FORNECEDOR CONTA_CORRENTE_F, F.DIGITO_CONTA_CORRENTE DIGITO_CONTA_CORRENTE_F,")
      << QStringLiteral("       I.MASCARA, I.CIFRA, I.DESCRICAO DESCRICAO_INDICE,")
      << QStringLiteral("       TO_CHAR(:HOJE, 'DD/MM/YYYY') || ' - ' || TO_CHAR(%1, 'FM9990D000') COTACAO_DIA,").arg(taxa)
      << QStringLiteral("       %1 VALOR_LIQUIDO,").arg(atualizado)
      << QStringLiteral("       CASE WHEN %1 THEN (T.VALOR - %2) * %3 ELSE %4 END VALOR_ATUALIZADO,").arg(estrangeiro, liquidado, taxa, atualizado)
      << QStringLiteral("       CASE WHEN %1 THEN T.VALOR - %2 ELSE %3 / %4 END VALOR_ATUALIZADO_DOLAR,").arg(estrangeiro, liquidado, atualizado, taxa)
      << QStringLiteral("       %1 VALOR_LIQUIDO_DOLAR,").arg(liquidado)
      << QStringLiteral("       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) VALOR_ABERTO,")
      << QStringLiteral("       DECODE(T.CODIGO_CLIENTE, NULL, F.CGC, CL.CGC) CGC_FORNECEDOR,")
      << QStringLiteral("       DECODE(T.CODIGO_CLIENTE, NULL, F.RAZAO_SOCIAL, CL.RAZAO_SOCIAL) RAZAO_SOCIAL_FORNECEDOR,")
      << QStringLiteral("       DECODE(T.CODIGO_CLIENTE, NULL, F.TIPO_PESSOA, CL.TIPO_PESSOA) TIPO_PESSOA_FORNECEDOR,")
      << QStringLiteral("       DECODE(T.CODIGO_CLIENTE, NULL, F.CODIGO_FORNECEDOR, CL.CODIGO_CLIENTE) CODIGO_CLIENTE_FORNECEDOR,")
      << ultima("V", "USUARIO_VISTO", false) << ultima("V", "DATA_VISTO", true)
      << ultima("A", "USUARIO_APROVACAO", false) << ultima("A", "DATA_APROVACAO", true)
      << QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'A') EXISTE_APROVACAO,")
      << QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND A.TIPO = 'V') EXISTE_VISTO,")
      << QStringLiteral("       DECODE(T.SITUACAO_APROVACAO, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') SITUACAO,")
      << QStringLiteral("       CASE WHEN T.DATA_BAIXA IS NULL AND EXISTS (SELECT 1 FROM KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO IP WHERE IP.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND IP.RETORNO IS NULL) THEN 1 ELSE 0 END RETORNO,")
      << QStringLiteral("       FAV.RAZAO_SOCIAL RAZAO_FAVORECIDO,")
      << QStringLiteral("       EMP.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, LOC.RAZAO_SOCIAL RAZAO_SOCIAL_LOCAL,")
      << QStringLiteral("       B.NOME NOME_BANCO,")
      << QStringLiteral("       TO_CHAR(T.DATA_REDIRECIONAMENTO, 'DD/MM/YYYY HH24:MI:SS') DATA_HORA_REDIRECIONAMENTO,")
      << QStringLiteral("       DECODE(T.TIPO_DESCONTO, 'P', '%', 'V', '$') DESC_TIPO_DESCONTO,")
      << QStringLiteral("       CASE WHEN (SELECT COUNT(DISTINCT M.DESCRICAO_MODALIDADE) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) > 1 THEN 'DIVERSAS'")
      << QStringLiteral("            ELSE (SELECT MAX(M.DESCRICAO_MODALIDADE) FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) END DESCRICAO_MODALIDADE_PAGAMENTO,")
      << QStringLiteral("       CASE WHEN PG.QTDE_BANCO > 1 THEN 'DIVERSOS' ELSE TO_CHAR(NVL(PG.BANCO, 0)) END CODIGO_BANCO_PAGAMENTO,")
      << QStringLiteral("       CASE WHEN PG.QTDE_AGENCIA > 1 THEN 'DIVERSAS' ELSE NVL(PG.AGENCIA, '0') END CODIGO_AGENCIA_PAGAMENTO,")
      << QStringLiteral("       CASE WHEN PG.QTDE_CONTA > 1 THEN 'DIVERSAS' ELSE NVL(PG.CONTA, '0') END NUMERO_CONTA_PAGAMENTO,")
      << QStringLiteral("       CASE WHEN PG.QTDE_DOCUMENTO > 1 THEN 'DIVERSOS' ELSE NVL(PG.DOCUMENTO, '0') END DOCUMENTO_PAGAMENTO,")
      << QStringLiteral("       (SELECT COUNT(*) FROM KALVO_FIN.CONTRATO_CAMBIO X WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR) CONTRATO_CAMBIO,")
      << QStringLiteral("       %1 VALOR_CAMBIO,").arg(cambio)
      << QStringLiteral("       %1 COTACAO_HOJE,").arg(taxa)
      << QStringLiteral("       T.VALOR VALOR_TOTAL,");
    // The parameters come back as columns of every row, so that a reader of the dataset can tell
    // with which filters it was opened. The comma at the end of each line relies on the columns
    // added right after this loop.
    for (const Devolvido& p : kParametrosDevolvidos)
        l << QStringLiteral("       :%1 %2,").arg(QLatin1String(p.parametro), QLatin1String(p.coluna));
    // The favoured party's bank data come from the linked account record and, field by field, from
    // the supplier record of the same entity when the account leaves one empty. The currency,
    // species, company and collection-place joins are inner, so a title lacking one of them is not
    // listed; the other joins keep the title. Where several rows could match, a MIN or a GROUP BY
    // reduces them to one, because a second match would repeat the title.
    l << QStringLiteral("       OV.NUMERO_ORDEM_VENDA, OV.NUMERO_REFERENCIA_FRIGORIFICO, OV.NUMERO_REFERENCIA_CLIENTE,")
      << QStringLiteral("       NVL(CCE.CNPJ_CPF_FAVORECIDO, FCE.CGC) CGC_FAVORECIDO,")
      << QStringLiteral("       NVL(TO_CHAR(BCE.CODIGO_BANCO) || '-' || BCE.NOME, BFAV.NOME) BANCO_FAV,")
      << QStringLiteral("       NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) || '-' || NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) CODIGO_AGENCIA_FAV,")
      << QStringLiteral("       NVL(CCE.CONTA, FCE.CONTA_CORRENTE_FORNECEDOR) || '-' || NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) CONTA_CORRENTE_FAV,")
      << QStringLiteral("       NVL(CCE.TIPO_PESSOA_FAVORECIDO, FCE.TIPO_PESSOA) TIPO_PESSOA_FAVORECIDO_CCE,")
      << QStringLiteral("       NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO) CODIGO_BANCO_FAVORECIDO_CCE,")
      << QStringLiteral("       NVL(CCE.CONTA, FCE.CONTA_CORRENTE_FORNECEDOR) CONTA_FAVORECIDO_CCE,")
      << QStringLiteral("       NVL(CCE.DIGITO_CONTA, FCE.DIGITO_CONTA_CORRENTE) DIGITO_CONTA_FAVORECIDO_CCE,")
      << QStringLiteral("       NVL(CCE.AGENCIA, FCE.CODIGO_AGENCIA) AGENCIA_FAVORECIDO_CCE,")
      << QStringLiteral("       NVL(CCE.DIGITO_AGENCIA, FCE.DIGITO_AGENCIA) DIGITO_AGENCIA_CCE")
      << QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T")
      << QStringLiteral(" INNER JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE")
      << QStringLiteral(" INNER JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO")
      << QStringLiteral(" INNER JOIN KALVO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = T.CODIGO_EMPRESA")
      << QStringLiteral(" INNER JOIN KALVO_FIS.EMPRESA LOC ON LOC.CODIGO_EMPRESA = T.CODIGO_EMPRESA_LOCAL")
      << QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR")
      << QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR FAV ON FAV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = T.CODIGO_CLIENTE")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.CONTRATO_CAMBIO CC ON CC.ID_CONTRATO_CAMBIO = NVL(T.ID_CONTRATO_CAMBIO,")
      << QStringLiteral("       (SELECT MIN(X.ID_CONTRATO_CAMBIO) FROM KALVO_FIN.CONTRATO_CAMBIO X WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR))")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE ON CCE.ID_CONTA_CORRENTE_ENTIDADE = T.ID_CONTA_CORRENTE_ENTIDADE")
      << QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR FCE ON FCE.CODIGO_FORNECEDOR =")
      << QStringLiteral("       (SELECT MIN(X.CODIGO_FORNECEDOR) FROM KALVO_MAT.FORNECEDOR X WHERE X.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO)")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO BCE ON BCE.CODIGO_BANCO = NVL(CCE.CODIGO_BANCO, FCE.CODIGO_BANCO)")
      << QStringLiteral("  LEFT JOIN KALVO_FIN.BANCO BFAV ON BFAV.CODIGO_BANCO = FAV.CODIGO_BANCO")
      << QStringLiteral("  LEFT JOIN (SELECT PT.SEQUENCIAL_TITULO_PAGAR,")
      << QStringLiteral("                    COUNT(DISTINCT AG.CODIGO_BANCO) QTDE_BANCO, MAX(AG.CODIGO_BANCO) BANCO,")
      << QStringLiteral("                    COUNT(DISTINCT AG.CODIGO_AGENCIA) QTDE_AGENCIA, MAX(AG.CODIGO_AGENCIA) AGENCIA,")
      << QStringLiteral("                    COUNT(DISTINCT CO.NUMERO_CONTA) QTDE_CONTA, MAX(CO.NUMERO_CONTA) CONTA,")
      << QStringLiteral("                    COUNT(DISTINCT '(' || MB.ESPECIE || ') ' || MB.DOCUMENTO) QTDE_DOCUMENTO,")
      << QStringLiteral("                    MAX('(' || MB.ESPECIE || ') ' || MB.DOCUMENTO) DOCUMENTO")
      << QStringLiteral("               FROM KALVO_FIN.PAGAMENTO_TITULO PT")
      << QStringLiteral("               LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO MB ON MB.SEQUENCIAL_MOVIMENTO_BANCARIO = PT.SEQUENCIAL_MOVIMENTO_BANCARIO")
      << QStringLiteral("               LEFT JOIN KALVO_FIN.CONTA_CORRENTE CO ON CO.SEQUENCIAL_CONTA_CORRENTE = MB.SEQUENCIAL_CONTA_CORRENTE")
      << QStringLiteral("               LEFT JOIN KALVO_FIN.AGENCIA AG ON AG.SEQUENCIAL_AGENCIA = CO.SEQUENCIAL_AGENCIA")
      << QStringLiteral("              GROUP BY PT.SEQUENCIAL_TITULO_PAGAR) PG ON PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR")
      << QStringLiteral("  LEFT JOIN (");
    // The half for titles without due-date rows comes first, then the half for titles that have
    // them. Their conditions exclude each other, which is what makes UNION ALL correct here.
    l << parteOrdemVenda(false);
    l << QStringLiteral(" UNION ALL");
    l << parteOrdemVenda(true);
    // Both the title's company and its collection place have to be permitted to the user. This
    // holds for every opening, with or without criteria, because these conditions are outside the
    // blocks.
    l << QStringLiteral("       ) OV ON OV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR")
      << QStringLiteral(" WHERE T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)")
      << QStringLiteral("   AND T.CODIGO_EMPRESA_LOCAL IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)");
    l << blocosComuns(QStringLiteral("T"), QStringLiteral("E"), QStringLiteral("F"));
    // These three blocks compare the joined texts of the sub-select, so they exist only in the
    // main condition. For a title linked to orders 10 and 12 the compared text holds both numbers:
    // "=" with 10 does not find it, while "Contendo" with 10 does.
    l << bloco("CRITERIO-11", QStringLiteral("OV.NUMERO_ORDEM_VENDA = :NUMERO_ORDEM_VENDA"))
      << bloco("CRITERIO-12", QStringLiteral("OV.NUMERO_REFERENCIA_FRIGORIFICO = :NUMERO_REFERENCIA_FRIGORIFICO"))
      << bloco("CRITERIO-13", QStringLiteral("OV.NUMERO_REFERENCIA_CLIENTE = :NUMERO_REFERENCIA_CLIENTE"));
    return l;
}

QStringList SqlModificaTitulo();
QStringList SqlInsereTitulo();

namespace {

// The 63 columns both statements write, and how a value is stored.
const char* const kColunasGravadas[] = {
    "CODIGO_EMPENHO", "CODIGO_FORNECEDOR", "DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "VALOR",
    "NUMERO_TITULO", "MULTA", "MORA_DIARIA", "DESCONTO", "DATA_DESCONTO", "SEQUENCIAL_ESPECIE_TITULO", "ORIGEM",
    "ABATIMENTO", "DESPESAS", "CODIGO_EMPRESA", "CODIGO_INDICE", "NUMERO_TITULO_BANCO", "CODIGO_OBJETO_CUSTO",
    "CODIGO_BANCO", "DESCONTO_DIARIO", "JUROS_MULTA", "JUROS_MORA", "VALOR_JUROS", "OBSERVACAO", "USUARIO_CRIACAO",
    "CODIGO_EMPRESA_LOCAL", "MODALIDADE_PAGAMENTO", "CAMPO_LIVRE", "CODIGO_AGENCIA_FORNECEDOR",
    "DIGITO_AGENCIA_FORNECEDOR", "CODIGO_BANCO_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
    "TIPO_DOCUMENTO", "FINALIDADE_DOC", "TIPO_CONTA", "INSTRUCAO", "CARTEIRA", "FATOR_VENCIMENTO",
    "DIGITO_CODIGO_BARRA", "NOSSO_NUMERO", "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO",
    "CNPJ_CPF_FAVORECIDO", "VALOR_DOCUMENTO", "VALOR_CARTEIRA", "ID_CONTRATO", "DOCUMENTO", "TAXA_BOLETO",
    "TIPO_DESCONTO", "DATA_FECHAMENTO_CAMBIO", "VALOR_FECHAMENTO_CAMBIO", "COMPRA_GADO_APROVADA",
    "ID_BOLETIM_OCORRENCIA_DEV", "ID_BOLETIM_OCORRENCIA_GNRE", "SEQUENCIAL_TRIBUTACAO_ENTRADA",
    "CODIGO_FAVORECIDO", "ID_CTE_VIAGEM", "OBSERVACAO_PAGFOR", "ID_CONTA_CORRENTE_ENTIDADE", "ID_CONTRATO_CAMBIO",
    "ID_ORDEM_VENDA"};

// Gives the SQL expression that stores one column, for an insertion or an update. Date and number
// rules are applied in the statement itself, so they hold whatever the screen left in the field. A
// column without a rule is stored as its plain parameter.
QString valorGravado(const QString& c, bool insercao)
{
    static const QStringList datas{"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO", "DATA_DESCONTO"};
    static const QStringList zeros{"MULTA", "MORA_DIARIA", "ABATIMENTO", "DESPESAS", "DESCONTO_DIARIO",
                                   "JUROS_MULTA", "JUROS_MORA", "VALOR_JUROS"};
    // The time of day is cut off because the search compares dates with "=": a stored time would
    // keep a title from being found by its day.
    if (datas.contains(c)) return QStringLiteral("TRUNC(:%1)").arg(c);
    // An empty charge or interest is stored as 0, so that sums and differences over these columns
    // do not turn into NULL.
    if (zeros.contains(c)) return QStringLiteral("NVL(:%1, 0)").arg(c);
    // An empty bank number is stored as a dot, the same text that AdicionaTituloDaNota gives to a
    // title created from an invoice.
    if (c == u"NUMERO_TITULO_BANCO") return QStringLiteral("NVL(:%1, '.')").arg(c);
    // The next two rules differ by statement: an empty VALOR_DOCUMENTO becomes 0 on insertion and
    // stays NULL on update, while an empty VALOR_FECHAMENTO_CAMBIO becomes 0 on update. A new
    // title already receives 0 for the latter in aposInserir.
    if (insercao && c == u"VALOR_DOCUMENTO") return QStringLiteral("NVL(:%1, 0)").arg(c);
    if (!insercao && c == u"VALOR_FECHAMENTO_CAMBIO") return QStringLiteral("NVL(:%1, 0)").arg(c);
    // The list reads the first 255 characters of the note: an unchanged note keeps the stored
    // text whole instead of being cut to what was read.
    if (!insercao && c == u"OBSERVACAO") return QStringLiteral("DECODE(:OBSERVACAO, :OLD_OBSERVACAO, OBSERVACAO, :OBSERVACAO)");
    return QStringLiteral(":%1").arg(c);
}

} // namespace

// The update writes the whole list of columns, changed or not. Settlement and approval columns
// such as DATA_BAIXA, VALOR_PAGO and SITUACAO_APROVACAO are not in the list, so saving an edited
// title does not overwrite them with the values read earlier.
QStringList SqlModificaTitulo()
{
    QStringList l{QStringLiteral("UPDATE /*PRG #4043*/ KALVO_FIN.TITULO_PAGAR SET")};
    const int n = int(std::size(kColunasGravadas));
    for (int i = 0; i < n; ++i) {
        const QString c = QLatin1String(kColunasGravadas[i]);
        // The last column gets no comma, since WHERE follows it.
        l << QStringLiteral("  %1 = %2%3").arg(c, valorGravado(c, false), i + 1 < n ? QStringLiteral(",") : QString());
    }
    // The row is found by the key as it was read, not by the current content of the field.
    l << QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR");
    return l;
}

QStringList SqlInsereTitulo()
{
    // Names and values grow side by side in two lists, and position n of one belongs to position n
    // of the other. Add to both together, or the values after that point land in the wrong
    // columns.
    QStringList colunas{QStringLiteral("SEQUENCIAL_TITULO_PAGAR")}, valores{QStringLiteral(":SEQUENCIAL_TITULO_PAGAR")};
    for (const char* k : kColunasGravadas) {
        const QString c = QLatin1String(k);
        colunas << c;
        valores << valorGravado(c, true);
    }
    // Written on insertion only. These columns record who created the title and which entry note,
    // advance or shipment it came from, and an update leaves them as they are.
    for (const char* k : {"CODIGO_USUARIO", "SEQUENCIAL_NOTA_ENTRADA", "ID_ADIANTAMENTO_FORNECEDOR", "SEQUENCIAL_ROMANEIO"}) {
        colunas << QLatin1String(k);
        valores << QStringLiteral(":%1").arg(QLatin1String(k));
    }
    return {QStringLiteral("INSERT /*PRG #4043*/ INTO KALVO_FIN.TITULO_PAGAR ("), QStringLiteral("  ") + colunas.join(QStringLiteral(", ")),
            QStringLiteral(") VALUES ("), QStringLiteral("  ") + valores.join(QStringLiteral(", ")), QStringLiteral(")")};
}

// The title alone is removed by this statement. The checks that decide whether it may go are in
// VerificaExclusao, which runs before the dataset deletes.
QStringList SqlExcluiTitulo()
{
    return {QStringLiteral("DELETE /*PRG #4043*/ FROM KALVO_FIN.TITULO_PAGAR"),
            QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :OLD_SEQUENCIAL_TITULO_PAGAR")};
}

// Has to name every criteria block of the statement. antesDeAbrir switches off what is listed here
// before choosing the blocks it needs; a block missing from the list would keep the state left by
// the opening before.
const QStringList& NomesCriterios()
{
    static const QStringList nomes{
        "CRITERIO-A", "CRITERIO-B", "CRITERIO-C", "CRITERIO-D", "CRITERIO-F", "CRITERIO-U", "CRITERIO-U2",
        "CRITERIO-E", "CRITERIO-R", "CRITERIO-01", "CRITERIO-00", "CRITERIO-02", "CRITERIO-03", "CRITERIO-04",
        "CRITERIO-05", "CRITERIO-06", "CRITERIO-07", "CRITERIO-08", "CRITERIO-09", "CRITERIO-10", "CRITERIO-11",
        "CRITERIO-12", "CRITERIO-13"};
    return nomes;
}

// Turns the three status boxes into criteria blocks. Open alone means unsettled and due today or
// later (A and B); overdue alone means unsettled and due before today (A and C); open with overdue
// needs A only. Open with settled takes F, where the two conditions are joined by OR, since blocks
// are joined by AND. Settled with overdue takes C, whatever the settlement. With all three boxes
// or none the list is empty and the status does not restrict.
QStringList BlocosDoStatus(bool aberto, bool liquidado, bool vencido)
{
    if (aberto && !liquidado && !vencido) return {QStringLiteral("CRITERIO-A"), QStringLiteral("CRITERIO-B")};
    if (aberto && liquidado && !vencido) return {QStringLiteral("CRITERIO-F")};
    if (aberto && !liquidado && vencido) return {QStringLiteral("CRITERIO-A")};
    if (!aberto && liquidado && !vencido) return {QStringLiteral("CRITERIO-D")};
    if (!aberto && liquidado && vencido) return {QStringLiteral("CRITERIO-C")};
    if (!aberto && !liquidado && vencido) return {QStringLiteral("CRITERIO-A"), QStringLiteral("CRITERIO-C")};
    return {};
}

// The order matters more than the texts. The position chosen here selects the block CRITERIO-00 to
// CRITERIO-13, the parameter in antesDeAbrir and the operators in OperadoresDoCampo. A field added
// in the middle would shift all of them.
const QStringList& CamposPesquisa()
{
    static const QStringList campos{
        "Numero_Titulo", "Sequencial_Titulo_Pagar", "Codigo_Especie", "Numero_Titulo_Banco", "Favorecido",
        "Nome_Fantasia_Fornecedor", "Data_Emissao", "Data_Vencimento", "Data_Baixa", "Valor",
        QString::fromUtf8("Código Fornecedor"), "No. Ordem Venda", QString::fromUtf8("No. Referência Frigorifico"),
        QString::fromUtf8("No. Referência Cliente")};
    return campos;
}

// Position 1 is the key, 6 to 8 are dates and 9 is the value. antesDeAbrir binds these as numbers
// or dates, for which a text pattern makes no sense.
bool CampoSoComparacao(int campo) { return campo == 1 || (campo >= 6 && campo <= 9); }

// The first operator of the result becomes the proposed one, because ComboBox1Change selects
// position 0: "Contendo" for a text field and "=" for a key, date or value.
QStringList OperadoresDoCampo(int campo)
{
    QStringList l;
    if (!CampoSoComparacao(campo)) l << QStringLiteral("Contendo") << QStringLiteral("Iniciado") << QStringLiteral("Finalizado");
    l << QStringLiteral("=") << QStringLiteral("<") << QStringLiteral("<=") << QStringLiteral(">") << QStringLiteral(">=")
      << QStringLiteral("<>");
    return l;
}

namespace {
// These three operators share the SQL operator LIKE; what tells them apart is where
// PreparaValorPesquisa puts the percent signs.
bool operadorLike(const QString& op)
{
    return op == u"Contendo" || op == u"Iniciado" || op == u"Finalizado";
}
} // namespace

// Applies the letter case, trims the text and adds the pattern for the operator. The text " abc "
// in capitals becomes %ABC% for "Contendo", ABC% for "Iniciado", %ABC for "Finalizado" and ABC for
// the comparison operators. The trimming comes before the percent signs, otherwise outer blanks
// would end up inside the pattern.
QString PreparaValorPesquisa(const QString& texto, const QString& operador, Caixa caixa)
{
    QString v = caixa == Caixa::Maiusculas ? texto.toUpper().trimmed()
              : caixa == Caixa::Minusculas ? texto.toLower().trimmed()
                                           : texto.trimmed();
    if (operador == u"Contendo") return QLatin1Char('%') + v + QLatin1Char('%');
    if (operador == u"Iniciado") return v + QLatin1Char('%');
    if (operador == u"Finalizado") return QLatin1Char('%') + v;
    return v;
}

// Exchanges the operator in front of a parameter and leaves the rest of the line alone. With
// "Contendo", NUMERO_TITULO = :NUMERO_TITULO becomes NUMERO_TITULO LIKE :NUMERO_TITULO; with ">="
// a later pass turns LIKE into >=. An operator counts only when blanks and a colon follow it, so
// comparisons between columns are not touched.
QString ReescreveComparacao(const QString& linha, const QString& operador)
{
    // The comparison before the block's parameter; a line already rewritten is rewritten again
    // from its current operator, so reopening the query changes nothing.
    static const QRegularExpression comparacao(QStringLiteral("(<>|<=|>=|=|<|>|\\bLIKE\\b)(\\s*:)"));
    // The three text operators are labels of the screen, not SQL; the others already are the SQL
    // operator.
    const QString novo = operadorLike(operador) ? QStringLiteral("LIKE") : operador;
    QString out = linha;
    // The second group puts back the blanks and the colon that were matched together with the
    // operator.
    return out.replace(comparacao, novo + QStringLiteral("\\2"));
}

// Condition for a lookup of species, limited to those the user may use. It contains the parameter
// :USUARIO_ESPECIE, so a caller has to pass ValoresEspeciePermitida along with it.
QString CondicaoEspeciePermitida(const QString& aliasEspecie)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM KALVO_FIN.ESPECIE_TITULO_USUARIO ETU WHERE ETU.ID_ESPECIE_TITULO = "
                          "%1.SEQUENCIAL_ESPECIE_TITULO AND UPPER(TRIM(ETU.USUARIO)) = :USUARIO_ESPECIE)").arg(aliasEspecie);
}

// The user name is trimmed and put in capitals here because the condition does the same with the
// stored name; changing one side alone would stop them from matching.
std::vector<U_KALVO::ValorCondicao> ValoresEspeciePermitida()
{
    return {{QStringLiteral("USUARIO_ESPECIE"), Variant(U_KALVO::UsuarioAtual().trimmed().toUpper())}};
}

// ---------------------------------------------------------------------------------------------
// The screen.

namespace {

// Field access for the dataset. This and the next helpers accept a missing field, so the same code
// works with a dataset that lacks some of the columns.
plat::db::Field* campo(DataSet& ds, const char* nome) { return ds.findField(QString::fromLatin1(nome)); }

// Gives Null both for a missing field and for an empty one. It is the helper to use where empty
// and 0 have to be told apart.
Variant valor(DataSet& ds, const char* nome)
{
    plat::db::Field* f = campo(ds, nome);
    return f ? f->value() : Variant::null();
}

// An empty or missing field reads as an empty text, so a comparison with an origin or a status
// letter is simply false.
QString texto(DataSet& ds, const char* nome)
{
    plat::db::Field* f = campo(ds, nome);
    return f && !f->isNull() ? f->asString() : QString();
}

// An empty or missing field counts as 0. A test that has to notice an empty number needs valor as
// well, as the discount step of antesDeGravar shows.
double numero(DataSet& ds, const char* nome)
{
    plat::db::Field* f = campo(ds, nome);
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// Writes nothing when the dataset has no such field, and gives no sign of it, so a mistyped name
// goes unnoticed.
void define(DataSet& ds, const char* nome, const Variant& v)
{
    if (plat::db::Field* f = campo(ds, nome)) f->setValue(v);
}

// Sets the parameter if the statement has it and otherwise does nothing. The list's text can
// change between openings, so a parameter is looked up by name each time.
void parametro(Query& q, const char* nome, const Variant& v)
{
    if (plat::db::Param* p = q.params.find(QString::fromLatin1(nome))) p->setValue(v);
}

double numeroDe(const Variant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// One row of a statement with bound values; the first column (Null without a row).
Variant consulta(const QStringList& sql, const std::vector<std::pair<const char*, Variant>>& valores)
{
    // The query lives for this one call, so the value is taken out before it goes. Null can mean
    // no row or an empty first column; callers that need the difference have to ask for a constant
    // or a key, as the species check does.
    Query q;
    q.sql.assign(sql);
    for (const auto& [nome, v] : valores) q.params.byName(QString::fromLatin1(nome)).setValue(v);
    q.open();
    return q.isEmpty() ? Variant::null() : q.field(0).value();
}

// Shows the message and then leaves by the silent abort, so the code after a call does not run.
// Raised inside a dataset event it stops the saving or deleting in progress, and no second message
// appears. ExcluiTituloDaNota is where the list itself catches it.
[[noreturn]] void recusa(const QString& mensagem, MsgType tipo)
{
    plat::ui::messageDlg(mensagem, tipo);
    plat::abortSilently();
}

// Enables or disables one item of a radio group (the framed group of the platform, or any group
// box holding radio buttons in order).
void habilitaItem(QWidget* grupo, int indice, bool habilitar)
{
    if (!grupo) return;
    // The platform's group is asked first because it has its own call for one item. The search for
    // radio buttons below serves a plain group box.
    if (auto* rg = dynamic_cast<plat::ui::RadioGroup*>(grupo)) {
        if (indice < rg->items().size()) rg->setItemEnabled(indice, habilitar);
        return;
    }
    const QList<QRadioButton*> botoes = grupo->findChildren<QRadioButton*>();
    // An index of -1, as itemPorCaption returns for an unknown caption, changes nothing in this
    // branch.
    if (indice >= 0 && indice < botoes.size()) botoes[indice]->setEnabled(habilitar);
}

// Finds the position of a radio button by its text, or -1. The ampersand that marks the shortcut
// letter is removed before comparing, so a caption is found with or without a shortcut.
int itemPorCaption(QWidget* grupo, const QString& caption)
{
    if (!grupo) return -1;
    const QList<QRadioButton*> botoes = grupo->findChildren<QRadioButton*>();
    for (int i = 0; i < botoes.size(); ++i)
        if (botoes[i]->text().remove(QLatin1Char('&')) == caption) return i;
    return -1;
}

// Focus is given only to a control that is there, visible and enabled, so a refusal can name a
// detail field even when the detail is closed or was not created.
void focaSePuder(QWidget* w)
{
    if (w && w->isEnabled() && w->isVisible()) w->setFocus();
}

} // namespace

// Builds the screen in an order that matters: the queries first, then the filter controls and the
// grid that use them, and the events last, so that filling the controls here starts no search.
// Nothing is opened yet; FormCreate prepares the data and FormShow runs the first search.
TF_Titulo_Pagar::TF_Titulo_Pagar(QWidget* owner, const QString& name) : TF_EntryGrid2(owner, name)
{
    using namespace plat::ui;
    setCaption(QString::fromUtf8("Título a Pagar"));
    resize(1100, 640);

    Q_TituloPagar = C_EntryGrid::NovaQuery(this, "Q_TituloPagar", SqlTituloPagar());
    // The select joins many tables and computes columns, so changes are kept in the dataset and
    // stored through the three statements of UpdateSQL1, which write TITULO_PAGAR alone.
    Q_TituloPagar->cachedUpdates = true;
    UpdateSQL1 = new plat::db::UpdateSql(this);
    UpdateSQL1->setObjectName(QStringLiteral("UpdateSQL1"));
    UpdateSQL1->modifySql.assign(SqlModificaTitulo());
    UpdateSQL1->insertSql.assign(SqlInsereTitulo());
    UpdateSQL1->deleteSql.assign(SqlExcluiTitulo());
    Q_TituloPagar->setUpdateObject(UpdateSQL1);
    DS_TituloPagar = C_EntryGrid::NovaFonte(this, "DS_TituloPagar", Q_TituloPagar);

    // The company list has an extra row with code 0 for all companies. Code 0 is also what
    // antesDeAbrir reads as no company filter, so the extra row needs no special case.
    Q_Empresa = C_EntryGrid::NovaQuery(this, "Q_Empresa", {
        QStringLiteral("select /*PRG #4043*/ * from("),
        QStringLiteral("SELECT EMPRESA.CODIGO_EMPRESA, '(' || TO_CHAR(EMPRESA.CODIGO_EMPRESA, '09') || ') ' || EMPRESA.RAZAO_SOCIAL RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_FIS.EMPRESA WHERE KALVO.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1"),
        QStringLiteral("union all SELECT 0, '<Todas>' FROM DUAL)"),
        QStringLiteral("ORDER BY RAZAO_SOCIAL")});
    DSEmpresa = C_EntryGrid::NovaFonte(this, "DSEmpresa", Q_Empresa);
    // Tells whether a company lets its approved or checked titles be altered. B_AlteraClick opens
    // it again with the company of the title at hand.
    Q_BloqueiaAlteracaoTitulo = C_EntryGrid::NovaQuery(this, "Q_BloqueiaAlteracaoTitulo", {
        QStringLiteral("SELECT /*PRG #4043*/ ALTERA_TITULO_PAGAR FROM KALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // Adds up the rebates recorded as occurrences of a title. Without such an occurrence the sum
    // is NULL, which antesDeGravar reads as 0.
    Q_Ocorrencias = C_EntryGrid::NovaQuery(this, "Q_Ocorrencias", {
        QStringLiteral("SELECT /*PRG #4043*/ SUM(TO_NUMBER(H.COMPLEMENTO)) ABATIMENTO"),
        QStringLiteral("  FROM KALVO_FIN.HISTORICO_OCORRENCIA H, KALVO_FIN.OCORRENCIA_PAGAR O"),
        QStringLiteral(" WHERE H.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar"),
        QStringLiteral("   AND O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR"),
        QStringLiteral("   AND O.TIPO_COMPLEMENTO = 'N' AND O.CAMPO_MODIFICACAO = 'A' AND O.TIPO_MODIFICACAO = 'A'"),
        QStringLiteral("   AND O.ATUALIZA_TITULO = 1")});
    // Asked twice by antesDeGravar, once for the title's company and once for its collection
    // place. A row means that the user may use it.
    Q_ValidaEmpresa = C_EntryGrid::NovaQuery(this, "Q_ValidaEmpresa", {
        QStringLiteral("SELECT /*PRG #4043*/ * FROM KALVO.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :codigo_empresa")});

    // The popup items the list does not offer.
    Permisses1->setVisible(false);
    Permisses1->setEnabled(false);

    auto* filtros = new Panel(this);
    filtros->setObjectName(QStringLiteral("PanelPesquisa"));
    auto* linhas = new QVBoxLayout(filtros);
    auto* linha1 = new QHBoxLayout;
    auto* linha2 = new QHBoxLayout;
    linhas->addLayout(linha1);
    linhas->addLayout(linha2);
    linha1->addWidget(new Label(QStringLiteral("Empresa"), filtros));
    Combo_Empresa = new ComboBox(filtros);
    Combo_Empresa->setObjectName(QStringLiteral("Combo_Empresa"));
    Combo_Empresa->setMinimumWidth(320);
    linha1->addWidget(Combo_Empresa);
    // Creates a status box on the first line of filters. The boxes appear in the order of the
    // calls below.
    auto caixa = [&](const char* nome, const QString& caption) {
        auto* c = new CheckBox(caption, filtros);
        c->setObjectName(QString::fromLatin1(nome));
        linha1->addWidget(c);
        return c;
    };
    CheckBox1 = caixa("CheckBox1", QStringLiteral("Abertos"));
    CheckBox2 = caixa("CheckBox2", QStringLiteral("Liquidados"));
    CheckBox3 = caixa("CheckBox3", QStringLiteral("Vencidos"));
    CheckBox4 = caixa("CheckBox4", QStringLiteral("PagFor"));
    // The list starts with open titles that are not overdue, the blocks A and B of BlocosDoStatus.
    CheckBox1->setChecked(true);
    linha1->addStretch(1);
    linha2->addWidget(new Label(QStringLiteral("Campo"), filtros));
    ComboBox1 = new ComboBox(filtros);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(CamposPesquisa());
    linha2->addWidget(ComboBox1);
    ComboBox2 = new ComboBox(filtros);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    linha2->addWidget(ComboBox2);
    Word_Search = new Edit(filtros);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setMinimumWidth(220);
    linha2->addWidget(Word_Search);
    RG_Caixa = new RadioGroup(QString(), filtros);
    RG_Caixa->setObjectName(QStringLiteral("RG_Caixa"));
    RG_Caixa->setItems({QString::fromUtf8("&Maiúsculas"), QString::fromUtf8("Mi&núsculas"), QString::fromUtf8("&Idêntico")});
    RG_Caixa->setItemIndex(0);
    linha2->addWidget(RG_Caixa);
    B_Pesquisa = new ToolButton(QStringLiteral("&Pesquisa"), filtros);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setHint(QStringLiteral("Pesquisa (F9)"));
    linha2->addWidget(B_Pesquisa);
    linha2->addStretch(1);
    // Called by hand because the change event is not connected yet. Both combos have to exist at
    // this point, since the operators depend on the chosen field.
    ComboBox1Change();

    DBGrid1 = new plat::ui::grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS_TituloPagar);
    using plat::ui::grid::Summary;
    // Columns are tied to the statement by field name, so a column renamed in SqlTituloPagar has
    // to be renamed here too. The key column counts the titles in the footer and the value column
    // adds them up.
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Empresa", .campo = "CODIGO_EMPRESA"},
        {.caption = "Chave", .campo = "SEQUENCIAL_TITULO_PAGAR", .formato = "0", .rodape = Summary::Count},
        {.caption = "Espécie", .campo = "CODIGO_ESPECIE"},
        {.caption = "Número", .campo = "NUMERO_TITULO"},
        {.caption = "Fornecedor", .campo = "CODIGO_FORNECEDOR"},
        {.caption = "Favorecido", .campo = "RAZAO_SOCIAL_FORNECEDOR"},
        {.caption = "Vencimento", .campo = "DATA_VENCIMENTO"},
        {.caption = "Moeda", .campo = "CIFRA"},
        {.caption = "Valor", .campo = "VALOR", .formato = ",0.00", .rodape = Summary::Sum},
        {.caption = "Situação", .campo = "SITUACAO"},
        {.caption = "PagFor", .campo = "RETORNO", .largura = 40},
        {.caption = "Valor Atualizado", .campo = "VALOR_ATUALIZADO"},
        {.caption = "Valor Pago", .campo = "VALOR_PAGO"},
        {.caption = "Nº Título Banco", .campo = "NUMERO_TITULO_BANCO"},
        {.caption = "Vencto Original", .campo = "DATA_VENCIMENTO_ORIGINAL"},
        {.caption = "Liquidação", .campo = "DATA_BAIXA"},
        {.caption = "Tipo Baixa", .campo = "CODIGO_TIPO_BAIXA"},
        {.caption = "Modalidade Pagamento", .campo = "DESCRICAO_MODALIDADE_PAGAMENTO"},
        {.caption = "Banco Pagamento", .campo = "CODIGO_BANCO_PAGAMENTO"},
        {.caption = "Agência Pagamento", .campo = "CODIGO_AGENCIA_PAGAMENTO"},
        {.caption = "Conta Corrente Pagamento", .campo = "NUMERO_CONTA_PAGAMENTO"},
        {.caption = "Documento Pagamento", .campo = "DOCUMENTO_PAGAMENTO"},
        {.caption = "No. Ordem Venda", .campo = "NUMERO_ORDEM_VENDA"},
        {.caption = "No. Referência Frigorífico", .campo = "NUMERO_REFERENCIA_FRIGORIFICO"},
        {.caption = "No. Frigorífico Cliente", .campo = "NUMERO_REFERENCIA_CLIENTE"}};
    C_EntryGrid::DeclaraColunas(*DBGrid1, colunas);
    DBGrid1->setFooterVisible(true);
    DBGrid1->setGroupByBoxVisible(false);
    // Titles are created and deleted through the buttons, whose handlers open the detail, keep the
    // audit text and apply the rules; the grid must not offer a way past them.
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    // Unsettled titles: red once overdue, blue otherwise.
    DBGrid1->model().onCellStyle = [](const plat::ui::grid::CellInfo& c, plat::ui::grid::CellStyle& s) {
        const Variant baixa = c.value(QStringLiteral("DATA_BAIXA"));
        if (baixa.isNull()) {
            const Variant venc = c.value(QStringLiteral("DATA_VENCIMENTO"));
            // The due date is compared with the start of today, so a title due today is still blue
            // and turns red tomorrow. A title without a due date is blue as well.
            const bool vencido = !venc.isNull() && plat::DateTime::today().days() > venc.toDouble();
            s.text = vencido ? QColor(Qt::red) : QColor(Qt::blue);
        }
        s.selectedText = QColor(Qt::white);
    };
    Grid = DBGrid1;

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(filtros);
    tela->addWidget(DBGrid1, 1);

    // The rules are tied to the dataset rather than to the buttons, so they also run when the
    // detail screen or the invoice functions save, insert or delete through the same query. The
    // criteria are applied before each opening for the same reason: any code that opens the query
    // gets them.
    Q_TituloPagar->beforeOpen = [this](DataSet&) { antesDeAbrir(); };
    Q_TituloPagar->afterOpen = [this](DataSet&) { aposAbrir(); };
    Q_TituloPagar->afterInsert = [this](DataSet&) { aposInserir(); };
    Q_TituloPagar->afterEdit = [this](DataSet&) { aposEditar(); };
    Q_TituloPagar->beforePost = [this](DataSet&) { antesDeGravar(); };
    Q_TituloPagar->afterPost = [this](DataSet&) { aposGravar(); };
    Q_TituloPagar->beforeDelete = [this](DataSet&) { antesDeExcluir(); };
    Q_TituloPagar->afterScroll = [this](DataSet&) { aposRolar(); };

    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onKeyDown = [this](Form&, int& key, Qt::KeyboardModifiers) {
        // F9 searches from any control of the screen. The key is set to 0 so that it is not
        // handled again.
        if (key == Qt::Key_F9) {
            key = 0;
            B_PesquisaClick();
        }
    };
    // The search starts when the list of companies closes, not at each change, so moving through
    // the companies with the list open does not query the database.
    Combo_Empresa->onCloseUp = [this](QWidget*) { Combo_EmpresaCloseUp(); };
    events(ComboBox1).onChange = [this](QWidget*) { ComboBox1Change(); };
    events(B_Pesquisa).onClick = [this](QWidget*) { B_PesquisaClick(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    events(B_Altera).onClick = [this](QWidget*) { B_AlteraClick(); };
    events(B_Exclui).onClick = [this](QWidget*) { B_ExcluiClick(); };
    events(DBGrid1).onDblClick = [this](QWidget*) { B_Altera->click(); };
    // "PagFor" lists the unsettled titles; a change of "Liquidados" by the user leaves it.
    events(CheckBox4).onClick = [this](QWidget*) {
        if (!CheckBox4->isChecked()) return;
        // Clearing "Liquidados" would otherwise run its own handler, which takes the mark off
        // "PagFor" again. With open and overdue marked, the status gives block A, and the "PagFor"
        // box adds CRITERIO-R.
        const QSignalBlocker b(CheckBox2);
        CheckBox1->setChecked(true);
        CheckBox3->setChecked(true);
        CheckBox2->setChecked(false);
    };
    events(CheckBox2).onClick = [this](QWidget*) { CheckBox4->setChecked(false); };
    // The base class works on MainTable, so it is set before other parts are attached to the
    // screen.
    MainTable = Q_TituloPagar;
    // The screen's prints: listing, payment receipt and cheque request.
    U_Titulo_Pagar_Recibo::Instala(*this);
}

TF_Titulo_Pagar::~TF_Titulo_Pagar()
{
    // Hiding the combo while the screen goes closes its list: no search then.
    Combo_Empresa->onCloseUp = nullptr;
    // The detail is destroyed here, while the query it works on still exists.
    FormDestroy();
    if (F_Titulo_Pagar == this) F_Titulo_Pagar = nullptr;
}

// The detail comes from the registry by name, so this unit does not depend on its class. When it
// is not registered the pointer stays empty: the list can still be searched, while creating or
// altering a title raises an error with the registry's text.
void TF_Titulo_Pagar::criaDetalhe()
{
    if (!ScreenRegistry::contains(QStringLiteral("F_Titulo_Pagar_Detalhe"))) return;
    F_Titulo_Pagar_Detalhe = ScreenRegistry::create(QStringLiteral("F_Titulo_Pagar_Detalhe"));
    // The detail edits the list's own query, not a copy. What is typed there is the current record
    // of the list, and saving it runs the checks of this class.
    if (auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(F_Titulo_Pagar_Detalhe.data())) d->MainTable = Q_TituloPagar;
}

// Looks up a control of the detail by its object name and gives nullptr when the detail or the
// control is missing. Callers have to test the result, because a renamed control shows up as a
// missing one.
QWidget* TF_Titulo_Pagar::componenteDoDetalhe(const char* nome) const
{
    if (!F_Titulo_Pagar_Detalhe) return nullptr;
    return F_Titulo_Pagar_Detalhe->findChild<QWidget*>(QString::fromLatin1(nome));
}

// Tells the detail whether the title may be changed (true) or just looked at (false). The value is
// kept as a property of the screen and also passed to the hook, if one is set. It has to be set
// before the detail is shown.
void TF_Titulo_Pagar::defineAtivaOuDesativa(bool ativa)
{
    if (!F_Titulo_Pagar_Detalhe) return;
    F_Titulo_Pagar_Detalhe->setProperty("AtivaOuDesativa", ativa);
    if (Detalhe().defineAtivaOuDesativa) Detalhe().defineAtivaOuDesativa(*F_Titulo_Pagar_Detalhe, ativa);
}

// Runs once when the screen is created, also when the list itself is never shown, as in the
// invoice uses. What those uses need therefore belongs here and not in FormShow.
void TF_Titulo_Pagar::FormCreate()
{
    TF_EntryGrid2::FormCreate();
    criaDetalhe();
    MainTable = Q_TituloPagar;
    // Origin "O" means that the list has not been shown. FormShow changes it to "T", and
    // antesDeExcluir takes from it which origins may be deleted, so the invoice uses, which do not
    // show the list, keep the looser rule.
    v_origem = QStringLiteral("O");
    vCapitalGiro = false;
    // The untouched statement. Each search starts again from this copy, which undoes the blocks
    // and operators that the last one changed.
    sql_titulo_pagar = Q_TituloPagar->sql.text();
    Q_BloqueiaAlteracaoTitulo->close();
    Q_BloqueiaAlteracaoTitulo->param(QStringLiteral("CODIGO_EMPRESA")).setValue(U_KALVO::EmpresaAtual());
    Q_BloqueiaAlteracaoTitulo->open();
}

void TF_Titulo_Pagar::FormShow()
{
    // Opened anew each time the screen is shown, so changes in the companies or the user's
    // permissions are seen.
    Q_Empresa->close();
    Q_Empresa->open();
    {
        // Clearing and filling the combo moves its selection, and the blocked signals keep that
        // from being taken for a choice of the user.
        const QSignalBlocker bloqueio(Combo_Empresa);
        Combo_Empresa->clear();
        for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
            Combo_Empresa->addItem(Q_Empresa->field(QStringLiteral("RAZAO_SOCIAL")).asString(),
                                   Q_Empresa->field(QStringLiteral("CODIGO_EMPRESA")).asFloat());
    }
    // Code 0 selects the row of all companies; the search below then has no company filter.
    SelecionaEmpresa(0);
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
    // The first search runs with the filters just reset and the status boxes as they stand.
    B_PesquisaClick();
    // Showing the list ends any use for an invoice or a contract: the marks are reset, and from
    // here on the deletion follows the list's full origin rule.
    titulo = false;
    utiliza_devolucao = 0;
    v_CadastroContrato = false;
    v_origem = QStringLiteral("T");
    TF_EntryGrid2::FormShow();
}

// The base cleans up first, then the detail is deleted. This is called from the destructor, so it
// must not rely on controls or events that may already be gone.
void TF_Titulo_Pagar::FormDestroy()
{
    TF_EntryGrid2::FormDestroy();
    // The list owns its detail.
    if (F_Titulo_Pagar_Detalhe) delete F_Titulo_Pagar_Detalhe.data();
}

// No selection counts as code 0, the same as all companies, so an empty combo means no company
// filter rather than an empty list.
double TF_Titulo_Pagar::EmpresaSelecionada() const
{
    const int i = Combo_Empresa->currentIndex();
    return i < 0 ? 0.0 : Combo_Empresa->itemData(i).toDouble();
}

// Selects a company by its code and moves the company query to the same row, so the two agree. An
// unknown code returns false and leaves the selection as it was. The selection alone does not
// search; the caller decides when to.
bool TF_Titulo_Pagar::SelecionaEmpresa(double codigo)
{
    for (int i = 0; i < Combo_Empresa->count(); ++i) {
        if (Combo_Empresa->itemData(i).toDouble() == codigo) {
            Combo_Empresa->setCurrentIndex(i);
            if (Q_Empresa->active()) Q_Empresa->locate(QStringLiteral("CODIGO_EMPRESA"), {Variant(codigo)});
            return true;
        }
    }
    return false;
}

void TF_Titulo_Pagar::Combo_EmpresaCloseUp() { B_PesquisaClick(); }

// The operators depend on the type of field, so they are rebuilt at each change and the first one
// is chosen. An operator chosen before is dropped, since the new field may not offer it. With no
// field selected, position 0 is used.
void TF_Titulo_Pagar::ComboBox1Change()
{
    const QSignalBlocker b(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(OperadoresDoCampo(std::max(0, ComboBox1->currentIndex())));
    ComboBox2->setCurrentIndex(0);
}

// Puts the screen's filters into parameters and opens the query. The parameters alone do not
// filter: antesDeAbrir reads them during the opening and switches on the matching blocks.
void TF_Titulo_Pagar::B_PesquisaClick()
{
    plat::ui::HourglassCursor ampulheta;
    Query& q = *Q_TituloPagar;
    q.close();
    // The original text is restored before the parameters are set, because the last search may
    // have left rewritten operators in the statement.
    q.sql.setText(sql_titulo_pagar);
    auto sn = [](plat::ui::CheckBox* c) { return Variant(c->isChecked() ? QStringLiteral("S") : QStringLiteral("N")); };
    parametro(q, "EMPRESA", EmpresaSelecionada());
    parametro(q, "USUARIO", U_KALVO::UsuarioAtual());
    // Key 0 tells antesDeAbrir to use the status boxes. A key left over from AbrePorChave would
    // make it look for that single title instead.
    parametro(q, "CHAVE", 0.0);
    parametro(q, "ABERTO", sn(CheckBox1));
    parametro(q, "LIQUIDADO", sn(CheckBox2));
    parametro(q, "VENCIDO", sn(CheckBox3));
    parametro(q, "RETORNO_PAGFOR", CheckBox4->isChecked() ? 1 : 0);
    q.open();
}

// Opens the one title with this key, whatever its company or status. The permitted companies, the
// permitted species and the restriction to the user's own titles still apply, so an empty result
// can mean that the title exists but this user may not see it; abreTituloDaNota relies on that.
void TF_Titulo_Pagar::AbrePorChave(double chave)
{
    Q_Empresa->close();
    Q_Empresa->open();
    Query& q = *Q_TituloPagar;
    q.close();
    q.sql.setText(sql_titulo_pagar);
    parametro(q, "EMPRESA", 0.0);
    parametro(q, "USUARIO", U_KALVO::UsuarioAtual());
    parametro(q, "CHAVE", chave);
    // With a key the status flags switch on no block. They are set to S so that the returned
    // columns do not show values left from an earlier search.
    for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) parametro(q, p, QStringLiteral("S"));
    parametro(q, "RETORNO_PAGFOR", 0);
    q.open();
}

// True when the user may see only the titles created under the user's own name. A missing employee
// record or an empty setting restricts as well, so seeing other users' titles takes an explicit
// value other than 0.
bool TF_Titulo_Pagar::RestringeTitulosDoUsuario()
{
    const Variant v = consulta({QStringLiteral("SELECT /*PRG #4043*/ VISUALIZAR_TITULO_PAGAR FROM KALVO_RH.FUNCIONARIO"),
                                QStringLiteral(" WHERE USERNAME = :usuario")},
                               {{"usuario", Variant(U_KALVO::UsuarioAtual().trimmed())}});
    return v.isNull() || v.toDouble() == 0;
}

// Gives the chosen operator to each line that holds the block. A block of the common group stands
// on three lines and all have to change: with one left at "=", the sub-select and the main
// condition would filter differently. The two-digit names cannot be mistaken for one another.
void TF_Titulo_Pagar::AplicaOperadorPesquisa(const QString& bloco)
{
    const QString operador = ComboBox2->currentText();
    QStringList linhas = Q_TituloPagar->sql.lines();
    for (QString& l : linhas)
        if (l.contains(bloco)) l = ReescreveComparacao(l, operador);
    Q_TituloPagar->sql.assign(linhas);
}

// Turns the parameters and the search box into SQL criteria just before the query opens. It first
// switches all blocks off, then those of the user's rights, company, electronic payment and key or
// status on, and last the block of the searched field. Because it starts from all off, reopening
// the query gives the same criteria as a first opening with the same settings.
void TF_Titulo_Pagar::antesDeAbrir()
{
    Query& q = *Q_TituloPagar;
    U_KALVO::AtivaTrechosSQL(q, NomesCriterios(), false);
    // The date comes from the server and without its time, since due dates are stored without one.
    // A title due today then counts as not overdue, and a wrong clock on the workstation does not
    // change the list.
    parametro(q, "HOJE", U_KALVO::DataHoraServidor().datePart());
    parametro(q, "USUARIO", U_KALVO::UsuarioAtual().trimmed());
    QStringList ativos;
    if (RestringeTitulosDoUsuario()) ativos << QStringLiteral("CRITERIO-U");
    // The species permission is switched on for each opening, whatever else is chosen.
    ativos << QStringLiteral("CRITERIO-U2");
    auto param = [&](const char* nome) { plat::db::Param* p = q.params.find(QString::fromLatin1(nome)); return p ? p->value() : Variant::null(); };
    if (numeroDe(param("EMPRESA")) != 0) ativos << QStringLiteral("CRITERIO-E");
    if (numeroDe(param("RETORNO_PAGFOR")) == 1) ativos << QStringLiteral("CRITERIO-R");
    // A given key replaces the status: with both, a settled title could not be opened by its key
    // while the boxes ask for open ones.
    if (numeroDe(param("CHAVE")) != 0) {
        ativos << QStringLiteral("CRITERIO-01");
    } else {
        auto s = [&](const char* nome) { return param(nome).toString() == u"S"; };
        ativos << BlocosDoStatus(s("ABERTO"), s("LIQUIDADO"), s("VENCIDO"));
    }
    U_KALVO::AtivaTrechosSQL(q, ativos, true);

    const QString busca = Word_Search->text();
    // Without a search text the criteria are complete and the operator stays "=".
    if (busca.isEmpty()) return;
    const int i = std::max(0, ComboBox1->currentIndex());
    // The position is written with two digits, so field 4 gives CRITERIO-04 and field 12 gives
    // CRITERIO-12.
    const QString bloco = QStringLiteral("CRITERIO-%1").arg(i, 2, 10, QLatin1Char('0'));
    // The search block comes on top of the blocks above, so a search by text still respects the
    // company and the status boxes.
    U_KALVO::AtivaTrechosSQL(q, {bloco}, true);
    AplicaOperadorPesquisa(bloco);
    const Caixa caixa = RG_Caixa->itemIndex() == 1 ? Caixa::Minusculas : RG_Caixa->itemIndex() == 2 ? Caixa::Identico : Caixa::Maiusculas;
    const QString v = PreparaValorPesquisa(busca, ComboBox2->currentText(), caixa);
    // The parameter of each search field, in the order of CamposPesquisa. The key field uses
    // CHAVE, which is set after the choice between key and status was made; a search by key from
    // this box is thus still limited by the status boxes.
    static const char* const parametros[] = {
        "NUMERO_TITULO", "CHAVE", "CODIGO_ESPECIE", "NUMERO_TITULO_BANCO", "FAVORECIDO", "NOME_FANTASIA",
        "DATA_EMISSAO", "DATA_VENCIMENTO", "DATA_BAIXA", "VALOR", "CODIGO_FORNECEDOR", "NUMERO_ORDEM_VENDA",
        "NUMERO_REFERENCIA_FRIGORIFICO", "NUMERO_REFERENCIA_CLIENTE"};
    Variant valorBusca(v);
    // Key and value are bound as numbers and the three dates as dates, so the database compares
    // them by size and not as text. The positions have to agree with CampoSoComparacao, which
    // keeps the text operators away from these fields.
    if (i == 1 || i == 9) valorBusca = Variant(plat::strToFloat(v));
    else if (i >= 6 && i <= 8) valorBusca = Variant(plat::DateTime::parse(v, QStringLiteral("dd/MM/yyyy")));
    parametro(q, parametros[i], valorBusca);
}

// Sets how the amounts are shown, with two decimals for money and four for exchange rates. It is
// repeated after each opening and skips columns that the dataset does not have. The stored values
// are not changed.
void TF_Titulo_Pagar::aposAbrir()
{
    for (const char* c : {"VALOR", "VALOR_TITULO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO",
                          "MULTA", "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS",
                          "VALOR_CARTEIRA", "TAXA_BOLETO", "VALOR_ATUALIZADO", "VALOR_ATUALIZADO_DOLAR", "VALOR_TOTAL",
                          "VALOR_LIQUIDO_DOLAR"})
        if (plat::db::Field* f = campo(*Q_TituloPagar, c)) f->displayFormat = QStringLiteral(",0.00");
    for (const char* c : {"VALOR_FECHAMENTO_CAMBIO", "VALOR_CAMBIO", "COTACAO_HOJE"})
        if (plat::db::Field* f = campo(*Q_TituloPagar, c)) f->displayFormat = QStringLiteral(",0.0000");
}

// Fills a new title with its defaults as soon as it is inserted. AdicionaTituloDaNota inserts
// through the same dataset, so these values are set first there too and then replaced by those of
// the invoice.
void TF_Titulo_Pagar::aposInserir()
{
    DataSet& t = *Q_TituloPagar;
    // The key is taken from the sequence at insertion and not at saving, so the checks and the
    // detail can already use it. A title that is given up leaves a gap in the numbers.
    const Variant seq = consulta({QStringLiteral("SELECT /*PRG #4043*/ KALVO_FIN.SQ_TITULO_PAGAR.NEXTVAL SEQUENCIAL FROM DUAL ")}, {});
    define(t, "SEQUENCIAL_TITULO_PAGAR", seq);

    const double atual = numeroDe(U_KALVO::EmpresaAtual());
    // The company chosen in the filter goes before the one the user works in; with all companies
    // chosen (0), the current company is used.
    const double empresa = EmpresaSelecionada() != 0 ? EmpresaSelecionada() : atual;
    define(t, "CODIGO_EMPRESA", empresa);
    define(t, "RAZAO_SOCIAL_EMPRESA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                         QStringLiteral("CODIGO_EMPRESA"), QString(), empresa));
    const Variant localParam = consulta({QStringLiteral("SELECT /*PRG #4043*/ CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM KALVO_FIN.PARAMETROS"),
                                         QStringLiteral(" WHERE CODIGO_EMPRESA = :empresa")},
                                        {{"empresa", Variant(atual)}});
    // The collection place comes from the parameters of the current company, not of the company
    // chosen for the title. Without a setting it is the current company itself.
    const double local = localParam.isNull() ? atual : localParam.toDouble();
    define(t, "CODIGO_EMPRESA_LOCAL", local);
    define(t, "RAZAO_SOCIAL_LOCAL", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                       QStringLiteral("CODIGO_EMPRESA"), QString(), local));

    define(t, "CODIGO_USUARIO", U_KALVO::CodigoUsuario());
    // Origin D marks a title typed in by hand. habilitarDataEmissao applies the limit on the issue
    // date to this origin alone.
    define(t, "ORIGEM", QStringLiteral("D"));
    define(t, "USUARIO_CRIACAO", U_KALVO::UsuarioAtual());
    define(t, "MODALIDADE_PAGAMENTO", QStringLiteral("00"));
    // The amounts start at 0 instead of empty, so calculations with them work before the user
    // types anything.
    for (const char* c : {"VALOR", "VALOR_PAGO", "VALOR_LIQUIDO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA",
                          "MORA_DIARIA", "JUROS_MULTA", "JUROS_MORA", "DESCONTO_DIARIO", "VALOR_JUROS", "VALOR_CARTEIRA",
                          "TAXA_BOLETO", "VALOR_FECHAMENTO_CAMBIO"})
        define(t, c, 0.0);
    // The letter is stored and the sign is shown. They have to say the same thing, because
    // AjustaTipoDesconto derives the letter from the sign when the title is saved.
    define(t, "TIPO_DESCONTO", QStringLiteral("P"));
    define(t, "DESC_TIPO_DESCONTO", QStringLiteral("%"));

    // The species permitted to the user: DUP first, then TIT, then any other.
    Query especie;
    // The DECODE gives DUP rank 0, TIT rank 1 and the rest rank 2, and the first row is taken.
    // Equal ranks are ordered by key, so the proposal is the same each time.
    especie.sql.assign({QStringLiteral("SELECT /*PRG #4043*/ E.SEQUENCIAL_ESPECIE_TITULO, E.CODIGO_ESPECIE"),
                        QStringLiteral("  FROM KALVO_FIN.ESPECIE_TITULO E"),
                        QStringLiteral(" WHERE EXISTS (SELECT 1 FROM KALVO_FIN.ESPECIE_TITULO_USUARIO U"),
                        QStringLiteral("        WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND UPPER(TRIM(U.USUARIO)) = :usuario)"),
                        QStringLiteral(" ORDER BY DECODE(E.CODIGO_ESPECIE, 'DUP', 0, 'TIT', 1, 2), E.SEQUENCIAL_ESPECIE_TITULO")});
    especie.param(QStringLiteral("usuario")).setValue(U_KALVO::UsuarioAtual().trimmed().toUpper());
    especie.open();
    if (especie.isEmpty()) {
        // Without a permitted species the title can be filled in but not saved: the species code
        // is empty, and the permission check of antesDeGravar refuses it.
        define(t, "SEQUENCIAL_ESPECIE_TITULO", 0.0);
        define(t, "CODIGO_ESPECIE", Variant::null());
    } else {
        define(t, "SEQUENCIAL_ESPECIE_TITULO", especie.field(0).value());
        define(t, "CODIGO_ESPECIE", especie.field(1).value());
        define(t, "DESCRICAO_ESPECIE_TITULO",
               U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("DESCRICAO"),
                                   QStringLiteral("CODIGO_ESPECIE"), QString(), especie.field(1).value()));
    }

    // The currency comes from the title's company. If the company has none, the description is
    // left empty without a lookup.
    const Variant indice = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("CODIGO_INDICE"),
                                               QStringLiteral("CODIGO_EMPRESA"), QString(), empresa);
    define(t, "CODIGO_INDICE", indice);
    define(t, "DESCRICAO_INDICE", indice.isNull() ? Variant::null()
                                                  : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                                                                        QStringLiteral("CODIGO_INDICE"), QString(), indice));
    // The four charges are shown in the same format as the title's value.
    if (plat::db::Field* v = campo(t, "VALOR"))
        for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
            if (plat::db::Field* f = campo(t, c)) f->displayFormat = v->displayFormat;
    define(t, "DATA_EMISSAO", plat::DateTime::today());
}

// Decides which origins can be chosen in the detail. It runs after a title goes into editing and
// after it is saved, because both can change the answer. Without the detail or its group it does
// nothing.
void TF_Titulo_Pagar::itensOrigemDoDetalhe()
{
    QWidget* rg = componenteDoDetalhe("RG_Origem");
    if (!rg) return;
    const bool academico = numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("utiliza_academico"))) == 1;
    // The items are found by caption, so their order in the detail may change but their texts may
    // not.
    const int conversao = itemPorCaption(rg, QString::fromUtf8("Conversão"));
    const int academicoItem = itemPorCaption(rg, QString::fromUtf8("Acadêmico"));
    const int folha = itemPorCaption(rg, QStringLiteral("Folha Pagamento"));
    // A title of conversion, origin O, locks the whole group. For the others one item is disabled
    // here and another below: without the academic module these are "Acadêmico" and "Conversão",
    // with it "Conversão" and "Folha Pagamento".
    if (texto(*Q_TituloPagar, "ORIGEM") != u"O") {
        if (!academico) habilitaItem(rg, academicoItem, false);
        else habilitaItem(rg, conversao, false);
    } else {
        rg->setEnabled(false);
    }
    habilitaItem(rg, academico ? folha : conversao, false);
    // The advance can be chosen only when the hook of the detail confirms it; a missing detail or
    // hook counts as no.
    const bool adiantamento = F_Titulo_Pagar_Detalhe && Detalhe().adiantamentoFornecedorDetalhe &&
                              Detalhe().adiantamentoFornecedorDetalhe(*F_Titulo_Pagar_Detalhe);
    habilitaItem(rg, itemPorCaption(rg, QStringLiteral("Adiantamento")), adiantamento);
    if (F_Titulo_Pagar_Detalhe && Detalhe().desabilitaOrigemAvulso) Detalhe().desabilitaOrigemAvulso(*F_Titulo_Pagar_Detalhe);
}

// Another user may have approved the title or moved its due date since the list was read. Those
// values are read again when editing starts, because the update writes the due date back and would
// otherwise restore the old one.
void TF_Titulo_Pagar::aposEditar()
{
    DataSet& t = *Q_TituloPagar;
    if (plat::db::Field* f = campo(t, "VALOR_LIQUIDO")) f->displayFormat = QStringLiteral("##,###,##0.00");
    itensOrigemDoDetalhe();
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #4043*/ situacao_aprovacao,"),
                  QStringLiteral("       DECODE(situacao_aprovacao, 'N', 'Pendente', 'V', 'Vistado', 'A', 'Aprovado', 'R', 'Não Aprovado') situacao,"),
                  QStringLiteral("       data_vencimento"),
                  QStringLiteral("  FROM kalvo_fin.titulo_pagar WHERE sequencial_titulo_pagar = :chave")});
    q.param(QStringLiteral("chave")).setValue(valor(t, "SEQUENCIAL_TITULO_PAGAR"));
    q.open();
    // If the title is no longer in the table, the values of the list stay as they are.
    if (q.isEmpty()) return;
    define(t, "SITUACAO_APROVACAO", q.field(0).value());
    define(t, "SITUACAO", q.field(1).value());
    // The date is written only when it differs, so an unchanged title does not get a needless
    // change.
    if (!(valor(t, "DATA_VENCIMENTO") == q.field(2).value())) define(t, "DATA_VENCIMENTO", q.field(2).value());
}

// How many days back the issue date of a manual title may lie. A missing setting gives 0, which
// switches the whole rule off in habilitarDataEmissao.
int TF_Titulo_Pagar::DiasEmissaoTituloAvulso()
{
    const Variant v = consulta({QStringLiteral("SELECT /*PRG #4043*/ VALOR_N FROM KALVO_FIS.PARAMETRO_CONTABIL"),
                                QStringLiteral(" WHERE NOME = 'p$dias_emissao_titulo_avulso'")}, {});
    return v.isNull() ? 0 : std::int16_t(v.toDouble());
}

// The issue date is limited for a title that is new, was typed in by hand (origin D) and has a
// limit configured. The database is asked last, after the two cheap tests.
bool TF_Titulo_Pagar::habilitarDataEmissao(DataSet& ds)
{
    return ds.state() == plat::db::DataSetState::Insert && texto(ds, "ORIGEM") == u"D" && DiasEmissaoTituloAvulso() > 0;
}

// Checks the issue date of a new manual title against the configured number of days and reports a
// refusal itself; the caller just has to stop. Titles outside the rule pass at once.
bool TF_Titulo_Pagar::ValidaDataEmissao(DataSet& ds)
{
    if (!habilitarDataEmissao(ds)) return true;
    const int dias = DiasEmissaoTituloAvulso();
    const double hoje = plat::DateTime::today().days();
    const double primeira = hoje - dias;
    // The time of day is dropped, otherwise a date of today with a time would lie after today's
    // start and be refused.
    const double emissao = std::floor(numero(ds, "DATA_EMISSAO"));
    QWidget* edit = componenteDoDetalhe("DBDateEdit1");
    // Both ends are allowed. With a limit of 5 days on the 20th, the dates from the 15th to the
    // 20th pass; the 14th and the 21st are refused.
    if (emissao >= primeira && emissao <= hoje) {
        if (edit) {
            // An accepted date is locked in the detail and given the colour of a disabled field.
            edit->setEnabled(false);
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, plat::ui::colorFromName(QStringLiteral("clBtnFace")));
            edit->setPalette(p);
        }
        return true;
    }
    auto curta = [](double d) { return plat::DateTime(d).toQDate().toString(QStringLiteral("dd/MM/yyyy")); };
    plat::ui::messageBox(QString::fromUtf8("Data de Emissão não permitida!") + QLatin1Char('\r') +
                             QStringLiteral(" Informe uma data entre ") + curta(primeira) + QStringLiteral(" e ") + curta(hoje),
                         QString::fromUtf8("Atenção"), plat::ui::Btn::Ok, MsgType::Warning);
    return false;
}

// The stored letter follows the sign shown: % gives P, and anything else, an empty sign included,
// gives V.
void TF_Titulo_Pagar::AjustaTipoDesconto()
{
    DataSet& t = *Q_TituloPagar;
    define(t, "TIPO_DESCONTO", texto(t, "DESC_TIPO_DESCONTO") == u"%" ? QStringLiteral("P") : QStringLiteral("V"));
}

// Completes the record and checks it before it is stored. A failed check shows its message and
// aborts, so the title stays in editing and nothing is written. The order counts: the species key
// is derived from its code before the permission check uses it, and the origin is read once for
// the steps that depend on it. Values filled in by earlier steps stay in the record after a
// refusal.
void TF_Titulo_Pagar::antesDeGravar()
{
    DataSet& t = *Q_TituloPagar;
    // A new title has its key already, from aposInserir, so the statements below can use it before
    // the title is stored.
    const Variant chave = valor(t, "SEQUENCIAL_TITULO_PAGAR");
    // 1.
    if (valor(t, "MODALIDADE_PAGAMENTO").isNull()) define(t, "MODALIDADE_PAGAMENTO", QStringLiteral("00"));
    // 2.
    if (valor(t, "RAZAO_SOCIAL_FORNECEDOR").isNull()) recusa(QStringLiteral("Fornecedor inexistente ou inativo!"), MsgType::Error);
    // 3. A code that names no species leaves the key empty; the species check below refuses it.
    define(t, "SEQUENCIAL_ESPECIE_TITULO",
           U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"),
                               QStringLiteral("Codigo_especie"), QString(), valor(t, "CODIGO_ESPECIE")));
    // 4.
    define(t, "FAVORECIDO", consulta({QStringLiteral("SELECT /*PRG #4043*/ SUBSTR(KALVO_FIN.DESCRICAO_TITULO(:SEQUENCIAL_TITULO_PAGAR), 1, 40) FROM DUAL")},
                                     {{"SEQUENCIAL_TITULO_PAGAR", chave}}));
    const QString origem = texto(t, "ORIGEM");
    // 5.
    if (origem == u"C") {
        // For origin C the document field holds an enrolment number. Text that is no number does
        // not stop the code here; it leads to an enrolment that the next query does not find.
        const int matricula = Variant(texto(t, "DOCUMENTO").trimmed()).toInt();
        // The enrolment has to exist, belong to a course of the title's company and have a
        // contracting person. The message is the same whichever of the three fails.
        const Variant achou = consulta({QStringLiteral("SELECT /*PRG #4043*/ M.ID_MATRICULA FROM KALVO_ACAD.MATRICULA M"),
                                        QStringLiteral(" INNER JOIN KALVO_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE"),
                                        QStringLiteral(" INNER JOIN KALVO_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO"),
                                        QStringLiteral(" WHERE M.ID_MATRICULA = :matricula AND C.CODIGO_EMPRESA = :empresa"),
                                        QStringLiteral("   AND M.ID_PESSOA_CONTRATANTE IS NOT NULL")},
                                       {{"matricula", Variant(matricula)}, {"empresa", valor(t, "CODIGO_EMPRESA")}});
        if (achou.isNull())
            recusa(QString::fromUtf8("A matrícula informada não pertence a mesma empresa do título!"), MsgType::Error);
    }
    // 6.
    if (F_Titulo_Pagar_Detalhe) {
        auto* custo = F_Titulo_Pagar_Detalhe->findChild<Query*>(QStringLiteral("Q_Custo_Titulo_Pagar"));
        // The due-date limit is checked once the title has a cost distribution. Without the
        // detail, or with no rows in it, the check is left out.
        if (custo && custo->active() && !custo->isEmpty()) {
            const Variant limite = consulta({QStringLiteral("SELECT /*PRG #4043*/ dias_vencimento_futuro_pagar FROM KALVO_FIN.PARAMETROS"),
                                             QStringLiteral(" WHERE codigo_empresa = :empresa")},
                                            {{"empresa", valor(t, "CODIGO_EMPRESA_LOCAL")}});
            // Whole days between issue and due date. Issued on 10 March and due on 9 April gives
            // 30, which a limit of 30 accepts; one day more is refused. The limit belongs to the
            // collection place, and an empty one or 0 means no limit.
            const double dias = std::floor(numero(t, "DATA_VENCIMENTO")) - std::floor(numero(t, "DATA_EMISSAO"));
            if (numeroDe(limite) > 0 && dias > numeroDe(limite))
                recusa(QStringLiteral("Data vencimento maior que ") + limite.toString() + QStringLiteral(" dias!"), MsgType::Information);
        }
    }
    // 7.
    {
        Query f;
        f.sql.assign({QStringLiteral("SELECT /*PRG #4043*/ situacao, id_entidade FROM KALVO_MAT.FORNECEDOR WHERE codigo_fornecedor = :fornecedor")});
        f.param(QStringLiteral("fornecedor")).setValue(valor(t, "CODIGO_FORNECEDOR"));
        f.open();
        // The supplier's own status is looked at first and the entity behind it second, since an
        // active supplier can belong to an inactive entity. A supplier without an entity passes
        // the second test.
        if (!f.isEmpty()) {
            if (f.field(0).asString() == u"I") recusa(QString::fromUtf8("ATENÇÃO: Este fornecedor está inativo !"), MsgType::Error);
            if (!f.field(1).isNull() && U_KALVO::EntidadeAtiva(f.field(1).asFloat()) == 0)
                recusa(QString::fromUtf8("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "),
                       MsgType::Error);
        }
    }
    // 8.
    if (origem == u"T" && numero(t, "CONTRATO_CAMBIO") == 0 && numero(t, "ID_CONTRATO_CAMBIO") == 0) {
        // A title of origin T needs either an exchange contract, counted or linked, or an ordinary
        // contract. Empty and 0 both count as not given.
        if (numero(t, "ID_CONTRATO") == 0) recusa(QString::fromUtf8("É necessário informar o contrato !"), MsgType::Warning);
        // The contract has to be of one of the three types and belong to the title's supplier. A
        // contract without a supplier fits any, because NVL then compares the title's supplier
        // with itself.
        const Variant contrato = consulta(
            {QStringLiteral("SELECT /*PRG #4043*/ C.ID_CONTRATO FROM KALVO_FIN.CONTRATO C, KALVO_FIN.TIPO_CONTRATO T"),
             QStringLiteral(" WHERE C.ID_CONTRATO = :contrato AND T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO"),
             QStringLiteral("   AND T.TIPO IN ('FO', 'DP', 'CG')"),
             QStringLiteral("   AND NVL(C.codigo_fornecedor, :p_fornecedor) = :p_fornecedor")},
            {{"contrato", valor(t, "ID_CONTRATO")}, {"p_fornecedor", valor(t, "CODIGO_FORNECEDOR")}});
        if (contrato.isNull()) recusa(QString::fromUtf8("Este contrato não pertence a este fornecedor !"), MsgType::Warning);
    }
    // 9.
    Q_Ocorrencias->close();
    Q_Ocorrencias->param(QStringLiteral("sequencial_titulo_pagar")).setValue(chave);
    Q_Ocorrencias->open();
    // The rebate comes from the recorded occurrences and replaces whatever is in the field. No
    // occurrences means 0.
    const double abatimento = Q_Ocorrencias->isEmpty() || Q_Ocorrencias->field(0).isNull() ? 0.0 : Q_Ocorrencias->field(0).asFloat();
    Q_Ocorrencias->close();
    // The second test is needed because numero reads an empty field as 0: an empty rebate would
    // look equal to a sum of 0 and stay empty.
    if (numero(t, "ABATIMENTO") != abatimento || valor(t, "ABATIMENTO").isNull()) define(t, "ABATIMENTO", abatimento);
    // 10.
    auto permitida = [this](const Variant& empresa) {
        Q_ValidaEmpresa->close();
        Q_ValidaEmpresa->param(QStringLiteral("codigo_empresa")).setValue(empresa);
        Q_ValidaEmpresa->open();
        const bool ok = !Q_ValidaEmpresa->isEmpty();
        Q_ValidaEmpresa->close();
        return ok;
    };
    // Company and collection place are checked separately, because each has its own message and
    // the user may hold rights to one and not the other.
    if (!permitida(valor(t, "CODIGO_EMPRESA")))
        recusa(QString::fromUtf8("Empresa não permitida para este usuário! "), MsgType::Error);
    if (!permitida(valor(t, "CODIGO_EMPRESA_LOCAL")))
        recusa(QString::fromUtf8("Local de Cobrança não permitido para este usuário! "), MsgType::Error);
    // 11.
    if (numero(t, "DESCONTO") != 0 && valor(t, "DATA_DESCONTO").isNull()) {
        // The message, the focus and the abort are separate here so that the cursor can go to the
        // limit date after the message is closed.
        plat::ui::messageDlg(QString::fromUtf8("Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto. "
                                               "Por favor, verifique!"), MsgType::Error);
        focaSePuder(componenteDoDetalhe("DBDateEdit4"));
        plat::abortSilently();
    }
    // 12.
    const Variant especieOk = consulta({QStringLiteral("SELECT /*PRG #4043*/ 1 FROM KALVO_FIN.ESPECIE_TITULO_USUARIO"),
                                        QStringLiteral(" WHERE ID_ESPECIE_TITULO = :especie AND USUARIO = :usuario")},
                                       {{"especie", valor(t, "SEQUENCIAL_ESPECIE_TITULO")},
                                        {"usuario", Variant(U_KALVO::UsuarioAtual().trimmed().toUpper())}});
    // An unknown species code has left the key empty in step 3. Comparing with NULL finds no row,
    // so it is refused here together with a species that is not permitted.
    if (especieOk.isNull()) {
        plat::ui::messageDlg(QString::fromUtf8("Espécie de título não permitida para o usuário! Por favor, verifique!"), MsgType::Error);
        focaSePuder(componenteDoDetalhe("DBEdit15"));
        plat::abortSilently();
    }
    // 13, 14.
    AjustaTipoDesconto();
    // The function has already told the user why, so the saving stops without another message.
    if (!ValidaDataEmissao(t)) plat::abortSilently();
    // 15.
    const double favorecido = numero(t, "CODIGO_FAVORECIDO");
    // Without a favoured party there must be no account either; one left from an earlier choice
    // would send the payment data of that party along.
    if (favorecido <= 0) {
        define(t, "ID_CONTA_CORRENTE_ENTIDADE", Variant::null());
    } else {
        // The account links the supplier's entity to that of the favoured party. Of several the
        // one with the lowest key is taken; with none, MIN returns NULL and the field is emptied.
        define(t, "ID_CONTA_CORRENTE_ENTIDADE", consulta(
            {QStringLiteral("SELECT /*PRG #4043*/ MIN(CCE.ID_CONTA_CORRENTE_ENTIDADE) FROM KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE"),
             QStringLiteral(" WHERE CCE.ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM KALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :fornecedor)"),
             QStringLiteral("   AND CCE.ID_ENTIDADE_FAVORECIDO = (SELECT F.ID_ENTIDADE FROM KALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :favorecido)")},
            {{"fornecedor", valor(t, "CODIGO_FORNECEDOR")}, {"favorecido", Variant(favorecido)}}));
    }
    // 16.
    if (t.state() == plat::db::DataSetState::Edit) {
        plat::db::Field* fav = campo(t, "CODIGO_FAVORECIDO");
        const double antigo = fav ? numeroDe(fav->oldValue()) : 0;
        // Applies to a real change of the favoured party, so empty and 0 count as equal. From 0 to
        // 7 or from 7 to 9 is a change, from empty to 0 is not. The setting is read only when
        // there is a change.
        if ((antigo > 0 || favorecido > 0) && antigo != favorecido &&
            numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) == 1) {
            // The approval is read from the table, not from the record on the screen, because it
            // may have been given while the title was being edited. Species that need no approval
            // are left out.
            const Variant aprovado = consulta(
                {QStringLiteral("SELECT /*PRG #4043*/ 1 FROM KALVO_FIN.TITULO_PAGAR T, KALVO_FIN.ESPECIE_TITULO E"),
                 QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :chave AND T.SITUACAO_APROVACAO = 'A'"),
                 QStringLiteral("   AND E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO AND E.NECESSITA_APROVACAO = 1")},
                {{"chave", chave}});
            if (!aprovado.isNull())
                recusa(QString::fromUtf8("Atenção! O Favorecido não pode ser alterado com o Título Aprovado, caso necessário "
                                         "desfaça o processo de aprovação!"), MsgType::Error);
        }
    }
}

// Runs once the dataset has posted the title. The cost distribution comes first, then the controls
// of the detail are adjusted to a title that now exists.
void TF_Titulo_Pagar::aposGravar()
{
    if (F_Titulo_Pagar_Detalhe && Detalhe().geraCustoTituloPagar) Detalhe().geraCustoTituloPagar(*F_Titulo_Pagar_Detalhe);
    // With data replication in use, the company of a saved title can no longer be changed, so its
    // field and its search button are locked.
    if (numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("utiliza_replicacao_dados"))) == 1 &&
        numero(*Q_TituloPagar, "CODIGO_EMPRESA") != 0) {
        if (auto* e = componenteDoDetalhe("DBEdit20")) {
            // The field is made read-only rather than disabled, and its background is changed so
            // that the user can see it.
            if (auto* le = qobject_cast<QLineEdit*>(e)) le->setReadOnly(true);
            QPalette p = e->palette();
            p.setColor(QPalette::Base, plat::ui::colorFromName(QStringLiteral("clBtnFace")));
            e->setPalette(p);
        }
        if (auto* b = componenteDoDetalhe("b_Empresa")) b->setEnabled(false);
    }
    itensOrigemDoDetalhe();
}

// Shows the description of the sales order of the current title. It runs at each move in the list,
// so it leaves before any lookup when the detail or its label is missing, and a title without an
// order clears the label.
void TF_Titulo_Pagar::aposRolar()
{
    auto* rotulo = qobject_cast<QLabel*>(componenteDoDetalhe("lblOrdemVenda"));
    if (!rotulo) return;
    const Variant ordem = valor(*Q_TituloPagar, "ID_ORDEM_VENDA");
    rotulo->setText(ordem.isNull() ? QString()
                                   : U_KALVO::BuscaCampo(QStringLiteral("kalvo_ven.ordem_venda"), QStringLiteral("Descricao"),
                                                         QStringLiteral("id_ordem_venda"), QString(), ordem).toString());
}

// Date text for the audit log. An empty date gives an empty text, so the log shows the label with
// nothing after it.
QString TF_Titulo_Pagar::textoData(const char* nome) const
{
    plat::db::Field* f = campo(*Q_TituloPagar, nome);
    if (!f || f->isNull()) return QString();
    return plat::DateTime(f->asFloat()).toQDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Opens the detail on a new title. The installment button is available here, while B_AlteraClick
// switches it off for a title that exists.
void TF_Titulo_Pagar::B_NovoClick()
{
    if (!F_Titulo_Pagar_Detalhe) throw std::runtime_error(ScreenRegistry::unavailableText(QStringLiteral("F_Titulo_Pagar_Detalhe")).toStdString());
    defineAtivaOuDesativa(true);
    if (auto* b = componenteDoDetalhe("b_parcela")) b->setEnabled(true);
    if (auto* d = dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(F_Titulo_Pagar_Detalhe.data())) d->NovoRegistro(*Q_TituloPagar);
}

// Opens the selected title for editing or just for viewing. Titles without an approval or a check
// are edited straight away. For the others the parameter ALTERA_TITULO_PAGAR of the title's
// company decides. AlteraTituloDaNota comes through here too, so a title opened from an invoice
// obeys the same rule.
void TF_Titulo_Pagar::B_AlteraClick()
{
    if (!Q_TituloPagar->active() || Q_TituloPagar->isEmpty()) return;
    if (!F_Titulo_Pagar_Detalhe) throw std::runtime_error(ScreenRegistry::unavailableText(QStringLiteral("F_Titulo_Pagar_Detalhe")).toStdString());
    DataSet& t = *Q_TituloPagar;
    auto abreParaEditar = [&] {
        defineAtivaOuDesativa(true);
        // The text is put together before the detail opens, so that it describes the title as it
        // was before the change.
        Log_Kalvo = QStringLiteral("Chave: ") + texto(t, "SEQUENCIAL_TITULO_PAGAR") + QStringLiteral("; Emissao: ") +
                    textoData("DATA_EMISSAO") + QStringLiteral("; Vencimento: ") + textoData("DATA_VENCIMENTO") +
                    QStringLiteral("; Valor: ") + plat::formatFloat(QStringLiteral("###,###,##0.00"), numero(t, "VALOR")) +
                    QStringLiteral("; Baixa: ") + textoData("DATA_BAIXA") + QStringLiteral("; Valor Pago: ") +
                    plat::formatFloat(QStringLiteral("###,###,##0.00"), numero(t, "VALOR_PAGO")) +
                    QString::fromUtf8("; Local de cobrança: ") + texto(t, "CODIGO_EMPRESA_LOCAL");
        TF_EntryGrid2::B_AlteraClick();
        if (auto* b = componenteDoDetalhe("b_parcela")) b->setEnabled(false);
        if (auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(F_Titulo_Pagar_Detalhe.data())) d->AlteraRegistro(*Q_TituloPagar);
    };
    // Both counts come from the row of the list, that is, from the moment of the last search.
    if (numero(t, "EXISTE_APROVACAO") <= 0 && numero(t, "EXISTE_VISTO") <= 0) {
        abreParaEditar();
    } else {
        Q_BloqueiaAlteracaoTitulo->close();
        Q_BloqueiaAlteracaoTitulo->param(QStringLiteral("CODIGO_EMPRESA")).setValue(valor(t, "CODIGO_EMPRESA"));
        Q_BloqueiaAlteracaoTitulo->open();
        // A company without a parameter row does not allow the change.
        const bool altera = !Q_BloqueiaAlteracaoTitulo->isEmpty() && numeroDe(Q_BloqueiaAlteracaoTitulo->field(0).value()) != 0;
        if (altera) {
            abreParaEditar();
        } else {
            // The detail is shown on the same title, marked as not changeable, and editing is not
            // started.
            defineAtivaOuDesativa(false);
            if (auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(F_Titulo_Pagar_Detalhe.data())) d->MainTable = Q_TituloPagar;
            F_Titulo_Pagar_Detalhe->showModal();
        }
    }
    if (F_Titulo_Pagar_Detalhe) {
        // The totals of the detail are reopened with the key of this title; otherwise they could
        // belong to the title shown before.
        if (auto* total = F_Titulo_Pagar_Detalhe->findChild<Query*>(QStringLiteral("Q_Total"))) {
            total->close();
            if (plat::db::Param* p = total->params.find(QStringLiteral("Chave"))) p->setValue(valor(t, "SEQUENCIAL_TITULO_PAGAR"));
            total->open();
        }
    }
}

// Refuses a deletion by raising the silent abort after a message; returning normally means that
// the title may be deleted. The origin is checked first, then the approval history.
void TF_Titulo_Pagar::VerificaExclusao(bool regraOrigem)
{
    DataSet& t = *Q_TituloPagar;
    const QString origem = texto(t, "ORIGEM");
    // From the invoice detail the invoice's own titles (origin M) may go; titles of contracts,
    // advances and conversions belong to their own screens wherever the delete comes from.
    const QStringList recusadas = regraOrigem ? QStringList{"M", "T", "A", "O"} : QStringList{"T", "A", "O"};
    // The origin is checked when the list asks for it or while ExcluiTituloDaNota is running. With
    // neither, only the approval rules below apply.
    if ((regraOrigem || regraOrigemNaExclusao_) && recusadas.contains(origem))
        recusa(QString::fromUtf8("Atenção! Só é permitido excluir Títulos de Origem Notas de Entrada, Contratos, Adiantamentos e "
                                 "Conversão por suas respectivas Telas!"), MsgType::Information);
    // Without the approval process in use there is no history to protect, and the origin alone
    // decides.
    if (numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) != 1) return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #4043*/ tipo, COUNT(*) qtde FROM kalvo_fin.titulo_pagar_aprovacao"),
                  QStringLiteral(" WHERE sequencial_titulo_pagar = :chave GROUP BY tipo")});
    q.param(QStringLiteral("chave")).setValue(valor(t, "SEQUENCIAL_TITULO_PAGAR"));
    q.open();
    // The types are collected first and tested afterwards, so that the message does not depend on
    // the order of the rows: approved goes before checked, and checked before rejected.
    QStringList tipos;
    for (q.first(); !q.eof(); q.next())
        if (q.field(1).asInteger() > 0) tipos << q.field(0).asString();
    if (tipos.contains(QStringLiteral("A"))) recusa(QString::fromUtf8("Atenção! Não é permitido excluir um título já aprovado!"), MsgType::Information);
    if (tipos.contains(QStringLiteral("V"))) recusa(QString::fromUtf8("Atenção! Não é permitido excluir um título já vistado!"), MsgType::Information);
    if (tipos.contains(QStringLiteral("R"))) recusa(QString::fromUtf8("Atenção! Não é permitido excluir um título reprovado!"), MsgType::Information);
}

// Runs before each deletion in the dataset. In the shown list the origin v_origem is "T" and the
// full rule applies; before the list is shown it is "O", and then the origins are refused only
// through the mark set by ExcluiTituloDaNota.
void TF_Titulo_Pagar::antesDeExcluir() { VerificaExclusao(v_origem != u"O"); }

// Deletes the selected title after the confirmation. The handler does not apply the rules itself;
// they run in the dataset, in antesDeExcluir.
void TF_Titulo_Pagar::B_ExcluiClick()
{
    if (!Q_TituloPagar->active() || Q_TituloPagar->isEmpty()) return;
    DataSet& t = *Q_TituloPagar;
    defineAtivaOuDesativa(true);
    // The text for the audit log is taken now, because after the deletion the current record is
    // another one or none.
    Log_Kalvo = QString::fromUtf8("Número: ") + texto(t, "NUMERO_TITULO") + QStringLiteral("; Emissao: ") + textoData("DATA_EMISSAO") +
                QStringLiteral("; Vencimento: ") + textoData("DATA_VENCIMENTO") + QStringLiteral("; Valor: ") +
                plat::formatFloat(QStringLiteral("###,###,##0.00"), numero(t, "VALOR")) + QStringLiteral("; Baixa: ") +
                textoData("DATA_BAIXA") + QStringLiteral("; Valor Pago: ") +
                plat::formatFloat(QStringLiteral("###,###,##0.00"), numero(t, "VALOR_PAGO"));
    TF_EntryGrid2::B_ExcluiClick();
    // The count tells afterwards whether a title is really gone: when the user declines, it stays
    // the same and nothing is logged.
    const int antes = Q_TituloPagar->recordCount();
    if (auto* d = dynamic_cast<C_DetailGrid2::TF_DetailGrid2*>(F_Titulo_Pagar_Detalhe.data())) {
        d->ExcluiRegistro(*Q_TituloPagar);
    } else {
        // Without the detail the same confirmation and transaction of the record-editor base.
        if (plat::ui::messageDlg(QStringLiteral("Deseja excluir registro?"), MsgType::Confirmation, plat::ui::Btn::YesNo) != plat::ui::Result::Yes)
            return;
        C_DetailGrid::ExcluiNaTransacao(*Q_TituloPagar, nullptr);
    }
    // The deletion is recorded in the audit log once it is stored.
    if (Q_TituloPagar->recordCount() < antes) Registra_Log_Kalvo(Log_Kalvo, QStringLiteral("EXCLUSAO"), objectName());
}

void TF_Titulo_Pagar::Registra_Log_Kalvo(QString& log, const QString& acao, const QString& form)
{
    if (numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("ativa_log_auditoria"))) != 0 ||
        U_KALVO::LeConfiguracao(QStringLiteral("ativa_log_auditoria")).isNull())
        return;
    // The block commits its own row, so it belongs after the deletion is stored and not in the
    // middle of an open transaction. Errors are ignored inside the database as well as around the
    // call.
    Query bloco;
    bloco.sql.assign({QStringLiteral("BEGIN"),
                      QStringLiteral("  INSERT INTO KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)"),
                      QStringLiteral("  VALUES (USER, SYSDATE, :FORM, :ACTION, :OBSERVACAO);"),
                      QStringLiteral("  COMMIT;"),
                      QStringLiteral("EXCEPTION WHEN OTHERS THEN NULL;"),
                      QStringLiteral("END;")});
    bloco.param(QStringLiteral("FORM")).setValue(form);
    bloco.param(QStringLiteral("ACTION")).setValue(acao);
    bloco.param(QStringLiteral("OBSERVACAO")).setValue(log);
    try {
        bloco.execSql();
    } catch (const std::exception&) {
        // The audit never stops the user's work.
    }
    // The text is emptied after the attempt, whether the row was stored or not, so it cannot be
    // recorded again with a later action.
    log.clear();
}

// ---- The invoice detail's uses ----

bool TF_Titulo_Pagar::AdicionaTituloDaNota(const NotaDoTitulo& nota)
{
    // Checked before anything is read or inserted, so a missing detail leaves no half-made title
    // behind.
    if (!F_Titulo_Pagar_Detalhe) throw std::runtime_error(ScreenRegistry::unavailableText(QStringLiteral("F_Titulo_Pagar_Detalhe")).toStdString());
    Query n;
    // The invoice is read together with the purchasing parameters of its company, which give the
    // suffix of the title number and the default species. The left join keeps the invoice when the
    // company has no parameters.
    n.sql.assign({QStringLiteral("SELECT N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE, N.DATA_ENTRADA, N.VALOR_TOTAL,"),
                  QStringLiteral("       N.NOTA_ENTRADA, N.NUMERO_COMPLEMENTO, P.COMPLEMENTO_TITULO, P.SEQUENCIAL_ESPECIE_DEFAULT"),
                  QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA N"),
                  QStringLiteral("  LEFT JOIN KALVO_MAT.PARAMETRO_MATERIAIS P ON P.CODIGO_EMPRESA = N.CODIGO_EMPRESA"),
                  QStringLiteral(" WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota")});
    n.param(QStringLiteral("nota")).setValue(nota.sequencialNota);
    n.open();
    // The key comes from the invoice screen, so an unknown one is an error of the program and not
    // a message to the user.
    if (n.isEmpty()) throw std::runtime_error(QStringLiteral("Nota de entrada %1 não encontrada.").arg(nota.sequencialNota).toStdString());
    Variant fornecedor = n.field(QStringLiteral("CODIGO_FORNECEDOR")).value();
    if (fornecedor.isNull() && !n.field(QStringLiteral("CODIGO_CLIENTE")).isNull()) {
        // A customer's invoice: its entity must also be a supplier's.
        fornecedor = consulta({QStringLiteral("SELECT MIN(F.CODIGO_FORNECEDOR) FROM KALVO_MAT.FORNECEDOR F, KALVO_FIN.CLIENTE C"),
                               QStringLiteral(" WHERE C.CODIGO_CLIENTE = :cliente AND F.ID_ENTIDADE = C.ID_ENTIDADE")},
                              {{"cliente", n.field(QStringLiteral("CODIGO_CLIENTE")).value()}});
        if (fornecedor.isNull()) {
            plat::ui::messageDlg(QString::fromUtf8("Atenção! Este cliente não é um fornecedor!"), MsgType::Warning);
            return false;
        }
    }
    // The dataset has to be open before a title can be inserted. Opening it for a single key
    // brings at most one row instead of the whole list.
    AbrePorChave(1);
    titulo = true;
    DataSet& t = *Q_TituloPagar;
    // The insertion runs aposInserir, which sets the key and the general defaults. The assignments
    // below have to come after it, or the defaults would replace the invoice's values.
    t.insert();
    const Variant empresa = n.field(QStringLiteral("CODIGO_EMPRESA")).value();
    define(t, "SEQUENCIAL_NOTA_ENTRADA", nota.sequencialNota);
    define(t, "CODIGO_EMPRESA", empresa);
    define(t, "RAZAO_SOCIAL_EMPRESA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                         QStringLiteral("CODIGO_EMPRESA"), QString(), empresa));
    define(t, "CODIGO_EMPRESA_LOCAL", U_KALVO::EmpresaAtual());
    define(t, "CODIGO_FORNECEDOR", fornecedor);
    const Variant entrada = n.field(QStringLiteral("DATA_ENTRADA")).value();
    // The three dates start at the invoice's entry date. The user can change the due date in the
    // detail.
    for (const char* c : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO"}) define(t, c, entrada);
    define(t, "CODIGO_INDICE", 1);
    // Origin M marks the title as belonging to an invoice: the shown list refuses to delete it,
    // and the limit on the issue date of manual titles does not apply to it.
    define(t, "ORIGEM", QStringLiteral("M"));
    define(t, "VALOR", n.field(QStringLiteral("VALOR_TOTAL")).value());
    define(t, "NUMERO_TITULO_BANCO", QStringLiteral("."));
    define(t, "CODIGO_EMPENHO", nota.empenho.isEmpty() ? Variant::null() : Variant(nota.empenho));
    // The number is the invoice number followed by the company's suffix, and for a range of
    // invoices the last number is added. Invoice 1234 with suffix -A and complement 1236 gives
    // "1234-A a 1236".
    QString numeroTitulo = n.field(QStringLiteral("NOTA_ENTRADA")).asString() + n.field(QStringLiteral("COMPLEMENTO_TITULO")).asString();
    if (!n.field(QStringLiteral("NUMERO_COMPLEMENTO")).isNull())
        numeroTitulo += QStringLiteral(" a ") + n.field(QStringLiteral("NUMERO_COMPLEMENTO")).asString();
    define(t, "NUMERO_TITULO", numeroTitulo);
    // The species: the company's default when set, else the duplicate; its code and description
    // only when it is permitted to the user.
    const double padrao = n.field(QStringLiteral("SEQUENCIAL_ESPECIE_DEFAULT")).isNull() ? 0 : n.field(QStringLiteral("SEQUENCIAL_ESPECIE_DEFAULT")).asFloat();
    // The company's default is taken without asking for the user's permission. The search for DUP
    // includes the permission and can give Null.
    const Variant especie = padrao > 0 ? Variant(padrao)
                                       : U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"),
                                                             QStringLiteral("CODIGO_ESPECIE"), CondicaoEspeciePermitida(),
                                                             QStringLiteral("DUP"), ValoresEspeciePermitida());
    define(t, "SEQUENCIAL_ESPECIE_TITULO", especie);
    // The code is looked up under the user's permission, so Null here means that the species may
    // not be used by this user.
    const Variant codigo = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("CODIGO_ESPECIE"),
                                               QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"), CondicaoEspeciePermitida(), especie,
                                               ValoresEspeciePermitida());
    if (!codigo.isNull()) {
        define(t, "CODIGO_ESPECIE", codigo);
        define(t, "DESCRICAO_ESPECIE_TITULO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("DESCRICAO"),
                                                                 QStringLiteral("SEQUENCIAL_ESPECIE_TITULO"), QString(), especie));
    }
    define(t, "RAZAO_SOCIAL_FORNECEDOR", U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.Fornecedor"), QStringLiteral("RAZAO_SOCIAL"),
                                                            QStringLiteral("CODIGO_FORNECEDOR"), QString(), fornecedor));
    // The origin is fixed by the invoice, so the user cannot choose another one in the detail.
    if (auto* rg = componenteDoDetalhe("RG_Origem")) rg->setEnabled(false);
    if (numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("insere_titulo_automatico_nf"))) == 1) {
        // With this setting the title is stored before the detail opens. Saving leaves the dataset
        // in browse state, so it is put back into editing for the user to complete.
        C_DetailGrid::GravaNaTransacao(*Q_TituloPagar, nullptr, [this] { if (Q_TituloPagar->state() == plat::db::DataSetState::Browse) Q_TituloPagar->edit(); });
        Q_TituloPagar->edit();
    }
    defineAtivaOuDesativa(true);
    if (auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(F_Titulo_Pagar_Detalhe.data())) d->MainTable = Q_TituloPagar;
    F_Titulo_Pagar_Detalhe->showModal();
    // True means that the detail was shown, not that the user saved the title.
    return true;
}

// Opens the title of an invoice and tells the user when it cannot be seen. The text is passed in
// because altering and deleting have different messages.
bool TF_Titulo_Pagar::abreTituloDaNota(double chave, const QString& semDireito)
{
    AbrePorChave(chave);
    if (!Q_TituloPagar->isEmpty()) return true;
    plat::ui::messageDlg(semDireito, MsgType::Warning);
    return false;
}

bool TF_Titulo_Pagar::AlteraTituloDaNota(double chave)
{
    if (!abreTituloDaNota(chave, QString::fromUtf8("Usuário não possui direitos para alterar este vencimento !"))) return false;
    // From an invoice this one title is altered, so the button and the menu item for a new title
    // are taken away before the detail is shown.
    if (auto* b = componenteDoDetalhe("B_Novo")) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    if (auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(F_Titulo_Pagar_Detalhe.data())) {
        d->Novo1->setVisible(false);
        d->Novo1->setEnabled(false);
    }
    if (auto* rg = componenteDoDetalhe("RG_Origem")) rg->setEnabled(false);
    // The normal way of altering is used, with its approval check, its audit text and the
    // view-only mode.
    B_AlteraClick();
    return true;
}

bool TF_Titulo_Pagar::ExcluiTituloDaNota(double chave)
{
    if (!abreTituloDaNota(chave, QString::fromUtf8("Usuário não possui direitos para excluir este vencimento !"))) return false;
    // The title goes through the list's dataset, so that its delete checks run.
    regraOrigemNaExclusao_ = true;
    // The mark is taken back when the function ends in any way, also by an exception. If it stayed
    // set, later deletions on this screen would follow the invoice's origin rule.
    struct Restaura { bool& b; ~Restaura() { b = false; } } restaura{regraOrigemNaExclusao_};
    try {
        B_ExcluiClick();
    } catch (const plat::SilentAbort&) {
        return false;   // refused, after its message
    }
    // The dataset was opened with this title alone, so an empty one means that it was deleted. If
    // the user declined, the title is still there and the result is false.
    return Q_TituloPagar->isEmpty();
}

} // namespace U_Titulo_Pagar
