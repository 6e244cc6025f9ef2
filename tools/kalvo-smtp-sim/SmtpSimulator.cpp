/*
 * Accepts SMTP clients on loopback and plays the server's side of the dialogue, keeping the
 * messages it takes. start() binds the socket and runs an acceptor thread, which gives each
 * connection its own thread in Impl::serve. There Conn reads lines and sends answers, and each
 * answer that goes through Conn::answer first looks for a scripted failure of its step. An
 * accepted message goes through parseMessage into the shared list. The public methods may be
 * called from other threads meanwhile, because one mutex guards failures, messages, log and
 * session list. stop() joins all threads before it frees what they use.
 */
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace smtpsim {

namespace {

std::string lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    // A text of blanks alone has no first character to keep, so it returns empty before the length
    // is computed from npos.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Collects six bits per character and emits a byte whenever eight are there. bits counts from -8:
// four characters take it to -2, 4, 2 and 0, so the last three each give a byte. Two characters
// and "==" give one byte, the four bits left over being dropped.
std::string base64Decode(const std::string& in)
{
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (unsigned char c : in) {
        const auto pos = chars.find(char(c));
        // Padding and the line breaks of a wrapped body are outside the alphabet and are skipped,
        // so callers can pass a MIME body as it stands.
        if (pos == std::string::npos) continue;
        val = (val << 6) + int(pos);
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// "=?UTF-8?B?...?=" words decoded; other texts as they are.
std::string decodeWords(const std::string& s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        const size_t a = s.find("=?", i);
        if (a == std::string::npos) { out += s.substr(i); break; }
        const size_t q1 = s.find('?', a + 2), q2 = q1 == std::string::npos ? q1 : s.find('?', q1 + 1);
        const size_t end = q2 == std::string::npos ? q2 : s.find("?=", q2 + 1);
        // An unfinished word ends the decoding: the rest of the text is copied with its "=?"
        // intact.
        if (end == std::string::npos) { out += s.substr(i); break; }
        out += s.substr(i, a - i);
        const std::string enc = upper(s.substr(q1 + 1, q2 - q1 - 1));
        const std::string payload = s.substr(q2 + 1, end - q2 - 1);
        // Only B words are decoded; the payload of another encoding is copied as it is, and the
        // charset is not looked at. "Re: =?UTF-8?B?T2k=?= x" gives "Re: Oi x".
        out += enc == "B" ? base64Decode(payload) : payload;
        i = end + 2;
    }
    return out;
}

using Headers = std::multimap<std::string, std::string>;   // lower-case names

// Splits a part into its header (unfolded) and body.
void splitPart(const std::string& part, Headers& headers, std::string& body)
{
    size_t sep = part.find("\r\n\r\n");
    size_t skip = 4;
    // Text with bare line feeds is taken too. Without an empty line the whole part counts as
    // header and the body is empty.
    if (sep == std::string::npos) { sep = part.find("\n\n"); skip = 2; }
    const std::string head = sep == std::string::npos ? part : part.substr(0, sep);
    body = sep == std::string::npos ? std::string() : part.substr(sep + skip);
    std::string current;
    // A header can run over several lines, so it is stored only when the next one begins or the
    // head ends. A line without a colon is dropped, which also makes the first flush, with nothing
    // collected, harmless.
    auto flush = [&] {
        const auto colon = current.find(':');
        if (colon != std::string::npos) headers.emplace(lower(trim(current.substr(0, colon))), trim(current.substr(colon + 1)));
        current.clear();
    };
    size_t pos = 0;
    while (pos <= head.size()) {
        size_t nl = head.find('\n', pos);
        if (nl == std::string::npos) nl = head.size();
        std::string line = head.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line starting with a blank continues the header before it and is joined to it with one
        // space.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) current += " " + trim(line);
        else { flush(); current = line; }
        pos = nl + 1;
    }
    flush();
}

// The name must be given in lower case, as splitPart stores it. A missing header reads as empty,
// just like one without a value.
std::string header(const Headers& h, const std::string& name)
{
    const auto it = h.find(name);
    return it == h.end() ? std::string() : it->second;
}

// The value of a parameter (boundary=, filename=, name=) of a header value.
std::string parameter(const std::string& value, const std::string& name)
{
    // The search runs on a lower-case copy while the value is cut from the original, so the name
    // matches in any case and a boundary or file name keeps its own.
    const std::string l = lower(value);
    size_t p = 0;
    while ((p = l.find(name + "=", p)) != std::string::npos) {
        // The name must stand at the start or after a semicolon or space. Without this, asking for
        // "name" in "attachment; filename=a.pdf" would match the end of "filename".
        if (p == 0 || l[p - 1] == ';' || l[p - 1] == ' ') {
            std::string v = value.substr(p + name.size() + 1);
            if (!v.empty() && v[0] == '"') {
                // Inside quotes a semicolon belongs to the value. When the closing quote is
                // missing, the rest of the text is taken.
                v = v.substr(1, v.find('"', 1) - 1);
            } else {
                v = v.substr(0, v.find(';'));
            }
            return trim(v);
        }
        ++p;
    }
    return {};
}

// Only base64 is undone; a body with another transfer encoding is returned unchanged.
std::string decodeBody(const Headers& h, const std::string& body)
{
    return lower(header(h, "content-transfer-encoding")) == "base64" ? base64Decode(body) : body;
}

} // namespace

// Fills what the text itself can tell: data, subject, text and attachments. The sender,
// recipients, login and TLS flag belong to the session and are set by serve. Without a boundary
// the whole body is the text; otherwise each part between two delimiters is split and decoded by
// itself.
Message parseMessage(const std::string& data)
{
    Message m;
    m.data = data;
    Headers h;
    std::string body;
    splitPart(data, h, body);
    m.subject = decodeWords(header(h, "subject"));
    const std::string type = header(h, "content-type");
    const std::string boundary = parameter(type, "boundary");
    if (boundary.empty()) {
        m.text = decodeBody(h, body);
        return m;
    }
    const std::string mark = "--" + boundary;
    size_t pos = body.find(mark);
    while (pos != std::string::npos) {
        size_t start = pos + mark.size();
        // Two dashes right after the delimiter mark the end of the multipart, so whatever follows
        // is ignored.
        if (body.compare(start, 2, "--") == 0) break;
        start = body.find('\n', start);
        if (start == std::string::npos) break;
        ++start;
        size_t next = body.find(mark, start);
        if (next == std::string::npos) next = body.size();
        // The part still ends with the line break that leads into the next delimiter; the loop
        // below removes it, along with any other line breaks at the end.
        std::string part = body.substr(start, next - start);
        while (!part.empty() && (part.back() == '\n' || part.back() == '\r')) part.pop_back();
        Headers ph;
        std::string pb;
        splitPart(part, ph, pb);
        const std::string disposition = header(ph, "content-disposition");
        // The file name may stand in either header; Content-Disposition is asked first and the
        // name of Content-Type is the fallback.
        std::string name = parameter(disposition, "filename");
        if (name.empty()) name = parameter(header(ph, "content-type"), "name");
        // A part with a name counts as an attachment even when it is not declared one. Of the
        // others, the first with content becomes the text and later ones are left out.
        if (lower(disposition).rfind("attachment", 0) == 0 || !name.empty()) {
            m.attachments.push_back({decodeWords(name), trim(header(ph, "content-type").substr(0, header(ph, "content-type").find(';'))),
                                     decodeBody(ph, pb)});
        } else if (m.text.empty()) {
            m.text = decodeBody(ph, pb);
        }
        pos = next == body.size() ? std::string::npos : next;
    }
    return m;
}

// State shared by the acceptor, the session threads and the public methods. The mutex guards
// sessions, failures, messages, log and stored; stopping is atomic because the wait loops read it
// without the lock.
struct SmtpSimulator::Impl {
    Options o;
    int listenFd = -1;
    int boundPort = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    // Threads of finished sessions stay here as well, until stop() joins them.
    std::vector<std::thread> sessions;
    SSL_CTX* ctx = nullptr;
    mutable std::mutex mutex;
    std::map<std::string, StepFailure> failures;
    std::vector<Message> messages;
    std::vector<std::string> log;
    // Number of the last file written. It is not reset by clearMessages, so later messages do not
    // overwrite earlier files of the same simulator.
    int stored = 0;

    // Copies the failure out under the lock and leaves it in place: a scripted failure meets every
    // session that reaches the step, until it is replaced or cleared.
    bool failure(const std::string& step, StepFailure& f) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = failures.find(step);
        if (it == failures.end()) return false;
        f = it->second;
        return true;
    }

    void record(const std::string& line)
    {
        {
            // The lock covers only the list; the inner block ends before the console is written,
            // so slow output does not hold up other sessions.
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(line);
        }
        if (o.console) std::cout << line << std::endl;
    }

    void keep(Message m)
    {
        // Held while the file is written too, so that numbers and list order agree between
        // sessions finishing together. The first file is 0001.eml.
        std::lock_guard<std::mutex> lock(mutex);
        if (!o.storeDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "/%04d.eml", ++stored);
            std::ofstream(o.storeDir + name, std::ios::binary) << m.data;
        }
        messages.push_back(std::move(m));
    }

    // One client's line, plain or secure.
    struct Conn {
        // Conn owns fd and ssl and releases both in its destructor, so serve can return at any
        // point without closing anything itself.
        Impl& sim;
        int fd;
        SSL* ssl = nullptr;
        std::string buffer;
        bool closed = false;

        ~Conn()
        {
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(fd);
        }

        bool waitReadable(int ms)
        {
            // Bytes OpenSSL has already decrypted no longer show on the socket, so poll alone
            // could wait for data that is already here.
            if (ssl && SSL_pending(ssl) > 0) return true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!sim.stopping) {
                pollfd p{fd, POLLIN, 0};
                // Waits in slices of 100 ms so that a stop is noticed soon. A negative ms has no
                // deadline. A client that closes the line also makes it readable, which ends the
                // wait with true.
                if (::poll(&p, 1, 100) > 0) return true;
                if (ms >= 0 && std::chrono::steady_clock::now() >= until) return false;
            }
            return false;
        }

        bool fill()
        {
            // False means the end of the session for the callers: the client closed the line, the
            // read failed or the simulator is stopping.
            if (!waitReadable(-1)) return false;
            char chunk[4096];
            const int n = ssl ? SSL_read(ssl, chunk, sizeof chunk) : int(::recv(fd, chunk, sizeof chunk, 0));
            if (n <= 0) return false;
            buffer.append(chunk, size_t(n));
            return true;
        }

        bool readLine(std::string& line)
        {
            for (;;) {
                const auto nl = buffer.find("\r\n");
                if (nl != std::string::npos) {
                    line = buffer.substr(0, nl);
                    // What follows the line stays in the buffer for the next call, since one read
                    // can bring several lines or only part of one.
                    buffer.erase(0, nl + 2);
                    return true;
                }
                if (!fill()) return false;
            }
        }

        // The message up to the line with a dot alone, dots unstuffed.
        bool readData(std::string& data)
        {
            std::string line;
            while (readLine(line)) {
                if (line == ".") return true;
                // The sender doubles a dot that begins a line, so one is taken off: "..x" is kept
                // as ".x". The test for the lone dot must come first, or the end mark would be
                // lost.
                if (!line.empty() && line[0] == '.') line.erase(0, 1);
                data += line + "\r\n";
            }
            return false;
        }

        void write(const std::string& text)
        {
            if (ssl) SSL_write(ssl, text.data(), int(text.size()));
            else ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        }

        bool startTls()
        {
            // ssl is set before the handshake, so the destructor frees it when that fails. From
            // here on fill and write go through TLS, and serve takes a non-null ssl as a secure
            // line.
            ssl = SSL_new(sim.ctx);
            SSL_set_fd(ssl, fd);
            return SSL_accept(ssl) == 1;
        }

        // The answer of a step, or its scripted failure; false when the line is to close.
        bool answer(const std::string& step, const std::string& normal)
        {
            StepFailure f;
            // True only says that the session goes on, which holds for a scripted reply as well. A
            // caller whose step changes state must ask failure() itself to learn whether the step
            // took effect.
            if (!sim.failure(step, f)) {
                write(normal);
                return true;
            }
            switch (f.failure) {
            case Failure::Refuse:
            case Failure::Drop: return false;
            // A hang closes the line without an answer once the time is up. It also ends when the
            // client sends something or hangs up, as both make the socket readable.
            case Failure::Hang: waitReadable(f.ms < 0 ? -1 : f.ms); return false;
            case Failure::Garbage: write("\x01\x02 this is no mail server \xff\r\n"); return false;
            case Failure::Reply: write(std::to_string(f.code) + " " + f.text + "\r\n"); return true;
            }
            return false;
        }
    };

    void serve(int fd)
    {
        Conn c{*this, fd};
        StepFailure f;
        // Checked before any handshake, so a refused connection closes at once under implicit TLS
        // too. The other connect failures are played by answer below, after the handshake.
        if (failure("connect", f) && f.failure == Failure::Refuse) return;
        if (o.tls == Tls::Implicit && !c.startTls()) return;
        if (!c.answer("connect", "220 kalvo-smtp-sim ESMTP pronto\r\n")) return;
        std::string user, from;
        std::vector<std::string> to;
        bool greeted = false;
        std::string line;
        while (c.readLine(line)) {
            const std::string verb = upper(line.substr(0, line.find(' ')));
            const std::string arg = line.find(' ') == std::string::npos ? std::string() : trim(line.substr(line.find(' ') + 1));
            // Only the mechanism of an AUTH is logged. The further lines of a login, and the
            // message itself, are read inside their branches and do not pass through here.
            record(verb == "AUTH" ? "AUTH " + upper(arg.substr(0, arg.find(' '))) + " ***" : line);
            const bool secure = c.ssl != nullptr;
            if (verb == "EHLO" || verb == "HELO") {
                greeted = true;
                std::string r = "250-kalvo-smtp-sim\r\n";
                if (o.tls == Tls::StartTls && !secure) r += "250-STARTTLS\r\n";
                // While STARTTLS is still to come, AUTH is not offered; the client sees it in the
                // answer to its second EHLO.
                if (!o.user.empty() && (secure || o.tls != Tls::StartTls)) r += "250-AUTH PLAIN LOGIN\r\n";
                r += "250 8BITMIME\r\n";
                if (!c.answer("ehlo", r)) return;
            } else if (verb == "STARTTLS") {
                if (o.tls != Tls::StartTls || secure) { c.write("502 STARTTLS indisponivel\r\n"); continue; }
                if (!c.answer("starttls", "220 Inicie o TLS\r\n")) return;
                StepFailure sf;
                // The client got the scripted code instead of 220 and will not begin a handshake,
                // so the session stays plain.
                if (failure("starttls", sf) && sf.failure == Failure::Reply) continue;
                if (!c.startTls()) return;
                // The client must greet again over the secure line before MAIL is taken.
                greeted = false;
            } else if (verb == "AUTH") {
                if (o.user.empty() || (o.tls == Tls::StartTls && !secure)) { c.write("503 AUTH indisponivel\r\n"); continue; }
                std::string mech = upper(arg.substr(0, arg.find(' ')));
                std::string u, p;
                if (mech == "PLAIN") {
                    std::string payload = arg.find(' ') == std::string::npos ? std::string() : trim(arg.substr(arg.find(' ') + 1));
                    // The credentials may come with the command or, after an empty 334, on a line
                    // of their own.
                    if (payload.empty()) {
                        c.write("334 \r\n");
                        if (!c.readLine(payload)) return;
                    }
                    const std::string d = base64Decode(payload);
                    const auto a = d.find('\0'), b = a == std::string::npos ? a : d.find('\0', a + 1);
                    // The decoded text holds three fields parted by zero bytes, the first of which
                    // is ignored. For NUL usr NUL pw, a is 0 and b is 4, giving "usr" and "pw".
                    // With fewer than two zero bytes both stay empty and the login fails.
                    if (b != std::string::npos) { u = d.substr(a + 1, b - a - 1); p = d.substr(b + 1); }
                } else if (mech == "LOGIN") {
                    std::string x;
                    c.write("334 VXNlcm5hbWU6\r\n");
                    if (!c.readLine(x)) return;
                    u = base64Decode(x);
                    c.write("334 UGFzc3dvcmQ6\r\n");
                    if (!c.readLine(x)) return;
                    p = base64Decode(x);
                } else {
                    c.write("504 Mecanismo nao suportado\r\n");
                    continue;
                }
                if (u == o.user && p == o.password) {
                    if (!c.answer("auth", "235 Autenticado\r\n")) return;
                    StepFailure af;
                    // After a scripted reply the login does not count: user stays as it was, and
                    // MAIL keeps asking for one if it was empty.
                    if (!failure("auth", af)) user = u;
                } else {
                    c.write("535 5.7.8 Usuario ou senha invalidos\r\n");
                }
            } else if (verb == "MAIL") {
                if (!greeted) { c.write("503 Envie EHLO primeiro\r\n"); continue; }
                if (!o.user.empty() && user.empty()) { c.write("530 Autenticacao necessaria\r\n"); continue; }
                const auto lt = arg.find('<'), gt = arg.find('>');
                // Takes what stands between the angle brackets and ignores parameters after them:
                // "FROM:<x> SIZE=10" gives "x". Without brackets the sender stays empty and DATA
                // is refused.
                from = lt == std::string::npos || gt == std::string::npos ? std::string() : arg.substr(lt + 1, gt - lt - 1);
                to.clear();
                if (!c.answer("mail", "250 Remetente aceito\r\n")) return;
            } else if (verb == "RCPT") {
                const auto lt = arg.find('<'), gt = arg.find('>');
                if (lt == std::string::npos || gt == std::string::npos) { c.write("501 Endereco invalido\r\n"); continue; }
                StepFailure rf;
                // Read before the answer, so a recipient answered with a scripted reply is not
                // added. If none is left, DATA gets 503.
                const bool fails = failure("rcpt", rf);
                if (!c.answer("rcpt", "250 Destinatario aceito\r\n")) return;
                if (!fails) to.push_back(arg.substr(lt + 1, gt - lt - 1));
            } else if (verb == "DATA") {
                if (from.empty() || to.empty()) { c.write("503 Sem remetente ou destinatario\r\n"); continue; }
                StepFailure df;
                const bool fails = failure("data", df);
                if (!c.answer("data", "354 Envie a mensagem\r\n")) return;
                // After a scripted reply to DATA no message follows, so the session goes back to
                // reading commands.
                if (fails) continue;
                std::string data;
                if (!c.readData(data)) return;
                StepFailure mf;
                // This step fails after the whole message has been read, so the client learns of
                // it only at the end; nothing is parsed or kept then.
                const bool refused = failure("message", mf);
                if (!c.answer("message", "250 Mensagem aceita\r\n")) return;
                if (!refused) {
                    Message m = parseMessage(data);
                    m.from = from;
                    m.recipients = to;
                    m.tls = secure;
                    m.user = user;
                    keep(std::move(m));
                }
                // The envelope ends with the message, taken or not: the next one needs its own
                // MAIL and RCPT, while the login stays valid.
                from.clear();
                to.clear();
            } else if (verb == "RSET") {
                from.clear();
                to.clear();
                c.write("250 OK\r\n");
            } else if (verb == "NOOP") {
                c.write("250 OK\r\n");
            } else if (verb == "QUIT") {
                c.write("221 Ate logo\r\n");
                return;
            } else {
                c.write("500 Comando desconhecido\r\n");
            }
        }
    }
};

SmtpSimulator::SmtpSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->o = std::move(options);
}

// stop() does nothing when the simulator is not running. It is needed here because destroying a
// thread that is still joinable ends the program.
SmtpSimulator::~SmtpSimulator() { stop(); }

void SmtpSimulator::start()
{
    Impl& s = *impl_;
    // Applies to the whole process. Plain sends pass MSG_NOSIGNAL, but OpenSSL writes to the
    // socket itself, and a client that has gone would otherwise kill the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (s.o.tls != Tls::None) {
        s.ctx = SSL_CTX_new(TLS_server_method());
        if (!s.ctx || SSL_CTX_use_certificate_chain_file(s.ctx, s.o.certFile.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(s.ctx, s.o.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("the TLS certificate or key cannot be read");
    }
    s.listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(s.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(s.o.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s.listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s.listenFd, 16) != 0) {
        ::close(s.listenFd);
        s.listenFd = -1;
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(s.o.port));
    }
    // With port 0 the system picks the port, so the real one is read back for port().
    socklen_t len = sizeof a;
    ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    s.boundPort = ntohs(a.sin_port);
    s.stopping = false;
    s.acceptor = std::thread([&s] {
        while (!s.stopping) {
            pollfd p{s.listenFd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept(s.listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            // The session list is shared with stop(), which takes it under the same lock.
            std::lock_guard<std::mutex> lock(s.mutex);
            s.sessions.emplace_back([&s, fd] { s.serve(fd); });
        }
    });
}

void SmtpSimulator::stop()
{
    Impl& s = *impl_;
    // An open listening socket is the mark of a running simulator, which makes a second stop()
    // harmless.
    if (s.listenFd < 0) return;
    s.stopping = true;
    // The acceptor goes first: once it has ended no session can be added, and the list taken below
    // is complete.
    if (s.acceptor.joinable()) s.acceptor.join();
    std::vector<std::thread> sessions;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        sessions.swap(s.sessions);
    }
    // Joined without the lock, since a session may still need it to log a line or keep a message,
    // and holding it here would block both sides. The TLS context is freed only afterwards because
    // the sessions use it.
    for (std::thread& t : sessions) t.join();
    ::close(s.listenFd);
    s.listenFd = -1;
    if (s.ctx) SSL_CTX_free(s.ctx);
    s.ctx = nullptr;
}

// Zero before the first start(); after stop() it still gives the last port.
int SmtpSimulator::port() const { return impl_->boundPort; }

void SmtpSimulator::failStep(const std::string& step, const StepFailure& failure)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces an earlier failure of the same step. Running sessions see it the next time they
    // reach that step.
    impl_->failures[step] = failure;
}

void SmtpSimulator::clearFailures()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->failures.clear();
}

std::vector<Message> SmtpSimulator::messages() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Returns a copy, so the caller can go through it while sessions add more.
    return impl_->messages;
}

void SmtpSimulator::clearMessages()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Files already written to the store folder and the command log are left alone.
    impl_->messages.clear();
}

std::vector<std::string> SmtpSimulator::log() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->log;
}

} // namespace smtpsim
