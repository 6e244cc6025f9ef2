// The other-tax dialog of the invoice detail: the tax type, operation nature and retention code
// of a further tax or withholding, with their searches and checks.
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "invoices/ConsultaVinculada.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"

namespace U_NotasEntradaDetalheOutraTributacao {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;
using invoices::Consulta;

// Lets the user enter one further tax or withholding row of an incoming invoice, writing straight
// to the row through data-aware controls. Leaving a code edit looks the code up, refuses it with a
// warning or fills in its description; the search buttons put the chosen code in the row and then
// call the same exit handler, so typed and picked codes meet the same checks. The tax type also
// steers the form: it locks the rate, shows the retention code line and shows the "Destacado" box.
// FormShow sets that state again from the stored row each time the dialog opens. Leaving the base
// or the rate recomputes the tax value.
TF_NotasEntradaDetalheOutraTributacao* F_NotasEntradaDetalheOutraTributacao = nullptr;

namespace {

// Gives null both when there is no dataset and when the dataset has no such field, so callers can
// pass the result of a lookup by name straight in and test only the value.
Variant valorDe(plat::db::DataSet* ds, const char* campo)
{
    plat::db::Field* f = ds ? ds->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

// A null amount counts as 0, so a row with a blank base or rate gets a tax value of 0. It takes
// the field by reference, so it is meant for columns the row's dataset has, unlike valorDe, which
// allows for a missing one.
double numero(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field& f = ds.field(QString::fromLatin1(campo));
    return f.isNull() ? 0.0 : f.asFloat();
}

// A text of blanks counts as no value, so a code edit holding only spaces is treated like an empty
// one.
bool nulo(const Variant& v) { return v.isEmptyOrNull() || v.toString().trimmed().isEmpty(); }

// The value as a number; 0 for null and for a text that is not one.
double numeroDe(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    if (v.isNumeric()) return v.toDouble();
    double d = 0;
    return plat::tryStrToFloat(v.toString().trimmed(), d) ? d : 0;
}

const char* const RetencaoNaoPermitida =
    "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!";

} // namespace

// The inner join on the permitted pairs does both tests in one query, so a caller cannot tell an
// unknown code from one that is not permitted for this tax. A null tax type equals nothing in SQL,
// so it finds no row either. DBEdit6Exit relies on this for its check.
std::optional<RetencaoIrrf> BuscaRetencaoPermitida(const Variant& codigoRetencao, const Variant& codigoTipoImposto)
{
    Consulta c({QStringLiteral("SELECT /*PRG# 6774*/ R.ID_TIPO_RETENCAO_IRRF, R.DESCRICAO"),
                QStringLiteral("  FROM KALVO_FIS.TIPO_RETENCAO_IRRF R"),
                QStringLiteral(" INNER JOIN KALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO P ON P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF"),
                QStringLiteral(" WHERE R.CODIGO_RETENCAO = :CODIGO_RETENCAO"),
                QStringLiteral("   AND P.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO")},
               {{"CODIGO_RETENCAO", codigoRetencao}, {"CODIGO_TIPO_IMPOSTO", codigoTipoImposto}});
    if (c.vazia()) return std::nullopt;
    return RetencaoIrrf{c["ID_TIPO_RETENCAO_IRRF"], c["DESCRICAO"].toString()};
}

// The dataset is looked up by name at each call and no pointer is kept, so the answer follows the
// invoice form's current row. FormShow compares the text with "DEVOLUCAO" to decide whether the
// row may be changed.
QString DescOrigemNota()
{
    const Variant v = valorDe(plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_Nota_Entrada")), "DESC_ORIGEM");
    return v.isNull() ? QString() : v.toString();
}

// Both the tax type check in DBEdit4Exit and the tax search bind this value, so the two apply the
// category rule to the same invoice. When it is null, a tax type restricted to certain categories
// matches none of them.
Variant CategoriaNota()
{
    return valorDe(plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_Nota_Entrada")), "SEQUENCIAL_CATEGORIA_ENTRADA");
}

TF_NotasEntradaDetalheOutraTributacao::TF_NotasEntradaDetalheOutraTributacao(QWidget* owner, const QString& name)
    : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Detalhes Imposto"));
    // Has to be set before the controls are built: the lambdas below hand this pointer to every
    // edit, text and check box they bind.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_Outra_Tributacao"));
    FonteDaLinha = DataSource;

    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(corpo);
    auto edit = [&](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto texto = [&](QWidget* pai, const char* nome, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(DataSource);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    auto busca = [&](QWidget* pai, const char* nome) {
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        // Without focus on click, pressing the button leaves the cursor in the code edit. The
        // edit's exit check therefore does not run on a half-typed code before the search opens.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto rotulo = [&](QGridLayout* l, const char* t, int linha) {
        l->addWidget(new Label(QString::fromUtf8(t), l->parentWidget()), linha, 0);
    };
    // A code line: caption, code edit, search button and the code's description.
    struct LinhaCodigo {
        const char* rotulo;
        const char* edit;
        const char* campo;
        const char* botao;
        const char* texto;
        const char* campoTexto;
    };
    // The new controls are handed back through references to pointers, so each call fills three
    // members of the form. The parent comes from the layout, which therefore has to be installed
    // on its widget before this is called.
    auto linhaCodigo = [&](QGridLayout* l, int linha, const LinhaCodigo& c, DbEdit*& e, ToolButton*& b, DbText*& t) {
        QWidget* pai = l->parentWidget();
        e = edit(pai, c.edit, c.campo);
        b = busca(pai, c.botao);
        t = texto(pai, c.texto, c.campoTexto);
        rotulo(l, c.rotulo, linha);
        l->addWidget(e, linha, 1);
        l->addWidget(b, linha, 2);
        l->addWidget(t, linha, 3);
    };
    linhaCodigo(g, 0, {"Natureza Operação", "DBEdit5", "CODIGO_NATUREZA_OPERACAO", "btnNatureza", "DBText1",
                       "DESCRICAO_NATUREZA_OPERACAO"}, DBEdit5, btnNatureza, DBText1);
    linhaCodigo(g, 1, {"Imposto", "DBEdit4", "CODIGO_TIPO_IMPOSTO", "b_imposto", "DBText3", "NOME_IMPOSTO"}, DBEdit4,
                b_imposto, DBText3);
    // The retention line sits in a panel of its own so that caption, edit, button and description
    // appear and disappear with one setVisible. It spans the four columns of the outer grid, and
    // its zero margins keep it level with the lines above.
    PanelCodigoRetencao = new Panel(corpo);
    PanelCodigoRetencao->setObjectName(QStringLiteral("PanelCodigoRetencao"));
    auto* r = new QGridLayout(PanelCodigoRetencao);
    r->setContentsMargins(0, 0, 0, 0);
    linhaCodigo(r, 0, {"Código Retenção", "DBEdit6", "CODIGO_RETENCAO", "b_CodigoRetencao", "DBText2",
                       "DESCRICAO_CODIGO_RETENCAO"}, DBEdit6, b_CodigoRetencao, DBText2);
    r->setColumnStretch(3, 1);
    g->addWidget(PanelCodigoRetencao, 2, 0, 1, 4);
    // Shown for the taxes that ask for a retention code.
    PanelCodigoRetencao->setVisible(false);

    DBEdit1 = edit(corpo, "DBEdit1", "BASE_CALCULO");
    DBEdit2 = edit(corpo, "DBEdit2", "ALIQUOTA");
    DBEdit3 = edit(corpo, "DBEdit3", "IMPOSTO_CREDITADO");
    rotulo(g, "Base Cálculo", 3);
    g->addWidget(DBEdit1, 3, 1);
    rotulo(g, "Alíquota %", 4);
    g->addWidget(DBEdit2, 4, 1);
    rotulo(g, "Valor", 5);
    g->addWidget(DBEdit3, 5, 1);
    AdrockDBCheckBox1 = new DbCheckBox(QStringLiteral("Destacado"), corpo);
    AdrockDBCheckBox1->setObjectName(QStringLiteral("AdrockDBCheckBox1"));
    AdrockDBCheckBox1->valueChecked = QStringLiteral("1");
    AdrockDBCheckBox1->valueUnchecked = QStringLiteral("0");
    AdrockDBCheckBox1->setDataSource(DataSource);
    AdrockDBCheckBox1->setDataField(QStringLiteral("DESTACADO"));
    g->addWidget(AdrockDBCheckBox1, 6, 1);
    g->setColumnStretch(3, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(560, 300);

    // Rows are added through the detail's Add button, not from here.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    onShow = [this](Form&) { FormShow(); };
    // DBEdit3 gets no exit handler: a tax value typed by hand stays as typed until the base or the
    // rate is left again, which computes it anew.
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    events(DBEdit4).onExit = [this](QWidget*) { DBEdit4Exit(); };
    events(DBEdit5).onExit = [this](QWidget*) { DBEdit5Exit(); };
    events(DBEdit6).onExit = [this](QWidget*) { DBEdit6Exit(); };
    events(DBEdit4).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit4KeyDown(key); };
    events(DBEdit5).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit5KeyDown(key); };
    events(DBEdit6).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) { DBEdit6KeyDown(key); };
    events(b_imposto).onClick = [this](QWidget*) { b_impostoClick(); };
    events(btnNatureza).onClick = [this](QWidget*) { btnNaturezaClick(); };
    events(b_CodigoRetencao).onClick = [this](QWidget*) { b_CodigoRetencaoClick(); };
}

TF_NotasEntradaDetalheOutraTributacao::~TF_NotasEntradaDetalheOutraTributacao()
{
    // Only the registered instance clears the global pointer; destroying another instance leaves
    // it pointing at the registered one.
    if (F_NotasEntradaDetalheOutraTributacao == this) F_NotasEntradaDetalheOutraTributacao = nullptr;
}


// A true result also means that linha() is not null, which is why the amount handlers dereference
// it right after this test. The code handlers use it the other way round, to call edit() only on a
// row that is not already being edited or inserted.
bool TF_NotasEntradaDetalheOutraTributacao::editando() const
{
    plat::db::DataSet* ds = linha();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// Only the latest destination counts. If two moves are asked for before the timers fire, the first
// timer takes the second destination and clears it, and the second timer finds nothing to do.
// Setting focoPendente_ to null cancels a queued move in the same way, as b_impostoClick does.
void TF_NotasEntradaDetalheOutraTributacao::moveFocoDepois(QWidget* destino)
{
    focoPendente_ = destino;
    // A zero delay runs the lambda once control is back in the event loop. With this form as the
    // context object, the timer is dropped if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        QPointer<QWidget> alvo = focoPendente_;
        // Cleared before the focus moves, because the move can run another exit handler that
        // queues a destination of its own; clearing afterwards would lose it.
        focoPendente_ = nullptr;
        // Tested when the timer fires, not when the move was asked for: by then the dialog may be
        // closed, the widget destroyed (the QPointer is then null) or the edit disabled.
        if (alvo && isVisible() && canFocus(alvo)) runHandler(this, [&] { setActiveControl(alvo); });
    });
}

// Needs a row: without one, the method stops after the base class has done its part. On a return
// invoice ("DEVOLUCAO") the inputs are disabled both for a new row and for a stored one.
void TF_NotasEntradaDetalheOutraTributacao::FormShow()
{
    FirstTabField = DBEdit5;
    TF_DetailGrid2::FormShow();
    plat::db::DataSet* ds = linha();
    if (!ds) return;
    PanelCodigoRetencao->setVisible(numeroDe(valorDe(ds, "CODIGO_TIPO_IMPOSTO")) == 5);
    const bool devolucao = DescOrigemNota() == QLatin1String("DEVOLUCAO");
    if (ds->state() == DataSetState::Insert) {
        // A new row has no tax type yet, so the box stays hidden until DBEdit4Exit finds a tax
        // withheld at source.
        AdrockDBCheckBox1->setVisible(false);
        HabilitaComponentes(!devolucao);
        return;
    }
    AdrockDBCheckBox1->setVisible(numeroDe(valorDe(ds, "RETENCAO_FONTE")) == 1);
    HabilitaComponentes(!devolucao);
    // Has to follow HabilitaComponentes, which enables every DbEdit when the invoice is not a
    // return and would open the rate again. A tax type of rate kind "F" carries its own fixed
    // rate, so the user may not type one.
    if (valorDe(ds, "TIPO_ALIQUOTA_IMP_RETENCAO").toString() == QLatin1String("F")) U_KALVO::HabilitaComCor(DBEdit2, false);
}

// Walks all descendants, including the base class's buttons and menu items, so a control added to
// the form later is covered without a change here if it is of one of the listed types. Description
// texts (DbText) are not in the list and keep their state.
void TF_NotasEntradaDetalheOutraTributacao::HabilitaComponentes(bool enabled)
{
    for (QObject* o : findChildren<QObject*>()) {
        if (auto* e = dynamic_cast<DbEdit*>(o)) {
            // Tested first so that data edits change colour together with their enabled state; the
            // types in the next branch are only enabled or disabled.
            U_KALVO::HabilitaComCor(e, enabled);
        } else if (dynamic_cast<MaskEdit*>(o) || dynamic_cast<QComboBox*>(o) || dynamic_cast<QCheckBox*>(o) ||
                   dynamic_cast<RadioGroup*>(o) || dynamic_cast<ToolButton*>(o) || dynamic_cast<DbMemo*>(o)) {
            static_cast<QWidget*>(o)->setEnabled(enabled);
        } else if (auto* m = dynamic_cast<MenuItem*>(o)) {
            m->setEnabled(enabled);
        }
    }
    // Leaving always works: the exit button and its key.
    B_Sair->setEnabled(true);
    Sair1->setEnabled(true);
}

// Recomputes the tax value from base and rate, rounded to two decimals: a base of 1234.56 at 1.5 %
// gives 18.5184, stored as 18.52. It does nothing while the row is only being browsed, so passing
// through the edit does not change a stored row.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit1Exit()
{
    if (!editando()) return;
    plat::db::DataSet& ds = *linha();
    ds.field(QStringLiteral("IMPOSTO_CREDITADO"))
        .setAsFloat(plat::simpleRoundTo(numero(ds, "BASE_CALCULO") * (numero(ds, "ALIQUOTA") / 100), -2));
}

void TF_NotasEntradaDetalheOutraTributacao::DBEdit2Exit()
{
    if (!editando()) return;
    plat::db::DataSet& ds = *linha();
    plat::db::Field& valor = ds.field(QStringLiteral("IMPOSTO_CREDITADO"));
    // Stored in cents, as the base's exit stores it: the same amounts give the same value
    // whichever field was typed last.
    valor.setAsFloat(plat::simpleRoundTo((numero(ds, "ALIQUOTA") / 100) * numero(ds, "BASE_CALCULO"), -2));
    // Set on the field, not on the edit, so it shapes the text shown for this column and leaves
    // the stored amount alone.
    valor.displayFormat = QStringLiteral("###,###,##0.00");
}

// Runs when the tax code is left and again after a search has put a code in the row. A blank code
// is let through without a check. For a known code it fills in the name, checks the entry
// category, then sets the rate, the retention line and the "Destacado" box, and queues the next
// focus. A refusal stops it before those later steps.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit4Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    const Variant codigo = valorDe(ds, "CODIGO_TIPO_IMPOSTO");
    if (nulo(codigo)) return;
    // One query brings all the flags the steps below need. The NVL defaults decide what an unset
    // flag means: not withheld, no retention code, and open to all categories. CATEGORIA_PERMITIDA
    // is 1 or 0, whether or not the type is restricted. Codes 1 to 4 are left out; in the tax-row
    // dialog these are ICMS, IPI, PIS and COFINS.
    Consulta tipo({QStringLiteral("SELECT /*PRG# 6774*/ TI.DESCRICAO, NVL(TI.RETENCAO_FONTE, 0) RETENCAO_FONTE,"),
                   QStringLiteral("       NVL(TI.INCLUIR_DIRF, 0) INCLUIR_DIRF, TI.TIPO_ALIQUOTA_IMP_RETENCAO,"),
                   QStringLiteral("       TI.ALIQUOTA_FIXA_IMP_RETENCAO, NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) PERMITIR_TODAS_CATEGORIAS,"),
                   QStringLiteral("       CASE WHEN EXISTS (SELECT 1 FROM KALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC"),
                   QStringLiteral("                          WHERE TC.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO"),
                   QStringLiteral("                            AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA)"),
                   QStringLiteral("            THEN 1 ELSE 0 END CATEGORIA_PERMITIDA"),
                   QStringLiteral("  FROM KALVO_FIS.TIPO_IMPOSTO TI"),
                   QStringLiteral(" WHERE TI.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO"),
                   QStringLiteral("   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)")},
                  {{"SEQUENCIAL_CATEGORIA_ENTRADA", CategoriaNota()}, {"CODIGO_TIPO_IMPOSTO", codigo}});
    // An unregistered code, or one of the main taxes: the row keeps it without a word.
    if (tipo.vazia()) return;
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("NOME_IMPOSTO")).setValue(tipo["DESCRICAO"]);
    // Refused only when both are 0. With the flag at 1 the category list does not matter; with the
    // flag at 0 the invoice's category must be listed. An invoice without a category therefore
    // fails for a restricted type.
    if (numeroDe(tipo["PERMITIR_TODAS_CATEGORIAS"]) == 0 && numeroDe(tipo["CATEGORIA_PERMITIDA"]) == 0) {
        messageDlg(QString::fromUtf8("Atenção! Este tipo de imposto não é permitido para esta operação de entrada! "
                                     "Verifique o cadastro de Tipo Imposto!"),
                   MsgType::Warning, Btn::Ok);
        // Does not return: the handler ends here, with the row left in edit state and the typed
        // code still in it.
        plat::abortSilently();
    }
    // The fixed rate replaces whatever the row held, and the edit is locked so that it stays. The
    // tax value is not computed here; it follows when the base edit is left, using the new rate.
    if (tipo["TIPO_ALIQUOTA_IMP_RETENCAO"].toString() == QLatin1String("F")) {
        U_KALVO::HabilitaComCor(DBEdit2, false);
        ds->field(QStringLiteral("ALIQUOTA")).setValue(tipo["ALIQUOTA_FIXA_IMP_RETENCAO"]);
    } else {
        U_KALVO::HabilitaComCor(DBEdit2, true);
    }
    if (numeroDe(tipo["INCLUIR_DIRF"]) == 1) {
        PanelCodigoRetencao->setVisible(true);
        moveFocoDepois(DBEdit6);
    } else {
        PanelCodigoRetencao->setVisible(false);
        // The line is now hidden, so a retention code entered for an earlier tax type would
        // otherwise stay in the row unseen.
        ds->field(QStringLiteral("CODIGO_RETENCAO")).clear();
        moveFocoDepois(DBEdit1);
    }
    if (numeroDe(tipo["RETENCAO_FONTE"]) == 1) {
        // Starts the flag at 0 when the box was not on show before, that is, when the row's tax
        // was not withheld at source until now. A stored row whose box is already visible keeps
        // its choice. The test reads the hidden state, so it must come before the setVisible
        // below. It uses isHidden, which looks at the box's own state and not at whether its
        // parents are visible.
        if (ds->state() == DataSetState::Insert || AdrockDBCheckBox1->isHidden())
            ds->field(QStringLiteral("DESTACADO")).setValue(0);
        AdrockDBCheckBox1->setVisible(true);
    } else {
        AdrockDBCheckBox1->setVisible(false);
    }
}

// Unlike the other two code edits, this one does not let a blank code pass: once the user is on
// it, a valid code is required. The row goes into edit state only after both checks succeed.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit6Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    const Variant codigo = valorDe(ds, "CODIGO_RETENCAO");
    // numeroDe turns a text that is not a number into 0, so letters are refused here along with
    // zero and negative codes. The number serves only for this test; the query receives the code
    // as the row holds it.
    if (nulo(codigo) || numeroDe(codigo) <= 0) {
        messageDlg(QString::fromUtf8("Atenção! Código Retenção não localizado. Por favor verifique."), MsgType::Warning,
                   Btn::Ok);
        plat::abortSilently();
    }
    // The same code can pass for one tax type and fail for another, so the row's current tax type
    // goes into the search too.
    const std::optional<RetencaoIrrf> r = BuscaRetencaoPermitida(codigo, valorDe(ds, "CODIGO_TIPO_IMPOSTO"));
    if (!r) {
        messageDlg(QString::fromUtf8(RetencaoNaoPermitida), MsgType::Warning, Btn::Ok);
        plat::abortSilently();
    }
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("DESCRICAO_CODIGO_RETENCAO")).setValue(r->descricao);
}

// Accepts an operation nature only if at least one item of this invoice uses it. A blank code is
// let through. A refused code leaves the row's description as it was, because the name is written
// last.
void TF_NotasEntradaDetalheOutraTributacao::DBEdit5Exit()
{
    plat::db::DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    const Variant codigo = valorDe(ds, "CODIGO_NATUREZA_OPERACAO");
    if (nulo(codigo)) return;
    // An invoice's items can sit in four places: the entry items, the items by species, the items
    // by description and the customer-return items, which are reached through two joins. One match
    // in one of them is enough. The invoice number appears four times in the text under the same
    // parameter name and is bound once.
    Consulta natureza(
        {QStringLiteral("SELECT /*PRG# 6774*/ N.NOME"),
         QStringLiteral("  FROM KALVO_MAT.NATUREZA_OPERACAO N"),
         QStringLiteral(" WHERE N.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO"),
         QStringLiteral("   AND (EXISTS (SELECT 1 FROM KALVO_MAT.ITEM_ENTRADA I"),
         QStringLiteral("                 WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("                   AND I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)"),
         QStringLiteral("     OR EXISTS (SELECT 1 FROM KALVO_PEC.ITEM_ESPECIE_NOTA IE"),
         QStringLiteral("                 WHERE IE.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("                   AND IE.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)"),
         QStringLiteral("     OR EXISTS (SELECT 1 FROM KALVO_PEC.ITEM_DESCRICAO_NOTA ID"),
         QStringLiteral("                 WHERE ID.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("                   AND ID.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO)"),
         QStringLiteral("     OR EXISTS (SELECT 1 FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM DI"),
         QStringLiteral("                 INNER JOIN KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA DN ON DN.ID_DEVOLUCAO_CLIENTE_NOTA = DI.ID_DEVOLUCAO_CLIENTE_NOTA"),
         QStringLiteral("                 INNER JOIN KALVO_VEN.DEVOLUCAO_CLIENTE D ON D.ID_DEVOLUCAO_CLIENTE = DN.ID_DEVOLUCAO_CLIENTE"),
         QStringLiteral("                 WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
         QStringLiteral("                   AND DI.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO))")},
        {{"CODIGO_NATUREZA_OPERACAO", Variant(codigo.toString())},
         {"SEQUENCIAL_NOTA_ENTRADA", valorDe(ds, "SEQUENCIAL_NOTA_ENTRADA")}});
    if (natureza.vazia()) {
        messageDlg(QString::fromUtf8("Natureza de Operação informada não pertence a nenhum dos itens da nota! "
                                     "Por favor verifique!"),
                   MsgType::Error, Btn::Ok);
        // The abort keeps the focus on the edit (when it can take it) and the typed code.
        plat::abortSilently();
    }
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO")).setValue(natureza["NOME"]);
}

void TF_NotasEntradaDetalheOutraTributacao::DBEdit4KeyDown(int& key)
{
    // F3 is the keyboard way to the search, since the button takes no focus. Testing the button
    // keeps the key from opening a search that HabilitaComponentes has switched off.
    if (key == Qt::Key_F3 && b_imposto->isEnabled()) b_impostoClick();
}

void TF_NotasEntradaDetalheOutraTributacao::DBEdit5KeyDown(int& key)
{
    if (key == Qt::Key_F3) btnNaturezaClick();
}

void TF_NotasEntradaDetalheOutraTributacao::DBEdit6KeyDown(int& key)
{
    if (key == Qt::Key_F3) b_CodigoRetencaoClick();
}

// Offers the permitted tax types in the shared search dialog. It repeats two rules of DBEdit4Exit,
// the exclusion of codes 1 to 4 and the category restriction, so a change to either rule has to be
// made in both queries or the list will offer codes that the check refuses.
void TF_NotasEntradaDetalheOutraTributacao::b_impostoClick()
{
    plat::db::DataSet* ds = linha();
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!ds || !dlg) return;
    // The country is not a field of the row but a parameter of the query that loaded it, hence the
    // cast. If the dataset is not a Query the country is bound as null, which matches no row, and
    // the list is empty.
    auto* q = dynamic_cast<Query*>(ds);
    dlg->Query->close();
    dlg->Query->sql.assign({
        QStringLiteral("SELECT /*PRG# 6774*/ TI.CODIGO_TIPO_IMPOSTO \"Código\", TI.DESCRICAO \"Nome\""),
        QStringLiteral("  FROM KALVO_FIS.TIPO_IMPOSTO TI"),
        QStringLiteral(" INNER JOIN KALVO_FIS.PAIS_TIPO_IMPOSTO PT ON PT.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO"),
        QStringLiteral(" INNER JOIN KALVO_FIS.PAIS P ON P.ID_PAIS = PT.ID_PAIS"),
        QStringLiteral(" WHERE TI.ENTRADA = 1"),
        QStringLiteral("   AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)"),
        QStringLiteral("   AND P.CODIGO_PAIS = :CODIGO_PAIS"),
        QStringLiteral("   AND (NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) = 1"),
        QStringLiteral("     OR EXISTS (SELECT 1 FROM KALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC"),
        QStringLiteral("                 WHERE TC.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO"),
        QStringLiteral("                   AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA))"),
        QStringLiteral(" ORDER BY TI.CODIGO_TIPO_IMPOSTO")});
    dlg->Query->param(QStringLiteral("CODIGO_PAIS")).setValue(q ? q->param(QStringLiteral("CODIGO_PAIS")).value() : Variant::null());
    dlg->Query->param(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).setValue(CategoriaNota());
    // The result goes into CODIGO_TIPO_IMPOSTO, so this has to name the code column, which comes
    // first in the select list.
    dlg->ResultField = 1;
    dlg->WordSearch = false;
    const Variant escolha = dlg->Open();
    // Null means that nothing was chosen: the row is left as it was and is not put in edit state.
    if (escolha.isNull()) return;
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(escolha);
    DBEdit4Exit();
    // DBEdit4Exit has just queued a move to the retention code or the base. Dropping it keeps the
    // focus on the tax edit, where the user can see the choice; leaving that edit runs the check
    // again and moves on from there.
    focoPendente_ = nullptr;
    if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
}

// DISTINCT lists a nature once even if many items share it: ten items with the same code give one
// line. The choice then goes through DBEdit5Exit, which checks it and fills in the description.
void TF_NotasEntradaDetalheOutraTributacao::btnNaturezaClick()
{
    plat::db::DataSet* ds = linha();
    auto* dlg = C_PesquisaGlobal2::F_PesquisaGlobal2;
    if (!ds || !dlg) return;
    // The invoice enters the search bound.
    const Variant escolha = invoices::PesquisaVinculada(
        QStringLiteral("SELECT DISTINCT N.CODIGO_NATUREZA_OPERACAO \"Código\", N.NOME \"Descrição\""
                       " FROM KALVO_MAT.NATUREZA_OPERACAO N"
                       " INNER JOIN KALVO_MAT.ITEM_ENTRADA I ON I.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO"
                       " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        1, 2, {{"SEQUENCIAL_NOTA_ENTRADA", valorDe(ds, "SEQUENCIAL_NOTA_ENTRADA")}});
    if (escolha.isNull()) return;
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(escolha);
    DBEdit5Exit();
}

// Uses the same join on permitted pairs as BuscaRetencaoPermitida, so the codes listed are those
// DBEdit6Exit accepts for the row's tax type. Without a tax type in the row the list is empty.
void TF_NotasEntradaDetalheOutraTributacao::b_CodigoRetencaoClick()
{
    plat::db::DataSet* ds = linha();
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    if (!ds || !dlg) return;
    dlg->Query->close();
    dlg->Query->sql.assign({
        QStringLiteral("SELECT /*PRG# 6774*/ R.CODIGO_RETENCAO \"Código Retenção\", R.DESCRICAO \"Descrição\""),
        QStringLiteral("  FROM KALVO_FIS.TIPO_RETENCAO_IRRF R"),
        QStringLiteral(" INNER JOIN KALVO_FIS.TIPO_IMPOSTO_RET_PERMITIDO P ON P.ID_TIPO_RETENCAO_IRRF = R.ID_TIPO_RETENCAO_IRRF"),
        QStringLiteral(" WHERE P.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO"),
        QStringLiteral(" ORDER BY R.CODIGO_RETENCAO")});
    dlg->Query->param(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(valorDe(ds, "CODIGO_TIPO_IMPOSTO"));
    dlg->ResultField = 1;
    dlg->WordSearch = false;
    const Variant escolha = dlg->Open();
    if (escolha.isNull()) return;
    if (!editando()) ds->edit();
    ds->field(QStringLiteral("CODIGO_RETENCAO")).setValue(escolha);
    DBEdit6Exit();
    // Not reached when DBEdit6Exit refuses the code. No queued move has to be dropped here,
    // because that handler queues none.
    if (canFocus(DBEdit6)) setActiveControl(DBEdit6);
}

} // namespace U_NotasEntradaDetalheOutraTributacao
