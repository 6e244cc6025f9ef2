// kalvo-insurer-sim: the cargo-insurance registration service's stand-in on 127.0.0.1, for the
// demo. Prints "kalvo-insurer-sim listening on 127.0.0.1:PORT" first, then one line per request
// (never the password), and stops on SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <pthread.h>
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
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        std::getline(in, o.password);
    } else if (const char* p = std::getenv("KALVO_INSURER_SIM_PASSWORD")) {
        o.password = p;
    }
    if (o.password.empty()) {
        std::cerr << "kalvo-insurer-sim: no password for the account\n";
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    insurersim::InsurerSimulator sim(o);
    try {
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << "kalvo-insurer-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << "kalvo-insurer-sim listening on 127.0.0.1:" << sim.port() << std::endl;
    int received = 0;
    sigwait(&stop, &received);
    sim.stop();
    return 0;
}
