#pragma once
// A loopback stand-in for the tax authority's web services (NF-e, NFC-e, CT-e, MDF-e), for the
// tests and the demo: it binds 127.0.0.1 only, answers SOAP 1.2 document/literal requests in the
// public layouts' message shapes, keeps the documents it authorized in memory, and can be told
// to fail.
//
// Addresses: /ws/<kind>/<authorizer>/<service key> (serverFile writes a server-address file that
// names them); the service is the one the body's message wrapper names (nfeDadosMsg of
// ".../wsdl/NFeAutorizacao4", ...), and the Content-Type must be application/soap+xml with that
// service's action. Anything else gets a SOAP 1.2 Fault (HTTP 500).
//
//  enviNFe            retEnviNFe 103 with a receipt; each document is checked: signature against
//                     the signer certificate (297), the key's check digit (236), then its scripted
//                     result (100 unless set: 110, 204, 539, ...); a key already authorized 204
//  consReciNFe        retConsReciNFe 105 while the batch is "processing" (setProcessingConsults),
//                     then 104 with one protNFe per document; an unknown receipt 106
//  consSitNFe         retConsSitNFe 100/101/110 with protNFe and the cancellation events
//                     (procEventoNFe); an unknown key 217.  consSitMDFe likewise with its closing.
//  envEvento          retEnvEvento 128, one retEvento per event: 135 (cancellation registered),
//                     573 for a second cancellation, 494 unknown key, 222 another protocol, 297;
//                     a correction letter (110110): 135, 573 for a sequence already registered,
//                     218 for a cancelled NF-e, 494 unknown key, 297
//  CTe                the CT-e's synchronous reception (CTeRecepcaoSincV4; the message gzip
//                     compressed in Base64): retCTe with the CT-e's own cStat, protCTe with the
//                     protocol for 100 and 110: signature (297), check digit (236), more sends of
//                     one key than the query limit (656), a key already authorized (204), else
//                     its scripted result (100 unless set: 103, 104, 105, 110, 204, ...)
//  MDFe               the MDF-e's synchronous reception (MDFeRecepcaoSinc, gzip compressed):
//                     retMDFe with protMDFe and the protocol for 100 and 110; signature (297),
//                     check digit (236), the query limit (656), a key already authorized (204),
//                     else its scripted result (100 unless set: 103, 110, 204, ...)
//  consSitCTe         retConsSitCTe 100/110 with protCTe, 101 with the cancellation's procEventoCTe,
//                     217 for a CT-e it does not hold, 656 beyond the query limit
//  eventoCTe          retEventoCTe 135 (the CT-e is registered by the cancellation when unknown);
//                     the EPEC (110113) 135 once per key, then 573
//  eventoMDFe         retEventoMDFe: the cancellation (110111) and the closing (110112) 135 (the
//                     MDF-e is registered by the event when unknown; a consult then answers 101
//                     or 132), 573 for a second one, 218 for closing a cancelled MDF-e, 297, or
//                     the key's scripted event result
//  inutNFe            retInutNFe 102 with a protocol (297 for a bad signature)
//  consStatServ, consStatServCTe, consStatServMDFe
//                     107 unless set per kind and authorizer (108, 109 with "Paralisado")
//  More consults of one key or receipt than the query limit answer 656 (Consumo Indevido).
//
// Failures per service ("NFeAutorizacao4", or "*" for every one): refuse (closes the connection
// unanswered), hang (answers after ms, or when the simulator stops), garbage (no XML), fault (a
// SOAP 1.2 Fault, HTTP 500), http500 (HTTP 500 without an envelope), reply (the text as the
// message), reject (the message's reply with only cStat and xMotivo). "times" limits a failure
// to that many requests (0: every one).
//
// /_sim/ (program and tests): POST script (a JSON script, see applyScript), GET log (JSON),
// GET servers?authorizers=SP,SVCAN (a server-address file), GET health.
#include <memory>
#include <string>
#include <vector>

namespace sefazsim {

struct Tls {
    std::string certificatePem, keyPem;   // files of the server's certificate; empty: plain http
    std::string clientCaPem;              // file: a client certificate signed by it is required
};

struct Options {
    int port = 0;                      // 0 takes a free port
    std::string signerCertificatePem;  // file; empty: signatures are not checked
    Tls tls;
    bool console = false;              // one line per request on standard output
};

enum class Failure { Refuse, Hang, Garbage, Fault, Http500, Reply, Reject };

struct ServiceFailure {
    Failure failure = Failure::Fault;
    std::string text = "Erro simulado";   // fault reason, reply text, reject reason
    std::string cStat = "999";            // reject
    int ms = -1;                          // hang: -1 until the simulator stops
    int times = 0;
};

struct LoggedRequest {
    std::string path, kind, authorizer, service, action, contentType, message, clientSubject;
};

struct Document {
    std::string kind = "NFe";             // NFe, NFCe, CTe, MDFe
    std::string key, cStat = "100", reason, protocol, authorizedAt;
    std::string cancelProtocol, cancelledAt, cancelEvent;   // a registered cancellation
    std::string closeProtocol, closedAt;                    // a registered closing (MDF-e)
    std::vector<std::string> correctionSeqs;                // sequences of its registered letters
};

class SefazSimulator {
public:
    explicit SefazSimulator(Options options);
    ~SefazSimulator();
    SefazSimulator(const SefazSimulator&) = delete;
    SefazSimulator& operator=(const SefazSimulator&) = delete;

    void start();  // throws std::runtime_error when it cannot listen or read its certificates
    void stop();
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:PORT" (https with TLS)

    // A server-address file naming this simulator for the authorizers ("SP", "SVCAN", ...).
    std::string serverFile(const std::vector<std::string>& authorizers) const;

    // The result the next batch gives the key ("100" unless set; "" forgets it).
    void setDocumentResult(const std::string& key, const std::string& cStat, const std::string& reason = "");
    void setProcessingConsults(int consults);
    void setStatus(const std::string& kind, const std::string& authorizer, const std::string& cStat,
                   const std::string& reason = "");
    void setEventResult(const std::string& key, const std::string& cStat, const std::string& reason = "");
    void setQueryLimit(int consults);  // 0: no limit
    void failService(const std::string& service, const ServiceFailure& failure);
    void clearFailures();
    void reset();  // forgets documents, scripts, failures and the log
    void putDocument(const Document& document);
    std::vector<Document> documents() const;
    std::vector<LoggedRequest> log() const;

    // A JSON object; every member optional:
    //  {"reset": true, "processing": 1, "queryLimit": 5,
    //   "results": {"<key>": "204"}, "events": {"<key>": "573"},
    //   "status": [{"kind": "NFe", "authorizer": "SP", "cstat": "108"}],
    //   "failures": [{"service": "NFeAutorizacao4", "failure": "fault", "text": "...", "cstat": "...",
    //                 "ms": 500, "times": 1}],
    //   "documents": [{"kind": "NFe", "key": "...", "cstat": "100", "protocolo": "...",
    //                  "cancelamento": "...", "encerramento": "..."}]}
    // Throws std::invalid_argument naming what is wrong.
    void applyScript(const std::string& json);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The access key's check digit (modulo 11 over the first 43 digits).
int checkDigit(const std::string& first43);

} // namespace sefazsim
