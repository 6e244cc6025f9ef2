// The component screen's freight follow-ups of the CT-e and trip tabs: the "Averbar Seguro"
// buttons with the cargo-insurance endorsement run, which the CT-e send and resolve call as well
// (averbarCTeAposEnvio). The freight letters, their reprint and incoming invoices and the
// fuelling orders are the shared base's (C_eDoc_CartaFrete.cpp, C_eDoc_Abastecimento.cpp),
// reached through the CT-e documents dialog.
#include "fiscal_components/U_eDoc_Nativo.h"

#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using plat::u;
using U_ClienteManager::clBlack;

void TF_eDoc_Nativo::ligarCartaFrete()
{
    for (plat::ui::Button* b : {btnAverbarSeguroCTe, btnAverbarSeguroViagem}) {
        // Offered from now on, outside the operation buttons' switching.
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        b->setEnabled(true);
        plat::ui::events(b).onClick = [this](QWidget*) { btnAverbarSeguroClick(); };
    }
    averbarSeguroCTe = [this](plat::db::DataSet& selecao) { averbarCTeAposEnvio(selecao); };
}

// Unlike the Manager screen's, no process-control check: the components are in process.
void TF_eDoc_Nativo::btnAverbarSeguroClick()
{
    RichProgresso->clear();
    exibirLog(u("Iniciando processo de Averbação Seguro CTe..."), clBlack);
    try {
        averbarCTeSelecionados(*selecionarCTe(), false);
    } catch (const std::exception&) {
    }
}

// After a send, resolve or cancellation the service status is not asked again: its query would
// clear the progress log that holds the operation's results.
void TF_eDoc_Nativo::averbarCTeAposEnvio(plat::db::DataSet& selecao) { averbarCTeSelecionados(selecao, false); }

} // namespace U_eDoc_Nativo
