// The trip-release provider of layout "P": the loading confirmation of the manifest's route and
// points of interest (status 1), the release request (status 2, only a 202 counts), the release
// status ("DONE": status 3, whatever the HTTP status) and its revert ("REVERTED": status 0). The
// release, status and revert exchanges log their address as the sent text.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include "platform/core/Variant.h"
#include "platform/db/Query.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

namespace {

using Juizo = TF_IntegracaoMonitoramentoViagens::OperacaoRest::Juizo;

// The reply's top-level "status" judged against the value that means success; a reply that is no
// JSON object or has no "status" fails.
std::function<Juizo(int, const QString&)> statusIgual(const char* esperado)
{
    // The HTTP status is ignored. With "DONE" expected, {"status":"PENDING"} is a refusal, while
    // [] or {} is a failure. A value that is not a string is compared by its JSON text, so 3 reads
    // as "3". Only the pointer to the expected text is captured, so it must outlive the function,
    // as a literal does.
    return [esperado](int, const QString& resposta) {
        const Json j = Json::parse(s(resposta), nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains("status")) return Juizo::Falha;
        const Json& v = j["status"];
        const std::string texto = v.is_string() ? v.get<std::string>() : v.dump();
        return texto == esperado ? Juizo::Sucesso : Juizo::Recusa;
    };
}

// Sent text of the failure record for operations whose data is all in the address; the body is
// dropped.
QString apenasUrl(const QString& endereco, const QString&) { return u("Apenas url: ") + endereco; }
// The same for the log row, without the prefix. The unused second parameter is there to fit
// envioLog.
QString endereco(const QString& e, const QString&) { return e; }

} // namespace

// With no op.endereco the request goes to the resource's address as configured. Refusal and ending
// keep their defaults, so any status other than 200 shows the red line and aborts silently instead
// of returning False.
bool TF_IntegracaoMonitoramentoViagens::ConfirmarCarregamento(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Enviando Carregamento dos Pedidos");
    op.sucesso = u("Carregamento de Pedidos confirmado");
    op.linhaAposLog = true;
    op.descricao = u("Confirmação de Careregamento Concluído");
    op.pendente = u("Confirmação de Careregamento Pendente");
    op.falha = u("Atenção! Falha na Confirmação do Carregamento de Pedidos - ");
    op.fechamento = u(", verique no console de integração");
    // The HTTP status alone decides, so a 200 counts whatever its body says.
    op.juizo = [](int status, const QString&) { return status == 200 ? Juizo::Sucesso : Juizo::Recusa; };
    // The route of the current row and the points of interest from there on, in query order.
    op.corpo = [this] {
        // The caller must have opened and positioned the query, since the loop starts at the
        // current row and leaves it at the end. With points A, B and C and the cursor on B, the
        // body holds only B and C.
        Json pois = Json::array();
        // Read before the loop, while the cursor is still on the row whose route is to be
        // confirmed.
        const QString rota = campo(Q_ValidaRotaMonitoramentoPOI, "rota_monitoramento_id");
        for (; !Q_ValidaRotaMonitoramentoPOI->eof(); Q_ValidaRotaMonitoramentoPOI->next())
            pois.push_back(s(Q_ValidaRotaMonitoramentoPOI->field(QStringLiteral("rota_monitoramento_poi")).asString()));
        // The body is an array with one object, such as [{"idRoute":"57","pois":["B","C"]}].
        // Json::array makes the outer array explicit instead of leaving it to the brace rules of
        // the library.
        return Json::array({Json{{"idRoute", s(rota)}, {"pois", pois}}});
    };
    // The reply's value is not needed; the row is found by vSequencialRomaneio, which has to be
    // set before the operation starts.
    op.gravar = [this](const QString&) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1' WHERE SEQUENCIAL_ROMANEIO = :chave")}, {},
                 {{"chave", vSequencialRomaneio}});
    };
    op.chave = [this](const QString&) { return manifesto(); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// A 202 means accepted but not yet carried out, so the success line only announces the request.
// ConsultarLiberacaoViagem is what later moves the manifest from '2' to '3'.
bool TF_IntegracaoMonitoramentoViagens::LiberarViagem(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Enviando Liberação de Viagem");
    op.sucesso = u("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo sistema de "
                   "monitoramento");
    op.corSucesso = clHighlight();
    op.descricao = u("Liberação de Viagem Concluído");
    op.pendente = u("Liberação de Viagem Pendente");
    op.falha = u("Atenção! Falha na Liberação da Viagem - ");
    // Without the closing text, the failure line ends with the reply itself.
    op.fechamento.clear();
    op.juizo = [](int status, const QString&) { return status == 202 ? Juizo::Sucesso : Juizo::Recusa; };
    // For route 57 the ":idRoute" in the configured address becomes 57. If Q_Romaneio has no open
    // row, the placeholder is replaced by nothing.
    op.endereco = [this](const QString& r) { return substituir(r, {{":idRoute", campo(Q_Romaneio, "rota_monitoramento_id")}}); };
    op.envioLog = endereco;
    op.envioFalha = apenasUrl;
    op.gravar = [this](const QString&) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2' WHERE SEQUENCIAL_ROMANEIO = :chave")}, {},
                 {{"chave", vSequencialRomaneio}});
    };
    op.chave = [this](const QString&) { return manifesto(); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// True does not mean that the trip is released: a status other than "DONE" also returns True,
// after a highlighted line, with the manifest's status unchanged. A reply without a "status" takes
// the failure path and aborts silently.
bool TF_IntegracaoMonitoramentoViagens::ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "GET";
    op.progresso = u("Consultando Liberação de Viagem");
    op.sucesso = u("Processo de Liberação de Viagem Concluído");
    op.descricao = op.sucesso;
    op.pendente = u("Processo de Liberação de Viagem Pendente");
    op.falha = u("Atenção! Falha na Liberação da Viagem - ");
    op.fechamento.clear();
    op.juizo = statusIgual("DONE");
    // Waiting is an expected answer here, so it gets a line of its own and no failure record; the
    // user can simply ask again.
    op.recusa = OperacaoRest::Recusa::Destaque;
    op.linhaRecusa = u("Processo de Liberação Viagem pendente no Pathfind");
    op.endereco = [this](const QString& r) { return substituir(r, {{":idRoute", campo(Q_Romaneio, "rota_monitoramento_id")}}); };
    op.envioLog = endereco;
    op.envioFalha = apenasUrl;
    op.gravar = [this](const QString&) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '3' WHERE SEQUENCIAL_ROMANEIO = :chave")}, {},
                 {{"chave", vSequencialRomaneio}});
    };
    op.chave = [this](const QString&) { return manifesto(); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Unlike the other operations here, a failed exchange returns False and does not abort. A failed
// resource check still aborts, because paradaMarca keeps its default.
bool TF_IntegracaoMonitoramentoViagens::ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Cancelando Liberação de Viagem");
    op.sucesso = u("Liberação de Viagem Cancelada");
    op.descricao = u("Processo de Cancelamento da Liberação de Viagem Concluído");
    op.pendente = u("Processo de Cancelamento da Liberação de Viagem Pendente");
    op.falha = u("Atenção! Falha no Cancelamento da Liberação da Viagem - ");
    op.fechamento.clear();
    op.fim = OperacaoRest::Fim::Falso;
    op.juizo = statusIgual("REVERTED");
    // Any other status shows, for example, "statuscode: 200 error: " and the reply in red. The
    // result is then True and vErro stays as it was, since recusaMarca is not set.
    op.recusa = OperacaoRest::Recusa::Resposta;
    op.textoRecusa = [](int status, const QString& resposta) {
        return u("statuscode: ") + QString::number(status) + u(" error: ") + resposta;
    };
    op.endereco = [this](const QString& r) { return substituir(r, {{":idRoute", campo(Q_Romaneio, "rota_monitoramento_id")}}); };
    op.envioLog = endereco;
    op.envioFalha = apenasUrl;
    // Runs only after a "REVERTED" reply, so a refused revert leaves the manifest at its current
    // status.
    op.gravar = [this](const QString&) {
        executar({QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0' WHERE SEQUENCIAL_ROMANEIO = :chave")}, {},
                 {{"chave", vSequencialRomaneio}});
    };
    op.chave = [this](const QString&) { return manifesto(); };
    return executarOperacao(op, AIdAPI, ARecurso);
}

} // namespace U_IntegracaoMonitoramentoViagens
