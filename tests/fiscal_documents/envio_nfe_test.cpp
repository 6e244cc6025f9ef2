// The NF-e through the Manager on the demo database with the manager simulator: the selection
// checks of send and resolve, a batch with an authorized, a rejected and an EPEC invoice, the
// resolve paths, and the cancellation with its database and replication calls.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/support/Text.h"

namespace erpdb {
// The recorded calls to the database package, in order, as texts such as "cancelar_nfe(103|0|...".
// The record outlasts a single action, so a test that counts calls clears it first.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
}

namespace {

namespace reg = fiscal_dialogs::api::DialogRegistry;
using fiscal_dialogs::api::ITF_eDocCancelamento;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// The cancellation dialog as the user fills it: it answers the screen on ShowModal.
struct DialogoCancelamentoNfe : ITF_eDocCancelamento {
    // Set by the factory before the dialog is handed out, since ShowModal uses it unchecked. The
    // dialog does not own the screen.
    U_ControleTipoDocumento::ITelaEDoc* tela = nullptr;
    QString justificativa;
    bool confirma = true;
    int ShowModal() override
    {
        // The answer reaches the screen before ShowModal returns. The confirmation travels twice,
        // as an argument and as the result, both taken from the same flag so that they cannot
        // disagree.
        tela->dadosCancelamento(justificativa, QStringLiteral("1"), 0, 0, 0, confirma);
        return confirma ? Result::Ok : Result::Cancel;
    }
    void setImprime(int) override {}
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

// Fixture for the NF-e tests. tela() must come before selecionar(), which reopens a query of the
// screen that tela() created. The delimiter goes through to the base class so that a derived
// fixture can run the same steps with another one.
class EnvioNFe : public edoctest::EDocTest {
protected:
    // The head office issues its invoices as NF-e.
    explicit EnvioNFe(const std::string& delimitador = "|") : EDocTest(delimitador)
    {
        // Done in the constructor, so the setting is in place before tela() creates the screen.
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
    }
    // The registry is reached through free functions and outlives the fixture; without the
    // removal, the factory would still be registered for the next test.
    ~EnvioNFe() override { reg::remove(QString::fromLatin1(ITF_eDocCancelamento::kNome)); }

    // The screen on the invoice with its company's session.
    TF_eDoc& tela(int id)
    {
        // The screen is created on the first call and reused later, so calling again with another
        // id just moves it to that invoice.
        if (!tela_) tela_ = dynamic_cast<TF_eDoc*>(cria(1));
        // The query is closed before its parameter changes and then opened again, so that it runs
        // with the new id. The session parameters are set last, when the invoice is already
        // loaded.
        tela_->Q_NFe->close();
        tela_->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        tela_->Q_NFe->open();
        tela_->setarParametrosEDoc(plat::Variant::null());
        return *tela_;
    }
    // The invoices as the screen's selection (IN-list key 1).
    plat::db::DataSet& selecionar(const std::vector<int>& ids)
    {
        // The old ids under key 1 are deleted first, or an earlier selection would be mixed with
        // the new one. An empty list therefore gives an empty selection.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1");
        for (int id : ids) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, :id)", {id});
        // The IN-list changed behind the open query; reopening makes it read the new rows. The
        // reference returned is the screen's own data set, so a later call changes what an earlier
        // result shows.
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
        return *tela_->Q_NFeSelecionada;
    }
    std::string situacao(int id)
    {
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    std::string chave(int id)
    {
        return host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho)
    {
        // Returns copies in the order of the log, matched on the exact path, so tests can index
        // them by the order in which the requests were made.
        std::vector<edocsim::LoggedRequest> out;
        for (const edocsim::LoggedRequest& r : sim.log())
            if (r.path == caminho) out.push_back(r);
        return out;
    }
    // Puts on the simulator a document with the invoice's key, which is what ties the two
    // together. The number and protocol are built from the id: 103 gives the protocol
    // "150260000999103".
    void documento(int id, const std::string& situacaoManager, const std::string& cstat = "100")
    {
        edocsim::Document d;
        d.key = chave(id);
        d.numero = std::to_string(id);
        d.serie = "1";
        d.situacao = situacaoManager;
        d.cstat = cstat;
        d.protocolo = "150260000999" + std::to_string(id);
        d.dtAutorizacao = "17/12/2026 10:00:00";
        sim.putDocument(d);
    }
    void registrarDialogo(const QString& justificativa, bool confirma)
    {
        // The factory runs later, when the screen asks for the dialog, so the text and the answer
        // are captured by value. A new dialog is made per request, bound to the screen that asked,
        // and passes to the caller as a pointer to its interface.
        reg::add(QString::fromLatin1(ITF_eDocCancelamento::kNome),
                 ITF_eDocCancelamento::Fabrica([justificativa, confirma](U_ControleTipoDocumento::ITelaEDoc& t) {
                     auto d = std::make_unique<DialogoCancelamentoNfe>();
                     d->tela = &t;
                     d->justificativa = justificativa;
                     d->confirma = confirma;
                     return std::unique_ptr<ITF_eDocCancelamento>(std::move(d));
                 }));
    }
    // Null until tela() is first called; the fixture holds it without deleting it.
    TF_eDoc* tela_ = nullptr;
};

// ---- selection checks ----

TEST_F(EnvioNFe, SelectionChecksOfSendAndResolve)
{
    // Sixty invoices of the company in typing or processing, numbered from 7001.
    for (int i = 0; i < 60; ++i)
        host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, "
                      "SITUACAO, FORMA_EMISSAO, TIPO_DOCUMENTO, DATA_CRIACAO) VALUES (:id, 1, :id2, '1', 'NFE', 'D', 1, 1, SYSDATE)",
                      {7001 + i, 7001 + i});
    TF_eDoc& t = tela(101);
    // Builds the first n ids of the inserted range: ids(3) gives 7001, 7002 and 7003, and ids(0)
    // an empty list.
    auto ids = [](int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(7001 + i);
        return v;
    };
    struct Caso {
        const char* nome;
        int quantos;
        const char* situacao;
        const char* operacao;
        // The warnings expected for the case; an empty list means that no dialog is announced.
        std::vector<const char*> avisos;
        bool aceita;
    };
    // 50 and 51 lie on either side of the limit for a send, while 60 in a resolve shows that the
    // limit does not apply there. The two status cases use three invoices, well below the limit,
    // so that the status is the sole cause of refusal.
    const Caso casos[] = {
        {"50 sent", 50, "D", "E", {}, true},
        {"51 refused", 51, "D", "E", {"selecione no máximo 50 NFe´s"}, false},
        {"60 resolved", 60, "P", "R", {}, true},
        {"not in typing", 3, "P", "E", {"Somente é permitido enviar NFe em Digitação!"}, false},
        {"resolve of typing", 3, "D", "R", {"Somente é permitido resolver NFe em Processamento!"}, false},
        {"empty", 0, "D", "E", {"Selecione uma nota para prosseguir! "}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share the sixty invoices, so the status is written again for the whole range
        // before each selection is made.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = :s WHERE ID_NOTA_FISCAL > 7000", {std::string(c.situacao)});
        selecionar(ids(c.quantos));
        for (const char* a : c.avisos) dialogs->expect(MsgType::Warning, texto(a));
        // "E" asks for the checks of a send and "R" for those of a resolve.
        EXPECT_EQ(t.verificaSelecaoEnvioNFe(QString::fromLatin1(c.operacao)), c.aceita);
    }

    // A contingency mode without a reason.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL > 7000");
    // Two invoices in typing would pass the count and status checks, so the refusal can only come
    // from the missing reason.
    selecionar(ids(2));
    t.comboModo->setCurrentIndex(3);  // EPEC
    t.ComboBoxMotivoContingencia->setCurrentIndex(-1);
    dialogs->expect(MsgType::Warning, texto("Informe o motivo da Contingência para prosseguir!"));
    EXPECT_FALSE(t.verificaSelecaoEnvioNFe(QStringLiteral("E")));

    // Resolve is refused in a contingency mode before any check.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL > 7000");
    dialogs->expect(MsgType::Warning, texto("Somente é possível utilizar o Resolve no modo Normal!"));
    // The mode chosen above is still active. The invoices are in processing, the right status for
    // a resolve, which leaves the mode as the ground for refusal; the empty log shows that the
    // server was not asked.
    t.resolverNFeFacade(selecionar(ids(2)));
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/resolve").empty());
}

// ---- send ----

TEST_F(EnvioNFe, BatchOfThreeAuthorizedRejectedAndEpecResentAlone)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
    // The keys are read before the send because the script ties its answers to them. 4601 has no
    // scripted answer and is authorized by the simulator's normal reply.
    const std::string rejeitada = chave(4603), epec = chave(4604);
    sim.applyScript(R"({"next": [
        {"op": "send", "key": ")" + rejeitada + R"(", "situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeicao: IE do destinatario nao cadastrada"},
        {"op": "send", "key": ")" + epec + R"(", "situacao": "REJEITADA", "cstat": "468", "motivo": "Rejeicao: aguardando o EPEC da SEFAZ"}]})");
    TF_eDoc& t = tela(4601);
    // One call covers the whole path: the batch of three, the consult, the discards and the second
    // send for the EPEC invoice.
    t.enviarNFeFacade(selecionar({4601, 4603, 4604}));

    EXPECT_EQ(situacao(4601), "A") << t.RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(host->scalar("SELECT NUMERO_PROTOCOLO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601").isNull());
    EXPECT_NE(host->scalar("SELECT ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601").asText().find("nfeProc"),
              std::string::npos);
    EXPECT_EQ(host->scalar("SELECT USUARIO_TRANSMISSAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601").isNull(), false);
    // A rejected invoice returns to typing, from where it can be corrected and sent again, and its
    // form of emission stays 1.
    EXPECT_EQ(situacao(4603), "D") << t.RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(host->scalar("SELECT FORMA_EMISSAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4603").asInteger(), 1);
    EXPECT_EQ(situacao(4604), "A") << "the EPEC invoice was resent alone";

    const auto envios = pedidos("/ManagerAPIWeb/nfe/envia");
    // The batch of three and the EPEC invoice alone make two sends. An ASSERT is needed because
    // both entries are indexed below.
    ASSERT_EQ(envios.size(), 2u);
    EXPECT_EQ(envios[0].body.find("ignorarmodo"), std::string::npos);
    // Just the resend carries the flag; the "=" appears as %3D because the body is compared as
    // sent, in its encoded form.
    EXPECT_NE(envios[1].body.find("ignorarmodo%3Dtrue"), std::string::npos) << envios[1].body;
    const auto descartes = pedidos("/ManagerAPIWeb/nfe/descarta");
    // Both refused invoices are discarded on the server, in batch order, including the EPEC one
    // that ends up authorized. The authorized 4601 is not discarded.
    ASSERT_EQ(descartes.size(), 2u);
    EXPECT_NE(descartes[0].body.find(rejeitada), std::string::npos);
    EXPECT_NE(descartes[1].body.find(epec), std::string::npos);
}

TEST_F(EnvioNFe, BatchReplyWithoutTheKeyLeavesTheInvoiceInProcessing)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    // The send itself works; the consult after it answers with an empty text, in which no key can
    // be found.
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfe/consulta", "failure": "reply", "text": ""}]})");
    TF_eDoc& t = tela(4601);
    t.enviarNFeFacade(selecionar({4601}));
    // An unknown outcome must not put the invoice back in typing, where it could be sent twice. In
    // processing it remains open to a resolve, which takes just that status.
    EXPECT_EQ(situacao(4601), "P");
}

// The company's Manager answers with another delimiter: the batch consult finds each key by it,
// as the line's reader does.
class EnvioNFePontoEVirgula : public EnvioNFe {
protected:
    EnvioNFePontoEVirgula() : EnvioNFe(";") {}
};

// One authorized and one rejected invoice show that both outcomes are read from lines split by
// ";". A search with "|" would find no key, and the invoices would stay in processing as with the
// empty reply.
TEST_F(EnvioNFePontoEVirgula, BatchConsultFindsTheKeysByTheConfiguredDelimiter)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603)");
    sim.applyScript(R"({"next": [{"op": "send", "key": ")" + chave(4603)
                    + R"(", "situacao": "REJEITADA", "cstat": "539", "motivo": "Rejeicao: IE do destinatario nao cadastrada"}]})");
    TF_eDoc& t = tela(4601);
    t.enviarNFeFacade(selecionar({4601, 4603}));
    EXPECT_EQ(situacao(4601), "A") << t.RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(situacao(4603), "D");
    // The discard is for the rejected 4603.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/descarta").size(), 1u);
}

// ---- resolve ----

TEST_F(EnvioNFe, ResolveOfAnAuthorizedInvoiceAppliesTheConsult)
{
    documento(4601, "AUTORIZADA");
    TF_eDoc& t = tela(4601);
    t.resolverNFeFacade(selecionar({4601}));
    EXPECT_EQ(situacao(4601), "A");
    // The consult already gave the final state, so no resolve request may follow.
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/nfe/resolve").empty());
}

// In the three cases the resolve call fails and the invoice returns to typing; what differs is
// whether the document is also discarded on the server.
TEST_F(EnvioNFe, ResolveFailures)
{
    struct Caso {
        const char* nome;
        const char* classe;
        const char* texto;
        bool descarta;
    };
    // The first and last cases answer with the same exception class, so the text must tell them
    // apart. The handle case is recognised with a class and a text of its own.
    const Caso casos[] = {
        {"expired certificate", "EspdManException", "Certificado vencido em 01/12/2026", false},
        {"handle not found", "EspdManNFeHandleNotFoundException", "Documento nao encontrado", false},
        {"other failure", "EspdManException", "Falha de comunicacao com a SEFAZ", true},
    };
    TF_eDoc& t = tela(4601);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The reset comes before the document and the failure are set up, so that it clears the
        // previous round and not this one.
        sim.applyScript(R"({"reset": true})");
        documento(4601, "RECEBIDA", "103");
        sim.applyScript(std::string(R"({"failures": [{"path": "/ManagerAPIWeb/nfe/resolve", "failure": "exception", "class": ")")
                        + c.classe + R"(", "text": ")" + c.texto + R"("}]})");
        // The round before left the invoice in typing, which a resolve refuses, so it is put back
        // in processing.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 4601");
        t.resolverNFeFacade(selecionar({4601}));
        EXPECT_EQ(situacao(4601), "D");
        EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/descarta").size(), c.descarta ? 1u : 0u);
    }
}

// ---- cancellation ----

TEST_F(EnvioNFe, CancellationTable)
{
    erpdb::clearNfeSendCalls();
    documento(103, "AUTORIZADA");
    // The justification holds "&" and "=" on purpose: both have a meaning in a form body and would
    // cut or split the field if they were sent unencoded.
    registrarDialogo(QStringLiteral("Cliente desistiu & pediu nova=nota"), true);
    TF_eDoc& t = tela(103);
    selecionar({103});
    // The screen opens the registered dialog here, which confirms at once with the justification
    // above.
    t.gerenciaCancelamento(*t.Q_NFeSelecionada);

    EXPECT_EQ(situacao(103), "C") << t.RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(host->scalar("SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 103").isNull());
    EXPECT_NE(host->scalar("SELECT XML_CANCELAMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 103").asText().find("procCancNFe"),
              std::string::npos);
    const auto chamadas = erpdb::nfeSendCalls();
    // A successful cancellation calls the package twice and then switches replication mode on and
    // off, in that order. The calls are indexed, hence the ASSERT.
    ASSERT_EQ(chamadas.size(), 4u);
    EXPECT_EQ(chamadas[0].rfind("cancelar_nfe(103|0|Cliente desistiu & pediu nova=nota|", 0), 0u) << chamadas[0];
    EXPECT_EQ(chamadas[1].rfind("cancelar_nfe(103", 0), 0u);
    EXPECT_EQ(chamadas[2], "enable_replication_mode");
    EXPECT_EQ(chamadas[3], "disable_replication_mode");
    const auto cancelas = pedidos("/ManagerAPIWeb/nfe/cancela");
    ASSERT_EQ(cancelas.size(), 1u);
    // Spaces become "+", "&" becomes %26 and "=" becomes %3D. Including "&CNPJ=" in the text shows
    // that the justification ends where the next field starts.
    EXPECT_NE(cancelas[0].body.find("Justificativa=Cliente+desistiu+%26+pediu+nova%3Dnota&CNPJ="), std::string::npos)
        << cancelas[0].body;
    // The simulator's document holds the decoded text, so the encoding was undone without loss.
    EXPECT_EQ(sim.document(chave(103))->justificativa, "Cliente desistiu & pediu nova=nota");
}

TEST_F(EnvioNFe, CancellationRefusalsAndRejection)
{
    registrarDialogo(QString(), true);
    TF_eDoc& t = tela(103);

    // Only an invoice with a return-occurrence bulletin: nothing left to cancel.
    dialogs->expect(MsgType::Information, texto("Nota fiscal [00003105] "));
    // Two dialogs in a row: the bulletin notice for 105, then the warning about the empty
    // selection that remains once 105 is taken out.
    dialogs->expect(MsgType::Warning, texto("Selecione uma nota para prosseguir! "));
    EXPECT_FALSE(t.verificaSelecaoCancelamento(selecionar({105})));
    // Bulletin plus an authorized invoice: the second passes.
    dialogs->expect(MsgType::Information, texto("contem Ocorrencia de Devolução não podendo ser cancelada!"));
    // 105 is reported and left out, while 103 keeps the selection from being empty, so the result
    // is true.
    EXPECT_TRUE(t.verificaSelecaoCancelamento(selecionar({105, 103})));
    // A typing invoice.
    dialogs->expect(MsgType::Warning, texto("Não é permitido o cancelamento da(s) nota(s) 3101 pois"));
    EXPECT_FALSE(t.verificaSelecaoCancelamento(selecionar({101})));
    // Let through anyway, the typing invoice stops with the warning and is not changed.
    dialogs->expect(MsgType::Warning, texto("na situação \"Autorizada\"!"));
    // Called directly, past the selection checks, to show that the cancellation looks at the
    // status again by itself.
    t.cancelarNFeManager(QString(), 101);
    EXPECT_EQ(situacao(101), "D");

    // The server rejects: the database cancellation is rolled back and the invoice stays "P";
    // the empty justification took the fallback text.
    erpdb::clearNfeSendCalls();
    documento(103, "AUTORIZADA");
    // The rejection is tied to the key of 103 and to the cancel operation, so the document on the
    // server stays authorized until the call comes.
    sim.applyScript(R"({"next": [{"op": "cancel", "key": ")" + chave(103)
                    + R"(", "situacao": "REJEITADA", "cstat": "501", "motivo": "Rejeicao: prazo de cancelamento superior"}]})");
    // Set to null beforehand, so that finding null afterwards proves the package's write was
    // undone and not merely that the text was equal.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 103");
    // No dialog opens on this direct call, so the answer it would have given is written into the
    // shared variable. It keeps its value between calls, so both fields are set.
    C_eDoc::respostaCancelamento.justificativa.clear();
    C_eDoc::respostaCancelamento.cancelamento_nota = true;
    t.cancelarNFeManager(QString::fromStdString(chave(103)), 103);
    // The status "P" survives although the justification is rolled back: the two writes do not
    // share the same fate.
    EXPECT_EQ(situacao(103), "P");
    EXPECT_TRUE(host->scalar("SELECT JUSTIFICATIVA_CANCELAMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 103").isNull())
        << "the package's write was rolled back";
    const auto chamadas = erpdb::nfeSendCalls();
    // One call against the four of a success: after a rejection neither the second cancellation
    // call nor the replication switches may happen.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_NE(chamadas[0].find(texto("|Erro na Digitação da Nota Fiscal|").toStdString()), std::string::npos) << chamadas[0];

    // Linked to an MDF-e in force.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 103");
    // Ties 103 to manifest 501. The status was set back to "A" just before, because the rejection
    // had left it "P" and the final check needs a known start.
    host->execute("INSERT INTO KALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, ID_CTE) VALUES (9103, 501, 103, 0)");
    dialogs->expect(MsgType::Warning, texto("ligada a um MDFe que está com a situação \""));
    t.cancelarNFeManager(QString::fromStdString(chave(103)), 103);
    // The refusal comes before any change of status; otherwise the invoice would be "P", as after
    // the rejection above.
    EXPECT_EQ(situacao(103), "A");
}

// The server answers the cancellation with an exception: the error box, the package's write
// rolled back, the invoice left in processing and the message raised again.
TEST_F(EnvioNFe, CancellationExceptionRollsBackAndLeavesTheInvoiceInProcessing)
{
    registrarDialogo(QStringLiteral("Pedido cancelado pelo cliente"), true);
    documento(103, "AUTORIZADA");
    // Here the request fails outright, whereas a rejection is a regular answer with a cstat. The
    // result in the database must still be the same.
    sim.applyScript(R"({"failures": [{"path": "/ManagerAPIWeb/nfe/cancela", "failure": "exception", "class": "EspdManNFeException",
                        "text": "Servico de cancelamento indisponivel"}]})");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 103");
    erpdb::clearNfeSendCalls();
    TF_eDoc& t = tela(103);
    // The answer is given directly because cancelarNFeManager is called without going through the
    // dialog.
    C_eDoc::respostaCancelamento.justificativa = QStringLiteral("Pedido cancelado pelo cliente");
    C_eDoc::respostaCancelamento.cancelamento_nota = true;
    dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento da NFe.\rVerifique a mensagem destacada em "
                                          "vermelho no campo \"Progresso\" !"));
    // The error box must appear and the exception must still reach the caller: the box is
    // announced above, the throw is checked here.
    EXPECT_THROW(t.cancelarNFeManager(QString::fromStdString(chave(103)), 103), std::exception);
    EXPECT_EQ(situacao(103), "P");
    EXPECT_TRUE(host->scalar("SELECT JUSTIFICATIVA_CANCELAMENTO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 103").isNull());
    EXPECT_EQ(erpdb::nfeSendCalls().size(), 1u) << "the package ran once, before the server's answer";
}

} // namespace

namespace {

// The send button on the NF-e tab: the typing invoice goes out and comes back authorized, and
// the buttons are enabled again afterwards.
TEST_F(EnvioNFe, SendButtonAuthorizesTheTypingInvoiceOfTheTab)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc& t = tela(4601);
    // The steps are registered before the screen is shown, as gerenciarNFe runs it modally and
    // returns when it is closed. They wait for the form named F_eDoc.
    modal->then([&](plat::ui::Form& f) {
        ASSERT_TRUE(t.btnEnvia->isEnabled());
        t.btnEnvia->click();
        // Read right after the click, with the form still open: the send has finished by the time
        // click() returns.
        EXPECT_EQ(situacao(4601), "A") << t.RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(t.btnEnvia->isEnabled());
        // Ends the modal run, without which gerenciarNFe would not come back to the test.
        f.close();
    }, QStringLiteral("F_eDoc"));
    t.gerenciarNFe(4601);
    // One click, one request: opening and closing the tab must not send anything by itself.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/nfe/envia").size(), 1u);
}

} // namespace
