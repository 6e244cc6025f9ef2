/*
 * Lists the rows of kalvo_fis.inconsistencia_contabilizacao in a read-only grid and prints the
 * same rows as a report. The constructor builds the query, the grid and the handlers; FormCreate
 * then fills the header texts and opens the query. Printing goes from B_ImprimeClick to
 * RelatorioDocumento, which has Relatorio build the layout, renders it and hands the pages to the
 * installed Impressora or to the default routine. Grid and report share one cursor,
 * Q_Inconsistencia, so rendering has to detach the grid and put the user's row back afterwards.
 */
#include "frame/U_ProcessarContabilizacaoInconsistencia.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include "frame/U_KALVO.h"
#include "platform/core/QtValues.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_ProcessarContabilizacaoInconsistencia {

TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

// The report reads the list's rows through the dataset's cursor.
class DataSetPipeline : public plat::report::DataSource {
public:
    // Keeps a reference, so the dataset must outlive this object. first and next move the
    // dataset's real cursor, the one the grid follows too.
    explicit DataSetPipeline(plat::db::DataSet& ds) : ds_(ds) {}
    void first() override { ds_.first(); }
    void next() override { ds_.next(); }
    bool eof() const override { return ds_.eof(); }
    bool isEmpty() const override { return ds_.isEmpty(); }
    QVariant value(const QString& field) const override
    {
        const plat::db::Field* f = ds_.findField(field);
        // A field the query does not return gives an invalid QVariant instead of an error.
        return f ? plat::toQVariant(f->value()) : QVariant();
    }

private:
    plat::db::DataSet& ds_;
};

TF_ProcessarContabilizacaoInconsistencia::Impressora& impressoraAtual()
{
    // Created on first use and shared by all instances of the screen. It is returned by reference
    // so that setImpressora can replace it in place.
    static TF_ProcessarContabilizacaoInconsistencia::Impressora i;
    return i;
}

void imprimeNaPadrao(const plat::report::Document& doc)
{
    QString erro;
    // printDocument reports failure through its result and erro; the exception carries that text
    // to whoever started the print.
    if (!plat::report::printDocument(doc, QString(), &erro))
        throw std::runtime_error(("Não foi possível imprimir o relatório: " + erro).toStdString());
}

plat::report::Printable rotulo(const QString& name, const QString& text, QRectF rect, bool bold = false,
                               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    plat::report::Printable p;
    p.name = name;
    p.kind = plat::report::ItemKind::Label;
    p.text = text;
    p.rect = rect;
    p.font.bold = bold;
    p.alignment = align;
    return p;
}

plat::report::Printable campo(const QString& field, QRectF rect,
                              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    plat::report::Printable p;
    // The name comes from the field, so "DATA" becomes "ppDBDATA"; a caller that needs another
    // name sets it on the returned item.
    p.name = QStringLiteral("ppDB") + field;
    p.kind = plat::report::ItemKind::DataText;
    p.field = field;
    p.rect = rect;
    p.font.pointSize = 8;
    p.alignment = align;
    return p;
}

plat::report::Printable linha(double y, double width)
{
    plat::report::Printable p;
    p.kind = plat::report::ItemKind::Line;
    // A rectangle of height 0 across the given width makes the line horizontal.
    p.rect = QRectF(0, y, width, 0);
    return p;
}

} // namespace

// Holds the adapter that Report::data points to, since the report receives only a raw pointer. It
// must be a complete type before the constructor, which creates it with make_unique.
struct TF_ProcessarContabilizacaoInconsistencia::Relatorio_ {
    std::unique_ptr<DataSetPipeline> Q_Relatorio;
};

TF_ProcessarContabilizacaoInconsistencia::Impressora
TF_ProcessarContabilizacaoInconsistencia::setImpressora(Impressora impressora)
{
    // The previous function is handed back so that the caller can reinstall it later. Installing
    // an empty one returns printing to imprimeNaPadrao.
    Impressora anterior = std::move(impressoraAtual());
    impressoraAtual() = std::move(impressora);
    return anterior;
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* owner,
                                                                                   const QString& name)
    : TF_Single_Form5(owner, name), relatorio_(std::make_unique<Relatorio_>())
{
    setCaption(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(885, 560);

    // After the inherited exit button: a divider and the print button.
    ToolBar1->addSeparator();
    B_Imprime = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("B_Imprime"),
                                             QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
    plat::ui::events(B_Imprime).onClick = [this](QWidget*) { B_ImprimeClick(); };

    Q_Inconsistencia = new plat::db::Query(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    // The grid shows descricao, the first 250 characters of the error text, while i.* still brings
    // the whole descricao_erro for the report. A text of 400 characters is therefore cut in the
    // grid's field but complete in the report's.
    Q_Inconsistencia->sql.add(QStringLiteral("select i.*,"));
    Q_Inconsistencia->sql.add(QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"));
    Q_Inconsistencia->sql.add(QStringLiteral("  from kalvo_fis.inconsistencia_contabilizacao i"));
    // The order by fixes the sequence of the grid and of the printed list alike, as both walk this
    // query.
    Q_Inconsistencia->sql.add(QStringLiteral("order by i.data,"));
    Q_Inconsistencia->sql.add(QStringLiteral("         i.especie"));
    DS_Inconsistencia = new plat::db::DataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->setDataSet(Q_Inconsistencia);

    cxGrid1 = new plat::ui::grid::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setReadOnly(true);
    cxGrid1->allowInsert = false;
    cxGrid1->allowDelete = false;
    std::vector<plat::ui::grid::Column> cols;
    // Appends to cols, so the order of the calls is the order of the columns. Captions are read as
    // UTF-8 because of their accents; the field names are plain ASCII.
    const auto coluna = [&](const char* field, const char* caption, int width) {
        plat::ui::grid::Column c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        cols.push_back(c);
    };
    coluna("CODIGO_EMPRESA", "Empresa", 70);
    // cols.back() is the column just added, so the footer settings must stay directly after the
    // CODIGO_EMPRESA call.
    cols.back().footer = plat::ui::grid::Summary::Count;
    cols.back().footerFormat = QStringLiteral("Total:,0");
    coluna("DATA", "Data", 80);
    coluna("CHAVE", "Chave", 80);
    coluna("ESPECIE", "Espécie", 90);
    coluna("DOCUMENTO", "Documento", 110);
    coluna("DESCRICAO", "Descrição", 420);
    cxGrid1->setColumns(std::move(cols));
    cxGrid1->setFooterVisible(true);
    cxGrid1->view()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The last column, the description, takes the width left over, so its 420 does not stay fixed
    // when the form is resized.
    cxGrid1->view()->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setDataSource(DS_Inconsistencia);
    // Below the base's strip, filling the rest of the form.
    C_Global_Form::LayoutTela(*this)->addWidget(cxGrid1, 1);

    // Exit, Esc and Enter as Tab stay the base's; creation and showing chain to it.
    onCreate = [this](plat::ui::Form&) { FormCreate(); };
    // Must be read before onShow is replaced. In the opposite order showHerdado_ would hold the
    // new handler, and FormShow would call itself without end.
    showHerdado_ = onShow;   // none today; kept so FormShow stays "inherited only"
    onShow = [this](plat::ui::Form&) { FormShow(); };
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // Clears the global only when it points to this instance, so destroying another instance
    // leaves it intact.
    if (F_ProcessarContabilizacaoInconsistencia == this) F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    // This handler takes the place of the inherited one in onCreate, so the base's creation work
    // has to be called explicitly.
    TF_Single_Form5::FormCreate();
    const plat::Variant empresa = U_KALVO::EmpresaAtual();
    // A null current company is looked up as 0.
    sEmpresaContabil = U_KALVO::NomeEmpresa(empresa.isNull() ? 0 : empresa.toDouble());
    sPeriodoContabil = U_KALVO::DataHoraServidor().format(QStringLiteral("dd/mm/yyyy")) + QStringLiteral(" a ") +
                       U_KALVO::DataHoraServidor().format(QStringLiteral("dd/mm/yyyy"));
    // The database is first read for the list here, not in the constructor, which only assembles
    // the SQL text.
    Q_Inconsistencia->open();
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    if (showHerdado_) showHerdado_(*this);
}

std::unique_ptr<plat::report::Report> TF_ProcessarContabilizacaoInconsistencia::Relatorio()
{
    using namespace plat::report;
    // Each call replaces the adapter and destroys the one before it, so a Report from an earlier
    // call must no longer be rendered.
    relatorio_->Q_Relatorio = std::make_unique<DataSetPipeline>(*Q_Inconsistencia);
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("Relatorio");
    r->title = QStringLiteral("Relação Inconsistências Contabilização");
    r->orientation = Orientation::Portrait;
    r->margins = Margins{6.35, 6.35, 6.35, 19.05};
    r->data = relatorio_->Q_Relatorio.get();
    // Read after the orientation and margins are set; the title, the lines and the description
    // column are sized from it.
    const double w = r->bandWidth();

    Band& header = r->addBand(BandKind::PageHeader, 30, QStringLiteral("ppHeaderBand1"));
    Printable titulo = rotulo(QStringLiteral("ppLabelTitulo"), r->title, QRectF(0, 0, w, 8), true,
                              Qt::AlignCenter);
    titulo.font.pointSize = 12;
    header.add(titulo);
    header.add(rotulo(QStringLiteral("ppLabelEmpresa"), QStringLiteral("Empresa:"), QRectF(0, 10, 20, 5), true));
    // Left empty here and filled by beforePrint, which looks the item up by this name; pplbPeriodo
    // works the same way. A renamed item would print blank, since a failed find is skipped.
    header.add(rotulo(QStringLiteral("pplbEmpresa"), QString(), QRectF(21, 10, w - 21, 5)));
    header.add(rotulo(QStringLiteral("ppLabelPeriodo"), QStringLiteral("Período:"), QRectF(0, 16, 20, 5), true));
    header.add(rotulo(QStringLiteral("pplbPeriodo"), QString(), QRectF(21, 16, w - 21, 5)));
    header.add(linha(23, w));
    // Column positions shared by the captions and the detail.
    const double xEmp = 0, xData = 20, xChave = 42, xEsp = 62, xDoc = 88, xDesc = 114;
    // Columns are 2 units apart: Empresa covers 0 to 18, Data 20 to 40, Chave 42 to 60, Espécie 62
    // to 86, Documento 88 to 112, and Descrição runs from 114 to w. The detail band repeats these
    // widths, so a change here has to be made there as well.
    header.add(rotulo(QStringLiteral("ppLabelColEmpresa"), QStringLiteral("Empresa"), QRectF(xEmp, 24, 18, 5), true,
                      Qt::AlignRight | Qt::AlignVCenter));
    header.add(rotulo(QStringLiteral("ppLabelColData"), QStringLiteral("Data"), QRectF(xData, 24, 20, 5), true));
    header.add(rotulo(QStringLiteral("ppLabelColChave"), QStringLiteral("Chave"), QRectF(xChave, 24, 18, 5), true,
                      Qt::AlignRight | Qt::AlignVCenter));
    header.add(rotulo(QStringLiteral("ppLabelColEspecie"), QStringLiteral("Espécie"), QRectF(xEsp, 24, 24, 5), true));
    header.add(rotulo(QStringLiteral("ppLabelColDocumento"), QStringLiteral("Documento"), QRectF(xDoc, 24, 24, 5), true));
    header.add(rotulo(QStringLiteral("ppLabelColDescricao"), QStringLiteral("Descrição"), QRectF(xDesc, 24, w - xDesc, 5),
                      true));
    // The texts are read from the form when the header prints, not when the layout is built. The
    // lambda captures this, so the form must outlive the Report.
    header.beforePrint = [this](Band& b, const PrintContext&) {
        // RelatorioBeforePrint: company and period of the list.
        if (Printable* p = b.find(QStringLiteral("pplbEmpresa"))) p->text = sEmpresaContabil;
        if (Printable* p = b.find(QStringLiteral("pplbPeriodo"))) p->text = sPeriodoContabil;
    };

    Band& detail = r->addBand(BandKind::Detail, 5, QStringLiteral("ppDetailBand1"));
    // Top alignment keeps the short values level with the first line of a description that wraps.
    detail.add(campo(QStringLiteral("CODIGO_EMPRESA"), QRectF(xEmp, 0, 18, 5), Qt::AlignRight | Qt::AlignTop));
    detail.add(campo(QStringLiteral("DATA"), QRectF(xData, 0, 20, 5), Qt::AlignLeft | Qt::AlignTop));
    detail.add(campo(QStringLiteral("CHAVE"), QRectF(xChave, 0, 18, 5), Qt::AlignRight | Qt::AlignTop));
    detail.add(campo(QStringLiteral("ESPECIE"), QRectF(xEsp, 0, 24, 5), Qt::AlignLeft | Qt::AlignTop));
    detail.add(campo(QStringLiteral("DOCUMENTO"), QRectF(xDoc, 0, 24, 5), Qt::AlignLeft | Qt::AlignTop));
    // Uses the full DESCRICAO_ERRO, not the shortened DESCRICAO of the grid, and wraps it within
    // its column.
    Printable memo = campo(QStringLiteral("DESCRICAO_ERRO"), QRectF(xDesc, 0, w - xDesc, 5), Qt::AlignLeft | Qt::AlignTop);
    memo.name = QStringLiteral("ppDBMemoDescricaoErro");
    memo.wordWrap = true;
    detail.add(memo);

    Band& footer = r->addBand(BandKind::PageFooter, 10, QStringLiteral("ppFooterBand1"));
    footer.add(linha(1, w));
    footer.add(rotulo(QStringLiteral("ppLabelProduto"), QStringLiteral("Kalvo - Sistemas Corporativos - RB"),
                      QRectF(0, 2, 70, 5)));
    Printable emissao;
    emissao.name = QStringLiteral("ppSystemEmissao");
    emissao.kind = ItemKind::SystemData;
    emissao.system = SystemValue::DateTime;
    emissao.text = QStringLiteral("Emissão: %1");
    emissao.rect = QRectF(75, 2, 60, 5);
    footer.add(emissao);
    Printable pagina;
    pagina.name = QStringLiteral("ppSystemPagina");
    pagina.kind = ItemKind::SystemData;
    pagina.system = SystemValue::PageNumber;
    pagina.text = QStringLiteral("Pag.: %1");
    // Starting at w - 30 with a width of 30, the right-aligned page number ends flush with the
    // band's right edge.
    pagina.rect = QRectF(w - 30, 2, 30, 5);
    pagina.alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.add(pagina);
    // The returned Report still depends on this form, through its data pointer and the header's
    // lambda.
    return r;
}

plat::report::Document TF_ProcessarContabilizacaoInconsistencia::RelatorioDocumento()
{
    auto r = Relatorio();
    // Taken before rendering, because the report moves the cursor through the rows.
    plat::db::Bookmark onde = Q_Inconsistencia->bookmark();
    // Keeps the grid from following the cursor row by row while the report is rendered.
    Q_Inconsistencia->disableControls();
    plat::report::Document doc;
    try {
        doc = r->render();
    } catch (...) {
        // Controls must be enabled on this path too, or the grid would stay detached from the
        // query after a failed render.
        Q_Inconsistencia->enableControls();
        throw;
    }
    // The cursor goes back before the controls are enabled, so the grid wakes up on the row the
    // user had selected. A bookmark that is no longer valid is skipped.
    if (Q_Inconsistencia->bookmarkValid(onde)) Q_Inconsistencia->gotoBookmark(onde);
    Q_Inconsistencia->enableControls();
    return doc;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    // Straight to the printer, no preview.
    const plat::report::Document doc = RelatorioDocumento();
    // The installed function replaces the default printing entirely and receives the finished
    // pages, rendered before either route starts.
    if (impressoraAtual()) impressoraAtual()(doc);
    else imprimeNaPadrao(doc);
}

} // namespace U_ProcessarContabilizacaoInconsistencia
