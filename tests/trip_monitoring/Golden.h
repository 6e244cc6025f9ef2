#pragma once
// A text compared with its golden file under tests/golden/trip_monitoring (KALVO_UPDATE_GOLDEN=1
// rewrites the file).
#include <gtest/gtest.h>
#include <QFile>
#include <QString>

namespace viagemtest {

inline void confereGolden(const QString& nome, const QString& texto)
{
    const QString caminho = QStringLiteral(KALVO_GOLDEN_DIR "/") + nome;
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
    EXPECT_EQ(texto, QString::fromUtf8(f.readAll())) << nome.toStdString();
}

} // namespace viagemtest
