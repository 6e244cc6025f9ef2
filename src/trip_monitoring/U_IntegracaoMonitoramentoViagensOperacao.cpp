// The frame every REST operation of the route-planning and trip-release providers runs through:
// progress line, resource check, request, judgement of the reply, write-back, success line, log
// row, and the refusal and failure paths the operation's row names.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/net/RestExchange.h"

namespace U_IntegracaoMonitoramentoViagens {

namespace operacao {

// A null, closed or empty dataset gives empty text instead of an exception, so a request builder
// does not have to test the query first.
QString campo(plat::db::Query* q, const char* nome)
{
    return q && q->active() && !q->isEmpty() ? q->field(QString::fromLatin1(nome)).asString() : QString();
}

// Turns "1234,56" into "1234.56". Later commas stay, so the text must come without thousands
// separators.
QString ponto(QString texto)
{
    const int i = texto.indexOf(QLatin1Char(','));
    if (i >= 0) texto[i] = QLatin1Char('.');
    return texto;
}

QString isoUtc(const QDateTime& momento) { return momento.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("Z"); }

QString isoUtc(plat::db::Query* q, const char* nome)
{
    if (!q || !q->active() || q->isEmpty() || q->field(QString::fromLatin1(nome)).isNull()) return {};
    return isoUtc(q->field(QString::fromLatin1(nome)).asDateTime().toQt());
}

void executar(const QStringList& sql, const std::initializer_list<std::pair<const char*, QString>>& textos,
              const std::initializer_list<std::pair<const char*, double>>& numeros)
{
    plat::db::Query q;
    q.sql.assign(sql);
    for (const auto& [n, v] : textos) q.param(QString::fromLatin1(n)).setAsString(v);
    for (const auto& [n, v] : numeros) q.param(QString::fromLatin1(n)).setAsFloat(v);
    q.execSql();
}

// The pairs are applied in the order given, so a placeholder that begins another one must come
// after it: replacing ":id" first would also eat the start of ":idRoute".
QString substituir(QString endereco, const std::initializer_list<std::pair<const char*, QString>>& valores)
{
    for (const auto& [marca, valor] : valores) endereco.replace(QString::fromLatin1(marca), plat::net::percentEncoded(valor));
    return endereco;
}

} // namespace operacao

using namespace operacao;

// Runs one row from check to log. Success returns the result of op.depois, or True without one; a
// refusal follows op.recusa, and a failure follows op.fim. The callbacks run at fixed points, so
// an operation only fills in what differs.
bool TF_IntegracaoMonitoramentoViagens::executarOperacao(const OperacaoRest& op, double AIdAPI, const QString& ARecurso)
{
    using Juizo = OperacaoRest::Juizo;
    if (!op.progresso.isEmpty()) exibirLog(op.progresso, clBlack);
    try {
        verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    } catch (const plat::SilentAbort&) {
        // Only the silent abort is handled here; the message that verificarRecurso raises for the
        // driver look-up goes straight to the caller.
        if (!op.paradaMarca) throw;
        vErro = true;
        return false;
    }
    // Valid only after verificarRecurso, which opened the dataset on this resource's row.
    const QString recurso = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString();
    const QString endereco = op.endereco ? op.endereco(recurso) : recurso;
    // The body is built once and its text reused for the request, the log and the failure record,
    // because a builder may move its dataset to the end, as the one in ConfirmarCarregamento does.
    const QString corpo = op.corpo ? QString::fromStdString(op.corpo().dump()) : QStringLiteral("{}");
    rest_.reset();
    rest_.setBaseUrl(endereco);
    rest_.setMethod(op.metodo);
    rest_.setBody(corpo, "application/json");
    vJsonEnvio = corpo;
    int status = 0;
    QString resposta;
    bool recusada = false, sucesso = false;
    try {
        const plat::net::RestResponse r = rest_.execute();
        status = r.status;
        resposta = r.body;
        vJsonRetorno = resposta;
        Juizo juizo = Juizo::Recusa;
        if (op.juizo) {
            juizo = op.juizo(status, resposta);
        } else {
            // Parsing without exceptions keeps the two cases apart: text that is no JSON is
            // discarded and remains a refusal, while a valid array such as [] throws and takes the
            // failure path.
            const Json j = Json::parse(s(resposta), nullptr, false);
            if (!j.is_discarded() && !j.is_object()) throw std::runtime_error("a resposta não é um objeto JSON");
            if (!j.is_discarded() && status == 200 && getCamposJsonString(resposta, QStringLiteral("success")) == u("true"))
                juizo = Juizo::Sucesso;
        }
        if (juizo == Juizo::Falha) throw std::runtime_error("a resposta não traz o que a operação lê");
        if (juizo == Juizo::Sucesso) {
            // The write-back comes before the log row. If either throws, sucesso is still false
            // and the operation ends on the failure path with the reply as its text.
            const QString valor = getCamposJsonString(resposta, op.membro);
            vStatusCode = status;
            if (op.gravar) op.gravar(valor);
            if (!op.registrar || op.registrar()) {
                if (!op.linhaAposLog && !op.sucesso.isEmpty()) exibirLog(op.sucesso, op.corSucesso);
                GravaLogIntegracao(ARecurso, 0, op.descricaoDe ? op.descricaoDe(valor) : op.descricao, resposta,
                                   op.envioLog ? op.envioLog(endereco, corpo) : corpo, op.chave ? op.chave(valor) : QString(), status,
                                   AIdAPI);
                if (op.linhaAposLog && !op.sucesso.isEmpty()) exibirLog(op.sucesso, op.corSucesso);
            }
            sucesso = true;
        } else {
            recusada = true;
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // A status of 0 means that execute threw before returning, so the client's last status is
        // used. The text likewise falls back from the reply to the client's last content and then
        // to the exception's message.
        status = status ? status : rest_.lastStatus();
        if (resposta.isEmpty()) resposta = rest_.lastContent().isEmpty() ? QString::fromUtf8(e.what()) : rest_.lastContent();
        recusada = false;
    }
    // Called outside the try block, so an exception from op.depois reaches the caller and does not
    // become a failure of the request.
    if (sucesso) return op.depois ? op.depois() : true;
    if (recusada) {
        if (op.aoRecusar) op.aoRecusar();
        switch (op.recusa) {
        case OperacaoRest::Recusa::Quieta: return false;
        case OperacaoRest::Recusa::Nada: return true;
        case OperacaoRest::Recusa::Destaque: exibirLog(op.linhaRecusa, clHighlight()); return true;
        case OperacaoRest::Recusa::Resposta:
            exibirLog(op.textoRecusa ? op.textoRecusa(status, resposta) : resposta, clRed);
            if (op.recusaMarca) vErro = true;
            return true;
        // Leaves the switch and continues with the failure record below, the same end as for an
        // exception.
        case OperacaoRest::Recusa::Falha: break;
        }
    }
    vStatusCode = status;
    vRecurso = ARecurso;
    vJsonEnvio = op.envioFalha ? op.envioFalha(endereco, corpo) : corpo;
    vIdentificador = op.pendente;
    // The line shows the reply when there was one; the exception text appears only if nothing was
    // received.
    exibirLog(op.falha + resposta + op.fechamento, clRed);
    if (op.fim == OperacaoRest::Fim::Abortar) plat::abortSilently();
    if (op.fim == OperacaoRest::Fim::FalsoEMarca) vErro = true;
    return false;
}

} // namespace U_IntegracaoMonitoramentoViagens
