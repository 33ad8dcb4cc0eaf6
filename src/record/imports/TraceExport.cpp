#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include <fast_float/fast_float.h>

#include "record/Trace.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"

namespace {

bool Is(std::string_view field, std::string_view key) {
    return field.size() == key.size() &&
           std::equal(field.begin(), field.end(), key.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// "TRACE 4:" or "Scan 2:": the word, a number, a colon.
bool IsBlockHeading(std::string_view line, std::string_view word) {
    line = TrimBlanks(line);
    if (line.size() < word.size() + 3 || !Is(line.substr(0, word.size()), word) ||
        line[word.size()] != ' ' || line.back() != ':')
        return false;
    const std::string_view number = line.substr(word.size() + 1, line.size() - word.size() - 2);
    return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// A frequency of the scan settings in MHz, in double precision as the settings keep it.
double InMhz(double value, double unitInMhz) {
    return unitInMhz < 1.0 ? value / std::round(1.0 / unitInMhz) : value * unitInMhz;
}

// The detector a trace of the export is for; a minimum peak is none of the program's.
DetectorWord TraceDetector(std::string_view name) {
    if (HasWordStarting(name, "min"))
        return DetectorWord::None;
    return DetectorOf(name);
}

} // namespace

bool RecognizeTraceExport(std::string_view head, bool whole) {
    // A "key;value" line first, then a trace with at least one row of values.
    bool first = true, keyed = false, inTrace = false, inValues = false, found = false;
    if (!whole)
        head = head.substr(0, head.rfind('\n') == std::string_view::npos ? 0 : head.rfind('\n'));
    std::vector<std::string_view> fields;
    ForEachImportLine(head, [&](std::string_view line) {
        if (TrimBlanks(line).empty())
            return true;
        if (first) {
            first = false;
            keyed = line.find(';') != std::string_view::npos;
            return keyed;
        }
        if (IsBlockHeading(line, "TRACE")) {
            inTrace = true;
            inValues = false;
            return true;
        }
        SplitFieldViews(line, ';', fields);
        if (inTrace && Is(fields[0], "Values")) {
            inValues = true;
            return true;
        }
        if (inValues && fields.size() >= 2 && ParseNumber(fields[0], true) &&
            ParseLevel(fields[1], true)) {
            found = true;
            return false;
        }
        return true;
    });
    return keyed && found;
}

TraceExportReader::TraceExportReader(SpectrumTrace& main, SpectrumTrace& average,
                                     ImportFindings& found)
    : main_(main), average_(average), found_(found) {}

namespace {

// The common row exactly as receivers write it, "150000.000000;8.359756;": two numbers,
// each with its semicolon (the last one may be missing), nothing else. Whatever else a
// row holds (blanks, quotes, a sign, a decimal comma) is for the general reading, which
// gives the same numbers for the rows read here.
bool PlainRow(std::string_view line, double& freq, float& level) {
    const char* end = line.data() + line.size();
    const auto f = fast_float::from_chars(line.data(), end, freq);
    if (f.ec != std::errc() || f.ptr == end || *f.ptr != ';')
        return false;
    const auto l = fast_float::from_chars(f.ptr + 1, end, level);
    if (l.ec != std::errc())
        return false;
    const char* p = l.ptr;
    if (p != end && *p == ';')
        ++p;
    return p == end;
}

} // namespace

ImportLine TraceExportReader::Classify(std::string_view line,
                                       std::vector<std::string_view>& fields) {
    ImportLine out;
    if (PlainRow(line, out.freq, out.main)) {
        out.kind = ImportLine::Row;
        out.hasMain = true;
        return out;
    }
    if (TrimBlanks(line).empty())
        return out;
    SplitFieldViews(line, ';', fields);
    const auto f = fields.size() >= 2 ? ParseNumber(fields[0], true) : std::nullopt;
    const auto level = fields.size() >= 2 ? ParseLevel(fields[1], true) : std::nullopt;
    if (f && level && (fields.size() == 2 || TrimBlanks(fields[2]).empty())) {
        out.kind = ImportLine::Row;
        out.freq = *f;
        out.main = *level;
        out.hasMain = true;
    } else {
        out.kind = ImportLine::Other;
    }
    return out;
}

void TraceExportReader::Line(std::string_view line) { Take(Classify(line, fields_), line); }

void TraceExportReader::Take(const ImportLine& line, std::string_view text) {
    if (line.kind == ImportLine::Row)
        Row(line.freq, line.main);
    else if (line.kind != ImportLine::Blank)
        Other(text);
}

void TraceExportReader::Row(double freq, float level) {
    if (inValues_ && expected_ > 0) {
        if (target_)
            target_->Add(ToMhz(freq, xUnitInMhz_), level);
        --expected_;
    } else if (inValues_) {
        // Rows of numbers beyond the count given.
        ++found_.skippedRows;
    }
    // Elsewhere a row of numbers names no key the export has.
}

void TraceExportReader::Other(std::string_view line) {
    if (inValues_ && expected_ > 0 && !IsBlockHeading(line, "TRACE") &&
        !IsBlockHeading(line, "Scan")) {
        // A value row that cannot be read.
        ++found_.skippedRows;
        --expected_;
        return;
    }
    if (IsBlockHeading(line, "TRACE")) {
        EndTrace();
        if (inScan_)
            found_.ranges.push_back(scan_);
        inScan_ = false;
        traceName_ = std::string(TrimBlanks(line));
        traceName_.pop_back(); // the colon
        return;
    }
    if (IsBlockHeading(line, "Scan")) {
        EndTrace();
        if (inScan_)
            found_.ranges.push_back(scan_);
        inScan_ = true;
        scan_ = {};
        return;
    }
    SplitFieldViews(line, ';', fields_);
    const std::string_view key = fields_[0];
    const std::string_view value = fields_.size() > 1 ? fields_[1] : std::string_view();
    const std::string_view unit = fields_.size() > 2 ? fields_[2] : std::string_view();
    if (inValues_) {
        // Lines after the values that belong to no block.
        ++found_.skippedRows;
        return;
    }
    if (!traceName_.empty()) {
        if (Is(key, "Detector"))
            detector_ = std::string(value);
        else if (Is(key, "Values"))
            StartValues(static_cast<long>(std::clamp(ParseNumber(value, false).value_or(0), 0.0, 1e15)));
        return;
    }
    if (inScan_) {
        const auto v = ParseNumber(value, decimalComma_);
        const double inMhz = FrequencyUnitInMhz(unit).value_or(xUnitInMhz_);
        const int slot = Is(key, "Start") ? 0 : Is(key, "Stop") ? 1 : Is(key, "Step") ? 2 : -1;
        if (v && slot >= 0)
            scan_[static_cast<std::size_t>(slot)] = InMhz(*v, inMhz);
        return;
    }
    if (Is(key, "x-Unit")) {
        xUnitInMhz_ = FrequencyUnitInMhz(value).value_or(xUnitInMhz_);
    } else if (Is(key, "y-Unit")) {
        found_.levelUnit = LevelUnitName(value);
        if (found_.levelUnit.empty())
            found_.levelUnit = TextToUtf8(value);
    } else if (Is(key, "Date")) {
        date_ = std::string(value);
    } else if (Is(key, "Time")) {
        time_ = std::string(value);
    } else if (Is(key, "EUT") || Is(key, "Title")) {
        if (found_.eut.empty())
            found_.eut = std::string(value);
    } else if (Is(key, "Operator")) {
        found_.operatorName = std::string(value);
    }
}

void TraceExportReader::StartValues(long count) {
    inValues_ = true;
    expected_ = count;
    const std::string label = detector_.empty() ? traceName_ : traceName_ + " " + detector_;
    SpectrumTrace* target = nullptr;
    switch (TraceDetector(detector_)) {
    case DetectorWord::Peak:
        if (!found_.main || found_.mainIsQuasiPeak) {
            // A peak trace is the main one even where a quasi-peak one came first.
            if (found_.main) {
                main_.Clear();
                found_.unused.push_back(mainName_);
            }
            target = &main_;
            found_.main = true;
            found_.mainIsQuasiPeak = false;
        }
        break;
    case DetectorWord::QuasiPeak:
        if (!found_.main) {
            target = &main_;
            found_.main = true;
            found_.mainIsQuasiPeak = true;
            mainName_ = label;
        }
        break;
    case DetectorWord::Average:
        if (!found_.average) {
            target = &average_;
            found_.average = true;
        }
        break;
    case DetectorWord::None:
        break;
    }
    if (!target && count > 0)
        found_.unused.push_back(label);
    if (target) {
        target_.emplace(*target);
        target_->Expect(static_cast<std::size_t>(count));
    }
}

void TraceExportReader::EndTrace() {
    if (inValues_ && expected_ > 0)
        found_.skippedRows += static_cast<std::size_t>(expected_); // rows that never came
    inValues_ = false;
    expected_ = 0;
    target_.reset(); // its points become part of the trace
    traceName_.clear();
    detector_.clear();
}

void TraceExportReader::Finish() {
    EndTrace();
    if (inScan_)
        found_.ranges.push_back(scan_);
    found_.testtime = std::string(TrimBlanks(date_ + " " + time_));
}
