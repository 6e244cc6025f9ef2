// Cargo-insurance endorsement of the CT-e on the Manager screen: the "Averbar Seguro" buttons of
// the CT-e and trip tabs, the run after a send, resolve or cancellation (the selection, then the
// cancelled CT-e whose endorsement cancellation is still pending at an insurer that retries), the
// insurer's answer written to the CT-e's insurance rows, the trip order's and the MDF-e's; and
// the trip tab's follow-ups: undoing the invoicing of CT-e and the incoming invoices of the
// freight letters.
#include "fiscal_documents/U_eDoc.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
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

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using fiscal_dialogs::api::TAverbarCTe;
using fiscal_dialogs::api::TTipoRetorno;
using fiscal_dialogs::api::TXMLAverbacao;

namespace {

[[noreturn]] void erro(const QString& texto) { throw std::runtime_error(texto.toStdString()); }
QString textoDe(const std::exception& e) { return plat::ui::errorText(e); }
QString campo(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asString(); }
double numero(plat::db::DataSet& ds, const char* nome) { return ds.field(QString::fromLatin1(nome)).asFloat(); }

// The tab's own buttons: offered from now on, outside the operation buttons' switching.
void oferecerBotao(QWidget* b)
{
    b->setProperty("kalvo_indisponivel", QVariant());
    b->setToolTip(QString());
    b->setEnabled(true);
}

// One statement on the shared connection with the CT-e and the answer's values bound.
void executar(const QStringList& sql, double id_cte, const std::vector<std::pair<const char*, QString>>& textos = {})
{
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
    plat::db::Query q;
    q.sql.assign(sql);
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.param(QStringLiteral("protocolo")).setAsString(protocolo);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}

QString dataAverbacao(const TXMLAverbacao& r)
{
    if (!r.DataAverbacao.trimmed().isEmpty()) return r.DataAverbacao + QStringLiteral(" ") + r.HoraAverbacao;
    return U_KALVO::DataHoraServidor().format(QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

} // namespace

void TF_eDoc::ligarAverbacao()
{
    for (QWidget* b : {static_cast<QWidget*>(btnAverbarSeguroCTe), static_cast<QWidget*>(btnAverbarSeguroViagem),
                       static_cast<QWidget*>(btnDesfazerManifestacao)})
        oferecerBotao(b);
    events(btnAverbarSeguroCTe).onClick = [this](QWidget*) { btnAverbarSeguroClick(); };
    events(btnAverbarSeguroViagem).onClick = [this](QWidget*) { btnAverbarSeguroClick(); };
    events(btnDesfazerManifestacao).onClick = [this](QWidget*) { btnDesfazerFaturamentoCTeClick(); };
    // After a send, resolve or cancellation the service status is not asked again: its query
    // clears the progress log, which holds the results the user has to read.
    averbarSeguroCTe = [this](plat::db::DataSet& selecao) { averbarCTeSelecionados(selecao, false); };
    Q_CtePendenteAverbacaoSeguro_ = std::make_unique<plat::db::Query>();
    Q_CtePendenteAverbacaoSeguro_->setObjectName(QStringLiteral("Q_CtePendenteAverbacaoSeguro"));
    // Cancelled CT-e whose first qualifying insurance row still waits for the cancellation at an
    // insurer that retries within its days from the issue.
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

// ---- endorsement ----

void TF_eDoc::btnAverbarSeguroClick()
{
    if (FSemControle || manager().FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuada a Averbação do Documento Fiscal\"! Processo sem Controle."), MsgType::Warning);
        return;
    }
    RichProgresso->clear();
    exibirLog(u("Iniciando processo de Averbação Seguro CTe..."), clBlack);
    try {
        averbarCTeSelecionados(*selecionarCTe(), false);
    } catch (const std::exception&) {
    }
}

void TF_eDoc::averbarCTeSelecionados(plat::db::DataSet& selecao, bool consultarStatus)
{
    plat::db::DataSet* atual = &selecao;
    try {
        if (consultarStatus && selecao.active() && !selecao.isEmpty()) consultarStatusServicoCTe();
        averbarListaCTe(selecao);
        atual = selecionarCTeAverbacaoPendente();
        averbarListaCTe(*atual);
        restaurarSelecaoCTe(*atual);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoCTe(*atual);
    } catch (const std::exception& e) {
        restaurarSelecaoCTe(*atual);
        exibirLog(textoDe(e), clRed);
    }
}

plat::db::DataSet* TF_eDoc::selecionarCTeAverbacaoPendente()
{
    U_KALVO::LimpaClausulaIn(1);
    plat::db::Query& pendentes = *Q_CtePendenteAverbacaoSeguro_;
    pendentes.close();
    pendentes.open();
    for (pendentes.first(); !pendentes.eof(); pendentes.next())
        U_KALVO::InsereClausulaIn(1, plat::Variant(numero(pendentes, "ID_CTE")));
    pendentes.close();
    Q_CTeSelecionado->close();
    Q_CTeSelecionado->open();
    return Q_CTeSelecionado;
}

void TF_eDoc::averbarListaCTe(plat::db::DataSet& lista)
{
    if (!lista.active()) return;
    const auto* averbar = fiscal_dialogs::api::DialogRegistry::callable<TAverbarCTe>(QStringLiteral("averbarCTe"));
    if (!averbar) erro(fiscal_dialogs::api::DialogRegistry::unavailableText(QStringLiteral("averbarCTe")));
    for (lista.first(); !lista.eof(); lista.next()) {
        const double id_cte = numero(lista, "ID_CTE");
        const bool cancelando = campo(lista, "SITUACAO") == u"C";
        const QString rotulo = cancelando ? u("Cancelamento Averbação") : u("Averbado");
        TXMLAverbacao retorno;
        (*averbar)(cancelando ? 1 : 0, retorno, id_cte);
        QString linha;
        TColor cor = clGreen;
        bool gravar = true;
        switch (retorno.tipoRetorno) {
        case TTipoRetorno::trAverbado:
            linha = u("Averbação Seguro. CTe ") + retorno.NumDoc + u(" ") + rotulo + u(" com Sucesso! Protocolo Averbação: ")
                    + retorno.ProtocoloAverbacao;
            break;
        case TTipoRetorno::trErroAverbacao:
            cor = clRed;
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
            gravar = false;
            break;
        }
        if (gravar) {
            // Each CT-e's answer is committed at once: the insurer holds it already, and a later
            // rollback of the session must not lose it.
            plat::db::Query q;
            plat::db::Database* db = q.database();
            const bool propria = db && !db->inTransaction();
            if (propria) db->startTransaction();
            try {
                gravarRetornoAverbacao(retorno, cancelando, id_cte);
                if (db && db->inTransaction()) db->commit();
            } catch (...) {
                if (propria && db->inTransaction()) db->rollback();
                throw;
            }
        }
        if (!linha.isEmpty()) {
            exibirLog(QString(), cor);
            exibirLog(linha, cor);
        }
    }
}

void TF_eDoc::gravarRetornoAverbacao(const TXMLAverbacao& retorno, bool cancelando, double id_cte)
{
    const int tipo = static_cast<int>(retorno.tipoRetorno);
    const bool pendente = tipo != 0 && tipo != 2;
    if (pendente) {
        executar({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P' WHERE ID_CTE = :id_cte")}, id_cte);
        return;
    }
    const QString usuario = U_KALVO::UsuarioAtual();
    const std::vector<std::pair<const char*, QString>> valores = {
        {"xml", retorno.XML}, {"protocolo", retorno.ProtocoloAverbacao}, {"usuario", usuario}, {"data", dataAverbacao(retorno)}};
    if (cancelando) {
        executar({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO"),
                  QStringLiteral("   SET XML_RETORNO_CANCELAMENTO = :xml, NUMERO_AVERBACAO = :protocolo,"),
                  QStringLiteral("       USUARIO_CANCELAMENTO = :usuario, DATA_CANCELAMENTO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),"),
                  QStringLiteral("       SITUACAO_AVERBACAO = 'C'"),
                  QStringLiteral(" WHERE ID_CTE = :id_cte")},
                 id_cte, valores);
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
        return;
    }
    executar({QStringLiteral("UPDATE KALVO_FIS.CTE_SEGURO"),
              QStringLiteral("   SET ORIGEM_AVERBACAO = 'A', XML_RETORNO_AVERBACAO = :xml, NUMERO_AVERBACAO = :protocolo,"),
              QStringLiteral("       USUARIO_AVERBACAO = :usuario, DATA_AVERBACAO = TO_DATE(:data, 'DD/MM/YYYY HH24:MI:SS'),"),
              QStringLiteral("       SITUACAO_AVERBACAO = 'A'"),
              QStringLiteral(" WHERE ID_CTE = :id_cte")},
             id_cte, valores);
    executar({QStringLiteral("UPDATE KALVO_FIS.CTE_VIAGEM_PEDIDO_SEGURO PS SET PS.NUMERO_AVERBACAO = :protocolo"),
              QStringLiteral(" WHERE PS.ID_CTE_VIAGEM_PEDIDO IN (SELECT P.ID_CTE_VIAGEM_PEDIDO FROM KALVO_FIS.CTE_VIAGEM_PEDIDO P"),
              QStringLiteral("                                   WHERE P.ID_CTE = :id_cte)"),
              QStringLiteral("   AND PS.CODIGO_SEGURADORA IN (SELECT S.CODIGO_SEGURADORA FROM KALVO_FIS.CTE_SEGURO S WHERE S.ID_CTE = :id_cte)")},
             id_cte, {{"protocolo", retorno.ProtocoloAverbacao}});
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

// ---- undo of a trip's invoicing ----

void TF_eDoc::btnDesfazerFaturamentoCTeClick()
{
    try {
        U_KALVO::VerificaPermissaoFaturarCTe();
    } catch (const plat::SilentAbort&) {
        return;
    }
    plat::db::DataSet& selecao = *selecionarCTe();
    if (!selecao.active() || selecao.isEmpty()) {
        messageDlg(u("Atenção! Selecione um CTe para prosseguir! "), MsgType::Warning);
        return;
    }
    if (messageDlg(u("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
        return;
    habilitarBotoes(false, false);
    plat::db::DataSet* principal = datasetPrincipal();
    try {
        const double viagem = Q_Viagem->active() && !Q_Viagem->isEmpty() ? numero(*Q_Viagem, "ID_VIAGEM") : 0;
        std::vector<double> marcados;
        for (principal->first(); !principal->eof(); principal->next())
            if (principal->field(QStringLiteral("SEL")).asInteger() == 1) marcados.push_back(numero(*principal, "ID_CTE"));
        for (double id : marcados) desfaturarCTe(viagem, id);
    } catch (...) {
        habilitarBotoes(true, false);
        restaurarSelecaoCTe(*selecionarCTe());
        throw;
    }
    messageDlg(u("Processamento Concluído!"), MsgType::Information);
    restaurarSelecaoNFe(*selecionarNFe());
    habilitarBotoes(true, false);
}

void TF_eDoc::desfaturarCTe(double id_cte_viagem, double id_cte) { desfazerFaturamentoCTe(id_cte_viagem, id_cte); }

} // namespace U_eDoc
