// The material item editor's CFOP (nature of operation): its search and exit with the checks of
// the invoice's direction (within the state, from another state, import), the PIS and COFINS
// credit boxes from the CFOP's tax observations, the choices and the item's operation of the
// state declaration DIEF, and the PIS/COFINS credit base and type the CFOP is parametrized with.
// The NCM edit shares the exit.
#include <QGridLayout>
#include "frame/C_EntryGrid.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;
namespace C = U_NotasEntradaDetalheItemComum;
namespace R = U_RegrasTributarias;

namespace {

// Callers rely on this not returning: the CFOP exit reads the query's fields right after the empty
// check, with no return in between. The attribute holds only as long as C::FocaEAborta itself
// leaves by an exception, so keep that call last.
[[noreturn]] void erroEAborta(const QString& texto, QWidget* foco)
{
    messageDlg(texto, MsgType::Error, Btn::Ok);
    C::FocaEAborta(foco);
}

} // namespace

// Creates the controls and the two queries but opens neither: qryDief is filled by configurarDief
// and Q_BaseCreditoCFOP by the CFOP exit, each with its own parameters. GroupBox4, TabSheet4 and
// DS_Item must exist before this runs, and ligaCfop must come after it because it hooks b_cfop.
void TF_NotasEntradaDetalheItem::montaCfop(QGridLayout* g4)
{
    b_cfop = new ToolButton(QStringLiteral("..."), GroupBox4);
    b_cfop->setObjectName(QStringLiteral("b_cfop"));
    // Without focus the button can be clicked while the cursor stays in the CFOP edit, so the
    // click does not set off that edit's exit checks before the search opens.
    b_cfop->setFocusPolicy(Qt::NoFocus);
    DBText5 = new DbText(GroupBox4);
    DBText5->setObjectName(QStringLiteral("DBText5"));
    DBText5->setDataSource(DS_Item);
    DBText5->setDataField(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO"));
    g4->addWidget(b_cfop, 0, 4);
    g4->addWidget(DBText5, 0, 5);

    // MIN reduces several parametrized codes to one: base codes 2 and 5 for a CFOP give 2. The
    // outer WHERE lets a row through when just one of the two codes exists, so a row alone does
    // not prove that both are there and the exit tests each column. The left joins keep a code
    // whose description is missing.
    Q_BaseCreditoCFOP = C_EntryGrid::NovaQuery(this, "Q_BaseCreditoCFOP", {
        QStringLiteral("SELECT /*PRG# 6775*/ X.CODIGO_BASE_CREDITO, B.DESCRICAO DESCRICAO_BASE_CREDITO,"),
        QStringLiteral("       X.CODIGO_TIPO_CREDITO, T.DESCRICAO DESCRICAO_TIPO_CREDITO"),
        QStringLiteral("  FROM (SELECT N.CODIGO_NATUREZA_OPERACAO,"),
        QStringLiteral("               (SELECT MIN(BC.CODIGO_BASE_CREDITO) FROM KALVO_FIS.BASE_CREDITO_CFOP BC"),
        QStringLiteral("                 WHERE BC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO) CODIGO_BASE_CREDITO,"),
        QStringLiteral("               (SELECT MIN(TC.CODIGO_TIPO_CREDITO) FROM KALVO_FIS.TIPO_CREDITO_CFOP TC"),
        QStringLiteral("                 WHERE TC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO) CODIGO_TIPO_CREDITO"),
        QStringLiteral("          FROM KALVO_MAT.NATUREZA_OPERACAO N"),
        QStringLiteral("         WHERE N.CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao) X"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.BASE_CREDITO_PIS_COFINS B ON B.CODIGO_CREDITO = X.CODIGO_BASE_CREDITO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.TIPO_CREDITO_PIS_COFINS T ON T.CODIGO_CREDITO = X.CODIGO_TIPO_CREDITO"),
        QStringLiteral(" WHERE X.CODIGO_BASE_CREDITO IS NOT NULL OR X.CODIGO_TIPO_CREDITO IS NOT NULL")});
    // The DIEF operations an entry may take: with ST only code 1; without it 3 to 5 within the
    // state and 2 to 5 from another state.
    qryDief = C_EntryGrid::NovaQuery(this, "qryDief", {
        QStringLiteral("SELECT /*PRG# 6775*/ NULL CODIGO, 'NULL' DESCRITIVO FROM DUAL WHERE :p_operacao = 'E'"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT D.CODIGO, D.CODIGO || ' - ' || D.DESCRICAO DESCRITIVO FROM KALVO_FIS.V_OP_ST_DIEF_ENTRADA D"),
        QStringLiteral(" WHERE :p_operacao = 'E'"),
        QStringLiteral("   AND ((:p_tipo = 'DE' AND :p_valor > 0 AND D.CODIGO = 1)"),
        QStringLiteral("     OR (:p_tipo = 'DE' AND :p_valor = 0 AND D.CODIGO IN (3, 4, 5))"),
        QStringLiteral("     OR (:p_tipo = 'FE' AND :p_valor > 0 AND D.CODIGO = 1)"),
        QStringLiteral("     OR (:p_tipo = 'FE' AND :p_valor = 0 AND D.CODIGO IN (2, 3, 4, 5)))")});
    dsDief = C_EntryGrid::NovaFonte(this, "dsDief", qryDief);
    lkpcb_Dief = comboImposto(TabSheet4, "lkpcb_Dief", dsDief, "DESCRITIVO", "OPERACAO_ST_DIEF");
}

// Both edits run the same exit, which looks at the CFOP of the row and not at the edit that was
// left. Leaving DBEdit24 therefore repeats all the CFOP checks.
void TF_NotasEntradaDetalheItem::ligaCfop()
{
    events(b_cfop).onClick = [this](QWidget*) { b_cfopClick(); };
    for (DbEdit* e : {DBEdit22, DBEdit24}) {
        events(e).onExit = [this](QWidget* s) { DBEdit22Exit(s); };
        events(e).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
            // Going through the button keeps F3 and the mouse alike, and a disabled button blocks
            // both.
            if (key == Qt::Key_F3 && b_cfop->isEnabled()) b_cfop->click();
        };
    }
}

// Refills the DIEF choices for one operation, direction and ST value. An operation other than 'E'
// gives an empty list. With 'E' the NULL row comes first; 'FE' with value 0 adds codes 2 to 5,
// 'DE' with 35.00 adds only code 1, and 'EI' matches no branch, so NULL stands alone.
void TF_NotasEntradaDetalheItem::configurarDief(const QString& p_operacao, const QString& p_localOperacao, double p_valorImposto)
{
    // 1.
    const bool importacao = p_localOperacao == u"EI";
    lkpcb_Dief->setEnabled(!importacao);
    // The field is cleared only while the row is being edited, so that merely showing an import
    // item does not change its data.
    if (importacao && editando()) define("OPERACAO_ST_DIEF", Variant::null());
    // 2.
    qryDief->close();
    qryDief->param(QStringLiteral("P_OPERACAO")).setValue(Variant(p_operacao));
    qryDief->param(QStringLiteral("P_TIPO")).setValue(Variant(p_localOperacao));
    qryDief->param(QStringLiteral("P_VALOR")).setValue(Variant(p_valorImposto));
    qryDief->open();
    // The combo has to reread its list after the query is reopened, or it would go on offering the
    // choices of the previous parameters.
    lkpcb_Dief->reloadList();
}

// Works from what the row already stores, while the CFOP exit passes the operation and type it has
// just read from the CFOP's record. Null fields become empty strings, which match no branch of the
// query and leave the list empty.
void TF_NotasEntradaDetalheItem::configurarDiefDaLinha()
{
    configurarDief(valor("OPERACAO").isEmptyOrNull() ? QString() : valor("OPERACAO").toString(),
                   valor("TIPO_NATUREZA").isEmptyOrNull() ? QString() : valor("TIPO_NATUREZA").toString(), num("VALOR_ICMS_ST"));
}

// True when at least one observation exists for the tax type and the company. A failed query
// counts as no observation, so the exit goes on with the box unticked instead of stopping.
bool TF_NotasEntradaDetalheItem::ObservacaoImpostoCfop(int tipoImposto, double natureza, double empresa)
{
    try {
        Query q;
        // An observation without a company applies to every company: for company 2, rows with null
        // or 2 match and a row with 3 does not.
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ 1 FROM KALVO_MAT.OBSERVACAO_IMPOSTO"),
                      QStringLiteral(" WHERE sequencial_natureza_operacao = :natureza AND codigo_tipo_imposto = :tipo"),
                      QStringLiteral("   AND nvl(codigo_empresa, :empresa) = :empresa")});
        q.param(QStringLiteral("natureza")).setValue(Variant(natureza));
        q.param(QStringLiteral("tipo")).setValue(Variant(tipoImposto));
        q.param(QStringLiteral("empresa")).setValue(Variant(empresa));
        q.open();
        return !q.isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

// Returns its result through the parameter, which is emptied first, so a CFOP that is not found or
// has no DIEF code gives an empty string and never the caller's earlier text.
void TF_NotasEntradaDetalheItem::OperacaoDiefCfop(QString& operacao)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ OPERACAO_ST_DIEF, OPERACAO_ST_DIEF_SEM FROM KALVO_MAT.NATUREZA_OPERACAO"),
                  QStringLiteral(" WHERE CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao")});
    q.param(QStringLiteral("codigo_natureza_operacao")).setValue(valor("CODIGO_NATUREZA_OPERACAO"));
    q.open();
    operacao.clear();
    if (q.isEmpty()) return;
    // Either ST value is enough to count as with ST: 0 and a retained 12.50 read column 0,
    // OPERACAO_ST_DIEF, while 0 and 0 read column 1, OPERACAO_ST_DIEF_SEM. The indexes follow the
    // order of the SELECT list.
    const bool semSt = num("VALOR_ICMS_ST") <= 0 && num("VALOR_ICMS_ST_RETIDO") <= 0;
    const Variant v = q.field(semSt ? 1 : 0).value();
    if (!v.isEmptyOrNull()) operacao = v.toString();
}

// The search passes the exit as its callback, so a picked CFOP meets the same checks and fills the
// same fields as a typed one. Whether the invoice is for freight decides which CFOPs are listed.
void TF_NotasEntradaDetalheItem::b_cfopClick()
{
    DataSet* ds = linha();
    if (!ds) return;
    C::Escolhe(DBEdit22, *ds, C::SqlCfops(C::NumeroNota("EH_FRETE") == 1), 2, 1, "CODIGO_NATUREZA_OPERACAO", false,
               [this] { DBEdit22Exit(DBEdit22); });
}

// The order matters: the checks of steps 2 to 4 can abort before the row is put into edit, and the
// later steps use the type, name and operation read in step 3. Step 9 can still abort, after the
// description, boxes and DIEF operation have been written.
void TF_NotasEntradaDetalheItem::DBEdit22Exit(QWidget*)
{
    DataSet* ds = linha();
    if (!ds) return;
    // Whatever happens, the DIFAL tab follows the CFOP.
    struct Fim {
        TF_NotasEntradaDetalheItem& f;
        // As a destructor it runs on the early return, on the aborts and at the normal end.
        // HabilitaAbaDifal must not let an exception out, since one leaving a destructor ends the
        // program.
        ~Fim() { f.HabilitaAbaDifal(); }
    } fim{*this};
    // 1.
    if (C::Nulo(*ds, "CODIGO_NATUREZA_OPERACAO")) {
        // A blank CFOP is no error here: the user may leave the field, and without a CFOP there is
        // no observation to justify either credit.
        cbPis->setChecked(false);
        cbCofins->setChecked(false);
        return;
    }
    const double cfop = num("CODIGO_NATUREZA_OPERACAO");
    // 2.
    if (!R::ValidaCFOPEntrada(cfop)) {
        // Cleared so that the description of the previous CFOP does not stay beside a refused
        // code.
        C::Define(*ds, "DESCRICAO_NATUREZA_OPERACAO", Variant::null());
        plat::abortSilently();
    }
    // 3.
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ TIPO_NATUREZA, NOME, OPERACAO FROM KALVO_MAT.NATUREZA_OPERACAO"),
                  QStringLiteral(" WHERE CODIGO_NATUREZA_OPERACAO = :codigo_natureza_operacao")});
    q.param(QStringLiteral("codigo_natureza_operacao")).setValue(Variant(cfop));
    q.open();
    if (q.isEmpty()) erroEAborta(QStringLiteral("CFOP inexistente !"), DBEdit22);
    const QString tipo = q.field(0).asString(), nome = q.field(1).asString(), operacao = q.field(2).asString();
    // 4.
    if (C::NumeroNota("EH_FRETE") == 0) {
        // The result is the text to show, or null when the CFOP's type fits the invoice. Freight
        // invoices skip this check.
        if (const char* texto = C::ConfereEstadosCfop(tipo, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!",
                                                      "Não pode utilizar esta CFOP, pois não é Exportação/Importação !",
                                                      "Não pode utilizar esta CFOP, pois não é Fora do Estado!"))
            erroEAborta(QString::fromUtf8(texto), DBEdit22);
    }
    // The exit may come while the row is only being browsed, and the steps below write to it.
    if (!C::Editando(ds)) ds->edit();
    // 5.
    C::Define(*ds, "DESCRICAO_NATUREZA_OPERACAO", Variant(nome));
    // 6. A change of either box runs its click handler.
    const double empresa = C::NumeroNota("CODIGO_EMPRESA");
    cbPis->setChecked(ObservacaoImpostoCfop(3, cfop, empresa));
    cbCofins->setChecked(ObservacaoImpostoCfop(4, cfop, empresa));
    // 7.
    configurarDief(operacao, tipo, num("VALOR_ICMS_ST"));
    // 8.
    QString dief;
    OperacaoDiefCfop(dief);
    // Set after the list was reloaded for this CFOP, and on each pass that gets here, even with an
    // unchanged CFOP, unlike the credit fields of step 10.
    define("OPERACAO_ST_DIEF", dief.isEmpty() ? Variant::null() : Variant(dief.toDouble()));
    // 9.
    Q_BaseCreditoCFOP->close();
    Q_BaseCreditoCFOP->param(QStringLiteral("codigo_natureza_operacao")).setValue(Variant(cfop));
    Q_BaseCreditoCFOP->open();
    // Both codes are required: a CFOP with base 2 but no type is refused just like one with
    // neither.
    if (Q_BaseCreditoCFOP->isEmpty() || Q_BaseCreditoCFOP->field(QStringLiteral("CODIGO_BASE_CREDITO")).value().isEmptyOrNull() ||
        Q_BaseCreditoCFOP->field(QStringLiteral("CODIGO_TIPO_CREDITO")).value().isEmptyOrNull()) {
        // All four fields are emptied together, so no code or description from another CFOP
        // remains on the row.
        for (const char* c : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
            C::Define(*ds, c, Variant::null());
        messageDlg(QString::fromUtf8("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de Natureza de "
                                     "Operação, para o CFOP ") +
                       C::Txt(*ds, "CODIGO_NATUREZA_OPERACAO") + QStringLiteral("! Por favor, verifique!"),
                   MsgType::Error, Btn::Ok);
        plat::abortSilently();
    }
    // 10. An unchanged CFOP keeps the credit base and type the user chose.
    const bool outroCfop = cfop != Cfop_Old;
    // Base and type are judged separately: with the CFOP unchanged, a chosen base stays while an
    // empty type is still filled in. Code and description are always written as a pair so that
    // they agree.
    if (outroCfop || C::Nulo(*ds, "CODIGO_BASE_CREDITO")) {
        C::Define(*ds, "CODIGO_BASE_CREDITO", Q_BaseCreditoCFOP->field(QStringLiteral("CODIGO_BASE_CREDITO")).value());
        C::Define(*ds, "DESCRICAO_BASE_CREDITO", Q_BaseCreditoCFOP->field(QStringLiteral("DESCRICAO_BASE_CREDITO")).value());
    }
    if (outroCfop || C::Nulo(*ds, "CODIGO_TIPO_CREDITO")) {
        C::Define(*ds, "CODIGO_TIPO_CREDITO", Q_BaseCreditoCFOP->field(QStringLiteral("CODIGO_TIPO_CREDITO")).value());
        C::Define(*ds, "DESCRICAO_TIPO_CREDITO", Q_BaseCreditoCFOP->field(QStringLiteral("DESCRICAO_TIPO_CREDITO")).value());
    }
}

} // namespace U_NotasEntradaDetalheItem
