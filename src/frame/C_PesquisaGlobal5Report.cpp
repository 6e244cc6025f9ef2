/*
 * Runs a caller's SELECT inside a search dialog and returns the chosen row, or one column of the
 * ticked rows. The caller fills parametrosPesquisa and calls Open, which opens the query once to
 * learn its fields, binds the eleven fixed grid columns to them and shows the form. FormShow then
 * runs the first search, and B_LocalizaClick rebuilds the SQL for that search and the later ones.
 * Ticks are kept in the SEL field of the open query, where marca, the double click and resultado
 * meet. The parameters must last until resultado has read them, so they are reset only after that,
 * or when the dialog closes without OK.
 */
#include "frame/C_PesquisaGlobal5Report.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_PesquisaGlobal5Report {

using namespace C_PesquisaGlobal;

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

const QString TF_PesquisaGlobal5Report::MensagemSituacao =
    QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");

namespace {
// Field of the caller's SELECT that holds the tick. Without it multiple selection has no tick
// column, marca does nothing and resultado returns an empty list.
const QString CampoSelecao = QStringLiteral("SEL");
// The order is part of the interface: DefaultOperator is a 1-based position in this list, so 3
// means "Contendo" and 4 means "=". Inserting an entry in the middle shifts what callers ask for.
const QStringList Operadores = {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                                QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
                                QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};

// Reads an optional number from the parameters: an empty, null or unconvertible value gives padrao
// instead of an error. The range is not checked here, so each caller tests it against its own
// list.
int inteiro(const plat::Variant& v, int padrao)
{
    try {
        return v.isEmptyOrNull() ? padrao : v.toInt();
    } catch (const plat::ConversionError&) {
        return padrao;
    }
}
} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* owner, const QString& name) : plat::ui::Form(owner, name)
{
    QVBoxLayout* layout = C_PesquisaGlobal::IniciaDialogoPesquisa(*this, name, 720, 460);

    ToolBar1 = new plat::ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = ToolBar1->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    B_Localiza = ToolBar1->addButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    B_Tabela = ToolBar1->addButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    B_Tabela->setVisible(false);
    layout->addWidget(ToolBar1);

    montaPainelPesquisa(this, Operadores);
    pnlAtivo = new plat::ui::Panel(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(4, 0, 4, 0);
    chkAtivos = new plat::ui::CheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new plat::ui::CheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    linhaOpcoes->addWidget(pnlAtivo);
    layout->addWidget(Panel1);

    // Enter is handled by the key handler (search in the word field, OK elsewhere): a
    // window-wide Enter shortcut would take the key from both.
    PopupMenu2 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar1 = PopupMenu2->addItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar\tEnter"));
    PopupMenu2->attachTo(Word_Search);

    Query = new plat::db::Query(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->databaseName = QStringLiteral("Data_Base");
    // Ticks are edits of the cached rows: the empty update object never writes them.
    Query->cachedUpdates = true;
    UPD_Query = new plat::db::UpdateSql(this);
    UPD_Query->setObjectName(QStringLiteral("UPD_Query"));
    Query->setUpdateObject(UPD_Query);
    DataSource1 = new plat::db::DataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->setDataSet(Query);

    cxGrid1 = new plat::ui::grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->allowInsert = false;
    cxGrid1->allowDelete = false;
    cxGrid1->setGroupByBoxVisible(false);
    cxGrid1->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->setDataSource(DataSource1);
    cxGrid1->setCellStyleHandler([this](const plat::ui::grid::CellInfo& cell, plat::ui::grid::CellStyle& style) {
        cxGrid1DBTableView1CustomDrawCell(cell, style);
    });
    layout->addWidget(cxGrid1, 1);

    pnlMultiplasSelecao = new plat::ui::Panel(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* selecao = new QHBoxLayout(pnlMultiplasSelecao);
    selecao->setContentsMargins(4, 2, 4, 2);
    const auto botao = [&](const char* nome, const QString& dica) {
        auto* b = new plat::ui::ToolButton(QString(), pnlMultiplasSelecao);
        b->setObjectName(QString::fromLatin1(nome));
        b->setHint(dica);
        b->setText(dica);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        selecao->addWidget(b);
        return b;
    };
    b_SelecionarTodos = botao("b_SelecionarTodos", QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = botao("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = botao("b_InverterSelecao", QStringLiteral("Inverter Seleção"));
    selecao->addStretch(1);
    layout->addWidget(pnlMultiplasSelecao);

    PopupMenu1 = new plat::ui::PopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), QStringLiteral("F3"));
    OK1 = PopupMenu1->addItem(QStringLiteral("OK1"), QStringLiteral("OK\tEnter"));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QStringLiteral("Esc"));
    PopupMenu1->attachTo(this);

    // The eleven columns: the tick, nine data columns and the hidden active column.
    std::vector<plat::ui::grid::Column> colunas(11);
    // ColunaAtivo is 10, so the vector needs eleven entries, and a tenth data column would collide
    // with it. All columns start hidden; Open binds the fields and shows the columns that received
    // one.
    colunas[ColunaSelecao].checkBox = true;
    colunas[ColunaSelecao].width = 41;
    colunas[ColunaSelecao].visible = false;
    for (int i = 1; i <= ColunasDados; ++i) {
        colunas[size_t(i)].readOnly = true;
        colunas[size_t(i)].visible = false;
    }
    colunas[1].width = 50;
    colunas[ColunaAtivo].readOnly = true;
    colunas[ColunaAtivo].visible = false;
    cxGrid1->setColumns(std::move(colunas));

    plat::ui::events(B_OK).onClick = [this](QWidget*) { setModalResult(plat::ui::Result::Ok); };
    plat::ui::events(B_Cancela).onClick = [this](QWidget*) { setModalResult(plat::ui::Result::Cancel); };
    plat::ui::events(B_Localiza).onClick = [this](QWidget*) { B_LocalizaClick(); };
    plat::ui::events(Word_Search).onChange = [this](QWidget*) { Word_SearchChange(); };
    // FormShow sets abrindo_ while it resets both boxes, so a click event raised by that reset
    // starts no search of its own; FormShow runs a single one afterwards.
    plat::ui::events(chkAtivos).onClick = [this](QWidget*) {
        if (!abrindo_) B_LocalizaClick();
    };
    plat::ui::events(chkInativos).onClick = [this](QWidget*) {
        if (!abrindo_) B_LocalizaClick();
    };
    plat::ui::events(b_SelecionarTodos).onClick = [this](QWidget*) { b_SelecionarTodosClick(); };
    plat::ui::events(b_DesmarcarTodos).onClick = [this](QWidget*) { b_DesmarcarTodosClick(); };
    plat::ui::events(b_InverterSelecao).onClick = [this](QWidget*) { b_InverterSelecaoClick(); };
    Localizar1->onClick = [this](plat::ui::MenuItem&) {
        B_LocalizaClick();
        if (isVisible() && canFocus(cxGrid1->view())) focusControl(cxGrid1->view());
    };
    Pesquisar1->onClick = [this](plat::ui::MenuItem&) { B_Localiza->click(); };
    OK1->onClick = [this](plat::ui::MenuItem&) { B_OK->click(); };
    Cancela1->onClick = [this](plat::ui::MenuItem&) { B_Cancela->click(); };
    cxGrid1->onDoubleClick = [this](plat::ui::grid::DataGrid&) { cxGrid1DBTableView1DblClick(); };
    onShow = [this](plat::ui::Form&) { FormShow(); };
    // On OK the parameters must survive the closing, since resultado still reads ResultField and
    // utilizaMultiplasSelecao once showModal has returned. Open clears them in that case.
    onCloseQuery = [this](plat::ui::Form&, bool&) {
        if (modalResult() != plat::ui::Result::Ok) LimpaParametros();
    };
    onKeyDown = [this](plat::ui::Form&, int& key, Qt::KeyboardModifiers) { keyDown(key); };
    onCreate = [this](plat::ui::Form&) { LimpaParametros(); };
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

void TF_PesquisaGlobal5Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa(); }

bool TF_PesquisaGlobal5Report::filtroAtivo() const { return !campoAtivo_.isEmpty(); }

// Handles both Enter keys for the whole form: with the focus in the word field it searches, with
// the focus on anything else, buttons and check boxes included, it accepts through OK1. Other keys
// pass untouched.
void TF_PesquisaGlobal5Report::keyDown(int& key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    QWidget* f = QApplication::focusWidget();
    key = 0;
    if (f == Word_Search) B_LocalizaClick();   // Word_SearchKeyDown
    else OK1->click();
}

void TF_PesquisaGlobal5Report::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

// Opens the caller's SELECT as the derived table T with both markers still in place, so no search
// condition applies yet. Open needs this only to learn the field names; B_LocalizaClick closes the
// query and writes the text again for each search.
void TF_PesquisaGlobal5Report::AbrePesquisa()
{
    Query->close();
    Query->sql.assign({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                       MarcadorWhere, MarcadorOrderBy});
    Query->open();
}

// The steps depend on each other: the query is opened first because the active column, the grid
// binding and the field list all come from its fields, and the combo boxes are filled before
// showModal because FormShow searches with them.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::optional<QStringList> lista;
    try {
        const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        // This is only a guess from the text: the letters may stand anywhere, so a SELECT with
        // INATIVO matches too. The findField test below decides whether the column really exists.
        if (parametrosPesquisa.nomeCampoAtivo.isEmpty() && parametrosPesquisa.Sql.toUpper().contains(QLatin1String("ATIVO")))
            parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        // The form can be opened again with another SELECT, so the column found for the previous
        // one must not go on filtering.
        campoAtivo_.clear();
        AbrePesquisa();

        // The active column only filters when the query has it; a SELECT that merely mentions the
        // word would otherwise fail on every search.
        if (!parametrosPesquisa.nomeCampoAtivo.isEmpty())
            if (plat::db::Field* f = Query->findField(parametrosPesquisa.nomeCampoAtivo.toUpper()))
                campoAtivo_ = f->fieldName();
        pnlAtivo->setVisible(filtroAtivo());

        // From here campos shrinks to the fields the user can search. With multiple selection,
        // SEL, CODIGO, NOME, ATIVO becomes CODIGO, NOME when ATIVO is the active column. Without
        // multiple selection campoSelecao stays empty and a SEL field is treated as ordinary data.
        QStringList campos = Query->fieldNames();
        QString campoSelecao;
        if (multipla)
            for (const QString& c : campos)
                if (c.compare(CampoSelecao, Qt::CaseInsensitive) == 0) campoSelecao = c;
        if (filtroAtivo()) campos.removeAll(campoAtivo_);
        if (!campoSelecao.isEmpty()) campos.removeAll(campoSelecao);

        // Bind the grid: the tick, then the data fields in order (at most nine), the active column
        // hidden last.
        for (int i = 0; i < cxGrid1->columnCount(); ++i) {
            plat::ui::grid::Column& c = cxGrid1->column(i);
            if (i == ColunaSelecao) {
                c.fieldName = campoSelecao;
                c.visible = multipla && !campoSelecao.isEmpty();
                c.caption.clear();
            } else if (i == ColunaAtivo) {
                c.fieldName = campoAtivo_;
                c.visible = false;
            } else {
                // Grid column 1 takes campos[0]. With two fields, columns 1 and 2 are bound and 3
                // to 9 get an empty name and stay hidden. Fields after the ninth have no grid
                // column but can still be searched, as the combo box receives the whole list.
                c.fieldName = i - 1 < campos.size() ? campos[i - 1] : QString();
                c.visible = !c.fieldName.isEmpty();
                c.caption.clear();
            }
        }
        cxGrid1->columnsChanged();
        // With multiple selection the grid becomes editable, but the constructor marked the data
        // columns read-only, so the tick is the only thing the user can change.
        cxGrid1->setReadOnly(!multipla);
        for (int i = 0; i < cxGrid1->columnCount(); ++i) cxGrid1->setColumnVisible(i, cxGrid1->column(i).visible);
        QHeaderView* cabecalho = cxGrid1->view()->horizontalHeader();
        cabecalho->setSectionResizeMode(campos.size() > 3 ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
        if (multipla) cabecalho->resizeSection(ColunaSelecao, 41);

        ComboBox1->clear();
        ComboBox1->addItems(campos);
        // DefaultField counts in campos, after the tick and active columns were taken out, not in
        // the SELECT. With CODIGO, NOME the default 2 selects NOME; a value outside the list, such
        // as 5, selects the first field.
        const int campo = inteiro(parametrosPesquisa.DefaultField, 2);
        ComboBox1->setCurrentIndex(campo >= 1 && campo <= ComboBox1->count() ? campo - 1 : 0);
        // A position outside the list falls back to index 2, which is the same "Contendo" that the
        // default 3 gives.
        const int operador = inteiro(parametrosPesquisa.DefaultOperator, 3);
        ComboBox2->setCurrentIndex(operador >= 1 && operador <= ComboBox2->count() ? operador - 1 : 2);
        Panel1->setVisible(true);
        B_Localiza->setVisible(true);
        Pesquisar1->setEnabled(true);
        Tag = 1;

        if (showModal() == plat::ui::Result::Ok) {
            // Must run while the query is open and before the parameters are cleared, as it uses
            // both. OK on an empty result gives an empty list, which the caller can tell apart
            // from the missing list of a Cancel.
            lista = resultado();
            LimpaParametros();
        }
        Query->close();
    } catch (const std::exception&) {
        // The exception is not passed on to the caller. The parameters still go back to their
        // defaults, so the next Open does not inherit them, and a second failure while closing the
        // query is swallowed.
        LimpaParametros();
        if (Query->active()) {
            try {
                Query->close();
            } catch (const std::exception&) {
            }
        }
    }
    return lista;
}

// With single selection this returns every field of the current row as text, in SELECT order,
// including the hidden active column, and ResultField is ignored. With multiple selection the
// current row does not matter: only ticked rows count, and none ticked gives an empty list.
QStringList TF_PesquisaGlobal5Report::resultado() const
{
    QStringList out;
    if (!Query->active() || Query->isEmpty()) return out;
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        // Every ticked row gives its ResultField column (0-based, the tick column first); a single
        // row accepted at once was ticked when it was accepted.
        const plat::db::Field* sel = Query->findField(CampoSelecao);
        // The position refers to the fields of the query, not to campos or the grid. For SEL,
        // CODIGO, NOME the default 1 returns CODIGO and 2 returns NOME; a position out of range
        // returns an empty list.
        const int coluna = inteiro(parametrosPesquisa.ResultField, 1);
        if (!sel || coluna < 0 || coluna >= Query->fieldCount()) return out;
        const plat::db::Field& f = Query->field(coluna);
        for (int r = 0; r < Query->recordCount(); ++r) {
            const plat::Variant v = Query->valueAt(r, sel->index());
            if (!v.isEmptyOrNull() && v.toString() == QLatin1String("1"))
                out << Query->valueAt(r, f.index()).toString();
        }
        return out;
    }
    for (int i = 0; i < Query->fieldCount(); ++i) out << Query->field(i).asString();
    return out;
}

void TF_PesquisaGlobal5Report::FormShow()
{
    if (canFocus(Word_Search)) {
        focusControl(Word_Search);
        Word_Search->selectAll();
    }
    // Each showing starts again with active rows only, whatever was ticked last time. The boxes
    // must be set before the search below, which reads them to build its filter.
    abrindo_ = true;
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    abrindo_ = false;
    B_LocalizaClick();
}

// Writes the SQL afresh from the caller's SELECT, adds the word condition and the active filter,
// opens the query and then reacts to the row count: one row is accepted, several put the cursor on
// the first, none leaves the dialog open. Since the query is reopened, ticks made on the previous
// rows do not carry over to the new result.
void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    // With both boxes empty no row could qualify, so the user is told and the query keeps its
    // current rows. Without an active column the boxes are hidden and their state is ignored.
    if (filtroAtivo() && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        plat::ui::messageDlg(MensagemSituacao, plat::ui::MsgType::Information, plat::ui::Btn::Ok);
        return;
    }
    {
        plat::ui::HourglassCursor cursor;
        Query->close();
        // Starting from the markers again drops the condition of the previous search; otherwise
        // successive searches would have nothing left to substitute.
        Query->sql.assign({QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                           MarcadorWhere, MarcadorOrderBy});
        if (ComboBox1->count() > 0) {
            if (ComboBox1->currentIndex() < 0) ComboBox1->setCurrentIndex(0);
            // The returned line number is where the condition now stands, and the active filter
            // needs it to find its place.
            const int linha = SubstituiClausulaWhere(*Query, ComboBox1->currentText(), ComboBox2->currentText(),
                                                     modoCaixa(), Word_Search->text());
            if (filtroAtivo()) {
                QString filtro;
                // Only Ativos ticked adds "= 1", only Inativos adds "= 0". With both ticked filtro
                // stays empty, so rows of either state come through, as do those with null in the
                // column. The leading AND continues the condition on the line before.
                if (chkAtivos->isChecked() && !chkInativos->isChecked())
                    filtro = QStringLiteral(" AND ") + CampoEntreAspas(campoAtivo_) + QStringLiteral(" = 1 ");
                else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                    filtro = QStringLiteral(" AND ") + CampoEntreAspas(campoAtivo_) + QStringLiteral(" = 0 ");
                // Right after the condition, so that an ordering written later stays last.
                Query->sql.insert(linha + 1, filtro);
            }
        }
        Query->open();
    }
    const int n = Query->recordCount();
    if (n == 1) {
        // The only row is the choice: with multiple selection it counts as ticked.
        if (parametrosPesquisa.utilizaMultiplasSelecao && Query->findField(CampoSelecao)) {
            // resultado looks only at ticks, so without this one the automatic OK would return an
            // empty list.
            Query->edit();
            Query->field(CampoSelecao).setValue(1);
            Query->post();
        }
        // Also on show: the dialog ends once the showing is over.
        if (isVisible())
            QMetaObject::invokeMethod(this, [this] {
                // This runs later from the event queue, when the user may already have closed the
                // dialog, so its state is tested again before OK is pressed.
                if (isModal() && isVisible()) B_OK->click();
            }, Qt::QueuedConnection);
    } else if (n > 1) {
        Query->first();
    }
}

// Writes the tick on every row of the current result, so rows excluded by the search are not
// touched. The controls are disabled during the walk so that the grid does not follow each step,
// and the bookmark brings the user back to the row they were on.
void TF_PesquisaGlobal5Report::marca(int modo)
{
    if (!Query->active() || Query->isEmpty() || !Query->findField(CampoSelecao)) return;
    const plat::db::Bookmark atual = Query->bookmark();
    Query->disableControls();
    try {
        for (Query->first(); !Query->eof(); Query->next()) {
            plat::db::Field& sel = Query->field(CampoSelecao);
            int novo = modo;
            // A null tick counts as unticked: inverting turns null and 0 into 1, and any other
            // number into 0.
            if (modo < 0) novo = (!sel.isNull() && sel.asInteger() != 0) ? 0 : 1;
            Query->edit();
            sel.setValue(novo);
            Query->post();
        }
    } catch (...) {
        // Without this an error in the middle of the walk would leave the grid cut off from the
        // query for as long as the form lives.
        Query->enableControls();
        throw;
    }
    Query->gotoBookmark(atual);
    Query->enableControls();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { marca(1); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { marca(0); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { marca(-1); }

// Double click accepts at once. With multiple selection the row is ticked first so that it is part
// of the answer; rows ticked earlier are returned along with it.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (!Query->active() || Query->isEmpty()) return;
    if (parametrosPesquisa.utilizaMultiplasSelecao && Query->findField(CampoSelecao)) {
        Query->edit();
        Query->field(CampoSelecao).setValue(1);
        Query->post();
    }
    B_OK->click();
}

// Selection wins over state: a selected row is white on dark blue even when inactive. Other rows
// are black, or red when there is an active column and its value is anything but "1", null
// included.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(const plat::ui::grid::CellInfo& cell,
                                                                 plat::ui::grid::CellStyle& style) const
{
    if (cell.selected) {
        style.background = QColor(10, 36, 106);
        style.selectedBackground = QColor(10, 36, 106);
        style.text = Qt::white;
        style.selectedText = Qt::white;
        return;
    }
    QColor cor = Qt::black;
    if (filtroAtivo() && cell.value(campoAtivo_).toString() != QLatin1String("1")) cor = Qt::red;
    style.text = cor;
}

} // namespace C_PesquisaGlobal5Report
