#pragma once
// The SQL of the bank-slip run's queries, in the ERP's Oracle dialect: the title selection in its
// standard and invoice-bound variants (criteria blocks CRITERIO-00, titles of key 10 of the
// IN-list table, and CRITERIO-01, invoices of key 9, both active as written), the company
// parameters, the issuing company, the observation text and the agency data.
#include <QStringList>

namespace U_EdocImpressaoBoleto {

QStringList SqlImpressaoBoletoLaser();
QStringList SqlImpressaoBoletoAvulsaLaser();
QStringList SqlParametros();
QStringList SqlParametrosFinanceiro();
QStringList SqlDadosCedente();
QStringList SqlObservacaoBanco();
QStringList SqlAgenciaBoleto();
// The slip-number range of a bank and account (:CODIGO_BANCO, :SEQ_NUMERO_CONTA).
QStringList SqlFaixaNossoNumero();

} // namespace U_EdocImpressaoBoleto
