#pragma once
// What both e-document manager screens do with the e-document manager server for the retail
// coupons of a point of sale: the set-up (server address, cookie, delimiter, the point of sale's
// parameters, where the coupon tape goes), the caller's coupon tape, the NFC-e and NF-e service
// status with their replies, the server's emission modes, and the emission type of the company's
// points of sale with its log. Each screen holds one over its own Manager client, coupon state
// and company parameters.
#include <QString>
#include "fiscal_documents/U_eDoc_NFCe.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/core/DateTime.h"

namespace plat::db { class Database; class Query; }
namespace plat::ui { class RichLog; }
namespace U_ClienteManager { class TClienteManager; }
namespace C_eDoc { class TF_eDocBase; }

namespace U_eDoc_ManagerNFCe {

using U_ControleTipoDocumento::TStatusNFCe;
using U_ControleTipoDocumento::TTipoConexao;
using U_eDoc::TEstadoNFCe;
using U_eDoc::TOrigemEnvio_Log;

// How a screen words its mode notices.
struct TEstiloNFCe {
    // The line break inside the notices.
    QString quebra = QStringLiteral("\n");
    // The NF-e mode notice names the mode as asked ("FS-DA"); otherwise as sent ("FSDA").
    bool avisoComModoPedido = false;
};

class TManagerNFCe {
public:
    // Q_Parametros: the screen's company parameters, reopened by the set-up on the shared
    // connection (its after-open handler runs); it must give cnpj and the edoc_ columns.
    TManagerNFCe(C_eDoc::TF_eDocBase& tela, U_ClienteManager::TClienteManager& manager, TEstadoNFCe& estado,
                 plat::db::Query& Q_Parametros, TEstiloNFCe estilo = {});

    // The set-up: tcDBE reads the point of sale's parameters on conexaoPDV (0: every point of
    // sale of the company, the first row counts), tcBDE the company's on the shared connection.
    // Without a row nothing more happens; a blank setting raises its message and leaves the
    // previous address, cookie and origin.
    void setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                 TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV);
    // The server's address, cookie and reply delimiter from a parameter row as the set-up sets
    // them (a blank setting raises its message and changes nothing); the coupon state is left.
    void setarSessao(const plat::db::DataSet& q);
    // The connection of the coupon rows: the point of sale's after a tcDBE set-up, else "Data_Base".
    plat::db::Database* conexao() const;
    // The connection a point-of-sale write runs on by its kind (tcDBE needs the set-up's).
    plat::db::Database* conexaoPorTipo(TTipoConexao tipoConexao) const;
    // Raises unless a set-up found the settings.
    void exigirParametros() const;
    // A column of the set-up's parameter row (empty when none).
    QString parametro(const char* coluna) const;
    // One block with :P_ID_CUPOM on the coupon connection; a failure is raised as the prefix and
    // its message.
    void executar(const QString& sql, const QString& prefixoErro, double idCupom);

    // A line of the caller's coupon tape (the password of a quoted request masked); by the
    // origin, a copy kept on the coupon row (idCupom above 0).
    void RegistrarLogNFCe(const QString& Ocorrencia, plat::ui::RichLog* mmFita, double idCupom);

    TStatusNFCe ConsultarStatusNFCe(plat::ui::RichLog* mmFita);
    TStatusNFCe ConsultarStatusNFe(plat::ui::RichLog* mmFita);
    // The raw NF-e status reply (empty for an expired certificate).
    QString ConsultarStatusNFeParametros();
    bool verificarManagerAtivoNFCe();
    QString ConsultaFormaEmissaoNFCE();
    QString ConsultaFormaEmissaoNFE();
    // Mode switches: failures are shown, never raised.
    void SetarModoManagerNFCe(const QString& modo);
    void AlterarModoNFeParametros(const QString& modo);
    // The emission type of the company's active points of sale, and its log for the online ones.
    // The values are bound.
    void AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                  const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia);
    void InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                               const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                               TTipoConexao TipoConexao);
    // The coupon back to B (not transmitted), committed.
    void setarSituacaoNaoTransmitida(double idCupom);

private:
    C_eDoc::TF_eDocBase& tela_;
    U_ClienteManager::TClienteManager& manager_;
    TEstadoNFCe& estado_;
    plat::db::Query& Q_Parametros_;
    TEstiloNFCe estilo_;
};

} // namespace U_eDoc_ManagerNFCe
