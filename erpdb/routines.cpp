// Stand-ins of the stored routines of the ERP database that the library calls. Each does what
// its callers rely on, on the connection's session state and tables.
#include <cctype>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"
#include "erpdb/erpdb.h"

namespace erpdb {

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

bool upperEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Company codes are whole numbers; hand them back as integers when they are.
Value companyValue(double code)
{
    if (std::isfinite(code) && code == std::floor(code) && std::fabs(code) < 9.0e15)
        return Value(static_cast<std::int64_t>(code));
    return Value(code);
}

// "ORA-2xxxx: " at position p, the code of an application error.
bool applicationCodeAt(std::string_view s, size_t p)
{
    if (p + 10 > s.size() || s.compare(p, 4, "ORA-") != 0) return false;
    if (s[p + 4] != '2' || s[p + 5] != '0') return false;
    for (size_t i = p + 6; i < p + 9; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return s[p + 9] == ':';
}

// The user's message inside a database error text: the text of the first application error
// (ORA-20000 to ORA-20999) up to the next "ORA-" line, without the codes of errors re-raised
// with the same text. Nothing when the text holds no application error.
std::optional<std::string> applicationMessage(std::string_view text)
{
    size_t p = 0;
    for (;; ++p) {
        p = text.find("ORA-", p);
        if (p == std::string_view::npos) return std::nullopt;
        if (applicationCodeAt(text, p)) break;
    }
    size_t start = p + 10;
    // Re-raised errors: "ORA-20000: ORA-20001: text".
    for (;;) {
        while (start < text.size() && text[start] == ' ') ++start;
        if (!applicationCodeAt(text, start)) break;
        start += 10;
    }
    size_t end = text.size();
    for (size_t nl = text.find('\n', start); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
        if (text.compare(nl + 1, 4, "ORA-") == 0) { end = nl; break; }
    }
    std::string msg = trim(text.substr(start, end - start));
    if (msg.empty()) return std::nullopt;
    return msg;
}

std::string upper(std::string s)
{
    for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// The routines of the other schemas, each group in its own source.
void registerFiscalRoutines();
void registerAccountingRoutines();
void registerPermissionsRoutines();
void registerInvoiceRoutines();
void registerTaxRuleRoutines();
void registerPayablesRoutines();
void registerInvoiceItemRoutines();
void registerInvoiceDistributionRoutines();
void registerItemEditorRoutines();
void registerPayablePrintRoutines();
void registerPayableOccurrenceRoutines();
void registerPayablesDistributionRoutines();
// Item cost objects and batches.
void registerItemCostRoutines();
// Bank slips of the receivable titles.
void registerBankSlipRoutines();
// The point of sale's coupon texts.
void registerSatRoutines();
// The NF-e TX2 text.
void registerNfeTx2Routines();
// The e-document manager screen's situation names, technical notes and slip lines.
void registerEdocScreenRoutines();
// The NF-e send and cancellation.
void registerNfeSendRoutines();
void registerAfterInvoicingRoutines();
void registerCancellationDialogRoutines();
// The slip registration service's history.
void registerSlipRegistrationRoutines();
// The retail coupons issued through the e-document manager server.
void registerRetailCouponRoutines();
// The NFS-e and the e-document follow-ups.
void registerNfseFollowupRoutines();
// The fleet's description function read by the trip monitoring.
void registerTripMonitoringRoutines();
// The entity telephone read by the route-planning provider's registry.
void registerTripProviderRoutines();
// The CT-e of the manager screen.
void registerCteManagerRoutines();
// The emission mode of the points of sale and its log.
void registerPosEmissionModeRoutines();
// The MDF-e of the manager screen.
void registerMdfeManagerRoutines();
void registerFreightInsuranceRoutines();
// The order package's routines of the card payment link.
void registerCardLinkRoutines();
// The regeneration of an NF-e and of its items from the source document.
void registerEpecContingencyRoutines();
// The paper invoices' amounts in words and the IVA retention vouchers' titles.
void registerInvoiceLayoutRoutines();
// The batch-item package of the shipped-box transfer.
void registerBoxTransferRoutines();

void registerRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerFiscalRoutines();
        registerAccountingRoutines();
        registerPermissionsRoutines();
        registerInvoiceRoutines();
        registerTaxRuleRoutines();
        registerPayablesRoutines();
        registerInvoiceItemRoutines();
        registerInvoiceDistributionRoutines();
        registerItemEditorRoutines();
        registerPayablePrintRoutines();
        registerPayableOccurrenceRoutines();
        registerPayablesDistributionRoutines();
        registerItemCostRoutines();
        registerBankSlipRoutines();
        registerSatRoutines();
        registerNfeTx2Routines();
        registerEdocScreenRoutines();
        registerNfeSendRoutines();
        registerAfterInvoicingRoutines();
        registerCancellationDialogRoutines();
        registerSlipRegistrationRoutines();
        registerRetailCouponRoutines();
        registerNfseFollowupRoutines();
        registerTripMonitoringRoutines();
        registerTripProviderRoutines();
        registerCteManagerRoutines();
        registerPosEmissionModeRoutines();
        registerMdfeManagerRoutines();
        registerFreightInsuranceRoutines();
        registerCardLinkRoutines();
        registerEpecContingencyRoutines();
        registerInvoiceLayoutRoutines();
        registerBoxTransferRoutines();
        auto& reg = engine::Registry::instance();

        // KALVO.PKG_KALVO: the session's current company and application user.
        reg.addProcedure("KALVO.PKG_KALVO.SET_EMPRESA", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull())
                engine::raiseApplicationError(20001, "Empresa não informada.");
            ctx.connection.session().company = args[0].asReal();
        }, {ParamMode::In});
        reg.addFunction("KALVO.PKG_KALVO.GET_EMPRESA", [](RoutineContext& ctx, const std::vector<Value>&) {
            return companyValue(ctx.connection.session().company);
        }, 0, 0);
        reg.addProcedure("KALVO.PKG_KALVO.SET_USUARIO", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull())
                engine::raiseApplicationError(20001, "Usuário não informado.");
            ctx.connection.session().user = args[0].asText();
        }, {ParamMode::In});
        reg.addFunction("KALVO.PKG_KALVO.GET_USUARIO", [](RoutineContext& ctx, const std::vector<Value>&) {
            return Value(ctx.connection.session().user);
        }, 0, 0);

        // The date format every session of the ERP works with.
        reg.addProcedure("KALVO.SET_NLS_PARAMETERS", [](RoutineContext& ctx, std::vector<Value>&) {
            ctx.connection.session().dateFormat = "DD/MM/YYYY";
        });

        // KALVO.PKG_ERRO: the message to show for a database error text. MENSAGEM_PKG gives
        // nothing when there is no message of the application (the caller then shows the
        // text itself); MENSAGEM_ERRO always gives something to show.
        reg.addFunction("KALVO.PKG_ERRO.MENSAGEM_PKG", [](RoutineContext&, const std::vector<Value>& args) {
            if (auto m = applicationMessage(args[0].asText())) return Value(*m);
            return Value();
        }, 1, 1, true);
        reg.addFunction("KALVO.PKG_ERRO.MENSAGEM_ERRO", [](RoutineContext&, const std::vector<Value>& args) {
            std::string text = args[0].asText();
            if (auto m = applicationMessage(text)) return Value(*m);
            return Value(text);
        }, 1, 1, true);

        // 1 when the session's user may work on the company, else 0.
        reg.addFunction("KALVO.PERMISSAO_EMPRESA", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args[0].isNull()) return Value(0);
            const std::string& user = ctx.connection.session().user;
            if (upperEquals(user, "KALVO")) return Value(1);
            Value n = ctx.connection.scalar(
                "SELECT COUNT(*) FROM KALVO.USUARIO_EMPRESA "
                "WHERE UPPER(USUARIO) = :usuario AND CODIGO_EMPRESA = :empresa",
                {Value(upper(user)), Value(args[0].asReal())});
            return Value(n.asInteger() > 0 ? 1 : 0);
        }, 1, 1);
    });
}

} // namespace erpdb
