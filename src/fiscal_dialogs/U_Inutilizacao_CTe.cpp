/*
 * Lets the user void a range of CT-e numbers for an issuer and records the accepted range. Showing
 * the form fills the company box, starts a blank row in Q_inutilizacaoCTe and settles the issuer.
 * That row is the shared state: the edits, the issuer methods and the save all work on it, so it
 * has to exist before any of them runs. The save button confirms, checks the entry, posts it to
 * the manager server and writes the row once the reply has been accepted. Field reading, checks,
 * error reporting and reply parsing come from U_Inutilizacao_eDoc, and registrar offers the form
 * through the dialog registry.
 */
#include "fiscal_dialogs/U_Inutilizacao_CTe.h"

#include <memory>
#include <stdexcept>
#include <QGridLayout>
#include <QVBoxLayout>
#include "fiscal_dialogs/Configuracao.h"
#include "fiscal_dialogs/U_Inutilizacao_eDoc.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Inutilizacao_CTe {

using namespace plat::ui;
using U_Inutilizacao_eDoc::campo;

// Handed to createForm by the InutilizacaoCTe wrapper at the end, whose unique_ptr owns the form
// that comes back.
TF_Inutilizacao_CTe* F_Inutilizacao_CTe = nullptr;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Turns each literal into one line of SQL text. The literals are read as UTF-8, like the captions.
QStringList linhas(std::initializer_list<const char*> sql)
{
    QStringList l;
    for (const char* s : sql) l << QString::fromUtf8(s);
    return l;
}

// The carriers issuing CT-e, joined to their entity.
const char* const kEmitentes = "KALVO_VEN.ENTIDADE EN JOIN KALVO_VEN.TRANSPORTADORA T ON T.ID_ENTIDADE = EN.ID_ENTIDADE"
                               " AND T.GERAR_CONHECIMENTO_TRANSPORTE = 1";

} // namespace

// Builds the queries, the entry panel and the grid with this form as their parent, then wires the
// events. No data is loaded here; that waits for FormShow, so each showing starts from current
// data.
TF_Inutilizacao_CTe::TF_Inutilizacao_CTe(QWidget* owner, const QString& name) : TF_DetailGrid5(owner, name)
{
    setCaption(u("Inutilização CTe"));
    B_Grava->setText(QStringLiteral("&Inutilizar"));
    B_Grava->setToolTip(u("Inutiliza faixa de numeração"));
    B_Novo->setVisible(false);

    Q_Inutilizacoes = new plat::db::Query(this);
    Q_Inutilizacoes->setObjectName(QStringLiteral("Q_Inutilizacoes"));
    // A row without a protocol is left out, so the list holds accepted ranges. The newest come
    // first, and the key settles ranges created at the same moment.
    Q_Inutilizacoes->sql.assign(linhas({"SELECT /*9037*/ I.*, SUBSTR(I.MOTIVO, 1, 250) MOTIVO_FORMATADO",
                                        "  FROM KALVO_FIS.CTE_INUTILIZACAO I",
                                        " WHERE I.ID_ENTIDADE_EMIT = :id_entidade_emit",
                                        "   AND I.NUMERO_PROTOCOLO IS NOT NULL",
                                        " ORDER BY I.DATA_CRIACAO DESC, I.ID_CTE_INUTILIZACAO DESC"}));
    DS_Inutilizacoes = new plat::db::DataSource(this);
    DS_Inutilizacoes->setDataSet(Q_Inutilizacoes);

    Q_inutilizacaoCTe = new plat::db::Query(this);
    Q_inutilizacaoCTe->setObjectName(QStringLiteral("Q_inutilizacaoCTe"));
    // Read by key, but novaLinha opens it with a null key, so it serves to give the entry row its
    // columns. The joined columns, NOME among them, can be set in the row but are not part of the
    // INSERT below.
    Q_inutilizacaoCTe->sql.assign(linhas({
        "SELECT /*9037*/ I.NUMERO_INICIAL, I.NUMERO_FINAL, SUBSTR(I.MOTIVO, 1, 60) MOTIVO, I.SERIE, I.DATA_CRIACAO,",
        "       I.NUMERO_PROTOCOLO, I.USUARIO_CRIACAO, I.ID_CTE_INUTILIZACAO, I.CODIGO_EMPRESA, E.RAZAO_SOCIAL,",
        "       I.ID_ENTIDADE_EMIT, EN.NOME, KALVO.SO_NUMERO(EN.CNPJ_CPF) CNPJ",
        "  FROM KALVO_FIS.CTE_INUTILIZACAO I",
        "  LEFT JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = I.CODIGO_EMPRESA",
        "  LEFT JOIN KALVO_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = I.ID_ENTIDADE_EMIT",
        " WHERE I.ID_CTE_INUTILIZACAO = :id_cte_inutilizacao"}));
    // Typed values stay in memory until the row is saved, so a range that is refused or abandoned
    // leaves nothing in the table.
    Q_inutilizacaoCTe->cachedUpdates = true;
    upd_inutilizacaoCTe = new plat::db::UpdateSql(this);
    // Creation date and user come from the database through SYSDATE and USER; values put into
    // those two fields of the row would be ignored.
    upd_inutilizacaoCTe->insertSql.assign(linhas({
        "INSERT INTO KALVO_FIS.CTE_INUTILIZACAO (ID_CTE_INUTILIZACAO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, DATA_CRIACAO,",
        "       USUARIO_CRIACAO, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, ID_ENTIDADE_EMIT)",
        "VALUES (:ID_CTE_INUTILIZACAO, :SERIE, :NUMERO_INICIAL, :NUMERO_FINAL, SYSDATE,",
        "       USER, :MOTIVO, :CODIGO_EMPRESA, :NUMERO_PROTOCOLO, :ID_ENTIDADE_EMIT)"}));
    Q_inutilizacaoCTe->setUpdateObject(upd_inutilizacaoCTe);
    // The key is drawn from the sequence when the row starts, not when it is saved, so closing the
    // form without voiding leaves a gap in the keys.
    Q_inutilizacaoCTe->onNewRecord = [](plat::db::DataSet& ds) {
        ds.field(QStringLiteral("ID_CTE_INUTILIZACAO"))
            .setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("kalvo_fis.sq_cte_inutilizacao")));
    };
    // A range voided for an issuer other than the company's own carrier goes without a company.
    Q_inutilizacaoCTe->beforePost = [this](plat::db::DataSet& ds) {
        // Runs at post time, after inutiliza has filled in CODIGO_EMPRESA, and takes that value
        // out again. The test reads emitenteDefault_, which is 0 when setarEmitenteDefault found
        // no carrier for the selected company.
        if (emitenteDefault_ == 0) ds.field(QStringLiteral("CODIGO_EMPRESA")).clear();
    };
    DS_inutilizacaoCTe = new plat::db::DataSource(this);
    DS_inutilizacaoCTe->setDataSet(Q_inutilizacaoCTe);

    Q_Empresa = new plat::db::Query(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    // The label starts with the code padded to two digits, so company 3 shows as "(03) " plus its
    // name. Since the sort is on the label, the padding keeps 3 ahead of 10.
    Q_Empresa->sql.assign(linhas({"SELECT E.CODIGO_EMPRESA EMPRESA,",
                                  "       '(' || LPAD(E.CODIGO_EMPRESA, 2, '0') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL",
                                  "  FROM KALVO_FIS.EMPRESA E",
                                  " WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)",
                                  " ORDER BY 2"}));

    auto* entrada = new QWidget(this);
    auto* g = new QGridLayout(entrada);
    DBLookupComboBox1 = new ComboBox(entrada);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    // Not editable, so a company can come from the list alone and its code is always one loaded by
    // FormShow.
    DBLookupComboBox1->setEditable(false);
    g->addWidget(new Label(QStringLiteral("Empresa"), entrada), 0, 0);
    g->addWidget(DBLookupComboBox1, 1, 0, 1, 2);
    edtEmitente = new NumericEdit(entrada, 0);
    edtEmitente->setObjectName(QStringLiteral("edtEmitente"));
    sbEmitente = new ToolButton(QStringLiteral("..."), entrada);
    sbEmitente->setObjectName(QStringLiteral("sbEmitente"));
    lblEmitente = new Label(QString(), entrada);
    lblEmitente->setObjectName(QStringLiteral("lblEmitente"));
    g->addWidget(new Label(QStringLiteral("Emitente"), entrada), 0, 2);
    g->addWidget(edtEmitente, 1, 2);
    g->addWidget(sbEmitente, 1, 3);
    g->addWidget(lblEmitente, 1, 4, 1, 2);
    DbEdit* edits[4];
    // Row 2 because the company and issuer take rows 0 and 1; the range labels land on row 2 and
    // their edits on row 3.
    U_Inutilizacao_eDoc::criaCamposFaixa(entrada, *g, 2, DS_inutilizacaoCTe, edits);
    DBEdit1 = edits[0];
    DBEdit2 = edits[1];
    DBEdit3 = edits[2];
    DBEdit4 = edits[3];

    cxGrid1DBTableView1 = new grid::DataGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(DS_Inutilizacoes);
    const std::pair<const char*, const char*> colunas[] = {
        {"SERIE", "Série"},             {"NUMERO_INICIAL", "Faixa Inicial"}, {"NUMERO_FINAL", "Faixa Final"},
        {"MOTIVO_FORMATADO", "Motivo"}, {"DATA_CRIACAO", "Data"},            {"NUMERO_PROTOCOLO", "Protocolo"},
        {"USUARIO_CRIACAO", "Usuário"}};
    // Inside this loop campo is the column name and hides the imported function campo.
    for (const auto& [campo, titulo] : colunas) cxGrid1DBTableView1->addColumn(QString::fromLatin1(campo), u(titulo));
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->allowInsert = false;
    cxGrid1DBTableView1->allowDelete = false;

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(entrada);
    tela->addWidget(cxGrid1DBTableView1, 1);
    FirstTabField = DBLookupComboBox1;

    IdHTTP1.setEncodeFormFields(true);
    IdHTTP1.setTimeout(fiscal_dialogs::configuracao::milissegundos("KALVO_EDOC_TIMEOUT_MS", 60000));
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    events(sbEmitente).onClick = [this](QWidget*) { sbEmitenteClick(); };
    events(edtEmitente).onExit = [this](QWidget*) { edtEmitenteExit(); };
    events(edtEmitente).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) sbEmitenteClick();
    };
    // Qt emits activated for a choice made by the user, not for setCurrentIndex. FormShow can
    // therefore select the current company without starting this handler, and has to settle the
    // issuer itself.
    QObject::connect(DBLookupComboBox1, &QComboBox::activated, this, [this](int) { DBLookupComboBox1CloseUp(); });
    // The handler already in onShow is copied and called first; assigning without the copy would
    // lose what the base form does when shown.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    resize(780, 440);
}

// With nothing selected currentData is an invalid QVariant, and its toInt gives 0.
int TF_Inutilizacao_CTe::empresaSelecionada() const { return DBLookupComboBox1->currentData().toInt(); }

// Drops the current row and starts another. A null key matches no record, so the query opens empty
// and insert adds the single row that the edits and issuer methods then fill. Whatever was in the
// previous row is gone after the close, so callers read what they still need first.
void TF_Inutilizacao_CTe::novaLinha()
{
    Q_inutilizacaoCTe->close();
    Q_inutilizacaoCTe->param(QStringLiteral("id_cte_inutilizacao")).clear();
    Q_inutilizacaoCTe->open();
    Q_inutilizacaoCTe->insert();
}

// The order matters: the company must be selected before setarEmitenteDefault looks up its
// carrier, and novaLinha must run before either issuer path, since both write into the row.
void TF_Inutilizacao_CTe::FormShow()
{
    Q_Empresa->close();
    Q_Empresa->open();
    // Emptied first, so showing the same form again does not list the companies twice.
    DBLookupComboBox1->clear();
    for (Q_Empresa->first(); !Q_Empresa->eof(); Q_Empresa->next())
        DBLookupComboBox1->addItem(campo(*Q_Empresa, "RAZAO_SOCIAL"), Q_Empresa->field(QStringLiteral("EMPRESA")).asInteger());
    // When the current company is not among the permitted ones, findData gives -1, the box shows
    // no selection and empresaSelecionada returns 0.
    DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findData(U_KALVO::EmpresaAtual().toInt()));
    novaLinha();
    // vEmitente goes into the issuer edit, so it must hold a CODIGO_ENTIDADE, not an ID_ENTIDADE.
    // This path does not look for the company's own carrier, and emitenteDefault_ keeps its
    // earlier value.
    if (vEmitente > 0) {
        edtEmitente->setValue(vEmitente);
        edtEmitenteExit();
        DBEdit1->setFocus();
    } else {
        setarEmitenteDefault();
    }
}

// Looks for the carrier that has the same tax number as the selected company and offers it as
// issuer. SO_NUMERO is applied to both sides, so the numbers are compared in the same form. If
// several match, the lowest ID_ENTIDADE wins; if none does, emitenteDefault_ stays at 0.
void TF_Inutilizacao_CTe::setarEmitenteDefault()
{
    emitenteDefault_ = 0;
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT EN.ID_ENTIDADE, EN.CODIGO_ENTIDADE FROM ") + QString::fromLatin1(kEmitentes),
                  QStringLiteral("  JOIN KALVO_FIS.EMPRESA E ON KALVO.SO_NUMERO(E.CGC) = KALVO.SO_NUMERO(EN.CNPJ_CPF)"),
                  QStringLiteral(" WHERE E.CODIGO_EMPRESA = :codigo_empresa ORDER BY EN.ID_ENTIDADE")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(empresaSelecionada());
    q.open();
    if (!q.isEmpty()) {
        emitenteDefault_ = q.field(QStringLiteral("ID_ENTIDADE")).asFloat();
        Q_inutilizacaoCTe->edit();
        Q_inutilizacaoCTe->field(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(emitenteDefault_);
        // A code already in the edit is kept. If it holds 80 and the company's carrier has code
        // 15, emitenteDefault_ becomes the id of 15, but the call below reads 80 again and puts
        // that issuer in the row.
        if (edtEmitente->value() == 0) edtEmitente->setValue(q.field(QStringLiteral("CODIGO_ENTIDADE")).asFloat());
    }
    edtEmitenteExit();
}

// Turns the typed code into an issuer, both on leaving the edit and when other methods call it,
// and refreshes the list. The code in the edit decides: it replaces any issuer already in the row.
// A code of 0, or one that is no CT-e issuing carrier, clears the issuer; the list then comes up
// empty and validaFaixa refuses to go on.
void TF_Inutilizacao_CTe::edtEmitenteExit()
{
    const double codigo = edtEmitente->value();
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT EN.ID_ENTIDADE, EN.NOME FROM ") + QString::fromLatin1(kEmitentes),
                  QStringLiteral(" WHERE EN.CODIGO_ENTIDADE = :codigo ORDER BY EN.ID_ENTIDADE")});
    q.param(QStringLiteral("codigo")).setAsFloat(codigo);
    q.open();
    // The zero test comes on top of the query result, so a stored entity with code 0 could not be
    // taken for a choice.
    const bool achou = codigo != 0 && !q.isEmpty();
    if (codigo != 0) lblEmitente->setText(achou ? campo(q, "NOME") : QString());
    plat::db::Query& e = *Q_inutilizacaoCTe;
    e.edit();
    if (achou) {
        e.field(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(q.field(QStringLiteral("ID_ENTIDADE")).asFloat());
        e.field(QStringLiteral("NOME")).setAsString(campo(q, "NOME"));
    } else {
        e.field(QStringLiteral("ID_ENTIDADE_EMIT")).clear();
        e.field(QStringLiteral("NOME")).clear();
    }
    atualizaGrid();
}

// The issuer travels as text, so that an empty string can stand for a row without one.
void TF_Inutilizacao_CTe::atualizaGrid() { listar(campo(*Q_inutilizacaoCTe, "ID_ENTIDADE_EMIT")); }

// Without an issuer the parameter is null, and a comparison with null matches no row, so the grid
// goes empty instead of showing the previous issuer's ranges.
void TF_Inutilizacao_CTe::listar(const QString& emitente)
{
    Q_Inutilizacoes->close();
    if (emitente.isEmpty()) Q_Inutilizacoes->param(QStringLiteral("id_entidade_emit")).clear();
    else Q_Inutilizacoes->param(QStringLiteral("id_entidade_emit")).setAsFloat(emitente.toDouble());
    Q_Inutilizacoes->open();
}

// Offers the carriers in the shared search form, which is created on first use and then reused.
// The value that comes back is used as an ID_ENTIDADE, while the edit shows CODIGO_ENTIDADE, hence
// the second query.
void TF_Inutilizacao_CTe::sbEmitenteClick()
{
    edtEmitente->setFocus();
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    const plat::Variant id = C_PesquisaGlobal5::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT EN.CODIGO_ENTIDADE \"Emitente\", EN.NOME \"Razão Social\", EN.ID_ENTIDADE FROM ")
            + QString::fromLatin1(kEmitentes) + QStringLiteral(" ORDER BY EN.NOME"),
        3, 2, 3, C_PesquisaGlobal5::pgWordSearch, QString());
    if (!id.isNull()) {
        Q_inutilizacaoCTe->edit();
        Q_inutilizacaoCTe->field(QStringLiteral("ID_ENTIDADE_EMIT")).setAsFloat(id.toDouble());
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT CODIGO_ENTIDADE FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = :id")});
        q.param(QStringLiteral("id")).setAsFloat(id.toDouble());
        q.open();
        if (!q.isEmpty()) edtEmitente->setValue(q.field(0).asFloat());
    }
    // Runs after a cancelled search too, where it resolves the code still in the edit. After a
    // choice it looks the issuer up again from the code just set, which also fills the label and
    // the list.
    edtEmitenteExit();
}

// A new company changes emitenteDefault_ but not an issuer code already entered.
// setarEmitenteDefault ends by refreshing the list, so the final content follows the issuer left
// in the row.
void TF_Inutilizacao_CTe::DBLookupComboBox1CloseUp()
{
    atualizaGrid();
    setarEmitenteDefault();
}

// Works the opposite way from edtEmitenteExit: it starts from the id in the row and fetches the
// name. The entity need not be a carrier here, and an unknown id gives an empty name.
void TF_Inutilizacao_CTe::dbEmitenteExit()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NOME FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = :id")});
    q.param(QStringLiteral("id")).setAsFloat(Q_inutilizacaoCTe->field(QStringLiteral("ID_ENTIDADE_EMIT")).asFloat());
    q.open();
    Q_inutilizacaoCTe->edit();
    Q_inutilizacaoCTe->field(QStringLiteral("NOME")).setAsString(campo(q, "NOME"));
    atualizaGrid();
}

void TF_Inutilizacao_CTe::dbEmitenteKeyDown(int& key)
{
    if (key == Qt::Key_F3) sbEmitenteClick();
}

// The question is asked here and not in inutiliza, which is public and starts the voiding without
// asking.
void TF_Inutilizacao_CTe::B_GravaClick()
{
    if (messageDlg(u("Deseja realmente Inutilizar essa faixa de numeração?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    inutiliza();
}

// Moves typed text into the row, checks it, then takes the values to send. The company is set
// after the checks because the user does not type it, but the INSERT needs it.
void TF_Inutilizacao_CTe::inutiliza()
{
    U_Inutilizacao_eDoc::gravaDigitado({DBEdit1, DBEdit2, DBEdit3, DBEdit4});
    plat::db::Query& q = *Q_inutilizacaoCTe;
    const QString motivo = DBEdit4->text();
    // The issuer test is passed as a function because the NF-e form has no issuer. validaFaixa
    // calls it after the number and series tests, so those messages come first.
    U_Inutilizacao_eDoc::validaFaixa(q, motivo, [&q] { return campo(q, "ID_ENTIDADE_EMIT").isEmpty(); });
    const QString inicial = campo(q, "NUMERO_INICIAL");
    const QString final_ = campo(q, "NUMERO_FINAL");
    const QString serie = campo(q, "SERIE");
    const int empresa = empresaSelecionada();
    q.edit();
    q.field(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    try {
        inutilizar(inicial, final_, empresa, serie, motivo);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error((u("Problemas ao Inutilizar numeração!") + QStringLiteral("\r") + QString::fromUtf8(e.what())).toStdString());
    }
}

// Sends the request and, if accepted, records it. A return inside the steps ends the steps alone,
// and executaInutilizacao reports errors itself, so a normal return to the caller does not mean
// the range was voided. On such an early end the row keeps its values for another try.
void TF_Inutilizacao_CTe::inutilizar(const QString& inicial, const QString& final_, int empresa, const QString& serie,
                                     const QString& motivo)
{
    U_Inutilizacao_eDoc::executaInutilizacao([&] {
        const double emitente = Q_inutilizacaoCTe->field(QStringLiteral("ID_ENTIDADE_EMIT")).asFloat();
        plat::db::Query p;
        // The joins need the company, its parameters and the issuer together; if one is missing
        // there is no row and the message below appears. ANO has two digits, 23 for 2023.
        p.sql.assign(linhas({"SELECT /*9037*/ TO_CHAR(SYSDATE, 'YY') ANO, P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO,",
                             "       P.EDOC_SENHA, KALVO.SO_NUMERO(ENT.CNPJ_CPF) CNPJ, P.MENSAGEIRO",
                             "  FROM KALVO_NFE.PARAMETROS P, KALVO_FIS.EMPRESA E, KALVO_VEN.ENTIDADE ENT",
                             " WHERE E.CODIGO_EMPRESA = P.CODIGO_EMPRESA",
                             "   AND E.CODIGO_EMPRESA = :codigo_empresa",
                             "   AND ENT.ID_ENTIDADE = :id_entidade"}));
        p.param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
        p.param(QStringLiteral("id_entidade")).setAsFloat(emitente);
        p.open();
        if (p.isEmpty()) {
            messageDlg(u("Parâmetros não cadastrados para empresa ") + QString::number(empresa) + u("! Por Favor verifique!"),
                       MsgType::Error);
            return;
        }
        plat::db::Query b;
        b.sql.assign(linhas({"SELECT KALVO.SO_NUMERO(E.CNPJ_CPF) CNPJ, E.NOME FROM KALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE = :id_entidade"}));
        b.param(QStringLiteral("id_entidade")).setAsFloat(emitente);
        b.open();
        // The issuer's number, not the company's, goes into both the login cookie and the request.
        const QString cnpj = campo(b, "CNPJ");
        // A company whose MENSAGEIRO is not "M" stops here with a notice. The NF-e form differs at
        // this point: it goes on through a component.
        if (campo(p, "MENSAGEIRO") != u"M") {
            messageDlg(u("A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço "
                         "de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001"),
                       MsgType::Error);
            return;
        }
        IdHTTP1.setCustomHeaders(
            U_Inutilizacao_eDoc::cookieManager(cnpj, campo(p, "EDOC_GRUPO"), campo(p, "EDOC_USUARIO"), campo(p, "EDOC_SENHA")));
        ServerURL = QStringLiteral("http://") + campo(p, "EDOC_HOST") + u':' + campo(p, "EDOC_PORTA");
        QStringList campos{QStringLiteral("Ano=") + campo(p, "ANO"), QStringLiteral("cnpj=") + cnpj,
                           QStringLiteral("Serie=") + serie,          QStringLiteral("CTIni=") + inicial,
                           QStringLiteral("CTFin=") + final_,         QStringLiteral("Justificativa=") + motivo};
        // The six fields above are sent a second time as one text, a field per line with a closing
        // line break, URL-encoded under the name arquivo. The text is joined before the append, so
        // arquivo does not contain itself.
        campos << QStringLiteral("arquivo=") + Rotinas::CodificaURL(campos.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        const QString retorno = IdHTTP1.postForm(ServerURL + QStringLiteral("/ManagerAPIWeb/cte/inutiliza"), campos);
        // Must come before the reply is read: it throws unless the reply is an acceptance, and
        // that keeps a refused range out of the table.
        U_Inutilizacao_eDoc::validaException(retorno);
        validaRetornoInutilizacao(retorno);
    });
}

// Expects a reply that validaException has let through. The protocol it carries is the last value
// the row lacks, so the save can come no earlier than this.
void TF_Inutilizacao_CTe::validaRetornoInutilizacao(const QString& retorno)
{
    const U_Inutilizacao_eDoc::TRetornoInutilizacao r = U_Inutilizacao_eDoc::lerRetornoCTe(retorno);
    setarProtocolo(r.protocolo);
    setarRetorno(r.retorno);
    plat::db::Query& q = *Q_inutilizacaoCTe;
    q.edit();
    q.field(QStringLiteral("NUMERO_PROTOCOLO")).setAsString(r.protocolo);
    // Taken now because novaLinha discards this row, and listar still needs the issuer afterwards.
    const QString emitente = campo(q, "ID_ENTIDADE_EMIT");
    C_DetailGrid::GravaNaTransacao(q, nullptr, {});
    // The next range starts a row of its own, without an issuer until one is chosen again; the
    // list stays on the issuer just used, with the new range.
    novaLinha();
    messageDlg(retorno_, MsgType::Information);
    listar(emitente);
}

namespace {

namespace api = fiscal_dialogs::api;

// Adapts the form to the dialog interface. The form lives as long as this object, so the caller
// has to keep it until ShowModal has returned.
class InutilizacaoCTe : public api::ITF_Inutilizacao_CTe {
public:
    InutilizacaoCTe() : form_(createForm(F_Inutilizacao_CTe)) {}
    int ShowModal() override { return form_->showModal(); }

private:
    std::unique_ptr<TF_Inutilizacao_CTe> form_;
};

} // namespace

// Makes the dialog available under its interface name; it has to run before anyone asks the
// registry for it. The factory builds a new dialog on each call and ignores the calling screen,
// which this form has no use for.
void registrar()
{
    api::DialogRegistry::add(QString::fromLatin1(api::ITF_Inutilizacao_CTe::kNome),
                             api::ITF_Inutilizacao_CTe::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&) {
                                 return std::unique_ptr<api::ITF_Inutilizacao_CTe>(std::make_unique<InutilizacaoCTe>());
                             }));
}

} // namespace U_Inutilizacao_CTe
