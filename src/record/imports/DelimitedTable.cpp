#include <algorithm>
#include <cctype>
#include <optional>

#include "record/Trace.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"

namespace {

bool IsFrequencyName(std::string_view name) { return HasWordStarting(name, "freq"); }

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

// Every named field of the row is bracketed: "[MHz]  [dBµV]  [dBµV]".
bool IsUnitRow(const std::vector<std::string>& fields) {
    bool any = false;
    for (const std::string& f : fields) {
        if (f.empty())
            continue;
        if (f.front() != '[' && f.front() != '(')
            return false;
        any = true;
    }
    return any;
}

// Lays the columns out from their names and units; false when the row names no
// frequency and level columns.
bool LayOut(const std::vector<std::string>& names, const std::vector<std::string>& units,
            TableLayout& t) {
    const auto freq = std::find_if(names.begin(), names.end(),
                                   [](const std::string& n) { return IsFrequencyName(n); });
    if (freq == names.end())
        return false;
    t.freqColumn = static_cast<std::size_t>(freq - names.begin());
    auto unitOf = [&](std::size_t column) -> std::string_view {
        if (column < units.size() && !units[column].empty())
            return Bracketed(units[column]).value_or(units[column]);
        return Bracketed(names[column]).value_or(std::string_view());
    };
    t.freqUnitInMhz = FrequencyUnitInMhz(unitOf(t.freqColumn)).value_or(1.0);

    // The level columns up to the next frequency column; the rest is not read.
    std::size_t end = t.freqColumn + 1;
    while (end < names.size() && !IsFrequencyName(names[end]))
        ++end;
    long peak = -1, quasiPeak = -1, average = -1, plain = -1;
    std::vector<std::size_t> levelColumns;
    for (std::size_t c = t.freqColumn + 1; c < end; ++c) {
        if (names[c].empty())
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
        case DetectorWord::None:
            slot = &plain;
            break;
        }
        if (*slot < 0)
            *slot = static_cast<long>(c);
        levelColumns.push_back(c);
    }
    // A column without a detector word is the main trace only where none names one.
    t.mainColumn = peak >= 0 ? peak : quasiPeak >= 0 ? quasiPeak : plain;
    t.mainIsQuasiPeak = peak < 0 && quasiPeak >= 0;
    t.averageColumn = average;
    if (t.mainColumn < 0 && t.averageColumn < 0)
        return false;
    for (std::size_t c = 0; c < names.size(); ++c) {
        const bool read = c == t.freqColumn || static_cast<long>(c) == t.mainColumn ||
                          static_cast<long>(c) == t.averageColumn;
        if (!read && !names[c].empty())
            t.unused.push_back(names[c]);
    }
    const long unitColumn = t.mainColumn >= 0 ? t.mainColumn : t.averageColumn;
    t.levelUnit = LevelUnitName(unitOf(static_cast<std::size_t>(unitColumn)));
    return true;
}

} // namespace

bool RecognizeTable(std::string_view head, bool whole, TableLayout& layout) {
    if (!whole)
        head = head.substr(0, head.rfind('\n') == std::string_view::npos ? 0 : head.rfind('\n'));
    std::vector<std::string_view> lines;
    ForEachImportLine(head, [&](std::string_view line) { lines.push_back(line); });
    std::vector<std::string_view> fields;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char delimiter = DelimiterOf(lines[i]);
        if (delimiter == 0)
            continue;
        const std::vector<std::string> names = SplitFields(lines[i], delimiter);
        if (names.size() < 2 ||
            std::none_of(names.begin(), names.end(), [](const std::string& n) { return IsFrequencyName(n); }))
            continue;
        TableLayout t;
        t.headerLine = i;
        t.delimiter = delimiter;
        t.decimalComma = delimiter != ',';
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
        if (!LayOut(names, units, t))
            continue;
        while (next < lines.size() && TrimBlanks(lines[next]).empty())
            ++next;
        if (next >= lines.size())
            continue;
        // The first row under the names must be one of numbers.
        SplitFieldViews(lines[next], delimiter, fields);
        const long level = t.mainColumn >= 0 ? t.mainColumn : t.averageColumn;
        if (fields.size() > static_cast<std::size_t>(level) && fields.size() > t.freqColumn &&
            ParseNumber(fields[t.freqColumn], t.decimalComma) &&
            ParseLevel(fields[static_cast<std::size_t>(level)], t.decimalComma)) {
            layout = std::move(t);
            return true;
        }
    }
    return false;
}

DelimitedTableReader::DelimitedTableReader(const TableLayout& layout, SpectrumTrace& main,
                                           SpectrumTrace& average, ImportFindings& found)
    : layout_(layout), main_(main), average_(average), found_(found) {}

void DelimitedTableReader::Line(std::string_view line) {
    const std::size_t at = line_++;
    if (at < layout_.headerLine) {
        Preamble(line);
        return;
    }
    if (at < HeaderLines(layout_))
        return;
    Take(Classify(layout_, line, fields_));
}

ImportLine DelimitedTableReader::Classify(const TableLayout& layout, std::string_view line,
                                          std::vector<std::string_view>& fields) {
    ImportLine out;
    if (TrimBlanks(line).empty())
        return out;
    out.kind = ImportLine::Bad;
    SplitFieldViews(line, layout.delimiter, fields);
    const bool comma = layout.decimalComma;
    const std::optional<double> f =
        layout.freqColumn < fields.size() ? ParseNumber(fields[layout.freqColumn], comma)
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
    out.kind = ImportLine::Row;
    // The table's unit is the same for every row: in MHz already.
    out.freq = ToMhz(*f, layout.freqUnitInMhz);
    return out;
}

void DelimitedTableReader::Take(const ImportLine& line) {
    if (line.kind == ImportLine::Blank) {
        // A blank line after the rows ends the table; what follows is not read.
        ended_ = ended_ || rowsBegun_;
        return;
    }
    if (ended_) {
        ++linesAfter_;
        return;
    }
    rowsBegun_ = true;
    if (line.kind != ImportLine::Row) {
        ++found_.skippedRows;
        return;
    }
    const float mhz = static_cast<float>(line.freq);
    if (line.hasMain)
        main_.Add(mhz, line.main);
    if (line.hasAverage)
        average_.Add(mhz, line.average);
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
        if (h > 0 && h <= 2 && t + h < line.size() && line[t + h] == ':' && digits(t + h + 1) == 2) {
            end = t + h + 3;
            if (end < line.size() && line[end] == ':' && digits(end + 1) == 2)
                end += 3;
        }
        return std::string(line.substr(i, end - i));
    }
    return std::nullopt;
}

} // namespace

void DelimitedTableReader::Preamble(std::string_view line) {
    const std::string_view text = TrimBlanks(line);
    if (text.empty() || text.find_first_not_of('-') == std::string_view::npos)
        return;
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
    main_.Finish();
    average_.Finish();
    found_.main = layout_.mainColumn >= 0;
    found_.mainIsQuasiPeak = layout_.mainIsQuasiPeak;
    found_.average = layout_.averageColumn >= 0;
    found_.levelUnit = layout_.levelUnit;
    found_.unused = layout_.unused;
    if (linesAfter_ > 0)
        found_.unused.push_back(std::to_string(linesAfter_) + " lines after the table");
}

void TraceAppender::Expect(std::size_t count) {
    // A count the file gives may be wrong: room for at most a few million points at
    // first, more as they come.
    next_ = std::clamp<std::size_t>(count, 16, std::size_t{1} << 22);
}

void TraceAppender::Grow() {
    if (open_)
        trace_.EndAppend(used_, false);
    room_ = trace_.BeginAppend(next_);
    used_ = 0;
    open_ = true;
    next_ = std::min<std::size_t>(next_ * 2, std::size_t{1} << 24);
}

void TraceAppender::Finish() {
    if (open_)
        trace_.EndAppend(used_, false);
    open_ = false;
    room_ = {};
    used_ = 0;
}
