// The company database: every table and column the library reads, the demo rows, persistence.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/error.h"
#include "erpdb/erpdb.h"
#include "tests/support/CompanyDatabase.h"
#include "test_support.h"

namespace {

using engine::Value;

// The demo's companies: the head office, its four branches and the depot.
constexpr int kDemoCompanies = 6;

struct ColumnCase {
    const char* table;     // as the library writes it
    const char* column;
    const char* type;      // declared type starts with this
};

std::ostream& operator<<(std::ostream& os, const ColumnCase& c)
{
    return os << c.table << "." << c.column;
}

class SchemaColumns : public ::testing::TestWithParam<ColumnCase> {
protected:
    static void SetUpTestSuite() { conn_ = kalvotest::companyDatabase(false); }
    static void TearDownTestSuite() { conn_.reset(); }
    static std::shared_ptr<engine::Connection> conn_;
};
std::shared_ptr<engine::Connection> SchemaColumns::conn_;

TEST_P(SchemaColumns, ColumnExistsWithItsType)
{
    const auto& c = GetParam();
    auto st = conn_->prepare(std::string("SELECT ") + c.column + " FROM " + c.table + " WHERE 1 = 0");
    EXPECT_FALSE(st->next());
    ASSERT_EQ(st->columnCount(), 1);
    EXPECT_EQ(st->columnDeclType(0).rfind(c.type, 0), 0u) << st->columnDeclType(0);
}

INSTANTIATE_TEST_SUITE_P(NamedByTheLibrary, SchemaColumns, ::testing::Values(
    ColumnCase{"kalvo.kalvo_session", "name", "VARCHAR2"},
    ColumnCase{"kalvo.kalvo_session", "c_value", "VARCHAR2"},
    ColumnCase{"kalvo.kalvo_session", "n_value", "NUMBER"},
    ColumnCase{"KALVO.CONFIG_KALVO", "ativa_log_auditoria", "NUMBER"},
    ColumnCase{"KALVO.CONFIG_KALVO", "CODIGO_PAIS_EMPRESA", "NUMBER"},
    ColumnCase{"KALVO.CONFIG_KALVO", "CALCULO_FATURAMENTO", "VARCHAR2"},
    ColumnCase{"KALVO.CLAUSULA_IN", "CHAVE", "NUMBER"},
    ColumnCase{"KALVO.CLAUSULA_IN", "NUMERO", "NUMBER"},
    ColumnCase{"KALVO.CLAUSULA_IN", "CARACTER", "VARCHAR2"},
    ColumnCase{"KALVO.CLAUSULA_IN", "DATA", "DATE"},
    ColumnCase{"KALVO.LOG_KALVO", "USUARIO", "VARCHAR2"},
    ColumnCase{"KALVO.LOG_KALVO", "DATA", "DATE"},
    ColumnCase{"KALVO.LOG_KALVO", "FORM", "VARCHAR2"},
    ColumnCase{"KALVO.LOG_KALVO", "ACTION", "VARCHAR2"},
    ColumnCase{"KALVO.LOG_KALVO", "OBSERVACAO", "VARCHAR2"},
    ColumnCase{"KALVO.parameters", "name", "VARCHAR2"},
    ColumnCase{"KALVO.EMPRESAS_PERMITIDAS", "CODIGO_EMPRESA", ""},
    ColumnCase{"KALVO_FIS.EMPRESA", "Codigo_Empresa", "NUMBER"},
    ColumnCase{"KALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "VARCHAR2"},
    ColumnCase{"KALVO_FIS.EMPRESA", "LOGOTIPO", "BLOB"},
    ColumnCase{"KALVO_FIS.EMPRESA", "CGC", "VARCHAR2"},
    ColumnCase{"KALVO_FIS.EMPRESA", "UF", "CHAR"},
    ColumnCase{"KALVO_FIS.EMPRESA", "RAMO_ATIVIDADE", "VARCHAR2"},
    ColumnCase{"KALVO_FIS.EMPRESA", "INCIDENCIA_TRIB_PIS_COFINS", "NUMBER"},
    ColumnCase{"KALVO_FIS.EMPRESA", "INCIDE_IPI", "NUMBER(1)"},
    ColumnCase{"KALVO_FIS.EMPRESA", "EXIGE_BENEFICIO_FISCAL_ICMS", "NUMBER(1)"},
    ColumnCase{"KALVO_FIN.CLIENTE", "ID_ENTIDADE", "NUMBER(10)"},
    ColumnCase{"KALVO_FIN.CLIENTE", "SUFRAMA", "VARCHAR2(20)"},
    ColumnCase{"KALVO_FIN.CLIENTE", "DATA_VALIDADE_SUFRAMA", "DATE"},
    ColumnCase{"KALVO_VEN.ENTIDADE", "SIMPLES_NACIONAL", "NUMBER(1)"},
    ColumnCase{"KALVO_MAT.ESTADO", "CODIGO_ORGAO_SEFAZ", "NUMBER(2)"},
    ColumnCase{"KALVO_FIN.BANCO", "REMESSA_PAGAMENTO_ELETRONICO", "VARCHAR2"},
    ColumnCase{"KALVO_FIN.V_DESCRICAO_MODALIDADE_PAGTO", "EVIAR_OBSERVACAO", ""},
    ColumnCase{"KALVO_FIN.V_FINALIDADE_DOC_PAGTO", "DESCRICAO_FINALIDADE_DOC", ""},
    ColumnCase{"KALVO_FIN.V_COMP_TIPO_SERVICO_PAGTO", "DESCRICAO_COMP_TIPO_SERVICO", ""},
    ColumnCase{"KALVO_FIN.V_FINALIDADE_TED_PAGTO", "DESCRICAO_FINALIDADE_TED", ""},
    ColumnCase{"DUAL", "DUMMY", ""}));

TEST(Schema, UnknownNamesFailAsOracleDoes)
{
    // Guards the column check above against a database that accepts anything.
    auto conn = kalvotest::companyDatabase(false);
    struct { const char* sql; int code; } cases[] = {
        {"SELECT NAME FROM KALVO.NO_SUCH_TABLE", 942},
        {"SELECT NO_SUCH_COLUMN FROM KALVO.CONFIG_KALVO", 904},
    };
    for (const auto& c : cases) {
        try {
            conn->scalar(c.sql);
            ADD_FAILURE() << c.sql << " ran";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.sql << ": " << e.what();
        }
    }
}

// The tables of a company database: the ERP's own, as the system names them, and the engine's.
// A column the library needs goes on the ERP's table, never on a table of its own.
TEST(Schema, HoldsOnlyTablesTheErpHas)
{
    static const std::set<std::string> erp = {
        "KALVO.AUTO_TEXTO", "KALVO.CLAUSULA_IN", "KALVO.CONFIG_KALVO", "KALVO.KALVO_SESSION",
        "KALVO_VEN.TIPO_ANALISE_CREDITO", "KALVO_VEN.CONTROLE_ICMSST_RETIDO", "KALVO_FIS.TIPO_ITEM_EFD",
        "KALVO_VEN.CONTA_CORRENTE_PRODUTO", "KALVO_VEN.ITEM_PEDIDO", "KALVO_VEN.ITEM_PEDIDO_LOTE",
        "KALVO_PCP.TABELA_PCP", "KALVO_PCP.ORDEM_PRODUCAO", "KALVO_PCP.ITEM_ORDEM_PRODUCAO", "KALVO_PCP.LOTE_ENTRADA",
        "KALVO_PEC.PESAGEM_DESOSSA", "KALVO_VEN.COMPOSICAO",
        // The meat-traceability export (the manifests' and orders' messages, the slaughter side:
        // records, carcasses, purchases' cattle receptions, transit documents, species groups,
        // the units of the group) and the shipped-box transfer (label control, reception
        // consistency, the production tables' families and quarters).
        "KALVO.UNIDADE", "KALVO_VEN.SAFETRACE", "KALVO_VEN.SAFETRACE_PEDIDO", "KALVO_PEC.REGISTRO_ABATE",
        "KALVO_PEC.QUALIDADE_CARCACA", "KALVO_PEC.CARCACA_PESAGEM", "KALVO_PEC.RECEBIMENTO_GADO", "KALVO_PEC.GTA",
        "KALVO_PEC.GRUPO_ESPECIE", "KALVO_PEC.ITEM_RECEBIMENTO_GADO", "KALVO_PCP.FAMILIA", "KALVO_PCP.QUARTEIO",
        "KALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO", "KALVO_VEN.CONTROLE_ETIQUETA",
        "KALVO.LOG_KALVO", "KALVO.NOTIFICACAO", "KALVO.NOTIFICACAO_ANEXO", "KALVO.PARAMETERS",
        "KALVO.PROCESSO_NOTIFICACAO", "KALVO_FIN.CEP", "KALVO_FIN.CIDADE", "KALVO_FIN.CLIENTE",
        "KALVO_FIN.HOMOLOGACAO_BOLETO", "KALVO_FIN.INDICE", "KALVO_FIS.CLASSIFICACAO_FISCAL",
        "KALVO_FIS.COMBUSTIVEIS_TRIB_MONOFASIC", "KALVO_FIS.CONTA_CONTABIL",
        "KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO", "KALVO_FIS.CONTROLE_TIMBRADO", "KALVO_FIS.EMPRESA",
        "KALVO_FIS.FILIAL", "KALVO_FIS.HISTORICO", "KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO", "KALVO_FIS.MODELO_DOCUMENTO_EFD",
        "KALVO_FIS.SITUACAO_TRIBUTARIA", "KALVO_GER.EMPENHO", "KALVO_GER.OBJETO_CUSTO",
        "KALVO_MAT.CATEGORIA_ENTRADA_USUARIO", "KALVO_MAT.CATEGORIA_NOTA_ENTRADA",
        "KALVO_MAT.ENTRADA_TRANSFERENCIA", "KALVO_MAT.ESTADO", "KALVO_MAT.FORNECEDOR",
        "KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA", "KALVO_MAT.INTEGRACAO_API",
        "KALVO_MAT.INTEGRACAO_RECURSO", "KALVO_MAT.MATERIAL", "KALVO_MAT.MODALIDADE_TRANSPORTE",
        "KALVO_MAT.NOTA_ENTRADA", "KALVO_MAT.NOTA_ENTRADA_PARAMETROS", "KALVO_NFE.NOTA_FISCAL",
        "KALVO_NFE.NOTA_FISCAL_CCE", "KALVO_NFE.PARAMETROS", "KALVO_PEC.ITEM_ESPECIE_NOTA",
        // The events recorded for an NF-e.
        "KALVO_NFE.NOTA_FISCAL_EVENTOS",
        "KALVO_PEC.PROPRIEDADE_RURAL", "KALVO_RH.FUNCIONARIO", "KALVO_VEN.BOLETIM_OCORRENCIA_DEV",
        "KALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM", "KALVO_VEN.DEVOLUCAO_CLIENTE", "KALVO_VEN.ENTIDADE",
        "KALVO_VEN.ENTIDADE_EMAIL", "KALVO_VEN.PEDIDO", "KALVO_VEN.PRODUTO", "KALVO_VEN.TRANSPORTADORA",
        "KALVO_MAT.NATUREZA_OPERACAO", "KALVO_FIS.SITUACAO_TRIBUTARIA_IPI",
        "KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "KALVO_FIS.TIPO_CREDITO_PIS_COFINS",
        "KALVO_FIS.TIPO_CREDITO_CFOP", "KALVO_FIS.BASE_CREDITO_PIS_COFINS", "KALVO_FIS.BASE_CREDITO_CFOP",
        "KALVO_FIS.PARAMETRO_IMP_ENT_ICMS",
        // The CT-e through the manager.
        "KALVO_FIS.CTE_DOCUMENTO", "KALVO_FIS.CTE_SERVICO_COMPONENTE", "KALVO_FIS.CTE_CARGA", "KALVO_FIS.V_CTE_TIPO_MEDIDA",
        "KALVO_FIS.CTE_COMPLEMENTO", "KALVO_FIS.CTE_COMPLEMENTO_COMPONENTE", "KALVO_FIS.CTE_VALE_PEDAGIO",
        "KALVO_FIS.CTE_VEICULO", "KALVO_FIS.CTE_MOTORISTA", "KALVO_FIS.VIAGEM_PEDIDO_DOCANTERIOR",
        "KALVO_FIS.CTE_DOCANTERIOR", "KALVO_FIS.CTE_TITULO_RECEBER",
        // The MDF-e through the manager.
        "KALVO_FIS.MDFE_LOCAL_CARREGAMENTO", "KALVO_FIS.MDFE_UF_PERCURSO", "KALVO_FIS.MDFE_LACRE", "KALVO_FIS.MDFE_CIOT",
        "KALVO_FIS.MDFE_MOTORISTA", "KALVO_FIS.MDFE_VALE_PEDAGIO", "KALVO_FIS.MDFE_CONTRATANTE", "KALVO_FIS.MDFE_SEGURO",
        "KALVO_FIS.MDFE_SEGURO_AVERBACAO", "KALVO_FIS.MDFE_PAGAMENTO_FRETE", "KALVO_FIS.MDFE_COMPONENTES_PAG_FRETE",
        "KALVO_FIS.MDFE_PAGAMENTO_PRAZO", "KALVO_FIS.V_TIPO_COMPONENTE_FRETE",
        // Voided number ranges.
        "KALVO_MAT.INUTILIZACAO_NFE", "KALVO_FIS.CTE_INUTILIZACAO",
        // The entries and items of a return note to a supplier.
        "KALVO_MAT.ENTRADA_NOTA_DEVOLUCAO", "KALVO_PEC.ITEM_NOTA_DEVOLUCAO",
        // Accounts payable.
        "KALVO_FIN.BANCO", "KALVO_FIN.AGENCIA", "KALVO_FIN.CONTA_CORRENTE", "KALVO_FIN.MOVIMENTO_BANCARIO",
        "KALVO_FIN.TIPO_BAIXA", "KALVO_FIN.ESPECIE_TITULO", "KALVO_FIN.ESPECIE_TITULO_USUARIO", "KALVO_FIN.TIPO_CONTRATO",
        "KALVO_FIN.CONTRATO", "KALVO_FIN.TITULO_PAGAR", "KALVO_FIN.CONTRATO_CAMBIO", "KALVO_FIN.TITULO_PAGAR_APROVACAO",
        "KALVO_FIN.PAGAMENTO_TITULO", "KALVO_FIN.TITULO_PAGAR_MODALIDADE", "KALVO_FIN.PAGAMENTO_ELETRONICO", "KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO",
        "KALVO_FIN.HISTORICO_CANCELAMENTO_PAGFOR", "KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO", "KALVO_FIN.OCORRENCIA_PAGAR", "KALVO_FIN.HISTORICO_OCORRENCIA",
        "KALVO_FIN.CONTA_CORRENTE_ENTIDADE", "KALVO_FIN.PARAMETROS", "KALVO_FIN.PARAMETRO_LOCAL_COBRANCA", "KALVO_FIS.PARAMETRO_CONTABIL",
        "KALVO_MAT.PARAMETRO_MATERIAIS", "KALVO_MAT.VENCIMENTOS_NOTA", "KALVO_VEN.ORDEM_VENDA", "KALVO_VEN.INVOICE",
        "KALVO_MAT.NOTA_ENTRADA_INVOICE", "KALVO_ACAD.PESSOA", "KALVO_ACAD.CURSO", "KALVO_ACAD.SERIE",
        "KALVO_ACAD.MATRICULA",
        // What the payable-title detail reads besides.
        "KALVO_FIN.CUSTO_TITULO_PAGAR", "KALVO_FIN.ITEM_CONVERSAO_PAGAR", "KALVO_FIN.PARAMETROS_EMPENHO",
        "KALVO_FIN.RECEBIMENTO_FATURA", "KALVO_FIN.TITULO_PAGAR_ANEXOS", "KALVO_FIN.TRANSACAO_LIQUIDACAO",
        "KALVO_FIN.TRANSACAO_RECEBER_PAGAR", "KALVO_FIN.TRANSACAO_TIPO_BAIXA", "KALVO_FIN.TRANSACAO_TITULO_PAGAR",
        "KALVO_PEC.ACERTO", "KALVO_PEC.ACERTO_FORMA_PAGAMENTO", "KALVO_PEC.ACERTO_NOTA_FISCAL",
        // What a payable is worth and what was paid on it.
        "KALVO_FIN.PAGAMENTO_FATURA", "KALVO_GER.PAGAMENTO_FATURA_WF", "KALVO_MAT.NOTA_DEVOLUCAO",
        "KALVO_MAT.NOTA_DEVOLUCAO_ABATIMENTO", "KALVO_FIN.ESTORNO_PAGAMENTO", "KALVO_FIN.ESTORNO_PAGAMENTO_TITULO",
        "KALVO_FIN.CONVERSAO_TITULO_PAGAR", "KALVO_FIN.TITULO_RECEBER", "KALVO_FIN.ADIANTAMENTO_FORNECEDOR",
        "KALVO_FIN.ADIANTAMENTO_RESARCIMENTO", "KALVO_VEN.ADIANTAMENTO_VIAGEM",
        // The payable prints.
        "KALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA",
        // Payment instructions of payables.
        "KALVO_RH.PARAMETRO_PAGAMENTO_INSS",
        // Occurrences and attachments of payables.
        "KALVO_FIN.OCORRENCIA_LOGISTICA", "KALVO_MAT.NOTA_ENTRADA_ANEXOS",
        // The bank register and the workstation's bar-code reader.
        "KALVO_FIN.PRODUTO_FINANCEIRO", "KALVO_FIN.BANCO_PRODUTO_FINANCEIRO",
        "KALVO_FIN.ESPECIE_MOVIMENTO", "KALVO_FIN.HISTORICO_BANCARIO", "KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO",
        "KALVO_PCP.PARAMETRO_BALANCA",

        // Taxes of incoming invoices.
        "KALVO_FIS.PAIS", "KALVO_FIS.PAIS_TIPO_IMPOSTO", "KALVO_FIS.TIPO_IMPOSTO",
        "KALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA", "KALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO",
        "KALVO_FIS.TIPO_RETENCAO_IRRF", "KALVO_MAT.FRETE_NOTA_ENTRADA", 
        "KALVO_MAT.TRIBUTACAO_ENTRADA",
        // The invoice detail: its look-ups, items and payable titles.
        "KALVO_FIS.MODALIDADE_FRETE_NFE", "KALVO_MAT.ALMOXARIFADO",
        "KALVO_MAT.ITEM_ENTRADA", "KALVO_NFE.ITEM_NOTA", "KALVO_PEC.ESPECIE_GADO", "KALVO_PEC.ITEM_DESCRICAO_NOTA",
        "KALVO_PEC.ORDEM_COMPRA_GADO", "KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM", "KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA",
        "KALVO_VEN.PARAMETROS",
        // The batches of invoice items.
        "KALVO_MAT.LOTE_VALIDADE", "KALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA",
        // The financial distribution of incoming invoices.
        "KALVO_MAT.NOTA_ENTRADA_CUSTO", "KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA", "KALVO_GER.GRUPO_EMPENHO",
        "KALVO_GER.EMPENHO_CONTA", "KALVO_GER.OBJETO_CUSTO_FUNCIONARIO", "KALVO_GER.TABELA_RATEIO",
        "KALVO_GER.TABELA_RATEIO_ITEM",
        // The return, free-description and species item editors.
        "KALVO_MAT.OBSERVACAO_IMPOSTO",
        // The material item editor's units and suppliers' codes.
        "KALVO_MAT.UNIDADE_MEDIDA", "KALVO_MAT.CONVERSAO_UNIDADE", "KALVO_MAT.UNIDADE_EQUIVALENTE",
        "KALVO_MAT.MATERIAL_FORNECEDOR",
        // The item tax engine's benefits and relief adjustment codes.
        "KALVO_FIS.EMPRESA_BENEFICIO_ICMS", "KALVO_MAT.CATEGORIA_AJUSTES_EFD",
        // The material item's assets, fleet parameters, families and remittance notes.
        "KALVO_FIS.BEM", "KALVO_FRO.EQUIPAMENTO", "KALVO_MAN.OBJETO_INDUSTRIA", "KALVO_FRO.PARAMETRO_EMPRESA",
        "KALVO_MAT.FAMILIA", "KALVO_VEN.CATEGORIA_PEDIDO", "KALVO_MAT.NOTA_SAIDA", "KALVO_VEN.ITEM_SAIDA_PRODUTO",
        // The material item's tax tabs: fuel groups and the PIS/COFINS rates of a classification.
        "KALVO_VEN.ITEM_GRUPO_ICMS", "KALVO_FIS.CLASSIFICACAO_FISCAL_PC", "KALVO_FIS.CLASSIFICACAO_FISCAL_PC_FISICA",
        "KALVO_FIS.NATUREZA_RECEITA_PIS_COFINS", "KALVO_FIS.OBSERVACAO_PIS_COFINS",
        // The banks' bar-code types and their layout fields.
        "KALVO_FIN.TIPO_CODBAR", "KALVO_FIN.CONFIG_BOLETO",
        // Bank slips of receivable titles: collection types, portfolios, charge instructions,
        // collection parameters, the titles' origins and their stored slips.
        "KALVO_FIN.ESPECIE_COBRANCA", "KALVO_FIN.CARTEIRA", "KALVO_FIN.INSTRUCAO_CLIENTE", "KALVO_FIN.INSTRUCAO_COBRANCA",
        "KALVO_FIN.INSTRUCAO_TITULO", "KALVO_FIN.INSTRUCAO_BANCO", "KALVO_FIN.PARAMETROS_COBRANCA",
        "KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER", "KALVO_FIN.TITULO_RECEBER_BOLETO",
        // Representatives and their commission types (the financial documents after invoicing).
        "KALVO_FIN.REPRESENTANTE", "KALVO_FIN.TIPO_COMISSAO",
        // The customers' expedition file layouts and their fields.
        "KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC", "KALVO_VEN.LAYOUT_EXP_REC_CAMPOS",
        // The point of sale's coupons as the CF-e SAT client reads them, and CT-e insurance.
        "KALVO_PDV.EMPRESA", "KALVO_PDV.PARAMETROS", "KALVO_PDV.PARAMETRO_EMPRESA", "KALVO_PDV.PDV", "KALVO_PDV.CIDADE",
        "KALVO_PDV.CEP", "KALVO_PDV.CLIENTE", "KALVO_PDV.PROPRIEDADE_RURAL", "KALVO_PDV.CUPOM", "KALVO_PDV.CUPOM_ITEM",
        "KALVO_PDV.FORMA_PAGAMENTO", "KALVO_PDV.CUPOM_RECEBIMENTO", "KALVO_PDV.CUPOM_RECEBIMENTO_CARTAO",
        "KALVO_FIS.CTE", "KALVO_FIS.SEGURADORA", "KALVO_FIS.CTE_SEGURO",
        // The retail coupons issued through the e-document manager server.
        "KALVO_PDV.PARAMETROS_VENDA", "KALVO_PDV.ENTIDADE", "KALVO_PDV.CATEGORIA_PEDIDO", "KALVO_PDV.MODELO_DOCUMENTO_EFD",
        "KALVO_PDV.NATUREZA_OPERACAO", "KALVO_PDV.CLASSIFICACAO_FISCAL", "KALVO_PDV.PRODUTO", "KALVO_PDV.CARTAO_OPERADORA",
        "KALVO_PDV.TEF_OPERACAO",
        // The emission-mode log of the points of sale and their cash closings.
        "KALVO_PDV.PDV_LOG_TIPO_EMISSAO", "KALVO_PDV.FECHAMENTO",
        // The NF-e text: user preferences, shipments, product codes, referenced documents, containers
        // and exports, import declarations, fuel origins, card sales, authorized readers, books.
        "KALVO.USUARIO_PREFERENCIAS", "KALVO_VEN.ROMANEIO", "KALVO_VEN.PRODUTO_EAN", "KALVO_NFE.NOTA_FISCAL_DEVOLUCAO",
        "KALVO_MAT.NOTA_ENTRADA_DOCUMENTOS", "KALVO_MAT.NOTA_SAIDA_DOCUMENTOS", "KALVO_VEN.CONTAINER",
        "KALVO_VEN.CONTAINER_EXPORT_INDIRETA", "KALVO_MAT.ITEM_NOTA_EXPORTACAO", "KALVO_VEN.ITEM_PEDIDO_EXPORTACAO",
        "KALVO_VEN.CONTAINER_PRODUTO", "KALVO_NFE.ITEM_NOTA_DI", "KALVO_NFE.ITEM_NOTA_DI_ADICAO",
        "KALVO_VEN.PRODUTO_ORIGEM_COMBUSTIVEL", "KALVO_FIN.CREDENCIADORA_CARTAO", "KALVO_VEN.HISTORICO_TRANSACAO_CARTAO",
        "KALVO_NFE.NOTA_FISCAL_AUTORIZA_XML", "KALVO_FIS.PARAMETRO_LIVROS",
        // The e-document manager's tabs: shipments, CT-e and trips, MDF-e, the cattle purchase
        // settlements and their guides, the slaughter tally, the invoicing calendar, and the
        // user's printing preferences.
        "KALVO_VEN.CONTROLE_PEDIDO_ENTREGAS", "KALVO_FIS.CATEGORIA_CTE", "KALVO_FIS.CTE_VIAGEM", "KALVO_FIS.CTE_VIAGEM_PEDIDO", "KALVO_FIS.MDFE",
        "KALVO_FIS.MDFE_DOCUMENTO", "KALVO_PEC.ACERTO_NOTA_CANCELADA", "KALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO",
        "KALVO_PEC.ORDEM_COMPRA_GUIA_REC_ICMS", "KALVO_PEC.LOTE_ABATE", "KALVO_PEC.ACERTO_LOTE",
        "KALVO_PCP.SIGSIF_APURACAO_ABATE", "KALVO_PCP.SIGSIF_APURACAO_ABATE_LOTE",
        "KALVO_FIS.CONTROLE_DATA_FATURAMENTO",
        // The recipient's XML of incoming NF-e delivered by the tax authority.
        "KALVO_FIS.MDE_XMLNFE",
        // The physical receptions of returned goods and the product groups.
        "KALVO_VEN.RECEPCAO_PRODUTO", "KALVO_VEN.ITEM_RECEPCAO_PRODUTO", "KALVO_VEN.GRUPO_PRODUTO",
        // The homologation key history of the slip settings and its divergences.
        "KALVO_FIN.HISTORICO_HOMOLOGACAO", "KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO",
        // The service items of an NFS-e and the paper invoice layouts.
        "KALVO_MAT.ITEM_NOTA_SERVICO", "KALVO_FIS.LAYOUT_NOTA_FISCAL",
        // Trip monitoring: the integration log and the customers' delivery places.
        "KALVO_MAT.INTEGRACAO_LOG", "KALVO_FIN.LOCAL_ENTREGA",
        // The route-planning provider: the client types and the orders handed to it.
        "KALVO_FIN.TIPO_CLIENTE", "KALVO_VEN.PEDIDO_INTEGRACAO",
        // The fleet sent to the trip provider (fleet types, owners, models) and what the
        // route-planning provider returns for a manifest, its orders and its inconsistencies.
        "KALVO_FRO.TIPO_FROTA", "KALVO_FRO.PROPRIETARIO", "KALVO_FRO.MODELO",
        "KALVO_VEN.RETORNO_ROTEIRIZADOR", "KALVO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO",
        "KALVO_VEN.RETORNO_ROTEIRIZADOR_INCONSIS",
        // The SOAP trip of a manifest: carrier operation types, sales regions, the weighing of
        // the load and the packaging of the products.
        "KALVO_VEN.TIPO_OPERACAO_TRANSP", "KALVO_FIN.REGIAO_VENDA", "KALVO_PEC.PESAGEM", "KALVO_VEN.EMBALAGEM",
        // Papers after invoicing: returned receipt stubs and the pallets of an order.
        "KALVO_MAT.NOTA_SAIDA_CANHOTO", "KALVO_VEN.CONTROLE_PALLET",
        // Freight letters with their print log and second-copy users; the insurance of trip
        // orders and of MDF-e with its endorsement numbers.
        "KALVO_FIS.CTE_CARTA_FRETE", "KALVO_FIS.CTE_CARTA_FRETE_EMISSAO", "KALVO_FIS.PARAMETROS_USUARIO_2VIA",
        // Document models with their queries and parameters, the folders and groups that reach
        // them, the carriers' declarations and the trips' fuelling orders.
        "KALVO.MODELO_DOCUMENTO", "KALVO.MODELO_DOCUMENTO_QUERY", "KALVO.MODELO_DOCUMENTO_PARAMETRO",
        "KALVO.GRUPO_DOCUMENTO", "KALVO.GRUPO_DOCUMENTO_PASTA", "KALVO.GRUPO_DOCUMENTO_USUARIO",
        "KALVO_VEN.DOCUMENTOS_TRANSPORTADORA", "KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO",
        "KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO",
        // The acquirer's sales notes of buyer remittances on a shipping list.
        "KALVO_VEN.NOTA_VENDA_ADQUIRENTE",
        // The sales orders' payment conditions and the IVA retention vouchers with their
        // parameters.
        "KALVO_VEN.CONDICAO_PAGAMENTO", "KALVO_VEN.ITEM_CONDICAO_PAGAMENTO", "KALVO_FIS.PARAMETRO_RETENCAO_IVA",
        "KALVO_FIS.COMPROVANTE_RETENCAO_IVA"};
    // The engine's own storage: DUAL, sequences, roles.
    static const std::set<std::string> engineOwn = {"DUAL", "ORA_SEQUENCES", "ORA_ROLES"};
    // What the stand-ins of the database's own packages and views keep their rows in; the library
    // reads them only through those routines and views.
    static const std::set<std::string> standIns = {
        "KALVO.USUARIO_EMPRESA",              // KALVO.PERMISSAO_EMPRESA
        "KALVO.USUARIO_PERMISSAO_TELA",       // KALVO.PKG_KALVO.GET_NO_INSERT / _UPDATE / _DELETE
        "KALVO_FIN.USUARIO_LIBERA_VENCIMENTO",   // KALVO_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR
        "KALVO_FIN.OCORRENCIA_PAGAR_USUARIO",    // KALVO_FIN.PKG_OCORRENCIA_PAGAR.PERMISSAO_USUARIO
        "KALVO_FIS.CONTABILIZACAO_PENDENCIA",    // KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL
        "KALVO_FIS.TIPO_LIGACAO",             // KALVO_FIS.V_TIPO_LIGACAO
        "KALVO_FIS.GRUPO_TENSAO",             // KALVO_FIS.V_GRUPO_TENSAO
        "KALVO_MAT.ORDEM_COMPRA_ENTREGUE",   // KALVO_MAT.V_ORDEM_COMPRA_ENTREGUE
        "KALVO_FIN.COTACAO_INDICE",          // KALVO_FIN.VALOR_INDICE
        "KALVO_PDV.VIGENCIA_NOTA_TECNICA",   // KALVO_PDV.DATAVIGENCIANOTATECNICA
        "KALVO_PEC.NOTA_FISCAL_PRODUTOR",    // KALVO_NFE.VW_NOTA_FISCAL_PRODUTOR2
        "KALVO_FIN.HISTORICO_PLUGBOLETO"};   // KALVO_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG
    auto conn = kalvotest::companyDatabase(true);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn->handle(),
                                 "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
                                 -1, &st, nullptr), SQLITE_OK);
    std::set<std::string> seen;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (auto sep = name.find("__"); sep != std::string::npos) name.replace(sep, 2, ".");
        seen.insert(name);
        EXPECT_TRUE(erp.count(name) || engineOwn.count(name) || standIns.count(name))
            << name << " is no table of the ERP";
    }
    sqlite3_finalize(st);
    for (const auto* list : {&erp, &engineOwn, &standIns})
        for (const auto& name : *list) EXPECT_TRUE(seen.count(name)) << name << " is listed but not created";
}

TEST(Schema, EmptyDatabaseHoldsNoRows)
{
    // The empty company file the build makes with the tool.
    auto conn = kalvotest::companyDatabase(false);
    for (const char* t : {"KALVO.KALVO_SESSION", "KALVO.CONFIG_KALVO", "KALVO.CLAUSULA_IN", "KALVO.LOG_KALVO",
                          "KALVO.PARAMETERS", "KALVO.USUARIO_EMPRESA", "KALVO_FIS.EMPRESA"})
        EXPECT_EQ(conn->scalar(std::string("SELECT COUNT(*) FROM ") + t).asInteger(), 0) << t;
    // With no configuration row the setting reads as null.
    EXPECT_TRUE(conn->scalar("SELECT ativa_log_auditoria FROM KALVO.CONFIG_KALVO").isNull());
}

TEST(Schema, CreatedInsideTheCallersTransactionIsUndoneByItsRollback)
{
    erpdb::registerRoutines();
    auto conn = engine::Connection::open(":memory:");
    conn->begin();
    erpdb::createSchema(*conn);
    EXPECT_TRUE(conn->inTransaction());
    conn->rollback();
    EXPECT_THROW(conn->scalar("SELECT COUNT(*) FROM KALVO.CONFIG_KALVO"), engine::Error);
}

TEST(Schema, SecondCreationFailsAndKeepsTheFirst)
{
    auto conn = kalvotest::companyDatabase(true);
    EXPECT_THROW(erpdb::createSchema(*conn), engine::Error);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger(), kDemoCompanies);
}

// ---- demo rows ----

class Demo : public ::testing::Test {
protected:
    void SetUp() override { conn = kalvotest::companyDatabase(true); }
    std::shared_ptr<engine::Connection> conn;
};

TEST_F(Demo, OneConfigurationRowWithTheAuditLogOn)
{
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO.CONFIG_KALVO").asInteger(), 1);
    EXPECT_EQ(conn->scalar("SELECT ativa_log_auditoria FROM KALVO.CONFIG_KALVO").asInteger(), 0);
}

TEST_F(Demo, InstallationName)
{
    EXPECT_EQ(conn->scalar("select UPPER(min(name)) NAME from KALVO.parameters").asText(), "RIOCLARETE");
}

TEST_F(Demo, CompanyNamesByCode)
{
    const char* sql = "select RAZAO_SOCIAL NOME from KALVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa";
    EXPECT_EQ(conn->scalar(sql, {1.0}).asText(), "Frigorífico Rio Clarete Ltda");
    EXPECT_EQ(conn->scalar(sql, {2.0}).asText(), "Frigorífico Rio Clarete Ltda - Filial Rondonópolis");
    EXPECT_EQ(conn->scalar(sql, {3.0}).asText(), "Frigorífico Rio Clarete Ltda - Filial Dourados");
    EXPECT_EQ(conn->scalar(sql, {4.0}).asText(), "Frigorífico Rio Clarete Ltda - Filial Três Lagoas");
    EXPECT_EQ(conn->scalar(sql, {5.0}).asText(), "Frigorífico Rio Clarete Ltda - Centro de Distribuição");
    EXPECT_EQ(conn->scalar(sql, {6.0}).asText(), "Frigorífico Rio Clarete Ltda - Depósito Ponta Porã");
    EXPECT_TRUE(conn->scalar(sql, {7.0}).isNull());
}

// The check digits of a formatted CNPJ ("47.318.625/0001-60").
bool validCnpj(const std::string& formatted)
{
    std::vector<int> d;
    for (char c : formatted)
        if (c >= '0' && c <= '9') d.push_back(c - '0');
    if (d.size() != 14) return false;
    auto digit = [&](size_t n) {
        int sum = 0, w = int(n) - 7;
        for (size_t i = 0; i < n; ++i) {
            sum += d[i] * (w < 2 ? w + 8 : w);
            --w;
        }
        int r = sum % 11;
        return r < 2 ? 0 : 11 - r;
    };
    return digit(12) == d[12] && digit(13) == d[13];
}

TEST_F(Demo, CompaniesHaveValidTaxIdsOfOneGroup)
{
    ASSERT_TRUE(validCnpj("11.222.333/0001-81"));   // a known valid number
    ASSERT_FALSE(validCnpj("11.222.333/0001-82"));
    auto st = conn->prepare("SELECT CGC, UF FROM KALVO_FIS.EMPRESA ORDER BY CODIGO_EMPRESA");
    std::vector<std::string> roots;
    while (st->next()) {
        std::string cgc = st->column(0).asText();
        EXPECT_TRUE(validCnpj(cgc)) << cgc;
        EXPECT_EQ(st->column(1).asText().size(), 2u);
        roots.push_back(cgc.substr(0, 10));
    }
    ASSERT_EQ(roots.size(), size_t(kDemoCompanies));
    for (const auto& root : roots) EXPECT_EQ(root, roots[0]);   // head office and branches share the root
}

TEST_F(Demo, LogoOfTheCurrentCompanyIsABitmap)
{
    for (int company = 1; company <= kDemoCompanies; ++company) {
        conn->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;", {company});
        Value v = conn->scalar("SELECT LOGOTIPO FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = KALVO.PKG_KALVO.GET_EMPRESA");
        ASSERT_TRUE(v.isBlob()) << company;
        const auto& b = v.asBlob().bytes;
        ASSERT_GT(b.size(), 54u);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        std::uint32_t size = b[2] | b[3] << 8 | b[4] << 16 | std::uint32_t(b[5]) << 24;
        EXPECT_EQ(size, b.size());
    }
}

TEST_F(Demo, AuditDatesAreDays)
{
    // 15/12/2026 is day 46371 counted from 30/12/1899.
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE DATA = TO_DATE('15/12/2026','DD/MM/YYYY')")
                  .asInteger(), 1);
    EXPECT_DOUBLE_EQ(conn->scalar("SELECT MAX(DATA) FROM KALVO.LOG_KALVO").asReal(), 46371.0);
}

TEST(DemoFile, RowsSurviveReopening)
{
    erpdb_test::ScratchDir dir;
    std::string file = dir.file("demo.db");
    erpdb::createDatabase(file, true).reset();
    auto conn = engine::Connection::open(file);
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger(), kDemoCompanies);
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM ORA_ROLES WHERE NAME = 'KALVO_USER'").asInteger(), 1);
}

// Everything a database holds, table by table (rows sorted), read below the engine.
std::vector<std::string> contents(sqlite3* db)
{
    std::vector<std::string> out;
    auto rows = [&](const std::string& sql) {
        std::vector<std::string> r;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                row += t ? std::string(reinterpret_cast<const char*>(t), size_t(sqlite3_column_bytes(st, c))) : "<null>";
                row += '|';
            }
            r.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return r;
    };
    for (const auto& s : rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) out.push_back(s);
    for (const auto& t : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string name = t.substr(0, t.size() - 1);
        auto r = rows("SELECT * FROM \"" + name + "\"");
        std::sort(r.begin(), r.end());
        out.push_back(name + ": " + std::to_string(r.size()) + " rows");
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

class CompanyFile : public ::testing::TestWithParam<bool> {};

// The tests copy the files the build makes instead of running the scripts: the copies must hold
// exactly what the scripts make today (the demo rows' dates included).
TEST_P(CompanyFile, CopyHoldsWhatCreationMakes)
{
    const bool demo = GetParam();
    auto made = kalvotest::createAsTheBuildDoes(":memory:", demo);
    auto copy = kalvotest::companyDatabase(demo);
    const auto a = contents(made->handle()), b = contents(copy->handle());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
    EXPECT_EQ(copy->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger(), demo ? kDemoCompanies : 0);
}

INSTANTIATE_TEST_SUITE_P(EmptyAndDemo, CompanyFile, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "Demo" : "Empty"); });

TEST(CompanyFile, DemoFileMadeOnAnEarlierDayIsMadeAgain)
{
    const std::string file = kalvotest::companyDatabaseFile(true);
    namespace fs = std::filesystem;
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    EXPECT_EQ(kalvotest::companyDatabaseFile(true), file);
    EXPECT_GT(fs::last_write_time(file), fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(CompanyFile, CopyToAFileLeavesTheSourceAlone)
{
    erpdb_test::ScratchDir dir;
    const std::string file = dir.file("empresa.db");
    {
        auto conn = kalvotest::companyDatabase(true, file);
        conn->execute("DELETE KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2");
    }
    EXPECT_EQ(engine::Connection::open(file)->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger(),
              kDemoCompanies - 1);
    EXPECT_EQ(kalvotest::companyDatabase(true)->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger(),
              kDemoCompanies);
}

} // namespace
