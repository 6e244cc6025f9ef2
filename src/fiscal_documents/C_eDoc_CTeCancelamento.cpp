// The CT-e steps both manager back-ends share: the cancellation selection check, the cancel
// button's CT-e branch (the run itself is the back-end's), the selection marked again in the list
// after an operation, and the cargo-insurance endorsement after a send,
// resolve or cancellation (the selection, then the cancelled CT-e whose endorsement cancellation
// is still pending at an insurer that retries), with the insurer's answer written to the CT-e's
// insurance rows, the trip order's and the MDF-e's.
#include "fiscal_documents/C_eDoc.h"

#include <vector>
#include <QDate>

#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/U_KALVO.h"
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
using U_ClienteManager::TColor;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using fiscal_dialogs::api::TAverbarCTe;
using fiscal_dialogs::api::TTipoRetorno;
using fiscal_dialogs::api::TXMLAverbacao;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;

// One statement on the shared connection with the CT-e and the answer's values bound.
void executarComCTe(const QStringList& sql, double id_cte, const std::vector<std::pair<const char*, QString>>& textos = {})
{
    // Binding walks the parameters by position and compares names without regard to case, so a
    // statement that uses :id_cte twice is served however often the query lists it. An entry of
    // textos the statement does not mention is ignored, which lets one list of values feed several
    // statements.
    plat::db::Query q;
    q.sql.assign(sql);
    for (int i = 0; i < q.paramCount(); ++i) {
        plat::db::Param& p = q.params[i];
        if (p.name().compare(QStringLiteral("id_cte"), Qt::CaseInsensitive) == 0) p.setAsFloat(id_cte);
        for (const auto& [nome, valor] : textos)
            if (p.name().compare(QString::fromLatin1(nome), Qt::CaseInsensitive) == 0) p.setAsString(valor);
    }
    q.execSql();
}

// The first id of a one-column query, 0 when none.
double primeiroId(const QStringList& sql, double id_cte, const QString& protocolo)
{
    // Both statements passed here must contain :id_cte and :protocolo. They order by the id they
    // select, so the row read is the lowest match.
    plat::db::Query q;
    q.sql.assign(sql);
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.param(QStringLiteral("protocolo")).setAsString(protocolo);
    q.open();
    // 0 is the "none" answer the callers compare against, so the selected column has to be an id
    // that is never 0.
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}

// The registration's date for 'DD/MM/YYYY HH24:MI:SS': the reply's (the insurer sends it as
// YYYY-MM-DD; a DD/MM/YYYY one is taken as it is), else the server's time.
QString dataAverbacao(const TXMLAverbacao& r)
{
    // The result is bound as text and parsed by Oracle with 'DD/MM/YYYY HH24:MI:SS', so both ways
    // out have to give that shape.
    const QString data = r.DataAverbacao.trimmed();
    if (!data.isEmpty()) {
        const QDate iso = QDate::fromString(data, QStringLiteral("yyyy-MM-dd"));
        // "2024-03-05" with the time "14:20:00" becomes "05/03/2024 14:20:00". A date that does
        // not parse as year-month-day is passed on unchanged, with the time after it.
        return (iso.isValid() ? iso.toString(QStringLiteral("dd/MM/yyyy")) : data) + QStringLiteral(" ") + r.HoraAverbacao.trimmed();
    }
    // This pattern writes the month as mm and the minutes as nn. The Qt pattern above needs MM for
    // the month, so the two cannot be swapped.
    return U_KALVO::DataHoraServidor().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

} // namespace

// ---- cancellation check and selection ----

void TF_eDocBase::setarSituacaoCTeProcessamento(double id_cte)
{
    // The block commits in the same call, so other sessions see the CT-e as 'P' at once and a
    // later rollback does not undo it. The commit also closes whatever else the session had
    // pending. The current situation is not tested here.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.cte set situacao = 'P', usuario_transmissao = trim(user) where id_cte = :id_cte;"),
                  QStringLiteral("  commit;"), QStringLiteral("end;")});
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        // A silent abort goes on unchanged, so the outer handlers can still tell it from a real
        // error and add no message to it.
        throw;
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a CTe em processamento") + QStringLiteral("\r") + textoDe(e));
    }
}

// The loop starts at the row the cursor is on, so the caller has to call first() before, as
// btnCancelaCTe does. The cursor is left at the end. Each refusal shows its message and then
// aborts silently, so a normal return means the selection passed.
void TF_eDocBase::verificaSelecaoCancelamentoCTe(plat::db::DataSet& selecao)
{
    QStringList naoAutorizadas;
    int linhasSelecao = 0, scan = 0;
    for (; selecao.active() && !selecao.eof(); selecao.next()) {
        ++linhasSelecao;
        // The numbers of the refused CT-e are gathered so that one message names them together:
        // with 101 in 'A', 102 in 'C' and 103 in 'P' the text lists "102,103".
        if (campo(selecao, "SITUACAO") != u"A") naoAutorizadas << campo(selecao, "NUMERO_DOCUMENTO");
        if (inteiro(selecao, "FORMA_EMISSAO") == 3) ++scan;
    }
    if (!naoAutorizadas.isEmpty()) {
        messageDlg(u("Não é permitido o cancelamento da(s) CTe(s) ") + naoAutorizadas.join(u',')
                       + u(" pois somente é permitido o cancelamento de CTe Autorizadas! "),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // An inactive dataset never enters the loop, so it ends here with the same message as an empty
    // selection.
    if (linhasSelecao == 0) {
        messageDlg(u("Atenção! Selecione uma CTe para prosseguir! "), MsgType::Warning);
        plat::abortSilently();
    }
    // The test reads the NF-e mode, which is never 3: a CT-e sent in SCAN is always refused.
    if (obterFormaEmissaoNFe().codigo != 3 && scan > 0) {
        messageDlg(u("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe selecionada transmitida em "
                     "Contigência SCAN "),
                   MsgType::Warning);
        plat::abortSilently();
    }
}

namespace {

// Reading rewinds the dataset and leaves it at the end, so a caller that walks the rows afterwards
// must call first() again. An inactive dataset gives an empty list.
std::vector<double> idsCTe(plat::db::DataSet& selecao)
{
    std::vector<double> ids;
    if (selecao.active())
        for (selecao.first(); !selecao.eof(); selecao.next()) ids.push_back(numero(selecao, "ID_CTE"));
    return ids;
}

} // namespace

// The ids are read out completely before marcarCTe closes and reopens the main list, so the reload
// cannot disturb the reading.
void TF_eDocBase::restaurarSelecaoCTe(plat::db::DataSet& selecao) { marcarCTe(idsCTe(selecao)); }

void TF_eDocBase::marcarCTe(const std::vector<double>& ids)
{
    // Failures are logged and not passed on, because this runs inside the catch blocks of
    // btnCancelaCTe and averbarCTeSelecionados, where a new exception would replace the handling
    // in progress.
    try {
        plat::db::DataSet* principal = datasetPrincipal();
        if (!principal) return;
        // Reopening brings in the situations changed by the operation. The ticks are then set row
        // by row from the ids.
        principal->close();
        principal->open();
        for (double id : ids) {
            // A CT-e that is no longer in the reloaded list, for instance because its new
            // situation falls outside the filter, is passed over.
            if (!principal->locate(QStringLiteral("ID_CTE"), plat::Variant(id))) continue;
            principal->edit();
            principal->field(QStringLiteral("SEL")).setValue(plat::Variant(1));
            principal->post();
        }
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clBlack);
    }
}

bool TF_eDocBase::tituloReceberBaixadoCTe(double id_cte)
{
    // One title with any amount received is enough: two titles with 0.00 and 50.00 received count
    // 1 and give true. COUNT gives a row even when the CT-e has no titles, so field(0) can be read
    // without an isEmpty test.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_FIS.CTE_TITULO_RECEBER T"),
                  QStringLiteral(" WHERE T.ID_CTE = :id_cte"),
                  QStringLiteral("   AND KALVO_fin.pkg_titulo_receber.valor_recebido_todos(T.SEQUENCIAL_TITULO_RECEBER) > 0")});
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.open();
    return q.field(0).asInteger() > 0;
}

bool TF_eDocBase::podeCancelarCTe(const QString& situacao, double id_cte)
{
    // The three tests stop at the first refusal, and the one that needs no query comes first.
    // Unlike verificaSelecaoCancelamentoCTe, a refusal returns false and does not abort, so the
    // caller decides what follows.
    if (situacao != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!"), MsgType::Warning);
        return false;
    }
    if (mdfeAtivoDocumento(int(id_cte), 0)) {
        // The message takes the situation from Q_MDFeDocumentos, so the mdfeAtivoDocumento call
        // just before must leave that query open on the MDF-e it found.
        messageDlg(u("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a situação \"")
                       + campo(*Q_MDFeDocumentos, "DESCRICAO_SITUACAO") + u("\"!"),
                   MsgType::Warning);
        return false;
    }
    if (tituloReceberBaixadoCTe(id_cte)) {
        messageDlg(u("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a baixa do "
                     "Titulo se quiser continuar o Cancelamento!\""),
                   MsgType::Warning);
        return false;
    }
    return true;
}

// ---- the cancel button's CT-e branch ----

void TF_eDocBase::prepararCancelamento()
{
    // The query is closed before the company parameter changes and opened again after it, so the
    // sales parameters read during the run belong to the current main company.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    Q_ParametrosVendas->open();
    RichProgresso->clear();
    // respostaCancelamento is shared outside the object. Clearing it keeps the justification and
    // the flag of an earlier cancellation from being taken as the answer for this one.
    C_eDoc::respostaCancelamento.justificativa.clear();
    C_eDoc::respostaCancelamento.cancelamento_nota = false;
    habilitarBotoes(false, false);
}

void TF_eDocBase::btnCancelaCTe()
{
    plat::db::DataSet* selecao = selecionarCTe();
    try {
        // The check reads from the current row on, so without this rewind rows above the cursor
        // would escape it.
        selecao->first();
        verificaSelecaoCancelamentoCTe(*selecao);
        // Answering No leaves before anything is prepared. The ticks are untouched, so nothing
        // needs restoring.
        if (messageDlg(u("Deseja realmente Cancelar esta(s) CTe(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        prepararCancelamento();
        try {
            gerenciaCancelamentoCTe(*selecao);
        } catch (...) {
            // A run that fails midway may already have cancelled some of the CT-e, so the
            // insurance step still runs before the error goes on to the outer handlers. The
            // selection is asked for again because averbarListaCTe decides by each row's SITUACAO,
            // which the run may have changed.
            if (averbarSeguroCTe) averbarSeguroCTe(*selecionarCTe());
            throw;
        }
        if (averbarSeguroCTe) averbarSeguroCTe(*selecionarCTe());
    } catch (const plat::SilentAbort&) {
        // The reason for a silent abort was already shown where it was raised, so only the ticks
        // are restored and nothing is logged.
        restaurarSelecaoCTe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoCTe(*selecao);
        escreverLog(QString(), clRed);
        escreverLog(textoDe(e), clRed);
    }
}

// ---- endorsement ----

void TF_eDocBase::averbarCTeSelecionados(plat::db::DataSet& selecao, bool consultarStatus)
{
    // The user's selection is ticked again afterwards, not the pending list the second step
    // reopens the selection query with.
    const std::vector<double> marcados = idsCTe(selecao);
    try {
        // The service status is asked only when there is something to send. An empty selection
        // goes straight on to the pending cancellations.
        if (consultarStatus && selecao.active() && !selecao.isEmpty()) consultarStatusServicoCTe();
        // The selection has to be worked through before the pending list is requested, because
        // selecionarCTeAverbacaoPendente replaces the ids under key 1 and reopens
        // Q_CTeSelecionado. An exception here also skips the pending step.
        averbarListaCTe(selecao);
        averbarListaCTe(*selecionarCTeAverbacaoPendente());
        marcarCTe(marcados);
    } catch (const plat::SilentAbort&) {
        marcarCTe(marcados);
    } catch (const std::exception& e) {
        marcarCTe(marcados);
        exibirLog(textoDe(e), clRed);
    }
}

plat::db::DataSet* TF_eDocBase::selecionarCTeAverbacaoPendente()
{
    // The query is created on first use and kept. Its day window counts both ends: issued on the
    // 10th with 5 days, a CT-e is still picked on the 15th and no longer on the 16th. An insurer
    // without a day count gets 0, which leaves the issue day only.
    if (!Q_CtePendenteAverbacaoSeguro_) {
        Q_CtePendenteAverbacaoSeguro_ = std::make_unique<plat::db::Query>();
        Q_CtePendenteAverbacaoSeguro_->setObjectName(QStringLiteral("Q_CtePendenteAverbacaoSeguro"));
        // Cancelled CT-e whose first qualifying insurance row still waits for the cancellation at
        // an insurer that retries within its days from the issue.
        Q_CtePendenteAverbacaoSeguro_->sql.assign(
            {QStringLiteral("SELECT C.ID_CTE"),
             QStringLiteral("  FROM KALVO_FIS.CTE C, KALVO_FIS.CTE_SEGURO S, KALVO_FIS.SEGURADORA G"),
             QStringLiteral(" WHERE C.SITUACAO = 'C'"),
             QStringLiteral("   AND S.ID_CTE = C.ID_CTE"),
             QStringLiteral("   AND S.ID_CTE_SEGURO = (SELECT MIN(S2.ID_CTE_SEGURO) FROM KALVO_FIS.CTE_SEGURO S2"),
             QStringLiteral("                           WHERE S2.ID_CTE = C.ID_CTE AND S2.RESPONSAVEL_SEGURO = 4"),
             QStringLiteral("                             AND S2.SITUACAO_AVERBACAO = 'P' AND S2.XML_RETORNO_AVERBACAO IS NOT NULL)"),
             QStringLiteral("   AND G.CODIGO_SEGURADORA = S.CODIGO_SEGURADORA"),
             QStringLiteral("   AND NVL(G.BO_ENVIAR_AVERBACAO_PENDENTE, 0) = 1"),
             QStringLiteral("   AND ABS(TRUNC(SYSDATE) - TRUNC(C.DATA_EMISSAO)) <= NVL(G.NUMERO_DIA_ENVIO, 0)"),
             QStringLiteral(" ORDER BY C.ID_CTE")});
    }
    // Key 1 is emptied first, so the ids of the user's selection do not mix with the pending ones.
    U_KALVO::LimpaClausulaIn(1);
    plat::db::Query& pendentes = *Q_CtePendenteAverbacaoSeguro_;
    pendentes.close();
    pendentes.open();
    for (pendentes.first(); !pendentes.eof(); pendentes.next())
        U_KALVO::InsereClausulaIn(1, plat::Variant(numero(pendentes, "ID_CTE")));
    pendentes.close();
    // An open query keeps the rows it fetched, so it is closed and opened again to pick up the ids
    // just inserted.
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

void TF_eDocBase::averbarListaCTe(plat::db::DataSet& lista)
{
    // This test comes before the registry lookup, so a list that is not open raises no complaint
    // about the dialog.
    if (!lista.active()) return;
    const auto* averbar = fiscal_dialogs::api::DialogRegistry::callable<TAverbarCTe>(QStringLiteral("averbarCTe"));
    // The pointer is dereferenced inside the loop, so erro has to leave by exception here.
    if (!averbar) erro(fiscal_dialogs::api::DialogRegistry::unavailableText(QStringLiteral("averbarCTe")));
    for (lista.first(); !lista.eof(); lista.next()) {
        const double id_cte = numero(lista, "ID_CTE");
        // The row's own situation picks the request: 'C' asks for the cancellation of the
        // endorsement (1), anything else for the endorsement (0). One list may therefore hold both
        // kinds.
        const bool cancelando = campo(lista, "SITUACAO") == u"C";
        const QString rotulo = cancelando ? u("Cancelamento Averbação") : u("Averbado");
        // A fresh reply for each CT-e keeps the protocol or error text of the previous one from
        // showing up in this one's row or log.
        TXMLAverbacao retorno;
        (*averbar)(cancelando ? 1 : 0, retorno, id_cte);
        QString linha;
        // The defaults describe an answer that is stored and logged in green. The cases below
        // state only where they differ.
        TColor cor = clGreen;
        bool gravar = true;
        switch (retorno.tipoRetorno) {
        case TTipoRetorno::trAverbado:
            linha = u("Averbação Seguro. CTe ") + retorno.NumDoc + u(" ") + rotulo + u(" com Sucesso! Protocolo Averbação: ")
                    + retorno.ProtocoloAverbacao;
            break;
        case TTipoRetorno::trErroAverbacao:
            cor = clRed;
            // Error 001 is shown in the log but leaves the insurance rows as they were. Other
            // error codes keep gravar on and go to gravarRetornoAverbacao.
            if (retorno.CodigoErro == u"001") {
                gravar = false;
                linha = u("Averbação Seguro. CTe ") + retorno.NumDoc + u(". Erro: ") + retorno.CodigoErro + u(" | ")
                        + retorno.DescCompletaErro;
            } else {
                linha = u("Averbação Seguro. CTe ") + campo(lista, "NUMERO_DOCUMENTO") + u(". Erro: ") + retorno.CodigoErro
                        + u(" | ") + retorno.DescCompletaErro;
            }
            break;
        case TTipoRetorno::trTeste:
            linha = u("Averbação Seguro. CTe ") + retorno.NumDoc + u(" Averbado com Sucesso! Protocolo Averbação: ")
                    + retorno.ProtocoloAverbacao;
            break;
        case TTipoRetorno::trNaoUtilizaWebService:
        case TTipoRetorno::trNaoPossuiSeguradora:
            // With no web service or no insurer there is nothing to record, and linha stays empty,
            // so the log stays silent too.
            gravar = false;
            break;
        }
        if (gravar) {
            // Each CT-e's answer is committed at once: the insurer holds it already, and a later
            // rollback of the session must not lose it.
            plat::db::Query q;
            plat::db::Database* db = q.database();
            // propria remembers whether this loop opened the transaction. A failure rolls back
            // only in that case; one opened by the caller is left for the caller to undo.
            const bool propria = db && !db->inTransaction();
            if (propria) db->startTransaction();
            try {
                gravarRetornoAverbacao(retorno, cancelando, id_cte);
                if (db && db->inTransaction()) db->commit();
            } catch (...) {
                if (propria && db->inTransaction()) db->rollback();
                // An error while storing ends the whole list: the CT-e after this one are not
                // sent, while those before it stay committed.
                throw;
            }
        }
        // The log line comes after the commit, so a success message is not shown for an answer
        // that could not be stored.
        if (!linha.isEmpty()) {
            exibirLog(QString(), cor);
            exibirLog(linha, cor);
        }
    }
}

void TF_eDocBase::gravarRetornoAverbacao(const TXMLAverbacao& retorno, bool cancelando, double id_cte)
{
    const int tipo = static_cast<int>(retorno.tipoRetorno);
    // The choice rests on the numeric values of TTipoRetorno: 0 and 2 go on to the full update,
    // others only mark the rows 'P'. Reordering that enum would change what is stored here.
    const bool pendente = tipo != 0 && tipo != 2;
    if (pendente) {
        executarComCTe({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE = :id_cte")}, id_cte);
        return;
    }
    const QString usuario = U_KALVO::UsuarioAtual();
    // The values are shared by the updates below, and each statement binds the names it contains.
    const std::vector<std::pair<const char*, QString>> valores = {
        {"xml", retorno.XML}, {"protocolo", retorno.ProtocoloAverbacao}, {"usuario", usuario}, {"data", dataAverbacao(retorno)}};
    if (cancelando) {
        executarComCTe({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO"),
                        QStringLiteral("   SET XML_RETORNO_CANCELAMENTO = :xml, NUMERO_AVERBACAO = :protocolo,"),
                        QStringLiteral("       USUARIO_CANCELAMENTO = :usuario, DATA_CANCELAMENTO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),"),
                        QStringLiteral("       SITUACAO_AVERBACAO = 'C'"),
                        QStringLiteral(" WHERE ID_CTE = :id_cte")},
                       id_cte, valores);
        // The MDF-e entry is matched by the protocol in this reply together with the CT-e being
        // among the MDF-e's documents. If several match, the one with the lowest id is removed.
        const double averbacao = primeiroId(
            {QStringLiteral("SELECT A.ID_MDFE_SEGURO_AVERBACAO"),
             QStringLiteral("  FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO A, KALVO_FIS.MDFE_SEGURO S, KALVO_FIS.MDFE_DOCUMENTO D"),
             QStringLiteral(" WHERE A.NUMERO_AVERBACAO = :protocolo AND S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO"),
             QStringLiteral("   AND D.ID_MDFE = S.ID_MDFE AND D.ID_CTE = :id_cte"),
             QStringLiteral(" ORDER BY A.ID_MDFE_SEGURO_AVERBACAO")},
            id_cte, retorno.ProtocoloAverbacao);
        if (averbacao != 0) {
            plat::db::Query exclui;
            exclui.setObjectName(QStringLiteral("Q_ExcluiAverbacao"));
            exclui.sql.assign({QStringLiteral("DELETE FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO WHERE ID_MDFE_SEGURO_AVERBACAO = :id_mdfe_seguro_averbacao")});
            exclui.param(QStringLiteral("id_mdfe_seguro_averbacao")).setAsFloat(averbacao);
            exclui.execSql();
        }
        // The statements below belong to an endorsement and would set the rows back to 'A', so a
        // cancellation ends here.
        return;
    }
    executarComCTe({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO"),
                    QStringLiteral("   SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :xml, NUMERO_AVERBACAO = :protocolo,"),
                    QStringLiteral("       USUARIO_AVERBACAO = :usuario, DATA_AVERBACAO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),"),
                    QStringLiteral("       SITUACAO_AVERBACAO = 'A'"),
                    QStringLiteral(" WHERE ID_CTE = :id_cte")},
                   id_cte, valores);
    // Only the trip order rows of insurers that also appear in the CT-e's own insurance rows get
    // the number. The subquery repeats :id_cte, which executarComCTe allows for.
    executarComCTe({QStringLiteral("UPDATE KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO PS SET PS.NUMERO_AVERBACAO = :protocolo"),
                    QStringLiteral(" WHERE PS.ID_CTE_VIAGEM_PEDIDO IN (SELECT P.ID_CTE_VIAGEM_PEDIDO FROM KALVO_FIS.CTE_VIAGEM_PEDIDO P"),
                    QStringLiteral("                                   WHERE P.ID_CTE = :id_cte)"),
                    QStringLiteral("   AND PS.CODIGO_SEGURADORA IN (SELECT S.CODIGO_SEGURADORA FROM KALVO_FIS.CTE_SEGURO S WHERE S.ID_CTE = :id_cte)")},
                   id_cte, {{"protocolo", retorno.ProtocoloAverbacao}});
    // NOT EXISTS keeps a repeated answer from adding the same number twice to one insurance row.
    // If row 10 already has it and row 11 does not, 11 is returned; if each has it, or the CT-e is
    // on no MDF-e, the result is 0 and nothing is inserted.
    const double seguro = primeiroId(
        {QStringLiteral("SELECT S.ID_MDFE_SEGURO"),
         QStringLiteral("  FROM KALVO_FIS.MDFE_SEGURO S, KALVO_FIS.MDFE_DOCUMENTO D"),
         QStringLiteral(" WHERE D.ID_CTE = :id_cte AND S.ID_MDFE = D.ID_MDFE"),
         QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM KALVO_FIS.MDFE_SEGURO_AVERBACAO A"),
         QStringLiteral("                    WHERE A.ID_MDFE_SEGURO = S.ID_MDFE_SEGURO AND A.NUMERO_AVERBACAO = :protocolo)"),
         QStringLiteral(" ORDER BY S.ID_MDFE_SEGURO")},
        id_cte, retorno.ProtocoloAverbacao);
    if (seguro != 0) {
        plat::db::Query insere;
        insere.setObjectName(QStringLiteral("Q_insereAverbacao"));
        insere.sql.assign({QStringLiteral("INSERT INTO KALVO_FIS.MDFE_SEGURO_AVERBACAO (ID_MDFE_SEGURO_AVERBACAO, ID_MDFE_SEGURO, NUMERO_AVERBACAO)"),
                           QStringLiteral("VALUES (KALVO_FIS.SQ_MDFE_SEGURO_AVERBACAO.NEXTVAL, :id_mdfe_seguro, :numero_averbacao)")});
        insere.param(QStringLiteral("id_mdfe_seguro")).setAsFloat(seguro);
        insere.param(QStringLiteral("numero_averbacao")).setAsString(retorno.ProtocoloAverbacao);
        insere.execSql();
    }
}

} // namespace C_eDoc
