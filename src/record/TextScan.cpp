#include "record/TextScan.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace {

// strtof in the C locale, whatever locale the program runs in.
float StrtofC(const char* text, char** end) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtof_l(text, end, cLocale);
}

constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The common case of the files, a short decimal number such as 45.23 or 1.23457e+06,
// converted exactly: when the digits fit into a float's mantissa and the power of ten
// is itself a float, one multiplication or division rounds correctly. Returns the end
// of the number, or nullptr when the general conversion has to decide.
const char* FastDecimal(const char* p, const char* end, float& out) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    std::uint32_t mantissa = 0;
    int digits = 0;
    int exponent = 0;
    const char* start = p;
    while (p < end && static_cast<unsigned>(*p - '0') < 10) {
        if (mantissa != 0 || *p != '0')
            ++digits;
        if (digits > 8)
            return nullptr;
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    bool anyDigit = p != start;
    if (p < end && *p == '.') {
        ++p;
        const char* fraction = p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10) {
            if (mantissa != 0 || *p != '0')
                ++digits;
            if (digits > 8)
                return nullptr;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            --exponent;
            ++p;
        }
        anyDigit = anyDigit || p != fraction;
    }
    if (!anyDigit)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool expNegative = false;
        if (q < end && (*q == '+' || *q == '-')) {
            expNegative = *q == '-';
            ++q;
        }
        if (q < end && static_cast<unsigned>(*q - '0') < 10) {
            int e = 0;
            while (q < end && static_cast<unsigned>(*q - '0') < 10) {
                if (e < 1000)
                    e = e * 10 + (*q - '0');
                ++q;
            }
            exponent += expNegative ? -e : e;
            p = q;
        }
    }
    if (mantissa > (1u << 24) || exponent < -10 || exponent > 10)
        return nullptr;
    float value = static_cast<float>(mantissa);
    value = exponent < 0 ? value / kPow10[-exponent] : value * kPow10[exponent];
    out = negative ? -value : value;
    return p;
}

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The number of ASCII digits that begin the eight bytes `v` (first byte lowest).
// The high bit of a byte in the mask is exact up to the first byte that is no digit,
// which is all that is looked at.
inline __attribute__((always_inline)) int LeadingDigits(std::uint64_t v) {
    std::uint64_t nonDigit =
        ((v + 0x4646464646464646ull) | (v - 0x3030303030303030ull)) & 0x8080808080808080ull;
    return nonDigit ? __builtin_ctzll(nonDigit) >> 3 : 8;
}

// The value of the first `n` (0 to 8) digits of `v`, eight at a time.
inline __attribute__((always_inline)) std::uint64_t DigitsValue(std::uint64_t v, int n) {
    if (n == 0)
        return 0;
    if (n < 8) {
        // Move the digits to the end and fill the front with '0'.
        v = (v << ((8 - n) * 8)) | (0x3030303030303030ull >> (n * 8));
    }
    v -= 0x3030303030303030ull;
    v = (v * 10) + (v >> 8);
    constexpr std::uint64_t mask = 0x000000FF000000FFull;
    constexpr std::uint64_t mul1 = 0x000F424000000064ull;
    constexpr std::uint64_t mul2 = 0x0000271000000001ull;
    return (((v & mask) * mul1) + (((v >> 16) & mask) * mul2)) >> 32;
}

// The same conversion as FastDecimal for a plain decimal without exponent, reading
// eight bytes at once from memory that may be read past `end`: the point is taken out
// of the word, and the digits on both sides of it are converted together.
const char* FastDecimalAhead(const char* p, const char* end, float& out) {
    const bool negative = *p == '-';
    p += negative;
    const std::uint64_t w = Load8(p);
    const int intDigits = LeadingDigits(w);
    if (intDigits == 8)
        return nullptr;
    std::uint64_t mantissa;
    int exponent = 0;
    const char* q;
    if (p[intDigits] == '.') {
        // The bytes after the point moved down onto it; the top byte becomes 0, which
        // ends the digits there.
        const std::uint64_t low = intDigits == 0 ? 0 : w & (~0ull >> (64 - 8 * intDigits));
        const std::uint64_t high = (w >> 8) & (~0ull << (8 * intDigits));
        const std::uint64_t joined = low | high;
        const int digits = LeadingDigits(joined);
        const int fracDigits = digits - intDigits;
        // No digit at all, or digits that may go on past the eight bytes read.
        if (digits == 0 || digits == 7)
            return nullptr;
        mantissa = DigitsValue(joined, digits);
        exponent = -fracDigits;
        q = p + digits + 1;
    } else {
        if (intDigits == 0)
            return nullptr;
        mantissa = DigitsValue(w, intDigits);
        q = p + intDigits;
    }
    // Digits running on past the line, an exponent, or too many digits: let the
    // careful conversion decide.
    if (q > end || (q < end && (*q == 'e' || *q == 'E')) || mantissa > (1u << 24))
        return nullptr;
    float value = static_cast<float>(mantissa);
    value = exponent < 0 ? value / kPow10[-exponent] : value;
    out = negative ? -value : value;
    return q;
}

} // namespace

const char* TextScan::PlainDecimal(const char* p, const char* end, const char* readableEnd,
                                   float& out) {
    if (p >= end || readableEnd - p < 24 || !(static_cast<unsigned>(*p - '0') < 10 || *p == '-'))
        return nullptr;
    return FastDecimalAhead(p, end, out);
}

void TextScan::SkipSpace() {
    while (p_ < end_ && IsScanSpace(*p_))
        ++p_;
}

bool TextScan::Literal(std::string_view literal) {
    const char* p = p_;
    for (char c : literal) {
        if (c == ' ') {
            while (p < end_ && IsScanSpace(*p))
                ++p;
            continue;
        }
        if (p == end_ || *p != c)
            return false;
        ++p;
    }
    p_ = p;
    return true;
}

bool TextScan::Float(float& out) {
    SkipSpace();
    const char* start = p_;
    const char* p = p_;
    if (p < end_ && *p == '+')
        ++p;
    bool plainForm = !(p < end_ && *p == '-' && start != p); // "+-1" is no number
    bool hex = p + 1 < end_ && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (plainForm && !hex) {
        if (p == start && readable_ - p >= 24 && p < end_) {
            if (const char* stop = FastDecimalAhead(p, end_, out)) {
                p_ = stop;
                return true;
            }
        }
        if (const char* stop = FastDecimal(p, end_, out)) {
            p_ = stop;
            return true;
        }
        float value;
        auto [ptr, ec] = std::from_chars(p, end_, value);
        if (ec == std::errc()) {
            out = value;
            p_ = ptr;
            return true;
        }
        if (ec != std::errc::result_out_of_range)
            return false;
    }
    if (!plainForm)
        return false;
    // Hexadecimal forms, long digit strings and values beyond the float range (which
    // scanf reads as infinity or zero): let the C library decide, on a terminated copy.
    std::size_t n = 0;
    while (start + n < end_ && start[n] != 0 && !IsScanSpace(start[n]))
        ++n;
    char small[128];
    std::string large;
    char* copy = small;
    if (n >= sizeof small) {
        large.assign(start, n);
        copy = large.data();
    } else {
        std::memcpy(small, start, n);
        small[n] = 0;
    }
    char* stop = nullptr;
    float value = StrtofC(copy, &stop);
    if (stop == copy)
        return false;
    out = value;
    p_ = start + (stop - copy);
    return true;
}

bool TextScan::Int(std::int32_t& out) {
    SkipSpace();
    const char* p = p_;
    bool negative = false;
    if (p < end_ && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    std::int64_t value = 0;
    constexpr std::int64_t cap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (p < end_ && *p >= '0' && *p <= '9') {
        if (value < cap)
            value = value * 10 + (*p - '0');
        ++p;
    }
    if (p == digits)
        return false;
    if (value > cap)
        value = cap;
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        value = std::numeric_limits<std::int32_t>::max();
    out = static_cast<std::int32_t>(value);
    p_ = p;
    return true;
}

bool TextScan::Word(std::string_view& out) {
    SkipSpace();
    const char* start = p_;
    while (p_ < end_ && !IsScanSpace(*p_) && *p_ != 0)
        ++p_;
    if (p_ == start)
        return false;
    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return true;
}
