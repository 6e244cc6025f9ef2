#pragma once
// The newer modal record editor: the save and delete protocol of the older one, a delete that
// can take its answer from the caller, translated messages, and a consultation that gives each
// button back the state it had.
#include <QPointer>
#include <QString>
#include "frame/C_DetailGrid2.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "platform/ui/grid/DataGrid.h"

namespace plat::db { class Query; }
namespace plat::ui { class MenuItem; class Panel; class PopupMenu; class ToolBar; class ToolButton; class Translation; }
namespace plat::ui::grid { class DataGrid; }

namespace C_DetailGrid5 {

using C_DetailGrid2::TOnCancel;
using C_DetailGrid2::TOnCommit;
using C_DetailGrid2::TSavedObject;
using C_DetailGrid2::TSavedObjects;

class TF_DetailGrid5 : public plat::ui::Form {
public:
    explicit TF_DetailGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid5"));
    ~TF_DetailGrid5() override;

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Novo;
    plat::ui::ToolButton* B_Grava;
    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Novo1;
    plat::ui::MenuItem* Grava1;
    plat::ui::MenuItem* Sair1;
    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Adiciona1;
    plat::ui::MenuItem* Modifica1;
    plat::ui::MenuItem* Exclui1;
    plat::ui::Translation* siLang_F_DetailGrid5;

    QString LogKalvo;
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    QPointer<plat::db::Query> MainTable;   // the owner's query (guarded: it may go first)
    int ButtonResult = 0;
    QWidget* FirstTabField = nullptr;
    TOnCommit OnCommit = nullptr;
    TOnCancel OnCancel = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    void NovoRegistro(plat::db::Query& MTable);
    void AlteraRegistro(plat::db::Query& MTable);
    // Pergunta: ask first; otherwise Retorno is the answer (6 = yes). Deletes only on yes.
    void ExcluiRegistro(plat::db::Query& MTable, bool Pergunta, int Retorno);
    void ConsultaRegistro(plat::db::Query& MTable);

    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    void ExecutaOnExit();

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormClose(plat::ui::CloseAction& action);
    void FormKeyPress(QChar& key);
    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    // Title-click ordering for a descendant's grid (as the consultation screens order).
    void CliqueTitulo(plat::ui::grid::DataGrid& grid, int column);

protected:
    // A window that is still the active one when shown again gets no new activation: the
    // read-only lock then runs here.
    void showEvent(QShowEvent* e) override;

private:
    void lePermissoes();
    void cancelaEdicaoAberta();
};

} // namespace C_DetailGrid5
