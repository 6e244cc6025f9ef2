// The bar-code type editor and its layout fields.
#include "payment_instructions/U_TipoCodBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "payment_instructions/U_Config_Boleto.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_TipoCodBar {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Query;
using U_Config_Boleto::F_Config_Boleto;

// Edits one bar-code type together with the list of its layout fields. The type row belongs to a
// data source found by name, while the fields are loaded by a query of this form, filtered by the
// type's key. The grid only shows them: the buttons, the menu and a double click hand the query to
// F_Config_Boleto, and the query's own events fill in new rows and check names. A type being
// edited is stored before its fields are touched, and the list is reloaded after an addition or
// change.
TF_TipoCodBar* F_TipoCodBar = nullptr;

namespace {

using plat::u;

// True while the row holds changes not yet posted; a null data set counts as not editing.
bool editando(const DataSet* ds) { return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert); }

// The column list of the insert statement. Its order must match the parameters in the values
// clause one for one, or values land in the wrong columns.
const char* const kColunas = "SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM, DESCRICAO, NOME_CAMPO, "
                             "POSICAO, TAMANHO, TIPO";

} // namespace

TF_TipoCodBar::TF_TipoCodBar(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Tipo de CodBar"));

    Q_Config_Boleto = new Query(this);
    Q_Config_Boleto->setObjectName(QStringLiteral("Q_Config_Boleto"));
    // Rows are read from the view but written to the table Config_Boleto, so a view column such as
    // DESCRICAO_TIPO can be shown though no statement below writes it. Sorting by Tipo first keeps
    // the rows of a group together.
    Q_Config_Boleto->sql.assign({QStringLiteral("Select /*PRG# 3467*/ * from KALVO_FIN.v_Config_Boleto"),
                                 QStringLiteral(" where ID_TIPO_CODBAR = :ID_TIPO_CODBAR"),
                                 QStringLiteral(" Order by Tipo, Ordem")});
    // Posted rows are held in the query until the updates are applied, and then go out through the
    // statements of Upd_Config_Boleto.
    Q_Config_Boleto->cachedUpdates = true;
    Upd_Config_Boleto = new plat::db::UpdateSql(this);
    Upd_Config_Boleto->setObjectName(QStringLiteral("Upd_Config_Boleto"));
    // The "--" remark runs to the end of its line, so the text after it must stay in a separate
    // string of the list; joined to the first, it would become part of the remark.
    Upd_Config_Boleto->insertSql.assign(
        {QStringLiteral("insert into KALVO_FIN.Config_Boleto --PRG# 3467"),
         QStringLiteral("  (") + QLatin1String(kColunas) + u')',
         QStringLiteral("values (:SEQUENCIAL_CONFIG_BOLETO, :CODIGO_BANCO, :ID_TIPO_CODBAR, :ORDEM, :DESCRICAO, :NOME_CAMPO,"),
         QStringLiteral("        :POSICAO, :TAMANHO, :TIPO)")});
    // The key is among the columns set, so the row is found by its OLD_ value, the one it had when
    // read.
    Upd_Config_Boleto->modifySql.assign(
        {QStringLiteral("update KALVO_FIN.Config_Boleto --PRG# 3467"),
         QStringLiteral("   set SEQUENCIAL_CONFIG_BOLETO = :SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO = :CODIGO_BANCO,"),
         QStringLiteral("       ID_TIPO_CODBAR = :ID_TIPO_CODBAR, ORDEM = :ORDEM, DESCRICAO = :DESCRICAO, NOME_CAMPO = :NOME_CAMPO,"),
         QStringLiteral("       POSICAO = :POSICAO, TAMANHO = :TAMANHO, TIPO = :TIPO"),
         QStringLiteral(" where SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO")});
    Upd_Config_Boleto->deleteSql.assign({QStringLiteral("delete from KALVO_FIN.Config_Boleto --PRG# 3467"),
                                         QStringLiteral(" where SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO")});
    Q_Config_Boleto->setUpdateObject(Upd_Config_Boleto);
    Q_Config_Boleto->afterInsert = [this](DataSet&) { Q_Config_BoletoAfterInsert(); };
    Q_Config_Boleto->beforePost = [this](DataSet&) { Q_Config_BoletoBeforePost(); };
    DS_Config_Boleto = new plat::db::DataSource(this);
    DS_Config_Boleto->setObjectName(QStringLiteral("DS_Config_Boleto"));
    DS_Config_Boleto->setDataSet(Q_Config_Boleto);

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* v = new QVBoxLayout(corpo);
    auto* g = new QGridLayout;
    DBEdit1 = new DbEdit(corpo);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setDataField(QStringLiteral("ID_TIPO_CODBAR"));
    // The key of the type is shown but cannot be typed, as the layout fields refer to it.
    DBEdit1->setReadOnly(true);
    DBEdit2 = new DbEdit(corpo);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setDataField(QStringLiteral("DESCRICAO"));
    Chk_Padrao = new DbCheckBox(u("Padrão"), corpo);
    Chk_Padrao->setObjectName(QStringLiteral("Chk_Padrao"));
    Chk_Padrao->valueChecked = QStringLiteral("1");
    Chk_Padrao->valueUnchecked = QStringLiteral("0");
    Chk_Padrao->setDataField(QStringLiteral("CODIGO_BARRA_PADRAO"));
    g->addWidget(new Label(u("Código"), corpo), 0, 0);
    g->addWidget(DBEdit1, 0, 1);
    g->addWidget(new Label(u("Descrição"), corpo), 1, 0);
    g->addWidget(DBEdit2, 1, 1);
    g->addWidget(Chk_Padrao, 1, 2);
    g->setColumnStretch(1, 1);
    v->addLayout(g);

    auto* h = new QHBoxLayout;
    grdCfgBoleto = new grid::DataGrid(corpo);
    grdCfgBoleto->setObjectName(QStringLiteral("grdCfgBoleto"));
    grdCfgBoleto->setDataSource(DS_Config_Boleto);
    grdCfgBoleto->allowInsert = false;
    grdCfgBoleto->allowDelete = false;
    // Changes must go through F_Config_Boleto, so the grid refuses typing as well as inserting and
    // deleting rows.
    grdCfgBoleto->setReadOnly(true);
    grdCfgBoleto->addColumn(QStringLiteral("ORDEM"), QStringLiteral("Ordem"), 50);
    grdCfgBoleto->addColumn(QStringLiteral("NOME_CAMPO"), QStringLiteral("Campo"), 170);
    grdCfgBoleto->addColumn(QStringLiteral("DESCRICAO"), u("Descrição Campo"), 200);
    grdCfgBoleto->addColumn(QStringLiteral("POSICAO"), u("Posição"), 60);
    grdCfgBoleto->addColumn(QStringLiteral("TAMANHO"), QStringLiteral("Tamanho"), 60);
    const int tipo = grdCfgBoleto->addColumn(QStringLiteral("DESCRICAO_TIPO"), QStringLiteral("Tipo"), 100);
    // The column exists only to group by; hidden, its text is not repeated on the rows.
    grdCfgBoleto->setColumnVisible(tipo, false);
    grdCfgBoleto->groupBy(tipo);
    h->addWidget(grdCfgBoleto, 1);
    auto* botoes = new QVBoxLayout;
    auto botao = [&](const char* nome, const char* caption) {
        auto* b = new Button(u(caption), corpo);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        return b;
    };
    bt_Adiciona = botao("bt_Adiciona", "Adiciona");
    bt_Modifica = botao("bt_Modifica", "Modifica");
    bt_Exclui = botao("bt_Exclui", "Exclui");
    botoes->addStretch(1);
    h->addLayout(botoes);
    v->addLayout(h, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(720, 420);
    AnexaMenuGrade(grdCfgBoleto);

    // Looks up the bank register's data source by name, so the register should exist before this
    // form is built. LigaTipos can bind another one later.
    LigaTipos(plat::db::findDataSource(QStringLiteral("F_Banco_Detalhe.DS_TipoCodBar")));
    onShow = [this](Form&) { FormShow(); };
    events(bt_Adiciona).onClick = [this](QWidget*) { bt_AdicionaClick(); };
    events(bt_Modifica).onClick = [this](QWidget*) { bt_ModificaClick(); };
    events(bt_Exclui).onClick = [this](QWidget*) { bt_ExcluiClick(); };
    events(grdCfgBoleto).onDblClick = [this](QWidget*) { bt_ModificaClick(); };
    Adiciona1->onClick = [this](MenuItem&) { bt_AdicionaClick(); };
    Modifica1->onClick = [this](MenuItem&) { bt_ModificaClick(); };
    Exclui1->onClick = [this](MenuItem&) { bt_ExcluiClick(); };

    // The field editor must exist before it can be bound. It gets the same data source as the
    // grid, so both stand on the same row.
    createForm(F_Config_Boleto, this);
    F_Config_Boleto->LigaDados(DS_Config_Boleto);
}

TF_TipoCodBar::~TF_TipoCodBar()
{
    // Deleted here, while the query and data source it is bound to still exist; these are children
    // of this form and go later, in the base destructors.
    delete F_Config_Boleto;
    // Cleared only if it points to this form, so that destroying a second instance does not lose
    // the first.
    if (F_TipoCodBar == this) F_TipoCodBar = nullptr;
}

void TF_TipoCodBar::LigaTipos(plat::db::DataSource* ds)
{
    DS_TipoCodBar = ds;
    DBEdit1->setDataSource(ds);
    DBEdit2->setDataSource(ds);
    Chk_Padrao->setDataSource(ds);
}

// Gives the type row the other methods work on: MainTable when it is set, else the data set behind
// DS_TipoCodBar. It may be null, so callers test it.
DataSet* TF_TipoCodBar::tipo() const
{
    if (MainTable) return MainTable.data();
    return DS_TipoCodBar ? DS_TipoCodBar->dataSet() : nullptr;
}

// Loads the fields of the current type anew. Without a type the parameter is null, and as a
// comparison with null matches nothing in SQL, the list comes out empty. Reopening loses the
// current row; a caller that needs it must find it again.
void TF_TipoCodBar::abreCampos()
{
    DataSet* t = tipo();
    Q_Config_Boleto->close();
    Q_Config_Boleto->param(QStringLiteral("ID_TIPO_CODBAR"))
        .setValue(t ? t->field(QStringLiteral("ID_TIPO_CODBAR")).value() : Variant::null());
    Q_Config_Boleto->open();
}

void TF_TipoCodBar::FormShow()
{
    // Set before the base FormShow runs, so that the base can already use it.
    FirstTabField = DBEdit2;
    TF_DetailGrid2::FormShow();
    abreCampos();
    // Groups exist only once the rows are loaded, so they are opened after abreCampos.
    if (!Q_Config_Boleto->isEmpty()) grdCfgBoleto->expandAll();
}

// Common path of adding (novo) and changing a field: store the type, remember the row, let
// F_Config_Boleto work on the query, then reload and return to that row.
void TF_TipoCodBar::editaCampo(bool novo)
{
    DataSet* t = tipo();
    if (!t || !F_Config_Boleto) return;
    // The type is stored first, so that its fields point to a stored type.
    if (editando(t)) {
        Grava();
        // Storing leaves the type in browse; it goes back into edit so that the user can carry on
        // with it.
        if (t->state() == DataSetState::Browse) t->edit();
    }
    // Taken before the list is reopened, since that moves the cursor. With an empty list it is
    // null and the search at the end is left out.
    const Variant atual = Q_Config_Boleto->active() && !Q_Config_Boleto->isEmpty()
                        ? Q_Config_Boleto->field(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO")).value()
                        : Variant::null();
    if (novo) {
        // The list may have been opened before the type was stored or had its key, so it is
        // reloaded with the present key before a row is added.
        abreCampos();
        F_Config_Boleto->NovoRegistro(*Q_Config_Boleto);
    } else {
        if (!Q_Config_Boleto->active() || Q_Config_Boleto->isEmpty()) return;
        F_Config_Boleto->AlteraRegistro(*Q_Config_Boleto);
    }
    abreCampos();
    // After an addition this returns to the row that was current before, not to the new one.
    if (!atual.isEmptyOrNull()) Q_Config_Boleto->locate(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), atual);
    if (!Q_Config_Boleto->isEmpty()) grdCfgBoleto->expandAll();
}

void TF_TipoCodBar::bt_AdicionaClick() { editaCampo(true); }

void TF_TipoCodBar::bt_ModificaClick() { editaCampo(false); }

void TF_TipoCodBar::bt_ExcluiClick()
{
    if (!F_Config_Boleto || !Q_Config_Boleto->active() || Q_Config_Boleto->isEmpty()) return;
    F_Config_Boleto->ExcluiRegistro(*Q_Config_Boleto);
    DataSet* t = tipo();
    // Only a browsed row is put into edit; one already being edited or inserted keeps its state.
    if (t && t->state() == DataSetState::Browse) t->edit();
}

// Runs on each row added to the query and fills in what the user should not have to: a key from
// the sequence, the current type, TIPO 0 and the next ORDEM.
void TF_TipoCodBar::Q_Config_BoletoAfterInsert()
{
    DataSet* t = tipo();
    const Variant idTipo = t ? t->field(QStringLiteral("ID_TIPO_CODBAR")).value() : Variant::null();
    Q_Config_Boleto->field(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"))
        .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_FIN.SQ_CONFIG_BOLETO")));
    Q_Config_Boleto->field(QStringLiteral("ID_TIPO_CODBAR")).setValue(idTipo);
    Q_Config_Boleto->field(QStringLiteral("TIPO")).setAsInteger(0);
    Query q;
    // The highest stored ORDEM plus one: with 1, 2 and 5 stored it gives 6, and with no fields nvl
    // turns the null maximum into 0, giving 1. The new row is not yet in the table and does not
    // count.
    q.sql.assign({QStringLiteral("Select /*PRG# 3467*/ nvl(max(ordem),0)+1 ordem from KALVO_FIN.Config_Boleto"),
                  QStringLiteral(" where id_tipo_codbar = :id_tipo_codbar and tipo = :tipo")});
    q.param(QStringLiteral("id_tipo_codbar")).setAsFloat(idTipo.isEmptyOrNull() ? 0.0 : idTipo.toDouble());
    // Must agree with the TIPO just given to the row, or the number would come from another group.
    q.param(QStringLiteral("tipo")).setAsInteger(0);
    q.open();
    Q_Config_Boleto->field(QStringLiteral("ORDEM")).setAsInteger(q.field(QStringLiteral("ordem")).asInteger());
}

// Stops a row whose NOME_CAMPO is not accepted by CampoDaModalidade. The message comes first
// because the abort that cancels the post shows nothing itself.
void TF_TipoCodBar::Q_Config_BoletoBeforePost()
{
    const QString nome = Q_Config_Boleto->field(QStringLiteral("NOME_CAMPO")).asString();
    if (!U_Config_Boleto::CampoDaModalidade(nome, QStringLiteral("/*PRG# 3467*/"))) {
        messageDlg(u("Nome de Campo Inválido!"), MsgType::Error);
        plat::abortSilently();
    }
}

} // namespace U_TipoCodBar
