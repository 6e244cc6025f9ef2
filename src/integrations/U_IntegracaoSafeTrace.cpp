/*
 * Sends the orders of one shipment (romaneio) to the Safe Trace web service through an external
 * library loaded at run time. Each order's message is serialized and stored in the database, then
 * read back from its stored row in a private session and handed to the library, so what goes out
 * is the stored text and not the object in memory. The shipment's row in KALVO_VEN.SAFETRACE
 * carries the outcome: 'E' after a send, 'P' after a failure, which also queues a notification and
 * reaches the caller as an exception. The entry points are published by name in the global
 * registry, so registrar has to run before they are looked up there.
 */
#include "integrations/U_IntegracaoSafeTrace.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QRegularExpression>
#include "frame/GlobalRegistry.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_KALVO.h"
#include "integrations/Webhooks.API.Conn.h"
#include "integrations/api/Integracoes.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseSharing.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

Q_LOGGING_CATEGORY(lcRastreabilidade, "kalvo.rastreabilidade")

namespace U_IntegracaoSafeTrace {

namespace {

// The accented literals are UTF-8 bytes in the source, so they go through here and not through a
// Latin-1 conversion.
QString u(const char* s) { return QString::fromUtf8(s); }

// toStdString encodes as UTF-8 and textoDe decodes as UTF-8, so accents survive a message being
// caught and thrown again with a prefix.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Sequence numbers travel as double. The cast drops the fraction and avoids the exponent form:
// 1234567 gives "1234567", where QString::number on the double itself would give "1.23457e+06".
QString numeroTexto(double v) { return QString::number(qint64(v)); }

// The private session of one order's send, on the company file, closed and freed on every path.
class ConexaoSafeTrace {
public:
    // The parameters and the after-connect handler have to be in place before open, since both act
    // on the connection being made. If open throws, the destructor does not run, but the
    // unique_ptr still frees the database object.
    ConexaoSafeTrace()
    {
        db_ = Webhooks::API::Conn::abrirConexaoPropria(QStringLiteral("SafeTrace"), true, nullptr);
        db_->params << QStringLiteral("BLOB SIZE=32768") << QStringLiteral("BLOBS TO CACHE=32768");
        // The three set-up statements of every session the library opens: role, NLS, company.
        db_->onAfterConnect = [](plat::db::Database& d) {
            plat::db::shareWritesWithOtherSessions(d);
            U_Datamodule_Library::TDataModule_Library::Database1AfterConnect(d);
        };
        db_->open();
    }
    ~ConexaoSafeTrace()
    {
        // An exception leaving a destructor ends the program, and this one may run while another
        // exception is already on its way up, so a failed close is swallowed.
        try {
            db_->close();
        } catch (...) {
        }
    }
    ConexaoSafeTrace(const ConexaoSafeTrace&) = delete;
    ConexaoSafeTrace& operator=(const ConexaoSafeTrace&) = delete;
    plat::db::Database* operator->() const { return db_.get(); }
    plat::db::Database* get() const { return db_.get(); }

private:
    std::unique_ptr<plat::db::Database> db_;
};

// Update of the row that exists, else insert of a new one with the sequence's id.
void gravarXML(const QString& tabela, const QString& chave, const plat::Variant& valor, const QString& id,
               const QString& sequencia, const QString& xml)
{
    // Table, key column and sequence names cannot be bound, so they are put into the text and must
    // come from constants in the code; only the key value and the XML are bound. COUNT(*) returns
    // one row even when nothing matches, so field 0 can be read without an empty test.
    plat::db::Query existe;
    existe.sql.assign({QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :chave").arg(tabela, chave)});
    existe.param(QStringLiteral("chave")).setValue(valor);
    existe.open();
    const bool tem = existe.field(0).asInteger() > 0;
    existe.close();
    plat::db::Query q;
    // An update leaves SITUACAO and ENVIADO_MANUAL as they were; a new row starts with 'E' and 0.
    // Both statements use the same two bind names, which lets the binding below serve either one.
    if (tem) {
        q.sql.assign({QStringLiteral("UPDATE %1 SET XML_REMESSA = :xml, DATA_GERACAO = SYSDATE, USUARIO_GERACAO = USER").arg(tabela),
                      QStringLiteral(" WHERE %1 = :chave").arg(chave)});
    } else {
        q.sql.assign({QStringLiteral("INSERT INTO %1 (%2, %3, XML_REMESSA, DATA_GERACAO, USUARIO_GERACAO, SITUACAO, ENVIADO_MANUAL)")
                          .arg(tabela, id, chave),
                      QStringLiteral(" VALUES (%1.NEXTVAL, :chave, :xml, SYSDATE, USER, 'E', 0)").arg(sequencia)});
    }
    q.param(QStringLiteral("xml")).setAsMemo(xml);
    q.param(QStringLiteral("chave")).setValue(valor);
    q.execSql();
}

} // namespace

// Returns quietly when the integration is off and throws on any failure. texto is appended to,
// never cleared: if orders 1001 and 1002 had nothing to send, an empty texto comes back as "1001,
// 1002".
void integrarSafeTrace(QString& texto, bool gravar, double sequencialRomaneio, double codigoEmpresa)
{
    plat::db::Query par;
    par.sql.assign({QStringLiteral("SELECT NVL(INTEGRA_SAFE_TRACE, 0) INTEGRA_SAFE_TRACE, URL_SAFE_TRACE, HOST_SAFE_TRACE,"),
                    QStringLiteral("       USUARIO_SAFE_TRACE, SENHA_SAFE_TRACE, DESTINATARIO_SAFE_TRACE, ID_AUTO_TEXTO_SAFE_TRACE"),
                    QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    par.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    par.open();
    // A company without a parameter row is treated like one with the flag off: no message is built
    // and no error is raised. NVL in the query makes a null flag count as 0.
    if (par.isEmpty() || par.field(QStringLiteral("INTEGRA_SAFE_TRACE")).asInteger() != 1) return;
    const QString url = par.field(QStringLiteral("URL_SAFE_TRACE")).asString();
    const QString usuario = par.field(QStringLiteral("USUARIO_SAFE_TRACE")).asString().trimmed();
    const QString senha = par.field(QStringLiteral("SENHA_SAFE_TRACE")).asString().trimmed();
    const QString destinatario = par.field(QStringLiteral("DESTINATARIO_SAFE_TRACE")).asString();
    const double modelo = par.field(QStringLiteral("ID_AUTO_TEXTO_SAFE_TRACE")).asFloat();
    par.close();
    // These checks stand outside the try below, so a missing setting reaches the caller without
    // marking the shipment 'P' or creating a notification. The recipient is required up front
    // because the failure path needs it.
    if (url.trimmed().isEmpty()) falha(u("URL do webservice não está parametrizado!"));
    if (usuario.isEmpty()) falha(u("O Usuário do webservice não está parametrizado!"));
    if (senha.isEmpty()) falha(u("A Senha do webservice não está parametrizado!"));
    if (destinatario.trimmed().isEmpty())
        falha(u("O email do destinatário de Notificação em caso de falha de envio/estrutura não está parametrizado!"));

    // Declared outside the try so the handler can quote it. It changes only once a send has
    // returned; if an order throws before that, it still holds the reply of the order before, or
    // nothing on the first.
    QString resposta;   // the last reply received
    try {
        // The first failure ends the loop: later orders are not tried, and those already sent are
        // not undone.
        for (const double pedido : pedidosSafeTrace(sequencialRomaneio)) {
            {
                // The inner block frees the message before the send starts. The message is built
                // even when gravar is false, so a failure in building it still stops the run; the
                // send then uses the text an earlier run stored.
                std::unique_ptr<romaneio> mensagem = criarRomaneioSafeTrace(pedido, sequencialRomaneio);
                if (gravar) gravarXMLSafeTrace(*mensagem, sequencialRomaneio);
            }
            QString atual;
            const int enviados = enviarXMLSafeTrace(url, usuario, senha, atual, pedido, sequencialRomaneio);
            resposta = atual;
            // The library answers in plain text, so a failure is recognized by the word in any
            // letter case: "Falha no login" matches. Throwing here leads to the handler below,
            // like any other error of the loop.
            if (atual.toUpper().contains(QStringLiteral("FALHA"))) falha(atual + u(" Pedido: ") + numeroTexto(pedido));
            if (enviados == 0) {
                // Only another customer of its group is flagged: nothing went, so it is not marked
                // sent; the caller gets its number.
                texto += (texto.isEmpty() ? QString() : QStringLiteral(", ")) + numeroTexto(pedido);
                continue;
            }
            // The mark belongs to the shipment, not to the order, and is written after each order
            // sent. If order 10 succeeds and order 11 fails, the row goes to 'E' and then to 'P',
            // keeping the DATA_ENVIO of order 10.
            gravarEnvioSafeTrace(QStringLiteral("E"), sequencialRomaneio);
        }
    } catch (const std::exception& e) {
        const QString erro = textoDe(e);
        try {
            gravarSituacaoSafeTrace(QStringLiteral("P"), sequencialRomaneio);
        } catch (const std::exception&) {
            // The notification still goes; the failure below is what the caller sees.
        }
        // Handles its own standard exceptions with a dialog, so the throw below is still reached
        // when the notification cannot be created.
        gerarNotificacaoSafeTrace(destinatario, resposta, codigoEmpresa, modelo, sequencialRomaneio);
        falha(u("Falha no envio do XML. Erro: ") + erro);
    }
}

// Writes one row for the shipment and one for each order in the message. The shipment's row is
// keyed by sequencialRomaneio alone, so each call from integrarSafeTrace replaces its XML and the
// last order's message remains.
void gravarXMLSafeTrace(const romaneio& r, double sequencialRomaneio)
{
    QString xml;
    try {
        gerarXMLSafeTrace(r, QString(), xml);
    } catch (const std::exception& e) {
        falha(u("Erro na gravação do XML de Integração Safe Trace - Serialização dos dados - ") + textoDe(e));
    }
    try {
        gravarXML(QStringLiteral("KALVO_VEN.SAFETRACE"), QStringLiteral("SEQUENCIAL_ROMANEIO"),
                  plat::Variant(sequencialRomaneio), QStringLiteral("ID_SAFETRACE"), QStringLiteral("KALVO_VEN.SQ_SAFETRACE"), xml);
        for (const auto& p : r.pedidos.itens) {
            QString xmlPedido;
            gerarXMLSafeTrace(*p, QString(), xmlPedido);
            // enviarXMLSafeTrace finds this row by SEQUENCIAL_PEDIDO, so numeroPedido has to hold
            // the order's sequence number; any other number would leave the send with no row.
            gravarXML(QStringLiteral("KALVO_VEN.SAFETRACE_PEDIDO"), QStringLiteral("SEQUENCIAL_PEDIDO"),
                      plat::Variant(p->numeroPedido), QStringLiteral("ID_SAFETRACE_PEDIDO"),
                      QStringLiteral("KALVO_VEN.SQ_SAFETRACE_PEDIDO"), xmlPedido);
        }
    } catch (const std::exception& e) {
        falha(u("Erro na gravação do XML de Integração Safe Trace ") + textoDe(e));
    }
}

// Returns how many texts were handed to the library and replaces resposta with their replies,
// joined by commas. Zero means that no row passed the filter: no stored XML, an order outside this
// shipment, or a customer whose ATIVO_SAFE_TRACE is not 1.
int enviarXMLSafeTrace(const QString& url, const QString& usuario, const QString& senha, QString& resposta,
                       double sequencialPedido, double sequencialRomaneio)
{
    // Declared before the query, so it is destroyed after it: the query never outlives its
    // session. Each order opens and closes a session of its own.
    ConexaoSafeTrace conexao;
    plat::db::Query q(conexao.get());
    q.sql.assign({QStringLiteral("SELECT SP.XML_REMESSA"),
                  QStringLiteral("  FROM KALVO_VEN.SAFETRACE_PEDIDO SP, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C"),
                  QStringLiteral(" WHERE SP.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                  QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = SP.SEQUENCIAL_PEDIDO"),
                  QStringLiteral("   AND P.SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO"),
                  QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
                  QStringLiteral("   AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1"),
                  QStringLiteral("   AND SP.XML_REMESSA IS NOT NULL")});
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(sequencialPedido);
    q.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    q.open();
    QStringList respostas;
    int enviados = 0;
    for (q.first(); !q.eof(); q.next()) {
        // The stored text read as lines and joined as one.
        const QStringList linhas = q.field(0).asString().split(QRegularExpression(QStringLiteral("\r?\n")));
        respostas << chamarDLLSafeTrace(url, linhas.join(QString()), usuario, senha);
        ++enviados;
    }
    q.close();
    resposta = respostas.join(QStringLiteral(", "));
    return enviados;
}

QString chamarDLLSafeTrace(const QString& url, const QString& xml, const QString& usuario, const QString& senha)
{
    // The library comes from the installation's setting, never from the program's folder.
    const QString caminho = QString::fromLocal8Bit(qgetenv("KALVO_SAFETRACE_LIBRARY")).trimmed();
    qCInfo(lcRastreabilidade).noquote() << "Biblioteca de rastreabilidade:" << (caminho.isEmpty() ? QStringLiteral("(não configurada)") : caminho);
    // An absolute path to an existing file is required because QLibrary would look for a bare name
    // in the system's library folders and could load another file.
    if (caminho.isEmpty() || QDir::isRelativePath(caminho) || !QFileInfo(caminho).isFile())
        falha(u("DLLSafeTrace não localizada na raiz da aplicação! Por favor verifique."));
    QLibrary biblioteca(caminho);
    if (!biblioteca.load()) falha(biblioteca.errorString());
    // Created only after a successful load, so each load is paired with one unload on every way
    // out, exceptions included. The reply has to be decoded before this runs, since its pointer
    // may lead into the library's own memory.
    struct Descarrega {
        QLibrary& b;
        ~Descarrega() { b.unload(); }
    } descarrega{biblioteca};
    // const char* envioXML(url, xml, usuario, senha): the reply belongs to the library, which
    // never expects it back: copied here, never freed.
    using EnvioXML = const char* (*)(const char*, const char*, const char*, const char*);
    // The cast tells the compiler the signature and nothing checks it: if the library's function
    // changes its parameters, EnvioXML has to change with it.
    const auto envioXML = reinterpret_cast<EnvioXML>(biblioteca.resolve("envioXML"));
    if (!envioXML) falha(u("Falha na comunicação com o WebService Safe Trace ") + biblioteca.errorString());
    // The encoded bytes are kept in named variables because the library receives bare pointers,
    // which must stay valid through the call. In windows-1252 "ç" is the single byte E7, where
    // UTF-8 would give two.
    const QByteArray a = plat::net::encodeText(url, "windows-1252");
    const QByteArray b = plat::net::encodeText(xml, "windows-1252");
    const QByteArray c = plat::net::encodeText(usuario, "windows-1252");
    // Not const, unlike the others, so that this encoded copy can be overwritten with zeros once
    // the call has returned or thrown.
    QByteArray s = plat::net::encodeText(senha, "windows-1252");
    QString resposta;
    try {
        const char* r = envioXML(a.constData(), b.constData(), c.constData(), s.constData());
        // A null reply leaves resposta empty.
        if (r) resposta = plat::net::decodeText(QByteArray(r), "windows-1252");
    } catch (const std::exception& e) {
        s.fill('\0');
        falha(u("Falha na comunicação com o WebService Safe Trace ") + textoDe(e));
    } catch (...) {
        s.fill('\0');
        falha(u("Falha na comunicação com o WebService Safe Trace "));
    }
    s.fill('\0');
    return resposta;
}

// Stamps the time and database user of the send together with the state. A shipment without a row
// in SAFETRACE updates nothing and raises no error.
void gravarEnvioSafeTrace(const QString& situacao, double sequencialRomaneio)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.SAFETRACE SET DATA_ENVIO = SYSDATE, USUARIO_ENVIO = USER, SITUACAO = :SITUACAO"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")});
    q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
    q.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    q.execSql();
}

void gravarSituacaoSafeTrace(const QString& situacao, double sequencialRomaneio)
{
    plat::db::Query q;
    // 'E' also needs the send's date and user, so it goes to gravarEnvioSafeTrace; any other state
    // changes SITUACAO alone and keeps the stamps of an earlier send.
    if (situacao == u"E") {
        gravarEnvioSafeTrace(situacao, sequencialRomaneio);
        return;
    }
    q.sql.assign({QStringLiteral("UPDATE KALVO_VEN.SAFETRACE SET SITUACAO = :SITUACAO"),
                  QStringLiteral(" WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")});
    q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
    q.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
    q.execSql();
}

// Runs inside integrarSafeTrace's handler, so a standard exception in here ends in a dialog and
// does not replace the error being reported.
void gerarNotificacaoSafeTrace(const QString& destinatario, const QString& resposta, double codigoEmpresa,
                               double idAutoTexto, double sequencialRomaneio)
{
    try {
        plat::db::Query modelo;
        modelo.sql.assign({QStringLiteral("SELECT PN.REMETENTE_DEFAULT, PN.ID_PROCESSO_NOTIFICACAO, AT.ASSUNTO, AT.MENSAGEM"),
                           QStringLiteral("  FROM KALVO.PROCESSO_NOTIFICACAO PN, KALVO.AUTO_TEXTO AT"),
                           QStringLiteral(" WHERE AT.ID_PROCESSO_NOTIFICACAO = PN.ID_PROCESSO_NOTIFICACAO"),
                           QStringLiteral("   AND AT.ID_AUTO_TEXTO = :ID_AUTO_TEXTO")});
        modelo.param(QStringLiteral("ID_AUTO_TEXTO")).setAsFloat(idAutoTexto);
        modelo.open();
        // Without a template row the sender stays empty and the process number is 0; the subject
        // and message then take the fixed texts below, which also stand in for empty template
        // fields.
        const bool temModelo = !modelo.isEmpty();
        const QString remetente = temModelo ? modelo.field(QStringLiteral("REMETENTE_DEFAULT")).asString() : QString();
        const double processo = temModelo ? modelo.field(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).asFloat() : 0;
        QString assunto = temModelo ? modelo.field(QStringLiteral("ASSUNTO")).asString() : QString();
        QString mensagem = temModelo ? modelo.field(QStringLiteral("MENSAGEM")).asString() : QString();
        modelo.close();

        plat::db::Query chave;
        chave.sql.assign({QStringLiteral("SELECT ID_SAFETRACE FROM KALVO_VEN.SAFETRACE WHERE SEQUENCIAL_ROMANEIO = :SEQUENCIAL_ROMANEIO")});
        chave.param(QStringLiteral("SEQUENCIAL_ROMANEIO")).setAsFloat(sequencialRomaneio);
        chave.open();
        // 0 when the failure came before the shipment's row was stored; CHAVE is then written as
        // "0".
        const double id = chave.isEmpty() ? 0 : chave.field(0).asFloat();
        chave.close();

        if (mensagem.isEmpty())
            mensagem = u("Falha ao enviar o XML de Integração Safe Trace para o romanenio <SEQUENCIAL_ROMANEIO>.");
        // The reply is appended before the tag is replaced, so a tag inside the reply is filled in
        // as well. With shipment 512 and the fixed text, the message ends in "512." followed
        // directly by the reply.
        mensagem += resposta;
        mensagem.replace(QStringLiteral("<SEQUENCIAL_ROMANEIO>"), numeroTexto(sequencialRomaneio), Qt::CaseInsensitive);
        if (assunto.isEmpty()) assunto = u("Falha envio/estrutura Integração Safe Trace");

        const double idNotificacao = U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_NOTIFICACAO"));
        plat::db::Query q;
        // The block commits by itself, so the notification remains even if the caller rolls back
        // after the exception. The COMMIT also makes permanent whatever else this session has
        // pending, such as the 'P' mark written just before.
        q.sql.assign({QStringLiteral("BEGIN"),
                      QStringLiteral("  INSERT INTO KALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,"),
                      QStringLiteral("    TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
                      QStringLiteral("  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, TRUNC(SYSDATE), TRIM(USER),"),
                      QStringLiteral("    'E', :REMETENTE, :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, 'KALVO_VEN.SAFETRACE', :CHAVE, :CODIGO_EMPRESA);"),
                      QStringLiteral("  COMMIT;"),
                      QStringLiteral("END;")});
        q.param(QStringLiteral("ID_NOTIFICACAO")).setAsFloat(idNotificacao);
        q.param(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).setAsFloat(processo);
        q.param(QStringLiteral("REMETENTE")).setAsString(remetente);
        q.param(QStringLiteral("DESTINATARIO")).setAsString(destinatario);
        q.param(QStringLiteral("ASSUNTO")).setAsString(assunto);
        q.param(QStringLiteral("MENSAGEM")).setAsString(mensagem);
        q.param(QStringLiteral("CHAVE")).setAsString(numeroTexto(id));
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
        q.execSql();
    } catch (const std::exception& e) {
        plat::ui::messageDlg(u("Erro ao gerar Notificação. Erro: ") + textoDe(e), plat::ui::MsgType::Error);
    }
}

// The log arrives as a plain QObject, so callers need not know the control's type; null or any
// other kind of object is ignored.
void adicionarLinhaLogSafeTrace(QObject* log, const QString& texto, unsigned cor)
{
    auto* rich = dynamic_cast<plat::ui::RichLog*>(log);
    if (!rich) return;
    rich->addLine(texto, plat::ui::colorFromBgr(cor));
    // Focus is moved only when the control can take it, that is, when it is visible and enabled.
    if (rich->isVisible() && rich->isEnabled()) rich->setFocus();
    rich->repaint();
    // Lets the window respond while a long run holds the interface thread. Other handlers can run
    // inside this call, so a caller must expect its screen's state to have changed when it
    // returns; the log is not touched afterwards.
    QCoreApplication::processEvents();
}

void registrar()
{
    using namespace integrations::api;
    // The functions are wrapped in the types declared with the names in the integrations API, so a
    // change of signature here has to be made there too.
    GlobalRegistry::add(QString::fromLatin1(kIntegrarSafeTrace), TIntegrarSafeTrace(&integrarSafeTrace));
    GlobalRegistry::add(QString::fromLatin1(kAdicionarLinhaLogSafeTrace), TAdicionarLinhaLogSafeTrace(&adicionarLinhaLogSafeTrace));
}

} // namespace U_IntegracaoSafeTrace
