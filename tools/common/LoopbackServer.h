#pragma once
// What every simulator of an outside service shares: serving on 127.0.0.1 only, in a thread of
// its own, and (as a program) running until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <httplib.h>

namespace simcommon {

// Binds the server to 127.0.0.1 (port 0: any free port) and serves in `thread` until
// stopServing. Returns the port; throws when it cannot listen or does not start serving.
inline int serveOnLoopback(httplib::Server& server, int port, std::thread& thread)
{
    std::signal(SIGPIPE, SIG_IGN);
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                                : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    thread = std::thread([&server] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server.is_running()) {
        server.stop();
        thread.join();
        throw std::runtime_error("the simulator did not start serving");
    }
    return bound;
}

inline void stopServing(httplib::Server& server, std::thread& thread)
{
    server.stop();
    if (thread.joinable()) thread.join();
}

// A one-page PDF with the lines in Helvetica; the comment (binary bytes, say) follows the header.
inline std::string smallPdf(const std::vector<std::string>& lines, const std::string& headerComment = {})
{
    std::string content = "BT /F1 12 Tf 50 790 Td 16 TL";
    for (const std::string& l : lines) {
        std::string esc;
        for (char c : l) {
            if (c == '(' || c == ')' || c == '\\') esc += '\\';
            esc += c;
        }
        content += " (" + esc + ") Tj T*";
    }
    content += " ET";
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string pdf = "%PDF-1.4\n";
    if (!headerComment.empty()) pdf += "%" + headerComment + "\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Closes the server side of the connection a request came on, so that the client gets no reply.
inline void dropConnection(const httplib::Request& req)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || local.sin_family != AF_INET) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) continue;
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

// Text put into an XML reply: the five characters that markup would read escaped.
inline std::string xmlEscape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The account's password of a simulator program: the first line of `file` when given, else the
// environment variable `variable`; empty when neither holds one.
inline std::string readPassword(const std::string& file, const char* variable)
{
    std::string password;
    if (!file.empty()) {
        std::ifstream in(file);
        std::getline(in, password);
    } else if (const char* p = std::getenv(variable)) {
        password = p;
    }
    return password;
}

// Starts the simulator, prints "NAME listening on 127.0.0.1:PORT" and serves until SIGINT or
// SIGTERM; the exit code of the program.
template <class Simulator>
int runUntilStopped(const char* name, Simulator& sim)
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    try {
        sim.start();
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << "\n";
        return 1;
    }
    std::cout << name << " listening on 127.0.0.1:" << sim.port() << std::endl;
    int received = 0;
    sigwait(&stop, &received);
    sim.stop();
    return 0;
}

} // namespace simcommon
