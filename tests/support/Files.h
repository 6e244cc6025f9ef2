#pragma once
// A fixture file written whole (replacing what was there): true when every byte was written. The
// fixtures name it in their own namespace (a using-declaration), so that the files of one unity
// unit share one definition.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace kalvotest {
inline bool escrever(const QString& caminho, const QByteArray& conteudo)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}
}  // namespace kalvotest
