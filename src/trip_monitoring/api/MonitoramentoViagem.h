#pragma once
// Trip monitoring as the e-document managers call it after invoicing: the send and cancellation
// of a shipment's trip at the SOAP trip service, the progress-log writer, and the provider screen
// run without showing. Each is registered by its global name (frame/GlobalRegistry.h) by the
// folder that builds it; while the Manager screen exists and shows, the trip screen writes its
// progress lines into that screen's log too (U_ControleTipoDocumento::telaManagerBoletos(),
// exibirLog).
#include <functional>
#include <memory>
#include <QString>

class QObject;

namespace trip_monitoring::api {

// enviarViagemMonitoramento(var sent XML, var returned XML, var code, var message, record,
// shipment, company): with the company's UTILIZA_MONITORAMENTO_VIAGEM = 1 and LAYOUT_INTEGRACAO
// "R", sends the shipment's trip. The code is the service's answer code (-1: no call happened);
// the message is the code, " - " and the answer text, or the parameter or send failure. With
// record the shipment gets both XML texts, STATUS_MONITORAMENTO ("A" when the code is above 0,
// else "P"), the send date and user and PROTOCOLO_ENVIO_MONI.
inline constexpr const char* kEnviarViagemMonitoramento = "enviarViagemMonitoramento";
using TEnviarViagemMonitoramento = std::function<void(QString& xmlEnviado, QString& xmlRetorno, int& codigo,
                                                      QString& mensagem, bool gravar, double romaneio, double empresa)>;

// cancelarViagemMonitoramento(protocol, shipment, CNPJ, var message, record, var code, var
// returned XML, company): cancels the trip of that protocol (the CNPJ goes to the service as it
// is; the callers pass it empty); with record the shipment gets STATUS_MONITORAMENTO "C" and the
// cancellation date and user, or none of the three when the service refused. A code of 0 or
// less is a failure.
inline constexpr const char* kCancelarViagemMonitoramento = "cancelarViagemMonitoramento";
using TCancelarViagemMonitoramento =
    std::function<void(int protocolo, const QString& romaneio, const QString& cnpj, QString& mensagem, bool gravar,
                       int& codigo, QString& xmlRetorno, double empresa)>;

// adicionarLinhaLog(log, text, colour): one line of a rich-text progress log in that BGR colour
// (bold unless black); focuses the log and processes pending window messages.
inline constexpr const char* kAdicionarLinhaLog = "adicionarLinhaLog";
using TAdicionarLinhaLog = std::function<void(QObject* log, const QString& texto, unsigned cor)>;

// The trip-monitoring screen: the caller sets the company and the shipment, then runs FormShow
// (reads the company's trip parameters; layout_integracao picks the provider) and btn_EnviaClick
// (sends the trip to that provider) without showing it; afterwards vViagemFaturada tells whether
// the trip was sent and memoRetorno holds the screen's log text.
class ITF_IntegracaoMonitoramentoViagens {
public:
    static constexpr const char* kNome = "TF_IntegracaoMonitoramentoViagens";
    // One screen owned by the given owner (the caller keeps it while the owner lives).
    using Fabrica = std::function<std::unique_ptr<ITF_IntegracaoMonitoramentoViagens>(QObject* dono)>;

    virtual ~ITF_IntegracaoMonitoramentoViagens() = default;
    int vCodigoEmpresa = 0;
    double vSequencialRomaneio = 0;
    virtual void FormShow() = 0;
    virtual void btn_EnviaClick() = 0;
    virtual bool vViagemFaturada() const = 0;
    virtual QString memoRetorno() const = 0;
};

} // namespace trip_monitoring::api
