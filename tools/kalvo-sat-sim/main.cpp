// kalvo-sat-sim: the point of sale's local SAT service stand-in on 127.0.0.1, for the demo.
// Prints "kalvo-sat-sim listening on 127.0.0.1:PORT" first, then one line per request (the
// password masked), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-sat-sim/SatSimulator.h"

int main(int argc, char** argv)
{
    satsim::Options o;
    o.port = 0;
    o.console = true;
    o.cnpj = "";
    o.group = "KALVO";
    o.user = "KALVO";
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--delimiter" && v) o.delimiter = argv[++i];
        else if (a == "--cnpj" && v) o.cnpj = argv[++i];
        else if (a == "--group" && v) o.group = argv[++i];
        else if (a == "--user" && v) o.user = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else {
            std::cerr << "usage: kalvo-sat-sim [--port N] [--delimiter TEXT] [--cnpj DIGITS] [--group NAME] [--user NAME]\n"
                         "                     [--password-file FILE] [--quiet]\n"
                         "  The account's password comes from --password-file (first line) or KALVO_SAT_SENHA.\n";
            return 2;
        }
    }
    o.password = simcommon::readPassword(passwordFile, "KALVO_SAT_SENHA");
    if (o.password.empty()) {
        std::cerr << "kalvo-sat-sim: no password for the account (--password-file or KALVO_SAT_SENHA)\n";
        return 2;
    }
    satsim::SatSimulator sim(o);
    return simcommon::runUntilStopped("kalvo-sat-sim", sim);
}
