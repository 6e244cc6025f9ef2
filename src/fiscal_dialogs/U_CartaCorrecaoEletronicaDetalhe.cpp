#include "fiscal_dialogs/U_CartaCorrecaoEletronicaDetalhe.h"

#include <stdexcept>
#include <QVBoxLayout>
#include "fiscal_dialogs/U_CartaCorrecaoEletronica.h"
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaComponente.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

namespace U_CartaCorrecaoEletronicaDetalhe {

using namespace plat::ui;

TF_CartaCorrecaoEletronicaDetalhe* F_CartaCorrecaoEletronicaDetalhe = nullptr;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
} // namespace

TF_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe(QWidget* owner, const QString& name)
    : TF_DetailGrid5(owner, name)
{
    setCaption(u("Carta de Correcao Eletrônica Detalhe"));
    lblTextoCorrecao = new Label(u("Texto da Correção"), this);
    lblTextoCorrecao->setObjectName(QStringLiteral("lblTextoCorrecao"));
    cxMemoTextoCorrecao = new Memo(this);
    cxMemoTextoCorrecao->setObjectName(QStringLiteral("cxMemoTextoCorrecao"));
    lblProgresso = new Label(u("Progresso da Operação"), this);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    logProgresso = new RichLog(this);
    logProgresso->setObjectName(QStringLiteral("logProgresso"));
    logProgresso->setReadOnly(true);
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(lblTextoCorrecao);
    tela->addWidget(cxMemoTextoCorrecao, 1);
    tela->addWidget(lblProgresso);
    tela->addWidget(logProgresso, 1);
    FirstTabField = cxMemoTextoCorrecao;
    B_Grava->setText(QStringLiteral("&OK"));
    B_Novo->setVisible(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    events(B_Sair).onClick = [this](QWidget*) { close(); };
    resize(640, 480);
}

void TF_CartaCorrecaoEletronicaDetalhe::habilitarControles(bool habilitar)
{
    B_Grava->setEnabled(habilitar);
    B_Sair->setEnabled(habilitar);
    cxMemoTextoCorrecao->setEnabled(habilitar);
}

void TF_CartaCorrecaoEletronicaDetalhe::limparFormulario()
{
    cxMemoTextoCorrecao->clear();
    logProgresso->clear();
}

void TF_CartaCorrecaoEletronicaDetalhe::exibirLog(const QString& texto, const QColor& cor)
{
    logProgresso->addLine(texto, cor);
    if (isVisible() && logProgresso->isEnabled()) logProgresso->setFocus();
}

void TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick()
{
    QString cStat;
    bool emailEnviado = false;
    U_CartaCorrecaoEletronica::TF_CartaCorrecaoEletronica* tela =
        U_ControleTipoDocumento::obterMensageiro(vEmpresa) != u"M"
            ? U_CartaCorrecaoEletronicaComponente::F_CartaCorrecaoEletronicaComponente
            : U_CartaCorrecaoEletronica::F_CartaCorrecaoEletronica;
    if (!tela) throw std::runtime_error(u("A tela de carta de correção da empresa não está aberta.").toStdString());
    tela->enviarCCE(this);
    tela->getcStat(cStat);
    emailEnviado = tela->getcStatusEmail();
    if (cStat != u"135") return;
    if (emailEnviado)
        messageDlg(u("Carta de Correção enviada com sucesso! "), MsgType::Information);
    else
        messageDlg(u("Carta de Correção enviada com sucesso! ") + u'\r'
                       + u("ATENÇÃO: Ocorreu um erro de envio de e-mail do xml ao destinatário. Por favor execute o "
                           "reenvio de e-mail manualmente na tela anterior."),
                   MsgType::Warning);
    close();
}

} // namespace U_CartaCorrecaoEletronicaDetalhe
