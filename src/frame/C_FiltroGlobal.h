#pragma once
// The free-criterion filter of the older list screens: the user composes a criterion over the
// list query's fields with operator buttons and chooses an ordering; the result is the list's
// SQL wrapped as "SELECT * FROM ( ... ) X" with the criterion and the ordering. The criterion
// text is never run as typed: it is parsed into the query's columns, operators, a few scalar
// functions and literals, every literal becomes a bound parameter, and anything else (a
// semicolon, a sub-select, a comment, an unknown name) is refused with a clear message.
#include <stdexcept>
#include <vector>
#include <QString>
#include <QStringList>
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/ui/Form.h"

class QListWidget;
namespace plat::db { class Query; }
namespace plat::ui {
class CheckBox; class Button; class GroupBox; class Label; class Memo; class PageControl; class TabSheet;
class ToolBar; class ToolButton;
}

namespace C_FiltroGlobal {

// One saved parameter: the list query's own parameters first, then those that carry the
// literals of the criterion. The list sets them by name on its query after taking the result.
struct ParametroFiltro {
    plat::Variant valor;
    QString nome;
    plat::db::FieldType tipo = plat::db::FieldType::Unknown;
};

// A criterion the parser refuses; what() says why, in the user's language.
class CriterioInvalido : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The criterion in its safe form: SQL whose literals are parameters, and their values.
struct CriterioSeguro {
    QString sql;
    std::vector<ParametroFiltro> parametros;
};
// Parses a criterion over the given columns (case-insensitive). Literal parameters are named
// prefixo + 1, 2, ... Raises CriterioInvalido for anything but columns, literals, comparisons,
// LIKE, BETWEEN, IN lists, IS [NOT] NULL, AND/OR/NOT, parentheses, arithmetic and the allowed
// scalar functions.
CriterioSeguro ParseCriterio(const QString& criterio, const QStringList& colunas,
                             const QString& prefixo = QStringLiteral("FILTRO_"));

// Comma text of a list as the ordering travels ("NOME,\"CODIGO desc\""), and back.
QString CommaText(const QStringList& items);
QStringList FromCommaText(const QString& text);
// The ordering clause of a comma text: a quoted "NAME desc" item becomes "NAME" desc.
QString FormataOrdenacao(const QString& commaText);

class TF_FiltroGlobal : public plat::ui::Form {
public:
    explicit TF_FiltroGlobal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal"));
    ~TF_FiltroGlobal() override;

    plat::ui::PageControl* PageControl1;
    plat::ui::TabSheet* TabSheet1;        // "Critério de Seleção"
    QListWidget* ListFieldWhere;
    plat::ui::GroupBox* GroupBox1;        // "Operadores"
    plat::ui::ToolButton* SpeedButton1;   // &Limpar
    plat::ui::ToolButton* SpeedButton2;   // &Restaurar
    plat::ui::ToolButton* SpeedButton3;   // =
    plat::ui::ToolButton* SpeedButton4;   // (
    plat::ui::ToolButton* SpeedButton5;   // )
    plat::ui::ToolButton* SpeedButton6;   // <>
    plat::ui::ToolButton* SpeedButton7;   // Iniciado por
    plat::ui::ToolButton* SpeedButton8;   // OU
    plat::ui::ToolButton* SpeedButton9;   // E
    plat::ui::ToolButton* SpeedButton10;  // Finalizado por
    plat::ui::ToolButton* SpeedButton11;  // Contendo
    plat::ui::ToolButton* SpeedButton12;  // Período
    plat::ui::ToolButton* SpeedButton13;  // <=
    plat::ui::ToolButton* SpeedButton14;  // <
    plat::ui::ToolButton* SpeedButton15;  // >=
    plat::ui::ToolButton* SpeedButton16;  // >
    plat::ui::Memo* MemoWhere;
    plat::ui::TabSheet* TabSheet2;        // "Classificação"
    QListWidget* ListFieldOrder;
    plat::ui::Button* B_adiciona;
    plat::ui::Button* B_Remove;
    plat::ui::CheckBox* ckDesc;
    QListWidget* ListFieldOrderSelect;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_OK;
    plat::ui::ToolButton* B_Cancela;
    plat::db::Query* Query1;

    plat::db::Query* MTable = nullptr;
    QString StrWhere;
    QString SQLCommand;
    QString ResultCommand;
    std::vector<ParametroFiltro> ParametersValues;
    int ParametersCount = 0;
    QString Valor;
    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;

    // Oculto: the OK step runs at once without showing; a failing test then shows its message
    // and aborts silently (out of Filtro). Returns the new SQL on OK, the current SQL of
    // MainTable on Cancel.
    QString Filtro(plat::db::Query& MainTable, bool Oculto);
    QString Expressao(const QString& titulo, const QString& operador);
    QString ExpressaoLike(int opcao);
    void Periodo();

    // The criterion text and the ordering as the list keeps them.
    QString Criterio() const;
    void SetCriterio(const QString& texto);
    QString Ordenacao() const;                 // comma text of ListFieldOrderSelect
    void SetOrdenacao(const QString& commaText);

    // Builds, checks and tests the result; aborts silently (message shown) when it fails.
    void B_OKClick();
    void B_CancelaClick();
    void B_adicionaClick();
    void B_RemoveClick();

private:
    void acrescenta(const QString& texto);
    QString campoSelecionado() const;
    // The value formatted for the selected field; aborts silently on an invalid date.
    QString formataValor(const QString& valor) const;
};

} // namespace C_FiltroGlobal
