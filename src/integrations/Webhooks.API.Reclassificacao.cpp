/*
 * Turns one stock document into a JSON message of product reclassifications and hands it to the
 * webhook client. The constructor gives two queries their fixed texts, and each post binds the
 * same id and type to both, reading the header before the items. A post makes a client, asks
 * whether the resource is enabled, opens the queries, builds the body and sends it, stopping at
 * the first step that leaves nothing to send. Queries and client are members reused by each call,
 * so calls on one object must not overlap. Results and caught exceptions both come back to the
 * caller as text.
 */
#include "integrations/Webhooks.API.Reclassificacao.h"

#include <stdexcept>
#include "frame/GlobalRegistry.h"
#include "platform/db/DataSetJson.h"
#include "platform/db/Query.h"

namespace Webhooks::API::Reclassificacao {

namespace {

// Decodes a UTF-8 literal, so that accented message text reaches the caller intact.
QString u(const char* s) { return QString::fromUtf8(s); }

// One branch per document type, only the one whose constant is the type yields rows.
// FAT (a shipment): the shipped products that left under another product code, the batch item's
// product the origin, the product of the order item's entry movement the destination. OP (a
// reclassification production table): the production order's product into its items' products,
// through the batches entering stock. NF (an incoming invoice): the composition whose parent
// material is on the invoice into the materials received with it. EP (a boning production
// table): the weighed products' components into the production order's product.
const QStringList kCabecalho = {
    QStringLiteral("SELECT P.CODIGO_EMPRESA codigo_empresa, P.DATA_EMISSAO data,"),
    QStringLiteral("       'ROM' || TO_CHAR(P.SEQUENCIAL_ROMANEIO) documento"),
    QStringLiteral("  FROM KALVO_VEN.PEDIDO P"),
    QStringLiteral(" WHERE 'FAT' = :tipo"),
    QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao"),
    QStringLiteral("   AND EXISTS (SELECT 1"),
    QStringLiteral("                 FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.CONTA_CORRENTE_PRODUTO CCP,"),
    QStringLiteral("                      KALVO_VEN.PRODUTO PC, KALVO_MAT.MATERIAL M, KALVO_VEN.ITEM_PEDIDO_LOTE IPL"),
    QStringLiteral("                WHERE IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("                  AND CCP.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA"),
    QStringLiteral("                  AND PC.SEQUENCIAL_PRODUTO = CCP.SEQUENCIAL_PRODUTO"),
    QStringLiteral("                  AND M.CODIGO_MATERIAL = PC.CODIGO_MATERIAL"),
    QStringLiteral("                  AND M.ID_TIPO_ITEM_EFD IS NOT NULL"),
    QStringLiteral("                  AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO)"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'OP' || TO_CHAR(T.ID_TABELA_PCP)"),
    QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T"),
    QStringLiteral(" WHERE 'OP' = :tipo"),
    QStringLiteral("   AND T.ID_TABELA_PCP = :id_reclassificacao"),
    QStringLiteral("   AND T.OPERACAO = 'C'"),
    QStringLiteral("   AND EXISTS (SELECT 1"),
    QStringLiteral("                 FROM KALVO_PCP.ORDEM_PRODUCAO O, KALVO_PCP.ITEM_ORDEM_PRODUCAO I, KALVO_PCP.LOTE_ENTRADA L"),
    QStringLiteral("                WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"),
    QStringLiteral("                  AND I.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"),
    QStringLiteral("                  AND L.ID_ITEM_ORDEM_PRODUCAO = I.ID_ITEM_ORDEM_PRODUCAO)"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT NE.CODIGO_EMPRESA, NE.DATA_ENTRADA, 'NE' || TO_CHAR(NE.SEQUENCIAL_NOTA_ENTRADA)"),
    QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE"),
    QStringLiteral(" WHERE 'NF' = :tipo"),
    QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao"),
    QStringLiteral("   AND EXISTS (SELECT 1"),
    QStringLiteral("                 FROM KALVO_VEN.RECEPCAO_PRODUTO R, KALVO_VEN.ITEM_RECEPCAO_PRODUTO IR, KALVO_VEN.COMPOSICAO C,"),
    QStringLiteral("                      KALVO_VEN.PRODUTO PP, KALVO_MAT.ITEM_ENTRADA IE"),
    QStringLiteral("                WHERE R.NOTA_FISCAL = NE.NOTA_ENTRADA"),
    QStringLiteral("                  AND R.SERIE = NE.SERIE"),
    QStringLiteral("                  AND R.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR"),
    QStringLiteral("                  AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO"),
    QStringLiteral("                  AND (C.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO OR C.SEQUENCIAL_PRODUTO_COMPONENTE = IR.SEQUENCIAL_PRODUTO)"),
    QStringLiteral("                  AND PP.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO"),
    QStringLiteral("                  AND IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA"),
    QStringLiteral("                  AND IE.CODIGO_MATERIAL = PP.CODIGO_MATERIAL)"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT T.CODIGO_EMPRESA, T.DATA_CRIACAO, 'EP' || TO_CHAR(T.ID_TABELA_PCP)"),
    QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T"),
    QStringLiteral(" WHERE 'EP' = :tipo"),
    QStringLiteral("   AND T.ID_TABELA_PCP = :id_reclassificacao"),
    QStringLiteral("   AND EXISTS (SELECT 1"),
    QStringLiteral("                 FROM KALVO_PCP.ORDEM_PRODUCAO O, KALVO_PEC.PESAGEM_DESOSSA PD, KALVO_VEN.COMPOSICAO C"),
    QStringLiteral("                WHERE O.ID_TABELA_PCP = T.ID_TABELA_PCP"),
    QStringLiteral("                  AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"),
    QStringLiteral("                  AND C.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO)"),
    QStringLiteral(" ORDER BY 2, 3")};

// Branch order, aliases and column positions matter: the union takes its names from the first
// branch and sorts by positions 1 and 4, origin then destination. Each row sums one origin,
// destination and warehouse, with the same warehouse on both sides; two batches weighing 10 and 12
// give quantity 2 and weight 22. Material codes pass through TO_CHAR to match the product codes of
// the other branches. The NF quantity takes the composition's quantity when ROMANEIO_COMPOSICAO is
// 1, else 1 per row when APURACAO_QUANTIDADE_EXPEDIDA is 0 or null, else the received quantity,
// with 0 or null counted as 1.
const QStringList kItens = {
    QStringLiteral("SELECT PL.CODIGO_PRODUTO codigo_produto_origem, IPL.CODIGO_ALMOXARIFADO codigo_almoxarifado_origem,"),
    QStringLiteral("       ' ' id_endereco_origem, PC.CODIGO_PRODUTO codigo_produto_destino,"),
    QStringLiteral("       IPL.CODIGO_ALMOXARIFADO codigo_almoxarifado_destino, ' ' id_endereco_destino,"),
    QStringLiteral("       COUNT(IPL.ID_ITEM_PEDIDO_LOTE) quantidade, SUM(NVL(IPL.PESO, 0)) peso"),
    QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.CONTA_CORRENTE_PRODUTO CCP,"),
    QStringLiteral("       KALVO_VEN.PRODUTO PC, KALVO_MAT.MATERIAL M, KALVO_VEN.ITEM_PEDIDO_LOTE IPL, KALVO_VEN.PRODUTO PL"),
    QStringLiteral(" WHERE 'FAT' = :tipo"),
    QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = :id_reclassificacao"),
    QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("   AND CCP.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA"),
    QStringLiteral("   AND PC.SEQUENCIAL_PRODUTO = CCP.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND M.CODIGO_MATERIAL = PC.CODIGO_MATERIAL"),
    QStringLiteral("   AND M.ID_TIPO_ITEM_EFD IS NOT NULL"),
    QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
    QStringLiteral("   AND PL.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND PL.CODIGO_PRODUTO <> PC.CODIGO_PRODUTO"),
    QStringLiteral(" GROUP BY PL.CODIGO_PRODUTO, PC.CODIGO_PRODUTO, IPL.CODIGO_ALMOXARIFADO"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT PO.CODIGO_PRODUTO, L.CODIGO_ALMOXARIFADO, ' ', PI.CODIGO_PRODUTO, L.CODIGO_ALMOXARIFADO, ' ',"),
    QStringLiteral("       COUNT(L.ID_LOTE_ENTRADA), SUM(NVL(L.PESO, 0))"),
    QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T, KALVO_PCP.ORDEM_PRODUCAO O, KALVO_PCP.ITEM_ORDEM_PRODUCAO I,"),
    QStringLiteral("       KALVO_PCP.LOTE_ENTRADA L, KALVO_VEN.PRODUTO PO, KALVO_VEN.PRODUTO PI"),
    QStringLiteral(" WHERE 'OP' = :tipo"),
    QStringLiteral("   AND T.ID_TABELA_PCP = :id_reclassificacao"),
    QStringLiteral("   AND T.OPERACAO = 'C'"),
    QStringLiteral("   AND O.ID_TABELA_PCP = T.ID_TABELA_PCP"),
    QStringLiteral("   AND I.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"),
    QStringLiteral("   AND L.ID_ITEM_ORDEM_PRODUCAO = I.ID_ITEM_ORDEM_PRODUCAO"),
    QStringLiteral("   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND PI.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND PO.CODIGO_PRODUTO <> PI.CODIGO_PRODUTO"),
    QStringLiteral(" GROUP BY PO.CODIGO_PRODUTO, PI.CODIGO_PRODUTO, L.CODIGO_ALMOXARIFADO"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT TO_CHAR(PP.CODIGO_MATERIAL), IR.CODIGO_ALMOXARIFADO, ' ', TO_CHAR(PR.CODIGO_MATERIAL), IR.CODIGO_ALMOXARIFADO, ' ',"),
    QStringLiteral("       SUM(CASE WHEN NVL(PR.ROMANEIO_COMPOSICAO, 0) = 1 THEN NVL(C.QUANTIDADE, 0)"),
    QStringLiteral("                WHEN NVL(PR.APURACAO_QUANTIDADE_EXPEDIDA, 0) = 0 THEN 1"),
    QStringLiteral("                ELSE DECODE(NVL(IR.QUANTIDADE, 0), 0, 1, IR.QUANTIDADE) END),"),
    QStringLiteral("       SUM(NVL(IR.PESO, 0))"),
    QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE, KALVO_MAT.ITEM_ENTRADA IE, KALVO_VEN.RECEPCAO_PRODUTO R,"),
    QStringLiteral("       KALVO_VEN.ITEM_RECEPCAO_PRODUTO IR, KALVO_VEN.COMPOSICAO C, KALVO_VEN.PRODUTO PP, KALVO_VEN.PRODUTO PR"),
    QStringLiteral(" WHERE 'NF' = :tipo"),
    QStringLiteral("   AND NE.SEQUENCIAL_NOTA_ENTRADA = :id_reclassificacao"),
    QStringLiteral("   AND R.NOTA_FISCAL = NE.NOTA_ENTRADA"),
    QStringLiteral("   AND R.SERIE = NE.SERIE"),
    QStringLiteral("   AND R.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR"),
    QStringLiteral("   AND IR.ID_RECEPCAO_PRODUTO = R.ID_RECEPCAO_PRODUTO"),
    QStringLiteral("   AND (C.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO OR C.SEQUENCIAL_PRODUTO_COMPONENTE = IR.SEQUENCIAL_PRODUTO)"),
    QStringLiteral("   AND PP.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA"),
    QStringLiteral("   AND IE.CODIGO_MATERIAL = PP.CODIGO_MATERIAL"),
    QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IR.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND PP.CODIGO_MATERIAL <> PR.CODIGO_MATERIAL"),
    QStringLiteral(" GROUP BY PP.CODIGO_MATERIAL, PR.CODIGO_MATERIAL, IR.CODIGO_ALMOXARIFADO"),
    QStringLiteral("UNION ALL"),
    QStringLiteral("SELECT TO_CHAR(PC.CODIGO_MATERIAL), PC.CODIGO_ALMOXARIFADO, ' ', PO.CODIGO_PRODUTO, PC.CODIGO_ALMOXARIFADO, ' ',"),
    QStringLiteral("       COUNT(PD.ID_PESAGEM_DESOSSA), SUM(NVL(PD.PESO, 0))"),
    QStringLiteral("  FROM KALVO_PCP.TABELA_PCP T, KALVO_PCP.ORDEM_PRODUCAO O, KALVO_PEC.PESAGEM_DESOSSA PD, KALVO_VEN.COMPOSICAO C,"),
    QStringLiteral("       KALVO_VEN.PRODUTO PC, KALVO_VEN.PRODUTO PO"),
    QStringLiteral(" WHERE 'EP' = :tipo"),
    QStringLiteral("   AND T.ID_TABELA_PCP = :id_reclassificacao"),
    QStringLiteral("   AND O.ID_TABELA_PCP = T.ID_TABELA_PCP"),
    QStringLiteral("   AND PD.ID_ORDEM_PRODUCAO = O.ID_ORDEM_PRODUCAO"),
    QStringLiteral("   AND C.SEQUENCIAL_PRODUTO = PD.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND PC.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE"),
    QStringLiteral("   AND PO.SEQUENCIAL_PRODUTO = O.SEQUENCIAL_PRODUTO"),
    QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_VEN.CONTA_CORRENTE_PRODUTO CCP"),
    QStringLiteral("                WHERE CCP.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE"),
    QStringLiteral("                  AND CCP.TIPO_MOVIMENTO = 'S' AND CCP.CLASSIFICACAO = 'R' AND CCP.QUANTIDADE > 0"),
    QStringLiteral("                  AND CCP.DOCUMENTO = T.ID_TABELA_PCP)"),
    QStringLiteral("   AND TO_CHAR(PC.CODIGO_MATERIAL) <> PO.CODIGO_PRODUTO"),
    QStringLiteral(" GROUP BY PC.CODIGO_MATERIAL, PO.CODIGO_PRODUTO, PC.CODIGO_ALMOXARIFADO"),
    QStringLiteral(" ORDER BY 1, 4")};

// Opens either query for one document. Both texts use the same two parameter names, which is why
// one routine serves them; a renamed parameter must change in both texts and here.
void abrir(plat::db::Query& q, double id, const QString& tipo)
{
    // Closing first drops the rows of an earlier document, so the query runs again with the new
    // values.
    q.close();
    q.param(QStringLiteral("id_reclassificacao")).setAsFloat(id);
    q.param(QStringLiteral("tipo")).setAsString(tipo);
    q.open();
}

} // namespace

// Shared by all instances and read at the start of each post, so a change takes effect from the
// next call; the default is 30 seconds.
int TReclassificacao::timeoutMs = 30000;

// Prepares the query texts without running them; the rows are read and the webhook client is made
// during a post.
TReclassificacao::TReclassificacao(QObject* dono) : QObject(dono)
{
    setObjectName(QStringLiteral("TReclassificacao"));
    QReclassificacao = new plat::db::Query(this);
    QReclassificacao->setObjectName(QStringLiteral("TReclassificacao"));
    QReclassificacao->sql.assign(kCabecalho);
    QItemReclassificacao = new plat::db::Query(this);
    QItemReclassificacao->setObjectName(QStringLiteral("TItemReclassificacao"));
    QItemReclassificacao->sql.assign(kItens);
}

// The client member is destroyed before the QObject base, so a client still held here is gone
// before Qt deletes this object's children.
TReclassificacao::~TReclassificacao() = default;

// Expects both queries open and the header to have at least one row, which the post checks
// beforehand. The JSON type keeps insertion order, so the head's keys come first, then "dados"
// with the header's columns followed by "itens".
Webhooks::API::Conn::Json TReclassificacao::corpo(const QString& AId_Reclassificacao, const QString& AOperacao,
                                                  plat::db::Query& cabecalho, plat::db::Query& itens)
{
    using namespace Webhooks::API::Conn;
    // The operation letter becomes a word in the body: "I" gives insert, "D" gives delete and any
    // other letter gives update.
    Json j = RetornaHeadJson(QStringLiteral("Reclassificacao"), RetornaOperacao(AOperacao), AId_Reclassificacao);
    // A shipment can hold several orders and so several header rows. The first one, by date and
    // then document, speaks for the whole message, while the items cover all orders of the
    // shipment.
    cabecalho.first();
    Json dados = plat::db::rowToJson(cabecalho);
    // The items are nested inside the header object, so they must be added before it is moved into
    // the document.
    dados["itens"] = plat::db::rowsToJson(itens);
    j["dados"] = std::move(dados);
    return j;
}

// Gets its result from the first step that settles it: a disabled resource or an absent header
// ends in "OK", missing items in a message, and otherwise the client's reply is returned.
// AJsonRetorno is handed to the client as a constant, so the caller's variable comes back
// unchanged.
QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, QString& AJsonRetorno)
{
    using namespace Webhooks::API::Conn;
    QString resultado;
    try {
        // Made inside the try because the client opens its database session on construction; a
        // failed connection then becomes the returned text instead of an exception in the caller.
        conexao_ = std::make_unique<TConexao>(this);
        conexao_->idHTTP().setTimeout(timeoutMs);
        // Asked before any query runs, so a company that does not use this resource pays for no
        // document look-up.
        if (!conexao_->RecursoHabilitado(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao"))) {
            resultado = QStringLiteral("OK");
        } else {
            bool ok = false;
            double id = AId_Reclassificacao.trimmed().toDouble(&ok);
            // Text that is not a number searches for id 0. The assignment also covers an overflow,
            // where Qt reports failure but returns infinity.
            if (!ok) id = 0;
            abrir(*QReclassificacao, id, ATipoReclassificacao);
            // No header means the id and type name no document that qualifies, which counts as
            // success with nothing sent.
            if (QReclassificacao->isEmpty()) {
                resultado = QStringLiteral("OK");
            } else {
                abrir(*QItemReclassificacao, id, ATipoReclassificacao);
                // Here the document qualified but no item row came out, so the caller gets a
                // message naming the id, and no request is made.
                if (QItemReclassificacao->isEmpty()) {
                    resultado = u("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;
                } else {
                    const Json body = corpo(AId_Reclassificacao, AOperacao, *QReclassificacao, *QItemReclassificacao);
                    int status = 0;
                    // The letter "I" makes the request a POST whatever the operation; a deletion,
                    // for example, travels as a POST whose body says "delete". AOperacao itself is
                    // passed separately as the word for the log. The status is filled in because
                    // the client requires it, but the returned text alone decides the result.
                    resultado = conexao_->RequestJson(
                        QStringLiteral("CorvantaWebhooks"), QStringLiteral("I"),
                        conexao_->RetornaNomeServico(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao")),
                        AId_Reclassificacao, body, status, AOperacao, AJsonRetorno);
                }
            }
        }
    } catch (const std::exception& e) {
        // Errors from the connection, the queries, the body or the request all end here, so the
        // caller tells failure from success by comparing the text with "OK".
        resultado = QString::fromUtf8(e.what());
    }
    // Reached after each normal outcome and after a caught exception, so neither the rows nor the
    // client's own database session stay open between posts.
    QReclassificacao->close();
    QItemReclassificacao->close();
    conexao_.reset();
    return resultado;
}

// Must run before a caller looks the client up by its global name. The factory returns the
// interface type, whose virtual destructor lets the holder delete the object through it.
void registrar()
{
    using integrations::api::ITReclassificacao;
    // The object has two possible deleters, the returned pointer and its Qt parent. The holder
    // must release the pointer before the parent is destroyed, or the object would be deleted
    // twice.
    GlobalRegistry::add(QString::fromLatin1(ITReclassificacao::kNome), ITReclassificacao::Fabrica([](QObject* dono) {
                            return std::unique_ptr<ITReclassificacao>(std::make_unique<TReclassificacao>(dono));
                        }));
}

} // namespace Webhooks::API::Reclassificacao
