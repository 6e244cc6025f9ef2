#pragma once
// The payable-title list as a screen: the "PagFor" icons of its grid, Enter through the grid's
// columns, the listing print, the payment receipt of the selected titles and the (hidden)
// cheque request. The list installs this on itself when it is created.
#include <QImage>
#include <QObject>
#include <QPointer>
#include "platform/report/Report.h"

namespace plat::ui { class ToolButton; }
namespace U_Titulo_Pagar { class TF_Titulo_Pagar; }
namespace U_Titulo_Pagar_DataPagamento { class TF_Titulo_Pagar_DataPagamento; }

namespace U_Titulo_Pagar_Recibo {

class ImpressaoTituloPagar : public QObject {
public:
    explicit ImpressaoTituloPagar(U_Titulo_Pagar::TF_Titulo_Pagar& lista);
    ~ImpressaoTituloPagar() override;

    U_Titulo_Pagar::TF_Titulo_Pagar& lista;
    plat::ui::ToolButton* B_Recibo;
    plat::ui::ToolButton* b_solicitacao;   // "Solicitação de C&heque": never shown
    QImage Image1;                         // "PagFor": no electronic payment awaiting its return
    QImage Image2;                         // "PagFor": an electronic payment awaits its return
    U_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento* F_DataPagamento = nullptr;

    void FormShow();
    void B_PrintClick();
    void B_ReciboClick();
    void b_solicitacaoClick();

    // The listing of the titles as the listing print shows it.
    plat::report::Report ppRelatorio();

private:
    bool eventFilter(QObject* o, QEvent* e) override;
};

// Installs the screen's parts on the list (called by the list's constructor).
void Instala(U_Titulo_Pagar::TF_Titulo_Pagar& lista);
// The installed parts of a list; nullptr when none.
ImpressaoTituloPagar* Impressao(U_Titulo_Pagar::TF_Titulo_Pagar& lista);

constexpr int kColunaPagFor = 10;

} // namespace U_Titulo_Pagar_Recibo
