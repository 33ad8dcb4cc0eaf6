#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The C library's reading of a line pattern ("%f lev:%f", "id=%d freq=%f level=%f"),
// as the reference the program's scanner is held to.
//
// A blank in a pattern matches any run of white space, none included; other
// characters match themselves; %d reads as strtol does, clamped to 32 bits (beyond them
// scanf has no defined result); %f reads as the C library converts a float. Where
// glibc's sscanf and strtof disagree on the end of a number (a dangling exponent "1e",
// a bare "0x", "nan(...)", "infinit"), the C library itself has no single answer, and
// either reading is the reference: each number may go either way, so a line has a set
// of readings. Everywhere else - signs, hexadecimal, inf, nan, exponents, rounding,
// overflow to infinity or zero - the two agree and the reading is exact.

struct PatternItem {
    enum Kind { Literal, Int, Float } kind;
    std::string_view literal; // for Literal
};

inline PatternItem Lit(std::string_view text) {
    return {PatternItem::Literal, text};
}
inline constexpr PatternItem kInt{PatternItem::Int, {}};
inline constexpr PatternItem kFloat{PatternItem::Float, {}};

struct ScanReading {
    int matched = 0;            // items matched in order before the first that did not
    std::vector<double> values; // the numbers read (floats and ints, exactly as double)
    std::size_t end = 0;        // where the last matched item ended
};

// Every reading of `text` by the pattern. `text` must not hold a zero byte.
std::vector<ScanReading> ReferenceReadings(std::string_view text,
                                           std::span<const PatternItem> pattern);

// Whether `reading` is one of `readings`: the same number of items, the same values
// (NaN equal to NaN of the same sign) and, when `compareEnd`, the same end.
bool IsOneOf(const ScanReading& reading, const std::vector<ScanReading>& readings, bool compareEnd);

std::string DescribeReading(const ScanReading& reading);
std::string DescribeReadings(const std::vector<ScanReading>& readings);
