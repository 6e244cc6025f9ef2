#pragma once
// The benchmarks that grow the demo's outgoing invoice 4601: its three items copied, column by
// column, until it holds the number of items asked for.
#include <string>
#include <QStringList>
#include "engine/connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace bench {

// Adds items `from`..`items` to invoice 4601 (ids 470004 on), each a copy of one of its three;
// the caller holds the transaction.
inline void copyDemoInvoiceItems(engine::Connection& conn, int items, int from = 4)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT * FROM KALVO_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = 460101")});
    q.open();
    QStringList colunas, valores;
    for (int i = 0; i < q.fieldCount(); ++i) {
        const QString c = q.field(i).fieldName();
        colunas << c;
        valores << (c == u"ID_ITEM_NOTA" ? QStringLiteral(":id") : c == u"NUMERO_ITEM" ? QStringLiteral(":n") : c);
    }
    q.close();
    const std::string copia = ("INSERT INTO KALVO_NFE.ITEM_NOTA (" + colunas.join(QStringLiteral(", ")) + ") SELECT " +
                               valores.join(QStringLiteral(", ")) + " FROM KALVO_NFE.ITEM_NOTA WHERE ID_ITEM_NOTA = :m").toStdString();
    for (int i = from; i <= items; ++i)
        // The item number's four digits start again after 9999.
        conn.execute(copia, {engine::Value(470000 + i), engine::Value((i - 1) % 9999 + 1), engine::Value(460101 + (i % 3))});
}

} // namespace bench
