// The bar-code picture read back as a scanner does: by the widths of its bars and spaces.
#include <gtest/gtest.h>
#include <QImage>
#include <vector>
#include "bank_slips/gbCobranca.h"
#include "tests/support/Application.h"

namespace {

using gbCobranca::TgbCobCodBar;

// The runs of one row, from the left: widths of alternating black and white, starting black.
// Fails (empty) when a pixel is neither black nor white or the row starts white.
std::vector<int> corridas(const QImage& imagem, int y)
{
    std::vector<int> r;
    QRgb anterior = 0;
    for (int x = 0; x < imagem.width(); ++x) {
        const QRgb p = imagem.pixel(x, y) & 0xFFFFFF;
        if (p != 0x000000 && p != 0xFFFFFF) return {};
        if (x == 0 && p != 0x000000) return {};
        if (x == 0 || p != anterior) r.push_back(0);
        ++r.back();
        anterior = p;
    }
    return r;
}

// Interleaved 2 of 5 digit patterns (N narrow, W wide), as the standard gives them.
const char* const kPadroes[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                  "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// The digits of a row of runs of 1 (narrow) and 3 (wide): start NNNN, pairs of digits (the
// first in the bars, the second in the spaces), stop WNN. Empty when the runs are not that.
QString decodifica(const std::vector<int>& r)
{
    for (int w : r)
        if (w != 1 && w != 3) return {};
    if (r.size() < 7 || (r.size() - 7) % 10 != 0) return {};
    if (r[0] != 1 || r[1] != 1 || r[2] != 1 || r[3] != 1) return {};
    const size_t fim = r.size() - 3;
    if (r[fim] != 3 || r[fim + 1] != 1 || r[fim + 2] != 1) return {};
    QString digitos;
    for (size_t i = 4; i < fim; i += 10) {
        for (size_t desloca : {0, 1}) {
            QString padrao;
            for (size_t k = 0; k < 5; ++k) padrao += r[i + 2 * k + desloca] == 3 ? u'W' : u'N';
            int d = -1;
            for (int j = 0; j < 10; ++j)
                if (padrao == QLatin1String(kPadroes[j])) d = j;
            if (d < 0) return {};
            digitos += QChar(u'0' + d);
        }
    }
    return digitos;
}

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
