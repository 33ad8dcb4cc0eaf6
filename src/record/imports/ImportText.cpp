/*
 * Turns the raw text of imported files into what a record can hold: fields, numbers, units,
 * detector names and UTF-8 or code page 936 strings. ForEachTextLine in the header calls the
 * decoding helpers to get from bytes to lines; a line is then split into fields, and a field goes
 * through the number and name readers. Nothing keeps state between calls, and input that cannot be
 * read gives an empty optional, an empty string or DetectorWord::None, not an exception of its
 * own. Functions that return a string_view point into the caller's text, which must outlive them.
 */
#include "record/imports/ImportText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fast_float/fast_float.h>

#include "platform/Cp936.h"
#include "record/PlainDecimal.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

char Lower(char c) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes from 0x80 up are where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The size test comes first because std::equal reads as many characters of `b` as `a` has.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The words of a name: runs of letters and digits.
std::vector<std::string_view> Words(std::string_view name) {
    // The words are views into `name`. Every character that is no letter or digit separates, '_'
    // included, so "QP_MaxHold" gives "QP" and "MaxHold"; leading, trailing and repeated
    // separators give no empty words.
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
    // Two characters are the least for a quoted field: a lone quote is front and back at once and
    // stays as it is. Blanks are trimmed again inside the quotes.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = TrimBlanks(field.substr(1, field.size() - 2));
    return field;
}

// Where the field that starts at `i` ends: at the delimiter outside quotes, or the end.
std::size_t FieldEnd(std::string_view line, std::size_t i, char delimiter) {
    // A doubled quote flips the state twice and so leaves it unchanged. Where a quote is never
    // closed, the field runs to the end of the line, delimiters included.
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == delimiter && !quoted)
            return i;
    }
    return i;
}

// Checks the lead byte and the form of the continuation bytes (10xxxxxx). TextToUtf8 uses the
// answer to choose between keeping the bytes and reading them as ISO-8859-1.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        // A stray continuation byte gives n == 0, and a sequence cut off by the end of the text
        // fails here before the loop below would read past it.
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
        // An end equal to the line's size marks the last field. A line that ends in the delimiter
        // still gives one more, empty field, and an empty line gives one empty field, so columns
        // keep their places.
        const std::size_t end = FieldEnd(line, i, delimiter);
        std::string_view raw = TrimBlanks(line.substr(i, end - i));
        std::string field;
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t k = 0; k < raw.size(); ++k) {
                field += raw[k];
                // The first quote of a pair is already appended and the second is skipped: a""b
                // inside quotes becomes a"b.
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
    // Clearing keeps the vector's capacity, so a caller that passes the same vector for every row
    // avoids allocating anew. The views are good only as long as the line's bytes are.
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

// A number whose digits are grouped in threes ("1,500,000.0", "1.500.000,0"), read
// only where the decimal mark leaves no doubt: both marks stand in it (the last one is
// the decimal mark), or one of them more than once (it cannot be the decimal mark), or a
// comma where a comma is no decimal mark. Nothing is read where the groups are not
// threes.
template <typename T> std::optional<T> Grouped(std::string_view field, bool decimalComma) {
    const std::size_t comma = field.find(','), point = field.find('.');
    const bool commas = comma != std::string_view::npos, points = point != std::string_view::npos;
    char group = 0;
    // With both marks present, the one whose last occurrence comes earlier groups: in
    // "1.500.000,0" the last comma follows the last point, so '.' is the group mark. A single
    // point on its own never groups, so "1.500" is not read as 1500 here.
    if (commas && points)
        group = field.rfind(',') > field.rfind('.') ? '.' : ',';
    else if (commas && (!decimalComma || comma != field.rfind(',')))
        group = ',';
    else if (points && point != field.rfind('.'))
        group = '.';
    // A group mark implies that the field is not empty, which the look at field[0] below relies
    // on. The length limit keeps the copy within `digits`, since no character of the field yields
    // more than one there.
    if (group == 0 || field.size() >= 64)
        return std::nullopt;
    char digits[64];
    std::size_t n = 0, i = 0, run = 0;
    bool grouped = false;
    if (field[0] == '-')
        digits[n++] = field[i++];
    const std::size_t first = i;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == group) {
            // The first group has one to three digits, every later one three.
            if (run == 0 || run > 3 || (grouped && run != 3))
                return std::nullopt;
            grouped = true;
            run = 0;
        } else if (c >= '0' && c <= '9') {
            ++run;
            digits[n++] = c;
        } else {
            break;
        }
    }
    // The last group must be complete too: "1,500" passes with run == 3, while "1,50" gives no
    // value.
    if (!grouped || run != 3 || i == first)
        return std::nullopt;
    if (i < field.size()) {
        // The decimal mark, then the fraction (and perhaps an exponent).
        if (field[i] != (group == ',' ? '.' : ','))
            return std::nullopt;
        digits[n++] = '.';
        for (++i; i < field.size(); ++i)
            digits[n++] = field[i];
    }
    T value{};
    const auto r = fast_float::from_chars(digits, digits + n, value);
    // The whole copy must be consumed: "1,500.5x" becomes "1500.5x", the parse stops at the x, and
    // nothing is returned.
    if (r.ec != std::errc() || r.ptr != digits + n)
        return std::nullopt;
    return value;
}

template <typename T> std::optional<T> Parse(std::string_view field, bool decimalComma) {
    field = TrimBlanks(field);
    // fast_float takes no leading '+' by default, so it is removed here.
    if (!field.empty() && field.front() == '+')
        field.remove_prefix(1);
    if (field.empty())
        return std::nullopt;
    T value{};
    // Most fields are plain numbers, read on the short way to the same value.
    const char* p = field.data();
    // The short way counts only if it used up the whole field; after a partial read the full
    // parser starts again from the beginning.
    if (PlainDecimal(p, field.data() + field.size(), value) && p == field.data() + field.size())
        return value;
    // A decimal comma where one may stand and the field has one; else a decimal point.
    const bool comma = decimalComma && field.find(',') != std::string_view::npos;
    const fast_float::parse_options options(fast_float::chars_format::general, comma ? ',' : '.');
    const auto r =
        fast_float::from_chars_advanced(field.data(), field.data() + field.size(), value, options);
    // Grouping is tried only after the plain reading fails, so "1,500" is 1.5 where a decimal
    // comma is allowed and 1500 where it is not. "1,500,000" stops the plain reading at a comma
    // either way and becomes 1500000.
    if (r.ec != std::errc() || r.ptr != field.data() + field.size())
        return Grouped<T>(field, decimalComma);
    return value;
}

} // namespace

std::optional<double> ParseNumber(std::string_view field, bool decimalComma) {
    return Parse<double>(field, decimalComma);
}

std::optional<float> ParseLevel(std::string_view field, bool decimalComma) {
    return Parse<float>(field, decimalComma);
}

// ToMhz, PlainDecimalInMhz and FrequencyUnitName compare these factors with ==, so the literals
// must stay the same in all of them.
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

std::optional<double> BandwidthInHz(std::string_view value, std::string_view unit,
                                    bool decimalComma) {
    const std::optional<double> v = ParseNumber(value, decimalComma);
    const std::optional<double> unitInMhz = FrequencyUnitInMhz(unit);
    // The finite test is needed beside the sign test: fast_float also reads "inf" and "nan", and
    // neither an infinity nor a NaN is caught by `<= 0.0`.
    if (!v || !unitInMhz || !std::isfinite(*v) || *v <= 0.0)
        return std::nullopt;
    // The unit as a whole number of Hz, so that 9 kHz is 9000 Hz exactly.
    return *v * std::round(*unitInMhz * 1e6);
}

std::string LevelUnitName(std::string_view text) {
    // Every spelling of µ as "u": UTF-8 (C2 B5), Greek mu (CE BC), ISO-8859-1 (B5).
    const std::string_view trimmed = TrimBlanks(text);
    std::string s;
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const std::string_view rest = trimmed.substr(i);
        // The two-byte forms must be tested before the single B5. Otherwise the C2 of a UTF-8 µ
        // would be copied on its own and the unit would match no name below.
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
    if (EqualsIgnoringCase(s, "dBuA"))
        return "dBµA";
    return {};
}

std::optional<std::string_view> Bracketed(std::string_view s) {
    // Square brackets go first wherever they stand: "Level (QP) [dBuV]" gives "dBuV". An opening
    // bracket that is never closed is passed over for the parentheses, and an empty pair gives an
    // empty view, which differs from no value.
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

namespace {

// The detectors by their names as receivers and analysers write them, without blanks,
// '-' or '_', in lower case.
struct DetectorName {
    std::string_view name;
    DetectorWord word;
};
// Entries are compared whole with the joined words, so their order does not matter as long as each
// name stands once. A new name must be written without separators and fit the 32 characters of
// `joined` in DetectorOfWords.
constexpr DetectorName kDetectorNames[] = {
    {"qp", DetectorWord::QuasiPeak},
    {"qpeak", DetectorWord::QuasiPeak},
    {"quasi", DetectorWord::QuasiPeak},
    {"quasipeak", DetectorWord::QuasiPeak},
    {"cisprqp", DetectorWord::QuasiPeak},
    {"av", DetectorWord::Average},
    {"avg", DetectorWord::Average},
    {"average", DetectorWord::Average},
    {"cav", DetectorWord::Average},
    {"cavg", DetectorWord::Average},
    {"caverage", DetectorWord::Average},
    {"cisprav", DetectorWord::Average},
    {"cispraverage", DetectorWord::Average},
    {"rmsav", DetectorWord::Average},
    {"rmsavg", DetectorWord::Average},
    {"rmsaverage", DetectorWord::Average},
    {"pk", DetectorWord::Peak},
    {"peak", DetectorWord::Peak},
    {"maxpeak", DetectorWord::Peak},
    {"maxpk", DetectorWord::Peak},
    {"autopeak", DetectorWord::Peak},
    {"autopk", DetectorWord::Peak},
    {"positive", DetectorWord::Peak},
    {"pospeak", DetectorWord::Peak},
    {"pospk", DetectorWord::Peak},
    {"posPeak", DetectorWord::Peak},
    {"rms", DetectorWord::Other},
    {"cisprrms", DetectorWord::Other},
    {"sample", DetectorWord::Other},
    {"smp", DetectorWord::Other},
    {"negative", DetectorWord::Other},
    {"negpeak", DetectorWord::Other},
    {"neg", DetectorWord::Other},
    {"minpeak", DetectorWord::Other},
    {"minpk", DetectorWord::Other},
    {"autoneg", DetectorWord::Other},
};

// The detector `words[i..i+count)` name together, if any.
std::optional<DetectorWord> DetectorOfWords(const std::vector<std::string_view>& words,
                                            std::size_t i, std::size_t count) {
    char joined[32];
    std::size_t n = 0;
    for (std::size_t k = i; k < i + count; ++k)
        for (char c : words[k]) {
            // A run of words longer than the buffer matches no name in the table, so it is given
            // up and the caller tries fewer words.
            if (n == sizeof joined)
                return std::nullopt;
            joined[n++] = Lower(c);
        }
    const std::string_view s(joined, n);
    for (const DetectorName& d : kDetectorNames)
        if (EqualsIgnoringCase(d.name, s))
            return d.word;
    return std::nullopt;
}

} // namespace

DetectorWord DetectorOf(std::string_view name) {
    // Words are taken together where they make one name ("QUASI PEAK", "MIN PEAK",
    // "CISPR AV"), the longest first, so that a quasi-peak or a minimum peak is never
    // taken for the peak. A name of several detectors counts for the one the program
    // ranks first: quasi-peak, average, peak, any other.
    const std::vector<std::string_view> words = Words(name);
    bool qp = false, av = false, pk = false, other = false;
    for (std::size_t i = 0; i < words.size();) {
        std::size_t used = 1;
        // For "MIN PEAK HOLD" three words match nothing, then "minpeak" gives Other and both words
        // are used up, so PEAK is not looked at again. The minimum keeps the count within the
        // words that are left.
        for (std::size_t count = std::min<std::size_t>(3, words.size() - i); count > 0; --count) {
            if (const std::optional<DetectorWord> w = DetectorOfWords(words, i, count)) {
                qp = qp || *w == DetectorWord::QuasiPeak;
                av = av || *w == DetectorWord::Average;
                pk = pk || *w == DetectorWord::Peak;
                other = other || *w == DetectorWord::Other;
                used = count;
                break;
            }
        }
        // Where no count matched, `used` is still 1 and the search moves on by one word, so
        // unknown words before or between detector names do no harm.
        i += used;
    }
    return qp      ? DetectorWord::QuasiPeak
           : av    ? DetectorWord::Average
           : pk    ? DetectorWord::Peak
           : other ? DetectorWord::Other
                   : DetectorWord::None;
}

bool NamesNoLevel(std::string_view name) {
    // Whole words are compared, so "Limit QP" is caught but "Unlimited" is not; HasWordStarting is
    // the looser test by prefix.
    for (std::string_view w : Words(name))
        for (std::string_view word : {"limit", "lim", "margin", "delta", "diff", "correction",
                                      "corr", "factor", "transducer"})
            if (EqualsIgnoringCase(w, word))
                return true;
    return false;
}

const char* FrequencyUnitName(double unitInMhz) {
    // Any factor other than the three tested, 1.0 included, is named "MHz".
    return unitInMhz == 1e-6 ? "Hz" : unitInMhz == 1e-3 ? "kHz" : unitInMhz == 1e3 ? "GHz" : "MHz";
}

// Needs the first two bytes of the text. A UTF-8 mark counts as Bytes and is left in place for
// WithoutUtf8Bom to remove.
TextEncoding EncodingOf(std::string_view start) {
    if (start.size() >= 2 && start[0] == '\xFF' && start[1] == '\xFE')
        return TextEncoding::Utf16LE;
    if (start.size() >= 2 && start[0] == '\xFE' && start[1] == '\xFF')
        return TextEncoding::Utf16BE;
    return TextEncoding::Bytes;
}

namespace {

// The caller must make sure that i + 1 is within `bytes`.
unsigned Utf16Unit(std::string_view bytes, std::size_t i, bool bigEndian) {
    const auto a = static_cast<unsigned char>(bytes[i]),
               b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8) | b : (b << 8) | a;
}

// Writes one to four bytes by the size of the code: U+00B5 becomes C2 B5. Surrogates are not
// checked here; AppendUtf16AsUtf8 has already joined or replaced them.
void AppendUtf8(unsigned code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

void AppendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
    out.reserve(out.size() + bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned code = Utf16Unit(bytes, i, bigEndian);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
            const unsigned low = Utf16Unit(bytes, i + 2, bigEndian);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of two bytes passes over the low half.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only the high half is replaced; the unit after it is read on its own in the next
                // round, so a line end there is not lost.
                code = 0xFFFD;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUtf8(code, out);
    }
}

std::size_t Utf16Carry(std::string_view bytes, bool bigEndian) {
    if (bytes.size() < 2)
        return bytes.size();
    // A high surrogate at the end is half a character. ForEachTextLine takes these two bytes off
    // the piece and reads them again at the start of the next one, and it does so only for a full
    // piece, so the walk cannot stall on one at the end of the text.
    const unsigned last = Utf16Unit(bytes, bytes.size() - 2, bigEndian);
    return last >= 0xD800 && last < 0xDC00 ? 2 : 0;
}

std::string_view WithoutUtf8Bom(std::string_view line) {
    if (line.substr(0, 3) == "\xEF\xBB\xBF")
        line.remove_prefix(3);
    return line;
}

// The two overloads let ForEachTextLine walk a file and bytes in memory with the same code.
std::size_t ReadBytesAt(const InputFile& file, std::uint64_t offset, char* buffer,
                        std::size_t size) {
    return file.ReadAt(offset, buffer, size);
}

std::size_t ReadBytesAt(std::string_view bytes, std::uint64_t offset, char* buffer,
                        std::size_t size) {
    // This keeps the subtraction below from wrapping around. Zero bytes read is also what
    // ForEachTextLine takes as the end of the text.
    if (offset >= bytes.size())
        return 0;
    const std::size_t n =
        std::min<std::size_t>(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
}

bool HasWordStarting(std::string_view name, std::string_view prefix) {
    for (std::string_view w : Words(name))
        if (StartsIgnoringCase(w, prefix))
            return true;
    return false;
}

std::string TextToUtf8(std::string_view bytes) {
    // The choice holds for the whole text: one malformed sequence makes every byte count as
    // ISO-8859-1, so callers get the best result from pieces that share one encoding.
    if (ValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // ISO-8859-1 bytes equal their code points, so two UTF-8 bytes are enough: E9 becomes
            // C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string TextToCp936(std::string_view bytes) {
    const std::string utf8 = TextToUtf8(bytes);
    // The whole text is converted at once where possible. Otherwise it goes character by
    // character, so that one without a form costs only itself a '?'.
    if (std::optional<std::string> whole = Utf8ToCp936(utf8))
        return *whole;
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone gives the length, which relies on TextToUtf8 returning well-formed
        // sequences.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        const std::optional<std::string> one = Utf8ToCp936(std::string_view(utf8).substr(i, n));
        out += one ? *one : std::string("?");
        i += n;
    }
    return out;
}
