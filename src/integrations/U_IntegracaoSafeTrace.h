#pragma once
// The meat-traceability export: for each shipped sales order of a shipping manifest, its message
// (boxes, deboning batches, slaughter and farm of origin) built from the production, slaughter and
// sales tables, stored per manifest and per order in KALVO_VEN.SAFETRACE / SAFETRACE_PEDIDO and
// handed to the service through its outside library; a failure marks the manifest "P" and queues
// an e-mail notification.
#include <functional>
#include <memory>
#include <vector>
#include <QString>
#include "integrations/WSIntegracaoSafeTrace.h"

class QObject;
class QXmlStreamWriter;

namespace U_IntegracaoSafeTrace {

using WSIntegracaoSafeTrace::pedido;
using WSIntegracaoSafeTrace::romaneio;

// ---- the message ----

// A new message for that one order of the manifest; any failure while filling it becomes
// "Erro na geração dos dados de Integração Safe Trace: " plus its text.
std::unique_ptr<romaneio> criarRomaneioSafeTrace(double sequencialPedido, double sequencialRomaneio);
// Fills the message with the manifest's qualifying orders (order 0: all of them).
void montarRomaneioSafeTrace(romaneio& r, double sequencialPedido, double sequencialRomaneio);
// The manifest's qualifying orders in order (the message's order query for every order).
std::vector<double> pedidosSafeTrace(double sequencialRomaneio);
// Adds to the element open in the writer the element of the object (named after its class), its
// members in order: texts (an empty element for an empty one), integers, the nested deboning
// batch and the lists, one element per item (an empty element for an empty list).
void serializarObjetoSafeTrace(QXmlStreamWriter& pai, const romaneio& objeto);
void serializarObjetoSafeTrace(QXmlStreamWriter& pai, const pedido& objeto);
// The XML text of a message (a whole manifest or a single order): the declaration line, then
// the elements on one line with the envelope removed. With a path whose folder exists the
// document is also saved there ("XMLEnvioSafeTrace.xml" when the path names only the folder).
void gerarXMLSafeTrace(const romaneio& r, const QString& caminho, QString& xml);
void gerarXMLSafeTrace(const pedido& p, const QString& caminho, QString& xml);

// ---- the export ----

// integrarSafeTrace: with the company's INTEGRA_SAFE_TRACE = 1, builds, stores (when gravar) and
// sends the message of each qualifying order of the manifest. Raises on a missing parameter
// (nothing written) and, after marking the manifest "P" and queueing the notification, with
// "Falha no envio do XML. Erro: " plus the failure. An order whose own customer is not flagged
// (only its group is) sends nothing: it is not marked sent and its number is added to `texto`.
void integrarSafeTrace(QString& texto, bool gravar, double sequencialRomaneio, double codigoEmpresa);
// Stores the message of the manifest and of each of its orders (update or insert).
void gravarXMLSafeTrace(const romaneio& r, double sequencialRomaneio);
// Sends the order's stored XML through the outside library, on a connection of its own
// ("SafeTrace") closed on every path; the replies of its rows joined with ", ". Returns how many
// stored messages were handed to the library (0: nothing was sent).
int enviarXMLSafeTrace(const QString& url, const QString& usuario, const QString& senha, QString& resposta,
                       double sequencialPedido, double sequencialRomaneio);
// One call of the outside library's envioXML (texts in Windows-1252), loaded from the absolute
// path of the setting KALVO_SAFETRACE_LIBRARY and unloaded afterwards; its reply copied.
QString chamarDLLSafeTrace(const QString& url, const QString& xml, const QString& usuario, const QString& senha);
void gravarEnvioSafeTrace(const QString& situacao, double sequencialRomaneio);
void gravarSituacaoSafeTrace(const QString& situacao, double sequencialRomaneio);
// Queues the failure notification of the manifest (KALVO.NOTIFICACAO, committed at once); a
// failing insert is shown in an error dialog and the caller goes on.
void gerarNotificacaoSafeTrace(const QString& destinatario, const QString& resposta, double codigoEmpresa,
                               double idAutoTexto, double sequencialRomaneio);
// One line of a rich-text progress log (a plat::ui::RichLog) in that BGR colour, bold unless black.
void adicionarLinhaLogSafeTrace(QObject* log, const QString& texto, unsigned cor);

// Registers integrarSafeTrace and adicionarLinhaLogSafeTrace by their global names.
void registrar();

} // namespace U_IntegracaoSafeTrace
