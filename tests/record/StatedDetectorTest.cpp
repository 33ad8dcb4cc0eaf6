// What a file states of the detector of its main trace and of its resolution bandwidth:
// a scan below the limit proves a pass only where its file states them, so a reader
// must record exactly what the file says, and nothing of a file opened before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OpenBothWays.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "record/ReceiverTextRead.h"
#include "support/TestSupport.h"

namespace {

using MainDetector = MainDetector;

// Both sides of a check go through this function, so a failed EXPECT_STREQ prints detector names
// instead of enumerator numbers.
const char* Name(MainDetector d) {
    switch (d) {
    case MainDetector::Unknown:
        return "Unknown";
    case MainDetector::Peak:
        return "Peak";
    case MainDetector::QuasiPeak:
        return "QuasiPeak";
    case MainDetector::Average:
        return "Average";
    }
    // Reached only for a value outside the four enumerators. No expected value in the tables gives
    // this text, so such a value fails the check.
    return "?";
}

// A receiver text file with `early` among its header lines and `late` after many
// points, so that blocks of a few hundred bytes read the two in different blocks.
std::string TextFile(const std::string& early, const std::string& late) {
    // The caller ends `early` and `late` with \r\n, as nothing is added here. An empty string
    // leaves the line out altogether.
    std::string text = "operator:Li\r\n" + early + "startfreq:0.15 endfreq:30 freqstep:0.1\r\n";
    text += "scandata:\r\n";
    // Each point line takes at least 21 bytes, so 300 of them put more than 6000 bytes between
    // `early` and `late`: a block of 4096 bytes cannot hold both. The 0.1 step keeps the
    // frequencies distinct, which the count of 300 points in the test below relies on.
    for (int i = 0; i < 300; ++i)
        text +=
            "freq:" + std::to_string(0.15 + 0.1 * i) + " lev:" + std::to_string(i % 40) + "\r\n";
    text += late;
    // Average points follow `late`, so a detector line there is not the end of the text. They are
    // not among the 300 points expected of the main trace.
    for (int i = 0; i < 20; ++i)
        text += "avfreq:" + std::to_string(0.15 + 0.1 * i) + " avlev:20\r\n";
    return text;
}

// Two kinds of odd line differ. A number without a detector of its own (4, -1, 9) is still a code
// and replaces an earlier one: 2 then 9 gives Unknown. A line without a number is passed over: 1
// then x stays QuasiPeak.
TEST(StatedDetector, AReceiverTextFileStatesTheCodeOfItsLastDetectorLine) {
    const struct Case {
        const char* early;
        const char* late;
        MainDetector want;
    } cases[] = {
        {"", "detector:0\r\n", MainDetector::Average},
        {"", "detector:1\r\n", MainDetector::QuasiPeak},
        {"", "detector:2\r\n", MainDetector::Peak},
        // Peak and average measured together: the main trace is the peak.
        {"", "detector:3\r\n", MainDetector::Peak},
        {"", "detector:4\r\n", MainDetector::Unknown},
        {"", "detector:-1\r\n", MainDetector::Unknown},
        {"detector:2\r\n", "", MainDetector::Peak},
        // No line, or a line without a code: nothing stated, whatever the header's
        // detector holds by default.
        {"", "", MainDetector::Unknown},
        {"detector:\r\n", "", MainDetector::Unknown},
        // The last line of the file wins, also where it is read in another block.
        {"detector:0\r\n", "detector:2\r\n", MainDetector::Peak},
        {"detector:2\r\n", "detector:0\r\n", MainDetector::Average},
        {"detector:2\r\n", "detector:9\r\n", MainDetector::Unknown},
        {"detector:1\r\n", "detector:x\r\n", MainDetector::QuasiPeak},
    };
    // Each plan is a thread count and a block size in bytes. The result must be the same for all
    // four; 97 bytes hold only a few point lines, so the cuts come often.
    const TextReadPlan plans[] = {{1, 0}, {3, 97}, {4, 512}, {2, 4096}};
    for (const Case& c : cases) {
        const std::string text = TextFile(c.early, c.late);
        for (const TextReadPlan& plan : plans) {
            SCOPED_TRACE(std::string("early \"") + c.early + "\", late \"" + c.late + "\", " +
                         std::to_string(plan.threads) + " threads, blocks of " +
                         std::to_string(plan.blockBytes));
            // Parameters and store are new for each plan, so a detector left by the plan before
            // cannot make this one pass. Defaults and reset come before the read, as the reader is
            // called directly here and not through an open.
            MeasurementParams params{};
            DataStore store;
            applyDefaults(params, store.testHeader);
            resetForTextFile(params, store);
            readReceiverTextBuffer(text, params, store, plan);
            // With points missing, the detector would say little about the reading. A failure here
            // ends the whole test, the remaining plans and cases included.
            ASSERT_EQ(store.scanTrace.Size(), 300u);
            EXPECT_STREQ(Name(store.mainDetector), Name(c.want));
            EXPECT_TRUE(store.import.bandwidths.empty());
        }
    }
}

// Lays out one binary record: two zero bytes, then the frequency at offset 2, the level at 10 and,
// in the 26-byte form, the average at 18. The doubles are copied with memcpy because these offsets
// are not aligned for them. Without withAverage the average argument is ignored.
std::string Record(double f, double level, double average, bool withAverage) {
    std::string r(withAverage ? 26 : 18, '\0');
    std::memcpy(&r[2], &f, 8);
    std::memcpy(&r[10], &level, 8);
    if (withAverage)
        std::memcpy(&r[18], &average, 8);
    return r;
}

// Three records in rising frequency, 54 or 78 bytes in all. They carry numbers only and name
// neither detector nor bandwidth, hence Unknown and 0 in the steps below.
std::string RecordFile(bool withAverage) {
    return Record(0.15, 40, 30, withAverage) + Record(1, 41, 31, withAverage) +
           Record(30, 42, 32, withAverage);
}

// One store through the opens of the window, one file after another: each states what
// it states itself, nothing of the file before.
TEST(StatedDetector, EveryOpenStatesOnlyWhatItsOwnFileStates) {
    const std::string realExport = ReadFileBytes(FixturePath("realdata/test_2.DAT"));
    const struct Step {
        const char* what;
        std::string bytes;
        MainDetector want;
        // Only the count is compared here; the values of the same export are checked in
        // TheRealTraceExportStatesNineKilohertzOverItsScan.
        std::size_t bandwidths;
    } steps[] = {
        {"a text file of the peak detector", TextFile("detector:2\r\n", ""), MainDetector::Peak, 0},
        {"a text file without a detector line", TextFile("", ""), MainDetector::Unknown, 0},
        {"a text file of the average detector", TextFile("", "detector:0\r\n"),
         MainDetector::Average, 0},
        {"18-byte records", RecordFile(false), MainDetector::Unknown, 0},
        {"a text file of the quasi-peak detector", TextFile("detector:1\r\n", ""),
         MainDetector::QuasiPeak, 0},
        {"26-byte records", RecordFile(true), MainDetector::Unknown, 0},
        {"an export with a peak trace and a bandwidth", realExport, MainDetector::Peak, 1},
        {"a text file without a detector line again", TextFile("", ""), MainDetector::Unknown, 0},
    };
    // One store serves all steps, and their order matters: after each file that states a detector
    // comes one that states none or another. Peak is followed by a text without the line, and the
    // export's bandwidth by a text that must bring the count back to 0. A store per step would
    // hide anything left over.
    MeasurementParams params{};
    DataStore store;
    applyDefaults(params, store.testHeader);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const OpenResult r = OpenMeasurementBuffer(s.bytes, params, store);
        ASSERT_TRUE(r.opened) << r.error;
        // Unknown counts only if the file was really read, so an empty trace must not pass.
        ASSERT_FALSE(store.scanTrace.Empty());
        EXPECT_STREQ(Name(store.mainDetector), Name(s.want));
        EXPECT_EQ(store.import.bandwidths.size(), s.bandwidths);
    }
    // The header keeps the quasi-peak code its reset gives, which the file did not state.
    EXPECT_EQ(store.testHeader.detector, kDetectorQuasiPeak);
}

// The count in "Values;2" must match the two rows. They are in Hz, as the x-Unit line of the
// callers' headers says, so 150000 is 0.15 MHz. `detectorLine` goes in as it is: it may be empty
// or hold further lines of the trace.
std::string Trace(int n, const std::string& detectorLine) {
    return "TRACE " + std::to_string(n) + ":\r\n" + detectorLine + "Values;2;\r\n" +
           "150000;40;\r\n200000;41;\r\n";
}
std::string Detector(const char* name) {
    return std::string("Detector;") + name + ";\r\n";
}

// The cases fix which trace is the main one. Peak wins over quasi-peak in either position,
// quasi-peak replaces RMS, and RMS does not replace peak. An average never names the main
// detector, even when it is the only trace.
TEST(StatedDetector, AnExportStatesTheDetectorItsMainTraceIsNamedFor) {
    const std::string head = "Type;ESRx;\r\nx-Unit;Hz;\r\n";
    // Three columns for the tables below: frequency, then two levels whose detectors the heading
    // of each case names.
    const std::string rows = "0.15,40,30\n0.2,41,31\n";
    const struct Case {
        const char* what;
        std::string file;
        MainDetector want;
    } cases[] = {
        {"trace export, MAX PEAK and AVERAGE",
         head + Trace(1, Detector("MAX PEAK")) + Trace(2, Detector("AVERAGE")), MainDetector::Peak},
        {"trace export, QUASI PEAK and AVERAGE",
         head + Trace(1, Detector("QUASI PEAK")) + Trace(2, Detector("AVERAGE")),
         MainDetector::QuasiPeak},
        {"trace export, AVERAGE alone", head + Trace(1, Detector("AVERAGE")),
         MainDetector::Unknown},
        {"trace export, RMS and AVERAGE",
         head + Trace(1, Detector("RMS")) + Trace(2, Detector("AVERAGE")), MainDetector::Unknown},
        {"trace export, MIN PEAK", head + Trace(1, Detector("MIN PEAK")), MainDetector::Unknown},
        {"trace export, no detector named", head + Trace(1, ""), MainDetector::Unknown},
        {"trace export, the header's detector", head + Detector("PK") + Trace(1, ""),
         MainDetector::Peak},
        // The main trace a later one replaced is not the one stated.
        {"trace export, QUASI PEAK then MAX PEAK",
         head + Trace(1, Detector("QUASI PEAK")) + Trace(2, Detector("MAX PEAK")),
         MainDetector::Peak},
        {"trace export, RMS then QUASI PEAK",
         head + Trace(1, Detector("RMS")) + Trace(2, Detector("QUASI PEAK")),
         MainDetector::QuasiPeak},
        {"trace export, MAX PEAK then RMS",
         head + Trace(1, Detector("MAX PEAK")) + Trace(2, Detector("RMS")), MainDetector::Peak},
        {"table, Peak and Average", "Frequency,Peak,Average\n" + rows, MainDetector::Peak},
        {"table, QP and AV", "Frequency,QP,AV\n" + rows, MainDetector::QuasiPeak},
        {"table, QP and PK", "Frequency,QP,PK\n" + rows, MainDetector::Peak},
        {"table, RMS and AV", "Frequency,RMS,AV\n" + rows, MainDetector::Unknown},
        {"table, a level of no detector", "Frequency,Level,AV\n" + rows, MainDetector::Unknown},
        {"table, Avg alone", "Frequency,Avg\n0.15,30\n0.2,31\n", MainDetector::Unknown},
        {"table without names", "0.15,40\n0.2,41\n0.3,42\n", MainDetector::Unknown},
        {"the real table", ReadFileBytes(FixturePath("realdata/250128_OBC758_1_OP1_HVneg.TXT")),
         MainDetector::Peak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        EXPECT_STREQ(Name(o.store.mainDetector), Name(c.want));
        // A stated detector is that of a main trace that was read.
        EXPECT_TRUE(c.want == MainDetector::Unknown || !o.store.scanTrace.Empty());
    }
}

void ExpectBandwidths(const std::vector<StatedBandwidth>& got,
                      const std::vector<StatedBandwidth>& want) {
    // Guards the indexing below. In a helper a failed ASSERT returns from the helper only, so the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("bandwidth " + std::to_string(i));
        // Compared to within a few units in the last place, as values converted from kHz or GHz
        // may be rounded.
        EXPECT_DOUBLE_EQ(got[i].startMhz, want[i].startMhz);
        EXPECT_DOUBLE_EQ(got[i].stopMhz, want[i].stopMhz);
        EXPECT_DOUBLE_EQ(got[i].rbwHz, want[i].rbwHz);
    }
}

TEST(StatedBandwidths, TheRealTraceExportStatesNineKilohertzOverItsScan) {
    const Opened o = Open(ReadFileBytes(FixturePath("realdata/test_2.DAT")));
    ASSERT_TRUE(o.result.opened);
    ExpectBandwidths(o.store.import.bandwidths, {{0.15, 30.0, 9000.0}});
}

TEST(StatedBandwidths, TheScanBlocksAndTheHeaderOfATraceExport) {
    // Scan 2 gives its RBW ahead of Start and Stop, so the range cannot be taken at the moment the
    // RBW line is met. Scan 4 has a value without a unit and Scan 5 a zero: neither states a
    // bandwidth.
    const std::string file = "Type;ESRx;\r\nx-Unit;Hz;\r\n"
                             "RBW;1;MHz\r\n" // the header's: all of the file
                             "Scan 1:\r\nStart;150;kHz\r\nStop;30000;kHz\r\nRBW;9;kHz\r\n"
                             "Scan 2:\r\nRBW;120.000000;kHz\r\nStart;30;MHz\r\nStop;1;GHz\r\n"
                             "Scan 3:\r\nStart;1;GHz\r\nStop;3;GHz\r\n" // states none
                             "Scan 4:\r\nStart;3;GHz\r\nStop;6;GHz\r\nRBW;1000000;\r\n"
                             "Scan 5:\r\nStart;6;GHz\r\nStop;8;GHz\r\nRBW;0;kHz\r\n" +
                             Trace(1, Detector("PK") + "RBW;5;kHz\r\n"); // a trace's: not read
    const Opened o = Open(file);
    ASSERT_TRUE(o.result.opened) << o.result.error;
    // Ranges are in MHz and bandwidths in Hz, in file order: 150 kHz to 30000 kHz with 9 kHz
    // becomes 0.15, 30, 9000. A range of 0 to 0 stands for the whole file.
    ExpectBandwidths(o.store.import.bandwidths,
                     {{0.0, 0.0, 1e6}, {0.15, 30.0, 9000.0}, {30.0, 1000.0, 120000.0}});
    // The unary plus hands the macro a copy of the value, so no reference is bound to the member
    // itself.
    EXPECT_EQ(+o.params.rangeStop[0], 1000.0); // the ranges are read as before
}

TEST(StatedBandwidths, ATablesPreambleStatesOneForAllOfIt) {
    const struct Case {
        const char* what;
        std::string file;
        // Empty where no bandwidth may be recorded: a 9000 without a unit is not taken as Hz, and
        // a VBW line is not an RBW.
        std::vector<StatedBandwidth> want;
    } cases[] = {
        {"value and unit in cells of their own",
         "RBW,9,kHz\nFrequency,Peak\n0.15,40\n0.2,41\n",
         {{0, 0, 9000}}},
        {"the unit in the value's cell",
         "Res BW;9 kHz\nFrequency;Peak\n0,15;40\n0,2;41\n",
         {{0, 0, 9000}}},
        {"tabs, the whole name in capitals",
         "RESOLUTION BANDWIDTH\t120\tkHz\nFreq\tQP\n30\t40\n31\t41\n",
         {{0, 0, 120000}}},
        {"after a colon",
         "Test: conducted\nrbw: 200Hz\nFrequency,Peak\n0.15,40\n0.2,41\n",
         {{0, 0, 200}}},
        {"no unit", "RBW,9000\nFrequency,Peak\n0.15,40\n0.2,41\n", {}},
        {"another bandwidth", "VBW,30,kHz\nFrequency,Peak\n0.15,40\n0.2,41\n", {}},
        {"none", "Frequency,Peak\n0.15,40\n0.2,41\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened o = Open(c.file);
        ASSERT_TRUE(o.result.opened) << o.result.error;
        // For the cases that expect no bandwidth, an empty list proves something only if the table
        // reader took the file.
        ASSERT_EQ(o.store.import.format, "delimited table");
        ExpectBandwidths(o.store.import.bandwidths, c.want);
    }
}

} // namespace
