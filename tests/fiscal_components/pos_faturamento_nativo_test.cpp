// The after-invoicing steps of the component screen on the demo database: the slip registration
// with recording doubles of the registration and printing services (its pause on the screen's
// clock), the supplier-payment billing and withdrawal with the package's stand-in, the carrier's
// notifications with each selected invoice's XML and DANFE, the expedition file lines of the four
// text kinds, and the commitment term of the marked shipments.
#include <gtest/gtest.h>
#include <algorithm>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <tuple>
#include <string>
#include <vector>
#include "bank_slips/api/GeracaoBoletos.h"
#include "erpdb/routines_after_invoicing.h"
#include "erpdb/routines_bank_slips.h"
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/GlobalRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/edoc/XmlConverter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/fiscal_components/TelaNativaFixture.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

namespace {

namespace ai = erpdb::after_invoicing;
using plat::ui::MsgType;
using U_eDoc_Nativo::TF_eDoc_Nativo;

using kalvotest::texto;

// The trip-monitoring contract's send and cancel, recording what they were asked: the send
// answers with the given code, the cancel accepts.
struct ViagemFalsa {
    // Each call is kept as one text in arrival order, such as "enviarViagem(4101,gravar)". Tests
    // compare the whole vector, so an extra, repeated or misplaced call fails them.
    std::vector<std::string> chamadas;
    // A code above zero makes the send answer as accepted, while zero or less gives the refusal
    // message. Both lambdas hold this object's address, so it must stay where it was built for as
    // long as they are registered.
    explicit ViagemFalsa(int codigo = 7)
    {
        namespace trip = trip_monitoring::api;
        GlobalRegistry::add(QString::fromLatin1(trip::kEnviarViagemMonitoramento),
                            trip::TEnviarViagemMonitoramento([this, codigo](QString&, QString&, int& c, QString& m, bool gravar,
                                                                           double romaneio, double) {
                                // The shipment number arrives as a double and is cut to an int, so
                                // 4101.0 reads "4101". The save flag shows in the text only when
                                // set, so an expected ",gravar)" checks the flag too.
                                chamadas.push_back("enviarViagem(" + std::to_string(int(romaneio)) + (gravar ? ",gravar)" : ")"));
                                // The code and the message are reference parameters: what is
                                // written here is the service's answer to the caller.
                                c = codigo;
                                m = codigo > 0 ? QStringLiteral("7 - Viagem recebida") : QStringLiteral("0 - Rota inválida");
                            }));
        GlobalRegistry::add(QString::fromLatin1(trip::kCancelarViagemMonitoramento),
                            trip::TCancelarViagemMonitoramento([this](int protocolo, const QString& romaneio, const QString&,
                                                                      QString& m, bool, int& c, QString&, double) {
                                // The protocol comes first, then the shipment: protocol 77 of
                                // shipment 4101 is recorded as "cancelarViagem(77,4101)".
                                chamadas.push_back("cancelarViagem(" + std::to_string(protocolo) + "," + romaneio.toStdString() + ")");
                                c = 1;
                                m = QStringLiteral("1 - Cancelada");
                            }));
    }
    ~ViagemFalsa()
    {
        // The registered lambdas point at this object, so both names leave the registry before it
        // dies; otherwise a later lookup would reach a destroyed vector.
        for (const char* n : {trip_monitoring::api::kEnviarViagemMonitoramento, trip_monitoring::api::kCancelarViagemMonitoramento})
            GlobalRegistry::remove(QString::fromLatin1(n));
    }
};

// The invoice as a sale of the order 4601, whose customer's credit the supplier-payment service
// analyses, on the shipment 4101 of the monitored carrier 2001.
void vendaSupplierPay(engine::Connection& host, int idNota, int notaSaida)
{
    // Whichever outgoing note held this invoice is detached first, so that just the chosen note
    // points at it afterwards. If that is the same note, the next statement links it again.
    host.execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL = :id", {idNota});
    // Every invoice prepared here goes to the same order 4601, so a transaction code or credit
    // kind written on that order counts for all of them.
    host.execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = :id, SEQUENCIAL_PEDIDO = 4601, CODIGO_CLIENTE = 4601, SITUACAO = 'A',"
                 " SEQUENCIAL_ROMANEIO = 4101, SEQUENCIAL_TRANSPORTADORA = 2001 WHERE SEQUENCIAL_NOTA_SAIDA = :ns",
                 {idNota, notaSaida});
    host.execute("UPDATE KALVO_VEN.PEDIDO SET ID_TIPO_ANALISE_CREDITO = 1 WHERE SEQUENCIAL_PEDIDO = 4601");
    // One test calls this for several invoices in turn, so the customer is inserted on the first
    // call and found on the later ones.
    if (host.scalar("SELECT COUNT(*) FROM KALVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = 4601").asInteger() == 0)
        host.execute("INSERT INTO KALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, FORMA_ANALISE_CREDITO)"
                     " VALUES (4601, 'Frigorífico Cliente Supplier Ltda', 2)");
    host.execute("UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1 WHERE SEQUENCIAL_TRANSPORTADORA = 2001");
}

// Holds one screen per test, created on the first tela() call and shared by the helpers. Since
// selecionar(), log() and logTexto() use tela_ without creating it, a test must call tela() before
// them. Recorded calls and forced failures live outside the fixture, hence the clearing at both
// ends.
class PosFaturamentoNativo : public librarytest::LibraryTest {
protected:
    PosFaturamentoNativo() : LibraryTest(true)
    {
        sync();
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'C' WHERE CODIGO_EMPRESA = 1");
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        // Calls and failure rules left by an earlier test would otherwise count in this one.
        ai::limpaChamadas();
        ai::limpaFalhas();
    }
    ~PosFaturamentoNativo() override
    {
        // Both names are removed whatever the test registered. The doubles capture the test body's
        // local vectors by reference, so they must not stay registered after it, even when an
        // assertion ended the body early.
        for (const char* n : {bank_slips::kRegistrarBoletosPlugBoleto, bank_slips::kImprimirBoletosPlugBoleto})
            GlobalRegistry::remove(QString::fromLatin1(n));
        ai::limpaFalhas();
        // This switch outlives a test: the last bank-number case leaves it on, and this line turns
        // it off again.
        erpdb::bank_slips::falhaGeraNossoNumero(false);
        // A QPointer becomes null when its widget is destroyed elsewhere, so the check prevents a
        // second deletion.
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
    }
    // Returns the same screen on each call, merely reopened on another invoice. References from
    // earlier calls stay valid, and the progress log keeps its lines until a test clears it.
    TF_eDoc_Nativo& tela(int id)
    {
        if (!tela_) {
            tela_ = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
            telas << tela_;
        }
        // The parameter is changed with the query closed, so the opening below reads the row of
        // the new id.
        tela_->Q_NFe->close();
        tela_->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        tela_->Q_NFe->open();
        // The screen's pause is replaced by one that notes the milliseconds and returns at once,
        // so tests check the length of the wait without spending it.
        tela_->esperar = [this](int ms) { esperas << ms; };
        return *tela_;
    }
    // Replaces the whole list of numbers stored under one key; an empty vector leaves the key with
    // no rows.
    void chave(int chave, const std::vector<int>& valores)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = :c", {chave});
        for (int v : valores) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:c, :v)", {chave, v});
    }
    // Key 1 holds the ids that the selected-invoices query reads. The query is closed and reopened
    // because an open dataset would still show the earlier selection and the old state of its
    // rows.
    plat::db::DataSet& selecionar(const std::vector<int>& ids)
    {
        chave(1, ids);
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
        return *tela_->Q_NFeSelecionada;
    }
    std::string situacao(int id)
    {
        // Read from the table and not from the screen's datasets, so it shows what was really
        // stored even when a dataset was not refreshed.
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    std::string logTexto() const { return log().join(QStringLiteral("\n")).toStdString(); }
    // The invoices 4601, 4603 and 4604, authorized, of one order whose customer's credit the
    // supplier-payment service analyses.
    void notasSupplierPay()
    {
        // The three invoices are detached from any note before being linked, so each ends up with
        // exactly one outgoing note.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4601 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4603 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4604 WHERE SEQUENCIAL_NOTA_SAIDA = 9003");
        // With one shared order, a single update of its credit kind below covers the three
        // invoices.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 4601, CODIGO_CLIENTE = 4601"
                      " WHERE SEQUENCIAL_NOTA_SAIDA IN (9001, 9002, 9003)");
        host->execute("UPDATE KALVO_VEN.PEDIDO SET ID_TIPO_ANALISE_CREDITO = 1 WHERE SEQUENCIAL_PEDIDO = 4601");
        // Inserted without looking for an existing row, unlike vendaSupplierPay, so call this once
        // per test.
        host->execute("INSERT INTO KALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, FORMA_ANALISE_CREDITO)"
                      " VALUES (4601, 'Frigorífico Cliente Supplier Ltda', 2)");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
    }
    int notificacoes() { return int(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO").asInteger()); }

    // Screens the destructor deletes. A test that creates a screen without tela() must add it here
    // itself.
    QList<QPointer<QWidget>> telas;
    TF_eDoc_Nativo* tela_ = nullptr;
    // Milliseconds of each pause the screen asked for, in order and across runs of the same test.
    QList<int> esperas;
};

// ---- bank slips ----

TEST_F(PosFaturamentoNativo, SlipRegistrationCallsTheServicesWaitsOnTheScreensClockAndClearsItsKeys)
{
    std::vector<std::string> chamadas;
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([&](QObject*, plat::db::DataSet& d, plat::db::DataSet&, QObject*) {
                            // Records how many slips the service received. The expected
                            // "registrar(0)" shows that the service is called even with an empty
                            // dataset.
                            chamadas.push_back("registrar(" + std::to_string(d.recordCount()) + ")");
                        }));
    TF_eDoc_Nativo& t = tela(4601);
    // Rows are planted under the four keys so that the count of zero further down proves that the
    // run deleted them, not that they never existed.
    for (int k : {9, 10, 12, 13}) chave(k, {1});
    t.incluirBoletosPlugBoleto();
    EXPECT_EQ(chamadas, (std::vector<std::string>{"registrar(0)"}));
    // One run asks for one pause of 150 ms.
    EXPECT_EQ(esperas, (QList<int>{150}));
    EXPECT_TRUE(log().contains(texto("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."))) << logTexto();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (9, 10, 12, 13)").asInteger(), 0);

    // Without the registration service the run logs it in red and goes on.
    GlobalRegistry::remove(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto));
    // Emptied so that the message searched for below can only come from the second run.
    t.RichProgresso->clear();
    t.incluirBoletosPlugBoleto();
    EXPECT_TRUE(log().contains(GlobalRegistry::unavailableText(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto))))
        << logTexto();
    // The second run added its own 150, so the pause also happens when the service is unavailable.
    EXPECT_EQ(esperas, (QList<int>{150, 150}));
}

// ---- supplier payment ----

TEST_F(PosFaturamentoNativo, BillingGoesOnPastAFailedNoteWhichIsSetToProcessing)
{
    notasSupplierPay();
    TF_eDoc_Nativo& t = tela(4601);
    // The rule is keyed by the exact text under which the call is recorded, so just the middle
    // invoice fails; the second argument is the message expected in the log.
    ai::falha("ENVIARFATURAMENTO(4603)", "Limite de crédito excedido no Supplier Pay");
    selecionar({4601, 4603, 4604});
    t.enviarFaturamentoSupplierPay();
    // The failing call is recorded too, and 4604 after it shows that the loop went on.
    EXPECT_EQ(ai::chamadas(), (std::vector<std::string>{"ENVIARFATURAMENTO(4601)", "ENVIARFATURAMENTO(4603)", "ENVIARFATURAMENTO(4604)"}));
    EXPECT_EQ(situacao(4601), "A");
    EXPECT_EQ(situacao(4603), "P");
    EXPECT_EQ(situacao(4604), "A");
    // Three invoices less the one refused leave two success lines.
    EXPECT_EQ(log().filter(texto("Supplier Pay - Faturamento OK")).size(), 2) << logTexto();
    EXPECT_EQ(log().filter(texto("Limite de crédito excedido no Supplier Pay")).size(), 1) << logTexto();

    // The slip request logs its failure and goes on too; the note keeps its situation.
    ai::limpaChamadas();
    // The failure is put on the first invoice, so a second recorded call can only mean that the
    // run went on to 4604.
    ai::falha("SOLICITARBOLETOS(4601)", "Boletos indisponíveis");
    t.solicitarBoletosSupplierPay();
    EXPECT_EQ(ai::chamadas().size(), 2u);   // 4603 is processing now: not billable
    EXPECT_EQ(situacao(4601), "A");
}

TEST_F(PosFaturamentoNativo, WithdrawalOnlyOfABilledCancelledNoteAndAFailureRaisesWithTheNoteProcessing)
{
    notasSupplierPay();
    TF_eDoc_Nativo& t = tela(4601);
    // The date alone marks the note as cancelled; its situation stays 'A'. The first call
    // therefore meets one of the two conditions, the missing one being the transaction code.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 4601");
    // Never billed at the service (no transaction code): nothing, not even a line.
    t.cancelarFaturamentoSupplierPay(4601);
    EXPECT_TRUE(ai::chamadas().empty());
    EXPECT_TRUE(log().isEmpty()) << logTexto();

    // The code sits on the order, not on the invoice, and with it the same call now reaches the
    // service.
    host->execute("UPDATE KALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-77' WHERE SEQUENCIAL_PEDIDO = 4601");
    ai::falha("CANCELARFATURAMENTO(4601)", "Transação já liquidada");
    // Unlike the billing, which logs a refusal and moves on, the withdrawal passes the exception
    // to its caller.
    EXPECT_THROW(t.cancelarFaturamentoSupplierPay(4601), std::exception);
    // The change to 'P' can be read after the exception, so it was stored and not lost with the
    // failed withdrawal.
    EXPECT_EQ(situacao(4601), "P");
    // The exception must not leave a transaction open, or later work on this connection would join
    // it.
    EXPECT_FALSE(tela_->Q_NFeSelecionada->database()->inTransaction());
}

// ---- the carrier's e-mail ----

struct Notificacao {
    // One queued message. The key is the invoice's shipment in the carrier's list as text, and the
    // attachments keep the order in which they were added.
    std::string destinatario, chave;
    QStringList anexos;
};

// Adds reading back the queued messages. A test notes the highest notification id, runs the
// sending, then passes that id to lidas() to get just the new rows.
class EmailTransportadora : public PosFaturamentoNativo {
protected:
    // Gives the notifications with an id above the given one, oldest first, so positions in the
    // result follow the order of queuing.
    std::vector<Notificacao> lidas(long long antes)
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT N.ID_NOTIFICACAO, N.DESTINATARIO, N.CHAVE,"),
                      QStringLiteral("       (SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO) N_ANEXOS"),
                      QStringLiteral("  FROM KALVO.NOTIFICACAO N WHERE N.ID_NOTIFICACAO > :antes ORDER BY N.ID_NOTIFICACAO")});
        q.param(QStringLiteral("antes")).setAsInteger(int(antes));
        q.open();
        std::vector<Notificacao> r;
        for (q.first(); !q.eof(); q.next()) {
            Notificacao n{q.field(QStringLiteral("DESTINATARIO")).asString().toStdString(),
                          q.field(QStringLiteral("CHAVE")).asString().toStdString(), {}};
            plat::db::Query a;
            // Ordering by the attachment's own id gives back the order of attaching, which lets a
            // test compare whole lists: XML then PDF, invoice after invoice.
            a.sql.assign({QStringLiteral("SELECT NOME_ARQUIVO FROM KALVO.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO = :id ORDER BY ID_NOTIFICACAO_ANEXO")});
            a.param(QStringLiteral("id")).setValue(q.field(QStringLiteral("ID_NOTIFICACAO")).value());
            a.open();
            for (a.first(); !a.eof(); a.next()) n.anexos << a.field(0).asString();
            r.push_back(n);
        }
        return r;
    }
    // An authorized XML the DANFE renders (the builder's golden card sale).
    static QString xmlAutorizado()
    {
        // The sample text goes through the real converter, so the XML and its access key belong
        // together. If nothing is converted the result is empty, which the calling test checks
        // before using it.
        const QList<plat::edoc::ConvertedDocument> docs =
            plat::edoc::convertTx2(plat::edoc::DocumentKind::NFe, edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")));
        if (docs.isEmpty()) return {};
        // The converted invoice has no protocol, so it is wrapped with one that repeats its own
        // key and carries status 100, the authorised answer of the NF-e standard.
        return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + QString::fromUtf8(docs[0].xml)
               + QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>") + docs[0].key
               + QStringLiteral("</chNFe><dhRecbto>2026-03-10T10:15:30-04:00</dhRecbto><nProt>150260000046011</nProt>"
                                "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
    }
    std::string chaveDe(int id)
    {
        // Attachments are named after the key in this table, not the one inside the XML. Two
        // invoices holding the same XML therefore still give different file names.
        return host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
};

TEST_F(EmailTransportadora, OnlyTheSelectedInvoicesAreAttachedWithTheirXmlAndDanfe)
{
    const QString xml = xmlAutorizado();
    ASSERT_FALSE(xml.isEmpty());
    // Both invoices get the same document; the table's keys tell their files apart.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :x WHERE ID_NOTA_FISCAL IN (201, 202)", {xml.toStdString()});
    TF_eDoc_Nativo& t = tela(201);
    // The starting point for lidas(); NVL turns the null maximum of an empty table into 0.
    const long long antes = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
    // The selection decides which files are attached, not which messages go out: the whole
    // shipment is announced.
    t.EnviarEmailTransportadora(selecionar({201, 202}));
    const std::vector<Notificacao> n = lidas(antes);
    // The 23 invoices of the shipment in groups of 10, 10 and 3, to each of the two addresses.
    ASSERT_EQ(n.size(), 6u) << logTexto();
    const QString k1 = QString::fromStdString(chaveDe(201)), k2 = QString::fromStdString(chaveDe(202));
    for (size_t i = 0; i < n.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(n[i].chave, "202");
        // Messages 0 and 1 are the first group, one per address, and both selected invoices fall
        // in it. The remaining four belong to groups without a selected invoice and carry no
        // files.
        if (i < 2) EXPECT_EQ(n[i].anexos, (QStringList{k1 + ".xml", k1 + ".pdf", k2 + ".xml", k2 + ".pdf"}));
        else EXPECT_TRUE(n[i].anexos.isEmpty());
    }
    // The success line is written once per group and not once per address, hence 3 and not 6.
    EXPECT_EQ(log().filter(texto("E-mail do Romaneio (4102) enviado para Transportadora (2002).")).size(), 3) << logTexto();
}

TEST_F(EmailTransportadora, AnAttachmentThatFailsQueuesNothingForThatAddress)
{
    // An XML with nothing inside makes the attachment step fail for this invoice.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc/>' WHERE ID_NOTA_FISCAL = 201");
    TF_eDoc_Nativo& t = tela(201);
    const long long antes = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
    t.EnviarEmailTransportadora(selecionar({201}));
    const std::vector<Notificacao> n = lidas(antes);
    // The first group (with the invoice) queues nothing; the two others queue theirs.
    ASSERT_EQ(n.size(), 4u) << logTexto();
    for (const Notificacao& x : n) EXPECT_TRUE(x.anexos.isEmpty());
    // Looks for attachment rows whose notification does not exist, since a failure halfway must
    // undo both tables together.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A WHERE NOT EXISTS "
                           "(SELECT 1 FROM KALVO.NOTIFICACAO N WHERE N.ID_NOTIFICACAO = A.ID_NOTIFICACAO)")
                  .asInteger(),
              0);
    // The failure is told once per address, so the first group writes two lines.
    EXPECT_EQ(log().filter(texto("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário")).size(), 2) << logTexto();
    EXPECT_FALSE(tela_->Q_NFeSelecionada->database()->inTransaction());
}

// ---- expedition files ----

TEST_F(PosFaturamentoNativo, ExpeditionLinesOfTheFourTextKinds)
{
    // The row keeps kind 'P' throughout; the kind under test reaches the method as an argument.
    host->execute("INSERT INTO KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, FORMATO)"
                  " VALUES (9701, 'Expedição de teste', 1, 1, 'P')");
    // The kind passed to the method, the first column's format and the line expected in the file.
    struct Caso {
        const char* formato;
        const char* primeiroFixo;   // the first column's format
        const char* linha;
    };
    // The source row is 'x', 12.5, 'y', 'A,B'. A fixed text column writes its format, not its
    // value. In 'P' the semicolon separates, so "a;b" turns into "a b"; in 'I' and 'T' it stays.
    // The product's comma becomes a point in 'P', 'I' and 'T', and 'T' also writes 12.50 with a
    // point. 'F' has no separator and keeps the comma.
    const Caso casos[] = {
        {"P", "D", "D;12,50;a b;A.B"},
        {"P", "a;b", "a;b;12,50;a b;A.B"},   // the first fixed text is written unchanged
        {"I", "D", "D|12,50|a;b|A.B"},
        {"T", "D", "D,12.50,a;b,A.B"},
        {"F", "D", "D12,50a;bA,"},   // the text cut to its two-character format
    };
    TF_eDoc_Nativo& t = tela(4601);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("EXPEDICAO_NF4601.txt"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.formato) + " " + c.primeiroFixo);
        // Each case starts without columns, so its line comes from the four inserted below and the
        // ids can start again.
        host->execute("DELETE FROM KALVO_VEN.LAYOUT_EXP_REC_CAMPOS WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 9701");
        // Incremented before use, so the columns get 970101 to 970104.
        int id = 970100;
        // The layout's field names do not match the query's column names; the expected lines pair
        // them by position, so the format with order 2 shapes "Valor", giving 12,50.
        for (auto [campo, formato, ordem] : {std::tuple<const char*, const char*, int>{"NUMERO_NOTA", c.primeiroFixo, 1},
                                             {"SERIE", "9990,00", 2}, {"CHAVE_ACESSO", "a;b", 3}, {"EAN", "XX", 4}})
            host->execute("INSERT INTO KALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO,"
                          " FORMATO, ORDEM) VALUES (:i, 9701, :c, :f, :o)",
                          {++id, std::string(campo), std::string(formato), ordem});
        plat::db::Query dados;
        dados.sql.assign({QStringLiteral("SELECT 'x' \"Texto Fixo 1\", 12.5 \"Valor\", 'y' \"Texto Fixo 2\", 'A,B' \"Produto\" FROM DUAL")});
        dados.open();
        // Each case writes to the same path, so the comparison below also shows that the earlier
        // content is replaced.
        t.gerarArquivoLayoutExpedicao(dados, QString::fromLatin1(c.formato), 9701, caminho);
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // One source row gives one line, ended by CR and LF.
        EXPECT_EQ(f.readAll().toStdString(), std::string(c.linha) + "\r\n");
    }
    QFile::remove(caminho);
}

// ---- commitment term ----

TEST_F(PosFaturamentoNativo, CommitmentTermOfThreeShipmentsPrintsOnceWithTheirNumbers)
{
    // One request to print: the document's id, its named parameters and whether to show a preview.
    struct Chamada {
        int documento;
        QList<QPair<QString, QString>> parametros;
        bool visualizar;
    };
    std::vector<Chamada> chamadas;
    const QString nome = QString::fromLatin1(fiscal_dialogs::api::kImprimeDocumentoSemTela);
    // The double writes to a local vector by reference, so it is taken out of the registry before
    // the test's checks on that vector.
    fiscal_dialogs::api::DialogRegistry::add(
        nome, fiscal_dialogs::api::TImprimeDocumentoSemTela(
                  [&](int id, const QList<QPair<QString, QString>>& p, bool v) { chamadas.push_back({id, p, v}); }));
    // Key 14 lists the shipments the screen will show, so it is filled before the screen is
    // opened.
    chave(14, {4001, 4002, 4101});
    // Created here and not through tela(), so tela_ stays null and the helpers that use it are not
    // available in this test.
    auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
    telas << t;
    // Checks inside the callback count for nothing if it never runs; this flag, tested after the
    // screen closes, proves that it did.
    bool mostrada = false;
    // Runs while the modal form named below is open, that is, inside gerenciarRomaneio().
    modal->then([&](plat::ui::Form& f) {
        mostrada = true;
        // Ticks the list may already have are removed, so that just the three invoices below take
        // part.
        t->b_DesmarcarTodos->click();
        // One invoice of each shipment: 101 of 4001, 141 of 4002 and 151 of 4101.
        for (int id : {101, 141, 151}) {
            ASSERT_TRUE(t->Q_Romaneio->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id)));
            t->Q_Romaneio->edit();
            t->Q_Romaneio->field(QStringLiteral("SEL")).setAsInteger(1);
            t->Q_Romaneio->post();
        }
        // The first click happens before a document is configured. The warning must be announced
        // before the click, because the button shows it at once.
        dialogs->expect(MsgType::Warning, texto("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                                "Parâmetros Comerciais aba Faturamento. Verifique!"));
        t->btnTermoCompromisso->click();
        EXPECT_TRUE(chamadas.empty());
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 31 WHERE CODIGO_EMPRESA = 1");
        // The open dataset still holds the parameters without a document; closing it makes the
        // next click read the stored 31.
        t->Q_ParametrosVendas->close();
        t->btnTermoCompromisso->click();
        // Ends the modal form, which lets gerenciarRomaneio() return.
        f.close();
    }, QStringLiteral("F_eDoc_Nativo"));
    t->gerenciarRomaneio();
    EXPECT_TRUE(mostrada);
    fiscal_dialogs::api::DialogRegistry::remove(nome);
    // One print covers the three shipments, and the click without a document printed nothing.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].documento, 31);
    ASSERT_EQ(chamadas[0].parametros.size(), 1);
    EXPECT_EQ(chamadas[0].parametros[0].first, QStringLiteral("SEQUENCIAL_ROMANEIO"));
    // The three numbers travel in a single parameter, one per line.
    EXPECT_EQ(chamadas[0].parametros[0].second, QStringLiteral("4001\r\n4002\r\n4101"));
    EXPECT_FALSE(chamadas[0].visualizar);
}

// ---- slip parameters ----

// The slip demo's outgoing notes 9001, 9002 and 9003 as the NF-e 4601, 4603 and 4604.
class BoletosNativo : public PosFaturamentoNativo {
protected:
    BoletosNativo()
    {
        // The same links as in notasSupplierPay(), but orders and customers are left as they are.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4601 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4603 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4604 WHERE SEQUENCIAL_NOTA_SAIDA = 9003");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
        erpdb::bank_slips::limpaChamadasGeraNossoNumero();
    }
};

// The remittance kind of the first slip's account, read twice: the slip data's SQL is restored
// before each opening, so its ordering line is there once.
TEST_F(BoletosNativo, RemittanceKindOfTheFirstSlipsAccountWithOneOrderingLine)
{
    struct Caso {
        const char* nome;
        int nfe;
        const char* preparo;
        const char* tipo;
    };
    // The updates are not undone between cases, so order matters: the registration-service case
    // sets 'PM' again because the one before it left the kind null. The last case moves to invoice
    // 4601 and settles its three titles, leaving no slip to read a kind from.
    const Caso casos[] = {
        {"the account's own kind", 4603, "", "PM"},
        {"another registration kind", 4603, "UPDATE KALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PA' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002", "PA"},
        {"standard slips", 4603, "UPDATE KALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'SM' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002", "SM"},
        {"an empty kind is standard", 4603, "UPDATE KALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = NULL WHERE SEQUENCIAL_CONTA_CORRENTE = 9002", "SM"},
        {"a registration-service account wins over the kind", 4603,
         "UPDATE KALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'PM', ID_CONTA_PLUGBOLETO = 'pb-2' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002", "PG"},
        {"no open title", 4601,
         "UPDATE KALVO_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER IN (9101, 9105, 9107)", "SM"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo) host->execute(c.preparo);
        // The same screen serves all the cases, so an ordering line added without restoring the
        // SQL would pile up from one to the next.
        TF_eDoc_Nativo& t = tela(c.nfe);
        // Read twice because the second opening is the one that would meet a leftover ordering
        // line.
        for (int vez = 0; vez < 2; ++vez) EXPECT_EQ(t.obterTipoRemessa().toStdString(), c.tipo);
        EXPECT_EQ(t.qParametrosPlugBoleto->sql.text().count(QStringLiteral("ORDER BY T.NOTA_SAIDA")), 1);
    }
}

// Bank numbers are made for every slip only when the first one has none (or "."); a failed
// number is written in red and the registration still goes.
TEST_F(BoletosNativo, BankNumbersAreMadeWhenTheFirstSlipHasNone)
{
    std::vector<int> registrados;
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([&](QObject*, plat::db::DataSet& d, plat::db::DataSet&, QObject*) {
                            // One entry per call, holding the number of slips handed over, so {3}
                            // means a single call with three slips.
                            registrados.push_back(d.recordCount());
                        }));
    host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'pb-1' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    struct Caso {
        const char* nome;
        const char* primeiro;   // the bank number of the first title, 9101 (null: none)
        const char* outros;     // of the titles 9105 and 9107
        bool falha;
        // Titles for which a number was asked, in order; failed attempts are included.
        std::vector<double> gerados;
        int linhasVermelhas;
    };
    // Only title 9101 decides. With "." there, 9105 and 9107 get new numbers although they hold
    // "777"; with "555" there, they stay without one. In the last case three attempts fail and
    // write three lines.
    const Caso casos[] = {
        {"a dot is no number", ".", "777", false, {9101, 9105, 9107}, 0},
        {"the first has one: the others go as they are", "555", nullptr, false, {}, 0},
        {"a failing generation is told per title", nullptr, nullptr, true, {9101, 9105, 9107}, 3},
    };
    TF_eDoc_Nativo& t = tela(4601);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A null pointer in the table becomes an empty Value, which stores NULL; a text is stored
        // as it is.
        host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :n WHERE SEQUENCIAL_TITULO_RECEBER = 9101",
                      {c.primeiro ? engine::Value(std::string(c.primeiro)) : engine::Value()});
        host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = :n WHERE SEQUENCIAL_TITULO_RECEBER IN (9105, 9107)",
                      {c.outros ? engine::Value(std::string(c.outros)) : engine::Value()});
        erpdb::bank_slips::limpaChamadasGeraNossoNumero();
        // Set in each case, in both directions, since it keeps its value until changed.
        erpdb::bank_slips::falhaGeraNossoNumero(c.falha);
        registrados.clear();
        t.RichProgresso->clear();
        t.incluirBoletosPlugBoleto();
        EXPECT_EQ(erpdb::bank_slips::chamadasGeraNossoNumero(), c.gerados);
        EXPECT_EQ(log().filter(texto("Falha ao gerar o Nosso Número do título ")).size(), c.linhasVermelhas) << logTexto();
        // The same in every case: failed or skipped numbering neither stops the registration nor
        // shortens its list.
        EXPECT_EQ(registrados, (std::vector<int>{3})) << logTexto();
    }
}

// ---- trip monitoring ----

// The monitoring button sends the trip of each shipment of the selection, confirmed: only a
// shipment without pending notes whose trip is still pending; a transshipment under its master.
TEST_F(PosFaturamentoNativo, MonitoringButtonSendsEachShipmentsPendingTrip)
{
    ViagemFalsa viagem;
    host->execute("UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1");
    struct Caso {
        const char* nome;
        const char* preparo;
        std::vector<int> selecao;
        std::vector<std::string> envios;
    };
    // Invoice 151 belongs to shipment 4101 and 201 to 4102. The three cases after the first block
    // 4101 in a different way each, and 4102 must still go.
    const Caso casos[] = {
        {"both pending shipments", "", {151, 201}, {"enviarViagem(4101,gravar)", "enviarViagem(4102,gravar)"}},
        {"a note still pending holds its shipment", "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'G' WHERE SEQUENCIAL_NOTA_SAIDA = 6251",
         {151, 201}, {"enviarViagem(4102,gravar)"}},
        {"a trip already sent is not sent again", "UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A' WHERE SEQUENCIAL_ROMANEIO = 4101",
         {151, 201}, {"enviarViagem(4102,gravar)"}},
        {"a carrier without monitoring", "UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 0 WHERE SEQUENCIAL_TRANSPORTADORA = 2001",
         {151, 201}, {"enviarViagem(4102,gravar)"}},
        // The invoice 4601 travels on the transshipment 4601 of the master 4600, which carries
        // the note 6254 of the monitored carrier.
        {"a transshipment under its master", "UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 4600 WHERE SEQUENCIAL_NOTA_SAIDA = 6254",
         {4601}, {"enviarViagem(4600,gravar)"}},
    };
    TF_eDoc_Nativo& t = tela(151);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Restores what the cases change, before each case's own update; otherwise a note held in
        // one case would hold its shipment in the next.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'A', SEQUENCIAL_ROMANEIO = 4101 WHERE SEQUENCIAL_NOTA_SAIDA BETWEEN 6251 AND 6254");
        host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102, 4600)");
        host->execute("UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1");
        // A case without preparation runs a query that changes nothing, so no empty statement
        // reaches the database.
        host->execute(c.preparo[0] ? c.preparo : "SELECT 1 FROM DUAL");
        // Selected after the update, so the reopened dataset sees the state this case prepared.
        selecionar(c.selecao);
        viagem.chamadas.clear();
        dialogs->expect(MsgType::Confirmation, texto("Confirma o envio do XML Viagem para Monitoramento?"), plat::ui::Result::Yes);
        t.BtnMonitoramento->click();
        EXPECT_EQ(viagem.chamadas, c.envios) << logTexto();
    }
    // Answered No: nothing is sent.
    viagem.chamadas.clear();
    // The last case's selection is still in place, so it is the answer No, not an empty selection,
    // that prevents the sending.
    dialogs->expect(MsgType::Confirmation, texto("Confirma o envio do XML Viagem para Monitoramento?"), plat::ui::Result::No);
    t.BtnMonitoramento->click();
    EXPECT_TRUE(viagem.chamadas.empty());
}

} // namespace

// ---- the component's cancellation and resolve ----

namespace {

using nativotest::TelaNativa;

// The cancel button, after the tax authority registered the event: the sale billed at the
// supplier-payment service is withdrawn there and the shipment's sent trip cancelled; a refused
// event withdraws nothing.
TEST_F(TelaNativa, CancellationWithdrawsTheSupplierBillingAndCancelsTheShipmentsTrip)
{
    // The test is skipped, not failed, where the simulated tax authority cannot be started, and
    // the reason is reported.
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    registrarDialogoCancelamento();
    ViagemFalsa viagem;
    struct Caso {
        int id, notaSaida;
        const char* evento;   // the simulator's answer to the event ("" registers it)
        const char* preparo;
        const char* situacao;
        // Expected calls to the supplier-payment service and to the monitoring service, kept apart
        // because one can happen without the other.
        std::vector<std::string> supplier, viagens;
    };
    // In the first case the event is registered: situation 'C', billing withdrawn and trip 77
    // cancelled. In the second the refusal leaves 'P' and the billing untouched, yet the trip is
    // still cancelled. In the third the billing is withdrawn and the trip stays.
    const Caso casos[] = {
        {4601, 4601, "", "", "C", {"CANCELARFATURAMENTO(4601)"}, {"cancelarViagem(77,4101)"}},
        // The trip follows the shipment's notes, not the answer of this cancellation.
        {4603, 9002, "573", "", "P", {}, {"cancelarViagem(77,4101)"}},
        // Another note of the shipment approved: the trip stays (this sale has no slip to make).
        {4604, 9003, "",
         "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I' WHERE SEQUENCIAL_NOTA_SAIDA = 6251;"
         "DELETE FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA = 9003",
         "C", {"CANCELARFATURAMENTO(4604)"}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        vendaSupplierPay(*host, c.id, c.notaSaida);
        // A preparation may hold several statements parted by semicolons, and an empty one yields
        // none. A semicolon inside a quoted value would be split as well.
        for (const QString& sql : QString::fromUtf8(c.preparo).split(u';', Qt::SkipEmptyParts)) host->execute(sql.toStdString());
        host->execute("UPDATE KALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-77' WHERE SEQUENCIAL_PEDIDO = 4601");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = :id", {c.id});
        TF_eDoc_Nativo& t = tela(c.id);
        // Monitoring is off while the invoice is sent, so the authorisation does not start a trip
        // of its own.
        t.utilizaSistemaMonitoramento = false;
        t.enviarNFeFacade(selecionar({c.id}));
        // The cancellation needs an authorised invoice; if the sending did not get that far, the
        // remaining checks would mean nothing.
        ASSERT_EQ(valor("SITUACAO", c.id), "A") << log();
        // Written after the sending: the shipment now counts as sent under protocol 77, which the
        // cancellation has to hand back.
        host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 77 WHERE SEQUENCIAL_ROMANEIO = 4101");
        // The forced answer is tied to the invoice's access key, which is read here after the
        // sending.
        if (*c.evento) sim->setEventResult(valor("CHAVE_ACESSO", c.id), c.evento, "Rejeicao: Duplicidade de evento");
        t.utilizaSistemaMonitoramento = true;
        // The sending made its own billing calls; they are dropped so that the lists below hold
        // just what the cancellation did.
        ai::limpaChamadas();
        viagem.chamadas.clear();
        dialogs->expect(MsgType::Confirmation, texto("Deseja realmente Cancelar esta(s) NFe(s)?"), plat::ui::Result::Yes);
        // Selected again because the dataset was last opened while the invoice was still 'D'.
        selecionar({c.id});
        t.btnCancela->click();
        EXPECT_EQ(valor("SITUACAO", c.id), c.situacao) << log();
        EXPECT_EQ(ai::chamadas(), c.supplier) << log();
        EXPECT_EQ(viagem.chamadas, c.viagens) << log();
        // The success line must appear exactly when a withdrawal was expected, so the refused case
        // also checks that it is absent.
        EXPECT_EQ(QString::fromStdString(log()).contains(texto("Supplier Pay - Cancelamento Ok")), !c.supplier.empty()) << log();
    }
}

// The resolve retries the supplier-payment billing and slips of an authorised sale, and
// withdraws the billing of a resolved note found cancelled.
TEST_F(TelaNativa, ResolveRetriesTheSupplierStepsAndWithdrawsACancelledNote)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    vendaSupplierPay(*host, 4601, 4601);
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    TF_eDoc_Nativo& t = tela(4601);
    // The simulator keeps answering that the batch is being processed, and with the attempts set
    // to 0 the sending ends with the invoice at 'P', the state the resolve starts from.
    sim->setProcessingConsults(10);
    t.FNumeroTentativas = 0;
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "P") << log();
    // From here on a consultation gets the final answer, so the resolve can find the
    // authorisation.
    sim->setProcessingConsults(0);
    // Cleared so that the two calls expected below are the resolve's own: the billing first, then
    // the slips.
    ai::limpaChamadas();
    t.resolverNFeFacade(selecionar({4601}));
    ASSERT_EQ(valor("SITUACAO", 4601), "A") << log();
    EXPECT_EQ(ai::chamadas(), (std::vector<std::string>{"ENVIARFATURAMENTO(4601)", "SOLICITARBOLETOS(4601)"})) << log();

    // Billed at the service and cancelled since: the resolve withdraws it, once.
    host->execute("UPDATE KALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-77' WHERE SEQUENCIAL_PEDIDO = 4601");
    // The same invoice goes back to processing, now with a cancellation date and a transaction
    // code on its order, the two things a withdrawal needs.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P', DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 4601");
    ai::limpaChamadas();
    t.resolverNFeFacade(selecionar({4601}));
    // Copied once because begin() and end() must come from the same vector.
    const std::vector<std::string> chamadas = ai::chamadas();
    // Counted rather than compared as a whole list: one withdrawal is required, whatever other
    // calls the resolve makes.
    EXPECT_EQ(std::count(chamadas.begin(), chamadas.end(), std::string("CANCELARFATURAMENTO(4601)")), 1) << log();
    EXPECT_TRUE(QString::fromStdString(log()).contains(texto("Supplier Pay - Cancelamento Ok"))) << log();
}

// On the shipping-list tab the send asks the supplier-payment pre-authorisation first: a failure
// is written in red and nothing is sent; when it passes, the billing and the slips follow.
TEST_F(TelaNativa, ShippingListSendStopsOnAFailedPreAuthorisation)
{
    if (!iniciarSefaz()) GTEST_SKIP() << cert.error.toStdString();
    vendaSupplierPay(*host, 4601, 4601);
    struct Caso {
        // The message the pre-authorisation fails with; null lets it pass.
        const char* falha;
        const char* situacao;
        std::vector<std::string> chamadas;
        // Authorisation requests that reach the simulated tax authority.
        int envios;
    };
    const Caso casos[] = {
        {"Pré-autorização vencida no Supplier Pay", "D", {"REVALIDARPREAUTORIZACAO(4601)"}, 0},
        {nullptr, "A", {"REVALIDARPREAUTORIZACAO(4601)", "ENVIARFATURAMENTO(4601)", "SOLICITARBOLETOS(4601)"}, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.situacao);
        // Each case starts with the invoice in typing, so the second can send what the first left
        // unsent.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
        TF_eDoc_Nativo& t = tela(4601);
        // The shipment 4101 listed: its typing invoice 4601 comes ticked, the others are authorised.
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = 14");
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 4101)");
        // Reopened so that the list reflects the shipment and the situation just written.
        t.Q_Romaneio->close();
        t.Q_Romaneio->open();
        t.PageControl1->setTabVisible(t.TabSheetRomaneio, true);
        // The sending depends on the tab in front, so the shipping list is made visible and active
        // before the click.
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
        // The failure set for the first case would otherwise still apply in the second, which
        // expects the pre-authorisation to pass.
        ai::limpaFalhas();
        ai::limpaChamadas();
        if (c.falha) ai::falha("REVALIDARPREAUTORIZACAO(4601)", c.falha);
        // The simulator's count keeps growing during the test, so each case compares the
        // difference: 0 when stopped, 1 when sent.
        const int antes = pedidos("NFeAutorizacao4");
        t.btnEnvia->click();
        EXPECT_EQ(valor("SITUACAO", 4601), c.situacao) << log();
        EXPECT_EQ(pedidos("NFeAutorizacao4") - antes, c.envios);
        EXPECT_EQ(ai::chamadas(), c.chamadas) << log();
        if (c.falha) {
            // The service's message must appear once, neither lost nor repeated.
            EXPECT_EQ(t.RichProgresso->lines().filter(texto(c.falha)).size(), 1) << log();
        }
    }
    ai::limpaFalhas();
}

} // namespace
