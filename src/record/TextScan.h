#pragma once

#include <cstdint>
#include <string_view>

// Scanning of one line of text the way the C library's scanf reads it, for the line
// formats of the program's files: a blank in a pattern matches any run of white space
// (none included), %f and %d skip white space before the number, %s takes the next
// word. Unlike scanf these work on a line that is not zero-terminated and never
// write past what the caller gives them.
class TextScan final {
public:
    explicit TextScan(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), readable_(end_) {}
    // `readableEnd` (at least the end of `text`) tells up to where memory may be read
    // ahead, which lets numbers be converted several digits at a time.
    TextScan(std::string_view text, const char* readableEnd)
        : p_(text.data()), end_(text.data() + text.size()), readable_(readableEnd) {}

    // Matches `literal`; a blank in it matches any white space. False (and the
    // position unchanged) when the text differs.
    bool Literal(std::string_view literal);
    // A number as %f reads it: decimal, exponent, hexadecimal, inf and nan forms.
    bool Float(float& out);
    // A number as %d reads it; values beyond 32 bits are clamped.
    bool Int(std::int32_t& out);
    // A plain decimal (digits, a point, digits, a minus sign before) right at `p`, as
    // the writer puts numbers, converted exactly; nullptr when it is not one or needs
    // the general conversion. Reads up to 24 bytes from `p`, all below `readableEnd`.
    static const char* PlainDecimal(const char* p, const char* end, const char* readableEnd,
                                    float& out);
    // The next word as %s reads it: after white space, up to the next white space.
    // False when no word follows.
    bool Word(std::string_view& out);

private:
    void SkipSpace();

    const char* p_;
    const char* end_;
    const char* readable_;
};

// White space as the C locale's isspace tells it.
constexpr bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
