#pragma once
// The integrations the e-document managers call after invoicing and when invoicing is undone:
// the card payment-link client, the product-reclassification webhook client and the
// traceability export with its log writer. Each is registered by its global name
// (frame/GlobalRegistry.h) by the folder that builds it.
#include <functional>
#include <memory>
#include <QString>

class QObject;

namespace integrations::api {

// The card payment-link client; the caller makes one owned by its screen for its loop over the
// notes and frees it afterwards.
class ITCieloCheckout {
public:
    static constexpr const char* kNome = "TCieloCheckout";
    using Fabrica = std::function<std::unique_ptr<ITCieloCheckout>(QObject* dono)>;

    virtual ~ITCieloCheckout() = default;
    // "OK" when the payment of the order's checkout link was read (and recorded as an "F" row of
    // KALVO_VEN.HISTORICO_TRANSACAO_CARTAO; status 2 or 7 with VIGENCIA_AUTORIZACAO 360 hours after
    // the payment's finish), also when the company's query resource is not configured; else the
    // error text.
    virtual QString ConsultarPagamentoCheckoutOrderNumber(const QString& pedido, QString& jsonRetorno) = 0;
    // "OK" when the order's pre-authorized transaction was captured (for the note's total when it
    // differs from the value sent) and recorded, also when the capture resource is not
    // configured; else the error text.
    virtual QString CapturarTransacao(const QString& pedido, QString& jsonRetorno) = 0;
};

// The product-reclassification webhook client (webhook service "CorvantaWebhooks", resource
// "Reclassificacao"); made owned by the caller's screen and freed after the call.
class ITReclassificacao {
public:
    static constexpr const char* kNome = "TReclassificacao";
    using Fabrica = std::function<std::unique_ptr<ITReclassificacao>(QObject* dono)>;

    virtual ~ITReclassificacao() = default;
    // Posts the reclassification of that id and type, with its items, as the operation; "OK" on
    // success and when there is nothing to post; else the error text.
    virtual QString Post_Reclassificacao(const QString& idReclassificacao, const QString& operacao,
                                         const QString& tipoReclassificacao, QString& jsonRetorno) = 0;
};

// integrarSafeTrace(var text, record, shipment, company): with the company's INTEGRA_SAFE_TRACE
// = 1, builds, stores and sends the traceability XML of each order of the shipment whose
// customer is active for it and not yet sent, records each order's state and queues a failure
// notification when a send fails; raises on a missing URL, user, password or recipient, and when
// a send fails.
inline constexpr const char* kIntegrarSafeTrace = "integrarSafeTrace";
using TIntegrarSafeTrace = std::function<void(QString& texto, bool gravar, double romaneio, double empresa)>;

// adicionarLinhaLogSafeTrace(log, text, colour): the traceability unit's log writer (one line
// in that BGR colour, bold unless black).
inline constexpr const char* kAdicionarLinhaLogSafeTrace = "adicionarLinhaLogSafeTrace";
using TAdicionarLinhaLogSafeTrace = std::function<void(QObject* log, const QString& texto, unsigned cor)>;

} // namespace integrations::api
