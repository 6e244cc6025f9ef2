// Retail coupons of a point of sale through the e-document manager server: the set-up, the
// coupon log, the reading of the Manager's replies into the coupon's situation, the situation
// writers, the database cancellation, the discard, the stored replies, the TX2 text, the sends
// as NFC-e and as NF-e, the resolve, the resend, the rejection handling and the print.
#include "fiscal_documents/U_eDoc.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "frame/Rotinas.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;
using U_ControleTipoDocumento::TTipoEnvioNFCe;

namespace {

const QString kSeparador = QStringLiteral("----------------------------------------");
const char* const kCampos = "Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,"
                            "nnf,serie,nprotcanc,xmldestinatario";

[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString textoDe(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool formaNFCe(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
// "nfce" for the NFC-e, "nfe" for the NF-e (and the CF-e) form of the Manager's paths.
QString forma(TTipoEnvioNFCe t) { return formaNFCe(t) ? QStringLiteral("nfce") : QStringLiteral("nfe"); }
QString caminho(TTipoEnvioNFCe t, const char* operacao)
{
    return QStringLiteral("/ManagerAPIWeb/") + forma(t) + u'/' + QLatin1String(operacao);
}
QString documento(TTipoEnvioNFCe t) { return formaNFCe(t) ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }

QString numeroSimples(double v) { return QString::number(v, 'f', 0); }

bool contemSemCaixa(const QString& texto, const char* parte)
{
    return texto.contains(u(parte), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------- set-up and helpers

plat::db::Database* TF_eDoc::conexaoNFCe() const { return managerNFCe_->conexao(); }

void TF_eDoc::exigirParametrosNFCe() const { managerNFCe_->exigirParametros(); }

QString TF_eDoc::parametroNFCe(const char* coluna) const { return managerNFCe_->parametro(coluna); }

void TF_eDoc::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                      TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV)
{
    managerNFCe_->setarParametrosEDocNFCe(empresa, tipoConexao, Sequencial_PDV, Origem_Envio_log, conexaoPDV);
}

void TF_eDoc::corFitaNFCe(const QColor& cor, bool negrito)
{
    nfce_.cor = cor;
    nfce_.negrito = negrito;
}

void TF_eDoc::linhaNFCe(RichLog* mmFita, const QString& texto, double idCupom, const QColor& cor, bool negrito)
{
    corFitaNFCe(cor, negrito);
    RegistrarLogNFCe(texto, mmFita, idCupom);
}

void TF_eDoc::RegistrarLogNFCe(const QString& Ocorrencia, RichLog* mmFita, double idCupom)
{
    managerNFCe_->RegistrarLogNFCe(Ocorrencia, mmFita, idCupom);
}

void TF_eDoc::abrirCupomNFCe(double idCupom)
{
    plat::db::Query& q = nfce_.Q_NFCe;
    q.close();
    q.setDatabase(conexaoNFCe());
    q.sql.setText(QStringLiteral("SELECT SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, CRIACAO_USER, TIPO_EMISSAO_NFCE,"
                                 " SITUACAO_CUPOM_IGNORADO, ID_CUPOM FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
    q.open();
    if (q.isEmpty()) falha(u("Atenção! Cupom %1 não encontrado!").arg(numeroSimples(idCupom)));
}

// ---------------------------------------------------------------- replies and situations

void TF_eDoc::lerRetornoManagerNFCe(const QString& linha, TRetornoManager& r, double idCupom)
{
    const QString& d = manager_->delimitador;
    QString resto = linha;
    auto proximo = [&]() {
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
    r.xmlDestinatario = resto.trimmed().isEmpty() ? QString() : resto;

    const QString t = r.situacao.toUpper();
    if (t == u"AUTORIZADA") r.situacao = QStringLiteral("A");
    else if (t == u"CANCELADA") r.situacao = QStringLiteral("C");
    else if (t == u"DENEGADA") r.situacao = QStringLiteral("G");
    else if (t == u"REJEITADA" || t == u"INUTILIZADA") r.situacao = QStringLiteral("D");

    static const char* const forcam[] = {"INDEVIDO", "EXISTE NFe JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE",
                                         "INVALIDCONTENTTYPE", "OPERATION TIMED OUT", "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
                                         "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO"};
    bool forca = false;
    for (const char* f : forcam) forca = forca || contemSemCaixa(r.descricaoRetorno, f);
    const QChar inicial = r.situacao.isEmpty() ? QChar() : r.situacao.at(0).toUpper();
    if (forca) r.situacao = QStringLiteral("P");
    else if (contemSemCaixa(r.descricaoRetorno, "NULL") && inicial != u'A' && inicial != u'C' && inicial != u'G')
        r.situacao = QStringLiteral("P");

    if (!r.situacao.isEmpty()) r.descricaoSituacao = descricaoSituacaoNFCe(r.situacao);
}

QString TF_eDoc::descricaoSituacaoNFCe(const QString& situacao)
{
    try {
        plat::db::Query q(conexaoNFCe());
        q.sql.assign({QStringLiteral("SELECT SUBSTR(KALVO_PDV.DESCRICAO_SITUACAO(:SITUACAO),1,100) DESCRICAO_SITUACAO"),
                      QStringLiteral("  FROM DUAL")});
        q.param(QStringLiteral("SITUACAO")).setAsString(situacao);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
    } catch (const std::exception& e) {
        messageDlg(u("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + textoDe(e), MsgType::Warning);
        return {};
    }
}

void TF_eDoc::consultarNFCePorChave(const QString& chave, TTipoEnvioNFCe TipoEnvio, TRetornoManager& retorno, double idCupom)
{
    exigirParametrosNFCe();
    const QString visao = formaNFCe(TipoEnvio) ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
    const QString consulta = manager_->get(caminho(TipoEnvio, "consulta") + QStringLiteral("?limite=1&") + QLatin1String(kCampos)
                                           + QStringLiteral("&Visao=") + visao + QStringLiteral("&Filtro=chave=") + CodificaURL(chave));
    lerRetornoManagerNFCe(consulta, retorno, idCupom);
    if (retorno.descricaoRetorno == u"100" || retorno.codigoRetorno == u"100" || retorno.codigoRetorno == u"150") {
        if (!formaNFCe(TipoEnvio)) retorno.descricaoRetorno = QStringLiteral("Autorizado o uso da NFe");
        else if (retorno.codigoRetorno == u"150")
            retorno.descricaoRetorno = u("Autorizado o uso da NFCe, Autorização Fora Do Prazo");
        else retorno.descricaoRetorno = QStringLiteral("Autorizado o uso da NFCe");
    }
}

void TF_eDoc::tratarSituacaoNFCe(const TRetornoManager& r, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    const QString& s = r.situacao;
    if (s == u"A") {
        setarSituacaoNFCeAutorizada(r);
    } else if (s == u"G") {
        setarSituacaoNFCeAutorizada(r);
        setarSituacaoNFCeDenegada(r.id_documento);
    } else if (s == u"P") {
        setarSituacaoNFCeProcessamento(r.id_documento);
    } else if (s == u"D") {
        DescartarNFCe(r.id_documento, r.chaveAcesso, mmFita, TipoEnvio);
        setarSituacaoNFCeDigitacao(r.id_documento);
    } else if (s.isEmpty() || s == u"R" || s == u"ENVIADA" || s == u"RECEBIDA" || s == u"REGISTRADA") {
        setarSituacaoNFCeDigitacao(r.id_documento);
    }
}

void TF_eDoc::executarNFCe(const QString& sql, const QString& prefixoErro, double idCupom)
{
    managerNFCe_->executar(sql, prefixoErro, idCupom);
}

void TF_eDoc::setarSituacaoNFCeAutorizada(const TRetornoManager& r)
{
    try {
        plat::db::Query q(conexaoNFCe());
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
        q.param(QStringLiteral("P_DATA_AUTORIZACAO"))
            .setAsDateTime(r.dataAutorizacao.trimmed().isEmpty() ? plat::DateTime::now()
                                                                 : plat::DateTime::fromString(r.dataAutorizacao.trimmed()));
        q.param(QStringLiteral("P_CHAVE_ACESSO")).setAsString(r.chaveAcesso);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(r.id_documento);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: ") + textoDe(e));
    }
}

namespace {
QString blocoSituacao(const char* letra)
{
    return QStringLiteral("BEGIN UPDATE KALVO_PDV.CUPOM SET SITUACAO = '%1' WHERE ID_CUPOM = :P_ID_CUPOM; COMMIT; END;")
        .arg(QLatin1String(letra));
}
} // namespace

void TF_eDoc::setarSituacaoNFCeDenegada(double id)
{
    executarNFCe(blocoSituacao("G"), u("Problemas ao setar a situação da NFCe para Denegada!") + u'\n', id);
}

void TF_eDoc::setarSituacaoNFCeDigitacao(double id)
{
    executarNFCe(blocoSituacao("D"), u("Problemas ao setar a situação da NFCe para Digitação") + u'\n', id);
}

void TF_eDoc::setarSituacaoNFCeProcessamento(double id)
{
    executarNFCe(blocoSituacao("P"), u("Problemas ao setar a situação da NFCe para Em Processamento!") + u'\n', id);
}

void TF_eDoc::setarSituacaoNFCeNaoTransmitida(double id) { managerNFCe_->setarSituacaoNaoTransmitida(id); }

void TF_eDoc::cancelarCupomBanco(const QString& data, const QString& motivo, const QString& usuario, double id)
{
    plat::db::Query q(conexaoNFCe());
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

void TF_eDoc::DescartarNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    RegistrarLogNFCe(kSeparador, mmFita, id_cupom);
    RegistrarLogNFCe(QStringLiteral("   Descartando ") + documento(TipoEnvio) + QStringLiteral("..."), mmFita, id_cupom);
    QString retorno;
    try {
        retorno = manager_->postForm(caminho(TipoEnvio, "descarta"), {QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso)});
    } catch (const std::exception& e) {
        falha(u("Problemas ao descartar no Manager e-Doc! ") + textoDe(e));
    }
    validaException(retorno);
    RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, id_cupom);
    RegistrarLogNFCe(kSeparador, mmFita, id_cupom);
}

QString TF_eDoc::semCDATANFCe(const QString& texto)
{
    QString xml = texto;
    if (xml.toUpper().contains(QLatin1String("<![CDATA[<"))) xml.remove(0, 9);
    for (const QString& fim : {QStringLiteral("\r\n]]>"), QStringLiteral("]]>")}) {
        const qsizetype p = xml.indexOf(fim);
        if (p >= 0) xml.remove(p, fim.size());
    }
    return xml;
}

void TF_eDoc::GravarXMLRetornoSefaz(const QString& XMLEnvio_RetornadoSEFAZ, const QString& RetornoSEFAZ, double id_cupom)
{
    const QString xml = semCDATANFCe(XMLEnvio_RetornadoSEFAZ);
    try {
        plat::db::Query q(conexaoNFCe());
        q.sql.setText(QStringLiteral("   UPDATE KALVO_PDV.CUPOM                          SET XML_SEFAZ         = :XML_SEFAZ,"
                                     "               RETORNO_SEFAZ     = :RETORNO_SEFAZ     WHERE ID_CUPOM = :ID_CUPOM "));
        q.param(QStringLiteral("XML_SEFAZ")).setAsMemo(xml);
        q.param(QStringLiteral("RETORNO_SEFAZ")).setAsMemo(RetornoSEFAZ);
        q.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_cupom);
        q.execSql();
    } catch (const std::exception& e) {
        falha(u("Ocorreu o seguinte erro ao gravar o XML de retorno: ") + textoDe(e));
    }
}

// ---------------------------------------------------------------- TX2 text and status

TStatusNFCe TF_eDoc::ValidarStatusNFCe(const QString& retorno) { return U_eDoc_TX2NFCe::ValidarStatusNFCe(retorno); }

void TF_eDoc::montarTX2NFCe(TNFCe& nfce, RichLog* mmFita)
{
    (void)mmFita;
    U_eDoc_TX2NFCe::TContextoTX2NFCe c;
    c.conexaoPDV = conexaoNFCe();
    c.parametros = nfce_.FtipoConexao == TTipoConexao::tcDBE ? static_cast<const plat::db::DataSet*>(&nfce_.Q_Parametros_NFCe_DBE)
                                                             : static_cast<const plat::db::DataSet*>(&manager_->Q_Parametros);
    c.ambiente = [this] { return lblAmbiente->text(); };
    c.statusNFCe = [this] { return manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/status")); };
    c.log = [this](const QString& texto, TColor cor) { exibirLog(texto, cor); };
    U_eDoc_TX2NFCe::TTX2NFCe(std::move(c)).montarTX2NFCe(nfce);
}

// ---------------------------------------------------------------- sends

double TF_eDoc::GerarNFCeNumeroLote(TTipoEnvioNFCe TipoEnvio)
{
    plat::db::Query q(conexaoNFCe());
    if (formaNFCe(TipoEnvio))
        q.sql.assign({QStringLiteral("SELECT KALVO_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL"), QStringLiteral("  FROM DUAL ")});
    else
        q.sql.assign({QStringLiteral("SELECT KALVO_PDV.SQ_NUMERO_LOTE_NFE"), QStringLiteral("  FROM DUAL ")});
    q.open();
    return q.field(0).asFloat();
}

void TF_eDoc::ajustarDataEmissaoCupom(double idCupom)
{
    plat::db::Query q(conexaoNFCe());
    q.sql.setText(QStringLiteral(
        "BEGIN   UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.DATA_EMISSAO = current_date        WHERE KALVO_PDV.CUPOM.ID_CUPOM     = :PID_CUPOM"
        "      and extract(MONTH FROM CUPOM.DATA_EMISSAO)  =  extract(MONTH FROM sysdate)      and extract(year FROM CUPOM.DATA_EMISSAO)   =  extract(year FROM sysdate)"
        "       and CUPOM.DATA_AUTORIZACAO IS NULL ;                                          COMMIT; END; "));
    q.param(QStringLiteral("PID_CUPOM")).setAsFloat(idCupom);
    q.execSql();
}

void TF_eDoc::gravarTX2Cupom(const TNFCe& nfce)
{
    try {
        plat::db::Query q(conexaoNFCe());
        q.sql.setText(QStringLiteral("UPDATE KALVO_PDV.CUPOM    SET KALVO_PDV.CUPOM.TXT2     = :PTXT2  WHERE KALVO_PDV.CUPOM.ID_CUPOM = :PID_CUPOM "));
        q.param(QStringLiteral("PTXT2")).setAsMemo(nfce.NFCe.join(QStringLiteral("\r\n")));
        q.param(QStringLiteral("PID_CUPOM")).setAsFloat(nfce.id_NFCe);
        q.execSql();
    } catch (const std::exception&) {
        // the text is kept for reference only; the send goes on
    }
}

TRetornoManager TF_eDoc::lerRetornoEnvioNFCe(const QString& retorno, const QString& modo, TTipoEnvioNFCe TipoEnvio,
                                             double idCupom)
{
    try {
        // An empty reply: the Manager holds no such document. A reply without the consult's
        // fields cannot be read, and the coupon keeps its situation.
        if (!retorno.trimmed().isEmpty()
            && (manager_->delimitador.isEmpty() || retorno.count(manager_->delimitador) < 11))
            falha(u("Resposta do Manager eDoc ilegível: ") + retorno.left(500));
        const QString l = retorno.toUpper();
        bool registrada = false;
        if (modo == u"FS-DA") registrada = l.contains(QLatin1String("REGISTRADA")) && l.contains(QLatin1String("999"));
        else if (modo == u"DPEC")
            registrada = l.contains(QLatin1String("DPEC")) && l.contains(QLatin1String("124")) && l.contains(QLatin1String("RECEBIDO"));
        else if (modo == u"OFFLINE") registrada = l.contains(QLatin1String("REGISTRADA"));
        else if (modo == u"FSDA" || modo == u"Contingencia Offline") registrada = true;

        TRetornoManager r;
        lerRetornoManagerNFCe(retorno, r, idCupom);
        r.id_documento = idCupom;
        if (registrada) {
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
        falha(u("Atenção! O Manager eDoc encontrou problemas com esta NFCe! Verifique! ") + u'\n' + textoDe(e));
    }
}

TRetornoManager TF_eDoc::enviarLoteNFCe(RichLog* mmFita, const TFormaEmissao& modo, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    TRetornoManager resultado;
    resultado.id_documento = idCupom;
    const bool nfe = TipoEnvio == TTipoEnvioNFCe::TeNFE;
    const QString doc = nfe ? QStringLiteral("NFe") : QStringLiteral("NFCe");
    if (nfe) RichProgresso->clear();
    try {
        if (manager_->numeracaoAutomatica(nfe ? QStringLiteral("NFE") : QStringLiteral("NFCE")) == u"1")
            falha(u("Atenção! Operação não permitida!") + u'\n' + (nfe ? u("    O ducumento NF-e está com numeração")
                                                                      : u("    O ducumento NFC-e está com numeração"))
                  + u'\n' + u("      automática ativa no ManagerEdoc."));
        QStringList texto{QStringLiteral("Formato=tx2"), QStringLiteral("NumLote=") + numeroSimples(GerarNFCeNumeroLote(TipoEnvio))};
        linhaNFCe(mmFita, QString(), idCupom, Qt::black, false);
        RegistrarLogNFCe(kSeparador, mmFita, idCupom);
        RegistrarLogNFCe(u("Início do Envio da ") + doc + u(" a SEFAZ"), mmFita, idCupom);
        RegistrarLogNFCe(QStringLiteral(" "), mmFita, idCupom);
        setarSituacaoNFCeProcessamento(idCupom);

        TNFCe nfce;
        nfce.id_NFCe = idCupom;
        nfce.TipoEnvio = TipoEnvio;
        montarTX2NFCe(nfce, mmFita);
        texto << nfce.NFCe;
        const plat::db::Field& campoChave = nfce_.Q_NFCe.field(QStringLiteral("CHAVE_ACESSO"));
        const QString chave = campoChave.isNull() ? QString() : campoChave.asString();
        if (!nfe && !chave.isEmpty() && chave.mid(34, 1) == u"9" && QString::number(modo.codigo) != u"9")
            texto << QStringLiteral("ignorarmodo=true");
        nfce.NFCe = texto;
        gravarTX2Cupom(nfce);

        RegistrarLogNFCe(QStringLiteral("   Enviando arquivo..."), mmFita, idCupom);
        RegistrarLogNFCe(QStringLiteral("   Aguardando retorno da SEFAZ..."), mmFita, idCupom);
        const QString envio = manager_->postForm(caminho(TipoEnvio, "envia"),
                                                 {QStringLiteral("arquivo=") + CodificaURL(texto.join(QStringLiteral("\r\n")))});
        const QString visao = nfe ? QStringLiteral("TspdNFe") : QStringLiteral("TspdNFCe");
        QString consulta = manager_->get(caminho(TipoEnvio, "consulta") + QStringLiteral("?&") + QLatin1String(kCampos)
                                         + QStringLiteral("&Visao=") + visao + QStringLiteral("&Filtro=chave=") + CodificaURL(chave)
                                         + QStringLiteral("&Ordem=handle desc"));
        // Newest first: the first line is this send's.
        static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
        consulta = consulta.split(quebra).value(0);
        nfce.chave_acesso = consulta.section(manager_->delimitador, 1, 1);

        RegistrarLogNFCe(QStringLiteral("   Processando retorno da SEFAZ..."), mmFita, idCupom);
        const TRetornoManager lido = lerRetornoEnvioNFCe(consulta, modo.descricao, TipoEnvio, idCupom);
        GravarXMLRetornoSefaz(lido.xmlDestinatario, consulta, idCupom);
        tratarSituacaoNFCe(lido, mmFita, TipoEnvio);
        if (lido.situacao != u"A") validaException(nfe ? lido.descricaoRetorno + envio : envio);

        const bool contingencia = modo.codigo != 1;
        if (lido.situacao == u"A") {
            linhaNFCe(mmFita, QStringLiteral("   Autorizado o uso da ") + doc, idCupom, Qt::darkGreen, true);
            ImprimirNFe_NFCeManagerEdoc(numeroSimples(idCupom), nfce.chave_acesso, TipoEnvio, QStringLiteral("I"));
        } else if (contingencia && (lido.situacao == u"R" || lido.situacao == u"ENVIADA" || lido.situacao == u"REGISTRADA")) {
            linhaNFCe(mmFita, QStringLiteral("   ") + lido.descricaoRetorno, idCupom, Qt::darkGreen, true);
            ImprimirNFe_NFCeManagerEdoc(numeroSimples(idCupom), nfce.chave_acesso, TipoEnvio, QStringLiteral("I"));
        } else {
            linhaNFCe(mmFita, QStringLiteral("   ") + lido.descricaoRetorno, idCupom, Qt::red, true);
        }
        if (!nfe) resultado = lido;
    } catch (const std::exception& e) {
        linhaNFCe(mmFita, QStringLiteral("   ") + textoDe(e), idCupom, Qt::red, true);
        resultado.descricaoRetorno = textoDe(e);
    }
    linhaNFCe(mmFita, QStringLiteral(" "), idCupom, Qt::black, false);
    RegistrarLogNFCe(u("Término do Envio da ") + doc + u(" a SEFAZ"), mmFita, idCupom);
    RegistrarLogNFCe(kSeparador, mmFita, idCupom);
    return resultado;
}

TRetornoManager TF_eDoc::enviarLoteNFeCupom(RichLog* mmFita, const TFormaEmissao& modo, TTipoEnvioNFCe TipoEnvio, double idCupom)
{
    if (!mmFita) falha(u("Atenção! O envio da NF-e do cupom precisa do registro do envio (mmFita)."));
    return enviarLoteNFCe(mmFita, modo, TipoEnvio, idCupom);
}

bool TF_eDoc::EnviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    abrirCupomNFCe(idCupom);
    // The checks come before the row is touched: a refused send changes nothing.
    const plat::db::Field& situacao = nfce_.Q_NFCe.field(QStringLiteral("SITUACAO"));
    if (situacao.isNull() || situacao.asString() != u"D") {
        messageDlg(u("Atenção! Somente é permitido enviar NFCe em Digitação!") + u'\n'
                       + u("Utilize o botão resolver caso tenha NFCe em Processamento."),
                   MsgType::Warning);
        return false;
    }
    const bool contingencia = FormaEmissaoSelecionada.codigo != 1;
    if (contingencia && FormaEmissaoSelecionada.MotivoContingencia.trimmed().isEmpty()) {
        messageDlg(u("Atenção! Informe o motivo da Contingência para prosseguir! "), MsgType::Warning);
        return false;
    }
    const plat::db::Field& tipo = nfce_.Q_NFCe.field(QStringLiteral("TIPO_EMISSAO_NFCE"));
    if (tipo.isNull() || tipo.asInteger() != FormaEmissaoSelecionada.codigo) {
        plat::db::Query q(conexaoNFCe());
        q.sql.setText(QStringLiteral("UPDATE KALVO_PDV.CUPOM    SET TIPO_EMISSAO_NFCE  = :P_ID_EMISSAO_CUPOM WHERE ID_CUPOM = :P_ID_CUPOM   AND NVL(ID_TRANSMITIDO,0) = 0"));
        q.param(QStringLiteral("P_ID_EMISSAO_CUPOM")).setAsInteger(FormaEmissaoSelecionada.codigo);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
        q.execSql();
    }
    ajustarDataEmissaoCupom(idCupom);
    TRetornoManager r;
    if (TipoEnvio == TTipoEnvioNFCe::teNFCE) r = enviarLoteNFCe(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom);
    else if (TipoEnvio == TTipoEnvioNFCe::TeNFE) r = enviarLoteNFeCupom(mmFita, FormaEmissaoSelecionada, TipoEnvio, idCupom);
    if (r.descricaoRetorno.contains(QLatin1String("Exception"))) return false;

    plat::db::Query q(conexaoNFCe());
    q.sql.setText(QStringLiteral("SELECT SITUACAO   FROM KALVO_PDV.CUPOM   WHERE ID_CUPOM = :P_ID_CUPOM"));
    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
    q.open();
    const QString s = q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
    if (s == u"A" || s == u"G") return true;
    return contingencia;
}

// ---------------------------------------------------------------- resolve, resend, rejection

QString TF_eDoc::ResolverNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    exigirParametrosNFCe();
    QString resultado;
    RegistrarLogNFCe(kSeparador, mmFita, 0);
    RegistrarLogNFCe(QStringLiteral("Consultando a ") + documento(TipoEnvio) + QStringLiteral("..."), mmFita, 0);
    TRetornoManager consulta;
    consultarNFCePorChave(chave_Acesso, TipoEnvio, consulta, id_cupom);
    const QString s = consulta.situacao;
    if (s != u"P" && s != u"REGISTRADA" && s != u"ENVIADA" && s != u"RECEBIDA") {
        RegistrarLogNFCe(u("Somente os Cupons com a situação em: Processamento, Registrado, Enviado ou Recebido podem ser resolvidos!"),
                         mmFita, 0);
        RegistrarLogNFCe(kSeparador, mmFita, 0);
        return resultado;
    }
    try {
        RegistrarLogNFCe(QStringLiteral("Resolvendo..."), mmFita, 0);
        QCoreApplication::processEvents();
        const QString retorno = manager_->postForm(caminho(TipoEnvio, "resolve"), {QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso)});
        QCoreApplication::processEvents();
        namespace reg = fiscal_dialogs::api::DialogRegistry;
        const auto* troca = reg::get<fiscal_dialogs::api::TReplaceCaracteres>(QLatin1String(fiscal_dialogs::api::kReplaceCaracteres));
        resultado = troca ? (*troca)(retorno) : retorno;
        validaException(retorno);
        TRetornoManager depois;
        consultarNFCePorChave(chave_Acesso, TipoEnvio, depois, id_cupom);
        tratarSituacaoNFCe(depois, mmFita, TipoEnvio);
        RegistrarLogNFCe(depois.descricaoRetorno, mmFita, 0);
    } catch (const std::exception& e) {
        const QString msg = textoDe(e);
        RegistrarLogNFCe(QStringLiteral("   ") + msg, mmFita, 0);
        try {
            if (!msg.contains(QLatin1String("EspdManNFCeHandleNotFoundException")) && !msg.contains(u("O ManagerEdoc está em modo de contingência"))
                && !msg.contains(QLatin1String("EspdManNFCeStandByException")))
                DescartarNFCe(id_cupom, chave_Acesso, mmFita, TipoEnvio);
            setarSituacaoNFCeDigitacao(id_cupom);
        } catch (const std::exception& e2) {
            RegistrarLogNFCe(QStringLiteral("   ") + textoDe(e2), mmFita, 0);
            setarSituacaoNFCeDigitacao(id_cupom);
        }
    }
    RegistrarLogNFCe(kSeparador, mmFita, 0);
    return resultado;
}

bool TF_eDoc::ReenviarNFCe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                           const QString& UserName, TTipoEnvioNFCe TipoEnvio, int docPendente)
{
    exigirParametrosNFCe();
    abrirCupomNFCe(idCupom);
    auto campo = [&](const char* nome) {
        const plat::db::Field& f = nfce_.Q_NFCe.field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    const QString chave = campo("CHAVE_ACESSO");
    const QString situacaoCupom = campo("SITUACAO");
    const QString ignorado = campo("SITUACAO_CUPOM_IGNORADO");
    if (chave.isEmpty()) return false;
    TRetornoManager r;
    consultarNFCePorChave(chave, TipoEnvio, r, idCupom);
    const QString s = r.situacao;
    if (s == u"A") {
        if (situacaoCupom != u"A") {
            RegistrarLogNFCe(u("O Cupom está AUTORIZADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."),
                             mmFita, idCupom);
            setarSituacaoNFCeAutorizada(r);
            RegistrarLogNFCe(u("Atualização realizada!"), mmFita, idCupom);
            RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
        }
        return true;
    }
    if (s == u"C") {
        RegistrarLogNFCe(u("O Cupom está CANCELADO na SEFAZ e no sistema não. Será feita a atualização da situação no sistema."),
                         mmFita, idCupom);
        if (situacaoCupom != u"C") {
            cancelarCupomBanco(r.dataCancelamento, QStringLiteral("Cancelamento da NFCe"), UserName, idCupom);
            RegistrarLogNFCe(u("Atualização realizada!"), mmFita, idCupom);
            RegistrarLogNFCe(r.descricaoRetorno, mmFita, idCupom);
        }
        return false;
    }
    if (s == u"RECEBIDA" || s == u"ENVIADA" || s == u"REGISTRADA" || s == u"P") {
        const QString resolve = ResolverNFCe(idCupom, chave, mmFita, TipoEnvio);
        if (docPendente == 1) TratarRejeicaoManagerNFCe(resolve, idCupom);
        TRetornoManager depois;
        consultarNFCePorChave(chave, TipoEnvio, depois, idCupom);
        tratarSituacaoNFCe(depois, mmFita, TipoEnvio);
        return depois.situacao == u"A";
    }
    if (!s.isEmpty()) {
        TRetornoManager depois;
        consultarNFCePorChave(chave, TipoEnvio, depois, idCupom);
        RegistrarLogNFCe(depois.descricaoRetorno, mmFita, idCupom);
        return !U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(depois.descricaoRetorno);
    }
    if (situacaoCupom == u"P") setarSituacaoNFCeDigitacao(idCupom);
    if (ignorado == u"N" && situacaoCupom == u"I") {
        setarSituacaoNFCeNaoTransmitida(idCupom);
        RegistrarLogNFCe(u("Documento Não encontrado. Cupom foi ANULADA"), mmFita, idCupom);
        return false;
    }
    return EnviarNFCe(idCupom, mmFita, FormaEmissaoSelecionada, TipoEnvio);
}

void TF_eDoc::TratarRejeicaoManagerNFCe(const QString& retorno, double idCupom)
{
    if (!contemSemCaixa(retorno, "DATA-HORA DE EMISSAO ATRASADA") && !contemSemCaixa(retorno, "EspdManNFCeStandByException"))
        return;
    plat::db::Query q(conexaoNFCe());
    q.sql.setText(QStringLiteral("update kalvo_pdv.cupom set resolver_contingencia_offline = 0 where resolver_contingencia_offline = 1 and id_Cupom = :id_Cupom"));
    q.param(QStringLiteral("id_Cupom")).setAsFloat(idCupom);
    q.execSql();
}

// ---------------------------------------------------------------- print

QString TF_eDoc::ImprimirNFe_NFCeManagerEdoc(const QString& ID_CUPOM, const QString& chave_acesso, TTipoEnvioNFCe TipoEnvio,
                                             const QString& TipoImpressao)
{
    (void)ID_CUPOM;
    if (chave_acesso.trimmed().isEmpty()) return {};
    exigirParametrosNFCe();
    const QString chave = CodificaURL(chave_acesso.trimmed());
    const QString pdf = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(),
                                                  chave_acesso.trimmed() + QStringLiteral(".pdf"));
    if (TipoEnvio != TTipoEnvioNFCe::teNFCE) {
        const QString endereco = manager_->get(QStringLiteral("/ManagerAPIWeb/nfe/imprime?chavenota=") + chave
                                               + QStringLiteral("&url=1&ModoImpressao=PDF"));
        validaException(endereco);
        baixarArquivo(endereco, pdf);
        plat::files::openWithDesktop(pdf);
        return {};
    }
    const QString formaImpressao = parametroNFCe("FORMA_IMPRESSAO");
    const bool reimpressao = TipoImpressao == u"R";
    if (formaImpressao == u"E" && reimpressao) {
        const QString impressora = parametroNFCe("NFCE_IMPRESSORA");
        return manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?ChaveNota=") + chave + QStringLiteral("&Url=0")
                             + QStringLiteral("&ModoImpressao=impressora")
                             + (impressora.isEmpty() ? QString() : QStringLiteral("&Impressora=") + CodificaURL(impressora))
                             + QStringLiteral("&quantidade=1&TextoLivre=SEGUNDA%20VIA"));
    }
    if (formaImpressao == u"P" && reimpressao) {
        return manager_->postForm(QStringLiteral("/ManagerAPIWeb/printmanager"),
                                  {QStringLiteral("chave=") + chave_acesso.trimmed(), QStringLiteral("Visao=TspdNFCe"),
                                   QStringLiteral("sincronizadopm=0"), QStringLiteral("cnpj=") + parametroNFCe("CNPJ"),
                                   QStringLiteral("grupo=") + parametroNFCe("EDOC_GRUPO")});
    }
    if (formaImpressao == u"L") {
        const QString endereco = manager_->get(QStringLiteral("/ManagerAPIWeb/nfce/imprime?chavenota=") + chave
                                               + QStringLiteral("&url=1")
                                               + (reimpressao ? QStringLiteral("&TextoLivre=SEGUNDA%20VIA") : QString()));
        validaException(endereco);
        baixarArquivo(endereco, pdf);
        plat::files::printWithDesktop(pdf);
        return {};
    }
    return {};
}

} // namespace U_eDoc
