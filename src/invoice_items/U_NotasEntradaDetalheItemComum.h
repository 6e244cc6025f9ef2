#pragma once
// What the customer-return, free-description and livestock-species item editors share: the
// invoice's fields as the list holds them, reading and writing the item row of the detail by
// field name, the taxation types of the situation codes, the looks of enabled and disabled tax
// edits, the authorization of the quantity and price edits, the search dialog and the builder of
// the editors' code lines (caption, edit, search button, description).
#include <functional>
#include <initializer_list>
#include <QString>
#include "platform/core/Variant.h"

class QGridLayout;
class QWidget;

namespace C_DetailGrid { class TF_DetailGrid; }
namespace plat::db { class DataSet; class DataSource; }
namespace plat::ui { class DbEdit; class DbText; class Label; class ToolButton; }

namespace U_NotasEntradaDetalheItemComum { struct AbaPisCofins; }

namespace U_NotasEntradaDetalheItemComum {

using plat::Variant;

// ---- The invoice (the list's "F_NotasEntrada.Q_Nota_Entrada") ----

// The field of the invoice row; null without the list or the field.
Variant CampoNota(const char* campo);
double NumeroNota(const char* campo);
QString TextoNota(const char* campo);
// The state of the invoice's company (the row's UF_EMPRESA, else the company's register).
QString UfEmpresaNota();
// The SUFRAMA registration is filled and still valid on the day given (both cut to the day).
bool SuframaValida(const Variant& dataReferencia);

// ---- The item row ----

// Null and a missing field read as 0 and as empty text.
double Num(const plat::db::DataSet& ds, const char* campo);
QString Txt(const plat::db::DataSet& ds, const char* campo);
bool Nulo(const plat::db::DataSet& ds, const char* campo);
// Writes the field when the row has it (the detail's query decides which columns come).
void Define(plat::db::DataSet& ds, const char* campo, const Variant& valor);
void DefineNum(plat::db::DataSet& ds, const char* campo, double valor);
bool Editando(const plat::db::DataSet* ds);
// The field's value when it was read from the database, as a number (null as 0).
double Armazenado(const plat::db::DataSet& ds, const char* campo);
// A money value in cents, halves to even.
double Centavos(double valor);

// ---- Taxation types of the situation codes (a missing row reads as 0) ----

struct TiposTributacao {
    int icms = 0;          // KALVO_FIS.SITUACAO_TRIBUTARIA.CODIGO_TIPO_TRIBUTACAO
    int st = 0;            // its SUBSTITUICAO_TRIBUTARIA
    int reducao = 0;       // its CODIGO_TIPO_REDUCAO
    int diferimento = 0;   // its DIFERIMENTO
    int ipi = 0;           // KALVO_FIS.SITUACAO_TRIBUTARIA_IPI.CODIGO_TIPO_TRIBUTACAO
    int pisCofins = 0;     // KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS.CODIGO_TIPO_TRIBUTACAO
};
// One query for the three codes, each bound as text.
TiposTributacao LeTiposTributacao(const QString& icms, const QString& ipi, const QString& pisCofins);

// ---- Looks of the edits ----

// Enabled in the window colour, or disabled in clInactiveBorder.
void Habilita(QWidget* controle, bool habilitar);
// The user may change quantities and prices of an invoice (the employee's ALTERAR_VALOR_NOTA).
bool UsuarioAutorizadoAlterarNotas();
// Authorized: writable in the window colour; otherwise read-only in the menu colour.
void AplicaAutorizacao(bool autorizado, std::initializer_list<plat::ui::DbEdit*> edits);

// ---- The editor's row ----

// The row the editor modifies (its linha()), aborting silently when there is none.
plat::db::DataSet& LinhaEditada(const C_DetailGrid::TF_DetailGrid& editor);

// ---- Searches ----

// The search dialog over the SELECT (its aliases are the captions), word search, operator 1, no
// order field; the chosen row's column resultado, or null when cancelled. The edit is focused
// first when it can take the focus.
Variant Pesquisa(QWidget* edit, const QString& sql, int resultado, int padrao);
// The search of a code edit: the chosen value goes into the row's field (as text when comoTexto),
// the row put in edit first, and the edit's exit runs. A cancelled search changes nothing.
void Escolhe(QWidget* edit, plat::db::DataSet& ds, const QString& sql, int resultado, int padrao, const char* campo,
             bool comoTexto, const std::function<void()>& saida);
// The searches the editors share: the PIS/COFINS credit bases and types ("Código", "Descrição",
// ordered by code), the entry PIS/COFINS situations, the units of measure and the CFOPs that fit
// the states of the invoice's company and party ("Descrição", "Código"; every CFOP when todos).
QString SqlBasesCredito();
QString SqlTiposCredito();
QString SqlSituacoesPisCofins();
QString SqlUnidades();
QString SqlCfops(bool todos);
// The CFOP's kind against the states of the invoice's company and party: the failing check's
// message (the three texts in the order of the checks), or null.
const char* ConfereEstadosCfop(const QString& tipoNatureza, const char* dentro, const char* exportacao, const char* fora);

// ---- Handlers ----

void AoEntrar(QWidget* controle, std::function<void()> f);
void AoSair(QWidget* controle, std::function<void()> f);
void AoClicar(QWidget* controle, std::function<void()> f);
// A code edit with its search button: leaving it runs saida; the button and F3 run pesquisa.
void LigaCodigo(plat::ui::DbEdit* edit, QWidget* botao, std::function<void()> saida, std::function<void()> pesquisa);

// ---- Building the editors ----

// The editor's members that receive the PIS/COFINS tab's controls.
struct AbaPisCofins {
    plat::ui::DbEdit*& base;
    plat::ui::ToolButton*& botaoBase;
    plat::ui::DbText*& descricaoBase;
    plat::ui::DbEdit*& tipo;
    plat::ui::ToolButton*& botaoTipo;
    plat::ui::DbText*& descricaoTipo;
    plat::ui::DbEdit*& situacao;
    plat::ui::ToolButton*& botaoSituacao;
    plat::ui::DbText*& descricaoSituacao;
    plat::ui::DbEdit*& baseCalculo;
    plat::ui::DbEdit*& aliquotaPis;
    plat::ui::DbEdit*& valorPis;
    plat::ui::DbEdit*& aliquotaCofins;
    plat::ui::DbEdit*& valorCofins;
};

// Controls bound to one data source, laid out in grids: a caption, an edit, an optional search
// button and an optional description.
class Construtor {
public:
    explicit Construtor(plat::db::DataSource* fonte) : fonte_(fonte) {}
    plat::ui::DbEdit* edit(QWidget* pai, const char* nome, const char* campo) const;
    plat::ui::DbText* texto(QWidget* pai, const char* nome, const char* campo) const;
    static plat::ui::ToolButton* botao(QWidget* pai, const char* nome);
    // caption | edit [| button] [| description] on the row of the grid, from column coluna.
    // The PIS/COFINS tab of the return and species editors on the grid: credit base (DBEdit49),
    // credit type (DBEdit50), situation (DBEdit51), base (DBEdit52), the PIS rate and value
    // (DBEdit53, DBEdit56) and the COFINS rate and value (DBEdit54, DBEdit57).
    void abaPisCofins(QGridLayout* g, const AbaPisCofins& a) const;
    plat::ui::DbEdit* linha(QGridLayout* g, int linha, int coluna, const char* rotulo, const char* nome,
                            const char* campo, plat::ui::ToolButton** botao = nullptr,
                            const char* nomeBotao = nullptr, plat::ui::DbText** texto = nullptr,
                            const char* nomeTexto = nullptr, const char* campoTexto = nullptr) const;

private:
    plat::db::DataSource* fonte_;
};

// F3 (key code 114) in the edit runs the search (also while its button is disabled).
void LigaF3(plat::ui::DbEdit* edit, std::function<void()> pesquisa);
// Puts the focus on the control once the current focus change is over, then aborts silently.
[[noreturn]] void FocaEAborta(QWidget* controle);

} // namespace U_NotasEntradaDetalheItemComum
