// The payable-title detail: layout, set-up, the locks by mode, origin, approval and parameters,
// the origin radio group, save, New, installments, the close checks, and the header, document
// and payee fields with their searches and checks.
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Historico.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_Instrucoes.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Detalhe_Valores.h"
#include "platform/core/Formats.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe {

using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

// The shared pointer to the open detail. The destructor sets it back to null when it still points
// at the object being destroyed, so code that tests it does not meet a dead form.
TF_Titulo_Pagar_Detalhe* F_Titulo_Pagar_Detalhe = nullptr;

namespace {

// The detail has no title dataset of its own: it works on the list's row and finds the list's data
// source by this text at run time. A change of name on the list's side would compile and then fail
// to bind, so both have to change together.
const char* const DataSourceLista = "F_Titulo_Pagar.DS_TituloPagar";
// The name under which b_parcelaClick asks the screen registry for the installment dialog.
const char* const NomeParcelas = "F_GerarParcelasContasPagar";

// The detail whose save is running (the save's commit step is a plain routine).
QPointer<TF_Titulo_Pagar_Detalhe> detalheGravando;

// These colours tell the user what may be typed: window colour for an open field, button face for
// a locked edit, menu colour for a locked discount combo or a local company fixed by the
// parameters. Setting a colour does not lock anything; the enabled state is set separately.
QColor clWindow() { return colors::window(); }
QColor clBtnFace() { return colors::btnFace(); }
QColor clMenu() { return colorFromName(QStringLiteral("clMenu")); }

using plat::u;

// A setting that is absent or empty equals no number at all, not even 0: configIgual("x", 0) is
// false when "x" has no value. Callers that ask for 1 therefore treat a missing setting as
// switched off.
bool configIgual(const char* coluna, int valor)
{
    const Variant v = U_KALVO::LeConfiguracao(QString::fromLatin1(coluna));
    return !v.isEmptyOrNull() && v.toDouble() == valor;
}

// Turns a missing setting into an empty string, so a comparison such as the one with METODO_C
// fails quietly and the caller needs no null test.
QString configTexto(const char* coluna)
{
    const Variant v = U_KALVO::LeConfiguracao(QString::fromLatin1(coluna));
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// Changes the enabled state only. Null entries are skipped, so a list may name a control that has
// not been created. In setUp several calls touch the same controls, and the last call decides.
void habilita(std::initializer_list<QWidget*> ws, bool on)
{
    for (QWidget* w : ws)
        if (w) w->setEnabled(on);
}

// Tolerates a null widget, like habilita, and leaves the enabled state alone.
void pinta(QWidget* w, const QColor& c)
{
    if (w) setColor(w, c);
}

// The search dialogs of the frame (created on first use).
C_PesquisaGlobal5::TF_PesquisaGlobal5& pesquisa5()
{
    // The dialog is kept in its own global pointer and used again by later searches, so each
    // search has to pass its full SQL and options to Open instead of relying on what the last one
    // left.
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    return *C_PesquisaGlobal5::F_PesquisaGlobal5;
}

// resultado is the position, counted from 1, of the selected column whose value comes back. The
// company search lists the code first and passes 1; the supplier search lists the name first and
// the code second and passes 2. Reordering the columns of a SELECT means changing this number too.
Variant abrePesquisa5(const QString& sql, int resultado)
{
    return pesquisa5().Open(sql, resultado, 2, 3, C_PesquisaGlobal5::pgWordSearch, QString());
}

// Search dialog 1: the caller's SQL with the result column and the word search on or off.
Variant abrePesquisa1(const QStringList& sql, int resultado, bool palavra)
{
    // One dialog object serves the species, currency and bank searches, so every property the
    // search depends on is set again before Open: the SQL, the result column and the word search.
    // The query is closed first because its text is about to be replaced.
    if (!C_PesquisaGlobal::F_PesquisaGlobal) createForm(C_PesquisaGlobal::F_PesquisaGlobal);
    C_PesquisaGlobal::TF_PesquisaGlobal& p = *C_PesquisaGlobal::F_PesquisaGlobal;
    p.Query->close();
    p.Query->sql.assign(sql);
    p.ResultField = resultado;
    // Has to agree with the SQL: the bank search contains the :wordsearch parameter and passes
    // true, while the species and currency searches have no such parameter and pass false.
    p.WordSearch = palavra;
    return p.Open();
}

// A caption paired with the dataset field it shows. The grids use it for their columns, and the
// totals panel of the advances uses it for its labels.
struct Grade {
    const char* caption;
    const char* campo;
};
// The array size is deduced by the template, so a row added to a table needs no count elsewhere.
// Captions carry accents and are decoded as UTF-8, while field names are plain Latin-1. The grid
// also becomes read-only here, so a grid set up by this function is for viewing.
template <size_t N>
void colunas(grid::DataGrid* g, const Grade (&cs)[N])
{
    for (const Grade& c : cs) g->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.caption));
    g->setReadOnly(true);
}

// What the list tells the detail: whether the invoice detail is inserting a title pre-filled
// from an invoice, and whether the issue date of the row may be typed.
bool tituloDaLista() { return U_Titulo_Pagar::F_Titulo_Pagar && U_Titulo_Pagar::F_Titulo_Pagar->titulo; }
// The decision belongs to the list, which gets the row to judge. Without a list the answer is
// false and the issue date stays locked.
bool dataEmissaoHabilitada(Query& t)
{
    return U_Titulo_Pagar::F_Titulo_Pagar && U_Titulo_Pagar::F_Titulo_Pagar->habilitarDataEmissao(t);
}

} // namespace

// ---- pure rules ----

QString NormalizaNumeroTitulo(const QString& texto)
{
    // Each row gives a set of characters and the one that replaces them. The sets are UTF-8 text
    // in which an accented letter takes more than one byte, so they are decoded before the search;
    // comparing bytes would match halves of letters.
    static const struct { const char* de; char para; } trocas[] = {
        {"$@^`~ª´º", '.'},
        {"ÀÁÂÃÄ", 'A'}, {"ÈÉÊË", 'E'}, {"ÌÍÎÏ", 'I'}, {"ÒÓÔÕÖ", 'O'}, {"ÙÚÛÜ", 'U'},
        {"àáâãä", 'a'}, {"èéêë", 'e'}, {"ìíîï", 'i'}, {"òóôõö", 'o'}, {"ùúûü", 'u'},
    };
    QString out = texto;
    // Replaces one character by one character, so the length never changes. "NÚM@12º" becomes
    // "NUM.12.": Ú gives U, while @ and º give a full stop each. A character found in no set stays
    // as it is, so "Ação" becomes "Açao", with its ç kept.
    for (QChar& c : out) {
        for (const auto& t : trocas) {
            if (QString::fromUtf8(t.de).contains(c)) {
                c = QChar::fromLatin1(t.para);
                // The character has already been replaced. Going on would test the new one against
                // the remaining sets.
                break;
            }
        }
    }
    return out;
}

// The letter is what the ORIGEM field stores and the caption is what the user sees. The academic
// item stands before the last two, so their positions move: "O" is at index 5 without it and at 6
// with it. Code must therefore look items up with indiceDe and not by fixed number.
QList<ItemOrigem> ItensOrigem(bool academico)
{
    QList<ItemOrigem> itens{{u("Notas de Entradas"), QStringLiteral("M")},
                            {u("Contratos"), QStringLiteral("T")},
                            {u("Adiantamento"), QStringLiteral("A")},
                            {u("Outras Despesas"), QStringLiteral("D")},
                            {u("Previsões"), QStringLiteral("P")}};
    if (academico) itens << ItemOrigem{u("Acadêmico"), QStringLiteral("C")};
    itens << ItemOrigem{u("Conversão"), QStringLiteral("O")} << ItemOrigem{u("Folha Pagamento"), QStringLiteral("L")};
    return itens;
}

// ---- construction ----

TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(u("Título Pagar Detalhe"));
    // Comes before the helpers below, which are built from *this: by then the control and query
    // pointers are assigned. The cost distribution is the exception, since it is created inside
    // this call, next to its tab.
    criaComponentes();
    Valores = new U_Titulo_Pagar_Detalhe_Valores::TValoresTitulo(*this);
    // Lets the values object ask for the cost rows to be generated without knowing the
    // distribution object; the call goes through the detail, which forwards it to Distribuicao.
    Valores->GeraCustoTituloPagar = [this] { GeraCustoTituloPagar(); };
    // The payment-history print and the read-only views around the title follow the values' own
    // set-up of the payment list.
    U_Titulo_Pagar_Historico::Instala(*this);
    Instrucoes = new U_Titulo_Pagar_Detalhe_Instrucoes::TInstrucoesTitulo(*this);
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& a) { FormClose(a); };
    onDestroy = [this](Form&) { FormDestroy(); };
}

TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe()
{
    // Clears the shared pointer only if it still names this object, so destroying one detail does
    // not wipe out the pointer to another.
    if (F_Titulo_Pagar_Detalhe == this) F_Titulo_Pagar_Detalhe = nullptr;
    // The installment, occurrence and attachment dialogs live as long as their detail.
    delete U_GerarParcelasContasPagar::F_GerarParcelasContasPagar;
    // Deleting a null pointer does nothing in C++, so a dialog that was not opened needs no test
    // here.
    delete U_Titulo_Pagar_Detalhe_Ocorrencia::F_Titulo_Pagar_Detalhe_Ocorrencia;
    delete U_Titulo_Pagar_Detalhe_Anexos::F_Titulo_Pagar_Detalhe_Anexos;
    // The cost row dialog too; it goes before the data sources it is bound to.
    delete U_Titulo_Pagar_Detalhe_Custo::F_Titulo_Pagar_Detalhe_Custo;
}

// Builds the form in order of dependency: queries, the data sources over them, the header, the
// tabs whose grids use those sources, and at the end the handlers that capture the finished
// controls. Edits get only a field name here; their data source belongs to the list and is
// attached later by bindCampos.
void TF_Titulo_Pagar_Detalhe::criaComponentes()
{
    auto query = [this](const char* nome, const QStringList& sql) {
        auto* q = new Query(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->sql.assign(sql);
        return q;
    };
    auto fonte = [this](const char* nome, Query* q) {
        auto* s = new plat::db::DataSource(this);
        s->setObjectName(QString::fromLatin1(nome));
        s->setDataSet(q);
        return s;
    };
    // Sets the field but no data source. An edit made with this stays unbound until bindCampos
    // walks its container, so one placed outside the header, the document tab or the payee tab
    // would need its own setDataSource.
    auto edit = [](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto texto = [](QWidget* pai, const char* nome, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    auto botao = [](QWidget* pai, const char* nome, const char* caption) {
        auto* b = new ToolButton(u(caption), pai);
        b->setObjectName(QString::fromLatin1(nome));
        return b;
    };
    // A null nome leaves the label without an object name, for captions that nothing looks up.
    auto rotulo = [](QWidget* pai, const char* nome, const char* caption) {
        auto* l = new Label(u(caption), pai);
        if (nome) l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto grade = [](QWidget* pai, const char* nome, plat::db::DataSource* s) {
        auto* g = new grid::DataGrid(pai);
        g->setObjectName(QString::fromLatin1(nome));
        g->setDataSource(s);
        // The grids do not add or remove rows by themselves. Where a tab offers that, as for
        // payment modes and occurrences, it has separate buttons, which setUp can lock by mode.
        g->allowInsert = false;
        g->allowDelete = false;
        return g;
    };

    // Datasets of the tabs.
    Q_Baixa = query("Q_Baixa", {
        QStringLiteral("SELECT /*PRG #4044*/ P.SEQUENCIAL_PAGAMENTO, P.DATA, P.VALOR, P.VALOR_JUROS, P.VALOR_MULTA, P.VALOR_DESCONTO, P.USUARIO"),
        QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_TITULO P"),
        QStringLiteral(" WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND TRUNC(P.DATA) <= :HOJE"),
        QStringLiteral(" ORDER BY P.DATA")});
    // The SQL comes from the distribution unit, so the query text and the code that works on the
    // cost rows are kept in one place.
    Q_Custo_Titulo_Pagar = query("Q_Custo_Titulo_Pagar", U_Titulo_Pagar_Detalhe_Custo::SqlCustoTituloPagar());
    Q_Titulo_Modalidade = query("Q_Titulo_Modalidade", {
        QStringLiteral("SELECT /*PRG #4044*/ M.* FROM KALVO_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    Q_HistoricoOcorrencia = query("Q_HistoricoOcorrencia", {
        QStringLiteral("SELECT /*PRG #4044*/ H.* FROM KALVO_FIN.HISTORICO_OCORRENCIA H WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    Q_TituloPagarAnexos = query("Q_TituloPagarAnexos", {
        QStringLiteral("SELECT /*PRG #4044*/ A.* FROM KALVO_FIN.TITULO_PAGAR_ANEXOS A WHERE A.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    // These four sets hold rows the user may change in the detail. With cached updates a change
    // stays in memory until it is applied, so it can be saved or dropped along with the title. The
    // other tab queries are opened for reading.
    for (Query* q : {Q_Custo_Titulo_Pagar, Q_Titulo_Modalidade, Q_HistoricoOcorrencia, Q_TituloPagarAnexos})
        q->cachedUpdates = true;
    // One text serves both sides of a conversion. The %1 marker stands for a column name, which a
    // bind parameter cannot supply, and it is filled from the two constants below, not from
    // anything typed.
    const QString conversao = QStringLiteral(
        "SELECT /*PRG #4044*/ I.* FROM KALVO_FIN.ITEM_CONVERSAO_PAGAR I WHERE I.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO AND I.%1 IS NOT NULL");
    Q_ConversaoOrigem = query("Q_ConversaoOrigem", {conversao.arg(QStringLiteral("SEQUENCIAL_TITULO_ORIGEM"))});
    Q_ConversaoDestino = query("Q_ConversaoDestino", {conversao.arg(QStringLiteral("SEQUENCIAL_TITULO_DESTINO"))});
    // Looks a title up as the product of a conversion. PrazoMinimoRecusado needs only to know
    // whether a row exists: if so, the minimum term is not demanded.
    Q_Conversao = query("Q_Conversao", {
        QStringLiteral("SELECT /*PRG #4044*/ I.* FROM KALVO_FIN.ITEM_CONVERSAO_PAGAR I WHERE I.SEQUENCIAL_TITULO_DESTINO = :SEQUENCIAL_TITULO_PAGAR")});
    // An invoice can reach a title in three ways, and each has its branch: a direct link on the
    // title, the invoice's due dates, or a settlement in KALVO_PEC. The NOT EXISTS tests make the
    // branches exclude each other: a settlement leaves only the third, otherwise due dates leave
    // the second, otherwise the first applies. Without them UNION ALL would repeat invoices and
    // inflate the grid's sum.
    Q_NotaEntrada = query("Q_NotaEntrada", {
        QStringLiteral("SELECT /*PRG #4044*/ N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,"),
        QStringLiteral("       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO CATEGORIA, N.VALOR_TOTAL, N.VALOR_TOTAL VALOR_PAGO,"),
        QStringLiteral("       DECODE(T.ORIGEM, 'A', T.VALOR, 0) ADIANTAMENTO,"),
        QStringLiteral("       SUBSTR(KALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250) ORDEM_COMPRA"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" INNER JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_PEC.ACERTO_FORMA_PAGAMENTO AF WHERE AF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,"),
        QStringLiteral("       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO, N.VALOR_TOTAL, V.VALOR_PAGO,"),
        QStringLiteral("       NVL((SELECT SUM(V2.VALOR_PAGO) FROM KALVO_MAT.VENCIMENTOS_NOTA V2 INNER JOIN KALVO_FIN.TITULO_PAGAR T2"),
        QStringLiteral("              ON T2.SEQUENCIAL_TITULO_PAGAR = V2.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("            WHERE V2.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND T2.ORIGEM = 'A'), 0),"),
        QStringLiteral("       SUBSTR(KALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA(N.SEQUENCIAL_NOTA_ENTRADA), 1, 250)"),
        QStringLiteral("  FROM KALVO_MAT.VENCIMENTOS_NOTA V"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = V.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" INNER JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE V.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_PEC.ACERTO_FORMA_PAGAMENTO AF WHERE AF.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT N.SEQUENCIAL_NOTA_ENTRADA, N.NOTA_ENTRADA, N.ESPECIE, N.SERIE, N.DATA_ENTRADA, N.DATA_EMISSAO,"),
        QStringLiteral("       C.SEQUENCIAL_CATEGORIA_ENTRADA || ' - ' || C.DESCRICAO, N.VALOR_TOTAL, N.VALOR_TOTAL,"),
        QStringLiteral("       NVL((SELECT SUM(AN2.VALOR_ADIANTAMENTO) FROM KALVO_PEC.ACERTO_NOTA_FISCAL AN2 WHERE AN2.ID_ACERTO = A.ID_ACERTO), 0),"),
        QStringLiteral("       A.ID_ORDEM_COMPRA_GADO || ' - ' || TO_CHAR(A.DATA_ACERTO, 'DD/MM/YYYY')"),
        QStringLiteral("  FROM KALVO_PEC.ACERTO_FORMA_PAGAMENTO AF"),
        QStringLiteral(" INNER JOIN KALVO_PEC.ACERTO A ON A.ID_ACERTO = AF.ID_ACERTO"),
        QStringLiteral(" INNER JOIN KALVO_PEC.ACERTO_NOTA_FISCAL AN ON AN.ID_ACERTO = A.ID_ACERTO"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = AN.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" INNER JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE AF.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    // The balance of an advance is its value less what has been used, either in invoice due dates
    // or in payments of other titles. An advance of 1000 with 300 in due dates and 200 in payments
    // shows 500 used and a balance of 500. A title of another origin, or one with approval status
    // R, gives no row, so the panel's texts are empty.
    Q_Total = query("Q_Total", {
        QStringLiteral("SELECT /*PRG #4044*/ VALOR_ADIANTAMENTO, SUM(COMPENSADO) T_COMPENSADO, SUM(RESARCIDO) T_RESARCIDO,"),
        QStringLiteral("       VALOR_ADIANTAMENTO - SUM(COMPENSADO) - SUM(RESARCIDO) SALDO"),
        QStringLiteral("  FROM (SELECT T.VALOR VALOR_ADIANTAMENTO,"),
        QStringLiteral("               NVL((SELECT SUM(V.VALOR_PAGO) FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR), 0)"),
        QStringLiteral("             + NVL((SELECT SUM(PA.VALOR_PAGO) FROM KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA"),
        QStringLiteral("                     WHERE PA.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR), 0) COMPENSADO,"),
        QStringLiteral("               0 RESARCIDO"),
        QStringLiteral("          FROM KALVO_FIN.TITULO_PAGAR T"),
        QStringLiteral("         WHERE T.SEQUENCIAL_TITULO_PAGAR = :Chave AND T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R')"),
        QStringLiteral(" GROUP BY VALOR_ADIANTAMENTO")});
    // Seen from the advance: the titles that were paid with it. Q_TitulosAdiantamento below reads
    // the same table from the other side and gives the advances used to pay the current title.
    Q_TipoBaixa = query("Q_TipoBaixa", {
        QStringLiteral("SELECT /*PRG #4044*/ PA.SEQUENCIAL_TITULO_PAGAR CHAVE, T.NUMERO_TITULO, F.RAZAO_SOCIAL, T.DATA_BAIXA, PA.VALOR_PAGO"),
        QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PA.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"),
        QStringLiteral(" WHERE PA.SEQUENCIAL_TITULO_ADIANTAMENTO = :CHAVE")});
    // TOTAL_PAGO is computed by a subquery and repeated on every row, so the total under the grid
    // can be an ordinary text bound to the current row and stays the same whichever row is
    // selected.
    Q_TitulosAdiantamento = query("Q_TitulosAdiantamento", {
        QStringLiteral("SELECT /*PRG #4044*/ A.SEQUENCIAL_TITULO_PAGAR CHAVE, A.NUMERO_TITULO, A.VALOR, A.DATA_BAIXA, F.RAZAO_SOCIAL, PA.VALOR_PAGO,"),
        QStringLiteral("       (SELECT SUM(P2.VALOR_PAGO) FROM KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO P2"),
        QStringLiteral("         WHERE P2.SEQUENCIAL_TITULO_PAGAR = PA.SEQUENCIAL_TITULO_PAGAR) TOTAL_PAGO"),
        QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR A ON A.SEQUENCIAL_TITULO_PAGAR = PA.SEQUENCIAL_TITULO_ADIANTAMENTO"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR"),
        QStringLiteral(" WHERE PA.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    // A settlement date with a year below 1900 is returned as null, so the grid shows an empty
    // cell instead. A return letter outside the known four is shown as it is stored.
    Q_HistoricoCancelamentoPagFor = query("Q_HistoricoCancelamentoPagFor", {
        QStringLiteral("SELECT /*PRG #4044*/ H.SEQUENCIAL_PAGAMENTO, PE.NUMERO_PAGAMENTO, PE.DATA_PAGAMENTO, M.MODALIDADE_PAGAMENTO,"),
        QStringLiteral("       DECODE(H.RETORNO, 'E', 'Enviado', 'O', 'OK', 'R', 'Rejeitado', 'F', 'Finalizado', H.RETORNO) RETORNO,"),
        QStringLiteral("       CASE WHEN TO_NUMBER(TO_CHAR(H.DATA_BAIXA, 'YYYY')) < 1900 THEN NULL ELSE H.DATA_BAIXA END DATA_BAIXA,"),
        QStringLiteral("       H.USUARIO, H.DATA"),
        QStringLiteral("  FROM KALVO_FIN.HISTORICO_CANCELAMENTO_PAGFOR H"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.PAGAMENTO_ELETRONICO PE ON PE.ID_PAGAMENTO_ELETRONICO = H.ID_PAGAMENTO_ELETRONICO"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.TITULO_PAGAR_MODALIDADE M ON M.ID_TITULO_PAGAR_MODALIDADE = H.ID_TITULO_PAGAR_MODALIDADE"),
        QStringLiteral(" WHERE H.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" ORDER BY H.DATA DESC")});
    // The first row is made from the title itself, to show who created it. It gets the number 1 so
    // that ordering by number puts it at the front, with the date deciding between equal numbers.
    // Approval rows of an unlisted type appear as "Pendente".
    Q_HistoricoAprovacao = query("Q_HistoricoAprovacao", {
        QStringLiteral("SELECT /*PRG #4044*/ * FROM ("),
        QStringLiteral("SELECT 1 ID_TITULO_PAGAR_APROVACAO, 'Criação' TIPO, T.USUARIO_CRIACAO USUARIO, T.DATA_CRIACAO DATA"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT A.ID_TITULO_PAGAR_APROVACAO,"),
        QStringLiteral("       DECODE(A.TIPO, 'V', 'Visto', 'A', 'Aprovação', 'R', 'Redirecionada', 'N', 'Não Aprovado', 'Pendente'),"),
        QStringLiteral("       A.USUARIO, A.DATA"),
        QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR_APROVACAO A WHERE A.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR)"),
        QStringLiteral(" ORDER BY ID_TITULO_PAGAR_APROVACAO, DATA")});
    // With a company it reads that company's number of approvals; with a null company or 0 the
    // condition holds for all rows and the largest number is taken. A row without a value counts
    // as 1. MAX returns one row even when nothing matches.
    Q_Parametros = query("Q_Parametros", {
        QStringLiteral("SELECT /*PRG #4044*/ MAX(NVL(P.QTDE_APROVACAO_FINANCEIRA, 1)) QTDE_APROVACAO_FINANCEIRA"),
        QStringLiteral("  FROM KALVO_FIN.PARAMETROS P"),
        QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa OR NVL(:codigo_empresa, 0) = 0")});
    // Person type J gets the CNPJ mask and F the CPF mask; another type gets null, which
    // aplicaMascaraFavorecido turns into no mask.
    Q_Aux = query("Q_Aux", {
        QStringLiteral("SELECT /*PRG #4044*/ DECODE(:TIPO_PESSOA, 'J', MASCARA_CNPJ, 'F', MASCARA_CPF, NULL) MASCARA FROM KALVO.CONFIG_KALVO")});
    // Data sources exist for the queries that feed controls. Q_ConversaoOrigem, Q_Conversao,
    // Q_Parametros and Q_Aux get none here because they are read from code.
    DS_Baixa = fonte("DS_Baixa", Q_Baixa);
    DS_Custo_Titulo_Pagar = fonte("DS_Custo_Titulo_Pagar", Q_Custo_Titulo_Pagar);
    DS_Titulo_Modalidade = fonte("DS_Titulo_Modalidade", Q_Titulo_Modalidade);
    DS_HistoricoOcorrencia = fonte("DS_HistoricoOcorrencia", Q_HistoricoOcorrencia);
    DS_TituloPagarAnexos = fonte("DS_TituloPagarAnexos", Q_TituloPagarAnexos);
    DS_ConversaoDestino = fonte("DS_ConversaoDestino", Q_ConversaoDestino);
    DS_NotaEntrada = fonte("DS_NotaEntrada", Q_NotaEntrada);
    DS_Total = fonte("DS_Total", Q_Total);
    DS_TipoBaixa = fonte("DS_TipoBaixa", Q_TipoBaixa);
    DS_TitulosAdiantamento = fonte("DS_TitulosAdiantamento", Q_TitulosAdiantamento);
    DS_HistoricoCancelamentoPagFor = fonte("DS_HistoricoCancelamentoPagFor", Q_HistoricoCancelamentoPagFor);
    DS_HistoricoAprovacao = fonte("DS_HistoricoAprovacao", Q_HistoricoAprovacao);

    // Tool bar: installments after a divider.
    b_parcela = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("b_parcela"),
                                             u("G&erar Parcelas"), u("Gera as parcelas do Título"));
    ToolButton1 = C_Global_Form::AdicionaDivisor(*ToolBar1);
    // The button was created before the divider, so it has to be moved to the end to stand behind
    // it.
    C_Global_Form::MoveParaFim(*ToolBar1, b_parcela);

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);

    // Header.
    Panel1 = new Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* gh = new QGridLayout(Panel1);
    int linha = 0;
    // Adds one header row: caption, edit, optional search button and optional description, in
    // fixed columns. The row counter is captured by reference and moves on with each call, so the
    // order of the calls is the order on screen. The label is returned for rows whose caption is
    // hidden or renamed later.
    auto campo = [&](const char* caption, QWidget* w, QWidget* b, QWidget* descricao) {
        auto* l = new Label(u(caption), Panel1);
        gh->addWidget(l, linha, 0);
        gh->addWidget(w, linha, 1);
        if (b) gh->addWidget(b, linha, 2);
        if (descricao) gh->addWidget(descricao, linha, 3);
        ++linha;
        return l;
    };
    DBText1 = texto(Panel1, "DBText1", "SEQUENCIAL_TITULO_PAGAR");
    campo("Chave", DBText1, nullptr, nullptr);
    DBEdit13 = edit(Panel1, "DBEdit13", "CODIGO_EMPRESA_LOCAL");
    B_Local = botao(Panel1, "B_Local", "...");
    lblRazaoLocal = texto(Panel1, "lblRazaoLocal", "RAZAO_SOCIAL_LOCAL");
    campo("Local", DBEdit13, B_Local, lblRazaoLocal);
    DBEdit20 = edit(Panel1, "DBEdit20", "CODIGO_EMPRESA");
    b_Empresa = botao(Panel1, "b_Empresa", "...");
    lblRazaoEmpresa = texto(Panel1, "lblRazaoEmpresa", "RAZAO_SOCIAL_EMPRESA");
    campo("Empresa", DBEdit20, b_Empresa, lblRazaoEmpresa);
    DBEdit15 = edit(Panel1, "DBEdit15", "CODIGO_ESPECIE");
    B_Especie = botao(Panel1, "B_Especie", "...");
    lblDescricaoEspecie = texto(Panel1, "lblDescricaoEspecie", "DESCRICAO_ESPECIE_TITULO");
    campo("Espécie", DBEdit15, B_Especie, lblDescricaoEspecie);
    DBEdit1 = edit(Panel1, "DBEdit1", "NUMERO_TITULO");
    campo("Número", DBEdit1, nullptr, nullptr);
    DBEdit2 = edit(Panel1, "DBEdit2", "CODIGO_FORNECEDOR");
    b_Fornecedor = botao(Panel1, "b_Fornecedor", "...");
    lblRazaoFornecedor = texto(Panel1, "lblRazaoFornecedor", "RAZAO_SOCIAL_FORNECEDOR");
    campo("Fornecedor", DBEdit2, b_Fornecedor, lblRazaoFornecedor);
    lblCgcFornecedor = texto(Panel1, "lblCgcFornecedor", "CGC_FORNECEDOR");
    campo("CNPJ", lblCgcFornecedor, nullptr, nullptr);
    DBEdit18 = edit(Panel1, "DBEdit18", "ID_CONTRATO");
    B_Contrato = botao(Panel1, "B_Contrato", "...");
    Label40 = campo("Contrato", DBEdit18, B_Contrato, nullptr);
    Label40->setObjectName(QStringLiteral("Label40"));
    dbdtDocumento = edit(Panel1, "dbdtDocumento", "DOCUMENTO");
    b_Matricula = botao(Panel1, "b_Matricula", "...");
    lblDocumento = campo("Documento", dbdtDocumento, b_Matricula, nullptr);
    lblDocumento->setObjectName(QStringLiteral("lblDocumento"));
    // The contract and enrolment rows start hidden. RG_OrigemChange shows them for the origin they
    // belong to: the contract for T without an exchange contract, the document for C.
    for (QWidget* w : std::initializer_list<QWidget*>{Label40, DBEdit18, B_Contrato, lblDocumento, dbdtDocumento, b_Matricula})
        w->setVisible(false);
    Label32 = rotulo(Panel1, "Label32", "Nota Entrada");
    gh->addWidget(Label32, 0, 4);
    RG_Origem = new DbRadioGroup(u("Origem"), Panel1);
    RG_Origem->setObjectName(QStringLiteral("RG_Origem"));
    RG_Origem->setDataField(QStringLiteral("ORIGEM"));
    // The group starts at row 1, under the invoice label, and runs down to the last header row.
    // With the nine rows added above linha is 9, so it spans 8 rows, 1 to 8. It is placed after
    // the campo calls because only then is the number of rows known.
    gh->addWidget(RG_Origem, 1, 4, linha - 1, 1);
    tela->addWidget(Panel1);

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tela->addWidget(PageControl1, 1);

    // "Documento"
    TabSheet1 = PageControl1->addSheet(QStringLiteral("TabSheet1"), u("Documento"));
    {
        auto* g = new QGridLayout(TabSheet1);
        int l = 0;
        // Works like campo for the document tab, with room for two extra widgets beside the edit.
        // It raises l before returning, which matters to code that wants to add something to the
        // same row afterwards.
        auto par = [&](const char* caption, QWidget* w, QWidget* extra = nullptr, QWidget* extra2 = nullptr) {
            auto* r = new Label(u(caption), TabSheet1);
            g->addWidget(r, l, 0);
            g->addWidget(w, l, 1);
            if (extra) g->addWidget(extra, l, 2);
            if (extra2) g->addWidget(extra2, l, 3);
            ++l;
            return r;
        };
        DBDateEdit1 = edit(TabSheet1, "DBDateEdit1", "DATA_EMISSAO");
        // Locked from the start; AjustaDataEmissao opens it when the list allows the issue date of
        // the row to be typed.
        DBDateEdit1->setEnabled(false);
        Label6 = par("Emissão", DBDateEdit1);
        Label6->setObjectName(QStringLiteral("Label6"));
        DBDateEdit2 = edit(TabSheet1, "DBDateEdit2", "DATA_VENCIMENTO_ORIGINAL");
        par("Vencimento Original", DBDateEdit2);
        DBDateEdit3 = edit(TabSheet1, "DBDateEdit3", "DATA_VENCIMENTO");
        par("Vencimento", DBDateEdit3);
        DBEdit4 = edit(TabSheet1, "DBEdit4", "CODIGO_INDICE");
        b_indice = botao(TabSheet1, "b_indice", "...");
        lblDescricaoIndice = texto(TabSheet1, "lblDescricaoIndice", "DESCRICAO_INDICE");
        par("Moeda", DBEdit4, b_indice, lblDescricaoIndice);
        DBEdit7 = edit(TabSheet1, "DBEdit7", "VALOR");
        par("Valor", DBEdit7);
        dbMultaPerc = edit(TabSheet1, "dbMultaPerc", "JUROS_MULTA");
        DBEdit8 = edit(TabSheet1, "DBEdit8", "MULTA");
        par("Multa", dbMultaPerc, DBEdit8);
        dbMoraPerc = edit(TabSheet1, "dbMoraPerc", "JUROS_MORA");
        DBEdit9 = edit(TabSheet1, "DBEdit9", "MORA_DIARIA");
        par("Mora Diária", dbMoraPerc, DBEdit9);
        DBEdit12 = edit(TabSheet1, "DBEdit12", "VALOR_JUROS");
        par("Valor Juros", DBEdit12);
        dbEdtTaxaBoleto = edit(TabSheet1, "dbEdtTaxaBoleto", "TAXA_BOLETO");
        par("Taxa de Boleto", dbEdtTaxaBoleto);
        AdrockDBCalcEdit4 = edit(TabSheet1, "AdrockDBCalcEdit4", "DESCONTO");
        DBComboBox1 = new DbComboBox(TabSheet1);
        DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
        DBComboBox1->addItems({QStringLiteral("%"), QStringLiteral("$")});
        DBComboBox1->setDataField(QStringLiteral("DESC_TIPO_DESCONTO"));
        DBDateEdit4 = edit(TabSheet1, "DBDateEdit4", "DATA_DESCONTO");
        auto* ate = new Label(u("Até"), TabSheet1);
        par("Desconto", AdrockDBCalcEdit4, DBComboBox1, ate);
        // par places at most three widgets and has already moved to the next row, so the limit
        // date of the discount is put by hand in the row just finished, hence l - 1.
        g->addWidget(DBDateEdit4, l - 1, 4);
        DBEdit16 = edit(TabSheet1, "DBEdit16", "DESCONTO_DIARIO");
        par("Desconto Diário", DBEdit16, new Label(u("Até Vencimento"), TabSheet1));
        DBEdit10 = edit(TabSheet1, "DBEdit10", "CODIGO_BANCO");
        b_Banco = botao(TabSheet1, "b_Banco", "...");
        lblNomeBanco = texto(TabSheet1, "lblNomeBanco", "NOME_BANCO");
        par("Banco Portador", DBEdit10, b_Banco, lblNomeBanco);
        DBEdit11 = edit(TabSheet1, "DBEdit11", "NUMERO_TITULO_BANCO");
        par("Nº Título Banco", DBEdit11);
        DBEdit14 = edit(TabSheet1, "DBEdit14", "DESPESAS");
        par("Despesas", DBEdit14);
        DBText26 = texto(TabSheet1, "DBText26", "ABATIMENTO");
        par("Abatimento", DBText26);
        DBText7 = texto(TabSheet1, "DBText7", "VALOR_ATUALIZADO");
        par("Valor Atualizado", DBText7);
        DBText28 = texto(TabSheet1, "DBText28", "COTACAO_DIA");
        Label45 = par("Cotação Dia", DBText28);
        Label45->setObjectName(QStringLiteral("Label45"));

        pnlFechamentoCambio = new Panel(TabSheet1);
        pnlFechamentoCambio->setObjectName(QStringLiteral("pnlFechamentoCambio"));
        auto* fc = new QHBoxLayout(pnlFechamentoCambio);
        fc->addWidget(new Label(u("Fechamento Câmbio"), pnlFechamentoCambio));
        cxDBDateEdit1 = edit(pnlFechamentoCambio, "cxDBDateEdit1", "DATA_FECHAMENTO_CAMBIO");
        DBEdit3 = edit(pnlFechamentoCambio, "DBEdit3", "VALOR_FECHAMENTO_CAMBIO");
        fc->addWidget(cxDBDateEdit1);
        fc->addWidget(DBEdit3);
        g->addWidget(pnlFechamentoCambio, l++, 0, 1, 4);

        pcObservacao = new PageControl(TabSheet1);
        pcObservacao->setObjectName(QStringLiteral("pcObservacao"));
        tsObservacao = pcObservacao->addSheet(QStringLiteral("tsObservacao"), u("Observação"));
        tsObservacaoPagEletronico = pcObservacao->addSheet(QStringLiteral("tsObservacaoPagEletronico"), u("Observação Pagamento Eletrônico"));
        edmObservacao = new DbMemo(tsObservacao);
        edmObservacao->setObjectName(QStringLiteral("edmObservacao"));
        edmObservacao->setDataField(QStringLiteral("OBSERVACAO"));
        (new QVBoxLayout(tsObservacao))->addWidget(edmObservacao);
        edmObservacaoPagEletronico = new DbMemo(tsObservacaoPagEletronico);
        edmObservacaoPagEletronico->setObjectName(QStringLiteral("edmObservacaoPagEletronico"));
        edmObservacaoPagEletronico->setDataField(QStringLiteral("OBSERVACAO_PAGFOR"));
        (new QVBoxLayout(tsObservacaoPagEletronico))->addWidget(edmObservacaoPagEletronico);
        // The right-hand column is laid out apart from the rows on the left: the observations take
        // rows 0 to 7 and the users' box rows 8 to 13.
        g->addWidget(pcObservacao, 0, 5, 8, 1);

        gbUsuarios = new GroupBox(u("Usuários"), TabSheet1);
        gbUsuarios->setObjectName(QStringLiteral("gbUsuarios"));
        auto* gu = new QGridLayout(gbUsuarios);
        static const struct { const char* caption; const char* usuario; const char* data; } usuarios[] = {
            {"Criação", "USUARIO_CRIACAO", "DATA_CRIACAO"},
            {"Visto", "USUARIO_VISTO", "DATA_VISTO"},
            {"Aprovação", "USUARIO_APROVACAO", "DATA_APROVACAO"},
            {"Redirecionamento", "USUARIO_REDIRECIONAMENTO", "DATA_HORA_REDIRECIONAMENTO"}};
        int lu = 0;
        for (const auto& us : usuarios) {
            gu->addWidget(new Label(u(us.caption), gbUsuarios), lu, 0);
            // The name is joined in a temporary byte array that lives until the end of this
            // statement. That is long enough, because texto copies it into a QString before
            // returning.
            gu->addWidget(texto(gbUsuarios, (QByteArray("lbl") + us.usuario).constData(), us.usuario), lu, 1);
            gu->addWidget(texto(gbUsuarios, (QByteArray("lbl") + us.data).constData(), us.data), lu, 2);
            ++lu;
        }
        g->addWidget(gbUsuarios, 8, 5, 6, 1);

        pnlOrdemVenda = new Panel(TabSheet1);
        pnlOrdemVenda->setObjectName(QStringLiteral("pnlOrdemVenda"));
        auto* ov = new QHBoxLayout(pnlOrdemVenda);
        ov->addWidget(new Label(u("Ordem de Venda"), pnlOrdemVenda));
        edtOrdemExp = edit(pnlOrdemVenda, "edtOrdemExp", "ID_ORDEM_VENDA");
        btnOrdemVenda = botao(pnlOrdemVenda, "btnOrdemVenda", "...");
        lblOrdemVenda = rotulo(pnlOrdemVenda, "lblOrdemVenda", "");
        ov->addWidget(edtOrdemExp);
        ov->addWidget(btnOrdemVenda);
        ov->addWidget(lblOrdemVenda, 1);
        // Hidden until AjustaPainelOrdemVenda finds that the title comes from a settlement the
        // sales order applies to.
        pnlOrdemVenda->setVisible(false);
        g->addWidget(pnlOrdemVenda, l++, 0, 1, 4);
        // The empty row after the last one takes the spare height, so the fields stay together at
        // the top when the window grows.
        g->setRowStretch(l, 1);
    }

    // "Distribuição Financeira": filled by the cost distribution.
    TabSheet2 = PageControl1->addSheet(QStringLiteral("TabSheet2"), u("Distribuição Financeira"));
    // Created as soon as its tab page exists. Verifica_Rateio, VerificaPermissaoDistribuicao and
    // GeraCustoTituloPagar of this class only pass their calls on to it.
    Distribuicao = new U_Titulo_Pagar_Detalhe_Custo::TDistribuicaoTitulo(*this);

    // "Favorecido"
    tbFavorecido = PageControl1->addSheet(QStringLiteral("tbFavorecido"), u("Favorecido"));
    {
        auto* g = new QGridLayout(tbFavorecido);
        edtFavorecido = edit(tbFavorecido, "edtFavorecido", "CODIGO_FAVORECIDO");
        btnFavorecido = botao(tbFavorecido, "btnFavorecido", "...");
        lblRazaoFavorecido = texto(tbFavorecido, "lblRazaoFavorecido", "RAZAO_FAVORECIDO");
        lblCNPJ = rotulo(tbFavorecido, "lblCNPJ", "CNPJ");
        edtCgcFavorecido = edit(tbFavorecido, "edtCgcFavorecido", "CGC_FAVORECIDO");
        // The tax number follows from the chosen payee: edtFavorecidoExit writes it to the row,
        // and aplicaMascaraFavorecido sets its mask and the caption beside it.
        edtCgcFavorecido->setReadOnly(true);
        lblBancoFavorecido = texto(tbFavorecido, "lblBancoFavorecido", "BANCO_FAV");
        lblAgenciaFavorecido = texto(tbFavorecido, "lblAgenciaFavorecido", "CODIGO_AGENCIA_FAV");
        lblContaFavorecido = texto(tbFavorecido, "lblContaFavorecido", "CONTA_CORRENTE_FAV");
        g->addWidget(new Label(u("Favorecido"), tbFavorecido), 0, 0);
        g->addWidget(edtFavorecido, 0, 1);
        g->addWidget(btnFavorecido, 0, 2);
        g->addWidget(new Label(u("Razão Social"), tbFavorecido), 1, 0);
        g->addWidget(lblRazaoFavorecido, 1, 1, 1, 2);
        g->addWidget(lblCNPJ, 2, 0);
        g->addWidget(edtCgcFavorecido, 2, 1, 1, 2);
        g->addWidget(new Label(u("Banco"), tbFavorecido), 3, 0);
        g->addWidget(lblBancoFavorecido, 3, 1, 1, 2);
        g->addWidget(new Label(u("Agência"), tbFavorecido), 4, 0);
        g->addWidget(lblAgenciaFavorecido, 4, 1, 1, 2);
        g->addWidget(new Label(u("Conta"), tbFavorecido), 5, 0);
        g->addWidget(lblContaFavorecido, 5, 1, 1, 2);
        g->setRowStretch(6, 1);
    }

    // "Modalidade Pagamento"
    TabSheet4 = PageControl1->addSheet(QStringLiteral("TabSheet4"), u("Modalidade Pagamento"));
    {
        auto* v = new QVBoxLayout(TabSheet4);
        auto* barra = new QHBoxLayout;
        SpeedButton1 = botao(TabSheet4, "SpeedButton1", "Adiciona");
        SpeedButton2 = botao(TabSheet4, "SpeedButton2", "Modifica");
        SpeedButton3 = botao(TabSheet4, "SpeedButton3", "Exclui");
        for (QWidget* b : std::initializer_list<QWidget*>{SpeedButton1, SpeedButton2, SpeedButton3}) barra->addWidget(b);
        barra->addStretch(1);
        gridModalidade = grade(TabSheet4, "gridModalidade", DS_Titulo_Modalidade);
        v->addLayout(barra);
        v->addWidget(gridModalidade, 1);
    }

    // "Histórico Pagamento"
    TabSheet3 = PageControl1->addSheet(QStringLiteral("TabSheet3"), u("Histórico Pagamento"));
    {
        auto* v = new QVBoxLayout(TabSheet3);
        b_imprimir = botao(TabSheet3, "b_imprimir", "&Imprimir");
        gridBaixa = grade(TabSheet3, "gridBaixa", DS_Baixa);
        auto* resumo = new QGridLayout;
        lbMoedaNacional = rotulo(TabSheet3, "lbMoedaNacional", "Moeda Nacional");
        lbMoedaEstrangeira = rotulo(TabSheet3, "lbMoedaEstrangeira", "");
        LbEstrangeira1 = rotulo(TabSheet3, "LbEstrangeira1", "Liquidado");
        LbEstrangeira2 = rotulo(TabSheet3, "LbEstrangeira2", "Liquidado");
        // The four amounts of the summary are created without a field, unlike those made by texto.
        // setUp shows the first pair only when a foreign currency with a symbol is configured, and
        // hides the second pair.
        DBText27 = new DbText(TabSheet3);
        DBText27->setObjectName(QStringLiteral("DBText27"));
        DBText41 = new DbText(TabSheet3);
        DBText41->setObjectName(QStringLiteral("DBText41"));
        DBText15 = new DbText(TabSheet3);
        DBText15->setObjectName(QStringLiteral("DBText15"));
        DBText43 = new DbText(TabSheet3);
        DBText43->setObjectName(QStringLiteral("DBText43"));
        resumo->addWidget(lbMoedaNacional, 0, 0);
        resumo->addWidget(lbMoedaEstrangeira, 0, 1);
        resumo->addWidget(LbEstrangeira1, 1, 0);
        resumo->addWidget(DBText27, 1, 1);
        resumo->addWidget(DBText41, 1, 2);
        resumo->addWidget(LbEstrangeira2, 2, 0);
        resumo->addWidget(DBText15, 2, 1);
        resumo->addWidget(DBText43, 2, 2);
        v->addWidget(b_imprimir);
        v->addWidget(gridBaixa, 1);
        v->addLayout(resumo);
    }

    // "Ocorrências"
    TabSheet5 = PageControl1->addSheet(QStringLiteral("TabSheet5"), u("Ocorrências"));
    {
        auto* v = new QVBoxLayout(TabSheet5);
        auto* barra = new QHBoxLayout;
        b_add_ocorrencia = botao(TabSheet5, "b_add_ocorrencia", "Adiciona");
        b_del_ocorrencia = botao(TabSheet5, "b_del_ocorrencia", "Exclui");
        barra->addWidget(b_add_ocorrencia);
        barra->addWidget(b_del_ocorrencia);
        barra->addStretch(1);
        gridOcorrencia = grade(TabSheet5, "gridOcorrencia", DS_HistoricoOcorrencia);
        v->addLayout(barra);
        v->addWidget(gridOcorrencia, 1);
    }

    // "Anexos"
    tabAnexos = PageControl1->addSheet(QStringLiteral("tabAnexos"), u("Anexos"));
    gridAnexos = grade(tabAnexos, "gridAnexos", DS_TituloPagarAnexos);
    (new QVBoxLayout(tabAnexos))->addWidget(gridAnexos);

    // "Nota Entrada" / "Compensação"
    TabSheet6 = PageControl1->addSheet(QStringLiteral("TabSheet6"), u("Nota Entrada"));
    {
        auto* v = new QVBoxLayout(TabSheet6);
        gbNotaEntrada = new GroupBox(u("Nota Entrada"), TabSheet6);
        gbNotaEntrada->setObjectName(QStringLiteral("gbNotaEntrada"));
        auto* vn = new QVBoxLayout(gbNotaEntrada);
        auto* barra = new QHBoxLayout;
        B_AnexosNotaEntrada = botao(gbNotaEntrada, "B_AnexosNotaEntrada", " &Anexos");
        B_Vencimentos = botao(gbNotaEntrada, "B_Vencimentos", "&Vencimentos");
        barra->addWidget(B_AnexosNotaEntrada);
        barra->addWidget(B_Vencimentos);
        barra->addStretch(1);
        gridNotaEntrada = grade(gbNotaEntrada, "gridNotaEntrada", DS_NotaEntrada);
        static const Grade cs[] = {{"Nota Entrada", "NOTA_ENTRADA"}, {"Espécie", "ESPECIE"}, {"Série", "SERIE"},
                                   {"Data Entrada", "DATA_ENTRADA"}, {"Data Emissão", "DATA_EMISSAO"},
                                   {"Categoria", "CATEGORIA"}, {"Valor Total", "VALOR_TOTAL"},
                                   {"Valor Pago", "VALOR_PAGO"}, {"Valor Adiantamento", "ADIANTAMENTO"},
                                   {"Ordem Compra", "ORDEM_COMPRA"}};
        colunas(gridNotaEntrada, cs);
        gridNotaEntrada->setFooterVisible(true);
        // Columns count from 0, so 7 is VALOR_PAGO, the eighth entry of the table above. A column
        // inserted before it would move the sum to another field. The properties are set directly
        // on the column, so columnsChanged has to tell the grid afterwards.
        gridNotaEntrada->column(7).footer = grid::Summary::Sum;
        gridNotaEntrada->column(7).footerFormat = QStringLiteral(",0.00;,0.00;,0.00");
        gridNotaEntrada->columnsChanged();
        vn->addLayout(barra);
        vn->addWidget(gridNotaEntrada, 1);
        p_Total = new Panel(TabSheet6);
        p_Total->setObjectName(QStringLiteral("p_Total"));
        auto* pt = new QHBoxLayout(p_Total);
        static const Grade totais[] = {{"Valor Título", "VALOR_ADIANTAMENTO"}, {"Compensado", "T_COMPENSADO"},
                                       {"Ressarcido", "T_RESARCIDO"}, {"Saldo", "SALDO"}};
        for (const Grade& t : totais) {
            pt->addWidget(new Label(u(t.caption), p_Total));
            auto* d = texto(p_Total, (QByteArray("lbl") + t.campo).constData(), t.campo);
            // Bound here and for good, because these totals read the detail's own query.
            // bindCampos does not visit this tab, and it would attach the list's data source
            // instead.
            d->setDataSource(DS_Total);
            pt->addWidget(d);
        }
        gbTipoBaixa = new GroupBox(u("Tipo Baixa"), TabSheet6);
        gbTipoBaixa->setObjectName(QStringLiteral("gbTipoBaixa"));
        gridTipoBaixa = grade(gbTipoBaixa, "gridTipoBaixa", DS_TipoBaixa);
        static const Grade tb[] = {{"Chave", "CHAVE"}, {"Número", "NUMERO_TITULO"}, {"Fornecedor", "RAZAO_SOCIAL"},
                                   {"Data Baixa", "DATA_BAIXA"}, {"Valor Pago", "VALOR_PAGO"}};
        colunas(gridTipoBaixa, tb);
        (new QVBoxLayout(gbTipoBaixa))->addWidget(gridTipoBaixa);
        v->addWidget(gbNotaEntrada, 1);
        v->addWidget(p_Total);
        v->addWidget(gbTipoBaixa, 1);
    }

    TabSheet7 = PageControl1->addSheet(QStringLiteral("TabSheet7"), u("Histórico Cancelamento PagFor"));
    gridCancelamentoPagFor = grade(TabSheet7, "gridCancelamentoPagFor", DS_HistoricoCancelamentoPagFor);
    {
        static const Grade cs[] = {{"Chave", "SEQUENCIAL_PAGAMENTO"}, {"Número Pagamento", "NUMERO_PAGAMENTO"},
                                   {"Data Pagamento", "DATA_PAGAMENTO"}, {"Modalidade", "MODALIDADE_PAGAMENTO"},
                                   {"Retorno", "RETORNO"}, {"Data Baixa", "DATA_BAIXA"}, {"Usuário", "USUARIO"}, {"Data", "DATA"}};
        colunas(gridCancelamentoPagFor, cs);
        gridCancelamentoPagFor->addBand(u("Cancelamento"));
        auto* v = new QVBoxLayout(TabSheet7);
        v->addWidget(gridCancelamentoPagFor);
    }
    tbs_Conversao = PageControl1->addSheet(QStringLiteral("tbs_Conversao"), u("Conversão"));
    gridConversao = grade(tbs_Conversao, "gridConversao", DS_ConversaoDestino);
    (new QVBoxLayout(tbs_Conversao))->addWidget(gridConversao);
    tabTitulosAdiantamento = PageControl1->addSheet(QStringLiteral("tabTitulosAdiantamento"), u("Títulos de Adiantamento"));
    {
        gridTitulosAdiantamento = grade(tabTitulosAdiantamento, "gridTitulosAdiantamento", DS_TitulosAdiantamento);
        static const Grade cs[] = {{"Chave", "CHAVE"}, {"Número Título", "NUMERO_TITULO"}, {"Valor Título", "VALOR"},
                                   {"Data Baixa", "DATA_BAIXA"}, {"Fornecedor", "RAZAO_SOCIAL"}, {"Valor Pago", "VALOR_PAGO"}};
        colunas(gridTitulosAdiantamento, cs);
        auto* v = new QVBoxLayout(tabTitulosAdiantamento);
        v->addWidget(gridTitulosAdiantamento, 1);
        auto* total = new QHBoxLayout;
        total->addStretch(1);
        total->addWidget(new Label(u("Total Pago"), tabTitulosAdiantamento));
        auto* t = texto(tabTitulosAdiantamento, "DBTextTotalPago", "TOTAL_PAGO");
        // This tab lies outside the containers bindCampos walks, so the text needs its source now.
        t->setDataSource(DS_TitulosAdiantamento);
        total->addWidget(t);
        v->addLayout(total);
        lblTotalPago = nullptr;
    }
    tbHistoricoCancelamentoBaixa = PageControl1->addSheet(QStringLiteral("tbHistoricoCancelamentoBaixa"), u("Hist. Cancelamento Baixa"));
    gridCancelamentoBaixa = grade(tbHistoricoCancelamentoBaixa, "gridCancelamentoBaixa", nullptr);
    (new QVBoxLayout(tbHistoricoCancelamentoBaixa))->addWidget(gridCancelamentoBaixa);
    tbsHistoricoAprovacao = PageControl1->addSheet(QStringLiteral("tbsHistoricoAprovacao"), u("Histórico Aprovação"));
    {
        gridHistoricoAprovacao = grade(tbsHistoricoAprovacao, "gridHistoricoAprovacao", DS_HistoricoAprovacao);
        static const Grade cs[] = {{"Tipo", "TIPO"}, {"Usuário", "USUARIO"}, {"Data", "DATA"}};
        colunas(gridHistoricoAprovacao, cs);
        (new QVBoxLayout(tbsHistoricoAprovacao))->addWidget(gridHistoricoAprovacao);
    }

    // Handlers.
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    events(B_Novo).onClick = [this](QWidget*) { B_NovoClick(); };
    // The menu entry follows the button's state: when the button is locked, choosing the entry
    // does nothing, even if the entry itself is still enabled.
    Novo1->onClick = [this](MenuItem&) { if (B_Novo->isEnabled()) B_NovoClick(); };
    events(b_parcela).onClick = [this](QWidget*) { b_parcelaClick(); };
    PageControl1->onChange = [this](PageControl&) { runHandler(this, [this] { PageControl1Change(); }); };
    events(RG_Origem).onEnter = [this](QWidget*) { RG_OrigemEnter(); };
    events(RG_Origem).onClick = [this](QWidget*) { RG_OrigemClick(); };
    events(RG_Origem).onChange = [this](QWidget*) { RG_OrigemChange(); };
    events(RG_Origem).onExit = [this](QWidget*) { RG_OrigemExit(); };
    // Pairs a widget with a method of this class, so one loop can attach many handlers. The second
    // table uses the same struct for exit handlers, although its member is called click.
    struct Ligacao { QWidget* w; void (TF_Titulo_Pagar_Detalhe::*click)(); };
    for (const Ligacao& l : {Ligacao{B_Local, &TF_Titulo_Pagar_Detalhe::B_LocalClick},
                             Ligacao{b_Empresa, &TF_Titulo_Pagar_Detalhe::b_EmpresaClick},
                             Ligacao{B_Especie, &TF_Titulo_Pagar_Detalhe::B_EspecieClick},
                             Ligacao{b_Fornecedor, &TF_Titulo_Pagar_Detalhe::b_FornecedorClick},
                             Ligacao{B_Contrato, &TF_Titulo_Pagar_Detalhe::B_ContratoClick},
                             Ligacao{b_Matricula, &TF_Titulo_Pagar_Detalhe::b_MatriculaClick},
                             Ligacao{b_indice, &TF_Titulo_Pagar_Detalhe::b_indiceClick},
                             Ligacao{b_Banco, &TF_Titulo_Pagar_Detalhe::b_BancoClick},
                             Ligacao{btnOrdemVenda, &TF_Titulo_Pagar_Detalhe::btnOrdemVendaClick},
                             Ligacao{btnFavorecido, &TF_Titulo_Pagar_Detalhe::btnFavorecidoClick}}) {
        // The pointer is copied because the handler runs long after the loop. A lambda that
        // referred to l would be left pointing into a list that no longer exists.
        auto fn = l.click;
        events(l.w).onClick = [this, fn](QWidget*) { (this->*fn)(); };
    }
    for (const Ligacao& l : {Ligacao{DBEdit20, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit},
                             Ligacao{DBEdit13, &TF_Titulo_Pagar_Detalhe::DBEdit13Exit},
                             Ligacao{DBEdit15, &TF_Titulo_Pagar_Detalhe::DBEdit15Exit},
                             Ligacao{DBEdit1, &TF_Titulo_Pagar_Detalhe::DBEdit1Exit},
                             Ligacao{DBEdit2, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit},
                             Ligacao{DBEdit18, &TF_Titulo_Pagar_Detalhe::DBEdit18Exit},
                             Ligacao{DBDateEdit2, &TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit},
                             Ligacao{DBDateEdit3, &TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit},
                             Ligacao{DBEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit},
                             Ligacao{DBEdit10, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit},
                             Ligacao{edtOrdemExp, &TF_Titulo_Pagar_Detalhe::edtOrdemExpExit},
                             Ligacao{edtFavorecido, &TF_Titulo_Pagar_Detalhe::edtFavorecidoExit}}) {
        auto fn = l.click;
        events(l.w).onExit = [this, fn](QWidget*) { (this->*fn)(); };
    }
    // F3 in a code edit clicks its search button (enrolment, payee and sales order only while
    // their button is enabled).
    struct Tecla { QWidget* edit; ToolButton* botao; bool soHabilitado; };
    for (const Tecla& t : {Tecla{DBEdit13, B_Local, false}, Tecla{DBEdit20, b_Empresa, false}, Tecla{DBEdit15, B_Especie, false},
                           Tecla{DBEdit2, b_Fornecedor, false}, Tecla{DBEdit18, B_Contrato, false},
                           Tecla{dbdtDocumento, b_Matricula, true}, Tecla{DBEdit4, b_indice, false},
                           Tecla{edtFavorecido, btnFavorecido, true}, Tecla{edtOrdemExp, btnOrdemVenda, true}}) {
        // Copied out for the same reason as the method pointers above: the table is gone when the
        // key is pressed.
        ToolButton* b = t.botao;
        const bool so = t.soHabilitado;
        events(t.edit).onKeyDown = [b, so](QWidget*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && (!so || b->isEnabled())) b->click();
        };
    }

    // Runs at each opening of the query, so the money formats are set again for the new result and
    // the attachment button follows the title shown: it is off for a title without invoices.
    Q_NotaEntrada->afterOpen = [this](plat::db::DataSet&) {
        for (const char* c : {"VALOR_TOTAL", "VALOR_PAGO", "ADIANTAMENTO"})
            if (Field* f = Q_NotaEntrada->findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral(",0.00");
        B_AnexosNotaEntrada->setEnabled(!Q_NotaEntrada->isEmpty());
    };
    // The format has a second section for negative amounts, which are shown with a minus sign
    // before the grouped digits.
    Q_TitulosAdiantamento->afterOpen = [this](plat::db::DataSet&) {
        for (const char* c : {"VALOR", "VALOR_PAGO", "TOTAL_PAGO"})
            if (Field* f = Q_TitulosAdiantamento->findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral(",0.00;-,0.00");
    };
    // Both start off. The query's afterOpen above takes over the attachment button once a title is
    // loaded.
    B_AnexosNotaEntrada->setEnabled(false);
    B_Vencimentos->setEnabled(false);
    // The occurrences, the attachments and the invoice's attachments.
    U_Titulo_Pagar_Detalhe_Ocorrencia::Instala(*this);
    U_Titulo_Pagar_Detalhe_Anexos::Instala(*this);
    U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::Instala(*this);
}

// ---- helpers ----

bool TF_Titulo_Pagar_Detalhe::editando() const
{
    // True while the title's row may be written, whether it is new or stored. Handlers that change
    // fields test it first, because the same events also fire while the title is only being
    // viewed.
    return MainTable && (MainTable->state() == plat::db::DataSetState::Edit || MainTable->state() == plat::db::DataSetState::Insert);
}
bool TF_Titulo_Pagar_Detalhe::emEdicao() const { return MainTable && MainTable->state() == plat::db::DataSetState::Edit; }
bool TF_Titulo_Pagar_Detalhe::emInsercao() const { return MainTable && MainTable->state() == plat::db::DataSetState::Insert; }

// Gives the letter held by the row, or an empty string without a table or field. It can differ
// from RG_Origem->value(), the choice on the screen: RG_OrigemClick compares the two to decide
// whether the row has to be written.
QString TF_Titulo_Pagar_Detalhe::origem() const
{
    Field* f = MainTable ? MainTable->findField(QStringLiteral("ORIGEM")) : nullptr;
    return f ? f->asString() : QString();
}

// Gives 0 when there is no table or field. setUp takes a key above 0 as the sign of a stored title
// and skips the lookups in the title table otherwise.
double TF_Titulo_Pagar_Detalhe::chave() const
{
    Field* f = MainTable ? MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    return f ? f->asFloat() : 0.0;
}

// Gives the item's position in the current list, or -1 when the letter is not offered, as for "C"
// without the academic module.
int TF_Titulo_Pagar_Detalhe::indiceDe(const QString& letra) const { return int(RG_Origem->values().indexOf(letra)); }

// Under data replication the company may not be changed. The method sets the state both ways, so
// it also opens the company field when replication is off. A stricter lock on that field therefore
// has to come after this call, as in setUp for titles from invoices.
void TF_Titulo_Pagar_Detalhe::aplicaReplicacao()
{
    const bool replica = configIgual("utiliza_replicacao_dados", 1);
    DBEdit20->setEnabled(!replica);
    DBEdit20->setReadOnly(replica);
    b_Empresa->setEnabled(!replica);
}

// Takes the colour from the state the controls have at this moment, so it has to run after the
// last lock that concerns them.
void TF_Titulo_Pagar_Detalhe::pintaPorEstado(const QList<QWidget*>& edits)
{
    for (QWidget* w : edits) pinta(w, w->isEnabled() ? clWindow() : clBtnFace());
}

// Closing first makes the query run again with the new value. A query without the named parameter
// is simply reopened. The value is set by name, so a parameter that occurs twice in the text, as
// in the approval history, needs no second call.
void TF_Titulo_Pagar_Detalhe::reabre(Query* q, const QString& parametro, const Variant& valor)
{
    q->close();
    if (plat::db::Param* p = q->params.find(parametro)) p->setValue(valor);
    q->open();
}

// The header label and the tab belong together and are switched here, so that one is not shown
// without the other.
void TF_Titulo_Pagar_Detalhe::mostraTabNotaEntrada(bool on)
{
    Label32->setVisible(on);
    PageControl1->setTabVisible(TabSheet6, on);
}

// True only when the list works as a screen and is on display at this moment. In that mode setUp
// locks most fields of a title being edited, and desabilita_origem_avulso narrows the origins.
bool TF_Titulo_Pagar_Detalhe::listaVisivel() const
{
    if (!ListaComoTela) return false;
    auto* lista = dynamic_cast<QWidget*>(plat::db::findComponent(QStringLiteral("F_Titulo_Pagar")));
    return lista && lista->isVisible();
}

// Called at creation and again at every set-up, because the list's data source is looked up by
// name and the detail may have been created before it. Only the header, the document tab and the
// payee tab are walked; the controls elsewhere have the detail's own sources.
void TF_Titulo_Pagar_Detalhe::bindCampos()
{
    plat::db::DataSource* ds = plat::db::findDataSource(QString::fromLatin1(DataSourceLista));
    // The controls are gathered first: binding one may create or drop inner widgets.
    std::vector<DbEdit*> edits;
    // Sorted by type because the four classes are handled through their own pointers when the
    // source is attached. Objects of other types are passed over.
    std::vector<DbText*> textos;
    std::vector<DbMemo*> memos;
    std::vector<DbComboBox*> listas;
    for (QWidget* w : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(TabSheet1), static_cast<QWidget*>(tbFavorecido)}) {
        for (QObject* o : w->findChildren<QObject*>()) {
            if (auto* e = dynamic_cast<DbEdit*>(o)) edits.push_back(e);
            else if (auto* t = dynamic_cast<DbText*>(o)) textos.push_back(t);
            else if (auto* m = dynamic_cast<DbMemo*>(o)) memos.push_back(m);
            else if (auto* c = dynamic_cast<DbComboBox*>(o)) listas.push_back(c);
        }
    }
    for (DbEdit* e : edits) e->setDataSource(ds);
    for (DbText* t : textos) t->setDataSource(ds);
    for (DbMemo* m : memos) m->setDataSource(ds);
    for (DbComboBox* c : listas) c->setDataSource(ds);
    RG_Origem->setDataSource(ds);
}

// ---- creation and destruction ----

void TF_Titulo_Pagar_Detalhe::FormCreate()
{
    TF_DetailGrid2::FormCreate();
    // The hook is a static routine that gets no object. It finds the detail through
    // detalheGravando, which is why the save paths set that pointer before they start.
    OnCommit = &TF_Titulo_Pagar_Detalhe::aoGravar;
    // The dialogs of the other tabs are created once for the detail's life when their screens
    // exist; the installment dialog is opened by name when the button is used.
    academico_ = configIgual("utiliza_academico", 1);
    // Filled side by side, so that the caption and the letter at the same position describe the
    // same origin; the radio group turns a chosen position into the stored letter with them.
    QStringList captions, letras;
    for (const ItemOrigem& i : ItensOrigem(academico_)) {
        captions << i.caption;
        letras << i.letra;
    }
    RG_Origem->setItems(captions);
    RG_Origem->setValues(letras);
    // Origin A may be picked only where AdiantamentoFornecedorDetalhe allows it. setUp enables all
    // items at every show, so it has to apply this rule again near its end.
    RG_Origem->setItemEnabled(indiceDe(QStringLiteral("A")), AdiantamentoFornecedorDetalhe);
    bindCampos();
}

void TF_Titulo_Pagar_Detalhe::FormDestroy() {}

// ---- set-up ----

void TF_Titulo_Pagar_Detalhe::FormShow()
{
    setUp();
}

// Applies the title's rules one after another, and later steps override earlier ones: first the
// mode and the approval, then AtivaDesativaControle, then the exceptions by origin, list, tax
// entry and conversion, and last the colours. Moving a step changes which rule wins. It runs again
// whenever the screen is shown on another title.
void TF_Titulo_Pagar_Detalhe::setUp()
{
    // A request to drop the invoice link belongs to the title it was made for, so it must not be
    // carried over to the one shown now.
    desvinculaNota_ = false;
    bindCampos();
    // Uses the table it was given, or finds the list's query by name. Without an open table there
    // is no title to set up, and the method ends before it touches any rule.
    if (!MainTable) MainTable = dynamic_cast<Query*>(plat::db::findDataSet(QStringLiteral("F_Titulo_Pagar.Q_TituloPagar")));
    if (!MainTable || !MainTable->active()) return;
    Query& t = *MainTable;
    const Variant chaveTitulo = chave();
    // Read before step 10 can fill in a missing origin. A new title without one therefore counts
    // as no advance here, and the steps from 12 on use a second reading taken after the default M.
    const QString orig = origem();

    // The items start enabled at every show (New shows the screen again on another title);
    // the rules below take away what the title may not choose.
    for (int i = 0; i < RG_Origem->items().size(); ++i) RG_Origem->setItemEnabled(i, true);

    // 1. Observations; the advance totals.
    pcObservacao->setActivePage(tsObservacao);
    // The query answers for advances alone; for another origin it opens empty and its panel is
    // hidden below.
    reabre(Q_Total, QStringLiteral("Chave"), chaveTitulo);
    // 2. The invoices tab by origin.
    const bool adiantamento = orig == u"A";
    p_Total->setVisible(adiantamento);
    gbTipoBaixa->setVisible(adiantamento);
    // setFixedHeight sets both the minimum and the maximum height, so both have to be released for
    // the other origins. Otherwise a title shown after an advance would keep the small grid.
    if (adiantamento) gbNotaEntrada->setFixedHeight(132);
    else gbNotaEntrada->setMaximumHeight(QWIDGETSIZE_MAX), gbNotaEntrada->setMinimumHeight(0);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet6), adiantamento ? u("Compensação") : u("Nota Entrada"));
    // 3. Billing method C.
    const bool metodoC = configTexto("CALCULO_FATURAMENTO") == u"METODO_C";
    Label6->setText(metodoC ? u("Movimento") : u("Emissão"));
    // 4. and 5. The first field and the base step.
    FirstTabField = RG_Origem->isEnabled() ? static_cast<QWidget*>(RG_Origem)
                    : DBEdit13->isEnabled() ? static_cast<QWidget*>(DBEdit13)
                    : DBEdit20->isEnabled() ? static_cast<QWidget*>(DBEdit20)
                                            : static_cast<QWidget*>(DBEdit15);
    TF_DetailGrid2::FormShow();
    // 6.
    const Variant plano = U_KALVO::LeConfiguracao(QStringLiteral("plano_contas_unificado"));
    // No setting counts as 0, that is, not unified. Step 19 compares the value with 1 to choose
    // the panel and the caption of the cost grid.
    plano_contas_unificado = plano.isEmptyOrNull() ? 0 : int(plano.toDouble());
    PageControl1->setActivePage(TabSheet1);
    // The other amounts take over the display format of VALOR, so that all show the same decimals
    // as the title's value. DBEdit4Exit repeats this for four of them after the currency changes.
    if (Field* valor = t.findField(QStringLiteral("VALOR"))) {
        for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESCONTO", "DESCONTO_DIARIO"})
            if (Field* f = t.findField(QString::fromLatin1(c))) f->displayFormat = valor->displayFormat;
    }
    // 7. Currency captions of the payment summary.
    const Variant moedaNacional = U_KALVO::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    const Variant moedaEstrangeira = U_KALVO::LeConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1"));
    // Looks up the symbol of a currency code. No code, or a currency without a symbol, gives an
    // empty string, and without a code the database is not asked.
    auto cifra = [](const Variant& indice) {
        if (indice.isEmptyOrNull()) return QString();
        const Variant c = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.INDICE"), QStringLiteral("CIFRA"),
                                              QStringLiteral("CODIGO_INDICE"), QString(), indice);
        return c.isEmptyOrNull() ? QString() : c.toString();
    };
    const QString cifraNacional = cifra(moedaNacional);
    const QString cifraEstrangeira = cifra(moedaEstrangeira);
    Field* indice = t.findField(QStringLiteral("CODIGO_INDICE"));
    const Variant indiceTitulo = indice ? indice->value() : Variant::null();
    lbMoedaNacional->setText(u("Moeda Nacional") + QStringLiteral(" (") + cifraNacional + QStringLiteral(") "));
    lbMoedaEstrangeira->setText(cifra(indiceTitulo));
    // Judged by the symbol and not by the setting: a foreign currency that is configured but has
    // no symbol also hides the line.
    const bool semEstrangeira = cifraEstrangeira.isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{LbEstrangeira1, DBText27, DBText41}) w->setVisible(!semEstrangeira);
    LbEstrangeira2->setVisible(false);
    DBText15->setVisible(false);
    DBText43->setVisible(false);
    if (!semEstrangeira) LbEstrangeira1->setText(u("Liquidado") + QStringLiteral(" (") + cifraEstrangeira + QStringLiteral(") "));
    // 8. Today's rate only for a currency that is neither national nor the first foreign one.
    const bool cotacao = !indiceTitulo.isEmptyOrNull() && (moedaNacional.isEmptyOrNull() || indiceTitulo.toDouble() != moedaNacional.toDouble()) &&
                         (moedaEstrangeira.isEmptyOrNull() || indiceTitulo.toDouble() != moedaEstrangeira.toDouble());
    // With 1 as the national and 2 as the first foreign currency, a title in currency 3 shows the
    // rate, while titles in 1 or 2 do not. A title without a currency does not either.
    Label45->setVisible(cotacao);
    DBText28->setVisible(cotacao);
    // 9. The tab datasets.
    Q_Baixa->close();
    Q_Baixa->params.byName(QStringLiteral("sequencial")).setValue(chaveTitulo);
    // The server's date without its time, as a whole number of days: 45000.75 becomes 45000. The
    // query compares it with the truncated payment date, so today's payments are listed whatever
    // their hour and later-dated ones are left out.
    Q_Baixa->params.byName(QStringLiteral("HOJE")).setValue(Variant(plat::DateTime(std::floor(U_KALVO::DataHoraServidor().days()))));
    Q_Baixa->open();
    for (Query* q : {Q_Custo_Titulo_Pagar, Q_Titulo_Modalidade, Q_HistoricoOcorrencia, Q_TituloPagarAnexos})
        reabre(q, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveTitulo);
    reabre(Q_HistoricoCancelamentoPagFor, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveTitulo);
    // Appears only for titles that have such a history.
    PageControl1->setTabVisible(TabSheet7, !Q_HistoricoCancelamentoPagFor->isEmpty());
    Field* empresa = t.findField(QStringLiteral("CODIGO_EMPRESA"));
    // Without a company the query takes the largest number of approvals over all companies, so the
    // tab shows as soon as one of them asks for more than one.
    reabre(Q_Parametros, QStringLiteral("codigo_empresa"), empresa ? empresa->value() : Variant::null());
    reabre(Q_HistoricoAprovacao, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveTitulo);
    PageControl1->setTabVisible(tbsHistoricoAprovacao,
                                !Q_Parametros->isEmpty() && Q_Parametros->field(QStringLiteral("QTDE_APROVACAO_FINANCEIRA")).asFloat() > 1);
    reabre(Q_NotaEntrada, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveTitulo);
    reabre(Q_TipoBaixa, QStringLiteral("CHAVE"), chaveTitulo);
    // 10.
    if (editando() && orig.isEmpty()) t.field(QStringLiteral("ORIGEM")).setAsString(QStringLiteral("M"));
    // 11. The stored title's cheque request.
    if (chaveTitulo.toDouble() > 0) {
        // Asked of the title table itself by key, which is why the step is limited to titles
        // already stored.
        const Variant pedido = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.TITULO_PAGAR"), QStringLiteral("PEDIDO_CHEQUE"),
                                                   QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), chaveTitulo);
        if (!pedido.isEmptyOrNull() && pedido.toDouble() == 1)
            messageDlg(u("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !"), MsgType::Information);
    }
    // 12. Mode and approval.
    const QString origemAtual = origem();
    // The three origins for which the invoice tab is shown. The origin has been read again at this
    // point, so a new title that just received its default counts as M.
    const bool deNotaContratoAdiantamento = origemAtual == u"M" || origemAtual == u"T" || origemAtual == u"A";
    // The fields that make up the title itself. They are opened or locked together according to
    // the mode and the approval.
    QList<QWidget*> basicos{RG_Origem, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7};
    if (emInsercao()) {
        // A new title has no approval yet, so everything is opened, including the company and the
        // supplier.
        for (QWidget* w : basicos) w->setEnabled(true);
        habilita({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, true);
        mostraTabNotaEntrada(deNotaContratoAdiantamento);
    } else if (configIgual("APROVACAO_PAGAMENTO", 1)) {
        Field* sit = t.findField(QStringLiteral("SITUACAO_APROVACAO"));
        const QString situacao = sit ? sit->asString() : QString();
        // Both A and V count as approved in this step. For a forecast the V is softened again
        // later: habilita_origem_previsao treats N and V as still editable.
        const bool aprovado = situacao == u"A" || situacao == u"V";
        if (!aprovado) {
            for (QWidget* w : basicos) w->setEnabled(true);
            habilita({DBEdit2, b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4}, true);
            pinta(DBComboBox1, clWindow());
            mostraTabNotaEntrada(deNotaContratoAdiantamento);
        } else if (origemAtual != u"P") {
            // An approved title keeps its amounts, dates, supplier and origin. Only the number and
            // the two observations are opened explicitly, and the invoice tab is shown whatever
            // the origin.
            habilita({DBEdit13, B_Local, RG_Origem, DBEdit15, B_Especie, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice,
                      DBEdit7, DBEdit2, b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
                     false);
            pinta(DBComboBox1, clMenu());
            DBEdit1->setEnabled(true);
            edmObservacao->setReadOnly(false);
            edmObservacaoPagEletronico->setReadOnly(false);
            PageControl1->setTabVisible(TabSheet6, true);
        } else {
            // An approved forecast stays open, unlike approved titles of other origins. Its
            // invoice tab is hidden.
            for (QWidget* w : basicos) w->setEnabled(true);
            PageControl1->setTabVisible(TabSheet6, false);
        }
        aplicaReplicacao();
        if (aprovado) {
            const auto linha = U_KALVO::BuscaRegistro(QStringLiteral("KALVO_RH.FUNCIONARIO"), QStringLiteral("NVL(ALTERAR_DISTRIBUICAO, 0) ALTERAR_DISTRIBUICAO"),
                                                      QStringLiteral("USERNAME"), QString(), U_KALVO::UsuarioAtual());
            if (linha) {
                // The right to change the cost distribution of an approved title is given per
                // employee. It is kept in a member because AtivaDesativaControle uses it again for
                // viewers. When the current user has no employee row the member keeps its value.
                altera_distribuicao = linha->byName(QStringLiteral("ALTERAR_DISTRIBUICAO")).value().toDouble() != 0;
                habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
            }
        }
    }
    // 13.
    if (Field* integ = t.findField(QStringLiteral("DATA_INTEGRACAO")); integ && !integ->isNull()) {
        // An integrated title with a record number other than 0 may still have its origin changed,
        // so the group is enabled again after the approval step.
        Field* recno = t.findField(QStringLiteral("NUMERO_RECNO_DATAFLEX"));
        if (recno && recno->asFloat() != 0) RG_Origem->setEnabled(true);
    }
    // 14.
    gerou_parcela = 0;
    // Placed after the approval step on purpose: when editing it opens a number of controls again,
    // and when viewing it locks them. The restrictions that follow have to come later, or this
    // call would undo them.
    AtivaDesativaControle();
    // 15. Billing method C.
    if (metodoC && chaveTitulo.toDouble() > 0) {
        const auto guardado = U_KALVO::BuscaRegistro(QStringLiteral("KALVO_FIN.TITULO_PAGAR"),
                                                     QStringLiteral("NUMERO_RECNO_DATAFLEX, SITUACAO_APROVACAO, TRUNC(DATA_VENCIMENTO_ORIGINAL) - TRUNC(SYSDATE) DIAS"),
                                                     QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), chaveTitulo);
        // Empty when the title is not found or has no record number. The steps below treat a
        // filled number as permission to change the local company and the supplier.
        const QString recno = guardado ? guardado->byName(QStringLiteral("NUMERO_RECNO_DATAFLEX")).asString() : QString();
        if (!recno.isEmpty()) {
            habilita({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
            pinta(DBEdit2, clWindow());
        }
        if (editando()) {
            if (!recno.isEmpty()) habilita({DBEdit13, B_Local}, true);
            else if (emEdicao()) {
                Field* fv = t.findField(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
                // Whole days from today to the original due date, with the time of day removed on
                // both sides. A date three days ahead gives 3 and opens the local company;
                // tomorrow gives 1, which is not above 1, and locks it. No date counts as 0.
                const double dias = fv && !fv->isNull() ? std::floor(fv->asFloat()) - std::floor(plat::DateTime::now().days()) : 0;
                habilita({DBEdit13, B_Local}, dias > 1);
            }
            if (emEdicao()) {
                // These two tests can only open the local company, not lock it. They override the
                // day count above when the list is inserting a title from an invoice, or when the
                // stored status is N.
                if (tituloDaLista()) habilita({DBEdit13, B_Local}, true);
                if (guardado && guardado->byName(QStringLiteral("SITUACAO_APROVACAO")).asString() == u"N") habilita({DBEdit13, B_Local}, true);
            }
        }
    }
    // 16. A title with payments keeps its currency.
    if (DBEdit4->isEnabled()) {
        // The test around this step limits it to a currency field that is still open, so it does
        // not unlock one that an earlier rule has closed. Payments already made refer to the
        // currency, which is why a single one is enough to lock it.
        const bool pago = !Q_Baixa->isEmpty();
        habilita({DBEdit4, b_indice}, !pago);
        pinta(DBEdit4, pago ? clBtnFace() : clWindow());
    }
    // 17.
    if (emInsercao()) {
        // Opens the company for a new title even under replication, which AtivaDesativaControle
        // has just locked. A title from an invoice is locked once more in step 29.
        DBEdit20->setEnabled(true);
        DBEdit20->setReadOnly(false);
        b_Empresa->setEnabled(true);
    }
    // 18.
    SugereLocalCobranca();
    // 19.
    Panel12->setVisible(plano_contas_unificado == 1);
    // The caption is changed only if the third column exists, since its position is fixed here and
    // the columns of this grid are built elsewhere.
    if (gridCusto->columnCount() > 2) {
        gridCusto->column(2).caption = plano_contas_unificado == 1 ? u("Conta Contábil") : u("Empenho");
        gridCusto->columnsChanged();
    }
    // 20. Origin items.
    if (origemAtual != u"O") RG_Origem->setItemEnabled(indiceDe(QStringLiteral("O")), false);
    else RG_Origem->setEnabled(false);
    // Payroll may be shown as an origin but not chosen while a title is being edited.
    if (editando()) RG_Origem->setItemEnabled(indiceDe(QStringLiteral("L")), false);
    // 21. Payroll: only the electronic-payment observation.
    if (origemAtual == u"L") {
        // Locks the whole title, the ordinary observation included, after the general rules have
        // run, because those may have opened any of these fields.
        habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc, DBEdit12,
                  DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento, B_Local, b_Empresa,
                  B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit1, DBDateEdit2, DBDateEdit3,
                  DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
                 false);
        edmObservacaoPagEletronico->setEnabled(true);
        edmObservacaoPagEletronico->setReadOnly(false);
    }
    // 22. Summary, rates, value panels and the exchange closing.
    Valores->AbreConsultas();
    // 23. Advances.
    RG_Origem->setItemEnabled(indiceDe(QStringLiteral("A")), AdiantamentoFornecedorDetalhe);
    // The value, the supplier and the origin of an advance are what later payments are set
    // against; here the supplier, the origin and the installments are closed.
    if (origemAtual == u"A") habilita({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
    // 24.
    desabilita_origem_avulso();
    // Has to follow the earlier steps, which may have opened these fields. It does not concern a
    // new title, nor a title opened while the list is not on display.
    if (listaVisivel() && emEdicao())
        habilita({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBEdit2, b_Fornecedor, DBDateEdit2, DBDateEdit3, DBEdit4,
                  b_indice, DBEdit7, DBEdit11, RG_Origem, AdrockDBCalcEdit4, DBDateEdit4},
                 false);
    // 25. A title of an invoice tax entry.
    if (Field* trib = t.findField(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA")); trib && !trib->isNull()) {
        // Everything is closed first and the few permitted controls are opened afterwards. The
        // reverse order would lock them again.
        U_KALVO::HabilitaControles(Panel1, false);
        U_KALVO::HabilitaControles(PageControl1, false);
        habilita({b_modifica, SpeedButton2, SpeedButton3, b_add_ocorrencia, b_del_ocorrencia}, true);
        habilita({b_adiciona, b_exclui, b_parcela}, false);
        for (DbMemo* m : {edmObservacao, edmObservacaoPagEletronico}) {
            m->setEnabled(true);
            m->setReadOnly(false);
        }
        // The occurrence buttons opened above sit on this page, and in Qt a control inside a
        // disabled parent cannot be used, so the page needs enabling too.
        PageControl1->setSheetEnabled(TabSheet5, true);
    }
    // 26.
    habilita_origem_previsao();
    // 27. Conversion and advances.
    {
        Query q;
        // The title may stand on either side of a conversion. MIN with NVL gives exactly one row,
        // and 0 when there is no conversion; the two queries below are then opened with 0.
        q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ NVL(MIN(SEQUENCIAL_CONVERSAO), 0) SEQUENCIAL_CONVERSAO FROM KALVO_FIN.ITEM_CONVERSAO_PAGAR"),
                      QStringLiteral(" WHERE SEQUENCIAL_TITULO_ORIGEM = :CHAVE OR SEQUENCIAL_TITULO_DESTINO = :CHAVE")});
        q.params.byName(QStringLiteral("CHAVE")).setValue(chaveTitulo);
        q.open();
        const Variant conv = q.field(QStringLiteral("SEQUENCIAL_CONVERSAO")).value();
        reabre(Q_ConversaoOrigem, QStringLiteral("SEQUENCIAL_CONVERSAO"), conv);
        reabre(Q_ConversaoDestino, QStringLiteral("SEQUENCIAL_CONVERSAO"), conv);
        // The tab depends on the titles a conversion produced, since those are the rows its grid
        // shows.
        PageControl1->setTabVisible(tbs_Conversao, !Q_ConversaoDestino->isEmpty());
        reabre(Q_TitulosAdiantamento, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveTitulo);
        PageControl1->setTabVisible(tabTitulosAdiantamento, !Q_TitulosAdiantamento->isEmpty());
    }
    // 28. Contract titles: no New, the toolbar closed up.
    const bool contrato = origemAtual == u"T";
    B_Novo->setVisible(!contrato);
    // Hiding the entry is not enough by itself: the button, the menu entry and the key are each
    // switched off, so that no way to start a new title remains from a contract title.
    if (contrato) {
        B_Novo->setEnabled(false);
        Novo1->setVisible(false);
        Novo1->setEnabled(false);
        Novo1->setShortcut(QString());
    }
    // 29.
    if (origemAtual == u"M") habilita({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
    // 30.
    pintaPorEstado({DBEdit20, DBEdit15, DBEdit1, DBEdit7, DBEdit2, DBEdit4, DBDateEdit1, DBDateEdit2, DBDateEdit3});
    // 31.
    AjustaDataEmissao();
    // 32. The cancelled settlements come with the title's read-only views.
    // 33.
    AjustaPainelOrdemVenda();
    // Taken only when no detail holds it. The save routines set it themselves, and because it is a
    // QPointer it becomes null when its detail is destroyed.
    if (!detalheGravando) detalheGravando = this;
}

// Applies the difference between editing and viewing, given by AtivaOuDesativa. It sets a starting
// point for whole groups of controls and knows nothing of the title's origin, so setUp tightens
// the result afterwards.
void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle()
{
    QList<QWidget*> valores{DBEdit4, dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9, DBEdit16, DBEdit10, DBEdit11,
                            DBEdit14, dbEdtTaxaBoleto, b_indice, b_Banco};
    if (AtivaOuDesativa) {
        aplicaReplicacao();
        habilita({DBEdit13, B_Local}, true);
        RG_Origem->readOnly = false;
        B_Novo->setVisible(true);
        Novo1->setEnabled(true);
        habilita({b_parcela, b_adiciona, b_modifica, b_exclui}, true);
        for (MenuItem* m : {Adiciona1, Modifica1, Exclui1}) m->setEnabled(true);
        for (QWidget* w : valores) w->setEnabled(true);
        habilita({DBEdit1, b_Matricula, b_add_ocorrencia, b_del_ocorrencia, gridAnexos}, true);
        edmObservacao->setReadOnly(false);
        edmObservacaoPagEletronico->setReadOnly(false);
        return;
    }
    // Viewing. The installments create titles: a viewer may not use them.
    habilita({DBEdit13, B_Local}, false);
    // Made read-only here, not disabled, so the chosen origin is still shown in its normal look.
    RG_Origem->readOnly = true;
    b_parcela->setEnabled(false);
    // A viewer with the right read in the approval step may change the cost rows although the rest
    // of the title is closed.
    habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
    for (MenuItem* m : {Novo1, Adiciona1, Modifica1, Exclui1}) m->setEnabled(false);
    B_Novo->setEnabled(false);
    for (QWidget* w : valores) w->setEnabled(false);
    aplicaReplicacao();
    Query* bloqueio = dynamic_cast<Query*>(plat::db::findDataSet(QStringLiteral("F_Titulo_Pagar.Q_BloqueiaAlteracaoTitulo")));
    // The list's own query can let a viewer change the main fields. If that query is missing,
    // closed or empty, the answer is no.
    const bool alteraTitulo = bloqueio && bloqueio->active() && !bloqueio->isEmpty() &&
                              bloqueio->field(QStringLiteral("ALTERA_TITULO_PAGAR")).asFloat() != 0;
    habilita({DBEdit15, DBEdit2, DBDateEdit2, DBDateEdit3, DBEdit7, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4, DBEdit1,
              B_Especie, b_Fornecedor, b_Matricula},
             alteraTitulo);
    // Only closes the issue date. Opening it is left to AjustaDataEmissao, which setUp calls near
    // its end and which then decides in both directions.
    if (!alteraTitulo) DBDateEdit1->setEnabled(false);
    pinta(DBComboBox1, alteraTitulo ? clWindow() : clMenu());
    edmObservacao->setReadOnly(!alteraTitulo);
    edmObservacaoPagEletronico->setReadOnly(true);
}

// Gives a forecast being edited its fields back after the general locks, provided its status is N
// or V. Any other state, origin or status leaves the controls as they are.
void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao()
{
    if (!emEdicao() || RG_Origem->value() != u"P") return;
    Field* sit = MainTable->findField(QStringLiteral("SITUACAO_APROVACAO"));
    const QString situacao = sit ? sit->asString() : QString();
    if (situacao != u"N" && situacao != u"V") return;
    habilita({DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15, B_Especie}, true);
    for (QWidget* w : std::initializer_list<QWidget*>{DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15}) pinta(w, clWindow());
    for (DbMemo* m : {edmObservacao, edmObservacaoPagEletronico}) {
        m->setEnabled(true);
        m->setReadOnly(false);
    }
    habilita({b_adiciona, b_modifica, b_exclui}, true);
    RG_Origem->setEnabled(true);
    // The only origin left to choose is D, so a forecast can be turned into another expense and
    // into nothing else. The position is looked up because it depends on the list of items.
    const int outras = indiceDe(QStringLiteral("D"));
    for (int i = 0; i < RG_Origem->items().size(); ++i) RG_Origem->setItemEnabled(i, i == outras);
}

// When the list is on display as a screen, a title of origin D or P may move only to D. It runs
// during set-up and again at each change of page, so the restriction also holds if something
// enabled the items in between.
void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso()
{
    if (!listaVisivel() || !MainTable || !MainTable->active()) return;
    const QString o = origem();
    if (o != u"D" && o != u"P") return;
    const int outras = indiceDe(QStringLiteral("D"));
    for (int i = 0; i < RG_Origem->items().size(); ++i) RG_Origem->setItemEnabled(i, i == outras);
}

// ---- origin ----

void TF_Titulo_Pagar_Detalhe::RG_OrigemEnter() { oldOrigem = RG_Origem->itemIndex(); }

// Reacts to the user's choice: shows or hides the invoice tab, opens or closes the company, and
// asks before the links to invoices are given up. It reads the letter chosen on the screen, which
// the row may not hold yet.
void TF_Titulo_Pagar_Detalhe::RG_OrigemClick()
{
    const QString escolhida = RG_Origem->value();
    if (escolhida == u"M") {
        mostraTabNotaEntrada(true);
        DBEdit20->setEnabled(false);
        // Has to come before SugereLocalCobranca, which reads the origin from the row and does
        // nothing unless it is M. The row is written only when it holds another letter.
        if (editando() && origem() != u"M") MainTable->field(QStringLiteral("ORIGEM")).setAsString(QStringLiteral("M"));
    } else if (escolhida == u"T" || escolhida == u"A") {
        mostraTabNotaEntrada(true);
        DBEdit20->setEnabled(false);
    } else {
        mostraTabNotaEntrada(false);
        DBEdit20->setEnabled(true);
    }
    // For a stored title the replication setting has the last word on the company field and
    // replaces what the branches above have just set.
    if (emEdicao()) aplicaReplicacao();
    pintaPorEstado({DBEdit2, DBEdit20});
    SugereLocalCobranca();
    const bool outraOrigem = !escolhida.isEmpty() && escolhida != u"M" && escolhida != u"T" && escolhida != u"A";
    // Asks only when the new origin cannot have invoices and the title has some. Once the user has
    // agreed, the flag stops the question from coming back at the next click.
    if (outraOrigem && Q_NotaEntrada->active() && !Q_NotaEntrada->isEmpty() && !desvinculaNota_) {
        const int r = messageDlg(u("As notas relacionadas ao título serão excluidas!") + QStringLiteral("\r") + u("Confirma a exclusão?"),
                                 MsgType::Warning, Btn::YesNo);
        if (r == Result::Yes) {
            // The invoice link is dropped by the title's own save, in its transaction: leaving
            // the title without saving keeps the link.
            desvinculaNota_ = true;
        } else {
            // Returns to the choice noted when the group received the focus. It is a position in
            // the item list and not a letter.
            RG_Origem->setItemIndex(oldOrigem);
            RG_Origem->update();
            if (canFocus(RG_Origem)) setActiveControl(RG_Origem);
        }
    }
}

// Follows the value of the group, however it changed, and only shows or hides controls. The
// questions and the writing to the row are left to RG_OrigemClick.
void TF_Titulo_Pagar_Detalhe::RG_OrigemChange()
{
    const QString v = RG_Origem->value();
    mostraTabNotaEntrada(v == u"M" || v == u"T" || v == u"A");
    Field* cambio = MainTable ? MainTable->findField(QStringLiteral("CONTRATO_CAMBIO")) : nullptr;
    // A missing CONTRATO_CAMBIO field counts as 0, so the contract is asked for. A contract title
    // marked as an exchange contract hides the row.
    const bool contrato = v == u"T" && (!cambio || cambio->asFloat() == 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Label40, DBEdit18, B_Contrato}) w->setVisible(contrato);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDocumento, dbdtDocumento, b_Matricula}) w->setVisible(v == u"C");
}

// Takes the user straight to the contract number, under the same condition that makes the field
// visible.
void TF_Titulo_Pagar_Detalhe::RG_OrigemExit()
{
    Field* cambio = MainTable ? MainTable->findField(QStringLiteral("CONTRATO_CAMBIO")) : nullptr;
    if (RG_Origem->value() == u"T" && (!cambio || cambio->asFloat() == 0) && canFocus(DBEdit18)) setActiveControl(DBEdit18);
}

// Runs inside the title's save and does nothing unless the user agreed to give up the invoices. It
// removes both the link on the title and the title's rows among the invoice due dates; leaving
// either would keep the invoice in the first or second branch of Q_NotaEntrada.
void TF_Titulo_Pagar_Detalhe::desvinculaNotaNaGravacao()
{
    if (!desvinculaNota_) return;
    const Variant k = chave();
    for (const char* sql : {"UPDATE KALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
                            "DELETE KALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"}) {
        Query q;
        q.sql.assign({QString::fromLatin1(sql)});
        q.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(k);
        q.execSql();
    }
    // The flag stays until the screen shows again or the edit is dropped: a save that fails after
    // this step rolls the unlinking back with the title, and the next save does it again.
}

// The commit hook installed in FormCreate. A deletion needs no unlinking, and without a detail in
// detalheGravando there is nothing to do.
void TF_Titulo_Pagar_Detalhe::aoGravar(bool excluindo)
{
    if (!excluindo && detalheGravando) detalheGravando->desvinculaNotaNaGravacao();
}

// ---- save, New, installments ----

void TF_Titulo_Pagar_Detalhe::Gravar(Query& tabela)
{
    // The order matters: pending edits are posted, sent to the database, the invoices are
    // unlinked, and only then are the cached changes marked as done. A failure before that point
    // leaves the changes in memory for another attempt. The table ends in edit state so the user
    // can go on typing.
    try {
        if (tabela.state() == plat::db::DataSetState::Edit || tabela.state() == plat::db::DataSetState::Insert) tabela.post();
        tabela.applyUpdates();
        // The unlinking goes with the title's own table. Another table saved through this routine
        // must not trigger it.
        if (&tabela == MainTable.data()) desvinculaNotaNaGravacao();
        tabela.commitUpdates();
        tabela.edit();
    } catch (...) {
        C_DetailGrid::VoltaAEdicao(tabela, [&tabela] {
            if (tabela.state() == plat::db::DataSetState::Browse) tabela.edit();
        });
        // Passed on after the table has been brought back to editing, so the caller learns that
        // nothing was saved and can keep the screen open.
        throw;
    }
}

void TF_Titulo_Pagar_Detalhe::B_GravaClick()
{
    if (!MainTable) return;
    ExecutaOnExit();   // the checks see what the focused edit holds
    // The checks run from the cheap ones to the one that asks the database, and each stops the
    // save by a silent abort after its message. Nothing has been written up to that point.
    if (MainTable->field(QStringLiteral("NUMERO_TITULO")).asString().isEmpty()) {
        messageDlg(u("Numero do Titulo Precisa Ser Preenchido !"), MsgType::Error);
        plat::abortSilently();
    }
    Field* especie = MainTable->findField(QStringLiteral("CODIGO_ESPECIE"));
    if (!especie || especie->asString().isEmpty()) {
        messageDlg(u("Espécie de Título não permitida para o usuário! Por favor, verifique!"), MsgType::Error);
        plat::abortSilently();
    }
    // The method shows its own message and moves the focus, so only the abort is left to do here.
    if (PrazoMinimoRecusado()) plat::abortSilently();
    if (!editando()) MainTable->edit();
    // Set before the base save begins, because the commit hook runs during it and would otherwise
    // look at another detail or at none.
    detalheGravando = this;
    TF_DetailGrid2::B_GravaClick();
}

void TF_Titulo_Pagar_Detalhe::B_NovoClick()
{
    if (!MainTable) return;
    // The cost rows are generated before the distribution is checked, so the check sees them. A
    // failed check stops here, while the current title is still on the screen.
    GeraCustoTituloPagar();
    Verifica_Rateio();
    if (!editando()) MainTable->edit();
    detalheGravando = this;
    TF_DetailGrid2::B_NovoClick();
    b_parcela->setEnabled(true);
    if (B_Novo->isEnabled() && canFocus(RG_Origem)) setActiveControl(RG_Origem);
    // The base step shows the screen for the new title, and that runs the whole set-up again.
    // These lines come after it so that the company, the discount and the observations end up open
    // whatever the set-up decided.
    DBEdit20->setEnabled(true);
    DBEdit20->setReadOnly(false);
    pinta(DBEdit20, clWindow());
    b_Empresa->setEnabled(true);
    habilita({AdrockDBCalcEdit4, DBDateEdit4, edmObservacao, edmObservacaoPagEletronico}, true);
}

void TF_Titulo_Pagar_Detalhe::b_parcelaClick()
{
    if (!MainTable) return;
    // A viewer never generates titles, whatever enabled the button.
    if (!AtivaOuDesativa) plat::abortSilently();
    if (DBEdit7->text().trimmed().isEmpty()) {
        messageDlg(u("Valor deve ser digitado !"), MsgType::Error);
        if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
        plat::abortSilently();
    }
    // Done before the title is saved, so that its cost rows are there when it is stored and when
    // installments are made from it.
    GeraCustoTituloPagar();
    Field* baixa = MainTable->findField(QStringLiteral("DATA_BAIXA"));
    // A title without a settlement date is stored first, so the installment dialog starts from
    // what the user has typed and not from an older version in the database. Outside editing there
    // is nothing to store.
    if ((!baixa || baixa->isNull()) && editando()) GravaTitulo();
    auto* dialogo = dynamic_cast<U_GerarParcelasContasPagar::TF_GerarParcelasContasPagar*>(
        ScreenRegistry::create(QString::fromLatin1(NomeParcelas)));
    // The registry creates screens by name, so the result may be missing or of another type.
    // Either case ends in a silent abort.
    if (!dialogo) plat::abortSilently();
    dialogo->Edit1->setText(QStringLiteral("1"));
    dialogo->Label7->setText(plat::formatFloat(QStringLiteral("##,###,##0.00"), MainTable->field(QStringLiteral("VALOR")).asFloat()));
    Field* original = MainTable->findField(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
    dialogo->cxDateEdit1->setText(original && !original->isNull() ? original->value().toDateTime().datePart().toString() : QString());
    for (QWidget* w : {static_cast<QWidget*>(dialogo->Label5), static_cast<QWidget*>(dialogo->Label6),
                       static_cast<QWidget*>(dialogo->Label8), static_cast<QWidget*>(dialogo->DBText1)})
        w->setVisible(false);
    dialogo->AdrockRadioGroup1->setItemIndex(U_GerarParcelasContasPagar::ProjecaoDias);
    // Called directly after the projection is set, so the dialog is arranged for a projection by
    // days before it appears.
    dialogo->AdrockRadioGroup1Click();
    dialogo->showModal();
    // The dialog tells the key of the last title it created (0 when none or after a stop).
    const double chaveOrigem = chave();
    double chaveMostrar = dialogo->v_new_sequencial == 0 ? chaveOrigem : dialogo->v_new_sequencial;
    Query& t = *MainTable;
    t.close();
    // Puts back the list's main SQL, since a search may have left a different text in the query.
    // An empty text is ignored and the current one stays.
    if (auto* lista = dynamic_cast<C_EntryGrid2::TF_EntryGrid2*>(plat::db::findComponent(QStringLiteral("F_Titulo_Pagar"))))
        if (!lista->GetSQLPrincipal().isEmpty()) t.sql.setText(lista->GetSQLPrincipal());
    // Opens the list's query on a single title. The company is 0 and the open, settled and overdue
    // flags are all "S", so the filters let as much through as they can and the key picks the
    // title. Parameters the current text lacks are skipped.
    auto abreNaChave = [&](double k) {
        t.close();
        for (const auto& [nome, valor] : std::initializer_list<std::pair<const char*, Variant>>{
                 {"EMPRESA", Variant(0)}, {"USUARIO", Variant(U_KALVO::UsuarioAtual())}, {"CHAVE", Variant(k)},
                 {"ABERTO", Variant(QStringLiteral("S"))}, {"LIQUIDADO", Variant(QStringLiteral("S"))}, {"VENCIDO", Variant(QStringLiteral("S"))}})
            if (plat::db::Param* p = t.params.find(QString::fromLatin1(nome))) p->setValue(valor);
        t.open();
    };
    abreNaChave(chaveMostrar);
    // The list's search criteria (overdue titles only, say) may leave the new title out: the
    // source is shown then, and an empty dataset is never put into edit (that would insert).
    if (t.isEmpty() && chaveMostrar != chaveOrigem) abreNaChave(chaveMostrar = chaveOrigem);
    if (!t.isEmpty()) t.edit();
    // The cost rows have to follow the title on display, which may be the new installment or the
    // original.
    reabre(Q_Custo_Titulo_Pagar, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chaveMostrar);
    PageControl1->setActivePage(TabSheet1);
    if (DBDateEdit2->isEnabled() && canFocus(DBDateEdit2)) setActiveControl(DBDateEdit2);
    // Tells FormClose that titles were created, so that it starts the list's search again.
    gerou_parcela = 1;
}

void TF_Titulo_Pagar_Detalhe::GravaTitulo()
{
    // Set first, so the commit hook of the save finds this detail.
    detalheGravando = this;
    Grava();
}

void TF_Titulo_Pagar_Detalhe::Verifica_Rateio() { Distribuicao->Verifica_Rateio(); }
bool TF_Titulo_Pagar_Detalhe::VerificaPermissaoDistribuicao(int acao) { return Distribuicao->VerificaPermissaoDistribuicao(acao); }
void TF_Titulo_Pagar_Detalhe::GeraCustoTituloPagar() { Distribuicao->GeraCustoTituloPagar(); }

// Some tabs are refreshed only when they are entered: the payment modes are read again, the cost
// rows generated, and the payment history and the payee's mask prepared.
void TF_Titulo_Pagar_Detalhe::PageControl1Change()
{
    TabSheet* p = PageControl1->activePage();
    if (p == TabSheet4) {
        // The key was set during set-up and is kept by the query, so closing and opening is enough
        // to read the title's current rows.
        Q_Titulo_Modalidade->close();
        Q_Titulo_Modalidade->open();
    }
    if (p == TabSheet2) GeraCustoTituloPagar();
    desabilita_origem_avulso();
    if (p == TabSheet3 && MainTable) {
        Field* aberto = MainTable->findField(QStringLiteral("VALOR_ABERTO"));
        Field* hoje = MainTable->findField(QStringLiteral("COTACAO_HOJE"));
        // Once nothing is left to pay, today's rate is set to 0. This writes to the row, which is
        // possible only while editing.
        if (aberto && hoje && aberto->asFloat() == 0 && editando()) hoje->setValue(0);
        Valores->EntraHistorico();
    }
    if (p == tbFavorecido && MainTable) {
        Field* tipo = MainTable->findField(QStringLiteral("TIPO_PESSOA_FAVORECIDO_CCE"));
        aplicaMascaraFavorecido(tipo ? tipo->asString() : QString());
    }
}

// ---- values ----

double TF_Titulo_Pagar_Detalhe::ApuraValorLiquido() const { return Valores->ApuraValorLiquido().toDouble(); }
void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido() { Valores->Calcula_Valor_Liquido(); }
double TF_Titulo_Pagar_Detalhe::TotalBrutoBaixado() { return Valores->TotalBrutoBaixado().toDouble(); }
void TF_Titulo_Pagar_Detalhe::RecarregaTitulo() { Valores->RecarregaTitulo(); }

// ---- close ----

bool TF_Titulo_Pagar_Detalhe::PrazoMinimoRecusado()
{
    // Returns true when the title must not be saved. A viewer and an empty table have nothing to
    // refuse.
    if (!AtivaOuDesativa || !MainTable || !MainTable->active() || MainTable->isEmpty()) return false;
    Query& t = *MainTable;
    Query q;
    // MAX guarantees one row: a company without parameters gives 0, which switches the check off.
    // If a date is missing the number of days is 0 as well. Both dates are cut to whole days by
    // the database.
    q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ NVL(MAX(P.DIAS_MINIMO_VENCIMENTO), 0) MINIMO,"),
                  QStringLiteral("       NVL(TRUNC(:data_vencimento) - TRUNC(:data_emissao), 0) DIAS"),
                  QStringLiteral("  FROM KALVO_FIN.PARAMETROS P WHERE P.CODIGO_EMPRESA = :codigo_empresa_local")});
    q.params.byName(QStringLiteral("data_vencimento")).setValue(t.field(QStringLiteral("DATA_VENCIMENTO")).value());
    q.params.byName(QStringLiteral("data_emissao")).setValue(t.field(QStringLiteral("DATA_EMISSAO")).value());
    q.params.byName(QStringLiteral("codigo_empresa_local")).setValue(t.field(QStringLiteral("CODIGO_EMPRESA_LOCAL")).value());
    q.open();
    double minimo = q.field(QStringLiteral("MINIMO")).asFloat();
    const double dias = q.field(QStringLiteral("DIAS")).asFloat();
    // The commitments of the cost rows may ask for another term.
    Query e;
    e.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ NVL(MIN(PE.DIAS_MINIMO_VENCIMENTO), -1) MINIMO"),
                  QStringLiteral("  FROM KALVO_FIN.PARAMETROS_EMPENHO PE"),
                  QStringLiteral(" WHERE PE.CODIGO_EMPRESA = :codigo_empresa"),
                  QStringLiteral("   AND PE.CODIGO_EMPENHO IN (SELECT C.CODIGO_EMPENHO FROM KALVO_FIN.CUSTO_TITULO_PAGAR C"),
                  QStringLiteral("                              WHERE C.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar)")});
    e.params.byName(QStringLiteral("codigo_empresa")).setValue(t.field(QStringLiteral("CODIGO_EMPRESA")).value());
    e.params.byName(QStringLiteral("sequencial_titulo_pagar")).setValue(chave());
    e.open();
    const double empenho = e.field(QStringLiteral("MINIMO")).asFloat();
    // The query gives -1 when no commitment sets a term, and then the company's minimum stands.
    // Any other value replaces it, even a smaller one: with 10 for the company and 5 for the
    // commitment, a title due 7 days after its issue is accepted. A commitment with 0 removes the
    // demand.
    if (empenho >= 0) minimo = empenho;
    // A title produced by a currency conversion keeps the term of the converted title.
    reabre(Q_Conversao, QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), chave());
    // The minimum itself is enough: with a minimum of 10, a term of 10 days passes and one of 9 is
    // refused.
    if (minimo <= 0 || dias >= minimo || !Q_Conversao->isEmpty()) return false;
    messageDlg(QStringLiteral("O prazo de vencimento deve ser maior que ") + QString::number(minimo) + QStringLiteral(" dias!"),
               MsgType::Information);
    PageControl1->setActivePage(TabSheet1);
    if (canFocus(DBDateEdit2)) setActiveControl(DBDateEdit2);
    return true;
}

// Decides in stages whether the form may close: unsaved changes, then the distribution, then the
// clean-up of the list and of the controls. Each refusal sets the action to None and returns at
// once, so the clean-up does not run while the form stays open.
void TF_Titulo_Pagar_Detalhe::FormClose(CloseAction& action)
{
    if (MainTable && !NO_Update && MainTable->cachedUpdates &&
        (MainTable->updatesPending() || U_KALVO::RegistroAlterado(MainTable))) {
        const int r = messageDlg(QStringLiteral("Dados alterados. Deseja gravar o registro?"), MsgType::Confirmation, Btn::YesNoCancel);
        if (r == Result::Cancel) {
            action = CloseAction::None;
            return;
        }
        if (r == Result::Yes) {
            // The term is checked before the title is stored: a refused term keeps the screen
            // open with the values typed.
            bool recusado = false;
            // runHandler gives false when the handler was stopped by an error or a silent abort.
            // That case and a refused term are treated alike: the form stays open.
            if (!runHandler(this, [&] { ExecutaOnExit(); recusado = PrazoMinimoRecusado(); }) || recusado) {
                action = CloseAction::None;
                return;
            }
            detalheGravando = this;
            if (!runHandler(this, [this] { Grava(); })) {
                action = CloseAction::None;
                return;
            }
        } else {
            // The user gives up the changes, and with them the agreement to drop the invoices. It
            // is cleared before Cancela so that it cannot reach a later save.
            desvinculaNota_ = false;
            Cancela();
        }
    }
    // A title whose species demands a distribution leaves only distributed in full.
    if (AtivaOuDesativa && !runHandler(this, [this] { Verifica_Rateio(); })) {
        action = CloseAction::None;
        return;
    }
    if (AtivaOuDesativa && MainTable && gerou_parcela == 1) {
        // The list's search starts again from its first criteria.
        if (auto* lista = plat::db::findComponent(QStringLiteral("F_Titulo_Pagar"))) {
            // The query is closed and its key set to 0 before the criteria are reset, so that the
            // list is no longer tied to the title opened after the installments.
            MainTable->close();
            if (plat::db::Param* p = MainTable->params.find(QStringLiteral("CHAVE"))) p->setValue(0);
            // The list's controls are found by object name, and one that is not there is passed
            // over. In the company combo the entry whose data is 0 is selected, the same value the
            // query takes for its company parameter.
            if (auto* c = lista->findChild<QComboBox*>(QStringLiteral("Combo_Empresa")))
                for (int i = 0; i < c->count(); ++i)
                    if (c->itemData(i).toDouble() == 0) c->setCurrentIndex(i);
            for (const auto& [nome, marcado] : {std::pair{"CheckBox1", true}, std::pair{"CheckBox2", false}, std::pair{"CheckBox3", false}})
                if (auto* c = lista->findChild<QCheckBox*>(QString::fromLatin1(nome))) c->setChecked(marcado);
            for (const char* nome : {"ComboBox1", "ComboBox2"})
                if (auto* c = lista->findChild<QComboBox*>(QString::fromLatin1(nome)); c && c->count() > 0) c->setCurrentIndex(0);
            if (auto* w = lista->findChild<QLineEdit*>(QStringLiteral("Word_Search"))) w->clear();
            // Pressed last, when all criteria have their starting values, so the search runs once
            // and with them.
            if (auto* b = lista->findChild<QAbstractButton*>(QStringLiteral("B_Pesquisa"))) b->click();
        }
    }
    // Every control the set-up may have disabled is enabled again for the next opening.
    habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc, DBEdit12,
              DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento, B_Local, b_Empresa,
              B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit2, DBDateEdit3, DBDateEdit4,
              edmObservacao, edmObservacaoPagEletronico, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
             true);
    // A table that is still in edit state, as Gravar leaves it after a save, is released here, so
    // the list does not stay in editing once the detail is gone.
    if (editando()) {
        desvinculaNota_ = false;
        MainTable->cancel();
    }
}

// ---- header and document fields ----

namespace {

// The quoted aliases are the column headings of the search. Companies are limited by the same
// table that verificaEmpresaPermitida asks, so a typed code and a picked one obey the same rule.
const char* const SqlEmpresas =
    "SELECT E.codigo_empresa \"Código Empresa\", E.razao_social \"Razão Social\" FROM KALVO_FIS.EMPRESA E"
    " WHERE E.codigo_empresa IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)";
// The species permitted to the current user (compared by name, trimmed and upper case).
const char* const CondicaoEspeciePermitida =
    "SEQUENCIAL_ESPECIE_TITULO IN (SELECT EU.ID_ESPECIE_TITULO FROM KALVO_FIN.ESPECIE_TITULO_USUARIO EU"
    " WHERE UPPER(TRIM(EU.USUARIO)) = UPPER(TRIM(USER)))";

// Ends normally for a permitted company and throws otherwise. The focus goes back to the edit
// before the exception leaves, as nothing after it would run.
void verificaEmpresaPermitida(const QString& codigo, QWidget* origem, Form& form)
{
    const Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO.EMPRESAS_PERMITIDAS"), QStringLiteral("CODIGO_EMPRESA"),
                                          QStringLiteral("CODIGO_EMPRESA"), QString(), codigo);
    if (!v.isEmptyOrNull()) return;
    if (form.canFocus(origem)) form.setActiveControl(origem);
    throw std::runtime_error(QString::fromUtf8("Empresa não permitida!").toStdString());
}

} // namespace

void TF_Titulo_Pagar_Detalhe::B_LocalClick()
{
    if (canFocus(DBEdit13)) setActiveControl(DBEdit13);
    const Variant v = abrePesquisa5(QString::fromUtf8(SqlEmpresas), 1);
    // An empty result means that nothing was picked. A pick made while the title is only viewed is
    // dropped too, because the field cannot be written then.
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_EMPRESA_LOCAL")).setValue(v);
    // The exit routine is called by hand so that a picked code goes through the same permission
    // check and name lookup as a typed one.
    DBEdit13Exit();
}

void TF_Titulo_Pagar_Detalhe::b_EmpresaClick()
{
    if (canFocus(DBEdit20)) setActiveControl(DBEdit20);
    const Variant v = abrePesquisa5(QString::fromUtf8(SqlEmpresas), 1);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_EMPRESA")).setValue(v);
    DBEdit20Exit();
}

// The company is checked first and an exception stops the rest. The suggestion of the local
// company comes next because it depends on the company; the name is filled in last.
void TF_Titulo_Pagar_Detalhe::DBEdit20Exit()
{
    if (DBEdit20->text().trimmed().isEmpty() || !editando()) return;
    verificaEmpresaPermitida(DBEdit20->text().trimmed(), DBEdit20, *this);
    SugereLocalCobranca();
    MainTable->field(QStringLiteral("RAZAO_SOCIAL_EMPRESA"))
        .setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                      QStringLiteral("CODIGO_EMPRESA"), QString(), DBEdit20->text().trimmed()));
}

void TF_Titulo_Pagar_Detalhe::DBEdit13Exit()
{
    if (DBEdit13->text().trimmed().isEmpty() || !editando()) return;
    verificaEmpresaPermitida(DBEdit13->text().trimmed(), DBEdit13, *this);
    MainTable->field(QStringLiteral("RAZAO_SOCIAL_LOCAL"))
        .setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                      QStringLiteral("CODIGO_EMPRESA"), QString(), DBEdit13->text().trimmed()));
}

// Applies to titles from invoices. If the parameters name a local company for this company and
// user, that one is used and the field is locked; otherwise the field is opened. For another
// origin the method returns early and leaves the field as it is.
void TF_Titulo_Pagar_Detalhe::SugereLocalCobranca()
{
    if (!MainTable || !MainTable->active() || origem() != u"M") return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ P.CODIGO_EMPRESA_LOCAL, E.RAZAO_SOCIAL"),
                  QStringLiteral("  FROM KALVO_FIN.PARAMETRO_LOCAL_COBRANCA P"),
                  QStringLiteral(" INNER JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA_LOCAL"),
                  QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA AND UPPER(P.USUARIO) = UPPER(USER)")});
    q.params.byName(QStringLiteral("CODIGO_EMPRESA")).setValue(MainTable->field(QStringLiteral("CODIGO_EMPRESA")).value());
    q.open();
    const bool configurado = !q.isEmpty();
    if (configurado) {
        Field& local = MainTable->field(QStringLiteral("CODIGO_EMPRESA_LOCAL"));
        // A stored title keeps the local company it already has; it is filled only when empty or
        // 0. A new title takes the configured one in every case.
        if (editando() && (emInsercao() || local.isNull() || local.asFloat() == 0)) {
            local.setValue(q.field(QStringLiteral("CODIGO_EMPRESA_LOCAL")).value());
            if (Field* r = MainTable->findField(QStringLiteral("RAZAO_SOCIAL_LOCAL"))) r->setValue(q.field(QStringLiteral("RAZAO_SOCIAL")).value());
        }
    }
    DBEdit13->setEnabled(!configurado);
    pinta(DBEdit13, configurado ? clMenu() : clWindow());
    B_Local->setEnabled(!configurado);
}

void TF_Titulo_Pagar_Detalhe::B_EspecieClick()
{
    if (canFocus(DBEdit15)) setActiveControl(DBEdit15);
    // The description is listed first and the code second, hence the result column 2. Only species
    // permitted to the user are offered, by the condition DBEdit15Exit also applies.
    const Variant v = abrePesquisa1({QStringLiteral("SELECT E.descricao \"Descrição\", E.Codigo_especie \"Código\""),
                                     QStringLiteral("  FROM KALVO_FIN.ESPECIE_TITULO E"),
                                     QStringLiteral(" WHERE E.") + QString::fromLatin1(CondicaoEspeciePermitida),
                                     QStringLiteral(" ORDER BY E.descricao")},
                                    2, false);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_ESPECIE")).setValue(v);
    DBEdit15Exit();
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit()
{
    if (!editando()) return;
    const QString codigo = DBEdit15->text().trimmed();
    Variant descricao;
    if (!codigo.isEmpty())
        descricao = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.ESPECIE_TITULO"), QStringLiteral("DESCRICAO"),
                                        QStringLiteral("Codigo_Especie"), QString::fromLatin1(CondicaoEspeciePermitida), codigo);
    // An empty code is refused like one that is not permitted. The edit, the code and the
    // description are cleared together, so no description of the former species remains beside an
    // empty code.
    if (codigo.isEmpty() || descricao.isEmptyOrNull()) {
        messageDlg(u("Espécie de título não permitida para o usuário! Por favor, verifique!"), MsgType::Information);
        DBEdit15->clear();
        MainTable->field(QStringLiteral("CODIGO_ESPECIE")).clear();
        MainTable->field(QStringLiteral("DESCRICAO_ESPECIE_TITULO")).clear();
        plat::abortSilently();
    }
    MainTable->field(QStringLiteral("DESCRICAO_ESPECIE_TITULO")).setValue(descricao);
}

void TF_Titulo_Pagar_Detalhe::DBEdit1Exit()
{
    if (!editando()) return;
    const QString normalizado = NormalizaNumeroTitulo(DBEdit1->text());
    Field& f = MainTable->field(QStringLiteral("NUMERO_TITULO"));
    // Written only when the text really differs, so that passing through the field does not touch
    // the row.
    if (f.asString() != normalizado) f.setAsString(normalizado);
}

void TF_Titulo_Pagar_Detalhe::b_FornecedorClick()
{
    if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
    const Variant v = abrePesquisa5(QStringLiteral(
        "SELECT F.razao_social \"Nome\", F.codigo_fornecedor \"Código\", F.cgc \"CNPJ\", F.nome_fantasia \"Nome Fantasia\""
        "  FROM KALVO_MAT.FORNECEDOR F"
        " WHERE F.situacao = 'A' AND EXISTS (SELECT 1 FROM KALVO_VEN.V_ENTIDADE VE WHERE VE.ID_ENTIDADE = F.ID_ENTIDADE)"), 2);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_FORNECEDOR")).setValue(v);
    DBEdit2Exit();
}

void TF_Titulo_Pagar_Detalhe::DBEdit2Exit()
{
    if (DBEdit2->text().trimmed().isEmpty() || !editando()) return;
    // Looks for active suppliers only. The status comes from a database function and not from the
    // stored column, and it is judged further down.
    const auto f = U_KALVO::BuscaRegistro(QStringLiteral("KALVO_MAT.FORNECEDOR"),
                                          QStringLiteral("RAZAO_SOCIAL, CGC, TIPO_PESSOA, ID_ENTIDADE, KALVO_MAT.SITUACAO_FORNECEDOR(CODIGO_FORNECEDOR) SITUACAO_ATUAL"),
                                          QStringLiteral("CODIGO_FORNECEDOR"), QStringLiteral("SITUACAO = 'A'"),
                                          DBEdit2->text().trimmed());
    Query& t = *MainTable;
    if (!f) {
        t.field(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).clear();
        return;
    }
    t.field(QStringLiteral("RAZAO_SOCIAL_FORNECEDOR")).setAsString(f->byName(QStringLiteral("RAZAO_SOCIAL")).asString());
    t.field(QStringLiteral("CGC_FORNECEDOR")).setAsString(f->byName(QStringLiteral("CGC")).asString());
    t.field(QStringLiteral("TIPO_PESSOA_FORNECEDOR")).setAsString(f->byName(QStringLiteral("TIPO_PESSOA")).asString());
    const QString entidade = f->byName(QStringLiteral("ID_ENTIDADE")).asString();
    // A supplier linked to an entity that is not active is refused with an error. One without an
    // entity skips this test.
    if (!entidade.isEmpty() && U_KALVO::EntidadeAtiva(entidade.toDouble()) == 0)
        throw std::runtime_error(
            QString::fromUtf8("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ").toStdString());
    // Status B means blocked: after the message the focus returns to the supplier and the silent
    // abort stops whatever was leaving the field.
    if (f->byName(QStringLiteral("SITUACAO_ATUAL")).asString() == u"B") {
        messageBox(u("Não é possível realizar esta operação com um fornecedor bloqueado"), u("Fornecedor bloqueado"), Btn::Ok,
                   MsgType::Warning);
        if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
        plat::abortSilently();
    }
}

namespace {
// The marker %1 appears twice and is filled with the same supplier. A contract without a supplier
// fits any, one with a supplier must match: for 25 the list has the contracts of 25 and those
// without one. With NULL the comparison is not true for any row. The name shown is the contract's
// supplier, or else the one of its type.
const char* const SqlContratos =
    "SELECT C.codigo_empresa \"Empresa\", C.id_contrato \"Contrato\", F.razao_social \"Fornecedor\", C.data \"Emissão\","
    "       C.data_vencimento \"Vencimento\", C.valor \"Valor\""
    "  FROM KALVO_FIN.CONTRATO C"
    " INNER JOIN KALVO_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO"
    "  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.codigo_fornecedor = NVL(C.codigo_fornecedor, T.CODIGO_FORNECEDOR_TIT)"
    " WHERE T.tipo IN ('FO', 'DP', 'CG')"
    "   AND NVL(C.codigo_fornecedor, %1) = %1"
    " ORDER BY C.id_contrato";
}

void TF_Titulo_Pagar_Detalhe::B_ContratoClick()
{
    if (canFocus(DBEdit18)) setActiveControl(DBEdit18);
    // The supplier is a number of the row, written as one; a title without supplier lists none.
    Field& fornecedor = MainTable->field(QStringLiteral("CODIGO_FORNECEDOR"));
    // Converted to a whole number because the plain conversion of a double switches to an exponent
    // for long values: 1234567 would be written as 1.23457e+06.
    const QString codigo = fornecedor.isNull() ? QStringLiteral("NULL") : QString::number(qint64(fornecedor.asFloat()));
    const Variant v = abrePesquisa5(QString::fromUtf8(SqlContratos).arg(codigo), 2);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("ID_CONTRATO")).setValue(v);
}

// Checks a typed contract against the same rules as the search: permitted types, and a supplier
// that is either empty or the title's. It applies to origin T only, since the field is hidden and
// meaningless for the others.
void TF_Titulo_Pagar_Detalhe::DBEdit18Exit()
{
    if (RG_Origem->value() != u"T" || DBEdit18->text().trimmed().isEmpty() || !editando()) return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ COUNT(*) QTDE FROM KALVO_FIN.CONTRATO C"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO"),
                  QStringLiteral(" WHERE C.id_contrato = :id_contrato AND T.tipo IN ('FO', 'DP', 'CG')"),
                  QStringLiteral("   AND NVL(C.codigo_fornecedor, :p_fornecedor) = :p_fornecedor")});
    q.params.byName(QStringLiteral("id_contrato")).setValue(DBEdit18->text().trimmed());
    q.params.byName(QStringLiteral("p_fornecedor")).setValue(MainTable->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    q.open();
    if (q.field(QStringLiteral("QTDE")).asInteger() > 0) return;
    messageDlg(u("Este contrato não pertence a este fornecedor !"), MsgType::Warning);
    if (canFocus(DBEdit18)) setActiveControl(DBEdit18);
    plat::abortSilently();
}

void TF_Titulo_Pagar_Detalhe::b_MatriculaClick()
{
    if (canFocus(dbdtDocumento)) setActiveControl(dbdtDocumento);
    Field& empresa = MainTable->field(QStringLiteral("CODIGO_EMPRESA"));
    // Without a company the condition compares with NULL and the search shows no enrolments,
    // instead of those of all companies.
    const QString codigo = empresa.isNull() ? QStringLiteral("NULL") : QString::number(qint64(empresa.asFloat()));
    const Variant v = abrePesquisa5(QStringLiteral(
        "SELECT M.Id_Matricula \"Matricula\", M.ANO \"Ano\", M.id_pessoa_matriculada \"Código\", P.Nome \"Aluno\", M.SITUACAO \"Situação\""
        "  FROM KALVO_ACAD.MATRICULA M"
        " INNER JOIN KALVO_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE"
        " INNER JOIN KALVO_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO"
        " INNER JOIN KALVO_ACAD.PESSOA P ON P.ID_PESSOA = M.id_pessoa_matriculada"
        " WHERE C.CODIGO_EMPRESA = %1"
        " ORDER BY P.Nome, M.ANO").arg(codigo), 1);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("DOCUMENTO")).setAsString(v.toString());
}

// Has the final word on the issue date in both directions, which is why setUp calls it after the
// other steps that lock or open fields. Without a table the date is locked.
void TF_Titulo_Pagar_Detalhe::AjustaDataEmissao()
{
    const bool habilitar = MainTable && dataEmissaoHabilitada(*MainTable);
    DBDateEdit1->setEnabled(habilitar);
    pinta(DBDateEdit1, habilitar ? clWindow() : clBtnFace());
}

void TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit()
{
    if (!editando()) return;
    Field& venc = MainTable->field(QStringLiteral("DATA_VENCIMENTO"));
    // The due date is proposed from the original one only while it is empty and can be reached, so
    // a date already typed is not overwritten.
    if (!canFocus(DBDateEdit3) || !venc.isNull()) return;
    DBDateEdit3->setText(DBDateEdit2->text());
    // An edit with a date mask and nothing typed still contains the slashes, so that text has to
    // be recognised as empty too.
    if (DBDateEdit2->text() != u"  /  /    " && !DBDateEdit2->text().trimmed().isEmpty())
        venc.setValue(MainTable->field(QStringLiteral("DATA_VENCIMENTO_ORIGINAL")).value());
}

void TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit()
{
    if (!editando()) return;
    Field& venc = MainTable->field(QStringLiteral("DATA_VENCIMENTO"));
    if (venc.isNull()) {
        messageDlg(u("Atenção! Informe a data de vencimento! "), MsgType::Information);
        plat::abortSilently();
    }
    Field& desconto = MainTable->field(QStringLiteral("DATA_DESCONTO"));
    // Compares whole days: a discount until the due day itself is accepted, whatever the hours. A
    // later one is cleared and the focus goes to it, but the exit is not aborted, so the due date
    // just typed stays.
    if (!desconto.isNull() && std::floor(venc.asFloat()) < std::floor(desconto.asFloat())) {
        messageDlg(u("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"), MsgType::Information);
        desconto.clear();
        if (canFocus(DBDateEdit4)) setActiveControl(DBDateEdit4);
    }
}

void TF_Titulo_Pagar_Detalhe::b_indiceClick()
{
    const Variant v = abrePesquisa1({QStringLiteral("SELECT I.descricao \"Descricao\", I.codigo_indice \"Código\" FROM KALVO_FIN.INDICE I")}, 2, false);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_INDICE")).setValue(v);
    DBEdit4Exit();
}

void TF_Titulo_Pagar_Detalhe::DBEdit4Exit()
{
    if (!editando()) {
        Valores->MoedaAlterada();   // the currency's value part runs in any state
        return;
    }
    // An empty currency gives a warning and no abort, so the formats and the value part below
    // still run.
    if (DBEdit4->text().trimmed().isEmpty()) {
        messageDlg(u("Moeda Inválida"), MsgType::Warning);
        if (canFocus(DBEdit4)) setActiveControl(DBEdit4);
    } else {
        MainTable->field(QStringLiteral("DESCRICAO_INDICE"))
            .setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.indice"), QStringLiteral("Descricao"),
                                          QStringLiteral("CODIGO_INDICE"), QString(), DBEdit4->text().trimmed()));
    }
    // Read after the currency was handled and copied to the other amounts, so their decimals keep
    // to those of VALOR.
    const QString formato = MainTable->field(QStringLiteral("VALOR")).displayFormat;
    for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"})
        if (Field* f = MainTable->findField(QString::fromLatin1(c))) f->displayFormat = formato;
    Valores->MoedaAlterada();
}

void TF_Titulo_Pagar_Detalhe::b_BancoClick()
{
    // The only search of this form with the :wordsearch parameter, so the word search has to be
    // switched on with it.
    const Variant v = abrePesquisa1({QStringLiteral("SELECT B.Nome \"Banco\", B.Codigo_Banco \"Código\" FROM KALVO_FIN.BANCO B"),
                                     QStringLiteral(" WHERE B.nome like :wordsearch")},
                                    2, true);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_BANCO")).setValue(v);
    DBEdit10Exit();
}

void TF_Titulo_Pagar_Detalhe::DBEdit10Exit()
{
    if (DBEdit10->text().trimmed().isEmpty() || !editando()) return;
    MainTable->field(QStringLiteral("NOME_BANCO"))
        .setValue(U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIN.Banco"), QStringLiteral("Nome"), QStringLiteral("CODIGO_BANCO"),
                                      QString(), DBEdit10->text().trimmed()));
}

void TF_Titulo_Pagar_Detalhe::btnOrdemVendaClick()
{
    if (canFocus(edtOrdemExp)) setActiveControl(edtOrdemExp);
    const Variant v = abrePesquisa5(QStringLiteral(
        "SELECT /*PRG #7801*/ O.Descricao \"Descrição\", O.id_ordem_venda \"Nº Orden de Venda\","
        "       O.numero_referencia_frigorifico \"N° Ref. Frigorífico\", O.numero_referencia_cliente \"N° Ref. Cliente\""
        "  FROM KALVO_VEN.ORDEM_VENDA O"), 2);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("ID_ORDEM_VENDA")).setValue(v);
    edtOrdemExpExit();
}

// Needs no edit state: the label is not bound to a field, so it is filled from code in every mode.
// An empty or unknown number leaves it blank.
void TF_Titulo_Pagar_Detalhe::edtOrdemExpExit()
{
    const QString id = edtOrdemExp->text().trimmed();
    const Variant d = id.isEmpty() ? Variant::null()
                                   : U_KALVO::BuscaCampo(QStringLiteral("KALVO_VEN.ORDEM_VENDA"), QStringLiteral("Descricao"),
                                                         QStringLiteral("ID_ORDEM_VENDA"), QString(), id);
    lblOrdemVenda->setText(d.isEmptyOrNull() ? QString() : d.toString());
}

void TF_Titulo_Pagar_Detalhe::AjustaPainelOrdemVenda()
{
    if (!MainTable || !MainTable->active()) return;
    Query q;
    // Counts settlements of type CD in the transaction the title belongs to, where the receipt is
    // from a customer with the same tax number as the supplier. One is enough to show the panel.
    // The number links the two because suppliers and customers are kept in separate tables.
    q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ COUNT(*) QTDE"),
                  QStringLiteral("  FROM KALVO_FIN.TRANSACAO_TITULO_PAGAR TT"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.TRANSACAO_RECEBER_PAGAR TR ON TR.ID_TRANSACAO = TT.ID_TRANSACAO"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.RECEBIMENTO_FATURA RF ON RF.ID_TRANSACAO = TR.ID_TRANSACAO"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.TRANSACAO_LIQUIDACAO TL ON TL.ID_TRANSACAO = TR.ID_TRANSACAO"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.TRANSACAO_TIPO_BAIXA TB ON TB.ID_TRANSACAO_LIQUIDACAO = TL.ID_TRANSACAO_LIQUIDACAO"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.TIPO_BAIXA B ON B.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = RF.CODIGO_CLIENTE"),
                  QStringLiteral(" WHERE TT.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR AND B.TIPO = 'CD'"),
                  // The supplier as customer: the customer with the supplier's CNPJ or CPF.
                  QStringLiteral("   AND C.CGC = (SELECT F.CGC FROM KALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :CODIGO_FORNECEDOR)")});
    q.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(chave());
    q.params.byName(QStringLiteral("CODIGO_FORNECEDOR")).setValue(MainTable->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    q.open();
    pnlOrdemVenda->setVisible(q.field(QStringLiteral("QTDE")).asInteger() > 0);
}

// ---- payee ----

void TF_Titulo_Pagar_Detalhe::aplicaMascaraFavorecido(const QString& tipoPessoa)
{
    // Every type other than J is labelled CPF, an empty one included. The label is set before the
    // table is tested, so it changes even without one.
    lblCNPJ->setText(tipoPessoa == u"J" ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    if (!MainTable) return;
    Field* cgc = MainTable->findField(QStringLiteral("CGC_FAVORECIDO"));
    if (!cgc) return;
    Q_Aux->close();
    Q_Aux->params.byName(QStringLiteral("TIPO_PESSOA")).setValue(tipoPessoa);
    Q_Aux->open();
    // The mask belongs to the field, so it stays until the method runs again. It is called when
    // the payee tab is entered and after a payee is accepted.
    cgc->editMask = Q_Aux->isEmpty() ? QString() : Q_Aux->field(QStringLiteral("MASCARA")).asString();
}

void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick()
{
    Field& fornecedor = MainTable->field(QStringLiteral("CODIGO_FORNECEDOR"));
    // The payees offered are those with an account registered for the supplier's entity, so
    // without a supplier there is nothing to search.
    if (fornecedor.isNull() || fornecedor.asString().isEmpty()) {
        messageDlg(u("Informe o Fornecedor!"), MsgType::Error);
        plat::abortSilently();
    }
    if (canFocus(edtFavorecido)) setActiveControl(edtFavorecido);
    const QString codigo = QString::number(qint64(fornecedor.asFloat()));
    const Variant v = abrePesquisa5(QStringLiteral(
        "SELECT FV.codigo_fornecedor \"Código\", FV.razao_social \"Razão Social\", CCE.CONTA || '-' || CCE.DIGITO_CONTA \"Conta\","
        "       CCE.AGENCIA || '-' || CCE.DIGITO_AGENCIA \"Agência\", FV.cgc \"CNPJ\""
        "  FROM KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE"
        " INNER JOIN KALVO_MAT.FORNECEDOR FV ON FV.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO"
        " WHERE CCE.ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM KALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = %1)").arg(codigo), 1);
    if (v.isEmptyOrNull() || !editando()) return;
    MainTable->field(QStringLiteral("CODIGO_FAVORECIDO")).setValue(v);
    edtFavorecidoExit();
}

void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit()
{
    if (!editando()) return;
    Query& t = *MainTable;
    Field& favorecido = t.field(QStringLiteral("CODIGO_FAVORECIDO"));
    // A title may have no payee; an empty code or 0 is left alone without a message.
    if (favorecido.isNull() || favorecido.asFloat() == 0) return;
    const Variant entidadeFornecedor = U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.FORNECEDOR"), QStringLiteral("ID_ENTIDADE"),
                                                           QStringLiteral("CODIGO_FORNECEDOR"), QString(),
                                                           t.field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    // Joins the account to the payee and to the bank, limited to accounts of the supplier's
    // entity. A payee known to the system but not registered for this supplier is therefore not
    // found. If the supplier has no entity, 0 is searched for.
    const auto r = U_KALVO::BuscaRegistro(
        QStringLiteral("KALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE, KALVO_MAT.FORNECEDOR FV, KALVO_FIN.BANCO B"),
        QStringLiteral("FV.ID_ENTIDADE, FV.RAZAO_SOCIAL, FV.CGC, FV.TIPO_PESSOA, CCE.CODIGO_BANCO, CCE.AGENCIA, CCE.DIGITO_AGENCIA,"
                       " CCE.CONTA, CCE.DIGITO_CONTA, B.NOME NOME_BANCO, CCE.TIPO_PESSOA_FAVORECIDO"),
        QStringLiteral("FV.CODIGO_FORNECEDOR"),
        QStringLiteral("CCE.ID_ENTIDADE = :ENTIDADE_FORNECEDOR AND CCE.ID_ENTIDADE_FAVORECIDO = FV.ID_ENTIDADE"
                       " AND CCE.CODIGO_BANCO = B.CODIGO_BANCO"),
        favorecido.value(), {{QStringLiteral("ENTIDADE_FORNECEDOR"), entidadeFornecedor.isEmptyOrNull() ? Variant(0) : entidadeFornecedor}});
    if (!r) {
        // Clears the texts of the payee tab before the message, so the data of an earlier payee is
        // not shown next to a code that was refused.
        for (const char* c : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
            if (Field* f = t.findField(QString::fromLatin1(c))) f->clear();
        messageDlg(u("Favorecido inválido, ou não ativo no Sistema!"), MsgType::Warning);
        plat::abortSilently();
    }
    auto v = [&r](const char* c) { return r->byName(QString::fromLatin1(c)).asString(); };
    // Skips a field that the list's current SQL does not contain, so a shorter query in the list
    // does not stop the others from being filled.
    auto poe = [&t](const char* c, const QString& valor) {
        if (Field* f = t.findField(QString::fromLatin1(c))) f->setAsString(valor);
    };
    poe("RAZAO_FAVORECIDO", v("RAZAO_SOCIAL"));
    poe("CGC_FAVORECIDO", v("CGC"));
    // These three are put together for display, code and name or number and check digit: agency
    // 1234 with digit 5 becomes "1234-5". The same parts are also written one by one to the fields
    // below, so nobody has to take the joined text apart.
    poe("BANCO_FAV", v("CODIGO_BANCO") + QStringLiteral("-") + v("NOME_BANCO"));
    poe("CODIGO_AGENCIA_FAV", v("AGENCIA") + QStringLiteral("-") + v("DIGITO_AGENCIA"));
    poe("CONTA_CORRENTE_FAV", v("CONTA") + QStringLiteral("-") + v("DIGITO_CONTA"));
    poe("CODIGO_BANCO_FAVORECIDO_CCE", v("CODIGO_BANCO"));
    poe("AGENCIA_FAVORECIDO_CCE", v("AGENCIA"));
    poe("DIGITO_AGENCIA_CCE", v("DIGITO_AGENCIA"));
    poe("CONTA_FAVORECIDO_CCE", v("CONTA"));
    poe("DIGITO_CONTA_FAVORECIDO_CCE", v("DIGITO_CONTA"));
    poe("TIPO_PESSOA_FAVORECIDO_CCE", v("TIPO_PESSOA_FAVORECIDO"));
    aplicaMascaraFavorecido(v("TIPO_PESSOA"));
}

} // namespace U_Titulo_Pagar_Detalhe
