#pragma once
// The events of one NF-e the company issued itself: the NF-e's header, the events recorded for it,
// the search for new ones at the tax authority (through the NF-e component) or at the e-document
// manager server, and the XML of chosen events saved to a folder.
#include <QString>
#include "platform/net/HttpClient.h"
#include "platform/ui/Form.h"

namespace plat { class Variant; }
namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class ToolBar; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_Consultar_Eventos_NFe {

class TF_Consultar_Eventos_NFe : public plat::ui::Form {
public:
    explicit TF_Consultar_Eventos_NFe(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Consultar_Eventos_NFe"));

    plat::db::Query* Q_NFe;
    plat::db::UpdateSql* Upd_NFe;
    plat::db::DataSource* DS_NFE;
    plat::db::Query* Q_Eventos;
    plat::db::UpdateSql* Upd_Eventos;
    plat::db::DataSource* DS_Eventos;
    plat::db::Query* Q_ParametrosEDoc;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Visualiza;
    plat::ui::ToolButton* B_Imprime;
    plat::ui::ToolButton* B_Exportar;
    plat::ui::ToolButton* btnSelecionarTodos;
    plat::ui::ToolButton* btnDesmarcarTodos;
    plat::ui::ToolButton* btnInverterSelecao;
    plat::ui::grid::DataGrid* cxGridEventos;
    plat::net::HttpClient IdHTTP1;

    // The manager server's base address and the field delimiter of its replies.
    QString ServerURL;
    QString e_delimitador;

    // Opens the NF-e and its events and shows the screen modally.
    void ConsultaEventosNFe(double id_nota_fiscal);

    void FormShow();
    // One search per showing: through the NF-e component when the company's MENSAGEIRO is "N",
    // else through the manager server.
    void B_ImprimeClick();
    void LocalizarEventosComponente();
    void LocalizarEventosManager();
    // Saves the XML of the ticked events into a chosen folder.
    void B_ExportarClick();
    // Selection marks: 1 all, 0 none, -1 inverted.
    void MarcaEventos(int modo);
    void B_VisualizaClick();

private:
    // The manager server's settings of the current company; false (after its warning) when one
    // is missing.
    bool CarregaServidorEDoc();
    // Opens the folder in the desktop's file manager.
    bool AbreExplorer(const QString& pasta);
    // Whether the NF-e has an event row with that value in the column.
    bool eventoGravado(const char* coluna, const plat::Variant& valor);
    double idNotaFiscal() const;
};

extern TF_Consultar_Eventos_NFe* F_Consultar_Eventos_NFe;

} // namespace U_Consultar_Eventos_NFe
