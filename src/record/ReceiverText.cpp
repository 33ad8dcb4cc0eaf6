#include "record/ReceiverText.h"

#include <algorithm>
#include <atomic>
#include <bit>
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

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/Parallel.h"
#include "record/ReceiverTextRead.h"
#include "record/TextField.h"
#include "record/TextScan.h"

namespace {

// Whether both values are finite numbers within ±kMaxMeasuredValue: on the magnitudes
// bits, where NaN and the infinities lie above every finite number, in one test.
bool IsMeasuredPair(float a, float b) {
    static constexpr std::uint32_t kLimit = std::bit_cast<std::uint32_t>(kMaxMeasuredValue);
    const std::uint32_t magnitudes[] = {std::bit_cast<std::uint32_t>(a) & 0x7FFFFFFFu,
                                        std::bit_cast<std::uint32_t>(b) & 0x7FFFFFFFu};
    return ((magnitudes[0] > kLimit) | (magnitudes[1] > kLimit)) == 0;
}

// The points of one trace that one block of lines brings, written in place into the
// room the trace made for them.
struct TraceRun {
    SpectrumTrace::Point* slots = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
    bool ascending = true;   // every frequency above the one before it
    std::size_t skipped = 0; // trace lines that gave no point

    void Add(float freq, float level) {
        // A value that is not a finite number within what a receiver measures is no
        // measurement: it would have no place on any axis, or draw a spike off the
        // graph. The line is told as one that could not be read.
        if (!IsMeasuredPair(freq, level)) {
            ++skipped;
            return;
        }
        // The room is all there is: more points than it holds can only come from a
        // file that changed while it was read.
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
        kLevelUnit = 1u << 10,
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
    char levelUnit[kLevelUnitField] = {};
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

// Reads the lines of one block of a receiver text file whose lines end at `kEnd`.
// With `kCutAtLf` (a file whose lines end at CR) an LF within a line ends a line too.
// A file whose lines end at LF keeps a CR within a line as a blank, as the C library
// reads it: looking for one in every line would cost the reading of every file.
template <char kEnd, bool kCutAtLf> class BlockReader final {
  public:
    BlockReader(BlockRecords& records, TraceRun& scan, TraceRun& av)
        : r_(records), scan_(scan), av_(av) {}

    void operator()(std::string_view line) {
        if constexpr (kCutAtLf) {
            for (std::size_t at; (at = line.find('\n')) != std::string_view::npos;) {
                Line(line.substr(0, at));
                line.remove_prefix(at + 1);
            }
        }
        Line(line);
    }

  private:
    void Line(std::string_view line) {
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
            else if (Starts(line, "levelunit:"))
                TextLine(line, "levelunit:", r_.levelUnit, BlockRecords::kLevelUnit);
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
        else
            ++run.skipped;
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
    if (b.set & BlockRecords::kLevelUnit)
        store.levelUnit = std::string(GetTextField(b.levelUnit));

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

// What the first pass over a block finds: for the lines that begin in it, at least as
// many as begin with "freq:" and with "avfreq:" (exactly as many in a file of nothing
// but such lines and the keys of the format), and, in a file whose lines end at CR,
// whether an LF cuts a line too.
struct LineStarts {
    std::size_t traceLines[2] = {0, 0};
    bool mixed = false;
};

// Counts, among the bytes [p, p + n), the line ends (`kEnd`) followed by an "f" and by
// an "a": the lines after them are all that can begin with "freq:" and with "avfreq:"
// (no other key begins with either letter); where lines end at CR, it tells the LFs.
// Reads p[n] as well. Sixteen bytes at a time where the processor has the instructions
// for it: this runs over the whole file before it is read, so it must cost little
// beside reading the bytes.
template <char kEnd> void CountLineStarts(const char* p, std::size_t n, LineStarts& found) {
    constexpr bool kCr = kEnd == '\r';
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8(kEnd);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i f = _mm_set1_epi8('f');
    const __m128i a = _mm_set1_epi8('a');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if constexpr (kCr)
            found.mixed = found.mixed || _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)) != 0;
        const unsigned ends =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)));
        if (ends == 0)
            continue;
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        // Few bits are set: counting them one by one beats a population count, which
        // without its instruction is a call.
        for (unsigned m = ends & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, f)));
             m != 0; m &= m - 1)
            ++found.traceLines[0];
        for (unsigned m = ends & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, a)));
             m != 0; m &= m - 1)
            ++found.traceLines[1];
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == kEnd) {
            found.traceLines[0] += p[i + 1] == 'f';
            found.traceLines[1] += p[i + 1] == 'a';
        }
        if (kCr && p[i] == '\n')
            found.mixed = true;
    }
}

// Whether the first line end of a file that begins with `head` is a CR alone: the file
// comes from an old Mac, and all its lines end so. `whole`: `head` is all of the file.
bool LinesEndAtCr(std::string_view head, bool whole) {
    const std::size_t at = head.find_first_of("\r\n");
    if (at == std::string_view::npos || head[at] == '\n')
        return false;
    return at + 1 < head.size() ? head[at + 1] != '\n' : whole;
}

// How much of the start of a file tells its line ends.
constexpr std::size_t kLineEndProbeBytes = 64 << 10;

// A file or a buffer, as the reader walks the lines of its blocks; CountLines finds
// the LineStarts of the lines that begin in [begin, end).
struct FileSource {
    const InputFile& file;
    std::uint64_t Size() const { return file.Length(); }
    bool LinesEndAtCr() const {
        std::string head(kLineEndProbeBytes + 1, '\0');
        head.resize(file.ReadAt(0, head.data(), head.size()));
        return ::LinesEndAtCr(head, head.size() == Size());
    }
    template <char kEnd, typename OnLine>
    void Walk(std::uint64_t begin, std::uint64_t end, OnLine&& onLine) const {
        ForEachLineIn<kEnd>(file, begin, end, onLine);
    }
    template <char kEnd>
    void CountLines(std::uint64_t begin, std::uint64_t end, LineStarts& found) const {
        if (begin >= end)
            return;
        // Small reads: every thread holds its buffer, and counting needs no whole lines.
        char buffer[16 << 10];
        // The line ends from begin - 1 to end - 2, each with the byte after it.
        std::uint64_t at = begin == 0 ? 0 : begin - 1;
        if (begin == 0 && file.ReadAt(0, buffer, 1) == 1) {
            found.traceLines[0] += buffer[0] == 'f';
            found.traceLines[1] += buffer[0] == 'a';
        }
        while (at + 1 < end) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer - 1, end - 1 - at));
            const std::size_t got = file.ReadAt(at, buffer, n + 1);
            if (got < 2)
                return;
            CountLineStarts<kEnd>(buffer, got - 1, found);
            at += got - 1;
        }
    }
};

struct BufferSource {
    std::string_view text;
    std::uint64_t Size() const { return text.size(); }
    bool LinesEndAtCr() const {
        return ::LinesEndAtCr(text.substr(0, kLineEndProbeBytes + 1),
                              text.size() <= kLineEndProbeBytes + 1);
    }
    template <char kEnd, typename OnLine>
    void Walk(std::uint64_t begin, std::uint64_t end, OnLine&& onLine) const {
        ForEachLineIn<kEnd>(text, static_cast<std::size_t>(begin), static_cast<std::size_t>(end),
                            onLine);
    }
    template <char kEnd>
    void CountLines(std::uint64_t begin, std::uint64_t end, LineStarts& found) const {
        if (begin >= end)
            return;
        if (begin == 0) {
            found.traceLines[0] += text[0] == 'f';
            found.traceLines[1] += text[0] == 'a';
        }
        const std::size_t from = begin == 0 ? 0 : static_cast<std::size_t>(begin - 1);
        if (end - 1 > from)
            CountLineStarts<kEnd>(text.data() + from, static_cast<std::size_t>(end - 1) - from,
                                  found);
    }
};

// One block: the file's bytes from `begin` to `end` (the lines that begin there), its
// line starts, and what it brings.
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    LineStarts starts;
    TraceRun runs[2];
    BlockRecords records;
};

// Reads the whole file as one block, on this thread: the room in the traces is what
// the file's length can hold, so that lines may end in any way.
template <char kEnd, typename Source>
std::size_t ReadOneBlock(const Source& source, MeasurementParams& params, DataStore& store) {
    const std::uint64_t size = source.Size();
    auto records = std::make_unique<BlockRecords>();
    TraceRoom scan(store.scanTrace, PointsAtMost(size, 11));
    TraceRoom av(store.avTrace, PointsAtMost(size, 15));
    TraceRun runs[2];
    runs[0] = {scan.data(), PointsAtMost(size, 11)};
    runs[1] = {av.data(), PointsAtMost(size, 15)};
    BlockReader<kEnd, kEnd == '\r'> reader(*records, runs[0], runs[1]);
    source.template Walk<kEnd>(0, size, reader);
    const TraceRun* scanRuns[] = {&runs[0]};
    const TraceRun* avRuns[] = {&runs[1]};
    scan.Commit(scanRuns);
    av.Commit(avRuns);
    FileCounters counters;
    Apply(*records, counters, params, store);
    return runs[0].skipped + runs[1].skipped;
}

// Reads a receiver text file whose lines end at `kEnd` in blocks, side by side on
// several threads when it pays: a first pass counts the lines of each block that may
// be trace lines, so that each block writes its points straight into their place in
// the traces (which never grow by copying, and take only what the file brings: a line
// that gives no point leaves a gap that closes when the blocks' runs are put
// together); the second reads the blocks; then what they brought goes into the
// records block by block in file order. Returns the trace lines that gave no point.
template <char kEnd, typename Source>
std::size_t ReadBlocks(const Source& source, const TextReadPlan& plan, MeasurementParams& params,
                       DataStore& store) {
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
    if (blockCount == 1)
        return ReadOneBlock<kEnd>(source, params, store);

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
            source.template CountLines<kEnd>(blocks[k].begin, blocks[k].end, blocks[k].starts);
        step();
        if (t == 0) {
            std::size_t total[2] = {0, 0};
            bool mixed = false;
            for (const Block& b : blocks) {
                total[0] += b.starts.traceLines[0];
                total[1] += b.starts.traceLines[1];
                mixed = mixed || b.starts.mixed;
            }
            // In a file whose lines end at CR, lines cut by LFs do not begin where the
            // count looks: such a file is read in one block.
            if (!mixed) {
                scan.emplace(store.scanTrace, total[0]);
                av.emplace(store.avTrace, total[1]);
                std::size_t at[2] = {0, 0};
                for (Block& b : blocks) {
                    b.runs[0] = {scan->data() + at[0], b.starts.traceLines[0]};
                    b.runs[1] = {av->data() + at[1], b.starts.traceLines[1]};
                    at[0] += b.starts.traceLines[0];
                    at[1] += b.starts.traceLines[1];
                }
                roomMade = true;
            }
        }
        step();
        if (!roomMade)
            return;
        for (std::size_t k; (k = nextRead.fetch_add(1)) < blockCount;) {
            Block& b = blocks[k];
            BlockReader<kEnd, false> reader(b.records, b.runs[0], b.runs[1]);
            source.template Walk<kEnd>(b.begin, b.end, reader);
        }
    });
    if (!roomMade)
        return ReadOneBlock<kEnd>(source, params, store);
    std::vector<const TraceRun*> runs[2];
    FileCounters counters;
    std::size_t skipped = 0;
    for (const Block& b : blocks) {
        runs[0].push_back(&b.runs[0]);
        runs[1].push_back(&b.runs[1]);
        skipped += b.runs[0].skipped + b.runs[1].skipped;
        Apply(b.records, counters, params, store);
    }
    scan->Commit(runs[0]);
    av->Commit(runs[1]);
    // Points out of order are sorted in while the threads are at hand.
    const SpectrumTrace* traces[] = {&store.scanTrace, &store.avTrace};
    SpectrumTrace::MergeParked(traces, threads);
    return skipped;
}

// Lines end at CR LF, at LF, or at CR alone: which of LF and CR a file ends its lines
// at is told once, by its first line end (an old Mac file ends them all at CR).
template <typename Source>
void ReadText(const Source& source, const TextReadPlan& plan, MeasurementParams& params,
              DataStore& store) {
    store.textHeaderLoaded = true;
    store.import.skippedRows += source.LinesEndAtCr()
                                    ? ReadBlocks<'\r'>(source, plan, params, store)
                                    : ReadBlocks<'\n'>(source, plan, params, store);
}

} // namespace

bool BeginsWithReceiverTextKey(std::string_view line) {
    static constexpr std::string_view kKeys[] = {
        "operator:",      "testorgan:", "eut:",           "testplace:", "testtime:",
        "detector:",      "ttime:",     "remark:",        "startfreq:", "scandata:",
        "freq:",          "avfreq:",    "tabletestdata:", "tablefreq:", "tablefreqav:",
        "limitfilename:", "limitfreq:", "tdrfilename:",   "tdrfreq:",   "levelunit:"};
    for (std::string_view key : kKeys)
        if (line.substr(0, key.size()) == key)
            return true;
    return false;
}

void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store,
                      const TextReadPlan& plan) {
    ReadText(FileSource{file}, plan, params, store);
}

void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store,
                            const TextReadPlan& plan) {
    ReadText(BufferSource{text}, plan, params, store);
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
