// Cargo-insurance endorsement of the CT-e on the Manager screen: the "Averbar Seguro" buttons of
// the CT-e and trip tabs and the run after a send, resolve or cancellation (the run itself is the
// shared base's, C_eDoc_CTe.cpp); and the trip tab's follow-ups: undoing the invoicing of CT-e
// and the incoming invoices of the freight letters.
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/internal/Campos.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

namespace {

using fiscal_documents::campos::numero;

// The tab's own buttons: offered from now on, outside the operation buttons' switching.
void oferecerBotao(QWidget* b)
{
    b->setProperty("kalvo_indisponivel", QVariant());
    b->setToolTip(QString());
    b->setEnabled(true);
}

} // namespace

void TF_eDoc::ligarAverbacao()
{
    for (QWidget* b : {static_cast<QWidget*>(btnAverbarSeguroCTe), static_cast<QWidget*>(btnAverbarSeguroViagem),
                       static_cast<QWidget*>(btnDesfazerManifestacao)})
        oferecerBotao(b);
    events(btnAverbarSeguroCTe).onClick = [this](QWidget*) { btnAverbarSeguroClick(); };
    events(btnAverbarSeguroViagem).onClick = [this](QWidget*) { btnAverbarSeguroClick(); };
    events(btnDesfazerManifestacao).onClick = [this](QWidget*) { btnDesfazerFaturamentoCTeClick(); };
    // After a send, resolve or cancellation the service status is not asked again: its query
    // clears the progress log, which holds the results the user has to read.
    averbarSeguroCTe = [this](plat::db::DataSet& selecao) { averbarCTeSelecionados(selecao, false); };
}

// ---- endorsement ----

void TF_eDoc::btnAverbarSeguroClick()
{
    if (FSemControle || manager().FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."), MsgType::Warning);
        return;
    }
    RichProgresso->clear();
    exibirLog(u("Iniciando processo de Averbação Seguro CTe..."), clBlack);
    try {
        averbarCTeSelecionados(*selecionarCTe(), false);
    } catch (const std::exception&) {
    }
}

// ---- undo of a trip's invoicing ----

void TF_eDoc::btnDesfazerFaturamentoCTeClick()
{
    try {
        U_KALVO::VerificaPermissaoFaturarCTe();
    } catch (const plat::SilentAbort&) {
        return;
    }
    // The same check as the shipment's undo: only CT-e in typing (or imported, or re-delivered).
    try {
        verificaSelecaoFaturamento(*selecionarCTe());
    } catch (const plat::SilentAbort&) {
        return;
    }
    if (messageDlg(u("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    habilitarBotoes(false, false);
    try {
        // The ticked CT-e of the trip grid, each with its own trip: on a shipment's screen the
        // main dataset is the shipment list, whose rows hold no CT-e.
        std::vector<std::pair<double, double>> marcados;
        if (Q_Viagem->active())
            for (Q_Viagem->first(); !Q_Viagem->eof(); Q_Viagem->next())
                if (Q_Viagem->field(QStringLiteral("SEL")).asInteger() == 1)
                    marcados.emplace_back(numero(*Q_Viagem, "ID_VIAGEM"), numero(*Q_Viagem, "ID_CTE"));
        for (const auto& [viagem, id] : marcados) desfaturarCTe(viagem, id);
    } catch (...) {
        habilitarBotoes(true, false);
        restaurarSelecaoCTe(*selecionarCTe());
        throw;
    }
    messageDlg(u("Processamento Concluído!"), MsgType::Information);
    restaurarSelecaoNFe(*selecionarNFe());
    habilitarBotoes(true, false);
}

void TF_eDoc::desfaturarCTe(double id_cte_viagem, double id_cte) { desfazerFaturamentoCTe(id_cte_viagem, id_cte); }

} // namespace U_eDoc
