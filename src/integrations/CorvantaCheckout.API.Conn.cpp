/*
 * Sends JSON requests to a checkout REST API and writes their outcome to the integration log
 * tables. RequestJson drives the rest: it reads the URL and credentials of the API from the
 * database, sends the text, sorts the reply into success, expired order or failure, and passes the
 * result to GravaLogIntegracao. The look-ups, the request and the log share one database session,
 * reached through FDConnection(), which opens it when needed. The REST client is also a shared
 * member: its base URL and authorization are set again on each request.
 */
#include "integrations/CorvantaCheckout.API.Conn.h"

#include <stdexcept>
#include <QDateTime>
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace CorvantaCheckout::API::Conn {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Text to a whole number, kept in a double because the ids are bound with setAsFloat. " 12.7 "
// gives 12; empty or non-numeric text gives 0, so the look-up then runs with id 0.
double idApi(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? double(qint64(v)) : 0;
}

// Thrown inside RequestJson to leave the nested blocks for its outer handler. The text is UTF-8,
// which is how the handler reads what() back.
struct Falha : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

QString JsonPedidoExpirado(const QString& productId)
{
    // The local time written as if it were UTC.
    const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
    Json pagamento = Json::object();
    // The "$id" values number the objects from the outside in: link 1, order 2, payment 3. Price
    // and number of payments are strings, not numbers.
    pagamento["$id"] = "3";
    pagamento["price"] = "0";
    pagamento["numberOfPayments"] = "1";
    pagamento["createdDate"] = agora.toStdString();
    pagamento["status"] = "EXPIRED";
    Json pedido = Json::object();
    pedido["$id"] = "2";
    pedido["orderNumber"] = "";
    pedido["createdDate"] = agora.toStdString();
    pedido["payment"] = pagamento;
    Json j = Json::object();
    j["$id"] = "1";
    j["productId"] = productId.toStdString();
    j["createdDate"] = agora.toStdString();
    j["orders"] = Json::array({pedido});
    return QString::fromStdString(j.dump());
}

TCorvantaCheckoutConn::TCorvantaCheckoutConn(QObject* dono) : QObject(dono) {}

TCorvantaCheckoutConn::~TCorvantaCheckoutConn()
{
    // The pointer is still null when no call ever needed the database.
    if (conexao_) conexao_->close();
}

plat::db::Database& TCorvantaCheckoutConn::FDConnection()
{
    if (!conexao_) conexao_ = Webhooks::API::Conn::abrirConexaoPropria(QStringLiteral("CorvantaCheckout.Conexao"), false, this);
    if (!conexao_->connected()) {
        // This block runs again after a lost connection. NLS parameters belong to the Oracle
        // session, so each newly opened one has to set them before other statements use it.
        conexao_->open();
        plat::db::Query nls(conexao_.get());
        nls.sql.add(QStringLiteral(" BEGIN KALVO.SET_NLS_PARAMETERS; END;"));
        nls.execSql();
    }
    return *conexao_;
}

// The count is above zero only if the API exists with a URL and owns a resource of that name in
// any letter case. COUNT returns a row even when nothing matches, so field 0 can be read without
// an isEmpty() test.
bool TCorvantaCheckoutConn::RecursoHabilitado(const QString& AIdAPI, const QString& ANomeRecurso)
{
    plat::db::Query q(&FDConnection());
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_API A, KALVO_MAT.INTEGRACAO_RECURSO R"),
                  QStringLiteral(" WHERE A.ID_INTEGRACAO_API = :id AND A.URL IS NOT NULL"),
                  QStringLiteral("   AND R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API AND UPPER(R.NOME_RECURSO) = UPPER(:recurso)")});
    q.param(QStringLiteral("id")).setAsFloat(idApi(AIdAPI));
    q.param(QStringLiteral("recurso")).setAsString(ANomeRecurso);
    q.open();
    return q.field(0).asInteger() > 0;
}

QString TCorvantaCheckoutConn::RetornaNomeServico(const QString& AIdAPI, const QString& ANomeRecurso)
{
    plat::db::Query q(&FDConnection());
    q.sql.assign({QStringLiteral("SELECT STORED_PROCEDURE FROM KALVO_MAT.INTEGRACAO_RECURSO"),
                  QStringLiteral(" WHERE ID_INTEGRACAO_API = :id AND UPPER(NOME_RECURSO) = UPPER(:recurso)")});
    q.param(QStringLiteral("id")).setAsFloat(idApi(AIdAPI));
    q.param(QStringLiteral("recurso")).setAsString(ANomeRecurso);
    q.open();
    // Falls back to the resource name only when there is no row; a row found gives its
    // STORED_PROCEDURE as it stands.
    return q.isEmpty() ? ANomeRecurso : q.field(0).asString();
}

// Failures inside the outer try become an exception, and the code after it turns that into the
// error object, logs it and returns it. AStatusCode is written only when the URL is missing or a
// reply arrives; otherwise it keeps the value the caller passed in, which is also the one logged.
QString TCorvantaCheckoutConn::RequestJson(const QString& AIdAPI, const QString& AOperacao, const QString& AServico,
                                           const QString& ARecurso, const QString& Aid_integracao, const Json& AJson,
                                           const QString& AParametro, int& AStatusCode, QString& AJsonRetorno,
                                           const QString& AMetodoLog, TAutenticacao AAutenticacao,
                                           bool AVerificaVigencia, bool ADataVigente)
{
    using namespace Webhooks::API::Conn;
    // Cleared first because the inner handler puts this text into its message; the reply of an
    // earlier call would otherwise show up there.
    AJsonRetorno.clear();
    const int metodoLog = codigoOperacao(AMetodoLog);
    // A null AJson is sent as an empty object. The same text goes to the log, so the log shows
    // what was sent.
    const QString enviado = QString::fromStdString((AJson.is_null() ? Json::object() : AJson).dump());
    QString falha;
    try {
        plat::db::Query api(&FDConnection());
        api.sql.assign({QStringLiteral("SELECT URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA, TRIM(TOKEN) TOKEN"),
                        QStringLiteral("  FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :id")});
        api.param(QStringLiteral("id")).setAsFloat(idApi(AIdAPI));
        api.open();
        QString url = api.isEmpty() ? QString() : api.field(QStringLiteral("URL")).asString();
        // Drops one trailing slash, so "host/api/" and "host/api" give the same base. A URL that
        // is missing, null or just "/" ends up empty and is refused below with status 500.
        if (url.endsWith(u'/')) url.chop(1);
        if (url.isEmpty()) {
            AStatusCode = 500;
            AJsonRetorno = QString::fromStdString(RetornaErroJson(u("URL API não informado.")).dump());
            throw Falha(u("URL API não informado.").toStdString());
        }
        rest_.setBaseUrl(url);
        rest_.setTimeout(30000);
        rest_.http().setFollowRedirects(true);
        if (AAutenticacao == TAutenticacao::BASIC)
            rest_.setBasicAuthorization(api.field(QStringLiteral("USUARIO")).asString(), api.field(QStringLiteral("SENHA")).asString());
        else
            rest_.setBearerToken(api.field(QStringLiteral("TOKEN")).asString());
        // Closed only here, since the credentials above are read from the open row.
        api.close();
        // Service "orders" with parameter "15" gives "orders/15"; without a parameter there is no
        // trailing slash.
        const QString caminho = AParametro.isEmpty() ? AServico : AServico + u'/' + AParametro;
        try {
            const plat::net::RestResponse r = rest_.sendText(RetornaMetodoRequisicao(AOperacao), caminho, enviado);
            AJsonRetorno = r.body;
            AStatusCode = r.status;
            if (r.status > 299) {
                if (AVerificaVigencia && r.body.isEmpty() && r.status == 404 && !ADataVigente) {
                    // The log keeps the real empty body, while the caller gets the made-up order.
                    // The result is "OK" although AStatusCode stays 404.
                    GravaLogIntegracao(AIdAPI, ARecurso, QString(), r.body, enviado, Aid_integracao, AStatusCode, metodoLog);
                    AJsonRetorno = JsonPedidoExpirado(QString());
                    return QStringLiteral("OK");
                }
                throw Falha(r.body.toStdString());
            }
        } catch (const std::exception&) {
            // The message uses the reply body, not the caught text: body "X" gives "Erro ao
            // executar X". If no reply arrived, the body part is empty.
            throw Falha((u("Erro ao executar ") + AJsonRetorno).toStdString());
        }
        GravaLogIntegracao(AIdAPI, ARecurso, QString(), AJsonRetorno, enviado, Aid_integracao, AStatusCode, metodoLog);
        return QStringLiteral("OK");
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    const QString erro = QString::fromStdString(RetornaErroJson(falha).dump());
    GravaLogIntegracao(AIdAPI, ARecurso, QString(), erro, enviado, Aid_integracao, AStatusCode, metodoLog);
    return erro;
}

void TCorvantaCheckoutConn::GravaLogIntegracao(const QString& AIdAPI, const QString& ARecurso, const QString& identificador,
                                               const QString& jsonRetorno, const QString& jsonEnvio, const QString& chave,
                                               int statusCode, int metodo)
{
    using namespace Webhooks::API::Conn;
    try {
        // Without a resource name, or when the API has no such resource, nothing is logged,
        // because the log row needs the resource's id.
        if (ARecurso.isEmpty()) return;
        plat::db::Database& db = FDConnection();
        plat::db::Query recurso(&db);
        recurso.sql.assign({QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM KALVO_MAT.INTEGRACAO_RECURSO"),
                            QStringLiteral(" WHERE UPPER(NOME_RECURSO) = UPPER(:recurso) AND ID_INTEGRACAO_API = :id")});
        recurso.param(QStringLiteral("recurso")).setAsString(ARecurso);
        recurso.param(QStringLiteral("id")).setAsFloat(idApi(AIdAPI));
        recurso.open();
        if (recurso.isEmpty()) return;
        const double idRecurso = recurso.field(0).asFloat();
        recurso.close();
        const QString palavra = palavraOperacao(metodo);
        // An empty identifier, as RequestJson passes, leaves just the operation word; "123" would
        // give "123", a space and the word.
        const QString ident = identificador.isEmpty() ? palavra : identificador + u' ' + palavra;
        const SituacaoLog sit = situacaoPorStatus(statusCode);
        plat::db::Query seq(&db);
        // The id is drawn before the insert because the later update must find the same row.
        seq.sql.add(QStringLiteral("SELECT kalvo_mat.sq_integracao_log.NEXTVAL ID FROM DUAL"));
        seq.open();
        const double id = seq.field(0).asFloat();
        seq.close();
        // Read once, so the log row and the resource's pointer carry the same time.
        const QString agora = agoraLog();
        plat::db::Query insere(&db);
        insere.sql.assign({QStringLiteral("INSERT INTO KALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,"),
                           QStringLiteral("  IDENTIFICADOR, CHAVE, SITUACAO, RESOLVE_INTEGRACAO)"),
                           QStringLiteral(" VALUES (:id, :recurso, :agora, :ident, :chave, :situacao, :resolve)")});
        insere.param(QStringLiteral("id")).setAsFloat(id);
        insere.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
        insere.param(QStringLiteral("agora")).setAsString(agora);
        insere.param(QStringLiteral("ident")).setAsString(ident);
        insere.param(QStringLiteral("chave")).setAsString(chave);
        insere.param(QStringLiteral("situacao")).setAsString(sit.situacao);
        insere.param(QStringLiteral("resolve")).setAsFloat(sit.resolve);
        insere.execSql();
        plat::db::Query grandes(&db);
        grandes.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_LOG SET JSON_ENVIO = :envio, JSON_RETORNO = :retorno,"),
                            QStringLiteral("       MENSAGEM_RETORNO = :mensagem WHERE ID_INTEGRACAO_LOG = :id")});
        grandes.param(QStringLiteral("envio")).setAsString(jsonEnvio);
        grandes.param(QStringLiteral("retorno")).setAsString(jsonRetorno);
        // This column gets the first 4000 characters; JSON_RETORNO gets the whole reply.
        grandes.param(QStringLiteral("mensagem")).setAsString(jsonRetorno.left(4000));
        grandes.param(QStringLiteral("id")).setAsFloat(id);
        grandes.execSql();
        plat::db::Query ponteiro(&db);
        ponteiro.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :agora, ULTIMA_MENSAGEM = :m"),
                             QStringLiteral(" WHERE ID_INTEGRACAO_RECURSO = :recurso")});
        ponteiro.param(QStringLiteral("agora")).setAsString(agora);
        ponteiro.param(QStringLiteral("m")).setAsString(sit.mensagemRecurso);
        ponteiro.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
        ponteiro.execSql();
    } catch (...) {
        // The log never fails the request it records.
    }
}

} // namespace CorvantaCheckout::API::Conn
