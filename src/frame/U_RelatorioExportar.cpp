/*
 * Lets the user choose a format and a path, then hands the query or the report to a print form
 * that writes the file. The caller fills Q_Registro for Excel or ppRelatorio for PDF before
 * saving. The creation handler makes the exporter that B_SalvarClick later needs, so it must have
 * run before the first save.
 */
#include "frame/U_RelatorioExportar.h"

#include <stdexcept>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QWidget>
#include "frame/C_Print_Form5.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_RelatorioExportar {

using namespace plat::ui;

TF_RelatorioExportar* F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner, const QString& name) : TF_Consult_Form5(owner, name)
{
    setCaption(QStringLiteral("Exportar"));
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setHint(QStringLiteral("Salva o arquivo"));
    b_detalhe->hide();
    b_imprime->hide();

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QFormLayout(corpo);
    cxComboFormaExportar = new ComboBox(corpo);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    form->addRow(QStringLiteral("Formato"), cxComboFormaExportar);
    auto* linha = new QHBoxLayout;
    caminho = new Edit(corpo);
    caminho->setObjectName(QStringLiteral("caminho"));
    b_arquivo = new ToolButton(QStringLiteral("..."), corpo);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    linha->addWidget(caminho, 1);
    linha->addWidget(b_arquivo);
    form->addRow(QStringLiteral("Caminho"), linha);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo);
    // Room for a whole path in "Caminho".
    caminho->setMinimumWidth(500);
    resize(640, 130);

    SaveDialog1.title = QStringLiteral("Salvar");
    SaveDialog1.defaultExt = QStringLiteral("xlsx");
    SaveDialog1.filter = QStringLiteral("Planilha (*.xlsx)|*.xlsx|PDF (*.pdf)|*.pdf");

    // The inherited creation handler is kept and runs first, so the base's own set-up is done
    // before the exporter is created.
    const auto criacaoBase = onCreate;
    onCreate = [this, criacaoBase](Form& f) {
        if (criacaoBase) criacaoBase(f);
        FormCreate();
    };
    onShow = [this](Form&) { FormShow(); };
    events(b_arquivo).onClick = [this](QWidget*) { b_arquivoClick(); };
    events(B_Localiza).onClick = [this](QWidget*) { B_SalvarClick(); };
}

// The QPointer turns null if the exporter was destroyed earlier, and deleting null does nothing.
TF_RelatorioExportar::~TF_RelatorioExportar()
{
    // Only the exporter made here: a print base created by someone else stays.
    delete exportador_.data();
}

void TF_RelatorioExportar::FormCreate()
{
    exportador_ = createForm<C_Print_Form5::TF_Print_Form5>(C_Print_Form5::F_Print_Form5);
}

// Each showing goes back to Excel, the first item, while the path typed before stays.
void TF_RelatorioExportar::FormShow() { cxComboFormaExportar->setCurrentIndex(0); }

void TF_RelatorioExportar::b_arquivoClick()
{
    const QString nome = saveFileDialog(SaveDialog1, caminho->text());
    // An empty name, as after a cancelled dialog, leaves the path already typed.
    if (!nome.isEmpty()) caminho->setText(nome);
}

// Runs the inherited button action, checks the path, then exports. A blank path gives a message
// and puts the focus on the field; a missing exporter, report or query throws.
void TF_RelatorioExportar::B_SalvarClick()
{
    B_LocalizaClick();
    const QString destino = caminho->text();
    if (destino.trimmed().isEmpty()) {
        messageDlg(QString::fromUtf8("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                   MsgType::Information, Btn::Ok);
        focusControl(caminho);
        return;
    }
    // The cast holds because FormCreate is where exportador_ is filled, with this very type.
    auto* exportador = static_cast<C_Print_Form5::TF_Print_Form5*>(exportador_.data());
    if (!exportador) throw std::runtime_error("O exportador não foi criado.");
    // The choice is made by the item's text, so it must match the "PDF" added in the constructor;
    // any other text exports the query.
    if (cxComboFormaExportar->currentText() == QStringLiteral("PDF")) {
        if (!ppRelatorio) throw std::runtime_error("Não há relatório para exportar.");
        exportador->exportar_pdf(*ppRelatorio, destino + QStringLiteral(".pdf"));
    } else {
        if (!Q_Registro) throw std::runtime_error("Não há consulta para exportar.");
        exportador->exportar_excel2(*Q_Registro, destino);
    }
}

} // namespace U_RelatorioExportar
