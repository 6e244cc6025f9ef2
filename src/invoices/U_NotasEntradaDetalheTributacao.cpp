// The tax-row dialog of the invoice detail.
#include "invoices/U_NotasEntradaDetalheTributacao.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO_Interface.h"
#include "frame/U_KALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Events.h"

namespace U_NotasEntradaDetalheTributacao {

using namespace plat::ui;
using plat::db::DataSetState;

// Shows one generated tax row of an incoming invoice and lets the user write its observations; tax
// type, taxation type and amounts are locked as the form is built. The controls are bound to the
// detail's data source, while the calculation works on MainTable, the base class's query. Each
// time the dialog opens, the first enabled edit is chosen as the starting field before the base
// class takes over, and a return invoice is then locked again. The click and exit handlers hold
// the rules for the IPI tax and for computing the value from base and rate.
TF_NotasEntradaDetalheTributacao* F_NotasEntradaDetalheTributacao = nullptr;

namespace {

// A null amount counts as 0, so a row without a base or a rate computes to 0.
double valor(plat::db::DataSet& ds, const char* campo)
{
    plat::db::Field& f = ds.field(QString::fromLatin1(campo));
    return f.isNull() ? 0.0 : f.asFloat();
}

} // namespace

TF_NotasEntradaDetalheTributacao::TF_NotasEntradaDetalheTributacao(QWidget* owner, const QString& name)
    : TF_DetailGrid5(owner, name)
{
    setCaption(QString::fromUtf8("Nota Entrada Tributacão  Detalhes"));
    // Has to be set before the controls are built: the edit lambda and both radio groups bind to
    // this pointer.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.ds_grid_tributacao"));

    PnlTributacao = new Panel(this);
    PnlTributacao->setObjectName(QStringLiteral("PnlTributacao"));
    auto* g = new QGridLayout(PnlTributacao);
    auto edit = [&](const char* nome, const char* campo) {
        auto* e = new DbEdit(PnlTributacao);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DataSource);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto rotulo = [&](const char* texto, int linha, int coluna) {
        g->addWidget(new Label(QString::fromUtf8(texto), PnlTributacao), linha, coluna);
    };
    cxDBRadioGroup1 = new DbRadioGroup(QStringLiteral("Tipo Imposto"), PnlTributacao);
    cxDBRadioGroup1->setObjectName(QStringLiteral("cxDBRadioGroup1"));
    // Captions and stored codes pair up by position, and the position is not the code: ISS is at
    // index 4 but stores "11". cxDBRadioGroup1Click tests the index, so a new entry placed before
    // IPI would shift its test.
    cxDBRadioGroup1->setItems({QStringLiteral("ICMS"), QStringLiteral("IPI"), QStringLiteral("PIS"),
                               QStringLiteral("COFINS"), QStringLiteral("ISS")},
                              {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("11")});
    cxDBRadioGroup1->setDataSource(DataSource);
    cxDBRadioGroup1->setDataField(QStringLiteral("CODIGO_TIPO_IMPOSTO"));
    cx = new DbRadioGroup(QStringLiteral("Tipo"), PnlTributacao);
    cx->setObjectName(QStringLiteral("cx"));
    // Here too the index is one less than the stored code: "Isentas" is index 1 and stores "2".
    // cxDBRadioGroup1Click compares indexes 1 to 3, so the order of this list matters.
    cx->setItems({QStringLiteral("Tributado"), QStringLiteral("Isentas"), QStringLiteral("Outras"),
                  QString::fromUtf8("Difirença"), QString::fromUtf8("Substituição Tributária")},
                 {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")});
    cx->setDataSource(DataSource);
    cx->setDataField(QStringLiteral("CODIGO_TIPO_TRIBUTACAO"));
    g->addWidget(cxDBRadioGroup1, 0, 0, 1, 2);
    g->addWidget(cx, 0, 2, 1, 2);

    DBEdit6 = edit("DBEdit6", "BASE_CALCULO");
    DBEdit7 = edit("DBEdit7", "ALIQUOTA");
    DBEdit8 = edit("DBEdit8", "IMPOSTO_CREDITADO");
    DBEdit5 = edit("DBEdit5", "ALIQUOTA_ICMS_CORRESP");
    DBEdit9 = edit("DBEdit9", "OBSERVACOES");
    rotulo("Base Cálculo", 1, 0);
    g->addWidget(DBEdit6, 1, 1);
    rotulo("Alíquota %", 1, 2);
    g->addWidget(DBEdit7, 1, 3);
    rotulo("Valor Imposto", 2, 0);
    g->addWidget(DBEdit8, 2, 1);
    rotulo("Alíquota Correspondente %", 2, 2);
    g->addWidget(DBEdit5, 2, 3);
    rotulo("Observações", 3, 0);
    g->addWidget(DBEdit9, 3, 1, 1, 3);
    // The amounts come from the tax generation; only the observations are typed.
    for (QWidget* w : {static_cast<QWidget*>(DBEdit6), static_cast<QWidget*>(DBEdit7), static_cast<QWidget*>(DBEdit8),
                       static_cast<QWidget*>(DBEdit5)})
        U_KALVO::HabilitaComCor(w, false);
    cxDBRadioGroup1->setEnabled(false);
    cx->setEnabled(false);
    PnlTributacao->setFixedHeight(200);
    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(PnlTributacao);
    tela->addStretch(1);
    // Reads the height fixed just above, so it has to come after it: 200 + 80 gives a window 280
    // high.
    resize(620, PnlTributacao->height() + 80);

    // A row added here would have no statement to store it: the tax grid stores only the
    // observations of the generated rows. New is not offered.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    onShow = [this](Form&) { FormShow(); };
    events(cxDBRadioGroup1).onClick = [this](QWidget*) { cxDBRadioGroup1Click(); };
    events(cx).onClick = [this](QWidget*) { cxClick(); };
    events(DBEdit7).onExit = [this](QWidget*) { DBEdit7Exit(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
}

TF_NotasEntradaDetalheTributacao::~TF_NotasEntradaDetalheTributacao()
{
    // Only the registered instance clears the global pointer, so destroying another one leaves it
    // in place.
    if (F_NotasEntradaDetalheTributacao == this) F_NotasEntradaDetalheTributacao = nullptr;
}

void TF_NotasEntradaDetalheTributacao::FormShow()
{
    // Reset at each opening, so that a field chosen last time does not survive if it is disabled
    // now. The loop takes the first enabled edit in the order listed; with the four amounts
    // locked, that is the observations edit. It stays null when none is enabled.
    FirstTabField = nullptr;
    for (QWidget* w : {static_cast<QWidget*>(DBEdit6), static_cast<QWidget*>(DBEdit7), static_cast<QWidget*>(DBEdit8),
                       static_cast<QWidget*>(DBEdit5), static_cast<QWidget*>(DBEdit9)}) {
        if (w->isEnabled()) {
            FirstTabField = w;
            break;
        }
    }
    TF_DetailGrid5::FormShow();
    // On a customer-return invoice only the observations can change.
    if (nota_devolucao == 1 && MainTable && MainTable->state() == DataSetState::Edit) {
        cxDBRadioGroup1->setEnabled(false);
        cx->setEnabled(false);
        for (QWidget* w : {static_cast<QWidget*>(DBEdit6), static_cast<QWidget*>(DBEdit7),
                           static_cast<QWidget*>(DBEdit5), static_cast<QWidget*>(DBEdit8)})
            U_KALVO::HabilitaComCor(w, false);
        // Enabled explicitly, so the observations can be typed whatever state the edit had before.
        DBEdit9->setEnabled(true);
    }
}

// Adjusts the rate and value edits when IPI is picked; another tax type leaves them as they are.
void TF_NotasEntradaDetalheTributacao::cxDBRadioGroup1Click()
{
    if (cxDBRadioGroup1->itemIndex() != 1) return;   // IPI only
    const plat::Variant recupera = U_KALVO::LeConfiguracao(QStringLiteral("RECUPERA_IPI"));
    // Only an explicit 0 means that IPI is not recovered. A setting that is absent reads as null
    // and falls through to the normal case, in which the amounts can be opened.
    if (!recupera.isNull() && recupera.toDouble() == 0) {
        for (DbEdit* e : {DBEdit7, DBEdit8}) {
            U_KALVO::HabilitaComCor(e, false);
            e->clear();
            e->setText(QStringLiteral("0"));
        }
        return;
    }
    const int tributacao = cx->itemIndex();
    // Indexes 1, 2 and 3 are "Isentas", "Outras" and "Difirença"; for these the edits keep their
    // state. "Tributado" (0) and "Substituição Tributária" (4) open the rate and the value and
    // lock the corresponding rate.
    if (tributacao != 1 && tributacao != 2 && tributacao != 3) {
        U_KALVO::HabilitaComCor(DBEdit7, true);
        U_KALVO::HabilitaComCor(DBEdit8, true);
        U_KALVO::HabilitaComCor(DBEdit5, false);
    }
}

void TF_NotasEntradaDetalheTributacao::cxClick() {}

// Computes the tax value as rate times base over 100: 18 % of 250 gives 18 * 250 / 100 = 45.
// Outside edit and insert state it leaves the row alone, because the field could not be written
// then.
void TF_NotasEntradaDetalheTributacao::DBEdit7Exit()
{
    if (!MainTable) return;
    plat::db::Query& q = *MainTable;
    if (q.state() != DataSetState::Edit && q.state() != DataSetState::Insert) return;
    q.field(QStringLiteral("IMPOSTO_CREDITADO")).setAsFloat(valor(q, "ALIQUOTA") * valor(q, "BASE_CALCULO") / 100);
}

void TF_NotasEntradaDetalheTributacao::B_NovoClick()
{
    TF_DetailGrid5::B_NovoClick();
    cxDBRadioGroup1->setEnabled(true);
}

} // namespace U_NotasEntradaDetalheTributacao
