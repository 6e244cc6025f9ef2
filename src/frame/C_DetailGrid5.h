#pragma once
// The newer modal record editor: the save and delete protocol of the older one, a delete that
// can take its answer from the caller, translated messages, and a consultation that gives each
// button back the state it had.
#include "frame/C_DetailGrid.h"

namespace C_DetailGrid5 {

using C_DetailGrid::TOnCancel;
using C_DetailGrid::TOnCommit;
using C_DetailGrid::TSavedObject;
using C_DetailGrid::TSavedObjects;

class TF_DetailGrid5 : public C_DetailGrid::TF_DetailGrid {
public:
    explicit TF_DetailGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid5"));
    ~TF_DetailGrid5() override;

    plat::ui::Translation* siLang_F_DetailGrid5;

    void NovoRegistro(plat::db::Query& MTable);
    // Pergunta: ask first; otherwise Retorno is the answer (6 = yes). Deletes only on yes.
    void ExcluiRegistro(plat::db::Query& MTable, bool Pergunta, int Retorno);
    void ConsultaRegistro(plat::db::Query& MTable);

    void Novo();
    void Grava();

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void B_NovoClick();
    void B_GravaClick();
    // Title-click ordering for a descendant's grid (as the consultation screens order).
    void CliqueTitulo(plat::ui::grid::DataGrid& grid, int column);
};

} // namespace C_DetailGrid5
