#include "ScanReference.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "FuzzSupport.h"

namespace {

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

struct Number {
    double value;
    std::size_t length;
    friend bool operator==(const Number& a, const Number& b) {
        return a.length == b.length && SameDouble(a.value, b.value);
    }
};

// The readings of one float at the start of `s` (zero-terminated), white space first;
// a length of 0 stands for no number.
std::vector<Number> FloatReadings(const char* s) {
    char* stop = nullptr;
    const float byStrtof = strtof_l(s, &stop, CLocale());
    const Number strtofReading{stop != s ? byStrtof : 0.0, static_cast<std::size_t>(stop - s)};

    // sscanf reads in the locale of the process, which the fuzz targets leave at "C".
    float byScanf = 0.0f;
    int used = 0;
    const Number scanfReading = std::sscanf(s, "%f%n", &byScanf, &used) == 1
                                    ? Number{byScanf, static_cast<std::size_t>(used)}
                                    : Number{0.0, 0};
    if (strtofReading == scanfReading)
        return {strtofReading};
    return {strtofReading, scanfReading};
}

// The reading of one int: strtol, clamped to 32 bits.
bool IntReading(const char* s, Number& out) {
    char* stop = nullptr;
    errno = 0;
    long v = std::strtol(s, &stop, 10);
    if (stop == s)
        return false;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    out = {static_cast<double>(v), static_cast<std::size_t>(stop - s)};
    return true;
}

// The end of `literal` matched at `at`, or npos.
std::size_t MatchLiteral(std::string_view text, std::size_t at, std::string_view literal) {
    for (char c : literal) {
        if (c == ' ') {
            while (at < text.size() && IsSpace(text[at]))
                ++at;
            continue;
        }
        if (at >= text.size() || text[at] != c)
            return std::string_view::npos;
        ++at;
    }
    return at;
}

void Walk(const std::string& text, const PatternItem* item, const PatternItem* end,
          ScanReading reading, std::vector<ScanReading>& out) {
    if (item == end) {
        out.push_back(std::move(reading));
        return;
    }
    const char* at = text.c_str() + reading.end;
    switch (item->kind) {
    case PatternItem::Literal: {
        const std::size_t next = MatchLiteral(text, reading.end, item->literal);
        if (next == std::string_view::npos)
            break;
        reading.end = next;
        ++reading.matched;
        Walk(text, item + 1, end, std::move(reading), out);
        return;
    }
    case PatternItem::Int: {
        Number n{};
        if (!IntReading(at, n))
            break;
        reading.end += n.length;
        reading.values.push_back(n.value);
        ++reading.matched;
        Walk(text, item + 1, end, std::move(reading), out);
        return;
    }
    case PatternItem::Float:
        for (const Number& n : FloatReadings(at)) {
            if (n.length == 0) {
                out.push_back(reading);
                continue;
            }
            ScanReading next = reading;
            next.end += n.length;
            next.values.push_back(n.value);
            ++next.matched;
            Walk(text, item + 1, end, std::move(next), out);
        }
        return;
    }
    out.push_back(std::move(reading)); // this item did not match: the reading ends here
}

bool SameReading(const ScanReading& a, const ScanReading& b, bool compareEnd) {
    if (a.matched != b.matched || a.values.size() != b.values.size())
        return false;
    if (compareEnd && a.end != b.end)
        return false;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (!SameDouble(a.values[i], b.values[i]))
            return false;
    return true;
}

} // namespace

std::vector<ScanReading> ReferenceReadings(std::string_view text,
                                           std::span<const PatternItem> pattern) {
    const std::string terminated(text);
    std::vector<ScanReading> out;
    Walk(terminated, pattern.data(), pattern.data() + pattern.size(), ScanReading{}, out);
    // Different ways may come to the same reading.
    std::vector<ScanReading> distinct;
    for (ScanReading& r : out) {
        bool seen = false;
        for (const ScanReading& d : distinct)
            seen = seen || SameReading(r, d, true);
        if (!seen)
            distinct.push_back(std::move(r));
    }
    return distinct;
}

bool IsOneOf(const ScanReading& reading, const std::vector<ScanReading>& readings,
             bool compareEnd) {
    for (const ScanReading& r : readings)
        if (SameReading(reading, r, compareEnd))
            return true;
    return false;
}

std::string DescribeReading(const ScanReading& reading) {
    std::string out = std::to_string(reading.matched) + " items, end " +
                      std::to_string(reading.end) + ", values [";
    for (std::size_t i = 0; i < reading.values.size(); ++i)
        out += (i ? ", " : "") + Describe(reading.values[i]);
    return out + "]";
}

std::string DescribeReadings(const std::vector<ScanReading>& readings) {
    std::string out;
    for (const ScanReading& r : readings)
        out += "\n    " + DescribeReading(r);
    return out;
}
