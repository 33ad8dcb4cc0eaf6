// Reading receiver text files in blocks: the walks of the blocks' lines, and the reader
// against the C library - every number line of a large file, read as sscanf reads it
// with the line's pattern, must give what the reader stores, from a buffer and from a
// file, on one thread and cut into blocks read side by side, with lines that straddle
// the file's reads and the blocks' boundaries.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverTextRead.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

using Rng = std::mt19937;

std::size_t Below(Rng& rng, std::size_t n) {
    return rng() % n;
}

template <std::size_t N> const char* Pick(Rng& rng, const char* const (&choices)[N]) {
    return choices[Below(rng, N)];
}

std::string Printf(const char* format, double value, int precision = -1) {
    char text[512];
    if (precision >= 0)
        std::snprintf(text, sizeof text, format, precision, value);
    else
        std::snprintf(text, sizeof text, format, value);
    return text;
}

// A frequency of a full-band sweep, 9 kHz to 6 GHz, as receivers with fine steps
// write it: eight significant digits.
std::string EightDigits(Rng& rng) {
    const double f = 0.009 * std::pow(6000.0 / 0.009, std::uniform_real_distribution<>()(rng));
    return Printf("%.*f", f, std::max(0, 7 - static_cast<int>(std::floor(std::log10(f)))));
}

float AnyFloat(Rng& rng) {
    return std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(rng),
                      static_cast<int>(Below(rng, 60)) - 30);
}

// The body of a number, without a sign: the forms the files carry and every form the
// C library reads, or reads only part of.
std::string NumberBody(Rng& rng) {
    static const char* const kOdd[] = {"inf",
                                       "INF",
                                       "Infinity",
                                       "infinit",
                                       "infix",
                                       "nan",
                                       "NaN",
                                       "nan(7)",
                                       "nanx",
                                       "na",
                                       "in",
                                       ".",
                                       "5.",
                                       ".5",
                                       "1.2.3",
                                       "1e5e3",
                                       ".e5",
                                       "1e",
                                       "2.5e+",
                                       "3E-",
                                       "1ee5",
                                       "0x",
                                       "0x.",
                                       "0xp1",
                                       "0x.p1",
                                       "0xg",
                                       "0x1p",
                                       "0x1P+",
                                       "0x1e",
                                       "0X1.8P1",
                                       "0x10",
                                       "00x1",
                                       "0",
                                       "00",
                                       "1e39",
                                       "3.4028235e38",
                                       "3.4028236e38",
                                       "3.40282357e38",
                                       "1e-40",
                                       "1.4e-45",
                                       "7e-46",
                                       "7.1e-46",
                                       "1e-50"};
    switch (Below(rng, 12)) {
    case 0:
    case 1:
    case 2:
        return EightDigits(rng);
    case 3:
    case 4:
        return Printf("%g", AnyFloat(rng)); // the writer's own form
    case 5:
        return Printf(Below(rng, 2) ? "%.*e" : "%.*E",
                      std::ldexp(AnyFloat(rng), static_cast<int>(Below(rng, 200)) - 100),
                      static_cast<int>(Below(rng, 10)));
    case 6:
        return Printf(Below(rng, 2) ? "%a" : "%A", AnyFloat(rng));
    case 7:
        return std::string(1 + Below(rng, 4), '0') + EightDigits(rng);
    case 8: {
        // Halfway between two floats, exactly and a hair either side of it.
        const float f = AnyFloat(rng);
        double mid = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        mid *= 1.0 + (static_cast<double>(Below(rng, 3)) - 1.0) * 0x1p-50;
        return Printf("%.*g", mid, 60);
    }
    case 9: {
        std::string digits;
        for (std::size_t i = 20 + Below(rng, 40); i > 0; --i)
            digits += static_cast<char>('0' + Below(rng, 10));
        digits.insert(Below(rng, digits.size()), ".");
        return digits;
    }
    default:
        return Pick(rng, kOdd);
    }
}

std::string Number(Rng& rng) {
    static const char* const kSigns[] = {"", "", "", "", "-", "-", "+", "+-", "-+", "--"};
    static const char* const kBlanks[] = {"", "", "", " ", "\t", " \v\f "};
    return std::string(Pick(rng, kBlanks)) + Pick(rng, kSigns) + NumberBody(rng);
}

// A number line: the key, the numbers with the line's literals between them (as
// written, with other white space, without the blank, or wrong), and what may follow.
// `blanks`: other white space before a literal (a CR, where it ends no line).
std::string NumberLine(Rng& rng, std::string_view key, const std::vector<std::string>& literals,
                       const char* blanks = "\t \r") {
    std::string line(key);
    line += Number(rng);
    for (const std::string& literal : literals) {
        switch (Below(rng, 12)) {
        case 0:
            line += literal.substr(1);
            break;
        case 1:
            line += blanks + literal.substr(1) + "  ";
            break;
        case 2:
            line += literal.substr(0, literal.size() - 2) + ";";
            break;
        case 3:
            continue; // the rest of the line is missing
        default:
            line += literal;
        }
        line += Number(rng);
    }
    static const char* const kTails[] = {"", "", "", " ", " x", "x", "e", "7", ".5"};
    line += Pick(rng, kTails);
    // Where a CR ends no line, what follows it is still part of this one, even a
    // trace line.
    if (std::strchr(blanks, '\r') && Below(rng, 16) == 0)
        line += "\rfreq:7 lev:7";
    return line;
}

struct LineKind {
    const char* key;
    std::vector<std::string> literals;
    const char* pattern;
    std::size_t weight;
};

const LineKind kKinds[] = {
    {"freq:", {" lev:"}, "freq:%f lev:%f", 60},
    {"avfreq:", {" avlev:"}, "avfreq:%f avlev:%f", 60},
    {"tablefreq:", {" tablelev:"}, "tablefreq:%f tablelev:%f", 1},
    {"tablefreqav:", {" tablelevav:"}, "tablefreqav:%f tablelevav:%f", 1},
    {"limitfreq:", {" limitlev:"}, "limitfreq:%f limitlev:%f", 1},
    {"tdrfreq:", {" tdrlev:"}, "tdrfreq:%f tdrlev:%f", 1},
    {"startfreq:", {" endfreq:", " freqstep:"}, "startfreq:%f endfreq:%f freqstep:%f", 1},
};

// The records as the C library's reading of each line, one after another, makes them.
struct Expected {
    std::map<float, float> traces[2];
    std::vector<std::pair<float, float>> finalTests[2], limits, transducer;
    int rangeLines = 0;
    float range[3] = {0, 0, 0};
    double ranges[5][3] = {};
    std::string eut;
    std::size_t skippedRows = 0; // trace lines that are no measurement

    void Line(const LineKind& kind, const std::string& line) {
        float v[3] = {0, 0, 0};
        const int n = std::sscanf(line.c_str(), kind.pattern, &v[0], &v[1], &v[2]);
        const std::string_view key = kind.key;
        if (key == "freq:" || key == "avfreq:") {
            if (n == 2 && std::fabs(v[0]) <= 1e6f && std::fabs(v[1]) <= 1e6f)
                traces[key == "avfreq:"][v[0]] = v[1];
            else
                ++skippedRows;
        } else if (key == "tablefreq:" || key == "tablefreqav:") {
            // Every line is a row of its list; a number it does not give is none.
            constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
            finalTests[key == "tablefreqav:"].emplace_back(n >= 1 ? v[0] : kNone,
                                                           n == 2 ? v[1] : kNone);
        } else if (key == "limitfreq:" || key == "tdrfreq:") {
            auto& points = key == "limitfreq:" ? limits : transducer;
            if (points.size() < kTablePoints)
                points.emplace_back(n >= 1 ? v[0] : 0.0f, n == 2 ? v[1] : 0.0f);
        } else if (rangeLines < 5) {
            for (int i = 0; i < n; ++i)
                range[i] = v[i];
            for (int i = 0; i < 3; ++i)
                ranges[rangeLines][i] = range[i];
            ++rangeLines;
        }
    }
};

struct TestFile {
    std::string text;
    Expected expected;
    std::map<float, std::string> lastLineOf[2]; // for the failure messages
};

// How the lines of a file end.
enum class LineEnds { LfAndCrLf, CrAlone, AllThree };

const char* LineEnd(Rng& rng, LineEnds ends) {
    switch (ends) {
    case LineEnds::LfAndCrLf:
        return Below(rng, 4) ? "\n" : "\r\n";
    case LineEnds::CrAlone:
        return "\r";
    case LineEnds::AllThree:
        break;
    }
    return Pick(rng, {"\n", "\r\n", "\r", "\r"});
}

// About `bytes` of lines: mostly trace lines, and among them the lines whose order
// counts and header lines, spread over the whole file. Before every multiple of
// `straddle` a number line is placed across it, cut at any of its characters.
TestFile MakeFile(Rng& rng, std::size_t bytes, std::size_t straddle,
                  LineEnds ends = LineEnds::LfAndCrLf) {
    // The line that places a number line across a boundary ends in one byte. A file
    // whose first line ends at a CR alone ends its lines at CR; an LF ends one too.
    const char* const padEnd = ends == LineEnds::LfAndCrLf ? "\n" : "\r";
    const char* const blanks = ends == LineEnds::LfAndCrLf ? "\t \r" : "\t \v";
    TestFile f;
    if (ends != LineEnds::LfAndCrLf)
        f.text += "#\r";
    std::size_t totalWeight = 0;
    for (const LineKind& k : kKinds)
        totalWeight += k.weight;
    std::size_t boundary = straddle;
    int eut = 0;
    while (f.text.size() < bytes) {
        std::size_t w = Below(rng, totalWeight + 1);
        if (w == totalWeight) {
            f.expected.eut = "EUT" + std::to_string(eut++);
            f.text += (Below(rng, 2) ? "eut:" : "eut: ") + f.expected.eut + LineEnd(rng, ends);
            continue;
        }
        const LineKind* kind = kKinds;
        while (w >= kind->weight)
            w -= kind++->weight;
        const std::string line = NumberLine(rng, kind->key, kind->literals, blanks);
        const std::size_t cut = 1 + Below(rng, line.size());
        if (f.text.size() + line.size() + 512 > boundary) {
            // A line of padding, so that the boundary falls `cut` bytes into this line.
            const std::size_t pad = boundary - cut - f.text.size() - 2;
            f.text += "#" + std::string(pad, 'p') + padEnd;
            boundary += straddle;
        }
        f.text += line;
        f.text += LineEnd(rng, ends);
        f.expected.Line(*kind, line);
        const std::string_view key = kind->key;
        if (key == "freq:" || key == "avfreq:") {
            float v[2];
            if (std::sscanf(line.c_str(), kind->pattern, &v[0], &v[1]) == 2 &&
                std::fabs(v[0]) <= 1e6f && std::fabs(v[1]) <= 1e6f)
                f.lastLineOf[key == "avfreq:"][v[0]] = line;
        }
    }
    return f;
}

bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectRecords(const TestFile& f, const MeasurementParams& params, const DataStore& store,
                   const std::string& how) {
    SCOPED_TRACE(how);
    const Expected& e = f.expected;
    const SpectrumTrace* traces[] = {&store.scanTrace, &store.avTrace};
    for (int t = 0; t < 2; ++t) {
        const auto points = traces[t]->Points();
        ASSERT_EQ(points.size(), e.traces[t].size()) << "trace " << t;
        std::size_t i = 0;
        for (const auto& [freq, level] : e.traces[t]) {
            ASSERT_TRUE(points[i].freq == freq && SameBits(points[i].level, level))
                << "trace " << t << " point " << i << ": read " << points[i].freq << " "
                << points[i].level << ", the C library " << freq << " " << level
                << " from the line \"" << f.lastLineOf[t].at(freq) << "\"";
            ++i;
        }
    }
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(store.finalTests.rows[c].size(), e.finalTests[c].size()) << "final tests " << c;
        for (std::size_t row = 0; row < e.finalTests[c].size(); ++row) {
            const auto want = e.finalTests[c][row];
            EXPECT_TRUE(SameBits(store.finalTests.rows[c][row].freq, want.first) &&
                        SameBits(store.finalTests.rows[c][row].level, want.second))
                << "final test " << c << " row " << row;
        }
    }
    for (std::size_t k = 0; k < kTablePoints; ++k) {
        const auto limit = k < e.limits.size() ? e.limits[k] : std::pair<float, float>(0, 0);
        EXPECT_TRUE(SameBits(store.limits.limitFreq[k], limit.first) &&
                    SameBits(store.limits.limitLevel[k], limit.second))
            << "limit point " << k;
        const auto tdr = k < e.transducer.size() ? e.transducer[k] : std::pair<float, float>(0, 0);
        EXPECT_TRUE(SameBits(store.pkqpTransducer.freq[k], tdr.first) &&
                    SameBits(store.pkqpTransducer.factor[k], tdr.second))
            << "transducer point " << k;
    }
    const double got[5][3] = {
        {params.startFreq, params.stopFreq, params.freqStep},
        {params.rangeStart[0], params.rangeStop[0], params.rangeStep[0]},
        {params.rangeStart[1], params.rangeStop[1], params.rangeStep[1]},
        {params.rangeStart[2], params.rangeStop[2], params.rangeStep[2]},
        {params.rangeStart[3], params.rangeStop[3], params.rangeStep[3]},
    };
    for (int k = 0; k < 5; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(std::memcmp(&got[k][i], &e.ranges[k][i], sizeof(double)) == 0 ||
                        (std::isnan(got[k][i]) && std::isnan(e.ranges[k][i])))
                << "range line " << k << " number " << i;
    EXPECT_EQ(GetTextField(store.testHeader.eut), e.eut);
    EXPECT_EQ(store.import.skippedRows, e.skippedRows);
}

std::vector<std::string> Collect(auto walk) {
    std::vector<std::string> lines;
    walk([&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(ForEachLineIn, TheRangesOfACutHandOverEachLineOnceAsTheWholeWalkDoes) {
    // Lines of every length (empty, CR LF, longer than a read, longer than is kept),
    // and a last line without a line end.
    Rng rng(3);
    std::string text;
    std::vector<std::size_t> lineStarts;
    for (int i = 0; i < 3000; ++i) {
        lineStarts.push_back(text.size());
        const std::size_t length = i == 1000       ? kMaxLineBytes + 77'777
                                   : i == 2000     ? 3 * kLineReadBytes
                                   : Below(rng, 4) ? Below(rng, 60)
                                                   : Below(rng, 3000);
        for (std::size_t k = 0; k < length; ++k)
            text += static_cast<char>('a' + Below(rng, 26));
        text += Below(rng, 3) ? "\n" : "\r\n";
    }
    text += "last";
    TempDir dir;
    WriteFileBytes(dir.File("lines.txt"), text);
    InputFile file;
    ASSERT_TRUE(file.Open(dir.File("lines.txt")));
    const auto whole = Collect([&](auto&& onLine) { ForEachLine(std::string_view(text), onLine); });

    for (int round = 0; round < 40; ++round) {
        // Cuts anywhere, and right at line starts, right after them and right before.
        std::vector<std::size_t> cuts{0, text.size()};
        for (int k = 0; k < 30; ++k) {
            const std::size_t start = lineStarts[Below(rng, lineStarts.size())];
            const std::size_t near[] = {start, start + 1, start > 0 ? start - 1 : 0,
                                        Below(rng, text.size())};
            cuts.push_back(near[Below(rng, 4)]);
        }
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::string> fromBuffer, fromFile;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            ForEachLineIn(std::string_view(text), cuts[k], cuts[k + 1],
                          [&](std::string_view line) { fromBuffer.emplace_back(line); });
            ForEachLineIn(file, cuts[k], cuts[k + 1],
                          [&](std::string_view line) { fromFile.emplace_back(line); });
        }
        ASSERT_EQ(fromBuffer, whole) << "round " << round;
        ASSERT_EQ(fromFile, whole) << "round " << round;
    }
}

void ReadsEveryNumberLineAsTheCLibrary(LineEnds ends) {
    Rng rng(20260101);
    // Lines across every multiple of 1 MiB (so across every read of the file, whatever
    // their size) and of 64 KiB.
    const TestFile big = MakeFile(rng, 3u << 20, 1u << 20, ends);
    const TestFile small = MakeFile(rng, 600u << 10, 64u << 10, ends);
    TempDir dir;
    const TextReadPlan plans[] = {
        {},           // as the reader chooses
        {1, 0},       // one pass on one thread
        {3, 100'003}, // blocks that begin anywhere
        {16, 4'099},  // many more blocks than threads
    };
    for (const TestFile* f : {&big, &small}) {
        const std::string path = dir.File("scan.bsa");
        WriteFileBytes(path, f->text);
        for (const TextReadPlan& plan : plans) {
            for (bool fromFile : {false, true}) {
                MeasurementParams params{};
                DataStore store;
                applyDefaults(params, store.testHeader);
                params.startFreq = params.stopFreq = params.freqStep = 0.0;
                resetForTextFile(params, store);
                if (fromFile) {
                    InputFile file;
                    ASSERT_TRUE(file.Open(path));
                    readReceiverText(file, params, store, plan);
                } else {
                    readReceiverTextBuffer(f->text, params, store, plan);
                }
                ExpectRecords(*f, params, store,
                              std::string(fromFile ? "file" : "buffer") + " of " +
                                  std::to_string(f->text.size()) + " bytes, " +
                                  std::to_string(plan.threads) + " threads, blocks of " +
                                  std::to_string(plan.blockBytes));
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(ReceiverTextReader, ReadsEveryNumberLineAsTheCLibrary) {
    ReadsEveryNumberLineAsTheCLibrary(LineEnds::LfAndCrLf);
}

// Old Mac files end their lines at CR alone, at any size; such a file may hold LF and
// CR LF line ends as well.
TEST(ReceiverTextReader, ReadsEveryNumberLineAsTheCLibraryWhateverTheLineEnds) {
    for (LineEnds ends : {LineEnds::CrAlone, LineEnds::AllThree}) {
        SCOPED_TRACE(ends == LineEnds::CrAlone ? "CR alone" : "LF, CR LF and CR alone");
        ReadsEveryNumberLineAsTheCLibrary(ends);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// A clean file (every trace line a point, no line malformed) read in many blocks side
// by side: each block's room is exactly its trace lines, so a wrong count shows as a
// point missing, which the random files above, with their gaps, could hide.
TEST(ReceiverTextReader, ACleanFileInManyBlocksKeepsEveryPoint) {
    constexpr int kScan = 300'000, kAverage = 150'000;
    std::string text = "operator:Li\r\nstartfreq:0.15 endfreq:30 freqstep:0.0001\r\nscandata:\r\n";
    std::vector<std::pair<float, float>> scan, average;
    char line[64];
    for (int i = 0; i < kScan; ++i) {
        const double f = 0.15 + i * 0.0001;
        const double level = 20 + (i % 997) * 0.05;
        std::snprintf(line, sizeof line, "freq:%.4f lev:%.2f\r\n", f, level);
        text += line;
        scan.emplace_back(std::strtof(line + 5, nullptr),
                          std::strtof(std::strchr(line, 'v') + 2, nullptr));
        if (i % 2 == 0) {
            std::snprintf(line, sizeof line, "avfreq:%.4f avlev:%.2f\r\n", f, level - 10);
            text += line;
            average.emplace_back(std::strtof(line + 7, nullptr),
                                 std::strtof(std::strstr(line, "avlev:") + 6, nullptr));
        }
    }
    text += "tablefreq:0.2 tablelev:50\r\n";
    ASSERT_EQ(average.size(), static_cast<std::size_t>(kAverage));
    const TextReadPlan plans[] = {{}, {4, 65'537}, {8, 4'096}, {3, 1'000'003}};
    for (const TextReadPlan& plan : plans) {
        SCOPED_TRACE(testing::Message()
                     << plan.threads << " threads, blocks of " << plan.blockBytes);
        MeasurementParams params{};
        DataStore store;
        resetForTextFile(params, store);
        readReceiverTextBuffer(text, params, store, plan);
        ASSERT_EQ(store.scanTrace.Size(), scan.size());
        ASSERT_EQ(store.avTrace.Size(), average.size());
        for (std::size_t i = 0; i < scan.size(); ++i) {
            ASSERT_EQ(store.scanTrace[i].freq, scan[i].first) << i;
            ASSERT_EQ(store.scanTrace[i].level, scan[i].second) << i;
        }
        for (std::size_t i = 0; i < average.size(); ++i) {
            ASSERT_EQ(store.avTrace[i].freq, average[i].first) << i;
            ASSERT_EQ(store.avTrace[i].level, average[i].second) << i;
        }
        EXPECT_EQ(FinalTestAt(std::as_const(store.finalTests), 0, 0).freq, 0.2f);
        EXPECT_EQ(GetTextField(store.testHeader.operatorName), "Li");
    }
}

// What a read leaves in the records, to hold one reading to another.
struct ReadResult {
    std::vector<SpectrumTrace::Point> scan, average;
    std::string header; // every record but the traces, byte for byte
    std::size_t skipped = 0;
    std::size_t replaced[2] = {}; // points of a frequency given again, main and average
    std::string levelUnit;
    MainDetector mainDetector = MainDetector::Unknown;
};

ReadResult ReadWith(const std::string& text, const std::string* path, const TextReadPlan& plan) {
    MeasurementParams params{};
    DataStore store;
    applyDefaults(params, store.testHeader);
    resetForTextFile(params, store);
    if (path) {
        InputFile file;
        EXPECT_TRUE(file.Open(*path));
        readReceiverText(file, params, store, plan);
    } else {
        readReceiverTextBuffer(text, params, store, plan);
    }
    ReadResult r;
    const auto scan = store.scanTrace.Points();
    const auto average = store.avTrace.Points();
    r.scan.assign(scan.begin(), scan.end());
    r.average.assign(average.begin(), average.end());
    const auto bytes = [&r](const auto& record) {
        r.header.append(reinterpret_cast<const char*>(&record), sizeof record);
    };
    bytes(store.testHeader);
    for (const auto& rows : store.finalTests.rows)
        r.header.append(reinterpret_cast<const char*>(rows.data()),
                        rows.size() * sizeof(FinalTestPoint));
    bytes(store.limits);
    bytes(store.pkqpTransducer);
    bytes(store.namesInForce);
    // The whole settings record: it is packed, so its fields are not bound one by one.
    bytes(params);
    r.skipped = store.import.skippedRows;
    r.replaced[0] = store.scanTrace.Replaced();
    r.replaced[1] = store.avTrace.Replaced();
    r.levelUnit = store.levelUnit;
    r.mainDetector = store.mainDetector;
    return r;
}

void ExpectSameRead(const ReadResult& got, const ReadResult& want, const std::string& what) {
    ASSERT_EQ(got.scan.size(), want.scan.size()) << what;
    ASSERT_EQ(got.average.size(), want.average.size()) << what;
    for (std::size_t i = 0; i < want.scan.size(); ++i)
        ASSERT_TRUE(SameBits(got.scan[i].freq, want.scan[i].freq) &&
                    SameBits(got.scan[i].level, want.scan[i].level))
            << what << ", scan point " << i;
    for (std::size_t i = 0; i < want.average.size(); ++i)
        ASSERT_TRUE(SameBits(got.average[i].freq, want.average[i].freq) &&
                    SameBits(got.average[i].level, want.average[i].level))
            << what << ", average point " << i;
    EXPECT_TRUE(got.header == want.header) << what << ": the records differ";
    EXPECT_EQ(got.skipped, want.skipped) << what;
    EXPECT_EQ(got.replaced[0], want.replaced[0]) << what;
    EXPECT_EQ(got.replaced[1], want.replaced[1]) << what;
    EXPECT_EQ(got.levelUnit, want.levelUnit) << what;
    EXPECT_EQ(got.mainDetector, want.mainDetector) << what;
}

// Small files read in blocks of every size from one byte up to beyond the file, so that
// every line, every key and every number straddles a block boundary at some size, and
// some blocks hold no line end at all: the store comes out as the reading of the whole
// file on one thread makes it.
TEST(ReceiverTextReader, EveryBlockBoundaryGivesTheStoreOfTheReadingOnOneThread) {
    const std::string header = "operator:Li Wei\r\ntestorgan:EMC Lab\r\neut:Monitor 27\r\n"
                               "testplace:Room1\r\ntesttime:2026/1/1/0:0\r\ndetector:2\r\n"
                               "ttime:30\r\nremark:a remark with blanks  \r\n"
                               "startfreq:0.15 endfreq:30 freqstep:0.009\r\n"
                               "startfreq:30 endfreq:x freqstep:0.1\r\nlevelunit:dBuV/m\r\n"
                               "scandata:\r\n";
    const std::string tail = "tabletestdata:\r\ntablefreq:0.2 tablelev:50.5\r\n"
                             "tablefreqav:0.3 tablelevav:40.25\r\nlimitfilename:CISPR32B\r\n"
                             "limitfreq:0.15 limitlev:66\r\nlimitfreq:30 limitlev:60\r\n"
                             "tdrfilename:LISN\r\ntdrfreq:0.15 tdrlev:0.5\r\n";
    const std::string points =
        "freq:0.15 lev:40.5\r\nfreq:0.159 lev:-3.25\r\nfreq:1.5e1 lev:2\r\n"
        "freq:0x1p4 lev:7\r\nfreq:16777217 lev:8388608.5\r\nfreq:17 lev:oops\r\n"
        "avfreq:0.15 avlev:30.125\r\navfreq:0.009000012 avlev:4194304.25\r\n"
        "freq:16.5 lev: 1.5\r\nfreq:1e7 lev:1\r\n";
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"a saved file, CR LF", header + points + tail},
        {"LF alone, no line end at the end", "operator:Li\nscandata:\nfreq:1.25 lev:10\n"
                                             "avfreq:1.25 avlev:5\nfreq:2.5 lev:11"},
        {"blank lines and a lone CR", "\r\n\n\r\nfreq:3 lev:4\r\r\nremark:x\r\n\n"},
        {"points out of order and repeated", "freq:5 lev:1\nfreq:4 lev:2\nfreq:5 lev:3\n"
                                             "avfreq:9 avlev:1\navfreq:9 avlev:2\nfreq:6 lev:4\n"},
        // In order, some frequencies one in single precision (1.00000001 is 1), -0 and
        // +0 one frequency: each kept once, at its first place, with its last level.
        {"points in order, frequencies repeated",
         "freq:-0 lev:1\nfreq:0 lev:2\nfreq:1 lev:3\nfreq:1.00000001 lev:4\nfreq:1 lev:5\n"
         "freq:2 lev:6\nfreq:2 lev:7\nfreq:3 lev:8\navfreq:3 avlev:1\navfreq:3 avlev:2\n"
         "avfreq:4 avlev:3\navfreq:4 avlev:4\n"},
        {"lines ending at CR alone, an LF within a line", "operator:Mac\rfreq:1 lev:2\r"
                                                          "freq:2 lev:3\nfreq:3 lev:4\r\n"
                                                          "avfreq:1 avlev:1\rremark:end"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("blocks.bsa");
        WriteFileBytes(path, c.text);
        const ReadResult whole = ReadWith(c.text, nullptr, TextReadPlan{1, 0});
        ASSERT_FALSE(whole.scan.empty());
        ExpectSameRead(ReadWith(c.text, &path, TextReadPlan{1, 0}), whole, "the file, one block");
        for (std::uint64_t block = 1; block <= c.text.size() + 1; ++block) {
            const unsigned threads = 1 + static_cast<unsigned>(block % 4);
            const std::string what =
                "blocks of " + std::to_string(block) + ", " + std::to_string(threads) + " threads";
            ExpectSameRead(ReadWith(c.text, nullptr, TextReadPlan{threads, block}), whole,
                           "buffer, " + what);
            ExpectSameRead(ReadWith(c.text, &path, TextReadPlan{threads, block}), whole,
                           "file, " + what);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Numbers as the writer writes them, and those among them whose nearest float lies a
// hair from the halfway point between two floats (or on it: 2^24 + 1), read as the C
// library reads them.
TEST(ReceiverTextReader, ReadsPlainDecimalsAsTheCLibrary) {
    Rng rng(11);
    std::vector<std::string> numbers = {"16777217",  "16777219",        "-33554434",
                                        "8388608.5", "4194304.25",      "0.1",
                                        "0.3",       "123456789012345", "0.000000000000001",
                                        "-0",        "9999999.5",       "0.00900001"};
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        for (std::size_t n = 1 + Below(rng, 15); n > 0; --n)
            digits += static_cast<char>('0' + Below(rng, 10));
        if (Below(rng, 4))
            digits.insert(Below(rng, digits.size() + 1), ".");
        if (digits.front() == '.')
            digits.insert(0, "0");
        numbers.push_back((Below(rng, 4) ? "" : "-") + digits);
    }
    for (int i = 0; i < 20000; ++i) {
        // Exactly halfway between two floats from 2^17 to 2^25, where that takes at most
        // fifteen digits, and one unit of the last decimal either side of it.
        const int exponent = 17 + static_cast<int>(Below(rng, 8));
        const float f =
            std::ldexp(std::uniform_real_distribution<float>(1.0f, 2.0f)(rng), exponent);
        const double mid = (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2;
        const int decimals = std::max(0, 24 - exponent);
        const double unit = std::pow(10.0, -decimals) * (static_cast<double>(Below(rng, 3)) - 1.0);
        numbers.push_back(Printf("%.*f", mid + (Below(rng, 2) ? unit : 0.0), decimals));
    }
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += "freq:" + std::to_string(i + 1) + " lev:" + numbers[i] + "\n";
    MeasurementParams params{};
    DataStore store;
    resetForTextFile(params, store);
    readReceiverTextBuffer(text, params, store, TextReadPlan{1, 0});
    std::size_t point = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const float want = std::strtof(numbers[i].c_str(), nullptr);
        if (std::fabs(want) > 1e6f)
            continue; // beyond what a receiver measures: no point
        ASSERT_LT(point, store.scanTrace.Size());
        EXPECT_TRUE(SameBits(store.scanTrace[point].level, want)) << numbers[i];
        ++point;
    }
    EXPECT_EQ(point, store.scanTrace.Size());
}

} // namespace
