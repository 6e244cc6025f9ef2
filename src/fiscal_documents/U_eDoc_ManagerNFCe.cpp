/*
 * Connects the point of sale with the Manager over HTTP and keeps the related coupon and
 * point-of-sale tables up to date. setarParametrosEDocNFCe comes first: it loads the parameter
 * row, setarSessao turns it into the client's address, login header and delimiter, and the
 * configured flag is raised. Methods that call exigirParametros raise an error until then. The
 * state object also remembers the connection type and the origin of the log, which decide where
 * coupon statements run and whether the coupon tape is stored or only shown.
 */
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"

#include <stdexcept>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc_ManagerNFCe {

using namespace plat::ui;
using plat::u;

namespace {

// toStdString writes UTF-8 and textoBruto reads UTF-8, so accented messages survive being caught
// and raised again. Being noreturn, it may end a function that has to give back a value.
[[noreturn]] void falha(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
// The exception's own text, untranslated.
QString textoBruto(const std::exception& e) { return QString::fromUtf8(e.what()); }
using fiscal_documents::campos::inteiroTexto;
// The date and time as the point-of-sale routines read it.
QString dataHora(plat::DateTime d) { return d.toQt().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// The status queries raise any failure again as an error of the same message.
template <class F>
TStatusNFCe mesmaMensagem(F consulta)
{
    // Whatever the type of the failure, callers get a runtime_error with the same text, except for
    // a silent abort, which must keep its type to stay silent.
    try {
        return consulta();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        falha(textoBruto(e));
    }
}

} // namespace

// Only estilo is taken by value and moved in; the other arguments are references to objects that
// the caller holds.
TManagerNFCe::TManagerNFCe(C_eDoc::TF_eDocBase& tela, U_ClienteManager::TClienteManager& manager, TEstadoNFCe& estado,
                           plat::db::Query& Q_Parametros, TEstiloNFCe estilo)
    : tela_(tela), manager_(manager), estado_(estado), Q_Parametros_(Q_Parametros), estilo_(std::move(estilo))
{
}

// ---------------------------------------------------------------- set-up

plat::db::Database* TManagerNFCe::conexao() const
{
    // Falls back to the main connection when the type is tcDBE but no point-of-sale connection is
    // stored; conexaoPorTipo raises an error in that case instead.
    if (estado_.FtipoConexao == TTipoConexao::tcDBE && estado_.conexaoPDV) return estado_.conexaoPDV;
    return plat::db::Database::find(QStringLiteral("Data_Base"));
}

plat::db::Database* TManagerNFCe::conexaoPorTipo(TTipoConexao tipoConexao) const
{
    // Goes by the type the caller asks for, not by the one kept in the state, so a routine can
    // write to either base whatever the last set-up was.
    if (tipoConexao == TTipoConexao::tcDBE) {
        if (!estado_.conexaoPDV) falha(u("A conexão do PDV não foi informada."));
        return estado_.conexaoPDV;
    }
    return plat::db::Database::find(QStringLiteral("Data_Base"));
}

void TManagerNFCe::exigirParametros() const
{
    // The flag is raised as the last step of setarParametrosEDocNFCe, after the session values
    // were accepted.
    if (!estado_.configurado)
        falha(u("Atenção! Os parâmetros do Manager eDoc do PDV não foram configurados "
                "(setarParametrosEDocNFCe) ou a empresa não possui parâmetros."));
}

QString TManagerNFCe::parametro(const char* coluna) const
{
    // The connection type selects which of the two parameter queries is read, the same choice
    // setarParametrosEDocNFCe made when it opened one of them.
    const plat::db::DataSet& q = estado_.FtipoConexao == TTipoConexao::tcDBE
                                     ? static_cast<const plat::db::DataSet&>(estado_.Q_Parametros_NFCe_DBE)
                                     : static_cast<const plat::db::DataSet&>(Q_Parametros_);
    // A closed query, an empty one, an unknown column and a null value all give an empty text, so
    // the caller cannot tell them apart and gets no exception for them.
    if (!q.active() || q.isEmpty()) return {};
    const plat::db::Field* f = q.findField(QLatin1String(coluna));
    return !f || f->isNull() ? QString() : f->asString();
}

void TManagerNFCe::setarParametrosEDocNFCe(int empresa, TTipoConexao tipoConexao, double Sequencial_PDV,
                                           TOrigemEnvio_Log Origem_Envio_log, plat::db::Database* conexaoPDV)
{
    estado_.FtipoConexao = tipoConexao;
    // Checked before a query is touched, as the point-of-sale query below cannot be opened without
    // its connection.
    if (tipoConexao == TTipoConexao::tcDBE && !conexaoPDV) falha(u("A conexão do PDV não foi informada."));
    // For the other type the pointer is cleared, so a connection from an earlier set-up is not
    // used by mistake.
    estado_.conexaoPDV = tipoConexao == TTipoConexao::tcDBE ? conexaoPDV : nullptr;
    plat::db::Query* q = nullptr;
    if (tipoConexao == TTipoConexao::tcDBE) {
        q = &estado_.Q_Parametros_NFCe_DBE;
        // Closed first because both the connection and the text of the query are about to change.
        q->close();
        q->setDatabase(conexaoPDV);
        // A SEQUENCIAL_PDV of 0 matches all points of sale of the company, and the ordering makes
        // the lowest number the current row. The inner join means that a company without a
        // matching point of sale gives no row. A contingency type that is null or 0 becomes 9,
        // while 5 stays 5.
        q->sql.assign({
            QStringLiteral("SELECT P.EDOC_USUARIO, P.EDOC_HOST, P.EDOC_PORTA, P.EDOC_GRUPO, P.EDOC_SENHA, P.EDOC_SERIE_SCAN,"),
            QStringLiteral("       P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, P.VERSAO_XML_NFCE, P.VERSAO_XML,"),
            QStringLiteral("       P.IMPRESSORAS_EDOC, KALVO_PDV.SO_NUMERO(E.CGC) CNPJ, PV.SERIE_NFE,"),
            QStringLiteral("       PDV.NFCE_IMPRESSORA, PDV.FORMA_IMPRESSAO, PDV.SERIE_NOTA, PDV.CONTINGENCIA_FORMA,"),
            QStringLiteral("       CASE WHEN NVL(PDV.TIPO_EMISSAO_CONTINGENCIA, 0) = 0 THEN 9"),
            QStringLiteral("            ELSE PDV.TIPO_EMISSAO_CONTINGENCIA END TIPO_EMISSAO_CONTINGENCIA,"),
            u("       NVL(PDV.CONTINGENCIA_MOTIVO, 'Contingência OFFLINE configurada automaticamente pelo sistema')"),
            QStringLiteral("       CONTINGENCIA_MOTIVO"),
            QStringLiteral("  FROM KALVO_PDV.PARAMETROS P"),
            QStringLiteral("  JOIN KALVO_PDV.PDV PDV ON PDV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("                        AND (PDV.SEQUENCIAL_PDV = :SEQUENCIAL_PDV OR :SEQUENCIAL_PDV = 0)"),
            QStringLiteral("  LEFT JOIN KALVO_PDV.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral("  LEFT JOIN KALVO_PDV.PARAMETROS_VENDA PV ON PV.CODIGO_EMPRESA = P.CODIGO_EMPRESA"),
            QStringLiteral(" WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
            QStringLiteral(" ORDER BY PDV.SEQUENCIAL_PDV")});
        q->param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
        q->param(QStringLiteral("SEQUENCIAL_PDV")).setAsFloat(Sequencial_PDV);
        q->open();
    } else {
        // Here the query already carries its own text and only the company is bound;
        // Sequencial_PDV plays no part.
        q = &Q_Parametros_;
        q->close();
        q->param(QStringLiteral("codigo_empresa")).setAsInteger(empresa);
        q->open();
    }
    // No parameters is not an error at this point: the method returns without raising the flag,
    // and exigirParametros is what reports it later.
    if (q->isEmpty()) return;
    // Raises when a required value is missing, so the origin and the flag below are set only for a
    // usable session.
    setarSessao(*q);
    estado_.fOrigemEnvioNota = Origem_Envio_log;
    estado_.configurado = true;
}

void TManagerNFCe::setarSessao(const plat::db::DataSet& q)
{
    // Turns null into an empty text, so the check below treats null, empty and blank values alike.
    auto valor = [&](const char* nome) {
        const plat::db::Field& f = q.field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    const std::pair<const char*, const char*> exigidos[] = {
        {"EDOC_HOST", "Atenção! Host não configurado!"},       {"EDOC_PORTA", "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},     {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", "Atenção! Senha não configurada!"},     {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"},
    };
    // All required values are checked, in the order of the table, before the client is changed: a
    // missing one is named in the error and leaves the earlier address and login in place.
    for (const auto& [nome, mensagem] : exigidos)
        if (valor(nome).trimmed().isEmpty()) falha(u(mensagem));
    manager_.ServerURL = QStringLiteral("http://") + valor("EDOC_HOST") + u':' + valor("EDOC_PORTA");
    // The login is placed on the HTTP client as a cookie header, which is why the requests in the
    // methods below carry only their own arguments.
    manager_.IdHTTP1.setCustomHeaders(QStringLiteral("Cookie: ManagerAPIWeb=cnpj=") + valor("CNPJ") + QStringLiteral("&grupo=")
                                      + valor("EDOC_GRUPO") + QStringLiteral("&usuario=") + valor("EDOC_USUARIO")
                                      + QStringLiteral("&senha=") + valor("EDOC_SENHA") + u';');
    manager_.delimitador = valor("EDOC_DELIMITADOR");
}

void TManagerNFCe::executar(const QString& sql, const QString& prefixoErro, double idCupom)
{
    // The statement must contain the parameter P_ID_CUPOM, the only one bound here. A failure is
    // raised again with the caller's prefix in front of the database message.
    try {
        plat::db::Query q(conexao());
        q.sql.setText(sql);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
        q.execSql();
    } catch (const std::exception& e) {
        falha(prefixoErro + textoBruto(e));
    }
}

void TManagerNFCe::setarSituacaoNaoTransmitida(double idCupom)
{
    // The COMMIT is part of the block, so it also ends whatever transaction is open on that
    // connection; do not call this in the middle of other uncommitted work.
    executar(QStringLiteral("BEGIN UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :P_ID_CUPOM; COMMIT; END;"),
             u("Problemas ao setar a situação da NFCe para Não Transmitido") + estilo_.quebra, idCupom);
}

// ---------------------------------------------------------------- coupon tape

void TManagerNFCe::RegistrarLogNFCe(const QString& Ocorrencia, RichLog* mmFita, double idCupom)
{
    // A reply may quote a request: the Manager password never reaches the log.
    const QString ocorrencia = U_ClienteManager::mascararSenha(Ocorrencia);
    // "Gravar" is a command and not a message: it forces the tape to be stored whatever the
    // origin, and it is not written on the tape itself.
    const bool gravar = ocorrencia == u"Gravar";
    const TOrigemEnvio_Log origem = estado_.fOrigemEnvioNota;
    if (origem == TOrigemEnvio_Log::oePDV || origem == TOrigemEnvio_Log::oeThreadEnvio || gravar) {
        // Taken before the new line is added further down, so the stored tape ends with the
        // previous occurrence. The last line reaches the database with the next call, for example
        // the closing "Gravar".
        QString conteudo = mmFita ? mmFita->toHtml() : QStringLiteral("   ");
        // The status queries pass 0 as coupon, so they only write on the tape.
        if (idCupom > 0) {
            try {
                plat::db::Query q(conexao());
                // In this case the tape on screen is not the whole history of the coupon: the
                // stored log is read and the new content is put after it. In the other cases the
                // update simply replaces what was stored.
                if (origem == TOrigemEnvio_Log::oeGerenciadoreDOC && gravar) {
                    q.sql.setText(QStringLiteral(" SELECT LOG_OPERACAO_VENDA    FROM KALVO_PDV.CUPOM      WHERE ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
                    q.open();
                    const QString guardado = q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
                    q.close();
                    // A QTextEdit is a widget, so this branch has to run in the GUI thread. It is
                    // used to join two HTML texts into one valid document, which plain
                    // concatenation would not give.
                    QTextEdit oculto;   // never shown
                    if (!guardado.isEmpty()) oculto.setHtml(guardado);
                    QTextCursor c(oculto.document());
                    c.movePosition(QTextCursor::End);
                    // Starts a new paragraph only after existing text; otherwise the log would
                    // open with a blank line.
                    if (!guardado.isEmpty()) c.insertBlock();
                    c.insertFragment(mmFita ? QTextDocumentFragment::fromHtml(conteudo)
                                            : QTextDocumentFragment::fromPlainText(conteudo));
                    conteudo = oculto.toHtml();
                }
                // With a tape the formatted content goes to LOG_OPERACAO_VENDA; without one only
                // the plain occurrence goes to LOG_OPERACAO_ENVIO, where each call replaces the
                // one before.
                if (mmFita) {
                    q.sql.setText(QStringLiteral(" UPDATE KALVO_PDV.CUPOM     SET LOG_OPERACAO_VENDA = :P_DESCRICAO_LOG   WHERE KALVO_PDV.CUPOM.ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_DESCRICAO_LOG")).setAsMemo(conteudo);
                } else {
                    q.sql.setText(QStringLiteral(" UPDATE KALVO_PDV.CUPOM     SET LOG_OPERACAO_ENVIO = :P_DESCRICAO_LOG   WHERE KALVO_PDV.CUPOM.ID_CUPOM = :P_ID_CUPOM "));
                    q.param(QStringLiteral("P_DESCRICAO_LOG")).setAsString(ocorrencia);
                }
                // Both statements above use the same name for the coupon, so one binding serves
                // either of them.
                q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(idCupom);
                q.execSql();
            } catch (const std::exception& e) {
                falha(u("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: ") + textoBruto(e));
            }
        }
    }
    // Runs whatever the origin and even with no coupon; a failed save raises before this point, so
    // its occurrence does not appear on the tape.
    if (mmFita && !gravar) {
        QTextCursor c(mmFita->document());
        c.movePosition(QTextCursor::End);
        if (!mmFita->document()->isEmpty()) c.insertBlock();
        QTextCharFormat f;
        // Colour and weight come from the state, so they must be set there before the call whose
        // line they are meant for.
        f.setForeground(estado_.cor);
        f.setFontWeight(estado_.negrito ? QFont::Bold : QFont::Normal);
        c.insertText(QStringLiteral("   ") + ocorrencia, f);
    }
}

// ---------------------------------------------------------------- service status

TStatusNFCe TManagerNFCe::ConsultarStatusNFCe(RichLog* mmFita)
{
    // Outside the wrapper: missing parameters raise their own error before a line is written on
    // the tape.
    exigirParametros();
    return mesmaMensagem([&] {
        RegistrarLogNFCe(u("Consultando Status do Serviço..."), mmFita, 0);
        const QString retorno = manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/status"));
        // Interpreted before it is logged, so a reply that makes this step raise is not shown on
        // the tape.
        const TStatusNFCe status = U_eDoc_TX2NFCe::ValidarStatusNFCe(retorno);
        RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, 0);
        return status;
    });
}

TStatusNFCe TManagerNFCe::ConsultarStatusNFe(RichLog* mmFita)
{
    exigirParametros();
    return mesmaMensagem([&] {
        // Stays at its default when the certificate has expired; the caller then gets that default
        // and not an exception, and the reply is still written on the tape.
        TStatusNFCe status;
        const QString retorno = manager_.get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        // An expired certificate shows its own warning; nothing is read from the reply.
        if (!tela_.verificarCertificadoVencido(retorno)) {
            manager_.validaException(retorno);
            status = U_eDoc_TX2NFCe::ValidarStatusNFeParametros(retorno);
        }
        RegistrarLogNFCe(QStringLiteral("   ") + retorno, mmFita, 0);
        return status;
    });
}

QString TManagerNFCe::ConsultarStatusNFeParametros()
{
    QString retorno;
    try {
        // Unlike ConsultarStatusNFe, this asks without checking the parameters, writes nothing on
        // the tape and returns the raw reply.
        retorno = manager_.get(QStringLiteral("/ManagerAPIWeb/nfe/status"));
        // An empty result means that the certificate warning was given, whereas other problems
        // leave as exceptions.
        if (tela_.verificarCertificadoVencido(retorno)) return {};
        manager_.validaException(retorno);
        return retorno;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        falha(textoBruto(e));
    }
}

// ---------------------------------------------------------------- emission modes

bool TManagerNFCe::verificarManagerAtivoNFCe()
{
    exigirParametros();
    // True when the reply holds no error, tested by the variant that reports it without raising.
    // Nothing is caught here, so an exception from the request itself reaches the caller instead
    // of becoming false.
    return !U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(
        manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/modo")));
}

QString TManagerNFCe::ConsultaFormaEmissaoNFCE()
{
    exigirParametros();
    // GetConfig=1 reads the mode, while SetarModoManagerNFCe uses the same path with modo= to
    // change it. The reply is returned unchecked, so the caller has to interpret it.
    return manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/modo?GetConfig=1"));
}

QString TManagerNFCe::ConsultaFormaEmissaoNFE()
{
    exigirParametros();
    return manager_.get(QStringLiteral("/ManagerAPIWeb/nfe/modo?GetConfig=1"));
}

void TManagerNFCe::SetarModoManagerNFCe(const QString& modo)
{
    QString codigo;
    // The codes of the program differ from the words the Manager takes: 1 stays 1, 5 is sent as
    // FSDA and 9 as 10.
    if (modo == u"1") codigo = QStringLiteral("1");
    else if (modo == u"5") codigo = QStringLiteral("FSDA");
    else if (modo == u"9") codigo = QStringLiteral("10");
    try {
        // Inside the try, so missing parameters appear in the same dialog as other problems. The
        // caller is not told of a failure, since only a silent abort leaves this method.
        exigirParametros();
        manager_.get(QStringLiteral("/ManagerAPIWeb/nfce/modo?modo=") + Rotinas::CodificaURL(codigo));
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Problemas ao alterar Modo!") + estilo_.quebra + textoBruto(e), MsgType::Error);
    }
}

void TManagerNFCe::AlterarModoNFeParametros(const QString& modo)
{
    // No mode given means no change: neither a request nor a message.
    if (modo.isEmpty()) return;
    // Only the spelling "FS-DA" is translated. The style then decides which spelling the user
    // reads: for "FS-DA" the message shows either that or "FSDA", but the request always carries
    // "FSDA".
    const QString nome = modo == u"FS-DA" ? QStringLiteral("FSDA") : modo;
    const QString aviso = estilo_.avisoComModoPedido ? modo : nome;
    try {
        const QString r = manager_.get(QStringLiteral("/ManagerAPIWeb/nfe/modo?Modo=")
                                       + QString::fromLatin1(QUrl::toPercentEncoding(nome)));
        // A refused switch is not reported as done.
        manager_.validaException(r);
        // Compared in capitals, so "Normal" and "NORMAL" both give the message without the word
        // for contingency.
        if (aviso.toUpper() != u"NORMAL")
            messageDlg(u("Modo de Emissão alterado com sucesso para Contingência ") + aviso + estilo_.quebra,
                       MsgType::Information);
        else
            messageDlg(u("Modo de Emissão alterado com sucesso para ") + aviso, MsgType::Information);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure ends in this dialog; the caller returns normally and cannot see that the
        // mode is unchanged.
        messageDlg(u("Problemas ao alterar Modo!") + estilo_.quebra + textoBruto(e), MsgType::Error);
    }
}

// ---------------------------------------------------------------- points of sale

void TManagerNFCe::AtualizarTipoEmissaoPDVs(const QString& TipoEmissao, TTipoConexao TipoConexao, double Codigo_Empresa,
                                            const QString& Motivo_Contingencia, plat::DateTime Data_Contingencia)
{
    // The values are bound, never written into the statement.
    const bool semData = Data_Contingencia.days() <= 0;
    // Fails before any statement when the point-of-sale connection is asked for but was never set.
    plat::db::Query q(conexaoPorTipo(TipoConexao));
    // Changes all active points of sale of the company, not just one, and commits inside the
    // block. Without a date the column is set to NULL and the parameter CONTINGENCIA_DATA does not
    // exist in the text.
    q.sql.setText(QStringLiteral("BEGIN                     UPDATE KALVO_PDV.PDV       SET TIPO_EMISSAO = :TIPO_EMISSAO,")
                  + (semData ? QStringLiteral(" CONTINGENCIA_DATA   = NULL, ")
                             : QStringLiteral(" CONTINGENCIA_DATA   = KALVO_PDV.FORMAT_DATE_PDV(:CONTINGENCIA_DATA),"))
                  + QStringLiteral("   CONTINGENCIA_MOTIVO = :CONTINGENCIA_MOTIVO WHERE CODIGO_EMPRESA  = :CODIGO_EMPRESA"
                                   "   AND ATIVO = 1;   COMMIT; END; "));
    q.param(QStringLiteral("TIPO_EMISSAO")).setAsString(TipoEmissao);
    // Must follow the same condition as the text above, as the parameter is there only when a date
    // is given.
    if (!semData) q.param(QStringLiteral("CONTINGENCIA_DATA")).setAsString(dataHora(Data_Contingencia));
    q.param(QStringLiteral("CONTINGENCIA_MOTIVO")).setAsString(Motivo_Contingencia);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(Codigo_Empresa);
    q.execSql();
}

void TManagerNFCe::InserirLogTipoEmissao(double SequencialPDV, double TipoEmissao, double IdUsuario, double CodigoEmpresa,
                                         const QString& Motivo, const QString& Usuario, const QString& ContingenciaForma,
                                         TTipoConexao TipoConexao)
{
    // Writes one log row for each active point of sale of the company in ONLINE mode, not only for
    // the one that made the change. The date comes from the point of sale's CONTINGENCIA_DATA, so
    // AtualizarTipoEmissaoPDVs has to run first for a new date to be logged; a null date becomes
    // the current time.
    plat::db::Query q(conexaoPorTipo(TipoConexao));
    q.sql.assign({QStringLiteral("BEGIN"),
                  QStringLiteral("  INSERT INTO KALVO_PDV.PDV_LOG_TIPO_EMISSAO (ID_PDV_LOG_TIPO_EMISSAO, SEQUENCIAL_PDV, DATA, MOTIVO,"),
                  QStringLiteral("         TIPO_EMISSAO, USUARIO, ID_USUARIO, CONTINGENCIA_FORMA)"),
                  QStringLiteral("  SELECT KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO, P.SEQUENCIAL_PDV, NVL(P.CONTINGENCIA_DATA, CURRENT_TIMESTAMP),"),
                  QStringLiteral("         CASE WHEN P.SEQUENCIAL_PDV = :SEQUENCIAL_PDV THEN :MOTIVO"),
                  u("              ELSE SUBSTR('Tipo Emissão Alterado pelo PDV:  ' || :PDV_ALTERACAO || ' Motivo: ' || :MOTIVO, 1, 256) END,"),
                  QStringLiteral("         :TIPO_EMISSAO, :USUARIO, :ID_USUARIO, :CONTINGENCIA_FORMA"),
                  QStringLiteral("    FROM KALVO_PDV.PDV P"),
                  QStringLiteral("   WHERE P.ATIVO = 1"),
                  QStringLiteral("     AND P.MODO_INTEGRACAO = 'ONLINE'"),
                  QStringLiteral("     AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA;"),
                  QStringLiteral("  COMMIT;"),
                  QStringLiteral("END;")});
    q.param(QStringLiteral("SEQUENCIAL_PDV")).setAsFloat(SequencialPDV);
    // The number is bound a second time as text because it is joined into the reason of the other
    // rows. With point of sale 3 and reason "Queda", row 3 gets "Queda" and the others get "Tipo
    // Emissão Alterado pelo PDV:  3 Motivo: Queda", cut at 256 characters.
    q.param(QStringLiteral("PDV_ALTERACAO")).setAsString(inteiroTexto(SequencialPDV));
    // Appears twice in the statement and is bound once by name: as it stands for the point of sale
    // that changed, and inside the longer text for the rest.
    q.param(QStringLiteral("MOTIVO")).setAsString(Motivo);
    q.param(QStringLiteral("TIPO_EMISSAO")).setAsFloat(TipoEmissao);
    q.param(QStringLiteral("USUARIO")).setAsString(Usuario);
    q.param(QStringLiteral("ID_USUARIO")).setAsFloat(IdUsuario);
    q.param(QStringLiteral("CONTINGENCIA_FORMA")).setAsString(ContingenciaForma);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(CodigoEmpresa);
    q.execSql();
}

} // namespace U_eDoc_ManagerNFCe
