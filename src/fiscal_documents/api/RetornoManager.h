#pragma once
// The records that carry the result of an e-document operation between the service layer, the
// two manager back-ends and the dialogs: what the Manager server or the tax authority answered.

#include <QList>
#include <QString>
#include <QStringList>

namespace U_ControleTipoDocumento {

// The parsed result of one e-document operation.
struct TRetornoManager {
    double id_documento = 0;
    QString recibo;
    QString protocolo;
    QString chaveAcesso;
    QString digitoChaveAcesso;
    QString formaEmissao;
    QString modeloDocumento;
    QString codigoRetorno;
    QString descricaoRetorno;
    QString situacao;
    QString descricaoSituacao;
    QString eMailEnviado;
    QString destinatariosEmail;
    QString descricaoFormaEmissao;
    QString dataCancelamento;
    QString dataAutorizacao;
    QString numero_documento;
    QString serie_documento;
    QString protocoloCancelamento;
    QString xmlDestinatario;
    QString dataEncerramento;
    QString protocoloEncerramento;
    QString retorno_completo;
    bool EPEC = false;
    QStringList XML;  // the whole reply, line by line
};

using TArrayRetornoSefaz = QList<TRetornoManager>;

// The result of a receipt or batch-authorization reply: one protNFe entry per document.
struct TRetornoRecibo {
    QString nRec;
    QString cStat;
    QString xMotivo;
    QString cUF;
    QString dhRecbto;
    TArrayRetornoSefaz protNFe;
};

// One event of a fiscal document.
struct TRecEvento {
    QString evento;
    QString codigoEvento;
    QString protocolo;
    QString situacao;
    QString retorno;
    QString data;
};

using TAEventos = QList<TRecEvento>;

// The result of an events query.
struct TRetEventos {
    TAEventos Eventos;
    QStringList Xml;  // the whole reply, line by line
};

}  // namespace U_ControleTipoDocumento
