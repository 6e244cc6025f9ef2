/*
 * Shows a modal dialog that asks for a file type and a folder, then hands both to the shared
 * export routine together with the invoice count, company and template path. pCarregarParametros
 * is the way in: it stores the three values before it shows the dialog, and btnExportarClick later
 * reads them back. The export itself happens in U_ControleTipoDocumento, so the dialog stays open
 * after a run and can export again with other choices.
 */
#include "invoices/U_ExportarDocumentos.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "fiscal_documents/api/U_ControleTipoDocumento_Exportacao.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_ExportarDocumentos {

TF_ExportarDocumentos* F_ExportarDocumentos = nullptr;

TF_ExportarDocumentos::TF_ExportarDocumentos(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    using namespace plat::ui;
    btnExportar = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("btnExportar"),
                                               QStringLiteral("&Exportar"), QStringLiteral("Exportar os arquivos"));
    // AdicionaBotao has just added the export button, so B_Sair is moved to keep it last.
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);
    rgTipoArquivo = new RadioGroup(QStringLiteral("Tipo de Arquivo"), this);
    rgTipoArquivo->setObjectName(QStringLiteral("rgTipoArquivo"));
    rgTipoArquivo->setItems({QStringLiteral("XML"), QStringLiteral("PDF")});
    rgTipoArquivo->setItemIndex(0);
    auto* pasta = new GroupBox(QStringLiteral("Pasta"), this);
    pasta->setObjectName(QStringLiteral("GroupBoxPasta"));
    edtCaminho = new Edit(pasta);
    edtCaminho->setObjectName(QStringLiteral("edtCaminho"));
    btnPesquisa = new ToolButton(QStringLiteral("..."), pasta);
    btnPesquisa->setObjectName(QStringLiteral("btnPesquisa"));
    auto* linha = new QHBoxLayout(pasta);
    linha->addWidget(edtCaminho, 1);
    linha->addWidget(btnPesquisa);
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(rgTipoArquivo);
    tela->addWidget(pasta);
    tela->addStretch(1);
    resize(460, 220);
    events(btnPesquisa).onClick = [this](QWidget*) { btnPesquisaClick(); };
    events(btnExportar).onClick = [this](QWidget*) { btnExportarClick(); };
    // The handler already set is kept and called first, so what it does on showing still runs
    // before the focus moves.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
}

void TF_ExportarDocumentos::pCarregarParametros(int pQtdRegistros, int pCodigoEmpresa, const QString& pCaminhoRTM)
{
    vQtdRegistros = pQtdRegistros;
    vCodigoEmpresa = pCodigoEmpresa;
    vCaminhoRTM = pCaminhoRTM;
    showModal();
}

void TF_ExportarDocumentos::FormShow()
{
    if (canFocus(edtCaminho)) focusControl(edtCaminho);
}

void TF_ExportarDocumentos::btnPesquisaClick()
{
    const QString pasta = plat::ui::selectDirectory(QStringLiteral("Pasta"), edtCaminho->text());
    // An empty answer means no folder was chosen, and the typed path stays.
    if (!pasta.isEmpty()) edtCaminho->setText(pasta);
}

// Item 1 (PDF) gives 1; item 0 (XML), or no item at all, gives 0.
void TF_ExportarDocumentos::btnExportarClick()
{
    // The folder goes as typed; the export routine reports one it cannot write to.
    U_ControleTipoDocumento::exportarDocumentosNFe(true, rgTipoArquivo->itemIndex() == 1 ? 1 : 0, vCodigoEmpresa,
                                                   vQtdRegistros, edtCaminho->text(), vCaminhoRTM);
}

} // namespace U_ExportarDocumentos
