#pragma once
// Whole slips for the layout and printing tests: a title with every party filled, a fixed
// printing clock, and the poppler tools that read the PDFs back.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include "bank_slips/gbCobranca.h"
#include "tests/bank_slips/Titulos.h"

namespace slipstest {

// The printing date and time of every slip of a test: 03/03/2025 14:05:09.
class RelogioFixo {
public:
    RelogioFixo() { gbCobranca::DefineRelogio([] { return plat::DateTime::encode(2025, 3, 3, 14, 5, 9); }); }
    ~RelogioFixo() { gbCobranca::DefineRelogio({}); }
    RelogioFixo(const RelogioFixo&) = delete;
    RelogioFixo& operator=(const RelogioFixo&) = delete;
};

// A title over `campos` (as titulo() takes them) with its beneficiary, payer, document and one
// instruction line filled.
inline gbCobranca::TgbTitulo boleto(const QString& campos)
{
    gbCobranca::TgbTitulo t = titulo(QStringLiteral("NumeroDocumento=000123/01 DataDocumento=01/03/2025 ") + campos);
    auto& c = t.Cedente;
    c.Nome = QString::fromUtf8("Frigorífico Modelo Ltda");
    c.RazaoSocial = c.Nome;
    c.NumeroCPFCGC = QStringLiteral("12345678000195");
    c.TipoInscricao = gbCobranca::TTipoInscricao::tiPessoaJuridica;
    c.Endereco.Rua = QString::fromUtf8("Rua das Indústrias");
    c.Endereco.Complemento = QStringLiteral("Distrito Industrial");
    auto& s = t.Sacado;
    s.Nome = QStringLiteral("Mercado Central S.A.");
    s.TipoInscricao = gbCobranca::TTipoInscricao::tiPessoaJuridica;
    s.NumeroCPFCGC = QStringLiteral("98765432000110");
    s.Endereco.Rua = QStringLiteral("Avenida Brasil");
    s.Endereco.Numero = QStringLiteral("1500");
    s.Endereco.Complemento = QStringLiteral("Sala 2");
    s.Endereco.Bairro = QStringLiteral("Centro");
    s.Endereco.Cidade = QStringLiteral("Porto Alegre");
    s.Endereco.Estado = QStringLiteral("RS");
    s.Endereco.CEP = QStringLiteral("90010000");
    t.Instrucoes = QStringList{QString::fromUtf8("Não receber após 30 dias do vencimento")};
    return t;
}

// The output of a program; empty when it failed.
inline QString roda(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF, in page layout (pdftotext -layout) or in reading order.
inline QString textoPdf(const QString& pdf, bool leiaute = true)
{
    QStringList a;
    if (leiaute) a << QStringLiteral("-layout");
    return roda(QStringLiteral("pdftotext"), a << pdf << QStringLiteral("-"));
}

} // namespace slipstest
