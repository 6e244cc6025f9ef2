// The component screen's entry points, NF-e send, resolve, cancellation and e-mail, modes and
// status, on the demo database with the tax-authority simulator (TelaNativaFixture.h).
#include "tests/fiscal_components/TelaNativaFixture.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;

// ---- entry points ----

TEST_F(TelaNativa, ConfigWithoutKeysGivesTheDefaultsAndWritesThemBack)
{
    // Only Ambiente is written, so the 5000 and 2 checked below can come from nowhere in this
    // file; they have to be the screen's own defaults.
    ASSERT_TRUE(escrever(pasta.filePath(QStringLiteral("nfeConfig.ini")), "[NFe]\nAmbiente=2\n"));
    TF_eDoc_Nativo& t = tela(4601);
    EXPECT_EQ(t.FIntervaloConsultaSefaz, 5000);
    EXPECT_EQ(t.FNumeroTentativas, 2);
    // Opened only after tela(4601) has run, because loading the configuration is also what writes
    // the missing keys back.
    QSettings ini(pasta.filePath(QStringLiteral("nfeConfig.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("NFe/IntervaloConsulta")).toString(), QStringLiteral("5000"));
    EXPECT_EQ(ini.value(QStringLiteral("NFe/NumeroTentativas")).toString(), QStringLiteral("2"));
    EXPECT_EQ(ini.value(QStringLiteral("NFe/Ambiente")).toString(), QStringLiteral("2")) << "the component's keys stay";
}

// Writes a printer name to eDOC.ini, opens the screen and looks at the combo's index. An installed
// name selects its entry, here index 1; a name not in the list gives -1, so no other printer is
// silently chosen in its place.
TEST_F(TelaNativa, StoredPrinterIsChosenOnlyWhenInstalled)
{
    struct Caso {
        const char* salva;
        int escolhida;
    };
    for (const Caso& c : {Caso{"Expedição", 1}, Caso{"Impressora Removida", -1}}) {
        SCOPED_TRACE(c.salva);
        QSettings edoc(QDir(QDir::tempPath()).filePath(QStringLiteral("eDOC.ini")), QSettings::IniFormat);
        edoc.setValue(QStringLiteral("NFe/Printer"), texto(c.salva));
        // QSettings may hold changes in memory; sync writes them out before the screen is built
        // and reads the stored printer.
        edoc.sync();
        tela_ = nullptr;
        TF_eDoc_Nativo& t = tela(4601);
        EXPECT_EQ(t.cmbImpressoras->count(), 3) << "the printers and one empty entry";
        EXPECT_EQ(t.cmbImpressoras->currentIndex(), c.escolhida);
    }
}

TEST_F(TelaNativa, MissingInvoiceWarnsAndReturnsAnEmptyResultWithoutTheFreedScreen)
{
    auto* edoc = U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1);
    // QPointer turns null by itself when the widget is destroyed, so the check at the end can ask
    // about the screen without touching freed memory.
    QPointer<QWidget> tela(dynamic_cast<QWidget*>(edoc));
    dialogs->expect(MsgType::Warning, texto("Não foi encontrado nenhum documento eletrônico a ser gerenciado"));
    const U_ControleTipoDocumento::TNFe r = edoc->gerenciarNFe(987654);
    EXPECT_EQ(r.id_nota, 0);
    EXPECT_TRUE(r.situacao.isEmpty());
    // The screen's deletion is deferred, so it has to be run here before the pointer is checked.
    // The result r was returned by value and does not depend on the screen.
    processDeferredDeletes();
    EXPECT_FALSE(tela) << "the closed screen is freed";
}

TEST_F(TelaNativa, CouponRowShowsOnlyNormalAndTheCouponsEnvironment)
{
    ASSERT_TRUE(escrever(pasta.filePath(QStringLiteral("nfceConfig.ini")), "[NFCe]\nAmbiente=1\n"));
    // The row becomes a model 65 document before the screen is opened. The environment is then
    // expected from nfceConfig.ini, where Ambiente=1 shows as Produção, and not from the NF-e
    // configuration.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET MODELO_DOCUMENTO_FISCAL = '65' WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc_Nativo& t = tela(4601);
    QString modos, ambiente;
    // Starts as true, the opposite of what is expected, so the check fails if the callback never
    // runs.
    bool grupo = true;
    // Registered before gerenciarNFe, which shows the form modally. The callback copies the widget
    // states while the form is open and then closes it, which lets the call return; the checks run
    // on the copies.
    modal->then(
        [&](plat::ui::Form& f) {
            for (int i = 0; i < t.comboModo->count(); ++i) modos += t.comboModo->itemText(i) + QStringLiteral(";");
            ambiente = t.lblAmbiente->text();
            grupo = t.GroupBoxMotivoContingencia->isVisibleTo(&t);
            f.close();
        },
        QStringLiteral("F_eDoc_Nativo"));
    t.gerenciarNFe(4601);
    EXPECT_EQ(modos, QStringLiteral("Normal;"));
    EXPECT_FALSE(grupo);
    EXPECT_EQ(ambiente, texto("Produção"));
}

// ---- send ----

TEST_F(TelaNativa, ReceiptConsultsFollowTheRetriesAndTheInterval)
{
    if (!iniciarSefaz("IntervaloConsulta=700\nNumeroTentativas=0\n")) GTEST_SKIP() << cert.error.toStdString();
    // One send per case: tentativas is the number of retries allowed, processando how many receipt
    // consults the simulator answers as still processing, esperas the waits expected in
    // milliseconds, in order, and consultas the receipt consults expected.
    struct Caso {
        const char* nome;
        int tentativas, processando;
        QList<int> esperas;
        int consultas;
        const char* situacao;
    };
    // The first wait is 5000 although the configured interval is 700; the interval applies only
    // between retries. With 1 retry and 5 processing answers, the screen waits 5000, consults,
    // waits 700, consults again and gives up, leaving P after 2 consults. With 2 retries and 1
    // processing answer, the second consult succeeds and the remaining retry is not used.
    const Caso casos[] = {
        {"no retry", 0, 0, {5000}, 1, "A"},
        {"104 at the second try", 2, 1, {5000, 700}, 2, "A"},
        {"still processing after the retries", 1, 5, {5000, 700}, 2, "P"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts the invoice back to its state before sending and clears the receipt and XML of the
        // previous case, so that what is found afterwards was written by this send.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL "
                      "WHERE ID_NOTA_FISCAL = 4601");
        // The request counts below are absolute, so the simulator has to start each case from
        // zero.
        sim->reset();
        sim->setProcessingConsults(c.processando);
        esperas.clear();
        TF_eDoc_Nativo& t = tela(4601);
        // Set on the field after the screen is ready, replacing the NumeroTentativas=0 that came
        // from the configuration.
        t.FNumeroTentativas = c.tentativas;
        t.enviarNFeFacade(selecionar({4601}));
        EXPECT_EQ(esperas, c.esperas);
        EXPECT_EQ(pedidos("NFeRetAutorizacao4"), c.consultas);
        EXPECT_EQ(valor("SITUACAO", 4601), c.situacao) << log();
        EXPECT_FALSE(valor("NUMERO_RECIBO", 4601).empty()) << "the receipt is kept whatever the batch status";
    }
    EXPECT_NE(valor("ARQUIVO_NFE", 4601).find("nfeProc"), std::string::npos) << "the authorized XML from the component's file";
}

// Sends three invoices in one batch with three outcomes: 4601 is authorized, 4603 is refused with
// a plain 204 and stays P, and 4604 is refused with a 204 whose reason mentions the EPEC, so it is
// sent a second time by itself and ends as A.
TEST_F(TelaNativa, BatchAuthorizesRefusesAndResendsTheEpecInvoiceAlone)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    const std::vector<int> notas = {4601, 4603, 4604};
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
    TF_eDoc_Nativo& t = tela(4601);
    // 204 leaves the invoice in processing; one whose reason names the EPEC goes again alone
    // (its next result is the simulator's 100).
    sim->setDocumentResult(valor("CHAVE_ACESSO", 4603), "204", "Rejeicao: Duplicidade de NF-e");
    const std::string epec = valor("CHAVE_ACESSO", 4604);
    sim->setDocumentResult(epec, "204", "Rejeicao: Duplicidade de NF-e com o EPEC registrado");
    // The lambda runs where the screen would wait and ignores the milliseconds, so no real time
    // passes. It lifts the forced 204 between the two sends; without that the second send of 4604
    // would be refused again.
    t.esperar = [&](int) { sim->setDocumentResult(epec, ""); };   // the EPEC is shared meanwhile
    t.enviarNFeFacade(selecionar(notas));
    const char* esperadas[] = {"A", "P", "A"};
    for (size_t i = 0; i < notas.size(); ++i) EXPECT_EQ(valor("SITUACAO", notas[i]), esperadas[i]) << notas[i] << "\n" << log();
    EXPECT_FALSE(valor("NUMERO_PROTOCOLO", 4601).empty());
    std::vector<std::string> envios;
    for (const sefazsim::LoggedRequest& r : sim->log())
        if (r.service == "NFeAutorizacao4") envios.push_back(r.message);
    // An assertion, not an expectation, because envios[1] is read next and must exist.
    ASSERT_EQ(envios.size(), 2u) << "the batch and the EPEC invoice alone";
    EXPECT_NE(envios[1].find(epec), std::string::npos);
    EXPECT_EQ(envios[1].find(valor("CHAVE_ACESSO", 4601)), std::string::npos);
}

// Passing 0 must give false and, just as important, leave no authorization request in the
// simulator: the return value alone would not show that nothing was sent.
TEST_F(TelaNativa, RemittanceOnBehalfWithoutTheBuyersKeyIsNotSent)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    TF_eDoc_Nativo& t = tela(4601);
    EXPECT_FALSE(t.romaneioPendenteChaveAdquirente(0));
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 0);
}

// ---- resolve ----

TEST_F(TelaNativa, ResolveOfALoneInvoiceConsultsItByKey)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc_Nativo& t = tela(4601);
    // With no retries the send makes a single consult, and 10 processing answers outlast it, so
    // the invoice is reliably left in P for the resolve.
    sim->setProcessingConsults(10);
    t.FNumeroTentativas = 0;
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "P") << log();
    sim->setProcessingConsults(0);
    // The send has already consulted the receipt, so the resolve is measured against this count.
    // The consult by key needs no such baseline, since the send makes none.
    const int recibos = pedidos("NFeRetAutorizacao4");
    t.resolverNFeFacade(selecionar({4601}));
    EXPECT_EQ(pedidos("NFeRetAutorizacao4"), recibos) << "a one-invoice batch skips the batch step";
    EXPECT_EQ(pedidos("NFeConsultaProtocolo4"), 1);
    EXPECT_EQ(valor("SITUACAO", 4601), "A") << log();
}

TEST_F(TelaNativa, ResolveOfABatchAsksAndNoRunsPerInvoice)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603)");
    TF_eDoc_Nativo& t = tela(4601);
    sim->setProcessingConsults(1);   // processing at the send's consult, processed at the resolve's
    t.FNumeroTentativas = 0;
    t.enviarNFeFacade(selecionar({4601, 4603}));
    ASSERT_EQ(valor("SITUACAO", 4601), "P") << log();
    // Both answers must end with the two invoices authorized; only the route differs. No consults
    // each invoice by its key, 2 requests, while Yes settles them through the shared receipt with
    // 0 requests by key.
    for (int resposta : {int(Result::No), int(Result::Yes)}) {
        SCOPED_TRACE(resposta == int(Result::No) ? "No" : "Yes");
        // The previous round left both invoices as A. Only the status goes back to P; the receipt
        // number stays, since the batch route depends on it.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (4601, 4603)");
        const int consultas = pedidos("NFeConsultaProtocolo4");
        dialogs->expect(MsgType::Confirmation,
                        texto("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?"), resposta);
        t.resolverNFeFacade(selecionar({4601, 4603}));
        EXPECT_EQ(pedidos("NFeConsultaProtocolo4") - consultas, resposta == int(Result::No) ? 2 : 0) << log();
        EXPECT_EQ(valor("SITUACAO", 4601), "A") << log();
        EXPECT_EQ(valor("SITUACAO", 4603), "A") << log();
    }
}

// ---- cancellation ----

TEST_F(TelaNativa, CancellationIsRecordedOnlyWhenTheConsultConfirmsIt)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    registrarDialogoCancelamento();
    struct Caso {
        int id;
        const char* evento;   // the simulator's answer to the event ("" registers it: 135)
        const char* situacao;
        bool registrado;
    };
    // Invoice 4601 has its event registered and ends as C with protocol and XML stored. For 4603
    // the event is answered with 573, the consult does not confirm a cancellation, and the invoice
    // goes to P with neither of them recorded.
    for (const Caso& c : {Caso{4601, "", "C", true}, Caso{4603, "573", "P", false}}) {
        SCOPED_TRACE(c.id);
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = :id", {c.id});
        TF_eDoc_Nativo& t = tela(c.id);
        t.enviarNFeFacade(selecionar({c.id}));
        ASSERT_EQ(valor("SITUACAO", c.id), "A") << log();
        // Forced only after the send, using the access key the row holds by then.
        if (*c.evento) sim->setEventResult(valor("CHAVE_ACESSO", c.id), c.evento, "Rejeicao: Duplicidade de evento");
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) NFe(s)?"), Result::Yes);
        // btnCancelaClick takes no arguments and works on the screen's selection, so the invoice
        // has to be selected first.
        selecionar({c.id});
        t.btnCancelaClick();
        EXPECT_EQ(valor("SITUACAO", c.id), c.situacao) << log();
        EXPECT_EQ(!valor("NUMERO_PROTOCOLO_CANCELAMENTO", c.id).empty(), c.registrado) << log();
        EXPECT_EQ(valor("XML_CANCELAMENTO", c.id).find("procEventoNFe") != std::string::npos, c.registrado);
    }
}

TEST_F(TelaNativa, AuthorizedInvoiceIsMailedWithItsDanfeAndXmlAfterTheSend)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    smtpsim::SmtpSimulator smtp(smtpsim::Options{});
    smtp.start();
    // The port is known only from the running simulator, so the parameters are written after
    // start.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :p, EMAIL_REMETENTE = 'nfe@demo.com.br' "
                  "WHERE CODIGO_EMPRESA = 1", {smtp.port()});
    // The recipient is attached to the invoice's own destination entity, taken from the row by the
    // SELECT, so the test does not depend on that entity's id.
    host->execute("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                  "SELECT 9601, ID_ENTIDADE_DEST, 'FA', 'nfe@cliente.com.br' FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601");
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc_Nativo& t = tela(4601);
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "A") << log();
    // Read as soon as the send returns, so the mail must have been delivered within that call and
    // not left for later.
    const std::vector<smtpsim::Message> m = smtp.messages();
    smtp.stop();
    ASSERT_EQ(m.size(), 1u) << log();
    EXPECT_EQ(m[0].recipients, std::vector<std::string>{"nfe@cliente.com.br"});
    EXPECT_EQ(m[0].subject, "NOTA FISCAL ELETRÔNICA : 4601");
    ASSERT_EQ(m[0].attachments.size(), 2u);
    const std::string chave = valor("CHAVE_ACESSO", 4601);
    EXPECT_EQ(m[0].attachments[0].name, chave + ".pdf");
    EXPECT_EQ(m[0].attachments[1].name, chave + ".xml");
    EXPECT_NE(m[0].attachments[1].content.find("nfeProc"), std::string::npos);
    EXPECT_EQ(log().find("email"), std::string::npos) << "the mail after a send writes nothing to the log";
}

// ---- modes and status ----

TEST_F(TelaNativa, ModeChangesSetTheComponentAndTheReasonGroup)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    TF_eDoc_Nativo& t = tela(4601);
    // Fills the mode combo. The order matters below: index 1 is the SVC entry and index 2 is EPEC.
    t.carregarModosNFe();
    EXPECT_EQ(t.comboModo->itemText(1), QStringLiteral("SVC-RS")) << "MS uses SVC-RS";
    dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência EPEC"));
    t.alterarModoNFe(QStringLiteral("EPEC"));
    EXPECT_EQ(t.spdNFe().modoOperacao(), plat::edoc::ModoOperacao::EPEC);
    EXPECT_TRUE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
    t.comboModo->setCurrentIndex(2);   // EPEC: the refresh does nothing
    // The log already holds requests or not depending on the setup, so the status consult is
    // judged by the size staying the same.
    const size_t antes = sim->log().size();
    t.consultarStatusNFe();
    EXPECT_EQ(sim->log().size(), antes);
    dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Normal"));
    t.alterarModoNFe(QStringLiteral("Normal"));
    EXPECT_EQ(t.spdNFe().modoOperacao(), plat::edoc::ModoOperacao::Normal);
    EXPECT_EQ(t.ComboBoxMotivoContingencia->currentIndex(), -1);
    EXPECT_FALSE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
}

TEST_F(TelaNativa, CteStatusOfAStateWithoutContingencyServerKeepsTheMode)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    TF_eDoc_Nativo& t = tela(4601);
    t.spdCTe().setUf(QStringLiteral("EX"));
    // A mode other than Normal, so that a consult that reset or switched the mode would be
    // noticed.
    t.spdCTe().setModoOperacao(plat::edoc::ModoOperacao::NFF);
    t.consultarStatusCTeComponente();
    EXPECT_EQ(t.lblScan->text(), texto("UF não possui servidor de SCAN"));
    EXPECT_EQ(t.spdCTe().modoOperacao(), plat::edoc::ModoOperacao::NFF);
}

// ---- complete EPEC batch ----

TEST_F(TelaNativa, CompleteEpecBatchSendsTheStoredXmlAndRecordsTheAuthorisation)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    TF_eDoc_Nativo& t = tela(4601);
    // The invoice as an EPEC issue left it: in processing, its signed XML stored.
    U_ControleTipoDocumento::TNFe nfe;
    nfe.id_nota = 4601;
    U_eDoc_TX2NFe::TContextoTX2NFe ctx;
    ctx.ambiente = texto("Homologação");
    // Fills nfe in place: the TX2 lines in NFe, joined with CRLF and signed below, and the access
    // key, stored in the row together with the XML.
    U_eDoc_TX2NFe::TTX2NFe(ctx).montarTX2NFe(nfe);
    const QString xml = t.spdNFe().assinarNota(t.spdNFe().converterLoteParaXml(nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', ARQUIVO_NFE = :x, CHAVE_ACESSO = :c WHERE ID_NOTA_FISCAL = 4601",
                  {xml.toStdString(), nfe.chave_acesso.toStdString()});
    plat::db::Query notas;
    notas.sql.setText(QStringLiteral("SELECT ID_NOTA_FISCAL, CHAVE_ACESSO, ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601"));
    // Opened after the UPDATE, so the row handed to the screen carries the signed XML and its key.
    notas.open();
    t.enviar_nfeEpec_completo(notas);
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1);
    EXPECT_EQ(valor("SITUACAO", 4601), "A") << log();
    EXPECT_FALSE(valor("NUMERO_RECIBO", 4601).empty());
    EXPECT_FALSE(valor("NUMERO_PROTOCOLO", 4601).empty());
    // Repositions the query whatever the first call did to it: with one row, next after last moves
    // past the end. The second call then has no current row, and the request count must stay at 1.
    notas.first();
    notas.last();
    notas.next();
    t.enviar_nfeEpec_completo(notas);
    EXPECT_EQ(pedidos("NFeAutorizacao4"), 1) << "past the last row nothing is sent";
}

} // namespace
