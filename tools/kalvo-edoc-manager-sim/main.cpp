// kalvo-edoc-manager-sim: the e-document manager server's stand-in on 127.0.0.1, for the demo
// and for tests that run it as a program. Prints "... listening on 127.0.0.1:PORT" first, then
// one line per request (passwords masked), and stops on SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <pthread.h>
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace {

// The value 2 is the exit status for bad arguments, an unreadable file or a missing password, so
// main can write `return usage();`. Exceptions while the simulator is set up end in 1 instead.
int usage()
{
    std::cerr << "usage: kalvo-edoc-manager-sim [--port N] [--script FILE] [--delimiter TEXT] [--group NAME]\n"
                 "                              [--user NAME] [--password-file FILE] [--quiet]\n"
                 "  --port 0 takes a free port. The account's password comes from --password-file (its\n"
                 "  first line) or KALVO_EDOC_SIM_PASSWORD. Group and user default to KALVO.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    edocsim::Options options;
    options.port = 0;
    options.console = true;
    options.account.group = "KALVO";
    options.account.user = "KALVO";
    std::string script, passwordFile;
    // An option that needs a value but comes last has hasValue false, matches no branch and ends
    // in usage(). Each `++i` consumes the value, so it is not read again as an option.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--quiet") options.console = false;
        else if (a == "--port" && hasValue) {
            try {
                // stoi throws for text without a leading number and for values too large for int;
                // both end in the usage text.
                options.port = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
            if (options.port < 0 || options.port > 65535) return usage();
        } else if (a == "--script" && hasValue) script = argv[++i];
        else if (a == "--delimiter" && hasValue) options.delimiter = argv[++i];
        else if (a == "--group" && hasValue) options.account.group = argv[++i];
        else if (a == "--user" && hasValue) options.account.user = argv[++i];
        else if (a == "--password-file" && hasValue) passwordFile = argv[++i];
        else return usage();
    }
    // The file wins over the environment, which is read only when no file is named. An empty file
    // fails in getline, while a blank first line gets through and is caught by the empty check
    // below.
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        if (!in || !std::getline(in, options.account.password)) {
            std::cerr << "kalvo-edoc-manager-sim: cannot read the password file " << passwordFile << "\n";
            return 2;
        }
    } else if (const char* p = std::getenv("KALVO_EDOC_SIM_PASSWORD")) {
        options.account.password = p;
    }
    if (options.account.password.empty()) {
        std::cerr << "kalvo-edoc-manager-sim: no password for the account (--password-file or "
                     "KALVO_EDOC_SIM_PASSWORD)\n";
        return 2;
    }

    // The serving threads inherit the blocked signals; this thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A blocked signal stays pending, so a SIGTERM that arrives during start-up is not lost:
    // sigwait below returns at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    edocsim::ManagerSimulator sim(options);
    try {
        // The script is applied before start(), so the first request already meets it.
        if (!script.empty()) {
            std::ifstream in(script);
            if (!in) {
                std::cerr << "kalvo-edoc-manager-sim: cannot read the script " << script << "\n";
                return 2;
            }
            std::stringstream text;
            text << in.rdbuf();
            sim.applyScript(text.str());
        }
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << "kalvo-edoc-manager-sim: " << e.what() << "\n";
        return 1;
    }
    // The port is asked for after start(), as `--port 0` leaves the choice until then. endl
    // flushes, so a program reading through a pipe gets the line immediately.
    std::cout << "kalvo-edoc-manager-sim listening on 127.0.0.1:" << sim.port() << std::endl;
    int received = 0;
    // sigwait takes the signal without its default action, which would end the process before
    // stop() runs.
    sigwait(&stopSignals, &received);
    sim.stop();
    return 0;
}
