#pragma once
// The trip-monitoring screen: sends one shipping manifest to the trip-monitoring or
// risk-management provider its company chose (KALVO_VEN.PARAMETROS.layout_integracao) and runs
// the provider's follow-up actions (cancel, resolve). Each action validates the parameters and
// the manifest's monitoring status, authenticates against the provider's API of the integration
// console (KALVO_MAT.INTEGRACAO_API / INTEGRACAO_RECURSO), runs the provider's operations in
// their order and records every exchange in KALVO_MAT.INTEGRACAO_LOG. The e-document managers
// create it without showing it, set the company and the manifest, run FormShow and
// btn_EnviaClick and read vViagemFaturada and memoRetorno.
//
// Settings (environment): KALVO_TRAFEGUS_APP_CODE, the application code the trip provider of
// layout "T" gave the installation (sent as the header X-App-Trafegus).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <QColor>
#include <QDateTime>
#include <QString>
#include "platform/net/JsonCampos.h"
#include "platform/net/RestExchange.h"
#include "platform/ui/Form.h"

class QWidget;
namespace plat::db { class DataSet; class DataSource; class Query; }
namespace plat::net::soap::doc { class Client; }
namespace plat::ui { class Button; class DbText; class GroupBox; class Label; class Memo; class RichLog; }

namespace U_IntegracaoMonitoramentoViagens {

// Colours of the progress lines (BGR values as the system writes them).
inline constexpr unsigned clBlack = 0;
inline constexpr unsigned clRed = 255;
inline constexpr unsigned clGreen = 32768;
inline constexpr unsigned clBlue = 16711680;
// The system highlight colour: notes that something is already integrated.
unsigned clHighlight();

// The clock of the screen (log times, token window, planned trip times); tests fix it.
extern std::function<QDateTime()> agora;

// The JSON member search of the provider replies (shared with the other REST clients).
using plat::net::getCamposJsonString;

class TF_IntegracaoMonitoramentoViagens : public plat::ui::Form {
public:
    explicit TF_IntegracaoMonitoramentoViagens(QWidget* owner = nullptr,
                                               const QString& name = QStringLiteral("F_IntegracaoMonitoramentoViagens"));
    ~TF_IntegracaoMonitoramentoViagens() override;

    // Controls.
    plat::ui::Label *lblRomaneio, *lblTransportador, *lblPlaca;
    plat::ui::DbText *dbRomaneio, *dbCodigoMotorista, *dbNomeMotorista, *dbPlaca;
    plat::ui::GroupBox *gbProgresso, *gbOperacoes;
    plat::ui::RichLog* memoRetorno;
    plat::ui::Memo* mmRequest;
    plat::ui::Button *btn_Envia, *btnCorrige, *btnCancela, *btnEnviaCarga, *btnProcessaRetorno, *btnCancelaRota,
        *btnEnviaPedidos, *btnApisulEnvia, *btnApisulCancela, *btnApisulBusca;

    // Datasets.
    plat::db::Query *Q_Parametros, *Q_ValidaStatusRomaneio, *Q_Romaneio, *Q_BuscaAjudanteRomaneio,
        *Q_InserirViagemTrafegus, *Q_ParametrosIntegracao, *Q_ValidaToken;
    plat::db::DataSource* DS_Romaneio;

    // State, in the order the system declares it.
    int token = 0;
    int vCodigoEmpresa = 0;
    int vIdApi = 0;
    int vStatusCode = 0;
    double vSequencialRomaneio = 0, vCodigoCliente = 0, vSequencialTipoCliente = 0, vSequencialPedido = 0,
           vSequencialProduto = 0, vSequencialItemPedido = 0, vidRetornoRoteirizador = 0, vSequencialNota = 0,
           vSequencialItemNota = 0;
    QString accessToken, actionButton, vRecurso, vJsonEnvio, vJsonRetorno, vIdentificador, vIntegracao, vIdRota, vForm,
        vMsgRetorno;
    bool vExisteTransportadora = false, vErro = false, vViagemFaturada = false;

    // Start-up: the company's parameters, the caption of its provider and the manifest.
    void FormShow();
    void CarregaDadosRomaneio(double CodigoEmpresa, double SequencialRomaneio);

    // Button handlers (the frame of every action: action name, last exchange cleared, the
    // operation, a failure written and logged).
    void btn_EnviaClick();
    void btnCorrigeClick();
    void btnCancelaClick();
    void btnEnviaCargaClick();
    void btnEnviaPedidosClick();
    void btnProcessaRetornoClick();
    void btnCancelaRotaClick();

    QString OperacaoEnvia(double AIdAPI, const QString& AIntegracao);
    QString OperacaoCancela(double AIdAPI, const QString& AIntegracao);
    QString OperacaoResolve(double AIdAPI, const QString& AIntegracao);
    QString OperacaoEnviaCarga(double AIdAPI, const QString& AIntegracao);
    QString OperacaoEnviaPedido(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorRetorno(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorCancelaRotas(double AIdAPI, const QString& AIntegracao);
    QString OperacaoRoteirizadorCancelaPedidos(double AIdAPI, const QString& AIntegracao);

    bool ValidaParametrizacao(double AIdAPI, const QString& AIntegracao);
    // A progress line: to the e-document manager's log while that screen shows, else to the memo.
    void exibirLog(const QString& texto, unsigned cor);

    // Integration console and log.
    double Sequence(const QString& ANome_Sequence);
    bool Autenticacao(double AIdAPI, const QString& ARecurso);
    void GravaLogIntegracao(const QString& resource, int operation, const QString& description, const QString& reply,
                            const QString& request, const QString& key, int status, double apiId);
    static void ValidaStatusHTTP(int status);

    // Trafegus registrations and trip.
    bool BuscarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool EnviarVeiculoTrafegus(double AIdAPI, const QString& ARecurso);
    bool AtualizarVeiculo(double AIdAPI, const QString& ARecurso);
    bool BuscarMotorista(double AIdAPI, const QString& ARecurso);
    bool EnviarMotorista(double AIdAPI, const QString& ARecurso);
    bool AtualizarMotorista(double AIdAPI, const QString& ARecurso);
    bool BuscarAjudante(double AIdAPI, const QString& ARecurso);
    bool EnviarAjudante(double AIdAPI, const QString& ARecurso);
    bool AtualizarAjudante(double AIdAPI, const QString& ARecurso);
    bool BuscarTransportador(double AIdAPI, const QString& ARecurso);
    bool EnviarTransportador(double AIdAPI, const QString& ARecurso);
    bool InserirViagem(double AIdAPI, const QString& ARecurso);
    bool AtualizarViagem(double AIdAPI, const QString& ARecurso);
    bool CancelarViagem(double AIdAPI, const QString& ARecurso);
    // The trip insertion document of the manifest (as InserirViagem sends it).
    QString montarDocumentoViagem();
    // One entity of the provider's registry (vehicle, driver, delivery assistant, carrier).
    struct Entidade;

    // Route-planning provider (layout "X"): the order registry.
    plat::db::Query *Q_Pedido = nullptr, *Q_ValidaClienteRavex = nullptr, *Q_ItemPedido = nullptr, *Q_Peso = nullptr,
                    *Q_PedidoIntegracao = nullptr;
    void openQuerys(const QString& vProcesso);
    bool enviarGrupoReferencia(double AIdAPI, const QString& ARecurso);
    bool enviarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool alterarPontoReferencia(double AIdAPI, const QString& ARecurso);
    bool ObterEstado(double AIdAPI, const QString& ARecurso);
    bool ObterCidade(double AIdAPI, const QString& ARecurso);
    bool enviarProdutos(double AIdAPI, const QString& ARecurso);
    bool enviarPedido(double AIdAPI, const QString& ARecurso);
    bool enviarItensPedido(double AIdAPI, const QString& ARecurso);
    // The route import's order checks: True, with a red line, when the order is not the
    // company's, already belongs to a manifest, or is cancelled ("C", "R").
    bool PedidoDeOutraEmpresa(const QString& descricao, double empresa, double pedido);
    bool PedidoJaVinculado(const QString& descricao, double empresa, double pedido);
    bool PedidoCancelado(const QString& descricao, double empresa, double pedido, double romaneio);
    // One REST operation of the route-planning and trip-release providers (request, reply check,
    // write-back, log row, failure record).
    struct OperacaoRest;

    // Route-planning provider: the fleet (the vehicle the driving screen selected).
    plat::db::Query *Q_TipoVeiculo, *Q_Veiculo;
    bool enviarTipoVeiculo(double AIdAPI, const QString& ARecurso);
    bool localizarTransportadora(double AIdAPI, const QString& ARecurso);
    bool enviarVeiculoRavex(double AIdAPI, const QString& ARecurso);
    bool alterarVeiculoRavex(double AIdAPI, const QString& ARecurso);

    // Route-planning provider: the billed trip of the manifest with its deliveries, invoices and
    // invoice items.
    plat::db::Query *Q_ViagemFaturada, *Q_Entregas, *Q_NotasFiscais, *Q_ItensNotasFiscais;
    bool localizarViagemFaturadaIdentificador(double AIdApi, const QString& ARecurso);
    bool enviarViagemFaturada(double AIdAPI, const QString& ARecurso);
    bool cancelarViagemFaturada(double AIdAPI, const QString& ARecurso);
    bool localizarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarEntrega(double AIdAPI, const QString& ARecurso);
    bool enviarNotasFiscais(double AIdAPI, const QString& ARecurso);
    bool enviarItensNotasFiscais(double AIdAPI, const QString& ARecurso);

    // Route-planning provider: the route import (each route a new manifest with its orders) and
    // the cancellation of a route plan.
    bool obterRotas(double AIdAPI, const QString& ARecurso);
    bool obterItensRota(double AIdAPI, const QString& ARecurso, const QString& APlaca, double idRetornoRoterizador);
    // The equipment code of the active vehicle with that plate (hyphens and blanks ignored); a
    // plate not registered records an inconsistency and aborts.
    double localizarVeiculoPlaca(const QString& placa, double empresa, double romaneio);
    bool cancelarRota(double AIdAPI, const QString& ARecurso);
    bool cancelarPedido(double AIdAPI, const QString& ARecurso);

    // Risk-management requests (layout "A"): the hidden buttons' handlers, the screen's own SOAP
    // client (its requests copied, the token masked, into mmRequest) and the manifest's queries.
    std::shared_ptr<plat::net::soap::doc::Client> HTTPRIO;
    plat::db::Query *Q_RomaneioApisul, *Q_TipoOPeracaoApisul, *Q_VeiculoApisul, *Q_MotoristaApisul, *Q_LocalEntregaApisul;
    void btnApisulEnviaClick();
    void btnApisulCancelaClick();
    void btnApisulBuscaClick();
    void HTTPRIOBeforeExecute(const QByteArray& request);

    // Trip-release provider (layout "P").
    plat::db::Query *Q_ValidaRotaIdRomaneio, *Q_ValidaRotaMonitoramentoPOI;
    bool ConfirmarCarregamento(double AIdAPI, const QString& ARecurso);
    bool LiberarViagem(double AIdAPI, const QString& ARecurso);
    bool ConsultarLiberacaoViagem(double AIdAPI, const QString& ARecurso);
    bool ReverterLiberacaoViagem(double AIdAPI, const QString& ARecurso);

    // The REST exchange every operation sets up (its authentication lives across actions).
    plat::net::RestExchange& rest() { return rest_; }
    // The layout letter of the company's parameters.
    QString layoutIntegracao() const;
    // The manifest's monitoring status as the last validation read it.
    int statusRomaneio() const;

private:
    enum class Falha { Envia, EnviaCarga, Outras };
    void executarAcao(const QString& acao, Falha falha, const std::function<void()>& operacao);
    // The resource check of every exchange; `autenticacao` writes both messages before it
    // stops and sets vErro. Stops with a silent abort.
    void verificarRecurso(double AIdAPI, const QString& ARecurso, const QString& operacao, bool autenticacao);
    bool falhaValidacao(const QString& recurso, const QString& identificador, const QString& mensagem);
    QString manifesto() const;
    void reabrirRomaneio();
    void gravarCodigo(const char* sql, const QString& codigo, double chave);

    bool buscar(const Entidade& e, double AIdAPI, const QString& ARecurso);
    bool enviar(const Entidade& e, double AIdAPI, const QString& ARecurso);
    bool atualizar(const Entidade& e, double AIdAPI, const QString& ARecurso);
    void prepararTrafegus(const QString& endereco, const QByteArray& metodo, const QString& corpo);
    bool mudarStatusViagem(double AIdAPI, const QString& ARecurso, bool cancelar);

    bool executarOperacao(const OperacaoRest& op, double AIdAPI, const QString& ARecurso);
    void enviarPedidoRavex(double AIdAPI);
    void marcarPedidoIntegrado();
    void enviarCargaRavex(double AIdAPI);
    void enviarViagemFaturadaRavex(double AIdAPI);
    void abrirConsultasViagem();
    void abrirItensNota(double idNotaFiscal);
    bool enviarItensPendentes(double AIdAPI);
    void abrirViagemFaturada();
    // A value the driving screen hands over is missing: a red line naming it.
    bool faltaContexto(bool presente, const QString& mensagem);
    // The ids of an invoice's trip, delivery and invoice at the provider, read by the invoice.
    struct IdsNota;
    IdsNota idsDaNota(double idNotaFiscal) const;
    // The risk-management requests' helpers: the token, the SMP key, the rows of an exchange.
    int lerTokenSMP();
    void abrirChaveSMP();
    void gravarLogSMP(const QString& descricao, const QString& resposta, const QString& envio, int status);
    void mensagensSMP(const void* retornoModelo, bool erros, bool avisos, bool sucessos);
    nlohmann::ordered_json buscarRota(const QString& endereco, int& status, QString& resposta, bool& sucesso);
    // The log row of one step of the route import.
    void gravarLogRota(const QString& recurso, const QString& descricao, const QString& resposta, const QString& chave, int status,
                       double AIdAPI);

    plat::net::RestExchange rest_;
    // Kept for the token request and the bearer of layouts "P" and "X".
    QString bearer_;
};

} // namespace U_IntegracaoMonitoramentoViagens
