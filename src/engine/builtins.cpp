/*
 * Gives SQLite scalar functions and one aggregate that behave like Oracle's: empty text counts as
 * null, numbers round in decimal, and errors carry ORA- texts. registerBuiltins hands them to a
 * database handle together with the Connection, which comes back as user data and supplies the
 * date format, clock, user and sequences. A scalar call enters through guarded, tests for null,
 * reads its arguments with argNum, argInt, argText or argDate, and leaves through a result helper.
 * argNum, argInt and argDate set the SQL error themselves before returning false, so their callers
 * must just return. Between calls, state lives in the text fnToChar remembers per thread and in
 * the ListAgg of a running aggregate.
 */
#include "builtins.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "dates.h"

namespace engine {

namespace {

using Ctx = sqlite3_context;
using Val = sqlite3_value;

const char* const kInvalidNumber = "ORA-01722: invalid number";

// ---------------------------------------------------------------------------------------------
// Values

// Oracle: the empty text is null.
inline bool isNull(Val* v)
{
    // A blob of length zero does not count as null here, although argText reports it as having no
    // text.
    const int t = sqlite3_value_type(v);
    return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

inline bool isNumeric(Val* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

inline std::string_view rawText(Val* v)
{
    // The text must be fetched before its length: sqlite3_value_text may convert the value, and
    // the byte count then refers to the converted form. The view points into memory of the
    // sqlite3_value, so it must not be kept beyond the call.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

inline void resultValue(Ctx* ctx, Val* v)
{
    // An empty text argument leaves as a real null, so a later IS NULL in SQL agrees with isNull.
    if (isNull(v)) sqlite3_result_null(ctx);
    else sqlite3_result_value(ctx, v);
}

// A short text is copied with its terminator through the stack.
constexpr size_t kShortText = 256;

inline void resultText(Ctx* ctx, std::string_view s)
{
    // Nothing is known about the byte after a view, hence terminated = false.
    if (s.empty()) sqlite3_result_null(ctx);
    else setTextResult(ctx, s.data(), s.size(), false);
}

} // namespace

void setTextResult(Ctx* ctx, const char* p, size_t n, bool terminated)
{
    // A length of -1 makes SQLite measure the text up to its first zero byte, so that route is
    // open only when the text holds none. A text such as 'a', zero, 'b' goes with its explicit
    // length, otherwise it would be cut to 'a'. With terminated = true the caller promises that
    // p[n] is a readable zero.
    if (std::memchr(p, 0, n) == nullptr) {
        if (terminated) {
            sqlite3_result_text(ctx, p, -1, SQLITE_TRANSIENT);
            return;
        }
        if (n <= kShortText) {
            // One byte more than the limit, so a text of exactly 256 bytes still has room for its
            // terminator.
            char buf[kShortText + 1];
            std::memcpy(buf, p, n);
            buf[n] = 0;
            sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
            return;
        }
    }
    sqlite3_result_text64(ctx, p, n, SQLITE_TRANSIENT, SQLITE_UTF8);
}

namespace {

// A number that is either an exact 64-bit integer or a double. isInt tells which of i and d holds
// the value; the other stays 0 and must not be read directly. Keeping integers apart preserves
// digits that a double loses above 2^53.
struct Num {
    bool isInt = true;
    std::int64_t i = 0;
    double d = 0;
    double real() const { return isInt ? double(i) : d; }
    bool isZero() const { return isInt ? i == 0 : d == 0; }
    bool negative() const { return isInt ? i < 0 : d < 0; }
};

Num intNum(std::int64_t v) { return Num{true, v, 0}; }
Num realNum(double v) { return Num{false, 0, v}; }

void resultNum(Ctx* ctx, const Num& n)
{
    // The SQLite type follows isInt, so integers stay integers through a function.
    if (n.isInt) sqlite3_result_int64(ctx, n.i);
    else sqlite3_result_double(ctx, n.d);
}

// Oracle's implicit text -> number conversion: blanks around, sign, one decimal separator
// ('.' or ','), optional exponent. Integers that fit stay integers.
bool parseNumber(std::string_view s, Num& out)
{
    // Works by copying a cleaned form into buf and letting std::from_chars read that: " 1,50 "
    // becomes "1.50" and gives the real 1.5, while "12" gives the integer 12. out is assigned only
    // on success.
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\n' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\n' || s[e - 1] == '\r')) --e;
    // Each input character adds at most one character to buf, so 120 characters always fit in its
    // 128 bytes.
    if (b == e || e - b > 120) return false;
    char buf[128];
    size_t n = 0, digits = 0;
    bool sep = false, exp = false;
    size_t i = b;
    // A plus sign is dropped because std::from_chars does not accept a leading '+'.
    if (s[i] == '+' || s[i] == '-') { if (s[i] == '-') buf[n++] = '-'; ++i; }
    for (; i < e; ++i) {
        const char c = s[i];
        // A second separator ends the loop, and the check that the whole text was read then
        // refuses it: "1.234,5" is no number without a mask.
        if (c >= '0' && c <= '9') { buf[n++] = c; ++digits; }
        else if ((c == '.' || c == ',') && !sep) { sep = true; buf[n++] = '.'; }
        else break;
    }
    // Refuses a lone sign or separator, while ",5" and "5," pass with one digit.
    if (digits == 0) return false;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        exp = true;
        buf[n++] = 'e';
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-')) buf[n++] = s[i++];
        size_t ed = 0;
        for (; i < e && s[i] >= '0' && s[i] <= '9'; ++i, ++ed) buf[n++] = s[i];
        // An 'e' needs at least one exponent digit, so "1e" and "1e+" are refused.
        if (ed == 0) return false;
    }
    if (i != e) return false;
    // Any 18 digits fit in 64 bits, so the conversion cannot overflow. Leading zeros count too;
    // from 19 digits on the value becomes a double.
    if (!sep && !exp && digits <= 18) {
        std::int64_t v = 0;
        std::from_chars(buf, buf + n, v);
        out = intNum(v);
        return true;
    }
    double d = 0;
    auto r = std::from_chars(buf, buf + n, d);
    // An exponent beyond the range of a double, such as "1e400", makes the text no number.
    if (r.ec != std::errc()) return false;
    out = realNum(d);
    return true;
}

// Reads a numeric argument (not null); text converts like Oracle. False after setting the error.
bool argNum(Ctx* ctx, Val* v, Num& out)
{
    // Null and blob values reach the default branch and raise the invalid number error, so callers
    // test isNull first.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = intNum(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = realNum(sqlite3_value_double(v)); return true;
    case SQLITE_TEXT:
        if (parseNumber(rawText(v), out)) return true;
        break;
    default: break;
    }
    sqlite3_result_error(ctx, kInvalidNumber, -1);
    return false;
}

// Reads a whole number, cutting fractions towards zero: "2,7" gives 2 and "-2,7" gives -2. A real
// too large for 64 bits becomes half the integer range, which leaves callers room to add a text
// length to it. Integer arguments pass unchanged.
bool argInt(Ctx* ctx, Val* v, std::int64_t& out)
{
    Num n;
    if (!argNum(ctx, v, n)) return false;
    if (n.isInt) out = n.i;
    else if (std::fabs(n.d) < 9e18) out = std::int64_t(std::trunc(n.d));
    else out = n.d < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
    return true;
}

// Snaps values within binary noise of a whole number (2.9999999999999996 -> 3).
inline double snap(double x)
{
    // The tolerance is relative, so it grows with the value: near 3 it is about 3e-14, which takes
    // in 2.9999999999999996 but leaves 2.9999 alone. Zero gives zero.
    const double r = std::round(x);
    return std::fabs(x - r) <= std::fabs(x) * 1e-14 ? r : x;
}

// ---------------------------------------------------------------------------------------------
// Decimal view of numbers: Oracle numbers are decimal, so rounding and text work on digits
// (15 significant digits of a double), not on the binary value.

struct Dec {
    // The value is ip, the decimal point, then fp, so 1234.5 is "1234" and "5", and 0.05 is "" and
    // "05". Leading zeros of fp are significant. The digit strings hold no sign or separator.
    bool neg = false;
    std::string ip;   // integer digits, no leading zeros ("" for zero)
    std::string fp;   // fraction digits, no trailing zeros
    bool isZero() const { return ip.empty() && fp.empty(); }
};

// Restores the rules of Dec after digits were cut or added. Zero loses its sign here, so a small
// negative number that rounds away never shows as "-0".
void normalize(Dec& x)
{
    size_t z = 0;
    while (z < x.ip.size() && x.ip[z] == '0') ++z;
    x.ip.erase(0, z);
    while (!x.fp.empty() && x.fp.back() == '0') x.fp.pop_back();
    if (x.isZero()) x.neg = false;
}

Dec decOf(const Num& n)
{
    Dec r;
    if (n.isInt) {
        r.neg = n.i < 0;
        // Negating as unsigned gives the right magnitude even for INT64_MIN, whose positive value
        // does not fit in a signed 64-bit integer.
        const std::uint64_t u = r.neg ? std::uint64_t(0) - std::uint64_t(n.i) : std::uint64_t(n.i);
        if (u) r.ip = std::to_string(u);
        return r;
    }
    double d = n.d;
    // Infinities and NaN have no digits and come back as zero, so callers that must tell them
    // apart test isfinite beforehand.
    if (!std::isfinite(d) || d == 0) return r;
    r.neg = d < 0;
    d = std::fabs(d);
    char buf[64];
    // A precision of 14 after the first digit gives 15 significant digits. 1234.5 is written as
    // 1.23450000000000e+03: mant becomes "123450000000000", the exponent 3 puts the point after 4
    // digits, and normalize leaves "1234" and "5".
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    const std::string_view s(buf, size_t(res.ptr - buf));   // d.dddddddddddddde[+-]xx
    std::string mant;
    mant += s[0];
    const size_t epos = s.find('e');
    mant.append(s.substr(2, epos - 2));
    int exp = 0;
    // std::from_chars refuses a '+', so it is stepped over, while a '-' is kept for the
    // conversion.
    std::from_chars(s.data() + epos + (s[epos + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    const int point = exp + 1;   // digits before the decimal point
    const int m = int(mant.size());
    // Large numbers get zeros appended up to the point, small ones get zeros between the point and
    // the digits: 0.05 has exponent -2, so point is -1 and one zero goes before the 5.
    if (point >= m) { r.ip = mant + std::string(size_t(point - m), '0'); }
    else if (point <= 0) { r.fp = std::string(size_t(-point), '0') + mant; }
    else { r.ip = mant.substr(0, size_t(point)); r.fp = mant.substr(size_t(point)); }
    normalize(r);
    return r;
}

// Keeps `places` fraction digits (negative: rounds to tens, hundreds...); halves away from zero.
void roundDec(Dec& x, int places, bool truncate = false)
{
    // Integer and fraction digits are rounded as one string, with point remembering where the
    // fraction begins. 9.96 to one place: all is "996", point is 1 and keep is 2. The 6 rounds up,
    // the carry turns "99" into "00" with a '1' in front, point becomes 2, and the result is 10.
    std::string all = x.ip + x.fp;
    int point = int(x.ip.size());
    const int keep = point + places;
    // Nothing lies beyond the kept digits, so the number is already short enough.
    if (keep >= int(all.size())) return;
    // The rounding position lies more than one digit left of the number, so it can only become
    // zero: 60 rounded to thousands. When keep is exactly 0 the first digit still decides: 60
    // rounded to hundreds gives 100.
    if (keep < 0) { x.ip.clear(); x.fp.clear(); x.neg = false; return; }
    const bool up = !truncate && all[size_t(keep)] >= '5';
    all.resize(size_t(keep));
    if (up) {
        // Carries through trailing nines; running off the front adds a digit and moves the point.
        int k = keep - 1;
        while (k >= 0 && all[size_t(k)] == '9') all[size_t(k--)] = '0';
        if (k < 0) { all.insert(all.begin(), '1'); ++point; }
        else ++all[size_t(k)];
    }
    while (int(all.size()) < point) all += '0';
    // The loop before this line has refilled integer positions cut by a negative places, such as
    // "13" to "1300".
    x.ip = all.substr(0, size_t(point));
    x.fp = all.substr(size_t(point));
    normalize(x);
}

// Gives an integer when no fraction is left and at most 18 digits remain, which always fit in 64
// bits. preferReal forces a double, so a real argument keeps its SQLite type after rounding.
Num numOf(const Dec& x, bool preferReal)
{
    if (x.fp.empty() && x.ip.size() <= 18 && !preferReal) {
        std::int64_t v = 0;
        if (!x.ip.empty()) std::from_chars(x.ip.data(), x.ip.data() + x.ip.size(), v);
        return intNum(x.neg ? -v : v);
    }
    // Going through text gives the double nearest to the decimal digits, without the error that
    // repeated multiplying by ten would add.
    std::string s;
    if (x.neg) s += '-';
    s += x.ip.empty() ? "0" : x.ip;
    if (!x.fp.empty()) { s += '.'; s += x.fp; }
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return realNum(d);
}

// Oracle's plain text of a number with ',' as decimal separator: "12", "1,5", ",5", "-,25".
void appendNumText(std::string& out, const Num& n)
{
    // Appends to out and never clears it, which lets fnConcat and outOfRange build a longer text
    // with it.
    char buf[64];
    if (n.isInt) {
        auto r = std::to_chars(buf, buf + sizeof buf, n.i);
        out.append(buf, size_t(r.ptr - buf));
        return;
    }
    if (!std::isfinite(n.d)) { out += n.d != n.d ? "NaN" : (n.d < 0 ? "-~" : "~"); return; }
    // Fifteen significant digits hide binary noise: 0.30000000000000004 is written as ",3".
    auto r = std::to_chars(buf, buf + sizeof buf, n.d, std::chars_format::general, 15);
    std::string_view s(buf, size_t(r.ptr - buf));
    if (s.find('e') == std::string_view::npos) {
        if (s == "-0") s = "0";
        size_t i = 0;
        // For -0.25 the sign is written first, then i steps over the "0", which leaves "-,25".
        if (s[0] == '-') { out += '-'; i = 1; }
        if (s.size() > i + 1 && s[i] == '0' && s[i + 1] == '.') ++i;   // Oracle drops the "0" of "0,5"
        for (; i < s.size(); ++i) out += s[i] == '.' ? ',' : s[i];
        return;
    }
    // General format switches to an exponent for very large or very small values; the digits are
    // then written out through Dec, so 1e20 shows as 1 followed by twenty zeros.
    const Dec d = decOf(n);
    if (d.isZero()) { out += '0'; return; }
    if (d.neg) out += '-';
    out += d.ip;
    if (!d.fp.empty()) { out += ','; out += d.fp; }
}

// Text of an argument (not null): text as is, numbers in Oracle's plain form.
struct Text {
    // sv points either into the SQLite value or into own. A filled Text must therefore not be
    // copied or moved, as sv would still refer to the old string.
    std::string own;
    std::string_view sv;
};

// Returns false for null and for empty text or blob, and sv is then empty. Several callers ignore
// the result because they tested isNull before or treat an empty text as valid input. Numbers are
// appended to own, so t must be a fresh Text.
bool argText(Val* v, Text& t)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return false;
    case SQLITE_INTEGER: appendNumText(t.own, intNum(sqlite3_value_int64(v))); t.sv = t.own; return true;
    case SQLITE_FLOAT: appendNumText(t.own, realNum(sqlite3_value_double(v))); t.sv = t.own; return true;
    case SQLITE_BLOB:
        t.sv = std::string_view(static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v)));
        return !t.sv.empty();
    default: t.sv = rawText(v); return !t.sv.empty();
    }
}

int cmpNum(const Num& a, const Num& b)
{
    // Two integers are compared exactly; as doubles, neighbours above 2^53 could look equal.
    if (a.isInt && b.isInt) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const double x = a.real(), y = b.real();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The pointer given to registerBuiltins. It may be null, so callers check it and fall back to a
// default.
Connection* connOf(Ctx* ctx) { return static_cast<Connection*>(sqlite3_user_data(ctx)); }

std::string sessionDateFormat(Ctx* ctx)
{
    Connection* c = connOf(ctx);
    return c ? c->session().dateFormat : std::string("DD/MM/YYYY");
}

// Text in the session date format (with an optional time) -> day number.
bool parseSessionText(Ctx* ctx, std::string_view text, double& out, std::string* err)
{
    // Without a connection the text is read as DD/MM/YYYY, the same default as in
    // sessionDateFormat. out changes only on success.
    Connection* c = connOf(ctx);
    auto d = dates::parseInSessionFormat(text, c ? c->session().dateFormat : std::string("DD/MM/YYYY"), err);
    if (!d) return false;
    out = *d;
    return true;
}

// A date argument (not null): day numbers as they are, text in the session date format.
bool argDate(Ctx* ctx, Val* v, double& out)
{
    // Text never counts as a day number, even when it holds digits only: it must fit the session
    // format. The error is the parser's message, or ORA-01858 when err stays empty, as it does for
    // a blob.
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) { out = sqlite3_value_double(v); return true; }
    std::string err;
    if (t == SQLITE_TEXT && parseSessionText(ctx, rawText(v), out, &err)) return true;
    sqlite3_result_error(ctx, err.empty() ? "ORA-01858: a non-numeric character was found where a numeric was expected"
                                          : err.c_str(), -1);
    return false;
}

// ---------------------------------------------------------------------------------------------
// UTF-8

inline unsigned nextCp(const unsigned char*& p, const unsigned char* e)
{
    // Needs p < e and moves p past what it read. A byte of 0x80 or above that starts no complete
    // sequence is returned as it is, with p moved by one. Callers recognise such a stray byte by
    // that step of one, since valid characters above 0x7F take at least two bytes.
    const unsigned c = *p;
    if (c < 0x80) { ++p; return c; }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (len == 0 || e - p < len) { ++p; return c; }   // stray byte: taken as Latin-1
    // Keeps the payload bits of the lead byte: five for two bytes, four for three, three for four.
    // For 'é' (C3 A9) this leaves 3, and the next byte makes (3 << 6) | 0x29 = 0xE9.
    unsigned cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) { ++p; return c; }
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    p += len;
    return cp;
}

inline void putCp(unsigned cp, std::string& out)
{
    // The number of bytes follows the size of the code point, and the result is appended to out.
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
}

// Writes at most three bytes and no terminator, so cp must be below 0x10000. caseConvert calls it
// just for characters whose case changed, and those mappings all end below 0x460.
inline size_t putCp(unsigned cp, char* out)
{
    if (cp < 0x80) { out[0] = char(cp); return 1; }
    if (cp < 0x800) { out[0] = char(0xC0 | (cp >> 6)); out[1] = char(0x80 | (cp & 0x3F)); return 2; }
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
}

inline size_t charCount(std::string_view s)
{
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so 'é' with its two bytes
    // counts once.
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Byte offset of character `index` (0-based); s.size() when past the end.
inline size_t byteOffset(std::string_view s, size_t index)
{
    // Steps over whole characters, so the offset never falls on a continuation byte inside one. In
    // "éa", index 1 gives offset 2.
    size_t i = 0;
    while (i < s.size() && index > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --index;
    }
    return i;
}

// Bytes taken by the character that begins at i: that byte and the continuation bytes after it. i
// must be below s.size().
inline size_t charLenAt(std::string_view s, size_t i)
{
    size_t j = i + 1;
    while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
    return j - i;
}

// Case mapping for Latin-1 Supplement, Latin Extended-A, Greek and Cyrillic basics.
unsigned upperCp(unsigned c)
{
    // Characters outside the covered ranges come back unchanged, which caseConvert uses to copy
    // their bytes as they are.
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // 0xF7 is the division sign, which sits among the small letters but has no capital. 0xFF has
    // its capital outside this block, at 0x178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131) return 'I';
        if (c == 0x17F) return 'S';
        // These three have no capital in the table, or are capitals already, and would break the
        // odd and even rule that follows.
        if (c == 0x130 || c == 0x138 || c == 0x149) return c;
        // In these two runs capitals have odd codes; in the rest of the block they have even ones.
        // So 0x13A goes to 0x139, but 0x101 goes to 0x100.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
        if (c == 0x178) return c;
        return (c & 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    // Final sigma shares its capital with the ordinary sigma, so lowering the result again gives
    // 0x3C3 and not 0x3C2.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    // This group of Cyrillic letters lies 80 codes after its capitals, unlike the 32 of the main
    // alphabet.
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

unsigned lowerCp(unsigned c)
{
    // Mirrors upperCp range by range, so a new pair of letters has to be added to both.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // 0xD7 is the multiplication sign, not a letter.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return 'i';
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

inline bool isWordCp(unsigned c)
{
    // Decides where INITCAP starts a new word. In ASCII only letters and digits belong to words,
    // so the apostrophe in "o'neil" ends one and the result is "O'Neil".
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    if (c == 0xD7 || c == 0xF7) return false;
    return !(c >= 0x2000 && c <= 0x206F);   // general punctuation
}

enum class CaseMode { Upper, Lower, Initcap };

void caseConvert(Ctx* ctx, Val* v, CaseMode mode)
{
    // Letters are mapped one by one into a buffer no longer than the input needs; only Initcap
    // uses inWord, which tells whether the character before belonged to a word.
    if (isNull(v)) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        Text t;
        // A number has no letters to map and a blob is not mapped, so both leave as their plain
        // text.
        argText(v, t);
        resultText(ctx, t.sv);
        return;
    }
    const std::string_view s = rawText(v);
    // Mapped characters never grow in UTF-8 within the covered ranges. A short text is mapped on
    // the stack (a list lowers a key for every row).
    char small[kShortText + 4];
    // Above 256 bytes the buffer comes from SQLite's allocator, because it is later handed over
    // with sqlite3_free as its destructor.
    char* out = s.size() <= kShortText ? small : static_cast<char*>(sqlite3_malloc64(s.size() + 4));
    if (!out) { sqlite3_result_error_nomem(ctx); return; }
    size_t n = 0;
    bool inWord = false;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* e = p + s.size();
    while (p < e) {
        if (*p < 0x80) {
            unsigned char c = *p++;
            if (mode == CaseMode::Upper) { if (c >= 'a' && c <= 'z') c -= 32; }
            else if (mode == CaseMode::Lower) { if (c >= 'A' && c <= 'Z') c += 32; }
            else {
                // The word test uses the character before mapping, and inWord is updated only
                // after it has chosen upper or lower for this one.
                const bool w = isWordCp(c);
                c = (unsigned char)(inWord ? lowerCp(c) : upperCp(c));
                inWord = w;
            }
            out[n++] = char(c);
            continue;
        }
        const unsigned char* start = p;
        unsigned cp = nextCp(p, e);
        if (p - start == 1) { out[n++] = char(*start); inWord = false; continue; }   // stray byte kept
        unsigned m;
        if (mode == CaseMode::Upper) m = upperCp(cp);
        else if (mode == CaseMode::Lower) m = lowerCp(cp);
        else { m = inWord ? lowerCp(cp) : upperCp(cp); inWord = isWordCp(cp); }
        // An unchanged character is copied byte for byte, which also covers four-byte characters
        // that the buffer version of putCp cannot write.
        if (m == cp) { std::memcpy(out + n, start, size_t(p - start)); n += size_t(p - start); }
        else n += putCp(m, out + n);
    }
    if (out == small) {
        // The four spare bytes of small leave room for this terminator, which setTextResult is
        // told to rely on.
        out[n] = 0;
        if (n == 0) sqlite3_result_null(ctx);
        else setTextResult(ctx, out, n, true);
        return;
    }
    if (n == 0) { sqlite3_free(out); sqlite3_result_null(ctx); return; }
    // SQLite takes ownership of the buffer here and frees it, so it must not be touched
    // afterwards.
    sqlite3_result_text64(ctx, out, n, sqlite3_free, SQLITE_UTF8);
}

// ---------------------------------------------------------------------------------------------
// Null handling and comparisons

void fnNvl(Ctx* ctx, int, Val** a) { resultValue(ctx, isNull(a[0]) ? a[1] : a[0]); }

// The second argument is for a value that is present, the third for null.
void fnNvl2(Ctx* ctx, int, Val** a) { resultValue(ctx, isNull(a[0]) ? a[2] : a[1]); }

void fnCoalesce(Ctx* ctx, int argc, Val** a)
{
    // SQLite has evaluated all arguments before the call, so an argument after the chosen one has
    // still run, with its errors and side effects.
    for (int i = 0; i < argc; ++i)
        if (!isNull(a[i])) { sqlite3_result_value(ctx, a[i]); return; }
    sqlite3_result_null(ctx);
}

// DECODE equality: NULL matches NULL; numbers compare numerically, text as text; a search value
// of the other kind is converted to the kind of the expression.
bool decodeMatch(Val* x, Val* s)
{
    // Works on isNull, so an empty text also matches a null.
    const bool xn = isNull(x), sn = isNull(s);
    if (xn || sn) return xn && sn;
    const int tx = sqlite3_value_type(x), ts = sqlite3_value_type(s);
    if (tx == SQLITE_INTEGER && ts == SQLITE_INTEGER) return sqlite3_value_int64(x) == sqlite3_value_int64(s);
    if (isNumeric(x)) {
        // With a numeric expression, a text search value is parsed: 1.5 matches '1,5' and '1.5'. A
        // text that is no number just fails to match instead of raising an error.
        Num a = tx == SQLITE_INTEGER ? intNum(sqlite3_value_int64(x)) : realNum(sqlite3_value_double(x)), b;
        if (ts == SQLITE_INTEGER) b = intNum(sqlite3_value_int64(s));
        else if (ts == SQLITE_FLOAT) b = realNum(sqlite3_value_double(s));
        else if (!parseNumber(rawText(s), b)) return false;
        return cmpNum(a, b) == 0;
    }
    if (tx == SQLITE_TEXT && ts == SQLITE_TEXT) {
        // Comparing the lengths first makes memcmp stay within both texts.
        const int n = sqlite3_value_bytes(x);
        return n == sqlite3_value_bytes(s) && std::memcmp(sqlite3_value_text(x), sqlite3_value_text(s), size_t(n)) == 0;
    }
    // What remains is mostly a text expression with a numeric search value, compared as text:
    // '1,5' matches the number 1.5, but '1.5' does not, because numbers are written with a comma.
    Text a, b;
    argText(x, a);
    argText(s, b);
    return a.sv == b.sv;
}

void fnDecode(Ctx* ctx, int argc, Val** a)
{
    if (argc < 3) { sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1); return; }
    // Arguments after the first come in pairs of search value and result, and the first match
    // wins. With an even count one argument is left over and serves as default: DECODE(x, 1, 'a',
    // 'b') gives 'b' when x is not 1. Without a default the result is null.
    for (int i = 1; i + 1 < argc; i += 2)
        if (decodeMatch(a[0], a[i])) { resultValue(ctx, a[i + 1]); return; }
    if (argc % 2 == 0) resultValue(ctx, a[argc - 1]);
    else sqlite3_result_null(ctx);
}

void greatestLeast(Ctx* ctx, int argc, Val** a, bool greatest)
{
    if (argc < 1) { sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function", -1); return; }
    // One null among the arguments makes the whole result null, so this runs before any
    // comparison.
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) { sqlite3_result_null(ctx); return; }
    // The type of the first argument decides for all. GREATEST(9, '10') compares numbers and gives
    // 10, while GREATEST('9', 10) compares text byte by byte and gives '9'.
    if (isNumeric(a[0])) {
        Num best;
        if (!argNum(ctx, a[0], best)) return;
        for (int i = 1; i < argc; ++i) {
            Num n;
            if (!argNum(ctx, a[i], n)) return;
            const int c = cmpNum(n, best);
            // Strict comparison keeps the earlier argument on a tie.
            if (greatest ? c > 0 : c < 0) best = n;
        }
        resultNum(ctx, best);
        return;
    }
    Text best;
    argText(a[0], best);
    // Sized once and never grown: best.sv may point into the own string of an element, which a
    // reallocation would move.
    std::vector<Text> others(static_cast<size_t>(argc));   // keeps converted texts alive
    for (int i = 1; i < argc; ++i) {
        argText(a[i], others[size_t(i)]);
        const int c = others[size_t(i)].sv.compare(best.sv);
        if (greatest ? c > 0 : c < 0) { best.sv = others[size_t(i)].sv; }
    }
    resultText(ctx, best.sv);
}

void fnGreatest(Ctx* ctx, int argc, Val** a) { greatestLeast(ctx, argc, a, true); }
void fnLeast(Ctx* ctx, int argc, Val** a) { greatestLeast(ctx, argc, a, false); }

// ---------------------------------------------------------------------------------------------
// Number masks

// Date models hold date elements; number masks hold 9, 0, G, D...
bool isDateModel(std::string_view model)
{
    // Works on a capitalised copy without the parts in double quotes, so literal words in a model
    // cannot pass for date elements.
    std::string u;
    u.reserve(model.size());
    bool quoted = false;
    for (char c : model) {
        if (c == '"') { quoted = !quoted; continue; }
        if (!quoted) u += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    static const char* const kElements[] = {"DD", "MM", "YY", "RR", "HH", "SS", "MON", "DY", "DAY", "YEAR", "AM", "PM"};
    for (const char* el : kElements)
        if (u.find(el) != std::string::npos) return true;
    // Short elements count only when they are the whole model, because the same letters have a
    // meaning in number masks: 'MI' alone is minutes, but '999MI' is a number with a trailing
    // sign, and the D in '99D99' is a decimal point.
    if (u.rfind("FM", 0) == 0) u.erase(0, 2);
    return u == "D" || u == "Q" || u == "J" || u == "W" || u == "WW" || u == "IW" || u == "MI" || u == "Y"
        || u == "RM";
}

// The result of parseMask, shared by formatNumber, formatHex and parseWithMask. sSign and
// sTrailing are an S before or after the digits, mi and pr the endings MI and PR, and blankZero
// the letter B.
struct Mask {
    bool fm = false, sSign = false, sTrailing = false, mi = false, pr = false, blankZero = false;
    bool hex = false, hexLower = false;
    std::string currency;         // "$" or the local "R$"
    std::string intPart;          // '9', '0', 'G' (group), ',' (literal group)
    char decimal = 0;             // 'D' or '.', 0 when none
    std::string fracPart;         // '9', '0'
    int width = 0;                // characters of the model without FM
};

bool parseMask(std::string_view m, Mask& k)
{
    // Reads the model from left to right and returns false at the first character that is unknown
    // or out of place. k must be freshly made, since fields are only set or appended to.
    size_t i = 0;
    auto upc = [&](size_t j) { char c = m[j]; return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    if (m.size() >= 2 && upc(0) == 'F' && upc(1) == 'M') { k.fm = true; i = 2; }
    // Measured after FM is skipped, because formatNumber uses it for the length of '#' and blank
    // results.
    k.width = int(m.size() - i);
    bool seenDigit = false;
    for (; i < m.size(); ++i) {
        const char c = upc(i);
        if (c == '9' || c == '0') {
            seenDigit = true;
            if (k.decimal) k.fracPart += c; else k.intPart += c;
        } else if (c == 'X') {
            k.hex = true;
            k.hexLower = m[i] == 'x';
            k.intPart += 'X';
            seenDigit = true;
        } else if (c == 'G' || c == ',') {
            // A group mark needs a digit before it and may not stand in the fraction.
            if (k.decimal || !seenDigit) return false;
            k.intPart += c;
        } else if (c == 'D' || c == '.') {
            if (k.decimal) return false;
            // Keeps which mark was used: D is replaced by the chosen decimal character, '.' stays
            // a dot. From here on digits go to fracPart.
            k.decimal = c;
        } else if (c == '$' && !seenDigit) k.currency = "$";
        else if (c == 'L' && !seenDigit) k.currency = "R$";
        else if (c == 'B') k.blankZero = true;
        else if (c == 'S' && !seenDigit && !k.decimal) k.sSign = true;
        else if (c == 'S' && i + 1 == m.size()) k.sTrailing = true;
        else if (c == 'M' && i + 2 == m.size() && upc(i + 1) == 'I') { k.mi = true; ++i; }
        else if (c == 'P' && i + 2 == m.size() && upc(i + 1) == 'R') { k.pr = true; ++i; }
        else return false;
    }
    // A hexadecimal mask may hold only X and 0, with no decimal part.
    if (k.hex) {
        for (char c : k.intPart)
            if (c != 'X' && c != '0') return false;
        if (k.decimal || !k.fracPart.empty()) return false;
    }
    return true;
}

bool formatHex(const Num& n, const Mask& k, std::string& out)
{
    double v = n.real();
    // A negative number has no hexadecimal form here; false makes fnToChar report an invalid
    // model.
    if (v < 0) return false;
    const std::uint64_t u = n.isInt ? std::uint64_t(n.i) : std::uint64_t(std::llround(v));
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
    std::string digits(buf, size_t(r.ptr - buf));
    for (char& c : digits) if (!k.hexLower && c >= 'a') c = char(c - 32);
    const size_t w = k.intPart.size();
    // A number too wide for the mask gives one '#' per position plus one for the sign column, not
    // an error.
    if (digits.size() > w) { out.assign(w + 1, '#'); return true; }
    // A leading 0 in the mask asks for zeros instead of blanks: 255 gives "   FF" with 'XXXX' and
    // " 00FF" with '0XXX'.
    const bool zeros = !k.intPart.empty() && k.intPart[0] == '0';
    std::string body = std::string(w - digits.size(), zeros ? '0' : ' ') + digits;
    out = k.fm ? (zeros ? body : digits) : " " + body;
    return true;
}

// TO_CHAR(number, mask): D and G are the session's ',' and '.' unless the call names others.
bool formatNumber(const Num& n, std::string_view maskText, std::string& out, char decimalChar = ',', char groupChar = '.')
{
    // 1234.5 with '99G999D00' runs like this: five integer positions for four digits give the body
    // " 1.234", the fraction is filled to "50", and the leading blank, a blank for the sign and
    // the number join to "  1.234,50". That is ten characters, the mask's nine plus the sign.
    Mask k;
    if (!parseMask(maskText, k)) return false;
    if (k.hex) return formatHex(n, k, out);
    int intDigits = 0;
    for (char c : k.intPart) intDigits += c == '9' || c == '0';
    const int fracDigits = int(k.fracPart.size());
    Dec x = decOf(n);
    // Rounding must come before the width check, since it can add a digit: 9.99 with '9D9' becomes
    // 10.0, no longer fits one integer position and gives "####".
    roundDec(x, fracDigits);
    if (int(x.ip.size()) > intDigits) { out.assign(size_t(k.width + 1), '#'); return true; }
    if (k.blankZero && x.isZero()) { out = k.fm ? "" : std::string(size_t(k.width + 1), ' '); return true; }

    std::string body;   // integer part with leading blanks
    // Number of integer positions to the left of the first digit; they become blanks, or zeros
    // from the first '0' of the mask on.
    const int lead = intDigits - int(x.ip.size());
    int d = 0;
    bool started = false;
    for (char c : k.intPart) {
        // Before the first digit a group mark becomes a blank, which keeps the columns aligned
        // without showing a separator in front of the number.
        if (c == 'G' || c == ',') { body += started ? (c == 'G' ? groupChar : ',') : ' '; continue; }
        if (d >= lead) { body += x.ip[size_t(d - lead)]; started = true; }
        else if (c == '0' || started) { body += '0'; started = true; }
        else body += ' ';
        ++d;
    }
    // Zero with no fraction positions still shows one digit.
    if (!started && fracDigits == 0 && !body.empty()) { body.back() = '0'; started = true; }

    // The fraction is filled with zeros to the width of the mask. With FM, trailing zeros are
    // taken off again where the mask has a 9 and kept where it has a 0: 1.5 with 'FM990D09' gives
    // "1,5", with 'FM990D00' it gives "1,50".
    std::string frac = x.fp;
    frac.resize(size_t(fracDigits), '0');
    if (k.fm)
        while (!frac.empty() && frac.back() == '0' && k.fracPart[frac.size() - 1] == '9') frac.pop_back();

    const bool neg = x.neg && !x.isZero();
    // The leading blanks are split off so that sign and currency can stand directly before the
    // first digit: -12 with '9999' gives "  -12".
    size_t firstDigit = 0;
    while (firstDigit < body.size() && body[firstDigit] == ' ') ++firstDigit;
    std::string number = body.substr(firstDigit);
    if (k.decimal) number += k.decimal == 'D' ? decimalChar : '.';
    number += frac;
    std::string prefix(body, 0, firstDigit);
    // Without S, MI or PR a positive number gets a blank where the minus would stand, so both
    // signs give the same width. PR puts '<' and '>' around negative numbers and blanks around the
    // others.
    if (k.sSign) prefix += neg ? '-' : '+';
    else if (k.pr) prefix += neg ? '<' : ' ';
    else if (!k.mi && !k.sTrailing) prefix += neg ? '-' : ' ';
    out = prefix + k.currency + number;
    if (k.sTrailing) out += neg ? '-' : '+';
    else if (k.mi) out += neg ? '-' : ' ';
    else if (k.pr) out += neg ? '>' : ' ';
    // FM removes the outer blanks only after everything is joined, so the blank of the sign column
    // goes too.
    if (k.fm) {
        size_t b = 0, e = out.size();
        while (b < e && out[b] == ' ') ++b;
        while (e > b && out[e - 1] == ' ') --e;
        out = out.substr(b, e - b);
    }
    return true;
}

// TO_NUMBER(text, mask): the mask tells the separators (D ',', G '.', literal ',' and '.').
bool parseWithMask(std::string_view text, std::string_view maskText, Num& out)
{
    // The mask is not compared with the number of digits. The text is rewritten into the form
    // parseNumber reads: '1.234,50' with '9G999D99' loses the group dot, its comma becomes a dot,
    // and "1234.50" gives 1234.5.
    Mask k;
    if (!parseMask(maskText, k)) return false;
    std::string s(text);
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    s = s.substr(b, e - b);
    if (k.hex) {
        std::uint64_t u = 0;
        // The whole text must be hexadecimal digits. A value above INT64_MAX continues as a
        // double, as it does not fit in a signed integer.
        auto r = std::from_chars(s.data(), s.data() + s.size(), u, 16);
        if (s.empty() || r.ptr != s.data() + s.size()) return false;
        out = u <= std::uint64_t(INT64_MAX) ? intNum(std::int64_t(u)) : realNum(double(u));
        return true;
    }
    bool neg = false;
    // The signs of PR, MI and a trailing S are removed here and put in front as '-', the only
    // place where parseNumber takes a sign.
    if (k.pr && s.size() >= 2 && s.front() == '<' && s.back() == '>') { neg = true; s = s.substr(1, s.size() - 2); }
    if ((k.mi || k.sTrailing) && !s.empty() && (s.back() == '-' || s.back() == '+')) {
        neg = s.back() == '-';
        s.pop_back();
    }
    const char dec = k.decimal == 'D' ? ',' : (k.decimal == '.' ? '.' : 0);
    bool hasG = false, hasComma = false;
    for (char c : k.intPart) { hasG |= c == 'G'; hasComma |= c == ','; }
    std::string clean;
    if (neg) clean += '-';
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!k.currency.empty() && s.compare(i, k.currency.size(), k.currency) == 0) { i += k.currency.size() - 1; continue; }
        // The decimal mark is tested before the group marks, so when a mask mixes G with '.', a
        // dot in the text is the decimal point. Characters without a role in the mask go on to
        // parseNumber, which decides whether they are valid.
        if (c == dec && dec) { clean += '.'; continue; }
        if ((c == '.' && hasG) || (c == ',' && hasComma)) continue;
        clean += c;
    }
    return parseNumber(clean, out);
}

// "NLS_NUMERIC_CHARACTERS = '.,'" (any case, blanks around '='): the two characters, which must
// differ and be neither digits nor '+', '-', '<', '>'. Other NLS parameters are not known here.
bool nlsNumericCharacters(std::string_view text, char& decimalChar, char& groupChar)
{
    // Only ASCII letters change, one for one, so positions found in the capitalised copy are also
    // valid in text.
    std::string u;
    for (char c : text) u += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    const std::string key = "NLS_NUMERIC_CHARACTERS";
    size_t i = u.find_first_not_of(' ');
    if (i == std::string::npos || u.compare(i, key.size(), key) != 0) return false;
    i = u.find_first_not_of(' ', i + key.size());
    if (i == std::string::npos || u[i] != '=') return false;
    i = u.find_first_not_of(' ', i + 1);
    // Expects exactly two characters between the quotes, so the closing quote must stand three
    // places after the opening one.
    if (i == std::string::npos || u[i] != '\'' || i + 3 >= u.size() || u[i + 3] != '\'') return false;
    // Taken from the original text, so a letter used as separator keeps its case. The outputs are
    // written only after all checks, and on failure the caller's defaults remain.
    const char d = text[i + 1], g = text[i + 2];
    if (u.find_first_not_of(' ', i + 4) != std::string::npos) return false;
    auto bad = [](char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '<' || c == '>'; };
    if (d == g || bad(d) || bad(g)) return false;
    decimalChar = d;
    groupChar = g;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Conversions

void fnToChar(Ctx* ctx, int argc, Val** a)
{
    if (isNull(a[0]) || (argc >= 2 && isNull(a[1]))) { sqlite3_result_null(ctx); return; }
    Val* x = a[0];
    const int t = sqlite3_value_type(x);
    if (argc == 1) {
        // A single text argument comes back untouched and is not read as a number or date.
        if (t == SQLITE_TEXT) { sqlite3_result_value(ctx, x); return; }
        Text s;
        argText(x, s);
        resultText(ctx, s.sv);
        return;
    }
    const std::string_view model = rawText(a[1]);
    // A list formats the same number in the same model row after row (a rate of the day): the
    // last text made from a number model is given again for the same number, model and
    // characters.
    struct Last {
        // SQLITE_NULL can never equal the type of a remembered number, so the empty entry matches
        // nothing.
        int type = SQLITE_NULL;
        std::int64_t bits = 0;
        std::string model, nls, text;
    };
    // One entry per thread needs no lock, and it is shared by all connections used on that thread.
    // This holds because the text depends only on the number, the model and the third argument,
    // not on the session.
    static thread_local Last last;
    const bool memo = t == SQLITE_INTEGER || t == SQLITE_FLOAT;
    std::int64_t bits = 0;
    if (t == SQLITE_INTEGER) bits = sqlite3_value_int64(x);
    else if (t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(x);
        // The double is compared by its bit pattern. The type has to match as well, since an
        // integer and a double can have the same 64 bits.
        std::memcpy(&bits, &d, sizeof bits);
    }
    const std::string_view nls = argc >= 3 && !isNull(a[2]) ? rawText(a[2]) : std::string_view();
    if (memo && last.type == t && last.bits == bits && last.model == model && last.nls == nls) {
        resultText(ctx, last.text);
        return;
    }
    // This comes after the lookup because date results are never stored: a remembered model is
    // always a number model.
    if (isDateModel(model)) {
        double d;
        if (!argDate(ctx, x, d)) return;
        resultText(ctx, dates::format(d, model));
        return;
    }
    Num n;
    if (!argNum(ctx, x, n)) return;
    // A third argument NLS_NUMERIC_CHARACTERS names the decimal and group characters.
    char decimalChar = ',', groupChar = '.';
    if (argc >= 3 && !isNull(a[2]) && !nlsNumericCharacters(rawText(a[2]), decimalChar, groupChar)) {
        sqlite3_result_error(ctx, "ORA-12702: invalid NLS parameter string used in SQL function", -1);
        return;
    }
    std::string out;
    if (!formatNumber(n, model, out, decimalChar, groupChar)) {
        sqlite3_result_error(ctx, "ORA-01481: invalid number format model", -1);
        return;
    }
    resultText(ctx, out);
    // Stored only after the format succeeded, so errors are worked out again each time. The text
    // has already been copied to SQLite, which is why out can be moved.
    if (memo) {
        last.type = t;
        last.bits = bits;
        last.model.assign(model);
        last.nls.assign(nls);
        last.text = std::move(out);
    }
}

void fnToDate(Ctx* ctx, int argc, Val** a)
{
    if (isNull(a[0]) || (argc >= 2 && isNull(a[1]))) { sqlite3_result_null(ctx); return; }
    // Dates are stored as day numbers, so a number is a date already and any mask is ignored.
    if (isNumeric(a[0])) { sqlite3_result_double(ctx, sqlite3_value_double(a[0])); return; }
    Text t;
    argText(a[0], t);
    std::string err;
    double d;
    bool ok;
    // Without a mask the session's date format applies; with one, the mask alone decides how the
    // text is read.
    if (argc == 1) ok = parseSessionText(ctx, t.sv, d, &err);
    else {
        auto r = dates::parse(t.sv, rawText(a[1]), &err);
        ok = r.has_value();
        if (ok) d = *r;
    }
    if (!ok) { sqlite3_result_error(ctx, err.empty() ? "ORA-01861: literal does not match format string" : err.c_str(), -1); return; }
    sqlite3_result_double(ctx, d);
}

void fnToNumber(Ctx* ctx, int argc, Val** a)
{
    if (isNull(a[0]) || (argc >= 2 && isNull(a[1]))) { sqlite3_result_null(ctx); return; }
    // A value that is a number already is returned as it is, whatever the mask says.
    if (isNumeric(a[0])) { sqlite3_result_value(ctx, a[0]); return; }
    Num n;
    const bool ok = argc == 1 ? parseNumber(rawText(a[0]), n) : parseWithMask(rawText(a[0]), rawText(a[1]), n);
    if (!ok) { sqlite3_result_error(ctx, kInvalidNumber, -1); return; }
    resultNum(ctx, n);
}

// ---------------------------------------------------------------------------------------------
// TRUNC / ROUND for numbers and dates

enum class DateUnit { None, Day, Month, Year, Quarter, Week, IsoWeek, Hour, Minute };

DateUnit dateUnitOf(std::string_view f)
{
    // Blanks are dropped and letters capitalised before comparing. Anything not listed gives None,
    // which truncRound turns into ORA-01821.
    std::string u;
    for (char c : f) if (c != ' ') u += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    if (u == "DD" || u == "DDD" || u == "J") return DateUnit::Day;
    if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM") return DateUnit::Month;
    if (u == "YYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "SYYYY" || u == "SYEAR"
        || u == "RRRR" || u == "RR")
        return DateUnit::Year;
    if (u == "Q") return DateUnit::Quarter;
    if (u == "D" || u == "DY" || u == "DAY") return DateUnit::Week;
    if (u == "IW") return DateUnit::IsoWeek;
    if (u == "HH" || u == "HH12" || u == "HH24") return DateUnit::Hour;
    if (u == "MI") return DateUnit::Minute;
    return DateUnit::None;
}

double dateTrunc(double d, DateUnit unit)
{
    // Cuts by decoding the day number, resetting the smaller parts and encoding again.
    dates::Parts p = dates::decode(d);
    const dates::Parts dayOnly{p.year, p.month, p.day, 0, 0, 0};
    switch (unit) {
    case DateUnit::Day: return dates::encode(dayOnly);
    case DateUnit::Month: return dates::encode({p.year, p.month, 1, 0, 0, 0});
    case DateUnit::Year: return dates::encode({p.year, 1, 1, 0, 0, 0});
    // Integer division finds the quarter's first month: for August, (8 - 1) / 3 * 3 + 1 = 7.
    case DateUnit::Quarter: return dates::encode({p.year, (p.month - 1) / 3 * 3 + 1, 1, 0, 0, 0});
    case DateUnit::Week: {
        const double day = dates::encode(dayOnly);
        const auto n = std::int64_t(day);
        // Day numbers with n % 7 == 1 are Sundays. For n = 12 the remainder is 5, (5 + 13) % 7 =
        // 4, so it goes back to 8. Adding 13 rather than 6 keeps the sum positive for days before
        // day 0, where n % 7 goes down to -6.
        return day - double(((n % 7) + 13) % 7);   // back to Sunday
    }
    case DateUnit::IsoWeek: {
        const double day = dates::encode(dayOnly);
        const auto n = std::int64_t(day);
        // The same step with 12, which makes the days with n % 7 == 2 the start of the week.
        return day - double(((n % 7) + 12) % 7);   // back to Monday
    }
    case DateUnit::Hour: return dates::encode({p.year, p.month, p.day, p.hour, 0, 0});
    case DateUnit::Minute: return dates::encode({p.year, p.month, p.day, p.hour, p.minute, 0});
    case DateUnit::None: break;
    }
    return d;
}

double addMonths(double d, std::int64_t months);

// Starts from the truncated date and moves one unit on when d is past the middle: noon for a day,
// the 16th for a month, July for a year, half a week for both kinds of week.
double dateRound(double d, DateUnit unit)
{
    const dates::Parts p = dates::decode(d);
    const double t = dateTrunc(d, unit);
    switch (unit) {
    case DateUnit::Day: return p.hour >= 12 ? t + 1 : t;
    case DateUnit::Month: return p.day >= 16 ? addMonths(t, 1) : t;
    case DateUnit::Year: return p.month >= 7 ? addMonths(t, 12) : t;
    case DateUnit::Quarter: {
        const int inQuarter = (p.month - 1) % 3;   // the 16th of the quarter's second month rounds up
        // August is the second month of its quarter, so from 16 August on the result is 1 October.
        return (inQuarter == 2 || (inQuarter == 1 && p.day >= 16)) ? addMonths(t, 3) : t;
    }
    case DateUnit::Week:
    case DateUnit::IsoWeek: return d - t >= 3.5 ? t + 7 : t;
    case DateUnit::Hour: return p.minute >= 30 ? t + 1.0 / 24 : t;
    case DateUnit::Minute: return p.second >= 30 ? t + 1.0 / 1440 : t;
    case DateUnit::None: break;
    }
    return d;
}

// Second argument text that is not a number: the date form.
bool isDateUnitArg(Val* v, Num& asNumber)
{
    // Has a second effect: when the text is a number, asNumber receives it, and truncRound then
    // uses that as the number of places.
    return sqlite3_value_type(v) == SQLITE_TEXT && !parseNumber(rawText(v), asNumber);
}

void truncRound(Ctx* ctx, int argc, Val** a, bool round)
{
    if (isNull(a[0]) || (argc == 2 && isNull(a[1]))) { sqlite3_result_null(ctx); return; }
    // One function serves numbers and dates, as a date is just a day number: TRUNC(date) without a
    // unit drops the fraction and so the time of day.
    Num places = intNum(0);
    if (argc == 2 && isDateUnitArg(a[1], places)) {
        const DateUnit unit = dateUnitOf(rawText(a[1]));
        if (unit == DateUnit::None) { sqlite3_result_error(ctx, "ORA-01821: date format not recognized", -1); return; }
        double d;
        if (!argDate(ctx, a[0], d)) return;
        sqlite3_result_double(ctx, round ? dateRound(d, unit) : dateTrunc(d, unit));
        return;
    }
    // A text argument has already been converted by isDateUnitArg, so only other types are read
    // here.
    if (argc == 2 && sqlite3_value_type(a[1]) != SQLITE_TEXT && !argNum(ctx, a[1], places)) return;
    // Limits the places to -400..400, beyond the exponent range of a double, so that the int
    // arithmetic in roundDec cannot overflow.
    const int n = places.isInt ? int(std::max<std::int64_t>(-400, std::min<std::int64_t>(400, places.i)))
                               : int(std::max(-400.0, std::min(400.0, std::trunc(places.d))));
    Num x;
    if (!argNum(ctx, a[0], x)) return;
    // An integer has no decimals to lose, so only negative places, such as ROUND(1250, -2), go on.
    if (x.isInt && n >= 0) { resultNum(ctx, x); return; }
    if (!x.isInt && n == 0 && !round) {   // the common TRUNC(x) / TRUNC(date)
        sqlite3_result_double(ctx, std::trunc(snap(x.d)) + 0.0);   // no -0
        return;
    }
    // Rounding on 15 decimal digits gives the expected result for 2.675, which is stored slightly
    // below that value: its digits read 2.67500000000000, so two places give 2.68. A real argument
    // stays real even when the result is whole.
    Dec dx = decOf(x);
    roundDec(dx, n, !round);
    resultNum(ctx, numOf(dx, !x.isInt));
}

void fnTrunc(Ctx* ctx, int argc, Val** a) { truncRound(ctx, argc, a, false); }
void fnRound(Ctx* ctx, int argc, Val** a) { truncRound(ctx, argc, a, true); }

// ---------------------------------------------------------------------------------------------
// Arithmetic

void fnMod(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    Num x, y;
    if (!argNum(ctx, a[0], x) || !argNum(ctx, a[1], y)) return;
    // MOD by zero returns the dividend, as in Oracle, and raises no error.
    if (y.isZero()) { resultNum(ctx, x); return; }
    // Any number modulo -1 is 0; answering that directly avoids INT64_MIN % -1, which overflows.
    if (x.isInt && y.isInt) { sqlite3_result_int64(ctx, y.i == -1 ? 0 : x.i % y.i); return; }
    const double p = x.real(), q = y.real();
    if (!std::isfinite(p) || !std::isfinite(q)) { sqlite3_result_double(ctx, std::fmod(p, q)); return; }
    // The quotient is snapped because 0.3 / 0.1 gives 2.9999999999999996. Without it MOD(0.3, 0.1)
    // would come out near 0.1 instead of 0.
    const double k = std::trunc(snap(p / q));
    double r = p - q * k;
    // Decimal result: drop the binary noise below the 15 significant digits of the operands.
    const double scale = std::max(std::fabs(p), std::fabs(q));
    // Number of decimals that 15 significant digits leave at the size of the larger operand: 12
    // for 123.4. The divisor is not zero here, so scale is positive and has a logarithm.
    const int places = 14 - int(std::floor(std::log10(scale)));
    Dec dr = decOf(realNum(r));
    roundDec(dr, places);
    r = numOf(dr, true).d;
    // The remainder takes the sign of the dividend; one with the opposite sign is left over from
    // rounding and counts as zero.
    if (r != 0 && (r < 0) != (p < 0)) r = 0;
    sqlite3_result_double(ctx, r);
}

// Shared by CEIL and FLOOR. Integers return at once; reals are snapped first, so
// FLOOR(2.9999999999999996) gives 3 and not 2.
template <typename F>
void unaryReal(Ctx* ctx, Val** a, F f)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num x;
    if (!argNum(ctx, a[0], x)) return;
    if (x.isInt) { sqlite3_result_int64(ctx, x.i); return; }
    sqlite3_result_double(ctx, f(snap(x.d)) + 0.0);   // no -0
}

void fnCeil(Ctx* ctx, int, Val** a) { unaryReal(ctx, a, [](double d) { return std::ceil(d); }); }
void fnFloor(Ctx* ctx, int, Val** a) { unaryReal(ctx, a, [](double d) { return std::floor(d); }); }

void fnAbs(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num x;
    if (!argNum(ctx, a[0], x)) return;
    // INT64_MIN has no positive counterpart in 64 bits and is returned as a double.
    if (x.isInt && x.i != INT64_MIN) sqlite3_result_int64(ctx, x.i < 0 ? -x.i : x.i);
    else sqlite3_result_double(ctx, std::fabs(x.real()));
}

void fnSign(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num x;
    if (!argNum(ctx, a[0], x)) return;
    const double v = x.real();
    sqlite3_result_int64(ctx, v > 0 ? 1 : (v < 0 ? -1 : 0));
}

void outOfRange(Ctx* ctx, const Num& n)
{
    // The argument is shown in plain form with a comma, such as '-2,5'.
    std::string s = "ORA-01428: argument '";
    appendNumText(s, n);
    s += "' is out of range";
    sqlite3_result_error(ctx, s.c_str(), -1);
}

void fnPower(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    Num x, y;
    if (!argNum(ctx, a[0], x) || !argNum(ctx, a[1], y)) return;
    const double b = x.real(), e = y.real();
    // These two cases have no finite real result, and std::pow would return NaN or infinity: a
    // negative base with a fractional exponent, and zero with a negative exponent.
    if (b < 0 && e != std::trunc(e)) { outOfRange(ctx, x); return; }
    if (b == 0 && e < 0) { outOfRange(ctx, y); return; }
    const double r = std::pow(b, e);
    // Below 2^53 a double holds whole numbers exactly, so POWER(2, 10) can return the integer
    // 1024. Larger results, and those with a real argument, stay doubles.
    if (x.isInt && y.isInt && y.i >= 0 && std::fabs(r) < 9007199254740992.0) sqlite3_result_int64(ctx, std::int64_t(r));
    else sqlite3_result_double(ctx, r);
}

void fnSqrt(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num x;
    if (!argNum(ctx, a[0], x)) return;
    // Checked first because the square root of a negative number would be NaN.
    if (x.real() < 0) { outOfRange(ctx, x); return; }
    sqlite3_result_double(ctx, std::sqrt(x.real()));
}

// ---------------------------------------------------------------------------------------------
// Text

void fnUpper(Ctx* ctx, int, Val** a) { caseConvert(ctx, a[0], CaseMode::Upper); }
void fnLower(Ctx* ctx, int, Val** a) { caseConvert(ctx, a[0], CaseMode::Lower); }
void fnInitcap(Ctx* ctx, int, Val** a) { caseConvert(ctx, a[0], CaseMode::Initcap); }

void fnLength(Ctx* ctx, int, Val** a)
{
    Text t;
    if (!argText(a[0], t)) { sqlite3_result_null(ctx); return; }
    // A blob is measured in bytes, everything else in characters. A number counts the characters
    // of its text, so 1.5 has length 3.
    if (sqlite3_value_type(a[0]) == SQLITE_BLOB) { sqlite3_result_int64(ctx, std::int64_t(t.sv.size())); return; }
    sqlite3_result_int64(ctx, std::int64_t(charCount(t.sv)));
}

void fnSubstr(Ctx* ctx, int argc, Val** a)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) { sqlite3_result_null(ctx); return; }
    Text t;
    argText(a[0], t);
    // A missing length stands for the rest of the text.
    std::int64_t pos, len = INT64_MAX;
    if (!argInt(ctx, a[1], pos)) return;
    if (argc == 3) {
        if (!argInt(ctx, a[2], len)) return;
        if (len < 1) { sqlite3_result_null(ctx); return; }
    }
    // From the start for at least its bytes: the whole text (a text or number's is terminated).
    if ((pos == 0 || pos == 1) && len >= std::int64_t(t.sv.size()) && sqlite3_value_type(a[0]) != SQLITE_BLOB) {
        // Characters never outnumber bytes, so a length of at least the byte count surely covers
        // the text, and nothing needs to be counted.
        setTextResult(ctx, t.sv.data(), t.sv.size(), true);
        return;
    }
    const auto n = std::int64_t(charCount(t.sv));
    // Position 0 means 1, and a negative one counts from the end: SUBSTR('abcde', -2) gives 5 - 2
    // + 1 = 4 and so 'de'.
    if (pos == 0) pos = 1;
    else if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) { sqlite3_result_null(ctx); return; }
    const size_t b = byteOffset(t.sv, size_t(pos - 1));
    // Positions are in characters while the view needs bytes, so the end is searched from b
    // onwards.
    const size_t e = len >= n ? t.sv.size() : b + byteOffset(t.sv.substr(b), size_t(len));
    resultText(ctx, t.sv.substr(b, e - b));
}

void fnInstr(Ctx* ctx, int argc, Val** a)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) { sqlite3_result_null(ctx); return; }
    Text s, sub;
    argText(a[0], s);
    argText(a[1], sub);
    std::int64_t pos = 1, occ = 1;
    if (argc >= 3 && !argInt(ctx, a[2], pos)) return;
    if (argc >= 4 && !argInt(ctx, a[3], occ)) return;
    // An occurrence below 1 is an error, whereas position 0 and positions outside the text give 0.
    if (occ < 1) { outOfRange(ctx, intNum(occ)); return; }
    if (pos == 0) { sqlite3_result_int64(ctx, 0); return; }
    const std::string_view h = s.sv, nd = sub.sv;
    const auto n = std::int64_t(charCount(h));
    if (pos > 0) {
        if (pos > n) { sqlite3_result_int64(ctx, 0); return; }
        size_t from = byteOffset(h, size_t(pos - 1));
        while (true) {
            const size_t f = h.find(nd, from);
            if (f == std::string_view::npos) { sqlite3_result_int64(ctx, 0); return; }
            // The match is found as a byte offset; counting the characters before it gives the
            // position, starting from 1.
            if (--occ == 0) { sqlite3_result_int64(ctx, std::int64_t(charCount(h.substr(0, f))) + 1); return; }
            // Moves on by one character and not by the length of the match, so INSTR('aaa', 'aa',
            // 1, 2) gives 2.
            from = f + charLenAt(h, f);   // occurrences may overlap
        }
    }
    // Negative position: searches backwards from |pos| characters before the end.
    std::int64_t start = n + pos;   // 0-based character where a match may begin at the latest
    if (start < 0) { sqlite3_result_int64(ctx, 0); return; }
    // With position -1 a match may begin at the last character: INSTR('abcabc', 'b', -1) looks
    // back from offset 5, finds the b at 4 and returns 5.
    size_t b = byteOffset(h, size_t(start));
    while (true) {
        const size_t f = b < h.size() ? h.rfind(nd, b) : h.rfind(nd);
        if (f == std::string_view::npos) { sqlite3_result_int64(ctx, 0); return; }
        if (--occ == 0) { sqlite3_result_int64(ctx, std::int64_t(charCount(h.substr(0, f))) + 1); return; }
        if (f == 0) { sqlite3_result_int64(ctx, 0); return; }
        // Goes back to the first byte of the previous character before searching for the next
        // occurrence.
        b = f - 1;
        while (b > 0 && (static_cast<unsigned char>(h[b]) & 0xC0) == 0x80) --b;
    }
}

// Length is counted in characters. LPAD('7', 6, 'ab') needs five more: 'ab' fits twice, then its
// first character fills the rest, giving 'ababa7'.
void pad(Ctx* ctx, int argc, Val** a, bool left)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) { sqlite3_result_null(ctx); return; }
    Text s, p;
    argText(a[0], s);
    std::int64_t n;
    if (!argInt(ctx, a[1], n)) return;
    if (n < 1) { sqlite3_result_null(ctx); return; }
    // A character takes up to four bytes in UTF-8, so a quarter of the connection's length limit
    // bounds n. Passing -1 reads that limit without changing it.
    if (n > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1) / 4) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    if (argc == 3) argText(a[2], p);
    else p.sv = " ";
    const auto have = std::int64_t(charCount(s.sv));
    // A text that is too long loses its end in both LPAD and RPAD.
    if (have >= n) { resultText(ctx, s.sv.substr(0, byteOffset(s.sv, size_t(n)))); return; }
    std::string fill;
    std::int64_t need = n - have;
    const auto pc = std::int64_t(charCount(p.sv));
    while (need >= pc) { fill += p.sv; need -= pc; }
    fill += p.sv.substr(0, byteOffset(p.sv, size_t(need)));
    std::string out;
    out.reserve(fill.size() + s.sv.size());
    if (left) { out = fill; out += s.sv; }
    else { out.assign(s.sv); out += fill; }
    resultText(ctx, out);
}

void fnLpad(Ctx* ctx, int argc, Val** a) { pad(ctx, argc, a, true); }
void fnRpad(Ctx* ctx, int argc, Val** a) { pad(ctx, argc, a, false); }

void trimSides(Ctx* ctx, int argc, Val** a, bool leading, bool trailing)
{
    Text s, set;
    // An empty trim set gives null, as does an empty text.
    if (!argText(a[0], s) || (argc == 2 && !argText(a[1], set))) { sqlite3_result_null(ctx); return; }
    if (argc == 1) set.sv = " ";
    std::string_view v = s.sv;
    // UTF-8 is self-synchronising: a character is in the set when its bytes occur in it.
    auto inSet = [&](std::string_view ch) { return set.sv.find(ch) != std::string_view::npos; };
    // The set is a list of single characters, not a prefix: TRIM('xyhelloyx', 'xy') gives 'hello'.
    if (leading)
        while (!v.empty()) {
            const size_t l = charLenAt(v, 0);
            if (!inSet(v.substr(0, l))) break;
            v.remove_prefix(l);
        }
    if (trailing)
        while (!v.empty()) {
            // Finds the first byte of the last character, so a character of several bytes is
            // compared and removed as a whole.
            size_t b = v.size() - 1;
            while (b > 0 && (static_cast<unsigned char>(v[b]) & 0xC0) == 0x80) --b;
            if (!inSet(v.substr(b))) break;
            v.remove_suffix(v.size() - b);
        }
    resultText(ctx, v);
}

void fnTrim(Ctx* ctx, int argc, Val** a) { trimSides(ctx, argc, a, true, true); }
void fnLtrim(Ctx* ctx, int argc, Val** a) { trimSides(ctx, argc, a, true, false); }
void fnRtrim(Ctx* ctx, int argc, Val** a) { trimSides(ctx, argc, a, false, true); }

void fnReplace(Ctx* ctx, int argc, Val** a)
{
    Text s, from, to;
    if (!argText(a[0], s)) { sqlite3_result_null(ctx); return; }
    // With nothing to search for, the text is returned as it is.
    if (!argText(a[1], from)) { resultText(ctx, s.sv); return; }
    // A missing or empty replacement leaves to empty, which removes each match.
    if (argc == 3) argText(a[2], to);
    std::string out;
    size_t i = 0;
    while (true) {
        const size_t f = s.sv.find(from.sv, i);
        if (f == std::string_view::npos) break;
        out.append(s.sv.substr(i, f - i));
        out.append(to.sv);
        // Continues after the match, so replaced text is not searched again: REPLACE('aaa', 'aa',
        // 'b') gives 'ba'.
        i = f + from.sv.size();
    }
    // A match always moves i past 0, so 0 means none was found and the original can be returned
    // without building a copy.
    if (i == 0) { resultText(ctx, s.sv); return; }
    out.append(s.sv.substr(i));
    resultText(ctx, out);
}

void fnTranslate(Ctx* ctx, int, Val** a)
{
    Text s, from, to;
    if (!argText(a[0], s) || !argText(a[1], from) || !argText(a[2], to)) { sqlite3_result_null(ctx); return; }
    // Both lists are split into whole characters and paired by position. A character whose
    // position has no partner is deleted: TRANSLATE('a-b', '-ab', '-x') turns a into x, keeps the
    // dash and drops b.
    std::vector<std::string_view> fromChars, toChars;
    for (size_t i = 0; i < from.sv.size();) { size_t l = charLenAt(from.sv, i); fromChars.push_back(from.sv.substr(i, l)); i += l; }
    for (size_t i = 0; i < to.sv.size();) { size_t l = charLenAt(to.sv, i); toChars.push_back(to.sv.substr(i, l)); i += l; }
    std::string out;
    out.reserve(s.sv.size());
    for (size_t i = 0; i < s.sv.size();) {
        const size_t l = charLenAt(s.sv, i);
        const std::string_view ch = s.sv.substr(i, l);
        i += l;
        size_t k = 0;
        while (k < fromChars.size() && fromChars[k] != ch) ++k;   // the first mapping wins
        if (k == fromChars.size()) out.append(ch);
        else if (k < toChars.size()) out.append(toChars[k]);
    }
    resultText(ctx, out);
}

// CHR: below 256 the Latin-1 character; above, the UTF-8 bytes of one character when they
// form one (CHR(50089) = 'é'), else the code point.
void fnChr(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    std::int64_t n;
    if (!argInt(ctx, a[0], n)) return;
    if (n < 0 || n > 0xFFFFFFFFLL) { outOfRange(ctx, intNum(n)); return; }
    std::string out;
    if (n < 256) putCp(unsigned(n), out);
    else {
        unsigned char bytes[4];
        int len = 0;
        // Splits the number into bytes, highest first, without leading zero bytes: 50089 is 0xC3A9
        // and gives C3 A9.
        for (int shift = 24; shift >= 0; shift -= 8)
            if (len || ((n >> shift) & 0xFF)) bytes[len++] = (unsigned char)((n >> shift) & 0xFF);
        const unsigned char* p = bytes;
        const unsigned cp = nextCp(p, bytes + len);
        // The bytes are used only when nextCp consumed all of them as one character; otherwise the
        // number is tried as a code point, up to the highest one, 0x10FFFF.
        if (p == bytes + len && cp >= 0x80 && len > 1) out.assign(reinterpret_cast<char*>(bytes), size_t(len));
        else if (n <= 0x10FFFF) putCp(unsigned(n), out);
        else { outOfRange(ctx, intNum(n)); return; }
    }
    // Sent with its length instead of through resultText, since CHR(0) is a text of one zero byte.
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void fnAscii(Ctx* ctx, int, Val** a)
{
    Text t;
    if (!argText(a[0], t)) { sqlite3_result_null(ctx); return; }
    const auto* p = reinterpret_cast<const unsigned char*>(t.sv.data());
    const auto* start = p;
    const unsigned cp = nextCp(p, start + t.sv.size());
    // The counterpart of fnChr: below 256 the code point, above that the UTF-8 bytes read as one
    // number. 'é' gives 233 and '€' (E2 82 AC) gives 14844588, which CHR turns back into '€'.
    if (cp < 256) { sqlite3_result_int64(ctx, cp); return; }
    std::int64_t v = 0;
    for (const auto* q = start; q < p; ++q) v = (v << 8) | *q;
    sqlite3_result_int64(ctx, v);
}

// ---------------------------------------------------------------------------------------------
// Dates

double addMonths(double d, std::int64_t months)
{
    // The date and the time of day are handled apart, so the time comes through unchanged.
    const double day = std::floor(d);
    const double time = d - day;
    const dates::Parts p = dates::decode(day);
    const std::int64_t total = std::int64_t(p.year) * 12 + (p.month - 1) + months;
    // Rounds down for negative totals too: -1 gives year -1 and month 12, where plain division
    // would give year 0.
    const int y = int(total >= 0 ? total / 12 : (total - 11) / 12);
    const int m = int(total - std::int64_t(y) * 12) + 1;
    int dd = p.day;
    // The last day of a month stays a last day: 28 February of a common year plus one month is 31
    // March. Other days are only shortened where the new month is too short.
    if (dd == dates::daysInMonth(p.year, p.month) || dd > dates::daysInMonth(y, m)) dd = dates::daysInMonth(y, m);
    return dates::encode({y, m, dd, 0, 0, 0}) + time;
}

void fnAddMonths(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    double d;
    std::int64_t n;
    if (!argDate(ctx, a[0], d) || !argInt(ctx, a[1], n)) return;
    // 120000 months are 10000 years; anything beyond is refused before the arithmetic, which also
    // keeps the year within an int.
    if (n > 120000 || n < -120000) {
        sqlite3_result_error(ctx, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0", -1);
        return;
    }
    sqlite3_result_double(ctx, addMonths(d, n));
}

void fnLastDay(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    double d;
    if (!argDate(ctx, a[0], d)) return;
    const double day = std::floor(d);
    const dates::Parts p = dates::decode(day);
    // Adds the time of day back, so only the date part moves.
    sqlite3_result_double(ctx, dates::encode({p.year, p.month, dates::daysInMonth(p.year, p.month), 0, 0, 0}) + (d - day));
}

void fnMonthsBetween(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    double d1, d2;
    if (!argDate(ctx, a[0], d1) || !argDate(ctx, a[1], d2)) return;
    const double day1 = std::floor(d1), day2 = std::floor(d2);
    const dates::Parts p = dates::decode(day1), q = dates::decode(day2);
    const double months = double((p.year - q.year) * 12 + (p.month - q.month));
    const bool last1 = p.day == dates::daysInMonth(p.year, p.month);
    const bool last2 = q.day == dates::daysInMonth(q.year, q.month);
    // The same day of the month, or two last days, gives a whole number, and the time of day is
    // then ignored.
    if (p.day == q.day || (last1 && last2)) { sqlite3_result_double(ctx, months); return; }
    // The rest is counted in months of 31 days, including the time of day: from 1 February to 15
    // March is 1 + 14 / 31, about 1.45.
    const double frac = (double(p.day - q.day) + (d1 - day1) - (d2 - day2)) / 31.0;
    sqlite3_result_double(ctx, months + frac);
}

void fnExtract(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0]) || isNull(a[1])) { sqlite3_result_null(ctx); return; }
    double d;
    if (!argDate(ctx, a[1], d)) return;
    // The field name is the first argument and the date the second; the name is compared without
    // regard to case.
    std::string f(rawText(a[0]));
    for (char& c : f) if (c >= 'a' && c <= 'z') c = char(c - 32);
    const dates::Parts p = dates::decode(d);
    int v;
    if (f == "YEAR") v = p.year;
    else if (f == "MONTH") v = p.month;
    else if (f == "DAY") v = p.day;
    else if (f == "HOUR") v = p.hour;
    else if (f == "MINUTE") v = p.minute;
    else if (f == "SECOND") v = p.second;
    else { sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1); return; }
    sqlite3_result_int64(ctx, v);
}

// ---------------------------------------------------------------------------------------------
// Conversions the translator writes where Oracle converts by the type of the other operand

// A text compared with, inserted into or assigned to a date: read in the session date format.
void fnDateValue(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    // A number already is a day number and passes through with its type unchanged.
    if (isNumeric(a[0])) { sqlite3_result_value(ctx, a[0]); return; }
    double d;
    if (!argDate(ctx, a[0], d)) return;
    sqlite3_result_double(ctx, d);
}

// A date where text is wanted (||, TO_CHAR(d), WM_CONCAT, LISTAGG): the session date format.
void fnDateText(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    // Only numbers are taken as dates; text is passed on without parsing it.
    if (!isNumeric(a[0])) { resultValue(ctx, a[0]); return; }
    resultText(ctx, dates::format(sqlite3_value_double(a[0]), sessionDateFormat(ctx)));
}

// The divisor of '/': zero raises as in Oracle, where SQLite gives null.
void fnDivisor(Ctx* ctx, int, Val** a)
{
    // A null divisor stays null, so the division gives null and no error.
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num n;
    if (!argNum(ctx, a[0], n)) return;
    if (n.isZero()) { sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1); return; }
    resultNum(ctx, n);
}

// Values going into columns of limited length or precision, as Oracle takes them.

const char* const kTooPrecise = "ORA-01438: value larger than specified precision allowed for this column";

// A number as a NUMBER(p, s) column keeps it: rounded to `scale` decimals (halves away from
// zero), refused when more than `intDigits` (p - s) digits remain before the decimal point. A
// number that needs no rounding is left as it is.
bool fitNumber(Num& n, std::int64_t intDigits, std::int64_t scale)
{
    // Powers of ten up to 1e22 are exact in a double, which is why the shortcut below stops at 22
    // digits.
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n.isInt && scale >= 0) {
        // Every 64-bit integer has at most 19 digits, so with that many allowed nothing can be too
        // large, and 10^intDigits stays within 64 bits in the loop.
        if (n.i == 0 || intDigits >= 19) return true;
        std::uint64_t most = 1;   // 10^intDigits
        for (std::int64_t k = 0; k < intDigits; ++k) most *= 10;
        const std::uint64_t u = n.i < 0 ? std::uint64_t(0) - std::uint64_t(n.i) : std::uint64_t(n.i);
        // With no integer digits allowed only zero fits, and that has returned already. For
        // NUMBER(5, 2) intDigits is 3, so 1234 is refused and 999 fits.
        return intDigits > 0 && u < most;
    }
    if (!n.isInt && !std::isfinite(n.d)) return false;
    // Most numbers have no more decimals than the scale (within the noise of a double) and fit:
    // no need to work on their decimal digits.
    if (!n.isInt && scale >= 0 && intDigits >= 0 && intDigits + scale <= 22) {
        // 12.34 with three integer digits and scale 2 becomes 1234 within the noise and is below
        // 10^5, so it fits and n is left untouched.
        const double x = n.d * pow10[scale], r = std::round(x);
        if (std::fabs(x - r) <= std::fabs(x) * 1e-14 && std::fabs(r) < pow10[intDigits + scale]) return true;
    }
    Dec d = decOf(n);
    roundDec(d, int(std::clamp<std::int64_t>(scale, -400, 400)));
    // Whatever rounds to zero fits any column.
    if (d.isZero()) {
        n = intNum(0);
        return true;
    }
    // digits before the point; below one, minus the zeros after it (0.004: -2)
    const std::int64_t magnitude = !d.ip.empty() ? std::int64_t(d.ip.size())
                                                 : -std::int64_t(d.fp.find_first_not_of('0'));
    // intDigits is negative when the scale exceeds the precision. For NUMBER(2, 4) it is -2: 0.004
    // has magnitude -2 and fits, 0.04 has -1 and is refused.
    if (magnitude > intDigits) return false;
    // A whole result becomes an integer here, while a number accepted by the shortcut above keeps
    // its type.
    n = numOf(d, false);
    return true;
}

// ORA_NUMBER_FIT(value, digits before the point, scale): the value going into a NUMBER(p, s)
// column. A text that is no number goes on as it is.
void fnNumberFit(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    Num n;
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_INTEGER: n = intNum(sqlite3_value_int64(a[0])); break;
    case SQLITE_FLOAT: n = realNum(sqlite3_value_double(a[0])); break;
    case SQLITE_TEXT:
        // A text that reads as a number is stored as that number, rounded to the column; other
        // text and blobs fall through unchanged.
        if (parseNumber(rawText(a[0]), n)) break;
        [[fallthrough]];
    default: sqlite3_result_value(ctx, a[0]); return;
    }
    if (!fitNumber(n, sqlite3_value_int64(a[1]), sqlite3_value_int64(a[2]))) {
        sqlite3_result_error(ctx, kTooPrecise, -1);
        return;
    }
    resultNum(ctx, n);
}

// ORA_TEXT_FIT(value, length, 1 when it counts bytes, '"SCHEMA"."TABLE"."COLUMN"'): the value
// going into a VARCHAR2(n) or CHAR(n) column; a number counts the characters of its text.
void fnTextFit(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) { sqlite3_result_null(ctx); return; }
    const std::int64_t most = sqlite3_value_int64(a[1]);
    std::size_t length = 0;
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_TEXT: {
        const std::size_t bytes = std::size_t(sqlite3_value_bytes(a[0]));
        // Characters never outnumber bytes, so a text whose bytes fit needs no counting. 'ação'
        // has 4 characters in 6 bytes: it fits a limit of 5 characters but not one of 5 bytes.
        length = bytes <= std::size_t(most) || sqlite3_value_int(a[2]) ? bytes : charCount(rawText(a[0]));
        break;
    }
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        Text t;
        argText(a[0], t);
        // The text of a number is plain ASCII, so its bytes are its characters.
        length = t.sv.size();
        break;
    }
    default: break;
    }
    if (std::int64_t(length) > most) {
        const std::string m = "ORA-12899: value too large for column " + std::string(rawText(a[3])) +
                              " (actual: " + std::to_string(length) + ", maximum: " + std::to_string(most) + ")";
        sqlite3_result_error(ctx, m.c_str(), -1);
        return;
    }
    sqlite3_result_value(ctx, a[0]);
}

// ORA_KEY(value, 'SCHEMA.TABLE.COLUMN', 'I' or 'U', digits): the value going into an integer
// key, which SQLite keeps as the row id. SQLite would number a null itself and refuse a
// fraction without a word of which column: a null is refused in Oracle's terms, a fraction
// rounded as the key's NUMBER(p) does.
void fnKey(Ctx* ctx, int, Val** a)
{
    if (isNull(a[0])) {
        const std::string label(rawText(a[1]));
        // The third argument tells which statement is running, as inserts and updates have
        // different messages for a null.
        const std::string m = rawText(a[2]) == "U" ? "ORA-01407: cannot update (" + label + ") to NULL"
                                                   : "ORA-01400: cannot insert NULL into (" + label + ")";
        sqlite3_result_error(ctx, m.c_str(), -1);
        return;
    }
    Num n;
    if (!argNum(ctx, a[0], n)) return;
    // At most 18 digits are allowed whatever the column declares, so the key fits in a 64-bit row
    // id.
    if (!fitNumber(n, std::min<std::int64_t>(sqlite3_value_int64(a[3]), 18), 0)) {
        sqlite3_result_error(ctx, kTooPrecise, -1);
        return;
    }
    sqlite3_result_int64(ctx, n.isInt ? n.i : std::int64_t(std::round(n.d)));   // whole, of 18 digits at most
}

// ---------------------------------------------------------------------------------------------
// LISTAGG(x, sep) WITHIN GROUP (ORDER BY ...) as ORA_LISTAGG(text, sep, flags, key...).
// flags: 'U' (DISTINCT) or '-', then one letter per key: 'A' ascending with nulls last, 'D'
// descending with nulls first; lower case turns the nulls the other way.

struct ListAgg {
    // One aggregated value with its sort keys. The keys are copies owned by the ListAgg, whose
    // destructor frees them; a Row does not free them itself. A ListAgg must therefore not be
    // copied, or the same keys would be freed twice.
    struct Row {
        std::string value;
        std::vector<sqlite3_value*> keys;
    };
    std::string sep, flags;
    std::vector<Row> rows;
    ~ListAgg()
    {
        for (auto& r : rows)
            for (auto* k : r.keys) sqlite3_value_free(k);
    }
};

int valueRank(Val* v)
{
    // Puts numbers before text and text before the rest, so keys of mixed types still have one
    // consistent order.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
    }
}

int compareKeys(Val* x, Val* y)
{
    const int rx = valueRank(x), ry = valueRank(y);
    // Different kinds are ordered by rank alone; below this line both values are of the same kind.
    if (rx != ry) return rx < ry ? -1 : 1;
    if (rx == 1) {
        // Two integers are compared exactly, and a mix with a real goes through double.
        if (sqlite3_value_type(x) == SQLITE_INTEGER && sqlite3_value_type(y) == SQLITE_INTEGER) {
            const auto a = sqlite3_value_int64(x), b = sqlite3_value_int64(y);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        const double a = sqlite3_value_double(x), b = sqlite3_value_double(y);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const int nx = sqlite3_value_bytes(x), ny = sqlite3_value_bytes(y);
    const void* px = rx == 2 ? static_cast<const void*>(sqlite3_value_text(x)) : sqlite3_value_blob(x);
    const void* py = rx == 2 ? static_cast<const void*>(sqlite3_value_text(y)) : sqlite3_value_blob(y);
    // Compares the common length by bytes; when that is equal the shorter value comes first.
    const int c = std::memcmp(px, py, size_t(std::min(nx, ny)));
    if (c) return c;
    return nx < ny ? -1 : (nx > ny ? 1 : 0);
}

void listaggStep(Ctx* ctx, int argc, Val** a)
{
    // SQLite gives zeroed memory on the first row of a group and the same block on later ones. It
    // runs no constructors or destructors there, so the block holds just a pointer to an object
    // made with new, which listaggFinal must delete.
    auto** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, int(sizeof(ListAgg*))));
    if (!slot) { sqlite3_result_error_nomem(ctx); return; }
    if (!*slot) {
        *slot = new ListAgg;
        // Separator and flags are taken from the first row of the group; their values in later
        // rows are not looked at.
        Text sep, flags;
        if (argText(a[1], sep)) (*slot)->sep = sep.sv;
        if (argText(a[2], flags)) (*slot)->flags = flags.sv;
    }
    // Null values add no row and no separator. This stands after the setup, so the separator and
    // flags are read even when the first value is null.
    if (isNull(a[0])) return;
    ListAgg::Row row;
    Text t;
    argText(a[0], t);
    row.value = t.sv;
    // The arguments are valid only during this call, so the keys are duplicated to last until the
    // sort.
    for (int i = 3; i < argc; ++i) row.keys.push_back(sqlite3_value_dup(a[i]));
    (*slot)->rows.push_back(std::move(row));
}

void listaggFinal(Ctx* ctx)
{
    // Size 0 creates nothing, so a group without rows gives a null pointer or an empty slot, and
    // the result is null.
    auto** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot) { sqlite3_result_null(ctx); return; }
    // The unique_ptr now owns the ListAgg and frees it with its keys on every way out.
    std::unique_ptr<ListAgg> acc(*slot);
    *slot = nullptr;
    try {
        const std::string& f = acc->flags;
        // Rows with equal keys keep the order in which they arrived. The comparison takes the keys
        // in turn until one decides.
        std::stable_sort(acc->rows.begin(), acc->rows.end(), [&](const ListAgg::Row& x, const ListAgg::Row& y) {
            for (size_t k = 0; k < x.keys.size() && k < y.keys.size(); ++k) {
                // The first flag belongs to DISTINCT, so key k has letter k + 1. In 'UAd' the
                // first key is ascending and the second descending, both with nulls last.
                const char flag = k + 1 < f.size() ? f[k + 1] : 'A';
                const bool desc = flag == 'D' || flag == 'd';
                const bool nullsFirst = flag == 'a' || flag == 'D';
                const bool xn = isNull(x.keys[k]), yn = isNull(y.keys[k]);
                if (xn && yn) continue;
                // One side is null: x goes first if it is the null and nulls lead, or if it is the
                // value and nulls follow.
                if (xn != yn) return xn == nullsFirst;
                const int c = compareKeys(x.keys[k], y.keys[k]);
                if (c) return desc ? c > 0 : c < 0;
            }
            return false;
        });
        // Duplicates are dropped after the sort, so the first one in the requested order stays.
        // The pointers in seen remain valid because the rows no longer change.
        const bool distinct = !f.empty() && f[0] == 'U';
        std::string out;
        std::vector<const std::string*> seen;
        bool first = true;
        for (const auto& r : acc->rows) {
            if (distinct) {
                if (std::any_of(seen.begin(), seen.end(), [&](const std::string* s) { return *s == r.value; })) continue;
                seen.push_back(&r.value);
            }
            // Tested with first and not with an empty out, as the separator must come exactly
            // between two values.
            if (!first) out += acc->sep;
            out += r.value;
            first = false;
        }
        resultText(ctx, out);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    }
}

// ---------------------------------------------------------------------------------------------
// Session helpers

void fnSysdate(Ctx* ctx, int, Val**)
{
    Connection* c = connOf(ctx);
    // With a connection the session decides what the current date is; without one the system clock
    // is used.
    sqlite3_result_double(ctx, c ? c->session().sysdate() : dates::now());
}

void fnUser(Ctx* ctx, int, Val**)
{
    Connection* c = connOf(ctx);
    // Without a connection the user of a default Session is returned.
    const std::string user = c ? c->session().user : Session().user;
    resultText(ctx, user);
}

// The session's time zone as Oracle shows an offset: the local time's distance from UTC, "+HH:MM".
void fnSessionTimeZone(Ctx* ctx, int, Val**)
{
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    // Seconds east of UTC. For -10800 the sign is taken separately and the 180 minutes become
    // "-03:00"; dividing the negative number directly would give negative hours and minutes.
    const long segundos = local.tm_gmtoff;
    const long minutos = (segundos < 0 ? -segundos : segundos) / 60;
    char texto[24];
    std::snprintf(texto, sizeof texto, "%c%02ld:%02ld", segundos < 0 ? '-' : '+', minutos / 60, minutos % 60);
    resultText(ctx, texto);
}

void fnUid(Ctx* ctx, int, Val**)
{
    Connection* c = connOf(ctx);
    sqlite3_result_int64(ctx, c ? c->session().uid : Session().uid);
}

void fnConcat(Ctx* ctx, int argc, Val** a)
{
    // A null adds nothing instead of making the whole result null, unlike SQLite's own ||. Only
    // when nothing at all was added is the result null.
    std::string out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(a[i])) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: appendNumText(out, intNum(sqlite3_value_int64(a[i]))); break;
        case SQLITE_FLOAT: appendNumText(out, realNum(sqlite3_value_double(a[i]))); break;
        case SQLITE_BLOB:
            out.append(static_cast<const char*>(sqlite3_value_blob(a[i])), size_t(sqlite3_value_bytes(a[i])));
            break;
        default: out.append(rawText(a[i])); break;
        }
    }
    resultText(ctx, out);
}

void sequence(Ctx* ctx, Val** a, bool next)
{
    Connection* c = connOf(ctx);
    Text name;
    // A missing name and a missing connection give the same error, since there is no sequence to
    // read in either case.
    if (!argText(a[0], name)) { sqlite3_result_error(ctx, "ORA-02289: sequence does not exist", -1); return; }
    if (!c) { sqlite3_result_error(ctx, "ORA-02289: sequence does not exist", -1); return; }
    try {
        // The connection keeps the sequences and reports failure by exception, whose message
        // becomes the SQL error.
        sqlite3_result_int64(ctx, next ? c->nextval(name.sv) : c->currval(name.sv));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void fnNextval(Ctx* ctx, int, Val** a) { sequence(ctx, a, true); }
void fnCurrval(Ctx* ctx, int, Val** a) { sequence(ctx, a, false); }

// No C++ exception may cross into SQLite.
template <void (*F)(Ctx*, int, Val**)>
void guarded(Ctx* ctx, int argc, Val** a)
{
    // The function is a template argument, so each one gets its own plain wrapper that fits
    // SQLite's callback type. listaggFinal has another signature and catches its exceptions
    // itself.
    try {
        F(ctx, argc, a);
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// One registration: name, number of arguments (-1 for any number), callback, and whether equal
// arguments may be taken to give equal results.
struct Def {
    const char* name;
    int nArg;
    void (*fn)(Ctx*, int, Val**);
    bool pure;
};

// A function with optional arguments has one row for each number it accepts, so SQLite refuses
// other counts before the call. Functions with -1 must cope with any argc themselves. pure is
// false where the clock, the session or a sequence takes part, so that SQLite does not reuse an
// earlier result.
const Def kFunctions[] = {
    {"NVL", 2, guarded<fnNvl>, true},
    {"NVL2", 3, guarded<fnNvl2>, true},
    {"DECODE", -1, guarded<fnDecode>, true},
    {"COALESCE", -1, guarded<fnCoalesce>, true},
    {"GREATEST", -1, guarded<fnGreatest>, true},
    {"LEAST", -1, guarded<fnLeast>, true},
    {"TO_CHAR", 1, guarded<fnToChar>, true},
    {"TO_CHAR", 2, guarded<fnToChar>, true},
    {"TO_CHAR", 3, guarded<fnToChar>, true},
    {"TO_DATE", 1, guarded<fnToDate>, false},   // reads the session date format
    {"TO_DATE", 2, guarded<fnToDate>, true},
    {"TO_DATE", 3, guarded<fnToDate>, true},
    {"TO_NUMBER", 1, guarded<fnToNumber>, true},
    {"TO_NUMBER", 2, guarded<fnToNumber>, true},
    {"TO_NUMBER", 3, guarded<fnToNumber>, true},
    {"TRUNC", 1, guarded<fnTrunc>, true},
    {"TRUNC", 2, guarded<fnTrunc>, true},
    {"ROUND", 1, guarded<fnRound>, true},
    {"ROUND", 2, guarded<fnRound>, true},
    {"LPAD", 2, guarded<fnLpad>, true},
    {"LPAD", 3, guarded<fnLpad>, true},
    {"RPAD", 2, guarded<fnRpad>, true},
    {"RPAD", 3, guarded<fnRpad>, true},
    {"SUBSTR", 2, guarded<fnSubstr>, true},
    {"SUBSTR", 3, guarded<fnSubstr>, true},
    {"INSTR", 2, guarded<fnInstr>, true},
    {"INSTR", 3, guarded<fnInstr>, true},
    {"INSTR", 4, guarded<fnInstr>, true},
    {"LENGTH", 1, guarded<fnLength>, true},
    {"UPPER", 1, guarded<fnUpper>, true},
    {"LOWER", 1, guarded<fnLower>, true},
    {"INITCAP", 1, guarded<fnInitcap>, true},
    {"TRIM", 1, guarded<fnTrim>, true},
    {"TRIM", 2, guarded<fnTrim>, true},
    {"LTRIM", 1, guarded<fnLtrim>, true},
    {"LTRIM", 2, guarded<fnLtrim>, true},
    {"RTRIM", 1, guarded<fnRtrim>, true},
    {"RTRIM", 2, guarded<fnRtrim>, true},
    {"REPLACE", 2, guarded<fnReplace>, true},
    {"REPLACE", 3, guarded<fnReplace>, true},
    {"TRANSLATE", 3, guarded<fnTranslate>, true},
    {"CHR", 1, guarded<fnChr>, true},
    {"ASCII", 1, guarded<fnAscii>, true},
    {"MOD", 2, guarded<fnMod>, true},
    {"CEIL", 1, guarded<fnCeil>, true},
    {"FLOOR", 1, guarded<fnFloor>, true},
    {"ABS", 1, guarded<fnAbs>, true},
    {"SIGN", 1, guarded<fnSign>, true},
    {"POWER", 2, guarded<fnPower>, true},
    {"SQRT", 1, guarded<fnSqrt>, true},
    {"ADD_MONTHS", 2, guarded<fnAddMonths>, true},
    {"LAST_DAY", 1, guarded<fnLastDay>, true},
    {"MONTHS_BETWEEN", 2, guarded<fnMonthsBetween>, true},
    {"ORA_EXTRACT", 2, guarded<fnExtract>, true},
    {"ORA_SYSDATE", 0, guarded<fnSysdate>, false},
    {"ORA_USER", 0, guarded<fnUser>, false},
    {"ORA_UID", 0, guarded<fnUid>, false},
    {"ORA_SESSIONTIMEZONE", 0, guarded<fnSessionTimeZone>, false},
    {"ORA_CONCAT", -1, guarded<fnConcat>, true},
    {"ORA_NEXTVAL", 1, guarded<fnNextval>, false},
    {"ORA_CURRVAL", 1, guarded<fnCurrval>, false},
    {"ORA_DIVISOR", 1, guarded<fnDivisor>, true},
    {"ORA_KEY", 4, guarded<fnKey>, true},
    {"ORA_NUMBER_FIT", 3, guarded<fnNumberFit>, true},
    {"ORA_TEXT_FIT", 4, guarded<fnTextFit>, true},
};

// Read the session date format, yet constant within one run of a statement: SQLite may evaluate
// them once for constant arguments (a bound date text in a condition).
const Def kSessionConversions[] = {
    {"ORA_DATEVAL", 1, guarded<fnDateValue>, false},
    {"ORA_DATETEXT", 1, guarded<fnDateText>, false},
};

} // namespace

// Must run once for each database handle. SQLite keeps conn as a bare pointer and no destructor is
// given, so conn has to stay valid as long as these functions can be called; null is allowed.
void registerBuiltins(sqlite3* db, Connection* conn)
{
    for (const Def& f : kFunctions) {
        // Deterministic lets SQLite evaluate a call with constant arguments once and use the
        // function in indexes. Innocuous lets it be used from triggers and views even where the
        // schema is not trusted.
        const int flags = SQLITE_UTF8 | (f.pure ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        sqlite3_create_function_v2(db, f.name, f.nArg, flags, conn, f.fn, nullptr, nullptr, nullptr);
    }
    for (const Def& f : kSessionConversions)
        sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8 | SQLITE_DETERMINISTIC, conn, f.fn, nullptr, nullptr,
                                   nullptr);
    // An aggregate has no scalar callback but a step and a final one. It takes any number of
    // arguments because the count of sort keys varies.
    sqlite3_create_function_v2(db, "ORA_LISTAGG", -1, SQLITE_UTF8, conn, nullptr, guarded<listaggStep>, listaggFinal,
                               nullptr);
}

} // namespace engine
