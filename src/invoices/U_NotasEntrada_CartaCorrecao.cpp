// The invoice list's correction-letter button: the screen of the company's back-end, created by
// its global name, shows the NF-e's letters; their count goes back into the list's row.
#include <memory>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/GlobalRegistry.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

namespace U_NotasEntrada {

namespace {

const QString kTelaManager = QStringLiteral("TF_CartaCorrecaoEletronica");
const QString kTelaComponente = QStringLiteral("TF_CartaCorrecaoEletronicaComponente");

using Fabrica = U_ControleTipoDocumento::TFabricaCCe;

plat::Variant valorDe(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : plat::Variant::null();
}

// The count into the row's CCE of a dataset (edit and post).
void gravaQuantidade(plat::db::DataSet& ds, short quantidade)
{
    if (!ds.active() || ds.isEmpty() || !ds.findField(QStringLiteral("CCE"))) return;
    ds.edit();
    ds.field(QStringLiteral("CCE")).setAsInteger(quantidade);
    ds.post();
}

} // namespace

void TF_NotasEntrada::habilitaCartaCorrecao()
{
    const bool disponivel = GlobalRegistry::callable<Fabrica>(kTelaManager) && GlobalRegistry::callable<Fabrica>(kTelaComponente);
    if (disponivel) {
        btnCartaCorrecao->setEnabled(true);
        btnCartaCorrecao->setHint(QString::fromUtf8("Carta de Correção Eletrônica"));
        CartaCorreo1->setEnabled(true);
    }
    plat::ui::events(btnCartaCorrecao).onClick = [this](QWidget*) { btnCartaCorrecaoClick(); };
    CartaCorreo1->onClick = [this](plat::ui::MenuItem&) {
        if (btnCartaCorrecao->isEnabled()) btnCartaCorrecao->click();
    };
}

void TF_NotasEntrada::btnCartaCorrecaoClick()
{
    LocalizaNotaDoGrid();
    const QString mensageiro = U_ControleTipoDocumento::obterMensageiro(int(EmpresaSelecionada()));
    const QString nome = mensageiro != u"M" ? kTelaComponente : kTelaManager;
    const Fabrica* fabrica = GlobalRegistry::callable<Fabrica>(nome);
    if (!fabrica) {
        plat::ui::messageDlg(GlobalRegistry::unavailableText(nome), plat::ui::MsgType::Warning);
        return;
    }
    short qtdeCCe = short(valorDe(*qryGrid, "CCE").toInt());
    {
        // Released when the call ends, also when it fails or aborts.
        const std::shared_ptr<U_ControleTipoDocumento::IImplementsCCe> tela = (*fabrica)();
        tela->gerenciarCCE(valorDe(*Q_Nota_Entrada, "ID_NOTA_FISCAL").toInt(), qtdeCCe);
    }
    try {
        gravaQuantidade(*Q_Nota_Entrada, qtdeCCe);
        // The grid shows the same row through its own query.
        gravaQuantidade(*qryGrid, qtdeCCe);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        plat::ui::messageBox(QString::fromUtf8("Problemas ao atualizar a quantidade de CCe´s!") + u'\n' + QString::fromUtf8(e.what()),
                             QString::fromUtf8("Atenção"), plat::ui::Btn::Ok, plat::ui::MsgType::Warning);
    }
}

} // namespace U_NotasEntrada
