// kalvo-sefaz-sim: the tax authority's web services stand-in on 127.0.0.1, for the demo.
// Prints "kalvo-sefaz-sim listening on 127.0.0.1:PORT" first, then one line per request, and
// stops on SIGINT or SIGTERM. --servers FILE writes a server-address file naming it for the
// authorizers of --authorizers (default SP,SVCAN,SVCRS,SVCSP).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"

namespace {

// Starts the simulator, then writes the server file and applies the script before it serves.
class Program {
public:
    Program(sefazsim::Options o, std::string servers, std::string authorizers, std::string script)
        : sim_(std::move(o)), servers_(std::move(servers)), authorizers_(std::move(authorizers)), script_(std::move(script))
    {
    }
    void start()
    {
        sim_.start();
        if (!script_.empty()) {
            std::ifstream in(script_);
            std::stringstream text;
            text << in.rdbuf();
            sim_.applyScript(text.str());
        }
        if (!servers_.empty()) {
            std::vector<std::string> list;
            std::stringstream all(authorizers_);
            for (std::string one; std::getline(all, one, ',');)
                if (!one.empty()) list.push_back(one);
            std::ofstream out(servers_);
            out << sim_.serverFile(list);
            if (!out) throw std::runtime_error("cannot write " + servers_);
        }
    }
    void stop() { sim_.stop(); }
    int port() const { return sim_.port(); }

private:
    sefazsim::SefazSimulator sim_;
    std::string servers_, authorizers_, script_;
};

} // namespace

int main(int argc, char** argv)
{
    sefazsim::Options o;
    o.console = true;
    std::string servers, authorizers = "SP,SVCAN,SVCRS,SVCSP", script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--signer-cert" && v) o.signerCertificatePem = argv[++i];
        else if (a == "--tls-cert" && v) o.tls.certificatePem = argv[++i];
        else if (a == "--tls-key" && v) o.tls.keyPem = argv[++i];
        else if (a == "--client-ca" && v) o.tls.clientCaPem = argv[++i];
        else if (a == "--servers" && v) servers = argv[++i];
        else if (a == "--authorizers" && v) authorizers = argv[++i];
        else if (a == "--script" && v) script = argv[++i];
        else {
            std::cerr << "usage: kalvo-sefaz-sim [--port N] [--signer-cert PEM] [--tls-cert PEM --tls-key PEM [--client-ca PEM]]\n"
                         "                       [--servers FILE [--authorizers SP,SVCAN,...]] [--script JSON] [--quiet]\n";
            return 2;
        }
    }
    Program program(o, servers, authorizers, script);
    return simcommon::runUntilStopped("kalvo-sefaz-sim", program);
}
