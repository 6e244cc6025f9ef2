// The order of the after-invoicing steps around the NF-e send, resolve and cancellation of the
// Manager screen, and its trip provider screen. The steps themselves (card checkout, supplier
// payment, trip XML, traceability, the carrier's e-mail) are the shared base's (C_eDoc_Cartao.cpp,
// C_eDoc_PosFaturamento.cpp).
#include "fiscal_documents/U_eDoc.h"

#include "fiscal_documents/C_eDoc_Sql.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Events.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

namespace {

using fiscal_documents::campos::campo;
using fiscal_documents::campos::inteiro;

} // namespace

// ---- buttons ----

void TF_eDoc::ligarPosFaturamento()
{
    // The casts give the braced list one common pointer type, which the two button members don't
    // supply by themselves. An invalid QVariant removes the dynamic property from the button
    // instead of storing an empty value in it.
    for (QWidget* b : {static_cast<QWidget*>(btnDesfazerFaturamento), static_cast<QWidget*>(BtnMonitoramento)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    events(btnDesfazerFaturamento).onClick = [this](QWidget*) { btnDesfazerClick(); };
    events(BtnMonitoramento).onClick = [this](QWidget*) { BtnMonitoramentoClick(); };
}

// ---- the order around the send ----

void TF_eDoc::antesDoEnvioNFe()
{
    // On any other tab the send goes ahead without these two payment steps.
    if (PageControl1->activePage() != TabSheetRomaneio) return;
    revalidarPreAutorizacoesSupplierPay();
    consultarPagamentosCartao();
}

// Runs the after-invoicing steps in a fixed order: payment work for the shipment tab, bank slips,
// then the trip integrations. Q_NFeSelecionada must be set before the call, because it is
// dereferenced without a test.
void TF_eDoc::depoisDoEnvioNFe(plat::db::DataSet& selecao)
{
    if (PageControl1->activePage() == TabSheetRomaneio) {
        enviarFaturamentoSupplierPay();
        solicitarBoletosSupplierPay();
        capturarVendasCartao();
    }
    exibirLog(QString(), clBlack);
    processarBoletosFaturamento(*Q_NFeSelecionada);
    restaurarSelecaoNFe(selecao);
    if (utilizaSistemaMonitoramento) enviarXMLViagemMonitoramento();
    if (utilizaIntegracaoSafeTrace) enviarRomaneiosSafeTrace();
    plat::db::Query q;
    // NVL turns a null flag into 0, so a company that never set it counts as not using trip
    // monitoring.
    q.sql.assign({QStringLiteral("SELECT NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO"),
                  QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    q.open();
    // Without a parameter row the layout stays empty and no field is read.
    const QString layout = q.isEmpty() ? QString() : campo(q, "LAYOUT_INTEGRACAO");
    // Both conditions must hold: flag 1 with layout "T" or "A" runs the integration, while flag 1
    // with an empty layout, or flag 0 with "T", does nothing.
    if (!q.isEmpty() && inteiro(q, "UTILIZA_MONITORAMENTO_VIAGEM") == 1 && (layout == u"T" || layout == u"A"))
        integrarMonitoramentoViagem();
}

} // namespace U_eDoc
