#pragma once
// How a slip reaches paper and files: the PDF file name, the PDF printer choice and the printer
// and printer list the printing operations of TgbTitulo use (tests put recording ones in place).
#include <functional>
#include <QString>
#include <QStringList>
#include "bank_slips/gbCobranca.h"
#include "platform/report/Report.h"

namespace gbCobImpressao {

// "Tit" + our number + document number + the 14 digits of the printing date and time + ".pdf",
// made a safe single file name. A name this process already wrote a slip under gets "-2", "-3"
// ... before ".pdf"; a file left by an earlier run is overwritten.
QString NomeArquivoPDF(const gbCobranca::TgbTitulo& ATitulo);
// Records that a slip was written under that name (NomeArquivoPDF then numbers the next one).
void RegistraArquivoPDF(const QString& nome);

// Writes the slip of the title (the layout its bank asks for) as a PDF file at the path: A4
// pages of 595 x 842 points. Raises as the fill does, or with the reason the file was not written.
void ExportarPDF(gbCobranca::TgbTitulo& ATitulo, const QString& caminho);

// The first installed printer whose name, upper-cased, holds "PDF"; empty when there is none.
QString SelecionarImpressoraPDF();

// Prints a laid-out slip on the printer of that name (empty: the default printer); raises with
// the printer's reason when it cannot.
using Impressao = std::function<void(const plat::report::Document& documento, const QString& impressora)>;
// Replaces the printer (tests); an empty function gives the real one back.
void DefineImpressao(Impressao impressao);
// The names of the installed printers (Qt's printer list); replaceable likewise.
using ListaImpressoras = std::function<QStringList()>;
void DefineListaImpressoras(ListaImpressoras lista);

} // namespace gbCobImpressao
