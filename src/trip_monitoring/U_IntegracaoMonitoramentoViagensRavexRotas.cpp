// The route-planning provider of layout "X": the route import and the route-plan cancellation.
// The import asks for the routes of one day from the resource's pointer; each route becomes a
// new manifest of the company with its vehicle (found by plate), its distance and its orders, in
// one transaction per route (manifest, return row, linked orders and their log rows). A
// cancelled order is logged and skipped; an order of another company or already on a manifest
// makes the route pending: the route is rolled back whole, its pending rows are written on their
// own, the import ends and the pointer stays. A completed import moves the pointer to the end of
// the period asked for, or to now when that is earlier. Distances and order numbers are read as
// JSON numbers.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include <optional>
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

namespace {

// Used both to read the pointer and to write it back; the two must agree, or the next import could
// not parse what this one stored.
const char* const kFormatoPonteiro = "dd/MM/yyyy HH:mm:ss";

// The first member of that name met depth-first (objects searched whole, arrays through their
// first element), as getCamposJsonString finds it; null when there is none.
const Json* membroJson(const Json& j, const std::string& nome)
{
    // Only the first element of an array is searched: [{"x":1},{"id":5}] gives null for "id", and
    // so does an empty array.
    if (j.is_array()) return j.empty() ? nullptr : membroJson(j.front(), nome);
    if (!j.is_object()) return nullptr;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // A nested object or array is entered before its own name is ever compared. So
        // {"a":{"id":7},"id":9} gives 7 for "id", and a member whose value is itself an object is
        // never returned: {"id":{"x":1}} gives null.
        if (it.value().is_object() || it.value().is_array()) {
            if (const Json* achado = membroJson(it.value(), nome)) return achado;
            continue;
        }
        // Names are compared trimmed and without regard to case, so "Placa" also finds "placa".
        // The pointer returned points into the document passed in and is valid only as long as
        // that document lives.
        if (QString::fromStdString(it.key()).trimmed().compare(QString::fromStdString(nome), Qt::CaseInsensitive) == 0) return &it.value();
    }
    return nullptr;
}

// A missing member and a JSON null both become an empty text. Anything that is not a string is
// written as JSON, so the number 15 gives "15" and true gives "true".
QString textoJson(const Json* v)
{
    if (!v || v->is_null()) return {};
    return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
}

// A number of the reply: a JSON number, or a text with a point as its decimal separator.
double numeroJson(const Json* v, const char* oque)
{
    if (v && v->is_number()) return v->get<double>();
    bool ok = false;
    const double n = v && v->is_string() ? QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok) : 0;
    // Reached for a missing member, a null, an object and a text that does not convert, so a
    // number the import depends on never turns silently into 0. The text "12.5" gives 12.5, while
    // "12,5" raises.
    if (!ok) throw std::runtime_error(u("%1 inválido na resposta: %2").arg(QString::fromLatin1(oque), textoJson(v)).toStdString());
    return n;
}

// Without this check the transaction calls of the import would go through a null pointer.
plat::db::Database* sessao(plat::db::Query* q)
{
    plat::db::Database* db = q->database();
    if (!db) throw std::runtime_error("sem sessão de banco de dados");
    return db;
}

// The test makes it harmless to call twice, which happens: obterItensRota rolls back before it
// aborts, and obterRotas does so again when the abort reaches it.
void desfazer(plat::db::Database* db)
{
    if (db->inTransaction()) db->rollback();
}

} // namespace

// A GET of the route import ("{}" as its body): the reply as JSON (a JSON value other than an
// object raises), its status and text, and whether it is a success.
Json TF_IntegracaoMonitoramentoViagens::buscarRota(const QString& endereco, int& status, QString& resposta, bool& sucesso)
{
    rest_.reset();
    rest_.setBaseUrl(endereco);
    rest_.setMethod("GET");
    rest_.setBody(QStringLiteral("{}"), "application/json");
    vJsonEnvio = QStringLiteral("{}");
    const plat::net::RestResponse r = rest_.execute();
    // Status and text are handed to the caller before the reply is examined, so that the caller's
    // handlers can log them even when the next check raises.
    status = r.status;
    resposta = r.body;
    vJsonRetorno = resposta;
    // Parsing with exceptions turned off marks a reply that is no JSON, such as an HTML error
    // page, as discarded. It does not raise then but comes back with sucesso false.
    const Json j = Json::parse(s(resposta), nullptr, false);
    if (!j.is_discarded() && !j.is_object()) throw std::runtime_error("a resposta não é um objeto JSON");
    // Three conditions must hold together: the text parses, the status is exactly 200 and the
    // member "success" reads true. A 200 with "success" false is therefore a refusal.
    sucesso = !j.is_discarded() && status == 200 && getCamposJsonString(resposta, QStringLiteral("success")) == u("true");
    return j;
}

// Fills in the "{}" that buscarRota sends as the body, so that the log rows of routes and orders
// show the request as it was made.
void TF_IntegracaoMonitoramentoViagens::gravarLogRota(const QString& recurso, const QString& descricao, const QString& resposta,
                                                      const QString& chave, int status, double AIdAPI)
{
    GravaLogIntegracao(recurso, 0, descricao, resposta, QStringLiteral("{}"), chave, status, AIdAPI);
}

// Gives the vehicle's code or ends the import; there is no result for "not found" that a caller
// could test. On the way out it commits, so it must be called before anything of the route has
// been written, or that part would be kept.
double TF_IntegracaoMonitoramentoViagens::localizarVeiculoPlaca(const QString& placa, double empresa, double romaneio)
{
    plat::db::Query q;
    // Hyphens and blanks are removed on both sides, so "ABC-1234", "ABC 1234" and "ABC1234" match
    // one another; letter case still counts. Only active vehicles qualify, and when several share
    // a plate the lowest code wins. An empty plate is null in Oracle and matches nothing, so it
    // ends in the inconsistency below.
    q.sql.assign({QStringLiteral("SELECT E.CODIGO_EQUIPAMENTO"),
                  QStringLiteral("  FROM KALVO_FRO.EQUIPAMENTO E, KALVO_FIS.BEM B, KALVO_FRO.MODELO M"),
                  QStringLiteral(" WHERE B.ID_BEM(+) = E.ID_BEM"),
                  QStringLiteral("   AND M.CODIGO_MODELO(+) = E.CODIGO_MODELO"),
                  QStringLiteral("   AND E.ATIVO_INATIVO = 'A'"),
                  QStringLiteral("   AND REPLACE(TRIM(REPLACE(E.NUMERO_PLACA, '-', ' ')), ' ', '') = REPLACE(TRIM(REPLACE(:placa, '-', ' ')), ' ', '')"),
                  QStringLiteral(" ORDER BY E.CODIGO_EQUIPAMENTO")});
    q.param(QStringLiteral("placa")).setAsString(placa);
    q.open();
    if (!q.isEmpty()) return q.field(0).asFloat();
    // The inconsistency stays, whatever the import does next.
    executar({QStringLiteral("INSERT INTO KALVO_VEN.RETORNO_ROTEIRIZADOR_INCONSIS (ID_INCONSISTENCIA, SEQUENCIAL_ROMANEIO,"),
              QStringLiteral("       DESCRICAO_INCONSISTENCIA, CODIGO_EMPRESA, DATA_IMPORTACAO, SEQUENCIAL_PEDIDO, PLACA)"),
              QStringLiteral("VALUES (:id, :romaneio, 'Veículo não cadastrado.', :empresa, SYSDATE, 0, :placa)")},
             {{"placa", placa}},
             {{"id", Sequence(QStringLiteral("KALVO_VEN.SQ_RETORNO_ROTEIRIZADOR_INCON"))}, {"romaneio", romaneio}, {"empresa", empresa}});
    plat::db::Database* db = sessao(Q_ParametrosIntegracao);
    // obterRotas has opened the transaction but written nothing of this route yet, so this commit
    // keeps the inconsistency alone. Without it the rollback that follows the abort would take the
    // row away.
    if (db->inTransaction()) db->commit();
    exibirLog(u("Atenção! Veículo não cadastrado, verifique no console de integração"), clRed);
    plat::abortSilently();
    return 0;
}

// Returns false without any request when the pointer is missing or unreadable. True stands both
// for a completed import and for one that ended at a pending route; the difference shows in the
// pointer, which moves only in the first case. Other failures roll back and leave through
// abortSilently.
bool TF_IntegracaoMonitoramentoViagens::obterRotas(double AIdAPI, const QString& ARecurso)
{
    exibirLog(u("Localizando Rotas"), clBlack);
    verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    plat::db::Database* db = sessao(Q_ParametrosIntegracao);
    // Kept in a local because obterItensRota has its own resource looked up through the same query
    // during the loop; reading the id at the end could move the pointer of the wrong resource.
    const double idRecurso = Q_ParametrosIntegracao->field(QStringLiteral("id_integracao_recurso")).asFloat();
    const QDateTime inicio = QDateTime::fromString(Q_ParametrosIntegracao->field(QStringLiteral("dataInicial")).asString().trimmed(),
                                                   QString::fromLatin1(kFormatoPonteiro));
    if (!inicio.isValid()) {
        exibirLog(u("Atenção, ponteiro de integração do recurso ") + ARecurso + u(" não informado, verifique no console de integração"),
                  clRed);
        return false;
    }
    // The period is always one day long, even when the pointer lies further back: one that is
    // three days old needs several imports to catch up.
    const QDateTime fim = inicio.addDays(1);
    // The parameters are appended without a separator, so the stored address must already end in
    // "?" or "&". Both times are converted by isoUtc, whereas the pointer itself is kept in the
    // format above.
    const QString endereco = Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString() + QStringLiteral("pDataInicial=")
                             + isoUtc(inicio) + QStringLiteral("&pDataFinal=") + isoUtc(fim);
    const QString freteTexto = trip_monitoring::api::routePlanningContext().fretePadrao.value_or(QString()).trimmed();
    // A freight that is not set or blank goes into the manifest as "0".
    const QString frete = freteTexto.isEmpty() ? QStringLiteral("0") : freteTexto;
    int status = 0;
    QString resposta;
    // The common end of both handlers. It captures by reference and so sees the status as it
    // stands at the failure. An abort from obterItensRota passes here too, so the resource, the
    // identifier and the status it left are replaced by those of the route list. The rollback must
    // stay before the abort, which leaves the method.
    const auto falhar = [&] {
        vStatusCode = status;
        vRecurso = ARecurso;
        vJsonEnvio = QStringLiteral("{}");
        vIdentificador = u("Atualização de Rotas Pendente");
        exibirLog(u("Atenção! Falha na Atualização de Rotas"), clRed);
        desfazer(db);
        plat::abortSilently();
    };
    try {
        bool sucesso = false;
        const Json j = buscarRota(endereco, status, resposta, sucesso);
        const QString chave = getCamposJsonString(resposta, QStringLiteral("id"));
        if (!sucesso) {
            gravarLogRota(ARecurso, u("Rotas Pendente"), resposta, chave, status, AIdAPI);
            plat::abortSilently();
        }
        // operator[] on a const document requires the key to exist, hence the test with contains
        // first.
        if (!j.contains("data") || !j["data"].is_array()) throw std::runtime_error("a resposta não traz a lista de rotas");
        vStatusCode = status;
        const Json& rotas = j["data"];
        QString descricao;
        if (rotas.empty()) {
            exibirLog(u("Nenhuma Roteirização Disponível..."), clHighlight());
            descricao = u("Roteirização id: ") + vIdRota + u(" concluída...");
        } else {
            exibirLog(u("Rotas Localizadas"), clBlack);
        }
        for (const Json& rota : rotas) {
            exibirLog(u("Iniciando Roteirização"), clBlack);
            // One transaction for each route: a route that fails later does not undo those
            // committed before it. Manifest numbers drawn from the sequence are not given back by
            // a rollback, so gaps are normal.
            if (!db->inTransaction()) db->startTransaction();
            vSequencialRomaneio = Sequence(QStringLiteral("KALVO_VEN.SQ_ROMANEIO"));
            // The conditional yields a temporary copy that lives only to the end of this
            // statement. The pointer from membroJson points into it and must be turned into text
            // right here, not kept in a variable. A route without "veiculo" gives an empty plate.
            const QString placa = textoJson(membroJson(rota.contains("veiculo") ? rota["veiculo"] : Json(), "Placa"));
            // The reply gives metres and the manifest stores kilometres: 125400 becomes 125.4. A
            // route without a readable distance raises before anything of it is written.
            const double km = numeroJson(membroJson(rota, "distanciaAjustadaemMetros"), "distanciaAjustadaemMetros") / 1000;
            // Stays ahead of the inserts below, because this call commits when the plate is
            // unknown.
            const double veiculo = localizarVeiculoPlaca(placa, vCodigoEmpresa, vSequencialRomaneio);
            // Must be set before obterItensRota, which puts it into the address of the orders
            // request.
            vIdRota = textoJson(membroJson(rota, "id"));
            const double retorno = Sequence(QStringLiteral("KALVO_VEN.SQ_RETORNO_ROTEIRIZADOR"));
            executar({QStringLiteral("INSERT INTO KALVO_VEN.RETORNO_ROTEIRIZADOR (ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, DATA_IMPORTACAO,"),
                      QStringLiteral("       NOME_ARQUIVO, SITUACAO) VALUES (:id, :empresa, SYSDATE, 'Retorno Integração RAVEX', 'F')")},
                     {}, {{"id", retorno}, {"empresa", double(vCodigoEmpresa)}});
            // The manifest is written before its orders are even asked for, since the orders are
            // linked to its number. The route's distance fills both the final and the total
            // kilometres, while the initial ones start at 0.
            executar({QStringLiteral("INSERT INTO KALVO_VEN.ROMANEIO (ID_INTEGRACAO_RAVEX, ID_RETORNO_ROTEIRIZADOR, SEQUENCIAL_ROMANEIO,"),
                      QStringLiteral("       CODIGO_EMPRESA, EXPORTACAO, EXPEDIDO, VALOR_FRETE, POSSUI_ROMANEIO_TRANSBORDO, KM_INICIAL, VALE, SOBRA,"),
                      QStringLiteral("       EM_EXPEDICAO, IMPRESSO_FATURAMENTO, IMPRESSO_ESTOQUE, NAO_POSSUI_BO, NAO_POSSUI_CHEQUE,"),
                      QStringLiteral("       PAGAR_DESCARGA, PAGAR_ENTREGA, DESPESA_ADICIONAL_FRETE, EXPEDICAO_PALM, VALOR_PEDAGIO,"),
                      QStringLiteral("       TIPO_TRANSPORTE, LIBERADO, LOCAL_EXPEDICAO, CODIGO_MODALIDADE_FRETE, FRETE, DATA, DATA_SAIDA,"),
                      QStringLiteral("       KM_FINAL, KM_TOTAL_VIAGEM_ROTEIRIZACAO, USUARIO_VISTO, CODIGO_VEICULO)"),
                      QStringLiteral("VALUES (:rota, :retorno, :romaneio, :empresa, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,"),
                      QStringLiteral("       'PR', 1, 'L', :frete, 'E', SYSDATE, SYSDATE, :km, :km, :usuario, :veiculo)")},
                     {{"rota", vIdRota}, {"frete", frete}, {"usuario", U_KALVO::UsuarioAtual()}},
                     {{"retorno", retorno}, {"romaneio", vSequencialRomaneio}, {"empresa", double(vCodigoEmpresa)}, {"km", km},
                      {"veiculo", veiculo}});
            // A pending order rolled the route back: the import ends here.
            if (!obterItensRota(AIdAPI, QStringLiteral("obterItensRota"), placa, retorno)) return true;
            if (db->inTransaction()) db->commit();
            descricao = u("Roteirização id: ") + vIdRota + u(" concluída...");
            exibirLog(descricao, clGreen);
        }
        // One row for the whole reply, after all routes are committed; its description names only
        // the last route.
        gravarLogRota(ARecurso, descricao, resposta, chave, status, AIdAPI);
        if (db->inTransaction()) db->commit();
        // The next period starts where this one ended (never later than now).
        const QDateTime agoraMesmo = agora();
        // Reached only when no route was pending and nothing failed; otherwise the pointer stays
        // and the same day is asked for again. With a pointer at 08:00 yesterday the next one is
        // 08:00 today, or 07:30 today if that is the present time, so that no moment still to come
        // is skipped.
        executar({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :ponteiro WHERE ID_INTEGRACAO_RECURSO = :id")},
                 {{"ponteiro", (fim < agoraMesmo ? fim : agoraMesmo).toString(QString::fromLatin1(kFormatoPonteiro))}}, {{"id", idRecurso}});
        return true;
    } catch (const plat::SilentAbort&) {
        falhar();
    } catch (const std::exception& e) {
        // A status of 0 means the request never delivered a reply to buscarRota, so the client's
        // last status is used. In the same way the text of the exception stands in for a reply
        // that is empty.
        if (!status) status = rest_.lastStatus();
        if (resposta.isEmpty()) resposta = QString::fromUtf8(e.what());
        vJsonRetorno = resposta;
        falhar();
    }
    return false;
}

// Works inside the transaction obterRotas opened for the route and never commits it. True means
// that the orders are linked and the caller may commit; false that the route has already been
// rolled back because of pending orders. Errors leave through an abort after a rollback.
bool TF_IntegracaoMonitoramentoViagens::obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca,
                                                       double idRetornoRoterizador)
{
    exibirLog(u("Localizando Ítens Rotas..."), clBlack);
    verificarRecurso(AIdAPI, ARecurso, ARecurso, false);
    plat::db::Database* db = sessao(Q_ParametrosIntegracao);
    const QString endereco = substituir(Q_ParametrosIntegracao->field(QStringLiteral("recurso")).asString(), {{":id_rota", vIdRota}});
    int status = 0;
    QString resposta;
    try {
        // As a rule the caller's transaction is still open and is joined; a second one is not
        // started.
        if (!db->inTransaction()) db->startTransaction();
        bool sucesso = false;
        const Json j = buscarRota(endereco, status, resposta, sucesso);
        // This text appears only when the provider answered with an empty body, since the handler
        // below prefers the reply itself.
        if (!sucesso) throw std::runtime_error("recusada");
        if (!j.contains("data") || !j["data"].is_array()) throw std::runtime_error("a resposta não traz a lista de pedidos");
        vStatusCode = status;
        const QString chave = getCamposJsonString(resposta, QStringLiteral("id"));
        // Lives outside the loop so that an order without a loading position takes that of the one
        // before: positions 3, null, 5 are stored as 3, 3, 5, and a null in the first element
        // gives 0. It is also carried over from orders that are then skipped.
        double ordem = 0;
        int pendentes = 0;
        for (const Json& elemento : j["data"]) {
            // An element without "pedido" becomes a JSON null, for which contains answers false.
            // The number then counts as missing, and numeroJson raises and ends the import, rather
            // than the element being skipped.
            const Json pedidoJson = elemento.is_object() && elemento.contains("pedido") ? elemento["pedido"] : Json();
            const double pedido = numeroJson(pedidoJson.is_object() && pedidoJson.contains("numero") ? &pedidoJson["numero"] : nullptr,
                                             "numero do pedido");
            // A null loading order keeps the one before.
            if (pedidoJson.contains("ordemCarregamento") && !pedidoJson["ordemCarregamento"].is_null())
                ordem = numeroJson(&pedidoJson["ordemCarregamento"], "ordemCarregamento");
            // The loop goes on after a pending order so that all of them are counted, although the
            // route is already lost. An order that meets both conditions counts once. This test
            // precedes the one for cancelled orders, so a cancelled order that also belongs to
            // another company makes the route pending.
            if (PedidoDeOutraEmpresa(QString(), vCodigoEmpresa, pedido) || PedidoJaVinculado(QString(), vCodigoEmpresa, pedido)) {
                ++pendentes;
                continue;
            }
            if (PedidoCancelado(QString(), vCodigoEmpresa, pedido, vSequencialRomaneio)) {
                gravarLogRota(ARecurso,
                              u("O Pedido ") + QString::number(qint64(pedido)) + u(" está cancelado e não será vinculado ao Romaneio ")
                                  + manifesto(),
                              resposta, chave, status, AIdAPI);
                continue;
            }
            // The order's place in the route is kept with the return row, by plate and loading
            // position; the update after it is what puts the order on the manifest. Both belong to
            // the route's transaction, so neither remains without the other.
            executar({QStringLiteral("INSERT INTO KALVO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO (ID_RETORNO_ROTEIRIZADOR_PEDIDO,"),
                      QStringLiteral("       ID_RETORNO_ROTEIRIZADOR, CODIGO_EMPRESA, PLACA, ORDEM_CARREGAMENTO, SEQUENCIAL_PEDIDO)"),
                      QStringLiteral("VALUES (:id, :retorno, :empresa, :placa, :ordem, :pedido)")},
                     {{"placa", APlaca}},
                     {{"id", Sequence(QStringLiteral("KALVO_VEN.SQ_RETORNO_ROTEIRIZADOR_PEDIDO"))},
                      {"retorno", idRetornoRoterizador},
                      {"empresa", double(vCodigoEmpresa)},
                      {"ordem", ordem},
                      {"pedido", pedido}});
            executar({QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET SEQUENCIAL_ROMANEIO = :romaneio, USUARIO_INCLUSAO_ROMANEIO = :usuario,"),
                      QStringLiteral("       DATA_INCLUSAO_ROMANEIO = SYSDATE WHERE SEQUENCIAL_PEDIDO = :pedido")},
                     {{"usuario", U_KALVO::UsuarioAtual()}}, {{"romaneio", vSequencialRomaneio}, {"pedido", pedido}});
            gravarLogRota(ARecurso, u("Atualização de Ítens Rotas Concluído"), resposta, chave, status, AIdAPI);
        }
        if (pendentes == 0) return true;
        // The route goes back whole; its pending rows are written on their own.
        desfazer(db);
        // One identical row for each pending order: two pending orders leave two rows. They must
        // follow the rollback, which would otherwise remove them.
        for (int i = 0; i < pendentes; ++i)
            gravarLogRota(ARecurso, u("Atualização de Ítens Rotas Pendente"), resposta, chave, status, AIdAPI);
        return false;
    } catch (const plat::SilentAbort&) {
        // An abort raised inside the loop has been reported where it arose, so it is only rolled
        // back and passed on unchanged, without the error line of the handler below.
        desfazer(db);
        throw;
    } catch (const std::exception& e) {
        if (!status) status = rest_.lastStatus();
        if (resposta.isEmpty()) resposta = QString::fromUtf8(e.what());
        vStatusCode = status;
        vRecurso = ARecurso;
        vJsonEnvio = QStringLiteral("{}");
        vIdentificador = u("Atualização de Ítens Rotas Pendente");
        exibirLog(u("Atenção! Falha na Atualização de Ítens Rotas - ") + resposta + u(", verifique no console de integração"), clRed);
        desfazer(db);
        plat::abortSilently();
    }
    return false;
}

// ---- Route-plan cancellation ----

namespace {

// The vehicle the cancellation logs: the load query's, else the driving screen's, else none.
QString veiculoDoLog(plat::db::Query* veiculo)
{
    const QString carga = campo(veiculo, "CODIGO_EQUIPAMENTO");
    if (!carga.isEmpty()) return carga;
    const auto& contexto = trip_monitoring::api::routePlanningContext();
    // The optional is tested before it is read, because a cancellation can be started with no
    // vehicle selected; the log key is then empty.
    return contexto.codigoVeiculo ? QString::number(qint64(*contexto.codigoVeiculo)) : QString();
}

} // namespace

// The first of two requests: this one concerns the route and cancelarPedido its orders. No success
// line is set here, since the message that the plan is cancelled belongs to the second request.
bool TF_IntegracaoMonitoramentoViagens::cancelarRota(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "PUT";
    op.progresso = u("Cancelando Rota...");
    op.pendente = u("Cancelamento da Roteirização Pendente");
    op.falha = u("Atenção! Falha no Cancelamento da Roteirização - ");
    op.endereco = [this](const QString& r) {
        // vidRetornoRoteirizador must be set before the call, as both cancellations address the
        // plan by it. The cast to qint64 keeps a long id from being printed in exponent form.
        return substituir(r, {{":roteiro_integracao_ravex", QString::number(qint64(vidRetornoRoteirizador))}});
    };
    // The order cancellation is handed over as a step of the operation instead of being called
    // after it, and its result is what the step returns.
    op.registrar = [this, AIdAPI] { return cancelarPedido(AIdAPI, QStringLiteral("cancelarPedido")); };
    op.descricaoDe = [](const QString& dado) { return dado; };
    op.chave = [this](const QString&) { return veiculoDoLog(Q_Veiculo); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Called through op.registrar of cancelarRota and addressed by the same plan id, on a resource of
// its own.
bool TF_IntegracaoMonitoramentoViagens::cancelarPedido(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "PUT";
    op.progresso = u("Cancelando Pedidos...");
    op.sucesso = u("Roteirização Cancelada com sucesso...");
    op.pendente = u("Cancelamento da Roteirização Pendente");
    op.falha = u("Atenção! Falha no Cancelamento da Roteirização - ");
    op.endereco = [this](const QString& r) {
        return substituir(r, {{":roteiro_integracao_ravex", QString::number(qint64(vidRetornoRoteirizador))}});
    };
    op.descricaoDe = [](const QString& dado) { return dado; };
    op.chave = [this](const QString&) { return veiculoDoLog(Q_Veiculo); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

} // namespace U_IntegracaoMonitoramentoViagens
