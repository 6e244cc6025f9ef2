// The MDF-e tab of the component screen against the tax-authority simulator: the entry point,
// the send of the ticked manifests (one batch number per Send, the grid's order, the reply
// recorded by its situation with its result line), the contingency, the failures that end a
// send, the resolve by the consult, the modes and the ticks.
#include <gtest/gtest.h>
#include "platform/edoc/XmlConverter.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_components/CTeNativoFixture.h"

namespace erpdb {
// Declared by hand instead of through a header, so a changed name or parameter list shows only at
// link time. The list holds the names of recorded calls; replicacoes counts the two that switch
// the replication mode.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
} // namespace erpdb

namespace {

using namespace ctenativo;

// The branch's demo manifests in typing: nothing optional (621), two unloading municipalities
// with a CT-e and an NF-e (622), a toll voucher with a CIOT (623), a contracting party (624).
constexpr int kSimples = 621, kMunicipios = 622, kCiot = 623, kContratante = 624;

// Fixture of the manifest tests. A test calls iniciar, opens the screen with naAba and acts on it
// in the callback; afterwards it compares the row in the database (mdfe), the requests the
// simulator logged (enviados) and the screen's result lines (log).
class MDFeNativo : public CTeNativo {
protected:
    // The list of calls lives outside the fixture and outlasts a test. GoogleTest builds a new
    // fixture object for each test, so clearing here makes the counts of replicacoes start at
    // zero.
    MDFeNativo() { erpdb::clearNfeSendCalls(); }
    // Comes before naAba in the tests that talk to the simulator. False means that iniciarSefaz
    // did not succeed, and the tests then skip with the text of cert.error instead of failing.
    bool iniciar()
    {
        if (!iniciarSefaz()) return false;
        // EXPECT records a failed write and lets the set-up go on, so iniciar still returns true
        // and the test is reported as failed, not skipped. Ambiente=2 is the environment the entry
        // point test finds as "Homologação".
        EXPECT_TRUE(escrever(pasta.filePath(QStringLiteral("mdfeConfig.ini")),
                             "[MDFe]\nAmbiente=2\nArquivoServidoresHom=servidores.ini\nDiretorioXmlDestinatario=xml/\n"
                             "TempoEsperaServico=5\n"));
        return true;
    }
    // The screen on its MDF-e tab through gerenciarMDFe with these manifests under key 16.
    void naAba(std::initializer_list<int> listados, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // The key is emptied first, so a test that opens the screen several times, as the failures
        // test does, lists only the manifests of the current call and none twice.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16");
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {id});
        // The checks run inside naTela while the screen is open; what they tick or click is over
        // when naAba returns, so the tests read the final state of the database after it.
        naTela(checar, [](TF_eDoc_Nativo& t) { t.gerenciarMDFe(); });
    }
    // Sets the ticks to exactly this list: a row outside it is unticked. With all four manifests
    // listed, marcar(t, {621, 622}) leaves SEL at 1, 1, 0 and 0. The walk ends past the last row,
    // so the data set's position is not kept.
    static void marcar(TF_eDoc_Nativo& t, std::initializer_list<int> ids)
    {
        const std::vector<int> alvo(ids);
        plat::db::DataSet& ds = *t.Q_MDFe;
        for (ds.first(); !ds.eof(); ds.next()) {
            const int v = std::find(alvo.begin(), alvo.end(), ds.field(QStringLiteral("ID_MDFE")).asInteger()) != alvo.end() ? 1 : 0;
            // A row that already has the wanted tick is passed over without an edit and a post.
            if (ds.field(QStringLiteral("SEL")).asInteger() == v) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(v);
            ds.post();
        }
    }
    // The column name is joined into the SQL text because a bind variable can only stand for a
    // value; the id is bound. NULL and an empty text both come back as "", so a test for empty()
    // covers either.
    std::string mdfe(const char* coluna, int id)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.MDFE WHERE ID_MDFE = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    // Gives the keys in the order of the simulator's log, which is how the tests check the order
    // of sending.
    std::vector<std::string> enviados()
    {
        std::vector<std::string> out;
        for (const sefazsim::LoggedRequest& r : sim->log())
            if (r.service == "MDFeRecepcaoSinc") {
                const auto m = QRegularExpression(QStringLiteral("Id=\"MDFe(\\d{44})\"")).match(QString::fromStdString(r.message));
                // A reception request without a readable 44-digit Id adds an empty string instead
                // of being dropped, so the number of entries still equals the number of requests
                // and a comparison with the expected keys fails.
                out.push_back(m.captured(1).toStdString());
            }
        return out;
    }
    int replicacoes(const char* chamada)
    {
        int n = 0;
        // The comparison yields a bool, which adds 1 for a match of the whole name and 0
        // otherwise.
        for (const std::string& c : erpdb::nfeSendCalls()) n += c == chamada;
        return n;
    }
};

// ---- entry point ----

TEST_F(MDFeNativo, WithoutManifestsTheScreenDoesNotOpen)
{
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16");
    // The screen is made here and not through naAba, whose checks need a screen that shows; this
    // test wants gerenciarMDFe to stop before that.
    auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 2));
    ASSERT_NE(t, nullptr);
    telas << t;
    t->onCreate(*t);
    // The warning is announced before the call because it comes up inside gerenciarMDFe.
    dialogs->expect(MsgType::Warning, texto("Nenhum documento eletrônico (Próprio) a ser gerenciado"));
    t->gerenciarMDFe();   // an unexpected show fails the modal runner
}

TEST_F(MDFeNativo, EntryPointShowsTheTabItsModesAndItsEnvironment)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kSimples, kMunicipios}, [&](TF_eDoc_Nativo& t) {
        EXPECT_TRUE(t.abaMDFeAtiva());
        EXPECT_EQ(t.comboModo->count(), 2);
        EXPECT_EQ(t.comboModo->itemText(0), texto("Normal"));
        EXPECT_EQ(t.comboModo->itemText(1), texto("Contingência"));
        EXPECT_EQ(t.comboModo->currentIndex(), 0);
        EXPECT_EQ(t.lblAmbiente->text(), texto("Homologação"));
        EXPECT_EQ(t.LblDanfeDacte->text(), texto("DAMDFE"));
        // isVisibleTo asks whether the control would show if the form did, so a hidden control is
        // told apart even when the form itself is not on the display. The reason box belongs to
        // the contingency, and the tab opens on Normal.
        EXPECT_FALSE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
        EXPECT_TRUE(t.btnEncerra->isVisibleTo(&t));
        EXPECT_FALSE(t.btnInutiliza->isVisibleTo(&t));
        EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("TOTAL_VALOR_MERCADORIA_TRANSP")).displayFormat, texto("#,0.00"));
    });
}

TEST_F(MDFeNativo, ShipmentWithAManifestShowsTheTabWithItsManifest)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    // The shipment is listed under key 14, not 16, and the manifest is tied to it through
    // SEQUENCIAL_ROMANEIO. Both rows must stand before the screen opens and reads them.
    host->execute("UPDATE KALVO_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 4052 WHERE ID_MDFE = :id", {kCiot});
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4052)");
    naTela(
        [&](TF_eDoc_Nativo& t) {
            EXPECT_TRUE(t.PageControl1->tabVisible(t.TabSheetMDFe));
            EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("ID_MDFE")).asInteger(), kCiot);
            // Equal SQL text shows that the tab took over the query of Q_MDFeRomaneioViagem, which
            // the check on the id alone would not tell.
            EXPECT_EQ(t.Q_MDFe->sql.lines(), t.Q_MDFeRomaneioViagem->sql.lines());
        },
        [](TF_eDoc_Nativo& t) { t.gerenciarRomaneio(); });
}

TEST_F(MDFeNativo, StatusButtonQueriesTheMDFeServiceAndStartsItsTimerWithAValidCertificate)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        // Timer and button are put into the opposite of the expected end state, so the checks
        // below pass only through what atualizarStatusFacade does.
        t.TimerAtualizaStatus->setEnabled(false);
        t.btnAtualizaStatus->setEnabled(true);
        t.atualizarStatusFacade();
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
        EXPECT_TRUE(t.TimerAtualizaStatus->enabled());
        // The interval is in milliseconds: 180000 is three minutes.
        EXPECT_EQ(t.TimerAtualizaStatus->interval(), 180000);
        EXPECT_EQ(t.lblSefaz->text(), texto("Serviço em operação"));
        bool consultou = false;
        // find(...) == 0 asks for a path that begins with the MDF-e address; one that merely
        // contains it does not count.
        for (const sefazsim::LoggedRequest& r : sim->log()) consultou = consultou || r.path.find("/ws/MDFe/") == 0;
        EXPECT_TRUE(consultou) << "the MDF-e service is asked";
        // A certificate that cannot be read keeps the button disabled; the failure goes to the log.
        t.spdMDFe().setCertificatePath(QStringLiteral("/nenhum/certificado.pfx"));
        // Both are set again by hand, since the first call left the timer running and the button
        // disabled. Only from this state do the two checks below say something about the call with
        // the unreadable certificate.
        t.TimerAtualizaStatus->setEnabled(false);
        t.btnAtualizaStatus->setEnabled(true);
        t.atualizarStatusFacade();
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
        EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
        t.atualizarStatusFacade();
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled()) << "a disabled button does nothing";
    });
    // The checks above are EXPECTs, which do not leave the function when they fail, so this line
    // is still reached and the country code is set back after the screen has closed.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 1058");
}

TEST_F(MDFeNativo, TheTripsManifestTabSetsItsButtonsLabelAndModes)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
    // Key 14 again, but 331 is a trip and is read by gerenciarViagem; in the shipment test the
    // same key carried a shipment number.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 331)");
    naTela(
        [&](TF_eDoc_Nativo& t) {
            ASSERT_TRUE(t.PageControl1->tabVisible(t.TabSheetMDFe)) << "the trip's CT-e carries manifest 94";
            t.PageControl1->setActivePage(t.TabSheetMDFe);
            // Runs after the page change because it sets up the tab that is active. The label,
            // buttons and modes checked next are its result; the last check is on the query, which
            // it must leave alone.
            t.configurarAbaAtiva();
            EXPECT_EQ(t.LblDanfeDacte->text(), texto("DAMDFE"));
            EXPECT_TRUE(t.btnEncerra->isVisibleTo(&t));
            EXPECT_TRUE(t.btnExporta->isVisibleTo(&t));
            EXPECT_FALSE(t.btnDocumentos->isVisibleTo(&t));
            EXPECT_FALSE(t.btnPreview->isVisibleTo(&t));
            EXPECT_EQ(t.comboModo->count(), 2);
            EXPECT_EQ(t.comboModo->currentIndex(), 0);
            EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("ID_MDFE")).asInteger(), kContratante);
            EXPECT_EQ(t.Q_MDFe->sql.lines(), t.Q_MDFeRomaneioViagem->sql.lines()) << "the trip's SQL stays";
        },
        [](TF_eDoc_Nativo& t) { t.gerenciarViagem(); });
}

// ---- send ----

struct Envio {
    // Ends the name of the generated test, so it must be unique within the list and hold only
    // letters, digits and underscores.
    const char* nome;
    const char* cStat;      // the simulator's result ("" authorised)
    // The SITUACAO expected in the row after the send.
    const char* situacao;
    const char* linha;      // the result line as "colour|text" (a part of it)
    // True when the reply must leave both a protocol number and a stored <mdfeProc document; false
    // when it must leave neither.
    bool protocolo;
};
// GoogleTest finds this by argument-dependent lookup, which is why it stands in the namespace of
// Envio. Failure messages then show the name instead of the bytes of the struct.
void PrintTo(const Envio& e, std::ostream* os) { *os << e.nome; }

// Adds the parameter to the fixture, so that the TEST_P body can use both GetParam and the helpers
// of MDFeNativo.
class EnvioMDFe : public MDFeNativo, public ::testing::WithParamInterface<Envio> {};

TEST_P(EnvioMDFe, RecordsTheReplyAndItsLine)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    const Envio& c = GetParam();
    // Read before the send: the simulator's result is filed under this key, and the normal mode
    // must transmit the manifest under the same one.
    const std::string chave = mdfe("CHAVE_ACESSO", kSimples);
    // With an empty cStat no result is set, and the simulator authorises the manifest by itself.
    if (*c.cStat) sim->setDocumentResult(chave, c.cStat);
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        t.btnEnvia->click();
    });
    EXPECT_EQ(enviados(), std::vector<std::string>{chave});
    EXPECT_EQ(mdfe("SITUACAO", kSimples), c.situacao) << log();
    EXPECT_NE(log().find(c.linha), std::string::npos) << log();
    // The == compares two truth values, so the line fails both when an authorisation leaves no
    // protocol and when another reply leaves one.
    EXPECT_EQ(!mdfe("NUMERO_PROTOCOLO", kSimples).empty(), c.protocolo);
    EXPECT_EQ(mdfe("ARQUIVO_MDFE", kSimples).find("<mdfeProc") != std::string::npos, c.protocolo);
    EXPECT_EQ(mdfe("FORMA_EMISSAO", kSimples), "1");
    EXPECT_TRUE(mdfe("CONTINGENCIA_DATA", kSimples).empty());
    EXPECT_FALSE(mdfe("USUARIO_TRANSMISSAO", kSimples).empty());
}

// Only the authorisation ends in A with a green line, and 110 ends in G. After 103, 204 and 539
// the row stays in P, from where a resolve can consult it. The lambda gives names such as
// Situacoes/EnvioMDFe.RecordsTheReplyAndItsLine/Duplicidade.
INSTANTIATE_TEST_SUITE_P(
    Situacoes, EnvioMDFe,
    ::testing::Values(Envio{"Autorizado", "", "A", "green|MDFe: 91 : Resultado: 100  Autorizado o uso do MDF-e", true},
                      Envio{"Denegado", "110", "G", "red|MDFe: 91 : Resultado: 110", false},
                      Envio{"LoteRecebido", "103", "P", "red|MDFe: 91 : Resultado: 103", false},
                      Envio{"Duplicidade", "204", "P", "red|MDFe: 91 : Resultado: 204", false},
                      Envio{"Rejeitado", "539", "P", "red|MDFe: 91 : Resultado: 539", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(MDFeNativo, DeniedIsWrittenInsideTheReplicationBracket)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    sim->setDocumentResult(mdfe("CHAVE_ACESSO", kSimples), "110");
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        t.btnEnvia->click();
    });
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "G");
    // One denied manifest must switch the mode on once and off once; a missing disable or a second
    // pair fails here.
    EXPECT_EQ(replicacoes("enable_replication_mode"), 1);
    EXPECT_EQ(replicacoes("disable_replication_mode"), 1);
}

TEST_F(MDFeNativo, OneSendOneBatchNumberInTheGridsOrder)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kSimples, kMunicipios, kCiot, kContratante}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples, kMunicipios});
        // In the order of the ids 621 would go first. Sorting the number column downwards puts 622
        // ahead, and the expected keys below hold only if the send follows the grid's rows.
        t.cxGridDBTVMDFe->sortBy(t.cxGridDBTVMDFe->columnOf(QStringLiteral("NUMERO_MDFE")), plat::ui::grid::SortState::Descending);
        t.btnEnvia->click();
    });
    EXPECT_EQ(enviados(), (std::vector<std::string>{mdfe("CHAVE_ACESSO", kMunicipios), mdfe("CHAVE_ACESSO", kSimples)})) << log();
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "A") << log();
    EXPECT_EQ(mdfe("SITUACAO", kMunicipios), "A");
    EXPECT_EQ(mdfe("SITUACAO", kCiot), "D") << "not ticked";
    // Takes the batch number from the text stored with the manifest. captured(1) is empty when
    // nothing matches.
    const auto lote = [&](int id) {
        const QString tx2 = QString::fromStdString(mdfe("ARQUIVO_TX2", id));
        return QRegularExpression(QStringLiteral("idLote=(\\d+)")).match(tx2).captured(1);
    };
    // Needed before the comparison: two missing batch numbers would be equal as empty texts.
    EXPECT_FALSE(lote(kSimples).isEmpty());
    EXPECT_EQ(lote(kSimples), lote(kMunicipios));
}

TEST_F(MDFeNativo, OneNumberInTwoSeriesIsSentOnceEach)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    // Manifest 622 takes 621's number in series 2, its key made anew.
    QString chave = QString::fromStdString(mdfe("CHAVE_ACESSO", kMunicipios));
    // Counting from 0, digits 22 to 24 of the key are the series and 25 to 33 the number, so these
    // twelve digits read as series 002, number 000000091.
    chave.replace(22, 12, QStringLiteral("002000000091"));
    // The last of the 44 digits is computed from the 43 before it, so it has to be made again once
    // the series and the number have changed.
    chave = chave.left(43) + QString::number(plat::edoc::accessKeyCheckDigit(chave.left(43)));
    host->execute("UPDATE KALVO_FIS.MDFE SET SERIE = '2', NUMERO_MDFE = 91, CHAVE_ACESSO = :c WHERE ID_MDFE = :id",
                  {chave.toStdString(), kMunicipios});
    naAba({kSimples, kMunicipios}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples, kMunicipios});
        t.btnEnvia->click();
    });
    const std::vector<std::string> e = enviados();
    // If the send looked manifests up by number alone, both ticks could lead to one row. Two
    // requests, exactly one of them with the new key, and both rows in A rule that out.
    EXPECT_EQ(e.size(), 2u) << log();
    EXPECT_EQ(std::count(e.begin(), e.end(), chave.toStdString()), 1);
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "A") << log();
    EXPECT_EQ(mdfe("SITUACAO", kMunicipios), "A");
}

// Takes one screen through four steps: the change of mode, a refused resolve, a send refused for
// want of a reason, and the send with a reason. Their order matters, since each starts from the
// state the one before left.
TEST_F(MDFeNativo, ContingencyNeedsItsReasonAndRegistersInProcessing)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        // Only picks the item; the component's mode changes with alterarModoFacade below.
        t.comboModo->setCurrentIndex(1);
        dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência CONTINGENCIA") + "\r"
                                                  + texto("Informe o Motivo da Contingência."));
        t.alterarModoFacade();
        EXPECT_EQ(t.spdMDFe().modoOperacao(), plat::edoc::ModoOperacao::Contingencia);
        EXPECT_TRUE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
        marcar(t, {kSimples});
        dialogs->expect(MsgType::Warning, texto("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        t.btnResolve->click();
        dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
        t.btnEnvia->click();
        // Read while the screen is still open, because the next attempt changes the row: the
        // refused send must have left it in typing.
        EXPECT_EQ(mdfe("SITUACAO", kSimples), "D");
        t.ComboBoxMotivoContingencia->addItem(texto("Falha de comunicação com a SEFAZ autorizadora"));
        // Selects the entry just added, which stands last whatever the box held before.
        t.ComboBoxMotivoContingencia->setCurrentIndex(t.ComboBoxMotivoContingencia->count() - 1);
        marcar(t, {kSimples});
        t.btnEnvia->click();
    });
    EXPECT_TRUE(enviados().empty()) << "the contingency transmits nothing";
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "P") << log();
    EXPECT_EQ(mdfe("FORMA_EMISSAO", kSimples), "2");
    // Index 34 comes after the state (2 digits), year and month (4), CNPJ (14), model (2), series
    // (3) and number (9), and holds the emission type. A 2 here shows that the key was made for
    // the contingency.
    EXPECT_EQ(mdfe("CHAVE_ACESSO", kSimples).substr(34, 1), "2") << "the key follows the mode";
    EXPECT_EQ(mdfe("CONTINGENCIA_JUSTIFICATIVA", kSimples), "Falha de comunicação com a SEFAZ autorizadora");
    EXPECT_FALSE(mdfe("CONTINGENCIA_DATA", kSimples).empty());
    EXPECT_NE(log().find("green|MDFe: 91 : Resultado: MDFe emitido em Contingência"), std::string::npos) << log();
}

// Every case fails at the first of two ticked manifests and must end alike: the first in P without
// a protocol, the second still in D, and a red line in the log. Only the cause and the text of
// that line differ.
TEST_F(MDFeNativo, FailuresEndTheSendAndLeaveTheManifestInProcessing)
{
    struct Caso {
        const char* nome;
        // texto is filled only for Reply; Refuse and Garbage need none and leave it empty.
        sefazsim::Failure falha;
        const char* texto;      // the reply's text ("reply" failures)
        const char* linha;      // a part of the red line
    };
    const Caso casos[] = {
        {"Exception", sefazsim::Failure::Reply,
         "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb><cUF>50</cUF><verAplic>S</verAplic>"
         "<cStat>999</cStat><xMotivo>EXCEPTION: servico indisponivel</xMotivo></retMDFe>",
         "EXCEPTION"},
        {"Refused", sefazsim::Failure::Refuse, "", "Falha na comunicação"},
        {"Garbage", sefazsim::Failure::Garbage, "", "Resposta inválida"},
        // An authorisation whose date the writer cannot read: nothing of it is written.
        {"WriterFails", sefazsim::Failure::Reply,
         "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb><cUF>50</cUF><verAplic>S</verAplic>"
         "<cStat>100</cStat><xMotivo>Autorizado</xMotivo><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>S</verAplic>"
         "<chMDFe>%1</chMDFe><dhRecbto>ontem</dhRecbto><nProt>950000000000001</nProt><cStat>100</cStat>"
         "<xMotivo>Autorizado</xMotivo></infProt></protMDFe></retMDFe>",
         "Problemas ao setar a MDFe para Autorizada"},
    };
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case needs a simulator without the last case's failure and requests, since enviados
        // reads its whole log.
        sim->reset();
        // Both rows go back to typing without a protocol, so the situations and the missing
        // protocol checked below come from this case.
        host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_MDFE IN (621, 622)");
        sefazsim::ServiceFailure f;
        f.failure = c.falha;
        // Puts the manifest's own key in place of %1. Only the WriterFails reply has that mark;
        // the other texts pass unchanged.
        f.text = QString::fromUtf8(c.texto).replace(QStringLiteral("%1"), QString::fromStdString(mdfe("CHAVE_ACESSO", kSimples))).toStdString();
        sim->failService("MDFeRecepcaoSinc", f);
        naAba({kSimples, kMunicipios}, [&](TF_eDoc_Nativo& t) {
            marcar(t, {kSimples, kMunicipios});
            t.btnEnvia->click();
            EXPECT_EQ(t.Q_MDFe->field(QStringLiteral("SEL")).asInteger(), 1) << "the selection is ticked again";
        });
        const std::vector<std::string> e = enviados();
        // Only the second key is counted, because whether the first one appears in the log may
        // depend on the kind of failure.
        EXPECT_EQ(std::count(e.begin(), e.end(), mdfe("CHAVE_ACESSO", kMunicipios)), 0) << "the second manifest is not sent";
        // P and not D: after a failed exchange the sender cannot know whether the authority took
        // the manifest, and a consult has to tell.
        EXPECT_EQ(mdfe("SITUACAO", kSimples), "P") << log();
        EXPECT_EQ(mdfe("SITUACAO", kMunicipios), "D");
        EXPECT_TRUE(mdfe("NUMERO_PROTOCOLO", kSimples).empty());
        EXPECT_NE(log().find(std::string("red|")), std::string::npos);
        EXPECT_NE(log().find(c.linha), std::string::npos) << log();
    }
}

TEST_F(MDFeNativo, ShipmentInvoicesMustBeSettledFirst)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    // Looks for an invoice in typing, on normal emission and tied to a shipment; NVL counts a
    // missing emission form as normal. MIN picks one of however many match and gives NULL when
    // none does, which the ASSERT below catches.
    const engine::Value nota = host->scalar("SELECT MIN(NS.ID_NOTA_FISCAL) FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF"
                                            " WHERE NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL AND NF.SITUACAO = 'D'"
                                            " AND NVL(NF.FORMA_EMISSAO, 1) = 1 AND NS.SEQUENCIAL_ROMANEIO IS NOT NULL");
    ASSERT_FALSE(nota.isNull());
    const engine::Value romaneio = host->scalar("SELECT SEQUENCIAL_ROMANEIO FROM KALVO_MAT.NOTA_SAIDA WHERE ID_NOTA_FISCAL = :n", {nota});
    // Puts manifest 621 on the shipment of that invoice; this link is what makes the unsettled
    // invoice count for the manifest.
    host->execute("UPDATE KALVO_FIS.MDFE SET SEQUENCIAL_ROMANEIO = :r WHERE ID_MDFE = :id", {romaneio, kSimples});
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        dialogs->expect(MsgType::Warning, texto("Atenção! Não foi possível transmitir MDFe: Documento 91") + "\r"
                                              + texto("Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."));
        t.btnEnvia->click();
    });
    // The send stops before any transmission and before the row goes to P, so it can be repeated
    // once the invoices are settled.
    EXPECT_TRUE(enviados().empty());
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "D");
}

// ---- resolve ----

struct Resolve {
    const char* nome;
    const char* sefaz;   // what the simulator holds: "" nothing, "100", "110", "101" cancelled, "132" closed
    const char* situacao;
    const char* linha;
};
void PrintTo(const Resolve& r, std::ostream* os) { *os << r.nome; }

class ResolveMDFe : public MDFeNativo, public ::testing::WithParamInterface<Resolve> {};

TEST_P(ResolveMDFe, RecordsTheConsultedSituation)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    const Resolve& c = GetParam();
    // Starts on emission form 2, so that the unknown manifest's return to form 1, checked below,
    // is a real change.
    host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P', FORMA_EMISSAO = 2 WHERE ID_MDFE = :id", {kSimples});
    const std::string s = c.sefaz;
    // With nothing put into the simulator the consult answers 217, and the manifest must go back
    // to typing.
    if (!s.empty()) {
        sefazsim::Document d;
        d.kind = "MDFe";
        d.key = mdfe("CHAVE_ACESSO", kSimples);
        // A cancelled or closed manifest was authorised first, so its own status is 100 and the
        // event is told by an extra protocol. "132" thus becomes cStat 100 with the closeProtocol
        // ending in 613.
        d.cStat = s == "101" || s == "132" ? "100" : s;
        d.protocol = "950260000000611";
        d.authorizedAt = "2026-12-15T08:31:00-04:00";
        if (s == "101") {
            d.cancelProtocol = "950260000000612";
            d.cancelledAt = "2026-12-15T09:00:00-04:00";
        }
        if (s == "132") {
            d.closeProtocol = "950260000000613";
            d.closedAt = "2026-12-16T18:00:00-04:00";
        }
        sim->putDocument(d);
    }
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        t.btnResolve->click();
    });
    EXPECT_EQ(mdfe("SITUACAO", kSimples), c.situacao) << log();
    EXPECT_NE(log().find(c.linha), std::string::npos) << log();
    if (std::string(c.situacao) == "A") EXPECT_EQ(mdfe("NUMERO_PROTOCOLO", kSimples), "950260000000611");
    if (std::string(c.situacao) == "D") EXPECT_EQ(mdfe("FORMA_EMISSAO", kSimples), "1");
    if (std::string(c.situacao) == "C") {
        EXPECT_FALSE(mdfe("DATA_CANCELAMENTO", kSimples).empty());
        EXPECT_NE(mdfe("XML_CANCELAMENTO", kSimples).find("procEventoMDFe"), std::string::npos);
        // Like the denial on a send, the cancellation found by a resolve is written with the
        // replication mode switched on once and off once.
        EXPECT_EQ(replicacoes("enable_replication_mode"), 1);
        EXPECT_EQ(replicacoes("disable_replication_mode"), 1);
    }
    if (std::string(c.situacao) == "E") {
        EXPECT_EQ(mdfe("NUMERO_PROTOCOLO_ENCERRAMENTO", kSimples), "950260000000613");
        EXPECT_FALSE(mdfe("USUARIO_ENCERRAMENTO", kSimples).empty());
    }
}

// Authorised, cancelled and closed give a green line, unknown and denied a red one. The cancelled
// line is compared only up to "Resultado: ", without a code.
INSTANTIATE_TEST_SUITE_P(
    Situacoes, ResolveMDFe,
    ::testing::Values(Resolve{"Autorizado", "100", "A", "green|MDFe: 91 : Resultado: 100"},
                      Resolve{"Desconhecido", "", "D", "red|MDFe: 91 : Resultado: 217"},
                      Resolve{"Denegado", "110", "G", "red|MDFe: 91 : Resultado: 110"},
                      Resolve{"Cancelado", "101", "C", "green|MDFe: 91 : Resultado: "},
                      Resolve{"Encerrado", "132", "E", "green|MDFe: 91 : Resultado: 132"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(MDFeNativo, AFailedCancelledWriterLeavesTheReplicationModeAndTheManifest)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P' WHERE ID_MDFE = :id", {kSimples});
    sefazsim::Document d;
    d.kind = "MDFe";
    d.key = mdfe("CHAVE_ACESSO", kSimples);
    d.protocol = "950260000000611";
    d.authorizedAt = "2026-12-15T08:31:00-04:00";
    d.cancelProtocol = "950260000000612";
    d.cancelledAt = "ontem";   // a date the writer cannot read
    sim->putDocument(d);
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        t.btnResolve->click();
    });
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "P") << log();
    EXPECT_TRUE(mdfe("DATA_CANCELAMENTO", kSimples).empty());
    EXPECT_NE(log().find("red|Problemas ao setar a MDFe Cancelado"), std::string::npos) << log();
    // The mode is already on when the writer breaks off at the date, so the disable counted next
    // cannot come from the path of a successful write.
    EXPECT_EQ(replicacoes("enable_replication_mode"), 1);
    EXPECT_EQ(replicacoes("disable_replication_mode"), 1) << "switched back by the block's handler";
}

TEST_F(MDFeNativo, AnUnreadableConsultReplyLeavesTheManifestInProcessing)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P' WHERE ID_MDFE = :id", {kSimples});
    sefazsim::ServiceFailure f;
    f.failure = sefazsim::Failure::Reply;
    // The status 100 and a protocol number stand ahead of the break, so a reader that picked
    // single tags out of the text would find an authorisation. The test asks that the reply be
    // refused as a whole.
    f.text = "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><cStat>100</cStat>"
             "<xMotivo>Autorizado o uso do MDF-e</xMotivo><nProt>950260000000699</nProt><protMDFe><infProt>"
             "<dhRecbto>2026-12-15T08:31:00-04:00</dhRecbto></retConsSitMDFe>";   // protMDFe left open
    sim->failService("MDFeConsulta", f);
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kSimples});
        t.btnResolve->click();
    });
    EXPECT_NE(log().find("red|Resposta inválida do serviço MDFeConsulta"), std::string::npos) << log();
    EXPECT_EQ(mdfe("SITUACAO", kSimples), "P");
    EXPECT_TRUE(mdfe("NUMERO_PROTOCOLO", kSimples).empty());
}

TEST_F(MDFeNativo, DemoManifestsConvertWithTheirCiotOrTheirContractingParty)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    struct Caso {
        int id;
        bool ciot;
        bool contratante;
    };
    naAba({kSimples, kMunicipios, kCiot, kContratante}, [&](TF_eDoc_Nativo& t) {
        for (const Caso& c : {Caso{kSimples, false, false}, Caso{kMunicipios, false, false}, Caso{kCiot, true, false},
                              Caso{kContratante, false, true}}) {
            SCOPED_TRACE(c.id);
            // Only the id is given; montarTX2MDFe fills in the text lines and the key that are
            // read below.
            U_ControleTipoDocumento::TMDFe m;
            m.id_mdfe = c.id;
            t.montarTX2MDFe(m, 1);
            EXPECT_EQ(m.MDFe.contains(QStringLiteral("INCLUIRINFCIOT")), c.ciot);
            EXPECT_EQ(m.MDFe.contains(QStringLiteral("INCLUIRINFCONTRATANTE")), c.contratante);
            // The converter gets the format line first and then the manifest's lines, all parted
            // by CR LF.
            const QString xml = t.spdMDFe().converterTx2ParaXml(QStringLiteral("Formato=tx2\r\n") + m.MDFe.join(QStringLiteral("\r\n")));
            EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"MDFe") + m.chave_acesso)) << xml.left(300).toStdString();
            // The two flags are checked in the text and again in the XML, so a block lost in the
            // conversion is told apart from one that was never written.
            EXPECT_EQ(xml.contains(QStringLiteral("<infCIOT>")), c.ciot);
            EXPECT_EQ(xml.contains(QStringLiteral("<infContratante>")), c.contratante);
        }
    });
}

// ---- modes and ticks ----

TEST_F(MDFeNativo, ModesSetTheComponentAndTheReasonBox)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    using M = plat::edoc::ModoOperacao;
    struct Caso {
        int item;
        M modo;
        int codigo;
        const char* dialogo;
    };
    naAba({kSimples}, [&](TF_eDoc_Nativo& t) {
        // Contingency comes first, so that going back to Normal is a real change and has a visible
        // reason box to hide.
        for (const Caso& c : {Caso{1, M::Contingencia, 2, "Modo de Emissão alterado com sucesso para Contingência CONTINGENCIA\rInforme o Motivo da Contingência."},
                              Caso{0, M::Normal, 1, "Modo de Emissão alterado com sucesso para Normal"}}) {
            SCOPED_TRACE(c.codigo);
            t.comboModo->setCurrentIndex(c.item);
            // Checked before alterarModoFacade: the emission form follows the combo box at once,
            // without waiting for that call.
            EXPECT_EQ(t.formaEmissaoMDFe().codigo, c.codigo);
            dialogs->expect(MsgType::Information, texto(c.dialogo));
            t.alterarModoFacade();
            EXPECT_EQ(t.spdMDFe().modoOperacao(), c.modo);
            EXPECT_EQ(t.GroupBoxMotivoContingencia->isVisibleTo(&t), c.modo != M::Normal);
        }
        // Starts from Contingencia because a fallback to Normal for the unknown text would go
        // unseen if the mode were Normal already.
        t.spdMDFe().setModoOperacao(M::Contingencia);
        dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência Outro\rInforme o Motivo da Contingência."));
        t.alterarModoMDFe(QStringLiteral("Outro"));
        EXPECT_EQ(t.spdMDFe().modoOperacao(), M::Contingencia) << "an unknown description keeps the mode";
    });
}

TEST_F(MDFeNativo, TicksFollowTheIdsOfOneNumberInTwoSeries)
{
    if (!iniciar()) GTEST_SKIP() << cert.error.toStdString();
    // Only the series and the number change; the key can stay as it is, since nothing is sent
    // here.
    host->execute("UPDATE KALVO_FIS.MDFE SET SERIE = '2', NUMERO_MDFE = 91 WHERE ID_MDFE = :id", {kMunicipios});
    naAba({kSimples, kMunicipios}, [&](TF_eDoc_Nativo& t) {
        const auto marcados = [&] {
            std::vector<int> out;
            for (t.Q_MDFe->first(); !t.Q_MDFe->eof(); t.Q_MDFe->next())
                if (t.Q_MDFe->field(QStringLiteral("SEL")).asInteger() == 1) out.push_back(t.Q_MDFe->field(QStringLiteral("ID_MDFE")).asInteger());
            // Sorted, so the result tells which rows are ticked and not how the grid orders them.
            std::sort(out.begin(), out.end());
            return out;
        };
        t.b_DesmarcarTodos->click();
        EXPECT_EQ(marcados(), std::vector<int>{});
        marcar(t, {kMunicipios});
        // With only 622 ticked, inverting must leave only 621. Matching by number would take the
        // two rows of 91 for one and could not tick them separately.
        t.b_InverterSelecao->click();
        EXPECT_EQ(marcados(), std::vector<int>{kSimples}) << "the two rows of number 91 are told apart";
        t.b_SelecionarTodos->click();
        EXPECT_EQ(marcados(), (std::vector<int>{kSimples, kMunicipios}));
    });
}

} // namespace
