// The trip provider of layout "T": the look-up and registration of the manifest's vehicle,
// driver, first delivery assistant and carrier, and the trip's insertion, confirmation and
// cancellation. Every request carries the installation's application code (X-App-Trafegus) and
// the basic authentication that Autenticacao set; keys appended to addresses are
// percent-encoded.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include <memory>
#include <nlohmann/json.hpp>
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/core/Variant.h"
#include "platform/db/Query.h"

namespace U_IntegracaoMonitoramentoViagens {

namespace {

using plat::u;

using Json = nlohmann::ordered_json;

using operacao::s;

// Read from the environment again for each request, so the value is not cached here; an unset
// variable gives an empty code, and blanks around the value are trimmed before it reaches the
// header.
QString codigoAplicacao() { return qEnvironmentVariable("KALVO_TRAFEGUS_APP_CODE").trimmed(); }

// The reply read as a JSON object; anything else raises.
Json objetoDe(const QString& texto)
{
    // Malformed text, an empty body included, already throws inside parse. The check that follows
    // covers valid JSON of another kind: "[]" or "12" parses but raises here, so callers may look
    // up members on the result without testing its type.
    Json j = Json::parse(texto.toStdString());
    if (!j.is_object()) throw std::runtime_error("a resposta não é um objeto JSON");
    return j;
}

// The messages raised in this file are UTF-8 with accents, hence fromUtf8 rather than fromLatin1.
QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

} // namespace

// One entity of the provider as its look-up, registration and update see it.
struct TF_IntegracaoMonitoramentoViagens::Entidade {
    // More than a label: dadosDe picks its branch by this text, enviar uses it as the JSON member
    // that wraps the body, and buscar and atualizar compare against it for their special cases. A
    // changed value changes the request itself.
    const char* nome;             // "veiculo", "motorista", "ajudante", "transportador"
    const char* recursoBusca;     // console resource names
    // buscar hands this name to enviar when the look-up finds nothing, so one call of a look-up
    // can end in a registration under a second console resource.
    const char* recursoEnvio;
    const char* progressoBusca;
    const char* progressoEnvio;
    const char* progressoAtualiza;
    const char* encontrado;
    unsigned corEncontrado;
    const char* naoEncontrado;
    unsigned corNaoEncontrado;
    const char* falhaBusca;
    const char* falhaEnvio;
    const char* falhaAtualiza;
    const char* sucessoEnvio;
    const char* descricaoBusca;   // followed by the manifest or the plate
    const char* descricaoEnvio;
    const char* membroEnvio;      // the code member of a registration reply
    const char* membroAtualiza;   // and of an update reply
    // True also means that vMsgRetorno and vErro keep whatever an earlier exchange left in them,
    // as buscar and enviar skip every write to both.
    bool ajudante;                // no vMsgRetorno, no vErro; the look-up logs every exchange
    // True keeps the "error" member as raw JSON text, whatever its type; false goes through
    // getCamposJsonString.
    bool listaDeErros;            // the registration reads the reply's error member itself
    bool porPlaca;                // described by the plate, keyed by the manifest
    // The statement must name exactly the two parameters gravarCodigo binds, :codigo and :chave.
    const char* atualizaCodigo;   // the UPDATE of the code (null: not stored)
};

// ---- Data of the manifest ----

namespace {

// A null, closed or empty query reads as an empty string, so the request data can be put together
// without testing each query first.
QString campoDe(plat::db::Query* q, const char* nome)
{
    return q && q->active() && !q->isEmpty() ? q->field(QString::fromLatin1(nome)).asString() : QString();
}

} // namespace

// Stores the provider's code on the local row. The code is bound as text and the row's key as a
// number; sql is one of the atualizaCodigo statements, and callers test that pointer for null
// before they come here.
void TF_IntegracaoMonitoramentoViagens::gravarCodigo(const char* sql, const QString& codigo, double chave)
{
    plat::db::Query q;
    q.sql.assign({QString::fromLatin1(sql)});
    q.param(QStringLiteral("codigo")).setAsString(codigo);
    q.param(QStringLiteral("chave")).setAsFloat(chave);
    q.execSql();
}

void TF_IntegracaoMonitoramentoViagens::prepararTrafegus(const QString& endereco, const QByteArray& metodo, const QString& corpo)
{
    // rest_ is one member reused by every exchange, so it is reset before the new address, method,
    // header and body go in. Anything set on it ahead of this call belongs to the previous
    // exchange.
    rest_.reset();
    rest_.setBaseUrl(endereco);
    rest_.setMethod(metodo);
    rest_.addHeader("X-App-Trafegus", codigoAplicacao());
    rest_.setBody(corpo, "application/json");
}

namespace {

struct Dados {
    // Kept unencoded, because the same text also goes into the JSON body; buscar and atualizar
    // encode it as they build the address.
    QString chaveUrl;      // the key appended to the look-up address
    QString descricao;     // the log description's tail
    QString chaveLog;      // the log row's key
    // Has a meaning only for entities whose atualizaCodigo is set; the carrier leaves it at 0.
    double chaveCodigo;    // the row the code is written to
    Json corpo;            // the registration object
};

} // namespace

// The look-up and registration data of each entity.
static Dados dadosDe(TF_IntegracaoMonitoramentoViagens& t, const TF_IntegracaoMonitoramentoViagens::Entidade& e)
{
    // The manifest number is held as a double; the cast to qint64 prints it whole. QString::number
    // on a double keeps six significant digits by default, so 1234567 would come out as
    // 1.23457e+06.
    const QString manifesto = QString::number(qint64(t.vSequencialRomaneio));
    Dados d;
    const QString nome = QString::fromLatin1(e.nome);
    // The vehicle is described in the log by its plate but keyed by the manifest. Its code is
    // written by codigo_veiculo, which is read straight from Q_Romaneio without the guard of
    // campoDe, so that query must exist by now.
    if (nome == u"veiculo") {
        d.chaveUrl = campoDe(t.Q_Romaneio, "placa_veiculo");
        d.descricao = d.chaveUrl;
        d.chaveLog = manifesto;
        d.chaveCodigo = t.Q_Romaneio->field(QStringLiteral("codigo_veiculo")).asFloat();
        d.corpo = Json{{"placa", s(d.chaveUrl)}, {"tipo_veiculo", s(campoDe(t.Q_Romaneio, "tipo_rodado"))}};
    } else if (nome == u"motorista") {
        // The driver is looked up by document number, while the log row and the stored code are
        // both keyed by the person's entity id. That id is read once as text for the log and once
        // as a number for the UPDATE.
        d.chaveUrl = campoDe(t.Q_Romaneio, "cpf_cnpj_motorista");
        d.descricao = manifesto;
        d.chaveLog = campoDe(t.Q_Romaneio, "id_entidade_motorista");
        d.chaveCodigo = t.Q_Romaneio->field(QStringLiteral("id_entidade_motorista")).asFloat();
        d.corpo = Json{{"cpf_motorista", s(d.chaveUrl)}, {"nome", s(campoDe(t.Q_Romaneio, "nome"))}};
    } else if (nome == u"ajudante") {
        // Same scheme as the driver, but the data comes from Q_BuscaAjudanteRomaneio, and the row
        // it stands on decides which assistant is sent.
        d.chaveUrl = campoDe(t.Q_BuscaAjudanteRomaneio, "cpf_cnpj_entregador");
        d.descricao = manifesto;
        d.chaveLog = campoDe(t.Q_BuscaAjudanteRomaneio, "id_entidade_entregador");
        d.chaveCodigo = t.Q_BuscaAjudanteRomaneio->field(QStringLiteral("id_entidade_entregador")).asFloat();
        d.corpo = Json{{"cpf_ajudante", s(d.chaveUrl)}, {"nome", s(campoDe(t.Q_BuscaAjudanteRomaneio, "entregador_nome"))}};
    } else {
        // The last branch takes every name not matched above, so a new entity needs its own branch
        // or it would be sent with the carrier's data.
        d.chaveUrl = campoDe(t.Q_InserirViagemTrafegus, "DOCUMENTO_TRANSPORTADOR");
        d.descricao = manifesto;
        d.chaveLog = d.chaveUrl;
        // No code is stored for the carrier, as its atualizaCodigo is null; this only keeps the
        // member initialised.
        d.chaveCodigo = 0;
        // One company name fills both "nome" and "razao_social", and the person type is a
        // constant.
        const std::string razao = s(campoDe(t.Q_InserirViagemTrafegus, "RAZAO_SOCIAL"));
        d.corpo = Json{{"documento_transportador", s(d.chaveUrl)}, {"tipo_pessoa", "pjur"}, {"nome", razao}, {"razao_social", razao}};
    }
    return d;
}

// Looks the entity up by its key and falls through to enviar when the reply has no code. A found
// entity only gets its code stored; no update is sent from here. The result is true or that of
// enviar, and failures leave as exceptions, also those of verificarRecurso, which runs outside the
// try.
bool TF_IntegracaoMonitoramentoViagens::buscar(const Entidade& e, double AIdAPI, const QString& ARecurso)
{
    exibirLog(u(e.progressoBusca), clBlack);
    verificarRecurso(AIdAPI, ARecurso, QString::fromLatin1(e.recursoBusca), false);
    const Dados d = dadosDe(*this, e);
    // The address is read only after verificarRecurso has run for this resource; the encoded key
    // goes straight onto its end, so the configured address must already finish with its
    // separator.
    const QString endereco = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString() + plat::net::percentEncoded(d.chaveUrl);
    const QString descricao = u(e.descricaoBusca) + d.descricao;
    prepararTrafegus(endereco, "GET", QStringLiteral("{}"));
    if (!e.ajudante) vMsgRetorno.clear();
    QString codigo;
    try {
        const plat::net::RestResponse r = rest_.execute();
        vJsonRetorno = r.body;
        vStatusCode = r.status;
        // Called for its check alone: a reply that is not a JSON object jumps to the handler
        // before it is logged or searched for a code.
        objetoDe(r.body);
        // The assistant's row is written before the status is validated, so a look-up refused by
        // status is still on record. The other entities are logged further down, and only when
        // found.
        if (e.ajudante) GravaLogIntegracao(ARecurso, 2, descricao, r.body, endereco, d.chaveLog, r.status, AIdAPI);
        ValidaStatusHTTP(r.status);
        codigo = getCamposJsonString(r.body, QStringLiteral("codigo"));
    } catch (const std::exception& ex) {
        // The provider's own reply is preferred to the exception text, since it tells more; the
        // exception text serves when no content came back, as with a failed connection.
        const QString resposta = rest_.lastContent().isEmpty() ? textoDe(ex) : rest_.lastContent();
        // These members describe the failed exchange and are filled before the rethrow, because
        // the caller sees only the exception. No log row is written on this path except the
        // assistant's, if the exchange got that far.
        vRecurso = QString::fromLatin1(e.recursoBusca);
        vJsonEnvio = e.ajudante || QString::fromLatin1(e.nome) == u"transportador" ? QStringLiteral("{}") : QString();
        vIdentificador = descricao;
        vStatusCode = rest_.lastStatus();
        if (!e.ajudante) vMsgRetorno = u("Falha");
        exibirLog(u(e.falhaBusca) + resposta, clRed);
        throw;
    }
    // No code in a valid reply means the entity is not registered. The result then is the
    // registration's, and so are the final vMsgRetorno and vStatusCode, as enviar overwrites what
    // the look-up left.
    if (codigo.isEmpty()) {
        exibirLog(u(e.naoEncontrado), e.corNaoEncontrado);
        return enviar(e, AIdAPI, QString::fromLatin1(e.recursoEnvio));
    }
    exibirLog(u(e.encontrado), e.corEncontrado);
    if (!e.ajudante) vMsgRetorno = u("Sucesso");
    // The code is refreshed on every successful look-up, so a code changed at the provider
    // replaces the stored one.
    if (e.atualizaCodigo) gravarCodigo(e.atualizaCodigo, codigo, d.chaveCodigo);
    if (!e.ajudante) GravaLogIntegracao(ARecurso, 2, descricao, vJsonRetorno, endereco, d.chaveLog, vStatusCode, AIdAPI);
    return true;
}

// Registers the entity and stores the code the provider gives it. True means that the exchange was
// completed and logged, not that it was accepted: a refusal also returns true and, except for the
// assistant, is told by vErro and vMsgRetorno. A failed exchange ends in abortSilently.
bool TF_IntegracaoMonitoramentoViagens::enviar(const Entidade& e, double AIdAPI, const QString& ARecurso)
{
    exibirLog(u(e.progressoEnvio), clBlack);
    verificarRecurso(AIdAPI, ARecurso, QString::fromLatin1(e.recursoEnvio), false);
    const Dados d = dadosDe(*this, e);
    const QString endereco = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString();
    // The provider takes a list under the entity's name, so the single object is wrapped. A
    // vehicle goes out as {"veiculo":[{"placa":"ABC1234","tipo_veiculo":"..."}]}. The inner object
    // comes from dump, which does the escaping; only the fixed entity name is joined by hand.
    const QString corpo = QStringLiteral("{\"") + QString::fromLatin1(e.nome) + QStringLiteral("\":[")
                        + QString::fromStdString(d.corpo.dump()) + QStringLiteral("]}");
    const QString descricao = u(e.descricaoEnvio) + d.descricao;
    prepararTrafegus(endereco, "POST", corpo);
    if (!e.ajudante) vMsgRetorno.clear();
    QString codigo, erros;
    try {
        const plat::net::RestResponse r = rest_.execute();
        vJsonRetorno = r.body;
        vStatusCode = r.status;
        const Json j = objetoDe(r.body);
        // contains must come first: j is const, and operator[] on a const object requires the
        // member to exist. dump keeps the JSON form, so {"error":["x"]} is shown as ["x"] and a
        // plain string keeps its quotes.
        if (e.listaDeErros) erros = j.contains("error") ? QString::fromStdString(j["error"].dump()) : QString();
        else erros = getCamposJsonString(r.body, QStringLiteral("error"));
        // The status is not validated here. Acceptance rests on this member alone, so a reply
        // without it counts as a refusal whatever its status.
        codigo = getCamposJsonString(r.body, QString::fromLatin1(e.membroEnvio));
    } catch (const std::exception& ex) {
        vRecurso = QString::fromLatin1(e.recursoEnvio);
        vJsonEnvio = corpo;
        vIdentificador = descricao;
        vStatusCode = rest_.lastStatus();
        if (!e.ajudante) vMsgRetorno = u("Falha");
        exibirLog(u(e.falhaEnvio) + (rest_.lastContent().isEmpty() ? textoDe(ex) : rest_.lastContent()), clRed);
        // The failure has already been shown and its details kept in the members above, so the
        // operation stops without a further message. The look-up differs: it rethrows the original
        // exception.
        plat::abortSilently();
    }
    if (!codigo.isEmpty()) {
        // The code is stored before success is shown and logged, so a failing UPDATE leaves
        // neither behind.
        if (e.atualizaCodigo) gravarCodigo(e.atualizaCodigo, codigo, d.chaveCodigo);
        if (!e.ajudante) vMsgRetorno = u("Sucesso");
        exibirLog(u(e.sucessoEnvio), clGreen);
        GravaLogIntegracao(ARecurso, 0, descricao, vJsonRetorno, corpo, d.chaveLog, vStatusCode, AIdAPI);
        return true;
    }
    // One row per exchange: a failed registration is logged once, as a failure.
    exibirLog(u("Falha! ") + erros, clRed);
    if (!e.ajudante) {
        vMsgRetorno = u("Falha");
        vErro = true;
    }
    // Logged with 999 in place of the HTTP status, because a refusal may arrive with a status that
    // looks successful.
    GravaLogIntegracao(ARecurso, 0, descricao, vJsonRetorno, corpo, d.chaveLog, 999, AIdAPI);
    return true;
}

// Sends the current data of an entity the provider already knows. Unlike the registration, the
// body is the bare object without the list around it, and the resource name comes from the caller.
// vMsgRetorno and vErro are left untouched.
bool TF_IntegracaoMonitoramentoViagens::atualizar(const Entidade& e, double AIdAPI, const QString& ARecurso)
{
    exibirLog(u(e.progressoAtualiza), clBlack);
    verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    const Dados d = dadosDe(*this, e);
    // The driver's address ends in the provider's own id, taken from Q_Romaneio, not in the
    // document number the look-up uses; the other entities reuse their look-up key.
    const QString chave = QString::fromLatin1(e.nome) == u"motorista" ? campoDe(Q_Romaneio, "id_motorista_trafegus") : d.chaveUrl;
    const QString endereco = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString() + plat::net::percentEncoded(chave);
    const QString corpo = QString::fromStdString(d.corpo.dump());
    prepararTrafegus(endereco, "PUT", corpo);
    try {
        const plat::net::RestResponse r = rest_.execute();
        vJsonRetorno = r.body;
        vStatusCode = r.status;
        objetoDe(r.body);
        // Only status 200 can bring a code to store. Any other status with a valid JSON object is
        // logged under its own number and still returns true, so the log row is where a refusal
        // shows.
        if (r.status == 200) {
            const QString codigo = getCamposJsonString(r.body, QString::fromLatin1(e.membroAtualiza));
            if (!codigo.isEmpty() && e.atualizaCodigo) gravarCodigo(e.atualizaCodigo, codigo, d.chaveCodigo);
        }
        // This stands inside the try, as does the storing of the code: a database error in either
        // is handled like a failed exchange and ends in the silent abort.
        GravaLogIntegracao(ARecurso, 1, u(e.descricaoEnvio) + d.descricao, r.body, corpo, d.chaveLog, r.status, AIdAPI);
    } catch (const std::exception& ex) {
        vRecurso = ARecurso;
        vJsonEnvio = corpo;
        vStatusCode = rest_.lastStatus();
        exibirLog(u(e.falhaAtualiza) + (rest_.lastContent().isEmpty() ? textoDe(ex) : rest_.lastContent()), clRed);
        plat::abortSilently();
    }
    return true;
}

namespace {

using E = TF_IntegracaoMonitoramentoViagens::Entidade;

// The constants are filled by position, in the order of Entidade's fields. Neighbouring texts have
// the same type, so a swapped pair still compiles and shows up only as a wrong message, resource
// or reply member. The vehicle's registration reply names its code "codigo_veiculo", the update
// reply "codigo".
const E kVeiculo{"veiculo", "BuscarVeiculo", "EnviarVeiculo", "Buscando veículo", "Enviando veículo", "Atualizando veículo",
                 "Veículo encontrado, iniciando atualização do veículo", clGreen,
                 "Veículo não encontrado, iniciando inclusão do veículo", clBlack,
                 "Atenção! Falha na Busca de Veículo - ", "Atenção! Falha no Envio de Veículo - ",
                 "Atenção! Falha na Busca de Veículo - ", "Veículo enviado com sucesso!", "BuscarVeiculo Placa: ",
                 "EnviarVeiculo Placa: ", "codigo_veiculo", "codigo", false, true, true,
                 "UPDATE KALVO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_TRAFEGUS = :codigo WHERE CODIGO_EQUIPAMENTO = :chave"};
// Driver and assistant keep their codes in the same table and column, told apart by the entity id,
// so a person who serves in both roles has one stored code: the last one written.
const E kMotorista{"motorista", "BuscarMotorista", "EnviarMotorista", "Buscando motorista", "Enviando Motorista",
                   "Atualizando motorista", "Motorista encontrado, iniciando atualização do motorista", clGreen,
                   "Motorista não encontrado, iniciando inclusão do motorista", clBlack,
                   "Atenção! Falha na Busca de Motorista - ", "Atenção! Falha no Envio do Motorista - ",
                   "Atenção! Falha na Atualização do Motorista - ", "Motorista enviado com sucesso!",
                   "BuscarMotorista Romaneio: ", "EnviarMotorista Romaneio: ", "codigo_motorista", "codigo", false, true,
                   false, "UPDATE KALVO_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :codigo WHERE ID_ENTIDADE = :chave"};
// Registration and update both read "codigo_embarcador" here, while the look-up reads "codigo" for
// this entity as for the others.
const E kAjudante{"ajudante", "BuscarAjudante", "EnviarAjudante", "Buscando Ajudante", "Enviando ajudante",
                  "Atualizando judante", "Ajudante encontrado, iniciando atualização do ajudante", clBlack,
                  "Ajudante não encontrado, iniciando inclusão do ajudante", clGreen,
                  "Atenção! Falha na Busca do Ajudante - ", "Atenção! Falha no Envio do Ajudante - ",
                  "Atenção! Falha na Atualização do Ajudante - ", "Ajudante enviado com sucesso!",
                  "BuscarAjudante Romaneio:", "EnviarAjudante Romaneio: ", "codigo_embarcador", "codigo_embarcador", true,
                  false, false, "UPDATE KALVO_RH.FUNCIONARIO SET ID_MOTORISTA_TRAFEGUS = :codigo WHERE ID_ENTIDADE = :chave"};
// The null at the end is what makes buscar and enviar skip the storing of a code. The texts for an
// update are empty, as no method pairs this entity with atualizar.
const E kTransportador{"transportador", "BuscarTransportador", "EnviarTransportador", "Buscando Transportador",
                       "Enviando Transportador", "", "Transportador encontrado", clGreen,
                       "Transportador não encontrado, iniciando inclusão do transportador", clGreen,
                       "Atenção! Falha na Busca do Transportador - ", "Atenção! Falha no Envio do Transportador - ", "",
                       "Transportador enviado com sucesso!", "BuscarTransportador Romaneio: ",
                       "EnviarTransportador Romaneio: ", "codigo_transportador", "codigo", false, false, false, nullptr};

} // namespace

// These public methods only bind an entity to the shared look-up, registration or update;
// behaviour that differs per entity belongs in its constant or in dadosDe.
bool TF_IntegracaoMonitoramentoViagens::BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) { return buscar(kVeiculo, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso) { return enviar(kVeiculo, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::AtualizarVeiculo(double AIdAPI, const QString& ARecurso) { return atualizar(kVeiculo, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::BuscarMotorista(double AIdAPI, const QString& ARecurso) { return buscar(kMotorista, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::EnviarMotorista(double AIdAPI, const QString& ARecurso) { return enviar(kMotorista, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::AtualizarMotorista(double AIdAPI, const QString& ARecurso) { return atualizar(kMotorista, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::BuscarAjudante(double AIdAPI, const QString& ARecurso) { return buscar(kAjudante, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::EnviarAjudante(double AIdAPI, const QString& ARecurso) { return enviar(kAjudante, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::AtualizarAjudante(double AIdAPI, const QString& ARecurso) { return atualizar(kAjudante, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::BuscarTransportador(double AIdAPI, const QString& ARecurso) { return buscar(kTransportador, AIdAPI, ARecurso); }
bool TF_IntegracaoMonitoramentoViagens::EnviarTransportador(double AIdAPI, const QString& ARecurso) { return enviar(kTransportador, AIdAPI, ARecurso); }

// ---- The trip ----

namespace {

// The query of the manifest (company, manifest[, one more binding]) opened on its SQL.
std::unique_ptr<plat::db::Query> consulta(const char* nome, const QStringList& sql, double empresa, double romaneio)
{
    // The query comes back bound but not yet open: callers add their further parameters, such as
    // :id_cte, and then call open themselves. The SQL must contain both :codigo_empresa and
    // :sequencial_romaneio.
    auto q = std::make_unique<plat::db::Query>();
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(sql);
    q->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    q->param(QStringLiteral("sequencial_romaneio")).setAsFloat(romaneio);
    return q;
}

// Reads the current row with no guard, unlike campoDe, so the query has to be open and standing on
// a row. Every value leaves as text, which is why amounts and numbers are JSON strings in the trip
// document.
std::string f(const plat::db::DataSet& q, const char* nome) { return q.field(QString::fromLatin1(nome)).asString().toStdString(); }

// The delivery place columns, from the order's delivery place when it has one, else the
// customer's own address (names without Ç, Ã, Õ; the lengths the provider takes).
QStringList colunasLocal(bool comNumeroNoEndereco)
{
    // Street and number share 50 characters, and the street is the one to be cut so that the
    // number survives. With a street of 60 characters and number 123, the tail ",123" takes 4, the
    // street keeps 46, and the result is exactly 50. The plain variant neither cuts nor replaces
    // letters.
    const QString endereco = comNumeroNoEndereco
        ? QStringLiteral("REPLACE(REPLACE(REPLACE(CASE WHEN LENGTH(TRIM(NVL(LE.ENDERECO, C.ENDERECO)) || ',' || NVL(LE.NUMERO, C.NUMERO)) > 50"
                         " THEN SUBSTR(TRIM(NVL(LE.ENDERECO, C.ENDERECO)), 1, 50 - LENGTH(',' || NVL(LE.NUMERO, C.NUMERO)))"
                         " || ',' || NVL(LE.NUMERO, C.NUMERO)"
                         " ELSE TRIM(NVL(LE.ENDERECO, C.ENDERECO)) || ',' || NVL(LE.NUMERO, C.NUMERO) END, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O') ENDERECO,")
        : QStringLiteral("TRIM(NVL(LE.ENDERECO, C.ENDERECO)) ENDERECO,");
    // The fallback works column by column: a delivery place without a number takes the customer's
    // number next to its own street. The outer join on LE keeps orders that have no delivery
    // place. The text ends inside the WHERE clause, so callers can append further AND conditions
    // and an ORDER BY.
    return {QStringLiteral("SELECT C.CODIGO_CLIENTE, SUBSTR(REPLACE(REPLACE(REPLACE(C.NOME_FANTASIA, 'Ç', 'C'), 'Ã', 'A'), 'Õ', 'O'), 1, 30) NOME_FANTASIA,"),
            QStringLiteral("       ") + endereco,
            QStringLiteral("       NVL(LE.NUMERO, C.NUMERO) NUMERO, SUBSTR(CI.NOME, 1, 30) MUNICIPIO,"),
            QStringLiteral("       SUBSTR(NVL(LE.BAIRRO, C.BAIRRO), 1, 30) BAIRRO, NVL(LE.UF, C.UF) ESTADO,"),
            QStringLiteral("       REPLACE(REPLACE(REPLACE(NVL(LE.CEP, C.CEP), '-', ''), '.', ''), ' ', '') CEP,"),
            QStringLiteral("       SUBSTR(NVL(LE.LATITUDE, C.LATITUDE), 1, 10) LATITUDE, SUBSTR(NVL(LE.LONGITUDE, C.LONGITUDE), 1, 10) LONGITUDE,"),
            QStringLiteral("       SUBSTR(REPLACE(REPLACE(REPLACE(C.CGC_CPF, '.', ''), '/', ''), '-', ''), 1, 14) CNPJ,"),
            QStringLiteral("       CI.ID_CIDADE CODIGO_MUNICIPIO_IBGE"),
            QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C, KALVO_FIN.LOCAL_ENTREGA LE, KALVO_FIN.CIDADE CI"),
            QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
            QStringLiteral("   AND (P.CODIGO_EMPRESA = :codigo_empresa OR P.CODIGO_EMPRESA IS NULL)"),
            QStringLiteral("   AND C.CODIGO_CLIENTE = NVL(P.CODIGO_CLIENTE_REMESSA, P.CODIGO_CLIENTE)"),
            QStringLiteral("   AND LE.ID_LOCAL_ENTREGA(+) = P.ID_LOCAL_ENTREGA"),
            QStringLiteral("   AND CI.CODIGO_CIDADE(+) = NVL(LE.CODIGO_CIDADE, C.CODIGO_CIDADE)")};
}

// The joins pass through the invoices, so a CT-e with three invoices would come three times;
// DISTINCT brings it back to one row. Each piece starts with a blank because adjacent literals are
// joined with nothing between them. The text ends in the WHERE clause, ready for another AND.
const char* const kConhecimentos =
    "SELECT DISTINCT CT.NUMERO_DOCUMENTO, CT.VALOR_PRESTACAO_SERVICO_TOTAL, CT.ID_CTE"
    "  FROM KALVO_FIS.CTE CT, KALVO_FIS.CTE_VIAGEM CV, KALVO_FIS.CTE_VIAGEM_PEDIDO CVP, KALVO_MAT.NOTA_SAIDA NS,"
    "       KALVO_VEN.PEDIDO P"
    " WHERE CT.SITUACAO = 'A' AND CT.CODIGO_EMPRESA = :codigo_empresa"
    "   AND CV.ID_CTE_VIAGEM = CT.ID_CTE_VIAGEM"
    "   AND CVP.ID_CTE_VIAGEM = CV.ID_CTE_VIAGEM AND CVP.ID_CTE = CT.ID_CTE"
    "   AND NS.SEQUENCIAL_NOTA_SAIDA = CVP.SEQUENCIAL_NOTA_SAIDA"
    "   AND NS.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"
    "   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO";

// The CT-e of a place (its invoices) as the insertion document writes them.
Json conhecimentos(plat::db::Query& ctes, double empresa, double romaneio)
{
    // Expects ctes to be open and walks it from its first row, running one invoice query per CT-e.
    // No rows give an empty array.
    Json lista = Json::array();
    for (ctes.first(); !ctes.eof(); ctes.next()) {
        // The invoices are limited to this manifest and company as well as to the CT-e, so a CT-e
        // that also covers invoices of another manifest lists only those travelling here.
        auto notas = consulta("Q_NFeConhecimentosTrafegus",
                              {QStringLiteral("SELECT NF.NOTA_FISCAL vnfi_numero, NS.SEQUENCIAL_PEDIDO vnfi_pedido, NF.VALOR_TOTAL vnfi_valor"),
                               QStringLiteral("  FROM KALVO_FIS.CTE_VIAGEM_PEDIDO CVP, KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF"),
                               QStringLiteral(" WHERE CVP.ID_CTE = :id_cte AND NS.SEQUENCIAL_NOTA_SAIDA = CVP.SEQUENCIAL_NOTA_SAIDA"),
                               QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND NS.CODIGO_EMPRESA = :codigo_empresa"),
                               QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
                               QStringLiteral(" ORDER BY NF.NOTA_FISCAL")},
                              empresa, romaneio);
        notas->param(QStringLiteral("id_cte")).setAsFloat(ctes.field(QStringLiteral("ID_CTE")).asFloat());
        notas->open();
        Json nfs = Json::array();
        for (notas->first(); !notas->eof(); notas->next())
            nfs.push_back({{"vnfi_numero", f(*notas, "vnfi_numero")}, {"vnfi_pedido", f(*notas, "vnfi_pedido")},
                           {"vnfi_valor", f(*notas, "vnfi_valor")}});
        lista.push_back({{"vlco_numero", f(ctes, "NUMERO_DOCUMENTO")},
                         {"vlco_valor", f(ctes, "VALOR_PRESTACAO_SERVICO_TOTAL")},
                         {"notas_fiscais", nfs}});
    }
    return lista;
}

// Serves both the delivery places and the destination, so it depends on the column names that
// colunasLocal selects. "complemento" and "pais" are sent empty on purpose of form: the members
// are present in each place.
Json local(const plat::db::DataSet& q)
{
    return Json{{"vloc_descricao", f(q, "NOME_FANTASIA")}, {"logradouro", f(q, "ENDERECO")}, {"complemento", ""},
                {"cep", f(q, "CEP")}, {"numero", f(q, "NUMERO")}, {"bairro", f(q, "BAIRRO")},
                {"cida_descricao_ibge", f(q, "CODIGO_MUNICIPIO_IBGE")}, {"sigla_estado", f(q, "ESTADO")}, {"pais", ""},
                {"refe_latitude", f(q, "LATITUDE")}, {"refe_longitude", f(q, "LONGITUDE")}};
}

} // namespace

// Builds the whole insertion document from the manifest's tables without sending it. Json is the
// ordered variant, so the members come out in the order they are assigned here; moving a block
// changes the document's layout.
QString TF_IntegracaoMonitoramentoViagens::montarDocumentoViagem()
{
    const double empresa = vCodigoEmpresa, romaneio = vSequencialRomaneio;
    Json viagem = Json::object();
    // Closed and opened again so that the rows reflect the manifest as it is now, not as it was
    // when the query was last read.
    Q_InserirViagemTrafegus->close();
    Q_InserirViagemTrafegus->open();
    for (Q_InserirViagemTrafegus->first(); !Q_InserirViagemTrafegus->eof(); Q_InserirViagemTrafegus->next()) {
        const plat::db::DataSet& q = *Q_InserirViagemTrafegus;
        // The load value with two decimals, its decimal comma as a point.
        const QString valor = QString::number(q.field(QStringLiteral("viag_valor_carga")).asFloat(), 'f', 2)
                                  .replace(QLatin1Char('.'), plat::formatSettings().decimalSeparator)
                                  .replace(QLatin1Char(','), QLatin1Char('.'));
        // Each row assigns the same members, so with several rows the last one wins, and with none
        // these members are absent from the document.
        viagem["viag_codigo_externo"] = f(q, "viag_codigo_externo");
        viagem["viag_ttra_codigo"] = f(q, "viag_ttra_codigo");
        viagem["viag_pgpg_codigo"] = f(q, "viag_pgpg_codigo");
        viagem["documento_transportador"] = f(q, "DOCUMENTO_TRANSPORTADOR");
        // An amount of 1234.5 is sent as the string "1234.50", whether the configured decimal
        // separator is a comma or a point.
        viagem["viag_valor_carga"] = s(valor);
    }
    auto veiculo = consulta("Q_VeiculoTrafegus",
                            {QStringLiteral("SELECT E.NUMERO_PLACA placa, E.UF_PLACA FROM KALVO_VEN.ROMANEIO R, KALVO_FRO.EQUIPAMENTO E"),
                             QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                             QStringLiteral("   AND E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO")},
                            empresa, romaneio);
    veiculo->open();
    Json veiculos = Json::array();
    for (veiculo->first(); !veiculo->eof(); veiculo->next()) veiculos.push_back({{"placa", f(*veiculo, "placa")}});
    // Assigned even when the query found nothing, so the member is then an empty list; the drivers
    // below follow the same rule.
    viagem["veiculos"] = veiculos;
    auto motorista = consulta("Q_MotoristaTrafegus",
                              {QStringLiteral("SELECT F.NOME motorista_nome, EN.CNPJ_CPF cpf_moto"),
                               QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE EN"),
                               QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                               QStringLiteral("   AND F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA AND EN.ID_ENTIDADE = F.ID_ENTIDADE")},
                              empresa, romaneio);
    motorista->open();
    Json motoristas = Json::array();
    for (motorista->first(); !motorista->eof(); motorista->next()) motoristas.push_back({{"cpf_moto", f(*motorista, "cpf_moto")}});
    viagem["motoristas"] = motoristas;
    // Taken once, so that both forecasts are counted from the same instant.
    const QDateTime agoraMesmo = agora();
    // The start is forecast 600 seconds ahead and the end 24 hours ahead, both from now: at 08:00
    // the trip is announced to start at 08:10 and to end at 08:00 the next day.
    viagem["viag_previsao_inicio"] = s(plat::net::isoLocalDateTime(agoraMesmo.addSecs(600)));
    viagem["viag_previsao_fim"] = s(plat::net::isoLocalDateTime(agoraMesmo.addSecs(24 * 3600)));
    viagem["coordenadas"] = s(campoDe(Q_Romaneio, "polyline_roteirizador"));

    // The outer join to the customer table is there for the coordinates only: a company with no
    // customer record of the same CGC still yields its address, with latitude and longitude empty.
    auto origem = consulta("Q_OrigemEmpresaTrafegus",
                           {QStringLiteral("SELECT EM.NOME_FANTASIA nome_fantasia, EM.ENDERECO endereco, EM.CEP cep, EM.NUMERO numero,"),
                            QStringLiteral("       EM.BAIRRO bairro, EM.CIDADE cidade, EM.UF uf, C.LATITUDE refe_latitude,"),
                            QStringLiteral("       C.LONGITUDE refe_longitude, C.CODIGO_CLIENTE codigo_cliente"),
                            QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_FIS.EMPRESA EM, KALVO_FIN.CLIENTE C"),
                            QStringLiteral(" WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                            QStringLiteral("   AND EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
                            QStringLiteral("   AND C.CGC_CPF(+) = EM.CGC")},
                           empresa, romaneio);
    origem->open();
    const plat::db::DataSet& o = *origem;
    viagem["origem"] = Json{{"vloc_descricao", f(o, "nome_fantasia")}, {"logradouro", f(o, "endereco")}, {"complemento", ""},
                            {"cep", f(o, "cep")}, {"numero", f(o, "numero")}, {"bairro", f(o, "bairro")},
                            {"cida_descricao_ibge", f(o, "cidade")}, {"sigla_estado", f(o, "uf")}, {"pais", ""},
                            {"refe_latitude", f(o, "refe_latitude")}, {"refe_longitude", f(o, "refe_longitude")}};

    QStringList sqlLocais = colunasLocal(true);
    // Places abroad are left out. The inner NVL turns an unknown state into a blank, because in
    // SQL a comparison with NULL is not true and would drop those places too.
    sqlLocais.append(QStringLiteral("   AND NVL(NVL(LE.UF, C.UF), ' ') <> 'EX'"));
    sqlLocais.append(QStringLiteral(" ORDER BY P.ORDEM_CARREGAMENTO"));
    auto locais = consulta("Q_LocalEntregaTrafegus", sqlLocais, empresa, romaneio);
    locais->open();
    Json listaLocais = Json::array();
    // One entry per order, in loading order, so a customer with two orders on the manifest appears
    // twice.
    for (locais->first(); !locais->eof(); locais->next()) {
        Json l = local(*locais);
        auto ctes = consulta("Q_ConhecimentosTrafegus",
                             {QString::fromLatin1(kConhecimentos), QStringLiteral("   AND NS.CODIGO_CLIENTE = :codigo_cliente"),
                              QStringLiteral(" ORDER BY CT.NUMERO_DOCUMENTO")},
                             empresa, romaneio);
        ctes->param(QStringLiteral("codigo_cliente")).setAsFloat(locais->field(QStringLiteral("CODIGO_CLIENTE")).asFloat());
        ctes->open();
        // The member is written only when there are CT-e; a place without them has no
        // "conhecimentos" at all rather than an empty list.
        if (!ctes->isEmpty()) l["conhecimentos"] = conhecimentos(*ctes, empresa, romaneio);
        listaLocais.push_back(l);
    }
    viagem["locais"] = listaLocais;

    // The destination: the order loaded first (delivered last), its street alone.
    QStringList sqlDestino = colunasLocal(false);
    // The lowest loading order marks the destination, and the same order normally also opens
    // "locais", since nothing takes it out of that list. The filter on foreign places is not
    // applied here, so the destination may be abroad.
    sqlDestino.append(QStringLiteral("   AND P.ORDEM_CARREGAMENTO = (SELECT MIN(P2.ORDEM_CARREGAMENTO) FROM KALVO_VEN.PEDIDO P2"
                                     " WHERE P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO)"));
    auto destino = consulta("Q_ClienteUltimaEntregaTrafegus", sqlDestino, empresa, romaneio);
    destino->open();
    // Only the row the query opens on is used, even if two orders share the lowest loading order;
    // a manifest without orders gives an empty object.
    Json d = destino->isEmpty() ? Json::object() : local(*destino);
    auto cteDestino = consulta("Q_ConhecimentoUltimaEntregaTrafegus",
                               {QString::fromLatin1(kConhecimentos),
                                QStringLiteral("   AND P.ORDEM_CARREGAMENTO = (SELECT MIN(P2.ORDEM_CARREGAMENTO) FROM KALVO_VEN.PEDIDO P2"
                                               " WHERE P2.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO)")},
                               empresa, romaneio);
    cteDestino->open();
    if (!cteDestino->isEmpty()) {
        // A single CT-e: the first of the query.
        auto uma = consulta("Q_ConhecimentoUltimaEntregaTrafegus",
                            {QString::fromLatin1(kConhecimentos), QStringLiteral("   AND CT.ID_CTE = :id_cte")}, empresa, romaneio);
        // The CT-e is queried again by its id because conhecimentos walks all rows of the query it
        // is given; passing cteDestino itself would write every CT-e of that order.
        uma->param(QStringLiteral("id_cte")).setAsFloat(cteDestino->field(QStringLiteral("ID_CTE")).asFloat());
        uma->open();
        d["conhecimentos"] = conhecimentos(*uma, empresa, romaneio);
    }
    viagem["destino"] = d;
    // The provider takes a list of trips under "viagem", here always with one element, indented by
    // two spaces.
    return QString::fromStdString(Json{{"viagem", Json::array({viagem})}}.dump(2));
}

// Sends the trip and, when the reply carries a trip id, stores it on the manifest. False means
// that verificarRecurso stopped the operation before anything was sent; a refusal by the provider
// returns true with vErro set; a failed exchange rethrows its exception.
bool TF_IntegracaoMonitoramentoViagens::InserirViagem(double AIdAPI, const QString& ARecurso)
{
    exibirLog(u("Enviando Viagem"), clBlack);
    try {
        verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    } catch (const plat::SilentAbort&) {
        return false;
    }
    const QString endereco = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString();
    const QString descricao = u("InserirViagem Romaneio: ") + manifesto();
    // Built before the try, so an error while reading the manifest's data goes straight to the
    // caller and is not reported as a failed sending.
    const QString documento = montarDocumentoViagem();
    prepararTrafegus(endereco, "POST", documento);
    QString mensagens, idViagem;
    try {
        const plat::net::RestResponse r = rest_.execute();
        vJsonRetorno = r.body;
        vStatusCode = r.status;
        const Json j = objetoDe(r.body);
        // The messages are gathered before the status is validated, so that the handler below can
        // show the provider's reasons when the status raises. A list in "mensagem" takes
        // precedence over "error"; with neither, or with no reply, the text stays empty.
        if (j.contains("mensagem") && j["mensagem"].is_array()) mensagens = QString::fromStdString(j["mensagem"].dump());
        else if (j.contains("error")) mensagens = QString::fromStdString(j["error"].dump());
        ValidaStatusHTTP(r.status);
        idViagem = getCamposJsonString(r.body, QStringLiteral("cod_viagem"));
    } catch (const std::exception&) {
        vRecurso = QStringLiteral("InserirViagem");
        vJsonEnvio = documento;
        vIdentificador = descricao;
        vStatusCode = rest_.lastStatus();
        vMsgRetorno = u("Falha");
        exibirLog(u("Atenção! Falha no Envio de Viagem - ") + mensagens, clRed);
        throw;
    }
    // A valid status without "cod_viagem" is a refusal: the manifest is left unchanged and the row
    // is logged with 999 instead of the HTTP status.
    if (idViagem.isEmpty()) {
        exibirLog(mensagens, clRed);
        vErro = true;
        vMsgRetorno = u("Falha");
        GravaLogIntegracao(ARecurso, 0, descricao, vJsonRetorno, documento, manifesto(), 999, AIdAPI);
        return true;
    }
    plat::db::Query q;
    // The id stored here is the one mudarStatusViagem later puts into its address. This file
    // writes three values of STATUS_MONITORAMENTO: 1 on insertion, 2 on confirmation and 3 on
    // cancellation.
    q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 1, ID_VIAGEM_TRAFEGUS = :id_viagem"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio")});
    q.param(QStringLiteral("id_viagem")).setAsString(idViagem);
    q.param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
    q.execSql();
    exibirLog(u("Viagem enviado com sucesso!"), clGreen);
    vMsgRetorno = u("Sucesso");
    // Set only after the UPDATE went through, so an insertion that was refused or could not be
    // stored does not raise the flag.
    vViagemFaturada = true;
    GravaLogIntegracao(ARecurso, 0, descricao, vJsonRetorno, documento, manifesto(), vStatusCode, AIdAPI);
    return true;
}

// Confirmation and cancellation are the same PUT with a different status, but they fail
// differently: cancelling reports a failure by returning false, confirming lets the abort go on to
// the caller. Cancelling also leaves vMsgRetorno alone throughout.
bool TF_IntegracaoMonitoramentoViagens::mudarStatusViagem(double AIdAPI, const QString& ARecurso, bool cancelar)
{
    exibirLog(cancelar ? u("CancelarViagem") : u("Efetivando Viagem"), clBlack);
    try {
        verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    } catch (const plat::SilentAbort&) {
        if (cancelar) return false;
        throw;
    }
    const QString recurso = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString();
    // Reopened before the id is read, since InserirViagem writes the id straight to the table and
    // rows read earlier would not show it.
    reabrirRomaneio();
    // The cast prints the id whole instead of in exponent form; a manifest that is not found gives
    // 0.
    const QString idViagem = QString::number(Q_Romaneio->isEmpty() ? 0 : qint64(Q_Romaneio->field(QStringLiteral("id_viagem_trafegus")).asFloat()));
    // The configured address carries the marker ":id_viagem", so a stored id of 4512 replaces it
    // in place; the id is not appended at the end as the entities' keys are.
    const QString endereco = QString(recurso).replace(QStringLiteral(":id_viagem"), idViagem);
    // These ids belong to the provider and differ from the local status stored below: cancelling
    // sends 2 and stores 3, confirming sends 1 and stores 2.
    const QString corpo = cancelar ? QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 2}}")
                                   : QStringLiteral(" {\"status_viagem\": {\"id_novo_status\": 1}}");
    const QString descricao = cancelar ? u("Cancelamento viagem") : u("Efetivando viagem");
    prepararTrafegus(endereco, "PUT", corpo);
    if (!cancelar) vMsgRetorno.clear();
    try {
        const plat::net::RestResponse r = rest_.execute();
        vJsonRetorno = r.body;
        vStatusCode = r.status;
        // Only 201 counts as accepted; any other status, 200 included, leaves the manifest
        // unchanged and shows the reply in red. Both outcomes return true, so callers cannot tell
        // a refusal by the result.
        if (r.status == 201) {
            plat::db::Query q;
            q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :status"),
                          QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio")});
            q.param(QStringLiteral("status")).setAsInteger(cancelar ? 3 : 2);
            q.param(QStringLiteral("sequencial_romaneio")).setAsFloat(vSequencialRomaneio);
            q.execSql();
            exibirLog(cancelar ? u("Viagem Cancelada com sucesso!") : u("Viagem Efetivada com sucesso!"), clGreen);
            if (!cancelar) vMsgRetorno = u("Sucesso");
        } else {
            exibirLog(r.body, clRed);
            if (!cancelar) vMsgRetorno = u("Falha");
        }
        // One row per exchange: a refused cancellation is logged too.
        GravaLogIntegracao(ARecurso, 0, descricao, r.body, corpo, manifesto(), r.status, AIdAPI);
    } catch (const std::exception& ex) {
        const QString resposta = rest_.lastContent().isEmpty() ? textoDe(ex) : rest_.lastContent();
        vRecurso = cancelar ? QStringLiteral("CancelarViagem") : QStringLiteral("AtualizarViagem");
        vJsonEnvio = corpo;
        vIdentificador = cancelar ? u("Cancelamento viagem Pendente") : u("Efetivando viagem Pendente");
        vStatusCode = rest_.lastStatus();
        if (!cancelar) {
            vMsgRetorno = u("Falha");
            exibirLog(u("Atenção! Falha na efetivação da viagem - ") + resposta, clRed);
            // Confirming stops here without a log row; the members above hold the details.
            // Cancelling goes on, writes its row under the "Pendente" description and returns
            // false.
            plat::abortSilently();
        }
        exibirLog(u("Atenção! Falha no cancelamento da viagem - ") + resposta + u(", verique no console de integração"), clRed);
        GravaLogIntegracao(ARecurso, 0, vIdentificador, resposta, corpo, manifesto(), vStatusCode, AIdAPI);
        return false;
    }
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::AtualizarViagem(double AIdAPI, const QString& ARecurso)
{
    return mudarStatusViagem(AIdAPI, ARecurso, false);
}

bool TF_IntegracaoMonitoramentoViagens::CancelarViagem(double AIdAPI, const QString& ARecurso)
{
    return mudarStatusViagem(AIdAPI, ARecurso, true);
}

} // namespace U_IntegracaoMonitoramentoViagens
