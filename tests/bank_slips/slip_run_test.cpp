// The slip run of the generation screen on the demo company, over a fake open manager screen:
// the selection by page and operation, the validations and what stays stored after them, reuse
// and print list, the merged print, the stored slip written back, and the slip e-mail.
#include <gtest/gtest.h>

#include <memory>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "bank_slips/AlternativeSlipRenderer.h"
#include "bank_slips/U_EdocImpressaoBoleto.h"
#include "bank_slips/U_MensagemNossoNumero.h"
#include "bank_slips/gbCobImpressao.h"
#include "bank_slips/api/GeracaoBoletos.h"
#include "erpdb/routines_bank_slips.h"
#include "fiscal_documents/api/TelaEDocBoletos.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"
#include "tests/bank_slips/Boletos.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/Text.h"

namespace {

using bank_slips::TOperacaoBoleto;
using plat::Variant;
using plat::ui::MsgType;
using U_EdocImpressaoBoleto::TF_eDocImpressaoBoleto;

using kalvotest::u8;

// The open manager screen as the run sees it.
class TelaFalsa : public U_ControleTipoDocumento::ITelaEDocBoletos {
public:
    // By default the screen is open with neither page showing; a test sets the page it needs.
    bool mostra = true, nfe = false, nfse = false;
    QStringList linhas;
    // One colour for each entry of linhas, in the same order.
    std::vector<unsigned> cores;
    bool exibindo() const override { return mostra; }
    bool paginaNFeVisivel() const override { return nfe; }
    bool paginaNFSeVisivel() const override { return nfse; }
    void exibirLog(const QString& texto, unsigned cor) override
    {
        linhas.append(texto);
        cores.push_back(cor);
    }
    // The runs tested here manage without the data sets and the progress control, so these stay
    // null.
    plat::db::DataSet* Q_ParametrosPlugBoleto() override { return nullptr; }
    plat::db::DataSet* Q_Obs_Bancos() override { return nullptr; }
    plat::db::DataSet* Q_SolicitaPlugBoleto() override { return nullptr; }
    QObject* RichProgresso() override { return nullptr; }
};

// The alternative renderer that only counts its slips.
class RenderizadorContador : public bank_slips::AlternativeSlipRenderer {
public:
    // Keeps a reference to the fixture's counter, so the renderer must be unregistered before the
    // fixture's members go.
    explicit RenderizadorContador(int& n) : n_(n) {}
    int MascaraNossoNumero() const override { return 10; }
    void ImprimeBoletosSemPreview(const bank_slips::BoletoAlternativo&) override { ++n_; }

private:
    int& n_;
};

class SlipRun : public librarytest::LibraryTest {
protected:
    // Everything the run would touch outside the database is redirected before the first screen is
    // created: the temporary folder, the program launcher and the alternative renderer.
    SlipRun() : LibraryTest(true)
    {
        antigo_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toUtf8());
        sync();
        // Records the program and its arguments and reports success, so no viewer or printer
        // starts. A test reads xdg-open as opened and lp as printed.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            lancados.append(programa + u' ' + args.join(u' '));
            return true;
        });
        // Registering hands back the renderer that was there; it is kept so that the destructor
        // can put it back.
        anterior_ = bank_slips::registerAlternativeSlipRenderer(std::make_unique<RenderizadorContador>(alternativos));
        // The account near the end of its range is left out unless a case asks for it.
        sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET FLAG_MENSAGEM = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 9003");
        novaTela();
    }
    ~SlipRun() override
    {
        // These are references to global pointers, which may point at this fixture's fake screens.
        // They are cleared first, while those screens still exist.
        U_ControleTipoDocumento::telaManagerBoletos() = nullptr;
        U_ControleTipoDocumento::telaComponentesBoletos() = nullptr;
        // The screen goes before the renderer and the launcher are restored; the call below then
        // finishes the deletions that were put off.
        delete form;
        processDeferredDeletes();
        bank_slips::registerAlternativeSlipRenderer(std::move(anterior_));
        plat::files::setLauncher({});
        if (antigo_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", antigo_);
    }

    void sql(const std::string& s) { host->execute(s); }
    int contagem(const std::string& s) { return host->scalar(s).asInteger(); }
    // Replaces the screen with a fresh one. Tests call it between runs because a screen remembers
    // things across calls, such as a message already logged. Deleting the null pointer of the
    // first call does nothing.
    void novaTela()
    {
        delete form;
        // Created by its registered name, as the program does. Another class would give null and
        // stop at the check below.
        form = dynamic_cast<TF_eDocImpressaoBoleto*>(ScreenRegistry::create(QStringLiteral("F_eDocImpressaoBoleto")));
        ASSERT_NE(form, nullptr);
    }
    // The managers' preparation: invoices under key 9, titles under key 10.
    void prepara(const std::vector<double>& notas, const std::vector<double>& titulos = {})
    {
        // The lists under the keys are global and outlive a screen, so both are emptied first;
        // otherwise the selection of an earlier case would join this one.
        U_KALVO::LimpaClausulaIn(9);
        U_KALVO::LimpaClausulaIn(10);
        for (double n : notas) U_KALVO::InsereClausulaIn(9, Variant(n));
        for (double t : titulos) U_KALVO::InsereClausulaIn(10, Variant(t));
    }
    // The interface that other modules use. Tests of the whole run go through it, while steps such
    // as GerarBoleto are called on the form itself.
    bank_slips::IGeracaoBoletos& contrato() { return *form; }
    // The titles stored, in the order they were stored.
    std::vector<int> armazenados()
    {
        plat::db::Query q;
        // The id rises with every insert, so this order shows which slip was stored first, and a
        // rebuilt title appears twice.
        q.sql.add(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER FROM KALVO_FIN.TITULO_RECEBER_BOLETO ORDER BY ID_TITULO_RECEBER_BOLETO"));
        q.open();
        std::vector<int> r;
        for (q.first(); !q.eof(); q.next()) r.push_back(q.field(0).asInteger());
        return r;
    }
    QString temp() const { return QDir(pasta.path()).absolutePath() + u'/'; }
    // Counts pages with pdfinfo and reads the number after the six characters of its Pages: line.
    // It gives -1 when the tool or the file is missing, which no test expects.
    static int paginas(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (l.startsWith(QLatin1String("Pages:"))) return l.mid(6).trimmed().toInt();
        return -1;
    }

    QTemporaryDir pasta;
    // One entry per started program: its name, a space and its arguments.
    QStringList lancados;
    int alternativos = 0;
    TelaFalsa manager, componentes;
    // Owned here: novaTela() and the destructor delete it.
    TF_eDocImpressaoBoleto* form = nullptr;

private:
    QByteArray antigo_;
    std::unique_ptr<bank_slips::AlternativeSlipRenderer> anterior_;
};

// ---- Selection, print and the reuse of stored slips ----

TEST_F(SlipRun, SelectionFollowsThePageAndTheOperation)
{
    // One visible page and one operation, with the titles that must be stored and the origin that
    // must be written beside them.
    struct Caso {
        const char* nome;
        bool naTelaComponentes, nfse;
        TOperacaoBoleto op;
        std::vector<int> esperados;
        const char* origem;
    };
    const Caso casos[] = {
        {"NFS-e page, view: the titles of key 10 by title", false, true, TOperacaoBoleto::opVisualizar, {9101, 9102}, "M"},
        {"NFS-e page of the component screen, view", true, true, TOperacaoBoleto::opVisualizar, {9101, 9102}, "M"},
        {"NF-e page, view: the invoices of key 9", false, false, TOperacaoBoleto::opVisualizar, {9102, 9106}, "A"},
        {"NFS-e page, send: always the invoices", false, true, TOperacaoBoleto::opEnviar, {9102, 9106}, "A"},
        {"NFS-e page, send again: the same", false, true, TOperacaoBoleto::opReenviar, {9102, 9106}, "A"},
    };
    // Each case starts with no stored slips and a new screen, so nothing is reused from the case
    // before.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM KALVO_FIN.TITULO_RECEBER_BOLETO");
        lancados.clear();
        novaTela();
        TelaFalsa& tela = c.naTelaComponentes ? componentes : manager;
        // The manager screen stays registered in every case but is hidden when the component
        // screen is the one to be asked.
        manager.mostra = !c.naTelaComponentes;
        tela.mostra = true;
        tela.nfse = c.nfse;
        tela.nfe = !c.nfse;
        U_ControleTipoDocumento::telaManagerBoletos() = &manager;
        U_ControleTipoDocumento::telaComponentesBoletos() = c.naTelaComponentes ? &componentes : nullptr;
        // Both lists are always filled, with different titles, so the stored ones reveal which key
        // was read: invoice 9002 leads to 9102 and 9106, key 10 to 9101 and 9102. The titles go in
        // backwards to show that the run sorts them.
        prepara({9002}, {9102, 9101});
        // With 0, slips that are reused would be merged as well as new ones;
        // StoredSlipsAreReusedAndTheNewOnesPrintEvenWhenTheLastTitleWasStored compares both
        // values.
        contrato().setEnviaBoletoApenasSeNaoExistir(0);
        // customer 9002 has no financial address: its e-mail fails
        contrato().GerenciarGeracaoBoleto(c.op, true, false);
        EXPECT_EQ(armazenados(), c.esperados);
        // Counts the rows with the expected origin, so a slip with the right title but the wrong
        // origin fails.
        EXPECT_EQ(contagem(std::string("SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER_BOLETO WHERE ORIGEM = '") + c.origem + "'"),
                  int(c.esperados.size()));
        // the demo user opens the merged slips
        EXPECT_EQ(lancados, QStringList{QStringLiteral("xdg-open ") + temp() + QStringLiteral("Merge.pdf")});
    }
}

TEST_F(SlipRun, StoredSlipsAreReusedAndTheNewOnesPrintEvenWhenTheLastTitleWasStored)
{
    // invoice 88002 (titles 9102, 9106): the last title already has its slip
    struct Caso {
        // The value given to setEnviaBoletoApenasSeNaoExistir.
        int propriedade;
        int paginasImpressas;
    };
    for (const Caso& c : {Caso{0, 2}, Caso{1, 1}}) {
        SCOPED_TRACE(c.propriedade);
        sql("DELETE FROM KALVO_FIN.TITULO_RECEBER_BOLETO");
        novaTela();
        // Stores the slip of 9106 in advance, through the form and not the whole run. 9106 is the
        // title the run reaches last.
        prepara({}, {9106});
        form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, plat::DateTime::today(), QString(), false, false, false);
        // Only what the second run starts is to be counted.
        lancados.clear();
        novaTela();
        prepara({9002});
        contrato().setEnviaBoletoApenasSeNaoExistir(c.propriedade);
        EXPECT_TRUE(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
        // 9106 reused, 9102 built
        EXPECT_EQ(armazenados(), (std::vector<int>{9106, 9102}));
        ASSERT_EQ(lancados.size(), 1);
        // With 0 the merged file holds both slips, with 1 only the new one. Either way there is
        // something to print, although the last title handled added nothing.
        EXPECT_EQ(paginas(temp() + QStringLiteral("Merge.pdf")), c.paginasImpressas);
    }
}

TEST_F(SlipRun, TitleAuthorisedByTheSupplierIsNeverRebuiltAndTheNextOneIs)
{
    prepara({}, {9101, 9102});
    form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, plat::DateTime::today(), QString(), false, false, false);
    // The authorisation arrives after both slips are stored, so 9101 has one to fall back on.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET SUPPLIER_CODIGO_AUTORIZACAO = 'AUT-1' WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    novaTela();
    // rebuilding: the authorised title reuses its slip, the title after it is still rebuilt
    EXPECT_TRUE(form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, plat::DateTime::today(), QString(), true, false, false));
    // 9102 has a second row from the rebuild, while 9101 kept its single one.
    EXPECT_EQ(armazenados(), (std::vector<int>{9101, 9102, 9102}));
}

TEST_F(SlipRun, TitleWithTwoInstructionRowsIsBuiltOnceAndTheRangeWarningShows)
{
    // customer 9003 has two instruction rows; its title 9103 uses the account near its range's end
    sql("UPDATE KALVO_FIN.CONTA_CORRENTE SET FLAG_MENSAGEM = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 9003");
    QString aviso;
    // Queued before the run, since the warning is modal. The text is copied out because the form
    // is gone by the time it is checked.
    modal->then([&](plat::ui::Form& f) {
        aviso = dynamic_cast<U_MensagemNossoNumero::TF_MensagemNossoNumero&>(f).lblMensagem->text();
        dynamic_cast<U_MensagemNossoNumero::TF_MensagemNossoNumero&>(f).B_Sair->click();
    }, QStringLiteral("F_MensagemNossoNumero"));
    // Forgets earlier calls, so that the list read below belongs to this run alone.
    erpdb::bank_slips::limpaChamadasGeraNossoNumero();
    prepara({9003});
    contrato().setEnviaBoletoApenasSeNaoExistir(0);
    contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false);
    EXPECT_EQ(armazenados(), (std::vector<int>{9103, 9104}));
    // The two instruction rows could make the title appear twice in the selection. Our number must
    // be asked for once per title, as a second call could use up another number.
    EXPECT_EQ(erpdb::bank_slips::chamadasGeraNossoNumero(), (std::vector<double>{9103, 9104}));
    // Only the beginning is compared; the details of the account follow it.
    EXPECT_TRUE(aviso.startsWith(u8("A faixa de nosso-número atual da conta corrente "))) << aviso.toStdString();
    EXPECT_EQ(paginas(temp() + QStringLiteral("Merge.pdf")), 2);
}

TEST_F(SlipRun, ValidationsEndTheRunAndKeepTheSlipsStoredBefore)
{
    // the typeable line alone does not ask for the approval
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET SITUACAO_APROVACAO = 'P' WHERE SEQUENCIAL_TITULO_RECEBER = 9106");
    prepara({9002});
    // The third argument asks for the typeable line alone. The unapproved 9106 passes here and is
    // refused in the cases below, which pass false.
    EXPECT_TRUE(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, true));
    EXPECT_EQ(armazenados(), (std::vector<int>{9102, 9106}));

    struct Caso {
        const char* nome;
        // Statements run before the case. They are not undone, so the cases depend on their order.
        std::vector<std::string> preparo;
        std::vector<double> notas;
        const char* mensagem;
        // Titles whose slips must remain after the run has ended.
        std::vector<int> ficam;
    };
    // each case leaves the second title of invoice 88002 (9106) a little worse
    const Caso casos[] = {
        {"empty selection", {}, {424242}, "Não há boletos a serem impressos!", {}},
        {"unapproved title", {}, {9002},
         "Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não autorizada!", {9102}},
        {"second title without account",
         {"UPDATE KALVO_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = NULL, SITUACAO_APROVACAO = 'A' "
          "WHERE SEQUENCIAL_TITULO_RECEBER = 9106",
          "UPDATE KALVO_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 399"},
         {9002}, "Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!", {9102}},
        {"second title without bank", {"UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9106"},
         {9002}, "O título referente a nota 88002 não esta relacionado a nenhum banco!", {9102}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without this the slip of 9102 from the previous case would be reused, and the check on
        // what stays would prove nothing.
        sql("DELETE FROM KALVO_FIN.TITULO_RECEBER_BOLETO");
        for (const std::string& p : c.preparo) sql(p);
        lancados.clear();
        novaTela();
        prepara(c.notas);
        dialogs->expect(MsgType::Error, u8(c.mensagem));
        // The message has already been shown when this exception leaves the run; it ends the work
        // without a second dialog.
        EXPECT_THROW(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false), plat::SilentAbort);
        // The slip of the first title was stored before the second was checked, and the failure
        // does not take it back.
        EXPECT_EQ(armazenados(), c.ficam);
        // Nothing is merged or opened after a failure, not even the slips already stored.
        EXPECT_TRUE(lancados.isEmpty());
    }
}

TEST_F(SlipRun, AlternativeRendererAccountEndsTheRun)
{
    // invoice 88001: 9101, 9105 and 9107 (the account of the alternative renderer)
    prepara({9001});
    // No dialog is expected: the renderer has done its part for 9107, and the run stops there
    // silently.
    EXPECT_THROW(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false), plat::SilentAbort);
    EXPECT_EQ(alternativos, 1);
    // 9107 went to the other renderer and has no row; the two titles before it were stored as
    // usual.
    EXPECT_EQ(armazenados(), (std::vector<int>{9101, 9105}));
    EXPECT_TRUE(lancados.isEmpty());
}

TEST_F(SlipRun, SlipsNotIssuedAtInvoicingAreStoredButNeitherMailedNorPrinted)
{
    sql("UPDATE KALVO_FIN.ESPECIE_COBRANCA SET NAO_EMITE_BOLETO_FATURAMENTO = 1 WHERE ID_ESPECIE_COBRANCA IN (9002, 9006)");
    prepara({9002});
    // True although customer 9002 has no address for e-mail: a slip that is not issued at
    // invoicing is skipped before its address matters.
    EXPECT_TRUE(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    EXPECT_EQ(armazenados(), (std::vector<int>{9102, 9106}));
    EXPECT_TRUE(lancados.isEmpty());
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

// ---- Print ----

TEST_F(SlipRun, MergedSlipsOpenInViewModeAndPrintOtherwise)
{
    prepara({}, {9101, 9102});
    form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, plat::DateTime::today(), QString(), false, false, false);
    // Each call writes a stored slip to the temporary folder and returns its path, giving the
    // merge real files to read.
    const QStringList arquivos{form->carregarBoleto(9101), form->carregarBoleto(9102)};
    const QString merge = temp() + QStringLiteral("Merge.pdf");
    struct Caso { const char* preparo; QString esperado; };
    const Caso casos[] = {
        {"UPDATE KALVO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V' WHERE USERNAME = 'KALVO'", QStringLiteral("xdg-open ") + merge},
        {"UPDATE KALVO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'I' WHERE USERNAME = 'KALVO'", QStringLiteral("lp ") + merge},
        {"DELETE FROM KALVO_RH.FUNCIONARIO WHERE USERNAME = 'KALVO'", QStringLiteral("lp ") + merge},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.preparo);
        sql(c.preparo);
        lancados.clear();
        EXPECT_TRUE(form->ImprimeBoletosGerados(arquivos));
        EXPECT_EQ(lancados, QStringList{c.esperado});
        // Two pages every time: the merged file is written anew and does not grow from one call to
        // the next.
        EXPECT_EQ(paginas(merge), 2);
    }
    lancados.clear();
    // A list with no readable file gives false and starts nothing, just as an empty list does.
    EXPECT_FALSE(form->ImprimeBoletosGerados({temp() + QStringLiteral("nao_existe.pdf")}));
    EXPECT_FALSE(form->ImprimeBoletosGerados({}));
    EXPECT_TRUE(lancados.isEmpty());
}

TEST_F(SlipRun, StoredSlipIsTheNewestAndStaysInTheTemporaryFolder)
{
    // A title without a stored slip gives an empty path, and printing it reports false.
    EXPECT_EQ(form->carregarBoleto(9101), QString());
    EXPECT_FALSE(contrato().ImprimeBoletoGerado(9101, true));
    // Stores a slip directly, with a name, content and age of the test's choosing. The time is
    // pasted in as an SQL expression, while the other values are bound.
    const auto grava = [](const char* nome, const char* conteudo, const char* quando) {
        plat::db::Query q;
        q.sql.add(QStringLiteral("INSERT INTO KALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
                                 "NOME_ARQUIVO, BOLETO_IMPRESSO, DATA_CRIACAO) VALUES (KALVO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, 9101, "
                                 ":NOME, :CONTEUDO, ") + QLatin1String(quando) + u')');
        q.param(QStringLiteral("NOME")).setAsString(QString::fromLatin1(nome));
        q.param(QStringLiteral("CONTEUDO")).setAsBlob(QByteArray(conteudo));
        q.execSql();
    };
    // The newer slip is inserted first and so has the lower id: picking it shows that the creation
    // date decides and not the order of insertion.
    grava("novo.pdf", "novo", "SYSDATE - 1");
    grava("velho.pdf", "velho", "SYSDATE - 2");
    const QString caminho = form->carregarBoleto(9101);
    EXPECT_EQ(caminho, temp() + QStringLiteral("novo.pdf"));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("novo"));

    // A stored name is only data and may contain a path. This one is the newest, so it is the one
    // loaded.
    grava("../boleto_fora_9101.pdf", "fora", "SYSDATE");
    const QString dentro = form->carregarBoleto(9101);
    EXPECT_TRUE(dentro.startsWith(temp())) << dentro.toStdString();
    // What follows the folder must be a bare file name, without any further separator.
    EXPECT_FALSE(dentro.mid(temp().size()).contains(u'/'));
    // Checks the place that the name would have led to if it had been joined to the folder as it
    // stands.
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).absoluteFilePath(QStringLiteral("../boleto_fora_9101.pdf"))));

    // A blank name cannot become a file, so a default one is made. The date of tomorrow puts this
    // row ahead of the one just stored.
    grava(" ", "sem nome", "SYSDATE + 1");
    const QString padrao = form->carregarBoleto(9101);
    EXPECT_TRUE(QFileInfo(padrao).fileName().startsWith(QStringLiteral("Tit9101"))) << padrao.toStdString();
    EXPECT_TRUE(padrao.endsWith(QStringLiteral(".pdf")));
    // Tit9101 has 7 characters, the time 14 and the extension 4, so the name is 25 long.
    EXPECT_EQ(QFileInfo(padrao).fileName().size(), QStringLiteral("Tit9101").size() + 14 + 4);

    lancados.clear();
    // True opens the slip in the viewer, false sends it to the printer.
    EXPECT_TRUE(contrato().ImprimeBoletoGerado(9101, true));
    EXPECT_TRUE(contrato().ImprimeBoletoGerado(9101, false));
    ASSERT_EQ(lancados.size(), 2);
    EXPECT_TRUE(lancados[0].startsWith(QStringLiteral("xdg-open ")));
    EXPECT_TRUE(lancados[1].startsWith(QStringLiteral("lp ")));
}

// ---- E-mail ----

TEST_F(SlipRun, SlipEmailIsQueuedWithItsAttachmentToTheFinancialAddresses)
{
    U_ControleTipoDocumento::telaManagerBoletos() = &manager;
    // A registered but hidden screen; the check on its lines further down expects none.
    manager.mostra = false;
    // Several addresses are joined with a semicolon into one recipient field; an entity without
    // any gives an empty string.
    EXPECT_EQ(form->emailsFinanceirosEntidade(Variant(1001)), QStringLiteral("financeiro@pantanal.com.br;contas@pantanal.com.br"));
    EXPECT_EQ(form->emailsFinanceirosEntidade(Variant(1002)), QString());

    prepara({}, {9101});
    form->GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, plat::DateTime::today(), QString(), false, false, false);
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9101, true));
    // The row carries what the sender needs to find its way back: the table and key of the title,
    // the sender's address, the process and the company.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE TABELA = 'KALVO_FIN.TITULO_RECEBER' AND CHAVE = '9101' "
                       "AND REMETENTE = 'financeiro@frigorificoexemplo.com.br' AND ID_PROCESSO_NOTIFICACAO = 1 AND CODIGO_EMPRESA = 1"),
              1);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '9101' "
                       "AND DESTINATARIO = 'financeiro@pantanal.com.br;contas@pantanal.com.br'"),
              1);
    // The part after the last slash is the attachment's name. The message and the attachment row
    // must both use this same one.
    const std::string nome = form->carregarBoleto(9101).section(u'/', -1).toStdString();
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '9101' AND MENSAGEM LIKE '%Anexo: " + nome + "%'"), 1);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A, KALVO.NOTIFICACAO N "
                       "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '9101' AND A.NOME_ARQUIVO = '" + nome + "'"),
              1);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '9101' AND MENSAGEM LIKE '%nota 88001%'"), 1);
    EXPECT_TRUE(manager.linhas.isEmpty());

    // without a slip the request goes without attachment
    sql("DELETE FROM KALVO.NOTIFICACAO");
    // 9107 has no stored slip. The request is still queued, with the attachment placeholder left
    // in its text and no attachment row.
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9107, true));
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO WHERE CHAVE = '9107' AND MENSAGEM LIKE '%<LISTA_ANEXO>%'"), 1);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO_ANEXO A, KALVO.NOTIFICACAO N "
                       "WHERE A.ID_NOTIFICACAO = N.ID_NOTIFICACAO AND N.CHAVE = '9107'"),
              0);

    // not sending, or a company that does not e-mail its slips: nothing queued, no failure
    sql("DELETE FROM KALVO.NOTIFICACAO");
    // Not sending is not a failure: the call returns true, so a run would go on as usual.
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9101, false));
    sql("UPDATE KALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 0 WHERE CODIGO_EMPRESA = 1");
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9101, true));
    // Checked once after both calls, as neither may leave a row.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

TEST_F(SlipRun, MissingSenderIsLoggedOnceAndEveryTitleFails)
{
    U_ControleTipoDocumento::telaComponentesBoletos() = &componentes;
    // Takes away the default sender, while the customer still has addresses to send to.
    sql("UPDATE KALVO.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = NULL WHERE ID_PROCESSO_NOTIFICACAO = 1");
    // Links invoice 88001 to an electronic document, because the logged message names the
    // document's number and series.
    sql("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, SITUACAO) VALUES (9901, 1, 88001, '1', 'A')");
    sql("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I', ID_NOTA_FISCAL = 9901 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
    // two titles of a customer with addresses but no sender: one log line, both fail
    EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(9101, true));
    // The second title fails as well, but the screen remembers that it has already reported the
    // missing sender.
    EXPECT_FALSE(form->GerarNotificacaoEnvioBoleto(9107, true));
    EXPECT_EQ(componentes.linhas,
              QStringList{u8("É necessário informar o email do remetente(Processo Notificação 1) para a NFe 88001 série 1")});
    EXPECT_EQ(componentes.cores, std::vector<unsigned>{0x0000FFu});
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);

    // the run fails, its slips are still stored and printed
    novaTela();
    componentes.linhas.clear();
    prepara({9002});
    // False tells of the e-mail alone. The slips below are stored and opened in spite of it.
    EXPECT_FALSE(contrato().GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    EXPECT_EQ(armazenados(), (std::vector<int>{9102, 9106}));
    EXPECT_EQ(componentes.linhas.size(), 2);   // sender and recipients, once
    EXPECT_EQ(lancados.size(), 1);
}

TEST_F(SlipRun, CompanyWithoutTemplateIsLoggedOrWarned)
{
    // the customer row the template query needs is missing: no data, success
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET CODIGO_CLIENTE = 424242 WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    // With no screen registered there is no log to write to, so the message comes as a dialog.
    dialogs->expect(MsgType::Warning, u8("ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados."));
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9101, true));
    U_ControleTipoDocumento::telaManagerBoletos() = &manager;
    // With a screen open the same message goes to its log, without the leading word of the dialog,
    // and no dialog is shown.
    EXPECT_TRUE(form->GerarNotificacaoEnvioBoleto(9101, true));
    EXPECT_EQ(manager.linhas, QStringList{u8("Esta empresa não está com parâmetros de Notificação configurados.")});
}

TEST_F(SlipRun, HiddenDirectPrintAssemblesAndPrintsEachTitle)
{
    int impressos = 0;
    // Counts prints in a local variable, so the hook is emptied again before the variable goes out
    // of scope.
    gbCobImpressao::DefineImpressao([&impressos](const plat::report::Document&, const QString&) { ++impressos; });
    prepara({9002});
    erpdb::bank_slips::limpaChamadasGeraNossoNumero();
    // The click runs the whole print before it returns, so the results can be read at once.
    form->B_ImpressaoLaser->click();
    gbCobImpressao::DefineImpressao({});
    EXPECT_EQ(erpdb::bank_slips::chamadasGeraNossoNumero(), (std::vector<double>{9102, 9106}));
    EXPECT_EQ(impressos, 2);
    // This path prints directly: every title gets its our number, but no slip is stored and no
    // e-mail is queued.
    EXPECT_TRUE(armazenados().empty());
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO.NOTIFICACAO"), 0);
}

} // namespace

namespace {

// ---- Duplicata ----

TEST_F(SlipRun, DuplicataOfATwoTitleInvoiceIsTheGoldenPage)
{
    // invoice 88001: title 9101 of the invoice itself, title 9105 of its order only
    sql("UPDATE KALVO_MAT.NOTA_SAIDA SET VALOR_TOTAL = 4591.20 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
    // Leaves 9105 tied to the invoice only through its order, so the query must follow both kinds
    // of link to find two titles.
    sql("UPDATE KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER SET SEQUENCIAL_NOTA_SAIDA = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9105");
    // Drops the third title of the invoice, which would add a page.
    sql("DELETE FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9107");
    // Fixed dates keep the printed text the same on whatever day the test runs.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET DATA_EMISSAO = DATE '2026-03-02', DATA_VENCIMENTO = DATE '2026-04-01', "
        "DATA_DESCONTO = DATE '2026-03-25' WHERE SEQUENCIAL_TITULO_RECEBER IN (9101, 9105)");
    // Runs after the common update above, which would otherwise overwrite this later due date.
    sql("UPDATE KALVO_FIN.TITULO_RECEBER SET DATA_VENCIMENTO = DATE '2026-05-01' WHERE SEQUENCIAL_TITULO_RECEBER = 9105");
    // The duplicata reads its invoices from key 8, which prepara() does not touch, so it is
    // cleared and filled here.
    U_KALVO::LimpaClausulaIn(8);
    U_KALVO::InsereClausulaIn(8, Variant(9001.0));
    form->Q_Duplicata()->open();
    ASSERT_EQ(form->Q_Duplicata()->recordCount(), 2);
    // Checks the amount in words on its own, so that a fault in the database function shows here
    // and not only as a difference in the page.
    EXPECT_EQ(host->scalar("SELECT KALVO.EXTENSO(1530.4) FROM DUAL").asText(), "mil quinhentos e trinta reais e quarenta centavos");

    const QString pdf = temp() + QStringLiteral("duplicata.pdf");
    ASSERT_TRUE(plat::report::writePdf(form->ppRpDuplicata().render(), pdf));
    const QString texto = slipstest::textoPdf(pdf);
    // Must come before the golden file is touched: without the tool the text is empty, and an
    // update would store an empty page.
    ASSERT_FALSE(texto.isEmpty()) << "pdftotext (poppler-utils) is needed";
    const QString arquivo = QStringLiteral(KALVO_GOLDEN_DIR "/duplicata.txt");
    // Setting the variable to any non-empty value rewrites the expected text from this run. The
    // comparison below then passes by itself, so the new file has to be read by a person.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        // This file object ends with the block, which writes its content out before the same path
        // is opened for reading below.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(texto, QString::fromUtf8(f.readAll()));
    // One page for each of the two titles.
    EXPECT_EQ(paginas(pdf), 2);
}

} // namespace
