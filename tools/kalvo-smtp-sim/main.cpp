// kalvo-smtp-sim: the mail server stand-in on 127.0.0.1, for the demo and the scripted tests.
// Prints "kalvo-smtp-sim listening on 127.0.0.1:PORT" first (and, with --admin-port, "kalvo-smtp-sim
// admin on 127.0.0.1:PORT"), then one line per command (logins masked), and stops on SIGINT or
// SIGTERM.
//
// The admin path, HTTP on loopback: GET /_sim/health "OK"; GET /_sim/messages one line per message
// taken ("from TAB recipients TAB subject TAB attachment names"); POST /_sim/fail with the body
// "STEP=KIND[:CODE[:TEXT]]" as --fail; POST /_sim/clear forgets the failures and the messages.
#include <cstdlib>
#include <iostream>
#include <string>
#include "tools/common/LoopbackServer.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

namespace {

// "step=kind[:code[:text]]", kind refuse|hang|garbage|reply|drop.
bool parseFailure(const std::string& spec, std::string& step, smtpsim::StepFailure& f)
{
    // Split at the first equals sign, so the text of a reply may contain others.
    const auto eq = spec.find('=');
    if (eq == std::string::npos) return false;
    step = spec.substr(0, eq);
    std::string rest = spec.substr(eq + 1);
    const std::string kind = rest.substr(0, rest.find(':'));
    // What follows the kind, or nothing. For "rcpt=reply:550:No: try later" it is "550:No: try
    // later".
    rest = rest.find(':') == std::string::npos ? std::string() : rest.substr(rest.find(':') + 1);
    if (kind == "refuse") f.failure = smtpsim::Failure::Refuse;
    else if (kind == "hang") f.failure = smtpsim::Failure::Hang;
    else if (kind == "garbage") f.failure = smtpsim::Failure::Garbage;
    else if (kind == "drop") f.failure = smtpsim::Failure::Drop;
    else if (kind == "reply") f.failure = smtpsim::Failure::Reply;
    else return false;
    // Without a code and text the defaults of StepFailure stay. In the example the code is 550 and
    // the text "No: try later", because only the first colon divides them. There is no field for
    // ms, so a hang set this way has no time limit.
    if (!rest.empty()) {
        f.code = std::atoi(rest.substr(0, rest.find(':')).c_str());
        if (rest.find(':') != std::string::npos) f.text = rest.substr(rest.find(':') + 1);
    }
    return true;
}

} // namespace

// Reads the options, scripts the failures and runs the simulator, with the admin server beside it
// when a port is given. Returns 2 for wrong options or a missing password and 1 when the admin
// server cannot start; otherwise the result of runUntilStopped.
int main(int argc, char** argv)
{
    smtpsim::Options o;
    o.console = true;
    std::string passwordFile;
    // Negative means no admin server; 0 is a valid request and starts one.
    int adminPort = -1;
    // Collected first, because the simulator is built only once all options are known.
    std::vector<std::pair<std::string, smtpsim::StepFailure>> failures;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // True when another argument follows. An option that needs a value and stands last matches
        // no branch and ends in the usage text.
        const bool v = i + 1 < argc;
        if (a == "--quiet") o.console = false;
        else if (a == "--port" && v) o.port = std::atoi(argv[++i]);
        else if (a == "--tls" && v) {
            const std::string t = argv[++i];
            o.tls = t == "starttls" ? smtpsim::Tls::StartTls : t == "implicit" ? smtpsim::Tls::Implicit : smtpsim::Tls::None;
        } else if (a == "--cert" && v) o.certFile = argv[++i];
        else if (a == "--key" && v) o.keyFile = argv[++i];
        else if (a == "--user" && v) o.user = argv[++i];
        else if (a == "--password-file" && v) passwordFile = argv[++i];
        else if (a == "--store" && v) o.storeDir = argv[++i];
        else if (a == "--admin-port" && v) adminPort = std::atoi(argv[++i]);
        else if (a == "--fail" && v) {
            std::string step;
            smtpsim::StepFailure f;
            if (!parseFailure(argv[++i], step, f)) {
                std::cerr << "kalvo-smtp-sim: bad --fail " << argv[i] << "\n";
                return 2;
            }
            failures.emplace_back(step, f);
        } else {
            std::cerr << "usage: kalvo-smtp-sim [--port N] [--tls none|starttls|implicit --cert PEM --key PEM]\n"
                         "                      [--user NAME [--password-file FILE]] [--store DIR] [--admin-port N] [--quiet]\n"
                         "                      [--fail STEP=refuse|hang|garbage|drop|reply[:CODE[:TEXT]]] ...\n"
                         "  STEP: connect ehlo starttls auth mail rcpt data message. The account's password\n"
                         "  comes from --password-file (first line) or KALVO_SMTP_SENHA.\n";
            return 2;
        }
    }
    // The password is asked for only with an account. An empty one is refused here, before
    // anything listens.
    if (!o.user.empty()) {
        o.password = simcommon::readPassword(passwordFile, "KALVO_SMTP_SENHA");
        if (o.password.empty()) {
            std::cerr << "kalvo-smtp-sim: no password for the account (--password-file or KALVO_SMTP_SENHA)\n";
            return 2;
        }
    }
    smtpsim::SmtpSimulator sim(o);
    // Set before the simulator is handed over to run, so the first connection already meets them.
    // When a step is given twice, the later --fail wins.
    for (const auto& [step, f] : failures) sim.failStep(step, f);
    if (adminPort < 0) return simcommon::runUntilStopped("kalvo-smtp-sim", sim);

    httplib::Server admin;
    admin.Get("/_sim/health", [](const httplib::Request&, httplib::Response& r) { r.set_content("OK", "text/plain"); });
    // Works on the copy that messages() returns, so the simulator's lock is not held while the
    // text is built. Each message gives one line of four tab-separated fields, with several
    // recipients or attachments joined by commas and an empty field where there are none.
    admin.Get("/_sim/messages", [&sim](const httplib::Request&, httplib::Response& r) {
        std::string out;
        for (const smtpsim::Message& m : sim.messages()) {
            std::string to, names;
            for (const std::string& t : m.recipients) to += (to.empty() ? "" : ",") + t;
            for (const smtpsim::Attachment& a : m.attachments) names += (names.empty() ? "" : ",") + a.name;
            out += m.from + "\t" + to + "\t" + m.subject + "\t" + names + "\n";
        }
        r.set_content(out, "text/plain; charset=utf-8");
    });
    admin.Post("/_sim/fail", [&sim](const httplib::Request& q, httplib::Response& r) {
        std::string step;
        smtpsim::StepFailure f;
        // Takes the same syntax as --fail. A body that does not parse gets 400 and leaves the
        // failures already set as they were.
        if (!parseFailure(q.body, step, f)) {
            r.status = 400;
            r.set_content("bad failure", "text/plain");
            return;
        }
        sim.failStep(step, f);
        r.set_content("OK", "text/plain");
    });
    // Only failures and messages are cleared; the sessions, the command log and stored files go on
    // as before.
    admin.Post("/_sim/clear", [&sim](const httplib::Request&, httplib::Response& r) {
        sim.clearFailures();
        sim.clearMessages();
        r.set_content("OK", "text/plain");
    });
    // Declared outside the try block because it is needed again at the end to stop the admin
    // server.
    std::thread adminThread;
    try {
        // The port returned replaces the one asked for, so the line printed below names the one in
        // use.
        adminPort = simcommon::serveOnLoopback(admin, adminPort, adminThread);
    } catch (const std::exception& e) {
        std::cerr << "kalvo-smtp-sim: " << e.what() << "\n";
        return 1;
    }
    std::cout << "kalvo-smtp-sim admin on 127.0.0.1:" << adminPort << std::endl;
    const int rc = simcommon::runUntilStopped("kalvo-smtp-sim", sim);
    // The handlers hold a reference to sim, so the admin server is stopped before main returns and
    // sim is destroyed.
    simcommon::stopServing(admin, adminThread);
    return rc;
}
