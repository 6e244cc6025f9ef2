// The coupon's replies, situations, stored texts, TX2 text, sends, resolve, resend, rejection
// handling and print through the e-document manager server.
#include "fiscal_documents/U_eDoc_CupomNFCe.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCursor>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_dialogs/api/SAT.h"
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "frame/Rotinas.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc_CupomNFCe {

using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;

namespace {

const QString kSeparador = QStringLiteral("----------------------------------------");
// The order here is the order in which lerRetornoConsulta takes the fields apart: thirteen names,
// twelve of them read one at a time and xmldestinatario last. Adding, removing or moving a name
// means changing that reader, the delimiter count in lerRetornoEnvio and the field index used in
// enviarLote.
const char* const kCampos = "Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,"
                            "nnf,serie,nprotcanc,xmldestinatario";

// The text travels as UTF-8 inside the exception and textoBruto reads it back as UTF-8, so accents
// survive the round trip. The noreturn mark lets lerRetornoEnvio and ImprimirNFe_NFCeManagerEdoc
// end in a handler without returning a value.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
// The exception's own text, untranslated.
QString textoBruto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// This is a two-way split: whatever is not teNFCE, TeCFE included, takes the NF-e path, view and
// wording in the helpers below.
bool formaNFCe(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
// "nfce" for the NFC-e, "nfe" for the NF-e (and the CF-e) form of the Manager's paths.
QString caminho(TTipoEnvioNFCe t, const char* operacao)
{
    // For teNFCE and "consulta" this gives /ManagerAPIWeb/nfce/consulta; for the other kinds it
    // gives /ManagerAPIWeb/nfe/consulta.
    return QStringLiteral("/ManagerAPIWeb/") + (formaNFCe(t) ? QStringLiteral("nfce/") : QStringLiteral("nfe/"))
         + QLatin1String(operacao);
}
QString documento(TTipoEnvioNFCe t) { return formaNFCe(t) ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }
QString visao(TTipoEnvioNFCe t) { return formaNFCe(t) ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe"); }

// Ids and lot numbers are held as doubles. Fixed notation without decimals keeps 12345678 as
// "12345678", where the default format would give an exponent.
QString numeroSimples(double v) { return QString::number(v, 'f', 0); }

bool contemSemCaixa(const QString& texto, const char* parte) { return texto.contains(u(parte), Qt::CaseInsensitive); }

// The block commits by itself, so the new situation stands even if a later step of the send fails.
// The letter is pasted into the SQL text and must therefore be a constant from this code; the
// coupon id stays a bind parameter.
QString blocoSituacao(const char* letra)
{
    return QStringLiteral("BEGIN UPDATE KALVO_PDV.CUPOM SET SITUACAO = '%1' WHERE ID_CUPOM = :P_ID_CUPOM; COMMIT; END;")
        .arg(QLatin1String(letra));
}

} // namespace

TCupomNFCe::TCupomNFCe(C_eDoc::TF_eDocBase& tela, U_ClienteManager::TClienteManager& manager, TEstadoNFCe& estado,
                       U_eDoc_ManagerNFCe::TManagerNFCe& configuracao, plat::db::DataSet& Q_Parametros, TBackEndCupom backEnd)
    : tela_(tela), manager_(manager), estado_(estado), configuracao_(configuracao), Q_Parametros_(Q_Parametros),
      backEnd_(std::move(backEnd))
{
}

TCupomNFCe::~TCupomNFCe() = default;

// ---------------------------------------------------------------- the coupon row and the tape

plat::db::Database* TCupomNFCe::conexao() const { return configuracao_.conexao(); }

QString TCupomNFCe::parametro(const char* coluna) const { return configuracao_.parametro(coluna); }

plat::db::DataSet* TCupomNFCe::parametros()
{
    // The cast brings both branches to the common base type, which the conditional operator needs.
    // This dataset feeds the TX2 builder, while single values are read through parametro().
    return estado_.FtipoConexao == U_ControleTipoDocumento::TTipoConexao::tcDBE
               ? static_cast<plat::db::DataSet*>(&estado_.Q_Parametros_NFCe_DBE)
               : &Q_Parametros_;
}

void TCupomNFCe::registrar(const QString& texto, RichLog* mmFita, double idCupom)
{
    configuracao_.RegistrarLogNFCe(texto, mmFita, idCupom);
}

double TCupomNFCe::idFitaConsulta(double idCupom) const { return backEnd_.fitaSomenteConsultas ? 0 : idCupom; }

void TCupomNFCe::executar(const QString& sql, const QString& prefixoErro, double idCupom)
{
    configuracao_.executar(sql, prefixoErro, idCupom);
}

void TCupomNFCe::corFita(const QColor& cor, bool negrito)
{
    // Colour and weight are left in the shared state instead of being passed along with the text,
    // so they hold for the following registrar calls until linha sets them again. That is why
    // enviarLote starts and ends its block with a black line.
    estado_.cor = cor;
    estado_.negrito = negrito;
}

void TCupomNFCe::linha(RichLog* mmFita, const QString& texto, double idCupom, const QColor& cor, bool negrito)
{
    corFita(cor, negrito);
    registrar(texto, mmFita, idCupom);
}

void TCupomNFCe::abrirCupom(double idCupom)
{
    // The coupon row is held in one shared query, and each call replaces the row that was open
    // before. Callers that need its values after another method may have reopened it must copy
    // them first, as ReenviarNFCe does. When this returns there is a current row, because a
    // missing coupon throws.
    plat::db::Query& q = estado_.Q_NFCe;
    q.close();
    q.setDatabase(conexao());
    q.sql.setText(QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE,"
                                 " SITUACAO_CUPOM_IGNORADO, ID_CUPOM FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
    q.open();
    if (q.isEmpty()) falha(u("Atenção! Cupom %1 não encontrado!").arg(numeroSimples(idCupom)));
}

// ---------------------------------------------------------------- replies and situations

void TCupomNFCe::lerRetornoConsulta(const QString& linha, TRetornoManager& r, double idCupom)
{
    // The reply is read by position, not by name. With ';' as delimiter,
    // "11;3525;100;Autorizado;AUTORIZADA" gives protocol 11, key 3525, code 100, that description
    // and, after the mapping below, situation A; the fields that are absent come out empty.
    const QString& d = manager_.delimitador;
    QString resto = linha;
    auto proximo = [&]() {
        // An empty delimiter has to be ruled out first: indexOf would find it at position 0 and
        // the text would never advance. Without a delimiter the whole remainder becomes the
        // current field and later calls return empty strings.
        const qsizetype p = d.isEmpty() ? -1 : resto.indexOf(d);
        QString v = p < 0 ? resto : resto.left(p);
        resto = p < 0 ? QString() : resto.mid(p + d.size());
        return v;
    };
    r.id_documento = idCupom;
    r.protocolo = proximo();
    r.chaveAcesso = proximo();
    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    r.codigoRetorno = proximo();
    r.descricaoRetorno = proximo();
    r.situacao = proximo();
    r.eMailEnviado = proximo();
    r.destinatariosEmail = proximo();
    r.dataCancelamento = proximo();
    r.dataAutorizacao = proximo();
    r.numero_documento = proximo();
    r.serie_documento = proximo();
    r.protocoloCancelamento = proximo();
    // The XML is whatever remains after the twelfth field, so a delimiter character inside it does
    // not cut it short.
    r.xmlDestinatario = resto.trimmed().isEmpty() ? QString() : resto;

    // Words are reduced to the letters the coupon row uses. Words outside this list, such as
    // ENVIADA, REGISTRADA or RECEBIDA, pass through as they came, and aplicarRetorno and
    // ResolverNFCe compare them in that form.
    const QString t = r.situacao.toUpper();
    if (t == u"AUTORIZADA") r.situacao = QStringLiteral("A");
    else if (t == u"CANCELADA") r.situacao = QStringLiteral("C");
    else if (t == u"DENEGADA") r.situacao = QStringLiteral("G");
    else if (t == u"REJEITADA" || t == u"INUTILIZADA") r.situacao = QStringLiteral("D");

    // Any of these fragments in the description marks the document as still in processing,
    // whatever the situation says. A reply REJEITADA with a description containing "Duplicidade"
    // first becomes D and then P, so aplicarRetorno does not discard it. The accented and plain
    // spellings are both listed because the comparison ignores case but not accents.
    static const char* const forcam[] = {"INDEVIDO", "EXISTE NFe JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE",
                                         "INVALIDCONTENTTYPE", "OPERATION TIMED OUT", "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
                                         "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO"};
    bool forca = false;
    for (const char* f : forcam) forca = forca || contemSemCaixa(r.descricaoRetorno, f);
    // An empty situation gives a null character, which differs from A, C and G, so an empty
    // situation with "NULL" in the description becomes P.
    const QChar inicial = r.situacao.isEmpty() ? QChar() : r.situacao.at(0).toUpper();
    // The order matters: the listed fragments override even A, C and G, while a bare "NULL" in the
    // description leaves those three final situations alone.
    if (forca) r.situacao = QStringLiteral("P");
    else if (contemSemCaixa(r.descricaoRetorno, "NULL") && inicial != u'A' && inicial != u'C' && inicial != u'G')
        r.situacao = QStringLiteral("P");

    if (!r.situacao.isEmpty()) r.descricaoSituacao = descricaoSituacao(r.situacao);
}

QString TCupomNFCe::descricaoSituacao(const QString& situacao)
{
    // The description is only display text, so a database error is shown as a warning and gives an
    // empty string instead of stopping the reading of the reply.
    try {
        plat::db::Query q(conexao());
        q.sql.assign({QStringLiteral("SELECT SUBSTR(KALVO_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO"),
                      QStringLiteral("  FROM DUAL")});
        q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
    } catch (const std::exception& e) {
        messageDlg(u("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + textoBruto(e), MsgType::Warning);
        return {};
    }
}

void TCupomNFCe::consultarPorChave(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom)
{
    // The lookup fills the caller's record through lerRetornoConsulta. Errors are not caught here,
    // so a caller outside a try block passes them on to its own caller.
    configuracao_.exigirParametros();
    const QString consulta = manager_.get(caminho(TipoEnvio, "consulta") + QStringLiteral("?limite=1&") + QLatin1String(kCampos)
                                          + QStringLiteral("&Visao=") + visao(TipoEnvio) + QStringLiteral("&Filtro=chave=")
                                          + CodificaURL(chave));
    lerRetornoConsulta(consulta, retorno, idCupom);
    // Only the description is replaced, after the situation has been worked out from the original
    // text. Code 150 on an NFC-e gives the wording for an authorization outside the deadline; on
    // the NF-e path 100 and 150 share one text.
    if (retorno.descricaoRetorno == u"100" || retorno.codigoRetorno == u"100" || retorno.codigoRetorno == u"150") {
        if (!formaNFCe(TipoEnvio)) retorno.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (retorno.codigoRetorno == u"150")
            retorno.descricaoRetorno = u("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
        else retorno.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
    }
}

TRetornoManager TCupomNFCe::lerRetornoEnvio(const QString& retorno, const QString& modo, TTipoEnvioNFCe TipoEnvio,
                                            double idCupom)
{
    try {
        // An empty reply: the Manager holds no such document. A reply without the consult's
        // fields cannot be read, and the coupon keeps its situation.
        if (!retorno.trimmed().isEmpty() && (manager_.delimitador.isEmpty() || retorno.count(manager_.delimitador) < 11))
            falha(u("Resposta do Manager eDoc ilegível: ") + retorno.left(500));
        // One upper-case copy serves the tests below, which then need no case handling. What
        // counts as accepted in contingency depends on the mode: FS-DA needs both "REGISTRADA" and
        // "999", DPEC needs three fragments, OFFLINE needs one, and the last two modes accept a
        // reply of any content.
        const QString l = retorno.toUpper();
        bool registrada = false;
        if (modo == u"FS-DA") registrada = l.contains(QLatin1String("REGISTRADA")) && l.contains(QLatin1String("999"));
        else if (modo == u"DPEC")
            registrada = l.contains(QLatin1String("DPEC")) && l.contains(QLatin1String("124")) && l.contains(QLatin1String("RECEBIDO"));
        else if (modo == u"OFFLINE") registrada = l.contains(QLatin1String("REGISTRADA"));
        else if (modo == u"FSDA" || modo == u"Contingencia Offline") registrada = true;

        TRetornoManager r;
        // An empty reply gets this far and leaves the situation empty, which aplicarRetorno turns
        // into D, so the coupon can be sent again. An unreadable one has already thrown and never
        // reaches aplicarRetorno.
        lerRetornoConsulta(retorno, r, idCupom);
        r.id_documento = idCupom;
        if (registrada) {
            // An OFFLINE reply containing REGISTRADA ends as R: aplicarRetorno then puts the row
            // in D, and enviarLote treats it as a contingency success and prints it. FS-DA and
            // DPEC change the code but keep the situation that was read; the remaining modes keep
            // REGISTRADA and turn other situations into P.
            if (modo == u"FS-DA") r.codigoRetorno = QStringLiteral("999");
            else if (modo == u"DPEC") r.codigoRetorno = QStringLiteral("124");
            else if (modo == u"OFFLINE") {
                r.situacao = QStringLiteral("R");
                r.descricaoSituacao = u("Em Digitação");
            } else if (r.situacao != u"REGISTRADA") {
                r.situacao = QStringLiteral("P");
                r.descricaoSituacao = QStringLiteral("Processamento");
            }
            r.descricaoRetorno = (TipoEnvio == TTipoEnvioNFCe::TeNFE ? u("NFe emitida em Contingência ")
                                                                      : u("NFCe emitida em Contingência "))
                               + modo;
            r.descricaoFormaEmissao = modo;
        }
        return r;
    } catch (const std::exception& e) {
        // The unreadable-reply error raised above is caught here as well, so it reaches the log
        // with this same prefix.
        falha(u("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! ") + backEnd_.quebra + textoBruto(e));
    }
}

void TCupomNFCe::aplicarRetorno(const TRetornoManager& r, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    // This is where a reading of the Manager becomes the coupon's situation in the database. C
    // matches no branch and leaves the row as it is; ReenviarNFCe handles a cancellation itself
    // through setarCancelada.
    const QString& s = r.situacao;
    if (s == u"A") {
        setarAutorizada(r);
    } else if (s == u"G") {
        // A denied document also has a protocol, a date and a key to keep, so it is first stored
        // as authorized and then marked G. In the reverse order the row would end as A.
        setarAutorizada(r);
        setarDenegada(r.id_documento);
    } else if (s == u"P") {
        setarProcessamento(r.id_documento);
    } else if (s == u"D") {
        // The discard comes first: if it throws, the row is not returned to D and the error goes
        // to the caller.
        DescartarNFCe(r.id_documento, r.chaveAcesso, mmFita, TipoEnvio);
        setarDigitacao(r.id_documento);
    } else if (s.isEmpty() || s == u"R" || s == u"ENVIADA" || s == u"RECEBIDA" || s == u"REGISTRADA") {
        setarDigitacao(r.id_documento);
    }
}

void TCupomNFCe::setarAutorizada(const TRetornoManager& r)
{
    try {
        // Situation, protocol, date and key change in one statement with its own commit, so the
        // row does not show A without the data that goes with it.
        plat::db::Query q(conexao());
        q.sql.assign({QStringLiteral("BEGIN"),
                      QStringLiteral("  UPDATE KALVO_PDV.CUPOM"),
                      QStringLiteral("     SET SITUACAO = 'A',"),
                      QStringLiteral("         NUMERO_PROTOCOLO = :P_PROTOCOLO,"),
                      QStringLiteral("         DATA_AUTORIZACAO = :P_DATA_AUTORIZACAO,"),
                      QStringLiteral("         CHAVE_ACESSO = :P_CHAVE_ACESSO"),
                      QStringLiteral("   WHERE ID_CUPOM = :P_ID_CUPOM;"),
                      QStringLiteral("  COMMIT;"),
                      QStringLiteral("END;")});
        q.param(QStringLiteral("P_PROTOCOLO")).setAsString(r.protocolo);
        // A reply without an authorization date takes the current time of this machine.
        q.param(QStringLiteral("P_DATA_AUTORIZACAO"))
            .setAsDateTime(r.dataAutorizacao.trimmed().isEmpty() ? plat::DateTime::now()
                                                                 : plat::DateTime::fromString(r.dataAutorizacao.trimmed()));
        q.param(QStringLiteral("P_CHAVE_ACESSO")).setAsString(r.chaveAcesso);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(r.id_documento);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ") + textoBruto(e));
    }
}

void TCupomNFCe::setarDenegada(double id)
{
    executar(blocoSituacao("G"), u("Problemas ao setar a situação da NFCe para Denegada!") + backEnd_.quebra, id);
}

void TCupomNFCe::setarDigitacao(double id)
{
    // D is the situation validarEnvio demands for a send, so this call is what makes a coupon
    // sendable again.
    executar(blocoSituacao("D"), u("Problemas ao setar a situação da NFCe para Digitação") + backEnd_.quebra, id);
}

void TCupomNFCe::setarProcessamento(double id)
{
    // enviarLote sets this before it posts. A send cut off halfway thus leaves P, which EnviarNFCe
    // refuses, and the coupon goes through ResolverNFCe or ReenviarNFCe instead of being posted
    // twice.
    executar(blocoSituacao("P"), u("Problemas ao setar a situação da NFCe para Em Processamento!") + backEnd_.quebra, id);
}

void TCupomNFCe::setarCancelada(const QString& data, const QString& motivo, const QString& usuario, double id,
                                plat::db::Database* conexaoEscrita)
{
    // A null connection means the usual one. Unlike the other situation blocks, this one holds no
    // COMMIT, so both updates follow the transaction handling of the connection chosen here. The
    // date must be text in the form DD/MM/YYYY HH24:MI:SS, and database errors go to the caller
    // unwrapped.
    plat::db::Query q(conexaoEscrita ? conexaoEscrita : conexao());
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  UPDATE KALVO_PDV.CUPOM"),
                  QStringLiteral("     SET SITUACAO = 'C',"),
                  QStringLiteral("         CANCELAMENTO_DATA = TO_DATE(:P_DATA, 'DD/MM/YYYY HH24:MI:ss'),"),
                  QStringLiteral("         CANCELAMENTO_MOTIVO = :P_MOTIVO,"),
                  QStringLiteral("         CANCELAMENTO_USER = :P_USUARIO,"),
                  QStringLiteral("         SITUACAO_WS_OFFLINE = 'P'"),
                  QStringLiteral("   WHERE ID_CUPOM = :P_ID_CUPOM;"),
                  QStringLiteral("  UPDATE KALVO_PDV.CUPOM_RECEBIMENTO"),
                  QStringLiteral("     SET RECEBIMENTO_ENVIADO = 0"),
                  QStringLiteral("   WHERE ID_CUPOM = :P_ID_CUPOM"),
                  QStringLiteral("     AND EXISTS (SELECT 1 FROM KALVO_PDV.FORMA_PAGAMENTO"),
                  QStringLiteral("                  WHERE CODIGO_FORMA_PGTO_SEFAZ = '05' AND ATIVO = 1);"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("P_DATA")).setAsString(data);
    q.param(QStringLiteral("P_MOTIVO")).setAsString(motivo);
    q.param(QStringLiteral("P_USUARIO")).setAsString(usuario);
    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(id);
    q.execSql();
}

QString TCupomNFCe::limparXMLRetorno(const QString& texto)
{
    QString xml = texto;
    // The test includes the "<" that opens the XML, but only the nine characters of the CDATA
    // opening are removed: "<![CDATA[<a/>]]>" ends as "<a/>". The removal counts from the start of
    // the text, so the wrapper must open it.
    if (xml.toUpper().contains(QLatin1String("<![CDATA[<"))) xml.remove(0, 9);
    // The ending with its line break is tried first; if the short form went first, a stray line
    // break would stay at the end of the XML.
    for (const QString& fim : {QStringLiteral("\r\n]]>"), QStringLiteral("]]>")}) {
        const qsizetype p = xml.indexOf(fim);
        if (p >= 0) xml.remove(p, fim.size());
    }
    return xml;
}

void TCupomNFCe::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom)
{
    // Only the XML is unwrapped. The reply line is stored as received, so the row keeps what the
    // Manager actually said. A failure is raised again, and in enviarLote that happens before the
    // situation is applied.
    const QString xml = limparXMLRetorno(XMLEnvio_RetornadoSEFAZ);
    try {
        plat::db::Query q(conexao());
        q.sql.setText(QStringLiteral("   UPDATE KALVO_PDV.CUPOM                          SET XML_SEFAZ         = :XML_SEFAZ,"
                                     "               RETORNO_SEFAZ     = :RETORNO_SEFAZ     WHERE ID_CUPOM = :ID_CUPOM "));
        q.param(QStringLiteral("XML_SEFAZ")).setAsMemo(xml);
        q.param(QStringLiteral("RETORNO_SEFAZ")).setAsMemo(RetornoSEFAZ);
        q.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Ocorreu o seguinte erro ao gravar o XML de retorno: ") + textoBruto(e));
    }
}

// ---------------------------------------------------------------- TX2 text and sends

double TCupomNFCe::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio)
{
    plat::db::Query q(conexao());
    // NEXTVAL uses up a number on each NFC-e call, so a send that fails afterwards leaves a gap in
    // the lot numbers.
    if (formaNFCe(TipoEnvio))
        q.sql.assign({QStringLiteral("SELECT KALVO_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL"), QStringLiteral("  FROM DUAL ")});
    else
        q.sql.assign({QStringLiteral("SELECT KALVO_PDV.SQ_NUMERO_LOTE_NFE"), QStringLiteral("  FROM DUAL ")});
    q.open();
    return q.field(0).asFloat();
}

void TCupomNFCe::montarTX2(TNFCe& nfce)
{
    // The builder gets callbacks for the environment label, the service status and the log, so
    // these are consulted when it calls them and not beforehand. The lambdas capture this object;
    // the builder is a temporary that is gone at the end of the last statement, so they do not
    // outlive it.
    U_eDoc_TX2NFCe::TContextoTX2NFCe c;
    c.conexaoPDV = conexao();
    c.parametros = parametros();
    c.ambiente = [this] { return tela_.lblAmbiente->text(); };
    c.statusNFCe = [this] { return manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/status")); };
    c.log = [this](const QString& texto, U_ClienteManager::TColor cor) { tela_.exibirLog(texto, cor); };
    c.eloAntesDeAlelo = backEnd_.eloAntesDeAlelo;
    U_eDoc_TX2NFCe::TTX2NFCe(std::move(c)).montarTX2NFCe(nfce);
}

void TCupomNFCe::gravarTX2(const TNFCe& nfce)
{
    try {
        plat::db::Query q(conexao());
        q.sql.setText(QStringLiteral("UPDATE KALVO_PDV.CUPOM    SET KALVO_PDV.CUPOM.TXT2     = :PTXT2  WHERE KALVO_PDV.CUPOM.ID_CUPOM = :PID_CUPOM "));
        // The lines are joined with the same CRLF as the posted text, so the stored copy matches
        // what is sent, provided nfce.NFCe already holds the header lines and options, as
        // enviarLote arranges.
        q.param(QStringLiteral("PTXT2")).setAsMemo(nfce.NFCe.join(QStringLiteral("\r\n")));
        q.param(QStringLiteral("PID_CUPOM")).setAsFloat(nfce.id_NFCe);
        q.execSql();
    } catch (const std::exception&) {
        // the text is kept for reference only; the send goes on
    }
}

void TCupomNFCe::atualizarDataEmissao(double idCupom)
{
    // The emission date moves to the current one only within the same month and year and only
    // while no authorization date exists. A coupon of 30 April sent on 2 May keeps its date; one
    // of 1 May sent on 3 May gets the new one.
    plat::db::Query q(conexao());
    q.sql.setText(QStringLiteral(
        "BEGIN   UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.DATA_EMISSAO = current_date        WHERE KALVO_PDV.CUPOM.ID_CUPOM     = :PID_CUPOM"
        "      and extract(MONTH FROM CUPOM.DATA_EMISSAO)  =  extract(MONTH FROM sysdate)      and extract(year FROM CUPOM.DATA_EMISSAO)   =  extract(year FROM sysdate)"
        "       and CUPOM.DATA_AUTORIZACAO IS NULL ;                                          COMMIT; END; "));
    q.param(QStringLiteral("PID_CUPOM")).setAsFloat(idCupom);
    q.execSql();
}

bool TCupomNFCe::validarEnvio(const plat::db::DataSet& cupom, const QString& operacao, const TFormaEmissao& forma)
{
    // An empty dataset, a missing column or a null value counts as an empty situation, which fails
    // the test for both operations.
    const plat::db::Field* f = cupom.isEmpty() ? nullptr : cupom.findField(QStringLiteral("SITUACAO"));
    const QString situacao = !f || f->isNull() ? QString() : f->asString();
    bool valido = true;
    // Without todasVerificacoesEnvio the first refusal silences the later ones. A coupon in P sent
    // with code 9 and no reason shows one message by default and two with that option; the result
    // is false either way.
    auto recusa = [&](const QString& aviso) {
        if (!valido && !backEnd_.todasVerificacoesEnvio) return;
        messageDlg(aviso, MsgType::Warning);
        valido = false;
    };
    if (operacao == u"E" && situacao != u"D")
        recusa(u("Atenção! Somente é permitido enviar NFCe em Digitação!") + backEnd_.quebra
               + u("Utilize o botão resolver caso tenha NFCe em Processamento."));
    if (operacao == u"R" && situacao != u"P")
        recusa(u("Atenção! Somente é permitido resolver NFCe em Processamento!") + backEnd_.quebra
               + u("Utilize o botão enviar caso tenha NFCe em Digitação."));
    // Code 1 is the only form that needs no reason; for the others, blanks alone do not count as
    // one.
    if (operacao == u"E" && forma.codigo != 1 && forma.MotivoContingencia.trimmed().isEmpty())
        recusa(u("Atenção! Informe o motivo da Contingência para prosseguir! "));
    return valido;
}

TRetornoManager TCupomNFCe::enviarLote(RichLog* mmFita, const TFormaEmissao& modo, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    // Errors inside the try block do not leave this method: their message becomes
    // descricaoRetorno, which EnviarNFCe inspects. The missing log of an NF-e is checked before
    // that block and does throw to the caller.
    TRetornoManager resultado;
    resultado.id_documento = idCupom;
    const bool nfe = TipoEnvio == TTipoEnvioNFCe::TeNFE;
    const QString doc = nfe ? QStringLiteral("NFe") : QStringLiteral("NFCe");
    if (nfe && !mmFita) falha(u("Atenção! O envio da NF-e do cupom precisa do registro do envio (mmFita)."));
    if (nfe) tela_.RichProgresso->clear();
    try {
        // This comes before a lot number is drawn and before the row goes to P, so a refusal here
        // leaves the coupon in the situation it had.
        if (manager_.numeracaoAutomatica(nfe ? QStringLiteral("NFE") : QStringLiteral("NFCE")) == u"1")
            falha(u("Atenção! Operação não permitida!") + backEnd_.quebra
                  + (nfe ? u("    O ducumento NF-e está com numeração") : u("    O ducumento NFC-e está com numeração"))
                  + backEnd_.quebra + u("      automática ativa no ManagerEdoc."));
        // The text is built in a fixed order: the format and lot lines, then the lines of the TX2
        // builder, then the optional ignorarmodo line.
        QStringList texto{QStringLiteral("Formato=tx2"), QStringLiteral("NumLote=") + numeroSimples(GerarNFCeNumeroLote(TipoEnvio))};
        linha(mmFita, QString(), idCupom, Qt::black, false);
        registrar(kSeparador, mmFita, idCupom);
        registrar(u("Início do Envio da ") + doc + u(" a SEFAZ"), mmFita, idCupom);
        registrar(QStringLiteral(" "), mmFita, idCupom);
        setarProcessamento(idCupom);
        // The send reads the key of the coupon row its caller opened (or opens it).
        if (!estado_.Q_NFCe.active() || estado_.Q_NFCe.isEmpty()
            || estado_.Q_NFCe.field(QStringLiteral("ID_CUPOM")).asFloat() != idCupom)
            abrirCupom(idCupom);

        TNFCe nfce;
        nfce.id_NFCe = idCupom;
        nfce.TipoEnvio = TipoEnvio;
        montarTX2(nfce);
        texto << nfce.NFCe;
        const plat::db::Field& campoChave = estado_.Q_NFCe.field(QStringLiteral("CHAVE_ACESSO"));
        // Position 34 counts from zero, so this is the 35th digit, which in the access key layout
        // holds the emission type. When the stored key carries 9 and the chosen form has another
        // code, the Manager is told to ignore the mode.
        const QString chave = campoChave.isNull() ? QString() : campoChave.asString();
        // A key that cannot be cut counts as "0".
        if (!nfe && !chave.isEmpty() && chave.mid(34, 1) == u"9" && QString::number(modo.codigo) != u"9")
            texto << QStringLiteral("ignorarmodo=true");
        // The full text replaces the builder's lines before it is stored; otherwise the saved copy
        // would lack the header and the ignorarmodo line.
        nfce.NFCe = texto;
        gravarTX2(nfce);

        registrar(QStringLiteral("   Enviando arquivo..."), mmFita, idCupom);
        registrar(QStringLiteral("   Aguardando retorno da SEFAZ..."), mmFita, idCupom);
        // The answer to the post is not read for the situation; it is kept for validaException
        // below. The outcome comes from a separate lookup by key, which returns the fields in the
        // known order.
        const QString envio =
            manager_.postForm(caminho(TipoEnvio, "envia"), {QStringLiteral("arquivo=") + CodificaURL(texto.join(QStringLiteral("\r\n")))});
        QString consulta = manager_.get(caminho(TipoEnvio, "consulta") + QStringLiteral("?&") + QLatin1String(kCampos)
                                        + QStringLiteral("&Visao=") + visao(TipoEnvio) + QStringLiteral("&Filtro=chave=")
                                        + CodificaURL(chave) + QStringLiteral("&Ordem=handle desc"));
        // Newest first: the first line is this send's.
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        consulta = consulta.split(quebra).value(0);
        // Index 1 is the second field of kCampos, the key: "11;3525;100" gives "3525" with ';' as
        // delimiter. Printing uses this key from the Manager, not the one read from the row.
        nfce.chave_acesso = consulta.section(manager_.delimitador, 1, 1);

        registrar(QStringLiteral("   Processando retorno da SEFAZ..."), mmFita, idCupom);
        const TRetornoManager lido = lerRetornoEnvio(consulta, modo.descricao, TipoEnvio, idCupom);
        // The reply is stored before it is applied. If storing fails, the row stays in P and the
        // coupon can still be resolved.
        GravarXMLRetornoSefaz(lido.xmlDestinatario, consulta, idCupom);
        aplicarRetorno(lido, mmFita, TipoEnvio);
        // This comes after the row has been updated, so an exception raised here changes only what
        // is logged and returned, not the situation already saved.
        if (lido.situacao != u"A") manager_.validaException(nfe ? lido.descricaoRetorno + envio : envio);

        const bool contingencia = modo.codigo != 1;
        // Printing follows an authorization, or in contingency a document that was merely
        // registered or sent. A print error lands in the handler below as a red line, while the
        // situation saved above stays.
        if (lido.situacao == u"A") {
            linha(mmFita, QStringLiteral("   Autorizado o uso da ") + doc, idCupom, Qt::darkGreen, true);
            ImprimirNFe_NFCeManagerEdoc(QString(), nfce.chave_acesso, TipoEnvio, QStringLiteral("I"));
        } else if (contingencia && (lido.situacao == u"R" || lido.situacao == u"ENVIADA" || lido.situacao == u"REGISTRADA")) {
            linha(mmFita, QStringLiteral("   ") + lido.descricaoRetorno, idCupom, Qt::darkGreen, true);
            ImprimirNFe_NFCeManagerEdoc(QString(), nfce.chave_acesso, TipoEnvio, QStringLiteral("I"));
        } else {
            linha(mmFita, QStringLiteral("   ") + lido.descricaoRetorno, idCupom, Qt::red, true);
        }
        // For an NF-e the result carries nothing but the id when the try block completes; its
        // caller learns the outcome from the coupon row.
        if (!nfe) resultado = lido;
    } catch (const std::exception& e) {
        const QString msg = textoBruto(e);
        linha(mmFita, QStringLiteral("   ") + msg, idCupom, Qt::red, true);
        resultado.descricaoRetorno = msg;
        // The flag is assigned, not accumulated: a later NFC-e failure of another kind clears it
        // again.
        if (!nfe) exceptionStandBy = contemSemCaixa(msg, "EspdManNFCeStandByException");
    }
    // The closing lines stand outside the try block, so the log block is also closed after a
    // failure.
    linha(mmFita, QStringLiteral(" "), idCupom, Qt::black, false);
    registrar(u("Término do Envio da ") + doc + u(" a SEFAZ"), mmFita, idCupom);
    registrar(kSeparador, mmFita, idCupom);
    return resultado;
}

bool TCupomNFCe::EnviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio)
{
    configuracao_.exigirParametros();
    abrirCupom(idCupom);
    // The checks come before the row is touched: a refused send changes nothing.
    if (!validarEnvio(estado_.Q_NFCe, QStringLiteral("E"), FormaEmissaoSelecionada)) return false;
    const bool contingencia = FormaEmissaoSelecionada.codigo != 1;
    const plat::db::Field& tipo = estado_.Q_NFCe.field(QStringLiteral("TIPO_EMISSAO_NFCE"));
    // The row is updated only when its type is null or differs from the chosen one, and the WHERE
    // clause skips a coupon that already has a transmission id. The open query is not refreshed
    // and keeps showing the old type.
    if (tipo.isNull() || tipo.asInteger() != FormaEmissaoSelecionada.codigo) {
        plat::db::Query q(conexao());
        q.sql.setText(QStringLiteral("UPDATE KALVO_PDV.CUPOM    SET TIPO_EMISSAO_NFCE  = :P_ID_EMISSAO_CUPOM WHERE ID_CUPOM = :P_ID_CUPOM   AND NVL(ID_TRANSMITIDO,0) = 0"));
        q.param(QStringLiteral("P_ID_EMISSAO_CUPOM")).setAsInteger(FormaEmissaoSelecionada.codigo);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
        q.execSql();
    }
    atualizarDataEmissao(idCupom);
    TRetornoManager r;
    // Other kinds send nothing here: the record stays empty and the result depends on the
    // situation already in the row and on the chosen form.
    if (TipoEnvio == TTipoEnvioNFCe::teNFCE || TipoEnvio == TTipoEnvioNFCe::TeNFE)
        r = enviarLote(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom);
    // enviarLote hands errors back as text, so an exception name in the description is the sign of
    // failure. The match is case-sensitive.
    if (r.descricaoRetorno.contains(QLatin1String("Exception"))) return false;

    // The situation is read with a new query because estado_.Q_NFCe still holds the value from
    // before the send.
    plat::db::Query q(conexao());
    q.sql.setText(QStringLiteral("SELECT SITUACAO   FROM KALVO_PDV.CUPOM   WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
    q.open();
    const QString s = q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
    if (s == u"A" || s == u"G") return true;
    // In contingency the coupon counts as sent even though its row may still be in D or P; in
    // normal emission only A and G count.
    return contingencia;
}

// ---------------------------------------------------------------- resolve, resend, rejection

QString TCupomNFCe::ResolverNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    // The sequence is: look up, post the resolve, look up again, apply. The result is the
    // Manager's text for TratarRejeicaoManagerNFCe, and is empty when the situation does not allow
    // a resolve or the post itself fails.
    configuracao_.exigirParametros();
    QString resultado;
    registrar(kSeparador, mmFita, 0);
    registrar(QStringLiteral("Consultando a ") + documento(TipoEnvio) + QStringLiteral("..."), mmFita, 0);
    TRetornoManager consulta;
    consultarPorChave(chave_Acesso, TipoEnvio, consulta, id_cupom);
    const QString s = consulta.situacao;
    if (s != u"P" && s != u"REGISTRADA" && s != u"ENVIADA" && s != u"RECEBIDA") {
        registrar(u("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser resolvidos!"),
                  mmFita, 0);
        registrar(kSeparador, mmFita, 0);
        return resultado;
    }
    try {
        registrar(QStringLiteral("Resolvendo..."), mmFita, 0);
        // The post blocks this thread, so pending events are handled first to let the log repaint.
        // Other handlers can run at this point as well.
        QCoreApplication::processEvents();
        const QString retorno =
            manager_.postForm(caminho(TipoEnvio, "resolve"), {QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso)});
        QCoreApplication::processEvents();
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        // The replacement routine is optional: if none is registered the lookup gives null and the
        // reply is returned unchanged.
        const auto* troca = reg::get<fiscal_dialogs::api::TReplaceCaracteres>(QLatin1String(fiscal_dialogs::api::kReplaceCaracteres));
        resultado = troca ? (*troca)(retorno) : retorno;
        // The result is assigned before this check, so when the check throws, the caller still
        // receives the text of the rejection.
        manager_.validaException(retorno);
        TRetornoManager depois;
        consultarPorChave(chave_Acesso, TipoEnvio, depois, id_cupom);
        aplicarRetorno(depois, mmFita, TipoEnvio);
        registrar(depois.descricaoRetorno, mmFita, 0);
    } catch (const std::exception& e) {
        const QString msg = textoBruto(e);
        registrar(QStringLiteral("   ") + msg, mmFita, 0);
        exceptionStandBy = contemSemCaixa(msg, "EspdManNFCeStandByException");
        try {
            // These three texts spare the document from being discarded. Either way the row goes
            // back to D: a handle-not-found error skips the discard and only resets the coupon,
            // while another rejection does both.
            if (!msg.contains(QLatin1String("EspdManNFCeHandleNotFoundException")) && !msg.contains(u("O ManagerEdoc está em modo de contingência"))
                && !msg.contains(QLatin1String("EspdManNFCeStandByException")))
                DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
            setarDigitacao(id_cupom);
        } catch (const std::exception& e2) {
            registrar(QStringLiteral("   ") + textoBruto(e2), mmFita, 0);
            // Second attempt after a failed discard or a failed update. If this one throws too,
            // the exception leaves the method and the closing separator is not written.
            setarDigitacao(id_cupom);
        }
    }
    registrar(kSeparador, mmFita, 0);
    return resultado;
}

bool TCupomNFCe::ReenviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                              const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    configuracao_.exigirParametros();
    abrirCupom(idCupom);
    // Null columns read as empty strings. The three values are copied now because EnviarNFCe
    // reopens the shared query further down.
    auto campo = [&](const char* nome) {
        const plat::db::Field& f = estado_.Q_NFCe.field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    const QString chave = campo("CHAVE_ACESSO");
    const QString situacaoCupom = campo("SITUACAO");
    const QString ignorado = campo("SITUACAO_CUPOM_IGNORADO");
    // Without a key there is nothing to ask the Manager about, so the method ends before any
    // lookup.
    if (chave.isEmpty()) return false;
    TRetornoManager r;
    consultarPorChave(chave, TipoEnvio, r, idCupom);
    const QString s = r.situacao;
    if (s == u"A") {
        // The Manager's answer wins: a coupon authorized there but not here is corrected with the
        // protocol, date and key of the reply. Nothing is posted again.
        if (situacaoCupom != u"A") {
            registrar(u("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."),
                      mmFita, idCupom);
            setarAutorizada(r);
            registrar(u("Atualização realizada!"), mmFita, idCupom);
            registrar(r.descricaoRetorno, mmFita, idCupom);
        }
        return true;
    }
    if (s == u"C") {
        registrar(u("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."),
                  mmFita, idCupom);
        if (situacaoCupom != u"C") {
            // Depending on the option, the cancellation is written on the connection named
            // "Data_Base" or, through the null pointer, on the usual one. If that name is not
            // found and gives null, setarCancelada also falls back to the usual one.
            setarCancelada(r.dataCancelamento, QStringLiteral("Cancelamento da NFCe"), UserName, idCupom,
                           backEnd_.reenvioCancelaNaConexaoCompartilhada ? plat::db::Database::find(QStringLiteral("Data_Base"))
                                                                         : nullptr);
            registrar(u("Atualização realizada!"), mmFita, idCupom);
            registrar(r.descricaoRetorno, mmFita, idCupom);
        }
        return false;
    }
    if (s == u"RECEBIDA" || s == u"ENVIADA" || s == u"REGISTRADA" || s == u"P") {
        const QString resolve = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
        // Only a pending document, marked by 1, has its resolve text checked for the rejections
        // that clear the offline contingency mark.
        if (docPendente == 1) TratarRejeicaoManagerNFCe(resolve, idCupom);
        // ResolverNFCe returns text, not a situation, so a new lookup is made to apply the latest
        // state and decide the result.
        TRetornoManager depois;
        consultarPorChave(chave, TipoEnvio, depois, idCupom);
        aplicarRetorno(depois, mmFita, TipoEnvio);
        return depois.situacao == u"A";
    }
    // Reached with a situation not handled above, for example D or G. The document is looked up
    // again and logged, but the coupon row is not changed and nothing is sent.
    if (!s.isEmpty()) {
        TRetornoManager depois;
        consultarPorChave(chave, TipoEnvio, depois, idCupom);
        registrar(depois.descricaoRetorno, mmFita, idCupom);
        return !U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(depois.descricaoRetorno);
    }
    // From here on the lookup gave no situation. A coupon left in P must return to D first, since
    // EnviarNFCe refuses any other situation; it reopens the row and so sees the new value.
    if (situacaoCupom == u"P") setarDigitacao(idCupom);
    if (ignorado == u"N" && situacaoCupom == u"I") {
        configuracao_.setarSituacaoNaoTransmitida(idCupom);
        registrar(u("Documento Não encontrado. Cupom foi ANULADA"), mmFita, idCupom);
        return false;
    }
    return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

void TCupomNFCe::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    // Only these two texts clear the mark; any other reply leaves the row alone. The update asks
    // for the value 1, so repeating it has no further effect.
    if (!contemSemCaixa(retorno, "DATA-HORA DE EMISSAO ATRASADA") && !contemSemCaixa(retorno, "EspdManNFCeStandByException"))
        return;
    plat::db::Query q(conexao());
    q.sql.setText(QStringLiteral("update kalvo_pdv.cupom set resolver_contingencia_offline = 0 where resolver_contingencia_offline = 1 and id_Cupom = :id_Cupom"));
    q.param(QStringLiteral("id_Cupom")).setAsFloat(idCupom);
    q.execSql();
}

// ---------------------------------------------------------------- print

QString TCupomNFCe::baixarPDF(const QString& endereco, const QString& chave)
{
    // The key becomes the file name below, so it must be exactly 44 digits, which keeps path
    // characters out of it.
    static const QRegularExpression chave44(QStringLiteral("^[0-9]{44}$"));
    if (!chave44.match(chave).hasMatch()) falha(u("Chave de acesso inválida para o PDF: ") + chave.left(60));
    const QUrl url(endereco.trimmed());
    const QUrl servidor(manager_.ServerURL);
    const QString esquema = url.scheme().toLower();
    // Only what the configured Manager serves is fetched.
    if (!url.isValid() || (esquema != u"http" && esquema != u"https") || url.host().isEmpty()
        || url.host().compare(servidor.host(), Qt::CaseInsensitive) != 0)
        falha(u("Endereço do PDF recusado: ") + endereco.trimmed().left(200));
    // A client of its own: the session's cookie does not go with the download.
    plat::net::HttpClient cliente;
    // The separate client starts with its own settings, so the session's timeout has to be copied
    // over.
    cliente.setTimeout(manager_.IdHTTP1.timeout());
    plat::net::HttpRequest pedido;
    pedido.url = url.toString();
    const plat::net::HttpResponse r = cliente.send(pedido);
    if (r.status >= 400) falha(u("O PDF não pôde ser obtido do Manager eDoc (HTTP %1).").arg(r.status));
    // A good status does not prove the content: an error page can arrive with code 200. The first
    // bytes must be the PDF signature before anything is written to disk.
    if (!r.raw.startsWith("%PDF")) falha(u("O Manager eDoc não devolveu um PDF para a chave ") + chave + QLatin1Char('.'));
    const QString arquivo = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(),
                                                      chave + QStringLiteral(".pdf"));
    plat::files::writeBlobToFile(r.raw, arquivo);
    // The file stays in the temporary folder, because the desktop program that opens or prints it
    // may read it after this method has returned.
    return arquivo;
}

QString TCupomNFCe::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                                const QString& TipoImpressao)
{
    (void)ID_CUPOM;
    // A document without a key has nothing to print and gives an empty result, not an error. The
    // result carries text only on the two reprint paths that return the Manager's reply; opening
    // or printing a PDF also returns empty.
    if (chave_acesso.trimmed().isEmpty()) return {};
    try {
        configuracao_.exigirParametros();
        const QString chave = CodificaURL(chave_acesso.trimmed());
        // An NF-e always prints as one; a CF-e does so only if the back end asks for it, and
        // otherwise continues with the NFC-e print settings below.
        const bool comoNFe =
            TipoEnvio == TTipoEnvioNFCe::TeNFE || (TipoEnvio == TTipoEnvioNFCe::TeCFE && backEnd_.cfeImprimeComoNFe);
        if (comoNFe) {
            const QString endereco = manager_.get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?chavenota=") + chave
                                                  + QStringLiteral("&url=1&ModoImpressao=PDF"));
            manager_.validaException(endereco);
            plat::files::openWithDesktop(baixarPDF(endereco, chave_acesso.trimmed()));
            return {};
        }
        const QString formaImpressao = parametro("FORMA_IMPRESSAO");
        // Forms E and P act only on a reprint, "R". enviarLote passes "I", so with those forms
        // nothing is requested here after a send, while form L prints in both cases and adds the
        // second-copy text on a reprint.
        const bool reimpressao = TipoImpressao == u"R";
        if (formaImpressao == u"E" && reimpressao) {
            const QString impressora = parametro("NFCE_IMPRESSORA");
            // SEGUNDA%20VIA is already percent-encoded, so it is appended as it stands. The
            // printer name goes through CodificaURL, and its parameter is left out when none is
            // configured.
            return manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chave + QStringLiteral("&Url=0")
                                + QStringLiteral("&ModoImpressao=impressora")
                                + (impressora.isEmpty() ? QString() : QStringLiteral("&Impressora=") + CodificaURL(impressora))
                                + QStringLiteral("&quantidade=1&TextoLivre=SEGUNDA%20VIA"));
        }
        if (formaImpressao == u"P" && reimpressao) {
            return manager_.postForm(QStringLiteral("/ManagerAPIWeb/printmanager"),
                                     {QStringLiteral("chave=") + chave, QStringLiteral("Visao=TspdNFCe"),
                                      QStringLiteral("sincronizadopm=0"), QStringLiteral("cnpj=") + CodificaURL(parametro("CNPJ")),
                                      QStringLiteral("grupo=") + CodificaURL(parametro("EDOC_GRUPO"))});
        }
        if (formaImpressao == u"L") {
            const QString endereco = manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?chavenota=") + chave
                                                  + QStringLiteral("&url=1")
                                                  + (reimpressao ? QStringLiteral("&TextoLivre=SEGUNDA%20VIA") : QString()));
            // The reply should be an address but can be an error text, so it is checked before
            // baixarPDF treats it as a URL.
            manager_.validaException(endereco);
            plat::files::printWithDesktop(baixarPDF(endereco, chave_acesso.trimmed()));
        }
        return {};
    } catch (const plat::SilentAbort&) {
        // Rethrown with its own type, so that callers can tell a silent abort from an error that
        // has to be shown.
        throw;
    } catch (const std::exception& e) {
        // Raised again as a plain error of the same message.
        falha(textoBruto(e));
    }
}

} // namespace U_eDoc_CupomNFCe
