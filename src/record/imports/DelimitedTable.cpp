#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <tuple>

#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/PlainDecimal.h"
#include "record/Trace.h"

namespace {

bool IsFrequencyName(std::string_view name) {
    return HasWordStarting(name, "freq");
}

// The delimiter a header row is written with: tabs before semicolons before commas,
// outside quotes; 0 for none.
char DelimiterOf(std::string_view line) {
    bool quoted = false;
    bool tab = false, semicolon = false, comma = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\t')
            tab = true;
        else if (!quoted && c == ';')
            semicolon = true;
        else if (!quoted && c == ',')
            comma = true;
    }
    return tab ? '\t' : semicolon ? ';' : comma ? ',' : 0;
}

bool IsUnitWord(std::string_view s) {
    return FrequencyUnitInMhz(s).has_value() || !LevelUnitName(s).empty();
}

// Every named field of the row is a unit, bracketed or not: "[MHz]  [dBµV]  [dBµV]",
// "Hz;dBuV".
bool IsUnitRow(const std::vector<std::string>& fields) {
    bool any = false;
    for (const std::string& f : fields) {
        if (f.empty())
            continue;
        if (f.front() != '[' && f.front() != '(' && !IsUnitWord(f))
            return false;
        any = true;
    }
    return any;
}

// The unit of frequency a preamble states: a line "x-Unit;kHz" (split by any delimiter
// or a colon).
std::optional<double> PreambleFrequencyUnit(std::string_view line, std::string* levelUnit) {
    const std::size_t split = line.find_first_of(";,\t:");
    if (split == std::string_view::npos)
        return std::nullopt;
    const std::string_view key = TrimBlanks(line.substr(0, split));
    std::string_view value = line.substr(split + 1);
    value = TrimBlanks(value.substr(0, value.find_first_of(";,\t")));
    if (!value.empty() && value.front() == '"')
        value = TrimBlanks(value.substr(1, value.size() >= 2 ? value.size() - 2 : 0));
    auto is = [&](std::string_view k) {
        return key.size() == k.size() &&
               std::equal(key.begin(), key.end(), k.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (is("x-Unit") || is("\"x-Unit\""))
        return FrequencyUnitInMhz(value);
    if (levelUnit && (is("y-Unit") || is("\"y-Unit\"")))
        *levelUnit = LevelUnitName(value);
    return std::nullopt;
}

// Lays the columns out from their names, their units and the first row under them;
// false when the row names no frequency and level columns.
bool LayOut(const std::vector<std::string>& names, const std::vector<std::string>& units,
            const std::vector<std::string_view>& row, TableLayout& t) {
    const auto freq = std::find_if(names.begin(), names.end(),
                                   [](const std::string& n) { return IsFrequencyName(n); });
    if (freq == names.end())
        return false;
    t.freqColumn = static_cast<std::size_t>(freq - names.begin());
    auto cellIsUnit = [&](std::size_t column) {
        return column < row.size() && IsUnitWord(row[column]);
    };
    auto unitOf = [&](std::size_t column) -> std::string_view {
        if (column < units.size() && !units[column].empty())
            return Bracketed(units[column]).value_or(units[column]);
        if (std::optional<std::string_view> b = Bracketed(names[column]))
            return *b;
        // A unit in a cell of its own beside the value: "2500000,Hz,-70.1,dBm".
        if (cellIsUnit(column + 1))
            return row[column + 1];
        return {};
    };
    if (const std::optional<double> u = FrequencyUnitInMhz(unitOf(t.freqColumn))) {
        t.freqUnitInMhz = *u;
        t.freqUnitAssumed = false;
        if (!(t.freqColumn < units.size() && !units[t.freqColumn].empty()) &&
            !Bracketed(names[t.freqColumn]) && cellIsUnit(t.freqColumn + 1)) {
            t.freqUnitColumn = static_cast<long>(t.freqColumn + 1);
            t.freqUnitText = std::string(row[t.freqColumn + 1]);
        }
    }

    // The level columns up to the next frequency column; the rest is not read.
    std::size_t end = t.freqColumn + 1;
    while (end < names.size() && !IsFrequencyName(names[end]))
        ++end;
    long peak = -1, quasiPeak = -1, average = -1, other = -1, plain = -1;
    std::vector<std::size_t> levelColumns;
    for (std::size_t c = t.freqColumn + 1; c < end; ++c) {
        // Columns of units, limits or margins are no levels.
        if (names[c].empty() || NamesNoLevel(names[c]) || cellIsUnit(c))
            continue;
        long* slot = nullptr;
        switch (DetectorOf(names[c])) {
        case DetectorWord::Peak:
            slot = &peak;
            break;
        case DetectorWord::QuasiPeak:
            slot = &quasiPeak;
            break;
        case DetectorWord::Average:
            slot = &average;
            break;
        case DetectorWord::Other:
            slot = &other;
            break;
        case DetectorWord::None:
            slot = &plain;
            break;
        }
        if (*slot < 0)
            *slot = static_cast<long>(c);
        levelColumns.push_back(c);
    }
    // A column of another detector, or without a detector word, is the main trace only
    // where none names a main detector.
    t.mainColumn = peak >= 0 ? peak : quasiPeak >= 0 ? quasiPeak : other >= 0 ? other : plain;
    t.mainDetector = peak >= 0        ? DetectorWord::Peak
                     : quasiPeak >= 0 ? DetectorWord::QuasiPeak
                     : other >= 0     ? DetectorWord::Other
                                      : DetectorWord::None;
    t.averageColumn = average;
    if (t.mainColumn < 0 && t.averageColumn < 0)
        return false;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const bool read = c == t.freqColumn || static_cast<long>(c) == t.mainColumn ||
                          static_cast<long>(c) == t.averageColumn || cellIsUnit(c);
        if (!read && !names[c].empty())
            t.unused.push_back(names[c]);
    }
    const long unitColumn = t.mainColumn >= 0 ? t.mainColumn : t.averageColumn;
    t.levelUnit = LevelUnitName(unitOf(static_cast<std::size_t>(unitColumn)));
    return true;
}

} // namespace

namespace {

// A row of a table without names: a frequency and a level, each perhaps with its unit in
// the cell after it ("2500000,Hz,-70.1,dBm"). The shape is the columns the row has: 0 a
// number, 'f' a frequency unit, 'l' a level unit.
std::string PairShape(std::string_view line, char delimiter, bool decimalComma,
                      std::vector<std::string_view>& fields) {
    SplitFieldViews(line, delimiter, fields);
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
    std::string shape;
    for (std::string_view f : fields) {
        if (ParseNumber(f, decimalComma))
            shape += '0';
        else if (FrequencyUnitInMhz(f))
            shape += 'f';
        else if (!LevelUnitName(f).empty())
            shape += 'l';
        else
            return {};
    }
    for (const char* pair : {"00", "0f0", "0f0l", "00l"})
        if (shape == pair)
            return shape;
    return {};
}

// Rows of frequency and level pairs without a row of names, after a preamble that names
// no columns ("Trace Data", or nothing): several consistent rows before they are taken
// for a table, none of them holding more numbers than a pair.
bool RecognizePairs(const std::vector<std::string_view>& lines, TableLayout& layout) {
    constexpr std::size_t kRows = 3;
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i + kRows <= lines.size(); ++i) {
        const char delimiter = DelimiterOf(lines[i]);
        if (delimiter == 0)
            continue;
        const bool comma = delimiter != ',';
        const std::string shape = PairShape(lines[i], delimiter, comma, fields);
        if (shape.empty())
            continue;
        const std::string first(fields.size() > 1 ? fields[1] : std::string_view());
        std::size_t k = 1;
        while (k < kRows && PairShape(lines[i + k], delimiter, comma, fields) == shape &&
               DelimiterOf(lines[i + k]) == delimiter)
            ++k;
        if (k < kRows)
            continue; // not rows of pairs
        // The line before must not name the columns: a row of names that names no
        // frequency is another kind of table.
        if (i > 0) {
            SplitFieldViews(lines[i - 1], delimiter, fields);
            if (std::count_if(fields.begin(), fields.end(),
                              [](std::string_view f) { return !f.empty(); }) >= 2)
                return false;
        }
        TableLayout t;
        t.headerLine = i;
        t.namesRow = false;
        t.delimiter = delimiter;
        t.decimalComma = comma;
        t.freqColumn = 0;
        t.mainColumn = shape[1] == 'f' ? 2 : 1;
        if (shape[1] == 'f') {
            t.freqUnitColumn = 1;
            t.freqUnitText = first;
            t.freqUnitInMhz = *FrequencyUnitInMhz(first);
            t.freqUnitAssumed = false;
        }
        if (shape.back() == 'l') {
            SplitFieldViews(lines[i], delimiter, fields);
            t.levelUnit = LevelUnitName(fields[shape.size() - 1]);
        }
        layout = std::move(t);
        return true;
    }
    return false;
}

// A row of names of levels, none of them a frequency, over a row of numbers: a table
// the program cannot place on a frequency axis.
bool HasLevelsWithoutFrequency(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const char delimiter = DelimiterOf(lines[i]);
        if (delimiter == 0)
            continue;
        const std::vector<std::string> names = SplitFields(lines[i], delimiter);
        const bool levels = std::any_of(names.begin(), names.end(), [](const std::string& n) {
            const DetectorWord w = DetectorOf(n);
            return w != DetectorWord::None ||
                   !LevelUnitName(Bracketed(n).value_or(std::string_view())).empty();
        });
        if (names.size() < 2 || !levels)
            continue;
        SplitFieldViews(lines[i + 1], delimiter, fields);
        if (fields.size() >= 2 && ParseNumber(fields[0], delimiter != ',') &&
            ParseNumber(fields[1], delimiter != ','))
            return true;
    }
    return false;
}

// The unit of frequency where the columns state none: an "x-Unit" line before them, else
// by the largest frequency of the rows at hand (the reading checks the rest).
void PlaceUnits(const std::vector<std::string_view>& lines, TableLayout& t) {
    std::string levelUnit;
    std::optional<double> stated;
    for (std::size_t i = 0; i < t.headerLine && i < lines.size(); ++i)
        if (std::optional<double> u = PreambleFrequencyUnit(lines[i], &levelUnit))
            stated = u;
    if (t.levelUnit.empty())
        t.levelUnit = levelUnit;
    if (!t.freqUnitAssumed)
        return;
    if (stated) {
        t.freqUnitInMhz = *stated;
        t.freqUnitAssumed = false;
        return;
    }
    double largest = 0;
    std::vector<std::string_view> fields;
    for (std::size_t i = DelimitedTableReader::HeaderLines(t); i < lines.size(); ++i) {
        SplitFieldViews(lines[i], t.delimiter, fields);
        if (t.freqColumn >= fields.size())
            continue;
        if (const std::optional<double> f = ParseNumber(fields[t.freqColumn], t.decimalComma))
            if (*f <= 1e12)
                largest = std::max(largest, *f);
    }
    t.freqUnitInMhz = largest > kLargestMhzValue ? 1e-6 : 1.0;
}

} // namespace

bool RecognizeTable(std::string_view head, bool whole, TableLayout& layout, std::string& refusal) {
    std::vector<std::string_view> lines;
    ForEachImportLine(WholeLines(head, whole),
                      [&](std::string_view line) { lines.push_back(line); });
    if (!lines.empty())
        lines[0] = WithoutUtf8Bom(lines[0]);
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char delimiter = DelimiterOf(lines[i]);
        if (delimiter == 0)
            continue;
        const std::vector<std::string> names = SplitFields(lines[i], delimiter);
        if (names.size() < 2 || std::none_of(names.begin(), names.end(), [](const std::string& n) {
                return IsFrequencyName(n);
            }))
            continue;
        TableLayout t;
        t.headerLine = i;
        t.delimiter = delimiter;
        t.decimalComma = delimiter != ',';
        t.freqUnitAssumed = true;
        std::size_t next = i + 1;
        std::vector<std::string> units;
        if (next < lines.size()) {
            std::vector<std::string> row = SplitFields(lines[next], delimiter);
            if (IsUnitRow(row)) {
                t.unitRow = true;
                units = std::move(row);
                ++next;
            }
        }
        while (next < lines.size() && TrimBlanks(lines[next]).empty())
            ++next;
        if (next >= lines.size())
            continue;
        SplitFieldViews(lines[next], delimiter, fields);
        if (!LayOut(names, units, fields, t))
            continue;
        // The first row under the names must be one of numbers.
        const long level = t.mainColumn >= 0 ? t.mainColumn : t.averageColumn;
        if (fields.size() > static_cast<std::size_t>(level) && fields.size() > t.freqColumn &&
            ParseNumber(fields[t.freqColumn], t.decimalComma) &&
            ParseLevel(fields[static_cast<std::size_t>(level)], t.decimalComma)) {
            PlaceUnits(lines, t);
            layout = std::move(t);
            return true;
        }
    }
    if (HasLevelsWithoutFrequency(lines)) {
        refusal = "no column of frequencies";
        return true;
    }
    if (RecognizePairs(lines, layout)) {
        layout.freqUnitAssumed = layout.freqUnitColumn < 0;
        PlaceUnits(lines, layout);
        return true;
    }
    return false;
}

DelimitedTableReader::DelimitedTableReader(const TableLayout& layout, TraceFill& main,
                                           TraceFill& average, ImportFindings& found)
    : layout_(layout), main_(main), average_(average), found_(found) {}

namespace {

// Of the eight bytes in `v`, the top bit of each that is not zero (and no other bit).
constexpr std::uint64_t NonZeroBytes(std::uint64_t v) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    return (((v & kLow7) + kLow7) | v) & ~kLow7;
}

// The common row, read on a short way: no quotes, no unit cells, every cell that is read
// a plain number (or an empty level cell). Read from `p` on, its text ends where
// `atEnd(q)` says (the end of a line handed over, or a line end in the bytes). Returns
// where the reading stopped (the cells after the last one read are not looked at), or
// null where the row is anything else, which the general reading then reads; where it
// reads one, it gives what the general reading gives.
template <typename AtEnd>
RAVUR_PLAIN_INLINE const char* QuickRowFrom(const TableLayout& t, const char* p, const char* end,
                                            const AtEnd& atEnd, ImportLine& out) {
    if (t.freqUnitColumn >= 0)
        return nullptr;
    const std::size_t last =
        std::max<std::size_t>({t.freqColumn, static_cast<std::size_t>(std::max(t.mainColumn, 0L)),
                               static_cast<std::size_t>(std::max(t.averageColumn, 0L))});
    // The blanks around a cell's value: a tab is one unless it splits the cells.
    const bool tabs = t.delimiter != '\t';
    const auto blanks = [tabs, end, &atEnd](const char* q) {
        // Eight bytes at a time, where there are eight: a table's columns are often
        // aligned with runs of blanks. No blank ends a line.
        for (; end - q >= 8; q += 8) {
            std::uint64_t v;
            std::memcpy(&v, q, sizeof v);
            std::uint64_t other = NonZeroBytes(v ^ 0x2020202020202020u);
            if (tabs)
                other &= NonZeroBytes(v ^ 0x0909090909090909u);
            if (other != 0)
                return q + std::countr_zero(other) / 8;
        }
        while (!atEnd(q) && (*q == ' ' || (tabs && *q == '\t')))
            ++q;
        return q;
    };
    float freq = 0;
    bool hasFreq = false;
    for (std::size_t c = 0; c <= last; ++c) {
        const bool isFreq = c == t.freqColumn;
        const bool isMain = static_cast<long>(c) == t.mainColumn;
        if (!isFreq && !isMain && static_cast<long>(c) != t.averageColumn) {
            // A cell not read: a quote in it may hide a delimiter.
            for (; !atEnd(p) && *p != t.delimiter; ++p) {
                if (*p == '"')
                    return nullptr;
            }
            if (atEnd(p))
                break;
            ++p;
            continue;
        }
        // A cell read is a plain number between blanks, or (a level) nothing at all; a
        // quote or anything else makes it one for the general reading.
        const char* q = blanks(p);
        const bool empty = atEnd(q) || *q == t.delimiter;
        if (isFreq) {
            if (empty || !PlainDecimalInMhz(q, end, t.freqUnitInMhz, freq))
                return nullptr;
            hasFreq = true;
        } else if (!empty) {
            float level = 0;
            if (!PlainDecimal(q, end, level))
                return nullptr;
            (isMain ? out.main : out.average) = level;
            (isMain ? out.hasMain : out.hasAverage) = true;
        }
        p = blanks(q);
        if (atEnd(p))
            break; // the cells after it are missing, as empty ones are
        if (*p != t.delimiter)
            return nullptr;
        ++p;
    }
    if (!hasFreq)
        return nullptr;
    out.kind = ImportLine::Row;
    out.freq = freq; // in MHz already
    return p;
}

bool QuickRow(const TableLayout& t, std::string_view line, ImportLine& out) {
    const char* const end = line.data() + line.size();
    return QuickRowFrom(
               t, line.data(), end, [end](const char* q) { return q == end; }, out) != nullptr;
}

} // namespace

ImportLine DelimitedTableReader::Classify(const TableLayout& layout, std::string_view line,
                                          std::vector<std::string_view>& fields) {
    ImportLine out;
    if (QuickRow(layout, line, out))
        return out;
    out = ImportLine{};
    if (TrimBlanks(line).empty())
        return out;
    out.kind = ImportLine::Bad;
    SplitFieldViews(line, layout.delimiter, fields);
    const bool comma = layout.decimalComma;
    const std::optional<double> f = layout.freqColumn < fields.size()
                                        ? ParseNumber(fields[layout.freqColumn], comma)
                                        : std::nullopt;
    // A level cell may be empty where its trace lacks the frequency; anything else that
    // is no number makes the row one that cannot be read.
    auto level = [&](long column, bool& has, float& value) {
        if (column < 0 || static_cast<std::size_t>(column) >= fields.size() ||
            fields[static_cast<std::size_t>(column)].empty())
            return true;
        const std::optional<float> v = ParseLevel(fields[static_cast<std::size_t>(column)], comma);
        has = v.has_value();
        value = v.value_or(0.0f);
        return has;
    };
    if (!f || !level(layout.mainColumn, out.hasMain, out.main) ||
        !level(layout.averageColumn, out.hasAverage, out.average))
        return out;
    double unit = layout.freqUnitInMhz;
    if (layout.freqUnitColumn >= 0) {
        // Each row names its unit; almost always the first row's.
        const std::size_t c = static_cast<std::size_t>(layout.freqUnitColumn);
        const std::string_view cell = c < fields.size() ? fields[c] : std::string_view();
        if (cell != layout.freqUnitText) {
            const std::optional<double> u = FrequencyUnitInMhz(cell);
            if (!u)
                return out;
            unit = *u;
        }
    }
    out.kind = ImportLine::Row;
    // In MHz already.
    out.freq = ToMhz(*f, unit);
    return out;
}

namespace {

// A line read, into the block as Take will want it.
RAVUR_PLAIN_INLINE void AddToBlock(const TableLayout& layout, ImportLine& l, std::string_view line,
                                   ImportBlock& block) {
    if (l.kind == ImportLine::Row &&
        (!PlausibleValue(l.freq) || (l.hasMain && !PlausibleValue(l.main)) ||
         (l.hasAverage && !PlausibleValue(l.average))))
        l.kind = ImportLine::Bad; // no measurement: the row is one that cannot be read
    if (l.kind != ImportLine::Row) {
        block.AddLine(l.kind, line);
        return;
    }
    ImportItem& run = block.AddRow(l, line);
    run.mains += l.hasMain;
    run.averages += l.hasAverage;
    run.contradicts = run.contradicts || (layout.freqUnitAssumed && l.freq > kLargestMhzValue &&
                                          layout.freqUnitInMhz == 1.0 && l.freq <= 1e12);
}

} // namespace

void DelimitedTableReader::Collect(const TableLayout& layout, std::string_view line,
                                   ImportBlock& block, std::vector<std::string_view>& fields) {
    ImportLine l = Classify(layout, line, fields);
    AddToBlock(layout, l, line, block);
}

const char* DelimitedTableReader::CollectPlainRow(const TableLayout& layout, const char* p,
                                                  const char* end, ImportBlock& block) {
    if (block.keepTexts)
        return nullptr;
    // The line's text ends at its first CR or LF: a CR alone ends a line too.
    const auto atEnd = [end](const char* q) { return q == end || *q == '\r' || *q == '\n'; };
    ImportLine l;
    const char* q = QuickRowFrom(layout, p, end, atEnd, l);
    if (!q)
        return nullptr;
    while (!atEnd(q)) // the cells after the last one read
        ++q;
    const char* next;
    if (q != end && *q == '\n')
        next = q + 1;
    else if (end - q >= 2 && q[0] == '\r' && q[1] == '\n')
        next = q + 2;
    else
        return nullptr; // the last line without an end, or one a CR alone ends
    const std::size_t length = static_cast<std::size_t>(q - p);
    if (length > kMaxLineBytes)
        return nullptr; // the general reading takes only its first part
    AddToBlock(layout, l, std::string_view(p, length), block);
    return next;
}

void DelimitedTableReader::Take(const ImportItem& item, const ImportRow* rows,
                                std::string_view text, std::vector<RowMove>& moves) {
    const std::size_t at = line_;
    line_ += item.count;
    if (at < HeaderLines(layout_)) {
        // The lines of the header come each as an item of its own, with its text.
        if (at < layout_.headerLine)
            Preamble(text);
        return;
    }
    if (item.kind == ImportLine::Blank) {
        // A blank line after the rows ends the table; what follows is not read.
        ended_ = ended_ || rowsBegun_;
        return;
    }
    if (ended_) {
        linesAfter_ += item.count;
        return;
    }
    rowsBegun_ = true;
    if (item.kind != ImportLine::Row) {
        ++found_.skippedRows;
        return;
    }
    if (item.contradicts)
        found_.assumedUnitContradicted = true;
    const std::tuple<RowMove::Kind, TraceFill*, std::size_t> traces[] = {
        {RowMove::Main, &main_, item.mains}, {RowMove::Average, &average_, item.averages}};
    for (const auto& [kind, fill, count] : traces) {
        if (count == 0)
            continue;
        RowMove move;
        move.kind = kind;
        move.rows = rows + item.first;
        move.count = item.count;
        move.fill = fill;
        move.piece = &fill->Take(count);
        moves.push_back(move);
    }
}

namespace {

// A date (d.m.y, d/m/y, y-m-d, digits only) with the time after it, if the line has
// one: "28.01.2025 15:59:14".
std::optional<std::string> DateAndTime(std::string_view line) {
    auto digits = [&](std::size_t i) {
        std::size_t n = 0;
        while (i + n < line.size() && std::isdigit(static_cast<unsigned char>(line[i + n])))
            ++n;
        return n;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])))
            continue;
        std::size_t a = digits(i);
        if (a == 0 || a > 4 || i + a >= line.size())
            continue;
        const char sep = line[i + a];
        if (sep != '.' && sep != '/' && sep != '-')
            continue;
        std::size_t b = digits(i + a + 1);
        if (b == 0 || b > 2 || i + a + 1 + b >= line.size() || line[i + a + 1 + b] != sep)
            continue;
        std::size_t c = digits(i + a + 2 + b);
        if (c == 0 || c > 4)
            continue;
        std::size_t end = i + a + 2 + b + c;
        // The time that follows, if any: h:mm or h:mm:ss.
        std::size_t t = end;
        while (t < line.size() && line[t] == ' ')
            ++t;
        std::size_t h = digits(t);
        if (h > 0 && h <= 2 && t + h < line.size() && line[t + h] == ':' &&
            digits(t + h + 1) == 2) {
            end = t + h + 3;
            if (end < line.size() && line[end] == ':' && digits(end + 1) == 2)
                end += 3;
        }
        return std::string(line.substr(i, end - i));
    }
    return std::nullopt;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The resolution bandwidth a line of the preamble states, in Hz: its first cell names
// it ("RBW", "Res BW", "Resolution Bandwidth", perhaps with a colon and the value after
// it), the value follows with its unit in the same cell ("9 kHz") or in the next one.
std::optional<double> PreambleBandwidth(std::string_view line, char delimiter, bool decimalComma) {
    std::vector<std::string_view> fields;
    SplitFieldViews(line, delimiter, fields);
    if (fields.empty())
        return std::nullopt;
    std::string_view key = TrimBlanks(fields[0]);
    std::vector<std::string_view> cells;
    if (const std::size_t colon = key.find(':'); colon != std::string_view::npos) {
        cells.push_back(TrimBlanks(key.substr(colon + 1)));
        key = TrimBlanks(key.substr(0, colon));
    }
    if (!SameIgnoringCase(key, "RBW") && !SameIgnoringCase(key, "Res BW") &&
        !SameIgnoringCase(key, "Resolution Bandwidth"))
        return std::nullopt;
    for (std::size_t i = 1; i < fields.size(); ++i)
        cells.push_back(TrimBlanks(fields[i]));
    std::erase_if(cells, [](std::string_view cell) { return cell.empty(); });
    if (cells.empty())
        return std::nullopt;
    // A unit in the value's own cell is the letters it ends in.
    const std::string_view value = cells[0];
    std::size_t unitAt = value.size();
    while (unitAt > 0 && std::isalpha(static_cast<unsigned char>(value[unitAt - 1])))
        --unitAt;
    if (unitAt < value.size())
        return BandwidthInHz(value.substr(0, unitAt), value.substr(unitAt), decimalComma);
    return cells.size() > 1 ? BandwidthInHz(value, cells[1], decimalComma) : std::nullopt;
}

} // namespace

void DelimitedTableReader::Preamble(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text.find_first_not_of('-') == std::string_view::npos)
        return;
    if (const std::optional<double> hz =
            PreambleBandwidth(text, layout_.delimiter, layout_.decimalComma)) {
        // Stated once for the table: for all of its frequencies.
        found_.bandwidths.push_back({0.0, 0.0, *hz});
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon + 1 >= text.size()) {
        if (colon == std::string_view::npos)
            section_ = std::string(text);
    } else {
        const std::string_view key = TrimBlanks(text.substr(0, colon));
        const std::string_view value = TrimBlanks(text.substr(colon + 1));
        auto is = [](std::string_view a, std::string_view b) {
            return a.size() == b.size() &&
                   std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                       return std::tolower(static_cast<unsigned char>(x)) ==
                              std::tolower(static_cast<unsigned char>(y));
                   });
        };
        if (!value.empty()) {
            if (is(key, "Operator"))
                found_.operatorName = std::string(value);
            else if (is(key, "EUT") || (is(key, "Model") && is(section_, "EUT")))
                found_.eut = std::string(value);
        }
    }
    if (found_.testtime.empty())
        if (std::optional<std::string> when = DateAndTime(text))
            found_.testtime = *when;
}

void DelimitedTableReader::Finish() {
    found_.main = layout_.mainColumn >= 0;
    found_.mainDetector = layout_.mainDetector;
    found_.average = layout_.averageColumn >= 0;
    found_.levelUnit = layout_.levelUnit;
    found_.frequencyUnit = FrequencyUnitName(layout_.freqUnitInMhz);
    if (layout_.freqUnitAssumed)
        found_.frequencyUnit += " (assumed)";
    found_.unused = layout_.unused;
    if (linesAfter_ > 0)
        found_.unused.push_back(std::to_string(linesAfter_) + " lines after the table");
}
