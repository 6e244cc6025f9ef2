#pragma once
// The search dialog whose query the caller writes itself (with an optional word search on the
// parameter :WordSearch), the marker lines and ordering texts of every search and filter SQL, and
// the ordering of a grid's query by a clicked title.
#include <vector>
#include <QString>
#include "frame/C_PesquisaBase.h"
#include "platform/core/Variant.h"
#include "platform/ui/Form.h"

class QLabel;
class QVBoxLayout;

namespace plat::db { class DataSource; class Query; }
namespace plat::ui {
class Edit;
class MenuItem;
class Panel;
class PopupMenu;
class RadioButton;
class ToolBar;
class ToolButton;
class Button;
}
namespace plat::ui::grid { class DataGrid; }

namespace C_PesquisaGlobal {

// Marker lines and ordering texts shared by the search and filter SQL of the whole system.
extern const QString SubSelectInicio;     // "SELECT * FROM ("
extern const QString SubSelectFim;        // ")"
extern const QString MarcadorWhere;       // "/* Clausula WHERE */"
extern const QString MarcadorOrderBy;     // "/* Clausula ORDER BY */"
extern const QString OrdemAsc;            // " ASC /* ORDER ASC */"
extern const QString OrdemDesc;           // " DESC /* ORDER DESC */"
// Name of the bound parameter that carries the word of the field/operator searches.
extern const QString ParametroPalavra;    // "PALAVRA_PESQUISA"

// A column alias in double quotes, inner quotes doubled.
QString CampoEntreAspas(const QString& campo);
// "ORDER BY " + the quoted field.
QString LinhaOrderBy(const QString& campo);

// Letter case of a field/operator search.
enum class ModoCaixa { Maiusculas, Minusculas, Identico };

// Operators of the field/operator searches, by name ("Contendo", "Iniciado", "Finalizado", "=",
// "<", "<=", ">", ">=", "<>").
// Replaces the block from the last WHERE marker up to the last ORDER BY marker with the marker
// and a WHERE line on the field; the word goes in the bound parameter, never into the text.
// Returns the index of the WHERE line. Throws for an unknown operator.
int SubstituiClausulaWhere(plat::db::Query& query, const QString& campo, const QString& operador,
                           ModoCaixa caixa, const QString& palavra);
// Replaces everything from the last ORDER BY marker with the marker and "ORDER BY" + the field.
void SubstituiOrderBy(plat::db::Query& query, const QString& campo);

// Reorders a grid's query by the clicked column, toggling ASC and DESC on the same title; a
// failure shows "Erro no filtro!", puts the old SQL back and ends silently.
void OrdenaGridPorTitulo(plat::ui::grid::DataGrid& grid, int column);
// The same ordering on a query's text (what OrdenaGridPorTitulo writes before reopening).
QString TextoOrdenado(const QString& sql, const QString& campo);

using C_PesquisaBase::IniciaDialogoPesquisa;

class TF_PesquisaGlobal : public C_PesquisaBase::TF_PesquisaBase {
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal"));
    ~TF_PesquisaGlobal() override;

    plat::ui::Panel* Panel1;
    QLabel* Label1;
    plat::ui::RadioButton* RadioButton1;
    plat::ui::RadioButton* RadioButton2;
    plat::ui::RadioButton* RadioButton3;
    plat::ui::Edit* Word_Search;
    plat::ui::Button* B_Pesquisa;
    plat::ui::PopupMenu* PopupMenu2;
    plat::ui::MenuItem* Pesquisar2;

    std::vector<plat::Variant> Results;   // columns of the last accepted row

    // Shows the dialog over the caller's query: column ResultField of the chosen row, or Null.
    plat::Variant Open();
    // Column index (1-based) of the row last accepted; Null outside the row.
    plat::Variant GetResults(int index) const;

    void FormShow();
    void B_PesquisaClick();
    // The parameter WordSearch from the word and the chosen mode.
    void DefineParametro();
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace C_PesquisaGlobal
