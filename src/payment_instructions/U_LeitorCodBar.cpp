// The serial bar-code reader of the payment-instruction editor.
#include "payment_instructions/U_LeitorCodBar.h"

#include <map>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/db/Field.h"
#include "platform/core/Utf8.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace U_LeitorCodBar {

using plat::Variant;
using plat::serial::ComLed;
using plat::serial::FlowControl;
using plat::serial::Parity;
using plat::serial::StopBits;

// Turns lines arriving on a serial port into text in one of the editor's bar-code edits. The
// constructor ties the port to a packet splitter and to one light per row of the table, but leaves
// it closed. AbreLeitorCodBar opens it with the settings stored for the company and workstation.
// From then on a packet is trimmed, matched to the bank, payment kind and layout of the current
// instruction, and written into the edit of the name found. The editor must set the instruction
// callback for this to work, since without a row a code is dropped.
const char* const MensagemErroAbertura =
    "Problemas ao abrir conexão com o leitor de CodBar!\rVerifique as suas configurações no cadastro de parâmetros ou no botão "
    "\"Leitor\" desta Tela!";

// The bank comes as a double and is cut to a whole number, so 341.0 picks case 341. The names
// returned are looked up as object names, where capitals count: "edt" and "Edt" are different
// edits. An empty result makes the packet handler show its message instead of filling an edit.
QString EditDoCodigo(double banco, const QString& modalidade, const QString& leiaute)
{
    const bool cobranca = modalidade == u"11";
    switch (static_cast<int>(banco)) {
    case 1: return QStringLiteral("edtCodBarBB");
    case 33: return cobranca ? QStringLiteral("edtCodBarraSantanderCtaTriComCodigoBarra") : QStringLiteral("edtCodBarSantander");
    case 41: return cobranca ? QStringLiteral("EdtCodBarraBanrisulCtaTriComCodigoBarra") : QStringLiteral("edtBanrisulCodBarraTT");
    case 237:
        // The layout is tested before the payment kind. Bank 237 with kind "11" gives
        // ed_Codigo_Barra under another layout, and edtCodBarraBradescoCtaTriComCodigoBarra only
        // under "CNAB 240".
        if (leiaute != u"CNAB 240") return QStringLiteral("ed_Codigo_Barra");
        return cobranca ? QStringLiteral("edtCodBarraBradescoCtaTriComCodigoBarra") : QStringLiteral("edtCodBarBradesco");
    case 341: return QStringLiteral("edtCodBarItau");
    case 356: return QStringLiteral("edtCodBarReal");
    case 399: return QStringLiteral("edtCodBarHSBC");
    case 409: return QStringLiteral("edtCodBarUnb");
    case 422: return QStringLiteral("edtSafraCodBarraTT");
    case 637: return cobranca ? QStringLiteral("EdtCodBarraSofisaCtaTriComCodigoBarra") : QStringLiteral("edtSofisaCodBarraTT");
    case 745: return QStringLiteral("edtCodBarCtb");
    case 756: return cobranca ? QStringLiteral("EdtCodBarraSicoobCtaTriComCodigoBarra") : QStringLiteral("EdtCodBarraSicoob");
    default: return {};
    }
}

const std::vector<Luz>& Luzes()
{
    // Built once, at the first call. The order matters because a shared label is placed by the
    // first row that needs it: lblCodBarBrd serves ComLed1, 12, 13 and 14, and lblCodBarraItau
    // serves ComLed7, 9, 10 and 11.
    static const std::vector<Luz> l = {
        {"ComLed1", "lblCodBarBrd", "ed_Codigo_Barra"},
        {"ComLed2", "lblCodBarHSBC", "edtCodBarHSBC"},
        {"ComLed3", "lblCodBarBrasil", "edtCodBarBB"},
        {"ComLed4", "lblCodBarraReal", "edtCodBarReal"},
        {"ComLed5", "lblCodBarraUnb", "edtCodBarUnb"},
        {"ComLed6", "lblCodBarraCtb", "edtCodBarCtb"},
        {"ComLed7", "lblCodBarraItau", "edtCodBarItau"},
        {"ComLed8", "lblCodBarraSantander", "edtCodBarSantander"},
        {"ComLed9", "lblCodBarraItau", "edtCodBarBradesco"},
        {"ComLed10", "lblCodBarraItau", "edtCodBarraBradescoCtaTriComCodigoBarra"},
        {"ComLed11", "lblCodBarraItau", "edtCodBarraSantanderCtaTriComCodigoBarra"},
        {"ComLed12", "lblCodBarBrd", "edtSofisaCodBarraTT"},
        {"ComLed13", "lblCodBarBrd", "edtBanrisulCodBarraTT"},
        {"ComLed14", "lblCodBarBrd", "edtSafraCodBarraTT"},
        {"ComLedSicoob", "LblCodBarSicoob", "EdtCodBarraSicoob"},
        {"ComLedCtoSicoob", "LblCodBarCtoSicoob", "EdtCodBarraSicoobCtaTriComCodigoBarra"}};
    return l;
}

namespace {

using plat::u;

// Blanks and control characters off both ends.
QString aparado(const QString& s)
{
    // i ends on the first character to keep and f just past the last one. For a blank, "123" and a
    // tab, i is 1 and f is 4, so three characters are taken. Text of blanks alone leaves i equal
    // to f and gives an empty string; inner blanks stay.
    qsizetype i = 0, f = s.size();
    while (i < f && s.at(i).unicode() <= 32) ++i;
    while (f > i && s.at(f - 1).unicode() <= 32) --f;
    return s.mid(i, f - i);
}

} // namespace

// The editor is the QObject parent as well as the place where the widgets are searched, so its
// labels, edits and button must exist before this runs.
TLeitorCodBar::TLeitorCodBar(plat::ui::Form& editor) : QObject(&editor), editor_(editor)
{
    setObjectName(QStringLiteral("LeitorCodBar"));
    Q_ParametroPerifericos = C_EntryGrid::NovaQuery(&editor, "Q_ParametroPerifericos", {
        QStringLiteral("SELECT /*PRG #6018 */ * FROM KALVO_PCP.PARAMETRO_BALANCA"),
        QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa AND ESTACAO = :estacao")});
    ComDataPacketLeitor.setComPort(&ComPortLeitor);
    ComDataPacketLeitor.startString.clear();
    // A carriage return and line feed end a code. The reader has to send both, or its characters
    // are not delivered as a packet.
    ComDataPacketLeitor.stopString = QStringLiteral("\r\n");
    ComDataPacketLeitor.onPacket = [this](const QString& s) { plat::ui::runHandler([&] { ComDataPacketLeitorPacket(s); }); };

    // A light goes before its label when the screen has one, else after the bar-code edit of its
    // tab with a label of its own (lights that share a label share the first one made).
    std::map<QString, QLabel*> rotulos;
    for (const Luz& l : Luzes()) {
        const QString nome = QString::fromLatin1(l.label);
        QLabel* rotulo = rotulos.count(nome) ? rotulos[nome] : nullptr;
        // A label of the right name is taken over only if its text starts with "Leitor CodBar";
        // one with other text is left alone, as the light would overwrite it.
        if (!rotulo)
            if (auto* r = editor.findChild<QLabel*>(nome); r && r->text().startsWith(u"Leitor CodBar")) rotulo = r;
        QWidget* junto = rotulo ? static_cast<QWidget*>(rotulo) : editor.findChild<QLineEdit*>(QString::fromLatin1(l.edit));
        QWidget* pai = junto ? junto->parentWidget() : &editor;
        auto* caixa = junto ? qobject_cast<QBoxLayout*>(pai->layout()) : nullptr;
        auto* led = new ComLed(pai);
        led->setObjectName(QString::fromLatin1(l.led));
        // The light can be placed only if its neighbour sits directly in a box layout. With
        // another kind of layout caixa is null, and for a nested item indexOf gives -1.
        if (caixa && caixa->indexOf(junto) >= 0) {
            int i = caixa->indexOf(junto);
            if (rotulo && rotulo->parentWidget() == pai) {
                caixa->insertWidget(i, led);
            } else {
                // i moves on before each insertion: with the edit at 2, the light goes to 3 and
                // the new label to 4.
                caixa->insertWidget(++i, led);
                if (!rotulo) {
                    rotulo = new QLabel(QStringLiteral("Leitor CodBar"), pai);
                    // If the screen already uses the name, for instance for a label with other
                    // text, the new label gets the suffix "Leitor", so that a search by name still
                    // has one answer.
                    rotulo->setObjectName(editor.findChild<QObject*>(nome) ? nome + QStringLiteral("Leitor") : nome);
                    caixa->insertWidget(++i, rotulo);
                }
            }
        } else {
            // A child widget without a layout would show in the corner of its parent, so it is
            // hidden. It is still wired to the port below like the others.
            led->setVisible(false);
        }
        if (rotulo) rotulos[nome] = rotulo;
        // The lambda holds a guarded pointer because the label may be destroyed before the light;
        // it then reads as null, which ComLedChange accepts.
        QPointer<QLabel> alvo = rotulo;
        led->onChange = [this, alvo](ComLed&, bool on) { ComLedChange(alvo, on); };
        // Connected after onChange is set, so that a change raised by the connection can already
        // reach the label.
        led->setComPort(&ComPortLeitor);
        luzes_.push_back(led);
    }

    B_Leitor = editor.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Leitor"));
    if (B_Leitor) {
        B_Leitor->setText(QStringLiteral("&Leitor"));
        B_Leitor->setHint(u("Possibilita configurar o Dispositivo Óptico (Leitor CodBar)"));
        plat::ui::events(B_Leitor).onClick = [this](QWidget*) { B_LeitorClick(); };
    }
}

// The port is a member and is destroyed right after this body, while the lights belong to the
// editor's widgets and may live longer. A light that is already gone reads as null and is skipped.
TLeitorCodBar::~TLeitorCodBar()
{
    // The lights go with the editor's widgets; the port first forgets them.
    for (const QPointer<ComLed>& led : luzes_)
        if (led) led->setComPort(nullptr);
}

void TLeitorCodBar::ComLedChange(QLabel* label, bool on)
{
    if (label) label->setText(on ? QStringLiteral("Leitor CodBar ativado") : QStringLiteral("Leitor CodBar desativado"));
}

// Closes the port, loads the settings and opens it again, so it can be called repeatedly. A
// failure of the query or of the port ends in the same message and does not reach the caller.
void TLeitorCodBar::AbreLeitorCodBar()
{
    try {
        if (ComPortLeitor.connected()) ComPortLeitor.close();
        plat::db::Query& q = *Q_ParametroPerifericos;
        q.close();
        q.param(QStringLiteral("codigo_empresa")).setValue(U_KALVO::EmpresaAtual());
        q.param(QStringLiteral("estacao")).setValue(U_KALVO::NomeComputador().toUpper());
        q.open();
        // A workstation without a row simply has no reader: the port stays closed and no message
        // appears.
        if (q.isEmpty()) return;
        plat::serial::PortSettings& s = ComPortLeitor.settings;
        s.port = q.field(QStringLiteral("porta_leitor")).asString();
        const int velocidade = int(q.field(QStringLiteral("bits_segundos_leitor")).asFloat());
        // A speed outside the list leaves the former value in place; 57600, for example, is
        // ignored. Data bits outside 5 to 8 are treated the same way.
        if (QList<int>{2400, 4800, 9600, 14400, 19200, 38400}.contains(velocidade)) s.baudRate = velocidade;
        const int dados = int(q.field(QStringLiteral("bits_dados_leitor")).asFloat());
        if (dados >= 5 && dados <= 8) s.dataBits = dados;
        const double parada = q.field(QStringLiteral("Bits_Parada_leitor")).asFloat();
        // Here there is a fallback instead: a value other than 1 or 1.5 gives two stop bits.
        // Parity likewise falls to Space for a text not listed, while an unknown flow control
        // keeps the former setting.
        s.stopBits = parada == 1 ? StopBits::One : parada == 1.5 ? StopBits::OneAndHalf : StopBits::Two;
        const QString paridade = q.field(QStringLiteral("Paridade_leitor")).asString();
        s.parity = paridade == u"Nenhum" ? Parity::None
                   : paridade == u"Par"  ? Parity::Even
                   : paridade == u("Ímpar") ? Parity::Odd
                   : paridade == u"Marca" ? Parity::Mark
                                          : Parity::Space;
        const QString fluxo = q.field(QStringLiteral("Controle_Fluxo_leitor")).asString();
        if (fluxo == u"Nenhum") s.flowControl = FlowControl::None;
        else if (fluxo == u"Hardware") s.flowControl = FlowControl::Hardware;
        else if (fluxo == u"Software") s.flowControl = FlowControl::Software;
        ComDataPacketLeitor.startString.clear();
        ComDataPacketLeitor.stopString = QStringLiteral("\r\n");
        ComPortLeitor.open();
    } catch (const std::exception&) {
        plat::ui::messageDlg(u(MensagemErroAbertura), plat::ui::MsgType::Error, plat::ui::Btn::Ok);
    }
}

void TLeitorCodBar::ComDataPacketLeitorPacket(const QString& Str)
{
    const QString codigo = aparado(Str);
    // A hidden editor takes no code: its bound edits would put a browsed row into edit.
    if (!editor_.isVisible()) return;
    // The callback may be unset, and calling an empty std::function would throw.
    plat::db::DataSet* ds = instrucao ? instrucao() : nullptr;
    if (!ds || !ds->active()) return;
    const QString nome = EditDoCodigo(ds->field(QStringLiteral("CODIGO_BANCO_MODALIDADE")).asFloat(),
                                      ds->field(QStringLiteral("MODALIDADE_PAGAMENTO")).asString(),
                                      leiautePagfor ? leiautePagfor() : QString());
    auto* edit = nome.isEmpty() ? nullptr : editor_.findChild<QLineEdit*>(nome);
    // Reached both for a bank without an edit and for a name that the screen does not have.
    if (!edit) {
        plat::ui::messageDlg(u("Atenção!\rInforme o Banco da Modalidade para Ler o Codbar!"), plat::ui::MsgType::Error, plat::ui::Btn::Ok);
        return;
    }
    // As if typed: a bound edit stores it when left.
    edit->setText(codigo);
    // setText does not raise textEdited, which Qt keeps for the user's typing, so it is raised by
    // hand for whoever listens to it.
    emit edit->textEdited(codigo);
}

// The port is closed while the user sets it up. What is chosen is not written to the parameter
// table here, so the next AbreLeitorCodBar that finds a row applies the stored settings again.
void TLeitorCodBar::B_LeitorClick()
{
    try {
        if (ComPortLeitor.connected()) ComPortLeitor.close();
        ComPortLeitor.showSetupDialog(&editor_);
        // The port may already be open when the dialog returns, hence the test before opening it.
        if (!ComPortLeitor.connected()) ComPortLeitor.open();
    } catch (const std::exception&) {
        // The user sees the lights; a port that does not open is no error here.
    }
}

} // namespace U_LeitorCodBar
