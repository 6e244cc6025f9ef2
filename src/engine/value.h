#pragma once
// Values that cross the engine's edge: null, integer, real, text, blob.
// Dates travel as reals (days since 1899-12-30, fraction = time of day).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace engine {

struct Blob {
    std::vector<unsigned char> bytes;
    bool operator==(const Blob&) const = default;
};

class Value {
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    // Oracle semantics: the empty text is null.
    Value(std::string v) { if (!v.empty()) v_ = std::move(v); }
    Value(const char* v) : Value(std::string(v ? v : "")) {}
    Value(Blob b) : v_(std::move(b)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isText() const { return std::holds_alternative<std::string>(v_); }
    bool isBlob() const { return std::holds_alternative<Blob>(v_); }

    std::int64_t asInteger() const;   // numbers truncated, text parsed (0 when not a number)
    double asReal() const;            // text parsed with '.' as decimal point
    std::string asText() const;       // numbers in plain form ("12", "1.5"), null as ""
    const Blob& asBlob() const;

    const Storage& storage() const { return v_; }
    bool operator==(const Value&) const = default;

private:
    Storage v_;
};

} // namespace engine
