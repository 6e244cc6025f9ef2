#pragma once
// JSON services over the HTTP client: bodies whose members keep their order, basic or bearer
// authorization, and the status and body of every answer (an HTTP error status is an answer
// here; only transport failures raise).
#include <optional>
#include <nlohmann/json.hpp>
#include <QByteArray>
#include <QString>
#include "platform/net/HttpClient.h"

namespace plat::net {

using Json = nlohmann::ordered_json;

struct RestResponse {
    int status = 0;
    QString body;
    // The bytes as they came and their declared type.
    QByteArray raw;
    QByteArray contentType;
    // The body read as JSON (null when empty); throws Json::parse_error when it is not JSON.
    Json json() const;
};

class RestClient {
public:
    // Paths of the requests are joined to the base address; a path that is itself an http or
    // https address is used as it is.
    explicit RestClient(const QString& baseUrl = {});

    void setBaseUrl(const QString& baseUrl) { base_ = baseUrl; }
    QString baseUrl() const { return base_; }
    // The transport, for its proxy and authorities.
    HttpClient& http() { return http_; }
    // A request that exchanges nothing for this long is aborted (the client's own setting).
    void setTimeout(int milliseconds) { http_.setTimeout(milliseconds); }
    int timeout() const { return http_.timeout(); }

    // "Authorization: Basic ..." or "Authorization: Bearer ..." on every request; never shown.
    // Basic goes also with an empty user and password.
    void setBasicAuthorization(const QString& user, const QString& password);
    void setBearerToken(const QString& token);
    void clearAuthorization() { authorization_.clear(); }

    RestResponse get(const QString& path) { return send("GET", path, std::nullopt); }
    RestResponse post(const QString& path, const Json& body) { return send("POST", path, body); }
    RestResponse put(const QString& path, const Json& body) { return send("PUT", path, body); }
    RestResponse patch(const QString& path, const Json& body) { return send("PATCH", path, body); }
    RestResponse remove(const QString& path) { return send("DELETE", path, std::nullopt); }
    RestResponse send(const QByteArray& method, const QString& path, const std::optional<Json>& body);
    // A body written by the caller, sent as bytes of the character set (UTF-8 when empty) under
    // the content type as given.
    RestResponse sendText(const QByteArray& method, const QString& path, const QString& body,
                          const QByteArray& charset = {}, const QByteArray& contentType = "application/json");

private:
    RestResponse exchange(HttpRequest request, const QString& path);

    HttpClient http_;
    QString base_;
    QByteArray authorization_;
};

} // namespace plat::net
