// The invoice list's buttons on the invoice's NF-e: its events, the change history of the
// invoice, and the export or the view of the selected invoices' XML and DANFE.
#include <QPointer>
#include "fiscal_documents/api/U_ControleTipoDocumento_Exportacao.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "invoices/U_Consultar_Eventos_NFe.h"
#include "invoices/U_ExportarDocumentos.h"
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

namespace U_NotasEntrada {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A closed dataset and a missing column both read as null instead of raising an error, so callers
// need no check of their own before converting.
plat::Variant valorDe(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field* f = ds.active() ? ds.findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : plat::Variant::null();
}

// Releases a screen when the call ends, also when it fails or aborts (a screen that freed itself
// on closing is gone already).
template <class T>
struct Libera {
    // A QPointer becomes null when its object is destroyed, which is how the destructor below
    // knows there is nothing left to release.
    QPointer<T> tela;
    ~Libera() { if (tela) tela->release(); }
};

// Names the list of invoice ids being gathered. Clearing and filling must use this same key, as
// the export calls are handed only a count and not the ids.
constexpr int kChaveExportacao = 25;

} // namespace

void TF_NotasEntrada::habilitaDocumentos()
{
    // Created once and reopened for each export with that export's company code.
    Q_ParametrosNFe = C_EntryGrid::NovaQuery(this, "Q_ParametrosNFe", {
        QStringLiteral("SELECT ARQUIVO_RTM FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")});
    btnEventos->setHint(QStringLiteral("Eventos da NF-e"));
    btnExportar->setHint(QStringLiteral("Exportar XML ou DANFE das notas selecionadas"));
    btnVisualizar->setHint(QStringLiteral("Visualizar a DANFE das notas selecionadas"));
    // The history button is left out: it gets a hint and a handler, but its enabled state stays as
    // it was.
    for (plat::ui::ToolButton* b : {btnEventos, btnExportar, btnVisualizar}) b->setEnabled(true);
    btnHistorico->setHint(u("Histórico de alterações"));
    plat::ui::events(btnEventos).onClick = [this](QWidget*) { btnEventosClick(); };
    plat::ui::events(btnHistorico).onClick = [this](QWidget*) { btnHistoricoClick(); };
    plat::ui::events(btnExportar).onClick = [this](QWidget*) { btnExportarClick(); };
    plat::ui::events(btnVisualizar).onClick = [this](QWidget*) { btnVisualizarClick(); };
    Histrico1->onClick = [this](plat::ui::MenuItem&) {
        // The menu item goes through the button, so whatever disables the button blocks the menu
        // too.
        if (btnHistorico->isEnabled()) btnHistorico->click();
    };
}

void TF_NotasEntrada::btnEventosClick()
{
    // Comes first because the reads below take their values from Q_Nota_Entrada, not from the
    // grid's query.
    LocalizaNotaDoGrid();
    // A value above zero is refused: 1 shows the warning and stops, 0 goes on to the events.
    if (valorDe(*Q_Nota_Entrada, "EMITENTE").toDouble() > 0) {
        plat::ui::messageDlg(u("Atenção! somente é possível visualizar eventos de NF-e com emissão própria."),
                             plat::ui::MsgType::Warning);
        plat::abortSilently();
    }
    using namespace U_Consultar_Eventos_NFe;
    // The guard takes the form before anything is called on it, so an error inside the call still
    // releases it.
    Libera<TF_Consultar_Eventos_NFe> libera{plat::ui::createForm(F_Consultar_Eventos_NFe)};
    libera.tela->ConsultaEventosNFe(valorDe(*Q_Nota_Entrada, "ID_NOTA_FISCAL").toDouble());
}

void TF_NotasEntrada::btnHistoricoClick()
{
    LocalizaNotaDoGrid();
    using namespace U_HistoricoAlteracaoNFEntrada;
    Libera<TF_HistoricoAlteracaoNFEntrada> libera{plat::ui::createForm(F_HistoricoAlteracaoNFEntrada)};
    // The key must be set before showModal, which returns only when the screen closes.
    libera.tela->SetSequencialNota(valorDe(*Q_Nota_Entrada, "SEQUENCIAL_NOTA_ENTRADA").toDouble());
    libera.tela->showModal();
}

void TF_NotasEntrada::btnExportarClick() { ExportaNotasSelecionadas(false); }

void TF_NotasEntrada::btnVisualizarClick() { ExportaNotasSelecionadas(true); }

// Shared by both buttons. It gathers the ids of the selected invoices, requires an XML for each,
// finds the company's model file and then either shows the documents at once or opens the export
// dialog.
void TF_NotasEntrada::ExportaNotasSelecionadas(bool visualiza)
{
    const int quantidade = ContaNotasSelecionadas();
    if (quantidade == 0) {
        plat::ui::messageDlg(u("Selecione ao menos uma nota para continuar."), plat::ui::MsgType::Warning);
        plat::abortSilently();
    }
    // Drops ids left by an earlier run, which would otherwise join this selection.
    U_KALVO::LimpaClausulaIn(kChaveExportacao);
    bool faltaXml = false;
    {
        plat::db::Query xml;
        xml.sql.assign({QStringLiteral("SELECT arquivo_nfe FROM KALVO_NFE.NOTA_FISCAL WHERE id_nota_fiscal = :id_nota_fiscal")});
        // The loop walks the grid's own query, so the current row is noted here and put back
        // afterwards; without that the user would end up past the last row.
        const int registro = qryGrid->recNo();
        for (qryGrid->first(); !qryGrid->eof(); qryGrid->next()) {
            // The mark is compared as text, so only "1" counts as selected.
            if (qryGrid->field(QStringLiteral("SELECAO")).asString() != u"1") continue;
            const plat::Variant id = valorDe(*qryGrid, "ID_NOTA_FISCAL");
            // Closed before the new id is bound, so that the next open runs for this invoice and
            // not the previous one.
            xml.close();
            xml.param(QStringLiteral("id_nota_fiscal")).setValue(id);
            xml.open();
            // Three things are required: an id, a row for it, and non-empty content. Failing one
            // only sets the flag, and the walk continues.
            if (!id.isEmptyOrNull() && !xml.isEmpty() && !xml.field(0).asString().isEmpty())
                U_KALVO::InsereClausulaIn(kChaveExportacao, plat::Variant(id.toDouble()));
            else
                faltaXml = true;
        }
        qryGrid->setRecNo(registro);
    }
    // All or nothing: with three invoices selected and one lacking its XML, none is exported.
    if (faltaXml) {
        plat::ui::messageDlg(u("Existe(m) Nota(s) selecionada(s) sem arquivo XML, por favor verifique."), plat::ui::MsgType::Warning);
        // The ids of the complete invoices are already in the list and are removed too, so a
        // refused run leaves nothing behind.
        U_KALVO::LimpaClausulaIn(kChaveExportacao);
        plat::abortSilently();
    }
    // "<Todas>" has no parameters of its own: the session's company stands for it.
    double empresa = EmpresaSelecionada();
    if (empresa <= 0) {
        // A null session company becomes 0.
        const plat::Variant atual = U_KALVO::EmpresaAtual();
        empresa = atual.isNull() ? 0.0 : atual.toDouble();
    }
    Q_ParametrosNFe->close();
    Q_ParametrosNFe->param(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_ParametrosNFe->open();
    // A company without a parameter row gets an empty model name, which is passed on rather than
    // treated as an error.
    const QString modelo = Q_ParametrosNFe->isEmpty() ? QString() : Q_ParametrosNFe->field(QStringLiteral("ARQUIVO_RTM")).asString();
    if (visualiza) {
        // Viewing ends here, so the export dialog below is created only for an export.
        U_ControleTipoDocumento::exportarDocumentosNFe(false, 1, int(empresa), quantidade,
                                                       U_ControleTipoDocumento::obterPastaTemporaria(), modelo);
        return;
    }
    using namespace U_ExportarDocumentos;
    Libera<TF_ExportarDocumentos> libera{plat::ui::createForm(F_ExportarDocumentos)};
    libera.tela->pCarregarParametros(quantidade, int(empresa), modelo);
}

} // namespace U_NotasEntrada
