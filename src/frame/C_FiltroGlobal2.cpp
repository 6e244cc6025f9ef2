/*
 * Lets the user narrow a list query with rows of connector, column, operator and values, then
 * rewrites and reopens that query. The rows live in an in-memory dataset edited through a control
 * grid. Filtro loads the list's columns, saves its parameters and SQL, and shows the dialog; on
 * OK, AplicaCriterios cuts the previous filter out of the saved SQL, has MontaCriterios turn the
 * rows into a WHERE block with bound values, and tries the result on a separate query before
 * touching the list. The saved state serves one application only and is then dropped.
 */
#include "frame/C_FiltroGlobal2.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include "platform/core/DateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/ControlGrid.h"
#include "platform/ui/grid/Navigator.h"

namespace C_FiltroGlobal2 {

using plat::Variant;
using plat::db::FieldType;
namespace ui = plat::ui;

namespace {

// AplicaCriterios searches the list's SQL for these two texts to tell the filter and the ordering
// from the rest. MontaCriterios writes the WHERE one at the head of its block, so a changed text
// would leave an earlier block unrecognised and a second WHERE would follow it.
const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
constexpr int PaineisVisiveis = 8;

// nome is what the operator combo offers and the OPERADOR column stores; sql is what goes into the
// statement. Three names share LIKE and differ only in where the value gets its % signs.
struct Operador {
    const char* nome;
    const char* sql;
};
// The value expression of each operator is built by MontaCriterios.
const Operador TabelaOperadores[] = {
    {"CONTENDO", "LIKE"},  {"DENTRO", "IN"},     {"DIFERENTE", "<>"},  {"ENTRE", "BETWEEN"},
    {"FINALIZADO", "LIKE"}, {"IGUAL", "="},       {"INICIADO", "LIKE"}, {"MAIOR", ">"},
    {"MAIOR IGUAL", ">="},  {"MENOR", "<"},       {"MENOR IGUAL", "<="}, {"NULO", "IS NULL"},
};

// Exact, case-sensitive match. A null result means an unknown operator, which MontaCriterios
// refuses.
const char* sqlDoOperador(const QString& op)
{
    for (const Operador& o : TabelaOperadores)
        if (op == QLatin1String(o.nome)) return o.sql;
    return nullptr;
}

// Runs a callback on the chosen events of a widget (clicks and focus of the value edits).
class Observador : public QObject {
public:
    // The observed widget is the parent and so owns the observer, which is why callers create one
    // with new and keep no pointer to it.
    Observador(QWidget* w, std::initializer_list<QEvent::Type> tipos, std::function<void()> fn)
        : QObject(w), tipos_(tipos), fn_(std::move(fn))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        for (QEvent::Type t : tipos_)
            if (e->type() == t) {
                // One run per event is enough, hence the break, even if a type were listed twice.
                ui::runHandler(o, fn_);
                break;
            }
        // The event goes on to the widget after the callback, so an edit meets the click with the
        // read-only state the callback has just set.
        return false;
    }

private:
    std::vector<QEvent::Type> tipos_;
    std::function<void()> fn_;
};

// An item of a DENTRO list loses one pair of apostrophes or quotes typed around it.
QString semAspas(const QString& item)
{
    // 'AB' gives AB, and AB stays AB. A lone apostrophe is kept because the size must be at least
    // 2, and '' gives an empty text, which the DENTRO list drops.
    const QString s = item.trimmed();
    if (s.size() >= 2 && (s.front() == u'\'' || s.front() == u'"') && s.back() == s.front())
        return s.mid(1, s.size() - 2).trimmed();
    return s;
}

} // namespace

// Built once from TabelaOperadores, so the combo cannot offer a name that sqlDoOperador does not
// know.
const QStringList& Operadores()
{
    static const QStringList l = [] {
        QStringList out;
        for (const Operador& o : TabelaOperadores) out << QLatin1String(o.nome);
        return out;
    }();
    return l;
}

TF_FiltroGlobal2::TF_FiltroGlobal2(QWidget* owner, const QString& name) : ui::Form(owner, name)
{
    setObjectName(name);
    setCaption(QStringLiteral("Filtro"));
    setBorderStyle(ui::BorderStyle::Single);
    setPosition(ui::FormPosition::ScreenCenter);
    resize(620, 380);

    Q_Criterio = new plat::db::Query(this);
    Q_Criterio->setObjectName(QStringLiteral("Q_Criterio"));
    Q_Criterio->databaseName = QStringLiteral("Data_Base");
    // The select supplies column names but no row: the criteria exist only as rows typed in the
    // dialog. The fields are declared by hand because NULL columns carry no useful type or size.
    // The sizes must hold the longest stored text, such as OU in 2 and MAIOR IGUAL in 15.
    Q_Criterio->sql.setText(QStringLiteral("SELECT NULL CONECTOR, NULL CAMPO, NULL OPERADOR, NULL VALOR1, NULL VALOR2 "
                                           "FROM DUAL WHERE 1 = 0"));
    Q_Criterio->addField(QStringLiteral("CONECTOR"), FieldType::String, 2);
    Q_Criterio->addField(QStringLiteral("CAMPO"), FieldType::String, 30);
    Q_Criterio->addField(QStringLiteral("OPERADOR"), FieldType::String, 15);
    Q_Criterio->addField(QStringLiteral("VALOR1"), FieldType::String, 40);
    Q_Criterio->addField(QStringLiteral("VALOR2"), FieldType::String, 40);
    Q_Criterio->cachedUpdates = true;
    Upd_Criterio = new plat::db::UpdateSql(this);
    Upd_Criterio->setObjectName(QStringLiteral("Upd_Criterio"));
    // There is no table behind the criteria, so the three update statements are bare SQL comments
    // that change nothing.
    Upd_Criterio->insertSql.setText(QStringLiteral("/* inserido para permitir inserir */"));
    Upd_Criterio->modifySql.setText(QStringLiteral("/* inserido para permitir alterar */"));
    Upd_Criterio->deleteSql.setText(QStringLiteral("/* inserido para permitir excluir */"));
    Q_Criterio->setUpdateObject(Upd_Criterio);
    Q_Criterio->onNewRecord = [this](plat::db::DataSet&) { Q_CriterioNewRecord(); };
    DS_Criterio = new plat::db::DataSource(this);
    DS_Criterio->setObjectName(QStringLiteral("DS_Criterio"));
    DS_Criterio->setDataSet(Q_Criterio);
    QryTeste = new plat::db::Query(this);
    QryTeste->setObjectName(QStringLiteral("QryTeste"));
    QryTeste->databaseName = QStringLiteral("Data_Base");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    B_OK = ToolBar1->addButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = ToolBar1->addButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    layout->addWidget(ToolBar1);

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* cab = new QVBoxLayout(Panel1);
    auto* l1 = new QHBoxLayout;
    Label1 = new ui::Label(QStringLiteral("Critério de Seleção"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBNavigator1 = new ui::grid::Navigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(unsigned(ui::grid::NavButton::Insert) | unsigned(ui::grid::NavButton::Delete));
    DBNavigator1->confirmDelete = false;
    DBNavigator1->setDataSource(DS_Criterio);
    // The control grid edits rows on their panels: a row inserted from the navigator is posted
    // with its defaults at once, so that it has a panel to be edited on.
    DBNavigator1->onClick = [this](ui::grid::Navigator&, ui::grid::NavButton b) {
        if (b == ui::grid::NavButton::Insert && Q_Criterio->state() == plat::db::DataSetState::Insert) Q_Criterio->post();
    };
    l1->addWidget(Label1);
    l1->addStretch(1);
    l1->addWidget(DBNavigator1);
    cab->addLayout(l1);
    auto* l2 = new QHBoxLayout;
    Label2 = new ui::Label(QStringLiteral("Campo"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new ui::Label(QStringLiteral("Operador"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new ui::Label(QStringLiteral("Valor"), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    l2->addSpacing(60);
    l2->addWidget(Label2, 2);
    l2->addWidget(Label3, 1);
    l2->addWidget(Label4, 3);
    cab->addLayout(l2);
    layout->addWidget(Panel1);

    DBCtrlGrid1 = new ui::grid::ControlGrid(this);
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    // Both callbacks are in place before the panel count and the data source are set, so either
    // call can already rely on them.
    DBCtrlGrid1->createPanel = [this](QWidget& p) { criaPainel(p); };
    DBCtrlGrid1->fillPanel = [this](QWidget& p, int rec, bool current) { preenchePainel(p, rec, current); };
    DBCtrlGrid1->setPanelCount(PaineisVisiveis);
    layout->addWidget(DBCtrlGrid1, 1);

    Q_Criterio->openClientOnly();
    DBCtrlGrid1->setDataSource(DS_Criterio);

    ui::events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    ui::events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
}

TF_FiltroGlobal2::~TF_FiltroGlobal2()
{
    // The panels' controls unlink before the data source goes.
    DBCtrlGrid1->setDataSource(nullptr);
}

void TF_FiltroGlobal2::criaPainel(QWidget& panel)
{
    // Two faces per panel: the data-aware controls, shown on the current row's panel, and plain
    // read-only texts for the other rows (a control unlinked while its data source is notifying
    // would still hear that notification and blank itself).
    auto* pilha = new QHBoxLayout(&panel);
    pilha->setContentsMargins(0, 0, 0, 0);
    auto* edicao = new QWidget(&panel);
    edicao->setObjectName(QStringLiteral("Edicao"));
    auto* exibicao = new QWidget(&panel);
    exibicao->setObjectName(QStringLiteral("Exibicao"));
    pilha->addWidget(edicao, 1);
    pilha->addWidget(exibicao, 1);
    auto* lx = new QHBoxLayout(exibicao);
    lx->setContentsMargins(2, 1, 2, 1);
    // Same weights as the editing face below (0, 2, 1, 2, 1), so the columns stay put when a row
    // switches between its two faces.
    const int pesos[] = {0, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) {
        auto* e = new ui::Edit(exibicao);
        // Texto1 to Texto5 follow the column order of preenchePainel, which finds them by these
        // names.
        e->setObjectName(QStringLiteral("Texto%1").arg(i + 1));
        e->setReadOnly(true);
        ui::setTabStop(e, false);
        lx->addWidget(e, pesos[i]);
    }
    exibicao->hide();
    auto* l = new QHBoxLayout(edicao);
    l->setContentsMargins(2, 1, 2, 1);
    auto* conector = new ui::DbComboBox(edicao);
    conector->setObjectName(QStringLiteral("DBComboBox3"));
    conector->addItems({QStringLiteral("E"), QStringLiteral("OU")});
    // The connector column has weight 0, so its plain text takes the combo's width explicitly to
    // line up with it.
    exibicao->findChild<ui::Edit*>(QStringLiteral("Texto1"))->setFixedWidth(conector->sizeHint().width());
    auto* campo = new ui::DbComboBox(edicao);
    campo->setObjectName(QStringLiteral("DBComboBox1"));
    // campos_ holds the columns Filtro read last; Filtro refills this combo on the existing panels
    // each time it runs.
    campo->addItems(campos_);
    auto* operador = new ui::DbComboBox(edicao);
    operador->setObjectName(QStringLiteral("DBComboBox2"));
    operador->addItems(Operadores());
    auto* valor1 = new ui::DbEdit(edicao);
    valor1->setObjectName(QStringLiteral("DBEdit1"));
    auto* valor2 = new ui::DbEdit(edicao);
    valor2->setObjectName(QStringLiteral("DBEdit2"));
    l->addWidget(conector, 0);
    l->addWidget(campo, 2);
    l->addWidget(operador, 1);
    l->addWidget(valor1, 2);
    l->addWidget(valor2, 1);
    // The operator's choice takes effect at once (it decides what the values may hold).
    ui::events(operador).onChange = [this, operador](QWidget*) {
        // OperadorChange reads the operator from the dataset, not from the combo, so the choice
        // must be written there first.
        operador->updateRecord();
        OperadorChange();
    };
    QWidget* p = &panel;
    // The panel's position is looked up when the event happens. A panel the grid does not have
    // gives -1, which both click handlers ignore.
    auto indice = [this, p] {
        for (int i = 0; i < DBCtrlGrid1->panelCount(); ++i)
            if (DBCtrlGrid1->panel(i) == p) return i;
        return -1;
    };
    new Observador(valor1, {QEvent::MouseButtonPress}, [this, indice] { DBEdit1Click(indice()); });
    // The second value also listens to focus, so entering it with the keyboard updates its
    // read-only state as a click does.
    new Observador(valor2, {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::FocusIn},
                   [this, indice] { DBEdit2Click(indice()); });
}

// Shows one record on one panel. recNo counts from 1, and 0 or less means the panel has no record:
// its texts are then blank and disabled. The current row gets the data-aware controls linked to
// DS_Criterio; the other rows have them unlinked and show copies of the values.
void TF_FiltroGlobal2::preenchePainel(QWidget& panel, int recNo, bool current)
{
    // The two arrays go in step: the control named at position i edits the column at position i.
    static const char* const campos[] = {"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"};
    static const char* const nomes[] = {"DBComboBox3", "DBComboBox1", "DBComboBox2", "DBEdit1", "DBEdit2"};
    auto* edicao = panel.findChild<QWidget*>(QStringLiteral("Edicao"));
    auto* exibicao = panel.findChild<QWidget*>(QStringLiteral("Exibicao"));
    for (int i = 0; i < 5; ++i) {
        QWidget* w = edicao->findChild<QWidget*>(QLatin1String(nomes[i]));
        auto* combo = dynamic_cast<ui::DbComboBox*>(w);
        auto* edit = dynamic_cast<ui::DbEdit*>(w);
        // Each name belongs to either a combo or an edit, so just one of the two casts succeeds.
        if (combo) combo->setDataSource(current ? DS_Criterio : nullptr);
        if (edit) edit->setDataSource(current ? DS_Criterio : nullptr);
        if (current) {
            if (combo) combo->setDataField(QLatin1String(campos[i]));
            if (edit) edit->setDataField(QLatin1String(campos[i]));
            continue;
        }
        auto* texto = exibicao->findChild<ui::Edit*>(QStringLiteral("Texto%1").arg(i + 1));
        const int campo = Q_Criterio->field(QLatin1String(campos[i])).index();
        // valueAt counts rows from 0, so record 1 is read at 0. It reads any row without moving
        // the dataset's current record.
        texto->setText(recNo > 0 ? Q_Criterio->valueAt(recNo - 1, campo).toString() : QString());
    }
    exibicao->setEnabled(recNo > 0);
    exibicao->setVisible(!current);
    edicao->setVisible(current);
}

// This and the four accessors below find a panel's control by the object name criaPainel gave it.
// The index must be one the grid has, as the panel is used unchecked.
ui::DbComboBox* TF_FiltroGlobal2::DBComboBox3(int panel) const
{ return DBCtrlGrid1->panel(panel)->findChild<ui::DbComboBox*>(QStringLiteral("DBComboBox3")); }
ui::DbComboBox* TF_FiltroGlobal2::DBComboBox1(int panel) const
{ return DBCtrlGrid1->panel(panel)->findChild<ui::DbComboBox*>(QStringLiteral("DBComboBox1")); }
ui::DbComboBox* TF_FiltroGlobal2::DBComboBox2(int panel) const
{ return DBCtrlGrid1->panel(panel)->findChild<ui::DbComboBox*>(QStringLiteral("DBComboBox2")); }
ui::DbEdit* TF_FiltroGlobal2::DBEdit1(int panel) const
{ return DBCtrlGrid1->panel(panel)->findChild<ui::DbEdit*>(QStringLiteral("DBEdit1")); }
ui::DbEdit* TF_FiltroGlobal2::DBEdit2(int panel) const
{ return DBCtrlGrid1->panel(panel)->findChild<ui::DbEdit*>(QStringLiteral("DBEdit2")); }

// Fills a new row so that it is already complete apart from its value: connector E, operator IGUAL
// and, when no column is chosen yet, the list's first column.
void TF_FiltroGlobal2::Q_CriterioNewRecord()
{
    Q_Criterio->field(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    Q_Criterio->field(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    const int p = DBCtrlGrid1->currentPanel();
    // The p < 0 test comes first because DBComboBox1 must not be called without a current panel.
    const bool semEscolha = p < 0 || DBComboBox1(p)->currentIndex() < 0;
    if (semEscolha && Q_Criterio->field(QStringLiteral("CAMPO")).asString().isEmpty())
        Q_Criterio->field(QStringLiteral("CAMPO")).setAsString(CampoDefault);
}

// Drops values the new operator does not use. Going from ENTRE with 10 and 20 to MAIOR keeps 10
// and clears 20; going to NULO meets both conditions and clears both. Outside Edit and Insert
// nothing is written.
void TF_FiltroGlobal2::OperadorChange()
{
    plat::db::DataSet& q = *Q_Criterio;
    if (q.state() != plat::db::DataSetState::Edit && q.state() != plat::db::DataSetState::Insert) return;
    const QString op = q.field(QStringLiteral("OPERADOR")).asString();
    if (op == u"NULO") q.field(QStringLiteral("VALOR1")).setAsString(QString());
    if (op != u"ENTRE") q.field(QStringLiteral("VALOR2")).setAsString(QString());
}

// Reads the operator of the current record, which fits because only the current row's panel shows
// its editing face. NULO takes no value, so the edit is locked.
void TF_FiltroGlobal2::DBEdit1Click(int panel)
{
    if (panel < 0) return;
    const bool nulo = Q_Criterio->active() && Q_Criterio->field(QStringLiteral("OPERADOR")).asString() == u"NULO";
    DBEdit1(panel)->setReadOnly(nulo);
    DBEdit1(panel)->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

// The second value can be typed only for ENTRE, the one operator that uses it.
void TF_FiltroGlobal2::DBEdit2Click(int panel)
{
    if (panel < 0) return;
    const bool entre = Q_Criterio->active() && Q_Criterio->field(QStringLiteral("OPERADOR")).asString() == u"ENTRE";
    DBEdit2(panel)->setReadOnly(!entre);
    DBEdit2(panel)->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

void TF_FiltroGlobal2::B_OKClick()
{
    // The focus leaves the edited control before the dialog ends. The row may still be in edit at
    // this point; AplicaCriterios settles it before reading the rows.
    setActiveControl(nullptr);
    setModalResult(ui::Result::Ok);
}

void TF_FiltroGlobal2::B_CancelaClick() { setModalResult(ui::Result::Cancel); }

// Turns the rows into SQL lines and bound values without changing either query. Typed values reach
// the SQL only as parameter names; the rest comes from the operator table and the list's own field
// names. No rows give an empty block, hence no WHERE at all. Raises CriterioInvalido for an
// unknown connector, column or operator, or an empty DENTRO list.
BlocoCriterios TF_FiltroGlobal2::MontaCriterios(const plat::db::Query& MTable, const QStringList& reservados) const
{
    BlocoCriterios b;
    const plat::db::DataSet& q = *Q_Criterio;
    if (!q.active() || q.recordCount() == 0) return b;
    // Parameter names that none of the list's own parameters has.
    QString prefixo = QStringLiteral("FILTRO2_");
    // Lengthens the prefix until no reserved name starts with it, ignoring case. With FILTRO2_A
    // reserved, the first pass gives FILTRO2_X_ and the second accepts it.
    for (bool livre = false; !livre;) {
        livre = true;
        for (const QString& r : reservados)
            if (r.startsWith(prefixo, Qt::CaseInsensitive)) livre = false;
        if (!livre) prefixo += QStringLiteral("X_");
    }
    const int iCon = q.field(QStringLiteral("CONECTOR")).index(), iCampo = q.field(QStringLiteral("CAMPO")).index(),
              iOp = q.field(QStringLiteral("OPERADOR")).index(), iV1 = q.field(QStringLiteral("VALOR1")).index(),
              iV2 = q.field(QStringLiteral("VALOR2")).index();
    b.linhas << MarcadorWhere << QStringLiteral("WHERE ");
    for (int r = 0; r < q.recordCount(); ++r) {
        const QString conector = q.valueAt(r, iCon).toString().trimmed();
        const QString nomeCampo = q.valueAt(r, iCampo).toString().trimmed();
        const QString op = q.valueAt(r, iOp).toString().trimmed();
        QString sqlConector;
        // The first row follows WHERE directly, so its connector is neither used nor checked.
        if (r > 0) {
            if (conector == u"E") sqlConector = QStringLiteral("AND");
            else if (conector == u"OU") sqlConector = QStringLiteral("OR");
            else throw CriterioInvalido(("Conector inválido: '" + conector + "'").toStdString());
        }
        plat::db::Field* f = MTable.findField(nomeCampo);
        // The column name is written between double quotes, so a name that itself holds one is
        // refused: it would end the identifier early.
        if (nomeCampo.isEmpty() || !f || f->fieldName().contains(u'"'))
            throw CriterioInvalido(("Campo inválido: '" + nomeCampo + "'").toStdString());
        const char* sqlOp = sqlDoOperador(op);
        if (!sqlOp) throw CriterioInvalido(("Operador inválido: '" + op + "'").toStdString());

        const FieldType t = f->dataType();
        int n = 0;
        // One bound value typed by the field: text, a date read as dd/mm/yyyy, or the value as
        // typed in the field's own type.
        auto valor = [&](const QString& texto) {
            ValorCriterio v;
            // Row number, then the value's number within the row: the second value of the third
            // row is FILTRO2_3_2. Names stay unique because n restarts with each row.
            v.nome = prefixo + QString::number(r + 1) + u'_' + QString::number(++n);
            if (plat::db::isTextType(t)) {
                v.valor = Variant(texto);
                v.tipo = FieldType::String;
            } else if (t == FieldType::Date || t == FieldType::DateTime) {
                plat::DateTime d;
                if (!plat::DateTime::tryParse(texto, QStringLiteral("dd/mm/yyyy"), d)) {
                    ui::messageDlg(QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"), ui::MsgType::Error, ui::Btn::Ok);
                    plat::abortSilently();
                }
                v.valor = Variant(d);
                v.tipo = t;
            } else {
                v.valor = Variant(texto);
                v.tipo = t;
            }
            b.valores.push_back(v);
            // Besides storing the value, the lambda returns its placeholder for the SQL, so each
            // call adds one parameter and must be matched by one use in the text.
            return u':' + v.nome;
        };
        const QString v1 = q.valueAt(r, iV1).toString().trimmed();
        const QString v2 = q.valueAt(r, iV2).toString().trimmed();
        QString expr;
        // The % signs go into the bound value, not the SQL: INICIADO with AN binds AN% and the
        // text stays LIKE plus a parameter.
        if (op == u"CONTENDO") expr = valor(u'%' + v1 + u'%');
        else if (op == u"INICIADO") expr = valor(v1 + u'%');
        else if (op == u"FINALIZADO") expr = valor(u'%' + v1);
        else if (op == u"ENTRE") { expr = valor(v1); expr += QStringLiteral(" AND ") + valor(v2); }
        else if (op == u"NULO") expr.clear();
        else if (op == u"DENTRO") {
            QStringList itens;
            // Each item becomes its own parameter and blank ones are skipped: 1, '2',,3 gives
            // three values, 1, 2 and 3.
            for (const QString& it : v1.split(u','))
                if (const QString s = semAspas(it); !s.isEmpty()) itens << valor(s);
            if (itens.isEmpty()) throw CriterioInvalido(("Nenhum valor para DENTRO no campo " + nomeCampo).toStdString());
            expr = u'(' + itens.join(QStringLiteral(", ")) + u')';
        } else expr = valor(v1);
        // A second row with OU, NOME, INICIADO gives: OR  "NOME" LIKE :FILTRO2_2_1. For NULO the
        // expression is empty and the line ends after IS NULL.
        b.linhas << sqlConector + QStringLiteral("  \"") + f->fieldName() + QStringLiteral("\" ") + QLatin1String(sqlOp)
                        + u' ' + expr;
    }
    return b;
}

// Runs the dialog for a list. Criteria rows from an earlier call on the same form are kept and
// shown again. On Cancel the list query is left as it was; on OK the member OK tells whether the
// new filter was really applied.
void TF_FiltroGlobal2::Filtro(plat::db::Query& MTable)
{
    campos_ = MTable.fieldNames();
    for (int i = 0; i < DBCtrlGrid1->panelCount(); ++i) {
        ui::DbComboBox* c = DBComboBox1(i);
        // Clearing and refilling would otherwise emit change signals from a combo that may be
        // linked to the current row.
        const QSignalBlocker bloqueio(c);
        c->clear();
        c->addItems(campos_);
    }
    DBCtrlGrid1->refresh();
    CampoDefault = campos_.isEmpty() ? QString() : campos_.first();
    guardaParametros(MTable);
    if (!Q_Criterio->active()) Q_Criterio->openClientOnly();
    Q_Criterio->first();
    // Becomes true only in AplicaCriterios, after the list has been reopened, so a refused
    // criterion leaves it false.
    OK = false;
    const bool confirmou = showModal() == ui::Result::Ok;
    if (confirmou) {
        AplicaCriterios(MTable);
        return;
    }
    ParametersValues.clear();
    preparado_ = false;
}

// Can also be called without the dialog: it then saves the parameters and SQL itself. It works on
// the saved SQL, replacing the earlier WHERE block rather than adding to it, so applying with no
// rows removes the filter.
void TF_FiltroGlobal2::AplicaCriterios(plat::db::Query& MTable)
{
    if (Q_Criterio->active()) Q_Criterio->checkBrowseMode();
    if (!preparado_) guardaParametros(MTable);
    QStringList s = sqlOriginal_;
    QStringList r;
    auto ultima = [&s](const QString& marcador) {
        for (int i = int(s.size()) - 1; i >= 0; --i)
            if (s[i].contains(marcador)) return i;
        return -1;
    };
    if (const int io = ultima(MarcadorOrderBy); io >= 0) {
        r = s.mid(io);
        s = s.mid(0, io);
    }
    if (const int iw = ultima(MarcadorWhere); iw >= 0) s = s.mid(0, iw);

    BlocoCriterios bloco;
    bool valido = true;
    try {
        // Only the names left after the cut are reserved. The previous filter's own parameters
        // went with its block, so their names can be used again and the prefix does not grow with
        // each application.
        bloco = MontaCriterios(MTable, plat::db::parseParamNames((s + r).join(u'\n')));
    } catch (const CriterioInvalido&) {
        valido = false;
    }
    s += bloco.linhas;
    const bool temLinhas = !bloco.linhas.isEmpty();

    // The saved values of the list's parameters and the criteria's values, by name.
    auto atribui = [&](plat::db::Query& q) {
        // A saved parameter that belonged to the removed block is not found and is skipped. The
        // criteria's values must come second: a reused name such as FILTRO2_1_1 first gets its old
        // saved value here and then the new one.
        for (size_t i = 0; i < nomesParametros_.size(); ++i)
            if (plat::db::Param* p = q.params.find(nomesParametros_[i])) {
                p->setValue(ParametersValues[i]);
                p->setDataType(tiposParametros_[i]);
            }
        for (const ValorCriterio& v : bloco.valores) {
            plat::db::Param& p = q.param(v.nome);
            p.setDataType(v.tipo);
            p.setValue(v.valor);
        }
    };

    bool passou = false;
    if (valido) {
        QStringList teste = s;
        // With criteria the extra condition continues their WHERE; without them it has to open
        // one. The ordering in r is not part of the test.
        teste << (temLinhas ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0"));
        QryTeste->close();
        QryTeste->sql.assign(teste);
        try {
            atribui(*QryTeste);
            QryTeste->open();
            passou = QryTeste->active();
        } catch (const std::exception&) {
            passou = false;
        }
        QryTeste->close();
    }

    // The list is closed only once the test query has opened, so a refused criterion leaves it
    // open with its current SQL and rows.
    if (passou) {
        MTable.close();
        MTable.sql.assign(s + r);
        atribui(MTable);
        MTable.open();
        OK = true;
    } else {
        ui::messageDlg(QStringLiteral("Erro no Critério de Seleção!"), ui::MsgType::Error, ui::Btn::Ok);
    }
    // The next application must start from the list's SQL as it then stands, so nothing saved is
    // carried over, whether this one passed or not.
    ParametersValues.clear();
    tiposParametros_.clear();
    nomesParametros_.clear();
    sqlOriginal_.clear();
    preparado_ = false;
}

// Saves values, types and names in three vectors that share one index, which AplicaCriterios
// relies on when it restores them. They are needed because assigning new SQL to the list means
// setting its parameters again by name.
void TF_FiltroGlobal2::guardaParametros(const plat::db::Query& MTable)
{
    ParametersValues.clear();
    tiposParametros_.clear();
    nomesParametros_.clear();
    for (int i = 0; i < MTable.paramCount(); ++i) {
        ParametersValues.push_back(MTable.params[i].value());
        tiposParametros_.push_back(MTable.params[i].dataType());
        nomesParametros_.push_back(MTable.params[i].name());
    }
    sqlOriginal_ = MTable.sql.lines();
    preparado_ = true;
}

} // namespace C_FiltroGlobal2
