// The component screen's cross-document operations with the tax-authority and mail simulators:
// number voiding on each tab and through the NF-e component, the CT-e e-mail per taker role with
// the DACTE the CT-e component exports, the CT-e cancellation event and its recorded answer, the
// MDF-e print through its component, and the NF-e preview from the component's XML file.
#include <functional>
#include <QFileInfo>
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "tests/fiscal_components/TelaNativaFixture.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc_Nativo::TF_eDoc_Nativo;
namespace api = fiscal_dialogs::api;
namespace reg = fiscal_dialogs::api::DialogRegistry;

// A file of the platform tests' data (the path resolved as text: this folder has no data of its own).
QString lerArquivo(const QString& caminho)
{
    // An unreadable file gives an empty text and raises nothing here, so it shows up only in the
    // check that uses the result.
    QFile f(QDir::cleanPath(caminho));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The voiding dialog as a recorder of the type it was given.
struct DialogoInutilizacao : api::ITF_Inutilizacao_eDoc {
    // Must be set before ShowModal(), as calling an empty std::function throws.
    std::function<void(int)> aberto;
    // Stays -1 when the screen opens the dialog without setting a type first, which no expected
    // value of the voiding test matches.
    int tipo = -1;
    // Reports the type and answers Ok at once, without waiting for input, so the click that opened
    // it returns to the test.
    int ShowModal() override
    {
        aberto(tipo);
        return Result::Ok;
    }
    void setarTipoInutilizacao(int t) override { tipo = t; }
};

// Adds to the screen fixture the CT-e setup, a recorder in place of the program launcher, and
// helpers that open the CT-e tab, mark rows and read back the stored CT-e. The launcher and the
// dialog registry are process-wide, so whatever a test puts there has to be undone when the
// fixture goes.
class DocumentosNativos : public TelaNativa {
protected:
    DocumentosNativos()
    {
        // Nothing is started: the command is noted and true tells the screen that the launch
        // worked. Program and arguments are joined by blanks, so a recorded entry reads "xdg-open
        // " followed by the path.
        plat::files::setLauncher([this](const QString& programa, const QStringList& argumentos) {
            lancados << programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' '));
            return true;
        });
    }
    ~DocumentosNativos() override
    {
        // The recorder captures this fixture and must not outlive it.
        plat::files::setLauncher({});
        // Runs after each test, including those that registered no dialog, so remove() is also
        // called for names that were never added.
        reg::remove(QString::fromLatin1(api::ITF_eDocNFeCancelamento::kNome));
        reg::remove(QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome));
    }
    void SetUp() override
    {
        // Without the simulator the tests are skipped, not failed. GTEST_SKIP returns from SetUp,
        // so iniciarCTe() is not reached and the test body does not run.
        if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
        iniciarCTe();
    }
    // The column name is pasted into the SQL because identifiers cannot be bound, so pass literals
    // only. NULL comes back as an empty string, which callers use to ask whether a column was
    // filled.
    std::string cte(int id, const char* coluna)
    {
        const engine::Value v = host->scalar(std::string("SELECT ") + coluna + " FROM KALVO_FIS.CTE WHERE ID_CTE = :id", {id});
        return v.isNull() ? std::string() : v.asText();
    }
    // The CT-e of the demo listed on the component screen's CT-e tab; the checks run while it shows.
    void naAbaCTe(std::initializer_list<int> listados, const std::function<void(TF_eDoc_Nativo&)>& checar)
    {
        // Replaces the list under key 15, so repeated calls within one test do not pile up rows
        // from earlier cases.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 15");
        for (int id : listados) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :id)", {id});
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
        // A failed assertion leaves only this helper; the calling test carries on after the call.
        ASSERT_NE(t, nullptr);
        telas << t;
        tela_ = t;
        t->onCreate(*t);
        // Proves that the step below ran. Without it, a screen that never opened would skip every
        // check in checar and the test would still pass.
        bool mostrada = false;
        // Has to be queued before gerenciarCTe(), which shows the form modally and returns only
        // after the step has closed it.
        modal->then(
            [&](plat::ui::Form& f) {
                mostrada = true;
                checar(*t);
                // Copied while the form is still open, since the screen and its log are freed
                // after closing.
                logAba = t->RichProgresso->lines().join(QStringLiteral("\n")).toStdString();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        t->gerenciarCTe();
        EXPECT_TRUE(mostrada);
        tela_ = nullptr;   // freed when closed
        // Carries out the pending deletion now, so that the next case starts without the old
        // screen.
        processDeferredDeletes();
    }
    // Sets the whole selection and does not add to it: rows outside ids are unmarked. Marking 501
    // after 502 turns 501 from 0 to 1 and 502 from 1 to 0. The cursor ends past the last row.
    static void marcar(plat::db::DataSet& ds, const char* campoId, std::initializer_list<int> ids)
    {
        const std::vector<int> alvo(ids);
        for (ds.first(); !ds.eof(); ds.next()) {
            const int v = std::find(alvo.begin(), alvo.end(), ds.field(QString::fromLatin1(campoId)).asInteger()) != alvo.end() ? 1 : 0;
            // Rows that already hold the wanted mark are left alone, which avoids an edit and post
            // without a change.
            if (ds.field(QStringLiteral("SEL")).asInteger() == v) continue;
            ds.edit();
            ds.field(QStringLiteral("SEL")).setAsInteger(v);
            ds.post();
        }
    }
    void xmlDoCTe(int id, const QString& xml) { host->execute("UPDATE KALVO_FIS.CTE SET ARQUIVO_CTE = :x WHERE ID_CTE = :id", {xml.toStdString(), id}); }
    static QString cteAutorizado() { return lerArquivo(edoc_test::sourceDir() + QStringLiteral("/tests/platform_edoc/data/cte_autorizado.xml")); }
    void registrarCancelamento()
    {
        // The screen gets a DialogoCancelamento with the answer callback already handed over.
        // Register it before the cancel button is clicked; the fixture's destructor takes it out
        // again.
        reg::add(QString::fromLatin1(api::ITF_eDocNFeCancelamento::kNome),
                 api::ITF_eDocNFeCancelamento::Fabrica([](U_ControleTipoDocumento::ITelaEDoc&, plat::db::DataSet&, plat::db::DataSet&,
                                                          bool, api::ITF_eDocNFeCancelamento::Resposta r) {
                     auto d = std::make_unique<DialogoCancelamento>();
                     d->resposta = std::move(r);
                     return std::unique_ptr<api::ITF_eDocNFeCancelamento>(std::move(d));
                 }));
    }
    // The progress log of the last screen shown on the CT-e tab, as it was when it closed.
    std::string logAba;
    // One entry per launch, the program name first and its arguments after it.
    QStringList lancados;
};

// ---- entry points ----

TEST_F(DocumentosNativos, CteAndTripEntriesShowTheCteComponentsModesStatusAndEnvironment)
{
    struct Caso {
        const char* nome;
        int chave;
        std::function<void(U_ControleTipoDocumento::IImplementsEdoc&)> abrir;
    };
    const Caso casos[] = {
        {"CT-e", 15, [](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarCTe(); }},
        {"trip", 14, [](U_ControleTipoDocumento::IImplementsEdoc& e) { e.gerenciarViagem(); }},
    };
    // Both lists are filled up front, key 15 for the CT-e entry and key 14 for the trip entry.
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, 212)");
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 301)");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
        ASSERT_NE(t, nullptr);
        telas << t;
        t->onCreate(*t);
        QString modos, sefaz, scan, ambiente;
        // Starts at a value that the checks below reject, as do the empty texts and grupo = true,
        // so a form that never opened cannot pass.
        int escolhido = -1;
        bool grupo = true;
        // The simulator's log runs on through both cases, so only requests from this position on
        // belong to the current one.
        const size_t antes = sim->log().size();
        modal->then(
            [&](plat::ui::Form& f) {
                // The widgets go away with the form, so their contents are copied here and
                // compared after it has closed.
                for (int i = 0; i < t->comboModo->count(); ++i) modos += t->comboModo->itemText(i) + QStringLiteral(";");
                escolhido = t->comboModo->currentIndex();
                sefaz = t->lblSefaz->text();
                scan = t->lblScan->text();
                ambiente = t->lblAmbiente->text();
                // isVisibleTo() asks whether the group would show if the screen did, so the answer
                // does not depend on the window really being on display.
                grupo = t->GroupBoxMotivoContingencia->isVisibleTo(t);
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        c.abrir(*t);
        processDeferredDeletes();
        EXPECT_EQ(modos, QStringLiteral("Normal;FS-DA;SVC-RS;EPEC;NFF;")) << "MS is served by SVC-RS";
        EXPECT_EQ(escolhido, 0);
        EXPECT_EQ(sefaz, texto("Serviço em operação"));
        EXPECT_EQ(scan, texto("Serviço em operação")) << "the SVC-RS status";
        EXPECT_EQ(ambiente, texto("Homologação"));
        EXPECT_FALSE(grupo);
        std::vector<std::string> status;
        const std::vector<sefazsim::LoggedRequest> pedidosSim = sim->log();
        for (size_t i = antes; i < pedidosSim.size(); ++i) status.push_back(pedidosSim[i].kind + "/" + pedidosSim[i].authorizer);
        // Compares the full sequence: one status request to the state's own authorizer, then one
        // to the contingency service, and nothing else.
        EXPECT_EQ(status, (std::vector<std::string>{"CTe/MS", "CTe/SVCRS"}));
    }
}

// ---- voiding ----

TEST_F(DocumentosNativos, VoidingOpensTheDialogOnlyForNFeAndNFSe)
{
    QList<int> abertos;
    // The factory builds a new recorder for each opening, and all of them write to the same list.
    reg::add(QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome), api::ITF_Inutilizacao_eDoc::Fabrica([&](U_ControleTipoDocumento::ITelaEDoc&) {
                 auto d = std::make_unique<DialogoInutilizacao>();
                 d->aberto = [&](int tipo) { abertos << tipo; };
                 return std::unique_ptr<api::ITF_Inutilizacao_eDoc>(std::move(d));
             }));
    TF_eDoc_Nativo& t = tela(4601);
    struct Caso {
        plat::ui::TabSheet* aba;
        MsgType tipo;
        const char* aviso;   // nullptr: the dialog opens
        // The type the dialog must receive, 0 for NF-e and 1 for NFS-e; -1 marks the tabs where it
        // must not open.
        int inutilizacao;
    };
    const char* notaTecnica = "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o "
                              "serviço de Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001";
    // In the NFSe and NFe rows the message type is mere filler, because an expectation is set only
    // for a row with a notice.
    const Caso casos[] = {
        {t.TabSheetCTe, MsgType::Error, notaTecnica, -1},
        {t.TabSheetViagem, MsgType::Error, notaTecnica, -1},
        {t.TabSheetMDFe, MsgType::Warning, "Falta Desenvolver!", -1},
        {t.TabSheetNFSe, MsgType::Information, nullptr, 1},
        {t.TabSheetNFe, MsgType::Information, nullptr, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aba->objectName().toStdString());
        // Emptied for each row, so the list holds only the openings caused by this click.
        abertos.clear();
        t.PageControl1->setTabVisible(c.aba, true);
        // The button acts on the active page, which is the only thing that changes from one row to
        // the next.
        t.PageControl1->setActivePage(c.aba);
        if (c.aviso) dialogs->expect(c.tipo, texto(c.aviso));
        t.btnInutiliza->click();
        // Comparing the whole list checks the type and also that the dialog opened exactly once.
        EXPECT_EQ(abertos, c.inutilizacao < 0 ? QList<int>{} : QList<int>{c.inutilizacao});
    }
}

TEST_F(DocumentosNativos, NFeRangeIsVoidedThroughTheComponentAndFailuresReachTheCaller)
{
    TF_eDoc_Nativo& t = tela(4601);
    const std::string faixas = "SELECT COUNT(*) FROM KALVO_MAT.INUTILIZACAO_NFE";
    // Taken before the first voiding, so the last check covers the accepted range and the refused
    // one together.
    const auto antes = host->scalar(faixas).asInteger();
    const auto r = t.InutilizarNFe(QStringLiteral("26"), QStringLiteral("47318625000160"), QStringLiteral("55"),
                                              QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("302"),
                                              QStringLiteral("Numeracao pulada na emissao"));
    EXPECT_EQ(r.codigoRetorno, QStringLiteral("102"));
    EXPECT_FALSE(r.protocolo.isEmpty());
    EXPECT_TRUE(r.XML.join(QString()).contains(QStringLiteral("<nNFIni>300</nNFIni>")));
    // The range 300 to 302 travels in a single request, not in one per number.
    EXPECT_EQ(pedidos("NFeInutilizacao4"), 1);
    sefazsim::ServiceFailure recusa;
    recusa.failure = sefazsim::Failure::Refuse;
    // From here on the simulator refuses this service, so the next call meets a transport failure
    // and not a rejection code.
    sim->failService("NFeInutilizacao4", recusa);
    // Uses a new number, 303, so that the range voided above cannot be the cause of the exception.
    EXPECT_ANY_THROW(t.InutilizarNFe(QStringLiteral("26"), QStringLiteral("47318625000160"), QStringLiteral("55"), QStringLiteral("1"),
                                     QStringLiteral("303"), QStringLiteral("303"), QStringLiteral("Numeracao pulada na emissao")));
    EXPECT_EQ(host->scalar(faixas).asInteger(), antes) << "the voiding itself records nothing";
}

// ---- CT-e e-mail ----

TEST_F(DocumentosNativos, CteMailGoesToTheInvoiceAddressesOfTheTakerRole)
{
    smtpsim::SmtpSimulator smtp(smtpsim::Options{});
    smtp.start();
    // The port is known only once the simulator has started, so this update has to come after
    // start().
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :p, EMAIL_REMETENTE = 'cte@demo.com.br' "
                  "WHERE CODIGO_EMPRESA = 1", {smtp.port()});
    // The position in this array is the value stored in TOMADOR_PAPEL and also the prefix of the
    // CT-e columns for that party.
    const char* papeis[] = {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATARIO", "TOMADOR"};
    for (int i = 0; i < 5; ++i) {
        const std::string p = papeis[i];
        // Each role gets a party of its own, so a mail sent to the wrong role shows in the
        // address. For i = 3, DESTINATARIO is entity 9704 with mail row 9714 and the fatura3
        // mailbox.
        host->execute("UPDATE KALVO_FIS.CTE SET " + p + "_ID_ENTIDADE = :e, " + p + "_RAZAO_SOCIAL = :n WHERE ID_CTE = 212",
                      {9701 + i, "Parte " + p});
        host->execute("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (:id, :e, 'FA', :m)",
                      {9711 + i, 9701 + i, "fatura" + std::to_string(i) + "@parte.com.br"});
    }
    // The sender has a second invoicing address and one of another type.
    host->execute("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (9721, 9701, 'FA', 'fiscal@parte.com.br')");
    // Type CO is not an invoicing address and must stay out of the recipients, even when the
    // sender is the taker.
    host->execute("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (9722, 9701, 'CO', 'compras@parte.com.br')");
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = 212");
    xmlDoCTe(212, cteAutorizado());
    TF_eDoc_Nativo& t = tela(4601);
    struct Caso {
        int papel;
        std::vector<std::string> destinos;
    };
    // Role 0 expects both of its FA addresses. Role 7 matches none of the five parties, so nothing
    // may be sent.
    const Caso casos[] = {{0, {"fatura0@parte.com.br", "fiscal@parte.com.br"}}, {1, {"fatura1@parte.com.br"}},
                          {2, {"fatura2@parte.com.br"}},                      {3, {"fatura3@parte.com.br"}},
                          {4, {"fatura4@parte.com.br"}},                      {7, {}}};
    const std::string chave = cte(212, "CHAVE_ACESSO");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.papel);
        host->execute("UPDATE KALVO_FIS.CTE SET TOMADOR_PAPEL = :p WHERE ID_CTE = 212", {c.papel});
        // Messages and log are cleared for each role, so the checks below see only this round.
        smtp.clearMessages();
        t.RichProgresso->clear();
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 212)");
        // Reopened so that the dataset picks up the role and the list just written.
        t.Q_CTeSelecionado->close();
        t.Q_CTeSelecionado->open();
        t.gerenciaReenvioEmailsCte(*t.Q_CTeSelecionado, false);
        std::vector<std::string> destinos;
        for (const smtpsim::Message& m : smtp.messages()) {
            // Gathers recipients over all messages, so it makes no difference whether two
            // addresses share one mail or get one each.
            destinos.insert(destinos.end(), m.recipients.begin(), m.recipients.end());
            EXPECT_EQ(m.subject, "Envio de Conhecimento Transporte Eletrônico CT-e: 812");
            // The prefix is plain ASCII and 51 bytes long; the count has to follow if the wording
            // changes.
            EXPECT_EQ(m.text.substr(0, 51), "Segue em anexo o XML e o PDF do Conhecimento Transp");
            // Must stop here on a mismatch, as the lines below index both attachments.
            ASSERT_EQ(m.attachments.size(), 2u);
            EXPECT_EQ(m.attachments[0].name, chave + ".xml");
            EXPECT_EQ(m.attachments[1].name, chave + ".pdf");
            // Looks only at the PDF signature, because the rendered content is not compared.
            EXPECT_EQ(m.attachments[1].content.substr(0, 5), "%PDF-");
        }
        // Both sides are sorted, so the order of sending is not part of the check.
        std::sort(destinos.begin(), destinos.end());
        std::vector<std::string> esperados = c.destinos;
        std::sort(esperados.begin(), esperados.end());
        EXPECT_EQ(destinos, esperados) << log();
        // The split also protects the array access: papeis has five entries, and role 7 would read
        // beyond them in the other branch.
        if (c.destinos.empty())
            EXPECT_NE(log().find("Não existe email cadastrado para destinatário: , cte :812"), std::string::npos) << log();
        else
            EXPECT_NE(log().find("! CTe: 812 ! Destinatário :Parte " + std::string(papeis[c.papel])), std::string::npos) << log();
    }
    smtp.stop();
}

TEST_F(DocumentosNativos, OneFailingCteMailDoesNotStopTheNext)
{
    smtpsim::SmtpSimulator smtp(smtpsim::Options{});
    smtp.start();
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = :p, EMAIL_REMETENTE = 'cte@demo.com.br' "
                  "WHERE CODIGO_EMPRESA = 1", {smtp.port()});
    // Both CT-es share one taker and one address, so the mail that arrives can be told apart only
    // by the CT-e number in its subject.
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A', TOMADOR_PAPEL = 4, TOMADOR_ID_ENTIDADE = 9705 WHERE ID_CTE IN (212, 213)");
    host->execute("INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (9715, 9705, 'FA', 'tomador@parte.com.br')");
    xmlDoCTe(212, QStringLiteral("<cteProc>sem conhecimento</cteProc>"));   // no DACTE can be made of it
    xmlDoCTe(213, cteAutorizado());
    // CT-e 212 carries the unusable XML and 213 the good one; both go through the same click.
    naAbaCTe({212, 213}, [&](TF_eDoc_Nativo& t) {
        marcar(*t.Q_Cte, "ID_CTE", {212, 213});
        // The answer has to be queued before the click, which asks the question and runs the whole
        // sending before it returns.
        dialogs->expect(MsgType::Confirmation, texto("Deseja reenviar o email da CTe?"), Result::Yes);
        t.btnReenvia->click();
        // The button must come back even though one of the two mails failed.
        EXPECT_TRUE(t.btnReenvia->isEnabled());
    });
    // Copied before the simulator stops, so the checks do not rely on it afterwards.
    const std::vector<smtpsim::Message> m = smtp.messages();
    smtp.stop();
    ASSERT_EQ(m.size(), 1u) << logAba;
    EXPECT_EQ(m[0].subject, "Envio de Conhecimento Transporte Eletrônico CT-e: 813");
    EXPECT_LT(logAba.find("Configurando envio de email..."), logAba.find("! CTe: 813")) << logAba;
    // The success line must not appear for the CT-e whose DACTE could not be made.
    EXPECT_EQ(logAba.find("! CTe: 812"), std::string::npos) << logAba;
}

// ---- CT-e cancellation ----

TEST_F(DocumentosNativos, CteCancellationRecordsOnlyAnAcceptedEvent)
{
    registrarCancelamento();
    // The same protocol number is looked for in the event request at the end of each case.
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A', NUMERO_PROTOCOLO = '150260000081200' WHERE ID_CTE IN (212, 213)");
    struct Caso {
        const char* nome;
        int id;
        const char* evento;   // the simulator's answer; "" the default (135, then 573 for a second one)
        // A refused event leaves the CT-e at P, not at the A it had before the click.
        const char* situacao;
        bool registrado;
        const char* linha;    // a line of the log
        bool erro;            // the error box of a refused reply
    };
    // The order of the rows matters: the third cancels 212 again, and gets 573 only because the
    // first row already had its event registered in the simulator.
    const Caso casos[] = {
        {"135 registered", 212, "", "C", true, "Evento registrado e vinculado a CT-e", false},
        {"219 rolled back", 213, "219", "P", false, "Rejeicao: Circulacao do CT-e verificada", false},
        {"573 rolled back", 212, "", "P", false, "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts the database back to an authorized CT-e but leaves the simulator's memory alone,
        // which is what makes the third row a duplicate.
        host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A', DATA_CANCELAMENTO = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
                      "XML_CANCELAMENTO = NULL WHERE ID_CTE = :id", {c.id});
        // The answer is tied to the access key, so the refusal prepared for 213 does not touch
        // 212.
        if (*c.evento) sim->setEventResult(cte(c.id, "CHAVE_ACESSO"), c.evento, "Rejeicao: Circulacao do CT-e verificada");
        const size_t pedidosAntes = sim->log().size();
        naAbaCTe({212, 213}, [&](TF_eDoc_Nativo& t) {
            marcar(*t.Q_Cte, "ID_CTE", {c.id});
            dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) CTe(s)?"), Result::Yes);
            // Only the duplicate leads to an error box; the 219 refusal is reported in the log
            // alone.
            if (c.erro) dialogs->expect(MsgType::Error, texto("Ocorreu um erro durante o cancelamento da CTe."));
            t.btnCancela->click();
            EXPECT_TRUE(t.btnCancela->isEnabled());
        });
        EXPECT_EQ(cte(c.id, "SITUACAO"), c.situacao) << logAba;
        // A protocol may be stored only for an accepted event, so "column filled" has to equal
        // registrado in all three cases.
        EXPECT_EQ(!cte(c.id, "NUMERO_PROTOCOLO_CANCELAMENTO").empty(), c.registrado) << logAba;
        EXPECT_EQ(!cte(c.id, "DATA_CANCELAMENTO").empty(), c.registrado) << "the database cancellation is rolled back with a refusal";
        // An empty linha means that the case expects no particular line.
        if (*c.linha) EXPECT_NE(logAba.find(c.linha), std::string::npos) << logAba;
        if (c.registrado) {
            EXPECT_NE(cte(c.id, "XML_CANCELAMENTO").find("retEventoCTe"), std::string::npos);
            EXPECT_EQ(cte(c.id, "JUSTIFICATIVA_CANCELAMENTO"), "Cliente desistiu da compra do lote");
            EXPECT_FALSE(cte(c.id, "USUARIO_CANCELAMENTO").empty());
        }
        // The event names the authorization protocol and the time with the company's time zone.
        std::string evento;
        const std::vector<sefazsim::LoggedRequest> pedidosSim = sim->log();
        // Keeps the last event request of this case. If none was sent, evento stays empty and both
        // searches below fail, so refused cases also prove that the request went out.
        for (size_t i = pedidosAntes; i < pedidosSim.size(); ++i)
            if (pedidosSim[i].service == "CTeRecepcaoEventoV4") evento = pedidosSim[i].message;
        EXPECT_NE(evento.find("<nProt>150260000081200</nProt>"), std::string::npos) << evento;
        EXPECT_NE(evento.find("-04:00</dhEvento>"), std::string::npos) << evento;
    }
}

// ---- printing and previews ----

TEST_F(DocumentosNativos, MdfePrintRefusesTypingManifestsAndEndsWithTheComponentsError)
{
    host->execute("UPDATE KALVO_FIS.MDFE SET ARQUIVO_MDFE = :x WHERE ID_MDFE = 501",
                  {lerArquivo(edoc_test::sourceDir() + QStringLiteral("/tests/platform_edoc/data/mdfe_autorizado.xml")).toStdString()});
    TF_eDoc_Nativo& t = tela(4601);
    // A printer that does not exist makes the component fail, and its name can be recognised in
    // the exception text.
    t.FNomeImpressora = QStringLiteral("Impressora Desligada");
    host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 16");
    for (int id : {501, 502}) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (16, :id)", {id});
    t.PageControl1->setTabVisible(t.TabSheetMDFe, true);
    t.PageControl1->setActivePage(t.TabSheetMDFe);
    // Reopened to load the two manifests that were just put in the list under key 16.
    t.Q_MDFe->close();
    t.Q_MDFe->open();
    // A manifest in typing alone: refused with the closing message.
    marcar(*t.Q_MDFe, "ID_MDFE", {502});
    dialogs->expect(MsgType::Warning, texto("Os Documentos 72 não serão impressos pois não se encontram Autorizados, Cancelados ou "
                                            "Denegados!"));
    // Returns normally after the warning, unlike the second call, which ends in an exception.
    t.imprimeFacade();
    // The authorized one goes to the component, whose failure ends the printing.
    marcar(*t.Q_MDFe, "ID_MDFE", {501});
    try {
        t.imprimeFacade();
        // Reached only if printing raised nothing, so it counts as a failure.
        ADD_FAILURE() << "printed on a missing printer";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Impressora Desligada"), std::string::npos) << e.what();
    }
    // The call above left through an exception, so enabling the buttons must not depend on a
    // normal return.
    EXPECT_TRUE(t.btnImprime->isEnabled()) << "the buttons come back";
}

TEST_F(DocumentosNativos, NfePreviewTakesTheComponentsFileAndKeepsItOnTheInvoice)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc_Nativo& t = tela(4601);
    // A real round through the simulator, so that the component has an authorized XML file of its
    // own for this invoice.
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "A") << log();
    const std::string gravado = valor("ARQUIVO_NFE", 4601);
    // Empties the stored copy, so the preview has to fall back on the component's file.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = 4601");
    QStringList mesclados;
    // Replaces the PDF merge for the whole process. The sources arrive as one text separated by
    // '|', and copying the first of them gives the screen an output file to open.
    U_KALVO::setMesclador([&](const QString& arquivos, const QString& destino) {
        mesclados << arquivos;
        QFile::copy(arquivos.split(u'|').first(), destino);
    });
    selecionar({4601});
    t.RichProgresso->clear();
    t.visualizarNFe();
    // The replacement refers to a local list, so it is cleared before that list goes out of scope.
    U_KALVO::setMesclador({});
    ASSERT_EQ(mesclados.size(), 1) << log();
    // The DANFE handed to the merge is named after the access key.
    EXPECT_EQ(QFileInfo(mesclados[0]).fileName(), QString::fromStdString(valor("CHAVE_ACESSO", 4601)) + QStringLiteral(".pdf"));
    ASSERT_EQ(lancados.size(), 1);
    EXPECT_TRUE(lancados[0].startsWith(QStringLiteral("xdg-open "))) << lancados[0].toStdString();
    // mid(9) drops "xdg-open ", which is nine characters long, and leaves the path.
    EXPECT_TRUE(QFileInfo(lancados[0].mid(9)).fileName().startsWith(QStringLiteral("Danfe"))) << lancados[0].toStdString();
    // The spelling is the one the screen writes and has to stay the same in both places.
    EXPECT_NE(log().find("Donwload realizado com sucesso, abrindo arquivo ..."), std::string::npos) << log();
    EXPECT_NE(valor("ARQUIVO_NFE", 4601).find("nfeProc"), std::string::npos) << "the file's XML is stored back";
    // Confirms that the column was filled before it was emptied, so the earlier check really shows
    // the XML coming back.
    EXPECT_FALSE(gravado.empty());
}

TEST_F(DocumentosNativos, CteExportWritesTheStoredXmlAndThePreviewMergesTheDactes)
{
    host->execute("UPDATE KALVO_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE IN (212, 213)");
    xmlDoCTe(212, cteAutorizado());
    xmlDoCTe(213, cteAutorizado());
    // The folder and the exported files are deleted when this object goes out of scope.
    QTemporaryDir destino;
    QStringList mesclados;
    U_KALVO::setMesclador([&](const QString& arquivos, const QString& saida) {
        mesclados << arquivos;
        QFile::copy(arquivos.split(u'|').first(), saida);
    });
    naAbaCTe({212, 213}, [&](TF_eDoc_Nativo& t) {
        marcar(*t.Q_Cte, "ID_CTE", {212, 213});
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Exportar o XML?"), Result::Yes);
        // Answers the prompt for the target folder, which follows the confirmation; both are
        // queued before the click.
        dialogs->answerValue(destino.path());
        t.btnExporta->click();
        // Export and preview run in the same visit, so one selection serves both and logAba holds
        // the lines of both.
        t.btnPreview->click();
    });
    U_KALVO::setMesclador({});
    for (int id : {212, 213}) {
        SCOPED_TRACE(id);
        // The file name is the access key, which differs between the two CT-es although they store
        // the same XML.
        const QString arquivo = QDir(destino.path()).filePath(QString::fromStdString(cte(id, "CHAVE_ACESSO")) + QStringLiteral(".xml"));
        EXPECT_EQ(lerArquivo(arquivo), cteAutorizado()) << logAba;
    }
    EXPECT_NE(logAba.find("Xml gerado com Sucesso no caminho: " + destino.path().toStdString()), std::string::npos) << logAba;
    ASSERT_EQ(mesclados.size(), 1) << logAba;
    EXPECT_EQ(mesclados[0].split(u'|').size(), 2) << "one DACTE per CT-e";
    // Two DACTEs but one launch: the screen opens the merged file, not the separate ones.
    ASSERT_EQ(lancados.size(), 1);
    EXPECT_TRUE(QFileInfo(lancados[0].mid(9)).fileName().startsWith(QStringLiteral("Dactes"))) << lancados[0].toStdString();
}

TEST_F(DocumentosNativos, ImportedNFeIsPreviewedOnlyWhenItsInvoiceIsClosed)
{
    // The imported invoice's delivered XML: an authorized NF-e of the simulator.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    // Sends invoice 4601 through the simulator to obtain an authorized XML, which the next update
    // copies to the imported document.
    tela(4601).enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "A") << log();
    host->execute("UPDATE KALVO_FIS.MDE_XMLNFE SET ARQUIVO_XML = (SELECT ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 4601)"
                  " WHERE CHAVE = '35260904512778000130550010000551201100551200'");
    // Runs the same screen with the entry invoice at A and then at F; only F may open the preview.
    for (const char* situacao : {"A", "F"}) {
        SCOPED_TRACE(situacao);
        host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET SITUACAO = :s WHERE ID_NOTA_FISCAL = 131", {std::string(situacao)});
        lancados.clear();
        auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
        ASSERT_NE(t, nullptr);
        telas << t;
        t->onCreate(*t);
        // Set before gerenciarNFe(), so that the screen is already in the imported-document mode
        // checked in the step below.
        t->fncSetIdentificador(QStringLiteral("Ex_F_Nota_Entrada_Novo"));
        QStringList linhas;
        modal->then(
            [&](plat::ui::Form& f) {
                EXPECT_TRUE(t->modoDocumentoImportado());
                t->btnPreview->click();
                // Copied before closing, because the log goes with the form.
                linhas = t->RichProgresso->lines();
                f.close();
            },
            QStringLiteral("F_eDoc_Nativo"));
        // The number is the entry invoice updated above, not the issued invoice 4601.
        t->gerenciarNFe(131);
        processDeferredDeletes();
        const bool fechada = *situacao == 'F';
        EXPECT_EQ(lancados.size(), fechada ? 1 : 0) << linhas.join(u'\n').toStdString();
        EXPECT_EQ(linhas.contains(texto("Realizando download da NF-e 55120 ...")), fechada) << linhas.join(u'\n').toStdString();
        // The size check above does not stop the test, so the list is tested again before its
        // first entry is read.
        if (fechada && !lancados.isEmpty())
            EXPECT_TRUE(QFileInfo(lancados[0].mid(9)).fileName().startsWith(QStringLiteral("Danfe"))) << lancados[0].toStdString();
    }
}

} // namespace
