// The tab "Financeiro" of the invoice detail: distribution rows, totals, commands and rights,
// the checks before a row is posted, the distribution tables and the close-time check.
#include "invoices/U_NotasEntradaDetalhe_Financeiro.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/U_KALVO.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_NotasEntradaDetalhe {

using plat::Variant;
using plat::db::Query;
using namespace plat::ui;
using U_NotasEntradaDetalheCusto::F_NotasEntradaDetalheCusto;

namespace {

// Goes into the SQL text right after the verb as a plain comment, so it changes nothing in what a
// statement reads or writes.
const char* const Tag = "/*PRG #1754*/";

// With cache true, posted rows stay in the dataset's update cache until they are applied through
// its update object; the read-only queries here pass false.
Query* consulta(QObject* dono, const char* nome, const QStringList& sql, bool cache)
{
    Query* q = C_EntryGrid::NovaQuery(dono, nome, sql);
    q->cachedUpdates = cache;
    return q;
}

// One row of a query bound by name; none when it returns nothing.
std::unique_ptr<Query> primeira(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> binds)
{
    // Each call builds its own query and hands it over open on its first row. An empty result
    // becomes a null pointer, so callers can test the pointer alone as "such a row exists".
    auto q = std::make_unique<Query>();
    q->sql.assign(sql);
    for (const auto& [nome, v] : binds) q->param(QString::fromLatin1(nome)).setValue(v);
    q->open();
    if (q->isEmpty()) return nullptr;
    return q;
}

// A null flag counts as 0, so a right or marker that was never filled in reads as "no".
int inteiroDe(const plat::db::Field& f) { return f.isNull() ? 0 : f.asInteger(); }
// Text of spaces only counts as empty, the same as null.
bool preenchido(const plat::db::Field& f) { return !f.isNull() && !f.asString().trimmed().isEmpty(); }
// Gives the trimmed text for a bind, or null when nothing is left: " 310 " becomes "310" and "   "
// becomes null. Codes typed with stray spaces therefore still match in the lookups.
Variant texto(const plat::db::Field& f) { return preenchido(f) ? Variant(f.asString().trimmed()) : Variant::null(); }

// Shows the message first and then leaves by the silent abort, so the caller's remaining steps
// don't run and nothing further needs to be reported. Being noreturn, it lets callers use a
// pointer right after testing it for null.
[[noreturn]] void falha(const char* mensagem, MsgType tipo, QWidget* foco = nullptr)
{
    messageDlg(QString::fromUtf8(mensagem), tipo, Btn::Ok);
    // The focus moves only when the row dialog exists, is on display and can take it. The same
    // checks may run while the dialog is closed, and the message must then still end in the abort.
    if (foco && F_NotasEntradaDetalheCusto && F_NotasEntradaDetalheCusto->isVisible() &&
        F_NotasEntradaDetalheCusto->canFocus(foco))
        F_NotasEntradaDetalheCusto->focusControl(foco);
    plat::abortSilently();
}

// Both sides of the closing comparison and its error text go through this one format, so what the
// user reads is exactly what was compared.
QString dinheiro(double v) { return plat::formatFloat(QStringLiteral("#,###,##0.00"), v); }

} // namespace

// The datasets come first because the grid and the total texts are bound to their data sources
// while the controls are being built.
AbaFinanceiro::AbaFinanceiro(Form& detalhe, QWidget& aba) : detalhe_(detalhe)
{
    criaDatasets();
    criaControles(aba);
}

AbaFinanceiro::~AbaFinanceiro() { delete F_NotasEntradaDetalheCusto; }

void AbaFinanceiro::CriaEditores()
{
    // The guard makes a second call harmless. The commands test the same pointer before using the
    // dialog, so the page also works while no dialog has been created.
    if (!F_NotasEntradaDetalheCusto) createForm(F_NotasEntradaDetalheCusto);
}

void AbaFinanceiro::criaDatasets()
{
    const QString tag = QString::fromLatin1(Tag);
    // The outer joins keep a row in the grid even when its commitment, cost object or account is
    // empty or not found. The joined descriptions and CONTA are for display and checks; the update
    // statements below never write them.
    Q_DistribuicaoCusto = consulta(&detalhe_, "Q_DistribuicaoCusto", {
        QStringLiteral("SELECT ") + tag + QStringLiteral(" C.*, E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO,"),
        QStringLiteral("       CC.DESCRICAO DESCRICAO_CONTA_CONTABIL, CC.CONTA"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA_CUSTO C"),
        QStringLiteral("  LEFT JOIN KALVO_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO"),
        QStringLiteral("  LEFT JOIN KALVO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" ORDER BY C.ID_NOTA_ENTRADA_CUSTO")}, true);
    Upd_DistribuicaoCusto = new plat::db::UpdateSql(&detalhe_);
    Upd_DistribuicaoCusto->setObjectName(QStringLiteral("Upd_DistribuicaoCusto"));
    Q_DistribuicaoCusto->setUpdateObject(Upd_DistribuicaoCusto);
    // The invoice key and ORIGEM are left out, so an edit can't move a row to another invoice or
    // change where it came from. The row is found by the OLD_ value of its key.
    Upd_DistribuicaoCusto->modifySql.assign({
        QStringLiteral("UPDATE ") + tag + QStringLiteral(" KALVO_MAT.NOTA_ENTRADA_CUSTO SET"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO,"),
        QStringLiteral("  CODIGO_EMPENHO = :CODIGO_EMPENHO,"),
        QStringLiteral("  CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL,"),
        QStringLiteral("  VALOR = :VALOR"),
        QStringLiteral(" WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO")});
    // The key is bound from the row, not produced by the statement, so novaDistribuicao must have
    // drawn it from the sequence before the row is written.
    Upd_DistribuicaoCusto->insertSql.assign({
        QStringLiteral("INSERT ") + tag + QStringLiteral(" INTO KALVO_MAT.NOTA_ENTRADA_CUSTO"),
        QStringLiteral("  (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, CODIGO_CONTA_CONTABIL, VALOR, ORIGEM)"),
        QStringLiteral("VALUES (:ID_NOTA_ENTRADA_CUSTO, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO,"),
        QStringLiteral("        :CODIGO_CONTA_CONTABIL, :VALOR, :ORIGEM)")});
    Upd_DistribuicaoCusto->deleteSql.assign({
        QStringLiteral("DELETE ") + tag + QStringLiteral(" FROM KALVO_MAT.NOTA_ENTRADA_CUSTO"),
        QStringLiteral(" WHERE ID_NOTA_ENTRADA_CUSTO = :OLD_ID_NOTA_ENTRADA_CUSTO")});
    DS_DistribuicaoCusto = new plat::db::DataSource(&detalhe_);
    // The row dialog finds this source by its name, so renaming it here breaks that binding.
    DS_DistribuicaoCusto->setObjectName(QStringLiteral("DS_DistribuicaoCusto"));
    DS_DistribuicaoCusto->setDataSet(Q_DistribuicaoCusto);

    // A sum without GROUP BY returns one row even for an invoice with no distribution, and NVL
    // turns its null into 0. For an invoice of 1000.00 with rows of 600.00 and 150.25 it gives
    // 750.25 distributed and 249.75 left. It reads the tables, so changes still waiting in the
    // update cache or in an unsaved invoice don't count.
    Q_Total_Custo = consulta(&detalhe_, "Q_Total_Custo", {
        QStringLiteral("SELECT ") + tag + QStringLiteral(" NVL(SUM(C.VALOR), 0) VALOR_DISTRIBUIDO,"),
        QStringLiteral("       ROUND(NVL((SELECT N.VALOR_TOTAL FROM KALVO_MAT.NOTA_ENTRADA N"),
        QStringLiteral("                   WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA), 0) - NVL(SUM(C.VALOR), 0), 2) A_DISTRIBUIR"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA_CUSTO C"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA")}, false);
    DS_Total_Custo = new plat::db::DataSource(&detalhe_);
    DS_Total_Custo->setObjectName(QStringLiteral("DS_Total_Custo"));
    DS_Total_Custo->setDataSet(Q_Total_Custo);

    // Returns a row when the invoice also has an item-level distribution for the same commitment.
    // The modify command takes any result as a sign that the row is ruled by the items.
    Q_validaAlteracaoDistribuicao = consulta(&detalhe_, "Q_validaAlteracaoDistribuicao", {
        QStringLiteral("SELECT ") + tag + QStringLiteral(" C.ID_NOTA_ENTRADA_CUSTO FROM KALVO_MAT.NOTA_ENTRADA_CUSTO C"),
        QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND C.CODIGO_EMPENHO = :CODIGO_EMPENHO"),
        QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA I"),
        QStringLiteral("                WHERE I.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("                  AND I.CODIGO_EMPENHO = C.CODIGO_EMPENHO)")}, false);

    // The format is set after each opening, when the fields are there to receive it; findField
    // lets a missing column pass without an error.
    Q_DistribuicaoCusto->afterOpen = [](plat::db::DataSet& d) {
        if (plat::db::Field* f = d.findField(QStringLiteral("VALOR"))) f->displayFormat = QStringLiteral(",0.00");
    };
    Q_Total_Custo->afterOpen = [](plat::db::DataSet& d) {
        for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
            if (plat::db::Field* f = d.findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral(",0.00");
    };
    Q_DistribuicaoCusto->onNewRecord = [this](plat::db::DataSet&) { novaDistribuicao(); };
    // An abort raised in this handler stops the post, so the row stays in edit and the user can
    // correct it.
    Q_DistribuicaoCusto->beforePost = [this](plat::db::DataSet&) { antesDeGravarDistribuicao(); };
    Q_DistribuicaoCusto->afterScroll = [this](plat::db::DataSet&) { aposRolar(); };
}

void AbaFinanceiro::criaControles(QWidget& aba)
{
    // A page that already has a box layout keeps it and the group is appended; the cast gives null
    // for a page with no layout, and a new one is made.
    auto* pagina = qobject_cast<QBoxLayout*>(aba.layout());
    if (!pagina) pagina = new QVBoxLayout(&aba);
    auto* grupo = new GroupBox(QString::fromUtf8("Distribuição Financeira"), &aba);
    grupo->setObjectName(QStringLiteral("GroupBoxDistribuicao"));
    auto* lg = new QVBoxLayout(grupo);

    auto* barra = new QHBoxLayout;
    auto botao = [&](const char* nome, const char* caption) {
        auto* b = new ToolButton(QString::fromUtf8(caption), grupo);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(80);
        barra->addWidget(b);
        return b;
    };
    b_AdicionaCusto = botao("b_AdicionaCusto", "&Adiciona");
    b_ModificaCusto = botao("b_ModificaCusto", "M&odifica");
    b_ExcluiCusto = botao("b_ExcluiCusto", "E&xclui");
    barra->addSpacing(16);

    Panel19 = new Panel(grupo);
    Panel19->setObjectName(QStringLiteral("Panel19"));
    auto* lt = new QHBoxLayout(Panel19);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(new Label(QStringLiteral("Tabela"), Panel19));
    Edit2 = new Edit(Panel19);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    lt->addWidget(Edit2);
    SpeedButton11 = new ToolButton(QStringLiteral("..."), Panel19);
    SpeedButton11->setObjectName(QStringLiteral("SpeedButton11"));
    lt->addWidget(SpeedButton11);
    SpeedButton12 = new ToolButton(QStringLiteral("Aplicar"), Panel19);
    SpeedButton12->setObjectName(QStringLiteral("SpeedButton12"));
    lt->addWidget(SpeedButton12);
    Label39 = new Label(QString(), Panel19);
    Label39->setObjectName(QStringLiteral("Label39"));
    lt->addWidget(Label39, 1);
    barra->addWidget(Panel19, 1);
    barra->addStretch(1);
    lg->addLayout(barra);

    DBGrid9 = new grid::DataGrid(grupo);
    DBGrid9->setObjectName(QStringLiteral("DBGrid9"));
    DBGrid9->setDataSource(DS_DistribuicaoCusto);
    // The grid takes no typing, inserting or deleting of its own. Changes go through the commands,
    // which check dates, rights and balance before the row dialog opens.
    DBGrid9->setReadOnly(true);
    DBGrid9->allowInsert = false;
    DBGrid9->allowDelete = false;
    DBGrid9->setGroupByBoxVisible(false);
    // ConfiguraGrade addresses these columns by position: 1 is the commitment description, 4 and 5
    // are the account's code and description. Reordering the list means changing those indexes
    // too.
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Cód.", .campo = "CODIGO_EMPENHO", .largura = 80},
        {.caption = "Empenho", .campo = "DESCRICAO_EMPENHO", .largura = 200},
        {.caption = "Cód.", .campo = "CODIGO_OBJETO_CUSTO", .largura = 60},
        {.caption = "Objeto Custo", .campo = "DESCRICAO_OBJETO_CUSTO", .largura = 180},
        {.caption = "Cód.", .campo = "CONTA", .largura = 80},
        {.caption = "Conta Contábil", .campo = "DESCRICAO_CONTA_CONTABIL", .largura = 180},
        {.caption = "Valor", .campo = "VALOR", .largura = 100}};
    C_EntryGrid::DeclaraColunas(*DBGrid9, colunas);
    lg->addWidget(DBGrid9, 1);

    // The totals panel.
    auto* totais = new QHBoxLayout;
    auto total = [&](const char* caption, const char* nome, plat::db::DataSource* fonte, const char* campo) {
        totais->addWidget(new Label(QString::fromUtf8(caption), grupo));
        auto* t = new DbText(grupo);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(fonte);
        t->setDataField(QString::fromLatin1(campo));
        t->setMinimumWidth(100);
        totais->addWidget(t);
        return t;
    };
    // The invoice value comes from the list form's data source, looked up by name once, here; that
    // form must therefore exist before this page is built. The other two totals use this page's
    // own query.
    DBTextValorNota = total("Valor Nota", "DBTextValorNota", plat::db::findDataSource(QStringLiteral("F_NotasEntrada.DS_Nota_Entrada")),
                            "VALOR_TOTAL");
    DBTextDistribuido = total("Distribuído", "DBTextDistribuido", DS_Total_Custo, "VALOR_DISTRIBUIDO");
    DBTextADistribuir = total("A Distribuir", "DBTextADistribuir", DS_Total_Custo, "A_DISTRIBUIR");
    totais->addStretch(1);
    lg->addLayout(totais);
    pagina->addWidget(grupo, 1);

    // The grid's menu: its keys act inside the grid only.
    PopupCusto = new PopupMenu(QStringLiteral("PopupCusto"), DBGrid9);
    auto item = [&](const char* nome, const char* caption, const char* tecla) {
        MenuItem* m = PopupCusto->addItem(QString::fromLatin1(nome), QString::fromUtf8(caption), QString::fromLatin1(tecla));
        // The action is taken off the window and given to the grid with a context limited to the
        // grid and its children. Left on the window, Enter, Ins and Ctrl+Del would also fire while
        // the user works in other fields of the detail.
        if (QWidget* janela = DBGrid9->window()) janela->removeAction(m);
        m->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        DBGrid9->addAction(m);
        return m;
    };
    AdicionaCusto1 = item("AdicionaCusto1", "A&diciona", "Ins");
    ModificaCusto1 = item("ModificaCusto1", "&Modifica", "Enter");
    ExcluiCusto1 = item("ExcluiCusto1", "&Exclui", "Ctrl+Del");
    PopupCusto->attachTo(DBGrid9);

    // Button, menu item and, for modify, double click all lead to the same method. A disabled
    // button does not stop the other routes, which is why the row commands test the button's
    // enabled state themselves.
    events(b_AdicionaCusto).onClick = [this](QWidget*) { b_AdicionaCustoClick(); };
    events(b_ModificaCusto).onClick = [this](QWidget*) { b_ModificaCustoClick(); };
    events(b_ExcluiCusto).onClick = [this](QWidget*) { b_ExcluiCustoClick(); };
    events(SpeedButton11).onClick = [this](QWidget*) { SpeedButton11Click(); };
    events(SpeedButton12).onClick = [this](QWidget*) { SpeedButton12Click(); };
    AdicionaCusto1->onClick = [this](MenuItem&) { b_AdicionaCustoClick(); };
    ModificaCusto1->onClick = [this](MenuItem&) { b_ModificaCustoClick(); };
    ExcluiCusto1->onClick = [this](MenuItem&) { b_ExcluiCustoClick(); };
    DBGrid9->onDoubleClick = [this](grid::DataGrid&) { b_ModificaCustoClick(); };
    DBGrid9->onTitleClick = [](grid::DataGrid& g, int coluna) { C_PesquisaGlobal::OrdenaGridPorTitulo(g, coluna); };
}

// ---- Opening ----

void AbaFinanceiro::ConfiguraGrade(int plano_contas_unificado, bool abaItensVisivel)
{
    // Kept as the fallback for the checks before posting, used when the PlanoContas hook is not
    // set.
    plano_ = plano_contas_unificado;
    const bool unificado = plano_contas_unificado == 1;
    // The distribution table can be applied only under the unified chart and while the items tab
    // is hidden; otherwise its whole panel disappears.
    Panel19->setVisible(unificado && !abaItensVisivel);
    // Under the unified chart the commitment code is itself a ledger account, so its column takes
    // that caption and the separate account columns would be redundant.
    DBGrid9->column(1).caption = unificado ? QString::fromUtf8("Conta Contábil") : QStringLiteral("Empenho");
    DBGrid9->column(4).visible = !unificado;
    DBGrid9->column(5).visible = !unificado;
    DBGrid9->columnsChanged();
}

void AbaFinanceiro::Abre(const Variant& sequencialNota)
{
    // The key is remembered because Reabre, the totals, new rows and the title check all use it
    // later without being given the invoice again.
    sequencialNota_ = sequencialNota;
    Reabre();
}

void AbaFinanceiro::Reabre()
{
    // The query is closed before the new key is bound and opened again, so the rows shown always
    // belong to the remembered invoice.
    Q_DistribuicaoCusto->close();
    Q_DistribuicaoCusto->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    Q_DistribuicaoCusto->open();
    // Called explicitly because the scroll handler skips the totals of an invoice in situation F,
    // which would otherwise keep the figures of the previous one.
    ReabreTotal();
}

void AbaFinanceiro::ReabreTotal()
{
    Q_Total_Custo->close();
    Q_Total_Custo->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    Q_Total_Custo->open();
}

Variant AbaFinanceiro::valorNota(const char* campo) const
{
    // An unset hook, a closed query and an absent field all give null, so callers treat "no
    // invoice" and "no value" alike.
    Query* n = Nota ? Nota() : nullptr;
    plat::db::Field* f = n && n->active() ? n->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

double AbaFinanceiro::numeroTotal(const char* campo) const
{
    // A closed or empty total reads as 0, so callers can compare the figure without testing the
    // query first.
    if (!Q_Total_Custo->active() || Q_Total_Custo->isEmpty()) return 0;
    const plat::db::Field& f = Q_Total_Custo->field(QString::fromLatin1(campo));
    return f.isNull() ? 0 : f.asFloat();
}

void AbaFinanceiro::aposRolar()
{
    // Moving between rows refreshes the totals, at the cost of one query per move. An invoice in
    // situation F is left out.
    if (valorNota("SITUACAO").toString() != QLatin1String("F")) ReabreTotal();
}

bool AbaFinanceiro::VerificaDistribuicao(double valor, bool abaVisivel)
{
    // With the tab hidden the check passes without touching the database, so such an invoice can
    // always be closed as far as this check goes.
    if (!abaVisivel) return true;
    // Read afresh, because rows may have changed since the totals were last shown. A distributed
    // 100.004 against an invoice of 100.00 then agrees, as both become the same text, while 99.99
    // does not.
    ReabreTotal();
    // Amounts that must agree are compared to the cent, as their texts.
    const QString distribuido = dinheiro(numeroTotal("VALOR_DISTRIBUIDO"));
    const QString nota = dinheiro(valor);
    if (distribuido == nota) return true;
    messageDlg(QStringLiteral("O total do rateio custo ( ") + distribuido + QString::fromUtf8(" ) não confere com o ") +
                   QStringLiteral("\n") + QStringLiteral("valor da nota ( ") + nota + QStringLiteral(" ) !"),
               MsgType::Error, Btn::Ok);
    return false;
}

// ---- Commands ----

void AbaFinanceiro::verificaDataEntrada()
{
    const Variant inicio = U_KALVO::LeConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    const Variant entrada = valorNota("DATA_ENTRADA");
    // Without a configured start date or an entry date there is nothing to compare, and the
    // command goes on.
    if (inicio.isEmptyOrNull() || entrada.isEmptyOrNull()) return;
    // The dates are compared as numbers. An entry on the start date itself passes, and only an
    // earlier one is refused.
    if (entrada.toDouble() < inicio.toDouble())
        falha("Data de Entrada menor que a Data do Sistema de Custo!!!", MsgType::Warning);
}

void AbaFinanceiro::gravaNotaSeEditando()
{
    Query* n = Nota ? Nota() : nullptr;
    if (!n) return;
    // Only an invoice with pending changes is saved. The save has to come before the totals are
    // read or a table is applied, since both work from the invoice stored in the database.
    const auto s = n->state();
    if ((s == plat::db::DataSetState::Edit || s == plat::db::DataSetState::Insert) && GravaNota) GravaNota();
}

void AbaFinanceiro::b_AdicionaCustoClick()
{
    // 1.
    if (!b_AdicionaCusto->isEnabled()) return;
    verificaDataEntrada();
    // 2.
    gravaNotaSeEditando();
    // 3.
    ReabreTotal();
    // Both conditions are needed. An invoice of 500.00 with 500.00 distributed is refused, but one
    // of value 0 without rows also has nothing left and may still receive its first row.
    if (numeroTotal("A_DISTRIBUIR") == 0 && numeroTotal("VALOR_DISTRIBUIDO") > 0)
        falha("Não há mais Saldo a ser Distribuído!!!", MsgType::Warning);
    // 4.
    if (F_NotasEntradaDetalheCusto) F_NotasEntradaDetalheCusto->NovoRegistro(*Q_DistribuicaoCusto);
    // 5.
    ReabreTotal();
}

void AbaFinanceiro::novaDistribuicao()
{
    Query& q = *Q_DistribuicaoCusto;
    // Runs when the dataset starts a new row and fills what the user does not type: the key, the
    // invoice and the origin. The insert statement binds all three from the row.
    q.field(QStringLiteral("ID_NOTA_ENTRADA_CUSTO")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_MAT.SQ_NOTA_ENTRADA_CUSTO")));
    q.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    q.field(QStringLiteral("ORIGEM")).setValue(QStringLiteral("M"));
    // The totals are read again just before the value is proposed. With 600.00 of 1000.00 already
    // distributed, the new row starts at 400.00, which closes the invoice unless the user changes
    // it.
    ReabreTotal();
    q.field(QStringLiteral("VALOR")).setValue(Q_Total_Custo->field(QStringLiteral("A_DISTRIBUIR")).value());
}

void AbaFinanceiro::verificaPermissao(bool excluir)
{
    // USER is the account of the current database session, so the rights are those of whoever is
    // logged in. Null rights count as 0.
    auto f = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) +
                           QStringLiteral(" NVL(PERMITE_EXCLUIR_DISTRIB_FIN, 0) PERMITE_EXCLUIR_DISTRIB_FIN, NVL(ALTERAR_DISTRIBUICAO, 0) ALTERAR_DISTRIBUICAO"),
                       QStringLiteral("  FROM KALVO_RH.FUNCIONARIO WHERE USERNAME = USER")},
                      {});
    // A login without an employee row is refused like one without the right. The same column
    // decides for changing and deleting; excluir only selects the wording.
    if (!f || inteiroDe(f->field(QStringLiteral("PERMITE_EXCLUIR_DISTRIB_FIN"))) == 0)
        falha(excluir ? "Usuário não possui permissão para excluir a Distribuição Financeira !"
                      : "Usuário não possui permissão para alterar a Distribuição Financeira !",
              MsgType::Information);
    const Variant aprovacao = U_KALVO::LeConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"));
    // Titles matter only when payment approval is configured as 1. A user with
    // ALTERAR_DISTRIBUICAO set passes without the title query being run.
    if (aprovacao.isEmptyOrNull() || aprovacao.toDouble() != 1) return;
    if (inteiroDe(f->field(QStringLiteral("ALTERAR_DISTRIBUICAO"))) != 0) return;
    // Every title of the invoice counts, whichever is current in the detail's list.
    auto aprovado = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" 1 FROM KALVO_FIN.V_TITULO_PAGAR T"),
                              QStringLiteral(" WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
                              QStringLiteral("   AND T.SITUACAO_APROVACAO IN ('A', 'V') AND NVL(T.ORIGEM, ' ') <> 'P'")},
                             {{"SEQUENCIAL_NOTA_ENTRADA", sequencialNota_}});
    if (aprovado)
        falha(excluir ? "Usuário não possui permissão para excluir a Distribuição Financeira de Títulos Aprovados ou Vistados !"
                      : "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !",
              MsgType::Information);
}

void AbaFinanceiro::b_ModificaCustoClick()
{
    Query& q = *Q_DistribuicaoCusto;
    if (!q.active() || q.isEmpty()) return;
    // 1.
    Q_validaAlteracaoDistribuicao->close();
    Q_validaAlteracaoDistribuicao->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    Q_validaAlteracaoDistribuicao->param(QStringLiteral("CODIGO_EMPENHO")).setValue(texto(q.field(QStringLiteral("CODIGO_EMPENHO"))));
    Q_validaAlteracaoDistribuicao->open();
    if (!Q_validaAlteracaoDistribuicao->isEmpty())
        falha("Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item. "
              "Por favor, altere a distribuição pelo item !",
              MsgType::Information);
    // 2.
    if (!b_ModificaCusto->isEnabled()) return;
    // 3.-4.
    verificaPermissao(false);
    // 5.-6. A failed save of the invoice is shown, its changes dropped; the row opens all the same.
    try {
        gravaNotaSeEditando();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageBox(QString::fromUtf8(e.what()), QString::fromUtf8("Atenção"), Btn::Ok, MsgType::Warning);
        if (Query* n = Nota ? Nota() : nullptr) {
            // The cancel drops the changes that could not be saved, and edit puts the invoice back
            // into the state that a successful save would have left it in.
            n->cancel();
            n->edit();
        }
    }
    if (F_NotasEntradaDetalheCusto) {
        F_NotasEntradaDetalheCusto->vchecaFormShow = false;
        F_NotasEntradaDetalheCusto->AlteraRegistro(q);
    }
    // The dialog may have changed the value, so the totals are read again whether the user
    // confirmed or cancelled.
    ReabreTotal();
}

void AbaFinanceiro::b_ExcluiCustoClick()
{
    Query& q = *Q_DistribuicaoCusto;
    if (!b_ExcluiCusto->isEnabled() || !q.active() || q.isEmpty()) return;
    // The right is checked before the dialog is asked to delete, so a refusal leaves the row
    // untouched.
    verificaPermissao(true);
    if (F_NotasEntradaDetalheCusto) F_NotasEntradaDetalheCusto->ExcluiRegistro(q);
    ReabreTotal();
}

void AbaFinanceiro::SpeedButton11Click()
{
    auto* dlg = C_PesquisaGlobal5::F_PesquisaGlobal5;
    if (!dlg) return;
    Result = dlg->Open(QString::fromUtf8("SELECT /*PRG #1754*/ t.id_tabela_rateio \"Tabela\", t.descricao \"Descrição\" FROM kalvo_ger.tabela_rateio t"),
                       1, 1, 1, C_PesquisaGlobal5::pgWordSearch, QString());
    // A cancelled search leaves Result null, while the table shown in Edit2 and Label39 stays as
    // it was.
    if (Result.isNull()) return;
    Edit2->setText(Result.toString());
    // The chosen table's description, quoted by the confirmation.
    const Variant descricao = U_KALVO::BuscaCampo(QStringLiteral("kalvo_ger.tabela_rateio"), QStringLiteral("descricao"),
                                                  QStringLiteral("id_tabela_rateio"), QString(), Result);
    Label39->setText(descricao.isEmptyOrNull() ? QString() : descricao.toString());
}

void AbaFinanceiro::SpeedButton12Click()
{
    // 1.-2.
    verificaDataEntrada();
    // The database procedure below works on the stored invoice, so pending changes are written
    // first. This happens even when no table has been chosen and the command ends at the next
    // test.
    gravaNotaSeEditando();
    // 3.
    if (Edit2->text().isEmpty()) return;
    if (messageDlg(QString::fromUtf8("Deseja incluir a Distribuição Financeira com base na Tabela ") + Label39->text() + QStringLiteral("?"),
                   MsgType::Confirmation, Btn::YesNo) != plat::ui::Result::Yes)
        return;
    const int tabela = plat::strToInt(Edit2->text().trimmed());
    // The procedure creates the rows in the database and the block commits them itself, so from
    // here they can't be taken back by cancelling the invoice.
    Query bloco;
    bloco.sql.assign({QStringLiteral(" begin     "),
                      QStringLiteral("   kalvo_ger.pkg_tabela_rateio_item.incluir_nota_entrada_custo(:p_id_tabela_rateio, :p_sequencial_nota_entrada); "),
                      QStringLiteral("   commit; "), QStringLiteral(" end;      ")});
    bloco.param(QStringLiteral("p_id_tabela_rateio")).setValue(tabela);
    bloco.param(QStringLiteral("p_sequencial_nota_entrada")).setValue(sequencialNota_);
    bloco.execSql();
    // The rows were written behind the dataset's back, so both the grid and the totals have to be
    // fetched again.
    Reabre();
}

// ---- Checks before a row is posted ----

void AbaFinanceiro::antesDeGravarDistribuicao()
{
    Query& q = *Q_DistribuicaoCusto;
    auto* dlg = F_NotasEntradaDetalheCusto;
    // The checks run from the general to the specific and stop at the first failure. Those after
    // the first block need a commitment, and the last group applies only under the unified chart.
    const Variant empresa = valorNota("CODIGO_EMPRESA");
    const Variant empenho = texto(q.field(QStringLiteral("CODIGO_EMPENHO")));
    const plat::db::Field& objeto = q.field(QStringLiteral("CODIGO_OBJETO_CUSTO"));
    QWidget* focoObjeto = dlg ? dlg->DBEdit1 : nullptr;
    QWidget* focoConta = dlg ? dlg->DBEdit3 : nullptr;

    // 1. A commitment and a cost object: the cost object must be the user's for it.
    if (!empenho.isNull() && preenchido(objeto)) {
        // The detail's current setting wins over the value stored when the grid was configured.
        const int plano = PlanoContas ? PlanoContas() : plano_;
        if (plano != 0) {
            // Under a chart other than 0 the commitment code is looked up as an account code. The
            // account must have no children, and the cost object must be active and assigned to
            // the logged-in user. The empresa bind serves the condition added by ContaDaEmpresa.
            auto permitido = primeira({
                QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" O.CODIGO_OBJETO_CUSTO"),
                QStringLiteral("  FROM KALVO_GER.OBJETO_CUSTO O"),
                QStringLiteral(" INNER JOIN KALVO_GER.OBJETO_CUSTO_FUNCIONARIO OCF ON OCF.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                QStringLiteral(" INNER JOIN KALVO_RH.FUNCIONARIO FU ON FU.CODIGO_FUNCIONARIO = OCF.CODIGO_FUNCIONARIO AND FU.USERNAME = USER"),
                QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CONTA = :empenho AND ") +
                    U_KALVO::ContaDaEmpresa(QStringLiteral("C")),
                QStringLiteral("   AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0"),
                QStringLiteral("  LEFT JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_CONTA_CONTABIL = C.CODIGO_CONTA_CONTABIL"),
                QStringLiteral("   AND X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1")},
                {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objeto.value()}});
            Query* conta = dlg ? dlg->Q_ContaContabil : nullptr;
            // A missing permission blocks the row only when the dialog's account reports more than
            // one cost object. With a count of 3 the post is refused; with 1 or 0, or with the
            // account query closed, it goes on.
            const bool variosObjetos = conta && conta->active() && !conta->isEmpty() &&
                                       inteiroDe(conta->field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) > 1;
            if (!permitido && variosObjetos)
                falha("Objeto Custo e Conta Contábil não cadastrados ou não permitido para o usuário!", MsgType::Warning, focoObjeto);
        } else {
            // With plan 0 the rule is stricter: the exact combination of commitment, company and
            // cost object must be registered, and the object must be among those of the user.
            auto permitido = primeira({
                QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" EC.CODIGO_OBJETO_CUSTO FROM KALVO_GER.EMPENHO_CONTA EC"),
                QStringLiteral(" WHERE EC.CODIGO_EMPENHO = :empenho AND EC.CODIGO_EMPRESA = :empresa AND EC.CODIGO_OBJETO_CUSTO = :objeto"),
                QStringLiteral("   AND EC.CODIGO_OBJETO_CUSTO IN (") + U_KALVO::ObjetosDoUsuario() + QStringLiteral(")")},
                {{"empenho", empenho}, {"empresa", empresa}, {"objeto", objeto.value()}});
            if (!permitido)
                falha("Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!", MsgType::Warning, focoObjeto);
        }
        // Applies under both charts, but only to rows with a cost object, since it belongs to the
        // outer condition.
        auto grupo = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" G.TIPO FROM KALVO_GER.EMPENHO E"),
                               QStringLiteral(" INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO"),
                               QStringLiteral(" WHERE E.CODIGO_EMPENHO = :empenho AND G.TIPO IN ('D', 'I')")},
                              {{"empenho", empenho}});
        if (!grupo)
            falha("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !", MsgType::Error);
    }
    // 2.
    if (empenho.isNull()) return;
    // 3. The account code gives the account's key.
    if (preenchido(q.field(QStringLiteral("CONTA")))) {
        // The user works with the account code, but the table stores the account's key. The lookup
        // is limited to the invoice's company and also tells whether the account has children, as
        // only a last-level account may be used.
        auto conta = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) +
                                   QStringLiteral(" C.CODIGO_CONTA_CONTABIL, KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) FILHOS"),
                               QStringLiteral("  FROM KALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = :conta AND ") +
                                   U_KALVO::ContaDaEmpresa(QStringLiteral("C"))},
                              {{"conta", texto(q.field(QStringLiteral("CONTA")))}, {"empresa", empresa}});
        if (!conta) falha("Conta Contábil inválida !", MsgType::Error, focoConta);
        if (inteiroDe(conta->field(QStringLiteral("FILHOS"))) == 1) falha("Conta Contábil não é do último nível !", MsgType::Error, focoConta);
        // Written into the row before it is posted, so the insert and update statements pick it
        // up.
        q.field(QStringLiteral("CODIGO_CONTA_CONTABIL")).setValue(conta->field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value());
    }
    // 4. The unified chart: the account's cost objects and the commitment as a ledger account.
    if (!dlg || dlg->plano_contas_unificado != 1) return;
    // Must run before Q_ContaContabil is read below, so that the flags belong to this row's
    // commitment and not to one looked up earlier in the dialog.
    dlg->verifica_conta_contabil(q.field(QStringLiteral("CODIGO_EMPENHO")).value());
    Query& contaEmpenho = *dlg->Q_ContaContabil;
    const bool temConta = contaEmpenho.active() && !contaEmpenho.isEmpty();
    // An account with at least one linked cost object accepts only active objects linked to it. An
    // empty object matches nothing and is refused as well.
    if (temConta && inteiroDe(contaEmpenho.field(QStringLiteral("POSSUI_OBJETO_CUSTO"))) >= 1) {
        auto ligado = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" 1 FROM KALVO_GER.OBJETO_CUSTO O"),
                                QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                                QStringLiteral(" WHERE O.CODIGO_OBJETO_CUSTO = :objeto AND O.ATIVO = 1 AND X.CODIGO_CONTA_CONTABIL = :conta")},
                               {{"objeto", q.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).value()},
                                {"conta", contaEmpenho.field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value()}});
        if (!ligado)
            falha("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", MsgType::Error, focoObjeto);
    }
    // An account that doesn't use cost centres, or one that wasn't found, must not carry a cost
    // object, so any entered value is removed. This comes after the link check, which still needs
    // the value as entered.
    if (!temConta || inteiroDe(contaEmpenho.field(QStringLiteral("POSSUI_CENTRO_CUSTO"))) == 0)
        q.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).clear();
    if (preenchido(q.field(QStringLiteral("CODIGO_EMPENHO")))) {
        // Last, the commitment must be active and marked as financial, and its code must match a
        // childless account of the invoice's company. Failing one of these conditions gives the
        // same message, which names the likely causes together.
        auto valido = primeira({QStringLiteral("SELECT ") + QString::fromLatin1(Tag) + QStringLiteral(" 1 FROM KALVO_GER.EMPENHO E"),
                                QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO AND ") +
                                    U_KALVO::ContaDaEmpresa(QStringLiteral("C")),
                                QStringLiteral(" WHERE E.CODIGO_EMPENHO = :empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                                QStringLiteral("   AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0")},
                               {{"empenho", texto(q.field(QStringLiteral("CODIGO_EMPENHO")))}, {"empresa", empresa}});
        if (!valido)
            falha("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                  "É necessário configurá-la no cadastro de Plano de Contas! ",
                  MsgType::Error);
    }
}

} // namespace U_NotasEntradaDetalhe
