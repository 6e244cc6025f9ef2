#pragma once
// The search dialog in the manner of C_PesquisaGlobal5 that can filter its rows by an
// active/inactive column and let the user tick several rows: Open returns the values of the
// chosen row, or one column of every ticked row.
#include <optional>
#include <QString>
#include <QStringList>
#include "frame/C_PesquisaGlobal5.h"
#include "platform/core/Variant.h"
#include "platform/ui/Form.h"

namespace plat::db { class UpdateSql; }
namespace plat::ui { class CheckBox; }
namespace plat::ui::grid { struct CellInfo; struct CellStyle; }

namespace C_PesquisaGlobal5Report {

using C_PesquisaGlobal5::pgStyle;
using C_PesquisaGlobal5::pgSingle;
using C_PesquisaGlobal5::pgWordSearch;

// What the caller sets before each Open; back at these defaults after every use.
struct TParametrosPesquisa {
    QString Sql;
    // Multiple selection: 0-based column returned for each ticked row (the tick column is 0).
    plat::Variant ResultField = 1;
    plat::Variant DefaultField = 2;      // 1-based, in the field list
    plat::Variant DefaultOperator = 3;   // 1-based, "Contendo"
    QString nomeCampoAtivo;              // column holding 1 active / 0 inactive; empty for none
    pgStyle Style = pgWordSearch;        // not consulted: the word search is always shown
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public plat::ui::Form, public C_PesquisaGlobal2::PainelPesquisa {
public:
    explicit TF_PesquisaGlobal5Report(QWidget* owner = nullptr,
                                      const QString& name = QStringLiteral("F_PesquisaGlobal5Report"));
    ~TF_PesquisaGlobal5Report() override;

    // Search panel, besides the shared one.
    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Localizar1;
    plat::ui::Panel* pnlAtivo;
    plat::ui::CheckBox* chkAtivos;
    plat::ui::CheckBox* chkInativos;
    // Tool bar.
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_OK;
    plat::ui::ToolButton* B_Cancela;
    plat::ui::ToolButton* B_Localiza;
    plat::ui::ToolButton* B_Tabela;
    // Selection panel.
    plat::ui::Panel* pnlMultiplasSelecao;
    plat::ui::ToolButton* b_SelecionarTodos;
    plat::ui::ToolButton* b_DesmarcarTodos;
    plat::ui::ToolButton* b_InverterSelecao;
    // Grid: column 0 the tick, 1 to 9 the data, 10 the hidden active column.
    plat::ui::grid::DataGrid* cxGrid1;
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Pesquisar1;
    plat::ui::MenuItem* OK1;
    plat::ui::MenuItem* Cancela1;
    plat::db::Query* Query;
    plat::db::UpdateSql* UPD_Query;
    plat::db::DataSource* DataSource1;

    TParametrosPesquisa parametrosPesquisa;
    int Tag = 0;

    static constexpr int ColunaSelecao = 0;
    static constexpr int ColunaAtivo = 10;
    static constexpr int ColunasDados = 9;

    // Shows the dialog: the list on OK (the caller keeps it), no list on Cancel or on an error.
    std::optional<QStringList> Open();

    void LimpaParametros();
    void FormShow();
    void B_LocalizaClick();
    void Word_SearchChange();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1DblClick();
    // The rows' text colours (also what the grid paints).
    void cxGrid1DBTableView1CustomDrawCell(const plat::ui::grid::CellInfo& cell, plat::ui::grid::CellStyle& style) const;

    // The message when neither state is ticked.
    static const QString MensagemSituacao;

private:
    void AbrePesquisa();
    void marca(int modo);   // 1 tick, 0 untick, -1 invert
    void keyDown(int& key);
    QStringList resultado() const;
    bool filtroAtivo() const;
    QString campoAtivo_;    // the active column as the query names it
    bool abrindo_ = false;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace C_PesquisaGlobal5Report
