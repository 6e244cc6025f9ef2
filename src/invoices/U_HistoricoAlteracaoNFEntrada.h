#pragma once
// The recorded changes of one incoming invoice, oldest first; a click on a column title orders
// them by that column.
#include "frame/C_Form.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::ui::grid { class DataGrid; }

namespace U_HistoricoAlteracaoNFEntrada {

class TF_HistoricoAlteracaoNFEntrada : public C_Form::TF_Single_Form {
public:
    explicit TF_HistoricoAlteracaoNFEntrada(QWidget* owner = nullptr,
                                            const QString& name = QStringLiteral("F_HistoricoAlteracaoNFEntrada"));

    plat::db::Query* Q_Historico;
    plat::db::DataSource* dsHistorico;
    plat::ui::grid::DataGrid* DBGrid1;

    void SetSequencialNota(double value);
    void FormShow();

private:
    double FSequencialNota = 0;
};

extern TF_HistoricoAlteracaoNFEntrada* F_HistoricoAlteracaoNFEntrada;

} // namespace U_HistoricoAlteracaoNFEntrada
