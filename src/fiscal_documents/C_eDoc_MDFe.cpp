// The MDF-e steps both back-ends share: the emission form of the mode box, the send and resolve
// selection checks, the check of the shipment's invoices before a send, the situation writers of
// a manifest (each its own committed block; the cancelled and denied ones inside the replication
// bracket), a manifest's result line and the selection marked again in the list.
#include "fiscal_documents/C_eDoc.h"

#include <stdexcept>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_ControleTipoDocumento::TFormaEmissao;
using U_ControleTipoDocumento::TRetornoManager;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::kCR;

// An anonymous block of one manifest; a failure is raised as the text, a carriage return and the
// database's message (an empty text: the database's message alone).
void executarMDFe(const QStringList& sql, double id_mdfe, const std::function<void(plat::db::Query&)>& parametros,
                  const QString& falha)
{
    // The query is built afresh for each call, and the manifest's number is bound here, so each
    // statement handed in must name the parameter id_mdfe.
    plat::db::Query q;
    q.sql.assign(sql);
    q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    // Blocks without further parameters pass an empty function, which must be tested first:
    // calling an empty std::function throws std::bad_function_call.
    if (parametros) parametros(q);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        // This handler stands before the general one, so a silent stop passes on unchanged instead
        // of being turned into a visible error text.
        throw;
    } catch (const std::exception& e) {
        // The bare rethrow keeps the original exception object and its type, while the other path
        // replaces it with a new error that carries only text.
        if (falha.isEmpty()) throw;
        erro(falha + kCR + plat::ui::errorText(e));
    }
}

// One update of the manifest, committed on its own.
QStringList bloco(const char* update)
{
    // The update text must bring its own closing semicolon, because the block is only joined from
    // lines. The commit is reached only when the update succeeds, and from then on a rollback by
    // the caller can no longer undo the change.
    return {QStringLiteral("begin"), QStringLiteral("  ") + QString::fromUtf8(update), QStringLiteral("  commit;"), QStringLiteral("end;")};
}

// The same inside the replication bracket: the mode is switched off again after the commit and
// when the update fails (the failure is raised again); `commitDepois` commits once more after it.
QStringList blocoReplicacao(const char* update, bool commitDepois)
{
    // The switch-off is written twice because "raise" leaves the block at once and never reaches
    // the last line. The inner block exists so that its handler covers the update and the commit
    // but not the switching on.
    QStringList b{QStringLiteral("begin"),
                  QStringLiteral("  KALVO.pkg_rpl.enable_replication_mode;"),
                  QStringLiteral("  begin"),
                  QStringLiteral("    ") + QString::fromUtf8(update),
                  QStringLiteral("    commit;"),
                  QStringLiteral("  exception when others then"),
                  QStringLiteral("    KALVO.pkg_rpl.disable_replication_mode;"),
                  QStringLiteral("    raise;"),
                  QStringLiteral("  end;"),
                  QStringLiteral("  KALVO.pkg_rpl.disable_replication_mode;")};
    if (commitDepois) b << QStringLiteral("  commit;");
    b << QStringLiteral("end;");
    return b;
}

} // namespace

// Gives code outside this unit access to the plain block builder, without the replication bracket.
// The update needs a closing semicolon and the parameter id_mdfe, and it is committed before the
// method returns.
void TF_eDocBase::executarUpdateMDFe(const char* update, double id_mdfe,
                                     const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    executarMDFe(bloco(update), id_mdfe, parametros, falha);
}

TFormaEmissao TF_eDocBase::obterFormaEmissaoMDFe() const
{
    const QString motivo = obterMotivoContingencia();
    // Only index 1 of the box means contingency; another index, also -1 when nothing is chosen,
    // counts as normal emission. The reason is handed back in both cases, so a caller must look at
    // the code before using it.
    if (comboModo->currentIndex() == 1) return {2, QStringLiteral("CONTINGENCIA"), motivo};
    return {1, QStringLiteral("NORMAL"), motivo};
}

// Operation "E" checks for a send and any other text for a resolve. The checks don't stop at the
// first failure, so the user may get several warnings in one go, and a single failed one makes the
// result false.
bool TF_eDocBase::verificaSelecaoEnvioMDFe(plat::db::DataSet* selecao, const QString& operacao)
{
    bool ok = true;
    const bool envio = operacao == u"E";
    if (!selecao || !selecao->active() || selecao->isEmpty()) {
        messageDlg(u("Atenção! Selecione um MDFe para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    plat::db::Query q;
    // The count runs over the numbers stored under IN-list key 1, not over the dataset passed in,
    // so that list must match the selection before the call. NVL makes a manifest without a
    // situation count as refused; a plain comparison with null would let it slip through.
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_FIS.MDFE"),
                  QStringLiteral(" WHERE ID_MDFE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NVL(SITUACAO, ' ') <> :situacao")});
    // The bound value is the one situation allowed: with "D" bound for a send, one selected
    // manifest in "P" gives a count of 1 and the warning.
    q.param(QStringLiteral("situacao")).setAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.open();
    if (q.field(0).asInteger() > 0) {
        messageDlg(envio ? u("Atenção! Somente é permitido enviar MDFe em Digitação!") + kCR
                               + u("Utilize o botão resolver caso tenha MDFe em Processamento.")
                         : u("Atenção! Somente é permitido resolver MDFe em Processamento!") + kCR
                               + u("Utilize o botão enviar caso tenha MDFe em Digitação."),
                   MsgType::Warning);
        ok = false;
    }
    // The reason is demanded for a send in contingency alone, and one made only of spaces counts
    // as missing.
    if (envio && obterFormaEmissaoMDFe().codigo == 2 && obterMotivoContingencia().trimmed().isEmpty()) {
        messageDlg(u("Atenção! Informe o motivo da Contingência para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    return ok;
}

// Answers for the first row of the selection and leaves the cursor there. An inactive or empty
// selection returns true, so the check for an empty selection has to be made elsewhere.
bool TF_eDocBase::notasRomaneioMDFeLiberadas(plat::db::DataSet& selecao)
{
    if (!selecao.active() || selecao.isEmpty()) return true;
    selecao.first();
    plat::db::Query n;
    // The query looks for invoices that hold the manifest back, so an empty result is the good
    // case. An invoice in "D" passes with emission form 2 but blocks with form 1.
    n.sql.assign({QStringLiteral("SELECT NF.ID_NOTA_FISCAL FROM KALVO_FIS.MDFE M, KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF"),
                  QStringLiteral(" WHERE M.ID_MDFE = :id_mdfe AND NS.SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                  QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO"),
                  QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
                  QStringLiteral("   AND NVL(NF.SITUACAO, ' ') NOT IN ('A', 'T', 'C')"),
                  QStringLiteral("   AND NOT (NF.SITUACAO = 'D' AND NVL(NF.FORMA_EMISSAO, 0) = 2)")});
    n.param(QStringLiteral("id_mdfe")).setAsFloat(numero(selecao, "ID_MDFE"));
    // The column may be absent from the selection. Absent or null, it binds 0, so only invoices
    // tied to a shipment numbered 0 could then hold the manifest back.
    const plat::db::Field* romaneio = selecao.findField(QStringLiteral("SEQUENCIAL_ROMANEIO"));
    n.param(QStringLiteral("sequencial_romaneio")).setAsFloat(romaneio && !romaneio->isNull() ? romaneio->asFloat() : 0);
    n.open();
    if (n.isEmpty()) return true;
    messageDlg(u("Atenção! Não foi possível transmitir MDFe: Documento ") + selecao.field(QStringLiteral("NUMERO_MDFE")).asString()
                   + kCR + u("Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."),
               MsgType::Warning);
    return false;
}

// Called from the error handlers of the buttons, so a failure in here is written to the log
// instead of being raised over the first error.
void TF_eDocBase::restaurarSelecaoMDFe(plat::db::DataSet& selecao)
{
    try {
        plat::db::DataSet* principal = datasetPrincipal();
        if (!principal) return;
        // Closing and opening reads the list again, which drops the old marks; the loop below sets
        // them anew from the selection.
        principal->close();
        principal->open();
        // What a failed operation left open is undone before the grid is marked again.
        if (plat::db::Database* db = principal->database(); db && db->inTransaction()) db->rollback();
        if (!selecao.active()) return;
        try {
            for (selecao.first(); !selecao.eof(); selecao.next()) {
                // A manifest the reopened list no longer shows is passed over and the next one is
                // tried.
                if (!principal->locate(QStringLiteral("ID_MDFE"), plat::Variant(numero(selecao, "ID_MDFE")))) continue;
                principal->edit();
                principal->field(QStringLiteral("SEL")).setValue(plat::Variant(1));
                principal->post();
            }
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        exibirLog(plat::ui::errorText(e), clBlack);
    }
}

// Results in another situation leave the row untouched, so a caller can pass each reply without
// testing it first. The date text must fit the mask in the update, or the database raises an error
// that comes back under the text given below.
void TF_eDocBase::setarMDFeAutorizada(const TRetornoManager& r)
{
    if (r.situacao != u"A") return;
    executarMDFe(bloco("update KALVO_fis.mdfe set situacao = 'A', data_autorizacao = to_date(:data, 'dd/MM/YYYY HH24:MI:ss'),"
                       " numero_protocolo = :protocolo where id_mdfe = :id_mdfe;"),
                 r.id_documento,
                 [&](plat::db::Query& q) {
                     q.param(QStringLiteral("data")).setAsString(r.dataAutorizacao);
                     q.param(QStringLiteral("protocolo")).setAsString(r.protocolo);
                 },
                 u("Problemas ao setar a MDFe para Autorizada"));
}

// The closing has its own date and protocol columns, so the authorisation's protocol stays in
// place. The user recorded is the one of the database session.
void TF_eDocBase::setarMDFeEncerrada(const TRetornoManager& r)
{
    if (r.situacao != u"E") return;
    executarMDFe(bloco("update KALVO_fis.mdfe set situacao = 'E', data_encerramento = to_date(:data, 'dd/MM/YYYY HH24:MI:ss'),"
                       " numero_protocolo_encerramento = :protocolo, usuario_encerramento = user where id_mdfe = :id_mdfe;"),
                 r.id_documento,
                 [&](plat::db::Query& q) {
                     q.param(QStringLiteral("data")).setAsString(r.dataEncerramento);
                     q.param(QStringLiteral("protocolo")).setAsString(r.protocoloEncerramento);
                 },
                 u("Problemas ao setar a MDFe para Encerrada"));
}

// The emission form goes back to 1, the normal one, together with the situation, so a manifest
// that was in contingency doesn't keep that form.
void TF_eDocBase::setarSituacaoMDFeDigitacao(double id_mdfe)
{
    executarMDFe(bloco("update KALVO_fis.mdfe set situacao = 'D', forma_emissao = 1 where id_mdfe = :id_mdfe;"), id_mdfe, {},
                 u("Problemas ao setar a MDFe em digitação"));
}

// The caller chooses the failure text; an empty one lets the database's own message through.
void TF_eDocBase::gravarMDFeDenegado(double id_mdfe, const QString& falha, bool commitDepois)
{
    executarMDFe(blocoReplicacao("update KALVO_fis.mdfe set situacao = 'G' where id_mdfe = :id_mdfe;", commitDepois), id_mdfe, {},
                 falha);
}

void TF_eDocBase::gravarMDFeCancelado(double id_mdfe, const QString& xml, const QString& dataCancelamento, bool manterXmlGravado)
{
    // Both statements take the same parameters and differ only in the XML: the first keeps the
    // stored text when null is bound, the second overwrites it with whatever comes.
    const char* sql = manterXmlGravado
                          ? "update KALVO_fis.mdfe set situacao = 'C', usuario_cancelamento = user,"
                            " xml_cancelamento = nvl(:xml, xml_cancelamento),"
                            " data_cancelamento = to_date(:data, 'DD/MM/YYYY HH24:MI:SS') where id_mdfe = :id_mdfe;"
                          : "update KALVO_fis.mdfe set situacao = 'C', usuario_cancelamento = user, xml_cancelamento = :xml,"
                            " data_cancelamento = to_date(:data, 'DD/MM/YYYY HH24:MI:SS') where id_mdfe = :id_mdfe;";
    executarMDFe(blocoReplicacao(sql, false), id_mdfe,
                 [&](plat::db::Query& q) {
                     // Blank text is bound as null because NVL replaces nulls only: two spaces
                     // would count as a value and overwrite the stored XML.
                     if (manterXmlGravado && xml.trimmed().isEmpty()) q.param(QStringLiteral("xml")).clear();
                     else q.param(QStringLiteral("xml")).setAsMemo(xml);
                     q.param(QStringLiteral("data")).setAsString(dataCancelamento);
                 },
                 u("Problemas ao setar a MDFe Cancelado"));
}

void TF_eDocBase::exibirRetornoMDFe(const TRetornoManager& r)
{
    const QString base = u("MDFe: ") + r.numero_documento + u(" : Resultado: ");
    const QString comCodigo = base + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
    const QString s = r.situacao;
    // This case must come before the general one for "P": a manifest in process under contingency
    // is shown green and without a return code, while the next line would show it red.
    if (s == u"C" || (s == u"P" && r.descricaoFormaEmissao == u"CONTINGENCIA")) exibirLog(base + r.descricaoRetorno, clGreen);
    else if (s == u"P" || s == u"D" || s == u"G") exibirLog(comCodigo, clRed);
    else if (s == u"A" || s == u"E") exibirLog(comCodigo, clGreen);
    else exibirLog(comCodigo, clBlack);
}

} // namespace C_eDoc
