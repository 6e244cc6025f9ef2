// The installment dialog: due-date schemes, numbering, the duplicate check, the invoice remainder,
// the title copy and the distribution copy.
#include "payables/U_GerarParcelasContasPagar.h"

#include <cmath>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/U_KALVO.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_GerarParcelasContasPagar {

using plat::DateTime;
using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

// Names the current dialog and is null when there is none; the destructor resets it.
TF_GerarParcelasContasPagar* F_GerarParcelasContasPagar = nullptr;

namespace {

using plat::u;

// Lists only the companies present in EMPRESAS_PERMITIDAS. B_LocalClick hands it to the search
// screen.
const char* const SqlEmpresas =
    "SELECT /*PRG#6123*/ E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\""
    "  FROM KALVO_FIS.EMPRESA E"
    " WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)";

// The new title: a copy of the source row made by the database, with its own key, number, due
// dates, value, origin, issue date, collecting company and creating user.
const char* const BlocoInsereTitulo =
    "Begin "
    " INSERT /*PRG#6123*/ INTO KALVO_FIN.TITULO_PAGAR ("
    "  SEQUENCIAL_TITULO_PAGAR, NUMERO_TITULO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, ORIGEM,"
    "  DATA_EMISSAO, CODIGO_EMPRESA_LOCAL, CODIGO_USUARIO, USUARIO_CRIACAO,"
    "  CODIGO_EMPENHO, CODIGO_FORNECEDOR, MULTA, MORA_DIARIA, DESCONTO, TIPO_DESCONTO, DATA_DESCONTO,"
    "  SEQUENCIAL_ESPECIE_TITULO, ABATIMENTO, DESPESAS, CODIGO_EMPRESA, CODIGO_INDICE, NUMERO_TITULO_BANCO,"
    "  CODIGO_OBJETO_CUSTO, CODIGO_BANCO, DESCONTO_DIARIO, SEQUENCIAL_NOTA_ENTRADA, JUROS_MULTA, JUROS_MORA,"
    "  ID_CONTRATO, VALOR_JUROS, OBSERVACAO, MODALIDADE_PAGAMENTO, CAMPO_LIVRE, CODIGO_AGENCIA_FORNECEDOR,"
    "  DIGITO_AGENCIA_FORNECEDOR, CODIGO_BANCO_FORNECEDOR, CONTA_CORRENTE_FORNECEDOR, DIGITO_CONTA_FORNECEDOR,"
    "  TIPO_DOCUMENTO, FINALIDADE_DOC, TIPO_CONTA, INSTRUCAO, CARTEIRA, FATOR_VENCIMENTO, DIGITO_CODIGO_BARRA,"
    "  NOSSO_NUMERO)"
    " SELECT :sequencial, :numero_titulo, :data_vencimento, :data_vencimento, :valor, :origem,"
    "  :data_emissao, :codigo_empresa_local, UID, USER,"
    "  T.CODIGO_EMPENHO, T.CODIGO_FORNECEDOR, T.MULTA, T.MORA_DIARIA, T.DESCONTO, T.TIPO_DESCONTO, T.DATA_DESCONTO,"
    "  T.SEQUENCIAL_ESPECIE_TITULO, T.ABATIMENTO, T.DESPESAS, T.CODIGO_EMPRESA, T.CODIGO_INDICE, T.NUMERO_TITULO_BANCO,"
    "  T.CODIGO_OBJETO_CUSTO, T.CODIGO_BANCO, T.DESCONTO_DIARIO, T.SEQUENCIAL_NOTA_ENTRADA, T.JUROS_MULTA, T.JUROS_MORA,"
    "  T.ID_CONTRATO, T.VALOR_JUROS, T.OBSERVACAO, T.MODALIDADE_PAGAMENTO, T.CAMPO_LIVRE, T.CODIGO_AGENCIA_FORNECEDOR,"
    "  T.DIGITO_AGENCIA_FORNECEDOR, T.CODIGO_BANCO_FORNECEDOR, T.CONTA_CORRENTE_FORNECEDOR, T.DIGITO_CONTA_FORNECEDOR,"
    "  T.TIPO_DOCUMENTO, T.FINALIDADE_DOC, T.TIPO_CONTA, T.INSTRUCAO, T.CARTEIRA, T.FATOR_VENCIMENTO, T.DIGITO_CODIGO_BARRA,"
    "  T.NOSSO_NUMERO"
    "  FROM KALVO_FIN.TITULO_PAGAR T"
    " WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_origem;"
    " COMMIT;"
    "END;";

// The source's distribution copied to the new title when it has none yet. The rows keep their
// values; the difference to the new title's value goes to the last row: a shortfall is added to
// it, an excess is taken from it and, where it would go below zero, from the rows before it, so
// the copy totals the value and no row is negative.
const char* const BlocoCopiaRateio =
    "DECLARE"
    "  v_existe NUMBER;"
    "  v_total NUMBER;"
    "  v_diferenca NUMBER;"
    "  v_valor NUMBER;"
    "  CURSOR c_novo IS SELECT ID_CUSTO_TITULO_PAGAR, VALOR FROM KALVO_FIN.CUSTO_TITULO_PAGAR"
    "    WHERE SEQUENCIAL_TITULO_PAGAR = :p_titulo_novo ORDER BY ID_CUSTO_TITULO_PAGAR DESC;"
    "BEGIN"
    "  SELECT COUNT(*) INTO v_existe FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :p_titulo_novo;"
    "  IF v_existe = 0 THEN"
    "    INSERT /*PRG#6123*/ INTO KALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR,"
    "      CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, ORIGEM, ID_HISTORICO)"
    "    SELECT KALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :p_titulo_novo, C.CODIGO_OBJETO_CUSTO, C.CODIGO_EMPENHO,"
    "           NVL(C.VALOR, 0), C.ORIGEM, C.ID_HISTORICO"
    "      FROM KALVO_FIN.CUSTO_TITULO_PAGAR C"
    "     WHERE C.SEQUENCIAL_TITULO_PAGAR = :p_titulo_origem"
    "     ORDER BY C.ID_CUSTO_TITULO_PAGAR;"
    "    SELECT NVL(SUM(VALOR), 0) INTO v_total FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :p_titulo_novo;"
    "    v_diferenca := ROUND(:p_total - v_total, 2);"
    "    FOR r IN c_novo LOOP"
    "      EXIT WHEN v_diferenca = 0;"
    "      v_valor := r.VALOR + v_diferenca;"
    "      IF v_valor < 0 THEN"
    "        v_diferenca := v_valor;"
    "        v_valor := 0;"
    "      ELSE"
    "        v_diferenca := 0;"
    "      END IF;"
    "      UPDATE KALVO_FIN.CUSTO_TITULO_PAGAR SET VALOR = v_valor WHERE ID_CUSTO_TITULO_PAGAR = r.ID_CUSTO_TITULO_PAGAR;"
    "    END LOOP;"
    "  END IF;"
    "  COMMIT;"
    "END;";

// True for one or more plain digits: "12" passes, while "", "1A", "-3" and "1 2" do not.
// NumeroParcela relies on this before converting the text.
bool inteiro(const QString& texto)
{
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    return digitos.match(texto).hasMatch();
}

// Read from the global at each call, so the dialog follows whichever detail is current; null when
// there is none.
U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe* detalhe() { return U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe; }

// The source row: the list's dataset the detail edits.
Query& origem()
{
    // One check covers a missing detail, a missing table and a closed one. The result refers to
    // the detail's own query, so reads follow its current row and it must not be kept beyond the
    // detail's life.
    auto* d = detalhe();
    if (!d || !d->MainTable || !d->MainTable->active()) throw std::runtime_error("Nenhum título aberto para gerar parcelas.");
    return *d->MainTable;
}

// A missing column and a null value look the same to the caller. Code that must have the column
// uses q.field instead.
Variant valorDe(Query& q, const char* campo)
{
    Field* f = q.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? f->value() : Variant::null();
}

// Shows the message and then leaves by exception. Marked noreturn, so callers carry on below it
// without a return of their own.
[[noreturn]] void erro(const QString& texto, MsgType tipo = MsgType::Error)
{
    messageDlg(texto, tipo);
    plat::abortSilently();
}

} // namespace

// Splits a title number into prefix, installment and suffix. "123" gives "123", "1" and no suffix;
// "123-2" gives installment "2"; "123/2/5" gives prefix "123", installment "2" and suffix "5".
NumeroDividido DivideNumero(const QString& numero)
{
    QString n = numero;
    // Slashes become dashes first, so both separators, even mixed in one number, are cut the same
    // way.
    n.replace(QLatin1Char('/'), QLatin1Char('-'));
    const int p1 = n.indexOf(QLatin1Char('-'));
    // A number with no separator counts as installment 1, so the first title generated from it
    // becomes number 2.
    if (p1 < 0) return {n.trimmed(), QStringLiteral("1"), QString()};
    const int p2 = n.indexOf(QLatin1Char('-'), p1 + 1);
    NumeroDividido d;
    d.prefixo = n.left(p1);
    // Takes everything after the second separator, further dashes included: "A-1-2-3" has the
    // suffix "2-3".
    if (p2 >= 0) d.sufixo = n.mid(p2 + 1);
    // With two separators side by side the installment takes the rest of the text, dash included:
    // "123--5" gives "-5", which is not plain digits, so NumeroParcela falls back to its own
    // counter.
    d.parcela = (p2 < 0 || p2 == p1 + 1 ? n.mid(p1 + 1) : n.mid(p1 + 1, p2 - p1 - 1)).trimmed();
    // Covers a trailing separator: "123-" is treated like "123".
    if (d.parcela.isEmpty()) d.parcela = QStringLiteral("1");
    return d;
}

// Adds i to the source's installment: "123" with i = 1 gives "123-2", and "123-2/5" gives
// "123-3/5".
QString NumeroParcela(const QString& numeroOrigem, int i)
{
    const NumeroDividido d = DivideNumero(numeroOrigem);
    // When the installment part is not a number, i itself is used: "123-A" with i = 1 gives
    // "123-1".
    const long long n = inteiro(d.parcela) ? d.parcela.toLongLong() + i : i;
    QString s = d.prefixo + QLatin1Char('-') + QString::number(n);
    // The suffix comes back after a slash whichever separator the source had, so "123-2-5" leads
    // to "123-3/5".
    if (!d.sufixo.isEmpty()) s += QLatin1Char('/') + d.sufixo;
    return s;
}

// Gives the last installment what is left of the invoice, so rounding differences end up there. A
// remainder of 33.34 replaces an installment of 33.33; a zero or negative one keeps 33.33.
plat::Currency ValorUltimaParcela(plat::Currency valorParcela, plat::Currency restante)
{
    // Rounded before the comparison, so a leftover of 0.004 counts as nothing.
    const plat::Currency r = restante.roundedTo(2);
    return r > plat::Currency() ? r : valorParcela;
}

// Due date of the i-th new title, with i counted from 1. Under the two moving schemes the first
// new title therefore falls one step after the starting date, which remains the source's.
DateTime Vencimento(Prazo prazo, DateTime primeiro, int i, int dias, int diaFixo)
{
    switch (prazo) {
    case DataFixa:
        // Each installment gets the same date.
        return primeiro;
    case ProjecaoDias:
        // Steps are counted from the starting date, not from the previous title: i = 3 with 30
        // days is 90 days later.
        return primeiro.addDays(double(i) * dias);
    case DiaFixo: {
        Query q;
        // The month arithmetic is left to the database. ADD_MONTHS stays inside the target month:
        // 31 January plus one month is the last day of February, not a day in March.
        q.sql.assign({QStringLiteral("SELECT /*PRG#6123*/ TO_CHAR(ADD_MONTHS(:data,:parcela),'DD/MM/YYYY') DATA FROM DUAL")});
        q.params.byName(QStringLiteral("data")).setValue(primeiro.datePart());
        q.params.byName(QStringLiteral("parcela")).setValue(i);
        q.open();
        // The date travels as DD/MM/YYYY text, so the mask in the query and this parsing have to
        // agree.
        DateTime d = DateTime::fromString(q.field(QStringLiteral("DATA")).asString());
        // A day outside 1 to 31, such as the 0 used for none, keeps the day ADD_MONTHS gave.
        if (diaFixo >= 1 && diaFixo <= 31) {
            int ano, mes, dia;
            d.decode(ano, mes, dia);
            const QDate m(ano, mes, 1);
            // The fixed day is held to the month's length: 31 becomes 30 in April and 28 or 29 in
            // February. Year and month come from the step above, so a short month does not shift
            // the later ones.
            d = DateTime::encode(ano, mes, std::min(diaFixo, m.daysInMonth()));
        }
        return d;
    }
    }
    // Reached only for a value that is none of the three schemes.
    return primeiro;
}

// Builds the controls, then attaches the handlers, and ends with no new key. Values taken from the
// source title are loaded later, when the dialog is shown or an option is clicked.
TF_GerarParcelasContasPagar::TF_GerarParcelasContasPagar(QWidget* owner, const QString& name) : TF_Single_Form(owner, name)
{
    setCaption(QStringLiteral("Gerar Parcelas Contas Pagar"));
    B_OK = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_OK"),
                                        QStringLiteral("&OK"), QStringLiteral("Grava e fecha a tela"));

    auto* corpo = new Panel(this);
    corpo->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(corpo);
    auto rotulo = [&](const char* nome, const char* texto) {
        auto* l = new Label(u(texto), corpo);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto edit = [&](const char* nome, QWidget* pai) {
        auto* e = new Edit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    Label1 = rotulo("Label1", "Parcelas");
    Edit1 = edit("Edit1", corpo);
    Label4 = rotulo("Label4", "Valor Parcela");
    Label7 = rotulo("Label7", "");
    Label5 = rotulo("Label5", "Valor Contrato");
    Label6 = rotulo("Label6", "Saldo Contrato");
    Label8 = rotulo("Label8", "");
    DBText1 = rotulo("DBText1", "");
    g->addWidget(Label1, 0, 0);
    g->addWidget(Edit1, 0, 1);
    g->addWidget(Label4, 0, 2);
    g->addWidget(Label7, 0, 3);
    g->addWidget(Label5, 1, 0);
    g->addWidget(DBText1, 1, 1);
    g->addWidget(Label6, 1, 2);
    g->addWidget(Label8, 1, 3);

    AdrockRadioGroup1 = new RadioGroup(QStringLiteral("Prazo"), corpo);
    AdrockRadioGroup1->setObjectName(QStringLiteral("AdrockRadioGroup1"));
    // The order is significant: the chosen index is cast straight to Prazo, so these items and the
    // enumeration must be changed together.
    AdrockRadioGroup1->setItems({QStringLiteral("Data Fixa"), QStringLiteral("Dia Fixo"), u("Projeção Dias")});
    g->addWidget(AdrockRadioGroup1, 2, 0, 3, 2);
    Label2 = rotulo("Label2", "Vencimento");
    cxDateEdit1 = edit("cxDateEdit1", corpo);
    Label3 = rotulo("Label3", "Dias");
    Edit2 = edit("Edit2", corpo);
    Edit2->setText(QStringLiteral("30"));
    Label9 = rotulo("Label9", "Dia");
    edtDiaFixo = new NumericEdit(corpo, 0);
    edtDiaFixo->setObjectName(QStringLiteral("edtDiaFixo"));
    g->addWidget(Label2, 2, 2);
    g->addWidget(cxDateEdit1, 2, 3);
    g->addWidget(Label3, 3, 2);
    g->addWidget(Edit2, 3, 3);
    g->addWidget(Label9, 4, 2);
    g->addWidget(edtDiaFixo, 4, 3);

    cxRadioGroup1 = new RadioGroup(QStringLiteral("Origem"), corpo);
    cxRadioGroup1->setObjectName(QStringLiteral("cxRadioGroup1"));
    // The position matters here too: index 1 is tested as the forecast both in cxRadioGroup1Click
    // and in B_OKClick.
    cxRadioGroup1->setItems({QStringLiteral("Manter  Origem"), u("Previsão")});
    cxRadioGroup1->setItemIndex(0);
    g->addWidget(cxRadioGroup1, 5, 0, 1, 2);

    Panel2 = new Panel(corpo);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QGridLayout(Panel2);
    p2->addWidget(new Label(QStringLiteral("Local"), Panel2), 0, 0);
    EditEmpresaLocal = edit("EditEmpresaLocal", Panel2);
    p2->addWidget(EditEmpresaLocal, 0, 1);
    B_Local = new ToolButton(QStringLiteral("..."), Panel2);
    B_Local->setObjectName(QStringLiteral("B_Local"));
    p2->addWidget(B_Local, 0, 2);
    Label10 = new Label(QString(), Panel2);
    Label10->setObjectName(QStringLiteral("Label10"));
    p2->addWidget(Label10, 0, 3);
    p2->addWidget(new Label(u("Emissão"), Panel2), 1, 0);
    cxDateEdit2 = edit("cxDateEdit2", Panel2);
    p2->addWidget(cxDateEdit2, 1, 1);
    g->addWidget(Panel2, 6, 0, 1, 4);
    // Company and issue date are asked only for a forecast, so the panel starts hidden.
    Panel2->setVisible(false);

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(corpo);
    tela->addStretch(1);
    resize(520, 330);

    onShow = [this](Form&) { FormShow(); };
    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    events(Edit1).onExit = [this](QWidget*) { Edit1Exit(); };
    events(AdrockRadioGroup1).onClick = [this](QWidget*) { AdrockRadioGroup1Click(); };
    events(cxRadioGroup1).onClick = [this](QWidget*) { cxRadioGroup1Click(); };
    events(B_Local).onClick = [this](QWidget*) { B_LocalClick(); };
    events(EditEmpresaLocal).onExit = [this](QWidget*) { EditEmpresaLocalExit(); };
    events(EditEmpresaLocal).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
        // F3 presses the search button, so the key and the mouse share B_LocalClick.
        if (key == Qt::Key_F3) B_Local->click();
    };
    // 0 stands for no title created.
    setNovoSequencial(0);
}

TF_GerarParcelasContasPagar::~TF_GerarParcelasContasPagar()
{
    // Only the dialog the global names may clear it, so a newer one stays reachable.
    if (F_GerarParcelasContasPagar == this) F_GerarParcelasContasPagar = nullptr;
}

void TF_GerarParcelasContasPagar::setNovoSequencial(double v)
{
    v_new_sequencial = v;
}

// Resets what a previous use left behind, as one dialog can be shown several times. The count, the
// scheme and the number of days are kept.
void TF_GerarParcelasContasPagar::FormShow()
{
    double n = 0;
    // Rewrites a numeric count in plain form; other text is left for Edit1Exit to refuse.
    if (plat::tryStrToFloat(Edit1->text(), n)) Edit1->setText(plat::formatFloat(QStringLiteral("####"), n));
    setNovoSequencial(0);
    cxRadioGroup1->setItemIndex(0);
    // Hiding the panel also makes the next choice of forecast count as a first appearance, which
    // reloads its fields from the source title.
    Panel2->setVisible(false);
    // The fixed day is offered afresh from this title's first due date.
    edtDiaFixo->clear();
}

// Checks the count as the user leaves the field. Blank text gets a message and the focus back.
void TF_GerarParcelasContasPagar::Edit1Exit()
{
    if (!Edit1->text().trimmed().isEmpty()) {
        // Called only for its conversion error on text that is not a whole number; the result is
        // dropped.
        plat::strToInt(Edit1->text());
        return;
    }
    messageDlg(QStringLiteral("Digite a quantidade de parcelas !"), MsgType::Error);
    if (canFocus(Edit1)) setActiveControl(Edit1);
    plat::abortSilently();
}

// Offers starting values for the chosen scheme and shows only that scheme's field.
void TF_GerarParcelasContasPagar::AdrockRadioGroup1Click()
{
    const int prazo = AdrockRadioGroup1->itemIndex();
    if (prazo == DataFixa) {
        Query& q = origem();
        const Variant v = valorDe(q, "DATA_VENCIMENTO_ORIGINAL");
        // Copied only when the source has a due date, so an empty one does not wipe what is on
        // screen.
        if (!v.isEmptyOrNull()) cxDateEdit1->setText(v.toDateTime().datePart().toString());
    }
    // The day of the first due date is offered as the fixed day.
    if (prazo == DiaFixo && edtDiaFixo->text().trimmed().isEmpty()) {
        DateTime f;
        // Text that is not a full date leaves the day blank; 15/03/2024 offers 15. A day already
        // typed is kept, as this runs only while the field is blank.
        if (DateTime::tryParse(cxDateEdit1->text().trimmed(), QStringLiteral("dd/mm/yyyy"), f)) {
            int a, m, d;
            f.decode(a, m, d);
            edtDiaFixo->setValue(d);
        }
    }
    // Hiding is visual only: the first date is still read by B_OKClick and is the starting point
    // of the other two schemes as well.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(cxDateEdit1)}) w->setVisible(prazo == DataFixa);
    for (QWidget* w : {static_cast<QWidget*>(Label9), static_cast<QWidget*>(edtDiaFixo)}) w->setVisible(prazo == DiaFixo);
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Edit2)}) w->setVisible(prazo == ProjecaoDias);
}

void TF_GerarParcelasContasPagar::cxRadioGroup1Click()
{
    const bool previsao = cxRadioGroup1->itemIndex() == 1;
    // Taken before the panel is shown, because afterwards it would already read as visible.
    // Clicking the forecast again thus keeps what the user has typed.
    const bool aparece = previsao && !Panel2->isVisible();
    Panel2->setVisible(previsao);
    if (!aparece) return;
    // Each empty source value also clears its control, so nothing from another title remains.
    Query& q = origem();
    const Variant local = valorDe(q, "CODIGO_EMPRESA_LOCAL");
    EditEmpresaLocal->setText(local.isEmptyOrNull() ? QString() : local.toString());
    const Variant razao = valorDe(q, "RAZAO_SOCIAL_LOCAL");
    Label10->setText(razao.isEmptyOrNull() ? QString() : razao.toString());
    const Variant emissao = valorDe(q, "DATA_EMISSAO");
    cxDateEdit2->setText(emissao.isEmptyOrNull() ? QString() : emissao.toDateTime().datePart().toString());
}

void TF_GerarParcelasContasPagar::B_LocalClick()
{
    if (canFocus(EditEmpresaLocal)) setActiveControl(EditEmpresaLocal);
    // The search screen is shared through its global and created on first need.
    if (!C_PesquisaGlobal2::F_PesquisaGlobal2) createForm(C_PesquisaGlobal2::F_PesquisaGlobal2);
    const Variant v = C_PesquisaGlobal2::F_PesquisaGlobal2->Open(u(SqlEmpresas), 1, 2, 3, C_PesquisaGlobal2::pgWordSearch);
    // Giving up the search keeps the company already entered.
    if (v.isEmptyOrNull()) return;
    EditEmpresaLocal->setText(v.toString());
    // Setting the text from code is not an exit from the field, so the name is looked up by a
    // direct call.
    EditEmpresaLocalExit();
}

// Shows the name for the typed company code. A blank code returns early and leaves the label as it
// is, an unknown one empties it, and a non-numeric one stops with the conversion error.
void TF_GerarParcelasContasPagar::EditEmpresaLocalExit()
{
    const QString codigo = EditEmpresaLocal->text().trimmed();
    if (codigo.isEmpty()) return;
    const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                          QStringLiteral("CODIGO_EMPRESA"), QString(), plat::strToInt(codigo));
    Label10->setText(v.isEmptyOrNull() ? QString() : v.toString());
}

// Copies the source's cost rows and makes them total the new value. Rows of 60 and 40 for a title
// of 90 become 60 and 30; for a title of 50 the last row drops to 0 and the first to 50. A new
// title that already has rows is left alone.
void TF_GerarParcelasContasPagar::CopiaRateioParcela(plat::Currency total, double newTitle, double sourceTitle)
{
    Query q;
    q.sql.setText(u(BlocoCopiaRateio));
    // The block uses this name several times; it is set once, by name.
    q.params.byName(QStringLiteral("p_titulo_novo")).setValue(newTitle);
    q.params.byName(QStringLiteral("p_titulo_origem")).setValue(sourceTitle);
    q.params.byName(QStringLiteral("p_total")).setValue(Variant(total));
    q.execSql();
}

// Creates the titles one after the other, each with its own key, due date, number and cost rows.
// The input is checked and the source saved before the loop, since each pass commits its title and
// a later stop cannot take it back.
void TF_GerarParcelasContasPagar::B_OKClick()
{
    const int n = plat::strToInt(Edit1->text().trimmed());
    // A count that creates nothing is refused rather than reported as done.
    if (n <= 0) {
        messageDlg(QStringLiteral("A quantidade de parcelas deve ser maior que zero !"), MsgType::Error);
        if (canFocus(Edit1)) setActiveControl(Edit1);
        plat::abortSilently();
    }
    // Any answer but Yes returns quietly, before anything has been saved.
    if (messageDlg(QStringLiteral("Confirma a criação das parcelas?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) {
        if (canFocus(Edit1)) setActiveControl(Edit1);
        return;
    }
    auto* d = detalhe();
    // Must come before the first use of d: origem() throws when there is no detail, which is what
    // rules out a null pointer below.
    Query& q = origem();
    const auto estado = q.state();
    const bool editando = estado == plat::db::DataSetState::Edit || estado == plat::db::DataSetState::Insert;
    // The copy is made by the database from the stored row, so pending edits are saved first;
    // otherwise the new titles would carry the old values. This applies only while the row is
    // being edited, AtivaOuDesativa is set and DATA_BAIXA is empty.
    if (d->AtivaOuDesativa && valorDe(q, "DATA_BAIXA").isEmptyOrNull() && editando) d->GravaTitulo();

    const QString primeiroTexto = cxDateEdit1->text().trimmed();
    // Converted for each scheme, not just for the one that shows the field.
    const DateTime primeiro = DateTime::fromString(primeiroTexto);
    const plat::Currency valorParcela = q.field(QStringLiteral("VALOR")).asCurrency();
    // With nothing chosen the index is below zero and is raised to 0, the first scheme.
    const Prazo prazo = Prazo(std::max(0, AdrockRadioGroup1->itemIndex()));
    const bool previsao = cxRadioGroup1->itemIndex() == 1;
    const int diaFixo = int(edtDiaFixo->value());
    // A blank day is accepted and keeps the day of the starting date. A typed 0 or 32 is refused
    // here, before the first title exists.
    if (prazo == DiaFixo && !edtDiaFixo->text().trimmed().isEmpty() && (diaFixo < 1 || diaFixo > 31))
        erro(QStringLiteral("O dia fixo deve estar entre 1 e 31 !"));

    // Any stop leaves the titles already created and no key to show.
    try {
    for (int i = 1; i <= n; ++i) {
        // The days are converted only for the scheme that uses them, so odd text in the hidden
        // field does not stop the other two.
        const int dias = prazo == ProjecaoDias ? plat::strToInt(Edit2->text().trimmed()) : 0;
        const DateTime vencimento = Vencimento(prazo, primeiro, i, dias, diaFixo);
        // A forecast is stored with origin "P"; otherwise the new title takes the source's origin.
        const Variant origemTitulo = previsao ? Variant(QStringLiteral("P")) : valorDe(q, "ORIGEM");
        d->Verifica_Rateio();
        Variant emissao = valorDe(q, "DATA_EMISSAO");
        Variant local = valorDe(q, "CODIGO_EMPRESA_LOCAL");
        if (previsao) {
            // These inputs do not change between passes, so a missing one stops the first pass,
            // before a title has been inserted.
            if (EditEmpresaLocal->text().trimmed().isEmpty()) erro(u("É necessário informar a Empresa Local!  "));
            if (cxDateEdit2->text().trimmed().isEmpty()) erro(u("É necessário informar data de Emissão!  "));
            local = Variant(plat::strToInt(EditEmpresaLocal->text().trimmed()));
            emissao = Variant(DateTime::fromString(cxDateEdit2->text().trimmed()));
        }
        Query seq;
        // The key is drawn before the duplicate check, so a refused title leaves a gap in the
        // sequence.
        seq.sql.assign({QStringLiteral("select kalvo_fin.sq_titulo_pagar.nextval sequencial from dual")});
        seq.open();
        setNovoSequencial(seq.field(QStringLiteral("SEQUENCIAL")).asFloat());
        const double chaveOrigem = q.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).asFloat();

        plat::Currency valor = valorParcela;
        // Only the last title of a run that keeps the origin is adjusted; a forecast repeats the
        // source's value throughout.
        if (!previsao && i == n) {
            Query resto;
            // The sum covers every title of the invoice, the source and those just created
            // included. For an invoice of 100.00 with a source of 33.33 and two new titles, the
            // second pass finds 66.66 and leaves 33.34.
            resto.sql.assign({QStringLiteral(" SELECT /*PRG#6123*/  NVL((N.VALOR_TOTAL - SUM(NVL(T.VALOR,0))),0) Valor_UtilmaParcela "),
                              QStringLiteral("   FROM KALVO_MAT.NOTA_ENTRADA N, KALVO_FIN.TITULO_PAGAR T"),
                              QStringLiteral("  WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada"),
                              QStringLiteral("    AND T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"),
                              QStringLiteral("  GROUP BY N.VALOR_TOTAL")});
            resto.params.byName(QStringLiteral("sequencial_nota_entrada")).setValue(valorDe(q, "SEQUENCIAL_NOTA_ENTRADA"));
            resto.open();
            // No row comes back when the title has no invoice, and the ordinary value stands.
            if (!resto.isEmpty()) {
                const plat::Currency restante = resto.field(QStringLiteral("Valor_UtilmaParcela")).asCurrency();
                valor = ValorUltimaParcela(valorParcela, restante);
                // The label shows the remainder when it is the value.
                if (restante.roundedTo(2) > plat::Currency())
                    Label7->setText(plat::formatFloat(QStringLiteral("0.00"), valor.toDouble()));
            }
        }

        // Counted from the source's number, not from the previous title: "500-2/6" with three
        // installments gives 500-3/6, 500-4/6 and 500-5/6.
        v_numero_titulo = NumeroParcela(q.field(QStringLiteral("NUMERO_TITULO")).asString(), i);
        Query dup;
        dup.sql.assign({QStringLiteral("SELECT /*PRG#6123*/ COUNT(*) QTDE FROM KALVO_FIN.TITULO_PAGAR"),
                        QStringLiteral(" WHERE numero_titulo = :numero_titulo AND codigo_empresa = :codigo_empresa"),
                        QStringLiteral("   AND sequencial_especie_titulo = :sequencial_especie_titulo AND codigo_fornecedor = :codigo_fornecedor")});
        dup.params.byName(QStringLiteral("numero_titulo")).setValue(v_numero_titulo);
        dup.params.byName(QStringLiteral("codigo_empresa")).setValue(valorDe(q, "CODIGO_EMPRESA"));
        dup.params.byName(QStringLiteral("sequencial_especie_titulo")).setValue(valorDe(q, "SEQUENCIAL_ESPECIE_TITULO"));
        dup.params.byName(QStringLiteral("codigo_fornecedor")).setValue(valorDe(q, "CODIGO_FORNECEDOR"));
        dup.open();
        // One match ends the whole run, so the installments after it are not created either.
        if (dup.field(QStringLiteral("QTDE")).asFloat() > 0) {
            erro(u("Operação não permitida! Já existe um título a pagar com este mesmo número, fornecedor, espécie e empresa!"),
                 MsgType::Warning);
        }

        {
            Query ins;
            ins.sql.setText(u(BlocoInsereTitulo));
            ins.params.byName(QStringLiteral("sequencial")).setValue(v_new_sequencial);
            ins.params.byName(QStringLiteral("numero_titulo")).setValue(v_numero_titulo);
            // This one date fills both the original and the current due date of the new title; the
            // time of day is dropped.
            ins.params.byName(QStringLiteral("data_vencimento")).setValue(vencimento.datePart());
            ins.params.byName(QStringLiteral("valor")).setValue(Variant(valor));
            ins.params.byName(QStringLiteral("origem")).setValue(origemTitulo);
            ins.params.byName(QStringLiteral("data_emissao")).setValue(emissao);
            ins.params.byName(QStringLiteral("codigo_empresa_local")).setValue(local);
            ins.params.byName(QStringLiteral("sequencial_origem")).setValue(chaveOrigem);
            ins.execSql();
            // Runs after the insert, because the cost rows belong to the new key. It receives the
            // adjusted value, so the last title's rows total the remainder as well.
            CopiaRateioParcela(valor, v_new_sequencial, chaveOrigem);
        }
    }
    } catch (...) {
        // Clears the key of the title that was under way, then passes the same exception on, so a
        // silent abort stays silent.
        setNovoSequencial(0);
        throw;
    }
    // Reached only when all the titles were created; v_new_sequencial then still holds the key of
    // the last one.
    messageDlg(QStringLiteral("Parcelas geradas com sucesso !"), MsgType::Information);
    if (canFocus(Edit1)) setActiveControl(Edit1);
}

} // namespace U_GerarParcelasContasPagar
