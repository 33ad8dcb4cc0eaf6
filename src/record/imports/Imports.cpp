#include "record/imports/Imports.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/DataStore.h"
#include "record/imports/ImportBlocks.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/ImportText.h"
#include "record/MeasurementParams.h"
#include "record/Parallel.h"
#include "record/TextField.h"

namespace {

// A float's place in the order of floats, as an unsigned number, and back.
std::uint32_t OrderKey(float f) {
    const auto u = std::bit_cast<std::uint32_t>(f);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}
float FromOrderKey(std::uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key);
}

// The spacing of the points at `k` in the order of their spacings (what nth_element
// puts there), found by counting, eleven bits of their order at a time, in place of a
// copy of the spacings: a trace of millions of points is read without as much again
// beside it. The counting is spread over the threads at hand.
float NthSpacing(std::span<const SpectrumTrace::Point> points, std::size_t k) {
    constexpr std::size_t kDigits = 1u << 11;
    constexpr std::size_t kSlice = 1u << 16;
    const std::size_t slices = (points.size() + kSlice - 1) / kSlice;
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>({UsableCpus(), 16, slices}));
    std::mutex lock;
    std::vector<std::size_t> counts(kDigits);
    std::uint32_t prefix = 0; // the bits of the key found so far
    // The key's bits 31-21, then 20-10, then 9-0.
    constexpr struct { int shift, width; } kPasses[] = {{21, 11}, {10, 11}, {0, 10}};
    for (const auto& pass : kPasses) {
        const int shift = pass.shift;
        const int known = 32 - shift - pass.width; // the high bits already found
        const std::uint32_t mask = (1u << pass.width) - 1;
        std::fill(counts.begin(), counts.end(), 0);
        RunOnThreads(threads, slices, [&](std::size_t slice) {
            std::uint32_t mine[kDigits] = {};
            const std::size_t from = std::max<std::size_t>(1, slice * kSlice);
            const std::size_t to = std::min(points.size(), (slice + 1) * kSlice);
            for (std::size_t i = from; i < to; ++i) {
                const std::uint32_t bits = OrderKey(points[i].freq - points[i - 1].freq);
                if (known == 0 || bits >> (32 - known) == prefix >> (32 - known))
                    ++mine[(bits >> shift) & mask];
            }
            const std::lock_guard<std::mutex> held(lock);
            for (std::size_t d = 0; d < kDigits; ++d)
                counts[d] += mine[d];
        });
        std::uint32_t digit = 0;
        for (; k >= counts[digit]; ++digit)
            k -= counts[digit];
        prefix |= digit << shift;
    }
    return FromOrderKey(prefix);
}

// One range from the first to the last frequency of a trace, stepped by the median
// spacing of its points.
std::array<double, 3> RangeOf(const SpectrumTrace& trace) {
    const auto points = trace.Points();
    const double step = points.size() > 1 ? NthSpacing(points, (points.size() - 1) / 2) : 0.0;
    return {points.front().freq, points.back().freq, step};
}

int DetectorCode(const ImportFindings& found) {
    if (!found.main)
        return kDetectorAverage;
    if (found.mainDetector == DetectorWord::QuasiPeak)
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
    // Only a main trace named for the peak or the quasi-peak detector bounds what the
    // quasi-peak and average detectors would read; one of another detector, or of none
    // named, states nothing of them.
    using MainDetector = MainDetector;
    store.mainDetector = !found.main                                     ? MainDetector::Unknown
                         : found.mainDetector == DetectorWord::Peak      ? MainDetector::Peak
                         : found.mainDetector == DetectorWord::QuasiPeak ? MainDetector::QuasiPeak
                                                                         : MainDetector::Unknown;
    store.textHeaderLoaded = true;
    store.import.format = std::move(format);
    store.import.levelUnit = found.levelUnit;
    store.import.frequencyUnit = found.frequencyUnit;
    for (const std::string& name : found.unused)
        store.import.unused.push_back(TextToUtf8(name));
    store.import.skippedRows = found.skippedRows;
    for (const std::array<double, 3>& b : found.bandwidths)
        store.import.bandwidths.push_back({b[0], b[1], b[2]});
}

// At most this many points of a trace fit into `bytes`: each is a row of a line of its
// own, of at least three characters ("1;1") and a line end, but for the last.
std::size_t PointsAtMost(std::uint64_t bytes) {
    return static_cast<std::size_t>((bytes + 1) / 4) + 1;
}

LineForm FormOf(const ImportPlan& plan) {
    LineForm form;
    form.encoding = plan.encoding;
    form.anyEnds = plan.encoding != TextEncoding::Bytes || plan.crLines;
    form.origin = plan.encoding == TextEncoding::Bytes ? 0 : 2;
    form.unit = plan.encoding == TextEncoding::Bytes ? 1 : 2;
    return form;
}

template <typename Source>
void ReadOnce(const ImportPlan& plan, const Source& source, const ImportReadPlan& how,
              ImportedMeasurement& m) {
    ImportFindings& found = m.found;
    const std::uint64_t size = SizeOf(source);
    const unsigned threads = std::max(
        1u, how.threads ? how.threads
                        : ImportThreadsFor(size, plan.format == ImportFormat::DelimitedTable));
    const std::uint64_t blockBytes =
        how.blockBytes ? how.blockBytes : ImportBlockBytesFor(size, threads);
    const LineForm form = FormOf(plan);
    MoveFindings moved;
    {
        TraceFill main(m.main, PointsAtMost(size)), average(m.average, PointsAtMost(size));
        if (plan.format == ImportFormat::TraceExport) {
            TraceExportReader reader(main, average, found, plan.assumedUnitInMhz);
            ReadImportBlocks(
                source, form, plan.headBytes, threads, blockBytes,
                [](auto&&... row) { return TraceExportReader::CollectPlainRow(row...); },
                [](std::string_view line, bool, ImportBlock& block,
                   std::vector<std::string_view>& fields) {
                    TraceExportReader::Collect(line, block, fields);
                },
                [&](const ImportBlock& block, std::vector<RowMove>& moves) {
                    for (const ImportItem& item : block.items) {
                        if (item.kind == ImportLine::Row) {
                            reader.TakeRows(block.rows.data() + item.first, item.count, moves);
                        } else {
                            ImportLine line;
                            line.kind = item.kind;
                            reader.Take(line, block.Text(item));
                        }
                    }
                },
                moved);
            reader.Finish();
            m.format = "semicolon trace export";
        } else if (plan.format == ImportFormat::DelimitedTable) {
            const TableLayout& layout = plan.table;
            DelimitedTableReader reader(layout, main, average, found);
            ReadImportBlocks(
                source, form, plan.headBytes, threads, blockBytes,
                [&layout](auto&&... row) {
                    // A table's line handed over whole goes to `collect`.
                    if constexpr (sizeof...(row) == 2)
                        return false;
                    else
                        return DelimitedTableReader::CollectPlainRow(layout, row...);
                },
                [&layout](std::string_view line, bool first, ImportBlock& block,
                          std::vector<std::string_view>& fields) {
                    DelimitedTableReader::Collect(layout, first ? WithoutUtf8Bom(line) : line,
                                                  block, fields);
                },
                [&](const ImportBlock& block, std::vector<RowMove>& moves) {
                    // A table states no count of its rows: the rows so far tell, before
                    // this block's points are written.
                    std::size_t mains = 0, averages = 0;
                    for (const ImportItem& item : block.items) {
                        mains += item.mains;
                        averages += item.averages;
                    }
                    main.ExpectAtTheRate(mains, block.end - form.origin, size - form.origin);
                    average.ExpectAtTheRate(averages, block.end - form.origin, size - form.origin);
                    for (const ImportItem& item : block.items)
                        reader.Take(item, block.rows.data(), block.Text(item), moves);
                },
                moved);
            reader.Finish();
            m.format = "delimited table";
        }
        found.skippedRows += moved.skippedRows.load();
        found.assumedUnitContradicted =
            found.assumedUnitContradicted || moved.assumedUnitContradicted.load();
        main.Commit(threads);
        average.Commit(threads);
    }
    // Points out of order are sorted in while the threads are at hand.
    const SpectrumTrace* traces[] = {&m.main, &m.average};
    SpectrumTrace::MergeParked(traces, threads);
}

template <typename Source>
ImportedMeasurement Read(const ImportPlan& plan, const Source& source, const ImportReadPlan& how) {
    ImportedMeasurement m;
    if (!plan.refusal.empty()) {
        m.refusal = plan.refusal;
        return m;
    }
    ReadOnce(plan, source, how, m);
    if (m.found.assumedUnitContradicted) {
        // Taken for MHz from the first rows, but a later frequency is one only in Hz:
        // the whole file is in Hz.
        ImportPlan inHz = plan;
        inHz.table.freqUnitInMhz = 1e-6;
        inHz.assumedUnitInMhz = 1e-6;
        m = ImportedMeasurement{};
        ReadOnce(inHz, source, how, m);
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
    const std::string_view raw = head;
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
    plan.headBytes = raw.size();
    if (RecognizeTraceExport(text, whole, plan.assumedUnitInMhz))
        plan.format = ImportFormat::TraceExport;
    else if (RecognizeTable(text, whole, plan.table, plan.refusal))
        plan.format = ImportFormat::DelimitedTable;
    return plan;
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, InputFile& file) {
    return Read(plan, file, ImportReadPlan{});
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, std::string_view bytes) {
    return Read(plan, bytes, ImportReadPlan{});
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, InputFile& file,
                                            const ImportReadPlan& how) {
    return Read(plan, file, how);
}

ImportedMeasurement ReadImportedMeasurement(const ImportPlan& plan, std::string_view bytes,
                                            const ImportReadPlan& how) {
    return Read(plan, bytes, how);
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
    ImportReadPlan how;
    how.threads = std::max(threads, 1u);
    FillImport(Read(plan, bytes, how), params, store);
}
