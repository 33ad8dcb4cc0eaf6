#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// Numbers written plainly, "-12.345" (a minus sign perhaps, digits, perhaps a point and
// more digits), read on a short way with the value that a reading of the exact text
// gives, the nearest float or double; anything else is left to the general reading.
// They are most of what the files hold.

namespace plain_decimal {

inline constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr double kInversePowers[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                            1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                            1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// Read in the loop of the caller: a call for every number costs a good part of its
// reading.
#if defined(__GNUC__)
#define RAVUR_PLAIN_INLINE inline __attribute__((always_inline))
#else
#define RAVUR_PLAIN_INLINE inline
#endif

// The digits of the number at `p` as a whole number, and the count of those after the
// point; false where it is no plain number of at most 15 digits (then nothing moves).
RAVUR_PLAIN_INLINE bool Digits(const char*& p, const char* end, bool& negative,
                               std::uint64_t& digits, int& decimals) {
    const char* q = p;
    negative = q != end && *q == '-';
    q += negative;
    digits = 0;
    const char* const first = q;
    for (; q != end && static_cast<unsigned char>(*q - '0') < 10; ++q)
        digits = digits * 10 + static_cast<unsigned>(*q - '0');
    const std::ptrdiff_t whole = q - first;
    if (whole == 0)
        return false; // ".5", a sign alone, "inf"
    std::ptrdiff_t after = 0;
    if (q != end && *q == '.') {
        const char* const point = ++q;
        for (; q != end && static_cast<unsigned char>(*q - '0') < 10; ++q)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
        after = q - point;
    }
    if (whole + after > 15)
        return false;
    if (q != end && ((*q | 0x20) == 'e' || (*q | 0x20) == 'x'))
        return false;
    decimals = static_cast<int>(after);
    p = q;
    return true;
}

// The nearest float to `near`, a double within a few units of its last place of one
// that only a division gives (`exact`): the nearest float to both, unless a float's
// halfway point lies that close (the 29 bits below a float's precision within a few
// units of half its last place), or the number is beyond a float's normal range. There
// false: only `exact` can tell.
RAVUR_PLAIN_INLINE bool FloatOfNear(double near, float& out) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(near);
    // Zero, or from 2^-100 to below 2^101 (a double's exponent is biased by 1023).
    const auto exponent = static_cast<unsigned>(bits >> 52) & 0x7FFu;
    if (exponent - 923u > 200u && (bits << 1) != 0)
        return false;
    const std::uint64_t below = bits & 0x1FFFFFFFu;
    if (below - (0x10000000u - 8) <= 16)
        return false;
    out = static_cast<float>(near);
    return true;
}

} // namespace plain_decimal

// A plain number as the nearest float. The digits are a whole number that a double
// holds exactly, and so does the power of ten it is divided by. False, with `p` and
// `out` unchanged, for anything else (an exponent, a hexadecimal mark, more digits).
RAVUR_PLAIN_INLINE bool PlainDecimal(const char*& p, const char* end, float& out) {
    using namespace plain_decimal;
    const char* q = p;
    bool negative;
    std::uint64_t digits;
    int decimals;
    if (!Digits(q, end, negative, digits, decimals))
        return false;
    // A product with the power of ten below one, in double precision: within a few
    // units of a double's last place of the number, so its nearest float is the
    // number's nearest but where a float's halfway point lies that close; there the
    // exact quotient decides (a division takes many times as long as a product).
    float value;
    if (!FloatOfNear(static_cast<double>(digits) * kInversePowers[decimals], value)) {
        // The quotient is the double nearest the number, and the nearest float to it
        // is the number's nearest unless it lies exactly halfway between two floats
        // (the 29 bits below a float's precision exactly half of its last place).
        const double exact = static_cast<double>(digits) / kPowers[decimals];
        if ((std::bit_cast<std::uint64_t>(exact) & 0x1FFFFFFFu) == 0x10000000u)
            return false;
        value = static_cast<float>(exact);
    }
    out = negative ? -value : value;
    p = q;
    return true;
}

// The same as the nearest double: the quotient of two numbers a double holds exactly
// is rounded once, to the double nearest the number.
RAVUR_PLAIN_INLINE bool PlainDecimal(const char*& p, const char* end, double& out) {
    using namespace plain_decimal;
    bool negative;
    std::uint64_t digits;
    int decimals;
    if (!Digits(p, end, negative, digits, decimals))
        return false;
    const double value = static_cast<double>(digits) / kPowers[decimals];
    out = negative ? -value : value;
    return true;
}
