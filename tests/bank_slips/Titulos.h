#pragma once
// Small titles for the slip tests, written as the slip tool takes them.
#include <QString>
#include "bank_slips/gbCobPropriedades.h"
#include "bank_slips/gbCobranca.h"

namespace slipstest {

// A title of R$ 1.234,50 due on 10/03/2025 (factor 1016), with the properties "Nome=valor ..."
// set over it (values without blanks).
inline gbCobranca::TgbTitulo titulo(const QString& campos)
{
    gbCobranca::TgbTitulo t;
    const QString todos = QStringLiteral("ValorDocumento=1234,50 DataVencimento=10/03/2025 ") + campos;
    for (const QString& a : todos.split(u' ', Qt::SkipEmptyParts)) gbCobPropriedades::DefineTexto(t, a);
    return t;
}

// The message of the slip error the call raises; empty when it raises none.
template <typename F>
QString erro(F&& f)
{
    try {
        f();
    } catch (const gbCobranca::EBoleto& e) {
        return e.mensagem();
    }
    return {};
}

} // namespace slipstest
