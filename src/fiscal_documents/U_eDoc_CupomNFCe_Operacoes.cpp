// The coupon's follow-ups through the e-document manager server (consult, discard,
// cancellation, reprint and preview, e-mail, contingency reasons, XML recovery, number voiding,
// server date) and the CF-e send, resend and cancellation through the point of sale's SAT.
#include "fiscal_documents/U_eDoc_CupomNFCe.h"

#include <exception>
#include <stdexcept>
#include <QComboBox>
#include <QDateTime>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe_SQL.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc_CupomNFCe {

using namespace plat::ui;
using plat::u;
using Rotinas::CodificaURL;

namespace {

// Opens and closes each operation's block of lines on the tape.
const QString kLinha = QStringLiteral("----------------------------------------");

using fiscal_documents::campos::erro;
// Exception texts are read as UTF-8, so their accented letters reach the tape and the dialogs
// intact.
QString mensagem(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Two-way choice: any type other than teNFCE falls on the NF-e side of the paths and labels chosen
// with it.
bool nfce(TTipoEnvioNFCe t) { return t == TTipoEnvioNFCe::teNFCE; }
// Builds the server path of an operation: teNFCE with "cancela" gives
// "/ManagerAPIWeb/nfce/cancela", and the other types give "/ManagerAPIWeb/nfe/cancela".
QString pedido(TTipoEnvioNFCe t, const char* operacao)
{
    return QStringLiteral("/ManagerAPIWeb/") + (nfce(t) ? QStringLiteral("nfce/") : QStringLiteral("nfe/")) + QLatin1String(operacao);
}
using fiscal_documents::campos::inteiroTexto;
// The application's date and time, as the point-of-sale routines read it.
QString dataHora(plat::DateTime d) { return d.toQt().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

// Protocol, status code and description (the rest) of a reply split at the delimiter.
void tresCampos(const QString& retorno, const QString& delimitador, QString& primeiro, QString& segundo, QString& resto)
{
    // An empty delimiter would make Qt split between all the characters, so the whole reply is
    // then kept as the first field.
    const QStringList partes = delimitador.isEmpty() ? QStringList{retorno} : retorno.split(delimitador);
    // value() gives an empty string for a field that is not there, so a short reply yields empty
    // texts instead of an index error.
    primeiro = partes.value(0);
    segundo = partes.value(1);
    // The description may hold the delimiter itself, so the remaining parts are joined again: with
    // "|", the reply "123|101|a|b" gives "123", "101" and "a|b".
    resto = partes.size() > 2 ? partes.mid(2).join(delimitador) : QString();
}

} // namespace

// ---------------------------------------------------------------- consult and discard

TRetornoManager TCupomNFCe::ConsultarNFCe(double id_Cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    configuracao_.exigirParametros();
    // The tape lines use this id, which becomes 0 on a back end that keeps consults out of the
    // coupon's stored tape. The consult itself still gets the real id_Cupom.
    const double id = idFitaConsulta(id_Cupom);
    registrar(kLinha, mmFita, id);
    registrar(QStringLiteral("Consultando NFCe..."), mmFita, id);
    registrar(QStringLiteral("   Aguardando retorno da SEFAZ..."), mmFita, id);
    TRetornoManager r;
    // Fills r by reference; its description is the text shown on the tape and r goes back to the
    // caller.
    consultarPorChave(chave_Acesso, TipoEnvio, r, id_Cupom);
    registrar(QStringLiteral("   ") + r.descricaoRetorno, mmFita, id);
    registrar(u("Término da Consulta."), mmFita, id);
    registrar(kLinha, mmFita, id);
    return r;
}

// Asks the Manager to discard the document with this key and writes the raw reply to the tape. The
// coupon's situation is not changed here, so a caller that needs it updated must do so itself.
void TCupomNFCe::DescartarNFCe(double id_cupom, const QString& chave_Acesso, RichLog* mmFita, TTipoEnvioNFCe TipoEnvio)
{
    configuracao_.exigirParametros();
    registrar(kLinha, mmFita, id_cupom);
    registrar(QStringLiteral("   Descartando ") + (nfce(TipoEnvio) ? QStringLiteral("NFCe") : QStringLiteral("NFe"))
                  + QStringLiteral("..."),
              mmFita, id_cupom);
    QString retorno;
    try {
        retorno = manager_.postForm(pedido(TipoEnvio, "descarta"), {QStringLiteral("chaveNota=") + CodificaURL(chave_Acesso)});
        // Checking inside the try lets an error found in the reply pass through the catch below
        // and gain the "Problemas ao descartar" text. Without the flag the reply is checked only
        // after the try, and its error is raised bare. An exception from the request itself gets
        // the prefix on both back ends.
        if (backEnd_.descarteComPrefixo) manager_.validaException(retorno);
    } catch (const std::exception& e) {
        erro(u("Problemas ao descartar no Manager e-Doc! ") + mensagem(e));
    }
    manager_.validaException(retorno);
    registrar(QStringLiteral("   ") + retorno, mmFita, id_cupom);
    registrar(kLinha, mmFita, id_cupom);
}

// ---------------------------------------------------------------- cancellation

bool TCupomNFCe::existeFechamentoCaixa(double id_Cupom)
{
    // Looks for a cash closing of the coupon's own point of sale dated at or after the coupon's
    // creation. For a coupon created at 10:00, a closing at 18:00 counts and one at 09:00 does
    // not; an equal time counts too.
    plat::db::Query q(conexao());
    q.sql.assign({QStringLiteral("SELECT COUNT(1) FECHAMENTO"), QStringLiteral("  FROM KALVO_PDV.FECHAMENTO F, KALVO_PDV.CUPOM C"),
                  QStringLiteral(" WHERE DATA_FECHAMENTO >= C.CRIACAO_DATA"),
                  QStringLiteral("   AND F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV"), QStringLiteral("   AND C.ID_CUPOM = :ID_CUPOM")});
    q.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
    q.open();
    return !q.isEmpty() && q.field(0).asInteger() > 0;
}

void TCupomNFCe::gravarProtocoloCancelamento(const QString& protocolo, double id_Cupom)
{
    try {
        plat::db::Query q(conexao());
        // The block ends with its own COMMIT on the coupon connection. When it runs inside
        // cancelarConfirmado, it therefore also makes the still pending changes of setarCancelada
        // permanent, and a later rollback cannot undo them. Call it only once the cancellation is
        // known to be confirmed.
        q.sql.setText(QStringLiteral(" BEGIN    UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.CANCELAMENTO_PROTOCOLO = :CANCELAMENTO_PROTOCOLO"
                                     "     WHERE KALVO_PDV.CUPOM.ID_CUPOM  = :P_ID_CUPOM;  COMMIT; END; "));
        q.param(QStringLiteral("CANCELAMENTO_PROTOCOLO")).setAsString(protocolo);
        q.param(QStringLiteral("P_ID_CUPOM")).setAsFloat(id_Cupom);
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Ocorreu o seguinte erro ao atualizar no banco de dados o XML de cancelamento: ") + mensagem(e));
    }
}

// Sets only the protocol, the code and the description. The situation is not read from this reply,
// which is why CancelarNFCe consults the document afterwards.
TRetornoManager TCupomNFCe::lerRetornoCancelamento(const QString& retorno) const
{
    TRetornoManager r;
    tresCampos(retorno, manager_.delimitador, r.protocoloCancelamento, r.codigoRetorno, r.descricaoRetorno);
    return r;
}

// Sends the cancellation request alone, with the company's CNPJ and group taken from the
// parameters. An error reply is raised by validaException before any field is read, and nothing is
// written to the coupon here.
TRetornoManager TCupomNFCe::cancelarManager(const QString& chave_Acesso, const QString& Justificativa, TTipoEnvioNFCe TipoEnvio)
{
    // The justification is encoded: any sign it holds stays inside its value.
    const QString retorno = manager_.postForm(
        pedido(TipoEnvio, "cancela"),
        {QStringLiteral("ChaveNota=") + CodificaURL(chave_Acesso) + QStringLiteral("&Justificativa=") + CodificaURL(Justificativa),
         QStringLiteral("CNPJ=") + CodificaURL(parametro("CNPJ")), QStringLiteral("Grupo=") + CodificaURL(parametro("EDOC_GRUPO"))});
    manager_.validaException(retorno);
    return lerRetornoCancelamento(retorno);
}

// The order protects the database and the fiscal side from drifting apart: the coupon is first
// cancelled in the database without a commit, then confirmar asks the Manager or the SAT. A
// database failure thus stops before the outside request is made, and a refusal rolls the coupon
// back to its former state.
void TCupomNFCe::cancelarConfirmado(double id_Cupom, const QString& documento, const QString& aviso,
                                    const QString& Justificativa, const QString& UserName, RichLog* mmFita,
                                    const std::function<std::optional<QString>(const QString& chave)>& confirmar)
{
    // Raised before any line, query or transaction, so a call without the tape changes nothing.
    if (!mmFita) erro(u("Atenção! O cancelamento do cupom precisa do registro da operação (mmFita)."));
    registrar(kLinha, mmFita, id_Cupom);
    registrar(QStringLiteral("Cancelando ") + documento + QStringLiteral("..."), mmFita, id_Cupom);

    plat::db::Query Q_Cancelamento_NFCe(conexao());
    Q_Cancelamento_NFCe.sql.setText(QStringLiteral("SELECT CANCELAMENTO_DATA, SITUACAO, CANCELAMENTO_MOTIVO, NUMERO_CUPOM, DATA_EMISSAO,"
                                                   " CHAVE_ACESSO, ID_CUPOM FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = :ID_CUPOM"));
    Q_Cancelamento_NFCe.param(QStringLiteral("ID_CUPOM")).setAsFloat(id_Cupom);
    Q_Cancelamento_NFCe.open();
    // Reads a column as text, with null as empty. A coupon that was not found gives empty texts
    // too, so it fails the "A" test below and ends in the warning instead of a field error.
    auto campo = [&](const char* nome) {
        if (Q_Cancelamento_NFCe.isEmpty()) return QString();
        const plat::db::Field& f = Q_Cancelamento_NFCe.field(QLatin1String(nome));
        return f.isNull() ? QString() : f.asString();
    };
    // Only an authorised coupon goes on. For any other situation the user gets the caller's
    // warning, no transaction is opened, and the method returns normally.
    if (campo("SITUACAO") != u"A") {
        messageDlg(aviso, MsgType::Warning);
    } else {
        plat::db::Database* db = conexao();
        // A transaction already open on the coupon connection is joined, not nested. The commit or
        // rollback below then also settles whatever the caller had pending in it.
        if (!db->inTransaction()) db->startTransaction();
        try {
            // Checked before setarCancelada, so a coupon whose cash has been closed raises here
            // with nothing changed yet and no request sent.
            if (existeFechamentoCaixa(id_Cupom)) erro(u("Fechamento de caixa já realizado."));
            // The cancellation time comes from the database server, not from the workstation's
            // clock, and is passed as dd/MM/yyyy hh:mm:ss text. setarCancelada does not commit,
            // which leaves the outcome to the confirmation below.
            setarCancelada(dataHora(fDataServidor()), Justificativa, UserName, id_Cupom);
            // The callback gets the key stored on the coupon row. It returns nullopt when the
            // cancellation is confirmed; any text, even an empty one, counts as a refusal.
            const std::optional<QString> recusa = confirmar(campo("CHAVE_ACESSO"));
            if (!recusa) {
                linha(mmFita, QStringLiteral("   Evento Registrado e Vinculado a ") + documento + u'!', id_Cupom, Qt::darkGreen, true);
                // After an NFC-e or NF-e confirmation the COMMIT in gravarProtocoloCancelamento
                // has already stored the cancellation. A confirmation that commits nothing itself
                // depends on this commit.
                if (db->inTransaction()) db->commit();
            } else {
                linha(mmFita, QStringLiteral("   ") + *recusa, id_Cupom, Qt::red, true);
                if (db->inTransaction()) db->rollback();
            }
        } catch (const std::exception& e) {
            // A SilentAbort carries no message for the user, so the dialog and the red line are
            // skipped for it. The rollback and the silent abort still take place.
            const QString msg = dynamic_cast<const plat::SilentAbort*>(&e) ? QString() : mensagem(e);
            if (!msg.isEmpty()) messageDlg(u("Ocorreu um erro durante o cancelamento do Cupom! ") + msg, MsgType::Error);
            if (db->inTransaction()) db->rollback();
            if (!msg.isEmpty()) linha(mmFita, QStringLiteral("   ") + msg, id_Cupom, Qt::red, true);
            // The separator at the end of the method is not reached after a failure, because the
            // abort below leaves first. Back ends that want the block closed get it here.
            if (backEnd_.separadorAposFalhaCancelamento) linha(mmFita, kLinha, id_Cupom, Qt::black, false);
            // The error has already been shown and written, so callers get a silent abort and do
            // not report it a second time.
            plat::abortSilently();
        }
    }
    // Reached after the warning, the confirmation and the refusal alike.
    linha(mmFita, kLinha, id_Cupom, Qt::black, false);
}

void TCupomNFCe::CancelarNFCe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                              const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    configuracao_.exigirParametros();
    cancelarConfirmado(
        id_Cupom, nfce(TipoEnvio) ? QStringLiteral("NFCe") : QStringLiteral("NFe"),
        u("Atenção! Somente é permitido cancelar uma nota fiscal de consumidor eletrônica na situação \"Autorizada\"!"),
        Justificativa, UserName, mmFita, [&](const QString& chaveCupom) -> std::optional<QString> {
            // The request uses the key stored on the row, while the consult below uses the
            // caller's chave_Acesso. Both must name the same document, or the confirmation would
            // be judged on another one.
            const TRetornoManager cancelamento = cancelarManager(chaveCupom, Justificativa, TipoEnvio);
            TRetornoManager consulta;
            if (TipoEnvio == TTipoEnvioNFCe::teNFCE || TipoEnvio == TTipoEnvioNFCe::TeNFE)
                consultarPorChave(chave_Acesso, TipoEnvio, consulta, id_Cupom);
            // Success is decided by the consulted situation "C", not by the reply to the request.
            // The reply's description only serves as the refusal text that cancelarConfirmado
            // writes in red before it rolls back.
            if (consulta.situacao != u"C") return cancelamento.descricaoRetorno;
            // The stored protocol is the one from the consult, which is also where the
            // cancellation was confirmed.
            gravarProtocoloCancelamento(consulta.protocoloCancelamento, id_Cupom);
            return std::nullopt;
        });
}

// ---------------------------------------------------------------- print, e-mail, reasons, XML

void TCupomNFCe::ImprimirNFCe(const QString& chave_acesso, RichLog* mmFita)
{
    (void)mmFita;
    // The document is found by key alone, so the coupon id is left empty.
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::teNFCE, QStringLiteral("R"));
}

void TCupomNFCe::PreviewNFCe(const QString& chave_acesso, RichLog* mmFita)
{
    // Id 0 keeps these lines on the tape only; no coupon id is known here to store them with.
    registrar(kLinha, mmFita, 0);
    registrar(QStringLiteral("  Gerando PDF..."), mmFita, 0);
    // The NF-e form of the print keeps key + ".pdf" in the temporary folder and opens it with the
    // desktop's program (once: the file is the same).
    ImprimirNFe_NFCeManagerEdoc(QString(), chave_acesso, TTipoEnvioNFCe::TeNFE, QStringLiteral("I"));
    registrar(kLinha, mmFita, 0);
}

void TCupomNFCe::EnviarEmailNFCe(double idCupom, const QString& Emails, const QString& Chave_Acesso, RichLog* mmFita,
                                 TTipoEnvioNFCe TipoEnvio)
{
    // Without a recipient nothing is requested and no line is written.
    if (Emails.trimmed().isEmpty()) return;
    configuracao_.exigirParametros();
    const double id = idFitaConsulta(idCupom);
    registrar(kLinha, mmFita, id);
    registrar(QStringLiteral("Enviando e-mail..."), mmFita, id);
    QString retorno;
    // A failed request is held back so that the block on the tape still gets its closing
    // separator; it is raised again unchanged after the lines.
    std::exception_ptr falhou;
    try {
        // Both fields, with the line break between them, go through CodificaURL as one text,
        // unlike the cancellation, which encodes each value on its own.
        retorno = manager_.postForm(pedido(TipoEnvio, "email"), {CodificaURL(QStringLiteral("EmailDestinatario=") + Emails
                                                                             + QStringLiteral("\r\nChaveNota=") + Chave_Acesso)});
    } catch (const std::exception&) {
        falhou = std::current_exception();
    }
    registrar(QStringLiteral("   ") + retorno, mmFita, id);
    registrar(QStringLiteral("   E-mail enviado para: ") + Emails, mmFita, id);
    registrar(kLinha, mmFita, id);
    // The request's own failure comes first. Only a reply that did arrive is checked for an error,
    // also after the lines are written, so the raw reply is on the tape in that case.
    if (falhou) std::rethrow_exception(falhou);
    manager_.validaException(retorno);
}

void TCupomNFCe::CarregarMotivosContingenciaNFCe(QComboBox* Combo)
{
    if (!Combo) return;
    // The reasons are one parameter split at semicolons, with blanks trimmed and empty parts
    // dropped: "a; b;;c" adds "a", "b" and "c". Items are appended without clearing the list, so a
    // second call on the same combo repeats them.
    for (const QString& motivo : parametro("EDOC_MOTIVOS_CONTINGENCIA").split(u';'))
        if (!motivo.trimmed().isEmpty()) Combo->addItem(motivo.trimmed());
    // Qt selects the first item added to an empty combo. Clearing the selection makes the user
    // choose a reason instead of sending the first one by default.
    Combo->setCurrentIndex(-1);
}

void TCupomNFCe::RecuperarXMLNFCe(const QString& chave_acesso, RichLog* mmFita, double id_Cupom, TTipoEnvioNFCe TipoEnvio)
{
    // "Não existe chave gerada para recuperar o xml.": nothing to ask the Manager for.
    if (chave_acesso.trimmed().isEmpty()) return;
    configuracao_.exigirParametros();
    const double id = idFitaConsulta(id_Cupom);
    registrar(kLinha, mmFita, id);
    registrar(QStringLiteral("Recuperando o xml..."), mmFita, id);
    const QString visao = nfce(TipoEnvio) ? QStringLiteral("TspdNFCe") : QStringLiteral("TspdNFe");
    // Asks for the recipient's XML column only, filtered by key and by the situation AUTORIZADA,
    // so a document in another situation does not match.
    const QString retorno = manager_.get(pedido(TipoEnvio, "consulta") + QStringLiteral("?&Campos=xmldestinatario&Visao=") + visao
                                         + QStringLiteral("&Filtro=chave=") + CodificaURL(chave_acesso.trimmed())
                                         + QStringLiteral("+and+situacao=AUTORIZADA&Limite=100&Inicio=0&Ordem=handle desc"));
    manager_.validaException(retorno);
    const QString xml = limparXMLRetorno(retorno);
    if (!xml.trimmed().isEmpty()) {
        // The file is named after the key, so recovering the same coupon again leads to the same
        // path.
        const QString arquivo = plat::files::pathInFolder(U_ClienteManager::TClienteManager::GetNomeDiretorioTemp(),
                                                          chave_acesso.trimmed() + QStringLiteral(".xml"));
        // Written in the character set the XML declares (UTF-8), so that it stays readable.
        plat::files::writeBlobToFile(xml.toUtf8(), arquivo);
        registrar(QStringLiteral("   Arquivo xml gerado em: ") + arquivo, mmFita, id);
        // Asked after the file is written: answering no only skips the opening, and the file stays
        // in the temporary folder.
        if (messageDlg(u("Deseja visualizar o arquivo XML referente ao cupom nº ") + inteiroTexto(id_Cupom) + u'?', MsgType::Confirmation,
                       Btn::YesNo)
            == Result::Yes)
            plat::files::openWithDesktop(arquivo);
    } else {
        registrar(u("  Não foi possível recuperar o xml."), mmFita, id);
    }
    registrar(kLinha, mmFita, id);
}

// ---------------------------------------------------------------- voiding and the server date

TRetornoManager TCupomNFCe::lerRetornoInutilizacao(const QString& retorno) const
{
    // Same field order as the cancellation reply, but the first field goes to protocolo. The whole
    // reply is kept as well, for callers that need more than the three fields.
    TRetornoManager r;
    tresCampos(retorno, manager_.delimitador, r.protocolo, r.codigoRetorno, r.descricaoRetorno);
    r.retorno_completo = retorno;
    return r;
}

// "EXCEPTION" is matched in capitals only, the rejection words in any case, with and without
// accents. "|102|" is a fixed text that does not follow the configured delimiter. With "|" as
// delimiter, "123|102|Homologada" raises "Homologada", so a caller that asks for exceptions must
// be ready for one on success too.
void TCupomNFCe::validarRetornoInutilizacao(const QString& retorno) const
{
    // The voided range's own code 102 is raised too: point-of-sale callers read the message.
    if (retorno.contains(QLatin1String("EXCEPTION")) || retorno.contains(QLatin1String("REJEICAO"), Qt::CaseInsensitive)
        || retorno.contains(u("Rejeição"), Qt::CaseInsensitive) || retorno.contains(QLatin1String("|102|")))
        erro(lerRetornoInutilizacao(retorno).descricaoRetorno);
}

TRetornoManager TCupomNFCe::InutilizarNFCe(const QString& Serie, const QString& NotaIni, const QString& NotaFin, const QString& motivo,
                                           bool MostrarExcecao, TTipoEnvioNFCe TipoEnvio)
{
    configuracao_.exigirParametros();
    // Two-digit year of the database server's date: 2025 gives "25", and 2007 gives 7, padded to
    // "07".
    const QString ano = QString::number(ServerDate().toQt().date().year() % 100).rightJustified(2, u'0');
    const QString retorno = manager_.postForm(
        pedido(TipoEnvio, "inutiliza"),
        {QStringLiteral("Ano=") + ano, QStringLiteral("Serie=") + CodificaURL(Serie), QStringLiteral("NFIni=") + CodificaURL(NotaIni),
         QStringLiteral("NFFin=") + CodificaURL(NotaFin), QStringLiteral("CNPJ=") + CodificaURL(parametro("CNPJ")),
         QStringLiteral("Justificativa=") + CodificaURL(motivo)});
    const TRetornoManager r = lerRetornoInutilizacao(retorno);
    // With MostrarExcecao false, a rejection comes back as an ordinary result, and the caller must
    // look at codigoRetorno itself.
    if (MostrarExcecao) validarRetornoInutilizacao(retorno);
    return r;
}

plat::DateTime TCupomNFCe::ServerDate()
{
    plat::db::Query q(conexao());
    // Reads the database's clock, so every workstation gets the same time. A failure is raised as
    // it came; fDataServidor is the variant that replaces it with a fixed message.
    q.sql.setText(QStringLiteral("SELECT SYSDATE Data FROM DUAL"));
    q.open();
    return q.field(QStringLiteral("Data")).asDateTime();
}

plat::DateTime TCupomNFCe::fDataServidor()
{
    try {
        return ServerDate();
    } catch (const std::exception&) {
        // erro raises, so no value has to be returned on this path.
        erro(QStringLiteral("Erro ao buscar a Data Servidor"));
    }
}

// ---------------------------------------------------------------- CF-e SAT

std::unique_ptr<fiscal_dialogs::api::TSAT> TCupomNFCe::criarSAT(double id_Cupom)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    // The SAT client is looked up by name in the registry, so this code depends only on its
    // interface. A missing registration and a factory that returns nothing raise the same message,
    // and callers can use the result without a null test.
    const auto* fabrica = reg::callable<fiscal_dialogs::api::TSATFactory>(QStringLiteral("TSAT"));
    if (!fabrica) erro(u("Atenção! O SAT não está disponível: ") + reg::unavailableText(QStringLiteral("TSAT")));
    std::unique_ptr<fiscal_dialogs::api::TSAT> sat = (*fabrica)(id_Cupom, estado_.FtipoConexao, estado_.conexaoPDV);
    if (!sat) erro(u("Atenção! O SAT não está disponível: ") + reg::unavailableText(QStringLiteral("TSAT")));
    return sat;
}

TRetornoManager TCupomNFCe::EnviarCFeSAT(double id_Cupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                                         TTipoEnvioNFCe TipoEnvio)
{
    // Created before any line or situation change, so an unavailable SAT leaves the coupon as it
    // was.
    const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSAT(id_Cupom);
    TNFCe cfe;
    cfe.id_NFCe = id_Cupom;
    cfe.TipoEnvio = TipoEnvio;
    linha(mmFita, QString(), id_Cupom, Qt::black, false);
    registrar(kLinha, mmFita, id_Cupom);
    registrar(u("Início do Envio da CFe ao SAT"), mmFita, id_Cupom);
    registrar(QStringLiteral(" "), mmFita, id_Cupom);
    // The closing lines are shared by the normal end and the outer catch, so the block on the tape
    // is closed on both ways out.
    auto fim = [&] {
        linha(mmFita, QStringLiteral(" "), id_Cupom, Qt::black, false);
        registrar(u("Término do Envio da CFe ao SAT"), mmFita, id_Cupom);
        registrar(kLinha, mmFita, id_Cupom);
    };
    TRetornoManager resultado;
    resultado.id_documento = id_Cupom;
    try {
        // This writer commits on its own, so the processing mark remains on the coupon even if the
        // send fails afterwards.
        setarProcessamento(id_Cupom);
        plat::db::Query cst(conexao());
        cst.sql.setText(U_eDoc_TX2NFCe_SQL::sqlExisteCST900());
        cst.param(QStringLiteral("CUPOM")).setAsFloat(id_Cupom);
        cst.open();
        // Reduces the query to a 1 or 0 flag: 1 only when there is a row whose first column is not
        // null.
        const int existeCST900 = !cst.isEmpty() && !cst.field(0).isNull() ? 1 : 0;
        try {
            registrar(QStringLiteral("   Enviando arquivo..."), mmFita, id_Cupom);
            resultado = sat->enviarCFESat(existeCST900, cfe, parametros(), mmFita);
            // Callers rely on the id to find the coupon, so a result that comes back without one
            // gets it again.
            if (resultado.id_documento == 0) resultado.id_documento = id_Cupom;
            registrar(QStringLiteral("   Aguardando retorno do SAT..."), mmFita, id_Cupom);
            registrar(QStringLiteral("   Processando retorno do SAT..."), mmFita, id_Cupom);
            const QString& s = resultado.situacao;
            // "A" is written in green. "R" and "C" are green as well, unless the selected form has
            // codigo 1; everything else is red. For example, "R" is red with codigo 1 and green
            // with codigo 2, while an empty situation is red with both.
            if (s == u"A")
                linha(mmFita, QStringLiteral("   Autorizado o uso da CFe"), id_Cupom, Qt::darkGreen, true);
            else if (FormaEmissaoSelecionada.codigo == 1 || (s != u"R" && s != u"C"))
                linha(mmFita, QStringLiteral("   ") + resultado.descricaoRetorno, id_Cupom, Qt::red, true);
            else
                linha(mmFita, QStringLiteral("   ") + resultado.descricaoRetorno, id_Cupom, Qt::darkGreen, true);
            // Puts the tape back to plain black after the coloured line, since the attributes
            // carry over to the next line.
            corFita(Qt::black, false);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            linha(mmFita, QStringLiteral("   ") + mensagem(e), id_Cupom, Qt::red, true);
            // An ordinary failure while sending is not raised: the caller receives it as the
            // result's description. Failures before the inner try, and silent aborts, go through
            // the outer catch and do leave the method.
            resultado.descricaoRetorno = mensagem(e);
        }
    } catch (...) {
        fim();
        throw;
    }
    fim();
    return resultado;
}

bool TCupomNFCe::ReenviarCFe(double idCupom, RichLog* mmFita, const TFormaEmissao& FormaEmissaoSelecionada,
                             const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    (void)UserName;
    (void)TipoEnvio;
    // Raises when the coupon does not exist, so the row read below is present.
    abrirCupom(idCupom);
    const plat::db::Field& campo = estado_.Q_NFCe.field(QStringLiteral("SITUACAO"));
    // Copied before the SAT is consulted, because the comparison below needs the situation the
    // coupon had at the start.
    const QString situacaoCupom = campo.isNull() ? QString() : campo.asString();
    TRetornoManager r;
    {
        // The block releases this SAT client before EnviarCFeSAT creates its own.
        const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSAT(idCupom);
        try {
            r = sat->ConsultarCFeSAT();
        } catch (const fiscal_dialogs::api::TRegistroNaoEncontrado&) {
            // Not finding the coupon at the SAT is an expected answer: the empty result leads on
            // to the send.
            r = TRetornoManager();
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            // Any other consult failure stops the resend. With the SAT's state unknown, sending
            // again could issue a second CF-e for the same sale.
            erro(mensagem(e));
        }
    }
    // The SAT already holds a final answer, so nothing is sent. A cancelled coupon returns true as
    // well: true means settled here, not necessarily authorised.
    if (r.situacao == u"A" || r.situacao == u"C") {
        registrar(u("Atualização realizada!"), mmFita, idCupom);
        registrar(r.descricaoRetorno, mmFita, idCupom);
        // Reopens the row only when the SAT's situation differs from the one read at the start, so
        // that the state does not keep the old row.
        if (situacaoCupom != r.situacao) abrirCupom(idCupom);
        return true;
    }
    // A coupon still in "P" goes back to typing before it is sent again; other situations are left
    // alone.
    if (situacaoCupom == u"P") setarDigitacao(idCupom);
    // The send reports ordinary failures in its result, so success is read from the situation "A".
    return EnviarCFeSAT(idCupom, mmFita, FormaEmissaoSelecionada, TTipoEnvioNFCe::TeCFE).situacao == u"A";
}

void TCupomNFCe::CancelarCFe(double id_Cupom, const QString& chave_Acesso, const QString& Justificativa, RichLog* mmFita,
                             const QString& UserName, TTipoEnvioNFCe TipoEnvio)
{
    (void)TipoEnvio;
    // Created before the shared cancellation begins, so a missing SAT raises before the coupon is
    // touched. It outlives the callback, which uses it by reference.
    const std::unique_ptr<fiscal_dialogs::api::TSAT> sat = criarSAT(id_Cupom);
    cancelarConfirmado(id_Cupom, QStringLiteral("CFe"), u("Atenção! Somente é permitido cancelar um CFe-SAT na situação \"Autorizada\"!"),
                       Justificativa, UserName, mmFita, [&](const QString&) -> std::optional<QString> {
                           // The SAT gets the fixed justification; the typed one stays in the database.
                           const TRetornoManager r = sat->CancelarCFESAT(chave_Acesso, QStringLiteral("Cancelamento da CFe."));
                           // Only "C" confirms and lets the database cancellation be committed;
                           // otherwise the SAT's description becomes the refusal text and the
                           // coupon is rolled back.
                           if (r.situacao == u"C") return std::nullopt;
                           return r.descricaoRetorno;
                       });
}

} // namespace U_eDoc_CupomNFCe
