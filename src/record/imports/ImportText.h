#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/FileIo.h"
#include "record/PlainDecimal.h"

// What the readers of other receivers' exports share: lines that end in CR LF, LF or a
// lone CR; fields split at a delimiter, padded with blanks and perhaps quoted; numbers
// with a decimal point or comma; units of frequency and level; texts in UTF-8 or
// ISO-8859-1.

// A line the LF walk gives, split further at the CRs within it.
template <typename OnLine> bool SplitAtCr(std::string_view line, OnLine& onLine) {
    for (;;) {
        const std::size_t cr = line.find('\r');
        const std::string_view part = line.substr(0, cr);
        if constexpr (std::is_same_v<std::invoke_result_t<OnLine, std::string_view>, bool>) {
            if (!onLine(part))
                return false;
        } else {
            onLine(part);
        }
        if (cr == std::string_view::npos)
            return true;
        line.remove_prefix(cr + 1);
    }
}

// Calls `onLine(std::string_view)` for every line of the bytes, a lone CR ending a line
// as LF and CR LF do, within lines of up to kMaxLineBytes (a file whose lines end in CR
// alone goes through ForEachTextLine). A callback that returns false stops the walk.
template <typename OnLine> bool ForEachImportLine(std::string_view data, OnLine&& onLine) {
    return ForEachLine(data, [&](std::string_view line) { return SplitAtCr(line, onLine); });
}
template <typename OnLine> bool ForEachImportLine(InputFile& file, OnLine&& onLine) {
    return ForEachLine(file, [&](std::string_view line) { return SplitAtCr(line, onLine); });
}

// How the bytes of a text are written: one byte a character (ASCII, UTF-8, ISO-8859-1),
// or UTF-16 in either byte order, as its byte order mark at the start says.
enum class TextEncoding { Bytes, Utf16LE, Utf16BE };
TextEncoding EncodingOf(std::string_view start);
// UTF-16 bytes (without the mark) as UTF-8; an odd last byte is dropped, a lone
// surrogate becomes U+FFFD.
void AppendUtf16AsUtf8(std::string_view bytes, bool bigEndian, std::string& out);
// The bytes at the end of a piece of UTF-16 that begin a character the next piece ends.
std::size_t Utf16Carry(std::string_view bytes, bool bigEndian);
// Without a UTF-8 byte order mark at its start.
std::string_view WithoutUtf8Bom(std::string_view line);

// Reads up to `size` bytes at `offset` of a file or of bytes in memory; the number read.
std::size_t ReadBytesAt(const InputFile& file, std::uint64_t offset, char* buffer,
                        std::size_t size);
std::size_t ReadBytesAt(std::string_view bytes, std::uint64_t offset, char* buffer,
                        std::size_t size);

// Every line of a text in `encoding`, whatever ends its lines (CR LF, LF, or CR alone,
// also mixed), read in pieces so that no line end is looked for in more than one piece
// at a time: the walk for files whose lines end in CR alone or that are written in
// UTF-16. Lines are cut to kMaxLineBytes as ForEachLine cuts them.
template <typename Source, typename OnLine>
void ForEachTextLine(const Source& source, TextEncoding encoding, OnLine&& onLine) {
    constexpr std::size_t kPiece = 1 << 16;
    std::string raw(kPiece, '\0');
    std::string text; // decoded, beginning with an unfinished line
    std::uint64_t at = encoding == TextEncoding::Bytes ? 0 : 2; // after the UTF-16 mark
    std::size_t start = 0; // where the unfinished line begins in `text`
    bool skipLf = false;   // the last piece ended in CR: an LF first ends no line
    bool overlong = false; // the line is handed over already, cut; skip to its end
    for (;;) {
        std::size_t got = ReadBytesAt(source, at, raw.data(), raw.size());
        if (encoding != TextEncoding::Bytes && got == raw.size())
            got -= Utf16Carry(std::string_view(raw.data(), got), encoding == TextEncoding::Utf16BE);
        at += got;
        const bool last = got == 0;
        text.erase(0, start);
        start = 0;
        if (encoding == TextEncoding::Bytes)
            text.append(raw.data(), got);
        else
            AppendUtf16AsUtf8(std::string_view(raw.data(), got), encoding == TextEncoding::Utf16BE,
                              text);
        std::size_t i = 0;
        if (skipLf && !text.empty() && text[0] == '\n')
            i = start = 1;
        skipLf = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c != '\r' && c != '\n')
                continue;
            if (!overlong && !HandOverLine(onLine,
                                           std::string_view(text).substr(
                                               start, std::min(i - start, kMaxLineBytes)),
                                           nullptr))
                return;
            overlong = false;
            if (c == '\r') {
                if (i + 1 < text.size()) {
                    if (text[i + 1] == '\n')
                        ++i;
                } else {
                    skipLf = true;
                }
            }
            start = i + 1;
        }
        if (last) {
            if (start < text.size() && !overlong)
                HandOverLine(onLine,
                             std::string_view(text).substr(
                                 start, std::min(text.size() - start, kMaxLineBytes)),
                             nullptr);
            return;
        }
        if (!overlong && text.size() - start > kMaxLineBytes) {
            // A line without an end for this long: what a line may be goes over now.
            if (!HandOverLine(onLine, std::string_view(text).substr(start, kMaxLineBytes), nullptr))
                return;
            overlong = true;
        }
        if (overlong)
            start = text.size();
    }
}

// Without blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view s);

// The fields of a line at `delimiter`, each without its padding and, where it is
// quoted, without its quotes (a doubled quote inside stands for one).
std::vector<std::string> SplitFields(std::string_view line, char delimiter);
// The same as views into the line, for the many rows of numbers: a quoted field loses
// its quotes but keeps a doubled quote inside as it stands. `fields` is reused.
void SplitFieldViews(std::string_view line, char delimiter, std::vector<std::string_view>& fields);

// A number in a field: decimal or exponent notation, a leading sign, a decimal point,
// or a decimal comma where `decimalComma` allows one. The whole field must be the
// number (blanks around it aside). Digits may be grouped in threes where the decimal
// mark leaves no doubt: "1,500,000.0", "1.500.000,0", "1,500,000" (two commas are no
// decimal mark), and "1,500" where a comma cannot be one.
std::optional<double> ParseNumber(std::string_view field, bool decimalComma);
std::optional<float> ParseLevel(std::string_view field, bool decimalComma);

// How many MHz one unit of "Hz", "kHz", "MHz" or "GHz" is (any case); no value for
// anything else.
std::optional<double> FrequencyUnitInMhz(std::string_view unit);
// A bandwidth in Hz from its value and the unit stated beside it; none without a unit
// of frequency (the unit of a file's frequencies need not be its bandwidths'), and none
// for a value that is not a positive finite number.
std::optional<double> BandwidthInHz(std::string_view value, std::string_view unit,
                                    bool decimalComma);
// A frequency in MHz from a value in a unit of FrequencyUnitInMhz. A division by the
// power of ten is exact to the last bit where a product with its inverse is not:
// 152250 Hz is 0.15225 MHz.
// The name of a unit FrequencyUnitInMhz knows, by its size.
const char* FrequencyUnitName(double unitInMhz);
// A frequency no receiver measures above (100 GHz, in the units of the file): a column
// whose largest value is above it is taken to be in Hz where the file states no unit.
inline constexpr double kLargestMhzValue = 100000.0;
// A value kept as a point, in MHz or dB: a number, and within the reach of any scale.
inline bool PlausibleValue(double v) {
    return v >= -1e6 && v <= 1e6;
}

// A value in Hz or kHz is divided by a million or a thousand, rounded to a double, and
// that to a float; in other units multiplied.
inline float ToMhz(double value, double unitInMhz) {
    if (unitInMhz == 1e-6 || unitInMhz == 1e-3) {
        // The product with the unit is within a unit or two of the quotient's last
        // place: where no float's halfway point lies that close, it has the quotient's
        // nearest float (a division takes many times as long as a product).
        float near;
        if (plain_decimal::FloatOfNear(value * unitInMhz, near))
            return near;
        return static_cast<float>(value / (unitInMhz == 1e-6 ? 1e6 : 1e3));
    }
    return static_cast<float>(value * unitInMhz);
}

// A number written plainly (see PlainDecimal) in `unitInMhz` as a frequency in MHz: what
// ToMhz gives of its nearest double, found with a single product where it can be.
RAVUR_PLAIN_INLINE bool PlainDecimalInMhz(const char*& p, const char* end, double unitInMhz,
                                          float& out) {
    using namespace plain_decimal;
    const char* q = p;
    bool negative;
    std::uint64_t digits;
    int decimals;
    if (!Digits(q, end, negative, digits, decimals))
        return false;
    // The powers of ten the unit divides by.
    const int shift = unitInMhz == 1.0 ? 0 : unitInMhz == 1e-3 ? 3 : unitInMhz == 1e-6 ? 6 : -1;
    float value;
    if (shift < 0 ||
        !FloatOfNear(static_cast<double>(digits) * kInversePowers[decimals + shift], value))
        value = ToMhz(static_cast<double>(digits) / kPowers[decimals], unitInMhz);
    out = negative ? -value : value;
    p = q;
    return true;
}

// The level unit a text names, in its usual spelling ("dBµV", "dBµV/m", "dBm"), for any
// spelling of µ (ISO-8859-1, UTF-8 or "u"); empty when it names none of them.
std::string LevelUnitName(std::string_view text);

// The text inside the first brackets [..] or parentheses (..) of `s`, if any.
std::optional<std::string_view> Bracketed(std::string_view s);

// The detector a column or trace is named for, by its words in any case, with blanks,
// '-' and '_' alike between them ("QUASI PEAK", "Quasi-Peak", "QuasiPeak"). Other is a
// detector the program has no trace of its own for (RMS, sample, negative, minimum
// peak); None a name that names no detector.
enum class DetectorWord { None, Peak, QuasiPeak, Average, Other };
DetectorWord DetectorOf(std::string_view name);
// A column of what is no measured level: a limit, a margin to one, a correction.
bool NamesNoLevel(std::string_view name);

// True when one of the words of `name` (letters and digits between other characters)
// begins with `prefix`, in any case.
bool HasWordStarting(std::string_view name, std::string_view prefix);

// Bytes of a file's text (UTF-8, else ISO-8859-1) as UTF-8.
std::string TextToUtf8(std::string_view bytes);
// The same as code page 936 for the record's text fields; a character it has no form
// for becomes '?'.
std::string TextToCp936(std::string_view bytes);
