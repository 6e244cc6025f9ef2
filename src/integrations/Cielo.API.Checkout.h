#pragma once
// The card payment link of a sales order at the acquirer's checkout service: creates, updates,
// reads and deletes the order's payment link, reads the payments made through it or through the
// payment's order number, captures and voids the card transaction, and records each step in the
// order (KALVO_VEN.PEDIDO) and its card history (KALVO_VEN.HISTORICO_TRANSACAO_CARTAO). Every
// operation opens a checkout connection of its own, keeps the API's access token fresh and
// answers "OK" or the error text; none raises.
#include <functional>
#include <QDateTime>
#include <QObject>
#include <QString>
#include "integrations/CorvantaCheckout.API.Conn.h"
#include "integrations/api/Integracoes.h"

namespace plat::db { class Database; class Query; }

namespace Cielo::API::Checkout {

class TCieloCheckout : public QObject, public integrations::api::ITCieloCheckout {
public:
    explicit TCieloCheckout(QObject* dono = nullptr);
    ~TCieloCheckout() override;

    // AIdPedido is the order's SEQUENCIAL_PEDIDO; AJsonRetorno receives the service's reply (and,
    // when the operation's resource is not configured, is the reply the step reads).
    QString CriarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString AtualizarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ExcluirLinkPagamento(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoIDLink(const QString& AIdPedido, QString& AJsonRetorno);
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& AIdPedido, QString& AJsonRetorno) override;
    QString CapturarTransacao(const QString& AIdPedido, QString& AJsonRetorno) override;
    QString CancelarTransacao(const QString& AIdPedido, QString& AJsonRetorno);

    // The order's pre-authorization percentage refreshed by the order package (committed).
    static void AtualizaPercentualPreAutorizacao(const QString& AIdPedido, plat::db::Database& db);
    // True when the order's link rows (OPERACAO 'A') hold a validity not earlier than now.
    static bool AutorizacaoVigente(const QString& AIdPedido, plat::db::Database& db);
    // The numeric payment situation of a status word (0 for an unknown word).
    static int SituacaoPagamento(const QString& palavra);
    static QString getCamposJsonString(const QString& json, const QString& value);

    // The amounts and weights as the service takes them: two (three) decimals, digits only.
    static QString apenasDigitos(double valor, int casas);

    // The client's clock (tests fix it).
    static std::function<QDateTime()> agora;
    // The checkout connection's request time-out (tests shorten it).
    static int timeoutMs;

    plat::db::Query* TPedido;
    plat::db::Query* TDadosAPI;

private:
    enum class Operacao { Criar, Atualizar, Consultar, Excluir, PagamentosLink, PagamentoOrderNumber, Capturar, Cancelar };
    QString executar(Operacao op, const QString& AIdPedido, QString& AJsonRetorno);
    void ValidaTokenCheckout(const QString& AIdPedido, const QString& AIdAPI, QString& token,
                             CorvantaCheckout::API::Conn::TCorvantaCheckoutConn& conexao);
    void GeraTokenCheckout(const QString& AIdPedido, const QString& AIdAPI, plat::db::Database& db);

    void RegistraLinkPagamento(const QString& json, const QString& letra, plat::db::Database& db);
    void RegistraPagamentosLink(const QString& json, plat::db::Database& db);
    void RegistraPagamentoOrderNumber(const QString& json, plat::db::Database& db);
    void RegistraCapturaCancelamento(const QString& json, const QString& valorCentavos, const QString& letra,
                                     plat::db::Database& db);
};

void registrar();

} // namespace Cielo::API::Checkout
