#pragma once
// One REST operation of the route-planning and trip-release providers as a row: the request
// (method, address, JSON body in the order the operation lists), how its reply is judged, the
// write-back, the log row, and what a refusal and a failure do. The operations of the screen
// fill a row each and hand it to executarOperacao. Also the text helpers those rows share.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <nlohmann/json.hpp>
#include <QString>
#include <QStringList>
#include "platform/core/Utf8.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"

namespace U_IntegracaoMonitoramentoViagens {

namespace operacao {

using Json = nlohmann::ordered_json;

using plat::u;
inline std::string s(const QString& t) { return t.toStdString(); }

// The column's text as the dataset renders it (empty without an open row).
QString campo(plat::db::Query* q, const char* nome);
// The first decimal comma as a point.
QString ponto(QString texto);
// A date of the query as ISO 8601 with milliseconds, its wall-clock time taken as UTC (empty
// for a null).
QString isoUtc(plat::db::Query* q, const char* nome);
QString isoUtc(const QDateTime& momento);
// A statement of its own with named text and number parameters.
void executar(const QStringList& sql, const std::initializer_list<std::pair<const char*, QString>>& textos,
              const std::initializer_list<std::pair<const char*, double>>& numeros);
// The address with every occurrence of each placeholder replaced by its value, percent-encoded.
QString substituir(QString endereco, const std::initializer_list<std::pair<const char*, QString>>& valores);

} // namespace operacao

struct TF_IntegracaoMonitoramentoViagens::OperacaoRest {
    using Json = operacao::Json;
    // How a failure ends: the button action aborts silently, or the result is False (and vErro set).
    enum class Fim { Abortar, Falso, FalsoEMarca };
    // What a reply that is no success does: the failure path; False without a line; a line in
    // the highlight colour and True; the reply (or textoRecusa) in red and True (vErro set with
    // recusaMarca); True without anything.
    enum class Recusa { Falha, Quieta, Destaque, Resposta, Nada };
    enum class Juizo { Sucesso, Recusa, Falha };

    QByteArray metodo = "POST";
    QString progresso;    // black line before the request (none when empty)
    QString sucesso;      // line after it (none when empty), in corSucesso
    unsigned corSucesso = clGreen;
    QString descricao;    // log description
    QString pendente;     // pending identifier of the failure record
    QString falha;        // failure line: this, the reply text, then `fechamento`
    QString fechamento = operacao::u(", verifique no console de integração");
    bool paradaMarca = false;  // a failed resource check sets vErro and returns False (else aborts)
    Fim fim = Fim::Abortar;
    Recusa recusa = Recusa::Falha;
    QString linhaRecusa;       // Destaque: the line
    bool recusaMarca = false;  // Resposta: sets vErro
    bool linhaAposLog = false; // the success line after the log row
    QString membro = operacao::u("data");  // the reply member written back
    std::function<QString(const QString& recurso)> endereco;  // none: the resource's address
    std::function<Json()> corpo;                             // none: "{}"
    // The judgement of a reply (none: status 200 with "success" "true"; a JSON value other than
    // an object fails, a reply that is no JSON is refused).
    std::function<Juizo(int status, const QString& resposta)> juizo;
    // The sent text of the log row and of the failure record (none: the body).
    std::function<QString(const QString& endereco, const QString& corpo)> envioLog, envioFalha;
    std::function<QString(int status, const QString& resposta)> textoRecusa;
    std::function<void(const QString& valor)> gravar;
    std::function<QString(const QString& valor)> chave, descricaoDe;
    std::function<void()> aoRecusar;  // before a refusal takes its path
    std::function<bool()> registrar;  // after the write-back: False skips the log row (result True)
    std::function<bool()> depois;     // after the log row: the result
};

} // namespace U_IntegracaoMonitoramentoViagens
