/*
 * Runs the payment-link, capture and cancel operations of an order against the Cielo checkout and
 * records the results in the order and its card history. The operations share executar, which
 * opens the order, checks it, renews an expired token, sends the request and passes an OK reply to
 * the matching Registra method. TPedido is shared state and must stay open until that recording
 * ends, because those methods take the order's key from it. Errors raised on the way come back as
 * the returned text, and "OK" means success.
 */
#include "integrations/Cielo.API.Checkout.h"

#include <cmath>
#include <stdexcept>
#include <QTimeZone>
#include <QUrl>
#include "frame/GlobalRegistry.h"
#include "platform/core/DateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/net/JsonCampos.h"

namespace Cielo::API::Checkout {

using CorvantaCheckout::API::Conn::TAutenticacao;
using CorvantaCheckout::API::Conn::TCorvantaCheckoutConn;
using Json = nlohmann::ordered_json;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Carries a message meant for the caller. The text is stored as UTF-8 and executar reads it back
// as UTF-8, so accented letters survive the trip through what(). The inherited constructors still
// take plain strings.
struct Falha : std::runtime_error {
    using std::runtime_error::runtime_error;
    explicit Falha(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

const char* const kVazio = "Retorno da API vazio. Por favor verifique.";

// One row per order: its link, the charge type's integration, the pre-authorized value, the value
// last sent to the card (the newest history row), the invoiced value (its receivable titles, else
// the value sent), the weight and the description of the products.
const QStringList kPedido = {
    QStringLiteral("SELECT P.NUMERO_PEDIDO, P.SEQUENCIAL_PEDIDO, P.ID_LINK, P.ORDER_NUMBER_LINK, P.CARTAO_SITUACAO,"),
    QStringLiteral("       EC.TIPO_INTEGRACAO_API, EC.ID_INTEGRACAO_API,"),
    QStringLiteral("       NVL(KALVO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO(P.SEQUENCIAL_PEDIDO), 0) VALOR_TOTAL,"),
    QStringLiteral("       NVL(H.VALOR, 0) VALOR_ENVIADO,"),
    QStringLiteral("       NVL((SELECT SUM(TR.VALOR)"),
    QStringLiteral("              FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, KALVO_FIN.TITULO_RECEBER TR"),
    QStringLiteral("             WHERE RT.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("               AND TR.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER), NVL(H.VALOR, 0)) VALOR_TOTAL_NOTA,"),
    QStringLiteral("       NVL((SELECT SUM(CASE WHEN I.EXPEDIDO = 1 THEN DECODE(NVL(I.QUANTIDADE_PESO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_PESO)"),
    QStringLiteral("                            WHEN I.TIPO_UNIDADE_MEDIDA = 'U' THEN I.QUANTIDADE * NVL(I.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)"),
    QStringLiteral("                            ELSE I.QUANTIDADE END)"),
    QStringLiteral("              FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PRODUTO PR"),
    QStringLiteral("             WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("               AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO), 0) PESO,"),
    QStringLiteral("       (SELECT REPLACE(SUBSTR(LISTAGG(RPAD(SUBSTR(PR.DESCRICAO, 1, 20), 20) || ' - ' ||"),
    QStringLiteral("                      TO_CHAR(NVL(CASE WHEN I.EXPEDIDO = 1 AND I.MODO_EMBARQUE = 'L'"),
    QStringLiteral("                                       THEN DECODE(NVL(I.QUANTIDADE_PESO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_PESO)"),
    QStringLiteral("                                       WHEN I.TIPO_UNIDADE_MEDIDA = 'U'"),
    QStringLiteral("                                       THEN I.QUANTIDADE * NVL(I.PESO_MEDIO_ESTOQUE, PR.PESO_LIQUIDO)"),
    QStringLiteral("                                       ELSE I.QUANTIDADE END, 0), '9G999D000') || '(KG) - ' ||"),
    QStringLiteral("                      TO_CHAR(ROUND(NVL(CASE WHEN I.EXPEDIDO = 1 AND I.TIPO_UNIDADE_MEDIDA = 'U'"),
    QStringLiteral("                                              AND NVL(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'"),
    QStringLiteral("                                             THEN NVL(I.QUANTIDADE_PESO, I.QUANTIDADE * I.PESO_MEDIO_ESTOQUE) * I.VALOR_UNITARIO"),
    QStringLiteral("                                             WHEN I.EXPEDIDO = 1 AND I.TIPO_UNIDADE_MEDIDA = 'U'"),
    QStringLiteral("                                             THEN DECODE(NVL(I.QUANTIDADE_EXPEDIDO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_EXPEDIDO) * I.VALOR_UNITARIO"),
    QStringLiteral("                                             WHEN I.EXPEDIDO = 1"),
    QStringLiteral("                                             THEN DECODE(NVL(I.QUANTIDADE_PESO, 0), 0, I.QUANTIDADE, I.QUANTIDADE_PESO) * I.VALOR_UNITARIO"),
    QStringLiteral("                                             WHEN I.TIPO_UNIDADE_MEDIDA = 'U' AND NVL(PR.UNIDADE_PESO, PR.CODIGO_UNIDADE_MEDIDA) = 'KG'"),
    QStringLiteral("                                             THEN I.QUANTIDADE * I.PESO_MEDIO_ESTOQUE * I.VALOR_UNITARIO"),
    QStringLiteral("                                             ELSE I.QUANTIDADE * I.VALOR_UNITARIO END, 0), 2), 'L999G999D00') || '|', ',')"),
    QStringLiteral("                      WITHIN GROUP (ORDER BY I.SEQUENCIAL_ITEM_PEDIDO), 1, 512), '|,', '|')"),
    QStringLiteral("          FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PRODUTO PR"),
    QStringLiteral("         WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
    QStringLiteral("           AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO) DESCRICAO_PRODUTOS"),
    QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_FIN.ESPECIE_COBRANCA EC, KALVO_VEN.HISTORICO_TRANSACAO_CARTAO H"),
    QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
    QStringLiteral("   AND EC.ID_ESPECIE_COBRANCA (+) = P.ID_ESPECIE_COBRANCA"),
    QStringLiteral("   AND H.ID_HISTORICO_TRANSACAO_CARTAO (+) = (SELECT MAX(H2.ID_HISTORICO_TRANSACAO_CARTAO)"),
    QStringLiteral("                                                FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO H2"),
    QStringLiteral("                                               WHERE H2.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO)")};

// ValidaTokenCheckout opens this row to test the token's validity, and opens it again after a
// renewal to read the new token.
const QStringList kDadosAPI = {
    QStringLiteral("SELECT ID_INTEGRACAO_API, NOME, USUARIO, SENHA, TRIM(TOKEN) TOKEN, VALIDADE_TOKEN"),
    QStringLiteral("  FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = :id_integracao_api")};

// The position in the table is the numeric value of Operacao, so both must keep the same order.
// The name is also the key by which executar asks the connection for the resource and its service.
const char* nomeOperacao(int op)
{
    static const char* const nomes[] = {"CriarLinkPagamento",       "AtualizarLinkPagamento",
                                        "ConsultarLinkPagamento",   "ExcluirLinkPagamento",
                                        "ConsultarPagamentoIDLink", "ConsultarPagamentoCheckoutOrderNumber",
                                        "CapturarTransacao",        "CancelarTransacao"};
    return nomes[op];
}

// Turns an identifier typed as text into the number bound to the queries; it serves order and
// integration ids alike. Blanks around it are ignored, and a text that is not a number gives 0.
double numeroPedido(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
double valor(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }

// A member as text: strings as they are, numbers as written, anything else (or none) empty.
QString texto(const Json& j, const char* nome)
{
    // A reply that is not an object, or lacks the member, gives an empty text, so callers can read
    // optional members without testing for them first.
    if (!j.is_object() || !j.contains(nome)) return {};
    const Json& v = j[nome];
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_null()) return {};
    // dump() writes a number as its JSON text, so a price sent as 15990 and one sent as "15990"
    // reach centavos as the same string.
    return QString::fromStdString(v.dump());
}

// Amounts in the replies are whole cents: "15990" gives 159.90. An empty or unreadable text gives
// 0.
double centavos(const QString& t)
{
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? v / 100.0 : 0;
}

// An ISO 8601 time read as UTC (a time without an offset is taken as UTC already), kept as its
// UTC wall-clock time; invalid when empty or unreadable.
QDateTime isoUtc(const QString& t)
{
    if (t.trimmed().isEmpty()) return {};
    QDateTime d = QDateTime::fromString(t.trimmed(), Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(t.trimmed(), Qt::ISODate);
    if (!d.isValid()) return {};
    // A time without an offset is parsed as local time. Setting the zone to UTC keeps its clock
    // reading, where a conversion would have shifted it by the machine's offset.
    if (d.timeSpec() == Qt::LocalTime) d.setTimeZone(QTimeZone::utc());
    const QDateTime utc = d.toUTC();
    // Rebuilding from date and time drops the UTC mark but keeps the digits: 10:00 with offset
    // -03:00 becomes a plain 13:00.
    return QDateTime(utc.date(), utc.time());
}

Json lerJson(const QString& t)
{
    // Parsing with exceptions off yields a discarded value on bad input, which is turned into a
    // message holding the first 200 characters of the reply. Valid JSON that is not an object
    // still passes here, so the readers check the shape themselves.
    const Json j = Json::parse(t.toStdString(), nullptr, false);
    if (j.is_discarded()) throw Falha(u("Retorno da API fora do formato JSON: ") + t.left(200));
    return j;
}

// An invalid time is bound as null. The type is set after clear(), so the null parameter still has
// a declared type; the two helpers below do the same for numbers and texts.
void data(plat::db::Query& q, const char* nome, const QDateTime& d)
{
    plat::db::Param& p = q.param(QString::fromLatin1(nome));
    if (d.isValid()) {
        p.setAsDateTime(plat::DateTime::fromQt(d));
    } else {
        p.clear();
        p.setDataType(plat::db::FieldType::DateTime);
    }
}

// The flag decides on null, not the value, so a real 0 can still be stored as 0.
void numeroOuNulo(plat::db::Query& q, const char* nome, double v, bool nulo)
{
    plat::db::Param& p = q.param(QString::fromLatin1(nome));
    if (nulo) {
        p.clear();
        p.setDataType(plat::db::FieldType::Float);
    } else {
        p.setAsFloat(v);
    }
}

// An empty text becomes null. RegistraLinkPagamento relies on this to blank the link on deletion,
// and RegistraPagamentosLink to let NVL keep the order number already stored.
void textoParam(plat::db::Query& q, const char* nome, const QString& v)
{
    plat::db::Param& p = q.param(QString::fromLatin1(nome));
    if (v.isEmpty()) {
        p.clear();
        p.setDataType(plat::db::FieldType::String);
    } else {
        p.setAsString(v);
    }
}

} // namespace

// The clock behind the token's validity and the dates written to the history. It is a replaceable
// function, so a fixed time can be put in its place; AutorizacaoVigente does not use it and
// compares with the database's clock.
std::function<QDateTime()> TCieloCheckout::agora = [] { return QDateTime::currentDateTime(); };
// In milliseconds, so 30 seconds; applied to the connection of the operation and to the separate
// one that fetches a token.
int TCieloCheckout::timeoutMs = 30000;

// The two queries get their SQL once, here, and are reused. They have no database yet: executar
// and ValidaTokenCheckout attach one for the length of a call.
TCieloCheckout::TCieloCheckout(QObject* dono) : QObject(dono)
{
    setObjectName(QStringLiteral("TCieloCheckout"));
    TPedido = new plat::db::Query(this);
    TPedido->setObjectName(QStringLiteral("TPedido"));
    TPedido->sql.assign(kPedido);
    TDadosAPI = new plat::db::Query(this);
    TDadosAPI->setObjectName(QStringLiteral("TDadosAPI"));
    TDadosAPI->sql.assign(kDadosAPI);
}

TCieloCheckout::~TCieloCheckout() = default;

// Rounds to the given number of decimals and drops the point, which gives the value in its
// smallest unit: 159.9 with 2 gives "15990", 12.5 with 3 gives "12500", and 0 with 2 gives "000".
// QString::number writes a point whatever the locale, so removing that one character is enough.
QString TCieloCheckout::apenasDigitos(double v, int casas)
{
    return QString::number(v, 'f', casas).remove(QLatin1Char('.'));
}

// Maps the status word of a reply, in Portuguese or English, to the code stored in the history's
// STATUS column. The comparison is exact after upper-casing, so blanks around the word would make
// it unknown.
int TCieloCheckout::SituacaoPagamento(const QString& palavra)
{
    // Only the letters a to z are upper-cased ("não" keeps its accented letter).
    QString p = palavra;
    for (QChar& c : p)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    static const struct { const char* palavra; int codigo; } tabela[] = {
        {"PENDENTE", 1}, {"PENDING", 1}, {"PAGO", 2}, {"PAID", 2}, {"NEGADO", 3}, {"DENIED", 3},
        {"EXPIRADO", 4}, {"EXPIRED", 4}, {"CANCELADO", 5}, {"CANCELED", 5}, {"ANULADO", 5}, {"VOIDED", 5},
        {"N\xC3\x83O FINALIZADO", 6}, {"NOT FINISHED", 6}, {"AUTORIZADO", 7}, {"AUTHORIZED", 7}, {"CHARGEBACK", 8}};
    for (const auto& t : tabela)
        if (p == QString::fromUtf8(t.palavra)) return t.codigo;
    // An unknown or empty word gives 0. The Registra methods that use this code write nothing for
    // 0, just as for 1 and 6.
    return 0;
}

QString TCieloCheckout::getCamposJsonString(const QString& json, const QString& value)
{
    return plat::net::getCamposJsonString(json, value);
}

// Has the database package recalculate the order's pre-authorization percentage, and commits
// inside the block. A blank id or "0" means there is no order, so nothing is run.
void TCieloCheckout::AtualizaPercentualPreAutorizacao(const QString& AIdPedido, plat::db::Database& db)
{
    if (AIdPedido.trimmed().isEmpty() || AIdPedido.trimmed() == u"0") return;
    plat::db::Query q(&db);
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  kalvo_ven.pkg_pedido.atualiza_perc_pre_autorizacao(:p_sequencial_pedido);"),
                  QStringLiteral("  COMMIT;"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("p_sequencial_pedido")).setAsFloat(numeroPedido(AIdPedido));
    q.execSql();
}

// Tells whether the order's authorization still holds. It looks at the history rows with operation
// A, which RegistraLinkPagamento writes, and takes their latest validity; if none of them has one,
// the order's delivery date stands in.
bool TCieloCheckout::AutorizacaoVigente(const QString& AIdPedido, plat::db::Database& db)
{
    plat::db::Query q(&db);
    q.sql.assign({QStringLiteral("SELECT COUNT(*) QTD, NVL(MAX(H.VIGENCIA_AUTORIZACAO), MAX(P.DATA_ENTREGA)) VIGENCIA, SYSDATE AGORA"),
                  QStringLiteral("  FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO H, KALVO_VEN.PEDIDO P"),
                  QStringLiteral(" WHERE H.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                  QStringLiteral("   AND H.OPERACAO = 'A'"),
                  QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = H.SEQUENCIAL_PEDIDO")});
    q.param(QStringLiteral("sequencial_pedido")).setAsFloat(numeroPedido(AIdPedido));
    q.open();
    // The query aggregates without grouping, so it returns one row even when the order has no
    // history. The count is therefore tested, not whether the result is empty.
    if (q.field(QStringLiteral("QTD")).asInteger() == 0 || q.field(QStringLiteral("VIGENCIA")).isNull()) return false;
    // Both times come from the same query, so the application machine's clock plays no part. A
    // validity equal to the present moment still counts as valid.
    return q.field(QStringLiteral("VIGENCIA")).asDateTime().toQt() >= q.field(QStringLiteral("AGORA")).asDateTime().toQt();
}

// The public operations differ by the Operacao they pass on. Each returns "OK" or an error text
// and leaves the service's reply in r.
QString TCieloCheckout::CriarLinkPagamento(const QString& id, QString& r) { return executar(Operacao::Criar, id, r); }
QString TCieloCheckout::AtualizarLinkPagamento(const QString& id, QString& r) { return executar(Operacao::Atualizar, id, r); }
QString TCieloCheckout::ConsultarLinkPagamento(const QString& id, QString& r) { return executar(Operacao::Consultar, id, r); }
QString TCieloCheckout::ExcluirLinkPagamento(const QString& id, QString& r) { return executar(Operacao::Excluir, id, r); }
QString TCieloCheckout::ConsultarPagamentoIDLink(const QString& id, QString& r) { return executar(Operacao::PagamentosLink, id, r); }
QString TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber(const QString& id, QString& r)
{
    return executar(Operacao::PagamentoOrderNumber, id, r);
}
QString TCieloCheckout::CapturarTransacao(const QString& id, QString& r) { return executar(Operacao::Capturar, id, r); }
QString TCieloCheckout::CancelarTransacao(const QString& id, QString& r) { return executar(Operacao::Cancelar, id, r); }

// Carries out one operation from start to end. The checks on the order come before any token or
// request, so an order that fails them never reaches the service. The reply is recorded while the
// connection and TPedido are still open, and the clean-up after the catch runs on success and on
// error alike.
QString TCieloCheckout::executar(Operacao op, const QString& AIdPedido, QString& AJsonRetorno)
{
    QString resultado;
    auto conexao = std::make_unique<TCorvantaCheckoutConn>(this);
    conexao->RESTClient().setTimeout(timeoutMs);
    try {
        plat::db::Database& db = conexao->FDConnection();
        // Must come before TPedido opens, so that the order's values are read after the package
        // has updated the percentage.
        if (op == Operacao::Criar) AtualizaPercentualPreAutorizacao(AIdPedido, db);
        TPedido->close();
        TPedido->setDatabase(&db);
        TPedido->param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(numeroPedido(AIdPedido));
        TPedido->open();
        if (TPedido->isEmpty()) throw Falha(u("Pedido não foi encontrado, Verifique."));
        if (TPedido->field(QStringLiteral("TIPO_INTEGRACAO_API")).asInteger() != 1)
            throw Falha(u("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));

        const QString idLink = campo(*TPedido, "ID_LINK");
        const QString orderNumber = campo(*TPedido, "ORDER_NUMBER_LINK");
        // Both amounts are turned into cent strings by the same rounding, so they can be compared
        // as text below; the invoiced one is also what goes into the request and the history.
        const QString enviado = apenasDigitos(valor(*TPedido, "VALOR_ENVIADO"), 2);
        const QString totalNota = apenasDigitos(valor(*TPedido, "VALOR_TOTAL_NOTA"), 2);
        const bool capturaOuEstorno = op == Operacao::Capturar || op == Operacao::Cancelar;
        // These operations address the link by its id, so they need one stored. Creating has none
        // yet, and the remaining ones use the order number of the payment.
        const bool linkExistente = op == Operacao::Atualizar || op == Operacao::Consultar || op == Operacao::Excluir
                                || op == Operacao::PagamentosLink;
        if (linkExistente && idLink.trimmed().isEmpty()) throw Falha(u("ID Link Checkout Cielo não localizado, Verifique."));
        if (op == Operacao::PagamentoOrderNumber && orderNumber.isEmpty())
            throw Falha(u("Order Number Link não gerado para o pedido, Verifique."));
        // A cancellation recorded earlier left C in this column, so a repeated one stops here
        // without a request.
        if (op == Operacao::Cancelar && campo(*TPedido, "CARTAO_SITUACAO") == u"C")
            throw Falha(u("A Transação já está cancelado no sistema Cielo, Verifique."));
        // Compared in whole cents, so that binary fractions cannot make equal amounts differ. With
        // 159.90 sent and 160.00 invoiced, 15990 is less than 16000 and the operation is refused;
        // a smaller invoice is allowed.
        if (capturaOuEstorno && std::llround(valor(*TPedido, "VALOR_ENVIADO") * 100) < std::llround(valor(*TPedido, "VALOR_TOTAL_NOTA") * 100))
            throw Falha(u("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique."));

        // Format 'f' without decimals writes the id as plain digits, never with an exponent.
        const QString idApi = QString::number(valor(*TPedido, "ID_INTEGRACAO_API"), 'f', 0);
        const QString nome = QString::fromLatin1(nomeOperacao(int(op)));
        resultado = QStringLiteral("OK");
        if (conexao->RecursoHabilitado(idApi, nome)) {
            QString token;
            ValidaTokenCheckout(AIdPedido, idApi, token, *conexao);
            // Encodes the identifier alone. Suffixes such as "/payments" are added afterwards, so
            // their slash stays a path separator.
            const auto enc = [](const QString& t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); };
            QString letra, parametro;
            // Json is the ordered variant, so the body keeps its members in the order they are
            // assigned. The operations that assign none pass an empty object.
            Json corpo = Json::object();
            bool verifica = false, vigente = true;
            switch (op) {
            case Operacao::Criar:
            case Operacao::Atualizar: {
                // Creating and updating share the body; an update adds the link's id to the
                // address and leaves out showDescription.
                letra = op == Operacao::Criar ? QStringLiteral("I") : QStringLiteral("U");
                if (op == Operacao::Atualizar) parametro = enc(idLink);
                const std::string numero = campo(*TPedido, "NUMERO_PEDIDO").toStdString();
                corpo["Type"] = "Asset";
                corpo["name"] = "Pedido (" + numero + ")";
                corpo["description"] = campo(*TPedido, "DESCRICAO_PRODUTOS").toStdString();
                if (op == Operacao::Criar) corpo["showDescription"] = "true";
                // Price and weight travel as digit strings without a separator: 159.90 becomes
                // "15990" with two decimals, and 1.25 becomes "1250" with three.
                corpo["price"] = apenasDigitos(valor(*TPedido, "VALOR_TOTAL"), 2).toStdString();
                corpo["weight"] = apenasDigitos(valor(*TPedido, "PESO"), 3).toStdString();
                corpo["shipping"] = Json{{"type", "Free"}};
                corpo["SoftDescriptor"] = "Pedido" + numero;
                break;
            }
            case Operacao::Consultar: letra = QStringLiteral("G"); parametro = enc(idLink); break;
            case Operacao::Excluir: letra = QStringLiteral("D"); parametro = enc(idLink); break;
            // The one operation that also passes on whether the authorization still holds. It is
            // worked out here because it needs this connection's database; the others keep the
            // defaults false and true.
            case Operacao::PagamentosLink:
                letra = QStringLiteral("G");
                parametro = enc(idLink) + QStringLiteral("/payments");
                verifica = true;
                vigente = AutorizacaoVigente(AIdPedido, db);
                break;
            case Operacao::PagamentoOrderNumber: letra = QStringLiteral("G"); parametro = enc(orderNumber); break;
            case Operacao::Capturar:
            case Operacao::Cancelar:
                letra = QStringLiteral("U");
                parametro = enc(orderNumber) + (op == Operacao::Capturar ? QStringLiteral("/capture") : QStringLiteral("/void"));
                // The amount is added when it differs from the one sent. As a larger invoice was
                // refused above, a difference here means a partial amount: 150.00 sent and 120.50
                // invoiced give "?amount=12050".
                if (totalNota != enviado) parametro += QStringLiteral("?amount=") + totalNota;
                break;
            }
            int status = 0;
            resultado = conexao->RequestJson(idApi, letra, conexao->RetornaNomeServico(idApi, nome), nome, AIdPedido, corpo,
                                             parametro, status, AJsonRetorno, letra, TAutenticacao::OAUTH2, verifica, vigente);
        }
        // Any other text goes straight back to the caller and nothing is written to the order or
        // its history. The Registra methods may still throw, and then their message replaces the
        // OK.
        if (resultado == u"OK") {
            switch (op) {
            case Operacao::Criar: RegistraLinkPagamento(AJsonRetorno, QStringLiteral("I"), db); break;
            case Operacao::Atualizar: RegistraLinkPagamento(AJsonRetorno, QStringLiteral("U"), db); break;
            case Operacao::Consultar: RegistraLinkPagamento(AJsonRetorno, QStringLiteral("G"), db); break;
            case Operacao::Excluir: RegistraLinkPagamento(AJsonRetorno, QStringLiteral("D"), db); break;
            case Operacao::PagamentosLink: RegistraPagamentosLink(AJsonRetorno, db); break;
            case Operacao::PagamentoOrderNumber: RegistraPagamentoOrderNumber(AJsonRetorno, db); break;
            case Operacao::Capturar: RegistraCapturaCancelamento(AJsonRetorno, totalNota, QStringLiteral("U"), db); break;
            case Operacao::Cancelar: RegistraCapturaCancelamento(AJsonRetorno, totalNota, QStringLiteral("D"), db); break;
            }
        }
    } catch (const std::exception& e) {
        // Failed checks and errors from the database or the parser end here alike, as text in the
        // result.
        resultado = QString::fromUtf8(e.what());
    }
    // The two queries live longer than this call's connection. They are closed and detached before
    // it is destroyed, so that they do not keep a pointer to its database.
    TPedido->close();
    TDadosAPI->close();
    TPedido->setDatabase(nullptr);
    TDadosAPI->setDatabase(nullptr);
    conexao.reset();
    return resultado;
}

// Returns the stored token while it is valid and otherwise has a new one generated and reads it
// back from the table. The query is closed before each return, so it can be opened again on the
// next call.
void TCieloCheckout::ValidaTokenCheckout(const QString& AIdPedido, const QString& AIdAPI, QString& token,
                                         TCorvantaCheckoutConn& conexao)
{
    plat::db::Database& db = conexao.FDConnection();
    TDadosAPI->close();
    TDadosAPI->setDatabase(&db);
    TDadosAPI->param(QStringLiteral("id_integracao_api")).setAsFloat(numeroPedido(AIdAPI));
    TDadosAPI->open();
    const plat::db::Field& validade = TDadosAPI->field(QStringLiteral("VALIDADE_TOKEN"));
    // A missing row, a missing validity and a validity equal to the present moment all count as
    // expired; the token is good strictly before its limit.
    const bool vencido = TDadosAPI->isEmpty() || validade.isNull() || !(agora() < validade.asDateTime().toQt());
    token = TDadosAPI->isEmpty() ? QString() : campo(*TDadosAPI, "TOKEN");
    TDadosAPI->close();
    if (!vencido) return;
    try {
        GeraTokenCheckout(AIdPedido, AIdAPI, db);
    } catch (const std::exception&) {
        // The cause is replaced by one general message, which executar returns as its result.
        throw Falha(u("Falha ao gerar novo token."));
    }
    // The parameter is still bound from the first opening, so the same row is read again, now with
    // the values GeraTokenCheckout stored.
    TDadosAPI->open();
    token = campo(*TDadosAPI, "TOKEN");
    TDadosAPI->close();
}

// Requests a token with basic authentication and stores it with its limit. It returns nothing: the
// caller reads the token from the table. The update goes through the first connection's database,
// the same one the caller reads from.
void TCieloCheckout::GeraTokenCheckout(const QString& AIdPedido, const QString& AIdAPI, plat::db::Database& db)
{
    // A connection of its own, without a resource name: the token's exchange is never logged.
    TCorvantaCheckoutConn segunda(this);
    segunda.RESTClient().setTimeout(timeoutMs);
    QString retorno, resultado;
    int status = 0;
    if (segunda.RecursoHabilitado(AIdAPI, QStringLiteral("Token")))
        resultado = segunda.RequestJson(AIdAPI, QStringLiteral("I"), segunda.RetornaNomeServico(AIdAPI, QStringLiteral("Token")),
                                        QString(), AIdPedido, Json::object(), QString(), status, retorno, QStringLiteral("I"),
                                        TAutenticacao::BASIC, false, true);
    // If the Token resource is not enabled, no request is made and resultado stays empty, so that
    // case fails here too, as does any status outside 200 to 299.
    if (resultado != u"OK" || status < 200 || status > 299) throw Falha(u("Falha ao gerar o Token de Autenticação."));
    const Json j = lerJson(retorno);
    const QString acesso = texto(j, "access_token");
    texto(j, "token_type");
    const double expira = texto(j, "expires_in").toDouble();
    if (acesso.isEmpty()) throw Falha(u("Falha ao gerar o Token de Autenticação."));
    // expires_in is in seconds: 3600 gives 3,600,000 ms, one hour from now. If it is missing the
    // duration is 0, so the stored limit is already reached and the next operation asks for a new
    // token.
    const QDateTime validade = agora().addMSecs(qint64(expira * 1000));
    plat::db::Query q(&db);
    q.sql.assign({QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = :token, VALIDADE_TOKEN = :validade"),
                  QStringLiteral(" WHERE ID_INTEGRACAO_API = :id")});
    q.param(QStringLiteral("token")).setAsString(acesso);
    data(q, "validade", validade);
    q.param(QStringLiteral("id")).setAsFloat(numeroPedido(AIdAPI));
    q.execSql();
}

// Writes the link's state to the order and adds a history row, in one block. The letter matters
// here only as D or not D: a deletion ignores the reply and blanks the link, while the others take
// id, address, price and expiry from it.
void TCieloCheckout::RegistraLinkPagamento(const QString& json, const QString& letra, plat::db::Database& db)
{
    const bool exclusao = letra == u"D";
    QString id, url;
    double preco = 0;
    QDateTime vigencia;
    if (!exclusao) {
        if (json.trimmed().isEmpty()) throw Falha(u(kVazio));
        const Json j = lerJson(json);
        id = texto(j, "id");
        url = texto(j, "shortUrl");
        preco = centavos(texto(j, "price"));
        vigencia = isoUtc(texto(j, "expirationDate"));
        // Without a readable expiry the link is given 360 hours, which is 15 days from now.
        if (!vigencia.isValid()) vigencia = agora().addSecs(360 * 3600);
    }
    plat::db::Query q(&db);
    // SEQUENCIAL_PEDIDO, DATA and URL_LINK occur more than once in the block but are bound once by
    // name, so both statements get the same values. DATA and DATA_EVENTO are therefore equal in
    // this row.
    QStringList sql = {
        QStringLiteral("BEGIN"),
        QStringLiteral("  UPDATE KALVO_VEN.PEDIDO"),
        QStringLiteral("     SET ID_LINK = :ID_LINK, URL_LINK = :URL_LINK,"),
        exclusao ? QStringLiteral("         CARTAO_SITUACAO = 'C'")
                 : QStringLiteral("         SITUACAO = 'E', CARTAO_SITUACAO = 'P'"),
        QStringLiteral("   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;"),
        QStringLiteral("  INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,"),
        QStringLiteral("         DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, LINK_PREAUTORIZACAO)"),
        QStringLiteral("  VALUES (KALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO, :OPERACAO,"),
        QStringLiteral("         :DATA, :DATA, :VIGENCIA_AUTORIZACAO, :VALOR, :STATUS, :URL_LINK);")};
    // The notification belongs to a usable link, so a deletion leaves it out.
    if (!exclusao) sql << QStringLiteral("  KALVO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO(:SEQUENCIAL_PEDIDO);");
    sql << QStringLiteral("END;");
    q.sql.assign(sql);
    // On a deletion both texts are still empty and are bound as null. That clears the link on the
    // order, and a later operation that needs the link stops at the check in executar.
    textoParam(q, "ID_LINK", id);
    textoParam(q, "URL_LINK", url);
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(valor(*TPedido, "SEQUENCIAL_PEDIDO"));
    // Rows with A are the ones AutorizacaoVigente looks at; a deletion writes C and has no
    // validity.
    q.param(QStringLiteral("OPERACAO")).setAsString(exclusao ? QStringLiteral("C") : QStringLiteral("A"));
    data(q, "DATA", agora());
    data(q, "VIGENCIA_AUTORIZACAO", exclusao ? QDateTime() : vigencia);
    // A deletion stores null, not 0. As kPedido takes the value sent from the newest row, it then
    // reads as 0.
    numeroOuNulo(q, "VALOR", preco, exclusao);
    // The same codes as in SituacaoPagamento: 5 for cancelled, 1 for pending.
    q.param(QStringLiteral("STATUS")).setAsInteger(exclusao ? 5 : 1);
    q.execSql();
}

// Records the payment made through a link. It takes the first order of the list, turns its status
// word into the order's situation, the card's situation and the history operation, and writes them
// together.
void TCieloCheckout::RegistraPagamentosLink(const QString& json, plat::db::Database& db)
{
    if (json.trimmed().isEmpty()) throw Falha(u(kVazio));
    const Json j = lerJson(json);
    // No orders means there is no payment to record yet; the method returns without writing and
    // the operation still ends in OK.
    if (!j.is_object() || !j.contains("orders") || !j["orders"].is_array() || j["orders"].empty()) return;
    const Json& pedido = j["orders"].front();
    const QString orderNumber = texto(pedido, "orderNumber");
    // A missing payment becomes an empty object, so its members read as empty, the status code
    // becomes 0 and the method leaves before writing.
    const Json pagamento = pedido.is_object() && pedido.contains("payment") ? pedido["payment"] : Json::object();
    const QDateTime criado = isoUtc(texto(pagamento, "createdDate"));
    const int codigo = SituacaoPagamento(texto(pagamento, "status"));
    const double preco = centavos(texto(pagamento, "price"));
    QString situacao, cartao, operacao;
    // Denied (3) closes the order with C but marks the card R. Expired, cancelled and chargeback
    // (4, 5, 8) give C throughout. Paid and authorized (2, 7) give A with operation P.
    if (codigo == 3) {
        situacao = QStringLiteral("C"); cartao = QStringLiteral("R"); operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        situacao = cartao = operacao = QStringLiteral("C");
    } else if (codigo == 2 || codigo == 7) {
        situacao = QStringLiteral("A"); cartao = QStringLiteral("A"); operacao = QStringLiteral("P");
    } else {
        // Pending, not finished and unknown (1, 6, 0) change nothing, so the order can be queried
        // again later without extra history rows.
        return;
    }
    plat::db::Query q(&db);
    // The update and the history row are written in replication mode and committed before it is
    // switched off. NVL keeps the stored order number when the reply has none, as capture and
    // cancel need it later.
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  KALVO.PKG_RPL.ENABLE_REPLICATION_MODE;"),
                  QStringLiteral("  UPDATE KALVO_VEN.PEDIDO"),
                  QStringLiteral("     SET ORDER_NUMBER_LINK = NVL(:ORDER_NUMBER_LINK, ORDER_NUMBER_LINK), SITUACAO = :SITUACAO,"),
                  QStringLiteral("         CARTAO_SITUACAO = :CARTAO_SITUACAO, DATA_ALTERACAO = :DATA"),
                  QStringLiteral("   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;"),
                  QStringLiteral("  INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,"),
                  QStringLiteral("         DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, LINK_PREAUTORIZACAO)"),
                  QStringLiteral("  VALUES (KALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO, :OPERACAO,"),
                  QStringLiteral("         :DATA, :DATA_EVENTO, :VIGENCIA_AUTORIZACAO, :VALOR, :STATUS, NULL);"),
                  QStringLiteral("  COMMIT;"),
                  QStringLiteral("  KALVO.PKG_RPL.DISABLE_REPLICATION_MODE;"),
                  QStringLiteral("END;")});
    textoParam(q, "ORDER_NUMBER_LINK", orderNumber);
    q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
    q.param(QStringLiteral("CARTAO_SITUACAO")).setAsString(cartao);
    q.param(QStringLiteral("OPERACAO")).setAsString(operacao);
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(valor(*TPedido, "SEQUENCIAL_PEDIDO"));
    data(q, "DATA", agora());
    data(q, "DATA_EVENTO", criado);
    // The validity counts 15 days from the moment of recording, not from the payment's creation,
    // which is kept apart in DATA_EVENTO.
    data(q, "VIGENCIA_AUTORIZACAO", agora().addSecs(360 * 3600));
    q.param(QStringLiteral("VALOR")).setAsFloat(preco);
    q.param(QStringLiteral("STATUS")).setAsInteger(codigo);
    q.execSql();
}

// Records a payment found by its order number. Unlike RegistraPagamentosLink it leaves the order's
// own situation alone, changes the card's situation, and adds the brand and authorization code to
// the history.
void TCieloCheckout::RegistraPagamentoOrderNumber(const QString& json, plat::db::Database& db)
{
    if (json.trimmed().isEmpty()) throw Falha(u(kVazio));
    const Json j = lerJson(json);
    // The value comes from the first item of the cart. With no cart, no items or no unit price it
    // stays "0", and the history gets 0.
    QString unitario = QStringLiteral("0");
    if (j.is_object() && j.contains("cart") && j["cart"].is_object() && j["cart"].contains("items")
        && j["cart"]["items"].is_array() && !j["cart"]["items"].empty()) {
        const QString t = texto(j["cart"]["items"].front(), "unitPrice");
        if (!t.isEmpty()) unitario = t;
    }
    const Json pagamento = j.is_object() && j.contains("payment") ? j["payment"] : Json::object();
    const QDateTime criado = isoUtc(texto(pagamento, "createdDate"));
    const QDateTime finalizado = isoUtc(texto(pagamento, "finishedDate"));
    const int codigo = SituacaoPagamento(texto(pagamento, "status"));
    QString cartao, operacao;
    // The same grouping of codes as for the link's payments, with F in place of P as the operation
    // for paid or authorized.
    if (codigo == 3) {
        cartao = QStringLiteral("R"); operacao = QStringLiteral("C");
    } else if (codigo == 4 || codigo == 5 || codigo == 8) {
        cartao = operacao = QStringLiteral("C");
    } else if (codigo == 2 || codigo == 7) {
        cartao = QStringLiteral("A"); operacao = QStringLiteral("F");
    } else {
        return;
    }
    plat::db::Query q(&db);
    // The condition on CARTAO_SITUACAO avoids updating an order that already has this value. The
    // history row does not depend on it and is inserted either way.
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO"),
                  QStringLiteral("   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO AND CARTAO_SITUACAO <> :CARTAO_SITUACAO;"),
                  QStringLiteral("  INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,"),
                  QStringLiteral("         DATA, DATA_EVENTO, VIGENCIA_AUTORIZACAO, VALOR, STATUS, BANDEIRA, CODIGO_AUTORIZACAO)"),
                  QStringLiteral("  VALUES (KALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO, :OPERACAO,"),
                  QStringLiteral("         :DATA, :DATA_EVENTO, :VIGENCIA_AUTORIZACAO, :VALOR, :STATUS, :BANDEIRA, :CODIGO_AUTORIZACAO);"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("CARTAO_SITUACAO")).setAsString(cartao);
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(valor(*TPedido, "SEQUENCIAL_PEDIDO"));
    q.param(QStringLiteral("OPERACAO")).setAsString(operacao);
    data(q, "DATA", agora());
    data(q, "DATA_EVENTO", criado);
    // Counts 15 days from the end of the payment: finished on the 1st at noon, it holds until the
    // 16th at noon. Without a finish time the validity is null.
    data(q, "VIGENCIA_AUTORIZACAO", finalizado.isValid() ? finalizado.addSecs(360 * 3600) : QDateTime());
    q.param(QStringLiteral("VALOR")).setAsFloat(centavos(unitario));
    q.param(QStringLiteral("STATUS")).setAsInteger(codigo);
    textoParam(q, "BANDEIRA", texto(pagamento, "brand"));
    textoParam(q, "CODIGO_AUTORIZACAO", texto(pagamento, "authorizationCode"));
    q.execSql();
}

// Records the reply to a capture (letter U) or a cancellation. The amount comes from executar as a
// string of cents, not from the reply, and TPedido supplies the order's key.
void TCieloCheckout::RegistraCapturaCancelamento(const QString& json, const QString& valorCentavos, const QString& letra,
                                                 plat::db::Database& db)
{
    if (json.trimmed().isEmpty()) throw Falha(u(kVazio));
    const Json j = lerJson(json);
    bool ok = false;
    // The status is a number in this reply, not a word, so it is used directly as the code without
    // SituacaoPagamento.
    const int status = texto(j, "status").trimmed().toInt(&ok);
    const bool captura = letra == u"U";
    if (captura) {
        const char* motivo = nullptr;
        // For a capture, these codes mean that it did not take place; the exception keeps the
        // order and history unchanged and its text becomes the operation's result. Codes 2 and 7
        // pass through and are recorded. An unreadable status is treated as 0 here, which has no
        // message.
        switch (ok ? status : 0) {
        case 1:
        case 6: motivo = "Transação em processamento"; break;
        case 3: motivo = "Transação não autorizada"; break;
        case 4: motivo = "Transação expirada"; break;
        case 5: motivo = "Transação cancelada pelo logista"; break;
        case 8: motivo = "Transação cancelada pelo cliente"; break;
        default: break;
        }
        if (motivo) throw Falha(u("Erro ao capturar a transação: ") + u(motivo));
    }
    // A missing, unreadable or out-of-range status ends the method without writing.
    if (!ok || status < 1 || status > 8) return;
    plat::db::Query q(&db);
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = :CARTAO_SITUACAO"),
                  QStringLiteral("   WHERE SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO;"),
                  QStringLiteral("  INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO,"),
                  QStringLiteral("         DATA, DATA_EVENTO, VALOR, STATUS)"),
                  QStringLiteral("  VALUES (KALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO.NEXTVAL, :SEQUENCIAL_PEDIDO, :OPERACAO,"),
                  QStringLiteral("         :DATA, :DATA, :VALOR, :STATUS);"),
                  QStringLiteral("END;")});
    // A capture leaves the card's situation at A and adds operation V. A cancellation writes C to
    // both, and that C on the order is what makes executar refuse a second one.
    q.param(QStringLiteral("CARTAO_SITUACAO")).setAsString(captura ? QStringLiteral("A") : QStringLiteral("C"));
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(valor(*TPedido, "SEQUENCIAL_PEDIDO"));
    q.param(QStringLiteral("OPERACAO")).setAsString(captura ? QStringLiteral("V") : QStringLiteral("C"));
    data(q, "DATA", agora());
    // The cents go back to a decimal value, so "12050" is stored as 120.50.
    q.param(QStringLiteral("VALOR")).setAsFloat(centavos(valorCentavos));
    q.param(QStringLiteral("STATUS")).setAsInteger(status);
    q.execSql();
}

// Registers the factory under the interface's name. It has to run before anyone looks the
// interface up there.
void registrar()
{
    using integrations::api::ITCieloCheckout;
    // Each call makes a new object, owned by the returned pointer. dono is also its Qt parent, so
    // the pointer must be released before dono is destroyed.
    GlobalRegistry::add(QString::fromLatin1(ITCieloCheckout::kNome), ITCieloCheckout::Fabrica([](QObject* dono) {
                            return std::unique_ptr<ITCieloCheckout>(std::make_unique<TCieloCheckout>(dono));
                        }));
}

} // namespace Cielo::API::Checkout
