#pragma once
// The older modal record editor: it edits the current record of its owner's query (cached
// updates, update statements keyed by the old values) and saves or deletes it in one transaction
// of the shared session, calling the owner's OnCommit inside it. Without update rights the
// editor opens read-only: its buttons and items but exit are disabled and its grids read-only
// until the next new record. New and save are virtual for descendants.
#include "frame/C_DetailGrid.h"

namespace C_DetailGrid2 {

using C_DetailGrid::TOnCancel;
using C_DetailGrid::TOnCommit;
using C_DetailGrid::TSavedObject;
using C_DetailGrid::TSavedObjects;

class TF_DetailGrid2 : public C_DetailGrid::TF_DetailGrid {
public:
    explicit TF_DetailGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_DetailGrid2"));
    ~TF_DetailGrid2() override;

    plat::ui::Translation* siLang_F_DetailGrid2;
    QWidget* CurrentComponent = nullptr;

    // Entry operations of the owner (the query is only read).
    void NovoRegistro(plat::db::Query& MTable);
    void ExcluiRegistro(plat::db::Query& MTable);
    void ConsultaRegistro(plat::db::Query& MTable);

    virtual void Novo();
    virtual void Grava();

    void FormCreate();
    void FormShow();
    void FormClose(plat::ui::CloseAction& action);
    void B_NovoClick();
    void B_GravaClick();
};

} // namespace C_DetailGrid2
