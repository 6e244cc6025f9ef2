// The invoice detail: built once by the list, shown modally per invoice over the list's invoice
// row. The show steps decide which tabs, panels and party fields each invoice gets; the exit
// rules of the header keep names and dependent fields in step with the codes typed.
#include "invoices/U_NotasEntradaDetalhe.h"

#include <array>
#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include "frame/C_DetailGrid.h"
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "invoices/U_NotasEntradaDetalhe_Financeiro.h"
#include "invoices/U_NotasEntradaDetalhe_Impostos.h"
#include "invoices/U_NotasEntradaFrete.h"
#include "invoices/U_NotasEntrada.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_NotasEntradaDetalhe {

using plat::Variant;
using plat::db::Query;
using namespace plat::ui;

// The current detail as other code reaches it. The destructor resets it when it still points at
// the object being destroyed, and the free-description editor's commit callback tests it before
// use, because that callback can run when no detail exists.
TF_NotasEntradaDetalhe* F_NotasEntradaDetalhe = nullptr;

namespace {

using C_EntryGrid::NovaFonte;
using C_EntryGrid::NovaQuery;

// The data source of the list by its global name.
plat::db::DataSource* fonteDaLista()
{
    // The list must exist before the detail, because the invoice row belongs to the list and the
    // header edits bind to this source. Failing here stops construction at once instead of leaving
    // a screen of edits with a null source.
    if (auto* s = plat::db::findDataSource(QStringLiteral("F_NotasEntrada.DS_Nota_Entrada"))) return s;
    throw std::runtime_error("A tela F_NotasEntrada precisa existir antes de F_NotasEntradaDetalhe.");
}

// The text ends inside the WHERE clause, so callers may append a further "AND ..." or an "ORDER
// BY". A category with UTILIZA_PERMISSAO_USUARIO 0 is open to everyone; with 1 it needs a row for
// the connected database user. A null flag matches neither branch, so such a category is not
// offered.
QStringList sqlPermitidas(const QString& campos)
{
    return {QStringLiteral("SELECT /*PRG# 6774*/ ") + campos,
            QStringLiteral("  FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA C"),
            QStringLiteral(" WHERE C.ATIVA = 1"),
            QStringLiteral("   AND (C.UTILIZA_PERMISSAO_USUARIO = 0 OR (C.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS ("),
            QStringLiteral("        SELECT 1 FROM KALVO_MAT.CATEGORIA_ENTRADA_USUARIO U"),
            QStringLiteral("         WHERE U.SEQUENCIAL_CATEGORIA_ENTRADA = C.SEQUENCIAL_CATEGORIA_ENTRADA AND U.USUARIO = USER)))")};
}

// One row of a statement with bound parameters; nullptr when there is none.
std::unique_ptr<Query> linhaUnica(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> binds)
{
    // The query comes back open and standing on its first row, owned by the caller. Further rows
    // are ignored, so a statement that may match several must order them, as the lookups by tax
    // number do by code.
    auto q = std::make_unique<Query>();
    q->sql.assign(sql);
    for (const auto& [nome, v] : binds) q->params.byName(QString::fromLatin1(nome)).setValue(v);
    q->open();
    // An empty result becomes a null pointer and the query closes with it. Callers have to test
    // the pointer before reading a field; several of them use that test itself as the answer to
    // whether a record exists.
    if (q->isEmpty()) return nullptr;
    return q;
}

// Null and 0 become the same number here. Where the difference matters, as when deciding whether a
// column has to be written, the code asks isNull on the field instead.
double numeroDe(const plat::db::Field& f) { return f.isNull() ? 0.0 : f.asFloat(); }

void pinta(QWidget* w, bool habilitado) { U_KALVO::HabilitaComCor(w, habilitado); }

// F3 in a search edit belongs to the edit (it opens the edit's search), not to a shortcut of
// another screen's menu.
class ReservaF3 : public QObject {
public:
    using QObject::QObject;

protected:
    // Qt sends ShortcutOverride before it matches a key against the shortcuts. Accepting it makes
    // the key arrive as an ordinary key press at the focused edit, where the handler set by
    // ligaPesquisa starts the search. Other keys, and the F3 key press itself, pass through to the
    // base filter.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
            e->accept();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
};

// Read-only leaves the text selectable and the edit able to take the focus, unlike disabling it.
// The same call with false reopens the edit, which verifica_conta_contabil uses to lock and unlock
// the cost object.
void somenteLeitura(DbEdit* e, bool leitura)
{
    e->setReadOnly(leitura);
    setColor(e, leitura ? colors::btnFace() : colors::window());
}

} // namespace

// Only defines things: queries, data sources, controls and handlers. The rows are read in
// FormShow, once per invoice, and the tax and finance tabs are built in FormCreate, so neither may
// be relied on while this constructor runs.
TF_NotasEntradaDetalhe::TF_NotasEntradaDetalhe(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Detalhes Nota Entrada"));
    resize(1060, 720);
    // Resolved before any control is made, because the factories in montaCabecalho and montaDados
    // hand this pointer to the edits they create.
    DS_Nota_Entrada = fonteDaLista();

    // The company's NF-e layout version, with 3.10 standing in for a null one. MostraFolders
    // passes it on to Q_ModalidadeFrete and uses the same 3.10 when the company has no parameter
    // row at all, so both defaults must be kept equal.
    Q_Parametros = NovaQuery(this, "Q_Parametros", {
        QStringLiteral("SELECT /*PRG #1754*/ P.CODIGO_EMPRESA, NVL(P.VERSAO_XML_NFE, '3.10') VERSAO_XML_NFE"),
        QStringLiteral("  FROM KALVO_VEN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // The first digit of the version decides which freight modes are offered. With "3.10" the
    // digit is 3, which is not above 3, so just the six listed codes pass; with a version starting
    // with 4 the second condition is true and the whole table is listed.
    Q_ModalidadeFrete = NovaQuery(this, "Q_ModalidadeFrete", {
        QStringLiteral("SELECT /*PRG# 6774*/ M.CODIGO_MODALIDADE_FRETE,"),
        QStringLiteral("       M.CODIGO_MODALIDADE_FRETE || ' - ' || SUBSTR(M.DESCRICAO, 1, 120) DESCRICAO,"),
        QStringLiteral("       DECODE(M.CODIGO_MODALIDADE_FRETE, 0, 'C', 1, 'F', TO_CHAR(M.CODIGO_MODALIDADE_FRETE)) CODIGO"),
        QStringLiteral("  FROM KALVO_FIS.MODALIDADE_FRETE_NFE M"),
        QStringLiteral(" WHERE (M.CODIGO_MODALIDADE_FRETE IN (0, 1, 2, 3, 4, 9) OR TO_NUMBER(SUBSTR(:VERSAO_XML_NFE, 1, 1)) > 3)"),
        QStringLiteral(" ORDER BY M.CODIGO_MODALIDADE_FRETE")});
    // Joins two ways a payable title can belong to the invoice: through its due-date rows, or
    // directly by the invoice key when no due-date row of any invoice names that title. UNION
    // drops duplicates. An empty result is one of the conditions under which aposVencimentos lets
    // the entry date be changed.
    Q_Vencimentos_Nota = NovaQuery(this, "Q_Vencimentos_Nota", {
        QStringLiteral("SELECT /*PRG# 6774*/ V.SEQUENCIAL_TITULO_PAGAR FROM KALVO_MAT.VENCIMENTOS_NOTA V"),
        QStringLiteral(" WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT T.SEQUENCIAL_TITULO_PAGAR FROM KALVO_FIN.TITULO_PAGAR T"),
        QStringLiteral(" WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA V2 WHERE V2.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)")});
    Q_Titulo_Pagar = NovaQuery(this, "Q_Titulo_Pagar", {
        QStringLiteral("SELECT /*PRG# 6774*/ T.* FROM KALVO_FIN.V_TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY T.DATA_VENCIMENTO")});
    // The first row is empty so that a state can be unselected again. The casts give the null
    // columns a type for the union, and NULLS FIRST keeps the empty row on top of the sorted list.
    const QStringList ufs{QStringLiteral("SELECT /*PRG# 6774*/ CAST(NULL AS VARCHAR2(2)) UF, CAST(NULL AS VARCHAR2(40)) NOME FROM DUAL"),
                          QStringLiteral("UNION ALL SELECT E.UF, E.NOME FROM KALVO_MAT.ESTADO E"),
                          QStringLiteral("ORDER BY 1 NULLS FIRST")};
    Q_UF = NovaQuery(this, "Q_UF", ufs);
    // Same text as Q_UF but a query of its own: Valida_UF_Destino opens and closes this one with
    // the category's freight flag, while the list of the other combo has to stay open.
    Q_UF_Destino = NovaQuery(this, "Q_UF_Destino", ufs);
    // Filled by verifica_conta_contabil, which binds CODIGO_EMPENHO and CODIGO_EMPRESA before
    // opening it. The search of cost objects then reads the result to narrow its own list.
    Q_ContaContabil = NovaQuery(this, "Q_ContaContabil", U_NotasEntradaDetalheCusto::SqlContaContabil());
    Q_TipoLigacao = NovaQuery(this, "Q_TipoLigacao", {QStringLiteral("SELECT /*PRG# 6774*/ CODIGO, DESCRICAO FROM KALVO_FIS.V_TIPO_LIGACAO ORDER BY CODIGO")});
    Q_GrupoTensao = NovaQuery(this, "Q_GrupoTensao", {QStringLiteral("SELECT /*PRG# 6774*/ CODIGO, DESCRICAO FROM KALVO_FIS.V_GRUPO_TENSAO ORDER BY CODIGO")});

    // Feeds both the material and the service grid. CUSTO_MEDIO_1 shows the unit value when the
    // average cost is not above 0. ALIQUOTAESTADOORIGEM derives the origin rate when it was not
    // stored: an internal rate of 18 with a differential of 6 gives 12. NCM_ITEM prefers the
    // item's own NCM, and validaItemEntrada copies it into NCM before posting.
    Q_Item_Entrada = NovaQuery(this, "Q_Item_Entrada", {
        QStringLiteral("SELECT /*PRG# 6774*/ I.*,"),
        QStringLiteral("       CASE WHEN I.CUSTO_MEDIO > 0 THEN I.CUSTO_MEDIO ELSE I.VALOR_UNITARIO END CUSTO_MEDIO_1,"),
        QStringLiteral("       SUBSTR(TRIM(TO_CHAR(I.CODIGO_MATERIAL, '000009')) || ' - ' || I.NOME_MATERIAL, 1, 200) MATERIAL,"),
        QStringLiteral("       SUBSTR(TRIM(TO_CHAR(I.CODIGO_ALMOXARIFADO, '0009')) || ' - ' || I.NOME_ALMOXARIFADO, 1, 50) ALMOXARIFADO,"),
        QStringLiteral("       NVL(I.NCM, N.NCM) NCM_ITEM,"),
        QStringLiteral("       CASE WHEN I.DIFERENCIAL_ALIQUOTA > 0 AND NVL(I.ALIQUOTA_ESTADO_ORIGEM, 0) = 0 AND I.ALIQUOTA_ICMS_INTERNO > 0"),
        QStringLiteral("            THEN I.ALIQUOTA_ICMS_INTERNO - I.DIFERENCIAL_ALIQUOTA END ALIQUOTAESTADOORIGEM,"),
        QStringLiteral("       NO.OPERACAO, NO.TIPO_NATUREZA, S.CODIGO_TIPO_TRIBUTACAO"),
        QStringLiteral("  FROM KALVO_MAT.V_ITEM_ENTRADA I"),
        QStringLiteral(" INNER JOIN KALVO_NFE.ITEM_NOTA N ON N.ID_ITEM_NOTA = I.ID_ITEM_NOTA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA S ON S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA"),
        QStringLiteral(" WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY I.SEQUENCIAL_ITEM_ENTRADA")});
    // The computed column "Valor Total" has a space in its name, and the grid column and the
    // format list must spell it the same way. Items in KG are priced by weight, others by
    // quantity: 120.5 KG at 10 gives 1205, whatever QUANTIDADE holds. QUANTIDADE_TOTAL repeats the
    // invoice's summed quantity on each row.
    Q_ItemNotaServico = NovaQuery(this, "Q_ItemNotaServico", {
        QStringLiteral("SELECT /*PRG# 6774*/ D.ID_ITEM_DESCRICAO_NOTA, D.SEQUENCIAL_NOTA_ENTRADA, D.ID_ITEM_NOTA, SUBSTR(D.DESCRICAO, 1, 250) DESCRICAO,"),
        QStringLiteral("       D.CODIGO_UNIDADE_MEDIDA, UM.DESCRICAO DESCRICAO_UNIDADE_MEDIDA, D.PESO, D.QUANTIDADE, D.VALOR_UNITARIO, D.VALOR_TOTAL_ITEM,"),
        QStringLiteral("       D.ALIQUOTA_ICMS, D.REDUCAO_ICMS, D.VALOR_ICMS_NFE, D.CODIGO_SITUACAO_TRIBUTARIA, D.ALIQUOTA_IPI, D.VALOR_IPI,"),
        QStringLiteral("       D.SITUACAO_TRIBUTARIA_IPI, D.SITUACAO_TRIBUTARIA_PIS, D.SITUACAO_TRIBUTARIA_COFINS, D.BASE_CALCULO_PIS, D.BASE_CALCULO_COFINS,"),
        QStringLiteral("       D.ALIQUOTA_PERCENTUAL_PIS, D.ALIQUOTA_PERCENTUAL_COFINS, D.VALOR_PIS_NFE, D.VALOR_COFINS_NFE, D.ID_CLASSIFICACAO_FISCAL,"),
        QStringLiteral("       D.CODIGO_TIPO_CREDITO_PISCOFINS, D.CODIGO_BASE_CREDITO_PISCOFINS, D.CRED_PRESUMIDO_PISCOFINS, D.ICMS_DIFERIDO,"),
        QStringLiteral("       D.CODIGO_NATUREZA_OPERACAO, NO.NOME NOME_NATUREZA_OPERACAO, SI.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA,"),
        QStringLiteral("       SP.DESCRICAO DESCRICAO_SITUACAO_IPI, SPC.DESCRICAO ST_PIS_COFINS, CF.CODIGO_NCM CODIGO_CLASSIFICACAO_FISCAL,"),
        QStringLiteral("       SUBSTR(CF.DESCRICAO, 1, 250) DESCRICAO_CLASSIFICACAO_FISCAL, BC.DESCRICAO DESC_BASE_CREDITO_PC, TC.DESCRICAO DESC_TIPO_CREDITO_PC,"),
        QStringLiteral("       (SELECT SUM(X.QUANTIDADE) FROM KALVO_PEC.ITEM_DESCRICAO_NOTA X WHERE X.SEQUENCIAL_NOTA_ENTRADA = D.SEQUENCIAL_NOTA_ENTRADA) QUANTIDADE_TOTAL,"),
        QStringLiteral("       CASE WHEN D.CODIGO_UNIDADE_MEDIDA = 'KG' THEN D.VALOR_UNITARIO * D.PESO ELSE D.VALOR_UNITARIO * D.QUANTIDADE END \"Valor Total\","),
        QStringLiteral("       NVL(D.NCM, N.NCM) NCM"),
        QStringLiteral("  FROM KALVO_PEC.ITEM_DESCRICAO_NOTA D"),
        QStringLiteral(" INNER JOIN KALVO_NFE.ITEM_NOTA N ON N.ID_ITEM_NOTA = D.ID_ITEM_NOTA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.UNIDADE_MEDIDA UM ON UM.CODIGO_UNIDADE_MEDIDA = D.CODIGO_UNIDADE_MEDIDA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = D.CODIGO_NATUREZA_OPERACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA SI ON SI.CODIGO_SITUACAO_TRIBUTARIA = D.CODIGO_SITUACAO_TRIBUTARIA"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_IPI SP ON SP.CODIGO_SITUACAO_IPI = D.SITUACAO_TRIBUTARIA_IPI"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SPC ON SPC.CODIGO_SITUACAO_PIS_COFINS = D.SITUACAO_TRIBUTARIA_PIS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.CLASSIFICACAO_FISCAL CF ON CF.ID_CLASSIFICACAO_FISCAL = D.ID_CLASSIFICACAO_FISCAL"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = D.CODIGO_BASE_CREDITO_PISCOFINS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = D.CODIGO_TIPO_CREDITO_PISCOFINS"),
        QStringLiteral(" WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY D.ID_ITEM_DESCRICAO_NOTA")});
    // The description comes from the species table and falls back to the text stored on the item
    // when no species is linked. A null ICMS_DIFERIDO reads as 0, which lies inside the range
    // validaDiferimento accepts.
    Q_ItemEspecieNota = NovaQuery(this, "Q_ItemEspecieNota", {
        QStringLiteral("SELECT /*PRG# 6774*/ I.ID_ITEM_ESPECIE_NOTA, I.SEQUENCIAL_NOTA_ENTRADA, I.ID_ITEM_NOTA, I.ID_ESPECIE_GADO, NVL(E.DESCRICAO, I.ESPECIE) DESCRICAO,"),
        QStringLiteral("       I.CODIGO_UNIDADE_MEDIDA, UM.DESCRICAO DESC_UNIDADE_MEDIDA, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_TOTAL,"),
        QStringLiteral("       I.QUANTIDADE * I.VALOR_UNITARIO \"TOTAL DOS PRODUTOS\", I.ALIQUOTA_ICMS, I.CODIGO_SITUACAO_TRIBUTARIA, I.CODIGO_NATUREZA_OPERACAO,"),
        QStringLiteral("       I.BASE_CALCULO_ICMS, I.REDUCAO_BASE_ICMS, I.VALOR_ICMS_NFE, I.BASE_CALCULO_ICMS_ST, I.ALIQUOTA_ICMS_ST, I.VALOR_ICMS_ST,"),
        QStringLiteral("       I.SITUACAO_TRIBUTARIA_IPI, I.BASE_CALCULO_IPI, I.ALIQUOTA_IPI_NFE, I.VALOR_IPI_NFE, I.CODIGO_BASE_CREDITO_PISCOFINS,"),
        QStringLiteral("       I.CODIGO_TIPO_CREDITO_PISCOFINS, I.SITUACAO_TRIBUTARIA_PIS, I.BASE_CALCULO_PIS, I.ALIQUOTA_PERCENTUAL_PIS,"),
        QStringLiteral("       I.ALIQUOTA_PERCENTUAL_COFINS, I.VALOR_PIS_NFE, I.VALOR_COFINS_NFE, I.CRED_PRESUMIDO_PISCOFINS, NVL(I.ICMS_DIFERIDO, 0) ICMS_DIFERIDO,"),
        QStringLiteral("       NO.NOME DESCRICAO_NATUREZA_OPERACAO, SI.DESCRICAO DESCRICAO_SITUACAO_TRIBUTARIA, SP.DESCRICAO DESCRICAO_SITUACAO_IPI,"),
        QStringLiteral("       SPC.DESCRICAO DESCRICAO_SITUACAO_PIS_COFINS, BC.DESCRICAO DESCRICAO_BASE_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO,"),
        QStringLiteral("       NVL(I.NCM, N.NCM) NCM"),
        QStringLiteral("  FROM KALVO_PEC.ITEM_ESPECIE_NOTA I"),
        QStringLiteral("  LEFT JOIN KALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO"),
        QStringLiteral(" INNER JOIN KALVO_NFE.ITEM_NOTA N ON N.ID_ITEM_NOTA = I.ID_ITEM_NOTA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.UNIDADE_MEDIDA UM ON UM.CODIGO_UNIDADE_MEDIDA = I.CODIGO_UNIDADE_MEDIDA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = I.CODIGO_NATUREZA_OPERACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA SI ON SI.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_IPI SP ON SP.CODIGO_SITUACAO_IPI = I.SITUACAO_TRIBUTARIA_IPI"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SPC ON SPC.CODIGO_SITUACAO_PIS_COFINS = I.SITUACAO_TRIBUTARIA_PIS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = I.CODIGO_BASE_CREDITO_PISCOFINS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = I.CODIGO_TIPO_CREDITO_PISCOFINS"),
        QStringLiteral(" WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY I.ID_ITEM_ESPECIE_NOTA")});
    // Reaches the items from the incoming invoice through the customer return and its notes.
    // ID_DEVOLUCAO_CLIENTE is selected because AtualizaValorNota and CalculaValores need it.
    // VALOR_TOTAL uses the weight for products in KG, but falls back to the quantity when the
    // weight is 0 or null: 10 KG at 3.333 gives 33.33 after rounding.
    Q_Item_Devolucao = NovaQuery(this, "Q_Item_Devolucao", {
        QStringLiteral("SELECT /*PRG# 6774*/ DI.ID_DEVOLUCAO_CLIENTE_ITEM, DI.ID_DEVOLUCAO_CLIENTE_NOTA, DI.ID_ITEM_NOTA, DC.ID_DEVOLUCAO_CLIENTE,"),
        QStringLiteral("       DI.SEQUENCIAL_PRODUTO, P.CODIGO_PRODUTO, P.DESCRICAO DESCRICAO_FATURAMENTO, P.CODIGO_UNIDADE_MEDIDA UNIDADE,"),
        QStringLiteral("       P.ID_CLASSIFICACAO_FISCAL, P.CODIGO_MATERIAL, NVL(M.UTILIZA_LOTE_VALIDADE, 'N') UTILIZA_LOTE_VALIDADE,"),
        QStringLiteral("       DI.QUANTIDADE, DI.PESO, DI.VALOR_UNITARIO, DN.NOTA_SAIDA, DI.CODIGO_ALMOXARIFADO, DI.CODIGO_NATUREZA_OPERACAO,"),
        QStringLiteral("       NO.NOME DESCRICAO_NATUREZA_OPERACAO, DI.SITUACAO_TRIBUTARIA_ICMS, SI.DESCRICAO DESCRICAO_SITUACAO_ICMS,"),
        QStringLiteral("       SI.CODIGO_TIPO_TRIBUTACAO TIPO_TRIBUTACAO_ICMS, SI.SUBSTITUICAO_TRIBUTARIA, DI.ALIQUOTA_ICMS_NFE, DI.BASE_CALCULO_ICMS,"),
        QStringLiteral("       DI.REDUCAO_BASE_ICMS, DI.VALOR_ICMS, DI.BASE_CALCULO_ICMS_ST, DI.ALIQUOTA_ICMS_ST, DI.REDUCAO_BASE_ICMS_ST, DI.VALOR_ICMS_ST,"),
        QStringLiteral("       DI.SITUACAO_TRIBUTARIA_IPI, SP.DESCRICAO DESCRICAO_SITUACAO_IPI, SP.CODIGO_TIPO_TRIBUTACAO TIPO_TRIBUTACAO_IPI,"),
        QStringLiteral("       DI.ALIQUOTA_IPI_NFE, DI.BASE_CALCULO_IPI, DI.VALOR_IPI, DI.SITUACAO_TRIBUTARIA_PIS, DI.SITUACAO_TRIBUTARIA_COFINS,"),
        QStringLiteral("       SPC.DESCRICAO DESCRICAO_SITUACAO_PIS_COFINS, SPC.CODIGO_TIPO_TRIBUTACAO TIPO_TRIBUTACAO_PIS_COFINS,"),
        QStringLiteral("       DI.ALIQUOTA_PIS, DI.ALIQUOTA_COFINS, DI.BASE_CALCULO_PIS, DI.BASE_CALCULO_COFINS, DI.VALOR_PIS, DI.VALOR_COFINS,"),
        QStringLiteral("       DI.VALOR_FRETE, DI.VALOR_SEGURO, DI.ALIQUOTA_DESCONTO_ICMS_ISENTO, DI.VALOR_DESCONTO_ICMS_ISENTO, DI.BASE_ICMS_ISENTAS_OUTRAS,"),
        QStringLiteral("       DI.CODIGO_BASE_CREDITO, BC.DESCRICAO DESCRICAO_BASE_CREDITO, DI.CODIGO_TIPO_CREDITO, TC.DESCRICAO DESCRICAO_TIPO_CREDITO,"),
        QStringLiteral("       DI.ICMS_DIFERIDO,"),
        QStringLiteral("       CASE WHEN P.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(DI.PESO, 0) <> 0 THEN ROUND(DI.VALOR_UNITARIO * DI.PESO, 2)"),
        QStringLiteral("            ELSE ROUND(DI.VALOR_UNITARIO * DI.QUANTIDADE, 2) END VALOR_TOTAL,"),
        QStringLiteral("       NVL(DI.NCM, N.NCM) NCM"),
        QStringLiteral("  FROM KALVO_VEN.DEVOLUCAO_CLIENTE DC"),
        QStringLiteral(" INNER JOIN KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE = DC.ID_DEVOLUCAO_CLIENTE"),
        QStringLiteral(" INNER JOIN KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM DI ON DI.ID_DEVOLUCAO_CLIENTE_NOTA = DN.ID_DEVOLUCAO_CLIENTE_NOTA"),
        QStringLiteral("  LEFT JOIN KALVO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = DI.SEQUENCIAL_PRODUTO"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = DI.CODIGO_NATUREZA_OPERACAO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA SI ON SI.CODIGO_SITUACAO_TRIBUTARIA = DI.SITUACAO_TRIBUTARIA_ICMS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_IPI SP ON SP.CODIGO_SITUACAO_IPI = DI.SITUACAO_TRIBUTARIA_IPI"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS SPC ON SPC.CODIGO_SITUACAO_PIS_COFINS = DI.SITUACAO_TRIBUTARIA_PIS"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.BASE_CREDITO_PIS_COFINS BC ON BC.CODIGO_CREDITO = DI.CODIGO_BASE_CREDITO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.TIPO_CREDITO_PIS_COFINS TC ON TC.CODIGO_CREDITO = DI.CODIGO_TIPO_CREDITO"),
        QStringLiteral("  LEFT JOIN KALVO_NFE.ITEM_NOTA N ON N.ID_ITEM_NOTA = DI.ID_ITEM_NOTA"),
        QStringLiteral(" WHERE DC.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY DI.ID_DEVOLUCAO_CLIENTE_ITEM, P.DESCRICAO")});
    // With cached updates a post changes just the local row. The statements built in
    // montaDatasetsItens run when applyUpdates is called, which aplicaImediato does from the
    // afterPost handlers that use it.
    for (Query* q : {Q_Item_Entrada, Q_ItemNotaServico, Q_ItemEspecieNota, Q_Item_Devolucao}) q->cachedUpdates = true;
    DS_Item_Entrada = NovaFonte(this, "DS_Item_Entrada", Q_Item_Entrada);
    DS_ItemNotaServico = NovaFonte(this, "DS_ItemNotaServico", Q_ItemNotaServico);
    DS_ItemEspecieNota = NovaFonte(this, "DS_ItemEspecieNota", Q_ItemEspecieNota);
    DS_Item_Devolucao = NovaFonte(this, "DS_Item_Devolucao", Q_Item_Devolucao);

    // The editor never inserts an invoice.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // The order of these calls matters. The header call creates the pages that the next two fill,
    // the item datasets and hidden edits need the queries and sources made above, and the events
    // come last because their handlers copy the control pointers, which must already be set.
    montaCabecalho();
    montaDados();
    montaItens();
    montaDatasetsItens();
    montaControlesItem();
    ligaEventos();

    // The four life-cycle steps hang on the form's hooks instead of being called here. FormCreate
    // can therefore assume a fully constructed object, which the two tab components need since
    // they receive a reference to it.
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
    onDestroy = [this](Form&) { FormDestroy(); };
}

TF_NotasEntradaDetalhe::~TF_NotasEntradaDetalhe()
{
    // The tab components were given references to this form and its pages, so they go first, while
    // those pages still exist; the base class destroys the child widgets after this body.
    abaImpostos_.reset();
    abaFinanceiro_.reset();
    // The freight dialog is created by financeiroCria, which is why it is released here. The tax
    // tab's EditaFrete callback reaches it through the same global, another reason for destroying
    // the tabs first. Deleting a null pointer does nothing.
    delete U_NotasEntradaFrete::F_NotasEntradaFrete;
    // The test protects a newer detail: if the global has already been moved to another instance,
    // destroying this one must leave it alone.
    if (F_NotasEntradaDetalhe == this) F_NotasEntradaDetalhe = nullptr;
}

Query* TF_NotasEntradaDetalhe::notaEntrada() const
{
    // Asked from the source at each call, so nothing here keeps a copy of the dataset pointer. The
    // cast is unchecked and relies on the list's source being attached to a Query.
    return static_cast<Query*>(DS_Nota_Entrada->dataSet());
}

// ---------------------------------------------------------------------------------------------
// Building the screen.

void TF_NotasEntradaDetalhe::montaCabecalho()
{
    auto* tela = C_Global_Form::LayoutTela(*this);
    PanelCabecalho = new Panel(this);
    PanelCabecalho->setObjectName(QStringLiteral("PanelCabecalho"));
    auto* g = new QGridLayout(PanelCabecalho);
    g->setContentsMargins(6, 4, 6, 4);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(3);

    // Binds a header edit to the invoice row. The object names are more than labels: FocaControle
    // looks controls up by them when a failed check names the control to focus. A width of 0
    // leaves the size to the layout.
    auto edit = [&](const char* nome, const char* campo, int largura = 0) {
        auto* e = new DbEdit(PanelCabecalho);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DS_Nota_Entrada);
        e->setDataField(QString::fromLatin1(campo));
        if (largura) e->setFixedWidth(largura);
        return e;
    };
    // Shows a name that belongs to a code typed elsewhere; the exit rules write it. Without a
    // focus policy the Tab key goes from one code to the next and skips these.
    auto nomeRO = [&](const char* nome, const char* campo) {
        DbEdit* e = edit(nome, campo);
        somenteLeitura(e, true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    // The search buttons do not take the focus when clicked, so the edit keeps it and its exit
    // rule does not run on a half-typed code before the search opens.
    auto botao = [&](const char* nome, const QString& dica = {}) {
        auto* b = new ToolButton(QStringLiteral("..."), PanelCabecalho);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFocusPolicy(Qt::NoFocus);
        if (!dica.isEmpty()) b->setHint(dica);
        return b;
    };
    auto rotulo = [&](const QString& t, const char* nome = nullptr) {
        auto* l = new Label(t, PanelCabecalho);
        if (nome) l->setObjectName(QString::fromLatin1(nome));
        return l;
    };

    DBEdit5 = edit("DBEdit5", "CODIGO_EMPRESA", 50);
    b_empresa = botao("b_empresa");
    DBEdit28 = edit("DBEdit28", "SEQUENCIAL_CATEGORIA_ENTRADA", 50);
    b_categoria = botao("b_categoria");
    DBEdit4 = edit("DBEdit4", "NOTA_ENTRADA", 90);
    DBEdit25 = edit("DBEdit25", "DOCUMENTO", 90);
    LabelComplemento = rotulo(QStringLiteral("a"), "LabelComplemento");
    DBEdit30 = edit("DBEdit30", "NUMERO_COMPLEMENTO", 90);
    LabelParte = rotulo(QStringLiteral("Fornecedor"), "LabelParte");
    // Starts on the supplier's tax number. For a customer return, or a category marked as one,
    // FormShow and MostraFolders point this same edit and the name edit beside it to the customer
    // columns.
    DBEdit1 = edit("DBEdit1", "CGC_FORNECEDOR", 130);
    b_fornecedor = botao("b_fornecedor");
    DBEditRazaoSocial = nomeRO("DBEditRazaoSocial", "RAZAO_SOCIAL_FORNECEDOR");
    DBEdit32 = edit("DBEdit32", "ID_PROPRIEDADE_RURAL", 50);
    SpeedButton5 = botao("SpeedButton5", QStringLiteral("Consulta Propriedade Rural"));
    DBEdit_ChaveAcessoNFe = edit("DBEdit_ChaveAcessoNFe", "CHAVE_ACESSO_NFE");
    // Enabled per invoice by its document model (ExibeChaveAcesso); the list's key checks follow it.
    pinta(DBEdit_ChaveAcessoNFe, false);

    int r = 0;
    g->addWidget(rotulo(QStringLiteral("Empresa")), r, 0);
    g->addWidget(DBEdit5, r, 1);
    g->addWidget(b_empresa, r, 2);
    g->addWidget(nomeRO("DBEditRazaoEmpresa", "RAZAO_SOCIAL_EMPRESA"), r, 3, 1, 3);
    g->addWidget(rotulo(QStringLiteral("Categoria")), r, 6);
    g->addWidget(DBEdit28, r, 7);
    g->addWidget(b_categoria, r, 8);
    g->addWidget(nomeRO("DBEditNomeCategoria", "NOME_CATEGORIA"), r, 9, 1, 3);
    ++r;
    // The numbers share one inner layout in a single grid cell. FormShow hides the document and
    // complement edits by configuration, and a hidden widget takes no room in a Qt layout, so the
    // others close up without leaving holes in the header grid.
    auto* numeros = new QHBoxLayout;
    numeros->addWidget(DBEdit4);
    numeros->addWidget(DBEdit25);
    numeros->addWidget(LabelComplemento);
    numeros->addWidget(DBEdit30);
    numeros->addStretch(1);
    g->addWidget(rotulo(QStringLiteral("Nota")), r, 0);
    g->addLayout(numeros, r, 1, 1, 5);
    g->addWidget(LabelParte, r, 6);
    g->addWidget(DBEdit1, r, 7, 1, 1);
    g->addWidget(b_fornecedor, r, 8);
    g->addWidget(DBEditRazaoSocial, r, 9, 1, 3);
    ++r;
    g->addWidget(rotulo(QStringLiteral("Propriedade")), r, 0);
    g->addWidget(DBEdit32, r, 1);
    g->addWidget(SpeedButton5, r, 2);
    g->addWidget(nomeRO("DBEditPropriedade", "PROPRIEDADE_RURAL"), r, 3, 1, 3);
    g->addWidget(rotulo(QStringLiteral("Chave Acesso")), r, 6);
    g->addWidget(DBEdit_ChaveAcessoNFe, r, 7, 1, 5);

    GroupBoxSituacao = new GroupBox(QString::fromUtf8("Situação"), PanelCabecalho);
    GroupBoxSituacao->setObjectName(QStringLiteral("GroupBoxSituacao"));
    auto* gs = new QFormLayout(GroupBoxSituacao);
    auto* sit = new DbEdit(GroupBoxSituacao);
    sit->setObjectName(QStringLiteral("DBEditSituacao"));
    sit->setDataSource(DS_Nota_Entrada);
    sit->setDataField(QStringLiteral("DESCRICAO_SITUACAO"));
    somenteLeitura(sit, true);
    // The value displayed under this caption is the invoice's own key, SEQUENCIAL_NOTA_ENTRADA,
    // which the item and tax queries are bound to.
    auto* senha = new DbEdit(GroupBoxSituacao);
    senha->setObjectName(QStringLiteral("DBEditSenha"));
    senha->setDataSource(DS_Nota_Entrada);
    senha->setDataField(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    somenteLeitura(senha, true);
    gs->addRow(sit);
    gs->addRow(QStringLiteral("Senha"), senha);
    // Spans the three header rows in a column of its own, to the right of the fields. The row
    // below is left for the panel that appears just for one country.
    g->addWidget(GroupBoxSituacao, 0, 12, 3, 1);
    g->setColumnStretch(3, 2);
    g->setColumnStretch(9, 3);
    GroupBoxSituacao->setMaximumWidth(220);

    // Built for every company but shown only when the company's country code is 5860; FormShow
    // decides that at its end.
    PnlControleTimbrado = new Panel(PanelCabecalho);
    PnlControleTimbrado->setObjectName(QStringLiteral("PnlControleTimbrado"));
    auto* gt = new QHBoxLayout(PnlControleTimbrado);
    gt->setContentsMargins(0, 0, 0, 0);
    DBETimbrado = new DbEdit(PnlControleTimbrado);
    DBETimbrado->setObjectName(QStringLiteral("DBETimbrado"));
    DBETimbrado->setDataSource(DS_Nota_Entrada);
    DBETimbrado->setDataField(QStringLiteral("NUMERO_TIMBRADO"));
    somenteLeitura(DBETimbrado, true);
    auto* validade = new DbEdit(PnlControleTimbrado);
    validade->setObjectName(QStringLiteral("DBEValidade"));
    validade->setDataSource(DS_Nota_Entrada);
    validade->setDataField(QStringLiteral("DATA_VALIDADE"));
    DBCBFormaPagamento = new DbComboBox(PnlControleTimbrado);
    DBCBFormaPagamento->setObjectName(QStringLiteral("DBCBFormaPagamento"));
    DBCBFormaPagamento->addItems({QStringLiteral("CONTADO"), QStringLiteral("CREDITO")});
    DBCBFormaPagamento->setDataSource(DS_Nota_Entrada);
    DBCBFormaPagamento->setDataField(QStringLiteral("FORMA_PAGAMENTO"));
    gt->addWidget(new Label(QString::fromUtf8("Nº Timbrado"), PnlControleTimbrado));
    gt->addWidget(DBETimbrado);
    gt->addWidget(new Label(QStringLiteral("Validade"), PnlControleTimbrado));
    gt->addWidget(validade);
    gt->addWidget(new Label(QStringLiteral("Forma Pagamento"), PnlControleTimbrado));
    gt->addWidget(DBCBFormaPagamento);
    gt->addStretch(1);
    g->addWidget(PnlControleTimbrado, 3, 0, 1, 13);
    tela->addWidget(PanelCabecalho);

    // Five of the pages carry the same caption because they are alternatives to the user: one
    // invoice has its items as materials, services, free descriptions, livestock species or
    // returned products. FormShow hides all five and MostraFolders settles the choice by origin
    // and category.
    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = PageControl1->addSheet(QStringLiteral("TabSheet1"), QStringLiteral("Dados"));
    TabSheetItens = PageControl1->addSheet(QStringLiteral("TabSheetItens"), QStringLiteral("Itens"));
    TabSheetServicos = PageControl1->addSheet(QStringLiteral("TabSheetServicos"), QStringLiteral("Itens"));
    TabSheetItensNota = PageControl1->addSheet(QStringLiteral("TabSheetItensNota"), QStringLiteral("Itens"));
    TabSheetEspecie = PageControl1->addSheet(QStringLiteral("TabSheetEspecie"), QStringLiteral("Itens"));
    TabSheetDevolucao = PageControl1->addSheet(QStringLiteral("TabSheetDevolucao"), QStringLiteral("Itens"));
    TabSheetImpostos = PageControl1->addSheet(QStringLiteral("TabSheetImpostos"), QStringLiteral("Impostos"));
    TabSheetRateioFrete = PageControl1->addSheet(QStringLiteral("TabSheetRateioFrete"), QStringLiteral("Rateio de Frete"));
    TabSheetFinanceiro = PageControl1->addSheet(QStringLiteral("TabSheetFinanceiro"), QStringLiteral("Financeiro"));
    tela->addWidget(PageControl1, 1);
}

void TF_NotasEntradaDetalhe::montaDados()
{
    auto* v = new QVBoxLayout(TabSheet1);
    v->setContentsMargins(4, 4, 4, 4);
    Panel3 = new Panel(TabSheet1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* g = new QGridLayout(Panel3);
    g->setContentsMargins(4, 4, 4, 4);
    g->setVerticalSpacing(3);
    // Same factory as in the header, with the parent as a parameter. The parent matters: enabling
    // or hiding a panel works on the edits inside it, so an edit must be created on the panel
    // whose state it is to follow.
    auto edit = [&](QWidget* pai, const char* nome, const char* campo, int largura = 0) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DS_Nota_Entrada);
        e->setDataField(QString::fromLatin1(campo));
        if (largura) e->setFixedWidth(largura);
        return e;
    };
    auto botao = [&](QWidget* pai, const char* nome, const QString& dica = {}) {
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFocusPolicy(Qt::NoFocus);
        if (!dica.isEmpty()) b->setHint(dica);
        return b;
    };
    // The combo stores chave in the invoice column campo and displays texto from the list query.
    // Its list stays empty until that query is opened during the show.
    auto lookup = [&](QWidget* pai, const char* nome, const char* campo, Query* lista, const char* chave, const char* texto) {
        auto* c = new DbLookupCombo(pai);
        c->setObjectName(QString::fromLatin1(nome));
        c->keyField = QString::fromLatin1(chave);
        c->listField = QString::fromLatin1(texto);
        // A source is made for the list under the name "DS_" plus the combo's name, so two combos
        // never collide. The temporary byte array lives until the end of this full expression,
        // long enough for the pointer handed to NovaFonte.
        c->setListSource(NovaFonte(this, (QByteArray("DS_") + nome).constData(), lista));
        c->setDataSource(DS_Nota_Entrada);
        c->setDataField(QString::fromLatin1(campo));
        return c;
    };
    // Occupies two neighbouring columns: a call with column 2 puts the label in 2 and the control
    // in 3. The label takes the control's own parent, so both are shown and hidden together with
    // the panel.
    auto par = [&](QGridLayout* grade, int linha, int coluna, const QString& rotulo, QWidget* w) {
        grade->addWidget(new Label(rotulo, w->parentWidget()), linha, coluna);
        grade->addWidget(w, linha, coluna + 1);
    };

    DBEdit37 = edit(Panel3, "DBEdit37", "TOTAL_PRODUTOS", 110);
    DBEdit39 = edit(Panel3, "DBEdit39", "DESCONTOS", 110);
    DBEdit42 = edit(Panel3, "DBEdit42", "VALOR_TOTAL", 110);
    DBEditSubstituicao = edit(Panel3, "DBEditSubstituicao", "SUBSTITUICAO_ICMS", 110);
    DBDateEdit3 = edit(Panel3, "DBDateEdit3", "DATA_ENTRADA", 90);
    DBDateEdit5 = edit(Panel3, "DBDateEdit5", "DATA_EMISSAO", 90);
    DBEdit44 = edit(Panel3, "DBEdit44", "SERIE", 50);
    DBEdit50 = edit(Panel3, "DBEdit50", "CODIGO_INDICE", 50);
    SpeedButton8 = botao(Panel3, "SpeedButton8");
    DBEdtModeloDocumento = edit(Panel3, "DBEdtModeloDocumento", "CODIGO_MODELO_DOCUMENTO", 40);
    B_ModeloDocumento = botao(Panel3, "B_ModeloDocumento");
    DBLookupUF = lookup(Panel3, "DBLookupUF", "UF", Q_UF, "UF", "UF");
    DBLookupUFDestino = lookup(Panel3, "DBLookupUFDestino", "UF_DESTINO", Q_UF_Destino, "UF", "UF");
    // Kept as a member, unlike most labels here, since Valida_UF_Destino shows and hides it
    // together with its combo.
    LabelUFDestino = new Label(QStringLiteral("UF Destino"), Panel3);
    LabelUFDestino->setObjectName(QStringLiteral("LabelUFDestino"));

    par(g, 0, 0, QStringLiteral("Total Produtos"), DBEdit37);
    par(g, 1, 0, QStringLiteral("Descontos"), DBEdit39);
    par(g, 2, 0, QStringLiteral("Frete"), edit(Panel3, "DBEdit38", "FRETE", 110));
    par(g, 3, 0, QString::fromUtf8("Despesas Acessórias"), edit(Panel3, "DBEdit40", "DESPESAS_ACESSORIAS", 110));
    par(g, 4, 0, QStringLiteral("Valor Total"), DBEdit42);
    par(g, 0, 2, QStringLiteral("Data Entrada"), DBDateEdit3);
    par(g, 1, 2, QString::fromUtf8("Data Emissão"), DBDateEdit5);
    par(g, 2, 2, QString::fromUtf8("Espécie"), edit(Panel3, "DBEdit43", "ESPECIE", 60));
    par(g, 3, 2, QString::fromUtf8("Série"), DBEdit44);
    par(g, 4, 2, QStringLiteral("Valor IPI"), edit(Panel3, "DBEdit45", "VALOR_IPI", 110));
    par(g, 0, 4, QString::fromUtf8("Valor Serviço"), edit(Panel3, "DBEdit41", "VALOR_SERVICO", 110));
    par(g, 1, 4, QString::fromUtf8("Substituição ICMS"), DBEditSubstituicao);
    auto* indice = new QHBoxLayout;
    indice->addWidget(DBEdit50);
    indice->addWidget(SpeedButton8);
    auto* descIndice = edit(Panel3, "DBEditDescricaoIndice", "DESCRICAO_INDICE");
    somenteLeitura(descIndice, true);
    indice->addWidget(descIndice);
    g->addWidget(new Label(QStringLiteral("Moeda"), Panel3), 2, 4);
    g->addLayout(indice, 2, 5);
    par(g, 3, 4, QStringLiteral("UF"), DBLookupUF);
    auto* modelo = new QHBoxLayout;
    modelo->addWidget(DBEdtModeloDocumento);
    modelo->addWidget(B_ModeloDocumento);
    auto* descModelo = edit(Panel3, "DBEditDescricaoModelo", "DESCRICAO_MODELO_DOCUMENTO");
    somenteLeitura(descModelo, true);
    modelo->addWidget(descModelo);
    g->addWidget(new Label(QStringLiteral("Modelo Documento"), Panel3), 4, 4);
    g->addLayout(modelo, 4, 5);
    g->addWidget(LabelUFDestino, 5, 4);
    g->addWidget(DBLookupUFDestino, 5, 5);
    // Column 6 holds no control. Giving it the stretch makes it absorb the spare width, so the
    // fields keep together on the left.
    g->setColumnStretch(6, 1);
    v->addWidget(Panel3);

    // Visible according to the setting Utiliza_Objeto_Custo_Entrada, and hidden again by
    // MostraFolders when the category takes the cost object per item. Its first label changes to
    // the ledger account's name under the unified chart of accounts.
    pnlEmpenho = new Panel(TabSheet1);
    pnlEmpenho->setObjectName(QStringLiteral("pnlEmpenho"));
    auto* ge = new QHBoxLayout(pnlEmpenho);
    ge->setContentsMargins(4, 0, 4, 0);
    LabelEmpenho = new Label(QStringLiteral("Empenho"), pnlEmpenho);
    LabelEmpenho->setObjectName(QStringLiteral("LabelEmpenho"));
    DBEdit46 = edit(pnlEmpenho, "DBEdit46", "CODIGO_EMPENHO", 90);
    SpeedButton6 = botao(pnlEmpenho, "SpeedButton6");
    DBEdit47 = edit(pnlEmpenho, "DBEdit47", "CODIGO_OBJETO_CUSTO", 70);
    SpeedButton7 = botao(pnlEmpenho, "SpeedButton7");
    auto* descEmpenho = edit(pnlEmpenho, "DBEditDescricaoEmpenho", "DESCRICAO_EMPENHO");
    auto* descObjeto = edit(pnlEmpenho, "DBEditDescricaoObjeto", "DESCRICAO_OBJETO_CUSTO");
    somenteLeitura(descEmpenho, true);
    somenteLeitura(descObjeto, true);
    ge->addWidget(LabelEmpenho);
    ge->addWidget(DBEdit46);
    ge->addWidget(SpeedButton6);
    ge->addWidget(descEmpenho, 1);
    ge->addWidget(new Label(QString::fromUtf8("Código Objeto Custo"), pnlEmpenho));
    ge->addWidget(DBEdit47);
    ge->addWidget(SpeedButton7);
    ge->addWidget(descObjeto, 1);
    v->addWidget(pnlEmpenho);

    // Appears for the electricity document models that ConfiguraNotaEnergiaEletrica recognises;
    // for other models the two codes are set to 0 and the panel is hidden.
    pnlNotaEnergiaEletrica = new Panel(TabSheet1);
    pnlNotaEnergiaEletrica->setObjectName(QStringLiteral("pnlNotaEnergiaEletrica"));
    auto* gn = new QHBoxLayout(pnlNotaEnergiaEletrica);
    gn->setContentsMargins(4, 0, 4, 0);
    DBLookupTipoLigacao = lookup(pnlNotaEnergiaEletrica, "DBLookupTipoLigacao", "CODIGO_TIPO_LIGACAO", Q_TipoLigacao, "CODIGO", "DESCRICAO");
    DBLookupGrupoTensao = lookup(pnlNotaEnergiaEletrica, "DBLookupGrupoTensao", "CODIGO_GRUPO_TENSAO", Q_GrupoTensao, "CODIGO", "DESCRICAO");
    gn->addWidget(new Label(QString::fromUtf8("Tipo Ligação"), pnlNotaEnergiaEletrica));
    gn->addWidget(DBLookupTipoLigacao, 1);
    gn->addWidget(new Label(QString::fromUtf8("Grupo Tensão"), pnlNotaEnergiaEletrica));
    gn->addWidget(DBLookupGrupoTensao, 1);
    v->addWidget(pnlNotaEnergiaEletrica);

    GroupBoxComplemento = new GroupBox(QStringLiteral("Complemento"), TabSheet1);
    GroupBoxComplemento->setObjectName(QStringLiteral("GroupBoxComplemento"));
    auto* gc = new QVBoxLayout(GroupBoxComplemento);
    gc->setContentsMargins(4, 2, 4, 2);
    // One panel serves several layouts. MostraFolders shows or hides the carrier, the transport
    // mode and the cities separately, which is why their labels and buttons are members; the
    // freight mode combo has no switch of its own and follows the panel.
    PnlTransportadora = new Panel(GroupBoxComplemento);
    PnlTransportadora->setObjectName(QStringLiteral("PnlTransportadora"));
    auto* gtr = new QGridLayout(PnlTransportadora);
    gtr->setContentsMargins(0, 0, 0, 0);
    DBLookupModalidadeFrete = lookup(PnlTransportadora, "DBLookupModalidadeFrete", "TIPO_FRETE", Q_ModalidadeFrete,
                                     "CODIGO_MODALIDADE_FRETE", "DESCRICAO");
    LabelTransportadora = new Label(QStringLiteral("Transportadora"), PnlTransportadora);
    LabelTransportadora->setObjectName(QStringLiteral("LabelTransportadora"));
    DBEdit52 = edit(PnlTransportadora, "DBEdit52", "SEQUENCIAL_TRANSPORTADORA", 60);
    SpeedButton10 = botao(PnlTransportadora, "SpeedButton10", QStringLiteral("Consulta Transportadora"));
    DBEditRazaoTransportadora = edit(PnlTransportadora, "DBEditRazaoTransportadora", "RAZAO_SOCIAL_TRANSPORTADORA");
    somenteLeitura(DBEditRazaoTransportadora, true);
    LabelPlaca = new Label(QString::fromUtf8("Placa Veículo / UF"), PnlTransportadora);
    LabelPlaca->setObjectName(QStringLiteral("LabelPlaca"));
    DBEditPlaca = edit(PnlTransportadora, "DBEditPlaca", "PLACA_VEICULO", 80);
    DBEditUFPlaca = edit(PnlTransportadora, "DBEditUFPlaca", "UF_PLACA", 36);
    LabelModalidadeTransporte = new Label(QStringLiteral("Modalidade Transporte"), PnlTransportadora);
    LabelModalidadeTransporte->setObjectName(QStringLiteral("LabelModalidadeTransporte"));
    DBEdit17 = edit(PnlTransportadora, "DBEdit17", "CODIGO_MODALIDADE_TRANSPORTE", 40);
    b_modalidade = botao(PnlTransportadora, "b_modalidade");
    DBEditDescricaoModalidade = edit(PnlTransportadora, "DBEditDescricaoModalidade", "DESCRICAO_MODALIDADE_TRANSP");
    somenteLeitura(DBEditDescricaoModalidade, true);
    DBEdit19 = edit(PnlTransportadora, "DBEdit19", "ORIGEM_FRETE", 70);
    btnCidadeOrigem = botao(PnlTransportadora, "btnCidadeOrigem");
    DBEdit22 = edit(PnlTransportadora, "DBEdit22", "DESTINO_FRETE", 70);
    btnCidadeDestino = botao(PnlTransportadora, "btnCidadeDestino");
    auto* cidOrig = edit(PnlTransportadora, "DBEditCidadeOrigem", "CID_ORIG_DESC");
    auto* cidDest = edit(PnlTransportadora, "DBEditCidadeDestino", "CID_DEST_DESC");
    somenteLeitura(cidOrig, true);
    somenteLeitura(cidDest, true);
    gtr->addWidget(new Label(QStringLiteral("Modalidade Frete"), PnlTransportadora), 0, 0);
    gtr->addWidget(DBLookupModalidadeFrete, 0, 1, 1, 3);
    gtr->addWidget(LabelTransportadora, 0, 4);
    gtr->addWidget(DBEdit52, 0, 5);
    gtr->addWidget(SpeedButton10, 0, 6);
    gtr->addWidget(DBEditRazaoTransportadora, 0, 7);
    gtr->addWidget(LabelPlaca, 1, 0);
    gtr->addWidget(DBEditPlaca, 1, 1);
    gtr->addWidget(DBEditUFPlaca, 1, 2);
    gtr->addWidget(LabelModalidadeTransporte, 1, 4);
    gtr->addWidget(DBEdit17, 1, 5);
    gtr->addWidget(b_modalidade, 1, 6);
    gtr->addWidget(DBEditDescricaoModalidade, 1, 7);
    gtr->addWidget(new Label(QString::fromUtf8("Município Origem"), PnlTransportadora), 2, 0);
    gtr->addWidget(DBEdit19, 2, 1);
    gtr->addWidget(btnCidadeOrigem, 2, 2);
    gtr->addWidget(cidOrig, 2, 3);
    gtr->addWidget(new Label(QString::fromUtf8("Município Destino"), PnlTransportadora), 2, 4);
    gtr->addWidget(DBEdit22, 2, 5);
    gtr->addWidget(btnCidadeDestino, 2, 6);
    gtr->addWidget(cidDest, 2, 7);
    gtr->setColumnStretch(7, 1);
    gc->addWidget(PnlTransportadora);

    // Separate from the carrier panel because it is shown under narrower conditions. Its
    // purchase-order controls are hidden for imports, while the weights and volumes stay.
    PnlComplemento = new Panel(GroupBoxComplemento);
    PnlComplemento->setObjectName(QStringLiteral("PnlComplemento"));
    auto* gp = new QHBoxLayout(PnlComplemento);
    gp->setContentsMargins(0, 0, 0, 0);
    LabelOrdemCompra = new Label(QStringLiteral("Ordem Compra"), PnlComplemento);
    LabelOrdemCompra->setObjectName(QStringLiteral("LabelOrdemCompra"));
    DBEdit51 = edit(PnlComplemento, "DBEdit51", "ID_ORDEM_COMPRA_GADO", 70);
    SpeedButton9 = botao(PnlComplemento, "SpeedButton9");
    gp->addWidget(LabelOrdemCompra);
    gp->addWidget(DBEdit51);
    gp->addWidget(SpeedButton9);
    gp->addWidget(new Label(QStringLiteral("Peso Bruto"), PnlComplemento));
    gp->addWidget(edit(PnlComplemento, "DBEditPesoBruto", "PESO_BRUTO", 100));
    gp->addWidget(new Label(QString::fromUtf8("Peso Líquido"), PnlComplemento));
    gp->addWidget(edit(PnlComplemento, "DBEditPesoLiquido", "PESO_LIQUIDO", 100));
    gp->addWidget(new Label(QString::fromUtf8("Espécie Volumes"), PnlComplemento));
    gp->addWidget(edit(PnlComplemento, "DBEditEspecieVolumes", "ESPECIE_VOLUMES", 120));
    gp->addStretch(1);
    gc->addWidget(PnlComplemento);
    v->addWidget(GroupBoxComplemento);

    auto* memos = new QHBoxLayout;
    // Creates a titled box with one memo and adds it to the row shared by both, so the order of
    // the two calls below is the order on the screen.
    auto memo = [&](const char* nome, const char* campo, const QString& titulo) {
        auto* grupo = new GroupBox(titulo, TabSheet1);
        auto* l = new QVBoxLayout(grupo);
        l->setContentsMargins(2, 2, 2, 2);
        auto* m = new DbMemo(grupo);
        m->setObjectName(QString::fromLatin1(nome));
        m->setDataSource(DS_Nota_Entrada);
        m->setDataField(QString::fromLatin1(campo));
        // Tab leaves the memo instead of inserting a tab.
        m->setTabChangesFocus(true);
        l->addWidget(m);
        memos->addWidget(grupo);
        return m;
    };
    DBMemoObservacao = memo("DBMemoObservacao", "OBSERVACOES", QString::fromUtf8("Observação"));
    DBMemoObservacaoLivro = memo("DBMemoObservacaoLivro", "OBSERVACAO_MANUAL_LIVRO", QString::fromUtf8("Observação Livro Fiscal"));
    // The memo row has the only stretch on this page, so it takes the height left over and grows
    // when the other panels are hidden.
    v->addLayout(memos, 1);
}

void TF_NotasEntradaDetalhe::montaItens()
{
    // Builds one items page: a toolbar with the modify button over a grid. The button comes back
    // through the reference parameter, so the caller's member is set by the call. In the column
    // pairs the caption comes first and the field second.
    auto aba = [&](TabSheet* tab, const char* nomeGrade, plat::db::DataSource* fonte, const char* nomeBotao,
                   std::initializer_list<std::pair<const char*, const char*>> colunas, ToolButton*& botao) {
        auto* v = new QVBoxLayout(tab);
        v->setContentsMargins(2, 2, 2, 2);
        auto* barra = new ToolBar(tab);
        botao = barra->addButton(QString::fromLatin1(nomeBotao), QStringLiteral("&Modifica"), QStringLiteral("Modifica o item"));
        v->addWidget(barra);
        auto* grade = new grid::DataGrid(tab);
        grade->setObjectName(QString::fromLatin1(nomeGrade));
        // Nothing is typed into these grids. Changes go through modificaItem and an editor screen,
        // so the checks and the recalculation that follow an item are not bypassed from the
        // keyboard.
        grade->setReadOnly(true);
        grade->allowInsert = false;
        grade->allowDelete = false;
        for (const auto& [caption, campo] : colunas) grade->addColumn(QString::fromLatin1(campo), QString::fromUtf8(caption));
        grade->setDataSource(fonte);
        v->addWidget(grade, 1);
        return grade;
    };
    DBGrid3 = aba(TabSheetItens, "DBGrid3", DS_Item_Entrada, "b_modifica_item",
                  {{"Material", "MATERIAL"}, {"Cód Fabricante", "CODIGO_MATERIAL_FORNECEDOR"}, {"Nota Remessa", "NOTA_REMESSA"},
                   {"Almox.", "ALMOXARIFADO"}, {"Quantidade", "QUANTIDADE_CONVERSAO"}, {"Und", "UNIDADE_ENTRADA"},
                   {"Unitário", "VALOR_UNITARIO_ITEM"}, {"Valor Total", "VALOR_TOTAL"}, {"ICMS", "ICMS"},
                   {"% Desconto", "PERCENTUAL_DESCONTO"}, {"Desconto", "VALOR_DESCONTO"}, {"% Acréscimo", "PERCENTUAL_ACRESCIMO"},
                   {"Acréscimo", "VALOR_ACRESCIMO"}, {"Custo Médio", "CUSTO_MEDIO_1"}},
                  b_modifica_item);
    // The service page shows the same dataset as the material page, with fewer columns.
    // MostraFolders therefore connects this grid only while its page is in use.
    DBGrid10 = aba(TabSheetServicos, "DBGrid10", DS_Item_Entrada, "SpeedButton1",
                   {{"Serviço", "MATERIAL"}, {"Almox.", "ALMOXARIFADO"}, {"Quantidade", "QUANTIDADE_CONVERSAO"},
                    {"Und", "UNIDADE_ENTRADA"}, {"Unitário", "VALOR_UNITARIO_ITEM"}, {"Valor Total", "VALOR_TOTAL"},
                    {"ICMS", "ICMS"}, {"% Desconto", "PERCENTUAL_DESCONTO"}, {"Desconto", "VALOR_DESCONTO"},
                    {"% Acréscimo", "PERCENTUAL_ACRESCIMO"}, {"Acréscimo", "VALOR_ACRESCIMO"}, {"Custo Médio", "CUSTO_MEDIO_1"}},
                   SpeedButton1);
    // The sixth pair names the field "Valor Total" with its space, exactly as the alias in
    // Q_ItemNotaServico; the last grid's pair of that caption uses the ordinary column
    // VALOR_TOTAL.
    DBGrid1 = aba(TabSheetItensNota, "DBGrid1", DS_ItemNotaServico, "SpeedButton2",
                  {{"Produto", "DESCRICAO"}, {"Unid", "CODIGO_UNIDADE_MEDIDA"}, {"Peso", "PESO"}, {"Quantidade", "QUANTIDADE"},
                   {"Valor Unitário", "VALOR_UNITARIO"}, {"Valor Total", "Valor Total"}, {"Alíquota ICMS", "ALIQUOTA_ICMS"},
                   {"Redução ICMS", "REDUCAO_ICMS"}},
                  SpeedButton2);
    DBGrid2 = aba(TabSheetEspecie, "DBGrid2", DS_ItemEspecieNota, "SpeedButton3",
                  {{"Produto", "DESCRICAO"}, {"Unid", "CODIGO_UNIDADE_MEDIDA"}, {"Quantidade", "QUANTIDADE"}, {"Valor Unitário", "VALOR_UNITARIO"},
                   {"Valor Total", "VALOR_TOTAL"}, {"Alíquota ICMS", "ALIQUOTA_ICMS"}},
                  SpeedButton3);
    DBGrid8 = aba(TabSheetDevolucao, "DBGrid8", DS_Item_Devolucao, "b_modifica_item_devolucao",
                  {{"Produto", "CODIGO_PRODUTO"}, {"Descrição", "DESCRICAO_FATURAMENTO"}, {"Quantidade", "QUANTIDADE"},
                   {"Peso", "PESO"}, {"Unid", "UNIDADE"}, {"Valor Unitário", "VALOR_UNITARIO"}, {"Valor Total", "VALOR_TOTAL"}},
                  b_modifica_item_devolucao);

    // Names the dataset does not have are skipped silently, so a format list may be wider than the
    // statement. The format touches the displayed text alone; the stored value keeps its
    // precision.
    auto formatos = [](plat::db::DataSet& ds, std::initializer_list<const char*> campos, const char* formato) {
        for (const char* c : campos)
            if (plat::db::Field* f = ds.findField(QString::fromLatin1(c))) f->displayFormat = QString::fromLatin1(formato);
    };
    // Runs on each opening, because the fields can be reached once the dataset is open. The format
    // helper is captured by copy, since the handler lives on after montaItens has returned.
    Q_Item_Entrada->afterOpen = [this, formatos](plat::db::DataSet& ds) {
        formatos(ds, {"VALOR_TOTAL", "VALOR_MERCADORIA", "VALOR_IPI", "VALOR_IPI_NFE", "BASE_CALCULO_IPI", "VALOR_DESCONTO",
                      "VALOR_ACRESCIMO", "PERCENTUAL_DESCONTO", "PERCENTUAL_ACRESCIMO", "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE",
                      "VALOR_ICMS_ST", "BASE_CALCULO_ICMS_ST", "BASE_CALCULO_ICMS_ST_RETIDO", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS",
                      "VALOR_PIS", "VALOR_COFINS", "BASE_CALCULO_ISS", "VALOR_ISS", "VALOR_DIFERENCIAL_ALIQUOTA", "BASE_DIFERENCIAL_ALIQUOTA",
                      "DIFAL_BASE_ICMS_DESTINO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_COMBATE_POBREZA", "DIFAL_VALOR_ICMS_INICIO",
                      "VALOR_FRETE", "VALOR_DESONERACAO", "VALOR_ICMS_DESTACADO_NFE"}, "###,###,##0.00");
        formatos(ds, {"QUANTIDADE_CONVERSAO", "REDUCAO_ICMS", "ICMS"}, "###,###,##0.0000");
        formatos(ds, {"QUANTIDADE_UND", "ALIQUOTA_PIS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_COFINS", "ALIQUOTA_PERCENTUAL_COFINS",
                      "ICMS_DIFERIDO", "ADREMICMSRETEN", "ADREMICMSRET", "PERCENTUAL_DESTINO"}, ",0.0000");
        formatos(ds, {"VALOR_UNITARIO"}, "###,##0.0000000");
        formatos(ds, {"VALOR_UNITARIO_ITEM"}, ",0.0000000");
        formatos(ds, {"CUSTO_MEDIO", "CUSTO_MEDIO_1"}, "###,##0.000000");
        formatos(ds, {"PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM", "ALIQUOTA_ISS", "QBCMONORETEN", "VICMSMONORETEN", "VICMSMONOOP",
                      "VICMSMONODIF", "QBCMONORET", "VICMSMONORET"}, ",0.00");
        formatos(ds, {"QUANTIDADE_CAIXA"}, ",0");
        formatos(ds, {"ALIQUOTA_REDUCAO_ICMS_ST", "ANULACAO_PROPORCIONAL"}, "#0.0000");
        formatos(ds, {"ALIQUOTA_ICMS_INTERNO", "DIFERENCIAL_ALIQUOTA", "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_ALIQUOTA_REDUCAO_DESTINO",
                      "DIFAL_PERCENTUAL_PARTILHA", "DIFAL_PERCENTUAL_POBREZA", "DIFAL_ALIQUOTA_INTERESTADUAL", "ALIQUOTA_ICMS_ST",
                      "ALIQUOTA_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO", "ALIQUOTA_DESONERACAO", "ALIQUOTA_ESTADO_ORIGEM",
                      "ALIQUOTAESTADOORIGEM", "VALOR_ICMS_ST_RETIDO"}, "#0.00");
        // Set on each opening of the items, so an invoice without items offers nothing to modify.
        // modificaItem tests the same enabled state before it opens an editor.
        b_modifica_item->setEnabled(!ds.isEmpty());
        // A new ST value of an item brings the material editor the DIEF operations its CFOP allows with it.
        if (plat::db::Field* st = ds.findField(QStringLiteral("VALOR_ICMS_ST")))
            st->onChange = [](plat::db::Field&) {
                // The material editor may not have been created yet, or may be gone, when the
                // field changes, hence the test of its global before the call.
                if (auto* editor = U_NotasEntradaDetalheItem::F_NotasEntradaDetalheItem) editor->configurarDiefDaLinha();
            };
    };
    Q_ItemNotaServico->afterOpen = [formatos](plat::db::DataSet& ds) {
        formatos(ds, {"QUANTIDADE", "VALOR_UNITARIO", "ALIQUOTA_ICMS", "REDUCAO_ICMS", "ALIQUOTA_IPI", "ALIQUOTA_PERCENTUAL_PIS",
                      "ALIQUOTA_PERCENTUAL_COFINS", "ICMS_DIFERIDO"}, "##,###,##0.00");
        formatos(ds, {"PESO"}, "##,###,##0.000");
        formatos(ds, {"Valor Total", "BASE_CALCULO_PIS", "VALOR_ICMS_NFE", "VALOR_IPI", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"}, ",0.00");
    };
    Q_ItemEspecieNota->afterOpen = [formatos](plat::db::DataSet& ds) {
        formatos(ds, {"QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "TOTAL DOS PRODUTOS", "ALIQUOTA_ICMS", "BASE_CALCULO_ICMS", "VALOR_ICMS_NFE",
                      "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "BASE_CALCULO_IPI", "ALIQUOTA_IPI_NFE", "VALOR_IPI_NFE",
                      "BASE_CALCULO_PIS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "ICMS_DIFERIDO"}, "##,###,##0.00");
        formatos(ds, {"REDUCAO_BASE_ICMS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS"}, "##,###,##0.0000");
    };
    Q_Item_Devolucao->afterOpen = [formatos](plat::db::DataSet& ds) {
        formatos(ds, {"VALOR_UNITARIO", "VALOR_TOTAL", "ALIQUOTA_ICMS_NFE", "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS",
                      "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "REDUCAO_BASE_ICMS_ST", "VALOR_ICMS_ST", "ALIQUOTA_IPI_NFE", "BASE_CALCULO_IPI",
                      "VALOR_IPI", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS", "VALOR_PIS", "VALOR_COFINS", "VALOR_SEGURO",
                      "ALIQUOTA_DESCONTO_ICMS_ISENTO", "VALOR_DESCONTO_ICMS_ISENTO", "BASE_ICMS_ISENTAS_OUTRAS"}, ",0.00");
        formatos(ds, {"QUANTIDADE"}, "###,###,##0.0000");
        formatos(ds, {"PESO"}, ",0.000");
        formatos(ds, {"VALOR_FRETE", "ALIQUOTA_PIS", "ALIQUOTA_COFINS", "ICMS_DIFERIDO"}, ",0.0000");
    };
}

void TF_NotasEntradaDetalhe::ligaEventos()
{
    // Ties a control's exit to a member function given by pointer, which keeps the list below
    // readable. The rules themselves decide whether they may act, since leaving an edit also
    // happens on an invoice that is merely being viewed.
    auto saida = [this](QWidget* w, void (TF_NotasEntradaDetalhe::*regra)()) {
        events(w).onExit = [this, regra](QWidget*) { (this->*regra)(); };
    };
    saida(DBEdit5, &TF_NotasEntradaDetalhe::saidaEmpresa);
    saida(DBEdit28, &TF_NotasEntradaDetalhe::saidaCategoria);
    saida(DBEdit1, &TF_NotasEntradaDetalhe::saidaParte);
    saida(DBEdit32, &TF_NotasEntradaDetalhe::saidaPropriedade);
    saida(DBEdit52, &TF_NotasEntradaDetalhe::saidaTransportadora);
    saida(DBEdit50, &TF_NotasEntradaDetalhe::saidaIndice);
    saida(DBEdit46, &TF_NotasEntradaDetalhe::saidaEmpenho);
    saida(DBEdit47, &TF_NotasEntradaDetalhe::saidaObjetoCusto);
    saida(DBEdit17, &TF_NotasEntradaDetalhe::saidaModalidadeTransporte);
    saida(DBEdtModeloDocumento, &TF_NotasEntradaDetalhe::saidaModeloDocumento);
    saida(DBETimbrado, &TF_NotasEntradaDetalhe::saidaTimbrado);
    saida(DBEdit39, &TF_NotasEntradaDetalhe::saidaDescontos);
    // Both freight cities share one rule. True picks the origin columns and false the destination
    // ones, so these two need their own small handlers.
    events(DBEdit19).onExit = [this](QWidget*) { saidaCidade(true); };
    events(DBEdit22).onExit = [this](QWidget*) { saidaCidade(false); };

    // Lists the companies the user may work with. The chosen value comes from column 1, the code,
    // and is written to the field the edit is bound to.
    ligaPesquisa(DBEdit5, b_empresa, [this] {
        pesquisa(DBEdit5, {QString::fromUtf8("SELECT /*PRG# 6774*/ empresa.codigo_empresa \"Código Empresa\", empresa.razao_social \"Razão Social\""),
                           QStringLiteral("  FROM KALVO_FIS.empresa WHERE KALVO.permissao_empresa(empresa.codigo_empresa) = 1"),
                           QStringLiteral(" ORDER BY 1")}, 1, false, false);
    }, true);
    // The description stands first so that the list is sorted by it, and the result is taken from
    // column 2, the code. The permission rule is the one MostraFolders applies when it looks the
    // name up again.
    ligaPesquisa(DBEdit28, b_categoria, [this] {
        pesquisa(DBEdit28, sqlPermitidas(QString::fromUtf8("C.descricao \"Descrição\", C.Sequencial_Categoria_Entrada \"Código\"")) +
                 QStringList{QStringLiteral(" ORDER BY 1")}, 2, false, false);
    }, true);
    // The choice between customers and suppliers is made when the search opens, not when it is
    // wired, because the mode changes with the invoice and its category. The result is column 3,
    // the tax number, since that is what the edit holds; saidaParte then finds the code and the
    // name from it.
    ligaPesquisa(DBEdit1, b_fornecedor, [this] {
        if (modoCliente())
            pesquisa(DBEdit1, {QString::fromUtf8("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_cliente \"Código\", cgc_cpf \"CGC\", nome_fantasia \"Fantasia\""),
                               QStringLiteral("  FROM KALVO_FIN.Cliente")}, 3, true, true);
        else
            pesquisa(DBEdit1, {QString::fromUtf8("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\", nome_fantasia \"Fantasia\""),
                               QStringLiteral("  FROM KALVO_MAT.Fornecedor")}, 3, true, true);
    }, true);
    ligaPesquisa(DBEdit32, SpeedButton5, [this] {
        // Restricts the search to properties of the supplier's entity, which saidaParte stored;
        // without one the filter uses 0. The number is formatted with 'f' and no decimals because
        // the default format keeps six digits: 1234567 would become 1.23457e+06 in the statement.
        const Variant entidade = valor("ID_ENTIDADE");
        pesquisa(DBEdit32, {QString::fromUtf8("SELECT /*PRG# 6774*/ id_propriedade_rural \"Propriedade Rural\", descricao \"Descrição\", cep \"Cep\","),
                            QString::fromUtf8("       endereco || ' ' || numero \"Endereço\", telefone \"Telefone\""),
                            QStringLiteral("  FROM KALVO_PEC.propriedade_rural WHERE id_entidade = ") +
                                QString::number(entidade.isNull() ? 0.0 : entidade.toDouble(), 'f', 0)}, 1, true, true);
    }, true);
    ligaPesquisa(DBEdit51, SpeedButton9, [this] {
        QStringList sql{QStringLiteral("SELECT /*PRG# 6774*/ o.id_ordem_compra_gado \"Ordem Compra\", e.nome \"Pecuarista\""),
                        QStringLiteral("  FROM KALVO_PEC.ordem_compra_gado o INNER JOIN KALVO_VEN.entidade e ON e.id_entidade = o.id_entidade_proprietario"),
                        QStringLiteral(" WHERE o.situacao <> 'CA'")};
        // With a supplier on the invoice just that supplier's livestock orders are offered;
        // without one the search stays open to the orders of everybody. Orders in situation CA are
        // left out in both cases.
        const double fornecedor = numero("CODIGO_FORNECEDOR");
        if (fornecedor != 0) sql << QStringLiteral("   AND e.codigo_entidade = ") + QString::number(fornecedor, 'f', 0);
        pesquisa(DBEdit51, sql, 1, true, true);
    }, true);
    ligaPesquisa(DBEdit52, SpeedButton10, [this] {
        pesquisa(DBEdit52, {QString::fromUtf8("SELECT /*PRG# 6774*/ sequencial_transportadora \"Código\", Razao_Social \"Razão Social\""),
                            QStringLiteral("  FROM KALVO_VEN.transportadora")}, 1, true, true);
    }, true);
    ligaPesquisa(DBEdit50, SpeedButton8, [this] {
        pesquisa(DBEdit50, {QString::fromUtf8("SELECT /*PRG# 6774*/ descricao \"Descrição\", codigo_indice \"Código\" FROM KALVO_FIN.indice ORDER BY 1")},
                 2, false, false);
    }, true);
    // The base statement is wrapped as E so that the condition added below can refer to the quoted
    // output column, which a WHERE clause of the inner SELECT could not do.
    ligaPesquisa(DBEdit46, SpeedButton6, [this] {
        QStringList sql{QString::fromUtf8("SELECT /*PRG# 6774*/ E.\"Descrição\", E.\"Código\" FROM ("),
                        QString::fromUtf8("SELECT descricao \"Descrição\", Codigo_Empenho \"Código\" FROM KALVO_GER.Empenho"),
                        QStringLiteral(" WHERE ativo = 1 AND tipo_empenho_financeiro = 1) E")};
        // Under the unified chart a commitment must exist as a ledger account of this company, or
        // of the company that has it as a branch. The last condition keeps accounts without
        // children, the ones at the end of the hierarchy.
        if (plano_contas_unificado == 1) {
            const QString empresa = QString::number(numero("CODIGO_EMPRESA"), 'f', 0);
            sql << QString::fromUtf8(" WHERE EXISTS (SELECT 1 FROM KALVO_FIS.conta_contabil c WHERE c.conta = E.\"Código\"")
                << QStringLiteral("   AND (c.codigo_empresa = ") + empresa +
                       QStringLiteral(" OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM KALVO_FIS.filial f WHERE f.codigo_filial = ") + empresa + QStringLiteral("))")
                << QStringLiteral("   AND KALVO_FIS.pkg_conta_contabil.possui_filhos(c.codigo_conta_contabil) = 0)");
        }
        sql << QStringLiteral(" ORDER BY 1");
        pesquisa(DBEdit46, sql, 2, false, false);
    }, true);
    // Does not go through pesquisa because its statement may carry a bound parameter that has to
    // be set between assigning the text and opening the dialog.
    ligaPesquisa(DBEdit47, SpeedButton7, [this] {
        QStringList sql{QString::fromUtf8("SELECT /*PRG# 6774*/ o.descricao \"Descrição\", o.Codigo_Objeto_Custo \"Código\" FROM KALVO_GER.Objeto_Custo o"),
                        QStringLiteral(" WHERE o.Ativo = 1")};
        Variant conta;
        if (plano_contas_unificado == 1) {
            // Refreshes Q_ContaContabil for the current commitment before it is read. Note its
            // side effects: the invoice goes into edit mode, and the cost object may be filled in,
            // cleared or locked.
            verifica_conta_contabil(valor("CODIGO_EMPENHO"));
            if (Q_ContaContabil->active() && !Q_ContaContabil->isEmpty() &&
                Q_ContaContabil->field(QStringLiteral("POSSUI_OBJETO_CUSTO")).asInteger() > 1) {
                // Restricts the list when the account has more than one cost object. With exactly
                // one, verifica_conta_contabil may already have filled it in; with none there is
                // nothing to filter by, and the active cost objects are listed.
                conta = Q_ContaContabil->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value();
                sql << QStringLiteral("   AND o.codigo_objeto_custo IN (SELECT x.codigo_objeto_custo FROM KALVO_FIS.conta_contabil_objeto_custo x")
                    << QStringLiteral("        WHERE x.codigo_conta_contabil = :codigo_conta_contabil)");
            }
        }
        sql << QStringLiteral(" ORDER BY 1");
        auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
        dlg->Query->close();
        dlg->Query->sql.assign(sql);
        // The parameter exists in the text only when the restriction was added, and conta is
        // filled in that same branch, so testing conta keeps the two in step.
        if (!conta.isEmptyOrNull()) dlg->Query->params.byName(QStringLiteral("codigo_conta_contabil")).setValue(conta);
        dlg->ResultField = 2;
        dlg->WordSearch = false;
        const Variant r = dlg->Open();
        if (r.isNull()) return;
        garanteEdicao();
        define("CODIGO_OBJETO_CUSTO", r);
        // saidaObjetoCusto stops early when the edit's text is blank. Writing the text here makes
        // sure the rule goes on to check that the chosen cost object is active.
        DBEdit47->setText(r.toString());
        saidaObjetoCusto();
    }, true);
    ligaPesquisa(DBEdit17, b_modalidade, [this] {
        auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
        dlg->Query->close();
        // The words typed in the dialog reach the statement through :WordSearch, compared without
        // regard to case. The result is column 1, the code.
        dlg->Query->sql.assign({QString::fromUtf8("SELECT /*PRG#4407*/ codigo_modalidade_transporte \"Código\", descricao \"Descrição\""),
                                QStringLiteral("  FROM KALVO_MAT.MODALIDADE_TRANSPORTE WHERE UPPER(descricao) LIKE UPPER(:WordSearch)"),
                                QStringLiteral(" ORDER BY 1")});
        dlg->ResultField = 1;
        dlg->WordSearch = true;
        Result = dlg->Open();
        // A null result means nothing was chosen, and the invoice is then left untouched, without
        // even entering edit mode.
        if (Result.isNull()) return;
        garanteEdicao();
        define("CODIGO_MODALIDADE_TRANSPORTE", Result);
        saidaModalidadeTransporte();
    }, true);
    ligaPesquisa(DBEdtModeloDocumento, B_ModeloDocumento, [this] {
        auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
        dlg->Query->close();
        dlg->Query->sql.assign({QString::fromUtf8("SELECT /*PRG #1498*/ Codigo \"Código\", Descricao \"Descrição\""),
                                QStringLiteral("  FROM KALVO_FIS.modelo_documento_efd WHERE UPPER(Descricao) LIKE UPPER(:WordSearch)"),
                                QStringLiteral(" ORDER BY 1")});
        dlg->ResultField = 1;
        dlg->WordSearch = true;
        const Variant r = dlg->Open();
        if (r.isNull()) return;
        garanteEdicao();
        define("CODIGO_MODELO_DOCUMENTO", r);
        // Called directly because the field was written from code, not by leaving the edit. The
        // rule fills the description and the model's key, and then adapts the electricity panel
        // and the access key to the new model.
        saidaModeloDocumento();
    }, true, true);
    // One statement serves both cities, captured by copy in each handler.
    const QStringList cidades{QString::fromUtf8("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM KALVO_FIN.cidade")};
    ligaPesquisa(DBEdit19, btnCidadeOrigem, [this, cidades] { pesquisa(DBEdit19, cidades, 1, true, true); }, true);
    ligaPesquisa(DBEdit22, btnCidadeDestino, [this, cidades] { pesquisa(DBEdit22, cidades, 1, true, true); }, false);

    // A page chosen by the code (the show, a failed check) is no tab change of the user's.
    PageControl1->onChange = [this](PageControl&) {
        if (!trocandoAba_) runHandler(this, [this] { PageControl1Change(); });
    };
    // Opening and closing the due dates share one handler; it returns at once when the query is
    // closed, so just an opening can change whether the entry date may be edited.
    Q_Vencimentos_Nota->afterOpen = [this](plat::db::DataSet&) { aposVencimentos(); };
    Q_Vencimentos_Nota->afterClose = [this](plat::db::DataSet&) { aposVencimentos(); };

    // The button and the dataset travel together in this call: the button's enabled state says
    // whether modifying is allowed, and the dataset decides which preparations and which
    // recalculation modificaItem performs.
    events(b_modifica_item).onClick = [this](QWidget*) { modificaItem(b_modifica_item, *Q_Item_Entrada, "F_NotasEntradaDetalheItem"); };
    // The material grids: several rows can be selected, a title orders by its column, a double
    // click modifies the row (the return grid too).
    for (grid::DataGrid* g : {DBGrid3, DBGrid10}) {
        g->setMultiSelect(true);
        g->onTitleClick = [](grid::DataGrid& grade, int coluna) { C_PesquisaGlobal::OrdenaGridPorTitulo(grade, coluna); };
    }
    DBGrid3->onDoubleClick = [this](grid::DataGrid&) { modificaItem(b_modifica_item, *Q_Item_Entrada, "F_NotasEntradaDetalheItem"); };
    DBGrid10->onDoubleClick = [this](grid::DataGrid&) { modificaItem(SpeedButton1, *Q_Item_Entrada, "F_NotasEntradaDetalheItem"); };
    DBGrid8->onDoubleClick = [this](grid::DataGrid&) {
        modificaItem(b_modifica_item_devolucao, *Q_Item_Devolucao, "F_NotasEntradaDetalheItemDevolucao");
    };
    events(SpeedButton1).onClick = [this](QWidget*) { modificaItem(SpeedButton1, *Q_Item_Entrada, "F_NotasEntradaDetalheItem"); };
    events(SpeedButton2).onClick = [this](QWidget*) { modificaItem(SpeedButton2, *Q_ItemNotaServico, "F_NotasEntradaDetalheItemNota"); };
    events(SpeedButton3).onClick = [this](QWidget*) { modificaItem(SpeedButton3, *Q_ItemEspecieNota, "F_NotasEntradaDetalheItemEspecie"); };
    events(b_modifica_item_devolucao).onClick = [this](QWidget*) {
        modificaItem(b_modifica_item_devolucao, *Q_Item_Devolucao, "F_NotasEntradaDetalheItemDevolucao");
    };
    DBGrid3->onDoubleClick = [this](grid::DataGrid&) { b_modifica_item->click(); };
    DBGrid10->onDoubleClick = [this](grid::DataGrid&) { SpeedButton1->click(); };
    DBGrid8->onDoubleClick = [this](grid::DataGrid&) { b_modifica_item_devolucao->click(); };
    // The item grids' menu: "Modifica" (Enter inside the grid) modifies the grid's current row.
    const std::array<std::pair<grid::DataGrid*, ToolButton*>, 5> gradesItens{
        {{DBGrid3, b_modifica_item}, {DBGrid10, SpeedButton1}, {DBGrid1, SpeedButton2}, {DBGrid2, SpeedButton3},
         {DBGrid8, b_modifica_item_devolucao}}};
    for (const auto& [grade, botao] : gradesItens) AnexaMenuGrade(grade);
    Modifica1->setShortcutText(QStringLiteral("Enter"));
    // One menu item serves the five grids, so it has to find out which one is meant. It looks for
    // the grid that has the focus, or contains the focused widget, and clicks that grid's button.
    // With the focus elsewhere nothing happens. The array is captured by copy and outlives this
    // method.
    Modifica1->onClick = [this, gradesItens](MenuItem&) {
        QWidget* foco = QApplication::focusWidget();
        for (const auto& [grade, botao] : gradesItens)
            if (foco && (foco == grade || grade->isAncestorOf(foco))) botao->click();
    };
}

void TF_NotasEntradaDetalhe::ligaPesquisa(DbEdit* edit, ToolButton* botao, const std::function<void()>& busca, bool f3, bool semTeste)
{
    // Replaces whatever click handler the button had. The search is copied into the handler, so it
    // may refer to the form but not to locals of ligaEventos by reference.
    events(botao).onClick = [busca](QWidget*) { busca(); };
    if (!f3) return;
    static const char* const nomeFiltro = "ReservaF3";
    // One filter object is shared by the edits of this form. It is found by its name among the
    // direct children and created on the first call, so wiring another edit adds no further
    // object.
    auto* filtro = findChild<ReservaF3*>(QString::fromLatin1(nomeFiltro), Qt::FindDirectChildrenOnly);
    if (!filtro) {
        filtro = new ReservaF3(this);
        filtro->setObjectName(QString::fromLatin1(nomeFiltro));
    }
    edit->installEventFilter(filtro);
    // The other half of the F3 path: the filter keeps the key from becoming a shortcut, and this
    // handler receives it. It clicks the button instead of calling the search, so that key and
    // mouse take the same route.
    events(edit).onKeyDown = [botao, semTeste](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        if (semTeste || botao->isEnabled()) botao->click();
    };
}

void TF_NotasEntradaDetalhe::pesquisa(DbEdit* edit, const QStringList& sql, int coluna, bool cinco, bool palavras)
{
    Variant r;
    // Two search dialogs are in use. The first is given its statement, result column and search
    // column in one call; the other is a shared object whose query must be closed before its text
    // is replaced.
    if (cinco) {
        // The words are searched in the name column (the first one when the result is not),
        // "Contendo" as the operator.
        const int campoBusca = coluna == 1 ? 2 : 1;
        r = C_PesquisaGlobal5::F_PesquisaGlobal5->Open(sql.join(QLatin1Char('\n')), coluna, campoBusca, 3,
                                                       palavras ? C_PesquisaGlobal5::pgWordSearch : C_PesquisaGlobal5::pgSingle,
                                                       QString());
    } else {
        auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
        dlg->Query->close();
        dlg->Query->sql.assign(sql);
        dlg->ResultField = coluna;
        dlg->WordSearch = palavras;
        r = dlg->Open();
    }
    // Nothing chosen leaves the invoice as it was. The edit state is requested only after this
    // test, so that opening and abandoning a search does not mark a viewed invoice as changed.
    if (r.isNull()) return;
    garanteEdicao();
    // Asked from the edit at this moment, because the party edit is bound to the customer's or the
    // supplier's column depending on the invoice. Without a field there is nowhere to write.
    plat::db::Field* f = edit->field();
    if (!f) return;
    f->setValue(r);
    // The chosen value runs the edit's exit rule at once.
    if (ControlEvents* ev = findEvents(edit); ev && ev->onExit) ev->onExit(edit);
}

// ---------------------------------------------------------------------------------------------
// Small helpers over the invoice row.

bool TF_NotasEntradaDetalhe::editando() const
{
    // Most exit rules test this first: while an invoice is only being viewed, moving the focus
    // through it must not write to it.
    const auto s = notaEntrada()->state();
    return s == plat::db::DataSetState::Edit || s == plat::db::DataSetState::Insert;
}

void TF_NotasEntradaDetalhe::garanteEdicao()
{
    // Can be called repeatedly at no cost. It is needed again after each save, since saving may
    // end the edit state while the steps that follow still write to the row.
    if (!editando()) notaEntrada()->edit();
}

Variant TF_NotasEntradaDetalhe::valor(const char* campo) const
{
    // A column the list's dataset does not have reads as null instead of raising an error. The
    // readers below behave alike, so a misspelt name shows up as an empty value, not as a failure.
    plat::db::Field* f = notaEntrada()->findField(QString::fromLatin1(campo));
    return f ? f->value() : Variant::null();
}

QString TF_NotasEntradaDetalhe::texto(const char* campo) const
{
    plat::db::Field* f = notaEntrada()->findField(QString::fromLatin1(campo));
    // Null and absent both give an empty text, which the comparisons with origin and situation
    // letters treat as matching none of them.
    return f && !f->isNull() ? f->asString() : QString();
}

double TF_NotasEntradaDetalhe::numero(const char* campo) const
{
    plat::db::Field* f = notaEntrada()->findField(QString::fromLatin1(campo));
    // Absent, null and 0 cannot be told apart in the result. Rules that must distinguish them use
    // valor and test for null.
    return f ? numeroDe(*f) : 0.0;
}

void TF_NotasEntradaDetalhe::define(const char* campo, const Variant& v)
{
    // Writing the value a field already holds would leave a viewed invoice "changed".
    plat::db::Field& f = notaEntrada()->field(QString::fromLatin1(campo));
    // Writes on a real difference: both null, or both filled with equal values, returns early;
    // null against a value goes on. This lets the show steps and exit rules call define freely.
    // Columns that may be absent are tested with findField by the callers beforehand.
    if (f.isNull() == v.isNull() && (v.isNull() || f.value() == v)) return;
    garanteEdicao();
    f.setValue(v);
}

void TF_NotasEntradaDetalhe::reabre(Query& q, const char* parametro, const Variant& v)
{
    // Closes before binding because the new parameter takes effect with the next opening. A null
    // parameter name reopens a statement that has no parameters.
    q.close();
    if (parametro) q.params.byName(QString::fromLatin1(parametro)).setValue(v);
    q.open();
}

// Kept as a flag instead of being worked out from the invoice, because two things set it: the
// origin in FormShow and then, in MostraFolders, the category's own return flag. The search and
// saidaParte read the result.
bool TF_NotasEntradaDetalhe::modoCliente() const { return modoClienteAtivo_; }

// ---------------------------------------------------------------------------------------------
// Creation, show and close.

void TF_NotasEntradaDetalhe::FormCreate()
{
    TF_DetailGrid2::FormCreate();
    // The item editors come with their own screens; the tax and freight tabs are a component,
    // and so is the tab "Financeiro".
    impostosCria();
    // Must follow impostosCria: financeiroCria also assigns the freight callback of the tax
    // component and would meet a null pointer otherwise.
    financeiroCria();
}

void TF_NotasEntradaDetalhe::FormDestroy()
{
    // FormShow may have left the supply flag at 1 in the database session; it goes back to 0 with
    // the form. An exception must not escape while the form is being destroyed.
    try {
        SetarNotaSuprimento(0);
    } catch (const std::exception&) {
        // The connection may already be gone when the library unloads.
    }
}

void TF_NotasEntradaDetalhe::FormShow()
{
    // Prepares the screen for the invoice the list stands on. The same object is shown again and
    // again, so each visibility, label, binding and flag that depends on the invoice has to be set
    // in both directions here; whatever is skipped keeps the state of the previous invoice.
    Query& n = *notaEntrada();
    const Variant chave = valor("SEQUENCIAL_NOTA_ENTRADA");
    const bool devolucao = texto("DESC_ORIGEM") == u"DEVOLUCAO";
    const QString origem = texto("ORIGEM");
    // Invoices of origin F and E follow the same rules almost everywhere: their items are free
    // descriptions or species instead of materials, and their totals need an authorised user.
    const bool fe = origem == u"F" || origem == u"E";

    // 1.
    dif_mercadoria = 0;
    // Cleared at the start and again in step 15, because the steps in between write to the invoice
    // and none of that may count as a change to an item.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    ExibeChaveAcesso();
    pinta(DBEditSubstituicao, false);
    // Goes through ativaPagina so that this change of page does not run the tab-change handler,
    // which would reopen finance data still belonging to the earlier invoice.
    ativaPagina(TabSheet1);
    FirstTabField = DBEdit28;
    TF_DetailGrid2::FormShow();
    // 2.
    reabre(*Q_Parametros, "CODIGO_EMPRESA", valor("CODIGO_EMPRESA"));
    // 3.
    const Variant gerar = U_KALVO::LeConfiguracao(QStringLiteral("GERAR_ITEM_ENTRADA"));
    // An absent or empty setting counts as 0.
    GERAR_ITEM_ENTRADA = gerar.isEmptyOrNull() ? 0 : int(gerar.toDouble());
    alterou_tributacao = false;
    // 4.
    modoClienteAtivo_ = devolucao;
    // A first setting by origin alone. MostraFolders repeats it later with the category's return
    // flag added, so a category can turn an invoice of another origin into a customer's as well.
    LabelParte->setText(devolucao ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
    DBEdit1->setDataField(devolucao ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
    DBEditRazaoSocial->setDataField(devolucao ? QStringLiteral("RAZAO_SOCIAL_CLIENTE") : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
    if (devolucao) B_Sair->setEnabled(true);
    // 5.
    reabre(*Q_Titulo_Pagar, "SEQUENCIAL_NOTA_ENTRADA", chave);
    // Opening this query fires aposVencimentos, which decides whether the entry date may be
    // edited; no separate call is needed here.
    reabre(*Q_Vencimentos_Nota, "SEQUENCIAL_NOTA_ENTRADA", chave);
    // Opened for every origin, returns included, where it simply finds what the invoice has. Its
    // afterOpen handler sets the formats and the modify button.
    reabre(*Q_Item_Entrada, "SEQUENCIAL_NOTA_ENTRADA", chave);
    reabre(*Q_UF, nullptr, Variant());
    impostosReabre();
    // 6.
    auto configuracao = [](const char* nome) {
        // Reads a numeric setting, with absent or empty counted as 0, so the comparisons with 1
        // below leave a feature off unless it was switched on.
        const Variant v = U_KALVO::LeConfiguracao(QString::fromLatin1(nome));
        return v.isEmptyOrNull() ? 0 : int(v.toDouble());
    };
    const bool documento = configuracao("Documento_Nota_Entrada") == 1;
    DBEdit25->setVisible(documento);
    if (documento) setTabOrder(DBEdit25, DBEdit30);
    const bool complemento = configuracao("VISUALIZA_NUMERO_COMPLEMENTO") == 1;
    DBEdit30->setVisible(complemento);
    LabelComplemento->setVisible(complemento);
    pnlEmpenho->setVisible(configuracao("Utiliza_Objeto_Custo_Entrada") == 1);
    // 7.
    reabre(*Q_TipoLigacao, nullptr, Variant());
    // The two lists are opened before the call that follows, because that call may fill in the
    // company's default codes and the combos need the lists to show their descriptions.
    reabre(*Q_GrupoTensao, nullptr, Variant());
    ConfiguraNotaEnergiaEletrica();
    // 8.
    if (n.state() == plat::db::DataSetState::Edit) numero_antigo = int(numero("NOTA_ENTRADA"));
    // 9.
    Panel3->setEnabled(origem != u"R");
    // 10.
    int suprimento = 0;
    // Starts from no items page at all, so that a page of the previous invoice cannot remain. The
    // three alternative datasets are closed as well, and below just the one that is displayed is
    // opened again.
    for (TabSheet* t : {TabSheetItens, TabSheetServicos, TabSheetItensNota, TabSheetEspecie, TabSheetDevolucao})
        PageControl1->setTabVisible(t, false);
    Q_ItemNotaServico->close();
    Q_ItemEspecieNota->close();
    Q_Item_Devolucao->close();
    if (!devolucao) {
        impostosIncluirExcluir(true);
        if (!fe) {
            PageControl1->setTabVisible(TabSheetItens, true);
            GroupBoxComplemento->setVisible(true);
            PnlComplemento->setVisible(true);
            // The supply flag becomes 1 in this branch alone: no customer return and no origin F
            // or E. Step 11 hands it to the database package.
            suprimento = 1;
        } else if (numero("AUTOMATICA") != 0) {
            PageControl1->setTabVisible(TabSheetEspecie, true);
            // AUTOMATICA decides between the two item forms of origins F and E: a nonzero value
            // means species, 0 or null free descriptions. MostraFolders applies the same test, so
            // the two places must change together.
            reabre(*Q_ItemEspecieNota, "SEQUENCIAL_NOTA_ENTRADA", chave);
        } else {
            PageControl1->setTabVisible(TabSheetItensNota, true);
            reabre(*Q_ItemNotaServico, "SEQUENCIAL_NOTA_ENTRADA", chave);
        }
    } else {
        PageControl1->setTabVisible(TabSheetDevolucao, true);
        // On a customer return the buttons for adding and deleting taxes are closed; step 16 then
        // closes modifying too.
        impostosIncluirExcluir(false);
        reabre(*Q_Item_Devolucao, "SEQUENCIAL_NOTA_ENTRADA", chave);
    }
    // 11.
    MostraFolders();
    SetarNotaSuprimento(suprimento);
    // 12.
    const bool autorizado = usuario_autorizado_alterar_notas();
    if (fe) {
        // For origins F and E the rural property may be chosen, while the product total and the
        // invoice total open just for a user with the right to alter invoice values.
        pinta(DBEdit32, true);
        SpeedButton5->setEnabled(true);
        pinta(DBEdit37, autorizado);
        pinta(DBEdit42, autorizado);
    } else if (origem == u"D" && texto("SITUACAO_NFE") != u"A") {
        // A return whose NF-e is not in situation A can still be edited. The whole panel is
        // enabled first and the exceptions are closed afterwards; in the reverse order the general
        // call would undo them.
        U_KALVO::HabilitaControles(Panel3, true);
        pinta(DBEdit32, false);
        SpeedButton5->setEnabled(false);
        GroupBoxComplemento->setVisible(false);
        pinta(DBEdit37, autorizado);
        pinta(DBEdit42, autorizado);
    } else if (origem == u"D") {
        // Origin D with its NF-e in situation A: the data panel is closed as a whole, so the
        // user's authorisation makes no difference.
        U_KALVO::HabilitaControles(Panel3, false);
    } else if (!devolucao) {
        pinta(DBEdit32, false);
        SpeedButton5->setEnabled(false);
        // For the remaining origins the two totals need no special right. Origin R also arrives
        // here, but Qt keeps the children of a disabled widget disabled, so they stay closed with
        // the panel that step 9 disabled.
        pinta(DBEdit37, true);
        pinta(DBEdit42, true);
    }
    // 13.
    Valida_UF_Destino();
    // 14.
    plano_contas_unificado = configuracao("plano_contas_unificado");
    // Restricted to an invoice already being edited, because verifica_conta_contabil puts the row
    // into edit mode and may write the cost object. Running it on a viewed invoice would turn
    // viewing into changing.
    if (n.state() == plat::db::DataSetState::Edit && plano_contas_unificado == 1) verifica_conta_contabil(valor("CODIGO_EMPENHO"));
    LabelEmpenho->setText(plano_contas_unificado == 1 ? QString::fromUtf8("Conta Contábil") : QStringLiteral("Empenho"));
    // 15.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    // 16.
    if (PageControl1->tabVisible(TabSheetDevolucao)) impostosBloqueiaDevolucao();
    // 17.
    PageControl1->setTabVisible(TabSheetFinanceiro,
                                origem == u"M" && !U_KALVO::LeConfiguracao(QStringLiteral("Data_Sistema_Custo_NE")).isEmptyOrNull());
    // The component learns the chart of accounts and whether the material page is visible before
    // it opens the invoice's rows; the visibility is final at this point, since MostraFolders has
    // run.
    abaFinanceiro_->ConfiguraGrade(plano_contas_unificado, PageControl1->tabVisible(TabSheetItens));
    abaFinanceiro_->Abre(chave);
    // 18.
    new_descontos = old_descontos = numero("DESCONTOS");
    // 19.
    const Variant pais = paisDaEmpresa();
    // Country code 5860 switches the screen to the IVA variant. A company without a country keeps
    // the ordinary one.
    const bool paraguai = !pais.isEmptyOrNull() && int(pais.toDouble()) == 5860;
    PnlControleTimbrado->setVisible(paraguai);
    // The column is looked up by its field and skipped when the grid does not have it. The caption
    // is set for both cases, as the previous invoice may have belonged to a company of another
    // country.
    if (const int icms = DBGrid3->columnOf(QStringLiteral("ICMS")); icms >= 0) {
        DBGrid3->column(icms).caption = paraguai ? QStringLiteral("IVA") : QStringLiteral("ICMS");
        DBGrid3->columnsChanged();
    }
    // Comes last because it sets the enabled state of the tax change button in both directions and
    // so has the final word over the earlier steps.
    impostosPais(paraguai);
}

void TF_NotasEntradaDetalhe::FormClose(CloseAction& action)
{
    // The base class goes first, since it may refuse the close by setting the action to None,
    // which the last line respects.
    TF_DetailGrid2::FormClose(action);
    // A tax change may have been made on this form or inside the tax component. Either one is
    // enough to have the package validate the invoice's taxes, once, on the way out.
    if (abaImpostos_ && abaImpostos_->alterou_tributacao) alterou_tributacao = true;
    if (alterou_tributacao) {
        Query bloco;
        bloco.sql.assign({QStringLiteral("BEGIN"), QStringLiteral(" KALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO(:SEQUENCIAL_NOTA);"),
                          QStringLiteral("END;")});
        bloco.params.byName(QStringLiteral("SEQUENCIAL_NOTA")).setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
        bloco.execSql();
    }
    // The cost distribution is checked only if the form would really close. When it does not
    // agree, the close is cancelled and VerificaDistribuicaoCusto has already brought the user to
    // the finance page.
    if (action != CloseAction::None && !VerificaDistribuicaoCusto()) action = CloseAction::None;
}

bool TF_NotasEntradaDetalhe::VerificaDistribuicaoCusto()
{
    // The distribution is compared with the invoice total plus the item changes gathered since the
    // show. With a total of 1000 and an item raised from 200 to 250, dif_mercadoria is 50 and the
    // amount passed is 1050. Before the finance tab exists there is nothing to check, and the
    // answer is true.
    if (!abaFinanceiro_ ||
        abaFinanceiro_->VerificaDistribuicao(numero("VALOR_TOTAL") + dif_mercadoria, PageControl1->activePage() == TabSheetFinanceiro))
        return true;
    // On a refusal the user is taken to the distribution grid with the invoice in edit mode, ready
    // to correct it.
    ativaPagina(TabSheetFinanceiro);
    if (canFocus(abaFinanceiro_->DBGrid9)) setActiveControl(abaFinanceiro_->DBGrid9);
    garanteEdicao();
    return false;
}

void TF_NotasEntradaDetalhe::ativaPagina(TabSheet* pagina)
{
    // The flag is read by the page control's change handler, so a page chosen by the code does not
    // reload data as a click by the user would. It covers just the duration of the change.
    trocandoAba_ = true;
    PageControl1->setActivePage(pagina);
    trocandoAba_ = false;
}

void TF_NotasEntradaDetalhe::FocaControle(const QString& nome, bool mudaParaDados)
{
    // The page has to change first: a control on a page that is not displayed is not visible and
    // would be skipped below.
    if (mudaParaDados) ativaPagina(TabSheet1);
    if (nome.isEmpty()) return;
    // An unknown name, a hidden control or one that cannot take the focus is passed over without
    // an error, because this usually runs right after a message and must not hide it behind a
    // second problem.
    if (auto* w = findChild<QWidget*>(nome); w && w->isVisible() && canFocus(w)) setActiveControl(w);
}

// ---------------------------------------------------------------------------------------------
// Routines of the show.

void TF_NotasEntradaDetalhe::MostraFolders()
{
    // Runs on the show and again when the category is left, so origin and category are read afresh
    // here. It may write to the invoice, but the display fields and clearings that depend on the
    // category are written just while the row is being edited.
    const bool devolucao = texto("DESC_ORIGEM") == u"DEVOLUCAO";
    const QString origem = texto("ORIGEM");
    const bool fe = origem == u"F" || origem == u"E";
    const Variant categoria = valor("SEQUENCIAL_CATEGORIA_ENTRADA");
    // 1. Visibilities are applied once at the end: hiding a panel that stays visible would take
    // the focus away from a control in it.
    bool grupo = false, transportadoraVisivel = false, complementoVisivel = false;
    // 2.
    if (editando()) {
        // Looks the category up under the permission rule, so one the user may not use is treated
        // like an unknown one and its name is blanked.
        auto c = linhaUnica(sqlPermitidas(QStringLiteral("C.descricao, C.nota_transferencia_icms, NVL(C.possui_regime_especial, 0) possui_regime_especial")) +
                           QStringList{QStringLiteral("   AND C.Sequencial_Categoria_Entrada = :categoria")},
                       {{"categoria", categoria}});
        if (c) {
            define("NOME_CATEGORIA", c->field(QStringLiteral("DESCRICAO")).value());
            // These two values are kept because the item checks hand them to the ICMS rules much
            // later. They are refreshed only while the invoice is being edited.
            vnotaTransferenciaICMS = numeroDe(c->field(QStringLiteral("NOTA_TRANSFERENCIA_ICMS")));
            V_PossuiRegimeEspecial = numeroDe(c->field(QStringLiteral("POSSUI_REGIME_ESPECIAL")));
        } else if (notaEntrada()->findField(QStringLiteral("NOME_CATEGORIA"))) {
            define("NOME_CATEGORIA", QString());
        }
    }
    // 3.
    auto c = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(servicos, 0) servicos, NVL(frete, 0) frete, NVL(estoque, 0) estoque,"),
                    QStringLiteral("       NVL(livro_fiscal, 0) livro_fiscal, NVL(conta_debito, 0) conta_debito,"),
                    QStringLiteral("       NVL(objeto_custo_item_nota_entrada, 0) objeto_custo_item_nota_entrada, NVL(devolucao, 0) devolucao,"),
                    QStringLiteral("       NVL(imprime_nota_devolucao, 0) imprime_nota_devolucao, NVL(registro_88_grf, 0) registro_88_grf,"),
                    QStringLiteral("       NVL(importacao, 0) importacao, NVL(nota_complemento, 0) nota_complemento"),
                    QStringLiteral("  FROM KALVO_MAT.Categoria_Nota_Entrada WHERE Sequencial_Categoria_Entrada = :categoria")},
                   {{"categoria", categoria}});
    // Without a category row none of the flags below is known, and the pages stay as FormShow
    // arranged them.
    if (!c) return;
    // Reads a flag of the category row. The statement already turned nulls into 0, so the
    // comparisons with 1 need no further test.
    auto flag = [&](const char* nome) { return c->field(QString::fromLatin1(nome)).asInteger(); };
    // 4.
    if (editando() && notaEntrada()->findField(QStringLiteral("IMPRIME_NOTA"))) define("IMPRIME_NOTA", flag("imprime_nota_devolucao"));
    // 5.
    if (devolucao) {
        // On a customer return the category has no say in the items page: the returned products
        // are shown whatever its stock flag is.
        PageControl1->setTabVisible(TabSheetItens, false);
        PageControl1->setTabVisible(TabSheetDevolucao, true);
        PageControl1->setTabVisible(TabSheetItensNota, false);
        PageControl1->setTabVisible(TabSheetEspecie, false);
    } else if (flag("estoque") != 1 && flag("nota_complemento") != 1) {
        // A category that neither moves stock nor is a complement has no material page. The pages
        // for free descriptions and species are left as FormShow set them.
        PageControl1->setTabVisible(TabSheetItens, false);
    } else if (!fe) {
        PageControl1->setTabVisible(TabSheetItens, true);
    } else {
        PageControl1->setTabVisible(TabSheetItens, false);
        // Repeats FormShow's choice between species and free descriptions, because leaving the
        // category edit calls this routine without the rest of the show.
        const bool especie = numero("AUTOMATICA") != 0;
        PageControl1->setTabVisible(TabSheetEspecie, especie);
        PageControl1->setTabVisible(TabSheetItensNota, !especie);
    }
    // 6.
    grupo = true;
    const bool importacao = flag("importacao") == 1;
    // The category's registro_88_grf flag counts for origin M only; on another origin it does not
    // open the carrier panel.
    const bool grf = flag("registro_88_grf") == 1 && origem == u"M";
    // The carrier panel's groups are switched separately, because the cases below combine them
    // differently: both for imports and flagged categories, the carrier alone for origins F and E,
    // neither for a plain freight category.
    auto transporteCompleto = [&](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelModalidadeTransporte, DBEdit17, b_modalidade, DBEditDescricaoModalidade})
            w->setVisible(on);
    };
    auto transportadora = [&](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{LabelTransportadora, DBEdit52, SpeedButton10, DBEditRazaoTransportadora,
                                                          LabelPlaca, DBEditPlaca, DBEditUFPlaca})
            w->setVisible(on);
    };
    // None of the reasons to show transport data applies. While editing, the transport columns are
    // also emptied, so that values entered under another category are not saved unseen. Columns
    // the dataset does not have are skipped.
    if (!fe && !importacao && !grf) {
        grupo = false;
        if (editando()) {
            for (const char* campo : {"CODIGO_MODALIDADE_TRANSPORTE", "SEQUENCIAL_TRANSPORTADORA", "PLACA_VEICULO", "UF_PLACA",
                                      "DESCRICAO_MODALIDADE_TRANSP", "RAZAO_SOCIAL_TRANSPORTADORA", "PESO_LIQUIDO", "PESO_BRUTO"})
                if (notaEntrada()->findField(QString::fromLatin1(campo)) && !valor(campo).isNull()) define(campo, Variant::null());
        }
    } else if (!fe) {
        // Imports and flagged categories of other origins get the full, editable panel. An import
        // has no livestock purchase order, so those three controls are hidden for it.
        transportadoraVisivel = true;
        transportadora(true);
        transporteCompleto(true);
        U_KALVO::HabilitaControles(PnlTransportadora, true);
        complementoVisivel = true;
        for (QWidget* w : std::initializer_list<QWidget*>{LabelOrdemCompra, DBEdit51, SpeedButton9}) w->setVisible(!importacao);
    } else {
        // For origins F and E the carrier can be seen but not changed, and the transport mode is
        // left out.
        transportadoraVisivel = true;
        transportadora(true);
        transporteCompleto(false);
        U_KALVO::HabilitaControles(PnlTransportadora, false);
    }
    // 7.
    Q_ModalidadeFrete->close();
    // Reopened here because the version comes from the company's parameters; a company without a
    // parameter row is treated as version 3.10.
    Q_ModalidadeFrete->params.byName(QStringLiteral("VERSAO_XML_NFE"))
        .setValue(Q_Parametros->isEmpty() ? Variant(QStringLiteral("3.10")) : Q_Parametros->field(QStringLiteral("VERSAO_XML_NFE")).value());
    Q_ModalidadeFrete->open();
    // A freight category whose transport panel was not opened by the cases above still needs to
    // show the freight mode. Carrier, transport mode and city edits are hidden and what remains is
    // disabled.
    if (flag("frete") == 1 && !transportadoraVisivel) {
        grupo = true;
        transportadoraVisivel = true;
        transportadora(false);
        transporteCompleto(false);
        for (QWidget* w : std::initializer_list<QWidget*>{DBEdit19, btnCidadeOrigem, DBEdit22, btnCidadeDestino}) w->setVisible(false);
        U_KALVO::HabilitaControles(PnlTransportadora, false);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{DBEdit19, btnCidadeOrigem, DBEdit22, btnCidadeDestino}) w->setVisible(true);
    }
    // The decisions gathered so far are applied at this point, once each, so that a panel that
    // stays visible is not hidden in between.
    GroupBoxComplemento->setVisible(grupo);
    PnlTransportadora->setVisible(transportadoraVisivel);
    PnlComplemento->setVisible(complementoVisivel);
    // The height limit of 0 makes the hidden panel give up its space for certain; 67 gives it room
    // again when it returns.
    PnlComplemento->setMaximumHeight(complementoVisivel ? 67 : 0);
    // 8.
    PageControl1->setTabVisible(TabSheetRateioFrete, false);
    // 9.
    const int livro = flag("livro_fiscal"), debito = flag("conta_debito");
    // The tax page appears if the category writes to the fiscal book or has a debit account;
    // either flag being nonzero is enough.
    PageControl1->setTabVisible(TabSheetImpostos, livro != 0 || debito != 0);
    // The groups inside the page follow finer rules than the page. The ICMS group needs the fiscal
    // book, the second argument asks for its taller form, and the third shows the other taxes for
    // a debit account, origins F and E or a customer return.
    impostosGrupos(livro == 1, (debito == 1 && origem == u"M") || fe || devolucao, debito == 1 || fe || devolucao);
    // 10.
    const Variant objeto = U_KALVO::LeConfiguracao(QStringLiteral("Utiliza_Objeto_Custo_Entrada"));
    // When the category asks for the cost object per item, the header's own cost panel would be a
    // second place for the same information, so it is hidden again after FormShow displayed it.
    if (!objeto.isEmptyOrNull() && int(objeto.toDouble()) == 1 && flag("objeto_custo_item_nota_entrada") == 1) pnlEmpenho->setVisible(false);
    // 11.
    const bool cliente = devolucao || flag("devolucao") == 1;
    // Final setting of the party mode. A category marked as a return makes the party a customer
    // even if the invoice's origin is different; the label, both bound edits and saidaParte follow
    // this one decision.
    modoClienteAtivo_ = cliente;
    LabelParte->setText(cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor"));
    DBEdit1->setDataField(cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"));
    DBEditRazaoSocial->setDataField(cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE") : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"));
    // The tax number of the party not in use is emptied, so an invoice does not keep a customer's
    // and a supplier's number together. define leaves the row alone when it is null already.
    const char* limpa = cliente ? "CGC_FORNECEDOR" : "CGC_CLIENTE";
    // An empty text is null in the database.
    define(limpa, Variant::null());
    // 12.
    const bool servicos = (flag("servicos") == 1 && !PageControl1->tabVisible(TabSheetItensNota) && !PageControl1->tabVisible(TabSheetEspecie)) ||
                          (flag("frete") == 1 && !PageControl1->tabVisible(TabSheetDevolucao) &&
                           !PageControl1->tabVisible(TabSheetItensNota) && !PageControl1->tabVisible(TabSheetEspecie));
    // The service page replaces the material page: when it is shown the other is hidden in the
    // next line. Invoices whose items are free descriptions or species do not get it.
    PageControl1->setTabVisible(TabSheetServicos, servicos);
    if (servicos) PageControl1->setTabVisible(TabSheetItens, false);
    // Only the grid on display follows the items (both show the same dataset).
    DBGrid10->setDataSource(servicos ? DS_Item_Entrada : nullptr);
}

void TF_NotasEntradaDetalhe::Valida_UF_Destino()
{
    // Cleared before the lookup, so an invoice whose category cannot be found does not inherit the
    // previous invoice's demand for a remittance note.
    vRealizaApontamentoRetornoNotaRemessa = 0;
    auto c = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(frete, 0) frete, NVL(informar_equipamento_item, 0) informar_equipamento_item,"),
                    QStringLiteral("       NVL(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM"),
                    QStringLiteral("  FROM KALVO_MAT.Categoria_Nota_Entrada WHERE Sequencial_Categoria_Entrada = :categoria")},
                   {{"categoria", valor("SEQUENCIAL_CATEGORIA_ENTRADA")}});
    if (!c) return;
    // Read much later by validaItemEntrada: with 1 an item must name its remittance note,
    // otherwise the item's note is cleared.
    vRealizaApontamentoRetornoNotaRemessa = c->field(QStringLiteral("REALIZAR_APONTAMENTO_RET_REM")).asInteger();
    const bool frete = c->field(QStringLiteral("FRETE")).asInteger() == 1;
    LabelUFDestino->setVisible(frete);
    DBLookupUFDestino->setVisible(frete);
    if (frete) {
        // The destination list is read just for freight categories, the ones that show the combo.
        reabre(*Q_UF_Destino, nullptr, Variant());
    } else {
        Q_UF_Destino->close();
        // A destination left over from a freight category is removed when the category changes to
        // another kind. The null test keeps a viewed invoice without destination out of edit mode.
        if (!valor("UF_DESTINO").isNull()) {
            garanteEdicao();
            define("UF_DESTINO", Variant::null());
        }
    }
}

void TF_NotasEntradaDetalhe::ExibeChaveAcesso()
{
    // The key can be typed when the document model is electronic and the company does not print
    // the note itself, that is, IMPRIME_NOTA is 0. MostraFolders may have just rewritten
    // IMPRIME_NOTA, which is why saidaCategoria calls this afterwards.
    const Variant eletronico = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.MODELO_DOCUMENTO_EFD"), QStringLiteral("ELETRONICO"),
                                                   QStringLiteral("ID_MODELO_DOCUMENTO_EFD"), QString(), valor("ID_MODELO_DOCUMENTO_EFD"));
    const bool habilita = numero("IMPRIME_NOTA") == 0 && !eletronico.isEmptyOrNull() && eletronico.toDouble() == 1;
    pinta(DBEdit_ChaveAcessoNFe, habilita);
}

void TF_NotasEntradaDetalhe::verifica_conta_contabil(const Variant& codigo_empenho)
{
    Q_ContaContabil->close();
    // The commitment code is compared with the account as text, so it is bound as a string; a null
    // stays null instead of becoming an empty text.
    Q_ContaContabil->params.byName(QStringLiteral("CODIGO_EMPENHO")).setValue(codigo_empenho.isNull() ? Variant::null() : Variant(codigo_empenho.toString()));
    Q_ContaContabil->params.byName(QStringLiteral("CODIGO_EMPRESA")).setValue(valor("CODIGO_EMPRESA"));
    Q_ContaContabil->open();
    // From here on the invoice is being edited whether or not a value changes, so callers take
    // care to come here just when that is acceptable.
    garanteEdicao();
    const bool tem = !Q_ContaContabil->isEmpty();
    // An account that was not found counts as having neither a cost centre nor cost objects and
    // ends in the last branch.
    const int centro = tem ? Q_ContaContabil->field(QStringLiteral("POSSUI_CENTRO_CUSTO")).asInteger() : 0;
    const int objetos = tem ? Q_ContaContabil->field(QStringLiteral("POSSUI_OBJETO_CUSTO")).asInteger() : 0;
    // Three outcomes. One cost object under a cost centre is filled in and locked, as there is
    // nothing to choose. A cost centre with another count, say 3, leaves the edit open for a
    // choice. No cost centre clears the object and locks the edit, so that no stale code is saved.
    if (centro == 1 && objetos == 1) {
        define("CODIGO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value());
        if (notaEntrada()->findField(QStringLiteral("DESCRICAO_OBJETO_CUSTO")))
            define("DESCRICAO_OBJETO_CUSTO", Q_ContaContabil->field(QStringLiteral("DESCRICAO")).value());
        SpeedButton7->setEnabled(false);
        somenteLeitura(DBEdit47, true);
    } else if (centro != 0) {
        SpeedButton7->setEnabled(true);
        somenteLeitura(DBEdit47, false);
    } else {
        define("CODIGO_OBJETO_CUSTO", Variant::null());
        if (notaEntrada()->findField(QStringLiteral("DESCRICAO_OBJETO_CUSTO"))) define("DESCRICAO_OBJETO_CUSTO", Variant::null());
        SpeedButton7->setEnabled(false);
        somenteLeitura(DBEdit47, true);
    }
}

bool TF_NotasEntradaDetalhe::usuario_autorizado_alterar_notas()
{
    // The employee record is found by the database user name. No record, or a null flag, means the
    // user is not authorised.
    auto f = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(ALTERAR_VALOR_NOTA, 0) ALTERAR_VALOR_NOTA FROM KALVO_RH.FUNCIONARIO"),
                    QStringLiteral(" WHERE USERNAME = TRIM(USER)")}, {});
    return f && f->field(0).asInteger() == 1;
}

bool TF_NotasEntradaDetalhe::validar_emissao_compra()
{
    // True when the category's flag is 1. An unknown category or a null flag gives false, so the
    // comparison with the purchase order's date is not demanded.
    auto c = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(validar_emissao_ordem_compra, 0) FROM KALVO_MAT.categoria_nota_entrada"),
                    QStringLiteral(" WHERE sequencial_categoria_entrada = :categoria")},
                   {{"categoria", valor("SEQUENCIAL_CATEGORIA_ENTRADA")}});
    return c && c->field(0).asInteger() == 1;
}

// The block commits, and in Oracle that ends the session's whole open transaction, not just this
// call. It must not be placed between the steps of a save that could still need a rollback.
void TF_NotasEntradaDetalhe::SetarNotaSuprimento(int v_nota_suprimento)
{
    Query bloco;
    bloco.sql.assign({QStringLiteral("Begin"), QStringLiteral("  Kalvo_mat.pkg_nota_entrada.set_nota_suprimento(:p_nota_suprimento);"),
                      QStringLiteral("commit;"), QStringLiteral("End;")});
    bloco.params.byName(QStringLiteral("p_nota_suprimento")).setValue(v_nota_suprimento);
    bloco.execSql();
}

void TF_NotasEntradaDetalhe::ConfiguraNotaEnergiaEletrica()
{
    // Called on the show and again when the document model is left. The code is trimmed because
    // the comparisons below need the exact two characters.
    const QString modelo = texto("CODIGO_MODELO_DOCUMENTO").trimmed();
    const bool energia = modelo == u"06" || modelo == u"28" || modelo == u"29";
    auto zera = [&](const char* campo, const Variant& v) { define(campo, v); };
    if (!energia) {
        // Null already means none: only a filled value is set to 0.
        for (const char* campo : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"})
            if (numero(campo) != 0) zera(campo, 0);
        // Another model: after the two codes were set to 0 where they held a value, the panel is
        // hidden and the company's defaults are not consulted.
        pnlNotaEnergiaEletrica->setVisible(false);
        return;
    }
    pnlNotaEnergiaEletrica->setVisible(true);
    auto p = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ CODIGO_TIPO_LIGACAO, CODIGO_GRUPO_TENSAO FROM KALVO_MAT.PARAMETRO_MATERIAIS"),
                    QStringLiteral(" WHERE CODIGO_EMPRESA = :empresa")},
                   {{"empresa", valor("CODIGO_EMPRESA")}});
    if (!p) return;
    for (const char* campo : {"CODIGO_TIPO_LIGACAO", "CODIGO_GRUPO_TENSAO"}) {
        // A company default goes in just where the invoice has none. A connection type of 2 on the
        // invoice is kept; a null or 0 with a parameter of 3 becomes 3; a null, 0 or negative
        // parameter changes nothing.
        const plat::db::Field& param = p->field(QString::fromLatin1(campo));
        if (numero(campo) == 0 && !param.isNull() && param.asFloat() > 0) zera(campo, param.value());
    }
}

void TF_NotasEntradaDetalhe::MostraPlacaVeiculo(bool visible)
{
    // Switches the plate edits alone and leaves the carrier as it is. saidaModalidadeTransporte
    // calls it according to the chosen mode.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelPlaca, DBEditPlaca, DBEditUFPlaca}) w->setVisible(visible);
}

void TF_NotasEntradaDetalhe::aposVencimentos()
{
    // The handler is wired to opening and closing; when the query is closed there is nothing to
    // count and the date edit keeps its state.
    if (!Q_Vencimentos_Nota->active()) return;
    // For customer returns and for an NF-e in situation A the date's state is decided elsewhere in
    // the show, and this handler must not reopen it.
    if (texto("DESC_ORIGEM") == u"DEVOLUCAO" || texto("SITUACAO_NFE") == u"A") return;
    // ROWNUM = 1 stops at the first item linked to a material, as one is enough. The entry date
    // can be changed only while the invoice has neither a payable title nor such an item.
    auto item = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ 1 FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :seq"),
                       QStringLiteral("   AND SEQUENCIAL_MATERIAL IS NOT NULL AND ROWNUM = 1")},
                      {{"seq", valor("SEQUENCIAL_NOTA_ENTRADA")}});
    DBDateEdit3->setEnabled(Q_Vencimentos_Nota->isEmpty() && !item);
}

void TF_NotasEntradaDetalhe::PageControl1Change()
{
    // Runs for page changes made by the user, not those made through ativaPagina. The finance rows
    // are read again because work on another page may have changed them.
    abaFinanceiro_->Reabre();
    if (PageControl1->activePage() == TabSheetImpostos) impostosTrocaAba();
    // Detached and attached again so that the material grid takes its rows afresh from the dataset
    // when the user returns from another page.
    DBGrid3->setDataSource(nullptr);
    DBGrid3->setDataSource(DS_Item_Entrada);
}

void TF_NotasEntradaDetalhe::modificaItem(ToolButton* botao, Query& q, const char* editor)
{
    // The grids' menu leads here through the button, so a disabled button has to stop the editor
    // as well.
    if (!botao->isEnabled()) return;
    // With no row to modify the action ends without a message, and nothing below has to deal with
    // an empty dataset.
    if (!q.active() || q.isEmpty()) plat::abortSilently();
    // The item editors are screens of their own; until one is registered the registry says so.
    plat::ui::Form* f = ScreenRegistry::create(QString::fromLatin1(editor));
    // Just a screen of the item-editor kind can be driven further; something else registered under
    // the name is ignored.
    auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(f);
    if (!d) return;
    // Adjusts controls of an editor this class does not know in detail. They are found by object
    // name, and one that is not there is skipped.
    auto habilita = [f](const char* nome, bool on) {
        if (auto* w = f->findChild<QWidget*>(QString::fromLatin1(nome))) w->setEnabled(on);
    };
    // The material of an existing item is fixed: its code becomes read-only and the supplier
    // button is closed, while the warehouse may still be changed.
    if (&q == Q_Item_Entrada) {
        habilita("DBEdit11", true);
        habilita("b_almoxarifado", true);
        habilita("b_fornecedor", false);
        q.field(QStringLiteral("CODIGO_MATERIAL")).readOnly = true;
    } else if (&q == Q_ItemNotaServico) {
        habilita("DBEdit1", false);
        // Taxes of free-description items are generated when the editor commits. The callback goes
        // through the global pointer instead of capturing this object, because the editor may
        // outlive the detail.
        d->OnCommit = [](bool) {
            if (F_NotasEntradaDetalhe) F_NotasEntradaDetalhe->GeraTributacaoGadoAvulsa();
        };
    }
    // Control comes back when the editor is finished. The return's totals are recomputed even when
    // it ends with an exception, since rows may have been saved before it; the exception then goes
    // on to the caller.
    try {
        d->AlteraRegistro(q);
    } catch (...) {
        if (&q == Q_Item_Devolucao) CalculaValores();
        throw;
    }
    // Both follow-ups check for themselves whether there is work: the first needs a row that was
    // really changed and posted, the second a return dataset that is not being edited.
    if (&q == Q_Item_Entrada) FinalizaAlteracaoItem();
    else if (&q == Q_Item_Devolucao) CalculaValores();
}

// ---------------------------------------------------------------------------------------------
// Exit rules of the header.

void TF_NotasEntradaDetalhe::saidaEmpresa()
{
    // The name follows the code just while the invoice is being edited; passing through the edit
    // of a viewed invoice leaves it alone.
    if (!editando()) return;
    define("RAZAO_SOCIAL_EMPRESA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.Empresa"), QStringLiteral("Razao_Social"),
                                                       QStringLiteral("codigo_empresa"), QString(), valor("CODIGO_EMPRESA")));
}

void TF_NotasEntradaDetalhe::saidaCategoria()
{
    // Enters edit mode unconditionally, unlike most exit rules, because MostraFolders writes the
    // category's name and print flag only while editing. The access key comes last, as it depends
    // on that print flag.
    garanteEdicao();
    MostraFolders();
    Valida_UF_Destino();
    ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::saidaParte()
{
    if (!editando()) return;
    // Each column goes through define, so those already null are not written again.
    auto limpa = [&](std::initializer_list<const char*> campos) {
        for (const char* c : campos) define(c, Variant::null());
    };
    // The supplier's side is emptied before the customer is looked up. The columns with
    // CLIENTE_FORNECEDOR in their names hold whichever party is in use, so they are written in
    // both branches.
    if (modoCliente()) {
        define("CODIGO_FORNECEDOR", Variant::null());
        limpa({"RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
        // Several customers may share a tax number; ordering by code makes the lowest one win each
        // time instead of leaving the choice to the database.
        auto c = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ codigo_cliente, Razao_Social FROM KALVO_FIN.cliente WHERE cgc_cpf = :cgc ORDER BY codigo_cliente")},
                       {{"cgc", texto("CGC_CLIENTE")}});
        if (c) {
            define("CODIGO_CLIENTE", c->field(0).value());
            define("CODIGO_CLIENTE_FORNECEDOR", c->field(0).value());
            define("RAZAO_SOCIAL_CLIENTE", c->field(1).value());
            define("NOME_CLIENTE_FORNECEDOR", c->field(1).value());
        } else {
            // An unknown tax number clears the codes and names without a message. The number
            // itself stays as typed, so the user can see and correct it.
            define("CODIGO_CLIENTE", Variant::null());
            limpa({"CODIGO_CLIENTE_FORNECEDOR", "RAZAO_SOCIAL_CLIENTE", "NOME_CLIENTE_FORNECEDOR"});
        }
        return;
    }
    // The mirror image for suppliers: first the customer's side is emptied, then the supplier is
    // sought, the lowest code first.
    limpa({"RAZAO_SOCIAL_CLIENTE", "NOME_CLIENTE_FORNECEDOR", "CODIGO_CLIENTE_FORNECEDOR"});
    define("CODIGO_CLIENTE", Variant::null());
    auto f = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ codigo_fornecedor, Razao_Social, id_entidade FROM KALVO_MAT.Fornecedor WHERE cgc = :cgc"),
                    QStringLiteral(" ORDER BY codigo_fornecedor")},
                   {{"cgc", texto("CGC_FORNECEDOR")}});
    if (f) {
        define("CODIGO_FORNECEDOR", f->field(0).value());
        define("CODIGO_CLIENTE_FORNECEDOR", f->field(0).value());
        define("RAZAO_SOCIAL_FORNECEDOR", f->field(1).value());
        define("NOME_CLIENTE_FORNECEDOR", f->field(1).value());
        // The entity is stored along with the supplier because the search of rural properties is
        // limited to it. An unknown supplier clears it again.
        define("ID_ENTIDADE", f->field(2).value());
    } else {
        define("CODIGO_FORNECEDOR", Variant::null());
        limpa({"CODIGO_CLIENTE_FORNECEDOR", "RAZAO_SOCIAL_FORNECEDOR", "NOME_CLIENTE_FORNECEDOR", "ID_ENTIDADE"});
    }
}

void TF_NotasEntradaDetalhe::saidaPropriedade()
{
    if (!editando()) return;
    const Variant id = valor("ID_PROPRIEDADE_RURAL");
    // Null and 0 both mean no property, and the description is then left as it is.
    if (id.isNull() || id.toDouble() == 0) return;
    define("PROPRIEDADE_RURAL", U_KALVO::BuscaCampo(QStringLiteral("KALVO_PEC.PROPRIEDADE_RURAL"), QStringLiteral("DESCRICAO"),
                                                    QStringLiteral("ID_PROPRIEDADE_RURAL"), QString(), id));
}

void TF_NotasEntradaDetalhe::saidaTransportadora()
{
    if (!editando()) return;
    const Variant t = valor("SEQUENCIAL_TRANSPORTADORA");
    // An explicit 0 ends the rule here, whereas a null code goes on, so the name is looked up
    // again and rewritten.
    if (!t.isNull() && t.toDouble() == 0) return;
    define("RAZAO_SOCIAL_TRANSPORTADORA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_VEN.TRANSPORTADORA"), QStringLiteral("RAZAO_SOCIAL"),
                                                              QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QString(), t));
}

void TF_NotasEntradaDetalhe::saidaIndice()
{
    if (!editando()) return;
    // The description is looked up afresh from the code on each exit; define writes it only if it
    // differs.
    define("DESCRICAO_INDICE", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.indice"), QStringLiteral("descricao"),
                                                   QStringLiteral("codigo_indice"), QString(), valor("CODIGO_INDICE")));
}

void TF_NotasEntradaDetalhe::saidaEmpenho()
{
    if (!editando()) return;
    const Variant codigo = valor("CODIGO_EMPENHO");
    // The description column is optional in the invoice dataset, so it is tested before writing.
    // It is refreshed before the blank test, so clearing the code also updates the description.
    if (notaEntrada()->findField(QStringLiteral("DESCRICAO_EMPENHO")))
        define("DESCRICAO_EMPENHO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.Empenho"), QStringLiteral("Descricao"),
                                                        QStringLiteral("codigo_empenho"), QString(), codigo));
    // A blank commitment is allowed: the account and activity checks below apply to a code that
    // was typed.
    if (DBEdit46->text().trimmed().isEmpty()) return;
    if (plano_contas_unificado == 1) verifica_conta_contabil(codigo);
    auto e = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ ativo, tipo_empenho_financeiro FROM KALVO_GER.Empenho WHERE codigo_empenho = :codigo")},
                   {{"codigo", codigo.toString()}});
    if (!e) return;
    // Shows the message, puts the focus back in the edit and then leaves by aborting. The lines
    // after a call to it count on not being reached.
    auto falha = [this](const char* mensagem) {
        messageDlg(QString::fromUtf8(mensagem), MsgType::Warning);
        FocaControle(QStringLiteral("DBEdit46"), false);
        plat::abortSilently();
    };
    // Null counts as 0 in both tests, so a commitment without an active flag is refused just like
    // an inactive one. The activity test comes first and decides which message appears.
    if (numeroDe(e->field(0)) == 0) falha("Empenho Desativado!!");
    if (numeroDe(e->field(1)) == 0) falha("Empenho não ativado para Financeiro!!");
}

void TF_NotasEntradaDetalhe::saidaObjetoCusto()
{
    if (!editando()) return;
    const Variant codigo = valor("CODIGO_OBJETO_CUSTO");
    if (notaEntrada()->findField(QStringLiteral("DESCRICAO_OBJETO_CUSTO")))
        define("DESCRICAO_OBJETO_CUSTO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.Objeto_Custo"), QStringLiteral("Descricao"),
                                                             QStringLiteral("codigo_objeto_custo"), QString(), codigo));
    if (DBEdit47->text().trimmed().isEmpty()) return;
    const Variant ativo = U_KALVO::BuscaCampo(QStringLiteral("KALVO_GER.Objeto_Custo"), QStringLiteral("ativo"),
                                              QStringLiteral("codigo_objeto_custo"), QString(), codigo);
    // An unknown code yields no value and is refused the same way as an inactive cost object, with
    // the focus sent back to the edit.
    if (ativo.isEmptyOrNull() || ativo.toDouble() == 0) {
        messageDlg(QString::fromUtf8("Objeto de Custo não esta Ativo!!"), MsgType::Warning);
        FocaControle(QStringLiteral("DBEdit47"), false);
        plat::abortSilently();
    }
}

void TF_NotasEntradaDetalhe::saidaModalidadeTransporte()
{
    // Stricter than the other rules: it acts in the Edit state alone, not on a row being inserted.
    if (notaEntrada()->state() != plat::db::DataSetState::Edit) return;
    const QString codigo = texto("CODIGO_MODALIDADE_TRANSPORTE").trimmed();
    // A blank code is valid and removes what was derived from the old one, including the flag that
    // the mode uses a plate.
    if (codigo.isEmpty()) {
        define("ID_MODALIDADE_TRANSPORTE", Variant::null());
        define("DESCRICAO_MODALIDADE_TRANSP", QString());
        define("UTILIZA_PLACA", 0);
        return;
    }
    auto m = linhaUnica({QStringLiteral("SELECT /*PRG#4407*/ id_modalidade_transporte, descricao, NVL(utiliza_placa, 0) utiliza_placa"),
                    QStringLiteral("  FROM KALVO_MAT.modalidade_transporte WHERE codigo_modalidade_transporte = :codigo")},
                   {{"codigo", codigo}});
    // An unknown mode stops here with the focus back in the edit, so the key, description and
    // plate flag of the earlier mode are not overwritten.
    if (!m) {
        messageDlg(QString::fromUtf8("Modalidade de Transporte não encontrada!"), MsgType::Warning);
        FocaControle(QStringLiteral("DBEdit17"), false);
        plat::abortSilently();
    }
    define("ID_MODALIDADE_TRANSPORTE", m->field(0).value());
    define("DESCRICAO_MODALIDADE_TRANSP", m->field(1).value());
    define("UTILIZA_PLACA", m->field(2).value());
    // The plate edits follow the mode just chosen, so a mode without a plate does not ask for one.
    MostraPlacaVeiculo(m->field(2).asInteger() == 1);
}

void TF_NotasEntradaDetalhe::saidaModeloDocumento()
{
    // Has no test for edit mode at the start, because it also adapts the screen to the model. It
    // enters edit mode just when something must be written, so a viewed invoice stays untouched.
    const QString codigo = texto("CODIGO_MODELO_DOCUMENTO").trimmed();
    auto limpa = [this] {
        garanteEdicao();
        define("DESCRICAO_MODELO_DOCUMENTO", Variant::null());
        define("ID_MODELO_DOCUMENTO_EFD", Variant::null());
    };
    if (codigo.isEmpty()) {
        // With no code there is something to clear only if a description or key is still stored;
        // testing that first avoids an edit without a change.
        if (!valor("DESCRICAO_MODELO_DOCUMENTO").isNull() || !valor("ID_MODELO_DOCUMENTO_EFD").isNull()) limpa();
    } else {
        auto m = linhaUnica({QStringLiteral("SELECT /*PRG #1754*/ Descricao, id_modelo_documento_efd FROM KALVO_FIS.modelo_documento_efd"),
                        QStringLiteral(" WHERE codigo = :codigo")},
                       {{"codigo", codigo}});
        if (!m) {
            // The values of the former model are removed before the message, so that an unknown
            // code is not left beside a valid-looking key. The focus call also switches to the
            // data page, where this edit lives.
            limpa();
            messageDlg(QString::fromUtf8("Modelo do Documento inválido ou não cadastrado!"), MsgType::Warning);
            FocaControle(QStringLiteral("DBEdtModeloDocumento"), true);
            plat::abortSilently();
        }
        // Compares the stored key with the one found: equal keys mean the code was not changed,
        // and nothing is written.
        if (!(valor("ID_MODELO_DOCUMENTO_EFD") == m->field(1).value())) {
            garanteEdicao();
            define("DESCRICAO_MODELO_DOCUMENTO", m->field(0).value());
            define("ID_MODELO_DOCUMENTO_EFD", m->field(1).value());
        }
        ConfiguraNotaEnergiaEletrica();
    }
    // Reached for a blank and for a valid code alike, since both may change whether an access key
    // can be typed.
    ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::saidaCidade(bool origem)
{
    if (!editando()) return;
    // The flag selects the pair of columns, the code read here and the description written below,
    // so the two must be switched together.
    const Variant id = valor(origem ? "ORIGEM_FRETE" : "DESTINO_FRETE");
    define(origem ? "CID_ORIG_DESC" : "CID_DEST_DESC",
           U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.cidade"), QStringLiteral("descricao"), QStringLiteral("id_cidade"), QString(), id));
}

void TF_NotasEntradaDetalhe::saidaTimbrado()
{
    if (!editando()) return;
    const Variant numeroTimbrado = valor("NUMERO_TIMBRADO");
    // Removing the number also removes the control record and the validity date taken from it.
    if (numeroTimbrado.isNull()) {
        define("ID_CONTROLE_TIMBRADO", Variant::null());
        define("DATA_VALIDADE", Variant::null());
        return;
    }
    // The number is valid for the invoice's supplier alone, so the supplier has to be filled in
    // before this rule can find it. The number is bound as text.
    auto t = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ id_controle_timbrado, data_validade FROM KALVO_FIS.controle_timbrado"),
                    QStringLiteral(" WHERE codigo_fornecedor = :fornecedor AND numero_timbrado = :numero")},
                   {{"fornecedor", valor("CODIGO_FORNECEDOR")}, {"numero", numeroTimbrado.toString()}});
    if (!t) {
        messageDlg(QString::fromUtf8("Número Timbrado inválido ou não cadastrado! Por favor, verifique!"), MsgType::Error);
        plat::abortSilently();
    }
    define("ID_CONTROLE_TIMBRADO", t->field(0).value());
    define("DATA_VALIDADE", t->field(1).value());
}

void TF_NotasEntradaDetalhe::saidaDescontos()
{
    // Saving moves the focus and the question opens a window, and either can make this edit lose
    // the focus again while the rule is still running. The guard makes the inner call return, and
    // the rollback object restores it even when an exception leaves the method.
    if (saindoDescontos_) return;
    const QScopedValueRollback<bool> saindo(saindoDescontos_, true);
    new_descontos = numero("DESCONTOS");
    // Nothing to do when the discount is unchanged, or when neither the old nor the new one is
    // above 0. From 0 to 50 and from 100 to 0 both go on, because in each case the items need a
    // new share.
    if (new_descontos == old_descontos || (new_descontos <= 0 && old_descontos <= 0)) return;
    // The statement returns the highest manual flag and the number of items in which the flag is
    // filled. A count of 0 ends the rule; a maximum of 1 means at least one item's taxes were
    // changed by hand.
    auto r = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ MAX(NVL(tributacao_alterada_manual, 0)) maior, COUNT(tributacao_alterada_manual) qtde"),
                    QStringLiteral("  FROM KALVO_MAT.item_entrada WHERE sequencial_nota_entrada = :seq")},
                   {{"seq", valor("SEQUENCIAL_NOTA_ENTRADA")}});
    if (!r || r->field(1).asInteger() <= 0) return;
    // Without manual changes nothing of the user's would be lost, so the discount is shared out
    // without asking.
    if (numeroDe(r->field(0)) != 1) {
        rateioValor();
        return;
    }
    if (messageDlg(QString::fromUtf8("Existem tributações que foram alteradas manualmente, devido a essa alteração as tributações "
                                     "serão reprocessadas e as alterações manuais serão perdidas, deseja continuar?"),
                   MsgType::Warning, Btn::YesNo) == Result::Yes) {
        rateioValor();
    } else {
        // Declining keeps the manual taxes and must therefore put the old discount back, or the
        // invoice and its items would no longer agree.
        garanteEdicao();
        define("DESCONTOS", old_descontos);
    }
}

void TF_NotasEntradaDetalhe::rateioValor()
{
    // The package works on the stored invoice, so the new discount is saved before it is called.
    // The base class's save is used directly, without the number log and the change of focus of
    // this class's own Grava.
    garanteEdicao();
    TF_DetailGrid2::Grava();
    // The save may have ended the edit state, and the user is still in the middle of editing the
    // invoice.
    garanteEdicao();
    Query bloco;
    bloco.sql.assign({QStringLiteral("begin "), QStringLiteral(" kalvo_mat.pkg_tributacao_entrada.gera_rateio_itens( :p_sequencial_nota_entrada); "),
                      QStringLiteral("end; ")});
    bloco.params.byName(QStringLiteral("p_sequencial_nota_entrada")).setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
    bloco.execSql();
}

// ---------------------------------------------------------------------------------------------
// Saving.

void TF_NotasEntradaDetalhe::Grava()
{
    Query& n = *notaEntrada();
    garanteEdicao();
    // Leaving the field being edited runs its exit rule.
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    // Read after the focus has moved, so a number typed in the edit that was left is already in
    // the row. It is compared with the one noted by FormShow.
    const int novo = int(numero("NOTA_ENTRADA"));
    plat::db::Database* db = n.database();
    bool abriu = false;
    if (novo != numero_antigo) {
        // The audit line needs the database user's name and the server's date, not those of the
        // workstation. For a change from 120 to 125 it holds both numbers, the user and the day.
        auto u = linhaUnica({QStringLiteral("select /*PRG# 6774*/ user from dual")}, {});
        Usuario = u ? u->field(0).asString() : QString();
        const QString log = QStringLiteral("(Alteração) Numero Antigo da Nota: ") + QString::number(numero_antigo) +
                            QStringLiteral(" - ") + QStringLiteral("Numero Novo da Nota: ") + QString::number(novo) +
                            QString::fromUtf8(" - Usuário: ") + Usuario + QStringLiteral(" - Data: ") +
                            U_KALVO::DataHoraServidor().toQDate().toString(QStringLiteral("dd/MM/yyyy"));
        // The audit row belongs to the save: written in its transaction, gone when it fails.
        if (db && !db->inTransaction()) {
            // Opened here just when no transaction is running, and abriu remembers it. A
            // transaction started by a caller is not rolled back by this method, since it may hold
            // other work.
            db->startTransaction();
            abriu = true;
        }
        try {
            U_KALVO::GravaLogAcaoNaTransacao(log, QStringLiteral("update"), QStringLiteral("F_NotasEntradaDetalhe"));
        } catch (...) {
            if (abriu && db->inTransaction()) db->rollback();
            throw;
        }
    }
    // The base class does the actual save. What belongs to this class is the failure path: the
    // transaction opened for the audit line is undone if it is still open, and the exception is
    // passed on so that the caller does not take the invoice as saved.
    try {
        TF_DetailGrid2::Grava();
    } catch (...) {
        // An exit rule may refuse before the save's own transaction begins: the audit row goes too.
        if (abriu && db->inTransaction()) db->rollback();
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// The tax and freight tabs ("Impostos", "Rateio de Frete"): their datasets, grids, buttons and
// row dialogs are a component of their own, built on the two pages; the show steps reach it here.

void TF_NotasEntradaDetalhe::impostosCria()
{
    // A second call does nothing, so the editors and callbacks are not created twice if FormCreate
    // runs again.
    if (abaImpostos_) return;
    abaImpostos_ = std::make_unique<AbaImpostos>(*this, *TabSheetImpostos, *TabSheetRateioFrete);
    abaImpostos_->CriaEditores();
    // The component calls back instead of knowing this class: one callback runs the same work as a
    // page change, the other answers at the time of asking whether the return page is visible.
    abaImpostos_->MudaAba = [this] { PageControl1Change(); };
    abaImpostos_->AbaDevolucaoVisivel = [this] { return PageControl1->tabVisible(TabSheetDevolucao); };
}

void TF_NotasEntradaDetalhe::financeiroCria()
{
    if (abaFinanceiro_) return;
    abaFinanceiro_ = std::make_unique<AbaFinanceiro>(*this, *TabSheetFinanceiro);
    // Hands out the dataset on request instead of a stored pointer, so the component sees whatever
    // the list's source is attached to at that moment.
    abaFinanceiro_->Nota = [this] { return notaEntrada(); };
    // The finance tab may need the invoice stored before it continues. The row is put back into
    // edit mode afterwards, because the user has not finished with the invoice.
    abaFinanceiro_->GravaNota = [this] {
        Grava();
        garanteEdicao();
    };
    abaFinanceiro_->PlanoContas = [this] { return plano_contas_unificado; };
    // The freight dialog before the cost-distribution one, as the editors are made.
    if (!U_NotasEntradaFrete::F_NotasEntradaFrete) plat::ui::createForm(U_NotasEntradaFrete::F_NotasEntradaFrete);
    abaFinanceiro_->CriaEditores();
    // Belongs to the tax component but is set here, after the freight dialog exists. The dialog's
    // global is tested again on each call, since the dialog can be destroyed independently of the
    // callback.
    abaImpostos_->EditaFrete = [](Query& q) {
        if (U_NotasEntradaFrete::F_NotasEntradaFrete) U_NotasEntradaFrete::F_NotasEntradaFrete->AlteraRegistro(q);
    };
}

void TF_NotasEntradaDetalhe::impostosReabre()
{
    // The country is found by joining two tables in one lookup: both names go into the table
    // argument and the join condition is passed as the extra filter.
    const Variant pais = U_KALVO::BuscaCampo(QStringLiteral("kalvo_fis.pais, kalvo_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                             QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                             valor("CODIGO_EMPRESA"));
    // Gives the component the invoice, whether it is a freight invoice and the country code; a
    // company without a country is passed as 0.
    abaImpostos_->Abre(valor("SEQUENCIAL_NOTA_ENTRADA"), int(numero("EH_FRETE")), pais.isEmptyOrNull() ? 0 : int(pais.toDouble()));
}

void TF_NotasEntradaDetalhe::impostosIncluirExcluir(bool habilita)
{
    abaImpostos_->b_adiciona_outros_impostos->setEnabled(habilita);
    abaImpostos_->b_del_tributacao->setEnabled(habilita);
    if (!habilita) {
        abaImpostos_->AdicionaOutros1->setEnabled(false);
        abaImpostos_->ExcluiOutros1->setEnabled(false);
    }
}

void TF_NotasEntradaDetalhe::impostosBloqueiaDevolucao()
{
    // Called when the return page is visible, after the add and delete buttons were already
    // closed; it adds the modify button and its menu entry, so the taxes of a return can just be
    // read there.
    abaImpostos_->b_adiciona_outros_impostos->setEnabled(false);
    abaImpostos_->b_modifica_outros_impostos->setEnabled(false);
    abaImpostos_->ModificaOutros1->setEnabled(false);
}

void TF_NotasEntradaDetalhe::impostosPais(bool pais5860)
{
    // For country 5860 the group is titled with that country's tax and its rows cannot be
    // modified. The states are set from the flag in both directions, because the next invoice may
    // belong to another company.
    abaImpostos_->GrpTributacao->setTitle(pais5860 ? QStringLiteral("IVA") : QStringLiteral("ICMS/IPI/PIS/COFINS/ISS"));
    abaImpostos_->b_update_tributacao->setEnabled(!pais5860);
    abaImpostos_->ModificaTributacao1->setEnabled(!pais5860);
}

void TF_NotasEntradaDetalhe::impostosGrupos(bool icms, bool icmsAlto, bool outros)
{
    // The value 253 is passed only if the ICMS group is shown and its taller form is wanted;
    // otherwise it is 0. A fiscal-book category of another origin than M, F or E, and not a
    // return, shows the group but passes 0.
    abaImpostos_->MostraGrupos(icms, icms && icmsAlto ? 253 : 0, outros);
}

void TF_NotasEntradaDetalhe::impostosTrocaAba() { abaImpostos_->ReabreTributacao(); }

Variant TF_NotasEntradaDetalhe::paisDaEmpresa() const
{
    // The configuration row the list read on its show.
    if (auto* q = plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_ConfigKalvo")); q && q->active() && !q->isEmpty())
        return q->field(QStringLiteral("CODIGO_PAIS_EMPRESA")).value();
    // Falls back to reading the setting when the list's configuration row is not open or is empty,
    // so the detail does not depend on the list having been shown first.
    return U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
}

// ---------------------------------------------------------------------------------------------
// Items: the update statements, the checks before an item row is posted and the steps after.

namespace {

// "COL = :COL" for each column; with nvl the null amounts are stored as 0.
QStringList atribuicoes(std::initializer_list<const char*> colunas, bool nvl)
{
    // Turns column names into SET lines. With nvl, "VALOR_IPI" becomes "VALOR_IPI =
    // NVL(:VALOR_IPI, 0),", and both marks are filled by one argument. Each line ends in a comma,
    // so lists can be joined freely, and the last one is trimmed by semVirgulaFinal.
    QStringList l;
    for (const char* c : colunas) {
        const QString n = QString::fromLatin1(c);
        l << (nvl ? QStringLiteral("       %1 = NVL(:%1, 0),").arg(n) : QStringLiteral("       %1 = :%1,").arg(n));
    }
    return l;
}

// The column list and the value list are built from the same names in the same loop, so a value
// cannot end up under the wrong column when a name is added.
QStringList insercao(const QString& tabela, std::initializer_list<const char*> colunas)
{
    QStringList nomes, valores;
    for (const char* c : colunas) {
        nomes << QString::fromLatin1(c);
        valores << QStringLiteral(":") + QString::fromLatin1(c);
    }
    return {QStringLiteral("insert /*PRG# 6774*/ into ") + tabela, QStringLiteral("  (") + nomes.join(QStringLiteral(", ")) + QStringLiteral(")"),
            QStringLiteral("values"), QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QStringLiteral(")")};
}

// The last assignment of a SET list loses its comma.
QStringList semVirgulaFinal(QStringList l)
{
    // Has to run before the WHERE line is appended, since it looks at the last line alone.
    if (!l.isEmpty() && l.last().endsWith(u',')) l.last().chop(1);
    return l;
}

void erroItem(const QString& texto, QWidget* foco = nullptr)
{
    // Order matters: message, then focus, then the abort, which does not come back. The checks are
    // written on that assumption and go on to use values that this call has just rejected. The
    // focus is moved only when the editor's control exists, is visible and is enabled.
    plat::ui::messageDlg(texto, MsgType::Error, Btn::Ok);
    if (foco && foco->isVisible() && foco->isEnabled()) foco->setFocus();
    plat::abortSilently();
}

} // namespace

void TF_NotasEntradaDetalhe::montaDatasetsItens()
{
    // Creates a statement holder owned by the form and attaches it to its query, which uses it
    // when cached changes are applied.
    auto novoUpdate = [this](Query* q, const char* nome) {
        auto* u = new plat::db::UpdateSql(this);
        u->setObjectName(QString::fromLatin1(nome));
        q->setUpdateObject(u);
        return u;
    };

    // Material and service items: modify and delete, no insert.
    Upd_Item_Entrada = novoUpdate(Q_Item_Entrada, "Upd_Item_Entrada");
    QStringList m{QStringLiteral("update /*PRG# 6774*/ KALVO_MAT.ITEM_ENTRADA"), QStringLiteral("   set CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO,")};
    // The groups alternate between amounts that are stored as 0 when null and codes or flags that
    // stay null. A new column has to go into the group with the right treatment. The text names no
    // condition, so a column left out here is silently not saved.
    m << atribuicoes({"CODIGO_MATERIAL", "UTILIZACAO"}, false)
      << atribuicoes({"QUANTIDADE", "QUANTIDADE_CONFERIDA", "QUANTIDADE_CONVERSAO", "QUANTIDADE_UND"}, true)
      << atribuicoes({"UNIDADE_ENTRADA", "QUANTIDADE_CAIXA", "CODIGO_UNIDADE_MEDIDA"}, false)
      << atribuicoes({"VALOR_TOTAL", "VALOR_UNITARIO", "VALOR_MERCADORIA", "VALOR_UNITARIO_ITEM", "PERCENTUAL_DESCONTO",
                      "VALOR_DESCONTO", "PERCENTUAL_ACRESCIMO", "VALOR_ACRESCIMO", "PERCENTUAL_DESCONTO_ITEM", "VALOR_DESCONTO_ITEM"}, true)
      << atribuicoes({"APLICACAO_DIRETA", "CODIGO_NATUREZA_OPERACAO"}, false)
      << atribuicoes({"ICMS", "REDUCAO_ICMS"}, true)
      << atribuicoes({"CREDITA_ICMS", "CODIGO_SITUACAO_TRIBUTARIA"}, false)
      << atribuicoes({"BASE_CALCULO_ICMS", "VALOR_ICMS_NFE"}, true)
      << atribuicoes({"ALIQUOTA_ICMS_INTERNO", "ICMS_DIFERIDO"}, false)
      << atribuicoes({"VALOR_ICMS_ST", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"}, true)
      << atribuicoes({"CREDITA_ICMS_ST", "FORMATO_ICMS_ST_RETIDO", "BASE_CALCULO_ICMS_ST_RETIDO", "ALIQUOTA_RED_ICMS_ST_RETIDO",
                      "ALIQUOTA_ICMS_ST_RETIDO", "VALOR_ICMS_ST_RETIDO"}, false)
      << atribuicoes({"IPI", "VALOR_IPI"}, true)
      << atribuicoes({"CREDITA_IPI", "SITUACAO_TRIBUTARIA_IPI"}, false)
      << atribuicoes({"BASE_CALCULO_IPI", "VALOR_IPI_NFE"}, true)
      << atribuicoes({"CREDITA_PIS", "CREDITA_COFINS"}, false)
      << QStringLiteral("       ALIQUOTA_PIS = :ALIQUOTA_PERCENTUAL_PIS,") << QStringLiteral("       ALIQUOTA_PERCENTUAL_PIS = :ALIQUOTA_PERCENTUAL_PIS,")
      << QStringLiteral("       ALIQUOTA_COFINS = :ALIQUOTA_PERCENTUAL_COFINS,") << QStringLiteral("       ALIQUOTA_PERCENTUAL_COFINS = :ALIQUOTA_PERCENTUAL_COFINS,")
      << QStringLiteral("       SITUACAO_TRIBUTARIA_PIS = :SITUACAO_TRIBUTARIA_PIS,") << QStringLiteral("       SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS,")
      << atribuicoes({"BASE_CALCULO_PIS", "BASE_CALCULO_COFINS", "VALOR_PIS", "VALOR_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"}, true)
      << atribuicoes({"CREDITO_PRESUMIDO_PIS_COFINS", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO"}, false)
      << atribuicoes({"BASE_CALCULO_ISS", "ALIQUOTA_ISS", "VALOR_ISS"}, true)
      << atribuicoes({"NCM", "IVA_INCISO", "IVA_CAIXA", "DIFERENCIAL_ALIQUOTA", "CREDITA_DIFERENCIAL_ALIQUOTA", "DIFAL_BASE_ICMS_DESTINO",
                      "DIFAL_ALIQUOTA_ICMS_DESTINO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "DIFAL_PERCENTUAL_PARTILHA",
                      "DIFAL_PERCENTUAL_POBREZA", "DIFAL_VALOR_COMBATE_POBREZA", "DIFAL_VALOR_ICMS_INICIO", "DIFAL_ALIQUOTA_INTERESTADUAL",
                      "BASE_DIFERENCIAL_ALIQUOTA", "LIBERA_BASE_DIF_ALIQUOTA", "FORMA_CALCULO_DIFAL"}, false)
      << atribuicoes({"ALIQUOTA_ESTADO_ORIGEM", "VALOR_DIFERENCIAL_ALIQUOTA"}, true)
      << atribuicoes({"LIBERADO_VALOR_ICMS_NFE", "LIBERADO_VALOR_IPI_NFE", "LIBERADO_VALOR_PIS_NFE", "LIBERADO_VALOR_COFINS_NFE",
                      "LIBERADO_VALOR_ISS", "TRIBUTACAO_ALTERADA_MANUAL", "SEQUENCIAL_NOTA_SAIDA", "ANULACAO_PROPORCIONAL", "OPERACAO_ST_DIEF"}, false)
      << atribuicoes({"ALIQUOTA_DESONERACAO", "VALOR_DESONERACAO", "LIBERA_VALOR_DESONERACAO"}, true)
      << atribuicoes({"MOTIVO_DESONERACAO_ICMS", "COD_AJUSTE_ICMS_DESONERADO", "VALOR_ICMS_DESTACADO_NFE", "QBCMONORETEN"}, false)
      << atribuicoes({"LIBERA_QBCMONORETEN"}, true)
      << atribuicoes({"ADREMICMSRETEN", "VICMSMONORETEN"}, false)
      << atribuicoes({"LIBERA_VICMSMONORETEN"}, true)
      << atribuicoes({"MOTREDADREM", "VICMSMONOOP", "VICMSMONODIF", "QBCMONORET"}, false)
      << atribuicoes({"LIBERA_QBCMONORET"}, true)
      << atribuicoes({"ADREMICMSRET", "VICMSMONORET"}, false)
      << atribuicoes({"LIBERA_VICMSMONORET"}, true)
      << atribuicoes({"PERCENTUAL_DESTINO", "PERCENTUAL_INDICE_MISTURA"}, false);
    // Removes the comma after the last column before the WHERE clause is added.
    m = semVirgulaFinal(m);
    // The OLD_ prefix refers to the value before the edit, so the row is found by the key it had
    // when it was read.
    m << QStringLiteral(" where SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA");
    Upd_Item_Entrada->modifySql.assign(m);
    Upd_Item_Entrada->deleteSql.assign({QStringLiteral("delete /*PRG# 6774*/ from KALVO_MAT.ITEM_ENTRADA"),
                                        QStringLiteral(" where SEQUENCIAL_ITEM_ENTRADA = :OLD_SEQUENCIAL_ITEM_ENTRADA")});

    // Free-description items.
    Upd_ItemNotaServico = novoUpdate(Q_ItemNotaServico, "Upd_ItemNotaServico");
    // Braces with auto give an initializer list of names, which stays usable while this variable
    // lives. Here it holds the columns that the update writes just as they are, null included.
    const auto colunasDescricao = {"DESCRICAO", "VALOR_UNITARIO", "QUANTIDADE", "CODIGO_UNIDADE_MEDIDA", "PESO", "VALOR_TOTAL_ITEM", "ALIQUOTA_ICMS",
                                   "REDUCAO_ICMS", "VALOR_ICMS_NFE", "CODIGO_SITUACAO_TRIBUTARIA", "ALIQUOTA_IPI", "VALOR_IPI",
                                   "SITUACAO_TRIBUTARIA_IPI", "SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS", "BASE_CALCULO_PIS",
                                   "BASE_CALCULO_COFINS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE",
                                   "ID_CLASSIFICACAO_FISCAL", "CODIGO_TIPO_CREDITO_PISCOFINS", "CODIGO_BASE_CREDITO_PISCOFINS", "CRED_PRESUMIDO_PISCOFINS",
                                   "ICMS_DIFERIDO", "CODIGO_NATUREZA_OPERACAO"};
    QStringList d{QStringLiteral("update /*PRG# 6774*/ KALVO_PEC.ITEM_DESCRICAO_NOTA"), QStringLiteral("   set NCM = :NCM,")};
    d << atribuicoes(colunasDescricao, false);
    d = semVirgulaFinal(d);
    d << QStringLiteral(" where ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA");
    Upd_ItemNotaServico->modifySql.assign(d);
    // The insert names the item's key and the invoice's key in addition to the data columns; both
    // are put into the new row by the onNewRecord handler set at the end of this method.
    Upd_ItemNotaServico->insertSql.assign(insercao(QStringLiteral("KALVO_PEC.ITEM_DESCRICAO_NOTA"),
        {"ID_ITEM_DESCRICAO_NOTA", "SEQUENCIAL_NOTA_ENTRADA", "DESCRICAO", "VALOR_UNITARIO", "QUANTIDADE", "CODIGO_UNIDADE_MEDIDA", "PESO", "VALOR_TOTAL_ITEM",
         "ALIQUOTA_ICMS", "REDUCAO_ICMS", "VALOR_ICMS_NFE", "CODIGO_SITUACAO_TRIBUTARIA", "ALIQUOTA_IPI", "VALOR_IPI", "SITUACAO_TRIBUTARIA_IPI",
         "SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS", "BASE_CALCULO_PIS", "BASE_CALCULO_COFINS", "ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS",
         "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "ID_CLASSIFICACAO_FISCAL", "CODIGO_TIPO_CREDITO_PISCOFINS", "CODIGO_BASE_CREDITO_PISCOFINS", "CRED_PRESUMIDO_PISCOFINS",
         "ICMS_DIFERIDO", "CODIGO_NATUREZA_OPERACAO"}));
    Upd_ItemNotaServico->deleteSql.assign({QStringLiteral("delete /*PRG# 6774*/ from KALVO_PEC.ITEM_DESCRICAO_NOTA"),
                                           QStringLiteral(" where ID_ITEM_DESCRICAO_NOTA = :OLD_ID_ITEM_DESCRICAO_NOTA")});

    // Livestock species.
    Upd_ItemEspecieNota = novoUpdate(Q_ItemEspecieNota, "Upd_ItemEspecieNota");
    // Two columns are written from values the user edits under another name: the ICMS situation
    // from CODIGO_SITUACAO_TRIBUTARIA and the COFINS situation from the PIS one, so each pair
    // stays equal in the table.
    QStringList e{QStringLiteral("update /*PRG# 6774*/ KALVO_PEC.ITEM_ESPECIE_NOTA"), QStringLiteral("   set NCM = :NCM,"),
                  QStringLiteral("       SITUACAO_TRIBUTARIA_ICMS = :CODIGO_SITUACAO_TRIBUTARIA,"),
                  QStringLiteral("       SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS,")};
    e << atribuicoes({"ID_ESPECIE_GADO", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "ALIQUOTA_ICMS", "CODIGO_SITUACAO_TRIBUTARIA", "CODIGO_UNIDADE_MEDIDA",
                      "CODIGO_NATUREZA_OPERACAO", "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE", "BASE_CALCULO_ICMS_ST",
                      "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "SITUACAO_TRIBUTARIA_IPI", "BASE_CALCULO_IPI", "ALIQUOTA_IPI_NFE", "VALOR_IPI_NFE",
                      "CODIGO_BASE_CREDITO_PISCOFINS", "CODIGO_TIPO_CREDITO_PISCOFINS", "SITUACAO_TRIBUTARIA_PIS", "BASE_CALCULO_PIS", "ALIQUOTA_PERCENTUAL_PIS",
                      "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "CRED_PRESUMIDO_PISCOFINS", "ICMS_DIFERIDO"}, false);
    e = semVirgulaFinal(e);
    e << QStringLiteral(" where ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA");
    Upd_ItemEspecieNota->modifySql.assign(e);
    // Spelled out on its own instead of sharing the update's list, because the insert has the two
    // keys and does not have the mirrored situation columns.
    QStringList ie = insercao(QStringLiteral("KALVO_PEC.ITEM_ESPECIE_NOTA"),
        {"ID_ITEM_ESPECIE_NOTA", "SEQUENCIAL_NOTA_ENTRADA", "ID_ESPECIE_GADO", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "ALIQUOTA_ICMS",
         "CODIGO_SITUACAO_TRIBUTARIA", "CODIGO_UNIDADE_MEDIDA", "CODIGO_NATUREZA_OPERACAO", "BASE_CALCULO_ICMS", "REDUCAO_BASE_ICMS", "VALOR_ICMS_NFE",
         "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "VALOR_ICMS_ST", "SITUACAO_TRIBUTARIA_IPI", "BASE_CALCULO_IPI", "ALIQUOTA_IPI_NFE",
         "VALOR_IPI_NFE", "CODIGO_BASE_CREDITO_PISCOFINS", "CODIGO_TIPO_CREDITO_PISCOFINS", "SITUACAO_TRIBUTARIA_PIS", "BASE_CALCULO_PIS", "ALIQUOTA_PERCENTUAL_PIS",
         "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE", "CRED_PRESUMIDO_PISCOFINS", "ICMS_DIFERIDO"});
    Upd_ItemEspecieNota->insertSql.assign(ie);
    Upd_ItemEspecieNota->deleteSql.assign({QStringLiteral("delete /*PRG# 6774*/ from KALVO_PEC.ITEM_ESPECIE_NOTA"),
                                           QStringLiteral(" where ID_ITEM_ESPECIE_NOTA = :OLD_ID_ITEM_ESPECIE_NOTA")});

    // Customer-return items: modify only.
    Upd_Item_Devolucao = novoUpdate(Q_Item_Devolucao, "Upd_Item_Devolucao");
    // COFINS takes its situation and its calculation base from PIS, so the editor needs just one
    // of each. The two exempt amounts are rounded to cents as they are written.
    QStringList r{QStringLiteral("update /*PRG# 6774*/ KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM"),
                  QStringLiteral("   set ID_DEVOLUCAO_CLIENTE_ITEM = :ID_DEVOLUCAO_CLIENTE_ITEM,"),
                  QStringLiteral("       SITUACAO_TRIBUTARIA_COFINS = :SITUACAO_TRIBUTARIA_PIS,"),
                  QStringLiteral("       BASE_CALCULO_COFINS = :BASE_CALCULO_PIS,"),
                  QStringLiteral("       VALOR_DESCONTO_ICMS_ISENTO = ROUND(:VALOR_DESCONTO_ICMS_ISENTO, 2),"),
                  QStringLiteral("       BASE_ICMS_ISENTAS_OUTRAS = ROUND(:BASE_ICMS_ISENTAS_OUTRAS, 2),")};
    r << atribuicoes({"ID_DEVOLUCAO_CLIENTE_NOTA", "ID_ITEM_NOTA", "SEQUENCIAL_PRODUTO", "QUANTIDADE", "VALOR_UNITARIO", "CODIGO_ALMOXARIFADO",
                      "PESO", "CODIGO_NATUREZA_OPERACAO", "SITUACAO_TRIBUTARIA_ICMS", "ALIQUOTA_ICMS_NFE", "BASE_CALCULO_ICMS",
                      "REDUCAO_BASE_ICMS", "VALOR_ICMS", "BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "REDUCAO_BASE_ICMS_ST", "VALOR_ICMS_ST",
                      "SITUACAO_TRIBUTARIA_IPI", "ALIQUOTA_IPI_NFE", "BASE_CALCULO_IPI", "VALOR_IPI", "SITUACAO_TRIBUTARIA_PIS",
                      "ALIQUOTA_PIS", "ALIQUOTA_COFINS", "BASE_CALCULO_PIS", "VALOR_PIS", "VALOR_COFINS", "VALOR_FRETE", "VALOR_SEGURO",
                      "ALIQUOTA_DESCONTO_ICMS_ISENTO", "CODIGO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "NCM", "ICMS_DIFERIDO"}, false);
    r = semVirgulaFinal(r);
    r << QStringLiteral(" where ID_DEVOLUCAO_CLIENTE_ITEM = :OLD_ID_DEVOLUCAO_CLIENTE_ITEM");
    Upd_Item_Devolucao->modifySql.assign(r);

    Q_Item_Entrada->beforePost = [this](plat::db::DataSet&) { validaItemEntrada(); };
    // The checks run before the post and stop it by aborting; the work that depends on stored
    // values runs after it. For returns the row is sent to the database right away, and the totals
    // are recomputed later by modificaItem.
    Q_Item_Devolucao->beforePost = [this](plat::db::DataSet&) { validaItemDevolucao(); };
    Q_Item_Devolucao->afterPost = [this](plat::db::DataSet&) { aplicaImediato(*Q_Item_Devolucao); };
    // More than an apply: it also sums the invoice's ST and confirms the change that
    // validaItemEntrada noticed.
    Q_Item_Entrada->afterPost = [this](plat::db::DataSet&) { aposGravarItemEntrada(); };
    Q_ItemNotaServico->beforePost = [this](plat::db::DataSet&) { validaItemNotaServico(); };
    Q_ItemEspecieNota->beforePost = [this](plat::db::DataSet&) { validaItemEspecieNota(); };
    // Applies the row and then regenerates the invoice's summarised taxes in the database.
    Q_ItemEspecieNota->afterPost = [this](plat::db::DataSet&) { aposGravarItemEspecieNota(); };
    // A row the editors' New adds gets its key from the schema's sequence and the invoice's key
    // (the insert statement writes what the row holds).
    auto chaves = [this](const char* campo, const char* sequencia) {
        // Returns a handler for one dataset. The two names are captured as pointers, which is
        // valid because the callers pass string literals, and those exist for the whole run of the
        // program.
        return [this, campo, sequencia](plat::db::DataSet& ds) {
            auto s = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ %1.NEXTVAL ID FROM DUAL").arg(QString::fromLatin1(sequencia))}, {});
            ds.field(QString::fromLatin1(campo)).setValue(s->field(0).value());
            // The invoice key links the new item to the invoice on display, the same key the
            // dataset was opened with.
            ds.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
        };
    };
    Q_ItemNotaServico->onNewRecord = chaves("ID_ITEM_DESCRICAO_NOTA", "KALVO_PEC.SQ_ITEM_DESCRICAO_NOTA");
    Q_ItemEspecieNota->onNewRecord = chaves("ID_ITEM_ESPECIE_NOTA", "KALVO_PEC.SQ_ITEM_ESPECIE_NOTA");
}

// Hidden edits on the material row: what the checks read and zero while no editor is open.
void TF_NotasEntradaDetalhe::montaControlesItem()
{
    auto* painel = new QWidget(this);
    painel->setObjectName(QStringLiteral("PnlConferenciaItem"));
    // The panel is not displayed; its edits exist so that the rules have controls to read and to
    // zero.
    painel->hide();
    // Rate and value edits of ICMS, IPI, PIS and COFINS, in that order.
    auto edita = [painel](ControlesItem& c, plat::db::DataSource* fonte, const char* prefixo, std::array<const char*, 8> campos) {
        // The array fixes the order of the eight columns, and the assignments below rely on it.
        // The two datasets name the columns differently, for instance ICMS and ALIQUOTA_ICMS_NFE,
        // but the place in the list means the same for both.
        std::array<DbEdit*, 8> e{};
        for (size_t i = 0; i < campos.size(); ++i) {
            e[i] = new DbEdit(painel);
            // The prefix keeps the names of the two sets apart, since both are children of the
            // same panel and share columns such as VALOR_IPI with other controls of the form.
            e[i]->setObjectName(QString::fromLatin1(prefixo) + QString::fromLatin1(campos[i]));
            e[i]->setDataSource(fonte);
            e[i]->setDataField(QString::fromLatin1(campos[i]));
        }
        c.aliquotaIcms = e[0];
        c.valorIcms = e[1];
        c.aliquotaIpi = e[2];
        c.valorIpi = e[3];
        c.aliquotaPis = e[4];
        c.valorPis = e[5];
        c.aliquotaCofins = e[6];
        c.valorCofins = e[7];
    };
    edita(controlesItem, DS_Item_Entrada, "ItemConf_",
          {"ICMS", "VALOR_ICMS_NFE", "IPI", "VALOR_IPI_NFE", "ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS",
           "VALOR_COFINS_NFE"});
    // The same controls for returned products, so validaItemDevolucao can pass them to the rules
    // in the way validaItemEntrada does.
    edita(controlesDevolucao, DS_Item_Devolucao, "DevConf_",
          {"ALIQUOTA_ICMS_NFE", "VALOR_ICMS", "ALIQUOTA_IPI_NFE", "VALOR_IPI", "ALIQUOTA_PIS", "VALOR_PIS", "ALIQUOTA_COFINS", "VALOR_COFINS"});
}

void TF_NotasEntradaDetalhe::validaNcm(const QString& NCM)
{
    // Codes beginning with 99 are accepted without looking them up in the classification table.
    if (NCM.left(2) == u"99") return;
    bool conhecido = false;
    if (!NCM.trimmed().isEmpty()) {
        // Only the digits are compared, on both sides: a typed 0201.10.00 becomes 02011000, and
        // the statement strips the stored code the same way. Punctuation therefore makes no
        // difference.
        QString digitos;
        for (QChar c : NCM)
            if (c.isDigit()) digitos += c;
        // What counts is whether a row was found; its content is not used.
        conhecido = bool(linhaUnica({QStringLiteral("SELECT /*PRG #1498*/ t.codigo_ncm FROM KALVO_FIS.classificacao_fiscal t"),
                                QStringLiteral(" where kalvo.so_numero(t.codigo_ncm) = :ncm ")},
                               {{"ncm", Variant(digitos)}}));
    }
    // A blank code arrives here as unknown, so an NCM is required. validaItemEntrada skips this
    // check for a null NCM, whereas the other item checks call it regardless.
    if (!conhecido)
        erroItem(QString::fromUtf8("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"));
}

void TF_NotasEntradaDetalhe::validaDiferimento(plat::db::DataSet& q)
{
    // Both limits are allowed: 0 and 100 pass, 100.01 and -1 do not. A null is read as 0 and
    // passes.
    const double diferido = numeroDe(q.field(QStringLiteral("ICMS_DIFERIDO")));
    const char* texto = nullptr;
    if (diferido > 100) texto = "Atenção! Porcentagem de ICMS Diferido não pode ser maior 100%. Por favor verifique!";
    else if (diferido < 0) texto = "Atenção! Porcentagem de ICMS Diferido não pode ser Menor que 0(zero)%. Por favor verifique!";
    if (!texto) return;
    plat::ui::messageBox(QString::fromUtf8(texto), QString::fromUtf8("Atenção"), Btn::Ok, MsgType::Error);
    plat::abortSilently();
}

void TF_NotasEntradaDetalhe::validaItemEntrada()
{
    namespace R = U_RegrasTributarias;
    // Runs before an item row is posted; aborting keeps the row in the editor. It does more than
    // check: it also completes columns, so the order counts, with values filled in before the
    // steps that read them.
    Query& q = *Q_Item_Entrada;
    const ControlesItem& c = controlesItem;
    auto f = [&q](const char* n) -> plat::db::Field& { return q.field(QString::fromLatin1(n)); };
    auto num = [&](const char* n) { return numeroDe(f(n)); };
    // For these amounts a null and a 0 mean the same, namely not informed.
    auto vazio = [&](const char* n) { return f(n).isNull() || num(n) == 0; };

    // 1.-5.
    f("NCM").setValue(f("NCM_ITEM").value());
    // The CFOP is used by the three checks that follow; it is tested first because the credit base
    // and credit type are judged together with it.
    const double cfop = num("CODIGO_NATUREZA_OPERACAO");
    if (!R::ValidaCFOPEntrada(cfop)) plat::abortSilently();
    validaDiferimento(q);
    if (!R::ValidaBaseCreditoPisCofins(c.descricaoBaseCredito, cfop, num("CODIGO_BASE_CREDITO"))) plat::abortSilently();
    if (!R::ValidaTipoCreditoPisCofins(c.descricaoTipoCredito, cfop, num("CODIGO_TIPO_CREDITO"))) plat::abortSilently();
    // The rule receives the hidden edits as well as the situation code, so it can look at the rate
    // and the value and act on them. The two category values were stored by MostraFolders.
    if (!R::ValidaTributacaoICMS(f("CODIGO_SITUACAO_TRIBUTARIA").asString(), true, c.aliquotaIcms, vnotaTransferenciaICMS,
                                 c.valorIcms, nullptr, texto("SEQUENCIAL_CATEGORIA_ENTRADA"), V_PossuiRegimeEspecial))
        plat::abortSilently();
    if (!R::ValidaTributacaoIPI(f("SITUACAO_TRIBUTARIA_IPI").asString(), true, c.aliquotaIpi, c.valorIpi, nullptr))
        plat::abortSilently();
    // One situation code is checked for PIS and COFINS together, in line with the update
    // statement, which stores the PIS situation in both columns.
    const QString pis = f("SITUACAO_TRIBUTARIA_PIS").asString();
    if (!R::ValidaTributacaoPisCofins(pis, true, c.aliquotaPis, c.valorPis, c.aliquotaCofins, c.valorCofins, nullptr, nullptr))
        plat::abortSilently();
    // Needs the invoice's supplier, not the item, to judge the PIS and COFINS situation.
    if (!R::ValidaPisCofinsPessoaFisica(pis, numero("CODIGO_FORNECEDOR"))) plat::abortSilently();
    // 6.
    v_AlterouQuery = U_KALVO::RegistroAlterado(&q);
    // Second half of a pair: the flag before it says that the row differs, this one that the post
    // succeeded. aposGravarItemEntrada sets it, and FinalizaAlteracaoItem acts when both are true.
    v_ConfirmaAlteracao = false;
    // 7.
    if (auto r = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ KALVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(:MATERIAL,:QUANTIDADE,:UNIDADE) QTDE FROM DUAL ")},
                       {{"MATERIAL", f("CODIGO_MATERIAL").value()}, {"QUANTIDADE", f("QUANTIDADE_UND").value()},
                        {"UNIDADE", f("UNIDADE_ENTRADA").value()}}))
        f("QUANTIDADE").setValue(r->field(0).value());
    else
        f("QUANTIDADE").setValue(f("QUANTIDADE_CONVERSAO").value());
    // 8. The batches' total in the stock unit (own batches and those transferred to the item).
    if (f("UTILIZA_LOTE_VALIDADE").asString() == u"S" && q.state() == plat::db::DataSetState::Edit) {
        // Adds the item's own batches and the quantities transferred to it from other batches,
        // each converted to the stock unit before summing. NVL makes an item without batches total
        // 0.
        auto t = linhaUnica({QStringLiteral("SELECT /*PRG# 6775*/ NVL(SUM(KALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA(X.SEQUENCIAL_PRODUTO, X.QUANTIDADE)), 0) QUANTIDADE"),
                        QStringLiteral("  FROM (SELECT LV.SEQUENCIAL_PRODUTO, LV.QUANTIDADE FROM KALVO_MAT.LOTE_VALIDADE LV"),
                        QStringLiteral("         WHERE LV.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA"),
                        QStringLiteral("        UNION ALL"),
                        QStringLiteral("        SELECT LV.SEQUENCIAL_PRODUTO, LVT.QUANTIDADE FROM KALVO_MAT.LOTE_VALIDADE_TRANSFERENCIA LVT"),
                        QStringLiteral("         INNER JOIN KALVO_MAT.LOTE_VALIDADE LV ON LV.ID_LOTE_VALIDADE = LVT.ID_LOTE_VALIDADE"),
                        QStringLiteral("         WHERE LVT.SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA) X")},
                       {{"SEQUENCIAL_ITEM_ENTRADA", f("SEQUENCIAL_ITEM_ENTRADA").value()}});
        const double lote = t ? numeroDe(t->field(0)) : 0.0;
        // Compared with a tolerance because both figures are floating-point numbers with four
        // decimals that matter: 10 against 10.00004 passes, 10 against 9.9999 is refused.
        if (std::abs(num("QUANTIDADE_UND") - lote) > 0.00005)
            erroItem(QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"));
    }
    // 9.
    if (c.aplicacaoDireta) f("APLICACAO_DIRETA").setValue(Variant(c.aplicacaoDireta->isChecked() ? 1 : 0));
    // 10.
    auto st = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ substituicao_tributaria FROM KALVO_FIS.situacao_tributaria"),
                     QStringLiteral(" WHERE codigo_situacao_tributaria = :cst")},
                    {{"cst", f("CODIGO_SITUACAO_TRIBUTARIA").value()}});
    // With tax substitution the base, the rate and the value are required, and the first one not
    // informed decides the message and the focus.
    if (st && numeroDe(st->field(0)) == 1) {
        if (vazio("BASE_CALCULO_ICMS_ST")) erroItem(QStringLiteral("Informe Base Calculo ICMS ST "), c.baseSt);
        if (vazio("ALIQUOTA_ICMS_ST")) erroItem(QStringLiteral("Informe Aliquota ICMS ST "), c.aliquotaSt);
        if (vazio("VALOR_ICMS_ST")) erroItem(QStringLiteral("Informe Valor ICMS ST "), c.valorSt);
    } else {
        // Without substitution the base and the rates are set to 0, but VALOR_ICMS_ST is kept,
        // because the tests below treat an ST value without credit as a case of its own.
        for (const char* n : {"BASE_CALCULO_ICMS_ST", "ALIQUOTA_ICMS_ST", "ALIQUOTA_REDUCAO_ICMS_ST"}) f(n).setValue(Variant(0));
        // The format is valid as 1 or 2; null or another number counts as no format and is handled
        // as 0 from here on.
        const bool semFormato = f("FORMATO_ICMS_ST_RETIDO").isNull() || (num("FORMATO_ICMS_ST_RETIDO") != 1 && num("FORMATO_ICMS_ST_RETIDO") != 2);
        const double formato = semFormato ? 0 : num("FORMATO_ICMS_ST_RETIDO");
        // The first condition that applies gives the message. An ST value of 50 without a format
        // asks for the format; format 2 without base or rate asks for those; a format with all but
        // the retained value asks for that value. No message means the row passes.
        const char* msg = nullptr;
        if (num("VALOR_ICMS_ST") > 0 && semFormato)
            msg = "Quando ICMS ST Sem Aproveitamento de Crédito e for informado o valor de ICMS ST, é Obrigatório Informar o Formato!";
        else if (formato == 2 && (vazio("BASE_CALCULO_ICMS_ST_RETIDO") || vazio("ALIQUOTA_ICMS_ST_RETIDO")))
            msg = "Quando ICMS ST Sem Aproveitamento de Crédito e Formato ICMS/ST Apurado no Momento da Entrada no Estabecimento, é Obrigatório Informar Base de Calculo, Aliquota e Valor!";
        else if (formato != 0 && vazio("VALOR_ICMS_ST_RETIDO"))
            msg = "Quando ICMS ST Sem Aproveitamento de Crédito for informado o Formato, é Obrigatório Informar o valor de ICMS ST!";
        if (msg) erroItem(QString::fromUtf8(msg), c.formatoStRetido);
    }
    // 11.
    if (!f("NCM").isNull()) validaNcm(f("NCM").asString());
    // 12.
    if (vRealizaApontamentoRetornoNotaRemessa == 1) {
        // Demanded when the category is set to register returns by remittance note, a flag that
        // Valida_UF_Destino read on the show or when the category was changed.
        if (vazio("SEQUENCIAL_NOTA_SAIDA"))
            erroItem(QString::fromUtf8("Operação não permitida! A Categoria Nota Entrada está configurada para Realizar apontamento de Retorno "
                                       "por Nota de Remessa, portanto, torna-se obrigatório o preenchimento da Nota Remessa!"),
                     c.notaRemessa);
    } else {
        // For other categories a remittance note has no meaning, so one left from an earlier
        // category is removed with the post.
        f("SEQUENCIAL_NOTA_SAIDA").clear();
    }
    // 13.
    if (!f("CODIGO_SITUACAO_TRIBUTARIA").isNull()) {
        // A null situation code skips this step. For a code that exists, a reduction type above 0
        // means the ICMS base is reduced, and then the reduction rate must not be 0.
        auto s = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(codigo_tipo_reducao, 0) codigo_tipo_reducao FROM KALVO_FIS.Situacao_Tributaria"),
                        QStringLiteral(" WHERE codigo_situacao_tributaria = :cst")},
                       {{"cst", f("CODIGO_SITUACAO_TRIBUTARIA").value()}});
        // Ends the post; the next line reads the row and depends on this call not returning.
        if (!s) erroItem(QString::fromUtf8("Código Situação Tributária ICMS inválido!"));
        if (numeroDe(s->field(0)) > 0 && num("REDUCAO_ICMS") == 0)
            erroItem(QString::fromUtf8("Atenção! Para CST de ICMS que utilize Redução da Base de Cálculo, é necessário informar a Aliquota de Redução."),
                     c.reducaoIcms);
    }
    // 14. The invoice's DIFAL form (its column where the invoice's dataset has one).
    const plat::db::Field* forma = notaEntrada()->findField(QStringLiteral("FORMA_CALCULO_DIFAL"));
    // Applies where the invoice's dataset has the DIFAL form and it is D: an item with a
    // differential rate then needs the internal rate too.
    if (forma && forma->asString() == u"D" && num("DIFERENCIAL_ALIQUOTA") > 0 && num("ALIQUOTA_ICMS_INTERNO") <= 0)
        erroItem(QString::fromUtf8("Atenção! Para Forma de Base Calculo Dupla é necessário Informar a Aliquota Interna referente ao Diferencial de Alíquota."),
                 c.aliquotaInterna);
    // 15.
    const Variant antigo = f("VALOR_TOTAL").oldValue();
    // Adds just the difference between the new total and the one before the edit, so several
    // changed items accumulate: from 200 to 250 adds 50, and a following change from 80 to 60
    // leaves 30. A row without an old value counts from 0. VerificaDistribuicaoCusto uses the sum
    // when the form closes.
    dif_mercadoria += num("VALOR_TOTAL") - (antigo.isEmptyOrNull() ? 0.0 : antigo.toDouble());
}

void TF_NotasEntradaDetalhe::aplicaImediato(Query& q)
{
    // Writes the cached row first and drops the cached changes afterwards. If the write raises an
    // exception the second call is not reached, so the change is not forgotten as though it had
    // been saved.
    q.applyUpdates();
    q.commitUpdates();
}

void TF_NotasEntradaDetalhe::aposGravarItemEntrada()
{
    // The row has to be in the database before the next statement, because the sum is taken from
    // the table and not from the rows on the screen.
    aplicaImediato(*Q_Item_Entrada);
    auto st = linhaUnica({QStringLiteral("SELECT /*PRG #1754*/ NVL(SUM(valor_icms_st), 0) st FROM KALVO_MAT.item_entrada"),
                     QStringLiteral(" WHERE sequencial_nota_entrada = :seq")},
                    {{"seq", valor("SEQUENCIAL_NOTA_ENTRADA")}});
    garanteEdicao();
    // Carries the ST total of the stored items into the invoice header. The row is put into edit
    // mode first, and the value itself is saved with the invoice, in FinalizaAlteracaoItem or
    // later.
    define("SUBSTITUICAO_ICMS", st ? st->field(0).value() : Variant(0));
    // Tells FinalizaAlteracaoItem that the row it was told about really was posted and applied.
    v_ConfirmaAlteracao = true;
}

void TF_NotasEntradaDetalhe::executaBloco(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> binds)
{
    // For statements without a result; the binds work as in linhaUnica. Several of the blocks
    // passed here contain their own commit, so what is pending in the session is committed with
    // them.
    Query bloco;
    bloco.sql.assign(sql);
    for (const auto& [nome, v] : binds) bloco.params.byName(QString::fromLatin1(nome)).setValue(v);
    bloco.execSql();
}

void TF_NotasEntradaDetalhe::reabreTributacao()
{
    abaImpostos_->ReabreTributacao();
}

void TF_NotasEntradaDetalhe::FinalizaAlteracaoItem()
{
    // Opening the editor and closing it without a change, or with a refused post, leaves one of
    // the flags false, and the costly regeneration of taxes is skipped.
    if (!(v_AlterouQuery && v_ConfirmaAlteracao)) return;
    // The flags are lowered before the save, so that a change is processed once even if one of the
    // following steps fails or leads back here.
    v_AlterouQuery = false;
    v_ConfirmaAlteracao = false;
    garanteEdicao();
    // The invoice is saved before the package runs, because the package calculates from the stored
    // invoice and items. Edit mode is restored, as the save may end it.
    Grava();
    garanteEdicao();
    executaBloco({QStringLiteral("BEGIN"), QStringLiteral(" kalvo_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);"),
                  QStringLiteral("  COMMIT; "), QStringLiteral("END;")},
                 {{"sequencial_nota", valor("SEQUENCIAL_NOTA_ENTRADA")}});
    // Shows what the package has just written to the tax tables.
    reabreTributacao();
}

void TF_NotasEntradaDetalhe::validaItemNotaServico()
{
    Query& q = *Q_ItemNotaServico;
    validaNcm(q.field(QStringLiteral("NCM")).asString());
    // The COFINS situation copies the PIS one before the row is stored. Free-description items
    // have both columns in their update, so the copy is made here and not in the statement.
    q.field(QStringLiteral("SITUACAO_TRIBUTARIA_COFINS")).setValue(q.field(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).value());
    validaDiferimento(q);
}

void TF_NotasEntradaDetalhe::GeraTributacaoGadoAvulsa()
{
    // Generates the taxes for free-description items. The editor's commit starts it, which is why
    // it can assume the items are stored. The package needs the company as well as the invoice.
    executaBloco({QStringLiteral(" begin "),
                  QStringLiteral("   kalvo_mat.pkg_tributacao_entrada.gera_trib_gado_avulsa(:p_sequencial_nota_entrada, "),
                  QStringLiteral("                                                          :p_codigo_empresa);  "),
                  QStringLiteral(" end; ")},
                 {{"p_sequencial_nota_entrada", valor("SEQUENCIAL_NOTA_ENTRADA")}, {"p_codigo_empresa", valor("CODIGO_EMPRESA")}});
    reabreTributacao();
}

void TF_NotasEntradaDetalhe::validaItemEspecieNota()
{
    Query& q = *Q_ItemEspecieNota;
    validaNcm(q.field(QStringLiteral("NCM")).asString());
    validaDiferimento(q);
    // A species item cannot be stored without its operation code. The test comes after the NCM and
    // deferral checks, so their messages have precedence.
    if (q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).isNull())
        erroItem(QString::fromUtf8("Atenção! Não é possível gravar sem informar o \"CFOP\", verifique. !"), controlesItem.cfop);
}

void TF_NotasEntradaDetalhe::aposGravarItemEspecieNota()
{
    // Applied first, because the block that follows summarises the taxes from the stored items.
    aplicaImediato(*Q_ItemEspecieNota);
    executaBloco({QStringLiteral(" begin "),
                  QStringLiteral("   kalvo_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:p_sequencial_nota_entrada);"),
                  QStringLiteral("   commit; "), QStringLiteral(" end; ")},
                 {{"p_sequencial_nota_entrada", valor("SEQUENCIAL_NOTA_ENTRADA")}});
}

void TF_NotasEntradaDetalhe::validaItemDevolucao()
{
    namespace R = U_RegrasTributarias;
    Query& q = *Q_Item_Devolucao;
    // The return has its own set of controls, bound to the return dataset; using the material set
    // here would check the wrong row.
    const ControlesItem& c = controlesDevolucao;
    auto f = [&q](const char* n) -> plat::db::Field& { return q.field(QString::fromLatin1(n)); };
    const double cfop = numeroDe(f("CODIGO_NATUREZA_OPERACAO"));
    // The same sequence as for material items up to PIS and COFINS, but without stock conversion,
    // batches, substitution or remittance note, which do not apply to returned products here.
    if (!R::ValidaCFOPEntrada(cfop)) plat::abortSilently();
    validaDiferimento(q);
    if (!R::ValidaBaseCreditoPisCofins(c.descricaoBaseCredito, cfop, numeroDe(f("CODIGO_BASE_CREDITO")))) plat::abortSilently();
    if (!R::ValidaTipoCreditoPisCofins(c.descricaoTipoCredito, cfop, numeroDe(f("CODIGO_TIPO_CREDITO")))) plat::abortSilently();
    if (!R::ValidaTributacaoICMS(f("SITUACAO_TRIBUTARIA_ICMS").asString(), true, c.aliquotaIcms, vnotaTransferenciaICMS, c.valorIcms,
                                 nullptr, texto("SEQUENCIAL_CATEGORIA_ENTRADA"), V_PossuiRegimeEspecial))
        plat::abortSilently();
    if (!R::ValidaTributacaoIPI(f("SITUACAO_TRIBUTARIA_IPI").asString(), true, c.aliquotaIpi, c.valorIpi, nullptr)) plat::abortSilently();
    if (!R::ValidaTributacaoPisCofins(f("SITUACAO_TRIBUTARIA_PIS").asString(), true, c.aliquotaPis, c.valorPis, c.aliquotaCofins,
                                      c.valorCofins, nullptr, nullptr))
        plat::abortSilently();
    // The update writes the product's key, while the user works with its code. Deriving the key
    // again from the code at this point keeps the two from drifting apart.
    f("SEQUENCIAL_PRODUTO").setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_VEN.Produto"), QStringLiteral("Sequencial_Produto"),
                                                         QStringLiteral("codigo_produto"), QString(), f("CODIGO_PRODUTO").value()));
    validaNcm(f("NCM").asString());
}

void TF_NotasEntradaDetalhe::AtualizaValorNota()
{
    const Variant id = Q_Item_Devolucao->field(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).value();
    // Sums over all items of the whole customer return, through its notes, and from the database
    // instead of the rows on display. The changed item must therefore have been applied already,
    // which the return dataset's afterPost does.
    auto somas = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ NVL(SUM(I.valor_seguro), 0) seguro, NVL(SUM(I.valor_frete), 0) frete"),
                        QStringLiteral("  FROM KALVO_VEN.devolucao_cliente_item I"),
                        QStringLiteral(" INNER JOIN KALVO_VEN.devolucao_cliente_nota N ON N.id_devolucao_cliente_nota = I.id_devolucao_cliente_nota"),
                        QStringLiteral(" WHERE N.id_devolucao_cliente = :id_devolucao_cliente")},
                       {{"id_devolucao_cliente", id}});
    const double seguro = somas ? numeroDe(somas->field(0)) : 0.0;
    const double frete = somas ? numeroDe(somas->field(1)) : 0.0;
    Query& n = *notaEntrada();
    garanteEdicao();
    define("FRETE", Variant(frete));
    // Posted and applied at once so that the package called next by CalculaValores finds the new
    // freight in the table. Edit mode follows again for the steps that still write.
    n.post();
    aplicaImediato(n);
    garanteEdicao();
    // The return's header is updated when at least one of the two sums is above 0; both columns
    // are then written, including a 0 in the other.
    if (frete > 0 || seguro > 0) {
        Query u;
        u.sql.assign({QStringLiteral("UPDATE /*PRG# 6774*/ KALVO_VEN.DEVOLUCAO_CLIENTE "),
                      QStringLiteral("   SET VALOR_FRETE = :frete, VALOR_SEGURO = :seguro"),
                      QStringLiteral(" WHERE ID_DEVOLUCAO_CLIENTE = :id_devolucao_cliente")});
        u.params.byName(QStringLiteral("frete")).setValue(Variant(frete));
        u.params.byName(QStringLiteral("seguro")).setValue(Variant(seguro));
        u.params.byName(QStringLiteral("id_devolucao_cliente")).setValue(id);
        u.execSql();
    }
}

void TF_NotasEntradaDetalhe::CalculaValores()
{
    // Recomputing saves the invoice: never with a return row still being edited.
    Query& r = *Q_Item_Devolucao;
    if (!r.active() || r.isEmpty() || r.state() != plat::db::DataSetState::Browse) return;
    // Both keys are noted before anything is saved or closed, because the invoice dataset is
    // reopened further down and its current row is lost in between.
    const Variant chave = valor("SEQUENCIAL_NOTA_ENTRADA");
    const Variant id = r.field(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).value();
    // 1.-3.
    garanteEdicao();
    // Saved before the freight is summed and the package runs, so that both start from the invoice
    // as it stands on the screen.
    Grava();
    AtualizaValorNota();
    // The package recalculates the invoice from the return and commits. Its results are in the
    // tables alone, so the dataset on the screen is out of date after this call.
    executaBloco({QStringLiteral("begin"),
                  QStringLiteral("  kalvo_ven.pkg_devolucao_cliente.atualizar_nota(:id_devolucao_cliente, :sequencial_nota_entrada);"),
                  QStringLiteral("  commit;"), QStringLiteral("end;")},
                 {{"id_devolucao_cliente", id}, {"sequencial_nota_entrada", chave}});
    // 4.-5.
    Query& n = *notaEntrada();
    // Closed and opened again to pick up what the package wrote. The company parameter is taken
    // from the list when there is one, so the reopened rows match the company chosen there.
    n.close();
    if (U_NotasEntrada::F_NotasEntrada)
        n.params.byName(QStringLiteral("codigo_empresa")).setValue(Variant(U_NotasEntrada::F_NotasEntrada->EmpresaSelecionada()));
    n.params.byName(QStringLiteral("chave")).setValue(Variant(0));
    n.open();
    // Reopening does not stand on the old row by itself; the invoice is found again by the key
    // noted at the start, before edit mode is entered.
    n.locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), chave);
    garanteEdicao();
    auto total = linhaUnica({QStringLiteral("SELECT /*PRG# 6774*/ valor_total FROM KALVO_MAT.nota_entrada WHERE sequencial_nota_entrada = :seq")},
                       {{"seq", chave}});
    // The total is taken from the invoice table once more and put in the row, so a later save does
    // not write back an earlier one. With no row found the value becomes empty.
    define("VALOR_TOTAL", total ? total->field(0).value() : Variant());
    // 6.-7.
    executaBloco({QStringLiteral("begin"),
                  QStringLiteral("  kalvo_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:sequencial_nota_entrada);"),
                  QStringLiteral("  commit;"), QStringLiteral("end;")},
                 {{"sequencial_nota_entrada", chave}});
    // Last, since the tax page should show the summary that the block above has just generated and
    // committed.
    impostosReabre();
}

} // namespace U_NotasEntradaDetalhe
