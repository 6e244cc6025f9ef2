/*
 * Builds a warning window with a red, centred message above a fixed note on how to switch the
 * warning off in the account record. The constructor leaves the message empty, so its text has to
 * be set from outside.
 */
#include "bank_slips/U_MensagemNossoNumero.h"

#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "platform/ui/Controls.h"

namespace U_MensagemNossoNumero {

TF_MensagemNossoNumero* F_MensagemNossoNumero = nullptr;

TF_MensagemNossoNumero::TF_MensagemNossoNumero(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setCaption(QString::fromUtf8("Limite da Faixa de Nosso Número atingido ..."));
    B_Sair->setText(QStringLiteral("&Ok"));
    lblMensagem = new plat::ui::Label(QString(), this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    lblMensagem->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Label1 = new plat::ui::Label(
        QString::fromUtf8("Observação: Caso não deseje visualizar esta mensagem até que se atualize \n"
                          "a Faixa de números válidos, acesse o cadastro de Contas Correntes \n"
                          "e desmarque a opção de \"Exibir aviso de término da faixa\"."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    // The stretch of 1 gives spare height to the message, while the note keeps its own height at
    // the bottom.
    tela->addWidget(lblMensagem, 1);
    tela->addWidget(Label1);
    resize(480, 260);
}

TF_MensagemNossoNumero::~TF_MensagemNossoNumero()
{
    // Only the instance the global points to clears it, so destroying another one leaves the
    // pointer intact.
    if (F_MensagemNossoNumero == this) F_MensagemNossoNumero = nullptr;
}

} // namespace U_MensagemNossoNumero
