// kalvo-boleto: the bar code of one bank-slip title given as NAME=VALUE arguments.
//   kalvo-boleto [--hoje DD/MM/YYYY] [--png FILE] [--pdf FILE] NAME=VALUE...
// Prints DV= (our number's check digit), CAMPO_LIVRE=, CODIGO= and LINHA=; --png writes the
// bar-code picture; --pdf writes the slip itself (the layout of the title's bank, one A4 page);
// --hoje sets the printing date the bank rules and the slip read. Names: --nomes.
// Example: kalvo-boleto Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345
//          NumeroConta=12345 ValorDocumento=1234,50 DataVencimento=10/03/2025
#include <cstdio>
#include <exception>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include "bank_slips/gbCobImpressao.h"
#include "bank_slips/gbCobPropriedades.h"
#include "bank_slips/gbCobranca.h"

namespace {

void escreve(FILE* saida, const QString& texto) { std::fputs((texto + u'\n').toUtf8().constData(), saida); }

int uso()
{
    escreve(stderr, QStringLiteral("uso: kalvo-boleto [--hoje DD/MM/YYYY] [--png ARQUIVO] [--pdf ARQUIVO] [--nomes] NOME=VALOR..."));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing the picture needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return uso();

    gbCobranca::TgbTitulo titulo;
    QString png, pdf;
    try {
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == u"--nomes") {
                for (const QString& nome : gbCobPropriedades::Nomes()) escreve(stdout, nome);
                return 0;
            }
            if (a == u"--png" || a == u"--pdf" || a == u"--hoje") {
                if (++i == args.size()) return uso();
                if (a == u"--png") {
                    png = args[i];
                } else if (a == u"--pdf") {
                    pdf = args[i];
                } else {
                    const plat::DateTime hoje = plat::DateTime::parse(args[i], QStringLiteral("dd/mm/yyyy"));
                    gbCobranca::DefineRelogio([hoje] { return hoje; });
                }
                continue;
            }
            if (a.startsWith(u"--")) return uso();
            gbCobPropriedades::DefineTexto(titulo, a);
        }
        const QString dv = titulo.DigitoNossoNumero();
        const gbCobranca::TgbCobCodBar codigo = titulo.CodigoBarra();
        escreve(stdout, QStringLiteral("DV=") + dv);
        escreve(stdout, QStringLiteral("CAMPO_LIVRE=") + codigo.Codigo.mid(19));
        escreve(stdout, QStringLiteral("CODIGO=") + codigo.Codigo);
        escreve(stdout, QStringLiteral("LINHA=") + codigo.LinhaDigitavel());
        if (!png.isEmpty() && !codigo.Imagem().save(png, "PNG")) {
            escreve(stderr, QStringLiteral("Não foi possível gravar ") + png);
            return 1;
        }
        if (!pdf.isEmpty()) gbCobImpressao::ExportarPDF(titulo, pdf);
    } catch (const std::exception& e) {
        escreve(stderr, QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
