/*
 * Adapts the shared by-field search dialog: it supplies its own operator list and a search button,
 * rebuilds the grid columns whenever the query opens, and presses OK by itself when a search
 * leaves one row. Open stores the style in Tag before handing over to the inherited abre, because
 * FormShow reads Tag to decide whether the word field or the grid gets the first focus. The search
 * itself is the inherited pesquisa; B_LocalizaClick only reacts to the number of rows it leaves.
 */
#include "frame/C_PesquisaGlobal5.h"

#include <QTableView>
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_PesquisaGlobal5 {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* owner, const QString& name)
    : TF_PesquisaPorCampo(owner, name,
                          {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                           QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                           QStringLiteral(">="), QStringLiteral("<>")},
                          QStringLiteral("&Localizar"))
{
    B_Localiza = ToolBar1->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    Localizar1->setText(QStringLiteral("Localizar\tEnter"));
    PopupMenu2->attachTo(Word_Search);
    PopupMenu1->attachTo(this);
    // Enter searches from the word field only (the field and operator lists keep it).
    defineBuscaComEnter(Word_Search, Localizar1);
    plat::ui::events(B_Localiza).onClick = [this](QWidget*) { B_LocalizaClick(); };
    plat::ui::events(Word_Search).onChange = [this](QWidget*) { Word_SearchChange(); };
    Query->afterOpen = [this](plat::db::DataSet&) { QueryAfterOpen(); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
}

void TF_PesquisaGlobal5::mostraBotaoPesquisa(bool on) { B_Localiza->setVisible(on); }

void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    std::vector<plat::ui::grid::Column> colunas;
    for (const QString& nome : Query->fieldNames()) {
        plat::ui::grid::Column c;
        c.fieldName = nome;
        // ROWID is hidden, not dropped, so column positions still match field positions. The whole
        // name is compared, ignoring case: "rowid" is hidden, "ROWID2" stays visible.
        c.visible = nome.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) != 0;
        colunas.push_back(std::move(c));
    }
    DBGrid1->setColumns(std::move(colunas));
    for (int i = 0; i < DBGrid1->columnCount(); ++i) DBGrid1->setColumnVisible(i, DBGrid1->column(i).visible);
    DBGrid1->view()->resizeColumnsToContents();
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1 && canFocus(Word_Search)) {
        focusControl(Word_Search);
        Word_Search->selectAll();
    } else if (canFocus(DBGrid1->view())) {
        focusControl(DBGrid1->view());
    }
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    pesquisa();
    // The query can still be closed after pesquisa, and then there are no rows to count. With zero
    // rows neither branch below applies and the dialog simply stays open.
    if (!Query->active()) return;
    const int n = Query->recordCount();
    if (n == 1) B_OK->click();
    else if (n > 1) Query->first();
}

plat::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, const QString& OrderField)
{
    Tag = Style == pgWordSearch ? 1 : 0;
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, true);
}

} // namespace C_PesquisaGlobal5
