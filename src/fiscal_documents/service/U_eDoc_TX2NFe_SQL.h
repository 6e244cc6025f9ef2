#pragma once
// The SQL of the NF-e TX2 builder. Column aliases are the layout's field ids (quoted, so their
// case is kept); the last column of each query is the row key. The header and item queries keep
// a branch for layout version 3 and one for version 4, joined by UNION.
#include <QStringList>

namespace U_eDoc_TX2NFe_SQL {

QStringList sqlTagsNFe();
QStringList sqlCategoriaEntrada();
// The reference queries, in the order their groups are written.
QList<QStringList> sqlReferencias();
// A reference query without the keys already written (IN-list key 33).
QStringList semChavesEscritas(const QStringList& sql);
QStringList sqlFatura();
QStringList sqlDuplicatas();
QStringList sqlExportacao();
QStringList sqlObsCont();
QStringList sqlAutorizaXML();
QStringList sqlPagamentoCartao(const char* const* bandeiras, int n);
QStringList sqlParteNFe();
QStringList sqlParteYB();

QStringList sqlItens();
QStringList sqlItemDI();
QStringList sqlItemDIAdicoes();
QStringList sqlItemCredPresumido();
QStringList sqlItemExportacao();
QStringList sqlDetExportIndireta();
QStringList sqlBuscaDrawBack();
QStringList sqlItemOrigemCombustivel();

} // namespace U_eDoc_TX2NFe_SQL
