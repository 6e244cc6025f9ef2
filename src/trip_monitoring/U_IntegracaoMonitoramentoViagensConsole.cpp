// The integration console of the trip-monitoring screen: the resource look-up and its checks,
// the authentication of each action (basic for layout "T", a bearer token for "P" and "X"
// requested from the API's Authenticate resource and reused for 120 minutes), the log writer,
// the HTTP status messages and the sequence reader.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"

#include <nlohmann/json.hpp>
#include "platform/core/Variant.h"
#include "platform/core/Utf8.h"
#include "platform/db/Query.h"

namespace U_IntegracaoMonitoramentoViagens {

namespace {

using plat::u;

using Json = nlohmann::ordered_json;

// The quotes belong to the text because it is spliced into the SQL as an Oracle literal, where mm
// is the month and mi the minutes. It must describe the same layout as kFormatoPonteiro, since the
// pointer column holds text that this code writes and both sides parse.
const char* const kMascara = "'dd/mm/yyyy hh24:mi:ss'";
const char* const kFormatoPonteiro = "dd/MM/yyyy HH:mm:ss";

// The log time and the resource pointer are both written with this text, so changing its format
// breaks the TO_DATE calls on the pointer and the parsing in Autenticacao.
QString agoraTexto() { return agora().toString(QString::fromLatin1(kFormatoPonteiro)); }

// The operation words of the log, by index.
QString palavraOperacao(int op)
{
    // The position is the operation code that GravaLogIntegracao receives: 0 gives "INCLUSÃO" and
    // 4 gives "PATCH". Reordering the words changes what existing callers log.
    static const char* const palavras[] = {"INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH"};
    // An index outside 0 to 4 gives an empty word instead of reading past the table.
    return op >= 0 && op < 5 ? u(palavras[op]) : QString();
}

// The situation of a log row and whether it still needs resolution.
std::pair<QString, int> situacao(int status)
{
    // The second value goes to RESOLVE_INTEGRACAO, and only a 2xx gives 0. For example 204 is
    // concluded with 0, 404 is pending on the client with 1, and 422 matches no range and gets the
    // unknown text with 1.
    if (status >= 200 && status <= 299) return {u("Integração Concluida"), 0};
    if (status >= 300 && status <= 414) return {u("Integração Pendente (Cliente)"), 1};
    if (status >= 500 && status <= 511) return {u("Integração Pendente (Servidor)"), 1};
    // 999 is no HTTP status but the code's own mark for a failure. Autenticacao passes it when no
    // token was obtained, so the row reads as a failure whatever the server answered.
    if (status == 999) return {u("Integração Pendente (Falha)"), 1};
    return {u("ERRO DESCONHECIDO"), 1};
}

// The text with the named members' values replaced by "***" (when it is a JSON object).
QString mascarar(const QString& texto, std::initializer_list<const char*> membros)
{
    // Only members at the top level are replaced, and Json keeps their order:
    // {"token":"abc","ttl":5} becomes {"token":"***","ttl":5}. The result is written out again by
    // dump, so the spacing of the original text is not kept.
    try {
        Json j = Json::parse(texto.toStdString());
        if (!j.is_object()) return texto;
        // The contains check matters because assigning through j[m] would otherwise add the
        // missing member to the logged text.
        for (const char* m : membros)
            if (j.contains(m)) j[m] = "***";
        return QString::fromStdString(j.dump());
    } catch (...) {
        // A reply that does not parse, such as an HTML error page, comes back unchanged so that it
        // can still be logged.
        return texto;
    }
}

} // namespace

// Each call takes a new value from the sequence, so a number is used up even when the statement
// that needed it fails later. An exception from the query reaches the caller as the "não existe"
// message, whatever its cause.
double TF_IntegracaoMonitoramentoViagens::Sequence(const QString& ANome_Sequence)
{
    const QString nome = ANome_Sequence.trimmed();
    try {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")});
        q.open();
        return q.field(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception&) {
        throw std::runtime_error((u("Sequence ") + nome + u(" não existe!")).toStdString());
    }
}

// Leaves Q_ParametrosIntegracao open on the resource's row, from which Autenticacao and
// executarOperacao then read the address and credentials. It returns normally only when both
// checks pass. With autenticacao set, both problems are reported before stopping and vErro is set;
// otherwise the first problem stops it.
void TF_IntegracaoMonitoramentoViagens::verificarRecurso(double AIdAPI, const QString& ARecurso, const QString& operacao,
                                                        bool autenticacao)
{
    Q_ParametrosIntegracao->close();
    // The recurso column joins the API's URL and the resource's path into the complete request
    // address. Oracle's TRIM turns a blank user or password into NULL, so the emptiness check
    // below catches values made only of spaces.
    Q_ParametrosIntegracao->sql.assign({
        QStringLiteral("SELECT A.ID_INTEGRACAO_API id_integracao_api, A.NOME integracao, TRIM(A.DOMINIO) operador,"),
        QStringLiteral("       TRIM(A.USUARIO) usuario, TRIM(A.SENHA) senha, TRIM(A.TOKEN) token,"),
        QStringLiteral("       UPPER(R.NOME_RECURSO) nome_recurso, A.URL || R.STORED_PROCEDURE recurso,"),
        QStringLiteral("       R.ID_INTEGRACAO_RECURSO id_integracao_recurso,"),
        QStringLiteral("       TO_CHAR(TO_DATE(R.PONTEIRO_INTEGRACAO, ") + QLatin1String(kMascara) + QStringLiteral("), ")
            + QLatin1String(kMascara) + QStringLiteral(") dataInicial"),
        QStringLiteral("  FROM KALVO_MAT.INTEGRACAO_API A, KALVO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral(" WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
        QStringLiteral("   AND UPPER(R.NOME_RECURSO) = UPPER(:nome_recurso)"),
        QStringLiteral("   AND A.ID_INTEGRACAO_API = :id_integracao_api")});
    Q_ParametrosIntegracao->param(QStringLiteral("nome_recurso")).setAsString(ARecurso);
    Q_ParametrosIntegracao->param(QStringLiteral("id_integracao_api")).setAsFloat(AIdAPI);
    Q_ParametrosIntegracao->open();
    // With no matching row every column reads as empty, so a missing resource fails the credential
    // check first.
    const auto campo = [this](const char* nome) {
        return Q_ParametrosIntegracao->isEmpty() ? QString() : Q_ParametrosIntegracao->field(QString::fromLatin1(nome)).asString();
    };
    bool falhou = false;
    // Records and shows the problem but does not stop, which lets the authentication go on to the
    // second check. The stop comes from the lines that follow each use.
    const auto falha = [&](const char* identificador, const QString& mensagem) {
        vStatusCode = 999;
        vRecurso = operacao;
        vJsonEnvio.clear();
        vIdentificador = u(identificador);
        exibirLog(mensagem, clRed);
        falhou = true;
    };
    if (campo("usuario").isEmpty() || campo("senha").isEmpty()) {
        falha("Autenticação Pendente", u("Atenção, recurso login não parametrizado no Console de Integração"));
        if (!autenticacao) plat::abortSilently();
    }
    // Both sides are in upper case, so the caller's spelling of the resource name does not matter.
    if (campo("nome_recurso") != ARecurso.toUpper()) {
        const QString mensagem = u("Atenção, recurso ") + ARecurso + u(" não parametrizado na API ")
                               + QString::number(qint64(AIdAPI)) + u(", verifique no console de Integração.");
        // The driver look-up raises the message instead of stopping quietly.
        if (!autenticacao && ARecurso.compare(QLatin1String("BuscarMotorista"), Qt::CaseInsensitive) == 0) {
            // The same record as in falha, but without a log line, since the message travels in
            // the exception. executarOperacao catches only the silent abort around this check, so
            // the message passes through it to its own caller.
            vStatusCode = 999;
            vRecurso = operacao;
            vJsonEnvio.clear();
            vIdentificador = u("Recurso Pendente");
            throw std::runtime_error(mensagem.toStdString());
        }
        falha("Recurso Pendente", mensagem);
    }
    // Reached with falhou set by either check when authenticating, and only by the name check
    // otherwise, because a credential failure has already stopped above.
    if (falhou) {
        if (autenticacao) vErro = true;
        plat::abortSilently();
    }
}

// Prepares rest_ with the credentials of the layout, so it has to run before the action's own
// requests. False means that the token request failed; a missing configuration does not return at
// all but ends in the silent abort of verificarRecurso.
bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double AIdAPI, const QString& ARecurso)
{
    exibirLog(u("Executando Autenticação"), clBlack);
    verificarRecurso(AIdAPI, ARecurso, QStringLiteral("Authenticate"), true);
    const QString layout = layoutIntegracao();
    // Reads without testing for an empty result, which works only because verificarRecurso has
    // already stopped when there was no row.
    const auto campo = [this](const char* nome) { return Q_ParametrosIntegracao->field(QString::fromLatin1(nome)).asString(); };
    if (layout == u"T") {
        rest_.clearAuthentication();
        rest_.setBasicAuthentication(campo("usuario"), campo("senha"));
        return true;
    }
    // Any layout besides "T", "P" and "X" counts as authenticated, with rest_ left as it was.
    if (layout != u"P" && layout != u"X") return true;

    bool resultado = true;
    QString tokenAtual;
    // A second dataset is used so that the row in Q_ParametrosIntegracao stays open; the address
    // and credentials are still read from it further down.
    Q_ValidaToken->close();
    Q_ValidaToken->sql.assign({
        QStringLiteral("SELECT A.NOME integracao, UPPER(R.NOME_RECURSO) nome_recurso, TRIM(A.TOKEN) token,"),
        QStringLiteral("       R.PONTEIRO_INTEGRACAO ponteiro,"),
        QStringLiteral("       TO_CHAR(TO_DATE(R.PONTEIRO_INTEGRACAO, ") + QLatin1String(kMascara)
            + QStringLiteral(") + 120 / 1440, ") + QLatin1String(kMascara) + QStringLiteral(") validade_token,"),
        QStringLiteral("       R.FREQUENCIA frequencia"),
        QStringLiteral("  FROM KALVO_MAT.INTEGRACAO_API A, KALVO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral(" WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
        QStringLiteral("   AND UPPER(R.NOME_RECURSO) = UPPER(:nome_recurso)"),
        QStringLiteral("   AND A.ID_INTEGRACAO_API = :id_integracao_api")});
    Q_ValidaToken->param(QStringLiteral("nome_recurso")).setAsString(ARecurso);
    Q_ValidaToken->param(QStringLiteral("id_integracao_api")).setAsFloat(AIdAPI);
    Q_ValidaToken->open();
    const QString guardado = Q_ValidaToken->isEmpty() ? QString() : Q_ValidaToken->field(QStringLiteral("token")).asString();
    // The window runs 120 minutes from the pointer, to the second.
    const QDateTime validade = Q_ValidaToken->isEmpty()
                                   ? QDateTime()
                                   : QDateTime::fromString(Q_ValidaToken->field(QStringLiteral("ponteiro")).asString().trimmed(),
                                                           QString::fromLatin1(kFormatoPonteiro))
                                         .addSecs(120 * 60);
    QDateTime instante = agora();
    // Drops the milliseconds, because the pointer has none. Without this, 12:00:00.400 would
    // already be later than a limit of 12:00:00, while now the token is reused through that whole
    // second.
    instante.setTime(QTime(instante.time().hour(), instante.time().minute(), instante.time().second()));
    // All three conditions are needed for reuse: a stored token, a readable pointer, and a time up
    // to and including the limit.
    if (!guardado.isEmpty() && validade.isValid() && instante <= validade) {
        tokenAtual = guardado;
    } else {
        rest_.reset();
        // Removes the credentials of an earlier action, so that an old bearer token does not go
        // out with the request for a new one.
        rest_.clearAuthentication();
        rest_.setBaseUrl(campo("recurso"));
        rest_.setMethod("POST");
        QString corpo, corpoLog;
        // Layout "X" sends the OAuth 2.0 password grant as form fields, while "P" sends a JSON
        // body. The form is logged as "{}", which keeps the credentials out of the log.
        if (layout == u"X") {
            rest_.addFormField(QStringLiteral("password"), campo("senha"));
            rest_.addFormField(QStringLiteral("username"), campo("usuario"));
            rest_.addFormField(QStringLiteral("grant_type"), QStringLiteral("password"));
            corpoLog = QStringLiteral("{}");
        } else {
            Json pedido;
            pedido["operationCode"] = campo("operador").toStdString();
            pedido["userCode"] = campo("usuario").toStdString();
            pedido["uuid"] = campo("senha").toStdString();
            corpo = QString::fromStdString(pedido.dump());
            rest_.setBody(corpo, "application/json");
            // The order matters: corpo was already dumped and handed to rest_ with the real value,
            // so the mask affects only the copy for the log.
            pedido["uuid"] = "***";
            corpoLog = QString::fromStdString(pedido.dump());
        }
        // The name of the reply member that carries the token differs by layout, and both names
        // are masked when the reply is logged.
        const char* membro = layout == u"X" ? "access_token" : "token";
        QString resposta;
        int status = 0;
        try {
            const plat::net::RestResponse r = rest_.execute();
            resposta = r.body;
            status = r.status;
            const Json j = Json::parse(r.body.toStdString());
            // The reply is judged by its content, not by the HTTP status: a 200 without a usable
            // token is a failure. The tests run in this order because reading an absent member of
            // a const Json is undefined, and get would throw on a value that is not a string.
            if (!j.is_object() || !j.contains(membro) || !j[membro].is_string() || j[membro].get<std::string>().empty())
                throw std::runtime_error("no token in the reply");
            tokenAtual = QString::fromStdString(j[membro].get<std::string>());
            plat::db::Query q;
            // The token is kept on the API's row, not on the resource's, and it is the value that
            // the validity query above reads on the next call.
            q.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = :token WHERE ID_INTEGRACAO_API = :id")});
            q.param(QStringLiteral("token")).setAsString(tokenAtual);
            q.param(QStringLiteral("id")).setAsFloat(Q_ParametrosIntegracao->field(QStringLiteral("id_integracao_api")).asFloat());
            q.execSql();
            // Besides logging, this call moves the resource's pointer to the present moment, which
            // starts the 120 minutes of the new token. It must therefore come after the token was
            // stored.
            GravaLogIntegracao(ARecurso, 0, u("Atualização Token"), mascarar(resposta, {"token", "access_token"}), corpoLog, manifesto(), status,
                               AIdAPI);
        } catch (const std::exception&) {
            // Also reached when the reply is not JSON or a database write fails. vStatusCode keeps
            // the HTTP status, or 0 when execute gave no reply, while the log row below gets 999.
            tokenAtual.clear();
            vStatusCode = status;
            vRecurso = QStringLiteral("Authenticate");
            vJsonEnvio = corpoLog;
            vIdentificador = u("Validação Token Pendente");
            const QString respostaLog = mascarar(resposta, {"token", "access_token"});
            exibirLog(u("Erro ao executar ") + respostaLog, clRed);
            vErro = true;
            resultado = false;
            GravaLogIntegracao(ARecurso, 0, u("Atualização Token Falha"), respostaLog, corpoLog, manifesto(), 999, AIdAPI);
        }
    }
    // Runs after a failure too, with an empty token, so accessToken does not keep the previous
    // one. The caller learns of the failure from the result and vErro.
    rest_.clearAuthentication();
    rest_.setBearerToken(tokenAtual);
    accessToken = tokenAtual;
    return resultado;
}

// Adds one row to the log and then moves the resource's pointer, so it affects later calls as well
// as the record. It uses its own queries, leaving the row open in Q_ParametrosIntegracao
// untouched.
void TF_IntegracaoMonitoramentoViagens::GravaLogIntegracao(const QString& resource, int operation, const QString& description,
                                                          const QString& reply, const QString& request, const QString& key,
                                                          int status, double apiId)
{
    const QString palavra = palavraOperacao(operation);
    // Operation 0 with "Atualização Token" gives "Atualização Token INCLUSÃO"; without a
    // description the word stands alone.
    const QString identificador = description.isEmpty() ? palavra : description + QLatin1Char(' ') + palavra;
    const auto [situacaoTexto, resolve] = situacao(status);
    plat::db::Query busca;
    busca.sql.assign({QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO FROM KALVO_MAT.INTEGRACAO_API A, KALVO_MAT.INTEGRACAO_RECURSO R"),
                      QStringLiteral(" WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
                      QStringLiteral("   AND UPPER(R.NOME_RECURSO) = UPPER(:nome_recurso)"),
                      QStringLiteral("   AND A.ID_INTEGRACAO_API = :id_integracao_api")});
    busca.param(QStringLiteral("nome_recurso")).setAsString(resource);
    busca.param(QStringLiteral("id_integracao_api")).setAsFloat(apiId);
    busca.open();
    // A log row needs the resource's id, so an unknown resource is skipped without an exception
    // and no pointer moves.
    if (busca.isEmpty()) return;
    const double idRecurso = busca.field(QStringLiteral("ID_INTEGRACAO_RECURSO")).asFloat();
    // Keeps at most the first 2000 characters for both reply columns; the request text is stored
    // at its full length.
    const QString resposta = reply.left(2000);
    plat::db::Query q;
    q.sql.assign({QStringLiteral("INSERT INTO KALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG,"),
                  QStringLiteral("       IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO)"),
                  QStringLiteral("VALUES (:id, :recurso, :momento, :identificador, :chave, :situacao, :envio, :retorno, :mensagem, :resolve)")});
    // If the sequence fails, the exception leaves here before anything is inserted, and the
    // pointer stays where it was.
    q.param(QStringLiteral("id")).setAsFloat(Sequence(QStringLiteral("kalvo_mat.sq_integracao_log")));
    q.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
    q.param(QStringLiteral("momento")).setAsString(agoraTexto());
    q.param(QStringLiteral("identificador")).setAsString(identificador);
    q.param(QStringLiteral("chave")).setAsString(key);
    q.param(QStringLiteral("situacao")).setAsString(situacaoTexto);
    q.param(QStringLiteral("envio")).setAsString(request);
    q.param(QStringLiteral("retorno")).setAsString(resposta);
    // Layout "T" takes the message from vMsgRetorno, which must hold the text of the current reply
    // by now; the other layouts repeat the shortened reply.
    q.param(QStringLiteral("mensagem")).setAsString(layoutIntegracao() == u"T" ? vMsgRetorno : resposta);
    q.param(QStringLiteral("resolve")).setAsInteger(resolve);
    q.execSql();
    // The route import keeps its own pointer.
    if (resource.compare(u"obterRotas", Qt::CaseInsensitive) == 0) return;
    // For the token resource this is the moment from which Autenticacao counts the validity, so
    // the text must keep the layout of kFormatoPonteiro.
    plat::db::Query p;
    p.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :momento"),
                  QStringLiteral(" WHERE ID_INTEGRACAO_RECURSO = :recurso")});
    p.param(QStringLiteral("momento")).setAsString(agoraTexto());
    p.param(QStringLiteral("recurso")).setAsFloat(idRecurso);
    p.execSql();
}

// Throws a message for every 4xx status and returns quietly for all others. A 500 or a 0 therefore
// passes, and the caller has to deal with it.
void TF_IntegracaoMonitoramentoViagens::ValidaStatusHTTP(int status)
{
    if (status == 400 || status == 404) throw std::runtime_error(u("Falha de Comunicação, verifique a URL no Cadastro de API").toStdString());
    if (status == 401)
        throw std::runtime_error(u("Acesso não Autorizado, verifique as Credenciais no Cadastro de API").toStdString());
    if (status == 403)
        throw std::runtime_error(u("Falha de Comunicação, verifique as regras de Acesso a Internet").toStdString());
    // Covers the 4xx codes left over by the tests above, for example 429, with the general
    // message.
    if (status == 402 || (status >= 405 && status <= 499)) throw std::runtime_error(u("Falha de Comunicação").toStdString());
}

} // namespace U_IntegracaoMonitoramentoViagens
