/*
 * Reads a stored value as whichever type the caller asks for, falling back to zero, empty text or
 * an empty blob when nothing fits. Text becomes an integer by way of asReal.
 */
#include "value.h"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

std::int64_t Value::asInteger() const
{
    if (auto p = std::get_if<std::int64_t>(&v_)) return *p;
    if (auto p = std::get_if<double>(&v_)) return std::int64_t(*p);
    if (isText()) return std::int64_t(asReal());
    return 0;
}

double Value::asReal() const
{
    if (auto p = std::get_if<double>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return double(*p);
    if (auto p = std::get_if<std::string>(&v_)) {
        std::string t = *p;
        // A decimal comma is accepted too: "1,5" gives 1.5.
        for (char& ch : t) if (ch == ',') ch = '.';
        char* end = nullptr;
        double d = std::strtod(t.c_str(), &end);
        // Trailing characters are ignored, so "12kg" gives 12.
        return end == t.c_str() ? 0.0 : d;
    }
    return 0;
}

std::string Value::asText() const
{
    if (auto p = std::get_if<std::string>(&v_)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v_)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v_)) {
        // The bound keeps the cast in range; 1e15 itself takes the other form and gives "1e+15".
        if (std::isfinite(*p) && *p == std::floor(*p) && std::fabs(*p) < 1e15)
            return std::to_string(std::int64_t(*p));
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", *p);
        return buf;
    }
    if (auto p = std::get_if<Blob>(&v_)) return std::string(p->bytes.begin(), p->bytes.end());
    return {};
}

const Blob& Value::asBlob() const
{
    // Static because the caller gets a reference that must outlive the call.
    static const Blob empty;
    if (auto p = std::get_if<Blob>(&v_)) return *p;
    return empty;
}

} // namespace engine
