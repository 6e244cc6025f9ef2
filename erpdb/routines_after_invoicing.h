#pragma once
// What the after-invoicing stand-ins (and the box-transfer package's, which record the same
// way) were asked, and the calls made to fail (tests).
#include <string>
#include <vector>

namespace engine { struct RoutineContext; }

namespace erpdb::after_invoicing {

// The calls since the last clear, in order: "REVALIDARPREAUTORIZACAO(<note>)",
// "ENVIARFATURAMENTO(<note>)", "SOLICITARBOLETOS(<note>)", "CANCELARFATURAMENTO(<note>)",
// "DESFAZER_FATURAMENTO(<shipment>|<order>)"; the box-transfer package's
// "ATUALIZA_CONSIST_ITEM_RECEPCAO(<box>)" and "ATUALIZA_ITEM_PEDIDO(<item>)", with "@LINK" after
// the routine's name when it ran at a database link.
std::vector<std::string> chamadas();
void limpaChamadas();
// A call recorded under that text raises ORA-20120 with the given message (after recording it).
void falha(const std::string& chamada, const std::string& mensagem);
void limpaFalhas();
// Records a call of a stand-in in memory and in KALVO.LOG_KALVO of the file it runs on (FORM the
// package, ACTION the routine, OBSERVACAO the arguments), then raises the failure scripted for it.
void registrar(engine::RoutineContext& ctx, const std::string& pacote, const std::string& rotina,
               const std::string& argumentos);

} // namespace erpdb::after_invoicing
