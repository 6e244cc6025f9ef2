// kalvo-sim-boleto: the slip registration service's stand-in on 127.0.0.1, for the demo and the
// tests that run it as a program. Prints "kalvo-sim-boleto listening on 127.0.0.1:PORT" (and
// "kalvo-sim-boleto http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the token), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-sim-boleto/SlipRegistrationSimulator.h"

namespace {

// The program's face for runUntilStopped: also prints the plain listener's port.
struct Programa {
    boletosim::SlipRegistrationSimulator& sim;
    void start()
    {
        sim.start();
        if (sim.httpPort() > 0) std::cout << "kalvo-sim-boleto http on 127.0.0.1:" << sim.httpPort() << std::endl;
    }
    void stop() { sim.stop(); }
    int port() const { return sim.port() > 0 ? sim.port() : sim.httpPort(); }
};

} // namespace

int main(int argc, char** argv)
{
    boletosim::Options o;
    o.console = true;
    std::string tokenFile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--http-port" && v) o.httpPort = std::atoi(argv[++i]);
        else if (a == "--cert" && v) o.certFile = argv[++i];
        else if (a == "--key" && v) o.keyFile = argv[++i];
        else if (a == "--cnpj-sh" && v) o.cnpjSh = argv[++i];
        else if (a == "--token-file" && v) tokenFile = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sim-boleto [--port N --cert PEM --key PEM] [--http-port N] [--cnpj-sh DIGITS]\n"
                         "                        [--token-file FILE] [--script FILE] [--quiet]\n"
                         "  The software house's token comes from --token-file (first line) or KALVO_SIM_BOLETO_TOKEN.\n";
            return 2;
        }
    }
    o.tokenSh = simcommon::readPassword(tokenFile, "KALVO_SIM_BOLETO_TOKEN");
    if (o.tokenSh.empty()) {
        std::cerr << "kalvo-sim-boleto: no software-house token\n";
        return 2;
    }
    boletosim::SlipRegistrationSimulator sim(o);
    if (!script.empty()) {
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        try {
            sim.applyScript(text.str());
        } catch (const std::exception& e) {
            std::cerr << "kalvo-sim-boleto: " << e.what() << "\n";
            return 2;
        }
    }
    Programa programa{sim};
    return simcommon::runUntilStopped("kalvo-sim-boleto", programa);
}
