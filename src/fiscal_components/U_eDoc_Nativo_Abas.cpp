// The component screen's tabs: the operation buttons in their design columns, the print column
// that moves with the tab, and the set-up of the trip and shipping-list pages when the user
// changes the tab.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QLayout>
#include "platform/ui/Controls.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::edoc::ModoOperacao;

namespace {

constexpr int kColunaOperacoes = 190;
constexpr int kColunaImpressao = 273;
constexpr int kColunaExtras = 440;
constexpr int kLarguraBotao = 75;
constexpr int kAlturaBotao = 25;
constexpr int kLinha = 27;

using U_eDoc_Nativo::campos::mostrar;

} // namespace

void TF_eDoc_Nativo::montarColunasBotoes()
{
    // The buttons keep the columns of the design, so the print column can move with the tab.
    auto* area = new QWidget(Panel1);
    area->setObjectName(QStringLiteral("PanelBotoes"));
    area->setFixedSize(kColunaExtras + kLarguraBotao + 8, 6 * kLinha + 24);
    QLayout* painel = Panel1->layout();
    QLayout* grade = painel && painel->count() > 0 ? painel->itemAt(0)->layout() : nullptr;
    auto colocar = [&](QWidget* w, int x, int linha) {
        if (grade) grade->removeWidget(w);
        w->setParent(area);
        const bool rotulo = linha == 0;
        w->setGeometry(x, rotulo ? 2 : 20 + (linha - 1) * kLinha, kLarguraBotao, rotulo ? 16 : kAlturaBotao);
    };
    colocar(lblOperacoes, kColunaOperacoes, 0);
    int linha = 1;
    for (QWidget* b : {static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve), static_cast<QWidget*>(btnCancela),
                       static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(btnEncerra)})
        colocar(b, kColunaOperacoes, linha++);
    colocar(LblDanfeDacte, kColunaImpressao, 0);
    colocar(btnPreview, kColunaImpressao, 1);
    colocar(btnImprime, kColunaImpressao + kLarguraBotao + 5, 1);
    colocar(btnReenvia, kColunaImpressao, 2);
    colocar(btnExporta, kColunaImpressao, 3);
    colocar(lblExtras, kColunaExtras, 0);
    linha = 1;
    for (QWidget* b : {static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(BtnCertificados),
                       static_cast<QWidget*>(btnComprovante), static_cast<QWidget*>(BtnMonitoramento),
                       static_cast<QWidget*>(btnTermoCompromisso)})
        colocar(b, kColunaExtras, linha++);
    if (auto* caixa = qobject_cast<QBoxLayout*>(painel)) caixa->insertWidget(0, area);
}

void TF_eDoc_Nativo::posicionarImpressao(const char* rotulo, int esquerda)
{
    LblDanfeDacte->setText(QString::fromLatin1(rotulo));
    LblDanfeDacte->move(esquerda, LblDanfeDacte->y());
    btnPreview->move(esquerda, btnPreview->y());
    // The preview's visibility as the tab set it, whether or not the screen shows yet.
    const bool preview = !btnPreview->isHidden();
    btnImprime->move(preview ? esquerda + btnPreview->width() + 5 : esquerda, btnImprime->y());
}

void TF_eDoc_Nativo::configurarAbaAtiva()
{
    TabSheet* aba = PageControl1->activePage();
    if (aba == TabSheetViagem) {
        if (!reabrirViagemRomaneio()) return;
        mostrar({btnDocumentos, btnPreview, btnExporta, btnInutiliza}, true);
        mostrar({btnComprovante, btnTermoCompromisso, btnEncerra, BtnCertificados}, false);
        posicionarImpressao("DACTE", kColunaImpressao);
        abrirParametros(codigoEmpresaPrincipal());
        carregarModosCTe();
        comboModo->setCurrentIndex(0);
        GroupBoxMotivoContingencia->setVisible(spdCTe().modoOperacao() != ModoOperacao::Normal);
    } else if (aba == TabSheetRomaneio) {
        mostrar({btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnExporta, btnInutiliza}, true);
        mostrar({btnEncerra, BtnCertificados}, false);
        // The shipping list's invoices print a DANFE (not the manifest's DAMDFE).
        posicionarImpressao("DANFE", kColunaImpressao);
        abrirParametros(codigoEmpresaPrincipal());
        carregarModosNFe();
        comboModo->setCurrentIndex(0);
        GroupBoxMotivoContingencia->setVisible(spdNFe().modoOperacao() != ModoOperacao::Normal);
    } else if (aba == TabSheetMDFe) {
        configurarAbaMDFe();
    }
}

} // namespace U_eDoc_Nativo
