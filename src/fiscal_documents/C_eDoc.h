#pragma once
// The screen both e-document manager back-ends share: the document tabs, the selection bar, the
// operation buttons, the progress log and the manager box, the caller's settings given through
// IImplementsEdoc, and the NF-e entry that shows the screen modally on one invoice. The Manager
// back-end (TF_eDoc) and the component back-end (TF_eDoc_Nativo) add their own transport.
#include <QString>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/C_Form5.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui {
class Button; class ComboBox; class DbText; class GroupBox; class PageControl; class Panel; class RichLog;
class TabSheet;
}

namespace C_eDoc {

class TF_eDocBase : public C_Form5::TF_Single_Form5, public U_ControleTipoDocumento::IImplementsEdoc {
public:
    TF_eDocBase(QWidget* owner, const QString& name);
    ~TF_eDocBase() override;

    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheetNFe;
    plat::ui::TabSheet* TabSheetCTe;
    plat::ui::TabSheet* TabSheetNFSe;
    plat::ui::TabSheet* TabSheetRomaneio;
    plat::ui::TabSheet* TabSheetOrdemCompra;
    plat::ui::TabSheet* TabSheetViagem;
    plat::ui::TabSheet* TabSheetMDFe;
    plat::ui::TabSheet* TabSheetDFe;
    plat::db::Query* Q_NFe;  // the invoice of the NF-e entry (parameter id_nota_fiscal)
    plat::db::DataSource* DS_NFE;
    plat::ui::Panel* Panel4;
    plat::ui::Button* b_InverterSelecao;
    plat::ui::Button* b_DesmarcarTodos;
    plat::ui::Button* b_SelecionarTodos;
    plat::ui::Panel* Panel1;
    plat::ui::Button* btnEnvia;
    plat::ui::Button* btnResolve;
    plat::ui::Button* btnCancela;
    plat::ui::Button* btnImprime;
    plat::ui::Button* btnPreview;
    plat::ui::Button* btnReenvia;
    plat::ui::Button* btnExporta;
    plat::ui::Button* btnInutiliza;
    plat::ui::GroupBox* GroupBoxProgresso;
    plat::ui::RichLog* RichProgresso;
    plat::ui::GroupBox* GroupBoxEdoc;
    plat::ui::DbText* DBTextNFeID;
    plat::ui::DbText* DBTextNFeDocumento;
    plat::ui::DbText* DBTextNFeChave;
    plat::ui::DbText* DBTextNFeSituacao;
    plat::ui::ComboBox* comboModo;
    plat::ui::Button* btnAtualizaStatus;

    // The caller's settings.
    QString vIdentificador;
    int vParametroDataFaturamento = 0;
    QString vDataFaturamento;
    int vCodigoEmpresa = 0;
    double vEmitenteCTe = 0;

    U_ControleTipoDocumento::TAbaDocumento abaAtiva() const;
    bool abaCTeAtiva() const { return abaAtiva() == U_ControleTipoDocumento::TAbaDocumento::CTe; }
    bool abaMDFeAtiva() const { return abaAtiva() == U_ControleTipoDocumento::TAbaDocumento::MDFe; }
    bool abaNFSeAtiva() const { return abaAtiva() == U_ControleTipoDocumento::TAbaDocumento::NFSe; }
    // The dataset of the active tab's documents.
    virtual plat::db::DataSet* datasetPrincipal();
    // A line of the progress log, bold unless black (BGR colour).
    void escreverLog(const QString& texto, unsigned corBgr);

    // IImplementsEdoc
    void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                          int pCodigoEmpresa) override;
    void gerenciarRomaneio() override;
    void gerenciarCTe() override;
    void gerenciarMDFe() override;
    void gerenciarViagem() override;
    void gerenciarNFSe(int id_nota_fiscal) override;
    void gerenciarOrdemCompra(int id_ordem_compra) override;
    U_ControleTipoDocumento::TNFe gerenciarNFe(int id_nota_fiscal) override;
    void fncSetIdentificador(const QString& pIdentificador) override;
    void fncSetEmitenteCTe(double pEmitente) override;
    plat::db::DataSet* selecionarNFe() override;
    plat::db::DataSet* selecionarCTe() override;

    void FormCreate();
    void FormClose(plat::ui::CloseAction& action);

protected:
    // The back-end's session set up for the documents just opened (before the screen shows).
    virtual void prepararSessao() {}
    // Hide (the Manager screen) or free (the component screen) when closed.
    virtual plat::ui::CloseAction acaoAoFechar() const = 0;
    // Shows only the sheet, active, and the screen modally.
    void mostrarAba(plat::ui::TabSheet* aba);
};

} // namespace C_eDoc
