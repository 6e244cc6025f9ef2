#pragma once
// Small helpers the manager screen's units share (one definition, so that its sources can be
// compiled in batches): a dataset's field as text (or empty when it has
// no such field), number or integer (0 when null), an error raised
// with a text, an exception's text as the screens show it and translated for the log, a whole
// number as text, whether a dataset is open with rows, and a query named and given its statement.
#include <memory>
#include <stdexcept>
#include <QString>
#include <QStringList>
#include "frame/U_KALVO.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Handlers.h"

namespace fiscal_documents::campos {

// The line break of the messages.
inline const QString kCR = QStringLiteral("\r");

[[noreturn]] inline void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
inline QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
inline QString traduzido(const std::exception& e) { return U_KALVO::TraduzMensagemErro(textoDe(e)); }
inline QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
inline double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }
// The field's text; empty when the dataset has no such field.
inline QString campoSeHouver(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f ? f->asString() : QString();
}
inline int inteiro(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field& f = ds.field(QString::fromLatin1(nome));
    return f.isNull() ? 0 : f.asInteger();
}
inline QString inteiroTexto(double v) { return QString::number(v, 'f', 0); }
inline bool temLinhas(const plat::db::DataSet* ds) { return ds && ds->active() && !ds->isEmpty(); }
inline void preparar(plat::db::Query& q, const char* nome, const QStringList& sql)
{
    q.setObjectName(QString::fromLatin1(nome));
    q.sql.assign(sql);
}
// The number of the clause with key n, as a subquery.
inline QString chave(int n) { return QStringLiteral("(SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = %1)").arg(n); }
// A query of its own (not a child of the screen) with the statement given.
inline std::unique_ptr<plat::db::Query> consultaAvulsa(const QStringList& sql)
{
    auto q = std::make_unique<plat::db::Query>();
    q->sql.assign(sql);
    return q;
}

} // namespace fiscal_documents::campos
