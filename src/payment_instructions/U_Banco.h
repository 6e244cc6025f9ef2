#pragma once
// The bank list: every bank with its own current account, the defaults of a new bank and the
// remittance number never stored below 1. It owns the dataset that the bank editor
// ("F_Banco.DS_Banco") and the cheque position dialogs edit.
#include <QPointer>
#include <QStringList>
#include "frame/C_EntryGrid2.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace U_Banco_Detalhe { class TF_Banco_Detalhe; }

namespace U_Banco {

// The columns the register writes (the key first) and those it only reads for other modules.
const QStringList& ColunasGravadas();
const QStringList& ColunasSoLeitura();
// The list's SQL and its update statements.
QStringList SqlBanco();
QStringList SqlInsereBanco();
QStringList SqlModificaBanco();
QStringList SqlExcluiBanco();

class TF_Banco : public C_EntryGrid2::TF_EntryGrid2 {
public:
    explicit TF_Banco(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Banco"));
    ~TF_Banco() override;

    plat::db::Query* Q_Banco;
    plat::db::UpdateSql* UpdateSQL1;
    plat::db::DataSource* DS_Banco;
    plat::ui::grid::DataGrid* DBGrid1;

    // The editor, created with the list and owned by it.
    QPointer<U_Banco_Detalhe::TF_Banco_Detalhe> F_Banco_Detalhe;

    void FormCreate();
    void FormDestroy();
    void B_NovoClick();
    void B_AlteraClick();
    void B_ExcluiClick();
    void Q_BancoAfterInsert();
    void Q_BancoBeforePost();
};

extern TF_Banco* F_Banco;

} // namespace U_Banco
