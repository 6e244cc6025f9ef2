/*
 * Appends a query's fields to a list as "name=value" lines; both public functions give the same
 * result.
 */
#include "fiscal_documents/service/U_TX2.h"

#include "frame/Rotinas.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace U_TX2 {

namespace {

void emitir(QStringList& linhas, const plat::db::DataSet& query)
{
    const int n = query.fieldCount();
    // The last column is left out: with 5 columns, 0 to 3 are written.
    for (int i = 0; i < n - 1; ++i) {
        const plat::db::Field& campo = query.field(i);
        // A null field adds no line, not an empty value.
        if (campo.isNull()) continue;
        linhas << campo.fieldName() + u'=' + Rotinas::JuntaLinhas(campo.asString());
    }
}

} // namespace

void adicionarTagsTX2(QStringList& linhas, const plat::db::DataSet& query) { emitir(linhas, query); }

void adicionarTagsTX2FD(QStringList& linhas, const plat::db::DataSet& query) { emitir(linhas, query); }

} // namespace U_TX2
