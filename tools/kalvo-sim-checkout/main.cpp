// kalvo-sim-checkout: the card checkout service's stand-in on 127.0.0.1, for the demo and the tests
// that run it as a program. Prints "kalvo-sim-checkout listening on 127.0.0.1:PORT" (and
// "kalvo-sim-checkout http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the password), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-sim-checkout/CheckoutSimulator.h"

namespace {

// Adapts the simulator to the start, stop and port calls that runUntilStopped works with. It holds
// only a reference, so the simulator must outlive it.
struct Programa {
    checkoutsim::CheckoutSimulator& sim;
    void start()
    {
        sim.start();
        // Printed after start because a requested port of 0 becomes a real number only once the
        // listener is bound.
        if (sim.httpPort() > 0) std::cout << "kalvo-sim-checkout http on 127.0.0.1:" << sim.httpPort() << std::endl;
    }
    void stop() { sim.stop(); }
    // Falls back to the plain port when there is no TLS listener, so the program reports a usable
    // port either way.
    int port() const { return sim.port() > 0 ? sim.port() : sim.httpPort(); }
};

} // namespace

int main(int argc, char** argv)
{
    checkoutsim::Options o;
    o.console = true;
    std::string passwordFile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // True when another argument follows. An option that needs a value but comes last fails
        // its test and falls through to the usage text with exit code 2.
        const bool v = i + 1 < argc;
        // The branches that take a value advance i themselves, so the value is not read as an
        // option on the next round. Numbers go through atoi, which turns text without leading
        // digits into 0.
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--http-port" && v) o.httpPort = std::atoi(argv[++i]);
        else if (a == "--cert" && v) o.certFile = argv[++i];
        else if (a == "--key" && v) o.keyFile = argv[++i];
        else if (a == "--client-id" && v) o.clientId = argv[++i];
        else if (a == "--secret-file" && v) passwordFile = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else if (a == "--answer") o.answers = true;
        else if (a == "--order-price" && v) o.orderPrice = argv[++i];
        else if (a == "--capture-status" && v) o.captureStatus = std::atoi(argv[++i]);
        else if (a == "--void-status" && v) o.voidStatus = std::atoi(argv[++i]);
        else {
            std::cerr << "usage: kalvo-sim-checkout [--port N --cert PEM --key PEM] [--http-port N] [--client-id ID]\n"
                         "                         [--secret-file FILE] [--script FILE] [--quiet]\n"
                         "                         [--answer [--order-price CENTS] [--capture-status N] [--void-status N]]\n"
                         "  --answer: with nothing scripted, the service's own replies by path (else 404 empty).\n"
                         "  The client secret comes from --secret-file (first line) or KALVO_CHECKOUT_SIM_SECRET.\n";
            return 2;
        }
    }
    o.clientSecret = simcommon::readPassword(passwordFile, "KALVO_CHECKOUT_SIM_SECRET");
    // Checked here for a plain message and exit code 2; start would throw for the same reason.
    if (o.clientSecret.empty()) {
        std::cerr << "kalvo-sim-checkout: no client secret\n";
        return 2;
    }
    checkoutsim::CheckoutSimulator sim(o);
    // Applied before the listeners open, so the first request already meets the scripted outcomes.
    // A rejected script ends the program without serving anything.
    if (!script.empty()) {
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        try {
            sim.applyScript(text.str());
        } catch (const std::exception& e) {
            std::cerr << "kalvo-sim-checkout: " << e.what() << "\n";
            return 2;
        }
    }
    // Declared after sim, whose reference it keeps, and so destroyed before it.
    Programa programa{sim};
    return simcommon::runUntilStopped("kalvo-sim-checkout", programa);
}
