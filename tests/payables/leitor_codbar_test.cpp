// The serial bar-code reader against a pseudo-terminal the test opens: the port set from the
// company's and workstation's row, codes written to the terminal arriving in the edit of the
// instruction's bank, the lights and their labels, a port that does not open, a hidden editor
// that takes no code, and the setup button.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <optional>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include "frame/C_EntryGrid.h"
#include "frame/LibraryTestSupport.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "payables/U_LeitorCodBar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "tests/payables/TituloPagarListaFixture.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace {

using plat::ui::MsgType;
using U_LeitorCodBar::TLeitorCodBar;

// The controller side of a pseudo-terminal; the reader opens the other side as its port.
class Terminal {
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // other side cannot be opened until grantpt and unlockpt have succeeded, so its path is taken
    // after them; if a step fails the path stays empty.
    Terminal()
    {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ >= 0 && grantpt(fd_) == 0 && unlockpt(fd_) == 0) porta_ = QString::fromLocal8Bit(ptsname(fd_));
    }
    ~Terminal()
    {
        // The descriptor is still -1 when the terminal could not be opened, and then there is
        // nothing to close.
        if (fd_ >= 0) ::close(fd_);
    }
    const QString& porta() const { return porta_; }
    // A short write fails the test as well. The assertion leaves this function alone, so the
    // caller carries on after a failure.
    void escreve(const QByteArray& bytes) const { ASSERT_EQ(::write(fd_, bytes.constData(), size_t(bytes.size())), bytes.size()); }

private:
    int fd_ = -1;
    QString porta_;
};

// Processes events until the condition holds (false when it never did).
bool aguarda(const std::function<bool()>& condicao)
{
    // Ten seconds is the limit for a failing case; a condition that comes true ends the wait at
    // once.
    QDeadlineTimer prazo(10000);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // processing events.
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        // Waiting by processing events, not by sleeping, lets the reader's handlers run in this
        // thread meanwhile.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What the reader needs of the instruction editor: the bar-code edits of the tabs, the lights'
// labels, the reader button and the instruction row (bank and payment kind).
class EditorDeTeste : public plat::ui::Form {
public:
    EditorDeTeste() : Form(nullptr, QStringLiteral("F_Titulo_Pagar_Detalhe_Modalidade"))
    {
        auto* linha = new QHBoxLayout(this);
        // The reader finds its target by object name, so these names must match what EditDoCodigo
        // returns for the banks used in the tests.
        for (const char* nome : {"edtCodBarBB", "edtCodBarraBradescoCtaTriComCodigoBarra", "edtCodBarBradesco", "ed_Codigo_Barra",
                                 "EdtCodBarraSicoob"}) {
            auto* e = new plat::ui::Edit(this);
            e->setObjectName(QString::fromLatin1(nome));
            linha->addWidget(e);
        }
        for (const auto& l : U_LeitorCodBar::Luzes()) {
            // Entries of the table may share a label; creating it once keeps the lookup by name
            // unambiguous.
            if (findChild<QLabel*>(QString::fromLatin1(l.label))) continue;
            auto* r = new QLabel(QStringLiteral("Leitor CodBar"), this);
            r->setObjectName(QString::fromLatin1(l.label));
            linha->addWidget(r);
        }
        B_Leitor = new plat::ui::ToolButton(QString(), this);
        B_Leitor->setObjectName(QStringLiteral("B_Leitor"));
        linha->addWidget(B_Leitor);
        // Selecting the two parameters from DUAL gives an instruction row with any bank and kind,
        // without a stored title.
        Q_Titulo_Modalidade = C_EntryGrid::NovaQuery(this, "Q_Titulo_Modalidade", {
            QStringLiteral("SELECT :BANCO CODIGO_BANCO_MODALIDADE, :MODALIDADE MODALIDADE_PAGAMENTO FROM DUAL")});
    }
    // The query is closed first and opened again last, so that the row is fetched with the new
    // parameter values.
    void instrucao(int banco, const char* modalidade)
    {
        Q_Titulo_Modalidade->close();
        Q_Titulo_Modalidade->param(QStringLiteral("BANCO")).setValue(plat::Variant(banco));
        Q_Titulo_Modalidade->param(QStringLiteral("MODALIDADE")).setValue(QString::fromLatin1(modalidade));
        Q_Titulo_Modalidade->open();
    }
    // The name must be that of an edit created in the constructor, because the lookup result is
    // used without a null check.
    QString texto(const char* edit) const { return findChild<QLineEdit*>(QString::fromLatin1(edit))->text(); }
    QString rotulo(const char* label) const { return findChild<QLabel*>(QString::fromLatin1(label))->text(); }

    plat::ui::ToolButton* B_Leitor;
    plat::db::Query* Q_Titulo_Modalidade;
};

// Sets up a reader on the test editor, with COM7 directed to the pseudo-terminal through an
// environment variable. The port is left closed so that each test chooses the settings it opens
// with.
class LeitorTest : public librarytest::LibraryTest {
protected:
    LeitorTest() : LibraryTest(true), porta("KALVO_PORTA_COM7", terminal.porta().toStdString())
    {
        sync();
        // An exception reaching the handler is recorded as a test failure together with its text.
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        editor = plat::ui::createForm<EditorDeTeste>();
        leitor = new TLeitorCodBar(*editor);
        // The reader gets functions instead of values, so a test can change the bank or the layout
        // between two codes and the next code follows the change.
        leitor->instrucao = [this] { return editor->Q_Titulo_Modalidade; };
        leitor->leiautePagfor = [this] { return leiaute; };
        // Wraps the reader's own handler to count packets. The original is captured before the
        // member is replaced and is still called, so delivery works as usual.
        leitor->ComDataPacketLeitor.onPacket = [this, entrega = leitor->ComDataPacketLeitor.onPacket](const QString& s) {
            // Counted before delivery, so a code that is dropped or refused also ends the wait in
            // envia.
            ++pacotes;
            entrega(s);
        };
        // Bank 1 is the starting case, whose target is edtCodBarBB.
        editor->instrucao(1, "11");
        // The editor has to be visible, because a hidden one takes no code.
        editor->show();
    }
    ~LeitorTest() override { delete editor; }

    // Stores the reader's settings for company 1, the one selected in the constructor, and for
    // this computer's name. It has to run before the port is opened, and its defaults suit tests
    // that are not about the line settings.
    void parametros(const QString& porta, int velocidade = 9600, int dados = 8, double parada = 1, const char* paridade = "Nenhum",
                    const char* fluxo = "Nenhum")
    {
        host->execute("INSERT INTO KALVO_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR,"
                      " BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (1, :1, :2, :3, :4, :5, :6, :7)",
                      {U_KALVO::NomeComputador().toStdString(), porta.toStdString(), velocidade, dados, parada, std::string(paridade),
                       std::string(fluxo)});
    }
    // Writes the bytes to the terminal and waits until the reader has cut `n` more packets.
    void envia(const QByteArray& bytes, int n = 1)
    {
        // The target is fixed before writing, so packets counted earlier cannot satisfy this wait.
        const int esperados = pacotes + n;
        terminal.escreve(bytes);
        ASSERT_TRUE(aguarda([&] { return pacotes >= esperados; })) << "no packet came from " << terminal.porta().toStdString();
    }

    // Has to stay above porta: members are built in order of declaration, and the variable takes
    // its value from the terminal's path.
    Terminal terminal;
    kalvotest::EnvVar porta;
    std::optional<plat::ui::ScopedExceptionHandler> erros;
    EditorDeTeste* editor = nullptr;
    TLeitorCodBar* leitor = nullptr;
    // Used for Bradesco, bank 237, where the layout decides between two edits.
    QString leiaute = QStringLiteral("CNAB 240");
    int pacotes = 0;
};

TEST_F(LeitorTest, ACodeWrittenToThePortArrivesInTheEditOfTheBankWithoutItsLineEnd)
{
    // Without a pseudo-terminal the remaining steps mean nothing, so the test ends here.
    ASSERT_FALSE(terminal.porta().isEmpty());
    parametros(QStringLiteral("COM7"));
    // Before the first opening the labels carry neither "ativado" nor "desativado".
    EXPECT_EQ(editor->rotulo("lblCodBarBrasil"), "Leitor CodBar");
    leitor->AbreLeitorCodBar();
    ASSERT_TRUE(leitor->ComPortLeitor.connected());
    for (const auto& l : U_LeitorCodBar::Luzes()) EXPECT_EQ(editor->rotulo(l.label), "Leitor CodBar ativado") << l.label;
    envia("  23790001\t\r\n");
    EXPECT_EQ(editor->texto("edtCodBarBB"), "23790001") << "blanks and controls trimmed";
    // A code split across two reads is one code; the next replaces the first.
    terminal.escreve("00190");
    // The first piece has no line end and so makes no packet by itself; one packet is awaited for
    // both pieces together.
    envia("5555\r\n");
    EXPECT_EQ(editor->texto("edtCodBarBB"), "001905555");
    // Bradesco collection under CNAB 240, then another layout.
    editor->instrucao(237, "11");
    envia("237911\r\n");
    EXPECT_EQ(editor->texto("edtCodBarraBradescoCtaTriComCodigoBarra"), "237911");
    leiaute = QStringLiteral("CNAB 500");
    envia("237500\r\n");
    EXPECT_EQ(editor->texto("ed_Codigo_Barra"), "237500");
    // A bank without a reader target drops the code with a message.
    editor->instrucao(104, "01");
    // Registered before the code is sent, since the message appears while the packet is being
    // delivered.
    dialogs->expect(MsgType::Error, QString::fromUtf8("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"));
    envia("104\r\n");
    leitor->ComPortLeitor.close();
    // After a close the label reads "desativado", which differs from the plain text it had before
    // the port was first opened.
    EXPECT_EQ(editor->rotulo("lblCodBarraItau"), "Leitor CodBar desativado");
}

// The port keeps reading while the editor is hidden, so envia still sees the packet. The code is
// dropped, not kept for later: once the editor is shown again, the edit holds just the second
// code.
TEST_F(LeitorTest, AHiddenEditorTakesNoCode)
{
    parametros(QStringLiteral("COM7"));
    leitor->AbreLeitorCodBar();
    ASSERT_TRUE(leitor->ComPortLeitor.connected());
    editor->hide();
    envia("11112222\r\n");
    EXPECT_EQ(editor->texto("edtCodBarBB"), "");
    editor->show();
    envia("33334444\r\n");
    EXPECT_EQ(editor->texto("edtCodBarBB"), "33334444");
}

// The stored port is a device path that does not exist, so opening fails, the message is shown and
// neither label nor light changes.
TEST_F(LeitorTest, APortThatDoesNotOpenGivesTheMessageAndTheLightsStayOff)
{
    parametros(QStringLiteral("/dev/kalvo-sem-leitor"));
    dialogs->expect(MsgType::Error, QString::fromUtf8("Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações"
                                                      " no cadastro de parâmetros ou no botão \"Leitor\" desta Tela!"));
    leitor->AbreLeitorCodBar();
    EXPECT_FALSE(leitor->ComPortLeitor.connected());
    EXPECT_EQ(editor->rotulo("lblCodBarBrasil"), "Leitor CodBar");
    EXPECT_FALSE(editor->findChild<plat::serial::ComLed*>(QStringLiteral("ComLed3"))->state());
}

// No settings row was stored and no message is expected: a workstation without a reader is not an
// error.
TEST_F(LeitorTest, WithoutASettingsRowThePortStaysClosedQuietly)
{
    leitor->AbreLeitorCodBar();
    EXPECT_FALSE(leitor->ComPortLeitor.connected());
}

// The first group of fields is the row as stored, the second the settings the port must end up
// with.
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

// The fixture already carries the googletest base, so the cases come in through
// WithParamInterface.
class AjusteTest : public LeitorTest, public ::testing::WithParamInterface<CasoAjuste> {};

TEST_P(AjusteTest, TheStoredRowSetsThePort)
{
    using namespace plat::serial;
    const CasoAjuste& c = GetParam();
    parametros(QStringLiteral("COM7"), c.velocidade, c.dados, c.parada, c.paridade, c.fluxo);
    leitor->AbreLeitorCodBar();
    EXPECT_TRUE(leitor->ComPortLeitor.connected());
    const PortSettings& s = leitor->ComPortLeitor.settings;
    // The settings keep the name COM7 as stored; the terminal's path takes its place when the
    // device is opened.
    EXPECT_EQ(s.port, "COM7");
    EXPECT_EQ(s.baudRate, c.velocidadeAplicada);
    EXPECT_EQ(s.dataBits, c.dadosAplicados);
    EXPECT_EQ(s.stopBits, c.paradaAplicada);
    EXPECT_EQ(s.parity, c.paridadeAplicada);
    EXPECT_EQ(s.flowControl, c.fluxoAplicado);
}

using plat::serial::FlowControl;
using plat::serial::Parity;
using plat::serial::StopBits;
// A speed of 600 is not in the list and leaves 9600, 9 data bits leave 8, and "Xon" leaves the
// hardware hand-shake. Stop bits and parity behave differently: 3 stop bits end as two, and "par"
// in lower case is not taken for "Par" and ends as Space, so the comparison depends on case. Each
// case is named after its first field, which must therefore hold nothing but letters, digits or
// underscores.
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

// For several banks the payment kind picks the edit: Santander, 33, has one for "11" and another
// for "31". Bank 1 uses the same edit for both kinds, and for 237 the layout counts too. Bank 104
// has no edit and gives an empty name, the case in which the reader shows its message.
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
    // A device path is used as it is, without translation.
    EXPECT_EQ(plat::serial::deviceOf(QStringLiteral("/dev/ttyUSB0")), "/dev/ttyUSB0");
    // The variable is unset for this check so that the built-in rule applies: COM ports count from
    // 1 and the ttyS devices from 0, so COM3 is ttyS2.
    kalvotest::EnvVar semAjuste("KALVO_PORTA_COM3", std::nullopt);
    EXPECT_EQ(plat::serial::deviceOf(QStringLiteral("COM3")), "/dev/ttyS2");
}

// No settings row is stored, so the port can come from nowhere but the setup dialog.
TEST_F(LeitorTest, TheReaderButtonOpensThePortChosenInTheSetupDialog)
{
    ASSERT_FALSE(leitor->ComPortLeitor.connected());
    // Queued before the click on the button, which does not return until the setup dialog has
    // closed. The form name ties the action to that dialog.
    modal->then([&](plat::ui::Form& f) {
        auto* porta = f.findChild<plat::ui::ComboBox*>(QStringLiteral("Porta"));
        ASSERT_NE(porta, nullptr);
        // The terminal's path is typed into the box, as it need not be among the ports listed
        // there.
        porta->setEditText(terminal.porta());
        f.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }, QStringLiteral("F_ComPortSetup"));
    editor->B_Leitor->click();
    EXPECT_TRUE(leitor->ComPortLeitor.connected());
    EXPECT_EQ(leitor->ComPortLeitor.settings.port, terminal.porta());
    // A code is sent as well, to show that the port opened from the dialog delivers like one
    // opened from the stored row.
    envia("4444\r\n");
    EXPECT_EQ(editor->texto("edtCodBarBB"), "4444");
}

// The payment-instruction editor itself: shown on a new Banco do Brasil instruction of a demo
// title, it opens the reader and its bar-code edit takes what the terminal sends.
class LeitorNoEditorTest : public payablestest::TituloPelaListaTest {
protected:
    LeitorNoEditorTest() : porta("KALVO_PORTA_COM7", terminal.porta().toStdString())
    {
        // Stored in the constructor because the editor opens the reader while it is being shown,
        // and the row must exist by then.
        host->execute("INSERT INTO KALVO_PCP.PARAMETRO_BALANCA (CODIGO_EMPRESA, ESTACAO, PORTA_LEITOR, BITS_SEGUNDOS_LEITOR, BITS_DADOS_LEITOR,"
                      " BITS_PARADA_LEITOR, PARIDADE_LEITOR, CONTROLE_FLUXO_LEITOR) VALUES (1, :1, 'COM7', 9600, 8, 1, 'Nenhum', 'Nenhum')",
                      {U_KALVO::NomeComputador().toStdString()});
    }
    Terminal terminal;
    // Declared after the terminal, whose path it takes when it is built.
    kalvotest::EnvVar porta;
};

TEST_F(LeitorNoEditorTest, TheEditorsBarCodeEditTakesTheCodeSentToThePort)
{
    using U_Titulo_Pagar_Detalhe_Modalidade::TF_Titulo_Pagar_Detalhe_Modalidade;
    abre(1751, [&](U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& d) {
        TF_Titulo_Pagar_Detalhe_Modalidade* e = U_Titulo_Pagar_Detalhe_Modalidade::Editor();
        ASSERT_TRUE(e);
        plat::db::Query& l = *d.Q_Titulo_Modalidade;
        // Kept so that the query's own handler can still run and be put back at the end.
        auto antes = l.afterInsert;
        // The original handler runs first, so its defaults cannot overwrite the bank and kind set
        // here. Both are set during the insert, before the editor is shown, so that it opens on
        // bank 1.
        l.afterInsert = [&, antes](plat::db::DataSet& ds) {
            if (antes) antes(ds);
            l.field(QStringLiteral("CODIGO_BANCO_MODALIDADE")).setAsInteger(1);
            l.field(QStringLiteral("MODALIDADE_PAGAMENTO")).setAsString(QStringLiteral("31"));
        };
        // Registered before NovoRegistro, which shows the editor and returns after it has been
        // closed.
        modal->then([&](plat::ui::Form&) {
            // The reader is looked up by name among the editor's children, and the cast confirms
            // its type.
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
            // There is no packet counter here, so the wait is for the edit to receive text.
            EXPECT_TRUE(aguarda([&] { return !edit->text().isEmpty(); }));
            EXPECT_EQ(edit->text(), "00190000090281301801600012345678912340000010000");
            // The new row is cancelled before leaving, so nothing is stored and the editor has no
            // pending change to ask about.
            if (l.state() != plat::db::DataSetState::Browse) l.cancel();
            if (e->isVisible()) e->B_Sair->click();
        });
        e->NovoRegistro(l);
        // Puts the query's handler back, so that a later insert does not receive the test's bank
        // and kind.
        l.afterInsert = antes;
    });
}

} // namespace
