#include "record/ReceiverText.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Messages.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/Parallel.h"
#include "record/ReceiverTextRead.h"
#include "record/TextField.h"
#include "record/TextScan.h"

namespace {

constexpr std::string_view kEol = "\r\n";

void AppendTextLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += value;
    out += kEol;
}

void AppendRangeLine(std::string& out, double start, double stop, double step) {
    out += "startfreq:";
    AppendFixed(out, start, 3);
    out += " endfreq:";
    AppendFixed(out, stop, 3);
    out += " freqstep:";
    AppendFixed(out, step, 3);
    out += kEol;
}

void AppendPairLine(std::string& out, std::string_view key1, double v1, std::string_view key2,
                    double v2) {
    out += key1;
    AppendFixed(out, v1, 3);
    out += key2;
    AppendFixed(out, v2, 3);
    out += kEol;
}

void AppendTrace(std::string& out, const SpectrumTrace& trace, std::string_view freqKey,
                 std::string_view levelKey) {
    for (const auto& pt : trace.Points()) {
        out += freqKey;
        AppendGeneral(out, pt.freq);
        out += levelKey;
        AppendGeneral(out, pt.level);
        out += kEol;
    }
}

// One column of the final-test table: rows up to the first frequency of exactly 0;
// rows with a negative frequency are skipped.
void AppendFinalTests(std::string& out, const FinalTestTable& t, int column,
                      std::string_view freqKey, std::string_view levelKey) {
    for (int i = 0; i < kFinalTestRows; ++i) {
        float f = t.finalTestFreq[i][column];
        if (f > 0.0f)
            AppendPairLine(out, freqKey, f, levelKey, t.finalTestLevel[i][column]);
        if (f == 0.0f)
            break;
    }
}

} // namespace

std::string FormatReceiverText(const MeasurementParams& p, const DataStore& store,
                               const std::tm& savedAt) {
    std::string out;
    out.reserve(512 + (store.scanTrace.Size() + store.avTrace.Size()) * 28);

    if (store.textHeaderLoaded) {
        // The measurement came with its own header: it goes back into the file as it
        // was read, so that saving a file loses none of what it said about the test.
        const TestHeader& h = store.testHeader;
        AppendTextLine(out, "operator:", GetTextField(h.operatorName));
        AppendTextLine(out, "testorgan:", GetTextField(h.testorgan));
        AppendTextLine(out, "eut:", GetTextField(h.eut));
        AppendTextLine(out, "testplace:", GetTextField(h.testplace));
        AppendTextLine(out, "testtime:", GetTextField(h.testtime));
        out += "detector:";
        AppendInt(out, h.detector);
        out += kEol;
        AppendTextLine(out, "ttime:", GetTextField(h.ttime));
        AppendTextLine(out, "remark:", GetTextField(h.remark));
    } else {
        AppendTextLine(out, "operator:", GetTextField(p.operatorName));
        AppendTextLine(out, "testorgan:", GetTextField(p.testorgan));
        AppendTextLine(out, "eut:", GetTextField(p.eut));
        AppendTextLine(out, "testplace:", GetTextField(p.testplace));
        out += "testtime:";
        AppendTestTime(out, savedAt.tm_year + 1900, savedAt.tm_mon + 1, savedAt.tm_mday,
                       savedAt.tm_hour, savedAt.tm_min);
        out += kEol;
        out += "detector:";
        AppendInt(out, p.detectorMode);
        out += kEol;
        out += "ttime:";
        AppendInt(out, p.measureTimeMs);
        out += kEol;
        AppendTextLine(out, "remark:", GetTextField(p.remark));
    }

    if (p.startFreq > 0 && p.stopFreq > 0 && p.freqStep > 0)
        AppendRangeLine(out, p.startFreq, p.stopFreq, p.freqStep);
    for (int k = 0; k < 4; ++k)
        if (p.rangeStart[k] > 0 && p.rangeStop[k] > 0 && p.rangeStep[k] > 0)
            AppendRangeLine(out, p.rangeStart[k], p.rangeStop[k], p.rangeStep[k]);

    out += "scandata:";
    out += kEol;
    AppendTrace(out, store.scanTrace, "freq:", " lev:");
    AppendTrace(out, store.avTrace, "avfreq:", " avlev:");

    const FinalTestTable& ft = store.finalTests;
    if (ft.finalTestFreq[0][0] > 0.0f) {
        out += "tabletestdata:";
        out += kEol;
        AppendFinalTests(out, ft, 0, "tablefreq:", " tablelev:");
    }
    if (ft.finalTestFreq[0][1] > 0.0f)
        AppendFinalTests(out, ft, 1, "tablefreqav:", " tablelevav:");

    AppendTextLine(out, "limitfilename:", GetTextField(store.namesInForce.limitName));
    const LimitTable& lt = store.limits;
    for (int i = 0; i < kTablePoints && lt.limitFreq[i] > 0.0f && lt.limitLevel[i] > 0.0f; ++i)
        AppendPairLine(out, "limitfreq:", lt.limitFreq[i], " limitlev:", lt.limitLevel[i]);

    AppendTextLine(out, "tdrfilename:", GetTextField(store.namesInForce.transducerName));
    const TransducerTable& td = store.pkqpTransducer;
    for (int i = 0; i < kTablePoints && td.freq[i] > 0.0f && td.factor[i] > 0.0f; ++i)
        AppendPairLine(out, "tdrfreq:", td.freq[i], " tdrlev:", td.factor[i]);
    return out;
}

bool writeReceiverText(const std::string& path, const MeasurementParams& params,
                       const DataStore& store) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string text = FormatReceiverText(params, store, local);
    if (!WriteFileSafely(path, text)) {
        ShowMessage(SaveFailedText(path, errno));
        return false;
    }
    return true;
}

namespace {

// The points of one trace that one block of lines brings, written in place into the
// room the trace made for them.
struct TraceRun {
    SpectrumTrace::Point* slots = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
    bool ascending = true; // every frequency above the one before it

    void Add(float freq, float level) {
        // A frequency that is not a number is no point, as for Set. The room is all
        // there is: more points than it holds can only come from a file that changed
        // while it was read.
        if (std::isnan(freq))
            return;
        // A full room in a file that did not change means the count was wrong, and the
        // point would be lost without a word: a debug build stops here.
        assert(used < room && "more trace points in a block than its room was counted for");
        if (used == room)
            return;
        // Without a branch: in a file out of order it would go either way at random.
        ascending &= used == 0 || slots[used - 1].freq < freq;
        slots[used++] = {freq, level};
    }
};

// What one block of lines brings besides the trace points, so that blocks read side by
// side go into the records in file order exactly as if they had been read one after
// another: the last text of each header key, and the first lines of each numbered kind
// (no block brings more of them than the records have room for).
struct BlockRecords {
    enum Field : unsigned {
        kOperator = 1u << 0,
        kTestorgan = 1u << 1,
        kEut = 1u << 2,
        kTestplace = 1u << 3,
        kTesttime = 1u << 4,
        kTtime = 1u << 5,
        kRemark = 1u << 6,
        kDetector = 1u << 7,
        kLimitName = 1u << 8,
        kTransducerName = 1u << 9,
    };
    struct Range {
        float value[3];
        int parsed; // the numbers read before the first that was not
    };
    struct Pair {
        float freq;
        float level;
    };

    unsigned set = 0; // the fields some line of the block gave
    TestHeader header{};
    char limitName[sizeof MeasurementParams::limitName] = {};
    char transducerName[sizeof MeasurementParams::transducerName] = {};
    Range ranges[5] = {};
    int rangeLines = 0;
    Pair finalTests[2][kFinalTestRows] = {};
    int finalTestRows[2] = {0, 0};
    int finalTestRowsBeyond = 0; // rows after the block's room was full
    Pair limits[kTablePoints] = {};
    int limitPoints = 0;
    Pair transducer[kTablePoints] = {};
    int transducerPoints = 0;
};

// Whether `line` begins with the key; of a length known when compiled, so that the
// comparison of the keys of every line is a few instructions.
template <std::size_t N> bool Starts(std::string_view line, const char (&key)[N]) {
    return line.size() >= N - 1 && std::memcmp(line.data(), key, N - 1) == 0;
}

// Reads the lines of one block of a receiver text file.
class BlockReader final {
  public:
    BlockReader(BlockRecords& records, TraceRun& scan, TraceRun& av)
        : r_(records), scan_(scan), av_(av) {}

    void operator()(std::string_view line) {
        if (line.empty())
            return;
        if (line[0] == 'f' || line[0] == 'a') {
            // Both kinds of trace line on one way, the kind chosen by data: in a file
            // whose points are out of order they alternate at random.
            const bool average = line[0] == 'a';
            static constexpr std::string_view kKeys[2][2] = {{"freq:", " lev:"},
                                                             {"avfreq:", " avlev:"}};
            const std::string_view key = kKeys[average][0];
            if (line.substr(0, key.size()) == key)
                TracePoint(line.substr(key.size()), kKeys[average][1], average ? av_ : scan_);
            return;
        }
        switch (line[0]) {
        case 'o':
            TextLine(line, "operator:", r_.header.operatorName, BlockRecords::kOperator);
            break;
        case 'e':
            TextLine(line, "eut:", r_.header.eut, BlockRecords::kEut);
            break;
        case 'd':
            if (Starts(line, "detector:")) {
                TextScan scan(line.substr(9));
                std::int32_t code;
                if (scan.Int(code)) {
                    r_.header.detector = code;
                    r_.set |= BlockRecords::kDetector;
                }
            }
            break;
        case 'r':
            TextLine(line, "remark:", r_.header.remark, BlockRecords::kRemark);
            break;
        case 's':
            if (Starts(line, "startfreq:"))
                RangeLine(line.substr(10));
            break;
        case 'l':
            if (Starts(line, "limitfilename:"))
                TextLine(line, "limitfilename:", r_.limitName, BlockRecords::kLimitName);
            else if (Starts(line, "limitfreq:"))
                TablePoint(line.substr(10), " limitlev:", r_.limits, r_.limitPoints);
            break;
        case 't':
            if (TextLine(line, "testorgan:", r_.header.testorgan, BlockRecords::kTestorgan) ||
                TextLine(line, "testplace:", r_.header.testplace, BlockRecords::kTestplace) ||
                TextLine(line, "testtime:", r_.header.testtime, BlockRecords::kTesttime) ||
                TextLine(line, "ttime:", r_.header.ttime, BlockRecords::kTtime))
                break;
            if (Starts(line, "tablefreq:"))
                FinalTest(line.substr(10), " tablelev:", 0);
            else if (Starts(line, "tablefreqav:"))
                FinalTest(line.substr(12), " tablelevav:", 1);
            else if (Starts(line, "tdrfilename:"))
                TextLine(line, "tdrfilename:", r_.transducerName, BlockRecords::kTransducerName);
            else if (Starts(line, "tdrfreq:"))
                TablePoint(line.substr(8), " tdrlev:", r_.transducer, r_.transducerPoints);
            break;
        default:
            break;
        }
    }

  private:
    // A text value is the rest of the line after the key and any blanks, blanks
    // within included (the writer writes a text as it stands), cut to its field.
    template <std::size_t K, std::size_t N>
    bool TextLine(std::string_view line, const char (&key)[K], char (&field)[N], unsigned bit) {
        if (!Starts(line, key))
            return false;
        std::string_view rest = line.substr(K - 1);
        std::size_t from = 0;
        while (from < rest.size() && IsScanSpace(rest[from]))
            ++from;
        rest.remove_prefix(from);
        while (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
        SetTextField(field, rest);
        r_.set |= bit;
        return true;
    }

    // Frequency and level of one line; false unless both numbers are there.
    static bool Pair(std::string_view rest, std::string_view key2, float& v1, float& v2) {
        TextScan scan(rest);
        return scan.Float(v1) && scan.Literal(key2) && scan.Float(v2);
    }

    static void TracePoint(std::string_view rest, std::string_view key2, TraceRun& run) {
        float f, level;
        if (Pair(rest, key2, f, level))
            run.Add(f, level);
    }

    void FinalTest(std::string_view rest, std::string_view key2, int column) {
        int& row = r_.finalTestRows[column];
        float f, level;
        if (!Pair(rest, key2, f, level))
            return;
        if (row >= kFinalTestRows)
            ++r_.finalTestRowsBeyond;
        else
            r_.finalTests[column][row++] = {f, level};
    }

    // A number that does not parse keeps its value from the previous range line of
    // the file, which may lie in another block: the line keeps what it read.
    void RangeLine(std::string_view rest) {
        if (r_.rangeLines >= 5)
            return;
        BlockRecords::Range& range = r_.ranges[r_.rangeLines++];
        TextScan scan(rest);
        range.parsed = 0;
        if (!scan.Float(range.value[0]))
            return;
        range.parsed = 1;
        if (!scan.Literal(" endfreq:") || !scan.Float(range.value[1]))
            return;
        range.parsed = 2;
        if (scan.Literal(" freqstep:") && scan.Float(range.value[2]))
            range.parsed = 3;
    }

    // The next point of a table (the limit line, or the transducer points, kept so that
    // a save writes them again): a number that does not parse leaves 0 in its place,
    // and the point still counts.
    static void TablePoint(std::string_view rest, std::string_view key2,
                           BlockRecords::Pair (&table)[kTablePoints], int& points) {
        if (points >= kTablePoints)
            return;
        TextScan scan(rest);
        float f = 0.0f, v = 0.0f;
        if (scan.Float(f) && scan.Literal(key2))
            scan.Float(v);
        table[points++] = {f, v};
    }

    BlockRecords& r_;
    TraceRun& scan_;
    TraceRun& av_;
};

// The counters that number the lines across the blocks of one file.
struct FileCounters {
    int rangeLines = 0;
    float range[3] = {0.0f, 0.0f, 0.0f};
    int finalTestRows[2] = {0, 0};
    int limitPoints = 0;
    int transducerPoints = 0;
};

// Puts what one block brought into the records, after the blocks before it.
void Apply(const BlockRecords& b, FileCounters& n, MeasurementParams& params, DataStore& store) {
    TestHeader& h = store.testHeader;
    const auto copy = [&](unsigned bit, auto& to, const auto& from) {
        if (b.set & bit)
            std::memcpy(to, from, sizeof to);
    };
    copy(BlockRecords::kOperator, h.operatorName, b.header.operatorName);
    copy(BlockRecords::kTestorgan, h.testorgan, b.header.testorgan);
    copy(BlockRecords::kEut, h.eut, b.header.eut);
    copy(BlockRecords::kTestplace, h.testplace, b.header.testplace);
    copy(BlockRecords::kTesttime, h.testtime, b.header.testtime);
    copy(BlockRecords::kTtime, h.ttime, b.header.ttime);
    copy(BlockRecords::kRemark, h.remark, b.header.remark);
    // The names of the file's own tables are those in force while it is shown; the
    // settings keep the engineer's choice.
    copy(BlockRecords::kLimitName, store.namesInForce.limitName, b.limitName);
    copy(BlockRecords::kTransducerName, store.namesInForce.transducerName, b.transducerName);
    if (b.set & BlockRecords::kDetector)
        h.detector = b.header.detector;

    for (int k = 0; k < b.rangeLines && n.rangeLines < 5; ++k) {
        const BlockRecords::Range& line = b.ranges[k];
        for (int i = 0; i < line.parsed; ++i)
            n.range[i] = line.value[i];
        if (n.rangeLines == 0) {
            params.startFreq = n.range[0];
            params.stopFreq = n.range[1];
            params.freqStep = n.range[2];
        } else {
            params.rangeStart[n.rangeLines - 1] = n.range[0];
            params.rangeStop[n.rangeLines - 1] = n.range[1];
            params.rangeStep[n.rangeLines - 1] = n.range[2];
        }
        ++n.rangeLines;
    }
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < b.finalTestRows[c]; ++k) {
            if (n.finalTestRows[c] >= kFinalTestRows) {
                ++store.finalTestRowsDropped;
                continue;
            }
            store.finalTests.finalTestFreq[n.finalTestRows[c]][c] = b.finalTests[c][k].freq;
            store.finalTests.finalTestLevel[n.finalTestRows[c]][c] = b.finalTests[c][k].level;
            ++n.finalTestRows[c];
        }
    }
    store.finalTestRowsDropped += b.finalTestRowsBeyond;
    for (int k = 0; k < b.limitPoints && n.limitPoints < kTablePoints; ++k, ++n.limitPoints) {
        store.limits.limitFreq[n.limitPoints] = b.limits[k].freq;
        store.limits.limitLevel[n.limitPoints] = b.limits[k].level;
    }
    for (int k = 0; k < b.transducerPoints && n.transducerPoints < kTablePoints;
         ++k, ++n.transducerPoints) {
        store.pkqpTransducer.freq[n.transducerPoints] = b.transducer[k].freq;
        store.pkqpTransducer.factor[n.transducerPoints] = b.transducer[k].level;
    }
}

// Room made in a trace for the points of a read, which become part of the trace when
// the read commits them (a read that fails on its way leaves none of them).
class TraceRoom final {
  public:
    TraceRoom(SpectrumTrace& trace, std::size_t count)
        : trace_(trace), room_(trace.BeginAppend(count)) {}
    ~TraceRoom() {
        if (!committed_)
            trace_.EndAppend(0, true);
    }
    TraceRoom(const TraceRoom&) = delete;
    TraceRoom& operator=(const TraceRoom&) = delete;

    SpectrumTrace::Point* data() const { return room_.data(); }
    // Runs of points side by side in the room, each at its place, in file order: they
    // move together and are then the points of the read.
    void Commit(std::span<const TraceRun* const> runs) {
        std::size_t used = 0;
        bool ascending = true;
        const SpectrumTrace::Point* last = nullptr;
        for (const TraceRun* run : runs) {
            if (run->used == 0)
                continue;
            if (run->slots != room_.data() + used)
                std::memmove(room_.data() + used, run->slots, run->used * sizeof *run->slots);
            ascending = ascending && run->ascending && (!last || last->freq < room_[used].freq);
            used += run->used;
            last = &room_[used - 1];
        }
        trace_.EndAppend(used, ascending);
        committed_ = true;
    }

  private:
    SpectrumTrace& trace_;
    std::span<SpectrumTrace::Point> room_;
    bool committed_ = false;
};

// At most this many points of a trace fit into `bytes`: each needs a line of at least
// `shortest` bytes ("freq:1lev:1") and a line end, but for the last.
std::size_t PointsAtMost(std::uint64_t bytes, std::size_t shortest) {
    return static_cast<std::size_t>((bytes + 1) / (shortest + 1)) + 1;
}

// Below this a file is read on one thread, in one pass.
constexpr std::uint64_t kParallelBytes = 2u << 20;
// The bytes that make one more thread pay.
constexpr std::uint64_t kBytesPerThread = 1u << 20;
// Each thread costs its buffers and stack, some 100 KiB; beyond this many the reading
// runs into the speed of memory anyway.
constexpr unsigned kMaxThreads = 16;
// More blocks than threads, so that a thread held up elsewhere delays no other.
constexpr unsigned kBlocksPerThread = 4;

unsigned ThreadsFor(std::uint64_t bytes) {
    if (bytes < kParallelBytes)
        return 1;
    const std::uint64_t byLength = bytes / kBytesPerThread;
    return static_cast<unsigned>(std::min<std::uint64_t>({UsableCpus(), kMaxThreads, byLength}));
}

// Counts, among the bytes [p, p + n), the line ends followed by an "f" and by an "a":
// the lines after them are all that can begin with "freq:" and with "avfreq:" (no other
// key begins with either letter). Reads p[n] as well. Sixteen bytes at a time where the
// processor has the instructions for it: this runs over the whole file before it is
// read, so it must cost little beside reading the bytes.
void CountTraceLineStarts(const char* p, std::size_t n, std::size_t (&counts)[2]) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i f = _mm_set1_epi8('f');
    const __m128i a = _mm_set1_epi8('a');
    for (; i + 16 <= n; i += 16) {
        const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lineEnd)));
        if (ends == 0)
            continue;
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        // Few bits are set: counting them one by one beats a population count, which
        // without its instruction is a call.
        for (unsigned m = ends & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, f)));
             m != 0; m &= m - 1)
            ++counts[0];
        for (unsigned m = ends & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, a)));
             m != 0; m &= m - 1)
            ++counts[1];
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n') {
            counts[0] += p[i + 1] == 'f';
            counts[1] += p[i + 1] == 'a';
        }
    }
}

// A file or a buffer, as the reader walks the lines of its blocks. CountTraceLines
// gives, for the lines that begin in [begin, end), at least as many as begin with
// "freq:" and with "avfreq:" - exactly as many in a file of nothing but such lines and
// the keys of the format.
struct FileSource {
    const InputFile& file;
    std::uint64_t Size() const { return file.Length(); }
    template <typename OnLine>
    void Walk(std::uint64_t begin, std::uint64_t end, OnLine&& onLine) const {
        ForEachLineIn(file, begin, end, onLine);
    }
    void CountTraceLines(std::uint64_t begin, std::uint64_t end, std::size_t (&counts)[2]) const {
        if (begin >= end)
            return;
        // Small reads: every thread holds its buffer, and counting needs no whole lines.
        char buffer[16 << 10];
        // The line ends from begin - 1 to end - 2, each with the byte after it.
        std::uint64_t at = begin == 0 ? 0 : begin - 1;
        if (begin == 0 && file.ReadAt(0, buffer, 1) == 1) {
            counts[0] += buffer[0] == 'f';
            counts[1] += buffer[0] == 'a';
        }
        while (at + 1 < end) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer - 1, end - 1 - at));
            const std::size_t got = file.ReadAt(at, buffer, n + 1);
            if (got < 2)
                return;
            CountTraceLineStarts(buffer, got - 1, counts);
            at += got - 1;
        }
    }
};

struct BufferSource {
    std::string_view text;
    std::uint64_t Size() const { return text.size(); }
    template <typename OnLine>
    void Walk(std::uint64_t begin, std::uint64_t end, OnLine&& onLine) const {
        ForEachLineIn(text, static_cast<std::size_t>(begin), static_cast<std::size_t>(end), onLine);
    }
    void CountTraceLines(std::uint64_t begin, std::uint64_t end, std::size_t (&counts)[2]) const {
        if (begin >= end)
            return;
        if (begin == 0) {
            counts[0] += text[0] == 'f';
            counts[1] += text[0] == 'a';
        }
        const std::size_t from = begin == 0 ? 0 : static_cast<std::size_t>(begin - 1);
        if (end - 1 > from)
            CountTraceLineStarts(text.data() + from, static_cast<std::size_t>(end - 1) - from,
                                 counts);
    }
};

// One block: the file's bytes from `begin` to `end` (the lines that begin there), its
// trace lines, and what it brings.
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::size_t traceLines[2] = {0, 0};
    TraceRun runs[2];
    BlockRecords records;
};

// Reads a receiver text file in blocks, side by side on several threads when it pays:
// a first pass counts the lines of each block that may be trace lines, so that each
// block writes its points straight into their place in the traces (which never grow by
// copying, and take only what the file brings: a line that gives no point leaves a gap
// that closes when the blocks' runs are put together); the second reads the blocks;
// then what they brought goes into the records block by block in file order.
template <typename Source>
void ReadBlocks(const Source& source, const TextReadPlan& plan, MeasurementParams& params,
                DataStore& store) {
    store.textHeaderLoaded = true;
    const std::uint64_t size = source.Size();
    const unsigned threads = std::max(1u, plan.threads ? plan.threads : ThreadsFor(size));
    std::uint64_t blockBytes = plan.blockBytes;
    if (blockBytes == 0) {
        blockBytes = size;
        if (threads > 1) {
            const std::uint64_t share = size / (threads * kBlocksPerThread) + 1;
            blockBytes = (share + kLineReadBytes - 1) / kLineReadBytes * kLineReadBytes;
        }
    }
    const std::size_t blockCount =
        size == 0 ? 1 : static_cast<std::size_t>((size + blockBytes - 1) / blockBytes);
    FileCounters counters;

    if (blockCount == 1) {
        auto records = std::make_unique<BlockRecords>();
        TraceRoom scan(store.scanTrace, PointsAtMost(size, 11));
        TraceRoom av(store.avTrace, PointsAtMost(size, 15));
        TraceRun runs[2];
        runs[0] = {scan.data(), PointsAtMost(size, 11)};
        runs[1] = {av.data(), PointsAtMost(size, 15)};
        BlockReader reader(*records, runs[0], runs[1]);
        source.Walk(0, size, reader);
        const TraceRun* scanRuns[] = {&runs[0]};
        const TraceRun* avRuns[] = {&runs[1]};
        scan.Commit(scanRuns);
        av.Commit(avRuns);
        Apply(*records, counters, params, store);
        return;
    }

    std::vector<Block> blocks(blockCount);
    for (std::size_t k = 0; k < blockCount; ++k) {
        blocks[k].begin = k * blockBytes;
        blocks[k].end = std::min(size, (k + 1) * blockBytes);
    }
    // The room in the traces is made between the two passes, by the first thread while
    // the others wait.
    std::atomic<std::size_t> nextCount{0}, nextRead{0};
    std::optional<TraceRoom> scan, av;
    bool roomMade = false;
    RunTogether(threads, [&](unsigned t, unsigned, const auto& step) {
        for (std::size_t k; (k = nextCount.fetch_add(1)) < blockCount;)
            source.CountTraceLines(blocks[k].begin, blocks[k].end, blocks[k].traceLines);
        step();
        if (t == 0) {
            std::size_t total[2] = {0, 0};
            for (const Block& b : blocks) {
                total[0] += b.traceLines[0];
                total[1] += b.traceLines[1];
            }
            scan.emplace(store.scanTrace, total[0]);
            av.emplace(store.avTrace, total[1]);
            std::size_t at[2] = {0, 0};
            for (Block& b : blocks) {
                b.runs[0] = {scan->data() + at[0], b.traceLines[0]};
                b.runs[1] = {av->data() + at[1], b.traceLines[1]};
                at[0] += b.traceLines[0];
                at[1] += b.traceLines[1];
            }
            roomMade = true;
        }
        step();
        if (!roomMade)
            return;
        for (std::size_t k; (k = nextRead.fetch_add(1)) < blockCount;) {
            Block& b = blocks[k];
            BlockReader reader(b.records, b.runs[0], b.runs[1]);
            source.Walk(b.begin, b.end, reader);
        }
    });
    std::vector<const TraceRun*> runs[2];
    for (const Block& b : blocks) {
        runs[0].push_back(&b.runs[0]);
        runs[1].push_back(&b.runs[1]);
        Apply(b.records, counters, params, store);
    }
    scan->Commit(runs[0]);
    av->Commit(runs[1]);
    // Points out of order are sorted in while the threads are at hand.
    const SpectrumTrace* traces[] = {&store.scanTrace, &store.avTrace};
    SpectrumTrace::MergeParked(traces, threads);
}

} // namespace

bool BeginsWithReceiverTextKey(std::string_view line) {
    static constexpr std::string_view kKeys[] = {
        "operator:",      "testorgan:", "eut:",           "testplace:", "testtime:",
        "detector:",      "ttime:",     "remark:",        "startfreq:", "scandata:",
        "freq:",          "avfreq:",    "tabletestdata:", "tablefreq:", "tablefreqav:",
        "limitfilename:", "limitfreq:", "tdrfilename:",   "tdrfreq:"};
    for (std::string_view key : kKeys)
        if (line.substr(0, key.size()) == key)
            return true;
    return false;
}

void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store,
                      const TextReadPlan& plan) {
    ReadBlocks(FileSource{file}, plan, params, store);
}

void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store,
                            const TextReadPlan& plan) {
    ReadBlocks(BufferSource{text}, plan, params, store);
}

void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store) {
    readReceiverTextBuffer(text, params, store, TextReadPlan{});
}

void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store) {
    readReceiverText(file, params, store, TextReadPlan{});
}

bool readReceiverText(const std::string& path, MeasurementParams& params, DataStore& store) {
    InputFile file;
    if (!file.Open(path))
        return false;
    readReceiverText(file, params, store);
    return true;
}
