#pragma once
// The error dialog: every exception no screen handles ends here. It shows the text the database
// translates from the technical message and keeps the technical one for copying; an error of the
// online accounting ("CTB_ONLINE") lists the accounting inconsistencies instead.
#include <exception>
#include <QString>
#include "platform/ui/Form.h"

class QAction;
class QLabel;
class QMenu;
class QObject;
class QToolButton;

namespace plat::ui { class Memo; }

namespace U_Erro {

class TF_Erro : public plat::ui::Form {
public:
    explicit TF_Erro(QWidget* owner = nullptr);
    ~TF_Erro() override;

    QLabel* Image1;
    QLabel* Image2;
    plat::ui::Memo* Memo1;
    QToolButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    QString sMensagemTecnica;

    // The exception handler of the library.
    void Translate(QObject* sender, const std::exception& e);
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    // The text put on the clipboard by "Copiar informações técnicas".
    QString informacoesTecnicas() const;
};

extern TF_Erro* F_Erro;

// Makes F_Erro->Translate the handler of every exception no screen handles (while F_Erro
// exists; afterwards the platform's default handling applies).
void InstalaTratadorExcecoes();

} // namespace U_Erro
