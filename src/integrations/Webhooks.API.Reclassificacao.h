#pragma once
// The product reclassification sent to the webhook service (resource "Reclassificacao"): the
// header and items of a shipment's products that left under another product code (and of the
// production, incoming-invoice and boning documents the same queries serve), posted as one JSON
// document through the webhook client.
#include <memory>
#include <QObject>
#include <QString>
#include "integrations/Webhooks.API.Conn.h"
#include "integrations/api/Integracoes.h"

namespace plat::db { class Query; }

namespace Webhooks::API::Reclassificacao {

class TReclassificacao : public QObject, public integrations::api::ITReclassificacao {
public:
    explicit TReclassificacao(QObject* dono = nullptr);
    ~TReclassificacao() override;

    plat::db::Query* QReclassificacao;       // header: codigo_empresa, data, documento
    plat::db::Query* QItemReclassificacao;   // items, origin and destination

    // "OK" when posted or when there is nothing to post; else the reply's status or the
    // failure's text. AJsonRetorno comes in with "N" (the reply's status is wanted).
    QString Post_Reclassificacao(const QString& AId_Reclassificacao, const QString& AOperacao,
                                 const QString& ATipoReclassificacao, QString& AJsonRetorno) override;

    // The document body for the header's first row and every item row.
    static Webhooks::API::Conn::Json corpo(const QString& AId_Reclassificacao, const QString& AOperacao,
                                           plat::db::Query& cabecalho, plat::db::Query& itens);

    // The webhook client's request time-out (tests shorten it).
    static int timeoutMs;

private:
    std::unique_ptr<Webhooks::API::Conn::TConexao> conexao_;
};

void registrar();

} // namespace Webhooks::API::Reclassificacao
