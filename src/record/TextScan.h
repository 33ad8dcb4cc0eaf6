#pragma once

#include <cstdint>
#include <string_view>

// Scanning of one line of text the way the C library's scanf reads it, for the line
// formats of the program's files: a blank in a pattern matches any run of white space
// (none included), %f and %d skip white space before the number, %s takes the next
// word. Unlike scanf these work on a line that is not zero-terminated, in the C locale
// whatever locale the program runs in, and never write past what the caller gives them.
class TextScan final {
  public:
    explicit TextScan(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
    // The same; nothing after `text` is ever read, so how far the memory after it goes
    // (`readableEnd`, which callers that hold the line inside a larger buffer may tell)
    // makes no difference.
    TextScan(std::string_view text, const char* /*readableEnd*/) : TextScan(text) {}

    // Matches `literal`; a blank in it matches any white space. False (and the
    // position unchanged) when the text differs.
    bool Literal(std::string_view literal);
    // A number as %f reads it: the characters it takes (decimal, exponent, hexadecimal,
    // inf and nan forms, a sign before them), and the value it gives them, also for a
    // number cut short ("1e" is 1, and both characters are taken). False, with `out` and
    // the position unchanged, where %f fails.
    bool Float(float& out);
    // A number as %d reads it; values beyond 32 bits are clamped.
    bool Int(std::int32_t& out);
    // The next word as %s reads it: after white space, up to the next white space.
    // False when no word follows.
    bool Word(std::string_view& out);

  private:
    void SkipSpace();

    const char* p_;
    const char* end_;
};

// White space as the C locale's isspace tells it.
constexpr bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
