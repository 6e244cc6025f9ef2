// kalvo-insurer-sim: the cargo-insurance registration service's stand-in on 127.0.0.1, for the
// demo. Prints "kalvo-insurer-sim listening on 127.0.0.1:PORT" first, then one line per request
// (never the password), and stops on SIGINT or SIGTERM.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-insurer-sim/InsurerSimulator.h"

int main(int argc, char** argv)
{
    insurersim::Options o;
    o.console = true;
    o.user = "RIOCLARETE";
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--user" && v) o.user = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else {
            std::cerr << "usage: kalvo-insurer-sim [--port N] [--user NAME] [--password-file FILE] [--quiet]\n"
                         "  The account's password comes from --password-file (first line) or KALVO_INSURER_SIM_PASSWORD.\n";
            return 2;
        }
    }
    o.password = simcommon::readPassword(passwordFile, "KALVO_INSURER_SIM_PASSWORD");
    if (o.password.empty()) {
        std::cerr << "kalvo-insurer-sim: no password for the account\n";
        return 2;
    }
    insurersim::InsurerSimulator sim(o);
    return simcommon::runUntilStopped("kalvo-insurer-sim", sim);
}
