/*
 * Writes a query to an XLSX workbook or a report to a PDF file from a print form, and adds two
 * hidden buttons to that form's tool bar. There are two spreadsheet routes: exportar_excel types
 * cells itself from their text through libxlsxwriter, and exportar_excel2 hands a grid model to
 * the shared grid export. Both first turn the requested name into the .xlsx path actually written,
 * and mention the changed name only after the file is done. The helpers below report failure by
 * throwing, so the success messages are reached only when writing went through. The program that
 * opens a finished file sits behind one replaceable function shared by the whole process.
 */
#include "frame/C_Print_Form5.h"

#include <cmath>
#include <exception>
#include <xlsxwriter.h>
#include <memory>
#include <stdexcept>
#include <vector>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include "frame/U_Preview.h"
#include "frame/U_RelatorioExportar.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/grid/DataSetModel.h"
#include "platform/ui/grid/GridExport.h"

namespace C_Print_Form5 {

using namespace plat::ui;
namespace grid = plat::ui::grid;

TF_Print_Form5* F_Print_Form5 = nullptr;

namespace {

const QString kExportado = QString::fromUtf8("Relatório exportado com sucesso");

AbridorArquivo& abridor()
{
    // Built on first use, so it is ready even if another file's static initialisation replaces it.
    // The path is made absolute because a file URL needs a full path.
    static AbridorArquivo a = [](const QString& caminho) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(caminho).absoluteFilePath()));
    };
    return a;
}

// False when the file exists and the user does not want it replaced.
bool podeGravar(const QString& caminho)
{
    // Any answer but Yes, such as closing the box, counts as a refusal.
    if (!QFileInfo::exists(caminho)) return true;
    return messageDlg(QString::fromUtf8("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
                      MsgType::Warning, Btn::YesNo) == Result::Yes;
}

// The cell a value's text becomes: a number when it reads as one, else a date when it reads as
// one (the library's settings: decimal comma, day/month/year), else the text.
struct Celula {
    enum Tipo { Numero, Data, Texto } tipo = Texto;
    // The number itself, or for Data the count of days with the time as its fraction.
    double numero = 0;
    bool hora = false;
};

// The number test comes first, so a text readable both ways becomes a number. "01/02/2024
// 12:00:00" gives 45323.5 days and sets hora; the same date at midnight gives 45323 and is shown
// as a date only.
Celula classifica(const QString& texto)
{
    Celula c;
    if (plat::tryStrToFloat(texto, c.numero)) {
        c.tipo = Celula::Numero;
        return c;
    }
    plat::DateTime d;
    for (const char* padrao : {"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy hh:nn", "dd/mm/yyyy"}) {
        if (plat::DateTime::tryParse(texto.trimmed(), QString::fromLatin1(padrao), d)) {
            c.tipo = Celula::Data;
            // Days count from 1899-12-30, which agrees with spreadsheet serial dates from March
            // 1900 on, so the value goes into the cell unconverted.
            c.numero = d.days();
            c.hora = c.numero != std::floor(c.numero);
            return c;
        }
    }
    return c;
}

// A ".xls" name is written as ".xlsx": the user is told under which name.
void avisaOutroNome(const QString& pedido, const QString& gravado)
{
    const QString nota = grid::xlsxPathNote(pedido, gravado);
    if (!nota.isEmpty()) messageDlg(nota, MsgType::Information, Btn::Ok);
}

// Turns a libxlsxwriter error code into an exception, which stops the export at the first cell
// that fails.
void confere(lxw_error e, const QString& caminho)
{
    if (e != LXW_NO_ERROR)
        throw std::runtime_error(QStringLiteral("Não foi possível gravar a planilha %1: %2")
                                     .arg(caminho, QString::fromUtf8(lxw_strerror(e)))
                                     .toStdString());
}

// The first `colunas` fields (0: all) cell by cell into one worksheet, captions on row 1; a
// column starts at the default width, widens to a longer caption's length + 3 and to a longer
// value's length + 10.
void gravaPlanilhaCelulas(plat::db::DataSet& ds, const QString& caminho, int colunas)
{
    if (!ds.active()) throw std::runtime_error("A consulta a exportar não está aberta.");
    // With 5 fields, 0 gives 5 columns, 3 gives 3 and 9 is capped at 5.
    const int n = colunas <= 0 ? ds.fieldCount() : std::min(colunas, ds.fieldCount());
    const QByteArray arquivo = caminho.toUtf8();
    lxw_workbook* wb = workbook_new(arquivo.constData());
    if (!wb) throw std::runtime_error(QStringLiteral("Não foi possível criar a planilha %1.").arg(caminho).toStdString());
    // Closes the workbook when an exception leaves the function early, since workbook_close is
    // also what frees its memory. The destructor drops the error code because the first failure is
    // already on its way to the caller.
    struct Fecha {
        lxw_workbook* wb;
        ~Fecha() { if (wb) workbook_close(wb); }
    } fecha{wb};
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    lxw_format* dataHora = workbook_add_format(wb);
    // In spreadsheet patterns mm after hh means minutes; the parsing patterns in classifica write
    // them as nn.
    format_set_num_format(dataHora, "dd/mm/yyyy hh:mm:ss");
    std::vector<double> larguras(size_t(n), 8.43);
    for (int i = 0; i < n; ++i) {
        const QString nome = ds.field(i).label();
        if (larguras[size_t(i)] < nome.size()) larguras[size_t(i)] = nome.size() + 3;
        confere(worksheet_write_string(ws, 0, lxw_col_t(i), nome.toUtf8().constData(), nullptr), caminho);
    }
    for (int r = 0; r < ds.recordCount(); ++r) {
        for (int i = 0; i < n; ++i) {
            const plat::Variant v = ds.valueAt(r, i);
            // A null leaves its cell empty and has no say in the column width.
            if (v.isNull()) continue;
            const QString texto = v.toString();
            double& largura = larguras[size_t(i)];
            // A 12-character caption sets 15; a 14-character value leaves that, a 20-character one
            // raises it to 30, and a later one of 25 changes nothing.
            if (largura < texto.size()) largura = texto.size() + 10;
            const Celula c = classifica(texto);
            const auto linha = lxw_row_t(r + 1);
            // Text is cut to 32767 characters, the most a cell can hold: libxlsxwriter rejects a
            // longer string, and confere would then abort the whole export.
            if (c.tipo == Celula::Numero)
                confere(worksheet_write_number(ws, linha, lxw_col_t(i), c.numero, nullptr), caminho);
            else if (c.tipo == Celula::Data)
                confere(worksheet_write_number(ws, linha, lxw_col_t(i), c.numero, c.hora ? dataHora : data), caminho);
            else
                confere(worksheet_write_string(ws, linha, lxw_col_t(i), texto.left(32767).toUtf8().constData(), nullptr),
                        caminho);
        }
    }
    for (int i = 0; i < n; ++i)
        confere(worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), larguras[size_t(i)], nullptr), caminho);
    // Disarmed before closing: workbook_close frees the workbook even when it fails, so the guard
    // would close it a second time if confere threw.
    fecha.wb = nullptr;
    confere(workbook_close(wb), caminho);
}

// Every field of the dataset to an XLSX file through the grid export, captions on row 1.
void gravaPlanilha(plat::db::DataSet& ds, const QString& caminho)
{
    if (!ds.active()) throw std::runtime_error("A consulta a exportar não está aberta.");
    const int n = ds.fieldCount();
    // Declared before the model that points to it, so it is destroyed after the model.
    plat::db::DataSource fonte;
    fonte.setDataSet(&ds);
    grid::DataSetModel modelo;
    modelo.setDataSource(&fonte);
    std::vector<grid::Column> cols;
    for (int i = 0; i < n; ++i) {
        grid::Column c;
        c.fieldName = ds.field(i).fieldName();
        c.caption = ds.field(i).label();
        cols.push_back(c);
    }
    modelo.setColumns(std::move(cols));
    grid::exportXlsx(modelo, caminho, QString::fromUtf8("Relatório"));
}

} // namespace

// Hands back the previous opener so the caller can restore it. An empty function is accepted;
// AbrePlanilha then shows its warning.
AbridorArquivo DefineAbridorArquivo(AbridorArquivo a)
{
    AbridorArquivo anterior = std::move(abridor());
    abridor() = std::move(a);
    return anterior;
}

TF_Print_Form5::TF_Print_Form5(QWidget* owner, const QString& name) : TF_Print_Form(owner, name, true)
{
    B_Exportar = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_Exportar"),
                                              QStringLiteral("E&xportar"), QStringLiteral("Exporta o relatório"));
    B_Envia = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_Envia"),
                                           QStringLiteral("&Envia"), QStringLiteral("Envia o relatório"));
    // The divider moves first and the exit button second, which leaves "Sair" last, behind the two
    // new buttons.
    C_Global_Form::MoveParaFim(*ToolBar1, ToolButton1);
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);
    B_Exportar->hide();
    B_Envia->hide();
}

void TF_Print_Form5::Preview(QObject*, plat::report::Report& report) { U_Preview::Visualiza(report); }

void TF_Print_Form5::exportar_excel(plat::db::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    // Resolved before the question, so the user is asked about the file that will really be
    // replaced.
    const QString arquivo = grid::xlsxPath(caminho);
    if (!podeGravar(arquivo)) return;
    {
        // The block ends the hourglass before the message boxes open, also when writing throws.
        HourglassCursor ampulheta;
        Q_Registro.first();
        gravaPlanilhaCelulas(Q_Registro, arquivo, NumeroTotalColunas);
    }
    avisaOutroNome(caminho, arquivo);
    messageDlg(kExportado, MsgType::Information, Btn::Ok);
}

void TF_Print_Form5::exportar_excel2(plat::db::DataSet& Q_Registro, const QString& caminho)
{
    const QString arquivo = grid::xlsxPath(caminho);
    try {
        // Any standard exception, a closed query included, ends in the one message below and a
        // normal return.
        gravaPlanilha(Q_Registro, arquivo);
    } catch (const std::exception&) {
        messageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice."),
                   MsgType::Information, Btn::Ok);
        return;
    }
    avisaOutroNome(caminho, arquivo);
    if (messageBox(QString::fromUtf8("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                   QString::fromUtf8(".:: Processo Concluído ::."), Btn::YesNo, MsgType::Confirmation) == Result::Yes)
        AbrePlanilha(arquivo);
}

void TF_Print_Form5::AbrePlanilha(const QString& caminho)
{
    const AbridorArquivo& abre = abridor();
    // The emptiness test must come first, since calling an empty std::function throws.
    if (abre && abre(caminho)) return;
    messageBox(QString::fromUtf8("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                 "Verifique se algum destes softwares estão instalado!"),
               QString::fromUtf8(".:: Advertência ::."), Btn::Ok, MsgType::Warning);
}

void TF_Print_Form5::exportar_pdf(plat::report::Report& ppRelatorio, const QString& caminho)
{
    // Asked before rendering, so a refusal costs no report run.
    if (!podeGravar(caminho)) return;
    const plat::report::Document doc = ppRelatorio.render();
    // A report without pages writes no file: that is not a success.
    if (doc.pageCount() == 0) throw std::runtime_error("O relatório não tem páginas para exportar.");
    QString erro;
    // A failed write leaves as an exception carrying the writer's own text, so the success message
    // is skipped.
    if (!plat::report::writePdf(doc, caminho, &erro)) throw std::runtime_error(erro.toStdString());
    messageDlg(kExportado, MsgType::Information, Btn::Ok);
}

void TF_Print_Form5::exportar_relatorio(plat::db::DataSet* Q_Registro, plat::report::Report* ppRelatorio,
                                        int NumeroTotalColunas)
{
    auto* f = createForm<U_RelatorioExportar::TF_RelatorioExportar>(U_RelatorioExportar::F_RelatorioExportar);
    // Owns the dialog from here on, so it is deleted on return and also if showModal throws.
    std::unique_ptr<U_RelatorioExportar::TF_RelatorioExportar> libera(f);
    // The dialog gets plain pointers and owns neither object; both must stay alive until showModal
    // returns.
    f->Q_Registro = Q_Registro;
    f->ppRelatorio = ppRelatorio;
    f->NumeroTotalColunas = NumeroTotalColunas;
    f->showModal();
}

} // namespace C_Print_Form5
