// The component screen's consult readers on a reply the reader refuses, and the cancellation of
// a retail coupon's NF-e, whose coupon record stands or falls with the registered event.
#include <gtest/gtest.h>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "tests/fiscal_components/CTeNativoFixture.h"

namespace {

using namespace ctenativo;

// The component screen's cancellation dialog as the user fills it: it answers on ShowModal.
struct Cancelamento : fiscal_dialogs::api::ITF_eDocNFeCancelamento {
    // The screen's callback, put here by the factory registered in the coupon test before the
    // dialog is shown.
    Resposta resposta;
    // No window opens: the callback gets this object and can read the answers below while it still
    // exists, and Ok is returned after that.
    int ShowModal() override
    {
        resposta(*this);
        return Result::Ok;
    }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    QString justificativa() const override { return QStringLiteral("Cliente desistiu da compra no caixa"); }
    int vReimprime() const override { return 0; }
    // The only 1 among the numeric answers; the reprint, physical receipt and destination order
    // stay 0, so the test follows the plain cancellation.
    int vCancelar() const override { return 1; }
    QString vMotivoCancelamento() const override { return QStringLiteral("1"); }
    int vRecepcaoFisica() const override { return 0; }
    int vPedidoDestino() const override { return 0; }
    void setImprime(int) override {}
    bool vVariosDocumentosComLeitor() const override { return false; }
};

// A consult reply the reader refuses: the raw status code gives the situation letter, with its
// protocol; without a cStat the failure stands. The NF-e and the CT-e read it the same way.
TEST_F(CTeNativo, ConsultReplyTheReaderRefusesGivesItsRawStatus)
{
    // The key goes into the replies by %1 and into the calls as an argument. The reply with status
    // 217 holds no key and the result must still carry this one, so there it comes from the
    // argument.
    const QString chave = QStringLiteral("51260347318625000240550010000046021460200029");
    struct Caso {
        const char* nome;
        QString resposta;
        const char* situacao;   // "" when the reading fails
        const char* protocolo;
    };
    // The second and third replies lack the closing tag, so they are not well-formed XML, yet
    // cStat is still found in them: 100 gives A with the protocol of the nProt tag, 217 gives D
    // with none. The last has no cStat to fall back on.
    const Caso casos[] = {
        {"readable", QStringLiteral("<retConsSitNFe versao=\"4.00\"><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                    "<protNFe><infProt><chNFe>%1</chNFe><nProt>151260000046011</nProt></infProt></protNFe>"
                                    "</retConsSitNFe>").arg(chave), "A", "151260000046011"},
        {"unreadable, authorised", QStringLiteral("<retConsSitNFe versao=\"4.00\"><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                                                  "<nProt>151260000046012</nProt><chNFe>%1</chNFe>").arg(chave), "A", "151260000046012"},
        {"unreadable, unknown", QStringLiteral("<retConsSitNFe><cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta"), "D", ""},
        {"unreadable without cStat", QStringLiteral("<html><body>Erro 503"), "", ""},
    };
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            // Turns the NF-e reply into its CT-e twin by renaming the tags, for example protNFe to
            // protCTe and chNFe to chCTe. The "NF-e" of the reason text has a hyphen and stays. A
            // copy is changed because replace() works in place.
            const QString cte = QString(c.resposta).replace(QStringLiteral("NFe"), QStringLiteral("CTe"));
            if (!*c.situacao) {
                // Only the fact of the failure is checked, for both readers, and not its message;
                // there is no result to compare, so the round ends here.
                EXPECT_NE(edoc_test::failureText([&] { t.lerConsultaNFe(c.resposta, chave, 4602); }), QStringLiteral("<accepted>"));
                EXPECT_NE(edoc_test::failureText([&] { t.lerConsultaCTe(cte, chave, kCTe400); }), QStringLiteral("<accepted>"));
                continue;
            }
            const U_ControleTipoDocumento::TRetornoManager r = t.lerConsultaNFe(c.resposta, chave, 4602);
            EXPECT_EQ(r.situacao, QString::fromLatin1(c.situacao));
            EXPECT_EQ(r.protocolo, QString::fromLatin1(c.protocolo));
            EXPECT_EQ(r.chaveAcesso, chave);
            EXPECT_EQ(t.lerConsultaCTe(cte, chave, kCTe400).situacao, QString::fromLatin1(c.situacao));
        }
    });
}

// A coupon's NF-e: the coupon's record is written in the cancellation's transaction, so the
// refused event leaves the coupon as it was.
TEST_F(CTeNativo, CouponCancellationIsRecordedOnlyWithTheRegisteredEvent)
{
    // The test needs the simulator with its certificate; where that cannot be prepared it is
    // skipped with the reason and does not fail.
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    using fiscal_dialogs::api::ITF_eDocNFeCancelamento;
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    // Registered before any screen asks for the dialog. The factory builds a new dialog for each
    // request and moves the callback into it before handing over ownership; the entry is removed
    // at the end of the test.
    reg::add(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome),
             ITF_eDocNFeCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet&, plat::db::DataSet&, bool,
                                                 ITF_eDocNFeCancelamento::Resposta r) {
                 auto d = std::make_unique<Cancelamento>();
                 d->resposta = std::move(r);
                 return std::unique_ptr<ITF_eDocNFeCancelamento>(std::move(d));
             }));
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 2");
    // The note, the coupon and the simulator's document must all carry the same key, so it is read
    // from the note and not written out again.
    const engine::Value chaveNota = host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4602");
    const std::string chave = chaveNota.asText();
    host->execute("INSERT INTO KALVO_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, NUMERO_CUPOM, DATA_EMISSAO, SITUACAO, CHAVE_ACESSO) "
                  "VALUES (5090, 2, 1, 190, TRUNC(SYSDATE), 'A', :k)", {chave});
    struct Caso {
        const char* evento;   // the simulator's answer to the event ("" registers it: 135)
        const char* nota;
        // SITUACAO and SITUACAO_WS_OFFLINE joined by a bar, with "-" for null: "A|-" is the coupon
        // as inserted, "C|P" the cancelled one.
        const char* cupom;
    };
    // The refused event must come first: the coupon is inserted once, before the loop, and is not
    // put back between rounds. In the other order it would already be cancelled when the refusal
    // is tested.
    for (const Caso& c : {Caso{"573", "A", "A|-"}, Caso{"", "C", "C|P"}}) {
        SCOPED_TRACE(*c.evento ? c.evento : "135");
        // The note, unlike the coupon, is put back to authorised in each round. Model 65 is the
        // consumer invoice, which the FIs_NFCe check below depends on, and the protocol is the one
        // given to the simulator.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET MODELO_DOCUMENTO_FISCAL = '65', SITUACAO = 'A', "
                      "NUMERO_PROTOCOLO = '151260000046021' WHERE ID_NOTA_FISCAL = 4602");
        sim->reset();
        sefazsim::Document d;
        d.kind = "NFCe";
        d.key = chave;
        d.protocol = "151260000046021";
        d.authorizedAt = "2026-03-10T09:15:00-04:00";
        sim->putDocument(d);
        if (*c.evento) sim->setEventResult(chave, c.evento, "Rejeicao: Duplicidade de evento");
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 2));
        ASSERT_NE(t, nullptr);
        telas << t;
        t->onCreate(*t);
        // Queued before gerenciarNFe(), which shows the screen modally and runs this handler from
        // inside. Without the close() at its end that call would not return and the checks after
        // it would not be reached.
        modal->then(
            [&](plat::ui::Form& f) {
                EXPECT_TRUE(t->FIs_NFCe);
                dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) NFe(s)?"), Result::Yes);
                t->btnCancelaClick();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        t->gerenciarNFe(4602);
        EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4602").asText(), c.nota);
        EXPECT_EQ(host->scalar("SELECT SITUACAO || '|' || NVL(SITUACAO_WS_OFFLINE, '-') FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5090").asText(),
                  c.cupom);
    }
    reg::remove(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome));
}

} // namespace
