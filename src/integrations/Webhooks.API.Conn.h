#pragma once
// The webhook client: posts JSON documents to the maker's webhook service (an integration API
// whose name contains "CorvantaWebhooks", one resource per kind of document), records every
// exchange in the integration log and answers the look-ups of the integration tables. It holds
// a database session of its own on the company file, so that its log rows stay whatever the
// calling screen's transaction does.
#include <memory>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>
#include "platform/net/HttpClient.h"

namespace plat::db { class Database; }

namespace Webhooks::API::Conn {

using Json = nlohmann::ordered_json;

// The session of a client of the integration console on the company file: the shared session's
// file, user and password (and, with `empresa`, its default company), the application role, and
// writes shared with the other sessions. Throws "Não foi possível conectar ao banco de dados."
// when there is no shared session.
std::unique_ptr<plat::db::Database> abrirConexaoPropria(const QString& nome, bool empresa, QObject* dono);
// The application role on a session the library opened itself.
void ativarPapelAplicacao(plat::db::Database& db);
// The text of a status as the log words it: situation and resource message, and whether the row
// still needs resolution.
struct SituacaoLog {
    QString situacao, mensagemRecurso;
    int resolve = 1;
};
SituacaoLog situacaoPorStatus(int status);
// The operation word of a method code (0 INCLUSÃO ... 4 PATCH) and the code of a letter.
QString palavraOperacao(int codigo);
int codigoOperacao(const QString& letra);
// Now as the log writes it ("dd/mm/yyyy hh:nn:ss").
QString agoraLog();
// The request method of an operation letter: I POST, U PUT, G GET, D DELETE, other PATCH.
QByteArray RetornaMetodoRequisicao(const QString& letra);
// "delete" for D, "insert" for I, "update" for any other letter.
QString RetornaOperacao(const QString& operacao);
Json RetornaHeadJson(const QString& documento, const QString& operacao, const QString& idIntegracao);
Json RetornaErroJson(const QString& mensagem);
// The product token of the library's HTTP requests.
QByteArray agenteUsuario();

class TConexao : public QObject {
public:
    explicit TConexao(QObject* dono = nullptr);   // opens its session now
    ~TConexao() override;

    plat::db::Database* Conexao() const { return conexao_.get(); }
    plat::net::HttpClient& idHTTP() { return http_; }

    bool RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso);
    QString RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso);
    QString RetornaNomeRecurso(const QString& apiName, const QString& serviceName);

    // Sends one request and logs it. AOperacao chooses the method, AMetodoLog the log's word,
    // AServico the service path after the API's address; AJsonRetorno "N" asks for "OK" or the
    // failure instead of the reply. Raises (after logging) only when the reply is not in the
    // expected form, its status is not "OK" under "N", or the transport failed.
    QString RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                        const QString& Aid_integracao, const Json& AJson, int& AStatusCode,
                        const QString& AMetodoLog, const QString& AJsonRetorno);

    void GravaLogIntegracao(const QString& servico, int metodo, const QString& mensagem, const QString& apiName,
                            const QString& identificador, const QString& jsonRetorno, const QString& jsonEnvio,
                            const QString& chave, int statusCode);

private:
    std::unique_ptr<plat::db::Database> conexao_;
    plat::net::HttpClient http_;
};

} // namespace Webhooks::API::Conn
