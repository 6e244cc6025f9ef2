#pragma once
// The SQL of the retail coupon's TX2 text (NFC-e, or NF-e issued from a coupon). Column aliases
// are the layout's field ids in capitals, as the database returns unquoted aliases; the last
// column of each query is the row key. The coupon queries run on the point of sale's connection,
// the intermediary group on the shared one.
#include <QString>

namespace U_eDoc_TX2NFCe_SQL {

// Header: :T ("NFCE" or "NFE"), :V (NF-e layout), :VC (NFC-e layout), :E (environment letter),
// :EMPRESA, :MODELO, :CUPOM.
QString sqlTagsNFCe();
// Totals: :CUPOM, :V, :CST900.
QString sqlTagsNFCeSomaTotais();
// The change of a version 3.10 document: :CUPOM.
QString sqlTagsNFCeExtra();
// Items in item-sequence order: :CUPOM, :EMPRESA, :MODELO, :E.
QString sqlTagsNFCeItem();
// Payment groups: :CUPOM, :VC, :FLAG, :CNPJ_INTERMEDIADOR, :EMPRESA, :MODELO, :E. The card brands
// are tested in the table's order, "%ALELO%" before "%ELO%" unless eloAntesDeAlelo.
QString sqlParteNFCe(bool eloAntesDeAlelo = false);
// Intermediary group (shared connection): :FLAG, :CNPJ_INTERMEDIADOR, :PERFIL.
QString sqlParteYB();
// MAX(ID_CUPOM) of the coupon's items of ICMS situation 900: :CUPOM.
QString sqlExisteCST900();

} // namespace U_eDoc_TX2NFCe_SQL
