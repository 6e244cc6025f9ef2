#pragma once
// The page every printed report of the module shares: the company's logo and the title at the
// top; the system name, the print date and time and the page number at the bottom.
#include <QString>
#include "platform/report/Report.h"

namespace plat::db { class DataSet; }

namespace U_Relatorio_Default {

// A report's rows read through a dataset's cursor; values show with the field's own display text.
class TDataSetPipeline : public plat::report::DataSource {
public:
    explicit TDataSetPipeline(plat::db::DataSet* ds = nullptr) : ds_(ds) {}
    void setDataSet(plat::db::DataSet* ds) { ds_ = ds; }
    plat::db::DataSet* dataSet() const { return ds_; }
    void first() override;
    void next() override;
    bool eof() const override;
    bool isEmpty() const override;
    QVariant value(const QString& field) const override;
    QString displayText(const QString& field, const QString& format) const override;

private:
    plat::db::DataSet* ds_ = nullptr;
};

// Screen pixels of the report designer, in millimetres of the page.
double PixelsParaMm(double pixels);

class TF_Relatorio_Default {
public:
    explicit TF_Relatorio_Default(const QString& name = QStringLiteral("F_Relatorio_Default"));
    virtual ~TF_Relatorio_Default();
    TF_Relatorio_Default(const TF_Relatorio_Default&) = delete;
    TF_Relatorio_Default& operator=(const TF_Relatorio_Default&) = delete;

    plat::report::Report Report;       // A4 portrait, millimetres
    TDataSetPipeline Pipeline;         // the report's dataset (Report.data points here once set)

    plat::report::Band* QRBand2;       // page header
    plat::report::Printable* QRImage1; // logo
    int QRImage1Tag = 0;               // 1 once the logo was loaded
    plat::report::Printable* QRLabel1; // title
    plat::report::Printable* LinhaCabecalho;
    plat::report::Band* QRBand4;       // page footer
    plat::report::Printable* LinhaRodape;
    plat::report::Printable* QRLabel4; // system name
    plat::report::Printable* QRLabel5; // "Emissão:"
    plat::report::Printable* QRSysData1;
    plat::report::Printable* QRLabel6; // "Página:"
    plat::report::Printable* QRSysData2;

    void setTitulo(const QString& titulo);
    void setDataSet(plat::db::DataSet* ds);
    // Loads the current company's logo once per report (errors leave the image empty).
    void CarregaLogotipo();

    plat::report::Document Render(const QDateTime& printTime = QDateTime::currentDateTime());

protected:
    struct Variante {
        plat::report::EmptyData vazio;
        QString titulo;
        QString nomeLinhaCabecalho;
        QString nomeLinhaRodape;
        QString sistema;
        Qt::Alignment alinhamentoSistema;
        bool logoNoCabecalho;   // the logo is also looked for before the header band prints
    };
    TF_Relatorio_Default(const QString& name, const Variante& v);

private:
    void monta(const Variante& v);
};

} // namespace U_Relatorio_Default
