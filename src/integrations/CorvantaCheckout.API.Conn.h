#pragma once
// The connection of the card payment-link client to the acquirer's checkout REST API: a database
// session of its own (opened on first use), a REST client with basic or bearer authorization,
// the look-ups of the integration tables by API id and its own writer of the integration log.
#include <memory>
#include <QObject>
#include <QString>
#include "integrations/Webhooks.API.Conn.h"
#include "platform/net/RestClient.h"

namespace plat::db { class Database; }

namespace CorvantaCheckout::API::Conn {

using Json = Webhooks::API::Conn::Json;

enum class TAutenticacao { BASIC, OAUTH2 };

// The text of one expired order, as the payments of a link read it.
QString JsonPedidoExpirado(const QString& productId);

class TCorvantaCheckoutConn : public QObject {
public:
    explicit TCorvantaCheckoutConn(QObject* dono = nullptr);
    ~TCorvantaCheckoutConn() override;

    // The session, connected (role and NLS steps) on first use.
    plat::db::Database& FDConnection();
    plat::net::RestClient& RESTClient() { return rest_; }

    bool RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso);

    // One request: "OK", or the error object as text (never raises). The reply goes to
    // AJsonRetorno and its status to AStatusCode; AParametro is joined to the service path
    // with one "/". With AVerificaVigencia and an authorization no longer valid, an empty 404
    // is read as one expired order.
    QString RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico, const QString& ARecurso,
                        const QString& Aid_integracao, const Json& AJson, const QString& AParametro, int& AStatusCode,
                        QString& AJsonRetorno, const QString& AMetodoLog, TAutenticacao AAutenticacao,
                        bool AVerificaVigencia, bool ADataVigente);

    // Never fails its caller.
    void GravaLogIntegracao(const QString& AIdAPI, const QString& ARecurso, const QString& identificador,
                            const QString& jsonRetorno, const QString& jsonEnvio, const QString& chave, int statusCode,
                            int metodo);

private:
    std::unique_ptr<plat::db::Database> conexao_;
    plat::net::RestClient rest_;
};

} // namespace CorvantaCheckout::API::Conn
