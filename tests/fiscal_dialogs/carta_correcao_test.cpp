// Correction letters through the e-document manager server: the text as the letter carries it,
// the opening rules, the send with its recording and e-mail, the rejections and failures, the
// re-send's body and the print dialog.
#include <QDir>
#include <QFile>
#include <QUrl>
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaImpressao.h"
#include "platform/core/Files.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_dialogs/CartaCorrecaoFixture.h"

namespace ccetest {
namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_CartaCorrecaoEletronica::removeCaracteresEnter;

// ---- the text as the letter carries it ----

struct Saneamento {
    const char* nome;
    const char* digitado;
    const char* enviado;
};

// Pins the exact character rules. Only the first cedilla is replaced: "Correção da condição" gives
// "Correcão da condição". CR LF becomes two spaces, while a lone LF, a tab, an apostrophe and a
// backslash vanish and join their neighbours. Other accents and the listed signs stay. Of "10º 5ª
// §1 €2 ¬" the ordinals survive and the other three signs go, which leaves the space at the end.
const Saneamento kSaneamentos[] = {
    {"two_cedillas", "Correção da condição", "Correcão da condição"},
    {"capital_cedilla", "AÇÃO E CAÇA", "ACÃO E CAÇA"},
    {"cr_lf", "linha um\r\nlinha dois", "linha um  linha dois"},
    {"lf_only", "linha um\nlinha dois", "linha umlinha dois"},
    {"tab", "peso\tliquido", "pesoliquido"},
    {"apostrophe_backslash", "D'Oeste C:\\dados", "DOeste C:dados"},
    {"accents", "Série número ÁÉÍÓÚ âêô ü", "Série número ÁÉÍÓÚ âêô ü"},
    {"signs", "<>!@#$%¨&*()_-+={}[]?;:,.|/~^´\"`", "<>!@#$%¨&*()_-+={}[]?;:,.|/~^´\"`"},
    {"other_signs", "10º 5ª §1 €2 ¬", "10º 5ª 1 2 "},
};

class SaneamentoTest : public ::testing::TestWithParam<Saneamento> {};

TEST_P(SaneamentoTest, TextKeepsOnlyWhatTheLetterMayCarry)
{
    EXPECT_EQ(removeCaracteresEnter(u(GetParam().digitado)), u(GetParam().enviado));
}

INSTANTIATE_TEST_SUITE_P(Textos, SaneamentoTest, ::testing::ValuesIn(kSaneamentos),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- opening ----

TEST_F(CartaCorrecaoTest, NfeNotAuthorisedNeverOpensAndKeepsTheCount)
{
    dialogs->expect(MsgType::Warning, u("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"));
    // A value the call could not produce by counting: if it is still 7 afterwards, the refusal
    // left the caller's count alone.
    short qtde = 7;
    auto t = tela();
    // The refusal is a warning followed by a silent abort, which callers of gerenciarCCE must let
    // pass or catch. The screen itself is never shown.
    EXPECT_THROW(t->gerenciarCCE(3, qtde), plat::SilentAbort);
    EXPECT_EQ(qtde, 7);
    EXPECT_TRUE(modal->shown().isEmpty());
}

TEST_F(CartaCorrecaoTest, NfeWithoutLettersShowsOneEmptyRowAndItsButtonsOff)
{
    short qtde = -1;
    auto t = tela();
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        // The table shows one blank row when there are no letters, so recordCount() is not the
        // number of letters. That number comes back through qtde, which is 0 here.
        EXPECT_EQ(s.MainTable->recordCount(), 1);
        // The number the next letter will take: 1 without letters, and 3 in the next test, where
        // two exist.
        EXPECT_EQ(s.idEvento, 1);
        // These act on an existing letter and would have nothing to work on. Only writing a new
        // one is offered.
        for (QWidget* b : std::initializer_list<QWidget*>{s.B_Print, s.B_Pesquisa_Principal, s.B_Filtro}) EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(s.ReenviarEmail1->isEnabled());
        EXPECT_TRUE(s.B_Novo->isEnabled());
        // The labels follow the direction of the invoice, and NF-e 1 is shown with an entry date
        // and a supplier.
        EXPECT_EQ(s.lblDataEntradaSaida->text(), u("Data Entrada"));
        EXPECT_EQ(s.lblCodigoClienteFornecedor->text(), u("Código Fornecedor"));
        s.B_Sair->click();
    });
    t->gerenciarCCE(1, qtde);
    EXPECT_EQ(qtde, 0);
}

TEST_F(CartaCorrecaoTest, LettersAreListedInOrderAndTheUnmailedOneIsRed)
{
    short qtde = -1;
    auto t = tela();
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        EXPECT_EQ(s.idEvento, 3);
        auto& g = *s.cxGrid1DBTableView1;
        ASSERT_EQ(g.rowCount(), 2);
        EXPECT_EQ(g.value(0, QStringLiteral("SEQUENCIAL_EVENTO")).toInt(), 1);
        // The text colour tells the user which letters still have to be mailed: black once a mail
        // went out, red as long as none did.
        EXPECT_EQ(g.cellStyle(0, 0).text, QColor(Qt::black)) << "e-mailed";
        EXPECT_EQ(g.cellStyle(1, 0).text, QColor(Qt::red)) << "never e-mailed";
        EXPECT_EQ(g.cellStyle(1, 0, true).selectedBackground, QColor(10, 36, 106));
        EXPECT_TRUE(s.B_Print->isEnabled());
        s.B_Sair->click();
    });
    t->gerenciarCCE(4, qtde);
    EXPECT_EQ(qtde, 2);
}

// ---- the send ----

TEST_F(CartaCorrecaoTest, AuthorisedLetterIsRecordedWithItsProtocolAndMailedToEveryInvoicingAddress)
{
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    QString atual;
    // The extra step runs on the list screen after the send and reads the current row, since the
    // screen is gone once escreve returns.
    const short qtde = escreve(1, u("Correção do peso\r\nbruto 'total'"), [&](TF_CartaCorrecaoEletronica& s) {
        atual = s.MainTable->field(QStringLiteral("SEQUENCIAL_EVENTO")).asString();
    });
    EXPECT_EQ(qtde, 1);
    EXPECT_FALSE(aberto) << "the dialog closes on success";
    EXPECT_EQ(atual, QStringLiteral("1")) << "the grid is on the new letter";
    ASSERT_EQ(cartas(1), 1);
    // The database keeps the line break, the quotes and the cedilla. Only the request carries the
    // cleaned text, so the cleaning must not be applied before the row is written.
    EXPECT_EQ(coluna(1, 1, "TEXTO_CORRECAO"), u("Correção do peso\r\nbruto 'total'")) << "stored as typed";
    const auto envio = pedidos("nfe/envia");
    ASSERT_EQ(envio.size(), 1u);
    // The typed "Correção do peso", line break, "bruto 'total'" is sent as "Correcão do peso
    // bruto total": plain c, two spaces for the break, no apostrophes.
    EXPECT_NE(envio[0].body.find("SeqEvento=1&correcao=Correcão do peso  bruto total&lote=0&fuso=-04:00&arquivo="),
              std::string::npos)
        << envio[0].body;
    EXPECT_NE(envio[0].body.find("orgao=50&"), std::string::npos);
    const QString protocolo = coluna(1, 1, "NUMERO_PROTOCOLO");
    EXPECT_TRUE(protocolo.startsWith(QStringLiteral("135"))) << protocolo.toStdString();
    // coluna gives "-" for a letter without a mail date, so any other value shows that the mailing
    // was recorded.
    EXPECT_NE(coluna(1, 1, "DATA_ULTIMO_EMAIL"), QStringLiteral("-"));
    const auto emails = pedidos("nfe/email");
    // The manager gets a separate request for each invoicing address of the recipient, not one
    // request with a list.
    ASSERT_EQ(emails.size(), 2u);
    EXPECT_NE(emails[0].body.find("faturamento@friosul.com.br"), std::string::npos);
    EXPECT_NE(emails[1].body.find("fiscal@friosul.com.br"), std::string::npos);
    EXPECT_TRUE(log.contains(QStringLiteral("    > XML enviado para fiscal@friosul.com.br"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("CCe enviada com sucesso!")));
    EXPECT_EQ(sim.log().back().cookie.find("senha=***"), std::string::npos) << "the cookie goes whole";

    // The next letter takes the next sequence number.
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    EXPECT_EQ(escreve(1, u("Inclusão do lacre número 44")), 2);
    EXPECT_EQ(coluna(1, 2, "SEQUENCIAL_EVENTO"), QStringLiteral("2"));
}

// One way for a letter to fail. Whatever the cause, the outcome checked is the same: no row, no
// mail and an open dialog. The members hold only what differs.
struct Recusa {
    const char* nome;
    // Takes the base fixture because RecusaTest is declared further down. The table's functions
    // cast it back, which is valid only because RecusaTest is the sole fixture that runs them.
    std::function<void(CartaCorrecaoTest&)> prepara;
    // A part of the message is enough, so the hint that follows the first sentence is left out.
    const char* dialogo;
    const char* linhaVermelha;   // in the log; empty: none expected
};

class RecusaTest : public CartaCorrecaoTest, public ::testing::WithParamInterface<int> {
public:
    // The table's functions are not members of the fixture, so they reach the simulator through
    // these two public helpers.
    void falhaDe(const std::string& caminho, edocsim::Failure f, const std::string& texto = "Erro simulado") { falha(caminho, f, texto); }
    edocsim::ManagerSimulator& simulador() { return sim; }
};

const QString kErroTransmissao = u("Ocorreu um erro durante a transmissão da CCe.\rVerifique a mensagem destacada em vermelho no campo \"Progresso da Operação\" !");

// The message shows which step failed. A bad answer to the consultation, or an event the authority
// rejects, gives the transmission error. A failing nfe/envia request gives "Problemas ao enviar
// CCe!", with the server's exception text after it when there is one.
const Recusa kRecusas[] = {
    {"rejected_573",
     [](CartaCorrecaoTest& t) {
         // Scripts the next letter for this key as rejected. The request itself succeeds, so this
         // covers the path where the server answers but the event is not registered.
         static_cast<RecusaTest&>(t).simulador().applyScript(
             R"({"next": [{"op": "cce", "key": ")" + kChave1 + R"(", "situacao": "REJEITADA", "cstat": "573"}]})");
     },
     "Ocorreu um erro durante a transmissão da CCe.", "Falha no envio, CCe não registrada."},
    {"not_found",
     [](CartaCorrecaoTest& t) { static_cast<RecusaTest&>(t).falhaDe("nfe/consulta", edocsim::Failure::Reply, "Nenhum registro encontrado"); },
     "Ocorreu um erro durante a transmissão da CCe.", "Nenhum registro encontrado."},
    {"cancelled_at_server",
     [](CartaCorrecaoTest& t) {
         // A well-formed answer about an NF-e that exists but is cancelled. The consultation
         // works, and it is the status in the fourth field that stops the send.
         static_cast<RecusaTest&>(t).falhaDe("nfe/consulta", edocsim::Failure::Reply, "1|" + kChave1 + "|Cancelamento homologado|CANCELADA|0||");
     },
     "Ocorreu um erro durante a transmissão da CCe.", ""},
    {"consult_exception",
     [](CartaCorrecaoTest& t) { static_cast<RecusaTest&>(t).falhaDe("nfe/consulta", edocsim::Failure::Exception, "Falha na base"); },
     "Ocorreu um erro durante a transmissão da CCe.", "Falha na base"},
    {"send_refused",
     [](CartaCorrecaoTest& t) { static_cast<RecusaTest&>(t).falhaDe("nfe/envia", edocsim::Failure::Refuse); },
     "Problemas ao enviar CCe!", ""},
    {"send_exception",
     [](CartaCorrecaoTest& t) { static_cast<RecusaTest&>(t).falhaDe("nfe/envia", edocsim::Failure::Exception, "Evento inválido"); },
     "Problemas ao enviar CCe!\rEvento inválido", ""},
};

TEST_P(RecusaTest, NothingIsRecordedAndTheDialogStaysOpen)
{
    const Recusa& r = kRecusas[GetParam()];
    SCOPED_TRACE(r.nome);
    // The failure must be in place before the screen opens and sends.
    r.prepara(*this);
    dialogs->expect(MsgType::Error, u(r.dialogo));
    const short qtde = escreve(1, u("Correção do peso bruto informado"));
    EXPECT_EQ(qtde, 0);
    EXPECT_EQ(cartas(1), 0);
    EXPECT_TRUE(aberto);
    // An empty text means that the case makes no claim about the log.
    if (*r.linhaVermelha) {
        EXPECT_TRUE(log.join(QStringLiteral("\n")).contains(u(r.linhaVermelha))) << log.join(QStringLiteral("\n")).toStdString();
    }
    EXPECT_TRUE(pedidos("nfe/email").empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, RecusaTest, ::testing::Range(0, int(std::size(kRecusas))),
                         [](const auto& i) { return std::string(kRecusas[i.param].nome); });

TEST_F(CartaCorrecaoTest, RecipientWithoutInvoicingAddressGetsTheWarningVariant)
{
    // Must run before the send. The letter is already registered at the authority by the time the
    // mail fails, so it is still recorded as number 3, only without a mail date, and the success
    // message turns into a warning.
    semEnderecoDeFaturamento();
    dialogs->expect(MsgType::Warning, u("ATENÇÃO: Ocorreu um erro de envio de e-mail do xml ao destinatário."));
    EXPECT_EQ(escreve(4, u("Inclusão do lacre 00415 do veículo")), 3);
    EXPECT_EQ(coluna(4, 3, "SEQUENCIAL_EVENTO"), QStringLiteral("3"));
    EXPECT_TRUE(log.contains(u("Não Existe Emails Cadastrados para o Destinatário.")));
    EXPECT_EQ(coluna(4, 3, "DATA_ULTIMO_EMAIL"), QStringLiteral("-"));
}

// ---- re-send ----

TEST_F(CartaCorrecaoTest, ResendOfARecipientWithoutAddressIsRefused)
{
    semEnderecoDeFaturamento();
    short qtde = -1;
    auto t = tela();
    // The third argument is the button the scripted user presses. Only after Yes is the mail
    // tried. Here the missing address is an error, whereas after a send it is only a warning.
    dialogs->expect(MsgType::Confirmation, u("Deseja reenviar XML da Carta de Correção Eletrônica ?"), Result::Yes);
    dialogs->expect(MsgType::Error, u("Problemas ao reenviar e-mail!\rNão Existe Emails Cadastrados para o Destinatário."));
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        s.B_Pesquisa_Principal->click();
        s.B_Sair->click();
    });
    t->gerenciarCCE(4, qtde);
}

// The e-mail body is one URL-encoded line built once: the same on a re-send before any send of
// the screen as after one.
TEST_F(CartaCorrecaoTest, MailBodyIsTheSameBeforeAndAfterASend)
{
    // NF-e 1 has no letters of its own, and without one the re-send button is off. This row makes
    // a re-send possible before the screen has sent anything.
    host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL_CCE (ID_NOTA_FISCAL_CCE, ID_NOTA_FISCAL, TEXTO_CORRECAO, SEQUENCIAL_EVENTO) "
                  "VALUES (900, 1, 'Texto anterior da carta', 1)");
    auto t = tela();
    short qtde = -1;
    // The five dialogs are queued in the order they appear: question and result of the first
    // re-send, success of the new letter, then question and result of the second re-send.
    dialogs->expect(MsgType::Confirmation, u("Deseja reenviar"), Result::Yes);
    dialogs->expect(MsgType::Information, u("Enviada para: fiscal@friosul.com.br"));
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    dialogs->expect(MsgType::Confirmation, u("Deseja reenviar"), Result::Yes);
    dialogs->expect(MsgType::Information, u("Enviada para: fiscal@friosul.com.br"));
    // Scripts are used in the order the forms open. This one belongs to the list screen, and its
    // click on B_Novo opens the detail form, which takes the script queued next while this one is
    // still running.
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        s.B_Pesquisa_Principal->click();   // before any send
        s.B_Novo->click();
        // After a send the grid stands on the new letter. Going back to the first makes both
        // re-sends concern the same letter, so their bodies can be compared.
        s.MainTable->first();
        s.B_Pesquisa_Principal->click();   // after one
        s.B_Sair->click();
    });
    modal->then([&](plat::ui::Form& f) {
        auto& d = dynamic_cast<TF_CartaCorrecaoEletronicaDetalhe&>(f);
        d.cxMemoTextoCorrecao->setPlainText(u("Correção do endereço de entrega"));
        d.B_Grava->click();
    });
    t->gerenciarCCE(1, qtde);
    const auto emails = pedidos("nfe/email");
    // Three mailings to two addresses: requests 0 and 1 are the first re-send, 2 and 3 the send, 4
    // and 5 the second re-send. So 1 pairs with 5 and 0 with 4.
    ASSERT_EQ(emails.size(), 6u);
    QFile arquivo(QStringLiteral(KALVO_TEST_DATA_DIR "/cce_email_body.txt"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // Trimmed, so a line end at the close of the data file does not count as a difference.
    const std::string golden = arquivo.readAll().trimmed().toStdString();
    EXPECT_EQ(emails[1].body, golden);
    EXPECT_EQ(emails[5].body, golden) << "after a send";
    EXPECT_EQ(emails[0].body, emails[4].body);
}

// ---- print dialog ----

class ImpressaoTest : public CartaCorrecaoTest {
protected:
    ImpressaoTest()
    {
        // Program launches are recorded, not carried out. The function holds this object's
        // address, so the destructor has to remove it from the global setting.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            chamadas << programa + u' ' + args.join(u' ');
            return true;
        });
    }
    ~ImpressaoTest() override { plat::files::setLauncher({}); }

    // The print dialog from the screen of NF-e 4; `acao` runs on it.
    void imprime(const std::function<void(U_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao&)>& acao)
    {
        short qtde = -1;
        auto t = tela();
        // The list screen's script is queued first and the print dialog's second, because the
        // click on B_Print opens the dialog from within the first script.
        modal->then([&](plat::ui::Form& f) {
            auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
            s.B_Print->click();
            s.B_Sair->click();
        });
        modal->then([&](plat::ui::Form& f) {
            auto& d = dynamic_cast<U_CartaCorrecaoEletronicaImpressao::TF_CartaCorrecaoEletronicaImpressao&>(f);
            acao(d);
            // The modal call returns only when its form is closed, so a dialog that acao left open
            // is closed here.
            if (d.isVisible()) d.B_Sair->click();
        });
        t->gerenciarCCE(4, qtde);
    }
    QStringList chamadas;
};

TEST_F(ImpressaoTest, PrinterListSkipsBlankNamesAndSelectsThePreferredOne)
{
    // Of the five pieces between the semicolons, the blank one and the empty one at the end are
    // dropped. That leaves three entries, with the preferred "Fiscal Matricial" at index 1.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Expedição Laser; ;Fiscal Matricial;Sala 2 Térreo;' WHERE CODIGO_EMPRESA = 1");
    host->execute("UPDATE KALVO.USUARIO_PREFERENCIAS SET IMPRESSORA = 'Fiscal Matricial'");
    host->execute("UPDATE KALVO_RH.FUNCIONARIO SET ID_ENTIDADE = 9501 WHERE USERNAME = USER");
    dialogs->expect(MsgType::Information, u("Documento impresso na impressora padrão!"));
    dialogs->expect(MsgType::Information, u("Documento impresso na impressora padrão!"));
    dialogs->expect(MsgType::Information, u("Documento impresso na impressora padrão!"));
    imprime([&](auto& d) {
        EXPECT_TRUE(d.GroupBox1->isEnabled());
        ASSERT_TRUE(d.CheckUtilizaImpressaoEdoc->isChecked());
        ASSERT_EQ(d.ComboBoxImpressoras->count(), 3);
        EXPECT_EQ(d.ComboBoxImpressoras->currentText(), u("Fiscal Matricial"));
        d.B_Print->click();
        d.ComboBoxImpressoras->setCurrentIndex(0);
        d.B_Print->click();
        d.ComboBoxImpressoras->setCurrentIndex(2);
        d.B_Print->click();
    });
    const auto p = pedidos("nfe/imprime");
    // Request 0 is the preselected printer, and requests 1 and 2 come from entries 0 and 2. Names
    // are form-encoded: spaces become "+" and "é" its UTF-8 bytes %C3%A9. The manager does the
    // printing, so no local program is launched.
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NE(p[0].query.find("&Impressora=Fiscal+Matricial&ModoImpressao=Impressora&quantidade=1&Url=0"), std::string::npos) << p[0].query;
    EXPECT_NE(p[1].query.find("&Impressora=&ModoImpressao"), std::string::npos) << "the first entry sends no name";
    EXPECT_NE(p[2].query.find("&Impressora=Sala+2+T%C3%A9rreo&"), std::string::npos) << p[2].query;
    EXPECT_TRUE(chamadas.isEmpty());
}

TEST_F(ImpressaoTest, PdfWayDownloadsTheLetterAndPrintsItOnTheDefaultPrinter)
{
    // Without a stored preference the dialog starts with the manager's printing unticked and the
    // printer list hidden. It then downloads the PDF and hands it to lp.
    host->execute("DELETE FROM KALVO.USUARIO_PREFERENCIAS");
    dialogs->expect(MsgType::Information, u("Documento impresso na impressora padrão!"));
    imprime([&](auto& d) {
        EXPECT_FALSE(d.CheckUtilizaImpressaoEdoc->isChecked());
        EXPECT_FALSE(d.ComboBoxImpressoras->isVisibleTo(&d));
        d.B_Print->click();
    });
    ASSERT_EQ(chamadas.size(), 1);
    EXPECT_TRUE(chamadas[0].startsWith(QStringLiteral("lp "))) << chamadas[0].toStdString();
    EXPECT_TRUE(chamadas[0].endsWith(QString::fromStdString(kChave4) + QStringLiteral(".pdf")));
}

TEST_F(ImpressaoTest, PreviewOpensTheManagersPdfAndAFailedDownloadOpensNothing)
{
    const QString pdf = U_ControleTipoDocumento::obterPastaTemporaria() + QString::fromStdString(kChave4) + QStringLiteral(".pdf");
    // Removes a copy left by another test, so the file read at the end must be the one downloaded
    // here.
    QFile::remove(pdf);
    short qtde = -1;
    auto t = tela();
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        s.B_Filtro->click();
        // Set between the two clicks, so the first download works and the second fails. One launch
        // in total proves that the failed one did not open the older file again, and that file
        // must still be a PDF afterwards.
        falha("nfe/imprime", edocsim::Failure::Reply, "http://192.0.2.7/cce.pdf");
        s.B_Filtro->click();   // silently
        s.B_Sair->click();
    });
    t->gerenciarCCE(4, qtde);
    ASSERT_EQ(chamadas.size(), 1) << chamadas.join('\n').toStdString();
    EXPECT_TRUE(chamadas[0].endsWith(pdf)) << chamadas[0].toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4).startsWith("%PDF"));
}

struct DownloadRuim {
    const char* nome;
    edocsim::Failure falha;
    const char* caminho;
    // "{base}" stands for the simulator's own address, which is known only while a test runs and
    // so cannot be written into a constant table.
    const char* texto;
};

class DownloadRuimTest : public ImpressaoTest, public ::testing::WithParamInterface<DownloadRuim> {};

TEST_P(DownloadRuimTest, FailedDownloadIsReportedAndNothingPrints)
{
    // Deleting the preferences selects the PDF way, the only one that downloads. The old file must
    // go too, or the check that none exists afterwards would mean nothing.
    host->execute("DELETE FROM KALVO.USUARIO_PREFERENCIAS");
    QFile::remove(U_ControleTipoDocumento::obterPastaTemporaria() + QString::fromStdString(kChave4) + QStringLiteral(".pdf"));
    const DownloadRuim& c = GetParam();
    std::string texto = c.texto;
    // 6 is the length of "{base}". Texts without the mark are used unchanged.
    if (const size_t at = texto.find("{base}"); at != std::string::npos) texto.replace(at, 6, sim.baseUrl());
    falha(c.caminho, c.falha, texto);
    bool falhou = false;
    imprime([&](auto& d) {
        try {
            // Called directly and not through a click, so that the exception arrives here and can
            // be noted. It must not leave the script, which still has to close the dialog.
            d.B_PrintClick();
        } catch (const std::exception&) {
            falhou = true;
        }
    });
    EXPECT_TRUE(falhou);
    EXPECT_TRUE(chamadas.isEmpty());
    EXPECT_FALSE(QFile::exists(U_ControleTipoDocumento::obterPastaTemporaria() + QString::fromStdString(kChave4) + QStringLiteral(".pdf")));
}

// Each case breaks a different condition of the download: another host, another scheme, the right
// host with content that is not a PDF, and no answer at all. In each one the print must fail with
// an exception, launch nothing and leave no file under the letter's name.
const DownloadRuim kDownloads[] = {
    {"foreign_address", edocsim::Failure::Reply, "nfe/imprime", "http://192.0.2.7/cce.pdf"},
    {"not_http", edocsim::Failure::Reply, "nfe/imprime", "file:///etc/passwd"},
    {"not_a_pdf", edocsim::Failure::Reply, "nfe/imprime", "{base}/_sim/health"},
    {"refused", edocsim::Failure::Refuse, "nfe/imprime", ""},
};
INSTANTIATE_TEST_SUITE_P(Casos, DownloadRuimTest, ::testing::ValuesIn(kDownloads),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
} // namespace ccetest
