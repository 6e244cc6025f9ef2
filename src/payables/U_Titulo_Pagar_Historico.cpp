/*
 * Prints the payment history of a payable title, shows the titles belonging to an incoming invoice
 * in a modal grid, and ties both to the title detail. Instala hangs the handlers on the detail's
 * buttons, grids and queries, so it needs those objects to exist already. A print builds a
 * temporary RB_Relatorio, which runs three queries for one title key, turns generated template
 * text into a report and feeds it to the preview. The invoice list takes its key from the detail's
 * invoice query and loads when its form is shown. Handlers found on the detail's queries are kept
 * and called first, so the order of installation matters.
 */
#include "payables/U_Titulo_Pagar_Historico.h"

#include <QShortcut>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Template.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Historico {

using plat::Variant;
using plat::db::Query;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;

// MostraVencimentos passes this pointer to createForm and destroys the form again once the modal
// list closes.
TF_Titulo_Pagar_Vencimentos_Notas_Entrada* F_Titulo_Pagar_Vencimentos_Notas_Entrada = nullptr;

namespace {

using plat::u;

// Direct payments and payments through an invoice come as one list. The first SELECT names the
// columns, so both halves must keep the same 14 in the same order, and ORDER BY 2 means the
// payment date. Net is value plus interest and fine less discount: 100 + 5 + 2 - 10 gives 97.
// Comparing truncated dates keeps a payment of later today and drops one dated tomorrow. The outer
// joins keep a payment without a bank movement, which then shows bank 0, account '0' and document
// "() 0".
const char* const kPagamentos =
    "SELECT /*PRG #4044*/ ' ' CONCILIADO, P.DATA, P.CODIGO_TIPO_BAIXA, I.CIFRA, P.VALOR VALOR_BRUTO,\n"
    "       NVL(P.VALOR_JUROS, 0) + NVL(P.VALOR_MULTA, 0) ACRESCIMOS, NVL(P.VALOR_DESCONTO, 0) DESCONTOS,\n"
    "       P.VALOR + NVL(P.VALOR_JUROS, 0) + NVL(P.VALOR_MULTA, 0) - NVL(P.VALOR_DESCONTO, 0) VALOR_LIQUIDO,\n"
    "       NVL(A.CODIGO_BANCO, 0) CODIGO_BANCO, NVL(A.CODIGO_AGENCIA, '0') CODIGO_AGENCIA,\n"
    "       NVL(CC.NUMERO_CONTA, '0') NUMERO_CONTA, '(' || M.ESPECIE || ') ' || NVL(M.DOCUMENTO, '0') DOCUMENTO,\n"
    "       P.USUARIO, 0 ESTORNO\n"
    "  FROM KALVO_FIN.PAGAMENTO_TITULO P\n"
    "  LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
    "  LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
    "  LEFT JOIN KALVO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
    "  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = P.CODIGO_INDICE\n"
    " WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND TRUNC(P.DATA) <= TRUNC(SYSDATE)\n"
    "UNION ALL\n"
    "SELECT ' ', F.DATA, F.CODIGO_TIPO_BAIXA, I.CIFRA, F.VALOR, 0, 0, F.VALOR_LIQUIDO, 0, '', '0',\n"
    "       '(' || T.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, F.USUARIO, 0\n"
    "  FROM KALVO_FIN.PAGAMENTO_FATURA F\n"
    " INNER JOIN KALVO_FIN.V_TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
    "  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE\n"
    " WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial AND TRUNC(F.DATA) <= TRUNC(SYSDATE)\n"
    " ORDER BY 2";

// The aliases are the names the template reads after the prefix "Q_Titulo_Pagar.", so renaming one
// means changing modelo() too. VALOR is the title's stored value, VALOR_LIQUIDO the value the
// database package works out for today. The inner join yields no row for a title whose company is
// not found.
const char* const kTitulo =
    "SELECT /*PRG #4044*/ E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA,\n"
    "       KALVO_FIN.DESCRICAO_TITULO(T.SEQUENCIAL_TITULO_PAGAR) RAZAO_SOCIAL_FORNECEDOR,\n"
    "       T.DATA_VENCIMENTO, T.NUMERO_TITULO, T.VALOR,\n"
    "       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO\n"
    "  FROM KALVO_FIN.TITULO_PAGAR T\n"
    " INNER JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
    " WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial";

// The settled totals by currency: national (anything but the first foreign currency) and foreign.
const char* const kResumo =
    "SELECT /*PRG #4044*/\n"
    "       NVL(SUM(CASE WHEN K.MOEDA_ESTRANGEIRA1 IS NULL OR NVL(X.INDICE, 0) <> K.MOEDA_ESTRANGEIRA1 THEN X.VALOR ELSE 0 END), 0) VALOR_LIQUIDADO_N,\n"
    "       NVL(SUM(CASE WHEN X.INDICE = K.MOEDA_ESTRANGEIRA1 THEN X.VALOR ELSE 0 END), 0) VALOR_LIQUIDADO1_E,\n"
    "       MAX(KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(:sequencial)) VALOR_ABERTO\n"
    "  FROM KALVO.CONFIG_KALVO K\n"
    "  LEFT JOIN (SELECT P.CODIGO_INDICE INDICE, P.VALOR FROM KALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "             UNION ALL\n"
    "             SELECT T.CODIGO_INDICE, F.VALOR_LIQUIDO FROM KALVO_FIN.PAGAMENTO_FATURA F\n"
    "              INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = F.SEQUENCIAL_TITULO_PAGAR\n"
    "              WHERE F.SEQUENCIAL_TITULO_PAGAR = :sequencial) X ON 1 = 1";

// Builds the template in reading order: page header with the column captions, detail band, summary
// and footer. An item line belongs to the band line above it, so the order of the appended pieces
// decides where each item prints.
QString modelo()
{
    QString t = u(
        "report name=RB_Relatorio title=\"Histórico Pagamento\" paper=210x297 orientation=portrait margins=6.35,6.35,6.35,6.35 source=BDE_Q_Baixa\n"
        "band kind=pageheader name=ppHeaderBand1 height=38\n"
        "image name=ppImage1 at=0,0,42.863,14.817 resource=LOGO stretch=yes\n"
        "label at=60,0,137,7 text=\"Histórico Pagamento\" align=right font=\"DejaVu Sans\",14,bold\n"
        "label at=0,16,22,4 text=\"Empresa:\"\n"
        "text at=22,16,100,4 field=Q_Titulo_Pagar.RAZAO_SOCIAL_EMPRESA\n"
        "label at=0,21,22,4 text=\"Fornecedor:\"\n"
        "text at=22,21,100,4 field=Q_Titulo_Pagar.RAZAO_SOCIAL_FORNECEDOR\n"
        "label at=125,16,22,4 text=\"Vencimento:\"\n"
        "text at=147,16,50,4 field=Q_Titulo_Pagar.DATA_VENCIMENTO format=dd/MM/yyyy\n"
        "label at=125,21,22,4 text=\"N° Título:\"\n"
        "text at=147,21,50,4 field=Q_Titulo_Pagar.NUMERO_TITULO\n"
        "label at=125,26,22,4 text=\"Valor:\"\n"
        "text at=147,26,50,4 field=Q_Titulo_Pagar.VALOR format=\"##,###,##0.00\"\n"
        "line at=0,32,197,0 pen=0.2\n");
    // One entry drives both the caption in the header and the field in the detail, which keeps
    // them aligned. Positions are in the page's units: the last column ends at 175 + 22 = 197, and
    // the paper leaves 210 - 2 x 6.35 = 197.3, so a wider or added column has to take its room
    // from another.
    struct Col { const char* titulo; const char* campo; double x, w; bool direita; };
    static const Col cols[] = {{"Conc.", "CONCILIADO", 0, 8, false}, {"Data", "DATA", 8, 16, false},
                               {"Tipo", "CODIGO_TIPO_BAIXA", 24, 8, false}, {"Moeda", "CIFRA", 32, 9, false},
                               {"Bruto", "VALOR_BRUTO", 41, 18, true}, {"Acréscimos", "ACRESCIMOS", 59, 16, true},
                               {"Descontos", "DESCONTOS", 75, 16, true}, {"Líquido", "VALOR_LIQUIDO", 91, 18, true},
                               {"Banco", "CODIGO_BANCO", 110, 9, false}, {"Agência", "CODIGO_AGENCIA", 119, 11, false},
                               {"Conta", "NUMERO_CONTA", 130, 17, false}, {"Documento", "DOCUMENTO", 147, 28, false},
                               {"Usuário", "USUARIO", 175, 22, false}};
    // The detail band is gathered apart because the loop is still adding captions to the header
    // band in t; writing both into t would mix the two bands.
    QString detalhe = QStringLiteral("band kind=detail name=ppDetailBand1 height=4\n");
    for (const Col& c : cols) {
        const QString alinha = c.direita ? QStringLiteral(" align=right") : QString();
        // For "Bruto" this gives a label at 41,33,18,4 in bold, aligned right. The 33 puts the
        // captions just under the header's rule at 32, inside the band height of 38. Both texts go
        // in through one arg call, so a percent sign in a caption would not be taken for a
        // placeholder.
        t += QStringLiteral("label at=%1,33,%2,4 text=\"%3\" font=\"DejaVu Sans\",7,bold%4\n").arg(c.x).arg(c.w).arg(u(c.titulo), alinha);
        QString formato;
        // Right-aligned columns are the money columns, so the one flag also chooses the number
        // format; of the rest, just DATA gets a format.
        if (c.direita) formato = QStringLiteral(" format=\"##,###,##0.00\"");
        else if (QLatin1String(c.campo) == QLatin1String("DATA")) formato = QStringLiteral(" format=dd/MM/yyyy");
        // DATA, for example, becomes a text at 8,0,16,4 with the format dd/MM/yyyy and no
        // alignment. These field names carry no query prefix, so they refer to the row being
        // printed.
        detalhe += QStringLiteral("text at=%1,0,%2,4 field=%3 font=\"DejaVu Sans\",7%4%5\n").arg(c.x).arg(c.w).arg(QLatin1String(c.campo), alinha, formato);
    }
    // The header is complete only now, so the detail band can follow it.
    t += detalhe;
    // The constructor finds the lb and tx items by these names to hide or move them, and repeats
    // the tops 17.727 and 21.960 as numbers. A changed name or line position here must be changed
    // there as well.
    t += u(
        "band kind=summary name=ppSummaryBand1 height=32\n"
        "line at=120,6,77,0 pen=0.2\n"
        "label name=lbOriginal at=120,9.260,35,4 text=\"Original\"\n"
        "text name=txOriginal at=155,9.260,42,4 field=Q_Titulo_Pagar.VALOR format=\"##,###,##0.00\" align=right\n"
        "label name=lbAtualizado at=120,13.494,35,4 text=\"Atualizado\"\n"
        "text name=txAtualizado at=155,13.494,42,4 field=Q_Titulo_Pagar.VALOR_LIQUIDO format=\"##,###,##0.00\" align=right\n"
        "label name=lbLiquidadoN at=120,17.727,35,4 text=\"Liquidado\"\n"
        "text name=txLiquidadoN at=155,17.727,42,4 field=Q_Resumo.VALOR_LIQUIDADO_N format=\"##,###,##0.00\" align=right\n"
        "label name=lbLiquidadoE at=120,21.960,35,4 text=\"Liquidado\"\n"
        "text name=txLiquidadoE at=155,21.960,42,4 field=Q_Resumo.VALOR_LIQUIDADO1_E format=\"##,###,##0.00\" align=right\n"
        "label name=lbAberto at=120,26.194,35,4 text=\"Em Aberto\"\n"
        "text name=txAberto at=155,26.194,42,4 field=Q_Resumo.VALOR_ABERTO format=\"##,###,##0.00\" align=right\n"
        "band kind=pagefooter name=ppFooterBand1 height=6\n"
        "line at=0,0,197,0 pen=0.2\n"
        "label at=0,1,70,4 text=\"KALVO - Sistemas Corporativos (RB)\" font=\"DejaVu Sans\",7\n"
        "sysdata at=75,1,60,4 value=datetime format=\"dd/MM/yyyy hh:mm:ss\" text=\"Emissão : %1\" font=\"DejaVu Sans\",7\n"
        "sysdata at=157,1,40,4 value=page align=right font=\"DejaVu Sans\",7\n");
    return t;
}

// Only the top edge changes; the size and the horizontal position stay. A name the report does not
// have is skipped.
void move(plat::report::Report& r, const char* rotulo, const char* texto, double topo)
{
    for (const char* n : {rotulo, texto})
        if (plat::report::Printable* p = r.find(QString::fromLatin1(n))) p->rect.moveTop(topo);
}

// Hiding leaves the line's space empty, so the caller moves up whatever stands below it.
void esconde(plat::report::Report& r, const char* rotulo, const char* texto)
{
    for (const char* n : {rotulo, texto})
        if (plat::report::Printable* p = r.find(QString::fromLatin1(n))) p->visible = false;
}

} // namespace

// Holds the data source the report is bound to. It refers to the queries, so it has to be
// destroyed before them.
struct RB_Relatorio::Fontes {
    explicit Fontes(Query* baixa) : fonte(baixa) {}
    U_Titulo_Pagar_DataPagamento::FonteRecibo fonte;
};

// The order is fixed: the queries open first, then the source is built over them, and only after
// binding can the header and summary values be read and the lines arranged. A key of 0 or an
// unknown key still builds a report, which semPagamentos() then tells apart.
RB_Relatorio::RB_Relatorio(double titulo, const LinhasLiquidado& linhas)
{
    auto abre = [titulo](const char* nome, const char* sql) {
        // The query gets no owner, so the destructor has to delete it.
        Query* q = C_EntryGrid::NovaQuery(nullptr, nome, QString::fromUtf8(sql).split(u'\n'));
        // The statements repeat :sequencial, yet it is set once by name, and before the open that
        // uses it.
        q->param(QStringLiteral("sequencial")).setValue(Variant(titulo));
        q->open();
        return q;
    };
    Q_Baixa = abre("Q_Baixa", kPagamentos);
    Q_Titulo_Pagar = abre("Q_Titulo_Pagar", kTitulo);
    // The statement sums without a GROUP BY, so it returns one row even for a title without
    // payments, with both settled totals at 0. It has no date limit, unlike the payment list.
    Q_Resumo = abre("Q_Resumo", kResumo);
    fontes_ = new Fontes(Q_Baixa);
    // The name registered here is the prefix in the template's fields: "Q_Titulo_Pagar.VALOR" is
    // looked up in this query.
    fontes_->fonte.outra(QStringLiteral("Q_Titulo_Pagar"), Q_Titulo_Pagar);
    fontes_->fonte.outra(QStringLiteral("Q_Resumo"), Q_Resumo);
    Report = plat::report::parseTemplate(modelo());
    // The name must equal the source given on the template's report line, or the detail band has
    // no rows to run through.
    plat::report::bindData(Report, QStringLiteral("BDE_Q_Baixa"), &fontes_->fonte);
    // The title's and the totals' values print in the header and the summary, which read no
    // row: they become fixed texts of this print.
    for (plat::report::Band& b : Report.bands) {
        // Detail fields change with each payment, so they must stay bound.
        if (b.kind == plat::report::BandKind::Detail) continue;
        for (plat::report::Printable& p : b.items) {
            // The dot marks a field of one of the two single-row queries; labels, lines and system
            // data are left as they are.
            if (p.kind != plat::report::ItemKind::DataText || !p.field.contains(u'.')) continue;
            // The text has to be fetched before the field name is cleared below, since the name is
            // what finds the value.
            p.text = fontes_->fonte.displayText(p.field, p.format);
            p.kind = plat::report::ItemKind::Label;
            p.field.clear();
        }
    }

    // The settled lines as the screen shows them: a hidden line gives its place to the next.
    if (linhas.estrangeiroOculto) {
        // With the foreign line gone, "Em Aberto" moves from 26.194 up to 21.960. If both flags
        // were set, this branch would win and the national line would stay.
        esconde(Report, "lbLiquidadoE", "txLiquidadoE");
        move(Report, "lbAberto", "txAberto", 21.960);
        // The result of find is used unchecked, so the template must keep an item of this name.
        Report.find(QStringLiteral("lbLiquidadoN"))->text = linhas.legendaNacional;
    } else if (linhas.nacionalOculto) {
        // Both lines below move up one step: the foreign one from 21.960 to 17.727, "Em Aberto"
        // from 26.194 to 21.960. With neither flag set, the template's own places and captions
        // remain.
        esconde(Report, "lbLiquidadoN", "txLiquidadoN");
        move(Report, "lbLiquidadoE", "txLiquidadoE", 17.727);
        move(Report, "lbAberto", "txAberto", 21.960);
        Report.find(QStringLiteral("lbLiquidadoE"))->text = linhas.legendaEstrangeira;
    }
    Report.beforePrint = [](plat::report::Report& r) { U_Titulo_Pagar_DataPagamento::CarregaLogotipo(r); };
}

RB_Relatorio::~RB_Relatorio()
{
    // The source goes first because it refers to the queries deleted after it.
    delete fontes_;
    delete Q_Baixa;
    delete Q_Titulo_Pagar;
    delete Q_Resumo;
}

// Looks at the payment list alone, so a title whose payments are all dated after today counts as
// having none, even if the summary has totals.
bool RB_Relatorio::semPagamentos() const { return Q_Baixa->isEmpty(); }

LinhasLiquidado LinhasDoDetalhe(TF_Titulo_Pagar_Detalhe& d)
{
    // The detail shows the national line always and the foreign one for titles in a foreign currency.
    LinhasLiquidado l;
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // a parent is not on screen, and the foreign line would then vanish from the print.
    l.estrangeiroOculto = d.LbEstrangeira1->isHidden();
    l.nacionalOculto = false;
    l.legendaEstrangeira = d.LbEstrangeira1->text().trimmed();
    return l;
}

void ImprimeHistorico(TF_Titulo_Pagar_Detalhe& d)
{
    // Without a main table, the field or a value, the key becomes 0 and normally ends in the "no
    // data" message below rather than an error.
    const plat::db::Field* chave = d.MainTable ? d.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    RB_Relatorio r(chave && !chave->isNull() ? chave->asFloat() : 0.0, LinhasDoDetalhe(d));
    // The check comes after construction because the queries run in the constructor.
    if (r.semPagamentos()) {
        plat::ui::messageDlg(u("Não há Dados para Imprimir! "), plat::ui::MsgType::Information);
        return;
    }
    // The report reads its rows through the source and queries that r owns, so r must stay alive
    // for as long as pages are being drawn.
    U_Preview::Visualiza(r.Report);
}

// ---------------------------------------------------------------- due dates of the invoice

namespace {

// Joins two ways a title can belong to the invoice: its own invoice key, and a row in
// VENCIMENTOS_NOTA, which takes precedence. The NOT EXISTS looks for a row of any invoice, so a
// title that points to invoice 10 but is listed there under 20 appears only for 20. UNION also
// folds identical rows into one.
QString sqlVencimentos()
{
    // Both halves use this same text, so their columns cannot drift apart. ORDER BY 4, 5 counts
    // positions in it, issue date then due date; a column inserted before them would change the
    // sorting. An origin letter outside the list gives NULL.
    const QString colunas = u(
        "DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas',\n"
        "       'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento', NULL) ORIGEM,\n"
        "       T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.VALOR,\n"
        "       E.CODIGO_ESPECIE, E.DESCRICAO,\n"
        "       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,\n"
        "       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDADO\n");
    return u("SELECT /* PRG #7927 */ ") + colunas +
           u("  FROM KALVO_FIN.TITULO_PAGAR T\n"
             "  LEFT JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
             " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
             "   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
             "UNION\n"
             "SELECT ") + colunas +
           u("  FROM KALVO_MAT.VENCIMENTOS_NOTA V\n"
             " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR\n"
             "  LEFT JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO\n"
             " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
             " ORDER BY 4, 5");
}

// The format is set on the field objects, so it is called from afterOpen handlers, when the fields
// of the result are there. Names the result lacks are passed over.
void formata(plat::db::DataSet& q, std::initializer_list<const char*> campos, const QString& formato)
{
    for (const char* c : campos)
        if (plat::db::Field* f = q.findField(QString::fromLatin1(c))) f->displayFormat = formato;
}

} // namespace

// Only builds the form and its handlers; nothing is read yet, because the caller sets the invoice
// key after construction and FormShow opens the query later.
TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(QWidget* owner, const QString& name)
    : Form(owner, name)
{
    setCaption(u("Vencimentos da Nota de Entrada"));
    setPosition(plat::ui::FormPosition::ScreenCenter);
    resize(820, 360);
    Q_VencimentosNotaEntrada = C_EntryGrid::NovaQuery(this, "Q_VencimentosNotaEntrada", sqlVencimentos().split(u'\n'));
    DS_VencimentosNotaEntrada = C_EntryGrid::NovaFonte(this, "DS_VencimentosNotaEntrada", Q_VencimentosNotaEntrada);
    DBGrid1 = new plat::ui::grid::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(DS_VencimentosNotaEntrada);
    static const C_EntryGrid::ColunaGrade cs[] = {
        {.caption = "Origem", .campo = "ORIGEM"}, {.caption = "Chave", .campo = "SEQUENCIAL_TITULO_PAGAR"},
        {.caption = "Espécie", .campo = "CODIGO_ESPECIE"}, {.caption = "Número Título", .campo = "NUMERO_TITULO"},
        {.caption = "Emissão", .campo = "DATA_EMISSAO"}, {.caption = "Vencimento", .campo = "DATA_VENCIMENTO"},
        {.caption = "Valor", .campo = "VALOR"}, {.caption = "Aberto", .campo = "VALOR_ABERTO"},
        {.caption = "Liquidado", .campo = "VALOR_LIQUIDADO"}};
    C_EntryGrid::DeclaraColunas(*DBGrid1, cs);
    DBGrid1->setReadOnly(true);
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    (new QVBoxLayout(this))->addWidget(DBGrid1);
    // Binding the key in beforeOpen makes each open use the current pb_Sequencial_Nota_Entrada,
    // whoever triggers it.
    Q_VencimentosNotaEntrada->beforeOpen = [this](plat::db::DataSet&) { Q_VencimentosNotaEntradaBeforeOpen(); };
    Q_VencimentosNotaEntrada->afterOpen = [this](plat::db::DataSet&) { Q_VencimentosNotaEntradaAfterOpen(); };
    onShow = [this](Form&) { FormShow(); };
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow()
{
    // Closing first makes a repeated show read again with the current key instead of keeping the
    // old rows.
    Q_VencimentosNotaEntrada->close();
    Q_VencimentosNotaEntrada->open();
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::Q_VencimentosNotaEntradaBeforeOpen()
{
    Q_VencimentosNotaEntrada->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(Variant(pb_Sequencial_Nota_Entrada));
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::Q_VencimentosNotaEntradaAfterOpen()
{
    formata(*Q_VencimentosNotaEntrada, {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"}, QStringLiteral(",0.00"));
}

// Leaves silently when there is no invoice to show: query closed or empty, key missing or null, or
// key below 1.
void MostraVencimentos(TF_Titulo_Pagar_Detalhe& d)
{
    Query& notas = *d.Q_NotaEntrada;
    if (!notas.active() || notas.isEmpty()) return;
    const plat::db::Field* nota = notas.findField(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
    if (!nota || nota->isNull() || nota->asFloat() < 1) return;
    // A QPointer turns null if the form is destroyed while it is open, and deleting null does
    // nothing, so the form cannot be deleted twice.
    QPointer<TF_Titulo_Pagar_Vencimentos_Notas_Entrada> v = plat::ui::createForm(F_Titulo_Pagar_Vencimentos_Notas_Entrada);
    // Deletes the form on every way out, an exception in showModal included. It is declared after
    // v, so it is destroyed before the pointer it refers to.
    struct Libera {
        QPointer<TF_Titulo_Pagar_Vencimentos_Notas_Entrada>& v;
        ~Libera() { delete v.data(); }
    } libera{v};
    // Must come before showModal, since showing the form opens the query with this key.
    v->pb_Sequencial_Nota_Entrada = nota->asInteger();
    v->showModal();
}

// ---------------------------------------------------------------- the detail's hooks

void Instala(TF_Titulo_Pagar_Detalhe& d)
{
    using namespace plat::ui;
    // The handler keeps a reference to the detail, which is valid because it sits on one of the
    // detail's own controls.
    events(d.b_imprimir).onClick = [&d](QWidget*) { ImprimeHistorico(d); };
    d.b_imprimir->setText(QStringLiteral("Im&prime"));
    d.b_imprimir->setHint(u("Imprime Histórico Pagamento"));
    // Ctrl+P prints while the button is enabled ("&Vencimentos" has its Alt+V of the caption).
    auto* imprime = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &d);
    imprime->setObjectName(QStringLiteral("MenuItem6"));
    // Going through click() gives the shortcut the same path as the mouse. It does nothing while
    // the button is disabled, or while it or a container between it and the detail is hidden.
    // Using the detail as context drops the connection when the detail is destroyed.
    QObject::connect(imprime, &QShortcut::activated, &d, [&d] {
        if (d.b_imprimir->isEnabled() && d.b_imprimir->isVisibleTo(&d)) d.b_imprimir->click();
    });
    events(d.B_Vencimentos).onClick = [&d](QWidget*) { MostraVencimentos(d); };

    // A reversed payment is written in red, any other in black; white when selected.
    d.gridBaixa->model().onCellStyle = [](const grid::CellInfo& c, grid::CellStyle& s) {
        const Variant estorno = c.value(QStringLiteral("ESTORNO"));
        // An empty or null ESTORNO counts as not reversed; only the value 1 turns the text red.
        s.text = !estorno.isEmptyOrNull() && estorno.toDouble() == 1 ? QColor(Qt::red) : QColor(Qt::black);
        s.selectedText = QColor(Qt::white);
    };

    // "Tipo Baixa": the paid values and their sum.
    auto tipoBaixa = d.Q_TipoBaixa->afterOpen;
    // Replaces the handler but carries the previous one along in the capture. Code that assigns
    // afterOpen later without doing the same would lose the format.
    d.Q_TipoBaixa->afterOpen = [&d, tipoBaixa](plat::db::DataSet& q) {
        // Calling an empty std::function throws, hence the test.
        if (tipoBaixa) tipoBaixa(q);
        formata(q, {"VALOR_PAGO"}, QStringLiteral(",0.00"));
    };
    const int pago = d.gridTipoBaixa->columnOf(QStringLiteral("VALOR_PAGO"));
    // A negative index means the grid has no such column, and the footer is then left alone.
    if (pago >= 0) {
        d.gridTipoBaixa->column(pago).footer = grid::Summary::Sum;
        d.gridTipoBaixa->column(pago).footerFormat = QStringLiteral(",0.00");
        d.gridTipoBaixa->setFooterVisible(true);
        // The footer settings were written straight into the column, so the grid is told about
        // them afterwards.
        d.gridTipoBaixa->columnsChanged();
    }

    // "Hist. Cancelamento Baixa": the cancelled settlements of the title, newest first.
    Query* cancelamentos = C_EntryGrid::NovaQuery(&d, "Q_HistoricoCancelamento", {
        QStringLiteral("SELECT /*PRG #4044*/ H.DATA_CRIACAO, H.USUARIO, H.DATA, H.VALOR"),
        QStringLiteral("  FROM KALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA H"),
        QStringLiteral(" WHERE H.TIPO = 'P' AND H.ID_DOCUMENTO = :SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral(" ORDER BY H.DATA_CRIACAO DESC")});
    // The query is not opened here; that happens each time the payment list opens.
    cancelamentos->afterOpen = [](plat::db::DataSet& q) { formata(q, {"VALOR"}, QStringLiteral("##,###,##0.00")); };
    d.gridCancelamentoBaixa->setDataSource(C_EntryGrid::NovaFonte(&d, "DS_HistoricoCancelamento", cancelamentos));
    static const C_EntryGrid::ColunaGrade cs[] = {{.caption = "Cancelamento", .campo = "DATA_CRIACAO"},
                                                  {.caption = "Usuário", .campo = "USUARIO"},
                                                  {.caption = "Baixa", .campo = "DATA"},
                                                  {.caption = "Valor", .campo = "VALOR"}};
    C_EntryGrid::DeclaraColunas(*d.gridCancelamentoBaixa, cs);

    // The payment list opens for every title the detail shows: the print, the views and the
    // cancellations follow it.
    auto baixa = d.Q_Baixa->afterOpen;
    // Makes the cancellations follow the payment list: the earlier handler runs first, then the
    // query is closed, given the same title key and opened again.
    d.Q_Baixa->afterOpen = [&d, baixa, cancelamentos](plat::db::DataSet& q) {
        if (baixa) baixa(q);
        cancelamentos->close();
        const plat::db::Param* titulo = d.Q_Baixa->params.find(QStringLiteral("sequencial"));
        // If the payment list has no such parameter the key is null, and a comparison with NULL
        // matches no row, so the grid empties instead of keeping the previous title's lines.
        cancelamentos->param(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(titulo ? titulo->value() : Variant::null());
        cancelamentos->open();
    };
    auto notas = d.Q_NotaEntrada->afterOpen;
    d.Q_NotaEntrada->afterOpen = [&d, notas](plat::db::DataSet& q) {
        if (notas) notas(q);
        // The button follows the invoice query at each open, so it is enabled only when
        // MostraVencimentos has a row to start from.
        d.B_Vencimentos->setEnabled(!q.isEmpty());
    };
}

} // namespace U_Titulo_Pagar_Historico
