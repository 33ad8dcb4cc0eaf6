#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/CsvExport.h"
#include "corrections/FinalTestRows.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/FinalTests.h"
#include "support/TestSupport.h"

namespace {

// A command of an output and a file, the rest as the command line leaves it.
FileCommand OutAndFile(std::string out, std::string file) {
    FileCommand command;
    command.out = std::move(out);
    command.file = std::move(file);
    return command;
}

// The CSV as it was made before it was streamed: every row appended to one string, one
// merge from the first point to the last. The streamed export must stay byte for byte
// this.
std::string OneStringCsv(const DataStore& store) {
    const auto append = [](std::string& out, float value) {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, r.ptr);
    };
    const auto key = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        if (u == 0x80000000u)
            u = 0;
        return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    };
    std::string out = "frequency (MHz),main level,average level\n";
    const auto main = store.scanTrace.Points();
    const auto average = store.avTrace.Points();
    std::size_t i = 0, j = 0;
    while (i < main.size() || j < average.size()) {
        const bool takeMain =
            i < main.size() && (j >= average.size() || key(main[i].freq) <= key(average[j].freq));
        const bool takeAverage =
            j < average.size() && (i >= main.size() || key(average[j].freq) <= key(main[i].freq));
        append(out, takeMain ? main[i].freq : average[j].freq);
        out += ',';
        if (takeMain)
            append(out, main[i++].level);
        out += ',';
        if (takeAverage)
            append(out, average[j++].level);
        out += '\n';
    }
    out += "\nlist,index,frequency (MHz),level,limit,margin\n";
    const Judgement judgement = JudgeMeasurement(store);
    for (int column = 0; column < 2; ++column) {
        for (const FinalTestRow& row : FinalTestRows(store, column)) {
            out += column == 0 ? "QP" : "AV";
            for (const std::string& cell : row.cells) {
                out += ',';
                out += cell;
            }
            out += '\n';
        }
    }
    out += "verdict,";
    out += VerdictWord(judgement.verdict);
    // The reason in one field: quoted, for the comma it may hold.
    const std::string reason = ReasonText(judgement);
    out += "\nreason,";
    out += reason.find(',') == std::string::npos ? reason : '"' + reason + '"';
    out += '\n';
    return out;
}

std::vector<std::string> Pieces(const DataStore& store, CsvPlan plan) {
    std::vector<std::string> pieces;
    EXPECT_TRUE(StreamCsv(
        store,
        [&](std::string_view piece) {
            pieces.emplace_back(piece);
            return true;
        },
        plan));
    return pieces;
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& p : pieces)
        all += p;
    return all;
}

// Where two long texts first differ, for a message shorter than the texts.
std::string FirstDifference(const std::string& a, const std::string& b) {
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    const std::size_t k = static_cast<std::size_t>(at.first - a.begin());
    const std::size_t from = k < 60 ? 0 : k - 60;
    return "at byte " + std::to_string(k) + " of " + std::to_string(a.size()) + "/" +
           std::to_string(b.size()) + ":\n" + a.substr(from, 120) + "\n---\n" + b.substr(from, 120);
}

// A flat limit of 40 from 0.15 to 30 MHz, and rows in both final-test lists.
void AddLimitAndFinalTests(DataStore& store) {
    store.limits.limitFreq[0] = 0.15f;
    store.limits.limitLevel[0] = 40.0f;
    store.limits.limitFreq[1] = 30.0f;
    store.limits.limitLevel[1] = 40.0f;
    SetFinalTestAt(store.finalTests, 0, 0).freq = 0.2f;
    SetFinalTestAt(store.finalTests, 0, 0).level = 44.0f;
    SetFinalTestAt(store.finalTests, 3, 1).freq = 0.25f;
    SetFinalTestAt(store.finalTests, 3, 1).level = 29.5f;
}

TEST(CsvExport, TracesByFrequencyThenTheFinalTestRows) {
    DataStore store;
    store.scanTrace.Set(0.15f, 45.25f);
    store.scanTrace.Set(0.2f, 44.0f);
    store.scanTrace.Set(30.0f, -1.5f);
    store.avTrace.Set(0.2f, 30.125f);
    store.avTrace.Set(0.25f, 29.0f);
    // A flat limit of 40 from 0.15 to 30 MHz, which both lists are asked against.
    store.limits.limitFreq[0] = 0.15f;
    store.limits.limitLevel[0] = 40.0f;
    store.limits.limitFreq[1] = 30.0f;
    store.limits.limitLevel[1] = 40.0f;
    SetFinalTestAt(store.finalTests, 0, 0).freq = 0.2f;
    SetFinalTestAt(store.finalTests, 0, 0).level = 44.0f;
    SetFinalTestAt(store.finalTests, 2, 1).freq = 0.25f;
    SetFinalTestAt(store.finalTests, 2, 1).level = 29.0f;
    EXPECT_EQ(FormatCsv(store), "frequency (MHz),main level,average level\n"
                                "0.15,45.25,\n"
                                "0.2,44,30.125\n"
                                "0.25,,29\n"
                                "30,-1.5,\n"
                                "\n"
                                "list,index,frequency (MHz),level,limit,margin\n"
                                "QP,0,0.200,44.000,40.000,4.000\n"
                                "AV,2,0.250,29.000,40.000,-11.000\n"
                                "verdict,FAIL\n"
                                "reason,\"worst margin +4.000 dB at 0.200 MHz, QP\"\n");
    EXPECT_EQ(FormatCsv(DataStore{}), "frequency (MHz),main level,average level\n\n"
                                      "list,index,frequency (MHz),level,limit,margin\n"
                                      "verdict,none\nreason,no limit chosen\n");
}

// The last lines say what the rows above them say of the measurement, and why.
TEST(CsvExport, EndsWithTheVerdictOnTheRowsAndItsReason) {
    struct Case {
        float qpLevel;
        const char* last;
    } cases[] = {
        {44.0f, "QP,0,0.200,44.000,40.000,4.000\nverdict,FAIL\n"
                "reason,\"worst margin +4.000 dB at 0.200 MHz, QP\"\n"},
        {39.0f, "QP,0,0.200,39.000,40.000,-1.000\nverdict,PASS\n"
                "reason,every final-test row below its limit\n"},
        // Listed as read, and no pass for it.
        {NAN, "QP,0,0.200,nan,40.000,\nverdict,UNKNOWN\n"
              "reason,1 row not judged: QP 0 at 0.200 MHz: no number as its level\n"},
    };
    for (const Case& c : cases) {
        DataStore store;
        store.limits.limitFreq[0] = 0.15f;
        store.limits.limitLevel[0] = 40.0f;
        store.limits.limitFreq[1] = 30.0f;
        store.limits.limitLevel[1] = 40.0f;
        SetFinalTestAt(store.finalTests, 0, 0).freq = 0.2f;
        SetFinalTestAt(store.finalTests, 0, 0).level = c.qpLevel;
        EXPECT_TRUE(FormatCsv(store).ends_with(c.last)) << FormatCsv(store);
    }
}

// The two traces meet at every frequency they share, -0 and +0 as one, infinities in
// their places: every row takes a point of one of the traces at least, and the export
// has a row for each frequency.
TEST(CsvExport, EveryRowTakesAPointOfATrace) {
    const float inf = std::numeric_limits<float>::infinity();
    DataStore store;
    for (float f : {-inf, 0.0f, 1.0f, 3.0f})
        store.scanTrace.Set(f, 10.0f + f);
    for (float f : {-0.0f, 2.0f, 3.0f, inf})
        store.avTrace.Set(f, 20.0f);
    EXPECT_EQ(FormatCsv(store), "frequency (MHz),main level,average level\n"
                                "-inf,-inf,\n"
                                "0,10,20\n"
                                "1,11,\n"
                                "2,,20\n"
                                "3,13,20\n"
                                "inf,,20\n"
                                "\n"
                                "list,index,frequency (MHz),level,limit,margin\n"
                                "verdict,none\nreason,no limit chosen\n");
}

enum class Layout {
    Shared,      // both traces at the same frequencies
    Interleaved, // the average's between the main trace's
    Apart,       // the average trace above the main trace's last frequency
};

// Main points at 0.15 MHz and up; the average points laid out as asked.
DataStore Traces(std::size_t mainPoints, std::size_t averagePoints, Layout layout) {
    DataStore store;
    const double step = 29.0 / 70000.0;
    for (std::size_t i = 0; i < mainPoints; ++i)
        store.scanTrace.Set(static_cast<float>(0.15 + step * static_cast<double>(i)),
                            40.0f + static_cast<float>(i % 977) / 64.0f);
    const double offset = layout == Layout::Shared        ? 0.0
                          : layout == Layout::Interleaved ? step / 2
                                                          : step * static_cast<double>(mainPoints);
    for (std::size_t j = 0; j < averagePoints; ++j)
        store.avTrace.Set(static_cast<float>(0.15 + offset + step * static_cast<double>(j)),
                          30.0f - static_cast<float>(j % 613) / 32.0f);
    return store;
}

// The streamed export is the one-string export, byte for byte, whatever the number of
// points beside the size of a block, however the traces meet, on one thread or many.
TEST(CsvExport, StreamedInBlocksIsTheOneStringExport) {
    constexpr std::size_t B = kCsvBlockPoints;
    const struct Case {
        std::size_t main, average;
        Layout layout;
    } cases[] = {
        {0, 0, Layout::Shared},
        {B - 1, B - 1, Layout::Shared},
        {B, B, Layout::Shared},
        {B + 1, B + 1, Layout::Shared},
        {2 * B + 1, B - 1, Layout::Interleaved},
        {B, 2 * B, Layout::Interleaved},
        {B + 1, 0, Layout::Shared},
        {0, 2 * B, Layout::Shared},
        {B + 3, B - 2, Layout::Apart},
    };
    const CsvPlan plans[] = {{1, B}, {0, B}, {4, B}, {3, 1000}};
    for (const Case& c : cases) {
        for (bool finalTests : {false, true}) {
            DataStore store = Traces(c.main, c.average, c.layout);
            if (finalTests)
                AddLimitAndFinalTests(store);
            const std::string expected = OneStringCsv(store);
            for (const CsvPlan& plan : plans) {
                const std::string streamed = Joined(Pieces(store, plan));
                EXPECT_TRUE(streamed == expected)
                    << c.main << "+" << c.average << " points, layout "
                    << static_cast<int>(c.layout) << ", " << plan.threads << " threads, blocks of "
                    << plan.blockPoints << ": " << FirstDifference(streamed, expected);
            }
            EXPECT_EQ(FormatCsv(store), expected);
        }
    }
}

// Blocks of a point or two: every block border falls between the frequencies the two
// traces share, the infinities and the two zeros.
TEST(CsvExport, BlocksOfAFewPointsMeetWithoutAGap) {
    const float inf = std::numeric_limits<float>::infinity();
    DataStore store;
    for (float f : {-inf, -2.0f, 0.0f, 1.0f, 3.0f, 4.0f, 5.0f})
        store.scanTrace.Set(f, 10.0f + f);
    for (float f : {-0.0f, 2.0f, 3.0f, 5.0f, 6.0f, inf})
        store.avTrace.Set(f, 20.0f - f);
    AddLimitAndFinalTests(store);
    const std::string expected = OneStringCsv(store);
    for (std::size_t blockPoints : {1u, 2u, 3u})
        for (unsigned threads : {1u, 3u})
            EXPECT_EQ(Joined(Pieces(store, {threads, blockPoints})), expected)
                << threads << " threads, blocks of " << blockPoints;
}

// The rows of a large measurement go over in pieces of a block each, never all at once.
TEST(CsvExport, HandsOverTheRowsInPiecesOfABlock) {
    const DataStore store = Traces(4 * kCsvBlockPoints, 4 * kCsvBlockPoints, Layout::Shared);
    for (unsigned threads : {1u, 4u}) {
        const std::vector<std::string> pieces = Pieces(store, {threads, kCsvBlockPoints});
        ASSERT_GE(pieces.size(), 4u + 2u) << threads;
        for (const std::string& piece : pieces)
            EXPECT_LE(std::count(piece.begin(), piece.end(), '\n'),
                      static_cast<std::ptrdiff_t>(2 * kCsvBlockPoints))
                << threads;
    }
}

// A writer that fails stops the export: nothing more is handed over after it.
TEST(CsvExport, StopsWhenTheWriterFails) {
    const DataStore store = Traces(1000, 1000, Layout::Interleaved);
    for (unsigned threads : {1u, 4u}) {
        std::vector<std::string> pieces;
        const bool completed = StreamCsv(store,
                                         [&](std::string_view piece) {
                                             pieces.emplace_back(piece);
                                             return pieces.size() < 3;
                                         },
                                         {threads, 10});
        EXPECT_FALSE(completed) << threads;
        EXPECT_EQ(pieces.size(), 3u) << threads;
        EXPECT_TRUE(OneStringCsv(store).starts_with(Joined(pieces))) << threads;
    }
}

// The file is written safely as it is streamed: complete, or the old file stays as it
// was and no temporary is left beside it.
TEST(CsvExport, AFailedExportLeavesTheOldFile) {
    TempDir dir;
    std::string table = "Frequency,Peak,Average\n";
    for (int i = 0; i < 40000; ++i)
        table += std::to_string(1 + i) + ".5," + std::to_string(i % 50) + ".25,3\n";
    WriteFileBytes(dir.File("in.csv"), table);
    const FileCommand command = OutAndFile(dir.File("out.csv"), dir.File("in.csv"));

    MeasurementParams params{};
    DataStore store;
    std::ostringstream err;
    ASSERT_EQ(RunCsvExport(command, dir.path(), params, store, err), 0) << err.str();
    const std::string written = ReadFileBytes(dir.File("out.csv"));
    EXPECT_TRUE(written == OneStringCsv(store)) << FirstDifference(written, OneStringCsv(store));
    ASSERT_GT(written.size(), 200000u);

    WriteFileBytes(dir.File("out.csv"), "old");
    {
        FileSizeLimit fullDisk(100000); // the disk fills up part way through
        MeasurementParams again{};
        DataStore other;
        EXPECT_EQ(RunCsvExport(command, dir.path(), again, other, err), 1);
    }
    EXPECT_EQ(err.str(), "ravur: cannot write " + command.out + ": File too large\n");
    EXPECT_EQ(ReadFileBytes(dir.File("out.csv")), "old");
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.csv", "out.csv"}));
}

// A large measurement file has the room of its CSV set aside while it is read, by a
// guess from its size: what the file holds is the CSV all the same, whether the guess
// was about right (a scan) or far too large (a file of a few points among other lines).
TEST(CsvExport, ALargeFileGivesTheSameCsvWhateverRoomWasSetAside) {
    std::string scan = "operator:Li\r\nscandata:\r\n";
    for (int i = 0; scan.size() < (9u << 20); ++i)
        scan += "freq:" + std::to_string(0.15 + i * 1e-5) + " lev:" + std::to_string(i % 700) +
                ".5\r\n";
    for (int i = 0; scan.size() < (12u << 20); ++i)
        scan += "avfreq:" + std::to_string(0.15 + i * 1e-5) + " avlev:" + std::to_string(i % 90) +
                "\r\n";
    std::string sparse = "operator:Li\r\n";
    while (sparse.size() < (9u << 20))
        sparse += "#" + std::string(1000, 'p') + "\r\n";
    sparse += "freq:1 lev:2\r\nfreq:3 lev:4\r\navfreq:3 avlev:1\r\n";
    for (const std::string* text : {&scan, &sparse}) {
        SCOPED_TRACE(text == &scan ? "a scan" : "a few points");
        TempDir dir;
        WriteFileBytes(dir.File("in.bsa"), *text);
        const FileCommand command = OutAndFile(dir.File("out.csv"), dir.File("in.bsa"));
        MeasurementParams params{};
        DataStore store;
        std::ostringstream err;
        ASSERT_EQ(RunCsvExport(command, dir.path(), params, store, err), 0) << err.str();
        const std::string written = ReadFileBytes(dir.File("out.csv"));
        const std::string want = OneStringCsv(store);
        EXPECT_TRUE(written == want) << FirstDifference(written, want);
        EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"in.bsa", "out.csv"}));
    }
}

} // namespace
