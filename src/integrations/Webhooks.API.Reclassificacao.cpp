#include "integrations/Webhooks.API.Reclassificacao.h"

#include <stdexcept>
#include "frame/GlobalRegistry.h"
#include "platform/db/DataSetJson.h"
#include "platform/db/Query.h"

namespace Webhooks::API::Reclassificacao {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The shipped products that left under another product code: the batch item's product is the
// origin, the product of the order item's entry movement the destination.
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
    QStringLiteral(" ORDER BY 2, 3")};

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
    QStringLiteral(" ORDER BY 1, 4")};

void abrir(plat::db::Query& q, double id, const QString& tipo)
{
    q.close();
    q.param(QStringLiteral("id_reclassificacao")).setAsFloat(id);
    q.param(QStringLiteral("tipo")).setAsString(tipo);
    q.open();
}

} // namespace

int TReclassificacao::timeoutMs = 30000;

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

TReclassificacao::~TReclassificacao() = default;

Webhooks::API::Conn::Json TReclassificacao::corpo(const QString& AId_Reclassificacao, const QString& AOperacao,
                                                  plat::db::Query& cabecalho, plat::db::Query& itens)
{
    using namespace Webhooks::API::Conn;
    Json j = RetornaHeadJson(QStringLiteral("Reclassificacao"), RetornaOperacao(AOperacao), AId_Reclassificacao);
    cabecalho.first();
    Json dados = plat::db::rowToJson(cabecalho);
    dados["itens"] = plat::db::rowsToJson(itens);
    j["dados"] = std::move(dados);
    return j;
}

QString TReclassificacao::Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                               const QString& ATipoReclassificacao, QString& AJsonRetorno)
{
    using namespace Webhooks::API::Conn;
    QString resultado;
    try {
        conexao_ = std::make_unique<TConexao>(this);
        conexao_->idHTTP().setTimeout(timeoutMs);
        if (!conexao_->RecursoHabilitado(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao"))) {
            resultado = QStringLiteral("OK");
        } else {
            bool ok = false;
            double id = AId_Reclassificacao.trimmed().toDouble(&ok);
            if (!ok) id = 0;
            abrir(*QReclassificacao, id, ATipoReclassificacao);
            if (QReclassificacao->isEmpty()) {
                resultado = QStringLiteral("OK");
            } else {
                abrir(*QItemReclassificacao, id, ATipoReclassificacao);
                if (QItemReclassificacao->isEmpty()) {
                    resultado = u("Não foi encontrado o item para a Reclassificacao informada: ") + AId_Reclassificacao;
                } else {
                    const Json body = corpo(AId_Reclassificacao, AOperacao, *QReclassificacao, *QItemReclassificacao);
                    int status = 0;
                    resultado = conexao_->RequestJson(
                        QStringLiteral("CorvantaWebhooks"), QStringLiteral("I"),
                        conexao_->RetornaNomeServico(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao")),
                        AId_Reclassificacao, body, status, AOperacao, AJsonRetorno);
                }
            }
        }
    } catch (const std::exception& e) {
        resultado = QString::fromUtf8(e.what());
    }
    QReclassificacao->close();
    QItemReclassificacao->close();
    conexao_.reset();
    return resultado;
}

void registrar()
{
    using integrations::api::ITReclassificacao;
    GlobalRegistry::add(QString::fromLatin1(ITReclassificacao::kNome), ITReclassificacao::Fabrica([](QObject* dono) {
                            return std::unique_ptr<ITReclassificacao>(std::make_unique<TReclassificacao>(dono));
                        }));
}

} // namespace Webhooks::API::Reclassificacao
