#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include <fast_float/fast_float.h>

#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/PlainDecimal.h"
#include "record/Trace.h"

namespace {

bool Is(std::string_view field, std::string_view key) {
    return field.size() == key.size() &&
           std::equal(field.begin(), field.end(), key.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// A block's heading: "TRACE 4:", "Trace 1:;;", "Trace 1;;", "Scan 2:", "TRACE 1 FINAL:":
// the word in any case, a number, perhaps "FINAL", perhaps a colon, nothing after but
// semicolons. The heading's name ("TRACE 4") where it is one, else empty.
struct Heading {
    std::string_view name;
    bool final = false;
};
std::optional<Heading> BlockHeading(std::string_view line, std::string_view word) {
    line = TrimBlanks(line);
    while (!line.empty() && (line.back() == ';' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    if (!line.empty() && line.back() == ':')
        line.remove_suffix(1);
    if (line.size() < word.size() + 2 || !Is(line.substr(0, word.size()), word) ||
        line[word.size()] != ' ')
        return std::nullopt;
    Heading h;
    std::string_view rest = line.substr(word.size() + 1);
    if (rest.size() > 6 && Is(rest.substr(rest.size() - 6), " FINAL")) {
        rest.remove_suffix(6);
        h.final = true;
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
        return std::nullopt;
    h.name = line.substr(0, word.size() + 1 + rest.size());
    return h;
}

// A frequency of the scan settings in MHz, in double precision as the settings keep it.
double InMhz(double value, double unitInMhz) {
    return unitInMhz < 1.0 ? value / std::round(1.0 / unitInMhz) : value * unitInMhz;
}

} // namespace

std::string_view WholeLines(std::string_view head, bool whole) {
    if (whole)
        return head;
    const std::size_t end = head.find_last_of("\r\n");
    return head.substr(0, end == std::string_view::npos ? 0 : end);
}

bool RecognizeTraceExport(std::string_view head, bool whole, double& assumedUnitInMhz) {
    // A "key;value" line first, then a "Values;N;" line, in a trace's block or in the
    // header of a file of one trace.
    bool first = true, keyed = false, inFinal = false, inValues = false, found = false;
    double largest = 0;
    std::vector<std::string_view> fields;
    ForEachImportLine(WholeLines(head, whole), [&](std::string_view line) {
        if (TrimBlanks(line).empty())
            return true;
        if (first) {
            first = false;
            keyed = line.find(';') != std::string_view::npos;
            return keyed;
        }
        if (std::optional<Heading> h = BlockHeading(line, "TRACE")) {
            inFinal = h->final;
            inValues = false;
            return true;
        }
        if (BlockHeading(line, "Scan")) {
            inValues = false;
            return true;
        }
        const ImportLine row = TraceExportReader::Classify(line, fields);
        if (row.kind == ImportLine::Row) {
            if (inValues && std::isfinite(row.freq) && row.freq <= 1e12)
                largest = std::max(largest, row.freq);
            return true;
        }
        SplitFieldViews(line, ';', fields);
        if (!inFinal && Is(fields[0], "Values")) {
            inValues = true;
            found = true;
        }
        return true;
    });
    assumedUnitInMhz = largest > kLargestMhzValue ? 1e-6 : 1.0;
    return keyed && found;
}

TraceExportReader::TraceExportReader(TraceFill& main, TraceFill& average, ImportFindings& found,
                                     double assumedUnitInMhz)
    : main_(main), average_(average), found_(found), assumedUnit_(assumedUnitInMhz) {}

namespace {

// The common row exactly as receivers write it, "150000.000000;8.359756;": two numbers
// (or three, the last of them a second level), each with its semicolon (the last one may
// be missing), nothing else. Whatever else a row holds (blanks, quotes, a sign, a
// decimal comma) is for the general reading, which gives the same numbers for the rows
// read here.
//
// Read from `p` on, the row ends where `atEnd` finds the line's end (giving the next
// line's start): the row's text is then exactly what the line holds. Returns that
// start, or null.
template <typename AtEnd>
const char* PlainRowUpTo(const char* p, const char* end, const AtEnd& atEnd, double& freq,
                         float& level) {
    // Each number on the short way where it is written plainly, else as from_chars
    // reads it: both give the same value and stop at the same place.
    const auto number = [end](const char*& q, auto& value) __attribute__((always_inline)) {
        if (PlainDecimal(q, end, value))
            return true;
        const auto r = fast_float::from_chars(q, end, value);
        if (r.ec != std::errc())
            return false;
        q = r.ptr;
        return true;
    };
    if (!number(p, freq) || p == end || *p != ';')
        return nullptr;
    ++p;
    if (!number(p, level))
        return nullptr;
    if (p != end && *p == ';')
        ++p;
    if (const char* next = atEnd(p))
        return next;
    float second = 0;
    if (!number(p, second))
        return nullptr;
    if (p != end && *p == ';')
        ++p;
    return atEnd(p);
}

bool PlainRow(std::string_view line, double& freq, float& level) {
    const char* const end = line.data() + line.size();
    return PlainRowUpTo(
               line.data(), end, [end](const char* p) { return p == end ? end : nullptr; }, freq,
               level) != nullptr;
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
    // A third field may hold the second level of an auto peak detector; a fourth one
    // makes a row of some other list.
    const bool rest = fields.size() == 2 || (fields.size() == 3 && TrimBlanks(fields[2]).empty()) ||
                      (fields.size() >= 3 && fields.size() <= 4 && ParseLevel(fields[2], true) &&
                       (fields.size() == 3 || TrimBlanks(fields[3]).empty()));
    if (f && level && rest) {
        out.kind = ImportLine::Row;
        out.freq = *f;
        out.main = *level;
        out.hasMain = true;
    } else {
        out.kind = ImportLine::Other;
    }
    return out;
}

void TraceExportReader::Collect(std::string_view line, ImportBlock& block,
                                std::vector<std::string_view>& fields) {
    const ImportLine l = Classify(line, fields);
    if (l.kind == ImportLine::Row)
        block.AddRow(l, line);
    else if (l.kind != ImportLine::Blank || block.keepTexts)
        block.AddLine(l.kind, line);
}

bool TraceExportReader::CollectPlainRow(std::string_view line, ImportBlock& block) {
    ImportLine l;
    if (block.keepTexts || !PlainRow(line, l.freq, l.main))
        return false;
    l.kind = ImportLine::Row;
    l.hasMain = true;
    block.AddRow(l, line);
    return true;
}

const char* TraceExportReader::CollectPlainRow(const char* p, const char* end, ImportBlock& block) {
    if (block.keepTexts)
        return nullptr;
    const char* textEnd = nullptr;
    const auto lineEnd = [end, &textEnd](const char* q) -> const char* {
        textEnd = q;
        if (q != end && *q == '\n')
            return q + 1;
        if (end - q >= 2 && q[0] == '\r' && q[1] == '\n')
            return q + 2;
        return nullptr;
    };
    ImportLine l;
    const char* const next = PlainRowUpTo(p, end, lineEnd, l.freq, l.main);
    if (!next || static_cast<std::size_t>(textEnd - p) > kMaxLineBytes)
        return nullptr; // (a line that long the general reading takes only the start of)
    l.kind = ImportLine::Row;
    l.hasMain = true;
    block.AddRow(l, std::string_view(p, static_cast<std::size_t>(textEnd - p)));
    return next;
}

void TraceExportReader::Take(const ImportLine& line, std::string_view text) {
    if (line.kind != ImportLine::Blank && line.kind != ImportLine::Row)
        Other(text);
}

void TraceExportReader::TakeRows(const ImportRow* rows, std::size_t count,
                                 std::vector<RowMove>& moves) {
    if (!inValues_)
        return; // elsewhere a row of numbers names no key the export has
    const std::size_t values = std::min(count, static_cast<std::size_t>(expected_));
    expected_ -= static_cast<long>(values);
    if (target_ && values > 0) {
        RowMove move;
        move.kind = RowMove::Levels;
        move.rows = rows;
        move.count = values;
        move.unit = valuesUnit_;
        move.checkAssumed = valuesAssumed_ && valuesUnit_ == 1.0;
        move.fill = target_;
        move.piece = &target_->Take(values);
        moves.push_back(move);
    }
    // Rows of numbers beyond the count given.
    found_.skippedRows += count - values;
}

void TraceExportReader::Other(std::string_view line) {
    const std::optional<Heading> trace = BlockHeading(line, "TRACE");
    const bool scan = !trace && BlockHeading(line, "Scan");
    if (inValues_ && expected_ > 0 && !trace && !scan) {
        // A value row that cannot be read.
        ++found_.skippedRows;
        --expected_;
        return;
    }
    if (trace || scan) {
        EndTrace();
        EndScan();
        inScan_ = scan;
        if (trace) {
            inFinal_ = trace->final;
            traceName_ = std::string(trace->name);
            if (inFinal_)
                found_.unused.push_back(traceName_ + " FINAL");
        }
        return;
    }
    if (inFinal_)
        return; // a list of final measurements, not read
    SplitFieldViews(line, ';', fields_);
    if (inValues_) {
        // Lines after the values that belong to no block.
        ++found_.skippedRows;
        return;
    }
    Key(fields_[0], fields_.size() > 1 ? fields_[1] : std::string_view(),
        fields_.size() > 2 ? fields_[2] : std::string_view());
}

void TraceExportReader::Key(std::string_view key, std::string_view value, std::string_view unit) {
    const bool inTrace = !traceName_.empty();
    if (Is(key, "x-Unit")) {
        const std::optional<double> u = FrequencyUnitInMhz(value);
        (inTrace ? traceUnit_ : fileUnit_) = u;
        (inTrace ? traceNoFrequency_ : fileNoFrequency_) = u ? std::string() : std::string(value);
    } else if (Is(key, "y-Unit")) {
        found_.levelUnit = LevelUnitName(value);
        if (found_.levelUnit.empty())
            found_.levelUnit = TextToUtf8(value);
    } else if (Is(key, "Detector")) {
        if (inTrace) {
            detector_ = std::string(value);
            ownDetector_ = true;
        } else {
            headerDetector_ = std::string(value);
        }
    } else if (Is(key, "Values")) {
        if (!inTrace)
            traceName_ = "TRACE"; // the one trace of a file without blocks
        StartValues(
            static_cast<long>(std::clamp(ParseNumber(value, false).value_or(0), 0.0, 1e15)));
    } else if (inTrace) {
        // Nothing else of a trace's block is read.
    } else if (inScan_) {
        const auto v = ParseNumber(value, decimalComma_);
        const double inMhz = FrequencyUnitInMhz(unit).value_or(fileUnit_.value_or(assumedUnit_));
        const int slot = Is(key, "Start") ? 0 : Is(key, "Stop") ? 1 : Is(key, "Step") ? 2 : -1;
        if (v && slot >= 0)
            scan_[static_cast<std::size_t>(slot)] = InMhz(*v, inMhz);
        if (Is(key, "RBW"))
            if (const std::optional<double> hz = BandwidthInHz(value, unit, decimalComma_))
                scanRbw_ = hz;
    } else if (Is(key, "RBW")) {
        // Outside the scan blocks: the bandwidth of all of the file.
        if (const std::optional<double> hz = BandwidthInHz(value, unit, decimalComma_))
            found_.bandwidths.push_back({0.0, 0.0, *hz});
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
    const std::string& detector = ownDetector_ ? detector_ : headerDetector_;
    const std::string label = detector.empty() ? traceName_ : traceName_ + " " + detector;
    const std::string& noFrequency = traceUnit_                   ? traceNoFrequency_
                                     : !traceNoFrequency_.empty() ? traceNoFrequency_
                                                                  : fileNoFrequency_;
    valuesAssumed_ = !traceUnit_ && !fileUnit_;
    valuesUnit_ = traceUnit_ ? *traceUnit_ : fileUnit_ ? *fileUnit_ : assumedUnit_;

    TraceFill* target = nullptr;
    const DetectorWord word = DetectorOf(detector);
    if (!noFrequency.empty() && !traceUnit_) {
        // Values over time or anything else that is no frequency: no spectrum.
        if (noTrace_.empty() && count > 0)
            noTrace_ = label + ": x values in \"" + TextToUtf8(noFrequency) + "\", not a frequency";
    } else if (word == DetectorWord::Average) {
        if (!found_.average) {
            target = &average_;
            found_.average = true;
        }
    } else if (word == DetectorWord::None && !detector.empty()) {
        if (noTrace_.empty() && count > 0)
            noTrace_ = label + ": detector \"" + TextToUtf8(detector) + "\" unknown";
    } else {
        // The main trace: a peak trace before a quasi-peak one, either before a trace of
        // another detector or of none named; the first of equals.
        const int rank = word == DetectorWord::Peak ? 3 : word == DetectorWord::QuasiPeak ? 2 : 1;
        if (rank > mainRank_) {
            if (mainRank_ > 0) {
                main_.Discard();
                found_.unused.push_back(mainName_);
            }
            target = &main_;
            found_.main = true;
            found_.mainDetector = word;
            mainRank_ = rank;
            mainName_ = label;
        }
    }
    if (!target && count > 0)
        found_.unused.push_back(label);
    if (target) {
        target_ = target;
        target->Expect(static_cast<std::size_t>(count)); // the values the file says will come
        std::string unitName = FrequencyUnitName(valuesUnit_);
        if (valuesAssumed_)
            unitName += " (assumed)";
        if (std::find(unitNames_.begin(), unitNames_.end(), unitName) == unitNames_.end())
            unitNames_.push_back(std::move(unitName));
    }
}

void TraceExportReader::EndTrace() {
    if (inValues_ && expected_ > 0)
        found_.skippedRows += static_cast<std::size_t>(expected_); // rows that never came
    inValues_ = false;
    expected_ = 0;
    target_ = nullptr;
    traceName_.clear();
    detector_.clear();
    ownDetector_ = false;
    traceUnit_.reset();
    traceNoFrequency_.clear();
    inFinal_ = false;
}

void TraceExportReader::EndScan() {
    if (inScan_) {
        found_.ranges.push_back(scan_);
        if (scanRbw_)
            found_.bandwidths.push_back({scan_[0], scan_[1], *scanRbw_});
    }
    inScan_ = false;
    scan_ = {};
    scanRbw_.reset();
}

void TraceExportReader::Finish() {
    EndTrace();
    EndScan();
    found_.testtime = std::string(TrimBlanks(date_ + " " + time_));
    for (const std::string& name : unitNames_)
        found_.frequencyUnit += (found_.frequencyUnit.empty() ? "" : ", ") + name;
    found_.noTrace = noTrace_;
}
