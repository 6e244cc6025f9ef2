// The after-invoicing steps of the component screen on the demo database: the slip registration
// with recording doubles of the registration and printing services (its pause on the screen's
// clock), the supplier-payment billing and withdrawal with the package's stand-in, the carrier's
// notifications with each selected invoice's XML and DANFE, the expedition file lines of the four
// text kinds, and the commitment term of the marked shipments.
#include <gtest/gtest.h>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <tuple>
#include <string>
#include <vector>
#include "bank_slips/api/GeracaoBoletos.h"
#include "erpdb/routines_after_invoicing.h"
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
#include "tests/support/LibraryTestSupport.h"

namespace {

namespace ai = erpdb::after_invoicing;
using plat::ui::MsgType;
using U_eDoc_Nativo::TF_eDoc_Nativo;

QString texto(const char* s) { return QString::fromUtf8(s); }

class PosFaturamentoNativo : public librarytest::LibraryTest {
protected:
    PosFaturamentoNativo() : LibraryTest(true)
    {
        sync();
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'C' WHERE CODIGO_EMPRESA = 1");
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        ai::limpaChamadas();
        ai::limpaFalhas();
    }
    ~PosFaturamentoNativo() override
    {
        for (const char* n : {bank_slips::kRegistrarBoletosPlugBoleto, bank_slips::kImprimirBoletosPlugBoleto})
            GlobalRegistry::remove(QString::fromLatin1(n));
        ai::limpaFalhas();
        for (const QPointer<QWidget>& t : telas)
            if (t) delete t.data();
        processDeferredDeletes();
    }
    TF_eDoc_Nativo& tela(int id)
    {
        if (!tela_) {
            tela_ = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
            telas << tela_;
        }
        tela_->Q_NFe->close();
        tela_->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        tela_->Q_NFe->open();
        tela_->esperar = [this](int ms) { esperas << ms; };
        return *tela_;
    }
    void chave(int chave, const std::vector<int>& valores)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = :c", {chave});
        for (int v : valores) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:c, :v)", {chave, v});
    }
    plat::db::DataSet& selecionar(const std::vector<int>& ids)
    {
        chave(1, ids);
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
        return *tela_->Q_NFeSelecionada;
    }
    std::string situacao(int id)
    {
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    std::string logTexto() const { return log().join(QStringLiteral("\n")).toStdString(); }
    // The invoices 4601, 4603 and 4604, authorized, of one order whose customer's credit the
    // supplier-payment service analyses.
    void notasSupplierPay()
    {
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4601 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4603 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4604 WHERE SEQUENCIAL_NOTA_SAIDA = 9003");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_PEDIDO = 4601, CODIGO_CLIENTE = 4601"
                      " WHERE SEQUENCIAL_NOTA_SAIDA IN (9001, 9002, 9003)");
        host->execute("UPDATE KALVO_VEN.PEDIDO SET ID_TIPO_ANALISE_CREDITO = 1 WHERE SEQUENCIAL_PEDIDO = 4601");
        host->execute("INSERT INTO KALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, FORMA_ANALISE_CREDITO)"
                      " VALUES (4601, 'Frigorífico Cliente Supplier Ltda', 2)");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
    }
    int notificacoes() { return int(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO").asInteger()); }

    QList<QPointer<QWidget>> telas;
    TF_eDoc_Nativo* tela_ = nullptr;
    QList<int> esperas;
};

// ---- bank slips ----

TEST_F(PosFaturamentoNativo, SlipRegistrationCallsTheServicesWaitsOnTheScreensClockAndClearsItsKeys)
{
    std::vector<std::string> chamadas;
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([&](QObject*, plat::db::DataSet& d, plat::db::DataSet&, QObject*) {
                            chamadas.push_back("registrar(" + std::to_string(d.recordCount()) + ")");
                        }));
    TF_eDoc_Nativo& t = tela(4601);
    for (int k : {9, 10, 12, 13}) chave(k, {1});
    t.incluirBoletosPlugBoleto();
    EXPECT_EQ(chamadas, (std::vector<std::string>{"registrar(0)"}));
    EXPECT_EQ(esperas, (QList<int>{150}));
    EXPECT_TRUE(log().contains(texto("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."))) << logTexto();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (9, 10, 12, 13)").asInteger(), 0);

    // Without the registration service the run logs it in red and goes on.
    GlobalRegistry::remove(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto));
    t.RichProgresso->clear();
    t.incluirBoletosPlugBoleto();
    EXPECT_TRUE(log().contains(GlobalRegistry::unavailableText(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto))))
        << logTexto();
    EXPECT_EQ(esperas, (QList<int>{150, 150}));
}

// ---- supplier payment ----

TEST_F(PosFaturamentoNativo, BillingGoesOnPastAFailedNoteWhichIsSetToProcessing)
{
    notasSupplierPay();
    TF_eDoc_Nativo& t = tela(4601);
    ai::falha("ENVIARFATURAMENTO(4603)", "Limite de crédito excedido no Supplier Pay");
    selecionar({4601, 4603, 4604});
    t.enviarFaturamentoSupplierPay();
    EXPECT_EQ(ai::chamadas(), (std::vector<std::string>{"ENVIARFATURAMENTO(4601)", "ENVIARFATURAMENTO(4603)", "ENVIARFATURAMENTO(4604)"}));
    EXPECT_EQ(situacao(4601), "A");
    EXPECT_EQ(situacao(4603), "P");
    EXPECT_EQ(situacao(4604), "A");
    EXPECT_EQ(log().filter(texto("Supplier Pay - Faturamento OK")).size(), 2) << logTexto();
    EXPECT_EQ(log().filter(texto("Limite de crédito excedido no Supplier Pay")).size(), 1) << logTexto();

    // The slip request logs its failure and goes on too; the note keeps its situation.
    ai::limpaChamadas();
    ai::falha("SOLICITARBOLETOS(4601)", "Boletos indisponíveis");
    t.solicitarBoletosSupplierPay();
    EXPECT_EQ(ai::chamadas().size(), 2u);   // 4603 is processing now: not billable
    EXPECT_EQ(situacao(4601), "A");
}

TEST_F(PosFaturamentoNativo, WithdrawalOnlyOfABilledCancelledNoteAndAFailureRaisesWithTheNoteProcessing)
{
    notasSupplierPay();
    TF_eDoc_Nativo& t = tela(4601);
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 4601");
    // Never billed at the service (no transaction code): nothing, not even a line.
    t.cancelarFaturamentoSupplierPay(4601);
    EXPECT_TRUE(ai::chamadas().empty());
    EXPECT_TRUE(log().isEmpty()) << logTexto();

    host->execute("UPDATE KALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-77' WHERE SEQUENCIAL_PEDIDO = 4601");
    ai::falha("CANCELARFATURAMENTO(4601)", "Transação já liquidada");
    EXPECT_THROW(t.cancelarFaturamentoSupplierPay(4601), std::exception);
    EXPECT_EQ(situacao(4601), "P");
    EXPECT_FALSE(tela_->Q_NFeSelecionada->database()->inTransaction());
}

// ---- the carrier's e-mail ----

struct Notificacao {
    std::string destinatario, chave;
    QStringList anexos;
};

class EmailTransportadora : public PosFaturamentoNativo {
protected:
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
        const QList<plat::edoc::ConvertedDocument> docs =
            plat::edoc::convertTx2(plat::edoc::DocumentKind::NFe, edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")));
        if (docs.isEmpty()) return {};
        return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + QString::fromUtf8(docs[0].xml)
               + QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><chNFe>") + docs[0].key
               + QStringLiteral("</chNFe><dhRecbto>2026-03-10T10:15:30-04:00</dhRecbto><nProt>150260000046011</nProt>"
                                "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>");
    }
    std::string chaveDe(int id)
    {
        return host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
};

TEST_F(EmailTransportadora, OnlyTheSelectedInvoicesAreAttachedWithTheirXmlAndDanfe)
{
    const QString xml = xmlAutorizado();
    ASSERT_FALSE(xml.isEmpty());
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :x WHERE ID_NOTA_FISCAL IN (201, 202)", {xml.toStdString()});
    TF_eDoc_Nativo& t = tela(201);
    const long long antes = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
    t.EnviarEmailTransportadora(selecionar({201, 202}));
    const std::vector<Notificacao> n = lidas(antes);
    // The 23 invoices of the shipment in groups of 10, 10 and 3, to each of the two addresses.
    ASSERT_EQ(n.size(), 6u) << logTexto();
    const QString k1 = QString::fromStdString(chaveDe(201)), k2 = QString::fromStdString(chaveDe(202));
    for (size_t i = 0; i < n.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(n[i].chave, "202");
        if (i < 2) EXPECT_EQ(n[i].anexos, (QStringList{k1 + ".xml", k1 + ".pdf", k2 + ".xml", k2 + ".pdf"}));
        else EXPECT_TRUE(n[i].anexos.isEmpty());
    }
    EXPECT_EQ(log().filter(texto("E-mail do Romaneio (4102) enviado para Transportadora (2002).")).size(), 3) << logTexto();
}

TEST_F(EmailTransportadora, AnAttachmentThatFailsQueuesNothingForThatAddress)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = '<nfeProc/>' WHERE ID_NOTA_FISCAL = 201");
    TF_eDoc_Nativo& t = tela(201);
    const long long antes = host->scalar("SELECT NVL(MAX(ID_NOTIFICACAO), 0) FROM KALVO.NOTIFICACAO").asInteger();
    t.EnviarEmailTransportadora(selecionar({201}));
    const std::vector<Notificacao> n = lidas(antes);
    // The first group (with the invoice) queues nothing; the two others queue theirs.
    ASSERT_EQ(n.size(), 4u) << logTexto();
    for (const Notificacao& x : n) EXPECT_TRUE(x.anexos.isEmpty());
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A WHERE NOT EXISTS "
                           "(SELECT 1 FROM KALVO.NOTIFICACAO N WHERE N.ID_NOTIFICACAO = A.ID_NOTIFICACAO)")
                  .asInteger(),
              0);
    EXPECT_EQ(log().filter(texto("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário")).size(), 2) << logTexto();
    EXPECT_FALSE(tela_->Q_NFeSelecionada->database()->inTransaction());
}

// ---- expedition files ----

TEST_F(PosFaturamentoNativo, ExpeditionLinesOfTheFourTextKinds)
{
    host->execute("INSERT INTO KALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, DESCRICAO, ATIVO, EXPEDICAO, FORMATO)"
                  " VALUES (9701, 'Expedição de teste', 1, 1, 'P')");
    struct Caso {
        const char* formato;
        const char* primeiroFixo;   // the first column's format
        const char* linha;
    };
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
        host->execute("DELETE FROM KALVO_VEN.LAYOUT_EXP_REC_CAMPOS WHERE ID_LAYOUT_ARQUIVO_EXP_REC = 9701");
        int id = 970100;
        for (auto [campo, formato, ordem] : {std::tuple<const char*, const char*, int>{"NUMERO_NOTA", c.primeiroFixo, 1},
                                             {"SERIE", "9990,00", 2}, {"CHAVE_ACESSO", "a;b", 3}, {"EAN", "XX", 4}})
            host->execute("INSERT INTO KALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, ID_LAYOUT_ARQUIVO_EXP_REC, CAMPO,"
                          " FORMATO, ORDEM) VALUES (:i, 9701, :c, :f, :o)",
                          {++id, std::string(campo), std::string(formato), ordem});
        plat::db::Query dados;
        dados.sql.assign({QStringLiteral("SELECT 'x' \"Texto Fixo 1\", 12.5 \"Valor\", 'y' \"Texto Fixo 2\", 'A,B' \"Produto\" FROM DUAL")});
        dados.open();
        t.gerarArquivoLayoutExpedicao(dados, QString::fromLatin1(c.formato), 9701, caminho);
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), std::string(c.linha) + "\r\n");
    }
    QFile::remove(caminho);
}

// ---- commitment term ----

TEST_F(PosFaturamentoNativo, CommitmentTermOfThreeShipmentsPrintsOnceWithTheirNumbers)
{
    struct Chamada {
        int documento;
        QList<QPair<QString, QString>> parametros;
        bool visualizar;
    };
    std::vector<Chamada> chamadas;
    const QString nome = QString::fromLatin1(fiscal_dialogs::api::kImprimeDocumentoSemTela);
    fiscal_dialogs::api::DialogRegistry::add(
        nome, fiscal_dialogs::api::TImprimeDocumentoSemTela(
                  [&](int id, const QList<QPair<QString, QString>>& p, bool v) { chamadas.push_back({id, p, v}); }));
    chave(14, {4001, 4002, 4101});
    auto* t = dynamic_cast<TF_eDoc_Nativo*>(U_ControleTipoDocumento::criarGerenciadorEDoc(false, 1));
    telas << t;
    bool mostrada = false;
    modal->then([&](plat::ui::Form& f) {
        mostrada = true;
        t->b_DesmarcarTodos->click();
        for (int id : {101, 141, 151}) {
            ASSERT_TRUE(t->Q_Romaneio->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id)));
            t->Q_Romaneio->edit();
            t->Q_Romaneio->field(QStringLiteral("SEL")).setAsInteger(1);
            t->Q_Romaneio->post();
        }
        dialogs->expect(MsgType::Warning, texto("É necessário parametrizar o documento referente ao Termo de Compromisso nos "
                                                "Parâmetros Comerciais aba Faturamento. Verifique!"));
        t->btnTermoCompromisso->click();
        EXPECT_TRUE(chamadas.empty());
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET ID_DOCUMENTO_TERMO_COMPROMISSO = 31 WHERE CODIGO_EMPRESA = 1");
        t->Q_ParametrosVendas->close();
        t->btnTermoCompromisso->click();
        f.close();
    }, QStringLiteral("F_eDoc_Nativo"));
    t->gerenciarRomaneio();
    EXPECT_TRUE(mostrada);
    fiscal_dialogs::api::DialogRegistry::remove(nome);
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].documento, 31);
    ASSERT_EQ(chamadas[0].parametros.size(), 1);
    EXPECT_EQ(chamadas[0].parametros[0].first, QStringLiteral("SEQUENCIAL_ROMANEIO"));
    EXPECT_EQ(chamadas[0].parametros[0].second, QStringLiteral("4001\r\n4002\r\n4101"));
    EXPECT_FALSE(chamadas[0].visualizar);
}

} // namespace
