#pragma once
// Small helpers the slip printing screen's units share (one definition, so that its sources can be
// compiled in batches): UTF-8 text, a query's field as value, text or number (null, empty or 0
// when the query has no such field or it is null), a number in its plain form, and the error that
// stops the printing after telling the user.
#include <QString>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"

namespace U_EdocImpressaoBoleto::campos {

inline QString u8(const char* s) { return QString::fromUtf8(s); }

inline plat::Variant valor(const plat::db::Query& q, const QString& nome)
{
    plat::db::Field* f = q.findField(nome);
    return f && !f->isNull() ? f->value() : plat::Variant::null();
}
inline QString texto(const plat::db::Query& q, const QString& nome)
{
    const plat::Variant v = valor(q, nome);
    return v.isNull() ? QString() : q.findField(nome)->asString();
}
inline double numero(const plat::db::Query& q, const QString& nome)
{
    const plat::Variant v = valor(q, nome);
    return v.isNull() ? 0 : q.findField(nome)->asFloat();
}

inline QString numeroSimples(double v) { return plat::floatToStr(v); }

[[noreturn]] inline void erroAborta(const QString& mensagem)
{
    plat::ui::messageDlg(mensagem, plat::ui::MsgType::Error);
    plat::abortSilently();
}

} // namespace U_EdocImpressaoBoleto::campos
