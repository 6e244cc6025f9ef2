// The serial bar-code reader of the payment-instruction editor against a pseudo-terminal the
// test opens: the editor opened on a real instruction sets the port from the company's and
// workstation's row, codes written to the terminal arrive in the edit of the instruction's bank
// and payment kind, the lights and their labels, a port that does not open, a closed editor
// that takes no code, and the setup button.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <optional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QLabel>
#include "tests/support/LibraryTestSupport.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "payment_instructions/U_LeitorCodBar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "tests/payables/TituloPagarListaFixture.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace {

using plat::ui::MsgType;
using U_LeitorCodBar::TLeitorCodBar;
using TelaModalidade = U_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade;

// The controller side of a pseudo-terminal; the reader opens the other side as its port.
class Terminal {
public:
    // A pseudo-terminal's other side can be opened only after grantpt and unlockpt, so the name is
    // taken last. If a step fails porta_ stays empty, which a test can assert; a constructor
    // cannot stop the test itself. O_NOCTTY keeps the terminal from becoming the controlling one
    // of the test process.
    Terminal()
    {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        // ptsname returns a buffer that a later call may overwrite, so its text is copied into the
        // QString at once.
        if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0) porta_ = QString::fromLocal8Bit(ptsname(fd_));
    }
    ~Terminal()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    const QString& porta() const { return porta_; }
    // A short write counts as a failure too. ASSERT_EQ leaves just this function, so the caller
    // goes on and normally fails at its own wait.
    void escreve(const QByteArray& bytes) const { ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size()); }

private:
    int fd_ = -1;
    QString porta_;
};

// Processes events until the condition holds (false when it never did).
bool aguarda(const std::function<bool()>& condicao)
{
    // The condition is tested before the deadline, so one that already holds costs no event round,
    // and one fulfilled in the last round still counts. Events have to be processed here because
    // the reader lives in this same thread: a plain sleep would keep its data from being
    // delivered. After ten seconds the wait gives up.
    QDeadlineTimer prazo(10000);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The payment-instruction editor opened on an instruction of the packaging title EMB-3302
// through the title's detail, as the user opens it: its show opens the reader on the
// pseudo-terminal the test holds, set up as the workstation's port COM7.
class LeitorTest : public payablestest::TituloPelaListaTest {
protected:
    // The environment variable leads the port name COM7 to the pseudo-terminal and has to exist
    // before an editor is shown, since showing it opens the port. The instruction starts as bank
    // 1, kind 31; tests that need another combination call instrucao again before edita.
    LeitorTest() : porta("KALVO_PORTA_COM7", terminal.porta().toStdString()) { instrucao(1, "31"); }

    // Inserts the settings row of company 1 for this computer, the one the reader looks up, and so
    // must run before edita. The defaults describe a usual line of 9600 bits per second, 8 data
    // bits, one stop bit, no parity and no flow control. A test that leaves this call out has no
    // row.
    void parametros(const QString& porta, int velocidade = 9600, int dados = 8, double parada = 1, const char* paridade = "Nenhum",
                    const char* fluxo = "Nenhum")
    {
        host->execute("INSERT INTO KALVO_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR,"
                      " BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (1, :1, :2, :3, :4, :5, :6, :7)",
                      {U_KALVO::NomeComputador().toStdString(), porta.toStdString(), velocidade, dados, parada, std::string(paridade),
                       std::string(fluxo)});
    }
    // The instruction made one of the paying bank and payment kind, without a bar code.
    void instrucao(int banco, const char* modalidade)
    {
        // The bar code, the typeable line and its four blocks are cleared together, so whatever an
        // edit or the row holds later came from the reader. The row is 1753, the one edita
        // locates.
        host->execute("UPDATE KALVO_FIN.TITULO_PAGAR_MODALIDADE SET CODIGO_BANCO_MODALIDADE = :1, MODALIDADE_PAGAMENTO = :2,"
                      " CODIGO_BARRA_BOLETO = NULL, LINHA_DIGITAVEL_BOLETO = NULL, LINHA_DIGITAVEL_BLOCO1 = NULL,"
                      " LINHA_DIGITAVEL_BLOCO2 = NULL, LINHA_DIGITAVEL_BLOCO3 = NULL, LINHA_DIGITAVEL_BLOCO4 = NULL"
                      " WHERE ID_TITULO_PAGAR_MODALIDADE = 1753",
                      {banco, std::string(modalidade)});
    }
    // Opens the instruction in the editor and runs acao on the shown editor, which is then left
    // without saving; depois runs after it is closed, the title's detail still open.
    using Acao = std::function<void(TelaModalidade&, TLeitorCodBar&)>;
    // The action is registered first, then the click on SpeedButton2 opens the editor and the
    // action runs on it while it is shown. Back from the click, depois gets the same editor and
    // reader, now closed. If the action never ran, editor is still null and depois is skipped.
    void edita(const Acao& acao, const Acao& depois = {})
    {
        abre(1752, [&](U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d) {
            ASSERT_TRUE(d.Q_Titulo_Modalidade->locate(QStringLiteral("ID_TITULO_PAGAR_MODALIDADE"), plat::Variant(1753)));
            TelaModalidade* editor = nullptr;
            modal->then([&](plat::ui::Form& f) {
                editor = &dynamic_cast<TelaModalidade&>(f);
                TLeitorCodBar* leitor = leitorDe(*editor);
                ASSERT_TRUE(leitor);
                acao(*editor, *leitor);
                // An action may have closed the editor itself. Otherwise the changes are cancelled
                // before leaving, so the instruction in the database stays as instrucao made it.
                if (editor->isVisible()) {
                    editor->Cancela();
                    editor->B_Sair->click();
                }
            }, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"));
            d.SpeedButton2->click();
            if (depois && editor && leitorDe(*editor)) depois(*editor, *leitorDe(*editor));
        });
    }
    // The editor's reader, its packets counted from then on.
    TLeitorCodBar* leitorDe(TelaModalidade& e)
    {
        // A child that is missing or of another class gives null, which the callers assert.
        auto* leitor = dynamic_cast<TLeitorCodBar*>(e.findChild<QObject*>(QStringLiteral("LeitorCodBar")));
        // Wraps the packet handler once per reader. edita calls this for the action and again for
        // depois, and without the remembered pointer a second wrapping would count each packet
        // twice.
        if (leitor && leitor != contado) {
            contado = leitor;
            // The old handler is captured before the new one replaces it and is called after
            // counting, so the code still reaches the edit. Both happen within one event, so when
            // a wait sees the higher count the edit has been served too.
            leitor->ComDataPacketLeitor.onPacket = [this, entrega = leitor->ComDataPacketLeitor.onPacket](const QString& s) {
                ++pacotes;
                entrega(s);
            };
        }
        return leitor;
    }
    // Writes the bytes to the terminal and waits until the reader has cut `n` more packets.
    void envia(const QByteArray& bytes, int n = 1)
    {
        // The target is taken before writing, so packets from earlier writes cannot satisfy this
        // wait.
        const int esperados = pacotes + n;
        terminal.escreve(bytes);
        ASSERT_TRUE(aguarda([&] { return pacotes >= esperados; })) << "no packet came from " << terminal.porta().toStdString();
    }
    static QString texto(TelaModalidade& e, const char* edit)
    {
        // A missing edit gives a marker text instead of a null access, so a comparison fails with
        // the edit's name in its output. An edit that exists but is empty gives "", which tests
        // for dropped codes rely on.
        auto* w = e.ctl<QLineEdit>(edit);
        return w ? w->text() : QStringLiteral("<no edit %1>").arg(QLatin1String(edit));
    }
    static QString rotulo(TelaModalidade& e, const char* label)
    {
        auto* w = e.findChild<QLabel*>(QString::fromLatin1(label));
        return w ? w->text() : QStringLiteral("<no label %1>").arg(QLatin1String(label));
    }

    // Has to be declared before porta: members are initialised in this order, and the variable
    // takes its value from the terminal's name.
    Terminal terminal;
    kalvotest::EnvVar porta;
    TLeitorCodBar* contado = nullptr;
    // Counts on over the whole test and is not reset; waits work with differences.
    int pacotes = 0;
};

TEST_F(LeitorTest, ACodeWrittenToThePortArrivesInTheEditOfTheBankWithoutItsLineEnd)
{
    // Without a pseudo-terminal the name is empty and the rest would fail with misleading
    // messages, so the test stops here.
    ASSERT_FALSE(terminal.porta().isEmpty());
    parametros(QStringLiteral("COM7"));
    edita([&](TelaModalidade& e, TLeitorCodBar& leitor) {
        ASSERT_TRUE(leitor.ComPortLeitor.connected());
        for (const auto& l : U_LeitorCodBar::Luzes()) EXPECT_EQ(rotulo(e, l.label), "Leitor CodBar ativado") << l.label;
        envia("  23790001\t\r\n");
        EXPECT_EQ(texto(e, "edtCodBarBB"), "23790001") << "blanks and controls trimmed";
        // A code split across two reads is one code; the next replaces the first.
        terminal.escreve("00190");
        // Both writes must come out as one packet, ended by the line end. Had 00190 been cut off
        // as a packet of its own, the wait would end with that text in the edit and the comparison
        // would fail.
        envia("5555\r\n");
        EXPECT_EQ(texto(e, "edtCodBarBB"), "001905555");
        // A bank without a reader target drops the code with a message.
        e.linha()->field(QStringLiteral("CODIGO_BANCO_MODALIDADE")).setAsInteger(104);
        // The bank is changed in the row while the editor is open, which shows that the target is
        // chosen when a code arrives and not when the port opens. The message has to be announced
        // before the write that causes it.
        dialogs->expect(MsgType::Error, QString::fromUtf8("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"));
        envia("104\r\n");
        // Closing the port gives the label a third text: "ativado" while open, "desativado" after
        // closing, and the bare "Leitor CodBar" when no port was opened at all.
        leitor.ComPortLeitor.close();
        EXPECT_EQ(rotulo(e, "lblCodBarraItau"), "Leitor CodBar desativado");
    });
}

// Each bank's tab takes the code in the edit the reader names: the collection code (modality
// "11") of the five banks with that page, stored and decoded when the edit is left, and the slips
// of the banks whose lists come from the database.
struct CasoDestino {
    // nome becomes part of the test's name and so must be unique and made of letters and digits.
    // cobranca chooses which code is sent and whether decoding is checked after its arrival.
    const char* nome;
    int banco;
    const char* leiaute;   // the bank's electronic-payment layout
    const char* modalidade;
    const char* edit;
    bool cobranca;
};

// WithParamInterface adds the parameter to a fixture that is already a gtest Test; TestWithParam
// would bring in a second Test base.
class DestinoTest : public LeitorTest, public ::testing::WithParamInterface<CasoDestino> {};

TEST_P(DestinoTest, TheEditorTakesTheCodeInTheEditOfItsBankAndKind)
{
    const CasoDestino& c = GetParam();
    const QByteArray codigo = c.cobranca ? "82610000001234500582027011100000000730040001" : "23794168800003000000412090000007300100773100";
    // The layout, the bank and kind, and the port settings are all written before edita, because
    // the editor and its reader take them up when shown.
    host->execute("UPDATE KALVO_FIN.BANCO SET LEIAUTE_PAGFOR = :1 WHERE CODIGO_BANCO = :2", {std::string(c.leiaute), c.banco});
    instrucao(c.banco, c.modalidade);
    parametros(QStringLiteral("COM7"));
    edita([&](TelaModalidade& e, TLeitorCodBar& leitor) {
        ASSERT_TRUE(leitor.ComPortLeitor.connected());
        envia(codigo + "\r\n");
        EXPECT_EQ(texto(e, c.edit), QString::fromLatin1(codigo));
        // Slips end here: for them the arrival in the right edit is the point. Only collection
        // codes go on to be stored and decoded.
        if (!c.cobranca) return;
        auto* edit = e.ctl<QLineEdit>(c.edit);
        ASSERT_TRUE(edit && e.canFocus(edit)) << c.edit;
        // Arrival alone fills the text of the edit; the row is filled when the edit is left. The
        // focus is therefore put into it and moved on to DBEdit2. An edit that cannot take the
        // focus could not be left either, hence the assertion before.
        e.setActiveControl(edit);
        plat::ui::runHandler([&] { e.setActiveControl(e.DBEdit2); });
        plat::db::Query& l = *e.linha();
        // From 82610000001234500582027011100000000730040001 come the code itself, the value 123.45
        // from the cents 00000012345, and a line of 48 digits: the four 11-digit blocks, followed
        // by their check digits 5, 3, 0 and 2.
        EXPECT_EQ(l.field(QStringLiteral("CODIGO_BARRA_BOLETO")).asString(), QString::fromLatin1(codigo));
        EXPECT_DOUBLE_EQ(l.field(QStringLiteral("VALOR")).asFloat(), 123.45);
        EXPECT_EQ(l.field(QStringLiteral("LINHA_DIGITAVEL_BOLETO")).asString(),
                  QStringLiteral("826100000015234500582023701110000000007300400012"));
    });
}

// Bank 237 appears twice with kind 11: under CNAB 240 the code goes to the collection page, under
// CNAB 500 to ed_Codigo_Barra. That second case sends a slip code and checks its arrival only.
INSTANTIATE_TEST_SUITE_P(
    Bancos, DestinoTest,
    ::testing::Values(CasoDestino{"SantanderCollection", 33, "CNAB 240", "11", "edtCodBarraSantanderCtaTriComCodigoBarra", true},
                      CasoDestino{"BanrisulCollection", 41, "CNAB 240", "11", "EdtCodBarraBanrisulCtaTriComCodigoBarra", true},
                      CasoDestino{"BradescoCnab240Collection", 237, "CNAB 240", "11", "edtCodBarraBradescoCtaTriComCodigoBarra", true},
                      CasoDestino{"SofisaCollection", 637, "CNAB 240", "11", "EdtCodBarraSofisaCtaTriComCodigoBarra", true},
                      CasoDestino{"SicoobCollection", 756, "CNAB 240", "11", "EdtCodBarraSicoobCtaTriComCodigoBarra", true},
                      CasoDestino{"BradescoOtherLayout", 237, "CNAB 500", "11", "ed_Codigo_Barra", false},
                      CasoDestino{"BanrisulSlip", 41, "CNAB 240", "31", "edtBanrisulCodBarraTT", false},
                      CasoDestino{"SafraSlip", 422, "CNAB 240", "COB", "edtSafraCodBarraTT", false},
                      CasoDestino{"SofisaSlip", 637, "CNAB 240", "31", "edtSofisaCodBarraTT", false},
                      CasoDestino{"SicoobSlip", 756, "CNAB 240", "31", "EdtCodBarraSicoob", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(LeitorTest, AClosedEditorTakesNoCode)
{
    parametros(QStringLiteral("COM7"));
    edita([&](TelaModalidade& e, TLeitorCodBar& leitor) {
        ASSERT_TRUE(leitor.ComPortLeitor.connected());
        EXPECT_EQ(texto(e, "edtCodBarBB"), "");
    }, [&](TelaModalidade& e, TLeitorCodBar& leitor) {
        // Closing the editor leaves the port open; what arrives meanwhile is dropped.
        ASSERT_TRUE(leitor.ComPortLeitor.connected());
        // The wait for the packet makes the empty edit meaningful: the reader has received and cut
        // the code, so the text is missing because it was dropped and not because it is late.
        envia("11112222\r\n");
        EXPECT_EQ(texto(e, "edtCodBarBB"), "");
    });
}

TEST_F(LeitorTest, APortThatDoesNotOpenGivesTheMessageAndTheLightsStayOff)
{
    // A name that is a device path is used as it stands, so no variable redirects it, and the
    // device does not exist. The message is announced before edita because the port is opened
    // while the editor is being shown.
    parametros(QStringLiteral("/dev/kalvo-sem-leitor"));
    dialogs->expect(MsgType::Error, QString::fromUtf8("Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações"
                                                      " no cadastro de parâmetros ou no botão \"Leitor\" desta Tela!"));
    edita([&](TelaModalidade& e, TLeitorCodBar& leitor) {
        EXPECT_FALSE(leitor.ComPortLeitor.connected());
        // The label keeps its plain text, with neither "ativado" nor "desativado", since the port
        // changed state in neither direction.
        EXPECT_EQ(rotulo(e, "lblCodBarBrasil"), "Leitor CodBar");
        auto* luz = e.findChild<plat::serial::ComLed*>(QStringLiteral("ComLed3"));
        ASSERT_TRUE(luz);
        EXPECT_FALSE(luz->state());
    });
}

// parametros is left out, so no row exists for this computer. That counts as having no reader and
// not as an error, and no message is announced here.
TEST_F(LeitorTest, WithoutASettingsRowThePortStaysClosedQuietly)
{
    edita([&](TelaModalidade&, TLeitorCodBar& leitor) { EXPECT_FALSE(leitor.ComPortLeitor.connected()); });
}

// The first five values after the name are written to the settings row; the Aplicada and Aplicado
// fields are what the port must then be set to, which differs where a stored value is not
// recognised.
struct CasoAjuste {
    const char* nome;
    int velocidade, dados;
    double parada;
    const char* paridade;
    const char* fluxo;
    int velocidadeAplicada, dadosAplicados;
    plat::serial::StopBits paradaAplicada;
    plat::serial::Parity paridadeAplicada;
    plat::serial::FlowControl fluxoAplicado;
};

class AjusteTest : public LeitorTest, public ::testing::WithParamInterface<CasoAjuste> {};

TEST_P(AjusteTest, TheStoredRowSetsThePort)
{
    using namespace plat::serial;
    const CasoAjuste& c = GetParam();
    parametros(QStringLiteral("COM7"), c.velocidade, c.dados, c.parada, c.paridade, c.fluxo);
    edita([&](TelaModalidade&, TLeitorCodBar& leitor) {
        EXPECT_TRUE(leitor.ComPortLeitor.connected());
        const PortSettings& s = leitor.ComPortLeitor.settings;
        // The setting keeps the stored name COM7; the translation into a device happens when the
        // port is opened and does not show here.
        EXPECT_EQ(s.port, "COM7");
        EXPECT_EQ(s.baudRate, c.velocidadeAplicada);
        EXPECT_EQ(s.dataBits, c.dadosAplicados);
        EXPECT_EQ(s.stopBits, c.paradaAplicada);
        EXPECT_EQ(s.parity, c.paridadeAplicada);
        EXPECT_EQ(s.flowControl, c.fluxoAplicado);
    });
}

using plat::serial::FlowControl;
using plat::serial::Parity;
using plat::serial::StopBits;
// Unknown values fall back in two ways. Speed 600, 9 data bits and flow "Xon" leave the design's
// setting alone, while stop bits other than 1 and 1.5 become two, as 3 does, and an unmatched
// parity becomes Space. The match is case-sensitive: "Par" is even parity, "par" is Space.
INSTANTIATE_TEST_SUITE_P(
    Linhas, AjusteTest,
    ::testing::Values(
        CasoAjuste{"AsStored", 19200, 7, 1.5, "Par", "Software", 19200, 7, StopBits::OneAndHalf, Parity::Even, FlowControl::Software},
        // Values outside the lists keep the design's 9600, 8 bits and CTS hand-shake.
        CasoAjuste{"UnknownSpeedBitsAndFlowKeepTheDesign", 600, 9, 2, "Marca", "Xon", 9600, 8, StopBits::Two, Parity::Mark,
                   FlowControl::Hardware},
        CasoAjuste{"OtherStopBitsAndParityCase", 4800, 5, 3, "par", "Nenhum", 4800, 5, StopBits::Two, Parity::Space, FlowControl::None},
        CasoAjuste{"OddParity", 2400, 6, 1, "Ímpar", "Hardware", 2400, 6, StopBits::One, Parity::Odd, FlowControl::Hardware}),
    [](const auto& info) { return std::string(info.param.nome); });

// Checks the choice of the edit as a plain function, without editor, database or port. The layout
// matters for bank 237, where kind 11 has two targets. Bank 104 gives an empty name, the case in
// which the editor shows its message and drops the code.
TEST(LeitorDestino, EachBankAndKindHasItsEdit)
{
    using U_LeitorCodBar::EditDoCodigo;
    struct Caso { double banco; const char* modalidade; const char* leiaute; const char* edit; };
    const Caso casos[] = {{1, "11", "", "edtCodBarBB"},
                          {1, "01", "", "edtCodBarBB"},
                          {33, "11", "", "edtCodBarraSantanderCtaTriComCodigoBarra"},
                          {33, "31", "", "edtCodBarSantander"},
                          {41, "11", "", "EdtCodBarraBanrisulCtaTriComCodigoBarra"},
                          {237, "11", "CNAB 240", "edtCodBarraBradescoCtaTriComCodigoBarra"},
                          {237, "31", "CNAB 240", "edtCodBarBradesco"},
                          {237, "11", "CNAB 500", "ed_Codigo_Barra"},
                          {422, "11", "", "edtSafraCodBarraTT"},
                          {637, "31", "", "edtSofisaCodBarraTT"},
                          {756, "11", "", "EdtCodBarraSicoobCtaTriComCodigoBarra"},
                          {756, "31", "", "EdtCodBarraSicoob"},
                          {104, "11", "", ""}};
    for (const Caso& c : casos)
        EXPECT_EQ(EditDoCodigo(c.banco, QString::fromLatin1(c.modalidade), QString::fromLatin1(c.leiaute)), QString::fromLatin1(c.edit))
            << c.banco << " " << c.modalidade << " " << c.leiaute;
    EXPECT_EQ(plat::serial::deviceOf(QStringLiteral("/dev/ttyUSB0")), "/dev/ttyUSB0");
    // Removes the variable, so a setting on the machine running the test cannot change the result.
    // COM names count from 1 and serial devices from 0, hence COM3 is /dev/ttyS2.
    kalvotest::EnvVar semAjuste("KALVO_PORTA_COM3", std::nullopt);
    EXPECT_EQ(plat::serial::deviceOf(QStringLiteral("COM3")), "/dev/ttyS2");
}

// No settings row exists, so the port starts closed and what opens it is the dialog. The action
// for the dialog is registered before the click on B_Leitor that brings it up.
TEST_F(LeitorTest, TheReaderButtonOpensThePortChosenInTheSetupDialog)
{
    edita([&](TelaModalidade& e, TLeitorCodBar& leitor) {
        ASSERT_FALSE(leitor.ComPortLeitor.connected());
        modal->then([&](plat::ui::Form& f) {
            auto* porta = f.findChild<plat::ui::ComboBox*>(QStringLiteral("Porta"));
            ASSERT_NE(porta, nullptr);
            // The device path is typed into the combo box, as a pseudo-terminal need not be among
            // the listed ports. The setting afterwards holds this path itself and not a COM name.
            porta->setEditText(terminal.porta());
            f.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }, QStringLiteral("F_ComPortSetup"));
        e.B_Leitor->click();
        EXPECT_TRUE(leitor.ComPortLeitor.connected());
        EXPECT_EQ(leitor.ComPortLeitor.settings.port, terminal.porta());
        envia("4444\r\n");
        EXPECT_EQ(texto(e, "edtCodBarBB"), "4444");
    });
}

// The payment-instruction editor itself: shown on a new Banco do Brasil instruction of a demo
// title, it opens the reader and its bar-code edit takes what the terminal sends.
class LeitorNoEditorTest : public payablestest::TituloPelaListaTest {
protected:
    // Prepares the same port as the fixture above but leaves the demo data's instructions alone:
    // its test inserts a new one. The row is written here because the editor reads it when shown.
    LeitorNoEditorTest() : porta("KALVO_PORTA_COM7", terminal.porta().toStdString())
    {
        host->execute("INSERT INTO KALVO_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR,"
                      " BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (1, :1, 'COM7', 9600, 8, 1, 'Nenhum', 'Nenhum')",
                      {U_KALVO::NomeComputador().toStdString()});
    }
    // Declared before porta, whose initial value is this terminal's name.
    Terminal terminal;
    kalvotest::EnvVar porta;
};

TEST_F(LeitorNoEditorTest, TheEditorsBarCodeEditTakesTheCodeSentToThePort)
{
    using U_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade;
    abre(1751, [&](U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d) {
        TF_Titulo_Pagar_Detalhe_Modalidade* e = U_Titulo_Pagar_Detalhe_Modalidade::Editor();
        ASSERT_TRUE(e);
        plat::db::Query& l = *d.Q_Titulo_Modalidade;
        auto antes = l.afterInsert;
        // Bank and kind are set in the row's own insert event, after the handler already there, so
        // they are in place before the editor shows the new row and a code arrives.
        l.afterInsert = [&, antes](plat::db::DataSet& ds) {
            if (antes) antes(ds);
            l.field(QStringLiteral("CODIGO_BANCO_MODALIDADE")).setAsInteger(1);
            l.field(QStringLiteral("MODALIDADE_PAGAMENTO")).setAsString(QStringLiteral("31"));
        };
        modal->then([&](plat::ui::Form&) {
            auto* leitor = dynamic_cast<TLeitorCodBar*>(e->findChild<QObject*>(QStringLiteral("LeitorCodBar")));
            ASSERT_TRUE(leitor);
            EXPECT_TRUE(leitor->ComPortLeitor.connected());
            auto* luz = e->findChild<plat::serial::ComLed*>(QStringLiteral("ComLed3"));
            ASSERT_TRUE(luz);
            EXPECT_TRUE(luz->state());
            auto* rotulo = e->findChild<QLabel*>(QStringLiteral("lblCodBarBrasil"));
            ASSERT_TRUE(rotulo);
            EXPECT_EQ(rotulo->text(), "Leitor CodBar ativado");
            auto* edit = e->findChild<QLineEdit*>(QStringLiteral("edtCodBarBB"));
            ASSERT_TRUE(edit);
            terminal.escreve("00190000090281301801600012345678912340000010000\r\n");
            // The packet handler is not wrapped in this fixture, so the wait watches the edit
            // itself. The text sent is a typeable line of 47 digits; it arrives unchanged, without
            // conversion to a bar code.
            EXPECT_TRUE(aguarda([&] { return !edit->text().isEmpty(); }));
            EXPECT_EQ(edit->text(), "00190000090281301801600012345678912340000010000");
            // The inserted row is cancelled before leaving, so the demo title does not gain an
            // instruction. In Browse state there is nothing to cancel.
            if (l.state() != plat::db::DataSetState::Browse) l.cancel();
            if (e->isVisible()) e->B_Sair->click();
        });
        // Inserts the row and shows the editor, so the event handler and the action must both be
        // registered by now.
        e->NovoRegistro(l);
        // Puts the former handler back, so later inserts in this data set no longer get bank 1 and
        // kind 31.
        l.afterInsert = antes;
    });
}

} // namespace
