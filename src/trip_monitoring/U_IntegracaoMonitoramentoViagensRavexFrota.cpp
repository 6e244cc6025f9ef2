// The route-planning provider of layout "X": the fleet side of its registry. For the vehicle the
// driving screen selected: its fleet type when that has no id at the provider, the look-up of
// its owner as a carrier by tax number, and the vehicle itself. The capacities travel as the
// provider names them: "peso" carries the cubic metres and "cubagem" the kilograms.
#include "trip_monitoring/U_IntegracaoMonitoramentoViagensOperacao.h"

#include "platform/core/Variant.h"
#include "platform/db/Query.h"
#include "platform/net/RestExchange.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace U_IntegracaoMonitoramentoViagens {

using namespace operacao;

namespace {

// Serves both vehicle queries of the dispatch, so the text given must carry the
// :CODIGO_EQUIPAMENTO parameter under exactly that name. The query is closed before its text is
// replaced, and the parameter is set only afterwards because it belongs to the new text.
void abrirVeiculo(plat::db::Query* q, const QStringList& sql, double codigo)
{
    q->close();
    q->sql.assign(sql);
    q->param(QStringLiteral("CODIGO_EQUIPAMENTO")).setAsFloat(codigo);
    q->open();
}

// The three tables are joined without outer joins, so a vehicle that lacks a fleet type or an
// owner yields no row at all; enviarCargaRavex relies on that for its emptiness test. The tare is
// the highest one among all vehicles of the type, not that of the selected vehicle: tares of 7200
// and 7500 in one type give 7500. Here id_integracao_ravex is the id of the fleet type.
const QStringList kTipoVeiculo = {
    QStringLiteral("SELECT PR.CNPJ_CPF cnpj_cpf, PR.ID_INTEGRACAO_RAVEX transportadorid, TF.ID_INTEGRACAO_RAVEX tipoVeiculoId,"),
    QStringLiteral("       V.NUMERO_PATRIMONIO frota, V.NUMERO_PLACA numero_placa, TF.CAPACIDADE_M3 peso, TF.CAPACIDADE_KG cubagem,"),
    QStringLiteral("       (SELECT MAX(V2.TARA_KG) FROM KALVO_FRO.V_EQUIPAMENTO V2 WHERE V2.CODIGO_TIPO = V.CODIGO_TIPO) tara,"),
    QStringLiteral("       TF.CODIGO_TIPO codigo_tipo, PR.DESCRICAO nome, PR.CODIGO_PROPRIETARIO codigo_proprietario,"),
    QStringLiteral("       TF.ID_INTEGRACAO_RAVEX id_integracao_ravex"),
    QStringLiteral("  FROM KALVO_FRO.V_EQUIPAMENTO V, KALVO_FRO.TIPO_FROTA TF, KALVO_FRO.PROPRIETARIO PR"),
    QStringLiteral(" WHERE V.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"),
    QStringLiteral("   AND TF.CODIGO_TIPO = V.CODIGO_TIPO"),
    QStringLiteral("   AND PR.CODIGO_PROPRIETARIO = V.CODIGO_PROPRIETARIO")};

// In this query id_integracao_ravex is the id of the owner, unlike in kTipoVeiculo, while
// equipamentoId is that of the vehicle. The tare is the vehicle's own. The DECODE turns
// TIPO_RODADO into the number sent as "eixos": 2 and 5 give 2, any other value, null included,
// gives 3.
const QStringList kVeiculo = {
    QStringLiteral("SELECT PR.ID_INTEGRACAO_RAVEX transportadorid, TF.ID_INTEGRACAO_RAVEX tipoVeiculoId, V.NUMERO_PATRIMONIO frota,"),
    QStringLiteral("       V.NUMERO_PLACA placa, TF.CAPACIDADE_M3 peso, TF.CAPACIDADE_KG cubagem, V.TARA_KG tara,"),
    QStringLiteral("       DECODE(TO_NUMBER(V.TIPO_RODADO), 2, 2, 5, 2, 3) tipo_rodado, PR.ID_INTEGRACAO_RAVEX id_integracao_ravex,"),
    QStringLiteral("       PR.CODIGO_PROPRIETARIO codigo_proprietario, PR.CNPJ_CPF CNPJ_CPF, V.CODIGO_EQUIPAMENTO codigo_equipamento,"),
    QStringLiteral("       V.ID_INTEGRACAO_RAVEX equipamentoId"),
    QStringLiteral("  FROM KALVO_FRO.V_EQUIPAMENTO V, KALVO_FRO.TIPO_FROTA TF, KALVO_FRO.PROPRIETARIO PR"),
    QStringLiteral(" WHERE V.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"),
    QStringLiteral("   AND TF.CODIGO_TIPO = V.CODIGO_TIPO"),
    QStringLiteral("   AND PR.CODIGO_PROPRIETARIO = V.CODIGO_PROPRIETARIO")};

// The vehicle's id written back; the reply's id describes the row, the vehicle is its key.
void gravarVeiculo(TF_IntegracaoMonitoramentoViagens::OperacaoRest& op, const QString& equipamento)
{
    // The equipment code is captured by value, so the update hits the vehicle the operation was
    // prepared for even if the query has moved or been reopened by then.
    op.gravar = [equipamento](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_EQUIPAMENTO = :chave")},
                 {{"id", id}}, {{"chave", equipamento.toDouble()}});
    };
    op.descricaoDe = [](const QString& id) { return id; };
    // The argument is ignored: the operation is keyed by the vehicle.
    op.chave = [equipamento](const QString&) { return equipamento; };
}

} // namespace

// Needs Q_TipoVeiculo open on the vehicle's row, since both the body and the key come from it. The
// id obtained belongs to the fleet type, so the next vehicle of the same type finds it stored and
// enviarCargaRavex skips this step.
bool TF_IntegracaoMonitoramentoViagens::enviarTipoVeiculo(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Enviando Tipo Veículo...");
    op.sucesso = u("Tipo Veículo enviado com sucesso...");
    op.descricao = u("Envio de Tipo Veículo Concluído");
    op.pendente = u("Envio de Tipo Veículo Pendente");
    op.falha = u("Atenção! Falha no Envio do Tipo Veículo - ");
    // The body is built when the lambda runs, not here, so Q_TipoVeiculo must stay on its row
    // until then. The four values go out as JSON strings, just as the query delivers them.
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_TipoVeiculo, nome)); };
        return Json{{"nome", c("nome")}, {"peso", c("peso")}, {"cubagem", c("cubagem")}, {"tara", c("tara")},
                    {"descricao", ""},   {"ehCavalo", false}};
    };
    // Read once and captured by value below, so that the row updated and the key reported are the
    // same fleet type.
    const QString tipo = campo(Q_TipoVeiculo, "codigo_tipo");
    op.gravar = [tipo](const QString& id) {
        executar({QStringLiteral("UPDATE KALVO_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_TIPO = :chave")}, {{"id", id}},
                 {{"chave", tipo.toDouble()}});
    };
    op.chave = [tipo](const QString&) { return tipo; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::localizarTransportadora(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "GET";
    op.progresso = u("Localizando Transportadora...");
    op.sucesso = u("Atualização Transportadora enviado com sucesso...");
    op.pendente = u("Consulta de Transportadora Pendente");
    op.falha = u("Atenção! Falha na Consulta da Transportadora - ");
    op.membro = u("id");
    // A carrier the provider does not know is no failure.
    op.recusa = OperacaoRest::Recusa::Nada;
    // Together with the flag set in op.gravar this gives the caller two separate answers: the
    // return value tells whether the look-up could be made, vExisteTransportadora whether the
    // carrier was found.
    op.aoRecusar = [this] { vExisteTransportadora = false; };
    // The tax number goes into the address itself, so it is percent-encoded: a "/" in a formatted
    // number would otherwise start a new path segment. It is read from Q_TipoVeiculo and the
    // owner's key below from Q_Veiculo; both must be open for the same vehicle, or the id would be
    // stored on another owner.
    op.endereco = [this](const QString& r) { return r + plat::net::percentEncoded(campo(Q_TipoVeiculo, "cnpj_cpf")); };
    const QString proprietario = campo(Q_Veiculo, "codigo_proprietario");
    op.gravar = [this, proprietario](const QString& id) {
        vExisteTransportadora = true;
        executar({QStringLiteral("UPDATE KALVO_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = :id WHERE CODIGO_PROPRIETARIO = :chave")},
                 {{"id", id}}, {{"chave", proprietario.toDouble()}});
    };
    op.descricaoDe = [](const QString& id) { return id; };
    op.chave = [proprietario](const QString&) { return proprietario; };
    return executarOperacao(op, AIdAPI, ARecurso);
}

bool TF_IntegracaoMonitoramentoViagens::enviarVeiculoRavex(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.progresso = u("Enviando Veículo");
    op.sucesso = u("Veículo enviado com sucesso...");
    op.pendente = u("Envio de Veículo Pendente");
    op.falha = u("Atenção! Falha no Envio do Veículo - ");
    // Weight and tare pass through ponto, the other fields go out as read. "eixos" takes the value
    // derived by the DECODE of kVeiculo, not TIPO_RODADO itself.
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_Veiculo, nome)); };
        return Json{{"transportadoraId", c("transportadorid")}, {"tipoVeiculoId", c("tipoVeiculoId")}, {"frota", c("frota")},
                    {"placa", c("placa")},
                    {"peso", s(ponto(campo(Q_Veiculo, "peso")))},
                    {"cubagem", c("cubagem")},
                    {"tara", s(ponto(campo(Q_Veiculo, "tara")))},
                    {"eixos", c("tipo_rodado")},
                    {"spot", false},
                    {"estrangeiro", false}};
    };
    gravarVeiculo(op, campo(Q_Veiculo, "CODIGO_EQUIPAMENTO"));
    return executarOperacao(op, AIdAPI, ARecurso);
}

// Addresses the vehicle by the id already stored for it, so Q_Veiculo must be open on a row whose
// equipamentoId is filled. The body leaves out the plate, the carrier and the axles, which only
// the first send carries.
bool TF_IntegracaoMonitoramentoViagens::alterarVeiculoRavex(double AIdAPI, const QString& ARecurso)
{
    OperacaoRest op;
    op.metodo = "PUT";
    op.progresso = u("Enviando Atualização Veículo...");
    op.sucesso = u("Veículo enviado com sucesso...");
    op.pendente = u("Atualização de Veículo Pendente");
    op.falha = u("Atenção! Falha na Atualização do Veículo - ");
    op.endereco = [this](const QString& r) { return r + plat::net::percentEncoded(campo(Q_Veiculo, "equipamentoId")); };
    op.corpo = [this] {
        const auto c = [this](const char* nome) { return s(campo(Q_Veiculo, nome)); };
        return Json{{"tipoVeiculoId", c("tipoVeiculoId")}, {"frota", c("frota")}, {"peso", c("peso")},
                    {"cubagem", c("cubagem")},             {"tara", c("tara")},   {"spot", true}};
    };
    gravarVeiculo(op, campo(Q_Veiculo, "CODIGO_EQUIPAMENTO"));
    return executarOperacao(op, AIdAPI, ARecurso);
}

// The load dispatch of the driving screen's vehicle.
void TF_IntegracaoMonitoramentoViagens::enviarCargaRavex(double AIdAPI)
{
    // The optional is dereferenced without a test: the caller must have a vehicle selected before
    // it starts the dispatch.
    const double codigo = *trip_monitoring::api::routePlanningContext().codigoVeiculo;
    abrirVeiculo(Q_TipoVeiculo, kTipoVeiculo, codigo);
    // A vehicle without fleet type or owner would go out empty.
    if (Q_TipoVeiculo->isEmpty()) {
        // The code is a double; the cast to qint64 prints it in full, whereas QString::number of a
        // double keeps six significant digits and would show 1234567 as 1.23457e+06.
        exibirLog(u("Veículo ") + QString::number(qint64(codigo))
                      + u(" não encontrado na frota com tipo de frota e proprietário, nada foi enviado."),
                  clRed);
        return;
    }
    // The right side runs only when the type has no id yet. A failed send ends the dispatch,
    // because the vehicle's body needs the type's id.
    if (campo(Q_TipoVeiculo, "id_integracao_ravex").isEmpty() && !enviarTipoVeiculo(AIdAPI, QStringLiteral("enviarTipoVeiculo"))) return;
    // Opened only after the fleet type step: tipoVeiculoId is read from the same column that step
    // fills, and a row read earlier would still show it empty.
    abrirVeiculo(Q_Veiculo, kVeiculo, codigo);
    // The flag is a member and keeps its value between dispatches, so it is reset here. It also
    // stays false when the owner has no tax number and the look-up is left out.
    vExisteTransportadora = false;
    if (!campo(Q_Veiculo, "CNPJ_CPF").isEmpty()) {
        if (!localizarTransportadora(AIdAPI, QStringLiteral("localizarTransportadora"))) return;
        if (!vExisteTransportadora) exibirLog(u("Transportadora não localizada"), clHighlight());
    }
    if (!vExisteTransportadora && campo(Q_Veiculo, "equipamentoId").isEmpty()) enviarVeiculoRavex(AIdAPI, QStringLiteral("enviarVeiculo"));
}

} // namespace U_IntegracaoMonitoramentoViagens
