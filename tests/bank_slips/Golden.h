#pragma once
// A text compared with its golden file under tests/golden/bank_slips (KALVO_UPDATE_GOLDEN=1
// writes the file first).
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace goldentest {

inline void comparaGolden(const QString& nome, const QString& texto)
{
    const QString arquivo = QStringLiteral(KALVO_GOLDEN_DIR "/") + nome;
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(texto, QString::fromUtf8(f.readAll())) << "golden " << nome.toStdString();
}

} // namespace goldentest
