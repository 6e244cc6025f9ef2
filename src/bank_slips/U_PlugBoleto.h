#pragma once
// The client of the slip registration service: registers receivable titles as slips (storing the
// integration id the service gives), fetches the printable PDF of each registered slip and stores
// it as the title's slip, discards a failed slip, and writes every call to the service history.
// Synchronous, on the user-interface thread, one request at a time.
//
// Settings (environment): the base addresses (host[:port][/path], no scheme)
// KALVO_BOLETO_REGISTRO_URL_PRODUCAO, KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO,
// KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO, KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO; the software house's
// CNPJ KALVO_BOLETO_REGISTRO_CNPJ_SH and token KALVO_BOLETO_REGISTRO_TOKEN_SH (or the first line of
// the file KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE; never logged or shown); the default beneficiary
// CNPJ KALVO_BOLETO_REGISTRO_CNPJ_CEDENTE; KALVO_BOLETO_REGISTRO_TIMEOUT_MS (30000); every address
// is https unless KALVO_BOLETO_REGISTRO_HTTP=1 lets the ones the service publishes as http go so.
#include <memory>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include "bank_slips/U_MapeamentoDadosPlugBoleto.h"
#include "platform/net/RestClient.h"

namespace plat::db { class DataSet; }
namespace plat::ui { class RichLog; }

namespace U_PlugBoleto {

using U_MapeamentoDadosPlugBoleto::TListaMapa;

// One logged call of the service.
struct tLogBoleto {
    double sequencial_ttulo_receber = 0;
    QString json_envio, json_retorno, resultado, mensagem;
};

// One downloaded slip file to store; the bytes as the service sent them.
struct TDadosBoleto {
    double sequencialTitulo = 0;
    double valorBoleto = 0;
    QString nomeArquivo, origem, justificativa;
    QByteArray arquivoBoleto;
};

struct ConfiguracaoPlugBoleto {
    QString registroProducao, registroHomologacao, impressaoProducao, impressaoHomologacao;
    QString cnpjSh, tokenSh, cnpjCedente;
    int timeoutMs = 30000;
    bool permiteHttp = false;
    // From the environment; the token is read but never shown.
    static ConfiguracaoPlugBoleto ler();
};

// The service's addresses for one run: "1" selects production, anything else homologation.
class TServicosPlugBoleto {
public:
    explicit TServicosPlugBoleto(ConfiguracaoPlugBoleto config = ConfiguracaoPlugBoleto::ler());
    void SetProducao(const QString& valor) { FProducao = valor; }
    const QString& Producao() const { return FProducao; }

    QString IncluiServicoBoleto() const;
    QString ConsultaBoleto() const;
    QString SolicitandoPDF() const;
    QString ProtocoloPDF() const;
    QString DescartaServicoBoleto() const;
    QString GeraArquivoRemessa() const;
    QString GeraArquivoRemessaAlteracao() const;
    QString GeraArquivoRemessaBaixa() const;
    QString ConsultaRemessaAlteracao() const;
    QString ConsultaRemessaBaixa() const;
    QString IncluiContaCorrente() const;
    QString AlteraContaCorrente() const;
    QString IncluiConvenioConta() const;
    QString AlteraConvenioConta() const;
    QString UploadArquivoRetornoRemessa() const;
    QString ConsultaArquivoRetornoRemessa() const;

    const ConfiguracaoPlugBoleto& configuracao() const { return config_; }

private:
    enum class Host { Registro, Impressao };
    enum class Ambiente { DaExecucao, Homologacao };
    // The scheme the service publishes the address with ("http" unless said), the base address
    // of the host and environment, and the path.
    QString endereco(bool seguro, Host host, Ambiente ambiente, const char* caminho) const;

    ConfiguracaoPlugBoleto config_;
    QString FProducao;
};

// Registers every title of `titulos` without an integration id; see the header of the unit.
void registrarBoletosPlugBoleto(plat::db::DataSet& titulos, plat::db::DataSet& observacoes, plat::ui::RichLog* log);
// Fetches and stores the PDF of every title of `titulos` that has an integration id.
void imprimirBoletosPlugBoleto(plat::db::DataSet& titulos, const QString& modulo, const QString& origem,
                               const QString& justificativa);

// The registration request text of every title (a JSON array, one object per row).
QString montarJSONBoletos(plat::db::DataSet& titulos, const TListaMapa& mapa, plat::db::DataSet& observacoes);
// The print request text of one slip.
QString montarJSONImpressao(plat::db::DataSet& titulos, const TListaMapa& mapa, const QStringList& ids);
// Discards one slip at the service; an accepted discard clears the title's integration id.
void descartarBoletoPlugBoleto(plat::db::DataSet& titulos, const QString& idIntegracao);
// Stores one downloaded slip file; a failure shows its text and the run goes on.
void gravarBoletoPlugBoleto(const TDadosBoleto& dados, const QString& modulo, const QString& justificativa);

void gravarIntegracaoTitulo(const QString& idIntegracao, double sequencialTitulo, const QString& tipoRemessa);
void gravarLogPlugBoleto(const QString& json, const QString& jsonRetorno, const QString& mensagem,
                         const QString& resultado, double sequencialTitulo);
QString buscarTipoRemessaConta(double sequencialContaCorrente);
bool boletoNaoArmazenado(double sequencialTitulo);

// The client of a run: JSON content, basic authorization without user or password, the
// software house's and the beneficiary's headers (the dataset's CNPJ on its current row, else
// the default), the configured timeout.
std::unique_ptr<plat::net::RestClient> criarClienteHTTPPlugBoleto(const plat::db::DataSet& titulos,
                                                                  const ConfiguracaoPlugBoleto& config);
// "1" production, else homologation: the dataset's conta_homologada on the current row, "0"
// without that column.
QString definirAmbientePlugBoleto(const plat::db::DataSet& titulos);

// Registers the two calls of the registration service by their global names (the contract of
// bank_slips/api/GeracaoBoletos.h), as the library loads.
void publicarServicoRegistro();

// Waits on the event loop (the pauses between the service's steps); tests may replace it.
extern void (*aguardar)(int milissegundos);

} // namespace U_PlugBoleto
