// The undo of a shipment's invoicing on the Manager screen's shipment tab: the selection check
// (shared with the CT-e and MDF-e undo), the two questions, and per marked note the withdrawal of
// the shipment's product reclassification at the webhook service, the database package's undo
// and the retained ICMS-ST units given back to the incoming notes, in one transaction per note.
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/internal/Campos.h"

#include "frame/U_KALVO.h"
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

using fiscal_documents::campos::campoSeHouver;

} // namespace

// Works through the rows of the main dataset marked SEL = 1, each in its own transaction. When the
// third marked note fails, the first two stay undone and committed, the third is rolled back and
// the later ones are not tried.
void TF_eDoc::btnDesfazerClick()
{
    plat::db::DataSet* selecao = selecionarNFe();
    verificaSelecaoFaturamento(*selecao);
    // Both questions come before the buttons are disabled and before a transaction opens, so
    // answering no has nothing to put back.
    if (messageDlg(u("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), MsgType::Confirmation, Btn::YesNo)
        != Result::Yes)
        plat::abortSilently();
    // An empty shipment query counts as zero redeliveries, which also suppresses the second
    // question.
    const int qtdeReentrega = Q_Romaneio->isEmpty() ? 0 : Q_Romaneio->field(QStringLiteral("QTDE_REENTREGA")).asInteger();
    // With QTDE_REENTREGA 3 and 2 selected the user is asked; with 3 and 3, or with 0, the undo
    // goes straight on.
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
            // A transaction that is already open is reused, and the commit at the end of this pass
            // closes it too, so the next marked note starts its own.
            if (db && !db->inTransaction()) db->startTransaction();
            const double notaSaida = principal.field(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).asFloat();
            plat::db::Query controle;
            controle.sql.assign({QStringLiteral("SELECT ID_CONTROLE_ICMSST_RETIDO FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO"),
                                 QStringLiteral(" WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA")});
            controle.setObjectName(QStringLiteral("Q_VerificaControle"));
            controle.param(QStringLiteral("P_NOTA_SAIDA")).setAsFloat(notaSaida);
            controle.open();
            // Kept from before the package runs, so the later decision does not depend on what the
            // procedure leaves in the control table.
            const bool temControle = !controle.isEmpty();
            // The 'f', 0 format writes the number in full: Qt's default would turn 1234567 into
            // 1.23457e+06. An exception here goes to the catch block before the package has been
            // called.
            enviarReclassificacaoWebhook(QString::number(principal.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asFloat(), 'f', 0),
                                         QStringLiteral("D"));
            plat::db::Query desfazer;
            desfazer.sql.assign({QStringLiteral("BEGIN KALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:seq_romaneio, :sequencial_pedido); END;")});
            desfazer.param(QStringLiteral("seq_romaneio")).setValue(principal.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).value());
            desfazer.param(QStringLiteral("sequencial_pedido")).setValue(principal.field(QStringLiteral("SEQUENCIAL_PEDIDO")).value());
            desfazer.execSql();
            // The units are handled only when REENTREGA reads exactly "Não" and control rows were
            // found; other text in that field leaves the control table to the package alone.
            if (campoSeHouver(principal, "REENTREGA") == u"Não" && temControle) {
                // Must come before the deletion: the restore finds the incoming notes through this
                // note's own control rows and would return at once if they were gone.
                restaurarControleICMSSTRetido(QString::number(notaSaida, 'f', 0));
                excluirControleICMSSTRetido(notaSaida);
            }
            if (db && db->inTransaction()) db->commit();
        }
    } catch (...) {
        // Reverts the database work of the failing note only. The buttons and the selection are
        // then restored before the exception is passed on, so the screen stays usable.
        if (db && db->inTransaction()) db->rollback();
        habilitarBotoes(true, true);
        restaurarSelecaoNFe(*selecionarNFe());
        throw;
    }
    messageDlg(u("Processamento Concluído!"), MsgType::Information);
    restaurarSelecaoNFe(*selecionarNFe());
    habilitarBotoes(true, false);
}

// For each control row of the outgoing note, recomputes what is left of the same incoming item
// when only the other outgoing notes count, and stores it on one of their rows. It runs in the
// caller's transaction and neither commits nor deletes.
void TF_eDoc::restaurarControleICMSSTRetido(const QString& notaSaida)
{
    plat::db::Query controles;
    // The join drops control rows whose incoming note and material have no match in ITEM_ENTRADA.
    controles.sql.assign({QStringLiteral("SELECT C.ID_CONTROLE_ICMSST_RETIDO, C.SEQUENCIAL_NOTA_ENTRADA, C.CODIGO_MATERIAL"),
                          QStringLiteral("  FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO C, KALVO_MAT.ITEM_ENTRADA IE"),
                          QStringLiteral(" WHERE C.SEQUENCIAL_NOTA_SAIDA = :nota_saida"),
                          QStringLiteral("   AND IE.SEQUENCIAL_NOTA_ENTRADA = C.SEQUENCIAL_NOTA_ENTRADA"),
                          QStringLiteral("   AND IE.CODIGO_MATERIAL = C.CODIGO_MATERIAL"),
                          QStringLiteral(" ORDER BY C.ID_CONTROLE_ICMSST_RETIDO")});
    controles.param(QStringLiteral("nota_saida")).setAsString(notaSaida);
    controles.open();
    controles.first();
    // Judged on the row with the lowest id: with no rows, or no positive incoming note number
    // there, nothing is written.
    if (controles.isEmpty() || controles.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asFloat() <= 0) return;
    for (; !controles.eof(); controles.next()) {
        plat::db::Query outras;
        // SUM with OVER () totals all the rows found yet keeps each row and its id. For 100 units
        // received and other notes using 30 and 20, each row shows 100 - 50 = 50.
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
        // With no other note drawing on the item there is no row to carry the balance, and a
        // balance of zero or less is not written; the loop moves on to the next control row.
        if (outras.isEmpty() || outras.field(QStringLiteral("QUANTIDADE_RESTANTE")).asFloat() <= 0) continue;
        // Inside the undo's transaction: a later failure of the same undo gives the units back
        // to where they were.
        plat::db::Query atualiza;
        // Writes the balance as an absolute value instead of adding to it, so handling the same
        // incoming item twice gives the same result. The row updated is the one with the lowest
        // id, since outras still stands on its first row.
        atualiza.sql.assign({QStringLiteral("UPDATE KALVO_VEN.CONTROLE_ICMSST_RETIDO SET UNIDADES_DISPONIVEIS = :unidades"),
                             QStringLiteral(" WHERE ID_CONTROLE_ICMSST_RETIDO = :id")});
        atualiza.param(QStringLiteral("unidades")).setAsFloat(outras.field(QStringLiteral("QUANTIDADE_RESTANTE")).asFloat());
        atualiza.param(QStringLiteral("id")).setAsFloat(outras.field(QStringLiteral("ID_CONTROLE_ICMSST_RETIDO")).asFloat());
        atualiza.execSql();
    }
}

} // namespace U_eDoc
