#pragma once
// The SOAP trip service of layout "R": a shipping manifest sent as one trip with its deliveries,
// invoices and items (ImportarViagem) and that trip cancelled (CancelarViagem), as the
// e-document managers call them after invoicing; the builder of the trip from the database; the
// writer of a message object as XML through its member table and the readable SOAP envelope
// copies of each request and reply (a copy never holds the password); the manifest's updates;
// and the progress-log line. Nothing global changes: the writers use "." as the decimal
// separator themselves. A password sent to a plain-http address writes a warning (without it)
// to the library log.
#include <QDomElement>
#include <QString>
#include "platform/net/SoapDocument.h"
#include "trip_monitoring/WSIntegracaoRavex.h"

class QObject;

namespace U_IntegracaoMonitoramento {

enum class TServico { ImportarViagem, CancelarViagem };

QString nomeServico(TServico servico);

// The send of the manifest's trip (the argument order of the e-document managers' contract).
void enviarViagemMonitoramento(QString& xmlEnviado, QString& xmlRetorno, int& codigo, QString& mensagem, bool gravar, double romaneio,
                               double empresa);
// The cancel of the trip of that protocol; `cnpj` goes as the service's Cnpj (the callers pass it
// empty).
void cancelarViagemMonitoramento(int protocolo, const QString& identificador, const QString& cnpj, QString& mensagem, bool gravar,
                                 int& codigo, QString& xmlRetorno, double empresa);

// Fills the trip of the manifest: deliveries by delivery place (or customer), their issued
// invoices and the invoices' items. A customer's invoices without a delivery place go under its
// own-address delivery only.
void montarViagemMonitoramento(WSIntegracaoRavex::Viagem& viagem, double romaneio);

// The object as XML under the parent: an element named after its type (or the operation's
// response with `resposta`) holding one element per member in declaration order.
void serializarObjetoXML(QDomElement& pai, const plat::net::soap::doc::TypeInfo& tipo, const void* objeto, TServico servico,
                         bool resposta);
// The readable envelope copy of a request (login, an empty password, the object) or a reply; saved
// to the file path when one is given and its folder exists.
QString gerarEnvelopeSOAP(const plat::net::soap::doc::TypeInfo& tipo, const void* objeto, const QString& login, const QString& senha,
                          const QString& caminho, TServico servico, bool resposta, const QString& ns);
template <class T>
QString gerarEnvelopeSOAP(const T& objeto, const QString& login, const QString& senha, const QString& caminho, TServico servico,
                          bool resposta, const QString& ns)
{
    return gerarEnvelopeSOAP(T::soapType(), &objeto, login, senha, caminho, servico, resposta, ns);
}

void atualizarRomaneioEnvio(const QString& envio, const QString& retorno, int id, double romaneio);
void atualizarRomaneioCancelamento(int id, double romaneio);

// One line of a rich-text progress log in that BGR colour (bold unless black).
void adicionarLinhaLog(QObject* log, const QString& texto, unsigned cor);

// Registers the three routines by their global names.
void registrar();

} // namespace U_IntegracaoMonitoramento
