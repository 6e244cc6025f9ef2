// The MDF-e follow-ups both back-ends share: the selection checks of the cancellation, the XML
// export and the observations, the selection ticked again, the closing's dispatch, the further
// driver through the e-document manager server, the merged DAMDFE preview, the event queries
// and the recipients of an MDF-e's e-mail, and the hand-over of shipped loads to trip monitoring.
#include "fiscal_documents/C_eDoc.h"

#include <QDateTime>
#include "fiscal_documents/C_eDoc_Sql.h"
#include "fiscal_documents/C_eDoc_TransacaoEvento.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/GlobalRegistry.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;

// The event time of a request: the server's clock in the layout's form with the connection's
// time zone.
#define KALVO_MDFE_DATA_HORA_EVENTO \
    "       TO_CHAR(SYSDATE, 'YYYY-MM-DD') || 'T' || TO_CHAR(SYSDATE, 'HH24:MI:SS') || SESSIONTIMEZONE DATA_HORA_EVENTO"

// The company's state joined from outside: a company without one keeps its MDF-e.
const char* const kSqlCancelamentoMDFe[] = {
    "SELECT M.ID_MDFE, M.SITUACAO, M.SITUACAO SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ,",
    KALVO_MDFE_DATA_HORA_EVENTO ",",
    "       M.JUSTIFICATIVA_CANCELAMENTO, M.DATA_CANCELAMENTO, NVL(M.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_MDFE,",
    "       UF.FUSO_HORARIO FUSO, M.NUMERO_PROTOCOLO PROTOCOLO",
    "  FROM KALVO_FIS.MDFE M, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO UF",
    " WHERE M.ID_MDFE = :id_mdfe",
    "   AND E.CODIGO_EMPRESA (+) = M.CODIGO_EMPRESA",
    "   AND UF.UF (+) = E.UF",
    nullptr};

// The driver inclusion opens this query too, for the event time and the protocol number. The
// closing date falls back to the server's current day while none is recorded.
const char* const kSqlEncerramentoMDFe[] = {
    "SELECT M.ID_MDFE, M.NUMERO_MDFE, M.SITUACAO, M.SITUACAO SITUACAO_MDFE, M.CHAVE_ACESSO, M.EMITENTE_CNPJ CNPJ,",
    KALVO_MDFE_DATA_HORA_EVENTO ",",
    "       M.DATA_ENCERRAMENTO, TO_CHAR(NVL(M.DATA_ENCERRAMENTO, SYSDATE), 'YYYY-MM-DD') DATA_ENCERRAMENTO_MDFE,",
    "       M.NUMERO_PROTOCOLO, M.EMITENTE_UF_CODIGO_IBGE, M.EMITENTE_MUNICIPIO_CODIGO, UF.FUSO_HORARIO",
    "  FROM KALVO_FIS.MDFE M, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO UF",
    " WHERE M.ID_MDFE = :id_mdfe",
    "   AND E.CODIGO_EMPRESA (+) = M.CODIGO_EMPRESA",
    "   AND UF.UF (+) = E.UF",
    nullptr};

// The invoicing addresses of the parties of a manifest: the recipients of its CT-e and NF-e, the
// recipient of each other document and the issuer, each address once.
const char* const kSqlEmailsMDFe[] = {
    "SELECT DISTINCT EE.EMAIL",
    "  FROM KALVO_VEN.ENTIDADE_EMAIL EE",
    " WHERE EE.TIPO_MAIL = 'FA'",
    "   AND EE.ID_ENTIDADE IN (SELECT C.DESTINATARIO_ID_ENTIDADE",
    "                            FROM KALVO_FIS.MDFE_DOCUMENTO D, KALVO_FIS.CTE C",
    "                           WHERE D.ID_MDFE = :id_mdfe AND C.ID_CTE = D.ID_CTE",
    "                          UNION",
    "                          SELECT NF.ID_ENTIDADE_DEST",
    "                            FROM KALVO_FIS.MDFE_DOCUMENTO D, KALVO_NFE.NOTA_FISCAL NF",
    "                           WHERE D.ID_MDFE = :id_mdfe AND NF.ID_NOTA_FISCAL = D.ID_NOTA_FISCAL",
    "                          UNION",
    "                          SELECT D.DESTINATARIO_ID_ENTIDADE",
    "                            FROM KALVO_FIS.MDFE_DOCUMENTO D",
    "                           WHERE D.ID_MDFE = :id_mdfe AND NVL(D.ID_CTE, 0) = 0 AND NVL(D.ID_NOTA_FISCAL, 0) = 0",
    "                          UNION",
    "                          SELECT M.EMITENTE_ID_ENTIDADE FROM KALVO_FIS.MDFE M WHERE M.ID_MDFE = :id_mdfe)",
    " ORDER BY EE.EMAIL",
    nullptr};

// Both tables must match, so an employee without an entity gives no row and is reported as not
// found. The name is cut to 60 characters.
const char* const kSqlDadosCondutorMDFe[] = {
    "SELECT E.ID_ENTIDADE, KALVO.SO_NUMERO(E.CNPJ_CPF) CPF_CNPJ, SUBSTR(E.NOME, 1, 60) NOME",
    "  FROM KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE E",
    " WHERE F.CODIGO_FUNCIONARIO = :codigo AND E.ID_ENTIDADE = F.ID_ENTIDADE",
    nullptr};

// The arrays carry no length, so the loop runs until the closing nullptr; an array without it
// would be read past its end.
QStringList linhas(const char* const* sql)
{
    QStringList out;
    for (const char* const* l = sql; *l; ++l) out << QString::fromUtf8(*l);
    return out;
}

// Closing first lets a caller hand in a query that is still open from another manifest. The
// statement must be in place before the parameter is bound, and the parameter before the query
// opens.
void abrirMDFe(plat::db::Query& q, const char* nome, const char* const* sql, double id_mdfe)
{
    q.close();
    q.setObjectName(QString::fromLatin1(nome));
    q.sql.assign(linhas(sql));
    q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    q.open();
}

} // namespace

// Reads from the current row to the end without going to the first, so the caller must position
// the selection, and finds the cursor past the last row afterwards. Returning normally means that
// at least one row was read and each one was accepted; otherwise one warning is shown and the
// operation ends silently.
void TF_eDocBase::exigirSelecaoMDFe(plat::db::DataSet& selecao, const std::function<bool(const QString&)>& aceita, const QString& antes,
                   const QString& depois)
{
    QStringList recusados;
    int linhasSelecao = 0;
    // The loop goes on after a refusal so that one warning can name them all: when a check accepts
    // only "A", the rows 10 in "A", 11 in "D" and 12 in "P" give "11,12". An inactive dataset is
    // not read at all and ends in the warning for an empty selection.
    for (; selecao.active() && !selecao.eof(); selecao.next()) {
        ++linhasSelecao;
        if (!aceita(campo(selecao, "SITUACAO_MDFE"))) recusados << campo(selecao, "NUMERO_MDFE");
    }
    if (!recusados.isEmpty()) {
        messageDlg(antes + recusados.join(u',') + depois, MsgType::Warning);
        plat::abortSilently();
    }
    if (linhasSelecao == 0) {
        messageDlg(u("Atenção! Selecione uma MDFe para prosseguir! "), MsgType::Warning);
        plat::abortSilently();
    }
}

// ---- event queries and recipients ----

void TF_eDocBase::abrirCancelamentoMDFe(plat::db::Query& q, double id_mdfe)
{
    abrirMDFe(q, "Q_CancelamentoMDFe", kSqlCancelamentoMDFe, id_mdfe);
}

void TF_eDocBase::abrirEncerramentoMDFe(plat::db::Query& q, double id_mdfe)
{
    abrirMDFe(q, "Q_EncerramentoMDFe", kSqlEncerramentoMDFe, id_mdfe);
}

// Hands out the statement unopened, so the caller binds id_mdfe. The parameter stands in each
// branch of the union under the same name.
QStringList TF_eDocBase::sqlEmailsMDFe() { return linhas(kSqlEmailsMDFe); }

// ---- selection checks ----

void TF_eDocBase::verificaSelecaoCancelamentoMDFe(plat::db::DataSet& selecao)
{
    // The test looks at the first letter only, and an empty situation is refused. The two texts
    // are set around the list of refused numbers, which is why they carry their own spaces.
    exigirSelecaoMDFe(selecao, [](const QString& s) { return s.startsWith(u'A') || s.startsWith(u'E'); },
                  u("Não é permitido o cancelamento da(s) MDFe(s) "),
                  u(" pois somente é permitido o cancelamento de MDFe Autorizadas! "));
}

void TF_eDocBase::verificaSelecaoExportaXMLMDFe(plat::db::DataSet& selecao)
{
    // Cancelled manifests pass here as well as authorised ones, while a closed one in "E" is
    // refused.
    exigirSelecaoMDFe(selecao, [](const QString& s) { return s.startsWith(u'A') || s.startsWith(u'C'); }, u("O(s) MDFe(s) "),
                  u(" selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes Autorizados ou "
                    "Cancelados! "));
}

// Unlike the checks built on exigirSelecaoMDFe, this one goes to the first row itself and stops at
// the first refusal, without naming the manifest.
void TF_eDocBase::verificaSelecaoObservacaoMDFe(plat::db::DataSet& selecao)
{
    if (!selecao.active() || selecao.isEmpty()) {
        messageDlg(u("Selecione um mdfe para prosseguir!"), MsgType::Warning);
        plat::abortSilently();
    }
    for (selecao.first(); !selecao.eof(); selecao.next())
        if (campo(selecao, "SITUACAO_MDFE") != u"D") {
            messageDlg(u("Somente é permitido alterar observações de MDFe em digitaçao!"), MsgType::Warning);
            plat::abortSilently();
        }
    // The cursor goes back to the first row, so the caller can work through the selection straight
    // after the check.
    selecao.first();
}

// ---- cancellation ----

void TF_eDocBase::btnCancelaMDFe()
{
    // Fetched outside the try because both handlers need the selection to mark the list again; a
    // failure in fetching it goes to the caller.
    plat::db::DataSet* selecao = selecionarMDFe();
    try {
        // The check reads from the current row onwards, so without this step rows before the
        // cursor would go unchecked.
        selecao->first();
        verificaSelecaoCancelamentoMDFe(*selecao);
        if (messageDlg(u("Deseja realmente Cancelar esta(s) MDFe(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        // Reached only after the check and the user's yes, so a refused selection or a no leaves
        // before anything is prepared.
        prepararCancelamento();
        gerenciaCancelamentoMDFe(*selecao);
    } catch (const plat::SilentAbort&) {
        // Nothing is logged for a silent stop; the list is only marked again. The selection check,
        // for one, has already shown its warning by then.
        restaurarSelecaoMDFe(*selecao);
    } catch (const std::exception& e) {
        // The list is restored before the error is logged, so if the restoring logs a failure of
        // its own, the original error still stands last in red.
        restaurarSelecaoMDFe(*selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

// ---- closing ----

void TF_eDocBase::encerrarFacade()
{
    // The closing exists for manifests only, so on another tab the call ends without a question or
    // a message.
    if (!abaMDFeAtiva()) return;
    if (messageDlg(u("Deseja realmente Encerrar esta(s) MDFe(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    RichProgresso->clear();
    habilitarBotoes(false, false);
    // The destructor enables the buttons on each way out, also when an exception leaves the
    // method. It is declared before the selection is fetched, so a failure there can't leave the
    // screen locked.
    struct Volta { TF_eDocBase* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    plat::db::DataSet* selecao = selecionarMDFe();
    try {
        gerenciaEncerramentoMDFe(*selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoMDFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoMDFe(*selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

// Closes one manifest: read its data, send the event, commit, ask for the resulting state and
// record that. Failures are raised again after the rollback, so the caller decides about the
// remaining manifests.
void TF_eDocBase::encerrarMDFe(double id_mdfe)
{
    plat::db::Query q;
    abrirEncerramentoMDFe(q, id_mdfe);
    // The situation is the one just read from the database, not the one in the list, so a change
    // made since the list was opened is noticed. A manifest that is gone gets the same warning,
    // and the method then returns normally.
    if (q.isEmpty() || campo(q, "SITUACAO_MDFE") != u"A") {
        messageDlg(u("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!"), MsgType::Warning);
        return;
    }
    exibirLog(u("Configurando Encerramento..."), clBlack);
    TTransacaoEvento transacao;
    try {
        exibirLog(u("Carregando dados Encerramento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        enviarEncerramentoMDFe(q);
        exibirLog(u("Processando retorno..."), clBlack);
        // Committed before the consult, so a consult that fails comes too late to take back the
        // work done with the sending. The situation is written afterwards in a block that commits
        // by itself.
        transacao.commit();
        // What is recorded comes from the consult, not from the closing's own reply.
        const U_ControleTipoDocumento::TRetornoManager consultado = consultarEncerramentoMDFe(q);
        // Writes only when the consult reports "E"; with another situation the row stays as it is,
        // and the line below still shows the user what came back.
        setarMDFeEncerrada(consultado);
        exibirRetornoMDFe(consultado);
    } catch (const std::exception& e) {
        // A silent stop skips the dialog but still takes the rollback and is raised again like
        // other failures.
        if (!dynamic_cast<const plat::SilentAbort*>(&e))
            messageBox(u("Ocorreu um erro durante o Encerramento da MDFe.") + QStringLiteral("\r")
                           + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"),
                       caption(), Btn::Ok, MsgType::Error);
        transacao.rollback();
        throw;
    }
}

// ---- a further driver ----

plat::Variant TF_eDocBase::pesquisarCondutor()
{
    // The search form is a shared global, created at first use and kept for later searches.
    if (!C_PesquisaGlobal5::F_PesquisaGlobal5) createForm(C_PesquisaGlobal5::F_PesquisaGlobal5);
    // Offers only employees whose function is the one set for drivers in the configuration table.
    // The first column, the employee code, is what incluirCondutorMDFe then looks the driver up
    // by.
    return C_PesquisaGlobal5::F_PesquisaGlobal5->Open(
        u("SELECT F.CODIGO_FUNCIONARIO \"Código\", KALVO.SO_NUMERO(E.CNPJ_CPF) \"CPF\", E.NOME \"Nome\""
          "  FROM KALVO_RH.FUNCIONARIO F, KALVO_VEN.ENTIDADE E"
          " WHERE E.ID_ENTIDADE = F.ID_ENTIDADE"
          "   AND F.CODIGO_FUNCAO = (SELECT CODIGO_FUNCAO_MOTORISTA FROM KALVO.CONFIG_KALVO)"
          " ORDER BY F.CODIGO_FUNCIONARIO"),
        1, campoPadraoPesquisaCondutor(), 3, C_PesquisaGlobal5::pgWordSearch, QString());
}

void TF_eDocBase::btnInserirCondutorClick()
{
    try {
        // Runs ahead of the driver search, so a failure in selecting ends the click before the
        // search form opens.
        selecionarMDFe();
        incluirCondutorMDFe();
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDocBase::incluirCondutorMDFe()
{
    const plat::Variant codigo = pesquisarCondutor();
    // An empty choice ends the inclusion without a message, before anything is sent or written.
    if (codigo.isEmptyOrNull()) return;
    plat::db::Query condutor;
    condutor.setObjectName(QStringLiteral("Q_DadosCondutorMDFe"));
    condutor.sql.assign(linhas(kSqlDadosCondutorMDFe));
    condutor.param(QStringLiteral("codigo")).setAsFloat(codigo.toDouble());
    condutor.open();
    exibirLog(u("Configurando a Inserção do Condutor..."), clBlack);
    if (condutor.isEmpty()) {
        exibirLog(u("Condutor ") + codigo.toString() + u("não localizado..."), clRed);
        return;
    }
    // The driver is looked up once, ahead of the loop, and then added to each selected manifest in
    // turn.
    plat::db::DataSet& sel = *selecionarMDFe();
    for (sel.first(); !sel.eof(); sel.next()) {
        if (campo(sel, "SITUACAO_MDFE") != u"A") {
            messageDlg(u("Atenção! Somente é permitido inserir um novo condutor para uma MDFe na situação \"Autorizada\"!"),
                       MsgType::Warning);
            RichProgresso->clear();
            // The first manifest that isn't authorised ends the loop; those handled before it keep
            // their driver, because each was committed on its own.
            break;
        }
        const double id = numero(sel, "ID_MDFE");
        exibirLog(u("Configurando a Inserção do Condutor..."), clBlack);
        // One transaction for each manifest: a failure undoes only the current one and leaves the
        // earlier ones recorded.
        TTransacaoEvento transacao;
        try {
            plat::db::Query evento;
            // This query supplies the event time and the authorisation's protocol, while the
            // access key comes from the selection.
            abrirEncerramentoMDFe(evento, id);
            // Each value is encoded: a name holding "&" or "=" must not cut or add fields.
            const QString corpo = QStringLiteral("ChaveNota=") + CodificaURL(campo(sel, "CHAVE_ACESSO")) + QStringLiteral("&DHEvento=")
                                  + CodificaURL(campo(evento, "DATA_HORA_EVENTO")) + QStringLiteral("&NumProtocolo=")
                                  + CodificaURL(campo(evento, "NUMERO_PROTOCOLO"))
                                  + QStringLiteral("&SequenciaEvento=1&Documento=ICO&NomeCondutor=")
                                  + CodificaURL(campo(condutor, "NOME")) + QStringLiteral("&CPFCondutor=")
                                  + CodificaURL(campo(condutor, "CPF_CNPJ"));
            exibirLog(u("Carregando dados Condutor..."), clBlack);
            exibirLog(u("Recebendo Retorno..."), clBlack);
            U_ClienteManager::TClienteManager& m = managerCondutorMDFe();
            // The reply is checked before the insert, so an error raised by the check keeps the
            // driver out of the manifest's table.
            m.validaException(m.postForm(QStringLiteral("/ManagerAPIWeb/mdfe/inccond"), {corpo}));
            gravarCondutorMDFe(condutor, id);
            transacao.commit();
        } catch (const plat::SilentAbort&) {
            transacao.rollback();
            // Raised again so that the loop ends; the button's handler then swallows it without a
            // log line.
            throw;
        } catch (const std::exception& e) {
            // Whether the dialog appears is the back-end's choice; the rollback and the error
            // raised below happen in both cases.
            if (dialogoFalhaCondutor())
                messageBox(u("Ocorreu um erro durante a Inserção do Condutor na MDFe.") + QStringLiteral("\r")
                               + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"),
                           caption(), Btn::Ok, MsgType::Error);
            transacao.rollback();
            erro(textoDe(e));
        }
    }
}

// Doesn't commit: the insert belongs to the caller's transaction and disappears with its rollback.
// Without a driver row it does nothing.
void TF_eDocBase::gravarCondutorMDFe(plat::db::DataSet& condutor, double id_mdfe)
{
    if (!condutor.active() || condutor.isEmpty()) return;
    plat::db::Query q;
    q.sql.assign({QStringLiteral("INSERT INTO KALVO_FIS.MDFE_MOTORISTA (ID_MDFE_MOTORISTA, ID_MDFE, ID_ENTIDADE, NOME, CPF)"),
                  QStringLiteral("VALUES (KALVO_FIS.SQ_MDFE_MOTORISTA.NEXTVAL, :id_mdfe, :id_entidade, :nome, :cpf)")});
    q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    // Handed on as the field's own value rather than through a number, so no conversion to
    // floating point is made here.
    q.param(QStringLiteral("id_entidade")).setValue(condutor.field(QStringLiteral("ID_ENTIDADE")).value());
    q.param(QStringLiteral("nome")).setAsString(campo(condutor, "NOME"));
    q.param(QStringLiteral("cpf")).setAsString(campo(condutor, "CPF_CNPJ"));
    q.execSql();
}

// ---- the DAMDFE preview ----

void TF_eDocBase::previewMDFe()
{
    // The guard is set up before the buttons are disabled, so they come back on each way out,
    // including the silent stop for an empty selection.
    struct Volta { TF_eDocBase* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = *selecionarMDFe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        plat::abortSilently();
    }
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    QStringList pulados, arquivos;
    for (sel.first(); !sel.eof(); sel.next()) {
        const QString s = campo(sel, "SITUACAO_MDFE");
        // Two conditions must meet for a manifest to be skipped: it is not closed, authorised or
        // cancelled, and its emission form is 1. One in "P" with form 1 is left out, while one in
        // "P" with form 2, contingency, is exported.
        if (s != u"E" && s != u"A" && s != u"C" && inteiro(sel, "FORMA_EMISSAO") == 1) {
            pulados << campo(sel, "NUMERO_MDFE");
            continue;
        }
        const QString arquivo = exportarDamdfeTemporario(sel, pasta);
        // An empty path means that no file came out. Such a manifest is not merged, and it isn't
        // named in the warning either, which lists only the skipped ones.
        if (!arquivo.isEmpty()) arquivos << arquivo;
    }
    const QString aviso = u("Os Documentos ") + pulados.join(QStringLiteral(", "))
                          + u(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!");
    // With skipped numbers there are two wordings: alone when nothing at all was exported, and
    // with the added sentence when other documents were. Without skipped numbers no warning
    // appears.
    if (arquivos.isEmpty() && !pulados.isEmpty()) messageDlg(aviso, MsgType::Warning);
    else if (!pulados.isEmpty()) messageDlg(aviso + QStringLiteral("\r") + u("OS outros Documentos Selecionados foram impressos!"), MsgType::Warning);
    // Leaves before the merge, which would have no input.
    if (arquivos.isEmpty()) return;
    QString mesclado;
    // The time down to the second is part of the name, so previews made in different seconds get
    // different files. The last argument receives the merged file's path, which is then opened.
    U_KALVO::MesclaPDFs(arquivos, QStringLiteral("MDFe") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"))
                                      + QStringLiteral(".pdf"),
                        mesclado);
    U_KALVO::AbreArquivo(mesclado);
}

// ---- trip monitoring ----

void TF_eDocBase::integrarMonitoramentoViagem()
{
    // The caller must have put the shipment numbers under IN-list key 14. Shipments of companies
    // that don't use trip monitoring, or use it with a layout other than "T" or "A", drop out in
    // the query itself.
    plat::db::Query q;
    q.setObjectName(QStringLiteral("Q_RomaneioEnvioMonitoramentoViagem"));
    q.sql.assign({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO, NVL(PV.UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM,"),
        QStringLiteral("       ") + sqlContaNotasRomaneio("G", "POSSUI_NOTA_PENDENTES") + QStringLiteral(","),
        QStringLiteral("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14)"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA = R.CODIGO_EMPRESA"),
        QStringLiteral("   AND PV.UTILIZA_MONITORAMENTO_VIAGEM = 1 AND PV.LAYOUT_INTEGRACAO IN ('T', 'A')"),
        QStringLiteral(" ORDER BY R.SEQUENCIAL_ROMANEIO")});
    q.open();
    // Without such a shipment the log stays untouched, so users of companies without trip
    // monitoring see nothing of this step.
    if (q.isEmpty()) return;
    exibirLog(u("Iniciando Integração"), clBlack);
    using trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens;
    for (q.first(); !q.eof(); q.next()) {
        // A status that is not "P" counts when it reads as the number 0; any other text (not a
        // number) is simply not a shipment to send, and the next one is tried.
        const QString status = campo(q, "STATUS_MONITORAMENTO").trimmed();
        // The flag is needed because toInt returns 0 for text that isn't a number: "0" gives 0
        // with the flag true and is sent, "X" gives 0 with the flag false and is not, and "1"
        // fails on its value.
        bool numerico = false;
        const int valor = status.toInt(&numerico);
        // The shipment also waits while its count of pending invoices is above zero.
        if (inteiro(q, "UTILIZA_MONITORAMENTO_VIAGEM") != 1 || inteiro(q, "POSSUI_NOTA_PENDENTES") > 0
            || !(status == u"P" || (numerico && valor == 0)))
            continue;
        // Fixed notation without decimals keeps long numbers readable: the default format has six
        // significant digits and would turn 1234567 into 1.23457e+06.
        const QString romaneio = QString::number(numero(q, "SEQUENCIAL_ROMANEIO"), 'f', 0);
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            const QString nome = QString::fromLatin1(ITF_IntegracaoMonitoramentoViagens::kNome);
            const auto* fabrica = GlobalRegistry::callable<ITF_IntegracaoMonitoramentoViagens::Fabrica>(nome);
            std::unique_ptr<ITF_IntegracaoMonitoramentoViagens> tela = fabrica ? (*fabrica)(this) : nullptr;
            // A missing factory and one that returns nothing end in the same error. It is caught
            // below, so it is logged for this shipment and the loop goes on.
            if (!tela) erro(GlobalRegistry::unavailableText(nome));
            // The plain pointer must be taken before the move, which leaves "tela" empty. From
            // then on the list in this object owns the screen, which therefore outlives this pass
            // of the loop.
            ITF_IntegracaoMonitoramentoViagens* t = tela.get();
            telasMonitoramento_.push_back(std::move(tela));
            // Company and shipment are set before the screen is shown and its send button
            // triggered, so both are in place when those two steps run.
            t->vCodigoEmpresa = codigoEmpresaPrincipal();
            t->vSequencialRomaneio = numero(q, "SEQUENCIAL_ROMANEIO");
            t->FormShow();
            t->btn_EnviaClick();
            // Read after the send, so the text is the screen's reply; it goes to the log whether
            // the trip was accepted or not.
            const QString texto = t->memoRetorno();
            if (t->vViagemFaturada()) {
                exibirLog(u("Envio da Integração Concluída!"), clGreen);
                exibirLog(texto, clGreen);
            } else {
                exibirLog(u("Erro: ") + texto, clRed);
            }
        } catch (const plat::SilentAbort&) {
            // A silent stop ends the whole run, whereas another failure is logged with the
            // shipment's number and the next shipment is tried.
            throw;
        } catch (const std::exception& e) {
            exibirLog(u("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ")
                          + textoDe(e),
                      clRed);
        }
    }
}

} // namespace C_eDoc
