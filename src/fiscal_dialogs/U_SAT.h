#pragma once
// The CF-e SAT client of one retail coupon: reads the coupon's SAT settings, builds its TX2
// text, sends it to the point of sale's local SAT service, consults, cancels and prints the CF-e,
// and writes the outcome on the coupon row. TF_SAT is the hidden holder of the client's HTTP
// client and queries; its global instance F_SAT lives while a client exists.
#include <memory>
#include <QObject>
#include <QString>
#include <QStringList>
#include "fiscal_dialogs/api/SAT.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"

namespace U_SAT {

using fiscal_dialogs::api::TNFCe;
using fiscal_dialogs::api::TRegistroNaoEncontrado;
using fiscal_dialogs::api::TRetornoManager;
using fiscal_dialogs::api::TTipoConexao;

class TF_SAT : public QObject {
public:
    TF_SAT();

    // The settings' request header: "Cookie: ManagerAPIWeb=cnpj=..&grupo=..&usuario=..&senha=..;".
    plat::net::HttpClient IdHTTP1;
    plat::db::Query Q_PDV_CUPOM;      // point of sale's connection
    plat::db::Query Q_PDV_CUPOM_DBE;  // shared connection
    plat::db::Query Q_PARAMETRO_PDV;
    plat::db::Query Q_TagsSAT;
    plat::db::Query Q_TagsSatItem;
    plat::db::Query Q_TagsRecebCupom;

    // The current row's columns up to FIM (any case), nulls skipped, as "NAME=value" lines.
    void GerarTags(QStringList& arquivo, plat::db::DataSet& Q_Tags);
    static QString ReplaceCaracteres(const QString& value);
    void fecharConsultas();
};

extern TF_SAT* F_SAT;

class TSAT : public fiscal_dialogs::api::TSAT {
public:
    // The client of one coupon; conexaoPDV is the point of sale's connection (tcDBE; the shared
    // one when null or for tcBDE).
    TSAT(double id_cupom, TTipoConexao tipoConexao, plat::db::Database* conexaoPDV = nullptr);
    // Only the point of sale's port, address, series, printer and print mode.
    TSAT(double sequencialPDV, plat::db::Database* conexaoPDV = nullptr);
    ~TSAT() override;

    TRetornoManager enviarCFESat(int vExisteCST900, TNFCe& rCFe, plat::db::DataSet* q_Parametros,
                                 QObject* mmFita) override;
    TRetornoManager ConsultarCFeSAT() override;
    TRetornoManager CancelarCFESAT(const QString& Chave_Acesso, const QString& justificativa) override;
    QString ImprimirCFE(const QString& chaveAcesso) override;
    void GerarTX2Sat(int vExisteCST900, TNFCe& rCFe, plat::db::DataSet* q_Parametros, QObject* mmFita) override;

    QString descricao() const override { return FDescricao; }
    QString chave() const override { return FChave; }
    QString numeroCupom() const override { return FNumeroCupom; }
    QString protocolo() const override { return FProtocolo; }
    QString delimitador() const override { return FDelimitador; }
    QString Stat() const override { return FStat; }
    QString NomeImpressora() const override { return FNomeImpressora; }
    QString Serie() const override { return FSerie; }

private:
    void atualizarSituacaoCupom(const QString& situacao);
    void gravarTX2Cupom(const QString& tx2);
    void lerRetornoEnvio(const QString& retorno);
    void lerRetornoConsultaSAT(const QString& retorno);
    void lerRetornoCancelamento(const QString& retorno);
    void verificarExcecaoSAT(const QString& retorno) const;
    QStringList campos(const QString& retorno) const;   // raises the delimiter message
    QString baseUrl() const;
    void preparaHttp();
    plat::db::Database* conexao() const;

    QString FPortaSat;
    QString FIpSat;
    QString FSerie;
    double FSequencialPDV = 0;
    QString FIdCupom;
    QString FDelimitador;
    QString FDescricao;
    QString FChave;
    QString FNumeroCupom;
    QString FProtocolo;
    QString FStat;
    QString FNumeroCupomConsulta;
    QString FNomeImpressora;
    QString FFormaImpressao;
    QString FDataEmissao;
    QString FHoraEmissao;

    double idCupom_ = 0;
    plat::db::Database* pdv_ = nullptr;
};

// Registers "TSAT" and "TF_SAT.ReplaceCaracteres".
void registrar();

} // namespace U_SAT
