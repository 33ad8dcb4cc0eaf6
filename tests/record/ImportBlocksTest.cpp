// Reading exports in blocks side by side: small files of every form, cut into blocks of
// every small size (so that a block border falls at every byte, inside numbers, line
// ends, UTF-16 characters and the header), read on several threads, must give exactly
// what reading each file as one block on one thread gives - from a buffer and from a
// file. And the step of a file without scan ranges is the median spacing of its points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "OpenBothWays.h"
#include "platform/FileIo.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/Imports.h"
#include "support/TestSupport.h"

namespace {

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

std::string CrOnly(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at + 1, 1);
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    return text;
}

// Tells what differs between two reads, or nothing.
std::string Difference(const ImportedMeasurement& a, const ImportedMeasurement& b) {
    std::string out;
    const auto check = [&](bool same, const char* what) {
        if (!same)
            out += std::string(what) + " ";
    };
    check(a.refusal == b.refusal, "refusal");
    check(a.format == b.format, "format");
    for (const auto trace : {&ImportedMeasurement::main, &ImportedMeasurement::average}) {
        const auto x = (a.*trace).Points(), y = (b.*trace).Points();
        check(std::equal(x.begin(), x.end(), y.begin(), y.end(),
                         [](const auto& p, const auto& q) {
                             return p.freq == q.freq && p.level == q.level;
                         }),
              trace == &ImportedMeasurement::main ? "main points" : "average points");
        check((a.*trace).Replaced() == (b.*trace).Replaced(), "replaced levels");
    }
    const ImportFindings &f = a.found, &g = b.found;
    check(f.testtime == g.testtime && f.eut == g.eut && f.operatorName == g.operatorName,
          "header texts");
    check(f.levelUnit == g.levelUnit && f.frequencyUnit == g.frequencyUnit, "units");
    check(f.ranges == g.ranges, "ranges");
    check(f.bandwidths == g.bandwidths, "bandwidths");
    check(f.main == g.main && f.mainDetector == g.mainDetector && f.average == g.average,
          "traces found");
    check(f.unused == g.unused, "unused");
    check(f.skippedRows == g.skippedRows, "skipped rows");
    check(f.noTrace == g.noTrace, "no trace");
    return out;
}

std::string Rows(int count, const char* format) {
    std::string out;
    char line[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, format, 150 + 7 * i, 40.0 + (i % 9) * 0.25,
                      30.0 + (i % 5) * 0.5);
        out += line;
    }
    return out;
}

// Each frequency more than once, in order, a cell without a level among them; -0 is
// the frequency 0.
const std::string kSameFrequencies = "Frequency [MHz],Peak,Avg\n"
                                     "-0,10,1\n0,11,2\n0.5,12,3\n0.5,13,\n0.5,14,4\n"
                                     "1,15,5\n1,16,6\n2,17,7\n";

struct Form {
    const char* what;
    std::string file;
    bool skips; // the file has rows that cannot be read
};

std::vector<Form> Forms() {
    const std::string traceExport =
        "Type;ESRx;\r\nDate;1.Jan 26;\r\nTime;08:15:00;\r\nx-Unit;kHz;\r\ny-Unit;dBm;\r\n"
        "Scan 1:\r\nStart;150;kHz\r\nStop;30;MHz\r\nStep;4.5;kHz\r\nRBW;9;kHz\r\n"
        "TRACE 1:\r\nDetector;QUASI PEAK;\r\nValues;3;\r\n" +
        Rows(3, "%d;%.2f;\r\n") + "TRACE 2:\r\nDetector;MAX PEAK;\r\nValues;9;\r\n" +
        Rows(6, "%d;%.2f;\r\n") + "150;1e9;\r\n\r\nbroken;row;x\r\n" +
        Rows(2, "%d;%.2f;%.1f;\r\n") + "TRACE 3:\r\nDetector;AVERAGE;\r\nValues;4;\r\n" +
        Rows(5, "%d;%.2f;\r\n") + "TRACE 1 FINAL:\r\nValues;1;\r\n150;20;\r\n";
    const std::string table =
        "\xEF\xBB\xBFScan report\r\nOperator: Ann\r\nEUT: Box 1\r\n28.01.2025 15:59:14\r\n\r\n"
        "Frequency\t  Peak\t Avg\t Limit\r\n[kHz]\t[dBuV]\t[dBuV]\t[dBuV]\r\n\r\n" +
        Rows(8, " %d \t %.2f\t %.1f\t 60\r\n") +
        "152\tx\t30\r\n\"153,5\"\t\"41,5\"\t\r\n154\t\t31\r\n" +
        Rows(4, "%d,5\t%.2f\t%.1f\t60\r\n") + "\r\nlist\tindex\r\nQP\t1\r\n";
    const std::string pairs = "\xEF\xBB\xBF" + Rows(12, "%d000,%.2f\n");
    const std::string unitCells = Rows(6, "%d000,Hz,%.2f,dBm\n") + "7000,kHz,40,dBm\n";
    const std::string loneCrs = "Frequency [MHz];Peak\n0,15;40\r0,2;41\r\r\n0,25;42\n";
    const std::string sameFrequencies = kSameFrequencies + "2,18,8\n3,19,9\n3,20,\n3,21,\n";
    const std::string outOfOrder = "Type;x;\nx-Unit;Hz;\nTRACE 1:\nDetector;PK;\nValues;12;\n"
                                   "3;1;\n1;2;\n2;3;\n1;4;\n5;5;\n5;6;\n4;7;\n2;8;\n"
                                   "6;9;\n6;10;\n0;11;\n-0;12;\n";
    return {
        {"trace export", traceExport, true},
        {"delimited table with units", table, true},
        {"table of pairs after a byte order mark", pairs, false},
        {"unit cells", unitCells, false},
        {"lone CRs within LF lines", loneCrs, false},
        {"frequencies given more than once, in order", sameFrequencies, false},
        {"frequencies out of order", outOfOrder, false},
        {"UTF-16 LE trace export", Utf16(traceExport, false), true},
        {"UTF-16 BE table", Utf16(table, true), true},
        {"CR-only trace export", CrOnly(traceExport), true},
        {"CR-only table", CrOnly(table), true},
        {"CR-only UTF-16 table", Utf16(CrOnly(table), false), true},
    };
}

TEST(ImportBlocks, EveryBlockBorderReadsAsOneBlock) {
    TempDir dir;
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.what);
        const ImportPlan plan = RecognizeImport(form.file, true);
        ASSERT_NE(plan.format, ImportFormat::None);
        const ImportedMeasurement whole =
            ReadImportedMeasurement(plan, form.file, ImportReadPlan{1, 1u << 30});
        // The fixture holds what the blocks must get right.
        ASSERT_TRUE(whole.refusal.empty()) << whole.refusal;
        EXPECT_GE(whole.main.Size() + whole.average.Size(), 2u);
        EXPECT_EQ(whole.found.skippedRows > 0, form.skips);

        WriteFileBytes(dir.File("export"), form.file);
        InputFile file;
        ASSERT_TRUE(file.Open(dir.File("export")));
        for (std::uint64_t block = 1; block <= 48; ++block) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE("blocks of " + std::to_string(block) + " bytes on " +
                             std::to_string(threads) + " threads");
                EXPECT_EQ(
                    Difference(whole, ReadImportedMeasurement(plan, form.file, {threads, block})),
                    "");
                EXPECT_EQ(Difference(whole, ReadImportedMeasurement(plan, file, {threads, block})),
                          "");
            }
        }
    }
}

// A large file in blocks of the size the reader chooses, on many threads: rooms of the
// blocks used again, rows out of order, a main trace replaced by a better one.
TEST(ImportBlocks, ALargeFileOnManyThreadsReadsAsOneBlock) {
    std::mt19937 rng(3);
    std::string trace = "Type;x;\r\nx-Unit;Hz;\r\nTRACE 1:\r\nDetector;RMS;\r\nValues;40000;\r\n";
    for (int i = 0; i < 40000; ++i)
        trace += std::to_string(150000 + 10 * i) + ";" + std::to_string(i % 40) + ";\r\n";
    trace += "TRACE 2:\r\nDetector;MAX PEAK;\r\nValues;200000;\r\n";
    for (int i = 0; i < 200000; ++i)
        trace += std::to_string(150000 + 10 * (rng() % 100000)) + ".5;" + std::to_string(i % 50) +
                 ";\r\n";
    const ImportPlan plan = RecognizeImport(std::string_view(trace).substr(0, 65536), false);
    ASSERT_EQ(plan.format, ImportFormat::TraceExport);
    const ImportedMeasurement one =
        ReadImportedMeasurement(plan, trace, ImportReadPlan{1, 1u << 30});
    EXPECT_GT(one.main.Replaced(), 0u);
    EXPECT_EQ(one.found.unused, std::vector<std::string>{"TRACE 1 RMS"});
    for (unsigned threads : {2u, 7u, 16u})
        EXPECT_EQ(Difference(one, ReadImportedMeasurement(plan, trace, {threads, 0})), "")
            << threads << " threads";
}

// As Set of each point in turn: a frequency keeps its first place, with the last level
// given, and the levels replaced are counted.
TEST(ImportBlocks, AFrequencyGivenAgainKeepsItsPlaceAndTakesTheLaterLevel) {
    for (const ImportReadPlan how : {ImportReadPlan{1, 1u << 30}, ImportReadPlan{3, 5}}) {
        const ImportedMeasurement m =
            ReadImportedMeasurement(RecognizeImport(kSameFrequencies, true), kSameFrequencies, how);
        struct Expected {
            const SpectrumTrace& trace;
            std::vector<float> levels;
            std::size_t replaced;
        } traces[] = {{m.main, {11, 14, 16, 17}, 4}, {m.average, {2, 4, 6, 7}, 3}};
        for (const Expected& e : traces) {
            ASSERT_EQ(e.trace.Size(), 4u);
            const float freqs[] = {0.0f, 0.5f, 1.0f, 2.0f};
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(e.trace[i].freq, freqs[i]);
                EXPECT_EQ(e.trace[i].level, e.levels[i]);
            }
            EXPECT_TRUE(std::signbit(e.trace[0].freq)); // the first given, -0
            EXPECT_EQ(e.trace.Replaced(), e.replaced);
        }
    }
}

TEST(ImportBlocks, TheStepOfAFileWithoutRangesIsTheMedianSpacing) {
    std::mt19937 rng(11);
    for (int points : {2, 3, 4, 1001, 200001}) {
        SCOPED_TRACE(points);
        std::string file = "Frequency [kHz],Peak\n";
        std::vector<float> mhz;
        double f = 150.0;
        for (int i = 0; i < points; ++i) {
            // Steps of at least 0.5 kHz: wider than a float's below 2 GHz.
            f += 0.5 * static_cast<double>(1 + rng() % 64);
            file += std::to_string(f) + ",40\n";
            mhz.push_back(static_cast<float>(std::stod(std::to_string(f)) / 1e3));
        }
        std::vector<float> spacings;
        for (std::size_t i = 1; i < mhz.size(); ++i)
            spacings.push_back(mhz[i] - mhz[i - 1]);
        const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
        std::nth_element(spacings.begin(), middle, spacings.end());
        const Opened o = Open(file);
        ASSERT_TRUE(o.result.opened);
        ASSERT_EQ(o.store.scanTrace.Size(), mhz.size());
        EXPECT_EQ(double{o.params.freqStep}, static_cast<double>(*middle));
        EXPECT_EQ(double{o.params.startFreq}, static_cast<double>(mhz.front()));
    }
}

} // namespace
