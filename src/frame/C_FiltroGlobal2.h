#pragma once
// The criteria-row filter of the newer list screens: rows of connector, field, operator and one
// or two values become the WHERE block of the list's query (between its "/* Clausula WHERE */"
// marker and the ordering block), every value bound as a parameter of the field's type; the
// rewritten SQL is tested on the database before it replaces the list's SQL.
#include <stdexcept>
#include <vector>
#include <QString>
#include <QStringList>
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/ui/Form.h"

namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class DbComboBox; class DbEdit; class Label; class Panel; class ToolBar; class ToolButton; }
namespace plat::ui::grid { class ControlGrid; class Navigator; }

namespace C_FiltroGlobal2 {

// Operators of a criteria row, in the order of the operator list.
const QStringList& Operadores();

// One bound value of a built WHERE block.
struct ValorCriterio {
    QString nome;                 // parameter name (without the colon)
    plat::Variant valor;
    plat::db::FieldType tipo = plat::db::FieldType::Unknown;
};

// The WHERE block built from criteria rows.
struct BlocoCriterios {
    QStringList linhas;           // "/* Clausula WHERE */", "WHERE ", one line per row; empty without rows
    std::vector<ValorCriterio> valores;
};

// A criterion the builder refuses (unknown field or operator, no items for DENTRO).
class CriterioInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TF_FiltroGlobal2 : public plat::ui::Form {
public:
    explicit TF_FiltroGlobal2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal2"));
    ~TF_FiltroGlobal2() override;

    plat::ui::Panel* Panel1;
    plat::ui::Label* Label1;      // "Critério de Seleção"
    plat::ui::Label* Label2;      // "Campo"
    plat::ui::Label* Label3;      // "Operador"
    plat::ui::Label* Label4;      // "Valor"
    plat::ui::grid::Navigator* DBNavigator1;
    plat::ui::grid::ControlGrid* DBCtrlGrid1;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_OK;
    plat::ui::ToolButton* B_Cancela;
    plat::db::DataSource* DS_Criterio;
    plat::db::Query* Q_Criterio;      // CONECTOR, CAMPO, OPERADOR, VALOR1, VALOR2 (cache only)
    plat::db::UpdateSql* Upd_Criterio;
    plat::db::Query* QryTeste;

    // The controls of one panel of the control grid (0-based; 8 panels). The panel of the
    // current row shows them bound to DS_Criterio; the others show their row's values as plain
    // texts ("Texto1".."Texto5").
    plat::ui::DbComboBox* DBComboBox3(int panel) const;   // CONECTOR
    plat::ui::DbComboBox* DBComboBox1(int panel) const;   // CAMPO
    plat::ui::DbComboBox* DBComboBox2(int panel) const;   // OPERADOR
    plat::ui::DbEdit* DBEdit1(int panel) const;           // VALOR1
    plat::ui::DbEdit* DBEdit2(int panel) const;           // VALOR2

    std::vector<plat::Variant> ParametersValues;   // list query's parameter values, by position
    QString CampoDefault;
    bool OK = false;

    // Shows the dialog; on OK with valid criteria rewrites and reopens MTable and sets OK.
    void Filtro(plat::db::Query& MTable);
    // The WHERE block of the current criteria rows for the fields of MTable (no dialog): bound
    // parameter names avoid the names in `reservados`. An invalid date shows its message and
    // aborts silently; an unknown field or operator raises CriterioInvalido.
    BlocoCriterios MontaCriterios(const plat::db::Query& MTable, const QStringList& reservados) const;
    // The OK step after the dialog closed with OK (Filtro calls it; tests may call it alone).
    void AplicaCriterios(plat::db::Query& MTable);

    void B_OKClick();
    void B_CancelaClick();
    // Row editing: defaults of a new row, the operator's effect on the values, and the state
    // of the value edits when clicked or entered.
    void Q_CriterioNewRecord();
    void OperadorChange();
    void DBEdit1Click(int panel);
    void DBEdit2Click(int panel);

private:
    void criaPainel(QWidget& panel);
    void preenchePainel(QWidget& panel, int recNo, bool current);
    // Keeps the list query's SQL and parameter values for the OK step.
    void guardaParametros(const plat::db::Query& MTable);
    bool preparado_ = false;
    QStringList campos_;
    QStringList sqlOriginal_;
    std::vector<plat::db::FieldType> tiposParametros_;
    std::vector<QString> nomesParametros_;
};

} // namespace C_FiltroGlobal2
