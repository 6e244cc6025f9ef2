#pragma once
// A switch that makes the slip registration history stand-in fail (tests).
namespace erpdb::slip_registration {

// While on, KALVO_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG raises ORA-20102 and writes nothing.
void falhaInserirLog(bool falhar);

} // namespace erpdb::slip_registration
