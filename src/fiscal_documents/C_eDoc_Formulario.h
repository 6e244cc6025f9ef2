#pragma once
// What both manager screens print their paper invoices with (companies that issue no NF-e): the
// invoice header and item queries a stored layout reads under the pipelines "RBpp_NotaFiscal"
// and "RBpp_ItemNota", the layout row, the run-time report made again for every invoice, the
// selection check, the print run and the printed mark. Each screen owns one, with its queries as
// the screen's own components ("Q_NotaFiscal", "Q_ItemNota", "ppQ_Reports").
#include <functional>
#include <memory>
#include <QString>
#include <QStringList>

class QObject;
namespace plat::db { class DataSet; class DataSource; class Query; }
namespace plat::report { class Report; struct Document; }
namespace plat::ui { class Form; }
namespace U_ControleTipoDocumento { class ITelaEDoc; }
namespace U_Relatorio_Default { class TDataSetPipeline; }
namespace C_eDoc { class TF_eDocBase; }

namespace C_eDoc_Formulario {

// The invoice header of the paper forms: every column of KALVO_NFE.NOTA_FISCAL (listed from the
// table) with the derived ones the layouts read (formatted documents and totals, the category's
// layout, the payment condition, the amounts in words, the IVA by rate, the shipment's carrier,
// vehicle and driver, the export data, the direction marks); parameter id_nota_fiscal.
QStringList SqlNotaFiscal();
// Its items with quantities and weights, the IVA bases by rate and their totals, the description
// line; parameter id_nota_fiscal.
QStringList SqlItemNota();

// Where a printed paper invoice goes (the named printer; the application's one when empty);
// tests replace it. Returns the previous one.
using TImpressoraNota = std::function<void(const plat::report::Document& documento, const QString& impressora)>;
TImpressoraNota setImpressoraNota(TImpressoraNota impressora);
TImpressoraNota& impressoraNota();

// The documents of NF-e print only for authorised ones or ones issued in contingency: the
// warning with the refused numbers, or the one of an empty selection, and a silent stop.
void verificaSelecaoAutorizada(plat::db::DataSet& selecao);

class TImpressaoFormulario {
public:
    explicit TImpressaoFormulario(QObject* tela);
    ~TImpressaoFormulario();

    plat::db::Query* Q_NotaFiscal;
    plat::db::Query* Q_ItemNota;
    plat::db::Query* ppQ_Reports;   // the layout row: every column of LAYOUT_NOTA_FISCAL by id
    std::unique_ptr<plat::report::Report> CurrentReport;
    std::unique_ptr<plat::db::DataSource> DS_NotaFiscal, DS_ItemNota;
    std::unique_ptr<U_Relatorio_Default::TDataSetPipeline> RBpp_NotaFiscal, RBpp_ItemNota;

    // The three selection checks of the invoices under IN-list key 1 (warnings; false stops).
    static bool validarSelecaoImpressao(plat::db::DataSet& selecao);
    // Defines and selects the paper form "Custom" of 18 by 18 cm on the current printer through
    // the layout screen's routine; without it the log gets the reason.
    static void AtribuiPropriedadesImpressora(const std::function<void(const QString&)>& log);
    void CriaNovoReport();
    void criarPipelinesNotaFiscal(double idNotaFiscal);
    void removerPipelinesNotaFiscal();
    // Sets the invoice's situation to "A" and commits; raises the screen's message on failure.
    static void setarNotaImpressa(double idNotaFiscal);

    // Steps 2 to 4 of the print: the paper form, the number confirmation (the first invoice's
    // number; anything but OK prints nothing), then per invoice the report with its layout,
    // printed and marked. A category without layout stops with its error; a layout that is not
    // a template of ours, or a print or mark that fails, goes to falha and ends the run.
    void imprimirNotas(plat::db::DataSet& selecao, U_ControleTipoDocumento::ITelaEDoc& tela, plat::ui::Form& form,
                       const QString& impressora, const std::function<void(const QString&)>& log,
                       const std::function<void(const QString&)>& falha);
    // The whole print as a screen starts it: the selection checks (false stops silently), the
    // user's printer preference, the run, and the selection ticked again at the end, also after
    // a failure.
    void imprimirSelecao(C_eDoc::TF_eDocBase& tela, plat::db::DataSet& selecao, const std::function<void(const QString&)>& log,
                         const std::function<void(const QString&)>& falha);

private:
    QObject* tela_;
};

} // namespace C_eDoc_Formulario
