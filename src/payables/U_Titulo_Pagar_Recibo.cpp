/*
 * Adds printing to the payable-title list: a receipt for the selected titles, a cheque request,
 * and the listing of the whole query. One helper object, a child of the list form, puts its
 * buttons on the toolbar, hooks into the list's events and owns the payment-date dialog, whose
 * queries and report layouts the receipt uses. The click handlers share the list's query and its
 * current record. Those that walk the selection put the record back afterwards, because later
 * steps read the company, key and number from it.
 */
#include "payables/U_Titulo_Pagar_Recibo.h"

#include <algorithm>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "frame/U_Preview.h"
#include "frame/U_Relatorio_Default.h"
#include "payables/U_Relatorio_Solicitacao_Cheque.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_DataPagamento.h"
#include "platform/core/Utf8.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Template.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Recibo {

using plat::Variant;
using plat::db::Query;
using U_Titulo_Pagar::TF_Titulo_Pagar;
using U_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento;

namespace {

using plat::u;

// The two "PagFor" marks: a grey ring (nothing awaited) and a filled amber disc (a return awaited).
QImage icone(bool aguardando)
{
    QImage img(12, 12, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(aguardando ? QColor(0xb0, 0x60, 0x00) : QColor(0x90, 0x90, 0x90), 1.5));
    p.setBrush(aguardando ? QBrush(QColor(0xff, 0xb0, 0x20)) : QBrush(Qt::NoBrush));
    // The 1.5 pen is centred on the ellipse's edge, so the drawing spans 0.75 to 11.25 and stays
    // inside the 12-pixel image without being clipped.
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return img;
}

// The latest paying settlement of a title (title and invoice payments).
const char* const kUltimoPagamento =
    "SELECT /*PRG #4043*/ MAX(DATA) DATA FROM ("
    " SELECT P.DATA FROM kalvo_fin.pagamento_titulo P"
    "  INNER JOIN kalvo_fin.tipo_baixa TB ON TB.codigo_tipo_baixa = P.codigo_tipo_baixa"
    "  WHERE P.sequencial_titulo_pagar = :sequencial_titulo_pagar AND TB.pagar = 1 AND TB.tipo IN ('B', 'C', 'D')"
    " UNION ALL"
    " SELECT F.DATA FROM kalvo_fin.pagamento_fatura F"
    "  INNER JOIN kalvo_fin.tipo_baixa TB ON TB.codigo_tipo_baixa = F.codigo_tipo_baixa"
    "  WHERE F.sequencial_titulo_pagar = :sequencial_titulo_pagar AND TB.pagar = 1 AND TB.tipo IN ('B', 'C', 'D'))";

// The rows of the list's dataset selected in the grid, in the order of the selection.
std::vector<int> selecionados(TF_Titulo_Pagar& l) { return l.DBGrid1->selectedRecords(); }

// Visits every selected record and comes back to the current one.
template <class F>
void paraCadaSelecionado(TF_Titulo_Pagar& l, F f)
{
    // Moves the query's own cursor, so f reads the fields of the record it is handed. With records
    // 2 and 5 selected and 5 current, f sees 2, then 5, and the cursor ends on 5.
    Query& q = *l.Q_TituloPagar;
    const int atual = q.recNo();
    q.disableControls();
    struct Volta {
        Query& q;
        int atual;
        ~Volta()
        {
            // Runs in a destructor so that an exception from f also restores the list. The record
            // is set back before the controls are enabled, so the grid doesn't show the
            // intermediate positions. A record number of 0 or less means there was no current
            // record to return to.
            if (atual > 0) q.setRecNo(atual);
            q.enableControls();
        }
    } volta{q, atual};
    for (int r : selecionados(l)) {
        q.setRecNo(r);
        f(q);
    }
}

QString listagem()
{
    // Positions are in millimetres: 210 less two margins of 6.35 leaves 197.3, and the columns end
    // at 180 + 17 = 197. A column has the same left edge and width in the header, detail and
    // summary bands (VALOR_ABERTO is at 145, 17 wide, in all three), so a change to one must be
    // made in the others. B_PrintClick finds the check boxes and the empty labels by name, and the
    // source name must match the one it binds.
    return u(
        "report name=ppRelatorio title=\"Listagem de Títulos a Pagar\" paper=210x297 orientation=portrait margins=6.35,6.35,6.35,6.35 source=TITULOS\n"
        "band kind=pageheader name=Cabecalho height=34\n"
        "image name=ppImage1 at=0,0,42.863,14.817 resource=LOGO stretch=yes\n"
        "label at=50,0,147,8 text=\"Listagem de Títulos a Pagar\" align=right font=\"DejaVu Sans\",14,bold\n"
        "check name=myCheckBox1 at=50,10,4,4 field=ABERTOS\n"
        "label at=55,10,25,4 text=\"Abertos\"\n"
        "check name=myCheckBox2 at=80,10,4,4 field=LIQUIDADOS\n"
        "label at=85,10,25,4 text=\"Liquidados\"\n"
        "check name=myCheckBox3 at=110,10,4,4 field=VENCIDOS\n"
        "label at=115,10,25,4 text=\"Vencidos\"\n"
        "check name=myCheckBox4 at=140,10,4,4 field=PAGFOR\n"
        "label at=145,10,25,4 text=\"PagFor\"\n"
        "label at=0,17,16,4 text=\"Empresa:\"\n"
        "label name=ppLabelEmpresa at=16,17,150,4 text=\"\"\n"
        "line at=0,23,197,0 pen=0.2\n"
        "label at=0,25,8,4 text=\"Emp.\" font=\"DejaVu Sans\",7,bold\n"
        "label at=8,25,12,4 text=\"Chave\" align=right font=\"DejaVu Sans\",7,bold\n"
        "label at=21,25,9,4 text=\"Esp.\" font=\"DejaVu Sans\",7,bold\n"
        "label at=30,25,22,4 text=\"Número\" font=\"DejaVu Sans\",7,bold\n"
        "label at=52,25,45,4 text=\"Favorecido\" font=\"DejaVu Sans\",7,bold\n"
        "label at=97,25,15,4 text=\"Emissão\" font=\"DejaVu Sans\",7,bold\n"
        "label at=112,25,16,4 text=\"Vencimento\" font=\"DejaVu Sans\",7,bold\n"
        "label at=128,25,17,4 text=\"Vr. Original\" align=right font=\"DejaVu Sans\",7,bold\n"
        "label at=145,25,17,4 text=\"Vr. Aberto\" align=right font=\"DejaVu Sans\",7,bold\n"
        "label at=162,25,18,4 text=\"Vr. Atualizado\" align=right font=\"DejaVu Sans\",7,bold\n"
        "label at=180,25,17,4 text=\"Vr.Pago\" align=right font=\"DejaVu Sans\",7,bold\n"
        "line at=0,30,197,0 pen=0.2\n"
        "band kind=detail name=Detalhe height=4\n"
        "text at=0,0,8,4 field=CODIGO_EMPRESA font=\"DejaVu Sans\",7\n"
        "text at=8,0,12,4 field=SEQUENCIAL_TITULO_PAGAR align=right font=\"DejaVu Sans\",7\n"
        "text at=21,0,9,4 field=CODIGO_ESPECIE font=\"DejaVu Sans\",7\n"
        "text at=30,0,22,4 field=NUMERO_TITULO font=\"DejaVu Sans\",7\n"
        "text at=52,0,45,4 field=RAZAO_SOCIAL_FORNECEDOR font=\"DejaVu Sans\",7\n"
        "text at=97,0,15,4 field=DATA_EMISSAO format=dd/MM/yyyy font=\"DejaVu Sans\",7\n"
        "text at=112,0,16,4 field=DATA_VENCIMENTO format=dd/MM/yyyy font=\"DejaVu Sans\",7\n"
        "text at=128,0,17,4 field=VALOR format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7\n"
        "text at=145,0,17,4 field=VALOR_ABERTO format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7\n"
        "text at=162,0,18,4 field=VALOR_ATUALIZADO format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7\n"
        "text at=180,0,17,4 field=VALOR_PAGO format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7\n"
        "band kind=summary name=Total height=6\n"
        "line at=128,0.5,69,0 pen=0.2\n"
        "label at=100,1,28,4 text=\"Total\" font=\"DejaVu Sans\",7,bold\n"
        "text at=128,1,17,4 field=VALOR aggregate=sum format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7,bold\n"
        "text at=145,1,17,4 field=VALOR_ABERTO aggregate=sum format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7,bold\n"
        "text at=162,1,18,4 field=VALOR_ATUALIZADO aggregate=sum format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7,bold\n"
        "text at=180,1,17,4 field=VALOR_PAGO aggregate=sum format=\"##,##0.00\" align=right font=\"DejaVu Sans\",7,bold\n"
        "band kind=pagefooter name=Rodape height=9\n"
        "line at=0,0,197,0 pen=0.2\n"
        "label at=0,1,60,4 text=\"KALVO - Sistemas Corporativos\" font=\"DejaVu Sans\",7\n"
        "sysdata at=70,1,60,4 value=datetime format=\"MM/dd/yyyy h:mm:ss\" text=\"Emissão: %1\" font=\"DejaVu Sans\",7\n"
        "sysdata at=157,1,40,4 value=page text=\"Página: %1\" align=right font=\"DejaVu Sans\",7\n"
        "label name=ppLabelUsuario at=0,5,100,4 text=\"\" font=\"DejaVu Sans\",7\n");
}

} // namespace

// The list becomes the parent and deletes this object. Its toolbar, grid and B_Print button must
// already exist, since they are used right here.
ImpressaoTituloPagar::ImpressaoTituloPagar(TF_Titulo_Pagar& l) : QObject(&l), lista(l)
{
    setObjectName(QStringLiteral("ImpressaoTituloPagar"));
    using namespace plat::ui;
    B_Recibo = l.ToolBar1->addButton(QStringLiteral("B_Recibo"), QStringLiteral("&Recibo"), QStringLiteral("Imprime recibo de pagamento"));
    b_solicitacao = l.ToolBar1->addButton(QStringLiteral("b_solicitacao"), u("Solicitação de C&heque"));
    b_solicitacao->setFixedWidth(2);
    b_solicitacao->setVisible(false);
    Image1 = icone(false);
    Image2 = icone(true);

    grid::DataGrid& g = *l.DBGrid1;
    g.setMultiSelect(true);
    g.setReadOnly(true);
    g.column(kColunaPagFor).alignment = plat::db::Alignment::Center;
    g.columnsChanged();
    // The PagFor column shows its mark; the colours of the rows stay the list's.
    auto cores = g.model().onCellStyle;
    // The earlier style handler is captured as a copy and called first. Calling the model's member
    // from inside the lambda instead would call the lambda itself without end.
    g.model().onCellStyle = [this, cores](const grid::CellInfo& c, grid::CellStyle& s) {
        if (cores) cores(c, s);
        if (c.column != kColunaPagFor) return;
        const Variant retorno = c.value(QStringLiteral("RETORNO"));
        // Null, empty and "0" (spaces around it ignored) give the grey ring; another value, such
        // as "2", gives the amber disc.
        const bool aguardando = !retorno.isEmptyOrNull() && retorno.toString().trimmed() != u"0";
        s.icon = aguardando ? Image2 : Image1;
        // Centres the 12-pixel mark in the 40-pixel column: (40 - 12) / 2 = 14. The width is the
        // one eventFilter sets, so the two numbers change together.
        s.iconOffset = QPoint(14, 2);
    };
    // Qt delivers a table's mouse events to its viewport, so a filter on the view itself would not
    // see the releases.
    g.view()->viewport()->installEventFilter(this);

    events(B_Recibo).onClick = [this](QWidget*) { B_ReciboClick(); };
    events(b_solicitacao).onClick = [this](QWidget*) { b_solicitacaoClick(); };
    // Replaces whatever click handler the list's own print button had; onKeyPress below is
    // replaced too, while onCellStyle and onShow are chained.
    events(l.B_Print).onClick = [this](QWidget*) { B_PrintClick(); };
    // Enter in the grid walks its columns; elsewhere it moves to the next control.
    l.onKeyPress = [&l](Form&, QChar& key) {
        static const C_Global_Form::RegrasEnter regras{C_Global_Form::AcaoEnter::ProximaColuna,
                                                       C_Global_Form::AcaoEnter::ProximoControle,
                                                       C_Global_Form::AcaoEnter::ProximaColuna,
                                                       C_Global_Form::AcaoEnter::ProximoControle,
                                                       C_Global_Form::AcaoEnter::ProximoControle};
        C_Global_Form::EnterComoTab(l, key, regras);
    };
    auto mostra = l.onShow;
    // The list's own show handler runs first, then the receipt button's visibility is decided
    // again for this showing.
    l.onShow = [this, mostra](Form& f) {
        if (mostra) mostra(f);
        FormShow();
    };
    // The receipt dialog lives as long as the list.
    F_DataPagamento = plat::ui::createForm(U_Titulo_Pagar_DataPagamento::F_Titulo_Pagar_DataPagamento);
}

// When the list is being destroyed, Qt reaches this child after the list's own members are gone,
// so nothing here may touch lista.
ImpressaoTituloPagar::~ImpressaoTituloPagar() { delete F_DataPagamento; }

bool ImpressaoTituloPagar::eventFilter(QObject* o, QEvent* e)
{
    // Puts the PagFor column back to 40 pixels after a click in the grid, undoing a width the user
    // dragged. The event is passed on, so selection works as usual.
    if (e->type() == QEvent::MouseButtonRelease) lista.DBGrid1->view()->setColumnWidth(kColunaPagFor, 40);
    return QObject::eventFilter(o, e);
}

void ImpressaoTituloPagar::FormShow()
{
    // The setting is read at each show, so a change takes effect the next time the list is shown.
    // A value other than "1", including an empty one, hides the button.
    B_Recibo->setVisible(U_KALVO::LeConfiguracao(QStringLiteral("RECIBO_TITULO_PAGAR")).toString().trimmed() == u"1");
}

plat::report::Report ImpressaoTituloPagar::ppRelatorio()
{
    // Parsed afresh on each call, so the texts B_PrintClick writes into one report don't carry
    // over to the next.
    return plat::report::parseTemplate(listagem());
}

void ImpressaoTituloPagar::B_PrintClick()
{
    TF_Titulo_Pagar& l = lista;
    U_Relatorio_Default::TDataSetPipeline titulos(l.Q_TituloPagar);
    plat::report::Report r = ppRelatorio();
    // The name must equal the template's source, or the detail band and the totals have no data to
    // read.
    plat::report::bindData(r, QStringLiteral("TITULOS"), &titulos);
    // The search's boxes and company as the screen shows them.
    auto marca = [&r](const char* nome, plat::ui::CheckBox* c) {
        plat::report::Printable* p = r.find(QString::fromLatin1(nome));
        // The template ties the boxes to fields; clearing the field makes the box follow the text
        // set here. The name must exist in the template, because the result of find is used
        // unchecked.
        p->field.clear();
        p->text = c->isChecked() ? QStringLiteral("S") : QStringLiteral("N");
    };
    marca("myCheckBox1", l.CheckBox1);
    marca("myCheckBox2", l.CheckBox2);
    marca("myCheckBox3", l.CheckBox3);
    marca("myCheckBox4", l.CheckBox4);
    r.find(QStringLiteral("ppLabelEmpresa"))->text = l.Combo_Empresa->currentText();
    bool logo = false;
    r.beforePrint = [&logo](plat::report::Report& rel) {
        rel.find(QStringLiteral("ppLabelUsuario"))->text = QStringLiteral("Usuário: ") + U_KALVO::UsuarioAtual();
        // Once the logo has loaded it isn't loaded again; after a failed attempt the next call of
        // this handler retries. The flag is a local held by reference, so the handler may run only
        // while B_PrintClick is still active.
        if (!logo) logo = U_Titulo_Pagar_DataPagamento::CarregaLogotipo(rel);
    };
    // Keeps the grid from following the cursor while the report reads the query. Volta enables the
    // controls again even if the preview throws.
    l.Q_TituloPagar->disableControls();
    struct Volta {
        Query& q;
        ~Volta() { q.enableControls(); }
    } volta{*l.Q_TituloPagar};
    U_Preview::Visualiza(r);
}

void ImpressaoTituloPagar::B_ReciboClick()
{
    TF_Titulo_Pagar& l = lista;
    Query& q = *l.Q_TituloPagar;
    if (!q.active() || q.isEmpty()) return;
    const std::vector<int> sel = selecionados(l);
    // The current record must be part of the selection, since the company, the last payment date
    // and the title number in the messages come from it. With records 3 and 7 selected and 5
    // current, the user gets the message and nothing is printed.
    if (sel.empty() || std::find(sel.begin(), sel.end(), q.recNo()) == sel.end()) {
        plat::ui::messageDlg(u("ATENÇÃO: É necessário selecionar o(s) Título(s) !"), plat::ui::MsgType::Information);
        l.setActiveControl(l.DBGrid1->view());
        return;
    }
    // List 0 is emptied before the selected keys go in; otherwise titles from an earlier receipt
    // would still be in it.
    U_KALVO::LimpaClausulaIn(0);
    paraCadaSelecionado(l, [](Query& t) {
        U_KALVO::InsereClausulaIn(0, Variant(t.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).asFloat()));
    });

    TF_Titulo_Pagar_DataPagamento& d = *F_DataPagamento;
    d.Q_Empresa_Report->close();
    d.Q_Empresa_Report->param(QStringLiteral("CODIGO_EMPRESA")).setValue(q.field(QStringLiteral("CODIGO_EMPRESA")).value());
    d.Q_Empresa_Report->open();
    d.Q_Firma->close();
    // Takes the company from the record just opened above, so Q_Empresa_Report has to be opened
    // before Q_Firma.
    d.Q_Firma->param(QStringLiteral("CODIGO_EMPRESA")).setValue(d.Q_Empresa_Report->field(QStringLiteral("CODIGO_EMPRESA")).value());
    d.Q_Firma->open();

    const QString layout = U_KALVO::LeConfiguracao(QStringLiteral("IMPRIME_RECIBO_PAGAR")).toString().trimmed();
    plat::report::Report& relatorio = d.Relatorio(layout);
    // Compares addresses to learn which report the layout setting chose. ppReport4 has its own
    // query and goes straight to the preview, without the date dialog or the check for a paid
    // amount.
    if (&relatorio == &d.ppReport4) {
        d.Q_Recibo_layoutA->close();
        d.Q_Recibo_layoutA->open();
    } else {
        if (TF_Titulo_Pagar_DataPagamento::PedeData(layout)) {
            // Looks up the last payment of the current title alone, even when several are
            // selected. Both halves of the union use the same parameter name, so it is set once.
            Query ultimo;
            ultimo.sql.assign({QString::fromLatin1(kUltimoPagamento)});
            ultimo.param(QStringLiteral("sequencial_titulo_pagar")).setValue(q.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value());
            ultimo.open();
            const plat::db::Field& data = ultimo.field(QStringLiteral("DATA"));
            // MAX without grouping returns one row even when nothing matches, so a title without
            // payments shows up as a null date rather than as an empty result.
            if (ultimo.isEmpty() || data.isNull()) {
                plat::ui::messageDlg(u("Não existe Pagamento nesta data!"), plat::ui::MsgType::Warning);
                return;
            }
            // Offers the last payment date as the dialog's starting value. Leaving the dialog with
            // anything but Ok ends the receipt before its queries are reopened.
            d.data_pagamento->setText(plat::DateTime(data.asFloat()).format(QStringLiteral("dd/mm/yyyy")));
            if (d.showModal() != plat::ui::Result::Ok) return;
        }
        // Q_Recibo must be open before Q_Pagamento, which takes the supplier code from its first
        // record, or null when it has none.
        d.Q_Recibo->close();
        d.Q_Recibo->open();
        d.Q_Pagamento->close();
        d.Q_Pagamento->param(QStringLiteral("codigo_fornecedor")).setValue(d.Q_Recibo->isEmpty()
            ? Variant::null() : d.Q_Recibo->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
        d.Q_Pagamento->param(QStringLiteral("lista_valor_liquidado")).setValue(d.v_lista_valor_liquidado);
        d.Q_Pagamento->open();
        const plat::db::Field& pago = d.Q_Pagamento->field(QStringLiteral("VALOR_PAGO"));
        // A null, zero or negative paid amount stops the print. The message names the current
        // title, whichever of the selected ones lacks the payment.
        if (pago.isNull() || pago.asFloat() <= 0) {
            plat::ui::messageDlg(u("Não existe pagamento para o título ") + q.field(QStringLiteral("NUMERO_TITULO")).asString() + u'!',
                                 plat::ui::MsgType::Warning);
            return;
        }
    }
    // The report belongs to the dialog, which outlives this call, so passing the reference on is
    // enough.
    U_Preview::Visualiza(relatorio);
}

void ImpressaoTituloPagar::b_solicitacaoClick()
{
    TF_Titulo_Pagar& l = lista;
    Query& q = *l.Q_TituloPagar;
    if (!q.active() || q.isEmpty()) return;
    const QString impressora = plat::ui::choosePrinter(u("Solicitação de Cheque"));
    // An empty name means no printer was chosen, and the method ends before anything is printed or
    // marked.
    if (impressora.isEmpty()) return;
    std::vector<qint64> chaves;
    // Keys are gathered up front so that printing and marking work on the same titles and no
    // longer depend on the list's cursor. They are read as floating point, which holds whole
    // numbers exactly up to 2^53.
    paraCadaSelecionado(l, [&](Query& t) { chaves.push_back(qint64(t.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).asFloat())); });
    if (chaves.empty()) return;
    {
        U_Relatorio_Solicitacao_Cheque::TF_Relatorio_Solicitacao_Cheque relatorio;
        relatorio.AbreTitulos(chaves);
        QString erro;
        // The titles are marked only once the request is printed.
        if (!U_Relatorio_Solicitacao_Cheque::ImprimeComImpressorAtual(relatorio, impressora, &erro))
            throw std::runtime_error((u("Solicitação de cheque não impressa: ") + erro).toStdString());
    }
    Query marca;
    marca.sql.assign({QStringLiteral("UPDATE /*PRG #4043*/ KALVO_FIN.TITULO_PAGAR SET PEDIDO_CHEQUE = 1"),
                      QStringLiteral(" WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    // One statement is reused with a new key each time. Setting the mark to 1 again on a title
    // that already has it changes nothing, so a request can be repeated.
    for (qint64 c : chaves) {
        marca.param(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(Variant(std::int64_t(c)));
        marca.execSql();
    }
}

// The new object isn't kept here because the list owns it as a child. Call this once per list: a
// second call would add the buttons and chain the handlers again.
void Instala(TF_Titulo_Pagar& lista) { new ImpressaoTituloPagar(lista); }

ImpressaoTituloPagar* Impressao(TF_Titulo_Pagar& lista)
{
    // Finds the helper by the object name its constructor sets, so the two strings must stay
    // equal. Returns null if Instala has not run for this list.
    return lista.findChild<ImpressaoTituloPagar*>(QStringLiteral("ImpressaoTituloPagar"), Qt::FindDirectChildrenOnly);
}

} // namespace U_Titulo_Pagar_Recibo
