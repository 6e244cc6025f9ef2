#pragma once
// The CF-e SAT client of one retail coupon as the e-document screens call it: send, consult,
// cancel and print through the point of sale's local SAT service. Every failure is an exception
// whose text the caller logs; a consult of a coupon the service does not hold raises
// TRegistroNaoEncontrado.
//
// The client is made by the factory registered as "TSAT" (DialogRegistry); the character
// replacement of the coupon texts is registered as "TF_SAT.ReplaceCaracteres".
#include <functional>
#include <memory>
#include <stdexcept>
#include <QString>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"

class QObject;
namespace plat::db { class DataSet; class Database; }

namespace fiscal_dialogs::api {

using U_ControleTipoDocumento::TNFCe;
using U_ControleTipoDocumento::TRetornoManager;
using U_ControleTipoDocumento::TTipoConexao;

// The SAT service has no record of the coupon.
class TRegistroNaoEncontrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSAT {
public:
    virtual ~TSAT() = default;

    // Builds the coupon's TX2 into rCFe.NFCe, sends it, stores it on the coupon, consults the
    // result (which writes the coupon row) and prints the CF-e. vExisteCST900 and mmFita are
    // accepted and not used; q_Parametros needs FORMA_IMPRESSAO and NFCE_IMPRESSORA.
    virtual TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, plat::db::DataSet* q_Parametros,
                                         QObject* mmFita) = 0;
    virtual TRetornoManager ConsultarCFeSAT() = 0;
    // The justification is not sent; the coupon row is not written.
    virtual TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa) = 0;
    // The service's reply to the print request.
    virtual QString ImprimirCFE(const QString& chaveAcesso) = 0;
    virtual void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, plat::db::DataSet* q_Parametros, QObject* mmFita) = 0;

    // Of the last reply (read-only).
    virtual QString descricao() const = 0;
    virtual QString chave() const = 0;
    virtual QString numeroCupom() const = 0;
    virtual QString protocolo() const = 0;
    virtual QString delimitador() const = 0;
    virtual QString Stat() const = 0;
    virtual QString NomeImpressora() const = 0;
    virtual QString Serie() const = 0;
};

// The client of one coupon: its settings are read through the shared connection (tcBDE) or the
// point of sale's connection handed over by the caller (tcDBE); a missing setting raises its
// message. Only one client exists at a time.
using TSATFactory =
    std::function<std::unique_ptr<TSAT>(double id_cupom, TTipoConexao tipoConexao, plat::db::Database* conexaoPDV)>;

// The text with accented letters and the ordinal signs replaced by plain characters.
using TReplaceCaracteres = std::function<QString(const QString& value)>;

} // namespace fiscal_dialogs::api
