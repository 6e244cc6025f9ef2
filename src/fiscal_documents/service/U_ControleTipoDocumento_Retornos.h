#pragma once
// Reading of the tax authority's XML replies (NF-e, CT-e, MDF-e) into the result records, the
// mapping of its status codes (cStat) to the document situation letters, and the date and tag
// routines the replies need.
//
// Every reader starts at the reply's document element and walks its children in order; a field
// is assigned each time its element is met. A malformed reply raises the parser's error
// (EXmlRetorno); a blank reply has no document element, and the reader then returns the record
// the caller passes as `anterior` unchanged. Date-times are stored as "dd/mm/yyyy hh:mm:ss".

#include <stdexcept>
#include <QString>
#include "fiscal_documents/api/RetornoManager.h"
#include "platform/core/DateTime.h"

namespace U_ControleTipoDocumento {

// A reply the XML parser refuses; the text carries the parser's message, line and column.
class EXmlRetorno : public std::runtime_error {
public:
    explicit EXmlRetorno(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

// Status and other simple replies: xMotivo, cStat.
TRetornoManager lerRetornoStatus(const QString& xml, const TRetornoManager& anterior = {});
// Authorization reply of a CT-e or MDF-e batch: receipt, key, protocol.
TRetornoManager lerRetornoRecibo(const QString& xml, const TRetornoManager& anterior = {});
// Reply to a CT-e correction letter sent through the components.
TRetornoManager lerRetornoEventoCTe(const QString& xml, const TRetornoManager& anterior = {});
// Situation consult of an NF-e, CT-e or MDF-e with its cancellation and closing events.
TRetornoManager lerRetornoConsulta(const QString& xml, const TRetornoManager& anterior = {});
// Result of an NF-e batch: `protNFe` holds exactly `quantidadeDocumentos` entries, filled by the
// reply's protNFe elements in order; protNFe elements beyond that number are ignored.
TRetornoRecibo lerRetornoAutorizacao(const QString& xml, int quantidadeDocumentos,
                                     const TRetornoRecibo& anterior = {});
// Reply to a sent event (NF-e batch reply, CT-e/MDF-e retEvento, or a lone retEvento).
TRetornoManager lerRetornoEvento(const QString& xml, const TRetornoManager& anterior = {});
// Reply to the voiding of a number range.
TRetornoManager lerRetornoInutilizacao(const QString& xml, const TRetornoManager& anterior = {});
// Events of an NF-e or CT-e. Status 656 before the events raises "656 - Consumo Indevido".
TRetEventos lerRetornoEventoConsulta(const QString& xml, const TRetEventos& anterior = {});

// cStat -> situation letter: A authorized, C cancelled, P processing, G denied, E closed,
// X refused for excessive use, D typing (every code not named).
QString converterSituacaoSefaz(int cStat);
// Event cStat -> "A" for 135, "P" for every other code.
QString converterSituacaoEvento(int cStat);
// 110110, 110111, 110112 -> their names; any other number -> empty; not a number -> ConversionError.
QString descricaoTipoEvento(const QString& codigo);

// "yyyy-mm-ddThh:mm:ss[zone]" -> "dd/mm/yyyy hh:mm:ss" (the zone is dropped).
QString formatarDataRetorno(const QString& data);
// The date-time as "yyyy-mm-ddThh:nn:ss" followed by the time-zone suffix ("-03:00") when given.
QString formatarDataHoraXml(const QString& fusoHorario, plat::DateTime dataHora);
// The text between the first start marker and the first end marker; the markers come without
// their closing bracket ("<cStat", "</cStat"), so the start tag's ">" is skipped.
QString extrairEntreTags(const QString& texto, const QString& inicio, const QString& fim);

}  // namespace U_ControleTipoDocumento
