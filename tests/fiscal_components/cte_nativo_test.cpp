// The component screen's CT-e on the branch (company 2) against the tax-authority simulator: the
// TX2 texts of the three layout branches, sends, resolves, modes, tag checks, ticks, the undo of
// a trip's invoicing, the service status, the mode at the manager server and the conference print.
#include <gtest/gtest.h>
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"
#include "frame/U_Preview.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_components/CTeNativoFixture.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace {

using namespace ctenativo;

// ---- the TX2 text ----

struct Versao {
    const char* nome;   // data/cte_tx2/<nome>.tx2
    int id;
};
// GoogleTest finds this function by the argument's type and prints the case's name where it would
// otherwise dump the bytes of the structure.
void PrintTo(const Versao& v, std::ostream* os) { *os << v.nome; }

// Joins the CT-e fixture with a parameter, so each layout branch runs as a test of its own on the
// fixture's set-up.
class TextoCTe : public CTeNativo, public ::testing::WithParamInterface<Versao> {};

// One CT-e of each layout branch against its golden text (KALVO_UPDATE_GOLDEN writes it).
TEST_P(TextoCTe, IsTheGoldenTextAndIsKeptOnTheCTe)
{
    // The body runs inside naAba() while the screen is open on the given CT-e. An ASSERT in it
    // leaves only the lambda, not the whole test.
    naAba({GetParam().id}, [&](TF_eDoc_Nativo& t) {
        U_ControleTipoDocumento::TCTe cte;
        cte.id_cte = GetParam().id;
        t.montarTX2CTe(cte);
        const QString caminho = QStringLiteral(KALVO_TEST_DATA_DIR "/cte_tx2/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
        // join() puts no break after the last line, so one is added; the golden file and the
        // stored text both end with it.
        const QString obtido = cte.CTe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // After an update the file is read back and compared all the same, so the run that writes
        // it also goes through the checks below.
        if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
            ASSERT_TRUE(escrever(caminho, obtido.toUtf8()));
        }
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QStringList linhasObtidas = obtido.split(QStringLiteral("\r\n"));
        // Compares up to the shorter length first, so that a failure names the first differing
        // line; the size check afterwards catches lines missing or left over at the end.
        for (int i = 0; i < std::min(esperado.size(), linhasObtidas.size()); ++i)
            ASSERT_EQ(linhasObtidas[i], esperado[i]) << "line " << i + 1;
        EXPECT_EQ(linhasObtidas.size(), esperado.size());
        // The key must come back in the structure as it is stored on the CT-e, and the stored text
        // must equal the built one down to the final line break.
        EXPECT_EQ(cte.chave_acesso.toStdString(), valor("CHAVE_ACESSO", GetParam().id));
        EXPECT_EQ(valor("ARQUIVO_TX2", GetParam().id), obtido.toStdString());
    });
}

// The names serve twice, as golden file names and as test name suffixes, so they may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Branches, TextoCTe,
                         ::testing::Values(Versao{"cte_400_cinco_veiculos", kCTe400}, Versao{"cte_300", kCTe300},
                                           Versao{"cte_200_cinco_veiculos", kCTe200}),
                         [](const auto& info) { return std::string(info.param.nome); });

// What the Manager's text has that this one has not: the taker's e-mail line at the end, and
// for a batch of an earlier layout its header (the header line "Formato=tx2" both senders add).
TEST_F(CTeNativo, TextDiffersFromTheManagersOnlyByItsEmailLine)
{
    naAba({kCTe400, kCTe300, kCTe200}, [&](TF_eDoc_Nativo& t) {
        for (int id : {kCTe400, kCTe300, kCTe200}) {
            SCOPED_TRACE(id);
            // Two structures with the same id, because each writer fills the one it is given;
            // sharing one would mix the texts.
            U_ControleTipoDocumento::TCTe nosso, manager;
            nosso.id_cte = manager.id_cte = id;
            t.montarTX2CTe(nosso);
            U_eDoc_TX2CTe::TTX2CTe(U_eDoc_TX2CTe::TContextoTX2CTe{}).montarTX2CTe(manager);
            ASSERT_FALSE(manager.CTe.isEmpty());
            EXPECT_TRUE(manager.CTe.last().startsWith(QStringLiteral("emaildestinatario=")));
            // Drops the last line of the Manager's text, checked just before to be the e-mail
            // line, and requires all the others to be equal and in the same order.
            EXPECT_EQ(manager.CTe.mid(0, manager.CTe.size() - 1), nosso.CTe);
            EXPECT_FALSE(nosso.CTe.join(u'\n').contains(QStringLiteral("emaildestinatario")));
        }
        QStringList lote;
        U_eDoc_TX2CTe::TTX2CTe::gerarNumeroLoteCTe(lote, QStringLiteral("3.00"));
        // value(0) gives an empty text for an empty list, so a missing header fails the comparison
        // and does not read past the end.
        EXPECT_EQ(lote.value(0), QStringLiteral("incluirenviCTe")) << "the Manager's batch header of an earlier layout";
    });
}

// The marker 'antes' is put in the text column beforehand: finding it afterwards shows that the
// failure came before anything was stored, which a null column could not tell apart from an
// emptied one.
TEST_F(CTeNativo, MissingKeyRaisesAndStoresNothing)
{
    host->execute("UPDATE KALVO_FIS.CTE SET CHAVE_ACESSO = NULL, ARQUIVO_TX2 = 'antes' WHERE ID_CTE = :id", {kCTe400});
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        U_ControleTipoDocumento::TCTe cte;
        cte.id_cte = kCTe400;
        EXPECT_EQ(edoc_test::failureText([&] { t.montarTX2CTe(cte); }), texto("Atenção! A Chave de acesso não foi gerada corretamente!"));
        EXPECT_EQ(valor("ARQUIVO_TX2", kCTe400), "antes");
    });
}

// ---- send ----

struct Envio {
    const char* nome;
    const char* resultado;   // the simulator's result ("" authorizes; "EXCEPTION": a reply holding it)
    // SITUACAO after the send: A when authorised, G when denied, P when the reply is a duplicate
    // or an exception.
    const char* situacao;
    // Whether a protocol number and the "<cteProc" XML must be on the CT-e afterwards; in these
    // cases only the authorisation leaves them.
    bool protocolo, xml;
    const char* cor;         // the result line's colour
};
void PrintTo(const Envio& e, std::ostream* os) { *os << e.nome; }

class EnvioCTe : public CTeNativo, public ::testing::WithParamInterface<Envio> {};

// Each case first prepares the simulator's answer, then ticks the CT-e and clicks the send button
// as a user would, and at last compares the row, the requests received and the log.
TEST_P(EnvioCTe, RecordsTheReplyOnTheCTe)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    const Envio& c = GetParam();
    const std::string chave = valor("CHAVE_ACESSO", kCTe400);
    // An exception is set on the whole reception service, as its text is no status code; the other
    // results are set for this CT-e's key alone, and an empty one leaves the simulator to
    // authorise.
    if (std::string(c.resultado) == "EXCEPTION") {
        sefazsim::ServiceFailure f;
        f.failure = sefazsim::Failure::Reject;
        f.text = "EXCEPTION|EspdManCTeException|Falha interna do autorizador";
        sim->failService("CTeRecepcaoSincV4", f);
    } else if (*c.resultado) {
        sim->setDocumentResult(chave, c.resultado);
    }
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kCTe400});
        t.btnEnvia->click();
    });
    EXPECT_EQ(valor("SITUACAO", kCTe400), c.situacao) << log();
    EXPECT_EQ(!valor("NUMERO_PROTOCOLO", kCTe400).empty(), c.protocolo);
    EXPECT_EQ(valor("ARQUIVO_CTE", kCTe400).find("<cteProc") != std::string::npos, c.xml);
    // One request in every case: neither a duplicate nor an exception makes the screen send again
    // by itself.
    EXPECT_EQ(envios().size(), 1u);
    const QStringList l = linhas();
    // A normal reply is logged with "Resultado:" and an exception with its own word, so either
    // marks the line whose colour is checked. linhas() gives each line as colour, bar and text.
    const auto resultado = std::find_if(l.begin(), l.end(), [](const QString& s) {
        return s.contains(QStringLiteral("Resultado:")) || s.contains(QStringLiteral("EXCEPTION"));
    });
    // Must stop here when no line was found, since the iterator is dereferenced next.
    ASSERT_NE(resultado, l.end()) << log();
    EXPECT_TRUE(resultado->startsWith(QString::fromLatin1(c.cor) + u'|')) << resultado->toStdString();
    if (std::string(c.situacao) == "G") {
        EXPECT_EQ(erpdb::cteCancellationCalls().size(), 1u) << "the denied CT-e's invoicing is cancelled";
    }
}

// A duplicate and an exception both leave P with no protocol, the situation from which the resolve
// tests below start.
INSTANTIATE_TEST_SUITE_P(
    Resultados, EnvioCTe,
    ::testing::Values(Envio{"Autorizado", "", "A", true, true, "green"}, Envio{"Duplicidade", "204", "P", false, false, "red"},
                      Envio{"Denegado", "110", "G", false, false, "red"},
                      Envio{"Excecao", "EXCEPTION", "P", false, false, "red"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The reply's status and protocol are recorded on the CT-e that was sent even though the key
// inside is another one; the key decides only about the XML, which stays empty.
TEST_F(CTeNativo, AReplyForAnotherKeyStoresNoXml)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    // Differs from the key of the CT-e sent; it is used both in the reply and in the name of the
    // file laid in the folder.
    const QString outra = QStringLiteral("51261247318625000240570010000009991100009990");
    sefazsim::ServiceFailure f;
    f.failure = sefazsim::Failure::Reply;
    f.text = ("<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>51</cUF>"
              "<verAplic>SIM</verAplic><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo><protCTe versao=\"4.00\">"
              "<infProt><tpAmb>2</tpAmb><verAplic>SIM</verAplic><chCTe>" + outra + "</chCTe><dhRecbto>2026-12-10T08:16:00-04:00"
              "</dhRecbto><nProt>151260000099999</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt>"
              "</protCTe></retCTe>").toStdString();
    sim->failService("CTeRecepcaoSincV4", f);
    // A file of the other key lies in the folder: it is not this row's.
    ASSERT_TRUE(escrever(pasta.filePath(QStringLiteral("tomador/") + outra + QStringLiteral("-cte.xml")), "<cteProc/>"));
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kCTe400});
        t.btnEnvia->click();
    });
    EXPECT_EQ(valor("SITUACAO", kCTe400), "A") << log();
    EXPECT_EQ(valor("NUMERO_PROTOCOLO", kCTe400), "151260000099999");
    EXPECT_EQ(valor("ARQUIVO_CTE", kCTe400), "");
}

// The check covers the whole selection before the first request: one CT-e with a wrong tag holds
// back the correct ones ticked with it, and no row changes.
TEST_F(CTeNativo, InvalidTagsStopBeforeAnySend)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    // XM is no state code, and the statement gives it to every vehicle of this CT-e; the log check
    // below looks for the one with plate QBA1A01.
    host->execute("UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'XM' WHERE ID_CTE = :id", {kCTe200});
    host->execute("UPDATE KALVO_FIS.CTE SET FECHADO = 1 WHERE ID_CTE = :id", {kCTe200});
    naAba({kCTe200, kCTe400}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kCTe200, kCTe400});
        // The CT-e with the wrong tags (903) comes first; the one after it (901) is not sent either.
        t.cxGridDBTCTeAvulso->sortBy(t.cxGridDBTCTeAvulso->columnOf(QStringLiteral("NUMERO_DOCUMENTO")),
                                     plat::ui::grid::SortState::Descending);
        t.btnEnvia->click();
    });
    EXPECT_TRUE(envios().empty()) << log();
    EXPECT_EQ(valor("SITUACAO", kCTe400), "D");
    EXPECT_EQ(valor("SITUACAO", kCTe200), "D") << "the CT-e with wrong tags is not touched";
    EXPECT_EQ(valor("FORMA_EMISSAO", kCTe200), "1");
    EXPECT_TRUE(log().find("O campo UF Placa do Veículo QBA1A01 está incorreto.") != std::string::npos) << log();
}

// Both 901: series 2 is shown first when the grid is sorted by series, descending.
TEST_F(CTeNativo, RowsGoInTheGridsOrderAndOneNumberInTwoSeriesGoesTwice)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kCTe400, kCTe400Serie2}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kCTe400, kCTe400Serie2});
        // The ticks were made with series 1 first, so the order expected below can come only from
        // the grid's sorting and not from the order of ticking.
        t.cxGridDBTCTeAvulso->sortBy(t.cxGridDBTCTeAvulso->columnOf(QStringLiteral("SERIE")), plat::ui::grid::SortState::Descending);
        t.btnEnvia->click();
    });
    // Both keys must arrive, though the two rows have the same number: a selection by number alone
    // would lose one or send the same one twice.
    EXPECT_EQ(envios(), (std::vector<std::string>{valor("CHAVE_ACESSO", kCTe400Serie2), valor("CHAVE_ACESSO", kCTe400)}));
    EXPECT_EQ(valor("SITUACAO", kCTe400), "A") << log();
    EXPECT_EQ(valor("SITUACAO", kCTe400Serie2), "A");
}

// The first click comes without a reason and must leave the CT-e in D; the second, with a reason
// chosen, records the contingency on the row without any request to the tax authority.
TEST_F(CTeNativo, FsdaNeedsItsReasonAndKeepsIt)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        t.comboModo->setCurrentIndex(t.comboModo->findText(QStringLiteral("FS-DA")));
        // An expected dialog is announced before the call that shows it, here and in the steps
        // below.
        dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência FS-DA"));
        t.alterarModoFacade();
        marcar(t, {kCTe400});
        dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
        t.btnEnvia->click();
        EXPECT_EQ(valor("SITUACAO", kCTe400), "D");
        // The test adds its own reason and picks it by the last index, so it does not depend on
        // what the box already lists.
        t.ComboBoxMotivoContingencia->addItem(texto("Falha de comunicação com a SEFAZ autorizadora"));
        t.ComboBoxMotivoContingencia->setCurrentIndex(t.ComboBoxMotivoContingencia->count() - 1);
        marcar(t, {kCTe400});
        t.btnEnvia->click();
    });
    EXPECT_TRUE(envios().empty()) << "FS-DA transmits nothing";
    EXPECT_EQ(valor("SITUACAO", kCTe400), "P") << log();
    // 5 is the code of FS-DA, as in the mode test below; the chosen reason and a contingency date
    // have to be stored with it.
    EXPECT_EQ(valor("FORMA_EMISSAO", kCTe400), "5");
    EXPECT_EQ(valor("CONTINGENCIA_JUSTIFICATIVA", kCTe400), "Falha de comunicação com a SEFAZ autorizadora");
    EXPECT_FALSE(valor("CONTINGENCIA_DATA", kCTe400).empty());
    EXPECT_NE(log().find("green|CTe: 000000901 : Resultado: NFe emitida em Contingência FS-DA"), std::string::npos) << log();
}

// ---- resolve ----

struct Resolve {
    const char* nome;
    const char* sefaz;   // what the simulator holds: "" nothing, "100", "110", "101" (cancelled)
    const char* situacao;
    const char* linha;   // a part of the result line
    bool semMotivo = false;   // the consult's reply has no reason
};
void PrintTo(const Resolve& r, std::ostream* os) { *os << r.nome; }

class ResolveCTe : public CTeNativo, public ::testing::WithParamInterface<Resolve> {};

// The row starts as P, the simulator is given what the authority is supposed to know, and the
// resolve must bring the row to that situation.
TEST_P(ResolveCTe, RecordsTheConsultedSituation)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    const Resolve& c = GetParam();
    // The emission form starts at 2 so that the unknown CT-e's return to 1, checked below, is a
    // visible change.
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'P', FORMA_EMISSAO = 2 WHERE ID_CTE = :id", {kCTe400});
    if (c.semMotivo) {
        sefazsim::ServiceFailure f;
        f.failure = sefazsim::Failure::Reply;
        // An empty reason leaves two spaces after the 217 in the log line, which the expected text
        // of that case repeats.
        f.text = "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SIM</verAplic>"
                 "<cStat>217</cStat><xMotivo></xMotivo><cUF>51</cUF></retConsSitCTe>";
        sim->failService("CTeConsultaV4", f);
    }
    // With an empty value no document is put, so the simulator does not know the key.
    if (*c.sefaz) {
        sefazsim::Document d;
        d.kind = "CTe";
        d.key = valor("CHAVE_ACESSO", kCTe400);
        // A cancelled CT-e is an authorised one with a cancellation added, so the document keeps
        // 100 and gets the second protocol and a later time: authorised at 08:16, cancelled at
        // 09:00.
        d.cStat = std::string(c.sefaz) == "101" ? "100" : c.sefaz;
        d.protocol = "151260000090111";
        d.authorizedAt = "2026-12-10T08:16:00-04:00";
        if (std::string(c.sefaz) == "101") {
            d.cancelProtocol = "151260000090112";
            d.cancelledAt = "2026-12-10T09:00:00-04:00";
        }
        sim->putDocument(d);
    }
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        marcar(t, {kCTe400});
        t.btnResolve->click();
    });
    EXPECT_EQ(valor("SITUACAO", kCTe400), c.situacao) << log();
    EXPECT_NE(log().find(c.linha), std::string::npos) << log();
    if (std::string(c.situacao) == "A") {
        EXPECT_EQ(valor("NUMERO_PROTOCOLO", kCTe400), "151260000090111");
    }
    // An unknown CT-e goes back to D with the normal emission form, even if it had been sent in
    // contingency before.
    if (std::string(c.situacao) == "D") {
        EXPECT_EQ(valor("FORMA_EMISSAO", kCTe400), "1");
    }
    // The cancellation event found by the consult must be kept with the row and not only change
    // its situation.
    if (std::string(c.situacao) == "C") {
        EXPECT_NE(valor("XML_CANCELAMENTO", kCTe400).find("procEventoCTe"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Situacoes, ResolveCTe,
    ::testing::Values(Resolve{"Autorizado", "100", "A", "green|CTe: 000000901 : Resultado: 100"},
                      Resolve{"Desconhecido", "", "D", "red|CTe: 000000901 : Resultado: 217  CTe Resolvido, faça as correções e transmita novamente", true},
                      Resolve{"Denegado", "110", "G", "red|CTe: 000000901 : Resultado: 110"},
                      Resolve{"Cancelado", "101", "C", "green|CTe: 000000901 : Resultado: "}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CTeNativo, ResolveIsRefusedOutsideNormal)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = :id", {kCTe400});
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        // Only the combo is changed and alterarModoFacade() is not called: the choice on the
        // screen is already enough for the refusal.
        t.comboModo->setCurrentIndex(t.comboModo->findText(QStringLiteral("SVC-RS")));
        marcar(t, {kCTe400});
        dialogs->expect(MsgType::Warning, texto("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        t.btnResolve->click();
    });
    // Only the consult service is looked for, since the log may hold other requests made while the
    // screen was open.
    for (const sefazsim::LoggedRequest& r : sim->log()) EXPECT_NE(r.service, "CTeConsultaV4") << "nothing is consulted";
    EXPECT_EQ(valor("SITUACAO", kCTe400), "P");
}

// ---- modes ----

TEST_F(CTeNativo, ModesSetTheComponentTheReasonBoxAndTheCode)
{
    struct Caso {
        const char* item;   // the combo's item ("" an unknown description)
        plat::edoc::ModoOperacao modo;
        int codigo;
        bool motivo;
    };
    using M = plat::edoc::ModoOperacao;
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        EXPECT_EQ(t.Label22->text(), texto("Situação SVC-RS")) << "MT uses SVC-RS";
        // Normal stands last because the reason box has been shown by the modes before it, so this
        // round proves that it is hidden again.
        for (const Caso& c : {Caso{"FS-DA", M::FSDA, 5, true}, Caso{"SVC-RS", M::SVCRS, 7, true}, Caso{"EPEC", M::EPEC, 2, true},
                              Caso{"NFF", M::NFF, 3, true}, Caso{"Normal", M::Normal, 1, false}}) {
            SCOPED_TRACE(c.item);
            t.comboModo->setCurrentIndex(t.comboModo->findText(QString::fromLatin1(c.item)));
            // Read before alterarModoFacade(), so the code follows the combo's choice while the
            // component is still in the previous mode.
            EXPECT_EQ(t.formaEmissaoCTe().codigo, c.codigo);
            dialogs->expect(MsgType::Information, c.motivo ? texto("Modo de Emissão alterado com sucesso para Contingência ")
                                                                 + QString::fromLatin1(c.item) + "\r" + texto("Informe o Motivo da Contingência.")
                                                           : texto("Modo de Emissão alterado com sucesso para Normal"));
            t.alterarModoFacade();
            EXPECT_EQ(t.spdCTe().modoOperacao(), c.modo);
            EXPECT_EQ(t.GroupBoxMotivoContingencia->isVisibleTo(&t), c.motivo);
        }
        // The loop ended in Normal, so the component is first put in EPEC; otherwise keeping the
        // mode could not be told from falling back to Normal. The message for the unknown
        // description is shown all the same.
        t.spdCTe().setModoOperacao(M::EPEC);
        dialogs->expect(MsgType::Information, texto("Modo de Emissão alterado com sucesso para Contingência Outro") + "\r"
                                                  + texto("Informe o Motivo da Contingência."));
        t.alterarModoCTe(QStringLiteral("Outro"));
        EXPECT_EQ(t.spdCTe().modoOperacao(), M::EPEC) << "an unknown description keeps the mode";
    });
}

// ---- pre-send checks and tick states ----

TEST_F(CTeNativo, TagChecksWriteEachFaultAfterOneEmptyRedLine)
{
    struct Caso {
        const char* nome;
        int id;
        const char* sql;   // run before the check
        bool valido;
        const char* mensagem;   // "" when none
    };
    // The cases run on the same rows and their faults stay: when the plate state of vehicle 2342
    // is checked, vehicle 2341 still has its 7-digit capacity and is reported too. 999999 has six
    // characters and passes, 1000000 has seven and fails.
    const Caso casos[] = {
        {"capacity of 6 characters", kCTe200, "UPDATE KALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 999999 WHERE ID_CTE = 234", true, ""},
        {"capacity of 7 characters", kCTe200, "UPDATE KALVO_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1000000 WHERE ID_CTE_VEICULO = 2341", false,
         ".O campo Capacidade (KG) do Veículo QBA1A01 ultrapassou 6 caracteres."},
        {"plate state", kCTe200, "UPDATE KALVO_FIS.CTE_VEICULO SET UF = 'S' WHERE ID_CTE_VEICULO = 2342", false,
         ".O campo UF Placa do Veículo QBA1A02 está incorreto."},
        {"owner state", kCTe200,
         "UPDATE KALVO_FIS.CTE_VEICULO SET TIPO_PROPRIEDADE_VEICULO = 'T', PROPRIETARIO_TIPO_PESSOA = 'J', "
         "PROPRIETARIO_CPF_CNPJ = '17663480000125', PROPRIETARIO_UF = 'PM' WHERE ID_CTE_VEICULO = 2343",
         false, ".O campo UF do Proprietário do Veículo QBA1A03 está incorreto."},
        {"reduction of 0.00", kCTe300, "UPDATE KALVO_FIS.CTE SET ICMS_ALIQUOTA_REDUCAO = 0 WHERE ID_CTE = 233", false,
         ".O campo Alíquota Redução ICMS deverá ser preenchido."},
        {"no base", kCTe400, "UPDATE KALVO_FIS.CTE SET ICMS_BASE_CALCULO = NULL WHERE ID_CTE = 231", false,
         ".O campo Base de Cálculo ICMS deverá ser preenchido."},
        {"no vehicle", kCTe400Serie2, "DELETE FROM KALVO_FIS.CTE_VEICULO WHERE ID_CTE = 232", true, ""},
    };
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            host->execute(c.sql);
            // The log is emptied for each case, as the positions and counts of lines below refer
            // to one check only.
            t.RichProgresso->clear();
            t.exibirLog(QStringLiteral("início"), 0);   // the log's first line cannot be an empty one
            const QString chave = QString::fromStdString(valor("CHAVE_ACESSO", c.id));
            EXPECT_EQ(t.validarTagsCTe(chave, c.id), c.valido) << log();
            const QStringList l = linhas();
            if (*c.mensagem) {
                ASSERT_GE(l.size(), 3) << log();
                EXPECT_EQ(l[1], QStringLiteral("|")) << "one empty line before the first fault";
                // Several faults may be listed, yet there is still only one empty line, put before
                // the first and not before each. For the same reason the expected fault is looked
                // for anywhere in the log.
                EXPECT_EQ(l.count(QStringLiteral("|")), 1);
                EXPECT_TRUE(l.contains(QStringLiteral("red|ERRO TAG CTe ") + chave + QString::fromUtf8(c.mensagem))) << log();
            } else if (std::string(c.nome) == "no vehicle") {
                // A CT-e without vehicles passes the check: it gets this black line as a notice,
                // with no empty line before it and no red one.
                EXPECT_EQ(l.mid(1), QStringList{QStringLiteral("black|ERRO CTE: ") + chave + texto(". É necessário informar um veículo.")});
            } else {
                EXPECT_EQ(l.size(), 1) << log();
            }
        }
    });
}

// Case does not matter, but the length does: "S", "PM" or "SPMG" would be found by a plain search
// in a text of codes written one after the other, such as SP followed by MG, and must be refused.
// The function is static, so no screen is needed.
TEST(UfValida, OnlyEmptyTextOrAnExactCodeOfTheList)
{
    struct Caso {
        const char* uf;
        bool valida;
    };
    for (const Caso& c : {Caso{"", true}, Caso{"SP", true}, Caso{"mt", true}, Caso{"FN", true}, Caso{"S", false},
                          Caso{"PMG", false}, Caso{"PM", false}, Caso{"XX", false}, Caso{"SPMG", false}}) {
        SCOPED_TRACE(c.uf);
        EXPECT_EQ(TF_eDoc_Nativo::ufValida(QString::fromLatin1(c.uf)), c.valida);
    }
}

TEST_F(CTeNativo, TicksSetTheButtonsByTheLastRowsSpecies)
{
    struct Caso {
        const char* nome;
        std::initializer_list<int> marcados;
        bool envia, imprime, cancela;
    };
    // In the second case both rows are ticked and the conventional CT is the last, so its rules
    // win and the CT-e ticked before it can be neither sent nor cancelled.
    const Caso casos[] = {
        {"a CT-e", {kCTe400}, true, true, true},
        {"a conventional CT last", {kCTe400, kCT}, false, true, false},
        {"none", {}, false, false, false},
        {"outside the system", {kForaSistema}, true, true, true},
    };
    naAba({kCTe400, kCT, kForaSistema}, [&](TF_eDoc_Nativo& t) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            marcar(t, {});   // each tick posts: the buttons follow the last
            marcar(t, c.marcados);
            // No tick follows the clearing in this case, so the update is called directly with
            // false.
            if (c.marcados.size() == 0) t.atualizarBotoesCTe(false);
            EXPECT_EQ(t.btnEnvia->isEnabled(), c.envia);
            // Reads the state asked for the button and not isEnabled(), which in Qt is also false
            // while a parent widget is disabled.
            EXPECT_EQ(C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnImprime), c.imprime);
            EXPECT_EQ(C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnCancela), c.cancela);
        }
        EXPECT_EQ(t.documentoEmitidoForaSistema(kForaSistema), 1.0);
        EXPECT_EQ(t.documentoEmitidoForaSistema(kCTe400), 0.0);
    });
}

// ---- undo of the trip's CT-e invoicing ----

TEST_F(CTeNativo, UndoCallsThePackageByTheTripAndStopsAtTheFirstFailure)
{
    // Puts CT-e 231 on trip 331, so that it can be ticked on the trip tab with 235 and both calls
    // below carry the same trip.
    host->execute("UPDATE KALVO_FIS.CTE SET ID_CTE_VIAGEM = 331 WHERE ID_CTE = :id", {kCTe400});
    naAba({331}, [&](TF_eDoc_Nativo& t) {
        ASSERT_EQ(t.PageControl1->activePage(), t.TabSheetViagem);
        marcar(t, {kCTe400, 235});
        dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), Result::No);
        t.btnDesfazerFaturamentoCTeClick();
        EXPECT_TRUE(erpdb::freightCalls().empty()) << "No changes nothing";
        marcar(t, {kCTe400, 235});
        dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), Result::Yes);
        dialogs->expect(MsgType::Information, texto("Processamento Concluído!"));
        t.btnDesfazerFaturamentoCTeClick();
        // One call for each ticked CT-e, with the trip first and the CT-e second.
        EXPECT_EQ(erpdb::freightCalls(), (std::vector<std::string>{"desfaturar_cte(331|231)", "desfaturar_cte(331|235)"}));
        // The recorded calls are cleared so that the failing round is counted alone. The failure
        // is tied to the first call, so a loop that went on would leave a second entry. The
        // closing message is not expected in this round.
        erpdb::clearFreightCalls();
        erpdb::failFreightCall("desfaturar_cte(331|231)", "CTe 231 com título baixado.");
        marcar(t, {kCTe400, 235});
        dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento do(s) CTe(s) selecionado(s)?"), Result::Yes);
        EXPECT_NE(edoc_test::failureText([&] { t.btnDesfazerFaturamentoCTeClick(); }).indexOf(QStringLiteral("título baixado")), -1);
        EXPECT_EQ(erpdb::freightCalls(), std::vector<std::string>{"desfaturar_cte(331|231)"}) << "the one after is not undone";
        // Fails only for a button that was asked to be enabled and is still held disabled, so it
        // also accepts a selection that does not allow sending.
        EXPECT_TRUE(t.btnEnvia->isEnabled() || !C_eDoc::TF_eDocBase::habilitacaoPedida(t.btnEnvia)) << "the buttons are enabled again";
    }, true);
}

TEST_F(CTeNativo, UndoOfAShipmentsCTeGoesByTheShipment)
{
    host->execute("UPDATE KALVO_FIS.CTE SET ID_CTE_VIAGEM = 331 WHERE ID_CTE = :id", {kCTe400});
    naAba({331}, [&](TF_eDoc_Nativo& t) {
        // The trip CT-e of the current shipping list are listed.
        t.Q_VerificaFat_NFe_CTe->sql.assign({QStringLiteral("SELECT 331 ID_CTE_VIAGEM FROM DUAL")});
        t.Q_VerificaFat_NFe_CTe->open();
        // Called directly, without the button and its question. As the trip is in the list, the
        // shipment's procedure is called, with 0 where the trip's procedure would get 331.
        t.desfazerFaturamentoCTe(331, 235);
        EXPECT_EQ(erpdb::freightCalls(), std::vector<std::string>{"desfaturar_cte_romaneio(0|235)"});
    }, true);
}

// ---- service status ----

TEST_F(CTeNativo, StatusButtonOfCountry5860QueriesTheCTeServiceAndStartsTheTimer)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    // Set before the screen opens and put back after it closes; the statement has no condition, so
    // it changes the whole configuration table.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        // The timer is stopped and the button enabled first, so the states checked afterwards come
        // from this call and not from the opening of the screen.
        t.TimerAtualizaStatus->setEnabled(false);
        t.btnAtualizaStatus->setEnabled(true);
        t.atualizarStatusFacade();
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
        EXPECT_TRUE(t.TimerAtualizaStatus->enabled());
        // 180000 ms are three minutes; the timer is running while the button is disabled.
        EXPECT_EQ(t.TimerAtualizaStatus->interval(), 180000);
        EXPECT_EQ(t.lblSefaz->text(), texto("Serviço em operação"));
        // Without a certificate to read the button stays disabled and the failure goes to the log.
        t.spdCTe().setCertificatePath(QStringLiteral("/nenhum/certificado.pfx"));
        // Back to the starting state: after the successful query the timer is running, and the
        // failed one could not otherwise be seen to leave it stopped.
        t.TimerAtualizaStatus->setEnabled(false);
        t.btnAtualizaStatus->setEnabled(true);
        t.atualizarStatusFacade();
        EXPECT_FALSE(t.btnAtualizaStatus->isEnabled());
        EXPECT_FALSE(t.TimerAtualizaStatus->enabled());
    });
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 1058");
}

// Nothing calls it: the CT-e mode at the e-document manager server, FS-DA there showing the
// contingency on the screen.
TEST_F(CTeNativo, ModeAtTheManagerServerIsNormalOrContingency)
{
    edocsim::Options o;
    o.account = {"GRUPO1", "OPERADOR", "S3nh@Secreta"};
    edocsim::ManagerSimulator manager(o);
    manager.start();
    // Written after start() because the row takes the manager's port; group, user and password
    // have to match the account in the options above.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :p, EDOC_GRUPO = 'GRUPO1', "
                  "EDOC_USUARIO = 'OPERADOR', EDOC_SENHA = 'S3nh@Secreta', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 2",
                  {manager.port()});
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        manager.setMode("cte", "Normal");
        EXPECT_EQ(t.retornaModoCTe(), QStringLiteral("NORMAL"));
        EXPECT_EQ(t.comboModo->currentIndex(), 0);
        // The server's word FSDA comes back as CONTINGENCIA and also moves the combo to entry 1
        // and shows the reason box: the method changes the screen besides returning the mode.
        manager.setMode("cte", "FSDA");
        EXPECT_EQ(t.retornaModoCTe(), QStringLiteral("CONTINGENCIA"));
        EXPECT_EQ(t.comboModo->currentIndex(), 1);
        EXPECT_TRUE(t.GroupBoxMotivoContingencia->isVisibleTo(&t));
        EXPECT_FALSE(t.lblAmbiente->text().isEmpty());
    });
    // Stopped only after naAba() has returned, so the server is there for as long as the screen
    // may ask it.
    manager.stop();
}

// ---- conference prints ----

TEST_F(CTeNativo, ConferenceNumbersItsPagesAndShowsTheDocumentsByKind)
{
    // Gives the second CT-e a paper invoice, shown as series/number "2/4410". With document 2321
    // removed, its page must have no line starting with "CHAVE: ", while the first CT-e's page
    // must have one.
    host->execute("INSERT INTO KALVO_FIS.CTE_DOCUMENTO (ID_CTE_DOCUMENTO, ID_CTE, MODELO, SERIE, NUMERO, DATA_EMISSAO) "
                  "VALUES (2329, 232, 1, '2', '4410', TO_DATE('09/12/2026', 'DD/MM/YYYY'))");
    host->execute("DELETE FROM KALVO_FIS.CTE_DOCUMENTO WHERE ID_CTE_DOCUMENTO = 2321");
    // the carrier block: the vehicle of the first CT-e only
    host->execute("DELETE FROM KALVO_FIS.CTE_VEICULO WHERE ID_CTE IN (231, 232)");
    host->execute("INSERT INTO KALVO_FIS.CTE_VEICULO (ID_CTE_VEICULO, ID_CTE, PLACA, UF, TIPO_RODADO, TIPO_CARROCERIA) "
                  "VALUES (23101, 231, 'QCT4D56', 'MT', '03', '00')");
    // The list under key 5 names the CT-e to print. It is emptied first so that ids left there add
    // no pages, and it gives two pages although the tab was opened for one CT-e.
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5");
    for (int id : {kCTe400, kCTe400Serie2}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (5, :id)", {id});
    naAba({kCTe400}, [&](TF_eDoc_Nativo& t) {
        // Printed twice on the same screen, since a page counter that was not set back would show
        // only from the second print on.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            std::vector<QStringList> paginas;
            // Queued before the print call, which shows the preview modally. The texts are copied
            // out while the preview is open, and closing it lets the call return.
            modal->then(
                [&](plat::ui::Form& f) {
                    const plat::report::Document& d = dynamic_cast<U_Preview::TF_Preview&>(f).ppViewer1->document();
                    for (int p = 0; p < d.pageCount(); ++p) paginas.push_back(d.texts(p));
                    f.close();
                },
                QStringLiteral("F_Preview"));
            t.imprimirConferenciaCTe(false);
            // Stops before the pages are read by index when the preview did not hold exactly one
            // page for each CT-e.
            ASSERT_EQ(paginas.size(), 2u);
            EXPECT_TRUE(paginas[0].contains(QStringLiteral("1/1"))) << "each print counts again";
            EXPECT_TRUE(paginas[1].contains(QStringLiteral("1/2")));
            EXPECT_TRUE(std::any_of(paginas[0].begin(), paginas[0].end(), [](const QString& s) { return s.startsWith(QStringLiteral("CHAVE: ")); }));
            EXPECT_TRUE(paginas[1].contains(QStringLiteral("2/4410"))) << "a paper invoice by its series and number";
            EXPECT_FALSE(std::any_of(paginas[1].begin(), paginas[1].end(), [](const QString& s) { return s.startsWith(QStringLiteral("CHAVE: ")); }));
            // Either form of the amount is accepted, because the separators depend on the number
            // format in use.
            EXPECT_TRUE(paginas[0].contains(QStringLiteral("1.850,00")) || paginas[0].contains(QStringLiteral("1,850.00")));
            EXPECT_TRUE(paginas[0].contains(QStringLiteral("TARIFA")));
            EXPECT_TRUE(paginas[0].contains(QStringLiteral("QCT4D56"))) << "the CT-e's vehicle in its carrier block";
            // The vehicle's type '03' must be printed as its description and not as the stored
            // code.
            EXPECT_TRUE(paginas[0].contains(texto("Cavalo Mecânico")));
            // The second CT-e has no vehicle, so its carrier block must come out without the plate
            // of the page before.
            EXPECT_FALSE(paginas[1].contains(QStringLiteral("QCT4D56"))) << "the block read again for each CT-e";
        }
    });
}

} // namespace
