// The number scanner against the C library, item by item and on the patterns of the
// program's line formats, with and without memory after the text to read ahead in.
//
// Input: one byte that chooses what lies in memory after the text, then the text.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Patterns.h"
#include "record/TextScan.h"
#include "ScanReference.h"

namespace {

// Where the scanner stood, told as the next word's start (a number never ends in white
// space, so this pins the end of what was read).
std::size_t NextWordAt(TextScan& scan, const char* base, std::size_t size) {
    std::string_view word;
    return scan.Word(word) ? static_cast<std::size_t>(word.data() - base) : size;
}

std::size_t NextWordAt(std::string_view text, std::size_t at) {
    while (at < text.size() && IsScanSpace(text[at]))
        ++at;
    return at;
}

ScanReading RunScanner(TextScan& scan, std::span<const PatternItem> pattern) {
    ScanReading r;
    for (const PatternItem& item : pattern) {
        bool ok = false;
        switch (item.kind) {
        case PatternItem::Literal:
            ok = scan.Literal(item.literal);
            break;
        case PatternItem::Int: {
            std::int32_t v = 0;
            ok = scan.Int(v);
            if (ok)
                r.values.push_back(v);
            break;
        }
        case PatternItem::Float: {
            float v = 0.0f;
            ok = scan.Float(v);
            if (ok)
                r.values.push_back(v);
            break;
        }
        }
        if (!ok)
            break;
        ++r.matched;
    }
    return r;
}

void CheckPattern(std::string_view text, const std::vector<char>& memory,
                  std::span<const PatternItem> pattern, const char* what) {
    std::vector<ScanReading> expected = ReferenceReadings(text, pattern);
    for (ScanReading& e : expected)
        e.end = NextWordAt(text, e.end);
    for (bool ahead : {false, true}) {
        TextScan scan = ahead ? TextScan(text, memory.data() + memory.size()) : TextScan(text);
        ScanReading got = RunScanner(scan, pattern);
        got.end = NextWordAt(scan, text.data(), text.size());
        FUZZ_CHECK(IsOneOf(got, expected, true),
                   std::string(what) + (ahead ? " (reading ahead)" : "") + " on \"" +
                       Printable(text) + "\": scanner " + DescribeReading(got) +
                       "; the C library " + DescribeReadings(expected));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static constexpr char kAfter[] = "0123456789.e-x +";
    const char after = kAfter[data[0] % (sizeof kAfter - 1)];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    // The text in memory that goes on after it, as a line inside a file does.
    std::vector<char> memory(input.begin(), input.end());
    memory.insert(memory.end(), 32, after);
    const std::string_view text(memory.data(), input.size());

    if (std::memchr(text.data(), 0, text.size())) {
        // The C library stops at a zero byte; the scanner must only stay within bounds.
        for (const LinePattern* line : kLinePatterns) {
            TextScan scan(text, memory.data() + memory.size());
            RunScanner(scan, line->rest);
        }
        return 0;
    }

    CheckPattern(text, memory, std::span(&kFloat, 1), "%f");
    CheckPattern(text, memory, std::span(&kInt, 1), "%d");
    for (const LinePattern* line : kLinePatterns) {
        CheckPattern(text, memory, line->rest, line->key.data());
        for (const PatternItem& item : line->rest)
            if (item.kind == PatternItem::Literal)
                CheckPattern(text, memory, std::span(&item, 1), "a literal");
    }
    return 0;
}
