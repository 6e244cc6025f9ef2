#pragma once
// The payable-title detail's prints and read-only views: the payment-history print (with the
// settled lines placed as the screen shows them), the colours of the payment list, the due
// dates of the invoice behind the title ("Vencimentos da Nota de Entrada"), the titles paid
// with an advance ("Tipo Baixa") and the cancelled settlements ("Hist. Cancelamento Baixa").
#include <QString>
#include "platform/report/Report.h"
#include "platform/ui/Form.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui::grid { class DataGrid; }
namespace U_Titulo_Pagar_Detalhe { class TF_Titulo_Pagar_Detalhe; }

namespace U_Titulo_Pagar_Historico {

// Which settled lines the screen shows (their visibility is the detail's).
struct LinhasLiquidado {
    bool nacionalOculto = false;
    bool estrangeiroOculto = false;
    QString legendaNacional = QStringLiteral("Liquidado");
    QString legendaEstrangeira = QStringLiteral("Liquidado");
};

// The payment-history report of a title ("Histórico Pagamento"), its queries opened; the
// summary's lines placed for what the screen shows. Owns its queries.
class RB_Relatorio {
public:
    RB_Relatorio(double titulo, const LinhasLiquidado& linhas);
    ~RB_Relatorio();
    RB_Relatorio(const RB_Relatorio&) = delete;
    RB_Relatorio& operator=(const RB_Relatorio&) = delete;

    bool semPagamentos() const;
    plat::report::Report Report;
    plat::db::Query* Q_Baixa;
    plat::db::Query* Q_Titulo_Pagar;
    plat::db::Query* Q_Resumo;

private:
    struct Fontes;
    Fontes* fontes_;
};

// The print of the detail's title: "Não há Dados para Imprimir! " without payments, else the
// preview.
void ImprimeHistorico(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);
LinhasLiquidado LinhasDoDetalhe(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

// The due dates of an invoice: its titles linked through its due-date rows, and its other
// titles that have no such row.
class TF_Titulo_Pagar_Vencimentos_Notas_Entrada : public plat::ui::Form {
public:
    explicit TF_Titulo_Pagar_Vencimentos_Notas_Entrada(
        QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"));

    int pb_Sequencial_Nota_Entrada = 0;
    plat::db::Query* Q_VencimentosNotaEntrada;
    plat::db::DataSource* DS_VencimentosNotaEntrada;
    plat::ui::grid::DataGrid* DBGrid1;

    void FormShow();
    void Q_VencimentosNotaEntradaBeforeOpen();
    void Q_VencimentosNotaEntradaAfterOpen();
};

extern TF_Titulo_Pagar_Vencimentos_Notas_Entrada* F_Titulo_Pagar_Vencimentos_Notas_Entrada;

// The due-date view of the invoice current in the detail's invoice list (nothing without one).
void MostraVencimentos(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

// Binds the print, the colours and the views on the detail (called by its constructor).
void Instala(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe);

} // namespace U_Titulo_Pagar_Historico
