#pragma once
// The cancellation dialog of the e-document manager screens: the justification always; with the
// shipment tab showing and some selected invoice of an order shipped through the reader, also
// the reason (sale withdrawal with its closed return reception, or new invoicing with the
// destination order and the transfer of the shipped products to it). One document shows edit
// fields; several show a grid of those documents, one reception or destination per row, kept
// in the selection's cache. The dialog cancels nothing: it hands its answers back. This unit is
// the component back-end's dialog (answers through the callback given at creation, called on
// confirmation and again on destruction); U_eDocCancelamento builds the Manager's on it.
#include <functional>
#include <map>
#include "fiscal_dialogs/FiltroSelecao.h"
#include "frame/C_Form5.h"

namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui {
class Button; class CheckBox; class Edit; class GroupBox; class Label; class Memo; class Panel; class RadioButton;
class ToolButton;
namespace grid { class DataGrid; }
}

namespace U_eDocNFeCancelamento {

class TF_eDocNFeCancelamento : public C_Form5::TF_Single_Form5 {
public:
    using Resposta = std::function<void(TF_eDocNFeCancelamento& sender)>;

    TF_eDocNFeCancelamento(QWidget* owner, plat::db::DataSet* Q_NFeSelecionada, plat::db::DataSet* Q_ParametrosVendas,
                           bool pTabRomaneioVisible, Resposta pProcedure,
                           const QString& name = QStringLiteral("F_eDocNFeCancelamento"));
    ~TF_eDocNFeCancelamento() override;

    // Controls, top to bottom. B_Sair is the confirm button ("&OK", so Esc confirms too);
    // SpeedButton3 the exit ("&Sair").
    plat::ui::ToolButton* SpeedButton3;
    plat::ui::Panel* pnlJustificativa;
    plat::ui::Memo* MemoJustificativaCancelamento;
    plat::ui::Panel* pnlMotivoCancelamento;
    plat::ui::RadioButton* rdbDesistenciaVenda;
    plat::ui::RadioButton* rdbNovoFaturamento;
    plat::ui::Panel* pnlRecepcaoFisica;
    plat::ui::Edit* edtRecepcaoFisica;
    plat::ui::Button* spBtnPesquisaRecepFisica;
    plat::ui::Panel* pnlPedidoDestino;
    plat::ui::Edit* edtPedidoDestino;
    plat::ui::Button* spBtnPesquisaPedidoDestino;
    plat::ui::Button* btnTranferenciaExpedicao;
    plat::ui::Panel* pnlRealizouTransferencia;
    plat::ui::CheckBox* ckbRealizaTransferencia;
    plat::ui::Panel* pnlDocumentosItensLeitor;
    plat::ui::GroupBox* GroupBoxDocumentos;
    plat::db::DataSource* dtsDocumentosComLeitor;
    plat::ui::grid::DataGrid* cxGrid2Level1NotasFat;

    // Working state and answers.
    bool vExigeRecepcaoFisicaDesistencia = false;
    bool vNotaFaturamento = false;
    bool vRecepcaoAutomatica = false;
    bool vVariosDocumentosComLeitor = false;
    int imprime = 0;
    int vQtdNfeSelecComLeitor = 0;
    int vRecepcaoFisica = 0;
    int vPedidoDestino = 0;
    int vReimprime = 0;
    QString vMotivoCancelamento;
    bool vCancelar = false;

    QString justificativa() const;
    void validaReimpressao(const QString& tipo) { (void)tipo; }
    void informacoesCancelamento(QObject* sender) { (void)sender; }

    // Checks; each warns and answers false (or stops) when the value is refused.
    bool ValidarRecepcaoFisica();
    bool ValidaPedido(double vOrigem, double vDestino, double vOldDestino);
    void ValidaPedidoDestino();
    bool validaJustificativa(const QString& texto);

    // Handlers.
    void FormShow();
    void SpeedButton3Click();   // the confirmation (on "&OK")
    void B_SairClick();         // the exit (on "&Sair")
    void rdbNovoFaturamentoClick();
    void rdbDesistenciaVendaClick();
    void edtRecepcaoFisicaExit();
    void edtPedidoDestinoExit();
    void btnTranferenciaExpedicaoClick();
    void spBtnPesquisaRecepFisicaClick();
    void spBtnPesquisaPedidoDestinoClick();
    // The grid's column buttons: the search of the row's reception or destination and the
    // transfer of the row's shipped products.
    void pesquisaRecepcaoGrade();
    void pesquisaPedidoGrade();
    void transferenciaGrade();
    // Enter in the grid (the reason's column): undo the row's earlier transfer when its
    // destination changed, check the destination, go to the next row.
    bool cxGrid2Level1NotasFatEditKeyDown(int key);

    // The answers of the latest collection (the memo, the reason, reception, destination).
    void carregarInformacoesCancelamento();
    // Runs the destruction's hand-over (removes the filter, collects again, vCancelar false);
    // the owner calls it once before it frees the dialog.
    void FormDestroy();

protected:
    // Where the inputs come from and where the answers go (the Manager's dialog reads its
    // screen). Confirmation after the checks; exit button; the dialog closed in any way.
    virtual plat::db::DataSet* selecionadas() const { return vQ_NFeSelecionada; }
    virtual plat::db::DataSet* parametrosVendas() const { return vQ_ParametrosVendas; }
    virtual bool tabRomaneioVisivel() const { return vTabRomaneioVisible; }
    virtual void entregarConfirmacao();
    virtual void sair();
    virtual void fechou() {}
    void removerFiltro();

    bool vConfirma = false;

private:
    void montarTela();
    void verificarItensLeitor();
    void limparDadosDocumentos();
    void configurarTela();
    void habilitarCamposMotivo();
    void exibirControlesTransferencia();
    bool desfazerTransferencias();
    bool desfazerTransferenciaPedido(double origem, double destino);
    bool verificarTransferenciaConcluida();
    QString sqlPesquisaRecepcaoFisica() const;
    QString sqlPesquisaPedidoDestino() const;
    bool datasetAberto() const;
    bool visivel(const QWidget* w) const;
    int colunaRecepcao() const;
    int colunaPedido() const;
    int colunaTransferido() const;
    int colunaBotao() const;
    double campoNumero(const char* nome) const;
    static int inteiroDe(const QString& texto);
    // Clears the refused destination (the edit or the row's value).
    void limparDestinoRecusado();

    plat::db::DataSet* vQ_NFeSelecionada;
    plat::db::DataSet* vQ_ParametrosVendas;
    bool vTabRomaneioVisible;
    Resposta pProcedure_;
    bool vExistePedidoItensLeitor = false;
    double oldPedido = 0;
    double newPedido = 0;
    bool destruido_ = false;
    bool mostrando_ = false;
    // The destination each grid row had when its cell was last handled (Enter, transfer, undo):
    // the earlier order whose transfer a changed destination undoes.
    std::map<double, double> destinoAnterior_;
    FiltroSelecao filtro_;
};

} // namespace U_eDocNFeCancelamento
