/*
 * Builds the common report page and feeds it from a dataset. The constructor lays out header and
 * footer from a Variante, so a derived page changes texts, names and empty-data behaviour without
 * a layout of its own. setDataSet connects the rows through the pipeline, and Render produces the
 * document; just before printing, the title and lines are fitted to the page width and the logo is
 * loaded.
 */
#include "frame/U_Relatorio_Default.h"

#include <exception>
#include "frame/U_KALVO.h"
#include "platform/core/QtValues.h"
#include "platform/db/DataSet.h"

namespace U_Relatorio_Default {

using namespace plat::report;

// Without a dataset, or with a closed one, the cursor calls do nothing and the pipeline reports
// itself as empty and at its end, so a loop over the rows stops at once.
void TDataSetPipeline::first() { if (ds_ && ds_->active()) ds_->first(); }
void TDataSetPipeline::next() { if (ds_ && ds_->active()) ds_->next(); }
bool TDataSetPipeline::eof() const { return !ds_ || !ds_->active() || ds_->eof(); }
bool TDataSetPipeline::isEmpty() const { return !ds_ || !ds_->active() || ds_->isEmpty(); }

QVariant TDataSetPipeline::value(const QString& field) const
{
    if (!ds_ || !ds_->active()) return {};
    const plat::db::Field* f = ds_->findField(field);
    // An unknown field gives an invalid QVariant instead of an exception.
    return f ? plat::toQVariant(f->value()) : QVariant();
}

// An explicit format goes to the base's formatting; without one the field's own display text is
// used, so the report shows what the dataset's field defines.
QString TDataSetPipeline::displayText(const QString& field, const QString& format) const
{
    if (!format.isEmpty() || !ds_ || !ds_->active()) return DataSource::displayText(field, format);
    const plat::db::Field* f = ds_->findField(field);
    return f ? f->displayText() : QString();
}

// At 96 pixels to the inch of 25.4 mm, 96 pixels give 25.4 mm and 48 give 12.7 mm.
double PixelsParaMm(double pixels) { return pixels * 25.4 / 96.0; }

namespace {

Printable rotulo(const QString& name, const QString& text, QRectF rect, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    Printable p;
    p.name = name;
    p.kind = ItemKind::Label;
    p.text = text;
    p.rect = rect;
    p.font.pointSize = 8;
    p.alignment = align;
    return p;
}

// A rectangle of no height: y places the line and the width is its length.
Printable linha(const QString& name, double y, double width)
{
    Printable p;
    p.name = name;
    p.kind = ItemKind::Line;
    p.rect = QRectF(0, y, width, 0);
    return p;
}

Printable sistema(const QString& name, SystemValue v, QRectF rect, Qt::Alignment align)
{
    Printable p;
    p.name = name;
    p.kind = ItemKind::SystemData;
    p.system = v;
    p.rect = rect;
    p.font.pointSize = 8;
    p.alignment = align;
    return p;
}

} // namespace

TF_Relatorio_Default::TF_Relatorio_Default(const QString& name)
    : TF_Relatorio_Default(name, Variante{EmptyData::PrintNothing, QString::fromUtf8("Título do Relatório"),
                                          QStringLiteral("QRShape1"), QStringLiteral("QRShape2"),
                                          QStringLiteral("KALVO - Sistemas Corporativos"),
                                          Qt::AlignLeft | Qt::AlignVCenter, false})
{
}

TF_Relatorio_Default::TF_Relatorio_Default(const QString& name, const Variante& v)
{
    Report.name = name;
    monta(v);
}

TF_Relatorio_Default::~TF_Relatorio_Default() = default;

// Positions are in millimetres from the band's corner. The items' addresses are kept in members so
// that the handlers below and derived pages can change them later.
void TF_Relatorio_Default::monta(const Variante& v)
{
    Report.paperWidth = 210;
    Report.paperHeight = 297;
    Report.orientation = Orientation::Portrait;
    Report.firstPageHeader = true;
    Report.lastPageFooter = true;
    Report.emptyData = v.vazio;
    const double largura = Report.bandWidth();

    QRBand2 = &Report.addBand(BandKind::PageHeader, 20, QStringLiteral("QRBand2"));
    Printable logo;
    logo.name = QStringLiteral("QRImage1");
    logo.kind = ItemKind::Image;
    logo.rect = QRectF(0, 0, 40, 17);
    logo.stretch = true;
    QRImage1 = &QRBand2->add(logo);
    // The title starts at 45 mm, clear of the 40 mm logo, and runs to the right edge.
    Printable titulo = rotulo(QStringLiteral("QRLabel1"), v.titulo, QRectF(45, 3, largura - 45, 10),
                              Qt::AlignRight | Qt::AlignVCenter);
    titulo.font.pointSize = 14;
    titulo.font.bold = true;
    QRLabel1 = &QRBand2->add(titulo);
    LinhaCabecalho = &QRBand2->add(linha(v.nomeLinhaCabecalho, 18.5, largura));

    QRBand4 = &Report.addBand(BandKind::PageFooter, 8, QStringLiteral("QRBand4"));
    LinhaRodape = &QRBand4->add(linha(v.nomeLinhaRodape, 0.5, largura));
    QRLabel4 = &QRBand4->add(rotulo(QStringLiteral("QRLabel4"), v.sistema, QRectF(0, 2, 70, 5), v.alinhamentoSistema));
    QRLabel5 = &QRBand4->add(rotulo(QString::fromUtf8("QRLabel5"), QString::fromUtf8("Emissão:"), QRectF(96, 2, 15, 5)));
    QRSysData1 = &QRBand4->add(sistema(QStringLiteral("QRSysData1"), SystemValue::DateTime, QRectF(111, 2, 32, 5),
                                       Qt::AlignLeft | Qt::AlignVCenter));
    QRLabel6 = &QRBand4->add(rotulo(QString::fromUtf8("QRLabel6"), QString::fromUtf8("Página:"),
                                    QRectF(largura - 27, 2, 14, 5)));
    QRSysData2 = &QRBand4->add(sistema(QStringLiteral("QRSysData2"), SystemValue::PageNumber,
                                       QRectF(largura - 13, 2, 13, 5), Qt::AlignRight | Qt::AlignVCenter));

    // Runs when printing starts, because the paper may have been changed after monta measured it.
    Report.beforePrint = [this](plat::report::Report& r) {
        // The title and the lines follow the band's width (landscape included).
        const double w = r.bandWidth();
        // setRight keeps the title's left edge at 45 mm and moves the right one; the lines start
        // at 0, so their width is enough.
        QRLabel1->rect.setRight(w);
        LinhaCabecalho->rect.setWidth(w);
        LinhaRodape->rect.setWidth(w);
        CarregaLogotipo();
    };
    if (v.logoNoCabecalho) {
        // The handler receives a copy of the band, so the image is put into that copy as well as
        // into QRImage1.
        QRBand2->beforePrint = [this](Band& copia, const PrintContext&) {
            CarregaLogotipo();
            if (Printable* p = copia.find(QStringLiteral("QRImage1"))) p->image = QRImage1->image;
        };
    }
}

void TF_Relatorio_Default::setTitulo(const QString& titulo) { QRLabel1->text = titulo; }

void TF_Relatorio_Default::setDataSet(plat::db::DataSet* ds)
{
    Pipeline.setDataSet(ds);
    // A null dataset takes the data source off the report, rather than leaving a pipeline with
    // nothing behind it.
    Report.data = ds ? &Pipeline : nullptr;
}

void TF_Relatorio_Default::CarregaLogotipo()
{
    if (!QRImage1->visible || QRImage1Tag != 0) return;
    // The tag is set before the attempt, so a failed load is not tried again for this report. A
    // hidden logo leaves the tag at 0 and can still load once it is shown.
    QRImage1Tag = 1;
    try {
        if (std::unique_ptr<QImage> img = U_KALVO::LogotipoEmpresa()) QRImage1->image = *img;
    } catch (const std::exception&) {
        // no logo: the box stays empty
    }
}

Document TF_Relatorio_Default::Render(const QDateTime& printTime)
{
    Document doc = Report.render(printTime);
    // A document without a title of its own takes the text of the title label.
    if (doc.title.isEmpty()) doc.title = QRLabel1->text;
    return doc;
}

} // namespace U_Relatorio_Default
