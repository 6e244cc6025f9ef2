// The CT-e steps both back-ends share: the situation writers of a CT-e (each its own committed
// block), the line of a CT-e's result and the selection marked again in the list.
#include "fiscal_documents/C_eDoc.h"

#include <stdexcept>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Handlers.h"

namespace C_eDoc {

using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_ControleTipoDocumento::TRetornoManager;

namespace {

double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }

void executar(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    TF_eDocBase::executarBlocoCTe(sql, parametros, falha);
}

// One update of a CT-e by its id, committed on its own.
void atualizarCTe(const QString& update, double id_cte, const QString& falha)
{
    executar({QStringLiteral("begin"), QStringLiteral("  ") + update, QStringLiteral("  commit;"), QStringLiteral("end;")},
             [&](plat::db::Query& q) { q.param(QStringLiteral("id_cte")).setAsFloat(id_cte); }, falha);
}

} // namespace

void TF_eDocBase::executarBlocoCTe(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros,
                                   const QString& falha)
{
    plat::db::Query q;
    q.sql.assign(sql);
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

void TF_eDocBase::setarSituacaoCTeProcessamento(double id_cte)
{
    atualizarCTe(QStringLiteral("update KALVO_fis.cte set situacao = 'P', usuario_transmissao = trim(user) where id_cte = :id_cte;"),
                 id_cte, u("Problemas ao setar a CTe em processamento"));
}

void TF_eDocBase::setarSituacaoCTeAutorizado(const TRetornoManager& r)
{
    executar({QStringLiteral("begin"),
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

void TF_eDocBase::setarSituacaoCTeDenegado(double id_cte)
{
    executar({QStringLiteral("begin"),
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
    if ((s == u"P" && r.descricaoFormaEmissao == u"FS-DA") || s == u"C") exibirLog(base + r.descricaoRetorno, clGreen);
    else if (s == u"P" || s == u"D" || s == u"G") exibirLog(comCodigo, clRed);
    else if (s == u"A") exibirLog(comCodigo, clGreen);
    else exibirLog(comCodigo, clBlack);
}

void TF_eDocBase::restaurarSelecaoCTe(plat::db::DataSet& selecao)
{
    try {
        plat::db::DataSet* principal = datasetPrincipal();
        if (!principal) return;
        principal->close();
        principal->open();
        if (!selecao.active()) return;
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            if (!principal->locate(QStringLiteral("ID_CTE"), plat::Variant(numero(selecao, "ID_CTE")))) continue;
            principal->edit();
            principal->field(QStringLiteral("SEL")).setValue(plat::Variant(1));
            principal->post();
        }
    } catch (const std::exception& e) {
        exibirLog(plat::ui::errorText(e), clBlack);
    }
}

} // namespace C_eDoc
