#include "record/TextScan.h"

#include <cstdlib>
#include <cstring>
#include <fast_float/fast_float.h>
#include <limits>
#include <locale.h>
#include <string>
#include <system_error>

namespace {

constexpr bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

constexpr bool IsHexDigit(char c) {
    return IsDigit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}

// ASCII letters compared without case; `lower` is a lower-case letter.
constexpr bool IsLetter(char c, char lower) {
    return (c | 0x20) == lower;
}

// strtof in the C locale, whatever locale the program runs in.
float StrtofC(const char* text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtof_l(text, nullptr, cLocale);
}

// The value the C library gives the characters [first, last) that %f took: it
// converts what of them makes a number and ignores the rest.
float ConvertTaken(const char* first, const char* last) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    char small[64];
    if (n < sizeof small) {
        std::memcpy(small, first, n);
        small[n] = 0;
        return StrtofC(small);
    }
    const std::string copy(first, n);
    return StrtofC(copy.c_str());
}

// The end of what %f takes of an infinity or a NaN at `p` (after the sign): "inf",
// "infinity" or "nan" in any case. nullptr where %f fails: after "inf" it takes an "i"
// as the start of "infinity" and then wants all of it.
const char* InfNanEnd(const char* p, const char* end) {
    const auto matches = [&](std::string_view word) {
        if (static_cast<std::size_t>(end - p) < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (!IsLetter(p[i], word[i]))
                return false;
        return true;
    };
    if (IsLetter(*p, 'n'))
        return matches("nan") ? p + 3 : nullptr;
    if (!matches("inf"))
        return nullptr;
    p += 3;
    if (p == end || !IsLetter(*p, 'i'))
        return p;
    return matches("inity") ? p + 5 : nullptr;
}

// The end of the digits, point and binary exponent that %f takes of a hexadecimal
// number, from just after its "0x": hexadecimal digits with one point among them, then
// "p" (only after a digit), a sign right after it and decimal digits.
const char* HexEnd(const char* p, const char* end) {
    bool digit = false, point = false, exponent = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (IsDigit(c) || (!exponent && IsHexDigit(c)))
            digit = true;
        else if (exponent && IsLetter(p[-1], 'p') && (c == '+' || c == '-'))
            continue;
        else if (digit && !exponent && IsLetter(c, 'p'))
            exponent = point = true;
        else if (!point && c == '.')
            point = true;
        else
            break;
    }
    return p;
}

} // namespace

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
    while (p_ < end_ && IsScanSpace(*p_))
        ++p_;
    const char* const start = p_;
    const char* p = start;
    if (p == end_)
        return false;
    if (*p == '+' || *p == '-') {
        if (++p == end_)
            return false;
    }
    const char c = *p;
    const char* stop;
    float value;
    if (IsDigit(c) || c == '.') {
        if (c == '0' && p + 1 < end_ && IsLetter(p[1], 'x')) {
            // fast_float reads no hexadecimal; the C library decides, on what %f took.
            // "0x" without a digit, point or exponent after it is no number.
            stop = HexEnd(p + 2, end_);
            if (stop == p + 2)
                return false;
            value = ConvertTaken(start, stop);
        } else {
            // fast_float takes a minus sign but no plus sign.
            const char* from = *start == '+' ? p : start;
            const auto result = fast_float::from_chars(from, end_, value);
            if (result.ec != std::errc())
                return false; // "." or "-." alone
            stop = result.ptr;
            // %f takes an exponent mark without digits after it ("1e", "2.5e+") as part
            // of the number, which keeps the value of the digits before it.
            if (stop < end_ && IsLetter(*stop, 'e') &&
                std::string_view(from, static_cast<std::size_t>(stop - from)).find_first_of("eE") ==
                    std::string_view::npos) {
                ++stop;
                if (stop < end_ && (*stop == '+' || *stop == '-'))
                    ++stop;
            }
        }
    } else if (IsLetter(c, 'i') || IsLetter(c, 'n')) {
        stop = InfNanEnd(p, end_);
        if (!stop)
            return false;
        value = ConvertTaken(start, stop);
    } else {
        return false; // no number, or a second sign
    }
    out = value;
    p_ = stop;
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
