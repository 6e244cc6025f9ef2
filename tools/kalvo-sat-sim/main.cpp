// kalvo-sat-sim: the point of sale's local SAT service stand-in on 127.0.0.1, for the demo.
// Prints "kalvo-sat-sim listening on 127.0.0.1:PORT" first, then one line per request (the
// password masked), and stops on SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <pthread.h>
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
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        std::getline(in, o.password);
    } else if (const char* p = std::getenv("KALVO_SAT_SENHA")) {
        o.password = p;
    }
    if (o.password.empty()) {
        std::cerr << "kalvo-sat-sim: no password for the account (--password-file or KALVO_SAT_SENHA)\n";
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    satsim::SatSimulator sim(o);
    try {
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << "kalvo-sat-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << "kalvo-sat-sim listening on 127.0.0.1:" << sim.port() << std::endl;
    int received = 0;
    sigwait(&stop, &received);
    sim.stop();
    return 0;
}
