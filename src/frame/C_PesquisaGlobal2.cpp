/*
 * Lets the user filter any SELECT by field, operator and word. abre wraps the SELECT between
 * marker lines, opens it, fills the field list from the resulting columns and shows the dialog.
 * From then on pesquisa replaces the lines at the WHERE marker and a title click those at the
 * ORDER BY marker, each closing and reopening the same query, so either change keeps the other.
 * The final dialog class adds its button and supplies the two virtual methods the shared core
 * calls.
 */
#include "frame/C_PesquisaGlobal2.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_PesquisaGlobal2 {

using namespace C_PesquisaGlobal;

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

void PainelPesquisa::montaPainelPesquisa(QWidget* form, const QStringList& operadores)
{
    PainelPesquisa& p = *this;
    p.Panel1 = new plat::ui::Panel(form);
    p.Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* painel = new QVBoxLayout(p.Panel1);
    painel->setContentsMargins(6, 4, 6, 4);
    auto* linha1 = new QHBoxLayout;
    p.ComboBox1 = new plat::ui::ComboBox(p.Panel1);
    p.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    p.ComboBox2 = new plat::ui::ComboBox(p.Panel1);
    p.ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    p.ComboBox2->addItems(operadores);
    // The list keeps the caller's order, because abre picks the default operator by its position.
    p.ComboBox2->setCurrentIndex(0);
    p.Word_Search = new plat::ui::Edit(p.Panel1);
    p.Word_Search->setObjectName(QStringLiteral("Word_Search"));
    linha1->addWidget(p.ComboBox1, 2);
    linha1->addWidget(p.ComboBox2, 1);
    linha1->addWidget(p.Word_Search, 3);
    painel->addLayout(linha1);
    p.linhaOpcoes = new QHBoxLayout;
    p.RadioMaiuscula = new plat::ui::RadioButton(QStringLiteral("&Maiúsculas"), p.Panel1);
    p.RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    p.RadioMaiuscula->setChecked(true);
    p.RadioMinuscula = new plat::ui::RadioButton(QStringLiteral("Mi&núsculas"), p.Panel1);
    p.RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    p.RadioIdentico = new plat::ui::RadioButton(QStringLiteral("&Idêntico"), p.Panel1);
    p.RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    p.linhaOpcoes->addWidget(p.RadioMaiuscula);
    p.linhaOpcoes->addWidget(p.RadioMinuscula);
    p.linhaOpcoes->addWidget(p.RadioIdentico);
    // The stretch takes the free width, so a control added to this row later stands at the right
    // edge.
    p.linhaOpcoes->addStretch(1);
    painel->addLayout(p.linhaOpcoes);
}

ModoCaixa PainelPesquisa::modoCaixa() const
{
    // Upper case is the answer whenever neither of the other two is checked.
    if (RadioMinuscula->isChecked()) return ModoCaixa::Minusculas;
    if (RadioIdentico->isChecked()) return ModoCaixa::Identico;
    return ModoCaixa::Maiusculas;
}

// The panel must exist before colocaPainel can place it. The handlers call localiza, still pure
// virtual here, so they may run only once the derived object is complete.
TF_PesquisaPorCampo::TF_PesquisaPorCampo(QWidget* owner, const QString& name, QStringList operadores,
                                         const QString& captionPesquisar)
    : TF_PesquisaBase(owner, name, 640, 420, captionPesquisar), operadores_(std::move(operadores))
{
    // Uses the member: the parameter has been moved from by now.
    montaPainelPesquisa(this, operadores_);
    colocaPainel(Panel1);

    // Enter is handled by the key handler (search in the word field, OK in the grid): a
    // window-wide Enter shortcut would take the key from both.
    PopupMenu2 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar\tEnter"));

    // Runs at each opening, so the widths also follow the rows of a new search or ordering.
    Query->afterOpen = [this](plat::db::DataSet&) { DBGrid1->view()->resizeColumnsToContents(); };

    Localizar1->onClick = [this](plat::ui::MenuItem&) {
        localiza();
        // The search can also run while the dialog is hidden, when there is nothing to focus.
        if (isVisible() && DBGrid1->view()->isVisible()) focusControl(DBGrid1->view());
    };
    Pesquisar1->onClick = [this](plat::ui::MenuItem&) { localiza(); };
    DBGrid1->onTitleClick = [this](plat::ui::grid::DataGrid&, int column) { DBGrid1TitleClick(column); };
}

TF_PesquisaPorCampo::~TF_PesquisaPorCampo() = default;

void TF_PesquisaPorCampo::pesquisa()
{
    plat::ui::HourglassCursor cursor;
    // The field list is filled only when abre is asked for a word search; without fields there is
    // nothing to compare, and the query stays open as it is.
    if (ComboBox1->count() == 0) return;
    if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(0);
    if (ComboBox2->currentIndex() < 0) ComboBox2->setCurrentIndex(0);
    Query->close();
    SubstituiClausulaWhere(*Query, ComboBox1->currentText(), ComboBox2->currentText(), modoCaixa(), Word_Search->text());
    Query->open();
}

// Orders by the field with no direction, so a second click on the same title changes nothing,
// unlike OrdenaGridPorTitulo. An error in the open goes to the caller and leaves the new SQL in
// place.
void TF_PesquisaPorCampo::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= DBGrid1->columnCount()) return;
    const QString campo = DBGrid1->column(column).fieldName;
    plat::ui::HourglassCursor cursor;
    Query->close();
    SubstituiOrderBy(*Query, campo);
    Query->open();
}

// Writes the whole SQL afresh, which drops the condition and ordering of an earlier showing. A
// one-line select gives "SELECT * FROM (", the select, ")", the WHERE marker at index 3 and the
// ORDER BY marker at 4, plus an ordering line if orderField is not blank.
plat::Variant TF_PesquisaPorCampo::abre(const QString& sql, int resultField, int defaultField, int defaultOperator,
                                        pgStyle style, const QString& orderField, bool ignoraRowid)
{
    ResultField = resultField;
    Query->close();
    QStringList linhas = {SubSelectInicio, sql, SubSelectFim, MarcadorWhere, MarcadorOrderBy};
    if (!orderField.trimmed().isEmpty()) linhas << LinhaOrderBy(orderField.trimmed());
    Query->sql.assign(linhas);
    // Opened before the dialog shows, so an SQL error reaches the caller at once, and because the
    // field list below needs the columns.
    Query->open();

    const bool comPesquisa = style == pgWordSearch;
    mostraBotaoPesquisa(comPesquisa);
    // With the panel hidden the key handler skips the Enter search too, so the dialog is then just
    // a list to pick from.
    Panel1->setVisible(comPesquisa);
    Pesquisar1->setEnabled(comPesquisa);
    if (comPesquisa) {
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        // Positions count from 1: of 3 fields, 2 selects index 1, while 0 or 5 falls back to the
        // first.
        ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : 0);
        // Done after the default is chosen, so defaultField still counts ROWID. The loop runs
        // backwards because a removal shifts the items after it.
        if (ignoraRowid)
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (ComboBox1->itemText(i).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
                    ComboBox1->removeItem(i);
        ComboBox2->setCurrentIndex(defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : 0);
    }

    plat::Variant resultado = plat::Variant::null();
    mostraModal([&] {
        // Counts the query's own columns, so ROWID keeps its place here even when the field list
        // leaves it out.
        if (ResultField >= 1 && ResultField <= Query->fieldCount()) resultado = Query->field(ResultField - 1).value();
    });
    return resultado;
}

// ---- TF_PesquisaGlobal2 -------------------------------------------------------------------------

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner, const QString& name)
    : TF_PesquisaPorCampo(owner, name,
                          {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                           QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                           QStringLiteral(">="), QStringLiteral("<>")},
                          QStringLiteral("&Pesquisar"))
{
    B_Pesquisa = new plat::ui::Button(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    linhaOpcoes->addWidget(B_Pesquisa);
    PopupMenu2->attachTo(Panel1);
    PopupMenu1->attachTo(this);
    // The whole panel is the origin, so Enter searches from the lists and case options as well as
    // from the word.
    defineBuscaComEnter(Panel1, Localizar1);
    plat::ui::events(B_Pesquisa).onClick = [this](QWidget*) { B_PesquisaClick(); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
}

void TF_PesquisaGlobal2::mostraBotaoPesquisa(bool on) { B_Pesquisa->setVisible(on); }

void TF_PesquisaGlobal2::B_PesquisaClick() { pesquisa(); }

void TF_PesquisaGlobal2::FormShow()
{
    // The word cannot take the focus while the panel is hidden; the focus is then left as it is.
    if (canFocus(Word_Search)) focusControl(Word_Search);
}

// The ResultField parameter hides the member of that name; abre stores it there. No initial
// ordering is given and ROWID stays in the field list.
plat::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style)
{
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, QString(), false);
}

} // namespace C_PesquisaGlobal2
