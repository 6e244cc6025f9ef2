/*
 * Reads settings from environment variables, falling back to a default or, for protegido, to the
 * first line of a file.
 */
#include "fiscal_dialogs/Configuracao.h"

#include <cstdlib>
#include <QFile>
#include "platform/core/Files.h"

namespace fiscal_dialogs::configuracao {

namespace {

QString primeiraLinha(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
}

} // namespace

QString valor(const char* nome, const QString& padrao)
{
    const char* v = std::getenv(nome);
    return v && *v ? QString::fromUtf8(v) : padrao;
}

// Tries the variable itself, then the file named by the variable with "_FILE" appended, then the
// given file under the user's kalvo folder. An unreadable file gives an empty string.
QString protegido(const char* nome, const char* arquivo)
{
    if (const char* v = std::getenv(nome); v && *v) return QString::fromUtf8(v);
    const QByteArray arquivoVar = QByteArray(nome) + "_FILE";
    if (const char* f = std::getenv(arquivoVar.constData()); f && *f) return primeiraLinha(QString::fromUtf8(f));
    return primeiraLinha(plat::files::specialFolder(plat::files::SpecialFolder::UserAppData) + QStringLiteral("/kalvo/")
                         + QString::fromUtf8(arquivo));
}

int milissegundos(const char* nome, int padrao)
{
    bool ok = false;
    const int ms = valor(nome).toInt(&ok);
    // Zero, negative or non-numeric text yields the default.
    return ok && ms > 0 ? ms : padrao;
}

} // namespace fiscal_dialogs::configuracao
