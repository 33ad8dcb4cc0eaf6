#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/FileIo.h"

// What the readers of other receivers' exports share: lines that end in CR LF, LF or a
// lone CR; fields split at a delimiter, padded with blanks and perhaps quoted; numbers
// with a decimal point or comma; units of frequency and level; texts in UTF-8 or
// ISO-8859-1.

// A line the LF walk gives, split further at the CRs within it.
template <typename OnLine>
bool SplitAtCr(std::string_view line, OnLine& onLine) {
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
// as LF and CR LF do. A callback that returns false stops the walk.
template <typename OnLine>
bool ForEachImportLine(std::string_view data, OnLine&& onLine) {
    return ForEachLine(data, [&](std::string_view line) { return SplitAtCr(line, onLine); });
}
template <typename OnLine>
bool ForEachImportLine(InputFile& file, OnLine&& onLine) {
    return ForEachLine(file, [&](std::string_view line) { return SplitAtCr(line, onLine); });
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
// number (blanks around it aside).
std::optional<double> ParseNumber(std::string_view field, bool decimalComma);
std::optional<float> ParseLevel(std::string_view field, bool decimalComma);

// How many MHz one unit of "Hz", "kHz", "MHz" or "GHz" is (any case); no value for
// anything else.
std::optional<double> FrequencyUnitInMhz(std::string_view unit);
// A frequency in MHz from a value in a unit of FrequencyUnitInMhz. A division by the
// power of ten is exact to the last bit where a product with its inverse is not:
// 152250 Hz is 0.15225 MHz.
inline float ToMhz(double value, double unitInMhz) {
    if (unitInMhz == 1e-6)
        return static_cast<float>(value / 1e6);
    if (unitInMhz == 1e-3)
        return static_cast<float>(value / 1e3);
    return static_cast<float>(value * unitInMhz);
}

// The level unit a text names, in its usual spelling ("dBµV", "dBµV/m", "dBm"), for any
// spelling of µ (ISO-8859-1, UTF-8 or "u"); empty when it names none of them.
std::string LevelUnitName(std::string_view text);

// The text inside the first brackets [..] or parentheses (..) of `s`, if any.
std::optional<std::string_view> Bracketed(std::string_view s);

// The detector a column or trace is named for, by its words in any case.
enum class DetectorWord { None, Peak, QuasiPeak, Average };
DetectorWord DetectorOf(std::string_view name);

// True when one of the words of `name` (letters and digits between other characters)
// begins with `prefix`, in any case.
bool HasWordStarting(std::string_view name, std::string_view prefix);

// Bytes of a file's text (UTF-8, else ISO-8859-1) as UTF-8.
std::string TextToUtf8(std::string_view bytes);
// The same as code page 936 for the record's text fields; a character it has no form
// for becomes '?'.
std::string TextToCp936(std::string_view bytes);
