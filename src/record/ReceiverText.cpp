#include "record/ReceiverText.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/Parallel.h"
#include "record/PlainDecimal.h"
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

// The points of one trace that one block of lines brings, written into the room made
// for them.
struct TraceRun {
    SpectrumTrace::Point* slots = nullptr;
    std::size_t room = 0;
    std::size_t used = 0;
    bool ascending = true;    // every frequency above the one before it
    bool ordered = true;      // every frequency at least the one before it
    std::size_t skipped = 0;  // trace lines that gave no point
    std::size_t replaced = 0; // points whose level a later line at their frequency took

    void Add(float freq, float level) {
        // A value that is not a finite number within what a receiver measures is no
        // measurement: it would have no place on any axis, or draw a spike off the
        // graph. The line is told as one that could not be read.
        if (!IsMeasuredPair(freq, level)) {
            ++skipped;
            return;
        }
        // A point of the very frequency of the one before it (as the frequencies of a
        // file may repeat in single precision) takes that point's place: its level is
        // the one that counts, wherever the points go later, and the trace holds each
        // frequency once. Without a branch: in some files every other point repeats.
        const bool same = used > 0 && std::bit_cast<std::uint32_t>(slots[used - 1].freq) ==
                                          std::bit_cast<std::uint32_t>(freq);
        const std::size_t at = used - same;
        // The room holds as many points as the bytes read can bring, whatever they are:
        // a point beyond it would be lost without a word, so a debug build stops here.
        assert(at < room && "more trace points than their bytes can hold");
        if (at == room)
            return;
        ascending &= at == 0 || slots[at - 1].freq < freq;
        ordered &= at == 0 || slots[at - 1].freq <= freq;
        slots[at] = {freq, level};
        used = at + 1;
        replaced += same;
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
    std::vector<FinalTestPoint> finalTests[2];
    Pair limits[kTablePoints] = {};
    int limitPoints = 0;
    Pair transducer[kTablePoints] = {};
    int transducerPoints = 0;
};

// Whether `line` begins with `key`, a key of a few bytes chosen at run time: byte by
// byte, which for so few costs less than a call of memcmp.
inline bool BeginsWith(std::string_view line, std::string_view key) {
    if (line.size() < key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (line[i] != key[i])
            return false;
    return true;
}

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

    // Reads every line of `text`. The trace lines as the writer writes them, most of a
    // file, are read in one go with their line end, found by the numbers' own end; any
    // other line is read the general way, to the same result.
    void Walk(std::string_view text) {
        if constexpr (kEnd != '\n') {
            ForEachLine<kEnd>(text, *this);
        } else {
            const char* p = text.data();
            const char* const end = p + text.size();
            while (p < end) {
                if (const char* next = TraceLineAt(p, end)) {
                    p = next;
                    continue;
                }
                const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                const char* const stop = nl ? static_cast<const char*>(nl) + 1 : end;
                ForEachLine<kEnd>(std::string_view(p, static_cast<std::size_t>(stop - p)), *this);
                p = stop;
            }
        }
    }

  private:
    // "freq:F lev:L" or "avfreq:F avlev:L" at `p`, both numbers plain, and right after
    // them the line end (LF or CR LF): its point is taken, and the next line's start
    // returned. Null for every other line, which then goes the general way: for these
    // lines it reads the same numbers.
    const char* TraceLineAt(const char* p, const char* end) {
        if (*p == 'f')
            return PointLine(p, end, "freq:", " lev:", scan_);
        if (*p == 'a')
            return PointLine(p, end, "avfreq:", " avlev:", av_);
        return nullptr;
    }

    template <std::size_t K1, std::size_t K2>
    static const char* PointLine(const char* p, const char* end, const char (&key1)[K1],
                                 const char (&key2)[K2], TraceRun& run) {
        const char* q = p;
        float freq, level;
        if (!KeyAt(q, end, key1) || !PlainDecimal(q, end, freq) || !KeyAt(q, end, key2) ||
            !PlainDecimal(q, end, level))
            return nullptr;
        if (q != end && *q == '\n')
            ++q;
        else if (end - q >= 2 && q[0] == '\r' && q[1] == '\n')
            q += 2;
        else
            return nullptr;
        run.Add(freq, level);
        return q;
    }

    // Whether the bytes at `q` begin with the key, a key known when compiled (so that
    // the comparison is a few instructions); moves past it if so.
    template <std::size_t N>
    static bool KeyAt(const char*& q, const char* end, const char (&key)[N]) {
        if (static_cast<std::size_t>(end - q) < N - 1 || std::memcmp(q, key, N - 1) != 0)
            return false;
        q += N - 1;
        return true;
    }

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
            if (BeginsWith(line, key))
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

    // Frequency and level of one line; false unless both numbers are there. Lines as
    // the writer writes them are read on the short way; any other goes the way of %f.
    static bool Pair(std::string_view rest, std::string_view key2, float& v1, float& v2) {
        const char* p = rest.data();
        const char* const end = p + rest.size();
        if (PlainDecimal(p, end, v1) &&
            BeginsWith(std::string_view(p, static_cast<std::size_t>(end - p)), key2)) {
            p += key2.size();
            if (PlainDecimal(p, end, v2))
                return true;
        }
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

    // Every line of a list is a row of it. A number the line does not give is no number:
    // the row stays in its place, listed and saved, and is not judged.
    void FinalTest(std::string_view rest, std::string_view key2, int column) {
        float f, level;
        if (!Pair(rest, key2, f, level)) {
            constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
            TextScan scan(rest);
            if (!scan.Float(f))
                f = level = kNone;
            else if (!scan.Literal(key2) || !scan.Float(level))
                level = kNone;
        }
        r_.finalTests[column].push_back({f, level});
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
    int limitPoints = 0;
    int transducerPoints = 0;
};

// The main trace's detector by a detector code. Peak and average measured together
// leave the peak in the main trace; a code the receiver does not define states none.
MainDetector MainDetectorOfCode(std::int32_t code) {
    using MainDetector = MainDetector;
    switch (code) {
    case kDetectorAverage:
        return MainDetector::Average;
    case kDetectorQuasiPeak:
        return MainDetector::QuasiPeak;
    case kDetectorPeak:
    case kDetectorPeakAverage:
        return MainDetector::Peak;
    default:
        return MainDetector::Unknown;
    }
}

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
    if (b.set & BlockRecords::kDetector) {
        h.detector = b.header.detector;
        store.mainDetector = MainDetectorOfCode(b.header.detector);
    }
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
    for (int c = 0; c < 2; ++c)
        store.finalTests.rows[c].insert(store.finalTests.rows[c].end(), b.finalTests[c].begin(),
                                        b.finalTests[c].end());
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
    // The first `used` points of the room, in file order, become the points of the read;
    // `replaced` points given before them were put together with them already.
    void Commit(std::size_t used, bool ascending, std::size_t replaced = 0) {
        trace_.EndAppend(used, ascending, replaced);
        committed_ = true;
    }

  private:
    SpectrumTrace& trace_;
    std::span<SpectrumTrace::Point> room_;
    bool committed_ = false;
};

// At most this many points of a trace fit into `bytes`: each needs a line of at least
// `shortest` bytes ("freq:1lev:1") and a line end, but for the last. The lines that
// begin in a run of bytes begin at distinct offsets there, so no content of the bytes
// can bring more.
std::size_t PointsAtMost(std::uint64_t bytes, std::size_t shortest) {
    return static_cast<std::size_t>((bytes + 1) / (shortest + 1)) + 1;
}
constexpr std::size_t kShortestScanLine = 11;    // "freq:1lev:1"
constexpr std::size_t kShortestAverageLine = 15; // "avfreq:1avlev:1"

// A thread for every 8 MiB of a file, some 300,000 points.
constexpr std::uint64_t kBytesPerThread = 8u << 20;
// More blocks than threads, so that a thread held up elsewhere delays no other.
constexpr unsigned kBlocksPerThread = 4;
// A block's points wait in a room of their own until the blocks before it are read and
// their place in the trace is known: small blocks keep that memory small beside the
// traces (a few blocks a thread), and its rooms are used again and again.
constexpr std::uint64_t kMaxBlockBytes = 64u << 10;
// How far past the first block not yet in place a thread may begin one: a thread held
// up on a busy machine must not make the others hold the points of the whole file.
constexpr unsigned kBlocksAheadPerThread = 2;

// Of a line put together from pieces (from reads, from blocks), the bytes kept: one more
// than a line is handed over with, so that a CR before its LF still comes off a line
// as long as that, and a longer one is cut just as the walk of the bytes in memory
// cuts it.
constexpr std::size_t kKeptLineBytes = kMaxLineBytes + 1;

void AppendKept(std::string& line, std::string_view bytes) {
    if (line.size() < kKeptLineBytes)
        line.append(bytes.substr(0, kKeptLineBytes - line.size()));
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

// The bytes of one block as its reading finds them: the lines that begin and end in it
// go to the reader; the ends of the lines that run across its borders are kept, and
// are put together with those of the blocks beside it when the blocks take their place
// in file order.
struct BlockText {
    // A line end lies in the block (or it begins the file, where a line begins).
    bool hasEnd = false;
    std::string head; // before the first line end: the end of a line begun before
    std::string tail; // after the last line end: the start of a line that goes on
};

// A file or a buffer, as the reader reads its blocks: `ReadBlock` reads the bytes
// [begin, end) once each and no other.
struct FileSource {
    const InputFile& file;
    std::uint64_t Size() const { return file.Length(); }
    bool LinesEndAtCr() const {
        std::string head(kLineEndProbeBytes + 1, '\0');
        head.resize(file.ReadAt(0, head.data(), head.size()));
        return ::LinesEndAtCr(head, head.size() == Size());
    }
    template <char kEnd, typename OnLine>
    void ReadBlock(std::uint64_t begin, std::uint64_t end, BlockText& b, OnLine& onLine) const {
        b.hasEnd = begin == 0;
        line_walk::Buffer buffer(kLineReadBytes);
        std::size_t kept = 0; // bytes of an unfinished line at the start of the buffer
        bool cut = false;     // that line has reached kKeptLineBytes: the rest is skipped
        for (std::uint64_t at = begin; at < end;) {
            // Reads aligned to their size, as the file's pages lie.
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(kLineReadBytes - at % kLineReadBytes, end - at));
            buffer.MakeRoom(kept);
            char* const fresh = buffer.data() + kept;
            const std::size_t got = file.ReadAt(at, fresh, want);
            if (got == 0)
                break; // the file became shorter while it was read
            at += got;
            const char* from = buffer.data(); // where the unfinished line begins
            const char* const stop = fresh + got;
            if (!b.hasEnd) {
                const char* nl = static_cast<const char*>(std::memchr(fresh, kEnd, got));
                AppendKept(b.head, std::string_view(
                                       fresh, static_cast<std::size_t>((nl ? nl : stop) - fresh)));
                if (!nl)
                    continue;
                b.hasEnd = true;
                from = nl + 1;
            }
            const char* newBytes = std::max<const char*>(from, fresh);
            if (cut) {
                const char* nl = static_cast<const char*>(
                    std::memchr(newBytes, kEnd, static_cast<std::size_t>(stop - newBytes)));
                if (!nl)
                    continue;
                onLine.Walk(std::string_view(buffer.data(), kept));
                cut = false;
                kept = 0;
                from = newBytes = nl + 1;
            }
            if (const void* last =
                    memrchr(newBytes, kEnd, static_cast<std::size_t>(stop - newBytes))) {
                const char* lastEnd = static_cast<const char*>(last) + 1;
                onLine.Walk(std::string_view(from, static_cast<std::size_t>(lastEnd - from)));
                from = lastEnd;
            }
            kept = static_cast<std::size_t>(stop - from);
            if (kept >= kKeptLineBytes) {
                kept = kKeptLineBytes;
                cut = true;
            }
            std::memmove(buffer.data(), from, kept);
        }
        b.tail.assign(buffer.data(), b.hasEnd ? kept : 0);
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
    void ReadBlock(std::uint64_t begin, std::uint64_t end, BlockText& b, OnLine& onLine) const {
        const std::string_view bytes =
            text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
        std::size_t first = 0; // where the block's first line begins
        if (begin > 0) {
            const std::size_t at = bytes.find(kEnd);
            AppendKept(b.head, bytes.substr(0, at));
            if (at == std::string_view::npos)
                return;
            first = at + 1;
        }
        b.hasEnd = true;
        const std::size_t last = bytes.rfind(kEnd);
        const std::size_t rest = last == std::string_view::npos || last < first ? first : last + 1;
        onLine.Walk(bytes.substr(first, rest - first));
        AppendKept(b.tail, bytes.substr(rest));
    }
};

// The copy of the points of one block to their place in a trace.
struct Move {
    SpectrumTrace::Point* to;
    const SpectrumTrace::Point* from;
    std::size_t count;
};

// Where the points of one trace go as the blocks take their place in file order: the
// room made in the trace, how much of it is taken, and whether the points so far
// ascend (told by the points as they come: those of the blocks before may still be on
// their way to the room).
struct TracePlacing {
    SpectrumTrace::Point* room = nullptr;
    std::size_t size = 0;
    std::size_t used = 0;
    bool ascending = true;
    bool ordered = true;          // no frequency below the one before it
    float last = 0.0f;            // the frequency of the last point taken
    std::size_t replaced = 0;     // points put together with the one before them
    std::vector<PointRun> runs{}; // where the points of each run taken go
    // Levels that points already taken get from the first point of a later block at
    // their very frequency, written once every point is in its place.
    struct LateLevel {
        SpectrumTrace::Point* at;
        float level;
    };
    std::vector<LateLevel> lateLevels{};

    TraceRun Rest() const { return {room + used, size - used}; }
    // Takes the room for the points of `run` after those taken; returns the copy that
    // puts them there (none for a run read into its place already).
    Move Take(const TraceRun& run) {
        SpectrumTrace::Point* at = room + used;
        const bool inPlace = run.slots == at;
        replaced += run.replaced;
        const SpectrumTrace::Point* from = run.slots;
        std::size_t count = run.used;
        if (count > 0 && used > 0 &&
            std::bit_cast<std::uint32_t>(last) == std::bit_cast<std::uint32_t>(from[0].freq)) {
            // Its first point has the frequency of the last point taken, as if the two
            // had come in one block.
            lateLevels.push_back({at - 1, from[0].level});
            ++replaced;
            ++from;
            --count;
            if (inPlace && count > 0)
                std::memmove(at, from, count * sizeof *at);
        }
        if (count > 0) {
            ascending = ascending && run.ascending && (used == 0 || last < from[0].freq);
            ordered = ordered && run.ordered && (used == 0 || last <= from[0].freq);
            last = from[count - 1].freq;
            used += count;
            runs.push_back({at, count});
        }
        return {at, inPlace ? at : from, inPlace ? 0 : count};
    }
    // The points taken become the trace's. Points in order whose frequencies are equal
    // but for the sign of a zero are put together on the threads, each once with its
    // last level, instead of one by one by the trace.
    void CommitTo(TraceRoom& trace, unsigned threads) {
        for (const LateLevel& late : lateLevels)
            late.at->level = late.level;
        if (!ascending && ordered) {
            const std::size_t kept = KeepEachFrequencyOnce(room, runs, threads);
            trace.Commit(kept, true, replaced + used - kept);
            return;
        }
        trace.Commit(used, ascending, replaced);
    }
};

// A room for the points of one block while it waits for its place.
struct BlockRoom {
    std::unique_ptr<SpectrumTrace::Point[]> points[2];
};

// One block: the file's bytes from `begin` to `end`, and what they bring.
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool read = false;
    BlockText text;
    TraceRun runs[2];
    std::unique_ptr<BlockRoom> room;
    std::unique_ptr<BlockRecords> records;
};

// Reads a receiver text file whose lines end at `kEnd` in one pass, in blocks, side by
// side on several threads when it pays. Each block reads its bytes and no others: its
// points into a room of its own (or, a file of one block, straight into the traces),
// the rest into records of its own. As soon as the blocks before it have taken their
// place, a block takes its place in file order: the line across its border with the
// block before is put together and read, what the block brought goes into the records,
// and its points are moved to their place in the traces, which then neither grow by
// copying nor hold room that points could overflow. Returns the trace lines that gave
// no point.
template <char kEnd, typename Source>
std::size_t ReadBlocks(const Source& source, const TextReadPlan& plan, MeasurementParams& params,
                       DataStore& store) {
    using Reader = BlockReader<kEnd, kEnd == '\r'>;
    const std::uint64_t size = source.Size();
    const unsigned threads =
        std::max(1u, plan.threads ? plan.threads : ReadingThreadsFor(size, kBytesPerThread));
    std::uint64_t blockBytes = plan.blockBytes;
    if (blockBytes == 0) {
        blockBytes = std::max<std::uint64_t>(size, 1);
        if (size >= kParallelReadBytes) {
            const std::uint64_t share =
                std::min(kMaxBlockBytes, size / (threads * kBlocksPerThread) + 1);
            blockBytes = (share + kLineReadBytes - 1) / kLineReadBytes * kLineReadBytes;
        }
    }
    const std::size_t blockCount =
        size == 0 ? 1 : static_cast<std::size_t>((size + blockBytes - 1) / blockBytes);
    const std::size_t blockRoom[2] = {PointsAtMost(blockBytes, kShortestScanLine),
                                      PointsAtMost(blockBytes, kShortestAverageLine)};

    TraceRoom scan(store.scanTrace, PointsAtMost(size, kShortestScanLine));
    TraceRoom av(store.avTrace, PointsAtMost(size, kShortestAverageLine));
    TracePlacing placing[2] = {{scan.data(), PointsAtMost(size, kShortestScanLine)},
                               {av.data(), PointsAtMost(size, kShortestAverageLine)}};
    std::size_t skipped = 0;
    FileCounters counters;
    std::vector<Block> blocks(blockCount);
    for (std::size_t k = 0; k < blockCount; ++k) {
        blocks[k].begin = k * blockBytes;
        blocks[k].end = std::min<std::uint64_t>(size, (k + 1) * blockBytes);
    }

    if (blockCount == 1) {
        // All of the file at once: its points go straight to their place.
        Block& b = blocks[0];
        TraceRun runs[2] = {placing[0].Rest(), placing[1].Rest()};
        auto records = std::make_unique<BlockRecords>();
        Reader reader(*records, runs[0], runs[1]);
        source.template ReadBlock<kEnd>(b.begin, b.end, b.text, reader);
        reader.Walk(b.text.tail);
        placing[0].Take(runs[0]);
        placing[1].Take(runs[1]);
        Apply(*records, counters, params, store);
        placing[0].CommitTo(scan, 1);
        placing[1].CommitTo(av, 1);
        return runs[0].skipped + runs[1].skipped;
    }

    // What the blocks share, under `lock`: the first block not yet in place, the line
    // that runs on across the borders of the blocks in place, the rooms free again.
    std::mutex lock;
    std::condition_variable placed;
    std::size_t frontier = 0;
    bool failed = false;
    std::string carried;
    std::vector<std::unique_ptr<BlockRoom>> freeRooms;
    BlockRecords joined;
    const std::size_t ahead = static_cast<std::size_t>(threads) * kBlocksAheadPerThread;

    // The line put together across the borders of the blocks in place is read, its
    // points straight into their place.
    const auto readCarried = [&] {
        joined = BlockRecords{};
        TraceRun runs[2] = {placing[0].Rest(), placing[1].Rest()};
        Reader reader(joined, runs[0], runs[1]);
        reader.Walk(carried);
        for (int t = 0; t < 2; ++t) {
            placing[t].Take(runs[t]);
            skipped += runs[t].skipped;
        }
        Apply(joined, counters, params, store);
    };
    // The line that ends in `b` (begun in the blocks before it) is read, then what `b`
    // brought goes into the records; returns the moves of its points to their place.
    const auto place = [&](Block& b, std::vector<Move>& moves) {
        AppendKept(carried, b.text.head);
        if (b.text.hasEnd) {
            readCarried();
            carried = std::move(b.text.tail);
        }
        Apply(*b.records, counters, params, store);
        b.records.reset();
        for (int t = 0; t < 2; ++t) {
            skipped += b.runs[t].skipped;
            moves.push_back(placing[t].Take(b.runs[t]));
        }
        // Let go of the pieces now (an assignment would keep what a piece held).
        const BlockText gone = std::move(b.text);
    };

    RunOnThreads(threads, blockCount, [&](std::size_t k) {
        Block& b = blocks[k];
        try {
            {
                std::unique_lock<std::mutex> held(lock);
                placed.wait(held, [&] { return failed || k < frontier + ahead; });
                if (failed)
                    return;
                if (!freeRooms.empty()) {
                    b.room = std::move(freeRooms.back());
                    freeRooms.pop_back();
                }
            }
            if (!b.room) {
                // Left unwritten until points come: a room costs only what it holds.
                b.room = std::make_unique<BlockRoom>();
                for (int t = 0; t < 2; ++t)
                    b.room->points[t].reset(new SpectrumTrace::Point[blockRoom[t]]);
            }
            b.runs[0] = {b.room->points[0].get(), blockRoom[0]};
            b.runs[1] = {b.room->points[1].get(), blockRoom[1]};
            b.records = std::make_unique<BlockRecords>();
            Reader reader(*b.records, b.runs[0], b.runs[1]);
            source.template ReadBlock<kEnd>(b.begin, b.end, b.text, reader);

            std::vector<Move> moves;
            std::vector<std::unique_ptr<BlockRoom>> done;
            {
                const std::lock_guard<std::mutex> held(lock);
                b.read = true;
                const std::size_t was = frontier;
                for (; frontier < blockCount && blocks[frontier].read; ++frontier) {
                    place(blocks[frontier], moves);
                    done.push_back(std::move(blocks[frontier].room));
                }
                if (frontier == blockCount)
                    readCarried(); // the last line of the file may have no line end
                if (frontier != was)
                    placed.notify_all();
            }
            for (const Move& m : moves)
                if (m.count > 0)
                    std::memcpy(m.to, m.from, m.count * sizeof *m.from);
            if (!done.empty()) {
                const std::lock_guard<std::mutex> held(lock);
                for (auto& room : done)
                    freeRooms.push_back(std::move(room));
            }
        } catch (...) {
            const std::lock_guard<std::mutex> held(lock);
            failed = true;
            placed.notify_all();
            throw;
        }
    });
    freeRooms.clear();
    placing[0].CommitTo(scan, threads);
    placing[1].CommitTo(av, threads);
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
