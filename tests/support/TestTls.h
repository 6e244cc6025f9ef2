#pragma once
// Certificates for the secure simulators of the tests, made with the openssl program the first
// time a test asks for them (once per test process, in a scratch folder that goes with it): a
// test authority, a server certificate for 127.0.0.1 signed by it, one for another host name
// signed by it, and a second authority that signed nothing the servers use.
#include <string>

namespace kalvotest {

struct TestTls {
    std::string caFile;          // the test authority (PEM)
    std::string otherCaFile;     // an authority the servers do not chain to
    std::string certFile;        // the server certificate for IP 127.0.0.1
    std::string keyFile;         // its private key
    std::string wrongHostCertFile;  // signed by the test authority, for the name "outro.invalid"
    std::string wrongHostKeyFile;
};

// Throws std::runtime_error naming the openssl step that failed.
const TestTls& testTls();

} // namespace kalvotest
