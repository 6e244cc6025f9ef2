#pragma once
// The timers of the e-document manager screens (the status button's 180000 ms and the EPEC
// indicator's interval) on a clock that can be replaced: the real one runs them on the event
// loop; a stepped clock (tests) fires them as its time is moved on, without waiting.
#include <functional>
#include <QObject>
#include <QString>
#include <QTimer>

namespace C_eDoc {

class TTemporizador;

// A clock that fires the timers itself as it is moved on; installed, it drives every timer
// started afterwards.
class TRelogioPasso {
public:
    TRelogioPasso();
    ~TRelogioPasso();
    TRelogioPasso(const TRelogioPasso&) = delete;
    TRelogioPasso& operator=(const TRelogioPasso&) = delete;
    // Moves the time on by ms, firing every due timer in time order (a timer as often as its
    // interval fits).
    void avancar(long long ms);
    long long agora() const { return agora_; }
    static TRelogioPasso* instalado();

private:
    friend class TTemporizador;
    long long agora_ = 0;
};

class TTemporizador : public QObject {
public:
    TTemporizador(QObject* parent, const QString& name, int intervaloMs, bool ativo);
    ~TTemporizador() override;
    void setEnabled(bool on);
    bool enabled() const { return ativo_; }
    void setInterval(int ms);
    int interval() const { return intervalo_; }
    std::function<void()> onTimer;

private:
    friend class TRelogioPasso;
    void disparar();
    QTimer timer_;
    int intervalo_;
    bool ativo_ = false;
    long long vencimento_ = 0;   // on a stepped clock
};

} // namespace C_eDoc
