// Report bases and listings, the print dialogs' click guard, the preview window and the export
// operations, offscreen against a fresh company database.
#include "tests/support/LibraryTestSupport.h"

#include <stdexcept>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>
#include "frame/C_EntryGrid2.h"
#include "frame/C_Global_Form.h"
#include "frame/C_Print_Form.h"
#include "frame/C_Print_Form5.h"
#include "frame/U_Listagem.h"
#include "frame/U_Listagem5.h"
#include "frame/U_Preview.h"
#include "frame/U_RelatorioExportar.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/grid/DataGrid.h"

using namespace plat::ui;
using plat::report::Orientation;
using U_Listagem5::TipoGrid;
namespace grid = plat::ui::grid;

namespace {

using kalvotest::pdfText;
using kalvotest::run;

// QBuffer writes straight into out, so the PNG bytes are complete once save() returns. The result
// is used as the blob stored in the LOGOTIPO column.
QByteArray png(const QImage& img)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// A print screen whose print action counts its runs; it may click its own button again while
// running (a second click arriving mid-action) or fail.
class TelaImpressao : public C_Print_Form::TF_Print_Form {
public:
    // Edit1 gives the screen a control that can hold the focus, so that a click on B_Imprime has
    // to leave it first. The test sets the two switches after construction, and the handler reads
    // them at each click.
    TelaImpressao() : TF_Print_Form(nullptr, QStringLiteral("F_TelaImpressao"))
    {
        Edit1 = new Edit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        C_Global_Form::LayoutTela(*this)->addWidget(Edit1);
        events(B_Imprime).onClick = [this](QWidget*) {
            // The count goes up before the nested click and the throw. A nested click that got
            // through would therefore show as an extra run, and a failing run still counts.
            ++execucoes;
            if (reentra) B_Imprime->click();
            if (falha) throw std::runtime_error("falha na impressão");
        };
    }
    Edit* Edit1;
    int execucoes = 0;
    bool reentra = false;
    bool falha = false;
};

} // namespace

// Fixture for the whole suite: 70 generated entities, the query q open on them, and the grid g
// reading q through fonte. Tests that need other rows reopen q with abre(), and the grid follows
// because it stays attached to the same query.
class Impressao : public librarytest::LibraryTest {
protected:
    Impressao() : librarytest::LibraryTest(true)
    {
        sync();
        plat::db::Query ins;
        ins.sql.add("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO, ATIVA) "
                    "VALUES (:id, :nome, :doc, :tipo, :ativa)");
        // Numbers are padded to three digits, so i = 6 gives id 8006, "Cliente 006",
        // "00.000.006/0001-00", TIPO "F" and ATIVA 0, while i = 7 gives TIPO "C" and ATIVA 1. The
        // same prepared text runs 70 times with new parameters.
        for (int i = 1; i <= 70; ++i) {
            ins.param("id").setAsInteger(8000 + i);
            ins.param("nome").setAsString(QStringLiteral("Cliente %1").arg(i, 3, 10, QChar(u'0')));
            ins.param("doc").setAsString(QStringLiteral("00.000.%1/0001-00").arg(i, 3, 10, QChar(u'0')));
            ins.param("tipo").setAsString(i % 2 ? "C" : "F");
            ins.param("ativa").setAsInteger(i % 3 ? 1 : 0);
            ins.execSql();
        }
        abre(q, "WHERE ID_ENTIDADE BETWEEN 8001 AND 8070");   // the generated ones only
        fonte.setDataSet(&q);
        g.setDataSource(&fonte);
    }

    // Closes first, so that it also works on a query that is already open, and replaces the whole
    // SQL text. The fixed ORDER BY matters: the page tests expect certain clients to be the first
    // and last of a page.
    static void abre(plat::db::Query& query, const QString& where)
    {
        query.close();
        query.sql.assign({"SELECT ID_ENTIDADE, NOME, CNPJ_CPF, TIPO, ATIVA FROM KALVO_VEN.ENTIDADE", where,
                          "ORDER BY ID_ENTIDADE"});
        query.open();
    }

    // Columns of the grid: field and width in pixels (hidden when the width is negative).
    void colunas(const std::vector<std::pair<QString, int>>& cols)
    {
        std::vector<grid::Column> out;
        for (const auto& [campo, largura] : cols) {
            grid::Column c;
            c.fieldName = campo;
            // The caption is the field name in lower case, so a test can tell a printed heading
            // ("nome") from the field name that ColunasImpressas() returns ("NOME").
            c.caption = campo.toLower();
            // A hidden column keeps its width: -120 becomes width 120 with visible false. The
            // listings that print hidden columns still need a width to lay them out. A width of 0
            // also counts as hidden.
            c.width = std::abs(largura);
            c.visible = largura > 0;
            out.push_back(c);
        }
        g.setColumns(std::move(out));
    }

    // Stores a plain 120 x 60 picture as the company logo. The UPDATE has no WHERE, so each row of
    // EMPRESA gets it. Call it before the report's first Render(), since a report tries to load
    // the logo just once.
    void logotipo()
    {
        QImage img(120, 60, QImage::Format_RGB32);
        img.fill(QColor(20, 60, 140));
        plat::db::Query upd;
        upd.sql.add("UPDATE KALVO_FIS.EMPRESA SET LOGOTIPO = :logo");
        upd.param("logo").setAsBlob(png(img));
        upd.execSql();
    }

    // Keep this order of declaration. Members are destroyed in reverse, so the grid goes before
    // the data source it points to, and the data source before the query.
    plat::db::Query q;
    plat::db::DataSource fonte;
    grid::DataGrid g;
    // Scratch folder for the exported files, removed together with the fixture. Each test gets its
    // own, which lets some tests compare the folder's whole list of files.
    QTemporaryDir dir;
};

// ---------------------------------------------------------------- listings

struct LarguraCase {
    const char* nome;
    std::vector<int> larguras;       // pixels of ID_ENTIDADE, NOME, CNPJ_CPF, TIPO
    Orientation orientacao;
    // Fields expected on paper, in print order.
    QStringList impressas;
};
// GoogleTest finds this overload through the argument's type and shows the case name in its
// messages instead of a dump of bytes.
void PrintTo(const LarguraCase& c, std::ostream* os) { *os << c.nome; }

class ListagemLargura : public Impressao, public ::testing::WithParamInterface<LarguraCase> {};

TEST_P(ListagemLargura, TurnsLandscapeOnceAndDropsWhatStillDoesNotFit)
{
    const LarguraCase& c = GetParam();
    const QStringList campos{"ID_ENTIDADE", "NOME", "CNPJ_CPF", "TIPO"};
    std::vector<std::pair<QString, int>> cols;
    // A case may give fewer widths than there are fields; just the leading columns are then built.
    // Widths {1200, 100} make a grid of ID_ENTIDADE and NOME.
    for (size_t i = 0; i < c.larguras.size(); ++i) cols.emplace_back(campos[int(i)], c.larguras[i]);
    colunas(cols);

    U_Listagem5::TF_Listagem5 r;
    // Taken before CriaRelatorio(), which may turn the page and move the page number. The check
    // below compares the two positions: shifted by 87.0 on a landscape page, unmoved on a portrait
    // one.
    const double direitaRetrato = r.QRSysData2->right();
    r.CriaRelatorio(g, TipoGrid::TableView);
    EXPECT_EQ(r.Report.orientation, c.orientacao);
    EXPECT_EQ(r.ColunasImpressas(), c.impressas);
    // The page number keeps its place at the right edge on either page.
    EXPECT_NEAR(r.QRSysData2->right() - direitaRetrato,
                c.orientacao == Orientation::Landscape ? 87.0 : 0.0, 0.01);
    // bandWidth() is read after the build, so the limit is that of the final orientation. Columns
    // that went past it must have been dropped, not clipped.
    for (const auto& item : r.DetailBand1->items) EXPECT_LE(item.right(), r.Report.bandWidth());
    // A dropped column must lose its heading too, or headings and values would no longer line up.
    EXPECT_EQ(r.ColumnHeaderBand1->items.size(), r.DetailBand1->items.size());
}

// Taken together the cases bracket both limits: 600 pixels fit in portrait and 900 do not; 900 fit
// in landscape and 1200 do not. With {400, 400, 400, 100} the third column would reach 1200 and is
// skipped, but the fourth ends at 900 and stays. An oversized first column is dropped as well, and
// the page remains landscape.
INSTANTIATE_TEST_SUITE_P(
    Colunas, ListagemLargura,
    ::testing::Values(
        LarguraCase{"FitsPortrait", {200, 200, 200}, Orientation::Portrait, {"ID_ENTIDADE", "NOME", "CNPJ_CPF"}},
        LarguraCase{"ThirdColumnTurnsLandscape", {300, 300, 300}, Orientation::Landscape,
                    {"ID_ENTIDADE", "NOME", "CNPJ_CPF"}},
        LarguraCase{"WideColumnDroppedNarrowerLaterKept", {400, 400, 400, 100}, Orientation::Landscape,
                    {"ID_ENTIDADE", "NOME", "TIPO"}},
        LarguraCase{"FirstColumnWiderThanLandscapeDropped", {1200, 100}, Orientation::Landscape, {"NOME"}}),
    [](const auto& info) { return std::string(info.param.nome); });

struct TipoCase {
    const char* nome;
    bool antiga;                  // TF_Listagem
    // Has no effect when antiga is true, because the old listing's CriaRelatorio() takes no kind
    // of grid.
    TipoGrid tipo;
    QStringList impressas;
    Qt::Alignment nome_;          // alignment of the text column NOME
};
void PrintTo(const TipoCase& c, std::ostream* os) { *os << c.nome; }

class ListagemTipos : public Impressao, public ::testing::WithParamInterface<TipoCase> {};

TEST_P(ListagemTipos, ColumnsTakenAndAlignedByKindOfGrid)
{
    const TipoCase& c = GetParam();
    // CNPJ_CPF is the hidden column; its presence in the result tells whether a listing honours
    // the grid's visibility.
    colunas({{"ID_ENTIDADE", 80}, {"NOME", 200}, {"CNPJ_CPF", -120}, {"ATIVA", 50}});
    // Index 1 is NOME. Centre differs from both the left and the right that the new listing gives
    // to text, so a column alignment carried over by mistake would show.
    g.column(1).alignment = plat::db::Alignment::Center;   // the old listing keeps the column's own
    // Owns the report after the branch ends. detalhe is a bare pointer into that report, so it
    // would dangle if the listing died with the local l.
    std::unique_ptr<U_Relatorio_Default::TF_Relatorio_Default> r;
    plat::report::Band* detalhe = nullptr;
    QStringList impressas;
    if (c.antiga) {
        auto l = std::make_unique<U_Listagem::TF_Listagem>();
        l->CriaRelatorio(g);
        impressas = l->ColunasImpressas();
        detalhe = l->DetailBand1;
        r = std::move(l);
    } else {
        auto l = std::make_unique<U_Listagem5::TF_Listagem5>();
        l->CriaRelatorio(g, c.tipo);
        impressas = l->ColunasImpressas();
        detalhe = l->DetailBand1;
        r = std::move(l);
    }
    EXPECT_EQ(impressas, c.impressas);
    const plat::report::Printable* nome = detalhe->find("Campo_NOME");
    ASSERT_NE(nome, nullptr);
    // The mask strips the vertical bits, which say nothing about the kind of grid and would make a
    // plain comparison fail.
    EXPECT_EQ(nome->alignment & Qt::AlignHorizontal_Mask, c.nome_);
    const plat::report::Printable* id = detalhe->find("Campo_ID_ENTIDADE");
    ASSERT_NE(id, nullptr);
    // The numeric column is checked for the new listing alone, which aligns it right for each of
    // the three kinds of grid.
    if (!c.antiga) {
        EXPECT_EQ(id->alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
}

// The first case differs from the others by class, the rest by kind of grid. A plain grid and a
// table view both print the hidden column but align text to opposite sides; a banded view aligns
// like the table view and leaves the hidden column out.
INSTANTIATE_TEST_SUITE_P(
    Grades, ListagemTipos,
    ::testing::Values(
        TipoCase{"OldListingSkipsHiddenKeepsOwnAlignment", true, TipoGrid::DBGrid, {"ID_ENTIDADE", "NOME", "ATIVA"},
                 Qt::AlignHCenter},
        TipoCase{"DataGridPrintsHiddenTextLeft", false, TipoGrid::DBGrid,
                 {"ID_ENTIDADE", "NOME", "CNPJ_CPF", "ATIVA"}, Qt::AlignLeft},
        TipoCase{"TableViewPrintsHiddenTextRight", false, TipoGrid::TableView,
                 {"ID_ENTIDADE", "NOME", "CNPJ_CPF", "ATIVA"}, Qt::AlignRight},
        TipoCase{"BandedViewSkipsHidden", false, TipoGrid::BandedTableView, {"ID_ENTIDADE", "NOME", "ATIVA"},
                 Qt::AlignRight}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Impressao, EmptyDatasetPrintsNothingWithTheOldListingAndAnEmptyPageWithTheNew)
{
    // Reopens the fixture's own query with a condition no generated row meets, so the grid keeps
    // its source and its columns and merely has no rows.
    abre(q, "WHERE ID_ENTIDADE < 0");
    colunas({{"ID_ENTIDADE", 80}, {"NOME", 200}});
    U_Listagem::TF_Listagem antiga;
    antiga.CriaRelatorio(g);
    EXPECT_EQ(antiga.Render().pageCount(), 0);
    U_Listagem5::TF_Listagem5 nova;
    nova.CriaRelatorio(g, TipoGrid::TableView);
    // The render time is passed in, which keeps the result independent of the clock. The page must
    // exist before texts(0) may be read, hence the ASSERT that follows.
    const plat::report::Document doc = nova.Render(QDateTime(QDate(2026, 12, 15), QTime(9, 5)));
    ASSERT_EQ(doc.pageCount(), 1);
    // The heading's caption is what proves that the page carries its column headings even without
    // a row beneath them.
    EXPECT_TRUE(doc.texts(0).contains("nome"));
}

TEST_F(Impressao, GridWithoutDatasetBuildsNoColumns)
{
    // This grid has a column but no data source. The column alone must not produce a field, and
    // the report must be left without data instead of pointing at something stale.
    grid::DataGrid solto;
    solto.addColumn("NOME", "Nome", 100);
    U_Listagem5::TF_Listagem5 r;
    r.CriaRelatorio(solto, TipoGrid::TableView);
    EXPECT_TRUE(r.DetailBand1->items.empty());
    EXPECT_EQ(r.Report.data, nullptr);
}

TEST_F(Impressao, WideListingToPdfWithLogoTitleSystemDateAndPages)
{
    // The logo has to be in the database before Render(), which is when the report fetches it.
    logotipo();
    // The first four widths add up to 900 pixels and fit a landscape page; ATIVA would bring the
    // total to 1300, so it is the one column reported as omitted.
    colunas({{"ID_ENTIDADE", 120}, {"NOME", 420}, {"CNPJ_CPF", 300}, {"TIPO", 60}, {"ATIVA", 400}});
    U_Listagem5::TF_Listagem5 r;
    r.CriaRelatorio(g, TipoGrid::TableView);
    r.setTitulo("Listagem Entidades");
    ASSERT_EQ(r.Report.orientation, Orientation::Landscape);
    EXPECT_EQ(r.ColunasOmitidas(), QStringList{"ATIVA"});

    // The fixed date and time come back in the "Emissão" line checked further down.
    const plat::report::Document doc = r.Render(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    ASSERT_EQ(doc.pageCount(), 3);   // 70 rows, 31 to a landscape page
    EXPECT_GT(doc.pageSize.width(), doc.pageSize.height());
    // Looks for an image item that really holds a picture. An image item with a null image would
    // mean that the logo box was placed but the blob was not loaded.
    bool temLogo = false;
    for (const auto& it : doc.pages[0].items)
        if (it.kind == plat::report::ItemKind::Image && !it.image.isNull()) temLogo = true;
    EXPECT_TRUE(temLogo);
    EXPECT_EQ(r.QRImage1Tag, 1);

    const QString pdf = dir.filePath("listagem.pdf");
    QString erro;
    ASSERT_TRUE(plat::report::writePdf(doc, pdf, &erro)) << erro.toStdString();
    // The text is read back from the finished file, so these checks cover the PDF writer as well
    // as the layout. Empty text is taken as a sign that the external tool is not installed.
    const QString p1 = pdfText(pdf, 1);
    ASSERT_FALSE(p1.isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (const char* esperado : {"Listagem Entidades", "KALVO - Sistemas Corporativos", "id_entidade", "nome",
                                 "cnpj_cpf", "Cliente 001", "00.000.031/0001-00", "Cliente 031"})
        EXPECT_TRUE(p1.contains(QString::fromUtf8(esperado))) << esperado << "\n" << p1.toStdString();
    EXPECT_FALSE(p1.contains("ativa"));
    // Row 32 opens the second page, so finding it here would mean that the page break had moved.
    EXPECT_FALSE(p1.contains("Cliente 032"));
    // The gap between label and value is matched with \s+ because the text extraction decides how
    // many blanks it puts there. In the page checks, \b keeps "1" from matching the start of "10".
    EXPECT_TRUE(p1.contains(QRegularExpression(QString::fromUtf8("Emissão:\\s+15/12/2026 10:30:00"))));
    EXPECT_TRUE(p1.contains(QRegularExpression(QString::fromUtf8("Página:\\s+1\\b"))));
    // Pages one and two take 62 rows, which leaves rows 63 to 70 for the third. Finding the last
    // client there shows that no row was lost at a break.
    const QString p3 = pdfText(pdf, 3);
    EXPECT_TRUE(p3.contains(QRegularExpression(QString::fromUtf8("Página:\\s+3\\b"))));
    EXPECT_TRUE(p3.contains("Cliente 070"));

    // Renders just the first page at a low resolution. With -singlefile the tool adds no page
    // number to the name, so the result is exactly p1.png.
    run(QStringLiteral("pdftoppm"), {"-png", "-r", "60", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("p1")});
    QImage pagina(dir.filePath("p1.png"));
    ASSERT_FALSE(pagina.isNull());
    EXPECT_GT(pagina.width(), pagina.height());
    const QString src = qEnvironmentVariable("KALVO_SOURCE_DIR");
    // The stored picture is replaced only when the source folder is known and the update variable
    // is set; an ordinary run leaves the source tree alone.
    if (!src.isEmpty() && !qEnvironmentVariableIsEmpty("KALVO_UPDATE_REFERENCE")) {
        const QString ref = src + "/tests/frame/reference/listing-landscape-page1.png";
        // QFile::copy() refuses to overwrite, so the old picture has to go first.
        QFile::remove(ref);
        EXPECT_TRUE(QFile::copy(dir.filePath("p1.png"), ref));
    }
}

TEST_F(Impressao, LogoIsLoadedOncePerReportAndAMissingOneLeavesTheBoxEmpty)
{
    // Starts from a known state: whatever logo the company has is cleared before the first report
    // is rendered.
    plat::db::Query limpa;
    limpa.sql.add("UPDATE KALVO_FIS.EMPRESA SET LOGOTIPO = NULL");
    limpa.execSql();
    U_Relatorio_Default5::TF_Relatorio_Default5 sem;
    sem.Render();
    // The tag records the attempt, not its success: it is 1 here although no picture was found.
    // That is why the second Render() of the same object stays without a logo even after
    // logotipo() has stored one.
    EXPECT_EQ(sem.QRImage1Tag, 1);
    EXPECT_TRUE(sem.QRImage1->image.isNull());
    logotipo();
    sem.Render();   // already tried for this report
    EXPECT_TRUE(sem.QRImage1->image.isNull());
    // A new report object starts with its own tag and so reads the logo that is now there.
    U_Relatorio_Default5::TF_Relatorio_Default5 com;
    com.Render();
    EXPECT_FALSE(com.QRImage1->image.isNull());
    U_Relatorio_Default::TF_Relatorio_Default desligado;
    // With the logo box invisible the load is not even tried, and the tag stays 0.
    desligado.QRImage1->visible = false;
    desligado.Render();
    EXPECT_EQ(desligado.QRImage1Tag, 0);
}

// ---------------------------------------------------------------- preview

TEST_F(Impressao, PreviewProducesTheReportAsItOpensAndNavigatesThroughItsButtonsAndKeys)
{
    colunas({{"ID_ENTIDADE", 120}, {"NOME", 300}});
    U_Listagem5::TF_Listagem5 r;
    r.CriaRelatorio(g, TipoGrid::TableView);
    // Shows that the handler ran. Without this flag, a preview that never opened would skip the
    // checks inside the handler and the test would still pass.
    bool viu = false;
    // The handler is registered before Visualiza() because that call shows the window and returns
    // when it is closed. The handler therefore has to do all its work and finish with B_Sair.
    modal->then(
        [&](Form& f) {
            // The cast to a reference throws if a different form turns up under this name, so the
            // checks below cannot run against the wrong window.
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            viu = true;
            EXPECT_TRUE(p.Executed);
            ASSERT_EQ(p.ppViewer1->pageCount(), 2);
            EXPECT_EQ(p.ppViewer1->currentPage(), 1);
            EXPECT_FALSE(p.L_Status->text().isEmpty());
            EXPECT_EQ(p.AdrockComboBox1->currentIndex(), 0);
            EXPECT_EQ(p.ppViewer1->zoomMode(), plat::report::ReportPreview::ZoomMode::PageWidth);

            p.B_ProximaPagina->click();
            EXPECT_EQ(p.NumEdit1->text(), "2");
            // At the last page the button must do nothing, neither wrap round to page 1 nor move
            // past the end.
            p.B_ProximaPagina->click();   // already the last
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            p.B_PrimeiraPagina->click();
            EXPECT_EQ(p.NumEdit1->text(), "1");
            p.B_UltimaPagina->click();
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            p.B_PaginaAnterior->click();
            EXPECT_EQ(p.ppViewer1->currentPage(), 1);

            p.AdrockComboBox1->setCurrentText("50%");
            // Setting the text from code does not send activated(), which Qt keeps for choices
            // made by the user. Emitting it by hand is what runs the zoom handler.
            emit p.AdrockComboBox1->activated(p.AdrockComboBox1->currentIndex());
            EXPECT_NEAR(p.ppViewer1->zoomPercent(), 50, 0.5);
            // After a zoom choice the focus goes back to the page number, where the navigation
            // keys are received.
            EXPECT_EQ(p.activeControl(), p.NumEdit1);
            p.AdrockComboBox1->setCurrentText(QString::fromUtf8("Página Inteira"));
            emit p.AdrockComboBox1->activated(p.AdrockComboBox1->currentIndex());
            EXPECT_EQ(p.ppViewer1->zoomMode(), plat::report::ReportPreview::ZoomMode::WholePage);

            // Keys reach the page-number edit as the user types them.
            ASSERT_EQ(QApplication::focusWidget(), p.NumEdit1);
            // Delivers the key at once, without going through the event queue, so the result can
            // be checked on the next line. The text argument matters for Return, which is sent
            // with "\r" as a keyboard would.
            auto tecla = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
                QKeyEvent e(QEvent::KeyPress, key, mods, text);
                QApplication::sendEvent(p.NumEdit1, &e);
            };
            // With Ctrl, Home and End go to the first and last page of the document; without it
            // they move inside the current page, as checked at 150% below.
            tecla(Qt::Key_End, Qt::ControlModifier);
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            tecla(Qt::Key_Home, Qt::ControlModifier);
            EXPECT_EQ(p.ppViewer1->currentPage(), 1);
            // Scrolling inside a page larger than the view; the page keys cross to the next page.
            p.AdrockComboBox1->setCurrentText("150%");
            emit p.AdrockComboBox1->activated(p.AdrockComboBox1->currentIndex());
            // End stops at the bottom of page 1. From there Page Down opens page 2 at its top, and
            // later Page Up from the top of page 2 lands at the bottom of page 1, so reading
            // carries on without a jump.
            tecla(Qt::Key_End);
            EXPECT_TRUE(p.ppViewer1->atBottom());
            EXPECT_EQ(p.ppViewer1->currentPage(), 1);
            tecla(Qt::Key_PageDown);
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            EXPECT_TRUE(p.ppViewer1->atTop());
            tecla(Qt::Key_Down);
            EXPECT_FALSE(p.ppViewer1->atTop());
            tecla(Qt::Key_Home);
            EXPECT_TRUE(p.ppViewer1->atTop());
            tecla(Qt::Key_PageUp);
            EXPECT_EQ(p.ppViewer1->currentPage(), 1);
            EXPECT_TRUE(p.ppViewer1->atBottom());
            // Typing a number changes nothing by itself; the page is turned when Return arrives.
            p.NumEdit1->setText("2");
            tecla(Qt::Key_Return, Qt::NoModifier, "\r");
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            p.NumEdit1->setText("99");   // no such page: stays and shows where it is
            tecla(Qt::Key_Return, Qt::NoModifier, "\r");
            EXPECT_EQ(p.ppViewer1->currentPage(), 2);
            EXPECT_EQ(p.NumEdit1->text(), "2");

            (*dialogs).answer(Result::Cancel);   // the printer choice, cancelled: nothing prints
            p.B_Imprime->click();
            // Closes the window and so lets Visualiza() return to the test.
            p.B_Sair->click();
        },
        "F_Preview");
    U_Preview::Visualiza(r);
    EXPECT_TRUE(viu);
    EXPECT_EQ(U_Preview::F_Preview, nullptr);
    // The printer choice must be the one dialog of the whole session: cancelling it brings up no
    // message, and neither does anything done before it.
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.kind, DialogKind::Printer);
}

TEST_F(Impressao, ListPrintOfTheListBasesOpensTheListingInThePreview)
{
    colunas({{"ID_ENTIDADE", 120}, {"NOME", 300}, {"CNPJ_CPF", -120}});
    // Installing an empty function hands back the previous one, which is kept for later. It also
    // clears the slot, so the printing below can come only from what InstalaImpressorListagem()
    // puts there.
    C_EntryGrid2::ImpressorListagem anterior = C_EntryGrid2::DefineImpressorListagem({});
    U_Listagem5::InstalaImpressorListagem();
    // Puts the previous function back however the test ends, including an exception. It holds a
    // reference, so anterior must be declared before restaura and outlive it.
    struct Restaura {
        C_EntryGrid2::ImpressorListagem& i;
        ~Restaura() { C_EntryGrid2::DefineImpressorListagem(std::move(i)); }
    } restaura{anterior};
    // Both origins print the same grid, whose CNPJ_CPF is hidden. The flag says whether that
    // column is expected on paper: left out for Grid, printed for TableView.
    for (auto [origem, oculta] : {std::pair{C_EntryGrid2::OrigemListagem::Grid, false},
                                  std::pair{C_EntryGrid2::OrigemListagem::TableView, true}}) {
        modal->then(
            [&, oculta](Form& f) {
                auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
                const QStringList textos = p.ppViewer1->document().texts(0);
                EXPECT_TRUE(textos.contains("Listagem Entidades"));
                // Compares presence with expectation, so one line covers both directions: a
                // missing heading fails for TableView and an extra one fails for Grid.
                EXPECT_EQ(textos.contains("cnpj_cpf"), oculta);
                p.B_Sair->click();
            },
            "F_Preview");
        // Goes through the installed function, as a list screen would, and not through the listing
        // class directly. The title passed here is the one looked for on the page.
        C_EntryGrid2::ImpressorAtual()(g, origem, "Listagem Entidades");
    }
}

// ---------------------------------------------------------------- print dialogs

struct GuardaCase {
    const char* nome;
    bool reentra;
    bool falha;
    bool saidaRecusa;     // the focused edit refuses to be left
    int execucoes;        // after two separate clicks
    // Exceptions that reach the handler over both clicks.
    int erros;
};
void PrintTo(const GuardaCase& c, std::ostream* os) { *os << c.nome; }

class GuardaBotoes : public Impressao, public ::testing::WithParamInterface<GuardaCase> {};

TEST_P(GuardaBotoes, OneActionAtATimeAndTheFlagAlwaysClears)
{
    const GuardaCase& c = GetParam();
    int erros = 0;
    // Receives what the event handlers throw, so a failing action is counted here and does not end
    // the test.
    ScopedExceptionHandler captura([&](const std::exception&, QObject*) { ++erros; });
    std::unique_ptr<TelaImpressao> f(createForm<TelaImpressao>());
    f->reentra = c.reentra;
    f->falha = c.falha;
    ASSERT_TRUE(showAndActivate(f.get()));
    // The focus starts in the edit, so each click on the button must first get it to let go, which
    // runs its onExit.
    f->setActiveControl(f->Edit1);
    if (c.saidaRecusa) events(f->Edit1).onExit = [](QWidget*) { throw std::runtime_error("valor inválido"); };
    f->B_Imprime->click();
    // Checked after each click. A flag left set would make the second click be ignored, and the
    // run count would stop at 1.
    EXPECT_FALSE(f->BotaoClicado);
    f->B_Imprime->click();
    EXPECT_FALSE(f->BotaoClicado);
    EXPECT_EQ(f->execucoes, c.execucoes);
    EXPECT_EQ(erros, c.erros);
    // A refused exit must leave the user in the field that refused; in the other cases the focus
    // must have moved on.
    EXPECT_EQ(f->activeControl() == f->Edit1, c.saidaRecusa);
}

// The counts cover two clicks. The nested click adds nothing, so the first case ends at 2 runs and
// not more. A failing action runs and fails twice. A refused exit raises two errors, and the
// action itself is not reached.
INSTANTIATE_TEST_SUITE_P(
    Cliques, GuardaBotoes,
    ::testing::Values(GuardaCase{"ClickDuringTheActionIsIgnored", true, false, false, 2, 0},
                      GuardaCase{"FailingActionClearsTheFlag", false, true, false, 2, 2},
                      GuardaCase{"RefusedExitEndsTheClick", false, false, true, 0, 2}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Impressao, EnterInAMemoMovesOnInTheOldDialogAndStaysInTheNewOne)
{
    std::unique_ptr<C_Print_Form::TF_Print_Form> antiga(createForm<C_Print_Form::TF_Print_Form>());
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> nova(createForm<C_Print_Form5::TF_Print_Form5>());
    // isHidden() answers for the button itself, even while its form has not been shown.
    // isVisible() would be false for each control at this point and prove nothing.
    EXPECT_TRUE(nova->B_Exportar->isHidden());
    EXPECT_TRUE(nova->B_Envia->isHidden());
    EXPECT_EQ(nova->PopupMenu1, nullptr);
    EXPECT_NE(antiga->PopupMenu1, nullptr);
    for (auto [form, mantem] : {std::pair<C_Print_Form::TF_Print_Form*, bool>{antiga.get(), false},
                                std::pair<C_Print_Form::TF_Print_Form*, bool>{nova.get(), true}}) {
        EXPECT_EQ(form->caption(), "Relatorio");
        auto* memo = new Memo(form);
        // Created and laid out after the memo, so that the focus has somewhere to go when Enter
        // moves on. The form is the parent of both controls and deletes them.
        auto* depois = new Edit(form);
        C_Global_Form::LayoutTela(*form)->addWidget(memo);
        C_Global_Form::LayoutTela(*form)->addWidget(depois);
        ASSERT_TRUE(showAndActivate(form));
        form->setActiveControl(memo);
        QChar enter(u'\r');
        // The character is passed by reference, and the handler says through it whether the key is
        // used up. The old dialog changes it and moves the focus; the new one leaves "\r" for the
        // memo to handle as a line break.
        form->FormKeyPress(enter);
        EXPECT_EQ(enter == QChar(u'\r'), mantem);
        EXPECT_EQ(form->activeControl() == memo, mantem);
        // Hidden before the next round, so that the second form can become the active one.
        form->hide();
    }
}

// ---------------------------------------------------------------- export

struct SobrescreveCase {
    const char* nome;
    bool existe;
    // Plays no part when existe is false, since no question is asked then.
    int resposta;         // to the overwrite question
    bool grava;
};
void PrintTo(const SobrescreveCase& c, std::ostream* os) { *os << c.nome; }

class ExportaPdf : public Impressao, public ::testing::WithParamInterface<SobrescreveCase> {};

TEST_P(ExportaPdf, AsksBeforeReplacingAndNoWritesNothing)
{
    const SobrescreveCase& c = GetParam();
    colunas({{"ID_ENTIDADE", 120}, {"NOME", 300}});
    U_Listagem5::TF_Listagem5 r;
    r.CriaRelatorio(g, TipoGrid::TableView);
    const QString destino = dir.filePath("saida.pdf");
    if (c.existe) {
        QFile f(destino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Recognisable old content: if the user answers No, the file must not begin with the PDF
        // signature.
        f.write("antigo");
    }
    // An answer is prepared just for the question that should appear, and a message is expected
    // just when something is written.
    if (c.existe) (*dialogs).answer(c.resposta, QString::fromUtf8("já existe"));
    if (c.grava) dialogs->expect(MsgType::Information, QString::fromUtf8("Relatório exportado com sucesso"));
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    f->exportar_pdf(r.Report, destino);
    QFile lido(destino);
    // In each case a file is there afterwards: new, replaced or kept. Its first five bytes tell
    // which one it is.
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.read(5) == "%PDF-", c.grava);
    EXPECT_EQ(dialogs->texts().contains(QString::fromUtf8("Relatório exportado com sucesso")), c.grava);
    // One dialog for the question and one for the success message: 2 when an existing file is
    // replaced, 1 for a new file, 1 when the old one is kept.
    EXPECT_EQ(dialogs->records().size(), size_t(c.existe) + size_t(c.grava));
}

INSTANTIATE_TEST_SUITE_P(Arquivos, ExportaPdf,
                         ::testing::Values(SobrescreveCase{"NewFile", false, Result::Yes, true},
                                           SobrescreveCase{"ExistingReplaced", true, Result::Yes, true},
                                           SobrescreveCase{"ExistingKept", true, Result::No, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Impressao, PdfOfAReportWithoutPagesIsAnErrorNotASuccess)
{
    abre(q, "WHERE ID_ENTIDADE < 0");
    colunas({{"NOME", 300}});
    // The old listing is used on purpose: with no rows it yields zero pages, whereas the new one
    // would yield an empty page and a valid PDF.
    U_Listagem::TF_Listagem r;
    r.CriaRelatorio(g);
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    EXPECT_THROW(f->exportar_pdf(r.Report, dir.filePath("vazio.pdf")), std::runtime_error);
    // The failure must leave no file behind, and the user must see no message from exportar_pdf()
    // itself: the exception is the whole report.
    EXPECT_FALSE(QFile::exists(dir.filePath("vazio.pdf")));
    EXPECT_TRUE(dialogs->records().empty());
}

TEST_F(Impressao, SpreadsheetExportWritesTheFirstColumnsWidenedByCaptionAndValues)
{
    // The display label, where there is one, takes the place of the field name in the heading row.
    q.field("NOME").displayLabel = "Nome da entidade";
    const QString destino = dir.filePath("entidades.xlsx");
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    dialogs->expect(MsgType::Information, QString::fromUtf8("Relatório exportado com sucesso"));
    // The last argument limits how many leading columns are written: 3 stops before TIPO and
    // ATIVA. Other tests pass 0 and get them all.
    f->exportar_excel(q, destino, 3);
    EXPECT_EQ(dialogs->texts(), QStringList{QString::fromUtf8("Relatório exportado com sucesso")});
    const QString planilha = run("unzip", {"-p", destino, "xl/worksheets/sheet1.xml"});
    // An XLSX file is a zip archive, and its texts may sit in the shared table or in the sheet
    // itself, so both parts are searched.
    const QString textos = run("unzip", {"-p", destino, "xl/sharedStrings.xml"}) + planilha;
    ASSERT_FALSE(planilha.isEmpty()) << "unzip is needed";
    for (const char* esperado : {"ID_ENTIDADE", "Nome da entidade", "CNPJ_CPF", "Cliente 070", "00.000.070/0001-00"})
        EXPECT_TRUE(textos.contains(esperado)) << esperado;
    EXPECT_FALSE(textos.contains("TIPO"));
    EXPECT_FALSE(textos.contains("ATIVA"));
    // Widths: a caption longer than the default widens to its length + 3 (ID_ENTIDADE 14, the
    // label 19); a value longer than the width widens to its length + 10 (the document 28).
    QList<double> larguras;
    QRegularExpression col(QStringLiteral("<col [^>]*width=\"([0-9.]+)\""));
    for (auto it = col.globalMatch(planilha); it.hasNext();) larguras << it.next().captured(1).toDouble();
    ASSERT_EQ(larguras.size(), 3) << planilha.left(600).toStdString();
    const double esperadas[] = {14, 19, 28};
    // The file holds 0.71 more than the width that was asked for, so that is taken off first.
    // Worked out: ID_ENTIDADE has 11 characters, plus 3 makes 14; the label has 16, giving 19; a
    // document has 18, plus 10 makes 28.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(larguras[i] - 0.71, esperadas[i], 0.05) << i;
}

TEST_F(Impressao, SpreadsheetExportWritesTextsThatReadAsDatesOrNumbersAsTypedCells)
{
    plat::db::Query textos;
    // The four values are all text in the database, so any typing seen in the sheet was worked out
    // by the export from how the text reads.
    textos.sql.add("SELECT '15/12/2026' DATA_TEXTO, '1234,56' VALOR_TEXTO, '12.345.678/0001-90' DOC_TEXTO, "
                   "'15/12/2026 08:30:00' MOMENTO FROM DUAL");
    textos.open();
    const QString destino = dir.filePath("textos.xlsx");
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    dialogs->expect(MsgType::Information, QString::fromUtf8("Relatório exportado com sucesso"));
    f->exportar_excel(textos, destino, 0);
    const QString planilha = run("unzip", {"-p", destino, "xl/worksheets/sheet1.xml"});
    ASSERT_FALSE(planilha.isEmpty()) << "unzip is needed";
    // Spreadsheets store a date as a count of days, here measured from 30 December 1899, which
    // gives 46371 for 15/12/2026. Row 1 holds the headings, so the values are in row 2. The style
    // attribute is required because without it the cell would show the bare number.
    const qint64 dia = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15));
    EXPECT_TRUE(planilha.contains(QRegularExpression(QStringLiteral("<c r=\"A2\" s=\"\\d+\"><v>%1</v>").arg(dia))))
        << planilha.toStdString();
    // The decimal comma becomes a point and the cell has no string type, so it can be used in
    // sums.
    EXPECT_TRUE(planilha.contains("<c r=\"B2\"><v>1234.56</v>")) << planilha.toStdString();
    // The document number has digits and separators but is neither a date nor a number, so it must
    // stay a shared string; otherwise its zeros and punctuation would be lost.
    EXPECT_TRUE(planilha.contains("<c r=\"C2\" t=\"s\">")) << planilha.toStdString();
    // The time is the fraction of the day: 08:30 is 8.5 / 24 = 0.35416..., hence the digits after
    // the same day number.
    EXPECT_TRUE(planilha.contains(QRegularExpression(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>%1\\.354").arg(dia))))
        << planilha.toStdString();
}

TEST_F(Impressao, SpreadsheetExportOfAClosedQueryReportsItsOwnMessage)
{
    q.close();
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    dialogs->expect(MsgType::Information, "Erro ao Gerar Arquivo!");
    f->exportar_excel2(q, dir.filePath("x.xlsx"));
    ASSERT_EQ(dialogs->texts().size(), 1);
    // Only the beginning is compared, which leaves the message free to go on with details. No file
    // may be created for a query that has no data to give.
    EXPECT_TRUE(dialogs->texts()[0].startsWith("Erro ao Gerar Arquivo!"));
    EXPECT_FALSE(QFile::exists(dir.filePath("x.xlsx")));
}

TEST_F(Impressao, OpeningTheSpreadsheetAfterExportWarnsWhenNoProgramOpensIt)
{
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    for (bool abre : {true, false}) {
        dialogs->clear();
        QStringList abertos;
        // Swaps the function that opens files for one that notes the path and returns the wanted
        // result, so no real program is started. The previous function is returned and kept.
        C_Print_Form5::AbridorArquivo anterior = C_Print_Form5::DefineAbridorArquivo([&](const QString& c) {
            abertos << c;
            return abre;
        });
        // Each round has its own name, so the second one does not find the first one's file.
        const QString destino = dir.filePath(abre ? "aberta.xlsx" : "fechada.xlsx");
        (*dialogs).answer(Result::Yes, QString::fromUtf8("Deseja visualizar a planilha?"));
        if (!abre) dialogs->expect(MsgType::Warning, QString::fromUtf8("Não foi possível iniciar"));
        f->exportar_excel2(q, destino);
        // Restored before the checks and within the same round, because the lambda refers to
        // abertos, which ends with the round.
        C_Print_Form5::DefineAbridorArquivo(std::move(anterior));
        EXPECT_EQ(abertos, QStringList{destino});
        // The question about viewing comes in both rounds; the warning is added when the opener
        // returns false.
        ASSERT_EQ(dialogs->records().size(), abre ? 1u : 2u);
        EXPECT_EQ(dialogs->records()[0].request.title, QString::fromUtf8(".:: Processo Concluído ::."));
        if (!abre) {
            EXPECT_EQ(dialogs->records()[1].request.title, QString::fromUtf8(".:: Advertência ::."));
        }
    }
}

struct PlanilhaCase {
    const char* nome;
    bool componente;      // exportar_excel2, else exportar_excel
    const char* pedido;   // the name asked for
    const char* gravado;  // the file written
};
void PrintTo(const PlanilhaCase& c, std::ostream* os) { *os << c.nome; }

class ExportaPlanilha : public Impressao, public ::testing::WithParamInterface<PlanilhaCase> {};

// A ".xls" name never gets XLSX content: the file goes out as ".xlsx" and the user is told.
TEST_P(ExportaPlanilha, WritesXlsxUnderAnXlsxNameOnly)
{
    const PlanilhaCase& c = GetParam();
    // The expected rename follows from the two names in the case, so a new case needs no extra
    // flag.
    const bool renomeia = QString(c.pedido) != QString(c.gravado);
    if (renomeia)
        (*dialogs).answer(Result::Ok, QString::fromUtf8("O formato XLS antigo não é gravado: a planilha foi gravada "
                                                        "no formato XLSX como %1.").arg(c.gravado));
    // The two operations end differently: exportar_excel2 asks whether to open the file, and No
    // keeps any program from starting, while exportar_excel just reports success.
    if (c.componente) (*dialogs).answer(Result::No, QString::fromUtf8("Deseja visualizar a planilha?"));
    else (*dialogs).answer(Result::Ok, QString::fromUtf8("Relatório exportado com sucesso"));
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> f(createForm<C_Print_Form5::TF_Print_Form5>());
    if (c.componente) f->exportar_excel2(q, dir.filePath(c.pedido));
    else f->exportar_excel(q, dir.filePath(c.pedido), 0);
    // Comparing the whole folder also shows that no file was left under the ".xls" name that was
    // asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.gravado});
    EXPECT_EQ(dialogs->records().size(), renomeia ? 2u : 1u);
    const QString livro = run("unzip", {"-p", dir.filePath(c.gravado), "xl/workbook.xml"});
    ASSERT_FALSE(livro.isEmpty()) << "unzip is needed";
    // The sheet name is checked for exportar_excel2 alone; the other operation's name is not
    // pinned here.
    if (c.componente) {
        EXPECT_TRUE(livro.contains(QString::fromUtf8("name=\"Relatório\""))) << livro.toStdString();
    }
}

// "LISTA.XLS" becomes "LISTA.xlsx": the old extension is recognised in capitals too, the base name
// keeps its case and the new extension is in lower case.
INSTANTIATE_TEST_SUITE_P(
    Nomes, ExportaPlanilha,
    ::testing::Values(PlanilhaCase{"ComponentXlsx", true, "lista.xlsx", "lista.xlsx"},
                      PlanilhaCase{"ComponentXls", true, "lista.xls", "lista.xlsx"},
                      PlanilhaCase{"ComponentXlsUpperCase", true, "LISTA.XLS", "LISTA.xlsx"},
                      PlanilhaCase{"AutomationXls", false, "lista.xls", "lista.xlsx"}),
    [](const auto& info) { return std::string(info.param.nome); });

// A picture of a widget for the documentation, when KALVO_SCREENSHOTS names a folder.
void guardaImagem(QWidget& w, const char* nome)
{
    const QString pasta = qEnvironmentVariable("KALVO_SCREENSHOTS");
    if (!pasta.isEmpty()) {
        // The folder must already exist, since saving an image does not create it; a picture that
        // cannot be written fails the calling test.
        EXPECT_TRUE(w.grab().save(QDir(pasta).filePath(nome), "PNG")) << nome;
    }
}

TEST_F(Impressao, ExportDialogShowsAWholePathInCaminho)
{
    const QString caminho = QString::fromUtf8("/home/fiscal/Documentos/Relatórios/2026/notas-entrada-dezembro-2026.xlsx");
    modal->then(
        [&](Form& f) {
            auto& d = dynamic_cast<U_RelatorioExportar::TF_RelatorioExportar&>(f);
            d.caminho->setText(caminho);
            // Forces the pending layout now. Without it the field could still have its size from
            // before the layout, and the measurement below would mean nothing.
            d.layout()->activate();
            // The text is measured in the field's own font and must leave more than 10 pixels
            // free, to allow for the frame and margins.
            EXPECT_LT(d.caminho->fontMetrics().horizontalAdvance(caminho), d.caminho->width() - 10)
                << "form " << d.width() << " x " << d.height() << ", Caminho " << d.caminho->width();
            guardaImagem(d, "exportar-dialogo.png");
            d.B_Sair->click();
        },
        "F_RelatorioExportar");
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> base(new C_Print_Form5::TF_Print_Form5(nullptr, "F_Base5"));
    base->finishCreate();
    // No report is passed, since this test looks at the dialog's layout and leaves without saving.
    base->exportar_relatorio(&q, nullptr, 0);
}

// The list's tool bar: its buttons keep the bar's width where the caption fits and widen
// where it would be clipped.
TEST_F(Impressao, ToolBarButtonsWidenOnlyForCaptionsThatDoNotFit)
{
    Form tela(nullptr, QStringLiteral("F_Barra"));
    const C_Global_Form::BarraFerramentas barra = C_Global_Form::MontaBarra(tela, C_Global_Form::EstiloBarra::Novo);
    const char* const legendas[] = {"Executa", "e&Doc", "&Carta Correção", "&Histórico", "E&ventos",
                                    "E&xportar", "Vi&sualizar", "Todos"};
    int largas = 0;
    for (const char* legenda : legendas) {
        SCOPED_TRACE(legenda);
        ToolButton* b = C_Global_Form::AdicionaBotao(*barra.ToolBar1, C_Global_Form::EstiloBarra::Antigo,
                                                     QStringLiteral("B_Teste"), QString::fromUtf8(legenda), {});
        // The "&" marks the shortcut letter and is not drawn, so it is removed before measuring:
        // "E&ventos" is measured as "Eventos".
        const int texto = b->fontMetrics().horizontalAdvance(QString::fromUtf8(legenda).remove(u'&'));
        EXPECT_GT(b->width() - texto, 4);   // the whole caption with some margin
        // 70 is the bar's normal width. Any other width is accepted only if the button's own hint
        // is larger than 70, and then it must equal that hint.
        if (b->width() != 70) {
            EXPECT_GT(b->sizeHint().width(), 70);
            EXPECT_EQ(b->width(), b->sizeHint().width());
            ++largas;
        }
    }
    EXPECT_GE(largas, 1);   // "Carta Correção" does not fit in 70
    // There are eight captions; if none or all of them widened, the rule would not be choosing.
    // Font metrics vary, so the exact number is left open. Change the 8 along with the list.
    EXPECT_LT(largas, 8);
}

struct DialogoCase {
    const char* nome;
    const char* formato;
    const char* caminho;         // relative to the scratch folder; "" for none
    const char* arquivo;         // the file expected; "" for none
    const char* mensagem;        // the first message shown
};
void PrintTo(const DialogoCase& c, std::ostream* os) { *os << c.nome; }

class DialogoExportar : public Impressao, public ::testing::WithParamInterface<DialogoCase> {};

TEST_P(DialogoExportar, SaveWritesTheChosenFormatAtThePath)
{
    const DialogoCase& c = GetParam();
    colunas({{"ID_ENTIDADE", 120}, {"NOME", 300}});
    U_Listagem5::TF_Listagem5 r;
    r.CriaRelatorio(g, TipoGrid::TableView);
    // An empty text in the case becomes an empty path; joining it to the scratch folder would give
    // the folder itself and not the missing path the case is about.
    const QString caminho = *c.caminho ? dir.filePath(c.caminho) : QString();
    // A spreadsheet export ends with a question that needs an answer. The PDF export and the
    // refusal of an empty path end with a plain message.
    if (QString(c.formato) == "Excel" && *c.caminho)
        (*dialogs).answer(Result::No, QString::fromUtf8("Deseja visualizar a planilha?"));
    else
        dialogs->expect(MsgType::Information, QString::fromUtf8(c.mensagem));
    modal->then(
        [&](Form& f) {
            auto& d = dynamic_cast<U_RelatorioExportar::TF_RelatorioExportar&>(f);
            EXPECT_EQ(d.cxComboFormaExportar->currentText(), "Excel");
            EXPECT_TRUE(d.b_detalhe->isHidden());
            EXPECT_EQ(d.B_Localiza->text(), "&Salvar");
            // The global pointer is set while the dialog is open and must be null again once
            // exportar_relatorio() returns, as must the dialog's own.
            ASSERT_NE(C_Print_Form5::F_Print_Form5, nullptr);
            d.cxComboFormaExportar->setCurrentText(c.formato);
            d.caminho->setText(caminho);
            d.B_Localiza->click();
            // When the path is missing, the dialog stays open and puts the focus on the field to
            // be filled in.
            if (!*c.caminho) {
                EXPECT_EQ(d.activeControl(), d.caminho);
            }
            d.B_Sair->click();
        },
        "F_RelatorioExportar");
    std::unique_ptr<C_Print_Form5::TF_Print_Form5> base(new C_Print_Form5::TF_Print_Form5(nullptr, "F_Base5"));
    base->finishCreate();
    // Both sources are handed over, the dataset and the report, because the format is chosen
    // later, inside the dialog.
    base->exportar_relatorio(&q, &r.Report, 0);
    EXPECT_EQ(C_Print_Form5::F_Print_Form5, nullptr);
    EXPECT_EQ(U_RelatorioExportar::F_RelatorioExportar, nullptr);
    ASSERT_FALSE(dialogs->texts().isEmpty());
    EXPECT_TRUE(dialogs->texts()[0].startsWith(QString::fromUtf8(c.mensagem))) << dialogs->texts()[0].toStdString();
    QDir d(dir.path());
    const QStringList arquivos = d.entryList(QDir::Files);
    // The folder must hold exactly the expected file, or nothing at all after a refusal.
    EXPECT_EQ(arquivos, *c.arquivo ? QStringList{c.arquivo} : QStringList{});
}

// The PDF branch adds its extension without looking, so "rel" gives "rel.pdf" and "rel.pdf" gives
// "rel.pdf.pdf", while the spreadsheet goes to the path as typed.
INSTANTIATE_TEST_SUITE_P(
    Formatos, DialogoExportar,
    ::testing::Values(
        DialogoCase{"PdfAppendsExtension", "PDF", "rel", "rel.pdf", "Relatório exportado com sucesso"},
        DialogoCase{"PdfAppendsExtensionEvenWhenPresent", "PDF", "rel.pdf", "rel.pdf.pdf",
                    "Relatório exportado com sucesso"},
        DialogoCase{"ExcelAtThePathAsTyped", "Excel", "planilha.xlsx", "planilha.xlsx", "Exportação concluída!"},
        DialogoCase{"EmptyPathRefused", "PDF", "", "", "Não foi informado o caminho"}),
    [](const auto& info) { return std::string(info.param.nome); });
