#include "record/imports/Imports.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/Parallel.h"
#include "record/TextField.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"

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

void Fill(const ImportFindings& found, std::string format, MeasurementParams& params,
          DataStore& store) {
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

std::uint64_t SizeOf(const InputFile& file) { return file.Length(); }
std::uint64_t SizeOf(std::string_view bytes) { return bytes.size(); }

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
    const std::uint64_t count =
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads * 4u, (end - begin) / kBlockBytes));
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
std::string HeadOf(std::string_view bytes) { return std::string(bytes.substr(0, 64 * 1024)); }

template <typename Source>
void Read(const ImportPlan& plan, Source& source, MeasurementParams& params, DataStore& store,
          unsigned threads) {
    ImportFindings found;
    if (plan.format == ImportFormat::TraceExport) {
        TraceExportReader reader(store.scanTrace, store.avTrace, found);
        if (threads > 1) {
            TakeInParallel(
                source, 0, threads,
                [](std::string_view line, std::vector<std::string_view>& fields) {
                    return TraceExportReader::Classify(line, fields);
                },
                [&](const ImportLine& line, std::string_view text) { reader.Take(line, text); });
        } else {
            ForEachImportLine(source, [&](std::string_view line) { reader.Line(line); });
        }
        reader.Finish();
        Fill(found, "semicolon trace export", params, store);
    } else if (plan.format == ImportFormat::DelimitedTable) {
        DelimitedTableReader reader(plan.table, store.scanTrace, store.avTrace, found);
        // The rows begin after the header rows; on several threads where they begin
        // after an LF, as the blocks of a walk do.
        const std::string head = HeadOf(source);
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
            ForEachImportLine(source, [&](std::string_view line) { reader.Line(line); });
        }
        reader.Finish();
        Fill(found, "delimited table", params, store);
    }
}

} // namespace

ImportPlan RecognizeImport(std::string_view head, bool whole) {
    ImportPlan plan;
    if (RecognizeTraceExport(head, whole))
        plan.format = ImportFormat::TraceExport;
    else if (RecognizeTable(head, whole, plan.table))
        plan.format = ImportFormat::DelimitedTable;
    return plan;
}

void ReadImport(const ImportPlan& plan, InputFile& file, MeasurementParams& params,
                DataStore& store) {
    file.Rewind();
    Read(plan, file, params, store, ThreadsFor(file.Length()));
}

void ReadImport(const ImportPlan& plan, std::string_view bytes, MeasurementParams& params,
                DataStore& store) {
    Read(plan, bytes, params, store, ThreadsFor(bytes.size()));
}

void ReadImportOnThreads(const ImportPlan& plan, std::string_view bytes, unsigned threads,
                         MeasurementParams& params, DataStore& store) {
    Read(plan, bytes, params, store, std::max(threads, 1u));
}
