/*
 * Keeps every live timer in one shared list and fires it from the Qt event loop or from a stepped
 * clock. Enabling a timer picks the source: with a clock installed it only records a due time,
 * otherwise it starts its QTimer. Both routes end in the same handler call. A clock therefore has
 * to exist before the timers it is to drive are enabled.
 */
#include "fiscal_documents/C_eDocTemporizador.h"

#include <algorithm>
#include <vector>
#include "platform/ui/Handlers.h"

namespace C_eDoc {

namespace {
TRelogioPasso* relogio = nullptr;
std::vector<TTemporizador*>& temporizadores()
{
    static std::vector<TTemporizador*> todos;
    return todos;
}
} // namespace

TRelogioPasso::TRelogioPasso() { relogio = this; }
TRelogioPasso::~TRelogioPasso()
{
    if (relogio == this) relogio = nullptr;
}
TRelogioPasso* TRelogioPasso::instalado() { return relogio; }

void TRelogioPasso::avancar(long long ms)
{
    const long long fim = agora_ + ms;
    for (;;) {
        TTemporizador* proximo = nullptr;
        for (TTemporizador* t : temporizadores())
            if (t->ativo_ && t->vencimento_ <= fim && (!proximo || t->vencimento_ < proximo->vencimento_)) proximo = t;
        if (!proximo) break;
        agora_ = proximo->vencimento_;
        // The next due time is set before the handler runs, so a handler that restarts or stops
        // its own timer has the last word. The minimum of 1 keeps a zero interval from looping
        // forever.
        proximo->vencimento_ += std::max(1, proximo->intervalo_);
        proximo->disparar();
    }
    agora_ = fim;
}

TTemporizador::TTemporizador(QObject* parent, const QString& name, int intervaloMs, bool ativo)
    : QObject(parent), intervalo_(intervaloMs)
{
    setObjectName(name);
    temporizadores().push_back(this);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { disparar(); });
    setEnabled(ativo);
}

TTemporizador::~TTemporizador()
{
    auto& todos = temporizadores();
    todos.erase(std::remove(todos.begin(), todos.end(), this), todos.end());
}

void TTemporizador::setEnabled(bool on)
{
    ativo_ = on;
    timer_.stop();
    if (!on) return;
    if (relogio) vencimento_ = relogio->agora_ + intervalo_;
    else timer_.start(intervalo_);
}

void TTemporizador::setInterval(int ms)
{
    intervalo_ = ms;
    if (ativo_) setEnabled(true);   // the count starts again, as the interval changed
}

void TTemporizador::disparar()
{
    if (!onTimer) return;
    const auto fn = onTimer;
    plat::ui::runHandler(this, fn);
}

} // namespace C_eDoc
