// kalvo-sim-trip-x: the route-planning provider (layout "X")'s stand-in on 127.0.0.1, for the demo and the
// tests that run it as a program. Prints "kalvo-sim-trip-x listening on 127.0.0.1:PORT" (and
// "kalvo-sim-trip-x http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the password), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedSimulator.h"
#include "tools/kalvo-sim-trip-x/RouteSimulator.h"

int main(int argc, char** argv)
{
    routesim::Options o;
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
        else if (a == "--user" && v) o.user = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sim-trip-x [--port N --cert PEM --key PEM] [--http-port N] [--user NAME]\n"
                         "                        [--password-file FILE] [--script FILE] [--quiet]\n"
                         "  The account's password comes from --password-file (first line) or KALVO_ROUTE_SIM_PASSWORD.\n";
            return 2;
        }
    }
    o.password = simcommon::readPassword(passwordFile, "KALVO_ROUTE_SIM_PASSWORD");
    if (o.password.empty()) {
        std::cerr << "kalvo-sim-trip-x: no account password\n";
        return 2;
    }
    routesim::RouteSimulator sim(o);
    // The demo's states and towns, and one route planned with the demo order on the company's
    // truck (served for any period); a script adds others.
    sim.applyScript(R"({"states":[{"sigla":"MS","id":50},{"sigla":"SP","id":35}],
        "cities":[{"estadoId":50,"nome":"Campo Grande","id":5002},{"estadoId":35,"nome":"Campinas","id":3509}],
        "routes":[{"id":"RX-5501","distanciaAjustadaemMetros":12500,"veiculo":{"Placa":"RCX4D21"},
                   "pedidos":[{"id":"RX-5501-1","pedido":{"numero":7790,"ordemCarregamento":1}}]}]})");
    if (!simcommon::applyScriptFile(sim, script, "kalvo-sim-trip-x")) return 2;
    simcommon::ScriptedProgram<routesim::RouteSimulator> programa{sim, "kalvo-sim-trip-x"};
    return simcommon::runUntilStopped("kalvo-sim-trip-x", programa);
}
