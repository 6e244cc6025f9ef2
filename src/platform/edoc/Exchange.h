#pragma once
// The components' exchange with the tax authority's web services (the operations are members
// of the components, Components.h): the error it raises.

#include <stdexcept>
#include <QString>

namespace plat::edoc {

// A request to a tax-authority service that got no usable reply. The text names the service
// and the cause (a refused or lost connection, a time-out, a TLS failure, an HTTP error status,
// a SOAP Fault with its reason, a reply that is not the service's message); never the request.
class ExchangeError : public std::runtime_error {
public:
    enum class Kind { Transport, Fault, Reply };
    ExchangeError(Kind kind, const QString& text) : std::runtime_error(text.toStdString()), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace plat::edoc
