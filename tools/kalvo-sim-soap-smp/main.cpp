// kalvo-sim-soap-smp: the risk-management SOAP service's stand-in on 127.0.0.1, for the demo and the
// tests that run it as a program. Prints "kalvo-sim-soap-smp listening on 127.0.0.1:PORT" (and
// "kalvo-sim-soap-smp http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the token), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedSimulator.h"
#include "tools/kalvo-sim-soap-smp/SmpSimulator.h"

int main(int argc, char** argv)
{
    smpsim::Options o;
    o.console = true;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--http-port" && v) o.httpPort = std::atoi(argv[++i]);
        else if (a == "--cert" && v) o.certFile = argv[++i];
        else if (a == "--key" && v) o.keyFile = argv[++i];
        else if (a == "--namespace" && v) o.serviceNamespace = argv[++i];
        else if (a == "--datacontract-prefix" && v) o.dataContractPrefix = argv[++i];
        else if (a == "--token" && v) o.token = std::atoi(argv[++i]);
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sim-soap-smp [--port N --cert PEM --key PEM] [--http-port N] [--namespace URI]\n"
                         "                          [--datacontract-prefix URI] [--token N] [--script FILE] [--quiet]\n";
            return 2;
        }
    }
    smpsim::SmpSimulator sim(o);
    if (!simcommon::applyScriptFile(sim, script, "kalvo-sim-soap-smp")) return 2;
    simcommon::ScriptedProgram<smpsim::SmpSimulator> programa{sim, "kalvo-sim-soap-smp"};
    return simcommon::runUntilStopped("kalvo-sim-soap-smp", programa);
}
