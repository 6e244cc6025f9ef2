// The bar-code picture read back as a scanner does: by the widths of its bars and spaces.
#include <gtest/gtest.h>
#include <QImage>
#include <vector>
#include "bank_slips/gbCobranca.h"
#include "tests/bank_slips/LeituraCodigo.h"
#include "tests/support/Application.h"

namespace {

using gbCobranca::TgbCobCodBar;
using slipstest::corridas;
using slipstest::decodifica;

class BarcodeImage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { kalvotest::app(); }
};

TEST_P(BarcodeImage, ReadsBackAsTheCodeWithNarrowOneWideThreeAndFiftyHigh)
{
    TgbCobCodBar cb;
    cb.Codigo = GetParam();
    const QImage imagem = cb.Imagem();
    ASSERT_EQ(imagem.height(), 50);
    // Start 4, 22 pairs of 2 x (2 wide + 3 narrow), stop 3 + 1 + 1: no quiet zone, no text.
    EXPECT_EQ(imagem.width(), 4 + 22 * 2 * 9 + 5);
    const std::vector<int> primeira = corridas(imagem, 0);
    EXPECT_EQ(decodifica(primeira), cb.Codigo);
    for (int y = 1; y < imagem.height(); ++y) ASSERT_EQ(corridas(imagem, y), primeira) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Codigos, BarcodeImage, ::testing::Values(
    "23795101600001234501234090000001234500123450", "00197999900000100000000001234567000000009917"));

TEST(BarcodeImageErro, CodeWithANonDigitShowsOnlyTheWordErro)
{
    kalvotest::app();
    TgbCobCodBar errado;
    errado.Codigo = "1234x";
    const QImage imagem = errado.Imagem();
    ASSERT_FALSE(imagem.isNull());
    EXPECT_TRUE(decodifica(corridas(imagem, imagem.height() / 2)).isEmpty());
    // Some ink (the word), and the same picture whatever the wrong code.
    bool tinta = false;
    for (int y = 0; y < imagem.height() && !tinta; ++y)
        for (int x = 0; x < imagem.width() && !tinta; ++x) tinta = qGray(imagem.pixel(x, y)) < 128;
    EXPECT_TRUE(tinta);
    TgbCobCodBar outro;
    outro.Codigo = "23795101600001234501234090000001234500123x50";
    EXPECT_EQ(outro.Imagem(), imagem);
    EXPECT_EQ(outro.LinhaDigitavel(), QString());
}

} // namespace
