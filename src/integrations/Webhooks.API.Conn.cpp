/*
 * Sends JSON documents to HTTP APIs whose address and credentials are kept in the database, and
 * logs the exchanges there. TConexao opens a database session of its own from the shared
 * connection's parameters and uses it for the API lookup and the log writes. RequestJson finds the
 * API, sends, judges the reply and hands the outcome to GravaLogIntegracao. That method settles
 * older open rows of the same operation and key before it inserts the new one. The free functions
 * translate operation letters and HTTP statuses into the codes and texts both methods use, so
 * their tables must stay in step.
 */
#include "integrations/Webhooks.API.Conn.h"

#include <stdexcept>
#include "frame/U_Datamodule_Library.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseSharing.h"
#include "platform/db/Query.h"

namespace Webhooks::API::Conn {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Throws runtime_error, the type that the last handler in RequestJson catches; a different type
// would bypass the logging done there.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString texto(const Json& j) { return QString::fromStdString(j.dump()); }

const char* const kSequencia = "kalvo_mat.sq_integracao_log";

} // namespace

// Returns a configured but unopened connection, so the caller can still adjust it and must call
// open() itself. It throws when there is no shared connection or when that one names no server.
std::unique_ptr<plat::db::Database> abrirConexaoPropria(const QString& nome, bool empresa, QObject* dono)
{
    using U_Datamodule_Library::DataModule_Library;
    plat::db::Database* compartilhada = DataModule_Library ? DataModule_Library->Database1 : nullptr;
    if (!compartilhada) falha(u("Não foi possível conectar ao banco de dados."));
    auto db = std::make_unique<plat::db::Database>(nome, dono);
    // The server comes from SERVER NAME, or from PATH when that is empty; if both are empty the
    // function throws further down.
    QString arquivo = compartilhada->param(QStringLiteral("SERVER NAME"));
    if (arquivo.isEmpty()) arquivo = compartilhada->param(QStringLiteral("PATH"));
    db->params = {QStringLiteral("SERVER NAME=") + arquivo,
                  QStringLiteral("USER NAME=") + compartilhada->param(QStringLiteral("USER NAME")),
                  QStringLiteral("PASSWORD=") + compartilhada->param(QStringLiteral("PASSWORD"))};
    if (empresa)
        db->params << QStringLiteral("DEFAULT COMPANY=") + compartilhada->param(QStringLiteral("DEFAULT COMPANY"));
    // Installed before the caller opens the connection, so that write sharing and the application
    // role are set up as part of connecting.
    db->onAfterConnect = [](plat::db::Database& d) {
        plat::db::shareWritesWithOtherSessions(d);
        ativarPapelAplicacao(d);
    };
    if (arquivo.isEmpty()) falha(u("Não foi possível conectar ao banco de dados."));
    return db;
}

void ativarPapelAplicacao(plat::db::Database& db)
{
    // Quoted, so that no character of the password changes the statement; wiped once run.
    QString senha = U_Datamodule_Library::SenhaPapelAplicacao();
    plat::db::Query q(&db);
    q.sql.add(QStringLiteral("SET ROLE KALVO_USER IDENTIFIED BY \"") + senha.replace(u'"', QStringLiteral("\"\"")) + u'"');
    senha.fill(u'\0');
    // The statement text contains the password, so it is cleared on failure as well as on success.
    // The error still goes on to the caller, which must not continue without the role.
    try {
        q.execSql();
    } catch (...) {
        q.sql.clear();
        throw;
    }
    q.sql.clear();
}

// The last value goes into RESOLVE_INTEGRACAO: 1 leaves the log row open for a later send to
// settle, 0 closes it. For example 201 gives 0, while 404 falls in the 300 to 414 range and gives
// 1. The status 10061 is no HTTP status; RequestJson sets it for a refused connection. A value
// outside these cases, such as 600, is reported as unknown and stays open.
SituacaoLog situacaoPorStatus(int status)
{
    if (status >= 200 && status <= 299) return {u("Integração Concluida"), u("Integração OK"), 0};
    if (status >= 300 && status <= 414) return {u("Integração Pendente (Cliente)"), u("Integração com pendências"), 1};
    if (status >= 500 && status <= 511) return {u("Integração Pendente (Servidor)"), u("Integração com pendências"), 1};
    if (status == 10061) return {u("Conexão Recusada (Servidor não está online)"), u("Não Houve Integração"), 1};
    return {u("ERRO DESCONHECIDO"), u("Integração com pendências"), 1};
}

// The index is the code from codigoOperacao, and the order must match the method table in
// RetornaMetodoRequisicao. A code outside 0 to 4 gives an empty word.
QString palavraOperacao(int codigo)
{
    static const char* const palavras[] = {"INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH"};
    return codigo >= 0 && codigo < 5 ? u(palavras[codigo]) : QString();
}

// Only the first letter counts, in either case: "insert" and "I" both give 0. An empty text or
// another letter gives 4, which is PATCH.
int codigoOperacao(const QString& letra)
{
    const QChar c = letra.isEmpty() ? QChar() : letra.at(0).toUpper();
    if (c == u'I') return 0;
    if (c == u'U') return 1;
    if (c == u'G') return 2;
    if (c == u'D') return 3;
    return 4;
}

QByteArray RetornaMetodoRequisicao(const QString& letra)
{
    static const char* const metodos[] = {"POST", "PUT", "GET", "DELETE", "PATCH"};
    // The index needs no check because codigoOperacao returns nothing outside 0 to 4.
    return metodos[codigoOperacao(letra)];
}

// Knows only delete and insert; everything else becomes update, including an empty text and the G
// that codigoOperacao treats as a query.
QString RetornaOperacao(const QString& operacao)
{
    const QChar c = operacao.isEmpty() ? QChar() : operacao.at(0).toUpper();
    if (c == u'D') return QStringLiteral("delete");
    if (c == u'I') return QStringLiteral("insert");
    return QStringLiteral("update");
}

Json RetornaHeadJson(const QString& documento, const QString& operacao, const QString& idIntegracao)
{
    Json j = Json::object();
    j["documento"] = documento.toStdString();
    j["operacao"] = operacao.toStdString();
    bool ok = false;
    const double id = idIntegracao.trimmed().toDouble(&ok);
    // A whole number is stored as an integer so that "42" is written as 42 and not as 42.0. "4.5"
    // keeps its fraction, and text that is not a number gives 0.
    if (ok && id == double(qint64(id))) j["id_integracao"] = qint64(id);
    else j["id_integracao"] = ok ? id : 0;
    return j;
}

Json RetornaErroJson(const QString& mensagem)
{
    Json j = Json::object();
    // A fixed text: callers that need the real status must read AStatusCode, since the reply built
    // for an empty 403 carries "404" here too.
    j["errorCode"] = "404";
    j["status"] = "Erro";
    j["message"] = mensagem.toStdString();
    return j;
}

QByteArray agenteUsuario() { return "KalvoERP-Integracoes/1.0"; }

// In this format mm is the month and nn the minutes. The result is bound as text in the log
// statements.
QString agoraLog() { return plat::DateTime::now().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")); }

TConexao::TConexao(QObject* dono) : QObject(dono)
{
    // Connects during construction, so a database failure throws here and no TConexao comes into
    // being.
    conexao_ = abrirConexaoPropria(QStringLiteral("Webhooks.Conexao"), true, this);
    conexao_->open();
    http_.setTimeout(30000);
}

TConexao::~TConexao()
{
    if (conexao_) conexao_->close();
}

namespace {

// The column of the resource whose column `chave` equals the value (both upper-cased), of an API
// whose name contains the API name and that has an address; null when none.
plat::Variant consultaRecurso(const QString& coluna, const QString& chave, const QString& valor, const QString& api)
{
    plat::db::Query q;
    // coluna and chave become part of the statement text, so callers must pass fixed column names;
    // the searched values are bound as parameters. The API name needs only to be contained:
    // "trace" finds an API named "SAFETRACE".
    q.sql.assign({QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM KALVO_MAT.INTEGRACAO_RECURSO R, KALVO_MAT.INTEGRACAO_API A"),
                  QStringLiteral(" WHERE A.ID_INTEGRACAO_API = R.ID_INTEGRACAO_API"),
                  QStringLiteral("   AND UPPER(") + chave + QStringLiteral(") = UPPER(:valor)"),
                  QStringLiteral("   AND INSTR(UPPER(A.NOME), UPPER(:api)) > 0"),
                  QStringLiteral("   AND A.URL IS NOT NULL")});
    q.param(QStringLiteral("valor")).setAsString(valor);
    q.param(QStringLiteral("api")).setAsString(api);
    q.open();
    // Only the first row fetched counts.
    return q.isEmpty() ? plat::Variant() : q.field(0).value();
}

} // namespace

// A resource counts as enabled when it is registered under a matching API that has an address; no
// separate flag is read.
bool TConexao::RecursoHabilitado(const QString& ANomeApi, const QString& ANomeRecurso)
{
    return !consultaRecurso(QStringLiteral("R.ID_INTEGRACAO_RECURSO"), QStringLiteral("R.NOME_RECURSO"), ANomeRecurso, ANomeApi)
                .isNull();
}

QString TConexao::RetornaNomeServico(const QString& ANomeApi, const QString& ANomeRecurso)
{
    const plat::Variant v = consultaRecurso(QStringLiteral("R.STORED_PROCEDURE"), QStringLiteral("R.NOME_RECURSO"), ANomeRecurso, ANomeApi);
    // Without a registered procedure the resource name itself serves as the service name, so
    // callers always get a name to use.
    return v.isNull() ? ANomeRecurso : v.toString();
}

// The reverse of RetornaNomeServico, with the same fallback. GravaLogIntegracao needs it because
// it is given the service but searches by resource name.
QString TConexao::RetornaNomeRecurso(const QString& apiName, const QString& serviceName)
{
    const plat::Variant v = consultaRecurso(QStringLiteral("R.NOME_RECURSO"), QStringLiteral("R.STORED_PROCEDURE"), serviceName, apiName);
    return v.isNull() ? serviceName : v.toString();
}

// Returns the body for an error status, the reply text by default, or just "OK" when AJsonRetorno
// is "N" and the reply's status is OK. It throws when the transport fails, when the reply lacks
// the expected fields, or, in "N" mode, when the document is refused. Callers must therefore check
// AStatusCode as well as catch exceptions.
QString TConexao::RequestJson(const QString& ANomeApi, const QString& AOperacao, const QString& AServico,
                              const QString& Aid_integracao, const Json& AJson, int& AStatusCode,
                              const QString& AMetodoLog, const QString& AJsonRetorno)
{
    const QString enviado = texto(AJson);
    // The logged operation is independent of the HTTP method, which comes from AOperacao: with
    // AOperacao "I" and AMetodoLog "G" a POST is logged as CONSULTA.
    const int metodoLog = codigoOperacao(AMetodoLog);

    plat::db::Query api(Conexao());
    api.sql.assign({QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, URL, TRIM(USUARIO) USUARIO, TRIM(SENHA) SENHA"),
                    QStringLiteral("  FROM KALVO_MAT.INTEGRACAO_API WHERE UPPER(NOME) = :nome")});
    api.param(QStringLiteral("nome")).setAsString(ANomeApi.toUpper());
    api.open();
    QString url = api.isEmpty() ? QString() : api.field(QStringLiteral("URL")).asString();
    // The slash is put back when the service name is appended, so addresses stored with or without
    // one give the same result.
    if (url.endsWith(u'/')) url.chop(1);
    // Leaves before anything is sent: no log row is written and AStatusCode keeps the caller's
    // value.
    if (url.isEmpty()) return texto(RetornaErroJson(u("URL API não informado.")));
    http_.setBasicAuthentication(api.field(QStringLiteral("USUARIO")).asString(),
                                 api.field(QStringLiteral("SENHA")).asString(), true);
    api.close();

    plat::net::HttpRequest pedido;
    pedido.method = RetornaMetodoRequisicao(AOperacao);
    pedido.url = url + u'/' + AServico;
    pedido.body = QByteArray::fromStdString(AJson.dump());
    pedido.contentType = "application/json; charset=UTF-8";
    pedido.headers = {{"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                      {"User-Agent", agenteUsuario()}};

    QString resposta;
    // Set only when the format check fails, to tell the last handler that no log row exists yet.
    // Other runtime errors pass through it without a row being added.
    bool guardada = false;
    try {
        const plat::net::HttpResponse r = http_.send(pedido);
        AStatusCode = r.status;
        if (r.status >= 400) {
            // An error status is an answer: its body goes to the caller and to the log row.
            QString resultado = r.text;
            // A 403 without a body gets a built one, so the caller and the log have a message to
            // show.
            if (r.status == 403 && resultado.trimmed().isEmpty())
                resultado = texto(RetornaErroJson(u("403 : Permissão negada")));
            GravaLogIntegracao(AServico, metodoLog, QString(), ANomeApi, QString(), resultado, enviado, Aid_integracao,
                               AStatusCode);
            return resultado;
        }
        resposta = r.text;
        const int pos = resposta.indexOf(QStringLiteral("\"mensagem\""));
        // The 10 is the length of the key with its quotes: 8 letters plus 2. Only the first
        // occurrence is renamed, and the changed text is what gets checked, logged and returned.
        if (pos >= 0) resposta.replace(pos, 10, QStringLiteral("\"message\""));
        // A search in the text, not a parse, so a reply that passes may still fail to parse
        // further down.
        if (!resposta.contains(QStringLiteral("status")) || !resposta.contains(QStringLiteral("message"))) {
            guardada = true;
            falha(u("Atenção Json fora do padrão esperado pelo Corvanta ERP! Campos esperados: status e message, "
                    "por favor verifique!"));
        }
        // In this mode the reply's own status is not judged; the caller has to read it from the
        // returned text.
        if (AJsonRetorno != u"N") {
            GravaLogIntegracao(AServico, metodoLog, QString(), ANomeApi, QString(), resposta, enviado, Aid_integracao,
                               AStatusCode);
            return resposta;
        }
        Json lido;
        try {
            lido = Json::parse(resposta.toStdString());
        } catch (const Json::exception&) {
            // An unreadable reply becomes a null value, which fails the object test below, so the
            // text is logged and returned as it came.
            lido = Json();
        }
        if (!lido.is_object() || !lido.contains("status")) {
            GravaLogIntegracao(AServico, metodoLog, QString(), ANomeApi, QString(), resposta, enviado, Aid_integracao,
                               AStatusCode);
            return resposta;
        }
        // A status that is not a string is compared by its JSON text: the number 200 becomes
        // "200", which is not "OK" and counts as refused.
        const QString status = lido["status"].is_string() ? QString::fromStdString(lido["status"].get<std::string>())
                                                          : QString::fromStdString(lido["status"].dump());
        if (status != u"OK") {
            // One row for a refused document: the reply's own status with its message.
            const Json& m = lido.contains("message") ? lido["message"] : Json();
            const QString mensagem = m.is_string() ? QString::fromStdString(m.get<std::string>())
                                                   : (m.is_null() ? QString() : QString::fromStdString(m.dump()));
            GravaLogIntegracao(AServico, metodoLog, mensagem, ANomeApi, QString(), resposta, enviado, Aid_integracao,
                               AStatusCode);
            // The row is already written and guardada is still false, so the last handler rethrows
            // without logging a second time.
            falha(mensagem);
        }
        GravaLogIntegracao(AServico, metodoLog, QString(), ANomeApi, QString(), resposta, enviado, Aid_integracao,
                           AStatusCode);
        return QStringLiteral("OK");
    } catch (const plat::net::HttpError& e) {
        // The transport failed: a refused connection is 10061, any other failure 404.
        const QString mensagem = QString::fromUtf8(e.what());
        AStatusCode = e.kind() == plat::net::HttpError::Kind::Refused ? 10061 : 404;
        GravaLogIntegracao(AServico, metodoLog, QString(), ANomeApi, QString(), texto(RetornaErroJson(mensagem)), enviado,
                           Aid_integracao, AStatusCode);
        // Rethrown as a plain runtime_error, so callers need not know the HTTP error type. A throw
        // from this handler does not enter the one below.
        throw std::runtime_error(e.what());
    } catch (const std::runtime_error& e) {
        if (!guardada) throw;
        // Replaces the successful status the server sent. With 404 situacaoPorStatus marks the row
        // as pending, so a reply in the wrong format is not logged as completed.
        AStatusCode = 404;
        GravaLogIntegracao(AServico, metodoLog, QString::fromUtf8(e.what()), ANomeApi, QString(), resposta, enviado,
                           Aid_integracao, AStatusCode);
        throw;
    }
}

// Expects the service name as sent, the operation code from codigoOperacao and the final status.
// The steps run in a fixed order: find the resource, draw the id, settle older rows, insert, then
// perhaps move the resource's pointer.
void TConexao::GravaLogIntegracao(const QString& servico, int metodo, const QString& mensagem, const QString& apiName,
                                  const QString& identificador, const QString& jsonRetorno, const QString& jsonEnvio,
                                  const QString& chave, int statusCode)
{
    const QString palavra = palavraOperacao(metodo);
    // Part of what matches a new row to older ones: "X" with code 0 gives "X INCLUSÃO", and an
    // empty identifier, as RequestJson passes it, gives just "INCLUSÃO".
    const QString ident = identificador.isEmpty() ? palavra : identificador + u' ' + palavra;
    const SituacaoLog sit = situacaoPorStatus(statusCode);
    // Without a message of its own the row shows the start of the reply, cut to 4000 characters;
    // JSON_RETORNO is given the reply uncut.
    const QString mensagemRetorno = (mensagem.isEmpty() ? jsonRetorno : mensagem).left(4000);

    plat::db::Query recurso(Conexao());
    recurso.sql.assign({QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM KALVO_MAT.INTEGRACAO_RECURSO"),
                        QStringLiteral(" WHERE UPPER(NOME_RECURSO) = UPPER(:recurso)"),
                        QStringLiteral("   AND INSTR(UPPER(STORED_PROCEDURE), :servico) > 0")});
    recurso.param(QStringLiteral("recurso")).setAsString(RetornaNomeRecurso(apiName, servico));
    recurso.param(QStringLiteral("servico")).setAsString(servico.toUpper());
    recurso.open();
    // A log row needs a resource id, so for a service that is not registered the method returns
    // without writing and without an error.
    if (recurso.isEmpty()) return;
    const double idRecurso = recurso.field(0).asFloat();
    recurso.close();

    // The log id is drawn on this session: a value drawn on the shared one would go back with
    // the calling screen's rollback and come out again.
    double id = 0;
    try {
        plat::db::Query seq(Conexao());
        seq.sql.assign({QStringLiteral("SELECT ") + QLatin1String(kSequencia) + QStringLiteral(".NEXTVAL ID FROM DUAL")});
        seq.open();
        id = seq.field(0).asFloat();
    } catch (const std::exception&) {
        falha(u("Sequence ") + QLatin1String(kSequencia) + u(" não existe!"));
    }

    // Closes the open rows of the same resource, operation and key and points them to the new id:
    // if row 50 is open and the new id is 60, row 50 gets 60 and is no longer open. This happens
    // whatever the new outcome is; a renewed failure is inserted as open itself, so the latest
    // attempt carries the open state.
    plat::db::Query substitui(Conexao());
    substitui.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_LOG SET ID_RESOLVE_INTEGRACAO = :novo, RESOLVE_INTEGRACAO = 0"),
                          QStringLiteral(" WHERE ID_INTEGRACAO_RECURSO = :recurso AND IDENTIFICADOR = :ident AND CHAVE = :chave"),
                          QStringLiteral("   AND RESOLVE_INTEGRACAO = 1 AND ID_INTEGRACAO_LOG < :novo")});
    substitui.param(QStringLiteral("novo")).setAsFloat(id);
    substitui.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
    substitui.param(QStringLiteral("ident")).setAsString(ident);
    substitui.param(QStringLiteral("chave")).setAsString(chave);
    const long long substituidas = substitui.execSql();

    // Read once, so that the log row and the resource's pointer carry the same time.
    const QString agora = agoraLog();
    plat::db::Query insere(Conexao());
    insere.sql.assign({QStringLiteral("INSERT INTO KALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,"),
                       QStringLiteral("  IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO)"),
                       QStringLiteral(" VALUES (:id, :recurso, :agora, :ident, :chave, :situacao, :envio, :retorno, :mensagem, :resolve)")});
    insere.param(QStringLiteral("id")).setAsFloat(id);
    insere.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
    insere.param(QStringLiteral("agora")).setAsString(agora);
    insere.param(QStringLiteral("ident")).setAsString(ident);
    insere.param(QStringLiteral("chave")).setAsString(chave);
    insere.param(QStringLiteral("situacao")).setAsString(sit.situacao);
    insere.param(QStringLiteral("envio")).setAsString(jsonEnvio);
    insere.param(QStringLiteral("retorno")).setAsString(jsonRetorno);
    insere.param(QStringLiteral("mensagem")).setAsString(mensagemRetorno);
    insere.param(QStringLiteral("resolve")).setAsFloat(sit.resolve);
    insere.execSql();

    // The resource's pointer and last message move only when no older row was settled; a resend
    // that resolves an earlier failure leaves them as they were.
    if (substituidas == 0) {
        plat::db::Query ponteiro(Conexao());
        ponteiro.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :agora, ULTIMA_MENSAGEM = :m"),
                             QStringLiteral(" WHERE ID_INTEGRACAO_RECURSO = :recurso")});
        ponteiro.param(QStringLiteral("agora")).setAsString(agora);
        ponteiro.param(QStringLiteral("m")).setAsString(sit.mensagemRecurso);
        ponteiro.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
        ponteiro.execSql();
    }
}

} // namespace Webhooks::API::Conn
