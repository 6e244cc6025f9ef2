// The CT-e steps both back-ends share: the situation writers of a CT-e (each its own committed
// block), the line of a CT-e's result, the selection marked again in the list, and the check of
// the documents whose invoicing is undone (notes, CT-e, MDF-e).
#include "fiscal_documents/C_eDoc.h"

#include <stdexcept>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "frame/U_KALVO.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_ControleTipoDocumento::TRetornoManager;

namespace {

using fiscal_documents::campos::numero;

using fiscal_documents::campos::campoSeHouver;

// True only when the tab is both allowed to show and is the page now open; a visible tab behind
// another one does not count. The const_cast is there because tabVisible takes a non-const
// pointer.
bool visivelEMostrando(const plat::ui::TabSheet* aba, const plat::ui::PageControl* paginas)
{
    return paginas->tabVisible(const_cast<plat::ui::TabSheet*>(aba)) && paginas->activePage() == aba;
}

void executarCTe(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    TF_eDocBase::executarBlocoCTe(sql, parametros, falha);
}

// One update of a CT-e by its id, committed on its own.
void atualizarCTe(const QString& update, double id_cte, const QString& falha)
{
    executarCTe({QStringLiteral("begin"), QStringLiteral("  ") + update, QStringLiteral("  commit;"), QStringLiteral("end;")},
                [&](plat::db::Query& q) { q.param(QStringLiteral("id_cte")).setAsFloat(id_cte); }, falha);
}

} // namespace

// Common runner for the CT-e blocks. The SQL must hold its own commit, as nothing here commits. A
// non-empty falha becomes the first line of the error shown, with the database's text after it; an
// empty one lets the original exception through with its type intact.
void TF_eDocBase::executarBlocoCTe(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros,
                                   const QString& falha)
{
    plat::db::Query q;
    q.sql.assign(sql);
    // Binding happens after the text is assigned and outside the try, so an error while setting a
    // parameter reaches the caller without the falha prefix.
    parametros(q);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        if (falha.isEmpty()) throw;
        throw std::runtime_error((falha + QStringLiteral("\r") + plat::ui::errorText(e)).toStdString());
    }
}


// Status, authorization date and protocol go in one update, so an authorized CT-e is not left
// without its protocol. The date travels as text and must be day first with a 24-hour clock, as
// the to_date mask demands; text that does not fit makes the block fail before its commit.
void TF_eDocBase::setarSituacaoCTeAutorizado(const TRetornoManager& r)
{
    executarCTe({QStringLiteral("begin"),
                 QStringLiteral("  update KALVO_fis.cte set situacao = 'A',"),
                 QStringLiteral("         data_autorizacao = to_date(:data_autorizacao, 'dd/MM/YYYY HH24:MI:ss'),"),
                 QStringLiteral("         numero_protocolo = :numero_protocolo"),
                 QStringLiteral("   where id_cte = :id_cte;"),
                 QStringLiteral("  commit;"),
                 QStringLiteral("end;")},
                [&](plat::db::Query& q) {
                    q.param(QStringLiteral("data_autorizacao")).setAsString(r.dataAutorizacao);
                    q.param(QStringLiteral("numero_protocolo")).setAsString(r.protocolo);
                    q.param(QStringLiteral("id_cte")).setAsFloat(r.id_documento);
                },
                u("Problemas ao setar a CTe para Autorizada"));
}

// Replication mode is switched on around the change and must be switched off again on both paths,
// which is why the inner block has its own exception handler that disables it and then re-raises.
// The first commit stands alone: if cancelar_cte fails, situacao 'G' is already stored. With no
// falha text, the database error goes up unchanged.
void TF_eDocBase::setarSituacaoCTeDenegado(double id_cte)
{
    executarCTe({QStringLiteral("begin"),
                 QStringLiteral("  KALVO.pkg_rpl.enable_replication_mode;"),
                 QStringLiteral("  begin"),
                 QStringLiteral("    update KALVO_fis.cte set situacao = 'G' where id_cte = :id_cte;"),
                 QStringLiteral("    commit;"),
                 QStringLiteral("    KALVO_fis.pkg_cte.cancelar_cte(:id_cte, sysdate, 'G');"),
                 QStringLiteral("    commit;"),
                 QStringLiteral("  exception when others then"),
                 QStringLiteral("    KALVO.pkg_rpl.disable_replication_mode;"),
                 QStringLiteral("    raise;"),
                 QStringLiteral("  end;"),
                 QStringLiteral("  KALVO.pkg_rpl.disable_replication_mode;"),
                 QStringLiteral("end;")},
                [&](plat::db::Query& q) { q.param(QStringLiteral("id_cte")).setAsFloat(id_cte); }, QString());
}

// Returning to 'D' also resets forma_emissao to 1, so whatever emission form was stored before is
// lost.
void TF_eDocBase::setarSituacaoCTeDigitacao(double id_cte)
{
    atualizarCTe(QStringLiteral("update KALVO_fis.cte set situacao = 'D', forma_emissao = 1 where id_cte = :id_cte;"), id_cte,
                 u("Problemas ao setar a CTe em digitação"));
}

void TF_eDocBase::exibirRetornoCTe(const TRetornoManager& r)
{
    const QString base = u("CTe: ") + r.numero_documento + u(" : Resultado: ");
    const QString comCodigo = base + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
    const QString s = r.situacao;
    // Must come before the red branch, which also takes 'P': a 'P' with FS-DA is shown green and
    // without the return code, any other 'P' red and with it. For example, document 123 in 'D'
    // with code 204 gives "CTe: 123 : Resultado: 204  " plus the description, in red.
    if ((s == u"P" && r.descricaoFormaEmissao == u"FS-DA") || s == u"C") exibirLog(base + r.descricaoRetorno, clGreen);
    else if (s == u"P" || s == u"D" || s == u"G") exibirLog(comCodigo, clRed);
    else if (s == u"A") exibirLog(comCodigo, clGreen);
    else exibirLog(comCodigo, clBlack);
}


// Returning normally means every row may be undone; otherwise the user gets one warning and the
// silent abort stops the caller's operation. The loop leaves the dataset at its end, so a caller
// that needs a given row must position it again.
void TF_eDocBase::verificaSelecaoFaturamento(plat::db::DataSet& documentos)
{
    int linhas = 0;
    bool bloqueia = false;
    for (documentos.first(); !documentos.eof(); documentos.next()) {
        ++linhas;
        if (campoSeHouver(documentos, "SITUACAO") == u"D") continue;
        bool faturadoPorPedido = false;
        // The order lookup runs once for each row not in 'D'. A failed lookup counts as "not
        // invoiced by order", which keeps the check on the strict side: the row then needs another
        // exemption to pass.
        try {
            const plat::Variant v = U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.NOTA_SAIDA"),
                                                        QStringLiteral("SEQUENCIAL_PEDIDO_FATURADO"),
                                                        QStringLiteral("ID_NOTA_FISCAL"), QString(),
                                                        documentos.field(QStringLiteral("ID_NOTA_FISCAL")).value());
            faturadoPorPedido = !v.isEmptyOrNull() && v.toDouble() > 0;
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception&) {
            faturadoPorPedido = false;
        }
        const bool cteImportado = campoSeHouver(documentos, "CTE_IMPORTADO_TERCEIRO") == u"1";
        const QString reentrega = campoSeHouver(documentos, "REENTREGA");
        // One row without any exemption blocks the whole selection. For example, a row in 'A' with
        // order 0, not imported and REENTREGA "Nao" blocks; the same row with order 57 passes.
        if (!faturadoPorPedido && !cteImportado && reentrega != u"Sim" && reentrega != u"1") bloqueia = true;
    }
    // These flags only choose the wording of the warnings. MDF-e is tested first, so it wins when
    // both are true; the CT-e tab just has to be visible, while the Viagem tab must also be the
    // open page.
    const bool mdfe = visivelEMostrando(TabSheetMDFe, PageControl1);
    const bool cte = PageControl1->tabVisible(TabSheetCTe) || visivelEMostrando(TabSheetViagem, PageControl1);
    if (linhas == 0) {
        messageDlg(mdfe ? u("Selecione um MDFe para processeguir!")
                   : cte ? u("Selecione um CTe para prosseguir!")
                         : u("Selecione uma nota para prosseguir!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    if (bloqueia) {
        messageDlg(mdfe ? u("Somente é permitido Desfazer o faturamento de MDFe´s em digitaçao!")
                   : cte ? u("Somente é permitido Desfazer o faturamento de CTe´s em digitaçao!")
                         : u("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"),
                   MsgType::Warning);
        plat::abortSilently();
    }
}

// Runs through its checks without stopping at the first failure, so the user may see several
// warnings in one call. Any operacao other than "E" is treated as resolving.
bool TF_eDocBase::validarSelecaoEnvioCTe(const QString& operacao, const U_ControleTipoDocumento::TFormaEmissao& forma,
                                         bool semNotaNaoAutorizada)
{
    bool ok = true;
    const bool envio = operacao == u"E";
    plat::db::DataSet& sel = *Q_CTeSelecionado;
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Atenção! Selecione um CTe para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    // Counts the CT-e that break the rule, so zero is the good result. The ids come from
    // KALVO.CLAUSULA_IN under CHAVE 1, which must be filled before the call. NVL makes a null
    // SITUACAO or FECHADO count as a breach. Sending two closed CT-e in 'D' and one in 'P' gives 1
    // and refuses the lot.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_FIS.CTE"),
                  QStringLiteral(" WHERE ID_CTE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND (NVL(SITUACAO, ' ') <> :situacao OR NVL(FECHADO, 0) = 0)")});
    q.param(QStringLiteral("situacao")).setAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.open();
    if (q.field(0).asInteger() > 0) {
        messageDlg(envio ? u("Atenção! Somente é permitido enviar CTe fechado e em Digitação!") + QStringLiteral("\r")
                               + u("Utilize o botão resolver caso tenha CTe em Processamento.")
                         : u("Atenção! Somente é permitido resolver CTe em Processamento!") + QStringLiteral("\r")
                               + u("Utilize o botão enviar caso tenha CTe em Digitação."),
                   MsgType::Warning);
        ok = false;
    }
    if (Q_VerificaFat_NFe_CTe->active() && !Q_VerificaFat_NFe_CTe->isEmpty() && sel.active() && !sel.isEmpty() && envio) {
        sel.first();
        plat::db::Query n;
        n.setObjectName(QStringLiteral("Q_buscaNotaporCte"));
        n.sql.assign({QStringLiteral("SELECT NF.NOTA_FISCAL, NF.SITUACAO FROM KALVO_FIS.CTE_VIAGEM_PEDIDO P, KALVO_MAT.NOTA_SAIDA NS,"),
                      QStringLiteral("       KALVO_NFE.NOTA_FISCAL NF"),
                      QStringLiteral(" WHERE P.ID_CTE = :id_cte AND NS.SEQUENCIAL_NOTA_SAIDA = P.SEQUENCIAL_NOTA_SAIDA"),
                      QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL")});
        n.param(QStringLiteral("id_cte")).setAsFloat(numero(sel, "ID_CTE"));
        n.open();
        // With no linked note, the result depends on semNotaNaoAutorizada: true refuses the CT-e,
        // false lets it pass. When a note is found, its situation must be 'A' whatever the flag
        // says.
        if ((semNotaNaoAutorizada && n.isEmpty()) || (!n.isEmpty() && campoSeHouver(n, "SITUACAO") != u"A")) {
            messageDlg(u("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!") + QStringLiteral("\r") + u("Verifique: ") + QStringLiteral("\r")
                           + u("CTe ") + campoSeHouver(sel, "NUMERO_DOCUMENTO") + u(" - NFe ") + campoSeHouver(n, "NOTA_FISCAL"),
                       MsgType::Warning);
            ok = false;
        }
    }
    // The reason is asked for only when sending with form 5, and one made of blanks counts as
    // missing.
    if (envio && forma.codigo == 5 && obterMotivoContingencia().trimmed().isEmpty()) {
        messageDlg(u("Atenção! Informe o motivo da Contingência para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    return ok;
}

// Rows in Q_VerificaFat_NFe_CTe select the romaneio procedure, and id_viagem is then ignored. The
// block commits by itself, and a database error goes straight to the caller.
void TF_eDocBase::desfazerFaturamentoCTe(double id_viagem, double id_cte)
{
    const bool romaneio = Q_VerificaFat_NFe_CTe->active() && !Q_VerificaFat_NFe_CTe->isEmpty();
    plat::db::Query q;
    if (romaneio) {
        q.sql.assign({QStringLiteral("begin"), QStringLiteral("  KALVO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO(0, :p_id_cte);"),
                      QStringLiteral("  commit;"), QStringLiteral("end;")});
    } else {
        q.sql.assign({QStringLiteral("begin"), QStringLiteral("  KALVO_FIS.PKG_CTE.DESFATURAR_CTE(:p_id_viagem, :p_id_cte);"),
                      QStringLiteral("  commit;"), QStringLiteral("end;")});
        // Bound only in this branch, because the romaneio text has no :p_id_viagem placeholder;
        // :p_id_cte is in both texts and is set after the choice.
        q.param(QStringLiteral("p_id_viagem")).setAsFloat(id_viagem);
    }
    q.param(QStringLiteral("p_id_cte")).setAsFloat(id_cte);
    q.execSql();
}

} // namespace C_eDoc
