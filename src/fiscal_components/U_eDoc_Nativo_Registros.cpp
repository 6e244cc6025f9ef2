// The component screen's cancellation records, observations and small invoice operations: the
// answers of the cancellation dialog, the NF-e and CT-e cancellation blocks of the fiscal
// packages, the return-incident check, the CT-e observations of the trip tab, the refresh of an
// invoice's number after sending, the NF-e's TX2 copy and the company's presumed-credit flag of
// the NF-e text.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QCoreApplication>

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "frame/U_KALVO.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/core/Utf8.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;

namespace {

using plat::u;
using U_eDoc_Nativo::campos::erro;

// Only sets the SQL and the object name. The query stays closed until a caller gives its
// parameters and opens it.
plat::db::Query* consulta(QObject* dono, const char* nome, std::initializer_list<QString> linhas)
{
    auto* q = new plat::db::Query(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(linhas);
    return q;
}

// The justification kept for the cancellation, else the document's, else the default.
QString justificativaDe(const QString& mantida, const plat::db::Query& q)
{
    // A kept text made only of blanks counts as missing, but a real one is returned as typed, not
    // trimmed.
    if (!mantida.trimmed().isEmpty()) return mantida;
    // The query must be open and have a row before its field is looked up. Otherwise the null
    // field leads to the default text below.
    const plat::db::Field* f = q.active() && !q.isEmpty() ? q.findField(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO")) : nullptr;
    return !f || f->isNull() || f->asString().isEmpty() ? u("Erro na Digitação da Nota Fiscal") : f->asString();
}

} // namespace

// Creates the queries that the cancellation and observation methods below use through member
// pointers without testing them, so it must run before any of them. Nothing is opened here.
void TF_eDoc_Nativo::montarRegistros()
{
    Q_cancelamento_ = consulta(this, "Q_cancelamento",
                               {QStringLiteral("SELECT NF.CHAVE_ACESSO, NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO,"),
                                QStringLiteral("       NF.JUSTIFICATIVA_CANCELAMENTO, NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE,"),
                                QStringLiteral("       NF.NUMERO_PROTOCOLO, NF.ESPECIE"),
                                QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF"),
                                QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal")});
    // Also the authorization protocol and the company's time zone the cancellation event takes.
    Q_cancelamentoCTe_ = consulta(this, "Q_CancelamentoCTe",
                                  {QStringLiteral("SELECT C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.CHAVE_ACESSO,"),
                                   QStringLiteral("       C.EMITENTE_CNPJ CNPJ, NVL(C.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_CTE,"),
                                   QStringLiteral("       TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'DD/MM/YYYY HH24:MI:SS') DATA_CANCELAMENTO_TEXTO,"),
                                   QStringLiteral("       C.NUMERO_PROTOCOLO PROTOCOLO, NVL(ES.FUSO_HORARIO, '-03:00') FUSO"),
                                   QStringLiteral("  FROM KALVO_FIS.CTE C, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO ES"),
                                   QStringLiteral(" WHERE C.ID_CTE = :id_cte AND E.CODIGO_EMPRESA (+) = C.CODIGO_EMPRESA AND ES.UF (+) = E.UF")});
    // One row per kind of the document given (the others' ids are null).
    Q_Observacoes = consulta(this, "Q_Observacoes",
                             {QStringLiteral("SELECT 'ne' TIPO, NE.OBSERVACOES_ADICIONAIS OBSERVACOES FROM KALVO_MAT.NOTA_ENTRADA NE"),
                              QStringLiteral(" WHERE NE.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
                              QStringLiteral("UNION ALL"),
                              QStringLiteral("SELECT 'ns' TIPO, NS.OBSERVACOES_CORPO OBSERVACOES FROM KALVO_MAT.NOTA_SAIDA NS"),
                              QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL"),
                              QStringLiteral("UNION ALL"),
                              QStringLiteral("SELECT 'ct' TIPO, C.OBSERVACOES_GERAIS OBSERVACOES FROM KALVO_FIS.CTE C"),
                              QStringLiteral(" WHERE C.ID_CTE = :ID_CTE"),
                              QStringLiteral("UNION ALL"),
                              QStringLiteral("SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES FROM KALVO_FIS.MDFE M"),
                              QStringLiteral(" WHERE M.ID_MDFE = :ID_MDFE")});
    // TIPO tells which table a row came from. A UNION ALL result has no single table to post to,
    // so edits are held in the dataset. The mode is set here, while the query is still closed.
    Q_Observacoes->cachedUpdates = true;
    // Bound once to Q_Observacoes: editarObservacao reopens that same query for each document and
    // hands this source to the editor.
    DS_Observacoes = new plat::db::DataSource(this);
    DS_Observacoes->setObjectName(QStringLiteral("DS_Observacoes"));
    DS_Observacoes->setDataSet(Q_Observacoes);
    events(btnObservacoesViagem).onClick = [this](QWidget*) { btnObservacoesViagemClick(); };
}

// Copies the dialog's answers into the shared C_eDoc::respostaCancelamento, which the two
// gravarCancelamento methods read later. It must run while the dialog still exists and before
// those methods.
void TF_eDoc_Nativo::InformacoesDoCancelamento(fiscal_dialogs::api::ITF_eDocNFeCancelamento& sender)
{
    C_eDoc::TRespostaCancelamento& r = C_eDoc::respostaCancelamento;
    r.justificativa = sender.justificativa();
    r.reimprime = sender.vReimprime();
    // The dialog answers with a number: 0 means no and any other value, such as 1 or 2, means yes.
    r.cancelamento_nota = sender.vCancelar() != 0;
    r.motivo = sender.vMotivoCancelamento();
    r.id_recepcao_produto = sender.vRecepcaoFisica();
    r.sequencial_pedido_destino = sender.vPedidoDestino();
    // Kept with the answers: the records of the cancellation run after the dialog is gone.
    vVariosDocumentosComLeitor = sender.vVariosDocumentosComLeitor();
}

// Settles the justification from the shared answers, the invoice's row or the default, in that
// order, then leaves the recording to cancelarNFeNoBanco. The date recorded is the caller's, not
// the one the query selects.
void TF_eDoc_Nativo::gravarCancelamentoNFe(int id_nota_fiscal, const plat::DateTime& data_cancelamento)
{
    plat::db::Query& qc = *Q_cancelamento_;
    // The query is reused for every invoice, so it is closed first; the open then fetches the row
    // of the new id.
    qc.close();
    qc.param(QStringLiteral("id_nota_fiscal")).setAsInteger(id_nota_fiscal);
    qc.open();
    C_eDoc::TRespostaCancelamento& d = C_eDoc::respostaCancelamento;
    // The chosen text goes back into the shared answers, so code reading them afterwards finds
    // what was recorded. With a blank answer and a null column, that is the default text.
    d.justificativa = justificativaDe(d.justificativa, qc);
    cancelarNFeNoBanco(id_nota_fiscal, data_cancelamento, d.justificativa, vVariosDocumentosComLeitor);
}

// Takes the date as text and passes it unchanged to the package. The justification is not a
// parameter of the block; it is only left in the shared answers.
void TF_eDoc_Nativo::gravarCancelamentoCTe(int id_cte, const QString& data_cancelamento)
{
    plat::db::Query& qc = *Q_cancelamentoCTe_;
    qc.close();
    qc.param(QStringLiteral("id_cte")).setAsInteger(id_cte);
    qc.open();
    C_eDoc::respostaCancelamento.justificativa = justificativaDe(C_eDoc::respostaCancelamento.justificativa, qc);
    plat::db::Query q;
    // The user is set in the same block as the cancellation, and before it, so both calls run in
    // one database session.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  KALVO.PKG_KALVO.SET_USUARIO(USER);"),
                  QStringLiteral("  kalvo_fis.pkg_cte.cancelar_cte(:id_cte, :data_cancelamento, 'C');"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_cte")).setAsInteger(id_cte);
    q.param(QStringLiteral("data_cancelamento")).setAsString(data_cancelamento);
    // Only the package call is covered: its database error is translated and handed to erro. A
    // failure while opening the query above goes to the caller as it is.
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(U_KALVO::TraduzMensagemErro(plat::ui::errorText(e)));
    }
}

bool TF_eDoc_Nativo::VerificaBO(int AID_NFe) { return U_eDoc::TF_eDoc::VerificaBO(AID_NFe); }

// True only when the selection has rows and each one has SITUACAO "D". A missing, closed or empty
// selection gets a warning. With rows D, D and another value, it warns at the third and leaves the
// cursor there.
bool TF_eDoc_Nativo::validarSelecaoObservacaoCTe(plat::db::DataSet* selecao)
{
    if (!selecao || !selecao->active() || selecao->isEmpty()) {
        messageDlg(u("Selecione um conhecimento para prosseguir!"), MsgType::Warning);
        return false;
    }
    for (selecao->first(); !selecao->eof(); selecao->next())
        if (selecao->field(QStringLiteral("SITUACAO")).asString() != u"D") {
            messageDlg(u("Somente é permitido alterar observações de conhecimento de transporte em digitaçao!"), MsgType::Warning);
            return false;
        }
    // The loop ends past the last row. Going back to the first gives the caller a valid current
    // row to read ID_CTE and SITUACAO from.
    selecao->first();
    return true;
}

void TF_eDoc_Nativo::btnObservacoesViagemClick()
{
    plat::db::DataSet* selecao = selecionarCTe();
    // Also covers a null result of selecionarCTe, so the selection can be dereferenced below.
    if (!validarSelecaoObservacaoCTe(selecao)) return;
    editarObservacao(selecao->field(QStringLiteral("ID_CTE")).asFloat(), 0, selecao->field(QStringLiteral("SITUACAO")).asString());
}

// An id of 0 means the document is not of that kind, and its parameter becomes null. With id_cte
// 1234 and id_mdfe 0, only the 'ct' branch of the query can return a row, since comparing with
// null matches nothing.
void TF_eDoc_Nativo::editarObservacao(double id_cte, double id_mdfe, const QString& situacao)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using fiscal_dialogs::api::ITF_eDocObservacao;
    const auto* fabrica = reg::get<ITF_eDocObservacao::Fabrica>(QString::fromLatin1(ITF_eDocObservacao::kNome));
    // Both a name that is not registered and an empty factory end here, before the observations
    // query is touched.
    if (!fabrica || !*fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(ITF_eDocObservacao::kNome)), MsgType::Warning);
        return;
    }
    Q_Observacoes->close();
    // Cleared on each call, so the 'ne' and 'ns' branches return no rows here.
    Q_Observacoes->param(QStringLiteral("ID_NOTA_FISCAL")).clear();
    if (id_cte != 0) Q_Observacoes->param(QStringLiteral("ID_CTE")).setAsFloat(id_cte);
    else Q_Observacoes->param(QStringLiteral("ID_CTE")).clear();
    if (id_mdfe != 0) Q_Observacoes->param(QStringLiteral("ID_MDFE")).setAsFloat(id_mdfe);
    else Q_Observacoes->param(QStringLiteral("ID_MDFE")).clear();
    Q_Observacoes->open();
    std::unique_ptr<ITF_eDocObservacao> editor = (*fabrica)(*this);
    editor->prc_set_situacaoDocumento(situacao);
    // TIPO comes from the row just read, so the query has to be open before the editor is
    // prepared.
    editor->prc_set_tipoObservacao(Q_Observacoes->field(QStringLiteral("TIPO")).asString());
    editor->prc_set_database(Q_Observacoes->database());
    editor->prc_set_dsObservacoes(DS_Observacoes);
    editor->prc_set_telaEdoc(this);
    // The editor is destroyed on return, while the query and its data source remain with the
    // screen for the next call.
    editor->ShowModal();
}

// Rereads the invoice's number, series and key from the database and copies them into the
// selection's current row and, when found, the matching row of the main list. If the invoice has
// no row, both stay as they were.
void TF_eDoc_Nativo::atualizarNumeracaoNFe(plat::db::DataSet& selecao)
{
    const plat::Variant id = selecao.field(QStringLiteral("ID_NOTA_FISCAL")).value();
    plat::db::Query nota;
    nota.sql.assign({QStringLiteral("SELECT NOTA_FISCAL NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL"),
                     QStringLiteral(" WHERE ID_NOTA_FISCAL = :id")});
    nota.param(QStringLiteral("id")).setValue(id);
    nota.open();
    if (!nota.isEmpty()) {
        // The number, series and key into a row of the document list or of the selection.
        const auto gravar = [&nota](plat::db::DataSet& linha) {
            linha.edit();
            // Columns the dataset lacks are skipped, so the same steps serve datasets with
            // different columns.
            for (const QString& c : {QStringLiteral("NUMERO_DOCUMENTO"), QStringLiteral("SERIE"), QStringLiteral("CHAVE_ACESSO")})
                if (plat::db::Field* f = linha.findField(c)) f->setValue(nota.field(c).value());
            linha.post();
        };
        plat::db::DataSet* lista = datasetPrincipal();
        // When the selection is the main list itself, this step is skipped, so the row is written
        // once. Otherwise locate must first move the list to the invoice, because gravar edits the
        // current row.
        if (lista && lista != &selecao && lista->active() && lista->locate(QStringLiteral("ID_NOTA_FISCAL"), id)) gravar(*lista);
        gravar(selecao);
    }
    // Lets the screen repaint while the caller is still working. Other pending events, clicks
    // included, run here too, so handlers may execute before this returns.
    QCoreApplication::processEvents();
}

void TF_eDoc_Nativo::gravarTX2NFe(const TNFe& nfe) { U_eDoc_TX2NFe::TTX2NFe::gravarTX2NFe(nfe); }

int TF_eDoc_Nativo::enviaGrupoCredPresumido(double codigo_empresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(MAX(ENVIA_GRUPO_CRED_PRESUMIDO_XML), 0) ENVIA FROM KALVO_FIS.PARAMETRO_LIVROS"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsFloat(codigo_empresa);
    q.open();
    // MAX without GROUP BY returns one row even when the company has none, so no empty check is
    // needed. No parameter row gives 0; rows with 0 and 1 give 1.
    return q.field(0).asInteger();
}

} // namespace U_eDoc_Nativo
