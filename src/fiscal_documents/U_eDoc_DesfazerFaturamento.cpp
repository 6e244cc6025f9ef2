// The undo of a shipment's invoicing on the Manager screen's shipment tab: the selection check
// (shared with the CT-e and MDF-e undo), the two questions, and per marked note the withdrawal of
// the shipment's product reclassification at the webhook service, the database package's undo
// and the retained ICMS-ST units given back to the incoming notes, in one transaction per note.
#include "fiscal_documents/U_eDoc.h"

#include "frame/GlobalRegistry.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }

QString texto(plat::db::DataSet& ds, const char* nome)
{
    const plat::db::Field* f = ds.findField(QString::fromLatin1(nome));
    return f ? f->asString() : QString();
}

} // namespace

void TF_eDoc::btnDesfazerClick()
{
    plat::db::DataSet* selecao = selecionarNFe();
    verificaSelecaoFaturamento(*selecao);
    if (messageDlg(u("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), MsgType::Confirmation, Btn::YesNo)
        != Result::Yes)
        plat::abortSilently();
    const int qtdeReentrega = Q_Romaneio->isEmpty() ? 0 : Q_Romaneio->field(QStringLiteral("QTDE_REENTREGA")).asInteger();
    if (qtdeReentrega > 0 && qtdeReentrega != V_QtdeReentradaSelecionado
        && messageDlg(u("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados. Deseja continuar?"),
                      MsgType::Confirmation, Btn::YesNo)
               != Result::Yes)
        plat::abortSilently();
    habilitarBotoes(false, false);
    plat::db::DataSet& principal = *datasetPrincipal();
    plat::db::Database* db = Q_Romaneio->database();
    try {
        for (principal.first(); !principal.eof(); principal.next()) {
            if (principal.field(QStringLiteral("SEL")).asInteger() != 1) continue;
            if (db && !db->inTransaction()) db->startTransaction();
            const double notaSaida = principal.field(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat();
            plat::db::Query controle;
            controle.sql.assign({QStringLiteral("SELECT ID_CONTROLE_ICMSST_RETIDO FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO"),
                                 QStringLiteral(" WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
            controle.setObjectName(QStringLiteral("Q_VerificaControle"));
            controle.param(QStringLiteral("P_NOTA_SAIDA")).setAsFloat(notaSaida);
            controle.open();
            const bool temControle = !controle.isEmpty();
            enviarReclassificacaoWebhook(QString::number(principal.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat(), 'f', 0),
                                         QStringLiteral("D"));
            plat::db::Query desfazer;
            desfazer.sql.assign({QStringLiteral("BEGIN KALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); END;")});
            desfazer.param(QStringLiteral("seq_romaneio")).setValue(principal.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).value());
            desfazer.param(QStringLiteral("sequencial_pedido")).setValue(principal.field(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
            desfazer.execSql();
            if (texto(principal, "REENTREGA") == u"Não" && temControle) {
                restaurarControleICMSSTRetido(QString::number(notaSaida, 'f', 0));
                excluirControleICMSSTRetido(notaSaida);
            }
            if (db && db->inTransaction()) db->commit();
        }
    } catch (...) {
        if (db && db->inTransaction()) db->rollback();
        habilitarBotoes(true, true);
        restaurarSelecaoNFe(*selecionarNFe());
        throw;
    }
    messageDlg(u("Processamento Concluído!"), MsgType::Information);
    restaurarSelecaoNFe(*selecionarNFe());
    habilitarBotoes(true, false);
}

void TF_eDoc::enviarReclassificacaoWebhook(const QString& idReclassificacao, const QString& operacao)
{
    if (!romaneioPossuiReclassificacao(Rotinas::TextoParaValor(idReclassificacao, 0))
        || !U_KALVO::RecursoAPIHabilitado(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao")))
        return;
    try {
        using integrations::api::ITReclassificacao;
        const auto* fabrica = GlobalRegistry::callable<ITReclassificacao::Fabrica>(QString::fromLatin1(ITReclassificacao::kNome));
        if (!fabrica) erro(GlobalRegistry::unavailableText(QString::fromLatin1(ITReclassificacao::kNome)));
        std::unique_ptr<ITReclassificacao> webhook = (*fabrica)(this);
        if (!webhook) erro(GlobalRegistry::unavailableText(QString::fromLatin1(ITReclassificacao::kNome)));
        QString json = QStringLiteral("N");
        const QString r = webhook->Post_Reclassificacao(idReclassificacao, operacao, QStringLiteral("FAT"), json);
        if (r != u"OK") erro(r);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(u("Erro ao comunicar com o WebHooks ") + "\r" + plat::ui::errorText(e));
    }
}

bool TF_eDoc::romaneioPossuiReclassificacao(double romaneio)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*)"),
                  QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.CONTA_CORRENTE_PRODUTO CCP,"),
                  QStringLiteral("       KALVO_VEN.PRODUTO PC, KALVO_MAT.MATERIAL M, KALVO_VEN.ITEM_PEDIDO_LOTE IPL"),
                  QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :romaneio"),
                  QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                  QStringLiteral("   AND CCP.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA"),
                  QStringLiteral("   AND PC.SEQUENCIAL_PRODUTO = CCP.SEQUENCIAL_PRODUTO"),
                  QStringLiteral("   AND M.CODIGO_MATERIAL = PC.CODIGO_MATERIAL"),
                  QStringLiteral("   AND M.ID_TIPO_ITEM_EFD IN (SELECT T.ID_TIPO_ITEM_EFD FROM KALVO_FIS.TIPO_ITEM_EFD T)"),
                  QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
                  QStringLiteral("   AND IPL.SEQUENCIAL_PRODUTO IN (SELECT PL.SEQUENCIAL_PRODUTO FROM KALVO_VEN.PRODUTO PL)")});
    q.param(QStringLiteral("romaneio")).setAsFloat(romaneio);
    q.open();
    return q.field(0).asInteger() > 0;
}

void TF_eDoc::restaurarControleICMSSTRetido(const QString& notaSaida)
{
    plat::db::Query controles;
    controles.sql.assign({QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL"),
                          QStringLiteral("  FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO C, KALVO_MAT.ITEM_ENTRADA IE"),
                          QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_SAIDA = :nota_saida"),
                          QStringLiteral("   AND IE.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
                          QStringLiteral("   AND IE.CODIGO_MATERIAL = C.CODIGO_MATERIAL"),
                          QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO")});
    controles.param(QStringLiteral("nota_saida")).setAsString(notaSaida);
    controles.open();
    controles.first();
    if (controles.isEmpty() || controles.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asFloat() <= 0) return;
    for (; !controles.eof(); controles.next()) {
        plat::db::Query outras;
        outras.sql.assign({QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO,"),
                           QStringLiteral("       IE.QUANTIDADE - SUM(C.UNIDADES_UTILIZADAS) OVER () QUANTIDADE_RESTANTE"),
                           QStringLiteral("  FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO C, KALVO_MAT.ITEM_ENTRADA IE"),
                           QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_ENTRADA = :nota_entrada"),
                           QStringLiteral("   AND C.CODIGO_MATERIAL = :material"),
                           QStringLiteral("   AND C.SEQUENCIAL_NOTA_SAIDA <> :nota_saida"),
                           QStringLiteral("   AND IE.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
                           QStringLiteral("   AND IE.CODIGO_MATERIAL = C.CODIGO_MATERIAL"),
                           QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO")});
        outras.param(QStringLiteral("nota_entrada")).setAsString(controles.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asString());
        outras.param(QStringLiteral("material")).setAsString(controles.field(QStringLiteral("CODIGO_MATERIAL")).asString());
        outras.param(QStringLiteral("nota_saida")).setAsString(notaSaida);
        outras.open();
        outras.first();
        if (outras.isEmpty() || outras.field(QStringLiteral("QUANTIDADE_RESTANTE")).asFloat() <= 0) continue;
        // Inside the undo's transaction: a later failure of the same undo gives the units back
        // to where they were.
        plat::db::Query atualiza;
        atualiza.sql.assign({QStringLiteral("UPDATE KALVO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :unidades"),
                             QStringLiteral(" WHERE ID_CONTROLE_ICMSST_RETIDO = :id")});
        atualiza.param(QStringLiteral("unidades")).setAsFloat(outras.field(QStringLiteral("QUANTIDADE_RESTANTE")).asFloat());
        atualiza.param(QStringLiteral("id")).setAsFloat(outras.field(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).asFloat());
        atualiza.execSql();
    }
}

void TF_eDoc::excluirControleICMSSTRetido(double notaSaida)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("DELETE FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :nota_saida")});
    q.param(QStringLiteral("nota_saida")).setAsFloat(notaSaida);
    q.execSql();
}

} // namespace U_eDoc
