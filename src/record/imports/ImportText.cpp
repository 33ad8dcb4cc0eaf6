#include "record/imports/ImportText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fast_float/fast_float.h>

#include "platform/Cp936.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The words of a name: runs of letters and digits.
std::vector<std::string_view> Words(std::string_view name) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && !IsWordChar(name[i]))
            ++i;
        const std::size_t start = i;
        while (i < name.size() && IsWordChar(name[i]))
            ++i;
        if (i > start)
            words.push_back(name.substr(start, i - start));
    }
    return words;
}

// A field's view without its quotes.
std::string_view Unquoted(std::string_view field) {
    field = TrimBlanks(field);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = TrimBlanks(field.substr(1, field.size() - 2));
    return field;
}

// Where the field that starts at `i` ends: at the delimiter outside quotes, or the end.
std::size_t FieldEnd(std::string_view line, std::size_t i, char delimiter) {
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == delimiter && !quoted)
            return i;
    }
    return i;
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

} // namespace

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> SplitFields(std::string_view line, char delimiter) {
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        const std::size_t end = FieldEnd(line, i, delimiter);
        std::string_view raw = TrimBlanks(line.substr(i, end - i));
        std::string field;
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t k = 0; k < raw.size(); ++k) {
                field += raw[k];
                if (raw[k] == '"' && k + 1 < raw.size() && raw[k + 1] == '"')
                    ++k;
            }
            field = std::string(TrimBlanks(field));
        } else {
            field = std::string(raw);
        }
        fields.push_back(std::move(field));
        if (end >= line.size())
            return fields;
        i = end + 1;
    }
}

void SplitFieldViews(std::string_view line, char delimiter, std::vector<std::string_view>& fields) {
    fields.clear();
    std::size_t i = 0;
    for (;;) {
        const std::size_t end = FieldEnd(line, i, delimiter);
        fields.push_back(Unquoted(line.substr(i, end - i)));
        if (end >= line.size())
            return;
        i = end + 1;
    }
}

namespace {

template <typename T>
std::optional<T> Parse(std::string_view field, bool decimalComma) {
    field = TrimBlanks(field);
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty())
        return std::nullopt;
    T value{};
    // A decimal comma where one may stand and the field has one; else a decimal point.
    const bool comma = decimalComma && field.find(',') != std::string_view::npos;
    const fast_float::parse_options options(fast_float::chars_format::general,
                                            comma ? ',' : '.');
    const auto r =
        fast_float::from_chars_advanced(field.data(), field.data() + field.size(), value, options);
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ParseNumber(std::string_view field, bool decimalComma) {
    return Parse<double>(field, decimalComma);
}

std::optional<float> ParseLevel(std::string_view field, bool decimalComma) {
    return Parse<float>(field, decimalComma);
}

std::optional<double> FrequencyUnitInMhz(std::string_view unit) {
    unit = TrimBlanks(unit);
    if (EqualsIgnoringCase(unit, "Hz"))
        return 1e-6;
    if (EqualsIgnoringCase(unit, "kHz"))
        return 1e-3;
    if (EqualsIgnoringCase(unit, "MHz"))
        return 1.0;
    if (EqualsIgnoringCase(unit, "GHz"))
        return 1e3;
    return std::nullopt;
}

std::string LevelUnitName(std::string_view text) {
    // Every spelling of µ as "u": UTF-8 (C2 B5), Greek mu (CE BC), ISO-8859-1 (B5).
    const std::string_view trimmed = TrimBlanks(text);
    std::string s;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const std::string_view rest = trimmed.substr(i);
        if (rest.substr(0, 2) == "\xC2\xB5" || rest.substr(0, 2) == "\xCE\xBC") {
            s += 'u';
            ++i;
        } else {
            s += rest[0] == '\xB5' ? 'u' : rest[0];
        }
    }
    if (EqualsIgnoringCase(s, "dBuV"))
        return "dBµV";
    if (EqualsIgnoringCase(s, "dBuV/m"))
        return "dBµV/m";
    if (EqualsIgnoringCase(s, "dBm"))
        return "dBm";
    return {};
}

std::optional<std::string_view> Bracketed(std::string_view s) {
    for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
        const std::size_t a = s.find(open);
        if (a == std::string_view::npos)
            continue;
        const std::size_t b = s.find(close, a + 1);
        if (b != std::string_view::npos)
            return TrimBlanks(s.substr(a + 1, b - a - 1));
    }
    return std::nullopt;
}

DetectorWord DetectorOf(std::string_view name) {
    const std::vector<std::string_view> words = Words(name);
    auto has = [&](std::string_view w) {
        return std::any_of(words.begin(), words.end(),
                           [&](std::string_view x) { return EqualsIgnoringCase(x, w); });
    };
    // "Quasi Peak" names the quasi-peak detector, not the peak one.
    if (has("QP") || has("QPeak") || has("Quasi"))
        return DetectorWord::QuasiPeak;
    if (has("Avg") || has("AV") || has("Average") || has("CAvg") || has("CAV"))
        return DetectorWord::Average;
    if (has("Peak") || has("PK") || has("MaxPeak"))
        return DetectorWord::Peak;
    return DetectorWord::None;
}

bool HasWordStarting(std::string_view name, std::string_view prefix) {
    for (std::string_view w : Words(name))
        if (StartsIgnoringCase(w, prefix))
            return true;
    return false;
}

std::string TextToUtf8(std::string_view bytes) {
    if (ValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string TextToCp936(std::string_view bytes) {
    const std::string utf8 = TextToUtf8(bytes);
    if (std::optional<std::string> whole = Utf8ToCp936(utf8))
        return *whole;
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        const std::optional<std::string> one = Utf8ToCp936(std::string_view(utf8).substr(i, n));
        out += one ? *one : std::string("?");
        i += n;
    }
    return out;
}
