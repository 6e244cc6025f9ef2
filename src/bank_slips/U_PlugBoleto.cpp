/*
 * Registers bank slips with an HTTP service, fetches their PDFs into the database and discards
 * slips that failed. Each operation reads its settings from the environment, builds a client with
 * the identification headers and works on the caller's dataset, whose cursor is shared by the JSON
 * builders, the address choice and the updates. Registration writes the service's id on the title,
 * printing needs that id, and an accepted discard clears it. Registration and printing record each
 * slip's outcome in a history table, and do so before an exception ends the run.
 */
#include "bank_slips/U_PlugBoleto.h"

#include <QColor>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include "bank_slips/FMXUtils.h"
#include "bank_slips/api/GeracaoBoletos.h"
#include "frame/GlobalRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_PlugBoleto {

using FMXUtils::TFMXUtils;
using plat::db::DataSet;
using plat::db::Query;
using plat::net::Json;
using plat::net::RestClient;
using plat::net::RestResponse;

namespace {

// Waits in a nested event loop, so the screen goes on repainting. Other events are handled too
// during the wait, so code that runs after it can't assume that nothing else ran in between.
void esperarNoLaco(int ms)
{
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// The text is stored as UTF-8, which is why the handlers below read what() back with fromUtf8.
// Being noreturn, it can close a branch of a function that must return a value, as in lerJson.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString limpa(const QString& s) { return TFMXUtils::ReplaceHexToString(s); }

// Surrounding blanks are dropped, and a variable holding only blanks counts as not set and gives
// the default.
QString ambiente(const char* nome, const QString& padrao = {})
{
    const QString v = qEnvironmentVariable(nome).trimmed();
    return v.isEmpty() ? padrao : v;
}

// A protected value: the variable, else the first line of the file NAME_FILE names.
QString protegido(const char* nome)
{
    // A variable that is set wins over the file. An unreadable or unnamed file gives an empty text
    // rather than an error; criarClienteHTTPPlugBoleto is where an empty token stops the work.
    const QString v = qEnvironmentVariable(nome);
    if (!v.isEmpty()) return v.trimmed();
    const QString arquivo = qEnvironmentVariable((QByteArray(nome) + "_FILE").constData());
    if (arquivo.isEmpty()) return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

// A column the dataset lacks reads as empty text, so datasets with different column sets can go
// through the same steps.
QString textoDe(const DataSet& ds, const QString& campo)
{
    const plat::db::Field* f = ds.findField(campo);
    return f ? f->asString() : QString();
}

// A missing column and a null both read as 0, so callers can't tell them from a real zero; the
// texts built from these numbers test for values above zero.
double numeroDe(const DataSet& ds, const QString& campo)
{
    const plat::db::Field* f = ds.findField(campo);
    return f && !f->isNull() ? f->asFloat() : 0.0;
}

// A member along a path of object names, or null when a step is missing.
const Json* caminho(const Json& raiz, std::initializer_list<const char*> nomes)
{
    // The result points into raiz and copies nothing, so the parsed document must outlive it.
    // Callers therefore keep the document in a named variable and never pass a temporary.
    const Json* atual = &raiz;
    for (const char* nome : nomes) {
        if (!atual->is_object()) return nullptr;
        const auto it = atual->find(nome);
        if (it == atual->end()) return nullptr;
        atual = &*it;
    }
    return atual;
}

// Takes null, a non-array or an empty array and answers null for each, so it can be wrapped
// directly around a caminho call.
const Json* primeiroDe(const Json* lista)
{
    return lista && lista->is_array() && !lista->empty() ? &lista->front() : nullptr;
}

// A string comes without its quotes and any other value as its JSON text: "15" and 15 both give
// 15. A null pointer and a JSON null both give empty text, so an id may arrive as text or number.
QString comoTexto(const Json* v)
{
    if (!v || v->is_null()) return {};
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    return QString::fromStdString(v->dump());
}

// Turns the parser's exception into a message for the user; onde names the step whose text could
// not be read.
Json lerJson(const QString& texto, const char* onde)
{
    const std::string utf8 = texto.toStdString();
    try {
        return Json::parse(utf8);
    } catch (const Json::exception&) {
        falha(QStringLiteral("A resposta do serviço de registro de boletos não é um JSON válido (%1).")
                  .arg(QLatin1String(onde)));
    }
}

// The request text as the service takes it: the workstation's ANSI code page.
constexpr const char* kCharset = "windows-1252";

// A request whose HTTP error status ends the step.
RestResponse pedir(RestClient& cliente, const QByteArray& metodo, const QString& endereco, const QString& corpo = {})
{
    // A GET goes out without a body, so corpo counts only for the other methods.
    const RestResponse r = metodo == "GET" ? cliente.sendText(metodo, endereco, {}, kCharset, {})
                                           : cliente.sendText(metodo, endereco, corpo, kCharset);
    if (r.status >= 400) {
        // The query and any user data are cut from the address before it goes into the message,
        // because the text reaches the screen and the history. Only the method, the status and the
        // plain address remain.
        const QUrl u(endereco);
        falha(QStringLiteral("O serviço de registro de boletos respondeu HTTP %1 (%2 %3).")
                  .arg(r.status)
                  .arg(QString::fromLatin1(metodo), u.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()));
    }
    return r;
}

// Makes a value fit to be part of an address: "a b/c" becomes "a%20b%2Fc", so a slash or an
// ampersand in an id can't change the path or the query.
QString codificado(const QString& valor) { return QString::fromLatin1(QUrl::toPercentEncoding(valor)); }

void escreveLog(plat::ui::RichLog* log, const QStringList& linhas, const QColor& cor)
{
    for (const QString& l : linhas) log->addLine(l, cor);
    // Focus is moved only to a log that can take it; a hidden or disabled one still receives its
    // lines.
    if (log->isEnabled() && log->isVisible()) log->setFocus();
}

} // namespace

// The print step waits through this pointer, so the wait can be replaced without touching that
// step. It must never be null when printing runs.
void (*aguardar)(int) = esperarNoLaco;

// ---- Settings and addresses ----

ConfiguracaoPlugBoleto ConfiguracaoPlugBoleto::ler()
{
    // Called anew at the start of each operation, so the values stay fixed during one run and a
    // change in the environment is seen by the next. Missing addresses are not reported here but
    // when endereco first needs them.
    ConfiguracaoPlugBoleto c;
    c.registroProducao = ambiente("KALVO_BOLETO_REGISTRO_URL_PRODUCAO");
    c.registroHomologacao = ambiente("KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO");
    c.impressaoProducao = ambiente("KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO");
    c.impressaoHomologacao = ambiente("KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO");
    c.cnpjSh = ambiente("KALVO_BOLETO_REGISTRO_CNPJ_SH");
    c.tokenSh = protegido("KALVO_BOLETO_REGISTRO_TOKEN_SH");
    c.cnpjCedente = ambiente("KALVO_BOLETO_REGISTRO_CNPJ_CEDENTE");
    bool ok = false;
    const int ms = ambiente("KALVO_BOLETO_REGISTRO_TIMEOUT_MS").toInt(&ok);
    // Only a whole number above zero is taken: "5000" gives 5000, while "0", "-1", "abc" or an
    // unset variable give 30000.
    c.timeoutMs = ok && ms > 0 ? ms : 30000;
    // Only the exact text "1" allows plain http; "true" or "yes" leave it off.
    c.permiteHttp = ambiente("KALVO_BOLETO_REGISTRO_HTTP") == QLatin1String("1");
    return c;
}

TServicosPlugBoleto::TServicosPlugBoleto(ConfiguracaoPlugBoleto config) : config_(std::move(config)) {}

// Joins scheme, configured base and relative path. The scheme is added here, so the configured
// base must not carry one. Production is chosen only when the address follows the run's
// environment and FProducao is exactly "1"; any other text, empty included, leads to homologation.
// SetProducao must therefore come before the address is asked for.
QString TServicosPlugBoleto::endereco(bool seguro, Host host, Ambiente amb, const char* caminhoRelativo) const
{
    const bool producao = amb == Ambiente::DaExecucao && FProducao == QLatin1String("1");
    // The variable's name is picked by the same two choices as the base below, so the error names
    // the very setting that is missing. The two selections have to change together.
    const char* nome = host == Host::Registro
        ? (producao ? "KALVO_BOLETO_REGISTRO_URL_PRODUCAO" : "KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO")
        : (producao ? "KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO" : "KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO");
    // Final slashes are removed because each relative path starts with one: a base ending in "//"
    // still yields a single slash before "api". A base made only of slashes ends up empty and is
    // reported as not configured.
    QString base = host == Host::Registro ? (producao ? config_.registroProducao : config_.registroHomologacao)
                                          : (producao ? config_.impressaoProducao : config_.impressaoHomologacao);
    while (base.endsWith(u'/')) base.chop(1);
    if (base.isEmpty())
        falha(QStringLiteral("O endereço do serviço de registro de boletos não está configurado (%1).")
                  .arg(QLatin1String(nome)));
    // The token travels in a header: plain http only where the installation allows it.
    const bool http = !seguro && config_.permiteHttp;
    // https is the default. Plain http needs both an address that doesn't insist on security and
    // the installation's permission.
    return (http ? QStringLiteral("http://") : QStringLiteral("https://")) + base + QLatin1String(caminhoRelativo);
}

QString TServicosPlugBoleto::IncluiServicoBoleto() const { return endereco(false, Host::Registro, Ambiente::DaExecucao, "/api/v1/boletos/lote"); }
QString TServicosPlugBoleto::ConsultaBoleto() const { return endereco(false, Host::Registro, Ambiente::DaExecucao, "/api/v1/boletos"); }
QString TServicosPlugBoleto::SolicitandoPDF() const { return endereco(false, Host::Registro, Ambiente::DaExecucao, "/api/v1/boletos/impressao/lote"); }
// Ends in a slash because the caller appends the protocol number as the last part of the path. It
// is served by the print host, unlike the address that requests the PDF.
QString TServicosPlugBoleto::ProtocoloPDF() const { return endereco(false, Host::Impressao, Ambiente::DaExecucao, "/api/v1/boletos/impressao/lote/"); }
// The first argument is true here, so a discard goes over https even where the installation allows
// plain http.
QString TServicosPlugBoleto::DescartaServicoBoleto() const { return endereco(true, Host::Registro, Ambiente::DaExecucao, "/api/v1/boletos/descarta/lote"); }
// With Ambiente::Homologacao the address uses the homologation base whatever SetProducao received.
QString TServicosPlugBoleto::GeraArquivoRemessa() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/remessas/lote"); }
QString TServicosPlugBoleto::GeraArquivoRemessaAlteracao() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/boletos/altera/lote"); }
QString TServicosPlugBoleto::GeraArquivoRemessaBaixa() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/boletos/baixa/lote"); }
QString TServicosPlugBoleto::ConsultaRemessaAlteracao() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/boletos/altera/lote/"); }
QString TServicosPlugBoleto::ConsultaRemessaBaixa() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/boletos/baixa/lote/"); }
QString TServicosPlugBoleto::IncluiContaCorrente() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/cedentes/contas"); }
QString TServicosPlugBoleto::AlteraContaCorrente() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/cedentes/contas/"); }
QString TServicosPlugBoleto::IncluiConvenioConta() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/cedentes/contas/convenios"); }
QString TServicosPlugBoleto::AlteraConvenioConta() const { return endereco(false, Host::Impressao, Ambiente::Homologacao, "/api/v1/cedentes/contas/convenios/"); }
QString TServicosPlugBoleto::UploadArquivoRetornoRemessa() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/retornos"); }
QString TServicosPlugBoleto::ConsultaArquivoRetornoRemessa() const { return endereco(false, Host::Registro, Ambiente::Homologacao, "/api/v1/retornos/"); }

// ---- The client ----

std::unique_ptr<RestClient> criarClienteHTTPPlugBoleto(const DataSet& titulos, const ConfiguracaoPlugBoleto& config)
{
    // Stops before any request is made, since the token is sent as a header with each of them.
    if (config.tokenSh.isEmpty())
        falha(QStringLiteral("O token da software house do serviço de registro de boletos não está configurado "
                             "(KALVO_BOLETO_REGISTRO_TOKEN_SH ou KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE)."));
    auto cliente = std::make_unique<RestClient>();
    cliente->setBasicAuthorization({}, {});
    cliente->setTimeout(config.timeoutMs);
    const plat::db::Field* cnpj = titulos.findField(QStringLiteral("CNPJ"));
    // The beneficiary comes from the dataset's current row, so the cursor must stand on a valid
    // row when the client is built. The configured number serves only when the column is missing
    // or the dataset is empty. The header is set once and holds for every request this client
    // sends.
    const QString cedente = cnpj && !titulos.isEmpty() ? cnpj->asString() : config.cnpjCedente;
    QString cabecalhos;
    cabecalhos += QStringLiteral("cnpj-sh: ") + config.cnpjSh + QStringLiteral("\r\n");
    cabecalhos += QStringLiteral("token-sh: ") + config.tokenSh + QStringLiteral("\r\n");
    // The headers form one block separated by CR LF, and the last one carries no line end. A
    // header added later needs the separator after the one before it.
    cabecalhos += QStringLiteral("cnpj-cedente: ") + cedente;
    cliente->http().setCustomHeaders(cabecalhos);
    return cliente;
}

QString definirAmbientePlugBoleto(const DataSet& titulos)
{
    const plat::db::Field* f = titulos.findField(QStringLiteral("conta_homologada"));
    // Without the column the answer is "0", which endereco reads as homologation, so a dataset
    // that doesn't state its environment never reaches production through this function.
    return f ? f->asString() : QStringLiteral("0");
}

// ---- Database steps ----

void gravarIntegracaoTitulo(const QString& idIntegracao, double sequencialTitulo, const QString& tipoRemessa)
{
    // The id written here drives the later steps: registration skips a title that has one, and
    // printing skips a title whose id is null. The remittance type of the account is copied to the
    // title in the same update.
    Query q;
    q.sql.assign({QStringLiteral("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID_INTEGRACAO,"),
                  QStringLiteral("       TIPO_REMESSA = :TIPO_REMESSA"),
                  QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER")});
    q.param(QStringLiteral("ID_INTEGRACAO")).setAsString(idIntegracao);
    q.param(QStringLiteral("TIPO_REMESSA")).setAsString(tipoRemessa);
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencialTitulo);
    q.execSql();
}

void gravarLogPlugBoleto(const QString& json, const QString& jsonRetorno, const QString& mensagem,
                         const QString& resultado, double sequencialTitulo)
{
    // Every exception is swallowed, because this is also called from inside catch blocks: one
    // escaping here would replace the error that is about to be rethrown.
    try {
        Query q;
        q.sql.assign({QStringLiteral("BEGIN"),
                      QStringLiteral("  kalvo_fin.pkg_historico_plugboleto.inserir_log(:p_sequencial_titulo_receber, :p_json,"),
                      QStringLiteral("    :p_json_retorno, :p_resultado, :p_mensagem);"),
                      QStringLiteral("END;")});
        q.param(QStringLiteral("p_sequencial_titulo_receber")).setAsFloat(sequencialTitulo);
        // The request, the answer and the message are bound as memos, as their length has no fixed
        // limit; the message can be a whole answer from the service.
        q.param(QStringLiteral("p_json")).setAsMemo(json);
        q.param(QStringLiteral("p_json_retorno")).setAsMemo(jsonRetorno);
        q.param(QStringLiteral("p_resultado")).setAsString(resultado);
        q.param(QStringLiteral("p_mensagem")).setAsMemo(mensagem);
        q.execSql();
    } catch (...) {
        // The history never fails the run.
    }
}

QString buscarTipoRemessaConta(double sequencialContaCorrente)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT TIPO_REMESSA FROM KALVO_FIN.CONTA_CORRENTE"),
                  QStringLiteral(" WHERE SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE")});
    q.param(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).setAsFloat(sequencialContaCorrente);
    q.open();
    // An unknown account gives empty text, which gravarIntegracaoTitulo then writes as the title's
    // type.
    return q.isEmpty() ? QString() : q.field(QStringLiteral("TIPO_REMESSA")).asString();
}

bool boletoNaoArmazenado(double sequencialTitulo)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) QUANTIDADE FROM KALVO_FIN.TITULO_RECEBER_BOLETO"),
                  QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER")});
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(sequencialTitulo);
    q.open();
    // COUNT(*) returns one row even when nothing matches, so the field is read without testing for
    // an empty result.
    return q.field(QStringLiteral("QUANTIDADE")).asInteger() == 0;
}

void gravarBoletoPlugBoleto(const TDadosBoleto& dados, const QString& modulo, const QString& justificativa)
{
    // The bytes go as the service sent them: no file between, nothing added.
    QString origem, justificativaGravada;
    // The calling module decides the origin letter, M or A. For any other module both the origin
    // and the justification are stored empty, even if a justification was passed.
    if (modulo == QLatin1String("FINANCEIRO")) {
        origem = QStringLiteral("M");
        justificativaGravada = justificativa;
    } else if (modulo == QLatin1String("GESTAO_VENDAS")) {
        origem = QStringLiteral("A");
        justificativaGravada = justificativa;
    }
    try {
        Query q;
        q.sql.assign({QStringLiteral("INSERT INTO KALVO_FIN.TITULO_RECEBER_BOLETO"),
                      QStringLiteral("  (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, NOME_ARQUIVO, BOLETO_IMPRESSO,"),
                      QStringLiteral("   USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA)"),
                      QStringLiteral("VALUES (KALVO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO,"),
                      QStringLiteral("   :BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :JUSTIFICATIVA)")});
        q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(dados.sequencialTitulo);
        q.param(QStringLiteral("NOME_ARQUIVO")).setAsString(dados.nomeArquivo);
        // The PDF is bound as a blob, so its bytes pass through no text conversion.
        q.param(QStringLiteral("BOLETO_IMPRESSO")).setAsBlob(dados.arquivoBoleto);
        q.param(QStringLiteral("ORIGEM")).setAsString(origem);
        q.param(QStringLiteral("VALOR_BOLETO")).setAsFloat(dados.valorBoleto);
        q.param(QStringLiteral("JUSTIFICATIVA")).setAsString(justificativaGravada);
        q.execSql();
    } catch (const std::exception& e) {
        // A failed insert is shown to the user and not rethrown, so the print run goes on with its
        // next slip.
        plat::ui::showMessage(QString::fromUtf8(e.what()));
    }
}

// ---- Request texts ----

namespace {

// Runs a query whose only parameter is :titulo and returns the first column of the first row, or
// empty text when there is none. A title linked to several notes or orders yields just one of
// them, and the queries set no order.
QString primeiroValor(const QString& sql, double titulo)
{
    Query q;
    q.sql.setText(sql);
    q.param(QStringLiteral("titulo")).setAsFloat(titulo);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// Each placeholder everywhere it occurs; a failing look-up leaves the text as it was.
template <class Valor>
void substitui(QString& texto, const QString& marca, Valor valor)
{
    try {
        // The value is worked out before the text is touched, so an exception leaves the
        // placeholder in place. An empty value is no failure: it removes the placeholder. The
        // look-up runs even when the placeholder doesn't occur in the text.
        const QString v = valor();
        texto.replace(marca, v);
    } catch (const std::exception&) {
    }
}

// Takes the text by value and fills the placeholders one after another, so a value already
// inserted is searched again by the later steps. Amounts come from the current row of titulos,
// while the note, order, customer and agent numbers are queried by the title's key.
QString observacaoComVariaveis(const DataSet& titulos, QString t)
{
    const double titulo = numeroDe(titulos, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    substitui(t, QStringLiteral("<numero nota>"), [&] {
        return primeiroValor(QStringLiteral("SELECT NS.NOTA_SAIDA FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_MAT.NOTA_SAIDA NS "
                                            "WHERE NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA AND R.SEQUENCIAL_TITULO_RECEBER = :titulo"),
                             titulo);
    });
    substitui(t, QStringLiteral("<numero pedido>"), [&] {
        return primeiroValor(QStringLiteral("SELECT P.NUMERO_PEDIDO FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, KALVO_VEN.PEDIDO P "
                                            "WHERE P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO AND R.SEQUENCIAL_TITULO_RECEBER = :titulo"),
                             titulo);
    });
    substitui(t, QStringLiteral("<codigo cliente>"), [&] {
        return primeiroValor(QStringLiteral("SELECT CODIGO_CLIENTE FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"), titulo);
    });
    substitui(t, QStringLiteral("<codigo agente>"), [&] {
        return primeiroValor(QStringLiteral("SELECT CODIGO_REPRESENTANTE FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"), titulo);
    });
    substitui(t, QStringLiteral("<valor abatimento>"), [&] {
        const double v = numeroDe(titulos, QStringLiteral("DESCONTO_ABATIMENTO"));
        // With no discount the whole phrase disappears, not just the number, so no sentence about
        // an abatement of zero is printed.
        return v > 0 ? QStringLiteral(" Conceder Abatimento de R$") + plat::formatFloat(QStringLiteral(",0.00"), v)
                           + QStringLiteral(" sobre o Valor do Título")
                     : QString();
    });
    substitui(t, QStringLiteral("<valor_multa>"), [&] {
        return plat::formatFloat(QStringLiteral("####0.00"), numeroDe(titulos, QStringLiteral("VALOR_MULTA")));
    });
    substitui(t, QStringLiteral("<dias protesto>"), [&] {
        const double dias = numeroDe(titulos, QStringLiteral("DIAS_PROTESTO"));
        // With 5 days, "<dias protesto>." becomes "Sujeito a Protesto após 5 dias do Vencimento.";
        // the point must come from the observation itself, as linhasMensagem sends only what ends
        // in one. With 0 days only the point remains.
        return dias > 0 ? QStringLiteral("Sujeito a Protesto após ") + plat::floatToStr(dias) + QStringLiteral(" dias do Vencimento")
                        : QString();
    });
    return t;
}

// Up to eight lines, each a sentence up to its point, trimmed, cut at 70 and without accents;
// what follows the last point is not sent.
QStringList linhasMensagem(QString texto)
{
    QStringList linhas;
    if (texto.trimmed().isEmpty()) return linhas;
    // Line breaks go first, so sentences are divided by their points alone and one typed over two
    // lines stays whole.
    texto.remove(u'\r');
    texto.remove(u'\n');
    for (int i = 0; i < 8; ++i) {
        const qsizetype ponto = texto.indexOf(u'.');
        // The rest without a point is dropped here: "Pagar no banco. Obrigado" gives the single
        // line "Pagar no banco.".
        if (ponto < 0) break;
        // Blanks are trimmed before the cut, so leading ones don't use up the 70 characters. A
        // sentence of 80 characters loses its last 10, the point among them, and they don't move
        // to the next line.
        linhas.append(TFMXUtils::RemoveAcento(texto.left(ponto + 1).trimmed().left(70)));
        texto = texto.mid(ponto + 1);
    }
    return linhas;
}

} // namespace

// Yields one object per title, in row order; registrarBoletosPlugBoleto relies on that order to
// match objects with rows. It leaves titulos at its end, so the caller has to go back to the first
// row before reading it again.
QString montarJSONBoletos(DataSet& titulos, const TListaMapa& mapa, DataSet& observacoes)
{
    Json lista = Json::array();
    titulos.first();
    while (!titulos.eof()) {
        Json objeto = U_MapeamentoDadosPlugBoleto::escreverLinha(titulos, mapa, U_MapeamentoDadosPlugBoleto::VarianteEscrita::Registro);
        // Closing and reopening reads the observation afresh for each title instead of keeping the
        // rows fetched for the one before. No row means no message lines.
        observacoes.close();
        observacoes.open();
        const QString observacao = observacoes.isEmpty() ? QString() : textoDe(observacoes, QStringLiteral("OBSERVACAO_BOLETO"));
        const QStringList linhas = linhasMensagem(observacaoComVariaveis(titulos, observacao));
        int n = 0;
        for (const QString& linha : linhas) {
            // The number follows the line's position and has two digits: the first line goes to
            // TituloMensagem01 and the eighth to TituloMensagem08. An empty line adds no member
            // but still uses its number.
            ++n;
            if (!linha.isEmpty())
                objeto[QStringLiteral("TituloMensagem%1").arg(n, 2, 10, QLatin1Char('0')).toStdString()] = linha.toStdString();
        }
        lista.push_back(std::move(objeto));
        titulos.next();
    }
    // Non-ASCII characters travel as "\u" escapes, as the service's own texts do.
    return QString::fromStdString(lista.dump(-1, ' ', true));
}

// Writes the print settings from the current row without moving the cursor, then sets "Boletos" to
// the ids given, replacing a member of that name if the map produced one.
QString montarJSONImpressao(DataSet& titulos, const TListaMapa& mapa, const QStringList& ids)
{
    Json objeto = U_MapeamentoDadosPlugBoleto::escreverLinha(titulos, mapa, U_MapeamentoDadosPlugBoleto::VarianteEscrita::Impressao);
    Json boletos = Json::array();
    for (const QString& id : ids) boletos.push_back(id.toStdString());
    objeto["Boletos"] = std::move(boletos);
    return QString::fromStdString(objeto.dump(-1, ' ', true));
}

// ---- Registration ----

void registrarBoletosPlugBoleto(DataSet& titulos, DataSet& observacoes, plat::ui::RichLog* log)
{
    const ConfiguracaoPlugBoleto config = ConfiguracaoPlugBoleto::ler();
    // The client reads the beneficiary from the current row, so the cursor is placed before it is
    // built.
    titulos.first();
    const std::unique_ptr<RestClient> cliente = criarClienteHTTPPlugBoleto(titulos, config);
    // All slips are built and parsed before the first is sent, so a text that can't be parsed
    // stops the run with nothing registered.
    const Json lista = lerJson(limpa(montarJSONBoletos(titulos, *U_MapeamentoDadosPlugBoleto::MapaBoletos, observacoes)),
                               "pedido de registro");
    // Building the list left the cursor at the end. It goes back so that the environment is read
    // from the first row and the loop below starts with the row of the first object. That
    // environment holds for the whole run.
    titulos.first();
    TServicosPlugBoleto servicos(config);
    servicos.SetProducao(definirAmbientePlugBoleto(titulos));

    QStringList erros, sucessos;
    for (const Json& elemento : lista) {
        // The list and the dataset advance together: each pass that goes on calls next() exactly
        // once, the skipped titles included. A path without that call would pair the remaining
        // objects with the wrong titles.
        if (titulos.eof()) break;
        // A title that already has an id is not sent again, which lets a run be repeated after an
        // interruption. An id made only of blanks counts as none.
        if (!textoDe(titulos, QStringLiteral("ID_INTEGRACAO_PLUGBOLETO")).trimmed().isEmpty()) {
            titulos.next();
            continue;
        }
        const QString nossoNumero = textoDe(titulos, QStringLiteral("NUMERO_TITULO_BANCO"));
        tLogBoleto registro;
        registro.sequencial_ttulo_receber = numeroDe(titulos, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
        // The batch address gets a list holding this one slip, so the answer concerns a single
        // title and its first element is enough.
        registro.json_envio = limpa(QStringLiteral("[") + QString::fromStdString(elemento.dump(-1, ' ', true)) + QStringLiteral("]"));
        try {
            // Sent directly and not through pedir, which would throw on an error status; here a
            // refused slip is noted and the next one is still tried.
            const RestResponse r = cliente->sendText("POST", servicos.IncluiServicoBoleto(), registro.json_envio, kCharset);
            registro.json_retorno = limpa(r.body);
            if (r.status >= 400) {
                if (r.status == 400) {
                    // With a log the texts are kept for the end of the run. Without one each
                    // refusal is shown at once and stays out of erros, so it doesn't cause the
                    // final exception as well.
                    if (log) {
                        erros << QStringLiteral("Boleto com o título nosso número ") + nossoNumero + QStringLiteral(" não foi incluído. ")
                              << QStringLiteral("Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios. ");
                    } else {
                        plat::ui::messageDlg(QStringLiteral(" Boleto ") + nossoNumero
                                                 + QStringLiteral(" não Gerado, Verifique os campos Cedente Conta Número, ")
                                                 + QStringLiteral("Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios."),
                                             plat::ui::MsgType::Warning);
                    }
                } else if (r.status == 403) {
                    if (log) {
                        erros << QStringLiteral("Boleto com título nosso número ") + nossoNumero + QStringLiteral(" não foi incluído. ")
                              << QStringLiteral("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
                    } else {
                        plat::ui::messageDlg(QStringLiteral(" Boleto ") + nossoNumero
                                                 + QStringLiteral(" não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. "),
                                             plat::ui::MsgType::Warning);
                    }
                }
                registro.resultado = QStringLiteral("Erro");
                // For any error status the history message is the service's own answer, not the
                // friendlier text shown to the user.
                registro.mensagem = registro.json_retorno;
            } else {
                const Json resposta = lerJson(registro.json_retorno, "registro");
                const Json* dados = caminho(resposta, {"_dados"});
                // An answer of another shape throws, so the slip is recorded as an error and the
                // titles after it are not sent.
                if (!dados || !dados->is_object())
                    falha(QStringLiteral("Atenção! A resposta do registro do boleto ") + nossoNumero
                          + QStringLiteral(" não traz o objeto _dados."));
                if (r.status == 200) {
                    const Json* sucesso = caminho(*dados, {"_sucesso"});
                    const double conta = numeroDe(titulos, QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT"));
                    // A non-empty _sucesso list is what counts as registered; status 200 alone
                    // isn't enough, as a refused slip can come under _falha with the same status.
                    if (sucesso && sucesso->is_array() && !sucesso->empty()) {
                        const QString id = comoTexto(caminho(sucesso->front(), {"idintegracao"}));
                        const QString linha = QStringLiteral("Boleto com título nosso número ") + nossoNumero + QStringLiteral(" foi incluído.");
                        sucessos << linha;
                        gravarIntegracaoTitulo(id, registro.sequencial_ttulo_receber, buscarTipoRemessaConta(conta));
                        registro.resultado = QStringLiteral("Sucesso");
                        registro.mensagem = linha;
                    } else {
                        const Json* falhaDe = primeiroDe(caminho(*dados, {"_falha"}));
                        // In a failure the id is one level deeper than in a success, under the
                        // entry's own _dados, and the reasons are under _erro. Either may be
                        // missing, which gives empty text.
                        const QString id = falhaDe ? comoTexto(caminho(*falhaDe, {"_dados", "idintegracao"})) : QString();
                        const Json* detalhes = falhaDe ? caminho(*falhaDe, {"_erro", "erros"}) : nullptr;
                        QString texto = detalhes ? limpa(QString::fromStdString(detalhes->dump(-1, ' ', true))) : QString();
                        // The braces are removed to make the JSON easier to read: [{"campo":"x"}]
                        // becomes ["campo":"x"]. From here on it is display text and can no longer
                        // be parsed.
                        texto.remove(u'{');
                        texto.remove(u'}');
                        if (!id.trimmed().isEmpty()) {
                            // The service knows the slip: the title keeps its id.
                            gravarIntegracaoTitulo(id, registro.sequencial_ttulo_receber, buscarTipoRemessaConta(conta));
                        } else {
                            // Only a failure without an id reaches the user's list. One with an id
                            // stores it on the title, so the next run skips that title, and its
                            // result in the history is still "Erro".
                            erros << QStringLiteral("Ocorreu um erro:") + texto;
                        }
                        registro.resultado = QStringLiteral("Erro");
                        registro.mensagem = texto;
                    }
                }
            }
        } catch (const std::exception& e) {
            // The history row is written here because the throw passes over the common call after
            // the block. Each slip sent thus gets one history call, whichever way it ends. What
            // earlier passes wrote is not undone here.
            registro.resultado = QStringLiteral("Erro");
            registro.mensagem = QString::fromUtf8(e.what());
            gravarLogPlugBoleto(registro.json_envio, registro.json_retorno, registro.mensagem, registro.resultado,
                                registro.sequencial_ttulo_receber);
            throw;
        }
        gravarLogPlugBoleto(registro.json_envio, registro.json_retorno, registro.mensagem, registro.resultado,
                            registro.sequencial_ttulo_receber);
        titulos.next();
    }

    if (log) {
        // Errors go first in red, then the successes in green. Without a log the successes are not
        // shown, and the errors collected become one exception, raised only after every title has
        // had its turn.
        if (!erros.isEmpty()) escreveLog(log, erros, QColor(255, 0, 0));
        if (!sucessos.isEmpty()) escreveLog(log, sucessos, QColor(0, 128, 0));
    } else if (!erros.isEmpty()) {
        falha(erros.join(QStringLiteral("\r\n")));
    }
}

// ---- Print, storage and discard ----

namespace {

// The title's own environment when the print dataset does not say it: the homologation flag of
// its account and collection type.
QString ambienteDoTitulo(const DataSet& titulos)
{
    // The dataset's own column takes precedence and saves a query. Otherwise the flag is looked up
    // by the title's account and collection type, and no matching row means "0", that is,
    // homologation.
    if (titulos.findField(QStringLiteral("conta_homologada"))) return definirAmbientePlugBoleto(titulos);
    Query q;
    q.sql.assign({QStringLiteral("SELECT H.HOMOLOGADO FROM KALVO_FIN.TITULO_RECEBER T, KALVO_FIN.HOMOLOGACAO_BOLETO H"),
                  QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral("   AND H.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE"),
                  QStringLiteral("   AND H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA")});
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(numeroDe(titulos, QStringLiteral("SEQUENCIAL_TITULO_RECEBER")));
    q.open();
    return q.isEmpty() ? QStringLiteral("0") : q.field(0).asString();
}

// Asks the service to drop one slip and clears the title's id only if that was accepted. A refusal
// returns silently with the id kept; only exceptions raised by the calls themselves reach the
// caller.
void descartar(RestClient& cliente, const TServicosPlugBoleto& servicos, double titulo, const QString& idIntegracao)
{
    Json corpo = Json::array();
    corpo.push_back(idIntegracao.toStdString());
    const RestResponse r = cliente.sendText("POST", servicos.DescartaServicoBoleto(), limpa(QString::fromStdString(corpo.dump(-1, ' ', true))), kCharset);
    const std::string texto = limpa(r.body).toStdString();
    // Parsing with exceptions turned off marks an unreadable text as discarded, so the next line
    // can treat it like a refusal.
    const Json resposta = Json::parse(texto, nullptr, false);
    if (r.status < 200 || r.status >= 300 || resposta.is_discarded()) return;
    // An answer that carries no _falha entries counts as accepted, whatever else it says.
    const Json* falhas = caminho(resposta, {"_dados", "_falha"});
    if (falhas && falhas->is_array() && !falhas->empty()) return;
    // An accepted discard frees the title for a new registration.
    Query q;
    // The id is part of the condition, so a title that has received another id in the meantime
    // keeps the new one.
    q.sql.assign({QStringLiteral("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL"),
                  QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER"),
                  QStringLiteral("   AND ID_INTEGRACAO_PLUGBOLETO = :ID_INTEGRACAO")});
    q.param(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).setAsFloat(titulo);
    q.param(QStringLiteral("ID_INTEGRACAO")).setAsString(idIntegracao);
    q.execSql();
}

} // namespace

// Works on the current row and doesn't move the cursor. The title comes from that row and the id
// from the caller, so both must belong together; otherwise the update in descartar matches no
// title.
void descartarBoletoPlugBoleto(DataSet& titulos, const QString& idIntegracao)
{
    const ConfiguracaoPlugBoleto config = ConfiguracaoPlugBoleto::ler();
    const std::unique_ptr<RestClient> cliente = criarClienteHTTPPlugBoleto(titulos, config);
    TServicosPlugBoleto servicos(config);
    servicos.SetProducao(ambienteDoTitulo(titulos));
    descartar(*cliente, servicos, numeroDe(titulos, QStringLiteral("SEQUENCIAL_TITULO_RECEBER")), idIntegracao);
}

void imprimirBoletosPlugBoleto(DataSet& titulos, const QString& modulo, const QString& origem, const QString& justificativa)
{
    const ConfiguracaoPlugBoleto config = ConfiguracaoPlugBoleto::ler();
    const std::unique_ptr<RestClient> cliente = criarClienteHTTPPlugBoleto(titulos, config);
    // Several rows are processed from the first one. With a single row the cursor stays where the
    // caller left it, and if that is past the end nothing is printed.
    if (titulos.recordCount() > 1) titulos.first();
    TServicosPlugBoleto servicos(config);

    while (!titulos.eof()) {
        const plat::db::Field* campoId = titulos.findField(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO"));
        // A title without an id was never registered, so it is passed over and leaves no history
        // row.
        if (!campoId || campoId->isNull()) {
            titulos.next();
            continue;
        }
        const QString id = campoId->asString();
        const double titulo = numeroDe(titulos, QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
        // Set anew for each title, since titles of different accounts may belong to different
        // environments. It has to come before the addresses below are built.
        servicos.SetProducao(ambienteDoTitulo(titulos));
        tLogBoleto registro;
        registro.sequencial_ttulo_receber = titulo;
        try {
            // For printing, the history keeps the address of the query as the request; the body of
            // the later print request is not recorded.
            registro.json_envio = servicos.ConsultaBoleto() + QStringLiteral("?IdIntegracao=") + codificado(id);
            registro.json_retorno = pedir(*cliente, "GET", registro.json_envio).body;
            const Json consulta = lerJson(registro.json_retorno, "consulta");
            const Json* achados = caminho(consulta, {"_dados"});
            // Only an empty list means that the service found nothing, and the title is then
            // passed over without a PDF. An answer with no _dados at all still goes on to the
            // print request.
            const bool vazio = achados && QString::fromStdString(achados->dump()) == QLatin1String("[]");
            if (!vazio) {
                // Every slip found gets its print request, whatever its situation: a failed one
                // is discarded below.
                const Json* situacao = primeiroDe(achados) ? caminho(*primeiroDe(achados), {"situacao"}) : nullptr;
                (void)comoTexto(situacao).toUpper();

                const QString pedido = montarJSONImpressao(titulos, *U_MapeamentoDadosPlugBoleto::MapaImpressao, {id});
                registro.json_retorno = pedir(*cliente, "POST", servicos.SolicitandoPDF(), pedido).body;
                // The word is searched for in the raw answer, before any parsing, so it takes
                // effect wherever it appears in the text.
                if (registro.json_retorno.contains(QLatin1String("FALHA"))) {
                    // The reason is asked for before the discard, while the service can still be
                    // expected to know the slip. If this request fails, the exception skips the
                    // discard and the title keeps its id.
                    const Json motivoJson = lerJson(
                        pedir(*cliente, "GET", servicos.ConsultaBoleto() + QStringLiteral("?idIntegracao=") + codificado(id)).body,
                        "consulta da falha");
                    const Json* primeiro = primeiroDe(caminho(motivoJson, {"_dados"}));
                    const QString motivo = primeiro ? comoTexto(caminho(*primeiro, {"motivo"})) : QString();
                    descartar(*cliente, servicos, titulo, id);
                    plat::ui::messageDlg(QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."),
                                         plat::ui::MsgType::Warning);
                    // The throw leads to the catch below, which records the reason in the history
                    // and ends the run; the remaining titles are not printed.
                    falha(QStringLiteral("Boleto em situação de Falha: ") + motivo);
                }
                // This only leaves a note for the history. The flow continues and still tries to
                // fetch the PDF.
                if (registro.json_retorno.contains(QLatin1String("PROCESSANDO")))
                    registro.mensagem = QStringLiteral("Impressão em processamento");
                const Json impressao = lerJson(registro.json_retorno, "impressão");
                const Json* dados = caminho(impressao, {"_dados"});
                if (!dados || !dados->is_object())
                    falha(QStringLiteral("Atenção boleto não processado! Objeto _dados não encontrado"));
                const QString protocolo = comoTexto(caminho(*dados, {"protocolo"}));
                // A pause of 100 ms gives the service time to produce the file. The PDF is then
                // requested once, with no second try.
                aguardar(100);
                const RestResponse pdf = pedir(*cliente, "GET", servicos.ProtocoloPDF() + codificado(protocolo));

                // The check looks at the first bytes received, as the service may answer with a
                // text under a good status. The failure is recorded without an exception, so the
                // next title is still processed.
                if (!pdf.raw.startsWith("%PDF")) {
                    // What came is not a slip: nothing is stored.
                    registro.resultado = QStringLiteral("Erro");
                    registro.mensagem = QStringLiteral("O arquivo do boleto recebido do serviço não é um PDF.");
                } else {
                    TDadosBoleto dadosBoleto;
                    dadosBoleto.sequencialTitulo = titulo;
                    dadosBoleto.valorBoleto = numeroDe(titulos, QStringLiteral("VALOR"));
                    dadosBoleto.arquivoBoleto = pdf.raw;
                    // The name is only a value in the stored row, as no file is written. For id
                    // AB12 it is "pb_", the day, month and year, "_AB12" and ".pdf".
                    dadosBoleto.nomeArquivo = QStringLiteral("pb_%1_%2.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), id);
                    if (origem == QLatin1String("E-DOC")) {
                        // From E-DOC a slip is stored only if the title has none yet, so repeated
                        // prints keep the first one. TITULOS_RECEBER adds a row at each print, and
                        // any other origin fetches the PDF but stores nothing.
                        if (boletoNaoArmazenado(titulo)) gravarBoletoPlugBoleto(dadosBoleto, modulo, justificativa);
                    } else if (origem == QLatin1String("TITULOS_RECEBER")) {
                        gravarBoletoPlugBoleto(dadosBoleto, modulo, justificativa);
                    }
                }
            }
            // Keeps the "Erro" set for a file that isn't a PDF. Everything else that got here
            // without an exception counts as a success, including a slip the service didn't find.
            if (registro.resultado.isEmpty()) registro.resultado = QStringLiteral("Sucesso");
        } catch (const std::exception& e) {
            registro.resultado = QStringLiteral("Erro");
            registro.mensagem = QString::fromUtf8(e.what());
            // Written before the rethrow so that the failure stays in the history; json_retorno
            // holds the last answer stored before the error.
            gravarLogPlugBoleto(registro.json_envio, registro.json_retorno, registro.mensagem, registro.resultado, titulo);
            throw;
        }
        gravarLogPlugBoleto(registro.json_envio, registro.json_retorno, registro.mensagem, registro.resultado, titulo);
        titulos.next();
    }
}

// ---- The published face ----

void publicarServicoRegistro()
{
    // The screen argument is not read; the log is the caller's rich-text progress log.
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([](QObject*, DataSet& titulos, DataSet& observacoes, QObject* log) {
                            // A log object of another type becomes null in the cast, and
                            // registration then acts as it does without a log, with dialogs and a
                            // final exception.
                            registrarBoletosPlugBoleto(titulos, observacoes, dynamic_cast<plat::ui::RichLog*>(log));
                        }));
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kImprimirBoletosPlugBoleto),
                        bank_slips::TImprimirBoletosPlugBoleto([](QObject*, DataSet& titulos, const QString& modulo,
                                                                   const QString& origem, const QString& justificativa) {
                            // The modulo value picks the origin letter stored with the slip, and
                            // origem decides whether it is stored at all.
                            imprimirBoletosPlugBoleto(titulos, modulo, origem, justificativa);
                        }));
}

} // namespace U_PlugBoleto
