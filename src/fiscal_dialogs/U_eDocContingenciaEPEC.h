#pragma once
// The NF-e issued in EPEC contingency that the tax authority has not authorised yet (processing
// or rejected), of every company: the user marks some of them, optionally has the marked ones
// generated again from their source documents, and then the e-document manager screen that opened
// the list resolves the whole list with the tax authority, its progress log copied here. The
// documents of every run stay listed (IN-list key 2) until the dialog is closed.
#include <QColor>
#include <QString>
#include "frame/C_DetailGrid5.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class Button; class Label; class RichLog; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }
namespace U_ControleTipoDocumento { class ITelaEDoc; }

namespace U_eDocContingenciaEPEC {

// The marking modes of marcarDocumentos.
enum TModoMarcacao { mmDesmarcar = 0, mmMarcar = 1, mmInverter = 2 };

// Generates the NF-e again from its source document and the document's items (by the invoice's
// origin) in replication mode, and commits; a failure switches the replication mode off and is
// raised again with the database's message.
void regerarNFe(int p_id_nota_fiscal);

class TF_eDocContingenciaEPEC : public C_DetailGrid5::TF_DetailGrid5 {
public:
    // tela: the manager screen that resolves the list; none: the one open when a run starts.
    TF_eDocContingenciaEPEC(QWidget* owner, U_ControleTipoDocumento::ITelaEDoc* tela,
                            const QString& name = QStringLiteral("F_eDocContingenciaEPEC"));

    plat::db::Query* Q_Nota;
    plat::db::UpdateSql* upd_Nota;   // no statements: the marks stay in the list's cache
    plat::db::DataSource* DS_Nota;
    plat::ui::grid::DataGrid* cxGridNFeTB;
    plat::ui::ToolButton* b_Resolver;
    plat::ui::ToolButton* b_localiza;
    plat::ui::ToolButton* SpeedButton2;
    plat::ui::Label* lblTransmQTD;
    plat::ui::Label* lblAutorizadosQTD;
    plat::ui::Label* lblErrosQTD;
    plat::ui::RichLog* RichProgresso;
    plat::ui::Button* b_SelecionarTodos;
    plat::ui::Button* b_DesmarcarTodos;
    plat::ui::Button* b_InverterSelecao;
    plat::ui::Button* btnExportaRomaneioExcel;

    bool vEnviandoSefaz = false;
    int qtdEnvio = 0;

    void FormCreate();
    void FormShow();
    void Q_NotaAfterOpen();
    void Q_NotaAfterScroll();
    // Every row the grid shows, in the grid's order: its mark set to the mode (0 or 1), or
    // inverted (2: a mark of 1 becomes 0, any other 1).
    void marcarDocumentos(int modo);
    // The run: the marked rows (generated again when regerar) go under IN-list keys 1 and 2, then
    // the manager screen resolves the whole list and its log is copied here.
    void processarDocumentos(bool regerar);
    void exibirProgresso(const QString& texto, const QColor& cor);
    void copiarLogGerenciador();
    void habilitarControles(bool habilitar);
    void b_localizaClick();
    void btnExportaRomaneioExcelClick();

private:
    void montarTela();
    void atualizarEnviados();
    void focarProgresso();
    U_ControleTipoDocumento::ITelaEDoc* gerenciador() const;

    U_ControleTipoDocumento::ITelaEDoc* tela_;
};

extern TF_eDocContingenciaEPEC* F_eDocContingenciaEPEC;

// Registers the dialog by its global name, and the screen by its own for the demo host.
void registrar();

} // namespace U_eDocContingenciaEPEC
