#pragma once
// The serial port of a workstation's peripheral: its settings, opened and read on a thread of
// its own, with what arrives handed to the user-interface thread; line-delimited packets cut
// from what arrives; indicator lights that follow the port's connection state; and the dialog
// in which the user chooses the settings.
#include <functional>
#include <memory>
#include <vector>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace plat::serial {

enum class Parity { None, Even, Odd, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };
enum class FlowControl { None, Hardware, Software };

struct PortSettings {
    QString port = QStringLiteral("COM2");
    int baudRate = 9600;
    int dataBits = 8;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
    // Output held by CTS, RTS in handshake mode.
    FlowControl flowControl = FlowControl::Hardware;
};

// The device a port name stands for: "COMn" is the setting KALVO_PORTA_COMn (environment) when
// given, else /dev/ttyS(n-1); any other name is the device itself.
QString deviceOf(const QString& port);

class DataPacket;

class ComPort {
public:
    ComPort();
    ~ComPort();
    ComPort(const ComPort&) = delete;
    ComPort& operator=(const ComPort&) = delete;

    PortSettings settings;

    bool connected() const { return connected_; }
    // Opens the device of settings.port with the settings; throws with the system's reason when
    // it cannot. Opening an open port reopens it.
    void open();
    void close();
    // The settings dialog on this port (its choices go into settings); true on OK.
    bool showSetupDialog(QWidget* parent = nullptr);

    // Told on the user-interface thread whenever the connection state changes.
    void addConnectionListener(QObject* owner, std::function<void(bool connected)> listener);
    void removeConnectionListener(QObject* owner);

private:
    friend class DataPacket;
    struct Worker;
    void received(const QByteArray& data);
    void lost();
    void setConnected(bool on);

    std::unique_ptr<Worker> worker_;
    bool connected_ = false;
    std::vector<DataPacket*> packets_;
    struct Listener { QPointer<QObject> owner; std::function<void(bool)> fn; bool hasOwner; };
    std::vector<Listener> listeners_;
    std::shared_ptr<bool> alive_;
};

// Cuts packets out of what the port receives: text from the start string (empty: from anywhere)
// up to the stop string; onPacket gets the text between them, on the user-interface thread.
class DataPacket {
public:
    explicit DataPacket(ComPort* port = nullptr);
    ~DataPacket();
    void setComPort(ComPort* port);
    QString startString;
    QString stopString;
    std::function<void(const QString& packet)> onPacket;

private:
    friend class ComPort;
    void feed(const QByteArray& data);
    ComPort* port_ = nullptr;
    QByteArray buffer_;
};

// A round light showing the port's connection state; onChange runs when the light changes.
class ComLed : public QWidget {
public:
    explicit ComLed(QWidget* parent = nullptr);
    ~ComLed() override;
    void setComPort(ComPort* port);
    bool state() const { return on_; }
    std::function<void(ComLed& led, bool on)> onChange;
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setState(bool on);
    ComPort* port_ = nullptr;
    bool on_ = false;
};

} // namespace plat::serial
