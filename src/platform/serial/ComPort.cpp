/*
 * Runs a serial port on a worker thread and turns its byte stream into text packets and connection
 * changes for the application's thread. Bytes read on the worker are queued to the application
 * object, go through received() to the attached packets, and leave as text through onPacket; a
 * resource error takes the same queued route to lost(). Opening and closing block the caller until
 * the worker is done, so results can come back through references. All state changes pass through
 * setConnected(), which tells the listeners, the lights among them.
 */
#include "platform/serial/ComPort.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <QVBoxLayout>
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace plat::serial {

// The name is trimmed and matched in any case, so " com3 " without an override gives /dev/ttyS2.
// COM0 is held at ttyS0, the same device as COM1, and a name that does not match comes back
// untouched.
QString deviceOf(const QString& port)
{
    static const QRegularExpression com(QStringLiteral("^COM(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(port.trimmed());
    if (!m.hasMatch()) return port;
    const int n = m.captured(1).toInt();
    // The variable name is built from the parsed number, so "COM03" also looks up
    // KALVO_PORTA_COM3.
    const QString ajuste = qEnvironmentVariable(qPrintable(QStringLiteral("KALVO_PORTA_COM%1").arg(n)));
    if (!ajuste.trimmed().isEmpty()) return ajuste.trimmed();
    return QStringLiteral("/dev/ttyS%1").arg(n > 0 ? n - 1 : 0);
}

namespace {

QSerialPort::Parity paridade(Parity p)
{
    switch (p) {
    case Parity::None: return QSerialPort::NoParity;
    case Parity::Even: return QSerialPort::EvenParity;
    case Parity::Odd: return QSerialPort::OddParity;
    case Parity::Mark: return QSerialPort::MarkParity;
    case Parity::Space: break;
    }
    return QSerialPort::SpaceParity;
}

QSerialPort::StopBits parada(StopBits s)
{
    switch (s) {
    case StopBits::One: return QSerialPort::OneStop;
    case StopBits::OneAndHalf: return QSerialPort::OneAndHalfStop;
    case StopBits::Two: break;
    }
    return QSerialPort::TwoStop;
}

QSerialPort::FlowControl fluxo(FlowControl f)
{
    switch (f) {
    case FlowControl::None: return QSerialPort::NoFlowControl;
    case FlowControl::Hardware: return QSerialPort::HardwareControl;
    case FlowControl::Software: break;
    }
    return QSerialPort::SoftwareControl;
}

} // namespace

// The port lives on the reading thread; the user-interface thread reaches it through blocking
// calls and hears of it through queued ones.
struct ComPort::Worker {
    QThread thread;
    // Lives on the worker thread and only gives run() a target there.
    QObject* ctx = nullptr;
    // Created by the first open() and deleted by the destructor, both on the worker thread, since
    // a QSerialPort must be used on the thread it belongs to.
    QSerialPort* serial = nullptr;
    // The caller waits until fn has returned, so fn may capture the caller's locals by reference.
    // Calling this from the worker thread itself would deadlock.
    void run(const std::function<void()>& fn) { QMetaObject::invokeMethod(ctx, fn, Qt::BlockingQueuedConnection); }
};

ComPort::ComPort() : worker_(std::make_unique<Worker>()), alive_(std::make_shared<bool>(true))
{
    worker_->thread.setObjectName(QStringLiteral("ComPort"));
    worker_->ctx = new QObject;
    worker_->ctx->moveToThread(&worker_->thread);
    worker_->thread.start();
}

ComPort::~ComPort()
{
    // Expires the token first, so that notifications still queued for the application's thread are
    // dropped instead of reaching a destroyed port.
    alive_.reset();
    Worker& w = *worker_;
    // This has to come before quit(): once the event loop has ended, a blocking call would never
    // return.
    w.run([&w] {
        delete w.serial;
        w.serial = nullptr;
    });
    w.thread.quit();
    w.thread.wait();
    delete w.ctx;
    // Packets may outlive the port; without this their own destructor would reach into a destroyed
    // list.
    for (DataPacket* p : packets_) p->port_ = nullptr;
}

// A failure on the worker travels back in ok and erro and is thrown here, on the caller's thread,
// because an exception must not escape through the worker's event loop. Listeners hear of the lost
// connection before the throw.
void ComPort::open()
{
    Worker& w = *worker_;
    const PortSettings s = settings;
    const QString device = deviceOf(s.port);
    // Weak on purpose: a shared copy held by the signal handlers would keep the token from ever
    // expiring.
    const std::weak_ptr<bool> vivo = alive_;
    bool ok = false;
    QString erro;
    w.run([&] {
        // The port object and its connections are made once and reused by later opens; connecting
        // again would deliver the same bytes several times.
        if (!w.serial) {
            w.serial = new QSerialPort;
            QSerialPort* sp = w.serial;
            QObject::connect(sp, &QSerialPort::readyRead, sp, [this, sp, vivo] {
                const QByteArray data = sp->readAll();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this, vivo, data] {
                    if (!vivo.expired()) received(data);
                }, Qt::QueuedConnection);
            });
            QObject::connect(sp, &QSerialPort::errorOccurred, sp, [this, sp, vivo](QSerialPort::SerialPortError e) {
                // Other errors, such as a failed open, leave the state to the code that made the
                // call; a resource error means the device went away.
                if (e != QSerialPort::ResourceError) return;
                sp->close();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [this, vivo] {
                    if (!vivo.expired()) lost();
                }, Qt::QueuedConnection);
            });
        }
        QSerialPort& sp = *w.serial;
        if (sp.isOpen()) sp.close();
        sp.setPortName(device);
        sp.setBaudRate(s.baudRate);
        // Qt's enumerators equal the bit counts, so 8 becomes Data8.
        sp.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
        sp.setParity(paridade(s.parity));
        sp.setStopBits(parada(s.stopBits));
        sp.setFlowControl(fluxo(s.flowControl));
        if (!sp.open(QIODevice::ReadWrite)) {
            erro = sp.errorString();
            return;
        }
        // DTR off; a device without modem lines (a virtual port) has nothing to switch.
        sp.setDataTerminalReady(false);
        // A refused DTR change leaves an error on the port although it is open and usable.
        sp.clearError();
        ok = true;
    });
    if (!ok) {
        setConnected(false);
        throw std::runtime_error((device + QStringLiteral(": ") + erro).toStdString());
    }
    setConnected(true);
}

// Does no harm before the first open(), when there is no port object yet.
void ComPort::close()
{
    Worker& w = *worker_;
    w.run([&w] {
        if (w.serial && w.serial->isOpen()) w.serial->close();
    });
    setConnected(false);
}

void ComPort::received(const QByteArray& data)
{
    // Bytes queued before a close() can arrive after it and are dropped here.
    if (!connected_) return;
    // Iterates over a copy, because a packet handler may attach or detach packets and so change
    // packets_.
    const std::vector<DataPacket*> pacotes = packets_;
    for (DataPacket* p : pacotes) p->feed(data);
}

void ComPort::lost() { setConnected(false); }

// Only a real change is announced: a successful reopening of a connected port tells the listeners
// nothing.
void ComPort::setConnected(bool on)
{
    if (connected_ == on) return;
    connected_ = on;
    // The copy lets a listener add or remove listeners while being called. Entries whose owner has
    // been destroyed are skipped.
    const std::vector<Listener> ouvintes = listeners_;
    for (const Listener& l : ouvintes)
        if (!l.hasOwner || l.owner) l.fn(on);
}

void ComPort::addConnectionListener(QObject* owner, std::function<void(bool)> listener)
{
    // The flag separates "never had an owner" from "owner destroyed", which look alike in a null
    // QPointer.
    listeners_.push_back({owner, std::move(listener), owner != nullptr});
}

void ComPort::removeConnectionListener(QObject* owner)
{
    // Also sweeps out the entries of owners destroyed in the meantime.
    std::erase_if(listeners_, [owner](const Listener& l) { return l.owner == owner || (l.hasOwner && !l.owner); });
}

// ---- the settings dialog ----

namespace {

// The stop bits, parity and flow control lists must keep the order of their enums, since aplica()
// casts the chosen index straight back.
class SetupDialog : public plat::ui::Form {
public:
    explicit SetupDialog(QWidget* owner, const PortSettings& s) : Form(owner, QStringLiteral("F_ComPortSetup"))
    {
        using plat::ui::ComboBox;
        setCaption(QString::fromUtf8("Configuração da Porta Serial"));
        auto* v = new QVBoxLayout(this);
        auto* f = new QFormLayout;
        v->addLayout(f);
        auto combo = [&](const char* nome, const QString& rotulo, const QStringList& itens, const QString& atual) {
            auto* c = new ComboBox(this);
            c->setObjectName(QString::fromLatin1(nome));
            c->addItems(itens);
            // A value not in the list gives -1, raised to 0: a baud rate of 300 shows as 1200.
            c->setCurrentIndex(std::max(0, int(itens.indexOf(atual))));
            f->addRow(rotulo, c);
            return c;
        };
        Porta = new ComboBox(this);
        Porta->setObjectName(QStringLiteral("Porta"));
        // Editable, so that a name the system does not list, such as "COM2", can be kept or typed.
        Porta->setEditable(true);
        for (const QSerialPortInfo& i : QSerialPortInfo::availablePorts()) Porta->addItem(i.systemLocation());
        Porta->setEditText(s.port);
        f->addRow(QStringLiteral("Porta"), Porta);
        Velocidade = combo("Velocidade", QStringLiteral("Bits por segundo"),
                           {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"}, QString::number(s.baudRate));
        BitsDados = combo("BitsDados", QStringLiteral("Bits de dados"), {"5", "6", "7", "8"}, QString::number(s.dataBits));
        BitsParada = combo("BitsParada", QStringLiteral("Bits de parada"), {"1", "1.5", "2"},
                           s.stopBits == StopBits::One ? "1" : s.stopBits == StopBits::OneAndHalf ? "1.5" : "2");
        Paridade = combo("Paridade", QStringLiteral("Paridade"),
                         {"Nenhum", "Par", QString::fromUtf8("Ímpar"), "Marca", u8"Espaço"}, QString());
        Paridade->setCurrentIndex(int(s.parity));
        Fluxo = combo("Fluxo", QStringLiteral("Controle de fluxo"), {"Nenhum", "Hardware", "Software"}, QString());
        Fluxo->setCurrentIndex(int(s.flowControl));
        auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        botoes->setObjectName(QStringLiteral("Botoes"));
        v->addWidget(botoes);
        QObject::connect(botoes, &QDialogButtonBox::accepted, this, [this] { setModalResult(plat::ui::Result::Ok); });
        QObject::connect(botoes, &QDialogButtonBox::rejected, this, [this] { setModalResult(plat::ui::Result::Cancel); });
    }

    void aplica(PortSettings& s) const
    {
        s.port = Porta->currentText().trimmed();
        s.baudRate = Velocidade->currentText().toInt();
        s.dataBits = BitsDados->currentText().toInt();
        s.stopBits = static_cast<StopBits>(BitsParada->currentIndex());
        s.parity = static_cast<Parity>(Paridade->currentIndex());
        s.flowControl = static_cast<FlowControl>(Fluxo->currentIndex());
    }

    plat::ui::ComboBox *Porta, *Velocidade, *BitsDados, *BitsParada, *Paridade, *Fluxo;
};

} // namespace

// Changes only the settings; a port already open keeps its old ones until open() is called again.
bool ComPort::showSetupDialog(QWidget* parent)
{
    SetupDialog* d = plat::ui::createForm<SetupDialog>(parent, settings);
    // Deletes the dialog on each way out, after aplica() has read its controls or when something
    // throws.
    struct Libera {
        SetupDialog* d;
        ~Libera() { delete d; }
    } libera{d};
    if (d->showModal() != plat::ui::Result::Ok) return false;
    d->aplica(settings);
    return true;
}

// ---- packets ----

DataPacket::DataPacket(ComPort* port) { setComPort(port); }

DataPacket::~DataPacket() { setComPort(nullptr); }

void DataPacket::setComPort(ComPort* port)
{
    if (port_) std::erase(port_->packets_, this);
    port_ = port;
    // Half a packet from the former port must not be joined to bytes of the next.
    buffer_.clear();
    if (port_) port_->packets_.push_back(this);
}

// With "<" and ">" as start and stop strings, "12<AB>3<C" gives the packet "AB" and leaves "<C"
// waiting for the next bytes.
void DataPacket::feed(const QByteArray& data)
{
    buffer_ += data;
    const QByteArray inicio = startString.toLatin1();
    const QByteArray fim = stopString.toLatin1();
    for (;;) {
        if (!inicio.isEmpty()) {
            const qsizetype i = buffer_.indexOf(inicio);
            if (i < 0) {
                // Keep what could still be the start of the start string.
                buffer_ = buffer_.right(inicio.size() - 1);
                return;
            }
            // From here the buffer begins with the start string, which the offsets below rely on.
            buffer_.remove(0, i);
        }
        // An empty stop string would match at once; with an empty start string too, nothing would
        // be removed and the loop would not end.
        if (fim.isEmpty()) return;
        // The search starts past the start string, so equal start and stop strings do not match
        // the same bytes.
        const qsizetype f = buffer_.indexOf(fim, inicio.size());
        if (f < 0) return;
        const QString texto = QString::fromLatin1(buffer_.mid(inicio.size(), f - inicio.size()));
        // Taken out before the handler runs, so a handler that calls setComPort() and empties the
        // buffer merely ends the loop.
        buffer_.remove(0, f + fim.size());
        if (onPacket) onPacket(texto);
    }
}

// ---- lights ----

ComLed::ComLed(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

ComLed::~ComLed() { setComPort(nullptr); }

void ComLed::setComPort(ComPort* port)
{
    if (port_) port_->removeConnectionListener(this);
    port_ = port;
    if (port_) {
        port_->addConnectionListener(this, [this](bool on) { setState(on); });
        // The listener hears only later changes, so the present state is taken over at once.
        setState(port_->connected());
    }
}

void ComLed::setState(bool on)
{
    if (on_ == on) return;
    on_ = on;
    update();
    if (onChange) onChange(*this, on);
}

void ComLed::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0, 64, 0));
    p.setBrush(on_ ? QColor(0, 220, 0) : QColor(0, 90, 0));
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
}

} // namespace plat::serial
