#pragma once
// A loopback stand-in for a mail server, for the tests and the demo: it binds 127.0.0.1 only,
// speaks SMTP (EHLO, STARTTLS, AUTH PLAIN and LOGIN, MAIL, RCPT, DATA, RSET, NOOP, QUIT), keeps
// every message it takes in memory with its attachments decoded (and, when given a folder, as
// NNNN.eml files there), and can be told to fail at a step.
//
// TLS: none, STARTTLS offered after the first EHLO, or TLS from the first byte; with an account
// AUTH is offered (after STARTTLS when the server offers it) and MAIL needs a login.
// Steps: connect (the greeting), ehlo, starttls, auth, mail, rcpt, data (the 354), message (the
// answer to the message). Failures: refuse (the line closed at once), hang (no answer until ms
// pass or the simulator stops), garbage (bytes of no reply shape), reply (a given code and text),
// drop (the line closed instead of the answer).
#include <memory>
#include <string>
#include <vector>

namespace smtpsim {

enum class Tls { None, StartTls, Implicit };

struct Options {
    int port = 0;              // 0 takes a free port
    Tls tls = Tls::None;
    std::string certFile, keyFile;   // PEM, needed for TLS
    std::string user, password;      // empty user: no login asked
    std::string storeDir;            // where messages are also written; empty: memory only
    bool console = false;            // one line per command on standard output, logins masked
};

enum class Failure { Refuse, Hang, Garbage, Reply, Drop };

struct StepFailure {
    Failure failure = Failure::Reply;
    int code = 554;
    std::string text = "Erro simulado";
    int ms = -1;   // hang: -1 until the simulator stops
};

struct Attachment {
    std::string name, contentType, content;
};

struct Message {
    std::string from;
    std::vector<std::string> recipients;
    std::string data;          // the message as sent (dots unstuffed)
    bool tls = false;          // taken over a secure line
    std::string user;          // the login it was sent with
    std::string subject;       // decoded
    std::string text;          // the first text part, decoded
    std::vector<Attachment> attachments;
};

class SmtpSimulator {
public:
    explicit SmtpSimulator(Options options);
    ~SmtpSimulator();
    SmtpSimulator(const SmtpSimulator&) = delete;
    SmtpSimulator& operator=(const SmtpSimulator&) = delete;

    void start();   // throws std::runtime_error when it cannot listen or lacks its TLS files
    void stop();
    int port() const;

    void failStep(const std::string& step, const StepFailure& failure);
    void clearFailures();
    std::vector<Message> messages() const;
    void clearMessages();
    // The commands received, in order, each login's secrets masked ("AUTH PLAIN ***").
    std::vector<std::string> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A message's text read back: header values, the subject and text decoded, attachments decoded.
Message parseMessage(const std::string& data);

} // namespace smtpsim
