#pragma once
// Money exact to four decimals: a 64-bit integer scaled by 10,000.
#include <cstdint>
#include <compare>
#include <QString>

namespace plat {

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t scaled) { Currency c; c.v_ = scaled; return c; }
    static Currency fromDouble(double v);      // rounded half away from zero to 4 decimals
    static Currency parse(const QString& text); // library settings; throws ConversionError
    constexpr std::int64_t raw() const { return v_; }
    double toDouble() const { return double(v_) / 10000.0; }
    QString toString() const;                   // like FloatToStr with the library's settings
    // Rounded half away from zero to 0..4 decimals (2: to the cent).
    Currency roundedTo(int decimals) const;

    friend constexpr Currency operator+(Currency a, Currency b) { return fromRaw(a.v_ + b.v_); }
    friend constexpr Currency operator-(Currency a, Currency b) { return fromRaw(a.v_ - b.v_); }
    Currency operator*(double f) const;        // rounded half away from zero
    Currency operator/(double f) const;
    Currency& operator+=(Currency o) { v_ += o.v_; return *this; }
    Currency& operator-=(Currency o) { v_ -= o.v_; return *this; }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t v_ = 0;
};

} // namespace plat
