// kalvo-sim-soap-viagem: the SOAP trip service's stand-in on 127.0.0.1, for the demo and the tests
// that run it as a program. Prints "kalvo-sim-soap-viagem listening on 127.0.0.1:PORT" (and
// "kalvo-sim-soap-viagem http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the password), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedSimulator.h"
#include "tools/kalvo-sim-soap-viagem/ViagemSimulator.h"

int main(int argc, char** argv)
{
    viagemsim::Options o;
    o.console = true;
    std::string passwordFile, script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--http-port" && v) o.httpPort = std::atoi(argv[++i]);
        else if (a == "--cert" && v) o.certFile = argv[++i];
        else if (a == "--key" && v) o.keyFile = argv[++i];
        else if (a == "--namespace" && v) o.serviceNamespace = argv[++i];
        else if (a == "--user" && v) o.user = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sim-soap-viagem [--port N --cert PEM --key PEM] [--http-port N] [--namespace URI]\n"
                         "                             [--user NAME] [--password-file FILE] [--script FILE] [--quiet]\n"
                         "  The account's password comes from --password-file (first line) or KALVO_VIAGEM_SIM_PASSWORD.\n";
            return 2;
        }
    }
    o.password = simcommon::readPassword(passwordFile, "KALVO_VIAGEM_SIM_PASSWORD");
    if (o.password.empty()) {
        std::cerr << "kalvo-sim-soap-viagem: no account password\n";
        return 2;
    }
    viagemsim::ViagemSimulator sim(o);
    if (!simcommon::applyScriptFile(sim, script, "kalvo-sim-soap-viagem")) return 2;
    simcommon::ScriptedProgram<viagemsim::ViagemSimulator> programa{sim, "kalvo-sim-soap-viagem"};
    return simcommon::runUntilStopped("kalvo-sim-soap-viagem", programa);
}
