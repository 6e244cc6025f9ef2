#include "trip_monitoring/TripMonitoringScreens.h"

#include <memory>
#include <QPointer>
#include "frame/GlobalRegistry.h"
#include "frame/ScreenRegistry.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "trip_monitoring/ISMP.h"
#include "trip_monitoring/U_IntegracaoMonitoramento.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "trip_monitoring/WSIntegracaoRavex.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace trip_monitoring {

namespace {

using U_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens;
namespace api = trip_monitoring::api;

// The screen as the e-document managers drive it; the screen belongs to the owner when it is a
// widget and goes with this face otherwise.
class Tela : public api::ITF_IntegracaoMonitoramentoViagens {
public:
    explicit Tela(QObject* dono)
        : form_(plat::ui::createForm<TF_IntegracaoMonitoramentoViagens>(qobject_cast<QWidget*>(dono)))
    {
    }
    ~Tela() override
    {
        if (form_) delete form_.data();
    }
    void FormShow() override
    {
        form_->vCodigoEmpresa = vCodigoEmpresa;
        form_->vSequencialRomaneio = vSequencialRomaneio;
        form_->FormShow();
    }
    void btn_EnviaClick() override { form_->btn_EnviaClick(); }
    bool vViagemFaturada() const override { return form_ && form_->vViagemFaturada; }
    QString memoRetorno() const override { return form_ ? form_->memoRetorno->toPlainText() : QString(); }

private:
    QPointer<TF_IntegracaoMonitoramentoViagens> form_;
};

} // namespace

void registerScreens()
{
    // The SOAP clients' interfaces and types, once per loaded library.
    ISMP::registrar();
    WSIntegracaoRavex::registrar();
    U_IntegracaoMonitoramento::registrar();
    GlobalRegistry::add(QString::fromLatin1(api::ITF_IntegracaoMonitoramentoViagens::kNome),
                        api::ITF_IntegracaoMonitoramentoViagens::Fabrica([](QObject* dono) {
                            return std::unique_ptr<api::ITF_IntegracaoMonitoramentoViagens>(std::make_unique<Tela>(dono));
                        }));
    // Demo only: the company's newest manifest that was not sent yet (KALVO_HOST_COMPANY picks the
    // company; KALVO_ROUTE_CLIENT_TYPE, _VEHICLE, _FREIGHT, _PLAN and _ORDERS stand for the
    // route-planning screen's values).
    ScreenRegistry::add(QStringLiteral("F_IntegracaoMonitoramentoViagens"), [] {
        auto* f = plat::ui::createForm<TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
        const QString empresa = qEnvironmentVariable("KALVO_HOST_COMPANY", QStringLiteral("1"));
        f->vCodigoEmpresa = empresa.toInt();
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT MAX(SEQUENCIAL_ROMANEIO) SEQUENCIAL_ROMANEIO FROM KALVO_VEN.ROMANEIO"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa AND NVL(STATUS_MONITORAMENTO, '0') = '0'")});
        q.param(QStringLiteral("codigo_empresa")).setAsFloat(f->vCodigoEmpresa);
        q.open();
        f->vSequencialRomaneio = q.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat();
        // No route-planning screen drives the demo: its values come from the settings.
        api::RoutePlanningContext contexto;
        const auto texto = [](const char* nome) { return qEnvironmentVariable(nome).trimmed(); };
        if (!texto("KALVO_ROUTE_CLIENT_TYPE").isEmpty()) contexto.descricaoTipoCliente = texto("KALVO_ROUTE_CLIENT_TYPE");
        if (!texto("KALVO_ROUTE_VEHICLE").isEmpty()) contexto.codigoVeiculo = texto("KALVO_ROUTE_VEHICLE").toDouble();
        if (!texto("KALVO_ROUTE_FREIGHT").isEmpty()) contexto.fretePadrao = texto("KALVO_ROUTE_FREIGHT");
        if (!texto("KALVO_ROUTE_PLAN").isEmpty()) contexto.idRetornoRoteirizador = texto("KALVO_ROUTE_PLAN").toDouble();
        api::setRoutePlanningContext(contexto);
        // The orders the route-planning screen would have selected (KALVO_ROUTE_ORDERS, separated
        // by commas) under key 1.
        const QStringList pedidos = texto("KALVO_ROUTE_ORDERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (!pedidos.isEmpty()) {
            plat::db::Query limpa;
            limpa.sql.assign({QStringLiteral("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1")});
            limpa.execSql();
            for (const QString& p : pedidos) {
                plat::db::Query i;
                i.sql.assign({QStringLiteral("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :numero)")});
                i.param(QStringLiteral("numero")).setAsFloat(p.trimmed().toDouble());
                i.execSql();
            }
        }
        return f;
    });
}

} // namespace trip_monitoring
