// kalvo-sim-trip-p: the trip-release provider (layout "P")'s stand-in on 127.0.0.1, for the demo and
// the tests that run it as a program. Prints "kalvo-sim-trip-p listening on 127.0.0.1:PORT" (and
// "kalvo-sim-trip-p http on 127.0.0.1:PORT" for the plain listener) first, then one line per
// request (never the account's uuid), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedSimulator.h"
#include "tools/kalvo-sim-trip-p/ReleaseSimulator.h"

int main(int argc, char** argv)
{
    releasesim::Options o;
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
        else if (a == "--operation" && v) o.operationCode = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sim-trip-p [--port N --cert PEM --key PEM] [--http-port N] [--user NAME]\n"
                         "                        [--operation CODE] [--password-file FILE] [--script FILE] [--quiet]\n"
                         "  The account's uuid comes from --password-file (first line) or KALVO_RELEASE_SIM_PASSWORD.\n";
            return 2;
        }
    }
    o.password = simcommon::readPassword(passwordFile, "KALVO_RELEASE_SIM_PASSWORD");
    if (o.password.empty()) {
        std::cerr << "kalvo-sim-trip-p: no account password\n";
        return 2;
    }
    releasesim::ReleaseSimulator sim(o);
    if (!simcommon::applyScriptFile(sim, script, "kalvo-sim-trip-p")) return 2;
    simcommon::ScriptedProgram<releasesim::ReleaseSimulator> programa{sim, "kalvo-sim-trip-p"};
    return simcommon::runUntilStopped("kalvo-sim-trip-p", programa);
}
