#pragma once
// What the after-invoicing stand-ins were asked, and the calls made to fail (tests).
#include <string>
#include <vector>

namespace erpdb::after_invoicing {

// The calls since the last clear, in order: "REVALIDARPREAUTORIZACAO(<note>)",
// "ENVIARFATURAMENTO(<note>)", "SOLICITARBOLETOS(<note>)", "CANCELARFATURAMENTO(<note>)",
// "DESFAZER_FATURAMENTO(<shipment>|<order>)".
std::vector<std::string> chamadas();
void limpaChamadas();
// A call recorded under that text raises ORA-20120 with the given message (after recording it).
void falha(const std::string& chamada, const std::string& mensagem);
void limpaFalhas();

} // namespace erpdb::after_invoicing
