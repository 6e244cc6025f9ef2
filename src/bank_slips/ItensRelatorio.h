#pragma once
// The printables the bank-slip reports are drawn with: a fixed text, a data text and a box, in
// millimetres within their band.
#include <QRectF>
#include <QString>
#include "platform/report/Report.h"

namespace bank_slips::relatorio {

inline plat::report::Printable texto(const QString& nome, double x, double y, double w, double h, const QString& legenda,
                                     double pontos = 8, bool negrito = false)
{
    plat::report::Printable p;
    p.name = nome;
    p.kind = plat::report::ItemKind::Label;
    p.rect = QRectF(x, y, w, h);
    p.text = legenda;
    p.font.pointSize = pontos;
    p.font.bold = negrito;
    return p;
}

inline plat::report::Printable campo(const QString& nome, double x, double y, double w, double h, const QString& field,
                                     const QString& formato = {}, double pontos = 8)
{
    plat::report::Printable p = texto(nome, x, y, w, h, QString(), pontos);
    p.kind = plat::report::ItemKind::DataText;
    p.field = field;
    p.format = formato;
    return p;
}

inline plat::report::Printable caixa(double x, double y, double w, double h)
{
    plat::report::Printable p;
    p.kind = plat::report::ItemKind::Rectangle;
    p.rect = QRectF(x, y, w, h);
    return p;
}

} // namespace bank_slips::relatorio
