#pragma once
// A loopback stand-in for the point of sale's local SAT service, for the tests and the demo: it
// binds 127.0.0.1 only, keeps the coupons it is sent in memory by integration id, answers in the
// reply shapes the SAT client reads, and can be told to fail per path.
//
// Every /ManagerAPIWeb/ request needs the cookie line
//   Cookie: ManagerAPIWeb=cnpj=<cnpj>&grupo=<group>&usuario=<user>&senha=<password>;
// else it answers "EXCEPTION" D "EspdManSATException" D "Acesso negado". D is the delimiter.
//
//  POST nfce/envia          the URL-encoded TX2 text ("Formato=tx2", "IdIntegracao=<id>",
//                           "INCLUIR" ... "SALVAR")      protocol D key D status D description
//                                                         (status "06000" unless set otherwise)
//  GET  nfce/consultaoffline?consulta=sat&filtro=idintegracao=<id>
//                           key D "CFe" D status D "SAT" D YYYY-MM-DD D HH:MM:SS D number D
//                           series D total D description; the not-found text when the id is
//                           not held ("Nenhum registro foi encontrado" unless set otherwise)
//  POST nfce/cancela        the URL-encoded "chavenota=<key>"   protocol D "07000" D description
//                           (another status for an unknown key or when set)
//  GET  nfce/imprime        ChaveNota=<key>&Url=1&ModoImpressao=PDF: the address of the PDF here
//                           (/_sim/pdf/<key>.pdf); Url=0&ModoImpressao=impressora[&Impressora=..]
//                           &quantidade=1: "Impressao enviada" (recorded)
//  GET  /_sim/pdf/<key>.pdf a small PDF naming the key (no cookie needed)
// Failures per path (the path without its query): exception ("EXCEPTION" D class D text),
// garbage (bytes of no reply shape), delimiter (the normal reply with ";" for D), reply (a given
// text), empty (an empty body), hang (answers after ms, or when the simulator stops).
#include <memory>
#include <string>
#include <vector>

namespace satsim {

struct Options {
    int port = 0;  // 0 takes a free port
    std::string delimiter = "|";
    std::string cnpj, group, user, password;
    bool console = false;  // one line per request on standard output, the password masked
};

enum class Failure { Exception, Garbage, Delimiter, Reply, Empty, Hang };

struct PathFailure {
    Failure failure = Failure::Exception;
    std::string text = "Erro simulado";
    int ms = -1;  // hang: -1 until the simulator stops
};

struct LoggedRequest {
    std::string method, path, query, body, cookie, contentType;
};

struct Coupon {
    std::string id, key, number, status, tx2;
};

class SatSimulator {
public:
    explicit SatSimulator(Options options);
    ~SatSimulator();
    SatSimulator(const SatSimulator&) = delete;
    SatSimulator& operator=(const SatSimulator&) = delete;

    void start();  // throws std::runtime_error when it cannot listen or has no password
    void stop();
    int port() const;

    // The status and description of the next sends (cancels); "" restores the default.
    void setSendStatus(const std::string& status, const std::string& description = "Emitido com sucesso");
    void setCancelStatus(const std::string& status, const std::string& description = "Cupom cancelado com sucesso");
    void setNotFoundText(const std::string& text);
    void setPdfBody(const std::string& body);  // "" restores the generated PDF
    void failPath(const std::string& path, const PathFailure& failure);
    void clearFailures();
    void putCoupon(const Coupon& coupon);
    std::vector<Coupon> coupons() const;
    std::vector<LoggedRequest> log() const;
    std::vector<std::string> printed() const;  // the printer requests' queries

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The password inside a cookie text replaced by "***".
std::string maskPassword(const std::string& text);

} // namespace satsim
