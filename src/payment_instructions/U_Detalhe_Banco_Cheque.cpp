// The cheque position dialogs.
#include "payment_instructions/U_Detalhe_Banco_Cheque.h"

#include <QGridLayout>
#include <QIntValidator>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Events.h"

namespace U_Detalhe_Banco_Cheque {

using namespace plat::ui;

namespace {

// Edits where each part of a cheque is printed, as a line and a column stored in the bank's row.
// One base dialog builds the two number fields and binds them to the column names it is given, and
// the derived dialogs supply the caption and the names. All of them use the source
// F_Banco.DS_Banco, so they change the row that the bank form has current. Two dialogs add a third
// control in the next grid row: a due-date text and the number of year digits.
DbEdit* numero(QWidget* pai, const char* nome, plat::db::DataSource* ds, const char* campo)
{
    auto* e = new DbEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setValidator(new QIntValidator(0, 9999, e));
    e->setDataSource(ds);
    e->setDataField(QString::fromLatin1(campo));
    return e;
}

} // namespace

// linha and coluna are field names of the bank's row, not positions. A further position needs just
// a derived class with its caption and its two fields, as in LINHA_VALOR and COLUNA_VALOR.
TF_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque(QWidget* owner, const QString& name, const QString& caption, const char* linha,
                                                 const char* coluna)
    : TF_Single_Form(owner, name)
{
    setCaption(caption);
    // Derived constructors bind their own controls to this member, so it must be set here, before
    // their bodies run.
    DataSource = plat::db::findDataSource(QStringLiteral("F_Banco.DS_Banco"));
    auto* corpo = new QWidget(this);
    corpo->setObjectName(QStringLiteral("PanelDados"));
    // Kept as a member so that derived dialogs can extend the layout; rows 0 and 1 are taken here
    // and row 2 is the first free one.
    grade = new QGridLayout(corpo);
    grade->addWidget(new Label(QStringLiteral("Linha"), corpo), 0, 0);
    AdrockDBSpinEdit1 = numero(corpo, "AdrockDBSpinEdit1", DataSource, linha);
    grade->addWidget(AdrockDBSpinEdit1, 0, 1);
    grade->addWidget(new Label(QStringLiteral("Coluna"), corpo), 1, 0);
    AdrockDBSpinEdit2 = numero(corpo, "AdrockDBSpinEdit2", DataSource, coluna);
    grade->addWidget(AdrockDBSpinEdit2, 1, 1);
    grade->setColumnStretch(1, 1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(300, 160);
    onShow = [this](Form&) { FormShow(); };
    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
}

// Starts the user on the line number; the test avoids activating a control that cannot take focus
// at that moment.
void TF_Detalhe_Banco_Cheque::FormShow()
{
    if (canFocus(AdrockDBSpinEdit1)) setActiveControl(AdrockDBSpinEdit1);
}

void TF_Detalhe_Banco_Cheque::B_SairClick()
{
    // Removing the active control first makes the field being edited lose focus before the base
    // class starts its exit handling, so the order of these two calls matters.
    setActiveControl(nullptr);
    TF_Single_Form::B_SairClick();
}

TF_Detalhe_Banco_Cheque_Valores::TF_Detalhe_Banco_Cheque_Valores(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Valor"), "LINHA_VALOR", "COLUNA_VALOR") {}

TF_Detalhe_Banco_Cheque_Extenso::TF_Detalhe_Banco_Cheque_Extenso(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Extenso - 1ª Linha"), "LINHA_EXTENSO1", "COLUNA_EXTENSO1") {}

TF_Detalhe_Banco_Cheque_Extenso2::TF_Detalhe_Banco_Cheque_Extenso2(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Extenso - 2ª Linha"), "LINHA_EXTENSO2", "COLUNA_EXTENSO2") {}

TF_Detalhe_Banco_Cheque_Nominal::TF_Detalhe_Banco_Cheque_Nominal(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Nominal"), "LINHA_NOMINAL", "COLUNA_NOMINAL") {}

TF_Detalhe_Banco_Cheque_Data::TF_Detalhe_Banco_Cheque_Data(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Cidade e Data"), "LINHA_DATA", "COLUNA_DATA") {}

TF_Detalhe_Banco_Cheque_Vencimento::TF_Detalhe_Banco_Cheque_Vencimento(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Vencimento"), "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO")
{
    // The panel is a local of the base constructor, so it is reached through the parent of a
    // control that was created on it.
    QWidget* corpo = AdrockDBSpinEdit1->parentWidget();
    grade->addWidget(new Label(QString::fromUtf8("Descrição"), corpo), 2, 0);
    DbDescricao = new DbEdit(corpo);
    DbDescricao->setObjectName(QStringLiteral("DbDescricao"));
    // Limits the typed text to 30 characters; a change in the size of DESCRICAO_VENCIMENTO has to
    // be matched here.
    DbDescricao->setMaxLength(30);
    DbDescricao->setDataSource(DataSource);
    DbDescricao->setDataField(QStringLiteral("DESCRICAO_VENCIMENTO"));
    grade->addWidget(DbDescricao, 2, 1);
}

// Deliberately empty body: unlike the base version, it does not move focus to the line number.
void TF_Detalhe_Banco_Cheque_Vencimento::FormShow() {}

TF_Detalhe_Banco_Cheque_Ano::TF_Detalhe_Banco_Cheque_Ano(QWidget* owner, const QString& name)
    : TF_Detalhe_Banco_Cheque(owner, name, QStringLiteral("Ano"), "LINHA_ANO", "COLUNA_ANO")
{
    // A fixed list of two choices built from DUAL, so it depends on no table. CODIGO is the number
    // of year digits: for 2025, 4 stands for the form 2025 and 2 for 25.
    Q_Caracteres = C_EntryGrid::NovaQuery(this, "Q_Caracteres", {
        QStringLiteral("SELECT 4 CODIGO, '4 - AAAA' DESCRICAO FROM DUAL"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT 2 CODIGO, '2 - AA' DESCRICAO FROM DUAL")});
    DS_Caracteres = C_EntryGrid::NovaFonte(this, "DS_Caracteres", Q_Caracteres);
    QWidget* corpo = AdrockDBSpinEdit1->parentWidget();
    grade->addWidget(new Label(QStringLiteral("Qtd. Caracteres"), corpo), 2, 0);
    DBLookupComboBox1 = new DbLookupCombo(corpo);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    // The user sees DESCRICAO while CODIGO is what goes into the bank's row: choosing "2 - AA"
    // stores 2 in ANO_QUANTIDADE_CASAS.
    DBLookupComboBox1->keyField = QStringLiteral("CODIGO");
    DBLookupComboBox1->listField = QStringLiteral("DESCRICAO");
    DBLookupComboBox1->setListSource(DS_Caracteres);
    DBLookupComboBox1->setDataSource(DataSource);
    DBLookupComboBox1->setDataField(QStringLiteral("ANO_QUANTIDADE_CASAS"));
    grade->addWidget(DBLookupComboBox1, 2, 1);
}

// The constructor only sets up the list query; it is opened here, and closed first so that showing
// the dialog again runs it afresh. The combo must be reloaded after the open, or it would have no
// rows to read, and the base step then sets the focus.
void TF_Detalhe_Banco_Cheque_Ano::FormShow()
{
    Q_Caracteres->close();
    Q_Caracteres->open();
    DBLookupComboBox1->reloadList();
    TF_Detalhe_Banco_Cheque::FormShow();
}

} // namespace U_Detalhe_Banco_Cheque
