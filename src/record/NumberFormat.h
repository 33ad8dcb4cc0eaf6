#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

// printf-style number formatting without the C library's locale, appended to a string.

// A double as the nearest float, rounded as IEEE-754 rounds it, an infinity beyond the
// float range: what reading the double's exact text as a float gives. (A plain
// conversion of a double beyond the range is undefined, and compilers act on that.)
inline float RoundToFloat(double value) {
    constexpr double kInfiniteFrom = 0x1.ffffffp127; // the largest float and half a step
    if (value >= kInfiniteFrom)
        return std::numeric_limits<float>::infinity();
    if (value <= -kInfiniteFrom)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// "%.Nf"
inline void AppendFixed(std::string& out, double value, int decimals) {
    char buffer[400];
    auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

// "%g": six significant digits, trailing zeros removed, exponent form only for
// exponents below -4 or from 6 on.
inline void AppendGeneral(std::string& out, float value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, r.ptr);
}

// "%d"
inline void AppendInt(std::string& out, std::int64_t value) {
    char buffer[24];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// A test time as the receiver files and the report write it: "%d/%d/%d/%d:%d" of the
// year, month, day, hour and minute, none zero-padded.
inline void AppendTestTime(std::string& out, int year, int month, int day, int hour, int minute) {
    AppendInt(out, year);
    out += '/';
    AppendInt(out, month);
    out += '/';
    AppendInt(out, day);
    out += '/';
    AppendInt(out, hour);
    out += ':';
    AppendInt(out, minute);
}

inline std::string FormatFixed(double value, int decimals) {
    std::string s;
    AppendFixed(s, value, decimals);
    return s;
}
