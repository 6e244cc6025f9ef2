#pragma once
// Small builders of the printables the screens' own band reports are made of (text in
// millimetres, fonts in points), private to the e-document screens' units.
#include <stdexcept>
#include <QRectF>
#include <QString>
#include "frame/U_Preview.h"
#include "platform/core/Utf8.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

namespace C_eDoc::relatorio {

// A label (a fixed text) or a data text (a field of the band's data), 5 mm high.
inline plat::report::Printable item(const QString& nome, double x, double y, double w, const QString& campoOuTexto, bool dado,
                                    double tamanho = 8, bool negrito = false)
{
    plat::report::Printable p;
    p.name = nome;
    p.kind = dado ? plat::report::ItemKind::DataText : plat::report::ItemKind::Label;
    p.rect = QRectF(x, y, w, 5);
    (dado ? p.field : p.text) = campoOuTexto;
    p.font.pointSize = tamanho;
    p.font.bold = negrito;
    return p;
}

// The conference reports' item: 4 mm high, 7 points unless told.
inline plat::report::Printable texto(const QString& nome, double x, double y, double w, const QString& campoOuTexto, bool dado,
                                     double tamanho = 7, bool negrito = false)
{
    plat::report::Printable p = item(nome, x, y, w, campoOuTexto, dado, tamanho, negrito);
    p.rect.setHeight(4);
    return p;
}

inline plat::report::Printable rotulo(double x, double y, double w, const char* texto, double tamanho = 8, bool negrito = false)
{
    return item(QString(), x, y, w, plat::u(texto), false, tamanho, negrito);
}

inline plat::report::Printable dado(double x, double y, double w, const char* nomeCampo, double tamanho = 8)
{
    return item(QString(), x, y, w, QString::fromLatin1(nomeCampo), true, tamanho);
}

// The company logo's place (filled on the report's first print).
inline plat::report::Printable logo(const char* nome)
{
    plat::report::Printable p;
    p.name = QString::fromLatin1(nome);
    p.kind = plat::report::ItemKind::Image;
    p.rect = QRectF(0, 0, 25, 14);
    p.stretch = false;
    return p;
}

// Shows the report in the preview (device "Screen") or sends it to the default printer.
inline void imprimir(plat::report::Report& r, bool visualiza)
{
    if (visualiza) {
        U_Preview::Visualiza(r);
        return;
    }
    const plat::report::Document doc = r.render();
    QString erro;
    if (doc.pageCount() > 0 && !plat::report::printDocument(doc, QString(), &erro)) throw std::runtime_error(erro.toStdString());
}

} // namespace C_eDoc::relatorio
