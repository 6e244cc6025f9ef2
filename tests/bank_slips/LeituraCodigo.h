#pragma once
// A bar-code picture read back as a scanner does: by the widths of its bars and spaces.
#include <functional>
#include <vector>
#include <QImage>
#include <QString>

namespace slipstest {

// The runs of one row, from the left: widths of alternating black and white, starting black.
// Empty when a pixel is neither black nor white or the row starts white.
inline std::vector<int> corridas(const QImage& imagem, int y)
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

// 'N' for a narrow width, 'W' for a wide one, 0 for a width that is neither.
using Larguras = std::function<char(int)>;
// The picture at its own pixels: narrow 1, wide 3.
inline char exatas(int w) { return w == 1 ? 'N' : w == 3 ? 'W' : 0; }

// The digits of a row of runs in Interleaved 2 of 5: start NNNN, pairs of digits (the first in
// the bars, the second in the spaces), stop WNN. Empty when the runs are not that.
inline QString decodifica(const std::vector<int>& r, const Larguras& largura = exatas)
{
    static const char* const padroes[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                            "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    QString e;
    for (int w : r) {
        const char c = largura(w);
        if (!c) return {};
        e += QLatin1Char(c);
    }
    if (e.size() < 7 || (e.size() - 7) % 10 != 0) return {};
    if (!e.startsWith(QLatin1String("NNNN")) || !e.endsWith(QLatin1String("WNN"))) return {};
    QString digitos;
    for (qsizetype i = 4; i < e.size() - 3; i += 10) {
        for (qsizetype desloca : {0, 1}) {
            QString padrao;
            for (qsizetype k = 0; k < 5; ++k) padrao += e[i + 2 * k + desloca];
            int d = -1;
            for (int j = 0; j < 10; ++j)
                if (padrao == QLatin1String(padroes[j])) d = j;
            if (d < 0) return {};
            digitos += QChar(u'0' + d);
        }
    }
    return digitos;
}

} // namespace slipstest
