// The NF-e steps both back-ends share: the selection check of send ("E") and resolve ("R"), the
// invoice's situation writers (each its own commit), the emission form, the result line of a
// document and the selection marked again in the main list.
#include <QCoreApplication>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/internal/Campos.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ControleTipoDocumento::TFormaEmissao;
using U_ControleTipoDocumento::TRetornoManager;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;

// Closing and opening runs the query again, so that the rows show what the writers have committed.
// The position and any marks held in the old rows must be set again afterwards.
void reabrirQ(plat::db::Query& q)
{
    q.close();
    q.open();
}

// An anonymous block run on its own; a failure is raised as the text, a carriage return and the
// database's message.
void executar(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    plat::db::Query q;
    q.sql.assign(sql);
    // The caller binds its values after the SQL is assigned, since the parameters are named in
    // that text.
    parametros(q);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(falha + "\r" + textoDe(e));
    }
}

} // namespace

QString TF_eDocBase::obterMotivoContingencia() const { return ComboBoxMotivoContingencia->currentText(); }

bool TF_eDocBase::verificaSelecaoEnvioNFe(const QString& operacao)
{
    // A failed test clears ok and the next ones still run, so the user may see more than one
    // message before the operation is refused. The limit on the number of invoices is the
    // exception and returns at once.
    bool ok = true;
    const bool envio = operacao == u"E";
    plat::db::DataSet& sel = *Q_NFeSelecionada;
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    // Applies to sending: 50 rows pass and 51 are refused.
    if (envio && sel.active() && sel.recordCount() > 50) {
        messageDlg(u("Atenção! Envio não permitido, selecione no máximo 50 NFe´s"), MsgType::Warning);
        return false;
    }
    plat::db::Query q;
    // Counts the listed invoices whose situation in the database differs from the one needed, so a
    // change made since the screen was loaded is noticed. NVL turns a null situation into a blank,
    // which counts as different; a plain comparison with null would leave that invoice out of the
    // count.
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NVL(SITUACAO, ' ') <> :situacao")});
    q.param(QStringLiteral("situacao")).setAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.open();
    if (q.field(0).asInteger() > 0) {
        messageDlg(envio ? u("Atenção! Somente é permitido enviar NFe em Digitação!") + "\r"
                               + u("Utilize o botão resolver caso tenha NFe em Processamento.")
                         : u("Atenção! Somente é permitido resolver NFe em Processamento!") + "\r"
                               + u("Utilize o botão enviar caso tenha NFe em Digitação."),
                   MsgType::Warning);
        ok = false;
    }
    // Any emission form other than code 1 needs a reason when sending, and a reason made of blanks
    // counts as missing. setarFormaEmissaoNFe later reads the same combo for the justification.
    if (envio && obterFormaEmissaoNFe().codigo != 1 && obterMotivoContingencia().trimmed().isEmpty()) {
        messageDlg(u("Atenção! Informe o motivo da Contingência para prosseguir! "), MsgType::Warning);
        ok = false;
    }
    return ok;
}

// Also records the database user as the sender. The block commits by itself, so the change stays
// even if a later step of the batch fails. An id that matches no row changes nothing and raises no
// error.
void TF_eDocBase::setarNFeProcessamento(double id_nota)
{
    executar({QStringLiteral("begin"),
              QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER)"),
              QStringLiteral("   where ID_NOTA_FISCAL = :id_nota;"),
              QStringLiteral("  commit;"),
              QStringLiteral("end;")},
             [&](plat::db::Query& q) { q.param(QStringLiteral("id_nota")).setAsFloat(id_nota); },
             u("Problemas ao setar a NFe em processamento"));
}

// Changes the situation alone; the user recorded by setarNFeProcessamento stays in the row.
void TF_eDocBase::setarNFeDigitacao(double id_nota)
{
    executar({QStringLiteral("begin"),
              QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'D' where ID_NOTA_FISCAL = :id_nota;"),
              QStringLiteral("  commit;"),
              QStringLiteral("end;")},
             [&](plat::db::Query& q) { q.param(QStringLiteral("id_nota")).setAsFloat(id_nota); },
             u("Problemas ao setar a NFe em digitação"));
}

// The denial goes through the package procedure and not through a direct update of the situation
// as in the two writers above.
void TF_eDocBase::setarNFeDenegada(double id_nota)
{
    executar({QStringLiteral("begin"),
              QStringLiteral("  kalvo_nfe.pkg_nota_fiscal.denegar_nfe_facade(:id_nota);"),
              QStringLiteral("  commit;"),
              QStringLiteral("end;")},
             [&](plat::db::Query& q) { q.param(QStringLiteral("id_nota")).setAsFloat(id_nota); },
             u("Problemas ao setar a situação da NFe para Denegada!"));
}

void TF_eDocBase::setarFormaEmissaoNFe(double id_nota, int forma)
{
    // The reason is read from the screen at the moment of the call, so it is whatever the combo
    // shows then, even if empty.
    const QString justificativa = obterMotivoContingencia();
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  kalvo_nfe.pkg_nota_fiscal.setarformaemissao(:p_id_nota, :p_forma_emissao, :p_justificativa);"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("p_id_nota")).setAsFloat(id_nota);
    q.param(QStringLiteral("p_forma_emissao")).setAsInteger(forma);
    q.param(QStringLiteral("p_justificativa")).setAsString(justificativa);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a forma de Emissão para Contingência! ") + textoDe(e));
    }
}

void TF_eDocBase::restaurarSelecaoNFe(plat::db::DataSet& selecao)
{
    // Errors are logged and not raised because callers run this inside their own catch blocks, and
    // a new exception there would escape from the handler.
    try {
        plat::db::DataSet* principal = datasetPrincipal();
        if (!principal) return;
        std::vector<double> ids;
        // The ids are copied out before the main list is reopened, so the marking below doesn't
        // depend on the cursor of selecao. An inactive selection gives no ids, and the list is
        // just reopened.
        if (selecao.active())
            for (selecao.first(); !selecao.eof(); selecao.next()) ids.push_back(numero(selecao, "ID_NOTA_FISCAL"));
        // A main dataset that isn't a Query is left open as it is and only its marks are set.
        if (auto* q = dynamic_cast<plat::db::Query*>(principal)) reabrirQ(*q);
        for (double id : ids) {
            // An invoice that the reopened list no longer shows is skipped.
            if (!principal->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id))) continue;
            if (plat::db::Field* sel = principal->findField(QStringLiteral("SEL"))) {
                principal->edit();
                sel->setAsInteger(1);
                principal->post();
            }
            // One cancelled invoice among the marked rows is enough to show the group, and this
            // happens on the NF-e tab alone.
            if (PageControl1->activePage() == TabSheetNFe && campo(*principal, "SITUACAO") == u"C")
                GroupCancelamento->setVisible(true);
        }
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clBlack);
    }
}
void TF_eDocBase::exibirRetornoDocumento(const TRetornoManager& r, const QString& prefixo)
{
    const QString modo = r.descricaoFormaEmissao;
    // In these modes an invoice still in "P" is shown as a good result, in green and without the
    // return code. In any other mode "P" is shown in red with the code.
    const bool contingencia = modo == u"FS-DA" || modo == u"DPEC" || modo == u"SCAN" || modo == u"EPEC";
    const QString base = prefixo + QStringLiteral(": ") + r.numero_documento + QStringLiteral(" : ");
    const QString comCodigo = base + QStringLiteral("Código ") + r.codigoRetorno.trimmed() + QStringLiteral("  ") + r.descricaoRetorno;
    // The first test must stay ahead of the second, which would otherwise take the contingency "P"
    // as well. "A" and "C" come out green, "D" and "G" red with the code, and an unknown or empty
    // situation black with the code.
    if (r.situacao == u"C" || (r.situacao == u"P" && contingencia)) exibirLog(base + r.descricaoRetorno, clGreen);
    else if (r.situacao == u"P" || r.situacao == u"D" || r.situacao == u"G") exibirLog(comCodigo, clRed);
    else if (r.situacao != u"A") exibirLog(comCodigo, clBlack);
    else exibirLog(base + r.descricaoRetorno, clGreen);
}

} // namespace C_eDoc
