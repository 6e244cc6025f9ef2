#pragma once
// The TX2 emitter of the document builders: the current row of a TX2 query as field lines
// ("alias=value"). The query's last column is the row key and is never written; a Null column is
// not written; a value's lines are trimmed and joined with single blanks. Both forms write the
// same lines: adicionarTagsTX2 takes a query of the shared connection, adicionarTagsTX2FD one of
// the point of sale's connection.
#include <QStringList>

namespace plat::db { class DataSet; }

namespace U_TX2 {

void adicionarTagsTX2(QStringList& linhas, const plat::db::DataSet& query);
void adicionarTagsTX2FD(QStringList& linhas, const plat::db::DataSet& query);

} // namespace U_TX2
