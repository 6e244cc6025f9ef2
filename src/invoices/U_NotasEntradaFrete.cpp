// The freight-row dialog of the invoice detail: the goods invoice's supplier and number, the
// supplier search and, at save, the goods invoice's key.
#include "invoices/U_NotasEntradaFrete.h"

#include <QGridLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal2.h"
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

namespace U_NotasEntradaFrete {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;

// Starts null, and the constructor does not fill it. The destructor clears it, but only when it
// still names the object being destroyed.
TF_NotasEntradaFrete* F_NotasEntradaFrete = nullptr;

// All three values must match, and the key comes from the first row returned. A null supplier or
// company is bound as null, which SQL's "=" never matches, so an incomplete row gives a null key
// instead of another supplier's invoice.
Variant SequencialNota(const Variant& empresa, const Variant& fornecedor, int numero)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6774*/ sequencial_nota_entrada FROM KALVO_MAT.NOTA_ENTRADA"),
                  QStringLiteral(" WHERE nota_entrada = :nota_entrada AND codigo_fornecedor = :codigo_fornecedor"),
                  QStringLiteral("   AND codigo_empresa = :codigo_empresa")});
    // Goes through double to a 64-bit integer, so a code held as 12.0 is bound as 12. Empty or
    // null stays null: turned into 0 it would search for a company or supplier numbered 0.
    auto inteiro = [](const Variant& v) { return v.isEmptyOrNull() ? Variant::null() : Variant(std::int64_t(v.toDouble())); };
    q.param(QStringLiteral("nota_entrada")).setValue(Variant(std::int64_t(numero)));
    q.param(QStringLiteral("codigo_fornecedor")).setValue(inteiro(fornecedor));
    q.param(QStringLiteral("codigo_empresa")).setValue(inteiro(empresa));
    q.open();
    return q.isEmpty() ? Variant::null() : q.field(0).value();
}

TF_NotasEntradaFrete::TF_NotasEntradaFrete(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Rateio de Frete"));
    // The row source is found by its global name rather than passed in, so the dialog shows and
    // changes the very row the detail holds. This class and its base are given the same source,
    // and a change to one must be made to the other.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_Frete_Nota"));
    FonteDaLinha = DataSource;

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    g->addWidget(new Label(QStringLiteral("Fornecedor"), corpo), 0, 0);
    DBEdit1 = new DbEdit(corpo);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setDataSource(DataSource);
    DBEdit1->setDataField(QStringLiteral("CODIGO_FORNECEDOR"));
    g->addWidget(DBEdit1, 0, 1);
    b_fornecedor = new ToolButton(QStringLiteral("..."), corpo);
    b_fornecedor->setObjectName(QStringLiteral("b_fornecedor"));
    // With no focus policy the button cannot take the focus by mouse or Tab, so pressing it does
    // not by itself move the user out of the supplier field.
    b_fornecedor->setFocusPolicy(Qt::NoFocus);
    g->addWidget(b_fornecedor, 0, 2);
    DBText1 = new DbText(corpo);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setDataSource(DataSource);
    // Display only: the user types the code, and DBEdit1Exit writes this name into the row.
    DBText1->setDataField(QStringLiteral("RAZAO_SOCIAL"));
    g->addWidget(DBText1, 0, 3);
    g->addWidget(new Label(QStringLiteral("Nota Entrada"), corpo), 1, 0);
    DBEdit2 = new DbEdit(corpo);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setDataSource(DataSource);
    DBEdit2->setDataField(QStringLiteral("NOTA_ENTRADA"));
    g->addWidget(DBEdit2, 1, 1);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(520, 160);

    // Rows are only altered here.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    // Handlers are attached after all the controls exist, as each of them reaches into these
    // members.
    onShow = [this](Form&) { FormShow(); };
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(DBEdit1).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit1KeyDown(key); };
    events(b_fornecedor).onClick = [this](QWidget*) { b_fornecedorClick(); };
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
}

TF_NotasEntradaFrete::~TF_NotasEntradaFrete()
{
    // The comparison matters when a second dialog has taken over the global: destroying the older
    // one must not blank the pointer to the newer.
    if (F_NotasEntradaFrete == this) F_NotasEntradaFrete = nullptr;
}


void TF_NotasEntradaFrete::FormShow()
{
    // Set before the base handler runs, so the base already finds the supplier field as the first
    // stop.
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormShow();
}

// Lets the user pick a supplier and puts its code in the row, then runs the same step as leaving
// the field, so a picked code and a typed one end with the same name lookup.
void TF_NotasEntradaFrete::b_fornecedorClick()
{
    plat::db::DataSet* ds = linha();
    auto* dlg = C_PesquisaGlobal2::F_PesquisaGlobal2;
    // Without a row or a search screen the click does nothing and gives no message; the search
    // screen is not created here.
    if (!ds || !dlg) return;
    if (canFocus(DBEdit1)) setActiveControl(DBEdit1);
    const Variant escolha = dlg->Open(
        QString::fromUtf8("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\","
                          " nome_fantasia \"Fantasia\" FROM KALVO_MAT.FORNECEDOR"),
        2, 1, 1, C_PesquisaGlobal2::pgWordSearch);
    // A null choice leaves before edit mode, so a search given up does not mark the row as
    // changed.
    if (escolha.isNull()) return;
    // Fields can be written only in edit or insert state. A row already in one of them keeps it,
    // along with its pending changes.
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    ds->field(QStringLiteral("CODIGO_FORNECEDOR")).setValue(escolha);
    // Writing the field from code is not an exit from the control, so the name is refreshed by a
    // direct call.
    DBEdit1Exit();
}

// Keeps RAZAO_SOCIAL in step with CODIGO_FORNECEDOR. A null code, or one with no supplier behind
// it, empties the name so that the old supplier's name does not stay beside a new code.
void TF_NotasEntradaFrete::DBEdit1Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    const plat::db::Field& codigo = ds->field(QStringLiteral("CODIGO_FORNECEDOR"));
    // A null code skips the database lookup altogether.
    const Variant nome = codigo.isNull() ? Variant::null()
                                         : U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.FORNECEDOR"), QStringLiteral("Razao_Social"),
                                                               QStringLiteral("codigo_fornecedor"), QString(), Variant(codigo.asString()));
    plat::db::Field& razao = ds->field(QStringLiteral("RAZAO_SOCIAL"));
    // Leaves the row alone when the name is already right, so merely tabbing through does not
    // start an edit. Stored "ACME" and found "ACME" returns, as does null with nothing found;
    // stored "ACME" with nothing found goes on and clears it.
    if (razao.isNull() == nome.isEmptyOrNull() && (nome.isEmptyOrNull() || razao.value() == nome)) return;
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    razao.setValue(nome.isEmptyOrNull() ? Variant::null() : nome);
}

void TF_NotasEntradaFrete::DBEdit1KeyDown(int& key)
{
    // Uses the button's own click, so key and mouse share one path.
    if (key == Qt::Key_F3) b_fornecedor->click();
}

// Turns the supplier and the typed number into the key the row stores. The number is converted
// first, then looked up, and the row is touched only once a key is known.
void TF_NotasEntradaFrete::ObtemSequencialNota()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    // The platform's conversion error for an empty or non-numeric number, before anything is posted.
    const int numero = plat::strToInt(DBEdit2->text().trimmed());
    // The supplier comes from the row's field, while the number comes from the text on screen.
    const Variant chave = SequencialNota(U_KALVO::EmpresaNotaEntrada(), ds->field(QStringLiteral("CODIGO_FORNECEDOR")).value(), numero);
    // A row pointing to an invoice that does not exist is never stored.
    if (chave.isNull()) {
        messageDlg(QString::fromUtf8("Nota de entrada não encontrada para este fornecedor! Verifique o fornecedor e o número da nota."),
                   MsgType::Warning, Btn::Ok);
        if (canFocus(DBEdit2)) focusControl(DBEdit2);
        // Leaves by exception, which also unwinds Grava, so the base save is not reached.
        plat::abortSilently();
    }
    // Needed even when the user changed nothing, because the key is written again on every save.
    if (ds->state() != DataSetState::Edit && ds->state() != DataSetState::Insert) ds->edit();
    ds->field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(chave);
}

void TF_NotasEntradaFrete::Grava()
{
    // Every save (the button, its key, the close question) resolves the goods invoice first.
    ObtemSequencialNota();
    // Reached only when the lookup returned normally.
    TF_DetailGrid2::Grava();
}

// Adds nothing of its own: the lookup sits in the Grava override, so repeating it here would query
// the invoice twice.
void TF_NotasEntradaFrete::B_GravaClick() { TF_DetailGrid2::B_GravaClick(); }

} // namespace U_NotasEntradaFrete
