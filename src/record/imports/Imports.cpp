#include "record/imports/Imports.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "record/DataStore.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/MeasurementParams.h"
#include "record/Parallel.h"
#include "record/TextField.h"

namespace {

// One range from the first to the last frequency of a trace, stepped by the median
// spacing of its points.
std::array<double, 3> RangeOf(const SpectrumTrace& trace) {
    const auto points = trace.Points();
    std::vector<float> steps;
    steps.reserve(points.size());
    for (std::size_t i = 1; i < points.size(); ++i)
        steps.push_back(points[i].freq - points[i - 1].freq);
    double step = 0.0;
    if (!steps.empty()) {
        auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        step = *middle;
    }
    return {points.front().freq, points.back().freq, step};
}

int DetectorCode(const ImportFindings& found) {
    if (!found.main)
        return kDetectorAverage;
    if (found.mainIsQuasiPeak)
        return kDetectorQuasiPeak;
    return found.average ? kDetectorPeakAverage : kDetectorPeak;
}

// A unit as the graph and the report write it: µ as "u", nothing outside ASCII.
std::string AsciiUnit(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8.substr(i, 2) == "\xC2\xB5" || utf8.substr(i, 2) == "\xCE\xBC") {
            out += 'u';
            ++i;
        } else if (static_cast<unsigned char>(utf8[i]) >= 0x20 &&
                   static_cast<unsigned char>(utf8[i]) < 0x7F) {
            out += utf8[i];
        }
    }
    return out.substr(0, 16);
}

void Fill(const ImportFindings& found, std::string format, MeasurementParams& params,
          DataStore& store) {
    // The ranges and the detector follow from the traces, which are in the store now.
    std::vector<std::array<double, 3>> ranges = found.ranges;
    if (ranges.size() > 5) {
        // The record holds five; the others are named, not dropped without a word.
        for (std::size_t k = 5; k < ranges.size(); ++k)
            store.import.unused.push_back("scan range " + std::to_string(k + 1));
        ranges.resize(5);
    }
    if (ranges.empty()) {
        const SpectrumTrace& trace = store.scanTrace.Empty() ? store.avTrace : store.scanTrace;
        if (!trace.Empty())
            ranges.push_back(RangeOf(trace));
    }
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (k == 0) {
            params.startFreq = ranges[0][0];
            params.stopFreq = ranges[0][1];
            params.freqStep = ranges[0][2];
        } else {
            params.rangeStart[k - 1] = ranges[k][0];
            params.rangeStop[k - 1] = ranges[k][1];
            params.rangeStep[k - 1] = ranges[k][2];
        }
    }
    TestHeader& h = store.testHeader;
    SetTextField(h.testtime, TextToCp936(found.testtime));
    SetTextField(h.eut, TextToCp936(found.eut));
    SetTextField(h.operatorName, TextToCp936(found.operatorName));
    h.detector = DetectorCode(found);
    store.textHeaderLoaded = true;
    store.import.format = std::move(format);
    store.import.levelUnit = found.levelUnit;
    store.import.frequencyUnit = found.frequencyUnit;
    for (const std::string& name : found.unused)
        store.import.unused.push_back(TextToUtf8(name));
    store.import.skippedRows = found.skippedRows;
}

// Files from this size on have their lines classified on several threads.
constexpr std::uint64_t kParallelBytes = 2u << 20;
constexpr std::uint64_t kBlockBytes = 1u << 20;
constexpr unsigned kMaxThreads = 16;

// Where line `index` begins in `head`, CR, LF and CR LF each ending a line as the line
// walk ends them; nothing when the head holds fewer lines.
std::optional<std::size_t> LineOffset(std::string_view head, std::size_t index) {
    std::size_t at = 0;
    for (std::size_t line = 0; line < index; ++line) {
        const std::size_t end = head.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            return std::nullopt;
        at = end + (head[end] == '\r' && end + 1 < head.size() && head[end + 1] == '\n' ? 2 : 1);
    }
    return at;
}

std::uint64_t SizeOf(const InputFile& file) {
    return file.Length();
}
std::uint64_t SizeOf(std::string_view bytes) {
    return bytes.size();
}

// The lines from `begin` (where a line begins after an LF) to the end, classified on
// several threads in blocks, then taken in file order: `take(line, text)`.
template <typename Source, typename ClassifyLine, typename TakeLine>
void TakeInParallel(const Source& source, std::uint64_t begin, unsigned threads,
                    const ClassifyLine& classify, const TakeLine& take) {
    struct Block {
        std::vector<ImportLine> lines;
        std::vector<std::pair<std::size_t, std::string>> texts; // of the Other lines
    };
    const std::uint64_t end = SizeOf(source);
    const std::uint64_t count = std::max<std::uint64_t>(
        1, std::min<std::uint64_t>(threads * 4u, (end - begin) / kBlockBytes));
    std::vector<Block> blocks(count);
    RunOnThreads(threads, count, [&](std::size_t k) {
        const std::uint64_t from = begin + (end - begin) * k / count;
        const std::uint64_t to = begin + (end - begin) * (k + 1) / count;
        Block& block = blocks[k];
        block.lines.reserve(static_cast<std::size_t>((to - from) / 16));
        std::vector<std::string_view> fields;
        auto one = [&](std::string_view part) {
            const ImportLine line = classify(part, fields);
            if (line.kind == ImportLine::Other)
                block.texts.emplace_back(block.lines.size(), std::string(part));
            block.lines.push_back(line);
        };
        ForEachLineIn(source, from, to, [&](std::string_view line) { SplitAtCr(line, one); });
    });
    for (Block& block : blocks) {
        std::size_t text = 0;
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            std::string_view words;
            if (text < block.texts.size() && block.texts[text].first == i)
                words = block.texts[text++].second;
            take(block.lines[i], words);
        }
        block = Block{}; // what is taken is kept in the traces
    }
}

unsigned ThreadsFor(std::uint64_t bytes) {
    if (bytes < kParallelBytes)
        return 1;
    return static_cast<unsigned>(
        std::min<std::uint64_t>({UsableCpus(), kMaxThreads, bytes / kBlockBytes}));
}

std::string HeadOf(const InputFile& file) {
    std::string head(64 * 1024, '\0');
    head.resize(file.ReadAt(0, head.data(), head.size()));
    return head;
}
std::string HeadOf(std::string_view bytes) {
    return std::string(bytes.substr(0, 64 * 1024));
}

// The lines of a source as the plan reads them: the fast walk of lines ending in LF (or
// CR LF), or the walk of any line ends and of UTF-16.
template <typename Source, typename OnLine>
void ForEachLineOf(const ImportPlan& plan, Source& source, OnLine&& onLine) {
    if (plan.encoding != TextEncoding::Bytes || plan.crLines)
        ForEachTextLine(source, plan.encoding, onLine);
    else
        ForEachImportLine(source, onLine);
}

template <typename Source>
void ReadOnce(const ImportPlan& plan, Source& source, unsigned threads, ImportedMeasurement& m) {
    ImportFindings& found = m.found;
    // Only bytes with LF line ends are split into blocks at their LFs for the threads.
    if (plan.encoding != TextEncoding::Bytes || plan.crLines)
        threads = 1;
    if (plan.format == ImportFormat::TraceExport) {
        TraceExportReader reader(m.main, m.average, found, plan.assumedUnitInMhz);
        if (threads > 1) {
            TakeInParallel(
                source, 0, threads,
                [](std::string_view line, std::vector<std::string_view>& fields) {
                    return TraceExportReader::Classify(line, fields);
                },
                [&](const ImportLine& line, std::string_view text) { reader.Take(line, text); });
        } else {
            ForEachLineOf(plan, source, [&](std::string_view line) { reader.Line(line); });
        }
        reader.Finish();
        m.format = "semicolon trace export";
    } else if (plan.format == ImportFormat::DelimitedTable) {
        DelimitedTableReader reader(plan.table, m.main, m.average, found);
        // The rows begin after the header rows; on several threads where they begin
        // after an LF, as the blocks of a walk do.
        const std::string head = threads > 1 ? HeadOf(source) : std::string();
        const std::optional<std::size_t> rows =
            threads > 1 ? LineOffset(head, DelimitedTableReader::HeaderLines(plan.table))
                        : std::nullopt;
        if (rows && *rows > 0 && head[*rows - 1] == '\n') {
            ForEachImportLine(std::string_view(head).substr(0, *rows),
                              [&](std::string_view line) { reader.Line(line); });
            const TableLayout& layout = plan.table;
            TakeInParallel(
                source, *rows, threads,
                [&layout](std::string_view line, std::vector<std::string_view>& fields) {
                    return DelimitedTableReader::Classify(layout, line, fields);
                },
                [&](const ImportLine& line, std::string_view) { reader.Take(line); });
        } else {
            ForEachLineOf(plan, source, [&](std::string_view line) { reader.Line(line); });
        }
        reader.Finish();
        m.format = "delimited table";
    }
}

template <typename Source>
ImportedMeasurement Read(const ImportPlan& plan, Source& source, unsigned threads) {
    ImportedMeasurement m;
    if (!plan.refusal.empty()) {
        m.refusal = plan.refusal;
        return m;
    }
    ReadOnce(plan, source, threads, m);
    if (m.found.assumedUnitContradicted) {
        // Taken for MHz from the first rows, but a later frequency is one only in Hz:
        // the whole file is in Hz.
        ImportPlan inHz = plan;
        inHz.table.freqUnitInMhz = 1e-6;
        inHz.assumedUnitInMhz = 1e-6;
        m = ImportedMeasurement{};
        if constexpr (std::is_same_v<Source, InputFile>)
            source.Rewind();
        ReadOnce(inHz, source, threads, m);
    }
    if (m.main.Empty() && m.average.Empty()) {
        const ImportFindings& f = m.found;
        if (!f.main && !f.average && !f.noTrace.empty())
            m.refusal = f.noTrace;
        else if (!f.main && !f.average)
            m.refusal = "no trace of a detector the program shows";
        else if (f.skippedRows > 0)
            m.refusal = "none of its " + std::to_string(f.skippedRows) + " rows could be read";
        else
            m.refusal = "its traces hold no values";
    }
    return m;
}

} // namespace

ImportPlan RecognizeImport(std::string_view head, bool whole) {
    ImportPlan plan;
    plan.encoding = EncodingOf(head);
    std::string decoded;
    if (plan.encoding != TextEncoding::Bytes) {
        AppendUtf16AsUtf8(head.substr(2), plan.encoding == TextEncoding::Utf16BE, decoded);
        head = decoded;
    }
    // A text table holds no NUL: bytes that do are records or something else.
    if (head.find('\0') != std::string_view::npos)
        return plan;
    const std::string_view text = WithoutUtf8Bom(head);
    plan.crLines =
        text.find('\r') != std::string_view::npos && text.find('\n') == std::string_view::npos;
    if (RecognizeTraceExport(text, whole, plan.assumedUnitInMhz))
        plan.format = ImportFormat::TraceExport;
    else if (RecognizeTable(text, whole, plan.table, plan.refusal))
        plan.format = ImportFormat::DelimitedTable;
    return plan;
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, InputFile& file) {
    file.Rewind();
    return Read(plan, file, ThreadsFor(file.Length()));
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, std::string_view bytes) {
    return Read(plan, bytes, ThreadsFor(bytes.size()));
}

void FillImport(ImportedMeasurement&& read, MeasurementParams& params, DataStore& store) {
    if (!read.refusal.empty())
        return;
    store.scanTrace = std::move(read.main);
    store.avTrace = std::move(read.average);
    Fill(read.found, std::move(read.format), params, store);
    // Levels are shown, judged and saved in the unit the limits are written in: power
    // in a 50 ohm system is 107 dB below the voltage in dBµV. Field strength and
    // current stay in their own units.
    const std::string& unit = read.found.levelUnit;
    if (unit == "dBm") {
        store.scanTrace.AddToLevels(kDbmToDbuv);
        store.avTrace.AddToLevels(kDbmToDbuv);
        store.levelUnit = "dBuV";
    } else if (!unit.empty()) {
        store.levelUnit = AsciiUnit(unit);
    }
}

std::string ReadImport(const ImportPlan& plan, InputFile& file, MeasurementParams& params,
                       DataStore& store) {
    ImportedMeasurement m = ReadImportedMeasurement(plan, file);
    std::string refusal = m.refusal;
    FillImport(std::move(m), params, store);
    return refusal;
}

std::string ReadImport(const ImportPlan& plan, std::string_view bytes, MeasurementParams& params,
                       DataStore& store) {
    ImportedMeasurement m = ReadImportedMeasurement(plan, bytes);
    std::string refusal = m.refusal;
    FillImport(std::move(m), params, store);
    return refusal;
}

void ReadImportOnThreads(const ImportPlan& plan, std::string_view bytes, unsigned threads,
                         MeasurementParams& params, DataStore& store) {
    FillImport(Read(plan, bytes, std::max(threads, 1u)), params, store);
}
